#!/usr/bin/env bash
# A station's channel-year from Python: bench/psd_year.py's long table (17 519 windows x 88
# frequencies) read with nlnm_rms.read_psds, then answered for four bands (rms and against the
# NLNM), summed up with stats and made into percentile curves; the fastest of ROUNDS runs of each
# step, the peak resident size after reading and at the end, and the program's own run of the
# same file and bands (--csv, a row per window) to set them beside.
#   bench/python_psds.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$python" "$here/psd_year.py" "$scratch/year.csv" 365
printf '0.004 0.04\n0.1 1\n1 4\n4 7\n' > "$scratch/bands"
PYTHONPATH=$build/python "$python" - "$scratch/year.csv" "$rounds" <<'PY'
import resource
import sys
import time

import numpy as np

import nlnm_rms


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


path, rounds = sys.argv[1], int(sys.argv[2])
f1 = np.array([0.004, 0.1, 1, 4])
f2 = np.array([0.04, 1, 4, 7])
base = peak_mb()
steps = {
    "read_psds": lambda: nlnm_rms.read_psds(path),
    "rms": lambda: psds.rms(f1, f2),
    "compare": lambda: psds.compare("nlnm", f1, f2),
    "stats": lambda: psds.stats(f1, f2, model="nlnm"),
    "percentiles": lambda: psds.percentiles([10, 50, 90, "mode"]),
}
best = {}
psds = None
for _ in range(rounds):
    for name, step in steps.items():
        if name == "read_psds":
            psds = None  # one channel-year held at a time
        begun = time.perf_counter()
        result = step()
        took = time.perf_counter() - begun
        best[name] = min(best.get(name, took), took)
        if name == "read_psds":
            psds = result
            if len(best) == 1:
                after_read = peak_mb()
print(f"{len(psds)} windows of {len(np.unique(psds.target))} target")
for name, took in best.items():
    print(f"{name:12s} {took * 1000:8.1f} ms")
print(
    f"peak resident size: {base:.0f} MB imported, {after_read:.0f} MB read, "
    f"{peak_mb():.0f} MB at the end"
)
PY
best=
for ((round = 0; round < rounds; ++round)); do
    start=$(date +%s%N)
    "$build/nlnm-rms" --csv --psd "$scratch/year.csv" "$scratch/bands" > /dev/null
    took=$((($(date +%s%N) - start) / 1000000))
    [[ -z $best || $took -lt $best ]] && best=$took
done
echo "nlnm-rms --csv, a row per window: $best ms"
