/*
 * Checks the 25 palettes that generatePalettes derives from a three-word key by replaying the same
 * random stream and working out the expected floats. The generator is shared static state: units
 * and generatePalettes both reseed it from the key, so expected draws are collected into a vector
 * first, or the stream is reseeded before it is read again. Besides the values, the tests fix the
 * number and order of draws, because one draw more or less would shift every later colour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "random/mtrand.h"
#include "render/palette.h"
#include "shapes/mesh.h"

// Compares bytes rather than values, so even 0.0 against -0.0 counts as a difference.
static bool samePalettes(const Mesh* a, const Mesh* b) {
  return std::memcmp(a->palettes, b->palettes, sizeof a->palettes) == 0;
}

// The unit draws of the stream seeded with {s0, s1, s2}, as generatePalettes sees them.
static std::vector<double> units(int32_t s0, int32_t s1, int32_t s2, int n) {
  const uint32_t key[3] = {uint32_t(s0), uint32_t(s1), uint32_t(s2)};
  MTRand_int32::seedArray(key, 3);
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(MTRand::randUnit());
  return out;
}

// The draws are laid out as four thresholds, then eight per band: base r, g, b, a and shade r, g,
// b, a.
TEST(Palettes, DrawOrderInterleavesBaseAndShadeBandByBand) {
  std::vector<double> u = units(31, -4, 2, 40);
  Mesh* m = newMesh();
  generatePalettes(m, 31, -4, 2, true);
  const Palette& p = m->palettes[0];
  EXPECT_EQ(p.threshold[0], float(u[0] * 0.25));
  EXPECT_EQ(p.threshold[1], float(u[1] * 0.25 + p.threshold[0]));
  EXPECT_EQ(p.threshold[2], float(u[2] * 0.25 + p.threshold[1]));
  EXPECT_EQ(p.threshold[3], float(u[3] * 0.25 + p.threshold[2]));
  for (int k = 0; k < 4; ++k) {
    // Band 2 starts at u[20]: its base takes u[20] to u[23] and its shade u[24] to u[27].
    const double* b = &u[4 + 8 * k];
    EXPECT_EQ(p.base[k].r, float(b[0] + 0.5)) << k;
    EXPECT_EQ(p.base[k].g, float(b[1] + 0.5)) << k;
    EXPECT_EQ(p.base[k].b, float(b[2] + 0.5)) << k;
    EXPECT_EQ(p.base[k].a, float(b[3] + 1.5)) << k;
    EXPECT_EQ(p.shade[k].r, float(b[4] * 1.1 + 0.1)) << k;
    EXPECT_EQ(p.shade[k].g, float(b[5] * 1.1 + 0.1)) << k;
    EXPECT_EQ(p.shade[k].b, float(b[6] * 1.1 + 0.1)) << k;
    EXPECT_EQ(p.shade[k].a, float(b[7] * 0.2)) << k;
  }
  // 36 draws per palette: the second starts with the 37th.
  EXPECT_EQ(m->palettes[1].threshold[0], float(u[36] * 0.25));
  // Every threshold climbs from the float before it, the step and the sum
  // in double with one rounding: over all 25 palettes some sums round
  // differently from a step rounded on its own and then added.
  const std::vector<double> all = units(31, -4, 2, 900);
  int roundsApart = 0;
  for (int i = 0; i < 25; ++i) {
    const Palette& q = m->palettes[i];
    for (int k = 1; k < 4; ++k) {
      // Palette i starts at draw 36 x i, so threshold 1 of palette 2 uses draw 73.
      const double step = all[36 * i + k] * 0.25;
      EXPECT_EQ(q.threshold[k], float(step + q.threshold[k - 1])) << i << " " << k;
      // Counts the thresholds where rounding the step first would give another float. Without at
      // least one, the check above could not tell the two ways of rounding apart.
      roundsApart += float(step + q.threshold[k - 1]) != float(float(step) + q.threshold[k - 1]);
    }
  }
  EXPECT_GT(roundsApart, 0) << "the key gives no threshold where the rounding shows";
  freeMesh(m);
}

TEST(Palettes, WithoutRandomAlphaNoAlphaIsDrawn) {
  std::vector<double> u = units(1, 1, 3, 60);
  Mesh* m = newMesh();
  generatePalettes(m, 1, 1, 3, false);
  const Palette& p = m->palettes[0];
  // With no alpha drawn a band takes six draws: base 0 uses u[4] to u[6], shade 0 u[7] to u[9],
  // and base 1 starts at u[10].
  EXPECT_EQ(p.base[0].b, float(u[6] + 0.5));
  EXPECT_EQ(p.shade[0].r, float(u[7] * 1.1 + 0.1));
  EXPECT_EQ(p.base[1].r, float(u[10] + 0.5));
  EXPECT_EQ(m->palettes[1].threshold[0], float(u[28] * 0.25));
  for (const Palette& q : m->palettes) {
    for (int k = 0; k < 4; ++k) {
      // The alphas become constants here, and base alpha 2 is the middle of its random range of
      // 1.5 to 2.5.
      EXPECT_EQ(q.base[k].a, 2.0f);
      EXPECT_EQ(q.shade[k].a, 0.0f);
    }
  }
  freeMesh(m);
}

TEST(Palettes, SameKeySameBitsWhateverCameBefore) {
  Mesh* a = newMesh();
  Mesh* b = newMesh();
  generatePalettes(a, 2000, 46000, 2, true);
  // Moves the shared generator somewhere unrelated, so equal palettes prove that generatePalettes
  // reseeds from its key.
  MTRand_int32::seedValue(12345);
  for (int i = 0; i < 777; ++i) MTRand_int32::rand32();
  generatePalettes(b, 2000, 46000, 2, true);
  EXPECT_TRUE(samePalettes(a, b));
  // One step in the last word alone has to give other palettes.
  generatePalettes(b, 2000, 46000, 3, true);
  EXPECT_FALSE(samePalettes(a, b));
  freeMesh(a);
  freeMesh(b);
}

// 25 palettes of 36 draws each (4 thresholds, 4 bands of base and shade with
// alpha) make 900; without random alpha 28 each (4 + 4 x 6) make 700.
TEST(Palettes, NextDrawFollowsTheLastPaletteDraw) {
  const struct {
    int32_t s0, s1, s2;
    bool alpha;
    int draws;
  } table[] = {{1008, 1008, 2, true, 900}, {1, 1, 3, false, 700}, {-1, 0, 2, true, 900}};
  for (const auto& row : table) {
    const uint32_t key[3] = {uint32_t(row.s0), uint32_t(row.s1), uint32_t(row.s2)};
    MTRand_int32::seedArray(key, 3);
    // Skips one 32-bit output per unit draw; the next output is then what generatePalettes must
    // leave for whoever draws after it.
    for (int i = 0; i < row.draws; ++i) MTRand_int32::rand32();
    uint32_t expected = MTRand_int32::rand32();
    Mesh* m = newMesh();
    generatePalettes(m, row.s0, row.s1, row.s2, row.alpha);
    EXPECT_EQ(MTRand_int32::rand32(), expected) << row.s0;
    freeMesh(m);
  }
}

TEST(Palettes, KeyIsStoredAndNegativeWordsUseTheirBitPattern) {
  Mesh* m = newMesh();
  generatePalettes(m, -1, 7, 2, true);
  EXPECT_EQ(m->paletteSeed[0], -1);
  EXPECT_EQ(m->paletteSeed[1], 7);
  EXPECT_EQ(m->paletteSeed[2], 2);
  // Converting -1 to uint32_t wraps modulo 2^32 to 0xFFFFFFFF, while the stored key keeps its
  // sign.
  const uint32_t key[3] = {0xFFFFFFFFu, 7u, 2u};
  MTRand_int32::seedArray(key, 3);
  EXPECT_EQ(m->palettes[0].threshold[0], float(MTRand::randUnit() * 0.25));
  freeMesh(m);
}

// Moves the first key word one step away and back, 4000 to 4001 to 4000 and then by way of 3999.
// Palettes depend on the key alone, so going back needs no saved copy.
TEST(Palettes, BlinkingRestoresTheOwnKeyExactly) {
  Mesh* m = newMesh();
  Mesh* original = newMesh();
  generatePalettes(m, 4000, 2000, 2, true);
  generatePalettes(original, 4000, 2000, 2, true);
  const int32_t moves[2] = {1, -1};
  for (int32_t step : moves) {
    generatePalettes(m, m->paletteSeed[0] + step, m->paletteSeed[1], m->paletteSeed[2], true);
    EXPECT_FALSE(samePalettes(m, original)) << step;
    EXPECT_EQ(m->paletteSeed[0], 4000 + step);
    // The call before stored the moved key in the mesh, so the step is taken off that value, not
    // off the original.
    generatePalettes(m, m->paletteSeed[0] - step, m->paletteSeed[1], m->paletteSeed[2], true);
    EXPECT_TRUE(samePalettes(m, original)) << step;
    EXPECT_EQ(m->paletteSeed[0], 4000);
  }
  freeMesh(m);
  freeMesh(original);
}

// Tries 40 keys, half of them negative, with and without random alpha, refilling the same mesh
// each time.
TEST(Palettes, ValuesStayInTheirRanges) {
  Mesh* m = newMesh();
  for (int32_t key = -20; key < 20; ++key) {
    for (bool alpha : {true, false}) {
      generatePalettes(m, key * 2000, 3 * key, 2, alpha);
      for (const Palette& p : m->palettes) {
        EXPECT_GE(p.threshold[0], 0.0f);
        EXPECT_LT(p.threshold[0], 0.25f);
        for (int k = 1; k < 4; ++k) {
          EXPECT_GE(p.threshold[k], p.threshold[k - 1]);
          // The running sum is rounded to float, which can stretch a step slightly past a quarter;
          // the small allowance covers that.
          EXPECT_LT(double(p.threshold[k]) - p.threshold[k - 1], 0.25 + 1e-7);
        }
        EXPECT_LT(p.threshold[3], 1.0f);
        for (int k = 0; k < 4; ++k) {
          for (float c : {p.base[k].r, p.base[k].g, p.base[k].b}) {
            EXPECT_GE(c, 0.5f);
            // The upper bound is inclusive because a draw just below 1 can round up to 1.5 in
            // float.
            EXPECT_LE(c, 1.5f);
          }
          for (float c : {p.shade[k].r, p.shade[k].g, p.shade[k].b}) {
            EXPECT_GE(c, 0.1f);
            EXPECT_LE(c, 1.2f);
          }
          if (alpha) {
            EXPECT_GE(p.base[k].a, 1.5f);
            EXPECT_LE(p.base[k].a, 2.5f);
            EXPECT_GE(p.shade[k].a, 0.0f);
            EXPECT_LE(p.shade[k].a, 0.2f);
          }
        }
      }
    }
  }
  freeMesh(m);
}

// Recolouring a finished mesh must leave its lists, counts and positions as they were; the cube
// supplies known values to compare.
TEST(Palettes, GeometryIsLeftAlone) {
  Mesh* m = newMesh();
  buildCube(m);
  MeshVertex* first = m->firstVertex;
  MeshQuad* last = m->lastQuad;
  generatePalettes(m, 1008, 1008, 2, true);
  EXPECT_EQ(m->vertexCount, 8);
  EXPECT_EQ(m->quadCount, 6);
  EXPECT_EQ(m->firstVertex, first);
  EXPECT_EQ(m->lastQuad, last);
  EXPECT_EQ(first->x, -1.0f);
  freeMesh(m);
}
