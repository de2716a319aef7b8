#!/usr/bin/env bash
# Runs the sanitized game given in QUARROW_SANITIZED_BIN with leak checking
# on, for the end-to-end tests (QUARROW_BIN=.../leak-checked-game.sh). Two
# libraries are loaded ahead of the game: the sanitizer's runtime, which must
# come first, and Mesa's software driver, so that the driver stays mapped
# until the leak check at exit: GL unloads it at shut-down, after which what
# it still held would be reported as leaked from an unknown module.
# Suppressions: tests/tools/lsan.supp.
set -u
game=${QUARROW_SANITIZED_BIN:?QUARROW_SANITIZED_BIN names the sanitized game}
preload=$(ldd "$game" | awk '/libasan\.so/ { print $3; exit }')
glx=$(ldconfig -p | awk '/libGLX_mesa\.so\.0 / { print $NF; exit }')
if [ -n "$glx" ] && [ -e "$(dirname "$glx")/dri/swrast_dri.so" ]; then
  preload="$preload $(dirname "$glx")/dri/swrast_dri.so"
fi
export LD_PRELOAD="$preload${LD_PRELOAD:+ $LD_PRELOAD}"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$game" "$@"
