// The QP simplex end to end through ZLVqpopt: small models of the QP set
// with the primal and the dual method, presolve on and off, checked
// against their known optima and the optimality conditions computed here
// from the model; the statuses of infeasible, unbounded and non-convex
// QPs and of the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qp_generate.h"
#include "qp_kktcheck.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/lu/lu.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/oddutil.h"

namespace {

struct Env {
  ZLVENV *env = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  }
  ~Env() { ZLVcloseZELVO(&env); }
};

struct Outcome {
  int status = -1, solstat = -1;
  double obj = 0.0;
  std::string kkt;
};

Outcome solve(ZLVENV *env, ZLVLP *lp, int method, int preind) {
  ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
  Outcome o;
  o.status = ZLVqpopt(env, lp);
  o.solstat = ZLVgetstat(env, lp);
  if (o.status != 0 || o.solstat != 1) return o;
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
  int st = 0;
  ZLVsolution(env, lp, &st, &o.obj, x.data(), pi.data(), nullptr, d.data());
  o.kkt = qpcheck::check(md, x, pi, d);
  double offset = 0.0;
  ZLVgetobjoffset(env, lp, &offset);
  const double direct = zelvo_test::kkt_objective(md, x) + offset;
  if (std::fabs(direct - o.obj) > 1e-6 * (1.0 + std::fabs(direct))) o.kkt += "objective value differs";
  return o;
}

bool near_optimum(double obj, double z) {
  return std::fabs(obj - z) <= 1e-6 * std::max(1.0, std::fabs(z));
}

TEST(QpSimplexModels, SmallModelsBothMethodsPresolveOnOff) {
  Env e;
  for (const char *name : {"hs35", "hs51", "qafiro", "genhs28", "dualc5"}) {
    const double z = zelvo_test::known_optimum("qp", name);
    for (int method : {1, 2})
      for (int preind : {1, 0}) {
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
        ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
        const Outcome o = solve(e.env, lp, method, preind);
        SCOPED_TRACE(std::string(name) + " method " + std::to_string(method) + " preind " + std::to_string(preind));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.solstat, 1);
        EXPECT_TRUE(near_optimum(o.obj, z)) << o.obj << " vs " << z;
        EXPECT_EQ(o.kkt, "");
        ZLVfreeprob(e.env, &lp);
      }
  }
}

// A QP whose only quadratic column is fixed: the presolved problem is an
// LP, solved by the LP engines, and the final QP run starts from its
// mapped-back basis. min x0 + 2 x1 + x2^2/2 with x2 = 1, x0 + x1 + x2 >= 3,
// x0 - x1 <= 1: x = (1.5, 0.5, 1), objective 3.
TEST(QpSimplexModels, PresolveThatLeavesAnLpSolvesItByTheLpEngines) {
  Env e;
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "fixedq");
    const double obj[3] = {1, 2, 0}, rhs[2] = {3, 1}, val[5] = {1, 1, 1, -1, 1};
    const double lb[3] = {0, 0, 1}, ub[3] = {1e20, 1e20, 1};
    const char sense[2] = {'G', 'L'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 1}, ind[5] = {0, 1, 0, 1, 0};
    ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qbeg[3] = {0, 0, 0}, qcnt[3] = {0, 0, 1}, qind[1] = {2};
    const double qval[1] = {1.0};
    ASSERT_EQ(ZLVcopyquad(e.env, lp, qbeg, qcnt, qind, qval), 0);
    const Outcome o = solve(e.env, lp, method, 1);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.solstat, 1);
    EXPECT_NEAR(o.obj, 3.0, 1e-9);
    EXPECT_EQ(o.kkt, "");
    ZLVfreeprob(e.env, &lp);
  }
}

// With the full problem's arrays held compressed while the presolved
// problem is solved (hidden parameter 1066), they come back whole: the
// optimum and its conditions are checked on the full problem's data.
TEST(QpSimplexModels, CompressedArraysComeBackForThePostsolve) {
  Env e;
  ZLVsetintparam(e.env, 1066, 1);
  for (const char *name : {"qafiro", "dualc5"}) {
    const double z = zelvo_test::known_optimum("qp", name);
    for (int method : {1, 2}) {
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
      const Outcome o = solve(e.env, lp, method, 1);
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.solstat, 1);
      EXPECT_TRUE(near_optimum(o.obj, z)) << o.obj << " vs " << z;
      EXPECT_EQ(o.kkt, "");
      ZLVfreeprob(e.env, &lp);
    }
  }
}

// After a run the solution record's position map of the KKT problem is
// the inverse of its head: the pivots, refactorisations and recoveries of
// the run kept it.
TEST(QpSimplexModels, PositionMapOfTheRecordIsTheInverseOfTheHead) {
  Env e;
  for (const char *name : {"hs35", "qafiro", "dualc5", "qscagr7"})
    for (int method : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
      const Outcome o = solve(e.env, lp, method, 0);
      EXPECT_EQ(o.solstat, 1);
      const ZLVLP *kkt = lp->qpdata->kkt;
      const int32_t *map = build_position_map(kkt);
      ASSERT_NE(map, nullptr);
      const int32_t *head = kkt->solution->irow, *stat = kkt->solution->icol;
      const int32_t W = kkt->lpdata->cols, R = kkt->lpdata->rows;
      int32_t basic = 0;
      for (int32_t p = 0; p < R; ++p) {
        ASSERT_GE(head[p], 0);
        ASSERT_LT(head[p], W);
        EXPECT_EQ(map[head[p]], p);
      }
      for (int32_t v = 0; v < W; ++v) {
        if (stat[v] == 1) ++basic;
        else EXPECT_EQ(map[v], -1) << v;
      }
      EXPECT_EQ(basic, R);
      ZLVfreeprob(e.env, &lp);
    }
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
}

