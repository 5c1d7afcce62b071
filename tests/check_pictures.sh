#!/usr/bin/env bash
# What --plot and --plot-spectrogram may replace, through the built program: never standard output, an input of the
# same run, a file that is not a regular file or one reached through a planted link; a file
# mounted over is written in place; an ignored hangup does not stop the picture.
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

# Standard output that is the picture's file, by name, through a link or appended to, is refused
# in the same way, before anything is written there.
ln -s same.csv same-link.svg
printf 'kept\n' > kept.csv
for plot in same.csv same-link.svg; do
    "$program" --csv --plot "$plot" 1 10 > same.csv 2> err
    status=$?
    [[ $status -eq 2 && ! -s same.csv ]] || fail "--plot $plot > same.csv: status $status"
    [[ $(cat err) == "nlnm-rms: $plot: the picture would overwrite the output of this run" ]] ||
        fail "--plot $plot > same.csv: '$(cat err)'"
done
"$program" --plot kept.csv 1 10 >> kept.csv 2> err
status=$?
[[ $status -eq 2 && $(cat kept.csv) == kept ]] || fail "--plot kept.csv >> kept.csv: status $status"
# Another file on standard output is no bar, nor is a device such as /dev/null.
"$program" --csv --plot other.svg 1 10 > same.csv 2> err && [[ -s same.csv && -s other.svg ]] ||
    fail "--plot other.svg > same.csv: '$(cat err)'"

# A pipe is not a picture: left as it is, the answer still written, status 1.
mkfifo pipe
"$program" --plot pipe 1 10 > out 2> err
status=$?
[[ $status -eq 1 && $(cat out) == "$answer" && -p pipe ]] || fail "--plot pipe: status $status"
[[ $(cat err) == "nlnm-rms: pipe: not a regular file" ]] || fail "--plot pipe: '$(cat err)'"

# A link planted by another user in a sticky, world-writable folder is not followed, whether it
# stands at the end of the path or in its middle: the answer is written, the picture is not,
# status 1, and the file behind the link is as it was. Needs root to give a link to another user.
mkdir -m 1777 shared
mkdir victim
printf 'precious\n' > victim/precious.txt
if ln -s "$PWD/victim" shared/dirlink && chown -h 65534:65534 shared/dirlink 2> /dev/null; then
    "$program" --plot shared/dirlink/precious.txt 1 10 > out 2> err
    status=$?
    [[ $status -eq 1 && $(cat out) == "$answer" && $(cat victim/precious.txt) == precious ]] ||
        fail "--plot through a planted link: status $status, '$(cat victim/precious.txt)'"
    why="a symbolic link in a shared sticky folder, owned by another user: not followed"
    [[ $(cat err) == "nlnm-rms: shared/dirlink/precious.txt: $why" ]] ||
        fail "--plot through a planted link: '$(cat err)'"
else
    echo "(not root: no link of another user's is planted)"
fi

# A hangup that the caller ignored (nohup, trap '' HUP) stays ignored. The dialogue redraws its
# picture after every band, and is sent SIGHUP all along: it still answers every band, finishes
# its picture as a calm run does, and ends with status 0. A hangup not ignored still ends it by
# the signal, and leaves no temporary file.
awk 'BEGIN { for (k = 1; k <= 300; ++k) print k / 1000 + 0.001, k / 1000 + 0.01 }' > many.txt
"$program" --plot calm.svg < many.txt > calm.out
# hangups PID: SIGHUP to PID until it ends, then its status.
hangups() {
    while kill -HUP "$1" 2> /dev/null; do :; done
    { wait "$1"; } 2> /dev/null
}
# The child takes the shell's disposition of SIGHUP as it starts: ignored.
trap '' HUP
"$program" --plot ignored.svg < many.txt > ignored.out 2> err &
pid=$!
trap - HUP
hangups "$pid"
status=$?
[[ $status -eq 0 ]] && cmp -s ignored.out calm.out && cmp -s ignored.svg calm.svg ||
    fail "an ignored SIGHUP: status $status, errors '$(cat err)'"
"$program" --plot hung.svg < many.txt > /dev/null 2>&1 &
pid=$!
while [[ ! -e hung.svg ]] && kill -0 "$pid" 2> /dev/null; do :; done
hangups "$pid"
status=$?
[[ $status -eq $((128 + $(kill -l HUP))) ]] || fail "a SIGHUP not ignored: status $status"
ls ./*.svg.?????? > /dev/null 2>&1 && fail "a temporary file was left behind by SIGHUP"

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

# The spectrogram goes through the same writer, with the same refusals.
printf 'target,starttime,endtime,frequency,power\n' > windows.csv
printf 'A,2013-01-01T00:00:00,2013-01-01T01:00:00,%s\n' 1,-150 2,-140 >> windows.csv
cp windows.csv windows.kept
refused "--plot-spectrogram the windows" "$program" --psd windows.csv --plot-spectrogram windows.csv
cmp -s windows.csv windows.kept || fail "--plot-spectrogram the windows: the windows changed"
"$program" --psd windows.csv --plot-spectrogram same.csv > same.csv 2> err
status=$?
[[ $status -eq 2 && ! -s same.csv ]] || fail "--plot-spectrogram same.csv > same.csv: status $status"
"$program" --psd windows.csv --plot-spectrogram pipe > out 2> err
status=$?
[[ $status -eq 1 && -p pipe && $(cat err) == "nlnm-rms: pipe: not a regular file" ]] ||
    fail "--plot-spectrogram pipe: status $status, '$(cat err)'"
if [[ -L shared/dirlink ]]; then
    "$program" --psd windows.csv --plot-spectrogram shared/dirlink/precious.txt > out 2> err
    status=$?
    [[ $status -eq 1 && $(cat victim/precious.txt) == precious ]] ||
        fail "--plot-spectrogram through a planted link: status $status, '$(cat err)'"
fi

finish "pictures"
