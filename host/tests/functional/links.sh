#!/usr/bin/env bash
# Link clicks: only the allowed ones reach the system's default handler, and
# the page never navigates away.
source "$TREMORA_FUNCTIONAL_LIB"

log_opened_urls

export TREMORA_TEST_SCENARIO=links
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
wait_for 30 "the window" has_window
window=$(app_window)

clicks=0
click_box() {  # click_box ID TOP [MODIFIER]
  click "$window" 200 $(($2 + 20)) "${3:-}"
  clicks=$((clicks + 1))
  wait_for 30 "the click on $1" [ "$(grep -c '\[fixture\] click ' "$APP_LOG")" -ge "$clicks" ]
  grep -F '[fixture] click ' "$APP_LOG" | tail -n1 | grep -qF "\"id\":\"$1\"" || fail "the click meant for $1 landed elsewhere"
}
click_box blank-https 20
click_box ctrl-https 80 ctrl
click_box alt-https 140 alt
click_box javascript 200
click_box file 260
click_box mailto 320
click_box plain-https 380
click_box report 440

opened_has() { grep -qxF -- "$1" "$OPENED_LOG"; }
wait_for 30 "the https link to open" opened_has "https://example.test/blank"
wait_for 30 "the Ctrl-clicked link to open" opened_has "https://example.test/ctrl"
wait_for 30 "the mailto link to open" opened_has "mailto:info@example.test"

# The host decided on every click before the report click was handled; the
# grace below only covers a launched handler that is slow to write its line.
sleep 1
[ "$(wc -l <"$OPENED_LOG")" -eq 3 ] || fail "unexpected URLs were opened: $(tr '\n' ' ' <"$OPENED_LOG")"

report=$(fixture_value report)
grep -qF '"location":"tremora://app/index.html"' <<<"$report" || fail "the page moved: $report"
log_has '[fixture] javascript-ran' && fail "the javascript: link ran"

stop_app || fail "SIGTERM ended the application with status $?"
echo "links: ok"
