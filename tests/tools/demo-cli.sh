#!/usr/bin/env bash
# The game's command line and its demo files, through the real binary and
# without a display (a bad command line or demo file is refused before the
# window would open, so no display is needed: DISPLAY is unset, and a run
# that tried to open the window would end with status 1 instead of 2).
set -u
. "$(dirname "$0")/poll.sh"
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

# expect STATUS WHAT ARGS...: runs the game, checks the status, keeps stdout and stderr.
expect() {
  local want=$1 what=$2 status
  shift 2
  "$game" "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq "$want" ] || fail "$what: status $status, expected $want ($(head -n 1 "$work/err"))"
}

expect 0 "--help" --help
grep -q '^usage: quarrow ' "$work/out" || fail "--help prints no usage"
grep -q 'F1 or H shows the controls, P pauses, F12 saves a screenshot' "$work/out" || fail "--help does not name the game's own keys"
[ -s "$work/err" ] && fail "--help writes to stderr"
grep -q '^  --calm ' "$work/out" || fail "--help does not list --calm"
# --calm goes with any mode: here it is taken, and the missing demo refused.
expect 2 "--calm --play" --calm --play "$work/missing"
grep -qF "quarrow: demo $work/missing: No such file or directory" "$work/err" || fail "--calm --play: $(cat "$work/err")"
expect 0 "--version" --version
grep -Eq '^quarrow [0-9]+\.[0-9]+' "$work/out" || fail "--version: $(cat "$work/out")"

while IFS='|' read -r what expected args; do
  # shellcheck disable=SC2086
  expect 2 "$what" $args
  [ "$(head -n 1 "$work/err")" = "quarrow: $expected" ] || fail "$what: first line is '$(head -n 1 "$work/err")'"
  grep -q '^usage: quarrow ' "$work/err" || fail "$what: no usage on stderr"
done <<'TABLE'
unknown option|unrecognised option '--fly'|--fly
stray argument|unexpected argument 'level3'|level3
no file after --play|a file name must follow '--play'|--play
empty file name|a file name must follow '--record'|--record=
two demo modes|only one of --record, --play and --timedemo may be given, not also '--record'|--play a --record b
--force alone|this option goes with --record: '--force'|--force
--hold with --record|this option goes with --play: '--hold'|--record x --hold
a forgotten file name|a file name must follow '--record', not '--help' (a name that starts with '-' is written --record=--help or ./--help)|--record --help
an option after --play|a file name must follow '--play', not '--force' (a name that starts with '-' is written --play=--force or ./--force)|--play --force
a dash after --timedemo|a file name must follow '--timedemo', not '-x' (a name that starts with '-' is written --timedemo=-x or ./-x)|--timedemo -x
empty save name|a file name must follow '--continue='|--continue=
--continue with --play|--continue goes with no demo played back, not with '--play'|--continue --play x
--continue with --timedemo|--continue goes with no demo played back, not with '--timedemo'|--timedemo x --continue=y
TABLE
[ -e ./--help ] || [ -e ./--help.part ] && fail "--record --help recorded into a file named --help"
# Written --NAME=VALUE, a name that starts with '-' is taken.
(cd "$work" && "$game" --play=-x.demo >out 2>err)
[ "$(cat "$work/err")" = "quarrow: demo -x.demo: No such file or directory" ] || fail "--play=-x.demo: $(cat "$work/err")"

# limited PROGRAM ARGS...: runs it under a file size limit of 0 with SIGXFSZ
# at its default action (what a shell that set the limit leaves).
limited() { env --default-signal=XFSZ bash -c 'ulimit -f 0; exec "$@"' limited "$@"; }

# Output that cannot be written (a full disk) fails the run: status 5 where
# it would be 0, one line on stderr; a file size limit (SIGXFSZ at its
# default, as a shell leaves it) is a write that fails, too.
for args in --help --version; do
  "$game" $args >/dev/full 2>"$work/err"
  status=$?
  [ "$status" -eq 5 ] || fail "$args to a full disk: status $status, expected 5"
  [ "$(cat "$work/err")" = "quarrow: the output could not be written" ] || fail "$args to a full disk: $(cat "$work/err")"
  # stderr through a pipe: under the limit no file can take it.
  limited "$game" $args 2>&1 >"$work/limited" | cat >"$work/err"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 5 ] || fail "$args under a file size limit: status $status, expected 5"
  [ "$(cat "$work/err")" = "quarrow: the output could not be written" ] || fail "$args under a limit: $(cat "$work/err")"
done

