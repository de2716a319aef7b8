// The world's units and how they convert, each rule written once, so that
// the simulation, the land and the renderer cannot drift apart.
#pragma once

#include <cstdint>

// World units (playerX, cameraX, the velocities) per render unit (cells,
// entities and meshes; 2 render units per cell). A point at world offset x
// lies at render x = -x / worldUnitsPerRenderUnit.
const double worldUnitsPerRenderUnit = 25;
// A world-unit length in render units (before the sign the axes call for).
inline double renderUnitsOf(double worldUnits) { return worldUnits / worldUnitsPerRenderUnit; }

// The terrain window's cells: each is renderUnitsPerCell render units
// across, and the window's centre cell (row and column centreCell) lies at
// render coordinate 0, so window column or row i lies at 2 * (i - 50).
const int renderUnitsPerCell = 2;
const int centreCell = 50;
// World units across one cell (50).
const double worldUnitsPerCell = worldUnitsPerRenderUnit * renderUnitsPerCell;
// Render coordinate of window column or row `index`.
inline int cellRenderCoordinate(int index) { return renderUnitsPerCell * (index - centreCell); }
// Window column or row, not rounded, at render coordinate `coordinate`.
inline double cellIndexAt(double coordinate) {
  return (coordinate + renderUnitsPerCell * centreCell) / renderUnitsPerCell;
}
// Render units from the world's cell 0 to window cell 0: the window's origin
// (originX or originZ, in cells) in render units.
inline double renderUnitsOfOrigin(int64_t origin) { return double(renderUnitsPerCell * origin); }

// Degrees become radians with 3.14 for half a turn, not pi: the waves of the
// land and every drawn turn are shaped by exactly this factor. Both
// conversions multiply first, then divide, in double precision.
const double halfTurnRadians = 3.14;
inline double radiansOf(double degrees) { return degrees * halfTurnRadians / 180; }
inline double degreesOf(double radians) { return radians * 180 / halfTurnRadians; }
