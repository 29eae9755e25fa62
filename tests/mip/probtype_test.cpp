// Problem-type changes through the callable interface.
#include "mip/miptest.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/nameset32.h"

namespace {

using ProbTypeTest = MipTest;

TEST_F(ProbTypeTest, Changes) {
  struct Case {
    const char *what;
    std::string ctype;  // empty: an LP
    int type;
    int status;
    int after;
  } cases[] = {
      {"MILP to LP", "ISC", 0, 0, 0},
      {"MILP to MILP", "ISC", 1, 0, 1},
      {"LP to MILP", "", 1, 0, 1},
      {"LP to LP", "", 0, 0, 0},
      {"MILP fixed without incumbent", "ISC", 3, 1217, 1},
      {"LP fixed", "", 3, 1024, 0},
      {"MILP to fixed MIQP", "ISC", 8, 1029, 1},
      {"MILP to fixed MIQCP", "ISC", 13, 1029, 1},
      {"LP to fixed MIQCP", "", 13, 1029, 0},
      {"unknown type", "ISC", 99, 1022, 1},
      {"negative type", "", -1, 1022, 0},
      {"MILP to QP", "ISC", 5, 0, 5},
      {"LP to MIQP", "", 7, 0, 7},
      {"MILP to QCP", "ISC", 10, 0, 10},
      {"LP to MIQCP", "", 11, 0, 11},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(3, c.ctype, {1, 2, 0}, {5, 6, 7});
    EXPECT_EQ(ZLVchgprobtype(handle, lp, c.type), c.status);
    EXPECT_EQ(ZLVgetprobtype(handle, lp), c.after);
  }
}

TEST_F(ProbTypeTest, LinearRelaxationDropsTheMipParts) {
  load(3, "ISC", {1, 2, 0}, {5, 6, 7});
  const int idx[] = {0};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 1, idx, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  char t;
  EXPECT_EQ(ZLVgetctype(handle, lp, &t, 0, 0), 3003);
  EXPECT_EQ(ZLVgetnumint(handle, lp), 0);
  double lb[3];
  ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 2), 0);
  // Only the semi-continuous column loses its lower bound.
  EXPECT_EQ(lb[0], 1.0);
  EXPECT_EQ(lb[1], 0.0);
  // Back to a MILP: every column continuous, no order.
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 1), 0);
  EXPECT_EQ(ctypes(), "CCC");
  int cnt = 0, surplus = 0;
  EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus), 3016);
}

}  // namespace

namespace {

using FixTest = MipTest;

// Fixing the integer part of a point in the problem's own bounds.
TEST_F(FixTest, FixesIntegerColumnsAndNearZeroSetMembers) {
  load(6, "ISNSCC", {0, 1, 0, 1, 0, 0}, {9, 9, 9, 9, 9, 9});
  const int members[] = {4, 5};
  const double weights[] = {1, 2};
  const int beg[] = {0};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", beg, members, weights, nullptr), 0);
  std::string types = ctypes();
  const double x[] = {2, 0.5, 3, 4, 1e-9, 0.7};
  ASSERT_EQ(mipuchg_fixintegers(env, lp, x, types.data(), lp->lpdata->sos, 1e-5, nullptr), 0) << errors;
  EXPECT_EQ(types, "ICICCC");
  double lb[6], ub[6];
  ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 5), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, ub, 0, 5), 0);
  // Integer and semi-integer columns fixed; the semi-continuous column below
  // its lower bound fixed, the one inside its range left free; the set
  // member at 1e-9 fixed, the one at 0.7 left free.
  const double want_lb[] = {2, 0.5, 3, 1, 1e-9, 0}, want_ub[] = {2, 0.5, 3, 9, 1e-9, 9};
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(lb[j], want_lb[j]);
    EXPECT_EQ(ub[j], want_ub[j]);
  }
}

