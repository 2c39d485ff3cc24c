#!/usr/bin/env bash
# Checks where the library's AVX2 code lies.  Only *_avx2 and *_avx512vl
# objects may hold 256-bit (ymm) instructions, only *_avx512vl objects
# AVX-512 registers (zmm, ymm16-31, masks), and each must define no weak
# function outside its own isa_ namespace: the linker could pick such a copy
# of an inline function for code built for less, which would then need more.
# With "portable", no object may hold any.
# Usage: check_simd_objects.sh portable|avx2 <object file>...
set -euo pipefail
mode=$1; shift
status=0 simd_objects=0
for object in "$@"; do
  code=$(objdump -d --no-show-raw-insn "$object")
  ymm=$(grep -c '%ymm' <<<"$code" || true)
  evex=$(grep -cE '%zmm|%[xy]mm(1[6-9]|2[0-9]|3[01])\b|%k[0-7]\b' <<<"$code" || true)
  case $object in
    *_avx2.* | *_avx512vl.*)
      namespace=isa_avx2
      case $object in *_avx512vl.*) namespace=isa_avx512vl ;; *)
        [ "$evex" -eq 0 ] || { echo "FAIL: $object holds AVX-512 code"; status=1; } ;;
      esac
      if [ "$mode" = portable ]; then
        [ "$ymm" -eq 0 ] || { echo "FAIL: $object holds AVX2 code in a portable build"; status=1; }
      else
        [ "$ymm" -gt 0 ] && simd_objects=$((simd_objects + 1))
        weak=$(nm -C --defined-only "$object" | awk '$2 == "W"' | grep -v "$namespace" || true)
        [ -z "$weak" ] || { echo "FAIL: $object defines weak functions that other code may share:"; echo "$weak" | head -5; status=1; }
      fi ;;
    *)
      [ "$ymm" -eq 0 ] && [ "$evex" -eq 0 ] || { echo "FAIL: $object holds AVX2 code outside an *_avx2 file"; status=1; } ;;
  esac
done
if [ "$mode" != portable ] && [ "$simd_objects" -eq 0 ]; then
  echo "FAIL: no *_avx2 object holds AVX2 code"
  status=1
fi
[ $status -eq 0 ] && echo "SIMD code only where it belongs ($mode, $# objects)"
exit $status
