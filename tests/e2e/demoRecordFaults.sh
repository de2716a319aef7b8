#!/usr/bin/env bash
# Recording when things go wrong, through the real game driven by real key
# presses:
# - the disk fills up (a file size limit, with SIGXFSZ at its default as a
#   shell leaves it, works for anyone; a small full tmpfs as well where the
#   test may mount one): the failure is said at once, on stderr and in the scene,
#   the game goes on, and at its end it says where the whole passes kept
#   are and exits with status 4; the .part ends at a whole pass and plays;
# - a screenshot under the file size limit fails the same way, and the
#   game goes on;
# - the .part removed while recording is made again with every pass, and a
#   renamed folder is followed; both said at once, on stderr and in the scene;
# - a second game recording to the same name, with --force or not, is
#   refused and leaves the first one's recording alone; a file that appears
#   under the name meanwhile is left alone too, and the game ends with 4;
# - a game ended by a signal before its first pass says that it kept no
#   pass and leaves nothing behind.
set -u
. "$QUARROW_TOOLS/game.sh"
world="$(dirname "$QUARROW_BIN")/quarrow-world"
game=$QUARROW_BIN
work=$(mktemp -d)
small=""
trap 'cleanup_game; [ -n "$small" ] && umount "$small"; rm -rf "$work"' EXIT

passes() { grep -c '^p ' "$1" 2>/dev/null || true; }

# wait_for FILE TEXT: waits up to 60 s, while the game runs, for TEXT in FILE.
wait_for() {
  wait_until 60 text_while_running "$1" "$2" || fail "no '$2' in $1: $(cat "$1")"
}

# text_while_running FILE TEXT: status 0 once TEXT is in FILE; fails the
# test if the game ended before.
text_while_running() {
  grep -qF "$2" "$1" && return 0
  game_alive || fail "the game ended waiting for '$2': $(cat "$GAME_DIR/stderr.txt")"
  return 1
}

# Amber pixels of the notice in the bottom band of the window. Debian 13's
# ImageMagick writes a line of its own ("list") before the count: the count
# is the last line.
notice_pixels() {
  convert "$1" -crop 1024x60+0+708 +repage -fx 'r > 0.9 && g > 0.5 && g < 0.8 && b < 0.2 ? 1 : 0' \
    -format '%[fx:round(mean * w * h)]' info: | tail -n 1
}

