// Handing a draw's corner stream to GL, on the desktop.
#include <GL/gl.h>

#include "render/meshRenderer.h"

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
