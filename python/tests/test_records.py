"""A station's PSDs computed from its miniSEED records and StationXML, from Python, against what
the command line computes from the same records: the windows and every power to the bit, the
pictures byte for byte, the figures over bands as its CSV rows; and each fault's exception."""

import csv
import io
import os
import pathlib
import re
import subprocess
import warnings

import numpy as np
import pytest

import nlnm_rms

PROGRAM = os.environ["NLNM_RMS_PROGRAM"]
SYNTHETIC_RECORDS = os.environ["NLNM_SYNTHETIC_RECORDS"]

RECORDS = pathlib.Path(__file__).resolve().parents[2] / "tests" / "records"
ANMO_DAY = RECORDS / "IU.ANMO.00.BHZ.2013.006"  # 20 samples/s, the whole of 2013-01-06
ANMO_XML = RECORDS / "IU.ANMO.00.BHZ_station.xml"  # sensitivities alone, no stages
RECORD_OPTIONS = ["--records", str(ANMO_DAY), "--response", str(ANMO_XML)]


def from_records(*arguments, **options):
    """psds_from_records with its warnings kept: (Psds, the warnings' messages)."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        psds = nlnm_rms.psds_from_records(*arguments, **options)
    return psds, caught


@pytest.fixture(scope="module")
def anmo():
    return from_records(ANMO_DAY, ANMO_XML)[0]


@pytest.fixture(scope="module")
def synthetic(tmp_path_factory):
    """Two stations' two days of white noise at 1 sample/s: XX.S0.00.BHZ and XX.S1.00.BHZ,
    a file per station and day, and their stations.xml."""
    folder = tmp_path_factory.mktemp("synthetic")
    done = subprocess.run([SYNTHETIC_RECORDS, str(folder), "2", "2", "1"], capture_output=True)
    assert done.returncode == 0, done.stderr
    return folder


def day_file(folder, station, day):
    return folder / f"XX.S{station}.00.BHZ.2013.00{day}.mseed"


def run_program(*arguments, stdin=""):
    done = subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def utc(text):
    """A time as the tables write it ("2013-01-06T00:00:00.0195Z") as numpy's."""
    return np.datetime64(text.rstrip("Z"), "us")


def same_windows(a, b):
    return (
        len(a) == len(b)
        and a.target.tolist() == b.target.tolist()
        and a.start.tolist() == b.start.tolist()
        and a.end.tolist() == b.end.tolist()
        and all(a[i] == b[i] for i in range(len(a)))
    )


def test_the_windows_are_the_command_lines_psd_table_to_the_bit(anmo):
    rows = csv.DictReader(io.StringIO(run_program(*RECORD_OPTIONS, "--psd-out", "-")))
    windows = {}  # (target, start, end) in the table's order: its frequencies and powers
    for row in rows:
        points = windows.setdefault((row["target"], row["starttime"], row["endtime"]), ([], []))
        points[0].append(float(row["frequency"]))
        points[1].append(float(row["power"]))
    # A gap-free day at 20 samples/s: hour-long windows every half hour from the day's first
    # sample, the last ending at the next day's.
    assert len(windows) == 47
    keys = list(windows)
    assert anmo.target.tolist() == [target for target, _, _ in keys]
    assert anmo.start.tolist() == [utc(start).tolist() for _, start, _ in keys]
    assert anmo.end.tolist() == [utc(end).tolist() for _, _, end in keys]
    assert anmo.start[0] == np.datetime64("2013-01-06T00:00:00.0195", "us")
    assert anmo.end[-1] == np.datetime64("2013-01-07T00:00:00.0195", "us")
    for i, (target, frequencies, powers) in enumerate(
        (key[0], *points) for key, points in windows.items()
    ):
        assert anmo[i] == nlnm_rms.Curve(frequencies, powers, name=target), i
        assert anmo[i].psd(frequencies).acceleration_db.tolist() == powers, i


def test_paths_as_text_path_or_list_give_the_same_windows(anmo):
    for paths in (str(ANMO_DAY), [ANMO_DAY], (str(ANMO_DAY),)):
        assert same_windows(from_records(paths, str(ANMO_XML))[0], anmo), paths


def test_threads_and_the_files_order_change_no_window(anmo, synthetic):
    assert same_windows(from_records(ANMO_DAY, ANMO_XML, jobs=1)[0], anmo)
    assert same_windows(from_records(ANMO_DAY, ANMO_XML, jobs=4)[0], anmo)
    days = [day_file(synthetic, 0, 1), day_file(synthetic, 0, 2)]
    xml = synthetic / "stations.xml"
    one_thread = from_records(days, xml, jobs=1)[0]
    # Each gap-free day at 1 sample/s: 3-hour windows from 00:00 to 21:00.
    assert len(one_thread) == 30
    assert one_thread.start[[0, 14, 15, 29]].tolist() == [
        np.datetime64(t, "us").tolist()
        for t in ("2013-01-01T00:00", "2013-01-01T21:00", "2013-01-02T00:00", "2013-01-02T21:00")
    ]
    assert set(one_thread.target.tolist()) == {"XX.S0.00.BHZ"}
    assert same_windows(from_records(days[::-1], xml, jobs=4)[0], one_thread)


