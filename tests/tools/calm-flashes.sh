#!/usr/bin/env bash
# The calm picture screened for flashing: each demo played as a timedemo
# with --calm through flash-screen, which must find no failing frame and the
# world the recorded one.
#   calm-flashes.sh FLASH_SCREEN DEMO...
set -u
screen=$1
shift
failed=0
for demo in "$@"; do
  if out=$("$screen" --must-pass --timedemo "$demo" --calm 2>&1); then
    echo "$(basename "$demo"): $(echo "$out" | grep '^flash-screen:')"
  else
    echo "FAIL: $demo"
    echo "$out"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "the calm picture passed the flash screening"
exit "$failed"
