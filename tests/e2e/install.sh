#!/usr/bin/env bash
# The installed game: `cmake --install` with DESTDIR into a staging folder,
# then the game run from there (so from a prefix other than the one it was
# installed for) in folders that have nothing to do with the build. Checks
# what is installed, that the game finds its own font, that a font in the
# working folder still comes first, and how each wrong SCRIPTBL.TTF ends.
set -u
. "$QUARROW_TOOLS/game.sh"
stage=$(mktemp -d)
trap 'cleanup_game; rm -rf "$stage"' EXIT

# The build tree is the one that made the game under test.
build=$(dirname "$QUARROW_BIN")
while [ ! -f "$build/CMakeCache.txt" ] && [ "$build" != / ]; do build=$(dirname "$build"); done
[ -f "$build/CMakeCache.txt" ] || fail "no build tree above $QUARROW_BIN"

prefix=/opt/quarrow-test
DESTDIR="$stage/root" cmake --install "$build" --prefix "$prefix" >"$stage/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$stage/install.log")"
top="$stage/root$prefix"
data="$top/share/quarrow"

# --- What is installed
for f in bin/quarrow bin/quarrow-world; do [ -x "$top/$f" ] || fail "$f is not installed as a program"; done
[ -f "$data/SCRIPTBL.TTF" ] && [ ! -L "$data/SCRIPTBL.TTF" ] || fail "no font copy in share/quarrow"
cmp -s "$data/SCRIPTBL.TTF" "$QUARROW_FONT" || fail "share/quarrow/SCRIPTBL.TTF is not the build's font"
grep -q -E "SIL Open Font License|Bitstream" "$data/SCRIPTBL.TTF-LICENSE.txt" || fail "no font licence beside the font"
cmp -s "$data/DejaVuSans-Bold.ttf" "$(dirname "$QUARROW_FONT")/DejaVuSans-Bold.ttf" || fail "no copy of the help's font in share/quarrow"
grep -q "Bitstream" "$data/DejaVuSans-Bold.ttf-LICENSE.txt" || fail "no licence beside the help's font"
desktop-file-validate "$top/share/applications/quarrow.desktop" || fail "desktop entry does not validate"
grep -q '^Categories=.*Game;' "$top/share/applications/quarrow.desktop" || fail "desktop entry is not in Game"
grep -q '^Comment=.*Escape' "$top/share/applications/quarrow.desktop" || fail "desktop entry does not say that Escape quits"
for size in 48x48 256x256; do
  icon="$top/share/icons/hicolor/$size/apps/quarrow.png"
  [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG $size" ] || fail "no $size PNG icon"
done
page=$(MANWIDTH=100 man -l "$top/share/man/man6/quarrow.6.gz" 2>"$stage/man.err")
[ ! -s "$stage/man.err" ] || fail "man page warnings: $(cat "$stage/man.err")"
for heading in SYNOPSIS OPTIONS CONTROLS FILES "EXIT STATUS"; do
  echo "$page" | grep -q "^$heading" || fail "man page has no $heading section"
done
for word in --help --version --record --play --timedemo --force SCRIPTBL.TTF DejaVuSans-Bold.ttf Escape SIGHUP F1 F12 \
  XDG_PICTURES_DIR "Press Escape to quit" Paused; do
  echo "$page" | grep -q -e "$word" || fail "man page does not mention $word"
done
MANWIDTH=100 man -l "$top/share/man/man6/quarrow-world.6.gz" | grep -q "quarrow-world startup" ||
  fail "no quarrow-world man page"
[ -f "$top/share/doc/quarrow/README.md" ] && [ -f "$top/share/doc/quarrow/LICENSE" ] || fail "no README or LICENSE in share/doc/quarrow"
echo "installed: programs, font and licence, menu entry, icons, man pages, README"

start_xvfb || fail "no virtual display"
export QUARROW_BIN="$top/bin/quarrow"

# expect_font_error NAME PATTERN: the game run in $GAME_DIR ends within a few
# seconds with status 1 and one line on stderr that matches PATTERN.
expect_font_error() {
  local status started elapsed
  started=$(date +%s)
  (cd "$GAME_DIR" && timeout 20 "$QUARROW_BIN" >"$stage/out" 2>"$stage/err")
  status=$?
  elapsed=$(($(date +%s) - started))
  [ "$status" -eq 1 ] || fail "$1: exit status $status, expected 1 (stderr: $(cat "$stage/err"))"
  [ "$elapsed" -le 10 ] || fail "$1: took $elapsed s to fail"
  [ "$(wc -l <"$stage/err")" -eq 1 ] || fail "$1: expected one line on stderr, got: $(cat "$stage/err")"
  grep -q -e "$2" "$stage/err" || fail "$1: message does not say '$2': $(cat "$stage/err")"
  echo "$1: $(cat "$stage/err")"
}

# expect_window NAME: the game started in $GAME_DIR opens its window, draws,
# and ends on Escape with status 0 and nothing on stderr.
expect_window() {
  GAME_FOLDER="$GAME_DIR" start_game
  wait_frames 15
  game_alive || fail "$1: the game ended by itself: $(cat "$GAME_DIR/stderr.txt")"
  shot "$stage/running.png"
  local colours
  colours=$(distinct_colours "$stage/running.png")
  [ "$colours" -gt 200 ] || fail "$1: the picture has only $colours colours"
  [ -z "${QUARROW_SHOT:-}" ] || cp "$stage/running.png" "$QUARROW_SHOT"
  quit_game
  [ ! -s "$GAME_DIR/stderr.txt" ] || fail "$1: the game wrote to stderr: $(cat "$GAME_DIR/stderr.txt")"
  echo "$1: window, $colours colours, Escape ended it with status 0"
}

# fresh_folder: a new, empty working folder in $GAME_DIR (the last one goes).
fresh_folder() {
  [ -z "$GAME_DIR" ] || rm -rf "$GAME_DIR"
  GAME_DIR=$(mktemp -d)
}

not_a_font() { echo "this is not a font" >"$1"; }

# --- The installed game finds its own font from an unrelated, empty folder.
fresh_folder
expect_window "installed game, empty working folder"

# A link in the data folder, as the Debian package installs it.
mv "$data/SCRIPTBL.TTF" "$stage/installed.ttf"
ln -s "$stage/installed.ttf" "$data/SCRIPTBL.TTF"
fresh_folder
expect_window "data folder font as a link"
rm "$data/SCRIPTBL.TTF"

# No font anywhere: the one line names both places.
fresh_folder
expect_font_error "no font in the data folder" "neither in the working directory nor at \"$data/SCRIPTBL.TTF\""
mv "$data" "$stage/data.away"
expect_font_error "data folder removed" "neither in the working directory nor at \"$data/SCRIPTBL.TTF\""
mv "$stage/data.away" "$data"

# The working folder's font comes first: the data folder's is no font at
# all, yet the game runs where the working folder has one, a copy or a link.
not_a_font "$data/SCRIPTBL.TTF"
fresh_folder
expect_font_error "a broken data folder font" "cannot open the font file \"$data/SCRIPTBL.TTF\""
cp "$stage/installed.ttf" "$GAME_DIR/SCRIPTBL.TTF"
expect_window "working folder font before the data folder's"
fresh_folder
ln -s "$stage/installed.ttf" "$GAME_DIR/SCRIPTBL.TTF"
expect_window "working folder font as a link"

# A SCRIPTBL.TTF in the working folder that cannot be opened is an error even
# with a good font in the data folder: the game does not fall back.
cp "$stage/installed.ttf" "$data/SCRIPTBL.TTF"
fresh_folder
not_a_font "$GAME_DIR/SCRIPTBL.TTF"
expect_font_error "no font in the working folder" "\"SCRIPTBL.TTF\" in the working directory"
fresh_folder
mkfifo "$GAME_DIR/SCRIPTBL.TTF"
expect_font_error "a named pipe" "\"SCRIPTBL.TTF\" in the working directory: not a regular file"
fresh_folder
ln -s "$stage/nowhere.ttf" "$GAME_DIR/SCRIPTBL.TTF"
expect_font_error "a link to nothing" "in the working directory: a link to a file that does not exist"
fresh_folder
mkdir "$GAME_DIR/SCRIPTBL.TTF"
expect_font_error "a folder" "in the working directory: not a regular file"

echo "install test passed"
