#!/usr/bin/env bash
# The cost of reading a curve of a million points and answering one band with it, the whole
# program: at most 1 100 M instructions (under callgrind, which counts them the same on every
# run) and at most 56 MB peak resident size (GNU time). The file is the one that
# bench/loadtxt_race.sh races numpy with. Needs python3, valgrind and GNU time (Debian: time).
# Usage: bench/curve_cost.sh build/nlnm-rms
set -eu
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$(dirname "$0")/million_curve.py" "$scratch/curve.csv"
run=("$program" --psd "$scratch/curve.csv" 0.1 10)
resident=$(/usr/bin/time -f %M "${run[@]}" 2>&1 > /dev/null)
instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${run[@]}" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
echo "a curve of 10^6 points and one band: $((instructions / 1000000)) M instructions," \
    "peak resident size $resident kB"
status=0
if ((instructions > 1100000000)); then
    echo "FAILED: more than 1 100 M instructions"
    status=1
fi
if ((resident * 1024 > 56000000)); then
    echo "FAILED: more than 56 MB resident"
    status=1
fi
exit $status
