#!/usr/bin/env bash
# The CTest fixture "shared_display": one virtual display for the tests that
# share it (share_display in xvfb.sh).
#   display-fixture.sh start FILE   starts Xvfb, writes "DISPLAY PID" to FILE
#   display-fixture.sh stop FILE    ends that Xvfb and removes FILE
set -u
. "$(dirname "$0")/xvfb.sh"
# xvfb_gone PID: the process has ended (a zombie waiting for its reaper
# counts as ended).
xvfb_gone() { [ ! -e "/proc/$1" ] || [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }

action=${1:?usage: display-fixture.sh start|stop FILE}
file=${2:?usage: display-fixture.sh start|stop FILE}
case $action in
  start)
    # A display a test run before left behind goes first.
    [ -s "$file" ] && bash "$0" stop "$file"
    start_xvfb || exit 1
    echo "$DISPLAY $XVFB_PID" >"$file"
    echo "shared display $DISPLAY (Xvfb $XVFB_PID)"
    ;;
  stop)
    number="" pid=""
    [ -s "$file" ] && read -r number pid <"$file"
    rm -f "$file"
    # Only the Xvfb this fixture started: the process of that id, if it is
    # still an Xvfb.
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid"
      wait_until 5 xvfb_gone "$pid"
      echo "shared display $number ended"
    fi
    ;;
  *)
    echo "usage: display-fixture.sh start|stop FILE" >&2
    exit 2
    ;;
esac