// The KKT problem solved in its own scaling (both rules) and unscaled: the
// values handed back to the QP are the user's, at the same optimum.
TEST(QpSimplexModels, ScalingModesAgree) {
  Env e;
  for (const char *name : {"qadlittl", "qscagr7", "dualc5"}) {
    const double z = zelvo_test::known_optimum("qp", name);
    for (int scaind : {-1, 0, 1})
      for (int method : {1, 2}) {
        SCOPED_TRACE(std::string(name) + " scaind " + std::to_string(scaind) + " method " + std::to_string(method));
        ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, scaind);
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
        ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
        const Outcome o = solve(e.env, lp, method, 0);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.solstat, 1);
        EXPECT_TRUE(near_optimum(o.obj, z)) << o.obj << " vs " << z;
        EXPECT_EQ(o.kkt, "");
        ZLVfreeprob(e.env, &lp);
      }
  }
  ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, 0);
}

// Generated QPs, minimising L·L' and maximising -L·L', with rows of every
// sense and free, boxed, half-bounded and fixed columns: both methods with
// presolve on and off reach the same optimum and pass the check.
TEST(QpSimplexGenerated, BothSensesMethodsAndPresolveAgree) {
  Env e;
  for (int sense : {1, -1})
    for (unsigned seed : {1u, 2u, 3u}) {
      double first = 0.0;
      bool have = false;
      for (int method : {1, 2})
        for (int preind : {0, 1}) {
          SCOPED_TRACE("sense " + std::to_string(sense) + " seed " + std::to_string(seed) + " method " +
                       std::to_string(method) + " preind " + std::to_string(preind));
          int st = 0;
          ZLVLP *lp = ZLVcreateprob(e.env, &st, "gen");
          ASSERT_EQ(qpgen::load(e.env, lp, 40, 20, sense, seed), 0);
          const Outcome o = solve(e.env, lp, method, preind);
          EXPECT_EQ(o.status, 0);
          EXPECT_EQ(o.solstat, 1);
          EXPECT_EQ(o.kkt, "");
          if (!have) first = o.obj, have = true;
          EXPECT_NEAR(o.obj, first, 1e-7 * (1.0 + std::fabs(first)));
          ZLVfreeprob(e.env, &lp);
        }
    }
}

// min ½ x'Qx + c'x over rows given densely (n columns, m rows).
ZLVLP *build(ZLVENV *env, int n, int m, int sense, const std::vector<double> &c,
             const std::vector<std::vector<double>> &A, const std::vector<double> &rhs,
             const std::string &senses, const std::vector<double> &lb,
             const std::vector<double> &ub, const std::vector<std::vector<double>> &Q) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "qp");
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (int i = 0; i < m; ++i)
      if (A[size_t(i)][size_t(j)] != 0.0) ind.push_back(i), val.push_back(A[size_t(i)][size_t(j)]);
    cnt.push_back(int(ind.size() - size_t(beg.back())));
  }
  ind.push_back(0);
  val.push_back(0.0);
  ZLVcopylp(env, lp, n, m, sense, c.data(), rhs.data(), senses.c_str(), beg.data(), cnt.data(),
            ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  beg.clear(), cnt.clear(), ind.clear(), val.clear();
  for (int j = 0; j < n; ++j) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (int i = 0; i < n; ++i)
      if (Q[size_t(i)][size_t(j)] != 0.0) ind.push_back(i), val.push_back(Q[size_t(i)][size_t(j)]);
    cnt.push_back(int(ind.size() - size_t(beg.back())));
  }
  ind.push_back(0);
  val.push_back(0.0);
  EXPECT_EQ(ZLVcopyquad(env, lp, beg.data(), cnt.data(), ind.data(), val.data()), 0);
  return lp;
}

TEST(QpSimplexStatus, InfeasibleUnboundedNonConvexAndLimits) {
  Env e;
  const double inf = ZLV_INFBOUND;
  struct Case {
    const char *what;
    int sense;
    std::vector<double> c;
    std::vector<std::vector<double>> A;
    std::vector<double> rhs;
    std::string senses;
    std::vector<double> lb, ub;
    std::vector<std::vector<double>> Q;
    int status, solstat;
  };
  const std::vector<Case> cases = {
      // x0 + x1 >= 3 with both in [0, 1].
      {"infeasible", 1, {1, 1}, {{1, 1}}, {3}, "G", {0, 0}, {1, 1}, {{1, 0}, {0, 1}}, 0, 3},
      // x1 has no curvature and a negative cost.
      {"unbounded", 1, {0, -1}, {{1, 0}}, {2}, "L", {0, 0}, {inf, inf}, {{1, 0}, {0, 0}}, 0, 2},
      {"non-convex", 1, {1, 1}, {{1, 1}}, {1}, "L", {0, 0}, {1, 1}, {{1, 0}, {0, -1}}, 5002, -1},
      // x0 in [1, 0]: infeasible, never optimal.
      {"contradictory bounds", 1, {1, 1}, {{1, 1}}, {4}, "L", {1, 0}, {0, 5}, {{2, 0}, {0, 2}}, 0, 3},
      // Maximising a concave objective is convex.
      {"max concave", -1, {1, 1}, {{1, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{-2, 0}, {0, -2}}, 0, 1},
      {"max convex", -1, {1, 1}, {{1, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{2, 0}, {0, 2}}, 5002, -1},
  };
  for (const Case &k : cases)
    for (int method : {1, 2}) {
      SCOPED_TRACE(std::string(k.what) + " method " + std::to_string(method));
      ZLVLP *lp = build(e.env, 2, int(k.rhs.size()), k.sense, k.c, k.A, k.rhs, k.senses, k.lb, k.ub, k.Q);
      ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
      // Presolve off: the QP simplex itself gives the verdict.
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
      const int st = ZLVqpopt(e.env, lp);
      EXPECT_EQ(st, k.status);
      if (k.solstat >= 0) {
        EXPECT_EQ(ZLVgetstat(e.env, lp), k.solstat);
      }
      if (k.solstat == 1) {
        double obj = 0;
        ZLVgetobjval(e.env, lp, &obj);
        EXPECT_NEAR(obj, 0.5, 1e-9);  // x = (0.5, 0.5)
      }
      ZLVfreeprob(e.env, &lp);
    }
}

TEST(QpSimplexStatus, IterationLimitStopsWithStatus10) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "qafiro");
  ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qafiro.qps.gz").c_str(), nullptr), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, 1);
  ZLVsetintparam(e.env, ZLV_PARAM_ITLIM, 3);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 10);
  EXPECT_EQ(ZLVgetitcnt(e.env, lp), 3);
  ZLVfreeprob(e.env, &lp);
}

}  // namespace

