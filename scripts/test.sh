#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. a Release build: headless unit and seam tests, display tests and the
#      end-to-end tests of the real game on virtual displays;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build of the headless
#      tests (leaks included), with the short soak;
#   3. the replay check: the same scripted player ends in the same world in
#      every build type.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$jobs"

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARROW_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== sanitized headless tests"
(cd "$root/build-asan" && ctest -L headless -j "$jobs" --output-on-failure)

# The world must not depend on the optimisation level: the same player gives
# the same digest in the sanitized, Release and Debug builds.
cmake -S "$root" -B "$root/build-debug" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-debug" -j "$jobs" --target soak
echo "== replay across builds"
bash "$root/tests/tools/replay.sh" "$root/build/tests/soak" "$root/build-asan/tests/soak" "$root/build-debug/tests/soak"

echo "== all tests"
# The end-to-end tests drive real windows in software rendering: they run a
# few at a time so that their passes keep a player's pace.
(cd "$root/build" && ctest -LE 'display|e2e' -j "$jobs" --output-on-failure \
  && ctest -L 'display|e2e' -j 3 --output-on-failure)

# The sanitized game itself, leak checking on: the play test and the input
# storm side by side, each on its own virtual display. Leaks of libraries the
# game does not own are named in tests/tools/lsan.supp.
echo "== play test and input storm, sanitized game, leak checking on"
(
  export QUARROW_SANITIZED_BIN="$root/build-asan/quarrow"
  export QUARROW_BIN="$root/tests/tools/leak-checked-game.sh"
  export QUARROW_FONT="$root/build-asan/run/SCRIPTBL.TTF"
  export QUARROW_TOOLS="$root/tests/tools"
  export ASAN_OPTIONS=abort_on_error=0
  bash "$root/tests/e2e/play.sh" >"$root/build-asan/play-leaks.log" 2>&1 &
  play=$!
  storm=0
  bash "$root/tests/e2e/storm.sh" 60 || storm=$?
  wait "$play" || { cat "$root/build-asan/play-leaks.log"; exit 1; }
  tail -n 1 "$root/build-asan/play-leaks.log"
  exit "$storm"
)
