// The frame at the GL seam: the order of the calls and draws, their
// arguments, the random draws of the jitter, the sky colour, and the
// highlight, which is drawn without changing any mesh and leaves the world
// exactly as a frame always has.
#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "demo/stateDigest.h"
#include "random/mtrand.h"
#include "render/frame.h"
#include "render/meshRenderer.h"
#include "render/overlay.h"
#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "tests/seam/glRecorder.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

// A mesh draw as the frame asked for it, and the world as it stood at that
// moment.
struct Captured {
  MeshDraw draw;
  int32_t seed0;  // paletteSeed[0] of the drawn mesh
  float cursorY;  // cursorVertex->y, or 0 without one
  int32_t cursorPalette;
  Palette palettes[paletteCount];      // the palettes the draw is made with
  Palette meshPalettes[paletteCount];  // the drawn mesh's own at that moment
};

std::vector<Captured> captured;

void capture(const MeshDraw& d) {
  captured.push_back({d,
                      d.mesh->paletteSeed[0],
                      cursorVertex ? cursorVertex->y : 0.0f,
                      cursorVertex ? cursorVertex->paletteIndex : 0,
                      {},
                      {}});
  std::memcpy(captured.back().palettes, d.palettes, sizeof captured.back().palettes);
  std::memcpy(captured.back().meshPalettes, d.mesh->palettes, sizeof d.mesh->palettes);
  glRecorder::mark("draw");
}

// The next n values of the shared stream, leaving it where it was.
std::vector<uint32_t> peekStream(int n) {
  uint32_t state[MTRand_int32::stateSize];
  std::memcpy(state, MTRand_int32::state, sizeof state);
  const int position = MTRand_int32::position;
  std::vector<uint32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(MTRand_int32::rand32());
  std::memcpy(MTRand_int32::state, state, sizeof state);
  MTRand_int32::position = position;
  return values;
}

// The value after the 900 draws of a palette generation from `key`.
uint32_t valueAfterPalettes(const int32_t* key) {
  uint32_t state[MTRand_int32::stateSize];
  std::memcpy(state, MTRand_int32::state, sizeof state);
  const int position = MTRand_int32::position;
  const uint32_t words[3] = {uint32_t(key[0]), uint32_t(key[1]), uint32_t(key[2])};
  MTRand_int32::seedArray(words, 3);
  for (int i = 0; i < 900; ++i) MTRand_int32::rand32();
  const uint32_t value = MTRand_int32::rand32();
  std::memcpy(MTRand_int32::state, state, sizeof state);
  MTRand_int32::position = position;
  return value;
}

Mesh* cubeMesh(int32_t seed) {
  Mesh* m = newMesh();
  buildCube(m);
  for (MeshQuad* q = m->firstQuad; q != nullptr; q = q->next) q->slopeB = 0.25;
  generatePalettes(m, seed, seed, 2, true);
  return m;
}

struct Frame : ::testing::Test {
  Mesh* land = nullptr;

  void SetUp() override {
    glRecorder::reset();
    captured.clear();
    meshDrawHook = capture;
    // A 3 x 3 vertex patch of land around the origin.
    land = newMesh();
    MeshVertex* v[9];
    for (int i = 0; i < 9; ++i)
      v[i] = appendVertex(land, float(2 * (i % 3) - 2), 0.25f * float(i % 2), float(2 * (i / 3) - 2), 0);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) appendQuad(land, v[r * 3 + c], v[r * 3 + c + 3], v[r * 3 + c + 4], v[r * 3 + c + 1]);
    }
    generatePalettes(land, 1, 1, 3, false);
    terrainMesh = land;
    playerMesh = cubeMesh(1008);
    cursorMesh = cubeMesh(1009);
    const int slots[3] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
      entityMeshes[slots[i]] = cubeMesh(2000 * (i + 1));
      entities[slots[i]] = new Entity{i, nullptr, entityMeshes[slots[i]], float(4 * i), 1.5f, float(-2 * i), 10.0f * i};
    }
    interactionMode = WalkMode;
    selectedEntity = nullptr;
    cursorVertex = v[4];
    framePhase = 0;
    flashActive = 0;
    shake = 0;
    playerX = playerZ = 0;
    cameraX = cameraZ = 0;
    groundHeight = 0;
    heading = 0;
    cameraHeight = -4;
    originX = originZ = 0;
    cursorDrawX = cursorDrawY = cursorDrawZ = 0;
    textTexture = 0;
    backdropTexture = 0;
    textWidth = 100;
    textHeight = 60;
    setCalmPicture(false);
  }

  void TearDown() override {
    setCalmPicture(false);
    meshDrawHook = nullptr;
    world::clearEntities();
    freeMesh(land);
    freeMesh(playerMesh);
    freeMesh(cursorMesh);
    terrainMesh = playerMesh = cursorMesh = nullptr;
    cursorVertex = nullptr;
    selectedEntity = nullptr;
  }

  const glRecorder::Call& nthCall(const std::string& name, int n) {
    size_t i = glRecorder::findCall(name);
    for (int k = 0; k < n; ++k) i = glRecorder::findCall(name, i + 1);
    return glRecorder::calls().at(i);
  }
};

