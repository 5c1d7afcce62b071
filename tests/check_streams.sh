#!/usr/bin/env bash
# What the built program does when its output goes away, in every mode: a full disk is an error
# with a message and status 1; a closed pipe ends it by SIGPIPE, without a message, as it ends
# any filter.
set -u
program=$1
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"

for arguments in "" "--help" "--version" "1 10" "--csv" "--csv 1 10"; do
    # shellcheck disable=SC2086 # the arguments are words
    printf '1 10\n' | "$program" $arguments > /dev/full 2> "$scratch/errors"
    status=$?
    message=$(cat "$scratch/errors")
    [[ $status -eq 1 ]] || fail "'$arguments' > /dev/full: status $status, not 1"
    [[ $message == "nlnm-rms: write error: No space left on device" ]] ||
        fail "'$arguments' > /dev/full: standard error says '$message'"
done

# A picture that cannot be written says its own reason, and the failed output its own: the
# write that failed, not the picture's open that came after it.
for arguments in "" "1 10" "--csv --per-decade 1000 1e-3 10" "--curve"; do
    # shellcheck disable=SC2086
    printf '1 10\n' | "$program" --plot /nonexistent/x.svg $arguments > /dev/full 2> "$scratch/errors"
    status=$?
    expected="nlnm-rms: /nonexistent/x.svg: No such file or directory
nlnm-rms: write error: No space left on device"
    [[ $status -eq 1 ]] || fail "'$arguments' --plot > /dev/full: status $status, not 1"
    # The dialogue tries its picture twice: at the start, and after the band it answered.
    [[ $(sort -u "$scratch/errors") == "$expected" ]] ||
        fail "'$arguments' --plot > /dev/full: standard error says '$(cat "$scratch/errors")'"
done

# Far more than a pipe holds, so that the program is still writing when head has gone. SIGPIPE
# is ignored here, as some parents leave it, and a program started so inherits that: it must
# put the default back itself.
trap '' PIPE
for ((i = 0; i < 20000; ++i)); do echo "1 10"; done > "$scratch/bands"
for arguments in "" "--csv"; do
    # shellcheck disable=SC2086
    "$program" $arguments < "$scratch/bands" 2> "$scratch/errors" | head -1 > /dev/null
    status=${PIPESTATUS[0]}
    [[ $status -eq 141 ]] || fail "'$arguments' | head -1: status $status, not 141 (SIGPIPE)"
    [[ ! -s $scratch/errors ]] || fail "'$arguments' | head -1: wrote '$(cat "$scratch/errors")'"
done

finish "output streams"
