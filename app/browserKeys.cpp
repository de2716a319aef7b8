// The browser's stand-in for app/playerKeys.cpp and render/overlay.cpp.
// The desktop's overlays are drawn with GL calls the browser's GL emulation
// does not have (glDrawPixels, glRasterPos2i, glPushAttrib), so the page
// draws the help, the "Paused" sign and the notices in its own HTML over
// the canvas (web/page.js), and keeps the keys itself: H the help, P the
// pause (no pass runs while the page says so, app/browserPlatform.cpp), F2
// a screenshot (the browser keeps F1 and F12). The game's side is to hand
// the page the desktop's help text (render/helpText.h), to tell it, once a
// frame is drawn, the mode the help names, and to let it take the
// screenshot then: a WebGL canvas is cleared once the browser has shown it,
// so its picture can only be read before the loop yields.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/gameState.h"
#include "app/playerKeys.h"
#include "input/requests.h"
#include "render/frame.h"
#include "render/helpText.h"
#include "render/overlay.h"

// The page's Module.quarrowFrameDrawn (web/page.js), if it has one.
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(void, browserFrameDrawn, (), {
  if (Module.quarrowFrameDrawn) Module.quarrowFrameDrawn();
});
EM_JS(void, browserHelpRow, (const char* input, const char* walking, const char* editing, const char* object), {
  if (Module.quarrowHelpRow) {
    Module.quarrowHelpRow([UTF8ToString(input), UTF8ToString(walking), UTF8ToString(editing), UTF8ToString(object)]);
  }
});
EM_JS(void, browserKeyUse, (const char* key, const char* does), {
  if (Module.quarrowKeyUse) Module.quarrowKeyUse(UTF8ToString(key), UTF8ToString(does));
});
EM_JS(void, browserHelpTitle, (const char* title), {
  if (Module.quarrowHelpTitle) Module.quarrowHelpTitle(UTF8ToString(title));
});
EM_JS(void, browserNotice, (const char* text, double seconds, int warning), {
  if (Module.quarrowNotice) Module.quarrowNotice(UTF8ToString(text), seconds, warning !== 0);
});
// clang-format on

static int titledMode = -1;  // the mode the page's help title names

void startPlayerKeys(bool) {
  for (const ControlRow& row : helpRows) browserHelpRow(row.input, row.walking, row.editing, row.object);
  // The page's key table: the keys of the one list that act in the page.
  for (const KeyUse& k : allKeys) {
    if (k.where & InPage) browserKeyUse(k.key, k.does);
  }
  titledMode = -1;
}

// The page has the keys; Emscripten's SDL reports none of the requests.
void planOverlays() { takeRequests(); }

bool afterFrameShown(const volatile std::sig_atomic_t&) { return true; }

// On stderr too, which the page puts in the console.
void showNotice(const std::string& text, double seconds, bool warning) {
  std::fprintf(stderr, "quarrow: %s\n", text.c_str());
  browserNotice(text.c_str(), seconds, warning ? 1 : 0);
}

void stopPlayerKeys() {}

// Called by the frame after the scene, before the flush: the canvas holds
// the whole picture here, and is not yet cleared.
// The page draws the overlays; the frame's plan carries only what the page
// is told of.
OverlayFrame planOverlayFrame(int mode, int width, int height) {
  OverlayFrame frame;
  frame.mode = mode;
  frame.width = width;
  frame.height = height;
  return frame;
}

void drawOverlays(const OverlayFrame& frame) {
  const int mode = shownMode(frame.mode);
  if (mode != titledMode) {
    browserHelpTitle((std::string(helpTitle) + helpModeNames[mode]).c_str());
    titledMode = mode;
  }
  browserFrameDrawn();
}

// The page's calm setting (its toggle, C, and what it remembers) reaches the
// picture through these: Module._quarrowSetCalm(1 or 0) at any time between
// passes, Module._quarrowCalm() to read it back. `--calm` in the arguments
// starts with it, as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE void quarrowSetCalm(int on) { setCalmPicture(on != 0); }
extern "C" EMSCRIPTEN_KEEPALIVE int quarrowCalm() { return calmPicture() ? 1 : 0; }

// The page's saves are still to be built; the desktop's F5 is not its key.
bool takeSaveRequest() { return false; }
