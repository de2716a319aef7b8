// Grows the random skeleton of one blob from two seed words.
#pragma once

#include <cstdint>

struct SkeletonNode;

// Re-seeds the stream with {seedA + 10000, seedB + 10000} and walks
// baseSteps + (r0 mod stepRange) steps. Returns the top node; the caller owns the tree.
SkeletonNode* generateSkeleton(int32_t seedA, int32_t seedB, uint32_t baseSteps, uint32_t stepRange, float scale);

// What one iteration of the walk did, reported to an observer after it.
struct SkeletonWalkStep {
  uint32_t operation;           // 0..6
  bool applied;                 // false when the operation's condition did not hold
  float stepLength;             // after this iteration's shrink
  uint32_t stepsLeft;           // before this iteration
  const SkeletonNode* current;  // after this iteration
  const SkeletonNode* top;      // after this iteration
};
typedef void (*SkeletonWalkObserver)(const SkeletonWalkStep* step, void* context);

// The same walk, calling `observer` (when not null) after every iteration.
SkeletonNode* generateSkeleton(int32_t seedA, int32_t seedB, uint32_t baseSteps, uint32_t stepRange, float scale,
                               SkeletonWalkObserver observer, void* context);
