#!/usr/bin/env bash
# The README's test command: set up when needed, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${QVN_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
# Firebird's embedded engine keeps its lock files here; one folder per run, gone after it.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d /tmp/qvn-fblock.XXXXXX)
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
export FIREBIRD_LOCK
cd "$BUILD_DIR"
ctest -j "$(( $(nproc) * 2 ))" --output-on-failure --timeout 600 "$@"
