// One frame: the sky, the camera with its jitter, the backdrop, the edit
// highlight, the player, the land with its mini-map and mirrored copy, the
// level text and the entities, what shows over the scene, then the flush or
// the swap.
#include "render/frame.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/gameState.h"
#include "render/backdrop.h"
#include "render/levelText.h"
#include "render/drawPool.h"
#include "render/frameState.h"
#include "render/meshRenderer.h"
#include "render/overlay.h"
#include "render/renderThread.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/skeleton.h"

namespace {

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
// jittered by shake with the frame's four draws.
static void placeCamera(const uint32_t* jitter) {
  glRotatef(float(45 + jitter[0] * double(shake) / 50), 1, 0, 0);
  glTranslatef(float(jitter[3] * double(shake) / 10), float(jitter[2] * double(shake) / 10 + cameraHeight + 2),
               float(jitter[1] * double(shake) / 10 + cameraHeight));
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

// Draws one whole frame and, in the strict order, shows it (see frame.h).
// Flips framePhase and eases cursorDrawX/Y/Z; the highlight's changes to the
// selected entity or the cursor vertex last only until the end of the frame.
static void drawFrame() {
  const FrameState state = beginFrameState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Set after the clear, so the sky of a frame shows the flash state of the frame before.
  if (flashActive == 1) {
    glClearColor(float(0.7), float(0.7), float(0.7), 0);
  } else {
    glClearColor(0, 0, float(0.7), 0);
  }
  glLoadIdentity();
  glPushMatrix();
  placeCamera(state.jitter);
  glPushMatrix();
  glRotatef(180, 1, 0, 0);
  drawBackdrop();
  glPopMatrix();
  const Highlight& highlight = state.highlight;
  static FrameDraws frame;
  planFrame(frame, highlight);
  planDraws(frame.draws, frame.count);
  if (highlight.vertex != nullptr) frame.drawNext();
  frame.drawNext();  // the player
  drawLand(frame);
  while (frame.next < frame.count) frame.drawNext();  // the entities
  glPopMatrix();
  finishPlannedDraws();
  endFrameState(state);
  drawOverlays();
  if (strictFrameOrder()) {
    glFinish();
    SDL_GL_SwapBuffers();
  } else {
    glFlush();  // the rasteriser starts now and works through the loop's sleep
  }
}

// Called once per pass by the main loop after the world update: draws the
// frame here, or on the render thread when that is chosen (renderThread.h).
void renderFrame() {
  if (!strictFrameOrder() && renderThreadWanted() && startFrameOnRenderThread(drawFrame)) return;
  drawFrame();
}

// Called by the main loop once a pass, after its sleep.
void presentFrame() {
  if (strictFrameOrder()) return;
  finishFrameOnRenderThread();
  SDL_GL_SwapBuffers();
}

bool strictFrameOrder() {
  static const bool strict = [] {
    const char* chosen = std::getenv("QUARROW_STRICT_FRAMES");
    return (chosen != nullptr && std::strcmp(chosen, "1") == 0) || usableCores() <= 1;
  }();
  return strict;
}
