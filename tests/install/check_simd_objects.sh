#!/usr/bin/env bash
# Checks where the library's AVX2 code lies.  Only *_avx2 objects may hold
# 256-bit (ymm) instructions, and they must define no weak function outside
# their isa_ namespace: the linker could pick such a copy of an inline
# function for the baseline code, which would then need AVX2.  With
# "portable", no object may hold any.
# Usage: check_simd_objects.sh portable|avx2 <object file>...
set -euo pipefail
mode=$1; shift
status=0 simd_objects=0
for object in "$@"; do
  ymm=$(objdump -d --no-show-raw-insn "$object" | grep -c '%ymm' || true)
  case $object in
    *_avx2.*)
      if [ "$mode" = portable ]; then
        [ "$ymm" -eq 0 ] || { echo "FAIL: $object holds AVX2 code in a portable build"; status=1; }
      else
        [ "$ymm" -gt 0 ] && simd_objects=$((simd_objects + 1))
        weak=$(nm -C --defined-only "$object" | awk '$2 == "W"' | grep -v 'isa_' || true)
        [ -z "$weak" ] || { echo "FAIL: $object defines weak functions that baseline code may share:"; echo "$weak" | head -5; status=1; }
      fi ;;
    *)
      [ "$ymm" -eq 0 ] || { echo "FAIL: $object holds AVX2 code outside an *_avx2 file"; status=1; } ;;
  esac
done
if [ "$mode" != portable ] && [ "$simd_objects" -eq 0 ]; then
  echo "FAIL: no *_avx2 object holds AVX2 code"
  status=1
fi
[ $status -eq 0 ] && echo "SIMD code only where it belongs ($mode, $# objects)"
exit $status
