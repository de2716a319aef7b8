// Keeping the camera near the middle of the terrain window, so that the land
// seems endless within a bound that grows with the level.
#include "sim/scroll.h"

#include "app/gameState.h"
#include "terrain/cells.h"
#include "terrain/terrainMesh.h"

const int scrollStep = 10;  // cells the window moves per shift
// World units from the window centre (one shift, 500) that trigger a shift.
const float scrollDistance = float(scrollStep * worldUnitsPerCell);

// One axis: at most one shift toward each side. A negative camera offset lies
// toward higher window columns (world offsets run opposite to the window
// axes), so the window moves up and the camera and player move back by the
// same land. Past the bound the camera and player are held at the edge.
static void scrollAxis(float& camera, float& player, int& origin, int64_t bound) {
  if (camera < -scrollDistance) {
    if (origin > bound) {
      camera = player = -scrollDistance;
    } else {
      origin += scrollStep;
      camera = float(double(camera) + scrollDistance);
      player = float(double(player) + scrollDistance);
      regenerateSector();
    }
  }
  if (camera > scrollDistance) {
    if (origin < -bound) {
      camera = player = scrollDistance;
    } else {
      origin -= scrollStep;
      camera = float(double(camera) - scrollDistance);
      player = float(double(player) - scrollDistance);
      regenerateSector();
    }
  }
}

// Called by updateWorld once per pass, after the camera has moved. May shift
// originX, originZ by 10 cells (x first), move cameraX, cameraZ, playerX,
// playerZ back by 500, and rebuild the sector after each shift.
void scrollSector() {
  const int64_t bound = worldBound(level);
  scrollAxis(cameraX, playerX, originX, bound);
  scrollAxis(cameraZ, playerZ, originZ, bound);
}
