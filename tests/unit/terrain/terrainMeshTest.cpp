#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/slopes.h"
#include "terrain/cells.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"
#include "tests/unit/terrain/worldSupport.h"

namespace {

// Index of a terrain vertex in the window, r * 100 + c, or -1.
std::map<const MeshVertex*, int> gridIndex() {
  std::map<const MeshVertex*, int> index;
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) index[terrainGrid[r][c]] = r * gridSize + c;
  }
  return index;
}

// Everything a terrain mesh holds, with links written as list positions,
// so that two meshes compare whatever their addresses.
struct MeshPicture {
  std::vector<uint32_t> vertexValues;  // x, y, z bits and palette index of each vertex in list order
  std::vector<int> links;              // grid index of every quad corner and every vertex cornerOf, -1 for none
  std::vector<uint32_t> slopes;        // slopeA and slopeB bits of each quad in list order
  std::vector<unsigned char> palettes;
  int vertexCount = 0, quadCount = 0;
};

MeshPicture picture(const Mesh* mesh) {
  MeshPicture p;
  std::map<const MeshVertex*, int> index = gridIndex();
  std::map<const MeshQuad*, int> quadIndex;
  int k = 0;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) quadIndex[q] = k++;
  for (const MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) {
    p.vertexValues.insert(p.vertexValues.end(), {bitsOf(v->x), bitsOf(v->y), bitsOf(v->z), uint32_t(v->paletteIndex)});
    for (const MeshQuad* q : v->cornerOf) p.links.push_back(q ? quadIndex[q] : -1);
  }
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    for (const MeshVertex* c : q->corners) p.links.push_back(index.count(c) ? index[c] : -2);
    p.slopes.push_back(bitsOf(q->slopeA));
    p.slopes.push_back(bitsOf(q->slopeB));
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(mesh->palettes);
  p.palettes.assign(bytes, bytes + sizeof mesh->palettes);
  p.vertexCount = mesh->vertexCount;
  p.quadCount = mesh->quadCount;
  return p;
}

void expectSamePicture(const MeshPicture& a, const MeshPicture& b) {
  EXPECT_EQ(a.vertexCount, b.vertexCount);
  EXPECT_EQ(a.quadCount, b.quadCount);
  EXPECT_TRUE(a.vertexValues == b.vertexValues);
  EXPECT_TRUE(a.links == b.links);
  EXPECT_TRUE(a.slopes == b.slopes);
  EXPECT_TRUE(a.palettes == b.palettes);
}

// A fresh terrain mesh from whatever terrainCells hold.
void rebuildMeshFromCells() {
  if (terrainMesh != nullptr) freeMesh(terrainMesh);
  terrainMesh = newMesh();
  buildTerrainMesh();
}

class TerrainMeshTest : public ::testing::Test {
protected:
  void SetUp() override { startFreshWorld(); }
};

}  // namespace

TEST_F(TerrainMeshTest, BuildMakesOneVertexPerCellAndOneQuadPerSquare) {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c)
      terrainCells[r][c] = {float(2 * c - 100), float(r - c) * 0.25f, float(2 * r - 100), 0};
  }
  rebuildMeshFromCells();
  EXPECT_EQ(terrainMesh->vertexCount, 10000);
  EXPECT_EQ(terrainMesh->quadCount, 9801);
  // Vertices in row-major order, each the one terrainGrid names.
  const MeshVertex* v = terrainMesh->firstVertex;
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c, v = v->next) {
      ASSERT_EQ(v, terrainGrid[r][c]);
      ASSERT_EQ(v->x, terrainCells[r][c].x);
      ASSERT_EQ(v->y, terrainCells[r][c].height);
      ASSERT_EQ(v->z, terrainCells[r][c].z);
    }
  }
  EXPECT_EQ(v, nullptr);
  // Quads in column-major order of their lower-right cell.
  const MeshQuad* q = terrainMesh->firstQuad;
  for (int c = 1; c < gridSize; ++c) {
    for (int r = 1; r < gridSize; ++r, q = q->next) {
      ASSERT_EQ(q->corners[0], terrainGrid[r - 1][c - 1]);
      ASSERT_EQ(q->corners[1], terrainGrid[r - 1][c]);
      ASSERT_EQ(q->corners[2], terrainGrid[r][c]);
      ASSERT_EQ(q->corners[3], terrainGrid[r][c - 1]);
    }
  }
  EXPECT_EQ(q, nullptr);
}

