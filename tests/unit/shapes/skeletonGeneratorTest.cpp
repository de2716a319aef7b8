#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "random/mtrand.h"
#include "shapes/skeleton.h"
#include "shapes/skeletonGenerator.h"

struct NodeState {
  const SkeletonNode* node;
  const SkeletonNode* parent;
  float x, y, z;
  bool operator==(const NodeState& o) const {
    // Bit for bit: a -0 written where a 0 was is a change.
    return node == o.node && parent == o.parent && std::memcmp(&x, &o.x, sizeof x) == 0 &&
           std::memcmp(&y, &o.y, sizeof y) == 0 && std::memcmp(&z, &o.z, sizeof z) == 0;
  }
};

static void collect(const SkeletonNode* n, std::vector<NodeState>* out) {
  out->push_back(NodeState{n, n->parent, n->pos->x, n->pos->y, n->pos->z});
  for (int i = 0; i < n->childCount; ++i) collect(n->child[i], out);
}

static std::vector<NodeState> snapshot(const SkeletonNode* top) {
  std::vector<NodeState> out;
  collect(top, &out);
  return out;
}

static void freeTree(SkeletonNode* top) {
  destroySkeleton(top);
  delete top;
}

static void record(const SkeletonWalkStep* step, void* context) {
  static_cast<std::vector<SkeletonWalkStep>*>(context)->push_back(*step);
}

static std::vector<SkeletonWalkStep> trace(int32_t a, int32_t b, uint32_t base, uint32_t range, float scale,
                                           SkeletonNode** top) {
  std::vector<SkeletonWalkStep> steps;
  *top = generateSkeleton(a, b, base, range, scale, record, &steps);
  return steps;
}

// The first word of the stream that generateSkeleton(a, b, ...) seeds.
static uint32_t firstDraw(int32_t a, int32_t b) {
  MTRand_int32::seedArray(std::vector<uint32_t>{uint32_t(a) + 10000u, uint32_t(b) + 10000u}.data(), 2);
  return MTRand_int32::rand32();
}

static bool takesStep(const SkeletonWalkStep& s) {
  return s.applied && (s.operation == 0 || s.operation == 1 || s.operation == 3 || s.operation == 6);
}

static const float shrink = float(0.9);

TEST(SkeletonGenerator, PlayerDefaultShapeWorkedExample) {
  uint32_t r0 = firstDraw(1008, 1008);
  ASSERT_EQ(r0 % 10, 9u);
  ASSERT_EQ(r0 % 8, 5u);

  SkeletonNode* top = nullptr;
  std::vector<SkeletonWalkStep> steps = trace(1008, 1008, 5, 8, 1.5f, &top);
  const uint32_t ops[18] = {2, 1, 5, 3, 0, 1, 4, 1, 6, 4, 1, 5, 2, 0, 0, 3, 6, 1};
  ASSERT_EQ(steps.size(), 18u);
  for (int i = 0; i < 18; ++i) {
    int iteration = i + 1;
    bool skipped = iteration <= 3 || iteration == 7 || iteration == 12 || iteration == 17;
    EXPECT_EQ(steps[i].operation, ops[i]) << iteration;
    EXPECT_EQ(steps[i].applied, !skipped) << iteration;
  }
  // 21.0 and 10 at the start; the step shrinks before every iteration's draws.
  EXPECT_EQ(steps[0].stepsLeft, 10u);
  EXPECT_EQ(steps[0].stepLength, float(21.0 * shrink));
  for (int i = 1; i < 18; ++i) {
    EXPECT_EQ(steps[i].stepLength, float(double(steps[i - 1].stepLength) * shrink)) << i + 1;
    EXPECT_EQ(steps[i].stepsLeft, steps[i - 1].stepsLeft - (takesStep(steps[i - 1]) ? 1u : 0u)) << i + 1;
  }
  EXPECT_EQ(steps[17].stepsLeft, 1u);
  EXPECT_TRUE(takesStep(steps[17]));

  const SkeletonNode* firstRoot = steps[0].top;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(steps[i].top, i < 8 ? firstRoot : top) << i + 1;
  std::vector<NodeState> nodes = snapshot(top);
  EXPECT_EQ(nodes.size(), 11u);
  EXPECT_EQ(top->parent, nullptr);
  EXPECT_EQ(top->pos->x, 0.0f);
  EXPECT_TRUE(top->pos->y != 0.0f || top->pos->z != 0.0f);
  ASSERT_EQ(top->childCount, 1);
  EXPECT_EQ(top->child[0], firstRoot);
  EXPECT_EQ(firstRoot->parent, top);
  EXPECT_EQ(firstRoot->pos->x, 0.0f);
  EXPECT_EQ(firstRoot->pos->y, 0.0f);
  EXPECT_EQ(firstRoot->pos->z, 0.0f);
  freeTree(top);
}

