#!/usr/bin/env bash
# The keys the game keeps for the player, its close hint and the taps it no
# longer loses, through the real game. One game (A) records itself while a
# driver plays into it, in step with its passes: a 10 ms right click, F1 to
# show and hide the help, F12 for a screenshot, a close request, then P to
# pause, the mouse moved while paused, P again, and a tap of Escape. A second
# game (B) gets the same world input without the game's own keys: both
# recordings must agree line for line, and the pictures agree wherever
# nothing shows over the scene. A third game cannot save its screenshot,
# finds Escape held down in another window when the keyboard arrives and
# must not end, then ends on Escape while paused; a fourth on a signal while
# paused; and a demo played back is paused and still ends in its world.
set -u
. "$QUARROW_TOOLS/game.sh"
work=$(mktemp -d)
# KEEP_WORK=FOLDER keeps the pictures and recordings there.
trap 'cleanup_game; [ -n "${KEEP_WORK:-}" ] && cp -r "$work" "$KEEP_WORK"; rm -rf "$work"' EXIT
start_xvfb || fail "no virtual display"
pictures="$work/pictures"
mkdir "$pictures"
export XDG_PICTURES_DIR="$pictures"

passes_of() { grep -c '^p ' "$1"; }
# pass_line FILE N: the record of pass N without its number.
pass_line() { awk -v n="$2" '$1 == "p" && $2 == n { $1 = ""; $2 = ""; print }' "$1"; }

# The steps both games get; A also gets the ones marked "A:". The game runs
# in step mode, so each step lands in the pass it names. A pauses after pass
# 102, the one after P; the driver waits through the pause for pass 103.
steps() {
  cat <<STEPS
48 shot $1/w1.png
50 shot $1/w2.png
52 mousedown 3 sleep 0.01 mouseup 3
58 shot $1/reshaped.png
60 shot $1/before-help.png
A: 61 key F1
66 shot $1/help.png
A: 67 key F1
72 shot $1/after-help.png
A: 90 run /usr/bin/python3 $QUARROW_TOOLS/close-request.py $GAME_WINDOW
95 shot $1/hint.png
100 shot $1/hint2.png
A: 101 key p
A: 110 key F12
112 shot $1/screen.png
145 shot $1/late.png
147 key Escape
STEPS
}

# run NAME KEYS: one game in step mode; KEYS "A" or "B" chooses the steps,
# which the driver plays in the background (DRIVER).
run() {
  local name=$1 who=$2 dir="$work/$1"
  mkdir -p "$dir"
  start_stepped_game --record demo
  steps "$dir" | if [ "$who" = A ]; then sed 's/^A: //'; else grep -v '^A: '; fi >"$dir/steps"
  drive_game "$GAME_DIR/demo.part" "$dir/steps" 2>"$dir/driver.txt" &
  DRIVER=$!
}

# driven NAME: waits for the driver of game NAME; fails when it could not
# play every step.
driven() {
  wait "$DRIVER" ||
    fail "$1: the game did not take the steps: $(cat "$work/$1/driver.txt"); $(tail -n 20 "$GAME_DIR/stderr.txt")"
}

# past_pass N: the recording of the game has pass N.
past_pass() { [ "$(passes_of "$GAME_DIR/demo.part")" -ge "$1" ]; }

# --- Game A -------------------------------------------------------------------
run A A
a="$work/A"
part="$GAME_DIR/demo.part"

