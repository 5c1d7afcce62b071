"""A station's windows from Python against the curves of the same points, numpy's percentiles
and the program's own CSV: every figure the same double."""

import csv
import datetime
import io
import math
import os
import subprocess
import warnings

import numpy as np
import pytest

import nlnm_rms
from nlnm_rms import _core

PROGRAM = os.environ["NLNM_RMS_PROGRAM"]

ANMO = "IU.ANMO.00.BHZ"
COLA = "IU.COLA.10.BH1"
FREQUENCIES = [0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0]
FIRST_START = datetime.datetime(2013, 1, 4, 20, 0)  # a Friday, 20:00 UTC
HOURS = 60  # hourly windows to Monday 08:00


def make_windows():
    """Hourly windows of ANMO with powers of a seeded draw, one of them over 0.05 to 1 Hz only
    (no level over the higher bands), and two of COLA after them: (target, start, end,
    frequencies, powers) each."""
    draw = np.random.default_rng(26)
    windows = []
    for hour in range(HOURS):
        start = FIRST_START + datetime.timedelta(hours=hour)
        frequencies = FREQUENCIES[:5] if hour == 7 else FREQUENCIES
        powers = [float(p) for p in draw.uniform(-175, -120, len(frequencies))]
        windows.append((ANMO, start, start + datetime.timedelta(hours=1), frequencies, powers))
    for hour in range(2):
        start = FIRST_START + datetime.timedelta(hours=hour)
        powers = [float(p) for p in draw.uniform(-170, -130, len(FREQUENCIES))]
        windows.append((COLA, start, start + datetime.timedelta(hours=1), FREQUENCIES, powers))
    return windows


WINDOWS = make_windows()
ANMO_WINDOWS = [w for w in WINDOWS if w[0] == ANMO]


def iso(time):
    return time.strftime("%Y-%m-%dT%H:%M:%S")


def long_table(windows):
    rows = ["target,starttime,endtime,frequency,power"]
    for target, start, end, frequencies, powers in windows:
        for frequency, power in zip(frequencies, powers):
            rows.append(f"{target},{iso(start)},{iso(end)},{frequency!r},{power!r}")
    return "\n".join(rows) + "\n"


def xml_document(windows):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<PsdRoot>\n  <Psds>\n']
    for target, start, end, frequencies, powers in windows:
        parts.append(f'    <Psd target="{target}" start="{iso(start)}" end="{iso(end)}">\n')
        for frequency, power in zip(frequencies, powers):
            parts.append(f'      <value freq="{frequency!r}" power="{power!r}"/>\n')
        parts.append("    </Psd>\n")
    parts.append("  </Psds>\n</PsdRoot>\n")
    return "".join(parts)


@pytest.fixture
def table_path(tmp_path):
    path = tmp_path / "anmo.csv"
    path.write_text(long_table(WINDOWS))
    return str(path)


@pytest.fixture
def anmo_path(tmp_path):
    path = tmp_path / "anmo_only.csv"
    path.write_text(long_table(ANMO_WINDOWS))
    return str(path)


