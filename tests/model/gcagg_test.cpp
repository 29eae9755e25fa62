// Variable aggregation: which column an equality defines, the rewritten
// objective, rows and quadratic constraints, the definitions mapping values
// back, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/gcagg.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

constexpr double kInf = 1e20;

class GcAgg : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = ZLVopenZELVO(&s);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &s, "agg");
    ASSERT_NE(lp, nullptr);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Columns y, x1, x2 (y free, x in [0, 1]) with objective obj, no rows.
  void columns(int objsen, const std::vector<double> &obj, double ylo = -kInf,
               double yup = kInf) {
    const double lb[3] = {ylo, 0, 0}, ub[3] = {yup, 1, 1};
    char y[] = "y", a[] = "x1", b[] = "x2";
    char *names[3] = {y, a, b};
    ASSERT_EQ(ZLVcopylpwnames(env, lp, 3, 0, objsen, obj.data(), nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, lb, ub, nullptr, names, nullptr),
              0);
  }
  // c y - x1 x2 = rhs as a quadratic constraint.
  void product(double c, double rhs, const char *name = "def") {
    const int li[1] = {0}, qr[1] = {1}, qc[1] = {2};
    const double lv[1] = {c}, qv[1] = {-1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, rhs, 'E', li, lv, qr, qc, qv, name), 0);
  }
  double q(int i, int j) {
    double v = 0;
    EXPECT_EQ(ZLVgetqpcoef(env, lp, i, j, &v), 0);
    return v;
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(GcAgg, ProductDefinesTheFreeColumn) {
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    columns(objsen, {1, 1, 0});
    product(1, 0);
    std::vector<GcAggDefinition> defs;
    ASSERT_EQ(gcagg_aggregate(env, lp, 0, 0, nullptr, &defs), 0);
    // min y + x1 with y = x1 x2: x1 + x1 x2, Q(x1, x2) = Q(x2, x1) = 1.
    EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
    EXPECT_EQ(ZLVgetnumrows(env, lp), 0);
    EXPECT_EQ(ZLVgetnumcols(env, lp), 3);
    double obj[3];
    ASSERT_EQ(ZLVgetobj(env, lp, obj, 0, 2), 0);
    EXPECT_EQ(obj[0], 0);
    EXPECT_EQ(obj[1], 1);
    EXPECT_EQ(q(1, 2), 1);
    EXPECT_EQ(q(2, 1), 1);
    EXPECT_EQ(q(1, 1), 0);
    double lb = -1, ub = -1;
    ASSERT_EQ(ZLVgetlb(env, lp, &lb, 0, 0), 0);
    ASSERT_EQ(ZLVgetub(env, lp, &ub, 0, 0), 0);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 0);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].column, 0);
    double x[3] = {0, 0.5, 0.25};
    gcagg_def_evaluate(env, &defs[0], x, 0);
    EXPECT_EQ(x[0], 0.125);
  }
}

// Bounds of magnitude 1e20 are infinite whatever their sign: a column at
// [-1e20, -1e20] or [1e20, 1e20] is free, not a slack of the equality, so
// the product defines it and the quadratic constraint leaves.
TEST_F(GcAgg, BoundsOfMagnitudeInfinityLeaveTheColumnFree) {
  for (double bound : {-kInf, kInf}) {
    SCOPED_TRACE(bound);
    ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "agg");
    columns(1, {0, 1, 0}, bound, bound);
    product(1, 0);
    std::vector<GcAggDefinition> defs;
    ASSERT_EQ(gcagg_aggregate(env, lp, 0, 0, nullptr, &defs), 0);
    EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].column, 0);
  }
}

