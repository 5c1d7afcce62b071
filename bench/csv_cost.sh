#!/usr/bin/env bash
# The CSV table's cost per band, counted by callgrind (the same on every run), of this build
# against another, such as 1.7.0's: 2 000 one-decade bands, less none. The band levels' three
# columns are to cost at most 5 % more per band. Needs valgrind.
# Usage: bench/csv_cost.sh build/nlnm-rms OTHER-PROGRAM
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
yes '1 10' | head -n 2000 > "$scratch/bands"
instructions() { # PROGRAM INPUT
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" --csv < "$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p'
}
perBand() {
    echo $((($(instructions "$1" "$scratch/bands") - $(instructions "$1" /dev/null)) / 2000))
}
this=$(perBand "$1")
other=$(perBand "$2")
echo "instructions per band: $this, against $other: $((100 * this / other)) %"
