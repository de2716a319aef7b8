#!/usr/bin/env bash
# Fuzzes the demo reader with libFuzzer for a bounded time (default 30 s),
# starting from the golden demos (scripts/fuzz-lib.sh builds and runs it).
#   bash scripts/fuzz-demo.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
. "$root/scripts/fuzz-lib.sh"
fuzz_build demo_fuzz "demo reader" || exit 0
out="$root/build-clang/fuzz"
mkdir -p "$out/corpus"
# Seeds: the head of each golden demo (whole demos are large) and a few small ones.
for demo in "$root"/tests/demos/*.demo; do head -n 40 "$demo" >"$out/corpus/$(basename "$demo")"; done
printf 'QUARROW-DEMO 1 1.0.0\np 1 512 384 0 0 1 512 384 512 384 01b6d1f0074c2588\nend 1 01b6d1f0074c2588\n' \
  >"$out/corpus/small"
fuzz_run demo_fuzz "$out" "$seconds" "demo reader" -max_len=4096 -timeout=5
