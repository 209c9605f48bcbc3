#!/usr/bin/env bash
# Builds and runs the concurrent-call stress against a throwaway MariaDB:
#   scripts/stress.sh [desks per group] [presses per desk] [pause before a press, ms]
# The server listens on 127.0.0.1:DESK_STRESS_DB_PORT (default 3428); a port
# already in use stops the script before it builds.
# The server and the counters keep their temporary files in a folder of
# their own, away from whatever else cleans the shared /tmp.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/ports.sh
source "$ROOT/scripts/ports.sh"
PORT="${DESK_STRESS_DB_PORT:-3428}"
refuse_taken_port stress.sh "$PORT" DESK_STRESS_DB_PORT
"$ROOT/scripts/build.sh"
TMPDIR="$(mktemp -d /tmp/desk-stress.XXXXXX)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
"$ROOT/scripts/with-test-db.sh" "$PORT" "${DESK_BUILD_DIR:-$ROOT/build}/bench/stress_calls" "$@"
