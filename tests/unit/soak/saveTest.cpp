// Saved games: a game continued from a save taken after any pass goes on
// exactly as the unbroken game did (world, frame plan and sampling state,
// pass by pass), a save reads back to the same bytes, and a damaged, cut,
// foreign or newer save is refused with its reason, changing nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "app/pass.h"
#include "demo/demo.h"
#include "demo/save.h"
#include "demo/saveFolder.h"
#include "demo/stateDigest.h"
#include "random/mtrand.h"
#include "render/frameState.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/editStore.h"
#include "terrain/terrainMesh.h"
#include "tests/soak/harness.h"

namespace {

uint64_t fnvAdd(uint64_t h, const void* p, size_t n) {
  const unsigned char* c = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  return h;
}
template <typename T>
uint64_t fnvAdd(uint64_t h, const T& v) {
  return fnvAdd(h, &v, sizeof v);
}

// What one pass left behind, beyond the world digest: the frame's plan and
// the sampling state.
struct PassTrace {
  uint64_t world = 0;
  uint64_t frame = 0;
  uint64_t sampling = 0;
  bool operator==(const PassTrace& o) const { return world == o.world && frame == o.frame && sampling == o.sampling; }
};

uint64_t lastFramePlan = 0;

// The frame step of these tests: the game's own (takeFrameState), with a
// digest of what the frame would draw: the jitter, the blinking entity's
// slot and palettes, the raised corner and the cursor marker's place.
void planFrame() {
  FrameState frame;
  takeFrameState(&frame);
  uint64_t h = 1469598103934665603ull;
  h = fnvAdd(h, frame.jitter, sizeof frame.jitter);
  int slot = -1;
  for (int i = 0; i < maxEntities; ++i)
    if (frame.highlight.mesh != nullptr && entityMeshes[i] == frame.highlight.mesh) slot = i;
  h = fnvAdd(h, slot);
  if (frame.highlight.mesh != nullptr) h = fnvAdd(h, frame.highlight.palettes, sizeof frame.highlight.palettes);
  const bool raised = frame.highlight.vertex != nullptr;
  h = fnvAdd(h, raised);
  if (raised) {
    h = fnvAdd(h, frame.highlight.vertex == terrainGrid[cursorRow][cursorCol]);
    h = fnvAdd(h, frame.highlight.y);
    h = fnvAdd(h, frame.highlight.paletteIndex);
  }
  const float marker[] = {cursorDrawX, cursorDrawY, cursorDrawZ};
  h = fnvAdd(h, marker, sizeof marker);
  h = fnvAdd(h, framePhase);
  lastFramePlan = h;
}

uint64_t samplingDigest() {
  uint64_t h = 1469598103934665603ull;
  const int values[] = {buttonWasUp, warpPending, mouseDeltaX, mouseDeltaY, mouseX, mouseY};
  return fnvAdd(h, values, sizeof values);
}

DemoPass playing;

// Plays pass `index` (0-based) of the demo through the game's pass.
PassTrace playPass(const Demo& demo, size_t index) {
  playing = demo.passes[index];
  inputSource = playbackSource(&playing);
  runPass(planFrame);
  inputSource = nullptr;
  return {worldDigest(), lastFramePlan, samplingDigest()};
}

std::string save() {
  std::string bytes, error;
  EXPECT_TRUE(takeSave(SavePointer(), &bytes, &error)) << error;
  return bytes;
}

void restore(const std::string& bytes) {
  std::string error;
  ASSERT_EQ(restoreSave(bytes, nullptr, &error), SaveStatus::Ok) << error;
}

Demo readDemo(const std::string& name) {
  std::ifstream in(std::string(QUARROW_GOLDEN_DEMOS) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  Demo demo;
  std::string error;
  EXPECT_TRUE(parseDemo(text.str(), &demo, &error)) << name << ": " << error;
  return demo;
}

// The unbroken run of a demo from the fresh start, every pass's trace.
std::vector<PassTrace> unbroken(const Demo& demo) {
  restartSoakWorld();
  std::vector<PassTrace> traces;
  for (size_t i = 0; i < demo.passes.size() && !quitRequested; ++i) traces.push_back(playPass(demo, i));
  quitRequested = 0;
  return traces;
}

// Saves after every pass of `demo`, continues `onward` passes from each save
// and to the end from every `toEndEvery`th, and compares every pass's trace
// with the unbroken run's. The main line itself goes on from a restored save
// at every pass, and every save restores to the same bytes.
void continueFromEveryPass(const Demo& demo, const char* name, size_t onward, size_t toEndEvery) {
  const std::vector<PassTrace> reference = unbroken(demo);
  ASSERT_FALSE(reference.empty());
  for (size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(reference[i].world, demo.passes[i].digest) << name << ": the unbroken run differs at pass " << i + 1;
  restartSoakWorld();
  std::string line = save();
  long continued = 0;
  for (size_t k = 0; k < reference.size(); ++k) {
    restore(line);
    const PassTrace mainTrace = playPass(demo, k);
    ASSERT_EQ(mainTrace, reference[k]) << name << ": the game continued before pass " << k + 1 << " differs there";
    const bool quit = quitRequested != 0;
    line = save();
    EXPECT_EQ(savedDigest(line), reference[k].world);
    // Round trip: what a save restores saves to the same bytes.
    restore(line);
    ASSERT_EQ(save(), line) << name << ": the save after pass " << k + 1 << " does not restore to its own bytes";
    if (quit) break;  // Escape ended the recording here
    const size_t end = (k + 1) % toEndEvery == 0 ? reference.size() : std::min(reference.size(), k + 1 + onward);
    for (size_t j = k + 1; j < end && !quitRequested; ++j) {
      const PassTrace t = playPass(demo, j);
      ASSERT_EQ(t.world, reference[j].world)
          << name << ": saved after pass " << k + 1 << ", world differs at pass " << j + 1;
      ASSERT_EQ(t.frame, reference[j].frame)
          << name << ": saved after pass " << k + 1 << ", frame differs at pass " << j + 1;
      ASSERT_EQ(t.sampling, reference[j].sampling)
          << name << ": saved after pass " << k + 1 << ", sampling differs at pass " << j + 1;
      ++continued;
    }
    quitRequested = 0;
  }
  EXPECT_GT(continued, long(reference.size()));
}

class GoldenDemoContinues : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenDemoContinues, FromEveryPassAsTheUnbrokenGame) {
  const Demo demo = readDemo(GetParam());
  ASSERT_GT(demo.passes.size(), 100u);
  continueFromEveryPass(demo, GetParam(), 20, 50);
}

INSTANTIATE_TEST_SUITE_P(Saves, GoldenDemoContinues, ::testing::Values("walk.demo", "edit.demo", "objects.demo"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// The seeded random player edits, selects, moves and reshapes far more than
// the golden demos do; its input is recorded and continued the same way.
TEST(SaveContinues, FromEveryPassOfTheRandomPlayer) {
  long edits = 0, selections = 0;
  for (uint64_t seed : {8ull, 2ull}) {  // a level reached, shapes, edits, selections, a flash
    restartSoakWorld();
    Demo demo;
    SoakResult r = runSoak(seed, 400, 0, &demo);
    ASSERT_EQ(r.failure, "");
    ASSERT_EQ(demo.passes.size(), 400u);
    edits += r.edits;
    selections += r.selections;
    continueFromEveryPass(demo, ("random player " + std::to_string(seed)).c_str(), 20, 50);
  }
  EXPECT_GT(edits, 0);
  EXPECT_GT(selections, 0);
}

// A restarted world is the fresh start: the soak from it ends where a fresh
// process's would, with an edit store and a stream that ran on before.
TEST(SaveContinues, RestartedWorldPlaysAsAFreshOne) {
  restartSoakWorld();
  const long freshEdits = editStore.leafCount();
  const uint64_t fresh = worldDigest();
  const SoakResult first = runSoak(20261222, 2000, 0);
  ASSERT_GT(first.edits, 0);
  ASSERT_GT(editStore.leafCount(), freshEdits) << "the run changed nothing a restart could forget";
  restartSoakWorld();
  EXPECT_EQ(editStore.leafCount(), freshEdits);
  EXPECT_EQ(worldDigest(), fresh);
  EXPECT_EQ(runSoak(20261222, 2000, 0).digest, first.digest);
}

// --- Damaged saves -----------------------------------------------------------------

void putU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
uint32_t getU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

// Writes a new checksum over a changed body, as a save made that way would have.
void reseal(std::string& b) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 24; i < b.size(); ++i) h = (h ^ uint8_t(b[i])) * 1099511628211ull;
  putU32(b, 16, uint32_t(h));
  putU32(b, 20, uint32_t(h >> 32));
}

// A game with a few edited cells, a selected entity and the cursor picked.
std::string editedGameSave() {
  restartSoakWorld();
  const long freshEdits = editStore.leafCount();
  const SoakResult r = runSoak(7, 400, 0);
  EXPECT_GT(r.edits, 0);
  EXPECT_GT(editStore.leafCount(), freshEdits);
  return save();
}

const size_t modeAt = 24 + 18 * 4 + 3 * 4;  // interactionMode
// The count of edited cells ends the fixed part, before the cells and the digest.
size_t editCountAt(const std::string&) { return saveFixedBytes - 8 - 4; }

struct DamageCase {
  const char* what;
  std::string (*damage)(std::string);
  SaveStatus status;
  const char* message;  // a part of the reason given
};

const DamageCase damageCases[] = {
    {"empty file", [](std::string) { return std::string(); }, SaveStatus::Foreign, "not a Quarrow save"},
    {"a demo", [](std::string) { return std::string("QUARROW-DEMO 1 1.0.0\n"); }, SaveStatus::Foreign,
     "not a Quarrow save"},
    {"magic word flipped",
     [](std::string b) {
       b[3] ^= 0x20;
       return b;
     },
     SaveStatus::Foreign, "magic word"},
    {"cut in the header", [](std::string b) { return b.substr(0, 13); }, SaveStatus::Damaged, "cut off in its header"},
    {"cut in half", [](std::string b) { return b.substr(0, b.size() / 2); }, SaveStatus::Damaged, "cut off"},
    {"last byte missing", [](std::string b) { return b.substr(0, b.size() - 1); }, SaveStatus::Damaged, "cut off"},
    {"a byte too many", [](std::string b) { return b + "x"; }, SaveStatus::Damaged, "bytes after its end"},
    {"bit flipped in the state",
     [](std::string b) {
       b[30] ^= 0x04;
       return b;
     },
     SaveStatus::Damaged, "checksum"},
    {"bit flipped in the cells",
     [](std::string b) {
       b[b.size() / 2] ^= 0x01;
       return b;
     },
     SaveStatus::Damaged, "checksum"},
    {"bit flipped in the digest",
     [](std::string b) {
       b[b.size() - 1] ^= 0x80;
       return b;
     },
     SaveStatus::Damaged, "checksum"},
    {"bit flipped in the checksum",
     [](std::string b) {
       b[17] ^= 0x10;
       return b;
     },
     SaveStatus::Damaged, "checksum"},
    {"length field grown",
     [](std::string b) {
       putU32(b, 12, getU32(b, 12) + 24);
       return b;
     },
     SaveStatus::Damaged, "cut off"},
    {"length past the largest save",
     [](std::string b) {
       putU32(b, 12, 0xffffff00u);
       return b;
     },
     SaveStatus::Damaged, "larger than the largest save"},
    {"newer format",
     [](std::string b) {
       putU32(b, 8, saveFormatVersion + 1);
       return b;
     },
     SaveStatus::Newer, "newer Quarrow"},
    {"format 0",
     [](std::string b) {
       putU32(b, 8, 0);
       return b;
     },
     SaveStatus::Damaged, "format version is 0"},
    {"unknown mode, resealed",
     [](std::string b) {
       putU32(b, modeAt, 7);
       reseal(b);
       return b;
     },
     SaveStatus::Damaged, "mode is unknown"},
    {"cursor outside the window, resealed",
     [](std::string b) {
       putU32(b, modeAt + 4, 99);
       reseal(b);
       return b;
     },
     SaveStatus::Damaged, "cursor cell"},
    {"more edited cells than it holds, resealed",
     [](std::string b) {
       const size_t at = editCountAt(b);
       putU32(b, at, getU32(b, at) + 1);
       reseal(b);
       return b;
     },
     SaveStatus::Damaged, "length does not match"},
    {"edited cells past the limit, resealed",
     [](std::string b) {
       putU32(b, editCountAt(b), uint32_t(maxSaveEditCells) + 1);
       reseal(b);
       return b;
     },
     SaveStatus::Damaged, "more than the"},
    {"edited cells out of order, resealed",
     [](std::string b) {
       const size_t first = editCountAt(b) + 4;
       std::string cell = b.substr(first, saveBytesPerEditCell);
       b.replace(first, saveBytesPerEditCell, b.substr(first + saveBytesPerEditCell, saveBytesPerEditCell));
       b.replace(first + saveBytesPerEditCell, saveBytesPerEditCell, cell);
       reseal(b);
       return b;
     },
     SaveStatus::Damaged, "out of order"},
};

TEST(DamagedSaves, AreRefusedWithTheirReasonAndChangeNothing) {
  const std::string good = editedGameSave();
  ASSERT_NE(editCountAt(good), 0u);
  // The world to be left alone: another game than the saved one.
  restartSoakWorld();
  runSoak(5, 120, 0);
  const uint64_t before = worldDigest();
  const std::string beforeBytes = save();
  for (const DamageCase& c : damageCases) {
    const std::string bytes = c.damage(good);
    std::string error;
    EXPECT_EQ(checkSave(bytes, &error), c.status) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": the reason was \"" << error << "\"";
    error.clear();
    SavePointer pointer;
    EXPECT_EQ(restoreSave(bytes, &pointer, &error), c.status) << c.what;
    EXPECT_EQ(worldDigest(), before) << c.what << ": a refused save changed the world";
  }
  EXPECT_EQ(save(), beforeBytes);
  // The good save itself restores.
  std::string error;
  EXPECT_EQ(restoreSave(good, nullptr, &error), SaveStatus::Ok) << error;
}

// A save whose world comes out other than the digest it carries (other
// world rules, or damage the checksum did not see) is refused.
TEST(DamagedSaves, AWorldOtherThanTheSavedDigestIsRefused) {
  std::string bytes = editedGameSave();
  putU32(bytes, bytes.size() - 8, getU32(bytes, bytes.size() - 8) ^ 1u);
  reseal(bytes);
  std::string error;
  EXPECT_EQ(checkSave(bytes, &error), SaveStatus::Ok) << error;
  EXPECT_EQ(restoreSave(bytes, nullptr, &error), SaveStatus::Differs);
  EXPECT_NE(error.find("not the one saved"), std::string::npos) << error;
}

// Every cut of a save is refused: no length of a partly written file reads.
TEST(DamagedSaves, EveryCutIsRefused) {
  const std::string good = editedGameSave();
  for (size_t length = 0; length < good.size(); length += (length < 64 ? 1 : 997)) {
    std::string error;
    const SaveStatus status = checkSave(good.substr(0, length), &error);
    EXPECT_TRUE(status == SaveStatus::Damaged || (length < 8 && status == SaveStatus::Foreign))
        << length << ": " << error;
  }
}

// --- Sizes and limits -------------------------------------------------------------

TEST(SaveSize, IsTheFixedPartAndTwentyFourBytesAnEditedCell) {
  restartSoakWorld();
  // The smoothing of the start area is stored as edits too.
  const long freshEdits = editStore.leafCount();
  const std::string fresh = save();
  EXPECT_EQ(fresh.size(), saveFixedBytes + size_t(freshEdits) * saveBytesPerEditCell);
  // 10,000 more edited cells in a 100 x 100 square away from the start, as
  // a long game of raising land leaves them.
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) editStore.put(c + 1000, r - 2000, float(c), 1.5f, float(r), c + r);
  ASSERT_EQ(editStore.leafCount(), freshEdits + 10000);
  const std::string bytes = save();
  EXPECT_EQ(bytes.size(), fresh.size() + 10000 * saveBytesPerEditCell);
  std::printf("save of a fresh game (%ld edited cells): %zu bytes; with 10,000 more: %zu bytes\n", freshEdits,
              fresh.size(), bytes.size());
  restartSoakWorld();
  EXPECT_EQ(editStore.leafCount(), freshEdits);
  restore(bytes);
  EXPECT_EQ(editStore.leafCount(), freshEdits + 10000);
  EXPECT_EQ(save(), bytes);
}

// Past the limit of the store's spread the game says it cannot save rather
// than write a save its reader would refuse.
TEST(SaveSize, AGamePastTheLimitCannotBeSaved) {
  restartSoakWorld();
  // Cells a million apart share no node below the root's first levels.
  for (int64_t i = 0; i < maxSaveEditNodes / 5; ++i)
    editStore.put(int32_t(i * 100003), int32_t(-i * 99991), 0, 0, 0, 0);
  std::string bytes, error;
  EXPECT_FALSE(takeSave(SavePointer(), &bytes, &error));
  EXPECT_NE(error.find("store nodes"), std::string::npos) << error;
  restartSoakWorld();
  EXPECT_TRUE(takeSave(SavePointer(), &bytes, &error)) << error;
}

// --- Files -------------------------------------------------------------------------

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "/quarrow-save-" + std::to_string(getpid()) + "-" + name;
}

