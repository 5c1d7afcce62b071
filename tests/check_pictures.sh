#!/usr/bin/env bash
# What --plot may replace, through the built program: never standard output, an input of the
# same run, or a file that is not a regular file; a file mounted over is written in place.
# Usage: check_pictures.sh PROGRAM
set -u
program=$1
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"
cd "$scratch" || exit 1
printf 'frequency_hz,acceleration_db\n0.01,-150\n1,-160\n' > curve.csv
printf '1 10\n' > bands.txt
ln -s curve.csv link.svg
cp curve.csv curve.kept
cp bands.txt bands.kept
answer=$("$program" 1 10)

# Refused before anything runs: status 2, nothing written, every file as it was.
refused() {
    local name=$1
    shift
    "$@" > out 2> err
    local status=$?
    [[ $status -eq 2 && ! -s out ]] || fail "$name: status $status, output '$(head -c 200 out)'"
    [[ $(cat err) == "nlnm-rms: "* ]] || fail "$name: errors '$(cat err)'"
    cmp -s curve.csv curve.kept && cmp -s bands.txt bands.kept || fail "$name: an input changed"
}
refused "--plot -" "$program" --plot - 1 10
refused "--plot the curve" "$program" --psd curve.csv --plot curve.csv 1 10
refused "--plot a link to the curve" "$program" --psd curve.csv --plot link.svg 1 10
refused "--plot the bands file" "$program" --csv --plot bands.txt bands.txt
refused "--plot standard input" "$program" --csv --plot bands.txt < bands.txt
refused "--plot standard input, the dialogue" "$program" --plot bands.txt < bands.txt
[[ $(cat err) == "nlnm-rms: bands.txt: the picture would overwrite an input of this run" ]] ||
    fail "the message for an input: '$(cat err)'"

# A pipe is not a picture: left as it is, the answer still written, status 1.
mkfifo pipe
"$program" --plot pipe 1 10 > out 2> err
status=$?
[[ $status -eq 1 && $(cat out) == "$answer" && -p pipe ]] || fail "--plot pipe: status $status"
[[ $(cat err) == "nlnm-rms: pipe: not a regular file" ]] || fail "--plot pipe: '$(cat err)'"

# A file mounted over another cannot be renamed onto: the picture is written into it, and
# the file it is mounted over, being the same, shows it too. Needs a mount namespace of our own.
"$program" --plot expected.svg 1 10 > /dev/null
printf 'old\n' > mounted.svg
printf 'old\n' > source.svg
if unshare --mount --map-root-user true 2> /dev/null; then
    unshare --mount --map-root-user bash -c \
        "mount --bind source.svg mounted.svg && '$program' --plot mounted.svg 1 10 > out 2> err &&
         cmp -s mounted.svg expected.svg && cmp -s source.svg expected.svg" ||
        fail "a file mounted over was not written in place: $(cat err)"
    ls ./*.svg.?????? > /dev/null 2>&1 && fail "a temporary file was left behind"
else
    echo "(no mount namespace here: the file mounted over is not tried)"
fi

finish "pictures"
