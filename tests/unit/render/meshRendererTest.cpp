// The mesh renderer at the GL seam: the corner stream of small hand-made
// meshes, checked against values worked out by hand and against a plain
// step-by-step transcription of the projection and light.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/gameState.h"
#include "render/drawPool.h"
#include "render/meshRenderer.h"
#include "shapes/mesh.h"
#include "shapes/slopes.h"
#include "tests/seam/glRecorder.h"

namespace {

using glRecorder::Corner;

// Position, light and fade of one corner, step by step as the renderer's
// rules state them: every named value stored as a float, double arithmetic.
struct Reference {
  float x, y, z, light, fade;
};

Reference referenceCorner(const MeshVertex& v, const MeshDraw& d) {
  float x = float(double(v.x) * d.scale);
  float z = float(double(v.z) * d.scale);
  if (d.angleDeg != 0) {
    double a = double(d.angleDeg) * 3.14 / 180;
    float ca = float(std::cos(a)), sa = float(std::sin(a));
    float x2 = float(double(x) * ca - double(sa) * z);
    float z2 = float(double(sa) * x + double(ca) * z);
    x = x2;
    z = z2;
  }
  float X = float(double(x) + double(cameraX) / 25 + d.posX);
  float E = float(double(d.scale) * (double(v.y) + d.posY) + d.liftY + 40);
  double H = double(E) - 40;
  float Z = float((double(z) + double(cameraZ) / 25 + d.posZ) * E / 40 + d.shiftZ);
  float sum = float(double(Z) * Z + double(X) * X + double(E) * E);
  float root = float(std::sqrt(double(sum)));
  float dist = float(double(root) - 1.5 * d.scale * (double(v.y) + d.posY));
  float px = 1, py = 1, pz = 1;
  if (dist != 0) {
    px = float(double(X) / dist * 25 + d.screenX);
    py = float(H / dist * 25 + d.screenY);
    pz = float(double(Z) / dist * 25 + d.screenZ);
  }
  float h = float((H - groundHeight) / 3);
  Reference r;
  r.x = float(double(px) / 10);
  r.y = float(double(py) / 10 - 2);
  r.z = float(double(pz) / 10);
  if (flashActive == 1) {
    r.fade = 1;
    r.light = float(40 * std::max(double(py), 0.1) / ((double(px) - flashX) * (double(pz) - flashZ)));
    return r;
  }
  float q = float((std::fabs(double(px)) + std::fabs(double(pz))) / 20);
  float s = float(3 * (double(px) * px) + 3 * ((double(pz) - h - 5) * (double(pz) - h - 5)));
  r.fade = (s > 1 && double(h) > 0.2) ? float(50 / double(s)) : 1.0f;
  double m = double(py) < 1.2 - q ? 1.2 - q : double(py);
  double t = 0.1 * ((double(px) + 2) * (double(px) + 2)) + 0.1 * ((double(pz) + 5) * (double(pz) + 5));
  if (t < 7) t = 7;
  r.light = float(5 * m / t + 0.2);
  return r;
}

// Palette with thresholds 0.1, 0.2, 0.3, 0.4 and band k's base red 0.5 + 0.1 k.
Palette handPalette() {
  Palette p = {};
  for (int k = 0; k < 4; ++k) {
    p.threshold[k] = float(0.1 * (k + 1));
    p.base[k] = PaletteColour{float(0.5 + 0.1 * k), 0.75, 1.0, 2.0};
    p.shade[k] = PaletteColour{0.25, 0.5, 0.125, 0.5};
  }
  return p;
}

struct MeshRenderer : ::testing::Test {
  Mesh* mesh = nullptr;

  void SetUp() override {
    glRecorder::reset();
    cameraX = cameraZ = 0;
    groundHeight = 0;
    flashActive = 0;
    flashX = flashZ = 0;
    meshDrawHook = nullptr;
    mesh = newMesh();
    for (Palette& p : mesh->palettes) p = handPalette();
  }
  void TearDown() override {
    freeMesh(mesh);
    if (terrainMesh == mesh) terrainMesh = nullptr;
  }

