#!/usr/bin/env bash
# The man page's OPTIONS section lists exactly the options that --help lists, which come from
# the program's one table of options; and --help fits 50 lines of at most 80 columns, ending
# with the line that sends the reader to the man page.
# Usage: check_options.sh PROGRAM MAN-PAGE-SOURCE
set -u
export LC_ALL=C.UTF-8
program=$1
page=$2
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"

help=$("$program" --help)
# The option lines start with two blanks and a minus sign: "  -h, --help", "  --model NAME".
grep -E '^  -' <<< "$help" | cut -c1-24 | grep -oE '(^|[ ,])--?[a-z-]*' | tr -d ' ,' | sort -u > "$scratch/help"
# In the page, the line after each .TP or .TQ names its options, with roff's "\-" for "-".
awk '/^\.SH OPTIONS/ { inside = 1; next } /^\.SH / { inside = 0 }
     inside && named { print; named = 0 } inside && /^\.(TP|TQ)/ { named = 1 }' "$page" |
    sed 's/\\-/-/g' | grep -oE '(^|[ "])--?[a-z-]*' | tr -d ' "' | sort -u > "$scratch/page"
[[ -s $scratch/help ]] || fail "--help lists no option"
if ! diff "$scratch/help" "$scratch/page" > "$scratch/diff"; then
    fail "--help (<) and the man page's OPTIONS (>) list different options: $(cat "$scratch/diff")"
fi

lines=$(wc -l <<< "$help")
((lines <= 50)) || fail "--help has $lines lines, more than 50"
width=$(wc -L <<< "$help")
((width <= 80)) || fail "--help has a line of $width columns"
[[ $(tail -1 <<< "$help") == "For the rest, see man nlnm-rms." ]] ||
    fail "--help ends with '$(tail -1 <<< "$help")'"

finish "options"
