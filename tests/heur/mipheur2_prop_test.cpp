// The propagation engine of the fixing heuristics: its fixing and
// tightening rules, the special-ordered-set window, indicator items, the
// cutoff status, soundness against enumeration on generated MIPs, and
// undo leaving every bound and activity as before the step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur_fixture.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// The test's own loader and row check (the enumeration helpers of the
// structure tests live in another test binary).
int load_mip(ZLVENVptr env, ZLVLP *lp, const bruteforce::Mip &mip) {
  const int n = mip.cols(), m = int(mip.rows.size());
  std::vector<std::vector<int>> ci(static_cast<size_t>(n));
  std::vector<std::vector<double>> cv(static_cast<size_t>(n));
  std::vector<double> rhs;
  std::string sense;
  for (int i = 0; i < m; ++i) {
    const bruteforce::Row &r = mip.rows[size_t(i)];
    for (size_t k = 0; k < r.cols.size(); ++k) {
      ci[size_t(r.cols[k])].push_back(i);
      cv[size_t(r.cols[k])].push_back(r.vals[k]);
    }
    rhs.push_back(r.rhs);
    sense.push_back(r.sense);
  }
  std::vector<int> beg, cnt, ind{0};
  std::vector<double> val{0};
  ind.clear();
  val.clear();
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    cnt.push_back(int(ci[size_t(j)].size()));
    ind.insert(ind.end(), ci[size_t(j)].begin(), ci[size_t(j)].end());
    val.insert(val.end(), cv[size_t(j)].begin(), cv[size_t(j)].end());
  }
  int s = ZLVcopylp(env, lp, n, m, mip.objsen, mip.obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                    ind.data(), val.data(), mip.lb.data(), mip.ub.data(), nullptr);
  if (s == 0) s = ZLVcopyctype(env, lp, mip.ctype.c_str());
  return s;
}

using heurfix::rows_hold;

class PropEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }

  // Loads mip (with the sets given as member lists of type t) and sets up
  // the engine over its global bounds.
  void build(const bruteforce::Mip &mip, const std::vector<std::vector<int>> &sets = {}, char t = '2') {
    if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(load_mip(handle, lp, mip), 0);
    for (const auto &set : sets) {
      const ZLVNNZ beg = 0;
      std::vector<double> w;
      for (size_t k = 0; k < set.size(); ++k) w.push_back(double(k + 1));
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, ZLVNNZ(set.size()), &t, &beg, set.data(), w.data(), nullptr), 0);
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    state = lp->mipdata->search;
    ASSERT_EQ(mipdom_build(env, lp, state), 0);
    mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
    lb = mip.lb;
    ub = mip.ub;
    ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
    mipheur2_init_activities(env, &prop);
  }

  // Fixes column j at v as one step and propagates.
  int fix(int32_t j, double v, double cutoff = 1e75) {
    mipheur2_set_bound(&prop, &trail, j, 'L', v);
    mipheur2_set_bound(&prop, &trail, j, 'U', v);
    return mipheur2_propagate(env, &prop, cutoff, 1e-5, &trail, nullptr);
  }

  static bruteforce::Mip ints(int n, double ub, const char *types = nullptr) {
    bruteforce::Mip m;
    m.obj.assign(size_t(n), 0.0);
    m.lb.assign(size_t(n), 0.0);
    m.ub.assign(size_t(n), ub);
    m.ctype = types != nullptr ? types : std::string(size_t(n), ub == 1 ? 'B' : 'I');
    return m;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  MipSearchState *state = nullptr;
  MipProblemView view{};
  HeurProp prop{};
  BoundTrail trail{};
  std::vector<double> lb, ub;
};

TEST_F(PropEngine, BinaryFixingNeedsACoefficientAboveTheSlack) {
  // 3 x0 + 2 x1 + x2 <= 2 at all zero: the slack 2 (+ the tolerance) is
  // below 3 but not below 2.
  bruteforce::Mip m = ints(3, 1);
  m.rows.push_back({'L', 2, 0, {0, 1, 2}, {3, 2, 1}});
  build(m);
  mipheur2_queue_all_rows(&prop);
  EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr), kPropFeasible);
  EXPECT_EQ(ub, (std::vector<double>{0, 1, 1}));
  ASSERT_EQ(trail.count, 1);
  EXPECT_EQ(trail.kind[0], 'U');
  EXPECT_EQ(trail.old[0], 1.0);
  // Every mark is back to -1 after the propagation.
  for (int32_t k = 0; k < 2 * prop.n; ++k) EXPECT_EQ(prop.marks[k], -1);
}

