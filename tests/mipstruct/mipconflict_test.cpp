// Conflict pool and clause propagation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/runtime/detmt.h"

namespace {

class MipConflict : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  int add(ConflictPool *p, std::vector<int32_t> cols, std::string senses, std::vector<double> vals = {}) {
    return mipconflict_pool_add(env, p, int32_t(cols.size()), cols.data(), vals.empty() ? nullptr : vals.data(),
                                senses.c_str(), nullptr);
  }
  // Propagates the pool's clauses over [lb, ub]; returns the infeasible flag.
  int propagate(ConflictPool *p, ConflictState *t, std::vector<double> &lb, std::vector<double> &ub,
                int64_t *prop = nullptr, std::vector<int32_t> *events = nullptr) {
    const int32_t n = p->ncols;
    std::vector<int32_t> ring(size_t(2 * n)), marks(size_t(2 * n));
    IndexQueue q;
    mipqueue_init(&q, 2 * n, ring.data(), marks.data(), detmt_dummy_clock());
    int inf = 0;
    int64_t pr = 0;
    mipconflict_propagate(env, p, t, &q, lb.data(), ub.data(), &inf, &pr);
    if (prop != nullptr) *prop = pr;
    while (events != nullptr && q.count > 0) events->push_back(mipqueue_pop(&q));
    return inf;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(MipConflict, ValuesAndWeights) {
  ConflictPool *p = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, 6), 0);
  ASSERT_EQ(add(p, {3, 5}, "01", {0.0, 1.0}), 0);
  EXPECT_EQ(p->values, nullptr);  // only '0' / '1' literals so far
  ASSERT_EQ(add(p, {3, 4, 5}, "01G", {0.0, 1.0, 2.5}), 0);
  ASSERT_NE(p->values, nullptr);
  EXPECT_EQ(p->values[0], 0.0);
  EXPECT_EQ(p->values[1], 1.0);
  EXPECT_EQ(p->values[4], 2.5);
  ASSERT_EQ(add(p, {1}, "L"), 0);  // no values given: 1.0 for every sense but '0'
  EXPECT_EQ(p->values[5], 1.0);
  double d = 0, u = 0;
  mipconflict_pool_weights(p, 3, &d, &u);
  EXPECT_DOUBLE_EQ(d, 1.0 / 2 + 1.0 / 3);
  mipconflict_pool_weights(p, 5, &d, &u);
  EXPECT_DOUBLE_EQ(u, 1.0 / 2 + 1.0 / 3);
  mipconflict_pool_weights(p, 4, &d, &u);
  EXPECT_DOUBLE_EQ(u, 1.0 / 3);
  EXPECT_EQ(mipconflict_pool_entries(p), 6);
  // Bad column or sense: rejected, nothing stored.
  EXPECT_EQ(add(p, {9}, "1"), 1003);
  EXPECT_EQ(add(p, {1}, "x"), 1003);
  EXPECT_EQ(mipconflict_pool_count(p), 3);
  mipconflict_pool_free(env, &p);
  EXPECT_EQ(p, nullptr);
}

TEST_F(MipConflict, EntryGrowthStopsDoublingAtTheCap) {
  ConflictPool *p = nullptr;
  ASSERT_EQ(mipconflict_pool_create(env, &p, 2, 1, 600000), 0);
  ASSERT_EQ(mipconflict_pool_reserve_entries(env, p, 600001), 0);
  EXPECT_EQ(p->entry_capacity, 1050000);
  ASSERT_EQ(mipconflict_pool_reserve_entries(env, p, 1050001), 0);
  EXPECT_EQ(p->entry_capacity, 1050001);
  mipconflict_pool_free(env, &p);
}

// A copy into a pool made for fewer columns carries every column's weights.
TEST_F(MipConflict, CopyIntoANarrowerPoolCarriesAllWeights) {
  ConflictPool *src = nullptr, *dst = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &src, 6), 0);
  ASSERT_EQ(mipconflict_pool_create(env, &dst, 2, 1, 1), 0);
  ASSERT_EQ(add(src, {4, 5}, "0G", {0.0, 2.5}), 0);
  ASSERT_EQ(mipconflict_pool_copy(env, dst, src, 1), 0);
  EXPECT_EQ(dst->ncols, 6);
  EXPECT_EQ(mipconflict_pool_count(dst), 1);
  double d = 0, u = 0;
  mipconflict_pool_weights(dst, 4, &d, &u);
  EXPECT_DOUBLE_EQ(d, 0.5);
  mipconflict_pool_weights(dst, 5, &d, &u);
  EXPECT_DOUBLE_EQ(u, 0.5);
  ASSERT_NE(dst->values, nullptr);
  EXPECT_EQ(dst->values[1], 2.5);
  mipconflict_pool_free(env, &src);
  mipconflict_pool_free(env, &dst);
}

