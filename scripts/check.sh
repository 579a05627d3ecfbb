#!/usr/bin/env bash
# The everyday loop (`make check`): lint, format, types, the page's unit tests
# and the host's GoogleTest cases. Not the time-zone reruns, the real window
# under Xvfb, the sanitizers or the browser tests: `make test` runs those too.
# Every step runs; the last line names the ones that failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export LANG=C.UTF-8 LC_ALL=C.UTF-8

failed=()
step() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  local started=$SECONDS
  "$@" || failed+=("$name")
  echo "--- $name: $((SECONDS - started)) s"
}

step eslint npx eslint ui
step prettier npx prettier --check --log-level warn .
step clang-format bash -c 'git ls-files -z "host/*.cpp" "host/*.hpp" | xargs -0 clang-format --dry-run --Werror'
step typecheck npx tsc --noEmit -p tsconfig.json
step "page unit tests" npx vitest run --project unit --reporter=dot
step "host unit tests" build/cmake/host/tests/tremora_unit_tests --gtest_brief=1

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "check: all passed"
else
  echo "check: failed: ${failed[*]}"
  exit 1
fi
