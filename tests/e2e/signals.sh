#!/usr/bin/env bash
# Ctrl-C and SIGTERM end the game cleanly with status 0 within a second;
# the window's close request does not end it; Escape still does.
set -u
. "$QUARROW_TOOLS/game.sh"
trap cleanup_game EXIT
start_xvfb || fail "no virtual display"

for signal in INT TERM; do
  start_game
  wait_frames 10
  game_alive || fail "the game ended by itself"
  kill -"$signal" "$GAME_PID"
  status=$(wait_exit 1)
  [ "$status" = "0" ] || fail "SIG$signal: expected exit status 0 within a second, got $status"
  echo "SIG$signal ended the game with status 0"
  rm -rf "$GAME_DIR"
done

start_game
wait_frames 5
/usr/bin/python3 "$QUARROW_TOOLS/close-request.py" "$GAME_WINDOW" || fail "could not send the close request"
wait_frames 15
game_alive || fail "the close request ended the game"
echo "the close request left the game running"
quit_game
echo "signal test passed"