namespace {

// A bound change marks the KKT problem out of step instead of dropping it;
// the next solve brings its bounds over and answers for the new bounds.
TEST(QpSimplexWarm, BoundChangeKeepsKktProblemOutOfStep) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "hs35");
  ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/hs35.qps.gz").c_str(), nullptr), 0);
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, lp), 1);
    ZLVLP *kkt = lp->qpdata->kkt;
    ASSERT_NE(kkt, nullptr);
    double x[3];
    ZLVgetx(e.env, lp, x, 0, 2);
    // Cut the optimum off: x0 at most half its optimal value.
    int idx = 0;
    char lu = 'U';
    double bd = 0.5 * x[0];
    ASSERT_EQ(ZLVchgbds(e.env, lp, 1, &idx, &lu, &bd), 0);
    EXPECT_EQ(lp->qpdata->kkt, kkt);
    EXPECT_EQ(qppreso_layout(kkt)->in_sync, 0);
    ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, lp), 1);
    EXPECT_EQ(qppreso_layout(lp->qpdata->kkt)->in_sync, 1);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(e.env, lp);
    std::vector<double> xs(4), pi(4), d(4);
    double obj = 0;
    ZLVsolution(e.env, lp, &st, &obj, xs.data(), pi.data(), nullptr, d.data());
    EXPECT_LE(xs[0], bd + 1e-9);
    EXPECT_EQ(qpcheck::check(md, xs, pi, d), "");
    bd = 1e20;
    ASSERT_EQ(ZLVchgbds(e.env, lp, 1, &idx, &lu, &bd), 0);
  }
  ZLVfreeprob(e.env, &lp);
}

}  // namespace

namespace {

void collect_text(void *h, const char *line) { *static_cast<std::string *>(h) += line; }

std::string solve_logged(int display, int method) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "qafiro");
  EXPECT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qafiro.qps.gz").c_str(), nullptr), 0);
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ZLVgetchannels(e.env, &res, &warn, &err, &log);
  std::string text;
  ZLVaddfuncdest(e.env, res, &text, collect_text);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, display);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
  ZLVdelfuncdest(e.env, res, &text, collect_text);
  ZLVfreeprob(e.env, &lp);
  return text;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t k = 0; k < text.size(); ++k)
    if (text[k] == '\n') {
      out.push_back(text.substr(b, k - b));
      b = k + 1;
    }
  return out;
}

// The iteration log in its two forms and silent at display 0.
TEST(QpSimplexLog, SummaryAndDetailedLines) {
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    EXPECT_EQ(solve_logged(0, method).find("Iteration"), std::string::npos);

    // The run's own lines follow those of the optimising frame.
    const std::string all = solve_logged(1, method);
    const size_t at = all.rfind("\nIteration log . . .\n");
    ASSERT_NE(at, std::string::npos) << all;
    const std::string summary = all.substr(at);
    ASSERT_EQ(summary.rfind("\nIteration log . . .\nIteration:     1    ", 0), 0u) << summary;
    const std::vector<std::string> sl = lines_of(summary);
    ASSERT_GE(sl.size(), 3u);
    for (size_t k = 2; k < sl.size(); ++k) {
      const std::string &l = sl[k];
      ASSERT_EQ(l.size(), 56u) << l;
      EXPECT_EQ(l.rfind("Iteration: ", 0), 0u) << l;
      const std::string label = l.substr(16, 18);
      EXPECT_TRUE(label == "    Phase I obj   " || label == "    Objective     ") << l;
      EXPECT_EQ(l.substr(34, 2), "= ");
    }

    const std::string all2 = solve_logged(2, method);
    const size_t at2 = all2.rfind("\nIteration    ");
    ASSERT_NE(at2, std::string::npos) << all2;
    const std::vector<std::string> dl = lines_of(all2.substr(at2));
    ASSERT_GE(dl.size(), 3u);
    EXPECT_EQ(dl[0], "");
    EXPECT_EQ(dl[1], "Iteration           Objective            In Variable           Out Variable");
    for (size_t k = 2; k < dl.size(); ++k) {
      const std::string &l = dl[k];
      ASSERT_EQ(l.size(), 75u) << l;
      EXPECT_EQ(std::stoll(l.substr(0, 6)), int64_t(k - 1)) << l;
      EXPECT_TRUE(l.substr(6, 3) == "  I" || l.substr(6, 3) == "   ") << l;
      EXPECT_NE(l[51], ' ') << l;  // the entering name ends at its field's end
      const std::string tail = l.substr(52);
      EXPECT_TRUE(tail == "    goes to upper bound" || tail == "    goes to lower bound" ||
                  tail.find('x') != std::string::npos)
          << l;
    }
    // The objective of the solution record: the last line is at the optimum.
    const double z = zelvo_test::known_optimum("qp", "qafiro");
    EXPECT_NEAR(std::stod(dl.back().substr(9, 20)), z, 1e-6);
  }
}

