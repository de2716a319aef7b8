/*
 * Sets the world's globals to their start-up state in three steps whose order matters: generation
 * builds the sector at the origin and into the tables that the second step resets.
 */
#include "app/world.h"

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "shapes/entities.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"

void setStateDefaults() {
  shake = 0;
  velocityX = velocityZ = 0;
  cameraX = cameraZ = 0;
  playerX = playerZ = 0;
  groundHeight = 0;
  heading = 0;
  cursorDrawX = cursorDrawY = cursorDrawZ = 0;
  cameraHeight = -40;
  screenWidth = 1024;
  screenHeight = 768;
  // Derived from the size just set, so 1024 x 768 gives 512, 384.
  mouseCentreX = screenWidth / 2;
  mouseCentreY = screenHeight / 2;
}

void createWorldObjects() {
  // Generation frees whatever the tables hold, so they must start empty.
  for (int i = 0; i < maxEntities; ++i) {
    entities[i] = nullptr;
    entityMeshes[i] = nullptr;
  }
  originX = originZ = 0;
  buildPlayer();
  createCursorMarker();
  prevPlayerX = prevPlayerZ = 0;
  interactionMode = WalkMode;
  inputQueue = newCommandQueue();
  actionQueue = newCommandQueue();
}

void generateFirstSector() {
  regenerateSector();
  // Smoothing edits the land just generated, so it comes second.
  smoothStartArea();
}

void startWorldHeadless() {
  setStateDefaults();
  createWorldObjects();
  generateFirstSector();
}
