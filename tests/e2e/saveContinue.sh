#!/usr/bin/env bash
# Saving and continuing the real game. Run 1 is recorded and driven in step
# with its passes (tests/tools/pass-driver.py): F5 after pass N, with no
# input for the passes before, saves the game as pass N left it. Run 2
# continues from that save, with no input, and is recorded too: its first
# pass is run 1's pass N + 1, in the world (digest) and in the picture. A
# game ended by a signal writes a save that continues; a plain start with a
# save present says so; a save that cannot be written (a file size limit)
# keeps the save before; a damaged save is refused with status 2 and moved
# aside.
set -u
. "$QUARROW_TOOLS/game.sh"
world="$(dirname "$QUARROW_BIN")/quarrow-world"
work=$(mktemp -d)
trap 'cleanup_game; [ -s "$work/run2/pid" ] && kill "$(cat "$work/run2/pid")" 2>/dev/null; rm -rf "$work"' EXIT
[ -n "${KEEP_SHOTS:-}" ] && trap 'cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; cleanup_game; rm -rf "$work"' EXIT
export GAME_DATA_HOME=$work/data
saves=$work/data/quarrow

digests() { sed -n 's/^p \([0-9]*\) .* \([0-9a-f]\{16\}\)$/\1 \2/p' "$1"; }
recorded_at_least() { [ "$(digests "$1" 2>/dev/null | wc -l)" -ge "$2" ]; }
digest_of() { digests "$1" | awk -v n="$2" '$1 == n { print $2 }'; }

# --- Run 1: F5 after pass N ---------------------------------------------------------
N=70
start_xvfb || fail "no virtual display"
start_stepped_game --record "$work/a.demo" --save-on-exit=no
x=$GAME_X y=$GAME_Y
cat >"$work/steps1" <<STEPS
40 keydown Left
52 keyup Left
54 mousemove $(( x + 540 )) $(( y + 370 ))
60 mousemove $(( x + 512 )) $(( y + 384 ))
$N key F5
$(( N + 2 )) shot $work/run1.png
$(( N + 4 )) keydown Escape
STEPS
drive_game "$work/a.demo.part" "$work/steps1" || fail "run 1 did not take the steps: $(cat "$GAME_DIR/stderr.txt")"
status=$(wait_exit 20)
xdotool keyup Escape
[ "$status" = "0" ] || fail "run 1 ended with status $status: $(cat "$GAME_DIR/stderr.txt")"
save=$(sed -n 's/^quarrow: game saved in //p' "$GAME_DIR/stdout.txt")
[ "$(echo "$save" | wc -l)" = 1 ] && [ -f "$save" ] || fail "run 1 did not say where F5 saved: $(cat "$GAME_DIR/stdout.txt")"
case $save in "$saves"/quarrow-[0-9]*-[0-9]*.save) ;; *) fail "the save is not in the save folder: $save" ;; esac
cp "$save" "$work/f5.save"
echo "run 1: F5 after pass $N saved $(stat -c %s "$save") bytes in $save"
cp "$GAME_DIR/stdout.txt" "$work/run1.stdout"
cleanup_game

# --- Run 2: continued, no input -----------------------------------------------------
# Started by hand, not by start_game, which waits for the window to settle
# first: the picture is taken by looking the window up at the step.
start_xvfb || fail "no virtual display"
mkdir -p "$work/run2"
cp "$QUARROW_FONT" "$work/run2/SCRIPTBL.TTF"
cat >"$work/shot.sh" <<'SHOT'
import -window "$(xdotool search --name '^Quarrow$' | head -n 1)" "$1"
SHOT
# In step mode the game waits after its first pass until the driver is there.
mkfifo "$work/run2/step.fifo"
(
  cd "$work/run2" || exit 1
  XDG_DATA_HOME=$work/data QUARROW_STEP_FIFO=$work/run2/step.fifo "$QUARROW_BIN" --continue="$work/f5.save" \
    --save-on-exit=no --record "$work/b.demo" >stdout.txt 2>stderr.txt &
  echo $! >pid
  wait $!
  echo $? >status.tmp && mv status.tmp status
) &
wait_until 5 test -s "$work/run2/pid"
run2=$(cat "$work/run2/pid")
cat >"$work/steps2" <<STEPS
2 run bash $work/shot.sh $work/run2.png
4 keydown Escape
STEPS
python3 "$QUARROW_TOOLS/pass-driver.py" "$run2" "$work/run2/step.fifo" "$work/b.demo.part" "$work/steps2" \
  >"$work/driver2.out" 2>&1 &
driver=$!
wait "$driver" || fail "run 2 did not take the steps: $(cat "$work/driver2.out" "$work/run2/stderr.txt")"
wait_until 20 test -e "$work/run2/status" || fail "run 2 did not end"
xdotool keyup Escape
[ "$(cat "$work/run2/status")" = "0" ] || fail "run 2 ended with status $(cat "$work/run2/status"): $(cat "$work/run2/stderr.txt")"
grep -qF "quarrow: continuing the game saved in $work/f5.save" "$work/run2/stdout.txt" ||
  fail "run 2 did not say what it continues: $(cat "$work/run2/stdout.txt")"
grep -q "^quarrow: game saved in" "$work/run2/stdout.txt" && fail "run 2 saved with --save-on-exit=no"
[ "$(ls "$saves" | wc -l)" = 1 ] || fail "run 2 wrote a save: $(ls "$saves")"
stop_xvfb

