#!/usr/bin/env bash
# Runs the program over the cases of outputs/cases.txt and compares standard output, standard
# error, the exit status and any picture with what outputs/ holds for each case, byte for byte.
# With --record, writes them there instead.
# Usage: check_outputs.sh PROGRAM [--record]
set -u
program=$1
record=${2:-}
cd "$(dirname "$0")" || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
while read -r name input arguments; do
    [[ -z $name || $name == \#* ]] && continue
    eval "words=($arguments)"
    words=("${words[@]//@PICTURE@/$scratch/picture.svg}")
    rm -f "$scratch/picture.svg"
    [[ $input == - ]] && input=/dev/null
    "$program" "${words[@]}" < "$input" > "$scratch/out" 2> "$scratch/err"
    echo $? > "$scratch/status"
    for part in out err status svg; do
        actual=$scratch/$part
        [[ $part == svg ]] && actual=$scratch/picture.svg
        kept=outputs/$name.$part
        if [[ -n $record ]]; then
            if [[ -e $actual ]]; then cp "$actual" "$kept"; fi
        elif [[ -e $kept || -e $actual ]] && ! cmp -s "$kept" "$actual"; then
            echo "FAILED: $name: $part differs from $kept"
            diff "$kept" "$actual" | head -10
            failures=$((failures + 1))
        fi
    done
done < outputs/cases.txt
if ((failures > 0)); then
    exit 1
fi
echo "outputs: all cases as kept"