// A MIP indicator set: its indicator columns are fixed, and a column fixed
// at the value that activates a constraint bounds the constraint's column
// first.
TEST_F(FixTest, IndicatorSetColumnsAndTheirImpliedBounds) {
  struct Case {
    double z;
    int complemented;
    double want_ub;
  } cases[] = {{1, 0, 3}, {0, 0, 10}, {0, 1, 3}, {1, 1, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.z);
    SCOPED_TRACE(c.complemented);
    load(2, "CC", {0, 0}, {1, 10});
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 1, &set), 0);
    ASSERT_EQ(lp->lpdata->indset, nullptr);
    lp->lpdata->indset = set;
    ASSERT_EQ(mipivar_add(env, set, 0, 1, c.complemented, 'L', 3.0, -1, nullptr), 0);
    std::string types = "CC";
    const double x[] = {c.z, 2};
    ASSERT_EQ(mipuchg_fixintegers(env, lp, x, types.data(), nullptr, 1e-5, nullptr), 0) << errors;
    double lb[2], ub[2];
    ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, ub, 0, 1), 0);
    EXPECT_EQ(lb[0], c.z);
    EXPECT_EQ(ub[0], c.z);
    EXPECT_EQ(lb[1], 0.0);
    EXPECT_EQ(ub[1], c.want_ub);
    mipivar_free(env, &lp->lpdata->indset);
  }
}

}  // namespace

namespace {

using NodeProblemTest = MipTest;

TEST_F(NodeProblemTest, NodeLpWithRoundedIntegerBounds) {
  load(3, "ICB", {0.4, 0.4, 0}, {4.6, 4.6, 1});
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 2.5), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0) << errors;
  ZLVLP *node = lp->presolved;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->probtype, 4);
  const LpData *nd = node->lpdata;
  ASSERT_EQ(nd->cols, 3);
  EXPECT_EQ(nd->lb[0], 1.0);
  EXPECT_EQ(nd->ub[0], 4.0);
  EXPECT_EQ(nd->lb[1], 0.4);  // continuous: left alone
  EXPECT_EQ(nd->objoffset, 2.5);
  EXPECT_EQ(nd->ctype, nullptr);
  EXPECT_NE(warnings.find("Non-integral bounds for integer variables rounded"),
            std::string::npos);
  // The problem itself keeps its bounds.
  double lb = 0;
  ASSERT_EQ(ZLVgetlb(handle, lp, &lb, 0, 0), 0);
  EXPECT_EQ(lb, 0.4);
  // A rebuild replaces the node problem.
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  EXPECT_NE(lp->presolved, nullptr);
  EXPECT_EQ(mipload_probtypeswitch(env, nullptr), 1009);
}

}  // namespace

namespace {

using FixedFormTest = MipTest;

TEST_F(FixedFormTest, FixedMilpAtGivenValues) {
  load(3, "IBC", {0, 0, 0}, {9, 1e20, 9});
  const double x[] = {3, 0.9999999, 2.5};
  ASSERT_EQ(mipuchg_chgprobtype(env, lp, 3, x), 0) << errors;
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 3);
  ASSERT_NE(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->fixed_form->probtype, 0);
  // Reads through the handle see the fixed form: integer columns fixed at
  // the values (a binary near 1 at its value, not at 1), the continuous
  // column free.
  double lb[3], ub[3];
  ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 2), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, ub, 0, 2), 0);
  EXPECT_EQ(lb[0], 3.0);
  EXPECT_EQ(ub[0], 3.0);
  EXPECT_EQ(lb[1], 0.9999999);
  EXPECT_EQ(ub[1], 0.9999999);
  EXPECT_EQ(lb[2], 0.0);
  EXPECT_EQ(ub[2], 9.0);
  // Fixed-type problems refuse changes; back to the MILP releases the form.
  const int j = 2;
  EXPECT_EQ(ZLVchgctype(handle, lp, 1, &j, "I"), 1023);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 1), 0);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
  EXPECT_EQ(lp->fixed_form, nullptr);
  ASSERT_EQ(ZLVgetub(handle, lp, ub, 0, 1), 0);
  EXPECT_EQ(ub[0], 9.0);
  EXPECT_EQ(ub[1], 1e20);
  // Without values there is no incumbent to fix at.
  EXPECT_EQ(ZLVchgprobtype(handle, lp, 3), 1217);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
}

