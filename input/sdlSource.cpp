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
//
// Buttons and keys are read as states once a pass, so a press and release
// that both fall between two readings (a quick click, a touchpad's tap,
// `xdotool key`) would never be seen. The press events drained in the same
// pass fill that gap: a button pressed among the events waiting at a
// reading, or drained after the last one, counts as down at this reading; a
// key pressed among the events drained before the key reading counts as
// down at it. A press that is still down reads as before.
//
// A pass takes at most maxDemoMotions motions: a flood of events (a mouse
// that reports at thousands of hertz, a script) would otherwise keep one
// pass draining for ever, and a recording could not hold the pass. The
// source stops draining at the limit; the events after it, keys and buttons
// too, stay in SDL's queue and count in the next pass, recorded or not, so
// recording does not change the game.
//
// A key the player held down in another window must not act when the
// window gets the keyboard: classic SDL puts such a key into its key state
// without an event; sdl12-compat sends a press for it when the pointer
// enters the window, before the keyboard focus arrives (seen under Xvfb),
// or with the first repeat the X server makes after that. A key therefore
// counts only once its press has been seen while the window had the
// keyboard; a press that comes without the keyboard focus, and the keys the
// X server reports down when the focus arrives, are held from another
// window and count from their next press on.
#include "input/sdlSource.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "app/gameState.h"
#include "demo/demo.h"
#include "input/inputSource.h"
#include "input/requests.h"

// SDL key codes of the bound keys, bit by bit of the held-key mask.
static const SDLKey boundKeyCodes[boundKeyCount] = {
    SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN, SDLK_UP, SDLK_MINUS, SDLK_0, SDLK_SPACE, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_ESCAPE,
};

// The X key symbols of the bound keys, in the same order.
static const KeySym boundKeySymbols[boundKeyCount] = {
    XK_Left, XK_Right, XK_Down, XK_Up, XK_minus, XK_0, XK_space, XK_Prior, XK_Next, XK_Escape,
};

// sdl12-compat reports itself as 1.2.50 or later; classic SDL 1.2 ended at 1.2.15.
const int firstCompatPatch = 50;

static bool compat = false;
// Where classic SDL would say the pointer last was, for rebuilding motions.
static int lastX = 0, lastY = 0;

static uint16_t armedKeys = 0;    // bound keys whose press the window saw, not yet released
static uint16_t heldOutside = 0;  // bound keys down when the keyboard focus last arrived, not yet released
static uint16_t tappedKeys = 0;   // bound keys pressed since the last key reading
static uint8_t lateButtons = 0;   // buttons pressed in events drained after the last button reading
static int eventsAtReading = 0;   // events waiting at this pass's button reading
static int eventsDrained = 0;     // events drained in this pass so far
static int motionsGiven = 0;      // motions handed to sampling in this pass so far
static bool haveKeyboard = true;  // the window has the keyboard focus (no event says so at start-up on classic SDL)
// The pointer as the game last saw it (at the pass's reading or in its last
// motion), and the warp asked for whose motion has not come yet: what a
// save holds of the source.
static int seenX = 0, seenY = 0;
static int savePressesTaken = 0;  // F5 presses seen waiting between passes, not yet drained
static bool warpAsked = false;
static int warpX = 0, warpY = 0;

void startSdlInput() {
  const SDL_version* linked = SDL_Linked_Version();
  compat = linked != nullptr && linked->major == 1 && linked->minor == 2 && linked->patch >= firstCompatPatch;
  lastX = lastY = 0;
  armedKeys = tappedKeys = heldOutside = 0;
  lateButtons = 0;
  eventsAtReading = eventsDrained = motionsGiven = 0;
  haveKeyboard = true;
  seenX = seenY = 0;
  warpAsked = false;
  savePressesTaken = 0;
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

// The BoundKey bit of an SDL key, or 0 for a key the game does not bind.
static uint16_t boundKeyBit(SDLKey key) {
  for (int k = 0; k < boundKeyCount; ++k) {
    if (boundKeyCodes[k] == key) return uint16_t(1u << k);
  }
  return 0;
}

// The SDL 1.2 mask bit of a pressed button (1 left, 2 middle, 3 right; the
// wheel's 4 and 5 are no buttons here).
static uint8_t buttonBit(Uint8 button) { return button >= 1 && button <= 3 ? uint8_t(SDL_BUTTON(button)) : 0; }

// The bound keys the X server reports down now; none where the window's X
// display cannot be had.
static uint16_t boundKeysDownInX() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return 0;
  Display* display = info.info.x11.display;
  char keys[32];
  XQueryKeymap(display, keys);
  uint16_t down = 0;
  for (int k = 0; k < boundKeyCount; ++k) {
    const KeyCode code = XKeysymToKeycode(display, boundKeySymbols[k]);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) down = uint16_t(down | (1u << k));
  }
  return down;
}

