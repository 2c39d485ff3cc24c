#!/usr/bin/env bash
# Builds and runs every test: the Release suite, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip that second pass with
# VREK_SKIP_SANITIZE=1).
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
# The libFuzzer targets, about a minute each, where Clang is installed.
if command -v clang++ >/dev/null && [ "${VREK_SKIP_FUZZ:-0}" != 1 ]; then
  scripts/run-fuzz.sh "${VREK_FUZZ_SECONDS:-60}"
fi
