# Shared by the packaging tests: failing with a reason and a scratch directory that
# goes away with the test.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talmorin-packaging.XXXXXX")
cleanups=("rm -rf '$scratch'")
run_cleanups() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
}
trap run_cleanups EXIT
