#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway MariaDB, runs every test
# with Qt's offscreen platform, stops the server and fails when a test fails.
# The server listens on DESK_TEST_DB_PORT, or on a free port when that is unset.
# DESK_JOBS limits both the compile jobs and the tests run at once (default:
# every core); arguments go to CTest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh"
cd "${DESK_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/with-test-db.sh" "${DESK_TEST_DB_PORT:-auto}" \
    ctest --output-on-failure -j"${DESK_JOBS:-$(nproc)}" "$@"