void expectDraw(const MeshDraw& d, const MeshDraw& want, const char* what) {
  EXPECT_EQ(d.mesh, want.mesh) << what;
  const float got[] = {d.posX, d.posY, d.posZ, d.scale, d.angleDeg, d.liftY, d.shiftZ, d.screenX, d.screenY, d.screenZ};
  const float wanted[] = {want.posX,  want.posY,   want.posZ,    want.scale,   want.angleDeg,
                          want.liftY, want.shiftZ, want.screenX, want.screenY, want.screenZ};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], wanted[i]) << what << " argument " << i;
  EXPECT_EQ(d.useAlpha, want.useAlpha) << what;
  EXPECT_EQ(d.divideAlpha, want.divideAlpha) << what;
  if (want.divideAlpha) {
    EXPECT_EQ(d.alphaDistance, want.alphaDistance) << what;
  }
  EXPECT_EQ(d.palettes, d.mesh->palettes) << what << ": no highlight, the mesh's own palettes";
  EXPECT_EQ(d.raised, nullptr) << what;
}

TEST_F(Frame, CallsAndDrawsComeInOrder) {
  renderFrame();
  const std::vector<std::string> names =
      glRecorder::callNames({"glVertex3f", "glTexCoord2d", "glTexCoord2f", "glColor3f"});
  const std::vector<std::string> backdropOrText = {"glBindTexture", "glEnable", "glBegin", "glEnd", "glDisable"};
  std::vector<std::string> want = {"glClear",   "glClearColor", "glLoadIdentity", "glPushMatrix",
                                   "glRotatef", "glTranslatef", "glPushMatrix",   "glRotatef"};
  want.insert(want.end(), backdropOrText.begin(), backdropOrText.end());
  for (const char* n : {"glPopMatrix", "draw", "draw", "draw", "glPushMatrix", "glRotatef"}) want.push_back(n);
  want.insert(want.end(), backdropOrText.begin(), backdropOrText.end());
  for (const char* n :
       {"glPopMatrix", "glPushMatrix", "glTranslatef", "draw", "glPopMatrix", "draw", "draw", "draw", "glPopMatrix"})
    want.push_back(n);
  // The strict order shows the frame at once; the deferred one only flushes
  // it and leaves the swap to presentFrame.
  if (strictFrameOrder()) {
    want.insert(want.end(), {"glFinish", "SDL_GL_SwapBuffers"});
  } else {
    want.push_back("glFlush");
  }
  EXPECT_EQ(names, want);
  // The backdrop and the text are both turned half over about x.
  EXPECT_EQ(nthCall("glRotatef", 1).args, (std::vector<double>{180, 1, 0, 0}));
  EXPECT_EQ(nthCall("glRotatef", 2).args, (std::vector<double>{180, 1, 0, 0}));
  ASSERT_EQ(captured.size(), 7u);
  EXPECT_EQ(captured[0].draw.mesh, playerMesh);
  EXPECT_EQ(captured[1].draw.mesh, terrainMesh);
  EXPECT_EQ(captured[2].draw.mesh, terrainMesh);
  EXPECT_EQ(captured[3].draw.mesh, terrainMesh);
  EXPECT_EQ(captured[4].draw.mesh, entityMeshes[0]);  // empty slots are skipped
  EXPECT_EQ(captured[5].draw.mesh, entityMeshes[2]);
  EXPECT_EQ(captured[6].draw.mesh, entityMeshes[5]);
  EXPECT_EQ(glRecorder::swaps(), strictFrameOrder() ? 1 : 0);
  // Presenting swaps exactly once in either order: deferred here, strict in renderFrame.
  presentFrame();
  EXPECT_EQ(glRecorder::swaps(), 1);
}

