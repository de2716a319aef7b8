#include "terrain/editStore.h"

TerrainEditStore editStore;

static const int keyDigits = editTrieLevels;  // decimal digits of every offset key

// The ten digits of a coordinate's key, most significant first. Adding
// keyOffset in 64 bits makes every 32-bit coordinate a ten-digit number, so
// negative cells get paths of their own.
static inline void keyDigitsOf(int32_t coordinate, int digits[keyDigits]) {
  uint64_t key = uint64_t(int64_t(coordinate) + keyOffset);
  for (int place = keyDigits - 1; place >= 0; --place) {
    digits[place] = int(key % editKeyBase);
    key /= editKeyBase;
  }
}

// Row digit first: each 100-link table is a 10 x 10 table [row digit][column digit].
static inline int slotOf(const int rowDigits[keyDigits], const int colDigits[keyDigits], int place) {
  return rowDigits[place] * editKeyBase + colDigits[place];
}

// Frees a node's children (recursively, in slot order), then its leaves.
static void destroyNode(EditTrieNode* node) {
  for (int i = 0; i < editTrieFanOut; ++i) {
    if (node->children[i] == nullptr) continue;
    destroyNode(node->children[i]);
    delete node->children[i];
  }
  for (int i = 0; i < editTrieFanOut; ++i) delete node->leaves[i];
}

TerrainEditStore::TerrainEditStore() : root(nullptr), cachedColBlock(-1), cachedRowBlock(-1), cachedNode(nullptr) {}

// Runs at process exit: the store owns its whole trie.
TerrainEditStore::~TerrainEditStore() { clear(); }

void TerrainEditStore::clear() {
  cachedColBlock = cachedRowBlock = -1;
  cachedNode = nullptr;
  if (root == nullptr) return;
  destroyNode(root);
  delete root;
  root = nullptr;
}

// Stores the vertex of one world cell, creating the nodes and the leaf its
// path lacks; a later put to the same cell overwrites the leaf. Called by
// terrain editing for every vertex it changes.
void TerrainEditStore::put(int32_t worldCol, int32_t worldRow, float x, float y, float z, int32_t paletteIndex) {
  int colDigits[keyDigits], rowDigits[keyDigits];
  keyDigitsOf(worldCol, colDigits);
  keyDigitsOf(worldRow, rowDigits);
  cachedColBlock = cachedRowBlock = -1;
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

// The deepest node on the path of the cell's world block, or none. The walk
// stops at the first empty link: cells far from every edit cost a step or two.
static const EditTrieNode* findBlockNode(const EditTrieNode* root, const int rowDigits[keyDigits],
                                         const int colDigits[keyDigits]) {
  const EditTrieNode* node = root;
  for (int place = 0; place < keyDigits - 1 && node != nullptr; ++place) {
    node = node->children[slotOf(rowDigits, colDigits, place)];
  }
  return node;
}

// The leaf of one world cell, or none. Called by the visible layer's
// generation for every in-bounds cell, block after block; only the first
// cell of a block walks the trie.
const EditLeaf* TerrainEditStore::find(int32_t worldCol, int32_t worldRow) const {
  if (root == nullptr) return nullptr;
  const uint64_t colKey = uint64_t(int64_t(worldCol) + keyOffset);
  const uint64_t rowKey = uint64_t(int64_t(worldRow) + keyOffset);
  const int64_t colBlock = int64_t(colKey / editKeyBase), rowBlock = int64_t(rowKey / editKeyBase);
  if (colBlock != cachedColBlock || rowBlock != cachedRowBlock) {
    int colDigits[keyDigits], rowDigits[keyDigits];
    keyDigitsOf(worldCol, colDigits);
    keyDigitsOf(worldRow, rowDigits);
    cachedNode = findBlockNode(root, rowDigits, colDigits);
    cachedColBlock = colBlock;
    cachedRowBlock = rowBlock;
  }
  if (cachedNode == nullptr) return nullptr;
  return cachedNode->leaves[int(rowKey % editKeyBase) * editKeyBase + int(colKey % editKeyBase)];
}

// Depth first from `node` at `level`, with the cell's key digits so far.
static void visitNode(const EditTrieNode* node, int level, EditCell& cell, int64_t colKey, int64_t rowKey,
                      void (*visit)(const EditCell&, void*), void* context) {
  for (int slot = 0; slot < editTrieFanOut; ++slot) {
    const int64_t col = colKey * editKeyBase + slot % editKeyBase, row = rowKey * editKeyBase + slot / editKeyBase;
    cell.slots[level] = slot;
    if (level < keyDigits - 1) {
      if (node->children[slot] != nullptr) visitNode(node->children[slot], level + 1, cell, col, row, visit, context);
    } else if (node->leaves[slot] != nullptr) {
      cell.worldCol = int32_t(col - keyOffset);
      cell.worldRow = int32_t(row - keyOffset);
      cell.leaf = node->leaves[slot];
      visit(cell, context);
    }
  }
}

void TerrainEditStore::forEachLeaf(void (*visit)(const EditCell& cell, void* context), void* context) const {
  if (root == nullptr) return;
  EditCell cell = {};
  visitNode(root, 0, cell, 0, 0, visit, context);
}

long TerrainEditStore::leafCount() const {
  long count = 0;
  forEachLeaf([](const EditCell&, void* n) { ++*static_cast<long*>(n); }, &count);
  return count;
}
