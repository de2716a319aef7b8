#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/shaping.h"
#include "shapes/skeleton.h"
#include "shapes/skeletonGenerator.h"
#include "shapes/slopes.h"
#include "terrain/cells.h"
#include "terrain/terrainMesh.h"
#include "tests/unit/terrain/worldSupport.h"

namespace {

// Every value of a blob mesh, links as list positions.
std::vector<uint32_t> blobPicture(const Mesh* mesh) {
  std::vector<uint32_t> p;
  std::map<const MeshVertex*, uint32_t> index;
  std::map<const MeshQuad*, uint32_t> quadIndex;
  uint32_t k = 0;
  for (const MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) index[v] = k++;
  k = 0;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) quadIndex[q] = k++;
  p.insert(p.end(),
           {uint32_t(mesh->vertexCount), uint32_t(mesh->quadCount), bitsOf(mesh->centroidX), bitsOf(mesh->centroidZ),
            uint32_t(mesh->paletteSeed[0]), uint32_t(mesh->paletteSeed[1]), uint32_t(mesh->paletteSeed[2])});
  for (const MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) {
    p.insert(p.end(), {bitsOf(v->x), bitsOf(v->y), bitsOf(v->z), uint32_t(v->paletteIndex)});
    for (const MeshQuad* q : v->cornerOf) p.push_back(q ? quadIndex[q] : 0xFFFFFFFFu);
  }
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    for (const MeshVertex* c : q->corners) p.push_back(index[c]);
    p.push_back(bitsOf(q->slopeA));
    p.push_back(bitsOf(q->slopeB));
  }
  const uint32_t* words = reinterpret_cast<const uint32_t*>(mesh->palettes);
  const size_t wordCount = sizeof(Palette) * paletteCount / sizeof(uint32_t);
  p.insert(p.end(), words, words + wordCount);
  return p;
}

