#!/usr/bin/env bash
# The browser build's benchmark, beside the native game on the same cores
# in the same run: the live pace standing and walking, the timedemo of
# every golden demo in headless Chromium (software WebGL), and the native
# timedemo of the walk demo in the deferred order on the main thread
# (QUARROW_RENDER_THREAD=0) on a virtual display with Mesa's software
# renderer. Both are pinned to BENCH_CORES (default: every core, e.g.
# BENCH_CORES=0-2 for three).
#   usage: scripts/web-bench.sh      (BENCH_SECONDS: length of a pace run, 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${BENCH_CORES:-0-$(($(nproc) - 1))}
site=$(bash "$root/scripts/web.sh" | tail -n 1)
bash "$root/scripts/setup.sh" >/dev/null
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" --target quarrow >/dev/null)
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== on cores $cores"
echo "native $(cd "$root/build/run" && QUARROW_RENDER_THREAD=0 taskset -c "$cores" \
  bash "$root/tests/tools/with-xvfb.sh" "$root/build/quarrow" --timedemo "$root/tests/demos/walk.demo" 2>&1 |
  grep 'passes/s' | sed 's/^quarrow: //')"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$work/http.log" 2>&1 &
server=$!
sleep 1
QUARROW_URL="http://127.0.0.1:$port/" taskset -c "$cores" node "$root/tests/web/bench.js"
