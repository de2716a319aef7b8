/*
 * Counts, pixel by pixel, how often brightness and red swing back and forth over the last
 * framesPerSecond frames, and finds how much of a window the affected pixels fill. Each addFrame
 * call converts the picture to linear light, passes every pixel's luminance and red value through
 * follow, and shifts the result into that pixel's bit history. worstWindow then turns a mask made
 * from those histories into the largest count within one window. Tracks and histories carry over
 * between calls, so frames must arrive in display order.
 */
#include "tests/tools/flashAnalyser.h"

#include <algorithm>
#include <cmath>

namespace {

// sRGB byte to linear light, by table.
struct Linear {
  float value[256];
  Linear() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      value[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
  }
};
const Linear linear;

int countBits(uint32_t bits) { return __builtin_popcount(bits); }

}  // namespace

FlashAnalyser::FlashAnalyser(int width, int height)
    : width_(width),
      height_(height),
      luminance_(size_t(width) * height),
      red_(size_t(width) * height),
      redSaturated_(size_t(width) * height),
      generalBits_(size_t(width) * height),
      redBits_(size_t(width) * height),
      mask_(size_t(width) * height),
      table_(size_t(width + 1) * (height + 1)) {}

template <typename Allowed>
bool FlashAnalyser::follow(Track& t, float value, float step, bool strict, Allowed allowed) {
  // The first value only sets the anchor, so a first frame never counts as a transition.
  if (!t.started) {
    t.started = true;
    t.anchor = value;
    return false;
  }
  const float up = value - t.anchor, down = t.anchor - value;
  const bool rising = strict ? up > step : up >= step;
  const bool falling = strict ? down > step : down >= step;
  // A run goes on: its extreme moves with it.
  if ((t.direction == 1 && value > t.anchor) || (t.direction == -1 && value < t.anchor)) {
    // Moving the anchor with the run measures a reversal from the peak: with step 0.1, rising to
    // 0.5 and dipping to 0.45 changes nothing, but 0.38 is a turn.
    t.anchor = value;
    return false;
  }
  const bool turns = t.direction == 1 ? falling : t.direction == -1 ? rising : rising || falling;
  // A refused turn leaves the anchor alone, so a later frame can still complete the same swing.
  if (!turns || !allowed(t.anchor, value)) return false;
  t.direction = int8_t(value > t.anchor ? 1 : -1);
  t.anchor = value;
  return true;
}

long FlashAnalyser::worstWindow(const std::vector<uint8_t>& mask) {
  const int w = width_, h = height_;
  for (int y = 0; y < h; ++y) {
    long row = 0;
    for (int x = 0; x < w; ++x) {
      row += mask[size_t(y) * w + x];
      // Row 0 and column 0 of the table stay zero, which lets windows touching the top or left
      // edge use the same four-corner sum.
      table_[size_t(y + 1) * (w + 1) + x + 1] = table_[size_t(y) * (w + 1) + x + 1] + row;
    }
  }
  const int ww = std::min(windowWidth, w), wh = std::min(windowHeight, h);
  long worst = 0;
  for (int y = 0; y + wh <= h; ++y) {
    const long* top = &table_[size_t(y) * (w + 1)];
    const long* bottom = &table_[size_t(y + wh) * (w + 1)];
    for (int x = 0; x + ww <= w; ++x) worst = std::max(worst, bottom[x + ww] - bottom[x] - top[x + ww] + top[x]);
  }
  return worst;
}

void FlashAnalyser::addFrame(const uint8_t* rgb) {
  const size_t n = size_t(width_) * height_;
  // Bit 0 of a history is the current frame; framesPerSecond must stay below 32 for this shift.
  const uint32_t second = (1u << framesPerSecond) - 1;
  long tooOftenGeneral = 0, tooOftenRed = 0, changing = 0;
  for (size_t i = 0; i < n; ++i) {
    const float r = linear.value[rgb[3 * i]], g = linear.value[rgb[3 * i + 1]], b = linear.value[rgb[3 * i + 2]];
    const float l = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
    // The darker end must be below 0.8: 0.75 to 0.9 counts, 0.85 to 1.0 does not.
    const bool general = follow(luminance_[i], l, 0.1f, false, [](float a, float v) { return std::min(a, v) < 0.8f; });
    const float sum = r + g + b;
    const bool saturated = sum > 0 && r / sum >= 0.8f;
    const float redValue = std::max(0.0f, (r - g - b) * 320);
    Track& rt = red_[i];
    const float anchorBefore = rt.anchor;
    const bool wasSaturated = redSaturated_[i] != 0;
    const bool redTurn = follow(rt, redValue, 20, true, [&](float, float) { return wasSaturated || saturated; });
    // Saturation belongs to the anchor's colour, so it changes only when the anchor does; the
    // first frame may set an anchor equal to its initial value.
    if (redTurn || rt.anchor != anchorBefore || figures_.frames == 0) redSaturated_[i] = saturated;
    generalBits_[i] = generalBits_[i] << 1 | uint32_t(general);
    redBits_[i] = redBits_[i] << 1 | uint32_t(redTurn);
    const int generalCount = countBits(generalBits_[i] & second);
    figures_.mostTransitionsInASecond = std::max(figures_.mostTransitionsInASecond, generalCount);
    tooOftenGeneral += generalCount > mostTransitionsAllowed;
    tooOftenRed += countBits(redBits_[i] & second) > mostTransitionsAllowed;
    changing += general;
  }
  // Clamped as in worstWindow, so a small frame can still reach a share of 1.
  const double area = double(std::min(windowWidth, width_)) * std::min(windowHeight, height_);
  const auto share = [&](std::vector<uint32_t>* bits, bool justNow) {
    for (size_t i = 0; i < n; ++i) {
      mask_[i] = justNow ? uint8_t((*bits)[i] & 1) : uint8_t(countBits((*bits)[i] & second) > mostTransitionsAllowed);
    }
    return double(worstWindow(mask_)) / area;
  };
  figures_.lastChanging = changing;
  bool failing = false;
  if (changing > 0) {
    const double s = share(&generalBits_, true);
    if (s > figures_.worstChangeShare) {
      figures_.worstChangeShare = s;
      figures_.worstChangeFrame = figures_.frames;
    }
  }
  if (tooOftenGeneral > 0) {
    const double s = share(&generalBits_, false);
    figures_.worstGeneralShare = std::max(figures_.worstGeneralShare, s);
    failing = failing || s >= 0.25;
  }
  if (tooOftenRed > 0) {
    const double s = share(&redBits_, false);
    figures_.worstRedShare = std::max(figures_.worstRedShare, s);
    failing = failing || s >= 0.25;
  }
  if (failing) {
    ++figures_.failingFrames;
    // Negative means no failure yet; frames is incremented last, so frame numbers start at 0.
    if (figures_.firstFailingFrame < 0) figures_.firstFailingFrame = figures_.frames;
  }
  ++figures_.frames;
}
