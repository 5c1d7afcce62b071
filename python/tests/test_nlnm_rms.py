"""nlnm_rms against the program's own CSV and listings: every figure the same double."""

import ast
import copy
import csv
import io
import math
import os
import pathlib
import pickle
import signal
import subprocess
import sys
import threading
import warnings

import numpy as np
import pytest

import nlnm_rms
import readme_session

PROGRAM = os.environ["NLNM_RMS_PROGRAM"]
SOURCE = pathlib.Path(__file__).resolve().parents[2]
SENSOR = SOURCE / "tests" / "curves" / "sensor.csv"  # frequency_hz, acceleration_db, notes
VAULT = SOURCE / "tests" / "curves" / "vault,north.txt"  # period_s, tab-separated, no header
VAULT_COLUMNS = "period_s,acceleration_db"

# Bands as the command line takes them: inside both models, reaching past their ends, with no
# level for the NHNM, in periods, with units, narrow, and below every table.
BANDS = [
    ("0.1", "1"),
    ("1e-3", "10"),
    ("20", "30"),
    ("1e-6", "1e-4"),
    ("10mHz", "2 kHz"),
    ("30 s", "10 s"),
    ("1000s", "5s"),
    ("0.5", "0.5000000001"),
    ("-1", "1e-4"),
    ("1e-5", "1e5"),
    ("1e-8", "1e-7"),
]


def run(*arguments):
    done = subprocess.run(
        [PROGRAM, *arguments], capture_output=True, text=True, check=False
    )
    assert done.returncode == 0, done.stderr
    return list(csv.DictReader(io.StringIO(done.stdout)))


def same(value, cell):
    """Whether `value` is the double written as `cell`, an empty cell being NaN."""
    if cell == "":
        return math.isnan(value)
    return float(cell).hex() == float(value).hex()


def same_bits(a, b):
    """Whether two results hold the same doubles, arrays of arrays (crossings) among them."""
    a, b = np.asarray(a), np.asarray(b)
    if a.dtype == object:
        return a.shape == b.shape and all(map(same_bits, a.ravel(), b.ravel()))
    return a.dtype == b.dtype and a.tobytes() == b.tobytes()


def curves():
    return {
        "sensor": nlnm_rms.read_curve(SENSOR),
        "vault,north": nlnm_rms.read_curve(VAULT, columns=VAULT_COLUMNS),
    }


def csv_rows(f1, f2):
    return run(
        "--csv", "--model", "both", "--psd-columns", VAULT_COLUMNS,
        "--psd", str(SENSOR), "--psd", str(VAULT), f1, f2,
    )


# The quantities a curve file's level may be of, each as dB, a PSD or an ASD.
CURVE_QUANTITIES = ("acceleration", "velocity", "displacement")


def check_figures(values, row, columns):
    """Each figure's value against its CSV column; a figure the table has no column for has no
    value there."""
    for value, column in zip(values, columns):
        if column in row:
            assert same(value, row[column]), (column, value, row[column])
        else:
            assert math.isnan(value), column


# The CSV columns of the figures, from the fields of the module's tuples: the rms columns stand
# between f2_hz and the note, in the order of Figures; a band level's column is its field's name
# with _level_db, a comparison's with _ratio_db in place of _db.
def rms_columns(row):
    names = list(row)
    return names[names.index("f2_hz") + 1 : names.index("note")]


LEVEL_COLUMNS = [field + "_level_db" for field in nlnm_rms._core.FIGURES]
COMMON_FIELDS = ["common_f1_hz", "common_f2_hz", "below_percent", "above_percent"]
RATIO_FIELDS = [
    field for field in nlnm_rms.Comparison._fields if field not in COMMON_FIELDS + ["crossings_hz"]
]
RATIO_COLUMNS = [field[: -len("_db")] + "_ratio_db" for field in RATIO_FIELDS]