// The player's default tree node by node, in pre-order with its depth. The
// positions were worked out apart from this code, by replaying the walk over
// a separate MT19937 with every float rounding done by hand: the top at the
// half position of iteration 9, the first root below it with six children,
// two of which have children of their own.
TEST(SkeletonGenerator, PlayerDefaultShapeWholeTree) {
  const struct {
    int depth;
    float x, y, z;
  } expected[11] = {
      {0, 0.0f, 0x1.6cb344p+0f, -0x1.121456p+1f}, {1, 0.0f, 0.0f, 0.0f},
      {2, 0.0f, 0x1.484974p+1f, 0x1.0fec52p+2f},  {2, 0x1.24bdeap+1f, 0.0f, 0x1.b7fa5ep+1f},
      {3, 0x1.f2160cp+1f, 0.0f, -0x1.bb9ebap+2f}, {3, 0.0f, -0x1.1cd6bep+0f, -0x1.101072p+3f},
      {2, -0x1.942bep+0f, 0.0f, 0x1.750d08p-2f},  {2, -0x1.ba9978p+1f, -0x1.d00466p+0f, 0.0f},
      {2, 0x1.189cc8p+0f, 0.0f, -0x1.5025ccp+0f}, {2, -0x1.db43cap+0f, 0.0f, 0x1.788d98p-2f},
      {3, -0x1.54dec8p+1f, 0.0f, 0x1.11279ap+1f},
  };
  SkeletonNode* top = generateSkeleton(1008, 1008, 5, 8, 1.5f);
  std::vector<NodeState> nodes = snapshot(top);
  ASSERT_EQ(nodes.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    int depth = 0;
    for (const SkeletonNode* p = nodes[i].parent; p != nullptr; p = p->parent) ++depth;
    EXPECT_EQ(depth, expected[i].depth) << "node " << i;
    EXPECT_EQ(nodes[i].x, expected[i].x) << "node " << i;
    EXPECT_EQ(nodes[i].y, expected[i].y) << "node " << i;
    EXPECT_EQ(nodes[i].z, expected[i].z) << "node " << i;
  }
  freeTree(top);
}

TEST(SkeletonGenerator, StartValuesComeFromTheFirstDraw) {
  const struct {
    int32_t a, b;
    uint32_t base, range;
    float scale;
  } table[] = {{1008, 1008, 5, 8, 1.5f},
               {0, 0, 15, 8, 2.0f},
               {-1, -10000, 6, 5, 1.0f},
               {2000, 98000, 1, 1, 1.0f},
               {-2147483647 - 1, 2147483647, 3, 1000, 0.25f}};
  for (const auto& row : table) {
    uint32_t r0 = firstDraw(row.a, row.b);
    SkeletonNode* top = nullptr;
    MTRand_int32::seedValue(77);  // whatever came before must not matter
    std::vector<SkeletonWalkStep> steps = trace(row.a, row.b, row.base, row.range, row.scale, &top);
    ASSERT_FALSE(steps.empty()) << row.a;
    EXPECT_EQ(steps[0].stepsLeft, row.base + r0 % row.range) << row.a;
    float start = float(double(r0 % 10 + 5) * row.scale);
    EXPECT_EQ(steps[0].stepLength, float(double(start) * shrink)) << row.a;
    freeTree(top);
  }
}

TEST(SkeletonGenerator, NoStepsGivesTheBareRoot) {
  SkeletonNode* top = nullptr;
  std::vector<SkeletonWalkStep> steps = trace(5, 6, 0, 1, 1.0f, &top);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(top->childCount, 0);
  EXPECT_EQ(top->parent, nullptr);
  EXPECT_EQ(top->pos->x, 0.0f);
  EXPECT_EQ(top->pos->y, 0.0f);
  EXPECT_EQ(top->pos->z, 0.0f);
  freeTree(top);
}