TEST_F(PropEngine, IntegerTighteningRoundsWithAllowance) {
  // x0 <= rhs over [0, 10]: w = rhs + tolerance.
  struct Case {
    double rhs, ub;
  } cases[] = {{2.999994, 3}, {2.499999, 2}, {9.5, 10}};  // the last: w beyond nine tenths of the domain
  for (const Case &c : cases) {
    bruteforce::Mip m = ints(1, 10);
    m.rows.push_back({'L', c.rhs, 0, {0}, {1}});
    build(m);
    mipheur2_queue_all_rows(&prop);
    EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr), kPropFeasible);
    EXPECT_EQ(ub[0], c.ub) << c.rhs;
  }
}

TEST_F(PropEngine, RangeCacheSkipsScansThatCannotSucceed) {
  // x0 + x1 <= 10 over [0, 10]: nothing to tighten, but the scan caches
  // the largest range 10.
  bruteforce::Mip m = ints(2, 10);
  m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
  build(m);
  EXPECT_EQ(prop.range[0], 1e75);
  mipheur2_propagate_row(&prop, 0, 0, 10, &trail);
  EXPECT_EQ(prop.range[0], 10.0);
  EXPECT_EQ(ub, (std::vector<double>{10, 10}));
  // A slack of nine tenths of the cached range is not rescanned ...
  mipheur2_propagate_row(&prop, 0, 0, 9.0, &trail);
  EXPECT_EQ(ub, (std::vector<double>{10, 10}));
  // ... a smaller one is.
  mipheur2_propagate_row(&prop, 0, 0, 8.5, &trail);
  EXPECT_EQ(ub, (std::vector<double>{8, 8}));
  EXPECT_EQ(prop.range[0], 8.0);
  mipheur2_reset_marks(&prop, &trail);
}

TEST_F(PropEngine, SosWindowOfTypeTwo) {
  // Six members 0..5 in one set of type 2; positions are set order.
  struct Case {
    std::vector<int> positive;
    int status;
    std::vector<double> ub;  // after the propagation
  } cases[] = {
      {{3, 4}, kPropFeasible, {0, 0, 0, 1, 1, 0}},
      {{3, 5}, kPropInfeasible, {}},
      {{3}, kPropFeasible, {0, 0, 1, 1, 1, 0}},
      {{0}, kPropFeasible, {1, 1, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    build(ints(6, 1, "CCCCCC"), {{0, 1, 2, 3, 4, 5}});
    int st = kPropFeasible;
    for (int j : c.positive) {
      mipheur2_set_bound(&prop, &trail, j, 'L', 1.0);
    }
    st = mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr);
    EXPECT_EQ(st, c.status) << c.positive[0];
    if (st == kPropFeasible) {
      EXPECT_EQ(ub, c.ub) << c.positive[0];
    }
  }
  // A lower bound rising to 1e-6 queues nothing; to 1 it queues the set.
  build(ints(3, 1, "CCC"), {{0, 1, 2}}, '1');
  mipheur2_set_bound(&prop, &trail, 0, 'L', 1e-6);
  EXPECT_EQ(prop.queue.count, 0);
  mipheur2_set_bound(&prop, &trail, 1, 'L', 1.0);
  EXPECT_EQ(prop.queue.count, 1);
  EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr), kPropFeasible);
  EXPECT_EQ(ub, (std::vector<double>{0, 1, 0}));
}

