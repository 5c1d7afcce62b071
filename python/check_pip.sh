#!/usr/bin/env bash
# pip's way to the module, as a user takes it: a fresh virtual environment in a scratch folder,
# seeing Debian's packages, `pip install --no-build-isolation` of the source tree with no index
# to download from, then the README's Python session with the installed module, in a clean
# environment (no LD_LIBRARY_PATH, no PYTHONPATH). The source tree must be left as it was, to
# the ignored files.
#   python/check_pip.sh [SOURCE [PYTHON]]
set -euo pipefail
source=$(cd "${1:-$(dirname "$0")/..}" && pwd)
python=${2:-/usr/bin/python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
before=$(git -C "$source" status --porcelain --ignored)
"$python" -m venv --system-site-packages "$scratch/env"
"$scratch/env/bin/pip" install --no-build-isolation --no-index --quiet "$source"
cd "$scratch"
run=(env -i PATH=/usr/bin:/bin PYTHONDONTWRITEBYTECODE=1 "$scratch/env/bin/python")
"${run[@]}" -c 'import sys, nlnm_rms; assert nlnm_rms.__file__.startswith(sys.prefix), nlnm_rms.__file__; print("nlnm_rms", nlnm_rms.__version__, "from", nlnm_rms.__file__)'
"${run[@]}" "$source/python/tests/readme_session.py" "$source/README.md"
after=$(git -C "$source" status --porcelain --ignored)
if [[ $before != "$after" ]]; then
    echo "FAILED: pip left files in the source tree:"
    diff <(echo "$before") <(echo "$after") || true
    exit 1
fi
echo "the source tree is as it was"
