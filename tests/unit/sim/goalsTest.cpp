// Goals and collisions: the player against the world entities.
#include <gtest/gtest.h>

#include "render/levelText.h"
#include "sim/goals.h"
#include "tests/seam/glRecorder.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

class Goals : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    glRecorder::reset();
    showLevelText = setLevelText;  // as initGame sets it
  }
  void TearDown() override {
    world::clearEntities();
    showLevelText = nullptr;
  }
};

struct GoalCase {
  const char* name;
  float goalX, goalZ;
  float goalCentroidX, playerCentroidX;
  float cameraX, playerX;
  bool reached;
  float cameraZ = 0;
};

TEST_F(Goals, AGoalIsReachedWithinTenRenderUnits) {
  const GoalCase cases[] = {
      {"close", 6, 7.9f, 0, 0, 0, 0, true},  // sqrt(36 + 62.41) = 9.92
      {"exactly ten", 6, 8, 0, 0, 0, 0, false},
      {"the camera moves the goal", 10, 0, 0, 0, 250, 0, true},
      {"the camera moves it away", -10, 0, 0, 0, 250, 0, false},
      {"the player moves the other way", -10, 0, 0, 0, 0, 250, true},
      {"the player moves away", 10, 0, 0, 0, 0, 250, false},
      {"equal centroids cancel", 0, 0, 3, 3, 0, 0, true},
      {"the centroids apart", 0, 0, 3, -9, 0, 0, false},
      // 10 - 1e-6 / 25 rounds to the float 10: exactly ten, not reached.
      {"the difference is a float", 10, 0, 0, 0, 1e-6f, 0, false},
      // The same along z: 10 - 1e-6 / 25 = 9.99999996 in double would reach it.
      {"the z difference is a float", 0, 10, 0, 0, 0, 0, false, 1e-6f},
      {"the camera moves the goal in z", 0, 10, 0, 0, 0, 0, true, 250},
      // Right at the edge, with terms that all round: in double, with one
      // rounding, the distance is the float 10 (worked in long double too):
      // not reached. Each step in float would give 9.99999905.
      {"the difference is one rounding", -12.5336008f, 0, 0.066f, -0.794f, -315.39f, 226.45f, false},
  };
  // Every case along x, then with x and z swapped: the two axes are alike.
  for (int axis = 0; axis < 2; ++axis)
    for (const GoalCase& c : cases) {
      SCOPED_TRACE(axis == 0 ? "as given" : "x and z swapped");
      world::reset();
      glRecorder::reset();
      const bool swap = axis == 1;
      world::makePlayerMesh(swap ? 0 : c.playerCentroidX, swap ? c.playerCentroidX : 0);
      world::placeEntity(5, 1, swap ? c.goalZ : c.goalX, swap ? c.goalX : c.goalZ, swap ? 0 : c.goalCentroidX,
                         swap ? c.goalCentroidX : 0);
      (swap ? cameraZ : cameraX) = c.cameraX;
      (swap ? cameraX : cameraZ) = c.cameraZ;
      (swap ? playerZ : playerX) = c.playerX;
      checkGoalsAndCollisions();
      EXPECT_EQ(level, c.reached ? 1 : 0) << c.name;
      EXPECT_EQ(entities[5] == nullptr, c.reached) << c.name;
      EXPECT_EQ(entityMeshes[5] == nullptr, c.reached) << c.name;
      EXPECT_EQ(swap ? playerZ : playerX, c.playerX) << c.name;  // goals never push the player
      EXPECT_EQ(glRecorder::renderedTexts(),
                c.reached ? std::vector<std::string>{"Level : 1"} : std::vector<std::string>{})
          << c.name;
    }
}

