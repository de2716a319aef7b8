// The recording GL, GLU, SDL video and SDL_ttf stand-in (see glRecorder.h).
// Each entry point keeps the C linkage and the signature of the installed
// headers' declaration, which the includes below bring into scope.
#include "tests/seam/glRecorder.h"
#include "tests/seam/glxStandIn.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

// Completes the type that SDL_ttf's header only declares, so it must stay in the global namespace
// under this name. A font opened by path has a null source, and TTF_CloseFont then has no stream
// to close.
struct _TTF_Font {
  int pointSize;
  SDL_RWops* source = nullptr;  // closed with the font when it was handed over
};

namespace {

// The last layout given for one array. The pointer is kept as passed and the floats are read only
// in glDrawArrays, so the caller's memory must live until the draw, as in GL.
struct ClientArray {
  bool on = false;
  GLint size = 0;
  GLenum type = 0;
  GLsizei stride = 0;
  const void* pointer = nullptr;
};

// Defaults here double as the reset state: glRecorder::reset assigns a fresh GlState, so a new
// member needs an initialiser that is right for the start of a test.
struct GlState {
  // Gates calls, primitives and corners only. Colours, textures, enabled capabilities, surfaces
  // and anomalies are followed while it is off.
  bool recording = true;
  std::vector<glRecorder::Call> calls;
  std::vector<glRecorder::Primitive> primitives;
  std::vector<std::string> anomalies;
  bool inBegin = false;
  glRecorder::Primitive open;
  float colour[4] = {1, 1, 1, 1};
  float texCoord[2] = {0, 0};
  float clear[4] = {0, 0, 0, 0};
  int swaps = 0;
  // Starts at 1 because GL reserves name 0 for the default texture.
  unsigned nextTexture = 1;
  unsigned bound = 0;
  std::map<unsigned, glRecorder::Texture> textures;
  std::set<unsigned> enabledCaps;
  ClientArray vertexArray, colourArray;
  // Text.
  bool ttfStarted = false;
  bool fontAvailable = true;
  glRecorder::SurfaceLayout layout = glRecorder::displayLayout();
  // Surfaces made by newSurface and not yet freed. Membership is what tells a live surface from
  // one freed twice or made elsewhere.
  std::set<SDL_Surface*> surfaces;
  int freed = 0;
  std::vector<std::string> texts;
};

GlState gl;

// Notes a misuse and carries on, so one run can gather several; a test sees them only if it looks
// at glRecorder::anomalies().
void anomaly(const std::string& what) { gl.anomalies.push_back(what); }

// The entry points that log themselves call this first, before changing state. The thread and
// finiteness checks run even with recording off. Arguments widen to double, so a float 0.1f is
// logged as double(0.1f), not as 0.1, and must be compared as such.
void record(const char* name, std::initializer_list<double> args) {
  if (!glxStandIn::currentOnThisThread()) anomaly(std::string(name) + " called on a thread without the GL context");
  for (double a : args) {
    if (!std::isfinite(a)) anomaly(std::string("non-finite argument to ") + name);
  }
  if (gl.recording) gl.calls.push_back({name, std::vector<double>(args)});
}

// Right after record() this is the index of the current entry point's own call. With recording off
// it is the last call logged earlier, or 0 for an empty list.
size_t lastCallIndex() { return gl.calls.empty() ? 0 : gl.calls.size() - 1; }

// Must run after record(), so that the primitive carries the index of the call that completed it:
// glEnd or glDrawArrays, not glBegin.
void finishPrimitive(glRecorder::Primitive&& p) {
  p.callIndex = lastCallIndex();
  if (gl.recording) gl.primitives.push_back(std::move(p));
}

// Takes the colour and texture coordinates as they stand now, as GL does at each vertex; setting
// them after the vertex does not change this corner.
void addCorner(float x, float y, float z, const float* colour) {
  glRecorder::Corner c = {x, y, z, colour[0], colour[1], colour[2], colour[3], gl.texCoord[0], gl.texCoord[1]};
  if (gl.recording) gl.open.corners.push_back(c);
}

// The answer 0 marks a format the recorder cannot size; storeImage then notes an anomaly and
// copies nothing.
int bytesPerTexel(GLenum format) {
  switch (format) {
    case GL_RGB:
    case GL_BGR:
      return 3;
    case GL_RGBA:
    case GL_BGRA:
      return 4;
    case GL_LUMINANCE:
    case GL_ALPHA:
      return 1;
    default:
      return 0;
  }
}

// Level 0 of an upload, rows packed without the 4-byte unpack alignment.
void storeImage(GLint internalFormat, GLsizei w, GLsizei h, GLenum format, GLenum type, const void* data,
                bool mipmapped) {
  // The map lookup creates a missing entry, so the reference is good even for name 0, where the
  // upload is noted as an anomaly but still stored.
  glRecorder::Texture& t = gl.textures[gl.bound];
  if (gl.bound == 0) anomaly("texture upload with no texture bound");
  if (type != GL_UNSIGNED_BYTE || bytesPerTexel(format) == 0) anomaly("texture upload of an unknown layout");
  t.width = w;
  t.height = h;
  t.internalFormat = internalFormat;
  t.format = format;
  t.type = type;
  t.mipmapped = mipmapped;
  t.uploads += 1;
  const int bpp = bytesPerTexel(format);
  const size_t row = size_t(w) * bpp;
  // The source rows start on multiples of 4 bytes, GL's default unpack alignment. A GL_RGB image 5
  // wide has rows of 15 bytes read 16 apart, and they are stored 15 apart.
  const size_t stride = (row + 3) / 4 * 4;
  // Zeros remain when the data is null, which GL accepts as reserving storage without an image, or
  // when the format is unknown.
  t.pixels.assign(row * h, 0);
  if (data == nullptr || bpp == 0) return;
  for (int y = 0; y < h; ++y) std::memcpy(&t.pixels[y * row], static_cast<const uint8_t*>(data) + y * stride, row);
}

// Copies a.size floats, not just the wanted ones, so out must have room for 4. Components beyond
// a.size keep the defaults the caller put there, and on failure out is untouched.
bool readFloats(const ClientArray& a, int index, int wanted, float* out) {
  if (a.type != GL_FLOAT || a.size < wanted || a.size > 4 || a.pointer == nullptr) return false;
  // Stride 0 means tightly packed in GL: three floats a vertex give 12 bytes.
  const GLsizei stride = a.stride != 0 ? a.stride : GLsizei(a.size * sizeof(float));
  std::memcpy(out, static_cast<const uint8_t*>(a.pointer) + size_t(index) * stride, a.size * sizeof(float));
  return true;
}

// Counts the zero bits below the mask: 0x00FF0000 gives 16. The zero test keeps an empty mask from
// looping forever; it gives 0.
Uint8 shiftOf(Uint32 mask) {
  Uint8 s = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Bits a channel falls short of 8: a full byte gives 0, a 5-bit mask gives 3, an empty mask 8. A
// mask may hold at most 8 bits.
Uint8 lossOf(Uint32 mask) {
  int bits = 0;
  for (; mask != 0; mask >>= 1) bits += int(mask & 1u);
  return Uint8(8 - bits);
}

// Pixels start at zero, and masks, shifts and palette are empty for the caller to fill. The
// surface stays registered until SDL_FreeSurface or reset() releases it. The pitch field has 16
// bits, so a row must stay below 65536 bytes.
SDL_Surface* newSurface(int w, int h, int bytesPerPixel, int pitch) {
  SDL_Surface* s = new SDL_Surface();
  s->format = new SDL_PixelFormat();
  s->format->BitsPerPixel = Uint8(bytesPerPixel * 8);
  s->format->BytesPerPixel = Uint8(bytesPerPixel);
  s->w = w;
  s->h = h;
  s->pitch = Uint16(pitch);
  s->pixels = new uint8_t[size_t(pitch) * h]();
  s->refcount = 1;
  gl.surfaces.insert(s);
  return s;
}

}  // namespace

namespace glRecorder {

// Pixels read as 0xAARRGGBB, which on a little-endian machine lie in memory as blue, green, red,
// alpha, with no padding between rows.
SurfaceLayout displayLayout() { return {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 0}; }

// Surfaces still alive are released here, before the assignment drops the set that lists them;
// they do not count as freed. Surface and texture pointers taken earlier are invalid afterwards.
void reset() {
  for (SDL_Surface* s : gl.surfaces) {
    delete[] static_cast<uint8_t*>(s->pixels);
    if (s->format->palette != nullptr) delete[] s->format->palette->colors;
    delete s->format->palette;
    delete s->format;
    delete s;
  }
  // Besides emptying the logs this turns recording back on, restores the display layout and the
  // font, and starts texture names at 1 again.
  gl = GlState();
}

void setRecording(bool on) { gl.recording = on; }
const std::vector<Call>& calls() { return gl.calls; }
// Goes into the call list even while recording is off and skips record()'s checks. A test can find
// the mark with findCall and use its index as the edge of a range.
void mark(const std::string& name) { gl.calls.push_back({name, {}}); }
const std::vector<Primitive>& primitives() { return gl.primitives; }

std::vector<std::string> callNames(const std::vector<std::string>& skip) {
  std::vector<std::string> names;
  for (const Call& c : gl.calls) {
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || s == c.name;
    if (!skipped) names.push_back(c.name);
  }
  return names;
}

// The search includes from. A name not found gives the number of calls, which also works as the
// open end of cornersBetween.
size_t findCall(const std::string& name, size_t from) {
  for (size_t i = from; i < gl.calls.size(); ++i) {
    if (gl.calls[i].name == name) return i;
  }
  return gl.calls.size();
}

// The range includes fromCall and excludes toCall, and a primitive belongs to it whole by its
// finishing call. With glBegin at 10 and glEnd at 19, the range 0 to 19 misses the corners and 0
// to 20 has them all.
std::vector<Corner> cornersBetween(size_t fromCall, size_t toCall) {
  std::vector<Corner> out;
  for (const Primitive& p : gl.primitives) {
    if (p.callIndex >= fromCall && p.callIndex < toCall) out.insert(out.end(), p.corners.begin(), p.corners.end());
  }
  return out;
}

// Points at the live value, so it changes with later calls, and holds NaN after a draw from a
// colour array until a colour is set.
const float* currentColour() { return gl.colour; }
const float* clearColour() { return gl.clear; }
int swaps() { return gl.swaps; }
const std::vector<std::string>& anomalies() { return gl.anomalies; }

// Null for a name never generated or already deleted. The pointer stays good while other textures
// come and go, since map entries do not move.
const Texture* texture(unsigned name) {
  auto it = gl.textures.find(name);
  return it == gl.textures.end() ? nullptr : &it->second;
}

unsigned boundTexture() { return gl.bound; }
bool enabled(unsigned cap) { return gl.enabledCaps.count(cap) != 0; }

void setSurfaceLayout(const SurfaceLayout& layout) { gl.layout = layout; }
void setFontAvailable(bool available) { gl.fontAvailable = available; }
// A fixed pattern a test can work out for each pixel. In row 0 the remainders run 0, 2, 4, 1, 3,
// so columns 0 and 3 of every five are ink.
bool isInk(int x, int y) { return (x * 7 + y * 3) % 5 < 2; }
int liveSurfaces() { return int(gl.surfaces.size()); }
int freedSurfaces() { return gl.freed; }
// Holds each text passed to either renderer, including empty ones and those refused for a null
// font.
const std::vector<std::string>& renderedTexts() { return gl.texts; }

}  // namespace glRecorder

// --- GL -----------------------------------------------------------------------

void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
// Matrix calls are logged but not applied, so recorded corners keep the coordinates the caller
// passed, before any rotation or shift.
void glLoadIdentity(void) { record("glLoadIdentity", {}); }
void glPushMatrix(void) { record("glPushMatrix", {}); }
void glPopMatrix(void) { record("glPopMatrix", {}); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { record("glRotatef", {angle, x, y, z}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {x, y, z}); }
void glFinish(void) { record("glFinish", {}); }
void glFlush(void) { record("glFlush", {}); }
void glBlendFunc(GLenum sfactor, GLenum dfactor) { record("glBlendFunc", {double(sfactor), double(dfactor)}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  record("glClearColor", {red, green, blue, alpha});
  gl.clear[0] = red;
  gl.clear[1] = green;
  gl.clear[2] = blue;
  gl.clear[3] = alpha;
}

// Capabilities form a set, not a count: enabling twice and disabling once leaves the capability
// off, as in GL.
void glEnable(GLenum cap) {
  record("glEnable", {double(cap)});
  gl.enabledCaps.insert(cap);
}

void glDisable(GLenum cap) {
  record("glDisable", {double(cap)});
  gl.enabledCaps.erase(cap);
}

void glBegin(GLenum mode) {
  record("glBegin", {double(mode)});
  if (gl.inBegin) anomaly("glBegin inside glBegin");
  gl.inBegin = true;
  // Starts from an empty corner list; a nested glBegin thus drops the corners gathered so far. The
  // index 0 is a placeholder until finishPrimitive sets it.
  gl.open = glRecorder::Primitive{mode, {}, 0};
}

void glEnd(void) {
  record("glEnd", {});
  if (!gl.inBegin) anomaly("glEnd without glBegin");
  gl.inBegin = false;
  // GL silently ignores the corners of an incomplete quad, so a count such as 6 would otherwise
  // show only as a missing shape.
  if (gl.open.mode == GL_QUADS && gl.open.corners.size() % 4 != 0)
    anomaly("quads with a corner count not a multiple of 4");
  finishPrimitive(std::move(gl.open));
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  record("glColor3f", {red, green, blue});
  gl.colour[0] = red;
  gl.colour[1] = green;
  gl.colour[2] = blue;
  // The three-component form sets alpha to 1 in GL too, so an alpha left by an earlier glColor4f
  // does not carry over.
  gl.colour[3] = 1;
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  record("glColor4f", {red, green, blue, alpha});
  gl.colour[0] = red;
  gl.colour[1] = green;
  gl.colour[2] = blue;
  gl.colour[3] = alpha;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  record("glVertex3f", {x, y, z});
  if (!gl.inBegin) anomaly("glVertex3f outside glBegin/glEnd");
  addCorner(x, y, z, gl.colour);
}

void glTexCoord2d(GLdouble s, GLdouble t) {
  record("glTexCoord2d", {s, t});
  // The log keeps the double; the corner gets it rounded to float.
  gl.texCoord[0] = float(s);
  gl.texCoord[1] = float(t);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  record("glTexCoord2f", {s, t});
  gl.texCoord[0] = s;
  gl.texCoord[1] = t;
}

// Names count upward and are not reused after glDeleteTextures, only after reset(). The texture
// entry exists from here on, before the first bind.
void glGenTextures(GLsizei n, GLuint* textures) {
  record("glGenTextures", {double(n)});
  for (GLsizei i = 0; i < n; ++i) {
    textures[i] = gl.nextTexture++;
    gl.textures[textures[i]] = glRecorder::Texture();
  }
}

// One binding is kept whatever the target. Name 0 unbinds without complaint; an unknown name is
// noted but still becomes the bound one.
void glBindTexture(GLenum target, GLuint texture) {
  record("glBindTexture", {double(target), double(texture)});
  if (texture != 0 && gl.textures.count(texture) == 0) anomaly("glBindTexture of a name never generated");
  gl.bound = texture;
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  record("glTexParameteri", {double(target), double(pname), double(param)});
  // With nothing bound this creates an entry for name 0, so the setting is kept there. Parameters
  // other than the two filters are found only in the call log.
  glRecorder::Texture& t = gl.textures[gl.bound];
  if (pname == GL_TEXTURE_MIN_FILTER) t.minFilter = param;
  if (pname == GL_TEXTURE_MAG_FILTER) t.magFilter = param;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels) {
  record("glTexImage2D", {double(target), double(level), double(internalFormat), double(width), double(height),
                          double(border), double(format), double(type)});
  // The level and border are only logged; each upload replaces the stored image.
  storeImage(internalFormat, width, height, format, type, pixels, false);
}

// Stores the full-size image alone and marks it as mipmapped; no smaller levels are worked out.
// Returning 0 is GLU's success.
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data) {
  record("gluBuild2DMipmaps",
         {double(target), double(internalFormat), double(width), double(height), double(format), double(type)});
  storeImage(internalFormat, width, height, format, type, data, true);
  return 0;
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  record("gluPerspective", {fovy, aspect, zNear, zFar});
}

// Callers must test for null, which follows the anomaly for any array other than vertices and
// colours.
static ClientArray* clientArray(GLenum cap) {
  if (cap == GL_VERTEX_ARRAY) return &gl.vertexArray;
  if (cap == GL_COLOR_ARRAY) return &gl.colourArray;
  anomaly("client array the stand-in does not know");
  return nullptr;
}

void glEnableClientState(GLenum cap) {
  record("glEnableClientState", {double(cap)});
  if (ClientArray* a = clientArray(cap)) a->on = true;
}

void glDisableClientState(GLenum cap) {
  record("glDisableClientState", {double(cap)});
  if (ClientArray* a = clientArray(cap)) a->on = false;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  record("glVertexPointer", {double(size), double(type), double(stride)});
  // Carries the on flag over, because in GL setting the pointer neither enables nor disables the
  // array.
  gl.vertexArray = ClientArray{gl.vertexArray.on, size, type, stride, ptr};
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
  record("glColorPointer", {double(size), double(type), double(stride)});
  gl.colourArray = ClientArray{gl.colourArray.on, size, type, stride, ptr};
}

// Turns the arrays into the same kind of Primitive that glBegin and glEnd give, so tests can read
// both ways of drawing alike.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  record("glDrawArrays", {double(mode), double(first), double(count)});
  if (gl.inBegin) anomaly("glDrawArrays inside glBegin/glEnd");
  if (!gl.vertexArray.on) anomaly("glDrawArrays without a vertex array");
  if (mode == GL_QUADS && count % 4 != 0) anomaly("quads with a corner count not a multiple of 4");
  glRecorder::Primitive p{mode, {}, 0};
  for (GLint i = first; i < first + count; ++i) {
    // GL's defaults for missing components: an array of two floats a vertex leaves z at 0 and w at
    // 1.
    float position[4] = {0, 0, 0, 1};
    float colour[4] = {gl.colour[0], gl.colour[1], gl.colour[2], gl.colour[3]};
    if (!readFloats(gl.vertexArray, i, 2, position)) anomaly("vertex array the stand-in cannot read");
    if (gl.colourArray.on) {
      // A three-float colour array means opaque in GL, so the current alpha must not show through;
      // a four-float array overwrites this 1.
      colour[3] = 1;
      if (!readFloats(gl.colourArray, i, 3, colour)) anomaly("colour array the stand-in cannot read");
    }
    // record() sees only the call's arguments, not the array contents, so those are checked here,
    // and also while recording is off.
    for (float v : {position[0], position[1], position[2], colour[0], colour[1], colour[2], colour[3]}) {
      if (!std::isfinite(v)) anomaly("non-finite value in a vertex array");
    }
    if (gl.recording)
      p.corners.push_back({position[0], position[1], position[2], colour[0], colour[1], colour[2], colour[3],
                           gl.texCoord[0], gl.texCoord[1]});
  }
  finishPrimitive(std::move(p));
  // After drawing from a colour array GL leaves the current colour undefined.
  if (gl.colourArray.on) {
    // NaN makes reliance on the undefined colour visible: a later glDrawArrays without a colour
    // array notes an anomaly, and glVertex3f corners carry NaN, unless a colour is set first.
    for (float& c : gl.colour) c = std::nanf("");
  }
}

// --- SDL video ------------------------------------------------------------------

void SDL_GL_SwapBuffers(void) {
  record("SDL_GL_SwapBuffers", {});
  gl.swaps += 1;
}

// A 32-bit copy with alpha in the layout the test chose; the colour key
// (palette entry 0 of a text surface) becomes transparent.
SDL_Surface* SDL_DisplayFormatAlpha(SDL_Surface* surface) {
  record("SDL_DisplayFormatAlpha", {});
  // The pixel loop below reads one byte a pixel and looks it up in a palette, so the source must
  // be a surface from TTF_RenderUTF8_Solid. It is not freed here; the caller then owns both
  // surfaces.
  if (surface == nullptr || gl.surfaces.count(surface) == 0) {
    anomaly("SDL_DisplayFormatAlpha of a surface the stand-in did not make");
    return nullptr;
  }
  const glRecorder::SurfaceLayout& l = gl.layout;
  // Width 10 with a row padding of 8 gives a pitch of 48, of which 40 bytes are pixels.
  SDL_Surface* out = newSurface(surface->w, surface->h, 4, surface->w * 4 + l.rowPadding);
  SDL_PixelFormat* f = out->format;
  f->Rmask = l.rmask, f->Gmask = l.gmask, f->Bmask = l.bmask, f->Amask = l.amask;
  f->Rshift = shiftOf(l.rmask), f->Gshift = shiftOf(l.gmask), f->Bshift = shiftOf(l.bmask);
  f->Ashift = shiftOf(l.amask);
  f->Rloss = lossOf(l.rmask), f->Gloss = lossOf(l.gmask), f->Bloss = lossOf(l.bmask), f->Aloss = lossOf(l.amask);
  for (int y = 0; y < out->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
    std::memset(row + out->w * 4, 0xAB, l.rowPadding);  // padding a reader must skip
    for (int x = 0; x < out->w; ++x) {
      const Uint8 index = static_cast<const uint8_t*>(surface->pixels)[y * surface->pitch + x];
      const SDL_Color c = surface->format->palette->colors[index];
      // Only alpha marks the background: its pixels keep the palette colour of entry 0 in the
      // other channels.
      const Uint32 alpha = index == 0 ? 0 : 255;
      const Uint32 pixel =
          (Uint32(c.r) << f->Rshift) | (Uint32(c.g) << f->Gshift) | (Uint32(c.b) << f->Bshift) | (alpha << f->Ashift);
      // Copied as bytes because the row padding may leave rows off a 4-byte boundary.
      std::memcpy(row + x * 4, &pixel, 4);
    }
  }
  return out;
}

void SDL_FreeSurface(SDL_Surface* surface) {
  record("SDL_FreeSurface", {});
  if (surface == nullptr) return;
  // Leaving the set before the memory goes lets a second free be caught by the address alone,
  // without reading the dead surface. One call frees it, whatever its refcount says.
  if (gl.surfaces.erase(surface) == 0) {
    anomaly("SDL_FreeSurface of a surface not alive");
    return;
  }
  delete[] static_cast<uint8_t*>(surface->pixels);
  if (surface->format->palette != nullptr) delete[] surface->format->palette->colors;
  delete surface->format->palette;
  delete surface->format;
  delete surface;
  gl.freed += 1;
}

// --- SDL_ttf --------------------------------------------------------------------

int TTF_Init(void) {
  record("TTF_Init", {});
  // A flag rather than a count: one TTF_Quit ends it however often TTF_Init ran, and fonts then
  // fail to open until the next TTF_Init.
  gl.ttfStarted = true;
  return 0;
}

int TTF_WasInit(void) {
  record("TTF_WasInit", {});
  return gl.ttfStarted ? 1 : 0;
}

void TTF_Quit(void) {
  record("TTF_Quit", {});
  gl.ttfStarted = false;
}

// The path is ignored, so no font file is needed. Opening fails before TTF_Init or when a test has
// made the font unavailable.
TTF_Font* TTF_OpenFont(const char*, int ptsize) {
  record("TTF_OpenFont", {double(ptsize)});
  if (!gl.fontAvailable || !gl.ttfStarted) return nullptr;
  return new _TTF_Font{ptsize};
}

// A stream over an open C file, as SDL_RWFromFP makes one: closing it closes
// the file when it was made with autoclose, and frees the stream.
namespace {
struct FileStream {
  SDL_RWops ops;  // first, so the stream's address is the record's
  FILE* file;
  int autoclose;
};
int closeFileStream(SDL_RWops* ops) {
  FileStream* stream = reinterpret_cast<FileStream*>(ops);
  if (stream->autoclose) std::fclose(stream->file);
  // The allocation was a whole FileStream, so it must be deleted as one and not through the
  // SDL_RWops pointer.
  delete stream;
  return 0;
}
}  // namespace

SDL_RWops* SDL_RWFromFP(FILE* fp, int autoclose) {
  // The braces zero the record, and only close is filled in afterwards; reading or seeking through
  // this stream would call a null pointer.
  FileStream* stream = new FileStream{};
  stream->ops.close = closeFileStream;
  stream->file = fp;
  stream->autoclose = autoclose;
  return &stream->ops;
}

// Like SDL_ttf, a font that fails to open still closes a source it was given.
TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
  record("TTF_OpenFontRW", {double(ptsize)});
  if (!gl.fontAvailable || !gl.ttfStarted) {
    // With freesrc at 0 the stream stays the caller's, on failure as on success.
    if (freesrc) SDL_RWclose(src);
    return nullptr;
  }
  // The source is remembered only when handed over, so TTF_CloseFont closes exactly the streams
  // the font owns.
  return new _TTF_Font{ptsize, freesrc ? src : nullptr};
}

