#!/usr/bin/env bash
# A golden demo played back in the real window ends in the world it was
# recorded in, even when the player meddles, and two playbacks end on the
# same picture, to the pixel: the
# picture is taken once the demo's last pass is on the screen (--hold
# keeps it there), not at a time. Escape then ends the game with status 0.
set -u
. "$QUARROW_TOOLS/xvfb.sh"
demo="$(dirname "$0")/../demos/${QUARROW_DEMO:-objects}.demo"
work=$(mktemp -d)
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill -TERM "$GAME_PID" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$QUARROW_FONT" "$work/SCRIPTBL.TTF"

# meddle: what a player might do during playback, all of which it ignores.
meddle() {
  sleep 2
  xdotool keydown Left mousemove 300 300 mousedown 1
  sleep 1
  xdotool keyup Left mouseup 1 keydown Prior mousemove 700 500
  sleep 1
  xdotool keyup Prior mousedown 3
  sleep 0.5
  xdotool mouseup 3
}

# play N: plays the demo on a fresh display and leaves its last picture in
# $work/N.png; the second time the player meddles.
play() {
  local n=$1 window="" i status
  start_xvfb || fail "no virtual display"
  (cd "$work" && exec "$QUARROW_BIN" --play "$demo" --hold) >"$work/out$n" 2>"$work/err$n" &
  GAME_PID=$!
  [ "$n" = 2 ] && meddle
  for i in $(seq 1 1200); do
    grep -q "ended at pass" "$work/out$n" && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "playback $n ended early: $(cat "$work/err$n")"
    sleep 0.1
  done
  grep -q "ended at pass .*: the world is the one recorded" "$work/out$n" || fail "playback $n: $(cat "$work/out$n")"
  window=$(xdotool search --name '^Quarrow$' | head -n 1)
  [ -n "$window" ] || fail "no window titled Quarrow"
  import -window "$window" "$work/$n.png"
  xdotool keydown Escape
  for i in $(seq 1 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
  done
  xdotool keyup Escape
  wait "$GAME_PID"
  status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || fail "playback $n: Escape after the end gave status $status"
  stop_xvfb
  echo "playback $n: $(cat "$work/out$n")"
}

play 1
play 2
differing=$(compare -metric AE "$work/1.png" "$work/2.png" null: 2>&1 | awk '{ printf "%d", $1 }')
[ "$differing" = "0" ] || fail "the two playbacks end on pictures that differ in $differing pixels"
colours=$(convert "$work/1.png" -format '%k' info:)
[ "$colours" -gt 1000 ] || fail "the last picture has only $colours colours"
[ -n "${KEEP_SHOTS:-}" ] && cp "$work/1.png" "$KEEP_SHOTS/demo-last-picture.png"
echo "demo playback test passed: the same last picture, $colours colours"
