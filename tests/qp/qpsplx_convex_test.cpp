// The convexity test of the QP simplex is the strict one: any negative
// pivot of the factor refuses Q with 5002, on both methods and with
// presolve on and off. A slightly indefinite Q (an eigenvalue of -5e-8
// beside one of 2) and "values" (whose Q has an eigenvalue near -1.3e-5)
// are refused like a strongly indefinite one; the tolerant decision that
// the other solvers share still accepts what it accepted. A convex Q whose
// factor shows only a rounding-sized negative pivot (cvxqp3 at n = 10000)
// is accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../bench/cvxqp_gen.h"
#include "qp_generate.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qpfactor.h"

namespace {

struct Env {
  ZLVENV *env = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

// A generated convex QP of 30 columns with an indefinite block on columns
// 0..2 that dominates their other entries: D·[[1, .9, -.9], [.9, 1, .9],
// [-.9, .9, 1]] has the eigenvalue -0.8·D while each of its 2x2 minors is
// positive, so only the factor sees it.
ZLVLP *indefinite(ZLVENV *env, int sense) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "indef");
  EXPECT_EQ(qpgen::load(env, lp, 30, 12, sense, 7u), 0);
  const double D = 100.0 * sense;
  const int rows[] = {0, 1, 0}, cols[] = {1, 2, 2};
  const double vals[] = {0.9 * D, 0.9 * D, -0.9 * D};
  for (int j = 0; j < 3; ++j) EXPECT_EQ(ZLVchgqpcoef(env, lp, j, j, D), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ZLVchgqpcoef(env, lp, rows[k], cols[k], vals[k]), 0);
  EXPECT_EQ(cache_sync_lp(env, lp), 0);
  return lp;
}

// min ½x'Qx - x1 - x2 over x1 + x2 >= 1, 0 <= x <= 10, with
// Q = [[1, 1], [1, 1 - 1e-7]]: its eigenvalues are about 2 and -5e-8, so
// its curvature along (1, -1)/√2 is -5e-8, far inside a tolerance of
// 1e-6 of its largest entry.
ZLVLP *slightly_indefinite(ZLVENV *env) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "slight");
  const double obj[] = {-1.0, -1.0}, lb[] = {0.0, 0.0}, ub[] = {10.0, 10.0}, rhs[] = {1.0};
  const char sense[] = {'G'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1}, ind[] = {0, 0};
  const double val[] = {1.0, 1.0};
  EXPECT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  EXPECT_EQ(zelvo_test::copy_dense_q(env, lp, {{1.0, 1.0}, {1.0, 1.0 - 1e-7}}), 0);
  return lp;
}

ZLVLP *values(ZLVENV *env) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "values");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/values.qps.gz").c_str(), nullptr), 0);
  return lp;
}

TEST(QpConvexDecision, StrictTestRefusesEveryNegativePivot) {
  Env e;
  struct Case {
    const char *what;
    ZLVLP *(*make)(ZLVENV *);
    int tolerant;  // what the shared, tolerant decision answers
  };
  const Case cases[] = {
      {"indefinite block", [](ZLVENV *env) { return indefinite(env, 1); }, 0},
      {"indefinite block, maximised", [](ZLVENV *env) { return indefinite(env, -1); }, 0},
      {"slightly indefinite", slightly_indefinite, 1},
      {"values", values, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLVLP *lp = c.make(e.env);
    int convex = -1;
    EXPECT_EQ(qpfactor_strict_convex(e.env, lp, &convex), 0);
    EXPECT_EQ(convex, 0);
    convex = -1;
    EXPECT_EQ(qpfactor_convex(e.env, lp, &convex), 0);
    EXPECT_EQ(convex, c.tolerant);
    ZLVfreeprob(e.env, &lp);
  }
  // A convex generated QP passes the strict test.
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "convex");
  ASSERT_EQ(qpgen::load(e.env, lp, 30, 12, 1, 7u), 0);
  int convex = -1;
  EXPECT_EQ(qpfactor_strict_convex(e.env, lp, &convex), 0);
  EXPECT_EQ(convex, 1);
  ZLVfreeprob(e.env, &lp);
}

// cvxqp3 at n = 10000: Q = sum_i i v_i v_i' is semidefinite and singular;
// its factor has no pivot counted negative, but cancellation leaves one
// pivot near -1.9e-7 (entries reach 9.5e4), below the strict -1e-10. The
// certificate along it shows no negative curvature, so Q is convex; the
// slightly indefinite 2x2 Q, whose factor fails the same way, stays
// refused because its certificate's curvature is -5e-8.
TEST(QpConvexDecision, RoundingPivotOfSemidefiniteQIsAccepted) {
  Env e;
  ZLVsetintparam(e.env, ZLVPARAM_Threads, 1);
  const cvxqp::Model md = cvxqp::build(10000);
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "cvxqp3");
  ASSERT_EQ(cvxqp::load(e.env, lp, md), 0);
  ASSERT_EQ(cache_sync_lp(e.env, lp), 0);
  int convex = -1;
  EXPECT_EQ(qpfactor_strict_convex(e.env, lp, &convex), 0);
  EXPECT_EQ(convex, 1);
  // The case this covers: only the smallest pivot fails the strict test.
  ASSERT_NE(lp->qpdata->factor, nullptr);
  const SparseFactor *sf = lp->qpdata->factor->sparse;
  ASSERT_NE(sf, nullptr);
  EXPECT_LE(sf->npivneg, 0);
  EXPECT_EQ(sf->npivunres, 0);
  EXPECT_LT(sf->pivmin, -1e-10);
  ZLVfreeprob(e.env, &lp);

  lp = slightly_indefinite(e.env);
  ASSERT_EQ(cache_sync_lp(e.env, lp), 0);
  convex = -1;
  EXPECT_EQ(qpfactor_strict_convex(e.env, lp, &convex), 0);
  EXPECT_EQ(convex, 0);
  sf = lp->qpdata->factor->sparse;
  EXPECT_LE(sf->npivneg, 0);
  EXPECT_LT(sf->pivmin, -1e-10);
  ZLVfreeprob(e.env, &lp);
}

