#!/usr/bin/env bash
# The world is the same on every processor and compiler we ship for: builds
# quarrow-world with GCC and Clang for x86-64, for 64-bit Arm (run under
# qemu-aarch64), for 32-bit x86 and for wasm32 with Emscripten (run under
# node, as the browser runs the game), runs every walk of tests/tools/walks.txt
# on each, and compares the output byte for byte with the GCC x86-64 build.
# The GCC build is configured as on a machine without SDL, SDL_ttf, OpenGL
# or fonts: the world and the inspector need none of them.
#   usage: scripts/cross-check.sh [BUILD_ROOT]   (default: build-world)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-world}
jobs=$(nproc)
walks=$root/tests/tools/walks.txt
fail() { echo "FAIL: $*" >&2; exit 1; }

# The builds are the world presets of CMakePresets.json (world, world-clang,
# world-arm64, world-i686), configured into BUILD_ROOT/NAME.
configure() {  # name, preset
  cmake --preset "$2" -B "$out/$1" >"$out/$1.configure.log" 2>&1 \
    || { cat "$out/$1.configure.log" >&2; fail "$1: configure failed"; }
}
mkdir -p "$out"
cd "$root"
configure gcc world
if grep -qE '^QUARROW_FONT_SOURCE|^SDL_|^OPENGL_' "$out/gcc/CMakeCache.txt"; then
  fail "gcc: configuring the world alone looked for SDL, OpenGL or a font"
fi
# World code reaches the platform only through hooks: no file the world-only
# build compiles, nor a project header one of them reaches, includes an SDL,
# SDL_ttf, GL or Emscripten header (the check of the test world_platformHeaders).
world_files=$(python3 -c 'import json, sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' \
                "$out/gcc/compile_commands.json")
# shellcheck disable=SC2086 # one file a word
python3 "$root/tests/tools/world-headers.py" "$root" $world_files >&2 || fail "world files include platform headers"
configure clang world-clang
configure arm64 world-arm64
configure i686 world-i686
# Debian's Emscripten (bash scripts/web.sh installs it); its tools need
# Debian's node modules, which a node from elsewhere does not look for: the
# configure step, the build and the walks all run them.
command -v emcmake >/dev/null 2>&1 || fail "wasm: no emcmake (install emscripten: bash scripts/web.sh does)"
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
configure wasm world-wasm
# Every file compiled with the world's floating-point flags, and for 32-bit
# x86 with SSE2 arithmetic too (from the compile databases).
for b in gcc clang arm64 wasm; do
  python3 "$root/tests/tools/fp-flags.py" "$out/$b/compile_commands.json" >/dev/null || fail "$b: floating-point flags"
done
python3 "$root/tests/tools/fp-flags.py" "$out/i686/compile_commands.json" -ffp-contract=off -fno-fast-math \
  -msse2 -mfpmath=sse >/dev/null || fail "i686: the world is not compiled for SSE2 arithmetic"

builds=(gcc clang arm64 i686 wasm)
pids=()
for b in "${builds[@]}"; do
  cmake --build "$out/$b" --target quarrow-world -j "$(( (jobs + 4) / 5 ))" >"$out/$b.build.log" 2>&1 &
  pids+=($!)
done
for i in "${!builds[@]}"; do
  wait "${pids[$i]}" || { cat "$out/${builds[$i]}.build.log" >&2; fail "${builds[$i]}: build failed"; }
done
grep -qi 'warning' "$out"/*.build.log && { grep -i -A3 'warning' "$out"/*.build.log >&2; fail "warnings"; }

runner() {  # how to run a build's program (the wasm build's quarrow-world runs node itself)
  case $1 in
    arm64) echo qemu-aarch64 ;;
    *) echo "" ;;
  esac
}

# Every walk on every build, in parallel; each writes walk-N.json.
run_walks() {  # build
  local b=$1 n=0 line
  local run
  run=$(runner "$b")
  mkdir -p "$out/$b/walks"
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '' | '#'*) continue ;; esac
    n=$((n + 1))
    read -r -a args <<<"$line"
    (cd "$root" && $run "$out/$b/quarrow-world" "${args[@]}") >"$out/$b/walks/walk-$n.json" \
      || { echo "FAIL: $b: walk $n ($line) failed" >&2; return 1; }
  done <"$walks"
}
pids=()
for b in "${builds[@]}"; do
  run_walks "$b" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ "$status" -eq 0 ] || fail "a walk failed"

n=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  n=$((n + 1))
  [ -s "$out/gcc/walks/walk-$n.json" ] || fail "walk $n ($line): no output"
  for b in "${builds[@]:1}"; do
    cmp -s "$out/gcc/walks/walk-$n.json" "$out/$b/walks/walk-$n.json" \
      || fail "walk $n ($line): $b differs from gcc"
  done
done <"$walks"
echo "cross-check passed: $n walks byte-identical on ${builds[*]}"
