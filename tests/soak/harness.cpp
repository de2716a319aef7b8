#include "tests/soak/harness.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "app/gameState.h"
#include "app/stateDigest.h"
#include "app/world.h"
#include "input/commandQueue.h"
#include "input/translate.h"
#include "random/mtrand.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "sim/lightning.h"
#include "sim/motion.h"
#include "sim/picking.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/terrainMesh.h"

// The player's own dice: a private generator, so that scripting the player
// never draws from the game's stream.
namespace {
struct Dice {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return int(next() % uint64_t(n)); }
};

// What the scripted player is doing for the next few passes.
struct Segment {
  int passesLeft = 0;
  int keys[3] = {-1, -1, -1};  // input commands held during the segment
  bool mouseWalk = false;      // random pointer pushes while walking
};
}  // namespace

void startSoakWorld() {
  static bool started = false;
  if (started) return;
  started = true;
  setStateDefaults();
  createWorldObjects();
  generateFirstSector();
}

static bool finite(float v) { return std::isfinite(v); }

static std::string checkMeshFinite(const Mesh* m, const char* what) {
  for (const MeshVertex* v = m->firstVertex; v; v = v->next) {
    if (!finite(v->x) || !finite(v->y) || !finite(v->z)) return std::string("non-finite vertex in ") + what;
  }
  return "";
}

// The invariants every pass must keep.
static std::string checkPass(bool full) {
  for (int i = 0; i < maxEntities; ++i) {
    if ((entities[i] == nullptr) != (entityMeshes[i] == nullptr)) return "entity tables disagree";
    if (entities[i] && entities[i]->mesh != entityMeshes[i]) return "entity mesh link broken";
    if (entities[i] && (!finite(entities[i]->x) || !finite(entities[i]->y) || !finite(entities[i]->z) ||
                        !finite(entities[i]->angle)))
      return "entity position not finite";
  }
  if (selectedEntity) {
    bool found = false;
    for (int i = 0; i < maxEntities; ++i) found = found || entities[i] == selectedEntity;
    if (!found) return "selectedEntity points outside the entity table";
  }
  if (cursorVertex) {
    if (cursorRow < 5 || cursorRow > 95 || cursorCol < 5 || cursorCol > 95) return "cursor cell out of range";
    if (cursorVertex != terrainGrid[cursorRow][cursorCol]) return "cursorVertex is not the cursor cell's vertex";
  }
  const float state[] = {playerX, playerZ, velocityX, velocityZ, cameraX, cameraZ, heading,
                         groundHeight, cameraHeight, shake, spinAngle};
  for (float v : state)
    if (!finite(v)) return "player or camera not finite";
  if (std::fabs(cameraX) > 1000 || std::fabs(cameraZ) > 1000) return "camera far outside the window";
  int bound = 10 * level + 100;
  if (originX % 10 || originZ % 10 || std::abs(originX) > bound + 10 || std::abs(originZ) > bound + 10)
    return "origin outside its bound";
  if (terrainMesh->vertexCount != 10000 || terrainMesh->quadCount != 9801) return "terrain mesh changed size";
  if (!full) return "";
  for (int r = 0; r < gridSize; ++r)
    for (int c = 0; c < gridSize; ++c)
      if (!finite(terrainCells[r][c].height) || terrainGrid[r][c]->y != terrainCells[r][c].height)
        return "terrain cell and vertex disagree";
  std::string s = checkMeshFinite(terrainMesh, "terrain");
  if (s.empty()) s = checkMeshFinite(playerMesh, "player");
  for (int i = 0; i < maxEntities && s.empty(); ++i)
    if (entityMeshes[i]) s = checkMeshFinite(entityMeshes[i], "entity");
  return s;
}

// Finds a pointer position over an entity, if any is on screen.
static bool pointAtEntity(Dice& dice) {
  int start = dice.below(64 * 48);
  for (int k = 0; k < 64 * 48; ++k) {
    int cell = (start + k) % (64 * 48);
    mouseX = (cell % 64) * 16 + 8;
    mouseY = (cell / 64) * 16 + 8;
    if (pickEntity()) return true;
  }
  return false;
}

