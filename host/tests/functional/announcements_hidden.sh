#!/usr/bin/env bash
# A window out of sight still announces: minimised by a real window manager,
# and then unmapped, the application gives an EEW arriving over the socket
# its desktop notification and its alarm on the sound output.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

watch_announcements
record_sound_output
# No speech engine: the alarm is then all the sink hears.
export TREMORA_TEST_OPEN_JTALK="$WORK/no-open-jtalk"

# Minimising is the window manager's work: without one, an iconify request goes nowhere.
start_window_manager

start_fake_p2pquake
started=$SECONDS
start_monitoring
window=$(app_window)
[ -n "$window" ] || fail "no window"
mkdir -p "$TREMORA_TEST_RESULTS"
wait_until_drawn "$window" "$TREMORA_TEST_RESULTS/announcements-hidden-shown.png"

notified() { [ "$(notify_calls "$monitor_log")" -ge "$1" ]; }
deliveries() { [ "$(delivered | wc -l)" -ge "$1" ]; }
bytes_per_second=$((RATE * 2))

# announced_while_hidden N EVENT: an EEW of its own event is pushed; it is the
# N-th Notify and delivery, and its alarm (2.55 s, about 2.3 s of it loud) is
# heard once in the 7 s of the recording from the push on (the recorder may
# lag behind by a second or two).
announced_while_hidden() {
  local n=$1 event=$2 from loud entry
  eew_item "$WORK/$event.json" "$event"
  from=$(stat -c %s "$WORK/sink.raw")
  control push "$WORK/$event.json"
  wait_for 30 "the $event EEW's Notify" notified "$n"
  wait_for 30 "the $event EEW's delivery" deliveries "$n"
  entry=$(delivered | sed -n "${n}p")
  [ "$(field "$entry" popupStatus)/$(field "$entry" soundStatus)" = sent/sent ] || fail "popup or alarm: $entry"
  recorded() { [ "$(stat -c %s "$WORK/sink.raw")" -ge $((from + bytes_per_second * 7)) ]; }
  wait_for 30 "7 s of recording" recorded
  loud=$(loud_seconds "$from" $((bytes_per_second * 7)))
  echo "$event: ${loud} s of sound in the 7 s after the push"
  awk -v s="$loud" 'BEGIN { exit !(s >= 1.5) }' || fail "the $event EEW's alarm was not heard (${loud} s of sound)"
  awk -v s="$loud" 'BEGIN { exit !(s <= 3.2) }' || fail "more than one alarm for the $event EEW (${loud} s of sound)"
}

# ---- minimised: iconic for the window manager, unmapped on the screen
xdotool windowminimize --sync "$window"
iconic() { xprop -id "$window" WM_STATE | grep -q 'window state: Iconic'; }
wait_for 10 "the window to be iconic" iconic
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || fail "not hidden: $(xprop -id "$window" _NET_WM_STATE)"
[ "$(map_state "$window")" = IsUnMapped ] || fail "minimised window is $(map_state "$window")"
announced_while_hidden 1 minimised
echo "after it: $(xprop -id "$window" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'), $(map_state "$window")"

# ---- shown again, then unmapped by the application's side of X
xdotool windowmap --sync "$window"
viewable() { [ "$(map_state "$window")" = IsViewable ]; }
wait_for 10 "the window to be shown again" viewable
xdotool windowunmap --sync "$window"
[ "$(map_state "$window")" = IsUnMapped ] || fail "unmapped window is $(map_state "$window")"
announced_while_hidden 2 unmapped
echo "after it: $(map_state "$window")"

sleep 2
[ "$(notify_calls "$monitor_log")" -eq 2 ] || fail "expected two Notify calls, saw $(notify_calls "$monitor_log")"
stop_app || fail "SIGTERM ended the application with status $?"
echo "announcements_hidden: ok ($((SECONDS - started)) s)"
