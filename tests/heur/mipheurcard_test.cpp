// Cardinality constraints: detection of both forms on small fixtures, the
// set's copy with its problem, and the cardinality local search (its point
// holds on the model with the indicator binaries set as their links need,
// its process-wide counter under concurrent callers, its run rules).
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur_fixture.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheurcard.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Binaries z0..z(k-1) in one row sum(z) <= rhs, value columns x_i in
// [lo_i, 100] (continuous) after them, each tied by x_i - 100 z_i <= 0 and,
// when both_sides, x_i + 100 z_i >= 0. Objective: maximise sum(w_i x_i).
struct CardModel {
  int k = 3;
  double rhs = 2;
  std::vector<double> lo = {0, 0, 0};
  std::vector<double> w = {1, 2, 3};
  bool both_sides = false;
  bool knapsack = false;  // z0 also in a knapsack row
};

bruteforce::Mip bigm(const CardModel &c) {
  bruteforce::Mip m;
  m.objsen = -1;
  for (int i = 0; i < c.k; ++i) {
    m.obj.push_back(0);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
  }
  for (int i = 0; i < c.k; ++i) {
    m.obj.push_back(c.w[size_t(i)]);
    m.lb.push_back(c.lo[size_t(i)]);
    m.ub.push_back(100);
    m.ctype += 'C';
  }
  bruteforce::Row card{'L', c.rhs, 0, {}, {}};
  for (int i = 0; i < c.k; ++i) {
    card.cols.push_back(i);
    card.vals.push_back(1);
  }
  m.rows.push_back(card);
  for (int i = 0; i < c.k; ++i) {
    m.rows.push_back({'L', 0, 0, {c.k + i, i}, {1, -100}});
    if (c.both_sides) m.rows.push_back({'G', 0, 0, {c.k + i, i}, {1, 100}});
  }
  if (c.knapsack) m.rows.push_back({'L', 5, 0, {0, 1}, {3, 2}});
  return m;
}

class Cardinality : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    mipheurcard_reset_counters();
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  void load(const bruteforce::Mip &m) {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    model = m;
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "card");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // The search state with the LP relaxation's point in a node copy.
  void prepare() {
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipsoln_preparesearch(env, lp, lp->mipdata->search), 0);
    int s = 0;
    node = load_cloneprob(env, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
    ASSERT_EQ(ZLVlpopt(handle, node), 0);
  }
  // Offers x as the incumbent.
  void incumbent(const std::vector<double> &x) {
    MipSearchState *st = lp->mipdata->search;
    double obj = 0;
    for (size_t j = 0; j < x.size(); ++j) obj += model.obj[j] * x[j];
    ASSERT_EQ(mipincum_offer_point(st->incumbent, env, lp, x.data(), int32_t(x.size()), model.objsen * obj, 0), 0);
    ASSERT_LT(mipincum_get_objval(st->incumbent), 1e75);
  }
  bool holds(const double *x) const {
    const int n = model.cols();
    for (int j = 0; j < n; ++j) {
      if (x[j] < model.lb[size_t(j)] - 1e-6 || x[j] > model.ub[size_t(j)] + 1e-6) return false;
      if (model.ctype[size_t(j)] != 'C' && std::fabs(x[j] - std::round(x[j])) > 1e-6) return false;
    }
    return heurfix::rows_hold(model, std::vector<double>(x, x + n), 1e-6);
  }
  int search(int *found, double *obj) {
    return ZLVPcardlocalsearch(env, nullptr, lp, node, lp->mipdata, nullptr, nullptr, found, obj, 0, 0, 0);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
  bruteforce::Mip model;
};