static Segment chooseSegment(Dice& dice) {
  Segment s;
  int roll = dice.below(100);
  const int arrows[4] = {InKeyLeft, InKeyRight, InKeyUp, InKeyDown};
  if (interactionMode == WalkMode) {
    if (roll < 20) {
      s.keys[0] = InLeftClick;  // start editing
      s.passesLeft = 1;
    } else if (roll < 23) {
      s.keys[0] = InRightClick;
      s.passesLeft = 1;
    } else if (roll < 28) {
      s.keys[0] = InKeyPageUp + dice.below(2);  // raise or lower at the centre
      s.passesLeft = 1 + dice.below(6);
    } else {
      s.keys[0] = arrows[dice.below(4)];
      if (roll < 45) s.keys[1] = arrows[dice.below(4)];
      s.mouseWalk = roll > 85;
      // Long straight walks reach the edge of the world and push against it.
      s.passesLeft = roll < 36 ? 150 + dice.below(250) : 5 + dice.below(60);
    }
    return s;
  }
  if (roll < 5) {
    s.keys[0] = InLeftClick;  // back to walking
    s.passesLeft = 1;
    return s;
  }
  const int editKeys[9] = {InKeyPageUp, InKeyPageDown, InKeyMinus, InKeyZero, InKeySpace,
                           InKeyLeft, InKeyRight, InKeyUp, InKeyDown};
  s.keys[0] = editKeys[dice.below(9)];
  if (roll < 30) s.keys[1] = editKeys[dice.below(9)];
  s.passesLeft = 1 + dice.below(12);
  if (roll < 50) pointAtEntity(dice);
  else if (roll < 80) {
    mouseX = dice.below(1024);
    mouseY = dice.below(768);
  }
  return s;
}

// The input commands of one pass, as sampling would queue them.
static void pushSegmentInput(Dice& dice, Segment& seg) {
  for (int key : seg.keys) {
    if (key < 0) continue;
    pushInts(inputQueue, key, 0);
  }
  if (seg.mouseWalk && interactionMode == WalkMode) {
    int dx = dice.below(41) - 20, dy = dice.below(41) - 20;
    pushInts(inputQueue, InMouseMove, 2, dx, dy);
    pushInts(inputQueue, InMouseMove, 2, -dx, -dy);  // the warp back to the centre
  }
  if (interactionMode == WalkMode) {
    mouseX = mouseCentreX;
    mouseY = mouseCentreY;
  }
}

SoakResult runSoak(uint64_t seed, long passes, long fullChecksEvery) {
  startSoakWorld();
  SoakResult result;
  Dice dice{seed};
  Segment seg;
  int lastOriginX = originX, lastOriginZ = originZ, lastSeed = playerShapeSeed;
  // Each pass runs the game's steps without drawing: lightning, the
  // player's input, translation, the world update.
  for (long pass = 0; pass < passes; ++pass) {
    if (seg.passesLeft <= 0) seg = chooseSegment(dice);
    updateLightning();
    if (flashActive) ++result.flashes;
    pushSegmentInput(dice, seg);
    // A click is one press: it must not repeat while the segment runs on.
    if (seg.keys[0] == InLeftClick || seg.keys[0] == InRightClick) seg.passesLeft = 0;
    else --seg.passesLeft;
    translateInput();
    for (const Command* c = actionQueue->next; c; c = c->next)
      if (c->type == ActRaiseTerrain || c->type == ActSmoothTerrain) ++result.edits;
    if (selectedEntity && interactionMode != WalkMode) ++result.selections;
    updateWorld();
    if (originX != lastOriginX || originZ != lastOriginZ) ++result.rebuilds;
    if (playerShapeSeed != lastSeed) ++result.reshapes;
    lastOriginX = originX;
    lastOriginZ = originZ;
    lastSeed = playerShapeSeed;
    if (level > result.maxLevel) result.maxLevel = level;
    bool full = fullChecksEvery > 0 && pass % fullChecksEvery == 0;
    std::string broken = checkPass(full);
    ++result.passes;
    if (!broken.empty()) {
      std::ostringstream out;
      out << "pass " << pass << ": " << broken;
      result.failure = out.str();
      break;
    }
  }
  result.digest = worldDigest();
  return result;
}
