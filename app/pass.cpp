/*
 * Advances the game by one pass, drawing after the world has moved.
 */
#include "app/pass.h"

#include "input/sampling.h"
#include "input/translate.h"
#include "sim/lightning.h"
#include "sim/motion.h"

void runPass(void (*frame)()) {
  updateLightning();
  sampleInput();
  translateInput();
  updateWorld();
  frame();
}
