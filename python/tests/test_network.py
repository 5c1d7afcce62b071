"""A network's tables on a cluster of two worker processes and on local threads, against the
program's own --psd-out of each channel's files, byte for byte; and what fails where."""

import glob
import os
import pty
import shutil
import subprocess
import sys
import threading

import pytest

from nlnm_rms import _core, network

try:
    import distributed
except ImportError as missing:
    distributed = None
    LACKS = f"dask.distributed is missing (Debian: python3-dask python3-distributed): {missing}"

PROGRAM = os.environ["NLNM_RMS_PROGRAM"]
SYNTHETIC_RECORDS = os.environ.get("NLNM_SYNTHETIC_RECORDS", "")
RECORDS = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "records")
ANMO = os.path.abspath(os.path.join(RECORDS, "IU.ANMO.00.BHZ.2013.006"))
ANMO_XML = os.path.abspath(os.path.join(RECORDS, "IU.ANMO.00.BHZ_station.xml"))
SYNTHETIC = [f"XX.S{station}.00.BHZ" for station in range(6)]


@pytest.fixture(scope="module")
def client():
    if distributed is None:
        pytest.skip(LACKS)
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0"
    ) as cluster, distributed.Client(cluster) as connected:
        yield connected


@pytest.fixture(scope="module")
def synthetic(tmp_path_factory):
    """Six channels of two days at 1 sample/s, a file a day, and S1's two days again in one file
    beside its day files: (folder, StationXML). With the ANMO day's two, channel-days enough
    that some are sent to two workers only after others' channels are written."""
    if not SYNTHETIC_RECORDS:
        pytest.skip("bench/synthetic_records is built with the benchmarks (NLNM_BUILD_BENCHMARKS)")
    folder = tmp_path_factory.mktemp("synthetic")
    subprocess.run([SYNTHETIC_RECORDS, str(folder), str(len(SYNTHETIC)), "2", "1"], check=True)
    with open(folder / "XX.S1.00.BHZ.2013.both.mseed", "wb") as both:
        for day in ("001", "002"):
            both.write((folder / f"XX.S1.00.BHZ.2013.{day}.mseed").read_bytes())
    return str(folder), str(folder / "stations.xml")


def program_table(files, response, channel):
    """What the program writes with --psd-out - for the channel's files."""
    run = subprocess.run(
        [PROGRAM, "--records", *files, "--response", response, "--channel", channel,
         "--psd-out", "-"],
        capture_output=True, check=True,
    )
    return run.stdout


def window_count(table):
    return len({row.split(b",")[1] for row in table.splitlines()[1:]})


@pytest.mark.parametrize("engine", ["threads", "cluster"])
def test_the_tables_are_the_programs_bytes(engine, synthetic, tmp_path, request):
    folder, stations = synthetic
    client = request.getfixturevalue("client") if engine == "cluster" else None
    output = tmp_path / "tables"
    result = network.psds([os.path.join(folder, "*.mseed"), ANMO], [stations, ANMO_XML], output,
                          client=client)
    channels = ["IU.ANMO.00.BHZ"] + SYNTHETIC
    assert result.failed == []
    assert result.written == [str(output / f"{channel}.csv") for channel in channels]
    assert sorted(os.listdir(output)) == [f"{channel}.csv" for channel in channels]
    for channel in channels:
        if channel == "IU.ANMO.00.BHZ":
            expected = program_table([ANMO], ANMO_XML, channel)
        else:
            station = channel.split(".")[1]
            files = sorted(glob.glob(os.path.join(folder, f"XX.{station}.*.mseed")))
            expected = program_table(files, stations, channel)
        assert (output / f"{channel}.csv").read_bytes() == expected, channel
        assert result.windows[channel] == window_count(expected) > 0
    sensitivity = f"{ANMO_XML}: IU.ANMO.00.BHZ has its sensitivity alone, no stages"
    assert any(note.startswith(sensitivity) for _, note in result.notes)