// FNV-1a over the words of a blob's picture: 64 bits that change with any
// value of the mesh.
uint64_t digestOf(const std::vector<uint32_t>& words) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t w : words) {
    for (int b = 0; b < 4; ++b) {
      h ^= (w >> (8 * b)) & 0xFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

bool sameSkeleton(const SkeletonNode* a, const SkeletonNode* b) {
  if (bitsOf(a->pos->x) != bitsOf(b->pos->x) || bitsOf(a->pos->y) != bitsOf(b->pos->y) ||
      bitsOf(a->pos->z) != bitsOf(b->pos->z) || a->childCount != b->childCount)
    return false;
  for (int i = 0; i < a->childCount; ++i) {
    if (a->child[i]->parent != a || !sameSkeleton(a->child[i], b->child[i])) return false;
  }
  return true;
}

int nodeCount(const SkeletonNode* node) {
  int n = 1;
  for (int i = 0; i < node->childCount; ++i) n += nodeCount(node->child[i]);
  return n;
}

void freeSkeleton(SkeletonNode* top) {
  destroySkeleton(top);
  delete top;
}

struct Recipe {
  uint32_t base, range;
  float scale, radius;
  int32_t k;
};
const Recipe recipes[3] = {{15, 8, 2.0f, 80.0f, 5}, {6, 5, 1.0f, 5.0f, 6}, {1, 1, 1.0f, 0.0f, 1}};

// A world blob grown by hand from its seeds, step by step as the recipe
// table has it.
Mesh* growBlob(int kind, int32_t seedX, int32_t seedZ, SkeletonNode** skeleton) {
  const Recipe& r = recipes[kind];
  *skeleton = generateSkeleton(seedX, seedZ, r.base, r.range, r.scale);
  Mesh* mesh = newMesh();
  generatePalettes(mesh, seedX, seedZ, 2, true);
  buildCube(mesh);
  for (int i = 0; i < 3; ++i) subdivideQuads(mesh);
  if (kind != 2) spherize(mesh, r.radius);
  pullToSkeleton(mesh, r.k, *skeleton);
  computeAllSlopes(mesh);
  computeCentroid(mesh);
  return mesh;
}

// The placement height the plain way, walking every list in
// full: the four lowest mesh vertices, then the four terrain vertices
// nearest to the point under them.
float placedHeight(const Mesh* mesh, float x, float z) {
  const MeshVertex* low[4] = {mesh->firstVertex, mesh->firstVertex, mesh->firstVertex, mesh->firstVertex};
  for (const MeshVertex* q = mesh->firstVertex; q; q = q->next) {
    if (!(q->y < low[0]->y)) continue;
    std::vector<const MeshVertex*> rest(low + 1, low + 4), next;
    size_t i = 0;
    while (i < rest.size() && rest[i]->y > q->y) next.push_back(rest[i++]);
    next.push_back(q);
    while (i < rest.size()) next.push_back(rest[i++]);
    std::copy(next.begin(), next.end(), low);
  }
  double px = x + (double(low[0]->x) + low[1]->x + low[2]->x + low[3]->x) / 4;
  double pz = z + (double(low[0]->z) + low[1]->z + low[2]->z + low[3]->z) / 4;
  const MeshVertex* near[4];
  float distance[4];
  for (int i = 0; i < 4; ++i) near[i] = terrainMesh->firstVertex, distance[i] = 1000.0f;
  for (const MeshVertex* v = terrainMesh->firstVertex; v; v = v->next) {
    float dx = float(double(v->x) - px), dz = float(double(v->z) - pz);
    float d = float(std::sqrt(double(float(double(dx) * dx + double(dz) * dz))));
    if (!(d < distance[0])) continue;
    int i = 0;
    for (; i < 3 && distance[i + 1] > d; ++i) near[i] = near[i + 1], distance[i] = distance[i + 1];
    near[i] = v, distance[i] = d;
  }
  return float((double(near[0]->y) + near[1]->y + near[2]->y + near[3]->y) * 0.25 + 1.0);
}

class EntitiesTest : public ::testing::Test {
protected:
  void SetUp() override { startFreshWorld(); }
  void TearDown() override {
    originX = originZ = 0;
    level = 0;
    hideSystemPointer = nullptr;
  }

  // Rebuilds the sector at an origin, then leaves only the given cells
  // standing above the others in the placement layer.
  void standOn(int ox, int oz, std::vector<std::pair<int, int>> cells) {
    originX = ox, originZ = oz;
    regenerateSector();
    for (int r = 0; r < gridSize; ++r) {
      for (int c = 0; c < gridSize; ++c) placementCells[r][c].height = 0.25f;
    }
    for (auto rc : cells) placementCells[rc.first][rc.second].height = 600.0f;
    maxHeight = 500;
  }

  // Terrain heights that name their cell: row * 100 + column.
  void nameTerrainHeights() {
    for (int r = 0; r < gridSize; ++r) {
      for (int c = 0; c < gridSize; ++c) terrainGrid[r][c]->y = float(r * 100 + c);
    }
  }

  static int filledSlots() {
    int n = 0;
    for (int i = 0; i < maxEntities; ++i) n += entities[i] != nullptr;
    return n;
  }
};

int pointerHides = 0;
void countPointerHide() { ++pointerHides; }

}  // namespace

TEST_F(EntitiesTest, CursorMarkerIsASubdividedCubeWithASpike) {
  pointerHides = 0;
  hideSystemPointer = countPointerHide;
  createCursorMarker();
  EXPECT_EQ(pointerHides, 1);
  ASSERT_NE(cursorMesh, nullptr);
  EXPECT_EQ(cursorMesh->vertexCount, 38);
  EXPECT_EQ(cursorMesh->quadCount, 24);
  const MeshVertex* first = cursorMesh->firstVertex;
  EXPECT_EQ(first->x, -1.0f);
  EXPECT_EQ(first->y, -2.0f);
  EXPECT_EQ(first->z, 1.0f);
  // The first midpoint, between V0 and V1, was made while V0 was at y = 1.
  const MeshVertex* m01 = first;
  for (int i = 0; i < 8; ++i) m01 = m01->next;
  EXPECT_EQ(m01->x, 0.0f);
  EXPECT_EQ(m01->y, 1.0f);
  EXPECT_EQ(m01->z, 1.0f);
  EXPECT_EQ(cursorMesh->centroidX, 0.0f);
  EXPECT_EQ(cursorMesh->centroidZ, 0.0f);
  EXPECT_EQ(cursorMesh->paletteSeed[0], 1008);
  EXPECT_EQ(cursorMesh->paletteSeed[1], 1008);
  EXPECT_EQ(cursorMesh->paletteSeed[2], 2);
  // Headless, there is no pointer to hide.
  hideSystemPointer = nullptr;
  createCursorMarker();
  EXPECT_EQ(pointerHides, 1);
  EXPECT_EQ(cursorMesh->vertexCount, 38);
}

TEST_F(EntitiesTest, PlayerGrowsFromTheShapeSeed) {
  EXPECT_EQ(playerMesh->vertexCount, 2558);
  EXPECT_EQ(playerMesh->quadCount, 1536);
  EXPECT_EQ(playerEntity->x, 0.0f);
  EXPECT_EQ(playerEntity->y, 0.0f);
  EXPECT_EQ(playerEntity->z, 0.0f);
  // The skeleton of seed 1008: eleven nodes, a top at x = 0 whose only child
  // is the first root, at the origin.
  SkeletonNode* skeleton = generateSkeleton(1008, 1008, 5, 8, 1.5f);
  EXPECT_TRUE(sameSkeleton(playerEntity->skeleton, skeleton));
  EXPECT_EQ(nodeCount(playerEntity->skeleton), 11);
  EXPECT_EQ(playerEntity->skeleton->pos->x, 0.0f);
  ASSERT_EQ(playerEntity->skeleton->childCount, 1);
  const SkeletonNode* root = playerEntity->skeleton->child[0];
  EXPECT_EQ(root->pos->x, 0.0f);
  EXPECT_EQ(root->pos->y, 0.0f);
  EXPECT_EQ(root->pos->z, 0.0f);
  // The blob by hand: cube, palettes, four subdivisions, sphere, pull.
  Mesh* mesh = newMesh();
  buildCube(mesh);
  generatePalettes(mesh, 1008, 1008, 2, true);
  for (int i = 0; i < 4; ++i) subdivideQuads(mesh);
  spherize(mesh, 5.5f);
  pullToSkeleton(mesh, 3, skeleton);
  computeAllSlopes(mesh);
  computeCentroid(mesh);
  EXPECT_TRUE(blobPicture(playerMesh) == blobPicture(mesh));
  std::vector<uint32_t> seed1008 = blobPicture(playerMesh);
  playerShapeSeed = 1009;
  buildPlayer();
  EXPECT_FALSE(blobPicture(playerMesh) == seed1008);
  playerShapeSeed = 1008;
  buildPlayer();
  EXPECT_TRUE(blobPicture(playerMesh) == seed1008);
  freeMesh(mesh);
  freeSkeleton(skeleton);
}

// The blobs players know, pinned. Growing a blob by hand only repeats the
// builder's calls, so a change inside subdividing, shaping, pulling, slopes,
// centroids or palettes would pass it; these digests do not. They were taken
// from the build whose replay digest is 568415634cb06458, the world the game
// has always had, and they pin the shape down to the last bit.
TEST_F(EntitiesTest, TheKnownBlobsKeepTheirShapes) {
  EXPECT_EQ(digestOf(blobPicture(playerMesh)), 11530329057019363615ull) << "the player of seed 1008";
  EXPECT_EQ(digestOf(blobPicture(cursorMesh)), 8022388109933850104ull) << "the cursor marker";
  struct Blob {
    int ox, oz, row, col;
    const char* what;
    uint64_t digest;
  };
  const Blob blobs[] = {
      {0, 10, 3, 7, "a goal (kind 1), seeds 86000 and 74000", 14762166499800692030ull},
      {-20, 0, 52, 61, "a kind 2 blob, seeds 18000 and 4000", 15158406509170899424ull},
      {0, 0, 56, 50, "a kind 0 blob, seeds 0 and 12000", 13510752081437405395ull},
  };
  for (const Blob& b : blobs) {
    standOn(b.ox, b.oz, {{b.row, b.col}});
    populateEntities();
    ASSERT_EQ(filledSlots(), 1);
    EXPECT_EQ(digestOf(blobPicture(entityMeshes[0])), b.digest) << b.what;
  }
}

TEST_F(EntitiesTest, SeedsAndKindsComeFromTheWorldCell) {
  struct Case {
    int ox, oz, row, col;
    int32_t seedX, seedZ, kind;
  };
  // seedX = 2000 |worldCol - 50|, seedZ = 2000 |worldRow - 50|, kind = |worldRow - 50| mod 3.
  const Case cases[] = {
      {0, 0, 50, 50, 0, 0, 0},          // the window centre at the start
      {0, 10, 3, 7, 86000, 74000, 1},   // z = -94, 2 x 10 - 94 = -74: 37 mod 3
      {0, 10, 3, 93, 86000, 74000, 1},  // mirrored about world column 50
      {-20, 0, 52, 61, 18000, 4000, 2},
      {110, -110, 99, 0, 120000, 122000, 1},
      // Far away the seeds wrap modulo 2^32 into an int32: world column
      // 3000011 gives 6000022000 - 4294967296 = 1705054704; world row 1100000
      // gives 2200000000 - 4294967296 = -2094967296. Kind 1100000 mod 3 = 2.
      {3000000, 1100000, 50, 61, 1705054704, -2094967296, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.ox << "," << k.oz << " cell " << k.row << "," << k.col);
    standOn(k.ox, k.oz, {{k.row, k.col}});
    populateEntities();
    ASSERT_EQ(filledSlots(), 1);
    const Entity* e = entities[0];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, k.kind);
    EXPECT_EQ(e->x, float(2 * k.col - 100));
    EXPECT_EQ(e->z, float(2 * k.row - 100));
    EXPECT_EQ(e->angle, 0.0f);
    EXPECT_EQ(e->mesh, entityMeshes[0]);
    EXPECT_EQ(entityMeshes[0]->paletteSeed[0], k.seedX);
    EXPECT_EQ(entityMeshes[0]->paletteSeed[1], k.seedZ);
    EXPECT_EQ(entityMeshes[0]->paletteSeed[2], 2);
    SkeletonNode* skeleton = nullptr;
    Mesh* mesh = growBlob(k.kind, k.seedX, k.seedZ, &skeleton);
    EXPECT_TRUE(sameSkeleton(e->skeleton, skeleton));
    EXPECT_TRUE(blobPicture(entityMeshes[0]) == blobPicture(mesh));
    EXPECT_EQ(bitsOf(e->y), bitsOf(placedHeight(mesh, e->x, e->z)));
    freeMesh(mesh);
    freeSkeleton(skeleton);
  }
}

