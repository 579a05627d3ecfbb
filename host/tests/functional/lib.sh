# Helpers for functional cases (sourced; runs inside session.sh).
set -euo pipefail

APP_LOG="$WORK/app.log"
app_pid=""
background_pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs at exit: no process of the case may outlive it.
stop_everything() {
  local pid
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$app_pid" 2>/dev/null || true
  fi
  for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_everything EXIT
# A command of the case itself that fails under `set -e` says which one it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" exited with status $?" >&2' ERR

# start_app EXECUTABLE [ARGS...]: console output (page included) goes to $APP_LOG.
start_app() {
  : >"$APP_LOG"
  "$@" >>"$APP_LOG" 2>&1 &
  app_pid=$!
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      fail "the application ended while waiting for $what"
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.2
  done
}

log_has() { grep -qF -- "$1" "$APP_LOG"; }

# watch_notifications LOG: records every call to the desktop's notification
# service in LOG (dbus-monitor sees them even when no daemon owns the name).
watch_notifications() {
  dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" >"$1" 2>&1 &
  background_pids+=($!)
  # The monitor announces itself once it is attached to the bus.
  wait_for 30 "dbus-monitor" grep -qs "NameAcquired\|NameLost" "$1"
}

# start_notification_daemon LOG [--silent]: our own notification daemon owns
# org.freedesktop.Notifications (the application's notifications fail without
# one); LOG gets a JSON line per Notify call. --silent: it never answers.
# Sets `notification_daemon` (its pid). See notification_daemon.py.
start_notification_daemon() {
  local log=$1
  shift
  : >"$log"
  /usr/bin/python3 "$(dirname "$TREMORA_FUNCTIONAL_LIB")/notification_daemon.py" "$log" "$@" \
    2>>"$WORK/notification-daemon.err" &
  notification_daemon=$!
  background_pids+=($notification_daemon)
  wait_for 30 "the notification daemon" grep -qs '"ready": true' "$log"
}

# daemon_act METHOD ID [ACTION]: the "user" acts on notification ID through the
# test daemon (Invoke: ActionInvoked(ID, ACTION); Close: NotificationClosed).
daemon_act() {
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method "dev.vellum.tremora.TestDaemon.$1" "${@:2}" >/dev/null
}

# start_window_manager: openbox on the case's display (minimising, and closing a
# window as the user would, are the window manager's work).
start_window_manager() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/setup.sh installs it)"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  background_pids+=($!)
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 30 "the window manager" wm_running
}

# close_window: the window manager's close (WM_DELETE_WINDOW), as the title bar's X sends it.
close_window() { wmctrl -c Tremora || fail "wmctrl found no Tremora window to close"; }

# map_state WINDOW: IsViewable, IsUnMapped or IsUnviewable.
map_state() { xwininfo -id "$1" | sed -n 's/^ *Map State: //p'; }

# start_status_watcher [--no-host]: our own org.kde.StatusNotifierWatcher, as a
# panel would run it; its log is $WATCHER_LOG, its pid $status_watcher_pid.
# See status_watcher.py.
WATCHER_LOG="$WORK/status-watcher.jsonl"
start_status_watcher() {
  : >"$WATCHER_LOG"
  /usr/bin/python3 "$(dirname "$TREMORA_FUNCTIONAL_LIB")/status_watcher.py" serve "$WATCHER_LOG" "$@" \
    2>>"$WORK/status-watcher.err" &
  status_watcher_pid=$!
  background_pids+=($status_watcher_pid)
  wait_for 30 "the status watcher" grep -qs '"ready": true' "$WATCHER_LOG"
}
status_watcher() { /usr/bin/python3 "$(dirname "$TREMORA_FUNCTIONAL_LIB")/status_watcher.py" "$@"; }
item_registered() { grep -qs '"registered"' "$WATCHER_LOG"; }
# The bus name the last registered item gave the watcher.
status_item_service() { grep '"registered"' "$WATCHER_LOG" | tail -n1 | sed 's/.*"registered": "\([^"]*\)".*/\1/'; }
# status_item FIELD: one field of what a panel sees of the item (see status_watcher.py show).
status_item() { field "$(status_watcher show "$(status_item_service)")" "$1"; }
# menu_click LABEL: the user picks that entry of the item's menu.
menu_click() { status_watcher click "$(status_item_service)" "$1" || fail "could not pick $1 from the menu"; }

