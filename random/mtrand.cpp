#include "random/mtrand.h"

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

void MTRand_int32::seedArray(const uint32_t* key, int n) {
  seedValue(19650218u);
  int i = 1;
  int j = 0;
  for (int k = (stateSize > n ? stateSize : n); k > 0; --k) {
    state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + key[j] + uint32_t(j);
    ++i;
    j = (j + 1) % n;
    if (i >= stateSize) {
      state[0] = state[stateSize - 1];
      i = 1;
    }
  }
  for (int k = stateSize - 1; k > 0; --k) {
    state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
    ++i;
    if (i >= stateSize) {
      state[0] = state[stateSize - 1];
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
