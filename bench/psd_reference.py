#!/usr/bin/env python3
"""A station's PSDs after McNamara and Buland (2004), in numpy alone: the independent reference
that the program's PSDs from miniSEED records are held against, and the other side of the race
in bench/records_race.sh.

    psd_reference.py FOLDER STATIONXML [--target NET.STA.LOC.CHA] [--out FILE]

FOLDER holds the traces that bench/record_samples wrote (traces.txt and its .npy files). The
long table goes to FILE (standard output without one): target,starttime,endtime,frequency,power,
the power in dB relative to 1 (m/s^2)^2/Hz, numbers with Python's repr() digits. Notes on
standard error; status 2 for a fault in the inputs.

The method, step by step:
- Windows of 3 hours at 1 sample/s or less, 2 hours below 10 samples/s, 1 hour at 10 and above.
  Each UTC day's windows start at the day's first sample and every half window after it; a
  window is used only when all its samples lie in that day and in one trace.
- In each window, 13 segments of N samples (N the largest power of two not above a quarter of
  the window's samples), starting every N/4 samples. Each loses its mean and least-squares
  linear trend, is tapered by a 10 % cosine taper (w_k = (1 - cos(pi k / m)) / 2 for k < m,
  m = floor(0.1 N), mirrored at the end, 1 between), and gives P_j = 2 |X_j|^2 / (fs N mean(w^2))
  for j = 1 .. N/2 (the Nyquist bin not doubled). The 13 are averaged in power.
- At centre frequencies 0.1 * 2^(k/8) Hz from 0.001 Hz (1 sample/s or less), 0.0025 Hz (below
  10 samples/s) or 0.005 Hz (10 and above) up to below the Nyquist frequency: the mean of
  10 log10(P_j) over the bins with fc/sqrt(2) <= j fs / N <= fc sqrt(2).
- The response of the channel's epoch covering the window, flat: its InstrumentSensitivity S
  alone (-20 log10 S), then velocity turned into acceleration (+20 log10(2 pi fc)), displacement
  twice that.
"""

import functools
import math
import re
import sys
import xml.etree.ElementTree as ElementTree

import numpy as np

MICROS = 1_000_000
DAY = 86_400 * MICROS
SEGMENTS = 13


class InputFault(Exception):
    """A fault in the inputs, named for the user."""


# --- times -----------------------------------------------------------------------------------

TIME = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?)?(Z|[+-]00:?00)?$")


def parse_time(text):
    """Microseconds since 1970-01-01T00:00:00Z from ISO 8601 text (UTC), fractions cut at µs."""
    match = TIME.match(text.strip())
    if match is None:
        raise InputFault(f"{text!r} is not a time")
    year, month, day = (int(match.group(i)) for i in (1, 2, 3))
    hour, minute, second = (int(match.group(i) or 0) for i in (4, 5, 6))
    fraction = (match.group(7) or "")[:6].ljust(6, "0")
    days = days_from_civil(year, month, day)
    return ((days * 24 + hour) * 60 + minute) * 60 * MICROS + second * MICROS + int(fraction)


def days_from_civil(year, month, day):
    """Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm)."""
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month + (-3 if month > 2 else 9)) + 2) // 5 + day - 1
    day_of_era = year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year
    return era * 146097 + day_of_era - 719468


