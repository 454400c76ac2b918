#!/usr/bin/env bash
# Installs what DotSign needs to build, test and run on Debian 12. Idempotent:
# when every package is already present it does nothing and touches no network.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins libqt6svg6
  libgl-dev libxkbcommon-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev lld
  fonts-arphic-uming fonts-wqy-zenhei xfonts-wqy fonts-dejavu-core fontconfig
  xvfb xauth imagemagick
  ser2net
  qt6-httpserver-dev qt6-websockets-dev chromium
  mosquitto mosquitto-clients libmosquitto-dev libsodium-dev
)
# (mosquitto: the broker that signs at many sites meet on, its command-line
# clients that the tests check it with, and its C client library; libsodium:
# the Ed25519 signatures on what is published to the sites.)
# The browser tests run in Node.js; Debian's own is enough where none is present.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)


missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fc-cache -f >/dev/null 2>&1 || true
fi

# The browser tests' Node.js packages (pinned by their lock file).
here="$(cd "$(dirname "$0")" && pwd)"
if [ -f "$here/install-browser-deps.sh" ]; then
  bash "$here/install-browser-deps.sh"
fi
