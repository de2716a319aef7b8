#!/usr/bin/env bash
# Sets up, builds and runs every test, in stages:
#   format     the formatting of every tracked C++ file (scripts/format.sh)
#   release    the Release build (and sdl12-compat beside the classic SDL 1.2,
#              unpacked for a second run of the display and end-to-end tests)
#   web        the browser build (scripts/web.sh); its wasm inspector joins
#              the cross-check
#   asan       the AddressSanitizer + UndefinedBehaviorSanitizer build of the
#              headless tests (leaks included), with the short soak
#   replay     the same scripted player ends in the same world in every build
#              type, and the golden demos in the Debug build
#   fuzz       a bounded fuzzing of the demo reader and of the save reader
#   cross      the world inspector built with Clang, for arm64 and for 32-bit
#              x86 gives the GCC build's output byte for byte
#   clang      the headless tests built with Clang
#   tsan       the draw pool and the short soak under ThreadSanitizer
#   package    the Debian package, built twice in two folders to the same
#              bytes, and checked (tests/package/check.sh)
#   browser    the game in headless Chromium and in Firefox on Xvfb
#              (tests/web/run.sh)
#   headless   the Release build's headless unit and seam tests
#   display    its display and end-to-end tests on virtual displays
#   sanitized  the sanitized game's play test and input storm, leaks checked
#
#   bash scripts/test.sh              every stage, in this order
#   bash scripts/test.sh STAGE...     only the stages named (each builds what
#                                     it needs: `test.sh browser` makes the
#                                     Release and the browser build first)
#   bash scripts/test.sh --list       the stages
#
# Every stage runs even when an earlier one failed: a failure hides no other.
# The failed stages are listed at the end and the exit status is non-zero
# when any failed. Set-up (scripts/setup.sh) comes first; when it fails
# nothing else can run, and the command stops there.
# Every build is one of the presets of CMakePresets.json (cmake
# --list-presets), configured, built and tested through them, in the build
# folders they name (build, build-asan, build-debug, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
stages=(format release web asan replay fuzz cross clang tsan package browser headless display sanitized)

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${stages[@]}"
  exit 0
fi
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=("${stages[@]}")
for stage in "${chosen[@]}"; do
  [[ " ${stages[*]} " == *" $stage "* ]] ||
    { echo "test: no stage '$stage'; the stages are: ${stages[*]}" >&2; exit 2; }
done

bash "$root/scripts/setup.sh"

# preset NAME: configures the preset NAME and builds its targets on every core.
preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}
# compat_dir: the sdl12-compat library folder, unpacked into the Release
# build folder (the configure step registers it when the folder is there),
# or nothing where only one SDL 1.2 can be had.
compat_dir() { bash "$root/scripts/fetch-sdl12-compat.sh" "$root/build"; }
# site: the browser build's deploy folder, built if it is not up to date.
site() { bash "$root/scripts/web.sh" | tail -n 1; }

stage_format() { bash "$root/scripts/format.sh" --check; }

stage_release() {
  if [ -n "$(compat_dir)" ]; then
    echo "the display and end-to-end tests run on the installed SDL 1.2 and on sdl12-compat"
  else
    echo "the display and end-to-end tests run on the installed SDL 1.2 only"
  fi
  preset release
}

stage_web() { site; }

# The asan test preset sets the same options for its own tests.
stage_asan() {
  preset asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$jobs"
}

# The world must not depend on the optimisation level: the same player gives
# the same digest in the sanitized, Release and Debug builds. The golden
# demos also end in their recorded worlds in the Debug build (the Release and
# sanitized builds play them among their headless tests).
stage_replay() {
  preset release
  preset asan
  preset debug
  bash "$root/tests/tools/replay.sh" "$root/build/tests/soak" "$root/build-asan/tests/soak" "$root/build-debug/tests/soak"
  ctest --preset debug
}

