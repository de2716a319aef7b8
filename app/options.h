// The game's command line. With no options the game simply starts.
#pragma once

#include <string>

struct GameOptions {
  enum Mode { Play, Record, PlayDemo, TimeDemo } mode = Play;
  std::string demoPath;       // the demo recorded or played
  bool force = false;         // --record may replace an existing file
  bool hold = false;          // --play keeps the last picture until Escape
  bool calm = false;          // --calm: start with the calm picture (render/frame.h)
  bool continueGame = false;  // --continue: start from a save
  std::string savePath;       // --continue=FILE: that save; empty for the newest
  bool saveOnExit = true;     // --save-on-exit=no turns the save at the end off
};

// Reads argv into `options`. Returns -1 when the game should start, or the
// exit status: 0 after --help or --version (printed on stdout), 2 after a
// one-line error and the usage on stderr.
int parseOptions(int argc, char** argv, GameOptions* options);
