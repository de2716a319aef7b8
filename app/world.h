// The parts of start-up that need no window: shared by the game, the world
// inspector and the headless soak.
#pragma once

// Start-up defaults of the player, camera and window variables (first step of initGame).
void setStateDefaults();
// Empties the entity tables, sets the origin, builds the player and the cursor
// marker, resets the walk and creates both command queues.
void createWorldObjects();
// The first sector at the origin, and the smoothing of its centre.
void generateFirstSector();
// The whole start-up of a run without a window (the world inspector, the
// soak, the benchmarks): the three steps above in the game's order. The
// game opens its window and font between them, which changes nothing in
// the world.
void startWorldHeadless();
