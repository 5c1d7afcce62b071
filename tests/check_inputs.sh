#!/usr/bin/env bash
# What the built program does with its inputs as a shell gives them: files of bands among which
# one is missing, standard input as "-", read faults that must never pass for the end of the
# input (a folder, a closed standard input, a line too long for memory), and a slow producer in
# a pipe, whose rows must come as they are answered.
# Usage: check_inputs.sh PROGRAM [memory-limit]   (memory-limit: "no" under sanitizers, whose
# shadow memory no address-space limit allows)
set -u
program=$1
memory_limit=${2:-yes}
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"

# expect NAME STATUS EXPECTED-OUTPUT EXPECTED-ERRORS, after a run that left its status in
# $status and its streams in $scratch/out and $scratch/err.
expect() {
    [[ $status -eq $2 ]] || fail "$1: status $status, not $2"
    [[ $(cat "$scratch/out") == "$3" ]] || fail "$1: output '$(cat "$scratch/out")'"
    [[ $(cat "$scratch/err") == "$4" ]] || fail "$1: errors '$(cat "$scratch/err")'"
}

cd "$scratch" || exit 1
printf '1 10\n' > first.txt
printf 'f1_hz,f2_hz\n2,20\n' > second.csv
printf '10\n' > 10
# The header and rows as the program writes them, and the count of a band's figure lines: what
# matters here is which rows come, and when.
header=$("$program" --csv < /dev/null)
figure_lines=$("$program" 1 10 | grep -c 'between 1 and 10 Hz')
[[ -n $header && $figure_lines -gt 0 ]] || fail "no header, or no figure lines: '$header'"
row_1_10=$("$program" --csv 1 10 | tail -1)
row_2_20=$("$program" --csv 2 20 | tail -1)
row_3_30=$("$program" --csv 3 30 | tail -1)

# Files in turn under one header; a missing one is said so and the others are still read.
printf '3 30\n' | "$program" --csv first.txt missing.txt - second.csv > out 2> err
status=$?
expect "files" 1 "$header
$row_1_10
$row_3_30
$row_2_20" "nlnm-rms: missing.txt: No such file or directory"

# A file named like a number is written as a path.
"$program" --csv ./10 > out 2> err
status=$?
expect "./10" 1 "$header" "nlnm-rms: ./10: line 1: one number, not two"

# A header that names an edge column twice is refused by file and line.
printf 'f1_hz,f2_hz,f2_hz\n' > twice.csv
"$program" --csv twice.csv > out 2> err
status=$?
expect "twice.csv" 1 "$header" "nlnm-rms: twice.csv: line 1: two f2_hz columns, f2_hz and f2_hz: one only"

# Read faults: a folder as standard input or as a file, a closed standard input.
"$program" --csv < "$scratch" > out 2> err
status=$?
expect "--csv < folder" 1 "$header" "nlnm-rms: read error: Is a directory"
"$program" --csv first.txt "$scratch" > out 2> err
status=$?
expect "--csv folder" 1 "$header
$row_1_10" "nlnm-rms: $scratch: read error: Is a directory"
"$program" --csv <&- > out 2> err
status=$?
expect "--csv <&-" 1 "$header" "nlnm-rms: read error: Bad file descriptor"
"$program" <&- > out 2> err
status=$?
[[ $status -eq 1 && $(cat err) == "nlnm-rms: read error: Bad file descriptor" ]] ||
    fail "dialogue <&-: status $status, errors '$(cat err)'"
"$program" < "$scratch" > out 2> err
status=$?
[[ $status -eq 1 && $(cat err) == "nlnm-rms: read error: Is a directory" ]] ||
    fail "dialogue < folder: status $status, errors '$(cat err)'"

# A station's windows over no band at all (an empty bands file, or nothing piped): the header
# alone, and the run ends well.
printf 'target,starttime,endtime,frequency,power\nA,2013-01-06T00:00:00,2013-01-06T01:00:00,1,-150\nA,2013-01-06T00:00:00,2013-01-06T01:00:00,2,-151\n' > windows.csv
: > no-bands.txt
window_header=$("$program" --csv --psd windows.csv 1 2 | head -1)
"$program" --csv --psd windows.csv no-bands.txt > out 2> err
status=$?
expect "--psd windows.csv --csv no-bands.txt" 0 "$window_header" ""
"$program" --csv --psd windows.csv < /dev/null > out 2> err
status=$?
expect "--psd windows.csv --csv < /dev/null" 0 "$window_header" ""

# A line longer than 1 MiB, far longer here than the memory the program may have: the bands
# before it are answered, and it stops that input, said by its name and line. In the dialogue
# such an answer is refused and the prompt comes again. A curve file of one endless line
# (/dev/zero) stops the run at once.
long_line() { head -c 120000000 /dev/zero | tr '\0' '1'; }
limit_memory() {
    if [[ $memory_limit == yes ]]; then
        # The program's libraries map some 45 MB (the XML reader's Unicode tables among them)
        # before it reads a byte; the line is far longer than what is left.
        ulimit -v 80000
    fi
}
{ printf '1 10\n'; long_line; printf '\n2 20\n'; } | (limit_memory && exec "$program" --csv) > out 2> err
status=$?
expect "--csv long line" 1 "$header
$row_1_10" "nlnm-rms: line 2: a line is longer than 1 MiB"
{ printf '1 10\n'; long_line; printf '\n2 20\n'; } > long.txt
(limit_memory && exec "$program" --csv long.txt second.csv) > out 2> err
status=$?
expect "--csv long.txt" 1 "$header
$row_1_10
$row_2_20" "nlnm-rms: long.txt: line 2: a line is longer than 1 MiB"
{ long_line; printf '\n2 20\n'; } | (limit_memory && exec "$program") > out 2> err
status=$?
[[ $status -eq 0 && ! -s err ]] || fail "dialogue long line: status $status, errors '$(cat err)'"
[[ $(grep -c '^bandwidth from' out) -eq 3 && $(grep -c '^an answer is at most 1 MiB long$' out) -eq 1 &&
    $(grep -c 'between 2 and 20 Hz' out) -eq "$figure_lines" ]] ||
    fail "dialogue long line: the answer was not refused and asked again: $(head -c 300 out)"
(limit_memory && exec timeout 10 "$program" --psd /dev/zero 1 10) > out 2> err
status=$?
expect "--psd /dev/zero" 2 "" "nlnm-rms: /dev/zero: line 1: a line is longer than 1 MiB"

# A slow producer: the first row must arrive before the second band is sent.
mkfifo bands rows
"$program" --csv < bands > rows 2> err &
exec 3> bands 4< rows
printf '1 10\n' >&3
got_header= got_row=
IFS= read -r -t 10 got_header <&4
IFS= read -r -t 10 got_row <&4
[[ $got_header == "$header" && $got_row == "$row_1_10" ]] ||
    fail "slow producer: the first row did not come before the second band ('$got_row')"
printf '2 20\n' >&3
exec 3>&-
IFS= read -r -t 10 got_row <&4
[[ $got_row == "$row_2_20" ]] || fail "slow producer: second row '$got_row'"
exec 4<&-
wait

finish "inputs"
