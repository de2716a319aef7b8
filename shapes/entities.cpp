#include "shapes/entities.h"

#include <algorithm>
#include <cmath>

#include "app/gameState.h"
#include "render/palette.h"
#include "shapes/mesh.h"
#include "shapes/shaping.h"
#include "shapes/skeleton.h"
#include "shapes/skeletonGenerator.h"
#include "shapes/slopes.h"
#include "terrain/cells.h"
#include "terrain/terrainMesh.h"

// How each kind of world entity grows from its cell's seeds.
struct BlobRecipe {
  uint32_t baseSteps, stepRange;  // skeleton steps: base + (first draw mod range)
  float skeletonScale;
  float sphereRadius;  // 0: the cube is not spherized
  int32_t pullCount;   // K nearest skeleton nodes
};

const int entityKinds = 3;
static const BlobRecipe worldRecipes[entityKinds] = {
    {15, 8, 2.0f, 80.0f, 5},  // kind 0: large, many-limbed
    {6, 5, 1.0f, 5.0f, 6},    // kind 1: the goals, small and round
    {1, 1, 1.0f, 0.0f, 1},    // kind 2: a cube pulled once
};
static const int worldSubdivisions = 3;
static const int playerSubdivisions = 4;
static const int nearestCount = 4;  // vertices averaged when an entity is set on the land

// Builds cursorMesh, the marker drawn at the cell under the pointer: a once
// subdivided cube whose first corner is pulled out into a spike. It gets no
// slope pass. Called once by start-up, after buildPlayer; from then on the
// marker stands in for the system pointer, which the platform hides.
void createCursorMarker() {
  if (cursorMesh != nullptr) freeMesh(cursorMesh);
  cursorMesh = newMesh();
  buildCube(cursorMesh);
  generatePalettes(cursorMesh, 1008, 1008, 2, true);
  subdivideQuads(cursorMesh);
  // The midpoints around this corner keep their y from 1, so it alone sticks out.
  cursorMesh->firstVertex->y = -2.0f;
  computeCentroid(cursorMesh);
  if (hideSystemPointer != nullptr) hideSystemPointer();
}

// Frees an entity and its skeleton; the mesh belongs to whoever holds it.
// Used by population, buildPlayer and the removal of reached goals.
void freeEntity(Entity* entity) {
  if (entity->skeleton != nullptr) {
    destroySkeleton(entity->skeleton);
    delete entity->skeleton;
  }
  delete entity;
}

// Replaces the player's skeleton holder and blob with new ones grown from
// playerShapeSeed. Called by start-up and after every change of the seed.
void buildPlayer() {
  const int32_t s = playerShapeSeed;
  if (playerEntity != nullptr) freeEntity(playerEntity);
  if (playerMesh != nullptr) freeMesh(playerMesh);
  playerEntity = new Entity();
  playerEntity->skeleton = generateSkeleton(s, s, 5, 8, 1.5f);
  playerMesh = newMesh();
  buildCube(playerMesh);
  generatePalettes(playerMesh, s, s, 2, true);
  for (int i = 0; i < playerSubdivisions; ++i) subdivideQuads(playerMesh);
  spherize(playerMesh, 5.5f);
  pullToSkeleton(playerMesh, 3, playerEntity->skeleton);
  computeAllSlopes(playerMesh);
  computeCentroid(playerMesh);
}

// Every world blob starts as the same thrice-subdivided cube. Rather than
// free the blobs of the last population and grow 1,000 new records for each
// new one, their meshes are kept here and reset to that cube: on every step
// into new land this halves the cost of population, and a reset mesh holds
// exactly what a new one would.
static Mesh* spareMeshes[maxEntities];
static int spareCount = 0;
static Mesh* blobStart = nullptr;  // the subdivided cube every reset copies; built once

static Mesh* newSubdividedCube() {
  Mesh* mesh = newMesh();
  buildCube(mesh);
  for (int i = 0; i < worldSubdivisions; ++i) subdivideQuads(mesh);
  return mesh;
}

