// Fix-and-propagate with restarts: the propagation of a pass (row runs,
// sets, indicator items, cutoff, soundness and exact undo on generated
// MIPs), the narrowing of general integers, and whole runs of codes 14 to
// 17 on a prepared search (offers hold on the model as read, the node LP
// comes back as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur_fixture.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "heur_nodelp.h"

namespace {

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
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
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

bruteforce::Mip box(int n, double ub, const char *types = nullptr) {
  bruteforce::Mip m;
  m.obj.assign(size_t(n), 0.0);
  m.lb.assign(size_t(n), 0.0);
  m.ub.assign(size_t(n), ub);
  m.ctype = types != nullptr ? types : std::string(size_t(n), ub == 1 ? 'B' : 'I');
  return m;
}

class FixPropEngine : public heurfix::EnvTest {
 protected:
  void drop_problem() override {
    if (pass.block != nullptr) mipheur8_pass_free(env, &pass);
    EnvTest::drop_problem();
  }

  void build(const bruteforce::Mip &mip, const std::vector<std::vector<int>> &sets = {}, char t = '2') {
    ASSERT_NO_FATAL_FAILURE(create_problem("p"));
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
    lb = mip.lb;
    ub = mip.ub;
    ASSERT_EQ(mipheur8_pass_init(env, &pass, lp, state, lb.data(), ub.data(), 1e-5), 0);
  }

  // Fixes column j at v as one fixing and propagates.
  int fix(int32_t j, double v, double cutoff = 1e75) {
    mipprobe_set_clear(&pass.lo);
    mipprobe_set_clear(&pass.up);
    mipheur8_set_bound(&pass, j, 'U', v);
    mipheur8_set_bound(&pass, j, 'L', v);
    return mipheur8_propagate(env, &pass, cutoff, 1e-5);
  }
  void queue_all() {
    for (int32_t i = 0; i < pass.m; ++i) {
      const char s = pass.sense[i];
      if ((s == 'L' || s == 'E') && pass.queue.marks[i] == 0) mipqueue_push(&pass.queue, i);
      if ((s == 'G' || s == 'E') && pass.queue.marks[pass.m + i] == 0) mipqueue_push(&pass.queue, pass.m + i);
    }
  }

  MipSearchState *state = nullptr;
  FixPropPass pass{};
  std::vector<double> lb, ub;
};

TEST_F(FixPropEngine, BinaryRunFixesAboveTheSlackAndStopsItsCursor) {
  // 5 x0 + 4 x1 + x2 <= 3 at all zero: slack 3 plus the tolerance.
  bruteforce::Mip m = box(3, 1);
  m.rows.push_back({'L', 3, 0, {0, 1, 2}, {5, 4, 1}});
  build(m);
  mipheur8_propagate_row(&pass, 0, 0, 3 + pass.eprhs);
  EXPECT_EQ(ub, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(pass.bincur[0], 2);
  EXPECT_EQ(pass.up.count, 2);
  // The at-least side fixes at the other bound: -5 x0 - 4 x1 - x2 >= -3.
  bruteforce::Mip g = box(3, 1);
  g.rows.push_back({'G', -3, 0, {0, 1, 2}, {-5, -4, -1}});
  build(g);
  queue_all();
  EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpFeasible);
  EXPECT_EQ(ub, (std::vector<double>{0, 0, 1}));
}

TEST_F(FixPropEngine, TailTighteningOfIntegersAndContinuous) {
  struct Case {
    const char *types;
    double rhs, ub0;
  } cases[] = {{"I", 2.5, 2}, {"C", 2.5, 2.5}, {"I", 9.95, 10}};  // last: beyond 0.99 of the domain
  for (const Case &c : cases) {
    bruteforce::Mip m = box(1, 10, c.types);
    m.rows.push_back({'L', c.rhs, 0, {0}, {1}});
    build(m);
    queue_all();
    EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpFeasible);
    EXPECT_NEAR(ub[0], c.ub0, 1e-5) << c.types << " " << c.rhs;
  }
}

