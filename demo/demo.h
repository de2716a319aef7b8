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
// SDL 1.2 button mask, both as the input source gave them (taps included),
// the n motion events are those the source handed to
// sampling that pass, in order, and <digest> is worldDigest() after the pass.
// A recording is written as FILE.part, one whole pass at a time, and renamed
// to FILE once its trailer is written; a file with no trailer (a recording
// that was cut off, also in the middle of a record) plays up to its last
// whole pass.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "input/inputSource.h"

// Format 2 is a recording of a continued game: the save it starts from
// follows the header, as "save <bytes> <lines>" and then <lines> lines
// "s <base64>" of at most demoSaveLineBytes bytes of the save each (the
// last one the rest), before the first pass. A recording of a fresh game is
// written in format 1, as before; both are read.
const int demoFormatVersion = 2;
const int freshDemoFormatVersion = 1;
const size_t demoSaveLineBytes = 3072;  // 4,096 characters of base64, well within a record's line
const int maxDemoMotions = 4096;        // motion events of one pass; more means a broken file

// The longest line a record can take, newline excluded: a pass with
// maxDemoMotions events and every number at its widest ("p", a 10-digit pass
// number, pointer x and y of up to 6 characters, buttons 3, keys 4, the
// count 4, each event's x and y 5 and xrel and yrel 6, the 16-digit digest,
// each field after a space). The reader holds no longer line in memory, so
// what it needs does not grow with the file, however the file is made.
const size_t maxDemoLineBytes = 1 + (1 + 10) + 2 * (1 + 6) + (1 + 3) + (1 + 4) + (1 + 4) +
                                size_t(maxDemoMotions) * (2 * (1 + 5) + 2 * (1 + 6)) + (1 + 16);

// The raw input of one pass.
struct DemoPass {
  int pointerX = 0, pointerY = 0;
  uint8_t buttons = 0;
  uint16_t keys = 0;
  std::vector<MotionEvent> motions;
  uint64_t digest = 0;  // world after the pass
};

// Reads a demo pass by pass, holding one line at a time. Opening reads the
// whole file once to check it: the header first (a file that is no demo is
// refused before anything else is read), then every record, so that a
// broken file is refused before anything is played. The whole passes are
// then handed out from the first, read again from the file.
class DemoReader {
public:
  DemoReader() = default;
  ~DemoReader();
  DemoReader(const DemoReader&) = delete;
  DemoReader& operator=(const DemoReader&) = delete;

  // Opens and checks the demo at `path` (a regular file, opened without
  // blocking); false with a one-line reason (without the file name) when it
  // is none that can be played. Checking a large file takes a while, so
  // `stop`, when given, is looked at on every refill of the buffer (64 KiB):
  // once it is set the check ends, false with "stopped while checking", and
  // stopped() is true.
  bool open(const char* path, std::string* error, const volatile std::sig_atomic_t* stop = nullptr);
  // The same for a demo held in memory.
  bool openText(const std::string& text, std::string* error);

  // What the check found, once open succeeded.
  const std::string& gameVersion() const { return gameVersion_; }
  // The save a recording of a continued game starts from; empty for a
  // recording of a fresh game. Decoded only: the caller restores it (and
  // the restore checks it whole).
  const std::string& startSave() const { return save_; }
  long passes() const { return passes_; }                // whole passes, at least 1
  bool complete() const { return complete_; }            // the trailer was there
  bool stopped() const { return stopped_; }              // open ended by the stop flag
  uint64_t finalDigest() const { return finalDigest_; }  // from the trailer, or the last pass's digest

  // The next whole pass, the first after open. False after the last one,
  // or, with a reason in `error`, when the file no longer reads as it did.
  bool next(DemoPass* pass, std::string* error);

private:
  enum LineEnd { Whole, Unterminated, Finished, TooLong, Failed };
  LineEnd readLine(std::string* line);
  LineEnd skipLine();
  bool fill();
  bool check(std::string* error);
  bool readStartSave(size_t* lineNumber, std::string* error);
  void close();
  void restart();

  int fd_ = -1;
  std::string text_;  // a demo held in memory
  size_t textPosition_ = 0;
  std::vector<char> buffer_;
  std::string line_;  // the line read last
  size_t bufferStart_ = 0, bufferEnd_ = 0;
  int readErrno_ = 0;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  bool stopped_ = false;
  off_t passesStart_ = 0;  // where the first record after the header begins
  long handedOut_ = 0;
  std::string gameVersion_;
  std::string save_;
  size_t headerLines_ = 1;  // the header and the save's lines
  long passes_ = 0;
  bool complete_ = false;
  uint64_t finalDigest_ = 0;
};

