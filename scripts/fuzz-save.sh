#!/usr/bin/env bash
# Fuzzes the save reader with libFuzzer for a bounded time (default 30 s).
# The fuzzer is the target save_fuzz of the clang preset (build-clang/),
# built here if need be; needs clang (skipped with a line when absent).
# Its inputs are save files of their own and changes to a real save (see
# tests/fuzz/saveFuzz.cpp), so the seeds are small.
#   bash scripts/fuzz-save.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, save reader not fuzzed"
  exit 0
fi
cd "$root"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs" --target save_fuzz >/dev/null
fuzzer="$root/build-clang/tests/save_fuzz"
out="$root/build-clang/fuzz-save"
mkdir -p "$out/corpus"
# Seeds: no change at all, the head of a save, a change in the state and one in the edit store.
printf '' >"$out/corpus/none"
printf 'QRWSAVE\032\001\000\000\000' >"$out/corpus/head"
printf '\x64\x00\x00\x00\x07\x00\x00\x00' >"$out/corpus/mode"
printf '\x00\xe0\x07\x00\x01\x00\x00\x00\x10\xe0\x07\x00\xff\xff\xff\x7f' >"$out/corpus/edits"
"$fuzzer" -max_total_time="$seconds" -max_len=512 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$out/corpus" \
  >"$out/log" 2>&1 || { tail -n 40 "$out/log"; echo "fuzz: the save reader failed"; exit 1; }
echo "fuzz: $(grep -E '^stat::number_of_executed_units' "$out/log" | awk '{print $2}') save inputs in ${seconds} s, no failure"