@pytest.mark.parametrize("f1,f2", BANDS)
def test_every_figure_is_the_csv_double(f1, f2):
    loaded = curves()
    rows = csv_rows(f1, f2)
    assert len(rows) == 2 + 2 * 2
    for row in rows:
        name = row["model"]
        if name in ("NLNM", "NHNM"):
            answer = nlnm_rms.band(f1, f2, model=name.lower())
            levels = nlnm_rms.levels(f1, f2, model=name)
        else:
            curve = loaded[name]
            answer = curve.rms(f1, f2)
            levels = curve.levels(f1, f2)
            compared = curve.compare(row["versus"], f1, f2)
            check_figures([getattr(compared, f) for f in RATIO_FIELDS], row, RATIO_COLUMNS)
            check_figures([getattr(compared, f) for f in COMMON_FIELDS], row, COMMON_FIELDS)
            cells = row["crossings_hz"].split(";") if row["crossings_hz"] else []
            assert compared.crossings_hz.dtype == np.float64
            assert len(compared.crossings_hz) == len(cells), (compared.crossings_hz, cells)
            for value, cell in zip(compared.crossings_hz, cells):
                assert same(value, cell), (value, cell)
        check_figures(answer, row, rms_columns(row))
        check_figures(levels, row, LEVEL_COLUMNS)
        assert answer.notes == row["note"] == levels.notes


def test_arrays_give_what_scalars_give():
    f1 = np.array([f for f, _ in BANDS])
    f2 = np.array([f for _, f in BANDS])
    loaded = curves()
    figures = len(nlnm_rms.Figures._fields)
    comparisons = len(nlnm_rms.Comparison._fields)
    cases = [(lambda a, b, m=m: nlnm_rms.band(a, b, m), figures) for m in nlnm_rms.models()]
    cases += [(nlnm_rms.levels, figures)]
    for curve in loaded.values():
        cases += [(curve.rms, figures), (curve.levels, figures)]
        cases += [
            (lambda a, b, c=curve, m=m: c.compare(m, a, b), comparisons) for m in nlnm_rms.models()
        ]
    for call, fields in cases:
        arrays = call(f1, f2)
        assert len(arrays) == fields
        for k, (a, b) in enumerate(zip(f1, f2)):
            # Texts, and where they are plain numbers, floats, ints and numpy's floats too.
            edges = [(str(a), str(b))]
            if all(e.lstrip("-").replace(".", "").replace("e-", "").isdigit() for e in (a, b)):
                edges += [(float(a), float(b)), (np.float64(a), np.float64(b))]
                if a.isdigit():
                    edges += [(int(a), float(b))]
            for edge1, edge2 in edges:
                scalars = call(edge1, edge2)
                for got, expected in zip(arrays, scalars):
                    if isinstance(expected, str):
                        assert got[k] == expected
                    elif isinstance(expected, np.ndarray):  # a comparison's crossings
                        assert got[k].tobytes() == expected.tobytes()
                    else:
                        assert type(expected) is float
                        assert np.float64(expected).tobytes() == got[k].tobytes()
    # Past the first of the slices that the core answers between checks for Ctrl-C, every
    # band's crossings are still its own.
    lower = np.geomspace(1e-3, 20, 300)
    sensor = loaded["sensor"]
    compared = sensor.compare("nlnm", lower, 2 * lower)
    assert sum(len(c) for c in compared.crossings_hz[100:]) > 10
    for k, crossings in enumerate(compared.crossings_hz):
        assert same_bits(crossings, sensor.compare("nlnm", lower[k], 2 * lower[k]).crossings_hz)
    # Shapes: numbers broadcast against one edge, in two dimensions.
    lower = np.array([[0.1, 1.0], [0.01, 2.0]])
    answer = nlnm_rms.band(lower, 5.0)
    assert answer.acceleration.shape == (2, 2)
    assert answer.notes == [["", ""], ["", ""]]
    assert answer.velocity[1, 0] == nlnm_rms.band(0.01, 5).velocity
    assert nlnm_rms.band([0.1], [1]).displacement.shape == (1,)


