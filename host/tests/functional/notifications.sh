#!/usr/bin/env bash
# The page's Notification reaches the desktop's notification service, and its
# permission follows the host's rules.
source "$TREMORA_FUNCTIONAL_LIB"

monitor_log="$WORK/dbus-monitor.log"
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" >"$monitor_log" 2>&1 &
background_pids+=($!)
# The monitor announces itself once it is attached to the bus.
wait_for 30 "dbus-monitor" grep -q "NameAcquired\|NameLost" "$monitor_log"

export TREMORA_TEST_SCENARIO=notifications
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'

[ "$(fixture_value permission-at-start)" = '"denied"' ] ||
  fail "permission after start was $(fixture_value permission-at-start)"
[ "$(fixture_value permission-set)" = '"Readonly property"' ] ||
  fail "setting the permission gave $(fixture_value permission-set)"
[ "$(fixture_value permission-after-request)" = '{"answer":"granted","permission":"granted"}' ] ||
  fail "after the request: $(fixture_value permission-after-request)"

notify_seen() {
  grep -q 'member=Notify' "$monitor_log" &&
    grep -A 12 'member=Notify' "$monitor_log" | grep -q 'string "Tremora"' &&
    grep -A 12 'member=Notify' "$monitor_log" | grep -q 'string "t"' &&
    grep -A 12 'member=Notify' "$monitor_log" | grep -q 'string "b"'
}
wait_for 30 "a Notify call with title t and body b" notify_seen

stop_app || fail "SIGTERM ended the application with status $?"
echo "notifications: ok"
