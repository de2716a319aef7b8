#include <gtest/gtest.h>

#include <cmath>

#include "shapes/mesh.h"
#include "shapes/slopes.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"
#include "tests/unit/terrain/worldSupport.h"

namespace {

class EditingTest : public ::testing::Test {
protected:
  void SetUp() override { startFreshWorld(); }
  void TearDown() override {
    level = 0;
    originX = originZ = 0;
  }

  // Puts the cursor on a window cell, as picking does every frame.
  void pointAt(int col, int row) {
    cursorCol = col;
    cursorRow = row;
    cursorVertex = terrainGrid[row][col];
  }

  // Levels the square of `radius` around (col, row) at height y, in the mesh and the cells.
  void flatten(int col, int row, int radius, float y) {
    for (int r = row - radius; r <= row + radius; ++r) {
      for (int c = col - radius; c <= col + radius; ++c) {
        terrainGrid[r][c]->y = y;
        terrainCells[r][c].height = y;
      }
    }
  }

  void expectStored(int col, int row) {
    const MeshVertex* v = terrainGrid[row][col];
    const EditLeaf* leaf = editStore.find(originX + col, originZ + row);
    ASSERT_NE(leaf, nullptr) << col << "," << row;
    EXPECT_EQ(bitsOf(leaf->x), bitsOf(v->x));
    EXPECT_EQ(bitsOf(leaf->y), bitsOf(v->y));
    EXPECT_EQ(bitsOf(leaf->z), bitsOf(v->z));
    EXPECT_EQ(leaf->paletteIndex, v->paletteIndex);
    EXPECT_EQ(bitsOf(terrainCells[row][col].height), bitsOf(v->y));
  }
};

}  // namespace

TEST_F(EditingTest, RaisingBuildsAPeakWithASkirt) {
  flatten(20, 50, 2, 0.0f);
  pointAt(20, 50);
  long before = editStore.leafCount();
  raiseTerrain(2.0f, 1);
  EXPECT_EQ(terrainGrid[50][20]->y, 2.0f);
  for (int r = 48; r <= 52; ++r) {
    for (int c = 18; c <= 22; ++c) {
      bool centre = r == 50 && c == 20, near = std::abs(r - 50) <= 1 && std::abs(c - 20) <= 1;
      EXPECT_EQ(terrainGrid[r][c]->y, centre ? 2.0f : near ? 1.0f : 0.0f) << r << "," << c;
      EXPECT_EQ(terrainCells[r][c].height, terrainGrid[r][c]->y);
      if (near) expectStored(c, r);
    }
  }
  EXPECT_EQ(editStore.leafCount(), before + 9);
  raiseTerrain(2.0f, 1);
  EXPECT_EQ(terrainGrid[50][20]->y, 4.0f);
  EXPECT_EQ(terrainGrid[49][19]->y, 2.5f);
  EXPECT_EQ(terrainGrid[51][21]->y, 2.5f);
  EXPECT_EQ(terrainGrid[52][22]->y, 0.0f);
  EXPECT_EQ(editStore.leafCount(), before + 9);
}

TEST_F(EditingTest, LoweringASevenBySevenSquareStoresFortyNineCells) {
  float old[7][7];
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 7; ++i) old[j][i] = terrainGrid[77 + j][84 + i]->y;
  }
  pointAt(87, 80);
  long before = editStore.leafCount();
  raiseTerrain(-2.0f, 3);
  EXPECT_EQ(editStore.leafCount(), before + 49);
  float target = float(double(old[3][3]) - 2);
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 7; ++i) {
      float expected = (i == 3 && j == 3) ? target : float((double(old[j][i]) + target) * 0.5);
      EXPECT_EQ(bitsOf(terrainGrid[77 + j][84 + i]->y), bitsOf(expected)) << j << "," << i;
      expectStored(84 + i, 77 + j);
    }
  }
  EXPECT_EQ(terrainGrid[76][87]->y, terrainCells[76][87].height);
  EXPECT_EQ(editStore.find(87, 76), nullptr);
}

TEST_F(EditingTest, SmoothingPullsHalfwayToTheCentre) {
  flatten(15, 85, 3, 0.0f);
  terrainGrid[85][15]->y = 6.0f;
  pointAt(15, 85);
  smoothTerrain(3, -1, 999);  // the row is not looked at when the column is -1
  EXPECT_EQ(terrainGrid[85][15]->y, 6.0f);
  for (int r = 82; r <= 88; ++r) {
    for (int c = 12; c <= 18; ++c) {
      if (r == 85 && c == 15) continue;
      EXPECT_EQ(terrainGrid[r][c]->y, 3.0f) << r << "," << c;
      expectStored(c, r);
    }
  }
  // An explicit centre works the same without the cursor.
  flatten(80, 10, 1, 2.0f);
  terrainGrid[10][80]->y = -2.0f;
  smoothTerrain(1, 80, 10);
  EXPECT_EQ(terrainGrid[10][80]->y, -2.0f);
  EXPECT_EQ(terrainGrid[9][81]->y, 0.0f);
}

