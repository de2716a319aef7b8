#include "render/frameState.h"

#include "app/gameState.h"
#include "random/mtrand.h"
#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"

// The key words are used as 32-bit patterns, so one more or less wraps
// instead of overflowing.
static int32_t keyStep(int32_t word, int32_t step) { return int32_t(uint32_t(word) + uint32_t(step)); }

// Outside WalkMode: the selected entity blinks with a neighbouring key (one
// higher in frames with framePhase 1, one lower otherwise), or else the
// terrain corner under the pointer is raised by 0.5 (with the next palette
// in frames with framePhase 1) and the cursor marker eases toward it; the
// frame draws the marker right after.
static Highlight raiseHighlight() {
  Highlight h = {};
  if (interactionMode == WalkMode) return h;
  if (selectedEntity != nullptr) {
    h.mesh = selectedEntity->mesh;
    for (int i = 0; i < 3; ++i) h.key[i] = h.mesh->paletteSeed[i];
    generatePalettes(h.mesh, keyStep(h.key[0], framePhase == 1 ? 1 : -1), h.key[1], h.key[2], true);
    return h;
  }
  if (cursorVertex == nullptr) return h;
  h.vertex = cursorVertex;
  h.y = cursorVertex->y;
  h.paletteIndex = cursorVertex->paletteIndex;
  // The next palette. Only the index modulo 25 is drawn, so an index at the
  // top of the int range steps to the palette after its own without overflowing.
  if (framePhase == 1) {
    const int32_t index = cursorVertex->paletteIndex;
    cursorVertex->paletteIndex = index == INT32_MAX ? index % 25 + 1 : index + 1;
  }
  cursorVertex->y = float(cursorVertex->y + 0.5);
  cursorDrawX = float((3.0 * cursorVertex->x + cursorDrawX) * 0.25);
  cursorDrawY = float((double(cursorVertex->y) + cursorDrawY + 4) * 0.5);
  cursorDrawZ = float((3.0 * cursorVertex->z + cursorDrawZ) * 0.25);
  return h;
}

FrameState beginFrameState() {
  framePhase = framePhase == 0 ? 1 : 0;
  FrameState frame = {};
  for (uint32_t& j : frame.jitter) j = MTRand_int32::rand32() % 3;
  frame.highlight = raiseHighlight();
  return frame;
}

// The entity's palettes are made again from its own key, which leaves them
// and the random stream as they would be without the blink; the cursor
// vertex gets its saved height and palette back (adding and taking 0.5 in
// single precision can drift by an ulp, and the land would creep with every
// frame).
void endFrameState(const FrameState& frame) {
  const Highlight& h = frame.highlight;
  if (h.mesh != nullptr) generatePalettes(h.mesh, h.key[0], h.key[1], h.key[2], true);
  if (h.vertex != nullptr) {
    h.vertex->y = h.y;
    h.vertex->paletteIndex = h.paletteIndex;
  }
}

void advanceFrameState() { endFrameState(beginFrameState()); }
