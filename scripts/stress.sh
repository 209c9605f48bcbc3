#!/usr/bin/env bash
# Builds and runs the concurrent-call stress against a throwaway MariaDB:
#   scripts/stress.sh [desks per group] [presses per desk] [pause before a press, ms]
# The server and the counters keep their temporary files in a folder of
# their own, away from whatever else cleans the shared /tmp.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh"
TMPDIR="$(mktemp -d /tmp/desk-stress.XXXXXX)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
"$ROOT/scripts/with-test-db.sh" "${DESK_STRESS_DB_PORT:-3428}" "$ROOT/build/bench/stress_calls" "$@"