def run_csv(*arguments):
    done = subprocess.run([PROGRAM, "--csv", *arguments], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return list(csv.DictReader(io.StringIO(done.stdout)))


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    if a.dtype == object:
        return a.shape == b.shape and all(map(same_bits, a.ravel(), b.ravel()))
    return a.dtype == b.dtype and a.tobytes() == b.tobytes()


def same(value, cell):
    """Whether `value` is the double written as `cell`, an empty cell being NaN."""
    if cell == "":
        return math.isnan(value)
    return float(cell).hex() == float(value).hex()


# Bands inside every window, past the windows' ends, with no level for the short window, in
# periods and with units.
F1 = np.array(["0.1", "0.01", "2", "10 s", "300mHz"], dtype=object)
F2 = np.array(["1", "20", "8", "1 s", "4 Hz"], dtype=object)


@pytest.mark.parametrize("kind", ["long table", "xml"])
def test_each_window_is_the_curve_of_its_points_to_the_bit(tmp_path, kind):
    path = tmp_path / ("windows.csv" if kind == "long table" else "windows.xml")
    path.write_text(long_table(WINDOWS) if kind == "long table" else xml_document(WINDOWS))
    psds = nlnm_rms.read_psds(path)
    assert len(psds) == len(WINDOWS)
    assert psds.target.tolist() == [w[0] for w in WINDOWS]
    assert psds.start.dtype == np.dtype("datetime64[us]")
    assert psds.start.tolist() == [w[1] for w in WINDOWS]
    assert psds.end.tolist() == [w[2] for w in WINDOWS]
    rms = psds.rms(F1, F2)
    levels = psds.levels(F1, F2)
    versus = psds.compare("nhnm", F1, F2)
    scalar = psds.rms("0.2", "5")
    assert rms.acceleration.shape == (len(WINDOWS), len(F1))
    assert scalar.acceleration.shape == (len(WINDOWS),)
    for i, (target, _, _, frequencies, powers) in enumerate(WINDOWS):
        curve = nlnm_rms.Curve(frequencies, powers, name=target)
        assert psds[i] == curve
        for got, want in ((rms, curve.rms(F1, F2)), (levels, curve.levels(F1, F2))):
            for field in nlnm_rms.Figures._fields[:-1]:
                assert same_bits(getattr(got, field)[i], getattr(want, field)), (i, field)
            assert got.notes[i] == want.notes
        want = curve.compare("nhnm", F1, F2)
        for field in nlnm_rms.Comparison._fields:
            assert same_bits(getattr(versus, field)[i], getattr(want, field)), (i, field)
        for field in nlnm_rms.Figures._fields[:-1]:
            assert same_bits(getattr(scalar, field)[i], getattr(curve.rms("0.2", "5"), field))
    # The short window has no level over 2 to 8 Hz, as its curve has none.
    assert math.isnan(rms.acceleration[7, 2]) and not math.isnan(rms.acceleration[6, 2])
    assert psds[-1] == psds[len(WINDOWS) - 1]


def test_each_window_is_the_csv_row_to_the_bit(table_path):
    psds = nlnm_rms.read_psds(table_path)
    rows = run_csv("--model", "nlnm", "--psd", table_path, "0.3", "3")
    rows = [row for row in rows if row["start"]]
    assert [row["start"] for row in rows] == [iso(w[1]) + "Z" for w in WINDOWS]
    rms = psds.rms(0.3, 3)
    levels = psds.levels(0.3, 3)
    versus = psds.compare("nlnm", 0.3, 3)
    for i, row in enumerate(rows):
        assert row["model"] == WINDOWS[i][0]
        rms_columns = ("acceleration_m_s2", "velocity_m_s", "displacement_m")
        for field, column in zip(nlnm_rms.Figures._fields[:-1], rms_columns):
            assert same(getattr(rms, field)[i], row[column]), (i, column)
            assert same(getattr(levels, field)[i], row[field + "_level_db"]), (i, field)
            assert same(getattr(versus, field + "_db")[i], row[field + "_ratio_db"]), (i, field)
        for field in ("common_f1_hz", "common_f2_hz", "below_percent", "above_percent"):
            assert same(getattr(versus, field)[i], row[field]), (i, field)
        crossings = [float(c) for c in row["crossings_hz"].split(";") if c]
        assert versus.crossings_hz[i].tolist() == crossings


# Selections as the command line's options, each with which windows it takes, by an independent
# reckoning of each window's start; the UTC offset shifts hours and days but not dates.
PLUS_ONE = datetime.timedelta(hours=1)
MINUS_FIVE = datetime.timedelta(hours=-5)
SELECTIONS = [
    ({"start": "2013-01-05"}, lambda t: t >= datetime.datetime(2013, 1, 5)),
    ({"end": "2013-01-05T01:00:00Z"}, lambda t: t < datetime.datetime(2013, 1, 5, 1)),
    (
        {"start": np.datetime64("2013-01-05T10:00"), "end": datetime.date(2013, 1, 6)},
        lambda t: datetime.datetime(2013, 1, 5, 10) <= t < datetime.datetime(2013, 1, 6),
    ),
    (
        {"start": datetime.datetime(2013, 1, 5, 11, tzinfo=datetime.timezone(PLUS_ONE))},
        lambda t: t >= datetime.datetime(2013, 1, 5, 10),
    ),
    ({"hours": "22-4"}, lambda t: t.hour >= 22 or t.hour < 4),
    (
        {"hours": (22, 4), "utc_offset": "+01:00"},
        lambda t: (t + PLUS_ONE).hour >= 22 or (t + PLUS_ONE).hour < 4,
    ),
    ({"hours": "0-24"}, lambda t: True),
    ({"hours": [np.int64(23), 1]}, lambda t: t.hour in (23, 0)),
    ({"hours": "3-5"}, lambda t: 3 <= t.hour < 5),
    ({"weekdays": "sat,sun"}, lambda t: t.weekday() >= 5),
    ({"weekdays": ["mon", "fri"]}, lambda t: t.weekday() in (0, 4)),
    (
        {"weekdays": "sun-mon", "utc_offset": MINUS_FIVE},
        lambda t: (t + MINUS_FIVE).weekday() in (6, 0),
    ),
    (
        {"weekdays": "mon-fri", "hours": "22-4", "utc_offset": "-05:00", "start": "2013-01-05"},
        lambda t: (t + MINUS_FIVE).weekday() < 5
        and ((t + MINUS_FIVE).hour >= 22 or (t + MINUS_FIVE).hour < 4)
        and t >= datetime.datetime(2013, 1, 5),
    ),
]


@pytest.mark.parametrize("options,taken", SELECTIONS)
def test_selections_take_the_windows_the_options_take(table_path, options, taken):
    psds = nlnm_rms.read_psds(table_path, **options)
    expected = [w[1] for w in WINDOWS if taken(w[1])]
    assert expected, options
    assert psds.start.tolist() == expected
    # The same windows as the command line's options take.
    arguments = []
    names = {
        "start": "--from",
        "end": "--to",
        "hours": "--hours",
        "weekdays": "--weekdays",
        "utc_offset": "--utc-offset",
    }
    for name, value in options.items():
        if name in ("start", "end") and not isinstance(value, str):
            continue
        if isinstance(value, datetime.timedelta):
            value = "-05:00"
        elif isinstance(value, (tuple, list)):
            value = ("-" if name == "hours" else ",").join(map(str, value))
        arguments += [names[name], value]
    if len(arguments) // 2 == len(options):
        rows = run_csv("--model", "nlnm", "--psd", table_path, *arguments, "1", "2")
        assert [row["start"] for row in rows if row["start"]] == [iso(t) + "Z" for t in expected]


def test_windows_are_chosen_by_index_slice_and_mask(table_path):
    psds = nlnm_rms.read_psds(table_path)
    cola = psds[psds.target == COLA]
    assert len(cola) == 2 and cola.target.tolist() == [COLA, COLA]
    assert cola[0] == psds[HOURS]
    assert psds[5:8].start.tolist() == psds.start[5:8].tolist()
    assert psds[[3, 1]][0] == psds[3]
    assert same_bits(psds[10:20].rms(F1, F2).acceleration, psds.rms(F1, F2).acceleration[10:20])
    with pytest.raises(IndexError):
        psds[len(psds)]
    empty = psds[psds.target == "none"]
    assert len(empty) == 0 and empty.rms(F1, F2).acceleration.shape == (0, len(F1))
    assert empty.compare("nlnm", 1, 2).crossings_hz.shape == (0,)
    nothing = empty.stats(1, 2, model="nlnm")
    assert nothing.windows == 0 and np.isnan(nothing.acceleration_m_s2).all()
    assert nothing.below_percent.shape == (len(_core.STATISTICS),)


def expected_statistics(values):
    """Each statistic of the values that are numbers, by numpy's linear percentile."""
    values = values[~np.isnan(values)]
    if values.size == 0:
        return np.full(len(_core.STATISTICS), np.nan)
    percents = [0, 5, 10, 25, 50, 75, 90, 95, 100]
    return np.array([np.percentile(values, p) for p in percents])


def test_stats_are_numpys_percentiles_of_the_windows_values(anmo_path):
    psds = nlnm_rms.read_psds(anmo_path)
    stats = psds.stats(F1, F2, model="nlnm")
    names = ["min", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "max"]
    assert stats.statistic.tolist() == names
    rms = psds.rms(F1, F2)
    levels = psds.levels(F1, F2)
    versus = psds.compare("nlnm", F1, F2)
    sources = {
        "acceleration_m_s2": rms.acceleration,
        "velocity_level_db": levels.velocity,
        "displacement_ratio_db": versus.displacement_db,
        "below_percent": versus.below_percent,
    }
    for column, values in sources.items():
        got = getattr(stats, column)
        assert got.shape == (len(_core.STATISTICS), len(F1))
        for band in range(len(F1)):
            assert same_bits(got[:, band], expected_statistics(values[:, band])), (column, band)
    # The short window has no level over 2 to 8 Hz: left out there, not elsewhere.
    assert stats.windows.tolist() == [HOURS, HOURS, HOURS - 1, HOURS, HOURS]
    alone = psds.stats(2, 8)
    assert alone.windows == HOURS - 1 and alone.acceleration_m_s2.shape == (9,)
    assert alone.acceleration_ratio_db is None and alone.below_percent is None
    assert same_bits(alone.acceleration_level_db, stats.acceleration_level_db[:, 2])


def test_stats_are_the_csv_stats_rows_to_the_bit(table_path):
    psds = nlnm_rms.read_psds(table_path)
    rows = run_csv("--model", "nhnm", "--psd", table_path, "--stats", "2", "8")
    rows = [row for row in rows if row["statistic"]]
    assert [row["model"] for row in rows] == [ANMO] * 9 + [COLA] * 9
    for target, block in ((ANMO, rows[:9]), (COLA, rows[9:])):
        stats = psds[psds.target == target].stats(2, 8, model="nhnm")
        for s, row in enumerate(block):
            assert row["statistic"] == stats.statistic[s]
            assert int(row["windows"]) == stats.windows
            for column, _, _ in _core.STATISTICS_COLUMNS:
                assert same(getattr(stats, column)[s], row[column]), (target, s, column)
    with pytest.raises(ValueError, match="2 targets"):
        psds.stats(2, 8)


def test_percentiles_are_numpys_at_each_frequency(table_path):
    psds = nlnm_rms.read_psds(table_path)
    curves = psds.percentiles([10, 2.5, 50, "mode"])
    assert [c.name for c in curves] == [
        f"{t} {label}" for t in (ANMO, COLA) for label in ("p10", "p2.5", "p50", "mode")
    ]
    for target, made in ((ANMO, curves[:4]), (COLA, curves[4:])):
        windows = [w for w in WINDOWS if w[0] == target]
        expected = {label: [] for label in ("p10", "p2.5", "p50", "mode")}
        for frequency in FREQUENCIES:
            powers = np.array([w[4][w[3].index(frequency)] for w in windows if frequency in w[3]])
            expected["p10"].append(np.percentile(powers, 10))
            expected["p2.5"].append(np.percentile(powers, 2.5))
            expected["p50"].append(np.percentile(powers, 50))
            # The 1-dB bin with the most powers, halves rounded up, the lowest on a tie.
            bins = np.floor(powers + 0.5)
            counts = {b: np.count_nonzero(bins == b) for b in sorted(set(bins))}
            expected["mode"].append(min(b for b, n in counts.items() if n == max(counts.values())))
        for curve in made:
            label = curve.name.split()[-1]
            levels = curve.psd(FREQUENCIES).acceleration_db
            assert same_bits(levels, np.array(expected[label], dtype=float)), curve.name
    # The same curves as --percentiles makes: the same figures over a band.
    rows = run_csv(
        "--model", "nlnm", "--psd", table_path, "--percentiles", "10,2.5,50,mode", "0.3", "3"
    )
    by_name = {row["model"]: row for row in rows}
    for curve in curves:
        assert same(curve.rms(0.3, 3).acceleration, by_name[curve.name]["acceleration_m_s2"])


def test_a_pdf_files_percentiles_by_hand(tmp_path):
    path = tmp_path / "anmo_pdf.txt"
    # At 0.1 Hz ten hits: 1 at -160, 4 at -150, 5 at -140; at 1 Hz four: 2 at -170, 2 at -165.
    path.write_text(
        "# target: IU.ANMO.00.BHZ\n# start=2013-01-01T00:00:00\n# end=2013-02-01T00:00:00\n"
        "0.1, -160, 1\n0.1, -150, 4\n0.1, -140, 5\n1, -170, 2\n1, -165, 2\n"
    )
    pdf = nlnm_rms.read_pdf(path)
    assert pdf.target == ANMO
    assert pdf.start == np.datetime64("2013-01-01T00:00:00", "us")
    assert pdf.end == np.datetime64("2013-02-01T00:00:00", "us")
    curves = pdf.percentiles([10, 50, 51, "mode"])
    assert [c.name for c in curves] == [f"{ANMO} p10", f"{ANMO} p50", f"{ANMO} p51", f"{ANMO} mode"]
    expected = [[-160, -170], [-150, -170], [-140, -165], [-140, -170]]
    for curve, levels in zip(curves, expected):
        assert curve.psd([0.1, 1]).acceleration_db.tolist() == levels, curve.name
    with pytest.raises(ValueError, match="PDF file has no windows.*read_pdf"):
        nlnm_rms.read_psds(path)


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


HEADER = "target,starttime,endtime,frequency,power\n"
ROW = "X,2013-01-06T00:00:00,2013-01-06T01:00:00"


def test_faults_raise_their_exception_naming_the_file_and_line(tmp_path):
    table = write(tmp_path, "t.csv", HEADER + f"{ROW},1,-150\n{ROW},2,-151\n")
    curve = write(tmp_path, "curve.csv", "frequency_hz,acceleration_db\n1,-150\n2,-160\n")
    not_a_number = write(tmp_path, "nan.csv", HEADER + f"{ROW},1,-150\n{ROW},2,loud\n")
    repeated = write(tmp_path, "again.csv", HEADER + f"{ROW},1,-150\n{ROW},1,-151\n")
    with pytest.raises(FileNotFoundError):
        nlnm_rms.read_psds(tmp_path / "missing.csv")
    with pytest.raises(ValueError, match="curve.csv: not a file of a station's windows"):
        nlnm_rms.read_psds(curve)
    with pytest.raises(ValueError, match=r"nan\.csv: line 3: "):
        nlnm_rms.read_psds(not_a_number)
    with pytest.raises(ValueError, match=r"again\.csv: line 3: "):
        nlnm_rms.read_psds(repeated)
    with pytest.raises(ValueError, match=r"empty\.csv: holds no window of PSDs"):
        nlnm_rms.read_psds(write(tmp_path, "empty.csv", HEADER))
    with pytest.raises(ValueError, match="t.csv: not a PDF file"):
        nlnm_rms.read_pdf(table)
    refused = [
        ({"hours": "25-3"}, "^hours: "),
        ({"hours": (4, 4)}, "^hours: "),
        ({"weekdays": "moon"}, "^weekdays: "),
        ({"utc_offset": "+15:00"}, "^utc_offset: "),
        ({"start": "2013-02-30"}, "^start takes an ISO 8601"),
        ({"end": "yesterday"}, "^end takes an ISO 8601"),
        ({"start": np.datetime64("NaT")}, "^start is NaT"),
        ({"start": "2013-01-06", "end": "2013-01-06T00:00:00Z"}, "^start must come before end"),
    ]
    for options, message in refused:
        with pytest.raises(ValueError, match=message):
            nlnm_rms.read_psds(table, **options)
    for options in ({"start": 2013}, {"hours": 22}, {"hours": (True, 4)}, {"weekdays": ["mon", 1]}):
        with pytest.raises(TypeError):
            nlnm_rms.read_psds(table, **options)
    psds = nlnm_rms.read_psds(table)
    for entries in ([101], ["median"], [10, 10], ["10,50"]):
        with pytest.raises(ValueError):
            psds.percentiles(entries)
    with pytest.raises(ValueError, match="no window is taken"):
        nlnm_rms.read_psds(table, start="2014-01-01").percentiles([50])
    with pytest.raises(ValueError, match="band 1: "):
        psds.rms([1, 2], [2, 1])
    with pytest.raises(TypeError):
        nlnm_rms.Psds()


def test_windows_that_make_no_curve_are_skipped_with_a_warning(tmp_path):
    single = "X,2013-01-06T02:00:00,2013-01-06T03:00:00"
    unsorted = "X,2013-01-06T03:00:00,2013-01-06T04:00:00"
    path = write(
        tmp_path,
        "t.csv",
        HEADER
        + f"{ROW},1,-150\n{ROW},2,-151\n{ROW},3,-149\n{single},1,-150\n"
        + f"{unsorted},1,-140\n{unsorted},3,-141\n{unsorted},2,-142\n",
    )
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        psds = nlnm_rms.read_psds(path)
    assert len(psds) == 1
    messages = [str(warning.message) for warning in caught]
    assert len(messages) == 2
    assert "t.csv: line 5: " in messages[0]
    assert "t.csv: line 6: X at 2013-01-06T03:00:00Z: at 2 Hz: " in messages[1]
    # As --percentiles, the percentiles gather the powers of every window taken, the one whose
    # points make no curve too: the median of -150 and -140 at 1 Hz.
    [median] = psds.percentiles([50])
    assert median.psd([1, 2, 3]).acceleration_db.tolist() == [-145, -146.5, -145]
    rows = run_csv("--model", "nlnm", "--psd", path, "--percentiles", "50", "1", "3")
    assert same(median.rms(1, 3).acceleration, rows[1]["acceleration_m_s2"])
    # A subset gathers its own windows.
    assert psds[:1].percentiles([50])[0].psd(1).acceleration_db == -150


def test_plot_writes_the_pictures_of_the_command_line(tmp_path, anmo_path):
    """Each kind of picture is the command line's own, byte for byte, with the same choice of
    windows; a Psds chosen by a mask, an unknown kind and a picture that cannot be made are
    refused."""
    table = anmo_path
    psds = nlnm_rms.read_psds(table, hours="0-13")
    cases = [
        ("pdf", {}, ["--plot"], ["--curve"]),
        ("time", {"f1": [0.1, 1], "f2": [1, 5]}, ["--plot-time"], None),
        ("spectrogram", {"versus": "nlnm"}, ["--plot-spectrogram"], ["--plot-versus", "nlnm"]),
    ]
    for kind, options, option, extra in cases:
        mine = tmp_path / f"{kind}-python.svg"
        theirs = tmp_path / f"{kind}-program.svg"
        psds.plot(mine, kind, **options)
        arguments = [PROGRAM, "--model", "nlnm", "--psd", table, "--hours", "0-13", *option,
                     str(theirs)]
        stdin = ""
        if kind == "time":
            arguments.append("--csv")
            stdin = "0.1 1\n1 5\n"
        else:
            arguments += extra
        done = subprocess.run(arguments, input=stdin, capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        assert mine.read_bytes() == theirs.read_bytes(), kind
    with pytest.raises(ValueError, match="chosen from another"):
        psds[[0]].plot(tmp_path / "subset.svg")
    with pytest.raises(ValueError, match="kind is pdf, time or spectrogram"):
        psds.plot(tmp_path / "x.svg", "map")
    with pytest.raises(ValueError, match="need the band"):
        psds.plot(tmp_path / "x.svg", "time")
    with pytest.raises(ValueError, match="nlnm-rms: "):
        psds.plot(tmp_path / "missing-folder" / "x.svg")
