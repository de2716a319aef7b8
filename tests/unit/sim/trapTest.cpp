// Walks through the real loop, from start-up, with held arrow keys: the
// player who ends up inside an obstacle must be able to walk out of it.
//
// Every pass is runPass(advanceFrameState), the game's own pass without a
// window; the input comes from a scripted source, one held-key mask per
// pass, with the pointer resting at the window centre. A pass is a tenth of
// a second of play, so "hold Left for 8 s" is 80 passes.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "demo/stateDigest.h"
#include "input/inputSource.h"
#include "render/frameState.h"
#include "shapes/entities.h"
#include "terrain/editStore.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

// One stretch of held keys.
struct Hold {
  uint16_t keys;
  int passes;
};

const uint16_t left = 1u << KeyLeft;
const uint16_t right = 1u << KeyRight;
const uint16_t up = 1u << KeyUp;
const uint16_t down = 1u << KeyDown;

// The scripted source: the pointer never leaves the centre. The first motion
// event of the game carries the pointer's whole position as its motion
// (classic SDL reports it so); after that the pointer does not move.
struct Script {
  std::vector<uint16_t> keys;  // one mask per pass
  size_t pass = 0;
  bool firstMotionSent = false;
  bool motionThisPass = false;
} script;

void scriptBegin(int* x, int* y, uint8_t* buttons) {
  *x = 512;
  *y = 384;
  *buttons = 0;
  script.motionThisPass = !script.firstMotionSent;
}
bool scriptMotion(MotionEvent* motion) {
  if (!script.motionThisPass) return false;
  script.motionThisPass = false;
  script.firstMotionSent = true;
  *motion = {512, 384, 512, 384};
  return true;
}
void scriptWarp(int, int) {}
uint16_t scriptKeys() {
  const uint16_t k = script.pass < script.keys.size() ? script.keys[script.pass] : 0;
  ++script.pass;
  return k;
}
const InputSource scripted = {scriptBegin, scriptMotion, scriptWarp, scriptKeys};

// The game as start-up leaves it, without a window. Other tests of this
// executable change the shared variables first, so everything start-up
// relies on is put back before the start-up steps run.
void startUp() {
  // Start-up smooths the land it starts on, and the store keeps every edit
  // for the life of the process: a start-up begins with an empty store.
  editStore.~TerrainEditStore();
  new (&editStore) TerrainEditStore();
  world::reset();
  setStateDefaults();
  flashActive = 0;
  framePhase = 0;
  buildPlayer();
  createCursorMarker();
  originX = originZ = 0;
  prevPlayerX = prevPlayerZ = 0;
  interactionMode = WalkMode;
  generateFirstSector();
  script = Script{};
  inputSource = &scripted;
}

struct Position {
  float x, z;
  bool operator==(const Position& o) const { return x == o.x && z == o.z; }
};

// Runs the holds through the real pass; the player's position after every pass.
std::vector<Position> walk(const std::vector<Hold>& holds) {
  for (const Hold& h : holds) script.keys.insert(script.keys.end(), size_t(h.passes), h.keys);
  std::vector<Position> track;
  for (size_t i = 0; i < script.keys.size(); ++i) {
    runPass(advanceFrameState);
    track.push_back({playerX, playerZ});
  }
  return track;
}

// How many different positions the player takes in passes [from, to).
int distinctPositions(const std::vector<Position>& track, int from, int to) {
  int n = 0;
  for (int i = from; i < to; ++i) n += (i == from || !(track[i] == track[i - 1])) ? 1 : 0;
  return n;
}

class Trap : public ::testing::Test {
protected:
  void TearDown() override {
    inputSource = nullptr;
    world::clearEntities();
  }
};

}  // namespace

// Every walk below starts from a fresh start-up, so start-up must give the
// same world however often it runs in one process.
TEST_F(Trap, StartUpGivesTheSameWorldEveryTime) {
  startUp();
  const uint64_t first = worldDigest();
  walk({{left, 30}, {up, 30}});
  ASSERT_NE(worldDigest(), first);
  startUp();
  EXPECT_EQ(worldDigest(), first);
}

// Whether every pass in [from, to) moved the player.
bool movesEveryPass(const std::vector<Position>& track, int from, int to) {
  return distinctPositions(track, from - 1, to) == to - from + 1;
}

// Whether the player stood still through the last `n` passes before `end`.
bool heldStill(const std::vector<Position>& track, int end, int n) {
  return distinctPositions(track, end - n, end) == 1;
}

// Left 8 s, Right 10 s, Up 10 s. The Left walk ends against an obstacle;
// Right takes the player away from it at once and for the whole walk, and
// the Up walk goes a long way before it meets the next one.
TEST_F(Trap, AfterTheLeftWalkTheLaterWalksGoOn) {
  startUp();
  const std::vector<Position> track = walk({{left, 80}, {right, 100}, {up, 100}});
  EXPECT_TRUE(heldStill(track, 80, 10));
  EXPECT_TRUE(movesEveryPass(track, 80, 180));
  EXPECT_TRUE(movesEveryPass(track, 180, 240));
}

// The way back is always open: the player walked in from there. Each walk
// ends held still at an obstacle (for Up after 65 passes or more, the
// player has sunk into it: every step of the old rule was undone there,
// the step back out included); the walk back then moves the player in
// every one of its passes.
TEST_F(Trap, TheWayBackIsAlwaysOpen) {
  struct BackCase {
    const char* name;
    std::vector<Hold> walkIn;
    uint16_t back;
  };
  const BackCase cases[] = {
      {"up 65", {{left, 80}, {right, 100}, {up, 65}}, down},
      {"up 70", {{left, 80}, {right, 100}, {up, 70}}, down},
      {"up 85", {{left, 80}, {right, 100}, {up, 85}}, down},
      {"up 100", {{left, 80}, {right, 100}, {up, 100}}, down},
      {"left 70", {{left, 70}}, right},
      {"left 80", {{left, 80}}, right},
      {"left 100", {{left, 100}}, right},
  };
  const int backPasses = 30;
  for (const BackCase& c : cases) {
    startUp();
    std::vector<Hold> holds = c.walkIn;
    holds.push_back({c.back, backPasses});
    const std::vector<Position> track = walk(holds);
    const int in = int(track.size()) - backPasses;
    EXPECT_TRUE(heldStill(track, in, 3)) << c.name;
    EXPECT_TRUE(movesEveryPass(track, in, in + backPasses)) << c.name;
  }
}
