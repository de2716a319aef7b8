#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "random/mtrand.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "tests/unit/terrain/worldSupport.h"

namespace {

enum CellKind { wallCell, editedCell, plainCell, flatCell, waveCell, plateauCell, kindCount };

struct ExpectedCell {
  float height, material;
  CellKind kind;
};

struct ExpectedLayer {
  ExpectedCell cells[gridSize][gridSize];
  float maxHeight;
  int kinds[kindCount];
  int valueDraws;  // cells whose g took a draw of its own (cases 3 and 4)
};

// The rules of a layer written out a second time, step by step, for comparison:
// one seeding per block from its world corner, the gate draw, then the cells
// column by column with rows inner.
void expectLayer(int ox, int oz, int lvl, uint32_t layerWord, float heightScale, bool shaped, bool useEdits,
                 ExpectedLayer* out) {
  *out = ExpectedLayer();
  const long long limit = 10LL * lvl + 100;
  for (int b = 0; b < 100; b += 10) {
    for (int a = 0; a < 100; a += 10) {
      const uint32_t key[3] = {uint32_t(ox + b), uint32_t(oz + a), layerWord};
      MTRand_int32 seeding(key, 3);
      float blockValue = 0;
      if (MTRand_int32::rand32() % 10 == 0) blockValue = float(MTRand::randUnit());
      for (int c = b; c < b + 10; ++c) {
        for (int r = a; r < a + 10; ++r) {
          ExpectedCell& e = out->cells[r][c];
          long long col = ox + c, row = oz + r;
          if (std::llabs(col - 50) - 25 > limit || std::llabs(row - 50) - 25 > limit) {
            e = {-40, 0, wallCell};
          } else if (useEdits && editStore.find(int32_t(col), int32_t(row)) != nullptr) {
            const EditLeaf* leaf = editStore.find(int32_t(col), int32_t(row));
            e = {leaf->y, float(leaf->paletteIndex), editedCell};
          } else if (!shaped) {
            float u1 = float(MTRand::randUnit());
            float h = float(double(u1) * heightScale);
            float u2 = float(MTRand::randUnit());
            e = {h, float(double(u2) * heightScale * 25), plainCell};
            if (out->maxHeight < h) out->maxHeight = h;
          } else {
            double g = blockValue;
            uint32_t d = MTRand_int32::rand32() % 90;
            if (d == 0) g = g - g * 0.4;
            if (d == 1) g = g + g * 0.4;
            if (d == 2) g = g * 0.5;
            if (d == 3) g = MTRand::randUnit() + g;
            if (d == 4) g = g - MTRand::randUnit();
            if (d == 3 || d == 4) ++out->valueDraws;
            float gf = float(g);
            double s = std::sin(std::cos(double(row) / 100) * double(col) * 3.14 / 180);
            if (!(10 * s > 0.05)) {
              e = {float(double(gf) / 10), 0, flatCell};
            } else if (gf < float(0.1)) {
              float h = float(double(float(MTRand::randUnit())) * heightScale);
              double v = 10 * std::sin(10 * double(gf));
              double m = std::min(v, -2.0);
              double k = 10 * std::sin(double(col + row) * 5 * 3.14 / 180);
              e = {float(k + double(float(double(h) + m))), gf, waveCell};
            } else {
              float h = float(double(float(MTRand::randUnit())) * heightScale);
              double v = std::cos(double(gf) * gf * 10) * 5 + 5;
              double p = std::max(v, 4.0);
              e = {float(p + h), float(p + h), plateauCell};
            }
          }
          out->kinds[e.kind] += 1;
        }
      }
    }
  }
}

struct Window {
  int ox, oz, lvl;
};

// Windows near and far: the start, the level's edges, far away at a level
// that brings them in bounds, far away beyond every bound, and the farthest
// origins the inspector takes at the highest level there is, whose bound
// (10 x level + 100) is past any 32-bit coordinate.
const Window windows[] = {{0, 0, 0},
                          {2000000000, -2000000000, 2147483647},
                          {-2000000000, 2000000000, 2147483647},
                          {110, 0, 0},
                          {-110, -50, 2},
                          {-30, 170, 1},
                          {600, -900, 95},
                          {-25000, 41000, 4100},
                          {1000000, -2000000, 300000},
                          {50000, 50000, 0}};

void fillMaterials(TerrainCell cells[gridSize][gridSize], float value) {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) cells[r][c].material = value;
  }
}

