#!/usr/bin/env bash
# Runs test programs as each kind of demo user (ADMIN, MANAGER, CLERK, MUDCO, CUSTOMER)
# with the servers recording which of the program's statements each request matched, then
# sums what matched nothing: what a server with --statements=strict would refuse.
#
#   scripts/statement_kinds.sh [-o FOLDER] [-k "KIND ..."] PROGRAM... [-- GTEST OPTIONS]
#
# PROGRAM is a test program's name (test_e2e) or path.  The records are kept in FOLDER
# (default: a new folder under /tmp), one file per kind (KIND.tsv) and a log per kind and
# program; the summary counts per kind the distinct statements matched, the distinct texts
# unmatched of the kind, those of every kind below the superuser in the kind's run, and the
# tests run and failed, then lists each unmatched text.  Exit status 0
# when no kind below the superuser sent an unmatched text, 1 otherwise, 2 for bad usage.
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
  sed -n '2,12p' "$0" >&2
  exit 2
fi
[ -n "$out" ] || out=$(mktemp -d /tmp/qvn-statement-kinds.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Tests that send on purpose what the server must refuse (a user pressing what he may not,
# a report's text broken to show the engine's error): no program requests, so left out.
hostile="RefusedStatementsTest.*:StockReportsTest.AServerErrorIsShownAndEndsTheReport"
filter=""
rest=()
for a in "$@"; do
  case "$a" in
    --gtest_filter=*) filter=${a#--gtest_filter=} ;;
    *) rest+=("$a") ;;
  esac
done
case "$filter" in
  "") filter="*-$hostile" ;;
  *-*) filter="$filter:$hostile" ;;
  *) filter="$filter-$hostile" ;;
esac
set -- "${rest[@]}" "--gtest_filter=$filter"

export QT_QPA_PLATFORM=offscreen
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  FIREBIRD_LOCK=$(mktemp -d /tmp/qvn-fblock.XXXXXX)
  trap 'rm -rf "$FIREBIRD_LOCK"' EXIT
fi
export FIREBIRD_LOCK

for kind in $kinds; do
  # a kind's record is of this run alone
  rm -f "$out/$kind.tsv" "$out/$kind".*.log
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
# MUDCO, CUSTOMER.  The superuser keeps free SQL, and the tests' own set-up and checks run
# on its connections (in the ADMIN run on the road's own), so what it sent unmatched is
# listed but does not count: the exit status counts every lower kind's unmatched texts in
# every run, a second client's (a road may log in a clerk beside its own user) as well.
server_kind() {
  case "$1" in
    ADMIN) echo SUPER ;; MANAGER) echo ADMIN ;; CLERK) echo STAFF ;; *) echo "$1" ;;
  esac
}
count() { { grep -- "^$1" "$2" || true; } | sort -u | wc -l; }
below_super() { { grep -v -- "^unmatched	SUPER	" "$1" | grep -- "^unmatched	" || true; } | sort -u; }

total=0
printf '%-9s %-8s %8s %10s %12s %11s %13s\n' kind "as" matched unmatched "below super" "tests run" "tests failed"
for kind in $kinds; do
  file="$out/$kind.tsv"
  [ -f "$file" ] || : >"$file"
  sk=$(server_kind "$kind")
  matched=$(count "matched	$sk	" "$file")
  unmatched=$(count "unmatched	$sk	" "$file")
  below=$(below_super "$file" | { grep -c . || true; })
  ran=$({ cat "$out/$kind".*.log 2>/dev/null || true; } | { grep -c '^\[       OK \]\|^\[  FAILED  \].*ms)$' || true; })
  failed=$({ cat "$out/$kind".*.log 2>/dev/null || true; } | { grep -c '^\[  FAILED  \].*ms)$' || true; })
  total=$((total + below))
  printf '%-9s %-8s %8d %10d %12d %11d %13d\n' "$kind" "$sk" "$matched" "$unmatched" "$below" "$ran" "$failed"
done
for kind in $kinds; do
  sk=$(server_kind "$kind")
  lines=$(below_super "$out/$kind.tsv")
  if [ -n "$lines" ]; then
    echo
    echo "$kind run: unmatched requests below the superuser (kind, why, text):"
    printf '%s\n' "$lines" | cut -f2- | cut -c1-300 | sed 's/^/  /'
  fi
  [ "$sk" = SUPER ] || continue
  lines=$({ grep -h "^unmatched	SUPER	" "$out/$kind.tsv" || true; } | sort -u)
  [ -n "$lines" ] || continue
  echo
  echo "$kind: unmatched as the superuser (free SQL, not counted; the tests' own texts among them):"
  printf '%s\n' "$lines" | cut -f3- | cut -c1-300 | sed 's/^/  /'
done
echo
echo "records in $out (left out on purpose: $hostile)"
if [ "$total" -eq 0 ]; then
  echo "statement_kinds: no unmatched request below the superuser"
else
  echo "statement_kinds: $total unmatched request text(s) below the superuser"
fi
[ "$total" -eq 0 ]
