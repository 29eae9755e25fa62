// Product columns of a linearised objective: McCormick rows, the product
// scorer, the consistency tests and the repair of points, and the record
// the linearisation attaches under the global target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqbb.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipstruct/subgradient.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"
#include "support/failalloc.h"

namespace {

class MipQbb : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  // 3 x0 x1 - z2^2 (the off-diagonal pair 3, 3 and -2 on the square) over
  // x0 in [-1, 2], x1 in [lb1, ub1], z2 in [0, 2], all continuous, under the
  // global target, linearised into *q with the point x0 = 0.5, x1 = 2, z2 = 1
  // (the product columns 0: both products violated).
  void product_model(double lb1, double ub1, ZLVLPptr *lp, ZLVLP **q, std::vector<double> *x) {
    int st = 0;
    *lp = ZLVcreateprob(env, &st, "prod");
    const double obj[3] = {0, 0, 0}, lb[3] = {-1, lb1, 0}, ub[3] = {2, ub1, 2};
    const int beg[3] = {0, 0, 0}, cnt[3] = {0, 0, 0};
    int ind[1] = {0};
    double val[1] = {0};
    ASSERT_EQ(ZLVcopylp(env, *lp, 3, 0, 1, obj, nullptr, nullptr, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
    const double qv[3] = {3, 3, -2};
    ASSERT_EQ(ZLVcopyquad(env, *lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(ZLVcopyctype(env, *lp, "CCC"), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
    ASSERT_EQ(mipqprod_linearise(env, *lp, q), 0);
    x->assign(size_t((*q)->lpdata->cols), 0.0);
    (*x)[0] = 0.5;
    (*x)[1] = 2;
    (*x)[2] = 1;
  }
  ZLVENVptr env = nullptr;
};

struct Cuts {
  ZLVENV *env;
  CutList *list = nullptr;
  explicit Cuts(ZLVENV *e) : env(e) { EXPECT_EQ(mipcpool_newcutlist(env, 1, 20, kCutDupNone, 0, nullptr, &list), 0); }
  ~Cuts() { mipcpool_freecutlist(env, &list); }
  int count() const { return mipcpool_cutcount(list); }
  // The largest violation of the rows at the point (columns 0, 1, 2).
  double violation(const double *x) const {
    double worst = 0;
    for (int p = 0; p < count(); ++p) {
      CutRecord *c = nullptr;
      EXPECT_EQ(mipcpool_getcut(list, p, &c), 0);
      double a = 0;
      for (int k = 0; k < c->nnz; ++k) a += c->values[k] * x[c->indices[k]];
      worst = std::max(worst, c->sense == 'L' ? a - c->rhs : c->sense == 'G' ? c->rhs - a : std::fabs(a - c->rhs));
    }
    return worst;
  }
};

// Rows of x0 x1 = z2 with x0 in [-1, 2], x1 in [1, 3]: per sign of the
// term and side, the rows the side keeps; every row holds at the products
// of a grid over the box, and the rows of both sides together are tight at
// the box's corners.
TEST_F(MipQbb, McCormickRowsBySide) {
  const double lb[3] = {-1, 1, -1e20}, ub[3] = {2, 3, 1e20};
  struct Case {
    double coef;
    char side;
    int rows;
  };
  const Case cases[] = {{1, 'B', 2}, {1, 'U', 1}, {1, 'D', 1}, {-1, 'B', 2}, {-1, 'U', 1}, {-1, 'D', 1}};
  for (const Case &c : cases) {
    Cuts cuts(env);
    const int32_t factors[1] = {1}, products[1] = {2};
    const double coefs[1] = {c.coef};
    int32_t ind[3];
    double val[3];
    ASSERT_EQ(mipqcuts_mccormick(env, 0, c.side, 0, 1, factors, 1.0, products, coefs, lb, ub, nullptr, ind, val, 23,
                                 cuts.list),
              0);
    const std::string what = std::string("coef ") + std::to_string(c.coef) + " side " + c.side;
    EXPECT_EQ(cuts.count(), c.rows) << what;
    for (double a = -1; a <= 2; a += 0.25)
      for (double b = 1; b <= 3; b += 0.25) {
        const double x[3] = {a, b, a * b};
        EXPECT_LE(cuts.violation(x), 1e-9) << what << " at " << a << ", " << b;
      }
    if (c.side == 'B') {
      // Away from the product the envelope of the objective's side bites:
      // below it for a positive term, above it for a negative one.
      const double x[3] = {0.5, 2, 0.5 * 2 - c.coef * 2.0};
      EXPECT_GT(cuts.violation(x), 0.1) << what;
    }
  }
  // A raised lower bound keeps the rows built on it: a positive term's
  // lower envelope through (l0, l1) and a negative term's upper one through
  // (l0, u1); with pairs once, a partner of smaller index is skipped.
  Cuts once(env);
  const int32_t factors[1] = {0}, products[1] = {2};
  const double coefs[1] = {1};
  int32_t ind[3];
  double val[3];
  ASSERT_EQ(mipqcuts_mccormick(env, 1, 'B', 1, 1, factors, 1.0, products, coefs, lb, ub, nullptr, ind, val, 29,
                               once.list),
            0);
  EXPECT_EQ(once.count(), 0);
}

// The secant of a square needs both bounds; it cuts off points above the
// chord and holds on the parabola.
TEST_F(MipQbb, SquareSecant) {
  const int32_t factors[1] = {0}, products[1] = {1};
  const double coefs[1] = {-1};
  int32_t ind[3];
  double val[3];
  {
    const double lb[2] = {-1, 0}, ub[2] = {3, 9};
    Cuts cuts(env);
    ASSERT_EQ(mipqcuts_mccormick(env, 0, 'B', 0, 1, factors, 1.0, products, coefs, lb, ub, nullptr, ind, val, 23,
                                 cuts.list),
              0);
    ASSERT_EQ(cuts.count(), 1);
    for (double a = -1; a <= 3; a += 0.5) {
      const double on[3] = {a, a * a, 0};
      EXPECT_LE(cuts.violation(on), 1e-9) << a;
    }
    const double above[3] = {1, 6, 0};  // the chord at 1 is 5
    EXPECT_GT(cuts.violation(above), 0.1);  // rows are stored normalised
  }
  {
    const double lb[2] = {-1, 0}, ub[2] = {1e20, 1e20};
    Cuts cuts(env);
    ASSERT_EQ(mipqcuts_mccormick(env, 0, 'B', 0, 1, factors, 1.0, products, coefs, lb, ub, nullptr, ind, val, 23,
                                 cuts.list),
              0);
    EXPECT_EQ(cuts.count(), 0);
  }
}

// The scorer: a candidate without violated terms is rejected; the
// branching value moves from the midpoint toward the point by the weight,
// at least a tenth of the range from either bound, and stays the midpoint
// for a range too small to split elsewhere; ties keep the best record.
TEST_F(MipQbb, ScorerRejectsAndPlacesTheSplit) {
  // Column 0 in [0, 10] at 9, partner 1 at 2, product column 2.
  const int32_t factors[1] = {1}, products[1] = {2};
  const double coefs[1] = {1};
  auto make = [&](const double *x, double lo, double hi) {
    MipQuadCandidate c;
    c.point = x;
    c.column = 0;
    c.lower = lo;
    c.upper = hi;
    c.range = hi - lo;
    c.nterms = 1;
    c.factors = factors;
    c.products = products;
    c.coefs = coefs;
    c.sense = 1;
    return c;
  };
  {
    const double x[3] = {9, 2, 18};  // z equals the product
    MipQuadCandidate best, c = make(x, 0, 10);
    mipqbb_scorecandidate(env, nullptr, &c, 1, 1, 1e-5, 0.25, &best);
    EXPECT_EQ(best.column, -1);
    EXPECT_EQ(c.score, 0);
    EXPECT_EQ(c.range, 0);
  }
  const double x[3] = {9, 2, 10};  // the relaxation has z 8 below the product
  struct Case {
    double weight, lo, hi, value;
  };
  const Case cases[] = {{0, 0, 10, 5}, {1, 0, 10, 9}, {0.25, 0, 10, 6}, {1, 0, 10.0 / 0.95, 9},
                        {1, 8.9999, 9.0001, 9}, {1, 0, 1e-4, 0.5e-4}};
  for (const Case &k : cases) {
    MipQuadCandidate best, c = make(x, k.lo, k.hi);
    mipqbb_scorecandidate(env, nullptr, &c, 1, 1, 1e-5, k.weight, &best);
    ASSERT_EQ(best.column, 0) << k.weight << " " << k.hi;
    EXPECT_NEAR(best.value, k.value, 1e-9) << k.weight << " " << k.lo << " " << k.hi;
    EXPECT_NEAR(best.total, 8, 1e-12);
  }
  {
    // Pushed to within a tenth of the range of the upper bound.
    const double y[3] = {10, 2, 10};
    MipQuadCandidate best, c = make(y, 0, 10);
    mipqbb_scorecandidate(env, nullptr, &c, 1, 1, 1e-5, 1, &best);
    EXPECT_NEAR(best.value, 9, 1e-12);
  }
  {
    MipQuadCandidate best, c = make(x, 0, 10);
    mipqbb_scorecandidate(env, nullptr, &c, 1, 1, 1e-5, 0.25, &best);
    MipQuadCandidate tie = make(x, 0, 10);
    tie.column = 0;
    tie.lower = 1;  // a different record of the same score
    mipqbb_scorecandidate(env, nullptr, &tie, 1, 1, 1e-5, 0.25, &best);
    EXPECT_EQ(best.lower, 0);
  }
  {
    // Score mode 0 without a search (no pseudo-cost table): range times
    // total contribution.
    MipQuadCandidate best, c = make(x, 0, 10);
    mipqbb_scorecandidate(env, nullptr, &c, 0, 1, 1e-5, 0.25, &best);
    EXPECT_NEAR(c.score, 10 * 8, 1e-12);
  }
}

// Squares fail the test only above the square; pairs both ways; the
// repair sets product columns and moves the objective by their cost.
TEST_F(MipQbb, ConsistencyAndRepair) {
  const int32_t sq[1] = {1}, base[1] = {0};
  const double above[2] = {2, 4.5}, below[2] = {2, 3.5};
  EXPECT_FALSE(miplazy_squares_consistent(env, 1, sq, base, above, 1e-5));
  EXPECT_TRUE(miplazy_squares_consistent(env, 1, sq, base, below, 1e-5));
  // x0 x1 = x2, listed under both factors.
  const int64_t beg[3] = {0, 1, 2};
  const int32_t cnt[2] = {1, 1}, prod[2] = {2, 2}, partner[2] = {1, 0};
  const double good[3] = {2, 3, 6}, bad[3] = {2, 3, 5.5};
  EXPECT_TRUE(miplazy_pairs_consistent(env, 2, beg, cnt, prod, partner, good, 1e-5));
  EXPECT_FALSE(miplazy_pairs_consistent(env, 2, beg, cnt, prod, partner, bad, 1e-5));
}

// The screen keeps from the linearisation the problems it refuses (so a
// search never meets the refusal): no column types, and a quadratic row
// with a product of two continuous columns.
TEST_F(MipQbb, LinearisationRefusesWhatTheScreenExcludes) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "refused");
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 4};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  const int q[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 2.0, 'L', nullptr, nullptr, q, q + 1, v, nullptr), 0);
  ZLVLP *w = nullptr;
  EXPECT_FALSE(mipqprod_linearisable(env, lp));
  EXPECT_EQ(mipqprod_linearise(env, lp, &w), 1004);
  EXPECT_EQ(w, nullptr);
  ASSERT_EQ(ZLVchgctype(env, lp, 2, q, "CC"), 0);
  EXPECT_FALSE(mipqprod_linearisable(env, lp));
  EXPECT_EQ(mipqprod_linearise(env, lp, &w), 1003);
  EXPECT_EQ(w, nullptr);
  ZLVfreeprob(env, &lp);
}

// A minimisation of 3 x0 x1 - x2^2 under the global target, x0 in [-1, 2],
// x1 in [1, 3], x2 in [0, 2] continuous: the linearised problem gains a
// column for the product, bounded by the extreme products [-3, 6], and
// one for the concave square in [0, 4], each with its coefficient; the
// record lists the product under both factors and the square once, and a
// point's product columns are repaired to the products with the objective.
TEST_F(MipQbb, GlobalTargetRecord) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "rec");
  const double obj[3] = {0, 0, 0}, lb[3] = {-1, 1, 0}, ub[3] = {2, 3, 2};
  const int beg[3] = {0, 0, 0}, cnt[3] = {0, 0, 0};
  int ind[1] = {0};
  double val[1] = {0};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 0, 1, obj, nullptr, nullptr, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
  const double qv[3] = {3, 3, -2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CCC"), 0);
  ZLVLP *w = nullptr;
  EXPECT_FALSE(mipqprod_global_target(env, lp));  // target 0
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  ASSERT_TRUE(mipqprod_global_target(env, lp));
  {
    // The choice under the global target asks no classifier and, at the
    // display level that shows its answer, reports none.
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    std::string out;
    auto add = [](void *h, const char *t) { *static_cast<std::string *>(h) += t; };
    ASSERT_EQ(ZLVaddfuncdest(env, results, &out, add), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Preprocessing_QToLin, -1), 0);
    EXPECT_TRUE(mipqprod_linearisable(env, lp));
    EXPECT_EQ(out.find("Classifier"), std::string::npos) << out;
    ZLVdelfuncdest(env, results, &out, add);
  }
  ASSERT_EQ(mipqprod_linearise(env, lp, &w), 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(mipqload_has_data(w));
  const LinearisationRecord *r = w->linearisation;
  ASSERT_EQ(w->lpdata->cols, 5);
  EXPECT_EQ(r->ncols, 3);
  EXPECT_EQ(r->nproducts, 2);
  EXPECT_EQ(r->nsq, 1);
  EXPECT_EQ(r->nq, 3);
  const int32_t z = 3, s = 4;  // the product, then the square
  EXPECT_EQ(w->lpdata->lb[z], -3);
  EXPECT_EQ(w->lpdata->ub[z], 6);
  EXPECT_EQ(w->lpdata->lb[s], 0);
  EXPECT_EQ(w->lpdata->ub[s], 4);
  EXPECT_EQ(w->lpdata->obj[z], 3);
  EXPECT_EQ(w->lpdata->obj[s], -1);
  EXPECT_EQ(r->qcnt[0], 1);
  EXPECT_EQ(r->qcnt[1], 1);
  EXPECT_EQ(r->qcnt[2], 1);
  EXPECT_EQ(r->prodimages[r->qbeg[0]], z);
  EXPECT_EQ(r->prodimages[r->qbeg[1]], z);
  EXPECT_EQ(r->qrows[r->qbeg[2]], 2);
  EXPECT_EQ(r->prodimages[r->qbeg[2]], s);
  EXPECT_EQ(r->sqcols[0], 2);
  EXPECT_EQ(r->sqimages[0], s);
  std::vector<double> x = {2, 3, 1, 0, 4};
  EXPECT_FALSE(miplazy_products_consistent(env, w, x.data()));
  double objective = 0 + 3 * 0 - 4;
  int changed = 0;
  miplazy_repair_products(env, w, x.data(), 5, &objective, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(x[z], 6);
  EXPECT_EQ(x[s], 1);
  EXPECT_NEAR(objective, 3 * 6 - 1, 1e-12);
  EXPECT_TRUE(miplazy_products_consistent(env, w, x.data()));
  // The node problem and node copies carry the record.
  ZLVLP *copy = load_createprob(env, &st, "copy");
  ASSERT_EQ(mipqload_copy_for_node(env, copy, w), 0);
  EXPECT_TRUE(mipqload_has_data(copy));
  EXPECT_EQ(copy->linearisation->nq, 3);
  load_freeprob(env, &copy);
  load_freeprob(env, &w);
  ZLVfreeprob(env, &lp);
}

// The root's McCormick cuts for 3 x0 x1 - x2^2 (minimised; x0 in [-1, 2],
// x1 in [1, 3], x2 in [0, 2]): the pair's two lower envelopes once and the
// secant of the square, through the pool into the LP, counted under the
// family's type; every row holds at the products of a grid over the
// box, and the slot is left empty. A square column without an upper bound
// gets no secant.
TEST_F(MipQbb, RootCutsThroughThePool) {
  for (const bool bounded : {true, false}) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "root");
    const double obj[3] = {0, 0, 0}, lb[3] = {-1, 1, 0}, ub[3] = {2, 3, 2};
    const int beg[3] = {0, 0, 0}, cnt[3] = {0, 0, 0};
    int ind[1] = {0};
    double val[1] = {0};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 0, 1, obj, nullptr, nullptr, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
    const double qv[3] = {3, 3, -2};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, "CCC"), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
    ZLVLP *w = nullptr;
    ASSERT_EQ(mipqprod_linearise(env, lp, &w), 0);
    ASSERT_EQ(w->lpdata->rows, 0);  // the envelopes are left to the cuts
    if (!bounded) w->lpdata->ub[2] = 1e20;
    MipSearchState state{};
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &state.cutpool1), 0);
    ASSERT_EQ(mipcpool_setslots(env, state.cutpool1, 1), 0);
    ASSERT_EQ(mipqcuts_rootcuts(env, &state, w, nullptr, 0), 0);
    const int rows = w->lpdata->rows;
    EXPECT_EQ(rows, bounded ? 3 : 2);
    EXPECT_EQ(mipcpool_cutcount(mipcpool_cutlist(state.cutpool1, 0)), 0);
    std::vector<double> a(size_t(rows) * 5, 0.0);
    const LpData *d = w->lpdata;
    for (int j = 0; j < 5; ++j)
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) a[size_t(d->matind[t]) * 5 + j] = d->matval[t];
    EXPECT_EQ(mipcpool_typecounts(state.cutpool1)[29], rows);
    for (double x0 = -1; x0 <= 2; x0 += 0.25)
      for (double x1 = 1; x1 <= 3; x1 += 0.25)
        for (double x2 = 0; x2 <= 2; x2 += 0.25) {
          const double x[5] = {x0, x1, x2, x0 * x1, x2 * x2};
          for (int i = 0; i < rows; ++i) {
            double v = 0;
            for (int j = 0; j < 5; ++j) v += a[size_t(i) * 5 + j] * x[j];
            if (d->sense[i] == 'L') EXPECT_LE(v, d->rhs[i] + 1e-9);
            else EXPECT_GE(v, d->rhs[i] - 1e-9);
          }
        }
    mipcpool_freepool(env, &state.cutpool1);
    load_freeprob(env, &w);
    ZLVfreeprob(env, &lp);
  }
}

