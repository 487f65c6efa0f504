#!/usr/bin/env bash
# The README's run command: set up when needed, build, create the demo database when
# it is missing, start thinserver on loopback, run qvn, stop the server when qvn exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
BUILD_DIR=${QVN_BUILD_DIR:-build}
DATA_DIR=${QVN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/qvn}
PORT=${QVN_PORT:-9000}
mkdir -p "$DATA_DIR"
: > "$DATA_DIR/thinserver.log"
DB="$DATA_DIR/demo.fdb"

"$BUILD_DIR/server/thinserver" --database "$DB" --create --listen 127.0.0.1 --port "$PORT" \
  2>>"$DATA_DIR/thinserver.log" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null || true' EXIT
# Wait until the server listens (creating the demo database takes a few seconds).
for _ in $(seq 1 600); do
  if grep -q "listening on 127.0.0.1:$PORT" "$DATA_DIR/thinserver.log" 2>/dev/null; then break; fi
  if ! kill -0 $SERVER 2>/dev/null; then echo "thinserver stopped; see $DATA_DIR/thinserver.log"; exit 1; fi
  sleep 0.1
done
"$BUILD_DIR/app/qvn" "$@"
