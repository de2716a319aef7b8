#!/usr/bin/env bash
# Builds the Debian package of the game with CPack: a Release build in its
# own folder (default build-deb, or the first argument) configured as the
# package installs, with Debian's hardening flags, then `cpack -G DEB`.
# As Debian places games, the programs go to /usr/games (on the PATH of
# every user; the game finds /usr/share/quarrow from there all the same),
# the data folder's SCRIPTBL.TTF is a link to fonts-dancingscript's file, and
# its DejaVuSans-Bold.ttf one to fonts-dejavu-core's.
# Prints the path of the .deb, alone on standard output (the build's own
# output goes to standard error). Needs the build packages (scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The hardening flags Debian builds its packages with; no optimisation
# flags of dpkg's (the build type's own stay, and the world does not depend
# on them: no fused multiply-adds, no fast math).
cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
cxxflags=""
for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS); do
  case $flag in
    -O* | -g | -ffile-prefix-map=*) ;;
    *) cxxflags="$cxxflags $flag" ;;
  esac
done
ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DQUARROW_DEBIAN_PACKAGE=ON -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
targets=(quarrow quarrow_compressed_docs)
if grep -q '^quarrow-world:' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //; s/ .*//; s/$/:/'); then
  targets+=(quarrow-world)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2
rm -f "$build"/quarrow_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/quarrow_*.deb)
echo "$deb"
