// Parallel rows and columns: each case is solved without presolve, through
// the reduced LP (its optimum plus the offset) and through the optimiser
// with postsolve, whose solution must be feasible for the original model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Log;
using presolve_test::Model;

class Parallel : public presolve_test::LoggedFixture {
 protected:
  void SetUp() override {
    LoggedFixture::SetUp();
  }
  // Solution status and optimum without presolve.
  int direct(const Model &m, double *z) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "direct");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    const int stat = ZLVgetstat(env, q);
    *z = NAN;
    ZLVgetobjval(env, q, z);
    ZLVfreeprob(env, &q);
    return stat;
  }
  // Optimum of the reduced LP plus its offset (the offset alone when
  // everything went); the presolve status in *status.
  double reduced(int *status, int *prestat) {
    *status = ZLVpresolve(env, lp, 2);
    *prestat = -9;
    if (*status != 0) return NAN;
    EXPECT_EQ(ZLVgetprestat(env, lp, prestat, nullptr, nullptr, nullptr, nullptr), 0);
    if (*prestat == 0) return NAN;
    if (*prestat == 2) return lp->presolve->obj_offset;
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
    int s = 0;
    ZLVLP *q = ZLVcloneprob(env, red, &s);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVgetstat(env, q), 1);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    ZLVfreeprob(env, &q);
    return z;
  }
  // Solves lp through presolve and postsolve; the solution must meet the
  // rows and bounds of m and reach want.
  void through(const Model &m, double want) {
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    const int n = int(m.lb.size());
    std::vector<double> x(size_t(n > 0 ? n : 1));
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
    double obj = 0.0;
    for (int j = 0; j < n; ++j) {
      EXPECT_GE(x[size_t(j)], m.lb[size_t(j)] - 1e-7) << j;
      EXPECT_LE(x[size_t(j)], m.ub[size_t(j)] + 1e-7) << j;
      obj += m.obj[size_t(j)] * x[size_t(j)];
    }
    for (size_t i = 0; i < m.rows.size(); ++i) {
      double a = 0.0;
      for (int j = 0; j < n; ++j) a += m.rows[i][size_t(j)] * x[size_t(j)];
      const double b = m.rhs[i];
      if (m.sense[i] == 'L') {
        EXPECT_LE(a, b + 1e-7) << "row " << i;
      } else if (m.sense[i] == 'G') {
        EXPECT_GE(a, b - 1e-7) << "row " << i;
      } else {
        EXPECT_NEAR(a, b, 1e-7) << "row " << i;
      }
    }
    EXPECT_NEAR(obj, want, 1e-7 * (1 + std::fabs(want)));
  }
  // The three solves agree (an infeasible model gives 1117 or 1101).
  void agree(const Model &m) {
    double want = NAN;
    const int stat = direct(m, &want);
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    int status = 0, prestat = 0;
    const double got = reduced(&status, &prestat);
    if (stat != 1) {
      EXPECT_TRUE(status == 1117 || status == 1101 || (status == 0 && prestat != 2))
          << status << " for solution status " << stat;
      return;
    }
    ASSERT_EQ(status, 0);
    if (prestat != 0) {
      EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want)));
    }
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
    through(m, want);
  }
};

// Two columns with equal coefficients in two rows (and x3 apart), in every
// arrangement of bounds and costs the pair test tells apart.
TEST_F(Parallel, DuplicateColumnsKeepTheOptimum) {
  struct C {
    const char *what;
    double lj, uj, lk, uk, cj, ck;
  };
  const std::vector<C> cases = {
      {"four finite bounds, equal costs: merged", 0, 10, 0, 10, -1, -1},
      {"four finite bounds, costs differ", 0, 10, 0, 10, 2, 1},
      {"four finite bounds, the cheaper one maximised", 0, 10, 0, 10, -2, -1},
      {"three finite bounds, exact", 0, 10, 0, INF, 1, 1},
      {"three finite bounds, differ", 0, 10, 0, INF, 1, 3},
      {"three finite bounds, lower open", 0, 10, -INF, 5, -1, -2},
      {"both bounded column j, k free", 1, 4, -INF, INF, 1, 2},
      {"both bounded column k, j free", -INF, INF, 1, 4, 2, 1},
      {"aligned lower bounds, exact", 1, INF, 2, INF, 1, 1},
      {"aligned lower bounds, differ", 1, INF, 2, INF, 1, 2},
      {"opposed bounds, exact: one free column", 2, INF, -INF, 3, 1, 1},
      {"opposed bounds, differ", 2, INF, -INF, 3, 1, 1.5},
      {"one finite bound, exact", 0, INF, -INF, INF, 1, 1},
      {"two free columns, exact", -INF, INF, -INF, INF, 1, 1},
      {"shifted bounds, equal costs", -3, 2, 1, 6, 1, 1},
  };
  for (const C &c : cases) {
    SCOPED_TRACE(c.what);
    // x1, x2 the pair, x3 keeps the rows apart; x1 + x2 is held in [-5, 8].
    const Model m{{c.lj, c.lk, 0},
                  {c.uj, c.uk, 4},
                  {c.cj, c.ck, -1},
                  {{1, 1, 1}, {2, 2, -1}},
                  "LG",
                  {8, -5}};
    agree(m);
    // A pair of ratio -1 is the same case with x2 negated.
    Model neg = m;
    neg.lb[1] = -m.ub[1];
    neg.ub[1] = -m.lb[1];
    neg.obj[1] = -m.obj[1];
    for (auto &row : neg.rows) row[1] = -row[1];
    agree(neg);
  }
}

