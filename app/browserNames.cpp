// Emscripten's private JavaScript names that the browser build leans on, in
// one list, each with the reason it is needed; and the check, made once the
// first frame is drawn, that this build's Emscripten has them.
//
// The game was made with Emscripten 3.1.6 (Debian 12) and 3.1.69 (Debian 13);
// cmake/web.cmake warns when it builds with any other. Emscripten may
// rename what it does not document between versions, and a renamed field
// does not fail: the game draws on with a wrong picture (a GLImmediate field
// renamed once made the picture test report "18.33 % of the pixels differ",
// which names no cause). So the game looks for each name, that it is there,
// not what it holds, and a missing one ends the game with one message that
// names it, on stderr, which the page shows and puts in the console.
//
// Public parts of Emscripten's runtime (Module, HEAP32, UTF8ToString,
// stringToUTF8, lengthBytesUTF8, _malloc, the EM_JS and EM_ASM macros) are
// documented and are not listed.
#include "app/browserNames.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUARROW_EMSCRIPTEN_VERSION
#define QUARROW_EMSCRIPTEN_VERSION "unknown"
#endif

// The names, and which are missing, as "a, b" (malloc'ed), or 0 when all
// are there. Each entry is [name, present()]. A page may set a function
// quarrowBeforeNameCheck, called first: the browser tests take a name away
// there, to see the message.
//
// Not in the list, since it is a behaviour rather than a name: Emscripten's
// Browser.createContext asks for WebGL 2 where `typeof
// WebGL2RenderingContext != "undefined"`, and web/page.js sets
// WebGL2RenderingContext to undefined in a browser that refuses WebGL 2, to
// have it ask for WebGL 1. The picture test with WebGL 2 refused guards it
// (tests/web/browser.test.js).
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(char*, missingEmscriptenNames, (), {
  if (typeof quarrowBeforeNameCheck == 'function') quarrowBeforeNameCheck();
  var names = [
    // The GL emulation's immediate-mode state. render/browserCorners.cpp
    // resets these two before each draw from a buffer object: where the last
    // draw from client memory started its GL_QUADS (the emulation makes this
    // field at its first draw, hence the check after the first frame), and
    // the buffer it compares with to skip setting the vertex attributes up.
    ['GLImmediate.firstVertex', function() { return typeof GLImmediate == 'object' && 'firstVertex' in GLImmediate; }],
    ['GLImmediate.lastArrayBuffer', function() { return typeof GLImmediate == 'object' && 'lastArrayBuffer' in GLImmediate; }],
    // app/browserPlatform.cpp: a timedemo pass yields to the page through a
    // message, not a timeout, by suspending the loop with ASYNCIFY's own
    // handleSleep (browserYield)...
    ['Asyncify.handleSleep', function() { return typeof Asyncify == 'object' && typeof Asyncify.handleSleep == 'function'; }],
    // ... whose wake-up lets the game's exit(), an ExitStatus thrown
    // through it, pass as the end it is, not as a fault of the page ...
    ['ExitStatus', function() { return typeof ExitStatus == 'function'; }],
    // ... and which sets fences on the WebGL context the emulation draws
    // with, to keep a timedemo from running ahead of the GPU process.
    ['GLctx', function() { return typeof GLctx == 'object' && GLctx !== null; }],
    // app/browserPlatform.cpp: TTF_WasInit, which Emscripten's SDL_ttf
    // lacks, asks whether the font library was started.
    ['SDL.ttfContext', function() { return typeof SDL == 'object' && 'ttfContext' in SDL; }],
  ];
  var missing = [];
  for (var i = 0; i < names.length; ++i) {
    var present = false;
    try {
      present = names[i][1]();
    } catch (e) {
      present = false;
    }
    if (!present) missing.push(names[i][0]);
  }
  if (missing.length == 0) return 0;
  var text = missing.join(', ');
  var n = lengthBytesUTF8(text) + 1;
  var p = _malloc(n);
  stringToUTF8(text, p, n);
  return p;
});
// clang-format on

void checkEmscriptenNames() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  char* missing = missingEmscriptenNames();
  if (missing == nullptr) return;
  std::fprintf(stderr,
               "quarrow: this build's Emscripten (%s) has no %s, which the game needs (app/browserNames.cpp says "
               "why); it was made with Emscripten 3.1.6 and 3.1.69\n",
               QUARROW_EMSCRIPTEN_VERSION, missing);
  std::free(missing);
  std::exit(1);
}
