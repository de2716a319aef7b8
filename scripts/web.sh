#!/usr/bin/env bash
# The game in a browser: builds it with Debian's Emscripten into build-web/
# and prints, as its last line, the folder to deploy (static files only:
# copy it to any web host). Beside that folder, build-web/quarrow-world runs
# the world inspector built to wasm under node.
#   usage: scripts/web.sh               build
#          scripts/web.sh serve [PORT]  build if needed, then serve the folder
#                                       on 127.0.0.1 (port 8000 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${QUARROW_WEB_BUILD:-$root/build-web}
jobs=$(nproc)

mode=build
port=8000
case ${1:-} in
  '') ;;
  serve) mode=serve; port=${2:-8000} ;;
  *) echo "usage: scripts/web.sh [serve [PORT]]" >&2; exit 2 ;;
esac

# Emscripten, node (which comes with it), Chromium and Firefox (and Xvfb,
# for Firefox: headless it gives no WebGL) for the browser tests
# and npm for their puppeteer-core. Where node does not come from Debian
# (a newer one from elsewhere) it usually brings its own npm.
extra=(emscripten chromium firefox-esr xvfb python3)
command -v npm >/dev/null 2>&1 || extra+=(npm)
bash "$root/scripts/setup.sh" "${extra[@]}" >&2

# Emscripten's JavaScript tools need Debian's node modules (acorn), which a
# node that is not Debian's does not look for.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
mkdir -p "$out"
if [ ! -f "$out/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset web -B "$out") >"$out/configure.log" 2>&1 \
    || { cat "$out/configure.log" >&2; exit 1; }
fi
cmake --build "$out" -j "$jobs" >"$out/build.log" 2>&1 || { tail -n 40 "$out/build.log" >&2; exit 1; }
site=$out/site

if [ "$mode" = serve ]; then
  echo "Quarrow is served at http://127.0.0.1:$port/ (Ctrl-C stops it)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
echo "$site"
