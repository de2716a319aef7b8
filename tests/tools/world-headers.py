#!/usr/bin/env python3
"""world-headers.py ROOT SOURCE...: no file the world library compiles, and
no header of the project that one of them includes (directly or through
other project headers), includes an SDL, SDL_ttf, GL, GLU, EGL, X11 or
Emscripten header. The world reaches the platform only through the hooks
of app/gameState.h; a platform header in it would tie the inspector, the
cross-check and the tests to a platform.

Each SOURCE is a path relative to ROOT or absolute (CMake hands over the
world library's and the inspector's sources). A project include
("app/gameState.h") is looked for beside the including file, then under
ROOT; one found in neither is a generated header or a system one and is
not followed. Every #include line counts, whatever #if it sits under: a
platform header behind a condition is still one.

world-headers.py --self-test: the check on a small tree made for it, one
file clean and one with a platform header two project headers down.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Header names of the platform: SDL's and SDL_ttf's (<SDL/SDL.h>, <SDL.h>,
# <SDL_ttf.h>), GL's and GLU's (<GL/gl.h>, <GLES2/...>, <EGL/...>), X11's
# and Emscripten's (<emscripten.h>, <emscripten/html5.h>).
PLATFORM = re.compile(r"^(SDL[/_.]|SDL$|GL/|GLES\d*/|EGL/|X11/|emscripten[/.]|emscripten$)", re.IGNORECASE)


def includes(path):
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                found.append((number, m.group(1), m.group(2)))
    return found


def resolve(name, including, root):
    for base in (os.path.dirname(including), root):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate) and candidate.startswith(root + os.sep):
            return candidate
    return None


def check(root, sources):
    """Returns the lines that name each leak, with the chain of includes that reaches it."""
    root = os.path.normpath(os.path.abspath(root))
    leaks = []
    seen = {}  # file -> the chain that first reached it
    stack = []
    for source in sources:
        path = os.path.normpath(source if os.path.isabs(source) else os.path.join(root, source))
        if not os.path.isfile(path):
            leaks.append("%s: no such file" % source)
            continue
        if path not in seen:
            seen[path] = [os.path.relpath(path, root)]
            stack.append(path)
    while stack:
        path = stack.pop()
        chain = seen[path]
        for number, quote, name in includes(path):
            if PLATFORM.match(name):
                where = "%s:%d" % (os.path.relpath(path, root), number)
                via = " (through %s)" % " -> ".join(chain) if len(chain) > 1 else ""
                leaks.append("%s includes %s%s%s%s" % (where, "<" if quote == "<" else '"', name,
                                                     ">" if quote == "<" else '"', via))
                continue
            if quote != '"':
                continue
            header = resolve(name, path, root)
            if header is not None and header not in seen:
                seen[header] = chain + [os.path.relpath(header, root)]
                stack.append(header)
    return sorted(set(leaks)), len(seen)


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "world/clean.cpp": '#include <cstdio>\n#include "world/clean.h"\n',
            "world/clean.h": "#pragma once\n#include <cstdint>\n",
            "world/leaky.cpp": '#include "world/middle.h"\n',
            "world/middle.h": '#pragma once\n#include "other/deep.h"\n',
            "other/deep.h": "#pragma once\n#ifdef __EMSCRIPTEN__\n#  include <emscripten.h>\n#endif\n",
            "plat/window.cpp": "#include <SDL/SDL.h>\n#include <GL/gl.h>\n",
        }
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        failures = []
        leaks, _ = check(root, ["world/clean.cpp"])
        if leaks:
            failures.append("a clean file was reported: %s" % leaks)
        leaks, _ = check(root, ["world/clean.cpp", "world/leaky.cpp"])
        if len(leaks) != 1 or "other/deep.h:3 includes <emscripten.h>" not in leaks[0] \
                or "world/leaky.cpp -> world/middle.h -> other/deep.h" not in leaks[0]:
            failures.append("the leak two headers down was not reported with its chain: %s" % leaks)
        leaks, _ = check(root, ["plat/window.cpp"])
        if len(leaks) != 2:
            failures.append("both platform headers of a file should be reported: %s" % leaks)
        for name in ["SDL/SDL.h", "SDL.h", "SDL_ttf.h", "GL/glu.h", "GLES2/gl2.h", "EGL/egl.h", "X11/Xlib.h",
                     "emscripten.h", "emscripten/html5.h"]:
            if not PLATFORM.match(name):
                failures.append("%s is not taken for a platform header" % name)
        for name in ["cstdint", "GLOBAL.h", "sdlSource.h", "render/glState.h", "emscriptenish.h"]:
            if PLATFORM.match(name):
                failures.append("%s is taken for a platform header" % name)
        if failures:
            sys.exit("FAIL: " + "\nFAIL: ".join(failures))
        print("world-headers: the check finds a leak through headers and passes a clean file")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[0])
    root, sources = sys.argv[1], sys.argv[2:]
    leaks, files = check(root, sources)
    if leaks:
        sys.exit("world code includes platform headers:\n  " + "\n  ".join(leaks))
    print("world-headers: %d sources and the %d project headers they reach include no platform header"
          % (len(sources), files - len(sources)))


main()
