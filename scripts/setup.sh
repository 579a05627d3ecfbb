#!/usr/bin/env bash
# Installs what building, running and testing Tremora needs on Debian 12,
# then the page's npm packages. Safe to run again: it only adds what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake g++ make pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev
  googletest libgtest-dev
  # run time: Japanese text in the web view; MP3 decoding and sound output for WebKit's GStreamer
  fonts-noto-cjk
  gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-pulseaudio
  # tests: a real window under Xvfb with its own session bus, screenshots, Chromium
  xvfb xauth xdotool imagemagick dbus chromium
  # host functional tests: finding the web process of the application; a null sink to hear it on
  procps
  pulseaudio pulseaudio-utils
  # style check of the host sources
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  # Node and npm come with the machine; listing them here breaks apt on Debian 12.
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

command -v node >/dev/null || { echo "setup: Node.js 20 or later is required" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.tremora-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
