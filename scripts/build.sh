#!/usr/bin/env bash
# Configures and builds into build/ (another folder with DESK_BUILD_DIR):
#   scripts/build.sh                 everything: the programs, the tests and the benchmarks
#   scripts/build.sh --only <target> one target (the demo's program); a folder configured
#                                    this way first has no tests until the next full build
# DESK_JOBS sets the number of compile jobs (default: every core); DESK_BUILD_JOBS,
# when set, wins for the build. DESK_SANITIZE=ON builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (use a build folder of its own: scripts/test-sanitized.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${DESK_BUILD_DIR:-$ROOT/build}"
JOBS="${DESK_BUILD_JOBS:-${DESK_JOBS:-$(nproc)}}"
SANITIZE="${DESK_SANITIZE:-OFF}"
configure() {
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
        -DDESK_BUILD_TESTS="$1" -DDESK_BUILD_BENCH="$1" -DDESK_SANITIZE="$SANITIZE" >/dev/null
}
# A folder configured with the other sanitizer setting is configured again.
if [[ -f "$BUILD/CMakeCache.txt" ]] && ! grep -qx "DESK_SANITIZE:BOOL=$SANITIZE" "$BUILD/CMakeCache.txt"; then
    cmake -S "$ROOT" -B "$BUILD" -DDESK_SANITIZE="$SANITIZE" >/dev/null
fi
if [[ "${1:-}" == "--only" ]]; then
    [[ $# -eq 2 ]] || { echo "usage: build.sh [--only <target>]" >&2; exit 2; }
    [[ -f "$BUILD/CMakeCache.txt" ]] || configure OFF
    cmake --build "$BUILD" -j"$JOBS" --target "$2"
    exit 0
fi
grep -q '^DESK_BUILD_TESTS:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null || configure ON
cmake --build "$BUILD" -j"$JOBS"
