#!/usr/bin/env bash
# Sound from the real application, with no click first: the packaged alarm
# clips reach the page's fetch as audio/mpeg byte for byte and decode, and the
# EEW alarm, a tone pattern and the fallback beep come out of a PulseAudio
# null sink as three separate bursts of the right lengths.
source "$TREMORA_FUNCTIONAL_LIB"

sounds_dir="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)/assets/sounds"

# A private sound server; XDG_RUNTIME_DIR (from session.sh) holds its socket.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$WORK/pulseaudio.log" \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=tremora_sink" --load=module-always-sink \
  >/dev/null 2>&1 &
background_pids+=($!)
sound_server_up() { pactl info >/dev/null 2>&1; }
wait_for 30 "the sound server" sound_server_up
pactl set-default-sink tremora_sink

# Sink inputs appear when a stream opens; the recording is what was played.
pactl subscribe >"$WORK/sink-events.log" 2>&1 &
background_pids+=($!)
RATE=8000
parec -d tremora_sink.monitor --format=s16le --rate=$RATE --channels=1 --raw >"$WORK/sink.raw" &
recorder=$!
background_pids+=($recorder)

export TREMORA_TEST_SCENARIO=sound-check
start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
wait_for 120 "the sound check" log_has '[sound-test] {"step":"done"}'
stop_app || fail "SIGTERM ended the application with status $?"
kill "$recorder"

step() { grep -F "[sound-test] {\"step\":\"$1\"" "$APP_LOG" | sed 's/.*\[sound-test\] //'; }

# Every clip as the page sees it.
for clip in "$sounds_dir"/*.mp3; do
  path="/sounds/$(basename "$clip")"
  sha=$(sha256sum "$clip" | cut -d' ' -f1)
  line=$(step clip | grep -F "\"path\":\"$path\"") || fail "no check of $path"
  expected="{\"step\":\"clip\",\"path\":\"$path\",\"status\":200,\"type\":\"audio/mpeg\",\"size\":$(wc -c <"$clip"),\"sha256\":\"$sha\""
  [[ "$line" == "$expected",\"seconds\":* ]] || fail "$path: $line"
  seconds=${line##*\"seconds\":}
  seconds=${seconds%\}}
  awk -v s="$seconds" 'BEGIN { exit !(s >= 1 && s <= 4) }' || fail "$path decodes to $seconds s"
done
[ "$(step clip | wc -l)" -eq 5 ] || fail "expected 5 clip checks: $(step clip)"

for name in unlock eew-alarm critical-tones fallback-beep; do
  [[ "$(step $name)" == "{\"step\":\"$name\",\"status\":\"sent\",\"errorMessage\":null"[,}]* ]] || fail "$name: $(step $name)"
done
grep -q "Event 'new' on sink-input" "$WORK/sink-events.log" || fail "no stream ever opened on the sink"

# Bursts in the recording: runs of 50 ms windows above -40 dBFS, merged across
# gaps shorter than 0.5 s (the trills of the EEW alarm have 0.15 s gaps). A
# tone's exponential fall drops below the threshold before the note ends, so
# the critical pattern (1.08 s) sounds for a little less.
bursts=$(od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate=$RATE '
  BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-40 / 20) }
  { sum += $1 * $1; n++ }
  n == window {
    loud = sqrt(sum / n) > threshold
    t = i++ * 0.05
    if (loud) { if (start == "" || t - last > 0.5) { if (start != "") printf "%.2f\n", last + 0.05 - start; start = t } last = t }
    sum = 0; n = 0
  }
  END { if (start != "") printf "%.2f\n", last + 0.05 - start }')
echo "bursts on the sink (s): $(echo $bursts)"
read -r -a lengths <<<"$(echo $bursts)"
((${#lengths[@]} == 3)) || fail "expected 3 bursts (alarm, tones, beep), heard ${#lengths[@]}: ${lengths[*]}"
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
within "${lengths[0]}" 2.0 2.8 || fail "the EEW alarm lasted ${lengths[0]} s, not 2.55"
within "${lengths[1]}" 0.6 1.3 || fail "the critical pattern lasted ${lengths[1]} s, not 1.08"
within "${lengths[2]}" 0.05 0.35 || fail "the beep lasted ${lengths[2]} s, not 0.18"

echo "sound: ok"
