#pragma once
// Moves the terrain window by 10 cells when the camera passes 500 world units
// from its centre, within worldBound(level) (terrain/cells.h).
void scrollSector();
