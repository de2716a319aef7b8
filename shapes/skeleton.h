// Skeletons: trees of absolute points that shape a blob.
#pragma once

#include <cstdint>

struct Vec3 {
  float x, y, z;
};

const int maxChildren = 18;  // child slots of a skeleton node

struct SkeletonNode {
  Vec3* pos;                          // position, owned by the node
  SkeletonNode* parent;               // none for the top node
  SkeletonNode* child[maxChildren];   // slots 0..childCount-1 in use
  uint8_t childCount;                 // 0..18
};

SkeletonNode* makeRoot(float x, float y, float z);
// A node at the origin whose parent is `parent`; not entered into the parent's slots.
SkeletonNode* makeChild(SkeletonNode* parent);
// Appends a new child, or returns none (changing nothing) when the node is full.
SkeletonNode* addChild(SkeletonNode* node);
// Frees every descendant and the node's position; the caller frees the node.
void destroySkeleton(SkeletonNode* node);
// K-nearest search by Manhattan distance over the subtree, in pre-order.
// `first` is set on the top-level call: it fills all K slots with that node.
void findNearest(SkeletonNode* node, SkeletonNode** slots, int32_t K, float* distances,
                 float px, float py, float pz, bool first);