// Product branching on x0 in x0 x1 = z3 at a point off the product: the
// preferred child comes first, by the column's priority-order direction,
// else the branching direction, else down.
TEST_F(MipQbb, ProductBranchingTakesThePreferredDirection) {
  ZLVLPptr lp = nullptr;
  ZLVLP *q = nullptr;
  std::vector<double> x;
  product_model(1, 3, &lp, &q, &x);
  ASSERT_NE(q, nullptr);
  std::vector<int32_t> pref(size_t(q->lpdata->cols), 0);
  MipBranchCands cands{};
  cands.prefdir = pref.data();
  cands.ncols = q->lpdata->cols;
  struct Case {
    int32_t pref, dir;
    char first;
  } cases[] = {{1, -1, 'U'}, {2, 1, 'D'}, {0, 1, 'U'}, {0, 0, 'D'}, {0, -1, 'D'}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.pref << " " << c.dir);
    MipWorkerContext w{};
    w.x = x.data();
    w.cands = &cands;
    w.branch_dir = c.dir;
    w.node_stride = 1;
    for (int32_t &p : pref) p = c.pref;
    BranchRecord *rec = nullptr;
    int32_t cap = 0, made = 0, outcome = 0;
    ASSERT_EQ(mipbbspc_branch_products(env, nullptr, q, &w, &outcome, &rec, &cap, &made), 0);
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].kind, c.first);
    EXPECT_NE(rec[1].kind, c.first);
    EXPECT_EQ(rec[0].variable, rec[1].variable);
    mipbrnch_freebranches(env, &rec, cap);
  }
  load_freeprob(env, &q);
  ZLVfreeprob(env, &lp);
}

