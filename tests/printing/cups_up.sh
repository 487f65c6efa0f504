#!/bin/sh
# Starts a private CUPS scheduler in DIR with two cups-pdf queues, so that printing
# tests leave the machine's own CUPS alone: QVN_PDF (the default; its PPD knows no
# paper trays) and QVN_TRAYS (the same PPD with the trays Tray1 and Tray2).
#   cups_up.sh DIR      start; prints the CUPS_SERVER value (DIR/cups.sock) on success
#   cups_up.sh DIR stop stop the scheduler started in DIR
# cups-pdf writes each job to the Out folder of /etc/cups/cups-pdf.conf (~/PDF of the
# job's user, taken from the password file).
set -eu
DIR=$1
if [ "${2:-}" = stop ]; then
    [ -f "$DIR/cupsd.pid" ] || exit 0
    PID=$(cat "$DIR/cupsd.pid")
    kill "$PID" 2>/dev/null || exit 0
    # gone before the caller removes DIR
    i=0
    while kill -0 "$PID" 2>/dev/null && [ $i -lt 50 ]; do
        i=$((i + 1))
        sleep 0.1
    done
    exit 0
fi
for tool in cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool" >&2; exit 2; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "missing cups-pdf backend" >&2; exit 2; }
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$PPD" ] || { echo "missing $PPD" >&2; exit 2; }

# cups-pdf makes its spool folder and the user's output folder on first use; a backend
# that loses the race to make one ("File exists": the first jobs of two schedulers at
# once, as the parallel suite gives on a fresh machine) cancels its job.  Made here
# first, where two scripts at once cannot fail (mkdir -p).
CONF=/etc/cups/cups-pdf.conf
conf_value() { sed -n "s/^$1[[:space:]]\{1,\}//p" "$CONF" 2>/dev/null | tail -n 1; }
SPOOL=$(conf_value Spool)
SPOOL=${SPOOL:-/var/spool/cups-pdf/SPOOL}
OUT=$(conf_value Out)
[ -n "$OUT" ] || OUT='/var/spool/cups-pdf/${USER}'
USER_NAME=$(id -un)
USER_HOME=$(getent passwd "$USER_NAME" | cut -d: -f6)
OUT=$(printf '%s' "$OUT" | sed "s|\${HOME}|$USER_HOME|g; s|\${USER}|$USER_NAME|g")
if [ ! -d "$SPOOL" ]; then
    mkdir -p -m 0751 "$SPOOL" 2>/dev/null && chgrp lpadmin "$SPOOL" 2>/dev/null || true
fi
mkdir -p -m 0700 "$OUT" 2>/dev/null || true

mkdir -p "$DIR/etc/ppd" "$DIR/spool/tmp" "$DIR/cache" "$DIR/state" "$DIR/log"
chmod 0755 "$DIR" "$DIR/etc" "$DIR/spool" "$DIR/cache" "$DIR/state" "$DIR/log"
chmod 1777 "$DIR/spool/tmp"
SOCK="$DIR/cups.sock"
cat > "$DIR/etc/cupsd.conf" <<CONF
Listen $SOCK
LogLevel warn
# job control files written at once, for the tests that read a job's attributes
DirtyCleanInterval 0
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$DIR/etc/cups-files.conf" <<CONF
ServerRoot $DIR/etc
RequestRoot $DIR/spool
TempDir $DIR/spool/tmp
CacheDir $DIR/cache
StateDir $DIR/state
ErrorLog $DIR/log/error_log
AccessLog $DIR/log/access_log
PageLog $DIR/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Sandboxing Relaxed
SystemGroup root lpadmin
CONF
: > "$DIR/etc/printers.conf"

cupsd -f -c "$DIR/etc/cupsd.conf" -s "$DIR/etc/cups-files.conf" >"$DIR/log/cupsd.out" 2>&1 &
echo $! > "$DIR/cupsd.pid"
export CUPS_SERVER="$SOCK"
i=0
# lpstat -r exits 0 also when nobody listens: wait for the socket and its answer.
until [ -S "$SOCK" ] && LC_ALL=C lpstat -r 2>/dev/null | grep -q "is running"; do
    i=$((i + 1))
    if [ $i -gt 300 ] || ! kill -0 "$(cat "$DIR/cupsd.pid")" 2>/dev/null; then
        echo "cupsd did not start:" >&2
        cat "$DIR/log/cupsd.out" "$DIR/log/error_log" >&2 2>/dev/null || true
        exit 3
    fi
    sleep 0.1
done
lpadmin -p QVN_PDF -E -v cups-pdf:/ -P "$PPD" >&2
{
    cat "$PPD"
    cat <<'TRAYS'
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: ""
*InputSlot Tray2/Tray 2: ""
*CloseUI: *InputSlot
TRAYS
} > "$DIR/etc/trays.ppd"
lpadmin -p QVN_TRAYS -E -v cups-pdf:/ -P "$DIR/etc/trays.ppd" >&2
lpadmin -d QVN_PDF >&2
echo "$SOCK"