// Moving along a free column and a cheaper bounded one improves the
// objective without end.
TEST_F(Parallel, DuplicateColumnsProveUnboundedness) {
  const Model m{{-INF, 0}, {INF, INF}, {2, 1}, {{1, 1}, {2, 2}}, "LG", {8, -5}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1101);
  EXPECT_NE(log.text.find("Duplicate columns x1 and x2 make problem unbounded.\n"),
            std::string::npos)
      << log.text;
}

// Merged columns come back split within their bounds, and their crush code
// says they cannot be crushed.
TEST_F(Parallel, MergedColumnsAreSplitByPostsolve) {
  const Model m{{0, 0, 0}, {3, 2, 4}, {-1, -1, 1}, {{1, 1, 1}, {1, 1, -1}}, "LG", {4, -1}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  std::vector<int> pc(3);
  int prestat = 0;
  ASSERT_EQ(ZLVgetprestat(env, lp, &prestat, pc.data(), nullptr, nullptr, nullptr), 0);
  if (prestat == 1) {
    EXPECT_TRUE(pc[0] == -5 || pc[1] == -5);
  }
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  through(m, -4);
}

// Rows i: x1 + 2 x2 (sense si, rhs bi) and k: 2 x1 + 4 x2 (sense sk),
// ratio 0.5, with every sense pair and the right-hand side of i above,
// equal to and below half of k's; a third row keeps the columns apart.
TEST_F(Parallel, DuplicateRowsInEverySenseAndSide) {
  const std::string senses = "ELG";
  for (char si : senses)
    for (char sk : senses)
      for (double bi : {7.0, 6.0, 5.0}) {
        SCOPED_TRACE(std::string(1, si) + std::string(1, sk) + " " + std::to_string(bi));
        const Model m{{0, 0, 0},
                      {10, 10, 10},
                      {-1, -1, 1},
                      {{1, 2, 0}, {2, 4, 0}, {1, -1, 1}},
                      std::string(1, si) + std::string(1, sk) + "L",
                      {bi, 12, 3}};
        agree(m);
        // k negated: the senses of k swap under a negative ratio.
        Model neg = m;
        for (double &v : neg.rows[1]) v = -v;
        neg.rhs[1] = -12;
        neg.sense[1] = sk == 'L' ? 'G' : sk == 'G' ? 'L' : 'E';
        agree(neg);
      }
}

TEST_F(Parallel, InconsistentRowsAndTheFeasibilityTolerance) {
  Model m{{0, 0, 0}, {10, 10, 10}, {-1, -1, 1}, {{1, 1, 0}, {1, 1, 0}, {1, -1, 1}}, "EEL",
          {4, 4.0000001, 3}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 0);
  EXPECT_EQ(log.text.find("inconsistent"), std::string::npos);
  m.rhs[1] = 4.1;
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1117);
  EXPECT_NE(log.text.find("Constraints 'c1' and 'c2' are inconsistent.\n"), std::string::npos)
      << log.text;
}

// x + y >= 3 and x + y <= 3 become one equality whose dual postsolve hands
// back to the row it came from.
TEST_F(Parallel, OppositeInequalitiesBecomeAnEquality) {
  const Model m{{0, 0, 0}, {10, 10, 10}, {1, 2, 1}, {{1, 1, 0}, {1, 1, 0}, {1, -1, 1}}, "GLL",
                {3, 3, 2}};
  agree(m);
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  const int32_t *code = lp->presolve->row_code;
  EXPECT_TRUE(code[0] == -3 || code[1] == -3) << code[0] << " " << code[1];
}

