// Index queue and aggregation forest.
#include <gtest/gtest.h>

#include <vector>

#include "presolve_fixture.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/runtime/detmt.h"

using namespace presolve_test;

namespace {

TEST(IndexQueue, OrderAcrossTheWrapAndFlags) {
  std::vector<int32_t> ring(4), marks(4, 7);
  IndexQueue q;
  mipqueue_init(&q, 4, ring.data(), marks.data(), detmt_dummy_clock());
  // The marks start at 7, so zeros here show that init clears them itself instead of relying on
  // the caller.
  for (int32_t v : marks) EXPECT_EQ(v, 0);
  mipqueue_push(&q, 2);
  mipqueue_push(&q, 0);
  EXPECT_EQ(mipqueue_pop(&q), 2);
  // Head is 1 with index 0 at position 1, so 3, 1 and 2 land at positions 2, 3 and 0 and fill the
  // ring. Index 2 may be queued again because it was popped first.
  for (int32_t v : {3, 1, 2}) mipqueue_push(&q, v);  // wraps
  EXPECT_EQ(q.count, 4);
  // The mark array belongs to the caller and is indexed by queued value, not by ring position. The
  // 2 written here comes back as flag 1 when index 1 is popped; the other entries give 0.
  marks[1] = 2;  // the caller flags a queued index
  int32_t flag = -1;
  std::vector<int32_t> out;
  while (q.count > 0) {
    out.push_back(mipqueue_pop_flagged(&q, &flag));
    EXPECT_EQ(flag, out.back() == 1 ? 1 : 0);
  }
  EXPECT_EQ(out, (std::vector<int32_t>{0, 3, 1, 2}));
  for (int32_t v : marks) EXPECT_EQ(v, 0);
  mipqueue_reset(&q);
  EXPECT_EQ(q.size, 0);
  EXPECT_EQ(q.ring, nullptr);
}

// Queue of size 4 with a, b, c at positions 3, 0, 1 (head 3, count 3).
IndexQueue wrapped(std::vector<int32_t> &ring, std::vector<int32_t> &marks) {
  IndexQueue q;
  mipqueue_init(&q, 4, ring.data(), marks.data(), detmt_dummy_clock());
  // Each push and pop moves the head one place and leaves the queue empty, so three rounds bring
  // the head from 0 to 3.
  for (int k = 0; k < 3; ++k) {
    mipqueue_push(&q, 9);
    marks[9] = 0;
    mipqueue_pop(&q);
  }
  // 10 takes the last slot, 11 and 12 wrap to slots 0 and 1. Marks are indexed by value, so the
  // caller's mark array must reach index 12 although the queue has four slots.
  for (int32_t v : {10, 11, 12}) mipqueue_push(&q, v);
  return q;
}

TEST(IndexQueue, RebindToLargerStorage) {
  struct Case {
    int32_t size;
    std::vector<int32_t> positions;  // of a, b, c
  };
  // Old slots are 3, 0, 1. With size 8 the wrapped entries fit behind the first one, at 4 and 5.
  // With size 5 there is one new slot: 11 goes to 4 and 12 moves from 1 to 0, so the queue still
  // wraps.
  for (const Case &c : {Case{8, {3, 4, 5}}, Case{5, {3, 4, 0}}}) {
    // The ring has eight slots from the start, so rebind gets the same pointer and has to move the
    // entries within overlapping storage.
    std::vector<int32_t> ring(8, -1), marks(16, 0);
    IndexQueue q = wrapped(ring, marks);
    ASSERT_EQ(q.head, 3);
    mipqueue_rebind(&q, c.size, ring.data(), marks.data(), detmt_dummy_clock());
    EXPECT_EQ(ring[c.positions[0]], 10) << c.size;
    EXPECT_EQ(ring[c.positions[1]], 11) << c.size;
    EXPECT_EQ(ring[c.positions[2]], 12) << c.size;
    std::vector<int32_t> out;
    while (q.count > 0) out.push_back(mipqueue_pop(&q));
    EXPECT_EQ(out, (std::vector<int32_t>{10, 11, 12}));
  }
}

TEST(IndexQueue, CompactMovesAFewEntriesToTheFront) {
  // size 9: a third is 3. Entries at the ring's end, wrapped or not; a
  // queue holding a third or more stays where it is.
  struct Case {
    int32_t skipped, queued, head_after;
  };
  // The entries start at slots 5 and 6; at 8 and 0; at 7, 8 and 0; and at 0 and 1. In the second
  // case slot 0 already holds the second entry, which must reach slot 1 before the first one
  // overwrites it.
  for (const Case &c : {Case{5, 2, 0}, Case{8, 2, 0}, Case{7, 3, 7}, Case{0, 2, 0}}) {
    std::vector<int32_t> ring(9, -1), marks(20, 0);
    IndexQueue q;
    mipqueue_init(&q, 9, ring.data(), marks.data(), detmt_dummy_clock());
    // Moves the head to c.skipped with an empty queue. The value 19 lies outside the range queued
    // below, so a stale slot cannot pass for a real entry.
    for (int k = 0; k < c.skipped; ++k) {
      mipqueue_push(&q, 19);
      mipqueue_pop(&q);
    }
    std::vector<int32_t> in;
    for (int k = 0; k < c.queued; ++k) {
      in.push_back(10 + k);
      mipqueue_push(&q, 10 + k);
    }
    mipqueue_compact(&q, detmt_dummy_clock());
    EXPECT_EQ(q.head, c.head_after) << c.skipped;
    EXPECT_EQ(q.count, c.queued);
    if (c.head_after == 0) {
      for (int k = 0; k < c.queued; ++k) EXPECT_EQ(ring[size_t(k)], in[size_t(k)]) << c.skipped;
    }
    std::vector<int32_t> out;
    while (q.count > 0) out.push_back(mipqueue_pop(&q));
    EXPECT_EQ(out, in) << c.skipped;
  }
}

TEST(IndexQueue, ClearTouchesOnlyQueuedMarksWhenFewAreQueued) {
  // Two of nine slots is below a third and three reaches it, so the two rounds sit on either side
  // of the switch to the full sweep.
  for (int used : {2, 3}) {
    std::vector<int32_t> ring(9), marks(9);
    IndexQueue q;
    mipqueue_init(&q, 9, ring.data(), marks.data(), detmt_dummy_clock());
    for (int k = 0; k < used; ++k) mipqueue_push(&q, k);
    marks[8] = 5;  // not queued: cleared only by the full sweep
    mipqueue_clear(&q, detmt_dummy_clock());
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[8], used == 2 ? 5 : 0);
  }
}