TEST_F(Cardinality, BigMDetection) {
  struct Case {
    const char *what;
    CardModel m;
    int constraints;
    int32_t limit;
  } cases[] = {
      {"plain", {}, 1, 2},
      {"rhs 2.5", {3, 2.5, {0, 0, 0}, {1, 2, 3}, false, false}, 1, 3},
      {"rhs -2.5", {3, -2.5, {0, 0, 0}, {1, 2, 3}, false, false}, 0, 0},
      {"limit above the row", {3, 4, {0, 0, 0}, {1, 2, 3}, false, false}, 0, 0},
      {"lower side not controlled", {3, 2, {-5, 0, 0}, {1, 2, 3}, false, false}, 0, 0},
      {"both sides controlled", {3, 2, {-5, 0, 0}, {1, 2, 3}, true, false}, 1, 2},
      {"binary in a knapsack", {3, 2, {0, 0, 0}, {1, 2, 3}, false, true}, 0, 0},
  };
  ASSERT_EQ(zlvparams_set_int(env, 2235, 0), 0);
  for (const Case &c : cases) {
    load(bigm(c.m));
    ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
    ASSERT_NE(lp->cardset, nullptr) << c.what;
    ASSERT_EQ(lp->cardset->count, c.constraints) << c.what;
    if (c.constraints == 0) continue;
    const CardinalityConstraint *k = cardset_items(lp->cardset)[0];
    EXPECT_EQ(k->limit, c.limit) << c.what;
    EXPECT_EQ(std::vector<int32_t>(k->zcols.data, k->zcols.data + k->zcols.count), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<int32_t>(k->xcols.data, k->xcols.data + k->xcols.count), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(k->wcols.count, 0);
    EXPECT_EQ(isgood(k), 1);
  }
  // A cardinality row without link rows: the set exists and is empty.
  bruteforce::Mip bare;
  bare.obj.assign(3, 1);
  bare.lb.assign(3, 0);
  bare.ub.assign(3, 1);
  bare.ctype = "BBB";
  bare.rows.push_back({'L', 2, 0, {0, 1, 2}, {1, 1, 1}});
  load(bare);
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  ASSERT_NE(lp->cardset, nullptr);
  EXPECT_EQ(lp->cardset->count, 0);
  // At the default of the parameter nothing is looked for.
  ASSERT_EQ(zlvparams_set_int(env, 2235, -1), 0);
  load(bigm(CardModel{}));
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  EXPECT_EQ(lp->cardset, nullptr);
  EXPECT_EQ(isgood(nullptr), 0);
}

// z0 + z1 <= 1 over binaries; 2 z_i + 2 w_i = 2 with w_i in that row only;
// SOS1 {w_i, x_i} (added by add_sosform_sets after the load).
bruteforce::Mip sosform() {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {0, 0, 0, 0, 1, 1};
  m.lb.assign(6, 0);
  m.ub = {1, 1, 1, 1, 10, 10};
  m.ctype = "BBBBCC";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'E', 2, 0, {0, 2}, {2, 2}});
  m.rows.push_back({'E', 2, 0, {1, 3}, {2, 2}});
  return m;
}

int add_sosform_sets(ZLVENVptr handle, ZLVLP *lp) {
  const int beg[] = {0, 2};
  const int ind[] = {2, 4, 3, 5};
  const double wt[] = {1, 2, 1, 2};
  return ZLVaddsos(handle, lp, 2, 4, "11", beg, ind, wt, nullptr);
}

TEST_F(Cardinality, SosDetectionAndCopy) {
  load(sosform());
  ASSERT_EQ(add_sosform_sets(handle, lp), 0);
  ASSERT_EQ(zlvparams_set_int(env, 2235, 1), 0);
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, lp->lpdata->sos), 0);
  ASSERT_NE(lp->cardset, nullptr);
  ASSERT_EQ(lp->cardset->count, 1);
  const CardinalityConstraint *k = cardset_items(lp->cardset)[0];
  EXPECT_EQ(k->limit, 1);
  EXPECT_EQ(std::vector<int32_t>(k->wcols.data, k->wcols.data + k->wcols.count), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(std::vector<int32_t>(k->xcols.data, k->xcols.data + k->xcols.count), (std::vector<int32_t>{4, 5}));
  // A copy of the problem carries a deep copy of the set and the flag.
  lp->card_word = 1;
  int s = 0;
  ZLVLP *copy = load_cloneprob(env, lp, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(copy->cardset, nullptr);
  ASSERT_NE(copy->cardset, lp->cardset);
  ASSERT_EQ(copy->cardset->count, 1);
  const CardinalityConstraint *q = cardset_items(copy->cardset)[0];
  EXPECT_NE(q, k);
  EXPECT_EQ(std::vector<int32_t>(q->xcols.data, q->xcols.data + q->xcols.count), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(q->limit, 1);
  EXPECT_EQ(copy->card_word, 1);
  // The flag keeps detection off.
  mipheurcard_free_set(env, &copy->cardset);
  ASSERT_EQ(ZLVPfindcardconstraints(env, copy, copy->lpdata->sos), 0);
  EXPECT_EQ(copy->cardset, nullptr);
  ZLVfreeprob(handle, &copy);
}

// With a presolve record the found columns are locked against every
// reduction (flag word 0x3ffff); the record's flag array is made when it
// has none, and a column outside the structure keeps its flags.
TEST_F(Cardinality, FoundColumnsAreLockedInThePresolveRecord) {
  bruteforce::Mip m = bigm(CardModel{});
  m.obj.push_back(1);
  m.lb.push_back(0);
  m.ub.push_back(5);
  m.ctype += 'C';
  m.rows.push_back({'L', 4, 0, {6}, {1}});
  load(m);
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->col_lock, nullptr);
  ASSERT_EQ(zlvparams_set_int(env, 2235, 0), 0);
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  ASSERT_EQ(lp->cardset->count, 1);
  const int32_t *lock = lp->presolve->col_lock;
  ASSERT_NE(lock, nullptr);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(lock[j], 0x3ffff) << j;
  }
  EXPECT_EQ(lock[6], 0);
}

