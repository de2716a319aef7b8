// The level counter, rendered by SDL_ttf into a texture and drawn in the scene.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Color;
struct SDL_Surface;
struct TextColour;
struct Vec3;

// Renders `text` in `colour` with `font` into textTexture and records its size.
void setLevelText(const char* text, const SDL_Color& colour);
// The same for the world's colour type: the showLevelText hook the game sets.
void setLevelText(const char* text, const TextColour& colour);
// The level text as a frame draws it: its texture and size, which
// setLevelText keeps in textTexture, textWidth and textHeight.
struct LevelTextImage {
  unsigned int texture;
  uint16_t width, height;
};
// Draws `image` as a quad at `position`, `scale` scene units per pixel.
void drawLevelText(const LevelTextImage& image, const Vec3& position, float scale);
// The pixels of a 32-bit surface as rows of R, G, B, A bytes, whatever its
// channel masks and pitch: what GL is given as GL_RGBA.
std::vector<uint8_t> rgbaBytesOf(const SDL_Surface* surface);
// Makes `converted` (a surface of SDL_DisplayFormatAlpha) the image of
// `*texture`, making the texture on first use: RGBA, linear filters, clamped
// to the edge. Frees the surface; false (texture unchanged) when its pixels
// cannot be had. Leaves the texture bound.
bool uploadTextImage(SDL_Surface* converted, unsigned int* texture);
