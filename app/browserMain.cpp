// The browser's entry point, in place of app/main.cpp: the same body, but
// the status leaves through exit(). Under ASYNCIFY main has already returned
// to the page once, at the loop's first sleep, so what it returns at the
// end reaches nobody; exit() ends the run and hands the status to the page.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/options.h"

int main(int argc, char** argv) {
  GameOptions options;
  int status = parseOptions(argc, argv, &options);
  if (status < 0) status = runGame(options);
  std::exit(status);
}

// Asked by the page before it runs main (web/page.js): does this command
// line start a live game, which waits for the player's click (for Pointer
// Lock and the player's attention), or does it run at once (--help,
// --version, a bad command line, --play, --timedemo)? The words come one a
// line. The game's own parser answers, so that the page never parses the
// command line a second way; what the parser prints here the page drops,
// since main prints it again.
extern "C" EMSCRIPTEN_KEEPALIVE int quarrowWaitsForClick(const char* lines) {
  std::vector<std::string> words{"quarrow"};
  for (const char* p = lines; *p != '\0';) {
    const char* end = p;
    while (*end != '\0' && *end != '\n') ++end;
    words.emplace_back(p, end);
    p = *end == '\n' ? end + 1 : end;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  GameOptions options;
  const int status = parseOptions(int(words.size()), argv.data(), &options);
  return status < 0 && (options.mode == GameOptions::Play || options.mode == GameOptions::Record) ? 1 : 0;
}
