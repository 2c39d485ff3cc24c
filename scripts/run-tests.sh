#!/usr/bin/env bash
# Builds and runs every test: the Release suite, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip that second pass with
# VREK_SKIP_SANITIZE=1), then the tests that start threads under
# ThreadSanitizer (skip with VREK_SKIP_TSAN=1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
if [ "${VREK_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j "$jobs"
  ctest --preset sanitize -j "$jobs"
fi
if [ "${VREK_SKIP_TSAN:-0}" != 1 ]; then
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs" --target thread_unit_tests
  ctest --preset tsan -L threads -j "$jobs"
fi
