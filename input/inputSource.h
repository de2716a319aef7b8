// Where input sampling gets its raw input from: the platform (SDL), a demo
// being played back, or a test's script, chosen at run time. Sampling's
// rules (input/sampling.cpp) read only through this, so they run the same
// with or without a window.
#pragma once

#include <cstdint>

// One mouse motion event, in window pixels.
struct MotionEvent {
  int x, y;        // where the pointer is after the motion
  int xrel, yrel;  // the motion itself, as SDL 1.2 on X11 reports it
};

// The keys read every pass, as bits of a held-key mask, in the order their
// commands are queued (the platform maps its key codes onto these bits).
enum BoundKey : int {
  KeyLeft = 0,
  KeyRight,
  KeyDown,
  KeyUp,
  KeyMinus,
  KeyZero,
  KeySpace,
  KeyPageUp,
  KeyPageDown,
  KeyEscape,
  boundKeyCount
};

// Button mask bits, as SDL 1.2 reports them.
const uint8_t buttonLeftMask = 1;
const uint8_t buttonMiddleMask = 2;
const uint8_t buttonRightMask = 4;

// What sampling asks of its source in one pass, in this order: beginPass
// once (the platform pumps its events here), then nextMotion until it says
// there is none (warpPointer may be called between two of them), then
// heldKeys once.
//
// A source reports what the game acts on, which is also what a recording
// holds. A button or key that was pressed and released again since the last
// reading counts as down at this reading (for this one pass): the platform's
// press events, drained with the motions, say so where its states cannot.
// A key that was already down when the window got the keyboard does not
// count until it is released and pressed again in the window. Requests that
// are no world input (help, pause, screenshot, the close request) go to
// noteRequest (input/requests.h).
struct InputSource {
  // Pumps the platform's events; the pointer position and the button mask
  // (with the buttons pressed and released since the last reading).
  void (*beginPass)(int* pointerX, int* pointerY, uint8_t* buttons);
  // The next mouse motion event of this pass; false when none is left.
  // Every other event is dropped by the source.
  bool (*nextMotion)(MotionEvent* motion);
  // Sends the pointer to (x, y) in the window.
  void (*warpPointer)(int x, int y);
  // Bit k set for each BoundKey k that is down, or was pressed and released
  // since the last reading.
  uint16_t (*heldKeys)();
};

// The source sampleInput reads; none (nothing sampled) until the game, a demo
// player or a test sets one.
extern const InputSource* inputSource;
