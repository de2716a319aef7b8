// Per-quad shape values from the bounding box of the corners: slopeA picks
// the palette band, slopeB scales its shade.
#pragma once

struct Mesh;
struct MeshQuad;

void computeQuadSlopes(MeshQuad* quad);
void computeAllSlopes(Mesh* mesh);  // every quad of the list; at least one
