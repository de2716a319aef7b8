#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "terrain/editStore.h"
#include "tests/unit/terrain/worldSupport.h"

static void expectLeaf(const EditLeaf* leaf, float x, float y, float z, int32_t paletteIndex) {
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(bitsOf(leaf->x), bitsOf(x));
  EXPECT_EQ(bitsOf(leaf->y), bitsOf(y));
  EXPECT_EQ(bitsOf(leaf->z), bitsOf(z));
  EXPECT_EQ(leaf->paletteIndex, paletteIndex);
}

TEST(EditStore, EmptyStoreFindsNothing) {
  TerrainEditStore store;
  EXPECT_EQ(store.root, nullptr);
  EXPECT_EQ(store.find(0, 0), nullptr);
  EXPECT_EQ(store.find(-75, 3), nullptr);
  EXPECT_EQ(store.find(INT32_MIN, INT32_MAX), nullptr);
}

TEST(EditStore, PutThenFindGivesTheFourValues) {
  TerrainEditStore store;
  store.put(41, 57, -18.0f, 3.25f, 14.0f, 7);
  expectLeaf(store.find(41, 57), -18.0f, 3.25f, 14.0f, 7);
}

TEST(EditStore, FirstPutBuildsOnePathOfTenNodes) {
  TerrainEditStore store;
  store.put(3, 7, 0, 1, 0, 0);
  EXPECT_EQ(countTrieNodes(store.root), 10);
  EXPECT_EQ(store.leafCount(), 1);
  // Keys 5,000,000,003 and 5,000,000,007: the row digit picks the tens of
  // each slot, so the top slot is 55, the seven below it 0, the ninth 0 and
  // the leaf slot 7 * 10 + 3.
  const EditTrieNode* node = store.root->children[55];
  ASSERT_NE(node, nullptr);
  for (int level = 0; level < 8; ++level) {
    node = node->children[0];
    ASSERT_NE(node, nullptr);
  }
  EXPECT_NE(node->leaves[73], nullptr);
  EXPECT_EQ(node->leaves[37], nullptr);
}

TEST(EditStore, NegativeKeysTakeTheirOwnDigits) {
  TerrainEditStore store;
  // -75 + 5,000,000,000 = 4,999,999,925; 3 gives 5,000,000,003.
  store.put(-75, 3, 1, 2, 3, 4);
  const EditTrieNode* node = store.root->children[5 * 10 + 4];
  ASSERT_NE(node, nullptr);
  const int colDigits[8] = {9, 9, 9, 9, 9, 9, 9, 2};
  for (int d : colDigits) {
    node = node->children[0 * 10 + d];
    ASSERT_NE(node, nullptr);
  }
  EXPECT_NE(node->leaves[3 * 10 + 5], nullptr);
}

TEST(EditStore, NeighbourInTouchedBlockIsNotFound) {
  TerrainEditStore store;
  store.put(120, 230, 0, 5, 0, 1);
  // Same block of ten by ten: the whole path exists, the leaf does not.
  for (int dc = 0; dc < 10; ++dc) {
    for (int dr = 0; dr < 10; ++dr) {
      if (dc == 0 && dr == 0) continue;
      EXPECT_EQ(store.find(120 + dc, 230 + dr), nullptr) << dc << "," << dr;
    }
  }
  EXPECT_EQ(store.find(130, 230), nullptr);
  EXPECT_EQ(store.find(119, 230), nullptr);
  // A second cell of the block needs only its leaf.
  long nodes = countTrieNodes(store.root);
  store.put(129, 239, 0, 6, 0, 2);
  EXPECT_EQ(countTrieNodes(store.root), nodes);
  EXPECT_EQ(store.leafCount(), 2);
}

TEST(EditStore, SecondPutOverwritesTheSameLeaf) {
  TerrainEditStore store;
  store.put(-3, -4, 1, 2, 3, 4);
  const EditLeaf* first = store.find(-3, -4);
  store.put(-3, -4, 5, 6, 7, 8);
  EXPECT_EQ(store.find(-3, -4), first);
  expectLeaf(store.find(-3, -4), 5, 6, 7, 8);
  EXPECT_EQ(store.leafCount(), 1);
}

TEST(EditStore, CellsThatLookAlikeStayApart) {
  struct Pair {
    int32_t col, row;
  };
  const Pair cells[] = {{-75, 3},
                        {75, 3},
                        {12, 34},
                        {34, 12},
                        {0, 0},
                        {-1, 0},
                        {0, -1},
                        {INT32_MIN, INT32_MAX},
                        {INT32_MAX, INT32_MIN},
                        {INT32_MIN, INT32_MIN},
                        {INT32_MAX, INT32_MAX},
                        {1000000000, -1000000000}};
  TerrainEditStore store;
  int i = 0;
  for (const Pair& p : cells) {
    store.put(p.col, p.row, float(i), float(i + 100), float(-i), i);
    ++i;
  }
  EXPECT_EQ(store.leafCount(), long(sizeof cells / sizeof cells[0]));
  i = 0;
  for (const Pair& p : cells) {
    SCOPED_TRACE(i);
    expectLeaf(store.find(p.col, p.row), float(i), float(i + 100), float(-i), i);
    ++i;
  }
}