TEST_F(EntitiesTest, SlotsFollowTheRowMajorScan) {
  standOn(0, 0, {{80, 2}, {3, 90}, {3, 7}, {50, 50}, {99, 0}});
  populateEntities();
  ASSERT_EQ(filledSlots(), 5);
  const std::pair<int, int> order[] = {{3, 7}, {3, 90}, {50, 50}, {80, 2}, {99, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entities[i]->x, float(2 * order[i].second - 100)) << i;
    EXPECT_EQ(entities[i]->z, float(2 * order[i].first - 100)) << i;
    EXPECT_EQ(entityMeshes[i], entities[i]->mesh);
  }
}

TEST_F(EntitiesTest, OnlyCellsStrictlyAboveTheBarQualify) {
  // maxHeight 500: the bar is 499 exactly.
  standOn(0, 0, {});
  placementCells[10][10].height = 499.0f;
  placementCells[20][20].height = std::nextafter(499.0f, 1000.0f);
  placementCells[30][30].height = std::nextafter(499.0f, 0.0f);
  populateEntities();
  ASSERT_EQ(filledSlots(), 1);
  EXPECT_EQ(entities[0]->x, -60.0f);
  EXPECT_EQ(entities[0]->z, -60.0f);
}

TEST_F(EntitiesTest, NoQualifyingCellLeavesTheTablesEmpty) {
  standOn(0, 0, {});
  populateEntities();
  EXPECT_EQ(filledSlots(), 0);
  for (int i = 0; i < maxEntities; ++i) EXPECT_EQ(entityMeshes[i], nullptr);
}

