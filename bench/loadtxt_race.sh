#!/usr/bin/env bash
# A curve file of a million points read by the whole program, against numpy.loadtxt reading the
# same file, side by side in one hyperfine run: reading a file is done once per run, and it
# must cost at most half of what loading it into numpy does. Needs hyperfine and python3-numpy.
# Usage: [PYTHON=python3] bench/loadtxt_race.sh build/nlnm-rms   (PYTHON: the Python with numpy)
set -eu
program=$1
python=${PYTHON:-python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$python" "$(dirname "$0")/million_curve.py" "$scratch/curve.csv"
hyperfine --warmup 2 --runs 10 \
    "$program --psd $scratch/curve.csv 0.1 10" \
    "$python -c \"import numpy; numpy.loadtxt('$scratch/curve.csv', delimiter=',', skiprows=1)\""
