#!/usr/bin/env bash
# The cost of reading a curve of a million points and answering one band with it, the whole
# program: at most 1 100 M instructions (under callgrind, which counts them the same on every
# run) and at most 56 MB peak resident size (GNU time). The file is the one that
# bench/loadtxt_race.sh races numpy with. Then the same curve as numpy.savetxt writes it by
# default ("%.18e" parted by blanks under a "# " header) against the same text parted by commas:
# the blanks are to cost at most 1.1 times the instructions of the commas.
# Needs python3, valgrind and GNU time (Debian: time).
# Usage: bench/curve_cost.sh build/nlnm-rms
set -eu
program=$1
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
instructions() { # CURVE-FILE
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" --psd "$1" 0.1 10 \
        2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
python3 "$here/million_curve.py" "$scratch/curve.csv"
resident=$(/usr/bin/time -f %M "$program" --psd "$scratch/curve.csv" 0.1 10 2>&1 >/dev/null)
repr=$(instructions "$scratch/curve.csv")
echo "a curve of 10^6 points and one band: $((repr / 1000000)) M instructions," \
    "peak resident size $resident kB"
status=0
if ((repr > 1100000000)); then
    echo "FAILED: more than 1 100 M instructions"
    status=1
fi
if ((resident * 1024 > 56000000)); then
    echo "FAILED: more than 56 MB resident"
    status=1
fi
python3 "$here/million_curve.py" "$scratch/blanks.txt" savetxt
python3 "$here/million_curve.py" "$scratch/commas.txt" savetxt-commas
blanks=$(instructions "$scratch/blanks.txt")
commas=$(instructions "$scratch/commas.txt")
ratio=$(awk -v b="$blanks" -v c="$commas" 'BEGIN { printf "%.3f", b / c }')
echo "the same curve as savetxt writes it: $((blanks / 1000000)) M instructions parted by" \
    "blanks, $((commas / 1000000)) M by commas, $ratio times"
if ((blanks * 10 > commas * 11)); then
    echo "FAILED: blanks cost more than 1.1 times commas"
    status=1
fi
exit $status
