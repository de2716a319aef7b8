// The world step: actions, speed, camera easing and the ground under the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/motion.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

class Motion : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    world::buildLand();
  }
  void TearDown() override { world::clearEntities(); }

  static void impulse(int32_t type, double value) { pushFloats(actionQueue, type, 1, value); }
};

TEST_F(Motion, OneImpulseFromRestMovesHalfOfIt) {
  impulse(ActImpulseX, 50);
  updateWorld();
  EXPECT_EQ(velocityX, 25);
  EXPECT_EQ(playerX, 25);
  EXPECT_EQ(playerZ, 0);
  EXPECT_EQ(cameraX, 12.5f);
  EXPECT_EQ(actionQueue->next, nullptr);
}

TEST_F(Motion, ImpulsesOfOneFrameCompound) {
  // 0 * 0.5 + 50 = 50, then 50 * 0.5 + 50 = 75, halved at the end: 37.5.
  impulse(ActImpulseZ, 50);
  impulse(ActImpulseZ, 50);
  updateWorld();
  EXPECT_EQ(velocityZ, 37.5f);
  EXPECT_EQ(playerZ, 37.5f);
}

TEST_F(Motion, AHeldArrowSettlesAtAThirdOfHundred) {
  // v <- (v / 2 + 50) / 2 = v / 4 + 25.
  const float first[] = {25, 31.25f, 32.8125f, 33.203125f};
  float walked = 0;
  for (int frame = 0; frame < 4; ++frame) {
    impulse(ActImpulseX, 50);
    updateWorld();
    walked += first[frame];
    EXPECT_EQ(velocityX, first[frame]) << "frame " << frame;
    EXPECT_EQ(playerX, walked) << "frame " << frame;
  }
  interactionMode = EditMode;  // the speed goes on settling; the player stays clear of the window edge
  for (int frame = 4; frame < 30; ++frame) {
    impulse(ActImpulseX, 50);
    updateWorld();
  }
  EXPECT_NEAR(velocityX, 100.0 / 3, 1e-5);
  // Released, the speed halves every frame.
  const float settled = velocityX;
  updateWorld();
  EXPECT_EQ(velocityX, settled / 2);
  updateWorld();
  EXPECT_EQ(velocityX, settled / 4);
}

TEST_F(Motion, OnlyWalkingMovesThePlayer) {
  for (int mode : {EditMode, ObjectMode}) {
    world::reset();
    interactionMode = mode;
    terrainCells[50][50].height = 8;
    impulse(ActImpulseX, 50);
    updateWorld();
    EXPECT_EQ(velocityX, 25);  // the speed still halves
    EXPECT_EQ(playerX, 0);
    EXPECT_EQ(groundHeight, 0);
    EXPECT_EQ(heading, 0);
  }
}

TEST_F(Motion, TheCameraClosesHalfTheDistanceEveryFrame) {
  interactionMode = EditMode;  // the player stands still
  playerX = 100;
  playerZ = -60;
  const float expectedX[] = {50, 75, 87.5f, 93.75f};
  const float expectedZ[] = {-30, -45, -52.5f, -56.25f};
  for (int frame = 0; frame < 4; ++frame) {
    updateWorld();
    EXPECT_EQ(cameraX, expectedX[frame]) << "frame " << frame;
    EXPECT_EQ(cameraZ, expectedZ[frame]) << "frame " << frame;
  }
}

