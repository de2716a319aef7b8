// The browser's stand-in for render/cornerSubmit.cpp.
// WebGL has no client-side arrays: Emscripten's GL emulation copies a draw's
// arrays into a buffer object each time it is drawn, and the browser hands
// that copy on to its GPU process. A frame draws the land three times, some
// 12 MB of corners at 28 bytes each, and sending them was most of a browser
// pass. Yet from one pass to the next many draws are the same corners: an
// entity that stands still, or everything while the player stands. So each
// draw of the frame, by its place in the frame's order, keeps buffer objects
// of its own with the corners it last sent, and sends them again only when
// they differ; and a corner goes in 16 bytes (below).
#include "render/browserCorners.h"

#define GL_GLEXT_PROTOTYPES  // the buffer object calls, which Emscripten's GL has
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emscripten.h>

#include "render/meshRenderer.h"

// Emscripten's GL emulation keeps two things of its last draw from client
// memory that a draw from a bound buffer must not inherit: where GL_QUADS
// start (the first vertex of that draw), and the buffer it compares with to
// skip setting up the vertex attributes again, which would leave them on
// the previous draw's buffer (the mini-map then drew nothing). Both are
// private names of Emscripten (app/browserNames.cpp): they are set only
// where the emulation has them, so that a version without them is found by
// the names' check after the first frame (the backdrop, drawn first, has
// made the first of them by then) rather than hidden by a field made here.
// JavaScript inside: clang-format would read it as C++.
// clang-format off
EM_JS(void, startBufferDraw, (), {
  if (typeof GLImmediate != 'object') return;
  if ('firstVertex' in GLImmediate) GLImmediate.firstVertex = 0;
  if ('lastArrayBuffer' in GLImmediate) GLImmediate.lastArrayBuffer = null;
});
// clang-format on

namespace {

// A corner as it is sent: its colour in bytes, as the frame buffer holds it,
// 16 bytes instead of 28. Only a colour between two corners can come out
// one step in 255 from the desktop's, rounded there before instead of after
// it is spread across the quad.
struct SentCorner {
  float x, y, z;
  uint8_t rgba[4];
};
static_assert(sizeof(SentCorner) == 16, "sent corners are packed");

uint8_t byteOf(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint8_t(v * 255.0f + 0.5f);
}

SentCorner sentOf(const DrawnCorner& c) {
  return SentCorner{c.x, c.y, c.z, {byteOf(c.r), byteOf(c.g), byteOf(c.b), byteOf(c.a)}};
}

// One draw's buffers. Changed corners go to the next of three rather than
// the one just drawn from, which the GPU process is the likeliest to be
// drawing still (a browser timedemo runs up to five frames ahead of it:
// app/browserPlatform.cpp). A ring of six was no faster.
struct CornerBuffer {
  static constexpr int ring = 3;
  GLuint names[ring] = {};
  size_t capacity[ring] = {};  // bytes
  int current = 0;
  std::vector<SentCorner> held;  // what names[current] holds
};

std::vector<CornerBuffer> buffers;
size_t nextBuffer = 0;

// Leaves `b` holding `corners`, its buffer bound.
void hold(CornerBuffer& b, const DrawnCorner* corners, int count) {
  const size_t n = size_t(count);
  bool same = b.held.size() == n;
  if (!same) b.held.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const SentCorner c = sentOf(corners[i]);
    if (same && std::memcmp(&c, &b.held[i], sizeof c) == 0) continue;
    same = false;
    b.held[i] = c;
  }
  if (!same) b.current = (b.current + 1) % CornerBuffer::ring;
  GLuint& name = b.names[b.current];
  if (name == 0) glGenBuffers(1, &name);
  glBindBuffer(GL_ARRAY_BUFFER, name);
  if (same) return;
  const size_t bytes = n * sizeof(SentCorner);
  if (b.capacity[b.current] < bytes) {
    // Room to grow: the land's quad count changes a little as it is edited.
    b.capacity[b.current] = bytes + bytes / 4;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.capacity[b.current]), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), b.held.data());
}

}  // namespace

void startFrameCorners() { nextBuffer = 0; }

// As on the desktop, GL leaves the current colour undefined after drawing
// from a colour array, so the last corner's colour is set again (the level
// text is drawn with it).
void submitCorners(const DrawnCorner* corners, int count, bool useAlpha) {
  if (count <= 0) return;
  if (nextBuffer == buffers.size()) buffers.emplace_back();
  CornerBuffer& b = buffers[nextBuffer++];
  hold(b, corners, count);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SentCorner), reinterpret_cast<const void*>(offsetof(SentCorner, rgba)));
  glVertexPointer(3, GL_FLOAT, sizeof(SentCorner), reinterpret_cast<const void*>(offsetof(SentCorner, x)));
  startBufferDraw();
  glDrawArrays(GL_QUADS, 0, count);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const DrawnCorner& last = corners[count - 1];
  if (useAlpha) {
    glColor4f(last.r, last.g, last.b, last.a);
  } else {
    glColor3f(last.r, last.g, last.b);
  }
}