def test_what_fails_fails_alone(client, synthetic, tmp_path):
    """A file that is not miniSEED, a StationXML that is not XML, a channel with no response and
    a day whose record cannot be decoded: each named, the other channel written."""
    folder, stations = synthetic
    bad = tmp_path / "notes.mseed"
    bad.write_text("not records\n")
    broken = tmp_path / "broken.xml"
    broken.write_text("<FDSNStationXML>\n<Network")
    # A record of S2's second day with its Steim-2 frames overwritten: its header reads, its
    # samples do not.
    day = bytearray(open(os.path.join(folder, "XX.S2.00.BHZ.2013.002.mseed"), "rb").read())
    day[3 * 4096 + 128:3 * 4096 + 1024] = b"\xff" * 896
    corrupt = tmp_path / "XX.S2.00.BHZ.2013.002.mseed"
    corrupt.write_bytes(bytes(day))
    output = tmp_path / "tables"
    output.mkdir()
    (output / "XX.S2.00.BHZ.csv").write_bytes(b"a table of an earlier run\n")
    s0 = sorted(glob.glob(os.path.join(folder, "XX.S0.*.mseed")))
    s2 = [os.path.join(folder, "XX.S2.00.BHZ.2013.001.mseed"), str(corrupt)]
    result = network.psds([ANMO, str(bad), *s0, *s2], [ANMO_XML, str(broken), stations], output,
                          client=client)
    failed = dict(result.failed)
    assert list(failed) == [str(bad), str(broken), "XX.S2.00.BHZ 2013-01-02"]
    assert failed[str(bad)] == f"{bad}: not miniSEED"
    assert failed[str(broken)].startswith(f"{broken}: line 2: ")
    assert failed["XX.S2.00.BHZ 2013-01-02"].startswith(f"{corrupt}: record 4: cannot be read")
    assert result.written == [str(output / "IU.ANMO.00.BHZ.csv"), str(output / "XX.S0.00.BHZ.csv")]
    assert (output / "XX.S0.00.BHZ.csv").read_bytes() == program_table(s0, stations, "XX.S0.00.BHZ")
    assert (output / "XX.S2.00.BHZ.csv").read_bytes() == b"a table of an earlier run\n"
    assert "XX.S2.00.BHZ" not in result.windows
    assert sorted(os.listdir(output)) == ["IU.ANMO.00.BHZ.csv", "XX.S0.00.BHZ.csv",
                                          "XX.S2.00.BHZ.csv"]

    # With no StationXML of theirs, the channels are named and nothing is written.
    result = network.psds(s0 + [ANMO], [str(broken)], tmp_path / "none", client=client)
    assert result.failed[1:] == [
        (channel, f"{broken}: holds no response for {channel}")
        for channel in ("IU.ANMO.00.BHZ", "XX.S0.00.BHZ")
    ]
    assert result.written == [] and os.listdir(tmp_path / "none") == []


