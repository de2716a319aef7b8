#!/usr/bin/env bash
# The golden demos: each recorded demo, played headless through the game's
# loop, must end in the world it was recorded in, pass by pass. A changed
# digest means the game computes another world from the same input.
#   golden-demos.sh QUARROW_WORLD DEMO...
set -u
world=$1
shift
failed=0
for demo in "$@"; do
  if out=$("$world" play "$demo" 2>&1 >/dev/null); then
    echo "$(basename "$demo"): ${out##*: }" | head -n 1
    echo "$out" | head -n 1 | sed 's/^quarrow-world: /  /'
  else
    echo "FAIL: $demo"
    echo "$out"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "golden demos passed"
exit "$failed"