  MeshQuad* quad(MeshVertex* a, MeshVertex* b, MeshVertex* c, MeshVertex* d, float slopeA, float slopeB) {
    MeshQuad* q = appendQuad(mesh, a, b, c, d);
    q->slopeA = slopeA;
    q->slopeB = slopeB;
    return q;
  }
  // The quad of the worked examples: corners A (18, 0, 24), B (-18, 0, 24),
  // C (0, 0, 9), D (0, 2, 0), in band 3 of the hand palette with slope factor 0.5.
  MeshQuad* worked() {
    return quad(appendVertex(mesh, 18, 0, 24, 0), appendVertex(mesh, -18, 0, 24, 0), appendVertex(mesh, 0, 0, 9, 0),
                appendVertex(mesh, 0, 2, 0, 0), 0.5, 0.5);
  }
  std::vector<Corner> drawn() { return glRecorder::cornersBetween(0, glRecorder::calls().size()); }
};

MeshDraw plainDraw(const Mesh* m, bool useAlpha) { return meshDrawOf(m, 0, 0, 0, 1, 0, useAlpha); }

TEST_F(MeshRenderer, NormalFrameCornersMatchTheWorkedExample) {
  worked();
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> c = drawn();
  ASSERT_EQ(c.size(), 4u);
  // Emitted in the order D, C, B, A. By hand, with the camera at the origin:
  //   D (0, 2, 0): E = 42, Z = 0, root 42, d = 42 - 3 = 39, py = 2 / 39 * 25 = 1.282051;
  //   C (0, 0, 9): E = 40, Z = 9, root 41 = d, pz = 9 / 41 * 25 = 5.487805;
  //   B, A (-+18, 0, 24): E = 40, root 50 = d, px = -+9, pz = 12.
  EXPECT_EQ(c[0].x, 0.0f);
  EXPECT_FLOAT_EQ(c[0].y, 0.1282051f - 2);
  EXPECT_EQ(c[0].z, 0.0f);
  EXPECT_EQ(c[1].x, 0.0f);
  EXPECT_EQ(c[1].y, -2.0f);
  EXPECT_FLOAT_EQ(c[1].z, 0.5487805f);
  EXPECT_EQ(c[2].x, -0.9f);
  EXPECT_EQ(c[2].z, 1.2f);
  EXPECT_EQ(c[3].x, 0.9f);
  EXPECT_EQ(c[3].y, -2.0f);
  EXPECT_EQ(c[3].z, 1.2f);
  // Band 3: (base - shade * 0.5) * L = (0.675, 0.5, 0.9375) * L; alpha 1.5 / G - G.
  // L = 5 m / t + 0.2 with t at least 7:
  //   D: m = py = 1.282051, t = 7: L = 1.1157509;
  //   C: q = 0.274390, m = 1.2 - q = 0.925610, t = 0.4 + 0.1 * 10.487805^2 = 11.399405: L = 0.6059904;
  //   B: q = 1.05, m = 0.15, t = 4.9 + 28.9 = 33.8: L = 0.2221893;
  //   A: q = 1.05, m = 0.15, t = 12.1 + 28.9 = 41: L = 0.2182927.
  const double light[4] = {1.1157509, 0.6059904, 0.2221893, 0.2182927};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].r, 0.675 * light[i], 1e-6) << i;
    EXPECT_NEAR(c[i].g, 0.5 * light[i], 1e-6) << i;
    EXPECT_NEAR(c[i].b, 0.9375 * light[i], 1e-6) << i;
  }
  // D stands 2 above the ground: h = 2 / 3, s = 3 * (0 - 2 / 3 - 5)^2 = 96.333333,
  // G = 50 / s = 0.5190311, alpha = 1.5 / G - G.
  EXPECT_NEAR(c[0].a, 2.3709689, 1e-5);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(c[i].a, 0.5f) << i;  // G = 1
  EXPECT_TRUE(glRecorder::anomalies().empty());
}

