#!/usr/bin/env bash
# The formatting of every tracked C++ file against .clang-format.
#   bash scripts/format.sh --check    lists the files that differ; fails if any does
#   bash scripts/format.sh --fix      rewrites them in place
#   bash scripts/format.sh --report   says how many files and lines would change,
#                                     but does not fail
# Pinned to clang-format 14 (Debian 12's clang-format-14; CLANG_FORMAT names
# another binary): versions lay out the same options differently, so a check
# that took whatever clang-format is installed would pass on one machine and
# fail on the next. Where clang-format 14 is missing (Debian 13 ships 19
# only) the check says so and is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:---check}
case $mode in
  --check | --fix | --report) ;;
  *) echo "usage: format.sh [--check | --fix | --report]" >&2; exit 2 ;;
esac

tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 &&
       "$candidate" --version | grep -qE 'version 14\.'; then
      tool=$candidate
      break
    fi
  done
fi
if [ -z "$tool" ]; then
  echo "format: clang-format 14 not found (scripts/setup.sh installs clang-format-14 where Debian has it): formatting not checked"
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
