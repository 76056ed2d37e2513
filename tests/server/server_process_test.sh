#!/usr/bin/env bash
# Whole-process run of halvicor-server on loopback: a bad command line exits 2 with the usage; a good
# one listens, logs to standard error, and stops cleanly on SIGTERM. Bounded to a few seconds.
#   server_process_test.sh SERVER
set -euo pipefail
server=$1
log=$(mktemp)
data=$(mktemp -d)
trap 'rm -rf "$log" "$data"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT

for bad in "--listen 127.0.0.1" "--listen :80" "--listen 127.0.0.1:65536" "--max-peers 0" "--reconnect-grace 601" "--reconnect-grace x" "--frobnicate"; do
    set +e
    # shellcheck disable=SC2086
    "$server" $bad 2>"$log"
    rc=$?
    set -e
    [ "$rc" -eq 2 ] || { echo "FAIL: '$bad' exited $rc, not 2"; exit 1; }
    grep -q '^usage: halvicor-server' "$log" || { echo "FAIL: '$bad' printed no usage"; exit 1; }
done

"$server" --listen 127.0.0.1:0 --services 127.0.0.1:0 --data-dir "$data" --health 127.0.0.1:0 2>"$log" &
pid=$!
for _ in $(seq 50); do
    grep -q 'listening on 127.0.0.1:' "$log" && break
    sleep 0.1
done
grep -q 'listening on 127.0.0.1:[1-9]' "$log" || { echo "FAIL: no listening line"; cat "$log"; exit 1; }
# The services' certificate and key were made in the data folder, the key for the owner only; the
# health endpoint answers with the counters.
[ "$(stat -c %a "$data/server-key.pem")" = 600 ] || { echo "FAIL: the key is not the owner's alone"; exit 1; }
health_port=$(sed -n 's/.*"event":"health_listening","address":"127.0.0.1:\([0-9]*\)".*/\1/p' "$log")
[ -n "$health_port" ] || { echo "FAIL: no health_listening line"; cat "$log"; exit 1; }
exec 3<>"/dev/tcp/127.0.0.1/$health_port"
printf 'GET /health HTTP/1.0\r\n\r\n' >&3
answer=$(timeout 5 cat <&3 || true)
exec 3<&-
case "$answer" in
    "HTTP/1.1 200 OK"*'"status":"ok"'*'"relay_peers":0'*) ;;
    *) echo "FAIL: the health endpoint answered: $answer"; exit 1 ;;
esac
kill -TERM "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after SIGTERM"; exit 1; fi
set +e
wait "$pid"
rc=$?
set -e
pid=
[ "$rc" -eq 0 ] || { echo "FAIL: exited $rc after SIGTERM"; cat "$log"; exit 1; }
grep -q 'halvicor-server: stopped' "$log" || { echo "FAIL: no stopped line"; cat "$log"; exit 1; }
echo "ok"
