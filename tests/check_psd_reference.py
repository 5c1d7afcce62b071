#!/usr/bin/env python3
"""The numpy reference of a station's PSDs (bench/psd_reference.py) against what is known
without it: white noise of known variance, a sine of known amplitude, a straight line, days of
windows counted by hand, epochs and faults; then a real station-day against Peterson's models;
and the comparison of two tables (tests/check_record_psds.py) on tables spoilt on purpose.

    check_psd_reference.py [--tools required|optional] [RECORD_SAMPLES MSEED STATIONXML]

With RECORD_SAMPLES (bench/record_samples), MSEED and STATIONXML, the real station-day is
decoded and run through the reference as a whole process. Status 77 (skipped) where numpy is
missing and the tools are optional.
"""

import io
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "bench", "psd_reference.py")
COMPARER = os.path.join(HERE, "check_record_psds.py")

arguments = sys.argv[1:]
tools = "optional"
if arguments[:1] == ["--tools"]:
    tools, arguments = arguments[1], arguments[2:]
try:
    import numpy as np
except ImportError:
    print("numpy is missing (Debian: python3-numpy)")
    sys.exit(1 if tools == "required" else 77)

sys.path.insert(0, os.path.dirname(REFERENCE))
sys.path.insert(0, HERE)
import check_record_psds as comparer  # noqa: E402
import psd_reference as reference  # noqa: E402

DAY_2013_01_06 = reference.parse_time("2013-01-06T00:00:00Z")
HOUR = 3600 * reference.MICROS


def white_noise(rate, days, sigma, seed, start=DAY_2013_01_06):
    rng = np.random.default_rng(seed)
    return reference.Trace(start, rate, rng.normal(0.0, sigma, int(round(days * 86400 * rate))))


def flat_epoch(sensitivity=1.0, units="m/s**2", start=0, end=None):
    return reference.Epoch(start, end, sensitivity, units, False)


def expected_log_bias(n):
    """The mean of 10 log10 of the 13 segments' averaged power over its true value, for Gaussian
    noise: the average is a weighted sum of exponential variables, with weights the eigenvalues of
    the segments' correlation (their tapers' overlap, Welch 1967), whose log has the exact mean
    sum_i c_i ln(lambda_i) - gamma, c_i = prod_{j != i} lambda_i / (lambda_i - lambda_j)."""
    taper = reference.cosine_taper(n)
    hop = n // 4
    overlap = [1.0] + [float(taper[: n - lag * hop] @ taper[lag * hop:] / (taper @ taper))
                       for lag in (1, 2, 3)]
    segments = reference.SEGMENTS
    correlation = np.array([[overlap[abs(s - t)] if abs(s - t) < 4 else 0.0 for t in range(segments)]
                            for s in range(segments)])
    weights = np.linalg.eigvalsh(correlation) / segments
    shares = [np.prod([weights[i] / (weights[i] - weights[j]) for j in range(segments) if j != i])
              for i in range(segments)]
    return 10 / math.log(10) * (float(np.dot(shares, np.log(weights))) - np.euler_gamma)


def bins_per_band(frequencies, rate, n):
    lower, upper = reference.band_bins(frequencies, rate, n)
    return upper - lower


