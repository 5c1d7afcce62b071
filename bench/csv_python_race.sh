#!/usr/bin/env bash
# The CSV table of a million third-octave bands piped to the whole program, against a whole
# Python process that loads the same bands from .npy files and asks nlnm_rms.levels once: the
# program is to take at most 1.3 times Python's wall time. Runs each ROUNDS times, in turn, and
# compares the fastest of each (on a busy machine the medians swing with the load; both are
# shown). The table is written to a file, as a user keeps it; Python only computes. Needs the
# build's Python module (-DNLNM_PYTHON=ON) and numpy. PROGRAM (default BUILD_DIR/nlnm-rms) may
# name another build of the program, such as an older one, to race the same Python.
#   [PROGRAM=...] bench/csv_python_race.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-9}
program=$(realpath "${PROGRAM:-$build/nlnm-rms}")
here=$(cd "$(dirname "$0")" && pwd)
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$python" "$here/million_bands.py" "$scratch"
cd "$scratch"
levels="import numpy, nlnm_rms; nlnm_rms.levels(numpy.load('f1.npy'), numpy.load('f2.npy'))"
seconds() { # COMMAND...: the wall time of one run, in s
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
program_run() { "$program" --csv < bands > table.csv; }
python_run() { PYTHONPATH="$build/python" "$python" -c "$levels"; }
program_run # once each first, so that both find the files and libraries in the page cache
python_run
: > program.times
: > python.times
for ((round = 0; round < rounds; ++round)); do
    seconds program_run >> program.times
    seconds python_run >> python.times
done
summary() { # TIMES-FILE: the fastest and the median
    sort -g "$1" | awk '{ t[NR] = $1 } END { printf "%s %s\n", t[1], t[int((NR + 1) / 2)] }'
}
read -r program_best program_median < <(summary program.times)
read -r python_best python_median < <(summary python.times)
echo "$(wc -l < bands) bands, $rounds runs each: fastest and median wall time"
echo "nlnm-rms --csv < bands > table.csv   $program_best s  $program_median s"
echo "python3 nlnm_rms.levels of .npy       $python_best s  $python_median s"
awk -v a="$program_best" -v b="$python_best" -v c="$program_median" -v d="$python_median" \
    'BEGIN { printf "ratio: %.3f fastest, %.3f median (at most 1.3)\n", a / b, c / d }'
awk -v a="$program_best" -v b="$python_best" 'BEGIN { exit !(a / b > 1.3) }' &&
    echo "FAILED: the program takes more than 1.3 times Python" && exit 1
exit 0
