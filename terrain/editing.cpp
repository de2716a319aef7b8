#include "terrain/editing.h"

#include "app/gameState.h"
#include "shapes/mesh.h"
#include "shapes/slopes.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/terrainMesh.h"

// The start-up pass smooths this block of the first sector, cell by cell.
static const int startFirstCol = 40, startLastCol = 59;
static const int startFirstRow = 30, startLastRow = 69;
static const int startRadius = 3;

// Moves one terrain vertex to height y and makes the change last: the cell
// layer, the edit store under its world cell (with the vertex's unchanged
// palette index, so it keeps its colour until the next rebuild), and the
// slopes of the one quad it starts. The other quads around it keep theirs
// until the sector is rebuilt.
static void setVertexHeight(int row, int col, double y) {
  MeshVertex* v = terrainGrid[row][col];
  v->y = float(y);
  terrainCells[row][col].height = v->y;
  editStore.put(originX + col, originZ + row, v->x, v->y, v->z, v->paletteIndex);
  if (v->cornerOf[0] != nullptr) computeQuadSlopes(v->cornerOf[0]);
}

// Raises (or, with a negative amount, lowers) the cursor vertex by `amount`
// and pulls the square of `radius` around it halfway toward the new height,
// columns outer, rows inner. The centre, set first, stays exactly at its
// target, so repeated presses build a peak with a skirt. Applied by
// updateWorld for ActRaiseTerrain; the square must lie inside the window.
void raiseTerrain(float amount, int32_t radius) {
  if (cursorVertex == nullptr) return;  // nothing picked yet: no cell to raise
  float target = float(double(cursorVertex->y) + amount);
  cursorVertex->y = target;
  for (int32_t i = -radius; i <= radius; ++i) {
    for (int32_t j = -radius; j <= radius; ++j) {
      const MeshVertex* v = terrainGrid[cursorRow + j][cursorCol + i];
      setVertexHeight(cursorRow + j, cursorCol + i, (double(v->y) + target) * 0.5);
    }
  }
}

// Pulls the square of `radius` around (column, row) halfway toward the
// centre's height as it was before the pass; column -1 stands for the cursor
// cell. Applied by updateWorld for ActSmoothTerrain and by smoothStartArea;
// the square must lie inside the window.
void smoothTerrain(int32_t radius, int32_t column, int32_t row) {
  if (column == -1) {
    column = cursorCol;
    row = cursorRow;
  }
  const float centre = terrainGrid[row][column]->y;
  for (int32_t i = -radius; i <= radius; ++i) {
    for (int32_t j = -radius; j <= radius; ++j) {
      const MeshVertex* v = terrainGrid[row + j][column + i];
      setVertexHeight(row + j, column + i, (double(centre) + v->y) * 0.5);
    }
  }
}

// Smooths the middle of the first sector once at start-up, right after its
// first regeneration. The passes overlap and each uses the heights the one
// before left, so the order (columns outer, rows inner) shapes the result;
// every cell of columns 37..62 x rows 27..72 ends up in the edit store.
void smoothStartArea() {
  for (int col = startFirstCol; col <= startLastCol; ++col) {
    for (int row = startFirstRow; row <= startLastRow; ++row) smoothTerrain(startRadius, col, row);
  }
}
