// The two 100 x 100 layers of terrain cells and their height generation.
#pragma once

#include <cstdint>

#include "app/units.h"

const int gridSize = 100;  // cells per side of the terrain window
static_assert(2 * centreCell == gridSize, "the centre cell is the window's middle");

// How far, in cells, the window origin may go from the world origin at a
// level: scrolling stops there, and the land drops away 75 cells beyond it
// (125 from the window's centre cell). In 64 bits, so that no level the
// inspector is given can overflow it.
inline int64_t worldBound(int level) { return 10 * int64_t(level) + 100; }

struct TerrainCell {
  float x;         // render units, cellRenderCoordinate(column)
  float height;    // render units
  float z;         // render units, cellRenderCoordinate(row)
  float material;  // colour parameter, turned into a palette index with the height
};

extern TerrainCell terrainCells[gridSize][gridSize];    // visible terrain [row][column]; generateLayer, editing
extern TerrainCell placementCells[gridSize][gridSize];  // random heights in [0, 1] that place entities; generateLayer
extern float maxHeight;  // largest in-bounds height of the last plain layer generated; generateLayer

// Fills one layer block by block from originX, originZ and level.
void generateLayer(TerrainCell cells[gridSize][gridSize], uint32_t layerWord, float heightScale, bool shaped,
                   bool useEdits);
// The per-cell step of generateLayer for an in-bounds cell (row worldRow,
// column worldCol of the world) of a block with blockValue: the edit lookup,
// then plain or shaped heights, drawing from the stream as it stands.
void generateCell(TerrainCell* cell, float blockValue, int32_t worldCol, int32_t worldRow, float heightScale,
                  bool shaped, bool useEdits);