def listing(*arguments):
    return {(row["model"], float(row["frequency_hz"])): row for row in run("--curve", *arguments)}


def test_model_and_curve_levels_are_the_listing_doubles():
    points = ["1e-5", "1e-3", "0.1", "1", "10", "20", "1e4"]
    rows = listing(
        "--model", "all", "--psd", str(SENSOR), "--psd-columns", VAULT_COLUMNS,
        "--psd", str(VAULT), *points,
    )
    frequencies = np.array([float(p) for p in points])
    tables = {name.upper(): lambda f, n=name: nlnm_rms.model_psd(n, f) for name in nlnm_rms.models()}
    tables.update({name: curve.psd for name, curve in curves().items()})
    for name, psd in tables.items():
        levels = psd(frequencies)
        for k, point in enumerate(points):
            row = rows.get((name, frequencies[k]))
            scalar = psd(frequencies[k])
            for column, values, one in zip(nlnm_rms.Psd._fields, levels, scalar):
                assert np.float64(one).tobytes() == values[k].tobytes()
                if row is None:
                    assert math.isnan(one), (name, point)
                else:
                    assert same(one, row[column]), (name, point, column)
    # The NHNM stops at 10 Hz; the NLNM goes on at the old LNM's level.
    assert math.isnan(nlnm_rms.model_psd("nhnm", 20).acceleration_db)
    assert nlnm_rms.model_psd("NLNM", 20).acceleration_db == -168


@pytest.mark.parametrize(
    "arguments,grid",
    [
        (["--per-octave", "3", "0.01", "10"], dict(per_octave=3)),
        (["--per-decade", "10", "--centred", "0.9", "11"], dict(per_decade=10, centred=True)),
        (["--per-octave", "1", "10 s", "100 s"], dict(per_octave=1)),
        (["--per-decade", "1000", "1mHz", "1.1mHz"], dict(per_decade=1000)),
    ],
)
def test_grids_are_the_csv_edges(arguments, grid):
    *options, f1, f2 = arguments
    rows = run("--csv", *options, f1, f2)
    lower, upper = nlnm_rms.grid(f1, f2, **grid)
    assert len(lower) == len(upper) == len(rows) > 1
    for k, row in enumerate(rows):
        assert same(lower[k], row["f1_hz"]) and same(upper[k], row["f2_hz"])
    # A grid's arrays are bands that band() answers as the CSV does.
    answer = nlnm_rms.band(lower, upper)
    for k, row in enumerate(rows):
        check_figures([values[k] for values in answer[:-1]], row, rms_columns(row))


def points_of(path, skip_header):
    lines = [l for l in pathlib.Path(path).read_text().splitlines() if not l.startswith("#")]
    rows = [l.replace(",", " ").split() for l in lines[skip_header:]]
    return np.array([float(r[0]) for r in rows]), np.array([float(r[1]) for r in rows])


