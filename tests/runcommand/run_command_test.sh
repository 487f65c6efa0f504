#!/usr/bin/env bash
# The run command itself on a port other than 9000: a scripted user logs in through the
# real qvn that scripts/run.sh starts, while second runs against the same folder or port
# are refused with a sentence and leave the first run's files alone.  A zoom change and a
# rollback restart qvn: the run keeps its server until the restarted qvn has ended, and
# that one reaches the server on the same port.  Without a display the run says so.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/qvn-runcommand.XXXXXX)
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  touch "$work/release"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  [ -f "$work/data/thinserver.log" ] && { echo "--- thinserver.log"; cat "$work/data/thinserver.log"; }
  exit 1
}
expect_in() { grep -qF -- "$2" "$1" || fail "$(basename "$1") lacks: $2"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "$(basename "$1") holds: $2"; }
# A free port below the system's ephemeral range: the runs reuse it for minutes, and the
# servers of tests running beside this one take ephemeral ports meanwhile.
free_port() {
  python3 - <<'PY'
import random, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
for port in random.sample(range(10000, max(10001, low)), 200):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
PY
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run"
export QVN_SKIP_BUILD=1 QT_QPA_PLATFORM=offscreen QT_QPA_GENERIC_PLUGINS=qvnscripteduser
export QVN_SCRIPT_USER=CLERK QVN_SCRIPT_PASSWORD=CLERK
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/fblock}"
mkdir -p "$HOME" "$FIREBIRD_LOCK"
mkdir -m 700 "$XDG_RUNTIME_DIR"
port=$(free_port)
other=$(free_port)
[ "$port" != 9000 ] && [ "$other" != 9000 ] && [ "$port" != "$other" ] || fail "no two free ports but 9000"
data="$work/data"
run() { QVN_DATA_DIR="$1" QVN_PORT="$2" timeout 300 "$root/scripts/run.sh"; }
count() { grep -cF -- "$2" "$1"; }

