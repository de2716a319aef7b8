#!/usr/bin/env bash
# Builds Release and runs the benchmarks on a virtual display with Mesa's
# software renderer: sector rebuild and start-up, the frame pass against the
# driver floor (all cores, then pinned to two), and memory over 1,000 rebuilds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)"

. "$root/tests/tools/xvfb.sh"
start_xvfb
trap stop_xvfb EXIT
cd "$root/build/run"
for bench in "$root"/build/bench/bench_*; do
  name=$(basename "$bench")
  # The game reads the pointer; parked at the window centre, the player
  # stands still and every run measures the same frames.
  xdotool mousemove 512 384
  echo "== $name (all cores)"
  "$bench"
  if [ "$name" = "bench_frame" ]; then
    xdotool mousemove 512 384
    echo "== $name (taskset -c 0,1)"
    taskset -c 0,1 "$bench"
  fi
done
