# Sourced by the scripts that wait for the game or drive its window: the one
# way they wait for something and the one way they find the window.

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds, every
# WAIT_STEP seconds (0.1 unless set), for at most SECONDS; status 0 as soon
# as it succeeded, 1 when the time ran out. COMMAND runs in the calling shell,
# so a shell function may set variables or fail the test outright.
wait_until() {
  local tries
  tries=$(awk -v s="$1" -v step="${WAIT_STEP:-0.1}" 'BEGIN { n = int(s / step + 0.5); print (n < 1 ? 1 : n) }')
  shift
  while true; do
    "$@" && return 0
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep "${WAIT_STEP:-0.1}"
  done
}

# game_window: prints the id of the game's window (the mapped window titled
# "Quarrow" on DISPLAY), or nothing while there is none.
game_window() {
  { xdotool search --onlyvisible --name '^Quarrow$' 2>/dev/null || true; } | head -n 1
}

# has_game_window: status 0 once the game's window is there.
has_game_window() { [ -n "$(game_window)" ]; }
