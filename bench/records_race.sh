#!/usr/bin/env bash
# A channel-day at 20 samples/s (IU.ANMO.00.BHZ, 2013-01-06: 1.7 M samples, 47 windows) from
# miniSEED and StationXML to the long PSD table, by the program, against numpy computing the same
# PSDs (bench/psd_reference.py: numpy's FFT over the 13 segments of a window at once) from the
# samples already decoded by libmseed (bench/record_samples into .npy files, before the race).
# Both as whole processes, in turn, ROUNDS runs each (5 unless told); the medians and their
# ratio: the program is to take at most 0.5 of numpy's time. Needs numpy (Debian: python3-numpy).
#   [PYTHON=...] [RECORD_SAMPLES=...] bench/records_race.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
python=${PYTHON:-/usr/bin/python3}
record_samples=$(realpath "${RECORD_SAMPLES:-$(dirname "$program")/bench/record_samples}")
records=$here/../tests/records/IU.ANMO.00.BHZ.2013.006
response=$here/../tests/records/IU.ANMO.00.BHZ_station.xml
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/traces"
"$record_samples" "$scratch/traces" "$records"
seconds() { # COMMAND...: the wall time of one run, in s
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
program_run() { "$program" --records "$records" --response "$response" --psd-out - --quiet > /dev/null 2> /dev/null; }
numpy_run() { "$python" "$here/psd_reference.py" "$scratch/traces" "$response" --out /dev/null 2> /dev/null; }
racing=1
if ! "$program" --records "$records" --response "$response" --psd-out "$scratch/program.csv" \
    2> "$scratch/program.err" > /dev/null; then
    echo "the program computes no PSDs: $(tail -1 "$scratch/program.err")"
    exit 1
fi
"$python" "$here/psd_reference.py" "$scratch/traces" "$response" --out "$scratch/numpy.csv" 2> /dev/null
: > "$scratch/program.times"
: > "$scratch/numpy.times"
for ((round = 0; round < rounds; ++round)); do
    if ((racing)); then
        seconds program_run >> "$scratch/program.times"
    fi
    seconds numpy_run >> "$scratch/numpy.times"
done
numpy_median=$(median "$scratch/numpy.times")
samples=$(awk '{ n += $5 } END { print n }' "$scratch/traces/traces.txt")
echo "$samples samples, $(($(wc -l < "$scratch/numpy.csv") - 1)) rows; the median of $rounds runs each"
echo "numpy: psd_reference.py on the decoded samples   $numpy_median s"
if ((!racing)); then
    exit 0
fi
program_median=$(median "$scratch/program.times")
echo "nlnm-rms --records ... --psd-out - > /dev/null    $program_median s"
awk -v a="$program_median" -v b="$numpy_median" 'BEGIN { printf "ratio: %.3f (at most 0.5)\n", a / b; exit !(a / b > 0.5) }' &&
    echo "FAILED: the program takes more than 0.5 of numpy's time" && exit 1
exit 0
