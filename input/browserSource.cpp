// The browser's stand-in for input/sdlSource.cpp: the same interface
// (input/sdlSource.h), the same sequence of pointer motions, buttons and
// keys that classic SDL 1.2 on X11 gives for the same moves of the mouse.
//
// Emscripten's SDL cannot give that: SDL_WarpMouse does nothing in a page,
// and a page only learns how far the mouse moved while it holds Pointer Lock.
// So the page's script (web/page.js, Module.quarrowInput) collects the
// relative motions, the button mask and the held keys between two passes,
// and this file turns them into what classic SDL would have reported:
// - the pointer the world sees starts at the window centre, reported by one
//   motion measured from (0, 0), as classic SDL reports the pointer of a
//   window that opens under it;
// - every move lands on the position clamped to the window, with the motion
//   measured from the previous clamped position; a move that changes nothing
//   is not reported (the pointer stays inside the window, in editing mode too);
// - a warp is reported at the next pass, as one motion from where the
//   pointer was, before the moves made since; a warp to where the pointer
//   already is reports nothing.
// - an absolute entry (a target in game pixels: a finger in editing mode, or
//   a pointer followed by its position where Pointer Lock is refused) is
//   one motion from where the pointer is to the target, clamped, as a warp.
// Touch arrives as these same motions, buttons and keys (web/touch.js), so
// a recording made by touch holds nothing the desktop's could not.
#include <SDL/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "app/gameState.h"
#include "demo/demo.h"
#include "input/inputSource.h"
#include "input/sdlSource.h"

// The page's input since the last call, in `moves` as triples (up to
// `capacity` of them): a relative motion [dx, dy, 0], or an absolute entry
// [x, y, 1], the page's [x, y, true]; the number of triples taken.
// clang-format off
EM_JS(int, takeBrowserMoves, (int* moves, int capacity), {
  var input = Module.quarrowInput;
  var n = Math.min(capacity, input.moves.length);
  for (var i = 0; i < n; ++i) {
    HEAP32[(moves >> 2) + 3 * i] = input.moves[i][0];
    HEAP32[(moves >> 2) + 3 * i + 1] = input.moves[i][1];
    HEAP32[(moves >> 2) + 3 * i + 2] = input.moves[i][2] ? 1 : 0;
  }
  input.moves.splice(0, n);
  return n;
});
// clang-format on
// Counts the passes for the page (Module.quarrowInput.passes).
EM_JS(void, noteBrowserPass, (), { Module.quarrowInput.passes += 1; });
// SDL 1.2's button mask and the bound keys (bits of BoundKey): those down,
// and those pressed and released again since the last reading, which are
// then forgotten (input/inputSource.h).
EM_JS(int, browserButtons, (), {
  var input = Module.quarrowInput;
  var buttons = input.buttons | input.tappedButtons;
  input.tappedButtons = 0;
  return buttons;
});
EM_JS(int, browserKeys, (), {
  var input = Module.quarrowInput;
  var keys = input.keys | input.tappedKeys;
  input.tappedKeys = 0;
  return keys;
});
EM_JS(void, forgetBrowserPresses, (), {
  Module.quarrowInput.tappedKeys = 0;
  Module.quarrowInput.tappedButtons = 0;
});
// Escape while a demo plays (which takes no Pointer Lock, so the page sees
// it): held, or pressed and released since the last look, which is then
// forgotten. A tap shorter than a pass stops the demo as on the desktop.
EM_JS(int, browserEscapeHeld, (), {
  var input = Module.quarrowInput;
  var escapeBit = 1 << 9;
  var tapped = (input.tappedKeys & escapeBit) != 0;
  input.tappedKeys &= ~escapeBit;
  return input.escape || tapped ? 1 : 0;
});

static int pointerX = 0, pointerY = 0;    // the pointer as classic SDL would hold it
static bool started = false;              // the first pass has been reported
static std::vector<MotionEvent> waiting;  // motions of the pass under way
static size_t nextWaiting = 0;
static std::vector<MotionEvent> warps;  // targets of warps, reported next pass

