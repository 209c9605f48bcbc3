#!/usr/bin/env bash
# Builds and runs a benchmark against a throwaway MariaDB (not part of the tests):
#   scripts/bench.sh [history] [--sizes 0,500000,2000000] [--repeat 7] [--layouts upgraded,plain]
#                    [--only <part of a name>] [--except <part of a name>]
#       one registration per form, the hand-over, the machine's check-in cycle, a call,
#       each list rebuild and the service-time report as history grows:
#       median time and rows the server read, per history size, as a Markdown table,
#       on the tables with the indexes of db/upgrade.sql and on the tables alone
#   scripts/bench.sh caller [benchmark flags, e.g. --benchmark_filter=List]
#       list rebuilds and calls with and without 500,000 queue rows of history
# The server listens on 127.0.0.1:DESK_BENCH_DB_PORT (default 3427); a port already
# in use stops the script before it installs or builds anything.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/ports.sh
source "$ROOT/scripts/ports.sh"
PORT="${DESK_BENCH_DB_PORT:-3427}"
refuse_taken_port bench.sh "$PORT" DESK_BENCH_DB_PORT
BENCH=history
if [[ "${1:-}" == "history" || "${1:-}" == "caller" ]]; then
    BENCH="$1"
    shift
fi
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh"
"$ROOT/scripts/with-test-db.sh" "$PORT" "${DESK_BUILD_DIR:-$ROOT/build}/bench/bench_$BENCH" "$@"