// The requests of the keys the game keeps for itself: F1 or H the help, P
// the pause, F12 a screenshot, C the calm picture, F5 a save.
static void noteKeyRequest(SDLKey key) {
  if (key == SDLK_F1 || key == SDLK_h) noteRequest(RequestHelp);
  if (key == SDLK_p) noteRequest(RequestPause);
  if (key == SDLK_F12) noteRequest(RequestScreenshot);
  if (key == SDLK_c) noteRequest(RequestCalm);
  if (key == SDLK_F5) {
    // A press already taken between the passes is not taken again.
    if (savePressesTaken > 0) {
      --savePressesTaken;
    } else {
      noteRequest(RequestSave);
    }
  }
}

// One drained event that is no motion: keys arm and disarm, presses are
// latched (when `latch`), requests noted.
static void noteEvent(const SDL_Event& event, bool latch) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      if (haveKeyboard) noteKeyRequest(event.key.keysym.sym);
      const uint16_t bit = boundKeyBit(event.key.keysym.sym);
      if (bit == 0) break;
      if (!haveKeyboard || (heldOutside & bit)) {
        heldOutside = uint16_t(heldOutside | bit);
        break;
      }
      armedKeys = uint16_t(armedKeys | bit);
      if (latch) tappedKeys = uint16_t(tappedKeys | bit);
      break;
    }
    case SDL_KEYUP:
      armedKeys = uint16_t(armedKeys & ~boundKeyBit(event.key.keysym.sym));
      heldOutside = uint16_t(heldOutside & ~boundKeyBit(event.key.keysym.sym));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (latch && eventsDrained > eventsAtReading) lateButtons = uint8_t(lateButtons | buttonBit(event.button.button));
      break;
    case SDL_ACTIVEEVENT:
      if (!(event.active.state & SDL_APPINPUTFOCUS)) break;
      haveKeyboard = event.active.gain != 0;
      if (haveKeyboard) heldOutside = uint16_t(boundKeysDownInX() & ~armedKeys);
      break;
    case SDL_QUIT:
      noteRequest(RequestClose);
      break;
    case SDL_VIDEOEXPOSE:
      noteRequest(RequestRedraw);
      break;
    default:
      break;
  }
}

// The buttons pressed among the events waiting now, which the pass drains
// after this reading (and which noteEvent then does not count again).
static uint8_t buttonsPressedInWaitingEvents() {
  static SDL_Event waiting[1024];
  eventsAtReading = SDL_PeepEvents(waiting, 1024, SDL_PEEKEVENT, SDL_ALLEVENTS);
  if (eventsAtReading < 0) eventsAtReading = 0;
  uint8_t pressed = 0;
  for (int i = 0; i < eventsAtReading; ++i) {
    if (waiting[i].type == SDL_MOUSEBUTTONDOWN) pressed = uint8_t(pressed | buttonBit(waiting[i].button.button));
  }
  return pressed;
}

static void beginSdlPass(int* pointerX, int* pointerY, uint8_t* buttons) {
  SDL_PumpEvents();
  SDL_GetMouseState(pointerX, pointerY);
  if (compat) classicPointer(pointerX, pointerY);
  // Only the mask is used: the relative outputs are SDL's own running totals.
  int unusedX = 0, unusedY = 0;
  *buttons = SDL_GetRelativeMouseState(&unusedX, &unusedY);
  *buttons = uint8_t(*buttons | lateButtons | buttonsPressedInWaitingEvents());
  lateButtons = 0;
  eventsDrained = 0;
  motionsGiven = 0;
  seenX = *pointerX;
  seenY = *pointerY;
}

