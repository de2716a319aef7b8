#!/usr/bin/env bash
# The same player gives the same game on the classic SDL 1.2 and on
# sdl12-compat (the SDL 1.2 API over SDL 2): the real game records a demo on
# each library while a driver plays the same input into it, each action in
# the same pass on both (the game runs in step mode: tests/tools/pass-driver.py
# does each action while the game waits between two passes); the two recordings must agree pass by pass, in the raw
# input after the game's own clean-up and in the world's digest, and end in
# the same world; both must replay headless to the world recorded.
# Needs QUARROW_COMPAT_LIBDIR, the folder of sdl12-compat's libSDL-1.2.so.0,
# and QUARROW_WORLD, the world inspector.
set -u
. "$QUARROW_TOOLS/game.sh"
work=$(mktemp -d)
trap 'cleanup_game; rm -rf "$work"' EXIT
[ -e "${QUARROW_COMPAT_LIBDIR:-}/libSDL-1.2.so.0" ] || fail "QUARROW_COMPAT_LIBDIR holds no libSDL-1.2.so.0"
start_xvfb || fail "no virtual display"
unset QUARROW_SDL

# steps FILE: the player, as "pass xdotool-arguments", pointer positions
# relative to the game window. Keys and buttons stay down for several passes,
# as the game samples their state once a pass. While editing, the pointer
# also leaves the window and comes back, which the two libraries report
# differently.
steps() {
  local x=$GAME_X y=$GAME_Y
  cat >"$1" <<STEPS
20 keydown Left
26 keyup Left
30 keydown Up
42 keyup Up
46 mousemove_relative -- 30 0
52 mousemove_relative -- -12 -25
58 mousedown 1
61 mouseup 1
65 mousemove $(( x + 512 )) $(( y + 520 ))
70 keydown Prior
82 keyup Prior
84 mousemove $(( x + 1100 )) $(( y + 900 ))
86 mousemove $(( x + 560 )) $(( y + 500 ))
90 mousedown 1
93 mouseup 1
100 mousedown 3
103 mouseup 3
108 keydown Escape
STEPS
}

# record KIND OUT: one run on SDL 1.2 KIND (classic or compat), the demo into OUT.
record() {
  local kind=$1 out=$2 status
  if [ "$kind" = compat ]; then
    export LD_LIBRARY_PATH="$QUARROW_COMPAT_LIBDIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUARROW_SDL=compat
  else
    export QUARROW_SDL=classic
  fi
  start_stepped_game --record demo
  steps "$work/steps"
  drive_game "$GAME_DIR/demo.part" "$work/steps" ||
    fail "$kind: the driver could not play the steps"
  status=$(wait_exit 20)
  xdotool keyup Escape
  [ "$status" = "0" ] || fail "$kind: Escape did not end the recording game with status 0 (got $status): $(cat "$GAME_DIR/stderr.txt")"
  [ -s "$GAME_DIR/demo" ] || fail "$kind: no recording"
  cp "$GAME_DIR/demo" "$out"
  rm -rf "$GAME_DIR"
  GAME_DIR=""
  if [ "$kind" = compat ]; then
    export LD_LIBRARY_PATH="${LD_LIBRARY_PATH#"$QUARROW_COMPAT_LIBDIR"}"
    LD_LIBRARY_PATH="${LD_LIBRARY_PATH#:}"
    [ -n "$LD_LIBRARY_PATH" ] || unset LD_LIBRARY_PATH
  fi
  unset QUARROW_SDL
}

# first_difference A B: the first pass line (or the end line) that differs.
first_difference() {
  local a b
  a=$(grep -E '^(p|end) ' "$1")
  b=$(grep -E '^(p|end) ' "$2")
  diff <(echo "$a") <(echo "$b") >/dev/null && return 1
  paste -d '\n' <(echo "$a") <(echo "$b") | paste - - | awk -F '\t' '$1 != $2 { print "classic: " $1; print "compat:  " $2; exit }'
  return 0
}

matched=""
for attempt in 1 2 3; do
  record classic "$work/classic.$attempt"
  record compat "$work/compat.$attempt"
  passes=$(grep -c '^p ' "$work/classic.$attempt")
  if difference=$(first_difference "$work/classic.$attempt" "$work/compat.$attempt"); then
    echo "attempt $attempt: the recordings differ:"
    echo "$difference"
  else
    matched=$attempt
    break
  fi
done
[ -n "$matched" ] || fail "no attempt gave the same game on both libraries (first differing passes above)"
[ "$matched" -eq 1 ] || echo "the recordings agreed on attempt $matched"

# The recording must have seen the player act: keys, buttons and motions.
grep -Eq '^p [0-9]+ -?[0-9]+ -?[0-9]+ [0-9]+ [1-9]' "$work/classic.$matched" || fail "no key reached the game"
grep -Eq '^p [0-9]+ -?[0-9]+ -?[0-9]+ [1-9]' "$work/classic.$matched" || fail "no button reached the game"
grep -Eq '^p [0-9]+ -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ [1-9]' "$work/classic.$matched" || fail "no pointer motion reached the game"
for kind in classic compat; do
  "$QUARROW_WORLD" play "$work/$kind.$matched" >"$work/play.out" 2>&1 ||
    fail "$kind: the headless replay does not reach the recorded world: $(cat "$work/play.out")"
done
echo "libraries test passed: $passes passes, the same input and world on the classic SDL 1.2 and sdl12-compat, final $(grep '^end ' "$work/classic.$matched")"
