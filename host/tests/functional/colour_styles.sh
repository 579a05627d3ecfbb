#!/usr/bin/env bash
# The real application in both colour styles: the default "sakura" (light),
# then "black" (dark) after a stored preference, which the application must
# restore from its persistent storage at the next start.
source "$TREMORA_FUNCTIONAL_LIB"

mkdir -p "$TREMORA_TEST_RESULTS"

# Mean brightness of a screenshot, 0 (black) to 100 (white).
brightness() { convert "$1" -colorspace Gray -format '%[fx:round(100*mean)]' info:; }

# shoot NAME: starts the app, waits until the page is drawn, saves a screenshot.
shoot() {
  local shot="$TREMORA_TEST_RESULTS/host-$1.png" window
  start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
  wait_for 120 "the page-started line" log_has '[startup-test] {"stage":"page-started"'
  wait_for 30 "the window" has_window
  window=$(app_window)
  wait_until_drawn "$window" "$shot"
  # The first paint can precede the settings' style; give layout a moment to settle.
  sleep 2
  import -window "$window" "$shot"
  [ "$(window_size "$window")" = "1480x920" ] || fail "$1: window is $(window_size "$window")"
  if grep -E "CONSOLE (JS|SECURITY) ERROR|SyntaxError|TypeError|ReferenceError" "$APP_LOG"; then
    fail "$1: the page reported errors"
  fi
  stop_app || fail "$1: SIGTERM ended the application with status $?"
  echo "$1: brightness $(brightness "$shot")"
}

shoot sakura
[ "$(brightness "$TREMORA_TEST_RESULTS/host-sakura.png")" -ge 55 ] || fail "the default style is not the light one"

export TREMORA_TEST_SCENARIO=seed-black-style
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture to store the preference" log_has '[fixture] ready'
stop_app || fail "the fixture ended with status $?"
unset TREMORA_TEST_SCENARIO

shoot black
[ "$(brightness "$TREMORA_TEST_RESULTS/host-black.png")" -le 30 ] || fail "the stored black style was not restored"
echo "colour_styles: ok"
