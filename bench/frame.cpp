// The frame pass against the driver floor, side by side in one run, on the
// real renderer (run on a display; scripts/bench.sh starts a virtual one):
//   (a) one pass of the main loop without its 50 ms sleep;
//   (b) the CPU work of the frame's mesh draws alone: projection, light and
//       colour of every corner, no GL;
//   (c) the same frame with every mesh draw's corner stream handed to GL from
//       arrays computed beforehand: the time the driver needs, the floor.
// Each is measured in the start sector, in the sector of the first
// generation window with the most entities, and in the start sector crowded
// with 100 entities. The three measurements are interleaved in rounds, so
// drift of the machine touches them alike. Prints medians and 95th
// percentiles in milliseconds and the ratio (a) / (c).
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/game.h"
#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "render/meshRenderer.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/terrainMesh.h"

namespace {

const int rounds = 8;           // interleaved rounds of the three measurements
const int framesPerRound = 12;  // frames of each measurement in one round

// The mesh draws of one frame and their corner streams.
struct CapturedFrame {
  std::vector<MeshDraw> draws;
  std::vector<std::vector<DrawnCorner>> corners;
  size_t replayed = 0;  // draws handed to GL so far in the frame being replayed
  long quads = 0;
};

CapturedFrame frame;

void captureDraw(const MeshDraw& d) {
  frame.draws.push_back(d);
  frame.corners.emplace_back(size_t(d.mesh->quadCount) * 4);
  const int n = computeCorners(d, frame.corners.back().data());
  frame.quads += n / 4;
  submitCorners(frame.corners.back().data(), n, d.useAlpha);
}

void replayDraw(const MeshDraw& d) {
  const std::vector<DrawnCorner>& c = frame.corners[frame.replayed++ % frame.corners.size()];
  submitCorners(c.data(), int(c.size()), d.useAlpha);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A pass and the frame's presentation: the swap waits for the rasteriser
// whichever order the frames take (render/frame.h).
void gamePass() {
  runPass(renderFrame);
  presentFrame();
}

void capture() {
  frame = CapturedFrame();
  meshDrawHook = captureDraw;
  renderFrame();
  presentFrame();
  meshDrawHook = nullptr;
}

double timeCpuOnly() {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < frame.draws.size(); ++i) computeCorners(frame.draws[i], frame.corners[i].data());
  return millisecondsSince(start);
}

double timeReplay() {
  frame.replayed = 0;
  meshDrawHook = replayDraw;
  const auto start = std::chrono::steady_clock::now();
  renderFrame();
  presentFrame();
  const double ms = millisecondsSince(start);
  meshDrawHook = nullptr;
  return ms;
}

double timePass() {
  const auto start = std::chrono::steady_clock::now();
  gamePass();
  return millisecondsSince(start);
}

struct Stats {
  double median, p95;
};

Stats statsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))]};
}

int entityCount() {
  int n = 0;
  for (int i = 0; i < maxEntities; ++i) n += entityMeshes[i] != nullptr;
  return n;
}

void measure(const char* sector) {
  for (int i = 0; i < 20; ++i) gamePass();  // the camera settles
  std::vector<double> pass, cpu, floor;
  for (int r = 0; r < rounds; ++r) {
    capture();
    for (int i = 0; i < framesPerRound; ++i) cpu.push_back(timeCpuOnly());
    for (int i = 0; i < framesPerRound; ++i) floor.push_back(timeReplay());
    for (int i = 0; i < framesPerRound; ++i) pass.push_back(timePass());
  }
  const Stats a = statsOf(pass), b = statsOf(cpu), c = statsOf(floor);
  std::printf("%s: %d entities, %zu mesh draws, %ld quads per frame\n", sector, entityCount(), frame.draws.size(),
              frame.quads);
  std::printf("  (a) frame pass        median %7.2f ms   p95 %7.2f ms\n", a.median, a.p95);
  std::printf("  (b) CPU corners only  median %7.2f ms   p95 %7.2f ms\n", b.median, b.p95);
  std::printf("  (c) driver floor      median %7.2f ms   p95 %7.2f ms\n", c.median, c.p95);
  std::printf("  (a) / (c) = %.3f (median), %.3f (p95); (b) / (c) = %.3f\n", a.median / c.median, a.p95 / c.p95,
              b.median / c.median);
}

// Moves the window to the sector with the most entities among those the
// game can reach at level 0.
void goToBusiestSector() {
  int bestX = 0, bestZ = 0, best = -1;
  for (int x = -100; x <= 100; x += 20) {
    for (int z = -100; z <= 100; z += 20) {
      originX = x;
      originZ = z;
      regenerateSector();
      if (entityCount() > best) {
        best = entityCount();
        bestX = x;
        bestZ = z;
      }
    }
  }
  originX = bestX;
  originZ = bestZ;
  regenerateSector();
}

// A crowded frame: the entity table filled to its 100 slots with blobs
// grown in other sectors (goals left out, as the player would reach those
// at once and they would leave the table). They keep their own window
// positions, so they stand scattered over the land.
void fillWithCrowd() {
  std::vector<std::pair<Entity*, Mesh*>> crowd;
  for (int x = -100; x <= 100 && crowd.size() < size_t(maxEntities); x += 20) {
    for (int z = -100; z <= 100 && crowd.size() < size_t(maxEntities); z += 20) {
      originX = x;
      originZ = z;
      regenerateSector();
      for (int i = 0; i < maxEntities; ++i) {
        if (entities[i] == nullptr) continue;
        if (entities[i]->kind != 1 && crowd.size() < size_t(maxEntities)) {
          crowd.emplace_back(entities[i], entityMeshes[i]);
          entities[i] = nullptr;
          entityMeshes[i] = nullptr;
        }
      }
    }
  }
  originX = originZ = 0;
  regenerateSector();
  for (int i = 0; i < maxEntities; ++i) {
    if (entities[i] != nullptr) freeEntity(entities[i]);
    if (entityMeshes[i] != nullptr) freeMesh(entityMeshes[i]);
    entities[i] = i < int(crowd.size()) ? crowd[size_t(i)].first : nullptr;
    entityMeshes[i] = i < int(crowd.size()) ? crowd[size_t(i)].second : nullptr;
  }
}

}  // namespace

int main() {
  if (!startWindowedGame()) return 1;
  SDL_PumpEvents();
  measure("start sector");
  goToBusiestSector();
  char name[64];
  std::snprintf(name, sizeof name, "sector at origin (%d, %d)", originX, originZ);
  measure(name);
  fillWithCrowd();
  measure("crowded start sector");
  return 0;
}
