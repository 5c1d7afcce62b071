#!/usr/bin/env bash
# A million bands in one Python call against the same loop in C++: runs bench/bands_bench and
# bench/python_bands.py on the same bands, alternately, and prints each one's fastest time and
# the ratio of Python's to C++'s, which should stay within 1.1: the module's own cost, its
# arrays' conversions and its notes, next to nothing beside the bands'. Then the delay of Ctrl-C
# in a long call, and a scalar call's cost over a band's in arrays (within 8).
#   bench/python_bands.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1
rounds=${2:-3}
here=$(dirname "$0")
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
declare -A cxx=() py=()
keep_fastest() { # ARRAY NAME MS; a delay keeps the slowest instead
    local -n times=$1
    local better='a < b'
    [[ $2 == levelsInterrupted ]] && better='a > b'
    if [[ -z ${times[$2]:-} ]] || awk -v a="$3" -v b="${times[$2]}" "BEGIN { exit !($better) }"; then
        times[$2]=$3
    fi
}
for ((round = 0; round < rounds; ++round)); do
    while read -r name ms; do
        keep_fastest cxx "$name" "$ms"
    done < <("$build/bench/bands_bench" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"[a-zA-Z]+MillionBands\/iterations:1\/repeats:5"/ {
            split($1, parts, "/"); gsub(/"/, "", parts[1]); print parts[1], $3 }')
    while read -r name ms; do
        keep_fastest py "$name" "$ms"
    done < <(PYTHONPATH="$build/python" "$python" "$here/python_bands.py" 5)
done
printf '%-28s %10s %10s %7s\n' benchmark "C++ ms" "Python ms" ratio
for name in nlnmMillionBands curveMillionBands; do
    awk -v n="$name" -v c="${cxx[$name]}" -v p="${py[$name]}" \
        'BEGIN { printf "%-28s %10.1f %10.1f %7.3f\n", n, c, p, p / c }'
done
echo "nlnmMillionBands in 4 Python threads: ${py[nlnmMillionBands_4threads]} ms"
echo "levels over 3e6 bands, from SIGINT to KeyboardInterrupt: ${py[levelsInterrupted]} ms"
echo "band(1, 1.01): ${py[bandAlone_ns]} ns alone, ${py[bandInArrays_ns]} ns in arrays of 1e5," \
    "ratio $(awk -v a="${py[bandAlone_ns]}" -v b="${py[bandInArrays_ns]}" 'BEGIN { printf "%.2f", a / b }')"
