// What drawing a frame does to the game state, apart from GL: the camera
// jitter's draws from the shared stream, the blink of the edit highlight and
// the easing of the cursor marker, the frame phase. They are the frame's
// first step and run on the main thread, in the pass, before the frame is
// handed to be drawn; the drawing itself then writes nothing. A frame without
// a window (a demo played back headless, the soak) goes through the same
// step, so the stream and the world stay exactly as in the game.
#pragma once

#include <cstdint>

#include "render/palette.h"

struct Mesh;
struct MeshVertex;

// How the frame draws the highlight without changing a mesh: the selected
// entity's mesh with the palettes of a neighbouring key, or the cursor
// vertex at another height, with another palette.
struct Highlight {
  const Mesh* mesh;                // the blinking entity's mesh, or none
  Palette palettes[paletteCount];  // its palettes for this frame
  const MeshVertex* vertex;        // the raised cursor vertex, or none
  float y;                         // its height for this frame
  int32_t paletteIndex;            // its palette index for this frame
};

// The state a frame is drawn from, taken by takeFrameState.
struct FrameState {
  uint32_t jitter[4];  // the camera's four draws, each in 0..2, in drawing order
  Highlight highlight;
};

// First step of a frame: flips framePhase, draws the camera jitter (four
// unseeded draws, even when shake is 0), then, outside WalkMode, works out
// the highlight: a selected entity's blink palettes (seeding the stream with
// the neighbouring key, then with the entity's own key again, as the frame
// has always left it), else the raised cursor vertex, toward which
// cursorDrawX/Y/Z ease. Leaves every mesh as it was.
void takeFrameState(FrameState* frame);
// The palette index the cursor corner of `index` is drawn with in frames
// with framePhase 1: the next palette.
int32_t highlightPaletteOf(int32_t index);
// A whole frame with nothing drawn: the same step.
void advanceFrameState();