class Forest : public EnvFixture {
 protected:
  void TearDown() override {
    // The forest goes first, because freeing it needs the environment that the base class tears
    // down.
    mipdbagg_free(inner(), &f);
    EnvFixture::TearDown();
  }
  AggForest *f = nullptr;
};

TEST_F(Forest, ChainsComposeAndPathsShorten) {
  ASSERT_EQ(mipdbagg_create(inner(), &f, 7, 3, 1), 0);
  EXPECT_EQ(mipdbagg_capacity(f), 3);
  mipdbagg_add_relation(inner(), f, nullptr, 0, 1, nullptr, 2, 1, nullptr, nullptr, nullptr,
                        nullptr);
  mipdbagg_add_relation(inner(), f, nullptr, 1, 2, nullptr, 3, 0, nullptr, nullptr, nullptr,
                        nullptr);
  EXPECT_EQ(mipdbagg_count(f), 2);
  // s and t start as the identity, 1 x + 0, and find folds each link into them: x0 = 2 x1 + 1 with
  // x1 = 3 x2 gives x0 = 6 x2 + 1.
  double s = 1, t = 0;
  EXPECT_EQ(mipdbagg_find(inner(), f, 0, &s, &t), 2);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(f->parent[0], 2);  // shortened
}

// Path halving: a find moves each visited variable past its parent once,
// so a chain of three links is two links after the first find from its
// start and one after the second; the resolution stays the same.
TEST_F(Forest, FindHalvesThePath) {
  ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 4, 4), 0);
  const double rel[3][2] = {{2, 1}, {3, 0}, {1, 1}};  // x0 = 2 x1 + 1, x1 = 3 x2, x2 = x3 + 1
  for (int32_t j = 0; j < 3; ++j)
    mipdbagg_add_relation(inner(), f, nullptr, j, j + 1, nullptr, rel[j][0], rel[j][1], nullptr, nullptr, nullptr,
                          nullptr);
  for (int32_t round = 0; round < 2; ++round) {
    // Reset in each round, since find composes onto the values it is given. The result is x0 = 6
    // x2 + 1 = 6 (x3 + 1) + 1 = 6 x3 + 7.
    double s = 1, t = 0;
    EXPECT_EQ(mipdbagg_find(inner(), f, 0, &s, &t), 3);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(t, 7);
    // The first find lifts x0 from parent 1 to 2, whose parent 3 is the root; the second lifts it
    // from 2 to 3.
    EXPECT_EQ(f->parent[0], round == 0 ? 2 : 3) << round;
  }
}

