// Helpers that tests of several areas share: laying down the words the
// shared random stream returns next, and the bits of a float.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "random/mtrand.h"

namespace testSupport {

// The state word that the generator's tempering turns into `word`. Each
// tempering step is a xor with a shifted, masked copy of itself; undone in
// reverse order, each by the fixed-point iteration x = y ^ f(x), which has
// settled once the shift times the rounds covers the 32 bits.
inline uint32_t untemper(uint32_t word) {
  uint32_t y = word;
  uint32_t x = y;
  for (int k = 0; k < 2; ++k) x = y ^ (x >> 18);
  y = x;
  for (int k = 0; k < 3; ++k) x = y ^ ((x << 15) & 0xEFC60000u);
  y = x;
  for (int k = 0; k < 5; ++k) x = y ^ ((x << 7) & 0x9D2C5680u);
  y = x;
  for (int k = 0; k < 3; ++k) x = y ^ (x >> 11);
  return x;
}

// Makes the next draws of the shared stream return `words`, in order, from
// state slot `start` on (the slots before it are left as they are).
inline void loadNextWords(const std::vector<uint32_t>& words, int start = 0) {
  for (size_t k = 0; k < words.size(); ++k) MTRand_int32::state[start + k] = untemper(words[k]);
  MTRand_int32::position = start;
}

inline uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace testSupport
