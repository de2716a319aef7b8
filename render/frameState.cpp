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
// terrain corner under the pointer is drawn 0.5 higher (with the next palette
// in frames with framePhase 1) and the cursor marker eases toward it; the
// frame draws the marker right after.
//
// The blink's palettes are made from the neighbouring key, then the mesh's
// own are made again from its own key: that leaves the mesh and the random
// stream as a frame has always left them (its own palettes were drawn from
// the stream after the blink's). The raised corner is only worked out, never
// stored: adding and taking 0.5 in single precision can drift by an ulp, and
// the land would creep with every frame.
static void takeHighlight(Highlight* h) {
  h->mesh = nullptr;
  h->vertex = nullptr;
  h->y = 0;
  h->paletteIndex = 0;
  if (interactionMode == WalkMode) return;
  if (selectedEntity != nullptr) {
    Mesh* mesh = selectedEntity->mesh;
    const int32_t key[3] = {mesh->paletteSeed[0], mesh->paletteSeed[1], mesh->paletteSeed[2]};
    fillPalettes(h->palettes, keyStep(key[0], framePhase == 1 ? 1 : -1), key[1], key[2], true);
    generatePalettes(mesh, key[0], key[1], key[2], true);
    h->mesh = mesh;
    return;
  }
  if (cursorVertex == nullptr) return;
  h->vertex = cursorVertex;
  h->paletteIndex = cursorVertex->paletteIndex;
  if (framePhase == 1) h->paletteIndex = highlightPaletteOf(cursorVertex->paletteIndex);
  h->y = float(cursorVertex->y + 0.5);
  cursorDrawX = float((3.0 * cursorVertex->x + cursorDrawX) * 0.25);
  cursorDrawY = float((double(h->y) + cursorDrawY + 4) * 0.5);
  cursorDrawZ = float((3.0 * cursorVertex->z + cursorDrawZ) * 0.25);
}

// The next palette. Only the index modulo 25 is drawn, so an index at the
// top of the int range steps to the palette after its own without overflowing.
int32_t highlightPaletteOf(int32_t index) { return index == INT32_MAX ? index % 25 + 1 : index + 1; }

void takeFrameState(FrameState* frame) {
  framePhase = framePhase == 0 ? 1 : 0;
  for (uint32_t& j : frame->jitter) j = MTRand_int32::rand32() % 3;
  takeHighlight(&frame->highlight);
}

void advanceFrameState() {
  FrameState frame;
  takeFrameState(&frame);
}