// x = x+ - x- and y = y+ - y- split free variables; the row
// x+ + y+ - x- - y- = 0 says y = -x, so y- takes x+ and y+ takes x-, and the
// row goes. Its right-hand side must be exactly 0.
TEST_F(Parallel, OppositePairsThroughTheirRowMerge) {
  // Columns x+, x-, y+, y-, z.
  Model m{{0, 0, 0, 0, 0},
          {INF, INF, INF, INF, INF},
          {1, 1, 2, 2, 3},
          {{1, -1, 1, -1, 0}, {1, -1, 0, 0, 1}, {0, 0, 1, -1, 2}, {1, -1, 0, 0, -1}},
          "EGLL",
          {0, 1, 4, 2}};
  agree(m);
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  EXPECT_EQ(lp->presolve->row_code[0], -2);
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  // Postsolve hands the merged parts back: y- = x+ and y+ = x-.
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  std::vector<double> x(5);
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 4), 0);
  EXPECT_NEAR(x[3], x[0], 1e-9);
  EXPECT_NEAR(x[2], x[1], 1e-9);
  std::vector<double> pi(4), dj(5);
  ASSERT_EQ(ZLVgetpi(env, lp, pi.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetdj(env, lp, dj.data(), 0, 4), 0);
  for (int j = 0; j < 5; ++j) {
    double d = m.obj[size_t(j)];
    for (int i = 0; i < 4; ++i) d -= pi[size_t(i)] * m.rows[size_t(i)][size_t(j)];
    EXPECT_NEAR(dj[size_t(j)], d, 1e-9) << j;
    EXPECT_GE(dj[size_t(j)], -1e-9) << "dual feasible at lower bounds: " << j;
  }
  m.rhs[0] = 1e-14;
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  if (lp->presolve != nullptr) {
    EXPECT_NE(lp->presolve->row_code[0], -2);
  }
  // Opposite pairs are sought in problems of the linear types only: with a
  // quadratic term on z the row stays.
  m.rhs[0] = 0;
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const double q[5] = {0, 0, 0, 0, 1};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  if (lp->presolve != nullptr) {
    EXPECT_NE(lp->presolve->row_code[0], -2);
  }
}

// Integer split pairs: the kept column of each merge drops its own lattice
// before it takes the merged-away column's upper bound (x3 <= 3 on a column
// that was known to be even stays 3, not 2).
TEST_F(Parallel, IntegerOppositePairsResetTheKeptLattice) {
  Model m{{0, 0, 0, 0}, {10, 10, 10, 3}, {1, 1, 1, 1}, {{1, 1, -1, -1}}, "E", {0}, {}, "IIII"};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 0, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  ASSERT_TRUE(ps->is_mip);
  preutil_row_activities(ps, detmt_dummy_clock());
  VarLattice *t = nullptr;
  ASSERT_EQ(mipvargcd_table_new(e, ps->ncols, ps->ctype, &t), 0);
  mipvargcd_get_entries(t)[0] = 2.0;  // column 0 on the even numbers
  mipvargcd_free(e, &ps->var_lattice);
  ps->var_lattice = t;
  const int32_t pairs[4] = {0, 2, 1, 3};  // (x0, x2) and (x1, x3) split pairs
  std::vector<int32_t> touched(4, 0);
  ASSERT_EQ(presolve_opposite_pair_rows(e, ps, 2, 16, pairs, touched.data()), 0);
  EXPECT_EQ(ps->row_code[0], -2);
  // x3 merges into x0 and x1 into x2.
  EXPECT_LT(ps->col_count0[3], 0);
  EXPECT_LT(ps->col_count0[1], 0);
  EXPECT_EQ(ps->ub[0], 3.0);
  EXPECT_EQ(mipvargcd_get_scale(ps->var_lattice, 0), 1.0);
  EXPECT_EQ(mipvargcd_get_offset(ps->var_lattice, 0), 0.0);
}