TEST(SkeletonGenerator, EightDrawsPerIterationWhateverTheOperation) {
  const int32_t seeds[] = {1008, 0, 37, -5, 123456};
  for (int32_t s : seeds) {
    SkeletonNode* top = nullptr;
    std::vector<SkeletonWalkStep> steps = trace(s, s + 1, 15, 8, 2.0f, &top);
    uint32_t next = MTRand_int32::rand32();
    firstDraw(s, s + 1);
    for (size_t i = 0; i < 8 * steps.size(); ++i) MTRand_int32::rand32();
    EXPECT_EQ(next, MTRand_int32::rand32()) << s;
    freeTree(top);
  }
}

TEST(SkeletonGenerator, OneStepGivesTwoNodes) {
  int aboveRoot = 0;
  int belowRoot = 0;
  for (int32_t s = 0; s < 60; ++s) {
    SkeletonNode* top = nullptr;
    std::vector<SkeletonWalkStep> steps = trace(s, 3 * s, 1, 1, 1.0f, &top);
    std::vector<NodeState> nodes = snapshot(top);
    ASSERT_EQ(nodes.size(), 2u) << s;
    ASSERT_EQ(top->childCount, 1);
    const SkeletonWalkStep& last = steps.back();
    EXPECT_TRUE(last.operation == 0 || last.operation == 3 || last.operation == 6) << s;
    // Either a new top above the root, or the root with one child.
    const SkeletonNode* root = last.operation == 6 ? top->child[0] : top;
    EXPECT_EQ(top->child[0]->parent, top);
    EXPECT_EQ(top->child[0]->childCount, 0);
    if (last.operation == 6) {
      ++aboveRoot;
    } else {
      ++belowRoot;
    }
    EXPECT_EQ(root->pos->x, 0.0f);
    EXPECT_EQ(root->pos->y, 0.0f);
    EXPECT_EQ(root->pos->z, 0.0f);
    freeTree(top);
  }
  EXPECT_GT(aboveRoot, 0);
  EXPECT_GT(belowRoot, 0);
}

// Checks each move of `current` as it happens: the tree keeps growing, so
// "the last child" is only meaningful right after the iteration.
struct MoveWatch {
  const SkeletonNode* before = nullptr;
  int moves[7] = {0, 0, 0, 0, 0, 0, 0};
  int wrong = 0;
};

static const SkeletonNode* expectedCurrent(const SkeletonWalkStep* step, const SkeletonNode* before) {
  if (!step->applied) return before;
  switch (step->operation) {
    case 2:
      return before->child[before->childCount - 1];
    case 4:
      return before->parent;
    case 5:
      // The count of steps left before this iteration picks the child.
      return before->child[step->stepsLeft % before->childCount];
    default:
      return before;
  }
}

static void watchMoves(const SkeletonWalkStep* step, void* context) {
  MoveWatch* w = static_cast<MoveWatch*>(context);
  if (w->before != nullptr) {
    if (step->applied) w->moves[step->operation] += 1;
    if (step->current != expectedCurrent(step, w->before)) w->wrong += 1;
  }
  w->before = step->current;
}

TEST(SkeletonGenerator, CurrentMovesByTheRules) {
  MoveWatch w;
  for (int32_t s = 0; s < 200; ++s) {
    w.before = nullptr;
    freeTree(generateSkeleton(s, 5 - s, 15, 8, 2.0f, watchMoves, &w));
  }
  EXPECT_EQ(w.wrong, 0);
  for (int op = 0; op < 7; ++op) EXPECT_GT(w.moves[op], 0) << op;
}

// The draws of one iteration replayed from the stream: operation, direction,
// and the full and half positions for the step length of that iteration.
struct Replayed {
  uint32_t operation;
  float full[3];
  float half[3];
};

