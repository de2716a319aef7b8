// The backdrop at the GL seam: the gradient's texels, the texture's set-up
// and the quad that shows it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "app/gameState.h"
#include "render/backdrop.h"
#include "tests/seam/glRecorder.h"

namespace {

struct Backdrop : ::testing::Test {
  void SetUp() override {
    glRecorder::reset();
    backdropTexture = 0;
  }
};

// The calls from index `from` on are exactly `expected`, names and arguments.
void expectCalls(size_t from, const std::vector<glRecorder::Call>& expected) {
  const std::vector<glRecorder::Call>& calls = glRecorder::calls();
  ASSERT_EQ(calls.size() - from, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[from + i].name, expected[i].name) << i;
    EXPECT_EQ(calls[from + i].args, expected[i].args) << i << " " << expected[i].name;
  }
}

TEST_F(Backdrop, GradientGrowsWithTheDistanceFromColumn64Row79) {
  buildBackdropTexture();
  const glRecorder::Texture* t = glRecorder::texture(backdropTexture);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->width, 128);
  ASSERT_EQ(t->height, 128);
  ASSERT_EQ(t->pixels.size(), 128u * 128u * 3u);
  // row, column -> red, green, blue: v = |64 - column| + |79 - row| in red and
  // green, the integer part of 1.5 v in blue (0 -> 0, 1 -> 1, 3 -> 4, 142 -> 213,
  // 143 -> 214, 111 -> 166, 112 -> 168).
  const int cases[][5] = {{79, 64, 0, 0, 0}, {0, 0, 143, 143, 214}, {127, 127, 111, 111, 166}, {79, 65, 1, 1, 1},
                          {78, 64, 1, 1, 1}, {80, 63, 2, 2, 3},     {0, 127, 142, 142, 213},   {127, 0, 112, 112, 168}};
  for (const auto& c : cases) {
    const uint8_t* texel = &t->pixels[(c[0] * 128 + c[1]) * 3];
    EXPECT_EQ(texel[0], c[2]) << "row " << c[0] << " column " << c[1];
    EXPECT_EQ(texel[1], c[3]) << "row " << c[0] << " column " << c[1];
    EXPECT_EQ(texel[2], c[4]) << "row " << c[0] << " column " << c[1];
  }
}

TEST_F(Backdrop, TextureIsOneRgbLevelWithNearestFilters) {
  buildBackdropTexture();
  EXPECT_NE(backdropTexture, 0u);
  const glRecorder::Texture* t = glRecorder::texture(backdropTexture);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->mipmapped);
  EXPECT_EQ(t->internalFormat, GL_RGB);
  EXPECT_EQ(t->format, unsigned(GL_RGB));
  EXPECT_EQ(t->type, unsigned(GL_UNSIGNED_BYTE));
  EXPECT_EQ(t->minFilter, GL_NEAREST);
  EXPECT_EQ(t->magFilter, GL_NEAREST);
  // Texturing stays on until the first drawBackdrop.
  EXPECT_TRUE(glRecorder::enabled(GL_TEXTURE_2D));
  // Every call with its arguments: the magnification filter before the
  // minification filter, both nearest, then level 0 (the nearest filter never
  // reads another).
  const double tex = GL_TEXTURE_2D;
  expectCalls(0, {{"glEnable", {tex}},
                  {"glGenTextures", {1}},
                  {"glBindTexture", {tex, double(backdropTexture)}},
                  {"glTexParameteri", {tex, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
                  {"glTexParameteri", {tex, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
                  {"glTexImage2D", {tex, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_BYTE}}});
}

TEST_F(Backdrop, QuadIsWhiteAndLeavesTexturingOff) {
  buildBackdropTexture();
  const size_t from = glRecorder::calls().size();
  drawBackdrop(backdropTexture);
  ASSERT_EQ(glRecorder::primitives().size(), 1u);
  const glRecorder::Primitive& p = glRecorder::primitives()[0];
  EXPECT_EQ(p.mode, unsigned(GL_QUADS));
  ASSERT_EQ(p.corners.size(), 4u);
  const float want[4][5] = {{0, 1, -25, 40, 10}, {1, 1, 25, 40, 10}, {1, 0, 25, 10, 40}, {0, 0, -25, 10, 40}};
  for (int i = 0; i < 4; ++i) {
    const glRecorder::Corner& c = p.corners[i];
    EXPECT_EQ(c.s, want[i][0]) << i;
    EXPECT_EQ(c.t, want[i][1]) << i;
    EXPECT_EQ(c.x, want[i][2]) << i;
    EXPECT_EQ(c.y, want[i][3]) << i;
    EXPECT_EQ(c.z, want[i][4]) << i;
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
  }
  EXPECT_EQ(glRecorder::boundTexture(), backdropTexture);
  EXPECT_FALSE(glRecorder::enabled(GL_TEXTURE_2D));
  EXPECT_EQ(glRecorder::currentColour()[0], 1.0f);
  // The colour is set just before the quad, for all its corners; each
  // corner is a texture coordinate, then a vertex.
  const double tex = GL_TEXTURE_2D;
  std::vector<glRecorder::Call> quad = {{"glBindTexture", {tex, double(backdropTexture)}},
                                        {"glEnable", {tex}},
                                        {"glColor3f", {1, 1, 1}},
                                        {"glBegin", {GL_QUADS}}};
  for (const auto& w : want) {
    quad.push_back({"glTexCoord2f", {w[0], w[1]}});
    quad.push_back({"glVertex3f", {w[2], w[3], w[4]}});
  }
  quad.push_back({"glEnd", {}});
  quad.push_back({"glDisable", {tex}});
  expectCalls(from, quad);
  EXPECT_TRUE(glRecorder::anomalies().empty());
}

}  // namespace
