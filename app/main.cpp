// Quarrow: walk, reshape the land and reach the goals.
// The game takes no options and reads no configuration.
#include "app/game.h"

int main(int, char**) { return runGame(); }
