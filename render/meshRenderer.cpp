// The mesh renderer: every corner is placed by the game's own bulging
// projection and coloured by its own light on the CPU, then handed to GL
// as a coloured vertex. Named values are stored as floats where they are
// computed; the arithmetic between them is double precision.
#include "render/meshRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/gameState.h"
#include "shapes/mesh.h"

void (*meshDrawHook)(const MeshDraw& draw) = nullptr;

namespace {

// What stays the same for every corner of one draw, worked out once.
struct DrawConstants {
  double scale, scaleTimes15;        // scale, and 1.5 * scale for the distance
  double posX, posY, posZ, liftY, shiftZ, screenX, screenY, screenZ;
  double focusX, focusZ;             // cameraX / 25, cameraZ / 25
  double ground;                     // groundHeight
  bool rotate;                       // angleDeg is not exactly 0
  double cosA, sinA;                 // cosine and sine of the angle, as floats
  bool flash;                        // flashActive is 1
  double flashX, flashZ;
  bool useAlpha, divideAlpha;
  double alphaDivisor;               // alphaDistance squared
};

// What a corner takes from its vertex alone: the emitted position, the
// light L, the fade G and the palette slot (paletteIndex mod 25, never negative).
struct VertexLight {
  float x, y, z;
  float light, fade;
  int32_t palette;
};

// The current colour of a draw, carried from corner to corner.
struct Colour {
  float r, g, b, a;
};

// A terrain vertex is the corner of up to four quads and a blob vertex of
// up to three, and its projection and light depend on the vertex alone, so
// each draw works them out once per vertex: a direct-mapped table keyed by
// the vertex's address and the draw's stamp. A slot taken by another vertex
// only costs a recomputation. Vertices are 56-byte records the allocator
// hands out 64 bytes apart, hence the shift.
const int vertexSlotBits = 14;
const int vertexSlotCount = 1 << vertexSlotBits;  // slots of the table
const int vertexAddressShift = 6;

struct VertexSlot {
  const MeshVertex* vertex;
  uint32_t stamp;
  VertexLight light;
};

VertexSlot vertexSlots[vertexSlotCount];
uint32_t currentStamp = 0;                // stamp of the draw in progress; 0 marks an unused slot
std::vector<DrawnCorner> cornerScratch;   // the stream of the draw in progress

}  // namespace

// Every value handed to GL is finite. Only a vanishing divisor can push a
// value out of the float range; it is then sent as the largest float of its
// sign, which GL's colour clamping shows as the limit it tends to.
static float finiteFloat(float v) {
  if (std::isnan(v)) return 0;
  return std::max(-FLT_MAX, std::min(FLT_MAX, v));
}

static DrawConstants constantsOf(const MeshDraw& draw) {
  DrawConstants k;
  k.scale = draw.scale;
  k.scaleTimes15 = 1.5 * draw.scale;
  k.posX = draw.posX;
  k.posY = draw.posY;
  k.posZ = draw.posZ;
  k.liftY = draw.liftY;
  k.shiftZ = draw.shiftZ;
  k.screenX = draw.screenX;
  k.screenY = draw.screenY;
  k.screenZ = draw.screenZ;
  k.focusX = cameraX / 25.0;
  k.focusZ = cameraZ / 25.0;
  k.ground = groundHeight;
  k.rotate = draw.angleDeg != 0;
  const double a = draw.angleDeg * 3.14 / 180;
  k.cosA = float(std::cos(a));
  k.sinA = float(std::sin(a));
  k.flash = flashActive == 1;
  k.flashX = flashX;
  k.flashZ = flashZ;
  k.useAlpha = draw.useAlpha;
  k.divideAlpha = draw.divideAlpha;
  k.alphaDivisor = double(draw.alphaDistance) * draw.alphaDistance;
  return k;
}

