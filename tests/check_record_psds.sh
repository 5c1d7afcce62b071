#!/usr/bin/env bash
# The program's PSDs of a station-day from its miniSEED records and StationXML, held against the
# numpy reference computed from the same records as libmseed decodes them: the same windows and
# centre frequencies, and 98 % of the powers within 0.25 dB.
#   check_record_psds.sh PROGRAM RECORD_SAMPLES PYTHON MSEED STATIONXML
# Status 77 (skipped) where numpy is missing and the build does not require every tool.
set -euo pipefail
program=$1 record_samples=$2 python=$3 records=$4 response=$5 tools=${6:-optional}
here=$(cd "$(dirname "$0")" && pwd)
if ! "$python" -c 'import numpy' 2> /dev/null; then
    echo "numpy is missing (Debian: python3-numpy)"
    [[ $tools == required ]] && exit 1
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/traces"
"$record_samples" "$scratch/traces" "$records"
"$python" "$here/../bench/psd_reference.py" "$scratch/traces" "$response" --out "$scratch/reference.csv"
"$program" --records "$records" --response "$response" --psd-out "$scratch/program.csv"
"$python" "$here/check_record_psds.py" "$scratch/reference.csv" "$scratch/program.csv"
