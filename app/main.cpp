// Quarrow: walk, reshape the land and reach the goals. Started with no
// options it is simply the game; the options record and play back demos.
#include "app/game.h"
#include "app/options.h"

int main(int argc, char** argv) {
  GameOptions options;
  const int status = parseOptions(argc, argv, &options);
  if (status >= 0) return status;
  return runGame(options);
}
