#include "app/pace.h"

#include <SDL/SDL.h>

// The pass's own work comes before the sleep; with the frame's drawing on
// the render thread during the sleep, the pace is close to 20 passes a second.
void waitForNextPass(const timespec&, bool timed) {
  if (!timed) SDL_Delay(passPeriodMilliseconds);
}