TEST(SaveFile, WritesWholeAndReadsBack) {
  restartSoakWorld();
  const std::string bytes = save();
  const std::string path = tempPath("a.save");
  std::string error;
  ASSERT_TRUE(writeSaveFile(path, bytes, &error)) << error;
  std::string read;
  ASSERT_EQ(readSaveFile(path, &read, &error), SaveStatus::Ok) << error;
  EXPECT_EQ(read, bytes);
  EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0) << "the temporary file was left";
  std::remove(path.c_str());
  EXPECT_EQ(readSaveFile(path, &read, &error), SaveStatus::Unreadable);
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

// A write that fails part way (the file size limit stands in for a full
// disk) keeps the save that was there, and leaves no temporary file.
TEST(SaveFile, AFailedWriteKeepsTheOldSave) {
  restartSoakWorld();
  const std::string old = save();
  const std::string path = tempPath("full.save");
  std::string error;
  ASSERT_TRUE(writeSaveFile(path, old, &error)) << error;
  runSoak(3, 50, 0);
  const std::string newer = save();
  ASSERT_NE(newer, old);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = writeSaveFile(path, newer, &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, before);
  EXPECT_FALSE(wrote);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::string read;
  ASSERT_EQ(readSaveFile(path, &read, &error), SaveStatus::Ok) << error;
  EXPECT_EQ(read, old);
  EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0) << "the temporary file was left";
  // An unwritable folder.
  EXPECT_FALSE(writeSaveFile("/proc/quarrow-no-such-folder/x.save", newer, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  std::remove(path.c_str());
}

// A disk that is really full: a tmpfs with room for one save and a little.
// Only root may mount one; elsewhere the file size limit above stands in.
TEST(SaveFile, AFullDiskKeepsTheOldSave) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string folder = tempPath("tmpfs");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  if (mount("quarrow-save-test", folder.c_str(), "tmpfs", 0, "size=700k") != 0) {
    rmdir(folder.c_str());
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  restartSoakWorld();
  const std::string old = save();
  const std::string path = folder + "/quarrow-20270101-000000.save";
  std::string error;
  EXPECT_TRUE(writeSaveFile(path, old, &error)) << error;
  runSoak(3, 50, 0);
  const std::string newer = save();
  EXPECT_FALSE(writeSaveFile(path, newer, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  std::string read;
  EXPECT_EQ(readSaveFile(path, &read, &error), SaveStatus::Ok) << error;
  EXPECT_EQ(read, old);
  EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0) << "the temporary file was left";
  umount(folder.c_str());
  rmdir(folder.c_str());
}

TEST(SaveFile, ALargerFileIsRefusedUnread) {
  const std::string path = tempPath("big.save");
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(maxSaveBytes + 1, 'Q');
  }
  std::string read, error;
  EXPECT_EQ(readSaveFile(path, &read, &error), SaveStatus::Damaged);
  EXPECT_NE(error.find("larger than the largest save"), std::string::npos) << error;
  EXPECT_TRUE(read.empty());
  std::remove(path.c_str());
}

}  // namespace