void TTF_CloseFont(TTF_Font* font) {
  record("TTF_CloseFont", {});
  if (font != nullptr && font->source != nullptr) SDL_RWclose(font->source);
  delete font;
}

// An 8-bit surface as SDL_ttf makes it: palette entry 0 the background
// (the colour key), entry 1 the text colour, rows padded to 4 bytes. An
// empty text has no width and gives none, as SDL_ttf does.
SDL_Surface* TTF_RenderUTF8_Solid(TTF_Font* font, const char* text, SDL_Color fg) {
  record("TTF_RenderUTF8_Solid", {double(fg.r), double(fg.g), double(fg.b)});
  // Logged before the refusals below, so a test also sees texts that gave no surface. The text
  // itself must not be null.
  gl.texts.push_back(text);
  if (font == nullptr || text[0] == '\0') return nullptr;
  // The width goes by bytes, not characters: "Level : 5" is 9 times charWidth, and a two-byte
  // UTF-8 letter takes two cells.
  const int w = int(std::strlen(text)) * glRecorder::charWidth;
  const int h = glRecorder::textHeightPixels;
  SDL_Surface* s = newSurface(w, h, 1, (w + 3) / 4 * 4);
  s->format->palette = new SDL_Palette();
  s->format->palette->ncolors = 2;
  s->format->palette->colors = new SDL_Color[2];
  // The background is the complement of the text colour: red text (255, 0, 0) gets (0, 255, 255),
  // so a reader that ignores transparency shows a plainly different colour.
  s->format->palette->colors[0] = SDL_Color{Uint8(255 - fg.r), Uint8(255 - fg.g), Uint8(255 - fg.b), 0};
  s->format->palette->colors[1] = fg;
  s->format->colorkey = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = glRecorder::isInk(x, y) ? 1 : 0;
  }
  return s;
}