TEST_F(GcAgg, MovedConstantGoesToAColumnFixedAtOne) {
  // min 4 y with 2 y - x1 x2 = 6: y = 3 + x1 x2 / 2, objective 12 + 2 x1 x2.
  columns(1, {4, 0, 0});
  product(2, 6);
  std::vector<GcAggDefinition> defs;
  ASSERT_EQ(gcagg_aggregate(env, lp, 0, 0, nullptr, &defs), 0);
  ASSERT_EQ(ZLVgetnumcols(env, lp), 4);
  double obj[4], lb = 0, ub = 0;
  ASSERT_EQ(ZLVgetobj(env, lp, obj, 0, 3), 0);
  EXPECT_EQ(obj[3], 12);
  ASSERT_EQ(ZLVgetlb(env, lp, &lb, 3, 3), 0);
  ASSERT_EQ(ZLVgetub(env, lp, &ub, 3, 3), 0);
  EXPECT_EQ(lb, 1);
  EXPECT_EQ(ub, 1);
  EXPECT_EQ(q(1, 2), 2);
  double x[3] = {0, 1, 0.5};
  gcagg_def_evaluate(env, &defs[0], x, 0);
  EXPECT_EQ(x[0], 3.25);
}

TEST_F(GcAgg, QuadraticEqualityWithoutEligibleColumnIsNotConvex) {
  struct Case {
    double ylo, yup;
    double coef;
  } cases[] = {
      {-5, 5, 1},       // bounded on both sides
      {-kInf, kInf, 1e-11},  // coefficient too small
  };
  for (const Case &c : cases) {
    ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "agg");
    columns(1, {1, 1, 0}, c.ylo, c.yup);
    product(c.coef, 0, "cone7");
    EXPECT_EQ(gcagg_aggregate(env, lp, 0, 0, nullptr, nullptr), -5002);
    EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 1);  // the problem is as it was
    EXPECT_EQ(ZLVEaggregatevars(env, lp, 0, 0, nullptr), 5002);
  }
}

TEST_F(GcAgg, SquareOfASubstitutedColumnExpandsExactly) {
  // Rows: y - x1 = 0; quadratic constraint y^2 <= 4. Through the row, y = x1
  // and the constraint becomes x1^2 <= 4.
  columns(1, {0, 1, 0});
  const double rhs[1] = {0};
  const char sense[1] = {'E'};
  const int rb[1] = {0}, ri[2] = {0, 1};
  const double rv[2] = {1, -1};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
  const int qi[1] = {0};
  const double qv[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 4, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0);
  std::vector<GcAggDefinition> defs;
  ASSERT_EQ(gcagg_aggregate(env, lp, 0, 1, nullptr, &defs), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 0);
  ASSERT_EQ(ZLVgetnumqconstrs(env, lp), 1);
  int lin = 0, ls = 0, li[2], qr[2], qc[2];
  ZLVNNZ quad = 0, qs = 0;
  double lv[2], qvals[2], r = 0;
  char s = 0;
  ASSERT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, &r, &s, li, lv, 2, &ls, qr, qc, qvals, 2, &qs, 0),
            0);
  ASSERT_EQ(quad, 1);
  EXPECT_EQ(qr[0], 1);
  EXPECT_EQ(qc[0], 1);
  EXPECT_EQ(qvals[0], 1);
  EXPECT_EQ(r, 4);
  // Row flags keep the row from defining y.
  ZLVfreeprob(env, &lp);
  int st = 0;
  lp = ZLVcreateprob(env, &st, "agg");
  columns(1, {0, 1, 0});
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
  const char keep[1] = {1};
  ASSERT_EQ(ZLVEaggregatevars(env, lp, 0, 3, keep), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 1);
}

