// The render thread at the GL seam: frames drawn on it make the same GL
// calls, in the same order, and leave the same world as frames drawn on the
// main thread, with the context handed over once each way per frame and GL
// never called from a thread that does not hold it. The frame's effects on
// the world are over before it is handed over: the world read while the
// frame is still being drawn is the world it leaves. The test command also
// runs this under ThreadSanitizer, which checks the handover itself and that
// the drawing writes nothing the main thread reads meanwhile, and that it
// reads nothing but its plan and the meshes while the main thread goes on.
#include <gtest/gtest.h>

#include <SDL/SDL_ttf.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "app/options.h"
#include "app/playerKeys.h"
#include "demo/session.h"
#include "demo/stateDigest.h"
#include "input/requests.h"
#include "random/mtrand.h"
#include "render/frame.h"
#include "render/levelText.h"
#include "render/overlay.h"
#include "render/renderThread.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "sim/motion.h"
#include "tests/seam/glRecorder.h"
#include "tests/seam/glxStandIn.h"
#include "tests/unit/sim/worldFixture.h"

// The few SDL calls of the player's keys outside the stand-ins of tests/seam:
// the pause's and a font's failure, neither of which the loop below meets
// (no pause is asked for, every font opens). Only there to link; a call fails the test.
int SDL_ShowCursor(int) {
  ADD_FAILURE() << "SDL_ShowCursor: the pause ran";
  return 0;
}
void SDL_Delay(Uint32) { ADD_FAILURE() << "SDL_Delay: the pause ran"; }
char* SDL_GetError(void) {
  ADD_FAILURE() << "SDL_GetError: a font did not open";
  static char none[] = "";
  return none;
}