// Printing the log charges no ticks: a run costs the same at every display.
TEST(QpSimplexLog, LinesChargeNoTicks) {
  for (int method : {1, 2}) {
    std::vector<double> spent;
    for (int display : {0, 1, 2}) {
      Env e;
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, "qscagr7");
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qscagr7.qps.gz").c_str(), nullptr), 0);
      ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
      ZLVgetchannels(e.env, &res, &warn, &err, &log);
      std::string text;
      ZLVaddfuncdest(e.env, res, &text, collect_text);
      ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, display);
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
      ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
      double t0 = 0.0, t1 = 0.0;
      ZLVgetdettime(e.env, &t0);
      EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
      ZLVgetdettime(e.env, &t1);
      EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
      spent.push_back(t1 - t0);
      ZLVdelfuncdest(e.env, res, &text, collect_text);
      ZLVfreeprob(e.env, &lp);
    }
    EXPECT_EQ(spent[1], spent[0]) << "method " << method;
    EXPECT_EQ(spent[2], spent[0]) << "method " << method;
  }
}

}  // namespace

namespace {

// A QP presolved for the simplex methods: the postsolved basis start
// carries reduced costs with the Q term, so x, pi and d of the start
// satisfy stationarity on the quadratic columns.
TEST(QpSimplexPostsolve, BasisStartReducedCostsCarryQTerm) {
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Env e;
    // Row 0 fixes x0 at 1 (a singleton row presolve removes with x0);
    // Q couples x0 with x1.
    const double inf = ZLV_INFBOUND;
    ZLVLP *lp = build(e.env, 2, 2, 1, {1, -3}, {{1, 0}, {1, 1}}, {1, 0.5}, "EG", {-inf, -inf},
                      {inf, inf}, {{2, 1}, {1, 2}});
    ZLVsetintparam(e.env, ZLV_PARAM_MEMORYEMPHASIS, 1);
    ASSERT_EQ(cache_sync_lp(e.env, lp), 0);
    ASSERT_EQ(presolve_lp(e.env, lp, method), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ZLVLP *red = lp->presolve->presolved;
    ASSERT_NE(red, nullptr);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(qpsplx_opt(e.env, red, nullptr, method, 0), 0);
    ASSERT_EQ(red->solstat, 1);
    ASSERT_EQ(unpreslv_postsolve(e.env, lp, UNPRESLV_BASIC), 0);
    const BasisRecord *b = lp->basis;
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->dj, nullptr);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(e.env, lp);
    std::vector<double> x(b->x, b->x + md.n), pi(b->pi, b->pi + md.m), d(b->dj, b->dj + md.n);
    x.push_back(0), pi.push_back(0), d.push_back(0);
    std::vector<double> r(md.c.begin(), md.c.begin() + md.n);
    for (int j = 0; j < md.n; ++j) {
      r[size_t(j)] -= d[size_t(j)];
      for (ZLVNNZ k = md.abeg[size_t(j)]; k < md.abeg[size_t(j) + 1]; ++k)
        r[size_t(j)] -= md.aval[size_t(k)] * pi[size_t(md.aind[size_t(k)])];
      for (ZLVNNZ k = md.qbeg[size_t(j)]; k < md.qbeg[size_t(j) + 1]; ++k)
        r[size_t(md.qind[size_t(k)])] += md.qval[size_t(k)] * x[size_t(j)];
    }
    for (int j = 0; j < md.n; ++j)
      if (md.qbeg[size_t(j) + 1] > md.qbeg[size_t(j)]) {
        EXPECT_NEAR(r[size_t(j)], 0.0, 1e-7) << "column " << j << " x " << x[size_t(j)] << " d " << d[size_t(j)];
      }
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace

namespace {

// Termination by the user's flag and by the tick limit, and ZLVlpopt on a
// QP, which goes to the QP simplex too.
TEST(QpSimplexStatus, AbortTickLimitAndLpopt) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "qscagr7");
  ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qscagr7.qps.gz").c_str(), nullptr), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, 2);
  volatile int flag = 1;
  ASSERT_EQ(ZLVsetterminate(e.env, &flag), 0);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 13);
  ASSERT_EQ(ZLVsetterminate(e.env, nullptr), 0);
  ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 0.2);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 25);
  ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 1e75);
  // A time limit already spent stops the run at its first poll.
  ZLVsetdblparam(e.env, ZLV_PARAM_TILIM, 1e-9);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 11);
  ZLVsetdblparam(e.env, ZLV_PARAM_TILIM, 1e75);
  EXPECT_EQ(ZLVlpopt(e.env, lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
  double obj = 0.0;
  ZLVgetobjval(e.env, lp, &obj);
  EXPECT_NEAR(obj, zelvo_test::known_optimum("qp", "qscagr7"), 1e-6 * 2.7e7);
  ZLVfreeprob(e.env, &lp);
}

}  // namespace

