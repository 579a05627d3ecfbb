#!/usr/bin/env bash
# Chaos run: the real application on the fake P2PQuake service for a long
# stretch while the service misbehaves at random (seeded) moments: recorded
# items moved to now, EEW bursts with updates and cancellations, duplicates,
# garbage frames, drops, refusals, flapping, a silent socket, failing and
# held history reads. A few strong, distinct EEWs are sent on a healthy link;
# each should give one Notify call and one delivered line, and nothing more
# when sent again. Prints figures (announcements, reloads, memory, CPU,
# operations, a last screenshot); exits non-zero only if the application died.
#
#   bench/chaos.sh [minutes, default 15] [seed, default random]   (after `make build`)
#
# Runs on its own virtual display and session bus (the native tests'
# session), with a null PulseAudio sink and no notification daemon: the Notify
# calls are recorded all the same. Results and logs go to build/bench-results/.
set -euo pipefail

if [ -z "${TREMORA_FUNCTIONAL_LIB:-}" ]; then
  repo="$(cd "$(dirname "$0")/.." && pwd)"
  app="${TREMORA_APP:-$repo/build/bin/tremora}"
  [ -x "$app" ] || { echo "chaos: $app is missing: run make build first" >&2; exit 1; }
  export TREMORA_APP="$app"
  export TREMORA_BENCH_ARGS="${1:-15} ${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
  # The session script runs a case beside it; this file is that case too.
  exec bash "$repo/host/tests/functional/session.sh" ../../../bench/chaos.sh
fi

source "$TREMORA_FUNCTIONAL_LIB"
repo="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)"
results="$repo/build/bench-results"
mkdir -p "$results"

# A private copy: a rebuild during the run must not change what runs.
cp "$TREMORA_APP" "$WORK/tremora"

monitor_log="$WORK/dbus-monitor.log"
watch_notifications "$monitor_log"
# A desktop's daemon takes each Notify, as on a real session.
start_notification_daemon "$WORK/notifications.jsonl"
# A sound server, so that alarms and speech really play out (its recording is not read).
record_sound_output

read -r minutes seed <<<"$TREMORA_BENCH_ARGS"
status=0
node "$repo/bench/chaos.mjs" "$WORK/tremora" "$monitor_log" "$WORK/app.log" "$results" "$minutes" "$seed" || status=$?
cp "$WORK/app.log" "$results/chaos-$seed-app.txt"
cp "$monitor_log" "$results/chaos-$seed-dbus-monitor.txt"
echo "logs: $results/chaos-$seed-app.txt, $results/chaos-$seed-dbus-monitor.txt"
exit "$status"
