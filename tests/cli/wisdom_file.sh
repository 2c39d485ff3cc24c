#!/usr/bin/env bash
# The wisdom file of -w across runs, for either program: created by a first
# run, imported by a second, refused when damaged; and the user's file is
# never lost: an existing file that cannot be read, a name that does not fit
# and a failed write all end the run with the old file as it was.
#   wisdom_file.sh PROGRAM WORKDIR
set -u
prog=$1 dir=$2
expect=$(dirname "$0")/expect.sh
rm -rf "$dir" && mkdir -p "$dir" || exit 1
file=$dir/wisdom.txt
fail=0
complain() { echo "FAILED CHECK: $*"; fail=1; }
# The directory holds exactly the files named (no temporary file is left).
only_files() {
  local want got
  want=$(printf '%s\n' "${@:2}" | sort) got=$(ls -A "$1" | sort)
  [ "$got" = "$want" ] || complain "$1 holds '$(echo $got)', expected '$(echo $want)'"
}

"$expect" --out "Couldn't open wisdom file \"$file\"." --out "This file will be created upon completion." \
  --out "Accumulated wisdom:" -- "$prog" -w "$file" -m -c 16 -c 1000 || fail=1
[ -s "$file" ] || complain "$file was not written"
touch "$dir/umask_mode"
[ "$(stat -c %a "$file")" = "$(stat -c %a "$dir/umask_mode")" ] || complain "new file has mode $(stat -c %a "$file")"
rm -f "$dir/umask_mode"

cp "$file" "$dir/first.txt"
"$expect" --no-out "Couldn't open wisdom file" --out "Testing correctness for n = 16...OK" \
  -- "$prog" -w "$file" -c 16 || fail=1
cmp -s "$file" "$dir/first.txt" || complain "wisdom of the first run did not survive the second"

# An existing file that cannot be read ends the run at once and stays as it
# was: a directory, and a file its user may write but not read.
mkdir "$dir/folder"
"$expect" --status 2 --err "FATAL ERROR: cannot read wisdom file \"$dir/folder\": Is a directory" \
  --no-out "will be created" -- "$prog" -w "$dir/folder" -c 8 || fail=1
[ -d "$dir/folder" ] && [ -z "$(ls -A "$dir/folder")" ] || complain "the directory was changed"
rmdir "$dir/folder"
locked=$dir/locked.txt
cp "$file" "$locked" && chmod 0200 "$locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # root reads any file: the run is made as nobody, who owns the file.
  if id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
    chown nobody "$locked" && chmod 0777 "$dir"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  else
    echo "skipping the unreadable file: no user nobody or no setpriv"; locked=
  fi
fi
if [ -n "$locked" ]; then
  "$expect" --status 2 --err "FATAL ERROR: cannot read wisdom file \"$locked\": Permission denied" \
    --no-out "will be created" -- "${as_user[@]}" "$prog" -w "$locked" -m -c 8 || fail=1
  chmod 0600 "$locked"
  cmp -s "$locked" "$file" || complain "the unreadable file was overwritten"
  rm -f "$locked"
  chmod 0755 "$dir"
fi

# A name that does not fit the name buffer is refused, and nothing is made.
deep=$dir/$(printf 'd%.0s' $(seq 140))/$(printf 'e%.0s' $(seq 14))
mkdir -p "$deep"
"$expect" --status 2 --err "FATAL ERROR: wisdom file name longer than 127 characters" \
  -- "$prog" -w "$deep/wisdom.txt" -m -c 16 || fail=1
only_files "$deep"
rm -rf "$dir/dddd"*
"$expect" --cwd "$dir" --status 2 --err "FATAL ERROR: wisdom file name longer than 127 characters" \
  -- "$prog" -w "$(printf 'a%.0s' $(seq 5000))" -c 16 || fail=1
only_files "$dir" wisdom.txt first.txt

# A write that fails (here beyond a file-size limit) ends the run with the
# old file whole and no temporary file left.  The limit holds for standard
# output too, which goes to /dev/null here.
if command -v prlimit >/dev/null; then
  "$expect" --status 2 --err "FATAL ERROR: error writing wisdom file \"$file\": File too large" \
    -- prlimit --fsize=$(($(stat -c %s "$file") - 40)) sh -c '"$0" "$@" >/dev/null' \
    "$prog" -w "$file" -m -c 8 -c 24 || fail=1
  cmp -s "$file" "$dir/first.txt" || complain "a failed write damaged the old file"
  only_files "$dir" wisdom.txt first.txt
else
  echo "skipping the file-size limit: no prlimit"
fi

# Runs that end together each replace the file whole: it always reads back.
for round in 1 2 3; do
  pids=()
  for k in 1 2 3 4 5 6; do
    "$prog" -w "$file" -m -c $((round * 6 + k)) >/dev/null 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || complain "a concurrent run failed"; done
  "$expect" --no-out "Couldn't open" -- "$prog" -w "$file" -h || fail=1
done
only_files "$dir" wisdom.txt first.txt

# A crafted entry for n = 2 whose every level is sound on its own: nine
# Bluestein levels down to a transform of 2^20 points, refused as a whole.
recipe="stockham(524288$(printf ',2%.0s' $(seq 19)))"
for m in 131072 32768 8192 2048 512 128 32 8 2; do recipe="bluestein($m,$((4 * m)),$recipe)"; done
printf 'vrek-wisdom 1\ncplx 2 -1 0 %s\nend\n' "$recipe" >"$file"
"$expect" --status 2 --err "FATAL ERROR: invalid wisdom file format" -- timeout 60 "$prog" -w "$file" -c 2 || fail=1

printf 'this is not wisdom\n' >"$file"
"$expect" --status 2 --err "FATAL ERROR: invalid wisdom file format" -- "$prog" -w "$file" -c 16 || fail=1
exit $fail
