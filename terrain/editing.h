// Raising, lowering and smoothing the land; every changed vertex goes to editStore.
#pragma once

#include <cstdint>

// Raises the cursor vertex by `amount`, then pulls the square of `radius` halfway to it.
void raiseTerrain(float amount, int32_t radius);
// Pulls the square around (column, row) halfway toward its centre's height.
// column -1 stands for the cursor cell.
void smoothTerrain(int32_t radius, int32_t column, int32_t row);
// Smooths columns 40..59 x rows 30..69 of the first sector.
void smoothStartArea();
