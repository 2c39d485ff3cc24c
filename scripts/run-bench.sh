#!/usr/bin/env bash
# Builds and runs the benchmarks against the GSL peer, in build-bench/.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=1024).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target vrek_bench
./build-bench/bench/vrek_bench "$@"