TEST_F(MeshRenderer, CornersFollowTheTranscriptionExactly) {
  MeshQuad* q = worked();
  drawMesh(mesh, 0.25, -1.5, 3, 1.5, 30, true);
  MeshDraw d = meshDrawOf(mesh, 0.25, -1.5, 3, 1.5, 30, true);
  std::vector<Corner> c = drawn();
  ASSERT_EQ(c.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    Reference r = referenceCorner(*q->corners[3 - i], d);
    EXPECT_EQ(c[i].x, r.x) << i;
    EXPECT_EQ(c[i].y, r.y) << i;
    EXPECT_EQ(c[i].z, r.z) << i;
    EXPECT_EQ(c[i].r, float((double(float(0.8)) - 0.25 * 0.5) * r.light)) << i;
    EXPECT_EQ(c[i].a, float(1.5 / r.fade - r.fade)) << i;
  }
}

TEST_F(MeshRenderer, FlashFrameLightsAroundTheFlashAndTakesNoFade) {
  worked();
  flashActive = 1;
  flashX = 1;
  flashZ = 2;
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> c = drawn();
  ASSERT_EQ(c.size(), 4u);
  // L = 40 max(py, 0.1) / ((px - 1)(pz - 2)), with px, py, pz as in the worked example:
  //   D: 40 * 1.282051 / (-1 * -2) = 25.641026;  C: 40 * 0.1 / (-1 * 3.487805) = -1.1468531;
  //   B: 4 / (-10 * 10) = -0.04;                A: 4 / (8 * 10) = 0.05.
  const double light[4] = {25.641026, -1.1468531, -0.04, 0.05};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].r, 0.675 * light[i], 2e-5) << i;
    EXPECT_NEAR(c[i].b, 0.9375 * light[i], 2e-5) << i;
    EXPECT_EQ(c[i].a, 0.5f) << i;  // G = 1: 2 - 0.5 - 1
  }
  EXPECT_EQ(c[3].g, float(0.5 * double(float(4.0 / 80))));
}

TEST_F(MeshRenderer, CornerAtDistanceZeroKeepsItsStartingPlace) {
  // (0, 80, 0): E = 120, root 120, d = 120 - 1.5 * 80 = 0.
  MeshVertex* v = appendVertex(mesh, 0, 80, 0, 0);
  quad(v, v, v, v, 0.5, 0.5);
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> c = drawn();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].x, 0.1f);
  EXPECT_EQ(c[0].y, -1.9f);
  EXPECT_EQ(c[0].z, 0.1f);
  // The screen offsets of the extra terrain draws are added only to a
  // projected position, so such a corner stays where it is there too.
  terrainMesh = mesh;
  glRecorder::reset();
  drawTerrainEx(0, 0, 0, 1, 0, true, 0, 0, 5, 6, 7, false, 1);
  c = drawn();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].x, 0.1f);
  EXPECT_EQ(c[0].y, -1.9f);
  EXPECT_EQ(c[0].z, 0.1f);
  EXPECT_TRUE(std::isfinite(c[0].r));
}

TEST_F(MeshRenderer, BandsAreChosenWithStrictComparisons) {
  // slopeA, slopeB -> the band reached and its slope factor f.
  struct Case {
    float slopeA, slopeB;
    int band;
    double f;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 3, 0.5},                 // f = slopeB
      {0.4f, 0.5f, 2, 0.5 * double(0.4f)},  // equal to threshold 3: band 2, f = slopeB * slopeA
      {0.35f, 0.25f, 2, 0.25 * double(0.35f)},
      {float(0.3), 0.5f, 1, 2.0},  // equal to threshold 2: band 1, f = slopeB * 4
      {0.15f, 0.5f, 0, 2.0},       // band 0, f = slopeB * 4
  };
  for (const Case& k : cases) {
    glRecorder::reset();
    Mesh* m = newMesh();
    for (Palette& p : m->palettes) p = handPalette();
    MeshVertex* v = appendVertex(m, 18, 0, 24, 0);  // corner A: L = 0.2182927
    MeshQuad* q = appendQuad(m, v, v, v, v);
    q->slopeA = k.slopeA;
    q->slopeB = k.slopeB;
    drawMesh(m, 0, 0, 0, 1, 0, false);
    std::vector<Corner> c = drawn();
    ASSERT_EQ(c.size(), 4u);
    const float light = referenceCorner(*v, plainDraw(m, false)).light;
    EXPECT_EQ(c[0].r, float((double(float(0.5 + 0.1 * k.band)) - 0.25 * k.f) * light)) << k.slopeA;
    EXPECT_EQ(c[0].g, float((0.75 - 0.5 * k.f) * light)) << k.slopeA;
    EXPECT_EQ(c[0].a, 1.0f);
    freeMesh(m);
  }
}

