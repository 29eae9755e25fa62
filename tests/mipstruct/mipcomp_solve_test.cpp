// Components solved as sub-MIPs: generated independent knapsacks fixed at
// their block optima and assembled into the optimum, an infeasible block,
// dual fixing of a free column, the size limit at level 0, problems left
// alone, and the whole run through the optimiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcomp_solve.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

using bruteforce::Mip;
using bruteforce::Row;

// Independent knapsacks (maximised), the last one the widest; block b
// holds columns first[b]..first[b + 1] - 1.
Mip knapsacks(std::mt19937 &rng, int blocks, std::vector<int> *first) {
  Mip m;
  m.objsen = -1;
  first->assign(1, 0);
  for (int b = 0; b < blocks; ++b) {
    const int k = b + 1 == blocks ? 6 : 2 + int(rng() % 3);
    Row r{'L', 0, 0, {}, {}};
    double total = 0;
    for (int t = 0; t < k; ++t) {
      const int j = m.cols();
      const double w = 1 + double(rng() % 9);
      m.obj.push_back(1 + double(rng() % 12));
      m.lb.push_back(0);
      m.ub.push_back(t == 0 ? 2 : 1);
      m.ctype += t == 0 ? 'I' : 'B';
      r.cols.push_back(j);
      r.vals.push_back(w);
      total += w * m.ub.back();
    }
    r.rhs = std::floor(total / 2);
    m.rows.push_back(r);
    first->push_back(m.cols());
  }
  return m;
}

// The block of columns [a, b) with its rows, as a problem of its own.
Mip block_of(const Mip &m, int a, int b) {
  Mip s;
  s.objsen = m.objsen;
  for (int j = a; j < b; ++j) {
    s.obj.push_back(m.obj[size_t(j)]);
    s.lb.push_back(m.lb[size_t(j)]);
    s.ub.push_back(m.ub[size_t(j)]);
    s.ctype += m.ctype[size_t(j)];
  }
  for (const Row &r : m.rows) {
    if (r.cols.empty() || r.cols[0] < a || r.cols[0] >= b) continue;
    Row q = r;
    for (int &j : q.cols) j -= a;
    s.rows.push_back(q);
  }
  return s;
}

class CompSolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "blocks");
    ASSERT_EQ(s, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // The search records of lp itself, as the root set-up has them.
  MipSearchState *prepare(const Mip &m) {
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    return st;
  }
  int run(MipSearchState *st, int level, int *incomplete = nullptr) {
    return mipcomp_solve_components(env, lp, st, lp->mipdata, nullptr, nullptr, level, 0, incomplete);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(CompSolveTest, BlocksFixedAtTheirOptima) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "blocks");
    std::vector<int> first;
    const Mip m = knapsacks(rng, 3 + trial % 3, &first);
    MipSearchState *st = prepare(m);
    ASSERT_NE(st, nullptr);
    MipCompStats before{}, after{};
    mipcomp_stats(&before);
    int incomplete = -1;
    ASSERT_EQ(run(st, 0, &incomplete), 0);
    mipcomp_stats(&after);
    EXPECT_EQ(incomplete, 0);
    EXPECT_GT(after.submips, before.submips);
    const size_t blocks = first.size() - 1;
    for (size_t b = 0; b < blocks; ++b) {
      const int a = first[b], e = first[b + 1];
      bool fixed = true;
      double value = 0;
      for (int j = a; j < e; ++j) {
        fixed = fixed && st->glb[j] == st->gub[j];
        value += m.obj[size_t(j)] * st->glb[j];
      }
      if (b + 1 == blocks) {
        // The widest block stays for the search.
        EXPECT_FALSE(fixed);
        continue;
      }
      ASSERT_TRUE(fixed) << "block " << b;
      const bruteforce::Result r = bruteforce::solve(block_of(m, a, e));
      ASSERT_TRUE(r.feasible);
      EXPECT_NEAR(value, r.objective, 1e-9) << "block " << b;
    }
  }
}