TEST_F(Motion, TheViewHeightSettlesAQuarterAtATime) {
  interactionMode = EditMode;
  // From -40 with no ground: (3 * h - 4) / 4.
  const float expected[] = {-31, -24.25f, -19.1875f};
  for (float value : expected) {
    updateWorld();
    EXPECT_EQ(cameraHeight, value);
  }
  groundHeight = 20;  // settles at -20 / 10 - 4 = -6
  for (int frame = 0; frame < 100; ++frame) updateWorld();
  EXPECT_NEAR(cameraHeight, -6, 1e-5);
  // Values that round, the whole step in double and one rounding: from the
  // floats -31.9200001 and 10.6490002, (3 h - g / 10 - 4) / 4 =
  // (-95.7600003 - 1.06490002 - 4) / 4 = -25.2062251 -> the float -25.2062244.
  // Each operation in float would give -25.2062263.
  cameraHeight = -31.92f;
  groundHeight = 10.649f;
  updateWorld();
  EXPECT_EQ(cameraHeight, float(((long double)3 * -31.92f - (long double)10.649f / 10 - 4) / 4));
  EXPECT_EQ(cameraHeight, -25.2062244f);
}

TEST_F(Motion, TheGroundHeightFollowsTheCellUnderTheCamera) {
  terrainCells[50][50].height = 8;
  const float expected[] = {4, 6, 7};
  for (float value : expected) {
    updateWorld();
    EXPECT_EQ(groundHeight, value);
  }
}

// The ground is read under the camera of the previous pass: the camera only
// moves toward the player after the lookup.
TEST_F(Motion, TheGroundIsReadBeforeTheCameraMoves) {
  terrainCells[50][50].height = 8;    // under the camera at 0
  terrainCells[50][48].height = 100;  // under the camera at 100: 50 - trunc(100 / 50)
  playerX = prevPlayerX = 200;
  updateWorld();
  EXPECT_EQ(cameraX, 100);
  EXPECT_EQ(groundHeight, 4);  // (8 + 0) / 2
  updateWorld();
  EXPECT_EQ(cameraX, 150);
  EXPECT_EQ(groundHeight, 52);  // (100 + 4) / 2
}

struct GroundCase {
  float cameraX, cameraZ;
  int originX, originZ;  // beyond the bound for the far cases, so the window holds instead of scrolling
  int row, column;
};

TEST_F(Motion, TheGroundIndexTruncatesTowardZeroAndStaysOnTheGrid) {
  const GroundCase cases[] = {
      {49.99f, 0, 0, 0, 50, 50},
      {-49.99f, 0, 0, 0, 50, 50},
      {0, 49.99f, 0, 0, 50, 50},
      {0, -49.99f, 0, 0, 50, 50},
      {50, 0, 0, 0, 50, 49},
      {-50, 0, 0, 0, 50, 51},
      {0, 50, 0, 0, 49, 50},
      {0, -50, 0, 0, 51, 50},
      {99.99f, 0, 0, 0, 50, 49},
      {-99.99f, 0, 0, 0, 50, 51},
      {0, 99.99f, 0, 0, 49, 50},
      {0, -99.99f, 0, 0, 51, 50},
      {100, -100, 0, 0, 52, 48},
      // A focus more than 50 cells from the centre reads the nearest edge cell.
      {3000, 0, -200, 0, 50, 0},
      {-3000, 0, 200, 0, 50, 99},
      {0, 3000, 0, -200, 0, 50},
      {0, -3000, 0, 200, 99, 50},
      {2500, -2500, -200, 200, 99, 0},
  };
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) terrainCells[r][c].height = float(r * 100 + c);
  }
  for (const GroundCase& g : cases) {
    groundHeight = 0;
    cameraX = playerX = prevPlayerX = g.cameraX;
    cameraZ = playerZ = prevPlayerZ = g.cameraZ;
    velocityX = velocityZ = 0;
    originX = g.originX;
    originZ = g.originZ;
    updateWorld();
    EXPECT_EQ(groundHeight, float(g.row * 100 + g.column) / 2) << "camera (" << g.cameraX << ", " << g.cameraZ << ")";
  }
}

