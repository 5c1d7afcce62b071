"""A network's PSDs on a cluster: the records of many channels, a task per channel and UTC day.

`psds(records, responses, output, client=...)` computes every channel's PSDs from its miniSEED
records as ``nlnm-rms --records`` does, and writes each channel's long table to
``OUTPUT/NET.STA.LOC.CHA.csv``: the very bytes that ``nlnm-rms --records FILES --response XML
--channel NET.STA.LOC.CHA --psd-out -`` writes for that channel's files. The work runs on a
Dask cluster (a ``dask.distributed.Client``) or, by default, on a pool of local threads:

1. a task per file reads its records' headers (nothing is decoded) and gives the channels it
   holds and the UTC days each touches; a task per StationXML lists the channels it has a
   response for;
2. a task per channel and UTC day computes that day's windows from the files that hold its
   records of that day, on the worker: the tasks are sent paths, never samples, so every worker
   must see the files at the same paths (a shared file system) and import this module;
3. the driver takes each channel's days in time order as they come, writes them to a
   temporary file in the output folder and renames it to the table once whole. No reader sees
   half a table, and a table written twice (a run repeated, a day's task run again after a
   worker was lost) is left whole, once.

The driver holds no samples, only the rows of days that came before their turn; a task holds
one channel-day's samples.

Also a command, ``python3 -m nlnm_rms.network [--scheduler ADDRESS] --output DIR --response XML
FILES...``: see `main`.
"""

import argparse
import concurrent.futures
import dataclasses
import datetime
import glob
import itertools
import os
import queue
import sys
import uuid

from . import _core

__all__ = ["Result", "psds", "main"]


@dataclasses.dataclass
class Result:
    """What `psds` did.

    `written`: the tables written, in the order of their channels. `failed`: what failed, each
    (what, message) in the program's words, `what` a file (one that is not miniSEED, or a
    StationXML that cannot be read), a channel ("IU.ANMO.00.BHZ": no response for it, or no
    window in its records) or a channel-day ("IU.ANMO.00.BHZ 2013-01-06": its records could not
    be computed, and its channel is not written). `windows`: the count of windows of each
    channel computed. `notes`: (channel, message) for what was left out, as ``--records`` says
    it (a response of the sensitivity alone, windows in no epoch of the response).
    """

    written: list = dataclasses.field(default_factory=list)
    failed: list = dataclasses.field(default_factory=list)
    windows: dict = dataclasses.field(default_factory=dict)
    notes: list = dataclasses.field(default_factory=list)


# The tasks, which a worker imports by these names.


def records_of_file(path):
    """(channels, fault): each channel of a miniSEED file with the UTC days it touches."""
    return _core.record_days(path)


def responses_of_file(path):
    """(channel ids, fault): the channels that a StationXML has a response for."""
    return _core.response_channels(path)


def psds_of_channel_day(paths, response, channel, day):
    """(rows, windows, left out, fault) of one channel's UTC day that starts at `day` (us)."""
    return _core.channel_day_psds(paths, response, channel, day)


def _day_text(day):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=day)).date().isoformat()


class _LocalEngine:
    """Tasks on threads of this process: the core releases the GIL while it computes."""

    def __init__(self, executor=None):
        self._own = executor is None
        self._executor = executor or concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1)
        self.slots = getattr(self._executor, "_max_workers", os.cpu_count() or 1)
        self._done = queue.SimpleQueue()

    def submit(self, function, argument_lists):
        """Starts `function` on each list of arguments; their futures."""
        futures = []
        for arguments in argument_lists:
            futures.append(self._executor.submit(function, *arguments))
            futures[-1].add_done_callback(self._done.put)
        return futures

    def next_done(self):
        """The next task ended: (its future, its answer, the error it raised or None)."""
        future = self._done.get()
        try:
            return future, future.result(), None
        except Exception as fault:
            return future, None, fault

    def close(self):
        if self._own:
            self._executor.shutdown(wait=True)


