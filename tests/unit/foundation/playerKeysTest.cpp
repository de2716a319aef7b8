// What the game does between passes with the player's requests: the help
// toggles, notices last their wall time, a screenshot or the pause asks the
// next frame for its picture, and a timedemo ignores the keys but still
// shows the close hint. (The fonts come from the folder the start-up tests
// set up, through the stand-in font library.)
#include <gtest/gtest.h>

#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app/gameState.h"
#include "app/playerKeys.h"
#include "app/world.h"
#include "input/requests.h"
#include "render/overlay.h"
#include "tests/seam/glRecorder.h"

namespace {

// The notices' clock, stepped by the tests instead of waited for.
double clockNow = 1000;
double steppedClock() { return clockNow; }

struct PlayerKeys : ::testing::Test {
  void SetUp() override {
    glRecorder::reset();
    TTF_Init();
    setStateDefaults();
    takeRequests();
    clockNow = 1000;
    setNoticeClock(steppedClock);
    startPlayerKeys(true);
  }
  void TearDown() override {
    stopPlayerKeys();
    setNoticeClock(nullptr);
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
  clockNow += 0.6;
  planOverlays();
  EXPECT_EQ(overlayPlan.noticeCount, 0);
  EXPECT_EQ(glRecorder::texture(texture), nullptr);  // freed with the notice
}

// Each notice stays to the end of its time and no longer, as the player is
// told: "Press Escape to quit" three seconds after a close request, "Saved"
// (or "Not saved") two seconds after the screenshot, the recording's stop
// about four. Each is shown through the game's own path and looked at a
// millisecond before its time is up and a millisecond after.
TEST_F(PlayerKeys, EachNoticeLastsItsOwnSeconds) {
  char folder[] = "/tmp/quarrow-notices-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string pictures = folder;
  const char* wasPictures = std::getenv("XDG_PICTURES_DIR");
  const std::string keptPictures = wasPictures != nullptr ? wasPictures : "";
  const struct {
    const char* name;
    std::string folder;  // where a screenshot goes; empty: no screenshot
    unsigned request;    // asked for before the frame, or 0
    const char* text;    // the start of the notice's text
    double seconds;
  } cases[] = {
      {"close hint", "", RequestClose, "Press Escape to quit", 3},
      {"screenshot saved", pictures, RequestScreenshot, "Saved quarrow-", 2},
      {"screenshot not saved", pictures + "/missing", RequestScreenshot, "Not saved: quarrow-", 2},
      {"recording stopped", "", 0, "Recording stopped: ", 4},
  };
  for (const auto& c : cases) {
    stopPlayerKeys();
    TTF_Quit();
    glRecorder::reset();
    TTF_Init();
    startPlayerKeys(true);
    clockNow = 1000;
    if (!c.folder.empty()) setenv("XDG_PICTURES_DIR", c.folder.c_str(), 1);
    if (c.request != 0) noteRequest(PlayerRequest(c.request));
    planOverlays();
    if (c.request == RequestScreenshot) {
      drawOverlays(planOverlayFrame(interactionMode, screenWidth, screenHeight));  // the frame captures its picture
      volatile std::sig_atomic_t terminated = 0;
      ASSERT_TRUE(afterFrameShown(terminated)) << c.name;
    } else if (c.request == 0) {
      showNotice("Recording stopped: No space left on device", recordingNoticeSeconds, true);
    }
    const double shownAt = clockNow;
    clockNow = shownAt + c.seconds - 0.001;
    planOverlays();
    EXPECT_EQ(overlayPlan.noticeCount, 1) << c.name;
    const std::vector<std::string>& texts = glRecorder::renderedTexts();
    const bool named =
        std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(c.text, 0) == 0; });
    EXPECT_TRUE(named) << c.name;
    clockNow = shownAt + c.seconds + 0.001;
    planOverlays();
    EXPECT_EQ(overlayPlan.noticeCount, 0) << c.name;
  }
  if (wasPictures != nullptr)
    setenv("XDG_PICTURES_DIR", keptPictures.c_str(), 1);
  else
    unsetenv("XDG_PICTURES_DIR");
  std::system(("rm -rf '" + pictures + "'").c_str());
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