# The pause: no pass, the same picture, "Paused" over the last frame. It
# begins once pass 102's frame is shown.
wait_until 120 past_pass 102 || fail "A: no pass 102: $(cat "$a/driver.txt")"
game_alive || fail "the close request ended the game"
wait_frames 6
paused_at=$(passes_of "$part")
[ "$paused_at" = 102 ] || fail "the game did not pause after pass 102, the one after P (at $paused_at)"
shot "$a/paused1.png"
pointer_to 300 200
pointer_to 700 600
pointer_to 512 384
sleep 1
shot "$a/paused2.png"
still=$(passes_of "$part")
[ "$still" = "$paused_at" ] || fail "passes ran while paused: $paused_at, then $still"
# The close hint may time out meanwhile: look above it.
frozen=$(differing_pixels "$a/paused1.png" "$a/paused2.png" 1024x640+0+0)
echo "paused: $paused_at passes before and after 1 s; $frozen pixels changed"
[ "$frozen" -lt 50 ] || fail "the paused picture changed by $frozen pixels"
sign=$(differing_pixels "$a/after-help.png" "$a/paused1.png" 300x120+362+324)
echo "paused sign: $sign pixels in the middle"
[ "$sign" -gt 3000 ] || fail "no \"Paused\" sign in the middle of the window"
game_alive || fail "the game ended while paused"
# P again: the driver goes on with the screenshot, once the camera has
# settled, so that the frames around it differ only a little (the window
# shows the frame the screenshot was taken of, or in the strict frame order
# the one after it); the Saved notice is gone (after 2 s) before the last
# picture.
xdotool key p
driven A
status=$(wait_exit 20)
[ "$status" = "0" ] || fail "a tap of Escape did not end the game with status 0 (got $status)"
cp "$GAME_DIR/demo" "$a/demo" || fail "no recording"
cp "$GAME_DIR/stdout.txt" "$a/stdout.txt"
# After the pause the game goes on where it stood: the pointer where it was,
# no motion brought along.
after=$(pass_line "$a/demo" $(( paused_at + 1 )) | awk '{ print $1, $2, $5 }')
before=$(pass_line "$a/demo" "$paused_at" | awk '{ print $1, $2 }')
echo "pointer before the pause: $before; first pass after it: $after (pointer, motions)"
[ "$after" = "$before 0" ] || fail "the pass after the pause brought a jump: $after after $before"

# The 10 ms click reached the game as a right click, in the pass after it.
click=$(pass_line "$a/demo" 53 | awk '{ print $3 }')
[ "$click" = "4" ] || fail "the 10 ms right click was not seen in pass 53 (buttons $click)"
player_area=400x300+312+200
walk_noise=$(differing_pixels "$a/w1.png" "$a/w2.png" "$player_area")
reshaped=$(differing_pixels "$a/w2.png" "$a/reshaped.png" "$player_area")
echo "new player shape: $reshaped pixels changed (noise $walk_noise)"
[ "$reshaped" -gt $(( walk_noise * 3 + 800 )) ] || fail "the 10 ms right click gave no new player shape"

# The help over the scene, and the scene alone once it is hidden.
cleanup_game
start_xvfb || fail "no virtual display"
run B B
b="$work/B"
driven B
status=$(wait_exit 20)
[ "$status" = "0" ] || fail "B: a tap of Escape did not end the game with status 0 (got $status)"
cmp -s "$a/demo" "$GAME_DIR/demo" ||
  fail "the game's own keys changed the game: the recordings differ from line $(cmp "$a/demo" "$GAME_DIR/demo" | awk '{ print $NF }')"
for picture in before-help after-help reshaped late; do
  d=$(differing_pixels "$a/$picture.png" "$b/$picture.png")
  echo "$picture: $d pixels differ between the games"
  [ "$d" -lt 200 ] || fail "$picture: the picture differs by $d pixels from the game without the keys"
done
help=$(differing_pixels "$a/help.png" "$b/help.png")
echo "help shown: $help pixels differ from the game without it"
[ "$help" -gt 100000 ] || fail "F1 showed no help over the scene"
hint_area=700x80+162+660
hint=$(differing_pixels "$a/hint.png" "$b/hint.png" "$hint_area")
hint2=$(differing_pixels "$a/hint2.png" "$b/hint2.png" "$hint_area")
echo "close hint: $hint pixels differ at the bottom of the window 5 passes after the request, $hint2 after 10"
[ "$hint" -gt 2000 ] || fail "no hint at the bottom of the window after the close request ($hint2 pixels 5 passes later)"

