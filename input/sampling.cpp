// Reading the mouse and the keyboard once per pass. Sampling sees the
// platform only through inputSource: everything after it sees commands.
#include "input/sampling.h"

#include <cstdint>

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "input/inputSource.h"

const InputSource* inputSource = nullptr;

// The command of each bound key, in the order the keys are read.
static const CommandType keyCommands[boundKeyCount] = {
    InKeyLeft, InKeyRight, InKeyDown,   InKeyUp,       InKeyMinus,
    InKeyZero, InKeySpace, InKeyPageUp, InKeyPageDown, InKeyEscape,
};

// Turns the button mask of this sample into at most one click. Buttons are
// read as states, so a click is a sample that finds a button down after one
// that found neither; the right button hides the left, the middle counts as none.
static void sampleButtons(uint8_t buttons) {
  if (buttons & buttonRightMask) {
    if (buttonWasUp) pushInts(inputQueue, InRightClick, 0);
    buttonWasUp = 0;
  } else if (buttons & buttonLeftMask) {
    if (buttonWasUp) pushInts(inputQueue, InLeftClick, 0);
    buttonWasUp = 0;
  } else {
    buttonWasUp = 1;
  }
}

// Called by the main loop once per pass, after the lightning step: pumps the
// source, stores the pointer in mouseX, mouseY and fills inputQueue with at
// most one click, then the motion commands in event order, then the held keys.
void sampleInput() {
  if (inputSource == nullptr) return;
  uint8_t buttons = 0;
  inputSource->beginPass(&mouseX, &mouseY, &buttons);
  sampleButtons(buttons);
  sampleMouseMotion();
  sampleKeys();
}

// mouseDeltaX/Y plus a motion, held at +-(2^31 - 1). Real input sums to a
// few thousand pixels at most, where this is the plain sum; a demo file
// may hold passes of 4096 motions of 32767 each, and the world must be
// defined (the same on every build) on any file the reader takes.
static int saturatingSum(int delta, int motion) {
  const int64_t sum = int64_t(delta) + int64_t(motion);
  return sum > INT32_MAX ? INT32_MAX : sum < -INT32_MAX ? -INT32_MAX : int(sum);
}

// One motion event while walking. The pointer is held at the window centre:
// every real move is collected and answered by a warp back, and the motion
// that warp causes is recognised as the exact opposite of what was collected,
// so it is not answered again. Both kinds still push the player. The
// opposite is taken in 64 bits: -(-32768) and -mouseDeltaX at its bound
// are no overflow there.
static void followMotion(const MotionEvent& motion) {
  if (warpPending) {
    // Until the pointer has once been seen at the centre nothing is collected.
    if (motion.x == mouseCentreX && motion.y == mouseCentreY) {
      warpPending = 0;
    } else {
      inputSource->warpPointer(mouseCentreX, mouseCentreY);
    }
  } else if (int64_t(motion.xrel) == -int64_t(mouseDeltaX) && int64_t(motion.yrel) == -int64_t(mouseDeltaY)) {
    mouseDeltaX = 0;
    mouseDeltaY = 0;
  } else {
    mouseDeltaX = saturatingSum(mouseDeltaX, motion.xrel);
    mouseDeltaY = saturatingSum(mouseDeltaY, motion.yrel);
    inputSource->warpPointer(mouseCentreX, mouseCentreY);
  }
  pushInts(inputQueue, InMouseMove, 2, motion.xrel, motion.yrel);
}

// Called by sampleInput: drains the source's motion events. Only motion while
// walking means anything; the source has already dropped every other event,
// the window's close request included, so only Escape ends the game.
void sampleMouseMotion() {
  MotionEvent motion;
  while (inputSource->nextMotion(&motion)) {
    if (interactionMode == WalkMode) followMotion(motion);
  }
}

// Called by sampleInput: one command for every bound key that is down. Keys
// have no edges: a held key repeats its command every pass.
void sampleKeys() {
  const uint16_t keys = inputSource->heldKeys();
  for (int k = 0; k < boundKeyCount; ++k) {
    if (keys & (1u << k)) pushInts(inputQueue, keyCommands[k], 0);
  }
}
