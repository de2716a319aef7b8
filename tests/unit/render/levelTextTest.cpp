// The level text at the GL seam: the rendered string reaches GL as R, G, B,
// A bytes whatever layout the converted surface has, one texture serves
// every text, both surfaces are freed, and the quad takes the image's size.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <string>

#include "app/gameState.h"
#include "render/levelText.h"
#include "shapes/skeleton.h"
#include "tests/seam/glRecorder.h"

namespace {

struct LevelText : ::testing::Test {
  void SetUp() override {
    glRecorder::reset();
    TTF_Init();
    font = TTF_OpenFont("SCRIPTBL.TTF", 60);
    textTexture = 0;
    textWidth = textHeight = 0;
  }
  void TearDown() override {
    TTF_CloseFont(font);
    font = nullptr;
  }
};

// Every pixel of the uploaded image: ink in the text colour and opaque, the
// rest transparent.
void expectUploadedText(const glRecorder::Texture& t, SDL_Color colour, const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const uint8_t* p = &t.pixels[(y * t.width + x) * 4];
      if (glRecorder::isInk(x, y)) {
        wrong += p[0] != colour.r || p[1] != colour.g || p[2] != colour.b || p[3] != 255;
      } else {
        wrong += p[3] != 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

TEST_F(LevelText, ColouredTextReachesGlAsRgbaWhateverTheSurfaceLayout) {
  const SDL_Color orange = {250, 120, 10, 0};
  struct Layout {
    const char* what;
    glRecorder::SurfaceLayout layout;
  };
  const Layout layouts[] = {
      {"B, G, R, A bytes", glRecorder::displayLayout()},
      {"R, G, B, A bytes", {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0}},
      {"A, R, G, B bytes with padded rows", {0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0x000000FFu, 12}},
  };
  for (const Layout& l : layouts) {
    glRecorder::setSurfaceLayout(l.layout);
    setLevelText("Level : 7", orange);
    const glRecorder::Texture* t = glRecorder::texture(textTexture);
    ASSERT_NE(t, nullptr) << l.what;
    EXPECT_EQ(t->internalFormat, GL_RGBA);
    EXPECT_EQ(t->format, unsigned(GL_RGBA));
    EXPECT_EQ(t->type, unsigned(GL_UNSIGNED_BYTE));
    EXPECT_EQ(t->width, 9 * glRecorder::charWidth);
    EXPECT_EQ(t->height, glRecorder::textHeightPixels);
    expectUploadedText(*t, orange, l.what);
  }
}

TEST_F(LevelText, SizeComesFromTheRenderedImage) {
  setLevelText("Level : ", textColour);
  EXPECT_EQ(textWidth, 8 * glRecorder::charWidth);
  EXPECT_EQ(textHeight, glRecorder::textHeightPixels);
  setLevelText("Level : 12", textColour);  // a longer text is wider, not higher
  EXPECT_EQ(textWidth, 10 * glRecorder::charWidth);
  EXPECT_EQ(textHeight, glRecorder::textHeightPixels);
  EXPECT_EQ(glRecorder::renderedTexts().back(), "Level : 12");
}

TEST_F(LevelText, OneTextureServesEveryTextAndBothSurfacesAreFreed) {
  for (int level = 1; level <= 20; ++level) {
    const std::string text = "Level : " + std::to_string(level);
    setLevelText(text.c_str(), textColour);
  }
  int generated = 0;
  for (const glRecorder::Call& c : glRecorder::calls()) generated += c.name == "glGenTextures";
  EXPECT_EQ(generated, 1);
  const glRecorder::Texture* t = glRecorder::texture(textTexture);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->uploads, 20);
  EXPECT_EQ(t->minFilter, GL_LINEAR);
  EXPECT_EQ(t->magFilter, GL_LINEAR);
  EXPECT_EQ(glRecorder::liveSurfaces(), 0);
  EXPECT_EQ(glRecorder::freedSurfaces(), 40);
  EXPECT_TRUE(glRecorder::anomalies().empty());
}

TEST_F(LevelText, TextThatCannotBeRenderedKeepsThePreviousImage) {
  setLevelText("Level : 3", textColour);
  const unsigned name = textTexture;
  setLevelText("", textColour);  // SDL_ttf makes no surface for a text without width
  EXPECT_EQ(textTexture, name);
  EXPECT_EQ(textWidth, 9 * glRecorder::charWidth);
  EXPECT_EQ(glRecorder::texture(name)->uploads, 1);
  EXPECT_EQ(glRecorder::liveSurfaces(), 0);
}

TEST_F(LevelText, QuadGrowsRightAndUpFromThePosition) {
  textTexture = 0;
  textWidth = 100;
  textHeight = 60;
  drawLevelText(LevelTextImage{textTexture, textWidth, textHeight}, Vec3{-1.8f, 2, 3}, float(0.0015));
  ASSERT_EQ(glRecorder::primitives().size(), 1u);
  const std::vector<glRecorder::Corner>& c = glRecorder::primitives()[0].corners;
  ASSERT_EQ(c.size(), 4u);
  // 100 x 60 pixels at 0.0015 units per pixel: 0.15 wide, 0.09 high.
  EXPECT_NEAR(c[1].x - c[0].x, 0.15, 1e-6);
  EXPECT_NEAR(c[0].y - c[3].y, 0.09, 1e-6);
  EXPECT_EQ(c[3].x, -1.8f);
  EXPECT_EQ(c[3].y, 2.0f);
  EXPECT_EQ(c[3].z, 3.0f);
  EXPECT_EQ(c[0].t, 1.0f);
  EXPECT_EQ(c[3].t, 0.0f);  // the image's top row lies on the edge at y
  EXPECT_EQ(c[1].s, 1.0f);
  EXPECT_FALSE(glRecorder::enabled(GL_TEXTURE_2D));
  // No colour of its own: the current one (here GL's initial white) stays.
  EXPECT_EQ(glRecorder::callNames({"TTF_Init", "TTF_OpenFont", "glVertex3f", "glTexCoord2f"}),
            (std::vector<std::string>{"glBindTexture", "glEnable", "glBegin", "glEnd", "glDisable"}));
}

// The GL calls of a text, with their arguments and in their order: the
// name made on the first text only, the image, then the minification filter before the magnification filter,
// both linear, and the clamping to the edge; the second text binds the same
// name again.
TEST_F(LevelText, EachTextMakesItsGlCallsInOrder) {
  const SDL_Color orange = {250, 120, 10, 0};
  setLevelText("Level : ", orange);
  const unsigned name = textTexture;
  setLevelText("Level : 1", textColour);
  const double tex = GL_TEXTURE_2D, w8 = 8 * glRecorder::charWidth, w9 = 9 * glRecorder::charWidth;
  const double h = glRecorder::textHeightPixels;
  auto image = [&](double width) {
    return glRecorder::Call{"glTexImage2D", {tex, 0, GL_RGBA, width, h, 0, GL_RGBA, GL_UNSIGNED_BYTE}};
  };
  const std::vector<glRecorder::Call> expected = {
      {"TTF_RenderUTF8_Solid", {250, 120, 10}},
      {"SDL_DisplayFormatAlpha", {}},
      {"SDL_FreeSurface", {}},
      {"glGenTextures", {1}},
      {"glBindTexture", {tex, double(name)}},
      image(w8),
      {"glTexParameteri", {tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
      {"glTexParameteri", {tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
      {"glTexParameteri", {tex, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
      {"glTexParameteri", {tex, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}},
      {"SDL_FreeSurface", {}},
      {"TTF_RenderUTF8_Solid", {255, 255, 255}},
      {"SDL_DisplayFormatAlpha", {}},
      {"SDL_FreeSurface", {}},
      {"glBindTexture", {tex, double(name)}},
      image(w9),
      {"glTexParameteri", {tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
      {"glTexParameteri", {tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
      {"glTexParameteri", {tex, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
      {"glTexParameteri", {tex, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}},
      {"SDL_FreeSurface", {}},
  };
  std::vector<glRecorder::Call> seen;
  for (const glRecorder::Call& c : glRecorder::calls()) {
    if (c.name != "TTF_Init" && c.name != "TTF_OpenFont") seen.push_back(c);
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].name, expected[i].name) << i;
    EXPECT_EQ(seen[i].args, expected[i].args) << i << " " << expected[i].name;
  }
}

}  // namespace
