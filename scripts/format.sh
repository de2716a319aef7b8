#!/usr/bin/env bash
# The formatting of every tracked C++ file against .clang-format.
#   bash scripts/format.sh --check    lists the files that differ; fails if any does
#   bash scripts/format.sh --fix      rewrites them in place
#   bash scripts/format.sh --report   says how many files and lines would change,
#                                     but does not fail
# Pinned to clang-format 19.1.7, which Debian 12 (clang-format-19
# 1:19.1.7-3~deb12u1) and Debian 13 (1:19.1.7-3+b1) both ship and
# scripts/setup.sh installs; CLANG_FORMAT names another binary, which must
# report the same version: versions lay out the same options differently, so
# a check that took whatever clang-format is installed would pass on one
# machine and fail on the next. Without it the check says so and is skipped,
# except under CI (CI=true), where a missing formatter is a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:---check}
case $mode in
  --check | --fix | --report) ;;
  *) echo "usage: format.sh [--check | --fix | --report]" >&2; exit 2 ;;
esac

pinned=19.1.7
# pinned_version BINARY: true when BINARY runs and reports clang-format $pinned.
pinned_version() {
  command -v "$1" >/dev/null 2>&1 && "$1" --version | grep -qE "version ${pinned//./\\.}( |$)"
}
tool=
seen=()
for candidate in ${CLANG_FORMAT:-clang-format-19 clang-format}; do
  if pinned_version "$candidate"; then
    tool=$candidate
    break
  fi
  command -v "$candidate" >/dev/null 2>&1 &&
    seen+=("$candidate is $("$candidate" --version | sed -n 's/.*version \([^ ]*\).*/\1/p' | head -n 1)")
done
if [ -z "$tool" ]; then
  others=
  [ ${#seen[@]} -eq 0 ] || others=" (${seen[*]})"
  if [ "${CI:-}" = true ]; then
    echo "FAIL: format: clang-format $pinned not found$others; scripts/setup.sh installs clang-format-19" >&2
    exit 1
  fi
  echo "format: clang-format $pinned not found$others; scripts/setup.sh installs clang-format-19: formatting NOT checked" >&2
  exit 0
fi

cd "$root"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
if [ "$mode" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" -i --style=file
  echo "format: ${#files[@]} files formatted with $("$tool" --version | sed 's/.*version //')"
  exit 0
fi

# differing_lines FILE: how many lines the formatter would change in FILE.
differing_lines() {
  "$tool" --style=file "$1" | diff "$1" - | grep -c '^[<>]' || true
}
export -f differing_lines
export tool
bad=0
lines=0
while read -r n file; do
  [ "$n" -gt 0 ] || continue
  [ "$mode" = --report ] || echo "format: $file: $n lines of diff"
  bad=$((bad + 1))
  lines=$((lines + n))
done < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -I{} bash -c 'echo "$(differing_lines "$1") $1"' _ {} | sort -k2)
if [ "$bad" -eq 0 ]; then
  echo "format: all ${#files[@]} C++ files as .clang-format says"
  exit 0
fi
echo "format: $bad of ${#files[@]} C++ files differ from .clang-format ($lines lines of diff); bash scripts/format.sh --fix rewrites them"
[ "$mode" = --report ] && exit 0
exit 1
