#!/usr/bin/env bash
# Builds subproject/, a parent project that adds the vrek source tree with
# add_subdirectory, and runs its C program.
# Usage: subproject.sh <vrek source dir> <work dir> <C compiler> <C++ compiler>
set -euo pipefail
source_dir=$1 work=$2 cc=$3 cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake -S "$here/subproject" -B "$work" -DVREK_SOURCE_DIR="$source_dir" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work.log" 2>&1 \
  || { cat "$work.log"; echo "FAIL: the parent project did not configure" >&2; exit 1; }
cmake --build "$work" -j "${VREK_JOBS:-$(nproc)}" >>"$work.log" 2>&1 \
  || { cat "$work.log"; echo "FAIL: the parent project did not build" >&2; exit 1; }
"$work/c_static"
