// The mesh renderer: every corner is placed by the game's own bulging
// projection and coloured by its own light on the CPU, then handed to GL
// as a coloured vertex. Named values are stored as floats where they are
// computed; the arithmetic between them is double precision.
#include "render/meshRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/gameState.h"
#include "app/units.h"
#include "render/drawPool.h"
#include "shapes/mesh.h"

void (*meshDrawHook)(const MeshDraw& draw) = nullptr;

namespace {

// What stays the same for every corner of one draw, worked out once.
struct DrawConstants {
  double scale, scaleTimes15;  // scale, and 1.5 * scale for the distance
  double posX, posY, posZ, liftY, shiftZ, screenX, screenY, screenZ;
  double focusX, focusZ;  // cameraX / 25, cameraZ / 25
  double ground;          // groundHeight
  bool rotate;            // angleDeg is not exactly 0
  float cosA, sinA;       // cosine and sine of the angle
  bool flash;             // flashActive is 1
  double flashX, flashZ;
  double alphaDivisor;  // alphaDistance squared
};

// A vertex's place and light depend on the vertex alone, and a terrain
// vertex is the corner of up to four quads, a blob vertex of up to three.
// So a draw first collects its distinct vertices, in the order its quads
// name them, then projects and lights each once, over arrays (one per named
// value) that the compiler can work through in vector registers, and only
// then emits the corners.
struct DrawVertices {
  int count;                            // distinct vertices of the draw
  std::vector<int32_t> ofCorner;        // per corner in emission order: its vertex
  std::vector<const Palette*> palette;  // the mesh's palettes[paletteIndex mod 25]
  std::vector<float> x, y, z;           // mesh coordinates
  std::vector<float> X, E, Z, sum, root;
  std::vector<float> outX, outY, outZ;  // emitted position: px / 10, py / 10 - 2, pz / 10
  std::vector<float> light, fade;       // L and G
};

// Finds a vertex's index by its address: open addressing, at most half
// full, stamped per draw so that nothing needs clearing. How far apart the
// allocator puts vertices depends on the platform (64 bytes on x86-64, 40 in
// wasm32, where a vertex is 36 bytes), but it is never less than a vertex's
// size: the address counted in vertex sizes gives vertices made one after
// another neighbouring slots, never the same one, whatever the spacing.
// (Hashing the address >> 6 took two vertices 40 bytes apart to one slot,
// and the probing that followed 94 % of a pass in wasm.)
struct VertexSlot {
  const MeshVertex* vertex;
  uint32_t stamp;
  int32_t index;
};

static size_t slotOf(const MeshVertex* v, size_t mask) { return (uintptr_t(v) / sizeof(MeshVertex)) & mask; }

std::vector<DrawnCorner> cornerScratch;  // the stream of the draw in progress

// The current colour of a draw, carried from corner to corner.
struct Colour {
  float r, g, b, a;
};

}  // namespace

// What one thread needs to work out the corners of a draw. The main thread
// has one; so has every worker of the draw pool.
struct CornerScratch {
  std::vector<VertexSlot> slots;
  uint32_t stamp = 0;  // stamp of the draw in progress; 0 marks a slot never used
  DrawVertices vertices;
};

static CornerScratch mainScratch;

CornerScratch* newCornerScratch() { return new CornerScratch; }
void freeCornerScratch(CornerScratch* scratch) { delete scratch; }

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
  k.focusX = renderUnitsOf(draw.cameraX);
  k.focusZ = renderUnitsOf(draw.cameraZ);
  k.ground = draw.groundHeight;
  k.rotate = draw.angleDeg != 0;
  const double a = radiansOf(draw.angleDeg);
  k.cosA = float(std::cos(a));
  k.sinA = float(std::sin(a));
  k.flash = draw.flash;
  k.flashX = draw.flashX;
  k.flashZ = draw.flashZ;
  k.alphaDivisor = double(draw.alphaDistance) * draw.alphaDistance;
  return k;
}

