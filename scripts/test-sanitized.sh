#!/usr/bin/env bash
# The test command once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (another with DESK_SANITIZED_BUILD_DIR):
# a memory fault, a leak or undefined behaviour in the product or a test ends
# that test with the sanitizer's report, and the run fails. Arguments go to CTest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DESK_BUILD_DIR="${DESK_SANITIZED_BUILD_DIR:-$ROOT/build-asan}" DESK_SANITIZE=ON
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
exec "$ROOT/scripts/test.sh" "$@"
