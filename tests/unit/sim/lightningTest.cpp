// Lightning: the draws it makes and the shake they give. The shared stream
// is loaded so that its next words are chosen by the test.
#include <gtest/gtest.h>

#include <vector>

#include "app/gameState.h"
#include "random/mtrand.h"
#include "sim/lightning.h"
#include "tests/unit/testSupport.h"

namespace {

// Makes the next draws of the stream return `words`, in order.
void loadStream(const std::vector<uint32_t>& words) { testSupport::loadNextWords(words); }

const uint32_t flash = 700 * 12345;          // a multiple of 700
const uint32_t calm = 701;                   // not a multiple of 700
const uint32_t keepSign = 3;                 // odd: no sign flip
const uint32_t flipSign = 8;                 // even: the shake changes sign
const uint32_t half = 0x80000000u;           // randUnit 0.5, a place of 0
const uint32_t threeQuarters = 0xC0000000u;  // randUnit 0.75, a place of 2.5

class Lightning : public ::testing::Test {
protected:
  void SetUp() override {
    shake = 0;
    flashActive = 0;
    flashX = flashZ = 0;
  }
  void TearDown() override { MTRand_int32::seedValue(5489); }
};

TEST_F(Lightning, TheLoadedStreamGivesTheChosenWords) {
  loadStream({flash, calm, 0, 0xFFFFFFFFu, 12345678});
  EXPECT_EQ(MTRand_int32::rand32(), flash);
  EXPECT_EQ(MTRand_int32::rand32(), calm);
  EXPECT_EQ(MTRand_int32::rand32(), 0u);
  EXPECT_EQ(MTRand_int32::rand32(), 0xFFFFFFFFu);
  EXPECT_EQ(MTRand_int32::rand32(), 12345678u);
}

TEST_F(Lightning, AFlashFrameDrawsThreeTimesAndLeavesTheShake) {
  shake = 6;
  loadStream({flash, half, threeQuarters});
  updateLightning();
  EXPECT_EQ(MTRand_int32::position, 3);
  EXPECT_EQ(flashActive, 1);
  EXPECT_EQ(flashZ, 0);  // the first draw goes to z
  EXPECT_EQ(flashX, 2.5f);
  EXPECT_EQ(shake, 6);
}

TEST_F(Lightning, AFlashNeedsTheUnsignedWordToBeAMultipleOf700) {
  // 2^32 mod 700 = 396. Read as a signed int, 4294966900 = 700 * 6135667 would
  // be -396 and give no flash, while 4294966596 (= 2^32 - 700) would be -700
  // and give one; as unsigned words only the first is a multiple of 700.
  const struct {
    uint32_t word;
    bool flashes;
  } cases[] = {
      {0, true}, {700, true}, {699, false}, {701, false}, {4294966900u, true}, {4294966596u, false},
  };
  for (const auto& c : cases) {
    SetUp();
    loadStream({c.word, half, half, calm});
    updateLightning();
    EXPECT_EQ(flashActive, c.flashes ? 1 : 0) << c.word;
    EXPECT_EQ(MTRand_int32::position, c.flashes ? 3 : 2) << c.word;
  }
}

TEST_F(Lightning, TheImpulseArrivesInTheNextFrame) {
  loadStream({flash, half, threeQuarters, calm, keepSign, calm, flipSign, calm, keepSign});
  updateLightning();
  updateLightning();
  EXPECT_EQ(MTRand_int32::position, 5);
  EXPECT_EQ(flashActive, 0);
  EXPECT_EQ(shake, 3.75f);  // (10 - 0 - 2.5 + 0) / 2
  updateLightning();
  EXPECT_EQ(shake, -1.875f);  // flipped, then halved; no new impulse
  updateLightning();
  EXPECT_EQ(shake, -0.9375f);
  EXPECT_EQ(MTRand_int32::position, 9);
}

// The impulse 10 - |flashZ| - |flashX| + shake is summed in double and
// rounded once: from the floats -1.91600001, -1.69200003 and -6.20100021
// it is 0.190999746 (worked in long double), halved 0.095499873. Summed in
// float it would be 0.190999508.
TEST_F(Lightning, TheImpulseIsSummedBeforeItIsRounded) {
  loadStream({calm, keepSign});
  flashActive = 1;
  flashZ = -1.916f;
  flashX = -1.692f;
  shake = -6.201f;
  updateLightning();
  const float impulse = float(10.0L - (long double)1.916f - (long double)1.692f + (long double)-6.201f);
  EXPECT_EQ(impulse, 0.190999746f);
  EXPECT_EQ(shake, impulse / 2);
}

TEST_F(Lightning, ACalmFrameDrawsTwiceWhetherOrNotAFlashWasActive) {
  loadStream({calm, keepSign, calm, flipSign});
  shake = 8;
  updateLightning();
  EXPECT_EQ(MTRand_int32::position, 2);
  EXPECT_EQ(shake, 4);
  flashActive = 1;
  flashX = 5;
  flashZ = -5;
  updateLightning();
  EXPECT_EQ(MTRand_int32::position, 4);
  EXPECT_EQ(shake, -2);  // a flash at the corner gives no impulse: (10 - 5 - 5 + 4), flipped, halved
  EXPECT_EQ(flashActive, 0);
}

TEST_F(Lightning, AFlashOverTheCentreGivesTheLargestImpulse) {
  loadStream({flash, half, half, calm, keepSign});
  updateLightning();
  updateLightning();
  EXPECT_EQ(shake, 5);  // 10, halved
}

TEST_F(Lightning, OfTwoFlashesInARowOnlyTheSecondPushes) {
  // The first flash at the centre would give 10; the second, at (2.5, 2.5), gives 5.
  loadStream({flash, half, half, flash, threeQuarters, threeQuarters, calm, keepSign});
  updateLightning();
  updateLightning();
  EXPECT_EQ(shake, 0);
  EXPECT_EQ(flashActive, 1);
  updateLightning();
  EXPECT_EQ(shake, 2.5f);
}

TEST_F(Lightning, WithoutFlashesTheShakeDecaysTowardZero) {
  shake = 10;
  loadStream(std::vector<uint32_t>(40, calm));
  const float expected[] = {5, 2.5f, 1.25f, 0.625f, 0.3125f};
  for (float value : expected) {
    updateLightning();
    EXPECT_EQ(shake, value);  // calm is odd: no flip
  }
}

}  // namespace