// A semi-continuous column at 0 is fixed at 0, one inside its range stays
// free within it; a semi-integer column is fixed like an integer one.
TEST_F(FixedFormTest, SemiContinuousColumnsFollowTheFixingRules) {
  load(3, "SSN", {1, 1, 2}, {5, 5, 6});
  const double x[] = {0, 2, 3};
  ASSERT_EQ(mipuchg_chgprobtype(env, lp, 3, x), 0) << errors;
  ASSERT_NE(lp->fixed_form, nullptr);
  const LpData *f = lp->fixed_form->lpdata;
  EXPECT_EQ(f->lb[0], 0.0);
  EXPECT_EQ(f->ub[0], 0.0);
  EXPECT_EQ(f->lb[1], 1.0);
  EXPECT_EQ(f->ub[1], 5.0);
  EXPECT_EQ(f->lb[2], 3.0);
  EXPECT_EQ(f->ub[2], 3.0);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 3);
}

}  // namespace

namespace {

using FixedGeneralTest = MipTest;

// A MILP with a max, a min and a piecewise-linear constraint, each pushed
// by the objective against its easy direction, so only the linearisation's
// own integer columns, fixed at the values computed from x, make the fixed
// LP give the function values: at every feasible integer point the fixed
// problem solved as an LP has the objective of that point, and at the best
// point the MIP's optimal objective.
TEST_F(FixedGeneralTest, LinearisedConstraintsGiveTheObjectiveOfThePoint) {
  // x0, x1 integer in [0, 5]; y2 = max(x0, x1), y3 = min(x0 + x1, 4),
  // y4 = f(x0) through (0, 6), (2, 2), (5, 5); x0 + x1 >= 3.
  const double obj[] = {1, 1.5, -2, 1, -1};
  const double lb[] = {0, 0, -100, -100, -100}, ub[] = {5, 5, 100, 100, 100};
  const int beg[] = {0, 1, 2, 2, 2}, cnt[] = {1, 1, 0, 0, 0}, ind[] = {0, 0};
  const double val[] = {1, 1}, rhs = 3;
  const char sense = 'G';
  ASSERT_EQ(ZLVcopylp(handle, lp, 5, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, lp, "IICCC"), 0) << errors;
  const ZLVNNZ mbeg[] = {0, 1};
  const int mind[] = {0, 1};
  const double mval[] = {1, 1};
  ASSERT_EQ(ZLVEaddmaxexpr(handle, lp, 2, 0.0, 2, 2, mbeg, mind, mval, nullptr), 0) << errors;
  ASSERT_EQ(ZLVEaddminexpr(handle, lp, 3, 4.0, 1, 2, mbeg, mind, mval, nullptr), 0) << errors;
  const double bx[] = {0, 2, 5}, by[] = {6, 2, 5};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 4, 0, -2, 1, 3, bx, by, nullptr), 0) << errors;
  auto f = [](int v) { return v <= 2 ? 6.0 - 2 * v : 2.0 + (v - 2); };
  double best = 1e75;
  for (int x0 = 0; x0 <= 5; ++x0) {
    for (int x1 = 0; x1 <= 5; ++x1) {
      if (x0 + x1 < 3) continue;
      const double x[] = {double(x0), double(x1), double(std::max(x0, x1)), double(std::min(x0 + x1, 4)), f(x0)};
      double want = 0;
      for (int j = 0; j < 5; ++j) want += obj[j] * x[j];
      best = std::min(best, want);
      ASSERT_EQ(mipuchg_chgprobtype(env, lp, 3, x), 0) << errors << x0 << ' ' << x1;
      ASSERT_EQ(ZLVgetprobtype(handle, lp), 3);
      ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
      ASSERT_EQ(ZLVgetstat(handle, lp), 1) << x0 << ' ' << x1;
      double z = 0, y[5];
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want, 1e-7) << x0 << ' ' << x1;
      ASSERT_EQ(ZLVgetx(handle, lp, y, 0, 4), 0);
      for (int j = 2; j < 5; ++j) EXPECT_NEAR(y[j], x[j], 1e-7) << x0 << ' ' << x1 << " column " << j;
      ASSERT_EQ(ZLVchgprobtype(handle, lp, 1), 0) << errors;
    }
  }
  EXPECT_LT(best, 1e75);
  // The problem itself is untouched: its general constraints and its five
  // columns stay.
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 5);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 8), 1);
  EXPECT_EQ(ZLVEgetnumgconstrs(handle, lp, 9), 1);
}

}  // namespace

