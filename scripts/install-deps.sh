#!/usr/bin/env bash
# Installs the Debian packages that the build needs and the machine lacks:
# nothing runs (no apt-get, no sudo) when all are there; apt-get update runs
# once before installing; sudo only when not root.
# Usage: install-deps.sh [--tests] [--bench]
#   (none)   building the libraries, programs and examples
#   --tests  also the test suite: GoogleTest, Clang, pkg-config
#   --bench  also the benchmarks and their peer libraries
set -euo pipefail
packages=(cmake make g++)
for group in "$@"; do
  case $group in
    --tests) packages+=(libgtest-dev clang libclang-rt-14-dev pkg-config libopenmpi-dev openmpi-bin) ;;  # libclang-rt: libFuzzer; Open MPI: vrek_mpi
    --bench) packages+=(libbenchmark-dev libgsl-dev libeigen3-dev python3-numpy python3-scipy gnuplot-nox) ;;
    *) echo "install-deps.sh: unknown option $group" >&2; exit 1 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps.sh: not root and no sudo; install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
