// Screenshots: which folder they go to, their names, and the PNG files
// themselves, read back with libpng.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/screenshot.h"

namespace {

// A fresh folder as HOME, with the XDG variables unset; restored afterwards.
struct Screenshots : ::testing::Test {
  std::string home;
  std::vector<std::pair<std::string, std::string>> saved;
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved.push_back({name, value != nullptr ? value : std::string("\x01")});
    }
    char folder[] = "/tmp/quarrow-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    home = folder;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const auto& s : saved) {
      if (s.second == "\x01")
        unsetenv(s.first.c_str());
      else
        setenv(s.first.c_str(), s.second.c_str(), 1);
    }
    std::system(("rm -rf '" + home + "'").c_str());
  }
  void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(Screenshots, TheFolderIsTheFirstOfTheXdgChoices) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // Nothing named, no ~/Pictures: the working folder.
  EXPECT_EQ(picturesFolder(), here);
  ASSERT_EQ(mkdir((home + "/Pictures").c_str(), 0755), 0);
  EXPECT_EQ(picturesFolder(), home + "/Pictures");
  ASSERT_EQ(mkdir((home + "/.config").c_str(), 0755), 0);
  const struct {
    const char* file;
    std::string expected;
  } files[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/srv/pics\"\n",
       "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", home},
      {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\nXDG_PICTURES_DIR=\"relative\"\n", home + "/Pictures"},  // no such forms
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second"},
      {"", home + "/Pictures"},
  };
  for (const auto& f : files) {
    write(home + "/.config/user-dirs.dirs", f.file);
    EXPECT_EQ(picturesFolder(), f.expected) << f.file;
  }
  // XDG_CONFIG_HOME moves the file; XDG_PICTURES_DIR beats them all.
  write(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/config\"\n");
  ASSERT_EQ(mkdir((home + "/elsewhere").c_str(), 0755), 0);
  write(home + "/elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/elsewhere\"\n");
  setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
  EXPECT_EQ(picturesFolder(), "/from/elsewhere");
  setenv("XDG_PICTURES_DIR", "/chosen", 1);
  EXPECT_EQ(picturesFolder(), "/chosen");
}

TEST_F(Screenshots, NamesCarryTheLocalTimeAndASuffixForMoreInOneSecond) {
  setenv("TZ", "UTC", 1);
  tzset();
  const long long when = 1798156799;  // 2026-12-24 23:59:59 UTC
  EXPECT_EQ(screenshotName(when, 1), "quarrow-20261224-235959.png");
  EXPECT_EQ(screenshotName(when, 2), "quarrow-20261224-235959-2.png");
  EXPECT_EQ(screenshotName(when + 1, 1), "quarrow-20261225-000000.png");
  unsetenv("TZ");
  tzset();
}

// The picture as GL gives it (rows from the bottom up, RGBA) comes out as an
// RGB PNG with the top row first; a second shot in the same second gets the
// next name, and nothing is ever replaced.
TEST_F(Screenshots, APngOfThePictureTopRowFirst) {
  const int width = 3, height = 2;
  std::vector<uint8_t> rgba = {
      10,  20,  30,  0,   40,  50,  60,  0,   70,  80,  90,  0,    // bottom row
      110, 120, 130, 255, 140, 150, 160, 255, 170, 180, 190, 255,  // top row
  };
  std::string first, second, error;
  ASSERT_TRUE(saveScreenshot(rgba, width, height, home, 1798156799, &first, &error)) << error;
  ASSERT_TRUE(saveScreenshot(rgba, width, height, home, 1798156799, &second, &error)) << error;
  EXPECT_NE(first, second);
  EXPECT_EQ(second.substr(second.size() - 6), "-2.png");

  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, first.c_str())) << image.message;
  EXPECT_EQ(image.width, png_uint_32(width));
  EXPECT_EQ(image.height, png_uint_32(height));
  EXPECT_EQ(image.format, png_uint_32(PNG_FORMAT_RGB));
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  const std::vector<uint8_t> expected = {110, 120, 130, 140, 150, 160, 170, 180, 190,
                                         10,  20,  30,  40,  50,  60,  70,  80,  90};
  EXPECT_EQ(pixels, expected);
}

// More shots in one second take "-2", "-3", ... up to "-1000"; the shot
// after that is refused with a reason rather than searched for without end,
// and nothing taken is ever replaced. Each case finds the names before it
// taken (empty files) and saves one more.
TEST_F(Screenshots, TheSuffixCountsOnToItsLastAndNoFurther) {
  setenv("TZ", "UTC", 1);
  tzset();
  const long long when = 1798156799;
  const std::vector<uint8_t> rgba(2 * 2 * 4, 200);
  const struct {
    int taken;             // names of this second already there
    const char* expected;  // the name saved; nullptr: refused
  } cases[] = {
      {0, "quarrow-20261224-235959.png"},        {1, "quarrow-20261224-235959-2.png"},
      {2, "quarrow-20261224-235959-3.png"},      {9, "quarrow-20261224-235959-10.png"},
      {999, "quarrow-20261224-235959-1000.png"}, {1000, nullptr},
  };
  for (const auto& c : cases) {
    const std::string folder = home + "/taken-" + std::to_string(c.taken);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (int number = 1; number <= c.taken; ++number) write(folder + "/" + screenshotName(when, number), "");
    std::string path, error;
    const bool saved = saveScreenshot(rgba, 2, 2, folder, when, &path, &error);
    if (c.expected != nullptr) {
      EXPECT_TRUE(saved) << c.taken << ": " << error;
      EXPECT_EQ(path, folder + "/" + c.expected) << c.taken;
    } else {
      EXPECT_FALSE(saved) << c.taken;
      EXPECT_FALSE(error.empty()) << c.taken;
    }
    // Every name that was there is still an empty file.
    for (int number = 1; number <= c.taken; ++number) {
      struct stat st;
      ASSERT_EQ(stat((folder + "/" + screenshotName(when, number)).c_str(), &st), 0) << c.taken << " " << number;
      EXPECT_EQ(st.st_size, 0) << c.taken << " " << number;
    }
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(Screenshots, AFolderThatCannotBeWrittenSaysWhy) {
  const std::vector<uint8_t> rgba(4 * 4 * 4, 128);
  std::string path, error;
  EXPECT_FALSE(saveScreenshot(rgba, 4, 4, home + "/missing", 1798156799, &path, &error));
  EXPECT_EQ(path, home + "/missing/" + screenshotName(1798156799, 1));
  EXPECT_FALSE(error.empty());
  struct stat s;
  EXPECT_NE(stat(path.c_str(), &s), 0);
}

}  // namespace