namespace {

// A barrier point held without a basis is crossed over by the QP simplex
// itself: the run counts the crossover's pushes and exchanges and ends at
// the optimum; a crossover the tick limit stops keeps the barrier point as
// the solution, with its objective.
TEST(QpSimplexCrossover, BarrierPointWithoutBasisIsCrossedOverInTheLoop) {
  Env e;
  for (const char *name : {"qscagr7", "qcapri"})
    for (int method : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " method " + std::to_string(method));
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
      ZLVsetintparam(e.env, ZLV_PARAM_BARCROSSALG, -1);
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
      ASSERT_EQ(ZLVbaropt(e.env, lp), 0);
      ASSERT_EQ(ZLVgetstat(e.env, lp), 1);
      const Outcome o = solve(e.env, lp, method, 0);
      EXPECT_EQ(o.solstat, 1);
      EXPECT_TRUE(near_optimum(o.obj, zelvo_test::known_optimum("qp", name))) << o.obj;
      EXPECT_EQ(o.kkt, "");
      EXPECT_GT(lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH] + lp->solution->lscalar[QUERY_CNT_CROSS_PEXCH], 0);
      ZLVfreeprob(e.env, &lp);
    }
  // Stopped at once: the barrier point stays, with status 25.
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "qcapri");
  ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qcapri.qps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVbaropt(e.env, lp), 0);
  const int n = ZLVgetnumcols(e.env, lp);
  double bar_obj = 0.0;
  std::vector<double> bar_x(static_cast<size_t>(n)), x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetobjval(e.env, lp, &bar_obj), 0);
  ASSERT_EQ(ZLVgetx(e.env, lp, bar_x.data(), 0, n - 1), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 0.001);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 1e75);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 25);
  // The KKT factor is discarded, its record kept.
  ASSERT_TRUE(lp->qpdata != nullptr && lp->qpdata->kkt != nullptr);
  ASSERT_NE(lp->qpdata->kkt->factor, nullptr);
  EXPECT_EQ(lp->qpdata->kkt->factor->valid, 0);
  double obj = 0.0;
  ASSERT_EQ(ZLVgetobjval(e.env, lp, &obj), 0);
  EXPECT_NEAR(obj, bar_obj, 1e-9 * std::fabs(bar_obj));
  ASSERT_EQ(ZLVgetx(e.env, lp, x.data(), 0, n - 1), 0);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(x[size_t(j)], bar_x[size_t(j)], 1e-9 * (1.0 + std::fabs(bar_x[size_t(j)])));
  ZLVfreeprob(e.env, &lp);
  ZLVsetintparam(e.env, ZLV_PARAM_BARCROSSALG, 0);
}

}  // namespace

namespace {

// A run stopped by the tick limit reports the point its basis stands at:
// the objective query answers c'x + x'Qx/2 of the reported x (0 for the
// dual method's first iterations on qscagr7, whose basic columns are all
// at zero), and x with the slacks satisfies the rows.
TEST(QpSimplexStatus, TickLimitStopReportsTheObjectiveOfItsPoint) {
  Env e;
  for (int method : {1, 2})
    for (double ticks : {0.02, 0.1, 0.3, 0.6}) {
      SCOPED_TRACE("method " + std::to_string(method) + " ticks " + std::to_string(ticks));
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, "qscagr7");
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qscagr7.qps.gz").c_str(), nullptr), 0);
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
      ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
      ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, ticks);
      EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
      const int stat = ZLVgetstat(e.env, lp);
      EXPECT_TRUE(stat == 25 || stat == 1) << stat;
      const zelvo_test::KktModel md = zelvo_test::kkt_model(e.env, lp);
      std::vector<double> x(size_t(md.n)), slack(size_t(md.m));
      double obj = 0.0;
      ASSERT_EQ(ZLVgetobjval(e.env, lp, &obj), 0);
      ASSERT_EQ(ZLVgetx(e.env, lp, x.data(), 0, md.n - 1), 0);
      ASSERT_EQ(ZLVgetslack(e.env, lp, slack.data(), 0, md.m - 1), 0);
      double f = 0.0, scale = 1.0;
      std::vector<double> ax(size_t(md.m), 0.0);
      for (int j = 0; j < md.n; ++j) {
        f += md.c[size_t(j)] * x[size_t(j)];
        scale += std::fabs(md.c[size_t(j)] * x[size_t(j)]);
        for (ZLVNNZ k = md.qbeg[size_t(j)]; k < md.qbeg[size_t(j) + 1]; ++k)
          f += 0.5 * x[size_t(j)] * md.qval[size_t(k)] * x[size_t(md.qind[size_t(k)])];
        for (ZLVNNZ k = md.abeg[size_t(j)]; k < md.abeg[size_t(j) + 1]; ++k)
          ax[size_t(md.aind[size_t(k)])] += md.aval[size_t(k)] * x[size_t(j)];
      }
      EXPECT_NEAR(obj, f, 1e-9 * scale);
      for (int i = 0; i < md.m; ++i)
        EXPECT_NEAR(ax[size_t(i)] + slack[size_t(i)], md.rhs[size_t(i)], 1e-6 * (1.0 + std::fabs(md.rhs[size_t(i)])))
            << "row " << i;
      ZLVfreeprob(e.env, &lp);
    }
  ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 1e75);
}

}  // namespace

namespace {

// Runs stopped by the iteration limit after k iterations (open pairs
// included) and resumed from the basis they left reach the optimum.
TEST(QpSimplexWarm, ResumesFromStoppedRuns) {
  Env e;
  for (const char *name : {"qscagr7", "dualc5"})
    for (int method : {1, 2})
      for (int k : {1, 2, 3, 5, 8, 13, 21}) {
        SCOPED_TRACE(std::string(name) + " method " + std::to_string(method) + " k " + std::to_string(k));
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
        ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
        ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
        ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
        ZLVsetintparam(e.env, ZLV_PARAM_ITLIM, k);
        EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
        const int first = ZLVgetstat(e.env, lp);
        EXPECT_TRUE(first == 10 || first == 1) << first;
        ZLVsetintparam(e.env, ZLV_PARAM_ITLIM, 2100000000);
        const Outcome o = solve(e.env, lp, method, 0);
        EXPECT_EQ(o.solstat, 1);
        EXPECT_TRUE(near_optimum(o.obj, zelvo_test::known_optimum("qp", name))) << o.obj;
        EXPECT_EQ(o.kkt, "");
        ZLVfreeprob(e.env, &lp);
      }
}

}  // namespace