// Only a mesh grown from the subdivided cube shares its lists' shape.
static bool isWorldBlob(const Mesh* mesh) {
  return mesh->vertexCount == blobStart->vertexCount && mesh->quadCount == blobStart->quadCount;
}

// Puts back the subdivided cube's values; the quads' corners and the
// vertices' cornerOf links never change after subdivision, so they match.
static void resetToSubdividedCube(Mesh* mesh) {
  MeshVertex* v = mesh->firstVertex;
  for (const MeshVertex* from = blobStart->firstVertex; from != nullptr; from = from->next, v = v->next) {
    v->x = from->x;
    v->y = from->y;
    v->z = from->z;
    v->paletteIndex = from->paletteIndex;
  }
  MeshQuad* q = mesh->firstQuad;
  for (const MeshQuad* from = blobStart->firstQuad; from != nullptr; from = from->next, q = q->next) {
    q->slopeA = from->slopeA;
    q->slopeB = from->slopeB;
  }
  mesh->centroidX = blobStart->centroidX;
  mesh->centroidZ = blobStart->centroidZ;
}

// The subdivided cube that a world blob is shaped from: a spare one reset,
// or a new one.
static Mesh* takeSubdividedCube() {
  if (spareCount == 0) return newSubdividedCube();
  Mesh* mesh = spareMeshes[--spareCount];
  resetToSubdividedCube(mesh);
  return mesh;
}

// Empties both world tables, freeing the entities and keeping their meshes
// as spares.
static void clearWorldEntities() {
  if (blobStart == nullptr) blobStart = newSubdividedCube();
  for (int i = 0; i < maxEntities; ++i) {
    if (entities[i] != nullptr) freeEntity(entities[i]);
    Mesh* mesh = entityMeshes[i];
    if (mesh != nullptr && spareCount < maxEntities && isWorldBlob(mesh)) {
      spareMeshes[spareCount++] = mesh;
    } else if (mesh != nullptr) {
      freeMesh(mesh);
    }
    entities[i] = nullptr;
    entityMeshes[i] = nullptr;
  }
}

// A seed word from a world position: |position| x 1000 truncated toward
// zero. Past a million cells from the start it no longer fits 32 bits and
// wraps, the same in every build.
static int32_t seedOf(double worldPosition) { return int32_t(uint32_t(int64_t(std::fabs(worldPosition) * 1000))); }

// Grows the skeleton and the blob of `entity` (its kind set) into slot n
// from its growth key: the skeleton, then the mesh from the subdivided cube,
// its palettes (whose key keeps the growth key), the shaping and the slopes.
static void growBlob(int n, Entity* entity, int32_t seedX, int32_t seedZ) {
  entities[n] = entity;
  const BlobRecipe& recipe = worldRecipes[entity->kind];
  entity->skeleton = generateSkeleton(seedX, seedZ, recipe.baseSteps, recipe.stepRange, recipe.skeletonScale);
  Mesh* mesh = takeSubdividedCube();
  entityMeshes[n] = mesh;
  generatePalettes(mesh, seedX, seedZ, 2, true);
  if (recipe.sphereRadius != 0) spherize(mesh, recipe.sphereRadius);
  pullToSkeleton(mesh, recipe.pullCount, entity->skeleton);
  computeAllSlopes(mesh);
  computeCentroid(mesh);
  entity->mesh = mesh;
}

// Grows the entity of one placement cell into slot n. The seeds come from the
// cell's world position (2 x origin + render coordinate), so the same place
// always grows the same blob, and cells mirrored about world column or row 50
// grow twins.
static void growWorldEntity(int n, const TerrainCell& cell) {
  const double worldX = renderUnitsOfOrigin(originX) + cell.x;
  const double worldZ = renderUnitsOfOrigin(originZ) + cell.z;
  const int32_t seedX = seedOf(worldX);
  const int32_t seedZ = seedOf(worldZ);
  Entity* entity = new Entity();
  entity->kind = int32_t(int64_t(std::fabs(std::trunc(worldZ) * 0.5)) % entityKinds);
  entity->x = cell.x;
  entity->z = cell.z;
  entity->angle = 0;  // kinds 0 and 2 stand as grown until the player turns them
  growBlob(n, entity, seedX, seedZ);
  placeOnTerrain(entity, entity->mesh, entity->x, entity->z);
}

