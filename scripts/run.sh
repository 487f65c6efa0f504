#!/usr/bin/env bash
# The README's run command: set up when needed, build, create the demo database when it is
# missing, start thinserver on loopback, run qvn against that server (its address and port
# handed over as qvn's IPAddress= and Port= switches), stop the server when qvn and every
# copy of it that it started again (a zoom change, a rollback) have ended.
# Arguments are passed on to qvn before those switches.
set -euo pipefail
cd "$(dirname "$0")/.."

# qvn opens windows: without a display Qt would only abort.  A platform that needs none
# (QT_QPA_PLATFORM=offscreen, vnc, ...) is the caller's choice.
needs_display=1
IFS=';' read -ra platforms <<<"${QT_QPA_PLATFORM:-}"
for p in "${platforms[@]}"; do
  case "${p%%:*}" in
    "" | xcb | wayland* | xcb-*) ;;
    *) needs_display=0 ;;
  esac
done
if [ "$needs_display" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "qvn is a desktop program: it needs a display, and this session has none (DISPLAY is not set)." \
       "Run scripts/run.sh in a desktop session, or without one as: xvfb-run scripts/run.sh" >&2
  command -v xvfb-run >/dev/null ||
    echo "xvfb-run is not installed here: scripts/setup.sh installs it (Debian package xvfb)." >&2
  exit 1
fi

if [ -z "${QVN_SKIP_BUILD:-}" ]; then
  scripts/setup.sh
  scripts/build.sh
fi
BUILD_DIR=${QVN_BUILD_DIR:-build}
DATA_DIR=${QVN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/qvn}
PORT=${QVN_PORT:-9000}
HOST=127.0.0.1
DB="$DATA_DIR/demo.fdb"
LOG="$DATA_DIR/thinserver.log"
mkdir -p "$DATA_DIR"

# One run per data folder: the lock is held by this script and the server it starts, and
# the embedded engine would refuse a second server on the same database anyway.  Opening
# for append changes nothing of a running copy's files.
exec 9>>"$DATA_DIR/run.lock"
if ! flock -n 9; then
  held_port=$(head -c 5 "$DATA_DIR/run.lock" 2>/dev/null | tr -cd 0-9)
  echo "QVN is already running from $DATA_DIR (its server on $HOST:${held_port:-?}, log $LOG)." \
       "Use that copy, end it first, or give this one its own QVN_DATA_DIR and QVN_PORT." >&2
  exit 1
fi
# Whether a program listens on the port: read from the kernel's tables, since a probe
# connection would show up in that program's log.
port_taken() {
  local hex
  hex=$(printf ':%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 2>/dev/null |
    awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }'
}
if port_taken "$PORT"; then
  echo "Port $PORT on $HOST is already taken by another program (another QVN server?)." \
       "End it, or choose a free port with QVN_PORT=..." >&2
  exit 1
fi
echo "$PORT" >"$DATA_DIR/run.lock"
# The previous run's log is kept beside the new one.
[ -f "$LOG" ] && mv -f "$LOG" "$LOG.1"
: >"$LOG"

# The demo database is made from the schema and demo scripts of this version; one made by
# another version (an older one lacks tables the login needs) is set aside, kept, and built
# anew.  The scripts' key is written beside it once the server has made it.
SCHEMA_KEY=$( (cd server && for f in schema/*.sql demo/*.sql; do echo "$f"; cat "$f"; done) | sha1sum | cut -c1-16)
KEY_FILE="$DATA_DIR/demo.schema"
if [ -f "$DB" ] && [ "$(cat "$KEY_FILE" 2>/dev/null)" != "$SCHEMA_KEY" ]; then
  kept="$DATA_DIR/before-$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$kept"
  mv -f "$DB" "$kept/"
  [ -f "$DATA_DIR/archive2023.fdb" ] && mv -f "$DATA_DIR/archive2023.fdb" "$kept/"
  echo "The demo database was made by another version of QVN; it is kept in $kept and a new one is built."
fi
if [ ! -f "$DB" ]; then
  rm -f "$KEY_FILE"
  echo "First run: building the demo database $DB (this takes up to a minute) ..."
fi
"$BUILD_DIR/server/thinserver" --database "$DB" --create --listen "$HOST" --port "$PORT" 2>>"$LOG" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM HUP

# Wait until the server listens; building the demo database can take a while on a busy machine.
for _ in $(seq 1 3000); do
  if grep -q "listening on $HOST:$PORT" "$LOG"; then break; fi
  if ! kill -0 $SERVER 2>/dev/null; then
    if grep -q "Address already in use" "$LOG"; then
      echo "Port $PORT on $HOST was taken by another program while the server started." \
           "Choose a free port with QVN_PORT=..." >&2
    elif grep -q '"lock" operation\|already opened' "$LOG"; then
      echo "The database $DB is held by another program (a thinserver started by hand?)." \
           "End it, or give this run its own QVN_DATA_DIR." >&2
    else
      echo "thinserver stopped: $(tail -n 1 "$LOG")  (log: $LOG)" >&2
    fi
    exit 1
  fi
  sleep 0.2
done
if ! grep -q "listening on $HOST:$PORT" "$LOG"; then
  echo "thinserver did not start listening within 10 minutes; see $LOG" >&2
  exit 1
fi
if grep -q "created database $DB" "$LOG"; then
  echo "$SCHEMA_KEY" >"$KEY_FILE"
  echo "Demo database ready."
fi

# qvn holds a shared lock on this file through a descriptor that every copy it starts again
# inherits; the server stays while a copy of qvn holds it.  A program qvn opened (a PDF
# viewer) inherits it too, but needs no server, so it does not keep the server running.
CLIENTS="$(cd "$DATA_DIR" && pwd -P)/clients.lock"
qvn_holds_clients() {
  local pid
  for pid in $(pgrep -x qvn); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $CLIENTS" && return 0
  done
  return 1
}
rc=0
(
  exec 8>>"$CLIENTS" 9>&-
  flock -s 8
  exec "$BUILD_DIR/app/qvn" "$@" "IPAddress=$HOST" "Port=$PORT"
) || rc=$?
until flock -x -w 1 "$CLIENTS" true; do
  qvn_holds_clients || break
done
exit "$rc"
