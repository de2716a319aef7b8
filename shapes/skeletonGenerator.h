// Grows the random skeleton of one blob from two seed words.
#pragma once

#include <cstdint>

struct SkeletonNode;

// Re-seeds the stream with {seedA + 10000, seedB + 10000} and walks
// baseSteps + (r0 mod stepRange) steps. Returns the top node; the caller owns the tree.
SkeletonNode* generateSkeleton(int32_t seedA, int32_t seedB, uint32_t baseSteps,
                               uint32_t stepRange, float scale);
