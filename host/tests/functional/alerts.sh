#!/usr/bin/env bash
# An EEW arriving over the socket is announced once, through the real host:
# one desktop notification on org.freedesktop.Notifications (title, body,
# critical urgency), the alarm and the spoken text on a PulseAudio null sink.
# The same item sent again, and read back by the history refill after a
# dropped connection, announces nothing more.
source "$TREMORA_FUNCTIONAL_LIB"

# ---- observers: the notification bus and a private sound server
monitor_log="$WORK/dbus-monitor.log"
watch_notifications "$monitor_log"
# A popup counts as sent only when a daemon took it.
start_notification_daemon "$WORK/notifications.jsonl"

record_sound_output

# ---- the fake P2PQuake service, driven through its control API
start_fake_p2pquake
start_monitoring
eew_item "$WORK/eew.json" first

# The service delivers it twice over the socket.
control "push?copies=2" "$WORK/eew.json"

# wait_for evaluates its command on every try: the counts are read afresh.
notify_calls() { grep -c 'member=Notify' "$monitor_log" || true; }
notified() { [ "$(notify_calls)" -ge 1 ]; }
wait_for 60 "a Notify call" notified
wait_for 60 "the delivery's history entry" has_delivery
entry=$(delivered | head -n1)
echo "delivered: $entry"
for channel in popupStatus soundStatus speechStatus; do
  [ "$(field "$entry" "$channel")" = sent ] || fail "$channel was $(field "$entry" "$channel"): $entry"
done

# What reached the bus: the application's name, the title, the body, urgency critical.
notify=$(grep -A 40 'member=Notify' "$monitor_log")
grep -q 'string "Tremora"' <<<"$notify" || fail "the notification does not carry the application's name"
grep -qF 'string "Tremora：国内地震"' <<<"$notify" || fail "title missing: $notify"
grep -qF '宗谷地方北部 M5.5 最大震度5-' <<<"$notify" || fail "body missing: $notify"
grep -A1 'string "urgency"' <<<"$notify" | grep -q 'byte 2' || fail "urgency is not critical: $notify"

# Sent again over the socket, then dropped and refilled from the history.
raw_lines() { grep -c '\[p2pquake-ws-raw-code\]' "$APP_LOG" || true; }
before=$(raw_lines)
control push "$WORK/eew.json"
third_copy_in() { [ "$(raw_lines)" -gt "$before" ]; }
wait_for 60 "the third copy to reach the page" third_copy_in
sockets=$(count_requests websocket)
histories=$(count_requests history)
control drop
reopened() { [ "$(count_requests websocket)" -gt "$sockets" ] && [ "$(count_requests history)" -gt "$histories" ]; }
wait_for 60 "the reconnection and the history refill" reopened
sleep 5

[ "$(notify_calls)" -eq 1 ] || fail "expected one Notify call, saw $(notify_calls)"
[ "$(delivered | wc -l)" -eq 1 ] || fail "expected one delivery: $(delivered)"

# The speech was heard. In normal mode nothing but the alarm and the speech
# plays: the alarm (2.55 s) opens the recording's first burst, and what sounds
# from 3 s after its start on is the speech, which lasts several seconds.
# Its record is written when the speech has ended, which may be after the checks above.
speech_played() { grep -F '[notification] {"stage":"speech-played"' "$APP_LOG" | sed 's/.*\[notification\] //'; }
has_speech() { [ -n "$(speech_played)" ]; }
wait_for 60 "the speech to end" has_speech
speech=$(speech_played | head -n1)
[ "$(field "$speech" status)" = sent ] || fail "speech: $speech"
stop_app || fail "SIGTERM ended the application with status $?"
kill "$recorder"

# Seconds of 50 ms windows above -45 dBFS: before the alarm, in it, and after it.
read -r alarm_at loud_after <<<"$(od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate=$RATE '
  BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-45 / 20) }
  { sum += $1 * $1; n++ }
  n == window {
    t = i++ * 0.05
    if (sqrt(sum / n) > threshold) { if (first == "") first = t; if (t >= first + 3) after += 0.05 }
    sum = 0; n = 0
  }
  END { printf "%s %.2f\n", first == "" ? -1 : first, after }')"
echo "alarm from ${alarm_at} s of the recording; ${loud_after} s of sound after it"
[ "$alarm_at" != -1 ] || fail "nothing was heard on the sink"
awk -v s="$loud_after" 'BEGIN { exit !(s >= 3) }' || fail "only ${loud_after} s of speech were heard"

# Without a speech engine the speech fails and says so in the entry; popup
# and alarm go out all the same. After the restart the first EEW is only a
# record of the history: not announced again.
export TREMORA_TEST_OPEN_JTALK="$WORK/no-open-jtalk"
start_monitoring
eew_item "$WORK/eew2.json" second
control push "$WORK/eew2.json"
twice_notified() { [ "$(notify_calls)" -ge 2 ]; }
wait_for 60 "the second EEW's Notify call" twice_notified
wait_for 60 "the second EEW's history entry" has_delivery
entry=$(delivered | head -n1)
echo "delivered without speech: $entry"
[ "$(field "$entry" popupStatus)/$(field "$entry" soundStatus)" = sent/sent ] || fail "popup or alarm: $entry"
[ "$(field "$entry" speechStatus)" = failed ] || fail "speech did not fail: $entry"
[ "$(field "$entry" errorMessage)" = "音声合成を利用できません" ] || fail "error: $entry"
sleep 3
[ "$(notify_calls)" -eq 2 ] || fail "expected two Notify calls in all, saw $(notify_calls)"
stop_app || fail "SIGTERM ended the application with status $?"

echo "alerts: ok"
