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

# sdl12-compat beside the classic SDL 1.2, unpacked into the build folder,
# for a second run of the display and end-to-end tests (the configure step
# registers it when the folder is there).
compat_dir=$(bash "$root/scripts/fetch-sdl12-compat.sh" "$root/build")
if [ -n "$compat_dir" ]; then
  echo "== the display and end-to-end tests run on the installed SDL 1.2 and on sdl12-compat"
else
  echo "== the display and end-to-end tests run on the installed SDL 1.2 only"
fi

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
# few at a time so that their passes keep a player's pace (twice as many
# where they run on both SDL 1.2 libraries).
(cd "$root/build" && ctest -LE 'display|e2e' -j "$jobs" --output-on-failure \
  && ctest -L 'display|e2e' -j "$([ -n "$compat_dir" ] && echo 4 || echo 3)" --output-on-failure)