class Windows(unittest.TestCase):
    def test_windows_of_a_day_counted_by_hand(self):
        # rate, the traces as (start, hours), the windows' starts in hours after midnight.
        cases = [
            ("1 sample/s, a whole day: 3-hour windows", 1.0, [(0, 24)], [1.5 * k for k in range(15)]),
            ("20 samples/s, a whole day: 1-hour windows", 20.0, [(0, 24)], [0.5 * k for k in range(47)]),
            ("5 samples/s, a whole day: 2-hour windows", 5.0, [(0, 24)], [1.0 * k for k in range(23)]),
            ("a gap at 12:10 loses the two windows across it", 20.0, [(0, 12 + 1 / 6), (12.25, 11.75)],
             [0.5 * k for k in range(47) if not 11.5 <= 0.5 * k <= 12.0]),
            ("a day begun at 06:15 takes its windows from there, the next from midnight", 1.0,
             [(6.25, 17.75 + 3)], [6.25 + 1.5 * k for k in range(10)] + [24.0]),
        ]
        for name, rate, spans, expected in cases:
            with self.subTest(name):
                traces = [reference.Trace(DAY_2013_01_06 + round(start * HOUR), rate,
                                          np.zeros(int(round(hours * 3600 * rate))))
                          for start, hours in spans]
                windows = reference.day_windows(traces, rate)
                starts = [(start - DAY_2013_01_06) / HOUR for start, _, _ in windows]
                self.assertEqual(starts, expected)

    def test_segment_lengths_and_centre_frequencies(self):
        # rate, samples per segment, the centre frequencies' count and first.
        cases = [(0.1, 256, 45, 0.1 * 2 ** (-53 / 8)), (1.0, 2048, 72, 0.1 * 2 ** (-53 / 8)),
                 (5.0, 8192, 80, 0.1 * 2 ** (-42 / 8)), (20.0, 16384, 88, 0.1 * 2 ** (-34 / 8)),
                 (40.0, 32768, 96, 0.1 * 2 ** (-34 / 8))]
        for rate, n, count, first in cases:
            with self.subTest(rate=rate):
                self.assertEqual(reference.segment_length(round(reference.window_seconds(rate) * rate)), n)
                frequencies = reference.centre_frequencies(rate)
                self.assertEqual(len(frequencies), count)
                self.assertEqual(frequencies[0], first)
                self.assertLess(frequencies[-1], rate / 2)
                self.assertGreaterEqual(frequencies[-1] * 2 ** (1 / 8), rate / 2)

    def test_bins_of_a_band(self):
        # fc/sqrt(2) <= j fs / N <= fc sqrt(2), bins counted by hand: the mean of 10 log10(j)
        # where P_j = j shows which bins were taken. The top band stops at the Nyquist bin.
        # rate, N, fc, first and last bin.
        cases = [(20.0, 16384, 0.1, 58, 115), (1.0, 2048, 0.1 * 2 ** (-53 / 8), 2, 2),
                 (5.0, 8192, 0.1 * 2 ** (-42 / 8), 4, 6), (20.0, 16384, 0.1 * 2 ** (53 / 8), 5718, 8192)]
        for rate, n, fc, first, last in cases:
            with self.subTest(rate=rate, fc=fc):
                lower, upper = reference.band_bins(np.array([fc]), rate, n)
                mean = reference.band_means(np.arange(1.0, n // 2 + 1), lower, upper)[0]
                expected = np.mean(10 * np.log10(np.arange(first, last + 1)))
                self.assertAlmostEqual(mean, float(expected), places=9)

    def test_taper(self):
        # m = floor(0.1 n): 2 for n = 20, so 0, 1/2 at each end; 1 for n = 16, so 0 alone.
        np.testing.assert_allclose(reference.cosine_taper(20), [0, 0.5] + [1] * 16 + [0.5, 0], atol=1e-15)
        np.testing.assert_allclose(reference.cosine_taper(16), [0] + [1] * 14 + [0], atol=1e-15)


class Levels(unittest.TestCase):
    def test_white_noise_of_known_variance(self):
        # One-sided PSD of white noise of variance sigma^2 at rate fs: 2 sigma^2 / fs. The mean of
        # 10 log10 of an average of 13 overlapping segments lies below it by expected_log_bias
        # (-0.395 dB for these tapers and overlaps); bands of few bins scatter more.
        # rate, days, units, sensitivity (counts per unit), derivatives to acceleration.
        sigma = 3.0
        cases = [(20.0, 1, "m/s**2", 1.0, 0), (1.0, 3, "m/s", 2.5e9, 1), (5.0, 2, "nm/s", 2.5, 1),
                 (40.0, 1, "m", 1e6, 2)]
        for seed, (rate, days, units, sensitivity, derivatives) in enumerate(cases):
            with self.subTest(rate=rate, units=units):
                trace = white_noise(rate, days, sigma, seed)
                epochs = [flat_epoch(sensitivity, units)]
                windows, frequencies, skipped = reference.station_psds([trace], epochs)
                n = reference.segment_length(round(reference.window_seconds(rate) * rate))
                metres = 1e-9 if units.startswith("nm") else 1.0
                level = (10 * math.log10(2 * sigma**2 / rate) - 20 * math.log10(sensitivity / metres)
                         + derivatives * 20 * np.log10(2 * np.pi * frequencies))
                excess = np.array([decibels for _, _, decibels in windows]) - level
                bias = expected_log_bias(n)
                many = bins_per_band(frequencies, rate, n) >= 64
                self.assertEqual(skipped, 0)
                self.assertAlmostEqual(float(excess[:, many].mean()), bias, delta=0.05)
                worst = float(np.abs(excess[:, many].mean(axis=0) - bias).max())
                self.assertLess(worst, 0.25)
                self.assertLess(float(np.abs(excess.mean(axis=0) - bias).max()), 1.0)

    def test_log_bias_of_the_averaged_segments(self):
        # The bias as the program's PSDs carry it, the same for every N: quantified for the report.
        for n in (256, 2048, 16384, 32768):
            with self.subTest(n=n):
                self.assertAlmostEqual(expected_log_bias(n), -0.395, delta=0.005)

    def test_power_averaged_in_power_and_the_nyquist_bin_alone(self):
        # Averaged linearly, without the log's bias, the level is 2 sigma^2 / fs; the Nyquist bin
        # is not doubled and so holds half of it.
        rng = np.random.default_rng(7)
        rate, n, sigma = 4.0, 256, 0.5
        power = np.array([reference.window_power(rng.normal(0, sigma, 4 * n), rate, n) for _ in range(3000)])
        level = 2 * sigma**2 / rate
        self.assertAlmostEqual(float(power[:, 8:-8].mean()) / level, 1.0, delta=0.005)
        self.assertAlmostEqual(float(power[:, -1].mean()) / level, 0.5, delta=0.03)

    def test_a_sine_of_known_amplitude(self):
        # A sine on bin j0 of amplitude A: |X_j0| = A N mean(w) / 2, so P_j0 = A^2 N mean(w)^2 /
        # (2 fs mean(w^2)); and the bins together hold its mean square, A^2 / 2.
        rate, n, amplitude = 20.0, 16384, 5.0
        j0 = 1000
        f0 = j0 * rate / n
        times = np.arange(72000) / rate
        samples = amplitude * np.sin(2 * np.pi * f0 * times + 0.3)
        power = reference.window_power(samples, rate, n)
        taper = reference.cosine_taper(n)
        peak = amplitude**2 * n * taper.mean() ** 2 / (2 * rate * taper.dot(taper) / n)
        self.assertEqual(int(np.argmax(power)) + 1, j0)
        self.assertAlmostEqual(power[j0 - 1] / peak, 1.0, delta=1e-3)
        self.assertAlmostEqual(power.sum() * rate / n / (amplitude**2 / 2), 1.0, delta=0.005)

        # In the table: the highest level in a band that holds f0; an octave and more away from
        # f0, the floor of the added noise, within 1 dB. Below 0.05 Hz the line that the
        # least-squares fit takes out of the sine itself shows, 1.3 dB above the floor at
        # 0.005 Hz: the method's own, so those bands are not held to the floor.
        noise = white_noise(rate, 1, 0.01, 11)
        noise.samples += amplitude * np.sin(2 * np.pi * f0 * np.arange(len(noise.samples)) / rate)
        windows, frequencies, _ = reference.station_psds([noise], [flat_epoch()])
        decibels = np.array([d for _, _, d in windows]).mean(axis=0)
        top = frequencies[int(np.argmax(decibels))]
        self.assertTrue(top / math.sqrt(2) <= f0 <= top * math.sqrt(2), f"peak at {top} Hz, sine at {f0} Hz")
        floor = 10 * math.log10(2 * 0.01**2 / rate) + expected_log_bias(n)
        octave_away = (frequencies > 2 * math.sqrt(2) * f0) | (frequencies < f0 / (2 * math.sqrt(2)))
        far = octave_away & (frequencies > 0.05)
        self.assertLess(float(np.abs(decibels[far] - floor).max()), 1.0)

    def test_only_the_first_four_segment_lengths_count(self):
        # 13 segments every N/4 end at 4N: a burst after them changes nothing.
        rng = np.random.default_rng(9)
        n = 2048
        samples = rng.normal(0, 1, 10800)
        burst = samples.copy()
        burst[4 * n:] *= 1e6
        np.testing.assert_array_equal(reference.window_power(burst, 1.0, n),
                                      reference.window_power(samples, 1.0, n))

    def test_offset_and_trend_removed(self):
        # A straight line leaves nothing: a missing mean or trend removal would leave ~1e10.
        n = 2048
        samples = 1e6 + 100.0 * np.arange(4 * n)
        self.assertLess(float(reference.window_power(samples, 1.0, n).max()), 1e-12)


def write_folder(folder, traces, channel):
    with open(os.path.join(folder, "traces.txt"), "w", encoding="ascii") as listing:
        for k, trace in enumerate(traces):
            np.save(os.path.join(folder, f"trace-{k}.npy"), trace.samples)
            listing.write(f"trace-{k}.npy {channel} {reference.time_text(trace.start)} "
                          f"{trace.rate!r} {len(trace.samples)}\n")


def station_xml(epochs, units="M/S**2", channel=("XX", "TEST", "00", "BHZ")):
    """A StationXML of one channel with epochs (start, end or None, sensitivity)."""
    network, station, location, code = channel
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<FDSNStationXML xmlns="http://www.fdsn.org/xml/station/1" schemaVersion="1.1">',
             f'<Network code="{network}"><Station code="{station}">']
    for start, end, sensitivity in epochs:
        end_attribute = f' endDate="{end}"' if end else ""
        parts.append(f'<Channel code="{code}" locationCode="{location}" startDate="{start}"{end_attribute}>'
                     f'<Response><InstrumentSensitivity><Value>{sensitivity}</Value>'
                     f'<Frequency>1</Frequency><InputUnits><Name>{units}</Name></InputUnits>'
                     '<OutputUnits><Name>COUNTS</Name></OutputUnits>'
                     '</InstrumentSensitivity></Response></Channel>')
    parts.append("</Station></Network></FDSNStationXML>")
    return "\n".join(parts)


def run_reference(folder, xml_text, *options):
    xml_path = os.path.join(folder, "station.xml")
    with open(xml_path, "w", encoding="utf-8") as file:
        file.write(xml_text)
    return subprocess.run([sys.executable, REFERENCE, folder, xml_path, *options],
                          capture_output=True, text=True, check=False)


class WholeProcess(unittest.TestCase):
    def test_epochs_choose_the_sensitivity_and_skip_windows_across_them(self):
        # 1 sample/s, 3-hour windows every 1.5 hours. No epoch before 01:00, so the 00:00 window
        # is skipped; the epochs meet at 12:15, so the 10:30 and 12:00 windows are too. The later
        # epoch's sensitivity is ten times the earlier's: 20 dB less.
        with tempfile.TemporaryDirectory() as folder:
            write_folder(folder, [white_noise(1.0, 1, 2.0, 3)], "XX.TEST.00.BHZ")
            run = run_reference(folder, station_xml([("2013-01-06T01:00:00", "2013-01-06T12:15:00", 1.0),
                                                     ("2013-01-06T12:15:00.0000", None, 10.0)]))
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("3 windows in no epoch or across two, skipped", run.stderr)
            table = comparer.read_table(written(folder, run.stdout))
            starts = sorted({(start - DAY_2013_01_06 / 1e6) / 3600 for _, start, _ in table})
            self.assertEqual(starts, [1.5, 3, 4.5, 6, 7.5, 9, 13.5, 15, 16.5, 18, 19.5, 21])
            for (_, start, end), rows in table.items():
                self.assertEqual(end - start, 3 * 3600)
            noon = DAY_2013_01_06 / 1e6 + 12 * 3600
            early = np.mean([p for (_, start, _), rows in table.items() if start < noon for _, p in rows])
            late = np.mean([p for (_, start, _), rows in table.items() if start > noon for _, p in rows])
            self.assertAlmostEqual(float(late - early), -20.0, delta=0.5)

    def test_faults_end_with_status_2_and_a_message(self):
        # what is wrong, the StationXML, the message expected.
        good = [("2013-01-01T00:00:00", None, 1.0)]
        cases = [
            ("units that are not motion", station_xml(good, units="PA"), "input units 'PA' are not motion"),
            ("another channel only", station_xml(good, channel=("XX", "TEST", "00", "BHN")),
             "no response for XX.TEST.00.BHZ"),
            ("not XML", "this is not XML", "station.xml"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            write_folder(folder, [white_noise(1.0, 0.5, 1.0, 4)], "XX.TEST.00.BHZ")
            for name, text, message in cases:
                with self.subTest(name):
                    run = run_reference(folder, text)
                    self.assertEqual(run.returncode, 2)
                    self.assertIn(message, run.stderr)
                    self.assertEqual(run.stdout, "")


def written(folder, text):
    path = os.path.join(folder, "table.csv")
    with open(path, "w", encoding="ascii") as file:
        file.write(text)
    return path


class Comparison(unittest.TestCase):
    """check_record_psds.py on a reference table and copies of it spoilt on purpose."""

    HEADER = "target,starttime,endtime,frequency,power\n"

    def table(self, windows=4, frequencies=50, shift=0.0, spoilt=0, start="2013-01-06T00:00:00.0195Z"):
        rows = [self.HEADER]
        for w in range(windows):
            begin = start.replace("00:00:00", f"{w:02d}:00:00")
            end = start.replace("00:00:00", f"{w + 1:02d}:00:00")
            for k in range(frequencies):
                power = -150.0 + k / 7 + (shift if w * frequencies + k < spoilt else 0.0)
                rows.append(f"XX.TEST.00.BHZ,{begin},{end},{0.1 * 2 ** (k / 8)!r},{power!r}\n")
        return "".join(rows)

    def held(self, reference_text, program_text):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in (("reference.csv", reference_text), ("program.csv", program_text)):
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w", encoding="ascii") as file:
                    file.write(text)
            output = io.StringIO()
            held = comparer.compare(comparer.read_table(paths[0]), comparer.read_table(paths[1]),
                                    0.25, 0.98, 0.5, output)
            return held, output.getvalue()

    def test_tables_held_and_not(self):
        # 200 powers: 4 of them (2 %) off by 0.3 dB is still held, 5 is not; a window missing or
        # added, or a frequency missing, is never held; times written without their fraction are.
        reference_table = self.table()
        cases = [
            ("the same table", self.table(), True),
            ("2 % off by 0.3 dB", self.table(shift=0.3, spoilt=4), True),
            ("2.5 % off by 0.3 dB", self.table(shift=-0.3, spoilt=5), False),
            ("all off by 0.2 dB", self.table(shift=0.2, spoilt=200), True),
            ("a window missing", self.table(windows=3), False),
            ("a window more", self.table(windows=5), False),
            ("a frequency missing", self.table(frequencies=49), False),
            ("times without their fraction", self.table(start="2013-01-06T00:00:00Z"), True),
            ("times a second late", self.table(start="2013-01-06T00:00:01.0195Z"), False),
        ]
        for name, program_table, expected in cases:
            with self.subTest(name):
                held, output = self.held(reference_table, program_table)
                self.assertEqual(held, expected, output)

    def test_the_worst_is_named(self):
        spoilt = self.table().replace("-150.0\n", "-149.0\n", 1)
        held, output = self.held(self.table(), spoilt)
        self.assertTrue(held)
        self.assertIn("worst: +1.0000 dB at 0.1 Hz in the window from 2013-01-06T00:00:00.019500Z", output)


# Peterson (1993), USGS Open-File Report 93-322: dB relative to 1 (m/s^2)^2/Hz at period T (s),
# A + B log10(T) from each row's period to the next's; rows of (period s, A dB, B dB/decade).
NLNM = [(0.1, -162.36, 5.64), (0.17, -166.7, 0.0), (0.4, -170.0, -8.3), (0.8, -166.4, 28.9),
        (1.24, -168.6, 52.48), (2.4, -159.98, 29.81), (4.3, -141.1, 0.0), (5.0, -71.36, -99.77),
        (6.0, -97.26, -66.49), (10.0, -132.18, -31.57), (12.0, -205.27, 36.16),
        (15.6, -37.65, -104.33), (21.9, -114.37, -47.1), (31.6, -160.58, -16.28), (45.0, -187.5, 0.0),
        (70.0, -216.47, 15.7), (101.0, -185.0, 0.0), (154.0, -168.34, -7.61), (328.0, -217.43, 11.9),
        (600.0, -258.28, 26.6), (10000.0, -346.88, 48.75)]
NHNM = [(0.1, -108.73, -17.23), (0.22, -150.34, -80.5), (0.32, -122.31, -23.87), (0.8, -116.85, 32.51),
        (3.8, -108.48, 18.08), (4.6, -74.66, -32.95), (6.3, 0.66, -127.18), (7.9, -93.37, -22.42),
        (15.4, 73.54, -162.98), (20.0, -151.52, 10.01), (354.8, -206.66, 31.63)]


def model_level(rows, period):
    _, a, b = [row for row in rows if row[0] <= period][-1]
    return a + b * math.log10(period)


RECORDS = arguments if len(arguments) == 3 else None


@unittest.skipUnless(RECORDS, "no records given")
class RealStationDay(unittest.TestCase):
    def test_a_station_day_between_the_models(self):
        # IU.ANMO.00.BHZ on 2013-01-06: 20 samples/s, the whole day in one trace, so 47 windows of
        # an hour and 88 centre frequencies (0.0053 to 9.87 Hz); a quiet borehole station, its
        # levels between Peterson's low- and high-noise models at (nearly) every frequency.
        record_samples, records, response = RECORDS
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([record_samples, folder, records], check=True)
            table_path = os.path.join(folder, "psd.csv")
            run = subprocess.run([sys.executable, REFERENCE, folder, response, "--out", table_path],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("the sensitivity alone, flat", run.stderr)
            table = comparer.read_table(table_path)
        self.assertEqual(len(table), 47)
        self.assertEqual({len(rows) for rows in table.values()}, {88})
        frequencies = np.array([f for f, _ in next(iter(table.values()))])
        powers = np.array([[p for _, p in rows] for rows in table.values()])
        low = np.array([model_level(NLNM, 1 / f) for f in frequencies])
        high = np.array([model_level(NHNM, 1 / f) for f in frequencies])
        between = ((powers >= low) & (powers <= high)).mean()
        self.assertGreaterEqual(between, 0.95)
        median = np.median(powers, axis=0)
        print(f"\n{100 * between:.1f} % of the powers between the NLNM and the NHNM; medians over the day:")
        for wanted in (0.01, 0.1, 0.2, 0.5, 1.0, 5.0):
            k = int(np.argmin(np.abs(np.log(frequencies / wanted))))
            print(f"  {frequencies[k]:7.4f} Hz  {median[k]:7.1f} dB   NLNM {low[k]:7.1f}   NHNM {high[k]:7.1f}")
        # The secondary microseism peaks between 0.1 and 0.3 Hz.
        peak = frequencies[int(np.argmax(median))]
        self.assertTrue(0.1 <= peak <= 0.3, f"the day's highest median at {peak} Hz")

    def test_records_shuffled_over_files_with_one_left_out(self):
        # The day's 512-byte records dealt in reverse order into three files, a record near 12:00
        # left out: two traces, the windows across the gap gone, every other window the same as
        # the whole day's to the last bit.
        record_samples, records, response = RECORDS
        with open(records, "rb") as file:
            data = file.read()
        count = len(data) // 512
        with tempfile.TemporaryDirectory() as folder:
            whole = os.path.join(folder, "whole")
            split = os.path.join(folder, "split")
            os.mkdir(whole)
            os.mkdir(split)
            subprocess.run([record_samples, whole, records], check=True)
            day, = reference.read_traces(whole)[0]
            samples_per_record = len(day.samples) / count
            noon = int(12 * 3600 * 20 / samples_per_record)
            kept = [k for k in reversed(range(count)) if k != noon]
            paths = [os.path.join(folder, f"part-{p}.mseed") for p in range(3)]
            for p, path in enumerate(paths):
                with open(path, "wb") as file:
                    file.write(b"".join(data[512 * k: 512 * (k + 1)] for k in kept[p::3]))
            subprocess.run([record_samples, split, *paths], check=True)
            traces, _ = reference.read_traces(split)
            self.assertEqual(len(traces), 2)
            self.assertEqual(traces[0].start, day.start)
            epochs = reference.read_epochs(response, "IU.ANMO.00.BHZ")
            whole_traces, _ = reference.read_traces(whole)
            whole_windows = {s: d for s, _, d in reference.station_psds(whole_traces, epochs)[0]}
            split_windows = {s: d for s, _, d in reference.station_psds(traces, epochs)[0]}
        gap_start = traces[0].time_of(len(traces[0].samples))
        gap_end = traces[1].start
        across = {window for window in whole_windows if window < gap_end and window + HOUR > gap_start}
        self.assertGreaterEqual(len(across), 2)
        self.assertEqual(set(whole_windows) - set(split_windows), across)
        for window, decibels in split_windows.items():
            np.testing.assert_array_equal(decibels, whole_windows[window])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