namespace {

struct Played {
  std::vector<std::string> calls;  // every GL call with its arguments
  std::vector<uint64_t> digests;   // the world after each pass
  std::vector<uint64_t> whileOut;  // the world read right after renderFrame, before presentFrame
};

std::string describe(const glRecorder::Call& call) {
  std::string text = call.name;
  for (double a : call.args) text += " " + std::to_string(a);
  return text;
}

// Passes from one start: walking, then editing with the cursor over the
// land, then an object selected, so that the frame's highlight, the jitter
// and the cursor marker all change the state between draws.
Played play(bool onRenderThread) {
  world::reset();
  world::buildLand(1.5f);
  world::placeEntity(3, 0, 10, -6);
  world::placeEntity(7, 1, -20, 14);
  if (cursorMesh == nullptr) createCursorMarker();
  MTRand_int32::seedValue(20261222);
  shake = 6;
  framePhase = 0;
  cursorDrawX = cursorDrawY = cursorDrawZ = 0;
  glRecorder::reset();
  // Textures of earlier tests in this process are gone with the reset.
  textTexture = backdropTexture = 0;
  glxStandIn::offerContext();
  chooseRenderThread(onRenderThread);
  Played run;
  for (int pass = 0; pass < 12; ++pass) {
    if (pass == 4) {
      interactionMode = EditMode;
      cursorRow = cursorCol = 50;
      cursorVertex = terrainGrid[50][50];
    }
    if (pass == 8) {
      cursorVertex = nullptr;
      selectedEntity = entities[3];
    }
    velocityX = float(pass % 3);
    updateWorld();
    renderFrame();
    run.whileOut.push_back(worldDigest());
    presentFrame();
    run.digests.push_back(worldDigest());
  }
  for (const glRecorder::Call& call : glRecorder::calls()) run.calls.push_back(describe(call));
  EXPECT_TRUE(glRecorder::anomalies().empty()) << glRecorder::anomalies().front();
  glxStandIn::withdrawContext();
  chooseRenderThread(false);
  return run;
}

TEST(RenderThread, DrawsTheSameFramesAsTheMainThread) {
  if (strictFrameOrder()) GTEST_SKIP() << "frames are strict here (one core, or QUARROW_STRICT_FRAMES=1)";
  const Played here = play(false);
  EXPECT_EQ(glxStandIn::contextHandovers(), 0);
  const Played threaded = play(true);
  ASSERT_TRUE(renderThreadUsed());
  // Taken by the render thread, then back by the main thread, every frame.
  EXPECT_EQ(glxStandIn::contextHandovers(), 2 * 12);
  EXPECT_EQ(threaded.digests, here.digests);
  EXPECT_EQ(threaded.whileOut, threaded.digests);
  EXPECT_EQ(here.whileOut, here.digests);
  ASSERT_EQ(threaded.calls.size(), here.calls.size());
  for (size_t i = 0; i < here.calls.size(); ++i) ASSERT_EQ(threaded.calls[i], here.calls[i]) << "call " << i;
  // Both runs went through the swap once a pass.
  size_t swaps = 0;
  for (const std::string& c : here.calls) swaps += c == "SDL_GL_SwapBuffers";
  EXPECT_EQ(swaps, 12u);
}

// A folder of its own for one run of the loop below: the help's font file
// (its bytes do not matter to the stand-in font library), the recording
// and the screenshot, removed again at the end.
struct RunFolder {
  std::string path, before;
  RunFolder() {
    char name[] = "/tmp/quarrow-frames-XXXXXX";
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) before = here;
    if (mkdtemp(name) != nullptr) path = name;
    std::ofstream(path + "/DejaVuSans-Bold.ttf").put('\0');
    setenv("XDG_PICTURES_DIR", path.c_str(), 1);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~RunFolder() {
    EXPECT_EQ(chdir(before.c_str()), 0);
    unsetenv("XDG_PICTURES_DIR");
    std::system(("rm -rf '" + path + "'").c_str());
  }
  std::vector<std::string> screenshots() const {
    std::vector<std::string> found;
    FILE* list = popen(("ls '" + path + "' | grep '^quarrow-.*\\.png$'").c_str(), "r");
    char line[512];
    while (list != nullptr && std::fgets(line, sizeof line, list) != nullptr) found.push_back(line);
    if (list != nullptr) pclose(list);
    return found;
  }
};

// What a run of the game's loop left.
struct Looped {
  std::vector<uint64_t> digests;   // the world after each pass
  std::string recording;           // the demo file it recorded
  size_t screenshots = 0;          // PNG files saved
  std::vector<std::string> calls;  // every GL call, for the checks below
  bool newLevelText = false;       // "Level : 1" was rendered at the level-up
  bool helpPlanned = false;        // the help showed from pass 5 on
  int noticesPlanned = 0;          // notices shown in pass 8's frame
};

// Values the main thread writes into the live globals the drawing once read,
// while a frame is out; put back once the frame is done. A frame that read
// any of them instead of its plan would draw with these (and ThreadSanitizer
// would see the reads race with the writes).
const unsigned scribbledTexture = 0xDEAD;
const int scribbledSize = 77;

struct LiveGlobals {
  int mode, width, height;
  unsigned text, backdrop;
  uint16_t textW, textH;
  OverlayPlan overlays;
  void save() {
    mode = interactionMode, width = screenWidth, height = screenHeight;
    text = textTexture, backdrop = backdropTexture, textW = textWidth, textH = textHeight;
    overlays = overlayPlan;
  }
  static void scribble() {
    interactionMode = ObjectMode;
    screenWidth = screenHeight = scribbledSize;
    textTexture = backdropTexture = scribbledTexture;
    textWidth = textHeight = uint16_t(scribbledSize);
    overlayPlan = OverlayPlan();
  }
  void restore() const {
    interactionMode = mode, screenWidth = width, screenHeight = height;
    textTexture = text, backdropTexture = backdrop, textWidth = textW, textHeight = textH;
    overlayPlan = overlays;
  }
};

// The game's loop as app/game.cpp runs it, a recording under way: the pass
// (here its world update), what shows over the scene, the frame handed over,
// then, while it is out, the recording's pass, a notice and the scribbles,
// then the swap and what follows a shown frame. Across it: a level-up (a new
// level text image) in pass 3, the help toggled in pass 5, a notice while
// pass 7's frame is out, and a screenshot in pass 9.
Looped loop(bool onRenderThread) {
  RunFolder folder;
  world::reset();
  world::buildLand(1.5f);
  world::placeEntity(3, 0, 10, -6);
  if (cursorMesh == nullptr) createCursorMarker();
  MTRand_int32::seedValue(20261229);
  shake = 4;
  framePhase = 0;
  glRecorder::reset();
  textTexture = backdropTexture = 0;
  TTF_Init();
  font = TTF_OpenFont("SCRIPTBL.TTF", 60);
  showLevelText = setLevelText;
  setLevelText("Level : ", textColour);
  takeRequests();
  startPlayerKeys(true);
  GameOptions options;
  options.mode = GameOptions::Record;
  options.demoPath = folder.path + "/frames.demo";
  DemoSession session(options);
  EXPECT_TRUE(session.prepare());
  glxStandIn::offerContext();
  chooseRenderThread(onRenderThread);
  const volatile std::sig_atomic_t notTerminated = 0;
  Looped run;
  LiveGlobals live;
  for (int pass = 1; pass <= 10; ++pass) {
    if (pass == 3) world::placeEntity(9, 1, 0, 0);  // a goal under the player
    if (pass == 5) noteRequest(RequestHelp);
    if (pass == 9) noteRequest(RequestScreenshot);
    velocityX = float(pass % 2);
    updateWorld();
    planOverlays();
    renderFrame();
    EXPECT_TRUE(session.recordPass().empty()) << "pass " << pass;
    if (pass == 7) showNotice("Recording stopped: no space left", recordingNoticeSeconds, true);
    live.save();
    LiveGlobals::scribble();
    presentFrame();
    live.restore();
    EXPECT_TRUE(afterFrameShown(notTerminated)) << "pass " << pass;
    run.digests.push_back(worldDigest());
    if (pass == 5) run.helpPlanned = overlayPlan.help != nullptr;
    if (pass == 8) run.noticesPlanned = overlayPlan.noticeCount;
  }
  EXPECT_EQ(level, 1);
  EXPECT_EQ(session.finishRecording(), 0);
  std::ifstream recorded(options.demoPath);
  std::stringstream text;
  text << recorded.rdbuf();
  run.recording = text.str();
  run.screenshots = folder.screenshots().size();
  for (const std::string& t : glRecorder::renderedTexts()) run.newLevelText = run.newLevelText || t == "Level : 1";
  for (const glRecorder::Call& call : glRecorder::calls()) run.calls.push_back(describe(call));
  EXPECT_TRUE(glRecorder::anomalies().empty()) << glRecorder::anomalies().front();
  glxStandIn::withdrawContext();
  chooseRenderThread(false);
  stopPlayerKeys();
  TTF_CloseFont(font);
  font = nullptr;
  TTF_Quit();
  showLevelText = nullptr;
  return run;
}

bool anyCall(const std::vector<std::string>& calls, const std::string& prefix) {
  for (const std::string& c : calls) {
    if (c.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

TEST(RenderThread, FramesDrawnWhileTheMainThreadGoesOnReadOnlyTheirPlan) {
  if (strictFrameOrder()) GTEST_SKIP() << "frames are strict here (one core, or QUARROW_STRICT_FRAMES=1)";
  const Looped here = loop(false);
  const Looped threaded = loop(true);
  ASSERT_TRUE(renderThreadUsed());
  EXPECT_EQ(threaded.digests, here.digests);
  // The same recording, pass for pass, and each pass's digest the world's.
  EXPECT_EQ(threaded.recording, here.recording);
  EXPECT_NE(threaded.recording.find("end 10 "), std::string::npos) << threaded.recording.substr(0, 200);
  // The screenshot was captured by its frame and saved once that was done.
  EXPECT_EQ(here.screenshots, 1u);
  EXPECT_EQ(threaded.screenshots, 1u);
  for (const Looped* run : {&here, &threaded}) {
    const char* which = run == &here ? "main thread" : "render thread";
    EXPECT_TRUE(run->newLevelText) << which;
    EXPECT_TRUE(run->helpPlanned) << which;
    EXPECT_EQ(run->noticesPlanned, 1) << which;
    EXPECT_TRUE(anyCall(run->calls, "glReadPixels 0.000000 0.000000 1024.000000 768.000000")) << which;
    // Drawn at the window's own size, with the textures of the plan.
    EXPECT_TRUE(anyCall(run->calls, "glOrtho 0.000000 1024.000000 0.000000 768.000000")) << which;
    EXPECT_FALSE(anyCall(run->calls, "glOrtho 0.000000 77.000000")) << which;
    EXPECT_FALSE(anyCall(run->calls, "glBindTexture 3553.000000 57005.000000")) << which;
    EXPECT_FALSE(anyCall(run->calls, "glReadPixels 0.000000 0.000000 77.000000")) << which;
  }
}

}  // namespace