TEST_F(Motion, TheHeadingTurnsHalfwayToTheStep) {
  impulse(ActImpulseZ, 50);  // a step of 25 along +z: atan2(25, 0) = pi / 2
  updateWorld();
  EXPECT_EQ(heading, float(M_PI / 4));
  impulse(ActImpulseZ, -150);  // 12.5 - 150 = -137.5, halved: a step of -68.75
  updateWorld();
  EXPECT_FLOAT_EQ(heading, float((-M_PI / 2 + M_PI / 4) / 2));
}

TEST_F(Motion, ATinyStepKeepsTheHeading) {
  heading = 1;
  // Steps of 0.004 and 0.005: 0.009 is not more than 0.01.
  impulse(ActImpulseX, 0.008);
  impulse(ActImpulseZ, 0.010);
  updateWorld();
  EXPECT_EQ(heading, 1);
  EXPECT_EQ(playerX, 0.004f);
  // Then steps of (0.002 + 0.038) / 2 = 0.02 and 0.0025: 0.0225 turns the heading.
  impulse(ActImpulseX, 0.038);
  updateWorld();
  EXPECT_NEAR(heading, (std::atan2(0.0025, 0.02) + 1) / 2, 1e-5);
}

TEST_F(Motion, EntityMovesNeedASelectedEntity) {
  Entity* entity = world::placeEntity(0, 0, 40, 40);
  interactionMode = EditMode;
  pushFloats(actionQueue, ActMoveEntityX, 1, -1.0);
  pushFloats(actionQueue, ActMoveEntityZ, 1, 1.0);
  updateWorld();
  EXPECT_EQ(entity->x, 40);
  EXPECT_EQ(entity->z, 40);
  selectedEntity = entity;
  pushFloats(actionQueue, ActMoveEntityX, 1, -1.0);
  pushFloats(actionQueue, ActMoveEntityZ, 1, 1.0);
  pushFloats(actionQueue, ActMoveEntityZ, 1, 1.0);
  updateWorld();
  EXPECT_EQ(entity->x, 39);
  EXPECT_EQ(entity->z, 42);
}

TEST_F(Motion, QuittingLetsTheFrameFinish) {
  pushInts(actionQueue, ActQuit, 0);
  impulse(ActImpulseX, 50);
  updateWorld();
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(playerX, 25);
  EXPECT_EQ(cameraX, 12.5f);
  EXPECT_EQ(spinAngle, 5.3f);
}

TEST_F(Motion, TerrainActionsReachTheCursorAndTheirCells) {
  cursorRow = 50;
  cursorCol = 50;
  cursorVertex = terrainGrid[50][50];
  pushFormatted(actionQueue, ActRaiseTerrain, "fi", 2, 2.0, 1);
  updateWorld();
  EXPECT_EQ(terrainCells[50][50].height, 2);
  EXPECT_EQ(terrainCells[51][49].height, 1);
  EXPECT_EQ(terrainCells[50][52].height, 0);

  // Smoothing takes radius, column and row from the second to fourth arguments.
  terrainCells[30][20].height = 6;
  terrainGrid[30][20]->y = 6;
  pushFormatted(actionQueue, ActSmoothTerrain, "fiii", 4, 2.0, 1, 20, 30);
  updateWorld();
  EXPECT_EQ(terrainCells[30][20].height, 6);
  EXPECT_EQ(terrainCells[30][21].height, 3);
  EXPECT_EQ(terrainCells[31][19].height, 3);
  EXPECT_EQ(terrainCells[30][22].height, 0);
}

TEST_F(Motion, GoalsSpinTogetherInEveryMode) {
  Entity* goal = world::placeEntity(0, 1, 60, 60);
  Entity* other = world::placeEntity(1, 2, -60, -60);
  other->angle = 30;
  updateWorld();
  EXPECT_EQ(goal->angle, 5.3f);
  interactionMode = EditMode;
  updateWorld();
  EXPECT_EQ(spinAngle, float(double(5.3f) + 5.3));
  EXPECT_EQ(goal->angle, spinAngle);
  EXPECT_EQ(other->angle, 30);
}

