// Reading the mouse and the keyboard once per pass. This is the only file of
// the input subsystem that talks to SDL: everything after it sees commands.
#include "input/sampling.h"

#include <SDL/SDL.h>

#include "app/gameState.h"
#include "input/commandQueue.h"

struct KeyBinding {
  SDLKey key;
  CommandType command;
};

// The keys read every pass, in the order their commands are queued.
const int boundKeyCount = 10;
static const KeyBinding boundKeys[boundKeyCount] = {
    {SDLK_LEFT, InKeyLeft},   {SDLK_RIGHT, InKeyRight},   {SDLK_DOWN, InKeyDown},
    {SDLK_UP, InKeyUp},       {SDLK_MINUS, InKeyMinus},   {SDLK_0, InKeyZero},
    {SDLK_SPACE, InKeySpace}, {SDLK_PAGEUP, InKeyPageUp}, {SDLK_PAGEDOWN, InKeyPageDown},
    {SDLK_ESCAPE, InKeyEscape},
};

// Turns the button mask of this sample into at most one click. Buttons are
// read as states, so a click is a sample that finds a button down after one
// that found neither; the right button hides the left, the middle counts as none.
static void sampleButtons(Uint8 buttons) {
  if (buttons & SDL_BUTTON_RMASK) {
    if (buttonWasUp) pushInts(inputQueue, InRightClick, 0);
    buttonWasUp = 0;
  } else if (buttons & SDL_BUTTON_LMASK) {
    if (buttonWasUp) pushInts(inputQueue, InLeftClick, 0);
    buttonWasUp = 0;
  } else {
    buttonWasUp = 1;
  }
}

// Called by the main loop once per pass, after the lightning step: pumps SDL,
// stores the pointer in mouseX, mouseY and fills inputQueue with at most one
// click, then the motion commands in event order, then the held keys.
void sampleInput() {
  SDL_PumpEvents();
  SDL_GetMouseState(&mouseX, &mouseY);
  int unusedX = 0, unusedY = 0;
  sampleButtons(SDL_GetRelativeMouseState(&unusedX, &unusedY));
  sampleMouseMotion();
  sampleKeys();
}

// One motion event while walking. The pointer is held at the window centre:
// every real move is collected and answered by a warp back, and the motion
// that warp causes is recognised as the exact opposite of what was collected,
// so it is not answered again. Both kinds still push the player.
static void followMotion(const SDL_MouseMotionEvent& motion) {
  const int relX = motion.xrel;
  const int relY = motion.yrel;
  if (warpPending) {
    // Until the pointer has once been seen at the centre nothing is collected.
    if (motion.x == mouseCentreX && motion.y == mouseCentreY) {
      warpPending = 0;
    } else {
      SDL_WarpMouse(Uint16(mouseCentreX), Uint16(mouseCentreY));
    }
  } else if (relX == -mouseDeltaX && relY == -mouseDeltaY) {
    mouseDeltaX = 0;
    mouseDeltaY = 0;
  } else {
    mouseDeltaX += relX;
    mouseDeltaY += relY;
    SDL_WarpMouse(Uint16(mouseCentreX), Uint16(mouseCentreY));
  }
  pushInts(inputQueue, InMouseMove, 2, relX, relY);
}

// Called by sampleInput: drains SDL's event queue. Only mouse motion while
// walking means anything; every other event is dropped, the window's close
// request included, so only Escape ends the game.
void sampleMouseMotion() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_MOUSEMOTION && interactionMode == WalkMode) followMotion(event.motion);
  }
}

// Called by sampleInput: one command for every bound key that is down. Keys
// have no edges: a held key repeats its command every pass.
void sampleKeys() {
  const Uint8* keys = SDL_GetKeyState(nullptr);
  for (const KeyBinding& binding : boundKeys) {
    if (keys[binding.key]) pushInts(inputQueue, binding.command, 0);
  }
}
