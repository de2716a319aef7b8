// What drawing a frame does to the game state, apart from GL: the camera
// jitter's draws from the shared stream, the blink of the edit highlight and
// the easing of the cursor marker, the frame phase. A frame without a window
// (a demo played back headless, the soak) goes through the same steps, so the
// stream and the world stay exactly as in the game.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshVertex;

// What the highlight changed for the length of one frame, and the values to
// put back: the selected entity's mesh with its own key, or the cursor
// vertex with its own height and palette.
struct Highlight {
  Mesh* mesh;
  int32_t key[3];
  MeshVertex* vertex;
  float y;
  int32_t paletteIndex;
};

// The state a frame is drawn from, taken by beginFrameState.
struct FrameState {
  uint32_t jitter[4];  // the camera's four draws, each in 0..2, in drawing order
  Highlight highlight;
};

// First step of a frame: flips framePhase, draws the camera jitter (four
// unseeded draws, even when shake is 0), then raises the highlight outside
// WalkMode (which eases cursorDrawX/Y/Z).
FrameState beginFrameState();
// Last step of a frame, once everything is drawn: puts back what the
// highlight changed.
void endFrameState(const FrameState& frame);
// A whole frame with nothing drawn: beginFrameState then endFrameState.
void advanceFrameState();
