#!/usr/bin/env bash
# Measures the distributed complex 3-D transforms: 256^3 and 512^3 on 1, 2,
# 4 and 8 processes, one thread each, process i pinned to core FIRST+i
# (VREK_MPI_BENCH_FIRST_CORE, default 6: cores 6-13), natural and transposed
# output, each in buffers of vrek_malloc and of vrek_mpi_malloc ("/shared").
# Prints the time per transform, the speed-up and efficiency against one
# process, and the time of each phase (largest over the processes): local
# transforms, copies outside the exchanges, exchanges.  VREK_MPI_BENCH_SIZES overrides the sizes,
# VREK_MPI_GRID=p0xp1 the decomposition, VREK_MPI_EXCHANGE=messages the
# exchange (plain MPI instead of the shared-memory windows).
# Each configuration is launched VREK_MPI_BENCH_LAUNCHES times (default 3),
# each launch with its own processes and memory, and runs
# VREK_MPI_BENCH_REPEATS times in each (default 5): a launch counts with its
# best run, and the table shows the launch of median time, since where the
# processes' memory lies moves the time by 10-30% from launch to launch.
# VREK_MPI_BENCH_BUILD names a configured build with benchmarks to use
# instead of build-bench; VREK_JOBS the parallel compile jobs (default 3).
# The same build holds vrek_mpi_node_rates, the memory rates of the model in
# docs/distributed.md.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VREK_MPI_BENCH_BUILD:-}
if [ -z "$build" ]; then
  scripts/install-deps.sh --bench
  cmake --preset bench >/dev/null
  build=build-bench
fi
cmake --build "$build" -j "${VREK_JOBS:-3}" --target vrek_mpi_bench >/dev/null
first=${VREK_MPI_BENCH_FIRST_CORE:-6}
sizes=${VREK_MPI_BENCH_SIZES:-256 512}
repeats=${VREK_MPI_BENCH_REPEATS:-5}
launches=${VREK_MPI_BENCH_LAUNCHES:-3}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
bench=$build/bench/mpi/vrek_mpi_bench

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for launch in $(seq "$launches"); do
  for output in "" -s -t "-t -s"; do
    for np in 1 2 4 8; do
      # Pin by hand: mpirun's own binding ignores a restricted CPU set.
      mpirun --oversubscribe -np "$np" --bind-to none \
        sh -c "exec taskset -c \$(( $first + OMPI_COMM_WORLD_LOCAL_RANK )) $bench $output -r $repeats $sizes" \
        >>"$results"
    done
  done
done

printf '%-5s %-17s %3s %-5s %10s %13s %7s %6s %9s %9s %9s\n' \
  n output P grid 'ms/xform' 'launches ms' speedup eff 'local ms' 'copy ms' 'exch ms'
# Each configuration's launch of median time, with the fastest and slowest
# launch's time after it.
sort -k1,1n -k4,4 -k2,2n -k5,5g "$results" | awk '
  function flush() { if (count) print line[int((count + 1) / 2)], first, last_time }
  {
    config = $1 " " $4 " " $2
    if (config != current) { flush(); current = config; count = 0; first = $5 }
    line[++count] = $0
    last_time = $5
  }
  END { flush() }' | awk '{
  key = $1 " " $4
  if ($2 == 1) base[key] = $5
  printf "%-5s %-17s %3d %-5s %10.2f %6.1f-%-6.1f %7.2f %5.0f%% %9.2f %9.2f %9.2f\n", $1, $4, $2, $3, 1e3 * $5,
         1e3 * $9, 1e3 * $10, base[key] / $5, 100 * base[key] / ($5 * $2), 1e3 * $6, 1e3 * $7, 1e3 * $8
}'
