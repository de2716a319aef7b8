// The real renderer on a real GL (Mesa on a virtual display): the window and
// GL state start-up leaves, the backdrop and text textures read back from
// GL, and the picture of the first frames.
// Run from a folder holding "SCRIPTBL.TTF", as the game is.
//
// It holds on classic SDL 1.2 and on sdl12-compat alike. sdl12-compat draws
// into a framebuffer object of its own and shows it at the swap, so the
// picture is read from whatever framebuffer the game drew into, just before
// the swap; and the library makes GL calls of its own (some of which leave
// errors), so GL errors are taken apart: those pending when the library is
// entered are the game's, those the library leaves are drained and only counted.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/game.h"
#include "app/gameState.h"
#include "app/world.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "render/levelText.h"
#include "render/meshRenderer.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "sim/motion.h"
#include "tests/display/drawnPixels.h"

namespace {

const int width = 1024, height = 768;

std::vector<uint8_t> lastFrame;  // the picture of the last frame, as it was just before its swap
int gameErrors = 0;              // GL errors pending when the library was entered: the game's
int libraryErrors = 0;           // GL errors the library left behind

// Takes what glGetError holds; returns how many there were.
int drainGlErrors() {
  int n = 0;
  while (glGetError() != GL_NO_ERROR && n < 100) ++n;
  return n;
}

// The picture the game drew (tests/display/drawnPixels.h), at the window's size.
std::vector<uint8_t> drawnPixels() { return ::drawnPixels(width, height); }

template <typename F>
F nextDefinition(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The game's calls of these two reach the library through here: the picture
// is read before each swap, and the library's own GL errors are told apart.
SDL_Surface* SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags) {
  static auto real = nextDefinition<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
  SDL_Surface* surface = real(w, h, bpp, flags);
  if (surface != nullptr) libraryErrors += drainGlErrors();
  return surface;
}

void SDL_GL_SwapBuffers(void) {
  static auto real = nextDefinition<void (*)(void)>("SDL_GL_SwapBuffers");
  gameErrors += drainGlErrors();
  lastFrame = drawnPixels();
  gameErrors += drainGlErrors();
  real();
  libraryErrors += drainGlErrors();
}

namespace {

// No GL error of the game's own so far.
void expectNoGameErrors() {
  gameErrors += drainGlErrors();
  EXPECT_EQ(gameErrors, 0) << "GL errors left by the library: " << libraryErrors;
  gameErrors = 0;
}

struct RealWindow : ::testing::Test {
  static bool started;
  static void SetUpTestSuite() { started = startWindowedGame(); }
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

// What start-up leaves, as SDL and GL report it: the 1024 x 768 OpenGL
// window called "Quarrow" with at least 8 bits per colour and alpha, a depth
// buffer and double buffering, no system pointer over it; the projection of
// a 45-degree view at 4:3 from 1 to 100; the model-view matrix current and
// empty; depth test, face culling and blending of the source colour against
// one minus the source alpha.
TEST_F(RealWindow, StartUpLeavesTheWindowAndGlState) {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, width);
  EXPECT_EQ(screen->h, height);
  EXPECT_NE(screen->flags & SDL_OPENGL, 0u);
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "Quarrow");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  const struct {
    SDL_GLattr attribute;
    int least;
  } sizes[] = {{SDL_GL_RED_SIZE, 8},   {SDL_GL_GREEN_SIZE, 8},  {SDL_GL_BLUE_SIZE, 8},
               {SDL_GL_ALPHA_SIZE, 8}, {SDL_GL_DEPTH_SIZE, 16}, {SDL_GL_DOUBLEBUFFER, 1}};
  for (const auto& size : sizes) {
    int value = -1;
    EXPECT_EQ(SDL_GL_GetAttribute(size.attribute, &value), 0) << size.attribute;
    EXPECT_GE(value, size.least) << size.attribute;
  }

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLdouble modelView[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // gluPerspective's matrix, column by column: f / aspect, f, then the depth
  // terms of near 1 and far 100, with f = 1 / tan(22.5 degrees).
  const double pi = std::acos(-1.0);
  const double f = 1 / std::tan(22.5 * pi / 180), aspect = 1024.0 / 768.0, zNear = 1, zFar = 100;
  const double perspective[16] = {f / aspect,
                                  0,
                                  0,
                                  0,
                                  0,
                                  f,
                                  0,
                                  0,
                                  0,
                                  0,
                                  (zFar + zNear) / (zNear - zFar),
                                  -1,
                                  0,
                                  0,
                                  2 * zFar * zNear / (zNear - zFar),
                                  0};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(modelView[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view " << i;
    EXPECT_NEAR(projection[i], perspective[i], 1e-6 * (1 + std::fabs(perspective[i]))) << "projection " << i;
  }
  for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND}) EXPECT_EQ(glIsEnabled(cap), GL_TRUE) << cap;
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_SRC_COLOR);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
  expectNoGameErrors();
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
  expectNoGameErrors();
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
// world's update (the camera eases down from its start height), then the
// frame, shown (the swap reads the picture).
void pass() {
  updateWorld();
  renderFrame();
  presentFrame();
}

bool isSky(const std::vector<uint8_t>& p, int x, int y) {
  const uint8_t* c = &p[(size_t(y) * width + x) * 3];
  return c[0] == 0 && c[1] == 0 && (c[2] == 178 || c[2] == 179);
}

TEST_F(RealWindow, FirstFramesShowTheLandUnderTheSky) {
  generateFirstSector();
  // The first frame is cleared with GL's initial black: the sky is set after the clear.
  pass();
  Picture first = look(lastFrame);
  EXPECT_EQ(first.sky, 0u);
  EXPECT_GT(first.black, 0u);
  // While the camera comes down, the sky shows around the backdrop and the land.
  for (int i = 0; i < 3; ++i) pass();
  std::vector<uint8_t> early = lastFrame;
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
  Picture settled = look(lastFrame);
  EXPECT_LT(settled.black, size_t(width) * height / 4);
  expectNoGameErrors();
}

// Which draws reach GL: the frame's draws go through this filter.
bool (*keepDraw)(const MeshDraw& draw) = nullptr;
void filteredDraw(const MeshDraw& draw) {
  if (keepDraw(draw)) drawMeshDraw(draw);
}
bool isMiniMap(const MeshDraw& d) { return d.mesh == terrainMesh && d.scale == float(0.1); }
bool isMirroredCopy(const MeshDraw& d) { return d.mesh == terrainMesh && d.scale == -1; }

// The frame drawn without the draws `keep` refuses (none refused: nullptr).
std::vector<uint8_t> frameWithout(bool (*refuse)(const MeshDraw&)) {
  static bool (*refused)(const MeshDraw&) = nullptr;
  refused = refuse;
  keepDraw = [](const MeshDraw& d) { return refused == nullptr || !refused(d); };
  meshDrawHook = filteredDraw;
  renderFrame();
  presentFrame();
  meshDrawHook = nullptr;
  return lastFrame;
}

struct Box {
  int left = width, top = height, right = -1, bottom = -1;  // pixels from the window's top left, inclusive
  long count = 0;
};

// Where two pictures differ, in window coordinates (rows counted from the top).
Box difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = (size_t(y) * width + x) * 3;
      if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
      const int top = height - 1 - y;
      ++box.count;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, top);
      box.bottom = std::max(box.bottom, top);
    }
  }
  return box;
}

