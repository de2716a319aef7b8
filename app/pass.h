// One pass of the game loop: the same steps in the same order for the game
// in its window, a demo played back (in a window or headless) and the soak.
#pragma once

// Runs lightning, input sampling (from inputSource), translation, the world
// update, then `frame`: renderFrame in a window, advanceFrameState headless.
// The sleep that paces the game is the caller's.
void runPass(void (*frame)());