def test_a_response_of_the_sensitivity_alone_is_warned_of_once_naming_its_file():
    _, caught = from_records(ANMO_DAY, ANMO_XML)
    assert [warning.category for warning in caught] == [UserWarning]
    message = str(caught[0].message)
    assert message.startswith(f"{ANMO_XML}: IU.ANMO.00.BHZ ") and "sensitivity alone" in message


def test_a_channel_is_chosen_where_the_records_hold_several(synthetic):
    both = [day_file(synthetic, 0, 1), day_file(synthetic, 1, 1)]
    xml = synthetic / "stations.xml"
    with pytest.raises(ValueError, match=r"several channels.*choose one with --channel"):
        nlnm_rms.psds_from_records(both, xml)
    chosen = from_records(both, xml, channel="XX.S1.00.BHZ")[0]
    assert len(chosen) == 15 and set(chosen.target.tolist()) == {"XX.S1.00.BHZ"}
    alone = from_records(day_file(synthetic, 1, 1), xml)[0]
    assert same_windows(chosen, alone)


def test_faults_raise_their_exception_naming_the_file(tmp_path, synthetic):
    text = tmp_path / "notes.txt"
    text.write_text("IU.ANMO.00.BHZ, 2013-01-06: a quiet day\n" * 40)
    missing = tmp_path / "missing.mseed"
    xml = synthetic / "stations.xml"
    one_day = day_file(synthetic, 0, 1)
    faults = [
        ([text], ANMO_XML, {}, ValueError, f"{text}: not miniSEED"),
        ([one_day, text], xml, {}, ValueError, f"{text}: not miniSEED"),
        ([one_day], xml, {"channel": "XX.S9.00.BHZ"}, ValueError, "no record of XX.S9.00.BHZ"),
        ([missing], ANMO_XML, {}, FileNotFoundError, str(missing)),
        ([ANMO_DAY], tmp_path / "missing.xml", {}, FileNotFoundError, "missing.xml"),
        ([], ANMO_XML, {}, ValueError, "no records"),
        ([ANMO_DAY], ANMO_XML, {"channel": 5}, TypeError, "channel"),
    ]
    faults += [([ANMO_DAY], ANMO_XML, {"jobs": j}, ValueError, "^jobs ") for j in (0, True, 1.5)]
    for paths, response, options, exception, message in faults:
        with pytest.raises(exception, match=re.escape(message) if message[0] != "^" else message):
            nlnm_rms.psds_from_records(paths, response, **options)


@pytest.mark.parametrize(
    "kind,options", [("spectrogram", ["--plot-spectrogram"]), ("pdf", ["--plot", "--curve"])]
)
def test_plot_writes_the_command_lines_picture_of_the_records(tmp_path, anmo, kind, options):
    mine = tmp_path / "python.svg"
    theirs = tmp_path / "program.svg"
    anmo.plot(mine, kind=kind)
    run_program("--model", "nlnm", *RECORD_OPTIONS, options[0], str(theirs), *options[1:])
    picture = mine.read_bytes()
    assert picture.startswith(b"<?xml") and b"IU.ANMO.00.BHZ" in picture
    assert picture == theirs.read_bytes()


def same(value, cell):
    """Whether `value` is the double written as `cell`, an empty cell being NaN."""
    if cell == "":
        return np.isnan(value)
    return float(cell).hex() == float(value).hex()


def test_the_figures_over_bands_are_the_command_lines_csv_rows(anmo):
    f1, f2 = np.array([0.01, 0.3]), np.array([0.1, 3.0])
    bands = "".join(f"{a!r} {b!r}\n" for a, b in zip(f1, f2))
    output = run_program("--csv", "--model", "nlnm", *RECORD_OPTIONS, stdin=bands)
    rows = [row for row in csv.DictReader(io.StringIO(output)) if row["start"]]
    assert len(rows) == len(anmo) * len(f1)
    rms, levels, versus = anmo.rms(f1, f2), anmo.levels(f1, f2), anmo.compare("nlnm", f1, f2)
    rms_columns = ("acceleration_m_s2", "velocity_m_s", "displacement_m")
    for k, row in enumerate(rows):
        i, band = divmod(k, len(f1))
        assert (row["model"], utc(row["start"])) == (anmo.target[i], anmo.start[i])
        assert (float(row["f1_hz"]), float(row["f2_hz"])) == (f1[band], f2[band])
        for field, column in zip(nlnm_rms.Figures._fields[:-1], rms_columns):
            assert same(getattr(rms, field)[i, band], row[column]), (k, column)
            assert same(getattr(levels, field)[i, band], row[field + "_level_db"]), (k, field)
            assert same(getattr(versus, field + "_db")[i, band], row[field + "_ratio_db"]), k
