// Colour palettes: 25 per mesh, derived from a three-word key through the
// shared random stream, so the same key always gives the same colours.
#pragma once

#include <cstdint>

struct Mesh;

struct PaletteColour {
  float r, g, b, a;
};

struct Palette {
  float threshold[4];      // ascending slope thresholds; threshold[k] is the lower bound of band k
  PaletteColour base[4];   // base colour and alpha of each band
  PaletteColour shade[4];  // shade subtracted in proportion to the slope, and shade alpha
};

const int paletteCount = 25;  // palettes held inline by every mesh

// Seeds the stream with {s0, s1, s2}, stores the key in mesh->paletteSeed and
// fills all 25 palettes (900 draws with random alpha, 700 without).
void generatePalettes(Mesh* mesh, int32_t s0, int32_t s1, int32_t s2, bool randomAlpha);
// The same into `palettes` alone, for palettes a mesh is drawn with for one frame.
void fillPalettes(Palette palettes[paletteCount], int32_t s0, int32_t s1, int32_t s2, bool randomAlpha);
