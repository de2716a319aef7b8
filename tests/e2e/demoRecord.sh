#!/usr/bin/env bash
# Recording a game driven by real key presses and pointer moves: a signal
# ends the recording cleanly (end record, then the file gets its name) and
# the demo plays back headless to the same world; a game killed outright
# leaves FILE.part, which plays up to its last whole pass.
set -u
. "$QUARROW_TOOLS/xvfb.sh"
world="$(dirname "$QUARROW_BIN")/quarrow-world"
work=$(mktemp -d)
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$QUARROW_FONT" "$work/SCRIPTBL.TTF"
start_xvfb || fail "no virtual display"

passes() { grep -c '^p ' "$1" 2>/dev/null || true; }

# record NAME: starts recording into $work/NAME.demo and walks a little.
record() {
  xdotool mousemove 512 384
  (cd "$work" && exec "$QUARROW_BIN" --record "$work/$1.demo") >"$work/$1.out" 2>"$work/$1.err" &
  GAME_PID=$!
  local i
  for i in $(seq 1 300); do
    [ "$(passes "$work/$1.demo.part")" -ge 5 ] 2>/dev/null && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "$1: the game ended: $(cat "$work/$1.err")"
    sleep 0.1
  done
  grep -qF "recording into $work/$1.demo.part" "$work/$1.out" || fail "$1: the game did not say where it records"
  xdotool keydown Left
  sleep 1
  xdotool keyup Left
  xdotool mousemove_relative -- 30 -20
  sleep 1
}

record clean
kill -TERM "$GAME_PID"
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail "SIGTERM while recording: status $status"
[ -e "$work/clean.demo.part" ] && fail "the recording kept its .part name"
tail -n 1 "$work/clean.demo" | grep -Eq '^end [0-9]+ [0-9a-f]{16}$' || fail "no end record: $(tail -n 1 "$work/clean.demo")"
grep -Eq '^p [0-9]+ [0-9]+ [0-9]+ 0 1 ' "$work/clean.demo" || fail "the held Left key is not in the recording"
"$world" play "$work/clean.demo" >/dev/null 2>"$work/clean.play" || fail "headless playback: $(cat "$work/clean.play")"
echo "recorded $(passes "$work/clean.demo") passes; $(tail -n 1 "$work/clean.play")"

record cut
kill -KILL "$GAME_PID"
wait "$GAME_PID" 2>/dev/null
GAME_PID=""
[ -e "$work/cut.demo" ] && fail "a killed recording got its final name"
"$world" play "$work/cut.demo.part" >/dev/null 2>"$work/cut.play" || fail "cut-off playback: $(cat "$work/cut.play")"
grep -q "cut off after pass" "$work/cut.play" || fail "cut-off playback does not say so: $(cat "$work/cut.play")"
echo "cut off after $(passes "$work/cut.demo.part") passes; plays to its last whole pass"
echo "demo recording test passed"
