// Turning the cube into a blob: subdivision, spherizing, pulling toward a skeleton.
#pragma once

#include <cstdint>

struct Mesh;
struct SkeletonNode;

// Splits each quad present at the call into four; new vertices are never merged.
void subdivideQuads(Mesh* mesh);
// Pushes every vertex not at the origin onto the sphere of `radius`.
void spherize(Mesh* mesh, float radius);
// Moves every vertex halfway toward each of its K nearest skeleton nodes in
// turn (nearest first), then doubles its y. K >= 1; skeleton is the top node.
void pullToSkeleton(Mesh* mesh, int32_t K, SkeletonNode* skeleton);
