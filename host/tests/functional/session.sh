#!/usr/bin/env bash
# Runs one functional case on its own virtual display and session bus:
#   session.sh CASE.sh
# The case gets DISPLAY, a private HOME and XDG directories under $WORK, and
# lib.sh; whatever happens, the display, the bus and the work tree go away.
set -euo pipefail
# Cases write Japanese text into shell strings and logs: a UTF-8 locale of their own.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

here=$(cd "$(dirname "$0")" && pwd)
case_script="$here/$1"
[ -f "$case_script" ] || { echo "no such case: $1" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tremora-functional.XXXXXX")
export WORK
xvfb_pid=""

cleanup() {
  local status=$?
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ] && [ -f "$WORK/app.log" ]; then
    echo "--- application output (last 40 lines)"
    tail -n 40 "$WORK/app.log"
  fi
  if [ -n "${TREMORA_KEEP_WORK:-}" ]; then
    echo "work tree kept: $WORK"
  else
    # WebKit's helper processes may still be writing their shader cache for a
    # moment after the application has gone.
    for _ in $(seq 20); do rm -rf "$WORK" 2>/dev/null && break; sleep 0.25; done
    [ ! -e "$WORK" ] || echo "could not remove $WORK" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# -displayfd picks a free display number, so cases may run side by side.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$WORK/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$WORK/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"

mkdir -p "$WORK/home" "$WORK/data" "$WORK/config" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" \
       XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
# No accessibility bus: it would start services that outlive the case.
export NO_AT_BRIDGE=1 WEBKIT_A11Y_ACTIVATE=0
[ "${TREMORA_CASE_A11Y:-}" = 1 ] && unset NO_AT_BRIDGE WEBKIT_A11Y_ACTIVATE
unset TREMORA_TEST_SCENARIO TREMORA_TEST_LOG DBUS_SESSION_BUS_ADDRESS
export TREMORA_FUNCTIONAL_LIB="$here/lib.sh"
# The test peers import bus_peer.py: no bytecode cache written into the source tree.
export PYTHONDONTWRITEBYTECODE=1

# DISPLAY is set before the bus starts, so nothing autolaunches another bus.
dbus-run-session -- bash "$case_script"