static std::vector<Replayed> replay(int32_t a, int32_t b, float scale, int iterations) {
  uint32_t r0 = firstDraw(a, b);
  float stepLength = float(double(r0 % 10 + 5) * scale);
  std::vector<Replayed> out;
  for (int i = 0; i < iterations; ++i) {
    stepLength = float(double(stepLength) * shrink);
    Replayed r;
    r.operation = MTRand_int32::rand32() % 7;
    float d[3];
    for (float& c : d) c = float(MTRand::randUnit());
    for (float& c : d) c = (MTRand_int32::rand32() & 1) ? -c : c;
    d[MTRand_int32::rand32() % 3] = 0.0f;
    for (int k = 0; k < 3; ++k) {
      r.full[k] = float(double(d[k]) * stepLength);
      r.half[k] = float(r.full[k] * 0.5);
    }
    out.push_back(r);
  }
  return out;
}

struct WriteWatch {
  std::vector<NodeState> before;
  std::vector<SkeletonWalkStep> steps;
  std::vector<std::vector<NodeState>> written;  // nodes new or moved in each iteration
};

static void watchWrites(const SkeletonWalkStep* step, void* context) {
  WriteWatch* w = static_cast<WriteWatch*>(context);
  if (w->steps.empty()) {
    // Before the first iteration the tree is the bare root at the origin.
    const SkeletonNode* root = step->operation == 6 && step->applied ? step->top->child[0] : step->top;
    w->before = {NodeState{root, nullptr, 0, 0, 0}};
  }
  std::vector<NodeState> after = snapshot(step->top);
  std::vector<NodeState> written;
  for (const NodeState& n : after) {
    bool same = false;
    for (const NodeState& o : w->before) same = same || (o.node == n.node && o == n);
    // A new top's child gains a parent: that is not a write of its position.
    bool reparented = false;
    for (const NodeState& o : w->before) {
      reparented = reparented || (o.node == n.node && o.parent != n.parent && o.x == n.x && o.y == n.y && o.z == n.z);
    }
    if (!same && !reparented) written.push_back(n);
  }
  w->before = after;
  w->steps.push_back(*step);
  w->written.push_back(written);
}

static bool at(const NodeState& n, const float p[3]) { return n.x == p[0] && n.y == p[1] && n.z == p[2]; }

TEST(SkeletonGenerator, PositionsAreFullOrHalfStepsOfTheirIteration) {
  for (int32_t s = 0; s < 100; ++s) {
    WriteWatch w;
    SkeletonNode* top = generateSkeleton(s, 2 * s, 15, 8, 2.0f, watchWrites, &w);
    std::vector<Replayed> r = replay(s, 2 * s, 2.0f, int(w.steps.size()));
    for (size_t i = 0; i < w.steps.size(); ++i) {
      const SkeletonWalkStep& step = w.steps[i];
      ASSERT_EQ(step.operation, r[i].operation) << s << " iteration " << i + 1;
      size_t written = w.written[i].size();
      if (!takesStep(step)) {
        EXPECT_EQ(written, 0u) << s << " iteration " << i + 1;
        continue;
      }
      ASSERT_EQ(written, 1u) << s << " iteration " << i + 1;
      const NodeState& n = w.written[i].back();
      bool half = step.operation == 3 || step.operation == 6;
      EXPECT_TRUE(at(n, half ? r[i].half : r[i].full)) << s << " iteration " << i + 1;
      if (step.operation == 6) {
        EXPECT_EQ(n.node, step.top);
      }
    }
    freeTree(top);
  }
}

TEST(SkeletonGenerator, NodesLieOnAPlaneThroughTwoAxesWithinTheFirstStep) {
  for (int32_t s = 0; s < 40; ++s) {
    uint32_t r0 = firstDraw(s, -s);
    double bound = float(float(double(r0 % 10 + 5) * 2.0) * shrink);
    SkeletonNode* top = generateSkeleton(s, -s, 15, 8, 2.0f);
    for (const NodeState& n : snapshot(top)) {
      EXPECT_TRUE(n.x == 0.0f || n.y == 0.0f || n.z == 0.0f) << s;
      EXPECT_LE(std::fabs(n.x), bound) << s;
      EXPECT_LE(std::fabs(n.y), bound) << s;
      EXPECT_LE(std::fabs(n.z), bound) << s;
    }
    freeTree(top);
  }
}

