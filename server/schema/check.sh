#!/bin/bash
# Creates a fresh demo database with thinserver, then prepares every statement of the
# registry with isql-fb (embedded) without running it.
# Usage: server/schema/check.sh [--keep]   (exit status 0 when everything prepared)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="${CHECK_DIR:-/tmp/schema-check-$$}"
mkdir -p "$work"
export FIREBIRD_LOCK="$work/lock"
mkdir -p "$FIREBIRD_LOCK"
db="$work/check.fdb"
rm -f "$db"

# The server makes the database as it makes every other: its schema steps and demo data.
server="${THINSERVER:-$root/build/server/thinserver}"
if [ ! -x "$server" ]; then
  echo "no $server: build thinserver (or set THINSERVER)"; exit 1
fi
if ! "$server" --database "$db" --create-only > "$work/create.log" 2>&1; then
  echo "schema or demo data failed:"; cat "$work/create.log"; exit 1
fi
echo "schema and demo data applied: $db"

# Each statement variant of the registry is prepared on its own with each set of its
# sample values written in, so that every failure names its statement.
catalogue="${STATEMENT_CATALOGUE:-$root/build/tools/statement_catalogue/statement_catalogue}"
if [ ! -x "$catalogue" ]; then
  echo "no $catalogue: build the statement_catalogue target (or set STATEMENT_CATALOGUE)"; exit 1
fi
fails=0; count=0
if ! "$catalogue" > "$work/catalogue.tsv"; then
  echo "the statement registry cannot be read"; exit 1
fi
python3 - "$work/catalogue.tsv" "$work" <<'PY'
import sys
tsv, work = sys.argv[1], sys.argv[2]
n = 0
for line in open(tsv, encoding='utf-8'):
    kinds, name, variant, where, sql = line.rstrip('\n').split('\t', 4)
    n += 1
    open(f'{work}/stmt{n:04d}.sql', 'w', encoding='utf-8').write('SET PLANONLY ON;\n' + sql.rstrip().rstrip(';') + ';\n')
    label = name + (' / ' + variant if variant else '')
    open(f'{work}/stmt{n:04d}.txt', 'w', encoding='utf-8').write(f'{label} [{kinds}] {sql}')
PY
for f in "$work"/stmt*.sql; do
  count=$((count+1))
  if ! out=$(isql-fb -q "$db" -i "$f" 2>&1) || grep -q 'SQLSTATE' <<<"$out"; then
    fails=$((fails+1))
    echo "FAIL $(cat "${f%.sql}.txt")"
    grep -v '^$' <<<"$out" | grep -v '^PLAN' | sed 's/^/    /' | head -6
  fi
done
echo "$((count-fails)) of $count statements prepared"
[ "${1:-}" = "--keep" ] || rm -rf "$work"
[ "$fails" -eq 0 ]
