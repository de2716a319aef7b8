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
#include "app/units.h"
#include "render/backdrop.h"
#include "render/drawPool.h"
#include "render/frameState.h"
#include "render/levelText.h"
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

  void add(const MeshDraw& d) { draws[count++] = d; }
};

// A frame as the pass hands it over to be drawn: everything the drawing
// reads but the meshes, which nothing writes while a frame is out. Made on
// the main thread by renderFrame, as the pass's last step; the drawing,
// wherever it runs, reads only this and the meshes, so what the main thread
// does while the frame is out (a notice, a recording's pass) cannot reach it.
struct PlannedFrame {
  FrameState state;                  // the jitter and the highlight
  float shake, cameraHeight;         // the camera's shake and offset
  bool flash;                        // flashActive was 1: the sky turns grey
  bool calm;                         // drawn as the calm picture (frame.h)
  float mirrorShiftX, mirrorShiftZ;  // where the mirrored copy of the land is moved
  unsigned int backdropTexture;      // backdropTexture
  LevelTextImage levelText;          // textTexture with textWidth and textHeight
  OverlayFrame overlays;             // what shows over the scene, with the mode and the window size
  FrameDraws frame;
};

PlannedFrame planned;  // the frame drawn last or being drawn; renderFrame writes it while no frame is out

bool calm = false;  // setCalmPicture

// The calm picture's steady highlight of a selected object: the blink's
// palettes of the first frame that selected it, kept while the same mesh
// with the same key stays selected. Making palettes afresh would draw from
// the shared stream; these are only copied from what the frame's first step
// made anyway.
struct SteadyHighlight {
  const Mesh* mesh = nullptr;
  int32_t key[3] = {0, 0, 0};
  Palette palettes[paletteCount];
};
SteadyHighlight steady;

// The draws of the plan in turn, from the first.
struct DrawCursor {
  const FrameDraws& frame;
  int next;  // the next one to draw

  void drawNext() { issueDraw(frame.draws[next++]); }
};

}  // namespace

// The camera: a tilt of 45 degrees and a shift by cameraHeight, each
// jittered by shake with the frame's four draws.
// The calm picture keeps the camera still: the jitter is drawn all the same.
static void placeCamera(const PlannedFrame& f) {
  const uint32_t* jitter = f.state.jitter;
  const double shaking = f.calm ? 0.0 : double(f.shake);
  glRotatef(float(45 + jitter[0] * shaking / 50), 1, 0, 0);
  glTranslatef(float(jitter[3] * shaking / 10), float(jitter[2] * shaking / 10 + f.cameraHeight + 2),
               float(jitter[1] * shaking / 10 + f.cameraHeight));
}

// The land three times: itself, the small fixed map in the upper left of
// the view, and the upside-down translucent copy, which fades with the
// focus's distance from the start.
static void planLand(FrameDraws& frame) {
  frame.add(meshDrawOf(terrainMesh, 0, 0, 0, 1, 0, true));
  frame.add(terrainDrawOf(float(-renderUnitsOf(cameraX)), 0, float(-renderUnitsOf(cameraZ)), float(0.1), 0, false, 30,
                          0, -25, float(-40 - 10.0 * cameraHeight), float(-55 - 10.0 * cameraHeight), false, 1));
  const double focusX = renderUnitsOf(cameraX), focusZ = renderUnitsOf(cameraZ);
  const float distance =
      float(std::fabs(renderUnitsOfOrigin(originZ) + focusZ) + std::fabs(renderUnitsOfOrigin(originX) + focusX));
  // The mirrored copy is drawn at twice the camera's offset.
  const double mirrorUnits = worldUnitsPerRenderUnit / 2;
  frame.add(terrainDrawOf(float(-cameraX / mirrorUnits), 0, float(20 - cameraZ / mirrorUnits), -1, 0, true, -10, 0, 0,
                          0, 0, true, distance));
}

// The level text is drawn between the map and the mirrored copy, with the
// map's last colour.
static void drawLand(const PlannedFrame& f, DrawCursor& draws) {
  draws.drawNext();
  draws.drawNext();
  glPushMatrix();
  glRotatef(180, 1, 0, 0);
  drawLevelText(f.levelText, Vec3{float(-1.8), float(f.cameraHeight + 4.0), float(f.cameraHeight + 3.0)},
                float(0.0015));
  glPopMatrix();
  glPushMatrix();
  glTranslatef(f.mirrorShiftX, 2.5, f.mirrorShiftZ);
  draws.drawNext();
  glPopMatrix();
}

// Every mesh draw of the frame, in drawing order, once the highlight is
// worked out: the cursor marker (when the cursor is marked), the player,
// the land three times and the entities. The highlight goes into the draws:
// the blinking mesh is drawn with the blink's palettes, and every draw
// sees the cursor's corner raised.
static void planDrawsOf(FrameDraws& frame, const Highlight& highlight) {
  frame.count = 0;
  if (highlight.vertex != nullptr) frame.add(meshDrawOf(cursorMesh, cursorDrawX, cursorDrawY, cursorDrawZ, 1, 0, true));
  frame.add(meshDrawOf(playerMesh, float(-renderUnitsOf(playerX)), float(groundHeight + 0.5),
                       float(-renderUnitsOf(playerZ)), 1, float(degreesOf(heading)), false));
  planLand(frame);
  for (int i = 0; i < maxEntities; ++i) {
    if (entityMeshes[i] == nullptr) continue;
    const Entity* e = entities[i];
    frame.add(meshDrawOf(entityMeshes[i], e->x, e->y, e->z, 1, e->angle, true));
  }
  for (int i = 0; i < frame.count; ++i) {
    MeshDraw& d = frame.draws[i];
    if (highlight.mesh != nullptr && d.mesh == highlight.mesh) d.palettes = highlight.palettes;
    d.raised = highlight.vertex;
    d.raisedY = highlight.y;
    d.raisedPalette = highlight.paletteIndex;
  }
}

