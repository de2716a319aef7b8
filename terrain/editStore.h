// Every terrain vertex the player ever changed, keyed by world cell, for the
// life of the process: a decimal trie over both coordinates at once.
#pragma once

#include <cstdint>

struct EditLeaf {
  float x, y, z;          // vertex as last written (render units)
  int32_t paletteIndex;   // palette index of the vertex when stored
};

struct EditTrieNode {
  EditTrieNode* children[100];  // slot = row digit * 10 + column digit; upper nine levels
  EditLeaf* leaves[100];        // deepest level only
};

const int64_t keyOffset = 5000000000LL;  // makes every 32-bit coordinate a ten-digit key

class TerrainEditStore {
public:
  TerrainEditStore();
  ~TerrainEditStore();  // frees the whole trie
  TerrainEditStore(const TerrainEditStore&) = delete;
  TerrainEditStore& operator=(const TerrainEditStore&) = delete;

  void put(int32_t worldCol, int32_t worldRow, float x, float y, float z, int32_t paletteIndex);
  // The cell's leaf for immediate reading, or none.
  const EditLeaf* find(int32_t worldCol, int32_t worldRow) const;

  EditTrieNode* root;  // none until the first put

private:
  // The deepest node that find reached last, and its world block (both keys
  // divided by 10): a layer looks its cells up block by block, so the 100
  // cells of a block share one walk. put clears it, as it may add the node.
  mutable int64_t cachedColBlock, cachedRowBlock;  // -1: nothing cached
  mutable const EditTrieNode* cachedNode;
};

extern TerrainEditStore editStore;
