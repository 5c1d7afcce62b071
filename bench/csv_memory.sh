#!/usr/bin/env bash
# The CSV table keeps nothing per band without --plot: its peak resident size over 10^7 bands is
# that over 10^4, within 2 MB. Narrow bands (one sub-band each) keep the run short. Needs GNU
# time (Debian: time).
# Usage: bench/csv_memory.sh build/nlnm-rms
set -eu
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
yes '1 1.001' | head -n 10000 > "$scratch/few"
yes '1 1.001' | head -n 10000000 > "$scratch/many"
few=$(/usr/bin/time -f %M "$program" --csv < "$scratch/few" 2>&1 > /dev/null)
many=$(/usr/bin/time -f %M "$program" --csv < "$scratch/many" 2>&1 > /dev/null)
echo "peak resident size: 10^4 bands $few kB, 10^7 bands $many kB"
if ((many - few > 2048)); then
    echo "FAILED: 10^7 bands take more than 2 MB above 10^4"
    exit 1
fi
