#include "terrain/editStore.h"

TerrainEditStore editStore;

static const int keyDigits = 10;  // decimal digits of every offset key

// The ten digits of a coordinate's key, most significant first. Adding
// keyOffset in 64 bits makes every 32-bit coordinate a ten-digit number, so
// negative cells get paths of their own.
static inline void keyDigitsOf(int32_t coordinate, int digits[keyDigits]) {
  uint64_t key = uint64_t(int64_t(coordinate) + keyOffset);
  for (int place = keyDigits - 1; place >= 0; --place) {
    digits[place] = int(key % 10);
    key /= 10;
  }
}

// Row digit first: each 100-link table is a 10 x 10 table [row digit][column digit].
static inline int slotOf(const int rowDigits[keyDigits], const int colDigits[keyDigits], int place) {
  return rowDigits[place] * 10 + colDigits[place];
}

// Frees a node's children (recursively, in slot order), then its leaves.
static void destroyNode(EditTrieNode* node) {
  for (int i = 0; i < 100; ++i) {
    if (node->children[i] == nullptr) continue;
    destroyNode(node->children[i]);
    delete node->children[i];
  }
  for (int i = 0; i < 100; ++i) delete node->leaves[i];
}

TerrainEditStore::TerrainEditStore() : root(nullptr) {}

// Runs at process exit: the store owns its whole trie.
TerrainEditStore::~TerrainEditStore() {
  if (root == nullptr) return;
  destroyNode(root);
  delete root;
  root = nullptr;
}

// Stores the vertex of one world cell, creating the nodes and the leaf its
// path lacks; a later put to the same cell overwrites the leaf. Called by
// terrain editing for every vertex it changes.
void TerrainEditStore::put(int32_t worldCol, int32_t worldRow, float x, float y, float z,
                           int32_t paletteIndex) {
  int colDigits[keyDigits], rowDigits[keyDigits];
  keyDigitsOf(worldCol, colDigits);
  keyDigitsOf(worldRow, rowDigits);
  if (root == nullptr) root = new EditTrieNode();
  EditTrieNode* node = root;
  for (int place = 0; place < keyDigits - 1; ++place) {
    EditTrieNode*& child = node->children[slotOf(rowDigits, colDigits, place)];
    if (child == nullptr) child = new EditTrieNode();
    node = child;
  }
  EditLeaf*& leaf = node->leaves[slotOf(rowDigits, colDigits, keyDigits - 1)];
  if (leaf == nullptr) leaf = new EditLeaf();
  leaf->x = x;
  leaf->y = y;
  leaf->paletteIndex = paletteIndex;
  leaf->z = z;
}

// The leaf of one world cell, or none. The walk stops at the first empty
// link: cells far from every edit cost a step or two. Called by the visible
// layer's generation for every in-bounds cell.
const EditLeaf* TerrainEditStore::find(int32_t worldCol, int32_t worldRow) const {
  if (root == nullptr) return nullptr;
  int colDigits[keyDigits], rowDigits[keyDigits];
  keyDigitsOf(worldCol, colDigits);
  keyDigitsOf(worldRow, rowDigits);
  const EditTrieNode* node = root;
  for (int place = 0; place < keyDigits - 1; ++place) {
    node = node->children[slotOf(rowDigits, colDigits, place)];
    if (node == nullptr) return nullptr;
  }
  return node->leaves[slotOf(rowDigits, colDigits, keyDigits - 1)];
}
