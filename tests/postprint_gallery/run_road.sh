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

    mkdir -p "$RUN/runtime" && chmod 700 "$RUN/runtime"
    DISPLAY=$display QT_QPA_PLATFORM=xcb CUPS_SERVER=$sock HOME=$RUN/work XDG_RUNTIME_DIR=$RUN/runtime \
        "$PROGRAM" --smtp-port "$port" --state "$RUN/state.jsonl" --work "$RUN/work" > "$RUN/program.out" 2>&1 &
    echo $! > "$RUN/program.pid"
    cat > "$RUN/env" <<ENV
export DISPLAY=$display
export CUPS_SERVER=$sock
SMTP_PORT=$port
ENV
    say "up: DISPLAY=$display CUPS_SERVER=$sock SMTP port $port, program pid $(cat "$RUN/program.pid")"
}

# Stops the process and waits for it: the program stops its thinserver on the way out,
# and needs its display until then.
stop_pid() {
    local f=$1 pid i
    [ -f "$f" ] || return 0
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    for i in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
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


# ---- walk ------------------------------------------------------------------------------

PASS=0
FAILS=0
check() {  # check NAME CONDITION-EXIT-STATUS...
    local name=$1
    shift
    if "$@"; then
        say "  ok   $name"
        PASS=$((PASS + 1))
    else
        say "  FAIL $name"
        FAILS=$((FAILS + 1))
    fi
}

shot() { import -window root "$SHOTS/$1"; say "  shot $SHOTS/$1"; }

# The id of the visible window whose name matches the regular expression (empty when none).
window() {
    local w
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        echo "$w"
        return 0
    done
    return 0
}

wait_window() {  # wait_window REGEX [seconds]
    local i w
    for i in $(seq $((${2:-20} * 10))); do
        w=$(window "$1")
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    fail "no window matching '$1'"
}

wait_gone() {
    local i
    for i in $(seq $((${2:-30} * 10))); do
        [ -z "$(window "$1")" ] && return 0
        sleep 0.1
    done
    fail "window '$1' did not close"
}

# The desk's JSON line after an action, and one field of it.
state_after() { grep "\"after\":\"$1\"" "$RUN/state.jsonl" | tail -1; }
wait_state() {
    local i
    for i in $(seq $((${2:-60} * 10))); do
        [ -n "$(state_after "$1")" ] && return 0
        sleep 0.1
    done
    fail "the desk did not report after '$1'"
}
field() { /usr/bin/python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(eval(sys.argv[2], {}, d))' "$1" "$2"; }

# A message box the program raised (any other window of it): pictured, then answered
# with Enter.
other_window() {
    local w n
    for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
        n=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        case "$n" in
        "" | Tallyvane* | "Test Desk"* | "Print Preview"* | "Qt Selection Owner"* | QVN) continue ;;
        esac
        [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')" = 1x1 ] && continue
        echo "$w"
        return 0
    done
    return 0
}
answer_boxes() {
    local i w n=0
    for i in $(seq 10); do
        w=$(other_window)
        [ -z "$w" ] && { sleep 0.3; continue; }
        n=$((n + 1))
        say "  message box: $(xdotool getwindowname "$w")"
        shot "$1-message-$n.png"
        xdotool windowfocus --sync "$w" key Return
        sleep 0.5
    done
    MESSAGES=$n
}

# The next file cups-pdf writes for the ticket after the mark (cups-pdf names it after the
# job title and the job number, which a new scheduler starts again at 1), once complete.
PDF_DIR=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
mark_printouts() { touch "$RUN/pdf-mark"; sleep 1; }
new_printout() {
    local i f
    for i in $(seq 600); do
        for f in $(find "$PDF_DIR" -maxdepth 1 -name "*$1*.pdf" -newer "$RUN/pdf-mark" 2>/dev/null); do
            if pdfinfo "$f" >/dev/null 2>&1; then
                echo "$f"
                return 0
            fi
        done
        sleep 0.1
    done
    return 0
}

# Picks the day before today in the posting date's calendar (the day after on a Sunday).
pick_posting_date() {
    local p=$1 geo x y w h
    eval "$(xdotool getwindowgeometry --shell "$p")"  # X Y of the preview
    # The picker's drop-down arrow, then the selected day (today) found by its colour.
    xdotool mousemove --window "$p" "$PICKER_ARROW_X" 13 click 1
    sleep 1
    import -window root "$RUN/calendar.png"
    local sel
    sel=$(convert "$RUN/calendar.png" -crop "300x160+$((X + PICKER_ARROW_X - 110))+$((Y + 50))" +repage \
              -fuzz 6% -fill black +opaque "#318FCA" -format "%@" info:)
    # WxH+X+Y of today's cell inside the crop.
    w=${sel%%x*}; h=${sel#*x}; h=${h%%+*}
    x=$(echo "$sel" | cut -d+ -f2); y=$(echo "$sel" | cut -d+ -f3)
    [ "$w" -gt 10 ] && [ "$w" -lt 60 ] && [ "$h" -gt 8 ] && [ "$h" -lt 40 ] || fail "today's cell not found ($sel)"
    local cx=$((X + PICKER_ARROW_X - 110 + x + w / 2)) cy=$((Y + 50 + y + h / 2))
    if [ "$(date +%u)" = 7 ]; then
        PICKED=$(date -d tomorrow +%Y-%m-%d); cx=$((cx + w))
    else
        PICKED=$(date -d yesterday +%Y-%m-%d); cx=$((cx - w))
    fi
    xdotool mousemove "$cx" "$cy" click 1
    sleep 0.5
}

# The print dialog: QVN_PDF from the printer list, then OK.
print_to_queue() {
    local d
    d=$(wait_window "^Print [^P]*QVN$|^Print$")
    sleep 0.5
    shot "$1"
    xdotool mousemove --window "$d" 270 51 click 1
    sleep 0.5
    xdotool key Down Return  # "Default" is first, QVN_PDF next
    sleep 0.5
    shot "${1%.png}-qvn-pdf.png"
    xdotool mousemove --window "$d" 373 418 click 1
}

walk() {
    [ -f "$RUN/env" ] || fail "run '$0 up $RUN' first"
    . "$RUN/env"
    mkdir -p "$SHOTS"
    PICKER_ARROW_X=${QVN_PICKER_ARROW_X:-701}
    say "walk: screenshots in $SHOTS"

    local login desk preview line
    login=$(wait_window "^Tallyvane" 60)
    xdotool windowfocus --sync "$login"
    sleep 0.5
    xdotool type --delay 40 clerk
    xdotool key Tab
    xdotool type --delay 40 clerk
    shot 1-login.png
    xdotool key Return
    desk=$(wait_window "^Test Desk" 30)
    wait_state login
    sleep 0.5
    shot 2-desk.png
    local before
    before=$(state_after login)
    check "the demo's listed delivery ticket is open" test "$(field "$before" 'type + " " + posted + " " + ticket_id')" = "DL P ORDER 1003"

    # Print Ticket: the preview offers Post & Print with the posting date.
    mark_printouts
    xdotool windowfocus --sync "$desk" key alt+p
    preview=$(wait_window "^Print Preview" 30)
    for i in $(seq 100); do grep -q '^PREVIEW' "$RUN/program.out" && break; sleep 0.1; done
    line=$(grep '^PREVIEW' "$RUN/program.out" | sed -n 1p)
    say "  $line"
    check "the first preview offers Post & Print" grep -q "caption=' Post & Print'" <<< "$line"
    check "the first preview shows the posting date" test -z "$(grep -o 'posting_date=hidden' <<< "$line")"
    pick_posting_date "$preview"
    shot 3-preview-post.png
    say "  posting date picked: $PICKED"
    xdotool mousemove --window "$preview" 52 13 click 1
    print_to_queue 4-print-dialog.png
    wait_gone "^Print Preview" 60
    answer_boxes 4b-after-print
    check "printing raised no message" test "$MESSAGES" = 0
    wait_state print
    local printed
    printed=$(state_after print)
    local id
    id=$(field "$printed" ticket_id)
    say "  after print: $(field "$printed" 'type+" "+posted+" "+printed+" "+ticket_id+" completed "+completed')"
    check "the ticket is posted, numbered and printed" test "$(field "$printed" 'type+posted+printed+str(ticket_no>0)')" = "DTTTTrue"
    check "the stock moved once" test "$(field "$printed" "[(s['on_hand'],s['sold'],s['allocated']) for s in stock]")" = \
        "$(field "$before" "[(s['on_hand']-s['quantity'],s['sold']+s['quantity'],s['allocated']-s['quantity']) for s in stock]")"
    check "the completion date is the picked posting date" test "$(field "$printed" 'completed[:10]')" = "$PICKED"
    local pdf
    pdf=$(new_printout "$id")
    check "cups-pdf wrote the posted ticket ($pdf)" test -n "$pdf"
    if [ -n "$pdf" ]; then
        check "three copies printed" test "$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')" = 3
        pdftoppm -png -r 60 -f 1 -l 1 "$pdf" "$RUN/printed" 2>/dev/null
        cp "$RUN/printed-1.png" "$SHOTS/5-printed-page.png"
        say "  shot $SHOTS/5-printed-page.png (look for $id on it)"
    fi

    # Email Ticket: the PDF goes to the sink.
    xdotool windowfocus --sync "$desk" key alt+e
    wait_state email
    answer_boxes 5b-after-email
    check "mailing raised no message" test "$MESSAGES" = 0
    sleep 0.5
    shot 5b-desk-after-email.png
    local mailed
    mailed=$(state_after email)
    check "the mail went out" test "$(field "$mailed" smtp_state)" = 0
    local msg=$RUN/sink/msg-0001.json
    for i in $(seq 50); do [ -f "$msg" ] && break; sleep 0.1; done
    check "the sink stored the message" test -f "$msg"
    if [ -f "$msg" ]; then
        /usr/bin/python3 - "$msg" "$RUN/mailed.pdf" <<'PY'
import base64, json, sys
m = json.load(open(sys.argv[1]))
a = m["attachments"][0] if m["attachments"] else {"name": "", "data": ""}
open(sys.argv[2], "wb").write(base64.b64decode(a["data"]))
print("  mail: to %s, subject %r, attachment %s" % (m["rcpt_tos"], dict(m["headers"]).get("Subject"), a["name"]),
      file=sys.stderr)
PY
        check "the attachment is the ticket's PDF" test "$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["attachments"][0]["name"])' "$msg")" = "$id.pdf"
        check "the mailed PDF shows the ticket number" grep -q "$id" <(pdftotext "$RUN/mailed.pdf" - 2>/dev/null)
        pdftoppm -png -r 60 -f 1 -l 1 "$RUN/mailed.pdf" "$RUN/mailed" 2>/dev/null && cp "$RUN/mailed-1.png" "$SHOTS/5c-mailed-page.png"
    fi

    # Reprint: no posting, the same number, the stock as it was.
    mark_printouts
    xdotool windowfocus --sync "$desk" key alt+r
    preview=$(wait_window "^Print Preview" 30)
    for i in $(seq 100); do [ "$(grep -c '^PREVIEW' "$RUN/program.out")" -ge 2 ] && break; sleep 0.1; done
    line=$(grep '^PREVIEW' "$RUN/program.out" | sed -n 2p)
    say "  $line"
    check "the reprint preview offers Print only" grep -q "caption=' Print'" <<< "$line"
    check "the reprint preview hides the posting date" grep -q 'posting_date=hidden' <<< "$line"
    shot 6-reprint-preview.png
    xdotool mousemove --window "$preview" 52 13 click 1
    print_to_queue 7-reprint-print-dialog.png
    wait_gone "^Print Preview" 60
    answer_boxes 7b-after-reprint
    check "reprinting raised no message" test "$MESSAGES" = 0
    wait_state reprint
    sleep 0.5
    shot 9-desk-end.png
    local again
    again=$(state_after reprint)
    check "the reprint keeps the number" test "$(field "$again" ticket_id)" = "$id"
    check "the reprint moves no stock" test "$(field "$again" stock)" = "$(field "$printed" stock)"
    pdf=$(new_printout "$id")
    check "cups-pdf wrote the reprint ($pdf)" test -n "$pdf"
    if [ -n "$pdf" ]; then
        pdftoppm -png -r 60 -f 1 -l 1 "$pdf" "$RUN/reprinted" 2>/dev/null
        cp "$RUN/reprinted-1.png" "$SHOTS/8-reprinted-page.png"
        say "  shot $SHOTS/8-reprinted-page.png"
    fi
    say "walk: $PASS passed, $FAILS failed"
    [ "$FAILS" = 0 ]
}

case "$ACTION" in
up) up ;;
walk) walk ;;
down) down ;;
all)
    up
    trap down EXIT
    walk
    ;;
*) fail "unknown action $ACTION" ;;
esac