TEST_F(MipConflict, IndexWithOnlyUpLiterals) {
  ConflictPool *p = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, 4), 0);
  add(p, {0, 2}, "11");
  add(p, {2, 3}, "1G", {1, 2});
  ASSERT_EQ(mipconflict_pool_build_index(env, p), 0);
  EXPECT_EQ(p->index_down_start, nullptr);
  ASSERT_NE(p->index_up_start, nullptr);
  EXPECT_EQ(p->index_up_start[2], 1);  // column 2's list starts after column 0's one entry
  EXPECT_EQ(p->index_up_start[3] - p->index_up_start[2], 2);
  EXPECT_EQ(p->index_conflicts[p->index_up_start[2]], 0);
  EXPECT_EQ(p->index_conflicts[p->index_up_start[2] + 1], 1);
  mipconflict_pool_free(env, &p);
}

TEST_F(MipConflict, UnitViolatedAndSatisfiedClauses) {
  ConflictPool *p = nullptr;
  ConflictState *t = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, 3), 0);
  ASSERT_EQ(mipconflict_state_create(env, &t, 3, 1, 0), 0);
  add(p, {0, 1}, "01");  // x0 = 0 or x1 = 1
  std::vector<double> lb = {1, 0, 0}, ub = {1, 1, 1};
  int64_t prop = 0;
  std::vector<int32_t> ev;
  EXPECT_EQ(propagate(p, t, lb, ub, &prop, &ev), 0);
  EXPECT_EQ(lb[1], 1.0);
  EXPECT_EQ(prop, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0], 3 + 1);
  // A clause without a first watch keeps its single watch second.
  EXPECT_EQ(t->watch1[0], -1);
  EXPECT_EQ(t->watch2[0], 1);
  // Both literals false: violated, and the clause is remembered.
  mipconflict_state_reset(env, t, p);
  lb = {1, 0, 0};
  ub = {1, 0, 1};
  EXPECT_EQ(propagate(p, t, lb, ub), 1);
  EXPECT_EQ(t->last_violated, 0);
  // A true watched literal: satisfied, uselessness grows by 0.01 (0.1 len + 1).
  mipconflict_state_reset(env, t, p);
  lb = {0, 0, 0};
  ub = {1, 1, 1};
  EXPECT_EQ(propagate(p, t, lb, ub), 0);  // attaches and watches both open literals
  lb[1] = 1;
  mipconflict_state_wake(t, 1, 'U', detmt_dummy_clock());
  ASSERT_EQ(t->queue.count, 1);
  EXPECT_EQ(propagate(p, t, lb, ub), 0);
  EXPECT_DOUBLE_EQ(t->uselessness[0], 0.01 * 1.2);
  mipconflict_state_free(env, &t);
  mipconflict_pool_free(env, &p);
}

