#include "terrain/terrainMesh.h"

#include <cmath>
#include <cstdint>

#include "app/gameState.h"
#include "render/palette.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "shapes/slopes.h"

MeshVertex* terrainGrid[gridSize][gridSize];

// Colour of a terrain vertex: material and height together, truncated, never
// negative. Flat and wave land gets 0..4, plateaus 9..25, walls 16 while
// their material is 0. An edited cell's material is the index stored with
// it, so a cell edited again after every rebuild nearly doubles its index
// each time; past the 32-bit range it keeps the largest index (only the
// index modulo 25 is ever drawn) instead of wrapping to a negative one.
static inline int32_t terrainPaletteIndex(const TerrainCell& cell) {
  const double index = 2 * std::fabs(double(cell.material) + double(cell.height) / 5);
  if (!(index < 2147483648.0)) return INT32_MAX;
  return int32_t(index);
}

// Fills the empty terrainMesh from terrainCells: one vertex per cell in
// row-major order (terrainGrid keeps each one), then one quad per square of
// four cells in column-major order, so every vertex is corner k of at most
// one quad. Called by regenerateSector.
void buildTerrainMesh() {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      const TerrainCell& cell = terrainCells[r][c];
      terrainGrid[r][c] = appendVertex(terrainMesh, cell.x, cell.height, cell.z, terrainPaletteIndex(cell));
    }
  }
  for (int c = 1; c < gridSize; ++c) {
    for (int r = 1; r < gridSize; ++r) {
      appendQuad(terrainMesh, terrainGrid[r - 1][c - 1], terrainGrid[r - 1][c], terrainGrid[r][c],
                 terrainGrid[r][c - 1]);
    }
  }
}

static const int terrainQuads = (gridSize - 1) * (gridSize - 1);

// A mesh that buildTerrainMesh made has the same vertices, quads and links
// in every sector; only the vertex values differ.
static bool isTerrainShaped(const Mesh* mesh) {
  return mesh->vertexCount == gridSize * gridSize && mesh->quadCount == terrainQuads;
}

// Writes terrainCells into the vertices of the existing terrain mesh, in the
// list's row-major order. The result is the mesh buildTerrainMesh would make
// on a new one (the slopes follow at once), without freeing and allocating
// 20,000 records on every step into new land.
static void refillTerrainMesh() {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      const TerrainCell& cell = terrainCells[r][c];
      MeshVertex* v = terrainGrid[r][c];
      v->x = cell.x;
      v->y = cell.height;
      v->z = cell.z;
      v->paletteIndex = terrainPaletteIndex(cell);
    }
  }
}

// Rebuilds everything that depends on originX, originZ and level: both cell
// layers (visible first: both reset maxHeight and only the placement layer
// sets it), the terrain mesh with its slopes and its palettes (the same in
// every sector), the world entities on the new land, and the links into the
// mesh. Called at start-up and by scrollSector after every shift.
void regenerateSector() {
  generateLayer(terrainCells, 0, 0.5, true, true);
  generateLayer(placementCells, 1, 1.0, false, false);
  if (terrainMesh != nullptr && isTerrainShaped(terrainMesh)) {
    refillTerrainMesh();
  } else {
    if (terrainMesh != nullptr) freeMesh(terrainMesh);
    terrainMesh = newMesh();
    buildTerrainMesh();
  }
  computeAllSlopes(terrainMesh);
  generatePalettes(terrainMesh, 1, 1, 3, false);
  populateEntities();
  if (cursorVertex != nullptr) cursorVertex = terrainGrid[cursorRow][cursorCol];
  selectedEntity = nullptr;
}
