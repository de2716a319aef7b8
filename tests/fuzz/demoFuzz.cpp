// Fuzz target for the demo reader and for sampling's rules on what it
// reads: any bytes are either a demo that writes back to the same text, or
// refused with a reason; a demo read stays one when its last byte is cut
// off, with at most one pass less or more (a cut loses no more than the
// pass it fell in; a last line that does not read as a record is taken for
// a cut one, and may read as one once a byte shorter), unless no whole pass
// is left or that last line is refused.
//
// The passes of every demo read are fed through sampling (input/sampling.cpp,
// built here with the sanitizers), walking, and so is a pass of the most a
// demo may hold: 4096 motions of up to 32767 pixels either way, chosen by
// the input's bytes, from a collected motion up to the bound. Whatever a
// file the reader takes holds, sampling must stay defined (no signed
// overflow).
// Built with clang's libFuzzer by scripts/fuzz-demo.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/gameState.h"
#include "demo/demo.h"
#include "input/commandQueue.h"
#include "input/sampling.h"

namespace {

const DemoPass* fedPass = nullptr;
size_t nextMotion = 0;

void beginFedPass(int* x, int* y, uint8_t* buttons) {
  *x = fedPass->pointerX;
  *y = fedPass->pointerY;
  *buttons = fedPass->buttons;
  nextMotion = 0;
}
bool nextFedMotion(MotionEvent* motion) {
  if (nextMotion >= fedPass->motions.size()) return false;
  *motion = fedPass->motions[nextMotion++];
  return true;
}
void warpNowhere(int, int) {}
uint16_t fedKeys() { return fedPass->keys; }
const InputSource fedSource = {beginFedPass, nextFedMotion, warpNowhere, fedKeys};

// Samples each pass while walking, from the motion collected given.
void feed(const std::vector<DemoPass>& passes, int deltaX = 0, int deltaY = 0) {
  if (inputQueue == nullptr) inputQueue = newCommandQueue();
  inputSource = &fedSource;
  interactionMode = WalkMode;
  warpPending = 0;
  mouseDeltaX = deltaX;
  mouseDeltaY = deltaY;
  for (const DemoPass& pass : passes) {
    fedPass = &pass;
    sampleInput();
    clear(inputQueue);
  }
}

// A pass of 4096 motions, each motion's xrel and yrel one of the widest a
// demo holds (or a small one), as the bytes choose, from a collected motion
// the bytes choose too: nothing, or near or at the bound that 17 such
// passes reach (a state a demo the reader takes can lead to).
void feedWidest(const uint8_t* data, size_t size) {
  static const int values[8] = {32767, -32768, -32767, 32766, 1, -1, 0, 32767};
  static const int starts[4] = {0, INT32_MAX, -INT32_MAX, INT32_MAX - 32767 * 1000};
  std::vector<DemoPass> pass(1);
  pass[0].motions.resize(size_t(maxDemoMotions));
  size_t k = 1;
  for (MotionEvent& m : pass[0].motions) {
    const uint8_t b = size > 0 ? data[k++ % size] : 0;
    m = MotionEvent{512, 384, values[b & 7], values[(b >> 3) & 7]};
  }
  const uint8_t first = size > 0 ? data[0] : 0;
  feed(pass, starts[first & 3], starts[(first >> 2) & 3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Demo demo;
  std::string error;
  // One input in eight (by its length): a pass this wide takes the time of
  // thousands of reads.
  if (size % 8 == 0) feedWidest(data, size);
  if (parseDemo(text, &demo, &error)) {
    feed(demo.passes);
    // Read back: the text of what was read reads as the same demo.
    Demo again;
    if (!parseDemo(demoText(demo), &again, &error) || demoText(again) != demoText(demo)) std::abort();
    Demo cut;
    const size_t passes = demo.passes.size();
    const std::string shorter = text.substr(0, size - 1);
    // A refusal can only come from what is left no longer holding a whole
    // pass, or from the last line, now reading as a record that may not be.
    const std::string lastLine = "line " + std::to_string(std::count(shorter.begin(), shorter.end(), '\n') + 1) + ": ";
    if (parseDemo(shorter, &cut, &error)) {
      if (cut.passes.size() + 1 < passes || cut.passes.size() > passes + 1) std::abort();
    } else if (!(passes == 1 && error == "no pass recorded") && error.rfind(lastLine, 0) != 0) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();  // a refusal must say why
  }
  return 0;
}
