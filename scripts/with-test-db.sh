#!/usr/bin/env bash
# Runs a command with a throwaway MariaDB holding the template database the
# tests copy from; the server is stopped and removed afterwards.
#   scripts/with-test-db.sh <port> <command> [args...]
# The port "auto" takes a free one, so that runs on one machine do not clash.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PORT="$1"
shift

# Takes a free port outside the range the kernel hands to outgoing links (a
# client socket could otherwise take it while the server is down), claimed by
# the lock file the restartable test servers use, so that runs at the same time
# choose others. The lock stays with this shell and the server it starts.
claim_free_port() {
    local low=32768 high=60999 first=10000 last=65535 span offset i p
    { read -r low high </proc/sys/net/ipv4/ip_local_port_range; } 2>/dev/null || true
    span=$((last - first + 1))
    offset=$(((RANDOM << 15 | RANDOM) % span))
    for ((i = 0; i < span; i++)); do
        p=$((first + (offset + i) % span))
        ((p < low || p > high)) || continue
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue
        { exec {PORT_LOCK}>>"/tmp/desk-spare-port-$p.lock"; } 2>/dev/null || continue
        if flock -n "$PORT_LOCK" && ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            PORT="$p"
            return 0
        fi
        exec {PORT_LOCK}>&-
    done
    echo "with-test-db.sh: no free port outside $low-$high; name one instead of auto" >&2
    exit 1
}
if [[ "$PORT" == auto ]]; then
    claim_free_port
    echo "with-test-db.sh: the test server takes the free port $PORT"
fi
DATADIR="$(mktemp -d /tmp/desk-test-db.XXXXXX)"
export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
cleanup() {
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true
    rm -rf "$DATADIR"
}
trap cleanup EXIT
"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT"
"$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" desk_template
# The same tables without the site upgrade, for tests of a site that never ran it.
"$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" desk_plain --plain
export DESK_TEST_DB_HOST=127.0.0.1 DESK_TEST_DB_PORT="$PORT" DESK_TEST_DB_USER=root
export DESK_TEST_DB_PASSWORD="$TANDRO_DB_PASSWORD" DESK_TEST_DB_TEMPLATE=desk_template
export DESK_TEST_DB_PLAIN_TEMPLATE=desk_plain
export QT_QPA_PLATFORM=offscreen
"$@"
