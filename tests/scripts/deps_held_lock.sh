#!/usr/bin/env bash
# scripts/deps.sh while another package install holds dpkg's locks (taken with
# fcntl, as dpkg and apt take them): it says once which lock it waits for, passes
# none of apt's notes of each second on, and goes on once the lock is free.
# apt and dpkg-query work on a private, empty package state (APT_CONFIG,
# DPKG_ADMINDIR) without any package source: every package counts as missing,
# and none can be installed.
#   deps_held_lock.sh <hold program>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
HOLD="$1"
if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
    echo "skipped: needs root (deps.sh goes through sudo otherwise) and apt-get"
    exit 77
fi
mkdir -p "$T/dpkg/updates" "$T/dpkg/info" "$T/lists/partial" "$T/archives/partial" "$T/cache" "$T/state" \
    "$T/sources.list.d"
: >"$T/dpkg/status"
: >"$T/sources.list"
# The system's hooks stay out: nothing but this private state is touched.
cat >"$T/apt.conf" <<CONF
Dir::State "$T/state";
Dir::State::status "$T/dpkg/status";
Dir::State::Lists "$T/lists";
Dir::Cache "$T/cache";
Dir::Cache::Archives "$T/archives";
Dir::Etc::sourcelist "$T/sources.list";
Dir::Etc::sourceparts "$T/sources.list.d";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Pre-Install-Pkgs;
#clear DPkg::Post-Invoke;
CONF
export APT_CONFIG="$T/apt.conf" DPKG_ADMINDIR="$T/dpkg"

# deps_waits_for <lock files...>: deps.sh while they are held; the first is the
# one apt names.
deps_waits_for() {
    local lock="$1" status=0 i said
    start_holder "$HOLD" 120 lock "$@"
    "$ROOT/scripts/deps.sh" >"$T/out" 2>"$T/err" &
    DEPS=$!
    CLEANUPS+=("kill $DEPS 2>/dev/null")
    # Once deps.sh waits (its own line, or apt's notes on its output), a few
    # more of apt's tries, then the other install ends.
    for ((i = 0; i < 300; i++)); do
        grep -q 'Could not get lock\|holds apt' "$T/out" "$T/err" && break
        kill -0 "$DEPS" 2>/dev/null || break
        sleep 0.1
    done
    sleep 3
    kill "$HOLDER"
    wait "$DEPS" || status=$?

    said="$(grep -cF "deps.sh: another package install holds apt's lock $lock; waiting" "$T/err" || true)"
    ((said == 1)) || { fail "$lock: deps.sh said $said times that it waits for it"; cat "$T/err" >&2; }
    expect_not_in "$lock: apt's notes on the output" "$T/out" "Could not get lock"
    expect_not_in "$lock: apt's notes on the errors" "$T/err" "Could not get lock"
    # Past the lock, apt finds no package it could install, and says so.
    expect_in "$lock: apt after the wait" "$T/err" "Unable to locate package"
    ((status != 0)) || fail "$lock: deps.sh succeeded without installing anything"
}

# Another install holds dpkg's locks: apt waits for them itself.
deps_waits_for "$T/dpkg/lock-frontend" "$T/dpkg/lock"
# Another holds the package lists' lock: apt stops at once, deps.sh runs it again.
deps_waits_for "$T/lists/lock"
finish