TEST_F(TerrainMeshTest, FirstQuadsAndCornerLinks) {
  const MeshQuad* first = terrainMesh->firstQuad;
  const MeshQuad* second = first->next;
  const MeshVertex* expectFirst[4] = {terrainGrid[0][0], terrainGrid[0][1], terrainGrid[1][1], terrainGrid[1][0]};
  const MeshVertex* expectSecond[4] = {terrainGrid[1][0], terrainGrid[1][1], terrainGrid[2][1], terrainGrid[2][0]};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(first->corners[k], expectFirst[k]);
    EXPECT_EQ(second->corners[k], expectSecond[k]);
  }
  EXPECT_EQ(terrainGrid[0][0]->cornerOf[0], first);
  EXPECT_EQ(terrainGrid[0][0]->cornerOf[1], nullptr);
  EXPECT_EQ(terrainGrid[0][0]->cornerOf[2], nullptr);
  EXPECT_EQ(terrainGrid[0][0]->cornerOf[3], nullptr);
  EXPECT_EQ(terrainGrid[99][99]->cornerOf[0], nullptr);
  EXPECT_NE(terrainGrid[99][99]->cornerOf[2], nullptr);
  for (int i = 0; i < gridSize; ++i) {
    EXPECT_EQ(terrainGrid[99][i]->cornerOf[0], nullptr);
    EXPECT_EQ(terrainGrid[i][99]->cornerOf[0], nullptr);
    EXPECT_EQ(terrainGrid[0][i]->cornerOf[2], nullptr);
    EXPECT_EQ(terrainGrid[i][0]->cornerOf[2], nullptr);
  }
  // Inside, every vertex is each corner of exactly the quad around it.
  const MeshVertex* v = terrainGrid[40][60];
  EXPECT_EQ(v->cornerOf[0]->corners[0], v);
  EXPECT_EQ(v->cornerOf[0]->corners[2], terrainGrid[41][61]);
  EXPECT_EQ(v->cornerOf[1]->corners[1], v);
  EXPECT_EQ(v->cornerOf[1]->corners[0], terrainGrid[40][59]);
  EXPECT_EQ(v->cornerOf[2]->corners[0], terrainGrid[39][59]);
  EXPECT_EQ(v->cornerOf[3]->corners[0], terrainGrid[39][60]);
}

TEST_F(TerrainMeshTest, PaletteIndexFromMaterialAndHeight) {
  struct Case {
    float height, material;
    int32_t index;
  };
  // 2 x |material + height / 5|, truncated toward zero.
  const Case cases[] = {{-12, 0, 4},
                        {10, 10, 24},
                        {-40, 0, 16},
                        {0, 0, 0},
                        {-1.5f, 0, 0},
                        {12.4f, 0, 4},
                        {2, -3, 5},
                        {-40, 13, 10},
                        {4, 4, 9},
                        {10.5f, 10.5f, 25},
                        // Next to a whole number, where only the division in double
                        // lands on the right side (worked with the floats' exact values:
                        // 2 x (7.01999998 + 92.4000015 / 5) = 51.0000006, and
                        // 2 x (11.0799999 + 87.0999985 / 5) = 56.9999992); the
                        // division rounded to a float gives 50 and 57.
                        {92.4f, 7.02f, 51},
                        {87.1f, 11.08f, 56}};
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) terrainCells[r][c] = {float(2 * c - 100), 0, float(2 * r - 100), 0};
  }
  int i = 0;
  for (const Case& k : cases) {
    terrainCells[3][i].height = k.height;
    terrainCells[3][i].material = k.material;
    ++i;
  }
  rebuildMeshFromCells();
  i = 0;
  for (const Case& k : cases) {
    EXPECT_EQ(terrainGrid[3][i]->paletteIndex, k.index) << k.height << " " << k.material;
    ++i;
  }
}

TEST_F(TerrainMeshTest, RegenerationIsRepeatableAndEqualsAFreshBuild) {
  level = 2;
  originX = 30, originZ = -20;
  regenerateSector();
  MeshPicture first = picture(terrainMesh);
  originX = -120, originZ = 110;
  regenerateSector();
  originX = 30, originZ = -20;
  regenerateSector();
  expectSamePicture(picture(terrainMesh), first);
  // A mesh built from nothing holds the same.
  freeMesh(terrainMesh);
  terrainMesh = nullptr;
  regenerateSector();
  expectSamePicture(picture(terrainMesh), first);
  level = 0;
}

TEST_F(TerrainMeshTest, TerrainPalettesAreTheSameEverywhere) {
  Mesh* reference = newMesh();
  generatePalettes(reference, 1, 1, 3, false);
  for (int lvl : {0, 7}) {
    level = lvl;
    originX = 10 * lvl, originZ = -10 * lvl;
    regenerateSector();
    EXPECT_EQ(terrainMesh->paletteSeed[0], 1);
    EXPECT_EQ(terrainMesh->paletteSeed[1], 1);
    EXPECT_EQ(terrainMesh->paletteSeed[2], 3);
    EXPECT_EQ(std::memcmp(terrainMesh->palettes, reference->palettes, sizeof reference->palettes), 0);
    EXPECT_EQ(terrainMesh->palettes[0].base[0].a, 2.0f);
    EXPECT_EQ(terrainMesh->palettes[24].shade[3].a, 0.0f);
  }
  level = 0;
  freeMesh(reference);
}

