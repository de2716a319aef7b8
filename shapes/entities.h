// The objects standing on the land, the player's blob and the cursor marker.
#pragma once

#include <cstdint>

struct Mesh;
struct SkeletonNode;

struct Entity {
  int32_t kind;            // 0, 1 (a goal) or 2
  SkeletonNode* skeleton;  // top node, owned by the entity
  Mesh* mesh;              // same mesh as the parallel entityMeshes entry
  float x;                 // render units, relative to the sector window
  float y;                 // height; placeOnTerrain
  float z;                 // render units
  float angle;             // degrees about the vertical axis; 0 for a new world entity
};

void createCursorMarker();  // builds cursorMesh and hides the system pointer
void buildPlayer();         // frees and rebuilds playerEntity/playerMesh from playerShapeSeed
void populateEntities();    // frees all world entities and places new ones from placementCells
void placeOnTerrain(Entity* entity, Mesh* mesh, float x, float z);
// Frees an entity with its skeleton (not its mesh).
void freeEntity(Entity* entity);
