// The overlays: texts composed on the processor into one RGBA image per
// panel (white glyphs over a dark translucent ground), uploaded once, drawn
// as screen-aligned quads pixel for pixel.
#include "render/overlay.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/gameState.h"
#include "render/frame.h"
#include "render/helpText.h"

OverlayPlan overlayPlan;

namespace {

// The ground of every panel: black at about 70 % cover.
const uint8_t groundAlpha = 180;
const int padding = 12;  // pixels between a panel's edge and its text

// An image being composed: rows from the top down, R, G, B, A bytes.
struct Canvas {
  int width, height;
  std::vector<uint8_t> rgba;
  Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = groundAlpha;
  }
};

// Puts `text` into the canvas with its top left corner at (x, y) in `tone`,
// mixed over the ground by the glyphs' own cover. Returns the text's width.
int putText(Canvas& canvas, TTF_Font* font, const std::string& text, int x, int y,
            const TextTone& tone = TextTone{255, 255, 255}) {
  if (font == nullptr || text.empty()) return 0;
  const SDL_Color white = {255, 255, 255, 0};
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (glyphs == nullptr) return 0;
  const SDL_PixelFormat* f = glyphs->format;
  if (f->BytesPerPixel == 4 && f->Amask != 0 && SDL_LockSurface(glyphs) == 0) {
    for (int row = 0; row < glyphs->h && y + row < canvas.height; ++row) {
      if (y + row < 0) continue;
      const uint8_t* in = static_cast<const uint8_t*>(glyphs->pixels) + size_t(row) * glyphs->pitch;
      for (int col = 0; col < glyphs->w && x + col < canvas.width; ++col) {
        if (x + col < 0) continue;
        Uint32 pixel;
        std::memcpy(&pixel, in + size_t(col) * 4, 4);
        const unsigned cover = (pixel & f->Amask) >> f->Ashift;
        uint8_t* out = &canvas.rgba[(size_t(y + row) * canvas.width + size_t(x + col)) * 4];
        const unsigned channels[3] = {tone.r, tone.g, tone.b};
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((channels[c] * cover + out[c] * (255 - cover)) / 255);
        out[3] = uint8_t(cover + out[3] * (255 - cover) / 255);
      }
    }
    SDL_UnlockSurface(glyphs);
  }
  const int width = glyphs->w;
  SDL_FreeSurface(glyphs);
  return width;
}

