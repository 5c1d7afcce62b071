#!/usr/bin/env bash
# The picture keeps the bands in bounded room: the peak resident size of --csv --plot over 10^7
# piped bands is that over 10^4, within 8 MB. The bands are narrow (one sub-band each, which
# keeps the run short), spread over seven decades, overlapping and apart, so that the shades
# merge as they would for any long list; a second run pipes a grid in order, whose steps are
# thinned as they come. Needs GNU time (Debian: time).
# Usage: bench/plot_memory.sh build/nlnm-rms
set -eu
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# N bands f to 1.001 f, f from 1e-4 to 1e3 Hz in a sequence that comes back on itself.
bands() {
    awk -v n="$1" 'BEGIN { for (k = 0; k < n; ++k) { f = 10 ^ (-4 + 7 * ((k * 7919) % 100003) / 100003); printf "%.6g %.6g\n", f, f * 1.001 } }'
}
# N bands of a grid in rising frequency, each where the one before ends.
grid() {
    awk -v n="$1" 'BEGIN { r = 10 ^ (7 / n); f = 1e-4; for (k = 0; k < n; ++k) { g = f * r; printf "%.17g %.17g\n", f, g; f = g } }'
}
peak() { # the peak resident size in kB of the program over standard input
    /usr/bin/time -v "$program" --csv --plot "$scratch/picture.svg" 2> "$scratch/time" > /dev/null
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$scratch/time"
}
failed=0
for kind in bands grid; do
    few=$("$kind" 10000 | peak)
    many=$("$kind" 10000000 | peak)
    echo "$kind: peak resident size with --csv --plot: 10^4 bands $few kB, 10^7 bands $many kB"
    if ((many - few > 8192)); then
        echo "FAILED: $kind: 10^7 bands take more than 8 MB above 10^4"
        failed=1
    fi
done
exit $failed
