#!/usr/bin/env bash
# The minimum size holds until the page lowers it; then the page can shrink
# its window to the collapsed layout. The fixture's buttons that ask for each
# size are pressed by role and name.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=window-sizes
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
wait_for 30 "the window" has_window
window=$(app_window)
[ "$(window_size "$window")" = "1480x920" ] || fail "initial size is $(window_size "$window")"

size_is() { [ "$(window_size "$window")" = "$1" ]; }

# From outside (as a user dragging the frame would): GTK holds the minimum.
xdotool windowsize "$window" 1000 600
wait_for 30 "the window to keep its minimum size" size_is 1280x800

# From the page, before the minimum is lowered: clamped to it as well.
set_size_answers() { [ "$(grep -c '"command":"window_set_size","ok":true' "$APP_LOG")" -ge "$1" ]; }
press_control "push button" "window_set_size 1480x920"
wait_for 30 "the window to grow back" size_is 1480x920
press_control "push button" "window_set_size 1000x600"
wait_for 30 "window_set_size to answer" set_size_answers 2
wait_for 30 "the window to shrink only to its minimum" size_is 1280x800

# The collapse of the assist panel: minimum 720x760, then 760x920.
press_control "push button" "collapse: min 720x760, size 760x920"
wait_for 30 "both calls to answer" set_size_answers 3
log_has '"command":"window_set_min_size","ok":true' || fail "window_set_min_size was refused"
wait_for 30 "the window to become 760x920" size_is 760x920
wait_for 30 "the page to see 760x920" log_has '[fixture] resized {"width":760,"height":920}'

stop_app || fail "SIGTERM ended the application with status $?"
echo "window sizes: ok"