// The row step over split pairs (x0, x1), (x2, x3), (x4, x5), called
// directly: x0 - x1 + x2 - x3 = 0 merges x3 into x0 and x2 into x1 and
// goes, taking no memory outside the allocator. A row over two continuous
// and two integer columns, a single pair, or a row over a column already
// merged through an earlier row (x0 - x1 + x4 - x5 = 0) is left alone.
TEST_F(Parallel, OppositePairRowsMergeOnlyQualifiedRows) {
  struct Case {
    const char *what;
    std::string ctype;
    int64_t pairs;
    bool merged;
  };
  const Case cases[] = {
      {"three pairs", "", 3, true},
      {"all integer", "IIIIII", 3, true},
      {"two continuous, two integer", "CICICI", 3, false},
      {"one pair", "", 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Model m{{0, 0, 0, 0, 0, 0}, {INF, INF, INF, INF, INF, INF}, {1, 1, 2, 2, 1, 1},
                  {{1, -1, 1, -1, 0, 0}, {1, -1, 0, 0, 1, -1}}, "EE", {0, 0}, {}, c.ctype};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_dummy_clock());
    const int32_t pairs[6] = {0, 1, 2, 3, 4, 5};
    std::vector<int32_t> touched(6, 0);
    int st = -1;
    EXPECT_NO_THROW(st = newfault::armed_call(0, [&] {
                      return presolve_opposite_pair_rows(e, ps, c.pairs, 16, pairs, touched.data());
                    }));
    EXPECT_FALSE(newfault::fired());
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ps->row_code[0] == -2, c.merged);
    EXPECT_EQ(ps->col_count0[3] < 0 && ps->col_count0[2] < 0, c.merged);
    if (c.merged) {
      EXPECT_EQ(ps->obj[0], 3.0);
      EXPECT_EQ(ps->obj[1], 3.0);
    }
    EXPECT_NE(ps->row_code[1], -2) << "x0 and x1 were merged already";
    EXPECT_GT(ps->col_count0[4], 0);
    EXPECT_GT(ps->col_count0[5], 0);
    preutil_free_presolve(e, lp);
  }
  // The sorted pair keys are the step's first allocation: when it fails the
  // step gives 1001 and changes nothing.
  const Model m{{0, 0, 0, 0}, {INF, INF, INF, INF}, {1, 1, 2, 2}, {{1, -1, 1, -1}}, "E", {0}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  const int32_t pairs[4] = {0, 1, 2, 3};
  std::vector<int32_t> touched(4, 0);
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  e->allocator = fa.get();
  fa.set_fail_at(fa.requests() + 1);
  const int failed = presolve_opposite_pair_rows(e, ps, 2, 16, pairs, touched.data());
  fa.set_fail_at(0);
  e->allocator = own;
  EXPECT_EQ(failed, 1001);
  EXPECT_EQ(fa.live(), 0);
  EXPECT_EQ(ps->row_count[0], 4);
  EXPECT_EQ(touched, std::vector<int32_t>(4, 0));
  preutil_free_presolve(e, lp);
}