// The calm picture's highlight, in the plan only: the selected object keeps
// the palettes it was first drawn with, and the cursor corner always has the
// next palette, as in the frames with framePhase 1; the corner is raised as
// ever. The state the frame's first step left is not touched.
static void steadyHighlight(Highlight& h) {
  if (h.vertex != nullptr) h.paletteIndex = highlightPaletteOf(h.vertex->paletteIndex);
  if (h.mesh == nullptr) {
    steady.mesh = nullptr;
    return;
  }
  const int32_t* key = h.mesh->paletteSeed;
  if (steady.mesh != h.mesh || std::memcmp(steady.key, key, sizeof steady.key) != 0) {
    steady.mesh = h.mesh;
    std::memcpy(steady.key, key, sizeof steady.key);
    std::memcpy(steady.palettes, h.palettes, sizeof steady.palettes);
  }
  std::memcpy(h.palettes, steady.palettes, sizeof h.palettes);
}

// The calm picture's lightning, once the scene is drawn: every pixel is
// lifted by 0.04 (about 10 of 255), a faint glow. Relative luminance then
// rises by less than 0.09 anywhere, under the 0.1 of a flash. Its draws
// leave the GL state as the frame expects it.
static void drawCalmLightning() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4f(float(0.04), float(0.04), float(0.04), 0);
  glBegin(GL_QUADS);
  glVertex3f(-1, -1, 0);
  glVertex3f(1, -1, 0);
  glVertex3f(1, 1, 0);
  glVertex3f(-1, 1, 0);
  glEnd();
  glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The frame's first step and its plan, on the main thread: the frame's
// effects on the state (takeFrameState), then everything the drawing reads.
static void planFrame(PlannedFrame& f) {
  takeFrameState(&f.state);
  f.calm = calm;
  if (f.calm) steadyHighlight(f.state.highlight);
  f.shake = shake;
  f.cameraHeight = cameraHeight;
  f.flash = flashActive == 1;
  const double focusX = renderUnitsOf(cameraX), focusZ = renderUnitsOf(cameraZ);
  f.mirrorShiftX = float((focusX - renderUnitsOfOrigin(originX)) / 20);
  f.mirrorShiftZ = float((focusZ - renderUnitsOfOrigin(originZ)) / 20);
  f.backdropTexture = backdropTexture;
  f.levelText = LevelTextImage{textTexture, textWidth, textHeight};
  f.overlays = planOverlayFrame(interactionMode, screenWidth, screenHeight);
  planDrawsOf(f.frame, f.state.highlight);
  // The calm picture draws the land and the objects of a lightning frame in
  // their usual light: the flash's light, unbounded toward the flash's
  // lines, turns most of the view black and white for a frame.
  if (f.calm) {
    for (int i = 0; i < f.frame.count; ++i) f.frame.draws[i].flash = false;
  }
}

// Draws the planned frame and, in the strict order, shows it (see frame.h).
// Reads the plan and the meshes and writes no game state, so it may run on
// the render thread while the main thread goes on.
static void drawPlannedFrame() {
  const PlannedFrame& f = planned;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Set after the clear, so the sky of a frame shows the flash state of the
  // frame before. The calm picture's lightning lifts the sky's relative
  // luminance by about 0.04, well under the 0.1 of a flash, where the grey
  // lifts it by about 0.42.
  if (f.flash && f.calm) {
    glClearColor(float(0.2), float(0.2), float(0.8), 0);
  } else if (f.flash) {
    glClearColor(float(0.7), float(0.7), float(0.7), 0);
  } else {
    glClearColor(0, 0, float(0.7), 0);
  }
  glLoadIdentity();
  glPushMatrix();
  placeCamera(f);
  glPushMatrix();
  glRotatef(180, 1, 0, 0);
  drawBackdrop(f.backdropTexture);
  glPopMatrix();
  DrawCursor draws = {f.frame, 0};
  planDraws(f.frame.draws, f.frame.count);
  if (f.state.highlight.vertex != nullptr) draws.drawNext();
  draws.drawNext();  // the player
  drawLand(f, draws);
  while (draws.next < f.frame.count) draws.drawNext();  // the entities
  glPopMatrix();
  finishPlannedDraws();
  if (f.calm && f.flash) drawCalmLightning();
  drawOverlays(f.overlays);
  if (strictFrameOrder()) {
    glFinish();
    SDL_GL_SwapBuffers();
  } else {
    glFlush();  // the rasteriser starts now and works through the loop's sleep
  }
}

// Called once per pass by the main loop after the world update, as the
// pass's last step: the frame's effects on the state and its plan here, then
// the drawing here or on the render thread when that is chosen
// (renderThread.h). A frame still out is finished first: its plan is
// about to be replaced.
void renderFrame() {
  finishFrameOnRenderThread();
  planFrame(planned);
  if (!strictFrameOrder() && renderThreadWanted() && startFrameOnRenderThread(drawPlannedFrame)) return;
  drawPlannedFrame();
}

// Called by the main loop once a pass, after its sleep.
void presentFrame() {
  if (strictFrameOrder()) return;
  finishFrameOnRenderThread();
  SDL_GL_SwapBuffers();
}

void setCalmPicture(bool on) { calm = on; }

bool calmPicture() { return calm; }

bool strictFrameOrder() {
  static const bool strict = [] {
    const char* chosen = std::getenv("QUARROW_STRICT_FRAMES");
    return (chosen != nullptr && std::strcmp(chosen, "1") == 0) || usableCores() <= 1;
  }();
  return strict;
}