// Every standard allocation of a detection failing in turn, in both forms:
// the failure never leaves the detection as an exception, the set exists
// and holds at most what a full detection finds.
TEST_F(Cardinality, DetectionOutOfMemoryEndsQuietly) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 0), 0);
  for (const bool sos : {false, true}) {
    int fired = 0;
    for (long k = 0;; ++k) {
      SCOPED_TRACE(std::string(sos ? "sos " : "big-M ") + std::to_string(k));
      load(sos ? sosform() : bigm(CardModel{}));
      if (sos) {
        ASSERT_EQ(add_sosform_sets(handle, lp), 0);
      }
      int st = -1;
      bool escaped = false;
      {
        LeakCheckOff off;
        newfault::arm(k);
        try {
          st = ZLVPfindcardconstraints(env, lp, lp->lpdata->sos);
        } catch (const std::bad_alloc &) {
          escaped = true;
        }
        newfault::disarm();
      }
      ASSERT_FALSE(escaped);
      EXPECT_EQ(st, 0);
      ASSERT_NE(lp->cardset, nullptr);
      if (!newfault::fired()) {
        EXPECT_EQ(lp->cardset->count, 1);
        break;
      }
      ++fired;
      EXPECT_LE(lp->cardset->count, 1);
    }
    EXPECT_GT(fired, 0) << sos;
  }
}

// The offered point gives the binaries left out of the reduced problem the
// values their links need: with 0 written for them (the reduced problem
// leaves them out) a support column at 100 would break x - 100 z <= 0.
TEST_F(Cardinality, SearchOffersAPointThatHoldsOnTheModel) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 2), 0);
  CardModel c;
  c.k = 4;
  c.lo = {0, 0, 0, 0};
  c.w = {1, 4, 2, 3};
  load(bigm(c));
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  ASSERT_EQ(lp->cardset->count, 1);
  prepare();
  // Incumbent: only x0 = 100 (z0 = 1): objective 100.
  incumbent({1, 0, 0, 0, 100, 0, 0, 0});
  int found = 0;
  double obj = 0;
  ASSERT_EQ(search(&found, &obj), 0);
  ASSERT_EQ(found, 1);
  // Best support {x1, x3}: 400 + 300.
  EXPECT_NEAR(obj, -700, 1e-6);
  const double *x = mipincum_solution_get_x(&lp->mipdata->search->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(holds(x));
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[3], 1.0);
  EXPECT_EQ(x[0] + x[2], 0.0);
  EXPECT_EQ(mipheurcard_run_count(), 1);
  // The incumbent moved: the next call searches again and finds nothing
  // better; the one after sees the same incumbent value and does no work.
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  const int64_t before = mipheurcard_evaluations();
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(mipheurcard_evaluations(), before);
  EXPECT_EQ(mipheurcard_run_count(), 3);
  // At 0 only the first call in the process searches, for any problem.
  mipheurcard_reset_counters();
  ASSERT_EQ(zlvparams_set_int(env, 2235, 0), 0);
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_GT(mipheurcard_evaluations(), before);
  const int64_t second = mipheurcard_evaluations();
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(mipheurcard_evaluations(), second);
}

