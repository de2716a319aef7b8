// Picking: the cell and the entity under the mouse pointer.
#include <gtest/gtest.h>

#include "sim/picking.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

class Picking : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    world::buildLand();
  }
  void TearDown() override { world::clearEntities(); }
};

struct CellCase {
  int mouseX, mouseY;
  int column, row;
};

TEST_F(Picking, ThePointerMapsToACellAwayFromTheEdge) {
  const CellCase cases[] = {
      {512, 384, 50, 50}, {1023, 384, 87, 50},  // 511 * (511 / 8050 + 0.01) = 37.55
      {0, 384, 12, 50},                         // -512 * 0.0736 = -37.68: truncated toward zero, 12.32 gives 12
      {512, 767, 50, 72}, {512, 0, 50, 27},    {1023, 767, 95, 95},  // corners: clamped
      {0, 0, 5, 5},       {1023, 0, 95, 5},    {0, 767, 5, 95},
      {412, 384, 47, 50},                      // 47.76 and 52.24: the two sides are not mirror images
      {612, 384, 52, 50}, {513, 385, 50, 50},  // one pixel is a hundredth of a cell here
  };
  for (const CellCase& c : cases) {
    mouseX = c.mouseX;
    mouseY = c.mouseY;
    MeshVertex* vertex = pickCursorCell();
    EXPECT_EQ(cursorCol, c.column) << "pointer (" << c.mouseX << ", " << c.mouseY << ")";
    EXPECT_EQ(cursorRow, c.row) << "pointer (" << c.mouseX << ", " << c.mouseY << ")";
    EXPECT_EQ(vertex, terrainGrid[c.row][c.column]);
  }
}

TEST_F(Picking, ThePointerScaleIsRoundedToAFloat) {
  // At (52, 382) the offsets are (-460, -2): e = 462 / 8050 + 0.01 = 31 / 460
  // exactly, which would put the column at exactly 50 - 31 = 19. As a float
  // e lies just above 31 / 460, so the column falls short of 19 and truncates
  // to 18. Likewise at (510, 64): e = 322 / 8050 + 0.01 = 0.05, the float
  // 0.05 is just above it, and the row 50 - 320 e truncates to 33, not 34.
  const CellCase cases[] = {
      {52, 382, 18, 49},
      {510, 64, 49, 33},
  };
  for (const CellCase& c : cases) {
    mouseX = c.mouseX;
    mouseY = c.mouseY;
    pickCursorCell();
    EXPECT_EQ(cursorCol, c.column) << "pointer (" << c.mouseX << ", " << c.mouseY << ")";
    EXPECT_EQ(cursorRow, c.row) << "pointer (" << c.mouseX << ", " << c.mouseY << ")";
  }
}

TEST_F(Picking, ThePointerPositionIsRoundedToAFloat) {
  // At (510, 64) the float e is 0.05 plus 7.45e-10, so 2 e dy is -32 minus
  // 4.8e-7; rounded to a float that is -32 exactly, and an entity at z = -42
  // is exactly 10 away: not picked. At (52, 382) likewise 2 e dx rounds to
  // -62, 10 away from an entity at x = -72.
  struct RoundingCase {
    int mouseX, mouseY;
    float entityX, entityZ;
    bool picked;
  };
  const RoundingCase cases[] = {
      {510, 64, 0, -42, false},
      {510, 64, 0, -41.99f, true},
      {52, 382, -72, 0, false},
      {52, 382, -71.99f, 0, true},
  };
  for (const RoundingCase& c : cases) {
    world::clearEntities();
    Entity* entity = world::placeEntity(0, 0, c.entityX, c.entityZ);
    mouseX = c.mouseX;
    mouseY = c.mouseY;
    EXPECT_EQ(pickEntity(), c.picked ? entity : nullptr)
        << "pointer (" << c.mouseX << ", " << c.mouseY << "), entity (" << c.entityX << ", " << c.entityZ << ")";
  }
}

struct EntityCase {
  const char* name;
  int mouseX;
  float cameraX, cameraZ;
  float entityX, entityZ;
  bool picked;
};

TEST_F(Picking, AnEntityIsPickedWithinTenRenderUnits) {
  // At (612, 384) the pointer lies 2 * 0.022422 * 100 = 4.484 render units right of the centre.
  const EntityCase cases[] = {
      {"on the centre", 512, 0, 0, 0, 0, true},
      {"just inside in x", 512, 0, 0, 9.99f, 0, true},
      {"ten units off in x", 512, 0, 0, 10, 0, false},
      {"ten units off in z", 512, 0, 0, 0, -10, false},
      {"just inside in z", 512, 0, 0, 0, -9.99f, true},
      {"the camera shifts the entity", 512, 250, 0, -10, 0, true},
      {"the camera shifts it away", 512, 250, 0, 10, 0, false},
      {"the camera shifts in z", 512, 0, -250, 0, 15, true},
      {"pointer to the right", 612, 0, 0, 14, 0, true},
      {"pointer to the right, too far left", 612, 0, 0, -5.6f, 0, false},
  };
  for (const EntityCase& c : cases) {
    world::clearEntities();
    Entity* entity = world::placeEntity(7, 0, c.entityX, c.entityZ);
    mouseX = c.mouseX;
    mouseY = 384;
    cameraX = c.cameraX;
    cameraZ = c.cameraZ;
    EXPECT_EQ(pickEntity(), c.picked ? entity : nullptr) << c.name;
  }
}

TEST_F(Picking, TheLowestSlotWinsAndSlotsWithoutAMeshAreSkipped) {
  world::placeEntity(40, 0, 1, 1);
  Entity* lower = world::placeEntity(12, 2, -1, -1);
  Entity* meshless = world::placeEntity(3, 1, 0, 0);
  EXPECT_EQ(pickEntity(), meshless);
  freeMesh(entityMeshes[3]);
  entityMeshes[3] = nullptr;
  EXPECT_EQ(pickEntity(), lower);
}

TEST_F(Picking, NoEntityNearThePointerPicksNone) {
  world::placeEntity(0, 0, 50, 50);
  EXPECT_EQ(pickEntity(), nullptr);
}

}  // namespace
