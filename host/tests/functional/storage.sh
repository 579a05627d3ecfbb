#!/usr/bin/env bash
# The page's web storage belongs to the user and survives a restart.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=storage
for run in 1 2; do
  start_app "$TREMORA_FIXTURE"
  wait_for 120 "run $run of the fixture page" log_has '[fixture] ready'
  [ "$(fixture_value storage)" = "{\"runs\":$run}" ] || fail "run $run saw $(fixture_value storage)"
  stop_app || fail "SIGTERM ended run $run with status $?"
done
[ -d "$XDG_DATA_HOME/dev.vellum.tremora" ] || fail "no storage under $XDG_DATA_HOME/dev.vellum.tremora"
echo "storage: ok"
