#!/usr/bin/env bash
# The examples check itself, on small pages of its own: a page that shows the program's output
# passes; one digit changed, or a line of output missing, fails and names the refresh command;
# --rewrite mends both pages so that they pass again, in Markdown and in groff; a code block
# that is not run but shows a command fails.
#
# Usage: check_examples_test.sh PROGRAM CHECK_EXAMPLES
set -u
program=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/doc"
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

one_band() { "$program" 1 10; }
acceleration=$(one_band | head -1)
velocity=$(one_band | sed -n 2p)
wrong_digit=${acceleration/1.31/1.32}
[[ $wrong_digit != "$acceleration" ]] || fail "the program's first line has no 1.31 to change: $acceleration"

# The page that passes, then the faulty ones.
printf '# t\n\n```console\n$ nlnm-rms 1 10 | head -2\n%s\n%s\n```\n' \
    "$acceleration" "$velocity" > "$work/right.md"
printf '# t\n\n```console\n$ nlnm-rms 1 10 | head -2\n%s\n%s\n```\n' \
    "$wrong_digit" "$velocity" > "$work/digit.md"
printf '# t\n\n```console\n$ nlnm-rms 1 10 | head -2\n%s\n```\n' \
    "$acceleration" > "$work/short.md"
printf '.TH T 1\n.SH EXAMPLES\n.nf\n$ nlnm\\-rms 1 10 | head \\-2\n%s\n.fi\n' \
    "$(printf '%s\n' "$wrong_digit" | sed 's/-/\\-/g')" > "$work/digit.1"
printf '# t\n\n```sh\n$ nlnm-rms 1 10\n```\n' > "$work/notrun.md"

output=$(bash "$check" "$program" "$work" right.md 2>&1) ||
    fail "a page that shows the program's output: $output"
for page in digit.md short.md digit.1 notrun.md; do
    if output=$(bash "$check" "$program" "$work" "$page" 2>&1); then
        fail "$page passed, though it does not show what the program gives"
    fi
    [[ $output == *"FAILED: $page"* ]] || fail "$page: the failure does not name the page: $output"
done
for page in digit.md short.md digit.1; do
    output=$(bash "$check" "$program" "$work" "$page" 2>&1)
    [[ $output == *"--rewrite"* ]] || fail "$page: the failure does not say how to refresh: $output"
    bash "$check" "$program" "$work" "$page" --rewrite > /dev/null ||
        fail "$page: --rewrite ended with a fault"
    output=$(bash "$check" "$program" "$work" "$page" 2>&1) ||
        fail "$page: still fails after --rewrite: $output"
done
cmp -s "$work/right.md" "$work/digit.md" || fail "--rewrite of digit.md does not give the right page"
cmp -s "$work/right.md" "$work/short.md" || fail "--rewrite of short.md does not give the right page"
cp "$work/right.md" "$work/kept.md"
bash "$check" "$program" "$work" kept.md --rewrite > /dev/null
cmp -s "$work/right.md" "$work/kept.md" || fail "--rewrite changed a page that was right"
if bash "$check" "$program" "$work" notrun.md --rewrite > /dev/null 2>&1; then
    fail "--rewrite of a page of a faulty form ended with status 0"
fi

((failures == 0)) || exit 1
echo "examples check: a right page passes, a wrong one fails and --rewrite mends it"