@pytest.mark.parametrize("reverse", [False, True])
def test_a_curve_from_arrays_is_the_curve_from_its_file(tmp_path, reverse):
    frequency, level = points_of(SENSOR, 1)
    period, vault_level = points_of(VAULT, 0)
    if reverse:
        frequency, level, period, vault_level = (a[::-1] for a in (frequency, level, period, vault_level))
    density = (10 ** (level / 10)) ** 0.5
    # The same points written as amplitude densities in a file of their own.
    asd_file = tmp_path / "asd.csv"
    asd_file.write_text(
        "frequency_hz,acceleration_asd\n"
        + "".join(f"{f!r},{d!r}\n" for f, d in zip(frequency, density))
    )
    pairs = [
        (nlnm_rms.Curve(frequency, level, name="sensor"), nlnm_rms.read_curve(SENSOR)),
        (
            nlnm_rms.Curve(period, vault_level, axis_kind="period_s"),
            nlnm_rms.read_curve(VAULT, columns=VAULT_COLUMNS),
        ),
        (
            nlnm_rms.Curve(frequency, density, form="acceleration_asd"),
            nlnm_rms.read_curve(asd_file),
        ),
    ]
    f1 = np.geomspace(1e-4, 30, 40)
    f2 = f1 * 3.7
    for from_arrays, from_file in pairs:
        assert from_arrays.frequency_range_hz == from_file.frequency_range_hz
        for name in ("rms", "levels"):
            got = getattr(from_arrays, name)(f1, f2)
            expected = getattr(from_file, name)(f1, f2)
            for a, b in zip(got[:-1], expected[:-1]):
                assert a.tobytes() == b.tobytes()
            assert got.notes == expected.notes
        for model in nlnm_rms.models():
            got = from_arrays.compare(model, f1, f2)
            expected = from_file.compare(model, f1, f2)
            for a, b in zip(got[:-1], expected[:-1]):
                assert a.tobytes() == b.tobytes()
            for a, b in zip(got.crossings_hz, expected.crossings_hz):
                assert a.tobytes() == b.tobytes()
        for a, b in zip(from_arrays.psd(f1), from_file.psd(f1)):
            assert a.tobytes() == b.tobytes()
    assert pairs[0][0].name == "sensor" and pairs[1][1].name == "vault,north"


def test_a_curve_is_a_value_pickled_and_copied_whole():
    sensor = nlnm_rms.read_curve(SENSOR)
    f1 = np.geomspace(1e-4, 30, 40)
    f2 = f1 * 3.7
    for again in (pickle.loads(pickle.dumps(sensor)), copy.deepcopy([sensor])[0]):
        assert again == sensor and hash(again) == hash(sensor)
        assert again._table is not sensor._table
        assert (again.name, again.frequency_range_hz) == (sensor.name, sensor.frequency_range_hz)
        for got, expected in [
            (again.rms(f1, f2), sensor.rms(f1, f2)),
            (again.levels(f1, f2), sensor.levels(f1, f2)),
            (again.compare("nlnm", f1, f2), sensor.compare("nlnm", f1, f2)),
        ]:
            for a, b in zip(got, expected):
                assert same_bits(a, b)
    # Equal where the name and every point are; the last bit of one level makes another curve.
    frequency, level = points_of(SENSOR, 1)
    assert nlnm_rms.Curve(frequency, level, name="sensor") == sensor
    nudged = level.copy()
    nudged[2] = np.nextafter(nudged[2], 0)
    for other in (
        nlnm_rms.Curve(frequency, level, name="sensor 2"),
        nlnm_rms.Curve(frequency, nudged, name="sensor"),
    ):
        assert other != sensor
    assert sensor != "sensor"
    # A state whose columns differ in length is refused, not read past its end.
    state = sensor._table.__getstate__()
    table_type = type(sensor._table)
    short_levels = state[:2] + (state[2][:-8],) + state[3:]
    for broken in (state[:6], short_levels, ("x", b"", b"", b"", b"", 0.0, 1.0)):
        with pytest.raises(ValueError, match="^not the state of a curve$"):
            table_type.__new__(table_type).__setstate__(broken)