// Two columns with x0's coefficients twice x1's and costs in the same ratio
// merge into x0 (now carrying x0 + x1/2); a start given to presolve moves
// with the merge and still meets the rows: finite bounds merge with both
// bounds summed, a half-bounded pair with opposed bounds into a free column
// shifted by the two finite bounds.
TEST_F(Parallel, MergedColumnsCarryTheStart) {
  struct Case {
    const char *what;
    double lb0, ub0, lb1, ub1;
    double start0;  // x0's start after the merge
  };
  const Case cases[] = {
      {"finite bounds", 0, 10, 0, 10, 1 + 3 / 2.0},
      {"opposed half bounds", -INF, 4, 1, INF, (1 - 4) + (3 - 1) / 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Model m{{c.lb0, c.lb1, 0}, {c.ub0, c.ub1, 1}, {2, 1, 1},
                  {{2, 1, 1}, {4, 2, -1}}, "EE", {5.5, 9.5}};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 0, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    preutil_row_activities(ps, detmt_dummy_clock());
    const double x[3] = {1, 3, 0.5};
    ps->start_x = static_cast<double *>(zlvsys_calloc(e->allocator, 3, sizeof(double)));
    ASSERT_NE(ps->start_x, nullptr);
    for (int j = 0; j < 3; ++j) ps->start_x[j] = x[j];
    ASSERT_EQ(presolve_duplicate_columns(e, lp), 0);
    ASSERT_LT(ps->col_count0[1], 0);
    EXPECT_EQ(ps->col_code[0], -5);
    EXPECT_NEAR(ps->start_x[0], c.start0, 1e-12);
    // The rows over the live columns hold the start as they did before.
    for (int32_t i = 0; i < 2; ++i) {
      double a = 0.0;
      for (int64_t t = ps->row_start[i]; t < ps->row_end[i]; ++t) {
        const int32_t j = ps->row_colidx[t];
        if (ps->col_count0[j] > 0) a += ps->row_value[t] * ps->start_x[j];
      }
      EXPECT_NEAR(a, ps->rhs[i], 1e-12) << i;
    }
    EXPECT_GE(ps->start_x[0], ps->lb[0]);
    EXPECT_LE(ps->start_x[0], ps->ub[0]);
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
}

// Equal columns x0, x1 in [0, 10] with costs 2 and 1 (x1 cheaper): the
// bound that the rows imply is dropped and the other column fixed; when the
// rows imply neither x1's upper bound nor x0's lower bound, both stay.
TEST_F(Parallel, UnequalCostsRelaxTheImpliedBound) {
  struct Case {
    const char *what;
    char s0, s1;
    double b0, b1;
    int32_t fixed;    // the column taken out, -1 for none
    double lb0, ub1;  // bounds of x0 and x1 afterwards
  };
  const Case cases[] = {
      {"rows imply x1 <= 8", 'L', 'G', 8, 1, 0, 0, INF},
      {"rows imply x0 >= 4", 'G', 'L', 18, 50, 1, -INF, 10},
      {"rows imply neither", 'G', 'L', 1, 30, -1, 0, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // x2 in [0, 4] keeps the rows apart.
    const std::string sense{c.s0, c.s1};
    const Model m{{0, 0, 0}, {10, 10, 4}, {2, 1, 0}, {{1, 1, 1}, {2, 2, -1}}, sense, {c.b0, c.b1}};
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 0, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    preutil_row_activities(ps, detmt_dummy_clock());
    ASSERT_EQ(presolve_duplicate_columns(e, lp), 0);
    for (int32_t j = 0; j < 2; ++j) {
      if (j == c.fixed) {
        EXPECT_LT(ps->col_count0[j], 0) << j;
      } else {
        EXPECT_GT(ps->col_count0[j], 0) << j;
      }
    }
    if (c.fixed != 0) {
      EXPECT_EQ(ps->lb[0], c.lb0);
    }
    if (c.fixed != 1) {
      EXPECT_EQ(ps->ub[1], c.ub1);
    }
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  }
}

// The scan on a larger matrix: identical lines among many distinct ones are
// found whichever way the bucket is walked (runs of 2, of 4 to 6, and of 7
// or more split by the value hash and walked as a chain).
TEST_F(Parallel, ScanFindsCopiesInLongRuns) {
  for (int copies : {2, 5, 9, 20}) {
    SCOPED_TRACE(copies);
    // Row 0 has copies scaled by 1..copies; rows over the same columns with
    // other coefficients share their pattern hash but are no copies.
    const int n = 6;
    Model m;
    m.lb.assign(n, 0);
    m.ub.assign(n, 5);
    m.obj = {-1, -2, -1, -3, -1, -2};
    for (int r = 0; r < copies; ++r) {
      m.rows.push_back({1.0 * (r + 1), 2.0 * (r + 1), 1.0 * (r + 1), 0, 0, 0});
      m.sense += 'L';
      m.rhs.push_back(6.0 * (r + 1) + r);
      m.rows.push_back({1, 1.0 + r, 3, 0, 0, 0});
      m.sense += 'L';
      m.rhs.push_back(20.0 + r);
    }
    m.rows.push_back({0, 0, 1, 1, 1, 1});
    m.sense += 'L';
    m.rhs.push_back(7);
    agree(m);
  }
}

// A bucket of more than a thousand rows of two entries is spread over slots
// before it is sorted; copies among them still go and the optimum stays.
TEST_F(Parallel, LargeBucketsKeepTheOptimum) {
  const int n = 40, m = 1500;
  Model big;
  big.lb.assign(n, 0);
  big.ub.assign(n, 3);
  for (int j = 0; j < n; ++j) big.obj.push_back(-1.0 - (j % 7));
  uint32_t state = 12345;
  auto next = [&]() { return state = state * 1103515245u + 12345u; };
  for (int i = 0; i < m; ++i) {
    std::vector<double> row(n, 0.0);
    const int a = int(next() % n), b = (a + 1 + int(next() % (n - 1))) % n;
    const double u = 1 + double(next() % 9), v = 1 + double(next() % 9);
    row[size_t(a)] = u;
    row[size_t(b)] = v;
    big.rows.push_back(row);
    big.sense += (i % 3 == 0) ? 'G' : 'L';
    big.rhs.push_back(i % 3 == 0 ? 0.5 : 4.0 + double(next() % 20));
  }
  for (int i = 0; i < 100; ++i) {
    std::vector<double> row = big.rows[size_t(i * 7)];
    for (double &x : row) x *= 3;
    big.rows.push_back(row);
    big.sense += big.sense[size_t(i * 7)];
    big.rhs.push_back(3 * big.rhs[size_t(i * 7)] + (i % 2 == 0 ? 1.0 : -1.0));
  }
  double z = NAN;
  ASSERT_EQ(direct(big, &z), 1);
  agree(big);
}

// The candidate set of an incremental scan: the changed line and the lines
// entirely inside the other lines it touches.
TEST(ParallelCandidates, LinesCoveredByTouchedLines) {
  // 24 rows over 10 columns. Row 0 touches columns 0 and 1; rows 1 and 2
  // lie inside them, row 3 reaches column 2 as well.
  const int m = 24, n = 10;
  std::vector<std::vector<int>> rows(m);
  rows[0] = {0, 1};
  rows[1] = {0, 1};
  rows[2] = {1};
  rows[3] = {1, 2};
  for (int i = 4; i < m; ++i) rows[size_t(i)] = {2 + i % 8, 2 + (i + 1) % 8};
  std::vector<int64_t> rs, re, cs, ce;
  std::vector<int32_t> ri, ci, rc(m), cc(n);
  for (int i = 0; i < m; ++i) {
    rs.push_back(int64_t(ri.size()));
    for (int j : rows[size_t(i)]) ri.push_back(j);
    re.push_back(int64_t(ri.size()));
    rc[size_t(i)] = int32_t(rows[size_t(i)].size());
  }
  for (int j = 0; j < n; ++j) {
    cs.push_back(int64_t(ci.size()));
    for (int i = 0; i < m; ++i)
      for (int q : rows[size_t(i)])
        if (q == j) ci.push_back(i);
    ce.push_back(int64_t(ci.size()));
    cc[size_t(j)] = int32_t(ce.back() - cs.back());
  }
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVENV *e = env->inner != nullptr ? env->inner : env;
  const std::vector<int32_t> changed = {0};
  std::vector<int32_t> cand(m);
  int32_t use = -1, count = -1;
  ASSERT_EQ(presolve_parallel_candidates(e, &use, &count, cand.data(), m, n, 1, changed.data(),
                                         rs.data(), re.data(), ri.data(), cs.data(), ce.data(),
                                         ci.data(), rc.data(), cc.data(), 1),
            0);
  ASSERT_EQ(use, 1);
  EXPECT_EQ(std::vector<int32_t>(cand.begin(), cand.begin() + count),
            (std::vector<int32_t>{0, 1, 2}));
  // The marks are undone.
  for (int i = 0; i < m; ++i) EXPECT_EQ(rc[size_t(i)], int32_t(rows[size_t(i)].size()));
  for (int j = 0; j < n; ++j) EXPECT_EQ(cc[size_t(j)], ce[size_t(j)] - cs[size_t(j)]);
  // Without the cover test row 3 is a candidate too; with a tenth of the
  // rows changed the candidate step declines.
  ASSERT_EQ(presolve_parallel_candidates(e, &use, &count, cand.data(), m, n, 1, changed.data(),
                                         rs.data(), re.data(), ri.data(), cs.data(), ce.data(),
                                         ci.data(), rc.data(), cc.data(), 0),
            0);
  EXPECT_EQ(count, 4);
  const std::vector<int32_t> many = {0, 1, 2};
  ASSERT_EQ(presolve_parallel_candidates(e, &use, &count, cand.data(), m, n, 2, many.data(),
                                         rs.data(), re.data(), ri.data(), cs.data(), ce.data(),
                                         ci.data(), rc.data(), cc.data(), 1),
            0);
  EXPECT_EQ(use, 0);
  ZLVcloseZELVO(&env);
}

TEST(ParallelRatio, ProportionalWithinTheTolerance) {
  // Column copy of three lines over rows 0..2.
  const std::vector<int64_t> start = {0, 3, 6}, end = {3, 6, 9};
  const std::vector<int32_t> index = {0, 1, 2, 0, 1, 2, 0, 1, 2};
  const double s = 1 + 5e-11;
  const std::vector<double> value = {1, 2, 3, 2, 4 * s, 6, 2, 4.004, 6};
  const std::vector<int32_t> live = {1, 1, 1};
  double r = 0;
  int32_t matched = 0;
  DetClock *clock = detmt_dummy_clock();
  EXPECT_TRUE(presolve_parallel_ratio(start.data(), end.data(), index.data(), value.data(),
                                      live.data(), 1, 0, 0, &r, &matched, clock));
  EXPECT_NEAR(r, 2.0, 1e-9);
  EXPECT_FALSE(presolve_parallel_ratio(start.data(), end.data(), index.data(), value.data(),
                                       live.data(), 2, 0, 0, &r, &matched, clock));
  EXPECT_EQ(matched, 1);
  EXPECT_NEAR(r, 2.0, 0.02) << "the mean ratio is reported within one percent";
  // A dead row is skipped on both lines.
  const std::vector<int32_t> one_dead = {1, 0, 1};
  const std::vector<double> bent = {1, 2, 3, 2, 9, 6, 0, 0, 0};
  EXPECT_TRUE(presolve_parallel_ratio(start.data(), end.data(), index.data(), bent.data(),
                                      one_dead.data(), 1, 0, 0, &r, &matched, clock));
}

}  // namespace

namespace {

// An 'L' and a 'G' row of ratio 2 become one equality with a range column
// bounded by the gap of their right-hand sides.
TEST_F(Parallel, RangedPairBecomesAnEqualityWithARangeColumn) {
  // Row 0: x + 2y <= 10; row 1: 0.5x + y >= 4; row 2: x - y <= 3.
  const Model m{{0, 0}, {10, 10}, {-1, -3}, {{1, 2}, {0.5, 1}, {1, -1}}, "LGL", {10, 4, 3}};
  double want = NAN;
  ASSERT_EQ(direct(m, &want), 1);
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_env_clock(e));
  std::vector<int32_t> first(3), second(3);
  std::vector<double> ratio(3);
  ParallelScan scan{};
  scan.env = e;
  scan.problem = lp;
  scan.line_start = ps->row_start;
  scan.line_end = ps->row_end;
  scan.line_index = ps->row_colidx;
  scan.line_value = ps->row_value;
  scan.first_rows = first.data();
  scan.second_rows = second.data();
  scan.pair_ratios = ratio.data();
  ASSERT_EQ(presolve_find_parallel(&scan, 1, ps->ncols, ps->nrows, ps->row_count, ps->col_count0,
                                   ps->rhs, 0, nullptr),
            0);
  ASSERT_EQ(scan.list_count, 1);
  const int32_t K = first[0], J = second[0];
  ASSERT_EQ(presolve_merge_parallel_rows(e, lp, &scan), 0);
  ASSERT_EQ(ps->ncols, 3);
  EXPECT_EQ(ps->sense[K], 'E');
  EXPECT_EQ(ps->row_code[J], -3);
  if (K == 0) {
    EXPECT_EQ(ps->lb[2], 0.0);
    EXPECT_EQ(ps->ub[2], 2.0);
  } else {
    EXPECT_EQ(ps->lb[2], -1.0);
    EXPECT_EQ(ps->ub[2], 0.0);
  }
  // The reduced problem keeps the optimum.
  preutil_row_activities(ps, detmt_env_clock(e));
  ASSERT_EQ(preutil_summary(e, lp, ps), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_NE(lp->presolve->presolved, nullptr);
  int s = 0;
  ZLVLP *q = ZLVcloneprob(env, lp->presolve->presolved, &s);
  ASSERT_EQ(ZLVdualopt(env, q), 0);
  ASSERT_EQ(ZLVgetstat(env, q), 1);
  double z = NAN;
  ASSERT_EQ(ZLVgetobjval(env, q, &z), 0);
  EXPECT_NEAR(z, want, 1e-9);
  ZLVfreeprob(env, &q);
}

}  // namespace

namespace {

// Two ranged pairs merged at once on a named problem: each range column is
// named "Rg" with its row, every name whole, even when the row number is
// longer than the default name the new column had.
TEST_F(Parallel, RangeColumnsOfSeveralPairsKeepWholeNames) {
  // Rows 0 and 1 are parallel (ratio 2), rows 2 and 3 too (ratio 0.5).
  const Model m{{0, 0}, {10, 10}, {-1, -3},
                {{1, 2}, {0.5, 1}, {1, -1}, {2, -2}}, "LGLG", {10, 4, 3, -4}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  char n0[] = "a", n1[] = "b";
  char *names[] = {n0, n1};
  const int ind[] = {0, 1};
  ASSERT_EQ(ZLVchgcolname(env, lp, 2, ind, names), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps->col_names, nullptr);
  preutil_row_activities(ps, detmt_env_clock(e));
  std::vector<int32_t> first(4), second(4);
  std::vector<double> ratio(4);
  ParallelScan scan{};
  scan.env = e;
  scan.problem = lp;
  scan.line_start = ps->row_start;
  scan.line_end = ps->row_end;
  scan.line_index = ps->row_colidx;
  scan.line_value = ps->row_value;
  scan.first_rows = first.data();
  scan.second_rows = second.data();
  scan.pair_ratios = ratio.data();
  ASSERT_EQ(presolve_find_parallel(&scan, 1, ps->ncols, ps->nrows, ps->row_count, ps->col_count0,
                                   ps->rhs, 0, nullptr),
            0);
  ASSERT_EQ(scan.list_count, 2);
  ASSERT_EQ(presolve_merge_parallel_rows(e, lp, &scan), 0);
  ASSERT_EQ(ps->ncols, 4);
  EXPECT_STREQ(ps->col_names[0], "a");
  EXPECT_STREQ(ps->col_names[1], "b");
  for (int k = 0; k < 2; ++k) {
    const std::string want = "Rg" + std::to_string(first[size_t(k)]);
    EXPECT_STREQ(ps->col_names[2 + k], want.c_str()) << k;
  }
}

}  // namespace

namespace {

// Finds the parallel rows of the state's problem and merges them.
int scan_and_merge(ZLVENV *e, ZLVLP *lp, std::vector<int32_t> *first) {
  PresolveState *ps = lp->presolve;
  first->assign(size_t(ps->nrows), -1);
  std::vector<int32_t> second(size_t(ps->nrows));
  std::vector<double> ratio(size_t(ps->nrows));
  ParallelScan scan{};
  scan.env = e;
  scan.problem = lp;
  scan.line_start = ps->row_start;
  scan.line_end = ps->row_end;
  scan.line_index = ps->row_colidx;
  scan.line_value = ps->row_value;
  scan.first_rows = first->data();
  scan.second_rows = second.data();
  scan.pair_ratios = ratio.data();
  int s = presolve_find_parallel(&scan, 1, ps->ncols, ps->nrows, ps->row_count, ps->col_count0,
                                 ps->rhs, 0, nullptr);
  if (s == 0) s = presolve_merge_parallel_rows(e, lp, &scan);
  return s;
}

// A range name one byte longer than the default name it replaced ("Rg0"
// over "x3"): columns added later are named behind it, not over its end.
TEST_F(Parallel, ColumnsAddedAfterAMergeKeepTheRangeNameWhole) {
  const Model m{{0, 0}, {10, 10}, {-1, -3}, {{1, 2}, {0.5, 1}, {1, -1}}, "LGL", {10, 4, 3}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  char n0[] = "a", n1[] = "b";
  char *names[] = {n0, n1};
  const int ind[] = {0, 1};
  ASSERT_EQ(ZLVchgcolname(env, lp, 2, ind, names), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_env_clock(e));
  std::vector<int32_t> first;
  ASSERT_EQ(scan_and_merge(e, lp, &first), 0);
  ASSERT_EQ(ps->ncols, 3);
  const std::string range = "Rg" + std::to_string(first[0]);
  ASSERT_STREQ(ps->col_names[2], range.c_str());
  ASSERT_EQ(preutil_add_columns(e, ps, 1, 'C', 0.0, 0.0, 1.0), 0);
  EXPECT_STREQ(ps->col_names[2], range.c_str());
  EXPECT_STREQ(ps->col_names[3], "x4");
}

// The indicator copy's column indexes give the range column an empty
// bucket, so an index filled before the merge stays whole for it.
TEST_F(Parallel, RangeColumnGetsAnEmptyIndicatorBucket) {
  const Model m{{0, 0}, {10, 10}, {-1, -3}, {{1, 2}, {0.5, 1}, {1, -1}}, "LGL", {10, 4, 3}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ZLVENV *e = inner();
  ASSERT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  preutil_row_activities(ps, detmt_env_clock(e));
  ASSERT_EQ(preutil_append_indicators(e, ps, 1, 'L', 0, 1.0), 0);
  auto *set = static_cast<IndicatorSet *>(ps->ind_copy);
  ASSERT_NE(set, nullptr);
  set->indcol[0] = 0;
  set->lincol[0] = 1;
  const int32_t room = std::max(ps->col_capacity, ps->ncols + 1);
  ASSERT_EQ(preind_link->mipivar_bucketindex2_reserve(e, set, set->count, room), 0);
  ASSERT_EQ(preind_link->mipivar_bucketindex_reserve(e, set, set->count, room), 0);
  ASSERT_EQ(uchange_link->mipivar_bucketindex2(e, set, ps->ncols, 0), 0);
  ASSERT_EQ(uchange_link->mipivar_bucketindex(e, set, ps->ncols, 0), 0);
  set->byind_beg[3] = set->bylin_beg[3] = -7;  // whatever the room held
  std::vector<int32_t> first;
  ASSERT_EQ(scan_and_merge(e, lp, &first), 0);
  ASSERT_EQ(ps->ncols, 3);
  EXPECT_EQ(set->byind_beg[3], set->byind_beg[2]);
  EXPECT_EQ(set->bylin_beg[3], set->bylin_beg[2]);
  EXPECT_EQ(set->bylin_beg[3], 1);
}

}  // namespace

namespace {

// The free merge of two opposed half-bounded copies walks the rows of the
// kept column to move its bound into them: 2 ticks per entry. Measured
// against the same pair left alone (reformulations off), which costs the
// same scan: the difference is the merge's own work.
TEST_F(Parallel, FreeMergeChargesItsRowWalk) {
  const Model m{{0, -INF, 0}, {INF, 0, 4}, {1, 1, -1},
                {{1, 1, 1}, {2, 2, 1}, {-1, -1, 3}}, "LLL", {4, 6, 5}};
  auto ticks = [&](int reform, int *kind) {
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREREFORM, reform), 0);
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, detmt_env_clock(inner()));
    DetClock *clk = detmt_env_clock(inner());
    const uint64_t t0 = detclock_read(clk);
    EXPECT_EQ(presolve_duplicate_columns(inner(), lp), 0);
    const uint64_t t = detclock_read(clk) - t0;
    *kind = ps->reduction_top != nullptr ? ps->reduction_top->kind : 0;
    EXPECT_EQ(ZLVfreepresolve(env, lp), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREREFORM, 3), 0);
    return t;
  };
  int merged = 0, left = 0;
  const uint64_t with = ticks(3, &merged), without = ticks(0, &left);
  EXPECT_EQ(merged, 19);
  EXPECT_NE(left, 19);
  // The merge's records, the fix of k and the bound relaxed on j's three
  // rows come to 10; the rhs walk over those rows adds 6.
  EXPECT_EQ(with - without, 16u);
}

}  // namespace
