#include "shapes/skeletonGenerator.h"

#include "random/mtrand.h"
#include "shapes/skeleton.h"

// The walk shrinks its step by this single-precision factor every iteration.
static const float stepShrink = float(0.9);

enum WalkResult { walkSkipped, walkMoved, walkStepped };

struct Walk {
  SkeletonNode* current;
  SkeletonNode* top;
};

static inline void place(SkeletonNode* node, const float p[3]) {
  node->pos->x = p[0];
  node->pos->y = p[1];
  node->pos->z = p[2];
}

static inline SkeletonNode* lastChild(SkeletonNode* node) { return node->child[node->childCount - 1]; }

// Adds a new top above the current top, at the half position.
static WalkResult growTop(Walk* walk, const float half[3]) {
  if (walk->current->parent != nullptr) return walkSkipped;
  SkeletonNode* n = makeRoot(half[0], half[1], half[2]);
  walk->current->parent = n;
  n->child[0] = walk->current;
  n->childCount = 1;
  walk->top = n;
  return walkStepped;
}

// One operation of the walk. A full node keeps its last child's slot busy:
// operations 0 and 1 then move that child instead of adding one. Operation 3
// on a full node adds nothing, writes no position and takes no step, like
// every other operation whose condition fails: only its draws are spent.
static WalkResult applyOperation(uint32_t operation, Walk* walk, const float full[3], const float half[3],
                                 uint32_t stepsLeft) {
  SkeletonNode* cur = walk->current;
  switch (operation) {
    case 0:
      addChild(cur);
      place(lastChild(cur), full);
      return walkStepped;
    case 1:
      if (cur->childCount == 0) return walkSkipped;
      addChild(lastChild(cur));
      place(lastChild(lastChild(cur)), full);
      return walkStepped;
    case 2:
      if (cur->childCount == 0) return walkSkipped;
      walk->current = lastChild(cur);
      return walkMoved;
    case 3: {
      SkeletonNode* child = addChild(cur);
      if (child == nullptr) return walkSkipped;
      place(child, half);
      return walkStepped;
    }
    case 4:
      if (cur->parent == nullptr) return walkSkipped;
      walk->current = cur->parent;
      return walkMoved;
    case 5:
      if (cur->childCount < 2) return walkSkipped;
      walk->current = cur->child[stepsLeft % cur->childCount];
      return walkMoved;
    default:
      return growTop(walk, half);
  }
}

// Direction of one iteration: three unit draws, three sign draws, one draw
// for the axis set to zero. Always seven draws, whatever the operation.
static void drawDirection(MTRand& units, float d[3]) {
  for (int i = 0; i < 3; ++i) d[i] = float(units.randUnit());
  for (int i = 0; i < 3; ++i) {
    if (units.rand32() & 1u) d[i] = -d[i];
  }
  d[units.rand32() % 3u] = 0.0f;
}

SkeletonNode* generateSkeleton(int32_t seedA, int32_t seedB, uint32_t baseSteps, uint32_t stepRange, float scale) {
  return generateSkeleton(seedA, seedB, baseSteps, stepRange, scale, nullptr, nullptr);
}

// Seeds the shared stream from the two seeds, then walks over the growing
// tree, adding nodes at absolute positions around the origin at shrinking
// distances. Eight draws per iteration in a fixed order, so the seeds alone
// decide the shape. Called by the player and entity builders.
SkeletonNode* generateSkeleton(int32_t seedA, int32_t seedB, uint32_t baseSteps, uint32_t stepRange, float scale,
                               SkeletonWalkObserver observer, void* context) {
  const uint32_t key[2] = {uint32_t(seedA) + 10000u, uint32_t(seedB) + 10000u};
  MTRand_int32 seeder(key, 2);
  MTRand units;  // the stream is seeded now: this one only draws doubles from it
  uint32_t r0 = seeder.rand32();
  float stepLength = float(double(r0 % 10u + 5u) * scale);
  uint32_t stepsLeft = baseSteps + r0 % stepRange;
  Walk walk{makeRoot(0.0f, 0.0f, 0.0f), nullptr};
  walk.top = walk.current;
  while (stepsLeft > 0) {
    stepLength = float(double(stepLength) * stepShrink);
    uint32_t operation = seeder.rand32() % 7u;
    float d[3];
    drawDirection(units, d);
    float full[3];
    float half[3];
    for (int i = 0; i < 3; ++i) {
      full[i] = float(double(d[i]) * stepLength);
      half[i] = float(double(d[i]) * stepLength * 0.5);
    }
    WalkResult result = applyOperation(operation, &walk, full, half, stepsLeft);
    if (observer != nullptr) {
      SkeletonWalkStep step{operation, result != walkSkipped, stepLength, stepsLeft, walk.current, walk.top};
      observer(&step, context);
    }
    if (result == walkStepped) stepsLeft -= 1;
  }
  return walk.top;
}