# Every outside service of the application at a closed local port (not one
# that fetch() bans): a case never leaves the machine.
OFFLINE_ENDPOINTS=(--p2pquake-api http://127.0.0.1:65535 --p2pquake-ws=ws://127.0.0.1:65535/v2/ws
                   --usgs http://127.0.0.1:65535 --geocoder http://127.0.0.1:65535
                   --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png')

# start_fake_p2pquake: the fake P2PQuake service on a free local port; sets
# `api` (its REST base, with the control API under "/__control/") and `ws`.
start_fake_p2pquake() {
  local repo
  repo="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)"
  node "$repo/tests/fakes/p2pquakeServer.mjs" >"$WORK/fake.json" 2>"$WORK/fake.log" &
  background_pids+=($!)
  wait_for 30 "the fake service" grep -qs wsUrl "$WORK/fake.json"
  api=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).apiBase)' "$WORK/fake.json")
  ws=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).wsUrl)' "$WORK/fake.json")
}

# ---- the fake P2PQuake service, driven through its control API (after start_fake_p2pquake)
# control ACTION [FILE]: a POST to the fake service's control API, FILE as the body.
control() {
  node -e '
    const [url, file] = process.argv.slice(1);
    const body = file ? require("fs").readFileSync(file) : "";
    fetch(url, { method: "POST", body }).then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1));
  ' "$api/__control/$1" "${2:-}"
}
# count_requests KIND: the earthquake feed's history reads (the tsunami poll asks
# for 552 alone), or the accepted socket upgrades, that the fake service has seen.
count_requests() {
  node -e '
    const [url, kind] = process.argv.slice(1);
    const counted = (r) => (kind === "websocket" ? r.accepted : r.query.codes.includes("551"));
    fetch(url).then((r) => r.json()).then((all) => console.log(all.filter((r) => r.kind === kind && counted(r)).length));
  ' "$api/__control/requests" "$1"
}

# start_monitoring: the application on the fake service, its socket open and the first read done.
start_monitoring() {
  local sockets histories
  sockets=$(count_requests websocket)
  histories=$(count_requests history)
  start_app "$TREMORA_APP" --p2pquake-api "$api" --p2pquake-ws="$ws" --usgs http://127.0.0.1:65535 \
    --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'
  socket_open() { [ "$(count_requests websocket)" -gt "$sockets" ] && [ "$(count_requests history)" -gt "$histories" ]; }
  wait_for 120 "the page's socket and first history read" socket_open
  # Let the first evaluation take its baseline.
  sleep 2
}

# eew_item FILE ID: the recorded Soya EEW (forecast 5-) as event ID, moved to now so that it is fresh.
eew_item() {
  node --input-type=module -e '
    import { readFileSync, writeFileSync } from "node:fs";
    const [item] = JSON.parse(readFileSync(process.argv[1], "utf8"));
    const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
    const now = Date.now();
    item.id = `${item.id}-${process.argv[3]}`;
    item.issue.eventId = process.argv[3];
    item.earthquake.originTime = jst(now - 15e3);
    item.earthquake.arrivalTime = jst(now - 5e3);
    item.issue.time = jst(now - 2e3);
    item.time = jst(now);
    writeFileSync(process.argv[2], JSON.stringify(item));
  ' "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../../tests/fixtures/p2pquake/p2pquake-556-eew-20220811-soya.json" "$1" "$2"
}

# The page's history entries, one JSON object a line.
delivered() { grep -F '[notification] {"stage":"delivered"' "$APP_LOG" | sed 's/.*\[notification\] //'; }
has_delivery() { [ -n "$(delivered)" ]; }
# field JSON KEY: one value of a JSON object, strings bare.
field() { node -e 'const v = JSON.parse(process.argv[1])[process.argv[2]]; console.log(typeof v === "string" ? v : JSON.stringify(v))' "$1" "$2"; }

# The last console line of the fixture page with this tag, as JSON.
fixture_value() { grep -F "[fixture] $1 " "$APP_LOG" | tail -n1 | sed "s/.*\[fixture\] $1 //"; }

app_window() { xdotool search --onlyvisible --name '^Tremora$' 2>/dev/null | head -n1; }
has_window() { [ -n "$(app_window)" ]; }

# wait_until_drawn WINDOW SHOT: the page-started line can come before the
# first paint, so wait until a screenshot shows more than a plain background
# (text needs many colour shades). The last screenshot stays in SHOT.
wait_until_drawn() {
  local window=$1 shot=$2
  drawn() { import -window "$window" "$shot" 2>/dev/null && [ "$(convert "$shot" -format '%k' info:)" -gt 32 ]; }
  wait_for 60 "the page to be drawn" drawn
}