TEST_F(FixPropEngine, SetWindows) {
  struct Case {
    char type;
    std::vector<int> forced;
    int result;
    std::vector<double> ub;
  } cases[] = {
      {'2', {3, 5}, kFpInfeasible, {}},
      {'2', {3, 4}, kFpFeasible, {0, 0, 0, 1, 1, 0}},
      {'2', {3}, kFpFeasible, {0, 0, 1, 1, 1, 0}},
      {'2', {1, 2, 3}, kFpInfeasible, {}},
      {'1', {2}, kFpFeasible, {0, 0, 1, 0, 0, 0}},
      {'1', {2, 4}, kFpInfeasible, {}},
  };
  for (const Case &c : cases) {
    build(box(6, 1, "CCCCCC"), {{0, 1, 2, 3, 4, 5}}, c.type);
    for (int j : c.forced) mipheur8_set_bound(&pass, j, 'L', 1.0);
    const int r = mipheur8_propagate(env, &pass, 1e75, 1e-5);
    EXPECT_EQ(r, c.result) << c.type << " " << c.forced.size();
    if (r == kFpFeasible) {
      EXPECT_EQ(ub, c.ub) << c.type;
    }
    mipheur8_undo_all(&pass);
    EXPECT_EQ(ub, std::vector<double>(6, 1.0));
    EXPECT_EQ(lb, std::vector<double>(6, 0.0));
  }
}

TEST_F(FixPropEngine, IndicatorItemsAndTheirContradiction) {
  // x0 the indicator; x0 = 1 -> x1 <= 2, x0 = 0 -> x1 >= 4; x2 + x3 <= 1
  // gives a row side queued beside the item.
  bruteforce::Mip m = box(4, 10, "BIBB");
  m.ub[0] = m.ub[2] = m.ub[3] = 1;
  m.rows.push_back({'L', 1, 0, {0, 2, 3}, {1, 1, 1}});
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
  mipheur8_pass_free(env, &pass);
  ASSERT_EQ(mipheur8_pass_init(env, &pass, lp, state, lb.data(), ub.data(), 1e-5), 0);
  pass.ind = &set;
  pass.nind = 2;
  // The queue was sized without the items: rebuild it over room for them.
  std::vector<int32_t> ring(size_t(2 * pass.m + 3)), marks(size_t(2 * pass.m + 3));
  mipqueue_init(&pass.queue, int32_t(ring.size()), ring.data(), marks.data(), pass.clock);
  EXPECT_EQ(fix(0, 1), kFpFeasible);
  EXPECT_EQ(ub[1], 2.0);
  EXPECT_EQ(ub[2], 0.0);
  mipheur8_undo_all(&pass);
  EXPECT_EQ(ub, (std::vector<double>{1, 10, 1, 1}));
  EXPECT_EQ(fix(0, 0), kFpFeasible);
  EXPECT_EQ(lb[1], 4.0);
  mipheur8_undo_all(&pass);
  // Against x1 <= 3 the item of x0 = 0 fails, though a row side is queued
  // after it.
  mipheur8_set_bound(&pass, 1, 'U', 3.0);
  mipprobe_set_clear(&pass.up);
  mipheur8_set_bound(&pass, 0, 'U', 0.0);
  mipheur8_set_bound(&pass, 2, 'L', 1.0);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpInfeasible);
  EXPECT_EQ(pass.queue.count, 0);
  mipheur8_undo_all(&pass);
  EXPECT_EQ(ub, (std::vector<double>{1, 3, 1, 1}));
}

