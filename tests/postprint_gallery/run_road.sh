#!/usr/bin/env bash
# The ticket's printing road walked as a user: a private CUPS with the QVN_PDF queue, an
# SMTP sink, Xvfb, and postprint_gallery on it; then xdotool logs in as clerk, prints the
# demo's delivery ticket with a posting date, mails it and prints it again, taking a
# screenshot at each step and checking what the printer, the sink and the server got.
#
#   run_road.sh [up|walk|down|all] [RUN_DIR]      (default: all, RUN_DIR /tmp/qvn-print-road)
#
# Environment: QVN_BUILD_DIR (default ./build), QVN_DISPLAY (default :93, the next free
# one when taken), QVN_SHOT_DIR (default /tmp/qvn-shots/print-road).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
ACTION=${1:-all}
RUN=${2:-/tmp/qvn-print-road}
BUILD=${QVN_BUILD_DIR:-$ROOT/build}
SHOTS=${QVN_SHOT_DIR:-/tmp/qvn-shots/print-road}
PROGRAM=$BUILD/tests/postprint_gallery/postprint_gallery

say() { printf '%s\n' "$*" >&2; }
fail() { say "FAIL: $*"; exit 1; }

# ---- up / down -------------------------------------------------------------------------

free_display() {
    local n=${QVN_DISPLAY:-:93}
    n=${n#:}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    echo ":$n"
}

up() {
    [ -x "$PROGRAM" ] || fail "build postprint_gallery first ($PROGRAM)"
    for tool in Xvfb xdotool import pdftoppm; do
        command -v "$tool" >/dev/null || fail "missing $tool (apt-get install -y xvfb xdotool imagemagick poppler-utils)"
    done
    [ ! -f "$RUN/env" ] || fail "$RUN/env exists: run '$0 down $RUN' first"
    mkdir -p "$RUN/sink" "$RUN/work" "$RUN/cups"
    : > "$RUN/state.jsonl"

    local sock
    sock=$(sh "$ROOT/tests/printing/cups_up.sh" "$RUN/cups") || fail "private cupsd did not start"

    # The sink stops when its stdin closes: a holder keeps the pipe open until 'down'.
    mkfifo "$RUN/sink.in"
    sleep infinity > "$RUN/sink.in" &
    echo $! > "$RUN/sink-holder.pid"
    /usr/bin/python3 "$ROOT/tests/mailpdf/smtp_sink.py" --dir "$RUN/sink" < "$RUN/sink.in" > "$RUN/sink.out" 2>&1 &
    echo $! > "$RUN/sink.pid"
    local port="" i
    for i in $(seq 50); do
        port=$(sed -n 's/^PORT //p' "$RUN/sink.out")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || fail "SMTP sink did not start: $(cat "$RUN/sink.out")"

    local display
    display=$(free_display)
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$RUN/xvfb.log" 2>&1 &
    echo $! > "$RUN/xvfb.pid"
    for i in $(seq 50); do
        DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done

    # Files cups-pdf wrote before this run are not ours.
    ls -1 "$(getent passwd "$(id -un)" | cut -d: -f6)/PDF" 2>/dev/null > "$RUN/pdf-before" || : > "$RUN/pdf-before"

    DISPLAY=$display QT_QPA_PLATFORM=xcb CUPS_SERVER=$sock HOME=$RUN/work XDG_RUNTIME_DIR=$RUN/work \
        "$PROGRAM" --smtp-port "$port" --state "$RUN/state.jsonl" --work "$RUN/work" > "$RUN/program.out" 2>&1 &
    echo $! > "$RUN/program.pid"
    cat > "$RUN/env" <<ENV
export DISPLAY=$display
export CUPS_SERVER=$sock
SMTP_PORT=$port
ENV
    say "up: DISPLAY=$display CUPS_SERVER=$sock SMTP port $port, program pid $(cat "$RUN/program.pid")"
}

stop_pid() {
    local f=$1
    [ -f "$f" ] || return 0
    kill "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
}

down() {
    stop_pid "$RUN/program.pid"
    stop_pid "$RUN/sink-holder.pid"
    stop_pid "$RUN/sink.pid"
    stop_pid "$RUN/xvfb.pid"
    [ -d "$RUN/cups" ] && sh "$ROOT/tests/printing/cups_up.sh" "$RUN/cups" stop
    rm -f "$RUN/env" "$RUN/sink.in"
    say "down"
}

case "$ACTION" in
up) up ;;
down) down ;;
*) fail "unknown action $ACTION" ;;
esac
