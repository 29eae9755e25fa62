// One convexity decision for every QP solver: a semidefinite Q whose
// factor shows negative pivots from cancellation is accepted by the QP
// simplex and the barrier alike; a truly indefinite Q is refused by both
// with 5002, also when every 2x2 principal minor passes.
#include <gtest/gtest.h>

#include <string>

#include "qp_generate.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/cache.h"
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

ZLVLP *values(ZLVENV *env) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "values");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/values.qps.gz").c_str(), nullptr), 0);
  return lp;
}

TEST(QpConvexDecision, CancellationAcceptedIndefiniteRefused) {
  Env e;
  for (int sense : {1, -1}) {
    SCOPED_TRACE("sense " + std::to_string(sense));
    ZLVLP *lp = indefinite(e.env, sense);
    int convex = -1;
    EXPECT_EQ(qpfactor_convex(e.env, lp, &convex), 0);
    EXPECT_EQ(convex, 0);
    ZLVfreeprob(e.env, &lp);
  }
  // The semidefinite model whose factor has negative pivots from
  // cancellation alone.
  ZLVLP *lp = values(e.env);
  int convex = -1;
  EXPECT_EQ(qpfactor_convex(e.env, lp, &convex), 0);
  EXPECT_EQ(convex, 1);
  ZLVfreeprob(e.env, &lp);
}

TEST(QpConvexDecision, QpSimplexAndBarrierAgree) {
  Env e;
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
    ZLVLP *lp = values(e.env);
    EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    double obj = 0.0;
    ZLVgetobjval(e.env, lp, &obj);
    EXPECT_NEAR(obj, zelvo_test::known_optimum("qp", "values"), 1e-6 * 1.4);
    ZLVfreeprob(e.env, &lp);
    for (int sense : {1, -1}) {
      lp = indefinite(e.env, sense);
      EXPECT_EQ(ZLVqpopt(e.env, lp), 5002);
      ZLVfreeprob(e.env, &lp);
    }
  }
  // The barrier takes the same decision at the default target.
  ZLVLP *lp = values(e.env);
  EXPECT_NE(ZLVbaropt(e.env, lp), 5002);
  ZLVfreeprob(e.env, &lp);
  lp = indefinite(e.env, 1);
  EXPECT_EQ(ZLVbaropt(e.env, lp), 5002);
  ZLVfreeprob(e.env, &lp);
}

}  // namespace
