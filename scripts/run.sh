#!/usr/bin/env bash
# Sets up, builds and runs the game. On a machine without a display it runs
# the game on a virtual display instead, saves a screenshot next to the build
# (build/quarrow-screenshot.png) and ends the game with Escape.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" --target quarrow)

cd "$root/build/run"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$root/build/quarrow"
fi

echo "run: no display here; running the game on a virtual display"
. "$root/tests/tools/xvfb.sh"
# A screen the window's size: classic SDL puts the window at the corner and
# sdl12-compat in the middle, which on this screen is the same place, so the
# pointer parked at the centre is at the window's centre on either.
start_xvfb 1024x768x24
trap stop_xvfb EXIT
xdotool mousemove 512 384
"$root/build/quarrow" &
game=$!
wait_until 30 has_game_window || true
window=$(game_window)
sleep 6
import -window "$window" "$root/build/quarrow-screenshot.png"
echo "run: screenshot saved to $root/build/quarrow-screenshot.png"
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
status=0
wait "$game" || status=$?
echo "run: the game ended with status $status"
exit "$status"
