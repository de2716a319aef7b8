#!/usr/bin/env bash
# Builds Release and runs the benchmarks on a virtual display with Mesa's
# software renderer: sector rebuild and start-up, the frame pass against the
# driver floor (all cores, then pinned to two), memory over 1,000 rebuilds,
# the memory of playing a demo of 1,000,000 passes headless (bench_demoMemory:
# about 25 minutes to make the demo, kept in build/run for the next run, and
# as long to play it), and the real game's passes per second.
#
#   bash scripts/bench.sh          everything
#   bash scripts/bench.sh micro    the benchmark executables only
#   bash scripts/bench.sh game     the real game only
#
# The game's pace is counted from outside: a preloaded counter (built from
# bench/swapcount) notes every SDL_GL_SwapBuffers with its time, and the rate
# is taken over 10 s after a warm-up, standing (pointer parked at the window
# centre) and walking (the Up arrow held with xdotool keydown), on all cores
# and with the game pinned to two (taskset -c 0,1; Xvfb is not pinned),
# three runs each, in three orders side by side: strict
# (QUARROW_STRICT_FRAMES=1: finish, swap, sleep), deferred (the default:
# flush, sleep, swap) and thread (QUARROW_RENDER_THREAD=1: the frame is drawn
# on the render thread during the sleep). BENCH_ORDERS, BENCH_RUNS and
# BENCH_SECONDS narrow it down, e.g. BENCH_ORDERS=deferred BENCH_RUNS=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
bash "$root/scripts/setup.sh"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)")

. "$root/tests/tools/xvfb.sh"
start_xvfb
work=$(mktemp -d)
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
cd "$root/build/run"

run_micro() {
  local bench name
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
}

# The counter file's "SWAPS SECONDS".
reading() { tr -s ' ' <"$work/count" | sed 's/^ //'; }

# counting_window: status 0 once the game's window is there and the swap
# counter has written its file.
counting_window() { has_game_window && [ -s "$work/count" ]; }

# pace ORDER MOVE CORES: one run of the real game; prints its passes per second.
pace() {
  local order=$1 move=$2 cores=$3 window strict=0 thread=0 pin=()
  [ "$order" = strict ] && strict=1
  [ "$order" = thread ] && thread=1
  [ "$cores" = two ] && pin=(taskset -c 0,1)
  rm -f "$work/count"
  xdotool mousemove 512 384
  QUARROW_STRICT_FRAMES=$strict QUARROW_RENDER_THREAD=$thread QUARROW_SWAP_COUNT_FILE="$work/count" \
    LD_PRELOAD="$root/build/bench/swapcount/libswapcount.so" "${pin[@]}" "$root/build/quarrow" \
    >"$work/stdout" 2>"$work/stderr" &
  game_pid=$!
  wait_until 30 counting_window || true
  window=$(game_window)
  [ -n "$window" ] || { echo "bench: the game opened no window: $(cat "$work/stderr")" >&2; return 1; }
  # The pointer at the window's centre wherever the library put the window
  # (classic SDL at the corner, sdl12-compat centred): the player stands.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 3
  [ "$move" = walking ] && xdotool keydown Up && sleep 1
  local before after
  before=$(reading)
  sleep "${BENCH_SECONDS:-10}"
  after=$(reading)
  [ "$move" = walking ] && xdotool keyup Up
  kill -TERM "$game_pid"
  wait "$game_pid" || true
  game_pid=""
  awk -v a="$before" -v b="$after" 'BEGIN { split(a, p, " "); split(b, q, " ");
    printf "%.1f", (q[1] - p[1]) / (q[2] - p[2]) }'
}

run_game() {
  local order move cores run rates median
  echo "== quarrow passes per second (median of ${BENCH_RUNS:-3} runs of ${BENCH_SECONDS:-10} s)"
  for order in ${BENCH_ORDERS:-strict deferred thread}; do
    for cores in all two; do
      for move in standing walking; do
        rates=()
        for run in $(seq 1 "${BENCH_RUNS:-3}"); do rates+=("$(pace "$order" "$move" "$cores")"); done
        median=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
        printf '%-9s %-4s cores %-9s runs %s  median %s\n' "$order" "$cores" "$move" "${rates[*]}" "$median"
      done
    done
  done
}

case "$what" in
  all) run_micro; run_game ;;
  micro) run_micro ;;
  game) run_game ;;
  *) echo "usage: scripts/bench.sh [all|micro|game]" >&2; exit 2 ;;
esac
