// Time of a sector rebuild (what walking into new land costs, once per ten
// cells) and of start-up world generation (player, cursor marker, first
// sector, start-area smoothing). Headless: no window is opened. Prints the
// median, 95th percentile and extremes in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "app/gameState.h"
#include "app/world.h"
#include "bench/timing.h"
#include "shapes/entities.h"
#include "terrain/editStore.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"

static const int rebuildRuns = 2000;
static const int startupRuns = 200;

// A walk of ten cells at a time, up and down a field of sectors, with an
// edit in every sector so the edit store grows as it does in play. At level
// 0 the field keeps the whole window inside the level's bound (the worst
// case: no wall saves any work); at level 30 it lies far from the start.
static std::vector<double> timeRebuilds(int walkLevel, int firstOrigin) {
  static const int fieldSectors = 16;  // origins firstOrigin .. firstOrigin + 150 on each axis
  std::vector<double> times;
  level = walkLevel;
  for (int run = 0; run < rebuildRuns; ++run) {
    int column = run % fieldSectors, line = (run / fieldSectors) % fieldSectors;
    if (line % 2 == 1) column = fieldSectors - 1 - column;
    originX = firstOrigin + 10 * column;
    originZ = firstOrigin + 10 * line;
    Clock::time_point start = Clock::now();
    regenerateSector();
    times.push_back(millisecondsSince(start));
    cursorCol = cursorRow = 50;
    cursorVertex = terrainGrid[50][50];
    raiseTerrain(2.0f, 3);
  }
  return times;
}

// Each start-up begins with an empty edit store, as the game does.
static std::vector<double> timeStartups() {
  std::vector<double> times;
  for (int run = 0; run < startupRuns; ++run) {
    editStore.~TerrainEditStore();
    new (&editStore) TerrainEditStore();
    level = 0;
    cursorVertex = nullptr;
    Clock::time_point start = Clock::now();
    originX = originZ = 0;
    buildPlayer();
    createCursorMarker();
    regenerateSector();
    smoothStartArea();
    times.push_back(millisecondsSince(start));
  }
  return times;
}

int main() {
  startWorldHeadless();
  report("start-up world generation", timeStartups());
  report("sector rebuild, level 0", timeRebuilds(0, -70));
  report("sector rebuild, level 30", timeRebuilds(30, 200));
  return 0;
}
