#!/usr/bin/env bash
# Edges of the host process: a test log that is a named pipe with no reader
# is refused at once and the window thread stays free (SIGTERM still closes
# the application); SIGHUP and SIGQUIT close it as cleanly as SIGTERM.
source "$TREMORA_FUNCTIONAL_LIB"

mkfifo "$WORK/pipe.jsonl"
export TREMORA_TEST_LOG="$WORK/pipe.jsonl" TREMORA_TEST_SCENARIO=test-log
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'
wait_for 30 "the refused test-log call" \
  log_has '[fixture] call {"command":"append_test_log","ok":false,"error":"the test log is not a regular file"}'
kill -TERM "$app_pid"
expect_clean_exit 30 "SIGTERM with a pipe as test log"
unset TREMORA_TEST_LOG TREMORA_TEST_SCENARIO

for signal in HUP QUIT; do
  start_app "$TREMORA_FIXTURE"
  wait_for 120 "the fixture page" log_has '[fixture] ready'
  kill -"$signal" "$app_pid"
  expect_clean_exit 30 "SIG$signal"
done
echo "host edges: ok"
