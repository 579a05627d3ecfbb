#!/usr/bin/env bash
# The screen through a real event, in both colour styles, at the default and
# the smallest window: several reports arriving live stay listed, a tsunami
# warning issued while the application runs puts the map on the warned coasts,
# and the overseas map shows land under refused tiles. The screenshots are
# for review; the checks are what the page says it did.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

repo="$(cd "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../.." && pwd)"
mkdir -p "$TREMORA_TEST_RESULTS"
# No speech engine and no notification daemon: this case is about the screen.
export TREMORA_TEST_OPEN_JTALK="$WORK/no-open-jtalk"

node "$repo/tests/fakes/usgsServer.mjs" --feed usgs-significant_month-20231011.geojson >"$WORK/usgs.json" 2>"$WORK/usgs.log" &
background_pids+=($!)
wait_for 30 "the fake USGS service" grep -qs baseUrl "$WORK/usgs.json"
usgs=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).baseUrl)' "$WORK/usgs.json")
start_fake_p2pquake

# live_report FILE ID MINUTES_AGO PLACE LATITUDE LONGITUDE MAGNITUDE MAX_SCALE: the
# recorded 三宅島近海 report moved to another place and time.
live_report() {
  node --input-type=module -e '
    import { readFileSync, writeFileSync } from "node:fs";
    const [fixture, file, id, minutesAgo, name, latitude, longitude, magnitude, maxScale] = process.argv.slice(1);
    const item = JSON.parse(readFileSync(fixture, "utf8"))[2];
    const jst = (ms) => new Date(ms + 9 * 3600e3).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
    const origin = Date.now() - Number(minutesAgo) * 60e3;
    Object.assign(item, { id, time: jst(origin + 100e3), created_at: jst(origin + 101e3) });
    item.issue.time = jst(origin + 90e3);
    Object.assign(item.earthquake, { time: jst(origin), maxScale: Number(maxScale) });
    Object.assign(item.earthquake.hypocenter, {
      name, latitude: Number(latitude), longitude: Number(longitude), magnitude: Number(magnitude),
    });
    writeFileSync(file, JSON.stringify(item));
  ' "$fixtures_dir/p2pquake-551-issue-types-7items.json" "$@"
}

polls_past() { [ "$(count_tsunami_polls)" -gt "$1" ]; }
# shoot NAME: the window at 1480x920 and at its minimum 1280x800.
shoot() {
  local window size
  window=$(app_window)
  for size in 1480x920 1280x800; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    wait_for 10 "the window at $size" eval '[ "$(window_size "$window")" = "$size" ]'
    sleep 2
    import -window "$window" "$TREMORA_TEST_RESULTS/screen-day-$1-$size.png"
  done
  xdotool windowsize "$window" 1480 920
}

# day STYLE: one run of the application through the morning's reports and the warning.
day() {
  local style=$1 polls
  echo '[]' >"$WORK/empty.json"
  control history "$WORK/empty.json"
  start_app "$TREMORA_APP" --p2pquake-api "$api" --p2pquake-ws="$ws" --usgs "$usgs" \
    --geocoder http://127.0.0.1:65535 --tiles 'http://127.0.0.1:65535/{z}/{x}/{y}{r}.png'
  wait_for 120 "the page's first tsunami read" polls_past "$(count_tsunami_polls)"
  wait_until_drawn "$(app_window)" "$WORK/drawn.png"

  live_report "$WORK/r1.json" "$style-r1" 40 岩手県沖 39.8 142.2 4.6 30
  live_report "$WORK/r2.json" "$style-r2" 25 茨城県南部 36.1 140.1 4.1 30
  live_report "$WORK/r3.json" "$style-r3" 6 宮城県沖 38.3 142.0 6.8 55
  for report in r1 r2 r3; do
    control push "$WORK/$report.json"
    sleep 1
  done
  wait_for 20 "the three reports off the socket" eval '[ "$(socket_frames)" -ge 3 ]'
  shoot "$style-reports"

  tsunami_bulletin "$WORK/warning.json" "$style-warning" 3
  polls=$(count_tsunami_polls)
  control history "$WORK/warning.json"
  wait_for 45 "the poll that reads the warning" polls_past "$polls"
  wait_for 20 "the map on the warned coasts" log_has "[earthquake-zoom] warned coasts"
  wait_for 10 "the tsunami detail window" control_named "push button" "津波詳細を閉じる"
  press_control "push button" "津波詳細を閉じる"
  sleep 2
  shoot "$style-warning"

  if grep -E "CONSOLE (JS|SECURITY) ERROR|SyntaxError|TypeError|ReferenceError" "$APP_LOG"; then
    fail "$style: the page reported errors"
  fi
  stop_app || fail "$style: SIGTERM ended the application with status $?"
}

started=$SECONDS
day sakura

export TREMORA_TEST_SCENARIO=seed-black-style
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture to store the preference" log_has '[fixture] ready'
stop_app || fail "the fixture ended with status $?"
unset TREMORA_TEST_SCENARIO

day black
echo "screen_day: ok ($((SECONDS - started)) s)"
