#!/usr/bin/env bash
# Builds the host unit tests and the fuzz targets with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize and runs them: the unit tests
# once, each fuzz target over its seed corpus plus a fixed number of mutated
# inputs (libFuzzer with clang; a plain corpus replay with another compiler).
#   scripts/test-sanitize.sh [JUNIT_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${TREMORA_SANITIZE_DIR:-build/sanitize}
jobs=$(nproc 2>/dev/null || echo 2)
compilers=()
if command -v clang++ >/dev/null; then compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 "${compilers[@]}" \
    -DTREMORA_SANITIZE=ON -DTREMORA_FUZZ=ON >/dev/null
fi
cmake --build "$dir" -j "$jobs" --target tremora_unit_tests bridge_request_fuzz asset_lookup_fuzz endpoint_options_fuzz

# Leaks count as failures (the fuzz targets turn leak checks off themselves).
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
junit=()
if [ $# -ge 1 ]; then junit=(--output-junit "$(realpath -m "$1")"); fi
ctest --test-dir "$dir" -R '^host\.(unit|fuzz)\.' --output-on-failure -j "$jobs" "${junit[@]}"