// Each motion handed to sampling moves the pointer the game knows of; the
// one that lands where a warp was asked to go brings that warp.
static bool seeMotion(const MotionEvent* m) {
  seenX = m->x;
  seenY = m->y;
  if (warpAsked && m->x == warpX && m->y == warpY) warpAsked = false;
  return true;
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
  if (motionsGiven >= maxDemoMotions) return false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    ++eventsDrained;
    if (event.type != SDL_MOUSEMOTION) {
      noteEvent(event, true);
      continue;
    }
    motion->x = event.motion.x;
    motion->y = event.motion.y;
    motion->xrel = event.motion.xrel;
    motion->yrel = event.motion.yrel;
    if (!compat) {
      ++motionsGiven;
      return seeMotion(motion);
    }
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1 && leavesWindow(next)) continue;
    if (rebuildMotion(motion)) {
      ++motionsGiven;
      return seeMotion(motion);
    }
  }
  return false;
}

static void warpSdlPointer(int x, int y) {
  warpAsked = true;
  warpX = x;
  warpY = y;
  SDL_WarpMouse(Uint16(x), Uint16(y));
}

bool takeSaveKeyBetweenPasses() {
  SDL_PumpEvents();
  static SDL_Event waiting[1024];
  const int n = SDL_PeepEvents(waiting, 1024, SDL_PEEKEVENT, SDL_ALLEVENTS);
  int presses = 0;
  bool focus = haveKeyboard;
  for (int i = 0; i < n; ++i) {
    if (waiting[i].type == SDL_ACTIVEEVENT && (waiting[i].active.state & SDL_APPINPUTFOCUS))
      focus = waiting[i].active.gain != 0;
    if (waiting[i].type == SDL_KEYDOWN && waiting[i].key.keysym.sym == SDLK_F5 && focus) ++presses;
  }
  if (presses <= savePressesTaken) return false;
  savePressesTaken = presses;
  return true;
}

void sdlPointerForSave(int* x, int* y, bool* warpPending) {
  *x = seenX;
  *y = seenY;
  *warpPending = warpAsked;
}

void resumeSdlPointer(int x, int y, bool warpBack, void (*pause)(unsigned milliseconds)) {
  // As the pause ends (app/playerKeys.cpp): on the classic library the
  // warp's motion comes at a later pump.
  SDL_WarpMouse(Uint16(x), Uint16(y));
  for (int tries = 0; tries < 20; ++tries) {
    drainSdlEvents();
    int nowX = 0, nowY = 0;
    SDL_GetMouseState(&nowX, &nowY);
    if (nowX == x && nowY == y) break;
    pause(5);
  }
  forgetSdlPresses();
  seenX = x;
  seenY = y;
  // Where classic SDL measures the next motion from.
  lastX = clampTo(x, screenWidth);
  lastY = clampTo(y, screenHeight);
  warpAsked = false;
  if (warpBack) warpSdlPointer(mouseCentreX, mouseCentreY);
}

// The keys down in SDL's key state that count (see the top of the file).
static uint16_t armedKeysDown() {
  const Uint8* keys = SDL_GetKeyState(nullptr);
  uint16_t held = 0;
  for (int k = 0; k < boundKeyCount; ++k) {
    if (keys[boundKeyCodes[k]]) held = uint16_t(held | (1u << k));
  }
  return uint16_t(held & armedKeys);
}

// Called once the pass has drained its events.
static uint16_t heldSdlKeys() {
  const uint16_t held = uint16_t(armedKeysDown() | tappedKeys);
  tappedKeys = 0;
  return held;
}

bool drainSdlEvents() {
  SDL_PumpEvents();
  bool escapePressed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    const bool armed = (armedKeys & boundKeyBit(SDLK_ESCAPE)) != 0;
    noteEvent(event, false);
    if (!armed && (armedKeys & boundKeyBit(SDLK_ESCAPE))) escapePressed = true;
  }
  return escapePressed || (armedKeysDown() & boundKeyBit(SDLK_ESCAPE)) != 0;
}

void forgetSdlPresses() {
  tappedKeys = 0;
  lateButtons = 0;
}

static const InputSource sdlSource = {beginSdlPass, nextSdlMotion, warpSdlPointer, heldSdlKeys};

const InputSource* sdlInputSource() { return &sdlSource; }