// One cone x0^2 + x1^2 <= x2^2 (head x2) swept when the queue runs empty:
// the members' smallest squares push the head away from zero, the head's
// largest square bounds the members, and too large members are infeasible.
// Undoing the step puts every bound back.
TEST_F(PropEngine, ConeBoundsHeadAndMembers) {
  struct Case {
    const char *name;
    std::vector<double> lb, ub;  // before
    int status;
    std::vector<double> lb_after, ub_after;
  } cases[] = {
      // T = 25: the head is at least 5; each member at most sqrt(its
      // square + 100 - 25).
      {"members push the head up", {3, 4, 0}, {10, 10, 10}, kPropFeasible, {3, 4, 5},
       {std::sqrt(84.0), std::sqrt(91.0), 10}},
      // |head| <= 5 and x0 >= 3: x0 at most 5, x1 within [-4, 4].
      {"head bounds the members", {3, -10, -5}, {10, 10, 5}, kPropFeasible, {3, -4, -5}, {5, 4, 5}},
      {"members too large", {6, 0, 0}, {10, 10, 5}, kPropInfeasible, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bruteforce::Mip mip = ints(3, 10, "CCC");
    mip.lb.assign(3, -10);
    build(mip);
    std::vector<int64_t> beg{0, 3};
    std::vector<int32_t> cols{0, 1, 2};
    std::vector<double> vals{1, 1, -1};
    MipConeRecord cone{};
    cone.ncones = 1;
    cone.ncols = 3;
    cone.quadbeg = beg.data();
    cone.quadcols = cols.data();
    cone.quadvals = vals.data();
    prop.cones = &cone;
    for (int j = 0; j < 3; ++j) {
      if (c.lb[size_t(j)] != lb[size_t(j)]) mipheur2_set_bound(&prop, &trail, j, 'L', c.lb[size_t(j)]);
      if (c.ub[size_t(j)] != ub[size_t(j)]) mipheur2_set_bound(&prop, &trail, j, 'U', c.ub[size_t(j)]);
    }
    EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr), c.status);
    if (c.status == kPropFeasible) {
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(lb[size_t(j)], c.lb_after[size_t(j)], 1e-9) << j;
        EXPECT_NEAR(ub[size_t(j)], c.ub_after[size_t(j)], 1e-9) << j;
      }
    }
    mipheur2_undo_step(&prop, &trail);
    EXPECT_EQ(lb, mip.lb);
    EXPECT_EQ(ub, mip.ub);
    prop.cones = nullptr;
  }
}

TEST_F(PropEngine, IndicatorItemsFollowTheirColumn) {
  // Column 0 the indicator, column 1 bounded by the items: x0 = 1 -> x1 <= 2
  // (item 0), x0 = 0 -> x1 >= 4 (item 1).
  bruteforce::Mip m = ints(2, 10, "BI");
  m.ub[0] = 1;
  build(m);
  IndicatorSet set{};
  char sense[] = {'L', 'G'};
  double rhs[] = {2, 4};
  int32_t indcol[] = {0, 0}, lincol[] = {1, 1}, stat[] = {MIPIVAR_ACTIVE1, MIPIVAR_ACTIVE0};
  set.count = 2;
  set.sense = sense;
  set.rhs = rhs;
  set.indcol = indcol;
  set.lincol = lincol;
  set.state = stat;
  view.indicators = &set;
  view.ind_count = 2;
  mipheur2_prop_free(env, &prop, &trail);
  ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
  // The set has no index by indicator column; the engine lists each
  // column's items itself.
  ASSERT_NE(prop.indbeg, nullptr);
  EXPECT_EQ(std::vector<int32_t>(prop.indbeg, prop.indbeg + 3), (std::vector<int32_t>{0, 2, 2}));
  EXPECT_EQ(std::vector<int32_t>(prop.indpos, prop.indpos + 2), (std::vector<int32_t>{0, 1}));
  mipheur2_init_activities(env, &prop);
  EXPECT_EQ(fix(0, 1), kPropFeasible);
  EXPECT_EQ(ub[1], 2.0);
  EXPECT_EQ(lb[1], 0.0);
  mipheur2_undo_step(&prop, &trail);
  EXPECT_EQ(ub[1], 10.0);
  EXPECT_EQ(fix(0, 0), kPropFeasible);
  EXPECT_EQ(lb[1], 4.0);
  EXPECT_EQ(ub[1], 10.0);
  mipheur2_undo_step(&prop, &trail);
  // Against a bound of the other side the item is infeasible.
  mipheur2_set_bound(&prop, &trail, 1, 'U', 3.0);
  EXPECT_EQ(fix(0, 0), kPropInfeasible);
  mipheur2_undo_step(&prop, &trail);
  // A removed item is not listed and never acts.
  stat[1] = MIPIVAR_REMOVED;
  mipheur2_prop_free(env, &prop, &trail);
  ASSERT_EQ(mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail), 0);
  EXPECT_EQ(std::vector<int32_t>(prop.indbeg, prop.indbeg + 3), (std::vector<int32_t>{0, 1, 1}));
  mipheur2_init_activities(env, &prop);
  EXPECT_EQ(fix(0, 0), kPropFeasible);
  EXPECT_EQ(lb[1], 0.0);
  mipheur2_undo_step(&prop, &trail);
}

