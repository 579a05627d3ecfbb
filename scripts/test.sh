#!/usr/bin/env bash
# Runs every suite (lint, host C++ tests, page unit tests, the time-zone
# reruns, the host under sanitizers, browser tests) and ends with one line summing them:
# "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
# Tests write and read Japanese text: never the machine's locale, which may be none at all.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

results=build/test-results
rm -rf "$results"; mkdir -p "$results"
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  if ! "$@"; then
    echo "--- $name: failures (see above)"
  fi
}

# One check per tool; its verdict is written as a one-case report.
check() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  if "$@"; then
    echo '{"passed":1,"failed":0}' > "$results/check-$name.json"
  else
    echo "--- $name: failed (see above)"
    echo '{"passed":0,"failed":1}' > "$results/check-$name.json"
  fi
}

check eslint npx eslint ui
check prettier npx prettier --check --log-level warn .
check clang-format bash -c 'git ls-files -z "host/*.cpp" "host/*.hpp" | xargs -0 clang-format --dry-run --Werror'

run_suite "page unit tests (vitest)" \
  npx vitest run --project unit --passWithNoTests \
    --reporter=default --reporter=json --outputFile.json="$results/vitest-unit.json"

# Service times are Japan time and the screen shows local time: the parsing
# and formatting tests must hold wherever the machine's clock zone is.
time_tests=(ui/feeds/p2pquakeNormalize.test.ts ui/model/format.test.ts ui/model/records.test.ts ui/map/mapTexts.test.ts
  ui/screens/tsunamiDisplay.test.ts ui/screens/TsunamiPanels.test.tsx
  ui/alerting/alertTexts.test.ts ui/alerting/alertRules.test.ts ui/alerting/alertRulesFixtures.test.ts)
for zone in UTC Asia/Tokyo America/Los_Angeles; do
  run_suite "time tests in $zone" env TZ="$zone" \
    npx vitest run --project unit "${time_tests[@]}" \
      --reporter=dot --reporter=json --outputFile.json="$results/vitest-tz-${zone//\//_}.json"
done

run_suite "host tests (ctest)" \
  ctest --test-dir build/cmake --output-on-failure -j "$jobs" --output-junit "$PWD/$results/ctest.xml"

# Its own build in build/sanitize: a few minutes on 2 cores, seconds to run.
run_suite "host unit tests and fuzz targets under ASan + UBSan" \
  scripts/test-sanitize.sh "$results/ctest-sanitize.xml"

run_suite "browser tests (vitest + chromium)" \
  npx vitest run --project browser --passWithNoTests \
    --reporter=default --reporter=json --outputFile.json="$results/vitest-browser.json"

node scripts/test-summary.mjs "$results"
