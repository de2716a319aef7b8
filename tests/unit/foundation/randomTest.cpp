#include <gtest/gtest.h>

#include <vector>

#include "random/mtrand.h"
#include "tests/unit/testSupport.h"

static std::vector<uint32_t> draw(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(MTRand_int32::rand32());
  return out;
}

using testSupport::loadNextWords;

// The first five words of seed 5489 are those of the reference mt19937ar
// output; the 10000th, 4123659995, is the check value C++ requires of
// std::mt19937 default-constructed (also seeded 5489).
TEST(MersenneTwister, SeedValueMatchesPublishedReference) {
  MTRand_int32::seedValue(5489u);
  std::vector<uint32_t> first = draw(5);
  EXPECT_EQ(first, (std::vector<uint32_t>{3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}));
  MTRand_int32::seedValue(5489u);
  uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) last = MTRand_int32::rand32();
  EXPECT_EQ(last, 4123659995u);
}

// init_by_array({0x123, 0x234, 0x345, 0x456}) is the key of the reference
// program mt19937ar.c; its output file starts with these five words.
TEST(MersenneTwister, SeedArrayMatchesPublishedReference) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  MTRand_int32 generator(key, 4);
  EXPECT_EQ(draw(5), (std::vector<uint32_t>{1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}));
}

