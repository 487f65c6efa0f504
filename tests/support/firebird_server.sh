#!/usr/bin/env bash
# Runs a Firebird server of its own for the tests: its own configuration, security
# database, lock folder and port, all under one folder, started by hand (no system
# service is touched or needed).
#
#   firebird_server.sh start DIR [PORT]   prints "started PID on PORT" once it listens
#   firebird_server.sh stop DIR
#
# Without PORT a free one is taken. DIR/address holds "127.0.0.1/PORT" (databases it
# serves are reached as 127.0.0.1/PORT:/path) and DIR/password the SYSDBA password made
# for this run; tests/support/TestServer reads both when QVN_TEST_FIREBIRD names DIR.
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}

engine_root() {
  for r in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 \
           /usr/lib/firebird/3.0 /opt/firebird; do
    [ -r "$r/plugins/libEngine12.so" ] && { echo "$r"; return; }
  done
  echo "firebird_server: no Firebird 3 engine found" >&2
  exit 1
}

stop() {
  if [ -f "$dir/firebird.pid" ]; then
    pid=$(cat "$dir/firebird.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/firebird.pid" "$dir/address" "$dir/password"
  fi
}

case "$cmd" in
start)
  given_port=${3:-}
  server=/usr/sbin/firebird
  [ -x "$server" ] || { echo "firebird_server: $server missing (package firebird3.0-server)" >&2; exit 1; }
  stop
  rm -rf "$dir"
  mkdir -p "$dir/root" "$dir/lock" "$dir/data"
  chmod 777 "$dir/data"
  root=$(engine_root)
  # The engine finds its messages, plugins and character sets under its root; only the
  # configuration is ours.
  for f in firebird.msg intl lib plugins UDF plugins.conf fbintl.conf; do
    [ -e "$root/$f" ] && ln -s "$root/$f" "$dir/root/$f"
  done
  [ -e "$dir/root/fbintl.conf" ] || ln -s /etc/firebird/3.0/fbintl.conf "$dir/root/fbintl.conf" 2>/dev/null || true
  : > "$dir/root/databases.conf"
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
  write_conf() {
    cat > "$dir/root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
GCPolicy = cooperative
UdfAccess = None
CONF
  }
  write_conf 0
  # The security database, made as the package makes it, with a SYSDBA of this run.
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  {
    echo "CREATE DATABASE '$dir/security3.fdb' DEFAULT CHARACTER SET UTF8;"
    cat /usr/share/firebird/3.0/security.sql
    echo "COMMIT;"
    echo "CREATE USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;"
    echo "COMMIT;"
  } | isql-fb -q -b -user SYSDBA > "$dir/security.log" 2>&1 || {
    echo "firebird_server: the security database could not be made:" >&2
    cat "$dir/security.log" >&2
    exit 1
  }
  # A free port is taken by trying: another program may take the one we saw free.
  attempts=5
  [ -n "$given_port" ] && attempts=1
  for _ in $(seq "$attempts"); do
    port=$given_port
    if [ -z "$port" ]; then
      for _ in $(seq 50); do
        port=$(( 20000 + RANDOM % 20000 ))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
      done
    fi
    write_conf "$port"
    setsid "$server" < /dev/null > "$dir/firebird.log" 2>&1 &
    echo $! > "$dir/firebird.pid"
    for _ in $(seq 200); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "127.0.0.1/$port" > "$dir/address"
        (umask 077; echo "$password" > "$dir/password")
        echo "started $(cat "$dir/firebird.pid") on $port"
        exit 0
      fi
      kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "firebird_server: the server did not listen on $port:" >&2
    cat "$dir/firebird.log" >&2
    stop
  done
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start DIR [PORT] | stop DIR" >&2
  exit 2
  ;;
esac