namespace {

// min ½(x0² + x1²) - 2x0 - 2x1 on x0 + x1 <= 1, x >= 0 (optimum -1.75):
// the primal method descends from 0 and stops below OBJLLIM = -1; the
// dual method rises from -4 and stops above OBJULIM = -3.
TEST(QpSimplexStatus, ObjectiveLimitsStopWithStatus12) {
  Env e;
  const double inf = ZLV_INFBOUND;
  // Hidden parameter 1017 at 1 trusts the updated objective; at 0 the
  // verdict is taken again on a fresh factor. Both stop past the limit.
  for (int p1017 : {0, 1})
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method) + " 1017=" + std::to_string(p1017));
    zlvparams_set_int(e.env, 1017, p1017);
    ZLVLP *lp = build(e.env, 2, 1, 1, {-2, -2}, {{1, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{1, 0}, {0, 1}});
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
    ZLVsetdblparam(e.env, method == 1 ? ZLV_PARAM_OBJLLIM : ZLV_PARAM_OBJULIM, method == 1 ? -1.0 : -3.0);
    EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 12);
    double obj = 0;
    ZLVgetobjval(e.env, lp, &obj);
    if (method == 1) {
      EXPECT_LT(obj, -1.0);
    } else {
      EXPECT_GT(obj, -3.0);
    }
    EXPECT_GE(obj, -4.0);
    ZLVsetdblparam(e.env, ZLV_PARAM_OBJLLIM, -1e75);
    ZLVsetdblparam(e.env, ZLV_PARAM_OBJULIM, 1e75);
    EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    ZLVgetobjval(e.env, lp, &obj);
    EXPECT_NEAR(obj, -1.75, 1e-9);
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace

namespace {

// The hidden parameters the run sets for the factorisation are put back,
// whatever their values before.
TEST(QpSimplexStatus, HiddenParametersPutBack) {
  Env e;
  const double inf = ZLV_INFBOUND;
  for (int v : {0, 1}) {
    SCOPED_TRACE(v);
    zlvparams_set_int(e.env, 1120, v);
    zlvparams_set_int(e.env, 1137, v);
    ZLVLP *lp = build(e.env, 2, 1, 1, {-2, -2}, {{1, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{1, 0}, {0, 1}});
    for (int preind : {0, 1}) {
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
      EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
      EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
      EXPECT_EQ(zlvparams_int_or(e.env, 1120, -2), v);
      EXPECT_EQ(zlvparams_int_or(e.env, 1137, -2), v);
    }
    ZLVfreeprob(e.env, &lp);
  }
}

// A user basis that is singular on its first factorization is dropped with
// a warning and the QP is solved from the crash.
TEST(QpSimplexWarm, SingularAdvancedBasisIsDropped) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
  const double inf = ZLV_INFBOUND;
  // x0 has no entry in the row: the basis {x0} leaves the row uncovered.
  ZLVLP *lp = build(e.env, 2, 1, 1, {-1, -1}, {{0, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{1, 0}, {0, 1}});
  const int cstat[2] = {1, 0}, rstat[1] = {0};
  ASSERT_EQ(ZLVcopybase(e.env, lp, cstat, rstat), 0);
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ZLVgetchannels(e.env, &res, &warn, &err, &log);
  std::string text;
  ZLVaddfuncdest(e.env, warn, &text, collect_text);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, 2);
  EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
  ZLVdelfuncdest(e.env, warn, &text, collect_text);
  EXPECT_NE(text.find("Advanced basis is singular.\n"), std::string::npos) << text;
  EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
  double obj = 0;
  ZLVgetobjval(e.env, lp, &obj);
  EXPECT_NEAR(obj, -1.0, 1e-9);  // x = (1, 1): -2 + 1
  ZLVfreeprob(e.env, &lp);
}

}  // namespace

namespace {

// ZLVhybnetopt on a QP runs the primal QP simplex with the network start.
TEST(QpSimplexWarm, NetworkStartThroughHybnetopt) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "qafiro");
  ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qafiro.qps.gz").c_str(), nullptr), 0);
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ZLVgetchannels(e.env, &res, &warn, &err, &log);
  std::string text;
  ZLVaddfuncdest(e.env, res, &text, collect_text);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  EXPECT_EQ(ZLVhybnetopt(e.env, lp, 'p'), 0);
  ZLVdelfuncdest(e.env, res, &text, collect_text);
  EXPECT_NE(text.find("\nUsing network simplex to compute a starting basis.\n"), std::string::npos);
  EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
  EXPECT_EQ(ZLVgetmethod(e.env, lp), 1);
  double obj = 0;
  ZLVgetobjval(e.env, lp, &obj);
  EXPECT_NEAR(obj, zelvo_test::known_optimum("qp", "qafiro"), 1e-6 * 1.6);
  ZLVfreeprob(e.env, &lp);
}

}  // namespace

namespace {

// Origin and information codes of the legacy callback queries.
constexpr int kOriginQpSimplex = 9;
constexpr int kInfoPrimalInfeas = 3, kInfoPrimalFeas = 5, kInfoDualFeas = 6, kInfoItCount = 7;

struct CbSeen {
  int calls = 0, wherefrom = -1, iters = -1, pfeas_rc = -1, dfeas_rc = -1, pinf_rc = -1;
  int stop_after = 1000000;
  void *owner = nullptr;
};

int progress(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *s = static_cast<CbSeen *>(handle);
  if (wherefrom != kOriginQpSimplex) return 0;  // the starting LP's own calls
  s->calls += 1;
  s->wherefrom = wherefrom;
  int v = 0;
  double d = 0;
  ZLVgetcallbackinfo(env, cbdata, wherefrom, kInfoItCount, &s->iters);
  s->pfeas_rc = ZLVgetcallbackinfo(env, cbdata, wherefrom, kInfoPrimalFeas, &v);
  s->dfeas_rc = ZLVgetcallbackinfo(env, cbdata, wherefrom, kInfoDualFeas, &v);
  s->pinf_rc = ZLVgetcallbackinfo(env, cbdata, wherefrom, kInfoPrimalInfeas, &d);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 17, &s->owner);  // the user's problem
  return s->calls >= s->stop_after ? 1 : 0;
}

