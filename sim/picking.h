// The window cell and the entity under the mouse pointer.
#pragma once

struct MeshVertex;
struct Entity;

MeshVertex* pickCursorCell();  // also sets cursorCol, cursorRow (5..95)
Entity* pickEntity();          // lowest slot wins, or none