TEST_F(MeshRenderer, CornerWithoutBandRepeatsThePreviousColour) {
  MeshVertex* a = appendVertex(mesh, 18, 0, 24, 0);
  MeshVertex* b = appendVertex(mesh, -18, 0, 24, 0);
  MeshVertex* c = appendVertex(mesh, 0, 0, 9, 0);
  MeshVertex* d = appendVertex(mesh, 0, 2, 0, 0);
  quad(a, b, c, d, 0.5, 0.5);
  quad(d, c, b, a, 0.1f, 0.5);   // slopeA at threshold 0: no band
  quad(a, a, a, a, 0.05f, 0.5);  // below threshold 0
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 12u);
  // The last corner of the first quad is A; every later corner repeats its colour and alpha.
  for (size_t i = 4; i < s.size(); ++i) {
    EXPECT_EQ(s[i].r, s[3].r) << i;
    EXPECT_EQ(s[i].g, s[3].g) << i;
    EXPECT_EQ(s[i].b, s[3].b) << i;
    EXPECT_EQ(s[i].a, s[3].a) << i;
  }
  EXPECT_EQ(s[4].x, 0.9f);  // the positions are the quad's own
}

TEST_F(MeshRenderer, FirstCornersWithoutBandTakeTheirLowestBand) {
  MeshVertex* a = appendVertex(mesh, 18, 0, 24, 0);
  quad(a, a, a, a, 0.05f, 0.25);
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  const float light = referenceCorner(*a, plainDraw(mesh, true)).light;
  // Band 0 with f = slopeB * 4 = 1.
  EXPECT_EQ(s[0].r, float((0.5 - 0.25) * light));
  EXPECT_EQ(s[0].g, float((0.75 - 0.5) * light));
  EXPECT_EQ(s[0].b, float((1.0 - 0.125) * light));
  EXPECT_EQ(s[0].a, 0.5f);
}

TEST_F(MeshRenderer, PaletteIndexIsTakenModulo25) {
  mesh->palettes[0].base[3].r = 1.25;
  mesh->palettes[1].base[3].r = 0.875;
  mesh->palettes[24].base[3].r = 0.625;
  MeshVertex* v25 = appendVertex(mesh, 0, 0, 9, 25);
  MeshVertex* v26 = appendVertex(mesh, 0, 0, 9, 26);
  MeshVertex* v1 = appendVertex(mesh, 0, 0, 9, 1);
  MeshVertex* vNeg = appendVertex(mesh, 0, 0, 9, -1);  // a negative index counts down from 25
  quad(vNeg, v1, v26, v25, 0.5, 0.5);
  drawMesh(mesh, 0, 0, 0, 1, 0, false);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  const float light = referenceCorner(*v25, plainDraw(mesh, false)).light;
  EXPECT_EQ(s[0].r, float((1.25 - 0.125) * light));   // 25 -> palette 0
  EXPECT_EQ(s[1].r, float((0.875 - 0.125) * light));  // 26 -> palette 1
  EXPECT_EQ(s[2].r, s[1].r);
  EXPECT_EQ(s[3].r, float((0.625 - 0.125) * light));  // -1 -> palette 24
}

