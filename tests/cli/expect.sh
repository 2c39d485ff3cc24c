#!/usr/bin/env bash
# Runs a program and checks its exit status and output.
#   expect.sh [checks...] -- program args...
# Checks:
#   --status N          exit status must be N (default 0)
#   --out TEXT          stdout contains TEXT (fixed string)
#   --err TEXT          stderr contains TEXT
#   --no-out TEXT       stdout does not contain TEXT
#   --count-out TEXT N  stdout contains TEXT on exactly N lines
#   --out-order A B     on stdout, the first A comes before the first B
#   --cwd DIR           run in DIR
#   --env NAME=VALUE    extra environment for the program
set -u
status=0 cwd=. checks=() envs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --status) status=$2; shift 2 ;;
    --cwd) cwd=$2; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --out|--err|--no-out) checks+=("$1" "$2" ""); shift 2 ;;
    --count-out|--out-order) checks+=("$1" "$2" "$3"); shift 3 ;;
    *) echo "expect.sh: unknown check $1" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = "--" ] || { echo "expect.sh: missing -- before the program" >&2; exit 2; }
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
(cd "$cwd" && env ${envs[@]+"${envs[@]}"} "$@" </dev/null >"$out" 2>"$err")
got=$?
fail=0
complain() { echo "FAILED CHECK: $*"; fail=1; }
[ "$got" -eq "$status" ] || complain "exit status $got, expected $status"
i=0
while [ $i -lt ${#checks[@]} ]; do
  kind=${checks[$i]} a=${checks[$((i+1))]} b=${checks[$((i+2))]}
  i=$((i+3))
  case "$kind" in
    --out) grep -qF -- "$a" "$out" || complain "stdout lacks: $a" ;;
    --err) grep -qF -- "$a" "$err" || complain "stderr lacks: $a" ;;
    --no-out) grep -qF -- "$a" "$out" && complain "stdout has: $a" ;;
    --count-out) n=$(grep -cF -- "$a" "$out"); [ "$n" -eq "$b" ] || complain "stdout has '$a' on $n lines, expected $b" ;;
    --out-order)
      pa=$(grep -nF -m1 -- "$a" "$out" | cut -d: -f1); pb=$(grep -nF -m1 -- "$b" "$out" | cut -d: -f1)
      { [ -n "$pa" ] && [ -n "$pb" ] && [ "$pa" -le "$pb" ]; } || complain "stdout: '$a' does not come before '$b'" ;;
  esac
done
if [ $fail -ne 0 ]; then
  echo "--- command: $*"; echo "--- stdout (head):"; head -c 4000 "$out"; echo "--- stderr (head):"; head -c 4000 "$err"
fi
exit $fail