// --- A continued game's recording ---------------------------------------------------

namespace {

// The random player's game, saved after 150 passes and recorded from there.
struct ContinuedRecording {
  Demo demo;
  std::string text;
};

ContinuedRecording continuedRecording() {
  restartSoakWorld();
  runSoak(8, 150, 0);
  ContinuedRecording r;
  r.demo.gameVersion = "1.0.0";
  r.demo.save = save();
  runSoak(2, 200, 0, &r.demo);
  r.demo.complete = true;
  r.demo.finalDigest = r.demo.passes.back().digest;
  r.text = demoText(r.demo);
  return r;
}

}  // namespace

TEST(ContinuedRecording, HoldsItsSaveInLinesAndPlaysBackFromIt) {
  const ContinuedRecording r = continuedRecording();
  EXPECT_EQ(r.text.compare(0, 21, "QUARROW-DEMO 2 1.0.0\n"), 0);
  // Every line within a record's length, the save's lines after the header.
  std::istringstream lines(r.text);
  std::string line;
  size_t saveLines = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), maxDemoLineBytes);
    if (line.compare(0, 2, "s ") == 0) ++saveLines;
  }
  EXPECT_EQ(saveLines, (r.demo.save.size() + demoSaveLineBytes - 1) / demoSaveLineBytes);
  Demo read;
  std::string error;
  ASSERT_TRUE(parseDemo(r.text, &read, &error)) << error;
  EXPECT_EQ(read.save, r.demo.save);
  EXPECT_EQ(demoText(read), r.text);
  // Played from its save in a world that went elsewhere meanwhile.
  restartSoakWorld();
  runSoak(3, 100, 0);
  restore(read.save);
  for (size_t i = 0; i < read.passes.size(); ++i)
    ASSERT_EQ(playPass(read, i).world, read.passes[i].digest) << "pass " << i + 1;
  // A fresh game's recording is still written, and read, as before.
  Demo fresh = read;
  fresh.save.clear();
  EXPECT_EQ(demoText(fresh).compare(0, 21, "QUARROW-DEMO 1 1.0.0\n"), 0);
  ASSERT_TRUE(parseDemo(demoText(fresh), &read, &error)) << error;
  EXPECT_TRUE(read.save.empty());
}