// A cone h^2 >= x1^2 + x2^2 (head h, continuous) swept once the queue is
// empty: members at least 3 and 4 raise the head from 0 to 5, the head's
// upper bound 5 then caps the members, and the undo takes it all back.
TEST_F(FixPropEngine, ConeSweepAndItsUndo) {
  bruteforce::Mip m = box(3, 10, "CCC");
  m.rows.push_back({'L', 100, 0, {0, 1, 2}, {1, 1, 1}});
  build(m);
  MipConeRecord *rec = nullptr;
  ASSERT_EQ(mipsocp_record_alloc(env, &rec, 3, 1, 3), 0);
  rec->conebeg[0] = 0;
  rec->conebeg[1] = 3;
  const int32_t cols[3] = {0, 1, 2};
  const double vals[3] = {-1, 1, 1};
  for (int k = 0; k < 3; ++k) {
    rec->members[k] = rec->quadcols[k] = cols[k];
    rec->quadvals[k] = vals[k];
  }
  pass.cones = rec;
  mipprobe_set_clear(&pass.lo);
  mipprobe_set_clear(&pass.up);
  mipheur8_set_bound(&pass, 1, 'L', 3.0);
  mipheur8_set_bound(&pass, 2, 'L', 4.0);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpFeasible);
  EXPECT_NEAR(lb[0], 5.0, 1e-12);
  mipheur8_set_bound(&pass, 0, 'U', 5.0);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpFeasible);
  EXPECT_NEAR(ub[1], 3.0, 1e-12);  // sqrt(9 + 25 - 25)
  EXPECT_NEAR(ub[2], 4.0, 1e-12);
  mipheur8_undo_all(&pass);
  EXPECT_EQ(lb, m.lb);
  EXPECT_EQ(ub, m.ub);
  // A head capped below the members' least norm is infeasible.
  mipheur8_set_bound(&pass, 0, 'U', 4.0);
  mipheur8_set_bound(&pass, 1, 'L', 3.0);
  mipheur8_set_bound(&pass, 2, 'L', 4.0);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 1e75, 1e-5), kFpInfeasible);
  mipheur8_undo_all(&pass);
  pass.cones = nullptr;
  mipsocp_free(env, &rec);
}

TEST_F(FixPropEngine, CutoffResult) {
  // min 5 x0 + 5 x1 with x0 + x1 >= 1 and x2 + x3 <= 1.
  bruteforce::Mip m = box(4, 1);
  m.obj = {5, 5, 0, 0};
  m.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'L', 1, 0, {2, 3}, {1, 1}});
  build(m);
  // Fixing x0 at 1 makes the objective's minimum 5; with x1 too it is 10:
  // at cutoff 10 the first popped row side gives result 2.
  EXPECT_EQ(fix(0, 1, 10), kFpFeasible);
  mipprobe_set_clear(&pass.lo);
  mipheur8_set_bound(&pass, 1, 'L', 1.0);
  mipheur8_set_bound(&pass, 2, 'L', 1.0);
  EXPECT_EQ(pass.minact[pass.m], 10.0);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 10, 1e-5), kFpCutoff);
  EXPECT_EQ(ub[3], 1.0);  // the row side was not propagated
  // The same when the popped side's activity is unbounded (x2 - x4 <= 5
  // with x4 free): the side proves nothing, the cutoff still holds.
  bruteforce::Mip u = box(5, 1);
  u.obj = {5, 5, 0, 0, 0};
  u.lb[4] = -1e20;
  u.ub[4] = 1e20;
  u.ctype[4] = 'C';
  u.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  u.rows.push_back({'L', 5, 0, {2, 4}, {1, -1}});
  build(u);
  EXPECT_EQ(fix(0, 1, 10), kFpFeasible);
  mipprobe_set_clear(&pass.lo);
  mipheur8_set_bound(&pass, 1, 'L', 1.0);
  mipheur8_set_bound(&pass, 2, 'L', 1.0);
  ASSERT_EQ(pass.queue.count, 1);
  EXPECT_EQ(mipheur8_propagate(env, &pass, 10, 1e-5), kFpCutoff);
}

