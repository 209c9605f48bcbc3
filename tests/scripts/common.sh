# shellcheck shell=bash disable=SC2034 # its names are read by the tests
# Shared by the script tests (sourced): the project folder, a private temporary
# folder removed at the end, and checks that name what went wrong.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
T="$(mktemp -d /tmp/desk-script-test.XXXXXX)"
CLEANUPS=()
cleanup() {
    local step
    for step in "${CLEANUPS[@]}"; do eval "$step" || true; done
    rm -rf "$T"
}
trap cleanup EXIT
FAILURES=0

fail() {
    echo "FAILED: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# expect_in <what> <file> <text>: the file holds the text.
expect_in() {
    grep -qF -- "$3" "$2" || { fail "$1: '$3' not said"; sed 's/^/    /' "$2" >&2; }
}

# expect_not_in <what> <file> <text>: the file does not hold the text.
expect_not_in() {
    ! grep -qF -- "$3" "$2" || { fail "$1: '$3' said"; sed 's/^/    /' "$2" >&2; }
}

# Starts `hold <seconds> ...` (tests/scripts/hold.cpp) in the background and
# waits until it holds what it was given; its pid goes to HOLDER.
start_holder() {
    : >"$T/holder.out"
    "$@" >"$T/holder.out" &
    HOLDER=$!
    CLEANUPS+=("kill $HOLDER 2>/dev/null")
    local i
    for ((i = 0; i < 100; i++)); do
        grep -q held "$T/holder.out" && return 0
        kill -0 "$HOLDER" 2>/dev/null || break
        sleep 0.1
    done
    echo "the holder did not start" >&2
    exit 1
}

finish() {
    ((FAILURES == 0)) || exit 1
    echo "passed"
}
