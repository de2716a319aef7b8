#include <gtest/gtest.h>

#include "shapes/mesh.h"
#include "shapes/slopes.h"

// An extent as the slope pass stores it: (max - min) + 0.1 in double, then a float.
static float ext(double span) { return float(span + 0.1); }

static float ratio(float a, float b) { return float(double(a) / double(b)); }

TEST(Slopes, QuadTable) {
  const struct {
    const char* name;
    float c[4][3];
    float slopeA, slopeB;
  } table[] = {
      {"flat terrain quad", {{0, 3, 0}, {2, 3, 0}, {2, 3, 2}, {0, 3, 2}}, 1.0f, ratio(ext(0), ext(2))},
      {"degenerate", {{5, -1, 2}, {5, -1, 2}, {5, -1, 2}, {5, -1, 2}}, 1.0f, 1.0f},
      // y beats x: slopeA = ez / ey; z below x: slopeB = ey / ex.
      {"tall", {{0, 0, 0}, {2, 5, 0}, {2, 1, 1}, {0, 2, 1}}, ratio(ext(1), ext(5)), ratio(ext(5), ext(2))},
      // x beats y: slopeA = ez / ex; z beats x: slopeB = ey / ez.
      {"long in z", {{-1, 0, -3}, {0, 0, -3}, {0, 0, 0}, {-1, 0, 0}}, ratio(ext(3), ext(1)), ratio(ext(0), ext(3))},
      {"terrain slope", {{-2, 1, 4}, {0, 5, 4}, {0, 2, 6}, {-2, -1, 6}}, ratio(ext(2), ext(6)), ratio(ext(6), ext(2))},
      // Extents whose sums round, worked in long double and rounded once each:
      // x 13.93 - -11.59 + 0.1 -> 25.6200008, y -1.05 - -17.36 + 0.1 -> 16.4099998,
      // z 12.58 - -14.85 + 0.1 -> 27.5300007; slopeA = z / x, slopeB = y / z.
      // Summed in float, y comes out 16.4100018; kept in double, the ratios move.
      {"awkward",
       {{13.93f, -2.61f, -13.98f}, {-11.59f, -17.36f, -10.25f}, {-7.99f, -1.05f, -14.85f}, {-8.58f, -5.62f, 12.58f}},
       1.07455111f,
       0.596076965f},
  };
  for (const auto& row : table) {
    Mesh* m = newMesh();
    MeshVertex* v[4];
    for (int k = 0; k < 4; ++k) v[k] = appendVertex(m, row.c[k][0], row.c[k][1], row.c[k][2], 0);
    MeshQuad* q = appendQuad(m, v[0], v[1], v[2], v[3]);
    computeQuadSlopes(q);
    EXPECT_EQ(q->slopeA, row.slopeA) << row.name;
    EXPECT_EQ(q->slopeB, row.slopeB) << row.name;
    freeMesh(m);
  }
}

TEST(Slopes, FlatTerrainQuadValues) {
  Mesh* m = newMesh();
  MeshVertex* a = appendVertex(m, 10, -7, 20, 0);
  MeshVertex* b = appendVertex(m, 12, -7, 20, 0);
  MeshVertex* c = appendVertex(m, 12, -7, 22, 0);
  MeshVertex* d = appendVertex(m, 10, -7, 22, 0);
  MeshQuad* q = appendQuad(m, a, b, c, d);
  computeQuadSlopes(q);
  EXPECT_EQ(q->slopeA, 1.0f);
  EXPECT_FLOAT_EQ(q->slopeB, float(0.1 / 2.1));
  freeMesh(m);
}

TEST(Slopes, AllQuadsOfTheCube) {
  // Faces z = +-1 are thin in z, x = +-1 in x, y = +-1 in y.
  Mesh* m = newMesh();
  buildCube(m);
  const float thin = ratio(ext(0), ext(2));
  const float expectedA[6] = {thin, 1.0f, 1.0f, 1.0f, 1.0f, thin};
  const float expectedB[6] = {1.0f, 1.0f, thin, 1.0f, thin, 1.0f};
  computeAllSlopes(m);
  int i = 0;
  for (const MeshQuad* q = m->firstQuad; q != nullptr; q = q->next, ++i) {
    EXPECT_EQ(q->slopeA, expectedA[i]) << "Q" << i;
    EXPECT_EQ(q->slopeB, expectedB[i]) << "Q" << i;
  }
  EXPECT_EQ(i, 6);
  freeMesh(m);
}