template <typename T>
static T* atLeast(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// A new stamp for every draw, so that no slot filled by an earlier draw counts.
static void beginStamp(CornerScratch& s) {
  if (++s.stamp == 0) {
    std::fill(s.slots.begin(), s.slots.end(), VertexSlot{nullptr, 0, 0});
    s.stamp = 1;
  }
}

// The palette a vertex's index picks: the index modulo 25, taken as 0..24.
static const Palette* paletteAt(const Palette* palettes, int32_t index) {
  const int32_t p = index % paletteCount;
  return &palettes[p < 0 ? p + paletteCount : p];
}

// The index of a vertex in the draw's arrays, adding it on first sight.
static int32_t indexOf(const MeshVertex* v, const Palette* palettes, CornerScratch& s, size_t mask) {
  DrawVertices& dv = s.vertices;
  size_t h = slotOf(v, mask);
  for (;;) {
    VertexSlot& slot = s.slots[h];
    if (slot.stamp != s.stamp) {
      const int32_t i = dv.count++;
      slot = VertexSlot{v, s.stamp, i};
      dv.x[i] = v->x;
      dv.y[i] = v->y;
      dv.z[i] = v->z;
      dv.palette[i] = paletteAt(palettes, v->paletteIndex);
      return i;
    }
    if (slot.vertex == v) return slot.index;
    h = (h + 1) & mask;
  }
}

// Collects the draw's distinct vertices and the vertex of every corner, in
// the order 3, 2, 1, 0 of each quad; the raised vertex, if the mesh has it,
// takes the draw's height and palette.
static void gatherVertices(const MeshDraw& draw, CornerScratch& s) {
  const Mesh* mesh = draw.mesh;
  DrawVertices& dv = s.vertices;
  const size_t corners = size_t(mesh->quadCount) * 4;
  size_t slots = 1024;
  while (slots < 2 * corners) slots *= 2;
  if (s.slots.size() < slots) {
    s.slots.assign(slots, VertexSlot{nullptr, 0, 0});
    s.stamp = 0;
  }
  const size_t mask = s.slots.size() - 1;
  beginStamp(s);
  int32_t* ofCorner = atLeast(dv.ofCorner, corners);
  atLeast(dv.palette, corners);
  for (std::vector<float>* a :
       {&dv.x, &dv.y, &dv.z, &dv.X, &dv.E, &dv.Z, &dv.sum, &dv.root, &dv.outX, &dv.outY, &dv.outZ, &dv.light, &dv.fade})
    atLeast(*a, corners);
  dv.count = 0;
  int32_t raised = -1;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    for (int c = 3; c >= 0; --c) {
      const int32_t i = indexOf(q->corners[c], draw.palettes, s, mask);
      if (q->corners[c] == draw.raised) raised = i;
      *ofCorner++ = i;
    }
  }
  if (raised >= 0) {
    dv.y[raised] = draw.raisedY;
    dv.palette[raised] = paletteAt(draw.palettes, draw.raisedPalette);
  }
}

// The projection runs over all vertices of a draw at once. The loops below
// are written without branches so that the compiler keeps them in vector
// registers, with an AVX2 version chosen at load time where the processor
// has it. Vector and scalar instructions round alike, contraction stays
// off, and floating-point traps are off in the game (hence no-trapping-math,
// which only lets both sides of a choice be computed; Clang assumes it
// already), so every version gives the same floats.
//
// The load-time choice is an x86-64 feature (GNU ifuncs): other processors
// build the plain loop. ThreadSanitizer's run-time is not yet set up when the
// resolver runs at load, so a TSan build builds the plain loop too.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARROW_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUARROW_UNDER_TSAN 1
#endif
#if defined(__x86_64__) && !defined(QUARROW_UNDER_TSAN)
#if defined(__clang__)
#define PROJECTION_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PROJECTION_LOOP __attribute__((target_clones("avx2", "default"), optimize("no-trapping-math")))
#endif
#elif defined(__GNUC__) && !defined(__clang__)
#define PROJECTION_LOOP __attribute__((optimize("no-trapping-math")))
#else
#define PROJECTION_LOOP
#endif

// Scaling, the turn about the vertical axis, X, E, Z and the sum of squares.
PROJECTION_LOOP
static void placeVertices(const DrawConstants& k, int n, const float* __restrict vx, const float* __restrict vy,
                          const float* __restrict vz, float* __restrict outX, float* __restrict outE,
                          float* __restrict outZ, float* __restrict outSum) {
  for (int i = 0; i < n; ++i) {
    float x = float(vx[i] * k.scale);
    float z = float(vz[i] * k.scale);
    if (k.rotate) {
      const float turnedX = float(double(x) * k.cosA - double(k.sinA) * z);
      z = float(double(k.sinA) * x + double(k.cosA) * z);
      x = turnedX;
    }
    const double raised = vy[i] + k.posY;
    const float X = float(x + k.focusX + k.posX);
    const float E = float(k.scale * raised + k.liftY + 40);
    const float Z = float((z + k.focusZ + k.posZ) * E / 40 + k.shiftZ);
    outX[i] = X;
    outE[i] = E;
    outZ[i] = Z;
    outSum[i] = float(double(Z) * Z + double(X) * X + double(E) * E);
  }
}