TEST_F(Forest, SelfRelationsAndImpliedEquations) {
  ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 2, 2), 0);
  std::vector<double> lb = {0, 0}, ub = {10, 10};
  int64_t bin = 0, other = 0;
  // x0 = x0 holds for any value, so neither the bounds nor the counter move.
  mipdbagg_add_relation(inner(), f, "CC", 0, 0, lb.data(), 1, 0, ub.data(), &bin, &other, nullptr);
  EXPECT_EQ(ub[0], 10);
  EXPECT_EQ(other, 0);
  // x0 = x0 + 1 has no solution. This is reported through crossed bounds, 0 - 1 = -1 for the upper
  // one, and counts as one change.
  mipdbagg_add_relation(inner(), f, "CC", 0, 0, lb.data(), 1, 1, ub.data(), &bin, &other, nullptr);
  EXPECT_EQ(ub[0], -1);  // infeasible: upper = lower - 1
  EXPECT_EQ(other, 1);
  // x0 = 2 x1 + 3 recorded; the same again changes nothing.
  ub = {10, 10};
  mipdbagg_add_relation(inner(), f, "CI", 0, 1, lb.data(), 2, 3, ub.data(), &bin, &other, nullptr);
  // Both sides now resolve to x1 with the same factor and constant, so nothing is left to fix and
  // no second link is made.
  mipdbagg_add_relation(inner(), f, "CI", 0, 1, lb.data(), 2, 3, ub.data(), &bin, &other, nullptr);
  EXPECT_EQ(mipdbagg_count(f), 1);
  EXPECT_EQ(lb[1], 0);
  EXPECT_EQ(ub[1], 10);
}

TEST_F(Forest, FixingARepresentative) {
  struct Case {
    // One character per variable: "CI" makes x1 the integer one. At -2.4 its bounds are rounded
    // inwards to -2 and -3 and so cross, while a continuous x1 takes -2.4 itself.
    const char *types;
    double a, b;      // added x0 = a x1 + b after x0 = 2 x1 + 3
    double lb1, ub1;  // bounds of x1 after
    int64_t changes;
  };
  // x0 = 3 x1 + 3 with x0 = 2 x1 + 3 fixes x1 at 0; x0 = 3 x1 + 5.4 at
  // -2.4: integral within tolerance or crossed bounds for an integer.
  for (const Case &c : {Case{"CI", 3, 3, 0, 0, 2}, Case{"CI", 3, 5.4, -2, -3, 2},
                        Case{"Cc", 3, 5.4, -2.4, -2.4, 2}, Case{"CC", 3, 3 + 3e-6, -3e-6, -3e-6, 2}}) {
    ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 2, 2), 0);
    std::vector<double> lb = {-10, -10}, ub = {10, 10};
    int64_t bin = 0, other = 0;
    mipdbagg_add_relation(inner(), f, c.types, 0, 1, lb.data(), 2, 3, ub.data(), &bin, &other,
                          nullptr);
    std::vector<int32_t> ring(2), marks(2);
    IndexQueue q;
    mipqueue_init(&q, 2, ring.data(), marks.data(), detmt_dummy_clock());
    // x0 is already linked, so the new equation is reduced to one in x1: 3 x1 + 5.4 = 2 x1 + 3
    // gives x1 = -2.4.
    mipdbagg_add_relation(inner(), f, c.types, 0, 1, lb.data(), c.a, c.b, ub.data(), &bin, &other,
                          &q);
    EXPECT_NEAR(lb[1], c.lb1, 1e-12) << c.types << c.b;
    EXPECT_NEAR(ub[1], c.ub1, 1e-12) << c.types << c.b;
    EXPECT_EQ(other, c.changes) << c.types << c.b;
    // Both bounds of x1 changed, yet it is queued once.
    EXPECT_EQ(q.count, 1);
    EXPECT_EQ(ring[0], 1);
  }
  // A fix within 1e-6 of the bounds stores them but counts nothing.
  ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 2, 2), 0);
  std::vector<double> lb = {0, 0}, ub = {5e-7, 1};
  int64_t bin = 0, other = 0;
  // Factor 0 drops x1 and fixes x0 at 4e-7. The lower bound moves by 4e-7 and the upper by 1e-7,
  // both below 1e-6.
  mipdbagg_add_relation(inner(), f, "CC", 0, 1, lb.data(), 0, 4e-7, ub.data(), &bin, &other,
                        nullptr);
  EXPECT_EQ(lb[0], 4e-7);
  EXPECT_EQ(ub[0], 4e-7);
  EXPECT_EQ(other, 0);
}