void expectCellsMatch(const TerrainCell cells[gridSize][gridSize], const ExpectedLayer& expected, float wallMaterial) {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      const ExpectedCell& e = expected.cells[r][c];
      const TerrainCell& cell = cells[r][c];
      ASSERT_EQ(bitsOf(cell.x), bitsOf(float(2 * c - 100))) << r << "," << c;
      ASSERT_EQ(bitsOf(cell.z), bitsOf(float(2 * r - 100))) << r << "," << c;
      ASSERT_EQ(bitsOf(cell.height), bitsOf(e.height)) << r << "," << c << " kind " << e.kind;
      float material = e.kind == wallCell ? wallMaterial : e.material;
      ASSERT_EQ(bitsOf(cell.material), bitsOf(material)) << r << "," << c << " kind " << e.kind;
    }
  }
}

class LayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetEditStore();
    savedX = originX, savedZ = originZ, savedLevel = level;
  }
  void TearDown() override {
    originX = savedX, originZ = savedZ, level = savedLevel;
    resetEditStore();
  }
  void at(const Window& w) {
    originX = w.ox;
    originZ = w.oz;
    level = w.lvl;
  }
  int savedX = 0, savedZ = 0, savedLevel = 0;
  ExpectedLayer expected;
};

}  // namespace

TEST_F(LayerTest, PlacementLayerFollowsTheRules) {
  int kinds[kindCount] = {};
  for (const Window& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.ox << "," << w.oz << " level " << w.lvl);
    at(w);
    fillMaterials(placementCells, 123.5f);
    generateLayer(placementCells, 1, 1.0f, false, false);
    expectLayer(w.ox, w.oz, w.lvl, 1, 1.0f, false, false, &expected);
    expectCellsMatch(placementCells, expected, 123.5f);
    EXPECT_EQ(bitsOf(maxHeight), bitsOf(expected.maxHeight));
    for (int k = 0; k < kindCount; ++k) kinds[k] += expected.kinds[k];
  }
  EXPECT_GT(kinds[wallCell], 0);
  EXPECT_GT(kinds[plainCell], 0);
}

TEST_F(LayerTest, VisibleLayerFollowsTheRules) {
  // A few edits in the windows, among them one on a wall.
  editStore.put(37, 27, 1, 2.5f, 3, 9);
  editStore.put(160, 4, 1, -6.0f, 3, 12);
  editStore.put(180, 4, 1, 7.0f, 3, 2);
  int kinds[kindCount] = {};
  int valueDraws = 0;
  for (const Window& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.ox << "," << w.oz << " level " << w.lvl);
    at(w);
    fillMaterials(terrainCells, -7.25f);
    generateLayer(terrainCells, 0, 0.5f, true, true);
    expectLayer(w.ox, w.oz, w.lvl, 0, 0.5f, true, true, &expected);
    expectCellsMatch(terrainCells, expected, -7.25f);
    EXPECT_EQ(maxHeight, 0.0f);  // only plain layers raise it
    for (int k = 0; k < kindCount; ++k) kinds[k] += expected.kinds[k];
    valueDraws += expected.valueDraws;
  }
  // The windows reach every rule, so the comparison above means something.
  for (int k : {wallCell, editedCell, flatCell, waveCell, plateauCell}) EXPECT_GT(kinds[k], 0) << k;
  EXPECT_GT(valueDraws, 0);
}

