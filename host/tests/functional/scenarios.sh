#!/usr/bin/env bash
# The startup scenarios in the real application: each of the four names runs
# once in its own profile, writes its test log into a directory that does not
# exist yet, and every line is checked (scenario_log.mjs). An unknown name
# writes nothing and the page monitors as usual. Then the 3.11 reproduction:
# the test earthquake, the major-warning coasts and its two alarms on a
# PulseAudio null sink, with a screenshot kept in the test results.
source "$TREMORA_FUNCTIONAL_LIB"

here="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")" && pwd)"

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
start_fake_p2pquake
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

# Loud seconds on the sink (50 ms windows above -40 dBFS). The recording
# holds no time before the first stream opened, so times count from the
# first sound, the start voice: then silence until the earthquake 10 s after
# the press, then the two alarms and their voices.
loud_seconds() {
  od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate=$RATE '
    BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-40 / 20); first = -1 }
    { sum += $1 * $1; n++ }
    n == window {
      t = i++ * 0.05
      if (sqrt(sum / n) > threshold) {
        if (first < 0) first = t
        if (t < first + 3) voice += 0.05
        else if (t < first + 8) quiet += 0.05
        else alarms += 0.05
      }
      sum = 0; n = 0
    }
    END { printf "%.2f %.2f %.2f\n", voice, quiet, alarms }'
}
# Two alarms of about 2.5 s and two voices; on a busy machine they take longer to come.
alarms_heard() {
  read -r voice quiet alarms <<<"$(loud_seconds)"
  awk -v s="$alarms" 'BEGIN { exit !(s >= 6) }'
}

# ---- the 3.11 reproduction from the drawer's button, in character mode, its
# controls found by role and accessible name. A miss shows as silence below.
record_sound_output
fresh_profile tohoku
unset TREMORA_TEST_SCENARIO
export TREMORA_TEST_LOG="$WORK/logs/tohoku/tremora-test.jsonl"
start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
wait_for 60 "the window" has_window
window=$(app_window)
shot="$WORK/tohoku.png"
wait_until_drawn "$window" "$shot"
press_control "push button" "設定"
press_control "toggle button" "キャラクターモード"
sleep 1
press_control "push button" "3.11再現テスト開始"
press_control "push button" "設定を閉じる"
# The earthquake comes 10 s after the press, the bulletin 3 s later; alarms and voices follow.
wait_for 90 "the test bulletin" control_named "push button" "津波詳細を表示"
sleep 5
import -window "$window" "$shot"
# Then the detail window of the test bulletin, from the tsunami panel's button. The window dims
# the screen behind it, which tells that it opened.
detail="$WORK/tohoku-detail.png"
press_control "push button" "津波詳細を表示"
sleep 2
import -window "$window" "$detail"
wait_for 60 "two alarms and their voices on the sink" alarms_heard
stop_app || fail "SIGTERM ended the reproduction with status $?"
kill "$recorder"
mkdir -p "${TREMORA_TEST_RESULTS:-$WORK}"
cp "$shot" "${TREMORA_TEST_RESULTS:-$WORK}/tohoku-311.png"
cp "$detail" "${TREMORA_TEST_RESULTS:-$WORK}/tohoku-311-detail.png"
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
awk -v a="$(brightness "$shot")" -v b="$(brightness "$detail")" 'BEGIN { exit !(b < a * 0.8) }' ||
  fail "the tsunami detail window did not open (see tohoku-311-detail.png)"
[ ! -e "$WORK/logs/tohoku" ] || fail "the reproduction wrote to the test log"
if grep -F '[scenario-test]' "$APP_LOG"; then fail "the reproduction warned"; fi
colours=$(convert "$shot" -format '%k' info:)
[ "$colours" -gt 1000 ] || fail "the screenshot has only $colours colours"

read -r voice quiet alarms <<<"$(loud_seconds)"
echo "3.11 from the drawer: start voice ${voice} s, ${quiet} s while waiting, alarms and voices ${alarms} s"
awk -v s="$voice" 'BEGIN { exit !(s >= 0.5) }' || fail "no start voice after the drawer's button (${voice} s)"
awk -v s="$quiet" 'BEGIN { exit !(s < 0.5) }' || fail "sound while the test was waiting (${quiet} s)"

echo "scenarios: ok"
