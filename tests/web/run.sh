#!/usr/bin/env bash
# The browser tests: the deploy folder served on 127.0.0.1, the page driven
# in Debian's Chromium (headless, software WebGL) by puppeteer-core.
#   usage: tests/web/run.sh SITE_DIR NATIVE_QUARROW
# SITE_DIR is what scripts/web.sh printed; NATIVE_QUARROW the desktop game
# (its run folder holds the font), which draws the reference picture; the
# world inspector beside it plays back what the page recorded.
# QUARROW_CHROMIUM names another Chromium than the one on PATH;
# QUARROW_WEB_KEEP, a folder that keeps the pictures compared (else a
# temporary one).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "$1" && pwd)
native=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=${QUARROW_WEB_KEEP:-$(mktemp -d)}
mkdir -p "$work"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "${QUARROW_WEB_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$here" && npm ci --no-audit --no-fund --loglevel=error >"$work/npm.log" 2>&1) || { cat "$work/npm.log" >&2; fail "npm ci"; }

# The native picture of the objects demo's last pass, on a virtual display
# with the pointer parked at the window centre (as the page's game starts).
# In a subshell: Chromium must not see that display.
(
  . "$here/../tools/xvfb.sh"
  start_xvfb
  trap stop_xvfb EXIT
  export LIBGL_ALWAYS_SOFTWARE=1
  xdotool mousemove 512 384
  (cd "$(dirname "$native")/run" && exec "$native" --play "$site/demos/objects.demo" --hold >"$work/native.out" 2>&1) &
  game=$!
  for _ in $(seq 1 900); do
    grep -q 'the world is the one recorded' "$work/native.out" && break
    kill -0 "$game" 2>/dev/null || { cat "$work/native.out" >&2; fail "the native game ended before its demo did"; }
    sleep 0.1
  done
  grep -q 'the world is the one recorded' "$work/native.out" || fail "native playback: $(cat "$work/native.out")"
  sleep 1  # the held picture is on the screen
  import -window "$(xdotool search --name '^Quarrow$' | head -n 1)" "$work/native-objects.png"
  kill -TERM "$game"
  wait "$game" || true
)

# A free port on 127.0.0.1, and the folder served from it.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$work/http.log" 2>&1 &
server=$!
python3 - "$port" <<'PY'
import sys, time, urllib.request
for _ in range(100):
    try:
        urllib.request.urlopen("http://127.0.0.1:%s/index.html" % sys.argv[1], timeout=1)
        break
    except OSError:
        time.sleep(0.1)
PY

# The page's own tests, its input against the desktop's rule by rule
# (input.test.js), then those of other screens and touch (screens.test.js);
# all run, and any failing fails the run.
export QUARROW_URL="http://127.0.0.1:$port/" QUARROW_WORK="$work" QUARROW_NATIVE_PICTURE="$work/native-objects.png" \
  QUARROW_NATIVE_WORLD="$(dirname "$native")/quarrow-world"
status=0
node "$here/browser.test.js" || status=1
node "$here/input.test.js" || status=1
node "$here/screens.test.js" || status=1
exit $status
