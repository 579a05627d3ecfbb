#!/usr/bin/env bash
# One instance per session, and closing without a status item host: closing
# the window quits when no panel shows status items (no watcher, or a watcher
# without a host), and a hidden window comes back when the panel goes; a
# second start raises the running window; --quit ends it; --background starts
# hidden under a panel (a second start shows it) and minimised without one.
source "$TREMORA_FUNCTIONAL_LIB"
start_window_manager

page_ready() { log_has '[fixture] ready'; }
start_fixture() {
  start_app "$TREMORA_FIXTURE" "$@"
  wait_for 120 "the fixture page" page_ready
}
iconic() { xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'; }
# The Tremora window the window manager manages (it has a WM_STATE), shown or not.
managed_window() {
  local candidate
  for candidate in $(xdotool search --name '^Tremora$' 2>/dev/null); do
    xprop -id "$candidate" WM_STATE 2>/dev/null | grep -q 'window state' && echo "$candidate"
  done | head -n1
}

# ---- no watcher: closing quits
start_fixture
close_window
expect_clean_exit 30 "closing without a status item host"

# ---- a second start raises the first; --quit ends it
start_fixture
window=$(app_window)
xdotool windowminimize --sync "$window"
wait_for 10 "the window to be minimised" iconic "$window"
output=$("$TREMORA_FIXTURE" 2>&1) || fail "the second start failed: $output"
grep -qF "already running in this session; its window was brought to the front" <<<"$output" || fail "second start said: $output"
raised() { ! iconic "$window" && [ "$(map_state "$window")" = IsViewable ]; }
wait_for 10 "the first window to come back" raised
[ "$(xdotool search --onlyvisible --name '^Tremora$' | wc -l)" -eq 1 ] || fail "a second window opened"
"$TREMORA_FIXTURE" --quit || fail "--quit failed with status $?"
expect_clean_exit 30 "--quit"
output=$("$TREMORA_FIXTURE" --quit 2>&1) || fail "--quit with nothing running failed: $output"
grep -qF "not running" <<<"$output" || fail "--quit with nothing running said: $output"

# ---- --background without a status item host: minimised
start_fixture --background
background_window=$(managed_window)
[ -n "$background_window" ] || fail "no window at all"
wait_for 10 "the background window to be minimised" iconic "$background_window"
# Started again in the background: the running one stays as it is.
"$TREMORA_FIXTURE" --background 2>/dev/null || fail "a second background start failed"
iconic "$background_window" || fail "a second background start raised the window"
stop_app

# ---- --background under a panel: no window in sight until a second start shows it
start_status_watcher
start_fixture --background
wait_for 30 "the item's registration" item_registered
[ -z "$(app_window)" ] || fail "a window is in sight after --background under a panel"
"$TREMORA_FIXTURE" 2>/dev/null || fail "the second start failed"
wait_for 10 "the second start to show the window" has_window
# Hidden again by closing; the panel then goes away: the window comes back.
close_window
gone() { ! has_window; }
wait_for 10 "the window to hide" gone
kill "$status_watcher_pid"
wait_for 10 "the window to come back without a panel" has_window
"$TREMORA_FIXTURE" --quit
expect_clean_exit 30 "--quit"

# ---- a watcher that appears after the start, with no host (nothing would show
# the item): the item registers with it, and closing still quits
start_fixture
start_status_watcher --no-host
wait_for 30 "the item's registration with the late watcher" item_registered
close_window
expect_clean_exit 30 "closing with a watcher but no host"

echo "single instance: ok"