class _DaskEngine:
    """Tasks on a Dask cluster, through its client; each answer fetched as its task ends."""

    def __init__(self, client):
        import distributed

        self._client = client
        # On this client's own loop: as_completed would take the last client made in the process.
        self._completed = distributed.as_completed(
            loop=client.loop, with_results=True, raise_errors=False
        )
        self.slots = max(1, sum(client.nthreads().values()))

    def submit(self, function, argument_lists):
        """Starts `function` on each list of arguments, sent to the scheduler at once; their
        futures. Not pure: a run repeated computes again, from the files as they are then."""
        futures = self._client.map(function, *zip(*argument_lists), pure=False)
        for future in futures:
            self._completed.add(future)
        return futures

    def next_done(self):
        future, answer = next(self._completed)
        if future.status == "finished":
            return future, answer, None
        # An error comes as (type, exception, traceback), a cancelled task as its exception.
        error = answer[1] if isinstance(answer, tuple) else answer
        return future, None, error or RuntimeError(f"the task is {future.status}")

    def close(self):
        pass


def _run(engine, jobs):
    """Runs each (tag, function, arguments) of `jobs`, a few times as many at once as the engine
    has threads, and yields (tag, answer, error) as each ends: the error's message where it
    raised (a worker lost too often), the answer otherwise."""
    jobs = iter(jobs)
    running = {}
    limit = max(8, 4 * engine.slots)

    def start():
        batch = list(itertools.islice(jobs, limit - len(running)))
        for function in dict.fromkeys(function for _, function, _ in batch):
            tags = [tag for tag, each, _ in batch if each is function]
            futures = engine.submit(function, [a for _, each, a in batch if each is function])
            running.update((id(future), (tag, future)) for tag, future in zip(tags, futures))

    start()
    while running:
        done, answer, error = engine.next_done()
        tag, _ = running.pop(id(done))
        del done
        start()
        if error is None:
            yield tag, answer, None
        else:
            yield tag, None, f"{type(error).__name__}: {error}"


