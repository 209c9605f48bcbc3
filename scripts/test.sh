#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway MariaDB, runs every test
# with Qt's offscreen platform, stops the server and fails when a test fails.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh"

DATADIR="$(mktemp -d /tmp/desk-test-db.XXXXXX)"
PORT="${DESK_TEST_DB_PORT:-3417}"
export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
cleanup() {
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true
    rm -rf "$DATADIR"
}
trap cleanup EXIT
"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT"
"$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" desk_template

export DESK_TEST_DB_HOST=127.0.0.1 DESK_TEST_DB_PORT="$PORT" DESK_TEST_DB_USER=root
export DESK_TEST_DB_PASSWORD="$TANDRO_DB_PASSWORD" DESK_TEST_DB_TEMPLATE=desk_template
export QT_QPA_PLATFORM=offscreen
cd "$ROOT/build"
ctest --output-on-failure -j"$(nproc)" "$@"
