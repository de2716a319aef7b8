// The terrain mesh built from terrainCells, and the rebuild of a whole sector.
#pragma once

#include "terrain/cells.h"

struct MeshVertex;

extern MeshVertex* terrainGrid[gridSize][gridSize];  // vertex of each window cell [row][column]; buildTerrainMesh

// Fills the empty terrainMesh from terrainCells (vertices row-major, quads column-major).
void buildTerrainMesh();
// Rebuilds both layers, the terrain mesh with slopes and palettes, and the entities.
void regenerateSector();
