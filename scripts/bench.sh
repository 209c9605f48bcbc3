#!/usr/bin/env bash
# Builds and runs the benchmarks against a throwaway MariaDB:
#   scripts/bench.sh [benchmark flags, e.g. --benchmark_filter=List]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh"
"$ROOT/scripts/with-test-db.sh" "${DESK_BENCH_DB_PORT:-3427}" "$ROOT/build/bench/bench_caller" "$@"
