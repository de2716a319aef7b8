#!/usr/bin/env bash
# A golden demo played back in the real window ends in the world it was
# recorded in, even when the player meddles, and two playbacks end on the
# same picture, to the pixel: the picture is taken once the demo's last pass
# is on the screen (--hold keeps it there), not at a time. A third playback
# in the strict frame order (frame finished and shown before the sleep, no
# render thread) ends on that picture too. Escape then ends the game with
# status 0.
set -u
. "$QUARROW_TOOLS/game.sh"
demo="$(cd "$(dirname "$0")/../demos" && pwd)/${QUARROW_DEMO:-objects}.demo"
work=$(mktemp -d)
trap 'cleanup_game; rm -rf "$work"' EXIT

# meddle: what a player might do during playback, all of which it ignores.
meddle() {
  sleep 2
  xdotool keydown Left
  pointer_to 300 300
  xdotool mousedown 1
  sleep 1
  xdotool keyup Left mouseup 1 keydown Prior
  pointer_to 700 500
  sleep 1
  xdotool keyup Prior mousedown 3
  sleep 0.5
  xdotool mouseup 3
}

# playback_ended N: status 0 once the game says the demo ended; fails the
# test if the game ended before.
playback_ended() {
  grep -q "ended at pass" "$GAME_DIR/stdout.txt" && return 0
  game_alive || fail "playback $1 ended early: $(cat "$GAME_DIR/stderr.txt")"
  return 1
}

# play N: plays the demo on a fresh display and keeps its last picture as
# $work/N.png; the second time the player meddles.
play() {
  local n=$1 status
  start_xvfb || fail "no virtual display"
  start_game --play "$demo" --hold
  [ "$n" = 2 ] && meddle
  wait_until 120 playback_ended "$n"
  grep -q "ended at pass .*: the world is the one recorded" "$GAME_DIR/stdout.txt" ||
    fail "playback $n: $(cat "$GAME_DIR/stdout.txt")"
  shot "$work/$n.png"
  echo "playback $n: $(cat "$GAME_DIR/stdout.txt")"
  quit_game
  cleanup_game
}

play 1
play 2
QUARROW_STRICT_FRAMES=1 play 3
for n in 2 3; do
  differing=$(compare -metric AE "$work/1.png" "$work/$n.png" null: 2>&1 | awk '{ printf "%d", $1 }')
  [ "$differing" = "0" ] || fail "playbacks 1 and $n end on pictures that differ in $differing pixels"
done
colours=$(distinct_colours "$work/1.png")
[ "$colours" -gt 1000 ] || fail "the last picture has only $colours colours"
[ -n "${KEEP_SHOTS:-}" ] && cp "$work/1.png" "$KEEP_SHOTS/demo-last-picture.png"
echo "demo playback test passed: the same last picture, $colours colours"
