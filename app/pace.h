// The wait between two passes of the game's loop: the one place where the
// desktop and the browser pace the loop differently.
#pragma once

#include <time.h>

// The pass period: the game runs 20 passes a second. Waits that only poll
// (a pause, a held last picture) look again at the same period.
const unsigned passPeriodMilliseconds = 50;

// Called by the loop after every pass, before its picture is shown;
// `passStart` is the CLOCK_MONOTONIC time the pass began, `timed` says a
// timedemo runs (which never sleeps).
// On the desktop: a 50 ms sleep after the pass (app/pace.cpp), during which
// the render thread or the driver draws; none in a timedemo. In step mode
// (QUARROW_STEP_FIFO, a test seam) it first waits for the test's byte and
// ends with a round trip to the X server (app/pace.cpp). In the browser:
// the rest of 50 ms counted from the pass's start, during which the page
// draws, and then as long as the game is paused; in a timedemo only the
// page's turn to draw (app/browserPlatform.cpp).
void waitForNextPass(const timespec& passStart, bool timed);
