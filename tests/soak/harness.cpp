#include "tests/soak/harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "demo/demo.h"
#include "demo/save.h"
#include "demo/stateDigest.h"
#include "input/commandQueue.h"
#include "input/inputSource.h"
#include "input/translate.h"
#include "random/mtrand.h"
#include "render/frameState.h"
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
  uint16_t keys = 0;       // BoundKey bits held during the segment
  uint8_t buttons = 0;     // buttons held in the segment's first pass, then let go
  bool mouseWalk = false;  // random pointer pushes while walking
  int pointerX = 512, pointerY = 384;
};
}  // namespace

static std::string freshStart;  // a save of the world as startSoakWorld left it

void startSoakWorld() {
  static bool started = false;
  if (started) return;
  started = true;
  startWorldHeadless();
  std::string error;
  if (!takeSave(SavePointer(), &freshStart, &error)) std::abort();
}

void restartSoakWorld() {
  startSoakWorld();
  std::string error;
  if (restoreSave(freshStart, nullptr, &error) != SaveStatus::Ok) {
    std::fprintf(stderr, "restartSoakWorld: %s\n", error.c_str());
    std::abort();
  }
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
    if (entities[i] &&
        (!finite(entities[i]->x) || !finite(entities[i]->y) || !finite(entities[i]->z) || !finite(entities[i]->angle)))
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
  const float state[] = {playerX, playerZ,      velocityX,    velocityZ, cameraX,  cameraZ,
                         heading, groundHeight, cameraHeight, shake,     spinAngle};
  for (float v : state)
    if (!finite(v)) return "player or camera not finite";
  if (std::fabs(cameraX) > 1000 || std::fabs(cameraZ) > 1000) return "camera far outside the window";
  int bound = 10 * level + 100;
  if (originX % 10 || originZ % 10 || std::abs(originX) > bound + 10 || std::abs(originZ) > bound + 10)
    return "origin outside its bound";
  if (terrainMesh->vertexCount != 10000 || terrainMesh->quadCount != 9801) return "terrain mesh changed size";
  // The browser's GL emulation draws GL_QUADS through 16-bit indices: a
  // single draw of more than 16,384 quads would come out wrong there. Every
  // mesh a frame draws stays under it (the land's 9,801 are the most).
  const int maxQuadsADraw = 16384;
  if (playerMesh->quadCount > maxQuadsADraw || cursorMesh->quadCount > maxQuadsADraw)
    return "the player or the cursor marker has more quads than one draw may";
  for (int i = 0; i < maxEntities; ++i)
    if (entityMeshes[i] && entityMeshes[i]->quadCount > maxQuadsADraw)
      return "an entity has more quads than one draw may";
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

// The player's dice, segment and pointer, read by its input source.
namespace {
Dice* playerDice = nullptr;
Segment* playerSegment = nullptr;
std::vector<MotionEvent> pendingMotions;  // this pass's motion events, in order
size_t nextMotionIndex = 0;
bool segmentFirstPass = false;
}  // namespace

// Finds a pointer position over an entity, if any is on screen.
static bool pointAtEntity(Dice& dice, Segment& s) {
  int start = dice.below(64 * 48);
  for (int k = 0; k < 64 * 48; ++k) {
    int cell = (start + k) % (64 * 48);
    mouseX = s.pointerX = (cell % 64) * 16 + 8;
    mouseY = s.pointerY = (cell / 64) * 16 + 8;
    if (pickEntity()) return true;
  }
  return false;
}

static uint16_t bit(int key) { return uint16_t(1u << key); }

// A click is a button held for one pass and let go in the next.
static Segment click(uint8_t button) {
  Segment s;
  s.buttons = button;
  s.passesLeft = 2;
  return s;
}

static Segment chooseSegment(Dice& dice) {
  Segment s;
  int roll = dice.below(100);
  const int arrows[4] = {KeyLeft, KeyRight, KeyUp, KeyDown};
  if (interactionMode == WalkMode) {
    if (roll < 20) return click(buttonLeftMask);  // start editing
    if (roll < 23) return click(buttonRightMask);
    if (roll < 28) {
      s.keys = bit(KeyPageUp + dice.below(2));  // raise or lower at the centre
      s.passesLeft = 1 + dice.below(6);
    } else {
      s.keys = bit(arrows[dice.below(4)]);
      if (roll < 45) s.keys = uint16_t(s.keys | bit(arrows[dice.below(4)]));
      s.mouseWalk = roll > 85;
      // Long straight walks reach the edge of the world and push against it.
      s.passesLeft = roll < 36 ? 150 + dice.below(250) : 5 + dice.below(60);
    }
    return s;
  }
  if (roll < 5) {
    s = click(buttonLeftMask);  // back to walking
    s.pointerX = mouseCentreX;
    s.pointerY = mouseCentreY;
    return s;
  }
  const int editKeys[9] = {KeyPageUp, KeyPageDown, KeyMinus, KeyZero, KeySpace, KeyLeft, KeyRight, KeyUp, KeyDown};
  s.keys = bit(editKeys[dice.below(9)]);
  if (roll < 30) s.keys = uint16_t(s.keys | bit(editKeys[dice.below(9)]));
  s.passesLeft = 1 + dice.below(12);
  s.pointerX = mouseX;
  s.pointerY = mouseY;
  if (roll < 50)
    pointAtEntity(dice, s);
  else if (roll < 80) {
    s.pointerX = dice.below(1024);
    s.pointerY = dice.below(768);
  }
  return s;
}

// The player's input source. While walking the pointer is held at the
// centre: a push is a motion away from it, and the warp the game answers
// with brings the motion back at once, within the same pass, as classic SDL
// on a quick X server reports it.
static void soakBegin(int* x, int* y, uint8_t* buttons) {
  Segment& seg = *playerSegment;
  pendingMotions.clear();
  nextMotionIndex = 0;
  *buttons = segmentFirstPass ? seg.buttons : 0;
  if (interactionMode == WalkMode) {
    *x = mouseCentreX;
    *y = mouseCentreY;
    if (seg.mouseWalk) {
      const int dx = playerDice->below(41) - 20, dy = playerDice->below(41) - 20;
      pendingMotions.push_back({mouseCentreX + dx, mouseCentreY + dy, dx, dy});
      *x = mouseCentreX + dx;
      *y = mouseCentreY + dy;
    }
  } else {
    *x = seg.pointerX;
    *y = seg.pointerY;
  }
}

static bool soakMotion(MotionEvent* m) {
  if (nextMotionIndex >= pendingMotions.size()) return false;
  *m = pendingMotions[nextMotionIndex++];
  return true;
}

static void soakWarp(int x, int y) {
  const MotionEvent& last = pendingMotions[nextMotionIndex - 1];
  if (last.x != x || last.y != y) pendingMotions.push_back({x, y, x - last.x, y - last.y});
}

static uint16_t soakKeys() { return playerSegment->keys; }

static const InputSource soakSource = {soakBegin, soakMotion, soakWarp, soakKeys};

SoakResult runSoak(uint64_t seed, long passes, long fullChecksEvery, Demo* record) {
  startSoakWorld();
  SoakResult result;
  Dice dice{seed};
  Segment seg;
  playerDice = &dice;
  playerSegment = &seg;
  inputSource = &soakSource;
  DemoPass capture;
  if (record) inputSource = recordingSource(&soakSource, &capture);
  int lastOriginX = originX, lastOriginZ = originZ, lastSeed = playerShapeSeed;
  // Each pass is the game's own pass, its frame making only its changes to the state.
  for (long pass = 0; pass < passes; ++pass) {
    segmentFirstPass = seg.passesLeft <= 0;
    if (segmentFirstPass) seg = chooseSegment(dice);
    const int modeBefore = interactionMode;
    runPass(advanceFrameState);
    if (record) {
      capture.digest = worldDigest();
      record->passes.push_back(capture);
    }
    --seg.passesLeft;
    if (flashActive) ++result.flashes;
    if ((seg.keys & (bit(KeyPageUp) | bit(KeyPageDown))) ||
        (modeBefore == EditMode && (seg.keys & bit(KeySpace)) && selectedEntity == nullptr))
      ++result.edits;
    if (selectedEntity && interactionMode != WalkMode) ++result.selections;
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
  inputSource = nullptr;
  result.digest = worldDigest();
  return result;
}
