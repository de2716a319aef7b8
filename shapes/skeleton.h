// Skeletons: trees of absolute points that shape a blob.
#pragma once

#include <cmath>
#include <cstdint>

struct Vec3 {
  float x, y, z;
};

const int maxChildren = 18;  // child slots of a skeleton node

struct SkeletonNode {
  Vec3* pos;                         // position, owned by the node
  SkeletonNode* parent;              // none for the top node
  SkeletonNode* child[maxChildren];  // slots 0..childCount-1 in use
  uint8_t childCount;                // 0..18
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
void findNearest(SkeletonNode* node, SkeletonNode** slots, int32_t K, float* distances, float px, float py, float pz,
                 bool first);

// Manhattan distance from p to (px, py, pz): each difference and absolute
// value a float, the sum rounded to a float once. Shared by findNearest and
// the flattened search of pullToSkeleton, which must agree bit for bit.
inline float manhattanDistance(const Vec3& p, float px, float py, float pz) {
  float ay = std::fabs(float(double(py) - p.y));
  float ax = std::fabs(float(double(px) - p.x));
  float az = std::fabs(float(double(pz) - p.z));
  return float(double(ay) + ax + az);
}

// Offers an entry at distance d to K slots sorted nearest first: it goes in
// before the first slot that is strictly farther, and the last entry drops
// out; when no slot is farther nothing changes.
template <typename Entry>
inline void keepNearest(Entry* slots, float* distances, int32_t K, Entry entry, float d) {
  if (!(distances[K - 1] > d)) return;  // sorted: the last slot is the farthest
  int32_t i = K - 1;
  for (; i > 0 && distances[i - 1] > d; --i) {
    slots[i] = slots[i - 1];
    distances[i] = distances[i - 1];
  }
  slots[i] = entry;
  distances[i] = d;
}