# Saves that cannot be continued: one line, status 2, before the window would
# open; a cut one is moved aside, a newer one left where it is.
export XDG_DATA_HOME=$work/data
expect 2 "--continue with no save" --continue
[ "$(head -n 1 "$work/err")" = "quarrow: no saved game to continue in $work/data/quarrow" ] ||
  fail "--continue with no save: $(cat "$work/err")"
expect 2 "--continue=missing" --continue="$work/missing.save"
grep -qF "quarrow: save $work/missing.save: cannot open $work/missing.save: No such file or directory" "$work/err" ||
  fail "--continue=missing: $(cat "$work/err")"
printf 'QRWSAVE\032\001\000\000\000' >"$work/cut.save"
expect 2 "--continue=cut" --continue="$work/cut.save"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "--continue=cut: more than one line: $(cat "$work/err")"
grep -qF "quarrow: save $work/cut.save: cut off in its header (12 bytes); moved aside to $work/cut.save.broken" \
  "$work/err" || fail "--continue=cut: $(cat "$work/err")"
[ -e "$work/cut.save.broken" ] && [ ! -e "$work/cut.save" ] || fail "the cut save was not moved aside"
printf 'QRWSAVE\032\011\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' >"$work/newer.save"
expect 2 "--continue=newer" --continue="$work/newer.save"
grep -qF "quarrow: save $work/newer.save: saved by a newer Quarrow (save format 9; this game reads format 1); left where it is" \
  "$work/err" || fail "--continue=newer: $(cat "$work/err")"
[ -e "$work/newer.save" ] || fail "the newer save was moved"
unset XDG_DATA_HOME

# Bad demo files: one line naming the file and what is wrong.
printf 'QUARROW-DEMO 1 1.0.0\n' >"$work/header"
: >"$work/empty"
printf 'MZ\220\0\3\0\0\0' >"$work/garbage"
printf 'QUARROW-DEMO 7 9.9.9\n' >"$work/newer"
{ cat "$work/header"; printf 'p 1 512 384 0 0 1 512 38'; } >"$work/truncated"
{ cat "$work/header"; printf 'p 1 512 384 0 0 99999999 0000000000000000\n'; } >"$work/absurd"
mkfifo "$work/pipe"
while IFS='|' read -r file reason; do
  for mode in --play --timedemo; do
    expect 2 "$mode $file" "$mode" "$work/$file"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$mode $file: more than one line: $(cat "$work/err")"
    grep -qF "quarrow: demo $work/$file: $reason" "$work/err" || fail "$mode $file: $(cat "$work/err")"
  done
done <<'TABLE'
missing|No such file or directory
empty|empty file
garbage|not a Quarrow demo
newer|format version 7, newer than this game reads (2)
header|no pass recorded
truncated|no pass recorded
absurd|line 2: 99999999 motion events in one pass (at most 4096)
pipe|not a regular file
TABLE

# A recording never replaces a file unless asked to.
echo precious >"$work/keep.demo"
expect 2 "--record onto a file" --record "$work/keep.demo"
grep -qF "quarrow: cannot record into $work/keep.demo: it exists already (--force overwrites it)" "$work/err" ||
  fail "--record onto a file: $(cat "$work/err")"
[ "$(cat "$work/keep.demo")" = precious ] || fail "--record changed the file it refused"
[ -e "$work/keep.demo.part" ] && fail "--record left a .part behind"
# What no recording could end well in is refused at once, with --force
# too: a link to nothing, a folder, a pipe, a .part that is no file or that
# another game is writing (it holds the lock; a small holder takes it here).
# Nothing is made and nothing changes.
mkdir "$work/folder"
ln -s nowhere "$work/dangling.demo"
ln -s "$work/folder" "$work/folderlink.demo"
mkfifo "$work/pipe.demo"
: >"$work/held.demo.part"
echo "earlier" >"$work/held.demo.part"
ln -s "$work/keep.demo" "$work/linkedpart.demo.part"
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1])
fcntl.flock(f, fcntl.LOCK_EX)
time.sleep(60)' "$work/held.demo.part" &
holder=$!
locked_elsewhere() { ! flock -n "$1" true; }
wait_until 5 locked_elsewhere "$work/held.demo.part"
while IFS='|' read -r file reason; do
  for force in "" --force; do
    # shellcheck disable=SC2086
    expect 2 "--record $file $force" --record "$work/$file" $force
    [ "$(cat "$work/err")" = "quarrow: cannot record into $work/$file: $reason" ] ||
      fail "--record $file $force: $(cat "$work/err")"
  done
