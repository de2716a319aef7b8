// The flash screening's rules on made-up pictures: how large and how fast a
// change must be to fail, and what is no flash at all.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/tools/flashAnalyser.h"

namespace {

const int width = 1024, height = 768;

struct Rgb {
  uint8_t r, g, b;
};

// Plays `frames` frames of a picture whose pixel (x, y) at frame f is
// colour(x, y, f), and gives the figures.
FlashFigures screen(int frames, const std::function<Rgb(int, int, int)>& colour) {
  FlashAnalyser analyser(width, height);
  std::vector<uint8_t> picture(size_t(width) * height * 3);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb c = colour(x, y, f);
        uint8_t* p = &picture[(size_t(y) * width + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    }
    analyser.addFrame(picture.data());
  }
  return analyser.figures();
}

const Rgb black = {0, 0, 0}, white = {255, 255, 255}, sky = {0, 0, 179}, red = {255, 0, 0};

// A square of `side` pixels at (100, 100) shown as `on` in the frames that
// `lit` says, `off` elsewhere, on a ground of `off`.
std::function<Rgb(int, int, int)> square(int side, Rgb on, Rgb off, std::function<bool(int)> lit) {
  return [=](int x, int y, int f) {
    const bool inside = x >= 100 && x < 100 + side && y >= 100 && y < 100 + side;
    return inside && lit(f) ? on : off;
  };
}

bool everyFrame(int f) { return f % 2 == 1; }

TEST(FlashAnalyser, AreaDecidesForAFastBlink) {
  // 10 Hz, black and white: 20 transitions a second. 25 % of 341 x 256 is
  // 21,824 pixels: a square of 148 (21,904) fails, one of 147 (21,609) does not.
  const struct {
    int side;
    bool fails;
  } cases[] = {{147, false}, {148, true}, {400, true}, {20, false}};
  for (const auto& c : cases) {
    const FlashFigures f = screen(24, square(c.side, white, black, everyFrame));
    EXPECT_EQ(f.fails(), c.fails) << c.side;
    EXPECT_NEAR(f.worstGeneralShare, std::min(1.0, double(c.side) * c.side / (341.0 * 256)), 1e-9) << c.side;
    EXPECT_EQ(f.frames, 24);
  }
}

TEST(FlashAnalyser, ThreeFlashesASecondPassFourFail) {
  // A full-screen flash every `period` frames, lit for one: a flash is two
  // transitions, more than six in a second (20 frames) fail. Every 7 frames
  // a second holds three flashes; every 6, four (frames 1, 7, 13 and 19).
  const struct {
    int period;  // frames between flashes (each lit for one frame)
    bool fails;
  } cases[] = {{7, false}, {6, true}, {5, true}, {700, false}};
  for (const auto& c : cases) {
    const FlashFigures f = screen(44, square(2000, white, black, [&](int n) { return n % c.period == 1; }));
    EXPECT_EQ(f.fails(), c.fails) << c.period;
  }
}

TEST(FlashAnalyser, SmallOrBrightChangesAreNoFlashes) {
  // The sky brightened by less than 0.1 of relative luminance, every frame.
  const Rgb lighter = {51, 51, 204};
  FlashFigures f = screen(24, square(2000, lighter, sky, everyFrame));
  EXPECT_FALSE(f.fails());
  EXPECT_EQ(f.mostTransitionsInASecond, 0);
  EXPECT_EQ(f.worstChangeShare, 0);
  // Between two colours both brighter than 0.8.
  f = screen(24, square(2000, white, {235, 235, 235}, everyFrame));
  EXPECT_EQ(f.mostTransitionsInASecond, 0);
  // A slow fade from black to white over two seconds is one transition.
  f = screen(40, [](int, int, int n) {
    const uint8_t v = uint8_t(n * 255 / 39);
    return Rgb{v, v, v};
  });
  EXPECT_EQ(f.mostTransitionsInASecond, 1);
  EXPECT_FALSE(f.fails());
  // The grey lightning sky of one frame: a flash over the whole screen, once.
  f = screen(24, square(2000, {179, 179, 179}, sky, [](int n) { return n == 10; }));
  EXPECT_FALSE(f.fails());
  EXPECT_EQ(f.mostTransitionsInASecond, 2);
  EXPECT_EQ(f.worstChangeShare, 1.0);
  EXPECT_EQ(f.worstChangeFrame, 10);
}

TEST(FlashAnalyser, SaturatedRedFlashesCountOfThemselves) {
  // Red (L 0.213) against a violet of nearly its luminance (L 0.120): no
  // general flash, but a red one, over 40,000 pixels.
  FlashFigures f = screen(24, square(200, red, {130, 0, 255}, everyFrame));
  EXPECT_EQ(f.mostTransitionsInASecond, 0);
  EXPECT_NEAR(f.worstRedShare, 40000 / (341.0 * 256), 1e-9);
  EXPECT_TRUE(f.fails());
  // A dull red (R / (R + G + B) under 0.8 in linear light) is no saturated
  // red: the same change of hue makes no red flash.
  f = screen(24, square(200, {200, 120, 120}, {120, 120, 200}, everyFrame));
  EXPECT_EQ(f.worstRedShare, 0);
  EXPECT_FALSE(f.fails());
}

}  // namespace