// Score mode 0 on continuous factors: x0 x1 (coefficient 3) violated by 1
// at x0 = 0.5 in [-1, 2], x1 = 2 in [0, 4] gives both factors a total of 3;
// x1's range times total (12) beats x0's (9). The pseudo-costs of the
// search decide once they have history, also for continuous columns; with
// no history (the defaults) or no table the larger range times total wins,
// not the first candidate.
TEST_F(MipQbb, ProductBranchingScoresContinuousFactorsByPseudoCosts) {
  ZLVLPptr lp = nullptr;
  ZLVLP *q = nullptr;
  std::vector<double> x;
  product_model(0, 4, &lp, &q, &x);
  ASSERT_NE(q, nullptr);
  struct Case {
    const char *what;
    bool table;
    double gain0, gain1;  // observed gain per unit of each factor, 0 none
    int32_t want;
  } cases[] = {
      {"no search", false, 0, 0, 1},
      {"no history", true, 0, 0, 1},
      {"x0 costs more per unit", true, 10, 1e-3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MipPseudoCosts *pc = nullptr;
    MipSearchState search{};
    if (c.table) {
      ASSERT_EQ(mipbbvar_pcost_new(env, &pc, q), 0);
      const double gains[2] = {c.gain0, c.gain1};
      for (int32_t j = 0; j < 2; ++j) {
        if (gains[j] > 0) {
          mipbbvar_pcost_update(env, pc, nullptr, j, 0, 0, gains[j], -1, 0, 0);
          mipbbvar_pcost_update(env, pc, nullptr, j, 0, 0, gains[j], 1, 0, 0);
        }
      }
      search.pseudocosts = pc;
    }
    MipWorkerContext w{};
    w.x = x.data();
    w.node_stride = 1;
    BranchRecord *rec = nullptr;
    int32_t cap = 0, made = 0, outcome = 0;
    ASSERT_EQ(mipbbspc_branch_products(env, c.table ? &search : nullptr, q, &w, &outcome, &rec, &cap, &made), 0);
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].variable, c.want);
    mipbrnch_freebranches(env, &rec, cap);
    mipbbvar_pcost_free(env, &pc);
  }
  load_freeprob(env, &q);
  ZLVfreeprob(env, &lp);
}

