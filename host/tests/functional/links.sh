#!/usr/bin/env bash
# Link clicks: only the allowed ones reach the system's default handler, and
# the page never navigates away. The fixture's links are found by role and
# name: plain ones pressed as a screen reader would, the Ctrl- and Alt-clicks
# made with the real pointer on the found link with the key held.
source "$TREMORA_FUNCTIONAL_LIB"

log_opened_urls

export TREMORA_TEST_SCENARIO=links
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
wait_for 30 "the window" has_window

clicks=0
# activate ID ROLE NAME [MODIFIER]: the fixture logs the click with the id of what it landed on.
activate() {
  if [ -n "${4:-}" ]; then click_control "$2" "$3" "$4"; else press_control "$2" "$3"; fi
  clicks=$((clicks + 1))
  wait_for 30 "the click on $1" [ "$(grep -c '\[fixture\] click ' "$APP_LOG")" -ge "$clicks" ]
  grep -F '[fixture] click ' "$APP_LOG" | tail -n1 | grep -qF "\"id\":\"$1\"" || fail "the click meant for $1 landed elsewhere"
}
activate blank-https link "target=_blank https"
activate ctrl-https link "Ctrl-click, no target" ctrl
activate alt-https link "Alt-click https" alt
activate javascript link "javascript:"
activate file link "file:"
activate mailto link "mailto:"
activate plain-https link "plain https, no target"
activate report "push button" report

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
