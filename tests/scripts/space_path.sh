#!/usr/bin/env bash
# A clone whose path holds a space: the demo's database server is made, started,
# loaded and stopped there, and the test command's server runs from there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
CLONE="$T/clone with space"
mkdir -p "$CLONE"
cp -r "$ROOT/scripts" "$ROOT/db" "$CLONE/"
DATADIR="$CLONE/.demo/db"
source "$ROOT/scripts/ports.sh"
claim_free_port
CLEANUPS+=("'$CLONE/scripts/mariadb.sh' stop '$DATADIR' >/dev/null 2>&1")

"$CLONE/scripts/mariadb.sh" start "$DATADIR" "$PORT" >"$T/start" 2>&1 || fail "start in '$DATADIR'"
cat "$T/start"
"$CLONE/scripts/mariadb.sh" load "$DATADIR" "$PORT" desk_demo --demo >"$T/load" 2>&1 || fail "load"
cat "$T/load"
units="$(mariadb --no-defaults --socket="$DATADIR/mysqld.sock" --user=root --batch --skip-column-names \
    -e 'SELECT COUNT(*) FROM desk_demo.units' 2>&1)" || true
[[ "$units" =~ ^[1-9][0-9]*$ ]] || fail "the demo database has no clinics: $units"
"$CLONE/scripts/mariadb.sh" stop "$DATADIR" >"$T/stop" 2>&1 || fail "stop"
expect_in stop "$T/stop" "stopped"

# The test command's server, started by the clone's scripts; the command sees its database.
"$CLONE/scripts/with-test-db.sh" auto bash -c 'MYSQL_PWD="$DESK_TEST_DB_PASSWORD" mariadb --no-defaults \
    --protocol=TCP --host="$DESK_TEST_DB_HOST" --port="$DESK_TEST_DB_PORT" --user="$DESK_TEST_DB_USER" \
    --batch --skip-column-names -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = \"$DESK_TEST_DB_TEMPLATE\""' \
    >"$T/with-test-db" 2>&1 || fail "with-test-db.sh from '$CLONE'"
tables="$(tail -n 1 "$T/with-test-db")"
[[ "$tables" =~ ^[1-9][0-9]*$ ]] || { fail "the test database has no tables"; cat "$T/with-test-db" >&2; }
finish
