#!/usr/bin/env bash
# The executable's command line, without opening a window.
source "$TREMORA_FUNCTIONAL_LIB"
app=$TREMORA_APP

[ "$("$app" --version)" = "Tremora $TREMORA_BUILD_VERSION" ] || fail "--version printed '$("$app" --version)'"

help=$("$app" --help)
for option in --p2pquake-api --p2pquake-ws --usgs --geocoder --tiles --background --quit --version; do
  grep -qF -- "$option" <<<"$help" || fail "--help does not list $option"
done

expect_usage_error() {  # expect_usage_error MESSAGE ARGS...
  local message=$1 status=0 output
  shift
  output=$("$app" "$@" 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "'$*' exited $status, expected 2"
  grep -qF -- "$message" <<<"$output" || fail "'$*' said: $output"
}
expect_usage_error "unknown option: --no-such-option" --no-such-option
expect_usage_error "--p2pquake-ws" --p2pquake-ws https://api.p2pquake.net/v2/ws
expect_usage_error "--usgs" --usgs=file:///etc
expect_usage_error "--geocoder needs a URL" --geocoder
# The page's WebSocket would refuse it, and realtime would never start.
expect_usage_error "fragment" --p2pquake-ws "ws://127.0.0.1:8124/v2/ws#frag"

# A display that cannot be opened is a fatal start-up failure.
status=0
output=$(DISPLAY=:99999 "$app" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "started without a display"
grep -qF "cannot open the display" <<<"$output" || fail "no-display message was: $output"
echo "command line: ok"