// The table has 100 slots: 99 and 100 qualifying cells fill as many, the
// 101st and later are not looked at. Nine cells in the first row, then ten a
// row, so that the 100th is the first of its row: the scan must go on to a
// row with one slot left.
TEST_F(EntitiesTest, AtMostAHundredEntities) {
  const auto cellOf = [](int i) {
    return i < 9 ? std::pair<int, int>(0, i * 9 + 3)
                 : std::pair<int, int>(((i - 9) / 10 + 1) * 6, (i - 9) % 10 * 9 + 3);
  };
  for (int qualifying : {99, 100, 101, 150}) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < qualifying; ++i) cells.push_back(cellOf(i));
    standOn(0, 0, cells);
    populateEntities();
    const int filled = std::min(qualifying, 100);
    ASSERT_EQ(filledSlots(), filled) << qualifying;
    // The last slot filled holds the last qualifying cell taken.
    const int last = filled - 1;
    EXPECT_EQ(entities[last]->z, float(2 * cellOf(last).first - 100)) << qualifying;
    EXPECT_EQ(entities[last]->x, float(2 * cellOf(last).second - 100)) << qualifying;
    for (int i = 0; i < maxEntities; ++i) EXPECT_EQ(entityMeshes[i], entities[i] ? entities[i]->mesh : nullptr) << i;
  }
}