TEST_F(LayerTest, SameWindowTwiceIsIdentical) {
  static TerrainCell first[gridSize][gridSize];
  editStore.put(-24990, 41005, 0, 4.0f, 0, 3);
  for (const Window& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.ox << "," << w.oz << " level " << w.lvl);
    for (bool visible : {true, false}) {
      at(w);
      generateLayer(visible ? terrainCells : placementCells, visible ? 0 : 1, visible ? 0.5f : 1.0f, visible, visible);
      std::memcpy(first, visible ? terrainCells : placementCells, sizeof first);
      float firstMax = maxHeight;
      // Something else in between: another window and unseeded draws.
      at({w.ox + 10, w.oz - 10, w.lvl < INT32_MAX ? w.lvl + 1 : 0});
      generateLayer(terrainCells, 0, 0.5f, true, true);
      generateLayer(placementCells, 1, 1.0f, false, false);
      for (int i = 0; i < 1000; ++i) MTRand_int32::rand32();
      at(w);
      generateLayer(visible ? terrainCells : placementCells, visible ? 0 : 1, visible ? 0.5f : 1.0f, visible, visible);
      TerrainCell(*again)[gridSize] = visible ? terrainCells : placementCells;
      EXPECT_EQ(bitsOf(maxHeight), bitsOf(firstMax));
      for (int r = 0; r < gridSize; ++r) {
        for (int c = 0; c < gridSize; ++c) {
          ASSERT_EQ(bitsOf(again[r][c].height), bitsOf(first[r][c].height)) << r << "," << c;
          if (again[r][c].height != -40) {
            ASSERT_EQ(bitsOf(again[r][c].material), bitsOf(first[r][c].material));
          }
        }
      }
    }
  }
}

TEST_F(LayerTest, WallsLieBeyondTheLevelBound) {
  at({0, 0, 0});
  generateLayer(terrainCells, 0, 0.5f, true, true);
  generateLayer(placementCells, 1, 1.0f, false, false);
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      ASSERT_NE(terrainCells[r][c].height, -40);
      ASSERT_NE(placementCells[r][c].height, -40);
    }
  }
  // World columns above 175 are walls at level 0: window columns 66 and up.
  at({110, 0, 0});
  generateLayer(placementCells, 1, 1.0f, false, false);
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      if (c > 65) {
        ASSERT_EQ(placementCells[r][c].height, -40) << r << "," << c;
      } else {
        ASSERT_GE(placementCells[r][c].height, 0) << r << "," << c;
        ASSERT_LT(placementCells[r][c].height, 1) << r << "," << c;
      }
    }
  }
  // The lower bound, -75 - 10 x level, on rows.
  at({0, -110, 3});
  generateLayer(terrainCells, 0, 0.5f, true, true);
  for (int c = 0; c < gridSize; ++c) {
    EXPECT_EQ(terrainCells[4][c].height, -40);  // world row -106
    EXPECT_NE(terrainCells[5][c].height, -40);  // world row -105
  }
}

TEST_F(LayerTest, AllWallsLeaveMaxHeightZero) {
  at({50000, 50000, 0});
  maxHeight = 7;
  generateLayer(placementCells, 1, 1.0f, false, false);
  EXPECT_EQ(maxHeight, 0.0f);
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) ASSERT_EQ(placementCells[r][c].height, -40);
  }
}

TEST_F(LayerTest, MaxHeightIsTheHighestPlacementCell) {
  at({-110, 40, 0});
  generateLayer(placementCells, 1, 1.0f, false, false);
  float highest = 0;
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) highest = std::max(highest, placementCells[r][c].height);
  }
  EXPECT_GT(highest, 0.99f);
  EXPECT_EQ(bitsOf(maxHeight), bitsOf(highest));
  // The visible layer, generated after it, resets it.
  generateLayer(terrainCells, 0, 0.5f, true, true);
  EXPECT_EQ(maxHeight, 0.0f);
}

