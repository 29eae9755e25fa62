// Heuristic statistics blocks and the heuristics' generator: counter
// operations with missing and shared operands, accumulation across runs
// of a search, and the generator's sequence from a seed.
#include <cstring>

#include "mip/miptest.h"
#include "support/failalloc.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

class HeurStatTest : public MipTest {
 protected:
  void TearDown() override {
    heurstat_free(env, &a);
    heurstat_free(env, &b);
    MipTest::TearDown();
  }
  void fill(HeurStats *h, int64_t base) {
    for (int c = 0; c < kHeurCodes; ++c) h->entry[c] = HeurStatEntry{base + c, base + 2 * c, base + 3 * c, base + 4 * c};
  }
  HeurStats *a = nullptr;
  HeurStats *b = nullptr;
};

TEST_F(HeurStatTest, CounterOperations) {
  ASSERT_EQ(heurstat_new(env, &a), 0);
  ASSERT_EQ(heurstat_new(env, &b), 0);
  for (const HeurStatEntry &e : a->entry) EXPECT_EQ(e.found + e.failed + e.ticks + e.ticks_failed, 0);
  fill(a, 10);
  fill(b, 1);
  heurstat_add(a, b);
  EXPECT_EQ(a->entry[5].found, 10 + 5 + 1 + 5);
  EXPECT_EQ(a->entry[5].ticks_failed, 10 + 20 + 1 + 20);
  // The subtrahend stays; the destination loses it again.
  heurstat_sub(b, a);
  EXPECT_EQ(a->entry[5].found, 15);
  EXPECT_EQ(b->entry[5].found, 6);
  heurstat_copy(a, b);
  EXPECT_EQ(std::memcmp(a->entry, b->entry, sizeof a->entry), 0);
  // The same block twice or a missing block: nothing changes.
  const HeurStatEntry before = a->entry[7];
  heurstat_add(a, a);
  heurstat_sub(a, a);
  heurstat_copy(a, a);
  heurstat_add(a, nullptr);
  heurstat_sub(nullptr, a);
  heurstat_copy(nullptr, a);
  EXPECT_EQ(a->entry[7].found, before.found);
  EXPECT_EQ(a->entry[7].ticks, before.ticks);
  HeurStats *none = nullptr;
  heurstat_free(env, &none);
  heurstat_free(env, &a);
  EXPECT_EQ(a, nullptr);
}

TEST_F(HeurStatTest, AccumulateClearsTheSourceOnlyOnce) {
  load(2, "BB");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  ASSERT_NE(s->heur, nullptr);
  EXPECT_EQ(s->heur2, nullptr);
  s->heur->entry[7] = HeurStatEntry{2, 3, 400, 300};
  s->heur->entry[0] = HeurStatEntry{2, 3, 400, 300};
  // The accumulated block cannot be made: the run's counters are cleared
  // all the same, so the next run starts from zero.
  {
    zelvo_test::FailAllocator fa(1, true);
    Allocator *saved = env->allocator;
    env->allocator = fa.get();
    heurstat_accumulate(env, lp, lp);
    env->allocator = saved;
    EXPECT_GT(fa.failures(), 0);
  }
  EXPECT_EQ(s->heur2, nullptr);
  EXPECT_EQ(s->heur->entry[7].found, 0);
  EXPECT_EQ(s->heur->entry[0].ticks, 0);
  s->heur->entry[7] = HeurStatEntry{2, 3, 400, 300};
  s->heur->entry[0] = HeurStatEntry{2, 3, 400, 300};
  // Source and destination are the same problem: the run's block goes into
  // the accumulated one made for it.
  heurstat_accumulate(env, lp, lp);
  ASSERT_NE(s->heur2, nullptr);
  EXPECT_EQ(s->heur2->entry[7].found, 2);
  EXPECT_EQ(s->heur2->entry[0].ticks, 400);
  EXPECT_EQ(s->heur->entry[7].found, 0);
  heurstat_accumulate(env, lp, lp);
  EXPECT_EQ(s->heur2->entry[7].found, 2);
  EXPECT_EQ(s->heur2->entry[7].ticks_failed, 300);
  // No source search: only the accumulated block is ensured.
  heurstat_accumulate(env, lp, nullptr);
  EXPECT_EQ(s->heur2->entry[7].failed, 3);
}

TEST_F(HeurStatTest, GeneratorSequenceAndRecordMoves) {
  env->rand_seed = 12345;
  HeurRandomState r{};
  heurmgr_randstate_init(env, &r);
  EXPECT_EQ(r.state, 12345u);
  EXPECT_EQ(r.seed, 12345u);
  EXPECT_EQ(r.rand_rule_prob, 0.5);
  EXPECT_EQ(r.fail_streak, 0);
  // s' = s * 6364136223846793005 + 1442695040888963407 (mod 2^64),
  // u = ((s' >> 32) & 0x7FFFFFFF) / 2^31.
  uint64_t s = 12345;
  for (int k = 0; k < 5; ++k) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const double want = double((s >> 32) & 0x7FFFFFFF) / 2147483648.0;
    const double u = heurmgr_rand_draw(&r);
    EXPECT_EQ(u, want);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
  EXPECT_EQ(r.state, s);
  // The first draw from seed 0 is the increment's upper half.
  HeurRandomState z{};
  EXPECT_EQ(heurmgr_rand_draw(&z), double(0x14057B7EULL & 0x7FFFFFFF) / 2147483648.0);

  load(2, "BB");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipSearchState *st = lp->mipdata->search;
  MipWorkerContext *w = lp->mipdata->worker;
  st->random.fail_streak = 7;
  st->random.dive_success[3] = 4;
  heurmgr_randstate_to_worker(st, w);
  EXPECT_EQ(w->random.fail_streak, 7);
  EXPECT_EQ(w->random.dive_success[3], 4);
  heurmgr_rand_draw(&w->random);
  w->random.rand_rule_prob = 0.25;
  heurmgr_randstate_from_worker(st, w);
  EXPECT_EQ(st->random.state, w->random.state);
  EXPECT_EQ(st->random.rand_rule_prob, 0.25);
}

}  // namespace
