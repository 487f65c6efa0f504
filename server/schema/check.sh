#!/bin/bash
# Creates a fresh database with isql-fb (embedded), applies the schema and the demo
# data, then prepares every catalogued statement without running it.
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

{
  echo "SET BAIL ON;"
  echo "CREATE DATABASE '$db' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;"
  for f in "$root"/server/schema/[0-9]*.sql; do echo "INPUT '$f';"; done
  echo "COMMIT;"
  for f in "$root"/server/demo/[0-9]*.sql; do [ -e "$f" ] && echo "INPUT '$f';"; done
  echo "COMMIT;"
} > "$work/create.sql"

if ! isql-fb -q -i "$work/create.sql" > "$work/create.log" 2>&1; then
  echo "schema or demo data failed:"; cat "$work/create.log"; exit 1
fi
if grep -q 'Statement failed\|SQLSTATE' "$work/create.log"; then
  echo "schema or demo data failed:"; cat "$work/create.log"; exit 1
fi
echo "schema and demo data applied: $db"

# Each catalogued text is prepared on its own, its parameters replaced by their
# sample values, so that every failure names its text.
fails=0; count=0
tsv="$root/tests/schema/sql_texts.tsv"
python3 - "$tsv" "$work" <<'PY'
import re, sys
tsv, work = sys.argv[1], sys.argv[2]
n = 0
for line in open(tsv, encoding='utf-8'):
    line = line.rstrip('\n')
    if not line or line.startswith('#'): continue
    where, sql, params = (line.split('\t') + ['', ''])[:3]
    vals = {}
    for p in filter(None, params.split(';')):
        name, tv = p.split('=', 1); t, v = tv.split(':', 1)
        vals[name.upper()] = v if t in ('int', 'float') else "'" + v.replace("'", "''") + "'"
    parts = re.split(r"('[^']*')", sql)
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r'(?<![\w:]):([A-Za-z_]\w*)', lambda m: vals.get(m.group(1).upper(), 'NULL'), parts[i])
    n += 1
    open(f'{work}/stmt{n:04d}.sql', 'w', encoding='utf-8').write('SET PLANONLY ON;\n' + ''.join(parts).rstrip().rstrip(';') + ';\n')
    open(f'{work}/stmt{n:04d}.txt', 'w', encoding='utf-8').write(f'[{where}] {sql}')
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
