#!/usr/bin/env bash
# Runs a speed test at verbosity 1 and checks the shape of its report.
#   check_speed.sh [--header LINE]... [--fields N] [--factor 5|5/2] -- program args...
# The "SPEED TEST: " lines must be exactly the --header lines, in that order.
# Every header is followed by the time line, the "mflops" line (with the
# given factor, "n log2 n" after a one-dimensional header and "N log2 N"
# after a multi-dimensional one) and an empty line.  With --fields N every
# please-wait line is followed by the multiple-field line and an empty line;
# without it the multiple-field line must not appear.  Exit status 0.
set -u
headers=() fields=0 factor=5
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --header) headers+=("$2"); shift 2 ;;
    --fields) fields=$2; shift 2 ;;
    --factor) factor=$2; shift 2 ;;
    *) echo "check_speed.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = "--" ] || { echo "check_speed.sh: missing -- before the program" >&2; exit 2; }
shift
out=$(mktemp) err=$(mktemp) want=$(mktemp)
trap 'rm -f "$out" "$err" "$want"' EXIT
"$@" </dev/null >"$out" 2>"$err"
got=$?
fail=0
complain() { echo "FAILED CHECK: $*"; fail=1; }
[ "$got" -eq 0 ] || complain "exit status $got, expected 0"

printf '%s\n' ${headers[@]+"${headers[@]}"} >"$want"
[ ${#headers[@]} -gt 0 ] || : >"$want"
grep "^SPEED TEST: " "$out" | diff "$want" - || complain "the SPEED TEST lines differ from the expected sequence (diff above)"

# Line-by-line shape after every header and every please-wait line.
num='[0-9]+\.[0-9][0-9][0-9][0-9][0-9][0-9]'
unit='(ns|us|ms|s)'
awk -v fields="$fields" -v factor="$factor" -v num="$num" -v unit="$unit" '
  function bad(k, msg) { print "FAILED CHECK: line " k ": " msg ": [" line[k] "]"; failed = 1 }
  { line[NR] = $0 }
  END {
    time_re = "^time for one fft: " num " " unit " \\(" num " " unit "/point\\)$"
    field_line = "TIMING MULTIPLE-FIELD FFT: howmany=" fields ", stride=" fields ", dist=1"
    for (i = 1; i <= NR; i++) {
      if (line[i] ~ /^Please wait \(.*\)\.$/ && fields > 1 && (line[i + 1] != field_line || line[i + 2] != ""))
        bad(i + 1, "multiple-field line and an empty line expected")
      if (line[i] ~ /^TIMING MULTIPLE-FIELD FFT/ && fields <= 1) bad(i, "unexpected multiple-field line")
      if (line[i] !~ /^SPEED TEST: /) continue
      pts = (line[i] ~ /^SPEED TEST: n = /) ? "n log2 n" : "N log2 N"
      mf = "\"mflops\" = " factor " (" pts ") / (t in microseconds) = "
      if (line[i + 1] !~ time_re) bad(i + 1, "time line expected")
      if (index(line[i + 2], mf) != 1 || substr(line[i + 2], length(mf) + 1) !~ ("^" num "$"))
        bad(i + 2, "mflops line expected")
      if (line[i + 3] != "") bad(i + 3, "empty line expected")
    }
    exit failed
  }' "$out" || fail=1
[ "$(grep -c '^time for one fft: ' "$out")" -eq ${#headers[@]} ] || complain "number of measurements differs from ${#headers[@]}"

if [ $fail -ne 0 ]; then
  echo "--- command: $*"; echo "--- stdout (head):"; head -c 4000 "$out"; echo "--- stderr (head):"; head -c 4000 "$err"
fi
exit $fail