// A copy goes on with the clauses queued in its source (their marks are
// copied: a copy with an empty queue would never examine them again), and
// with the flags of its row-clause queue.
TEST_F(MipConflict, CopyKeepsQueuedClausesAndFlaggedRowClauses) {
  ConflictPool *p = nullptr;
  ConflictState *t = nullptr, *c = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, 3), 0);
  add(p, {0, 1}, "01");        // x0 = 0 or x1 = 1
  add(p, {0, 1, 2}, "111");    // a cover of the three
  ASSERT_EQ(mipconflict_pool_build_index(env, p), 0);
  ASSERT_EQ(mipconflict_state_create(env, &t, 3, 0, 1), 0);
  std::vector<double> lb = {0, 0, 0}, ub = {1, 1, 1};
  ASSERT_EQ(propagate(p, t, lb, ub), 0);  // attaches and watches the open literals
  lb[0] = 1;
  mipconflict_state_wake(t, 0, 'L', detmt_dummy_clock());
  ASSERT_GT(t->queue.count, 0);
  ASSERT_EQ(mipconflict_state_copy(env, &c, t), 0);
  std::vector<double> clb = lb, cub = ub;
  int64_t prop = 0;
  EXPECT_EQ(propagate(p, c, clb, cub, &prop), 0);
  EXPECT_EQ(clb[1], 1.0);
  EXPECT_EQ(prop, 1);
  mipconflict_state_free(env, &c);
  // Row clauses: one true literal marks the cover, a second flags it.
  mipconflict_state_clear_rowqueue(t, detmt_dummy_clock());
  mipconflict_state_on_tighten(t, p, 0, 'L', detmt_dummy_clock());
  EXPECT_EQ(mipconflict_state_pop_flagged_row(t, detmt_dummy_clock()), -1);
  EXPECT_EQ(t->rowqueue.count, 0);
  mipconflict_state_on_tighten(t, p, 0, 'L', detmt_dummy_clock());
  mipconflict_state_on_tighten(t, p, 1, 'L', detmt_dummy_clock());
  ASSERT_EQ(mipconflict_state_copy(env, &c, t), 0);
  EXPECT_EQ(mipconflict_state_pop_flagged_row(c, detmt_dummy_clock()), 1);
  EXPECT_EQ(mipconflict_state_pop_flagged_row(c, detmt_dummy_clock()), -1);
  // A lowered upper bound makes no up literal true: nothing is marked.
  mipconflict_state_clear_rowqueue(t, detmt_dummy_clock());
  mipconflict_state_on_tighten(t, p, 2, 'U', detmt_dummy_clock());
  EXPECT_EQ(t->rowqueue.count, 0);
  mipconflict_state_free(env, &c);
  mipconflict_state_free(env, &t);
  mipconflict_pool_free(env, &p);
}

TEST_F(MipConflict, LiteralTolerancesAndDeletionThreshold) {
  ConflictPool *p = nullptr;
  ConflictState *t = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, 2), 0);
  ASSERT_EQ(mipconflict_state_create(env, &t, 2, 1, 0), 0);
  add(p, {0, 1}, "LL", {2.5, 0});
  // x0 <= 2.5 is true at ub 2.5000005 (satisfied, nothing forced).
  std::vector<double> lb = {0, 1}, ub = {2.5000005, 3};
  EXPECT_EQ(propagate(p, t, lb, ub), 0);
  EXPECT_EQ(ub[0], 2.5000005);
  // False at lb 2.5000011: with x1 <= 0 false too the clause is violated.
  mipconflict_state_reset(env, t, p);
  lb = {2.5000011, 1};
  ub = {3, 3};
  EXPECT_EQ(propagate(p, t, lb, ub), 1);
  mipconflict_state_free(env, &t);
  mipconflict_pool_free(env, &p);
}

