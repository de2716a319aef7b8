// The browser's stand-in for app/fontFile.cpp and app/pace.cpp, and the
// SDL_ttf entry point Emscripten's SDL_ttf lacks.
#include <SDL/SDL_ttf.h>
#include <emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/browserNames.h"
#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/pace.h"
#include "demo/stateDigest.h"

const char* const fontFileName = "SCRIPTBL.TTF";

// Emscripten's SDL_ttf draws with the page's fonts: TTF_OpenFont takes its
// argument for the name of a CSS font family, not a file. The page loads
// "SCRIPTBL.TTF" from its own folder as the family "SCRIPTBL" before main
// runs (web/page.js); what went wrong, if anything, it leaves in
// Module.quarrowFontError.
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(char*, browserFontError, (), {
  var e = Module.quarrowFontError;
  if (e === undefined) return 0;
  var n = lengthBytesUTF8(e) + 1;
  var p = _malloc(n);
  stringToUTF8(e, p, n);
  return p;
});
// clang-format on

TTF_Font* openFontFile(int pointSize, std::string& failure) {
  if (char* error = browserFontError()) {
    failure = std::string("cannot load the font file \"") + fontFileName + "\" of the page: " + error;
    free(error);
    return nullptr;
  }
  return TTF_OpenFont("SCRIPTBL", pointSize);
}

std::string installedFontPath(const std::string&) { return std::string(); }

extern "C" int TTF_WasInit() {
  return EM_ASM_INT({ return SDL.ttfContext ? 1 : 0; });
}

// The loop waits with ASYNCIFY: emscripten_sleep hands control to the
// browser, which runs its events and draws the canvas, and the loop carries
// on where it was. The loop of app/game.cpp thus stays the one the desktop
// runs, pass for pass; a main-loop callback would have meant cutting it (and
// start-up, demo playback, the hold and the reports around it) into a
// second, callback-shaped copy of the game.
//
// The pace is counted from each pass's start, so that a pass's work does not
// add to the 50 ms, as on the desktop where the drawing overlaps the sleep.
// A pass that took 50 ms or more still yields once, for the page to draw.
// While the page says the game is paused (Pointer Lock lost, or P), no pass
// runs; Escape held or tapped in a paused demo lets the loop go on to stop
// it, with no further pass. The page may also hold the game after a given pass
// (holdAfterPass), for a test or a benchmark to look at that pass's world.
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(int, browserPaused, (), {
  var input = Module.quarrowInput;
  if (input.escape || (input.tappedKeys & (1 << 9))) return 0;
  return input.paused || (input.holdAfterPass > 0 && input.passes >= input.holdAfterPass) ? 1 : 0;
});
// clang-format on

static double millisecondsSince(const timespec& then) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - then.tv_sec) * 1e3 + double(now.tv_nsec - then.tv_nsec) / 1e6;
}

// A timedemo does not sleep, but lets the page draw each picture: a page
// that never yields shows nothing, and handles no event. (Yielding only once
// a display frame was tried: the passes around each yield grew longer, and
// the timedemo was no faster.) It yields through a message to itself, not
// emscripten_sleep(0): that is a setTimeout, and a browser holds a timeout
// set from a timeout's callback, five deep or more, for at least 4 ms, which
// every timedemo pass then spent waiting with nothing to do.
//
// Nor may a timedemo run far ahead of the browser's GPU process. A pass
// sends its frame faster than a software GPU process can draw it, and a page
// that ran ahead piled up frames until the browser stopped it for up to a
// second at a time to catch up. So each timed pass ends with a fence, and
// the next pass waits, yielding, while more than `framesAhead` of them are
// not yet passed. Measured in the walk timedemo: with 1 or 2 frames ahead
// the GPU process waits for the page (52 and 57 passes/s), with 8 the
// longest pass grew to 120 ms; 5 gave 72 passes/s and 74 ms. Fences come
// with WebGL 2; with WebGL 1 the pass only yields.
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(void, browserYield, (), {
  var framesAhead = 5;
  Asyncify.handleSleep(function(wakeUp) {
    var y = Module.quarrowYield;
    if (!y) {
      y = Module.quarrowYield = { channel: new MessageChannel(), fences: [], step: null };
      y.channel.port1.onmessage = function() { y.step(); };
    }
    y.step = function() {
      while (y.fences.length > 0 && GLctx.getSyncParameter(y.fences[0], GLctx.SYNC_STATUS) == GLctx.SIGNALED)
        GLctx.deleteSync(y.fences.shift());
      if (y.fences.length > framesAhead) {
        // Looked at again in a millisecond, not at once: the GPU process
        // needs the core more than the page. (A timeout set from a
        // message, not from a timeout, is not held for 4 ms.)
        setTimeout(function() { y.channel.port2.postMessage(0); }, 1);
        return;
      }
      // As emscripten_sleep's own wake-up does: the game's end unwinds
      // through here, and is no error of the page.
      try {
        wakeUp();
      } catch (e) {
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
    };
    if (GLctx.fenceSync) {
      y.fences.push(GLctx.fenceSync(GLctx.SYNC_GPU_COMMANDS_COMPLETE, 0));
      GLctx.flush();
    }
    y.channel.port2.postMessage(0);
  });
});
// clang-format on

void waitForNextPass(const timespec& passStart, bool timed) {
  checkEmscriptenNames();  // once, now that the first frame is drawn
  if (timed) {
    browserYield();
    return;
  }
  const double spent = millisecondsSince(passStart);
  const double period = passPeriodMilliseconds;
  emscripten_sleep(spent < period ? unsigned(period - spent + 0.5) : 0);
  while (browserPaused()) emscripten_sleep(passPeriodMilliseconds);
}

// What the page can learn of the world between two passes (the browser tests
// and benchmark read it): a JSON object of the digest, the player's place and
// shape, the interaction mode, the level and the cell under the pointer.
// Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarrowWorldState() {
  static char line[256];
  std::snprintf(line, sizeof line,
                "{\"digest\":\"%016" PRIx64
                "\",\"playerX\":%.9g,\"playerZ\":%.9g,\"shapeSeed\":%d,"
                "\"mode\":%d,\"level\":%d,\"cursorCol\":%d,\"cursorRow\":%d}",
                worldDigest(), double(playerX), double(playerZ), playerShapeSeed, interactionMode, level, cursorCol,
                cursorRow);
  return line;
}