stage_fuzz() { bash "$root/scripts/fuzz-demo.sh" 30 && bash "$root/scripts/fuzz-save.sh" 30; }

# The world is the same on every compiler and processor: scripts/cross-check.sh
# builds quarrow-world alone (no SDL, GL or font looked for) with GCC, Clang,
# the arm64 and the 32-bit x86 cross compilers and compares a table of walks,
# the browser build's wasm inspector among them.
stage_cross() {
  site >/dev/null
  bash "$root/scripts/cross-check.sh" "$root/build-world"
}

stage_clang() {
  preset release
  preset clang
  ctest --preset clang -j "$jobs"
  bash "$root/tests/tools/replay.sh" "$root/build/tests/soak" "$root/build-clang/tests/soak"
}

stage_tsan() {
  preset tsan
  ctest --preset tsan -j "$jobs"
}

# The Debian package: built with CPack, its contents, metadata and lintian
# checked; under CI (CI=true, as root) also installed, started and purged.
# It is built a second time from a copy of the same sources in another
# folder, and must come out byte for byte the same.
stage_package() {
  preset release
  local deb twin deb_twin
  deb=$(bash "$root/scripts/package.sh")
  twin=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$twin'" EXIT
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$twin"
  deb_twin=$(SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) bash "$twin/scripts/package.sh")
  bash "$root/tests/package/check.sh" "$deb" "$root/build/quarrow-world" "$deb_twin"
}

# The game in a browser: the deploy folder served on 127.0.0.1 and driven in
# headless Chromium and in Firefox on Xvfb, against the native game's picture.
stage_browser() {
  preset release
  bash "$root/tests/web/run.sh" "$(site)" "$root/build/quarrow"
}

stage_headless() {
  preset release
  ctest --preset release-headless -j "$jobs"
}

# The end-to-end tests drive real windows in software rendering: they run a
# few at a time (twice as many where they run on both SDL 1.2 libraries).
stage_display() {
  local compat
  compat=$(compat_dir)
  preset release
  ctest --preset release-display -j "$([ -n "$compat" ] && echo 4 || echo 3)"
}

# The sanitized game itself, leak checking on: the play test and the input
# storm side by side, each on its own virtual display. Leaks of libraries the
# game does not own are named in tests/tools/lsan.supp.
stage_sanitized() {
  preset asan
  export QUARROW_SANITIZED_BIN="$root/build-asan/quarrow"
  export QUARROW_BIN="$root/tests/tools/leak-checked-game.sh"
  export QUARROW_FONT="$root/build-asan/run/SCRIPTBL.TTF"
  export QUARROW_TOOLS="$root/tests/tools"
  export ASAN_OPTIONS=abort_on_error=0
  bash "$root/tests/e2e/play.sh" >"$root/build-asan/play-leaks.log" 2>&1 &
  local play=$! storm=0
  bash "$root/tests/e2e/storm.sh" 60 || storm=$?
  wait "$play" || { cat "$root/build-asan/play-leaks.log"; return 1; }
  tail -n 1 "$root/build-asan/play-leaks.log"
  return "$storm"
}

# Each stage runs in a subshell of its own with errexit on, so that its first
# failing command ends that stage alone. (A subshell on the left of || would
# run with errexit off, hence the plain call and $? below.)
failed=()
summary=()
start_all=$SECONDS
for stage in "${chosen[@]}"; do
  echo
  echo "== $stage"
  start=$SECONDS
  set +e
  (
    set -e
    "stage_$stage"
  )
  status=$?
  set -e
  took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    summary+=("$(printf '  %-10s passed  %4d s' "$stage" "$took")")
  else
    summary+=("$(printf '  %-10s FAILED  %4d s  (status %d)' "$stage" "$took" "$status")")
    failed+=("$stage")
    echo "== $stage FAILED (status $status)"
  fi
done

echo
echo "== summary ($(((SECONDS - start_all) / 60)) min)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]}"
  exit 1
fi
echo "== all ${#chosen[@]} stages passed"
