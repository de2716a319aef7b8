// A headless run of the game's passes, driven by a scripted or seeded random
// player, with the world's invariants checked after every pass. Used by the
// short soak among the unit tests and by the long soak executable.
#pragma once

#include <cstdint>
#include <string>

struct SoakResult {
  long passes = 0;      // passes run
  long rebuilds = 0;    // sector rebuilds seen (origin changes)
  int maxLevel = 0;     // highest level reached
  long edits = 0;       // passes with the land raised, lowered or smoothed
  long reshapes = 0;    // new player shapes
  long selections = 0;  // passes with an entity under the pointer outside walking
  long flashes = 0;     // lightning flashes started
  std::string failure;  // first broken invariant, empty when all held
  uint64_t digest = 0;  // state digest after the last pass
};

struct Demo;

// Starts the world headless (as the game does, without a window) once per process.
void startSoakWorld();
// Puts the world back to the fresh start startSoakWorld made (from a save of
// it taken then), whatever ran since: edit store and random stream included.
void restartSoakWorld();
// Runs `passes` passes of the seeded player `seed`. With `fullChecksEvery` n,
// every vertex of the world is checked for NaN every n passes (cheap checks run every pass).
// With `record`, the input the player gave and the world's digest after
// every pass are appended to it, as the game's recorder takes them.
SoakResult runSoak(uint64_t seed, long passes, long fullChecksEvery, Demo* record = nullptr);
