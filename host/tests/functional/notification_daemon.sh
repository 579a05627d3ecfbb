#!/usr/bin/env bash
# Desktop notifications against a notification daemon of our own on the
# session bus. A daemon that never answers is a failure after 5 s, not a hang.
# In the real application an EEW reaches the daemon with its title, body,
# critical urgency, icon and "default" action; activating that action on an
# earlier EEW's notification brings the hidden window back and selects that
# earthquake; a stranger's id, another action or a closed notification does
# nothing. With no daemon at all the EEW's history entry says the popup failed
# and why.
source "$TREMORA_FUNCTIONAL_LIB"

name_has_owner() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications
}
stop_notification_daemon() {
  kill "$notification_daemon"
  wait "$notification_daemon" 2>/dev/null || true
  unowned() { [ "$(name_has_owner)" = "(false,)" ]; }
  wait_for 10 "the daemon's name to be released" unowned
}

# ---- a daemon that takes the call and never answers, seen from the fixture page
start_notification_daemon "$WORK/silent.jsonl" --silent
export TREMORA_TEST_SCENARIO=notify-outcome
started=$SECONDS
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
outcome=$(fixture_value call)
[ "$outcome" = '{"command":"notification_notify","ok":false,"error":"org.freedesktop.Notifications did not answer within 5 s"}' ] ||
  fail "a silent daemon gave: $outcome"
[ $((SECONDS - started)) -ge 5 ] || fail "the failure came before the daemon had 5 s"
grep -q '"summary": "緊急地震速報"' "$WORK/silent.jsonl" || fail "the silent daemon saw no Notify call"
stop_app || fail "SIGTERM ended the fixture with status $?"
stop_notification_daemon
unset TREMORA_TEST_SCENARIO

# ---- the real application
daemon_log="$WORK/notifications.jsonl"
start_notification_daemon "$daemon_log"
start_fake_p2pquake
start_monitoring

# notify_records: the daemon's Notify records, one JSON object a line.
notify_records() { grep '"summary"' "$daemon_log" || true; }
records_at_least() { [ "$(notify_records | wc -l)" -ge "$1" ]; }
deliveries_at_least() { [ "$(delivered | wc -l)" -ge "$1" ]; }

eew_item "$WORK/eew1.json" first
control push "$WORK/eew1.json"
wait_for 60 "the first EEW's Notify" records_at_least 1
wait_for 60 "the first EEW's history entry" deliveries_at_least 1
first_entry=$(delivered | sed -n 1p)
[ "$(field "$first_entry" popupStatus)" = sent ] || fail "first popup: $first_entry"
first_event=$(field "$first_entry" relatedEventId)

# What the daemon got: name, title, body, critical, our icon and desktop entry,
# the action that shows the window, the daemon's own expiry.
icon="$XDG_CACHE_HOME/dev.vellum.tremora/tremora.png"
seen=$(notify_records | sed -n 1p | node -e '
  const n = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log([n.id, n.app, n.summary, n.body.includes("宗谷地方北部 M5.5 最大震度5-"), n.hints.urgency,
    n.hints["image-path"], n.hints["desktop-entry"], JSON.stringify(n.actions), n.expire].join("|"));
')
[ "$seen" = "1|Tremora|Tremora：国内地震|true|2|$icon|dev.vellum.tremora|[\"default\",\"表示\"]|-1" ] ||
  fail "the daemon saw: $seen"

# A second, newer EEW takes the selection.
eew_item "$WORK/eew2.json" second
control push "$WORK/eew2.json"
wait_for 60 "the second EEW's Notify" records_at_least 2
wait_for 60 "the second EEW's history entry" deliveries_at_least 2
second_event=$(field "$(delivered | sed -n 2p)" relatedEventId)
[ "$first_event" != "$second_event" ] || fail "both EEWs name the event $first_event"

# The window goes away (no window manager here to minimise it: unmapped).
wait_for 30 "the window" has_window
window=$(app_window)
xdotool windowunmap --sync "$window"
! has_window || fail "the window is still viewable after unmapping"

activations() { grep -F '[notification] {"stage":"activated"' "$APP_LOG" | sed 's/.*\[notification\] //' || true; }
# Not ours, not the default action: nothing happens.
daemon_act Invoke 999 default
daemon_act Invoke 1 dismiss
sleep 2
[ -z "$(activations)" ] || fail "activated by a stranger's id or another action: $(activations)"
! has_window || fail "the window came back for a stranger's id or another action"

# The user clicks the first EEW's notification.
daemon_act Invoke 1 default
has_activation() { [ -n "$(activations)" ]; }
wait_for 30 "the page to hear the activation" has_activation
wait_for 30 "the window to come back" has_window
[ "$(activations)" = "{\"stage\":\"activated\",\"eventId\":\"$first_event\",\"target\":\"earthquake\",\"selectedId\":\"$first_event\"}" ] ||
  fail "activation: $(activations) (first EEW: $first_event)"
focused() { [ "$(xdotool getwindowfocus)" = "$window" ]; }
wait_for 10 "the window to take the focus" focused
mkdir -p "$TREMORA_TEST_RESULTS"
import -window "$window" "$TREMORA_TEST_RESULTS/notification-activated.png" 2>/dev/null || true

# Closed by the daemon: the id is forgotten.
daemon_act Close 1
sleep 0.5
daemon_act Invoke 1 default
sleep 2
[ "$(activations | wc -l)" -eq 1 ] || fail "a closed notification activated again: $(activations)"

# ---- no daemon at all: the EEW's entry says the popup failed, and why
stop_notification_daemon
eew_item "$WORK/eew3.json" third
control push "$WORK/eew3.json"
wait_for 60 "the third EEW's history entry" deliveries_at_least 3
third_entry=$(delivered | sed -n 3p)
echo "delivered without a daemon: $third_entry"
[ "$(field "$third_entry" popupStatus)" = failed ] || fail "the popup did not fail: $third_entry"
[[ "$(field "$third_entry" errorMessage)" == *"デスクトップ通知: org.freedesktop.Notifications is not available"* ]] ||
  fail "the entry does not say why: $third_entry"

stop_app || fail "SIGTERM ended the application with status $?"
echo "notification_daemon: ok"