// x0 x1 with coefficient 3 sign (product column 3) and -x2^2 (product
// column 4), x0 in [-1, 2], x1 in [1, 3], x2 in [0, 2], linearised.
ZLVLP *linearised_box(ZLVENVptr env, ZLVLPptr *lp, double sign) {
  int st = 0;
  *lp = ZLVcreateprob(env, &st, "box");
  const double obj[3] = {0, 0, 0}, lb[3] = {-1, 1, 0}, ub[3] = {2, 3, 2};
  const int beg[3] = {0, 0, 0}, cnt[3] = {0, 0, 0};
  int ind[1] = {0};
  double val[1] = {0};
  EXPECT_EQ(ZLVcopylp(env, *lp, 3, 0, 1, obj, nullptr, nullptr, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
  const double qv[3] = {3 * sign, 3 * sign, -2};
  EXPECT_EQ(ZLVcopyquad(env, *lp, qb, qc, qi, qv), 0);
  EXPECT_EQ(ZLVcopyctype(env, *lp, "CCC"), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  ZLVLP *q = nullptr;
  EXPECT_EQ(mipqprod_linearise(env, *lp, &q), 0);
  return q;
}

// The envelopes of a child of x0: raising its lower bound to 0.5 keeps
// the rows built on l0 (a positive term's R1, tight at (l0, l1); a
// non-positive term's R4, tight at (l0, u1)), lowering the upper bound to
// 0.5 those on u0 (R2 at (u0, u1), R3 at (u0, l1)). The rows hold over the
// child's box, also when the LP holds its bounds scaled, and the LP's
// bounds are as before afterwards.
TEST_F(MipQbb, BranchCutsOfAChildBySide) {
  for (const double sign : {1.0, -1.0})
    for (const char side : {'U', 'D'})
      for (const bool scaled : {false, true}) {
        SCOPED_TRACE(testing::Message() << sign << " " << side << " " << scaled);
        ZLVLPptr lp = nullptr;
        ZLVLP *q = linearised_box(env, &lp, sign);
        ASSERT_NE(q, nullptr);
        LpData *d = q->lpdata;
        ASSERT_EQ(d->cols, 5);
        std::vector<double> scale(5, 1.0);
        scale[0] = 4, scale[1] = 0.5;
        if (scaled) {
          for (int j = 0; j < 5; ++j) {
            if (d->lb[j] > -1e20) d->lb[j] *= scale[size_t(j)];
            if (d->ub[j] < 1e20) d->ub[j] *= scale[size_t(j)];
          }
          d->act_colscale = scale.data();
        }
        const std::vector<double> lb0(d->lb, d->lb + 5), ub0(d->ub, d->ub + 5);
        Cuts cuts(env);
        const int st = mipqcuts_branchcuts(env, q, 0, 0, side, cuts.list, 0.5);
        const std::vector<double> lb1(d->lb, d->lb + 5), ub1(d->ub, d->ub + 5);
        d->act_colscale = nullptr;
        ASSERT_EQ(st, 0);
        EXPECT_EQ(lb1, lb0);
        EXPECT_EQ(ub1, ub0);
        ASSERT_EQ(cuts.count(), 1);
        const double lo = side == 'U' ? 0.5 : -1, hi = side == 'U' ? 2 : 0.5;
        for (double a = lo; a <= hi + 1e-12; a += 0.125)
          for (double b = 1; b <= 3; b += 0.25) {
            const double x[5] = {a, b, 0, a * b, 0};
            EXPECT_LE(cuts.violation(x), 1e-9) << a << ", " << b;
          }
        // The corner the row passes through, and a point off the product on
        // the objective's side that it cuts off.
        const double x0 = side == 'U' ? lo : hi;
        const double x1 = (sign > 0) == (side == 'U') ? 1 : 3;
        const double on[5] = {x0, x1, 0, x0 * x1, 0};
        const double off[5] = {x0, x1, 0, x0 * x1 - sign, 0};
        EXPECT_LE(cuts.violation(on), 1e-9);
        EXPECT_GT(cuts.violation(off), 1e-3);
        load_freeprob(env, &q);
        ZLVfreeprob(env, &lp);
      }
}

// A record of square entries alone (no product lists): the root gets the
// secant of each square, a child of a square's column the secant over its
// new range.
TEST_F(MipQbb, SquaresWithoutProductLists) {
  ZLVLPptr lp = nullptr;
  ZLVLP *q = linearised_box(env, &lp, 1.0);
  ASSERT_NE(q, nullptr);
  LinearisationRecord *r = q->linearisation;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->nsq, 1);
  ASSERT_EQ(r->sqcols[0], 2);
  ASSERT_EQ(r->sqimages[0], 4);
  Allocator *a = env->allocator;
  zlvsys_free(a, &r->qbeg);
  zlvsys_free(a, &r->qcnt);
  zlvsys_free(a, &r->prodimages);
  zlvsys_free(a, &r->qrows);
  zlvsys_free(a, &r->qvals);
  r->nq = 0;
  {
    // x2 in [0, 1] in the down child at 1: z <= x2.
    Cuts cuts(env);
    ASSERT_EQ(mipqcuts_branchcuts(env, q, 2, 0, 'D', cuts.list, 1.0), 0);
    ASSERT_EQ(cuts.count(), 1);
    for (double v = 0; v <= 1; v += 0.125) {
      const double on[5] = {0, 0, v, 0, v * v};
      EXPECT_LE(cuts.violation(on), 1e-9) << v;
    }
    const double above[5] = {0, 0, 0.5, 0, 0.6};
    EXPECT_GT(cuts.violation(above), 1e-3);
    // An entry that is not the column's gives nothing.
    Cuts none(env);
    ASSERT_EQ(mipqcuts_branchcuts(env, q, 1, 0, 'D', none.list, 1.0), 0);
    ASSERT_EQ(mipqcuts_branchcuts(env, q, 2, 1, 'D', none.list, 1.0), 0);
    EXPECT_EQ(none.count(), 0);
  }
  MipSearchState state{};
  ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupExact, &state.cutpool1), 0);
  ASSERT_EQ(mipcpool_setslots(env, state.cutpool1, 1), 0);
  const int rows0 = q->lpdata->rows;
  ASSERT_EQ(mipqcuts_rootcuts(env, &state, q, nullptr, 0), 0);
  EXPECT_EQ(q->lpdata->rows, rows0 + 1);
  EXPECT_EQ(mipcpool_typecounts(state.cutpool1)[29], 1);
  mipcpool_freepool(env, &state.cutpool1);
  load_freeprob(env, &q);
  ZLVfreeprob(env, &lp);
}

