# What the shell checks share, sourced by each: a scratch folder removed at the end, fail to
# count a failed check with its message, and finish to end with the verdict.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
# finish NAME: status 1 when a check failed, else the line that says all passed.
finish() {
    if ((failures > 0)); then
        exit 1
    fi
    echo "$1: all checks passed"
}
