#include <gtest/gtest.h>

#include <vector>

#include "random/mtrand.h"

static std::vector<uint32_t> draw(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(MTRand_int32::rand32());
  return out;
}

TEST(MersenneTwister, SeedValueMatchesPublishedReference) {
  MTRand_int32::seedValue(5489u);
  std::vector<uint32_t> first = draw(5);
  EXPECT_EQ(first, (std::vector<uint32_t>{3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}));
  MTRand_int32::seedValue(5489u);
  uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) last = MTRand_int32::rand32();
  EXPECT_EQ(last, 4123659995u);
}

TEST(MersenneTwister, SeedArrayMatchesPublishedReference) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  MTRand_int32 generator(key, 4);
  EXPECT_EQ(draw(5), (std::vector<uint32_t>{1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}));
}

TEST(MersenneTwister, StartupObjectsSeedWithFiveFive) {
  // Both start-up objects exist and the stream was seeded by the keyed one.
  EXPECT_TRUE(MTRand_int32::seeded);
  const uint32_t key[2] = {5, 5};
  MTRand_int32::seedArray(key, 2);
  std::vector<uint32_t> expected = draw(3);
  MTRand_int32 again(key, 2);
  EXPECT_EQ(draw(3), expected);
}

TEST(MersenneTwister, KeyedSeedingForgetsEverythingBefore) {
  const uint32_t key[3] = {7, 8, 9};
  { MTRand_int32 g(key, 3); }
  std::vector<uint32_t> reference = draw(700);
  // Disturb the stream through other objects and seedings, then seed again.
  MTRand_int32::seedValue(1);
  draw(1234);
  MTRand other;
  other.randUnit();
  { MTRand_int32 g(key, 3); }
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
  // The largest word maps below 1.
  EXPECT_LT(4294967295.0 * 2.3283064365386963e-10, 1.0);
  MTRand_int32::seedValue(99);
  for (int i = 0; i < 20000; ++i) {
    double v = MTRand::randUnit();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}