// Dense copy of a problem's matrix, row-major.
std::vector<double> dense(const ZLVLP *p) {
  const LpData *d = p->lpdata;
  std::vector<double> a(size_t(d->rows) * size_t(d->cols), 0.0);
  for (int j = 0; j < d->cols; ++j)
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t)
      a[size_t(d->matind[t]) * size_t(d->cols) + size_t(j)] += d->matval[t];
  return a;
}

// The optimality system of max c'x + x'Qx/2 over an 'L', a 'G', an 'E'
// and a ranged row, x0 in [0, 4], x1 >= 1, x2 free: 2n + 3m columns and
// n + 2m equality rows; bounds by block (slacks by sense, reduced costs by
// the column's finite bounds, slack multipliers by sense), the stationarity
// rows carry +Q (maximisation) and -c, the slack coefficients -1 for the
// 'G' and the ranged row; zero objective, unscaled whatever the setting.
TEST_F(MipQbb, OptimalitySystemByBlock) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "qp");
  const double obj[3] = {1, 2, 3}, lb[3] = {0, 1, -ZLV_INFBOUND}, ub[3] = {4, ZLV_INFBOUND, ZLV_INFBOUND};
  const double rhs[4] = {5, 1, 2, 0}, rng[4] = {0, 0, 0, 3};
  const char sense[4] = {'L', 'G', 'E', 'R'};
  // Rows: x0 + x1 <= 5, x1 - x2 >= 1, x0 + x2 = 2, 0 <= x0 - x1 <= 3.
  const int beg[3] = {0, 3, 6}, cnt[3] = {3, 3, 2}, ind[8] = {0, 2, 3, 0, 1, 3, 1, 2};
  const double val[8] = {1, 1, 1, 1, 1, -1, -1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 4, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  // Q = [[2, 1, 0], [1, 0, 0], [0, 0, -4]].
  const int qb[3] = {0, 2, 3}, qc[3] = {2, 1, 1}, qi[4] = {0, 1, 0, 2};
  const double qv[4] = {2, 1, 1, -4};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_Read_Scale, 1), 0);
  ZLVLP *k = subgradient_build_kkt(env, lp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(k, nullptr);
  int scale = 0;
  ZLVgetintparam(env, ZLVPARAM_Read_Scale, &scale);
  EXPECT_EQ(scale, 1);
  const LpData *d = k->lpdata;
  const int n = 3, m = 4;
  ASSERT_EQ(d->cols, 2 * n + 3 * m);
  ASSERT_EQ(d->rows, n + 2 * m);
  EXPECT_FALSE(ouris_is_scaled(k));
  for (int i = 0; i < d->rows; ++i) EXPECT_EQ(d->sense[i], 'E') << i;
  for (int j = 0; j < d->cols; ++j) EXPECT_EQ(d->obj[j], 0.0) << j;
  const double inf = 1e20;
  struct Bd {
    int col;
    double lo, hi;
  };
  const Bd bounds[] = {
      {0, 0, 4}, {1, 1, inf}, {2, -inf, inf},                          // x
      {3, 0, inf}, {4, 0, inf}, {5, 0, 0}, {6, 0, 3},                  // s: L, G, E, ranged
      {7, -inf, inf}, {10, -inf, inf},                                 // y
      {11, -inf, inf}, {12, 0, inf}, {13, 0, 0},                       // d: both, lower only, free column
      {14, 0, inf}, {15, 0, inf}, {16, -inf, inf}, {17, -inf, inf}};  // w: L, G, E, ranged
  for (const Bd &b : bounds) {
    EXPECT_EQ(d->lb[b.col], b.lo) << b.col;
    EXPECT_EQ(d->ub[b.col], b.hi) << b.col;
  }
  const std::vector<double> a = dense(k);
  auto at = [&](int r, int c) { return a[size_t(r) * size_t(d->cols) + size_t(c)]; };
  // Primal rows with their slacks.
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(0, 3), 1);
  EXPECT_EQ(at(1, 4), -1);
  EXPECT_EQ(at(2, 5), 1);
  EXPECT_EQ(at(3, 6), -1);
  for (int i = 0; i < m; ++i) EXPECT_EQ(d->rhs[i], rhs[i]);
  // Stationarity: +Q (maximisation), A' on y, d; right-hand side -c.
  EXPECT_EQ(at(m + 0, 0), 2);
  EXPECT_EQ(at(m + 0, 1), 1);
  EXPECT_EQ(at(m + 1, 0), 1);
  EXPECT_EQ(at(m + 2, 2), -4);
  EXPECT_EQ(at(m + 1, n + m + 1), 1);   // a_11 on y_1
  EXPECT_EQ(at(m + 2, n + m + 1), -1);  // a_12 on y_1
  EXPECT_EQ(at(m + 0, n + m + 3), 1);   // a_30 on y_3
  EXPECT_EQ(at(m + 1, n + 2 * m + 1), 1);
  for (int j = 0; j < n; ++j) EXPECT_EQ(d->rhs[m + j], -obj[j]);
  // Multiplier links: tau y + w = 0.
  EXPECT_EQ(at(n + m + 1, n + m + 1), -1);
  EXPECT_EQ(at(n + m + 0, n + m + 0), 1);
  EXPECT_EQ(at(n + m + 1, 2 * n + 2 * m + 1), 1);
  EXPECT_EQ(d->rhs[n + m + 1], 0);
  int64_t nnz = 0;
  for (int j = 0; j < d->cols; ++j) nnz += d->matcnt[j];
  EXPECT_EQ(nnz, 2 * 8 + 4 + n + 3 * m);
  load_freeprob(env, &k);
  ZLVfreeprob(env, &lp);
}

