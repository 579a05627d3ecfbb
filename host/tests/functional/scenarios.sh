#!/usr/bin/env bash
# The startup scenarios in the real application: each of the four names runs
# once in its own profile, writes its test log into a directory that does not
# exist yet, and every line is checked (scenario_log.mjs). An unknown name
# writes nothing and the page monitors as usual. Then the 3.11 reproduction:
# the test earthquake, the major-warning coasts and its two alarms on a
# PulseAudio null sink, with a screenshot kept in the test results.
source "$TREMORA_FUNCTIONAL_LIB"

here="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"

# fresh_profile NAME: HOME and the XDG directories of one run, so that no run
# sees the storage of another (the runtime directory keeps the session's sockets).
fresh_profile() {
  local dir="$WORK/profiles/$1"
  mkdir -p "$dir/home" "$dir/data" "$dir/config" "$dir/cache"
  export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
}

# run_scenario NAME LAST_STEP: the application with the scenario set, until its last line.
run_scenario() {
  local name=$1 last=$2 started=$SECONDS
  fresh_profile "$name"
  export TREMORA_TEST_SCENARIO=$name TREMORA_TEST_LOG="$WORK/logs/$name/run/tremora-test.jsonl"
  start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
  has_last_line() { grep -qsF "\"step\":\"$last\"" "$TREMORA_TEST_LOG"; }
  wait_for 90 "the last line of $name" has_last_line
  stop_app || fail "SIGTERM ended $name with status $?"
  cp "$APP_LOG" "$WORK/logs/$name/app.log"
  node "$here/scenario_log.mjs" "$name" "$TREMORA_TEST_LOG"
  echo "$name: $((SECONDS - started)) s"
}

run_scenario tsunami-sound-guards sound-guard
run_scenario realtime-route realtime-route-summary
run_scenario p2p-userquake-route p2p-userquake-summary
run_scenario yamanashi-followup notification-summary

# ---- an unknown name: nothing is written, the feed connects and reads the history as usual
node "$repo/tests/fakes/p2pquakeServer.mjs" >"$WORK/fake.json" 2>"$WORK/fake.log" &
background_pids+=($!)
wait_for 30 "the fake service" grep -qs wsUrl "$WORK/fake.json"
api=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).apiBase)' "$WORK/fake.json")
ws=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).wsUrl)' "$WORK/fake.json")
requests_of() {
  node -e '
    const [url, kind] = process.argv.slice(1);
    fetch(url).then((r) => r.json()).then((all) => console.log(all.filter((r) => r.kind === kind && (kind !== "websocket" || r.accepted)).length));
  ' "$api/__control/requests" "$1"
}
fresh_profile unknown
export TREMORA_TEST_SCENARIO=no-such-scenario TREMORA_TEST_LOG="$WORK/logs/unknown/tremora-test.jsonl"
start_app "$TREMORA_APP" --p2pquake-api "$api" --p2pquake-ws="$ws" --usgs http://127.0.0.1:65535 \
  --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'
wait_for 60 "the page to report the scenario" log_has '"stage":"page-started","scenario":"no-such-scenario"'
monitoring() { [ "$(requests_of websocket)" -ge 1 ] && [ "$(requests_of history)" -ge 1 ]; }
wait_for 60 "the socket and the history read" monitoring
# Longer than the longest scenario would take to write its first line.
sleep 3
stop_app || fail "SIGTERM ended the unknown-scenario run with status $?"
[ ! -e "$WORK/logs/unknown" ] || fail "an unknown scenario wrote: $(ls -R "$WORK/logs/unknown")"
echo "no-such-scenario: nothing written, socket and history used"

# ---- the 3.11 reproduction, pressed once at start as the drawer's button would
record_sound_output
fresh_profile tohoku
export TREMORA_TEST_SCENARIO=tohoku-311 TREMORA_TEST_LOG="$WORK/logs/tohoku/tremora-test.jsonl"
start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
wait_for 60 "the window" has_window
window=$(app_window)
shot="$WORK/tohoku.png"
wait_until_drawn "$window" "$shot"
# The earthquake comes 10 s after the press and the bulletin 3 s later; both
# alarms together last about 6 s.
sleep 20
import -window "$window" "$shot"
stop_app || fail "SIGTERM ended the reproduction with status $?"
kill "$recorder"
mkdir -p "${TREMORA_TEST_RESULTS:-$WORK}"
cp "$shot" "${TREMORA_TEST_RESULTS:-$WORK}/tohoku-311.png"
[ ! -e "$WORK/logs/tohoku" ] || fail "the reproduction wrote to the test log"
grep -F '[scenario-test]' "$APP_LOG" && fail "the reproduction warned"

# The headline, the warned coasts (major warning: magenta-purple) and the detail panel's text are drawn.
colours=$(convert "$shot" -format '%k' info:)
[ "$colours" -gt 1000 ] || fail "the screenshot has only $colours colours"

# Loud stretches on the sink: the EEW alarm, then 3 s after it began the major-warning alarm.
bursts=$(od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate=$RATE '
  BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-40 / 20) }
  { sum += $1 * $1; n++ }
  n == window {
    t = i++ * 0.05
    if (sqrt(sum / n) > threshold) { if (loud == 0) first = t; loud += 0.05 }
    sum = 0; n = 0
  }
  END { printf "%.2f %.2f\n", first, loud }')
read -r first loud <<<"$bursts"
echo "3.11 alarms: first sound at ${first} s of the recording, ${loud} s loud in all"
awk -v s="$loud" 'BEGIN { exit !(s >= 3) }' || fail "the two alarms sounded for only ${loud} s"

echo "scenarios: ok"
