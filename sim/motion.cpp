// The world step of every pass. There is no clock: every speed and every
// smoothing factor here is per pass of the main loop.
#include "sim/motion.h"

#include <cmath>

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "shapes/entities.h"
#include "sim/goals.h"
#include "sim/scroll.h"
#include "terrain/cells.h"
#include "terrain/editing.h"

// Applies one action command of the pass.
static void applyAction(const Command* command) {
  const CommandArg* args = command->args;
  switch (command->type) {
    case ActMoveEntityX:
      if (selectedEntity != nullptr) selectedEntity->x = float(double(selectedEntity->x) + args->floatValue);
      break;
    case ActMoveEntityZ:
      if (selectedEntity != nullptr) selectedEntity->z = float(double(selectedEntity->z) + args->floatValue);
      break;
    case ActImpulseX:
      velocityX = float(double(velocityX) * 0.5 + args->floatValue);
      break;
    case ActImpulseZ:
      velocityZ = float(double(velocityZ) * 0.5 + args->floatValue);
      break;
    case ActRaiseTerrain:
      raiseTerrain(args->floatValue, args->next->intValue);
      break;
    case ActSmoothTerrain:
      // The first argument carries no meaning for smoothing.
      smoothTerrain(args->next->intValue, args->next->next->intValue, args->next->next->next->intValue);
      break;
    case ActQuit:
      quitRequested = 1;
      break;
    default:
      break;
  }
}

// Window row or column of the cell under a camera offset in world units:
// the offset runs opposite to the window axes and is truncated toward zero.
// Clamped to the grid, so a focus more than 50 cells from the window centre
// reads the nearest edge cell instead of memory outside the grid.
static int groundIndex(float cameraOffset) {
  const int index = centreCell - int(double(cameraOffset) / worldUnitsPerCell);
  if (index < 0) return 0;
  if (index > gridSize - 1) return gridSize - 1;
  return index;
}

// The player's step while walking: move, turn, follow the ground under the
// camera of the previous pass, then meet goals and obstacles.
static void walk() {
  playerX = float(double(playerX) + velocityX);
  playerZ = float(double(playerZ) + velocityZ);
  heading = float((double(headingFromMotion()) + heading) * 0.5);
  const float ground = terrainCells[groundIndex(cameraZ)][groundIndex(cameraX)].height;
  groundHeight = float((double(ground) + groundHeight) * 0.5);
  checkGoalsAndCollisions();
}

// Every goal shows the same spin, which also undoes any turn made while editing.
// The step is added in double precision and the sum stored as a float, like
// every other accumulation of the update. Over the first two million passes
// this gives the very angles a single-precision sum with 5.3f would.
static void spinGoals() {
  spinAngle = float(double(spinAngle) + 5.3);
  for (Entity* entity : entities) {
    if (entity != nullptr && entity->kind == 1) entity->angle = spinAngle;
  }
}

// Called by the main loop once per pass, after translation and before the
// frame is drawn. Applies and empties actionQueue, moves the player (walking
// only), eases the camera and its height, scrolls the sector and spins the
// goals. Writes the player, camera, ground and heading variables, the
// velocities, quitRequested, and x, z and angle of entities.
void updateWorld() {
  for (const Command* command = actionQueue->next; command != nullptr; command = command->next) {
    applyAction(command);
  }
  clear(actionQueue);
  velocityX = float(double(velocityX) * 0.5);
  velocityZ = float(double(velocityZ) * 0.5);
  if (interactionMode == WalkMode) walk();
  cameraX = float((double(cameraX) + playerX) * 0.5);
  cameraZ = float((double(cameraZ) + playerZ) * 0.5);
  cameraHeight = float((3.0 * cameraHeight - groundHeight / 10.0 - 4.0) * 0.25);
  scrollSector();
  // Taken after scrolling, so the next heading sees only the real step.
  prevPlayerZ = playerZ;
  prevPlayerX = playerX;
  spinGoals();
}

// Called by updateWorld right after the player's step: the direction of that
// step in radians, or the current heading when the player barely moved.
float headingFromMotion() {
  const float dx = float(double(playerX) - prevPlayerX);
  const float dz = float(double(playerZ) - prevPlayerZ);
  if (std::fabs(double(dx)) + std::fabs(double(dz)) > 0.01) return float(std::atan2(double(dz), double(dx)));
  return heading;
}