// The node problems of a linearised search: beside the node problem, the
// problem over the model columns whose quadratic objective is the whole of
// 3 x0 x1 - x2^2 again, and its optimality system in the node problem's
// record; node copies take both.
TEST_F(MipQbb, NodeProblemCompanions) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "rec");
  const double obj[3] = {1, 0, 0}, lb[3] = {-1, 1, 0}, ub[3] = {2, 3, 2}, rhs[1] = {4};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1};
  int ind[3] = {0, 0, 0};
  double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
  const double qv[3] = {3, 3, -2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CCC"), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  ZLVLP *w = nullptr;
  ASSERT_EQ(mipqprod_linearise(env, lp, &w), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, w), 0);
  ZLVLP *node = w->presolved;
  ASSERT_NE(node, nullptr);
  ZLVLP *q = node->indefqp;
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->probtype, 9);
  ASSERT_EQ(q->lpdata->cols, 3);
  ASSERT_EQ(q->lpdata->rows, 1);
  EXPECT_EQ(q->lpdata->obj[0], 1);
  // x'Qx/2 of the copy at a point equals the objective's quadratic part.
  const double x[3] = {0.5, 2, 1.5};
  EXPECT_NEAR(mipqprod_value(q, x), 3 * 0.5 * 2 - 1.5 * 1.5, 1e-12);
  ZLVLP *k = mipqload_kkt_problem(node);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->lpdata->cols, 2 * 3 + 3 * 1);
  EXPECT_EQ(k->lpdata->rows, 3 + 2 * 1);
  ZLVLP *copy = load_clone_problem_for_node(env, node, 0, &st);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->indefqp, nullptr);
  EXPECT_NE(mipqload_kkt_problem(copy), nullptr);
  EXPECT_TRUE(mipqload_has_data(copy));
  load_freeprob(env, &copy);
  load_freeprob(env, &w);
  ZLVfreeprob(env, &lp);
}

