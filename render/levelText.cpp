// The level counter: a string rendered by SDL_ttf into a texture whenever it
// changes, drawn every frame as a quad inside the scene.
#include "render/levelText.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/gameState.h"
#include "shapes/skeleton.h"

// One channel of a packed pixel, widened back to 8 bits. The shift and the
// loss come from the mask itself: not every SDL fills in the format's
// shift and loss fields (Emscripten's leaves them 0).
static uint8_t channelOf(Uint32 pixel, Uint32 mask) {
  if (mask == 0) return 0;
  int shift = 0, bits = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  return uint8_t(((pixel & mask) >> shift) << (bits < 8 ? 8 - bits : 0));
}

// The pixels of a 32-bit surface as rows of R, G, B, A bytes with no gap
// between rows, whatever the surface's channel masks and pitch. The surface
// SDL_DisplayFormatAlpha makes holds B, G, R, A in memory on this kind of
// machine, which GL would take for blue text when told it is RGBA.
std::vector<uint8_t> rgbaBytesOf(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  std::vector<uint8_t> bytes(size_t(surface->w) * surface->h * 4);
  uint8_t* out = bytes.data();
  for (int y = 0; y < surface->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      Uint32 pixel;
      std::memcpy(&pixel, row + size_t(x) * 4, 4);
      *out++ = channelOf(pixel, f->Rmask);
      *out++ = channelOf(pixel, f->Gmask);
      *out++ = channelOf(pixel, f->Bmask);
      *out++ = f->Amask != 0 ? channelOf(pixel, f->Amask) : 255;
    }
  }
  return bytes;
}

bool uploadTextImage(SDL_Surface* converted, unsigned int* texture) {
  // The pixels of a surface are there only while it is locked (in a browser
  // they are read back from a canvas then). It is freed locked: SDL_FreeSurface
  // unlocks it first, and Emscripten's SDL refuses an unlock with GL on (it
  // would copy the pixels back into its canvas).
  if (SDL_LockSurface(converted) != 0) {
    SDL_FreeSurface(converted);
    return false;
  }
  if (*texture == 0) glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  const std::vector<uint8_t> rgba = rgbaBytesOf(converted);
  // GL_RGBA rather than GL_RGBA8, which WebGL 1 refuses: GL picks 8 bits a
  // channel for it all the same. The texture is not a power of two wide,
  // which WebGL 1 samples only when clamped to the edge; the quad's texture
  // coordinates never leave [0, 1], so only the linear filter at the border
  // texels sees the difference, and the text's border is transparent.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, converted->w, converted->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(converted);
  return true;
}

// Renders `text` in `colour` with `font` into textTexture (made on the first
// call, reused after) and records its size in textWidth and textHeight.
// Called by initGame with "Level : " and by the goal check after each level-up.
// If SDL_ttf or SDL cannot make a surface (out of memory, or a text with no
// width), the texture keeps the previous text instead of the game crashing.
void setLevelText(const char* text, const SDL_Color& colour) {
  SDL_Surface* glyphs = TTF_RenderUTF8_Solid(font, text, colour);
  if (glyphs == nullptr) return;
  SDL_Surface* converted = SDL_DisplayFormatAlpha(glyphs);
  SDL_FreeSurface(glyphs);
  if (converted == nullptr) return;
  const int width = converted->w, height = converted->h;
  if (!uploadTextImage(converted, &textTexture)) return;
  textWidth = uint16_t(width);
  textHeight = uint16_t(height);
}

void setLevelText(const char* text, const TextColour& colour) {
  const SDL_Color c = {colour.r, colour.g, colour.b, colour.unused};
  setLevelText(text, c);
}

// Draws the text texture as a quad growing right and up from `position`,
// `scale` scene units per text pixel, with the current colour (the frame
// leaves the mini-map's last corner colour). Called by renderFrame inside a
// matrix turned 180 degrees about x, which puts the image's top row on top.
void drawLevelText(const LevelTextImage& image, const Vec3& position, float scale) {
  const float x = position.x, y = position.y, z = position.z;
  const float right = float(x + double(image.width) * scale);
  const float top = float(y + double(image.height) * scale);
  glBindTexture(GL_TEXTURE_2D, image.texture);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(x, top, z);
  glTexCoord2f(1, 1);
  glVertex3f(right, top, z);
  glTexCoord2f(1, 0);
  glVertex3f(right, y, z);
  glTexCoord2f(0, 0);
  glVertex3f(x, y, z);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
