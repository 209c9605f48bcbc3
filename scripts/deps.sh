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
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    echo "deps.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # The distribution's server is not wanted as a service; ours runs privately.
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
