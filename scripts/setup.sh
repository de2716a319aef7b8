#!/usr/bin/env bash
# Installs every Debian package the game, its build and its tests need.
# Idempotent: it asks apt only for what is missing, and refreshes the package
# lists only when there is something to install. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl1.2-dev libsdl-ttf2.0-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  googletest libgtest-dev
  xvfb xauth xdotool x11-utils python3-xlib
  imagemagick
  fonts-dancingscript fonts-dejavu-core
  clang g++-aarch64-linux-gnu g++-i686-linux-gnu libc6-dev-arm64-cross libc6-dev-i386-cross qemu-user
  dpkg-dev file lintian desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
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

# The SDL 1.2 compatibility layer over SDL 2 reports a zero relative motion
# for the event a pointer warp causes, which breaks the game's mouse walking;
# it conflicts with the classic library, so it has to go first.
compat=()
for p in libsdl1.2-compat-shim libsdl1.2-compat libsdl1.2-compat-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    compat+=("$p")
  fi
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#compat[@]} -gt 0 ]; then
  echo "setup: removing ${compat[*]} (replaced by the classic SDL 1.2)"
  "${as_root[@]}" apt-get remove -y -q "${compat[@]}"
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