TEST_F(Forest, MergeCopyAndGrowth) {
  ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 3, 3), 0);
  AggForest *src = nullptr;
  ASSERT_EQ(mipdbagg_create(inner(), &src, 0, 3, 3), 0);
  mipdbagg_add_relation(inner(), src, nullptr, 0, 1, nullptr, 2, 0, nullptr, nullptr, nullptr,
                        nullptr);
  mipdbagg_add_relation(inner(), src, nullptr, 2, 1, nullptr, -1, 4, nullptr, nullptr, nullptr,
                        nullptr);
  AggForest *copy = nullptr;
  // Created with size 1 so that the copy has to grow to the source's 3. It is taken before the
  // merge, which empties the source.
  ASSERT_EQ(mipdbagg_create(inner(), &copy, 0, 1, 1), 0);
  ASSERT_EQ(mipdbagg_copy(inner(), copy, src), 0);
  EXPECT_EQ(copy->size, 3);
  EXPECT_EQ(mipdbagg_count(copy), 2);
  mipdbagg_merge(inner(), f, src, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(mipdbagg_count(src), 0);
  EXPECT_EQ(src->parent[0], -1);
  EXPECT_EQ(mipdbagg_count(f), 2);
  double s = 1, t = 0;
  // x2 = -x1 + 4 was recorded in src, so finding it here shows that the merge carried factor and
  // constant over.
  EXPECT_EQ(mipdbagg_find(inner(), f, 2, &s, &t), 1);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(t, 4);
  // Without a target the merge just empties the source.
  mipdbagg_merge(inner(), nullptr, copy, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(mipdbagg_count(copy), 0);
  ASSERT_EQ(mipdbagg_extend(inner(), f, 5), 0);
  EXPECT_EQ(f->size, 8);
  EXPECT_EQ(f->parent[7], -1);
  // A negative amount shrinks the forest, here from 8 to 6; the links among variables 0 to 2 lie
  // below the cut.
  ASSERT_EQ(mipdbagg_extend(inner(), f, -2), 0);
  EXPECT_EQ(f->size, 6);
  // The fixture frees f alone, so the test releases its other forests itself.
  mipdbagg_free(inner(), &src);
  mipdbagg_free(inner(), &copy);
  EXPECT_EQ(src, nullptr);
}

// Copying a smaller forest over a larger one leaves no link beyond the
// source's size uncounted: those variables become roots.
TEST_F(Forest, CopyOverALargerForestKeepsTheLinkCountTrue) {
  ASSERT_EQ(mipdbagg_create(inner(), &f, 0, 4, 4), 0);
  // This link starts at variable 3, beyond the two variables of src, so copying the source's
  // entries alone would not overwrite it.
  mipdbagg_add_relation(inner(), f, nullptr, 3, 2, nullptr, 2, 1, nullptr, nullptr, nullptr,
                        nullptr);
  AggForest *src = nullptr;
  ASSERT_EQ(mipdbagg_create(inner(), &src, 0, 2, 2), 0);
  mipdbagg_add_relation(inner(), src, nullptr, 0, 1, nullptr, 3, 0, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_EQ(mipdbagg_copy(inner(), f, src), 0);
  EXPECT_EQ(f->size, 4);
  EXPECT_EQ(mipdbagg_count(f), 1);
  // Recounts the links from the parents. Had x3 kept its parent, this would give 2 against a
  // stored count of 1.
  int32_t linked = 0;
  for (int32_t i = 0; i < f->size; ++i) {
    if (f->parent[i] >= 0) {
      ++linked;
    }
  }
  EXPECT_EQ(linked, 1);
  EXPECT_EQ(f->parent[3], -1);
  mipdbagg_free(inner(), &src);
}

}  // namespace