// The ordered-set form lets an indicator binary sit in other rows too;
// the reduced problem leaves those rows out, so its best point can break
// them. Here x1 - 5 z1 <= 0 is dropped: support {x1} gives x1 = 10
// (value 20), which the model rejects. The point is checked before it is
// offered and the feasible incumbent stays.
TEST_F(Cardinality, SearchOffersNoPointThatBreaksARowItLeftOut) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 2), 0);
  // Columns z0 z1 w0 w1 x0 x1.
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {0, 0, 0, 0, 1, 2};
  m.lb.assign(6, 0);
  m.ub = {1, 1, 1, 1, 10, 10};
  m.ctype = "BBBBCC";
  m.rows.push_back({'L', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'E', 2, 0, {0, 2}, {2, 2}});
  m.rows.push_back({'E', 2, 0, {1, 3}, {2, 2}});
  m.rows.push_back({'L', 0, 0, {5, 1}, {1, -5}});
  load(m);
  const int beg[] = {0, 2};
  const int ind[] = {2, 4, 3, 5};
  const double wt[] = {1, 2, 1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 4, "11", beg, ind, wt, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, lp->lpdata->sos), 0);
  ASSERT_EQ(lp->cardset->count, 1);
  prepare();
  incumbent({1, 0, 0, 1, 10, 0});
  const int64_t before = mipheurcard_evaluations();
  int found = -1;
  double obj = 0;
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_GT(mipheurcard_evaluations(), before + 1);
  EXPECT_EQ(found, 0);
  EXPECT_NEAR(mipincum_get_objval(lp->mipdata->search->incumbent), -10, 1e-9);
  const double *x = mipincum_solution_get_x(&lp->mipdata->search->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(holds(x));
}

// The same model with the concave (maximised) objective w x - 0.01 x^2
// per value column and an integer column of its own, a MIQP: the reduced
// problems carry their columns' Q, the best support {x1, x3} gives
// 300 + 200 and improves the incumbent x0 = 100 (value 0); the quadratic
// constraint x3^2 <= 1600 (a MIQCP) turns x3's part into 3 * 40 - 16.
TEST_F(Cardinality, SearchImprovesAMiqpIncumbent) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 2), 0);
  CardModel c;
  c.k = 4;
  c.lo = {0, 0, 0, 0};
  c.w = {1, 4, 2, 3};
  for (bool with_qc : {false, true}) {
    SCOPED_TRACE(with_qc);
    mipheurcard_reset_counters();
    bruteforce::Mip m = bigm(c);
    m.obj.push_back(0);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'I';
    load(m);
    const double diag[9] = {0, 0, 0, 0, -0.02, -0.02, -0.02, -0.02, 0};
    ASSERT_EQ(ZLVcopyqpsep(handle, lp, diag), 0);
    if (with_qc) {
      const int j = 7;
      const double one = 1;
      ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 1600, 'L', nullptr, nullptr, &j, &j, &one, nullptr), 0);
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
    ASSERT_NE(lp->cardset, nullptr);
    prepare();
    const std::vector<double> x0 = {1, 0, 0, 0, 100, 0, 0, 0, 0};
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipincum_offer_point(st->incumbent, env, lp, x0.data(), 9, 0.0, 0), 0);
    int found = 0;
    double obj = 0;
    ASSERT_EQ(search(&found, &obj), 0);
    ASSERT_EQ(found, 1);
    EXPECT_NEAR(obj, with_qc ? -404 : -500, 1e-5);
    const double *x = mipincum_solution_get_x(&st->incumbent->record->solution);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[5], 100, 1e-5);
    EXPECT_NEAR(x[7], with_qc ? 40 : 100, 1e-5);
  }
}

