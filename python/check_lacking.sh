#!/usr/bin/env bash
# run_tests.sh with a Python that lacks pytest: the one line that configure and the skipped test
# print names that Python, what it lacks and how to choose another, and the test is skipped
# (77), or fails where the tools are required.
#   check_lacking.sh PYTHON     (skipped where PYTHON itself lacks numpy, whose import the fake
#                               passes on to it)
set -euo pipefail
here=$(dirname "$0")
"$1" -c 'import numpy' 2>/dev/null || exit 77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fake=$scratch/python3
printf '#!/bin/sh\n[ "$2" = "import pytest" ] && exit 1\nexec "%s" "$@"\n' "$1" >"$fake"
chmod +x "$fake"
fail() {
    echo "$*" >&2
    exit 1
}
line=$("$here/run_tests.sh" "$fake" --lacks)
[[ $line == "$fake lacks pytest, which "*"-DPython3_EXECUTABLE=PATH"* ]] || fail "said: $line"
for tools in optional:77 required:1; do
    status=0
    said=$("$here/run_tests.sh" "$fake" "$scratch" "${tools%:*}" 2>&1) || status=$?
    [[ $status == "${tools#*:}" && $said == "$line" ]] || fail "${tools%:*}: $status, $said"
done
