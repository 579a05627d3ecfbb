#!/usr/bin/env bash
# The panel's status item, as a panel of our own sees it: the application
# registers with the watcher, shows its icon and what the page says in the
# tooltip, greyed while the connection is lost; closing the window hides it, the first time with a notification,
# and an EEW pushed then still gives its Notify call and alarm; the menu shows
# the window, mutes (a weak report is then withheld) and unmutes, and quits.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

watch_announcements
start_window_manager
start_status_watcher
export TREMORA_TEST_OPEN_JTALK="$WORK/no-open-jtalk"
# The icon installed in the user's theme: the item then names it too.
mkdir -p "$XDG_DATA_HOME/icons"
cp -r "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../desktop/icons" "$XDG_DATA_HOME/icons/hicolor"
results=$TREMORA_TEST_RESULTS/status-item
mkdir -p "$results"

start_fake_p2pquake
start_monitoring
window=$(app_window)
[ -n "$window" ] || fail "no window"
wait_for 30 "the item's registration" item_registered
tooltip_says() { grep -qF -- "$1" <<<"$(status_item tooltip)"; }
wait_for 60 "the page's tooltip" tooltip_says '"接続中"'
[ "$(status_item iconName)" = dev.vellum.tremora ] || fail "icon name: $(status_item iconName)"
[ "$(status_item picture)/$(status_item status)" = plain/Active ] || fail "$(status_watcher show "$(status_item_service)")"
[ "$(status_item menu)" = '["表示","通知を1時間止める","-","終了"]' ] || fail "menu: $(status_item menu)"
status_watcher menu "$(status_item_service)" >"$results/menu-layout.json"
status_watcher picture "$(status_item_service)" "$results/icon-normal.png"

# ---- the connection lost, and back
control refuse
control drop
offline_shown() { [ "$(status_item picture)" = grey ] && tooltip_says '"再接続中"'; }
wait_for 30 "the offline icon" offline_shown
status_watcher picture "$(status_item_service)" "$results/icon-offline.png"
control accept
wait_for 60 "the tooltip to say 接続中 again" tooltip_says '"接続中"'
[ "$(status_item picture)" = plain ] || fail "still $(status_item picture) once connected"

# ---- closed: hidden while monitoring goes on
close_window
hidden() { [ "$(map_state "$window")" = IsUnMapped ]; }
wait_for 10 "the window to hide" hidden
notice() { grep -q "Tremora は監視を続けています" "$daemon_log"; }
wait_for 30 "the notice of the first hide" notice

notified() { [ "$(notify_calls "$monitor_log")" -ge "$1" ]; }
eew_item "$WORK/eew.json" hidden-eew
control push "$WORK/eew.json"
wait_for 30 "the hidden window's EEW Notify" notified 2
wait_for 30 "the EEW's delivery" has_delivery
entry=$(delivered | tail -n1)
[ "$(field "$entry" popupStatus)/$(field "$entry" soundStatus)" = sent/sent ] || fail "popup or alarm: $entry"
# A fresh EEW of 5- is in force: the icon says so.
alert_shown() { [ "$(status_item picture)/$(status_item status)" = badge/NeedsAttention ]; }
wait_for 30 "the alert icon" alert_shown
status_watcher picture "$(status_item_service)" "$results/icon-alert.png"
[ "$(map_state "$window")" = IsUnMapped ] || fail "the EEW showed the window"

# Closed again: hidden, and no second notice.
menu_click 表示
viewable() { [ "$(map_state "$window")" = IsViewable ]; }
wait_for 10 "表示 to show the window" viewable
close_window
wait_for 10 "the window to hide again" hidden
menu_click 表示
wait_for 10 "表示 to show the window again" viewable
[ "$(grep -c "Tremora は監視を続けています" "$daemon_log")" -eq 1 ] || fail "the hide notice came more than once"

# ---- muted: a weak report is withheld and kept in the history
menu_click 通知を1時間止める
wait_for 30 "the mute" log_has '[notification] {"stage":"mute","mutedUntil":"'
menu_offers() { [ "$(status_item menu)" = "[\"表示\",\"$1\",\"-\",\"終了\"]" ]; }
wait_for 30 "the menu to offer 通知を再開" menu_offers 通知を再開
wait_for 10 "the tooltip to say until when" tooltip_says "通知停止中（"
calls=$(notify_calls "$monitor_log")
# Intensity 3: not urgent.
recent_report "$WORK/weak.json" weak-report 30
control push "$WORK/weak.json"
withheld() { log_has '[notification] {"stage":"withheld"'; }
wait_for 30 "the withheld report" withheld
grep -F '[notification] {"stage":"withheld"' "$APP_LOG" | grep -q '"popupStatus":"withheld","soundStatus":"withheld","speechStatus":"withheld"' ||
  fail "withheld entry: $(grep -F '"stage":"withheld"' "$APP_LOG")"
sleep 2
[ "$(notify_calls "$monitor_log")" -eq "$calls" ] || fail "a muted report was notified"

menu_click 通知を再開
wait_for 30 "the mute's end" log_has '[notification] {"stage":"mute","mutedUntil":null}'
wait_for 30 "the menu to offer the mute again" menu_offers 通知を1時間止める

# ---- 終了
menu_click 終了
expect_clean_exit 30 "終了 from the menu"
echo "status item: ok"
