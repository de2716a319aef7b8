#!/usr/bin/env bash
# The real game opens its window, draws the land and ends on Escape.
set -u
. "$QUARROW_TOOLS/game.sh"
trap cleanup_game EXIT
share_display || fail "no virtual display"

start_game
geometry=$(xdotool getwindowgeometry "$GAME_WINDOW")
echo "$geometry" | grep -q 'Geometry: 1024x768' || fail "window is not 1024x768: $geometry"

wait_frames 20
game_alive || fail "the game ended by itself: $(cat "$GAME_DIR/stderr.txt")"
shot "$GAME_DIR/running.png"
colours=$(distinct_colours "$GAME_DIR/running.png")
[ "$colours" -gt 200 ] || fail "the picture has only $colours colours"

quit_game
[ ! -s "$GAME_DIR/stderr.txt" ] || fail "the game wrote to stderr: $(cat "$GAME_DIR/stderr.txt")"
echo "window test passed: 1024x768, $colours colours, Escape ended it with status 0"
