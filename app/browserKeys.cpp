// The browser's stand-in for app/playerKeys.cpp and render/overlay.cpp.
// The overlays (the help, the pause's picture, the notices) are drawn with
// GL calls the browser's GL emulation does not have (glDrawPixels,
// glRasterPos2i, glPushAttrib), so the page has none of them: the player's
// requests are dropped, and a notice (the recording's, when it stops) goes
// to stderr, which the page shows and puts in the console.
#include <cstdio>

#include "app/playerKeys.h"
#include "input/requests.h"
#include "render/overlay.h"

void startPlayerKeys(bool) {}

void planOverlays() { takeRequests(); }

bool afterFrameShown(const volatile std::sig_atomic_t&) { return true; }

void showNotice(const std::string& text, double, bool) {
  std::fprintf(stderr, "quarrow: %s\n", text.c_str());
}

void stopPlayerKeys() {}

void drawOverlays() {}
