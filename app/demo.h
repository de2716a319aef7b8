// Demos: a game recorded as the raw input that sampling read in each pass,
// with a digest of the world after every pass, played back exactly.
//
// The file is text, one line per record, every number in decimal but the
// digests (16 hex digits):
//   QUARROW-DEMO <format version> <game version>
//   p <pass> <pointer x> <pointer y> <buttons> <held keys> <n> [<x> <y> <xrel> <yrel>] x n <digest>
//   ...
//   end <passes> <final digest>
// Passes count from 1. <held keys> is the BoundKey mask, <buttons> the
// SDL 1.2 button mask, the n motion events are those the source handed to
// sampling that pass, in order, and <digest> is worldDigest() after the pass.
// A recording is written as FILE.part and renamed to FILE once its trailer
// is written; a file with no trailer (a recording that was cut off) plays up
// to its last whole pass.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/inputSource.h"

const int demoFormatVersion = 1;
const int maxDemoMotions = 4096;  // motion events of one pass; more means a broken file

// The raw input of one pass.
struct DemoPass {
  int pointerX = 0, pointerY = 0;
  uint8_t buttons = 0;
  uint16_t keys = 0;
  std::vector<MotionEvent> motions;
  uint64_t digest = 0;  // world after the pass
};

struct Demo {
  std::string gameVersion;
  std::vector<DemoPass> passes;
  bool complete = false;    // the trailer was there
  uint64_t finalDigest = 0; // from the trailer, or the last pass's digest
};

// Reads a demo; on failure returns false with a one-line reason in `error`
// (without the file name).
bool readDemo(const char* path, Demo* demo, std::string* error);
// The same from text in memory.
bool parseDemo(const std::string& text, Demo* demo, std::string* error);
// The text of a demo, as the recorder writes it.
std::string demoText(const Demo& demo);

// Writes a recording as it is made.
class DemoRecorder {
public:
  // Creates `path`.part; refuses (false, reason in `error`) when `path` or
  // `path`.part already exists, unless `overwrite`.
  bool open(const std::string& path, bool overwrite, std::string* error);
  // Appends and flushes one pass.
  void writePass(const DemoPass& pass);
  // Writes the trailer and gives the file its name; false with a reason if it cannot.
  bool finish(uint64_t finalDigest, std::string* error);
  // Closes and removes the unfinished recording.
  void discard();
  bool isOpen() const { return file_ != nullptr; }
  std::string partPath() const { return path_ + ".part"; }
  long passes() const { return passes_; }

private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool overwrite_ = false;
  long passes_ = 0;
};

// An input source that reads `inner` and keeps what it read in `capture`
// (cleared by beginPass), for the recorder.
const InputSource* recordingSource(const InputSource* inner, DemoPass* capture);
// An input source that hands out the passes of a demo, one per beginPass;
// the pointer warps it is asked for go nowhere.
const InputSource* playbackSource(const Demo* demo);
// The pass that the playback source hands out next (0 before the first).
size_t playbackPosition();

// Plays a whole demo through the game's loop with no window: each frame
// only makes its changes to the state. Start-up must have run. Returns the
// 1-based number of the first pass whose digest differs from the recording
// (0 when all agree), and the final digest in `finalDigest`. `frame`, when
// given, is a frame step that must call advanceFrameState.
long playDemoHeadless(const Demo& demo, uint64_t* finalDigest, void (*frame)() = nullptr);

// The verdict on a demo played to its end, the same words in the game and
// in the world inspector: "PROGRAM: demo PATH[WHERE]: " and whether the
// world is the one recorded, or from which pass on it differs (the first
// differing pass, 0 for none), then a line of its own when the recording
// was cut off. Returns the exit status: 0 for the recorded world, 3 if not.
int printDemoVerdict(std::FILE* out, const char* program, const char* path, const char* where, const Demo& demo,
                     long firstDiffering, uint64_t finalDigest);
