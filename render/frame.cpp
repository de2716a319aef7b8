// One frame: the sky, the camera with its jitter, the backdrop, the edit
// highlight, the player, the land with its mini-map and mirrored copy, the
// level text and the entities, then the swap.
#include "render/frame.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdint>

#include "app/gameState.h"
#include "random/mtrand.h"
#include "render/backdrop.h"
#include "render/levelText.h"
#include "render/drawPool.h"
#include "render/meshRenderer.h"
#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/skeleton.h"

namespace {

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

// The mesh draws of a frame in drawing order, known before the first.
struct FrameDraws {
  MeshDraw draws[maxEntities + 5];
  int count = 0;
  int next = 0;  // the next one to draw

  void add(const MeshDraw& d) { draws[count++] = d; }
  void drawNext() { issueDraw(draws[next++]); }
};

}  // namespace

// The camera: a tilt of 45 degrees and a shift by cameraHeight, each
// jittered by shake. Four unseeded draws every frame, even when shake is 0.
static void placeCamera() {
  const uint32_t j0 = MTRand_int32::rand32() % 3;
  glRotatef(float(45 + j0 * double(shake) / 50), 1, 0, 0);
  const uint32_t j1 = MTRand_int32::rand32() % 3;
  const uint32_t j2 = MTRand_int32::rand32() % 3;
  const uint32_t j3 = MTRand_int32::rand32() % 3;
  glTranslatef(float(j3 * double(shake) / 10), float(j2 * double(shake) / 10 + cameraHeight + 2),
               float(j1 * double(shake) / 10 + cameraHeight));
}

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

// Puts back what raiseHighlight changed. The entity's palettes are made
// again from its own key, which leaves them and the random stream as they
// would be without the blink; the cursor vertex gets its saved height and
// palette back (adding and taking 0.5 in single precision can drift by an
// ulp, and the land would creep with every frame).
static void lowerHighlight(const Highlight& h) {
  if (h.mesh != nullptr) generatePalettes(h.mesh, h.key[0], h.key[1], h.key[2], true);
  if (h.vertex != nullptr) {
    h.vertex->y = h.y;
    h.vertex->paletteIndex = h.paletteIndex;
  }
}

// The land three times: itself, the small fixed map in the upper left of
// the view, and the upside-down translucent copy, which fades with the
// focus's distance from the start.
static void planLand(FrameDraws& frame) {
  frame.add(meshDrawOf(terrainMesh, 0, 0, 0, 1, 0, true));
  frame.add(terrainDrawOf(float(-cameraX / 25.0), 0, float(-cameraZ / 25.0), float(0.1), 0, false, 30, 0, -25,
                          float(-40 - 10.0 * cameraHeight), float(-55 - 10.0 * cameraHeight), false, 1));
  const double focusX = cameraX / 25.0, focusZ = cameraZ / 25.0;
  const float distance = float(std::fabs(2.0 * originZ + focusZ) + std::fabs(2.0 * originX + focusX));
  frame.add(terrainDrawOf(float(-cameraX / 12.5), 0, float(20 - cameraZ / 12.5), -1, 0, true, -10, 0, 0, 0, 0, true,
                          distance));
}

// The level text is drawn between the map and the mirrored copy, with the
// map's last colour.
static void drawLand(FrameDraws& frame) {
  frame.drawNext();
  frame.drawNext();
  glPushMatrix();
  glRotatef(180, 1, 0, 0);
  drawLevelText(Vec3{float(-1.8), float(cameraHeight + 4.0), float(cameraHeight + 3.0)}, float(0.0015));
  glPopMatrix();
  const double focusX = cameraX / 25.0, focusZ = cameraZ / 25.0;
  glPushMatrix();
  glTranslatef(float((focusX - 2.0 * originX) / 20), 2.5, float((focusZ - 2.0 * originZ) / 20));
  frame.drawNext();
  glPopMatrix();
}

// Every mesh draw of the frame, in drawing order, once the highlight is up:
// the cursor marker (when the cursor is marked), the player, the land three
// times and the entities.
static void planFrame(FrameDraws& frame, const Highlight& highlight) {
  frame.count = frame.next = 0;
  if (highlight.vertex != nullptr) frame.add(meshDrawOf(cursorMesh, cursorDrawX, cursorDrawY, cursorDrawZ, 1, 0, true));
  frame.add(meshDrawOf(playerMesh, float(-playerX / 25.0), float(groundHeight + 0.5), float(-playerZ / 25.0), 1,
                       float(heading * 180.0 / 3.14), false));
  planLand(frame);
  for (int i = 0; i < maxEntities; ++i) {
    if (entityMeshes[i] == nullptr) continue;
    const Entity* e = entities[i];
    frame.add(meshDrawOf(entityMeshes[i], e->x, e->y, e->z, 1, e->angle, true));
  }
}

// Draws one whole frame and shows it. Called once per pass by the main loop
// after the world update. Flips framePhase and eases cursorDrawX/Y/Z; the
// highlight's changes to the selected entity or the cursor vertex last only
// until the end of the frame.
void renderFrame() {
  framePhase = framePhase == 0 ? 1 : 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Set after the clear, so the sky of a frame shows the flash state of the frame before.
  if (flashActive == 1) {
    glClearColor(float(0.7), float(0.7), float(0.7), 0);
  } else {
    glClearColor(0, 0, float(0.7), 0);
  }
  glLoadIdentity();
  glPushMatrix();
  placeCamera();
  glPushMatrix();
  glRotatef(180, 1, 0, 0);
  drawBackdrop();
  glPopMatrix();
  const Highlight highlight = raiseHighlight();
  static FrameDraws frame;
  planFrame(frame, highlight);
  planDraws(frame.draws, frame.count);
  if (highlight.vertex != nullptr) frame.drawNext();
  frame.drawNext();  // the player
  drawLand(frame);
  while (frame.next < frame.count) frame.drawNext();  // the entities
  glPopMatrix();
  finishPlannedDraws();
  lowerHighlight(highlight);
  glFinish();
  SDL_GL_SwapBuffers();
}