// A bound change below 1e-10 queues nothing, but its activity change is
// kept, so that undoing it gives the activity back unchanged.
TEST_F(FixPropEngine, TinyChangesAreSummedAndUndoneExactly) {
  bruteforce::Mip m = box(2, 10, "CC");
  m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
  build(m);
  const double min0 = pass.minact[0];
  mipheur8_set_bound(&pass, 0, 'L', 5e-11);
  EXPECT_EQ(pass.queue.count, 0);
  EXPECT_EQ(pass.minact[0], min0 + 5e-11);
  mipheur8_undo_all(&pass);
  EXPECT_EQ(lb[0], 0.0);
  EXPECT_EQ(pass.minact[0], min0);
}

TEST_F(FixPropEngine, DeductionsHoldAtEveryFeasiblePointAndUndoIsExact) {
  uint64_t seed = 11;
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  int infeasible = 0, tightened = 0;
  for (int trial = 0; trial < 200; ++trial) {
    bruteforce::Mip mip = heurfix::random_int_mip(next);
    const int n = int(mip.obj.size());
    if (mip.rows.empty()) continue;
    build(mip);
    const std::vector<double> lb0 = lb, ub0 = ub;
    const std::vector<double> min0(pass.minact, pass.minact + pass.m + 1);
    const std::vector<double> max0(pass.maxact, pass.maxact + pass.m + 1);
    // Two fixings in a row: the first kept, the second undone.
    const int32_t j = next(0, n - 1);
    const double v = next(int(lb[size_t(j)]), int(ub[size_t(j)]));
    int r = fix(j, v);
    std::vector<double> flo = lb0, fhi = ub0;
    flo[size_t(j)] = fhi[size_t(j)] = v;
    auto pts = heurfix::feasible_points(mip, flo, fhi);
    if (r == kFpInfeasible) {
      ++infeasible;
      EXPECT_TRUE(pts.empty()) << "trial " << trial;
      mipheur8_undo_all(&pass);
      EXPECT_EQ(lb, lb0) << "trial " << trial;
      EXPECT_EQ(ub, ub0) << "trial " << trial;
      continue;
    }
    for (const auto &x : pts)
      for (int k = 0; k < n; ++k) {
        EXPECT_GE(x[size_t(k)], lb[size_t(k)] - 1e-9) << "trial " << trial;
        EXPECT_LE(x[size_t(k)], ub[size_t(k)] + 1e-9) << "trial " << trial;
      }
    for (int k = 0; k < n; ++k)
      tightened += k != j && (lb[size_t(k)] > lb0[size_t(k)] || ub[size_t(k)] < ub0[size_t(k)]);
    const std::vector<double> lb1 = lb, ub1 = ub;
    const std::vector<double> min1(pass.minact, pass.minact + pass.m + 1);
    const std::vector<double> max1(pass.maxact, pass.maxact + pass.m + 1);
    int32_t j2 = -1;
    for (int k = 0; k < n && j2 < 0; ++k)
      if (lb[size_t(k)] < ub[size_t(k)]) j2 = k;
    if (j2 >= 0) {
      fix(j2, ub[size_t(j2)]);
      mipheur8_undo_all(&pass);
      EXPECT_EQ(lb, lb1) << "trial " << trial;
      EXPECT_EQ(ub, ub1) << "trial " << trial;
      for (int32_t i = 0; i <= pass.m; ++i) {
        EXPECT_NEAR(pass.minact[i], min1[size_t(i)], 1e-9) << "trial " << trial;
        EXPECT_NEAR(pass.maxact[i], max1[size_t(i)], 1e-9) << "trial " << trial;
      }
    }
    mipheur8_undo_all(&pass);  // nothing recorded since the clear: a no-op
    // The first fixing's lists were cleared by the second fixing; the
    // activities still match a fresh summation over the kept bounds.
    FixPropPass fresh{};
    std::vector<double> l2 = lb, u2 = ub;
    ASSERT_EQ(mipheur8_pass_init(env, &fresh, lp, state, l2.data(), u2.data(), 1e-5), 0);
    for (int32_t i = 0; i <= pass.m; ++i) {
      EXPECT_NEAR(pass.minact[i], fresh.minact[i], 1e-9) << "trial " << trial;
      EXPECT_NEAR(pass.maxact[i], fresh.maxact[i], 1e-9) << "trial " << trial;
    }
    mipheur8_pass_free(env, &fresh);
    (void)min0;
    (void)max0;
  }
  EXPECT_GT(infeasible, 0);
  EXPECT_GT(tightened, 0);
}