class ChannelTable:
    """A channel's long table, written as its days come: each day's rows in their turn, under a
    temporary name in the output folder, renamed to NET.STA.LOC.CHA.csv when every day is in.
    A day given again (its task run twice) is taken once."""

    def __init__(self, folder, channel, days):
        self.path = os.path.join(folder, channel + ".csv")
        self._folder = folder
        self._channel = channel
        self._days = days
        self._next = 0
        self._waiting = {}
        self._file = None
        self._temporary = None
        self._discarded = False

    def add(self, day, rows):
        """Takes the rows of day number `day` (from 0, in time order); False where that day was
        given before."""
        if day < self._next or day in self._waiting:
            return False
        self._waiting[day] = rows
        while self._next in self._waiting:
            self._write(self._waiting.pop(self._next))
            self._next += 1
        return True

    @property
    def whole(self):
        """Whether every day is in."""
        return self._next == self._days

    def _write(self, rows):
        if self._discarded:
            return
        if self._file is None:
            # A hidden name of its own, so that two writers of one table never share a file
            # and a folder's *.csv holds tables alone; created as open() creates a file (0666
            # less the umask), for the table to be as readable as any other.
            name = f".{self._channel}.csv.{uuid.uuid4().hex}.part"
            self._temporary = os.path.join(self._folder, name)
            descriptor = os.open(self._temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            self._file = os.fdopen(descriptor, "wb")
            self._file.write(_core.LONG_TABLE_HEADER)
        self._file.write(rows)

    def finish(self):
        """Renames the whole table into place, its bytes first on the disk; gives its path."""
        if not self.whole or self._discarded:
            raise ValueError(f"{self.path}: not whole, not renamed into place")
        try:
            self._write(b"")
            self._file.flush()
            os.fsync(self._file.fileno())
            self._file.close()
            self._file = None
            os.replace(self._temporary, self.path)
        except OSError:
            self.discard()
            raise
        return self.path

    def discard(self):
        """Leaves the table as it was (none, or the one written before) and removes what was
        written of it; the days that come after are let go."""
        self._discarded = True
        if self._file is not None:
            self._file.close()
            self._file = None
        if self._temporary is not None:
            try:
                os.unlink(self._temporary)
            except FileNotFoundError:
                pass
            self._temporary = None


def _expanded(items, what):
    """Absolute paths of the paths and glob patterns `items`, each once, in the order given (a
    pattern's matches sorted); and the patterns that match nothing."""
    if isinstance(items, (str, bytes, os.PathLike)):
        items = [items]
    paths, unmatched = [], []
    for item in items:
        item = os.fsdecode(os.fspath(item))
        matches = sorted(glob.glob(item)) if glob.has_magic(item) else [item]
        if not matches:
            unmatched.append(item)
        paths.extend(os.path.abspath(match) for match in matches)
    if not paths and not unmatched:
        raise ValueError(f"no {what}: give the files to read")
    return list(dict.fromkeys(paths)), unmatched


def psds(records, responses, output, *, client=None, progress=None):
    """Every channel's PSDs from its records, one long table per channel in `output`: Result.

    `records`: miniSEED files, or glob patterns of them ("data/*.mseed"), in any order; a file
    may hold several channels and a channel's records may lie across files. `responses`:
    StationXML files (or patterns); each channel's response is taken from the first of them that
    has one for it. `output`: the folder of the tables, made where it is missing;
    NET.STA.LOC.CHA.csv for each channel, in the bytes that ``nlnm-rms --records FILES
    --response XML --channel NET.STA.LOC.CHA --psd-out -`` writes for that channel's files.

    `client`: a ``dask.distributed.Client`` to run the tasks on its cluster, whose workers must
    see the files at the paths given here (made absolute) and import nlnm_rms; None for threads
    of this process, one a core; or a ``concurrent.futures.Executor``. `progress`, where given,
    is called as each channel ends, with the channel, its count of windows (None where it is
    not written), the count of channels ended and the count of all.

    A file that is not miniSEED fails alone: it is named in `failed`, its records left out, and
    the other files computed. A channel whose day fails (a record that cannot be decoded) or
    that has no response or no window is not written, and a table of it written before is left
    as it was. ValueError where no records or no responses are given; OSError where the output
    folder cannot be made.
    """
    paths, unmatched = _expanded(records, "records")
    xmls, unmatched_xmls = _expanded(responses, "responses")
    output = os.path.abspath(os.fsdecode(os.fspath(output)))
    os.makedirs(output, exist_ok=True)
    result = Result()
    result.failed = [(item, f"{item}: matches no file") for item in unmatched + unmatched_xmls]
    if client is None or isinstance(client, concurrent.futures.Executor):
        engine = _LocalEngine(client)
    else:
        engine = _DaskEngine(client)
    try:
        _compute(engine, paths, xmls, output, result, progress)
    finally:
        engine.close()
    return result


@dataclasses.dataclass
class _ChannelRun:
    """A channel at work: its days, its table, and what its days have given so far."""

    days: list
    table: ChannelTable
    ended: int = 0
    windows: int = 0
    left: list = dataclasses.field(default_factory=lambda: [0, 0, 0, False])
    faults: list = dataclasses.field(default_factory=list)


def _compute(engine, paths, xmls, output, result, progress):
    # What each file holds: a miniSEED file's channels and their days, a StationXML's channels.
    jobs = [(("records", path), records_of_file, (path,)) for path in paths]
    jobs += [(("response", xml), responses_of_file, (xml,)) for xml in xmls]
    listed, faults = {}, {}
    for tag, answer, error in _run(engine, jobs):
        held, fault = answer if error is None else ([], f"{tag[1]}: {error}")
        if fault:
            faults[tag] = fault
        else:
            listed[tag] = held
    result.failed += [(tag[1], faults[tag]) for tag in (job[0] for job in jobs) if tag in faults]
    files_of = {}  # channel -> day -> the files that hold its records of that day, as given
    for path in paths:
        for channel, days in listed.get(("records", path), []):
            for day in days:
                files_of.setdefault(channel, {}).setdefault(day, []).append(path)
    first_file = {}
    for path in paths:
        for channel, _ in listed.get(("records", path), []):
            first_file.setdefault(channel, path)
    holder = {}
    for xml in xmls:
        for channel in listed.get(("response", xml), []):
            holder.setdefault(channel, xml)

    channels = sorted(files_of)
    ended = 0
    channel_faults = []

    def end(channel, windows=None):
        nonlocal ended
        ended += 1
        if progress is not None:
            progress(channel, windows, ended, len(channels))

    runs = {}
    for channel in channels:
        if channel in holder:
            days = sorted(files_of[channel])
            runs[channel] = _ChannelRun(days, ChannelTable(output, channel, len(days)))
            continue
        if len(xmls) == 1:
            message = f"{xmls[0]}: holds no response for {channel}"
        else:
            message = f"none of the {len(xmls)} StationXML files holds a response for {channel}"
        channel_faults.append((channel, message))
        end(channel)

    # Each channel's days in turn, each day's rows into its table as they come.
    jobs = (
        ((channel, k), psds_of_channel_day,
         (files_of[channel][day], holder[channel], channel, day))
        for channel, run in list(runs.items())
        for k, day in enumerate(run.days)
    )
    for (channel, k), answer, error in _run(engine, jobs):
        run = runs[channel]
        rows, windows, left, fault = answer if error is None else (b"", 0, (0, 0, 0, 0), error)
        if not run.table.add(k, rows):
            continue
        run.ended += 1
        run.windows += windows
        run.left = [a + b for a, b in zip(run.left[:3], left[:3])] + [run.left[3] or left[3]]
        if fault:
            run.faults.append((f"{channel} {_day_text(run.days[k])}", fault))
            run.table.discard()
        if run.ended < len(run.days):
            continue
        del runs[channel]
        if run.faults:
            channel_faults += run.faults
            end(channel)
            continue
        notes, no_window = _core.channel_notes(
            channel, holder[channel], first_file[channel], tuple(run.left), run.windows
        )
        result.notes += [(channel, note) for note in notes]
        result.windows[channel] = run.windows
        if no_window:
            run.table.discard()
            channel_faults.append((channel, no_window))
            end(channel)
            continue
        try:
            result.written.append(run.table.finish())
        except OSError as fault:
            channel_faults.append((channel, f"{run.table.path}: {fault.strerror or fault}"))
            end(channel)
            continue
        end(channel, run.windows)
    result.written.sort()
    result.failed += sorted(channel_faults)
    result.windows = dict(sorted(result.windows.items()))
    result.notes.sort(key=lambda note: note[0])


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        sys.stderr.write(f"nlnm-rms: {message} (see {self.prog} --help)\n")
        sys.exit(2)


def main(arguments=None):
    """``python3 -m nlnm_rms.network [--scheduler ADDRESS] --output DIR --response XML FILES...``

    Computes the channels' tables of `psds` on the Dask cluster whose scheduler is at ADDRESS
    ("tcp://host:8786"), or on local threads without --scheduler. Says each note and fault on
    standard error as the program does ("nlnm-rms: FILE: not miniSEED"), and at a terminal a
    line per channel as it ends. Status 0 where every channel is written, 1 where something
    failed (the other channels are written), 2 where the command line is wrong or the scheduler
    cannot be reached.
    """
    parser = _Parser(
        prog="python3 -m nlnm_rms.network",
        description="Every channel's PSDs from its miniSEED records, on a Dask cluster: one long "
        "table NET.STA.LOC.CHA.csv per channel, as nlnm-rms --records ... --psd-out writes it.",
    )
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler, tcp://host:8786; local threads without it")
    parser.add_argument("--output", metavar="DIR", required=True, help="the tables' folder")
    parser.add_argument("--response", metavar="XML", action="append", required=True,
                        help="a StationXML (or a pattern of them); again for each")
    parser.add_argument("--quiet", action="store_true", help="no line per channel at a terminal")
    parser.add_argument("files", metavar="FILES", nargs="+",
                        help="miniSEED files, or glob patterns of them")
    options = parser.parse_args(arguments)
    client = None
    if options.scheduler:
        try:
            import distributed
        except ImportError:
            sys.stderr.write("nlnm-rms: --scheduler needs dask.distributed (Debian: "
                             "python3-distributed)\n")
            return 2
        try:
            client = distributed.Client(options.scheduler)
        except (OSError, ValueError, TypeError) as fault:
            sys.stderr.write(f"nlnm-rms: {options.scheduler}: no scheduler reached: {fault}\n")
            return 2
    shown = sys.stderr.isatty() and not options.quiet

    def said(channel, windows, ended, channels):
        if shown:
            what = "not written" if windows is None else f"{windows} windows"
            sys.stderr.write(f"nlnm-rms: {channel}: {what} ({ended} of {channels} channels)\n")
            sys.stderr.flush()

    try:
        result = psds(options.files, options.response, options.output, client=client,
                      progress=said)
    except ValueError as fault:
        sys.stderr.write(f"nlnm-rms: {fault}\n")
        return 2
    except OSError as fault:
        sys.stderr.write(f"nlnm-rms: {fault.filename or options.output}: {fault.strerror}\n")
        return 1
    finally:
        if client is not None:
            client.close()
    for _, note in result.notes:
        sys.stderr.write(f"nlnm-rms: {note}\n")
    for _, message in result.failed:
        sys.stderr.write(f"nlnm-rms: {message}\n")
    return 1 if result.failed else 0


if __name__ == "__main__":
    sys.exit(main())