TEST(SkeletonGenerator, SameArgumentsSameTreeWhateverCameBefore) {
  SkeletonNode* first = generateSkeleton(2000, 46000, 15, 8, 2.0f);
  std::vector<NodeState> a = snapshot(first);
  const uint32_t other[3] = {9, 9, 9};
  MTRand_int32 reseed(other, 3);
  for (int i = 0; i < 1000; ++i) MTRand::randUnit();
  SkeletonNode* second = generateSkeleton(2000, 46000, 15, 8, 2.0f);
  std::vector<NodeState> b = snapshot(second);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a[i].x, &b[i].x, 3 * sizeof(float)), 0) << i;
    EXPECT_EQ(a[i].parent == nullptr, b[i].parent == nullptr) << i;
  }
  freeTree(first);
  freeTree(second);
}

// Follows long walks and compares the tree after each iteration with the
// tree after the one before, where an operation meets a full node.
struct FullNodeWatch {
  std::vector<NodeState> before;
  const SkeletonWalkStep* previous = nullptr;
  SkeletonWalkStep last;
  int seen[4] = {0, 0, 0, 0};  // by operation: 0 and 1 adding no node, 3 not applying
  int wrong = 0;               // of those, the ones that changed the wrong thing
  int badSteps = 0;            // iterations whose stepsLeft did not follow the one before
};

// The one node whose position changed, or none when not exactly one did.
static const SkeletonNode* onlyMoved(const std::vector<NodeState>& before, const std::vector<NodeState>& after) {
  const SkeletonNode* moved = nullptr;
  int count = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    moved = after[i].node;
    count += 1;
  }
  return count == 1 ? moved : nullptr;
}

static void compareWithBefore(FullNodeWatch* w, const SkeletonWalkStep* step, const std::vector<NodeState>& after) {
  const SkeletonNode* cur = step->current;
  bool grew = after.size() != w->before.size();
  if (step->operation == 3 && !step->applied) {
    w->seen[3] += 1;
    if (!(after == w->before)) w->wrong += 1;
  } else if (step->operation == 0 && !grew) {
    w->seen[0] += 1;
    if (onlyMoved(w->before, after) != cur->child[maxChildren - 1]) w->wrong += 1;
  } else if (step->operation == 1 && step->applied && !grew) {
    w->seen[1] += 1;
    const SkeletonNode* t = cur->child[cur->childCount - 1];
    if (onlyMoved(w->before, after) != t->child[maxChildren - 1]) w->wrong += 1;
  }
}

static void watchFullNodes(const SkeletonWalkStep* step, void* context) {
  FullNodeWatch* w = static_cast<FullNodeWatch*>(context);
  std::vector<NodeState> after = snapshot(step->top);
  // The first iteration has nothing to compare with, and no node is full yet.
  if (w->previous != nullptr) {
    compareWithBefore(w, step, after);
    if (step->stepsLeft != w->last.stepsLeft - (takesStep(w->last) ? 1u : 0u)) w->badSteps += 1;
  }
  w->before = after;
  w->last = *step;
  w->previous = &w->last;
}

TEST(SkeletonGenerator, FullNodes) {
  // Operation 3 on a full node adds nothing, writes nothing and takes no
  // step; operations 0 and 1 rewrite the full node's last child and step.
  FullNodeWatch w;
  for (int32_t s = 0; s < 3000 && (w.seen[0] == 0 || w.seen[1] == 0 || w.seen[3] == 0); ++s) {
    w.previous = nullptr;
    freeTree(generateSkeleton(s, s, 200, 1, 1.0f, watchFullNodes, &w));
  }
  EXPECT_GT(w.seen[0], 0);
  EXPECT_GT(w.seen[1], 0);
  EXPECT_GT(w.seen[3], 0);
  EXPECT_EQ(w.wrong, 0);
  EXPECT_EQ(w.badSteps, 0);
}

TEST(SkeletonGenerator, BuildAndFreeManyTimes) {
  for (int round = 0; round < 200; ++round) {
    SkeletonNode* top = generateSkeleton(round, round * 7, 15, 8, 2.0f);
    std::vector<NodeState> nodes = snapshot(top);
    EXPECT_GE(nodes.size(), 2u);
    EXPECT_LE(nodes.size(), 23u);  // the root and at most one node per step, of at most 22
    freeTree(top);
  }
}
