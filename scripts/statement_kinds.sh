#!/usr/bin/env bash
# Runs test programs as each kind of demo user (ADMIN, MANAGER, CLERK, MUDCO, CUSTOMER)
# with the servers recording which of the program's statements each request matched, then
# sums what matched nothing: what a server with --statements=strict would refuse.
#
#   scripts/statement_kinds.sh [-o FOLDER] [-k "KIND ..."] PROGRAM... [-- GTEST OPTIONS]
#
# PROGRAM is a test program's name (test_e2e) or path.  The records are kept in FOLDER
# (default: a new folder under /tmp), one file per kind (KIND.tsv); the summary lists each
# distinct unmatched text per kind.  Exit status 0 when nothing was unmatched, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QVN_BUILD_DIR:-build}
out=""
kinds="ADMIN MANAGER CLERK MUDCO CUSTOMER"
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out=$2; shift 2 ;;
    -k) kinds=$2; shift 2 ;;
    --) shift; break ;;
    *) programs+=("$1"); shift ;;
  esac
done
if [ ${#programs[@]} -eq 0 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
[ -n "$out" ] || out=$(mktemp -d /tmp/qvn-statement-kinds.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)

export QT_QPA_PLATFORM=offscreen
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d /tmp/qvn-fblock.XXXXXX)
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
export FIREBIRD_LOCK

for kind in $kinds; do
  for program in "${programs[@]}"; do
    path=$program
    [ -x "$path" ] || path=$(find "$BUILD_DIR/tests" -maxdepth 3 -type f -name "$program" -perm -u+x | head -n 1)
    if [ -z "$path" ]; then
      echo "statement_kinds: no test program $program under $BUILD_DIR/tests" >&2
      exit 2
    fi
    echo "== $kind: $program" >&2
    # A failing test still leaves its requests in the record.
    QVN_TEST_LOGIN=$kind QVN_STATEMENT_RECORD="$out/$kind.tsv" "$path" "$@" >"$out/$kind.$(basename "$path").log" 2>&1 ||
      echo "   (some tests failed: $out/$kind.$(basename "$path").log)" >&2
  done
done

# The records name the server's kinds: SUPER (ADMIN), ADMIN (MANAGER), STAFF (CLERK),
# MUDCO, CUSTOMER.  The superuser keeps free SQL (the tests' own set-up runs as it), so
# its unmatched texts are listed but not summed for the other kinds' runs.
total=0
for kind in $kinds; do
  file="$out/$kind.tsv"
  [ -f "$file" ] || : >"$file"
  matched=$(grep '^matched' "$file" | sort -u | wc -l)
  unmatched=$(grep '^unmatched' "$file" | grep -v "^unmatched	SUPER	" | sort -u | wc -l || true)
  [ "$kind" != ADMIN ] || unmatched=$(grep '^unmatched	SUPER	' "$file" | sort -u | wc -l || true)
  super=$(grep '^unmatched	SUPER	' "$file" | sort -u | wc -l || true)
  total=$((total + unmatched))
  printf '%-9s %5d statements matched, %5d texts unmatched (superuser: %d)\n' "$kind" "$matched" "$unmatched" "$super"
done
if [ "$total" -gt 0 ] || [ -n "${QVN_SHOW_ALL:-}" ]; then
  echo
  echo "unmatched (kind, why, text):"
  cat "$out"/*.tsv | grep '^unmatched' | sort -u | cut -f2- | cut -c1-300
fi
echo "records in $out"
[ "$total" -eq 0 ]
