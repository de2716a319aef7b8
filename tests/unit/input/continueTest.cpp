// A game continued in a fresh process takes up its input where the saved
// one left it: a walk through the classic-SDL stand-in (whose warps bring
// their motion at the next pump) is saved with a warp back to the centre
// still on its way and a button held, and continued with a fresh source:
// the same warps are asked for and the same worlds follow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "demo/save.h"
#include "demo/stateDigest.h"
#include "input/inputSource.h"
#include "input/sdlSource.h"
#include "render/frameState.h"
#include "tests/seam/sdlInput.h"

namespace {

const int savedAfter = 5, lastPass = 14;

// What the player does before each pass (1-based): walk by pushing the
// pointer, hold the right button across the save (a new shape, once), let
// it go, push again.
void playerBefore(int pass) {
  switch (pass) {
    case 2:
      sdlInput::movePointer(540, 400);
      break;
    case 4:
      sdlInput::holdButtons(SDL_BUTTON_RMASK);
      break;
    case 5:
      sdlInput::movePointer(500, 370);
      break;
    case 8:
      sdlInput::holdButtons(0);
      break;
    case 10:
      sdlInput::movePointer(530, 384);
      break;
    case 12:
      sdlInput::holdButtons(SDL_BUTTON_RMASK);
      break;
    default:
      break;
  }
}

std::vector<sdlInput::Warp> warpsFrom(size_t first) {
  const std::vector<sdlInput::Warp>& all = sdlInput::warps();
  return std::vector<sdlInput::Warp>(all.begin() + long(std::min(first, all.size())), all.end());
}

bool operator==(const sdlInput::Warp& a, const sdlInput::Warp& b) { return a.x == b.x && a.y == b.y; }

TEST(ContinuedInput, TakesUpAPendingWarpAndAHeldButton) {
  startWorldHeadless();
  sdlInput::reset();
  startSdlInput();
  inputSource = sdlInputSource();
  std::string bytes, error;
  size_t warpsAtSave = 0;
  std::vector<uint64_t> unbroken;
  for (int pass = 1; pass <= lastPass; ++pass) {
    playerBefore(pass);
    runPass(advanceFrameState);
    unbroken.push_back(worldDigest());
    if (pass == savedAfter) {
      SavePointer pointer;
      sdlPointerForSave(&pointer.x, &pointer.y, &pointer.warpPending);
      // The premise: the save falls where a warp is on its way and a button held.
      ASSERT_TRUE(pointer.warpPending);
      ASSERT_EQ(buttonWasUp, 0);
      ASSERT_EQ(interactionMode, WalkMode);
      ASSERT_TRUE(takeSave(pointer, &bytes, &error)) << error;
      warpsAtSave = sdlInput::warps().size();
    }
  }
  const std::vector<sdlInput::Warp> laterWarps = warpsFrom(warpsAtSave);
  ASSERT_FALSE(laterWarps.empty());

  // A fresh source, the pointer wherever the new window left it, the
  // player still holding the button.
  sdlInput::reset();
  startSdlInput();
  inputSource = sdlInputSource();
  sdlInput::movePointer(100, 700);
  sdlInput::holdButtons(SDL_BUTTON_RMASK);
  SavePointer pointer;
  ASSERT_EQ(restoreSave(bytes, &pointer, &error), SaveStatus::Ok) << error;
  resumeSdlPointer(pointer.x, pointer.y, pointer.warpPending, [](unsigned) {});
  // The pointer went where the save says, and the pending warp was asked again.
  const std::vector<sdlInput::Warp> resumeWarps = warpsFrom(0);
  ASSERT_EQ(resumeWarps.size(), 2u);
  EXPECT_TRUE(resumeWarps[0] == (sdlInput::Warp{pointer.x, pointer.y}));
  EXPECT_TRUE(resumeWarps[1] == (sdlInput::Warp{mouseCentreX, mouseCentreY}));
  EXPECT_EQ(sdlInput::pointerX(), mouseCentreX);
  for (int pass = savedAfter + 1; pass <= lastPass; ++pass) {
    playerBefore(pass);
    runPass(advanceFrameState);
    ASSERT_EQ(worldDigest(), unbroken[size_t(pass - 1)]) << "pass " << pass;
  }
  const std::vector<sdlInput::Warp> continuedWarps = warpsFrom(2);
  ASSERT_EQ(continuedWarps.size(), laterWarps.size());
  for (size_t i = 0; i < laterWarps.size(); ++i)
    EXPECT_TRUE(continuedWarps[i] == laterWarps[i])
        << "warp " << i << ": " << continuedWarps[i].x << "," << continuedWarps[i].y;
  inputSource = nullptr;
}

}  // namespace
