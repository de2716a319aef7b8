#include "demo/stateDigest.h"

#include <cstddef>

#include "app/gameState.h"
#include "random/mtrand.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/terrainMesh.h"

namespace {
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  template <typename T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
};
}  // namespace

static void hashMesh(Fnv& f, const Mesh* m) {
  f.add(m->vertexCount);
  f.add(m->quadCount);
  f.add(m->centroidX);
  f.add(m->centroidZ);
  f.bytes(m->paletteSeed, sizeof m->paletteSeed);
  f.bytes(m->palettes, sizeof m->palettes);
  for (const MeshVertex* v = m->firstVertex; v; v = v->next) {
    f.add(v->x);
    f.add(v->y);
    f.add(v->z);
    f.add(v->paletteIndex);
  }
  for (const MeshQuad* q = m->firstQuad; q; q = q->next) {
    f.add(q->slopeA);
    f.add(q->slopeB);
  }
}

// The edit store, cell by cell in its own order. Every node is hashed as
// the slot it hangs in, once, before what lies below it; every leaf as its
// slot and its bytes. A cell's slots differ from the previous cell's from
// the first node that is new to it on.
namespace {
struct TrieHash {
  Fnv* f;
  int previous[editTrieLevels];
  bool first;
};
}  // namespace

static void hashEditCell(const EditCell& cell, void* context) {
  TrieHash& t = *static_cast<TrieHash*>(context);
  int level = 0;
  if (!t.first) {
    while (level < editTrieLevels - 1 && cell.slots[level] == t.previous[level]) ++level;
  }
  for (int l = level; l < editTrieLevels; ++l) t.f->add(cell.slots[l]);
  t.f->add(*cell.leaf);
  for (int l = 0; l < editTrieLevels; ++l) t.previous[l] = cell.slots[l];
  t.first = false;
}

uint64_t worldDigest() {
  Fnv f;
  f.bytes(terrainCells, sizeof terrainCells);
  f.bytes(placementCells, sizeof placementCells);
  TrieHash trie = {&f, {}, true};
  editStore.forEachLeaf(hashEditCell, &trie);
  for (int i = 0; i < maxEntities; ++i) {
    if (!entities[i]) continue;
    const Entity* e = entities[i];
    f.add(i);
    f.add(e->kind);
    f.add(e->x);
    f.add(e->y);
    f.add(e->z);
    f.add(e->angle);
    hashMesh(f, entityMeshes[i]);
  }
  hashMesh(f, terrainMesh);
  hashMesh(f, playerMesh);
  const float player[] = {playerX, playerZ,      velocityX,    velocityZ, prevPlayerX, prevPlayerZ, heading, cameraX,
                          cameraZ, groundHeight, cameraHeight, spinAngle, shake,       flashX,      flashZ};
  f.bytes(player, sizeof player);
  const int counters[] = {level,           originX,   originZ,   playerShapeSeed,
                          interactionMode, cursorCol, cursorRow, MTRand_int32::position,
                          flashActive};
  f.bytes(counters, sizeof counters);
  f.bytes(MTRand_int32::state, sizeof MTRand_int32::state);
  return f.h;
}
