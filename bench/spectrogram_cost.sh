#!/usr/bin/env bash
# The spectrogram of a channel-year (bench/psd_year.py: 17 519 windows x 88 frequencies, 1.5 M
# rows), drawn alone, against reading the same file with a row per window for one band, both as
# whole processes, in turn, the least of ROUNDS runs each: the spectrogram reads the file twice
# and is to take at most 2 times the rows' time. Then its peak resident size, at most 64 MB, and
# the picture's size, at most 1 MiB, valid for xmllint without --huge. Needs numpy (Debian:
# python3-numpy), GNU time and xmllint.
#   [PYTHON=...] bench/spectrogram_cost.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
python=${PYTHON:-/usr/bin/python3}
"$python" "$here/psd_year.py" year.csv 365
seconds() { # COMMAND...: the wall time of one run, in s
    /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1
}
least() { # the least of the numbers on standard input
    sort -g | head -n 1
}
rows=()
spectrogram=()
for ((round = 0; round < rounds; ++round)); do
    rows+=("$(seconds "$program" --csv --psd year.csv 0.1 1)")
    spectrogram+=("$(seconds "$program" --psd year.csv --plot-spectrogram year.svg)")
done
rowsLeast=$(printf '%s\n' "${rows[@]}" | least)
spectrogramLeast=$(printf '%s\n' "${spectrogram[@]}" | least)
peak=$(/usr/bin/time -f %M "$program" --psd year.csv --plot-spectrogram year.svg 2>&1 | tail -n 1)
size=$(stat -c %s year.svg)
echo "a row per window: $rowsLeast s; the spectrogram: $spectrogramLeast s; its peak resident" \
    "size $peak kB; the picture $size bytes"
failed=0
if awk -v a="$spectrogramLeast" -v b="$rowsLeast" 'BEGIN { exit !(a > 2 * b) }'; then
    echo "FAILED: the spectrogram takes more than 2 times the rows' time"
    failed=1
fi
if ((peak > 65536)); then
    echo "FAILED: the spectrogram takes more than 64 MB"
    failed=1
fi
if ((size > 1048576)); then
    echo "FAILED: the picture is larger than 1 MiB"
    failed=1
fi
if ! xmllint --noout year.svg; then
    echo "FAILED: xmllint refuses the picture"
    failed=1
fi
exit $failed
