#!/usr/bin/env bash
# The demo reader through quarrow-world play: a golden demo cut anywhere
# plays to its last whole pass and says where it was cut off; a file with no
# whole pass, and one with passes after the pass whose Escape ended the
# game, are refused naming why; a huge file is refused at once in little
# memory, by quarrow-world and by the game alike.
#   demo-reader.sh QUARROW_WORLD QUARROW DEMO
set -u
world=$1
game=$2
demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

# Cuts of the demo at every kind of place: inside and at the end of the
# first records, one byte short (the final newline missing), inside the
# trailer, and a spread of lengths through the file. For each, the passes
# expected are those whose line is there whole, newline or not.
size=$(wc -c <"$demo")
lengths=$(python3 - "$demo" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
ends = [i for i, b in enumerate(data) if b == 10]
picks = set(range(ends[0] + 1, ends[0] + 80, 7))
for e in ends[1:4] + ends[len(ends) // 2:len(ends) // 2 + 2] + ends[-3:]:
    picks.update({e - 1, e, e + 1})
picks.update(range(ends[-2] + 3, len(data), 5))
picks.update(range(1, len(data), 487))
print(" ".join(str(n) for n in sorted(picks) if ends[1] <= n <= len(data)))
PY
)
cuts=0
for n in $lengths; do
  head -c "$n" "$demo" >"$work/cut.demo"
  read -r kept complete < <(python3 - "$demo" "$n" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
n = int(sys.argv[2])
# A last line that stops just short of its newline is whole.
lines = data[:n + 1 if data[n:n + 1] == b"\n" else n].split(b"\n")[:-1]
print(sum(1 for l in lines if l.startswith(b"p ")), 1 if lines[-1].startswith(b"end ") else 0)
PY
)
  "$world" play "$work/cut.demo" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "cut to $n of $size bytes: status $status ($(head -n 1 "$work/err"))"
  grep -q ": $kept passes, " "$work/err" || fail "cut to $n bytes: expected $kept passes: $(cat "$work/err")"
  grep -q "the world is the one recorded" "$work/err" || fail "cut to $n bytes: $(cat "$work/err")"
  if [ "$complete" = 1 ]; then
    grep -q "cut off" "$work/err" && fail "cut to $n bytes, the trailer whole: $(cat "$work/err")"
  else
    grep -q "the recording was cut off after pass $kept\$" "$work/err" || fail "cut to $n bytes: $(cat "$work/err")"
  fi
  cuts=$((cuts + 1))
done
echo "$cuts cut lengths of $(basename "$demo") play to their last whole pass"

# Files that are no demo to play: one line naming the file and why, status 2.
printf 'QUARROW-DEMO 1 1.0.0\n' >"$work/header"
{ cat "$work/header"; printf 'p 1 512 384 0 0 1 512 38'; } >"$work/cut-in-pass-1"
{ cat "$work/header"; head -n 3 "$demo" | tail -n 2 | sed '1s/ 0 0 1 / 0 512 1 /'; } >"$work/after-escape"
{ cat "$work/header"; printf 'p 1 512 384 0 0 0 '; head -c 200000 /dev/zero | tr '\0' 0; printf '\n'; } >"$work/long"
while IFS='|' read -r file reason; do
  "$world" play "$work/$file" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "$file: status $status, expected 2 ($(head -n 1 "$work/err"))"
  [ "$(cat "$work/err")" = "quarrow-world: demo $work/$file: $reason" ] || fail "$file: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$file: printed a world anyway"
done <<'TABLE'
header|no pass recorded
cut-in-pass-1|no pass recorded
after-escape|line 3: pass 2 after pass 1, whose Escape ended the game
long|line 2: longer than any record (at most 106553 bytes)
TABLE

# The world a demo ends in cannot be printed to a full disk: status 5 when
# the demo ends in its recorded world, 3 kept when it does not; one line
# on stderr says so either way.
head -n 4 "$demo" >"$work/short.demo"
sed '3s/[0-9a-f]\{16\}$/0000000000000000/' "$work/short.demo" >"$work/differs.demo"
while IFS='|' read -r file expected; do
  "$world" play "$work/$file" >/dev/full 2>"$work/err"
  status=$?
  [ "$status" -eq "$expected" ] || fail "play $file to a full disk: status $status, expected $expected"
  [ "$(tail -n 1 "$work/err")" = "quarrow-world: the output could not be written" ] || fail "play $file: $(cat "$work/err")"
done <<'TABLE'
short.demo|5
differs.demo|3
TABLE

# A 3 GB file (a hole, no disk space) is refused after its first bytes, in
# 1.5 GB of address space: the reader never holds more than a line. The
# sanitizers reserve more address space than that for themselves.
truncate -s 3G "$work/huge"
{ cat "$work/header"; } >"$work/huge-demo" && truncate -s 3G "$work/huge-demo"
if ldd "$world" 2>/dev/null | grep -q 'libasan\|libtsan'; then
  echo "sanitized build: the 3 GB files are not read under a memory limit"
else
  while IFS='|' read -r file reason; do
    for run in "$world play" "$game --play" "$game --timedemo"; do
      # shellcheck disable=SC2086
      (ulimit -v 1500000; exec $run "$work/$file") >/dev/null 2>"$work/err"
      status=$?
      [ "$status" -eq 2 ] || fail "$run $file under ulimit -v: status $status ($(head -n 1 "$work/err"))"
      grep -qF "demo $work/$file: $reason" "$work/err" || fail "$run $file: $(cat "$work/err")"
    done
  done <<'TABLE'
huge|not a Quarrow demo
huge-demo|line 2: longer than any record
TABLE
  echo "3 GB files refused in 1.5 GB of address space"
fi
echo "demo reader tests passed"