TEST_F(Motion, WithNoInputThePlayerStaysAndTheCameraComesHome) {
  cameraX = 80;
  cameraZ = -40;
  heading = 0.5f;
  for (int frame = 0; frame < 60; ++frame) updateWorld();
  EXPECT_EQ(playerX, 0);
  EXPECT_EQ(playerZ, 0);
  EXPECT_EQ(heading, 0.5f);
  EXPECT_NEAR(cameraX, 0, 1e-12);
  EXPECT_NEAR(cameraZ, 0, 1e-12);
}

// One pass with its order visible in what it leaves behind. Every value was
// worked by hand from the steps of a pass: actions, halving, the player's
// step (move, heading, ground, goals and obstacles), camera, view height,
// scrolling, the previous position, the spin. Moving any step elsewhere
// changes at least one of them.
TEST_F(Motion, APassShowsTheOrderOfItsSteps) {
  {
    SCOPED_TRACE("a step onto a goal");
    world::buildLand(20);
    world::placeEntity(0, 1, 0, -11);  // 11 render units away before the step
    Entity* far = world::placeEntity(5, 1, 60, 60);
    impulse(ActImpulseZ, 100);  // 0 * 0.5 + 100, halved: the step is 50
    updateWorld();
    EXPECT_EQ(velocityZ, 50);
    EXPECT_EQ(playerZ, 50);
    // Goal distance after the step, before the camera moves: |-11 - 0 / 25 + 50 / 25| = 9 < 10.
    // Checked before the step (11) or after the camera (|-11 - 25 / 25 + 2| = 10) it stays.
    EXPECT_EQ(level, 1);
    EXPECT_EQ(entities[0], nullptr);
    // The heading sees the step: (float(atan2(50, 0)) + 0) / 2 = 1.5707963705062866 / 2.
    EXPECT_EQ(heading, 0.78539818525314331f);
    EXPECT_EQ(groundHeight, 10);       // (20 + 0) / 2
    EXPECT_EQ(cameraZ, 25);            // (0 + 50) / 2
    EXPECT_EQ(cameraHeight, -31.25f);  // (3 * -40 - 10 / 10 - 4) / 4, with this pass's ground
    EXPECT_EQ(prevPlayerZ, 50);
    EXPECT_EQ(far->angle, 5.3f);
  }
  {
    SCOPED_TRACE("a step into an obstacle");
    world::reset();
    world::buildLand();
    world::placeEntity(1, 0, 5, 0);  // gap |5 - 0 / 25| = 5 before the step
    impulse(ActImpulseX, -100);      // the step is -50: gap |5 - 50 / 25| = 3 < 4
    updateWorld();
    EXPECT_EQ(velocityX, -50);
    EXPECT_EQ(playerX, 0);  // backed off by the x step: gap 5 again
    // The heading was taken from the step before the back-off: float(pi) / 2.
    EXPECT_EQ(heading, 1.5707963705062866f);
    EXPECT_EQ(prevPlayerX, 0);
    EXPECT_EQ(cameraX, 0);
  }
  {
    SCOPED_TRACE("a pass that scrolls");
    world::reset();
    world::buildLand();
    cameraX = 499;  // inside the bound before the camera moves
    playerX = prevPlayerX = 520;
    updateWorld();
    // The camera moves to (499 + 520) / 2 = 509.5 first, then the window shifts.
    EXPECT_EQ(originX, -10);
    EXPECT_EQ(cameraX, 9.5f);
    EXPECT_EQ(playerX, 20);
    EXPECT_EQ(prevPlayerX, 20);  // taken after the shift
    int goals = 0;
    for (const Entity* e : entities) {
      if (e == nullptr || e->kind != 1) continue;
      ++goals;
      EXPECT_EQ(e->angle, 5.3f);  // the goals of the new sector spin too
    }
    EXPECT_GT(goals, 0) << "the sector west of the start has goals";
  }
}

}  // namespace
