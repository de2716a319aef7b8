// Demo files: what is read back is what was written, every kind of broken
// file is refused with its reason, and a recording never replaces a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/demo.h"

namespace {

const char header[] = "QUARROW-DEMO 1 1.0.0\n";
const char pass1[] = "p 1 512 384 0 0 1 512 384 512 384 01b6d1f0074c2588\n";
const char pass2[] = "p 2 530 390 4 513 2 530 390 18 6 512 384 -18 -6 ffffffffffffffff\n";

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "/quarrow-demo-" + std::to_string(getpid()) + "-" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DemoFile, ReadsBackWhatItWrites) {
  const std::string text = std::string(header) + pass1 + pass2 + "end 2 ffffffffffffffff\n";
  Demo demo;
  std::string error;
  ASSERT_TRUE(parseDemo(text, &demo, &error)) << error;
  EXPECT_EQ(demo.gameVersion, "1.0.0");
  ASSERT_EQ(demo.passes.size(), 2u);
  const DemoPass& p = demo.passes[1];
  EXPECT_EQ(p.pointerX, 530);
  EXPECT_EQ(p.pointerY, 390);
  EXPECT_EQ(p.buttons, 4);
  EXPECT_EQ(p.keys, 513);  // Left and Escape
  ASSERT_EQ(p.motions.size(), 2u);
  EXPECT_EQ(p.motions[1].xrel, -18);
  EXPECT_EQ(p.motions[1].yrel, -6);
  EXPECT_EQ(demo.passes[0].digest, 0x01b6d1f0074c2588u);
  EXPECT_TRUE(demo.complete);
  EXPECT_EQ(demo.finalDigest, 0xffffffffffffffffu);
  EXPECT_EQ(demoText(demo), text);
}

// A recording cut off between two passes (the game crashed) plays up to its
// last whole pass and ends in that pass's world.
TEST(DemoFile, ACutOffRecordingPlaysToItsLastWholePass) {
  Demo demo;
  std::string error;
  ASSERT_TRUE(parseDemo(std::string(header) + pass1 + pass2, &demo, &error)) << error;
  EXPECT_FALSE(demo.complete);
  EXPECT_EQ(demo.passes.size(), 2u);
  EXPECT_EQ(demo.finalDigest, 0xffffffffffffffffu);
}

TEST(DemoFile, BrokenFilesAreRefusedWithTheirReason) {
  const std::string h = header;
  const struct {
    const char* name;
    std::string text;
    const char* reason;  // part of the error
  } cases[] = {
      {"empty", "", "empty file"},
      {"wrong magic", "QUAKE-DEMO 1 1.0.0\n" + std::string(pass1), "not a Quarrow demo"},
      {"garbage", "\x7f" "ELF\x02\x01\x01\n", "not a Quarrow demo"},
      {"newer format", "QUARROW-DEMO 2 9.0.0\n", "format version 2, newer than this game reads (1)"},
      {"cut in a pass", h + "p 1 512 384 0 0 1 512 38", "line 2: cut off in the middle of a record"},
      {"cut in the header", "QUARROW-DEMO 1", "line 1: cut off in the middle of a record"},
      {"absurd event count", h + "p 1 512 384 0 0 100000000 0 0 0 0 0000000000000000\n",
       "line 2: 100000000 motion events in one pass (at most 4096)"},
      {"fewer events than counted", h + "p 1 512 384 0 0 2 512 384 0 0 0000000000000000\n",
       "line 2: bad motion event"},
      {"pass out of order", h + pass2, "line 2: pass 2 where pass 1 belongs"},
      {"pointer out of range", h + "p 1 70000 384 0 0 0 0000000000000000\n", "line 2: bad pointer position"},
      {"key bits beyond the keys", h + "p 1 512 384 0 1024 0 0000000000000000\n", "line 2: bad key mask"},
      {"short digest", h + "p 1 512 384 0 0 0 01b6\n", "line 2: bad digest"},
      {"extra field", h + "p 1 512 384 0 0 0 0000000000000000 7\n", "line 2: more fields than a pass has"},
      {"unknown record", h + "q 1\n", "line 2: unknown record"},
      {"trailer miscounts", h + pass1 + "end 5 0000000000000000\n",
       "line 3: the trailer counts 5 passes, the file has 1"},
      {"records after the end", h + pass1 + "end 1 0000000000000000\n" + pass2, "line 4: records after the end"},
      {"a NUL byte", h + std::string("p 1 5\0 384\n", 11), "line 2: not text"},
  };
  for (const auto& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(parseDemo(c.text, &demo, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(DemoFile, OnlyRegularFilesAreRead) {
  Demo demo;
  std::string error;
  EXPECT_FALSE(readDemo(tempPath("missing").c_str(), &demo, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(readDemo(::testing::TempDir().c_str(), &demo, &error));
  EXPECT_EQ(error, "not a regular file");
  // A pipe nobody writes to would block a plain open for ever.
  const std::string fifo = tempPath("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(readDemo(fifo.c_str(), &demo, &error));
  EXPECT_EQ(error, "not a regular file");
  unlink(fifo.c_str());
}

TEST(DemoRecorder, WritesAsPartThenNamesTheFile) {
  const std::string path = tempPath("rec");
  unlink(path.c_str());
  DemoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  DemoPass pass;
  pass.pointerX = 512;
  pass.pointerY = 384;
  pass.motions.push_back({512, 384, 512, 384});
  pass.digest = 0x01b6d1f0074c2588u;
  recorder.writePass(pass);
  // Every pass is on disk as soon as it is written, under the .part name.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  const std::string part = slurp(path + ".part");
  EXPECT_EQ(part.substr(part.find('\n') + 1), pass1);
  ASSERT_TRUE(recorder.finish(0x01b6d1f0074c2588u, &error)) << error;
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
  Demo demo;
  ASSERT_TRUE(readDemo(path.c_str(), &demo, &error)) << error;
  EXPECT_TRUE(demo.complete);
  EXPECT_EQ(demo.passes.size(), 1u);
  unlink(path.c_str());
}

TEST(DemoRecorder, NeverReplacesAFileUnlessAsked) {
  const std::string path = tempPath("keep");
  { std::ofstream(path) << "precious"; }
  DemoRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open(path, false, &error));
  EXPECT_EQ(error, "it exists already (--force overwrites it)");
  // A cut-off earlier recording is kept too.
  unlink(path.c_str());
  { std::ofstream(path + ".part") << "cut off"; }
  EXPECT_FALSE(recorder.open(path, false, &error));
  EXPECT_NE(error.find(".part exists already"), std::string::npos) << error;
  // The file appears while recording: the recording stays in its .part.
  unlink((path + ".part").c_str());
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  { std::ofstream(path) << "precious"; }
  EXPECT_FALSE(recorder.finish(0, &error));
  EXPECT_EQ(slurp(path), "precious");
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), 0);
  // Asked to, it replaces both.
  ASSERT_TRUE(recorder.open(path, true, &error)) << error;
  ASSERT_TRUE(recorder.finish(0, &error)) << error;
  EXPECT_EQ(slurp(path).rfind("QUARROW-DEMO 1 ", 0), 0u);
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
  unlink(path.c_str());
}

}  // namespace