TEST_F(CompSolveTest, InfeasibleBlockAndDualFixing) {
  // Block 1: 2x0 + 2x1 = 3 has no integer point. Block 2: x2 free of rows
  // with zero cost. Block 3, the widest: a knapsack.
  Mip m;
  m.objsen = 1;
  m.obj = {1, 1, 0, -1, -1, -1};
  m.lb = {0, 0, -3, 0, 0, 0};
  m.ub = {1, 1, 5, 1, 1, 1};
  m.ctype = "BBIBBB";
  m.rows = {{'E', 3, 0, {0, 1}, {2, 2}}, {'L', 2, 0, {3, 4, 5}, {1, 1, 1}}};
  struct Case {
    const char *what;
    double lb2, ub2, fixed2;
    bool infeasible_block;
    int status;
    bool owner_incumbent = false;  // the incumbent lies with the problem presolved from
  };
  const Case cases[] = {
      {"bounds [-3, 5] fix at 0", -3, 5, 0, false, 0},
      {"bounds [2, 5] fix at 2", 2, 5, 2, false, 0},
      {"bounds [-7, -2] fix at -2", -7, -2, -2, false, 0},
      {"an infeasible block without incumbent", -3, 5, 0, true, 103},
      {"an infeasible block with an incumbent", -3, 5, 0, true, 101},
      {"an infeasible block, the problem presolved from holds the incumbent", -3, 5, 0, true, 101, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "blocks");
    Mip q = m;
    q.lb[2] = c.lb2;
    q.ub[2] = c.ub2;
    if (!c.infeasible_block) q.rows[0] = {'E', 2, 0, {0, 1}, {2, 2}};
    MipSearchState *st = prepare(q);
    ASSERT_NE(st, nullptr);
    const std::vector<double> x(6, 0.0);
    if (c.status == 101 && !c.owner_incumbent) {
      ASSERT_EQ(mipincum_offer_point(st->incumbent, env, lp, x.data(), 6, 0.0, 0), 0);
    }
    // The owner: a problem whose presolve state names lp as its presolved
    // problem, with a search of its own holding the incumbent.
    ZLVLPptr owner = nullptr;
    ZLVLP *self2 = lp->self2;
    PresolveState link{};
    if (c.owner_incumbent) {
      owner = ZLVcreateprob(handle, &s, "owner");
      ASSERT_EQ(bruteforce::load(handle, owner, q), 0);
      ASSERT_EQ(mip_resetmipdata(env, owner), 0);
      ASSERT_EQ(mipsoln_setupsearch(env, owner, 0, 0, nullptr), 0);
      MipSearchState *os = owner->mipdata->search;
      ASSERT_EQ(mipsoln_preparesearch(env, owner, os), 0);
      ASSERT_EQ(mipincum_offer_point(os->incumbent, env, owner, x.data(), 6, 0.0, 0), 0);
      link.presolved = lp;
      owner->presolve = &link;
      lp->self2 = owner;
    }
    EXPECT_EQ(run(st, 0), c.status);
    if (owner != nullptr) {
      lp->self2 = self2;
      owner->presolve = nullptr;
      ZLVfreeprob(handle, &owner);
    }
    if (c.status == 0) {
      EXPECT_EQ(st->glb[2], c.fixed2);
      EXPECT_EQ(st->gub[2], c.fixed2);
      // The first block: 2x0 + 2x1 = 2 at the least cost 1.
      EXPECT_EQ(st->glb[0] + st->glb[1], 1.0);
      EXPECT_EQ(st->gub[0] + st->gub[1], 1.0);
    }
  }
}

TEST_F(CompSolveTest, SizeLimitAndProblemsLeftAlone) {
  // Two blocks of 500 and 600 binaries (one row each): at level 0 the
  // smaller one is too big to solve, at level 3 it is solved.
  Mip m;
  m.objsen = -1;
  Row a{'L', 100, 0, {}, {}}, b{'L', 100, 0, {}, {}};
  for (int j = 0; j < 1100; ++j) {
    m.obj.push_back(1 + j % 5);
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.ctype += 'B';
    (j < 500 ? a : b).cols.push_back(j);
    (j < 500 ? a : b).vals.push_back(1 + j % 7);
  }
  m.rows = {a, b};
  MipSearchState *st = prepare(m);
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(run(st, 0), 0);
  int open = 0;
  for (int j = 0; j < 500; ++j) open += st->glb[j] < st->gub[j];
  EXPECT_EQ(open, 500);
  ASSERT_EQ(run(st, 3), 0);
  open = 0;
  for (int j = 0; j < 500; ++j) open += st->glb[j] < st->gub[j];
  EXPECT_EQ(open, 0);
  for (int j = 500; j < 1100; ++j) ASSERT_LT(st->glb[j], st->gub[j]);

  // One component, a negative level, no rows: nothing happens.
  Mip one;
  one.objsen = -1;
  one.obj = {1, 2};
  one.lb = {0, 0};
  one.ub = {1, 1};
  one.ctype = "BB";
  one.rows = {{'L', 1, 0, {0, 1}, {1, 1}}};
  ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "one");
  st = prepare(one);
  EXPECT_EQ(run(st, 0), 0);
  EXPECT_LT(st->glb[0], st->gub[0]);
  one.rows.push_back({'L', 1, 0, {}, {}});
  one.obj.push_back(1);
  one.lb.push_back(0);
  one.ub.push_back(1);
  one.ctype += 'B';
  one.rows.back().cols = {2};
  one.rows.back().vals = {1};
  ZLVfreeprob(handle, &lp);
  lp = ZLVcreateprob(handle, &s, "two");
  st = prepare(one);
  EXPECT_EQ(run(st, -1), 0);
  EXPECT_LT(st->glb[2], st->gub[2]);
  EXPECT_EQ(run(st, 0), 0);
  EXPECT_EQ(st->glb[2], 1.0);  // the single column of its own block, at its best
}