// Concurrent searches in several environments: the process-wide counter
// counts every call.
TEST(CardinalityCounter, ConcurrentCallersCountEveryCall) {
  mipheurcard_reset_counters();
  constexpr int kThreads = 6, kCalls = 200;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures]() {
      int s = 0;
      ZLVENVptr h = ZLVopenZELVO(&s);
      ZLVENV *e = api_inner_env(h);
      zlvparams_set_int(e, 2235, 0);
      ZLVLP *p = ZLVcreateprob(h, &s, "card");
      CardModel c;
      if (bruteforce::load(h, p, bigm(c)) != 0 || cache_sync_lp(e, p) != 0 || mip_resetmipdata(e, p) != 0 ||
          mipsoln_setupsearch(e, p, 0, 0, nullptr) != 0 || mip_newworkerctx(e, p) != 0 ||
          ZLVPfindcardconstraints(e, p, nullptr) != 0) {
        failures[size_t(t)] = 1;
      } else {
        const std::vector<double> x{1, 0, 0, 100, 0, 0};
        mipincum_offer_point(p->mipdata->search->incumbent, e, p, x.data(), 6, -100.0, 0);
        for (int k = 0; k < kCalls; ++k) {
          int found = 0;
          double obj = 0;
          if (ZLVPcardlocalsearch(e, nullptr, p, nullptr, p->mipdata, nullptr, nullptr, &found, &obj, 0, 0, 0) != 0)
            failures[size_t(t)] = 1;
        }
      }
      ZLVfreeprob(h, &p);
      ZLVcloseZELVO(&h);
    });
  }
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[size_t(t)], 0) << t;
  EXPECT_EQ(mipheurcard_run_count(), kThreads * kCalls);
}

}  // namespace

namespace {

// A problem whose detection found no constraint is not searched: no
// evaluation of the whole problem, and the one search that internal
// parameter 2235 at 0 allows in the process is left for a problem that
// has constraints.
TEST_F(Cardinality, EmptySetIsNotSearched) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 0), 0);
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {3, 2};
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.ctype = "BB";
  m.rows.push_back({'L', 4, 0, {0, 1}, {3, 2}});
  load(m);
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  ASSERT_NE(lp->cardset, nullptr);
  ASSERT_EQ(lp->cardset->count, 0);
  prepare();
  incumbent({0, 1});
  const int64_t evals = mipheurcard_evaluations();
  int found = -1;
  double obj = 0;
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(mipheurcard_evaluations(), evals);
  EXPECT_EQ(mipheurcard_run_count(), 0);

  CardModel c;
  c.k = 4;
  c.lo = {0, 0, 0, 0};
  c.w = {1, 4, 2, 3};
  load(bigm(c));
  ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
  prepare();
  incumbent({1, 0, 0, 0, 100, 0, 0, 0});
  ASSERT_EQ(search(&found, &obj), 0);
  EXPECT_EQ(found, 1);
  EXPECT_GT(mipheurcard_evaluations(), evals);
}

// Every library allocation of a search failing in turn: the failure never
// leaves the search as an exception; one before the first evaluation ends
// it with 1001 and offers nothing, one inside an evaluation fails only that
// evaluation, and the incumbent always holds on the model.
TEST_F(Cardinality, SearchOutOfMemoryEndsWith1001) {
  ASSERT_EQ(zlvparams_set_int(env, 2235, 2), 0);
  CardModel c;
  c.k = 4;
  c.lo = {0, 0, 0, 0};
  c.w = {1, 4, 2, 3};
  int before_eval = 0;
  std::vector<int64_t> inside;  // evaluations of the runs whose fault hit one
  int64_t full = 0;
  for (long k = 0;; ++k) {
    SCOPED_TRACE(k);
    load(bigm(c));
    ASSERT_EQ(ZLVPfindcardconstraints(env, lp, nullptr), 0);
    prepare();
    incumbent({1, 0, 0, 0, 100, 0, 0, 0});
    mipheurcard_reset_counters();
    const int64_t evals = mipheurcard_evaluations();
    int found = -1, st = 0;
    double obj = 0;
    bool escaped = false;
    {
      LeakCheckOff off;
      newfault::arm(k);
      try {
        st = search(&found, &obj);
      } catch (const std::bad_alloc &) {
        escaped = true;
      }
      newfault::disarm();
    }
    ASSERT_FALSE(escaped);
    const double *x = mipincum_solution_get_x(&lp->mipdata->search->incumbent->record->solution);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(holds(x));
    if (!newfault::fired()) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(found, 1);
      full = mipheurcard_evaluations() - evals;
      break;
    }
    EXPECT_TRUE(st == 0 || st == 1001) << st;
    if (mipheurcard_evaluations() == evals) {
      EXPECT_EQ(st, 1001);
      EXPECT_EQ(found, 0);
      ++before_eval;
    } else {
      inside.push_back(mipheurcard_evaluations() - evals);
    }
  }
  EXPECT_GT(before_eval, 0);
  // A failed evaluation counts as one without a solution: the search goes
  // on through its moves (more of them when the failed one was the start).
  EXPECT_FALSE(inside.empty());
  for (const int64_t e : inside) EXPECT_GE(e, full);
}

}  // namespace
