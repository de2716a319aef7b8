/*
 * Provides the input sources that record and replay a demo, and runs a whole demo without a
 * window. The recorder forwards each call to the real source and copies the answers into one
 * DemoPass; the player answers the same calls from a Demo. Both keep their state in variables of
 * this file and only point at the objects given to them, which must outlive their use. Each pass
 * has to start with the begin call, which resets or advances what the other calls read.
 */
#include "app/demo.h"

#include "app/gameState.h"
#include "app/pass.h"
#include "app/stateDigest.h"
#include "render/frameState.h"

// --- Sources ---------------------------------------------------------------

namespace {

const InputSource* recordInner = nullptr;
DemoPass* recordCapture = nullptr;

void recordBegin(int* x, int* y, uint8_t* buttons) {
  recordInner->beginPass(x, y, buttons);
  recordCapture->pointerX = *x;
  recordCapture->pointerY = *y;
  recordCapture->buttons = *buttons;
  recordCapture->motions.clear();
  recordCapture->keys = 0;
}

bool recordMotion(MotionEvent* m) {
  if (!recordInner->nextMotion(m)) return false;
  recordCapture->motions.push_back(*m);
  return true;
}

void recordWarp(int x, int y) { recordInner->warpPointer(x, y); }

// If asked more than once in a pass, the last answer is the one kept.
uint16_t recordKeys() { return recordCapture->keys = recordInner->heldKeys(); }

const InputSource recorder = {recordBegin, recordMotion, recordWarp, recordKeys};

const Demo* playing = nullptr;
size_t playPass = 0;    // passes handed out
size_t playMotion = 0;  // motions of the current pass handed out

// playPass counts from 1 once playback has begun, hence the - 1; call this only while it lies
// between 1 and the number of passes.
const DemoPass& currentPass() { return playing->passes[playPass - 1]; }

void playBegin(int* x, int* y, uint8_t* buttons) {
  ++playPass;
  playMotion = 0;
  if (playPass > playing->passes.size()) {
    // Past the end the player stands still and lets go of everything.
    *buttons = 0;
    return;
  }
  *x = currentPass().pointerX;
  *y = currentPass().pointerY;
  *buttons = currentPass().buttons;
}

bool playMotionNext(MotionEvent* m) {
  // The end test comes first because currentPass would index past the vector.
  if (playPass > playing->passes.size() || playMotion >= currentPass().motions.size()) return false;
  *m = currentPass().motions[playMotion++];
  return true;
}

void playWarp(int, int) {}

uint16_t playKeys() { return playPass > playing->passes.size() ? 0 : currentPass().keys; }

const InputSource player = {playBegin, playMotionNext, playWarp, playKeys};

}  // namespace

const InputSource* recordingSource(const InputSource* inner, DemoPass* capture) {
  recordInner = inner;
  recordCapture = capture;
  return &recorder;
}

const InputSource* playbackSource(const Demo* demo) {
  playing = demo;
  playPass = 0;
  playMotion = 0;
  return &player;
}

size_t playbackPosition() { return playPass; }

long playDemoHeadless(const Demo& demo, uint64_t* finalDigest, void (*frame)()) {
  if (frame == nullptr) frame = advanceFrameState;
  inputSource = playbackSource(&demo);
  long firstDiffering = 0;
  // A quit request ends the run early, and the passes after it are not compared.
  for (size_t i = 0; i < demo.passes.size() && !quitRequested; ++i) {
    runPass(frame);
    // Keeps only the first mismatch, as a 1-based number: a difference at i = 4 is reported as
    // pass 5.
    if (firstDiffering == 0 && worldDigest() != demo.passes[i].digest) firstDiffering = long(i) + 1;
  }
  *finalDigest = worldDigest();
  return firstDiffering;
}

int printDemoVerdict(std::FILE* out, const char* program, const char* path, const char* where, const Demo& demo,
                     long firstDiffering, uint64_t finalDigest) {
  // The passes can all agree while the trailer's digest does not, so both are tested.
  const bool same = firstDiffering == 0 && finalDigest == demo.finalDigest;
  std::fprintf(out, "%s: demo %s%s: ", program, path, where);
  if (same) {
    std::fprintf(out, "the world is the one recorded\n");
  } else if (firstDiffering != 0) {
    std::fprintf(out, "the world differs from the recording from pass %ld on\n", firstDiffering);
  } else {
    std::fprintf(out, "the final world differs from the recording\n");
  }
  if (!demo.complete)
    std::fprintf(out, "%s: demo %s has no end record: the recording was cut off after pass %zu\n", program, path,
                 demo.passes.size());
  return same ? 0 : 3;
}
