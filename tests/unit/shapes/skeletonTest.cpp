/*
 * Checks building a skeleton tree by hand and searching it for the K nodes nearest a point. Small
 * trees are made with makeRoot and addChild, given chosen positions, and passed to findNearest,
 * whose slots and distances are compared with values worked out by hand. The expected distances
 * are sums of absolute coordinate differences, not straight-line lengths. Each test owns its trees
 * and frees them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shapes/skeleton.h"

// destroySkeleton leaves the node it is given allocated, so the top needs its own delete
// afterwards, in that order.
static void freeTree(SkeletonNode* top) {
  destroySkeleton(top);
  delete top;
}

// Children are linked in call order, which fixes the pre-order that the tie test relies on. The
// parent must have a free slot, since addChild returns null on a full node and the result is
// written through unchecked.
static SkeletonNode* childAt(SkeletonNode* parent, float x, float y, float z) {
  SkeletonNode* n = addChild(parent);
  *n->pos = Vec3{x, y, z};
  return n;
}

struct Search {
  std::vector<SkeletonNode*> slots;
  std::vector<float> distances;
};

static Search search(SkeletonNode* top, int K, float px, float py, float pz) {
  // No distance can be -1, so a slot the search failed to write would show up in the comparisons.
  Search s{std::vector<SkeletonNode*>(K, nullptr), std::vector<float>(K, -1.0f)};
  findNearest(top, s.slots.data(), K, s.distances.data(), px, py, pz, true);
  return s;
}

TEST(Skeleton, RootAndChildStartEmpty) {
  SkeletonNode* root = makeRoot(1.5f, -2.0f, 3.0f);
  EXPECT_EQ(root->pos->x, 1.5f);
  EXPECT_EQ(root->pos->y, -2.0f);
  EXPECT_EQ(root->pos->z, 3.0f);
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(root->childCount, 0);
  for (int i = 0; i < maxChildren; ++i) EXPECT_EQ(root->child[i], nullptr);

  SkeletonNode* loose = makeChild(root);
  EXPECT_EQ(loose->parent, root);
  EXPECT_EQ(loose->pos->x, 0.0f);
  EXPECT_EQ(loose->pos->y, 0.0f);
  EXPECT_EQ(loose->pos->z, 0.0f);
  EXPECT_EQ(loose->childCount, 0);
  EXPECT_EQ(root->childCount, 0);  // makeChild does not link it in
  // The root has no link to this node, so freeing the root's tree would not reach it.
  destroySkeleton(loose);
  delete loose;

  SkeletonNode* first = addChild(root);
  SkeletonNode* second = addChild(root);
  EXPECT_EQ(root->childCount, 2);
  EXPECT_EQ(root->child[0], first);
  EXPECT_EQ(root->child[1], second);
  EXPECT_EQ(second->parent, root);
  EXPECT_EQ(second->pos->x, 0.0f);
  freeTree(root);
}

TEST(Skeleton, AddChildStopsAtEighteen) {
  SkeletonNode* root = makeRoot(0, 0, 0);
  SkeletonNode* made[maxChildren];
  for (int i = 0; i < maxChildren; ++i) {
    made[i] = addChild(root);
    ASSERT_NE(made[i], nullptr) << i;
  }
  // The literal pins the limit itself; the loops would follow maxChildren if it changed.
  EXPECT_EQ(root->childCount, 18);
  EXPECT_EQ(addChild(root), nullptr);
  EXPECT_EQ(addChild(root), nullptr);
  EXPECT_EQ(root->childCount, 18);
  for (int i = 0; i < maxChildren; ++i) EXPECT_EQ(root->child[i], made[i]);
  // Children of a full node can still grow their own.
  EXPECT_NE(addChild(made[17]), nullptr);
  freeTree(root);
}

TEST(FindNearest, SingleNodeFillsEverySlot) {
  SkeletonNode* top = makeRoot(1, -2, 3);
  Search s = search(top, 4, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.slots[i], top);
    EXPECT_EQ(s.distances[i], 6.0f);  // 2 + 1 + 3
  }
  freeTree(top);
}

TEST(FindNearest, OnlyNodesStrictlyCloserThanTheTopEnter) {
  SkeletonNode* top = makeRoot(0, 0, 0);
  childAt(top, 5, 0, 0);
  SkeletonNode* one = childAt(top, 1, 0, 0);
  // From (1, 0, 0) the top is 1 away, the first child 4 and the second 0, so only the second
  // displaces a copy of the top.
  Search s = search(top, 3, 1, 0, 0);
  EXPECT_EQ(s.slots, (std::vector<SkeletonNode*>{one, top, top}));
  EXPECT_EQ(s.distances, (std::vector<float>{0, 1, 1}));
  freeTree(top);
}

TEST(FindNearest, KeepsTheKNearestInOrder) {
  SkeletonNode* top = makeRoot(10, 0, 0);
  SkeletonNode* a = childAt(top, 1, 0, 0);
  SkeletonNode* b = childAt(top, 2, 0, 0);
  childAt(top, 3, 0, 0);
  Search s = search(top, 2, 0, 0, 0);
  EXPECT_EQ(s.slots, (std::vector<SkeletonNode*>{a, b}));
  EXPECT_EQ(s.distances, (std::vector<float>{1, 2}));
  // Visiting in the other order ends the same: nearer ones push farther ones out.
  SkeletonNode* top2 = makeRoot(10, 0, 0);
  childAt(top2, 3, 0, 0);
  SkeletonNode* b2 = childAt(top2, 2, 0, 0);
  SkeletonNode* a2 = childAt(top2, 1, 0, 0);
  Search s2 = search(top2, 2, 0, 0, 0);
  EXPECT_EQ(s2.slots, (std::vector<SkeletonNode*>{a2, b2}));
  freeTree(top);
  freeTree(top2);
}

TEST(FindNearest, TiesKeepPreOrder) {
  // Pre-order: top, a, a's child g, then b. All three are 2 away.
  SkeletonNode* top = makeRoot(0, 0, 9);
  SkeletonNode* a = childAt(top, 2, 0, 0);
  SkeletonNode* g = childAt(a, 0, 0, -2);
  SkeletonNode* b = childAt(top, 0, -1, 1);
  Search s = search(top, 4, 0, 0, 0);
  EXPECT_EQ(s.slots, (std::vector<SkeletonNode*>{a, g, b, top}));
  EXPECT_EQ(s.distances, (std::vector<float>{2, 2, 2, 9}));
  // With two slots, a and g fill both at distance 2; b is also 2 away and an equal distance does
  // not push either out.
  Search two = search(top, 2, 0, 0, 0);
  EXPECT_EQ(two.slots, (std::vector<SkeletonNode*>{a, g}));
  freeTree(top);
}

TEST(FindNearest, EqualToTheTopNeverEnters) {
  SkeletonNode* top = makeRoot(0, 3, 0);
  childAt(top, 3, 0, 0);
  childAt(top, 0, 0, -3);
  Search s = search(top, 2, 0, 0, 0);
  EXPECT_EQ(s.slots, (std::vector<SkeletonNode*>{top, top}));
  freeTree(top);
}

TEST(FindNearest, DistanceIsSummedOnceThenRounded) {
  // 1 + 2^-24 + 2^-24: rounding after each addition would stay at 1; the sum
  // rounded once is the float just above 1.
  const float tiny = std::ldexp(1.0f, -24);
  SkeletonNode* top = makeRoot(0, 0, 0);
  // The 1 must not come last: tiny + tiny is exactly 2^-23, and adding 1 to that is exact in float
  // too, so both ways of rounding would agree.
  Search s = search(top, 1, tiny, 1.0f, tiny);
  EXPECT_EQ(s.distances[0], std::nextafter(1.0f, 2.0f));
  freeTree(top);
}
