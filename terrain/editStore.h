// Every terrain vertex the player ever changed, keyed by world cell, for the
// life of the process: a decimal trie over both coordinates at once.
#pragma once

#include <cstdint>

struct EditLeaf {
  float x, y, z;         // vertex as last written (render units)
  int32_t paletteIndex;  // palette index of the vertex when stored
};

// The trie is decimal: each level takes one digit of the row key and one of
// the column key, so a node has one link for every pair of digits.
const int editKeyBase = 10;
const int editTrieFanOut = editKeyBase * editKeyBase;  // 100

struct EditTrieNode {
  EditTrieNode* children[editTrieFanOut];  // slot = row digit * 10 + column digit; upper nine levels
  EditLeaf* leaves[editTrieFanOut];        // deepest level only
};

const int64_t keyOffset = 5000000000LL;  // makes every 32-bit coordinate a ten-digit key
const int editTrieLevels = 10;           // links from the root to a leaf: one per key digit

// One stored cell as forEachLeaf hands it out: its world cell, its leaf, and
// the slot taken at every level on the way down from the root (the last one
// in the deepest node's leaves).
struct EditCell {
  int32_t worldCol, worldRow;
  const EditLeaf* leaf;
  int slots[editTrieLevels];
};

class TerrainEditStore {
public:
  TerrainEditStore();
  ~TerrainEditStore();  // frees the whole trie
  TerrainEditStore(const TerrainEditStore&) = delete;
  TerrainEditStore& operator=(const TerrainEditStore&) = delete;

  void put(int32_t worldCol, int32_t worldRow, float x, float y, float z, int32_t paletteIndex);
  // The cell's leaf for immediate reading, or none.
  const EditLeaf* find(int32_t worldCol, int32_t worldRow) const;
  // Calls visit(cell, context) for every stored cell, in the trie's own
  // order: depth first, each node's slots in ascending order. Every node
  // holds at least one leaf below it, so the cells' slots name every node.
  void forEachLeaf(void (*visit)(const EditCell& cell, void* context), void* context) const;
  // The number of stored cells.
  long leafCount() const;
  // Forgets every cell and frees the trie: a continued game replaces the
  // store with the saved one.
  void clear();

  EditTrieNode* root;  // none until the first put

private:
  // The deepest node that find reached last, and its world block (both keys
  // divided by 10): a layer looks its cells up block by block, so the 100
  // cells of a block share one walk. put clears it, as it may add the node.
  mutable int64_t cachedColBlock, cachedRowBlock;  // -1: nothing cached
  mutable const EditTrieNode* cachedNode;
};

extern TerrainEditStore editStore;
