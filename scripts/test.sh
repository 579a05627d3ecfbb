#!/usr/bin/env bash
# Runs every suite (host C++ tests, page unit tests, browser tests) and ends
# with one line summing them: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

results=build/test-results
rm -rf "$results"; mkdir -p "$results"
jobs=$(nproc 2>/dev/null || echo 2)
suite_errors=0

run_suite() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  if ! "$@"; then
    echo "--- $name: failures (see above)"
  fi
}

run_suite "page unit tests (vitest)" \
  npx vitest run --project unit --passWithNoTests \
    --reporter=default --reporter=json --outputFile.json="$results/vitest-unit.json"

run_suite "host tests (ctest)" \
  ctest --test-dir build/cmake --output-on-failure -j "$jobs" --output-junit "$PWD/$results/ctest.xml"

run_suite "browser tests (vitest + chromium)" \
  npx vitest run --project browser --passWithNoTests \
    --reporter=default --reporter=json --outputFile.json="$results/vitest-browser.json"

node scripts/test-summary.mjs "$results"
