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

# Runs apt-get with the given arguments. While another package install holds one
# of apt's locks (dpkg's own, the package lists', the download folder's), waits
# for it, up to LOCK_WAIT_S, instead of stopping; a run that failed on a lock
# changed nothing, so it is simply run again.
apt_get() {
    local deadline=$((SECONDS + LOCK_WAIT_S)) errors status said=0
    errors="$(mktemp)"
    while :; do
        status=0
        # apt's messages go to the screen and, in English, to a file to look at.
        { $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C \
            apt-get -o DPkg::Lock::Timeout="$((deadline - SECONDS))" "$@" 2>&1 1>&3 3>&- |
            tee "$errors" >&2; } 3>&1 || status=$?
        if ((status == 0)) || ! grep -q 'Could not get lock' "$errors"; then
            break
        fi
        if ((SECONDS >= deadline)); then
            echo "deps.sh: another package install still holds apt's lock after ${LOCK_WAIT_S}s; run this again when it has finished" >&2
            break
        fi
        if ((!said)); then
            echo "deps.sh: another package install holds apt's lock; waiting for it (at most ${LOCK_WAIT_S}s)"
            said=1
        fi
        sleep 2
    done
    rm -f "$errors"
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
