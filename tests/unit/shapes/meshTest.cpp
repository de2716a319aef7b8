/*
 * Pins down the mesh lists, the cube, the centroid and the quad splitting by comparing exact
 * floats and node pointers. A mesh starts in newMesh, gets its nodes from appendVertex and
 * appendQuad, directly or through buildCube and subdivideQuads, and is given back with freeMesh
 * after the last look at its nodes. Append order is part of the contract: the helpers copy the
 * linked lists into vectors, so index i is the i-th node appended, and the expected tables rely on
 * it. Several cases are chosen so that another summing order or a wider type would give a
 * different float.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "shapes/mesh.h"
#include "shapes/shaping.h"

// Walks the next links instead of trusting the mesh's counters, so a count that drifts from its
// list shows up when the two are compared.
static int listLength(const Mesh* m, bool quads) {
  int n = 0;
  if (quads) {
    for (const MeshQuad* q = m->firstQuad; q != nullptr; q = q->next) ++n;
  } else {
    for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) ++n;
  }
  return n;
}

// Gives the list random access in append order. The vector borrows the nodes, so it must not be
// used after freeMesh.
static std::vector<MeshVertex*> vertices(const Mesh* m) {
  std::vector<MeshVertex*> out;
  for (MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) out.push_back(v);
  return out;
}

static std::vector<MeshQuad*> quads(const Mesh* m) {
  std::vector<MeshQuad*> out;
  for (MeshQuad* q = m->firstQuad; q != nullptr; q = q->next) out.push_back(q);
  return out;
}

// Zero times leaves the bare cube. Each pass splits every quad the previous one left, so the quads
// go 6, 24, 96. The caller frees the mesh.
static Mesh* subdividedCube(int times) {
  Mesh* m = newMesh();
  buildCube(m);
  for (int i = 0; i < times; ++i) subdivideQuads(m);
  return m;
}

TEST(Mesh, NewMeshHasEmptyListsAndZeroCounts) {
  Mesh* m = newMesh();
  EXPECT_EQ(m->firstVertex, nullptr);
  EXPECT_EQ(m->lastVertex, nullptr);
  EXPECT_EQ(m->firstQuad, nullptr);
  EXPECT_EQ(m->lastQuad, nullptr);
  EXPECT_EQ(m->vertexCount, 0);
  EXPECT_EQ(m->quadCount, 0);
  freeMesh(m);
}

// A single node has to be both head and tail, and later appends may move only the tail. The four
// vertices then serve as the corners of two quads, to show how the links back from vertex to quad
// are kept.
TEST(Mesh, FirstAppendsAreHeadAndTailThenTailMoves) {
  Mesh* m = newMesh();
  MeshVertex* a = appendVertex(m, 1.5f, -2.0f, 3.0f, 7);
  EXPECT_EQ(m->firstVertex, a);
  EXPECT_EQ(m->lastVertex, a);
  EXPECT_EQ(a->x, 1.5f);
  EXPECT_EQ(a->y, -2.0f);
  EXPECT_EQ(a->z, 3.0f);
  EXPECT_EQ(a->paletteIndex, 7);
  EXPECT_EQ(a->next, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a->cornerOf[k], nullptr);
  MeshVertex* b = appendVertex(m, 0, 0, 0, 0);
  MeshVertex* c = appendVertex(m, 0, 0, 0, 0);
  MeshVertex* d = appendVertex(m, 0, 0, 0, 0);
  EXPECT_EQ(m->firstVertex, a);
  EXPECT_EQ(m->lastVertex, d);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(m->vertexCount, 4);

  MeshQuad* q = appendQuad(m, a, b, c, d);
  EXPECT_EQ(m->firstQuad, q);
  EXPECT_EQ(m->lastQuad, q);
  EXPECT_EQ(q->slopeA, 1.0f);
  EXPECT_EQ(q->slopeB, 0.0f);  // no slope pass yet: unshaded
  EXPECT_EQ(q->next, nullptr);
  MeshVertex* expected[4] = {a, b, c, d};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(q->corners[k], expected[k]);
  EXPECT_EQ(a->cornerOf[0], q);
  EXPECT_EQ(b->cornerOf[1], q);
  EXPECT_EQ(c->cornerOf[2], q);
  EXPECT_EQ(d->cornerOf[3], q);

  // c as corner 2 again: only that slot moves to the new quad.
  MeshQuad* r = appendQuad(m, d, a, c, b);
  EXPECT_EQ(m->firstQuad, q);
  EXPECT_EQ(m->lastQuad, r);
  EXPECT_EQ(q->next, r);
  EXPECT_EQ(m->quadCount, 2);
  EXPECT_EQ(c->cornerOf[2], r);
  EXPECT_EQ(c->cornerOf[0], nullptr);
  EXPECT_EQ(c->cornerOf[1], nullptr);
  EXPECT_EQ(c->cornerOf[3], nullptr);
  // a is corner 0 of q but corner 1 of r, so the two links sit in different slots and neither
  // replaces the other.
  EXPECT_EQ(a->cornerOf[0], q);
  EXPECT_EQ(a->cornerOf[1], r);
  freeMesh(m);
}

TEST(Cube, VerticesAndFacesInOrder) {
  Mesh* m = subdividedCube(0);
  const float corner[8][3] = {{-1, 1, 1},   {1, 1, 1},   {1, -1, 1}, {-1, -1, 1},
                              {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  // Each row holds vertex indices in corner order. Both the row order and the starting corner
  // matter: they decide which quad a cornerOf slot ends up with, and which corners the centroid
  // skips.
  const int face[6][4] = {{0, 1, 2, 3}, {0, 3, 4, 7}, {0, 7, 6, 1}, {1, 6, 5, 2}, {2, 5, 4, 3}, {4, 5, 6, 7}};
  std::vector<MeshVertex*> v = vertices(m);
  std::vector<MeshQuad*> q = quads(m);
  ASSERT_EQ(v.size(), 8u);
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(m->vertexCount, 8);
  EXPECT_EQ(m->quadCount, 6);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i]->x, corner[i][0]) << "V" << i;
    EXPECT_EQ(v[i]->y, corner[i][1]) << "V" << i;
    EXPECT_EQ(v[i]->z, corner[i][2]) << "V" << i;
    EXPECT_EQ(v[i]->paletteIndex, 0);
  }
  for (int f = 0; f < 6; ++f) {
    // Pointer equality, not equal coordinates: the faces must share the eight vertices rather than
    // have copies of their own.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q[f]->corners[k], v[face[f][k]]) << "Q" << f << " corner " << k;
    EXPECT_EQ(q[f]->slopeA, 1.0f);
  }
  EXPECT_EQ(m->lastVertex, v[7]);
  EXPECT_EQ(m->lastQuad, q[5]);
  freeMesh(m);
}

// Takes the cross product of the edges from corner 0 to corners 1 and 3. On the front face these
// are (2, 0, 0) and (0, -2, 0), giving the normal (0, 0, -4); its dot product with corner 0 at
// (-1, 1, 1) is -4, so it points inward.
TEST(Cube, WindingPointsInwardOnEveryFace) {
  Mesh* m = subdividedCube(0);
  for (const MeshQuad* q = m->firstQuad; q != nullptr; q = q->next) {
    const MeshVertex* c0 = q->corners[0];
    float ux = q->corners[1]->x - c0->x, uy = q->corners[1]->y - c0->y, uz = q->corners[1]->z - c0->z;
    float wx = q->corners[3]->x - c0->x, wy = q->corners[3]->y - c0->y, wz = q->corners[3]->z - c0->z;
    float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    // The centre is at the origin: the normal must point against c0.
    EXPECT_LT(nx * c0->x + ny * c0->y + nz * c0->z, 0.0f);
  }
  freeMesh(m);
}

TEST(Cube, CornerOfLinksKeepTheLatestQuad) {
  Mesh* m = subdividedCube(0);
  std::vector<MeshVertex*> v = vertices(m);
  std::vector<MeshQuad*> q = quads(m);
  // V0 starts Q0, Q1 and Q2; the last one stays.
  EXPECT_EQ(v[0]->cornerOf[0], q[2]);
  // V0 is corner 0 in all three of its faces, so its other slots are never written.
  EXPECT_EQ(v[0]->cornerOf[1], nullptr);
  EXPECT_EQ(v[0]->cornerOf[2], nullptr);
  EXPECT_EQ(v[0]->cornerOf[3], nullptr);
  // V5 is corner 1 of Q4 and then of Q5.
  EXPECT_EQ(v[5]->cornerOf[1], q[5]);
  // Q3 is {1, 6, 5, 2}, the one face with V5 as corner 2, so this link survives the later faces.
  EXPECT_EQ(v[5]->cornerOf[2], q[3]);
  EXPECT_EQ(v[5]->cornerOf[0], nullptr);
  EXPECT_EQ(v[5]->cornerOf[3], nullptr);
  freeMesh(m);
}

TEST(Centroid, BareCubeLeavesCornerZeroOut) {
  // Corners 1 to 3 of the six faces sum to 2 in x and -4 in z over 18 corners.
  Mesh* m = subdividedCube(0);
  computeCentroid(m);
  // The expected value is divided in double and rounded once to float, and the comparison is
  // exact.
  EXPECT_EQ(m->centroidX, float(2.0 / 18.0));
  EXPECT_EQ(m->centroidZ, float(-4.0 / 18.0));
  freeMesh(m);
}

// After a split, corner 0 of each piece is an old cube corner, so corners 1 to 3 are midpoints and
// centres. Per face the midpoints count twice and the centre four times, which adds up to 12 times
// the face centre, and opposite faces cancel.
TEST(Centroid, OnceSubdividedCubeIsAtTheOrigin) {
  Mesh* m = subdividedCube(1);
  computeCentroid(m);
  EXPECT_EQ(m->centroidX, 0.0f);
  EXPECT_EQ(m->centroidZ, 0.0f);
  freeMesh(m);
}

TEST(Centroid, CountsAVertexOncePerQuadItIsCorner1To3Of) {
  Mesh* m = newMesh();
  MeshVertex* a = appendVertex(m, 30, 0, 60, 0);
  MeshVertex* b = appendVertex(m, 3, 0, -3, 0);
  MeshVertex* c = appendVertex(m, 0, 0, 6, 0);
  appendQuad(m, a, b, b, c);  // x: 3 + 3 + 0, z: -3 - 3 + 6
  appendQuad(m, b, a, c, c);  // x: 30 + 0 + 0, z: 60 + 6 + 6
  computeCentroid(m);
  EXPECT_EQ(m->centroidX, 6.0f);   // 36 / 6
  EXPECT_EQ(m->centroidZ, 12.0f);  // 72 / 6
  freeMesh(m);
}

TEST(Centroid, SumsCorner3FirstInSinglePrecision) {
  // 2^24 + 1 + 1 stays 2^24 in float; 1 + 1 + 2^24 would be 2^24 + 2.
  Mesh* m = newMesh();
  MeshVertex* a = appendVertex(m, 0, 0, 0, 0);
  MeshVertex* b = appendVertex(m, 1, 0, 1, 0);
  // c goes in as corner 3, the one that has to be added first. At 2^24 neighbouring floats are 2
  // apart, so adding 1 is a tie that rounds back to the even 2^24.
  MeshVertex* c = appendVertex(m, 16777216.0f, 0, 16777216.0f, 0);
  appendQuad(m, a, b, b, c);
  computeCentroid(m);
  EXPECT_EQ(m->centroidX, float(16777216.0 / 3.0));
  EXPECT_EQ(m->centroidZ, float(16777216.0 / 3.0));
  freeMesh(m);
}

// A split adds five vertices and three quads per quad, and neighbouring quads do not share their
// midpoints. That makes 8 + 10 x (4^n - 1) vertices: for n = 2, 8 + 150 = 158.
TEST(Subdivide, CountsFollowSixTimesFourToTheN) {
  const struct {
    int times, vertices, quads;
  } table[] = {{0, 8, 6}, {1, 38, 24}, {2, 158, 96}, {3, 638, 384}, {4, 2558, 1536}};
  for (const auto& row : table) {
    Mesh* m = subdividedCube(row.times);
    EXPECT_EQ(m->vertexCount, row.vertices) << row.times;
    EXPECT_EQ(m->quadCount, row.quads) << row.times;
    EXPECT_EQ(listLength(m, false), row.vertices) << row.times;
    EXPECT_EQ(listLength(m, true), row.quads) << row.times;
    EXPECT_EQ(m->lastQuad->next, nullptr);
    EXPECT_EQ(m->lastVertex->next, nullptr);
    freeMesh(m);
  }
}

TEST(Subdivide, PaletteIndicesStaySmall) {
  // Each piece's corner 0 is an older vertex, so the pieces of one split
  // have the pattern (old, m, m, m) with m = parent's corner-0 index + 1.
  // Every split adds five vertices of index m. The 6 and then 24 quads split
  // first all start at an index-0 corner (5 x 30 = 150 of index 1); of the 96
  // split third, 24 start at index 0 and 72 at index 1 (+120 of 1, 360 of 2);
  // of the 384 split fourth, 24 start at index 0 and 360 at 1 (+120, +1800).
  const struct {
    int times;
    std::map<int, int> histogram;
  } table[] = {
      {1, {{0, 8}, {1, 30}}},
      {2, {{0, 8}, {1, 150}}},
      {3, {{0, 8}, {1, 270}, {2, 360}}},
      {4, {{0, 8}, {1, 390}, {2, 2160}}},
  };
  for (const auto& row : table) {
    Mesh* m = subdividedCube(row.times);
    std::map<int, int> histogram;
    for (const MeshVertex* v = m->firstVertex; v != nullptr; v = v->next) histogram[v->paletteIndex] += 1;
    // Comparing whole maps also fails on an index that should not occur. Each row adds up to the
    // vertex count for that depth: 8 + 390 + 2160 = 2558.
    EXPECT_EQ(histogram, row.histogram) << row.times;
    freeMesh(m);
  }
}

// The split shrinks the existing quad to the piece at its corner 0 and appends the other three, so
// the head of the list stays the head and still starts at the first vertex.
TEST(Subdivide, FirstQuadIsTheCornerPieceOfTheFrontFace) {
  Mesh* m = subdividedCube(1);
  const float expected[4][3] = {{-1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {-1, 0, 1}};
  const MeshQuad* q = m->firstQuad;
  EXPECT_EQ(q->corners[0], m->firstVertex);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q->corners[k]->x, expected[k][0]) << k;
    EXPECT_EQ(q->corners[k]->y, expected[k][1]) << k;
    EXPECT_EQ(q->corners[k]->z, expected[k][2]) << k;
  }
  freeMesh(m);
}

// A flat but tilted quad with distinct corners, so that a swapped midpoint or a mixed-up axis
// shows. Only c0 has index 4, which proves that the new index comes from corner 0 and not from the
// 9s.
TEST(Subdivide, OneSplitAppendsMidpointsCentreAndThreePieces) {
  Mesh* m = newMesh();
  MeshVertex* c0 = appendVertex(m, 0, 0, 0, 4);
  MeshVertex* c1 = appendVertex(m, 4, 0, 0, 9);
  MeshVertex* c2 = appendVertex(m, 4, 2, 6, 9);
  MeshVertex* c3 = appendVertex(m, 0, 2, 6, 9);
  MeshQuad* q = appendQuad(m, c0, c1, c2, c3);
  q->slopeA = 0.25f;
  q->slopeB = 3.0f;
  subdivideQuads(m);
  std::vector<MeshVertex*> v = vertices(m);
  std::vector<MeshQuad*> qs = quads(m);
  ASSERT_EQ(v.size(), 9u);
  ASSERT_EQ(qs.size(), 4u);
  // In append order: the midpoints of edges 0-1, 1-2, 2-3 and 3-0, then the centre, which averages
  // all four corners: x is (0 + 4 + 4 + 0) / 4 = 2.
  const float pos[5][3] = {{2, 0, 0}, {4, 1, 3}, {2, 2, 6}, {0, 1, 3}, {2, 1, 3}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v[4 + i]->x, pos[i][0]) << i;
    EXPECT_EQ(v[4 + i]->y, pos[i][1]) << i;
    EXPECT_EQ(v[4 + i]->z, pos[i][2]) << i;
    EXPECT_EQ(v[4 + i]->paletteIndex, 5);  // c0's index + 1
  }
  MeshVertex *m01 = v[4], *m12 = v[5], *m23 = v[6], *m30 = v[7], *c = v[8];
  // Each piece runs from an old corner to the next midpoint, the centre and the previous midpoint,
  // which keeps the parent's winding.
  const MeshVertex* pieces[4][4] = {{c0, m01, c, m30}, {c1, m12, c, m01}, {c2, m23, c, m12}, {c3, m30, c, m23}};
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(qs[p]->corners[k], pieces[p][k]) << p << "," << k;
  }
  EXPECT_EQ(qs[0], q);
  EXPECT_EQ(q->slopeA, 0.25f);  // the reused quad keeps its values
  EXPECT_EQ(q->slopeB, 3.0f);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(qs[p]->slopeA, 1.0f);
  // The reused quad does not claim its new corners.
  EXPECT_EQ(m01->cornerOf[1], nullptr);
  EXPECT_EQ(m01->cornerOf[3], qs[1]);
  EXPECT_EQ(m30->cornerOf[3], nullptr);
  EXPECT_EQ(m30->cornerOf[1], qs[3]);
  // The centre is corner 2 of all four pieces, so the last one appended holds the slot.
  EXPECT_EQ(c->cornerOf[2], qs[3]);
  EXPECT_EQ(c0->cornerOf[0], q);
  EXPECT_EQ(c1->cornerOf[0], qs[1]);
  freeMesh(m);
}

TEST(Subdivide, CentreSumsInSinglePrecisionFromZero) {
  // 2^24 + 1 + 1 + 1 in float stays 2^24 at every step; in double the centre would be 4194304.75.
  Mesh* m = newMesh();
  const float big = 16777216.0f;
  MeshVertex* c0 = appendVertex(m, big, 0, 0, 0);
  MeshVertex* c1 = appendVertex(m, 1, 0, 0, 0);
  MeshVertex* c2 = appendVertex(m, 1, 0, 0, 0);
  MeshVertex* c3 = appendVertex(m, 1, 0, 0, 0);
  appendQuad(m, c0, c1, c2, c3);
  subdivideQuads(m);
  // This is 2^24 / 4. The order counts too: adding the three 1s before the big corner would round
  // to 16777220 and give 4194305.
  EXPECT_EQ(m->lastVertex->x, 4194304.0f);
  freeMesh(m);
}

// Freeing node by node through recursion would nest thousands of calls deep on lists this long, so
// the lists have to be released in a loop.
TEST(Mesh, LongListsFreeWithoutRecursion) {
  // A terrain-sized grid: 10,000 vertices, 9,801 quads.
  for (int round = 0; round < 3; ++round) {
    Mesh* m = newMesh();
    MeshVertex* grid[100][100];
    for (int r = 0; r < 100; ++r) {
      for (int c = 0; c < 100; ++c) grid[r][c] = appendVertex(m, float(2 * c - 100), 0, float(2 * r - 100), 0);
    }
    for (int r = 0; r < 99; ++r) {
      for (int c = 0; c < 99; ++c) appendQuad(m, grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c]);
    }
    EXPECT_EQ(m->vertexCount, 10000);
    EXPECT_EQ(m->quadCount, 9801);
    // Quads start only in rows and columns 0 to 98, so the last grid vertex is never a corner 0.
    EXPECT_EQ(grid[99][99]->cornerOf[0], nullptr);
    EXPECT_EQ(grid[0][0]->cornerOf[0], m->firstQuad);
    freeMesh(m);
  }
}
