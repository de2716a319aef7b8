// The real game's input source. The only file of the input subsystem that
// talks to SDL.
//
// The game's walking was made on classic SDL 1.2 on X11, and what it does
// with the pointer depends on the exact relative motions that library
// reports. sdl12-compat, which newer systems install as their SDL 1.2,
// reports some of them differently: the motion caused by SDL_WarpMouse comes
// with a relative motion of (0, 0), and so does the very first motion event
// (classic SDL measures it from (0, 0), so it carries the pointer's absolute
// position, the push that walks the player into the first goals at start-up).
// On sdl12-compat the relative motions are therefore rebuilt from the
// absolute positions exactly as classic SDL computes them: the position
// clamped to the window, minus the previous clamped position (starting from
// (0, 0)), and an event that moves nothing is dropped. A pointer that leaves
// the window is another such case: classic SDL reports no motion for it and
// keeps the last position inside as the pointer's; sdl12-compat reports a
// motion to the window's edge, followed by the loss of the mouse focus. That
// motion is dropped, and the pointer's position is the one classic SDL would
// hold. On the classic library the events are passed on untouched.
#include "input/sdlSource.h"

#include <SDL/SDL.h>

#include "app/gameState.h"
#include "input/inputSource.h"

// SDL key codes of the bound keys, bit by bit of the held-key mask.
static const SDLKey boundKeyCodes[boundKeyCount] = {
    SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN, SDLK_UP, SDLK_MINUS, SDLK_0, SDLK_SPACE, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_ESCAPE,
};

// sdl12-compat reports itself as 1.2.50 or later; classic SDL 1.2 ended at 1.2.15.
const int firstCompatPatch = 50;

static bool compat = false;
// Where classic SDL would say the pointer last was, for rebuilding motions.
static int lastX = 0, lastY = 0;

void startSdlInput() {
  const SDL_version* linked = SDL_Linked_Version();
  compat = linked != nullptr && linked->major == 1 && linked->minor == 2 && linked->patch >= firstCompatPatch;
  lastX = lastY = 0;
}

bool sdlIsCompat() { return compat; }

// sdl12-compat's report of the pointer leaving the window: a motion event
// right before the loss of the mouse focus.
static bool leavesWindow(const SDL_Event& next) {
  return next.type == SDL_ACTIVEEVENT && (next.active.state & SDL_APPMOUSEFOCUS) && !next.active.gain;
}

static int clampTo(int value, int size) { return value < 0 ? 0 : value >= size ? size - 1 : value; }

// Where classic SDL would say the pointer is once the events waiting now are
// taken: the last one of them that it would report, else where it was.
static void classicPointer(int* x, int* y) {
  static SDL_Event waiting[1024];
  const int n = SDL_PeepEvents(waiting, 1024, SDL_PEEKEVENT, SDL_ALLEVENTS);
  *x = lastX;
  *y = lastY;
  for (int i = 0; i < n; ++i) {
    if (waiting[i].type != SDL_MOUSEMOTION || (i + 1 < n && leavesWindow(waiting[i + 1]))) continue;
    *x = clampTo(waiting[i].motion.x, screenWidth);
    *y = clampTo(waiting[i].motion.y, screenHeight);
  }
}

static void beginSdlPass(int* pointerX, int* pointerY, uint8_t* buttons) {
  SDL_PumpEvents();
  SDL_GetMouseState(pointerX, pointerY);
  if (compat) classicPointer(pointerX, pointerY);
  // Only the mask is used: the relative outputs are SDL's own running totals.
  int unusedX = 0, unusedY = 0;
  *buttons = SDL_GetRelativeMouseState(&unusedX, &unusedY);
}

// Classic SDL's relative motion for an event at (x, y); false when classic
// SDL would not have reported it at all.
static bool rebuildMotion(MotionEvent* m) {
  const int x = clampTo(m->x, screenWidth), y = clampTo(m->y, screenHeight);
  m->xrel = x - lastX;
  m->yrel = y - lastY;
  m->x = x;
  m->y = y;
  lastX = x;
  lastY = y;
  return m->xrel != 0 || m->yrel != 0;
}

static bool nextSdlMotion(MotionEvent* motion) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type != SDL_MOUSEMOTION) continue;
    motion->x = event.motion.x;
    motion->y = event.motion.y;
    motion->xrel = event.motion.xrel;
    motion->yrel = event.motion.yrel;
    if (!compat) return true;
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1 && leavesWindow(next)) continue;
    if (rebuildMotion(motion)) return true;
  }
  return false;
}

static void warpSdlPointer(int x, int y) { SDL_WarpMouse(Uint16(x), Uint16(y)); }

static uint16_t heldSdlKeys() {
  const Uint8* keys = SDL_GetKeyState(nullptr);
  uint16_t held = 0;
  for (int k = 0; k < boundKeyCount; ++k) {
    if (keys[boundKeyCodes[k]]) held = uint16_t(held | (1u << k));
  }
  return held;
}

static const InputSource sdlSource = {beginSdlPass, nextSdlMotion, warpSdlPointer, heldSdlKeys};

const InputSource* sdlInputSource() { return &sdlSource; }
