#!/usr/bin/env bash
# Builds the benchmark report (preset bench, build-bench/) and runs it pinned
# to one core: vrek against the FFT libraries found on the machine, written as
# CSV, JSON, Markdown and gnuplot plots into build-bench/report/.
#
# Usage: scripts/run-bench.sh [--quick] [--suite NAME] [--filter F[,F]] [--cores LIST]
#                             [--out DIR] [--no-install] [--no-build] [report options...]
#   --quick        the quick suite (under a minute)
#   --suite NAME   full (default), quick, threads or planner
#   --cores LIST   CPUs to pin to (taskset -c). Default: the last CPU this shell may run
#                  on; for the threads suite, every CPU it may run on
#   --no-install   do not install missing packages (scripts/install-deps.sh --bench)
#   --no-build     run the report program already built
# Other options go to the report program (build-bench/bench/report/vrek_report --help).
set -euo pipefail
cd "$(dirname "$0")/.."

suite=full cores="" install=1 build=1 pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) suite=quick ;;
    --suite) suite="${2:?--suite needs a name}"; shift ;;
    --cores) cores="${2:?--cores needs a CPU list}"; shift ;;
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) pass+=("$1") ;;
  esac
  shift
done

if [ "$install" = 1 ]; then scripts/install-deps.sh --bench; fi
if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "${VREK_JOBS:-$(nproc)}" --target vrek_report
fi

allowed=$(taskset -pc $$ | sed 's/.*: //')
if [ -z "$cores" ]; then
  if [ "$suite" = threads ]; then
    cores="$allowed"
  else
    # The last CPU of the allowed list, e.g. 0-14 -> 14.
    cores=$(echo "$allowed" | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
  fi
fi

label="$(git rev-parse --abbrev-ref HEAD 2>/dev/null || echo ?)@$(git rev-parse --short HEAD 2>/dev/null || echo ?)"
if ! git diff --quiet HEAD 2>/dev/null; then label="$label+changes"; fi

exec taskset -c "$cores" build-bench/bench/report/vrek_report --suite "$suite" --label "$label" "${pass[@]}"