// Where a point drawn inside the frame's half turn about x lands in the
// window (x from the left, rows from the top, pixel centres at .5): the
// camera of a frame without shake (tilt 45 degrees, shift by cameraHeight),
// then the start-up perspective (45 degrees, 1024 / 768, near 1), worked
// here on its own rather than read back from GL.
struct Spot {
  double x, row;
};
Spot onScreen(double x, double y, double z) {
  y = -y, z = -z;                            // the half turn
  y += cameraHeight + 2, z += cameraHeight;  // the camera's shift
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  const double ty = y * c - z * s, tz = y * s + z * c;  // the tilt
  const double f = 1 / std::tan(M_PI / 8);
  const double ndcX = f / (1024.0 / 768.0) * x / -tz, ndcY = f * ty / -tz;
  return {(ndcX + 1) / 2 * width, height - (ndcY + 1) / 2 * height};
}

// What a player sees, each thing where it must be. Each is found by drawing
// the frame with and without it (the mesh draws pass through a filter) and
// comparing the pictures.
TEST_F(RealWindow, EachPartOfThePictureIsWhereItBelongs) {
  generateFirstSector();
  for (int i = 0; i < 24; ++i) pass();
  ASSERT_EQ(shake, 0.0f);
  const std::vector<uint8_t> start = frameWithout(nullptr);
  const Box copyAtStart = difference(start, frameWithout(isMirroredCopy));
  // The mirrored copy fades with the square of the focus's distance from the
  // start; only its fade and shift read the origin, so moving the origin
  // without a rebuild shows the rest of the picture behind a fainter copy.
  originX = 20;
  const std::vector<uint8_t> away = frameWithout(nullptr);
  const Box copyAway = difference(away, frameWithout(isMirroredCopy));
  {
    SCOPED_TRACE("the mirrored copy");
    // At the start it covers the upper part of the view, above the land.
    EXPECT_GT(copyAtStart.count, long(width) * height / 3);
    EXPECT_LT(copyAtStart.bottom, height * 3 / 4);
    EXPECT_GT(copyAway.count, 0);
    EXPECT_LT(copyAway.count, copyAtStart.count / 2);
  }
  {
    SCOPED_TRACE("the mini-map");
    // A small fixed map in the upper left corner of the view: the camera
    // terms cancel, so it stays where it is when the camera moves.
    const Box map = difference(away, frameWithout(isMiniMap));
    EXPECT_GT(map.count, 2000);
    EXPECT_LT(map.right, width / 4);
    EXPECT_LT(map.bottom, height / 3);
    const float savedX = cameraX, savedZ = cameraZ;
    cameraX = float(savedX + 40);
    cameraZ = float(savedZ - 30);
    const std::vector<uint8_t> moved = frameWithout(nullptr);
    const Box movedMap = difference(moved, frameWithout(isMiniMap));
    EXPECT_GT(difference(away, moved).count, 0) << "the land moved";
    EXPECT_EQ(movedMap.left, map.left);
    EXPECT_EQ(movedMap.top, map.top);
    EXPECT_EQ(movedMap.right, map.right);
    EXPECT_EQ(movedMap.bottom, map.bottom);
    cameraX = savedX;
    cameraZ = savedZ;
  }
  {
    SCOPED_TRACE("the level text");
    // The text quad grows right and up from (-1.8, cameraHeight + 4,
    // cameraHeight + 3), 0.0015 units a pixel: a longer text changes the
    // picture there and nowhere else.
    setLevelText("Level : 888888", textColour);
    const Box text = difference(away, frameWithout(nullptr));
    const Spot lowLeft = onScreen(-1.8, cameraHeight + 4, cameraHeight + 3);
    const Spot upRight = onScreen(-1.8 + textWidth * 0.0015, cameraHeight + 4 + textHeight * 0.0015, cameraHeight + 3);
    setLevelText("Level : ", textColour);
    EXPECT_GT(text.count, 200);
    EXPECT_GE(text.left, std::min(lowLeft.x, upRight.x) - 2);
    EXPECT_LE(text.right, std::max(lowLeft.x, upRight.x) + 2);
    EXPECT_GE(text.top, std::min(lowLeft.row, upRight.row) - 2);
    EXPECT_LE(text.bottom, std::max(lowLeft.row, upRight.row) + 2);
  }
  {
    SCOPED_TRACE("the backdrop");
    // Without the mesh draws the backdrop fills the view. Blending with the
    // source colour squares it: a texel of (v, v, 1.5 v) shows as (v^2 / 255,
    // v^2 / 255, (1.5 v)^2 / 255), black for v up to 7, a small diamond of
    // texels around the darkest one, (column 64, row 79). Its middle is the
    // centre of that texel, s = 64.5 / 128 and t = 79.5 / 128 on the quad
    // from (y 10, z 40) at t = 0 to (y 40, z 10) at t = 1, x from -25 to 25.
    const std::vector<uint8_t> bare = frameWithout([](const MeshDraw&) { return true; });
    double sumX = 0, sumRow = 0;
    long black = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* c = &bare[(size_t(y) * width + x) * 3];
        if (c[0] != 0 || c[1] != 0 || c[2] != 0) continue;
        sumX += x + 0.5;
        sumRow += height - y - 0.5;
        ++black;
      }
    }
    ASSERT_GT(black, 0);
    const double s = 64.5 / 128, t = 79.5 / 128;
    const Spot darkest = onScreen(-25 + 50 * s, 10 + 30 * t, 40 - 30 * t);
    EXPECT_NEAR(sumX / black, darkest.x, 2);
    EXPECT_NEAR(sumRow / black, darkest.row, 2);
    // Along the row through it the gradient grows toward both sides, grey in
    // red and green, bluer in blue.
    const int row = int(darkest.row);
    const uint8_t* line = &bare[size_t(height - 1 - row) * width * 3];
    for (int x = int(darkest.x); x + 1 < width; ++x) EXPECT_LE(line[x * 3], line[(x + 1) * 3]) << x;
    for (int x = int(darkest.x); x > 0; --x) EXPECT_LE(line[x * 3], line[(x - 1) * 3]) << x;
    for (int x = 0; x < width; x += 16) {
      const uint8_t* c = &line[x * 3];
      EXPECT_EQ(c[0], c[1]) << x;
      // (1.5 v)^2 = 2.25 v^2, less the truncation of 1.5 v, each rounded to a byte.
      EXPECT_GE(c[2] + 2, c[0] * 2) << x;
      EXPECT_LE(c[2], c[0] * 2.25 + 2) << x;
    }
    EXPECT_GT(line[0], 10);  // the edges are bright
  }
  originX = 0;
  expectNoGameErrors();
}

}  // namespace
