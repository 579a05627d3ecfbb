#!/usr/bin/env bash
# The page's Notification reaches the desktop's notification service under the
# application's name and icon, critical when the page asks requireInteraction,
# and its permission follows the host's rules. Each carries the "default"
# action, leaves the expiry to the daemon, and counts as shown only once the
# daemon has answered.
source "$TREMORA_FUNCTIONAL_LIB"

daemon_log="$WORK/notifications.jsonl"
start_notification_daemon "$daemon_log"

monitor_log="$WORK/dbus-monitor.log"
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications'" >"$monitor_log" 2>&1 &
background_pids+=($!)
# The monitor announces itself once it is attached to the bus.
wait_for 30 "dbus-monitor" grep -q "NameAcquired\|NameLost" "$monitor_log"

export TREMORA_TEST_SCENARIO=notifications
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'

[ "$(fixture_value permission-at-start)" = '"denied"' ] ||
  fail "permission after start was $(fixture_value permission-at-start)"
[ "$(fixture_value permission-set)" = '"Readonly property"' ] ||
  fail "setting the permission gave $(fixture_value permission-set)"
[ "$(fixture_value permission-after-request)" = '{"answer":"granted","permission":"granted"}' ] ||
  fail "after the request: $(fixture_value permission-after-request)"

# One line per Notify call: app name|summary|body|urgency|image path.
notify_calls() {
  awk '
    function flush() { if (n) print app "|" summary "|" body "|" urgency "|" image; n = 0 }
    /member=Notify/ { flush(); n = 1; args = 0; key = ""; urgency = ""; image = ""; next }
    /^(method call|signal|method return|error) / { flush(); next }
    n && /^   string / && args < 5 { args++; v = $0; sub(/^   string "/, "", v); sub(/"$/, "", v)
      if (args == 1) app = v; else if (args == 4) summary = v; else if (args == 5) body = v; next }
    n && /^   uint32 / { args++; next }
    n && /string "urgency"/ { key = "urgency"; next }
    n && /string "image-path"/ { key = "image"; next }
    n && /variant/ && key == "urgency" { urgency = $NF; key = ""; next }
    n && /variant/ && key == "image" { v = $NF; gsub(/"/, "", v); image = v; key = ""; next }
    END { flush() }
  ' "$monitor_log"
}
icon="$XDG_CACHE_HOME/dev.vellum.tremora/tremora.png"
expected="Tremora|t|b|1|$icon
Tremora|大津波警報|岩手県 10m超|2|$icon"
two_calls() { [ "$(notify_calls | wc -l)" -ge 2 ]; }
wait_for 30 "two Notify calls" two_calls
[ "$(notify_calls)" = "$expected" ] || fail "Notify calls:
$(notify_calls)
expected:
$expected"
# Each names its desktop entry (the application id, like the window's class),
# so the desktop files notifications and window under one application.
entry_hints=$(grep -A1 'string "desktop-entry"' "$monitor_log" | grep -c 'variant *string "dev.vellum.tremora"$' || true)
[ "$entry_hints" -eq 2 ] || fail "$entry_hints of 2 Notify calls name the desktop entry dev.vellum.tremora"
# What the daemon took: the action to show the window, its own expiry.
daemon_calls=$(node -e '
  const lines = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map(JSON.parse);
  for (const n of lines.filter((l) => l.id)) console.log(`${n.summary}|${JSON.stringify(n.actions)}|${n.expire}`);
' "$daemon_log")
[ "$daemon_calls" = 't|["default","表示"]|-1
大津波警報|["default","表示"]|-1' ] || fail "the daemon took: $daemon_calls"
both_shown() { log_has '[fixture] notification "shown"' && log_has '[fixture] notification "urgent shown"'; }
wait_for 30 "both notifications shown" both_shown

# The icon is our own file, written out of the executable.
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "no PNG icon at $icon"

stop_app || fail "SIGTERM ended the application with status $?"
echo "notifications: ok"
