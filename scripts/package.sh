#!/usr/bin/env bash
# Builds the Debian package of the game with CPack, through the package
# workflow of CMakePresets.json: a Release build in its own folder,
# build-deb, configured as the package installs, with
# Debian's hardening flags (cmake/install.cmake asks dpkg-buildflags), then
# `cpack -G DEB`. As Debian places games, the programs go to /usr/games (on
# the PATH of every user; the game finds /usr/share/quarrow from there all
# the same), the data folder's SCRIPTBL.TTF is a link to
# fonts-dancingscript's file, and its DejaVuSans-Bold.ttf one to
# fonts-dejavu-core's.
# The package is reproducible: its one date is the commit's
# (SOURCE_DATE_EPOCH, from git unless set), and no path of the build machine
# is in it, so the same commit gives the same bytes in any folder.
# Prints the path of the .deb, alone on standard output (the build's own
# output goes to standard error). Needs the build packages (scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-deb

cd "$root"
mkdir -p "$build"
rm -f "$build"/quarrow_*.deb
cmake --workflow --preset package >"$build/package.log" 2>&1 || { cat "$build/package.log" >&2; exit 1; }
deb=$(ls "$build"/quarrow_*.deb)
echo "$deb"
