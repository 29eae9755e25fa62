// Local improvement of an integer point and the fix and re-solve of an LP
// point.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// Owns the environment, the problem lp and, once solved_node has run, the LP copy node. Tests that
// go through several problems free lp and create it again in place, so TearDown finds just the
// last one.
class ShiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "p");
  }
  void TearDown() override {
    // Both problems are freed through handle, so they have to go before the environment is closed.
    if (node != nullptr) ZLVfreeprob(handle, &node);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // max c.x over one row a.x (sense) rhs with x0, x1 of the given types.
  void load(const std::vector<double> &obj, char sense, double rhs, const std::vector<double> &ub, const char *ctype) {
    const int n = int(obj.size());
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, lb(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(j);
      cnt.push_back(1);
      ind.push_back(0);
      // Every coefficient is 1, so the row is simply the sum of the columns against rhs, and
      // column j's single entry sits at position j.
      val.push_back(1.0);
    }
    // The -1 makes this a maximisation. A failed ASSERT returns from load only; the calling test
    // runs on.
    ASSERT_EQ(ZLVcopylp(handle, lp, n, 1, -1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype), 0);
  }
  // A search on lp with a worker and node, lp's LP relaxation solved.
  void solved_node() {
  // The block comes first because the search and the worker are both reached through lp->mipdata.
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  int s = 0;
  // The type change is made on the clone, so ZLVlpopt solves the relaxation there while lp keeps
  // its integer columns.
  node = load_cloneprob(env, lp, &s);
  ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
};

TEST_F(ShiftTest, ShiftsKeepTheRowsAndIntegrality) {
  struct Case {
    char sense;
    double rhs;
    const char *ctype;
    bool improved;
    std::vector<double> x;  // from all zero
    double objective;       // minimisation form
  } cases[] = {
      {'L', 3.5, "II", true, {2, 1}, -5},     // x0 to its bound, x1 by whole steps into the slack
      {'L', 3.5, "IC", true, {2, 1.5}, -5.5}, // a continuous column takes the whole slack
      {'E', 0, "II", false, {0, 0}, 0},       // an equation holds every column
  };
  // With x0 + x1 <= 3.5, x0 goes to its bound 2 and leaves a slack of 1.5. An integer x1 can use 1
  // of it, for 2 * 2 + 1 = 5; a continuous x1 uses all, for 5.5. The problem maximises, so the
  // objective comes back negated, as -5 and -5.5.
  for (const Case &c : cases) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    load({2, 1}, c.sense, c.rhs, {2, 5}, c.ctype);
    std::vector<double> x{0, 0};
    double obj = 0;
    int improved = -1;
    ASSERT_EQ(mipimpr_improve_solution(env, nullptr, lp, nullptr, x.data(), &obj, &improved), 0);
    EXPECT_EQ(improved != 0, c.improved) << c.ctype << c.sense;
    EXPECT_EQ(x, c.x) << c.ctype << c.sense;
    EXPECT_EQ(obj, c.objective) << c.ctype << c.sense;
  }
}

TEST_F(ShiftTest, FixAndResolveLeavesAZeroObjectiveAlone) {
  load({0, 0}, 'L', 3.5, {2, 5}, "II");
  solved_node();
  // An unchanged iteration count after the call, with unchanged bounds, shows that nothing was
  // fixed and the LP was not solved again.
  const int64_t its = ZLVgetitcnt(handle, node);
  EXPECT_EQ(mipimpr_fixandresolve(env, lp->mipdata->search, lp, node, lp->mipdata, nullptr, nullptr), 0);
  double ub[2] = {0, 0};
  ZLVgetub(handle, node, ub, 0, 1);
  EXPECT_EQ(ub[0], 2.0);
  EXPECT_EQ(ub[1], 5.0);
  EXPECT_EQ(ZLVgetitcnt(handle, node), its);
}

