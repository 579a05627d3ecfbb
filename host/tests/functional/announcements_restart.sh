#!/usr/bin/env bash
# An EEW announced once stays announced across a crashed web process (the
# host loads the page again) and across a restart of the application: its
# next serial, arriving over the socket afterwards, is not announced again.
# The service's history is emptied first, so only the page's stored memory of
# what it announced can tell the new page that the event is not news.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

watch_announcements

start_fake_p2pquake
started=$SECONDS
start_monitoring

notified() { [ "$(notify_calls "$monitor_log")" -ge "$1" ]; }
expect_notify_calls() {
  [ "$(notify_calls "$monitor_log")" -eq "$1" ] ||
    fail "$2: expected $1 Notify call(s), saw $(notify_calls "$monitor_log"): $(cat "$daemon_log")"
}
frames_past() { [ "$(socket_frames)" -gt "$1" ]; }
# push_and_settle FILE: the item over the socket; returns a few seconds after
# the page took it, when a popup would long be on the bus.
push_and_settle() {
  local frames
  frames=$(socket_frames)
  control push "$1"
  wait_for 30 "the page to take $1 off its socket" frames_past "$frames"
  sleep 4
}
echo '[]' >"$WORK/empty.json"

# ---- serial 1 of event "restart-event": announced
origin=$(($(date +%s%3N) - 15000))
eew_serial "$WORK/serial1.json" restart-event 1 "$origin"
control push "$WORK/serial1.json"
wait_for 30 "serial 1's Notify" notified 1
wait_for 20 "serial 1's history entry" has_delivery
grep -qF '宗谷地方北部' "$daemon_log" || fail "serial 1's popup: $(cat "$daemon_log")"

# ---- the web process crashes; the page comes back and reopens its socket
control history "$WORK/empty.json"
sockets=$(count_requests websocket)
crashed=$(web_process)
[ -n "$crashed" ] || fail "no web process under $app_pid"
kill -KILL "$crashed"
wait_for 60 "the restarted page's notice" log_has '[startup-test] {"stage":"page-restarted","restarts":1}'
reopened() { [ "$(count_requests websocket)" -gt "$sockets" ]; }
wait_for 60 "the restarted page's socket" reopened
sleep 3 # the new page's first read: its baseline
eew_serial "$WORK/serial2.json" restart-event 2 "$origin"
push_and_settle "$WORK/serial2.json"
expect_notify_calls 1 "serial 2 after the page's restart"
# The restarted page announces what is news to it.
eew_serial "$WORK/other1.json" after-crash 1 "$(($(date +%s%3N) - 10000))"
control push "$WORK/other1.json"
wait_for 30 "a new event's Notify after the page's restart" notified 2
echo "page restart covered ($((SECONDS - started)) s)"

# ---- the application stops and starts again on the same data directory
stop_app || fail "SIGTERM ended the application with status $?"
control history "$WORK/empty.json"
start_monitoring
eew_serial "$WORK/serial3.json" restart-event 3 "$origin"
push_and_settle "$WORK/serial3.json"
expect_notify_calls 2 "serial 3 after the application's restart"
eew_serial "$WORK/other2.json" after-restart 1 "$(($(date +%s%3N) - 10000))"
control push "$WORK/other2.json"
wait_for 30 "a new event's Notify after the application's restart" notified 3
sleep 2
expect_notify_calls 3 "in all"

stop_app || fail "SIGTERM ended the application with status $?"
echo "announcements_restart: ok ($((SECONDS - started)) s)"