TEST_F(MipConflict, MergeAfterCloneAndAfterSharedPurge) {
  ConflictPool *S = nullptr, *W = nullptr, *W2 = nullptr;
  ConflictState *T = nullptr, *T2 = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &S, 4), 0);
  add(S, {0, 1}, "01");
  ASSERT_EQ(mipconflict_pool_clone(env, &W, S), 0);
  ASSERT_EQ(mipconflict_pool_clone(env, &W2, S), 0);
  ASSERT_EQ(mipconflict_state_create(env, &T, 4, 1, 0), 0);
  ASSERT_EQ(mipconflict_state_create(env, &T2, 4, 1, 0), 0);
  DetClock *clk = detmt_dummy_clock();
  // No change on either side: nothing moves.
  ASSERT_EQ(mipconflict_pool_merge(env, S, W, T, clk), 0);
  EXPECT_EQ(S->count, 1);
  EXPECT_EQ(W->count, 1);
  // Worker conflicts go to the shared pool; the other worker receives them.
  add(W, {2}, "1");
  ASSERT_EQ(mipconflict_pool_merge(env, S, W, T, clk), 0);
  EXPECT_EQ(S->count, 2);
  add(W2, {3}, "0");
  ASSERT_EQ(mipconflict_pool_merge(env, S, W2, T2, clk), 0);
  EXPECT_EQ(S->count, 3);
  ASSERT_EQ(W2->count, 3);
  EXPECT_EQ(W2->columns[W2->begins[1]], 2);  // S's order: the first worker's conflict first
  EXPECT_EQ(W2->columns[W2->begins[2]], 3);
  double d = 0, u = 0;
  mipconflict_pool_weights(W2, 3, &d, &u);
  EXPECT_DOUBLE_EQ(d, 1.0);  // removed and received back: counted once
  // The shared pool is purged by another user; the worker's next merge
  // sends its new conflict, takes the shared pool and restarts its state.
  ConflictState *TS = nullptr;
  ASSERT_EQ(mipconflict_state_create(env, &TS, 4, 1, 0), 0);
  ASSERT_EQ(mipconflict_state_attach_new(env, TS, S), 0);
  mipconflict_pool_wrlock(env, S);
  mipconflict_pool_purge(S, TS, clk);
  mipconflict_pool_wrunlock(S);
  EXPECT_EQ(S->version, 1);
  add(W, {1, 2}, "00");
  std::vector<double> lb(4, 0), ub(4, 1);
  propagate(W, T, lb, ub);
  EXPECT_GT(T->attached, 0);
  ASSERT_EQ(mipconflict_pool_merge(env, S, W, T, clk), 0);
  EXPECT_EQ(S->count, 4);
  EXPECT_EQ(W->count, 4);
  EXPECT_EQ(T->attached, 0);
  EXPECT_EQ(T->seen_version, W->version);
  for (ConflictState **s : {&T, &T2, &TS}) mipconflict_state_free(env, s);
  for (ConflictPool **p : {&S, &W, &W2}) mipconflict_pool_free(env, p);
}

// A worker pool purged since its last merge is exchanged whole: it
// overwrites an unchanged shared pool, or first takes what a changed one
// gained and then overwrites it; either way the shared version moves on.
TEST_F(MipConflict, MergeOfAPurgedWorkerPoolOverwritesTheSharedPool) {
  for (const bool shared_changed : {false, true}) {
    SCOPED_TRACE(shared_changed ? "shared pool changed" : "shared pool unchanged");
    ConflictPool *S = nullptr, *W = nullptr;
    ConflictState *T = nullptr;
    ASSERT_EQ(mipconflict_pool_create_default(env, &S, 4), 0);
    add(S, {0, 1}, "01");
    ASSERT_EQ(mipconflict_pool_clone(env, &W, S), 0);
    ASSERT_EQ(mipconflict_state_create(env, &T, 4, 1, 0), 0);
    add(W, {2}, "1");
    add(W, {3}, "0");
    ASSERT_EQ(mipconflict_state_attach_new(env, T, W), 0);
    mipconflict_state_delete(W, T, 1);
    mipconflict_pool_wrlock(env, W);
    mipconflict_pool_purge(W, T, detmt_dummy_clock());
    mipconflict_pool_wrunlock(W);
    ASSERT_EQ(W->count, 2);
    if (shared_changed) add(S, {1}, "1");
    ASSERT_EQ(mipconflict_pool_merge(env, S, W, T, detmt_dummy_clock()), 0);
    const int32_t want = shared_changed ? 3 : 2;
    EXPECT_EQ(S->count, want);
    EXPECT_EQ(W->count, want);
    EXPECT_EQ(S->version, 1);
    EXPECT_EQ(W->columns[W->begins[1]], 3);  // the survivor of the purge
    if (shared_changed) {
      EXPECT_EQ(S->columns[S->begins[2]], 1);  // the shared pool's gain, through the worker
    }
    EXPECT_EQ(W->peer_count, want);
    EXPECT_EQ(W->peer_version, 1);
    EXPECT_EQ(W->sync_count, want);
    EXPECT_EQ(W->sync_version, W->version);
    mipconflict_state_free(env, &T);
    mipconflict_pool_free(env, &S);
    mipconflict_pool_free(env, &W);
  }
}

