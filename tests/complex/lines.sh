#!/usr/bin/env bash
# Runs a program and compares the first lines of its standard output with a
# file of expected lines.
#   lines.sh EXPECTED [--status N] [--rest N] -- program args...
# Each line of EXPECTED is either a literal line, or "~" followed by an
# extended regular expression that the whole line must match.  Output lines
# after the expected ones (the library's closing report) are not compared,
# but with --rest there may be at most N of them.
set -u
expected=$1; shift
status=0 rest=-1
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --status) status=$2; shift 2 ;;
    --rest) rest=$2; shift 2 ;;
    *) echo "lines.sh: unknown check $1" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = "--" ] || { echo "lines.sh: missing -- before the program" >&2; exit 2; }
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" </dev/null >"$out" 2>"$err"
got=$?
fail=0
[ "$got" -eq "$status" ] || { echo "FAILED CHECK: exit status $got, expected $status"; fail=1; }
lineno=0
while IFS= read -r want || [ -n "$want" ]; do
  lineno=$((lineno + 1))
  have=$(sed -n "${lineno}p" "$out")
  if [ "$(wc -l <"$out")" -lt "$lineno" ]; then
    echo "FAILED CHECK: output has fewer than $lineno lines"; fail=1; break
  fi
  case "$want" in
    "~"*) printf '%s\n' "$have" | grep -qxE -- "${want#\~}" || { echo "FAILED CHECK: line $lineno '$have' does not match /${want#\~}/"; fail=1; } ;;
    *) [ "$have" = "$want" ] || { echo "FAILED CHECK: line $lineno is '$have', expected '$want'"; fail=1; } ;;
  esac
done <"$expected"
if [ "$rest" -ge 0 ] && [ $fail -eq 0 ]; then
  extra=$(( $(wc -l <"$out") - lineno ))
  [ "$extra" -le "$rest" ] || { echo "FAILED CHECK: $extra lines after the expected ones, at most $rest allowed"; fail=1; }
fi
if [ $fail -ne 0 ]; then
  echo "--- command: $*"; echo "--- stdout (head):"; head -c 4000 "$out"; echo "--- stderr (head):"; head -c 4000 "$err"
fi
exit $fail
