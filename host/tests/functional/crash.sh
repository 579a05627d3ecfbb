#!/usr/bin/env bash
# A crashed web process ends the application with a message and a failure status.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=crash
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'

# The web process is a descendant of the application (possibly via bwrap).
descendants() {
  local pid child
  for pid in "$@"; do
    for child in $(ps -o pid= --ppid "$pid"); do
      echo "$child"
      descendants "$child"
    done
  done
}
web_process=""
for pid in $(descendants "$app_pid"); do
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q '^[^ ]*WebKitWebProcess'; then web_process=$pid; fi
done
[ -n "$web_process" ] || fail "no web process under $app_pid: $(ps -o pid,args --ppid "$app_pid")"
kill -KILL "$web_process"

status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -ne 0 ] || fail "the application ended with status 0 after its web process died"
log_has "tremora: fatal: the web process crashed" || fail "no fatal message"
echo "crash: ok"