first=$(digest_of "$work/b.demo" 1)
expected=$(digest_of "$work/a.demo" $(( N + 1 )))
[ -n "$first" ] && [ "$first" = "$expected" ] ||
  fail "the continued game's first pass has digest '$first', run 1's pass $(( N + 1 )) '$expected'"
for k in 1 2 3 4 5; do
  [ "$(digest_of "$work/b.demo" $k)" = "$(digest_of "$work/a.demo" $(( N + k )))" ] ||
    fail "the continued game's pass $k differs from run 1's pass $(( N + k ))"
done
echo "run 2: passes 1-5 have the digests of run 1's passes $(( N + 1 ))-$(( N + 5 ))"
# The notice "Saved" stands in run 1's picture only: the bottom of the scene is left out.
changed=$(differing_pixels "$work/run1.png" "$work/run2.png" 1024x680+0+0)
[ "$changed" = "0" ] || fail "the continued game's first picture differs from run 1's by $changed pixels"
echo "run 2: its first picture is run 1's picture of pass $(( N + 1 ))"
"$world" play "$work/b.demo" >/dev/null 2>"$work/b.play" || fail "the continued recording does not play back: $(cat "$work/b.play")"
grep -q "the world is the one recorded" "$work/b.play" || fail "continued recording: $(cat "$work/b.play")"

# --- A signal ends a game with its save ------------------------------------------------
start_xvfb || fail "no virtual display"
start_game --continue="$work/f5.save" --record "$work/c.demo"
wait_until 30 recorded_at_least "$work/c.demo.part" 10 || fail "run 3 recorded no passes"
kill -TERM "$GAME_PID"
status=$(wait_exit 20)
[ "$status" = "0" ] || fail "SIGTERM: status $status"
signalled=$(sed -n 's/^quarrow: game saved in //p' "$GAME_DIR/stdout.txt")
[ -f "$signalled" ] || fail "the signal did not save the game: $(cat "$GAME_DIR/stdout.txt" "$GAME_DIR/stderr.txt")"
last=$(digests "$work/c.demo" | tail -n 1 | awk '{ print $2 }')
"$world" continue "$signalled" >/dev/null 2>"$work/c.err" || fail "the signal's save does not continue: $(cat "$work/c.err")"
grep -q "(digest $last)" "$work/c.err" || fail "the signal's save is not the game's last pass ($last): $(cat "$work/c.err")"
echo "SIGTERM: saved the game as its last pass left it; it continues headless"
cleanup_game

# --- A plain start mentions the newest save, and cannot write under a size limit -----
cat >"$work/limited.sh" <<LIMITED
#!/usr/bin/env bash
ulimit -f 64
exec "$QUARROW_BIN" "\$@"
LIMITED
chmod +x "$work/limited.sh"
newest=$(ls "$saves"/*.save | sort | tail -n 1)
cp "$newest" "$work/newest.copy"
start_xvfb || fail "no virtual display"
QUARROW_SANITIZED_BIN=$QUARROW_BIN QUARROW_BIN=$work/limited.sh start_game
wait_frames 10
grep -qF "quarrow --continue goes on from the game saved at " "$GAME_DIR/stdout.txt" ||
  fail "a plain start did not mention the save: $(cat "$GAME_DIR/stdout.txt")"
grep -qF "($newest)" "$GAME_DIR/stdout.txt" || fail "a plain start named another save: $(cat "$GAME_DIR/stdout.txt")"
quit_game
grep -q "cannot save the game: .*File too large; the save before is kept" "$GAME_DIR/stderr.txt" ||
  fail "a save past the file size limit: $(cat "$GAME_DIR/stderr.txt")"
[ "$(grep -c . "$GAME_DIR/stderr.txt")" = 1 ] || fail "more than one line: $(cat "$GAME_DIR/stderr.txt")"
cmp -s "$newest" "$work/newest.copy" || fail "the save before changed"
ls "$saves" | grep -q tmp && fail "a temporary file was left: $(ls "$saves")"
echo "file size limit: one line, the game ended with status 0, the saves before are kept"
cleanup_game

# --- A damaged save is refused and moved aside -------------------------------------------
head -c 1000 "$work/f5.save" >"$saves/quarrow-20000101-000000.save"
touch -d '2000-01-01' "$saves/quarrow-20000101-000000.save"
mv "$saves/quarrow-20000101-000000.save" "$saves/quarrow-29991231-235959.save"  # the newest by name
start_xvfb || fail "no virtual display"
( cd "$work" && XDG_DATA_HOME=$work/data "$QUARROW_BIN" --continue >"$work/bad.out" 2>"$work/bad.err" )
status=$?
[ "$status" = "2" ] || fail "a cut save: status $status"
[ "$(grep -c . "$work/bad.err")" = 1 ] || fail "a cut save: not one line: $(cat "$work/bad.err")"
grep -q "save $saves/quarrow-29991231-235959.save: cut off: .*; moved aside to .*\.broken" "$work/bad.err" ||
  fail "a cut save: $(cat "$work/bad.err")"
[ -f "$saves/quarrow-29991231-235959.save.broken" ] || fail "the cut save was not moved aside"
echo "a cut save: $(cat "$work/bad.err")"
echo "save and continue test passed"