// A notice (the recording's, when it stops, or any other) is drawn last,
// over everything: after the scene and before the flush or the finish, with
// the depth test off for it and on again after. Before and after it shows,
// the frame makes exactly the calls it makes without notices.
TEST_F(Frame, ANoticeIsDrawnLastOverEverythingWhileItShows) {
  TTF_Init();
  font = TTF_OpenFont("SCRIPTBL.TTF", 22);
  screenWidth = 1024;
  screenHeight = 768;
  glRecorder::reset();
  const std::vector<std::string> skip = {"glVertex3f", "glTexCoord2d", "glTexCoord2f", "glColor3f", "glColor4f"};
  renderFrame();
  presentFrame();
  const std::vector<std::string> plain = glRecorder::callNames(skip);
  OverlayImage notice = makeTextPanel(font, "Recording stopped: No space left on device", TextTone{255, 163, 23});
  overlayPlan.notices[0] = notice;
  overlayPlan.noticeCount = 1;
  glRecorder::reset();
  const bool depthTest = glRecorder::enabled(GL_DEPTH_TEST), culling = glRecorder::enabled(GL_CULL_FACE);
  renderFrame();
  presentFrame();
  std::vector<std::string> want = plain;
  const std::vector<std::string> drawn = {
      "glPushAttrib", "glMatrixMode",   "glPushMatrix", "glLoadIdentity", "glOrtho",   "glMatrixMode",
      "glPushMatrix", "glLoadIdentity", "glDisable",    "glDisable",      "glEnable",  "glBlendFunc",
      "glEnable",     "glBindTexture",  "glBegin",      "glEnd",          "glDisable", "glMatrixMode",
      "glPopMatrix",  "glMatrixMode",   "glPopMatrix",  "glPopAttrib"};
  want.insert(std::find(want.begin(), want.end(), strictFrameOrder() ? "glFinish" : "glFlush"), drawn.begin(),
              drawn.end());
  EXPECT_EQ(glRecorder::callNames(skip), want);
  const glRecorder::Primitive& quad = glRecorder::primitives().back();
  ASSERT_EQ(quad.corners.size(), 4u);
  // Along the bottom of the window, centred, in window pixels.
  EXPECT_NEAR(quad.corners[0].x + quad.corners[2].x, 1024, 1);
  EXPECT_EQ(quad.corners[1].y, 20);
  // What the notice turned off for itself is as it was.
  EXPECT_EQ(glRecorder::enabled(GL_DEPTH_TEST), depthTest);
  EXPECT_EQ(glRecorder::enabled(GL_CULL_FACE), culling);
  overlayPlan = OverlayPlan();
  glRecorder::reset();
  renderFrame();
  presentFrame();
  EXPECT_EQ(glRecorder::callNames(skip), plain) << "once the notice is gone";
  freeOverlayImage(&notice);
  TTF_CloseFont(font);
  font = nullptr;
}

TEST_F(Frame, DrawsTakeTheirArgumentsFromTheState) {
  playerX = 50;
  playerZ = -25;
  groundHeight = 1.5;
  heading = 1.57f;
  cameraX = 75;
  cameraZ = -50;
  cameraHeight = -4.25;
  originX = 10;
  originZ = -20;
  renderFrame();
  ASSERT_EQ(captured.size(), 7u);
  expectDraw(captured[0].draw, meshDrawOf(playerMesh, -2, 2, 1, 1, float(double(1.57f) * 180 / 3.14), false), "player");
  expectDraw(captured[1].draw, meshDrawOf(terrainMesh, 0, 0, 0, 1, 0, true), "terrain");
  // Mini-map: screen offsets -25, -40 - 10 * cameraHeight = 2.5, -55 - 10 * cameraHeight = -12.5.
  expectDraw(captured[2].draw, terrainDrawOf(-3, 0, 2, float(0.1), 0, false, 30, 0, -25, 2.5, -12.5, false, 1),
             "mini-map");
  // Mirrored copy: fades with |2 * -20 + (-2)| + |2 * 10 + 3| = 65.
  expectDraw(captured[3].draw, terrainDrawOf(-6, 0, 24, -1, 0, true, -10, 0, 0, 0, 0, true, 65), "mirrored copy");
  for (int i = 0; i < 3; ++i) {
    const int slot = i == 0 ? 0 : i == 1 ? 2 : 5;
    const Entity* e = entities[slot];
    expectDraw(captured[4 + i].draw, meshDrawOf(entityMeshes[slot], e->x, e->y, e->z, 1, e->angle, true), "entity");
  }
  // Every draw carries the camera and ground it is computed with.
  for (const Captured& c : captured) {
    EXPECT_EQ(c.draw.cameraX, 75.0f);
    EXPECT_EQ(c.draw.cameraZ, -50.0f);
    EXPECT_EQ(c.draw.groundHeight, 1.5f);
    EXPECT_FALSE(c.draw.flash);
  }
  // The mirrored copy's shift: ((3 - 20) / 20, 2.5, (-2 + 40) / 20).
  const glRecorder::Call& shift = nthCall("glTranslatef", 1);
  EXPECT_EQ(shift.args, (std::vector<double>{float(-0.85), 2.5, float(1.9)}));
}