TEST_F(EntitiesTest, ReusedMeshesHoldWhatNewOnesWould) {
  // A population after a bigger one, after a goal was taken out of a slot,
  // and in a sector with other kinds: each blob still equals one grown from
  // nothing.
  std::vector<std::pair<int, int>> many;
  for (int i = 0; i < 30; ++i) many.push_back({i * 3, (i * 37) % 100});
  standOn(30, -40, many);
  populateEntities();
  freeEntity(entities[4]);
  freeMesh(entityMeshes[4]);
  entities[4] = nullptr;
  entityMeshes[4] = nullptr;
  standOn(-10, 20, {{5, 5}, {6, 40}, {7, 77}, {50, 50}, {96, 12}});
  populateEntities();
  ASSERT_EQ(filledSlots(), 5);
  for (int i = 0; i < 5; ++i) {
    const Entity* e = entities[i];
    SkeletonNode* skeleton = nullptr;
    Mesh* mesh = growBlob(e->kind, entityMeshes[i]->paletteSeed[0], entityMeshes[i]->paletteSeed[1], &skeleton);
    EXPECT_TRUE(blobPicture(entityMeshes[i]) == blobPicture(mesh)) << i;
    EXPECT_TRUE(sameSkeleton(e->skeleton, skeleton)) << i;
    freeMesh(mesh);
    freeSkeleton(skeleton);
  }
}

TEST_F(EntitiesTest, PlacementTakesTheFourNearestCellsFirstInListOrder) {
  nameTerrainHeights();
  // One vertex: all four low slots hold it, so the point is the entity's own.
  Mesh* mesh = newMesh();
  appendVertex(mesh, 0, -5, 0, 0);
  Entity e = {};
  placeOnTerrain(&e, mesh, 0, 0);
  // Cell (50, 50) at distance 0; of the four at distance 2 the first three
  // in list order: (49, 50), (50, 49), (50, 51).
  EXPECT_EQ(e.y, float((5050.0 + 4950 + 5049 + 5051) / 4 + 1));
  freeMesh(mesh);
}

TEST_F(EntitiesTest, LowestVertexFirstKeepsThePointAtItsPlace) {
  nameTerrainHeights();
  Mesh* mesh = newMesh();
  appendVertex(mesh, 4, -10, -6, 0);
  appendVertex(mesh, 100, 5, 100, 0);
  appendVertex(mesh, -50, 0, 30, 0);
  Entity e = {};
  e.y = 77;
  placeOnTerrain(&e, mesh, -20, 10);
  // Point (-16, 4) is cell (52, 42); then (51, 42), (52, 41), (52, 43).
  EXPECT_EQ(e.y, float((5242.0 + 5142 + 5241 + 5243) / 4 + 1));
  freeMesh(mesh);
}

