"""Writes a station's PSDs over time as a long PSD table, a row per window and frequency, as the
field's PSD services give them: windows of an hour every half hour (about 47 a day) on 88
eighth-octave frequencies 0.1 * 2^(k/8) Hz from 0.0040 to 7.6 Hz, target and times on every row.
The noise is the NLNM's shape lifted 15 to 35 dB, louder by day than by night, with a little
scatter, so that percentiles and statistics have something to tell.

    python3 bench/psd_year.py FILE [DAYS]

DAYS is 365 by default (17 520 windows, 1.5 million rows, about 110 MB); 1 gives a channel-day.
"""

import sys

import numpy as np

path = sys.argv[1]
days = int(sys.argv[2]) if len(sys.argv) > 2 else 365
frequencies = 0.1 * 2.0 ** (np.arange(-37, 51) / 8.0)
# A rough low-noise shape in dB against log frequency: the microseism peak near 0.2 Hz.
log_f = np.log10(frequencies)
base = -170.0 + 25.0 * np.exp(-((log_f + 0.7) ** 2) / 0.08) - 8.0 * log_f
rng = np.random.default_rng(6)
start0 = np.datetime64("2013-01-01T00:00:00")
window_count = days * 48 - 1
with open(path, "w") as file:
    file.write("target,starttime,endtime,frequency,power\n")
    for w in range(window_count):
        start = start0 + np.timedelta64(1800 * w, "s")
        end = start + np.timedelta64(3600, "s")
        hour = (w % 48) / 2.0
        daytime = 10.0 * np.exp(-((hour - 13.0) ** 2) / 18.0)
        power = base + 15.0 + daytime * (frequencies > 1) + rng.normal(0.0, 1.5, frequencies.size)
        head = f"IU.ANMO.00.BHZ,{start},{end},"
        file.writelines(f"{head}{f!r},{p:.2f}\n" for f, p in zip(frequencies.tolist(), power.tolist()))
