// The browser's entry point, in place of app/main.cpp: the same body, but
// the status leaves through exit(). Under ASYNCIFY main has already returned
// to the page once, at the loop's first sleep, so what it returns at the
// end reaches nobody; exit() ends the run and hands the status to the page.
#include <cstdlib>

#include "app/game.h"
#include "app/options.h"

int main(int argc, char** argv) {
  GameOptions options;
  int status = parseOptions(argc, argv, &options);
  if (status < 0) status = runGame(options);
  std::exit(status);
}
