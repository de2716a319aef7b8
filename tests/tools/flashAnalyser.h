// A screening tool for flashing in the game's picture, after WCAG 2.3.1
// ("three flashes or below threshold"). It is not a certified test (those
// are made with calibrated tools on the displayed picture); it reads the
// pictures the game draws, one a pass, and says where they would fail.
//
// The method:
// - Each pixel's relative luminance L = 0.2126 R + 0.7152 G + 0.0722 B, the
//   channels taken from sRGB bytes to linear light.
// - Frames at the pass rate: 20 a second, whatever the wall time of a run.
// - A general transition: L moves by 0.1 or more against the run before it
//   (from the lowest or highest value since the last transition), the darker
//   of the two below 0.8.
// - A red transition: the red value max(0, (R - G - B) x 320) of the linear
//   channels moves by more than 20, one of its two ends a saturated red
//   (R / (R + G + B) at least 0.8).
// - A flash is a pair of opposing transitions; a pixel flashes too often at a
//   frame when the second that ends there holds more than six of its
//   transitions of one kind (more than three flashes).
// - The picture fails at a frame when, in any window of 341 x 256 pixels
//   (the 10-degree field of a 1024 x 768 screen seen at a usual distance),
//   25 % of the pixels or more flash too often, of either kind.
#pragma once

#include <cstdint>
#include <vector>

struct FlashFigures {
  long frames = 0;
  long failingFrames = 0;            // frames at which some window fails
  long firstFailingFrame = -1;       // counted from 0, -1 for none
  double worstGeneralShare = 0;      // largest share of a window's pixels flashing too often (general)
  double worstRedShare = 0;          // ... (red)
  double worstChangeShare = 0;       // largest share of a window's pixels making a general transition in one frame
  long worstChangeFrame = -1;        // where that was
  int mostTransitionsInASecond = 0;  // of any pixel, general
  long lastChanging = 0;             // pixels making a general transition in the last frame
  bool fails() const { return failingFrames > 0; }
};

class FlashAnalyser {
public:
  static constexpr int framesPerSecond = 20;
  static constexpr int windowWidth = 341, windowHeight = 256;
  static constexpr int mostTransitionsAllowed = 6;  // three flashes a second

  FlashAnalyser(int width, int height);
  // One frame, 3 bytes R, G, B a pixel, rows in either order (the windows
  // are the same).
  void addFrame(const uint8_t* rgb);
  const FlashFigures& figures() const { return figures_; }

private:
  struct Track {
    float anchor = 0;  // the extreme of the run since the last transition
    int8_t direction = 0;
    bool started = false;
  };
  // Follows one value; true when it makes a transition of `step` or more
  // (`strict`: more than `step`), allowed only when `allowed` says so of the
  // two ends.
  template <typename Allowed>
  static bool follow(Track& t, float value, float step, bool strict, Allowed allowed);
  // The largest count of `mask` in any window, by a summed-area table.
  long worstWindow(const std::vector<uint8_t>& mask);

  int width_, height_;
  std::vector<Track> luminance_, red_;
  std::vector<uint8_t> redSaturated_;            // the red track's anchor is a saturated red
  std::vector<uint32_t> generalBits_, redBits_;  // a bit a frame, the newest lowest
  std::vector<uint8_t> mask_;
  std::vector<long> table_;
  FlashFigures figures_;
};