# The screenshot: a PNG of the window's size, the scene the window showed.
shots=("$pictures"/quarrow-*.png)
[ ${#shots[@]} = 1 ] && [ -f "${shots[0]}" ] || fail "F12 saved no single picture into $pictures: $(ls "$pictures")"
name=$(basename "${shots[0]}")
[[ "$name" =~ ^quarrow-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "the screenshot is named $name"
grep -qxF "quarrow: screenshot saved to ${shots[0]}" "$a/stdout.txt" || fail "the game did not print where the screenshot went"
size=$(identify -format '%w %h %m' "${shots[0]}")
[ "$size" = "1024 768 PNG" ] || fail "the screenshot is $size, not a 1024 x 768 PNG"
convert "${shots[0]}" -background black -extent 1024x768 "$work/png.png"
scene=$(differing_pixels "$work/png.png" "$a/screen.png" 1024x640+0+0)
blank=$(differing_pixels "$work/png.png" "$b/screen.png" 1024x640+0+0)
colours=$(convert "${shots[0]}" -format '%k' info:)
echo "screenshot: $name, $size, $colours colours, $scene pixels differ from the window (and $blank from the game without it)"
[ "$colours" -gt 1000 ] || fail "the screenshot shows no scene ($colours colours)"
[ "$scene" -lt 5000 ] || fail "the screenshot is not the scene in the window ($scene pixels differ)"

# --- A screenshot that cannot be written, and Escape held in another window ---
cleanup_game
start_xvfb || fail "no virtual display"
export XDG_PICTURES_DIR="$work/no-such-folder"
start_game --record demo
wait_frames 20
shot "$work/unsaved-before.png"
xdotool key F12
wait_frames 4
shot "$work/unsaved.png"
wait_frames 4
game_alive || fail "a screenshot that could not be written ended the game"
lines=$(grep -c . "$GAME_DIR/stderr.txt")
[ "$lines" = 1 ] && grep -q "^quarrow: cannot save the screenshot $work/no-such-folder/quarrow-.*\.png: No such file or directory\$" "$GAME_DIR/stderr.txt" ||
  fail "a screenshot that could not be written did not give one line on stderr: $(cat "$GAME_DIR/stderr.txt")"
notice=$(differing_pixels "$work/unsaved-before.png" "$work/unsaved.png" 700x80+162+660)
echo "unwritable pictures folder: $(cat "$GAME_DIR/stderr.txt"); the notice changed $notice pixels"
[ "$notice" -gt 2000 ] || fail "no notice in the scene for the screenshot that was not saved"
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
xdotool mousemove 1270 1010
xdotool windowfocus "$root"
xdotool keydown Escape
sleep 1
pointer_to 512 384
xdotool windowfocus "$GAME_WINDOW"
wait_frames 15
xdotool keyup Escape
wait_frames 5
game_alive || fail "Escape held down before the window got the keyboard ended the game"
echo "Escape held before the focus: the game goes on"
# Escape while paused ends the game at once, with no further pass.
xdotool key p
wait_frames 6
paused_at=$(passes_of "$GAME_DIR/demo.part")
xdotool key Escape
status=$(wait_exit 20)
[ "$status" = "0" ] || fail "Escape pressed while paused did not end the game with status 0 (got $status)"
ended_at=$(passes_of "$GAME_DIR/demo")
[ "$ended_at" = "$paused_at" ] || fail "the game ran passes after Escape while paused: $paused_at, then $ended_at"
echo "Escape while paused: ended with status 0 after pass $ended_at, the pass the pause began after"

# And so does a signal.
cleanup_game
start_xvfb || fail "no virtual display"
start_game
wait_frames 10
xdotool key p
wait_frames 4
kill -TERM "$GAME_PID"
status=$(wait_exit 20)
[ "$status" = "0" ] || fail "SIGTERM while paused did not end the game with status 0 (got $status)"
echo "SIGTERM while paused: status 0"

# P pauses a demo played back, too, and the demo still ends in the world it
# was recorded in.
cleanup_game
start_xvfb || fail "no virtual display"
start_game --play "$QUARROW_TOOLS/../demos/edit.demo"
wait_frames 20
xdotool key p
wait_frames 4
shot "$work/play-paused1.png"
sleep 1
shot "$work/play-paused2.png"
frozen=$(differing_pixels "$work/play-paused1.png" "$work/play-paused2.png")
[ "$frozen" -lt 50 ] || fail "the demo went on while paused ($frozen pixels changed)"
xdotool key p
wait_frames 4
shot "$work/play-going.png"
moved=$(differing_pixels "$work/play-paused2.png" "$work/play-going.png")
echo "demo paused: $frozen pixels changed in 1 s; $moved once it went on"
[ "$moved" -gt 1000 ] || fail "the demo did not go on after P"
status=$(wait_exit 120)
[ "$status" = "0" ] || fail "the paused demo ended with status $status: $(cat "$GAME_DIR/stdout.txt" "$GAME_DIR/stderr.txt")"
grep -q "the world is the one recorded" "$GAME_DIR/stdout.txt" ||
  fail "the paused demo did not end in its world: $(cat "$GAME_DIR/stdout.txt")"
echo "player keys test passed"
