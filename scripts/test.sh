#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. a Release build: headless unit and seam tests, display tests and the
#      end-to-end tests of the real game on virtual displays;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build of the headless
#      tests (leaks included), with the short soak;
#   3. the replay check: the same scripted player ends in the same world in
#      every build type, and so do the golden demos;
#   4. a bounded fuzzing of the demo reader and of the save reader;
#   5. portability: the world inspector built with Clang, for arm64 and for
#      32-bit x86 gives the GCC build's output byte for byte; the headless
#      tests built with Clang; the draw pool and the short soak under
#      ThreadSanitizer;
#   6. the browser build (scripts/web.sh) and its tests in headless
#      Chromium (tests/web/run.sh); its wasm inspector joins step 5;
#   7. the formatting of every tracked C++ file (scripts/format.sh);
#   8. the Debian package, built twice in two folders to the same bytes.
# Every build is one of the presets of CMakePresets.json (cmake
# --list-presets), configured, built and tested through them, in the build
# folders they name (build, build-asan, build-debug, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash "$root/scripts/setup.sh"

# preset NAME: configures the preset NAME and builds its targets on every core.
preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

echo "== formatting"
bash "$root/scripts/format.sh" --check

# sdl12-compat beside the classic SDL 1.2, unpacked into the build folder,
# for a second run of the display and end-to-end tests (the configure step
# registers it when the folder is there).
compat_dir=$(bash "$root/scripts/fetch-sdl12-compat.sh" "$root/build")
if [ -n "$compat_dir" ]; then
  echo "== the display and end-to-end tests run on the installed SDL 1.2 and on sdl12-compat"
else
  echo "== the display and end-to-end tests run on the installed SDL 1.2 only"
fi

preset release

# The browser build (it installs Emscripten and Chromium; the web preset),
# before the cross-check, which runs its wasm inspector.
echo "== the browser build"
site=$(bash "$root/scripts/web.sh" | tail -n 1)

preset asan

# The asan test preset sets the same options for its own tests; the
# sanitized game further down runs with them too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== sanitized headless tests"
ctest --preset asan -j "$jobs"

# The world must not depend on the optimisation level: the same player gives
# the same digest in the sanitized, Release and Debug builds.
preset debug
echo "== replay across builds"
bash "$root/tests/tools/replay.sh" "$root/build/tests/soak" "$root/build-asan/tests/soak" "$root/build-debug/tests/soak"
# The golden demos also end in their recorded worlds in the Debug build (the
# Release and sanitized builds play them among their headless tests).
echo "== golden demos, Debug build"
ctest --preset debug

echo "== fuzzing the demo reader"
bash "$root/scripts/fuzz-demo.sh" 30
echo "== fuzzing the save reader"
bash "$root/scripts/fuzz-save.sh" 30

# --- Portability -------------------------------------------------------------
# The world is the same on every compiler and processor: scripts/cross-check.sh
# builds quarrow-world alone (no SDL, GL or font looked for) with GCC, Clang,
# the arm64 and the 32-bit x86 cross compilers and compares a table of walks.
echo "== the world across compilers and processors"
bash "$root/scripts/cross-check.sh" "$root/build-world"
echo "== headless tests built with Clang"
preset clang
ctest --preset clang -j "$jobs"
bash "$root/tests/tools/replay.sh" "$root/build/tests/soak" "$root/build-clang/tests/soak"
echo "== draw pool and short soak under ThreadSanitizer"
preset tsan
ctest --preset tsan -j "$jobs"
# ------------------------------------------------------------------------------

# --- Debian package: built with CPack, its contents, metadata and lintian
# checked; under CI (CI=true, as root) also installed, started and purged.
# It is built a second time from a copy of the same sources in another
# folder, and must come out byte for byte the same.
echo "== Debian package"
deb=$(bash "$root/scripts/package.sh")
twin=$(mktemp -d)
trap 'rm -rf "$twin"' EXIT
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$twin"
deb_twin=$(SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) bash "$twin/scripts/package.sh")
bash "$root/tests/package/check.sh" "$deb" "$root/build/quarrow-world" "$deb_twin"
rm -rf "$twin"
# ---

# --- The game in a browser: the deploy folder served on 127.0.0.1 and
# driven in headless Chromium, against the native game's picture.
echo "== the game in a browser"
bash "$root/tests/web/run.sh" "$site" "$root/build/quarrow"
# ---

echo "== all tests"
# The end-to-end tests drive real windows in software rendering: they run a
# few at a time so that their passes keep a player's pace (twice as many
# where they run on both SDL 1.2 libraries).
ctest --preset release-headless -j "$jobs"
ctest --preset release-display -j "$([ -n "$compat_dir" ] && echo 4 || echo 3)"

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
