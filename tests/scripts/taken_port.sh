#!/usr/bin/env bash
# A port another program listens on: the stress and benchmark scripts say so,
# naming the setting that chooses another, before they install or build
# anything; the server script says so before it makes a data folder.
#   taken_port.sh <hold program>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
HOLD="$1"
source "$ROOT/scripts/ports.sh"
claim_free_port
start_holder "$HOLD" 120 listen "$PORT"
# Building or installing here would be the fault itself: the tools stop at once.
mkdir "$T/bin"
for tool in cmake apt-get sudo; do
    printf '#!/bin/sh\necho "%s must not run here" >&2\nexit 97\n' "$tool" >"$T/bin/$tool"
    chmod +x "$T/bin/$tool"
done
export PATH="$T/bin:$PATH"

# refused <name> <expected text> <command...>: fails within seconds, saying the text.
refused() {
    local name="$1" text="$2" status=0
    shift 2
    timeout 60 "$@" >"$T/$name.out" 2>&1 || status=$?
    ((status != 0)) || fail "$name ran on a taken port"
    expect_in "$name" "$T/$name.out" "$text"
    expect_not_in "$name" "$T/$name.out" "must not run here"
}
taken="port $PORT on 127.0.0.1 is already in use"
refused stress "$taken; set DESK_STRESS_DB_PORT to a free port" \
    env DESK_STRESS_DB_PORT="$PORT" "$ROOT/scripts/stress.sh"
refused bench "$taken; set DESK_BENCH_DB_PORT to a free port" \
    env DESK_BENCH_DB_PORT="$PORT" "$ROOT/scripts/bench.sh" history
refused mariadb "$taken" "$ROOT/scripts/mariadb.sh" start "$T/db" "$PORT"
[[ ! -e "$T/db/mysql" ]] || fail "mariadb.sh made a database in $T/db on a taken port"
finish
