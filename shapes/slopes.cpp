#include "shapes/slopes.h"

#include <cmath>

#include "shapes/mesh.h"

// Extent of one axis of the bounding box, padded by 0.1 so that a flat or
// degenerate quad never divides by zero.
static inline float extent(float lo, float hi) { return float(double(hi) - lo + 0.1); }

// Sets slopeA (z extent over the larger of x and y: picks the palette band)
// and slopeB (y extent over the larger of x and z: scales the shade) from
// the quad's bounding box. Called for every quad of a new terrain or blob and
// by terrain editing for the one quad whose corner 0 moved.
void computeQuadSlopes(MeshQuad* quad) {
  const MeshVertex* c = quad->corners[0];
  float minX = c->x, maxX = c->x, minY = c->y, maxY = c->y, minZ = c->z, maxZ = c->z;
  for (int k = 1; k < 4; ++k) {
    c = quad->corners[k];
    if (c->x < minX) minX = c->x;
    if (c->x > maxX) maxX = c->x;
    if (c->y < minY) minY = c->y;
    if (c->y > maxY) maxY = c->y;
    if (c->z < minZ) minZ = c->z;
    if (c->z > maxZ) maxZ = c->z;
  }
  float ex = extent(minX, maxX);
  float ey = extent(minY, maxY);
  float ez = extent(minZ, maxZ);
  quad->slopeB = std::fabs(float(double(ey) / (ez < ex ? ex : ez)));
  quad->slopeA = std::fabs(float(double(ez) / (ey < ex ? ex : ey)));
}

// Slopes of every quad in list order; the mesh has at least one quad.
void computeAllSlopes(Mesh* mesh) {
  for (MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) computeQuadSlopes(q);
}
