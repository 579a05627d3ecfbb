#!/usr/bin/env bash
# Only the top frame of our own page may call the host: a srcdoc iframe and a
# same-origin iframe try every command and are refused, and nothing they ask
# for happens (no test-log line, no opened URL, no window change).
source "$TREMORA_FUNCTIONAL_LIB"

log_opened_urls
export TREMORA_TEST_LOG="$WORK/logs/test.jsonl"
export TREMORA_TEST_SCENARIO=frames
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
frames_reported() { [ "$(grep -c '\[fixture\] frame ' "$APP_LOG")" -ge 2 ]; }
wait_for 60 "both frames' reports" frames_reported

for frame in srcdoc same-origin; do
  report=$(grep -F '[fixture] frame {"frame":"'"$frame"'"' "$APP_LOG" | sed 's/.*\[fixture\] frame //')
  [ -n "$report" ] || fail "no report from the $frame frame"
  node -e '
    const { frame, results } = JSON.parse(process.argv[1]);
    const calls = Object.entries(results).filter(([name]) => name.includes("/"));
    if (calls.length !== 18) throw new Error(`${frame}: ${calls.length} calls reported`);
    if (results.hostObject !== "undefined") throw new Error(`${frame} sees the page bridge object`);
    // The frame does reach the message handler; the host says no.
    if (results.handler !== "object") throw new Error(`${frame} has no message handler to try`);
    const refusal = "refused refused: only the application\x27s page may call the host";
    const answered = calls.filter(([, outcome]) => outcome !== refusal);
    if (answered.length > 0) throw new Error(`${frame} got answers: ${JSON.stringify(answered)}`);
  ' "$report" || fail "the $frame frame reached the host: $report"
done

# The page itself still gets through, and its line is the only one.
wait_for 30 "the page's own test-log line" test -s "$TREMORA_TEST_LOG"
[ "$(cat "$TREMORA_TEST_LOG")" = '{"from":"page"}' ] || fail "test log holds: $(cat "$TREMORA_TEST_LOG")"
sleep 1
[ ! -s "$OPENED_LOG" ] || fail "a frame opened: $(cat "$OPENED_LOG")"
size=$(window_size "$(app_window)")
[ "$size" = "1480x920" ] || fail "a frame resized the window to $size"
stop_app || fail "SIGTERM ended the application with status $?"
echo "bridge frames: ok"