// The entries a linearisation cannot write stay in the linearised
// problem's Q: of 3 x0 x1 + x2^2 the convex square x2^2. The node problem
// keeps that rest beside its companion (a node QP); without it the node
// relaxations would bound the objective without x2^2.
TEST_F(MipQbb, NodeProblemKeepsTheQuadraticRest) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "rest");
  const double obj[3] = {1, 0, 0}, lb[3] = {-1, 1, 0}, ub[3] = {2, 3, 2}, rhs[1] = {4};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1};
  int ind[3] = {0, 0, 0};
  double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 1, 2}, qc[3] = {1, 1, 1}, qi[3] = {1, 0, 2};
  const double qv[3] = {3, 3, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CCC"), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  ZLVLP *w = nullptr;
  ASSERT_EQ(mipqprod_linearise(env, lp, &w), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, w), 0);
  ZLVLP *node = w->presolved;
  ASSERT_NE(node, nullptr);
  EXPECT_NE(node->indefqp, nullptr);
  EXPECT_EQ(node->probtype, 9);
  ASSERT_TRUE(ouris_has_qpdata(node));
  const QMatrix *Q = node->qpdata->q;
  ASSERT_NE(Q, nullptr);
  // x'Qx/2 of the node problem at a point is x2^2 alone.
  std::vector<double> x(size_t(node->lpdata->cols), 0.0);
  x[0] = 0.5;
  x[1] = 2;
  x[2] = 1.5;
  double v = 0;
  const int32_t n = std::min(node->lpdata->cols, Q->colcap);
  if (Q->diagonal != 0 || Q->beg == nullptr) {
    for (int32_t j = 0; Q->diag != nullptr && j < n; ++j)
      v += 0.5 * Q->diag[j] * x[size_t(j)] * x[size_t(j)];
  } else {
    for (int32_t j = 0; j < n; ++j)
      for (int64_t t = Q->beg[j]; t < Q->beg[j] + Q->cnt[j]; ++t)
        v += 0.5 * Q->val[t] * x[size_t(Q->rowind[t])] * x[size_t(j)];
  }
  EXPECT_NEAR(v, 1.5 * 1.5, 1e-12);
  load_freeprob(env, &w);
  ZLVfreeprob(env, &lp);
}