def time_text(micros):
    """"2013-01-06T00:30:00Z", with a fraction of a second only where there is one."""
    days, rest = divmod(micros, DAY)
    z = days + 719468
    era = z // 146097
    day_of_era = z - era * 146097
    year_of_era = (day_of_era - day_of_era // 1460 + day_of_era // 36524 - day_of_era // 146096) // 365
    day_of_year = day_of_era - (365 * year_of_era + year_of_era // 4 - year_of_era // 100)
    mp = (5 * day_of_year + 2) // 153
    day = day_of_year - (153 * mp + 2) // 5 + 1
    month = mp + (3 if mp < 10 else -9)
    year = year_of_era + era * 400 + (month <= 2)
    seconds, fraction = divmod(rest, MICROS)
    hours, minutes = seconds // 3600, seconds // 60 % 60
    text = f"{year:04d}-{month:02d}-{day:02d}T{hours:02d}:{minutes:02d}:{seconds % 60:02d}"
    if fraction:
        text += ("." + f"{fraction:06d}").rstrip("0")
    return text + "Z"


# --- the traces -------------------------------------------------------------------------------


class Trace:
    """A continuous run of samples: the first sample's time (µs), the rate (Hz), the samples."""

    def __init__(self, start, rate, samples):
        self.start = start
        self.rate = rate
        self.samples = samples

    def time_of(self, index):
        return self.start + round(index * MICROS / self.rate)


def read_traces(folder):
    """The traces that record_samples wrote, and the channel they belong to."""
    traces = []
    channel = None
    with open(f"{folder}/traces.txt", encoding="ascii") as listing:
        for number, line in enumerate(listing, 1):
            fields = line.split()
            if len(fields) != 5:
                raise InputFault(f"{folder}/traces.txt: line {number}: not five fields")
            name, channel, start, rate, count = fields
            samples = np.load(f"{folder}/{name}")
            if samples.shape != (int(count),):
                raise InputFault(f"{folder}/{name}: {samples.shape} samples, not {count}")
            traces.append(Trace(parse_time(start), float(rate), samples.astype(np.float64, copy=False)))
    if not traces:
        raise InputFault(f"{folder}/traces.txt: no traces")
    return traces, channel


# --- the method's choices by sample rate ------------------------------------------------------


def window_seconds(rate):
    if rate <= 1:
        return 3 * 3600
    if rate < 10:
        return 2 * 3600
    return 3600


def lowest_frequency(rate):
    if rate <= 1:
        return 0.001
    if rate < 10:
        return 0.0025
    return 0.005


def centre_frequencies(rate):
    """0.1 * 2^(k/8) Hz from the first at or above the rate's lowest, below the Nyquist frequency."""
    k = math.ceil(8 * math.log2(lowest_frequency(rate) / 0.1) - 1e-9)
    frequencies = []
    while 0.1 * 2 ** (k / 8) < rate / 2:
        frequencies.append(0.1 * 2 ** (k / 8))
        k += 1
    return np.array(frequencies)


def segment_length(window_samples):
    """The largest power of two not above a quarter of the window's samples."""
    return 1 << int(math.floor(math.log2(window_samples / 4)))


def cosine_taper(n):
    """1 in the middle, (1 - cos(pi k / m)) / 2 over the first m = floor(0.1 n) samples, mirrored."""
    m = int(math.floor(0.1 * n))
    taper = np.ones(n)
    if m > 0:
        rise = 0.5 * (1 - np.cos(np.pi * np.arange(m) / m))
        taper[:m] = rise
        taper[n - m:] = rise[::-1]
    return taper


# --- windows ----------------------------------------------------------------------------------


def day_windows(traces, rate):
    """(start time µs, trace, first index) of every window used: per UTC day from its first sample,
    every half window, wholly within the day and one trace."""
    length = int(round(window_seconds(rate) * rate))
    step = window_seconds(rate) * MICROS // 2
    first_day = min(trace.start for trace in traces) // DAY
    last_day = max(trace.time_of(len(trace.samples) - 1) for trace in traces) // DAY
    windows = []
    for day in range(first_day, last_day + 1):
        day_start, day_end = day * DAY, (day + 1) * DAY
        firsts = []
        for trace in traces:
            # The trace's first sample at or after midnight, if it has one in this day.
            index = max(0, math.ceil((day_start - trace.start) * rate / MICROS - 1e-6))
            if index < len(trace.samples) and trace.time_of(index) < day_end:
                firsts.append(trace.time_of(index))
        if not firsts:
            continue
        start = min(firsts)
        while start < day_end:
            for trace in traces:
                # The trace's sample nearest the window's start, then all the window's samples
                # within the trace and the day.
                index = round((start - trace.start) * rate / MICROS)
                if (index >= 0 and index + length <= len(trace.samples)
                        and trace.time_of(index + length - 1) < day_end):
                    windows.append((start, trace, index))
                    break
            start += step
    return windows


@functools.lru_cache(maxsize=None)
def segment_tools(n):
    """For segments of n samples: the taper, the centred sample numbers k - (n - 1)/2 (against
    which the least-squares slope is a plain projection, the mean taken apart) and their sum of
    squares."""
    centred = np.arange(n) - (n - 1) / 2
    return cosine_taper(n), centred, float(centred @ centred)


def window_power(samples, rate, n):
    """The 13 segments' power spectra of one window's samples, averaged in power: P_j, j = 1..N/2."""
    taper, centred, squares = segment_tools(n)
    # Segments start at 0, N/4, ..., 3N: the first 4N samples of the window, all 13 at once.
    view = np.lib.stride_tricks.sliding_window_view(samples[: 4 * n], n)
    segments = np.array(view[:: n // 4], dtype=np.float64)
    segments -= segments.mean(axis=1, keepdims=True)
    segments -= np.multiply.outer(segments @ centred / squares, centred)
    segments *= taper
    spectra = np.fft.rfft(segments, axis=1)[:, 1:]
    power = (spectra.real**2 + spectra.imag**2).mean(axis=0)
    power *= 2 / (rate * n * np.mean(taper**2))
    power[-1] /= 2  # the Nyquist bin stands for itself alone
    return power


def band_bins(frequencies, rate, n):
    """For each centre frequency, the first and one past the last bin (of j = 1..N/2, as indices
    0..N/2-1) with fc/sqrt(2) <= j fs / N <= fc sqrt(2)."""
    bin_frequencies = np.arange(1, n // 2 + 1) * rate / n
    lower = np.searchsorted(bin_frequencies, frequencies / math.sqrt(2), side="left")
    upper = np.searchsorted(bin_frequencies, frequencies * math.sqrt(2), side="right")
    return lower, upper


def band_means(power, lower, upper):
    """The mean of 10 log10(P_j) over each band's bins; NaN for a band without a bin."""
    decibels = 10 * np.log10(power)
    sums = np.concatenate(([0.0], np.cumsum(decibels)))
    counts = upper - lower
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(counts > 0, (sums[upper] - sums[lower]) / counts, np.nan)


# --- the response -----------------------------------------------------------------------------

# Input units, read without regard to case: the motion they measure (0 acceleration, 1 velocity,
# 2 displacement: the number of times to differentiate) and their size in metres.
MOTION_UNITS = {
    "m/s**2": (0, 1.0), "m/s/s": (0, 1.0), "m/s^2": (0, 1.0), "m/s2": (0, 1.0),
    "m/s": (1, 1.0), "m": (2, 1.0),
    "nm/s**2": (0, 1e-9), "nm/s/s": (0, 1e-9), "nm/s": (1, 1e-9), "nm": (2, 1e-9),
}


class Epoch:
    """A channel's epoch: its span (µs; end None where open) and its flat response."""

    def __init__(self, start, end, sensitivity, units, has_stages):
        self.start = start
        self.end = end
        self.sensitivity = sensitivity
        self.units = units
        self.has_stages = has_stages

    def covers(self, start, end):
        return self.start <= start and (self.end is None or end <= self.end)


def read_epochs(path, target):
    """The epochs of channel NET.STA.LOC.CHA in a StationXML file, with their sensitivities."""
    network, station, location, channel = target.split(".")
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError) as fault:
        raise InputFault(f"{path}: {fault}") from fault
    space = root.tag[: root.tag.index("}") + 1] if root.tag.startswith("{") else ""
    epochs = []
    for net in root.iter(space + "Network"):
        if net.get("code") != network:
            continue
        for sta in net.iter(space + "Station"):
            if sta.get("code") != station:
                continue
            for cha in sta.iter(space + "Channel"):
                if cha.get("code") != channel or (cha.get("locationCode") or "") != location:
                    continue
                response = cha.find(space + "Response")
                sensitivity = None if response is None else response.find(space + "InstrumentSensitivity")
                if sensitivity is None:
                    raise InputFault(f"{path}: {target} from {cha.get('startDate')}: "
                                     "no InstrumentSensitivity")
                units = sensitivity.findtext(f"{space}InputUnits/{space}Name", "").strip()
                if units.lower() not in MOTION_UNITS:
                    raise InputFault(f"{path}: {target}: input units {units!r} are not motion")
                end = cha.get("endDate")
                epochs.append(Epoch(parse_time(cha.get("startDate")), parse_time(end) if end else None,
                                    float(sensitivity.findtext(space + "Value")), units.lower(),
                                    response.find(space + "Stage") is not None))
    if not epochs:
        raise InputFault(f"{path}: no response for {target}")
    return epochs


def response_correction(epoch, frequencies):
    """dB to add to a window's counts^2/Hz: the flat sensitivity removed and the motion turned into
    acceleration."""
    derivatives, metres = MOTION_UNITS[epoch.units]
    sensitivity = epoch.sensitivity / metres  # counts per metre (per second, per second squared)
    return -20 * math.log10(sensitivity) + derivatives * 20 * np.log10(2 * np.pi * frequencies)


# --- the whole computation --------------------------------------------------------------------


def station_psds(traces, epochs):
    """Every window's PSD: a list of (start µs, end µs, powers in dB at the centre frequencies),
    the centre frequencies, and the number of windows skipped for want of one epoch."""
    rate = traces[0].rate
    if any(trace.rate != rate for trace in traces):
        raise InputFault("traces at different sample rates")
    length = int(round(window_seconds(rate) * rate))
    n = segment_length(length)
    frequencies = centre_frequencies(rate)
    lower, upper = band_bins(frequencies, rate, n)
    windows = []
    skipped = 0
    for start, trace, index in day_windows(traces, rate):
        end = start + window_seconds(rate) * MICROS
        covering = [epoch for epoch in epochs if epoch.covers(start, end)]
        if len(covering) != 1:
            skipped += 1
            continue
        power = window_power(trace.samples[index:index + length], rate, n)
        decibels = band_means(power, lower, upper) + response_correction(covering[0], frequencies)
        windows.append((start, end, decibels))
    return windows, frequencies, skipped


def write_table(output, target, windows, frequencies):
    output.write("target,starttime,endtime,frequency,power\n")
    frequency_texts = [repr(float(f)) for f in frequencies]
    for start, end, decibels in windows:
        prefix = f"{target},{time_text(start)},{time_text(end)},"
        output.write("".join(f"{prefix}{f},{float(p)!r}\n"
                             for f, p in zip(frequency_texts, decibels) if not math.isnan(p)))


def main(arguments):
    target = None
    out = None
    positional = []
    words = iter(arguments)
    for word in words:
        if word == "--target":
            target = next(words, None)
        elif word == "--out":
            out = next(words, None)
        else:
            positional.append(word)
    lacking = (target is None and "--target" in arguments) or (out is None and "--out" in arguments)
    if len(positional) != 2 or lacking:
        sys.stderr.write("usage: psd_reference.py FOLDER STATIONXML [--target NET.STA.LOC.CHA] "
                         "[--out FILE]\n")
        return 2
    folder, station_xml = positional
    try:
        traces, channel = read_traces(folder)
        target = target or channel
        epochs = read_epochs(station_xml, target)
        windows, frequencies, skipped = station_psds(traces, epochs)
    except (InputFault, OSError, ValueError) as fault:
        sys.stderr.write(f"psd_reference.py: {fault}\n")
        return 2
    if all(not epoch.has_stages for epoch in epochs):
        note = "the sensitivity alone, flat (no stages)"
    else:
        note = "response stages not evaluated, the sensitivity used flat"
    sys.stderr.write(f"psd_reference.py: note: {target}: {note}\n")
    if skipped:
        sys.stderr.write(f"psd_reference.py: note: {skipped} windows in no epoch or across two, skipped\n")
    if out is None or out == "-":
        write_table(sys.stdout, target, windows, frequencies)
    else:
        with open(out, "w", encoding="ascii") as output:
            write_table(output, target, windows, frequencies)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
