#!/usr/bin/env bash
# Builds the libraries and programs (Release, in build/, without the tests:
# no GoogleTest needed) and runs the main job: both test programs check a
# few sizes and time one transform each.
# VREK_JOBS: build jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${VREK_JOBS:-$(nproc)}
cmake --preset main >/dev/null
cmake --build --preset main -j "$jobs"
./build/complex/vrek_test -c 1024 -c 1000 -c 1009 -c 32x24x10 -1 -s 1024
./build/real/rvrek_test -c 1024 -c 1009 -c 32x24x10 -1 -s 1024
