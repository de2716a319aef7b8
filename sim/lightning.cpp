// Random lightning: a flash lights one frame, its impulse shakes the camera
// from the next frame on. The draws continue the shared stream without
// seeding, so they never change world content.
#include "sim/lightning.h"

#include <cmath>

#include "app/gameState.h"
#include "random/mtrand.h"

const uint32_t flashOdds = 700;  // a flash starts in one pass out of this many

// Called by the main loop first in every pass, in every mode. Writes
// flashActive, flashX, flashZ and shake: one rand32 and two randUnit draws
// in a pass that starts a flash, two rand32 draws in any other.
void updateLightning() {
  const uint32_t r = MTRand_int32::rand32();
  if (r % flashOdds == 0) {
    flashActive = 1;
    flashZ = float(MTRand::randUnit() * 10.0 - 5.0);
    flashX = float(MTRand::randUnit() * 10.0 - 5.0);
    return;
  }
  // The impulse is largest for a flash right over the scene.
  if (flashActive == 1) shake = float(10.0 - std::fabs(double(flashZ)) - std::fabs(double(flashX)) + shake);
  if ((MTRand_int32::rand32() & 1) == 0) shake = -shake;
  flashActive = 0;
  shake = float(double(shake) * 0.5);
}
