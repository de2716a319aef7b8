#!/usr/bin/env bash
# Every start-up failure a user can meet ends with one clear line on stderr
# and exit status 1: no display, a display with no OpenGL visual, no font, a
# font file that is not a font, a working folder the game cannot read.
set -u
. "$QUARROW_TOOLS/game.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; stop_xvfb' EXIT

# expect_failure NAME PATTERN COMMAND...: runs the game, checks status 1 and one matching line.
expect_failure() {
  local name=$1 pattern=$2
  shift 2
  local status
  # A start that cannot work must not wait for anything either.
  timeout 60 "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -ne 124 ] || fail "$name: the game was still running after 60 s"
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1 (stderr: $(cat "$work/err"))"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: expected one line on stderr, got: $(cat "$work/err")"
  grep -q "$pattern" "$work/err" || fail "$name: message does not say '$pattern': $(cat "$work/err")"
  echo "$name: $(cat "$work/err")"
}

mkdir -p "$work/withfont" "$work/nofont" "$work/badfont" "$work/locked"
chmod 755 "$work"
cp "$QUARROW_FONT" "$work/withfont/SCRIPTBL.TTF"
echo "this is not a font" >"$work/badfont/SCRIPTBL.TTF"
cp "$QUARROW_FONT" "$work/locked/SCRIPTBL.TTF"

# Which SDL 1.2 runs (the check fails if it is not the one this run is for).
sdl=$(game_sdl) || exit 1
echo "on SDL 1.2: $sdl"

# With no X display the game must not wander off to another video driver:
# sdl12-compat's SDL 2 would try Wayland, whose library writes its own lines
# on stderr, or an off-screen driver with no OpenGL.
expect_failure "no display" "display" env -u DISPLAY sh -c "cd '$work/withfont' && exec '$QUARROW_BIN'"
expect_failure "no display, no Wayland session" "display" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR sh -c "cd '$work/withfont' && exec '$QUARROW_BIN'"
expect_failure "no display, a Wayland socket that is not there" "display" \
  env -u DISPLAY WAYLAND_DISPLAY=quarrow-none XDG_RUNTIME_DIR="$work" sh -c "cd '$work/withfont' && exec '$QUARROW_BIN'"
expect_failure "unreachable display" "display" env DISPLAY=:999 sh -c "cd '$work/withfont' && exec '$QUARROW_BIN'"

# A display that runs but has no visual the game can draw in (8 bits per
# pixel) is not a missing display: the message says what it lacks.
start_xvfb 1024x768x8 || fail "no 8-bit virtual display"
expect_failure "8-bit display" "no suitable OpenGL visual" sh -c "cd '$work/withfont' && exec '$QUARROW_BIN'"
grep -q "DISPLAY" "$work/err" && fail "8-bit display: the message blames DISPLAY: $(cat "$work/err")"
stop_xvfb

share_display || fail "no virtual display"
expect_failure "no font" "SCRIPTBL.TTF" sh -c "cd '$work/nofont' && exec '$QUARROW_BIN'"
expect_failure "not a font" "SCRIPTBL.TTF" sh -c "cd '$work/badfont' && exec '$QUARROW_BIN'"

# A working folder the game may enter but not read: the owner locks it once
# inside. As root nothing is unreadable, so that case runs as nobody, with
# a copy of the game in the test's own folder: the build may sit where
# nobody cannot reach (a private temporary folder, a home directory).
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  cp "$QUARROW_BIN" "$work/quarrow"
  chmod 755 "$work/quarrow"
  # The same goes for a library swapped in through LD_LIBRARY_PATH: without a
  # copy nobody would silently get the installed SDL 1.2 instead.
  if [ -n "${LD_LIBRARY_PATH:-}" ]; then
    sdl_library=$(ldd "$QUARROW_BIN" | awk '$1 == "libSDL-1.2.so.0" { print $3 }')
    mkdir -m 755 "$work/lib"
    cp -L "$sdl_library" "$work/lib/libSDL-1.2.so.0"
    chmod 644 "$work/lib/libSDL-1.2.so.0"
    export LD_LIBRARY_PATH="$work/lib:$LD_LIBRARY_PATH"
    [ "$(bash "$QUARROW_TOOLS/sdl-kind.sh" "$work/quarrow")" = "$sdl" ] || fail "the copy of the game does not load SDL 1.2 '$sdl'"
  fi
  chown 65534:65534 "$work/locked"
  # nobody gets a home of its own: Mesa writes its shader cache there, and
  # root's home would earn a line of its own about a cache it cannot make.
  mkdir -m 755 "$work/home"
  chown 65534:65534 "$work/home"
  expect_failure "unreadable folder" "SCRIPTBL.TTF" \
    env HOME="$work/home" setpriv --reuid=65534 --regid=65534 --clear-groups \
    sh -c "cd '$work/locked' && chmod 000 . && exec '$work/quarrow'"
else
  expect_failure "unreadable folder" "SCRIPTBL.TTF" sh -c "cd '$work/locked' && chmod 000 . && exec '$QUARROW_BIN'"
fi
chmod 755 "$work/locked"
echo "bad start test passed"
