#include "shapes/shaping.h"

#include <cmath>

#include "shapes/mesh.h"
#include "shapes/skeleton.h"

static inline float midpoint(float a, float b) { return float((double(a) + b) * 0.5); }

// Centre of four corners: single-precision sums from 0, added in corner
// order, then scaled, so that every coincident centre comes out the same.
static inline float centre(float a, float b, float c, float d) {
  float sum = 0.0f;
  sum += a;
  sum += b;
  sum += c;
  sum += d;
  return float(double(sum) * 0.25);
}

// Splits one quad into four: five new vertices (the edge midpoints M01, M12,
// M23, M30 and the centre C), three new quads behind the tail, and the quad
// itself reused as the piece at c0, so c0 keeps being a corner 0.
static void splitQuad(Mesh* mesh, MeshQuad* q) {
  MeshVertex* c0 = q->corners[0];
  MeshVertex* c1 = q->corners[1];
  MeshVertex* c2 = q->corners[2];
  MeshVertex* c3 = q->corners[3];
  int32_t index = c0->paletteIndex + 1;
  MeshVertex* m01 = appendVertex(mesh, midpoint(c0->x, c1->x), midpoint(c0->y, c1->y), midpoint(c0->z, c1->z), index);
  MeshVertex* m12 = appendVertex(mesh, midpoint(c1->x, c2->x), midpoint(c1->y, c2->y), midpoint(c1->z, c2->z), index);
  MeshVertex* m23 = appendVertex(mesh, midpoint(c2->x, c3->x), midpoint(c2->y, c3->y), midpoint(c2->z, c3->z), index);
  MeshVertex* m30 = appendVertex(mesh, midpoint(c3->x, c0->x), midpoint(c3->y, c0->y), midpoint(c3->z, c0->z), index);
  MeshVertex* c = appendVertex(mesh, centre(c0->x, c1->x, c2->x, c3->x), centre(c0->y, c1->y, c2->y, c3->y),
                               centre(c0->z, c1->z, c2->z, c3->z), index);
  appendQuad(mesh, c1, m12, c, m01);
  appendQuad(mesh, c2, m23, c, m12);
  appendQuad(mesh, c3, m30, c, m23);
  // The reused piece keeps its slopes and the cornerOf links of its new
  // corners stay as the appends above left them.
  q->corners[1] = m01;
  q->corners[2] = c;
  q->corners[3] = m30;
}

// Splits every quad present at the call into four; the pieces appended
// behind the old tail wait for the next call. Shared edges get a midpoint
// from each side: the copies coincide and every later shaping step moves a
// vertex by its own position only, so no gap ever opens. Called by the blob
// builders, one to four times per blob.
void subdivideQuads(Mesh* mesh) {
  int32_t count = mesh->quadCount;
  MeshQuad* q = mesh->firstQuad;
  for (int32_t i = 0; i < count; ++i) {
    splitQuad(mesh, q);
    q = q->next;
  }
}

// Moves every vertex along its ray from the origin to distance `radius`; a
// vertex at the origin has no ray and stays. Called by the blob builders.
void spherize(Mesh* mesh, float radius) {
  for (MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) {
    float squares = float(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z);
    float length = float(std::sqrt(double(squares)));
    if (length == 0.0f) continue;
    v->x = float(double(v->x) / length * radius);
    v->y = float(double(v->y) / length * radius);
    v->z = float(double(v->z) / length * radius);
  }
}

static int countNodes(const SkeletonNode* n) {
  int count = 1;
  for (int i = 0; i < n->childCount; ++i) count += countNodes(n->child[i]);
  return count;
}

// Copies the positions into `out` in pre-order, the order findNearest visits.
static int flatten(const SkeletonNode* n, Vec3* out, int at) {
  out[at++] = *n->pos;
  for (int i = 0; i < n->childCount; ++i) at = flatten(n->child[i], out, at);
  return at;
}

// findNearest over a pre-order table of the positions: the same visits, the
// same distances and the same strict comparisons, without walking the tree
// and recursing for each of a blob's thousands of vertices. The top node
// (entry 0) fills every slot first, so every slot always holds a node.
static void nearestInTable(const Vec3* nodes, int count, const Vec3** slots, float* distances, int32_t K, float px,
                           float py, float pz) {
  float d = manhattanDistance(nodes[0], px, py, pz);
  for (int32_t i = 0; i < K; ++i) {
    slots[i] = &nodes[0];
    distances[i] = d;
  }
  for (int n = 1; n < count; ++n) {
    keepNearest(slots, distances, K, &nodes[n], manhattanDistance(nodes[n], px, py, pz));
  }
}

// Pulls every vertex halfway toward each of its K nearest skeleton nodes in
// turn, nearest first (so the K-th nearest weighs most), then stretches it
// upward. Each vertex searches from its own position before it moves. The
// scratch tables live for the call. Called by the blob builders after spherize.
void pullToSkeleton(Mesh* mesh, int32_t K, SkeletonNode* skeleton) {
  int count = countNodes(skeleton);
  Vec3* nodes = new Vec3[count];
  flatten(skeleton, nodes, 0);
  const Vec3** slots = new const Vec3*[K];
  float* distances = new float[K];
  for (MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) {
    nearestInTable(nodes, count, slots, distances, K, v->x, v->y, v->z);
    for (int32_t i = 0; i < K; ++i) {
      v->x = float((double(slots[i]->x) + v->x) * 0.5);
      v->y = float((double(slots[i]->y) + v->y) * 0.5);
      v->z = float((double(slots[i]->z) + v->z) * 0.5);
    }
    v->y = float(double(v->y) * 2.0);
  }
  delete[] nodes;
  delete[] slots;
  delete[] distances;
}