// The progress callback sees the QP-simplex origin with its counters; a
// nonzero answer stops the run with status 13.
TEST(QpSimplexStatus, ProgressCallbackOriginAndStop) {
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Env e;
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "qscagr7");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qscagr7.qps.gz").c_str(), nullptr), 0);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
    CbSeen seen;
    seen.stop_after = 5;
    ASSERT_EQ(ZLVsetlpcallbackfunc(e.env, progress, &seen), 0);
    EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 13);
    EXPECT_EQ(seen.calls, 5);
    EXPECT_EQ(seen.wherefrom, kOriginQpSimplex);
    EXPECT_EQ(seen.iters, 4);
    EXPECT_EQ(seen.owner, static_cast<void *>(lp));
    EXPECT_EQ(seen.pinf_rc, 1018);
    EXPECT_EQ(method == 1 ? seen.pfeas_rc : seen.dfeas_rc, 0);
    EXPECT_EQ(method == 1 ? seen.dfeas_rc : seen.pfeas_rc, 1018);
    ZLVsetlpcallbackfunc(e.env, nullptr, nullptr);
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace

namespace {

// Hidden parameter 1085 at 2 keeps the primal values with the QP's basis;
// otherwise the basis carries statuses only.
TEST(QpSimplexWarm, BasisValuesUnderParameter1085) {
  for (int keep : {0, 2}) {
    SCOPED_TRACE("1085 = " + std::to_string(keep));
    Env e;
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "hs35");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/hs35.qps.gz").c_str(), nullptr), 0);
    ZLVsetintparam(e.env, 1085, keep);
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, 2);
    ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
    ASSERT_NE(lp->basis, nullptr);
    if (keep == 2) {
      ASSERT_NE(lp->basis->x, nullptr);
      double x[3];
      ZLVgetx(e.env, lp, x, 0, 2);
      for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(lp->basis->x[j], x[j]);
    } else {
      EXPECT_EQ(lp->basis->x, nullptr);
    }
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace

// min ½(2x0² + 2x0x1 + 2x1² + x2²) - x1 s.t. x0 + x1 + x2 >= 1, x0 fixed
// at 3, x1 in [-10, 10], x2 fixed at -2: with x0, x2 fixed the objective
// is x1² + 2x1 + 9 + 2 (x1 >= 0 from the row), optimal at x1 = 0 with
// value 11 and the row slack active. The fixed columns are taken out of
// the run and put back: their values, the optimum and the KKT problem's
// bounds and right-hand sides are those of the model.
TEST(QpSimplexFixed, FixedColumnsComeBackAtTheirValues) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "fixed");
  const double obj[3] = {0, -1, 0}, rhs[1] = {1}, lb[3] = {3, -10, -2}, ub[3] = {3, 10, -2};
  const char sense[1] = {'G'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 2, 4}, qc[3] = {2, 2, 1}, qi[5] = {0, 1, 0, 1, 2};
  const double qv[5] = {2, 1, 1, 2, 1};
  ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(qppreso_kkt(e.env, lp), 0);
  const LpData *kd = lp->qpdata->kkt->lpdata;
  const std::vector<double> klb(kd->lb, kd->lb + kd->cols), kub(kd->ub, kd->ub + kd->cols),
      krhs(kd->rhs, kd->rhs + kd->rows);
  for (int scaind : {0, -1})
    for (int method : {1, 2}) {
      SCOPED_TRACE("scaind " + std::to_string(scaind) + " method " + std::to_string(method));
      ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, scaind);
      ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 0);
      const Outcome o = solve(e.env, lp, method, 0);
      ASSERT_EQ(o.status, 0);
      ASSERT_EQ(o.solstat, 1);
      EXPECT_EQ(o.kkt, "");
      EXPECT_NEAR(o.obj, 11.0, 1e-9);
      double x[3] = {0, 0, 0};
      ASSERT_EQ(ZLVgetx(e.env, lp, x, 0, 2), 0);
      EXPECT_NEAR(x[0], 3.0, 1e-12);
      EXPECT_NEAR(x[1], 0.0, 1e-9);
      EXPECT_NEAR(x[2], -2.0, 1e-12);
      kd = lp->qpdata->kkt->lpdata;
      EXPECT_EQ(std::vector<double>(kd->lb, kd->lb + kd->cols), klb);
      EXPECT_EQ(std::vector<double>(kd->ub, kd->ub + kd->cols), kub);
      EXPECT_EQ(std::vector<double>(kd->rhs, kd->rhs + kd->rows), krhs);
    }
  ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 1);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
  ZLVfreeprob(e.env, &lp);
}