void startSdlInput() {
  pointerX = pointerY = 0;
  started = false;
  waiting.clear();
  warps.clear();
  nextWaiting = 0;
}

bool sdlIsCompat() { return false; }

static int clampTo(int value, int size) { return value < 0 ? 0 : value >= size ? size - 1 : value; }

// A motion to (x, y), clamped, reported unless it moves nothing.
static void moveTo(int x, int y) {
  x = clampTo(x, screenWidth);
  y = clampTo(y, screenHeight);
  if (x == pointerX && y == pointerY) return;
  waiting.push_back(MotionEvent{x, y, x - pointerX, y - pointerY});
  pointerX = x;
  pointerY = y;
}

// Emscripten's SDL queues the page's events too; nothing reads them.
static void dropSdlEvents() {
  SDL_PumpEvents();
  SDL_Event unused;
  while (SDL_PollEvent(&unused)) {
  }
}

bool drainSdlEvents() {
  dropSdlEvents();
  return browserEscapeHeld() != 0;
}

void forgetSdlPresses() { forgetBrowserPresses(); }

static void beginBrowserPass(int* x, int* y, uint8_t* buttons) {
  noteBrowserPass();
  dropSdlEvents();
  waiting.clear();
  nextWaiting = 0;
  if (!started) {
    moveTo(screenWidth / 2, screenHeight / 2);
    started = true;
  }
  for (const MotionEvent& w : warps) moveTo(w.x, w.y);
  warps.clear();
  // At most maxDemoMotions motions a pass, as from SDL (input/sdlSource.cpp):
  // the moves beyond stay in Module.quarrowInput.moves for the next pass. A
  // move takes at most one motion, so taking no more moves than there is
  // room for never goes past the limit.
  int moves[3 * 256];
  for (int n; waiting.size() < size_t(maxDemoMotions) &&
              (n = takeBrowserMoves(moves, std::min(256, maxDemoMotions - int(waiting.size())))) > 0;) {
    for (int i = 0; i < n; ++i) {
      const int* m = moves + 3 * i;
      if (m[2] != 0) {
        moveTo(m[0], m[1]);
      } else {
        moveTo(pointerX + m[0], pointerY + m[1]);
      }
    }
  }
  *x = pointerX;
  *y = pointerY;
  *buttons = uint8_t(browserButtons());
}

static bool nextBrowserMotion(MotionEvent* motion) {
  if (nextWaiting >= waiting.size()) return false;
  *motion = waiting[nextWaiting++];
  return true;
}

static void warpBrowserPointer(int x, int y) { warps.push_back(MotionEvent{x, y, 0, 0}); }

static uint16_t heldBrowserKeys() { return uint16_t(browserKeys()); }

static const InputSource browserSource = {beginBrowserPass, nextBrowserMotion, warpBrowserPointer, heldBrowserKeys};

const InputSource* sdlInputSource() { return &browserSource; }

// A save holds the pointer as classic SDL would hold it and whether a warp
// is still to be reported, the same on every platform.
void sdlPointerForSave(int* x, int* y, bool* warpPending) {
  *x = pointerX;
  *y = pointerY;
  *warpPending = !warps.empty();
}

// A continued game: the pointer is where the save says, the page's moves so
// far and its presses are dropped, and a pending warp is reported again.
void resumeSdlPointer(int x, int y, bool warpBack, void (*)(unsigned)) {
  dropSdlEvents();
  int moves[3 * 256];
  while (takeBrowserMoves(moves, 256) > 0) {
  }
  forgetBrowserPresses();
  pointerX = clampTo(x, screenWidth);
  pointerY = clampTo(y, screenHeight);
  started = true;
  waiting.clear();
  nextWaiting = 0;
  warps.clear();
  if (warpBack) warpBrowserPointer(mouseCentreX, mouseCentreY);
}

// The page saves between passes on its own; the desktop's F5 is not its key.
bool takeSaveKeyBetweenPasses() { return false; }
