#include "app/pace.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Step mode, a seam for the tests that drive the game in its window
// (tests/tools/pass-driver.py). QUARROW_STEP_FIFO names a pipe. After every
// pass, once the recording has the pass, the game waits for one byte from
// whoever writes into the pipe (the driver): the first wait opens the pipe
// and blocks until the driver has opened it too. The driver does what it
// wants done between pass N and pass N + 1 (keys, pointer, a screenshot)
// while the game waits, then writes the byte. Before the next pass samples
// its input the game makes a round trip to the X server on the connection
// SDL reads its events from, so everything the driver did is queued there:
// the step lands in pass N + 1 on any machine, at any load. The world never
// sees the wait; only the time between two passes changes. When the driver
// closes its end, or a signal asks the game to end, the game runs on at its
// own pace. Without the variable none of this runs.
namespace {

int stepPipe = -1;      // the read end while the driver steps the game, else -1
std::string endedPipe;  // the pipe whose driver has gone: the game runs on at its own pace

// Leaves step mode for the rest of the run, saying why when it is a fault.
void stopStepping(const char* path, const char* why, const char* detail) {
  if (why != nullptr) std::fprintf(stderr, "quarrow: step mode off: %s %s: %s\n", why, path, detail);
  if (stepPipe >= 0) close(stepPipe);
  stepPipe = -1;
  endedPipe = path;
}

// The driver's byte, read from the pipe QUARROW_STEP_FIFO names; the first
// wait opens it, blocking until the driver opens its end. False when the
// game is not stepped (no variable), or no longer: the driver closed its
// end, a signal came (EINTR), or the pipe cannot be used.
bool waitForStep() {
  const char* path = std::getenv("QUARROW_STEP_FIFO");
  if (path == nullptr || *path == '\0' || endedPipe == path) return false;
  if (stepPipe < 0) {
    stepPipe = open(path, O_RDONLY | O_CLOEXEC);
    if (stepPipe < 0) {
      stopStepping(path, errno == EINTR ? nullptr : "cannot open", std::strerror(errno));
      return false;
    }
    struct stat about;
    if (fstat(stepPipe, &about) != 0 || !S_ISFIFO(about.st_mode)) {
      stopStepping(path, "not a pipe:", "QUARROW_STEP_FIFO must name one");
      return false;
    }
  }
  char byte;
  const ssize_t got = read(stepPipe, &byte, 1);
  if (got == 1) return true;
  stopStepping(path, got < 0 && errno != EINTR ? "cannot read" : nullptr, got < 0 ? std::strerror(errno) : "");
  return false;
}

// A round trip on SDL's event connection: the events the X server sent
// before its reply are in the connection's queue when SDL next pumps.
void syncWithDisplay() {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
  if (info.info.x11.lock_func != nullptr) info.info.x11.lock_func();
  XSync(info.info.x11.display, False);
  if (info.info.x11.unlock_func != nullptr) info.info.x11.unlock_func();
}

}  // namespace

// The pass's own work comes before the sleep; with the frame's drawing on
// the render thread during the sleep, the pace is close to 20 passes a second.
void waitForNextPass(const timespec&, bool timed) {
  const bool stepped = waitForStep();
  if (!timed) SDL_Delay(passPeriodMilliseconds);
  if (stepped) syncWithDisplay();
}
