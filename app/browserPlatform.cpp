// The browser's stand-in for app/fontFile.cpp, app/pace.cpp and
// app/screenshot.cpp, and the SDL entry points Emscripten's SDL lacks or
// has otherwise.
#include <SDL/SDL_ttf.h>
#include <emscripten.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/pace.h"
#include "app/screenshot.h"
#include "app/stateDigest.h"

const char* const fontFileName = "SCRIPTBL.TTF";

// Emscripten's SDL_ttf draws with the page's fonts: TTF_OpenFont takes its
// argument for the name of a CSS font family, not a file. The page loads
// "SCRIPTBL.TTF" from its own folder as the family "SCRIPTBL" before main
// runs (web/page.js); what went wrong, if anything, it leaves in
// Module.quarrowFontError.
EM_JS(char*, browserFontError, (), {
  var e = Module.quarrowFontError;
  if (e === undefined) return 0;
  var n = lengthBytesUTF8(e) + 1;
  var p = _malloc(n);
  stringToUTF8(e, p, n);
  return p;
});

TTF_Font* openFontFile(int pointSize, std::string& failure) {
  if (char* error = browserFontError()) {
    failure = std::string("cannot load the font file \"") + fontFileName + "\" of the page: " + error;
    free(error);
    return nullptr;
  }
  return TTF_OpenFont("SCRIPTBL", pointSize);
}

std::string installedFontPath(const std::string&) { return std::string(); }

extern "C" int TTF_WasInit() { return EM_ASM_INT({ return SDL.ttfContext ? 1 : 0; }); }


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
// While the page says the game is paused (Pointer Lock lost), no pass runs.
// The page may also hold the game after a given pass (holdAfterPass), for a
// test or a benchmark to look at that pass's world.
EM_JS(int, browserPaused, (), {
  var input = Module.quarrowInput;
  return input.paused || (input.holdAfterPass > 0 && input.passes >= input.holdAfterPass) ? 1 : 0;
});

static double millisecondsSince(const timespec& then) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - then.tv_sec) * 1e3 + double(now.tv_nsec - then.tv_nsec) / 1e6;
}

// A timedemo does not sleep, but lets the page draw each picture: a page
// that never yields shows nothing, and handles no event. (Yielding only once
// a display frame was tried: the passes around each yield grew longer, and
// the timedemo was no faster.)
void waitForNextPass(const timespec& passStart, bool timed) {
  if (timed) {
    emscripten_sleep(0);
    return;
  }
  const double spent = millisecondsSince(passStart);
  emscripten_sleep(spent < 50 ? unsigned(50 - spent + 0.5) : 0);
  while (browserPaused()) emscripten_sleep(50);
}

// What the page can learn of the world between two passes (the browser tests
// and benchmark read it): a JSON object of the digest, the player's place and
// shape, the interaction mode and the level. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarrowWorldState() {
  static char line[256];
  std::snprintf(line, sizeof line,
                "{\"digest\":\"%016" PRIx64 "\",\"playerX\":%.9g,\"playerZ\":%.9g,\"shapeSeed\":%d,"
                "\"mode\":%d,\"level\":%d}",
                worldDigest(), double(playerX), double(playerZ), playerShapeSeed, interactionMode, level);
  return line;
}

// A screenshot is a download of a PNG file the page makes from the pixels
// (no libpng in the browser): "quarrow-YYYYMMDD-HHMMSS.png" in the player's
// downloads, as the browser names and places downloads.
EM_JS(void, downloadPicture, (const uint8_t* rgba, int width, int height, const char* name), {
  var canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  var context = canvas.getContext('2d');
  var image = context.createImageData(width, height);
  var row = width * 4;
  for (var y = 0; y < height; ++y)  // GL's rows go from the bottom up
    image.data.set(HEAPU8.subarray(rgba + (height - 1 - y) * row, rgba + (height - y) * row), y * row);
  context.putImageData(image, 0, 0);
  var fileName = UTF8ToString(name);
  canvas.toBlob(function (blob) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }, 'image/png');
});

std::string picturesFolder() { return std::string("your downloads"); }

std::string screenshotName(long long when, int number) {
  const time_t t = time_t(when);
  struct tm local;
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "quarrow-%Y%m%d-%H%M%S", &local);
  return std::string(name) + (number > 1 ? "-" + std::to_string(number) : std::string()) + ".png";
}

bool saveScreenshot(const std::vector<uint8_t>& rgba, int width, int height, const std::string& folder,
                    long long when, std::string* path, std::string* error) {
  if (rgba.size() < size_t(width) * size_t(height) * 4) {
    *error = "no picture";
    return false;
  }
  const std::string name = screenshotName(when, 1);
  downloadPicture(rgba.data(), width, height, name.c_str());
  *path = folder + "/" + name;
  return true;
}
