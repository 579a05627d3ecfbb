#!/usr/bin/env bash
# A crashed web process: the page comes back in a new one and says so, and
# monitoring goes on (a socket item pushed afterwards goes all the way to a
# delivered notification). Only a page that keeps crashing (3 times within
# 60 s) ends the application, with the fatal message and a failure status.
source "$TREMORA_FUNCTIONAL_LIB"

repo="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)"

# ---- the fake P2PQuake service and its control API
node "$repo/tests/fakes/p2pquakeServer.mjs" >"$WORK/fake.json" 2>"$WORK/fake.log" &
background_pids+=($!)
wait_for 30 "the fake service" grep -qs wsUrl "$WORK/fake.json"
fake() { node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))[process.argv[2]])' "$WORK/fake.json" "$1"; }
api=$(fake apiBase)
ws=$(fake wsUrl)
sockets_opened() {
  node -e '
    fetch(process.argv[1]).then((r) => r.json())
      .then((all) => console.log(all.filter((r) => r.kind === "websocket" && r.accepted).length));
  ' "$api/__control/requests"
}

start_app "$TREMORA_APP" --p2pquake-api "$api" --p2pquake-ws="$ws" --usgs http://127.0.0.1:65535 \
  --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'
wait_for 120 "the page" log_has '[startup-test] {"stage":"page-started"'
socket_count() { [ "$(sockets_opened)" -ge "$1" ]; }
wait_for 60 "the page's socket" socket_count 1

first=$(web_process)
[ -n "$first" ] || fail "no web process under $app_pid: $(ps -o pid,args --ppid "$app_pid")"
kill -KILL "$first"

# Back within seconds, in a new process, telling the user, and on the socket again.
wait_for 60 "the restarted page's notice" log_has '[startup-test] {"stage":"page-restarted","restarts":1}'
log_has "tremora: the web process crashed; loading the page again" || fail "no restart message"
# The notice may come before the new page's own start line.
started_twice() { [ "$(grep -cF '[startup-test] {"stage":"page-started"' "$APP_LOG")" -eq 2 ]; }
wait_for 60 "the page to start again" started_twice
wait_for 60 "the restarted page's socket" socket_count 2
mkdir -p "$TREMORA_TEST_RESULTS"
wait_until_drawn "$(app_window)" "$TREMORA_TEST_RESULTS/host-crash-restarted.png"
sleep 2 # the alert controller's start baseline

# A fresh EEW (the recorded Soya one, moved to now) pushed over the new socket.
node --input-type=module -e '
  import { readFileSync, writeFileSync } from "node:fs";
  const [item] = JSON.parse(readFileSync(process.argv[1], "utf8"));
  const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
  const now = Date.now();
  item.id = `${item.id}-after-crash`;
  item.issue.eventId = "after-crash";
  item.earthquake.originTime = jst(now - 15e3);
  item.earthquake.arrivalTime = jst(now - 5e3);
  item.issue.time = jst(now - 2e3);
  item.time = jst(now);
  writeFileSync(process.argv[2], JSON.stringify(item));
' "$repo/tests/fixtures/p2pquake/p2pquake-556-eew-20220811-soya.json" "$WORK/eew.json"
node -e '
  const [url, file] = process.argv.slice(1);
  fetch(url, { method: "POST", body: require("fs").readFileSync(file) }).then((r) => process.exit(r.ok ? 0 : 1));
' "$api/__control/push" "$WORK/eew.json" || fail "the fake service did not take the item"
wait_for 60 "the pushed item's notification" log_has '[notification] {"stage":"delivered"'

# Crashing again and again ends it. (A slow machine may have let the first
# crash age out of the window: then it takes one more.)
kills=1
while kill -0 "$app_pid" 2>/dev/null && [ "$kills" -lt 5 ]; do
  previous=$(web_process)
  replaced() { local now; now=$(web_process); [ -n "$now" ] && [ "$now" != "$previous" ]; }
  kill -KILL "$previous" 2>/dev/null || true
  kills=$((kills + 1))
  # A web process killed while it is still starting takes WebKit's side of the
  # application down with it (its pid never arrives), which is not the case
  # here: the next crash waits until the page has started in the new one.
  started_again() { [ "$(grep -cF '[startup-test] {"stage":"page-started"' "$APP_LOG")" -ge $((kills + 1)) ]; }
  for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    replaced && started_again && break
    sleep 0.1
  done
done
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -ne 0 ] || fail "the application ended with status 0 after its web process kept crashing"
log_has "tremora: fatal: the web process crashed (3 times within 60 s)" || fail "no fatal message"
echo "crash: ok ($kills crashes)"