// min x0^2 + x1^2 - 3 x0 x1 - x0 - x1 + z (x in [0, 2]^2, z binary,
// x0 + x1 + z <= 3) under the global target, its products linearised: the
// form the repair works on.
void linearised_improvement_model(ZLVENV *env, ZLVLP *lp, ZLVLP **w) {
  const double obj[3] = {-1, -1, 1}, lb[3] = {0, 0, 0}, ub[3] = {2, 2, 1}, rhs[1] = {3};
  const char sense[1] = {'L'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 2, 4}, qc[3] = {2, 2, 0}, qi[4] = {0, 1, 0, 1};
  const double qv[4] = {2, -3, -3, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CCB"), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  ASSERT_EQ(mipqprod_linearise(env, lp, w), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, *w), 0);
}

// A candidate of min x0^2 + x1^2 - 3 x0 x1 - x0 - x1 + z (x in [0, 2]^2,
// z binary, x0 + x1 + z <= 3) under the global target: its product column
// is set to the product and the objective follows; then the continuous
// columns improve with z fixed, to a point whose products hold and whose
// objective is the model's.
TEST_F(MipQbb, RepairImprovesTheContinuousColumns) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "imp");
  ZLVLP *w = nullptr;
  linearised_improvement_model(env, lp, &w);
  if (::testing::Test::HasFatalFailure()) return;
  ZLVLP *node = w->presolved;
  const int32_t n = node->lpdata->cols;
  ASSERT_EQ(n, 4);  // x0, x1, z, and the product x0 x1
  auto model = [](const double *x) {
    return x[0] * x[0] + x[1] * x[1] - 3 * x[0] * x[1] - x[0] - x[1] + x[2];
  };
  for (const double z : {0.0, 1.0}) {
    std::vector<double> x = {0.5, 0.5, z, 0.0};
    // The candidate's objective with the wrong product value 0.
    double objective = 0.25 + 0.25 - 1 + z;
    int flags[3] = {-1, -1, -1};
    ASSERT_EQ(miplazy_repair_solution(env, w, x.data(), n, &objective, flags), 0);
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(x[2], z);
    EXPECT_NEAR(x[3], x[0] * x[1], 1e-12);
    EXPECT_NEAR(objective, model(x.data()), 1e-6);
    EXPECT_EQ(flags[0], 1) << z;
    EXPECT_LT(objective, model(std::vector<double>{0.5, 0.5, z}.data()) - 0.1) << z;
    EXPECT_LE(x[0] + x[1] + x[2], 3 + 1e-6);
    for (int j = 0; j < 2; ++j) EXPECT_TRUE(x[size_t(j)] >= 0 && x[size_t(j)] <= 2);
    // A consistent point keeps its objective when it cannot improve.
    std::vector<double> y = x;
    double again = objective;
    ASSERT_EQ(miplazy_repair_solution(env, w, y.data(), n, &again, flags), 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_LE(again, objective + 1e-9);
  }
  // With a lazy constraint the product columns are repaired, but the
  // continuous solve, blind to it, does not run.
  const int lb0[1] = {0}, li[1] = {0};
  const double lv[1] = {1}, lr[1] = {2};
  const char ls[1] = {'L'};
  ASSERT_EQ(ZLVaddlazyconstraints(env, w, 1, 1, lr, ls, lb0, li, lv, nullptr), 0);
  std::vector<double> x = {0.5, 0.5, 0.0, 0.0};
  double objective = 0.25 + 0.25 - 1;
  int flags[3] = {-1, -1, -1};
  ASSERT_EQ(miplazy_repair_solution(env, w, x.data(), n, &objective, flags), 0);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_NEAR(x[3], 0.25, 1e-12);
  EXPECT_NEAR(objective, model(x.data()), 1e-12);
  load_freeprob(env, &w);
  ZLVfreeprob(env, &lp);
}

// Bounds of the improvement: integers fixed at their rounded value only
// within the tolerance, the others at their own bounds over the scale
// factors (infinite ones kept), a continuous set member at zero fixed.
TEST_F(MipQbb, FixBoundsForTheImprovement) {
  const char ctype[4] = {'B', 'I', 'C', 'C'};
  const double x[4] = {0.9999999, 2.4, 0.0, 0.0}, own_lb[4] = {0, 0, -4, 0}, own_ub[4] = {1, 5, 1e20, 6};
  const double scale[4] = {1, 1, 2, 2};
  int64_t begins[2] = {0, 2};
  int32_t members[2] = {3, 0};
  double weights[2] = {1, 2};
  char types[1] = {'1'};
  SosData sos{1, types, begins, members, weights, nullptr};
  double lb[4], ub[4];
  int32_t fixed = 0;
  miplazy_fix_bounds(lb, ub, 4, ctype, &sos, nullptr, own_lb, own_ub, 1e-5, x, scale, &fixed);
  const double want_lb[4] = {1, 2.4, -2, 0}, want_ub[4] = {1, 2.4, 1e20, 0};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(lb[j], want_lb[j]) << j;
    EXPECT_EQ(ub[j], want_ub[j]) << j;
  }
  EXPECT_EQ(fixed, 3);
}

// No memory for the improvement's work bounds: the repair reports 1001
// (its product columns already set) and leaves nothing allocated.
TEST(MipQbbMemory, RepairWithoutMemoryForTheImprovementIs1001) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "imp");
  ZLVLP *w = nullptr;
  linearised_improvement_model(env, lp, &w);
  if (::testing::Test::HasFatalFailure()) return;
  const int32_t n = w->presolved->lpdata->cols;
  std::vector<double> x = {0.5, 0.5, 0.0, 0.0};
  double objective = 0.25 + 0.25 - 1;
  int flags[3] = {-1, -1, -1};
  fa.set_fail_at(fa.requests() + 1, true);
  const int rs = miplazy_repair_solution(env, w, x.data(), n, &objective, flags);
  fa.set_fail_at(0);
  EXPECT_EQ(rs, 1001);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_NEAR(x[3], 0.25, 1e-12);
  load_freeprob(env, &w);
  ZLVfreeprob(env, &lp);
  ASSERT_EQ(ZLVcloseZELVO(&env), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
