// The browser's stand-in for render/renderThread.cpp and render/drawPool.cpp.
// A page served from any static host has no SharedArrayBuffer, so no
// threads: the frame is drawn on the one thread, in the deferred order, and
// the browser's GPU process rasterises it while the loop waits (app/pace.h).
#include <emscripten.h>

#include "render/drawPool.h"
#include "render/renderThread.h"

bool renderThreadWanted() { return false; }
void chooseRenderThread(bool) {}
bool startFrameOnRenderThread(void (*)()) { return false; }
void finishFrameOnRenderThread() {}
bool renderThreadUsed() { return false; }

void planDraws(const MeshDraw*, int) {}
void finishPlannedDraws() {}
bool drawPlanned(const MeshDraw&) { return false; }

// The cores the page may use, which chooses the frame order (render/frame.h):
// the GPU process works beside the page wherever there is more than one.
EM_JS(int, browserCores, (), { return (typeof navigator !== 'undefined' && navigator.hardwareConcurrency) || 1; });

int usableCores() { return browserCores(); }
