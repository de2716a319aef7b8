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

// What one frame draws over the scene, by value: the pass's last step copies
// it into the frame's plan (render/frame.cpp), so the frame, wherever it is
// drawn, reads nothing the main thread keeps. Only the capture is shared:
// the frame writes it, the main thread reads it once the frame is done.
struct OverlayFrame {
  bool helpShown = false;
  OverlayImage help;  // the panel of the frame's mode, while the help shows
  OverlayImage notices[maxNoticesShown] = {};
  int noticeCount = 0;
  std::vector<uint8_t>* capture = nullptr;
  int mode = 0;               // interactionMode when the frame was planned
  int width = 0, height = 0;  // the window, pixels
};
// Main thread, as the frame is planned: what it draws over the scene, from
// overlayPlan and the given mode and window size. Each platform has its own
// (the browser's page draws the overlays itself and needs only the mode).
OverlayFrame planOverlayFrame(int mode, int width, int height);
// Called by the frame after the scene, before the swap or the flush: the
// help, then the capture of the picture so far (rows from the bottom up, 4
// bytes R, G, B, A a pixel; the main thread clears the capture once the
// frame is done), then the notices.
// Leaves the GL state as it found it.
void drawOverlays(const OverlayFrame& frame);
// Main thread, between passes: draws the picture captured by a frame, the
// image `sign` in the middle, the plan's notices, and shows it all.
void showKeptPicture(const std::vector<uint8_t>& picture, const OverlayImage& sign);