TEST_F(MeshRenderer, RotationUses314ForPi) {
  MeshVertex* v = appendVertex(mesh, 10, 0, 0, 0);
  quad(v, v, v, v, 0.5, 0.5);
  drawMesh(mesh, 0, 0, 0, 1, 180, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  // 180 degrees turn by 3.14 radians: (10, 0) goes to (-9.999987, 0.0159265),
  // not onto the x axis. Then E = 40, d = the root of 99.99975 + 1600 + 0.00025 = 41.231056,
  // px = -9.999987 / d * 25 = -6.063383 and pz = 0.0159265 / d * 25 = 0.0096569.
  EXPECT_NEAR(s[0].x, -0.6063383, 1e-6);
  EXPECT_NEAR(s[0].z, 0.00096569, 1e-7);
  Reference r = referenceCorner(*v, meshDrawOf(mesh, 0, 0, 0, 1, 180, true));
  EXPECT_EQ(s[0].x, r.x);
  EXPECT_EQ(s[0].z, r.z);
  // An angle of exactly 0 skips the turn.
  glRecorder::reset();
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  EXPECT_EQ(drawn()[0].z, 0.0f);
}

TEST_F(MeshRenderer, CameraAndGroundEnterEveryCorner) {
  MeshQuad* q = worked();
  cameraX = -450;  // 18 render units: corner A lands on x = 0
  cameraZ = 75;
  groundHeight = -1.5;
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[3].x, 0.0f);
  for (int i = 0; i < 4; ++i) {
    Reference r = referenceCorner(*q->corners[3 - i], plainDraw(mesh, true));
    EXPECT_EQ(s[i].y, r.y) << i;
    EXPECT_EQ(s[i].z, r.z) << i;
    EXPECT_EQ(s[i].a, float(1.5 / r.fade - r.fade)) << i;
  }
}

TEST_F(MeshRenderer, TerrainDrawAddsLiftShiftScreenAndDividedAlpha) {
  // (0, 0, 0) with liftY 20 and shiftZ 11: E = 60, H = 20, Z = 11, d = 61.
  // px = 0 + 1, py = 20 / 61 * 25 + 2 = 10.196721, pz = 11 / 61 * 25 + 3 = 7.508197;
  // h = 20 / 3; q = 0.425410, m = py, t = 0.9 + 15.645500 = 16.545500: L = 3.2814186;
  // s = 3 + 3 * (7.508197 - 6.666667 - 5)^2 = 54.878617, G = 50 / s = 0.9111017.
  MeshVertex* v = appendVertex(mesh, 0, 0, 0, 0);
  quad(v, v, v, v, 0.5, 0.5);
  terrainMesh = mesh;
  drawTerrainEx(0, 0, 0, 1, 0, true, 20, 11, 1, 2, 3, true, 2);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].x, 0.1f);  // px = 0 + screenX
  EXPECT_NEAR(s[0].y, -0.9803279, 1e-6);
  EXPECT_NEAR(s[0].z, 0.7508197, 1e-6);
  EXPECT_NEAR(s[0].r, 0.675 * 3.2814186, 1e-5);
  EXPECT_NEAR(s[0].a, 0.7352568 / 4, 1e-6);  // (1.5 / G - G) / 2^2 with G = 0.9111017
  // Without divideAlpha the alpha goes out undivided.
  glRecorder::reset();
  drawTerrainEx(0, 0, 0, 1, 0, true, 20, 11, 1, 2, 3, false, 2);
  EXPECT_NEAR(drawn()[0].a, 0.7352568, 1e-6);
}

TEST_F(MeshRenderer, DrawWithoutAlphaSendsOpaqueColoursAndLeavesTheLastCurrent) {
  worked();
  drawMesh(mesh, 0, 0, 0, 1, 0, false);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  for (const Corner& c : s) EXPECT_EQ(c.a, 1.0f);
  const float* current = glRecorder::currentColour();
  EXPECT_EQ(current[0], s[3].r);
  EXPECT_EQ(current[1], s[3].g);
  EXPECT_EQ(current[2], s[3].b);
  EXPECT_EQ(current[3], 1.0f);
  EXPECT_EQ(glRecorder::primitives().back().mode, unsigned(GL_QUADS));
}

