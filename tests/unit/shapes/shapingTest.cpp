#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "shapes/mesh.h"
#include "shapes/shaping.h"
#include "shapes/skeleton.h"
#include "shapes/skeletonGenerator.h"

static void freeTree(SkeletonNode* top) {
  destroySkeleton(top);
  delete top;
}

static const MeshVertex* findVertex(const Mesh* m, float x, float y, float z) {
  for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) {
    if (v->x == x && v->y == y && v->z == z) return v;
  }
  return nullptr;
}

TEST(Spherize, FaceCentreAndCornerLandOnTheSphere) {
  Mesh* m = newMesh();
  buildCube(m);
  subdivideQuads(m);
  // Remember the face centre (0, 0, 1) and V1 (1, 1, 1) before they move.
  const MeshVertex* centre = findVertex(m, 0, 0, 1);
  const MeshVertex* corner = m->firstVertex->next;
  ASSERT_NE(centre, nullptr);
  spherize(m, 5.5f);
  EXPECT_EQ(centre->x, 0.0f);
  EXPECT_EQ(centre->y, 0.0f);
  EXPECT_EQ(centre->z, 5.5f);
  // 5.5 / sqrt(3) on each axis, through the length as it is kept: a float.
  const float root3 = float(std::sqrt(3.0));
  const float expected = float(1.0 / root3 * 5.5);
  EXPECT_EQ(corner->x, expected);
  EXPECT_EQ(corner->y, expected);
  EXPECT_EQ(corner->z, expected);
  for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) {
    EXPECT_NEAR(std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z), 5.5, 1e-5);
  }
  freeMesh(m);
}

TEST(Spherize, VertexAtTheOriginStays) {
  Mesh* m = newMesh();
  MeshVertex* origin = appendVertex(m, 0, 0, 0, 0);
  MeshVertex* other = appendVertex(m, 3, 0, -4, 0);
  spherize(m, 10.0f);
  EXPECT_EQ(origin->x, 0.0f);
  EXPECT_EQ(origin->y, 0.0f);
  EXPECT_EQ(origin->z, 0.0f);
  EXPECT_EQ(other->x, 6.0f);
  EXPECT_EQ(other->y, 0.0f);
  EXPECT_EQ(other->z, -8.0f);
  freeMesh(m);
}

// A vertex whose squares, length and ratios all round: the sum of squares
// and the length are kept as floats, each coordinate is divided and scaled in
// one go and rounded once. Worked here in long double, rounding only where
// the blob keeps a float; squaring in float, dividing before the scaling in
// float, or keeping the length in double each changes at least one
// coordinate of this vertex.
TEST(Spherize, AnAwkwardVertexRoundsOnlyWhereItKeepsAFloat) {
  const float x = -8.39f, y = -5.54f, z = -2.54f, radius = 3.3f;
  const float squares = float((long double)x * x + (long double)y * y + (long double)z * z);
  const float length = float(std::sqrt((long double)squares));
  Mesh* m = newMesh();
  MeshVertex* v = appendVertex(m, x, y, z, 0);
  spherize(m, radius);
  EXPECT_EQ(v->x, float((long double)x / length * radius));
  EXPECT_EQ(v->y, float((long double)y / length * radius));
  EXPECT_EQ(v->z, float((long double)z / length * radius));
  EXPECT_EQ(v->x, -2.66993284f);  // the same, as printed
  EXPECT_EQ(v->y, -1.76298308f);
  EXPECT_EQ(v->z, -0.808299065f);
  freeMesh(m);
}

TEST(Pull, SingleNodeHalfwayThenYDoubled) {
  Mesh* m = newMesh();
  MeshVertex* v = appendVertex(m, 2, 4, -6, 0);
  SkeletonNode* top = makeRoot(0, 0, 0);
  pullToSkeleton(m, 1, top);
  EXPECT_EQ(v->x, 1.0f);
  EXPECT_EQ(v->y, 4.0f);
  EXPECT_EQ(v->z, -3.0f);
  freeTree(top);
  freeMesh(m);
}

