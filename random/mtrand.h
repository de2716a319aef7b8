// The one pseudo-random stream of the game: 32-bit Mersenne Twister MT19937
// (Matsumoto and Nishimura, 1998) with its published seeding and tempering.
//
// The generator state is class-static: every object shares it. Constructing
// an MTRand_int32 from a key re-seeds the whole process's stream; drawing
// through any object advances that same stream. World generators rely on
// this: they seed from coordinates right before drawing, so a place always
// gets the same terrain, shape and colours.
#pragma once

#include <cstdint>

class MTRand_int32 {
public:
  static const int stateSize = 624;  // words of the state vector

  // Seeds from a key of `count` (>= 1) words and marks the stream seeded.
  MTRand_int32(const uint32_t* key, int count);
  // Seeds with 5489 only if nothing has seeded the stream yet.
  MTRand_int32();
  virtual ~MTRand_int32();  // leaves the shared state alone

  static void seedValue(uint32_t s);                  // seeding from one word; position = 624
  static void seedArray(const uint32_t* key, int n);  // seeding from a key array; position = 624
  static void mixKey(const uint32_t* key, int n);     // seedArray's own work, never looked up
  static void twist();                                // next state over all 624 words; position = 0

  // Tempered next word of the shared stream.
  static inline uint32_t rand32() {
    if (position == stateSize) twist();
    uint32_t y = state[position++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

  static uint32_t state[stateSize];  // the MT19937 state vector
  static int position;               // 0..624, index of the next word to temper; 624 = used up
  static bool seeded;                // set by every constructor
};

class MTRand : public MTRand_int32 {
public:
  MTRand();  // runs the base default constructor and nothing else
  ~MTRand() override;

  // rand32() scaled by 2^-32: a double in [0, 1), never 1.0.
  static inline double randUnit() { return double(rand32()) * (1.0 / 4294967296.0); }
};

// Constructed before main, in this order: startupGenerator seeds the stream
// with {5, 5}; defaultGenerator then finds it seeded and leaves it.
extern MTRand_int32 startupGenerator;
extern MTRand defaultGenerator;
