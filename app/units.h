// The world's units and how they convert, each rule written once, so that
// the simulation, the land and the renderer cannot drift apart.
#pragma once

// World units (playerX, cameraX, the velocities) per render unit (cells,
// entities and meshes; 2 render units per cell). A point at world offset x
// lies at render x = -x / worldUnitsPerRenderUnit.
const double worldUnitsPerRenderUnit = 25;
// A world-unit length in render units (before the sign the axes call for).
inline double renderUnitsOf(double worldUnits) { return worldUnits / worldUnitsPerRenderUnit; }

// Degrees become radians with 3.14 for half a turn, not pi: the waves of the
// land and every drawn turn are shaped by exactly this factor. Both
// conversions multiply first, then divide, in double precision.
const double halfTurnRadians = 3.14;
inline double radiansOf(double degrees) { return degrees * halfTurnRadians / 180; }
inline double degreesOf(double radians) { return radians * 180 / halfTurnRadians; }