TEST_F(LayerTest, WallComingInBoundsShiftsTheCellsAfterIt) {
  // originX -110: world columns -110..-11. At level 0 columns 0..34 are
  // walls (world < -75); at level 1 columns 25..34 come in bounds.
  static TerrainCell low[gridSize][gridSize];
  at({-110, 0, 0});
  generateLayer(placementCells, 1, 1.0f, false, false);
  std::memcpy(low, placementCells, sizeof low);
  at({-110, 0, 1});
  generateLayer(placementCells, 1, 1.0f, false, false);
  int changed = 0;
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 35; c < 40; ++c) changed += placementCells[r][c].height != low[r][c].height;
    for (int c = 40; c < gridSize; ++c) ASSERT_EQ(bitsOf(placementCells[r][c].height), bitsOf(low[r][c].height));
    for (int c = 0; c < 25; ++c) ASSERT_EQ(placementCells[r][c].height, -40);
    for (int c = 25; c < 35; ++c) ASSERT_NE(placementCells[r][c].height, -40);
  }
  // Columns 35..39 follow five newly drawn columns in their blocks: nearly
  // every one of their 500 cells takes other numbers.
  EXPECT_GT(changed, 490);
}

TEST_F(LayerTest, EditedCellDrawsNothingSoTheNextCellChanges) {
  // Find, in the start window, a cell whose successor in its column (same
  // block) is not flat land, so that a change in its draws shows: flat land
  // is where 10 sin(cos(row / 100) x column x 3.14 / 180) is at most 0.05.
  static TerrainCell before[gridSize][gridSize];
  at({0, 0, 0});
  generateLayer(terrainCells, 0, 0.5f, true, true);
  std::memcpy(before, terrainCells, sizeof before);
  int er = -1, ec = -1;
  for (int c = 0; c < gridSize && er < 0; ++c) {
    for (int r = 0; r < gridSize && er < 0; ++r) {
      double s = std::sin(std::cos(double(r + 1) / 100) * c * 3.14 / 180);
      if (r % 10 != 9 && 10 * s > 0.05) {
        er = r;
        ec = c;
      }
    }
  }
  ASSERT_GE(er, 0);
  editStore.put(ec, er, 2.0f * ec - 100, 7.125f, 2.0f * er - 100, 13);
  generateLayer(terrainCells, 0, 0.5f, true, true);
  EXPECT_EQ(terrainCells[er][ec].height, 7.125f);
  EXPECT_EQ(terrainCells[er][ec].material, 13.0f);
  EXPECT_NE(terrainCells[er + 1][ec].height, before[er + 1][ec].height);
  int blockCol = ec / 10 * 10, blockRow = er / 10 * 10;
  for (int c = 0; c < gridSize; ++c) {
    for (int r = 0; r < gridSize; ++r) {
      bool sameBlock = c / 10 * 10 == blockCol && r / 10 * 10 == blockRow;
      bool earlier = c < ec || (c == ec && r < er);
      if (!sameBlock || earlier) {
        ASSERT_EQ(bitsOf(terrainCells[r][c].height), bitsOf(before[r][c].height));
      }
    }
  }
}

TEST_F(LayerTest, PlacementLayerIgnoresEdits) {
  static TerrainCell before[gridSize][gridSize];
  at({-40, 30, 0});
  generateLayer(placementCells, 1, 1.0f, false, false);
  std::memcpy(before, placementCells, sizeof before);
  for (int r = 0; r < gridSize; r += 3) {
    for (int c = 0; c < gridSize; c += 2) editStore.put(-40 + c, 30 + r, 0, 9.0f, 0, 5);
  }
  generateLayer(placementCells, 1, 1.0f, false, false);
  EXPECT_EQ(std::memcmp(before, placementCells, sizeof before), 0);
  // The visible layer does take them.
  generateLayer(terrainCells, 0, 0.5f, true, true);
  EXPECT_EQ(terrainCells[3][2].height, 9.0f);
}