TEST_F(CompSolveTest, OptimiserAssemblesTheOptimum) {
  std::mt19937 rng(11);
  // At level 2 the root solves the components before its cut rounds, so
  // that cuts and heuristics cannot settle the blocks first.
  ASSERT_EQ(zlvparams_set_int(env, 2092, 2), 0);
  for (int preind : {0, 1}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "presolve " << preind << " trial " << trial);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int s = 0;
      lp = ZLVcreateprob(handle, &s, "blocks");
      std::vector<int> first;
      const Mip m = knapsacks(rng, 4, &first);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      if (trial % 2 == 1) {
        // A poor start: the components then improve an incumbent through
        // the node LP.
        std::vector<int> ind(size_t(m.cols()));
        const std::vector<double> zero(size_t(m.cols()), 0.0);
        for (int j = 0; j < m.cols(); ++j) ind[size_t(j)] = j;
        const int beg = 0, effort = 1;
        ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, m.cols(), &beg, ind.data(), zero.data(), &effort, nullptr), 0);
      }
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      MipCompStats before{}, after{};
      mipcomp_stats(&before);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      mipcomp_stats(&after);
      // Presolve may settle blocks itself; without it the blocks reach the
      // root as they are.
      if (preind == 0) {
        EXPECT_GT(after.submips, before.submips);
      }
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
      const bruteforce::Result r = bruteforce::solve(m);
      ASSERT_TRUE(r.feasible);
      EXPECT_NEAR(obj, r.objective, 1e-6);
      std::vector<double> x(size_t(m.cols()));
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, m.cols() - 1), 0);
      EXPECT_TRUE(bruteforce::feasible(m, x));
    }
  }
}

// A convex MIQP of two independent blocks, each a row x_a + x_c >= 2 and a
// product x_a x_b whose column x_b has no row: both blocks are found and
// solved as sub-MIQPs, and the optimum is that of an enumeration.
TEST_F(CompSolveTest, MiqpBlocksSolvedAsComponents) {
  const int n = 6;
  const double obj[n] = {1, -3, 2, 1.5, -2, 1}, lb[n] = {0, 0, 0, 0, 0, 0}, ub[n] = {3, 3, 3, 3, 3, 3};
  const double rhs[2] = {2, 2};
  const int beg[n] = {0, 1, 1, 2, 3, 3}, cnt[n] = {1, 0, 1, 1, 0, 1}, ind[4] = {0, 0, 1, 1};
  const double val[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, n, 2, 1, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIIII"), 0);
  // Q per block [[2, 1, 0], [1, 2, 0], [0, 0, 2]] (objective x'Qx / 2).
  const ZLVNNZ qbeg[n] = {0, 2, 4, 5, 7, 9};
  const int qcnt[n] = {2, 2, 1, 2, 2, 1}, qind[10] = {0, 1, 0, 1, 2, 3, 4, 3, 4, 5};
  const double qval[10] = {2, 1, 1, 2, 2, 2, 1, 1, 2, 2};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  // The optimum by enumeration of the 4^6 integer points.
  auto value = [&](const int *x) {
    double v = 0;
    for (int j = 0; j < n; ++j) v += obj[j] * x[j];
    for (int j = 0; j < n; ++j)
      for (int p = int(qbeg[j]); p < int(qbeg[j]) + qcnt[j]; ++p) v += 0.5 * qval[p] * x[j] * x[qind[p]];
    return v;
  };
  double best = 1e300;
  int x[n];
  for (int code = 0; code < 4096; ++code) {
    for (int j = 0, c = code; j < n; ++j, c /= 4) x[j] = c % 4;
    if (x[0] + x[2] >= 2 && x[3] + x[5] >= 2) best = std::min(best, value(x));
  }
  ASSERT_EQ(zlvparams_set_int(env, 2092, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  MipCompStats before{}, after{};
  mipcomp_stats(&before);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  mipcomp_stats(&after);
  EXPECT_GT(after.components, before.components);
  EXPECT_GT(after.submips, before.submips);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, best, 1e-6);
}

// Dual fixing reads the quadratic objective: x0 in [-2, 3] with cost
// x0^2 - 2 x0 and no row would go to its upper bound by its linear cost
// alone; the convex square keeps it open, and its sub-MIP fixes it at 1.
TEST_F(CompSolveTest, DualFixingKeepsAConvexSquareOpen) {
  Mip m;
  m.objsen = 1;
  m.obj = {-2, -1, -1};
  m.lb = {-2, 0, 0};
  m.ub = {3, 1, 1};
  m.ctype = "IBB";
  m.rows = {{'L', 1, 0, {1, 2}, {1, 1}}};
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  const double diag[3] = {2, 0, 0};
  ASSERT_EQ(ZLVcopyqpsep(handle, lp, diag), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(run(st, 0), 0);
  EXPECT_EQ(st->glb[0], 1.0);
  EXPECT_EQ(st->gub[0], 1.0);
}

}  // namespace
