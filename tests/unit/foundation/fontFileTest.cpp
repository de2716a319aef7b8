// Where the game finds "SCRIPTBL.TTF" and what it will hand to SDL_ttf
// (stood in for by tests/seam: the font library never reads the file here,
// so what matters is which file is opened and what is refused).
#include <gtest/gtest.h>

#include <SDL/SDL_ttf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/fontFile.h"
#include "buildInfo.h"
#include "tests/seam/glRecorder.h"

namespace {

// The installed layout: "<prefix>/bin/quarrow" looks in "<prefix>/share/quarrow".
TEST(FontFile, InstalledPathFollowsTheExecutablesPrefix) {
  if (std::strcmp(QUARROW_DATA_FROM_BINDIR, "../share/quarrow") != 0) {
    GTEST_SKIP() << "configured with other install folders: " << QUARROW_DATA_FROM_BINDIR;
  }
  const struct {
    const char* exe;
    const char* expected;
  } cases[] = {
      {"/usr/bin/quarrow", "/usr/share/quarrow/SCRIPTBL.TTF"},
      {"/usr/games/quarrow", "/usr/share/quarrow/SCRIPTBL.TTF"},  // Debian's place for games
      {"/home/ann/.local/bin/quarrow", "/home/ann/.local/share/quarrow/SCRIPTBL.TTF"},
      {"/tmp/stage/opt/q/bin/quarrow", "/tmp/stage/opt/q/share/quarrow/SCRIPTBL.TTF"},
      {"/bin/quarrow", "/share/quarrow/SCRIPTBL.TTF"},
      {"/quarrow", "/share/quarrow/SCRIPTBL.TTF"},  // ".." of the root is the root
      {"quarrow", ""},                              // no folder to start from
  };
  for (const auto& c : cases) EXPECT_EQ(installedFontPath(c.exe), c.expected) << c.exe;
}

// Each case runs in a fresh working folder of its own.
struct FontLookup : ::testing::Test {
  std::string folder, before;
  void SetUp() override {
    char here[4096];
    char name[] = "/tmp/quarrow-font-XXXXXX";
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_NE(mkdtemp(name), nullptr);
    before = here;
    folder = name;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    glRecorder::reset();
    TTF_Init();
    alarm(10);  // an open that blocks (a pipe) ends the test with SIGALRM instead of hanging it
  }
  void TearDown() override {
    alarm(0);
    TTF_Quit();
    EXPECT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  }
  static void writeFile(const char* name) {
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("font bytes", file);
    std::fclose(file);
  }
};

TEST_F(FontLookup, OnlyARegularFileInTheWorkingFolderIsHandedOn) {
  struct Case {
    const char* what;
    std::function<void()> make;  // puts something called SCRIPTBL.TTF in the folder, or not
    bool opens;
    const char* saying;  // part of the one-line reason when it does not open
  };
  const Case cases[] = {
      {"a regular file", [] { writeFile("SCRIPTBL.TTF"); }, true, ""},
      {"a link to a regular file",
       [] {
         writeFile("real.otf");
         ASSERT_EQ(symlink("real.otf", "SCRIPTBL.TTF"), 0);
       },
       true, ""},
      // Opened without O_NONBLOCK, a pipe with no writer blocks the open for ever.
      {"a named pipe", [] { ASSERT_EQ(mkfifo("SCRIPTBL.TTF", 0644), 0); }, false,
       "\"SCRIPTBL.TTF\" in the working directory: not a regular file"},
      {"a link to a named pipe",
       [] {
         ASSERT_EQ(mkfifo("pipe", 0644), 0);
         ASSERT_EQ(symlink("pipe", "SCRIPTBL.TTF"), 0);
       },
       false, "in the working directory: not a regular file"},
      {"a folder", [] { ASSERT_EQ(mkdir("SCRIPTBL.TTF", 0755), 0); }, false,
       "in the working directory: not a regular file"},
      // Something by that name is there, so the installed copy is not tried.
      {"a link to nothing", [] { ASSERT_EQ(symlink("missing.otf", "SCRIPTBL.TTF"), 0); }, false,
       "in the working directory: a link to a file that does not exist"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.make();
    std::string failure;
    TTF_Font* font = openFontFile(60, failure);
    if (c.opens) {
      EXPECT_NE(font, nullptr) << c.what << ": " << failure;
      EXPECT_TRUE(failure.empty()) << c.what;
      ASSERT_FALSE(glRecorder::calls().empty()) << c.what;
      EXPECT_EQ(glRecorder::calls().back().name, "TTF_OpenFontRW") << c.what;
      EXPECT_EQ(glRecorder::calls().back().args, std::vector<double>{60}) << c.what;
    } else {
      EXPECT_EQ(font, nullptr) << c.what;
      EXPECT_EQ(glRecorder::callNames({"TTF_Init"}), std::vector<std::string>{}) << c.what << ": handed on";
      EXPECT_NE(failure.find(c.saying), std::string::npos) << c.what << ": " << failure;
      EXPECT_EQ(failure.find('\n'), std::string::npos) << c.what;
    }
    if (font != nullptr) TTF_CloseFont(font);
  }
}

// A regular file that SDL_ttf cannot read as a font is an error of its own:
// the game does not go looking elsewhere.
TEST_F(FontLookup, AFileThatIsNoFontIsReportedWithTheLibrarysReason) {
  writeFile("SCRIPTBL.TTF");
  glRecorder::setFontAvailable(false);
  std::string failure;
  EXPECT_EQ(openFontFile(60, failure), nullptr);
  glRecorder::setFontAvailable(true);
  EXPECT_EQ(failure.rfind("cannot open the font file \"SCRIPTBL.TTF\" in the working directory: ", 0), 0u) << failure;
}

// With nothing in the working folder, the one line names both places. The
// test executable has no data folder beside it, so the second place is
// missing too; which path it is comes from the executable's own place.
TEST_F(FontLookup, NeitherPlaceHasItAndTheLineNamesBoth) {
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  exe[length] = '\0';
  const std::string installed = installedFontPath(exe);
  struct stat there;
  if (stat(installed.c_str(), &there) == 0) GTEST_SKIP() << installed << " exists";
  std::string failure;
  EXPECT_EQ(openFontFile(60, failure), nullptr);
  EXPECT_EQ(failure, "cannot find the font file \"SCRIPTBL.TTF\": it is neither in the working directory nor at \"" +
                         installed + "\"");
}

}  // namespace
