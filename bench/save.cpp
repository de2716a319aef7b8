// Time of a saved game's snapshot (taken on the main thread between two
// passes), of writing it to a file (done on another thread by the game),
// and of restoring it, for a fresh game and for one with 10,000 more
// edited cells. Headless. Prints the median, 95th percentile and extremes
// in milliseconds, and the save sizes.
#include <unistd.h>
#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/world.h"
#include "bench/timing.h"
#include "demo/save.h"
#include "terrain/editStore.h"

static void timeGame(const char* name, int runs) {
  std::string bytes, error;
  std::vector<double> snapshots, writes, restores;
  const std::string path = "/tmp/quarrow-bench-" + std::to_string(::getpid()) + ".save";
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    if (!takeSave(SavePointer(), &bytes, &error)) {
      std::fprintf(stderr, "bench_save: %s\n", error.c_str());
      std::exit(1);
    }
    snapshots.push_back(millisecondsSince(start));
    start = Clock::now();
    if (!writeSaveFile(path, bytes, &error)) {
      std::fprintf(stderr, "bench_save: %s\n", error.c_str());
      std::exit(1);
    }
    writes.push_back(millisecondsSince(start));
    start = Clock::now();
    if (restoreSave(bytes, nullptr, &error) != SaveStatus::Ok) {
      std::fprintf(stderr, "bench_save: %s\n", error.c_str());
      std::exit(1);
    }
    restores.push_back(millisecondsSince(start));
  }
  std::remove(path.c_str());
  std::printf("%s: save %zu bytes, %ld edited cells\n", name, bytes.size(), editStore.leafCount());
  report("  snapshot (main thread)", snapshots);
  report("  write, sync, rename (other thread)", writes);
  report("  restore (check, rebuild, digest)", restores);
}

int main() {
  startWorldHeadless();
  timeGame("fresh game", 100);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) editStore.put(c + 1000, r - 2000, float(c), 1.5f, float(r), c + r);
  timeGame("10,000 more edited cells", 100);
  return 0;
}
