#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when they are all present.
#   scripts/deps.sh          what the build, the tests and the benchmarks need
#   scripts/deps.sh --demo   what the demo needs: the build of the program, the
#                            database server, and a virtual display served over VNC
set -euo pipefail
PACKAGES=(build-essential cmake pkg-config qt6-base-dev libqt6printsupport6 libgl-dev
          libmariadb-dev mariadb-server mariadb-client libcurl4-openssl-dev)
if [[ "${1:-}" == "--demo" ]]; then
    PACKAGES+=(qt6-qpa-plugins xvfb x11vnc)
else
    PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# How long to wait, in all, for another package install that holds apt's locks.
LOCK_WAIT_S=600

# apt's notes that another install holds one of its locks come again and
# again: on its output once a second while it waits for dpkg's locks ("Waiting
# for cache lock: Could not get lock ..."), on its errors when it gives up. Each
# becomes one line of ours per lock, what the script waits for; true when the
# line was such a note.
said_lock_wait() {
    [[ "$1" =~ Could\ not\ get\ lock\ (/[^ ]*[^ .]) ]] || return 1
    grep -qxF "${BASH_REMATCH[1]}" "$waited" ||
        echo "deps.sh: another package install holds apt's lock ${BASH_REMATCH[1]}; waiting until it has finished (at most ${LOCK_WAIT_S}s)" >&2
    echo "${BASH_REMATCH[1]}" >>"$waited"
}

# Passes apt's output (read on stdin) on, but its notes of a wait.
show_apt_output() {
    local line
    while IFS= read -r line; do
        said_lock_wait "$line" || printf '%s\n' "$line"
    done
}

# Shows apt's messages (read on stdin) on stderr, and keeps them in $errors.
show_apt_errors() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$errors"
        said_lock_wait "$line" ||
            [[ "$line" =~ Unable\ to\ (lock\ directory|acquire\ the\ dpkg\ frontend\ lock) ]] ||
            printf '%s\n' "$line" >&2
    done
}

# Runs apt-get with the given arguments. While another package install holds one
# of apt's locks (dpkg's own, the package lists', the download folder's), waits
# for it, up to LOCK_WAIT_S, instead of stopping; a run that failed on a lock
# changed nothing, so it is simply run again, quietly: the output of a try after
# a wait is shown once that try got past the lock.
apt_get() {
    local deadline=$((SECONDS + LOCK_WAIT_S)) errors waited output status
    errors="$(mktemp)" waited="$(mktemp)" output="$(mktemp)"
    while :; do
        status=0
        : >"$errors"
        if [[ -s "$waited" ]]; then exec 4>"$output"; else exec 4>&1; fi
        # apt's messages in English, to tell its lock notes from the rest; its
        # output through show_apt_output, its errors through show_apt_errors.
        { { $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
            apt-get -o DPkg::Lock::Timeout="$((deadline - SECONDS))" "$@" 2>&3 3>&- |
            show_apt_output >&4; } 3>&1 | show_apt_errors; } || status=$?
        exec 4>&-
        if ((status == 0)) || ! grep -q 'Could not get lock' "$errors"; then
            cat "$output"
            break
        fi
        if ((SECONDS >= deadline)); then
            echo "deps.sh: another package install still holds apt's lock ($(sort -u "$waited" | paste -sd' ')) after ${LOCK_WAIT_S}s; run this again when it has finished" >&2
            break
        fi
        sleep 2
    done
    rm -f "$errors" "$waited" "$output"
    return "$status"
}

if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    echo "deps.sh: installing ${missing[*]}"
    apt_get update -q
    # The distribution's server is not wanted as a service; ours runs privately.
    apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
