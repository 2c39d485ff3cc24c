#!/usr/bin/env bash
# Configures subproject/, a parent project that adds the vrek source tree with
# add_subdirectory (its CMakeLists.txt checks what vrek defines), then reads
# the link command of its C program, without compiling the library a second
# time: it must link the static vrek and the C++ runtime, nothing else of vrek.
# Usage: subproject.sh <vrek source dir> <work dir> <C compiler> <C++ compiler>
set -euo pipefail
source_dir=$1 work=$2 cc=$3 cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
cmake -S "$here/subproject" -B "$work" -G "Unix Makefiles" -DVREK_SOURCE_DIR="$source_dir" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work.log" 2>&1 \
  || { cat "$work.log"; fail "the parent project did not configure"; }
# The link command CMake generated for the parent's program.
link=$(cat "$work/CMakeFiles/c_static.dir/link.txt")
grep -q "libvrek\.a" <<<"$link" || fail "c_static does not link libvrek.a: $link"
! grep -qE "gtest|libvrek\.so" <<<"$link" || fail "c_static links more than the static vrek: $link"
grep -q -- "-lstdc++" <<<"$link" || fail "c_static (C) lacks the C++ runtime: $link"
echo "subproject: libraries only; c_static links $(grep -o "[^ ]*libvrek\.a" <<<"$link") and the C++ runtime"
