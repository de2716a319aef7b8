// The render thread at the GL seam: frames drawn on it make the same GL
// calls, in the same order, and leave the same world as frames drawn on the
// main thread, with the context handed over once each way per frame and GL
// never called from a thread that does not hold it. The frame's effects on
// the world are over before it is handed over: the world read while the
// frame is still being drawn is the world it leaves. The test command also
// runs this under ThreadSanitizer, which checks the handover itself and that
// the drawing writes nothing the main thread reads meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameState.h"
#include "demo/stateDigest.h"
#include "random/mtrand.h"
#include "render/frame.h"
#include "render/renderThread.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "sim/motion.h"
#include "tests/seam/glRecorder.h"
#include "tests/seam/glxStandIn.h"
#include "tests/unit/sim/worldFixture.h"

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

}  // namespace
