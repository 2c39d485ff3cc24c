#!/usr/bin/env bash
# The wisdom file across runs: created by a first run, imported by a second,
# refused when damaged; a long name is cut to 127 characters.
#   wisdom.sh PROGRAM WORKDIR
set -u
prog=$1 dir=$2
expect=$(dirname "$0")/../cli/expect.sh
rm -rf "$dir" && mkdir -p "$dir" || exit 1
file=$dir/wisdom.txt
fail=0

"$expect" --out "Couldn't open wisdom file \"$file\"." --out "This file will be created upon completion." \
  --out "Accumulated wisdom:" -- "$prog" -w "$file" -m -c 16 || fail=1
[ -s "$file" ] || { echo "FAILED CHECK: $file was not written"; fail=1; }

cp "$file" "$dir/first.txt"
"$expect" --no-out "Couldn't open wisdom file" --out "Testing correctness for n = 16...OK" \
  -- "$prog" -w "$file" -c 16 || fail=1
cmp -s "$file" "$dir/first.txt" || { echo "FAILED CHECK: wisdom of the first run did not survive the second"; fail=1; }

printf 'this is not wisdom\n' >"$file"
"$expect" --status 2 --err "FATAL ERROR: invalid wisdom file format" -- "$prog" -w "$file" -c 16 || fail=1

# 200 characters, relative to the work directory; only the first 127 count.
long=$(printf 'w%.0s' $(seq 200))
"$expect" --cwd "$dir" --out "Couldn't open wisdom file \"${long:0:127}\"." -- "$prog" -w "$long" -h || fail=1
[ -e "$dir/${long:0:127}" ] || { echo "FAILED CHECK: the cut name was not written"; fail=1; }
exit $fail