TEST_F(MeshRenderer, DrawWithAlphaLeavesTheLastCornersAlphaCurrent) {
  worked();
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  const float* current = glRecorder::currentColour();
  EXPECT_EQ(current[0], s[3].r);
  EXPECT_EQ(current[3], s[3].a);
}

TEST_F(MeshRenderer, EachDrawSeesTheVerticesAsTheyAreNow) {
  MeshQuad* q = worked();
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  q->corners[0]->y = 3;
  glRecorder::reset();
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  Reference r = referenceCorner(*q->corners[0], plainDraw(mesh, true));
  EXPECT_EQ(s[3].y, r.y);
  EXPECT_NE(s[3].y, -2.0f);
}

TEST_F(MeshRenderer, LargeGridMatchesTheTranscriptionEverywhere) {
  const int n = 130;  // more vertices than the renderer keeps per draw
  std::vector<MeshVertex*> grid(n * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      grid[r * n + c] = appendVertex(mesh, float(c - 65), float((r * c) % 7) * 0.5f, float(r - 65), r % 3);
  }
  for (int c = 0; c + 1 < n; ++c) {
    for (int r = 0; r + 1 < n; ++r) {
      quad(grid[r * n + c], grid[(r + 1) * n + c], grid[(r + 1) * n + c + 1], grid[r * n + c + 1], 0.5, 0.25);
    }
  }
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), size_t(4 * (n - 1) * (n - 1)));
  size_t i = 0, wrong = 0;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    for (int k = 3; k >= 0; --k, ++i) {
      Reference r = referenceCorner(*q->corners[k], plainDraw(mesh, true));
      if (s[i].x != r.x || s[i].y != r.y || s[i].z != r.z || s[i].g != float((0.75 - 0.5 * 0.25) * r.light)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(MeshRenderer, CornerInLineWithTheFlashGetsTheFullFlash) {
  // Corner A projects to px = 9: a flash at x = 9 makes the light's divisor 0.
  mesh->palettes[0].base[3] = PaletteColour{1.5, 0.75, 0.125, 2.0};
  mesh->palettes[0].shade[3] = PaletteColour{0, 0.5, 0.25, 0.5};
  MeshVertex* a = appendVertex(mesh, 18, 0, 24, 0);
  quad(a, a, a, a, 0.5, 0.5);
  flashActive = 1;
  flashX = 9;
  drawMesh(mesh, 0, 0, 0, 1, 0, true);
  std::vector<Corner> s = drawn();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].r, FLT_MAX);  // 1.5 x the largest light, kept in range
  EXPECT_EQ(s[0].g, float(0.5 * FLT_MAX));
  EXPECT_EQ(s[0].b, 0.0f);  // 0 x the largest light
  EXPECT_EQ(s[0].a, 0.5f);
  EXPECT_TRUE(glRecorder::anomalies().empty());
}

TEST_F(MeshRenderer, ZeroAlphaDistanceSendsTheLimitOfSmallDistances) {
  // With G = 1 the alpha is base.a - shade.a - 1: 0.5, 0 and -0.5 here.
  const float baseAlpha[3] = {2.0, 1.5, 1.0};
  MeshVertex* v[3];
  for (int i = 0; i < 3; ++i) {
    mesh->palettes[i].shade[3].a = 0.5;
    mesh->palettes[i].base[3].a = baseAlpha[i];
    v[i] = appendVertex(mesh, 18, 0, 24, i);
  }
  quad(v[0], v[0], v[1], v[2], 0.5, 0.5);  // emitted v2, v1, v0, v0
  terrainMesh = mesh;
  const float distances[] = {0.0f, 1e-30f};
  for (float distance : distances) {
    glRecorder::reset();
    drawTerrainEx(0, 0, 0, 1, 0, true, 0, 0, 0, 0, 0, true, distance);
    std::vector<Corner> s = drawn();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].a, -FLT_MAX) << distance;
    EXPECT_EQ(s[1].a, 0.0f) << distance;
    EXPECT_EQ(s[2].a, FLT_MAX) << distance;
    EXPECT_TRUE(glRecorder::anomalies().empty()) << distance;
  }
}

}  // namespace

