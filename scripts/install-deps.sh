#!/usr/bin/env bash
# Installs the Debian packages the build needs and the machine lacks.
# Usage: install-deps.sh [--bench]
set -euo pipefail
packages=(cmake make g++ libgtest-dev)
packages+=(libopenmpi-dev openmpi-bin)  # vrek_mpi and its tests
[ "${1:-}" = "--bench" ] && packages+=(libbenchmark-dev libgsl-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