// Random clauses over a few binaries and bounded integers: propagation never
// removes a point at which every clause holds, and finds every violation
// of a fully fixed box.
TEST_F(MipConflict, PropagationKeepsEverySatisfyingPoint) {
  std::mt19937 rng(7);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  const int n = 6;  // columns 0..3 binary, 4..5 integer in [0, 3]
  int forced = 0;
  for (int trial = 0; trial < 400; ++trial) {
    ConflictPool *p = nullptr;
    ConflictState *t = nullptr;
    ASSERT_EQ(mipconflict_pool_create_default(env, &p, n), 0);
    ASSERT_EQ(mipconflict_state_create(env, &t, n, 1, 0), 0);
    struct Lit {
      int col;
      char s;
      double v;
    };
    std::vector<std::vector<Lit>> clauses;
    for (int c = uni(1, 6); c > 0; --c) {
      std::vector<Lit> cl;
      for (int k = uni(1, 3); k > 0; --k) {
        const int j = uni(0, n - 1);
        if (j < 4) {
          cl.push_back({j, uni(0, 1) ? '1' : '0', 0});
        } else {
          cl.push_back({j, uni(0, 1) ? 'L' : 'G', double(uni(0, 3))});
        }
      }
      std::vector<int32_t> cols;
      std::string sen;
      std::vector<double> vals;
      for (const Lit &l : cl) {
        cols.push_back(l.col);
        sen.push_back(l.s);
        vals.push_back(l.s == '0' ? 0.0 : (l.s == '1' ? 1.0 : l.v));
      }
      ASSERT_EQ(mipconflict_pool_add(env, p, int32_t(cols.size()), cols.data(), vals.data(), sen.c_str(), nullptr),
                0);
      clauses.push_back(cl);
    }
    std::vector<double> lb(n, 0), ub = {1, 1, 1, 1, 3, 3};
    for (int k = uni(0, 3); k > 0; --k) {
      const int j = uni(0, n - 1);
      if (j < 4) {
        lb[j] = ub[j] = uni(0, 1);
      } else {
        lb[j] = uni(0, 2);
      }
    }
    const std::vector<double> blb = lb, bub = ub;
    int64_t prop = 0;
    const int inf = propagate(p, t, lb, ub, &prop);
    forced += prop > 0;
    std::vector<double> x(blb);
    for (;;) {
      bool holds = true;
      for (const auto &cl : clauses) {
        bool any = false;
        for (const Lit &l : cl) {
          const double xv = x[l.col];
          any = any || (l.s == '0' && xv == 0) || (l.s == '1' && xv == 1) || (l.s == 'L' && xv <= l.v) ||
                (l.s == 'G' && xv >= l.v);
        }
        holds = holds && any;
      }
      if (holds) {
        ASSERT_FALSE(inf) << "trial " << trial;
        for (int j = 0; j < n; ++j) {
          ASSERT_GE(x[j], lb[j]) << "trial " << trial;
          ASSERT_LE(x[j], ub[j]) << "trial " << trial;
        }
      }
      int j = 0;
      for (; j < n; ++j) {
        if (x[j] + 1 <= bub[j]) {
          x[j] += 1;
          break;
        }
        x[j] = blb[j];
      }
      if (j == n) break;
    }
    mipconflict_state_free(env, &t);
    mipconflict_pool_free(env, &p);
  }
  EXPECT_GT(forced, 50);
}

