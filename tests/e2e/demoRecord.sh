#!/usr/bin/env bash
# Recording a game driven by real key presses and pointer moves: a signal
# ends the recording cleanly (end record, then the file gets its name) and
# the demo plays back headless to the same world; a game killed outright
# leaves FILE.part, which plays up to its last whole pass.
set -u
. "$QUARROW_TOOLS/game.sh"
world="$(dirname "$QUARROW_BIN")/quarrow-world"
work=$(mktemp -d)
trap 'cleanup_game; rm -rf "$work"' EXIT
start_xvfb || fail "no virtual display"

passes() { grep -c '^p ' "$1" 2>/dev/null || true; }

# recorded_passes NAME N: status 0 once the recording NAME holds N passes;
# fails the test if the game ended before.
recorded_passes() {
  [ "$(passes "$work/$1.demo.part")" -ge "$2" ] && return 0
  game_alive || fail "$1: the game ended: $(cat "$GAME_DIR/stderr.txt")"
  return 1
}

# record NAME: starts recording into $work/NAME.demo and walks a little.
record() {
  start_game --record "$work/$1.demo"
  wait_until 30 recorded_passes "$1" 5
  grep -qF "recording into $work/$1.demo.part" "$GAME_DIR/stdout.txt" || fail "$1: the game did not say where it records"
  hold Left 10
  pointer_to 542 364
  wait_frames 10
}

record clean
kill -TERM "$GAME_PID"
status=$(wait_exit 10)
[ "$status" = "0" ] || fail "SIGTERM while recording: status $status"
[ -e "$work/clean.demo.part" ] && fail "the recording kept its .part name"
tail -n 1 "$work/clean.demo" | grep -Eq '^end [0-9]+ [0-9a-f]{16}$' || fail "no end record: $(tail -n 1 "$work/clean.demo")"
grep -Eq '^p [0-9]+ [0-9]+ [0-9]+ 0 1 ' "$work/clean.demo" || fail "the held Left key is not in the recording"
"$world" play "$work/clean.demo" >/dev/null 2>"$work/clean.play" || fail "headless playback: $(cat "$work/clean.play")"
echo "recorded $(passes "$work/clean.demo") passes; $(tail -n 1 "$work/clean.play")"
cleanup_game
start_xvfb || fail "no virtual display"

record cut
kill -KILL "$GAME_PID"
status=$(wait_exit 10)
[ "$status" = "137" ] || fail "SIGKILL: status $status"
[ -e "$work/cut.demo" ] && fail "a killed recording got its final name"
"$world" play "$work/cut.demo.part" >/dev/null 2>"$work/cut.play" || fail "cut-off playback: $(cat "$work/cut.play")"
grep -q "cut off after pass" "$work/cut.play" || fail "cut-off playback does not say so: $(cat "$work/cut.play")"
echo "cut off after $(passes "$work/cut.demo.part") passes; plays to its last whole pass"
echo "demo recording test passed"
