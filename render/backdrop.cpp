// The backdrop: one large textured quad behind the scene, its texture a
// bluish gradient computed at start-up rather than loaded from a file.
#include "render/backdrop.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "app/gameState.h"

const int backdropSize = 128;  // texels along each side of the backdrop texture

// Builds the 128 x 128 gradient, brighter with the distance from column 64,
// row 79, and makes it the texture backdropTexture. Called once by the main
// function after initGame, with the GL context current; leaves texturing on
// (the first drawBackdrop turns it off).
void buildBackdropTexture() {
  std::vector<unsigned char> image(backdropSize * backdropSize * 3);
  for (int c = 0; c < backdropSize; ++c) {
    for (int r = 0; r < backdropSize; ++r) {
      const int v = std::abs(64 - c) + std::abs(79 - r);
      unsigned char* texel = &image[(r * backdropSize + c) * 3];
      texel[0] = (unsigned char)v;
      texel[1] = (unsigned char)v;
      texel[2] = (unsigned char)(int(1.5 * v));
    }
  }
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &backdropTexture);
  glBindTexture(GL_TEXTURE_2D, backdropTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Level 0 alone: with the nearest-texel minifying filter GL never reads
  // another level, so mipmaps would change no pixel (and a browser's GL
  // emulation has no gluBuild2DMipmaps).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, backdropSize, backdropSize, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
}

// Draws the backdrop quad in white, so the texture shows as it is, and
// leaves that white current. Called by renderFrame inside a matrix turned
// 180 degrees about x; under the camera tilt the quad stands behind the scene.
void drawBackdrop(unsigned int texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  // The colour goes before glBegin: it is the same for every corner, and a
  // browser's GL emulation expects each corner inside glBegin to carry the
  // same attributes.
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(-25, 40, 10);
  glTexCoord2f(1, 1);
  glVertex3f(25, 40, 10);
  glTexCoord2f(1, 0);
  glVertex3f(25, 10, 40);
  glTexCoord2f(0, 0);
  glVertex3f(-25, 10, 40);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
