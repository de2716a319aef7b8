#!/usr/bin/env bash
# sdl-kind.sh [BINARY]: prints which SDL 1.2 a program would run on, "classic"
# or "compat" (sdl12-compat, the SDL 1.2 API over SDL 2), with the current
# LD_LIBRARY_PATH. With BINARY it asks the loader which libSDL-1.2.so.0 that
# binary resolves; without, the one the loader finds by name. The answer
# comes from the library itself: sdl12-compat reports 1.2.50 or later,
# classic SDL 1.2 ended at 1.2.15.
set -euo pipefail
library=libSDL-1.2.so.0
if [ $# -ge 1 ]; then
  library=$(ldd "$1" | awk '$1 == "libSDL-1.2.so.0" && $2 == "=>" { print $3 }')
  [ -n "$library" ] && [ "$library" != "not" ] || { echo "sdl-kind: $1 does not resolve libSDL-1.2.so.0" >&2; exit 1; }
fi
python3 - "$library" <<'PY'
import ctypes, sys
try:
    sdl = ctypes.CDLL(sys.argv[1])
except OSError as e:
    sys.stderr.write("sdl-kind: cannot load %s: %s\n" % (sys.argv[1], e))
    sys.exit(1)
sdl.SDL_Linked_Version.restype = ctypes.POINTER(ctypes.c_uint8 * 3)
major, minor, patch = sdl.SDL_Linked_Version().contents
print("compat" if (major, minor) == (1, 2) and patch >= 50 else "classic")
PY
