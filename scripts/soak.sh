#!/usr/bin/env bash
# The long soak: 100,000 passes (or the first argument) of the seeded random
# player under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# replay check across the sanitized, Release and Debug builds, then a long
# random-input storm (600 s, or the third argument; STORM_SEED to replay one)
# against the real sanitized game with leak checking on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passes=${1:-100000}
seed=${2:-7}
storm_seconds=${3:-600}
bash "$root/scripts/setup.sh"
cd "$root"
for preset in asan release debug; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target soak
done
cmake --build --preset asan -j "$(nproc)" --target quarrow
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== long soak, sanitized: $passes passes, seed $seed"
"$root/build-asan/tests/soak" "$passes" "$seed"
echo "== digests of the three builds"
for dir in build-asan build build-debug; do
  printf '%-12s ' "$dir"
  "$root/$dir/tests/soak" 3000 7 | grep digest
done
echo "== input storm, sanitized game, leak checking on: $storm_seconds s"
QUARROW_SANITIZED_BIN="$root/build-asan/quarrow" QUARROW_BIN="$root/tests/tools/leak-checked-game.sh" \
  QUARROW_FONT="$root/build-asan/run/SCRIPTBL.TTF" QUARROW_TOOLS="$root/tests/tools" ASAN_OPTIONS=abort_on_error=0 \
  bash "$root/tests/e2e/storm.sh" "$storm_seconds"
