#!/usr/bin/env bash
# The module's tests: pytest on TESTS with PYTHON. Skipped (status 77) where pytest or numpy is
# missing, unless the tools are required; either way with the line that --lacks prints.
#   run_tests.sh PYTHON TESTS required|optional
#   run_tests.sh PYTHON --lacks     what PYTHON lacks for the tests, in one line; none if nothing
set -euo pipefail
python=$1
lacking() {
    local missing=()
    for module in numpy pytest; do
        "$python" -c "import $module" 2>/dev/null || missing+=("$module")
    done
    ((${#missing[@]} > 0)) || return 0
    local names=${missing[*]}
    echo "$python lacks ${names// / and }, which the module's tests need: name a Python that" \
        "has them with -DPython3_EXECUTABLE=PATH (Debian: /usr/bin/python3 with python3-numpy" \
        "python3-pytest)"
}
if [[ $2 == --lacks ]]; then
    lacking
    exit 0
fi
tests=$2 tools=$3
lacks=$(lacking)
if [[ -n $lacks ]]; then
    echo "$lacks" >&2
    [[ $tools == required ]] && exit 1
    exit 77
fi
exec "$python" -m pytest -q -p no:cacheprovider --rootdir="$tests" "$tests"
