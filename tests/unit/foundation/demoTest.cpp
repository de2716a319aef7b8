// Demo files: what is read back is what was written, every kind of broken
// file is refused with its reason, and a recording never replaces a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/world.h"
#include "demo/demo.h"
#include "demo/session.h"
#include "demo/stateDigest.h"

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

// The first pass of a game started with the pointer at the window centre,
// as the recorder writes it (the pass1 line).
static DemoPass startPass() {
  DemoPass pass;
  pass.pointerX = 512;
  pass.pointerY = 384;
  pass.motions.push_back({512, 384, 512, 384});
  pass.digest = 0x01b6d1f0074c2588u;
  return pass;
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

// A recording cut off anywhere (the game was killed, the disk filled up)
// plays up to its last whole pass and ends in that pass's world: for every
// length a demo can be cut to, the passes kept are those whose line is there
// whole, a last line missing only its newline included.
TEST(DemoFile, ACutOffRecordingPlaysToItsLastWholePass) {
  const std::string trailer = "end 2 ffffffffffffffff\n";
  const std::string text = std::string(header) + pass1 + pass2 + trailer;
  const size_t pass1End = std::strlen(header) + std::strlen(pass1), pass2End = pass1End + std::strlen(pass2);
  for (size_t length = pass1End - 1; length <= text.size(); ++length) {
    const std::string cut = text.substr(0, length);
    Demo demo;
    std::string error;
    const size_t kept = length < pass1End - 1 ? 0 : length < pass2End - 1 ? 1 : 2;
    ASSERT_TRUE(parseDemo(cut, &demo, &error)) << "cut to " << length << " bytes: " << error;
    EXPECT_EQ(demo.passes.size(), kept) << "cut to " << length << " bytes";
    EXPECT_EQ(demo.complete, length >= text.size() - 1) << "cut to " << length << " bytes";
    EXPECT_EQ(demo.finalDigest, kept == 1 ? 0x01b6d1f0074c2588u : 0xffffffffffffffffu) << "cut to " << length;
    EXPECT_EQ(demo.passes.back().digest, kept == 1 ? 0x01b6d1f0074c2588u : 0xffffffffffffffffu);
  }
}

// Passes handed out one at a time are the passes of the file, in order.
TEST(DemoFile, HandsOutEveryWholePassInOrder) {
  DemoReader reader;
  std::string error;
  ASSERT_TRUE(reader.openText(std::string(header) + pass1 + pass2 + "p 3 5", &error)) << error;
  EXPECT_EQ(reader.passes(), 2);
  EXPECT_FALSE(reader.complete());
  DemoPass pass;
  ASSERT_TRUE(reader.next(&pass, &error)) << error;
  EXPECT_EQ(pass.digest, 0x01b6d1f0074c2588u);
  ASSERT_TRUE(reader.next(&pass, &error)) << error;
  EXPECT_EQ(pass.keys, 513);
  error.clear();
  EXPECT_FALSE(reader.next(&pass, &error));
  EXPECT_EQ(error, "");
  // Opened again, the reader knows only the new demo.
  ASSERT_TRUE(reader.openText(std::string(header) + pass1 + "end 1 01b6d1f0074c2588\n", &error)) << error;
  EXPECT_EQ(reader.passes(), 1);
  EXPECT_TRUE(reader.complete());
  ASSERT_TRUE(reader.next(&pass, &error)) << error;
  EXPECT_EQ(pass.keys, 0);
  EXPECT_FALSE(reader.next(&pass, &error));
}

// A pass holding Escape ended the game it was recorded in: it is the last.
TEST(DemoFile, AnEscapePassMayOnlyBeTheLast) {
  Demo demo;
  std::string error;
  ASSERT_TRUE(parseDemo(std::string(header) + pass1 + pass2 + "end 2 ffffffffffffffff\n", &demo, &error)) << error;
  EXPECT_EQ(demo.passes.back().keys & (1u << KeyEscape), 1u << KeyEscape);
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
      {"garbage",
       "\x7f"
       "ELF\x02\x01\x01\n",
       "not a Quarrow demo"},
      {"newer format", "QUARROW-DEMO 3 9.0.0\n", "format version 3, newer than this game reads (2)"},
      {"a continued game without its save", "QUARROW-DEMO 2 9.0.0\n", "cut off before the saved game"},
      {"only the header", h, "no pass recorded"},
      {"only the header, without its newline", "QUARROW-DEMO 1 1.0.0", "no pass recorded"},
      {"the header and a cut-off pass", h + "p 1 512 384 0 0 1 512 38", "no pass recorded"},
      {"the header and the trailer", h + "end 0 0000000000000000\n", "no pass recorded"},
      {"cut in the header", "QUARROW-DEMO 1", "line 1: cut off in the middle of the header"},
      {"a pass after the Escape pass",
       h + "p 1 512 384 0 512 0 01b6d1f0074c2588\n" + pass2 + "end 2 ffffffffffffffff\n",
       "line 3: pass 2 after pass 1, whose Escape ended the game"},
      {"a line longer than any pass", h + "p 1 512 384 0 0 0 " + std::string(maxDemoLineBytes, '0') + "\n",
       "line 2: longer than any record (at most 106553 bytes)"},
      {"one endless line", h + std::string(3 * maxDemoLineBytes, 'p'), "line 2: longer than any record"},
      {"a broken pass before the last line", h + "p 1 512 384 0 0 1 512 38\n" + pass2, "line 2: bad motion event"},
      {"absurd event count", h + "p 1 512 384 0 0 100000000 0 0 0 0 0000000000000000\n",
       "line 2: 100000000 motion events in one pass (at most 4096)"},
      {"fewer events than counted", h + "p 1 512 384 0 0 2 512 384 0 0 0000000000000000\n", "line 2: bad motion event"},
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

// What a cut leaves after the last newline is left out, whatever it is:
// NULs where a file system never got the data (a power cut, kill -9), junk,
// a run longer than any record, a prefix of the next record. Only what
// begins like a record that cannot come next is an error, and anything
// wrong before the last newline.
TEST(DemoFile, ACutIsACut) {
  const std::string whole = std::string(header) + pass1 + pass2;
  const struct {
    const char* name;
    std::string tail;
    const char* error;  // "" when the two passes play, cut off
  } cases[] = {
      {"NULs", std::string(4096, '\0'), ""},
      {"a prefix of the next pass and NULs", "p 3 512 3" + std::string(100, '\0'), ""},
      {"junk", "#!%x", ""},
      {"junk longer than any record", std::string(3 * maxDemoLineBytes, 'x'), ""},
      {"NULs longer than any record", std::string(maxDemoLineBytes + 1, '\0'), ""},
      {"the next pass's tag", "p", ""},
      {"the next pass's number, not yet whole", "p 3", ""},
      {"a number that is a prefix of the next one", std::string(header) + pass1 + "p 1", ""},
      {"the next pass, cut", "p 3 530 390 0 0 0 ffff", ""},
      {"an end record, cut", "end 2 ffff", ""},
      {"an end record's count, not yet whole", "end", ""},
      {"a pass number with a leading zero (no record begins so)", "p 03 530", ""},
      {"a pass that cannot come next", "p 999 530 390 0 0 0 ffffffffffffffff", "line 4: pass 999 where pass 3 belongs"},
      {"the number of a pass that cannot come next", "p 2 ", "line 4: pass 2 where pass 3 belongs"},
      {"pass 0", "p 0 5", "line 4: bad pass number"},
      {"a pass number past any", "p 99999999999 5", "line 4: bad pass number"},
      {"an end record with the wrong count", "end 5 ", "line 4: the trailer counts 5 passes, the file has 2"},
      {"a line longer than any record, then a newline", std::string(maxDemoLineBytes + 1, 'x') + "\n",
       "line 4: longer than any record (at most 106553 bytes)"},
      {"NULs, then a newline", std::string(10, '\0') + "\n", "line 4: not text"},
      {"NULs, then a newline, then a pass", std::string(10, '\0') + "\np 3", "line 4: not text"},
  };
  for (const auto& c : cases) {
    const std::string text = (c.tail.rfind(header, 0) == 0 ? std::string() : whole) + c.tail;
    Demo demo;
    std::string error;
    const bool read = parseDemo(text, &demo, &error);
    if (*c.error == '\0') {
      ASSERT_TRUE(read) << c.name << ": " << error;
      EXPECT_EQ(demo.passes.size(), c.tail.rfind(header, 0) == 0 ? 1u : 2u) << c.name;
      EXPECT_FALSE(demo.complete) << c.name;
    } else {
      EXPECT_FALSE(read) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  // Read from a file as well, a power cut's tail of 4096 NULs.
  const std::string path = tempPath("nul-tail");
  {
    std::ofstream(path, std::ios::binary) << whole << std::string(4096, '\0');
  }
  DemoReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(path.c_str(), &error)) << error;
  EXPECT_EQ(reader.passes(), 2);
  unlink(path.c_str());
}

// Lines are read exactly as the recorder writes them, the header as the
// passes: one space between fields, numbers in their one decimal form, a
// newline alone ending a line. Anything else is refused, before the last
// newline (after it, it is a cut).
TEST(DemoFile, LinesAreReadAsTheRecorderWritesThem) {
  const std::string h = header;
  const struct {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"a tab in a pass", h + "p 1\t512 384 0 0 0 0000000000000000\n", "line 2: bad pass number"},
      {"two spaces in a pass", h + "p 1  512 384 0 0 0 0000000000000000\n", "line 2: bad pointer position"},
      {"a space before a pass", h + " p 1 512 384 0 0 0 0000000000000000\n", "line 2: unknown record"},
      {"a space after a pass", h + "p 1 512 384 0 0 0 0000000000000000 \n", "line 2: more fields than a pass has"},
      {"CR LF after a pass", h + "p 1 512 384 0 0 0 0000000000000000\r\n", "line 2: bad digest"},
      {"a plus sign", h + "p +1 512 384 0 0 0 0000000000000000\n", "line 2: bad pass number"},
      {"a leading zero", h + "p 1 0512 384 0 0 0 0000000000000000\n", "line 2: bad pointer position"},
      {"minus zero", h + "p 1 512 384 0 0 1 512 384 -0 0 0000000000000000\n", "line 2: bad motion event"},
      {"an upper-case digest", h + "p 1 512 384 0 0 0 0000000000000ABC\n", "line 2: bad digest"},
      {"a tab in the header", "QUARROW-DEMO 1\t1.0.0\n" + std::string(pass1), "line 1: bad format version"},
      {"two spaces in the header", "QUARROW-DEMO 1  1.0.0\n" + std::string(pass1), "line 1: bad header"},
      {"CR LF after the header", "QUARROW-DEMO 1 1.0.0\r\n" + std::string(pass1), "line 1: bad header"},
      {"a leading zero in the format version", "QUARROW-DEMO 01 1.0.0\n" + std::string(pass1),
       "line 1: bad format version"},
      {"a byte-order mark", "\xef\xbb\xbfQUARROW-DEMO 1 1.0.0\n" + std::string(pass1), "not a Quarrow demo"},
      {"CR alone ending lines", "QUARROW-DEMO 1 1.0.0\r" + std::string(pass1, std::strlen(pass1) - 1) + "\r",
       "line 1: cut off in the middle of the header"},
  };
  for (const auto& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(parseDemo(c.text, &demo, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Each limit of the format, at the limit (read, or refused for another
// reason than the limit) and one past it.
TEST(DemoFile, EveryLimitHoldsAtItAndNotOnePast) {
  const std::string h = header;
  const std::string digest = " 0000000000000000\n";
  // A pass of n events, each "x y xrel yrel".
  auto events = [](int n, const char* event) {
    std::string text = std::to_string(n);
    for (int i = 0; i < n; ++i) text += std::string(" ") + event;
    return text;
  };
  const std::string overlong = "q" + std::string(maxDemoLineBytes, 'x');  // one past the longest line
  const struct {
    const char* name;
    std::string text;
    const char* error;  // "" when it reads
  } cases[] = {
      {"pointer x at -32768", h + "p 1 -32768 384 0 0 0" + digest, ""},
      {"pointer x at -32769", h + "p 1 -32769 384 0 0 0" + digest, "line 2: bad pointer position"},
      {"pointer y at 65535", h + "p 1 512 65535 0 0 0" + digest, ""},
      {"pointer y at 65536", h + "p 1 512 65536 0 0 0" + digest, "line 2: bad pointer position"},
      {"buttons at 255", h + "p 1 512 384 255 0 0" + digest, ""},
      {"buttons at 256", h + "p 1 512 384 256 0 0" + digest, "line 2: bad button mask"},
      {"keys at 1023", h + "p 1 512 384 0 1023 0" + digest, ""},
      {"keys at 1024", h + "p 1 512 384 0 1024 0" + digest, "line 2: bad key mask"},
      {"4096 motion events", h + "p 1 512 384 0 0 " + events(4096, "65535 0 32767 -32768") + digest, ""},
      {"4097 motion events", h + "p 1 512 384 0 0 " + events(4097, "1 1 1 1") + digest,
       "line 2: 4097 motion events in one pass (at most 4096)"},
      {"motion x at 0 and 65535", h + "p 1 512 384 0 0 2 0 0 0 0 65535 65535 0 0" + digest, ""},
      {"motion x at -1", h + "p 1 512 384 0 0 1 -1 0 0 0" + digest, "line 2: bad motion event"},
      {"motion y at 65536", h + "p 1 512 384 0 0 1 0 65536 0 0" + digest, "line 2: bad motion event"},
      {"xrel at -32768, yrel at 32767", h + "p 1 512 384 0 0 1 0 0 -32768 32767" + digest, ""},
      {"xrel at -32769", h + "p 1 512 384 0 0 1 0 0 -32769 0" + digest, "line 2: bad motion event"},
      {"yrel at 32768", h + "p 1 512 384 0 0 1 0 0 0 32768" + digest, "line 2: bad motion event"},
      {"pass number 2147483647", h + "p 2147483647 512 384 0 0 0" + digest,
       "line 2: pass 2147483647 where pass 1 belongs"},
      {"pass number 2147483648", h + "p 2147483648 512 384 0 0 0" + digest, "line 2: bad pass number"},
      {"a 16-digit digest", h + "p 1 512 384 0 0 0 0123456789abcdef\n", ""},
      {"a 17-digit digest", h + "p 1 512 384 0 0 0 0123456789abcdef0\n", "line 2: bad digest"},
      {"a trailer counting 2147483647", h + pass1 + "end 2147483647" + digest,
       "line 3: the trailer counts 2147483647 passes, the file has 1"},
      {"a trailer counting 2147483648", h + pass1 + "end 2147483648" + digest, "line 3: bad trailer"},
      {"format version 2147483647", "QUARROW-DEMO 2147483647 1.0.0\n",
       "format version 2147483647, newer than this game reads (2)"},
      {"format version 2147483648", "QUARROW-DEMO 2147483648 1.0.0\n", "line 1: bad format version"},
      {"a line of the longest length", h + pass1 + overlong.substr(0, maxDemoLineBytes) + "\n",
       "line 3: unknown record"},
      {"a line one byte longer", h + pass1 + overlong + "\n", "line 3: longer than any record (at most 106553 bytes)"},
  };
  for (const auto& c : cases) {
    Demo demo;
    std::string error;
    const bool read = parseDemo(c.text, &demo, &error);
    if (*c.error == '\0') {
      EXPECT_TRUE(read) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(read) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  // The longest line is that of a pass at its widest: the limit is no less.
  DemoPass widest;
  widest.pointerX = widest.pointerY = -32768;
  widest.buttons = 255;
  widest.keys = 1023;
  widest.motions.assign(size_t(maxDemoMotions), MotionEvent{65535, 65535, -32768, -32768});
  Demo one;
  one.gameVersion = "1.0.0";
  one.passes.push_back(widest);
  const std::string text = demoText(one);
  const size_t line = text.size() - std::strlen(header) - 1;
  EXPECT_EQ(line + (10 - 1), maxDemoLineBytes);  // pass "1" against the 10 digits of the widest number
}

// A large demo is checked before anything plays; a stop flag ends the
// check, looked at on every refill of the buffer, and playing looks at it
// no more.
TEST(DemoFile, AStopFlagEndsTheCheck) {
  const std::string path = tempPath("stop");
  {
    std::ofstream out(path);
    out << header;
    for (int i = 1; i <= 20000; ++i) out << "p " << i << " 512 384 0 0 0 01b6d1f0074c2588\n";
  }
  volatile std::sig_atomic_t stop = 1;
  DemoReader demo;
  std::string error;
  EXPECT_FALSE(demo.open(path.c_str(), &error, &stop));
  EXPECT_EQ(error, "stopped while checking");
  EXPECT_TRUE(demo.stopped());
  stop = 0;
  ASSERT_TRUE(demo.open(path.c_str(), &error, &stop)) << error;
  EXPECT_FALSE(demo.stopped());
  EXPECT_EQ(demo.passes(), 20000);
  stop = 1;
  DemoPass pass;
  long handed = 0;
  while (demo.next(&pass, &error)) ++handed;
  EXPECT_EQ(handed, 20000);
  unlink(path.c_str());
}

TEST(DemoFile, OnlyRegularFilesAreRead) {
  DemoReader demo;
  std::string error;
  EXPECT_FALSE(demo.open(tempPath("missing").c_str(), &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(demo.open(::testing::TempDir().c_str(), &error));
  EXPECT_EQ(error, "not a regular file");
  // A pipe nobody writes to would block a plain open for ever.
  const std::string fifo = tempPath("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(demo.open(fifo.c_str(), &error));
  EXPECT_EQ(error, "not a regular file");
  unlink(fifo.c_str());
}

// A huge file is judged by its first bytes and its first overlong line: a
// 3 GB hole (no disk space taken) is refused after reading at most a line.
TEST(DemoFile, AHugeFileIsRefusedAtOnce) {
  const struct {
    const char* start;
    const char* reason;
  } cases[] = {{"", "not a Quarrow demo"}, {header, "line 2: longer than any record"}};
  for (const auto& c : cases) {
    const std::string path = tempPath("huge");
    {
      std::ofstream(path) << c.start;
    }
    ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
    DemoReader demo;
    std::string error;
    EXPECT_FALSE(demo.open(path.c_str(), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    unlink(path.c_str());
  }
}

// Played from a file, a cut-off demo hands out its whole passes.
TEST(DemoFile, ACutOffFilePlaysItsWholePasses) {
  const std::string path = tempPath("cut");
  {
    std::ofstream(path) << header << pass1 << pass2 << "p 3 530 39";
  }
  DemoReader demo;
  std::string error;
  ASSERT_TRUE(demo.open(path.c_str(), &error)) << error;
  EXPECT_EQ(demo.passes(), 2);
  DemoPass pass;
  long handed = 0;
  while (demo.next(&pass, &error)) ++handed;
  EXPECT_EQ(handed, 2);
  EXPECT_EQ(error, "");
  unlink(path.c_str());
}

// A file cut shorter after it was checked is not played past what is left.
TEST(DemoFile, AFileThatChangesWhilePlayingIsNamed) {
  const std::string path = tempPath("shrinks");
  {
    std::ofstream(path) << header << pass1 << pass2;
  }
  DemoReader demo;
  std::string error;
  ASSERT_TRUE(demo.open(path.c_str(), &error)) << error;
  ASSERT_EQ(truncate(path.c_str(), off_t(std::strlen(header) + std::strlen(pass1))), 0);
  DemoPass pass;
  EXPECT_TRUE(demo.next(&pass, &error)) << error;
  EXPECT_FALSE(demo.next(&pass, &error));
  EXPECT_EQ(error, "line 3: the file changed while it was played");
  unlink(path.c_str());
}

TEST(DemoRecorder, WritesAsPartThenNamesTheFile) {
  const std::string path = tempPath("rec");
  unlink(path.c_str());
  DemoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  const DemoPass pass = startPass();
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  // Every pass is on disk as soon as it is written, under the .part name.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  const std::string part = slurp(path + ".part");
  EXPECT_EQ(part.substr(part.find('\n') + 1), pass1);
  ASSERT_TRUE(recorder.finish(0x01b6d1f0074c2588u, &error)) << error;
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
  DemoReader demo;
  ASSERT_TRUE(demo.open(path.c_str(), &error)) << error;
  EXPECT_TRUE(demo.complete());
  EXPECT_EQ(demo.passes(), 1);
  unlink(path.c_str());
}

TEST(DemoRecorder, NeverReplacesAFileUnlessAsked) {
  const std::string path = tempPath("keep");
  {
    std::ofstream(path) << "precious";
  }
  DemoRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open(path, false, &error));
  EXPECT_EQ(error, "it exists already (--force overwrites it)");
  // A cut-off earlier recording is kept too.
  unlink(path.c_str());
  {
    std::ofstream(path + ".part") << "cut off";
  }
  EXPECT_FALSE(recorder.open(path, false, &error));
  EXPECT_NE(error.find(".part exists already"), std::string::npos) << error;
  // The file appears while recording: the recording stays in its .part.
  unlink((path + ".part").c_str());
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  {
    std::ofstream(path) << "precious";
  }
  EXPECT_FALSE(recorder.finish(0, &error));
  EXPECT_EQ(error, path + " appeared while recording");
  EXPECT_EQ(slurp(path), "precious");
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), 0);
  // Asked to, it replaces both.
  ASSERT_TRUE(recorder.open(path, true, &error)) << error;
  ASSERT_TRUE(recorder.finish(0, &error)) << error;
  EXPECT_EQ(slurp(path).rfind("QUARROW-DEMO 1 ", 0), 0u);
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
  unlink(path.c_str());
}

// What no recording can end well in is refused at once, --force or not:
// nothing is made, and what was there stays.
TEST(DemoRecorder, RefusesWhatCannotEndWell) {
  const std::string path = tempPath("target"), part = path + ".part";
  const std::string folder = tempPath("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const struct {
    const char* name;
    void (*make)(const std::string& path, const std::string& folder);
    const char* reason;  // the whole error; "%s" stands for the .part's path
  } cases[] = {
      {"a link to nothing",
       [](const std::string& p, const std::string&) { ASSERT_EQ(symlink("nowhere", p.c_str()), 0); },
       "it is a link to nothing"},
      {"a folder", [](const std::string& p, const std::string&) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
       "it is a folder"},
      {"a link to a folder",
       [](const std::string& p, const std::string& f) { ASSERT_EQ(symlink(f.c_str(), p.c_str()), 0); },
       "it is a folder"},
      {"a pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "it is not a regular file"},
      {"a .part that is a link",
       [](const std::string& p, const std::string& f) { ASSERT_EQ(symlink(f.c_str(), (p + ".part").c_str()), 0); },
       "%s is not a regular file"},
      {"a .part that is a folder",
       [](const std::string& p, const std::string&) { ASSERT_EQ(mkdir((p + ".part").c_str(), 0700), 0); },
       "%s is not a regular file"},
  };
  for (const auto& c : cases) {
    for (bool force : {false, true}) {
      c.make(path, folder);
      DemoRecorder recorder;
      std::string error;
      EXPECT_FALSE(recorder.open(path, force, &error)) << c.name;
      std::string reason = c.reason;
      if (reason.rfind("%s", 0) == 0) reason = part + reason.substr(2);
      EXPECT_EQ(error, reason) << c.name << (force ? " with --force" : "");
      struct stat info;
      if (lstat(part.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ADD_FAILURE() << c.name << ": a .part was made";
      unlink(path.c_str());
      rmdir(path.c_str());
      unlink(part.c_str());
      rmdir(part.c_str());
    }
  }
  rmdir(folder.c_str());
}

// --force on a link to a file replaces the link itself: the file it led to
// is never written.
TEST(DemoRecorder, ForceReplacesALinkNotWhatItLeadsTo) {
  const std::string path = tempPath("link"), target = tempPath("linked");
  {
    std::ofstream(target) << "precious";
  }
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  DemoRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.open(path, false, &error));
  EXPECT_EQ(error, "it exists already (--force overwrites it)");
  ASSERT_TRUE(recorder.open(path, true, &error)) << error;
  ASSERT_TRUE(recorder.finish(0, &error)) << error;
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(slurp(target), "precious");
  unlink(path.c_str());
  unlink(target.c_str());
}

// Two games recording to one name: the .part the first one writes is
// locked, and the second is refused, with --force or not, before it has
// changed a byte of it. A .part no game holds is taken over with --force.
TEST(DemoRecorder, APartAnotherGameWritesIsLeftAlone) {
  const std::string path = tempPath("twice"), part = path + ".part";
  DemoRecorder first, second;
  std::string error;
  ASSERT_TRUE(first.open(path, true, &error)) << error;
  DemoPass pass;
  pass.digest = 7;
  ASSERT_TRUE(first.writePass(pass, &error)) << error;
  const std::string written = slurp(part);
  ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 2);  // the header and the pass
  for (bool force : {false, true}) {
    EXPECT_FALSE(second.open(path, force, &error));
    EXPECT_EQ(error, part + " is being written by another game");
    EXPECT_EQ(slurp(part), written);
  }
  ASSERT_TRUE(first.writePass(pass, &error)) << error;
  first.keep();
  // The first game is gone and its lock with it. What it left is counted,
  // so that the player knows what --force would throw away.
  EXPECT_FALSE(second.open(path, false, &error));
  EXPECT_EQ(error,
            part + " exists already: it holds 2 whole passes, which --play " + part + " plays (--force overwrites it)");
  ASSERT_TRUE(second.open(path, true, &error)) << error;
  EXPECT_EQ(slurp(part), written.substr(0, written.find('\n') + 1));
  second.discard();
  EXPECT_EQ(access(part.c_str(), F_OK), -1);
}

// The .part removed while recording is made again (never over a file that
// appeared under its name) with every pass kept; a .part whose folder was
// renamed is followed. Either is said once; the end names the file the
// passes are in.
TEST(DemoRecorder, ALostPartIsNoticed) {
  const std::string path = tempPath("lost"), part = path + ".part";
  const DemoPass pass = startPass();
  DemoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  EXPECT_EQ(recorder.takeNotice(), "");
  const std::string before = slurp(part);
  ASSERT_EQ(unlink(part.c_str()), 0);
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  EXPECT_EQ(recorder.takeNotice(), part + " was removed; it is made again with the 2 passes kept");
  EXPECT_EQ(recorder.takeNotice(), "");
  EXPECT_EQ(slurp(part), before + "p 3" + std::string(pass1).substr(3));
  ASSERT_TRUE(recorder.finish(7, &error)) << error;
  EXPECT_EQ(recorder.finalPath(), path);
  DemoReader demo;
  ASSERT_TRUE(demo.open(path.c_str(), &error)) << error;
  EXPECT_EQ(demo.passes(), 3);
  EXPECT_TRUE(demo.complete());
  unlink(path.c_str());

  // Removed, and another file made under its name meanwhile: left alone;
  // the passes are lost, and that is said.
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  ASSERT_EQ(unlink(part.c_str()), 0);
  {
    std::ofstream(part) << "another game's";
  }
  EXPECT_FALSE(recorder.writePass(pass, &error));
  EXPECT_EQ(error, part + " was removed and cannot be made again (another file stands under its name)");
  EXPECT_TRUE(recorder.lost());
  EXPECT_TRUE(recorder.stopped());
  recorder.discard();
  EXPECT_EQ(slurp(part), "another game's");
  unlink(part.c_str());

  // Its folder renamed: the recording goes on there and is named there.
  const std::string folder = tempPath("folder-before"), renamed = tempPath("folder-after");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_TRUE(recorder.open(folder + "/walk.demo", false, &error)) << error;
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  ASSERT_EQ(rename(folder.c_str(), renamed.c_str()), 0);
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  char* real = realpath(renamed.c_str(), nullptr);  // the name the system gives the descriptor
  ASSERT_NE(real, nullptr);
  const std::string now = real;
  free(real);
  EXPECT_EQ(recorder.takeNotice(),
            folder + "/walk.demo.part was moved to " + now + "/walk.demo.part; the recording goes on there");
  EXPECT_EQ(recorder.partPath(), now + "/walk.demo.part");
  ASSERT_TRUE(recorder.finish(7, &error)) << error;
  EXPECT_EQ(recorder.finalPath(), now + "/walk.demo");
  ASSERT_TRUE(demo.open((renamed + "/walk.demo").c_str(), &error)) << error;
  EXPECT_EQ(demo.passes(), 2);
  unlink((renamed + "/walk.demo").c_str());
  rmdir(renamed.c_str());
}

// The recorder never writes a pass the reader would refuse.
TEST(DemoRecorder, NeverWritesAPassTheReaderRefuses) {
  const std::string path = tempPath("wide"), part = path + ".part";
  DemoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  DemoPass pass = startPass();
  pass.motions.assign(size_t(maxDemoMotions), MotionEvent{1, 1, 32767, -32768});
  ASSERT_TRUE(recorder.writePass(pass, &error)) << error;
  pass.motions.push_back(MotionEvent{1, 1, 1, 1});
  EXPECT_FALSE(recorder.writePass(pass, &error));
  EXPECT_EQ(error, "4097 motion events in one pass, more than a demo holds (4096)");
  DemoReader demo;
  ASSERT_TRUE(demo.open(part.c_str(), &error)) << error;
  EXPECT_EQ(demo.passes(), 1);
  recorder.discard();
}

// A write that fails part way (here a file size limit, as a full disk does)
// is undone: the .part ends at its last whole pass, the failure is said
// once, and the recording stops.
TEST(DemoRecorder, AFailedWriteLeavesTheWholePasses) {
  const std::string path = tempPath("full"), part = path + ".part";
  DemoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open(path, false, &error)) << error;
  const DemoPass pass = startPass();
  const size_t wholeLength = std::strlen(header) + 3 * std::strlen(pass1);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlimit small = {rlim_t(wholeLength + 20), old.rlim_max};
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written[5];
  std::string errors[5];
  for (int i = 0; i < 5; ++i) written[i] = recorder.writePass(pass, &errors[i]);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(written[0] && written[1] && written[2]);
  EXPECT_FALSE(written[3] || written[4]);
  EXPECT_EQ(errors[3], part + ": File too large");
  EXPECT_EQ(errors[4], "");
  EXPECT_TRUE(recorder.stopped());
  EXPECT_EQ(recorder.passes(), 3);
  const std::string kept = slurp(part);
  EXPECT_EQ(kept.size(), wholeLength);
  Demo demo;
  ASSERT_TRUE(parseDemo(kept, &demo, &error)) << error;
  EXPECT_EQ(demo.passes.size(), 3u);
  EXPECT_FALSE(recorder.finish(0, &error));
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  EXPECT_EQ(slurp(part), kept);
  unlink(part.c_str());
}

// The demo session the game's loop plays a demo through, without the
// passes themselves: the world stays as it is, so a pass whose recorded
// digest is the world's agrees and any other differs. What the session says
// and the status it gives, for a demo played to its end, one that differs
// from a pass on or only at its end, and one Escape stops.
TEST(DemoSession, SaysHowPlaybackEndedWithItsStatus) {
  startWorldHeadless();
  char world[17], other[17];
  std::snprintf(world, sizeof world, "%016llx", (unsigned long long)worldDigest());
  std::snprintf(other, sizeof other, "%016llx", (unsigned long long)(worldDigest() ^ 1));
  const struct {
    const char* name;
    int differingPass;    // 0: every pass is the world's
    bool trailerDiffers;  // the end record names another world
    int escapeAtPass;     // 0: Escape is never held
    int status;
    const char* says;
  } cases[] = {
      {"the recorded world", 0, false, 0, 0, "demo.demo ended at pass 5: the world is the one recorded\n"},
      {"a pass differs", 3, false, 0, 3,
       "demo.demo ended at pass 5: the world differs from the recording from pass 3 on\n"},
      {"the first pass differs", 1, false, 0, 3, "the world differs from the recording from pass 1 on\n"},
      {"only the end differs", 0, true, 0, 3,
       "demo.demo ended at pass 5: the final world differs from the recording\n"},
      {"Escape before pass 3", 0, false, 3, 0, "demo.demo stopped at pass 2 of 5\n"},
  };
  static int escapeAt = 0, asked = 0;
  for (const auto& c : cases) {
    std::string text = header;
    for (int pass = 1; pass <= 5; ++pass)
      text += "p " + std::to_string(pass) + " 512 384 0 0 0 " + (pass == c.differingPass ? other : world) + "\n";
    text += std::string("end 5 ") + (c.trailerDiffers ? other : world) + "\n";
    const std::string path = tempPath("demo.demo");
    std::ofstream(path) << text;
    GameOptions options;
    options.mode = GameOptions::PlayDemo;
    options.demoPath = path;
    DemoSession session(options);
    ASSERT_TRUE(session.prepare()) << c.name;
    escapeAt = c.escapeAtPass;
    asked = 0;
    ::testing::internal::CaptureStdout();
    while (session.beginPass([] { return ++asked == escapeAt; })) session.passShown(1);
    session.loopEnded(false);
    const int status = session.reportPlayback(1);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(session.stoppedEarly(), c.escapeAtPass != 0) << c.name;
    unlink(path.c_str());
  }
}

// A recording made through the session: every pass with the world's digest
// after it, then the end record; a game that ended before its first pass
// leaves no file.
TEST(DemoSession, RecordsEveryPassAndNamesTheFileAtTheEnd) {
  startWorldHeadless();
  for (int passes : {0, 3}) {
    const std::string path = tempPath("recorded.demo");
    GameOptions options;
    options.mode = GameOptions::Record;
    options.demoPath = path;
    DemoSession session(options);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(session.prepare());
    for (int pass = 0; pass < passes; ++pass) EXPECT_EQ(session.recordPass(), "") << pass;
    EXPECT_EQ(session.finishRecording(), 0);
    const std::string said = ::testing::internal::GetCapturedStdout();
    if (passes == 0) {
      EXPECT_NE(said.find("the game ended before its first pass: 0 passes kept"), std::string::npos) << said;
      EXPECT_EQ(access(path.c_str(), F_OK), -1);
      EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1);
      continue;
    }
    EXPECT_NE(said.find("recorded 3 passes into " + path), std::string::npos) << said;
    Demo demo;
    std::string error;
    ASSERT_TRUE(parseDemo(slurp(path), &demo, &error)) << error;
    ASSERT_EQ(demo.passes.size(), 3u);
    for (const DemoPass& p : demo.passes) EXPECT_EQ(p.digest, worldDigest());
    EXPECT_TRUE(demo.complete);
    EXPECT_EQ(demo.finalDigest, worldDigest());
    unlink(path.c_str());
  }
}

}  // namespace