TEST_F(GcAgg, RangedRowReceivingQuadraticTermsSplits) {
  // x1 + y in [1, 3] (ranged) with y = x1 x2 becomes two quadratic
  // constraints, the second without a name of its own.
  columns(1, {0, 1, 0});
  const double rhs[1] = {1}, rng[1] = {2};
  const char sense[1] = {'R'};
  const int rb[1] = {0}, ri[2] = {0, 1}, ridx[1] = {0};
  const double rv[2] = {1, 1};
  char rn[] = "band";
  char *rnames[1] = {rn};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, rnames), 0);
  ASSERT_EQ(ZLVchgrngval(env, lp, 1, ridx, rng), 0);
  product(1, 0);
  ASSERT_EQ(ZLVEaggregatevars(env, lp, 0, 0, nullptr), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 0);
  ASSERT_EQ(ZLVgetnumqconstrs(env, lp), 2);
  const double x[3] = {0, 1, 1};
  double slack[2];
  ASSERT_EQ(ZLVqconstrslackfromx(env, lp, x, slack), 0);
  EXPECT_EQ(slack[0], 1 - 2);  // 'G' at 1: x1 + x1 x2 = 2
  EXPECT_EQ(slack[1], 3 - 2);  // 'L' at 3
  char buf[16];
  ZLVSIZE sur = 0;
  ASSERT_EQ(ZLVgetqconstrname(env, lp, buf, sizeof buf, &sur, 0), 0);
  EXPECT_EQ(std::string(buf), "band");
}

TEST_F(GcAgg, NothingToAggregateStillRewrites) {
  // No quadratic equality and no column range: rows get explicit names and
  // a quadratic constraint without quadratic terms comes back as a row.
  columns(1, {1, 1, 1});
  const double rhs[1] = {2};
  const char sense[1] = {'L'};
  const int rb[1] = {0}, ri[2] = {1, 2};
  const double rv[2] = {1, 1};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
  const int li[1] = {1}, none[1] = {0};
  const double lv[1] = {1}, nv[1] = {0};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 0, 1, 'G', li, lv, none, none, nv, nullptr), 0);
  ASSERT_EQ(ZLVEaggregatevars(env, lp, 0, 0, nullptr), 0);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 2);
  char store[32], *names[2] = {nullptr, nullptr};
  int sur = 0;
  ASSERT_EQ(ZLVgetrowname(env, lp, names, store, 32, &sur, 0, 1), 0);
  EXPECT_EQ(std::string(names[0]), "c1");
  EXPECT_EQ(std::string(names[1]), "q1");
  EXPECT_EQ(lp->mode_word, 0);
}

