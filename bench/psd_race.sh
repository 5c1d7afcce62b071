#!/usr/bin/env bash
# A channel-year of PSDs in a long table (bench/psd_year.py: 17 519 windows x 88 frequencies,
# 1.5 M rows) answered for four bands with a row per window, against pandas.read_csv reading the
# same file alone, both as whole processes, in turn, the least of ROUNDS runs each: the program
# is to take at most 0.4 of pandas' time. Then the peak resident sizes: a row per window over a
# year within 4 MB of that over a day, and with --percentiles or --stats at most 64 MB. Needs
# numpy and pandas (Debian: python3-numpy, python3-pandas) and GNU time.
#   [PYTHON=...] bench/psd_race.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
python=${PYTHON:-/usr/bin/python3}
"$python" "$here/psd_year.py" year.csv 365
"$python" "$here/psd_year.py" day.csv 1
printf '0.004 0.04\n0.1 1\n1 4\n4 7\n' > bands
seconds() { # COMMAND...: the wall time of one run, in s
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
program_run() { "$program" --csv --psd year.csv bands > table.csv; }
pandas_run() { "$python" -c "import pandas; pandas.read_csv('year.csv')"; }
program_run
pandas_run
: > program.times
: > pandas.times
for ((round = 0; round < rounds; ++round)); do
    seconds program_run >> program.times
    seconds pandas_run >> pandas.times
done
program_best=$(sort -g program.times | head -1)
pandas_best=$(sort -g pandas.times | head -1)
echo "$(($(wc -l < year.csv) - 1)) rows, $(($(wc -l < table.csv) - 1)) rows written; least of $rounds runs"
echo "nlnm-rms --csv --psd year.csv bands   $program_best s"
echo "pandas.read_csv('year.csv')          $pandas_best s"
failed=0
awk -v a="$program_best" -v b="$pandas_best" 'BEGIN { printf "ratio: %.3f (at most 0.4)\n", a / b; exit !(a / b > 0.4) }' &&
    echo "FAILED: the program takes more than 0.4 of pandas' time" && failed=1
peak() { # FILE OPTIONS...: the peak resident size in kB of a run over FILE's windows
    local file=$1
    shift
    /usr/bin/time -f %M "$program" --csv "$@" --psd "$file" bands 2> time.out > /dev/null
    tail -1 time.out
}
day=$(peak day.csv)
year=$(peak year.csv)
echo "peak resident size, a row per window: a day $day kB, a year $year kB (within 4096 kB)"
if ((year - day > 4096)); then
    echo "FAILED: a year's rows take more than 4 MB above a day's"
    failed=1
fi
for option in "--percentiles 10,50,90,mode" "--stats"; do
    # shellcheck disable=SC2086
    size=$(peak year.csv $option)
    echo "peak resident size over a year with $option: $size kB (at most 65536 kB)"
    if ((size > 65536)); then
        echo "FAILED: $option over a year takes more than 64 MB"
        failed=1
    fi
done
exit $failed