TEST_F(FixPropEngine, PassClampsRetriesAndStops) {
  // n binaries, each with its own row x_j >= 1, all targeted at 0: every
  // first attempt fails and its opposite holds.
  auto forcing = [](int n) {
    bruteforce::Mip m = box(n, 1);
    for (int j = 0; j < n; ++j) m.rows.push_back({'G', 1, 0, {j}, {1}});
    return m;
  };
  struct Case {
    const char *what;
    bruteforce::Mip mip;
    std::vector<int32_t> target;
    int32_t maxfail;
    int32_t stop, failures;
    std::vector<int32_t> target_after;
  } cases[] = {
      {"clamped", [] { auto m = box(1, 10); m.rows.push_back({'L', 100, 0, {0}, {1}}); return m; }(), {15}, 50, -1, 0,
       {10}},
      {"interior failure", [] { auto m = box(1, 10); m.rows.push_back({'L', 4.5, 0, {0}, {1}}); return m; }(), {5}, 50,
       0, 1, {5}},
      {"bound failure retried", forcing(1), {0}, 50, -1, 1, {0}},
      {"ten consecutive", forcing(10), std::vector<int32_t>(10, 0), 50, -1, 10, {}},
      {"eleventh consecutive", forcing(12), std::vector<int32_t>(12, 0), 50, 10, 11, {}},
      {"failure limit", forcing(6), std::vector<int32_t>(6, 0), 3, 3, 4, {}},
  };
  for (Case &c : cases) {
    build(c.mip);
    mipheur8_pass_free(env, &pass);
    const int32_t n = c.mip.cols();
    std::vector<int32_t> order;
    for (int32_t j = 0; j < n; ++j) order.push_back(j);
    int32_t stop = 0, failures = 0;
    ASSERT_EQ(mipheur8_dive(env, lp, nullptr, state, c.maxfail, n, order.data(), c.target.data(), lb.data(), ub.data(),
                            &stop, &failures),
              0)
        << c.what;
    EXPECT_EQ(stop, c.stop) << c.what;
    EXPECT_EQ(failures, c.failures) << c.what;
    if (!c.target_after.empty()) {
      EXPECT_EQ(c.target, c.target_after) << c.what;
    }
    for (int32_t j = 0; j < n && stop == -1; ++j) {
      EXPECT_EQ(lb[size_t(j)], ub[size_t(j)]) << c.what;
    }
  }
}

TEST(FixPropNarrow, GeneralIntegersGetTwoNeighbouringValues) {
  struct Case {
    double v, lo, hi, lo1, hi1;
  } cases[] = {
      {3.7, 0, 10, 3, 4},  {10, 0, 10, 9, 10}, {12, 0, 10, 9, 10},   {-3, 0, 10, 0, 1},
      {2.999999, 0, 10, 3, 4}, {5, 5, 5, 5, 5}, {4.2, 4, 5, 4, 5},   {3e9, -1e20, 1e20, 2100000000, 2100000001},
  };
  for (const Case &c : cases) {
    double l = c.lo, u = c.hi;
    mipheur8_narrow(c.v, 1e-5, &l, &u);
    EXPECT_EQ(l, c.lo1) << c.v;
    EXPECT_EQ(u, c.hi1) << c.v;
  }
}