// The distance d, the projected position (all 1.0 when d is exactly 0), the
// height above the ground h, the light L and the fade G. A flash frame
// computes no fade; the alpha formula then takes G = 1.
PROJECTION_LOOP
static void lightVertices(const DrawConstants& k, int n, const float* __restrict vy, const float* __restrict inX,
                          const float* __restrict inE, const float* __restrict inZ, const float* __restrict root,
                          float* __restrict outX, float* __restrict outY, float* __restrict outZ,
                          float* __restrict light, float* __restrict fade) {
  for (int i = 0; i < n; ++i) {
    const double raised = vy[i] + k.posY;
    const float d = float(root[i] - k.scaleTimes15 * raised);
    const double H = inE[i] - 40.0;
    const bool atZero = d == 0;
    const double divisor = atZero ? 1.0 : double(d);
    const float projectedX = float(inX[i] / divisor * 25 + k.screenX);
    const float projectedY = float(H / divisor * 25 + k.screenY);
    const float projectedZ = float(inZ[i] / divisor * 25 + k.screenZ);
    const float px = atZero ? 1.0f : projectedX;
    const float py = atZero ? 1.0f : projectedY;
    const float pz = atZero ? 1.0f : projectedZ;
    const float h = float((H - k.ground) / 3);
    if (k.flash) {
      // A corner exactly in line with the flash gets the full flash: the
      // light grows without bound toward that line.
      const double across = (px - k.flashX) * (pz - k.flashZ);
      const float flashLight = float(40 * std::max(double(py), 0.1) / (across == 0 ? 1.0 : across));
      light[i] = across == 0 ? FLT_MAX : flashLight;
      fade[i] = 1;
    } else {
      const float q = float((std::fabs(double(px)) + std::fabs(double(pz))) / 20);
      const double depth = double(pz) - h - 5;
      const float s = float(3 * (double(px) * px) + 3 * (depth * depth));
      const float faded = float(50 / double(s));
      fade[i] = ((s > 1) & (h > 0.2)) ? faded : 1.0f;
      const double lowest = 1.2 - q;
      const double m = py < lowest ? lowest : double(py);
      const double spread = 0.1 * ((px + 2.0) * (px + 2.0)) + 0.1 * ((pz + 5.0) * (pz + 5.0));
      const double t = spread < 7 ? 7.0 : spread;
      light[i] = float(5 * m / t + 0.2);
    }
    outX[i] = float(px / 10.0);
    outY[i] = float(py / 10.0 - 2);
    outZ[i] = float(pz / 10.0);
  }
}

static void projectVertices(const DrawConstants& k, DrawVertices& dv) {
  const int n = dv.count;
  placeVertices(k, n, dv.x.data(), dv.y.data(), dv.z.data(), dv.X.data(), dv.E.data(), dv.Z.data(), dv.sum.data());
  for (int i = 0; i < n; ++i) dv.root[i] = float(std::sqrt(double(dv.sum[i])));
  lightVertices(k, n, dv.y.data(), dv.X.data(), dv.E.data(), dv.Z.data(), dv.root.data(), dv.outX.data(),
                dv.outY.data(), dv.outZ.data(), dv.light.data(), dv.fade.data());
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
template <bool useAlpha, bool divideAlpha>
static int emitCorners(const DrawConstants& k, const Mesh* mesh, const DrawVertices& dv, DrawnCorner* out) {
  const int32_t* vertexOf = dv.ofCorner.data();
  Colour current = {0, 0, 0, 1};
  bool coloured = false;
  float check = 0;  // becomes NaN once any value sent is not finite
  DrawnCorner* o = out;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    const float slopeA = q->slopeA;
    const double factor[4] = {q->slopeB * 4.0, q->slopeB * 4.0, double(q->slopeB) * slopeA, q->slopeB};
    for (int c = 0; c < 4; ++c, ++o) {
      const int32_t i = *vertexOf++;
      const Palette& p = *dv.palette[i];
      int band = bandOf(p, slopeA);
      if (band >= 0 || !coloured) {
        if (band < 0) band = 0;
        const PaletteColour& base = p.base[band];
        const PaletteColour& shade = p.shade[band];
        const double f = factor[band];
        const double light = dv.light[i];
        current.r = float((base.r - shade.r * f) * light);
        current.g = float((base.g - shade.g * f) * light);
        current.b = float((base.b - shade.b * f) * light);
        if (useAlpha) {
          const double fade = dv.fade[i];
          const float alpha = float((double(base.a) - shade.a) / fade - fade);
          current.a = divideAlpha ? dividedAlpha(k, alpha) : alpha;
        }
        coloured = true;
      }
      *o = DrawnCorner{current.r, current.g, current.b, current.a, dv.outX[i], dv.outY[i], dv.outZ[i]};
      check += 0 * (current.r + current.g + current.b + current.a + o->x + o->y + o->z);
    }
  }
  const int count = int(o - out);
  if (check != 0) {
    for (DrawnCorner* c = out; c != o; ++c) {
      for (float* v : {&c->r, &c->g, &c->b, &c->a, &c->x, &c->y, &c->z}) *v = finiteFloat(*v);
    }
  }
  return count;
}

