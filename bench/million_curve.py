# Writes the curve file of a million points that the benchmarks read: frequency_hz from 1e-5 to
# 1e4 Hz, evenly in log frequency, and an acceleration_db that wanders 10 dB about -170.
# By default each number as Python's repr writes it (the shortest text that reads back, 17
# digits at most), parted by commas under a plain header. With FORM "savetxt", as numpy.savetxt
# writes it by default: "%.18e" parted by one blank, under a "# " header; with "savetxt-commas",
# the same text with commas in place of the blanks, as savetxt(delimiter=",") writes it.
# Usage: python3 bench/million_curve.py FILE [savetxt|savetxt-commas]
import math
import sys

form = sys.argv[2] if len(sys.argv) > 2 else "repr"
if form == "repr":
    header, row = "frequency_hz,acceleration_db\n", "%r,%r\n"
elif form in ("savetxt", "savetxt-commas"):
    separator = " " if form == "savetxt" else ","
    header = "# frequency_hz" + separator + "acceleration_db\n"
    row = "%.18e" + separator + "%.18e\n"
else:
    sys.exit("million_curve.py: FORM is savetxt or savetxt-commas, not " + form)

with open(sys.argv[1], "w") as file:
    file.write(header)
    count = 1000000
    for i in range(count):
        position = i / (count - 1)
        file.write(row % (10 ** (-5 + 9 * position), -170 + 10 * math.sin(1000 * position)))