// Whole runs on a prepared search with a solved node LP at the global
// bounds.
class FixPropRun : public heurfix::NodeLpTest {
 protected:
  void prepare(const bruteforce::Mip &m) {
    model = m;
    ASSERT_NO_FATAL_FAILURE(create_problem("mip"));
    ASSERT_EQ(load_mip(handle, lp, m), 0);
    ASSERT_NO_FATAL_FAILURE(start_search());
    ASSERT_NO_FATAL_FAILURE(finish_node());
    ASSERT_EQ(solution_getx(env, node, md->worker->x, 0, m.cols() - 1), 0);
  }
  bool incumbent_feasible() {
    const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
    if (x == nullptr) return false;
    std::vector<double> v(x, x + model.cols());
    for (int j = 0; j < model.cols(); ++j) {
      if (v[size_t(j)] < model.lb[size_t(j)] - 1e-6 || v[size_t(j)] > model.ub[size_t(j)] + 1e-6) return false;
      if (model.ctype[size_t(j)] != 'C' && std::fabs(v[size_t(j)] - std::round(v[size_t(j)])) > 1e-6) return false;
    }
    return rows_hold(model, v, 1e-6);
  }
  int run(int code, int *found, double *objective, void *options, bool with_node = true) {
    HeurCall call{env,     state,   lp, nullptr, node, md, nullptr, with_node ? record : nullptr, nullptr, 0, 0, 0,
                  options, code, 1e75, 0};
    return heurmgr_code_fn(code)(&call, found, objective);
  }

  bruteforce::Mip model;
};

// Covering rows over binaries with costs, a general integer over [0, 6]
// and a continuous column in some rows, and a knapsack row on top.
bruteforce::Mip covering(uint64_t seed, int n, int m) {
  return heurfix::covering_with_knapsack(seed, n, m, true, true);
}

TEST_F(FixPropRun, OffersHoldAndTheNodeLpIsRestored) {
  struct Case {
    int code;
    int32_t objmode;
    bool with_node;
  } cases[] = {{14, 0, true}, {15, 0, true}, {16, 0, true}, {17, 0, true},
               {14, 1, true}, {17, 1, true}, {15, 2, true}, {17, 2, false}};
  for (const Case &c : cases) {
    int offered = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      prepare(covering(seed, 12, 10));
      const LpState before = lp_state(handle, node);
      FixPropOptions o;
      mipheur8_default_options(&o);
      o.objmode = c.objmode;
      int found = -1;
      double obj = 0;
      ASSERT_EQ(run(c.code, &found, &obj, &o, c.with_node), 0) << c.code << " seed " << seed;
      const LpState after = lp_state(handle, node);
      const std::string what = std::to_string(c.code) + "/" + std::to_string(c.objmode) + " seed " +
                               std::to_string(seed);
      EXPECT_EQ(after.obj, before.obj) << what;
      EXPECT_EQ(after.rows, before.rows) << what;
      if (c.with_node) {
        EXPECT_EQ(after.lb, before.lb) << what;
        EXPECT_EQ(after.ub, before.ub) << what;
        EXPECT_EQ(after.cstat, before.cstat) << what;
      }
      EXPECT_EQ(o.lpfail, 0) << what;
      if (found) {
        ++offered;
        EXPECT_TRUE(incumbent_feasible()) << what;
        EXPECT_LT(obj, 1e75);
      } else {
        EXPECT_EQ(obj, 1e75);
      }
    }
    EXPECT_GT(offered, 0) << c.code << "/" << c.objmode;
  }
}

