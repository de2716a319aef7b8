// A headless world for the simulation and input tests: the state start-up
// leaves, without a window, plus small hand-made land, player and entities.
// Everything it makes is freed again or stays reachable from the game's own
// tables, so leak checking stays meaningful.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/skeleton.h"
#include "terrain/cells.h"
#include "terrain/terrainMesh.h"

namespace world {

// Frees every world entity with its mesh and empties both tables.
inline void clearEntities() {
  for (int i = 0; i < maxEntities; ++i) {
    if (entities[i] != nullptr) freeEntity(entities[i]);
    if (entityMeshes[i] != nullptr) freeMesh(entityMeshes[i]);
    entities[i] = nullptr;
    entityMeshes[i] = nullptr;
  }
}

// A cube blob standing in for the player, with the given centroid.
inline void makePlayerMesh(float centroidX, float centroidZ) {
  if (playerMesh != nullptr) freeMesh(playerMesh);
  playerMesh = newMesh();
  buildCube(playerMesh);
  playerMesh->centroidX = centroidX;
  playerMesh->centroidZ = centroidZ;
}

// The variables as start-up sets them, the pointer at the window centre,
// both queues empty, no entity, a plain player blob.
inline void reset() {
  shake = 0;
  flashActive = 0;
  flashX = flashZ = 0;
  velocityX = velocityZ = 0;
  cameraX = cameraZ = 0;
  playerX = playerZ = 0;
  prevPlayerX = prevPlayerZ = 0;
  groundHeight = 0;
  heading = 0;
  cameraHeight = -40;
  spinAngle = 0;
  screenWidth = 1024;
  screenHeight = 768;
  mouseCentreX = 512;
  mouseCentreY = 384;
  mouseX = 512;
  mouseY = 384;
  mouseDeltaX = mouseDeltaY = 0;
  warpPending = 1;
  buttonWasUp = 1;
  interactionMode = WalkMode;
  cursorCol = cursorRow = 0;
  cursorVertex = nullptr;
  selectedEntity = nullptr;
  level = 0;
  playerShapeSeed = 1008;
  quitRequested = 0;
  originX = originZ = 0;
  clearEntities();
  makePlayerMesh(0, 0);
  if (inputQueue == nullptr) inputQueue = newCommandQueue();
  if (actionQueue == nullptr) actionQueue = newCommandQueue();
  clear(inputQueue);
  clear(actionQueue);
}

// Land whose cell (row, column) has the given height everywhere, built into
// terrainMesh and terrainGrid as a sector rebuild would.
inline void buildLand(float height = 0) {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      terrainCells[r][c] = {float(2 * c - 100), height, float(2 * r - 100), 0};
    }
  }
  if (terrainMesh != nullptr) freeMesh(terrainMesh);
  terrainMesh = newMesh();
  buildTerrainMesh();
}

// Puts a cube entity of `kind` at render position (x, z) into `slot`; its
// mesh gets the given centroid.
inline Entity* placeEntity(int slot, int kind, float x, float z, float centroidX = 0, float centroidZ = 0) {
  Entity* entity = new Entity{kind, makeRoot(0, 0, 0), nullptr, x, 0, z, 0};
  Mesh* mesh = newMesh();
  buildCube(mesh);
  mesh->centroidX = centroidX;
  mesh->centroidZ = centroidZ;
  entity->mesh = mesh;
  entities[slot] = entity;
  entityMeshes[slot] = mesh;
  return entity;
}

// One command as read back from a queue: its type and its arguments, each
// read as the letter of `format` says ('f' float, 'i' int).
struct Expected {
  int32_t type;
  std::string format;
  std::vector<double> values;
};

// Compares a queue with the expected commands, type by type and value by value.
inline void expectQueue(const CommandQueue* queue, const std::vector<Expected>& expected) {
  const Command* command = queue->next;
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_NE(command, nullptr) << "missing command " << k;
    EXPECT_EQ(command->type, expected[k].type) << "command " << k;
    const CommandArg* arg = command->args;
    for (size_t a = 0; a < expected[k].format.size(); ++a) {
      ASSERT_NE(arg, nullptr) << "command " << k << " lacks argument " << a;
      if (expected[k].format[a] == 'f') {
        EXPECT_EQ(arg->floatValue, float(expected[k].values[a])) << "command " << k << " argument " << a;
      } else {
        EXPECT_EQ(arg->intValue, int32_t(expected[k].values[a])) << "command " << k << " argument " << a;
      }
      arg = arg->next;
    }
    EXPECT_EQ(arg, nullptr) << "command " << k << " has extra arguments";
    command = command->next;
  }
  EXPECT_EQ(command, nullptr) << "more commands than expected";
}

}  // namespace world