TEST_F(PropEngine, CutoffStatus) {
  // min 2 x0 + 3 x1 with x0 + x1 >= 1 over binaries.
  bruteforce::Mip m = ints(2, 1);
  m.obj = {2, 3};
  m.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  build(m);
  double objmin = 0;
  mipheur2_queue_all_rows(&prop);
  EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, &objmin), kPropFeasible);
  EXPECT_EQ(objmin, 0.0);
  ASSERT_EQ(prop.objlen, 2) << view.objrow_len;
  // x0 = 0 forces x1 = 1: objective 3, at a cutoff of 3 or below status 2,
  // never with no cutoff.
  EXPECT_EQ(fix(0, 0, 1e75), kPropFeasible);
  mipheur2_undo_step(&prop, &trail);
  EXPECT_EQ(fix(0, 0, 2.5), kPropCutoff);
  mipheur2_undo_step(&prop, &trail);
  EXPECT_EQ(fix(0, 1, 2.5), kPropFeasible);
}

TEST_F(PropEngine, SoundOnGeneratedMipsAndUndoRestoresEverything) {
  uint64_t seed = 7;
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  int infeasible = 0, tightened = 0;
  for (int trial = 0; trial < 150; ++trial) {
    bruteforce::Mip mip = heurfix::random_int_mip(next);
    const int n = int(mip.obj.size());
    if (mip.rows.empty()) continue;
    build(mip);
    const std::vector<double> lb0 = lb, ub0 = ub;
    const std::vector<double> min0(prop.minact, prop.minact + prop.m + 1), max0(prop.maxact, prop.maxact + prop.m + 1);
    const int32_t j = next(0, n - 1);
    const double v = next(int(lb[size_t(j)]), int(ub[size_t(j)]));
    const int st = fix(j, v);
    std::vector<double> flo = lb0, fhi = ub0;
    flo[size_t(j)] = fhi[size_t(j)] = v;
    const auto pts = heurfix::feasible_points(mip, flo, fhi);
    if (st == kPropInfeasible) {
      ++infeasible;
      EXPECT_TRUE(pts.empty()) << "trial " << trial;
    } else {
      for (const auto &x : pts)
        for (int k = 0; k < n; ++k) {
          EXPECT_GE(x[size_t(k)], lb[size_t(k)] - 1e-9) << "trial " << trial;
          EXPECT_LE(x[size_t(k)], ub[size_t(k)] + 1e-9) << "trial " << trial;
        }
      for (int k = 0; k < n; ++k) tightened += k != j && (lb[size_t(k)] > lb0[size_t(k)] || ub[size_t(k)] < ub0[size_t(k)]);
    }
    mipheur2_undo_step(&prop, &trail);
    EXPECT_EQ(lb, lb0) << "trial " << trial;
    EXPECT_EQ(ub, ub0) << "trial " << trial;
    for (int32_t i = 0; i <= prop.m; ++i) {
      EXPECT_NEAR(prop.minact[i], min0[size_t(i)], 1e-9) << "trial " << trial;
      EXPECT_NEAR(prop.maxact[i], max0[size_t(i)], 1e-9) << "trial " << trial;
    }
    for (int32_t k = 0; k < 2 * prop.n; ++k) EXPECT_EQ(prop.marks[k], -1);
    EXPECT_EQ(trail.count, 0);
  }
  EXPECT_GT(infeasible, 0);
  EXPECT_GT(tightened, 0);
}

// Fix-and-propagate dives over the engine.
TEST_F(PropEngine, FixAndPropagateRoundingRules) {
  // Column 0 binary, column 1 general integer over [0, 10], no rows.
  bruteforce::Mip m = ints(2, 10, "BI");
  m.ub[0] = 1;
  m.rows.push_back({'L', 100, 0, {0, 1}, {1, 1}});
  struct Case {
    int32_t item;  // on n = 2: j nearest, 2 + j down, 4 + j up
    double x0, x1;
    double l0, u0, l1, u1;
  } cases[] = {
      {0, 0.5, 0, 0, 0, 0, 10},      // l + 0.5 rounds down
      {0, 0.51, 0, 1, 1, 0, 10},
      {3, 0, 10, 0, 1, 9, 9},        // value at the upper bound, down: u - 1
      {5, 0, 10, 0, 1, 10, 10},      // up
      {1, 0, 10, 0, 1, 10, 10},      // nearest
      {1, 0, 3.4, 0, 1, 3, 3},
      {5, 0, 3.4, 0, 1, 4, 4},
  };
  for (const Case &c : cases) {
    build(m);
    const double x[2] = {c.x0, c.x1};
    int32_t fixings = 0, status = 0;
    ASSERT_EQ(mipheur2_fix_and_propagate(env, nullptr, state, &prop, x, 1e75, 1, &c.item, 100, &trail, &fixings,
                                         &status, kFixCountFixed),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lb, (std::vector<double>{c.l0, c.l1})) << c.item << " " << c.x0 << " " << c.x1;
    EXPECT_EQ(ub, (std::vector<double>{c.u0, c.u1})) << c.item << " " << c.x0 << " " << c.x1;
  }
  // An empty list changes nothing.
  build(m);
  int32_t fixings = 3, status = 0;
  const double x[2] = {0, 0};
  EXPECT_EQ(mipheur2_fix_and_propagate(env, nullptr, state, &prop, x, 1e75, 0, nullptr, 100, &trail, &fixings,
                                       &status, 0),
            0);
  EXPECT_EQ(fixings, 3);
}

