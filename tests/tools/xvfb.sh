# Sourced by the scripts that need a virtual display: the one place that
# starts Xvfb.
# start_xvfb [SCREEN]: starts a private Xvfb (screen 1280x1024x24 unless
# SCREEN says otherwise) on a free display number, waits until it
# accepts clients, and exports DISPLAY and XVFB_PID. stop_xvfb ends it.
# share_display: the display shared between tests (see below), else a
# private one.
. "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

start_xvfb() {
  local fifo dir
  dir=$(mktemp -d)
  fifo="$dir/displayfd"
  mkfifo "$fifo"
  # -noreset: without it a fraction of starts fail to accept the first client.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-1280x1024x24}" 3>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -rf "$dir"
  if [ -z "$number" ]; then
    echo "xvfb: Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null
    return 1
  fi
  export DISPLAY=":$number"
  export XVFB_PID
  wait_until 5 display_answers && return 0
  echo "xvfb: display $DISPLAY does not answer" >&2
  return 1
}

display_answers() { xdpyinfo >/dev/null 2>&1; }

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  fi
}

# The shared display: CTest's fixture "shared_display" (tests/CMakeLists.txt,
# tests/tools/display-fixture.sh) starts one Xvfb for the tests that ask for
# it and writes "DISPLAY PID" to the file QUARROW_SHARED_DISPLAY names. The
# pointer, the keyboard focus and what shows on the screen belong to the
# display, so the tests sharing it also share a RESOURCE_LOCK and take turns;
# tests that drive the pointer and keys for long keep a display of their own.
# share_display: exports DISPLAY for the shared display, with no key or
# button left down by the test before; run by hand, where there is no
# fixture, starts a private display instead. stop_xvfb leaves a shared
# display running (the fixture's cleanup ends it).
share_display() {
  local file=${QUARROW_SHARED_DISPLAY:-} number=""
  if [ -z "$file" ]; then
    start_xvfb
    return
  fi
  [ -s "$file" ] && read -r number _ <"$file"
  if [ -z "$number" ] || ! DISPLAY=$number display_answers; then
    echo "xvfb: the shared display ($file: '$number') does not answer" >&2
    return 1
  fi
  export DISPLAY=$number
  XVFB_PID=""
  xdotool keyup Escape Left Right Up Down Prior Next minus 0 space 2>/dev/null
  local button
  for button in 1 2 3; do xdotool mouseup "$button" 2>/dev/null; done
  return 0
}
