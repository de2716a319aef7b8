// A recording stand-in for the GL, GLU, SDL video and SDL_ttf entry points
// the renderer and start-up call, for tests at the GL seam. It keeps what
// a test needs to check the picture without a display:
//   - every call, in order, with its numeric arguments;
//   - the primitives as GL would assemble them, each corner with its
//     position, colour and texture coordinate, whether it came between
//     glBegin and glEnd or from client arrays through glDrawArrays;
//   - the current colour, which is indeterminate (NaN) after drawing from a
//     colour array, as GL leaves it;
//   - the images given to each texture;
//   - anything a real GL would reject or a test should never see: a corner
//     outside glBegin/glEnd, nested glBegin, a non-finite value, an array
//     layout it cannot read.
// The text stand-in renders a deterministic block pattern: ink pixels in the
// requested colour, the rest transparent, with the 32-bit layout of the
// converted surface chosen by the test.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glRecorder {

struct Call {
  std::string name;
  std::vector<double> args;  // numeric arguments in order (enums and pointers left out where noted)
};

struct Corner {
  float x, y, z;
  float r, g, b, a;  // colour at the corner; glColor3f gives alpha 1
  float s, t;        // texture coordinate
};

struct Primitive {
  unsigned mode;  // GL_QUADS, ...
  std::vector<Corner> corners;
  size_t callIndex;  // index in calls() of the glEnd or glDrawArrays that ended it
};

struct Texture {
  int width = 0, height = 0;
  int internalFormat = 0;
  unsigned format = 0, type = 0;
  std::vector<uint8_t> pixels;  // level 0 as given, tightly packed
  int uploads = 0;              // glTexImage2D and gluBuild2DMipmaps calls
  bool mipmapped = false;       // last upload through gluBuild2DMipmaps
  int minFilter = 0, magFilter = 0;
};

// Layout of the surfaces SDL_DisplayFormatAlpha hands out: channel masks of
// the 32-bit pixel value and bytes of padding at the end of every row.
struct SurfaceLayout {
  Uint32 rmask, gmask, bmask, amask;
  int rowPadding;
};
// The layout SDL gives on this kind of machine: B, G, R, A bytes in memory, no padding.
SurfaceLayout displayLayout();

// Back to a fresh context: nothing recorded, current colour (1, 1, 1, 1),
// clear colour (0, 0, 0, 0), no texture, client arrays off, TTF not
// started, converted surfaces in displayLayout(), the font available.
void reset();
// With recording off only state, textures and anomalies are kept (for long runs).
void setRecording(bool on);

const std::vector<Call>& calls();
// Appends a call named `name` that no GL function makes, so a test can mark
// where something happened among the GL calls (e.g. a mesh draw it intercepted).
void mark(const std::string& name);
const std::vector<Primitive>& primitives();
// The names of the calls, in order, leaving out those in `skip`.
std::vector<std::string> callNames(const std::vector<std::string>& skip = {});
// Index in calls() of the first call named `name` at or after `from`; calls().size() if none.
size_t findCall(const std::string& name, size_t from = 0);
// Every corner of the primitives ended at call indices [fromCall, toCall), in order.
std::vector<Corner> cornersBetween(size_t fromCall, size_t toCall);

const float* currentColour();  // r, g, b, a
const float* clearColour();
int swaps();
const std::vector<std::string>& anomalies();
// The texture of a name made by glGenTextures, or none.
const Texture* texture(unsigned name);
unsigned boundTexture();
bool enabled(unsigned cap);  // glEnable/glDisable state, e.g. GL_TEXTURE_2D

// Text.
void setSurfaceLayout(const SurfaceLayout& layout);
void setFontAvailable(bool available);  // TTF_OpenFont fails when false
// Pixel size of the block pattern: each character is charWidth x textHeightPixels.
const int charWidth = 6;
const int textHeightPixels = 9;
// Whether pixel (x, y) of a rendered text is ink.
bool isInk(int x, int y);
int liveSurfaces();  // surfaces made by the stand-in and not yet freed
int freedSurfaces();
const std::vector<std::string>& renderedTexts();

}  // namespace glRecorder