done <<TABLE
dangling.demo|it is a link to nothing
folder|it is a folder
folderlink.demo|it is a folder
pipe.demo|it is not a regular file
held.demo|$work/held.demo.part is being written by another game
linkedpart.demo|$work/linkedpart.demo.part is not a regular file
TABLE
kill "$holder"
wait "$holder" 2>/dev/null
[ "$(cat "$work/held.demo.part")" = earlier ] || fail "a refused recording changed the .part another game writes"
[ "$(readlink "$work/dangling.demo")" = nowhere ] || fail "a refused recording changed the link"
[ -e "$work/folder.part" ] || [ -e "$work/dangling.demo.part" ] || [ -e "$work/pipe.demo.part" ] &&
  fail "a refused recording left a .part behind"
[ "$(cat "$work/keep.demo")" = precious ] || fail "a refused recording wrote through a link"

# A .part left by a crash or a power cut blocks the recording, saying how
# many whole passes it holds and how to play them; its tail of NULs (what a
# power cut leaves) is a cut like any other.
{ cat "$work/header"; printf 'p 1 512 384 0 0 0 0000000000000000\np 2 512 384 0 0 0 0000000000000000\n'; head -c 4096 /dev/zero; } \
  >"$work/crashed.demo.part"
expect 2 "--record onto a crashed recording" --record "$work/crashed.demo"
[ "$(cat "$work/err")" = "quarrow: cannot record into $work/crashed.demo: $work/crashed.demo.part exists already: it holds 2 whole passes, which --play $work/crashed.demo.part plays (--force overwrites it)" ] ||
  fail "--record onto a crashed recording: $(cat "$work/err")"

# Under a file size limit, with SIGXFSZ at its default action as a shell
# leaves it, a recording that cannot write its header is refused like one
# on a full disk, and leaves no empty .part to block the next recording.
limited "$game" --record "$work/limited.demo" 2>&1 >/dev/null | cat >"$work/err"
status=${PIPESTATUS[0]}
[ "$status" -eq 2 ] || fail "--record under ulimit -f 0: status $status, expected 2 ($(cat "$work/err"))"
[ "$(cat "$work/err")" = "quarrow: cannot record into $work/limited.demo: $work/limited.demo.part: File too large" ] ||
  fail "--record under ulimit -f 0: $(cat "$work/err")"
[ -e "$work/limited.demo.part" ] && fail "--record under ulimit -f 0 left a .part behind"

# A large demo is checked before anything plays; a signal during the check
# ends the game at once, status 0, saying so. The demo (about 350 MB, 7200
# passes of 4096 events) takes seconds to check; the signal goes once the
# game has read into it.
python3 - "$work/large.demo" <<'PY'
import sys
line = " 4096" + " 512 384 0 0" * 4096 + " 0000000000000000\n"
with open(sys.argv[1], "w") as out:
    out.write("QUARROW-DEMO 1 1.0.0\n")
    for n in range(1, 7201):
        out.write("p %d 512 384 0 0%s" % (n, line))
PY
size=$(stat -c %s "$work/large.demo")
for mode in --play --timedemo; do
  "$game" "$mode" "$work/large.demo" >"$work/out" 2>"$work/err" &
  checking=$!
  # How far the game has read the demo: the position of its descriptor.
  position() {
    local fd
    for fd in /proc/"$checking"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$work/large.demo" ] || continue
      awk '/^pos:/ {print $2}' /proc/"$checking"/fdinfo/"${fd##*/}" 2>/dev/null
      return
    done
  }
  read_into() {
    at=$(position)
    [ -n "$at" ] && [ "$at" -gt 1000000 ]
  }
  wait_until 30 read_into || fail "$mode: the game never read into the large demo"
  kill -TERM "$checking"
  wait "$checking"
  status=$?
  [ "$status" -eq 0 ] || fail "$mode large demo, SIGTERM while checking: status $status ($(cat "$work/err"))"
  [ "$(cat "$work/err")" = "quarrow: demo $work/large.demo: stopped while checking" ] ||
    fail "$mode large demo, SIGTERM while checking: $(cat "$work/err")"
  echo "$mode: SIGTERM at byte $at of $size of the check: stopped while checking, status 0"
done
rm -f "$work/large.demo"

# Without a display the recording that could not start leaves nothing behind.
expect 1 "--record without a display" --record "$work/new.demo"
[ -e "$work/new.demo.part" ] || [ -e "$work/new.demo" ] && fail "a failed start left a recording behind"
echo "command line tests passed"