TEST(ContinuedRecording, ABrokenSaveSectionIsRefused) {
  const ContinuedRecording r = continuedRecording();
  const size_t saveLine = r.text.find("\nsave ") + 1;
  const size_t firstLine = r.text.find("\ns ") + 1;
  const size_t firstPass = r.text.find("\np 1 ") + 1;
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  std::string badChar = r.text;
  badChar[firstLine + 10] = '*';
  std::string shortLine = r.text;
  shortLine.erase(firstLine + 10, 4);
  std::string miscounted = r.text;
  miscounted.replace(saveLine, 5, "save 9");
  std::string noSave = r.text;
  noSave.erase(saveLine, firstPass - saveLine);
  std::string tooLarge = r.text;
  tooLarge.replace(saveLine, r.text.find('\n', saveLine) - saveLine, "save 999999999 325521");
  const Case cases[] = {
      {"cut in the save", r.text.substr(0, firstLine + 100), "cut off in the saved game"},
      {"cut before the save", r.text.substr(0, saveLine), "cut off before the saved game"},
      {"a character no base64 has", badChar, "bad line of the saved game"},
      {"a line too short", shortLine, "bad line of the saved game"},
      {"a miscounted save", miscounted, "bad save record"},
      {"no save at all", noSave, "bad save record"},
      {"a save past the largest", tooLarge, "bad save record"},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(parseDemo(c.text, &demo, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// --- The save folder ---------------------------------------------------------------

TEST(SaveFolder, NamesListsAndKeepsTheNewestTen) {
  const std::string folder = tempPath("folder") + "/data/quarrow";
  std::string error;
  ASSERT_TRUE(makeSaveFolder(folder, &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A game never takes another game's name: the same second gets -2, -3.
  const std::time_t start = 1798761600;  // some second of 2027
  const std::string first = newSavePath(folder, start);
  EXPECT_EQ(first.compare(0, folder.size() + 9, folder + "/quarrow-"), 0) << first;
  EXPECT_EQ(first.substr(first.size() - 5), ".save");
  std::ofstream(first) << "x";
  const std::string second = newSavePath(folder, start);
  EXPECT_EQ(second, first.substr(0, first.size() - 5) + "-2.save");
  std::ofstream(second) << "x";
  // Twelve more games, a broken save and a file that is no save.
  std::vector<std::string> made = {first, second};
  for (int i = 1; i <= 12; ++i) {
    made.push_back(newSavePath(folder, start + 3600 * i));
    std::ofstream(made.back()) << "x";
  }
  std::ofstream(folder + "/quarrow-20000101-000000.save.broken") << "x";
  std::ofstream(folder + "/notes.txt") << "x";
  std::vector<std::string> listed = listSaves(folder);
  ASSERT_EQ(listed.size(), 14u);
  EXPECT_EQ(listed[0], first);
  EXPECT_EQ(listed[1], second);  // -2 after its own second, before the next
  EXPECT_EQ(listed.back(), made.back());
  EXPECT_FALSE(savedAt(listed.back()).empty());
  // Pruning keeps the newest ten, and never the game's own save.
  pruneSaves(folder, first);
  listed = listSaves(folder);
  ASSERT_EQ(listed.size(), 10u);
  EXPECT_EQ(listed[0], first);
  EXPECT_EQ(listed[1], made[made.size() - 9]);
  EXPECT_EQ(access((folder + "/quarrow-20000101-000000.save.broken").c_str(), F_OK), 0);
  EXPECT_EQ(access((folder + "/notes.txt").c_str(), F_OK), 0);
  // A refused save goes aside.
  ASSERT_TRUE(moveAside(made.back(), &error)) << error;
  EXPECT_EQ(access((made.back() + ".broken").c_str(), F_OK), 0);
  EXPECT_FALSE(moveAside(made.back(), &error));
  EXPECT_NE(error.find("cannot move it aside"), std::string::npos) << error;
  EXPECT_EQ(std::system(("rm -rf '" + tempPath("folder") + "'").c_str()), 0);
}

TEST(SaveFolder, ComesFromXdgDataHomeElseHome) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedData = data ? data : "", savedHome = home ? home : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/x/home", 1);
  EXPECT_EQ(saveFolder(), "/x/data/quarrow");
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(saveFolder(), "/x/home/.local/share/quarrow");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(saveFolder(), "/x/home/.local/share/quarrow");
  unsetenv("HOME");
  EXPECT_EQ(saveFolder(), "");
  std::string error;
  EXPECT_FALSE(makeSaveFolder(saveFolder(), &error));
  if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}
