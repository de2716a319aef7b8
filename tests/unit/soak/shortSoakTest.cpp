#include <gtest/gtest.h>

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "input/translate.h"
#include "sim/motion.h"
#include "tests/soak/harness.h"

// A few thousand passes of the seeded player: walking across sector
// rebuilds, editing, selecting and moving objects, new shapes, goals.
TEST(ShortSoak, WorldStaysConsistentThroughRandomPlay) {
  SoakResult r = runSoak(20261222, 20000, 50);
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.passes, 20000);
  EXPECT_GT(r.rebuilds, 20);
  EXPECT_GT(r.edits, 50);
  EXPECT_GT(r.reshapes, 0);
  EXPECT_GT(r.selections, 0);
  EXPECT_GT(r.maxLevel, 0);
  // Lightning runs in every pass: 20000 passes at 1 in 700 bring some flashes.
  EXPECT_GT(r.flashes, 0);
}

TEST(ShortSoak, EscapeEndsTheRun) {
  startSoakWorld();
  // The scripted player never presses Escape, so a 1 here could only come from this press.
  ASSERT_EQ(quitRequested, 0);
  pushInts(inputQueue, InKeyEscape, 0);
  translateInput();
  updateWorld();
  EXPECT_EQ(quitRequested, 1);
}
