// Start-up, the frame loop and shut-down.
#pragma once

// Sets the state defaults, opens the window and the GL state, builds the
// player and cursor marker, the queues and the first level text.
// Returns false (after one line on stderr) when the display or the font cannot be had.
bool initGame();
// The windowed start-up that the game, its display tests and its benchmarks
// share, in this order: the video driver pinned to X11 unless the player
// chose one, SDL without its parachute, initGame, the backdrop texture and
// the first sector
// (none for a continued game: its world comes from the save). False when initGame failed (its line is on stderr).
bool startWindowedGame(bool firstSector = true);
struct GameOptions;

// The main function's body: start-up, world, loop, shut-down. Returns the exit status.
int runGame(const GameOptions& options);
// The same with no options: the plain game.
int runGame();
