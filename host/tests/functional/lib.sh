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

# The last console line of the fixture page with this tag, as JSON.
fixture_value() { grep -F "[fixture] $1 " "$APP_LOG" | tail -n1 | sed "s/.*\[fixture\] $1 //"; }

app_window() { xdotool search --onlyvisible --name '^Tremora$' 2>/dev/null | head -n1; }
has_window() { [ -n "$(app_window)" ]; }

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
