# What the fuzzing scripts (fuzz-demo.sh, fuzz-save.sh) share; sourced, not run.
# The fuzzers are targets of the clang preset (build-clang/), built here if
# need be; without clang the fuzzing is skipped with a line.

# fuzz_build TARGET WHAT: builds TARGET; false (after a line naming WHAT)
# when there is no clang to build it with.
fuzz_build() {
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ not found, $2 not fuzzed"
    return 1
  fi
  local jobs
  jobs=$(nproc)
  [ "$jobs" -gt 8 ] && jobs=8
  (cd "$root" && cmake --preset clang >/dev/null && cmake --build --preset clang -j "$jobs" --target "$1" >/dev/null)
}

# fuzz_run TARGET OUT SECONDS WHAT LIBFUZZER-OPTION...: runs the fuzzer on
# OUT/corpus for SECONDS, its log in OUT/log; on a failure the log's tail, a
# line naming WHAT, and exit 1.
fuzz_run() {
  local target=$1 out=$2 seconds=$3 what=$4
  shift 4
  "$root/build-clang/tests/$target" -max_total_time="$seconds" -print_final_stats=1 "$@" "$out/corpus" \
    >"$out/log" 2>&1 || { tail -n 40 "$out/log"; echo "fuzz: the $what failed"; exit 1; }
  echo "fuzz: $(grep -E '^stat::number_of_executed_units' "$out/log" | awk '{print $2}') inputs to the $what in ${seconds} s, no failure"
}