TEST(Pull, NearestFirstSoTheKthNearestWeighsMost) {
  // Top at the origin, child at (8, 0, 0). The vertex (6, 2, 0) is 4 from the
  // child and 8 from the top: slots hold the child, then the top.
  // x: (8 + 6) / 2 = 7, then (0 + 7) / 2 = 3.5; y: 2 -> 1 -> 0.5, doubled 1.
  SkeletonNode* top = makeRoot(0, 0, 0);
  *addChild(top)->pos = Vec3{8, 0, 0};
  Mesh* m = newMesh();
  MeshVertex* near = appendVertex(m, 6, 2, 0, 0);
  // (-2, 0, 0) is nearer the top: both slots hold it: x -> -1 -> -0.5.
  MeshVertex* far = appendVertex(m, -2, 0, 4, 0);
  pullToSkeleton(m, 2, top);
  EXPECT_EQ(near->x, 3.5f);
  EXPECT_EQ(near->y, 1.0f);
  EXPECT_EQ(near->z, 0.0f);
  EXPECT_EQ(far->x, -0.5f);
  EXPECT_EQ(far->y, 0.0f);
  EXPECT_EQ(far->z, 1.0f);
  freeTree(top);
  freeMesh(m);
}

TEST(Pull, EachVertexSearchesFromItsOwnPositionInListOrder) {
  // Top at (0, 0, 0), child at (4, 0, 0). The first vertex (3, 0, 0) is
  // nearer the child and ends at (3.5, 0, 0) with K = 1; the second,
  // a coincident copy, must end at the same place, not search from 3.5.
  SkeletonNode* top = makeRoot(0, 0, 0);
  *addChild(top)->pos = Vec3{4, 0, 0};
  Mesh* m = newMesh();
  MeshVertex* a = appendVertex(m, 3, 0, 0, 0);
  MeshVertex* b = appendVertex(m, 3, 0, 0, 0);
  MeshVertex* c = appendVertex(m, 1, 0, 0, 0);
  pullToSkeleton(m, 1, top);
  EXPECT_EQ(a->x, 3.5f);
  EXPECT_EQ(b->x, 3.5f);
  EXPECT_EQ(c->x, 0.5f);
  freeTree(top);
  freeMesh(m);
}

TEST(Pull, EquallyNearNodesCountInPreOrder) {
  // Pre-order: top, a, a's child g, then b; a, g and b are all 2 from the
  // origin, so the slots hold a, g, b (K = 3) and the vertex moves
  // halfway to a, then to g, then to b.
  SkeletonNode* top = makeRoot(0, 0, 9);
  SkeletonNode* a = addChild(top);
  *a->pos = Vec3{2, 0, 0};
  *addChild(a)->pos = Vec3{0, 0, -2};
  *addChild(top)->pos = Vec3{0, -1, 1};
  Mesh* m = newMesh();
  MeshVertex* v = appendVertex(m, 0, 0, 0, 0);
  pullToSkeleton(m, 3, top);
  EXPECT_EQ(v->x, 0.25f);  // 1, 0.5, 0.25
  EXPECT_EQ(v->y, -1.0f);  // 0, 0, -0.5, doubled
  EXPECT_EQ(v->z, 0.0f);   // 0, -1, 0
  freeTree(top);
  freeMesh(m);
}

TEST(Pull, AgreesWithFindNearestOnGrownSkeletons) {
  // The pull as written out step by step with findNearest, on blobs shaped
  // like the game's: every coordinate must match bit for bit.
  const struct {
    uint32_t base, range;
    float scale, radius;
    int32_t K;
  } kinds[] = {{15, 8, 2.0f, 80.0f, 5}, {6, 5, 1.0f, 5.0f, 6}, {1, 1, 1.0f, 0.0f, 1}, {5, 8, 1.5f, 5.5f, 3}};
  for (const auto& kind : kinds) {
    for (int32_t seed = 0; seed < 6; ++seed) {
      SkeletonNode* top = generateSkeleton(2000 * seed, 4000 + seed, kind.base, kind.range, kind.scale);
      Mesh* m = newMesh();
      buildCube(m);
      for (int i = 0; i < 3; ++i) subdivideQuads(m);
      if (kind.radius > 0) spherize(m, kind.radius);
      std::vector<float> expected;
      std::vector<SkeletonNode*> slots(kind.K);
      std::vector<float> distances(kind.K);
      for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) {
        float x = v->x, y = v->y, z = v->z;
        findNearest(top, slots.data(), kind.K, distances.data(), x, y, z, true);
        for (const SkeletonNode* n : slots) {
          x = float((double(n->pos->x) + x) * 0.5);
          y = float((double(n->pos->y) + y) * 0.5);
          z = float((double(n->pos->z) + z) * 0.5);
        }
        expected.insert(expected.end(), {x, float(double(y) * 2.0), z});
      }
      pullToSkeleton(m, kind.K, top);
      std::vector<float> actual;
      for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next)
        actual.insert(actual.end(), {v->x, v->y, v->z});
      ASSERT_EQ(actual.size(), expected.size());
      EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)), 0) << seed;
      freeTree(top);
      freeMesh(m);
    }
  }
}
