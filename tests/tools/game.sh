# Sourced by the end-to-end scripts: runs the real game on a private virtual
# display and drives it the way a player does, with real key presses, button
# presses and pointer moves. Needs QUARROW_BIN and QUARROW_FONT.
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

GAME_PID=""
GAME_DIR=""
GAME_WINDOW=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_game: a fresh working folder holding only the font, pointer parked at
# the window centre (the first motion event SDL reports carries the absolute
# position as its relative motion), then the game; waits for its window.
# start_game DIR runs it in DIR as it is instead (a folder of the caller's
# own making, removed by cleanup_game like the fresh one).
start_game() {
  if [ $# -gt 0 ]; then
    GAME_DIR=$1
  else
    GAME_DIR=$(mktemp -d)
    cp "$QUARROW_FONT" "$GAME_DIR/SCRIPTBL.TTF"
  fi
  xdotool mousemove 512 384
  # A watcher records the game's exit status in the folder, so any shell
  # function can tell whether it still runs and how it ended.
  (
    cd "$GAME_DIR" || exit 1
    "$QUARROW_BIN" >stdout.txt 2>stderr.txt &
    echo $! >pid
    wait $!
    echo $? >status.tmp && mv status.tmp status
  ) &
  local i
  for i in $(seq 1 50); do
    [ -s "$GAME_DIR/pid" ] && break
    sleep 0.1
  done
  GAME_PID=$(cat "$GAME_DIR/pid")
  local i
  for i in $(seq 1 300); do
    GAME_WINDOW=$(xdotool search --name '^Quarrow$' 2>/dev/null | head -n 1)
    [ -n "$GAME_WINDOW" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during start-up: $(cat "$GAME_DIR/stderr.txt")"
    sleep 0.1
  done
  [ -n "$GAME_WINDOW" ] || fail "no window titled Quarrow"
  xdotool windowfocus "$GAME_WINDOW" 2>/dev/null || true
}

# wait_frames N: lets about N passes of the game go by. A pass is its work plus
# a 50 ms sleep; software rendering makes it about 0.1 s here, 0.12 s on two cores.
wait_frames() {
  sleep "$(awk -v n="$1" 'BEGIN { printf "%.2f", n * 0.15 }')"
}

game_alive() { [ ! -e "$GAME_DIR/status" ]; }

# shot FILE: the whole screen as the player sees it.
shot() { import -window root "$1"; }

# differing_pixels A B [GEOMETRY]: how many pixels of the game window (or of
# the GEOMETRY part of it) differ.
differing_pixels() {
  compare -metric AE -crop "${3:-1024x768+0+0}" "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# distinct_colours FILE: number of different colours in the game window.
distinct_colours() {
  convert "$1" -crop 1024x768+0+0 +repage -format '%k' info:
}

# hold KEY N: presses KEY, keeps it down for about N passes, releases it and
# waits as long again, so the game (which samples key states once a pass) sees it.
hold() {
  xdotool keydown "$1"
  wait_frames "$2"
  xdotool keyup "$1"
  wait_frames 3
}

# press_button B: holds mouse button B (1 left, 3 right) for a few passes.
press_button() {
  xdotool mousedown "$1"
  wait_frames 3
  xdotool mouseup "$1"
  wait_frames 3
}

# wait_exit SECONDS: waits up to SECONDS for the game to end; prints its
# exit status, or "running".
wait_exit() {
  local limit i
  limit=$(awk -v s="$1" 'BEGIN { printf "%d", s * 20 }')
  for i in $(seq 1 "$limit"); do
    if ! game_alive; then
      sleep 0.05
      cat "$GAME_DIR/status"
      return 0
    fi
    sleep 0.05
  done
  echo "running"
}

# quit_game: Escape, as a player ends the game; the status must be 0.
quit_game() {
  hold Escape 3
  local status
  status=$(wait_exit 20)
  [ "$status" = "0" ] || fail "Escape did not end the game with status 0 (got $status)"
}

cleanup_game() {
  if [ -n "$GAME_PID" ] && [ -n "$GAME_DIR" ] && game_alive; then
    kill -TERM "$GAME_PID" 2>/dev/null
    wait_exit 5 >/dev/null
  fi
  [ -n "$GAME_DIR" ] && rm -rf "$GAME_DIR"
  stop_xvfb
}
