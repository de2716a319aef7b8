// The window cell and the entity under the mouse pointer.
#include "sim/picking.h"

#include <cmath>
#include <cstdlib>

#include "app/gameState.h"
#include "app/units.h"
#include "shapes/entities.h"
#include "terrain/terrainMesh.h"

// Range of the cursor cell's row and column: edits of radius 3 around it stay inside the window.
const int cursorMin = 5;
const int cursorMax = 95;

// Cells per pixel at the pointer: a hundredth of a cell at the window centre,
// growing toward the corners, roughly as the tilted view shows the land.
static float pointerScale(int dx, int dy) { return float((std::abs(dx) + std::abs(dy)) / 8050.0 + 0.01); }

static int clampToCursorRange(int index) {
  if (index < cursorMin) return cursorMin;
  if (index > cursorMax) return cursorMax;
  return index;
}

// Called by translateInput every pass, in every mode: sets cursorCol and
// cursorRow (5..95) from mouseX, mouseY and returns that cell's terrain vertex.
MeshVertex* pickCursorCell() {
  const int dx = mouseX - mouseCentreX;
  const int dy = mouseY - mouseCentreY;
  const double scale = pointerScale(dx, dy);
  const int column = clampToCursorRange(int(dx * scale + centreCell));
  const int row = clampToCursorRange(int(dy * scale + centreCell));
  cursorRow = row;
  cursorCol = column;
  return terrainGrid[row][column];
}

// Called by translateInput every pass, in every mode: the entity within 10
// render units of the pointer on both axes, the lowest slot first, or none.
Entity* pickEntity() {
  const int dx = mouseX - mouseCentreX;
  const int dy = mouseY - mouseCentreY;
  const double scale = pointerScale(dx, dy);
  // The pointer in render units from the screen centre.
  const float screenX = float(2.0 * scale * dx);
  const float screenZ = float(2.0 * scale * dy);
  for (int i = 0; i < maxEntities; ++i) {
    if (entityMeshes[i] == nullptr) continue;
    Entity* entity = entities[i];
    if (std::fabs(double(entity->x) + renderUnitsOf(cameraX) - screenX) < 10 &&
        std::fabs(double(entity->z) + renderUnitsOf(cameraZ) - screenZ) < 10) {
      return entity;
    }
  }
  return nullptr;
}
