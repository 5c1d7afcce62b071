"""A network's channel-days on a Dask cluster: 16 channel-days (4 channels x 4 days at 20
samples/s, written by bench/synthetic_records) through nlnm_rms.network.psds on a LocalCluster
of 4 worker processes against one of 1, a thread each. Both clusters are started and their
workers warmed first, their runs then taken in turn, the fastest of ROUNDS of each kept. The
tables of both must be the same bytes, and 4 workers at least 3 times as fast as one (status 1
otherwise).

Beside them, what the machine itself gives: the same channels through the program alone, one
`nlnm-rms -j 1` process per channel, one after another against all at once, in the same turns.
Four workers cannot be faster than four processes on their own.

    /usr/bin/python3 bench/network_race.py BUILD_DIR [--rounds N]   (5 by default)

On a real cluster, with the records in a folder that every worker sees at the same path and
nlnm_rms importable on every worker, the same records on its workers:

    /usr/bin/python3 bench/network_race.py BUILD_DIR --scheduler tcp://HOST:8786 \\
        --folder /shared/scratch [--channels C --days D]
"""

import argparse
import filecmp
import glob
import os
import subprocess
import sys
import tempfile
import time


def run(network, folder, output, client):
    began = time.perf_counter()
    result = network.psds([os.path.join(folder, "*.mseed")], [os.path.join(folder, "stations.xml")],
                          output, client=client)
    took = time.perf_counter() - began
    if result.failed:
        sys.exit(f"network_race: {result.failed[0][1]}")
    return took, result


def programs(program, folder, channels, at_once):
    """The time of one `nlnm-rms -j 1` per channel, one after another or all at once."""
    lines = [[program, "--records", *sorted(glob.glob(os.path.join(folder, f"XX.S{c}.*.mseed"))),
              "--response", os.path.join(folder, "stations.xml"), "-j", "1", "--quiet",
              "--psd-out", "-"] for c in range(channels)]
    began = time.perf_counter()
    if at_once:
        started = [subprocess.Popen(line, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for line in lines]
        statuses = [process.wait() for process in started]
    else:
        statuses = [subprocess.run(line, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL).returncode for line in lines]
    took = time.perf_counter() - began
    if any(statuses):
        sys.exit(f"network_race: nlnm-rms failed: {statuses}")
    return took


def cluster(distributed, workers):
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                    dashboard_address=":0")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--scheduler", help="a cluster's scheduler, instead of a LocalCluster")
    parser.add_argument("--folder", help="where to write the records (shared with the workers)")
    parser.add_argument("--channels", type=int, default=4)
    parser.add_argument("--days", type=int, default=4)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [os.path.join(build, "python")] + os.environ.get("PYTHONPATH", "").split(os.pathsep)
    ).rstrip(os.pathsep)
    import distributed

    from nlnm_rms import network

    scratch = tempfile.TemporaryDirectory(dir=options.folder)
    folder = os.path.join(scratch.name, "records")
    os.mkdir(folder)
    subprocess.run([os.path.join(build, "bench", "synthetic_records"), folder,
                    str(options.channels), str(options.days), "20"], check=True)
    channel_days = options.channels * options.days
    if options.scheduler:
        with distributed.Client(options.scheduler) as client:
            threads = sum(client.nthreads().values())
            took, result = min(run(network, folder, os.path.join(scratch.name, "tables"), client)
                               for _ in range(options.rounds))
        print(f"{channel_days} channel-days on {options.scheduler} ({threads} worker threads): "
              f"{took:.2f} s, {sum(result.windows.values())} windows, "
              f"{channel_days / took:.1f} channel-days/s")
        return 0
    program = os.path.join(build, "nlnm-rms")
    figures = {key: float("inf") for key in ("1", "4", "in turn", "at once")}
    # Both clusters up at once and every run taken in turn, so that whatever else the machine
    # does weighs on all alike.
    with cluster(distributed, 1) as one, cluster(distributed, 4) as four, \
            distributed.Client(one) as on_one, distributed.Client(four) as on_four:
        clients = {"1": on_one, "4": on_four}
        for client in clients.values():
            client.run(lambda: __import__("nlnm_rms.network"))
        for _ in range(options.rounds):
            for workers, client in clients.items():
                output = os.path.join(scratch.name, f"tables-{workers}")
                took, result = run(network, folder, output, client)
                figures[workers] = min(figures[workers], took)
            for way in ("in turn", "at once"):
                took = programs(program, folder, options.channels, way == "at once")
                figures[way] = min(figures[way], took)
    for workers in ("1", "4"):
        print(f"{channel_days} channel-days on {workers} worker{'s' if workers != '1' else ''}: "
              f"{figures[workers]:.2f} s ({figures[workers] / channel_days * 1000:.0f} ms a "
              f"channel-day), {sum(result.windows.values())} windows")
    tables = sorted(os.listdir(os.path.join(scratch.name, "tables-1")))
    match, differ, errors = filecmp.cmpfiles(os.path.join(scratch.name, "tables-1"),
                                             os.path.join(scratch.name, "tables-4"), tables,
                                             shallow=False)
    if differ or errors or len(match) != options.channels:
        print(f"network_race: the tables differ: {differ + errors}")
        return 1
    ratio = figures["1"] / figures["4"]
    print(f"4 workers: {ratio:.1f} times as fast as 1, the same {len(match)} tables")
    print(f"the machine: {options.channels} nlnm-rms -j 1 at once {figures['at once']:.2f} s, "
          f"in turn {figures['in turn']:.2f} s: "
          f"{figures['in turn'] / figures['at once']:.1f} times as fast")
    return 0 if ratio >= 3 else 1


if __name__ == "__main__":
    sys.exit(main())
