#!/usr/bin/env bash
# An online battle between two game processes through one halvicor-server, all on loopback: the
# server on a free port, the master's script, then the guest's once the master's output shows MARKER
# (its room exists), then a SIGTERM to the server, which must stop cleanly. Every wait is bounded;
# whatever is left running is stopped at the end, also on failure.
#   two_processes_test.sh SERVER GAME ASSETS SCRIPTS_DIR NAME MARKER
# runs SCRIPTS_DIR/NAME_master.hcs and SCRIPTS_DIR/NAME_guest.hcs.
set -euo pipefail
server=$1 game=$2 assets=$3 scripts=$4 name=$5 marker=$6
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
started=$SECONDS

# The accounts and other services listen on the same port number over TLS, with a certificate the
# server makes in its data folder; the games are given that certificate to trust.
"$server" --listen 127.0.0.1:0 --app-id halvicor --data-dir "$work/server-data" 2>"$work/server.log" &
server_pid=$!
pids+=($server_pid)
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the server did not start"; cat "$work/server.log"; exit 1; }

run() {  # ROLE
    timeout 120 "$game" --headless --assets "$assets" --server "127.0.0.1:$port" \
        --server-cert "$work/server-data/server-cert.pem" \
        --script "$scripts/${name}_$1.hcs" >"$work/$1.out" 2>"$work/$1.err"
}
run master &
master=$!
pids+=($master)
for _ in $(seq 600); do
    grep -qF -- "$marker" "$work/master.out" 2>/dev/null && break
    kill -0 "$master" 2>/dev/null || break
    sleep 0.05
done
grep -qF -- "$marker" "$work/master.out" || { echo "FAIL: the master made no room"; cat "$work/master.out"; tail -20 "$work/master.err"; exit 1; }

status=0
run guest || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the guest's script (status $status)"; cat "$work/guest.out"; tail -20 "$work/guest.err"; status=1; }
mstatus=0
wait "$master" || mstatus=$?
[ "$mstatus" -eq 0 ] || { echo "FAIL: the master's script (status $mstatus)"; cat "$work/master.out"; tail -20 "$work/master.err"; status=1; }
[ "$status" -eq 0 ] || { tail -20 "$work/server.log"; exit 1; }

# The server stops cleanly on SIGTERM, within a few seconds.
kill -TERM "$server_pid"
for _ in $(seq 100); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$server_pid" 2>/dev/null && { echo "FAIL: the server still runs 10 s after SIGTERM"; exit 1; }
srv=0
wait "$server_pid" || srv=$?
[ "$srv" -eq 0 ] || { echo "FAIL: the server exited $srv after SIGTERM"; tail -20 "$work/server.log"; exit 1; }
grep -q 'halvicor-server: stopped' "$work/server.log" || { echo "FAIL: no stopped line"; tail -20 "$work/server.log"; exit 1; }

tail -1 "$work/master.out"
tail -1 "$work/guest.out"
echo "ok in $((SECONDS - started)) s"
