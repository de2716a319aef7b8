#!/usr/bin/env bash
# Plays the real game as a person would: walks with the arrow keys, walks far
# enough for the land to scroll on, edits the land with Page Up, asks for a
# new player shape, and quits with Escape.
set -u
. "$QUARROW_TOOLS/game.sh"
trap cleanup_game EXIT
[ -n "${KEEP_SHOTS:-}" ] && trap "cp \"\$GAME_DIR\"/*.png \"\$KEEP_SHOTS\"/ 2>/dev/null; cleanup_game" EXIT
start_xvfb || fail "no virtual display"
start_game
shots="$GAME_DIR"

# noise A B: pixels that change between two shots with no input (lightning,
# camera jitter, the blinking highlight), the floor every change must clear.
# changed_beyond_noise BEFORE AFTER NOISE WHAT [GEOMETRY [MARGIN]]
changed_beyond_noise() {
  local before=$1 after=$2 noise=$3 what=$4 geometry=${5:-1024x768+0+0} margin=${6:-2000} changed
  changed=$(differing_pixels "$before" "$after" "$geometry")
  echo "$what: $changed pixels changed (noise $noise)"
  [ "$changed" -gt $(( noise * 3 + margin )) ] || fail "$what: the picture did not change enough"
}

# The camera eases down from high above at start-up; on a slow machine that
# takes longer, so wait (up to about 40 s) until two shots a few passes apart
# differ only by the lightning, the jitter and the blinking.
wait_frames 25
for attempt in $(seq 1 12); do
  shot "$shots/a1.png"; wait_frames 4; shot "$shots/a2.png"
  noise=$(differing_pixels "$shots/a1.png" "$shots/a2.png")
  [ "$noise" -lt 150000 ] && break
  wait_frames 15
done

hold Left 12
shot "$shots/walked.png"
changed_beyond_noise "$shots/a2.png" "$shots/walked.png" "$noise" "walking left"

# About 15 passes of walking cross one sector: go through several.
previous="$shots/walked.png"
for leg in 1 2 3 4; do
  hold Up 20
  game_alive || fail "the game ended while walking far (leg $leg)"
  shot "$shots/far$leg.png"
  changed_beyond_noise "$previous" "$shots/far$leg.png" "$noise" "walking up, leg $leg"
  previous="$shots/far$leg.png"
done

# Editing: a left click frees the pointer; Page Up raises the land under it.
press_button 1
pointer_to 512 520
wait_frames 8
shot "$shots/e1.png"; wait_frames 4; shot "$shots/e2.png"
edit_noise=$(differing_pixels "$shots/e1.png" "$shots/e2.png")
hold Prior 15
shot "$shots/raised.png"
changed_beyond_noise "$shots/e2.png" "$shots/raised.png" "$edit_noise" "raising the land"

# Back to walking, pointer back at the centre; then a new player shape.
pointer_to 512 384
press_button 1
wait_frames 20
# The player's blob stands near the middle of the view: look there.
player_area=400x300+312+200
shot "$shots/w1.png"; wait_frames 4; shot "$shots/w2.png"
walk_noise=$(differing_pixels "$shots/w1.png" "$shots/w2.png" "$player_area")
press_button 3
wait_frames 4
shot "$shots/reshaped.png"
changed_beyond_noise "$shots/w2.png" "$shots/reshaped.png" "$walk_noise" "new player shape" "$player_area" 800

quit_game
echo "play test passed"
