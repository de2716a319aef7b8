#include "shapes/skeleton.h"

// A parentless node at (x, y, z). Called by the skeleton generator for the
// first node and for every new top.
SkeletonNode* makeRoot(float x, float y, float z) { return new SkeletonNode{new Vec3{x, y, z}, nullptr, {}, 0}; }

// A childless node at the origin below `parent`; addChild enters it into
// the parent's slots.
SkeletonNode* makeChild(SkeletonNode* parent) { return new SkeletonNode{new Vec3{0.0f, 0.0f, 0.0f}, parent, {}, 0}; }

// Called by the skeleton generator; a full node is left as it is.
SkeletonNode* addChild(SkeletonNode* node) {
  if (node->childCount >= maxChildren) return nullptr;
  SkeletonNode* child = makeChild(node);
  node->child[node->childCount] = child;
  node->childCount += 1;
  return child;
}

// Frees the subtrees below `node` and its position; the caller frees the
// node record. Recursion is safe: a tree is at most a few dozen nodes deep.
// Called when an entity, the player or a reached goal is freed.
void destroySkeleton(SkeletonNode* node) {
  for (int i = 0; i < node->childCount; ++i) {
    SkeletonNode* child = node->child[i];
    if (child == nullptr) continue;
    destroySkeleton(child);
    delete child;
  }
  delete node->pos;
}

// Visits the subtree in pre-order, keeping the K entries nearest by
// Manhattan distance sorted nearest first. The top-level call fills every
// slot with the top node, so only strictly closer nodes ever enter and the
// top fills what is left; a node displaces an entry only when strictly
// closer, so among equals the one visited first stays ahead. pullToSkeleton
// runs this same search over a flattened copy of the tree.
void findNearest(SkeletonNode* node, SkeletonNode** slots, int32_t K, float* distances, float px, float py, float pz,
                 bool first) {
  float d = manhattanDistance(*node->pos, px, py, pz);
  if (first) {
    for (int32_t i = 0; i < K; ++i) {
      slots[i] = node;
      distances[i] = d;
    }
  } else {
    keepNearest(slots, distances, K, node, d);
  }
  for (int i = 0; i < node->childCount; ++i) {
    findNearest(node->child[i], slots, K, distances, px, py, pz, false);
  }
}