// The overlays' text: 32 bits a pixel with alpha, as SDL_ttf's blended
// rendering gives, ink fully covered and the rest clear.
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
  record("TTF_RenderUTF8_Blended", {double(fg.r), double(fg.g), double(fg.b)});
  gl.texts.push_back(text);
  if (font == nullptr || text[0] == '\0') return nullptr;
  const int w = int(std::strlen(text)) * glRecorder::charWidth;
  const int h = glRecorder::textHeightPixels;
  SDL_Surface* s = newSurface(w, h, 4, w * 4);
  SDL_PixelFormat* f = s->format;
  // This layout is fixed; setSurfaceLayout affects only SDL_DisplayFormatAlpha.
  f->Amask = 0xff000000u, f->Rmask = 0xff0000u, f->Gmask = 0xff00u, f->Bmask = 0xffu;
  f->Ashift = 24, f->Rshift = 16, f->Gshift = 8, f->Bshift = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Clear pixels keep the text colour and differ from ink only in alpha.
      const Uint32 pixel =
          (glRecorder::isInk(x, y) ? 0xff000000u : 0u) | (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | Uint32(fg.b);
      std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, &pixel, 4);
    }
  }
  return s;
}

// Uses the same measure as the two renderers, so the size agrees with the surface they make. An
// empty text succeeds with width 0, though rendering it gives none. The call is not logged.
int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h) {
  if (font == nullptr) return -1;
  if (w != nullptr) *w = int(std::strlen(text)) * glRecorder::charWidth;
  if (h != nullptr) *h = glRecorder::textHeightPixels;
  return 0;
}

