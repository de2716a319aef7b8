#!/usr/bin/env bash
# Installs every Debian package the game, its build and its tests need.
# Idempotent: it asks apt only for what is missing, and refreshes the package
# lists only when there is something to install. Works as root or through sudo.
#   usage: scripts/setup.sh [PACKAGE...]   (more packages for one script's
#   needs, e.g. the browser build's: scripts/web.sh)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl-ttf2.0-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
  googletest libgtest-dev
  xvfb xauth xdotool x11-utils python3-xlib
  imagemagick libpng-dev
  fonts-dancingscript fonts-dejavu-core
  clang libclang-rt-dev g++-aarch64-linux-gnu g++-i686-linux-gnu libc6-dev-arm64-cross libc6-dev-i386-cross qemu-user
  dpkg-dev file lintian desktop-file-utils man-db
  "$@"
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The SDL 1.2 headers: libsdl1.2-dev is the classic library on Debian 12 and
# sdl12-compat (the SDL 1.2 API over SDL 2) on Debian 13. Where
# libsdl1.2-compat-dev is installed it builds the game just as well, and it
# conflicts with libsdl1.2-dev: keep it. Where only the Debian 12 runtime of
# sdl12-compat is installed (libsdl1.2-compat-shim, which stands in for the
# classic libsdl1.2debian), libsdl1.2-dev would have to remove it, so its own
# headers come instead. Nothing is ever removed: removing an SDL package
# removes whatever depends on it, a player's other games too.
if installed libsdl1.2-compat-shim; then
  installed libsdl1.2-dev || packages+=(libsdl1.2-compat-dev)
elif ! installed libsdl1.2-compat-dev; then
  packages+=(libsdl1.2-dev)
fi
# The tests run the game a second time on sdl12-compat where it can be had
# beside the classic library (scripts/fetch-sdl12-compat.sh unpacks it without
# installing it); it runs over SDL 2.
if apt-cache show libsdl1.2-compat >/dev/null 2>&1 || installed libsdl1.2-compat; then
  packages+=(libsdl2-2.0-0)
fi

# The format check is pinned to clang-format 19.1.7 (scripts/format.sh),
# which Debian 12 and Debian 13 both ship as clang-format-19.
packages+=(clang-format-19)

missing=()
for p in "${packages[@]}"; do
  if ! installed "$p"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
# --no-remove: should anything installed stand in the way, apt stops instead
# of removing it.
"${as_root[@]}" apt-get install -y -q --no-install-recommends --no-remove "${missing[@]}"