// The light L and fade G of a corner from its projected position and its
// height above the ground.
static void lightOf(const DrawConstants& k, float px, float py, float pz, float h, VertexLight& out) {
  if (k.flash) {
    // A flash frame computes no fade; the alpha formula then takes G = 1.
    out.fade = 1;
    const double divisor = (px - k.flashX) * (pz - k.flashZ);
    // A corner exactly in line with the flash gets the full flash: the
    // light grows without bound toward that line.
    out.light = divisor == 0 ? FLT_MAX : float(40 * std::max(double(py), 0.1) / divisor);
    return;
  }
  const float q = float((std::fabs(double(px)) + std::fabs(double(pz))) / 20);
  const double depth = double(pz) - h - 5;
  const float s = float(3 * (double(px) * px) + 3 * (depth * depth));
  out.fade = 1;
  if (s > 1 && h > 0.2) out.fade = float(50 / double(s));
  const double lowest = 1.2 - q;
  const double m = py < lowest ? lowest : double(py);
  double t = 0.1 * ((px + 2.0) * (px + 2.0)) + 0.1 * ((pz + 5.0) * (pz + 5.0));
  if (t < 7) t = 7;
  out.light = float(5 * m / t + 0.2);
}

// Projects one vertex and lights it.
static void lightVertex(const DrawConstants& k, const MeshVertex* v, VertexLight& out) {
  float x = float(v->x * k.scale);
  float z = float(v->z * k.scale);
  if (k.rotate) {
    const float turnedX = float(x * k.cosA - k.sinA * z);
    z = float(k.sinA * x + k.cosA * z);
    x = turnedX;
  }
  const double raised = v->y + k.posY;
  const float X = float(x + k.focusX + k.posX);
  const float E = float(k.scale * raised + k.liftY + 40);
  const double H = E - 40.0;
  const float Z = float((z + k.focusZ + k.posZ) * E / 40 + k.shiftZ);
  const float sum = float(double(Z) * Z + double(X) * X + double(E) * E);
  const float root = float(std::sqrt(double(sum)));
  const float d = float(root - k.scaleTimes15 * raised);
  float px = 1, py = 1, pz = 1;
  if (d != 0) {
    px = float(X / double(d) * 25 + k.screenX);
    py = float(H / d * 25 + k.screenY);
    pz = float(Z / double(d) * 25 + k.screenZ);
  }
  const float h = float((H - k.ground) / 3);
  lightOf(k, px, py, pz, h, out);
  out.x = float(px / 10.0);
  out.y = float(py / 10.0 - 2);
  out.z = float(pz / 10.0);
  if (!std::isfinite(double(out.x) + out.y + out.z)) {
    out.x = finiteFloat(out.x);
    out.y = finiteFloat(out.y);
    out.z = finiteFloat(out.z);
  }
  out.palette = v->paletteIndex % paletteCount;
  if (out.palette < 0) out.palette += paletteCount;
}

static const VertexLight& litVertex(const DrawConstants& k, const MeshVertex* v) {
  VertexSlot& slot = vertexSlots[(uintptr_t(v) >> vertexAddressShift) & (vertexSlotCount - 1)];
  if (slot.vertex != v || slot.stamp != currentStamp) {
    slot.vertex = v;
    slot.stamp = currentStamp;
    lightVertex(k, v, slot.light);
  }
  return slot.light;
}

// A new stamp for every draw, so that no slot filled by an earlier draw is taken.
static void beginStamp() {
  if (++currentStamp == 0) {
    std::memset(vertexSlots, 0, sizeof vertexSlots);
    currentStamp = 1;
  }
}

// The alpha sent by a draw that divides it by alphaDistance squared. At a
// distance of 0 (the mirrored copy at the start position) the quotient is
// sent as the limit it takes as the distance shrinks: the largest float of
// the alpha's sign, or 0 for an alpha of 0. GL clamps it to 1 or 0, just as
// it clamps the huge quotients of the frames right after the first step.
static float dividedAlpha(const DrawConstants& k, float alpha) {
  if (k.alphaDivisor != 0) return float(alpha / k.alphaDivisor);
  if (alpha == 0) return 0;
  return alpha > 0 ? FLT_MAX : -FLT_MAX;
}

// The colour of a corner in `band` of palette p, for a quad whose slope
// factor in each band is `factor`.
static Colour bandColour(const DrawConstants& k, const Palette& p, int band, const double* factor,
                         const VertexLight& lit) {
  const PaletteColour& base = p.base[band];
  const PaletteColour& shade = p.shade[band];
  const double f = factor[band];
  Colour c;
  c.r = float((base.r - shade.r * f) * lit.light);
  c.g = float((base.g - shade.g * f) * lit.light);
  c.b = float((base.b - shade.b * f) * lit.light);
  c.a = 1;
  if (k.useAlpha) {
    const float alpha = float((double(base.a) - shade.a) / lit.fade - lit.fade);
    c.a = k.divideAlpha ? dividedAlpha(k, alpha) : alpha;
  }
  if (!std::isfinite(double(c.r) + c.g + c.b + c.a)) {
    c.r = finiteFloat(c.r);
    c.g = finiteFloat(c.g);
    c.b = finiteFloat(c.b);
    c.a = finiteFloat(c.a);
  }
  return c;
}