# Without a display qvn could only abort: the run says what it needs and starts nothing.
for platform in unset "" xcb "wayland;xcb"; do
  if [ "$platform" = unset ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QVN_DATA_DIR="$data" QVN_PORT="$port" \
      "$root/scripts/run.sh" >"$work/nodisplay.out" 2>&1
  else
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" QVN_DATA_DIR="$data" QVN_PORT="$port" \
      "$root/scripts/run.sh" >"$work/nodisplay.out" 2>&1
  fi
  rc=$?
  [ "$rc" = 1 ] || fail "without a display ($platform) the run ended with $rc"
  expect_in "$work/nodisplay.out" "qvn is a desktop program: it needs a display"
  expect_in "$work/nodisplay.out" "xvfb-run scripts/run.sh"
  expect_not_in "$work/nodisplay.out" "platform plugin"
  expect_not_in "$work/nodisplay.out" "scripted user"
done
[ -e "$data" ] && fail "a run without a display made $data"
rm -f "$work/nodisplay.out"

# The first run builds the demo database and stays logged in until released.
QVN_SCRIPT_HOLD="$work/release" run "$data" "$port" >"$work/first.out" 2>&1 &
first=$!
for _ in $(seq 1 1500); do
  grep -q "scripted user: menu:" "$work/first.out" && break
  kill -0 "$first" 2>/dev/null || fail "the first run ended before the menu showed"
  sleep 0.2
done
expect_in "$work/first.out" "First run: building the demo database $data/demo.fdb"
expect_in "$work/first.out" "Demo database ready."
expect_in "$work/first.out" "scripted user: menu: Warehouse Menu"
expect_in "$data/thinserver.log" "login of 'CLERK' from 127.0.0.1 with 'QVN'"
before=$(cd "$data" && md5sum thinserver.log run.lock && ls)

# A second run on the same folder, with its port or another, and one on the taken port.
run "$data" "$port" >"$work/same.out" 2>&1 && fail "a second run on the same folder started"
run "$data" "$other" >"$work/folder.out" 2>&1 && fail "a second run on the same folder and another port started"
run "$work/data2" "$port" >"$work/port.out" 2>&1 && fail "a run on a taken port started"
for f in same folder; do
  expect_in "$work/$f.out" "QVN is already running from $data (its server on 127.0.0.1:$port, log $data/thinserver.log)."
done
expect_in "$work/port.out" "Port $port on 127.0.0.1 is already taken by another program"
for f in same folder port; do
  expect_not_in "$work/$f.out" '"lock" operation'
  expect_not_in "$work/$f.out" "I/O error"
  expect_not_in "$work/$f.out" "scripted user"
done
[ -e "$work/data2/demo.fdb" ] && fail "the run on a taken port built a database"
after=$(cd "$data" && md5sum thinserver.log run.lock && ls)
[ "$before" = "$after" ] || fail "the second runs touched the first run's files: $before // $after"

# Released, the first run logs off, ends the program and its server.
touch "$work/release"
wait "$first"
rc=$?
first=""
[ "$rc" = 0 ] || fail "the first run ended with $rc"
expect_in "$work/first.out" "scripted user: logged off"
expect_not_in "$work/first.out" "gave up"
boxes=$(grep "scripted user: box:" "$work/first.out" | sed 's/^scripted user: box: //')
expected=$'Do you want to print tickets and reports in color?\nYou can change the color or B/W printing mode anytime on this Logon Screen under \'Printer Setup\''
[ "$boxes" = "$expected" ] || fail "unexpected boxes: $boxes"
(: <>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "the server still listens after the run"

# Again on the built database: no building line, the previous log kept.
run "$data" "$other" >"$work/again.out" 2>&1 || fail "the run on the built database failed"
expect_not_in "$work/again.out" "First run"
expect_not_in "$work/again.out" "box:"
expect_in "$work/again.out" "scripted user: menu: Warehouse Menu"
expect_in "$data/thinserver.log" "login of 'CLERK' from 127.0.0.1 with 'QVN'"
expect_in "$data/thinserver.log.1" "listening on 127.0.0.1:$port"
expect_in "$data/thinserver.log" "listening on 127.0.0.1:$other"

# A demo database of another version (an older one wrote no key and cannot log anyone in)
# is set aside as it was and built anew; the run logs in on the new one.
rm -f "$data/demo.schema"
old_db=$(md5sum <"$data/demo.fdb")
run "$data" "$other" >"$work/older.out" 2>&1 || fail "the run on an older version's database failed"
expect_in "$work/older.out" "The demo database was made by another version of QVN; it is kept in $data/before-"
expect_in "$work/older.out" "First run: building the demo database $data/demo.fdb"
expect_in "$work/older.out" "scripted user: menu: Warehouse Menu"
kept=$(ls -d "$data"/before-*)
[ "$(md5sum <"$kept/demo.fdb")" = "$old_db" ] || fail "the older database was not kept as it was"
[ -f "$kept/archive2023.fdb" ] || fail "the older archive was not set aside with it"
run "$data" "$other" >"$work/newer.out" 2>&1 || fail "the run after the rebuild failed"
expect_not_in "$work/newer.out" "another version"
expect_not_in "$work/newer.out" "First run"

# A restarted qvn: the run ends with the restarted copy, which logged in on the same port,
# and the server is stopped after it.
restarted() {
  local out=$1 how=$2 logins=$3 next after
  next=$(grep "scripted user: started:" "$out" | tail -n 1)
  [ "$next" = "scripted user: started: $how" ] || fail "$(basename "$out"): the restarted qvn started with: $next"
  [ "$(count "$out" "scripted user: started:")" = 2 ] || fail "$(basename "$out"): not one restart"
  after=$(awk '/scripted user: started:/ { seen = "" } { seen = seen $0 "\n" } END { printf "%s", seen }' "$out")
  grep -qF "scripted user: menu: Warehouse Menu" <<<"$after" || fail "$(basename "$out"): the restarted qvn did not reach the menu"
  grep -qF "scripted user: logged off" <<<"$after" || fail "$(basename "$out"): the restarted qvn did not log off"
  [ "$(count "$data/thinserver.log" "login of 'CLERK' from 127.0.0.1 with 'QVN'")" = "$logins" ] || fail "not $logins logins on port $port"
  expect_not_in "$out" "Internet connectivity"
  expect_not_in "$out" "gave up"
  (: <>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "the server still listens after the restarted run"
}
QVN_SCRIPT_ZOOM=125 run "$data" "$port" >"$work/zoom.out" 2>&1 || fail "the run with a zoom change failed"
expect_in "$work/zoom.out" "scripted user: zoom 125 in"
restarted "$work/zoom.out" "1 RESTART ZOOM IPAddress=127.0.0.1 Port=$port" 2
for p in $(pgrep -x qvn); do
  tr '\0' ' ' <"/proc/$p/cmdline" | grep -qF "Port=$port" && fail "a qvn of the run outlived it"
done

# The rollback: the program's previous copy beside it, in a build folder of the test's own.
bin="$work/bin"
mkdir -p "$bin/app" "$bin/server"
ln -s "$QVN_BUILD_DIR/server/thinserver" "$bin/server/thinserver"
for f in qvn qvn.OLD; do
  ln "$QVN_BUILD_DIR/app/qvn" "$bin/app/$f" 2>/dev/null || cp "$QVN_BUILD_DIR/app/qvn" "$bin/app/$f"
done
QVN_BUILD_DIR="$bin" QVN_SCRIPT_ROLLBACK=1 run "$data" "$port" >"$work/rollback.out" 2>&1 || fail "the run with a rollback failed"
expect_in "$work/rollback.out" "scripted user: rollback: qvn V1.0"
expect_in "$work/rollback.out" "box: Do you want to rollback this program to qvn V1.0 ?"
restarted "$work/rollback.out" "IPAddress=127.0.0.1 Port=$port" 1
[ -e "$bin/app/qvn.NEW" ] && [ ! -e "$bin/app/qvn.OLD" ] || fail "the rollback did not put the previous copy in place"
echo "run command: logged in on ports $port and $other; second runs refused; zoom and rollback restarts kept the server"