TEST_F(PropEngine, FlipBudgetOfADive) {
  // Eleven binaries, each held at 0 by its own row: every upward fixing
  // fails and is flipped, ten times per call unless flips per item.
  const int n = 11;
  bruteforce::Mip m = ints(n, 1);
  std::vector<int32_t> items;
  for (int j = 0; j < n; ++j) {
    m.rows.push_back({'L', 0.5, 0, {j}, {1}});
    items.push_back(2 * n + j);
  }
  const std::vector<double> x(size_t(n), 1.0);
  for (int flags : {kFixCountFixed, kFixCountFixed | kFixFlipsPerItem}) {
    build(m);
    int32_t fixings = 0, status = 0;
    ASSERT_EQ(mipheur2_fix_and_propagate(env, nullptr, state, &prop, x.data(), 1e75, n, items.data(), 1000, &trail,
                                         &fixings, &status, flags),
              0);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(ub[size_t(j)], 0.0) << flags;
    if ((flags & kFixFlipsPerItem) != 0) {
      EXPECT_EQ(status, kPropFeasible);
      EXPECT_EQ(ub[10], 0.0);
      EXPECT_EQ(fixings, n);
    } else {
      // The eleventh conflict ends the dive with its failed bounds.
      EXPECT_EQ(status, kPropInfeasible);
      EXPECT_EQ(lb[10], 1.0);
    }
  }
}

}  // namespace

// A row side whose activity is unbounded (a free column in it) deduces
// nothing, however far a finite bound change moves the other terms: the
// free column keeps its bounds (y = 0 stays feasible in every case), the
// activity stays unbounded and undo brings every bound back. The same for
// the objective row propagated from a cutoff.
TEST_F(PropEngine, UnboundedActivityDeducesNothing) {
  struct Case {
    const char *name;
    char sense;
    double rhs, a;        // row x + a y (sense) rhs, y free
    char kind;            // the bound of x that moves
    double xlb, xub, to;  // x's domain and the bound's new value
  } cases[] = {
      {"upper side, small shift", 'L', 10, 2, 'L', 0, 1, 1},
      {"upper side, shift of 1e9", 'L', 1e9 + 10, 2, 'L', 0, 1e6, 1e6},
      {"lower side", 'G', -10, -2, 'U', 0, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bruteforce::Mip m;
    m.obj = {0, 0};
    m.lb = {c.xlb, -1e20};
    m.ub = {c.xub, 1e20};
    m.ctype = "CC";
    const double scale = c.xub > 1 ? 1e3 : 1;  // x's coefficient
    m.rows.push_back({c.sense, c.rhs, 0, {0, 1}, {scale, c.a}});
    build(m);
    mipheur2_set_bound(&prop, &trail, 0, c.kind, c.to);
    EXPECT_EQ(mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr), kPropFeasible);
    EXPECT_EQ(lb[1], -1e20);
    EXPECT_EQ(ub[1], 1e20);
    EXPECT_EQ(c.sense == 'L' ? prop.minact[0] : -prop.maxact[0], -1e20);
    mipheur2_undo_step(&prop, &trail);
    EXPECT_EQ(lb, m.lb);
    EXPECT_EQ(ub, m.ub);
  }
  // min y over x + y >= 0: the objective's minimum is unbounded, and a
  // cutoff of 5 bounds nothing.
  bruteforce::Mip m;
  m.obj = {0, 1};
  m.lb = {0, -1e20};
  m.ub = {1, 1e20};
  m.ctype = "CC";
  m.rows.push_back({'G', 0, 0, {0, 1}, {1, 1}});
  build(m);
  ASSERT_EQ(prop.minact[prop.m], -1e20);
  mipheur2_propagate_row(&prop, prop.m, 0, 5 - prop.minact[prop.m] + 1e-6, &trail);
  EXPECT_EQ(ub[1], 1e20);
  EXPECT_EQ(trail.count, 0);
}