TEST_F(TerrainMeshTest, EveryQuadHasFreshSlopes) {
  // West of world column 0 the land lies flat.
  originX = -50, originZ = 0;
  regenerateSector();
  int flat = 0;
  for (MeshQuad* q = terrainMesh->firstQuad; q != nullptr; q = q->next) {
    MeshQuad copy = *q;
    computeQuadSlopes(&copy);
    ASSERT_EQ(bitsOf(q->slopeA), bitsOf(copy.slopeA));
    ASSERT_EQ(bitsOf(q->slopeB), bitsOf(copy.slopeB));
    float y = q->corners[0]->y;
    if (q->corners[1]->y == y && q->corners[2]->y == y && q->corners[3]->y == y) {
      ++flat;
      ASSERT_EQ(q->slopeA, 1.0f);
      ASSERT_EQ(bitsOf(q->slopeB), bitsOf(float(double(float(0.1)) / double(float(2.1)))));
    }
  }
  EXPECT_GT(flat, 0);
}

TEST_F(TerrainMeshTest, EntitiesStandOnTheHighestPlacementCells) {
  for (int i = 0; i < 4; ++i) {
    originX = 20 * i - 30, originZ = 70 - 40 * i;
    regenerateSector();
    // maxHeight is what the placement layer, generated second, left.
    float highest = 0;
    for (int r = 0; r < gridSize; ++r) {
      for (int c = 0; c < gridSize; ++c) highest = std::max(highest, placementCells[r][c].height);
    }
    ASSERT_GT(highest, 0.9f);
    EXPECT_EQ(bitsOf(maxHeight), bitsOf(highest));
    int slot = 0;
    for (int r = 0; r < gridSize; ++r) {
      for (int c = 0; c < gridSize; ++c) {
        if (!(double(highest) * 0.998 < placementCells[r][c].height)) continue;
        ASSERT_NE(entities[slot], nullptr) << slot;
        EXPECT_EQ(entities[slot]->x, placementCells[r][c].x);
        EXPECT_EQ(entities[slot]->z, placementCells[r][c].z);
        ++slot;
      }
    }
    EXPECT_GT(slot, 0);
    EXPECT_EQ(entities[slot], nullptr);
  }
}

TEST_F(TerrainMeshTest, RegenerationRetakesTheCursorAndDropsTheSelection) {
  cursorCol = 17, cursorRow = 83;
  cursorVertex = terrainGrid[0][0];
  selectedEntity = entities[0];
  originX = 10;
  regenerateSector();
  EXPECT_EQ(cursorVertex, terrainGrid[83][17]);
  EXPECT_EQ(selectedEntity, nullptr);
  // With no cursor yet, it stays none.
  cursorVertex = nullptr;
  originX = 20;
  regenerateSector();
  EXPECT_EQ(cursorVertex, nullptr);
}

TEST_F(TerrainMeshTest, ManyRebuildsKeepOneTerrainMesh) {
  // The mesh is refilled in place; walking across the land for a while
  // keeps its size and its links consistent (the sanitized build also
  // checks that nothing is lost on the way).
  for (int i = 0; i < 60; ++i) {
    originX = 10 * (i % 13) - 60;
    originZ = 10 * (i % 7) - 30;
    regenerateSector();
  }
  EXPECT_EQ(terrainMesh->vertexCount, 10000);
  EXPECT_EQ(terrainMesh->quadCount, 9801);
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      ASSERT_EQ(terrainGrid[r][c]->y, terrainCells[r][c].height);
      ASSERT_EQ(terrainGrid[r][c]->x, terrainCells[r][c].x);
    }
  }
}

TEST_F(TerrainMeshTest, PaletteIndexOfACellEditedAfterEveryRebuildStaysInRange) {
  // An edit stores the vertex's palette index, and the next rebuild turns it
  // into the material: 2 x |index + height / 5| nearly doubles it each time.
  // At height 3, starting from index 1, the indices run 3, 7, 15, ... and
  // leave the 32-bit range after some thirty rebuilds; from then on the
  // largest index is kept, never a negative one.
  originX = originZ = 0;
  editStore.put(10, 20, -80, 3.0f, -60, 1);
  int64_t expected = 1;
  for (int rebuild = 1; rebuild <= 40; ++rebuild) {
    regenerateSector();
    const MeshVertex* v = terrainGrid[20][10];
    ASSERT_EQ(v->y, 3.0f);
    const double material = double(float(expected));  // the stored index as a float
    expected = std::min<int64_t>(int64_t(2 * std::fabs(material + 3.0 / 5)), INT32_MAX);
    if (rebuild <= 3) {
      EXPECT_EQ(expected, (int64_t(1) << (rebuild + 1)) - 1);
    }
    ASSERT_EQ(v->paletteIndex, expected) << "rebuild " << rebuild;
    // The player touches the cell again: a smoothing of radius 0 keeps its
    // height and stores its current palette index.
    smoothTerrain(0, 10, 20);
  }
  EXPECT_EQ(terrainGrid[20][10]->paletteIndex, INT32_MAX);
}
