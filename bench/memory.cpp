// Memory of the real game: after start-up, and after 1,000 sector rebuilds
// along a walk that goes out and back, with frames drawn in between.
// Run on a display (scripts/bench.sh starts a virtual one). Prints VmRSS and
// VmHWM in KiB at each stage and the edit store's size.
#include <SDL/SDL.h>

#include <cstdio>
#include <string>

#include "app/game.h"
#include "app/gameState.h"
#include "app/world.h"
#include "bench/procStatus.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "terrain/editStore.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"

static void report(const char* stage) {
  const long leaves = editStore.leafCount();
  std::printf("%-28s VmRSS %7ld KiB  VmHWM %7ld KiB  edited cells %ld\n", stage, statusField("VmRSS:"),
              statusField("VmHWM:"), leaves);
}

int main() {
  if (!startWindowedGame()) return 1;
  for (int i = 0; i < 5; ++i) {
    renderFrame();
    presentFrame();
  }
  report("after start-up");

  // Out to the edge and back, ten cells at a time, with an edit at the
  // centre of every sector so the store grows as a player's would.
  int step = 10;
  for (int rebuild = 1; rebuild <= 1000; ++rebuild) {
    originX += step;
    if (originX > 110 || originX < -110) {
      step = -step;
      originX += 2 * step;
      originZ += (rebuild / 22) % 2 ? -10 : 10;
    }
    regenerateSector();
    cursorRow = cursorCol = 50;
    cursorVertex = terrainGrid[50][50];
    raiseTerrain(2.0f, 3);
    if (rebuild % 10 == 0) {
      renderFrame();
      presentFrame();
    }
    if (rebuild == 100) report("after 100 rebuilds");
  }
  report("after 1000 rebuilds");
  return 0;
}