TEST_F(EditingTest, OnlyTheQuadStartingAtAVertexGetsNewSlopes) {
  flatten(30, 60, 3, 0.0f);
  // Slopes as they are with the land level, before any edit.
  for (int r = 56; r <= 64; ++r) {
    for (int c = 26; c <= 34; ++c) computeQuadSlopes(terrainGrid[r][c]->cornerOf[0]);
  }
  const float levelA = terrainGrid[60][30]->cornerOf[0]->slopeA;
  const float levelB = terrainGrid[60][30]->cornerOf[0]->slopeB;
  // A square of radius 0 moves the centre alone: the quad it starts gets
  // values for its new shape; the three quads it ends, or sits in the
  // middle of, keep those of the level land.
  pointAt(30, 60);
  raiseTerrain(2.0f, 0);
  EXPECT_EQ(terrainGrid[60][30]->y, 2.0f);
  MeshQuad* starts = terrainGrid[60][30]->cornerOf[0];
  MeshQuad fresh = *starts;
  computeQuadSlopes(&fresh);
  EXPECT_EQ(bitsOf(starts->slopeA), bitsOf(fresh.slopeA));
  EXPECT_EQ(bitsOf(starts->slopeB), bitsOf(fresh.slopeB));
  EXPECT_NE(bitsOf(starts->slopeB), bitsOf(levelB));
  for (int k = 1; k < 4; ++k) {
    MeshQuad* q = terrainGrid[60][30]->cornerOf[k];
    EXPECT_EQ(bitsOf(q->slopeA), bitsOf(levelA)) << k;
    EXPECT_EQ(bitsOf(q->slopeB), bitsOf(levelB)) << k;
  }
  // With radius 1 the last cell visited, (61, 31), starts a quad whose
  // other corners do not move: it ends with values for the final shape.
  raiseTerrain(2.0f, 1);
  MeshQuad* last = terrainGrid[61][31]->cornerOf[0];
  fresh = *last;
  computeQuadSlopes(&fresh);
  EXPECT_EQ(bitsOf(last->slopeA), bitsOf(fresh.slopeA));
  EXPECT_EQ(bitsOf(last->slopeB), bitsOf(fresh.slopeB));
  // The quad before the square, whose corner 2 is (59, 29), keeps the level values.
  MeshQuad* before = terrainGrid[58][28]->cornerOf[0];
  EXPECT_EQ(bitsOf(before->slopeB), bitsOf(levelB));
}

TEST_F(EditingTest, AnEditedVertexKeepsItsColourUntilTheRebuild) {
  pointAt(70, 40);
  int32_t index = terrainGrid[40][70]->paletteIndex;
  raiseTerrain(2.0f, 3);
  raiseTerrain(2.0f, 3);
  EXPECT_EQ(terrainGrid[40][70]->paletteIndex, index);
  float height = terrainGrid[40][70]->y;
  regenerateSector();
  EXPECT_EQ(terrainGrid[40][70]->y, height);
  EXPECT_EQ(terrainCells[40][70].material, float(index));
  EXPECT_EQ(terrainGrid[40][70]->paletteIndex, int32_t(2 * std::fabs(double(index) + double(height) / 5)));
}

TEST_F(EditingTest, StartAreaSmoothingStoresItsWholeBlock) {
  // Centres at columns 40..59 and rows 30..69 with radius 3 touch columns
  // 37..62 and rows 27..72: 26 x 46 = 1196 cells.
  EXPECT_EQ(editStore.leafCount(), 1196);
  for (int col = 36; col <= 63; ++col) {
    for (int row = 26; row <= 73; ++row) {
      bool inside = col >= 37 && col <= 62 && row >= 27 && row <= 72;
      const EditLeaf* leaf = editStore.find(col, row);
      ASSERT_EQ(leaf != nullptr, inside) << col << "," << row;
      if (inside) {
        ASSERT_EQ(bitsOf(leaf->y), bitsOf(terrainCells[row][col].height));
      }
    }
  }
}

TEST_F(EditingTest, StartAreaCornerIsTouchedByTheFirstPassOnly) {
  // Cell (row 27, column 37) lies only in the square of the first pass, at
  // (row 30, column 40): it ends halfway between its own height and that
  // centre's height as generated.
  resetEditStore();
  originX = originZ = 0;
  regenerateSector();
  float corner = terrainGrid[27][37]->y, centre = terrainGrid[30][40]->y;
  smoothStartArea();
  EXPECT_EQ(bitsOf(terrainGrid[27][37]->y), bitsOf(float((double(centre) + corner) * 0.5)));
  EXPECT_EQ(editStore.leafCount(), 1196);
}