// A ranged row keeps its width when a substitution moves a constant into
// it: x1 + y in [1, 3] with y = 1 + x2 becomes x1 + x2 in [0, 2].
TEST_F(GcAgg, RangedRowKeepsItsWidthUnderSubstitution) {
  columns(1, {0, 1, 0});
  const double rhs[2] = {1, 1}, rng[1] = {2};
  const char sense[2] = {'R', 'E'};
  const int rb[2] = {0, 2}, ri[4] = {1, 0, 0, 2}, ridx[1] = {0};
  const double rv[4] = {1, 1, 1, -1};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 2, 4, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgrngval(env, lp, 1, ridx, rng), 0);
  ASSERT_EQ(ZLVEaggregatevars(env, lp, 0, 1, nullptr), 0);
  ASSERT_EQ(ZLVgetnumrows(env, lp), 1);
  double r = -1, w = -1, a = 0, b = 0;
  char s = 0;
  ASSERT_EQ(ZLVgetsense(env, lp, &s, 0, 0), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, &r, 0, 0), 0);
  ASSERT_EQ(ZLVgetrngval(env, lp, &w, 0, 0), 0);
  ASSERT_EQ(ZLVgetcoef(env, lp, 0, 1, &a), 0);
  ASSERT_EQ(ZLVgetcoef(env, lp, 0, 2, &b), 0);
  EXPECT_EQ(s, 'R');
  EXPECT_EQ(r, 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

// A row the caller keeps defines no column, also when a substitution turns
// it into a quadratic equality: with y = x1 x2, the row z - y = 0 becomes
// z - x1 x2 = 0, which defines z unless the row is kept.
TEST_F(GcAgg, KeptRowTurnedQuadraticDefinesNothing) {
  struct Case {
    const char *flags;
    int qconstrs;
    double zlo, zup;
  } cases[] = {
      {nullptr, 0, 0, 0},       // z aggregated as well, fixed at 0
      {"\1", 1, -kInf, kInf},  // the row stays as a quadratic constraint
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.qconstrs);
    ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "agg");
    columns(1, {0, 1, 0});
    const double zlb[1] = {-kInf}, zub[1] = {kInf};
    ASSERT_EQ(ZLVnewcols(env, lp, 1, nullptr, zlb, zub, nullptr, nullptr), 0);
    product(1, 0);
    const double rhs[1] = {0};
    const char sense[1] = {'E'};
    const int rb[1] = {0}, ri[2] = {3, 0};
    const double rv[2] = {1, -1};
    char rn[] = "link";
    char *rnames[1] = {rn};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, rnames), 0);
    ASSERT_EQ(ZLVEaggregatevars(env, lp, 0, 0, c.flags), 0);
    EXPECT_EQ(ZLVgetnumrows(env, lp), 0);
    ASSERT_EQ(ZLVgetnumqconstrs(env, lp), c.qconstrs);
    double lb[4], ub[4];
    ASSERT_EQ(ZLVgetlb(env, lp, lb, 0, 3), 0);
    ASSERT_EQ(ZLVgetub(env, lp, ub, 0, 3), 0);
    EXPECT_EQ(lb[0], 0);  // y
    EXPECT_EQ(ub[0], 0);
    EXPECT_EQ(lb[3], c.zlo);
    EXPECT_EQ(ub[3], c.zup);
    if (c.qconstrs == 1) {
      char buf[16];
      ZLVSIZE sur = 0;
      ASSERT_EQ(ZLVgetqconstrname(env, lp, buf, sizeof buf, &sur, 0), 0);
      EXPECT_EQ(std::string(buf), "link");
    }
    // The call's definitions are gone with its mark.
    EXPECT_EQ(lp->attach_head, nullptr);
    EXPECT_EQ(lp->mode_word, 0);
  }
}

// A column with one finite bound in one equality only is the equality's
// slack: the row becomes an inequality and the column's value is the slack.
TEST_F(GcAgg, SlackColumnTurnsTheEqualityIntoAnInequality) {
  columns(1, {0, 1, 0}, 0, kInf);  // y >= 0
  const double rhs[1] = {4};
  const char sense[1] = {'E'};
  const int rb[1] = {0}, ri[2] = {0, 1};
  const double rv[2] = {2, 1};  // 2 y + x1 = 4
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, rb, ri, rv, nullptr, nullptr), 0);
  std::vector<GcAggDefinition> defs;
  ASSERT_EQ(gcagg_aggregate(env, lp, 0, 3, nullptr, &defs), 0);
  ASSERT_EQ(ZLVgetnumrows(env, lp), 1);
  char s = 0;
  double r = 0, coef = 0;
  ASSERT_EQ(ZLVgetsense(env, lp, &s, 0, 0), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, &r, 0, 0), 0);
  ASSERT_EQ(ZLVgetcoef(env, lp, 0, 1, &coef), 0);
  EXPECT_EQ(s, 'L');  // x1 / 2 <= 2
  EXPECT_EQ(r, 2);
  EXPECT_EQ(coef, 0.5);
  ASSERT_EQ(defs.size(), 1u);
  double x[3] = {0, 1, 0};
  gcagg_def_evaluate(env, &defs[0], x, 0);
  EXPECT_EQ(x[0], 1.5);  // (4 - 1) / 2
}

}  // namespace

