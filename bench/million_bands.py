"""Writes a million third-octave bands, from 10^-4 Hz to 10^3 Hz evenly in log frequency, in
the two forms that bench/csv_python_race.sh races: FOLDER/bands, a line "f1 f2" for each band
as it is piped to nlnm-rms --csv (each edge as Python's repr writes it, the shortest text that
reads back), and FOLDER/f1.npy and FOLDER/f2.npy, the same doubles as numpy arrays.

    python3 bench/million_bands.py FOLDER
"""

import os
import sys

import numpy as np

BAND_COUNT = 1_000_000

folder = sys.argv[1]
lower = 10.0 ** (-4 + 7.0 * np.arange(BAND_COUNT) / BAND_COUNT)
upper = lower * np.cbrt(2.0)
np.save(os.path.join(folder, "f1.npy"), lower)
np.save(os.path.join(folder, "f2.npy"), upper)
with open(os.path.join(folder, "bands"), "w") as file:
    file.writelines(f"{f1!r} {f2!r}\n" for f1, f2 in zip(lower.tolist(), upper.tolist()))
