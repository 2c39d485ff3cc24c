#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (ASan+UBSan) in build-fuzz/ and runs
# each for a fixed time, all at once, from its seed corpus in fuzz/corpus/.
# Usage: run-fuzz.sh [seconds per target, default 60]
# New inputs that grow coverage go to build-fuzz/corpus/<target>/, never into
# the repository's seeds; a crash leaves its input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz_wisdom_import fuzz_size_text fuzz_plans)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVREK_FUZZ=ON -DBUILD_TESTING=OFF \
  ${VREK_FUZZ_CMAKE_ARGS:-} >/dev/null  # e.g. VREK_FUZZ_CMAKE_ARGS=-DVREK_PORTABLE=ON
mkdir -p build-fuzz/artifacts
cmake --build build-fuzz -j "${VREK_FUZZ_JOBS:-6}" --target "${targets[@]}" >build-fuzz/build.log 2>&1 ||
  { tail -n 40 build-fuzz/build.log; exit 1; }
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  build-fuzz/fuzz/$t -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
    >"build-fuzz/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -E '^(#[0-9]+\s+DONE|stat::number_of_executed_units)' "build-fuzz/${targets[$i]}.log" | tr '\n' ' ')"
  else
    echo "${targets[$i]}: FAILED, see build-fuzz/${targets[$i]}.log"
    tail -n 30 "build-fuzz/${targets[$i]}.log"
    status=1
  fi
done
exit $status