void emptyWorldEntities() { clearWorldEntities(); }

void regrowEntity(int slot, int32_t kind, int32_t seedX, int32_t seedZ, float x, float y, float z, float angle) {
  Entity* entity = new Entity();
  entity->kind = kind;
  entity->x = x;
  entity->y = y;
  entity->z = z;
  entity->angle = angle;
  growBlob(slot, entity, seedX, seedZ);
}

// Replaces every world entity with new ones on the highest placement cells
// (above 0.998 x maxHeight), scanned row-major into slots 0 upward; at most
// 100, later cells are not looked at. Called last by regenerateSector, once
// the new terrain mesh exists.
void populateEntities() {
  clearWorldEntities();
  int n = 0;
  for (int r = 0; r < gridSize && n < maxEntities; ++r) {
    for (int c = 0; c < gridSize && n < maxEntities; ++c) {
      const TerrainCell& cell = placementCells[r][c];
      if (!(double(maxHeight) * 0.998 < cell.height)) continue;
      growWorldEntity(n, cell);
      ++n;
    }
  }
}

// The four vertices of the mesh with the smallest y, kept highest first.
// A vertex enters only below the highest kept one, and goes below every kept
// vertex that is higher and above those that are as low or lower.
static void lowestFour(const Mesh* mesh, const MeshVertex* kept[nearestCount]) {
  for (int i = 0; i < nearestCount; ++i) kept[i] = mesh->firstVertex;
  for (const MeshVertex* q = mesh->firstVertex; q != nullptr; q = q->next) {
    if (!(q->y < kept[0]->y)) continue;
    int i = 0;
    while (i + 1 < nearestCount && kept[i + 1]->y > q->y) {
      kept[i] = kept[i + 1];
      ++i;
    }
    kept[i] = q;
  }
}

// Distance in the x-z plane for the differences dx, dz (floats), with the
// sum of squares and the root each rounded to a float. It never decreases
// as |dx| or |dz| grows, which is what lets the search below skip land.
static inline float planeDistance(float dx, float dz) {
  float squares = float(double(dx) * dx + double(dz) * dz);
  return float(std::sqrt(double(squares)));
}

// A terrain vertex kept by the nearest-four search, with its distance.
struct NearVertex {
  const MeshVertex* vertex;
  float distance;
};

// Window cells [firstRow..lastRow] x [firstCol..lastCol], both ends included.
struct CellSpan {
  int firstRow, lastRow, firstCol, lastCol;
};

// The differences from (px, pz) to every terrain column and row. Terrain
// vertices sit on the regular grid of their cells, so a vertex's x and z
// differences are those of its column and row.
struct GridOffsets {
  float dx[gridSize];  // per column: x - px, as a float
  float dz[gridSize];  // per row: z - pz, as a float
};

// Keeps the four nearest vertices of the span, farthest first. Every slot
// starts at the first terrain vertex with distance 1000; a vertex enters only
// when strictly nearer than the farthest kept one, and goes below every kept
// entry that is farther and above those as near or nearer. Visiting the span
// in list order (row-major) makes the kept set the four best by distance,
// then by list position: exactly what a walk over the whole list keeps when
// every vertex outside the span is farther than the farthest kept.
static void nearestInSpan(const GridOffsets& offsets, const CellSpan& span, NearVertex kept[nearestCount]) {
  for (int i = 0; i < nearestCount; ++i) kept[i] = {terrainMesh->firstVertex, 1000.0f};
  for (int r = span.firstRow; r <= span.lastRow; ++r) {
    for (int c = span.firstCol; c <= span.lastCol; ++c) {
      float d = planeDistance(offsets.dx[c], offsets.dz[r]);
      if (!(d < kept[0].distance)) continue;
      int i = 0;
      while (i + 1 < nearestCount && kept[i + 1].distance > d) {
        kept[i] = kept[i + 1];
        ++i;
      }
      kept[i] = {terrainGrid[r][c], d};
    }
  }
}

