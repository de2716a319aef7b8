# Sourced by the end-to-end scripts: runs the real game on a private virtual
# display and drives it the way a player does, with real key presses, button
# presses and pointer moves. Needs QUARROW_BIN and QUARROW_FONT.
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

GAME_PID=""
GAME_DIR=""
GAME_WINDOW=""
GAME_SDL=""
GAME_X=0
GAME_Y=0
GAME_STEP_PIPE=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The SDL 1.2 the game runs on: "classic" or "compat" (sdl12-compat, the SDL
# 1.2 API over SDL 2), as CTest says in QUARROW_SDL for the run it set up
# (the compat run puts sdl12-compat first on LD_LIBRARY_PATH); checked against
# the library the game really loads, so that a wrong set-up fails clearly
# instead of testing the other library twice.
game_sdl() {
  local loaded
  # A wrapper script (the leak-checked run) names the game it runs.
  loaded=$(bash "$(dirname "${BASH_SOURCE[0]}")/sdl-kind.sh" "${QUARROW_SANITIZED_BIN:-$QUARROW_BIN}") ||
    fail "cannot tell which SDL 1.2 the game loads"
  if [ -n "${QUARROW_SDL:-}" ] && [ "$QUARROW_SDL" != "$loaded" ]; then
    fail "the test is meant for SDL 1.2 '$QUARROW_SDL' but the game loads '$loaded' (LD_LIBRARY_PATH=${LD_LIBRARY_PATH:-})"
  fi
  echo "$loaded"
}

# Where the game's 1024 x 768 window opens: classic SDL puts it at the top
# left corner of the screen, sdl12-compat in the middle of it.
# expected_window_origin KIND: prints "X Y".
expected_window_origin() {
  local width height
  read -r width height < <(xdotool getdisplaygeometry)
  case "$1" in
    classic) echo "0 0" ;;
    compat) echo "$(( (width - 1024) / 2 )) $(( (height - 768) / 2 ))" ;;
    *) fail "unknown SDL 1.2 kind '$1'" ;;
  esac
}

# window_origin: prints the game window's "X Y" on the screen.
window_origin() {
  local X="" Y=""
  eval "$(xdotool getwindowgeometry --shell "$GAME_WINDOW" | grep -E '^[XY]=[0-9-]+$')"
  [ -n "$X" ] && [ -n "$Y" ] || fail "cannot read the position of window $GAME_WINDOW"
  echo "$X $Y"
}

# pointer_to X Y: moves the pointer to (X, Y) of the game window.
pointer_to() {
  xdotool mousemove "$(( GAME_X + $1 ))" "$(( GAME_Y + $2 ))"
}

# start_game [ARGS...]: a fresh working folder holding only the font (or the
# folder GAME_FOLDER names, as the caller made it; removed by cleanup_game
# like the fresh one), pointer
# parked where the centre of the window will be (the first motion event SDL
# reports measures the pointer from the window's corner, and the game's warps
# aim at its centre), then the game with ARGS; waits for its window, checks
# that it opened where the pointer was parked for, and sets GAME_PID,
# GAME_DIR, GAME_WINDOW, GAME_SDL and the window origin GAME_X, GAME_Y.
# With GAME_STEPPED=1 (start_stepped_game) the game runs in step mode.
start_game() {
  if [ -n "${GAME_FOLDER:-}" ]; then
    GAME_DIR=$GAME_FOLDER
  else
    GAME_DIR=$(mktemp -d)
    cp "$QUARROW_FONT" "$GAME_DIR/SCRIPTBL.TTF"
  fi
  GAME_STEP_PIPE=""
  if [ "${GAME_STEPPED:-}" = 1 ]; then
    GAME_STEP_PIPE=$GAME_DIR/step.fifo
    mkfifo "$GAME_STEP_PIPE" || fail "cannot make the step pipe $GAME_STEP_PIPE"
  fi
  GAME_SDL=$(game_sdl) || exit 1
  local expected_x expected_y
  read -r expected_x expected_y < <(expected_window_origin "$GAME_SDL")
  xdotool mousemove "$(( expected_x + 512 ))" "$(( expected_y + 384 ))"
  # A watcher records the game's exit status in the folder, so any shell
  # function can tell whether it still runs and how it ended.
  # Saves go to the game's own folder unless the caller names one
  # (GAME_DATA_HOME), so that no test sees another's saves or the user's.
  (
    cd "$GAME_DIR" || exit 1
    XDG_DATA_HOME="${GAME_DATA_HOME:-$GAME_DIR/data}" QUARROW_STEP_FIFO=$GAME_STEP_PIPE "$QUARROW_BIN" "$@" \
      >stdout.txt 2>stderr.txt &
    echo $! >pid
    wait $!
    echo $? >status.tmp && mv status.tmp status
  ) &
  wait_until 5 test -s "$GAME_DIR/pid"
  GAME_PID=$(cat "$GAME_DIR/pid")
  GAME_WINDOW=""
  wait_until 30 window_or_end || fail "no window titled Quarrow"
  # The library may place the window just after mapping it: give it a moment.
  local origin=""
  wait_until 2 window_at "$expected_x $expected_y"
  read -r GAME_X GAME_Y <<<"$origin"
  [ "$origin" = "$expected_x $expected_y" ] ||
    fail "on SDL 1.2 '$GAME_SDL' the window was expected at ($expected_x, $expected_y) and the pointer parked at its centre, but it opened at ($GAME_X, $GAME_Y)"
  xdotool windowfocus "$GAME_WINDOW" 2>/dev/null || true
}

