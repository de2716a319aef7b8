// Draws a mesh with the game's own bulging projection and light.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshVertex;
struct Palette;

void drawMesh(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha);
void drawTerrainEx(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha, float liftY,
                   float shiftZ, float screenX, float screenY, float screenZ, bool divideAlpha, float alphaDistance);

// One call of drawMesh or drawTerrainEx: the mesh, every argument, and all
// else its corners depend on, taken from the state when the draw is made
// (meshDrawOf, terrainDrawOf), so that computing the corners reads nothing
// but the draw and its mesh, on whichever thread. drawMesh is the case
// liftY = shiftZ = screenX = screenY = screenZ = 0 without divideAlpha.
struct MeshDraw {
  const Mesh* mesh;
  float posX, posY, posZ, scale, angleDeg;
  bool useAlpha;
  float liftY, shiftZ, screenX, screenY, screenZ;
  bool divideAlpha;
  float alphaDistance;
  float cameraX, cameraZ, groundHeight;  // as the state held them
  bool flash;                            // flashActive was 1
  float flashX, flashZ;
  const Palette* palettes;   // the mesh's own, or a highlight's for this frame
  const MeshVertex* raised;  // a vertex drawn at raisedY with raisedPalette, or none
  float raisedY;
  int32_t raisedPalette;
};

// One corner as it is handed to GL: its colour (alpha 1 for a draw without
// alpha) and its position. The vertex arrays point into records of this layout.
struct DrawnCorner {
  float r, g, b, a;
  float x, y, z;
};

// When set, drawMesh and drawTerrainEx hand their draw to this function
// instead of drawing it. The frame benchmark replays stored streams through
// it and the frame tests read the draws' arguments. None in the game.
extern void (*meshDrawHook)(const MeshDraw& draw);

// The corner stream of a draw, 4 corners per quad in drawing order, written
// to `corners` (room for 4 * quadCount). No GL call. Returns the count.
int computeCorners(const MeshDraw& draw, DrawnCorner* corners);
// Hands `count` corners to GL as quads, in order, and leaves the colour of
// the last one current (glColor3f without alpha, glColor4f with it).
void submitCorners(const DrawnCorner* corners, int count, bool useAlpha);
// computeCorners then submitCorners: what drawMesh and drawTerrainEx do
// (taking the stream from the plan when the draw is the next one planned).
void drawMeshDraw(const MeshDraw& draw);

// The draw as drawMesh and drawTerrainEx make it: the camera, ground and
// flash as the state holds them, the mesh's own palettes, no raised vertex.
MeshDraw meshDrawOf(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha);
MeshDraw terrainDrawOf(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha, float liftY,
                       float shiftZ, float screenX, float screenY, float screenZ, bool divideAlpha,
                       float alphaDistance);
// Hands a draw to meshDrawHook when one is set, else draws it.
void issueDraw(const MeshDraw& draw);

// Working memory of one thread that computes corner streams: the worker
// threads of the draw pool have their own.
struct CornerScratch;
CornerScratch* newCornerScratch();
void freeCornerScratch(CornerScratch* scratch);
// computeCorners with the given working memory; computeCorners uses the main thread's.
int computeCornersWith(CornerScratch& scratch, const MeshDraw& draw, DrawnCorner* corners);