// The band of palette p that a quad's slopeA reaches, highest first with
// strict comparisons, or -1 for none.
static int bandOf(const Palette& p, float slopeA) {
  if (slopeA > p.threshold[3]) return 3;
  if (slopeA > p.threshold[2]) return 2;
  if (slopeA > p.threshold[1]) return 1;
  if (slopeA > p.threshold[0]) return 0;
  return -1;
}

// Corners go out in the order 3, 2, 1, 0. A corner that reaches no band
// repeats the colour of the previous corner of the draw; the very first
// corners of a draw have none before them and take the colour of their
// lowest band, the shade the land next to them has at small slopes.
int computeCorners(const MeshDraw& draw, DrawnCorner* corners) {
  const DrawConstants k = constantsOf(draw);
  beginStamp();
  const Palette* palettes = draw.mesh->palettes;
  Colour current = {0, 0, 0, 1};
  bool coloured = false;
  DrawnCorner* out = corners;
  for (const MeshQuad* q = draw.mesh->firstQuad; q != nullptr; q = q->next) {
    const double factor[4] = {q->slopeB * 4.0, q->slopeB * 4.0, double(q->slopeB) * q->slopeA, q->slopeB};
    for (int c = 3; c >= 0; --c) {
      const VertexLight& lit = litVertex(k, q->corners[c]);
      const Palette& p = palettes[lit.palette];
      const int band = bandOf(p, q->slopeA);
      if (band >= 0 || !coloured) {
        current = bandColour(k, p, band >= 0 ? band : 0, factor, lit);
        coloured = true;
      }
      *out++ = DrawnCorner{current.r, current.g, current.b, current.a, lit.x, lit.y, lit.z};
    }
  }
  return int(out - corners);
}

// Client-side vertex arrays: one draw call per mesh instead of a call per
// corner. GL leaves the current colour undefined after drawing from a colour
// array, so the last corner's colour is set again (the level text is drawn
// with it).
void submitCorners(const DrawnCorner* corners, int count, bool useAlpha) {
  if (count <= 0) return;
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glColorPointer(4, GL_FLOAT, sizeof(DrawnCorner), &corners->r);
  glVertexPointer(3, GL_FLOAT, sizeof(DrawnCorner), &corners->x);
  glDrawArrays(GL_QUADS, 0, count);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  const DrawnCorner& last = corners[count - 1];
  if (useAlpha) {
    glColor4f(last.r, last.g, last.b, last.a);
  } else {
    glColor3f(last.r, last.g, last.b);
  }
}

void drawMeshDraw(const MeshDraw& draw) {
  const size_t needed = size_t(draw.mesh->quadCount) * 4;
  if (cornerScratch.size() < needed) cornerScratch.resize(needed);
  const int count = computeCorners(draw, cornerScratch.data());
  submitCorners(cornerScratch.data(), count, draw.useAlpha);
}

static void drawOrHand(const MeshDraw& draw) {
  if (meshDrawHook != nullptr) {
    meshDrawHook(draw);
  } else {
    drawMeshDraw(draw);
  }
}

// Any mesh: the player, the cursor marker, the terrain and the entities.
// Called by renderFrame inside the camera matrix; changes only the current colour.
void drawMesh(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg,
              bool useAlpha) {
  drawOrHand(MeshDraw{mesh, posX, posY, posZ, scale, angleDeg, useAlpha, 0, 0, 0, 0, 0, false, 0});
}

// terrainMesh with the extra placement and alpha terms of the mini-map and
// the mirrored copy. Called by renderFrame; changes only the current colour.
void drawTerrainEx(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha,
                   float liftY, float shiftZ, float screenX, float screenY, float screenZ,
                   bool divideAlpha, float alphaDistance) {
  drawOrHand(MeshDraw{terrainMesh, posX, posY, posZ, scale, angleDeg, useAlpha, liftY, shiftZ, screenX, screenY,
                      screenZ, divideAlpha, alphaDistance});
}
