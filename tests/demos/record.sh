#!/usr/bin/env bash
# Records the golden demos from the real game on a virtual display, driven
# by xdotool in step with the game's passes: before each action the game is
# stopped (SIGSTOP) right after the pass named, the action is done, and the
# game goes on, so the action reaches it in the next pass. Run it again only
# when a change of behaviour is meant to change the golden digests, and say
# in the commit which behaviour changed and why.
#   bash tests/demos/record.sh BUILD_DIR [SCENARIO...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: record.sh BUILD_DIR [SCENARIO...]}" && pwd)
shift
. "$here/../tools/xvfb.sh"

GAME_PID=""
DEMO_PART=""
WINDOW=""

passes_done() {
  local n
  n=$(grep -c '^p ' "$DEMO_PART" 2>/dev/null) || true
  echo "${n:-0}"
}

# at PASS ACTION...: once PASS passes are done, stops the game, acts, goes on.
at() {
  local pass=$1
  shift
  while [ "$(passes_done)" -lt "$pass" ]; do
    kill -0 "$GAME_PID" 2>/dev/null || { echo "record: the game ended before pass $pass" >&2; exit 1; }
    sleep 0.005
  done
  kill -STOP "$GAME_PID"
  "$@"
  kill -CONT "$GAME_PID"
}

key_down() { xdotool keydown "$1"; }
key_up() { xdotool keyup "$1"; }
button_down() { xdotool mousedown "$1"; }
button_up() { xdotool mouseup "$1"; }
# pointer X Y: to window pixel (X, Y).
pointer() { xdotool mousemove --window "$WINDOW" "$1" "$2"; }

record() {
  local name=$1 scenario=$2 dir
  dir=$(mktemp -d)
  cp "$build/run/SCRIPTBL.TTF" "$dir/"
  start_xvfb
  xdotool mousemove 512 384
  rm -f "$here/$name.demo" "$here/$name.demo.part"
  DEMO_PART="$here/$name.demo.part"
  (cd "$dir" && exec "$build/quarrow" --record "$here/$name.demo") >"$dir/out" 2>&1 &
  GAME_PID=$!
  wait_until 10 has_game_window || true
  WINDOW=$(game_window)
  "$scenario"
  wait "$GAME_PID"
  stop_xvfb
  cat "$dir/out"
  rm -rf "$dir"
}

# Far walks in every direction: many sector rebuilds, the world's bound,
# goals reached and the level rising, lightning along the way.
walk() {
  local p=5
  for key in Left Up Right Down Left Up; do
    at $p key_down "$key"
    p=$((p + 230))
    at $p key_up "$key"
    p=$((p + 5))
  done
  at $p xdotool mousemove_relative -- 25 -10
  at $((p + 10)) xdotool mousemove_relative -- -40 30
  at $((p + 20)) key_down Escape
}

# The land raised, lowered and smoothed under the pointer, walked away
# from and back to, so the edits come back from the store.
edit() {
  at 20 button_down 1
  at 23 button_up 1
  at 26 pointer 540 500
  at 30 key_down Prior
  at 45 key_up Prior
  at 48 pointer 430 470
  at 50 key_down Next
  at 62 key_up Next
  at 65 pointer 480 520
  at 67 key_down space
  at 80 key_up space
  at 82 key_down minus
  at 88 key_up minus
  at 90 key_down 0
  at 96 key_up 0
  at 100 pointer 512 384
  at 102 button_down 1
  at 105 button_up 1
  at 110 key_down Prior
  at 118 key_up Prior
  at 122 key_down Up
  at 200 key_up Up
  at 205 key_down Down
  at 283 key_up Down
  at 290 key_down Escape
}

# Objects moved and turned in editing and object mode, and new player shapes.
objects() {
  at 20 button_down 1
  at 23 button_up 1
  local p=26
  # Sweep the pointer over the view so that it crosses objects while keys act on them.
  for spot in "300 300" "700 300" "300 550" "700 550" "512 200" "200 420" "820 420"; do
    # shellcheck disable=SC2086
    at $p pointer $spot
    at $((p + 2)) key_down Left
    at $((p + 6)) key_up Left
    at $((p + 7)) key_down minus
    at $((p + 11)) key_up minus
    at $((p + 12)) key_down space
    at $((p + 15)) key_up space
    at $((p + 16)) key_down Up
    at $((p + 20)) key_up Up
    at $((p + 21)) key_down 0
    at $((p + 24)) key_up 0
    at $((p + 25)) key_down space
    at $((p + 28)) key_up space
    p=$((p + 30))
  done
  at $p pointer 512 384
  at $((p + 2)) button_down 1
  at $((p + 5)) button_up 1
  for n in 1 2 3; do
    at $((p + 8 * n)) button_down 3
    at $((p + 8 * n + 3)) button_up 3
  done
  at $((p + 40)) key_down Escape
}

# In editing mode, the pointer held on the object nearest the camera of
# those it can reach from the start (slot 11, below and right of the
# player, standing high, drawn dark), then on the goal right of the player
# (slot 10), each blinking while it is picked; then on bare land above the
# player, where the cursor corner blinks. The calm picture's flash
# screening plays it.
selection() {
  at 20 button_down 1
  at 23 button_up 1
  at 26 pointer 600 626
  at 80 pointer 660 507
  at 110 pointer 510 260
  at 140 key_down Escape
}

scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(walk edit objects selection)
for s in "${scenarios[@]}"; do record "$s" "$s"; done
