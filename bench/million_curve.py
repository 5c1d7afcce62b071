# Writes the curve file of a million points that the benchmarks read: frequency_hz from 1e-5 to
# 1e4 Hz, evenly in log frequency, and an acceleration_db that wanders 10 dB about -170, each
# number as Python's repr writes it (the shortest text that reads back, 17 digits at most).
# Usage: python3 bench/million_curve.py FILE
import math
import sys

with open(sys.argv[1], "w") as file:
    file.write("frequency_hz,acceleration_db\n")
    count = 1000000
    for i in range(count):
        position = i / (count - 1)
        file.write("%r,%r\n" % (10 ** (-5 + 9 * position), -170 + 10 * math.sin(1000 * position)))
