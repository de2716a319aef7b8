// A preloaded counter of SDL_GL_SwapBuffers calls, for measuring the game's
// passes per second from outside: the game itself keeps no log. Loaded with
// LD_PRELOAD; the file named by QUARROW_SWAP_COUNT_FILE then holds, after
// every swap, "SWAPS SECONDS" (the count so far and a monotonic clock
// reading taken at that swap), rewritten in place at a fixed width so a
// reader never sees a half-written line. Two readings some seconds apart
// give the rate over the swaps between them.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

typedef void (*SwapFunction)();

SwapFunction realSwap() {
  static SwapFunction real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  return real;
}

int countFile() {
  static int fd = [] {
    const char* path = std::getenv("QUARROW_SWAP_COUNT_FILE");
    return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }();
  return fd;
}

unsigned long long swaps = 0;

}  // namespace

extern "C" void SDL_GL_SwapBuffers() {
  if (SwapFunction real = realSwap()) real();
  ++swaps;
  const int fd = countFile();
  if (fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int length =
      std::snprintf(line, sizeof line, "%20llu %20.6f\n", swaps, double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
  if (length > 0) {
    const ssize_t written = pwrite(fd, line, size_t(length), 0);
    (void)written;
  }
}
