// What the game does between passes with the player's requests: the help
// toggles, notices last their wall time, a screenshot or the pause asks the
// next frame for its picture, and a timedemo ignores the keys but still
// shows the close hint. (The fonts come from the folder the start-up tests
// set up, through the stand-in font library.)
#include <gtest/gtest.h>

#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/playerKeys.h"
#include "app/world.h"
#include "input/requests.h"
#include "render/overlay.h"
#include "tests/seam/glRecorder.h"

namespace {

struct PlayerKeys : ::testing::Test {
  void SetUp() override {
    glRecorder::reset();
    TTF_Init();
    setStateDefaults();
    takeRequests();
    startPlayerKeys(true);
  }
  void TearDown() override {
    stopPlayerKeys();
    TTF_Quit();
  }
  bool rendered(const std::string& text) {
    const std::vector<std::string>& texts = glRecorder::renderedTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(PlayerKeys, TheHelpTogglesAndTheCaptureIsAskedForByScreenshotAndPause) {
  planOverlays();
  EXPECT_EQ(overlayPlan.help, nullptr);  // hidden at start
  noteRequest(RequestHelp);
  planOverlays();
  ASSERT_NE(overlayPlan.help, nullptr);
  EXPECT_NE(overlayPlan.help[2].texture, 0u);
  EXPECT_EQ(overlayPlan.capture, nullptr);
  noteRequest(RequestHelp);
  planOverlays();
  EXPECT_EQ(overlayPlan.help, nullptr);
  for (PlayerRequest request : {RequestScreenshot, RequestPause}) {
    noteRequest(request);
    planOverlays();
    EXPECT_NE(overlayPlan.capture, nullptr) << request;
    planOverlays();
    EXPECT_EQ(overlayPlan.capture, nullptr) << request;
  }
}

TEST_F(PlayerKeys, NoticesLastTheirWallTimeAndAreNotDoubled) {
  showNotice("Saved quarrow-20261224-235959.png", 0.4);
  showNotice("Saved quarrow-20261224-235959.png", 0.4);
  planOverlays();
  ASSERT_EQ(overlayPlan.noticeCount, 1);
  EXPECT_TRUE(rendered("Saved quarrow-20261224-235959.png"));
  const unsigned texture = overlayPlan.notices[0].texture;
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  planOverlays();
  EXPECT_EQ(overlayPlan.noticeCount, 0);
  EXPECT_EQ(glRecorder::texture(texture), nullptr);  // freed with the notice
}

// A notice shown once the frame is planned (a recording's, while its frame
// is still being drawn on the render thread) comes with the next plan; what
// the planned frame reads stays as it was planned.
TEST_F(PlayerKeys, ANoticeShownAfterThePlanChangesNothingThePlanHolds) {
  showNotice("Press Escape to quit", 10);
  planOverlays();
  ASSERT_EQ(overlayPlan.noticeCount, 1);
  const OverlayImage planned = overlayPlan.notices[0];
  // Enough notices to make the list move its storage.
  for (int i = 0; i < 64; ++i) showNotice("Recording stopped: " + std::to_string(i), 10, true);
  ASSERT_EQ(overlayPlan.noticeCount, 1);
  EXPECT_EQ(overlayPlan.notices[0].texture, planned.texture);
  EXPECT_EQ(overlayPlan.notices[0].width, planned.width);
  EXPECT_EQ(overlayPlan.notices[0].height, planned.height);
  EXPECT_NE(glRecorder::texture(planned.texture), nullptr);
  planOverlays();
  EXPECT_EQ(overlayPlan.noticeCount, maxNoticesShown);  // the newest ones
}

TEST_F(PlayerKeys, ATimedemoIgnoresTheKeysButShowsTheCloseHint) {
  startPlayerKeys(false);
  noteRequest(RequestHelp);
  noteRequest(RequestScreenshot);
  noteRequest(RequestPause);
  noteRequest(RequestClose);
  planOverlays();
  EXPECT_EQ(overlayPlan.help, nullptr);
  EXPECT_EQ(overlayPlan.capture, nullptr);
  ASSERT_EQ(overlayPlan.noticeCount, 1);
  EXPECT_TRUE(rendered("Press Escape to quit"));
}

}  // namespace
