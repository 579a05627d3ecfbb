#!/usr/bin/env bash
# Tsunami bulletins through the real application and the fake service's
# history: the warning already in force at start is not announced, nor is a
# re-issue with the same grades on the same coasts; a bulletin raising a coast
# is announced once, and one adding a coast once more.
source "$TREMORA_FUNCTIONAL_LIB"
source "$(dirname "$TREMORA_FUNCTIONAL_LIB")/announcements_lib.sh"

watch_announcements
mkdir -p "$TREMORA_TEST_RESULTS"

start_fake_p2pquake
tsunami_bulletin "$WORK/base.json" tsunami-base 20
control history "$WORK/base.json"
started=$SECONDS
start_monitoring

polls_past() { [ "$(count_tsunami_polls)" -gt "$1" ]; }
notified() { [ "$(notify_calls "$monitor_log")" -ge "$1" ]; }
# next_poll: returns once the tsunami feed has read the history once more.
# The fake service answers from the history as it is when the request is
# recorded, so a history set after this is read by the following poll.
next_poll() {
  local polls
  polls=$(count_tsunami_polls)
  wait_for 45 "the next tsunami poll" polls_past "$polls"
}
# A popup, were one due, is on the bus within a second or so of the poll.
settle() { sleep 4; }

# ---- the warning in force at start: the baseline
wait_for 60 "the first tsunami poll" polls_past 0
next_poll
settle
[ "$(notify_calls "$monitor_log")" -eq 0 ] || fail "the bulletin in force at start was announced: $(cat "$daemon_log")"
wait_until_drawn "$(app_window)" "$TREMORA_TEST_RESULTS/announcements-tsunami-in-force.png"
echo "baseline held for two polls ($((SECONDS - started)) s)"

# ---- a re-issue: new id and issue time, the same grades on the same coasts
tsunami_bulletin "$WORK/reissue.json" tsunami-reissue 10
control history "$WORK/reissue.json"
next_poll
settle
[ "$(notify_calls "$monitor_log")" -eq 0 ] || fail "the re-issue was announced: $(cat "$daemon_log")"

# ---- 宮城県 raised from Watch to Warning
tsunami_bulletin "$WORK/raised.json" tsunami-raised 5 raise 宮城県
control history "$WORK/raised.json"
next_poll
polled=$SECONDS
wait_for 20 "the raise's Notify" notified 1
echo "raise announced within $((SECONDS - polled)) s of its poll"
daemon_has() { [ "$(grep -c '"summary"' "$daemon_log")" -ge "$1" ]; }
wait_for 10 "the daemon's record of the raise" daemon_has 1
popup=$(grep '"summary"' "$daemon_log" | tail -n1)
[ "$(field "$popup" summary)" = "Tremora：津波情報" ] || fail "title: $popup"
[ "$(field "$popup" body | head -n1)" = "津波警報・注意報が更新されました。宮城県 津波警報（津波注意報から引き上げ）。詳細を確認してください。" ] ||
  fail "the body does not name the raise alone: $popup"
wait_for 20 "the raise's history entry" has_delivery
[ "$(field "$(delivered | tail -n1)" popupStatus)" = sent ] || fail "popup: $(delivered | tail -n1)"
sleep 2
wait_until_drawn "$(app_window)" "$TREMORA_TEST_RESULTS/announcements-tsunami-raised.png"

# ---- a coast added (宮城県 stays raised): one more
tsunami_bulletin "$WORK/added.json" tsunami-added 2 raise 宮城県 add 北海道太平洋沿岸東部
control history "$WORK/added.json"
next_poll
wait_for 20 "the added coast's Notify" notified 2
wait_for 10 "the daemon's record of the added coast" daemon_has 2
popup=$(grep '"summary"' "$daemon_log" | tail -n1)
[ "$(field "$popup" body | head -n1)" = "津波警報・注意報が更新されました。北海道太平洋沿岸東部 津波注意報（追加）。詳細を確認してください。" ] ||
  fail "the body does not name the added coast alone: $popup"
settle
[ "$(notify_calls "$monitor_log")" -eq 2 ] || fail "expected two Notify calls in all, saw $(notify_calls "$monitor_log")"
[ "$(delivered | wc -l)" -eq 2 ] || fail "expected two deliveries: $(delivered)"

stop_app || fail "SIGTERM ended the application with status $?"
echo "announcements_tsunami: ok ($((SECONDS - started)) s)"
