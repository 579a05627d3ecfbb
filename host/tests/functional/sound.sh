#!/usr/bin/env bash
# Sound from the real application, with no click first: the packaged alarm
# clips reach the page's fetch as audio/mpeg byte for byte and decode, and the
# EEW alarm, a tone pattern, the fallback beep and a region voice sequence
# each come out of a PulseAudio null sink while the page plays them.
source "$TREMORA_FUNCTIONAL_LIB"

sounds_dir="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)/assets/sounds"

record_sound_output
# Sink inputs appear when a stream opens.
pactl subscribe >"$WORK/sink-events.log" 2>&1 &
background_pids+=($!)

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
[[ "$(step region-voice)" == *'"played":["sent","sent","sent"]'* ]] || fail "region voice: $(step region-voice)"

for name in unlock eew-alarm critical-tones fallback-beep region-voice; do
  [[ "$(step $name)" == "{\"step\":\"$name\",\"status\":\"sent\",\"errorMessage\":null"[,}]* ]] || fail "$name: $(step $name)"
done
grep -q "Event 'new' on sink-input" "$WORK/sink-events.log" || fail "no stream ever opened on the sink"

# Bursts in the recording: 50 ms windows above -40 dBFS, grouped across gaps
# shorter than 0.6 s (the steps are a second apart; the EEW alarm's trills have
# 0.15 s gaps), each burst given as the time its windows were loud. A loaded
# machine can drop a little of a sound, so each must sound for most of its
# length, not all of it. A tone's exponential fall drops below the threshold
# early: the 1.08 s critical pattern is loud for about 0.5 s.
bursts=$(od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate=$RATE '
  BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-40 / 20) }
  { sum += $1 * $1; n++ }
  n == window {
    t = i++ * 0.05
    if (sqrt(sum / n) > threshold) {
      if (loud && t - last >= 0.6) { printf "%.2f\n", loud; loud = 0 }
      loud += 0.05; last = t
    }
    sum = 0; n = 0
  }
  END { if (loud) printf "%.2f\n", loud }')
echo "bursts on the sink (loud seconds):" $bursts
mapfile -t heard <<<"$bursts"
# The voice comes last, as three clips one after another: on a loaded machine the
# gaps between them can pass 0.6 s, so whatever follows the beep is the voice.
((${#heard[@]} >= 4 && ${#heard[@]} <= 6)) ||
  fail "expected the alarm, the tones, the beep and the voice (in up to three parts), heard ${#heard[@]} bursts"
voice=$(printf '%s\n' "${heard[@]:3}" | awk '{ s += $1 } END { printf "%.2f", s }')
at_least() { awk -v v="$1" -v min="$2" 'BEGIN { exit !(v >= min) }'; }
at_least "${heard[0]}" 1.5 || fail "the EEW alarm (2.55 s) sounded for only ${heard[0]} s"
at_least "${heard[1]}" 0.2 || fail "the critical pattern sounded for only ${heard[1]} s"
at_least "${heard[2]}" 0.05 || fail "the beep (0.18 s) sounded for only ${heard[2]} s"
at_least "$voice" 2.5 || fail "the region voice (5.3 s) sounded for only $voice s"

echo "sound: ok"