TEST_F(LayerTest, EditedWallIsStillAWall) {
  // World column 180 is a wall at level 0 (bound 175) and in bounds at level 1 (185).
  editStore.put(180, 4, 0, 7.0f, 0, 2);
  at({110, 0, 0});
  fillMaterials(terrainCells, 55.0f);
  generateLayer(terrainCells, 0, 0.5f, true, true);
  EXPECT_EQ(terrainCells[4][70].height, -40);
  EXPECT_EQ(terrainCells[4][70].material, 55.0f);
  at({110, 0, 1});
  generateLayer(terrainCells, 0, 0.5f, true, true);
  EXPECT_EQ(terrainCells[4][70].height, 7.0f);
  EXPECT_EQ(terrainCells[4][70].material, 2.0f);
}

namespace {

const int forcedDraws = 4;  // more than any cell takes
const int forcedStart = MTRand_int32::stateSize - forcedDraws;

// The next four draws of the stream return these words.
void forceDraws(const uint32_t (&words)[forcedDraws]) {
  testSupport::loadNextWords(std::vector<uint32_t>(words, words + forcedDraws), forcedStart);
}

int drawsTaken() { return MTRand_int32::position - forcedStart; }

}  // namespace

TEST_F(LayerTest, ForcedWordsComeOutOfTheStream) {
  forceDraws({0u, 0xFFFFFFFFu, 0x9D2C5680u, 12345u});
  EXPECT_EQ(MTRand_int32::rand32(), 0u);
  EXPECT_EQ(MTRand_int32::rand32(), 0xFFFFFFFFu);
  EXPECT_EQ(MTRand_int32::rand32(), 0x9D2C5680u);
  EXPECT_EQ(MTRand::randUnit(), 12345.0 / 4294967296.0);
}