# Inner size of the window as WIDTHxHEIGHT.
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'; }

# stop_app: SIGTERM, then the exit status of the application.
stop_app() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  return "$status"
}

# record_sound_output: a private PulseAudio server whose one sink is a null
# sink (XDG_RUNTIME_DIR from session.sh holds its socket), recorded from now
# on as 8 kHz mono 16-bit samples in $WORK/sink.raw. Sets RATE and `recorder`
# (the recording's pid; kill it to end the recording).
record_sound_output() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$WORK/pulseaudio.log" \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=tremora_sink" --load=module-always-sink \
    >/dev/null 2>&1 &
  background_pids+=($!)
  sound_server_up() { pactl info >/dev/null 2>&1; }
  wait_for 30 "the sound server" sound_server_up
  pactl set-default-sink tremora_sink
  RATE=8000
  parec -d tremora_sink.monitor --format=s16le --rate=$RATE --channels=1 --raw >"$WORK/sink.raw" &
  recorder=$!
  background_pids+=($recorder)
}

# log_opened_urls: the "system handler" becomes a logging script, made the
# default for every scheme and file type a link could end up at; each URL
# handed to it is a line of $OPENED_LOG.
log_opened_urls() {
  export OPENED_LOG="$WORK/opened.log"
  : >"$OPENED_LOG"
  local opener="$WORK/log-opened-url.sh" type
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "$OPENED_LOG"\n' >"$opener"
  chmod +x "$opener"
  local types="x-scheme-handler/http x-scheme-handler/https x-scheme-handler/mailto x-scheme-handler/tel \
x-scheme-handler/file x-scheme-handler/javascript text/plain application/octet-stream inode/directory"
  mkdir -p "$XDG_DATA_HOME/applications"
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=Fixture opener"
    echo "Exec=$opener %u"
    echo "NoDisplay=true"
    echo "MimeType=$(tr ' ' ';' <<<"$types" | tr -s ';');"
  } >"$XDG_DATA_HOME/applications/fixture-opener.desktop"
  {
    echo "[Default Applications]"
    for type in $types; do echo "$type=fixture-opener.desktop"; done
  } >"$XDG_CONFIG_HOME/mimeapps.list"
}

# expect_clean_exit SECONDS WHAT: the application ends by itself within
# SECONDS with status 0 (a signal's clean close).
expect_clean_exit() {
  local seconds=$1 what=$2 status=0
  local deadline=$((SECONDS + seconds))
  while kill -0 "$app_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "still running ${seconds}s after $what"
    sleep 0.2
  done
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "ended with status $status after $what"
}

# Controls found as a screen reader finds them, by AT-SPI role and accessible name
# (the case runs with the accessibility bus: TREMORA_CASE_A11Y=1 in its CMake entry).
# press_control ROLE NAME runs its action; focus_control gives it the focus;
# click_control ROLE NAME [MODIFIER] clicks its centre with the real pointer,
# a key held (a Ctrl-click, say); control_named succeeds once such a control exists.
atspi() { /usr/bin/python3 "$(dirname "$TREMORA_FUNCTIONAL_LIB")/atspi.py" "$@"; }
press_control() { atspi press "$1" "$2" || fail "no $1 named $2 to press"; }
focus_control() { atspi focus "$1" "$2" || fail "no $1 named $2 to focus"; }
click_control() {
  local centre x y
  centre=$(atspi where "$1" "$2") || fail "no $1 named $2 on the screen"
  read -r x y <<<"$centre"
  xdotool mousemove "$x" "$y"
  if [ -n "${3:-}" ]; then
    xdotool keydown "$3" click 1 keyup "$3"
  else
    xdotool click 1
  fi
}
control_named() { [ "$(atspi list "$1" | grep -cxF "$1	$2")" -gt 0 ]; }

# web_process: the pid of the application's web process, a descendant of the application (possibly via bwrap).
descendant_pids() {
  local pid child
  for pid in "$@"; do
    for child in $(ps -o pid= --ppid "$pid"); do
      echo "$child"
      descendant_pids "$child"
    done
  done
}
web_process() {
  local pid
  for pid in $(descendant_pids "$app_pid"); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q '^[^ ]*WebKitWebProcess'; then echo "$pid"; fi
  done | tail -n1
}