// A whole demo in memory: for tools and tests with small demos.
struct Demo {
  std::string gameVersion;
  std::string save;  // the save a continued game's recording starts from, or empty
  std::vector<DemoPass> passes;
  bool complete = false;     // the trailer was there
  uint64_t finalDigest = 0;  // from the trailer, or the last pass's digest
};

// Reads a demo held in memory through DemoReader; on failure returns false
// with a one-line reason in `error`.
bool parseDemo(const std::string& text, Demo* demo, std::string* error);
// The text of a demo, as the recorder writes it.
std::string demoText(const Demo& demo);

// Writes a recording as it is made. Every pass reaches the file whole or
// not at all: a write that fails part way is undone, so FILE.part always
// ends at a whole pass, and the first failure stops the recording.
class DemoRecorder {
public:
  // Creates `path`.part, holding an exclusive lock on it for as long as the
  // recording runs. Refuses (false, reason in `error`) a `path` that is a
  // link to nothing, a folder or anything but a regular file, and a
  // `path`.part that is not a regular file or that another game holds
  // locked; refuses an existing `path` or `path`.part unless `overwrite`
  // (saying how many whole passes such a .part holds; `stop` may end that
  // count, as it ends DemoReader::open). A recording of a continued game
  // holds `startSave`, the save it starts from (format 2).
  bool open(const std::string& path, bool overwrite, std::string* error,
            const volatile std::sig_atomic_t* stop = nullptr, const std::string& startSave = std::string());
  // Appends one pass. Once a write has failed, returns false: the first
  // time with the reason in `error`; the recording has stopped then, and
  // the file keeps the passes before. A .part removed or moved meanwhile is
  // followed first (followFile in demoFile.cpp), with a notice.
  bool writePass(const DemoPass& pass, std::string* error);
  // Writes the trailer, syncs the file and gives it its name; false with a
  // reason if any of it fails (the recording then stays in the .part).
  bool finish(uint64_t finalDigest, std::string* error);
  // Closes the recording and leaves the .part as it is.
  void keep();
  // Closes and removes the unfinished recording.
  void discard();
  bool isOpen() const { return fd_ >= 0; }
  bool stopped() const { return stopped_; }
  // The passes are in no file: the .part was removed and could not be made again.
  bool lost() const { return lost_; }
  // Where the passes are now, and the name the recording gets at its end
  // (after finish, the file it has; both follow a .part that was moved).
  const std::string& partPath() const { return part_; }
  const std::string& finalPath() const { return path_; }
  long passes() const { return passes_; }  // whole passes in the file
  // What happened to the .part since the last call ("" when nothing did):
  // removed and made again, or moved.
  std::string takeNotice();

private:
  bool writeWhole(const std::string& text, std::string* error);
  bool followFile(std::string* error);

  int fd_ = -1;
  std::string path_, part_;
  std::string notice_;
  bool lost_ = false;
  bool overwrite_ = false;
  bool stopped_ = false;
  long passes_ = 0;
  off_t kept_ = 0;  // bytes of the header and the whole passes written
};

// An input source that reads `inner` and keeps what it read in `capture`
// (cleared by beginPass), for the recorder.
const InputSource* recordingSource(const InputSource* inner, DemoPass* capture);
// An input source that hands out `*pass` at every beginPass: the player of
// the demo puts the next pass there first. The pointer warps it is asked
// for go nowhere.
const InputSource* playbackSource(const DemoPass* pass);

// How a demo played.
struct DemoPlayback {
  long played = 0;           // passes played
  long firstDiffering = 0;   // first pass whose digest differs from the recording, 0 when all agree
  uint64_t finalDigest = 0;  // the world at the end
  std::string error;         // set when the file stopped reading as it did
};

// The one check of a played pass against its recording: pass `played` (the
// first is 1) becomes `*firstDiffering` when the world after it is not the
// recorded one (`recordedDigest`) and no pass before it differed.
void noteDifferingPass(long played, uint64_t recordedDigest, long* firstDiffering);

// Plays every pass of an open demo through the game's loop with no window:
// each frame only makes its changes to the state. Start-up must have run.
// `frame`, when given, is a frame step that must call advanceFrameState.
DemoPlayback playDemoHeadless(DemoReader& demo, void (*frame)() = nullptr);

// The verdict on a demo played to its end, the same words in the game and
// in the world inspector: "PROGRAM: demo PATH[WHERE]: " and whether the
// world is the one recorded, or from which pass on it differs (the first
// differing pass, 0 for none), then a line of its own when the recording
// was cut off. Returns the exit status: 0 for the recorded world, 3 if not.
int printDemoVerdict(std::FILE* out, const char* program, const char* path, const char* where, const DemoReader& demo,
                     long firstDiffering, uint64_t finalDigest);
