#!/usr/bin/env bash
# Fuzzes the save reader with libFuzzer for a bounded time (default 30 s)
# (scripts/fuzz-lib.sh builds and runs it). Its inputs are save files of
# their own and changes to a real save (see tests/fuzz/saveFuzz.cpp), so the
# seeds are small.
#   bash scripts/fuzz-save.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
. "$root/scripts/fuzz-lib.sh"
fuzz_build save_fuzz "save reader" || exit 0
out="$root/build-clang/fuzz-save"
mkdir -p "$out/corpus"
# Seeds: no change at all, the head of a save, a change in the state and one in the edit store.
printf '' >"$out/corpus/none"
printf 'QRWSAVE\032\001\000\000\000' >"$out/corpus/head"
printf '\x64\x00\x00\x00\x07\x00\x00\x00' >"$out/corpus/mode"
printf '\x00\xe0\x07\x00\x01\x00\x00\x00\x10\xe0\x07\x00\xff\xff\xff\x7f' >"$out/corpus/edits"
fuzz_run save_fuzz "$out" "$seconds" "save reader" -max_len=512 -timeout=10 -rss_limit_mb=4096
