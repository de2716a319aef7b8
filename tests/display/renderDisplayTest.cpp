// The real renderer on a real GL (Mesa on a virtual display): the backdrop
// and text textures read back from GL, and the picture of the first frames.
// Run from a folder holding "SCRIPTBL.TTF", as the game is.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <set>
#include <vector>

#include "app/game.h"
#include "app/gameState.h"
#include "app/world.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "render/levelText.h"
#include "sim/motion.h"

namespace {

const int width = 1024, height = 768;

struct RealWindow : ::testing::Test {
  static bool started;
  static void SetUpTestSuite() {
    SDL_Init(0);
    started = initGame();
    if (started) buildBackdropTexture();
  }
  void SetUp() override { ASSERT_TRUE(started) << "initGame could not open the window or the font"; }
};
bool RealWindow::started = false;

std::vector<uint8_t> textureImage(unsigned name, GLenum format, int channels, int* w, int* h) {
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
  std::vector<uint8_t> pixels(size_t(*w) * *h * channels);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The picture on screen, bottom row first, three bytes a pixel.
std::vector<uint8_t> screenPixels() {
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

struct Picture {
  size_t distinct = 0;  // different colours
  size_t black = 0;     // pixels of the first frame's clear colour
  size_t sky = 0;       // pixels of the sky (0, 0, 0.7)
};

Picture look(const std::vector<uint8_t>& p) {
  Picture s;
  std::set<uint32_t> colours;
  for (size_t i = 0; i < p.size(); i += 3) {
    colours.insert(uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2]);
    s.black += p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0;
    s.sky += p[i] == 0 && p[i + 1] == 0 && (p[i + 2] == 178 || p[i + 2] == 179);
  }
  s.distinct = colours.size();
  return s;
}

TEST_F(RealWindow, BackdropTexelsReadBack) {
  int w = 0, h = 0;
  const std::vector<uint8_t> texels = textureImage(backdropTexture, GL_RGB, 3, &w, &h);
  ASSERT_EQ(w, 128);
  ASSERT_EQ(h, 128);
  // row, column -> red, green, blue
  const int cases[][5] = {{79, 64, 0, 0, 0}, {0, 0, 143, 143, 214}, {127, 127, 111, 111, 166}, {79, 65, 1, 1, 1}};
  for (const auto& c : cases) {
    const uint8_t* t = &texels[(c[0] * 128 + c[1]) * 3];
    EXPECT_EQ(t[0], c[2]) << "row " << c[0] << " column " << c[1];
    EXPECT_EQ(t[1], c[3]) << "row " << c[0] << " column " << c[1];
    EXPECT_EQ(t[2], c[4]) << "row " << c[0] << " column " << c[1];
  }
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RealWindow, StartUpTextIsInItsTexture) {
  ASSERT_NE(textTexture, 0u);
  EXPECT_GT(textWidth, 0);
  EXPECT_GT(textHeight, 0);
  int w = 0, h = 0;
  const std::vector<uint8_t> rgba = textureImage(textTexture, GL_RGBA, 4, &w, &h);
  EXPECT_EQ(w, textWidth);
  EXPECT_EQ(h, textHeight);
  size_t ink = 0, clear = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    ink += rgba[i + 3] == 255 && rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255;
    clear += rgba[i + 3] == 0;
  }
  EXPECT_GT(ink, 0u);    // white glyphs
  EXPECT_GT(clear, 0u);  // on a transparent ground
}

TEST_F(RealWindow, ColouredTextKeepsItsChannels) {
  const SDL_Color colours[] = {{255, 0, 0, 0}, {0, 0, 255, 0}, {40, 160, 220, 0}};
  const unsigned name = textTexture;
  for (const SDL_Color& c : colours) {
    setLevelText("Level : 5", c);
    EXPECT_EQ(textTexture, name);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = textureImage(textTexture, GL_RGBA, 4, &w, &h);
    size_t ink = 0, wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      if (rgba[i + 3] == 0) continue;
      ++ink;
      wrong += rgba[i] != c.r || rgba[i + 1] != c.g || rgba[i + 2] != c.b || rgba[i + 3] != 255;
    }
    EXPECT_GT(ink, 0u) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    EXPECT_EQ(wrong, 0u) << int(c.r) << " " << int(c.g) << " " << int(c.b);
  }
  setLevelText("Level : ", textColour);
}

// One pass of the main loop without input and without lightning: the
// world's update (the camera eases down from its start height), then the frame.
void pass() {
  updateWorld();
  renderFrame();
}

bool isSky(const std::vector<uint8_t>& p, int x, int y) {
  const uint8_t* c = &p[(size_t(y) * width + x) * 3];
  return c[0] == 0 && c[1] == 0 && (c[2] == 178 || c[2] == 179);
}

TEST_F(RealWindow, FirstFramesShowTheLandUnderTheSky) {
  generateFirstSector();
  // The first frame is cleared with GL's initial black: the sky is set after the clear.
  pass();
  Picture first = look(screenPixels());
  EXPECT_EQ(first.sky, 0u);
  EXPECT_GT(first.black, 0u);
  // While the camera comes down, the sky shows around the backdrop and the land.
  for (int i = 0; i < 3; ++i) pass();
  std::vector<uint8_t> early = screenPixels();
  Picture p = look(early);
  EXPECT_GT(p.distinct, 10000u);
  EXPECT_GT(p.sky, 0u);
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_TRUE(isSky(early, corner % 2 ? width - 1 : 0, corner / 2 ? height - 1 : 0)) << "corner " << corner;
  }
  size_t centreSky = 0;
  for (int y = height / 2 - 50; y < height / 2 + 50; ++y) {
    for (int x = width / 2 - 50; x < width / 2 + 50; ++x) centreSky += isSky(early, x, y);
  }
  EXPECT_EQ(centreSky, 0u);  // the player and the land are in the middle of the view
  // Settled: the land fills the view in many colours.
  for (int i = 0; i < 20; ++i) pass();
  Picture settled = look(screenPixels());
  EXPECT_GT(settled.distinct, 20000u);
  EXPECT_LT(settled.black, size_t(width) * height / 4);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