TEST_F(ShiftTest, FixAndResolveWithoutMemoryIs1001AndLeavesTheLpAlone) {
  // The costs are nonzero here, so the call does not end early as it does for a zero objective and
  // gets as far as asking for memory.
  load({1, 1}, 'L', 3.5, {2, 5}, "II");
  solved_node();
  const int64_t its = ZLVgetitcnt(handle, node);
  zelvo_test::FailAllocator fa(1);
  Allocator *saved = env->allocator;
  // The failing allocator is in place for this one call only. Everything made by solved_node came
  // from the saved allocator, which must be back before TearDown frees it and before the local fa
  // goes out of scope.
  env->allocator = fa.get();
  const int st = mipimpr_fixandresolve(env, lp->mipdata->search, lp, node, lp->mipdata, nullptr, nullptr);
  env->allocator = saved;
  EXPECT_EQ(st, 1001);
  EXPECT_EQ(fa.failures(), 1);
  // Nothing obtained during the failed call may still be held.
  EXPECT_EQ(fa.live(), 0);
  double ub[2] = {0, 0};
  ZLVgetub(handle, node, ub, 0, 1);
  EXPECT_EQ(ub[0], 2.0);
  EXPECT_EQ(ub[1], 5.0);
  EXPECT_EQ(ZLVgetitcnt(handle, node), its);
}

// Minimise x + y over integers in [0, 5] with x + y >= 3 from (3, 1): x
// drops to 2 and nothing else gains. Improvements not below the cutoff are
// dropped, and a point that violates a row is left alone.
TEST_F(ShiftTest, UnitMovesCutoffAndViolatedStart) {
  const struct {
    const char *name;
    double cutup;  // 1e75: none
    std::vector<double> start, expect;
    int improved;
  } cases[] = {
      {"improved", 1e75, {3, 1}, {2, 1}, 1},
      {"not below the cutoff", 2.5, {3, 1}, {3, 1}, 0},
      {"violated start", 1e75, {1, 1}, {1, 1}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    load({1, 1}, 'G', 3, {5, 5}, "II");
    // load copies a maximisation; turning it round makes x0 + x1 the objective in minimisation
    // form, as passed in obj.
    ASSERT_EQ(ZLVchgobjsen(handle, lp, 1), 0);
    // The parameter belongs to the environment and outlives lp, so each case sets it, or the 2.5
    // of the second case would still apply in the third.
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, c.cutup), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    std::vector<double> x = c.start;
    double obj = x[0] + x[1];
    const double obj0 = obj;
    int improved = -1;
    // From (3, 1) the row has activity 4 against 3, so one unit can go: x0 drops to 2 and the
    // objective from 4 to 3. A cutoff of 2.5 rejects that 3, and x and obj must then come back as
    // they were. At (1, 1) the activity 2 already violates the row.
    ASSERT_EQ(mipimpr_improve_solution(env, lp->mipdata->search, lp, nullptr, x.data(), &obj, &improved), 0);
    EXPECT_EQ(improved, c.improved);
    EXPECT_EQ(x, c.expect);
    EXPECT_EQ(obj, c.improved ? 3.0 : obj0);
  }
}

