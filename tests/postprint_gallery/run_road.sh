#!/usr/bin/env bash
# The ticket's printing road walked as a user: a private CUPS with the QVN_PDF queue, an
# SMTP sink, Xvfb, and postprint_gallery on it; then xdotool logs in as clerk, opens the
# order desk from the warehouse menu's Ticket button, prints the demo's listed delivery
# ticket from D/T Check with a posting date, mails it from the reprint tab's menu and
# prints it again from the reprint tab, taking a screenshot at each step and checking what
# the printer, the sink and the server got.  The program's probe (RoadProbe.h) tells where
# the controls are and what the server holds after each step.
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
        port=$(sed -n 's/^PORT //p' "$RUN/sink.out" 2>/dev/null || true)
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
        "$PROGRAM" --smtp-port "$port" --state "$RUN/state.jsonl" --ask "$RUN/ask" --work "$RUN/work" > "$RUN/program.out" 2>&1 &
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
    rm -f "$RUN/env" "$RUN/sink.in" "$RUN/ask"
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

# One request to the program's probe (tab-separated words); prints its JSON answer.
ask() {
    local id i
    id=$(date +%s%N)
    (IFS=$'\t'; printf '%s\n' "$id	$*") > "$RUN/ask.tmp"
    mv "$RUN/ask.tmp" "$RUN/ask"
    for i in $(seq 300); do
        grep -F "\"id\":\"$id\"" "$RUN/state.jsonl" && return 0
        sleep 0.1
    done
    fail "the program did not answer '$*'"
}
# A Python expression over the fields of a JSON line (d is the whole line).
field() { /usr/bin/python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(eval(sys.argv[2], {"d": d}, d))' "$1" "$2"; }

# Sets X and Y to the centre of a probe answer's rectangle (or the point DX, DY from its
# top left); empty when the control was not found.
at() {
    eval "$(/usr/bin/python3 -c '
import json, sys
d = json.loads(sys.argv[1])
dx, dy = sys.argv[2], sys.argv[3]
if "x" not in d:
    print("X= Y=")
else:
    x = d["x"] + (int(dx) if dx else d["w"] // 2)
    y = d["y"] + (int(dy) if dy else d["h"] // 2)
    print("X=%d Y=%d" % (x, y))' "$1" "${2:-}" "${3:-}")"
}
# Waits until the named control shows, then points the mouse at it (at DX, DY when given).
point() {  # point NAME [DX DY]
    local i
    for i in $(seq 100); do
        at "$(ask where "$1")" "${2:-}" "${3:-}"
        [ -n "$X" ] && { xdotool mousemove "$X" "$Y"; sleep 0.2; return 0; }
        sleep 0.2
    done
    fail "no control '$1' on the screen"
}
click() { point "$@"; xdotool click 1; }
# Points at the row of a grid whose field has the value.
point_row() {  # point_row GRID FIELD VALUE
    local i
    for i in $(seq 50); do
        at "$(ask row "$1" "$2" "$3")"
        [ -n "$X" ] && { xdotool mousemove "$X" "$Y"; sleep 0.2; return 0; }
        sleep 0.2
    done
    fail "no row $2 = $3 in $1"
}

state() { ask state "$1"; }
# Waits until the window in front is the one named (a regular expression on its title).
wait_front() {  # wait_front REGEX [seconds]
    local i s
    for i in $(seq $((${2:-30} * 5))); do
        s=$(ask front)
        grep -Eq "$1" <<< "$(field "$s" window)" && return 0
        sleep 0.2
    done
    fail "the window in front is not '$1' but '$(field "$s" window)'"
}
# The probe's line for the n-th ticket preview, once its pages are there.
preview_line() {
    local i
    for i in $(seq 300); do
        grep -q "\"preview\":$1[,}]" "$RUN/state.jsonl" && { grep "\"preview\":$1[,}]" "$RUN/state.jsonl"; return 0; }
        sleep 0.1
    done
    fail "preview $1 did not show"
}
# Message boxes in front now: each pictured, its text said, answered with Enter; MESSAGES
# counts them.
answer_boxes() {
    local s n=0 i
    for i in $(seq 6); do
        s=$(ask front)
        if [ -z "$(field "$s" 'd.get("box", "")')" ]; then
            sleep 0.3
            continue
        fi
        n=$((n + 1))
        say "  message box: $(field "$s" box)"
        shot "$1-message-$n.png"
        xdotool key Return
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
page_picture() {  # page_picture PDF SHOT
    pdftoppm -png -r 60 -f 1 -l 1 "$1" "$RUN/page" 2>/dev/null
    cp "$RUN/page-1.png" "$SHOTS/$2"
    say "  shot $SHOTS/$2"
}

# The posting date: the calendar of the preview's date box, one day back with the keys.
pick_posting_date() {
    local box
    box=$(ask where FTDPostingDate)
    click FTDPostingDate "$(($(field "$box" w) - 8))" "$(($(field "$box" h) / 2))"
    sleep 1
    shot "$1"
    xdotool key Left
    sleep 0.3
    xdotool key Return
    sleep 0.5
    PICKED=$(date -d yesterday +%Y-%m-%d)
}

# The print dialog: QVN_PDF from the printer list, then OK.
print_to_queue() {
    wait_front '^Print$' 30
    sleep 0.3
    shot "$1"
    click cbxPrinters
    sleep 0.5
    xdotool key Down Return  # "Default" is first, QVN_PDF next
    sleep 0.5
    shot "${1%.png}-qvn-pdf.png"
    click btnOK
}

walk() {
    [ -f "$RUN/env" ] || fail "run '$0 up $RUN' first"
    . "$RUN/env"
    mkdir -p "$SHOTS"
    say "walk: screenshots in $SHOTS"

    # The login, then the warehouse menu at Nisku.
    local login
    for i in $(seq 600); do
        login=$(xdotool search --onlyvisible --name "^Tallyvane" 2>/dev/null | head -1 || true)
        [ -n "$login" ] && break
        sleep 0.1
    done
    [ -n "$login" ] || fail "no login window"
    xdotool windowfocus --sync "$login"
    sleep 0.5
    xdotool type --delay 40 clerk
    xdotool key Tab
    xdotool type --delay 40 clerk
    shot 1-login.png
    xdotool key Return
    wait_front '^Warehouse Menu' 30
    point_row GridWarehouses HOUSE_UNIQUENUM 1
    xdotool click 1
    sleep 0.5
    shot 2-menu.png

    # The group's Ticket button: the order desk on its listed tickets.
    click BtDTDT
    wait_front '^Order Desk' 30
    sleep 0.5
    local listed before
    listed=$(state desk)
    check "the desk opens on the listed tickets" test "$(field "$listed" page)" = Tab_DT
    shot 3-desk-listed.png
    point_row DBGridJobs TICKET_UNIQUENUM 1003
    xdotool click --repeat 2 --delay 80 1
    sleep 1
    before=$(state dtcheck)
    check "the listed ticket opens on D/T Check" test "$(field "$before" page)" = Tab_DTCheck
    check "it is the demo's listed delivery ticket" \
        test "$(field "$before" 'type + " " + posted + " " + ticket_id')" = "DL P ORDER 1003"
    shot 4-desk-dtcheck.png

    # Print: the preview offers Post & Print with the posting date.
    mark_printouts
    click BtPrint
    local line
    line=$(preview_line 1)
    say "  $line"
    check "the first preview offers Post & Print" test "$(field "$line" caption)" = " Post & Print"
    check "the first preview shows the posting date" test "$(field "$line" posting_date)" != hidden
    sleep 0.5
    shot 5-preview-post.png
    pick_posting_date 5a-posting-calendar.png
    shot 5b-posting-date-picked.png
    say "  posting date picked: $PICKED"
    click FBtnPrint
    print_to_queue 6-print-dialog.png
    wait_front '^Order Desk' 60
    answer_boxes 6b-after-print
    check "printing raised no message" test "$MESSAGES" = 0
    local printed id
    printed=$(state print)
    id=$(field "$printed" ticket_id)
    say "  after print: $(field "$printed" 'type+" "+posted+" "+printed+" "+ticket_id+" completed "+completed')"
    check "the ticket is posted, numbered and printed" test "$(field "$printed" 'type+posted+printed+str(ticket_no>0)')" = "DTTTTrue"
    check "the stock moved once" test "$(field "$printed" "[(s['on_hand'],s['sold'],s['allocated']) for s in stock]")" = \
        "$(field "$before" "[(s['on_hand']-s['quantity'],s['sold']+s['quantity'],s['allocated']-s['quantity']) for s in stock]")"
    check "the completion date is the picked posting date" test "$(field "$printed" 'completed[:10]')" = "$PICKED"
    check "the desk is back on the listed tickets" test "$(field "$printed" page)" = Tab_DT
    shot 7-desk-after-print.png
    local pdf
    pdf=$(new_printout "$id")
    check "cups-pdf wrote the posted ticket ($pdf)" test -n "$pdf"
    if [ -n "$pdf" ]; then
        check "three copies printed" test "$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')" = 3
        page_picture "$pdf" 7b-printed-page.png
    fi

    # The reprint tab: the posted ticket selected, e-mailed through the tab's popup menu.
    click Tab_Reprint
    sleep 1
    check "the reprint tab shows" test "$(field "$(state reprint-tab)" page)" = Tab_Reprint
    point_row DBGridReprint TICKET_UNIQUENUM 1003
    xdotool click 1
    sleep 0.5
    xdotool click 3
    point "Email Selected Tickets"
    shot 8-reprint-menu.png
    xdotool click 1
    wait_front 'Enter Email Address' 30
    sleep 0.3
    xdotool type --delay 20 "The delivery ticket for the rig"
    shot 8b-email-address.png
    click BTOk
    sleep 0.5
    local box
    box=$(ask front)
    check "the desk asks before mailing" test "$(field "$box" 'd.get("box", "")')" = "Attempting to Email 1 selected tickets"
    shot 8c-email-question.png
    xdotool key Return
    local msg=$RUN/sink/msg-0001.json
    for i in $(seq 100); do [ -f "$msg" ] && break; sleep 0.1; done
    wait_front '^Order Desk' 60
    answer_boxes 8d-after-email
    check "mailing raised no message" test "$MESSAGES" = 0
    local mailed
    mailed=$(state email)
    shot 9-desk-after-email.png
    check "the mail went out" test "$(field "$mailed" smtp_state)" = 0
    check "the mail posts nothing" test "$(field "$mailed" 'type+posted+printed+ticket_id')" = "DTTT$id"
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
        check "the sink got one message" test "$(ls "$RUN/sink" | grep -c '^msg-')" = 1
        check "the mail goes to the address the dialog showed" test "$(field "$(cat "$msg")" 'rcpt_tos')" = "['office@site.test']"
        check "the mail carries the typed comment" grep -q "The delivery ticket for the rig" <<< "$(field "$(cat "$msg")" text)"
        check "the attachment is the ticket's PDF" test "$(field "$(cat "$msg")" 'attachments[0]["name"]')" = "$id.pdf"
        check "the mailed PDF shows the ticket number" grep -q "${id#PD}" <(pdftotext "$RUN/mailed.pdf" - 2>/dev/null)
        [ -s "$RUN/mailed.pdf" ] && page_picture "$RUN/mailed.pdf" 9b-mailed-page.png
    fi

    # A reprint from the reprint tab: no posting, the same number, the stock as it was.
    mark_printouts
    point_row DBGridReprint TICKET_UNIQUENUM 1003
    xdotool click --repeat 2 --delay 80 1
    line=$(preview_line 2)
    say "  $line"
    check "the reprint preview offers Print only" test "$(field "$line" caption)" = " Print"
    check "the reprint preview hides the posting date" test "$(field "$line" posting_date)" = hidden
    sleep 0.5
    shot 10-reprint-preview.png
    click FBtnPrint
    print_to_queue 11-reprint-print-dialog.png
    wait_front '^Order Desk' 60
    answer_boxes 11b-after-reprint
    check "reprinting raised no message" test "$MESSAGES" = 0
    local again
    again=$(state reprint)
    shot 12-desk-after-reprint.png
    check "the reprint keeps the number" test "$(field "$again" ticket_id)" = "$id"
    check "the reprint moves no stock" test "$(field "$again" stock)" = "$(field "$printed" stock)"
    pdf=$(new_printout "$id")
    check "cups-pdf wrote the reprint ($pdf)" test -n "$pdf"
    [ -n "$pdf" ] && page_picture "$pdf" 12b-reprinted-page.png
    say "walk: $PASS passed, $FAILS failed"
    [ "$FAILS" = 0 ]
}

case "$ACTION" in
up) up ;;
walk) walk ;;
down) down ;;
all)
    trap down EXIT  # a failed start leaves nothing behind either
    up
    walk
    ;;
*) fail "unknown action $ACTION" ;;
esac
