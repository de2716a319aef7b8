// What is drawn over the scene: the help panel, short notices and the
// "Paused" sign, each a text on a dark translucent panel, rendered once into
// a texture. With nothing to show, a frame makes no call of this file, so
// its picture is the scene alone.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _TTF_Font TTF_Font;

struct OverlayImage {
  unsigned texture = 0;       // GL texture name, 0 for none
  int width = 0, height = 0;  // pixels
};

// Main thread, with the GL context: renders an image (see overlay.cpp for the layout).
// The help panel: the controls table and the current mode, `mode` being WalkMode, EditMode or ObjectMode.
OverlayImage makeHelpPanel(TTF_Font* font, int mode);
// The colour of a panel's text.
struct TextTone {
  uint8_t r, g, b;
};
// One line of text in `tone`, for a notice or the "Paused" sign.
OverlayImage makeTextPanel(TTF_Font* font, const char* text, const TextTone& tone);
void freeOverlayImage(OverlayImage* image);

const int maxNoticesShown = 4;

// What the frames draw over the scene. Set on the main thread between
// frames; a frame (perhaps on the render thread) only reads it.
struct OverlayPlan {
  const OverlayImage* help = nullptr;  // the panels of the three modes, by interactionMode; none when hidden
  // From the bottom up, copies: a notice shown while a frame is out (a
  // recording's, which draws on the render thread too) changes the list
  // they come from, never what the frame reads.
  OverlayImage notices[maxNoticesShown] = {};
  int noticeCount = 0;
  std::vector<uint8_t>* capture = nullptr;  // when set, the next frame puts its picture here
};
extern OverlayPlan overlayPlan;

// Called by the frame after the scene, before the swap or the flush: the
// help, then the capture of the picture so far (rows from the bottom up, 4
// bytes R, G, B, A a pixel; the main thread clears the capture once the
// frame is done), then the notices.
// Leaves the GL state as it found it.
void drawOverlays();
// Main thread, between passes: draws the picture captured by a frame, the
// image `sign` in the middle, the plan's notices, and shows it all.
void showKeptPicture(const std::vector<uint8_t>& picture, const OverlayImage& sign);
