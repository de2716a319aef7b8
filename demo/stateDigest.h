// A 64-bit digest of everything the world consists of, to tell two runs apart.
#pragma once

#include <cstdint>

// FNV-1a over the cells, the edit store, the entities with their meshes,
// the player, the camera, the level, the origin and the random stream.
uint64_t worldDigest();
