// Nothing the simulation frees may still be reachable through selectedEntity
// or cursorVertex. Under AddressSanitizer a stale pointer here is a failure
// even where the values happen to look right.
#include <gtest/gtest.h>

#include "input/translate.h"
#include "render/frame.h"
#include "sim/motion.h"
#include "tests/seam/glRecorder.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

class Lifetime : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    glRecorder::reset();
  }
  void TearDown() override { world::clearEntities(); }
};

TEST_F(Lifetime, ReachingTheGoalUnderThePointer) {
  world::buildLand();
  Entity* goal = world::placeEntity(0, 1, 0, 0);
  translateInput();
  ASSERT_EQ(selectedEntity, goal);
  updateWorld();
  EXPECT_EQ(level, 1);
  EXPECT_EQ(entities[0], nullptr);
  EXPECT_EQ(selectedEntity, nullptr);
  // Whatever the pass left selected is used by the next actions.
  pushFloats(actionQueue, ActMoveEntityX, 1, 1.0);
  updateWorld();
  EXPECT_EQ(selectedEntity, nullptr);
}

TEST_F(Lifetime, ScrollingWhileEditing) {
  if (cursorMesh == nullptr) createCursorMarker();
  regenerateSector();
  world::clearEntities();
  interactionMode = EditMode;
  cameraX = playerX = 600;
  // Under the pointer at the window centre with the camera at 600.
  Entity* entity = world::placeEntity(0, 0, -24, 0);
  pushInts(inputQueue, InKeyLeft, 0);
  pushInts(inputQueue, InKeyPageUp, 0);
  translateInput();
  ASSERT_EQ(selectedEntity, entity);
  ASSERT_EQ(cursorVertex, terrainGrid[50][50]);
  updateWorld();
  EXPECT_EQ(originX, -10);
  EXPECT_EQ(selectedEntity, nullptr);
  EXPECT_EQ(cursorVertex, terrainGrid[cursorRow][cursorCol]);
  // The frame of that pass highlights the land through cursorVertex, and
  // the next pass's actions go through both pointers before anything picks again.
  renderFrame();
  presentFrame();  // the swap comes after the sleep unless frames are strict
  EXPECT_EQ(glRecorder::swaps(), 1);
  const float height = cursorVertex->y;
  pushFloats(actionQueue, ActMoveEntityX, 1, 1.0);
  pushFormatted(actionQueue, ActRaiseTerrain, "fi", 2, 2.0, 3);
  updateWorld();
  EXPECT_EQ(cursorVertex->y, float(double(height) + 2.0));
}

}  // namespace
