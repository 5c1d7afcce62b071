#!/usr/bin/env bash
# The module's tests: pytest on TESTS with PYTHON. Skipped (status 77) where pytest or numpy is
# missing, unless the tools are required.
# run_tests.sh PYTHON TESTS required|optional
set -euo pipefail
python=$1 tests=$2 tools=$3
if ! "$python" -c 'import numpy, pytest' 2>/dev/null; then
    echo "pytest and numpy are needed (Debian: python3-pytest python3-numpy)" >&2
    [[ $tools == required ]] && exit 1
    exit 77
fi
exec "$python" -m pytest -q -p no:cacheprovider --rootdir="$tests" "$tests"