int TTF_FontLineSkip(const TTF_Font*) { return glRecorder::textHeightPixels + 2; }

// Surface pixels are ordinary memory here, so locking has nothing to do and reports success.
int SDL_LockSurface(SDL_Surface*) { return 0; }
void SDL_UnlockSurface(SDL_Surface*) {}

// --- GL entry points of the overlays -----------------------------------------

namespace {
struct SavedAttributes {
  std::set<unsigned> enabledCaps;
  unsigned bound;
  float colour[4];
};
std::vector<SavedAttributes> attributeStack;
}  // namespace

// Only what the overlays push is kept: the enabled capabilities, the bound
// texture and the current colour.
void glPushAttrib(GLbitfield mask) {
  record("glPushAttrib", {double(mask)});
  // The mask is only logged: all three parts are saved whatever it names. The values follow the
  // member order of SavedAttributes.
  SavedAttributes saved{gl.enabledCaps, gl.bound, {gl.colour[0], gl.colour[1], gl.colour[2], gl.colour[3]}};
  attributeStack.push_back(saved);
}
void glPopAttrib(void) {
  record("glPopAttrib", {});
  if (attributeStack.empty()) {
    anomaly("glPopAttrib with nothing pushed");
    return;
  }
  // A reference into the stack, so the values must be copied out before pop_back destroys them.
  // The restored capabilities and texture do not appear as glEnable or glBindTexture calls in the
  // log.
  const SavedAttributes& saved = attributeStack.back();
  gl.enabledCaps = saved.enabledCaps;
  gl.bound = saved.bound;
  std::memcpy(gl.colour, saved.colour, sizeof gl.colour);
  attributeStack.pop_back();
}
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  record("glOrtho", {left, right, bottom, top, zNear, zFar});
}
void glRasterPos2i(GLint x, GLint y) { record("glRasterPos2i", {double(x), double(y)}); }
// Only the size and layout are logged; the picture itself is not kept.
void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid*) {
  record("glDrawPixels", {double(width), double(height), double(format), double(type)});
}
// Reads a picture of nothing but zeros.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  record("glReadPixels", {double(x), double(y), double(width), double(height), double(format), double(type)});
  // The buffer must hold 4 bytes a pixel. Any other format or type leaves it as the caller had it.
  if (format == GL_RGBA && type == GL_UNSIGNED_BYTE) std::memset(pixels, 0, size_t(width) * size_t(height) * 4);
}
void glDeleteTextures(GLsizei n, const GLuint* textures) {
  record("glDeleteTextures", {double(n)});
  // Name 0 and unknown names are ignored, as in GL. A deleted name gives null from
  // glRecorder::texture, and binding it again is an anomaly.
  for (GLsizei i = 0; i < n; ++i) gl.textures.erase(textures[i]);
}