int computeCornersWith(CornerScratch& s, const MeshDraw& draw, DrawnCorner* corners) {
  const DrawConstants k = constantsOf(draw);
  gatherVertices(draw, s);
  projectVertices(k, s.vertices);
  if (!draw.useAlpha) return emitCorners<false, false>(k, draw.mesh, s.vertices, corners);
  if (!draw.divideAlpha) return emitCorners<true, false>(k, draw.mesh, s.vertices, corners);
  return emitCorners<true, true>(k, draw.mesh, s.vertices, corners);
}

int computeCorners(const MeshDraw& draw, DrawnCorner* corners) {
  return computeCornersWith(mainScratch, draw, corners);
}

void drawMeshDraw(const MeshDraw& draw) {
  if (drawPlanned(draw)) return;
  const size_t needed = size_t(draw.mesh->quadCount) * 4;
  if (cornerScratch.size() < needed) cornerScratch.resize(needed);
  const int count = computeCorners(draw, cornerScratch.data());
  submitCorners(cornerScratch.data(), count, draw.useAlpha);
}

void issueDraw(const MeshDraw& draw) {
  if (meshDrawHook != nullptr) {
    meshDrawHook(draw);
  } else {
    drawMeshDraw(draw);
  }
}

// A draw with every argument, and the camera, ground and flash as the state
// holds them now. The mesh is drawn with its own palettes and no raised vertex.
static MeshDraw drawFromState(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg,
                              bool useAlpha, float liftY, float shiftZ, float screenX, float screenY, float screenZ,
                              bool divideAlpha, float alphaDistance) {
  return MeshDraw{mesh,
                  posX,
                  posY,
                  posZ,
                  scale,
                  angleDeg,
                  useAlpha,
                  liftY,
                  shiftZ,
                  screenX,
                  screenY,
                  screenZ,
                  divideAlpha,
                  alphaDistance,
                  cameraX,
                  cameraZ,
                  groundHeight,
                  flashActive == 1,
                  flashX,
                  flashZ,
                  mesh->palettes,
                  nullptr,
                  0,
                  0};
}

MeshDraw meshDrawOf(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha) {
  return drawFromState(mesh, posX, posY, posZ, scale, angleDeg, useAlpha, 0, 0, 0, 0, 0, false, 0);
}

MeshDraw terrainDrawOf(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha, float liftY,
                       float shiftZ, float screenX, float screenY, float screenZ, bool divideAlpha,
                       float alphaDistance) {
  return drawFromState(terrainMesh, posX, posY, posZ, scale, angleDeg, useAlpha, liftY, shiftZ, screenX, screenY,
                       screenZ, divideAlpha, alphaDistance);
}

// Any mesh: the player, the cursor marker, the terrain and the entities.
// Changes only the current colour.
void drawMesh(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha) {
  issueDraw(meshDrawOf(mesh, posX, posY, posZ, scale, angleDeg, useAlpha));
}

// terrainMesh with the extra placement and alpha terms of the mini-map and
// the mirrored copy. Changes only the current colour.
void drawTerrainEx(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha, float liftY,
                   float shiftZ, float screenX, float screenY, float screenZ, bool divideAlpha, float alphaDistance) {
  issueDraw(terrainDrawOf(posX, posY, posZ, scale, angleDeg, useAlpha, liftY, shiftZ, screenX, screenY, screenZ,
                          divideAlpha, alphaDistance));
}