TEST_F(EditingTest, StartAreaPassesRunColumnsOuterOnTheCurrentHeights) {
  // The start-up smoothing worked out on a copy of the generated heights:
  // columns 40..59 outer, rows 30..69 inner, each pass pulling its square
  // (columns outer, rows inner) halfway to its centre as the pass found it.
  resetEditStore();
  originX = originZ = 0;
  regenerateSector();
  static float h[gridSize][gridSize];
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) h[r][c] = terrainGrid[r][c]->y;
  }
  for (int col = 40; col <= 59; ++col) {
    for (int row = 30; row <= 69; ++row) {
      const float centre = h[row][col];
      for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) h[row + j][col + i] = float((double(centre) + h[row + j][col + i]) * 0.5);
      }
    }
  }
  smoothStartArea();
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      ASSERT_EQ(bitsOf(terrainGrid[r][c]->y), bitsOf(h[r][c])) << r << "," << c;
      ASSERT_EQ(bitsOf(terrainCells[r][c].height), bitsOf(h[r][c])) << r << "," << c;
    }
  }
}

TEST_F(EditingTest, EditsComeBackExactlyAfterWalkingAwayAndBack) {
  struct Edit {
    int col, row;
    float amount;
    int radius;
  };
  const Edit edits[] = {{50, 50, 2, 3}, {50, 50, 2, 3}, {10, 88, -2, 1}, {93, 6, 2, 3}, {5, 5, -2, 3}};
  originX = 40, originZ = -30;
  regenerateSector();
  for (const Edit& e : edits) {
    pointAt(e.col, e.row);
    raiseTerrain(e.amount, e.radius);
  }
  pointAt(60, 60);
  smoothTerrain(3, -1, -1);
  static float edited[gridSize][gridSize];
  static bool touched[gridSize][gridSize];
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      touched[r][c] = editStore.find(originX + c, originZ + r) != nullptr;
      edited[r][c] = terrainGrid[r][c]->y;
    }
  }
  // Far away, then one sector over, then back.
  originX = 900, originZ = 900;
  level = 90;
  regenerateSector();
  originX = 50, originZ = -30;
  regenerateSector();
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 10; c < gridSize; ++c) {
      if (touched[r][c]) {
        ASSERT_EQ(bitsOf(terrainGrid[r][c - 10]->y), bitsOf(edited[r][c])) << r << "," << c;
      }
    }
  }
  originX = 40;
  regenerateSector();
  int count = 0;
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      if (!touched[r][c]) continue;
      ++count;
      ASSERT_EQ(bitsOf(terrainGrid[r][c]->y), bitsOf(edited[r][c])) << r << "," << c;
      ASSERT_EQ(bitsOf(terrainCells[r][c].height), bitsOf(edited[r][c]));
    }
  }
  EXPECT_GT(count, 49 * 3 + 9);
}

TEST_F(EditingTest, AnEditedWallReturnsWhenTheBoundGrows) {
  // originX -110 at level 1: window column 30 is world column -80, in
  // bounds (the bound is -85); at level 0 it is a wall (bound -75).
  originX = -110, originZ = 0;
  level = 1;
  regenerateSector();
  pointAt(30, 50);
  raiseTerrain(2.0f, 1);
  float height = terrainGrid[50][30]->y;
  level = 0;
  regenerateSector();
  EXPECT_EQ(terrainGrid[50][30]->y, -40.0f);
  EXPECT_EQ(terrainCells[50][30].height, -40.0f);
  level = 1;
  regenerateSector();
  EXPECT_EQ(terrainGrid[50][30]->y, height);
}

TEST_F(EditingTest, RaisingWithNoCursorDoesNothing) {
  // The cursor cell still names a cell: without cursorVertex it must not be used.
  pointAt(50, 50);
  cursorVertex = nullptr;
  static float heights[gridSize][gridSize];
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) heights[r][c] = terrainGrid[r][c]->y;
  }
  long before = editStore.leafCount();
  raiseTerrain(2.0f, 3);
  raiseTerrain(-2.0f, 1);
  EXPECT_EQ(editStore.leafCount(), before);
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      ASSERT_EQ(bitsOf(terrainGrid[r][c]->y), bitsOf(heights[r][c])) << r << "," << c;
      ASSERT_EQ(bitsOf(terrainCells[r][c].height), bitsOf(heights[r][c])) << r << "," << c;
    }
  }
}
