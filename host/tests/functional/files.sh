#!/usr/bin/env bash
# Packaged files as the page's fetch() sees them: content types in the
# headers, clips byte for byte, the page for "/" and unknown paths.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=files
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'

clip_hex=$(od -An -v -tx1 "$(dirname "$TREMORA_FUNCTIONAL_LIB")/fixture/site/sounds/x.mp3" | tr -d ' \n')
page_size=$(wc -c <"$(dirname "$TREMORA_FUNCTIONAL_LIB")/fixture/site/index.html")

expect_fetch() {
  log_has "[fixture] fetched $1" || fail "fetch gave $(grep -F '[fixture] fetched' "$APP_LOG")"
}
expect_fetch "{\"path\":\"/sounds/x.mp3\",\"status\":200,\"type\":\"audio/mpeg\",\"hex\":\"$clip_hex\",\"size\":$((${#clip_hex} / 2))}"
expect_fetch "{\"path\":\"/\",\"status\":200,\"type\":\"text/html\",\"size\":$page_size}"
expect_fetch "{\"path\":\"/no/such/file.js\",\"status\":200,\"type\":\"text/html\",\"size\":$page_size}"
expect_fetch "{\"path\":\"/index\",\"status\":200,\"type\":\"text/html\",\"size\":$page_size}"

stop_app || fail "SIGTERM ended the application with status $?"
echo "files: ok"