TEST_F(Goals, TwoGoalsInOneFrameRaiseTheLevelTwice) {
  world::placeEntity(2, 1, 1, 0);
  world::placeEntity(9, 0, 60, 60);
  world::placeEntity(30, 1, 0, -2);
  level = 4;
  checkGoalsAndCollisions();
  EXPECT_EQ(level, 6);
  EXPECT_EQ(glRecorder::renderedTexts(), (std::vector<std::string>{"Level : 5", "Level : 6"}));
  EXPECT_EQ(entities[2], nullptr);
  EXPECT_EQ(entities[30], nullptr);
  EXPECT_EQ(entityMeshes[30], nullptr);
  EXPECT_NE(entities[9], nullptr);
}

TEST_F(Goals, AGoalUnderThePointerIsNoLongerSelectedOnceReached) {
  Entity* other = world::placeEntity(1, 2, 60, 0);
  selectedEntity = world::placeEntity(0, 1, 0, 0);
  checkGoalsAndCollisions();
  EXPECT_EQ(level, 1);
  EXPECT_EQ(selectedEntity, nullptr);
  // Reaching a goal leaves another selected entity alone.
  world::placeEntity(0, 1, 0, 0);
  selectedEntity = other;
  checkGoalsAndCollisions();
  EXPECT_EQ(level, 2);
  EXPECT_EQ(selectedEntity, other);
}

TEST_F(Goals, SlotsWithoutAMeshAreSkipped) {
  Entity* goal = world::placeEntity(0, 1, 0, 0);
  world::placeEntity(1, 0, 0, 0);
  freeMesh(entityMeshes[0]);
  freeMesh(entityMeshes[1]);
  entityMeshes[0] = entityMeshes[1] = nullptr;
  playerX = 25;
  velocityX = 25;
  checkGoalsAndCollisions();
  EXPECT_EQ(level, 0);
  EXPECT_EQ(entities[0], goal);
  EXPECT_EQ(playerX, 25);
}

// The player is drawn at -playerX / 25: a step of 100 world units is 4 render units.
struct CollisionCase {
  const char* name;
  float velocityX, velocityZ;
  float entityX, entityZ;
  float playerXAfter, playerZAfter;
  bool laterGoalReached;  // a goal in a later slot, at the player's start
};

TEST_F(Goals, ATouchIsUndoneByTheFirstBackOffThatHelps) {
  const CollisionCase cases[] = {
      {"no touch at four", 100, 0, 0, 0, 100, 0, true},
      {"the x step undone", 100, 0, -4, 0, 0, 0, true},
      {"the z step undone", 0, 100, 0, -4, 0, 0, true},
      {"the x step undone, the z step kept", 100, 100, -4, -3.5f, 0, 100, true},
      {"both undone, the scan ends", 25, 25, -1, -1, 0, 0, false},
      // The player starts inside the entity. At the origin the gap to an
      // entity at (ex, ez) is |ex + x / 25|, |ez + z / 25|. From the centre of
      // the one at (0, 0) a step of 25 leads out: gap 0 before, 1 after, 1
      // with either back-off; the step is kept and the goal later reached.
      {"a step out of an entity is kept", 25, 0, 0, 0, 25, 0, true},
      // Both steps out: gap 0 before, sqrt(2) after, 1 with either back-off.
      {"both steps out are kept", 25, 25, 0, 0, 25, 25, true},
      // The entity at (-2, 0): gap 2 before, |-2 + 1| = 1 after: further in.
      {"a step further in is undone", 25, 0, -2, 0, 0, 0, false},
      // Gap 0 before and after: nothing leads out, the scan still ends.
      {"a zero step ends the scan", 0, 0, 0, 0, 0, 0, false},
  };
  for (const CollisionCase& c : cases) {
    world::reset();
    world::placeEntity(0, 0, c.entityX, c.entityZ);
    world::placeEntity(1, 1, 0, 0);
    velocityX = c.velocityX;
    velocityZ = c.velocityZ;
    playerX = c.velocityX;  // the step from the origin was just taken
    playerZ = c.velocityZ;
    checkGoalsAndCollisions();
    EXPECT_EQ(playerX, c.playerXAfter) << c.name;
    EXPECT_EQ(playerZ, c.playerZAfter) << c.name;
    EXPECT_EQ(level == 1, c.laterGoalReached) << c.name;
  }
}

