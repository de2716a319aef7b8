// The quad mesh every drawable shape is made of: singly linked lists of
// vertices and quads appended at the tail, 25 palettes held inline, the
// palette key and a centroid in the x-z plane.
#pragma once

#include <cstdint>

#include "render/palette.h"

struct MeshQuad;

struct MeshVertex {
  float x, y, z;          // position in the mesh's own coordinates
  int32_t paletteIndex;   // palette of this vertex; readers take it modulo 25
  MeshVertex* next;       // next vertex of the list, none at the tail
  MeshQuad* cornerOf[4];  // cornerOf[k]: latest quad having this vertex as corner k
};

struct MeshQuad {
  MeshVertex* corners[4];  // winding order
  float slopeA;            // 1.0 when created; computeQuadSlopes
  float slopeB;            // 0 when created (only the cursor marker is drawn without a slope pass); computeQuadSlopes
  MeshQuad* next;          // next quad of the list, none at the tail
};

struct Mesh {
  MeshVertex* firstVertex;
  MeshVertex* lastVertex;
  MeshQuad* firstQuad;
  MeshQuad* lastQuad;
  int32_t quadCount;
  int32_t vertexCount;
  float centroidX;  // render units; computeCentroid
  float centroidZ;
  Palette palettes[paletteCount];
  int32_t paletteSeed[3];  // key last given to generatePalettes
};

Mesh* newMesh();
MeshVertex* appendVertex(Mesh* mesh, float x, float y, float z, int32_t paletteIndex);
MeshQuad* appendQuad(Mesh* mesh, MeshVertex* c0, MeshVertex* c1, MeshVertex* c2, MeshVertex* c3);
// Frees every quad, every vertex, then the mesh record itself.
void freeMesh(Mesh* mesh);
// Appends the unit cube (8 vertices, 6 quads) to an empty mesh.
void buildCube(Mesh* mesh);
// Mean x and z over corners 3, 2 and 1 of every quad. Needs at least one quad.
void computeCentroid(Mesh* mesh);
