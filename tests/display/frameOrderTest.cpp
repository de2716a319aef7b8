// The deferred frame order shows the same pictures as the strict one, each
// one pass later at most, and so does the render thread. The real game's
// start-up and loop steps run on Mesa in a fresh process per order (the
// order is chosen once per process): QUARROW_STRICT_FRAMES=1, the default,
// and QUARROW_RENDER_THREAD=1. Each process reads back what the window shows
// (from the X server) at two moments of every pass: once the sleep is over
// and the frame is back from the render thread (if it went there), and
// after presentFrame.
// Run from a folder holding "SCRIPTBL.TTF", as the game is.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/game.h"
#include "app/pass.h"
#include "app/world.h"
#include "input/inputSource.h"
#include "render/backdrop.h"
#include "render/drawPool.h"
#include "render/frame.h"
#include "render/renderThread.h"

namespace {

const int width = 1024, height = 768;
const int passes = 40;  // the camera eases down all along: every picture is another one

// 64-bit FNV-1a of what the window shows, read from the X server (GL's
// front buffer under Mesa's software renderer is not the window's content).
uint64_t shownPicture() {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWMInfo(&wm) != 1) return 0;
  wm.info.x11.lock_func();
  XImage* image = XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
  wm.info.x11.unlock_func();
  if (image == nullptr) return 0;
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFFul;
      for (int k = 0; k < 3; ++k) h = (h ^ ((pixel >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
  }
  XDestroyImage(image);
  return h;
}

// What one process saw: the order it ran in, and per pass the picture on
// screen once the sleep is over and once the frame is presented.
struct ShownPictures {
  bool strict = false;
  bool threaded = false;  // frames went to the render thread
  std::vector<uint64_t> afterSleep, presented;
};

// The game's start-up and `passes` passes of its loop, without input (no
// input source: the pointer of the shared display cannot steer either run).
// The child writes what it saw to `fd`.
void runChild(const char* strictSetting, const char* threadSetting, int fd) {
  setenv("QUARROW_STRICT_FRAMES", strictSetting, 1);
  setenv("QUARROW_RENDER_THREAD", threadSetting, 1);
  if (!startWindowedGame()) _exit(3);
  inputSource = nullptr;
  std::vector<uint64_t> out;
  for (int i = 0; i < passes; ++i) {
    // The loop of runGame, step for step.
    runPass(renderFrame);
    SDL_Delay(50);
    // The window is not read while a frame is out: only one thread at a
    // time may use the X connection.
    finishFrameOnRenderThread();
    out.push_back(shownPicture());
    presentFrame();
    out.push_back(shownPicture());
  }
  out.insert(out.begin(), uint64_t(strictFrameOrder()) | uint64_t(renderThreadUsed()) << 1);
  SDL_Quit();
  const ssize_t size = ssize_t(out.size() * sizeof out[0]);
  _exit(write(fd, out.data(), size_t(size)) == size ? 0 : 4);
}

bool runInChild(const char* strictSetting, const char* threadSetting, ShownPictures* run) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    runChild(strictSetting, threadSetting, fds[1]);
  }
  close(fds[1]);
  std::vector<uint64_t> in(1 + 2 * passes);
  size_t got = 0;
  const size_t want = in.size() * sizeof in[0];
  while (got < want) {
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(in.data()) + got, want - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != want || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  run->strict = (in[0] & 1) != 0;
  run->threaded = (in[0] & 2) != 0;
  for (int i = 0; i < passes; ++i) {
    run->afterSleep.push_back(in[size_t(1 + 2 * i)]);
    run->presented.push_back(in[size_t(2 + 2 * i)]);
  }
  return true;
}

TEST(FrameOrder, DeferredAndThreadedPresentTheStrictPicturesOnePassLater) {
  if (usableCores() <= 1) GTEST_SKIP() << "a single usable core always takes the strict order";
  ShownPictures strict, deferred, threaded;
  ASSERT_TRUE(runInChild("1", "0", &strict)) << "the strict run did not complete";
  ASSERT_TRUE(runInChild("0", "0", &deferred)) << "the deferred run did not complete";
  ASSERT_TRUE(runInChild("0", "1", &threaded)) << "the run with the render thread did not complete";
  ASSERT_TRUE(strict.strict);
  ASSERT_FALSE(deferred.strict);
  ASSERT_FALSE(threaded.strict);
  ASSERT_FALSE(deferred.threaded);
  ASSERT_TRUE(threaded.threaded) << "no frame went to the render thread";

  // The pictures move: comparing them says something.
  EXPECT_GE(std::set<uint64_t>(strict.presented.begin(), strict.presented.end()).size(), size_t(passes / 2));
  for (int i = 0; i < passes; ++i) {
    // Strict: the frame is on screen before the sleep begins.
    EXPECT_EQ(strict.afterSleep[size_t(i)], strict.presented[size_t(i)]) << "pass " << i + 1;
    const struct {
      const char* name;
      const ShownPictures& run;
    } laterOrders[] = {{"deferred", deferred}, {"render thread", threaded}};
    for (const auto& order : laterOrders) {
      // Once presented, a pass shows the same picture as in the strict order.
      EXPECT_EQ(order.run.presented[size_t(i)], strict.presented[size_t(i)]) << order.name << ", pass " << i + 1;
      // Through the sleep the screen still shows the pass before.
      if (i > 0) {
        EXPECT_EQ(order.run.afterSleep[size_t(i)], order.run.presented[size_t(i - 1)])
            << order.name << ", pass " << i + 1;
      }
    }
  }
}

}  // namespace
