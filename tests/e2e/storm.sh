#!/usr/bin/env bash
# A bounded storm of random input against the real game: pointer moves inside
# and outside the window, clicks of all three buttons, held keys and chords of
# the game's keys, and the window's close request. The game must stay alive,
# its picture must keep changing, no sanitizer may report, and Escape must
# still end it with status 0.
#
# Usage: storm.sh [SECONDS [SEED]]  (also STORM_SECONDS, STORM_SEED; 60 s and
# a seed from the clock by default). The seed is printed first: the same seed
# gives the same sequence of actions, to replay a failure.
set -u
. "$QUARROW_TOOLS/game.sh"
length=${1:-${STORM_SECONDS:-60}}
seed=${2:-${STORM_SEED:-$(( $(date +%s) % 32768 ))}}
echo "storm: $length s, seed $seed (replay: STORM_SEED=$seed)"
RANDOM=$seed

# Every key and button the storm may leave down is let go before the checks
# and before Escape, also when a check fails.
keys=(Left Right Up Down minus 0 space Prior Next)
release_all() {
  xdotool keyup "${keys[@]}" 2>/dev/null
  local b
  for b in 1 2 3; do xdotool mouseup "$b" 2>/dev/null; done
}
storm_cleanup() {
  [ -n "${DISPLAY:-}" ] && release_all
  cleanup_game
}
trap storm_cleanup EXIT
start_xvfb || fail "no virtual display"
start_game
wait_frames 10

# pause MIN MAX: sleeps a random time in [MIN, MAX] milliseconds.
pause() { sleep "$(awk -v ms=$(( $1 + RANDOM % ($2 - $1 + 1) )) 'BEGIN { printf "%.3f", ms / 1000 }')"; }
# A point anywhere on the 1280 x 1024 screen, so inside the window and out of it.
random_move() { xdotool mousemove $(( RANDOM % 1280 )) $(( RANDOM % 1024 )); }
random_key() { echo "${keys[RANDOM % ${#keys[@]}]}"; }
click() {
  local b=$(( 1 + RANDOM % 3 ))
  xdotool mousedown "$b"; pause 20 400; xdotool mouseup "$b"
}

# One random action; its name goes to $action for the failure message.
act() {
  local roll=$(( RANDOM % 100 )) k k2 k3 n
  case $roll in
    [0-9]|1[0-9]|2[0-4])  # pointer moves, a few in a row
      action="pointer moves"
      for n in $(seq 1 $(( 1 + RANDOM % 4 ))); do random_move; pause 10 120; done ;;
    2[5-9]|3[0-9])        # a click, here or elsewhere
      action="click"
      [ $(( RANDOM % 2 )) -eq 0 ] && random_move
      click ;;
    4[0-9]|5[0-9])        # one held key
      k=$(random_key); action="held $k"
      xdotool keydown "$k"; pause 50 1500; xdotool keyup "$k" ;;
    6[0-9]|7[0-4])        # a chord of two or three keys
      k=$(random_key); k2=$(random_key); k3=$(random_key)
      if [ $(( RANDOM % 2 )) -eq 0 ]; then k3=""; fi
      action="chord $k $k2 $k3"
      xdotool keydown $k $k2 $k3; pause 50 1200; xdotool keyup $k $k2 $k3 ;;
    7[5-9]|8[0-9])        # a key held while the pointer moves and clicks
      k=$(random_key); action="$k held while pointing"
      xdotool keydown "$k"
      for n in $(seq 1 $(( 1 + RANDOM % 3 ))); do
        random_move; pause 10 200
        [ $(( RANDOM % 3 )) -eq 0 ] && click
      done
      xdotool keyup "$k" ;;
    9[0-4])               # the window's close request, which the game ignores
      action="close request"
      /usr/bin/python3 "$QUARROW_TOOLS/close-request.py" "$GAME_WINDOW" || fail "could not send the close request" ;;
    *)                    # nothing for a while
      action="rest"
      pause 100 800 ;;
  esac
}

check_sanitizers() {
  if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error" "$GAME_DIR/stderr.txt"; then
    head -n 40 "$GAME_DIR/stderr.txt" >&2
    fail "sanitizer report (seed $seed, after action $count: $action)"
  fi
}

count=0
action="start"
checks=0
shot "$GAME_DIR/check0.png"
start=$SECONDS
next_check=$(( start + 10 ))
while [ $(( SECONDS - start )) -lt "$length" ]; do
  act
  count=$(( count + 1 ))
  game_alive || { check_sanitizers; fail "the game ended (status $(cat "$GAME_DIR/status")) in the storm, seed $seed, action $count: $action"; }
  if [ "$SECONDS" -ge "$next_check" ]; then
    # A hung game shows the same picture at every check; a running one
    # never does: the storm has moved, edited or reshaped something.
    checks=$(( checks + 1 ))
    shot "$GAME_DIR/check$checks.png"
    changed=$(differing_pixels "$GAME_DIR/check$(( checks - 1 )).png" "$GAME_DIR/check$checks.png")
    [ "$changed" -gt 0 ] || fail "the picture did not change in ten seconds of storm (seed $seed, action $count)"
    check_sanitizers
    next_check=$(( SECONDS + 10 ))
  fi
done
release_all
wait_frames 5
game_alive || fail "the game ended after the storm, seed $seed"
check_sanitizers
echo "storm: $count actions, $checks picture checks, the game kept running"
quit_game
check_sanitizers
echo "storm test passed"
