#!/usr/bin/env bash
# The real application loads its packaged page, which reaches the host bridge.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=$'  smoke\u3000'
# Every outside service at a closed local port (not one that fetch() bans):
# the test never leaves the machine.
start_app "$TREMORA_APP" --p2pquake-api http://127.0.0.1:65535 --p2pquake-ws=ws://127.0.0.1:65535/v2/ws \
  --usgs http://127.0.0.1:65535 --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'

wait_for 120 "the page-started line" log_has '[startup-test] {"stage":"page-started","scenario":"smoke"}'
wait_for 30 "the window" has_window
window=$(app_window)

[ "$(xdotool getwindowname "$window")" = "Tremora" ] || fail "window title is $(xdotool getwindowname "$window")"
size=$(window_size "$window")
[ "$size" = "1480x920" ] || fail "window is $size, expected 1480x920"

# The page-started line can come before the first paint: wait until the
# window shows more than a plain background (text needs many colour shades).
mkdir -p "$TREMORA_TEST_RESULTS"
shot="$TREMORA_TEST_RESULTS/host-smoke.png"
drawn() {
  import -window "$window" "$shot" 2>/dev/null &&
    [ "$(convert "$shot" -format '%k' info:)" -gt 32 ]
}
wait_for 60 "the page to be drawn" drawn

# The packaged script and style sheet loaded and ran: no uncaught exception
# and nothing refused by WebKit (the feeds' own errors about the closed
# service ports are expected).
if grep -E "CONSOLE (JS|SECURITY) ERROR|SyntaxError|TypeError|ReferenceError|NotSupportedError" "$APP_LOG"; then
  fail "the page reported errors"
fi
grep -q "api.p2pquake.net\|usgs.gov\|openstreetmap\|cartocdn" "$APP_LOG" && fail "the page reached for a public service"

status=0
stop_app || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the application with status $status"
echo "smoke: ok"