TEST_F(EntitiesTest, LowSlotsKeepEqualVerticesOldestLast) {
  nameTerrainHeights();
  Mesh* mesh = newMesh();
  appendVertex(mesh, 0, 0, 0, 0);
  appendVertex(mesh, 8, -1, 0, 0);      // enters below the three copies of the first
  appendVertex(mesh, 16, -1, 0, 0);     // as low as the one before: both are kept
  appendVertex(mesh, 400, 0, 400, 0);   // as high as the highest kept: not taken
  appendVertex(mesh, 24, -1, 0, 0);     // pushes out a copy of the first vertex
  appendVertex(mesh, 32, -1, 0, 0);     // pushes out the last copy, goes in above the equal ones
  appendVertex(mesh, 400, -1, 400, 0);  // as high as the highest kept: not taken
  Entity e = {};
  placeOnTerrain(&e, mesh, 0, 0);
  // Kept: x 32, 24, 16, 8; mean 20, so the point is cell (50, 60).
  EXPECT_EQ(e.y, float((5060.0 + 4960 + 5059 + 5061) / 4 + 1));
  // One lower vertex pushes out the newest of the equal ones (x 32).
  appendVertex(mesh, 0, -2, 0, 0);
  placeOnTerrain(&e, mesh, 0, 0);
  // Kept: x 24, 16, 8, 0; mean 12: cell (50, 56).
  EXPECT_EQ(e.y, float((5056.0 + 4956 + 5055 + 5057) / 4 + 1));
  freeMesh(mesh);
}

TEST_F(EntitiesTest, PlacementMatchesAWalkOverEveryVertex) {
  originX = 20, originZ = -60;
  regenerateSector();
  Mesh* mesh = newMesh();
  appendVertex(mesh, 0, 0, 0, 0);
  std::vector<float> points;
  for (double p = -131; p <= 131; p += 0.75) points.push_back(float(p));
  for (int odd = -101; odd <= 99; odd += 2) points.push_back(float(odd));  // halfway between cells
  for (float p : {-1e6f, 1e6f, -100.0f, 98.0f, -99.0f, 97.0f, 0.3f, -0.3f}) points.push_back(p);
  Entity e = {};
  int checked = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = i % 23; j < points.size(); j += 23) {
      placeOnTerrain(&e, mesh, points[i], points[j]);
      ASSERT_EQ(bitsOf(e.y), bitsOf(placedHeight(mesh, points[i], points[j]))) << points[i] << "," << points[j];
      ++checked;
    }
  }
  EXPECT_GT(checked, 8000);
  // A point that is no point keeps the first terrain vertex in all four slots.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  placeOnTerrain(&e, mesh, nan, 0);
  EXPECT_EQ(bitsOf(e.y), bitsOf(placedHeight(mesh, nan, 0)));
  EXPECT_EQ(bitsOf(e.y), bitsOf(float(double(terrainMesh->firstVertex->y) * 4 * 0.25 + 1.0)));
  freeMesh(mesh);
}

TEST_F(EntitiesTest, EntityStandsOneAboveTheLandWhateverItsShape) {
  nameTerrainHeights();
  for (float depth : {-300.0f, 0.0f, 250.0f}) {
    Mesh* mesh = newMesh();
    appendVertex(mesh, 2, depth, 2, 0);
    Entity e = {};
    placeOnTerrain(&e, mesh, -2, -2);
    EXPECT_EQ(e.y, float((5050.0 + 4950 + 5049 + 5051) / 4 + 1));
    freeMesh(mesh);
  }
}

TEST_F(EntitiesTest, WalkingFarRebuildsTheEntitiesEveryTime) {
  long total = 0;
  for (int i = 0; i < 40; ++i) {
    originX = 10 * (i % 9) - 40;
    originZ = 10 * (i % 5);
    regenerateSector();
    int n = filledSlots();
    total += n;
    for (int s = 0; s < maxEntities; ++s) {
      ASSERT_EQ(entities[s] != nullptr, s < n);
      ASSERT_EQ(entityMeshes[s] != nullptr, s < n);
      if (s < n) {
        ASSERT_EQ(entities[s]->mesh, entityMeshes[s]);
        // Each entity belongs to this sector: its seeds come from the world
        // cell under it in the current window, and it is built of its kind.
        const Entity* e = entities[s];
        const int col = (int(e->x) + 100) / 2, row = (int(e->z) + 100) / 2;
        const int worldCol = originX + col, worldRow = originZ + row;
        ASSERT_EQ(entityMeshes[s]->paletteSeed[0], 2000 * std::abs(worldCol - 50)) << i << " slot " << s;
        ASSERT_EQ(entityMeshes[s]->paletteSeed[1], 2000 * std::abs(worldRow - 50)) << i << " slot " << s;
        ASSERT_EQ(e->kind, std::abs(worldRow - 50) % 3) << i << " slot " << s;
      }
    }
  }
  EXPECT_GT(total, 0);
}
