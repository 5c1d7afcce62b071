#!/usr/bin/env python3
"""Holds the program's PSDs of a station-day against the numpy reference's (bench/psd_reference.py).

    check_record_psds.py REFERENCE.csv PROGRAM.csv [--tolerance DB] [--share FRACTION]
                         [--time-tolerance SECONDS]

Both are long tables (target,starttime,endtime,frequency,power). They must hold the same
windows (start and end times within --time-tolerance, 0.5 s unless told, so that a time written
with or without its fraction of a second still matches, while windows half an hour apart never
do) and in each window the same centre frequencies (within 1e-9 of each other, relatively); and
at least --share (0.98) of the powers must lie within --tolerance (0.25 dB) of the reference's.
Prints the share, the worst difference with its window and frequency, the mean difference, and
the share that falls in the same whole-dB bin as the reference (halves up, as a PDF counts them).
Status 0 when held, 1 when not, 2 for a table that cannot be read. Plain Python: no numpy.
"""

import csv
import datetime
import math
import re
import sys

TIME = re.compile(r"(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?Z?$")


def seconds_of(text):
    """Seconds since 1970 of an ISO 8601 UTC time, exact to the microsecond."""
    match = TIME.match(text)
    if match is None:
        raise ValueError(f"{text!r} is not a time")
    year, month, day, hour, minute, second = (int(match.group(i)) for i in range(1, 7))
    fraction = int((match.group(7) or "").ljust(6, "0"))
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month + (-3 if month > 2 else 9)) + 2) // 5 + day - 1
    days = era * 146097 + year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year - 719468
    return days * 86400 + hour * 3600 + minute * 60 + second + fraction / 1e6


def time_text(seconds):
    """A time for the messages: ISO 8601 UTC to the microsecond."""
    moment = datetime.datetime.fromtimestamp(seconds, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def read_table(path):
    """{(target, start s, end s): [(frequency, power), ...]} in the order of the file."""
    windows = {}
    with open(path, newline="", encoding="utf-8-sig") as file:
        rows = csv.reader(file)
        header = next(rows, None)
        names = ["target", "starttime", "endtime", "frequency", "power"]
        if header is None or [name.strip() for name in header] != names:
            raise ValueError(f"{path}: line 1: not the header target,starttime,endtime,frequency,power")
        for number, row in enumerate(rows, 2):
            if len(row) != 5:
                raise ValueError(f"{path}: line {number}: not five fields")
            try:
                key = (row[0], seconds_of(row[1]), seconds_of(row[2]))
                windows.setdefault(key, []).append((float(row[3]), float(row[4])))
            except ValueError as fault:
                raise ValueError(f"{path}: line {number}: {fault}") from fault
    return windows


def pair_windows(reference, program, time_tolerance):
    """Each reference window with the program's window at the same times; the unmatched of each."""
    by_target = {}
    for key in program:
        by_target.setdefault(key[0], []).append(key)
    pairs, missing = [], []
    used = set()
    for key in reference:
        match = None
        for other in by_target.get(key[0], []):
            same_times = abs(other[1] - key[1]) <= time_tolerance and abs(other[2] - key[2]) <= time_tolerance
            if other not in used and same_times:
                match = other
                break
        if match is None:
            missing.append(key)
        else:
            used.add(match)
            pairs.append((key, match))
    extra = [key for key in program if key not in used]
    return pairs, missing, extra


def whole_db(power):
    """The 1-dB bin a PDF counts a power in: rounded to the nearest whole dB, halves up."""
    return math.floor(power + 0.5)


def compare(reference, program, tolerance, share, time_tolerance, output):
    """Writes the comparison to output; True when the program's table is held."""
    pairs, missing, extra = pair_windows(reference, program, time_tolerance)
    held = True
    for key in missing[:5]:
        output.write(f"a window of the reference missing from the program's table: {key[0]} "
                     f"{time_text(key[1])}\n")
    for key in extra[:5]:
        output.write(f"a window of the program's table that the reference has not: {key[0]} "
                     f"{time_text(key[1])}\n")
    if missing or extra:
        output.write(f"{len(missing)} windows missing, {len(extra)} extra\n")
        held = False
    differences = []
    worst = None
    largest_offset = 0.0
    for key, other in pairs:
        largest_offset = max(largest_offset, abs(other[1] - key[1]), abs(other[2] - key[2]))
        ours, theirs = reference[key], program[other]
        if len(ours) != len(theirs) or any(
                abs(f - g) > 1e-9 * abs(f) for (f, _), (g, _) in zip(ours, theirs)):
            output.write(f"{key[0]} {time_text(key[1])}: frequencies differ ({len(ours)} in the reference, "
                         f"{len(theirs)} in the program's table)\n")
            held = False
            continue
        for (frequency, power), (_, their_power) in zip(ours, theirs):
            difference = their_power - power
            if math.isnan(difference):
                difference = math.inf
            differences.append((difference, power, their_power))
            if worst is None or abs(difference) > abs(worst[0]):
                worst = (difference, key, frequency, power, their_power)
    if not differences:
        output.write("no powers to compare\n")
        return False
    within = sum(abs(d) <= tolerance for d, _, _ in differences) / len(differences)
    same_bin = sum(whole_db(p) == whole_db(q) for _, p, q in differences) / len(differences)
    finite = [d for d, _, _ in differences if math.isfinite(d)]
    mean = sum(finite) / len(finite) if finite else math.nan
    difference, key, frequency, power, their_power = worst
    output.write(f"{len(pairs)} windows, {len(differences)} powers; largest offset of a window's times "
                 f"{largest_offset:.6f} s\n")
    output.write(f"within {tolerance} dB: {100 * within:.2f} % (at least {100 * share:g} %)\n")
    output.write(f"worst: {difference:+.4f} dB at {frequency!r} Hz in the window from {time_text(key[1])} "
                 f"(reference {power!r}, program {their_power!r})\n")
    output.write(f"mean difference {mean:+.5f} dB; in the same whole-dB bin: {100 * same_bin:.2f} %\n")
    return held and within >= share


def main(arguments):
    options = {"--tolerance": 0.25, "--share": 0.98, "--time-tolerance": 0.5}
    files = []
    words = iter(arguments)
    try:
        for word in words:
            if word in options:
                options[word] = float(next(words))
            else:
                files.append(word)
    except (StopIteration, ValueError):
        files = []
    if len(files) != 2:
        sys.stderr.write("usage: check_record_psds.py REFERENCE.csv PROGRAM.csv [--tolerance DB] "
                         "[--share FRACTION] [--time-tolerance SECONDS]\n")
        return 2
    try:
        reference, program = read_table(files[0]), read_table(files[1])
    except (OSError, ValueError) as fault:
        sys.stderr.write(f"check_record_psds.py: {fault}\n")
        return 2
    held = compare(reference, program, options["--tolerance"], options["--share"],
                   options["--time-tolerance"], sys.stdout)
    if not held:
        print("FAILED: the program's PSDs are not held to the reference")
    return 0 if held else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
