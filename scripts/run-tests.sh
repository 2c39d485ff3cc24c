#!/usr/bin/env bash
# Builds and tests every configuration, each pass in its own build directory:
#   release   GCC, Release, the whole suite                       build/
#   sanitize  GCC, AddressSanitizer + UndefinedBehaviorSanitizer   build-sanitize/
#   clang     Clang, Release, the whole suite                     build-clang/
#   portable  GCC, portable kernels only (no AVX2), static library only, no MPI,
#             the whole suite                                     build-portable/
#   tsan      GCC, ThreadSanitizer, the tests that start threads  build-tsan/
#   fuzz      Clang, the libFuzzer targets for a fixed time       build-fuzz/
# Settings (environment):
#   VREK_SKIP_<PASS>=1  skip a pass, e.g. VREK_SKIP_SANITIZE=1 or VREK_SKIP_CLANG=1
#   VREK_PASSES="..."   run only these passes, e.g. VREK_PASSES="release portable"
#   VREK_JOBS=n         build and test jobs in all, shared by the passes (default: all cores)
#   VREK_SERIAL=1       one pass after another, output on the terminal; by default the
#                       passes run side by side, each writing build-logs/<pass>.log,
#                       and a failed pass's log is shown at the end
# The exit status is 0 when every pass passed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

# One pass: configure, build and test one preset, with the jobs it is given.
preset_pass() {  # <preset> <jobs>
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$2" && ctest --preset "$1" -j "$2"
}

# The passes.  A new pass is a function pass_<name> taking its job count,
# and its name in ALL_PASSES; it returns non-zero on failure (it runs as an
# if condition, where set -e does not act: chain its commands with &&).
pass_release()  { preset_pass release "$1"; }
pass_sanitize() { preset_pass sanitize "$1"; }
pass_clang()    { preset_pass clang "$1"; }
pass_portable() { preset_pass portable "$1"; }
# The libFuzzer targets, a fixed time each (VREK_FUZZ_SECONDS, default 60).
pass_fuzz()     { VREK_FUZZ_JOBS="$1" scripts/run-fuzz.sh "${VREK_FUZZ_SECONDS:-60}"; }
# The tests that start threads, under ThreadSanitizer.
pass_tsan()     { cmake --preset tsan >/dev/null && cmake --build --preset tsan -j "$1" --target thread_unit_tests &&
                  ctest --preset tsan -L threads -j "$1"; }
ALL_PASSES=(release sanitize clang portable tsan fuzz)

passes=()
for pass in ${VREK_PASSES:-${ALL_PASSES[*]}}; do
  skip=VREK_SKIP_${pass^^}
  [ "${!skip:-0}" = 1 ] || passes+=("$pass")
done
[ ${#passes[@]} -gt 0 ] || { echo "run-tests.sh: every pass skipped"; exit 0; }
jobs=${VREK_JOBS:-$(nproc)}

if [ "${VREK_SERIAL:-0}" = 1 ]; then
  for pass in "${passes[@]}"; do
    echo "=== $pass"
    "pass_$pass" "$jobs" || { echo "failed pass: $pass"; exit 1; }
  done
  echo "all passes passed: ${passes[*]}"
  exit 0
fi

# Side by side: the passes share the jobs.  A compiler on the generated
# codelet files needs up to 2.5 GB, and the passes reach those files together:
# the jobs of all running passes stay within the memory there is, and with
# fewer jobs than passes only that many passes run at once.
mem_jobs=$(awk '/MemAvailable/ {print int($2 / 2500000)}' /proc/meminfo 2>/dev/null || echo "$jobs")
[ "${mem_jobs:-0}" -ge 1 ] && [ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
[ "$jobs" -ge 1 ] || jobs=1
slots=$(( jobs < ${#passes[@]} ? jobs : ${#passes[@]} ))
per_pass=$(( jobs / slots ))
extra=$(( jobs - per_pass * slots ))  # one more job for each of the first passes
mkdir -p build-logs
timed_pass() {  # <pass> <jobs>: runs it, then notes how long it took in its log
  local start=$SECONDS rc=0
  "pass_$1" "$2" || rc=$?
  echo "pass $1 took $((SECONDS - start)) s"
  return $rc
}
declare -A pids
started=0
for pass in "${passes[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  pass_jobs=$(( per_pass + (started < extra ? 1 : 0) ))
  started=$((started + 1))
  timed_pass "$pass" "$pass_jobs" >"build-logs/$pass.log" 2>&1 &
  pids[$pass]=$!
  echo "started $pass (log: build-logs/$pass.log, $pass_jobs jobs)"
done
failed=()
for pass in "${passes[@]}"; do
  if wait "${pids[$pass]}"; then status=passed; else status=FAILED; failed+=("$pass"); fi
  took=$(tail -n 1 "build-logs/$pass.log" | sed -n 's/^pass .* took \(.*\)$/\1/p')
  summary=$(grep -E "tests passed|tests failed" "build-logs/$pass.log" | tail -1 || true)
  printf '%-9s %s (%s): %s\n' "$pass" "$status" "${took:-?}" "${summary:-no test summary}"
done
for pass in "${failed[@]}"; do
  echo "=== $pass: the end of build-logs/$pass.log"
  tail -n 60 "build-logs/$pass.log"
done
[ ${#failed[@]} -eq 0 ] || { echo "failed passes: ${failed[*]}"; exit 1; }
echo "all passes passed: ${passes[*]}"