// With a second-order cone in the search (head h, the model's column
// with cost -1 in [0, 20], over two integer columns) the heuristic runs
// and what it offers keeps h at least their norm.
TEST_F(FixPropRun, RunsOnASearchWithACone) {
  int offered = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    bruteforce::Mip m = covering(seed, 12, 10);
    std::vector<int> ints;
    for (int j = 0; j < m.cols(); ++j)
      if (m.ctype[size_t(j)] != 'C') ints.push_back(j);
    ASSERT_GE(ints.size(), 2u);
    const int h = m.cols();
    m.obj.push_back(-1);
    m.lb.push_back(0);
    m.ub.push_back(20);
    m.ctype += 'I';
    prepare(m);
    MipConeRecord *rec = nullptr;
    ASSERT_EQ(mipsocp_record_alloc(env, &rec, m.cols(), 1, 3), 0);
    rec->conebeg[0] = 0;
    rec->conebeg[1] = 3;
    const int32_t cols[3] = {h, ints[0], ints[1]};
    for (int k = 0; k < 3; ++k) {
      rec->members[k] = rec->quadcols[k] = cols[k];
      rec->quadvals[k] = k == 0 ? -1 : 1;
    }
    mipsoln_set_conerec(env, state, rec);
    FixPropOptions o;
    mipheur8_default_options(&o);
    int found = -1;
    double obj = 0;
    ASSERT_EQ(run(14, &found, &obj, &o), 0) << seed;
    if (!found) continue;
    ++offered;
    EXPECT_TRUE(incumbent_feasible()) << seed;
    const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
    ASSERT_NE(x, nullptr);
    EXPECT_GE(x[h] * x[h] + 1e-6, x[ints[0]] * x[ints[0]] + x[ints[1]] * x[ints[1]]) << seed;
  }
  EXPECT_GT(offered, 0);
}

TEST_F(FixPropRun, GeneratedMipsGetOnlyFeasibleOffers) {
  uint64_t seed = 23;
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  int offers = 0, tried = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int n = next(3, 6), m = next(2, 4);
    bruteforce::Mip mip;
    for (int j = 0; j < n; ++j) {
      mip.obj.push_back(next(-3, 3));
      mip.lb.push_back(next(-1, 0));
      mip.ub.push_back(mip.lb.back() + next(1, 3));
      mip.ctype += mip.lb.back() == 0 && mip.ub.back() == 1 ? 'B' : 'I';
    }
    for (int i = 0; i < m; ++i) {
      bruteforce::Row r{"LGE"[next(0, 4) / 2], double(next(-2, 4)), 0, {}, {}};
      for (int j = 0; j < n; ++j) {
        const int a = next(-3, 3);
        if (a == 0) continue;
        r.cols.push_back(j);
        r.vals.push_back(a);
      }
      if (!r.cols.empty()) mip.rows.push_back(r);
    }
    if (mip.rows.empty()) continue;
    const bruteforce::Result best = bruteforce::solve(mip);
    if (!best.feasible) continue;
    for (int code : {14, 15, 16, 17}) {
      prepare(mip);
      ++tried;
      const LpState before = lp_state(handle, node);
      int found = -1;
      double obj = 0;
      ASSERT_EQ(run(code, &found, &obj, nullptr), 0) << "trial " << trial << " code " << code;
      EXPECT_EQ(lp_state(handle, node), before) << "trial " << trial << " code " << code;
      if (!found) continue;
      ++offers;
      const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
      ASSERT_NE(x, nullptr);
      const std::vector<double> v(x, x + n);
      EXPECT_TRUE(bruteforce::feasible(mip, v, 1e-6)) << "trial " << trial << " code " << code;
      EXPECT_GE(bruteforce::objective(mip, v), best.objective - 1e-6) << "trial " << trial << " code " << code;
    }
  }
  EXPECT_GT(offers, tried / 3);
}

