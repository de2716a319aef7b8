#include "render/recordingNotice.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "render/levelText.h"

// The notice lives in this file alone: the frame only asks it to draw.
static std::string noticeText;      // to be made into the texture
static bool noticeChanged = false;  // noticeText is not in the texture yet
static int framesLeft = 0;          // frames the notice stays up
static GLuint noticeTexture = 0;
static int noticeWidth = 0, noticeHeight = 0;  // pixels of the text image

void showRecordingNotice(const char* text) {
  noticeText = text;
  noticeChanged = true;
  framesLeft = noticeFrames;
}

// Renders the notice in white into its texture; false when SDL_ttf or SDL
// cannot make the image (the notice is then left out, the game goes on).
static bool makeNoticeTexture() {
  noticeChanged = false;
  const SDL_Color white = {255, 255, 255, 0};
  SDL_Surface* glyphs = TTF_RenderUTF8_Solid(font, noticeText.c_str(), white);
  if (glyphs == nullptr) return false;
  SDL_Surface* converted = SDL_DisplayFormatAlpha(glyphs);
  SDL_FreeSurface(glyphs);
  if (converted == nullptr) return false;
  noticeWidth = converted->w;
  noticeHeight = converted->h;
  if (noticeTexture == 0) glGenTextures(1, &noticeTexture);
  glBindTexture(GL_TEXTURE_2D, noticeTexture);
  const std::vector<uint8_t> rgba = rgbaBytesOf(converted);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, converted->w, converted->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  SDL_FreeSurface(converted);
  return true;
}

// Draws the text in amber along the bottom of the window, half its size
// (less if it would not fit), in front of everything: a quad at eye depth
// 2 under the game's 45-degree perspective, where a window pixel is
// 2 tan(22.5 degrees) * 2 / 768 eye units.
void drawRecordingNotice() {
  if (framesLeft == 0) return;
  if (noticeChanged && !makeNoticeTexture()) {
    framesLeft = 0;
    return;
  }
  --framesLeft;
  const double depth = 2;
  const double unitsPerPixel = 2 * std::tan(22.5 * 3.14159265358979 / 180) * depth / screenHeight;
  const double scale = std::min(0.5, (screenWidth - 40.0) / noticeWidth);
  const double halfWidth = noticeWidth * scale * unitsPerPixel / 2;
  const double bottom = (20 - screenHeight / 2.0) * unitsPerPixel;
  const double top = bottom + noticeHeight * scale * unitsPerPixel;
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, noticeTexture);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, float(0.8), float(0.3));
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(float(-halfWidth), float(bottom), float(-depth));
  glTexCoord2f(1, 1);
  glVertex3f(float(halfWidth), float(bottom), float(-depth));
  glTexCoord2f(1, 0);
  glVertex3f(float(halfWidth), float(top), float(-depth));
  glTexCoord2f(0, 0);
  glVertex3f(float(-halfWidth), float(top), float(-depth));
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}
