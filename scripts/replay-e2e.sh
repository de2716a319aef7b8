#!/usr/bin/env bash
# Plays the real game twice with the same xdotool script from start-up and
# compares the final screenshots. The world itself replays exactly (see the
# soak's digest check); what can differ here is only the timing of the real
# key presses against the game's passes, which shifts how far the player got.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" --target quarrow)
export QUARROW_BIN="$root/build/quarrow" QUARROW_FONT="$root/build/run/SCRIPTBL.TTF" QUARROW_TOOLS="$root/tests/tools"
. "$QUARROW_TOOLS/game.sh"
out=$(mktemp -d)

play_once() {
  start_xvfb
  start_game
  wait_frames 20
  hold Left 10
  hold Up 10
  press_button 1
  xdotool mousemove 600 500
  wait_frames 5
  hold Prior 8
  wait_frames 5
  shot "$out/final$1.png"
  quit_game
  rm -rf "$GAME_DIR"
  stop_xvfb
}

play_once 1
play_once 2
changed=$(differing_pixels "$out/final1.png" "$out/final2.png")
echo "final screenshots: $out/final1.png $out/final2.png"
echo "pixels that differ: $changed of 786432"