TEST_F(LayerTest, ShapedCellRulesAndTheirDraws) {
  // Expected values worked out separately, in double precision with a
  // rounding to single precision at each "as a float" of the rules. World
  // column 0 is flat land (the banded term is sin 0); column 10 of row 0 is
  // not (10 s is about 1.74), and there the wave term k is about 7.6576.
  // The first word's remainder by 90 picks the case; the unit words 2^30 and
  // 2^31 are 0.25 and 0.5.
  struct Case {
    const char* what;
    uint32_t blockValue;
    uint32_t words[forcedDraws];
    int32_t worldCol, worldRow;
    uint32_t height, material;
    int draws;
  };
  const Case cases[] = {
      {"g 0 stays 0 on flat land",
       0x00000000u,
       {0x0000038bu, 0x00000000u, 0x00000000u, 0x00000000u},
       0,
       0,
       0x00000000u,
       0x00000000u,
       1},
      {"case 0 takes 0.4 g off",
       0x3f000000u,
       {0x00000384u, 0x00000000u, 0x00000000u, 0x00000000u},
       0,
       0,
       0x3cf5c290u,
       0x00000000u,
       1},
      {"case 1 adds 0.4 g",
       0x3f000000u,
       {0x00000385u, 0x00000000u, 0x00000000u, 0x00000000u},
       0,
       0,
       0x3d8f5c29u,
       0x00000000u,
       1},
      {"case 2 halves g",
       0x3f000000u,
       {0x00000386u, 0x00000000u, 0x00000000u, 0x00000000u},
       0,
       0,
       0x3ccccccdu,
       0x00000000u,
       1},
      {"case 0 leaves g 0 at 0",
       0x00000000u,
       {0x00000384u, 0x80000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x40bd0b0fu,
       0x00000000u,
       2},
      {"case 3 adds a draw: plateau",
       0x00000000u,
       {0x00000387u, 0x40000000u, 0x80000000u, 0x00000000u},
       10,
       0,
       0x4114e086u,
       0x4114e086u,
       3},
      {"case 4 takes a draw off: wave",
       0x00000000u,
       {0x00000388u, 0x40000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x3fd620e0u,
       0xbe800000u,
       3},
      {"g exactly 0.1 is a plateau",
       0x3dcccccdu,
       {0x0000038bu, 0x00000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x411f99afu,
       0x411f99afu,
       2},
      {"g just below 0.1 is a wave",
       0x3dccccccu,
       {0x0000038bu, 0x00000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x40b50b0fu,
       0x3dccccccu,
       2},
      {"m is -2 where 10 sin 10g is 3",
       0x3cf99aaeu,
       {0x0000038bu, 0x80000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x40bd0b0fu,
       0x3cf99aaeu,
       2},
      {"m is -7 where 10 sin 10g is -7",
       0xbd9ecd29u,
       {0x0000038bu, 0x80000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x3f685879u,
       0xbd9ecd29u,
       2},
      {"p is 4 where cos 10g^2 is -1",
       0x3f0f7cdfu,
       {0x0000038bu, 0x80000000u, 0x00000000u, 0x00000000u},
       10,
       0,
       0x40880000u,
       0x40880000u,
       2},
      // h + m = -6.60332178 is rounded to a float before k = 7.65759996 is
      // added (worked in long double): 0x3f86f298; added in double: 0x3f86f296.
      {"h + m is a float before k is added",
       0xbd9820a3u,
       {0x0000038bu, 0x52106f3bu, 0x00000000u, 0x00000000u},
       10,
       0,
       0x3f86f298u,
       0xbd9820a3u,
       2},
      {"case 3 on flat land: no third draw",
       0x00000000u,
       {0x00000387u, 0x40000000u, 0x80000000u, 0x00000000u},
       0,
       37,
       0x3ccccccdu,
       0x00000000u,
       2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    float blockValue;
    std::memcpy(&blockValue, &k.blockValue, sizeof blockValue);
    TerrainCell cell = {1, 2, 3, 4};
    forceDraws(k.words);
    generateCell(&cell, blockValue, k.worldCol, k.worldRow, 0.5f, true, true);
    EXPECT_EQ(drawsTaken(), k.draws);
    EXPECT_EQ(bitsOf(cell.height), k.height) << cell.height;
    EXPECT_EQ(bitsOf(cell.material), k.material) << cell.material;
    EXPECT_EQ(cell.x, 1.0f);  // the cell step leaves the position to the layer
  }
}

TEST_F(LayerTest, PlainAndEditedCellsAndTheirDraws) {
  // A plain cell: two unit draws, 0.5 and 0.25, times the scale 1.0, the
  // material also times 25. It raises maxHeight only when higher.
  TerrainCell cell = {};
  const uint32_t words[forcedDraws] = {0x80000000u, 0x40000000u, 0, 0};
  maxHeight = 0.25f;
  forceDraws(words);
  generateCell(&cell, 0.75f, 10, 0, 1.0f, false, false);
  EXPECT_EQ(drawsTaken(), 2);
  EXPECT_EQ(cell.height, 0.5f);
  EXPECT_EQ(cell.material, 6.25f);
  EXPECT_EQ(maxHeight, 0.5f);
  maxHeight = 0.75f;
  forceDraws(words);
  generateCell(&cell, 0, 10, 0, 1.0f, false, false);
  EXPECT_EQ(maxHeight, 0.75f);
  // An edited cell takes the stored height and palette index and draws
  // nothing; a shaped cell never touches maxHeight.
  editStore.put(10, 0, -80, 7.125f, -100, 13);
  forceDraws(words);
  generateCell(&cell, 0, 10, 0, 0.5f, true, true);
  EXPECT_EQ(drawsTaken(), 0);
  EXPECT_EQ(cell.height, 7.125f);
  EXPECT_EQ(cell.material, 13.0f);
  EXPECT_EQ(maxHeight, 0.75f);
  // Without the lookup the same cell is generated: here a plain one.
  forceDraws(words);
  generateCell(&cell, 0, 10, 0, 1.0f, false, false);
  EXPECT_EQ(drawsTaken(), 2);
  EXPECT_EQ(cell.height, 0.5f);
}
