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
# The server listens on DESK_BENCH_DB_PORT (default 3427).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH=history
if [[ "${1:-}" == "history" || "${1:-}" == "caller" ]]; then
    BENCH="$1"
    shift
fi
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh"
"$ROOT/scripts/with-test-db.sh" "${DESK_BENCH_DB_PORT:-3427}" "$ROOT/build/bench/bench_$BENCH" "$@"