# start_stepped_game [ARGS...]: start_game in step mode (app/pace.cpp): after
# each pass the game waits for drive_game, from its first pass on, so every
# step of the driver lands in the pass it names, at any speed. Record (ARGS
# with --record) so that the driver can follow the passes.
start_stepped_game() { GAME_STEPPED=1 start_game "$@"; }

# drive_game RECORDING STEPS: plays the STEPS file into the stepped game in
# step with its passes (tests/tools/pass-driver.py; RECORDING is the game's
# .part file); once the last step is done the game runs on at its own pace.
drive_game() {
  [ -n "$GAME_STEP_PIPE" ] || fail "drive_game needs a game started with start_stepped_game"
  GAME_WINDOW=$GAME_WINDOW python3 "$QUARROW_TOOLS/pass-driver.py" "$GAME_PID" "$GAME_STEP_PIPE" "$1" "$2"
}

# window_or_end: sets GAME_WINDOW once the game's window is there; fails the
# test if the game ended first.
window_or_end() {
  GAME_WINDOW=$(game_window)
  [ -n "$GAME_WINDOW" ] && return 0
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during start-up: $(cat "$GAME_DIR/stderr.txt")"
  return 1
}

# window_at "X Y": sets origin (of the caller) to where the window is; status
# 0 once that is at (X, Y).
window_at() {
  origin=$(window_origin)
  [ "$origin" = "$1" ]
}

# wait_frames N: lets about N passes of the game go by. A pass is its work plus
# a 50 ms sleep; software rendering makes it about 0.1 s here, 0.12 s on two cores.
wait_frames() {
  sleep "$(awk -v n="$1" 'BEGIN { printf "%.2f", n * 0.15 }')"
}

game_alive() { [ ! -e "$GAME_DIR/status" ]; }

# shot FILE: the game window as the player sees it.
shot() { import -window "$GAME_WINDOW" "$1"; }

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
  if WAIT_STEP=0.05 wait_until "$1" game_ended; then
    sleep 0.05
    cat "$GAME_DIR/status"
  else
    echo "running"
  fi
}

game_ended() { ! game_alive; }

# quit_game: Escape, as a player ends the game; the status must be 0.
quit_game() {
  hold Escape 3
  local status
  status=$(wait_exit 20)
  [ "$status" = "0" ] ||
    fail "Escape did not end the game with status 0 (got $status); its stderr ends: $(tail -n 40 "$GAME_DIR/stderr.txt")"
}

cleanup_game() {
  if [ -n "$GAME_PID" ] && [ -n "$GAME_DIR" ] && game_alive; then
    kill -TERM "$GAME_PID" 2>/dev/null
    wait_exit 5 >/dev/null
  fi
  [ -n "$GAME_DIR" ] && rm -rf "$GAME_DIR"
  stop_xvfb
}
