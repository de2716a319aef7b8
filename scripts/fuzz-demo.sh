#!/usr/bin/env bash
# Fuzzes the demo reader with libFuzzer for a bounded time (default 30 s),
# starting from the golden demos. The fuzzer is the target demo_fuzz of the
# clang preset (build-clang/), built here if need be; needs clang (skipped
# with a line when absent).
#   bash scripts/fuzz-demo.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, demo reader not fuzzed"
  exit 0
fi
cd "$root"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs" --target demo_fuzz >/dev/null
fuzzer="$root/build-clang/tests/demo_fuzz"
out="$root/build-clang/fuzz"
mkdir -p "$out/corpus"
# Seeds: the head of each golden demo (whole demos are large) and a few small ones.
for demo in "$root"/tests/demos/*.demo; do head -n 40 "$demo" >"$out/corpus/$(basename "$demo")"; done
printf 'QUARROW-DEMO 1 1.0.0\np 1 512 384 0 0 1 512 384 512 384 01b6d1f0074c2588\nend 1 01b6d1f0074c2588\n' \
  >"$out/corpus/small"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=5 -print_final_stats=1 "$out/corpus" \
  >"$out/log" 2>&1 || { tail -n 40 "$out/log"; echo "fuzz: the demo reader failed"; exit 1; }
echo "fuzz: $(grep -E '^stat::number_of_executed_units' "$out/log" | awk '{print $2}') inputs in ${seconds} s, no failure"
