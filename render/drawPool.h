// Corner streams of a frame's draws, worked out ahead on other cores.
#pragma once

struct MeshDraw;

// A frame's draws, announced before the first of them: their corner streams
// are worked out on worker threads while the earlier draws go to GL. The
// workers read the draws and their meshes only: the meshes and the palettes
// the draws name must not change until finishPlannedDraws, which waits for
// the workers and forgets the plan.
// Nothing is planned while meshDrawHook is set, or where the process may
// use a single core.
void planDraws(const MeshDraw* draws, int count);
void finishPlannedDraws();

// Hands the draw's stream to GL if it is the next one planned (waiting for
// it, or computing it here if no worker has begun it) and tells whether it
// did; any other draw is left to the caller. The thread that draws only.
bool drawPlanned(const MeshDraw& draw);

// The cores this process may run on (its affinity mask, else the machine's).
// Read by the pool to size itself and by the frame to choose its order.
int usableCores();