def test_a_table_written_twice_is_whole_once(client, tmp_path):
    # Two writers of one channel, as a run repeated or a worker's day retried gives them: until
    # one is whole the table is the one before, then the one whole table, with nothing left.
    old = b"a table of an earlier run\n"
    (tmp_path / "IU.ANMO.00.BHZ.csv").write_bytes(old)
    first = network.ChannelTable(str(tmp_path), "IU.ANMO.00.BHZ", 2)
    second = network.ChannelTable(str(tmp_path), "IU.ANMO.00.BHZ", 2)
    assert first.add(1, b"day 2\n")
    assert first.add(0, b"day 1\n")
    assert not first.add(0, b"day 1\n")
    second.add(0, b"day 1\n")
    assert (tmp_path / "IU.ANMO.00.BHZ.csv").read_bytes() == old
    second.add(1, b"day 2\n")
    whole = _core.LONG_TABLE_HEADER + b"day 1\nday 2\n"
    for writer in (second, first):
        writer.finish()
        assert (tmp_path / "IU.ANMO.00.BHZ.csv").read_bytes() == whole
    assert os.listdir(tmp_path) == ["IU.ANMO.00.BHZ.csv"]

    # Two runs at once into one folder, each day computed twice on the cluster: through the
    # client given, and a second one of the cluster, the last made.
    output = tmp_path / "runs"
    results = [None, None]
    with distributed.Client(client.scheduler.address) as second:
        def run(k):
            results[k] = network.psds([ANMO], [ANMO_XML], output, client=(client, second)[k])

        runs = [threading.Thread(target=run, args=(k,), daemon=True) for k in range(2)]
        for thread in runs:
            thread.start()
        for thread in runs:
            thread.join(timeout=60)
        assert not any(thread.is_alive() for thread in runs)
    assert [result.written for result in results] == [[str(output / "IU.ANMO.00.BHZ.csv")]] * 2
    assert os.listdir(output) == ["IU.ANMO.00.BHZ.csv"]
    expected = program_table([ANMO], ANMO_XML, "IU.ANMO.00.BHZ")
    assert (output / "IU.ANMO.00.BHZ.csv").read_bytes() == expected


def command(arguments, terminal=False, cwd=None):
    """The module's command: (status, standard error's lines)."""
    environment = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
    line = [sys.executable, "-m", "nlnm_rms.network", *arguments]
    if not terminal:
        run = subprocess.run(line, capture_output=True, env=environment, cwd=cwd)
        return run.returncode, run.stderr.decode().splitlines()
    leader, follower = pty.openpty()
    run = subprocess.Popen(line, stdout=subprocess.DEVNULL, stderr=follower, env=environment,
                           cwd=cwd)
    os.close(follower)
    said = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal's far end closed
            break
        if not chunk:
            break
        said += chunk
    os.close(leader)
    return run.wait(), said.decode().replace("\r\n", "\n").splitlines()


def test_the_command(client, tmp_path):
    bad = tmp_path / "notes.mseed"
    bad.write_text("not records\n")
    shutil.copy(ANMO, tmp_path)
    sensitivity = (f"nlnm-rms: {ANMO_XML}: IU.ANMO.00.BHZ has its sensitivity alone, no stages: "
                   "its response is taken as flat at every frequency")
    expected = program_table([ANMO], ANMO_XML, "IU.ANMO.00.BHZ")
    cases = [
        # Relative paths and a pattern, from the folder the command is run in.
        (["--output", "local", "--response", ANMO_XML, "IU.*", "notes.mseed"], False, 1,
         [sensitivity, f"nlnm-rms: {bad}: not miniSEED"], "local"),
        (["--scheduler", client.scheduler.address, "--output", "cluster", "--response", ANMO_XML,
          ANMO], False, 0, [sensitivity], "cluster"),
        (["--output", "shown", "--response", ANMO_XML, ANMO], True, 0,
         ["nlnm-rms: IU.ANMO.00.BHZ: 47 windows (1 of 1 channels)", sensitivity], "shown"),
        (["--output", "quiet", "--quiet", "--response", ANMO_XML, ANMO], True, 0, [sensitivity],
         "quiet"),
        (["--output", "none", ANMO], False, 2,
         ["nlnm-rms: the following arguments are required: --response "
          "(see python3 -m nlnm_rms.network --help)"], None),
        (["--scheduler", "tcp://127.0.0.1:9", "--output", "none", "--response", ANMO_XML, ANMO],
         False, 2, None, None),
    ]
    for arguments, terminal, status, lines, written in cases:
        said = command(arguments, terminal, cwd=tmp_path)
        if lines is None:
            assert said[0] == status and said[1][-1].startswith(
                "nlnm-rms: tcp://127.0.0.1:9: no scheduler reached: "), said
        else:
            assert said == (status, lines)
        if written:
            assert (tmp_path / written / "IU.ANMO.00.BHZ.csv").read_bytes() == expected
    assert not (tmp_path / "none").exists()
