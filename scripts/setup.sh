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
  # run time: Japanese speech (the host runs open_jtalk; the voice is in the executable)
  open-jtalk open-jtalk-mecab-naist-jdic
  # tests: a real window under Xvfb with its own session bus, screenshots, Chromium
  xvfb xauth xdotool imagemagick dbus chromium
  # host functional tests: finding the web process of the application; a null sink to hear it on
  procps
  pulseaudio pulseaudio-utils
  # host functional tests: the notification daemon of our own, and gdbus to make it act
  python3-gi libglib2.0-bin
  # install and package tests: the desktop entry checker, window properties, and
  # dpkg-shlibdeps and file, which the Debian package's library list needs
  desktop-file-utils x11-utils dpkg-dev file
  # style check of the host sources; the sanitizer build's fuzz targets (libFuzzer)
  clang-format clang
)

# Node and npm come with the machine; listing them here breaks apt on Debian 12.
scripts/install-packages.sh "${packages[@]}"

command -v node >/dev/null || { echo "setup: Node.js 20 or later is required" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.tremora-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