def test_points_at_zero_hertz_are_skipped_with_a_warning(tmp_path):
    path = tmp_path / "fft.txt"
    path.write_text("frequency_hz acceleration_db\n0 -140\n0.01 -150\n0.1 -160\n1 -155\n")
    with pytest.warns(UserWarning) as read:
        from_file = nlnm_rms.read_curve(path)
    assert [str(w.message) for w in read] == [f"{path}: line 2: 0 Hz skipped"]
    with pytest.warns(UserWarning) as made:
        from_arrays = nlnm_rms.Curve([0, 0.01, 0.1, 1], [-140, -150, -160, -155])
    assert [str(w.message) for w in made] == ["point 0: 0 Hz skipped"]
    assert from_file.rms(0.01, 1) == from_arrays.rms(0.01, 1)


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def test_faults_raise_their_exception_with_the_programs_message(tmp_path):
    bad = write(tmp_path, "bad.csv", "frequency_hz,acceleration_psd\n1,1e-17\n2,0\n")
    bare = write(tmp_path, "bare.txt", "1 -170\n2 -171\n")
    missing = str(tmp_path / "missing.csv")
    nlnm_file = write(tmp_path, "NLNM.csv", "frequency_hz,acceleration_db\n1,-170\n2,-171\n")
    # Every model the module has, as a message lists them: "nlnm or nhnm".
    keys = nlnm_rms.models()
    model_names = ", ".join(keys[:-1]) + " or " + keys[-1]
    cases = [
        (lambda: nlnm_rms.band(1, 0.5), ValueError, "f2 must be higher than f1"),
        (lambda: nlnm_rms.band([1, 2, 3, 4], [2, 3, 4, 3.5]), ValueError,
         "band 3: f2 must be higher than f1"),
        (lambda: nlnm_rms.levels(1, math.inf), ValueError, "f2 is too large"),
        # Past the first of the slices that the core answers between checks for Ctrl-C.
        (lambda: nlnm_rms.levels(np.r_[np.ones(150), 2], np.r_[np.full(150, 2), 1]), ValueError,
         "band 150: f2 must be higher than f1"),
        (lambda: nlnm_rms.read_curve(SENSOR).compare("nlnm", np.r_[np.ones(99), 2], 1.5),
         ValueError, "band 99: f2 must be higher than f1"),
        (lambda: nlnm_rms.model_psd("nlnm", np.r_[np.ones(200), -1]), ValueError,
         "point 200: a frequency must be positive and finite"),
        (lambda: nlnm_rms.band("10 s", 1), ValueError, "f1 is a period and f2 a frequency"),
        (lambda: nlnm_rms.band("10 s", "10 s"), ValueError, "the periods must differ"),
        (lambda: nlnm_rms.band("1k", 2), ValueError,
         '"1k" is not a number with a unit: Hz, mHz, kHz or s'),
        (lambda: nlnm_rms.band(["1", "mHz"], 2), ValueError,
         'band 1: "mHz" stands alone: a unit goes with its number, as in 10mHz'),
        (lambda: nlnm_rms.band(1, "ten"), ValueError, '"ten" is not a number'),
        # numpy's texts drop a trailing NUL; the edge as given is read, and refused.
        (lambda: nlnm_rms.band("1\x00", 10), ValueError,
         '"1\\x00" is not a number with a unit: Hz, mHz, kHz or s'),
        (lambda: nlnm_rms.levels(["1", b"2\x00"], 10), ValueError,
         'band 1: "2\\x00" is not a number with a unit: Hz, mHz, kHz or s'),
        (lambda: nlnm_rms.grid(1, "10\x00", per_octave=3), ValueError,
         '"10\\x00" is not a number with a unit: Hz, mHz, kHz or s'),
        (lambda: nlnm_rms.band(1, 2, "both"), ValueError, '"both" is not one model: ' + model_names),
        (lambda: nlnm_rms.band(1, 2, "lnm"), ValueError, '"lnm" is not a model: ' + model_names),
        (lambda: nlnm_rms.band(1, 2, None), TypeError, "a model is named by a text, not NoneType"),
        (lambda: nlnm_rms.band(None, 2), TypeError, "f1 holds NoneType: an edge is a number or a text"),
        (lambda: nlnm_rms.band(True, 2), TypeError,
         "f1 is a number, a text with a unit, or an array of them, not bool"),
        (lambda: nlnm_rms.band(1, 10**400), OverflowError, "int too large to convert to float"),
        (lambda: nlnm_rms.band(1, "2\udcff"), ValueError,
         '"2\\udcff" is not a number with a unit: Hz, mHz, kHz or s'),
        (lambda: nlnm_rms.band([1], ["\ud800"]), ValueError, 'band 0: "\\ud800" is not a number'),
        (lambda: nlnm_rms.band(np.zeros(2), np.ones(3)), ValueError,
         "f1 and f2 have the shapes (2,) and (3,), which do not broadcast"),
        (lambda: nlnm_rms.model_psd("nlnm", [1, 0]), ValueError,
         "point 1: a frequency must be positive and finite"),
        (lambda: nlnm_rms.model_psd("nhnm", math.nan), ValueError,
         "a frequency must be positive and finite"),
        (lambda: nlnm_rms.grid(1, 10), ValueError, "a grid takes per_octave or per_decade, one of them"),
        (lambda: nlnm_rms.grid(1, 10, per_octave=3, per_decade=3), ValueError,
         "a grid takes per_octave or per_decade, one of them"),
        (lambda: nlnm_rms.grid(1, 10, per_octave=1001), ValueError,
         "per_octave takes a whole number from 1 to 1000, not 1001"),
        (lambda: nlnm_rms.grid(1, 10, per_decade=2.5), TypeError,
         "per_decade is a whole number from 1 to 1000, not float"),
        (lambda: nlnm_rms.grid(10, 1, per_octave=3), ValueError,
         "a grid needs 0 < F1 < F2 < infinity"),
        (lambda: nlnm_rms.Curve([1, 2, 2], [1, 2, 3]), ValueError,
         "point 2: the point repeats the frequency_hz of the point before"),
        (lambda: nlnm_rms.Curve([3, 2, 4], [1, 2, 3], axis_kind="period_s"), ValueError,
         "point 2: out of order: period_s must rise throughout or fall throughout"),
        (lambda: nlnm_rms.Curve([1, 2], [1e-17, 0], form="acceleration_psd"), ValueError,
         "point 1: a density must be positive"),
        (lambda: nlnm_rms.Curve([1, 2], [-170, math.inf]), ValueError,
         "point 1: the level is not finite"),
        (lambda: nlnm_rms.Curve([1], [-170]), ValueError,
         "the curve holds one point: a curve needs two at least"),
        (lambda: nlnm_rms.Curve([1, 2, 3], [1, 2]), ValueError,
         "the axis has 3 points and the level 2"),
        (lambda: nlnm_rms.Curve([1, 2], [1, 2], name="Nhnm"), ValueError,
         '"Nhnm" is a model\'s name'),
        (lambda: nlnm_rms.read_curve(nlnm_file), ValueError, f"{nlnm_file}: NLNM is a model's name"),
        # asarray() would drop a mask and take the values under it.
        (lambda: nlnm_rms.band(np.ma.masked_array([1, 2], [0, 1]), 3), TypeError,
         "f1 is a masked array, whose mask would be ignored: drop it with f1.filled(value) "
         "or numpy.asarray(f1)"),
        (lambda: nlnm_rms.model_psd("nlnm", np.ma.masked_invalid([1, math.nan])), TypeError,
         "frequency_hz is a masked array, whose mask would be ignored: drop it with "
         "frequency_hz.filled(value) or numpy.asarray(frequency_hz)"),
        (lambda: nlnm_rms.Curve([1, 2], np.ma.masked_array([-170, -171], [1, 0])), TypeError,
         "level is a masked array, whose mask would be ignored: drop it with level.filled(value) "
         "or numpy.asarray(level)"),
        (lambda: nlnm_rms.Curve([1, 2], [1, 2], axis_kind="hz"), ValueError,
         '"hz" is not an axis: frequency_hz or period_s'),
        (lambda: nlnm_rms.Curve([1, 2], [1, 2], form="db"), ValueError,
         '"db" is not a level form: ' + ", ".join(
             f"{q}_{f}" for f in ("db", "psd", "asd") for q in CURVE_QUANTITIES)),
        (lambda: nlnm_rms.read_curve(bad), ValueError, f"{bad}: line 3: a density must be positive"),
        (lambda: nlnm_rms.read_curve(bare), ValueError,
         f'{bare}: no header names its columns: name them with columns="AXIS,LEVEL", '
         'such as columns="period_s,acceleration_db"'),
        (lambda: nlnm_rms.read_curve(bare, columns="period_s"), ValueError,
         'columns takes "AXIS,LEVEL": frequency_hz or period_s, then one of '
         + ", ".join(f"{q}_{f}" for f in ("db", "psd", "asd") for q in CURVE_QUANTITIES)
         + '; not "period_s"'),
    ]
    for call, kind, message in cases:
        with pytest.raises(kind) as raised:
            call()
        assert raised.type is kind
        assert str(raised.value) == message
        assert "nlnm-rms" not in str(raised.value)
    with pytest.raises(FileNotFoundError) as raised:
        nlnm_rms.read_curve(pathlib.Path(missing))
    assert raised.value.filename == missing
    with pytest.raises(IsADirectoryError) as raised:
        nlnm_rms.read_curve(tmp_path)
    assert raised.value.filename == str(tmp_path)
    # A NUL ends the name that open() sees: "ok\0.csv" would read ok.
    good = write(tmp_path, "ok", "frequency_hz,acceleration_db\n1,-170\n2,-171\n")
    for path in (good + "\x00.csv", os.fsencode(good) + b"\x00.csv"):
        with pytest.raises(ValueError, match="^embedded null byte$"):
            nlnm_rms.read_curve(path)


