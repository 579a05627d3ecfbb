#!/usr/bin/env bash
# With the socket refused, a fresh strong report that only the history brings
# is announced by the application's periodic history read, once: neither the
# refill when the socket comes back nor the socket's own copy of it announce
# it again. The start-up read is the baseline, so the report goes into the
# history after it.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

watch_announcements

start_fake_p2pquake
control refuse
started=$SECONDS
start_app "$TREMORA_APP" --p2pquake-api "$api" --p2pquake-ws="$ws" --usgs http://127.0.0.1:65535 \
  --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'
first_read_and_refusal() { [ "$(count_requests history)" -ge 1 ] && [ "$(count_refused_sockets)" -ge 1 ]; }
wait_for 120 "the first history read and a refused socket" first_read_and_refusal
sleep 3 # the first read's evaluation: the baseline
[ "$(count_requests websocket)" -eq 0 ] || fail "a socket was accepted while refusing"

notified() { [ "$(notify_calls "$monitor_log")" -ge "$1" ]; }
reads=$(count_requests history)
recent_report "$WORK/report.json" refill-report
as_history "$WORK/report.json" "$WORK/history.json"
control history "$WORK/history.json"
put_at=$SECONDS
reads_past() { [ "$(count_requests history)" -gt "$1" ]; }
wait_for 75 "the periodic history read" reads_past "$reads"
read_at=$SECONDS
wait_for 20 "the report's Notify" notified 1
echo "history read $((read_at - put_at)) s after the report went in; Notify $((SECONDS - read_at)) s after the read"
[ "$(count_requests websocket)" -eq 0 ] || fail "the report came over a socket"
daemon_has() { [ "$(grep -c '"summary"' "$daemon_log")" -ge 1 ]; }
wait_for 10 "the daemon's record" daemon_has
popup=$(grep '"summary"' "$daemon_log" | tail -n1)
[ "$(field "$popup" summary)" = "Tremora：国内地震" ] || fail "title: $popup"
grep -qF '三宅島近海' <<<"$(field "$popup" body)" || fail "the body does not name the place: $popup"
# maxScale 55 is 震度6弱.
grep -qF '最大震度6-' <<<"$(field "$popup" body)" || fail "the body does not give the intensity: $popup"

# ---- the socket comes back: its refill and the socket's own copy are not news
accepted() { [ "$(count_requests websocket)" -ge 1 ]; }
control accept
wait_for 45 "the socket to be accepted" accepted
sleep 3 # the refill on reconnection
frames=$(socket_frames)
# The push puts it into the history again: one copy there, as the service keeps.
echo '[]' >"$WORK/empty.json"
control history "$WORK/empty.json"
control push "$WORK/report.json"
frames_past() { [ "$(socket_frames)" -gt "$1" ]; }
wait_for 30 "the page to take the report off its socket" frames_past "$frames"
sleep 4
[ "$(notify_calls "$monitor_log")" -eq 1 ] || fail "expected one Notify call, saw $(notify_calls "$monitor_log"): $(cat "$daemon_log")"
[ "$(delivered | wc -l)" -eq 1 ] || fail "expected one delivery: $(delivered)"

stop_app || fail "SIGTERM ended the application with status $?"
echo "announcements_refill: ok ($((SECONDS - started)) s)"
