#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need; does
# nothing when they are all present.
set -euo pipefail
PACKAGES=(build-essential cmake pkg-config qt6-base-dev libqt6printsupport6 libgl-dev
          libmariadb-dev mariadb-server mariadb-client libcurl4-openssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev)
if [[ "${1:-}" == "--demo" ]]; then
    PACKAGES+=(xvfb x11vnc)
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