# full NAME DEMO WHAT: the game records into DEMO (on a file system or
# under a limit that has room for a few dozen passes only), walks, and is
# ended with Escape once the recording has stopped.
full() {
  local name=$1 demo=$2 status kept shown
  start_game --record "$demo"
  hold Left 10
  wait_for "$GAME_DIR/stderr.txt" "quarrow: recording stopped: $demo.part: $3; the game goes on,"
  wait_frames 5  # the notice is drawn from the next frame on
  shot "$work/$name-notice.png"
  shown=$(notice_pixels "$work/$name-notice.png")
  [ "$shown" -gt 100 ] || fail "$name: no notice in the scene ($shown amber pixels)"
  game_alive || fail "$name: the game ended when the recording stopped"
  hold Up 10
  wait_frames 90
  shot "$work/$name-after.png"
  [ "$(notice_pixels "$work/$name-after.png")" -lt 20 ] || fail "$name: the notice stays up"
  hold Escape 3
  status=$(wait_exit 20)
  [ "$status" = 4 ] || fail "$name: status $status, expected 4: $(cat "$GAME_DIR/stderr.txt")"
  kept=$(passes "$demo.part")
  grep -qxF "quarrow: the recording could not be saved in full: $kept passes kept in $demo.part" \
    "$GAME_DIR/stderr.txt" || fail "$name: $(cat "$GAME_DIR/stderr.txt")"
  [ "$(grep -c 'recording stopped' "$GAME_DIR/stderr.txt")" = 1 ] || fail "$name: the failure was said more than once"
  [ -e "$demo" ] && fail "$name: the cut-off recording got its final name"
  [ "$(tail -c 1 "$demo.part" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name: the .part ends inside a record"
  "$world" play "$demo.part" >/dev/null 2>"$work/$name.play" || fail "$name: the kept passes do not play: $(cat "$work/$name.play")"
  grep -q "cut off after pass $kept\$" "$work/$name.play" || fail "$name: $(cat "$work/$name.play")"
  echo "$name: recording stopped after $kept passes, the game went on; $shown pixels of notice; status 4; the .part plays"
  [ -n "${KEEP_SHOTS:-}" ] && cp "$work/$name-notice.png" "$KEEP_SHOTS/recording-stopped.png"
  cleanup_game
}

start_xvfb || fail "no virtual display"
# A file size limit of 2 KiB, with SIGXFSZ at its default action, as a
# shell that sets the limit leaves it: the game ignores the signal itself,
# from its start, so that the write fails with EFBIG instead of the signal
# ending the game.
cat >"$work/limited.sh" <<SH
#!/usr/bin/env bash
ulimit -f 2
exec env --default-signal=XFSZ "$game" "\$@"
SH
chmod +x "$work/limited.sh"
QUARROW_SANITIZED_BIN=$game QUARROW_BIN="$work/limited.sh" full limit "$work/limit.demo" "File too large"

# A screenshot (F12) under the same limit, in a game that records nothing:
# the write fails, is said on stderr and in the scene, the half-written
# picture is removed, and the game goes on.
start_xvfb || fail "no virtual display"
mkdir "$work/pictures"
XDG_PICTURES_DIR="$work/pictures" QUARROW_SANITIZED_BIN=$game QUARROW_BIN="$work/limited.sh" start_game
wait_frames 20
xdotool key F12
wait_for "$GAME_DIR/stderr.txt" "quarrow: cannot save the screenshot $work/pictures/quarrow-"
grep -q '\.png: File too large$' "$GAME_DIR/stderr.txt" || fail "screenshot under a limit: $(cat "$GAME_DIR/stderr.txt")"
wait_frames 5
shot "$work/limited-shot.png"
shown=$(notice_pixels "$work/limited-shot.png")
game_alive || fail "a screenshot under a file size limit ended the game"
[ -z "$(ls "$work/pictures")" ] || fail "a half-written screenshot stays: $(ls "$work/pictures")"
hold Escape 3
status=$(wait_exit 20)
[ "$status" = 0 ] || fail "screenshot under a limit: status $status, expected 0: $(cat "$GAME_DIR/stderr.txt")"
echo "screenshot under a file size limit: not saved, said on stderr ($shown amber pixels of notice), the game went on, status 0"
[ -n "${KEEP_SHOTS:-}" ] && cp "$work/limited-shot.png" "$KEEP_SHOTS/screenshot-under-limit.png"
cleanup_game

# The .part removed while recording: said at once, on stderr and in the
# scene; made again with every pass kept; the recording ends well, under
# its name. Its folder renamed: the recording goes on there and gets its
# name there.
start_xvfb || fail "no virtual display"
start_game --record "$work/lost.demo"
wait_frames 10
rm "$work/lost.demo.part"
wait_for "$GAME_DIR/stderr.txt" "quarrow: recording: $work/lost.demo.part was removed; it is made again with the"
wait_frames 5
shot "$work/lost-notice.png"
shown=$(notice_pixels "$work/lost-notice.png")
[ "$shown" -gt 100 ] || fail "removed .part: no notice in the scene ($shown amber pixels)"
hold Right 5
hold Escape 3
status=$(wait_exit 20)
[ "$status" = 0 ] || fail "removed .part: status $status, expected 0: $(cat "$GAME_DIR/stderr.txt")"
kept=$(passes "$work/lost.demo")
grep -qxF "quarrow: recorded $kept passes into $work/lost.demo" "$GAME_DIR/stdout.txt" ||
  fail "removed .part: $(cat "$GAME_DIR/stdout.txt" "$GAME_DIR/stderr.txt")"
"$world" play "$work/lost.demo" >/dev/null 2>"$work/lost.play" || fail "removed .part: $(cat "$work/lost.play")"
grep -q "cut off" "$work/lost.play" && fail "removed .part: the recording has no end: $(cat "$work/lost.play")"
grep -q "^quarrow-world: demo $work/lost.demo: $kept passes," "$work/lost.play" || fail "removed .part: $(cat "$work/lost.play")"
echo "removed .part: said at once ($shown amber pixels of notice), made again; $kept passes recorded, status 0"
[ -n "${KEEP_SHOTS:-}" ] && cp "$work/lost-notice.png" "$KEEP_SHOTS/recording-file-removed.png"
cleanup_game

start_xvfb || fail "no virtual display"
mkdir "$work/before"
start_game --record "$work/before/walk.demo"
wait_frames 10
mv "$work/before" "$work/after"
wait_for "$GAME_DIR/stderr.txt" "quarrow: recording: $work/before/walk.demo.part was moved to $(realpath "$work/after")/walk.demo.part; the recording goes on there"
hold Left 5
kill -TERM "$GAME_PID"
status=$(wait_exit 20)
[ "$status" = 0 ] || fail "renamed folder: status $status, expected 0: $(cat "$GAME_DIR/stderr.txt")"
kept=$(passes "$work/after/walk.demo")
grep -qxF "quarrow: recorded $kept passes into $(realpath "$work/after")/walk.demo" "$GAME_DIR/stdout.txt" ||
  fail "renamed folder: $(cat "$GAME_DIR/stdout.txt" "$GAME_DIR/stderr.txt")"
[ -e "$work/after/walk.demo.part" ] && fail "renamed folder: the .part stays"
echo "renamed folder: followed; $kept passes recorded into the folder's new name, status 0"
cleanup_game

# A full tmpfs of 64 KiB with one page left, where this test may mount one.
mkdir "$work/small"
if mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
  small="$work/small"
  head -c $((60 * 1024)) /dev/zero >"$small/filler" 2>/dev/null
  start_xvfb || fail "no virtual display"
  full tmpfs "$small/full.demo" "No space left on device"
  umount "$small" && small=""
else
  echo "tmpfs: cannot mount one here (not root): the full disk is tested with the file size limit only"
fi

# Two games, one name: the second is refused before its window opens, and
# the first one's recording goes on untouched.
start_xvfb || fail "no virtual display"
start_game --record "$work/twice.demo"
wait_frames 10
for force in "" --force; do
  before=$(passes "$work/twice.demo.part")
  # shellcheck disable=SC2086
  "$game" --record "$work/twice.demo" $force >"$work/second.out" 2>"$work/second.err"
  status=$?
  [ "$status" = 2 ] || fail "second game $force: status $status: $(cat "$work/second.err")"
  grep -qxF "quarrow: cannot record into $work/twice.demo: $work/twice.demo.part is being written by another game" \
    "$work/second.err" || fail "second game $force: $(cat "$work/second.err")"
  [ "$(passes "$work/twice.demo.part")" -ge "$before" ] || fail "second game $force: the first one's passes are gone"
done
hold Right 5
# A file of that name appears meanwhile: it is never replaced, the recording
# stays in its .part, and a signal's status 0 gives way to 4.
echo precious >"$work/twice.demo"
kill -TERM "$GAME_PID"
status=$(wait_exit 10)
[ "$status" = 4 ] || fail "first game: status $status, expected 4: $(cat "$GAME_DIR/stderr.txt")"
kept=$(passes "$work/twice.demo.part")
grep -qxF "quarrow: the recording could not be saved in full: $work/twice.demo appeared while recording; $kept passes kept in $work/twice.demo.part" \
  "$GAME_DIR/stderr.txt" || fail "first game: $(cat "$GAME_DIR/stderr.txt")"
[ "$(cat "$work/twice.demo")" = precious ] || fail "the file that appeared while recording was replaced"
"$world" play "$work/twice.demo.part" >/dev/null 2>"$work/twice.play" || fail "first game's recording: $(cat "$work/twice.play")"
grep -q "cut off" "$work/twice.play" && fail "first game's recording has no end record: $(cat "$work/twice.play")"
echo "two games, one name: the second refused; the first kept $kept passes in its .part, status 4, as a file appeared under its name"
cleanup_game

says_recording() { grep -q "recording into" "$work/early.out" 2>/dev/null; }

# Ended by a signal during start-up, before the first pass. The signal goes
# as soon as the game says it records, before its window is up; should the
# game have got through a pass all the same, the try is made again.
start_xvfb || fail "no virtual display"
xdotool mousemove 512 384
cp "$QUARROW_FONT" "$work/SCRIPTBL.TTF"
for attempt in 1 2 3; do
  rm -f "$work/early.demo" "$work/early.demo.part" "$work/early.out"
  (cd "$work" && exec "$game" --record "$work/early.demo" >early.out 2>early.err) &
  early=$!
  WAIT_STEP=0.01 wait_until 5 says_recording
  kill -TERM "$early"
  wait "$early"
  status=$?
  grep -q "^quarrow: recorded [1-9]" "$work/early.out" || break
  echo "ended at once, try $attempt: the game got through a pass first; again"
done
[ "$status" = 0 ] || fail "ended at once: status $status: $(cat "$work/early.err")"
grep -qxF "quarrow: the game ended before its first pass: 0 passes kept, $work/early.demo not written" "$work/early.out" ||
  fail "ended at once: $(cat "$work/early.out" "$work/early.err")"
[ -e "$work/early.demo" ] || [ -e "$work/early.demo.part" ] && fail "ended at once: a recording was left behind"
echo "ended before the first pass: 0 passes kept, nothing left behind"
echo "demo recording fault tests passed"
