#include <gtest/gtest.h>

#include <vector>

#include "input/commandQueue.h"

static std::vector<int32_t> types(const CommandQueue* q) {
  std::vector<int32_t> out;
  for (const Command* c = q->next; c != nullptr; c = c->next) out.push_back(c->type);
  return out;
}

static int argCount(const Command* c) {
  int n = 0;
  for (const CommandArg* a = c->args; a != nullptr; a = a->next) ++n;
  return n;
}

TEST(CommandQueue, EmptyQueueWalksToNothingAndClearsCleanly) {
  CommandQueue* q = newCommandQueue();
  EXPECT_EQ(q->next, nullptr);
  EXPECT_EQ(q->tail, q);
  EXPECT_EQ(q->args, nullptr);
  clear(q);
  EXPECT_EQ(q->next, nullptr);
  EXPECT_EQ(q->tail, q);
  pushInts(q, InKeyLeft, 0);
  EXPECT_EQ(types(q), std::vector<int32_t>{InKeyLeft});
  clear(q);
  delete q;
}

TEST(CommandQueue, PushesKeepOrderAndValues) {
  CommandQueue* q = newCommandQueue();
  pushInts(q, InMouseMove, 2, -3, 7);
  pushFloats(q, ActImpulseX, 1, 0.1);
  pushInts(q, InKeyEscape, 0);
  EXPECT_EQ(types(q), (std::vector<int32_t>{InMouseMove, ActImpulseX, InKeyEscape}));
  const Command* move = q->next;
  ASSERT_EQ(argCount(move), 2);
  EXPECT_EQ(move->args->intValue, -3);
  EXPECT_EQ(move->args->next->intValue, 7);
  EXPECT_EQ(move->args->tail, move->args->next);
  EXPECT_EQ(move->next->args->floatValue, 0.1f);  // rounded to single precision
  EXPECT_EQ(argCount(move->next->next), 0);
  EXPECT_EQ(q->tail, move->next->next);
  clear(q);
  delete q;
}

TEST(CommandQueue, FormattedPushReadsOnlyItsLetters) {
  CommandQueue* q = newCommandQueue();
  pushFormatted(q, ActSmoothTerrain, "fiii", 4, 2.0, 3, -1, -1);
  const Command* c = q->next;
  ASSERT_EQ(argCount(c), 4);
  EXPECT_EQ(c->args->floatValue, 2.0f);
  EXPECT_EQ(c->args->next->intValue, 3);
  EXPECT_EQ(c->args->next->next->intValue, -1);
  EXPECT_EQ(c->args->next->next->next->intValue, -1);

  // 'x' uses up a letter but takes no value: the 5 goes to the 'i'.
  pushFormatted(q, ActRaiseTerrain, "xi", 2, 5);
  ASSERT_EQ(argCount(c->next), 1);
  EXPECT_EQ(c->next->args->intValue, 5);
  // Only the first `count` letters are read.
  pushFormatted(q, ActRaiseTerrain, "fi", 1, -2.0);
  ASSERT_EQ(argCount(c->next->next), 1);
  EXPECT_EQ(c->next->next->args->floatValue, -2.0f);
  // A count past the end of the format stops at its NUL: the 'i' stored
  // after it is not a letter of the format and takes no value.
  const char shortFormat[] = {'f', '\0', 'i', '\0'};
  pushFormatted(q, ActRaiseTerrain, shortFormat, 3, 2.0, 7);
  ASSERT_EQ(argCount(c->next->next->next), 1);
  EXPECT_EQ(c->next->next->next->args->floatValue, 2.0f);
  clear(q);
  delete q;
}

TEST(CommandQueue, CommandsAfterClearStartAFreshList) {
  CommandQueue* q = newCommandQueue();
  for (int i = 0; i < 50; ++i) pushInts(q, InKeyUp, 2, i, i);
  clear(q);
  pushInts(q, InRightClick, 0);
  ASSERT_NE(q->next, nullptr);
  EXPECT_EQ(q->next->type, InRightClick);
  EXPECT_EQ(q->next->next, nullptr);
  EXPECT_EQ(q->tail, q->next);
  clear(q);
  delete q;
}
