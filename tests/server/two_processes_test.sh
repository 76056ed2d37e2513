#!/usr/bin/env bash
# An online battle between two game processes through one halvicor-server, all on loopback: the
# server on a free port, the master's script, then the guest's once the master's output shows MARKER
# (its room exists), then a SIGTERM to the server, which must stop cleanly. Every wait is bounded;
# whatever is left running is stopped at the end, also on failure.
#   two_processes_test.sh SERVER GAME ASSETS SCRIPTS_DIR NAME MARKER [STORE]
# runs SCRIPTS_DIR/NAME_master.hcs and SCRIPTS_DIR/NAME_guest.hcs. With STORE (a PostgreSQL URI) two
# servers share it and each game process is given its own: the master the first, the guest the second.
set -euo pipefail
server=$1 game=$2 assets=$3 scripts=$4 name=$5 marker=$6 store=${7:-}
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
server_pids=() ports=()
start_server() {  # NAME: data in $work/NAME-data, log in $work/NAME.log
    local args=(--listen 127.0.0.1:0 --app-id halvicor --data-dir "$work/$1-data")
    [ -z "$store" ] || args+=(--store "$store")
    "$server" "${args[@]}" 2>"$work/$1.log" &
    server_pids+=($!)
    pids+=($!)
    local port=
    for _ in $(seq 100); do
        port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/$1.log")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "FAIL: the server $1 did not start"; cat "$work/$1.log"; exit 1; }
    ports+=($port)
}
if [ -z "$store" ]; then
    start_server server
    servers=(server server)
else
    start_server server-a
    start_server server-b
    servers=(server-a server-b)
fi

run() {  # ROLE INDEX: the game process of ROLE, given server INDEX
    timeout 120 "$game" --headless --assets "$assets" --server "127.0.0.1:${ports[$2]:-${ports[0]}}" \
        --server-cert "$work/${servers[$2]}-data/server-cert.pem" \
        --script "$scripts/${name}_$1.hcs" >"$work/$1.out" 2>"$work/$1.err"
}
run master 0 &
master=$!
pids+=($master)
for _ in $(seq 600); do
    grep -qF -- "$marker" "$work/master.out" 2>/dev/null && break
    kill -0 "$master" 2>/dev/null || break
    sleep 0.05
done
grep -qF -- "$marker" "$work/master.out" || { echo "FAIL: the master made no room"; cat "$work/master.out"; tail -20 "$work/master.err"; exit 1; }

status=0
run guest 1 || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the guest's script (status $status)"; cat "$work/guest.out"; tail -20 "$work/guest.err"; status=1; }
mstatus=0
wait "$master" || mstatus=$?
[ "$mstatus" -eq 0 ] || { echo "FAIL: the master's script (status $mstatus)"; cat "$work/master.out"; tail -20 "$work/master.err"; status=1; }
[ "$status" -eq 0 ] || { for s in "${servers[@]}"; do tail -20 "$work/$s.log"; done; exit 1; }

# Each server stops cleanly on SIGTERM, within a few seconds.
for i in "${!server_pids[@]}"; do
    pid=${server_pids[$i]} log="$work/${servers[$i]}.log"
    kill -TERM "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { echo "FAIL: the server still runs 10 s after SIGTERM"; exit 1; }
    srv=0
    wait "$pid" || srv=$?
    [ "$srv" -eq 0 ] || { echo "FAIL: the server exited $srv after SIGTERM"; tail -20 "$log"; exit 1; }
    grep -q 'halvicor-server: stopped' "$log" || { echo "FAIL: no stopped line"; tail -20 "$log"; exit 1; }
done

tail -1 "$work/master.out"
tail -1 "$work/guest.out"
echo "ok in $((SECONDS - started)) s"