TEST(EditStore, PutIntoABlockJustLookedUpIsFound) {
  TerrainEditStore store;
  store.put(500, 500, 0, 1, 0, 0);
  // Look up an untouched block, then a cell of it is put: the lookup must
  // see the new path, not what it found there a moment ago.
  EXPECT_EQ(store.find(7, 8), nullptr);
  store.put(9, 8, 0, 2, 0, 3);
  expectLeaf(store.find(9, 8), 0, 2, 0, 3);
  EXPECT_EQ(store.find(7, 8), nullptr);
  // And alternating between blocks keeps giving each block's own leaves.
  for (int k = 0; k < 3; ++k) {
    expectLeaf(store.find(500, 500), 0, 1, 0, 0);
    expectLeaf(store.find(9, 8), 0, 2, 0, 3);
  }
}

TEST(EditStore, ManyCellsAllComeBack) {
  TerrainEditStore store;
  for (int col = -60; col < 60; col += 3) {
    for (int row = -60; row < 60; row += 7) store.put(col, row, float(col), float(col * row), float(row), col - row);
  }
  for (int col = -60; col < 60; ++col) {
    for (int row = -60; row < 60; ++row) {
      const EditLeaf* leaf = store.find(col, row);
      bool stored = (col + 60) % 3 == 0 && (row + 60) % 7 == 0;
      ASSERT_EQ(leaf != nullptr, stored) << col << "," << row;
      if (stored) {
        EXPECT_EQ(leaf->paletteIndex, col - row);
      }
    }
  }
}

// The cells come out in the trie's order, slot by slot from the root, with
// their world coordinates and their own leaves: keys of the row before the
// column in every digit, negative cells (keys below 5,000,000,000) first.
TEST(EditStore, ForEachLeafVisitsEveryCellOnceInTrieOrder) {
  TerrainEditStore store;
  struct Cell {
    int32_t col, row;
  };
  // Put in another order than the visit's, one cell twice.
  const Cell put[] = {{41, 57}, {3, 7}, {-75, 3}, {7, 3}, {INT32_MAX, INT32_MIN}, {3, 7}, {INT32_MIN, 0}, {40, 57}};
  for (const Cell& c : put) store.put(c.col, c.row, float(c.col), float(c.row), 0, c.col % 100);
  // Row keys decide first (the tens of each slot), then column keys, digit by digit.
  const Cell want[] = {{INT32_MAX, INT32_MIN}, {INT32_MIN, 0}, {-75, 3}, {7, 3}, {3, 7}, {40, 57}, {41, 57}};
  struct Seen {
    std::vector<EditCell> cells;
  } seen;
  store.forEachLeaf([](const EditCell& cell, void* s) { static_cast<Seen*>(s)->cells.push_back(cell); }, &seen);
  ASSERT_EQ(seen.cells.size(), sizeof want / sizeof want[0]);
  EXPECT_EQ(store.leafCount(), long(seen.cells.size()));
  for (size_t i = 0; i < seen.cells.size(); ++i) {
    const EditCell& cell = seen.cells[i];
    EXPECT_EQ(cell.worldCol, want[i].col) << i;
    EXPECT_EQ(cell.worldRow, want[i].row) << i;
    EXPECT_EQ(cell.leaf, store.find(want[i].col, want[i].row)) << i;
    // The slots lead from the root to that very leaf.
    const EditTrieNode* node = store.root;
    for (int level = 0; level < editTrieLevels - 1 && node != nullptr; ++level)
      node = node->children[cell.slots[level]];
    ASSERT_NE(node, nullptr) << i;
    EXPECT_EQ(node->leaves[cell.slots[editTrieLevels - 1]], cell.leaf) << i;
  }
  // (3, 7): keys 5,000,000,003 and 5,000,000,007, so slots 55, then 0 eight times, then 73.
  const EditCell& c37 = seen.cells[4];
  EXPECT_EQ(c37.slots[0], 55);
  for (int level = 1; level < editTrieLevels - 1; ++level) EXPECT_EQ(c37.slots[level], 0) << level;
  EXPECT_EQ(c37.slots[editTrieLevels - 1], 73);
}

TEST(EditStore, AnEmptyStoreVisitsNothing) {
  TerrainEditStore store;
  int visits = 0;
  store.forEachLeaf([](const EditCell&, void* n) { ++*static_cast<int*>(n); }, &visits);
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(store.leafCount(), 0);
}