// Random problems with a feasible integer start built into their rows
// (every sense, singleton and shared columns): a reported improvement is
// feasible, integral where it must be, within the bounds, and its
// objective is the one reported and below the start.
TEST_F(ShiftTest, RandomImprovementsStayFeasible) {
  std::mt19937 g(5);
  std::uniform_int_distribution<int> coef(-4, 4), cost(-3, 3), box(1, 4), nrow(1, 4), ncol(2, 6);
  int better = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int n = ncol(g), m = nrow(g);
    std::string ctype;
    std::vector<double> obj, lb(size_t(n), 0), ub, x0;
    for (int j = 0; j < n; ++j) {
      ctype.push_back(g() % 4 == 0 ? 'C' : 'I');
      obj.push_back(cost(g));
      ub.push_back(box(g));
      // Draws a whole number from 0 to the upper bound, for continuous columns too, so the start
      // meets all bounds and integrality.
      x0.push_back(double(g() % (unsigned(ub.back()) + 1)));
    }
    std::vector<std::vector<double>> a(size_t(m), std::vector<double>(size_t(n), 0));
    std::vector<double> rhs, rng(size_t(m), 0);
    std::string sense;
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
    for (int i = 0; i < m; ++i) {
      double act = 0;
      for (int j = 0; j < n; ++j)
        if (g() % 2 == 0) {
          a[size_t(i)][size_t(j)] = coef(g);
          act += a[size_t(i)][size_t(j)] * x0[size_t(j)];
        }
      const char sn = "LGER"[g() % 4];
      sense.push_back(sn);
      const double room = double(g() % 3);
      // Places the right-hand side around the start's activity so that x0 satisfies the row. An
      // 'R' row spans rhs to rhs + rng: with act 3 and room 2 it becomes [1, 5]. A room of 0 makes
      // the row tight at the start.
      rhs.push_back(sn == 'L' ? act + room : sn == 'G' ? act - room : sn == 'E' ? act : act - room);
      if (sn == 'R') rng[size_t(i)] = 2 * room;
    }
    for (int j = 0; j < n; ++j) {
      // Turns the dense rows into column form. Drawn coefficients can be 0 and are left out, so a
      // column may have no entries at all.
      beg.push_back(ZLVNNZ(ind.size()));
      int c = 0;
      for (int i = 0; i < m; ++i)
        if (a[size_t(i)][size_t(j)] != 0) {
          ind.push_back(i);
          val.push_back(a[size_t(i)][size_t(j)]);
          ++c;
        }
      cnt.push_back(c);
    }
    if (ind.empty()) continue;
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "p");
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), rng.data()),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0);
    std::vector<double> x = x0;
    double z0 = 0;
    for (int j = 0; j < n; ++j) z0 += obj[size_t(j)] * x0[size_t(j)];
    double z = z0;
    int improved = -1;
    ASSERT_EQ(mipimpr_improve_solution(env, nullptr, lp, nullptr, x.data(), &z, &improved), 0);
    if (!improved) {
      // Without a reported improvement the point must be exactly the start, with no partial move
      // left in it.
      EXPECT_EQ(x, x0);
      continue;
    }
    ++better;
    double check = 0;
    // Recomputes the objective from x itself, so a wrong running total in z would show.
    for (int j = 0; j < n; ++j) {
      check += obj[size_t(j)] * x[size_t(j)];
      EXPECT_GE(x[size_t(j)], -1e-9);
      EXPECT_LE(x[size_t(j)], ub[size_t(j)] + 1e-9);
      if (ctype[size_t(j)] == 'I') {
        EXPECT_EQ(x[size_t(j)], std::round(x[size_t(j)]));
      }
    }
    EXPECT_NEAR(check, z, 1e-9);
    EXPECT_LT(z, z0);
    for (int i = 0; i < m; ++i) {
      double act = 0;
      for (int j = 0; j < n; ++j) act += a[size_t(i)][size_t(j)] * x[size_t(j)];
      const double b = rhs[size_t(i)];
      const char sn = sense[size_t(i)];
      if (sn == 'L' || sn == 'E') {
        EXPECT_LE(act, b + 1e-6) << trial;
      }
      if (sn == 'G' || sn == 'E') {
        EXPECT_GE(act, b - 1e-6) << trial;
      }
      if (sn == 'R') {
        EXPECT_GE(act, b - 1e-6) << trial;
        EXPECT_LE(act, b + rng[size_t(i)] + 1e-6) << trial;
      }
    }
    if (HasFailure()) break;
  }
  // Makes sure that enough trials reach the feasibility checks, which are skipped when nothing
  // improves.
  EXPECT_GT(better, 100);
}

}  // namespace
