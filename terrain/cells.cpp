#include "terrain/cells.h"

#include <cmath>
#include <cstdlib>

#include "app/gameState.h"
#include "app/units.h"
#include "random/mtrand.h"
#include "terrain/editStore.h"

TerrainCell terrainCells[gridSize][gridSize];
TerrainCell placementCells[gridSize][gridSize];
float maxHeight = 0;

static const int blockSize = 10;  // cells per side of a block seeded as one

// What one layer generation needs to know about every cell it fills.
struct LayerRules {
  float heightScale;
  bool shaped;
  bool useEdits;
};

// (randUnit as a float) times the layer's scale, as a float: the random
// term of every plain, wave and plateau cell.
static inline float scaledUnit(float heightScale) {
  float u = float(MTRand::randUnit());
  return float(double(u) * heightScale);
}

// The block value after this cell's own draw; one cell in 45 takes a second
// draw (cases 3 and 4), so they shift every later cell of the block.
static inline float cellValue(float blockValue) {
  double g = blockValue;
  switch (MTRand_int32::rand32() % 90) {
    case 0:
      g = g - g * 0.4;
      break;
    case 1:
      g = g + g * 0.4;
      break;
    case 2:
      g = g * 0.5;
      break;
    case 3:
      g = MTRand::randUnit() + g;
      break;
    case 4:
      g = g - MTRand::randUnit();
      break;
    default:
      break;
  }
  return float(g);
}

// Flat bands, diagonal waves or a plateau, chosen by the banded term s and
// the cell's value g. Flat cells draw nothing more. rowCos is
// cos(worldRow / 100), shared by the cells of a row.
static void shapeCell(TerrainCell* cell, float blockValue, float heightScale, int32_t worldCol, int32_t worldRow,
                      double rowCos) {
  float g = cellValue(blockValue);
  double s = std::sin(radiansOf(rowCos * worldCol));
  if (!(10 * s > 0.05)) {
    cell->height = float(double(g) / 10);
    cell->material = 0;
  } else if (g < float(0.1)) {  // compared as floats: g exactly 0.1f is already a plateau
    float h = scaledUnit(heightScale);
    double v = 10 * std::sin(10 * double(g));
    double m = v > -2 ? -2 : v;
    double k = 10 * std::sin(radiansOf(double(int64_t(worldCol) + worldRow) * 5));
    cell->height = float(k + float(h + m));
    cell->material = g;
  } else {
    float h = scaledUnit(heightScale);
    double v = std::cos(double(g) * g * 10) * 5 + 5;
    double p = v >= 4 ? v : 4;
    cell->height = cell->material = float(p + h);
  }
}

// Height and material of one in-bounds cell. An edited cell takes the stored
// vertex and draws nothing, so every later cell of its block draws other
// numbers than it would without the edit. The step of generateLayer.
static void generateCellStep(TerrainCell* cell, const LayerRules& rules, float blockValue, int32_t worldCol,
                             int32_t worldRow, double rowCos) {
  if (rules.useEdits) {
    const EditLeaf* leaf = editStore.find(worldCol, worldRow);
    if (leaf != nullptr) {
      cell->height = leaf->y;
      cell->material = float(leaf->paletteIndex);
      return;
    }
  }
  if (!rules.shaped) {
    float h = scaledUnit(rules.heightScale);
    cell->height = h;
    if (maxHeight < h) maxHeight = h;
    float u = float(MTRand::randUnit());
    cell->material = float(double(u) * rules.heightScale * 25);
    return;
  }
  shapeCell(cell, blockValue, rules.heightScale, worldCol, worldRow, rowCos);
}

// The same step for one cell on its own, drawing from the stream as it
// stands; generateLayer itself shares cos(worldRow / 100) along a row.
void generateCell(TerrainCell* cell, float blockValue, int32_t worldCol, int32_t worldRow, float heightScale,
                  bool shaped, bool useEdits) {
  const LayerRules rules = {heightScale, shaped, useEdits};
  generateCellStep(cell, rules, blockValue, worldCol, worldRow, std::cos(double(worldRow) / 100));
}

// Beyond the level's bound the land drops away. Computed in 64 bits so that
// no origin, however far, can overflow the test.
static inline bool isWall(int64_t worldCol, int64_t worldRow, int64_t worldLimit) {
  return std::llabs(worldCol - centreCell) - 25 > worldLimit || std::llabs(worldRow - centreCell) - 25 > worldLimit;
}

// One 10 x 10 block: seed from its world corner, one gate draw (and a second
// one block in ten), then the cells column by column, rows inner.
static void generateBlock(TerrainCell cells[gridSize][gridSize], uint32_t layerWord, const LayerRules& rules,
                          int firstCol, int firstRow, int64_t worldLimit) {
  const uint32_t key[3] = {uint32_t(originX + firstCol), uint32_t(originZ + firstRow), layerWord};
  MTRand_int32 seeder(key, 3);
  float blockValue = 0;
  if (MTRand_int32::rand32() % 10 == 0) blockValue = float(MTRand::randUnit());
  double rowCos[blockSize] = {};
  if (rules.shaped) {
    for (int i = 0; i < blockSize; ++i) rowCos[i] = std::cos(double(originZ + firstRow + i) / 100);
  }
  for (int c = firstCol; c < firstCol + blockSize; ++c) {
    for (int r = firstRow; r < firstRow + blockSize; ++r) {
      TerrainCell* cell = &cells[r][c];
      int32_t worldCol = originX + c;
      int32_t worldRow = originZ + r;
      cell->x = float(cellRenderCoordinate(c));
      cell->z = float(cellRenderCoordinate(r));
      if (isWall(worldCol, worldRow, worldLimit)) {
        // A wall keeps the material its slot already held: nothing reads it
        // but the palette index of the wall vertex.
        cell->height = -40;
        continue;
      }
      generateCellStep(cell, rules, blockValue, worldCol, worldRow, rowCos[r - firstRow]);
    }
  }
}

// Fills a layer from originX, originZ, level and (for the visible layer) the
// edit store. Called twice by regenerateSector: the visible layer first, then
// the placement layer, which leaves maxHeight for populateEntities.
void generateLayer(TerrainCell cells[gridSize][gridSize], uint32_t layerWord, float heightScale, bool shaped,
                   bool useEdits) {
  maxHeight = 0;
  const int64_t worldLimit = worldBound(level);
  const LayerRules rules = {heightScale, shaped, useEdits};
  for (int b = 0; b < gridSize; b += blockSize) {
    for (int a = 0; a < gridSize; a += blockSize) generateBlock(cells, layerWord, rules, b, a, worldLimit);
  }
}
