#!/usr/bin/env bash
# Ctrl-C, SIGTERM, SIGHUP and SIGQUIT end the game cleanly with status 0
# within a second, each tried a few times; a crash (SIGSEGV) ends it within a
# second too, with the signal's status, rather than hanging in a handler; the
# window's close request does not end it; Escape still does.
set -u
. "$QUARROW_TOOLS/game.sh"
trap cleanup_game EXIT
start_xvfb || fail "no virtual display"
# A crash must not leave a core file behind (nor spend time writing one).
ulimit -c 0
tries=${SIGNAL_TRIES:-3}

# signal_once SIGNAL PASSES: starts the game, lets PASSES passes go by, sends
# SIGNAL; prints the status it ended with within a second, or "running".
signal_once() {
  start_game
  wait_frames "$2"
  game_alive || fail "the game ended by itself"
  kill -"$1" "$GAME_PID"
  wait_exit 1
}

for signal in INT TERM HUP QUIT; do
  for try in $(seq 1 "$tries"); do
    # Vary the moment: early in the run and well into it.
    status=$(signal_once "$signal" $(( 4 + 6 * (try - 1) )))
    [ "$status" = "0" ] || fail "SIG$signal, try $try: expected exit status 0 within a second, got $status"
    rm -rf "$GAME_DIR"
  done
  echo "SIG$signal ended the game with status 0 ($tries tries)"
done

for try in $(seq 1 "$tries"); do
  status=$(signal_once SEGV $(( 4 + 6 * (try - 1) )))
  # 139 is 128 + 11: killed by signal 11.
  [ "$status" = "139" ] || fail "SIGSEGV, try $try: expected the game killed by signal 11 within a second, got $status"
  rm -rf "$GAME_DIR"
done
echo "SIGSEGV ended the game, killed by signal 11 ($tries tries)"

start_game
wait_frames 5
/usr/bin/python3 "$QUARROW_TOOLS/close-request.py" "$GAME_WINDOW" || fail "could not send the close request"
wait_frames 15
game_alive || fail "the close request ended the game"
echo "the close request left the game running"
quit_game
echo "signal test passed"