TEST_F(Frame, LevelTextSitsInTheViewWithTheMiniMapsColour) {
  meshDrawHook = nullptr;
  cameraHeight = -4.25;
  renderFrame();
  // Primitives: backdrop, player, terrain, mini-map, text, mirrored copy, three entities.
  const std::vector<glRecorder::Primitive>& p = glRecorder::primitives();
  ASSERT_EQ(p.size(), 9u);
  const glRecorder::Primitive& map = p[3];
  const glRecorder::Primitive& text = p[4];
  EXPECT_EQ(map.corners.size(), 4u * land->quadCount);
  ASSERT_EQ(text.corners.size(), 4u);
  for (const glRecorder::Corner& c : text.corners) {
    EXPECT_EQ(c.r, map.corners.back().r);
    EXPECT_EQ(c.g, map.corners.back().g);
    EXPECT_EQ(c.b, map.corners.back().b);
    EXPECT_EQ(c.a, 1.0f);  // the mini-map is drawn without alpha
  }
  // From (-1.8, cameraHeight + 4, cameraHeight + 3), 0.0015 units per pixel of a 100 x 60 image.
  const float left = float(-1.8), bottom = -0.25f, z = -1.25f;
  const float right = float(left + 100 * double(float(0.0015)));
  const float top = float(bottom + 60 * double(float(0.0015)));
  EXPECT_NEAR(right - left, 0.15, 1e-6);
  EXPECT_NEAR(top - bottom, 0.09, 1e-6);
  const float want[4][5] = {
      {left, top, z, 0, 1}, {right, top, z, 1, 1}, {right, bottom, z, 1, 0}, {left, bottom, z, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(text.corners[i].x, want[i][0]) << i;
    EXPECT_EQ(text.corners[i].y, want[i][1]) << i;
    EXPECT_EQ(text.corners[i].z, want[i][2]) << i;
    EXPECT_EQ(text.corners[i].s, want[i][3]) << i;
    EXPECT_EQ(text.corners[i].t, want[i][4]) << i;
  }
  EXPECT_EQ(nthCall("glRotatef", 2).args, (std::vector<double>{180, 1, 0, 0}));
  EXPECT_TRUE(glRecorder::anomalies().empty());
}

TEST_F(Frame, JitterTakesFourDrawsAndShakesTheCamera) {
  // A stream state whose draws tell the tilt, x, y and z apart: j0 not 0
  // and j1, j2, j3 all different, so a draw sent to the wrong axis shows.
  uint32_t seed = 1;
  for (; seed < 1000; ++seed) {
    MTRand_int32::seedValue(seed);
    const std::vector<uint32_t> v = peekStream(4);
    if (v[0] % 3 != 0 && v[1] % 3 != v[2] % 3 && v[2] % 3 != v[3] % 3 && v[1] % 3 != v[3] % 3) break;
  }
  ASSERT_LT(seed, 1000u);
  for (float s : {0.0f, 50.0f, -20.0f}) {
    glRecorder::reset();
    shake = s;
    MTRand_int32::seedValue(seed);
    const std::vector<uint32_t> next = peekStream(5);
    renderFrame();
    const double j0 = next[0] % 3, j1 = next[1] % 3, j2 = next[2] % 3, j3 = next[3] % 3;
    EXPECT_EQ(nthCall("glRotatef", 0).args, (std::vector<double>{float(45 + j0 * s / 50), 1, 0, 0})) << s;
    EXPECT_EQ(nthCall("glTranslatef", 0).args,
              (std::vector<double>{float(j3 * s / 10), float(j2 * s / 10 - 4 + 2), float(j1 * s / 10 - 4)}))
        << s;
    EXPECT_EQ(MTRand_int32::rand32(), next[4]) << "exactly four draws with shake " << s;
  }
}

TEST_F(Frame, SkyIsSetAfterTheClearForTheNextFrame) {
  // flashActive of each frame, and the clear colour each frame's glClear uses:
  // GL's initial black first, then the sky the frame before chose.
  const uint8_t flash[4] = {0, 1, 0, 0};
  const double grey = float(0.7), blue = float(0.7);
  const std::vector<std::vector<double>> want = {{0, 0, 0, 0}, {0, 0, blue, 0}, {grey, grey, grey, 0}, {0, 0, blue, 0}};
  for (uint8_t f : flash) {
    flashActive = f;
    renderFrame();
  }
  std::vector<std::vector<double>> seen;
  std::vector<double> clear = {0, 0, 0, 0};
  for (const glRecorder::Call& c : glRecorder::calls()) {
    if (c.name == "glClearColor") clear = c.args;
    if (c.name == "glClear") {
      EXPECT_EQ(c.args, (std::vector<double>{double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}));
      seen.push_back(clear);
    }
  }
  EXPECT_EQ(seen, want);
  EXPECT_EQ(clear, (std::vector<double>{0, 0, blue, 0}));
}

TEST_F(Frame, FramePhaseFlipsEveryFrame) {
  const uint8_t want[4] = {1, 0, 1, 0};
  for (uint8_t w : want) {
    renderFrame();
    EXPECT_EQ(framePhase, w);
  }
}

TEST_F(Frame, WalkModeDrawsNoHighlight) {
  selectedEntity = entities[2];
  const float y = cursorVertex->y;
  const std::vector<uint32_t> next = peekStream(5);
  renderFrame();
  ASSERT_EQ(captured.size(), 7u);
  for (const Captured& c : captured) {
    EXPECT_NE(c.draw.mesh, cursorMesh);
    EXPECT_EQ(c.draw.palettes, c.draw.mesh->palettes);
    EXPECT_EQ(c.draw.raised, nullptr);
  }
  EXPECT_EQ(captured[5].seed0, 4000);
  EXPECT_EQ(cursorDrawX, 0.0f);
  EXPECT_EQ(cursorDrawY, 0.0f);
  EXPECT_EQ(cursorVertex->y, y);
  EXPECT_EQ(MTRand_int32::rand32(), next[4]);
}

TEST_F(Frame, SelectedEntityBlinksAndIsLeftAsItWas) {
  interactionMode = ObjectMode;
  selectedEntity = entities[2];
  Mesh* m = entityMeshes[2];
  Mesh* before = newMesh();
  std::memcpy(before->palettes, m->palettes, sizeof m->palettes);
  const int32_t key[3] = {m->paletteSeed[0], m->paletteSeed[1], m->paletteSeed[2]};
  const uint32_t afterOwnKey = valueAfterPalettes(key);
  Mesh* up = newMesh();
  Mesh* down = newMesh();
  generatePalettes(up, key[0] + 1, key[1], key[2], true);
  generatePalettes(down, key[0] - 1, key[1], key[2], true);
  for (int f = 0; f < 2; ++f) {
    captured.clear();
    renderFrame();
    ASSERT_EQ(captured.size(), 7u);
    // Drawn with the palettes of the key one higher in frames with
    // framePhase 1, one lower in the others, random alpha included ...
    EXPECT_EQ(captured[5].draw.mesh, m);
    const Mesh* blink = f == 0 ? up : down;
    EXPECT_EQ(std::memcmp(captured[5].palettes, blink->palettes, sizeof blink->palettes), 0) << f;
    // ... while the mesh itself keeps its own key and palettes all along.
    EXPECT_EQ(captured[5].seed0, key[0]) << f;
    EXPECT_EQ(std::memcmp(captured[5].meshPalettes, before->palettes, sizeof before->palettes), 0) << f;
    EXPECT_EQ(captured[4].seed0, 2000);  // the others keep their colours
    EXPECT_EQ(captured[4].draw.palettes, entityMeshes[0]->palettes);
    for (const Captured& c : captured) EXPECT_NE(c.draw.mesh, cursorMesh);
    EXPECT_EQ(m->paletteSeed[0], key[0]);
    EXPECT_EQ(m->paletteSeed[1], key[1]);
    EXPECT_EQ(m->paletteSeed[2], key[2]);
    EXPECT_EQ(std::memcmp(before->palettes, m->palettes, sizeof m->palettes), 0) << f;
    // The stream is left where the mesh's own key leaves it, whatever the jitter drew.
    EXPECT_EQ(MTRand_int32::rand32(), afterOwnKey) << f;
  }
  freeMesh(before);
  freeMesh(up);
  freeMesh(down);
}

TEST_F(Frame, KeyWordsWrapInsteadOfOverflowing) {
  interactionMode = EditMode;
  selectedEntity = entities[0];
  Mesh* m = entityMeshes[0];
  generatePalettes(m, INT32_MAX, 7, 2, true);
  Mesh* wrapped = newMesh();
  generatePalettes(wrapped, INT32_MIN, 7, 2, true);
  renderFrame();
  ASSERT_EQ(captured.size(), 7u);
  EXPECT_EQ(std::memcmp(captured[4].palettes, wrapped->palettes, sizeof wrapped->palettes), 0);
  EXPECT_EQ(m->paletteSeed[0], INT32_MAX);
  freeMesh(wrapped);
}

TEST_F(Frame, CursorCornerIsRaisedForOneFrameAndRestoredExactly) {
  interactionMode = EditMode;
  // 0.5 added and taken away in single precision would leave 0 here.
  cursorVertex->y = 1e-8f;
  cursorVertex->paletteIndex = 3;
  cursorDrawX = 1;
  cursorDrawY = 2;
  cursorDrawZ = -1;
  const float vx = cursorVertex->x, vz = cursorVertex->z;
  for (int f = 0; f < 2; ++f) {
    captured.clear();
    const float prevX = cursorDrawX, prevY = cursorDrawY, prevZ = cursorDrawZ;
    const std::vector<uint32_t> next = peekStream(5);
    renderFrame();
    EXPECT_EQ(MTRand_int32::rand32(), next[4]) << "the cursor highlight draws nothing from the stream";
    ASSERT_EQ(captured.size(), 8u);
    // The cursor marker comes before the player, at the eased position.
    EXPECT_EQ(captured[0].draw.mesh, cursorMesh);
    EXPECT_EQ(cursorDrawX, float((3.0 * vx + prevX) * 0.25));
    EXPECT_EQ(cursorDrawY, float((0.5 + prevY + 4) * 0.5));
    EXPECT_EQ(cursorDrawZ, float((3.0 * vz + prevZ) * 0.25));
    EXPECT_EQ(captured[0].draw.posX, cursorDrawX);
    EXPECT_EQ(captured[0].draw.posY, cursorDrawY);
    EXPECT_EQ(captured[0].draw.posZ, cursorDrawZ);
    // Every draw of the frame sees the corner raised, and with the next
    // palette when framePhase is 1; the vertex itself is never changed.
    for (const Captured& c : captured) {
      EXPECT_EQ(c.draw.raised, cursorVertex);
      EXPECT_EQ(c.draw.raisedY, 0.5f);
      EXPECT_EQ(c.draw.raisedPalette, f == 0 ? 4 : 3);
      EXPECT_EQ(c.cursorY, 1e-8f);
      EXPECT_EQ(c.cursorPalette, 3);
    }
    EXPECT_EQ(cursorVertex->y, 1e-8f) << f;
    EXPECT_EQ(cursorVertex->paletteIndex, 3) << f;
  }
}

// A cell edited again after every rebuild can hold the largest index; its
// highlight is the palette after its own (index mod 25 is 22, so 23).
TEST_F(Frame, CursorAtTheLargestPaletteIndexStepsToTheNextPalette) {
  interactionMode = EditMode;
  cursorVertex->paletteIndex = INT32_MAX;
  for (int f = 0; f < 2; ++f) {
    captured.clear();
    renderFrame();
    ASSERT_FALSE(captured.empty());
    for (const Captured& c : captured) EXPECT_EQ(c.draw.raisedPalette, f == 0 ? 23 : INT32_MAX) << f;
    EXPECT_EQ(cursorVertex->paletteIndex, INT32_MAX);
  }
}

TEST_F(Frame, NoHighlightWithoutCursorOrSelection) {
  interactionMode = EditMode;
  cursorVertex = nullptr;
  const std::vector<uint32_t> next = peekStream(5);
  renderFrame();
  EXPECT_EQ(captured.size(), 7u);
  EXPECT_EQ(cursorDrawY, 0.0f);
  EXPECT_EQ(MTRand_int32::rand32(), next[4]);
}

TEST_F(Frame, StartPositionSendsOnlyFiniteValues) {
  meshDrawHook = nullptr;
  renderFrame();
  EXPECT_TRUE(glRecorder::anomalies().empty());
  // The mirrored copy's corners are all opaque or all see-through: its
  // alpha divisor is 0 here, and the limit is sent.
  const glRecorder::Primitive& mirror = glRecorder::primitives().at(5);
  ASSERT_EQ(mirror.corners.size(), 4u * land->quadCount);
  for (const glRecorder::Corner& c : mirror.corners) EXPECT_TRUE(c.a >= 1 || c.a <= 0) << c.a;
}

// The calm picture: the camera stays still whatever the shake, and the
// jitter is drawn all the same.
TEST_F(Frame, CalmCameraDoesNotShake) {
  setCalmPicture(true);
  for (float s : {0.0f, 50.0f, -20.0f}) {
    glRecorder::reset();
    shake = s;
    const std::vector<uint32_t> next = peekStream(5);
    renderFrame();
    EXPECT_EQ(nthCall("glRotatef", 0).args, (std::vector<double>{45, 1, 0, 0})) << s;
    EXPECT_EQ(nthCall("glTranslatef", 0).args, (std::vector<double>{0, -4 + 2, -4})) << s;
    EXPECT_EQ(MTRand_int32::rand32(), next[4]) << "exactly four draws with shake " << s;
  }
}

// A lightning frame of the calm picture: the land and the objects in their
// usual light, a faint lift of the whole picture (a quad added at 0.04 once
// the scene is drawn), and the sky brightened a little (relative luminance
// 0.032 to 0.074) instead of grey (0.45). The frames around it are as ever.
TEST_F(Frame, CalmLightningIsAGentleBrightening) {
  const uint8_t flash[4] = {0, 1, 0, 0};
  for (int calm = 0; calm < 2; ++calm) {
    setCalmPicture(calm == 1);
    glRecorder::reset();
    glEnable(GL_DEPTH_TEST);  // as start-up leaves them
    glEnable(GL_CULL_FACE);
    for (uint8_t f : flash) {
      flashActive = f;
      captured.clear();
      const size_t before = glRecorder::calls().size();
      renderFrame();
      ASSERT_EQ(captured.size(), 7u);
      for (const Captured& c : captured) EXPECT_EQ(c.draw.flash, f == 1 && calm == 0) << "calm " << calm;
      // The lift: additive, over the whole view, and the frame's blending, culling and depth test after it.
      std::vector<std::vector<double>> blends;
      for (size_t i = before; i < glRecorder::calls().size(); ++i) {
        const glRecorder::Call& c = glRecorder::calls()[i];
        if (c.name == "glBlendFunc") blends.push_back(c.args);
      }
      const bool lifted = f == 1 && calm == 1;
      const std::vector<std::vector<double>> want = {{GL_ONE, GL_ONE}, {GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA}};
      EXPECT_EQ(blends, lifted ? want : std::vector<std::vector<double>>{}) << "calm " << calm << " flash " << int(f);
      if (lifted) {
        const glRecorder::Primitive& quad = glRecorder::primitives().back();
        ASSERT_EQ(quad.corners.size(), 4u);
        for (const glRecorder::Corner& c : quad.corners) {
          EXPECT_EQ(std::fabs(c.x), 1.0f);
          EXPECT_EQ(std::fabs(c.y), 1.0f);
          EXPECT_EQ(c.r, float(0.04));
        }
      }
      EXPECT_TRUE(glRecorder::enabled(GL_DEPTH_TEST));
      EXPECT_TRUE(glRecorder::enabled(GL_CULL_FACE));
    }
    const double grey = float(0.7), blue = float(0.7), lifted = float(0.2), lightBlue = float(0.8);
    const std::vector<double> flashSky =
        calm == 1 ? std::vector<double>{lifted, lifted, lightBlue, 0} : std::vector<double>{grey, grey, grey, 0};
    const std::vector<std::vector<double>> want = {{0, 0, 0, 0}, {0, 0, blue, 0}, flashSky, {0, 0, blue, 0}};
    std::vector<std::vector<double>> seen;
    std::vector<double> clear = {0, 0, 0, 0};
    for (const glRecorder::Call& c : glRecorder::calls()) {
      if (c.name == "glClearColor") clear = c.args;
      if (c.name == "glClear") seen.push_back(clear);
    }
    if (calm == 1) seen[0] = want[0];  // the clear colour the default frames left
    EXPECT_EQ(seen, want) << "calm " << calm;
  }
}

// With an object selected, the calm plan gives its mesh the same palettes
// in consecutive frames: the blink's of the first frame that selected it,
// unlike its own. A newly selected object is highlighted from its own first
// frame on.
TEST_F(Frame, CalmSelectedObjectIsHighlightedSteadily) {
  setCalmPicture(true);
  for (int mode : {int(EditMode), int(ObjectMode)}) {
    interactionMode = mode;
    for (int slot : {2, 5}) {
      selectedEntity = entities[slot];
      Mesh* m = entityMeshes[slot];
      std::vector<Palette> first;
      for (int f = 0; f < 4; ++f) {
        captured.clear();
        renderFrame();
        const Captured* drawn = nullptr;
        for (const Captured& c : captured) {
          if (c.draw.mesh == m) drawn = &c;
        }
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(std::memcmp(drawn->palettes, m->palettes, sizeof m->palettes), 0) << "still highlighted";
        if (f == 0) first.assign(drawn->palettes, drawn->palettes + paletteCount);
        EXPECT_EQ(std::memcmp(drawn->palettes, first.data(), sizeof m->palettes), 0)
            << "mode " << mode << " slot " << slot << " frame " << f;
        // The others keep their own.
        for (const Captured& c : captured) {
          if (c.draw.mesh != m) {
            EXPECT_EQ(c.draw.palettes, c.draw.mesh->palettes);
          }
        }
      }
    }
  }
}

// The cursor corner keeps the next palette in every calm frame, raised as ever.
TEST_F(Frame, CalmCursorCornerHasASteadyPalette) {
  setCalmPicture(true);
  interactionMode = EditMode;
  cursorVertex->paletteIndex = 3;
  for (int f = 0; f < 3; ++f) {
    captured.clear();
    renderFrame();
    ASSERT_EQ(captured.size(), 8u);
    for (const Captured& c : captured) {
      EXPECT_EQ(c.draw.raised, cursorVertex);
      EXPECT_EQ(c.draw.raisedY, 0.5f);
      EXPECT_EQ(c.draw.raisedPalette, 4) << f;
    }
    EXPECT_EQ(cursorVertex->paletteIndex, 3);
  }
}

// The same frames with and without the calm picture leave the same world
// (the digest holds the random stream) and the same frame state, frame by
// frame: shaking, lightning, a selection and the cursor all through them.
TEST_F(Frame, CalmChangesNoStateOfTheWorld) {
  struct Step {
    int mode;
    bool select;
    uint8_t flash;
    float shake;
  };
  const Step steps[] = {{WalkMode, false, 0, 5},  {EditMode, true, 1, 0},  {EditMode, true, 0, 7},
                        {ObjectMode, true, 0, 3}, {EditMode, false, 0, 2}, {EditMode, false, 1, 0}};
  std::vector<uint64_t> digests[2];
  std::vector<float> cursorYs[2];
  for (int calm = 0; calm < 2; ++calm) {
    MTRand_int32::seedValue(99);
    framePhase = 0;
    cursorDrawX = cursorDrawY = cursorDrawZ = 0;
    setCalmPicture(calm == 1);
    for (const Step& s : steps) {
      interactionMode = s.mode;
      selectedEntity = s.select ? entities[2] : nullptr;
      flashActive = s.flash;
      shake = s.shake;
      renderFrame();
      digests[calm].push_back(worldDigest());
      cursorYs[calm].push_back(cursorDrawY);
      EXPECT_EQ(entityMeshes[2]->paletteSeed[0], 4000);
    }
  }
  EXPECT_EQ(digests[0], digests[1]);
  EXPECT_EQ(cursorYs[0], cursorYs[1]);
}

}  // namespace