TEST(QpConvexDecision, QpSimplexRefusesNonConvexObjectives) {
  Env e;
  ZLVLP *(*const makers[])(ZLVENV *) = {[](ZLVENV *env) { return indefinite(env, 1); },
                                        [](ZLVENV *env) { return indefinite(env, -1); }, slightly_indefinite,
                                        values};
  for (int preind : {1, 0}) {
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
    for (int method : {1, 2}) {
      for (size_t k = 0; k < std::size(makers); ++k) {
        SCOPED_TRACE("presolve " + std::to_string(preind) + " method " + std::to_string(method) + " case " +
                     std::to_string(k));
        ZLVLP *lp = makers[k](e.env);
        EXPECT_EQ(method == 1 ? ZLVprimopt(e.env, lp) : ZLVdualopt(e.env, lp), 5002);
        EXPECT_NE(ZLVgetstat(e.env, lp), 1);
        ZLVfreeprob(e.env, &lp);
      }
    }
  }
}

struct Text {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Text *>(h)->s += t; }
};

// The direct path refuses a non-convex Q itself with the error line; the
// presolve path leaves the test to the presolve, which adds the hint
// naming the targets. The error line is printed once either way.
TEST(QpConvexDecision, EachPathReportsTheRefusalOnce) {
  const std::string hint =
      "QP with an indefinite objective can be solved\nto local optimality with optimality target 2,\n"
      "or to global optimality with optimality target 3.\n";
  const std::string line = "ZELVO Error  5002: objective is not convex.\n";
  for (int preind : {1, 0}) {
    for (int method : {1, 2}) {
      SCOPED_TRACE("presolve " + std::to_string(preind) + " method " + std::to_string(method));
      Env e;
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
      ZLVLP *lp = indefinite(e.env, 1);
      ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
      ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
      Text err, warn;
      ASSERT_EQ(ZLVaddfuncdest(e.env, error, &err, Text::collect), 0);
      ASSERT_EQ(ZLVaddfuncdest(e.env, warning, &warn, Text::collect), 0);
      EXPECT_EQ(method == 1 ? ZLVprimopt(e.env, lp) : ZLVdualopt(e.env, lp), 5002);
      ZLVdelfuncdest(e.env, error, &err, Text::collect);
      ZLVdelfuncdest(e.env, warning, &warn, Text::collect);
      const size_t at = err.s.find(line);
      EXPECT_NE(at, std::string::npos) << err.s;
      EXPECT_EQ(err.s.find("ZELVO Error  5002", at + 1), std::string::npos) << err.s;
      EXPECT_EQ(warn.s.find(hint) != std::string::npos, preind == 1) << warn.s;
      ZLVfreeprob(e.env, &lp);
    }
  }
}

// Q = [[1, 3], [3, 1]] over two columns both fixed (x0 = 1, x1 = 2) beside
// a free linear column: not convex, but constant over the feasible set.
// The direct path skips the test; the presolve keeps such a Q only while
// primal reductions may substitute the fixed columns, and refuses it with
// them off (the columns then stay in the presolved problem).
TEST(QpConvexDecision, FixedNonConvexQDependsOnThePathAndTheReductions) {
  const struct {
    int preind, reduce, result;
  } cases[] = {{0, 3, 0}, {0, 0, 0}, {1, 3, 0}, {1, 1, 0}, {1, 0, 5002}, {1, 2, 5002}};
  for (const auto &c : cases) {
    for (int method : {1, 2}) {
      SCOPED_TRACE("presolve " + std::to_string(c.preind) + " reduce " + std::to_string(c.reduce) + " method " +
                   std::to_string(method));
      Env e;
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, c.preind);
      ZLVsetintparam(e.env, ZLV_PARAM_REDUCE, c.reduce);
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, "fixed");
      // min x'Qx/2 + x2 over x0 + x1 + x2 >= 4, x2 in [0, 10].
      const double obj[] = {0.0, 0.0, 1.0}, lb[] = {1.0, 2.0, 0.0}, ub[] = {1.0, 2.0, 10.0}, rhs[] = {4.0};
      const char sense[] = {'G'};
      const ZLVNNZ beg[] = {0, 1, 2};
      const int cnt[] = {1, 1, 1}, ind[] = {0, 0, 0};
      const double val[] = {1.0, 1.0, 1.0};
      ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
      ASSERT_EQ(zelvo_test::copy_dense_q(e.env, lp, {{1.0, 3.0, 0.0}, {3.0, 1.0, 0.0}, {0.0, 0.0, 0.0}}), 0);
      EXPECT_EQ(method == 1 ? ZLVprimopt(e.env, lp) : ZLVdualopt(e.env, lp), c.result);
      if (c.result == 0) {
        EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
        double z = 0;
        ASSERT_EQ(ZLVgetobjval(e.env, lp, &z), 0);
        EXPECT_NEAR(z, 0.5 * (1 + 12 + 4) + 1, 1e-9);
      }
      ZLVfreeprob(e.env, &lp);
    }
  }
}

}  // namespace