// init_by_array as mt19937ar.c writes it: a fresh init_genrand(19650218),
// then the two mixing loops with their modulo steps. The seeding under test
// starts from a stored copy and wraps by comparisons; the states must agree
// for keys shorter than, as long as and longer than the state, where the
// key index and the state index wrap at different steps.
static std::vector<uint32_t> referenceKeyState(const std::vector<uint32_t>& key) {
  const int n = 624, len = int(key.size());
  std::vector<uint32_t> mt(n);
  mt[0] = 19650218u;
  for (int i = 1; i < n; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + uint32_t(i);
  int i = 1, j = 0;
  for (int k = (n > len ? n : len); k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + uint32_t(j);
    i++;
    j++;
    if (i >= n) {
      mt[0] = mt[n - 1];
      i = 1;
    }
    if (j >= len) j = 0;
  }
  for (int k = n - 1; k; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
    i++;
    if (i >= n) {
      mt[0] = mt[n - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;
  return mt;
}

TEST(MersenneTwister, SeedArrayAgreesWithTheTextbookLoopsForEveryKeyLength) {
  for (int length : {1, 2, 3, 623, 624, 625, 1000, 1249}) {
    std::vector<uint32_t> key(static_cast<size_t>(length));
    for (int k = 0; k < length; ++k) key[size_t(k)] = (2654435761u * uint32_t(k + 1)) ^ uint32_t(length);
    const std::vector<uint32_t> want = referenceKeyState(key);
    for (int repeat = 0; repeat < 2; ++repeat) {  // the stored start state must survive a seeding
      MTRand_int32::seedValue(uint32_t(repeat + 1));
      MTRand_int32::seedArray(key.data(), length);
      EXPECT_EQ(std::vector<uint32_t>(MTRand_int32::state, MTRand_int32::state + MTRand_int32::stateSize), want)
          << "key of " << length << " words, seeding " << repeat + 1;
      EXPECT_EQ(MTRand_int32::position, 624);
    }
  }
}

// Seedings are looked up by key: over a walk of many block corners, there
// and back (more keys than the lookup holds, so slots are overwritten), every
// seeding leaves the textbook state, whether it was worked out or found.
TEST(MersenneTwister, RepeatedKeysSeedTheSameStateAsTheFirstTime) {
  std::vector<std::vector<uint32_t>> keys;
  for (int x = -200; x < 200; x += 10) {
    for (int z = 0; z < 300; z += 10) keys.push_back({uint32_t(x), uint32_t(z), 2u});
  }
  keys.push_back({7u, 7u});
  keys.push_back({7u});
  std::vector<std::vector<uint32_t>> walk(keys);
  walk.insert(walk.end(), keys.rbegin(), keys.rend());
  int mismatches = 0;
  for (const std::vector<uint32_t>& key : walk) {
    MTRand_int32::seedArray(key.data(), int(key.size()));
    mismatches += std::vector<uint32_t>(MTRand_int32::state, MTRand_int32::state + 624) != referenceKeyState(key);
  }
  EXPECT_EQ(mismatches, 0) << "of " << walk.size() << " seedings";
}

// The stream as the start-up objects left it, taken before any test runs:
// global environments are set up after static initialisation and before
// the first test, so no test's seeding or drawing has touched it yet.
struct StartupStream : ::testing::Environment {
  static bool seeded;
  static int position;
  static std::vector<uint32_t> state;
  void SetUp() override {
    seeded = MTRand_int32::seeded;
    position = MTRand_int32::position;
    state.assign(MTRand_int32::state, MTRand_int32::state + MTRand_int32::stateSize);
  }
};
bool StartupStream::seeded = false;
int StartupStream::position = 0;
std::vector<uint32_t> StartupStream::state;
static ::testing::Environment* const startupStream = ::testing::AddGlobalTestEnvironment(new StartupStream);

static std::vector<uint32_t> currentState() {
  return std::vector<uint32_t>(MTRand_int32::state, MTRand_int32::state + MTRand_int32::stateSize);
}

TEST(MersenneTwister, StartupObjectsSeedWithFiveFive) {
  // The keyed object seeded {5, 5}; the default one then found the stream
  // seeded and left it, so it is not the 5489 stream and nothing was drawn.
  EXPECT_TRUE(StartupStream::seeded);
  EXPECT_EQ(StartupStream::position, 624);
  const uint32_t key[2] = {5, 5};
  MTRand_int32::seedArray(key, 2);
  EXPECT_EQ(StartupStream::state, currentState());
  MTRand_int32::seedValue(5489u);
  EXPECT_NE(StartupStream::state, currentState());
}

TEST(MersenneTwister, KeyedSeedingForgetsEverythingBefore) {
  const uint32_t key[3] = {7, 8, 9};
  {
    MTRand_int32 g(key, 3);
  }
  std::vector<uint32_t> reference = draw(700);
  // Disturb the stream through other objects and seedings, then seed again.
  MTRand_int32::seedValue(1);
  draw(1234);
  MTRand other;
  other.randUnit();
  {
    MTRand_int32 g(key, 3);
  }
  EXPECT_EQ(draw(700), reference);
}

TEST(MersenneTwister, CountIsPartOfTheKey) {
  const uint32_t two[2] = {11, 22};
  const uint32_t three[3] = {11, 22, 0};
  MTRand_int32::seedArray(two, 2);
  std::vector<uint32_t> a = draw(4);
  MTRand_int32::seedArray(three, 3);
  EXPECT_NE(draw(4), a);
}

TEST(MersenneTwister, DefaultConstructionAndDestructionLeaveTheStreamAlone) {
  const uint32_t key[2] = {3, 4};
  MTRand_int32::seedArray(key, 2);
  draw(10);
  std::vector<uint32_t> expected = draw(5);
  MTRand_int32::seedArray(key, 2);
  draw(10);
  {
    MTRand_int32 plain;
    MTRand unit;
    MTRand* heap = new MTRand;
    delete heap;
  }
  EXPECT_EQ(draw(5), expected);
}

TEST(MersenneTwister, TwistsOnFirstDrawAndAfter624) {
  MTRand_int32::seedValue(42);
  EXPECT_EQ(MTRand_int32::position, 624);
  MTRand_int32::rand32();
  EXPECT_EQ(MTRand_int32::position, 1);
  draw(623);
  EXPECT_EQ(MTRand_int32::position, 624);
  MTRand_int32::rand32();  // draw 625 twists again
  EXPECT_EQ(MTRand_int32::position, 1);
}

TEST(MersenneTwister, RandUnitIsTheWordTimesTwoToMinus32) {
  MTRand_int32::seedValue(5489u);
  double u = MTRand::randUnit();
  EXPECT_EQ(u, 3499211612.0 * 2.3283064365386963e-10);
  // The two extreme words: 0 maps to 0.0 and the largest word stays below 1.
  loadNextWords({0u, 0xFFFFFFFFu});
  EXPECT_EQ(MTRand::randUnit(), 0.0);
  double top = MTRand::randUnit();
  EXPECT_EQ(top, 1.0 - 1.0 / 4294967296.0);
  EXPECT_LT(top, 1.0);
  MTRand_int32::seedValue(99);
  for (int i = 0; i < 20000; ++i) {
    double v = MTRand::randUnit();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(MersenneTwister, DefaultConstructionSeedsOnlyAnUnseededStream) {
  // As at process start, before any object exists: the first default object
  // seeds with 5489, and a later one leaves the stream where it is.
  MTRand_int32::seedValue(1);
  MTRand_int32::seeded = false;
  {
    MTRand first;
  }
  EXPECT_TRUE(MTRand_int32::seeded);
  EXPECT_EQ(MTRand_int32::rand32(), 3499211612u);
  {
    MTRand_int32 second;
  }
  EXPECT_EQ(MTRand_int32::rand32(), 581869302u);
}
