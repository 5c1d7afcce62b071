#!/usr/bin/env bash
# Every line of --help, and of the man page as man renders it for an 80-column terminal, fits
# 80 columns, so that nothing wraps. Widths are counted in characters, not bytes.
# Usage: check_widths.sh PROGRAM MAN-PAGE [required|optional]: without man, the man page is
# not checked, and the script exits 77 (skipped) unless man is required.
set -u
export LC_ALL=C.UTF-8
program=$1
page=$2
tools=${3:-required}
failures=0
check() {
    local name=$1 text=$2 width
    width=$(printf '%s\n' "$text" | LC_ALL=C.UTF-8 wc -L)
    if ((width > 80)); then
        echo "FAILED: $name has a line of $width columns:"
        while IFS= read -r line; do
            ((${#line} > 80)) && printf '%s\n' "$line"
        done <<< "$text"
        failures=$((failures + 1))
    fi
}
check "--help" "$("$program" --help)"
if ! command -v man > /dev/null; then
    if [[ $tools == required ]]; then
        echo "FAILED: man is not installed (Debian: man-db)"
        exit 1
    fi
    echo "SKIPPED: man is not installed (Debian: man-db); --help checked alone"
    ((failures > 0)) && exit 1
    exit 77
fi
manual=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2> /dev/null)
[[ -n $manual ]] || { echo "FAILED: man rendered nothing of $page"; exit 1; }
check "the man page" "$manual"
if ((failures > 0)); then
    exit 1
fi
echo "text widths: all lines fit 80 columns"