@pytest.fixture
def interrupt_soon():
    """Sends this process SIGINT, as Ctrl-C does, 0.2 s after it is called."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timers = []

    def start():
        timers.append(threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)))
        timers[-1].start()

    yield start
    for timer in timers:
        timer.cancel()
        timer.join()
    signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("call", ["levels", "rms", "compare"])
def test_ctrl_c_stops_a_long_call(interrupt_soon, call):
    # Seconds of work (the curve's 20 000 points make each of its bands slow), whose last band
    # is refused: a call that ran to its end would raise ValueError for it, so a
    # KeyboardInterrupt says that the call stopped before its end.
    count = 3_000_000
    f1 = np.geomspace(1e-4, 1e3, count)
    f2 = f1 * 1.26
    f2[-1] = 0
    points = np.geomspace(1e-3, 100, 20_000)
    rough = nlnm_rms.Curve(points, -170 + 10 * np.sin(np.arange(points.size)))
    calls = {
        "levels": lambda: nlnm_rms.levels(f1, f2),
        "rms": lambda: rough.rms(f1, f2),
        "compare": lambda: rough.compare("nhnm", f1, f2),
    }
    interrupt_soon()
    with pytest.raises(KeyboardInterrupt):
        calls[call]()


def test_the_stub_declares_what_the_module_has():
    # The public names are the module's own, none of them what it imports; a module of the
    # package (nlnm_rms.network, once imported) is one of its own, with its own source.
    public = {name for name in dir(nlnm_rms) if not name.startswith("_")}
    submodules = {
        name for name in public if getattr(nlnm_rms, name) is sys.modules.get(f"nlnm_rms.{name}")
    }
    assert public - submodules == set(nlnm_rms.__all__)
    stub = ast.parse((pathlib.Path(nlnm_rms.__file__).with_suffix(".pyi")).read_text())
    declared = {node.name: node for node in stub.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert set(nlnm_rms.__all__) <= set(declared)
    for name in nlnm_rms.__all__:
        thing = getattr(nlnm_rms, name)
        assert thing.__doc__, name
        if hasattr(thing, "_fields"):
            fields = [n.target.id for n in declared[name].body if isinstance(n, ast.AnnAssign)]
            assert fields == list(thing._fields), name
    for method in ("rms", "levels", "psd", "compare"):
        assert getattr(nlnm_rms.Curve, method).__doc__


def test_the_readme_session_gives_what_it_shows():
    tried, failed = readme_session.run_session(SOURCE / "README.md")
    assert tried >= 10 and failed == 0
