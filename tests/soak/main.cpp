// The long soak: `soak PASSES SEED` runs the headless game for PASSES passes
// of the seeded random player, checks the world after every pass and prints
// what it did and the final state digest. Exit status 1 if an invariant broke.
#include <cstdio>
#include <cstdlib>

#include "tests/soak/harness.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soak PASSES SEED\n");
    return 2;
  }
  long passes = std::strtol(argv[1], nullptr, 10);
  unsigned long long seed = std::strtoull(argv[2], nullptr, 10);
  SoakResult r = runSoak(seed, passes, 100);
  std::printf("passes %ld rebuilds %ld maxLevel %d edits %ld reshapes %ld selections %ld flashes %ld\n", r.passes,
              r.rebuilds, r.maxLevel, r.edits, r.reshapes, r.selections, r.flashes);
  std::printf("digest %016llx\n", static_cast<unsigned long long>(r.digest));
  if (!r.failure.empty()) {
    std::printf("FAILED at %s\n", r.failure.c_str());
    return 1;
  }
  return 0;
}
