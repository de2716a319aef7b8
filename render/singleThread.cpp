// The browser's stand-in for render/renderThread.cpp and render/drawPool.cpp.
// A page served from any static host has no SharedArrayBuffer, so no
// threads: the frame is drawn on the one thread, and the browser's GPU
// process rasterises it.
#include "render/browserCorners.h"
#include "render/drawPool.h"
#include "render/renderThread.h"

bool renderThreadWanted() { return false; }
void chooseRenderThread(bool) {}
bool startFrameOnRenderThread(void (*)()) { return false; }
void finishFrameOnRenderThread() {}
bool renderThreadUsed() { return false; }

void planDraws(const MeshDraw*, int) { startFrameCorners(); }
void finishPlannedDraws() {}
bool drawPlanned(const MeshDraw&) { return false; }

// One core: the page has no threads of its own. That also chooses the
// strict frame order (render/frame.h): each pass ends with glFinish and the
// swap, which kept the browser's GPU process from falling behind in bursts.
// Chromium takes glFinish for a flush, though: what keeps a timedemo from
// running ahead of the GPU process is the fence wait in
// app/browserPlatform.cpp.
int usableCores() { return 1; }
