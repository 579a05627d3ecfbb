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

# Every outside service of the application at a closed local port (not one
# that fetch() bans): a case never leaves the machine.
OFFLINE_ENDPOINTS=(--p2pquake-api http://127.0.0.1:65535 --p2pquake-ws=ws://127.0.0.1:65535/v2/ws
                   --usgs http://127.0.0.1:65535 --geocoder http://127.0.0.1:65535
                   --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png')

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

# click WINDOW X Y [MODIFIER]: a real pointer click, optionally with a key held.
click() {
  local window=$1 x=$2 y=$3 modifier=${4:-}
  xdotool mousemove --window "$window" "$x" "$y"
  if [ -n "$modifier" ]; then
    xdotool keydown "$modifier" click 1 keyup "$modifier"
  else
    xdotool click 1
  fi
}

# stop_app: SIGTERM, then the exit status of the application.
stop_app() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  return "$status"
}