namespace {

// What GL saw: every call with its arguments, and every corner.
struct Seen {
  std::vector<glRecorder::Call> calls;
  std::vector<Corner> corners;
};

Seen seen() { return Seen{glRecorder::calls(), glRecorder::cornersBetween(0, glRecorder::calls().size())}; }

void expectSame(const Seen& a, const Seen& b) {
  ASSERT_EQ(a.calls.size(), b.calls.size());
  for (size_t i = 0; i < a.calls.size(); ++i) {
    EXPECT_EQ(a.calls[i].name, b.calls[i].name) << i;
    EXPECT_EQ(a.calls[i].args, b.calls[i].args) << a.calls[i].name << " " << i;
  }
  ASSERT_EQ(a.corners.size(), b.corners.size());
  for (size_t i = 0; i < a.corners.size(); ++i) {
    const Corner &p = a.corners[i], &q = b.corners[i];
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a)
        << "corner " << i;
  }
}

}  // namespace

// A frame announces its draws so that their streams are worked out ahead on
// other cores. What reaches GL must not change: the same calls, corners and
// colours in the same order, also when a draw comes that was not announced
// (it is computed on the spot and the plan goes on after it), and in every
// frame, each with its own stream.
TEST_F(MeshRenderer, PlannedDrawsReachGlExactlyAsDrawsMadeOneByOne) {
  const int n = 60;
  std::vector<MeshVertex*> grid(n * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      grid[r * n + c] = appendVertex(mesh, float(c - 30), float((r * c) % 5), float(r - 30), r % 4);
  }
  for (int c = 0; c + 1 < n; ++c) {
    for (int r = 0; r + 1 < n; ++r) {
      quad(grid[r * n + c], grid[(r + 1) * n + c], grid[(r + 1) * n + c + 1], grid[r * n + c + 1],
           float(0.05 * ((r + c) % 9)), 0.25);
    }
  }
  Mesh* small = newMesh();
  for (Palette& p : small->palettes) p = handPalette();
  buildCube(small);
  computeAllSlopes(small);
  terrainMesh = mesh;
  cameraX = 30;
  cameraZ = -45;
  groundHeight = 1;
  const std::vector<MeshDraw> planned = {
      meshDrawOf(small, 1, 0.5f, -2, 1, 33, false),
      meshDrawOf(mesh, 0, 0, 0, 1, 0, true),
      terrainDrawOf(-1.2f, 0, 1.8f, 0.1f, 0, false, 30, 0, -25, -10, -15, false, 1),
      terrainDrawOf(-2.4f, 0, 23.6f, -1, 0, true, -10, 0, 0, 0, 0, true, 7),
      meshDrawOf(small, -3, 1, 4, 1, 275, true),
  };
  const MeshDraw unannounced = meshDrawOf(small, 2, 0, 2, 1, 0, true);
  std::vector<MeshDraw> made = planned;
  made.insert(made.begin() + 3, unannounced);

  // Between frames the camera, the ground and the land move, as in play:
  // a plan that kept a stream of an earlier frame would show it again.
  std::vector<Corner> earlier;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    cameraX = float(30 + 7 * frame);
    groundHeight = float(1 + frame);
    grid[frame * n + 5]->y = float(3 + frame);
    glRecorder::reset();
    for (const MeshDraw& d : made) issueDraw(d);
    const Seen oneByOne = seen();
    ASSERT_FALSE(oneByOne.corners.size() == earlier.size() &&
                 std::equal(earlier.begin(), earlier.end(), oneByOne.corners.begin(),
                            [](const Corner& p, const Corner& q) {
                              return p.x == q.x && p.y == q.y && p.z == q.z && p.r == q.r && p.g == q.g && p.b == q.b &&
                                     p.a == q.a;
                            }))
        << "the scene did not change";
    earlier = oneByOne.corners;
    glRecorder::reset();
    planDraws(planned.data(), int(planned.size()));
    for (const MeshDraw& d : made) issueDraw(d);
    finishPlannedDraws();
    expectSame(seen(), oneByOne);
  }
  freeMesh(small);
}
