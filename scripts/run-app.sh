#!/usr/bin/env bash
# Starts the built application, or explains how when there is no display.
set -euo pipefail
app="$1"; shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Tremora needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).
The application is built at: $app
Run it from a desktop session, or on a headless machine under a virtual display:
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- $app
MSG
  exit 2
fi
exec "$app" "$@"