int textWidthOf(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  if (font == nullptr || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

// `text` broken at spaces into lines no wider than `width` (a single word
// wider than that keeps a line of its own).
std::vector<std::string> wrapped(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line, word;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    word = text.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && textWidthOf(font, longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

OverlayImage upload(const Canvas& canvas) {
  OverlayImage image;
  image.width = canvas.width;
  image.height = canvas.height;
  glPushAttrib(GL_TEXTURE_BIT);  // the frames keep the texture they had bound
  glGenTextures(1, &image.texture);
  glBindTexture(GL_TEXTURE_2D, image.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, canvas.width, canvas.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               canvas.rgba.data());
  // Drawn pixel for pixel: no filtering to blur it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPopAttrib();
  return image;
}

// The columns of the help (render/helpText.h).
const int columnWidths[4] = {200, 220, 300, 240};  // pixels, text and gap
const int columnGap = 14;

// Draws `image` with its top left corner at pixel (x, y), y down, of a
// window `height` pixels high.
void drawImageAt(const OverlayImage& image, int x, int y, int height) {
  if (image.texture == 0) return;
  const int top = height - y, bottom = top - image.height;
  glBindTexture(GL_TEXTURE_2D, image.texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(float(x), float(top), 0);
  glTexCoord2f(0, 1);
  glVertex3f(float(x), float(bottom), 0);
  glTexCoord2f(1, 1);
  glVertex3f(float(x + image.width), float(bottom), 0);
  glTexCoord2f(1, 0);
  glVertex3f(float(x + image.width), float(top), 0);
  glEnd();
}

// Pixels of a `width` x `height` window as GL units, y up, blending by
// alpha; undone by leave2D.
void enter2D(int width, int height) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
}

void leave2D() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

// The notices, centred along the bottom of the window, the first lowest.
void drawNotices(const OverlayFrame& frame) {
  glEnable(GL_TEXTURE_2D);
  int bottom = frame.height - 20;
  for (int i = 0; i < frame.noticeCount; ++i) {
    const OverlayImage& notice = frame.notices[i];
    drawImageAt(notice, (frame.width - notice.width) / 2, bottom - notice.height, frame.height);
    bottom -= notice.height + 8;
  }
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

// The panel: the title with the mode, the table with a header row, each
// cell wrapped to its column, and a line on how to close it.
OverlayImage makeHelpPanel(TTF_Font* font, int mode) {
  const int skip = font != nullptr ? TTF_FontLineSkip(font) : 16;
  int width = 2 * padding;
  for (int w : columnWidths) width += w;
  std::vector<std::vector<std::string>> cells;     // lines of each cell, row by row
  int height = 2 * padding + 2 * skip + skip / 2;  // title, gap, closing line
  for (const ControlRow& row : helpRows) {
    const char* texts[4] = {row.input, row.walking, row.editing, row.object};
    int lines = 1;
    for (int c = 0; c < 4; ++c) {
      cells.push_back(wrapped(font, texts[c], columnWidths[c] - columnGap));
      lines = std::max(lines, int(cells.back().size()));
    }
    height += lines * skip + 4;
  }
  height += skip;
  Canvas canvas(width, height);
  int y = padding;
  putText(canvas, font, std::string(helpTitle) + helpModeNames[shownMode(mode)], padding, y);
  y += skip + skip / 2;
  size_t cell = 0;
  for (size_t r = 0; r < sizeof helpRows / sizeof helpRows[0]; ++r) {
    int x = padding, lines = 1;
    for (int c = 0; c < 4; ++c, ++cell) {
      for (size_t l = 0; l < cells[cell].size(); ++l) putText(canvas, font, cells[cell][l], x, y + int(l) * skip);
      lines = std::max(lines, int(cells[cell].size()));
      x += columnWidths[c];
    }
    y += lines * skip + 4;
  }
  y += skip / 2;
  putText(canvas, font, "F1 or H hides this help.", padding, y);
  return upload(canvas);
}

OverlayImage makeTextPanel(TTF_Font* font, const char* text, const TextTone& tone) {
  const int skip = font != nullptr ? TTF_FontLineSkip(font) : 16;
  Canvas canvas(textWidthOf(font, text) + 2 * padding, skip + 2 * padding);
  putText(canvas, font, text, padding, padding, tone);
  return upload(canvas);
}

void freeOverlayImage(OverlayImage* image) {
  if (image->texture != 0) glDeleteTextures(1, &image->texture);
  *image = OverlayImage();
}

OverlayFrame planOverlayFrame(int mode, int width, int height) {
  OverlayFrame frame;
  frame.helpShown = overlayPlan.help != nullptr;
  if (frame.helpShown) frame.help = overlayPlan.help[shownMode(mode)];
  for (int i = 0; i < overlayPlan.noticeCount; ++i) frame.notices[i] = overlayPlan.notices[i];
  frame.noticeCount = overlayPlan.noticeCount;
  frame.capture = overlayPlan.capture;
  frame.mode = mode;
  frame.width = width;
  frame.height = height;
  return frame;
}

void drawOverlays(const OverlayFrame& frame) {
  if (!frame.helpShown && frame.capture == nullptr && frame.noticeCount == 0) return;
  enter2D(frame.width, frame.height);
  if (frame.helpShown) {
    const OverlayImage& panel = frame.help;
    glEnable(GL_TEXTURE_2D);
    drawImageAt(panel, (frame.width - panel.width) / 2, (frame.height - panel.height) / 2, frame.height);
    glDisable(GL_TEXTURE_2D);
  }
  if (frame.capture != nullptr) {
    frame.capture->resize(size_t(frame.width) * size_t(frame.height) * 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.capture->data());
  }
  drawNotices(frame);
  leave2D();
}

// Main thread, with no frame out: the window's own size and the plan's notices.
void showKeptPicture(const std::vector<uint8_t>& picture, const OverlayImage& sign) {
  const OverlayFrame frame = planOverlayFrame(interactionMode, screenWidth, screenHeight);
  enter2D(frame.width, frame.height);
  if (picture.size() == size_t(frame.width) * size_t(frame.height) * 4) {
    glDisable(GL_BLEND);
    glRasterPos2i(0, 0);
    glDrawPixels(frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glEnable(GL_BLEND);
  }
  glEnable(GL_TEXTURE_2D);
  drawImageAt(sign, (frame.width - sign.width) / 2, (frame.height - sign.height) / 2, frame.height);
  glDisable(GL_TEXTURE_2D);
  drawNotices(frame);
  leave2D();
  glFinish();
  SDL_GL_SwapBuffers();
}
