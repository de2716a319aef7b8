// Sector scrolling: the window follows the camera in steps of 10 cells,
// within a bound that grows with the level.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/motion.h"
#include "sim/scroll.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

// A height no generated cell has: still there after a call, the sector was not rebuilt.
const float untouched = 12345;

class Scroll : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    world::buildLand();
    terrainCells[0][0].height = untouched;
  }
  void TearDown() override { world::clearEntities(); }

  static bool rebuilt() { return terrainCells[0][0].height != untouched; }
};

struct ScrollCase {
  const char* name;
  float cameraX, cameraZ;  // the player starts 7 world units past the camera on both axes
  int originX, originZ, level;
  float cameraXAfter, cameraZAfter, playerXAfter, playerZAfter;
  int originXAfter, originZAfter;
  bool rebuilt;
};

TEST_F(Scroll, TheWindowMovesTenCellsOrHoldsAtTheBound) {
  const ScrollCase cases[] = {
      {"past -500 shifts", -500.5f, 0, 0, 0, 0, -0.5f, 0, 6.5f, 7, 10, 0, true},
      {"-500 exactly stays", -500, 0, 0, 0, 0, -500, 0, -493, 7, 0, 0, false},
      {"+500 exactly stays", 500, 0, 0, 0, 0, 500, 0, 507, 7, 0, 0, false},
      {"past +500 shifts", 600, 0, 0, 0, 0, 100, 0, 107, 7, -10, 0, true},
      {"held at the far edge", -600, 0, 110, 0, 0, -500, 0, -500, 7, 110, 0, false},
      {"held at the near edge", 600, 0, -110, 0, 0, 500, 0, 500, 7, -110, 0, false},
      {"the bound itself may still shift", -600, 0, 100, 0, 0, -100, 0, -93, 7, 110, 0, true},
      {"a level-up releases the far edge", -600, 0, 110, 0, 1, -100, 0, -93, 7, 120, 0, true},
      {"a level-up releases the near edge", 600, 0, -110, 0, 1, 100, 0, 107, 7, -120, 0, true},
      // Ten cells more a level: at level 7 the bound is 170.
      {"level 7: its bound may still shift", -600, 0, 170, 0, 7, -100, 0, -93, 7, 180, 0, true},
      {"level 7: held past its bound", -600, 0, 180, 0, 7, -500, 0, -500, 7, 180, 0, false},
      {"level 7: its near bound may still shift", 600, 0, -170, 0, 7, 100, 0, 107, 7, -180, 0, true},
      {"level 7: held past its near bound", 600, 0, -180, 0, 7, 500, 0, 500, 7, -180, 0, false},
      // The highest level's bound is past every 32-bit origin.
      {"the highest level holds no far origin", -600, 0, 2000000000, 0, 2147483647, -100, 0, -93, 7, 2000000010, 0,
       true},
      {"nor a far origin on the near side", 0, 600, 0, -2000000000, 2147483647, 0, 100, 7, 107, 0, -2000000010, true},
      {"one shift per call", -1200, 0, 0, 0, 0, -700, 0, -693, 7, 10, 0, true},
      {"z past -500 shifts", 0, -500.5f, 0, 0, 0, 0, -0.5f, 7, 6.5f, 0, 10, true},
      {"z past +500 shifts", 0, 600, 0, 0, 0, 0, 100, 7, 107, 0, -10, true},
      {"z held at the far edge", 0, -600, 0, 110, 0, 0, -500, 7, -500, 0, 110, false},
      {"z held at the near edge", 0, 600, 0, -110, 0, 0, 500, 7, 500, 0, -110, false},
      {"a corner shifts both axes", -600, 600, 0, 0, 0, -100, 100, -93, 107, 10, -10, true},
      {"a corner held on one axis", -600, 600, 110, 0, 0, -500, 100, -500, 107, 110, -10, true},
  };
  for (const ScrollCase& c : cases) {
    terrainCells[0][0].height = untouched;
    cameraX = c.cameraX;
    cameraZ = c.cameraZ;
    playerX = c.cameraX + 7;
    playerZ = c.cameraZ + 7;
    originX = c.originX;
    originZ = c.originZ;
    level = c.level;
    scrollSector();
    EXPECT_EQ(originX, c.originXAfter) << c.name;
    EXPECT_EQ(originZ, c.originZAfter) << c.name;
    EXPECT_EQ(cameraX, c.cameraXAfter) << c.name;
    EXPECT_EQ(cameraZ, c.cameraZAfter) << c.name;
    EXPECT_EQ(playerX, c.playerXAfter) << c.name;
    EXPECT_EQ(playerZ, c.playerZAfter) << c.name;
    EXPECT_EQ(rebuilt(), c.rebuilt) << c.name;
  }
}

TEST_F(Scroll, ARebuildTakesTheEntitiesAndTheCursorAfresh) {
  Entity* entity = world::placeEntity(0, 0, 0, 0);
  selectedEntity = entity;
  cursorRow = 40;
  cursorCol = 60;
  cursorVertex = terrainGrid[40][60];
  cameraX = playerX = -501;
  scrollSector();
  EXPECT_TRUE(rebuilt());
  EXPECT_EQ(selectedEntity, nullptr);
  EXPECT_EQ(cursorVertex, terrainGrid[40][60]);
  EXPECT_EQ(playerX, -1);
}

// Walking against the edge: held every frame while the arrow is held, then
// released by a level-up. The next heading sees only the real step.
TEST_F(Scroll, TheEdgeHoldsUntilALevelUp) {
  originX = 110;
  playerX = cameraX = prevPlayerX = -480;
  for (int frame = 0; frame < 8; ++frame) {
    pushFloats(actionQueue, ActImpulseX, 1, -50.0);
    updateWorld();
    EXPECT_GE(cameraX, -500) << "frame " << frame;
    EXPECT_EQ(originX, 110) << "frame " << frame;
  }
  EXPECT_EQ(cameraX, -500);
  EXPECT_EQ(playerX, -500);
  EXPECT_FALSE(rebuilt());
  level = 1;
  pushFloats(actionQueue, ActImpulseX, 1, -50.0);
  updateWorld();
  EXPECT_EQ(originX, 120);
  EXPECT_TRUE(rebuilt());
  EXPECT_GT(cameraX, -100);
  EXPECT_EQ(prevPlayerX, playerX);
  EXPECT_EQ(prevPlayerZ, playerZ);
  // The next step is the walk alone, toward -x: its angle is pi. Had the
  // 500-unit shift of the rebuild counted as a step (toward +x), the angle
  // would be 0 and the heading would halve instead.
  const float before = heading;
  pushFloats(actionQueue, ActImpulseX, 1, -50.0);
  updateWorld();
  EXPECT_FLOAT_EQ(heading, float((double(float(M_PI)) + before) * 0.5));
}

}  // namespace
