#!/bin/sh
# SIGKILL thinserver while a client applies tickets of 1000 statements, 20 times; after
# each restart every ticket must be whole (1000 items) or absent.
# Run from the build folder: ../bench/data/kill_apply.sh
set -eu
SPID=0; CPID=0

BUILD=$(pwd)
SERVER="$BUILD/server/thinserver"
CLIENT="$BUILD/bench/data/bench_data"
WORK=$(mktemp -d)
trap 'kill -9 $SPID $CPID 2>/dev/null || true; rm -rf "$WORK"' EXIT
DB="$WORK/kill.fdb"
PORT=$((20000 + $$ % 20000))
"$SERVER" --database "$DB" --create --create-only >/dev/null 2>&1
printf 'CREATE TABLE KILL_ITEMS (TICKET_ID INTEGER NOT NULL, ITEM_NO INTEGER NOT NULL, TXT VARCHAR(40), PRIMARY KEY (TICKET_ID, ITEM_NO));\nCOMMIT;\n' \
  | isql-fb -q "$DB" >/dev/null

bad=0
for i in $(seq 1 20); do
  "$SERVER" --database "$DB" --port "$PORT" >"$WORK/server.log" 2>&1 &
  SPID=$!
  sleep 1
  "$CLIENT" --apply-loop "$PORT" >"$WORK/client.log" 2>&1 &
  CPID=$!
  # let a few applies land, then kill in the middle of one
  sleep "$(awk -v s=$$ -v i=$i 'BEGIN{srand(s+i); printf "%.2f", 1.5 + rand()*2}')"
  kill -9 "$SPID"; wait "$SPID" 2>/dev/null || true
  kill -9 "$CPID" 2>/dev/null || true; wait "$CPID" 2>/dev/null || true
  # after the crash, the database as the next start finds it
  out=$(printf 'SELECT COUNT(*) FROM (SELECT TICKET_ID FROM KILL_ITEMS GROUP BY TICKET_ID HAVING COUNT(*) <> 1000);\nSELECT COUNT(DISTINCT TICKET_ID) FROM KILL_ITEMS;\n' \
        | isql-fb -q "$DB" | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}' | tr '\n' ' ')
  set -- $out
  echo "round $i: broken tickets ${1:-?}, whole tickets ${2:-?}, applied by the client $(grep -c applied "$WORK/client.log" || true)"
  [ "${1:-1}" = "0" ] || bad=$((bad + 1))
done
if [ "$bad" -eq 0 ]; then echo "kill_apply: every ticket whole or absent in 20 rounds"; else echo "kill_apply: $bad rounds with broken tickets"; exit 1; fi