// The watch lists against a plain reference: after every propagation,
// deletion and copy, each column side lists exactly the live clauses whose
// watch sits there, once each, and a copied state wakes its clauses in the
// same order as the original.
TEST_F(MipConflict, WatchListsMatchTheWatchesThroughFixingsDeletionsAndCopies) {
  const int32_t n = 24;
  std::mt19937 rng(5);
  ConflictPool *p = nullptr;
  ConflictState *t = nullptr;
  ASSERT_EQ(mipconflict_pool_create_default(env, &p, n), 0);
  ASSERT_EQ(mipconflict_state_create(env, &t, n, 0, 0), 0);
  for (int c = 0; c < 300; ++c) {
    std::vector<int32_t> cols;
    std::string senses;
    const int len = 2 + int(rng() % 4);
    for (int k = 0; k < len; ++k) {
      cols.push_back(int32_t(rng() % n));
      senses += (rng() & 1) != 0 ? '1' : '0';
    }
    ASSERT_EQ(add(p, cols, senses), 0);
  }
  auto is_down = [](char s) { return s == '0' || s == 'L'; };
  auto check = [&](ConflictState *s, int round) {
    int64_t entries = 0;
    for (int32_t k = 0; k < 4 * n; ++k) entries += s->watch_lists[k].size;
    // A copy skips the lists when this count says they are all empty.
    ASSERT_EQ(entries, s->lists_entries) << "round " << round;
    // The index of the lists with a block of their own names each exactly
    // once: the free reads only the index.
    std::vector<int64_t> own, indexed(s->owned_lists, s->owned_lists + s->lists_owned);
    for (int32_t k = 0; k < 4 * n; ++k) {
      const int32_t *ids = s->watch_lists[k].ids;
      const bool shared =
          s->lists_block != nullptr && ids >= s->lists_block && ids < s->lists_block + s->lists_block_len;
      if (ids != nullptr && !shared) own.push_back(k);
    }
    std::sort(indexed.begin(), indexed.end());
    ASSERT_EQ(indexed, own) << "round " << round;
    for (int32_t j = 0; j < n; ++j)
      for (int kind = 1; kind <= 2; ++kind)
        for (int side = 0; side < 2; ++side) {
          const ConflictWatchList &l = s->watch_lists[4 * j + 2 * (kind - 1) + side];
          std::vector<int32_t> listed, expected;
          for (int32_t k = 0; k < l.size; ++k)
            if (l.ids[k] >= 0) listed.push_back(l.ids[k]);
          const int64_t *w = kind == 1 ? s->watch1 : s->watch2;
          for (int32_t c = 0; c < s->attached; ++c)
            if (w[c] >= 0 && p->columns[w[c]] == j && is_down(p->senses[w[c]]) == (side == 0)) expected.push_back(c);
          ASSERT_EQ(int32_t(listed.size()), l.live) << "round " << round;
          std::sort(listed.begin(), listed.end());
          ASSERT_EQ(listed, expected) << "round " << round << " column " << j << " kind " << kind;
        }
  };
  auto woken = [&](ConflictState *s, int32_t j, char event) {
    mipconflict_state_clear_queue(s, detmt_dummy_clock());
    mipconflict_state_wake(s, j, event, detmt_dummy_clock());
    std::vector<int32_t> order;
    while (s->queue.count > 0) order.push_back(mipqueue_pop(&s->queue));
    return order;
  };
  std::vector<double> lb(size_t(n), 0.0), ub(size_t(n), 1.0);
  int infeasible = 0;
  for (int round = 0; round < 150; ++round) {
    for (int k = 0; k < 3; ++k) {
      const int32_t j = int32_t(rng() % n);
      if (lb[size_t(j)] != ub[size_t(j)]) {
        const bool one = (rng() & 1) != 0;
        (one ? lb : ub)[size_t(j)] = one ? 1.0 : 0.0;
        mipconflict_state_wake(t, j, one ? 'L' : 'U', detmt_dummy_clock());
      }
    }
    infeasible += propagate(p, t, lb, ub);
    mipconflict_state_clear_queue(t, detmt_dummy_clock());
    ASSERT_NO_FATAL_FAILURE(check(t, round));
    for (int32_t j = 0; j < n; ++j) {
      if (lb[size_t(j)] != 0.0) mipconflict_state_on_relax(t, j, 'L', detmt_dummy_clock());
      if (ub[size_t(j)] != 1.0) mipconflict_state_on_relax(t, j, 'U', detmt_dummy_clock());
      lb[size_t(j)] = 0.0;
      ub[size_t(j)] = 1.0;
    }
    if (round % 10 == 9) {
      const int32_t c = int32_t(rng() % uint32_t(t->attached));
      if (t->watch1[c] != -2) mipconflict_state_delete(p, t, c);
      ASSERT_NO_FATAL_FAILURE(check(t, round));
    }
    if (round % 25 == 24) {
      ConflictState *copy = nullptr;
      ASSERT_EQ(mipconflict_state_copy(env, &copy, t), 0);
      ASSERT_NO_FATAL_FAILURE(check(copy, round));
      for (int32_t j = 0; j < n; ++j)
        for (char e : {'L', 'U'}) ASSERT_EQ(woken(copy, j, e), woken(t, j, e)) << "round " << round;
      mipconflict_state_free(env, &t);
      t = copy;
    }
  }
  EXPECT_GT(infeasible, 0);
  EXPECT_LT(infeasible, 150);
  mipconflict_state_free(env, &t);
  mipconflict_pool_free(env, &p);
}

}  // namespace
