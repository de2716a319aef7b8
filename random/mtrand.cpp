#include "random/mtrand.h"

#include <cstring>

uint32_t MTRand_int32::state[MTRand_int32::stateSize];
int MTRand_int32::position = MTRand_int32::stateSize;
bool MTRand_int32::seeded = false;

MTRand_int32::MTRand_int32(const uint32_t* key, int count) {
  seedArray(key, count);
  seeded = true;
}

MTRand_int32::MTRand_int32() {
  if (!seeded) seedValue(5489u);
  seeded = true;
}

MTRand_int32::~MTRand_int32() {}

MTRand::MTRand() : MTRand_int32() {}

MTRand::~MTRand() {}

void MTRand_int32::seedValue(uint32_t s) {
  state[0] = s;
  for (int i = 1; i < stateSize; ++i) {
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + uint32_t(i);
  }
  position = stateSize;
}

// The state seedValue(19650218) leaves: every key seeding starts from it.
// Worked out once, on the first seeding, and copied from then on.
static const uint32_t* keySeedingStart() {
  static uint32_t start[MTRand_int32::stateSize];
  static const bool ready = [] {
    MTRand_int32::seedValue(19650218u);
    std::memcpy(start, MTRand_int32::state, sizeof start);
    return true;
  }();
  (void)ready;
  return start;
}

// States that key seeding has produced, by key. The world seeds from
// coordinates, and walking on by one sector seeds nine blocks in ten with the
// same keys as the rebuild before, so a seeding is looked up before it is
// worked out. Direct-mapped: a key overwrites whatever shared its slot. A hit
// copies the very state the seeding would compute.
const int seedCacheSlots = 1024;  // slots of the cache (2.5 MB); a rebuild seeds about 220 keys
const int seedCacheKeyWords = 3;  // longer keys are not kept

namespace {
// Left to zero initialisation, so that a slot's memory is only touched once
// a key lands in it.
struct SeededState {
  int count;  // words of the key; 0 = an empty slot
  uint32_t key[seedCacheKeyWords];
  uint32_t state[MTRand_int32::stateSize];
};
SeededState seedCache[seedCacheSlots];
}  // namespace

static SeededState& seedCacheSlot(const uint32_t* key, int n) {
  uint32_t h = 2166136261u ^ uint32_t(n);
  for (int k = 0; k < n; ++k) {
    h ^= key[k];
    h *= 0x9E3779B1u;
    h ^= h >> 15;
  }
  return seedCache[h % uint32_t(seedCacheSlots)];
}

static bool sameKey(const SeededState& slot, const uint32_t* key, int n) {
  if (slot.count != n) return false;
  for (int k = 0; k < n; ++k) {
    if (slot.key[k] != key[k]) return false;
  }
  return true;
}

// The published key seeding, word for word. Both mixing loops are one long
// chain (each word needs the one just written), so the word before is kept
// in a register rather than read back from the state, and the indices wrap
// by a compare instead of a division.
void MTRand_int32::seedArray(const uint32_t* key, int n) {
  SeededState* slot = n <= seedCacheKeyWords ? &seedCacheSlot(key, n) : nullptr;
  if (slot != nullptr && sameKey(*slot, key, n)) {
    std::memcpy(state, slot->state, sizeof state);
    position = stateSize;
    return;
  }
  mixKey(key, n);
  if (slot != nullptr) {
    slot->count = n;
    for (int k = 0; k < n; ++k) slot->key[k] = key[k];
    std::memcpy(slot->state, state, sizeof state);
  }
}

void MTRand_int32::mixKey(const uint32_t* key, int n) {
  std::memcpy(state, keySeedingStart(), sizeof state);
  int i = 1;
  int j = 0;
  uint32_t previous = state[0];
  for (int k = (stateSize > n ? stateSize : n); k > 0; --k) {
    previous = (state[i] ^ ((previous ^ (previous >> 30)) * 1664525u)) + key[j] + uint32_t(j);
    state[i] = previous;
    ++i;
    if (++j == n) j = 0;
    if (i == stateSize) {
      state[0] = previous;
      i = 1;
    }
  }
  for (int k = stateSize - 1; k > 0; --k) {
    previous = (state[i] ^ ((previous ^ (previous >> 30)) * 1566083941u)) - uint32_t(i);
    state[i] = previous;
    ++i;
    if (i == stateSize) {
      state[0] = previous;
      i = 1;
    }
  }
  state[0] = 0x80000000u;
  position = stateSize;
}

// One word of the next state: upper bit of a, lower 31 bits of b, mixed
// with the word m places on.
static inline uint32_t twistWord(uint32_t m, uint32_t a, uint32_t b) {
  uint32_t y = (a & 0x80000000u) | (b & 0x7FFFFFFFu);
  return m ^ (y >> 1) ^ ((b & 1u) ? 0x9908B0DFu : 0u);
}

void MTRand_int32::twist() {
  const int n = stateSize;
  const int m = 397;
  int i = 0;
  for (; i < n - m; ++i) state[i] = twistWord(state[i + m], state[i], state[i + 1]);
  for (; i < n - 1; ++i) state[i] = twistWord(state[i + m - n], state[i], state[i + 1]);
  state[n - 1] = twistWord(state[m - 1], state[n - 1], state[0]);
  position = 0;
}

static const uint32_t startupKey[2] = {5u, 5u};
MTRand_int32 startupGenerator(startupKey, 2);
MTRand defaultGenerator;