namespace {

using FixedExtrasTest = MipTest;

// A new empty block of quadratic constraints discards the basis; a
// problem that keeps its block keeps its basis.
TEST_F(FixedExtrasTest, NewQuadraticConstraintBlockDropsTheBasis) {
  for (const auto &[from, type] : {std::pair<const char *, int>{"", 10}, {"II", 11}}) {
    SCOPED_TRACE(type);
    load(2, from);
    const int cstat[] = {0, 1}, rstat[] = {0};
    ASSERT_EQ(ZLVcopybase(handle, lp, cstat, rstat), 0) << errors;
    ASSERT_TRUE(ouris_has_basis(lp));
    ASSERT_EQ(ZLVchgprobtype(handle, lp, type), 0) << errors;
    EXPECT_EQ(ZLVgetprobtype(handle, lp), type);
    EXPECT_FALSE(ouris_has_basis(lp));
    ASSERT_EQ(ZLVcopybase(handle, lp, cstat, rstat), 0) << errors;
    ASSERT_EQ(ZLVchgprobtype(handle, lp, type == 10 ? 11 : 10), 0) << errors;
    EXPECT_TRUE(ouris_has_basis(lp));
  }
}

// Lazy rows nearly tight at the point join the fixed form, named after
// the lazy rows: tolerance max(|rhs|, 100) * EPRHS.
TEST_F(FixedExtrasTest, LazyRowsTightAtThePointBecomeRows) {
  const std::string long_name(300, 'n');
  struct Row {
    double rhs;
    char sense;
    double a1, a2;
    const char *name;
  } rows[] = {
      {10, 'L', 1, 1, "cap"},             // activity 9.99999999: tight
      {5, 'L', 1, -1, "loose"},           // activity 0: not tight
      {-1, 'G', -1, 0, long_name.c_str()},  // activity -5: slack -4, tight; name too long
      {3, 'E', 0, 1, "eq"},               // equality: always
      {200, 'G', 1, 1, "far"},            // slack -190 below 0.0002: tight
      {200, 'L', 1, 1, "wide"},           // minus slack 190: not tight
  };
  const double x[] = {5, 4.99999999};
  for (bool named : {true, false}) {
    SCOPED_TRACE(named);
    load(2, "II", {0, 0}, {10, 10});
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPRHS, 1e-6), 0);
    for (const Row &r : rows) {
      const ZLVNNZ beg = 0;
      const int ind[] = {0, 1};
      const double val[] = {r.a1, r.a2};
      char *name = const_cast<char *>(r.name);
      ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &r.rhs, &r.sense, &beg, ind, val, named ? &name : nullptr), 0)
          << errors;
    }
    ASSERT_EQ(mipuchg_chgprobtype(env, lp, 3, x), 0) << errors;
    ASSERT_NE(lp->fixed_form, nullptr);
    ASSERT_EQ(cache_sync_lp(env, lp->fixed_form), 0);
    const LpData *f = lp->fixed_form->lpdata;
    // The row of the too-long name gets an empty one, read as the default.
    const std::vector<std::string> want =
        named ? std::vector<std::string>{"r", "cap", "c3", "eq", "far"} : std::vector<std::string>{"r", "l1", "l3", "l4", "l5"};
    ASSERT_EQ(f->rows, int(want.size()));
    for (int i = 0; i < f->rows; ++i) {
      const char *got = nameset_getname(f->rownames, i);
      EXPECT_EQ(std::string(got != nullptr ? got : ""), want[size_t(i)]) << i;
    }
    EXPECT_EQ(f->sense[1], 'L');
    EXPECT_EQ(f->rhs[1], 10.0);
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 1), 0);
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
  }
}

}  // namespace
