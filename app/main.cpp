// Quarrow: walk, reshape the land and reach the goals. Started with no
// options it is simply the game; the options record and play back demos.
#include <csignal>
#include <cstdio>

#include "app/game.h"
#include "app/options.h"

// Under a file size limit (ulimit -f) a write past it raises SIGXFSZ, whose
// default action ends the game with no word and leaves what it was writing
// (a recording, a screenshot) behind half made. Ignored from the very
// start, before anything is written, such a write fails like one to a full
// disk, and each writer says so and cleans up as it does for a full disk.
//
// What the game prints on stdout is its answer (the help, the version, a
// demo's verdict): should it not reach its reader (a full disk, a closed
// pipe) the run has failed, whatever else went well. Status 5 says so when
// the run would otherwise end with 0; any other status is kept, and the
// line is added.
int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  GameOptions options;
  int status = parseOptions(argc, argv, &options);
  if (status < 0) status = runGame(options);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("quarrow: the output could not be written\n", stderr);
    if (status == 0) status = 5;
  }
  return status;
}
