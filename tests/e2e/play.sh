#!/usr/bin/env bash
# Plays the real game as a person would: walks with the arrow keys, walks far
# enough for the land to scroll on, edits the land with Page Up, asks for a
# new player shape, and quits with Escape. The game records itself, and every
# key, button, pointer move and screenshot is done in step with its passes
# (the game runs in step mode, driven by tests/tools/pass-driver.py), so
# each picture is the one of a known pass:
# the same on any machine, at any speed.
set -u
. "$QUARROW_TOOLS/game.sh"
trap cleanup_game EXIT
[ -n "${KEEP_SHOTS:-}" ] && trap "cp \"\$GAME_DIR\"/*.png \"\$KEEP_SHOTS\"/ 2>/dev/null; cleanup_game" EXIT
start_xvfb || fail "no virtual display"
start_stepped_game --record play.demo
shots="$GAME_DIR"
x=$GAME_X y=$GAME_Y

# The camera eases down from high above at start-up; by pass 40 it has settled.
# Legs of walking up, about 15 passes a sector, cross several sectors.
cat >"$shots/steps" <<STEPS
40 shot $shots/a1.png
44 shot $shots/a2.png
46 keydown Left
58 keyup Left
62 shot $shots/walked.png
64 keydown Up
84 keyup Up
88 shot $shots/far1.png
90 keydown Up
110 keyup Up
114 shot $shots/far2.png
116 keydown Up
136 keyup Up
140 shot $shots/far3.png
142 keydown Up
162 keyup Up
166 shot $shots/far4.png
170 mousedown 1
173 mouseup 1
176 mousemove $(( x + 512 )) $(( y + 520 ))
184 shot $shots/e1.png
188 shot $shots/e2.png
190 keydown Prior
205 keyup Prior
209 shot $shots/raised.png
212 mousemove $(( x + 512 )) $(( y + 384 ))
214 mousedown 1
217 mouseup 1
240 shot $shots/w1.png
244 shot $shots/w2.png
246 mousedown 3
249 mouseup 3
252 shot $shots/reshaped.png
256 keydown Escape
STEPS
drive_game "$GAME_DIR/play.demo.part" "$shots/steps" ||
  fail "the game did not take the steps: $(cat "$GAME_DIR/stderr.txt")"
status=$(wait_exit 20)
xdotool keyup Escape
[ "$status" = "0" ] ||
  fail "Escape did not end the game with status 0 (got $status); its stderr ends: $(tail -n 40 "$GAME_DIR/stderr.txt")"

# changed_beyond_noise BEFORE AFTER NOISE WHAT [GEOMETRY [MARGIN]]: the
# picture changed by more than what changes with no input (the jitter after
# lightning, the spin of goals, the blinking highlight).
changed_beyond_noise() {
  local before=$1 after=$2 noise=$3 what=$4 geometry=${5:-1024x768+0+0} margin=${6:-2000} changed
  changed=$(differing_pixels "$before" "$after" "$geometry")
  echo "$what: $changed pixels changed (noise $noise)"
  [ "$changed" -gt $(( noise * 3 + margin )) ] || fail "$what: the picture did not change enough"
}

noise=$(differing_pixels "$shots/a1.png" "$shots/a2.png")
changed_beyond_noise "$shots/a2.png" "$shots/walked.png" "$noise" "walking left"
previous="$shots/walked.png"
for leg in 1 2 3 4; do
  changed_beyond_noise "$previous" "$shots/far$leg.png" "$noise" "walking up, leg $leg"
  previous="$shots/far$leg.png"
done
edit_noise=$(differing_pixels "$shots/e1.png" "$shots/e2.png")
changed_beyond_noise "$shots/e2.png" "$shots/raised.png" "$edit_noise" "raising the land"
# The player's blob stands near the middle of the view: look there.
player_area=400x300+312+200
walk_noise=$(differing_pixels "$shots/w1.png" "$shots/w2.png" "$player_area")
changed_beyond_noise "$shots/w2.png" "$shots/reshaped.png" "$walk_noise" "new player shape" "$player_area" 800
# And the game it recorded plays back, headless, to the same world.
world="$(dirname "${QUARROW_SANITIZED_BIN:-$QUARROW_BIN}")/quarrow-world"
if [ -x "$world" ]; then
  "$world" play "$GAME_DIR/play.demo" >/dev/null 2>"$shots/play.err" || fail "the recording does not play back: $(cat "$shots/play.err")"
fi
echo "play test passed"