// Smallest |difference| over the indices inside (or outside) [first, last];
// infinity when there are none.
static float smallestOffset(const float* offsets, int first, int last, bool inside) {
  float smallest = INFINITY;
  for (int i = 0; i < gridSize; ++i) {
    if ((i >= first && i <= last) != inside) continue;
    float a = std::fabs(offsets[i]);
    if (a < smallest) smallest = a;
  }
  return smallest;
}

// Lower bound of the distance of every vertex outside the span: such a
// vertex lies in an outside column (its |dx| at least the smallest outside
// one, its |dz| at least the smallest of all) or in an outside row.
static float outsideBound(const GridOffsets& offsets, const CellSpan& span) {
  float allDx = smallestOffset(offsets.dx, 0, gridSize - 1, true);
  float allDz = smallestOffset(offsets.dz, 0, gridSize - 1, true);
  float outDx = smallestOffset(offsets.dx, span.firstCol, span.lastCol, false);
  float outDz = smallestOffset(offsets.dz, span.firstRow, span.lastRow, false);
  return std::fmin(planeDistance(outDx, allDz), planeDistance(allDx, outDz));
}

// Window index nearest to a render coordinate, clamped into the window (0 for NaN).
static int nearestIndex(double coordinate) {
  double index = cellIndexAt(coordinate);
  if (!(index > 0)) return 0;
  if (!(index < gridSize - 1)) return gridSize - 1;
  return int(index + 0.5);
}

// The four terrain vertices nearest to (px, pz), kept farthest first, as a
// walk over the whole vertex list keeps them, but looking only at the cells
// around the point: the square grows until everything outside it is
// provably farther than the farthest kept vertex (or it covers the window).
static void nearestFour(double px, double pz, NearVertex kept[nearestCount]) {
  GridOffsets offsets;
  for (int i = 0; i < gridSize; ++i) {
    offsets.dx[i] = float(double(terrainGrid[0][i]->x) - px);
    offsets.dz[i] = float(double(terrainGrid[i][0]->z) - pz);
  }
  const int col = nearestIndex(px), row = nearestIndex(pz);
  for (int reach = 2;; reach *= 2) {
    CellSpan span = {std::max(row - reach, 0), std::min(row + reach, gridSize - 1), std::max(col - reach, 0),
                     std::min(col + reach, gridSize - 1)};
    nearestInSpan(offsets, span, kept);
    bool whole =
        span.firstRow == 0 && span.firstCol == 0 && span.lastRow == gridSize - 1 && span.lastCol == gridSize - 1;
    if (whole || outsideBound(offsets, span) > kept[0].distance) return;
  }
}

// Sets the entity's y one unit above the mean height of the four terrain
// vertices nearest to the point under the mesh's four lowest vertices.
// Called once per entity when it is grown; later edits do not move it.
void placeOnTerrain(Entity* entity, Mesh* mesh, float x, float z) {
  const MeshVertex* low[nearestCount];
  lowestFour(mesh, low);
  double sumX = 0, sumZ = 0;
  for (int i = 0; i < nearestCount; ++i) {
    sumX += low[i]->x;
    sumZ += low[i]->z;
  }
  NearVertex near[nearestCount];
  nearestFour(x + sumX / nearestCount, z + sumZ / nearestCount, near);
  double sumY = 0;
  for (int i = 0; i < nearestCount; ++i) sumY += near[i].vertex->y;
  entity->y = float(sumY * 0.25 + 1.0);
}
