#!/usr/bin/env bash
# fetch-sdl12-compat.sh BUILD_DIR: where the installed SDL 1.2 is the classic
# library, fetches sdl12-compat (the SDL 1.2 API over SDL 2, which newer
# systems ship as their SDL 1.2) and unpacks it into BUILD_DIR/sdl12-compat,
# so that the tests can run the game a second time on it by putting its
# library folder first on LD_LIBRARY_PATH. Nothing is installed: the package
# is only downloaded and unpacked. Kept once unpacked.
#
# Prints the library folder when there is one; prints nothing (status 0)
# where only one SDL 1.2 can be had: the installed one is already
# sdl12-compat (as on Debian 13), or no sdl12-compat package is offered.
set -euo pipefail
build=${1:?usage: fetch-sdl12-compat.sh BUILD_DIR}
mkdir -p "$build"
build=$(cd "$build" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
dir="$build/sdl12-compat"
libdir="$dir/root/usr/lib/$multiarch/sdl12-compat"

if [ "$(bash "$root/tests/tools/sdl-kind.sh")" = compat ]; then
  echo "fetch-sdl12-compat: the installed SDL 1.2 is sdl12-compat already: one library to test" >&2
  exit 0
fi
if [ -e "$libdir/libSDL-1.2.so.0" ]; then
  echo "$libdir"
  exit 0
fi
candidate=$(apt-cache policy libsdl1.2-compat 2>/dev/null | awk '$1 == "Candidate:" { print $2 }')
if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
  echo "fetch-sdl12-compat: no sdl12-compat package offered: the tests run on the classic SDL 1.2 only" >&2
  exit 0
fi
mkdir -p "$dir"
rm -f "$dir"/libsdl1.2-compat_*.deb
(cd "$dir" && apt-get download -q libsdl1.2-compat >download.log 2>&1) || {
  echo "fetch-sdl12-compat: could not download libsdl1.2-compat ($(tail -n 1 "$dir/download.log")): the tests run on the classic SDL 1.2 only" >&2
  exit 0
}
rm -rf "$dir/root.tmp"
dpkg -x "$dir"/libsdl1.2-compat_*.deb "$dir/root.tmp"
rm -rf "$dir/root"
mv "$dir/root.tmp" "$dir/root"
rm -f "$dir"/libsdl1.2-compat_*.deb
[ -e "$libdir/libSDL-1.2.so.0" ] || { echo "fetch-sdl12-compat: the package holds no $multiarch/sdl12-compat/libSDL-1.2.so.0" >&2; exit 1; }
[ "$(LD_LIBRARY_PATH="$libdir" bash "$root/tests/tools/sdl-kind.sh")" = compat ] ||
  { echo "fetch-sdl12-compat: the unpacked library does not load as sdl12-compat (is libsdl2-2.0-0 installed?)" >&2; exit 1; }
echo "$libdir"
