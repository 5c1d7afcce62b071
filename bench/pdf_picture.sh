#!/usr/bin/env bash
# A channel-year's probability density as --plot draws it: the picture's size (at most 1 MiB),
# whether xmllint reads it without --huge, and the run's peak resident size and time against the
# same run without the picture, which reads the file once. Needs GNU time (Debian: time).
# Usage: bench/pdf_picture.sh build/nlnm-rms [YEAR.csv]
# Without YEAR.csv, bench/psd_year.py writes one (17 519 windows x 88 frequencies).
set -eu
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
year=${2:-}
if [ -z "$year" ]; then
    year=$scratch/year.csv
    python3 "$(dirname "$0")/psd_year.py" "$year"
fi
run() { # the wall time in s and the peak resident size in kB of the program on the year
    /usr/bin/time -f "%e s %M kB" "$program" --psd "$year" "$@" --curve 1 2>&1 > /dev/null | tail -1
}
without=$(run)
with=$(run --plot "$scratch/pdf.svg")
size=$(stat -c %s "$scratch/pdf.svg")
echo "without the picture: $without"
echo "with the PDF picture: $with"
echo "picture: $size bytes"
failed=0
if ! xmllint --noout "$scratch/pdf.svg"; then
    echo "FAILED: xmllint refuses the picture"
    failed=1
fi
if ((size > 1048576)); then
    echo "FAILED: the picture is larger than 1 MiB"
    failed=1
fi
exit $failed
