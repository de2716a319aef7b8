// The deferred frame order shows the same pictures as the strict one, each
// one pass later at most. The real game's start-up and loop steps run twice
// on Mesa, each time in a fresh process (the order is chosen once per
// process): once with QUARROW_STRICT_FRAMES=1, once with the default order.
// Each process reads back what the window shows (from the X server) at two
// moments of every pass: after the loop's sleep, and after presentFrame.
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
  std::vector<uint64_t> afterSleep, presented;
};

// The game's start-up and `passes` passes of its loop, without input (no
// input source: the pointer of the shared display cannot steer either run).
// The child writes what it saw to `fd`.
void runChild(const char* strictSetting, int fd) {
  setenv("QUARROW_STRICT_FRAMES", strictSetting, 1);
  SDL_Init(0);
  if (!initGame()) _exit(3);
  inputSource = nullptr;
  buildBackdropTexture();
  generateFirstSector();
  std::vector<uint64_t> out;
  out.push_back(strictFrameOrder() ? 1 : 0);
  for (int i = 0; i < passes; ++i) {
    // The loop of runGame, step for step.
    runPass(renderFrame);
    SDL_Delay(50);
    out.push_back(shownPicture());
    presentFrame();
    out.push_back(shownPicture());
  }
  SDL_Quit();
  const ssize_t size = ssize_t(out.size() * sizeof out[0]);
  _exit(write(fd, out.data(), size_t(size)) == size ? 0 : 4);
}

bool runInChild(const char* strictSetting, ShownPictures* run) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    runChild(strictSetting, fds[1]);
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
  run->strict = in[0] == 1;
  for (int i = 0; i < passes; ++i) {
    run->afterSleep.push_back(in[size_t(1 + 2 * i)]);
    run->presented.push_back(in[size_t(2 + 2 * i)]);
  }
  return true;
}

TEST(FrameOrder, DeferredPresentsTheStrictPicturesOnePassLater) {
  if (usableCores() <= 1) GTEST_SKIP() << "a single usable core always takes the strict order";
  ShownPictures strict, deferred;
  ASSERT_TRUE(runInChild("1", &strict)) << "the strict run did not complete";
  ASSERT_TRUE(runInChild("0", &deferred)) << "the deferred run did not complete";
  ASSERT_TRUE(strict.strict);
  ASSERT_FALSE(deferred.strict);

  // The pictures move: comparing them says something.
  EXPECT_GE(std::set<uint64_t>(strict.presented.begin(), strict.presented.end()).size(), size_t(passes / 2));
  for (int i = 0; i < passes; ++i) {
    // Once presented, a pass shows the same picture in both orders.
    EXPECT_EQ(deferred.presented[size_t(i)], strict.presented[size_t(i)]) << "pass " << i + 1;
    // Strict: the frame is on screen before the sleep begins.
    EXPECT_EQ(strict.afterSleep[size_t(i)], strict.presented[size_t(i)]) << "pass " << i + 1;
    // Deferred: through the sleep the screen still shows the pass before.
    if (i > 0) {
      EXPECT_EQ(deferred.afterSleep[size_t(i)], deferred.presented[size_t(i - 1)]) << "pass " << i + 1;
    }
  }
}

}  // namespace
