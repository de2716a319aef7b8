// Helpers shared by the terrain and entity tests: a fresh edit store, the
// world's start-up without a window, and counting the store's nodes.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "app/gameState.h"
#include "app/world.h"
#include "shapes/entities.h"
#include "terrain/editStore.h"
#include "tests/unit/testSupport.h"

// Empties the process's edit store, as if the process had just started.
inline void resetEditStore() {
  editStore.~TerrainEditStore();
  new (&editStore) TerrainEditStore();
}

// Start-up as the game runs it, headless: defaults, player, cursor marker,
// the first sector and its smoothing, from an empty edit store at level 0.
// (The builders free what an earlier test left in the tables.)
inline void startFreshWorld() {
  resetEditStore();
  level = 0;
  playerShapeSeed = 1008;
  cursorVertex = nullptr;
  selectedEntity = nullptr;
  hideSystemPointer = nullptr;
  setStateDefaults();
  originX = originZ = 0;
  buildPlayer();
  createCursorMarker();
  generateFirstSector();
}

inline long countTrieNodes(const EditTrieNode* node, int depth = 0) {
  if (node == nullptr) return 0;
  long n = 1;
  if (depth < 9) {
    for (int i = 0; i < 100; ++i) n += countTrieNodes(node->children[i], depth + 1);
  }
  return n;
}

using testSupport::bitsOf;
