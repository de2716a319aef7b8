// Draws a mesh with the game's own bulging projection and light.
#pragma once

struct Mesh;

void drawMesh(const Mesh* mesh, float posX, float posY, float posZ, float scale, float angleDeg,
              bool useAlpha);
void drawTerrainEx(float posX, float posY, float posZ, float scale, float angleDeg, bool useAlpha,
                   float liftY, float shiftZ, float screenX, float screenY, float screenZ,
                   bool divideAlpha, float alphaDistance);
