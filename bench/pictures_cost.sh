#!/usr/bin/env bash
# A channel-year (bench/psd_year.py: 17 519 windows x 88 frequencies, 1.5 M rows) answered over
# four bands with a row per window, against the same with its three pictures (--plot, --plot-time,
# --plot-spectrogram), both as whole processes, in turn, the least of ROUNDS runs each (3 unless
# told): the pictures are to cost at most 2 times the rows, in at most 64 MB. Needs numpy (Debian:
# python3-numpy) and GNU time.
#   [PYTHON=...] bench/pictures_cost.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"${PYTHON:-/usr/bin/python3}" "$here/psd_year.py" year.csv 365
printf '0.1 1\n1 5\n0.01 0.1\n5 10\n' > bands.txt
run() { # ARGUMENTS...: the wall time in s and the peak memory in kB of one run
    /usr/bin/time -f "%e %M" -o time "$program" --csv --psd year.csv bands.txt "$@" > /dev/null
    cat time
}
: > rows.times
: > pictures.times
for ((round = 0; round < rounds; ++round)); do
    run >> rows.times
    run --plot pdf.svg --plot-time time.svg --plot-spectrogram spectrogram.svg >> pictures.times
done
least() { sort -g -k1,1 "$1" | head -n 1; }
read -r rows_s rows_kb < <(least rows.times)
read -r pictures_s pictures_kb < <(least pictures.times)
echo "rows over 4 bands:             $rows_s s, $rows_kb kB"
echo "the same with three pictures:  $pictures_s s, $pictures_kb kB ($(du -k pdf.svg time.svg spectrogram.svg | awk '{ printf "%s%s kB", sep, $1; sep = ", " }'))"
awk -v a="$pictures_s" -v b="$rows_s" -v m="$pictures_kb" 'BEGIN {
    printf "ratio: %.2f (at most 2); memory %.1f MB (at most 64)\n", a / b, m / 1024
    exit !(a / b > 2 || m > 65536) }' && echo "FAILED" && exit 1
exit 0
