// Runs the game with its own options (a demo played with --timedemo, most
// usefully, with or without --calm) and screens every frame it draws for
// flashing (tests/tools/flashAnalyser.h): a screening tool, not a certified
// test. Each frame is read from GL just before its swap, in the strict
// frame order, so that frame N is pass N's picture.
//   flash-screen [--must-pass] [--trace] [--frames FIRST-LAST DIR] GAME-OPTIONS...
// --must-pass: exit 5 when the picture fails (after the game's own status).
// --trace: prints, for each frame, how many pixels made a general transition.
// --frames: also writes frames FIRST to LAST (from 0) into DIR as PPM files.
// Prints one line of figures.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/options.h"
#include "tests/display/drawnPixels.h"
#include "tests/tools/flashAnalyser.h"

namespace {

const int width = 1024, height = 768;
std::unique_ptr<FlashAnalyser> analyser;
long frame = 0;
long firstSaved = -1, lastSaved = -1;
bool trace = false;
std::string saveFolder;

// The framebuffer the game drew into (tests/display/drawnPixels.h); the
// errors a read of it may leave are cleared, not left to the game's checks.
std::vector<uint8_t> drawnPixels() {
  std::vector<uint8_t> pixels = ::drawnPixels(width, height);
  while (glGetError() != GL_NO_ERROR) {
  }
  return pixels;
}

void savePicture(const std::vector<uint8_t>& pixels, long n) {
  char name[64];
  std::snprintf(name, sizeof name, "/frame-%05ld.ppm", n);
  FILE* f = std::fopen((saveFolder + name).c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; --y) std::fwrite(&pixels[size_t(y) * width * 3], 1, size_t(width) * 3, f);
  std::fclose(f);
}

}  // namespace

void SDL_GL_SwapBuffers(void) {
  static auto real = reinterpret_cast<void (*)(void)>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  const std::vector<uint8_t> pixels = drawnPixels();
  if (SDL_GetVideoSurface() != nullptr && SDL_GetVideoSurface()->w == width) {
    analyser->addFrame(pixels.data());
    if (frame >= firstSaved && frame <= lastSaved) savePicture(pixels, frame);
    if (trace) std::printf("frame %ld changing %ld\n", frame, analyser->figures().lastChanging);
    ++frame;
  }
  real();
}

int main(int argc, char** argv) {
  bool mustPass = false;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--must-pass") == 0) {
      mustPass = true;
    } else if (std::strcmp(argv[first], "--trace") == 0) {
      trace = true;
    } else if (std::strcmp(argv[first], "--frames") == 0 && first + 2 < argc) {
      if (std::sscanf(argv[first + 1], "%ld-%ld", &firstSaved, &lastSaved) != 2) {
        std::fprintf(stderr, "flash-screen: --frames FIRST-LAST DIR\n");
        return 2;
      }
      saveFolder = argv[first + 2];
      first += 2;
    } else {
      break;
    }
  }
  // Frame N is then pass N's picture, read before its swap.
  setenv("QUARROW_STRICT_FRAMES", "1", 1);
  std::vector<char*> gameArgs = {argv[0]};
  for (int i = first; i < argc; ++i) gameArgs.push_back(argv[i]);
  GameOptions options;
  int status = parseOptions(int(gameArgs.size()), gameArgs.data(), &options);
  if (status >= 0) return status;
  analyser = std::make_unique<FlashAnalyser>(width, height);
  status = runGame(options);
  const FlashFigures& f = analyser->figures();
  std::printf(
      "flash-screen:%s%s frames %ld, failing frames %ld (first %ld), worst window share flashing too often: general "
      "%.4f, red %.4f; most general transitions of a pixel in a second %d; worst window share changing in one frame "
      "%.4f (frame %ld)\n",
      options.calm ? " calm" : " default", f.fails() ? " FAILS" : " passes", f.frames, f.failingFrames,
      f.firstFailingFrame, f.worstGeneralShare, f.worstRedShare, f.mostTransitionsInASecond, f.worstChangeShare,
      f.worstChangeFrame);
  if (status != 0) return status;
  if (f.frames == 0) {
    std::fprintf(stderr, "flash-screen: no frame was drawn\n");
    return 6;
  }
  return mustPass && f.fails() ? 5 : 0;
}
