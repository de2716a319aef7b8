#include "render/palette.h"

#include "random/mtrand.h"
#include "shapes/mesh.h"

// One band: base colour and alpha, then shade colour and alpha, drawn in
// that order. Without random alpha the band is opaque and no alpha is drawn.
static void fillBand(MTRand& units, PaletteColour* base, PaletteColour* shade, bool randomAlpha) {
  base->r = float(units.randUnit() + 0.5);
  base->g = float(units.randUnit() + 0.5);
  base->b = float(units.randUnit() + 0.5);
  base->a = randomAlpha ? float(units.randUnit() + 1.5) : 2.0f;
  shade->r = float(units.randUnit() * 1.1 + 0.1);
  shade->g = float(units.randUnit() * 1.1 + 0.1);
  shade->b = float(units.randUnit() * 1.1 + 0.1);
  shade->a = randomAlpha ? float(units.randUnit() * 0.2) : 0.0f;
}

// Thresholds climb by less than 0.25 each, from the stored previous value,
// then the four bands follow, base and shade interleaved band by band.
static void fillPalette(MTRand& units, Palette* p, bool randomAlpha) {
  p->threshold[0] = float(units.randUnit() * 0.25);
  for (int k = 1; k < 4; ++k) p->threshold[k] = float(units.randUnit() * 0.25 + p->threshold[k - 1]);
  for (int k = 0; k < 4; ++k) fillBand(units, &p->base[k], &p->shade[k], randomAlpha);
}

// Seeds the shared stream with the key, keeps the key in the mesh so the
// frame can make the palettes of a neighbouring key and its own again, and
// fills all 25 palettes in index order (900 draws, 700 without random
// alpha). Called when the terrain or a blob is built, and once per frame for
// a selected entity; the mesh's geometry is not touched.
void generatePalettes(Mesh* mesh, int32_t s0, int32_t s1, int32_t s2, bool randomAlpha) {
  mesh->paletteSeed[0] = s0;
  mesh->paletteSeed[1] = s1;
  mesh->paletteSeed[2] = s2;
  fillPalettes(mesh->palettes, s0, s1, s2, randomAlpha);
}

void fillPalettes(Palette palettes[paletteCount], int32_t s0, int32_t s1, int32_t s2, bool randomAlpha) {
  const uint32_t key[3] = {uint32_t(s0), uint32_t(s1), uint32_t(s2)};
  MTRand_int32 seeder(key, 3);
  MTRand units;  // the stream is seeded now: this one only draws from it
  for (int i = 0; i < paletteCount; ++i) fillPalette(units, &palettes[i], randomAlpha);
}
