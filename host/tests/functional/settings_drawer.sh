#!/usr/bin/env bash
# The settings drawer in the real application at its smallest window, its
# controls found as a screen reader finds them (role and name, through AT-SPI,
# which also proves each has a name to speak): it opens from the header's
# button, "SEテスト" is heard
# on a PulseAudio null sink, edits are stored, and after SIGTERM and a new
# start they are read back from the web view's own storage and shown again.
# Leaves screenshots of the open drawer in both colour styles.
source "$TREMORA_FUNCTIONAL_LIB"

mkdir -p "$TREMORA_TEST_RESULTS"
brightness() { convert "$1" -colorspace Gray -format '%[fx:round(100*mean)]' info:; }
keys() { xdotool key --delay 60 "$@"; }

# start_at_minimum: the application on closed ports, its window at the minimum 1280×800.
start_at_minimum() {
  start_app "$TREMORA_APP" "${OFFLINE_ENDPOINTS[@]}"
  wait_for 120 "the page-started line" log_has '[startup-test] {"stage":"page-started"'
  wait_for 30 "the window" has_window
  window=$(app_window)
  wait_until_drawn "$window" "$WORK/start.png"
  xdotool windowsize --sync "$window" 1280 800
  wait_for 10 "the 1280x800 window" test "$(window_size "$window")" = "1280x800"
  sleep 1
}

open_drawer() {
  press_control "push button" "設定"
  wait_for 10 "the open drawer" control_named "push button" "設定を閉じる"
  sleep 1
}

# The stored settings, as the page wrote them (WebKit keeps local storage in SQLite, values in UTF-16).
stored_settings() {
  local db
  db=$(find "$XDG_DATA_HOME" -name '*.localstorage' -print -quit)
  [ -n "$db" ] || return 1
  sqlite3 "$db" "SELECT hex(value) FROM ItemTable WHERE key = 'tremora:settings'" | xxd -r -p | iconv -f UTF-16LE -t UTF-8
}

loud_windows() {
  od -An -v -td2 -w2 "$WORK/sink.raw" | awk -v rate="$RATE" '
    BEGIN { window = rate / 20; threshold = 32768 * 10 ^ (-40 / 20) }
    { sum += $1 * $1; n++ }
    n == window { if (sqrt(sum / n) > threshold) loud++; sum = 0; n = 0 }
    END { print loud + 0 }'
}

record_sound_output
start_at_minimum
open_drawer
import -window "$window" "$TREMORA_TEST_RESULTS/host-drawer-sakura.png"

before=$(loud_windows)
press_control "push button" "SEテスト"
sound_heard() { [ "$(loud_windows)" -ge $((before + 10)) ]; }
wait_for 30 "the sound test on the sink" sound_heard
echo "sound test: $(($(loud_windows) - before)) loud 50 ms windows"

# Escape closes; then, opened again, ブラック and P波推定円.
keys Escape
sleep 1
open_drawer
press_control "toggle button" "ブラック"
press_control "toggle button" "P波推定円"
sleep 1
import -window "$window" "$TREMORA_TEST_RESULTS/host-drawer-black.png"
# The focus on "SEテスト", the last control: the drawer's body scrolls it into view.
focus_control "push button" "SEテスト"
sleep 1
import -window "$window" "$TREMORA_TEST_RESULTS/host-drawer-black-end.png"
stop_app || fail "SIGTERM ended the application with status $?"
kill "$recorder"

saved=$(stored_settings) || fail "no stored settings"
[[ "$saved" == *'"characterStyle":"black"'* && "$saved" == *'"showPWaveCircle":false'* ]] || fail "stored: $saved"

start_at_minimum
shot="$WORK/restarted.png"
import -window "$window" "$shot"
[ "$(brightness "$shot")" -le 30 ] || fail "the stored black style was not shown after the restart"
open_drawer
import -window "$window" "$shot"
stop_app || fail "the second run ended with status $?"
[ "$(stored_settings)" = "$saved" ] || fail "the second run changed the stored settings: $(stored_settings)"
if grep -E "CONSOLE (JS|SECURITY) ERROR|SyntaxError|TypeError|ReferenceError" "$APP_LOG"; then
  fail "the page reported errors"
fi
echo "brightness: sakura $(brightness "$TREMORA_TEST_RESULTS/host-drawer-sakura.png"), black $(brightness "$TREMORA_TEST_RESULTS/host-drawer-black.png")"
echo "settings_drawer: ok"
