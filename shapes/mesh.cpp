#include "shapes/mesh.h"

// The world rounds every float and double operation to its type. The x87
// unit of 32-bit x86 keeps intermediate results at 80 bits (computeCentroid's
// float sums here were one of the places that then came out different), so a
// build for it must compute with SSE2: CMakeLists.txt adds -msse2
// -mfpmath=sse there, and a build that bypasses it stops here.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0 && (defined(__i386__) || defined(__x86_64__))
#error "the world needs float arithmetic without excess precision: build with -msse2 -mfpmath=sse"
#endif

// Value-initialised: lists empty, counts zero. The centroid, palettes and
// key are zero too until computeCentroid and generatePalettes write them.
// Called by every mesh builder (terrain, blobs, cursor marker).
Mesh* newMesh() { return new Mesh(); }

// Links a new vertex at the tail of the mesh's list; its cornerOf links stay
// empty until a quad names it. Called by the cube, subdivision and the terrain.
MeshVertex* appendVertex(Mesh* mesh, float x, float y, float z, int32_t paletteIndex) {
  MeshVertex* v = new MeshVertex{x, y, z, paletteIndex, nullptr, {nullptr, nullptr, nullptr, nullptr}};
  if (mesh->lastVertex != nullptr) {
    mesh->lastVertex->next = v;
  } else {
    mesh->firstVertex = v;
  }
  mesh->lastVertex = v;
  mesh->vertexCount += 1;
  return v;
}

// Links a new quad at the tail of the mesh's list and makes it the latest
// quad of each corner's slot (terrain editing reads cornerOf[0] to find the
// quad whose slopes to refresh). slopeB starts at 0: the cursor marker is
// drawn without a slope pass, and 0 draws its bands unshaded.
MeshQuad* appendQuad(Mesh* mesh, MeshVertex* c0, MeshVertex* c1, MeshVertex* c2, MeshVertex* c3) {
  MeshQuad* q = new MeshQuad{{c0, c1, c2, c3}, 1.0f, 0.0f, nullptr};
  c0->cornerOf[0] = q;
  c1->cornerOf[1] = q;
  c2->cornerOf[2] = q;
  c3->cornerOf[3] = q;
  if (mesh->lastQuad != nullptr) {
    mesh->lastQuad->next = q;
  } else {
    mesh->firstQuad = q;
  }
  mesh->lastQuad = q;
  mesh->quadCount += 1;
  return q;
}

// Frees the quads, then the vertices, then the record. Walks the lists in a
// loop: a terrain mesh holds 10,000 vertices, too deep for recursion.
void freeMesh(Mesh* mesh) {
  MeshQuad* q = mesh->firstQuad;
  while (q != nullptr) {
    MeshQuad* next = q->next;
    delete q;
    q = next;
  }
  MeshVertex* v = mesh->firstVertex;
  while (v != nullptr) {
    MeshVertex* next = v->next;
    delete v;
    v = next;
  }
  delete mesh;
}

// Every blob starts from this cube. The corner order makes
// (c1 - c0) x (c3 - c0) point inward on every face, and V0 stays the first
// vertex through every later step (the cursor marker's spike relies on it).
void buildCube(Mesh* mesh) {
  static const float corner[8][3] = {{-1, 1, 1},   {1, 1, 1},   {1, -1, 1}, {-1, -1, 1},
                                     {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  static const int face[6][4] = {{0, 1, 2, 3}, {0, 3, 4, 7}, {0, 7, 6, 1}, {1, 6, 5, 2}, {2, 5, 4, 3}, {4, 5, 6, 7}};
  MeshVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = appendVertex(mesh, corner[i][0], corner[i][1], corner[i][2], 0);
  for (int f = 0; f < 6; ++f) appendQuad(mesh, v[face[f][0]], v[face[f][1]], v[face[f][2]], v[face[f][3]]);
}

// Mean x and z over corners 3, 2 and 1 of every quad; corner 0 is left out,
// so the bare cube's centroid is off the origin. The sums are single
// precision, added in this order, because collisions and goals compare
// against the exact result. Called after a blob or the cursor marker is built.
void computeCentroid(Mesh* mesh) {
  float sumX = 0.0f;
  float sumZ = 0.0f;
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    for (int k = 3; k >= 1; --k) {
      sumZ += q->corners[k]->z;
      sumX += q->corners[k]->x;
    }
  }
  double count = 3.0 * mesh->quadCount;
  mesh->centroidX = float(double(sumX) / count);
  mesh->centroidZ = float(double(sumZ) / count);
}
