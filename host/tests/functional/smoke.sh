#!/usr/bin/env bash
# The real application loads its packaged page, which reaches the host bridge.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=$'  smoke\u3000'
start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"

wait_for 120 "the page-started line" log_has '[startup-test] {"stage":"page-started","scenario":"smoke"}'
wait_for 30 "the window" has_window
window=$(app_window)

[ "$(xdotool getwindowname "$window")" = "Tremora" ] || fail "window title is $(xdotool getwindowname "$window")"
size=$(window_size "$window")
[ "$size" = "1480x920" ] || fail "window is $size, expected 1480x920"

mkdir -p "$TREMORA_TEST_RESULTS"
wait_until_drawn "$window" "$TREMORA_TEST_RESULTS/host-smoke.png"

# The packaged script and style sheet loaded and ran: no uncaught exception
# and nothing refused by WebKit (the feeds' own errors about the closed
# service ports are expected).
if grep -E "CONSOLE (JS|SECURITY) ERROR|SyntaxError|TypeError|ReferenceError|NotSupportedError" "$APP_LOG"; then
  fail "the page reported errors"
fi
grep -q "api.p2pquake.net\|usgs.gov\|openstreetmap\|cartocdn" "$APP_LOG" && fail "the page reached for a public service"

stop_app || fail "SIGTERM ended the application with status $?"
echo "smoke: ok"
