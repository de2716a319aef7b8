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
// Frees every world entity (their meshes kept as spares) and empties both tables.
void emptyWorldEntities();
// Grows the world entity of a saved game into the empty `slot`: kind 0..2,
// its growth key (the world position seeds it was first grown from, kept as
// the first two words of its mesh's palette key) and its place as saved. The
// mesh comes out as the first growth made it; y is the saved one, not placed
// again, since edits after the growth never moved it.
void regrowEntity(int slot, int32_t kind, int32_t seedX, int32_t seedZ, float x, float y, float z, float angle);
// Frees an entity with its skeleton (not its mesh).
void freeEntity(Entity* entity);
