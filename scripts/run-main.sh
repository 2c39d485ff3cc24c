#!/usr/bin/env bash
# Builds the project (Release) and runs the main job: both test programs
# check a few sizes and time one transform each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/complex/vrek_test -c 1024 -c 1000 -c 1009 -c 32x24x10 -1 -s 1024
./build/real/rvrek_test -c 1024 -c 1009 -c 32x24x10 -1 -s 1024