namespace {

// A caller whose solve was aborted gets no iteration: status 13, and the
// point of the starting basis, whose basic values solve the rows.
TEST(QpSimplexStatus, AbortedCallerGetsThePointOfTheStartingBasis) {
  Env e;
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "qafiro");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qafiro.qps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(qppreso_kkt(e.env, lp), 0);
    double markowitz = 0.01;
    ASSERT_EQ(qpsplx_loop(e.env, lp, lp->qpdata->kkt, 0, 0, 0, nullptr, &markowitz, 1, method, 0, 0), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 13);
    EXPECT_EQ(ZLVgetitcnt(e.env, lp), 0);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(e.env, lp);
    std::vector<double> x(size_t(md.n)), slack(size_t(md.m)), ax(size_t(md.m), 0.0);
    ASSERT_EQ(ZLVgetx(e.env, lp, x.data(), 0, md.n - 1), 0);
    ASSERT_EQ(ZLVgetslack(e.env, lp, slack.data(), 0, md.m - 1), 0);
    for (int j = 0; j < md.n; ++j)
      for (ZLVNNZ k = md.abeg[size_t(j)]; k < md.abeg[size_t(j) + 1]; ++k)
        ax[size_t(md.aind[size_t(k)])] += md.aval[size_t(k)] * x[size_t(j)];
    for (int i = 0; i < md.m; ++i)
      EXPECT_NEAR(ax[size_t(i)] + slack[size_t(i)], md.rhs[size_t(i)], 1e-9 * (1.0 + std::fabs(md.rhs[size_t(i)])))
          << "row " << i;
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace

// A threshold carried from run to run starts the run in place of the
// parameter's and comes back as the threshold the run ended with.
TEST(QpSimplexModels, CarriedMarkowitzThresholdStartsTheRun) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  struct Case {
    double carried, used;
  } cases[] = {{0.0, 0.01}, {0.3, 0.3}, {0.9, 0.9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.carried);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "hs35");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/hs35.qps.gz").c_str(), nullptr), 0);
    double mk = c.carried;
    ASSERT_EQ(qpsplx_opt_carry(e.env, lp, nullptr, 2, 0, &mk), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    const ZLVLP *kkt = lp->qpdata->kkt;
    ASSERT_NE(kkt->qpsimplex, nullptr);
    EXPECT_DOUBLE_EQ(kkt->qpsimplex->markowitz, c.used);
    EXPECT_DOUBLE_EQ(mk, c.used);
    ZLVfreeprob(e.env, &lp);
  }
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
}

namespace {

// The codes of the informational hook, with parameter 1043 as the hook
// sees it at each.
struct HookSeen {
  std::vector<int> codes;
  std::vector<int> p1043;
};
int hook(ZLVCENVptr env, int code, void *handle) {
  auto *seen = static_cast<HookSeen *>(handle);
  seen->codes.push_back(code);
  seen->p1043.push_back(zlvparams_int_or(const_cast<ZLVENV *>(env), 1043, -1));
  return 0;
}

// The hook of the first parameter block hears the run's entry (2) and
// exit (3) with nothing else registered, and at the exit the parameters
// the run changed are back (SIMDISPLAY 0 sets 1043 to 0 for the run).
TEST(QpSimplexDriver, InformationalHookHearsEntryAndExitWithParametersBack) {
  Env e;
  const double inf = ZLV_INFBOUND;
  for (int preind : {0, 1}) {
    SCOPED_TRACE(preind);
    ZLVLP *lp = build(e.env, 2, 1, 1, {-2, -2}, {{1, 1}}, {1}, "L", {0, 0}, {inf, inf}, {{1, 0}, {0, 1}});
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
    HookSeen seen;
    ASSERT_EQ(ZLVsetprofcallbackfunc(e.env, hook, &seen), 0);
    EXPECT_EQ(qpsplx_opt(e.env, lp, nullptr, 2, 0), 0);
    ZLVsetprofcallbackfunc(e.env, nullptr, nullptr);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    ASSERT_GE(seen.codes.size(), 2u);
    EXPECT_EQ(seen.codes.front(), 2);
    EXPECT_EQ(seen.codes.back(), 3);
    EXPECT_EQ(seen.p1043.back(), 1);
    ZLVfreeprob(e.env, &lp);
  }
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
}

// A presolved form made for the primal method serves a dual run when its
// presolved problem carries a basis; without one it is made again for the
// dual method (presolve announces itself to the hook with code 4).
TEST(QpSimplexDriver, PresolvedFormWithABasisServesEitherMethod) {
  Env e;
  for (bool with_basis : {true, false}) {
    SCOPED_TRACE(with_basis);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "qafiro");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/qafiro.qps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(cache_sync_lp(e.env, lp), 0);
    ASSERT_EQ(presolve_lp(e.env, lp, 1), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ZLVLP *red = lp->presolve->presolved;
    ASSERT_NE(red, nullptr);
    if (with_basis) {
      // The slack basis of the presolved problem.
      const LpData *d = red->lpdata;
      std::vector<int32_t> cstat(size_t(d->cols) + 1), rstat(size_t(d->rows) + 1, 1);
      for (int32_t j = 0; j < d->cols; ++j) cstat[size_t(j)] = d->lb[j] > -1e20 ? 0 : d->ub[j] < 1e20 ? 2 : 3;
      ASSERT_EQ(oddutil_copybase(e.env, red, cstat.data(), rstat.data()), 0);
      ASSERT_TRUE(ouris_has_basis(red));
    }
    HookSeen seen;
    ASSERT_EQ(ZLVsetprofcallbackfunc(e.env, hook, &seen), 0);
    EXPECT_EQ(qpsplx_opt(e.env, lp, nullptr, 2, 0), 0);
    ZLVsetprofcallbackfunc(e.env, nullptr, nullptr);
    const bool presolved_again = std::find(seen.codes.begin(), seen.codes.end(), 4) != seen.codes.end();
    EXPECT_EQ(presolved_again, !with_basis);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    double obj = 0;
    ZLVgetobjval(e.env, lp, &obj);
    EXPECT_TRUE(near_optimum(obj, zelvo_test::known_optimum("qp", "qafiro"))) << obj;
    ZLVfreeprob(e.env, &lp);
  }
}

}  // namespace
