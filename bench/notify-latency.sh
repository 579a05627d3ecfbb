#!/usr/bin/env bash
# Benchmark: how long from the fake P2PQuake service sending a WebSocket frame
# to the application's notification request reaching the desktop's
# notification service (the Notify call on the session bus, as dbus-monitor
# timestamps it). Sends one JMA report at a time; prints p50, p90, p99 and max.
# Prints figures; asserts nothing.
#
#   bench/notify-latency.sh [items, default 200] [mean spacing ms, default 1500]   (after `make build`)
#
# Runs the real application on its own virtual display and session bus (the
# native tests' session), with no notification daemon: the call is recorded
# all the same.
set -euo pipefail

if [ -z "${TREMORA_FUNCTIONAL_LIB:-}" ]; then
  repo="$(cd "$(dirname "$0")/.." && pwd)"
  export TREMORA_APP="${TREMORA_APP:-$repo/build/bin/tremora}"
  [ -x "$TREMORA_APP" ] || { echo "notify-latency: $TREMORA_APP is missing: run make build first" >&2; exit 1; }
  export TREMORA_BENCH_ARGS="${1:-200} ${2:-1500}"
  # The session script runs a case beside it; this file is that case too.
  exec bash "$repo/host/tests/functional/session.sh" ../../../bench/notify-latency.sh
fi

source "$TREMORA_FUNCTIONAL_LIB"
repo="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)"
monitor_log="$WORK/dbus-monitor.log"
watch_notifications "$monitor_log"
# A desktop's daemon takes each Notify, as on a real session.
start_notification_daemon "$WORK/notifications.jsonl"

read -r items spacing <<<"$TREMORA_BENCH_ARGS"
node "$repo/bench/notify-latency.mjs" "$TREMORA_APP" "$monitor_log" "$WORK/app.log" "$items" "$spacing"