TEST_F(Goals, TheTouchDistanceIsTakenFromFloatDifferences) {
  // With the camera at -1e-6 the entity 4 units away along x (or z) lies
  // 4 - 4e-8 render units from the player; that difference rounds to the
  // float 4, so there is no touch and the goal in the later slot is still
  // reached. Kept in double, 3.99999996 < 4 would be a touch.
  for (int axis = 0; axis < 2; ++axis) {
    world::reset();
    world::placeEntity(0, 0, axis == 0 ? 4 : 0, axis == 1 ? 4 : 0);
    world::placeEntity(1, 1, 0, 0);
    (axis == 0 ? cameraX : cameraZ) = -1e-6f;
    checkGoalsAndCollisions();
    EXPECT_EQ(level, 1) << "axis " << axis;
    EXPECT_EQ(playerX, 0) << "axis " << axis;
    EXPECT_EQ(playerZ, 0) << "axis " << axis;
  }
  // At the edge with terms that all round: in double, with one rounding, the
  // gap is the float 3.99999952 (worked in long double too), a touch; with
  // no speed to back off, the scan ends before the goal. Each step in float
  // would give 4.00000191: no touch, and the goal behind it would be reached.
  for (int axis = 0; axis < 2; ++axis) {
    world::reset();
    const bool x = axis == 0;
    world::makePlayerMesh(x ? -0.597f : 0, x ? 0 : -0.597f);
    world::placeEntity(0, 0, x ? 5.19479895f : 0, x ? 0 : 5.19479895f, x ? 0.491f : 0, x ? 0 : 0.491f);
    world::placeEntity(1, 1, x ? 49.96f : 0, x ? 0 : 49.96f);
    (x ? cameraX : cameraZ) = 630.63f;
    (x ? playerX : playerZ) = -633.3f;
    checkGoalsAndCollisions();
    EXPECT_EQ(level, 0) << "axis " << axis;
  }
}

TEST_F(Goals, CollisionsUseTheCameraAndBothCentroids) {
  // (250 / 25 - 2 - 3) - (50 / 25 + 3) = 0: a touch. Any one of the five
  // terms with the other sign would leave a gap of 4 or more.
  world::makePlayerMesh(-3, 0);
  world::placeEntity(0, 2, -2, 0, 3, 0);
  cameraX = 250;
  velocityX = -50;
  playerX = -50;
  checkGoalsAndCollisions();
  EXPECT_EQ(playerX, 0);
}

// The level counts up to the largest int and stays there: the goal reached
// at the top is still taken, and the level is shown again as it is.
TEST_F(Goals, TheLevelStopsAtTheLargestInt) {
  const struct {
    int before, after;
    const char* text;
  } cases[] = {{2147483646, 2147483647, "Level : 2147483647"}, {2147483647, 2147483647, "Level : 2147483647"}};
  for (const auto& c : cases) {
    glRecorder::reset();
    world::placeEntity(2, 1, 1, 0);
    level = c.before;
    checkGoalsAndCollisions();
    EXPECT_EQ(level, c.after) << c.before;
    EXPECT_EQ(glRecorder::renderedTexts(), (std::vector<std::string>{c.text})) << c.before;
    EXPECT_EQ(entities[2], nullptr) << c.before;
  }
}

// The world inspector and the soak set no text hook: the level still rises
// and the goal still goes, with nothing rendered.
TEST_F(Goals, WithoutTheTextHookAGoalIsStillReached) {
  showLevelText = nullptr;
  world::placeEntity(2, 1, 1, 0);
  level = 8;
  checkGoalsAndCollisions();
  EXPECT_EQ(level, 9);
  EXPECT_EQ(entities[2], nullptr);
  EXPECT_EQ(entityMeshes[2], nullptr);
  EXPECT_TRUE(glRecorder::renderedTexts().empty());
}

}  // namespace
