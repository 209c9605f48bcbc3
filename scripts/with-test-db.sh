#!/usr/bin/env bash
# Runs a command with a throwaway MariaDB holding the template database the
# tests copy from; the server is stopped and removed afterwards.
#   scripts/with-test-db.sh <port> <command> [args...]
# The port "auto" takes a free one, so that runs on one machine do not clash.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PORT="$1"
shift

# shellcheck source=scripts/ports.sh
source "$ROOT/scripts/ports.sh"
if [[ "$PORT" == auto ]]; then
    claim_free_port || { echo "with-test-db.sh: no free port outside the range of outgoing links; name one instead of auto" >&2; exit 1; }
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