// Without a node record nothing is restored from one: the node LP keeps
// its own bounds (here a column the caller fixed, where the search's bounds
// leave it free) instead of taking the search's and being solved again.
TEST_F(FixPropRun, WithoutANodeTheNodeLpKeepsItsBounds) {
  // x0 + x1 = x1 + x2 = x0 + x2 = 1 over binaries: every pass fails.
  bruteforce::Mip m = box(3, 1);
  m.obj = {1, 2, 3};
  m.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'E', 1, 0, {1, 2}, {1, 1}});
  m.rows.push_back({'E', 1, 0, {0, 2}, {1, 1}});
  for (int code : {14, 15, 16, 17}) {
    for (int32_t objmode : {0, 1}) {
      prepare(m);
      const int idx = 2;
      const char up = 'U';
      const double zero = 0.0;
      ASSERT_EQ(ZLVchgbds(handle, node, 1, &idx, &up, &zero), 0);
      const LpState before = lp_state(handle, node);
      FixPropOptions o;
      mipheur8_default_options(&o);
      o.objmode = objmode;
      o.rounds = 3;
      int found = -1;
      double obj = 0;
      ASSERT_EQ(run(code, &found, &obj, &o, false), 0) << code;
      EXPECT_EQ(found, 0) << code;
      const LpState after = lp_state(handle, node);
      EXPECT_EQ(after.lb, before.lb) << code << "/" << objmode;
      EXPECT_EQ(after.ub, before.ub) << code << "/" << objmode;
      EXPECT_EQ(after.obj, before.obj) << code << "/" << objmode;
    }
  }
}

// Every pass starts from the node bounds, which take the search's global
// bounds as well as the node LP's: a column the search has fixed at 0
// stays there although the node LP still has it in [0, 1] and the upper
// targets of code 16 would put it at 1.
TEST_F(FixPropRun, PassesStartFromTheGlobalBoundsToo) {
  bruteforce::Mip m = box(3, 1);
  m.obj = {-1, -1, -1};
  m.rows.push_back({'L', 3, 0, {0, 1, 2}, {1, 1, 1}});
  prepare(m);
  ASSERT_NE(state->gub, nullptr);
  state->gub[0] = 0.0;
  int found = -1;
  double obj = 0;
  FixPropOptions o;
  mipheur8_default_options(&o);
  ASSERT_EQ(run(16, &found, &obj, &o), 0);
  ASSERT_EQ(found, 1);
  const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[2], 1.0);
}

TEST_F(FixPropRun, KindTwoNeedsAnLpSolution) {
  prepare(covering(5, 10, 8));
  ZLVfreeprob(handle, &node);
  int s = 0;
  node = load_cloneprob(env, lp, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
  const LpState before = lp_state(handle, node);
  int found = -1;
  double obj = 0;
  FixPropOptions o;
  mipheur8_default_options(&o);
  ASSERT_EQ(run(17, &found, &obj, &o), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  EXPECT_EQ(lp_state(handle, node), before);
  FixPropCounters c0, c1;
  mipheur8_counters(&c0);
  ASSERT_EQ(run(17, &found, &obj, &o), 0);
  mipheur8_counters(&c1);
  EXPECT_EQ(c1.passes, c0.passes);
}

TEST_F(FixPropRun, WithoutOptionsAndOnAnInfeasibleNode) {
  // No options record: the defaults, no result slot.
  prepare(covering(3, 10, 8));
  int found = -1;
  double obj = 0;
  ASSERT_EQ(run(14, &found, &obj, nullptr), 0);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(incumbent_feasible());
  // x0 + x1 = x1 + x2 = x0 + x2 = 1 over binaries: the LP has x = 0.5,
  // no integer point exists, every pass fails and nothing is offered.
  bruteforce::Mip m = box(3, 1);
  m.obj = {1, 1, 1};
  m.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'E', 1, 0, {1, 2}, {1, 1}});
  m.rows.push_back({'E', 1, 0, {0, 2}, {1, 1}});
  prepare(m);
  for (int code : {14, 15, 16, 17}) {
    FixPropOptions o;
    mipheur8_default_options(&o);
    o.rounds = 3;
    found = -1;
    EXPECT_EQ(run(code, &found, &obj, &o), 0) << code;
    EXPECT_EQ(found, 0) << code;
    EXPECT_EQ(obj, 1e75) << code;
  }
}

}  // namespace
