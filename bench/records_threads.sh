#!/usr/bin/env bash
# A month of one channel at 20 samples/s (31 files of a day's synthetic noise, 53.6 M samples)
# from miniSEED to the long PSD table, on 1 and on 4 threads, in turn, ROUNDS runs each (3
# unless told): the medians, their ratio (4 threads at least 3 times as fast), the peak memory
# of each (one day's samples a thread, and the windows' PSDs), and the two tables byte for byte.
#   bench/records_threads.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-3}
generator=$(dirname "$program")/bench/synthetic_records
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" "$scratch" 1 31
run() { # THREADS: the wall time in s and the peak memory in kB of one run
    /usr/bin/time -f "%e %M" -o "$scratch/time" "$program" --records "$scratch"/*.mseed \
        --response "$scratch/stations.xml" --psd-out - -j "$1" --quiet > "$scratch/table.$1" 2> /dev/null
    cat "$scratch/time"
}
for ((round = 0; round < rounds; ++round)); do
    run 1 >> "$scratch/times.1"
    run 4 >> "$scratch/times.4"
done
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cmp -s "$scratch/table.1" "$scratch/table.4" || { echo "FAILED: the tables of 1 and 4 threads differ"; exit 1; }
echo "$(($(wc -l < "$scratch/table.1") - 1)) rows, the same bytes on 1 and 4 threads; medians of $rounds runs"
echo "1 thread:  $(median "$scratch/times.1" 1) s, $(median "$scratch/times.1" 2) kB"
echo "4 threads: $(median "$scratch/times.4" 1) s, $(median "$scratch/times.4" 2) kB"
awk -v a="$(median "$scratch/times.1" 1)" -v b="$(median "$scratch/times.4" 1)" \
    'BEGIN { printf "speed-up: %.2f (at least 3)\n", a / b; exit !(a / b < 3) }' &&
    echo "FAILED: 4 threads are less than 3 times as fast" && exit 1
exit 0
