// Goals and obstacles: the player against every world entity, while walking.
#include "sim/goals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/gameState.h"
#include "app/units.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"

const int levelTextSize = 100;   // bytes of the formatted level text
const double goalReach = 10;     // render units between goal and player that reach the goal
const double touchDistance = 4;  // render units under which the player touches an entity

// Distance in the x-z plane between a goal and the player. The camera and
// player positions are world units, hence renderUnitsOf. The camera
// enters with the sign opposite to the one the goal is drawn with, and a goal
// standing near the window centre is reached in the first walking pass,
// before the player has gone anywhere. Which goals count as reached, and
// when, depends on exactly these terms, so they stay as they are.
static double goalDistance(const Entity* goal, const Mesh* mesh) {
  const double gx = std::fabs(
      float((goal->x - renderUnitsOf(cameraX) + mesh->centroidX) - (playerMesh->centroidX - renderUnitsOf(playerX))));
  const double gz = std::fabs(
      float((goal->z - renderUnitsOf(cameraZ) + mesh->centroidZ) - (playerMesh->centroidZ - renderUnitsOf(playerZ))));
  return std::sqrt(gx * gx + gz * gz);
}

// Distance between an entity and the player standing at (x, z) in world units.
// The camera and centroid terms enter with other signs than in goalDistance;
// the obstacles players know are shaped by exactly these terms.
static double touchGap(const Entity* entity, const Mesh* mesh, float x, float z) {
  const double cx = std::fabs(
      float((renderUnitsOf(cameraX) + entity->x - mesh->centroidX) - (-renderUnitsOf(x) - playerMesh->centroidX)));
  const double cz = std::fabs(
      float((renderUnitsOf(cameraZ) + entity->z - mesh->centroidZ) - (-renderUnitsOf(z) - playerMesh->centroidZ)));
  return std::sqrt(cx * cx + cz * cz);
}

// Raises the level, shows it, and frees the goal in `slot` with its mesh.
// The counter stops at the largest int: a goal reached there is still taken,
// and the level (and with it the world's bound) stays where it is, where
// counting on would wrap it below zero.
static void reachGoal(int slot) {
  if (level < INT32_MAX) ++level;
  char text[levelTextSize];
  std::snprintf(text, sizeof text, "Level : %i", level);
  if (showLevelText != nullptr) showLevelText(text, textColour);
  // The goal may be the entity under the pointer: selectedEntity must not
  // outlive it.
  if (selectedEntity == entities[slot]) selectedEntity = nullptr;
  freeEntity(entities[slot]);
  freeMesh(entityMeshes[slot]);
  entities[slot] = nullptr;
  entityMeshes[slot] = nullptr;
}

// Moves the player out of an entity it touches: first without the x step,
// else without the z step. Returns false when neither helps, with both steps
// undone.
static bool backOff(const Entity* entity, const Mesh* mesh, float stepX) {
  playerX = float(double(playerX) - stepX);
  if (touchGap(entity, mesh, playerX, playerZ) >= touchDistance) return true;
  playerX = float(double(playerX) + stepX);
  playerZ = float(double(playerZ) - velocityZ);
  if (touchGap(entity, mesh, playerX, playerZ) >= touchDistance) return true;
  playerX = float(double(playerX) - stepX);
  return false;
}

// Called by updateWorld in WalkMode only, right after the player's step.
// Reached goals raise `level`, set the level text and are freed (their slots
// become empty); any other entity the player touches pushes playerX, playerZ
// back out, or, when no back-off helps, undoes both steps and ends the scan
// (unless the step leads out of an entity the player already stood in).
void checkGoalsAndCollisions() {
  const float stepX = velocityX;
  for (int i = 0; i < maxEntities; ++i) {
    const Mesh* mesh = entityMeshes[i];
    if (mesh == nullptr) continue;
    const Entity* entity = entities[i];
    if (entity->kind == 1) {
      if (goalDistance(entity, mesh) < goalReach) reachGoal(i);
    } else {
      const float steppedX = playerX, steppedZ = playerZ;
      const double gap = touchGap(entity, mesh, steppedX, steppedZ);
      if (gap < touchDistance && !backOff(entity, mesh, stepX)) {
        // The camera goes on easing toward the player after this test, and
        // its term enters the gap with the player's sign: a player held
        // still at an entity's edge sinks into it pass by pass. Once inside,
        // no step reaches the touch distance at once, so undoing every step
        // would hold the player there for good. A step that leaves the
        // player farther out than the undone position is kept instead; any
        // other step stays undone and ends the scan.
        if (gap > touchGap(entity, mesh, playerX, playerZ)) {
          playerX = steppedX;
          playerZ = steppedZ;
          continue;
        }
        return;
      }
    }
  }
}