namespace {

// A record standing for earlier reformulations of a working problem.
int keep_extend(ZLVENV *, void *, double *, int32_t *) { return 0; }
int keep_uncrush(ZLVENV *, void *, double *, int) { return 0; }
void keep_free(ZLVENV *, void **data) { *data = nullptr; }
const GcReformOps kKeepOps = {keep_extend, keep_uncrush, keep_free};

// Presolve's aggregation: the definitions go on the reformulation list
// (after the records already there) and map a point back; the problem is
// marked aggregated.
TEST_F(GcAgg, PresolveKeepsDefinitionsOnTheReformulationList) {
  columns(1, {1, 1, 0});
  product(1, 0);
  EXPECT_TRUE(gcagg_applies(env, lp));
  int tag = 0;
  ASSERT_EQ(mipbblin_list_append(env, lp, &kKeepOps, &tag), 0);
  ASSERT_EQ(gcagg_presolve(env, lp, 0), 0);
  EXPECT_NE(lp->mode_word & GCAGG_MARK_AGGREGATED, 0);
  EXPECT_FALSE(gcagg_applies(env, lp));
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  EXPECT_EQ(q(1, 2), 1);
  ASSERT_NE(lp->attach_head, nullptr);
  EXPECT_EQ(lp->attach_head->data, &tag);
  ASSERT_NE(lp->attach_tail, lp->attach_head);
  double x[3] = {0, 0.5, 0.25};
  ASSERT_EQ(preadv_run_uncrush_slots(env, lp, x), 0);
  EXPECT_EQ(x[0], 0.125);
  preutil_free_attachments(env, lp);
}

// Objective mode: an objective c t held by the single quadratic constraint
// (t free, coefficient -sense c for 'L', sense c for 'G') is moved back:
// each case is t >= 1 + x1^2 + x2^2 and the objective becomes
// x1^2 + x2^2 + 1 in the problem's sense, the 1 on a column fixed at 1.
TEST_F(GcAgg, PresolveMovesTheObjectiveOutOfTheQuadraticConstraint) {
  const struct {
    int objsen;
    double cost, lin, quad, rhs;
    char sense;
  } cases[] = {
      {1, 1, -1, 1, -1, 'L'},   // min t, x1^2 + x2^2 - t <= -1
      {-1, -1, -1, 1, -1, 'L'}, // max -t, the same constraint
      {1, 1, 1, -1, 1, 'G'},    // min t, t - x1^2 - x2^2 >= 1
      {1, 2, -2, 2, -2, 'E'},   // min 2 t, 2 x1^2 + 2 x2^2 - 2 t = -2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sense);
    SCOPED_TRACE(c.objsen);
    columns(c.objsen, {c.cost, 0, 0});
    const int li[1] = {0}, qi[2] = {1, 2};
    const double lv[1] = {c.lin}, qv[2] = {c.quad, c.quad};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, c.rhs, c.sense, li, lv, qi, qi, qv, "epi"), 0);
    ASSERT_EQ(gcagg_presolve(env, lp, 1), 0);
    EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
    EXPECT_EQ(ZLVgetnumrows(env, lp), 0);
    ASSERT_EQ(ZLVgetnumcols(env, lp), 4);
    const double w = c.cost * c.objsen;  // the objective's weight on t, minimising
    EXPECT_DOUBLE_EQ(q(1, 1), 2 * w * c.objsen);
    EXPECT_DOUBLE_EQ(q(2, 2), 2 * w * c.objsen);
    double obj[4], lb = 0, ub = 0;
    ASSERT_EQ(ZLVgetobj(env, lp, obj, 0, 3), 0);
    EXPECT_EQ(obj[0], 0);
    EXPECT_DOUBLE_EQ(obj[3], w * c.objsen);
    ASSERT_EQ(ZLVgetlb(env, lp, &lb, 0, 0), 0);
    ASSERT_EQ(ZLVgetub(env, lp, &ub, 0, 0), 0);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 0);
    double x[4] = {0, 0.5, 2, 1};
    ASSERT_EQ(preadv_run_uncrush_slots(env, lp, x), 0);
    EXPECT_DOUBLE_EQ(x[0], 1 + 0.25 + 4);
    preutil_free_attachments(env, lp);
    ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "agg");
    ASSERT_NE(lp, nullptr);
  }
}

}  // namespace
