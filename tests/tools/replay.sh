#!/usr/bin/env bash
# The same player, run twice from start-up, ends in the same world, bit for bit.
# Further executables (other build types) must agree as well.
set -u
passes=${SOAK_PASSES:-3000}
digest_of() {
  "$1" "$passes" 7 | awk '/^digest/ { print $2 } /^FAILED/ { print "failed"; exit 1 }'
}
first=$(digest_of "$1") || { echo "FAIL: the soak broke an invariant"; exit 1; }
second=$(digest_of "$1") || { echo "FAIL: the second run broke an invariant"; exit 1; }
echo "run 1: $first; run 2: $second"
[ -n "$first" ] && [ "$first" = "$second" ] || { echo "FAIL: two runs differ"; exit 1; }
shift
for other_build in "$@"; do
  other=$(digest_of "$other_build") || { echo "FAIL: $other_build broke an invariant"; exit 1; }
  echo "$other_build: $other"
  [ "$first" = "$other" ] || { echo "FAIL: the builds compute different worlds"; exit 1; }
done
echo "replay test passed"
