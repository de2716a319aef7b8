/*
 * Supplies two input sources for the pass loop: one passes real input through while copying it
 * into a DemoPass, the other hands a stored DemoPass back as if it were live. Headless playback
 * refills one DemoPass per step, runs the pass and compares the world's digest with the recorded
 * one. The source functions take no context argument, so their state sits in the file-scope
 * pointers; recordingSource or playbackSource must set these before the matching source is used.
 */
#include "demo/demo.h"

#include "app/gameState.h"
#include "app/pass.h"
#include "demo/stateDigest.h"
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

// Stores and returns in one step. A later call in the same pass overwrites the earlier value, and
// a pass that never asks keeps the 0 set by recordBegin.
uint16_t recordKeys() { return recordCapture->keys = recordInner->heldKeys(); }

const InputSource recorder = {recordBegin, recordMotion, recordWarp, recordKeys};

const DemoPass* playing = nullptr;
size_t playMotion = 0;  // motions of the current pass handed out

void playBegin(int* x, int* y, uint8_t* buttons) {
  playMotion = 0;
  *x = playing->pointerX;
  *y = playing->pointerY;
  *buttons = playing->buttons;
}

bool playMotionNext(MotionEvent* m) {
  if (playMotion >= playing->motions.size()) return false;
  *m = playing->motions[playMotion++];
  return true;
}

// Playback takes pointer positions from the recorded pass alone, so a warp request has nothing to
// move.
void playWarp(int, int) {}

uint16_t playKeys() { return playing->keys; }

const InputSource player = {playBegin, playMotionNext, playWarp, playKeys};

}  // namespace

const InputSource* recordingSource(const InputSource* inner, DemoPass* capture) {
  recordInner = inner;
  recordCapture = capture;
  return &recorder;
}

const InputSource* playbackSource(const DemoPass* pass) {
  playing = pass;
  playMotion = 0;
  return &player;
}

// Passes are counted from 1, which leaves 0 free to mean that none has differed. Once a pass is
// noted, the short circuit also spares computing further digests.
void noteDifferingPass(long played, uint64_t recordedDigest, long* firstDiffering) {
  if (*firstDiffering == 0 && worldDigest() != recordedDigest) *firstDiffering = played;
}

DemoPlayback playDemoHeadless(DemoReader& demo, void (*frame)()) {
  if (frame == nullptr) frame = advanceFrameState;
  // One object serves the whole demo: the player keeps its address and demo.next refills it in
  // place.
  DemoPass pass;
  inputSource = playbackSource(&pass);
  DemoPlayback playback;
  // An Escape pass ends the game as it ended the recording; the reader
  // has made sure that it is the last.
  while (!quitRequested && demo.next(&pass, &playback.error)) {
    runPass(frame);
    ++playback.played;
    noteDifferingPass(playback.played, pass.digest, &playback.firstDiffering);
  }
  playback.finalDigest = worldDigest();
  return playback;
}

int printDemoVerdict(std::FILE* out, const char* program, const char* path, const char* where, const DemoReader& demo,
                     long firstDiffering, uint64_t finalDigest) {
  const bool same = firstDiffering == 0 && finalDigest == demo.finalDigest();
  std::fprintf(out, "%s: demo %s%s: ", program, path, where);
  if (same) {
    std::fprintf(out, "the world is the one recorded\n");
  } else if (firstDiffering != 0) {
    std::fprintf(out, "the world differs from the recording from pass %ld on\n", firstDiffering);
  } else {
    std::fprintf(out, "the final world differs from the recording\n");
  }
  if (!demo.complete())
    std::fprintf(out, "%s: demo %s has no end record: the recording was cut off after pass %ld\n", program, path,
                 demo.passes());
  // A missing end record is reported above but does not by itself change the result.
  return same ? 0 : 3;
}
