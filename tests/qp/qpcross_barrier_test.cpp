// The crossover of a QP's barrier point through ZLVhybbaropt: models of
// the QP set end with a basis at their known optimum that passes the
// optimality check made here from the model, and the QP simplex restarted
// from that basis is done at once; the starting statuses from a barrier
// point; a singular crossover start is replaced by the logical basis; the
// crossover counters answer the crossover's own counts; a stop in the
// crossover keeps the barrier point with the stop's status; a crossover
// that builds no basis leaves the QP simplex its ordinary start; a
// non-convex QP keeps the barrier's verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qp_kktcheck.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"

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

struct Text {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Text *>(h)->s += t; }
};

std::string kkt_violations(ZLVENV *env, ZLVLP *lp, double *obj) {
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
  int st = 0;
  if (ZLVsolution(env, lp, &st, obj, x.data(), pi.data(), nullptr, d.data()) != 0) return "no solution";
  return qpcheck::check(md, x, pi, d);
}

bool near_optimum(double obj, double z) { return std::fabs(obj - z) <= 1e-6 * std::max(1.0, std::fabs(z)); }

}  // namespace

TEST(QpCrossBarrier, ModelsEndWithAnOptimalBasis) {
  Env e;
  // hs35 crosses over without a move; the others push and exchange.
  for (const char *name : {"hs35", "qafiro", "cvxqp1_s"})
    for (int kind : {int('p'), int('d')})
      for (int preind : {1, 0}) {
        SCOPED_TRACE(std::string(name) + " " + char(kind) + " preind " + std::to_string(preind));
        const double z = zelvo_test::known_optimum("qp", name);
        ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
        ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(),
                                  nullptr),
                  0);
        ASSERT_EQ(ZLVhybbaropt(e.env, lp, kind), 0);
        EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
        EXPECT_GT(ZLVgetbaritcnt(e.env, lp), 0);
        EXPECT_EQ(ZLVgetmethod(e.env, lp), kind == 'p' ? 1 : 2);
        double obj = 0.0;
        EXPECT_EQ(kkt_violations(e.env, lp, &obj), "");
        EXPECT_TRUE(near_optimum(obj, z)) << obj << " vs " << z;
        const int n = ZLVgetnumcols(e.env, lp), m = ZLVgetnumrows(e.env, lp);
        std::vector<int> cstat(size_t(n) + 1), rstat(size_t(m) + 1);
        ASSERT_EQ(ZLVgetbase(e.env, lp, cstat.data(), rstat.data()), 0);
        // The QP simplex from that basis has nothing left to do.
        ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, kind == 'p' ? 1 : 2);
        ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 1);
        ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
        EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
        EXPECT_LE(ZLVgetitcnt(e.env, lp), 2);
        ASSERT_EQ(ZLVgetobjval(e.env, lp, &obj), 0);
        EXPECT_TRUE(near_optimum(obj, z)) << obj << " vs " << z;
        ZLVfreeprob(e.env, &lp);
      }
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
}

// min x0 + x1 + ½(2x0² + 2x0x1 + 4x1²) + x3 s.t. x0 + x1 + x2 <= 4 with x0 in
// [0, 10], x1 free, x2 in [1, 1], x3 in [0, 5]; a barrier point given by
// hand: x0 interior with no reduced cost (basic), x1 free (basic), x2
// fixed (at a bound), x3 at 1e-8 above its lower bound with reduced cost 1
// (at lower), the row slack 1.5 (basic, its dual 0).
TEST(QpCrossBarrier, StartingStatusesFromABarrierPoint) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "q");
  const double obj[4] = {1, 1, 0, 1}, rhs[1] = {4}, lb[4] = {0, -1e20, 1, 0}, ub[4] = {10, 1e20, 1, 5};
  const char sense[1] = {'L'};
  const int beg[4] = {0, 1, 2, 3}, cnt[4] = {1, 1, 1, 0}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, lp, 4, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qb[4] = {0, 2, 4, 4};
  const int qc[4] = {2, 2, 0, 0}, qi[4] = {0, 1, 0, 1};
  const double qv[4] = {2, 1, 1, 4};
  ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(qppreso_kkt(e.env, lp), 0);
  ZLVLP *kkt = lp->qpdata->kkt;
  const double x[4] = {1.0, 0.5, 1.0, 1e-8}, pi[1] = {0.0}, dj[4] = {0.0, 0.0, 2.0, 1.0};
  std::vector<int32_t> status(5, -1);
  ASSERT_EQ(qpcross_start_statuses(e.env, lp, kkt, x, pi, dj, status.data()), 0);
  EXPECT_EQ(status, (std::vector<int32_t>{1, 1, 0, 0, 1}));
  // Another problem's KKT problem is refused.
  ZLVLP *other = ZLVcreateprob(e.env, &st, "other");
  ASSERT_EQ(ZLVcopylp(e.env, other, 1, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  EXPECT_EQ(qpcross_start_statuses(e.env, other, kkt, x, pi, dj, status.data()), 1009);
  ZLVfreeprob(e.env, &other);
  ZLVfreeprob(e.env, &lp);
}

// min ½x0² s.t. x1 + x2 = 1, x in [0, 2], not presolved: the barrier
// leaves x1 = x2 = 0.5 with no reduced costs, and both basic make the KKT
// basis singular; the crossover takes the logical basis instead, pushes
// the superbasic columns and ends optimal without a singular-basis
// warning.
TEST(QpCrossBarrier, SingularStartTakesTheLogicalBasis) {
  Env e;
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(e.env, &st, "sing");
  const double obj[3] = {0, 0, 0}, rhs[1] = {1}, lb[3] = {0, 0, 0}, ub[3] = {2, 2, 2};
  const char sense[1] = {'E'};
  const int beg[3] = {0, 0, 1}, cnt[3] = {0, 1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qb[3] = {0, 1, 1};
  const int qc[3] = {1, 0, 0}, qi[1] = {0};
  const double qv[1] = {1};
  ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
  Text text;
  ASSERT_EQ(ZLVaddfuncdest(e.env, warning, &text, Text::collect), 0);
  for (int kind : {int('p'), int('d')}) {
    SCOPED_TRACE(char(kind));
    text.s.clear();
    ASSERT_EQ(ZLVhybbaropt(e.env, lp, kind), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    double z = 1.0;
    EXPECT_EQ(kkt_violations(e.env, lp, &z), "");
    EXPECT_NEAR(z, 0.0, 1e-9);
    EXPECT_EQ(text.s.find("Warning: Crossover terminates with a singular basis.\n"), std::string::npos) << text.s;
    EXPECT_LE(ZLVgetitcnt(e.env, lp), 2);
  }
  ZLVdelfuncdest(e.env, warning, &text, Text::collect);
  ZLVfreeprob(e.env, &lp);
}

namespace {

// The two counts of a "  Primal:  " or "  Dual  :  " summary line of the
// crossover log ("Fixed no variables." is 0, 0); false without the line.
bool summary_counts(const std::string &log, const char *label, long long *push, long long *exch) {
  const size_t at = log.rfind(label);
  if (at == std::string::npos) return false;
  const std::string rest = log.substr(at + std::string(label).size());
  if (rest.rfind("Fixed no variables.", 0) == 0) {
    *push = *exch = 0;
    return true;
  }
  return std::sscanf(rest.c_str(), "Pushed %lld, exchanged %lld.", push, exch) == 2;
}

}  // namespace

// After ZLVhybbaropt on a QP the solution record holds the four crossover
// counts the crossover reports in its log; a later QP simplex run without a
// crossover clears them. The counter queries refuse a QP simplex solution:
// 0 and 1217, in every width.
TEST(QpCrossBarrier, CountersAnswerTheCrossoverCounts) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
  Text text;
  ASSERT_EQ(ZLVaddfuncdest(e.env, results, &text, Text::collect), 0);
  // hs35 crosses over without a move; the others push and exchange.
  for (const char *name : {"hs35", "qafiro", "cvxqp1_s"})
    for (int kind : {int('p'), int('d')}) {
      SCOPED_TRACE(std::string(name) + " " + char(kind));
      text.s.clear();
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(e.env, &st, name);
      ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(),
                                nullptr),
                0);
      ASSERT_EQ(ZLVhybbaropt(e.env, lp, kind), 0);
      ASSERT_EQ(ZLVgetstat(e.env, lp), 1);
      long long pp = -1, pe = -1, dp = -1, de = -1;
      ASSERT_NE(text.s.find("\nQP crossover.\n"), std::string::npos) << text.s;
      ASSERT_TRUE(summary_counts(text.s, "  Primal:  ", &pp, &pe)) << text.s;
      ASSERT_TRUE(summary_counts(text.s, "  Dual  :  ", &dp, &de)) << text.s;
      text.s.clear();
      if (std::string(name) != "hs35") {
        EXPECT_GT(pp + pe + dp + de, 0);
      }
      const int64_t *cnt = lp->solution->lscalar;
      EXPECT_EQ(cnt[QUERY_CNT_CROSS_PPUSH], pp);
      EXPECT_EQ(cnt[QUERY_CNT_CROSS_PEXCH], pe);
      EXPECT_EQ(cnt[QUERY_CNT_CROSS_DPUSH], dp);
      EXPECT_EQ(cnt[QUERY_CNT_CROSS_DEXCH], de);
      EXPECT_EQ(text.s.find("ZELVO Error"), std::string::npos) << text.s;
      ZLVCHANNELptr errc = nullptr;
      ASSERT_EQ(ZLVgetchannels(e.env, nullptr, nullptr, &errc, nullptr), 0);
      Text err;
      ASSERT_EQ(ZLVaddfuncdest(e.env, errc, &err, Text::collect), 0);
      EXPECT_EQ(ZLVgetcrossppushcnt(e.env, lp), 0);
      EXPECT_EQ(ZLVgetcrosspexchcnt(e.env, lp), 0);
      EXPECT_EQ(ZLVSgetcrossdpushcnt(e.env, lp), 0);
      EXPECT_EQ(ZLVLgetcrossdexchcnt(e.env, lp), 0);
      EXPECT_NE(err.s.find("1217"), std::string::npos) << err.s;
      ZLVdelfuncdest(e.env, errc, &err, Text::collect);
      // The QP simplex restarted from the basis crosses nothing over.
      ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, kind == 'p' ? 1 : 2);
      ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
      cnt = lp->solution->lscalar;
      EXPECT_EQ(cnt[QUERY_CNT_CROSS_PPUSH] + cnt[QUERY_CNT_CROSS_PEXCH] + cnt[QUERY_CNT_CROSS_DPUSH] +
                    cnt[QUERY_CNT_CROSS_DEXCH],
                0);
      ZLVfreeprob(e.env, &lp);
    }
  ZLVdelfuncdest(e.env, results, &text, Text::collect);
  ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, 0);
}

namespace {

// The ticks a line "<label>... sec. (<ticks> ticks)" of the log gives, or -1.
double ticks_after(const std::string &log, const std::string &label) {
  const size_t at = log.find(label);
  if (at == std::string::npos) return -1.0;
  const size_t open = log.find('(', at);
  return open == std::string::npos ? -1.0 : std::atof(log.c_str() + open + 1);
}

int stop_in_crossover(ZLVCENVptr, void *, int wherefrom, void *) { return wherefrom == 4 ? 1 : 0; }

}  // namespace

// A stop that falls in the crossover of a QP, by the deterministic time
// limit or by the callback, ends with that stop's status (never the abort
// status for a limit), and the barrier point, on the rows and near the
// optimum, stays the solution.
TEST(QpCrossBarrier, StopInTheCrossoverKeepsTheBarrierPoint) {
  Env e;
  const std::string path = zelvo_test::data_path("qp/aug3dqp.qps.gz");
  const double z = zelvo_test::known_optimum("qp", "aug3dqp");
  // Where the crossover lies on the tick line of an unlimited run.
  double from = 0.0, span = 0.0;
  {
    ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
    Text text;
    ASSERT_EQ(ZLVaddfuncdest(e.env, results, &text, Text::collect), 0);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "aug3dqp");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVhybbaropt(e.env, lp, 'p'), 0);
    ZLVdelfuncdest(e.env, results, &text, Text::collect);
    ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
    ASSERT_EQ(ZLVgetstat(e.env, lp), 1);
    span = ticks_after(text.s, "Total crossover time = ");
    from = ticks_after(text.s, "Total time on ") - span;
    ZLVfreeprob(e.env, &lp);
    ASSERT_GT(span, 10.0) << text.s;
    ASSERT_GT(from, 0.0) << text.s;
  }
  struct Stop {
    const char *what;
    bool callback;
    int status;
  };
  for (const Stop &s : {Stop{"deterministic time limit", false, 25}, Stop{"callback", true, 13}}) {
    SCOPED_TRACE(s.what);
    if (s.callback)
      ASSERT_EQ(ZLVsetlpcallbackfunc(e.env, stop_in_crossover, nullptr), 0);
    else
      ASSERT_EQ(ZLVsetdblparam(e.env, ZLVPARAM_DetTimeLimit, from + 0.3 * span), 0);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "aug3dqp");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, path.c_str(), nullptr), 0);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(e.env, lp);
    ASSERT_EQ(ZLVhybbaropt(e.env, lp, 'p'), 0);
    ZLVsetlpcallbackfunc(e.env, nullptr, nullptr);
    ZLVsetdblparam(e.env, ZLVPARAM_DetTimeLimit, 1e75);
    EXPECT_EQ(ZLVgetstat(e.env, lp), s.status);
    EXPECT_GT(ZLVgetbaritcnt(e.env, lp), 0);
    double obj = 0.0;
    ASSERT_EQ(ZLVgetobjval(e.env, lp, &obj), 0);
    EXPECT_TRUE(near_optimum(obj, z)) << obj << " vs " << z;
    std::vector<double> x(size_t(md.n));
    ASSERT_EQ(ZLVgetx(e.env, lp, x.data(), 0, md.n - 1), 0);
    const zelvo_test::PointViolation v = zelvo_test::point_violation(md, x);
    EXPECT_LE(v.row, 1e-6) << "row " << v.row_at;
    EXPECT_LE(v.bound, 1e-6) << "column " << v.col_at;
    ZLVfreeprob(e.env, &lp);
  }
}

// A crossover that builds no basis from the barrier point warns and
// leaves the QP simplex its ordinary start; no internal code reaches the
// caller. min x0 + x1 + x2 + ½(2x0² + 2x0x1 + 4x1² + 2x1x2 + 2x2²) s.t.
// x0 + x1 + x2 <= 4, x0 in [0, 10], x1 <= 5, x2 in [0, 3], optimal at
// (0, -0.25, 0) with objective -0.125. The held point has x0 at 12 under
// a reduced cost of 1e4: x0 is left nonbasic 2 above its bound, and the
// starting basis is refused. The barrier driver hands its point to the
// same loop, so both roads meet this start. Both methods.
TEST(QpCrossBarrier, NoCrossoverBasisLeavesTheOrdinaryStart) {
  for (const int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
    ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "q");
    const double obj[3] = {1, 1, 1}, rhs[1] = {4}, lb[3] = {0, -1e20, 0}, ub[3] = {10, 5, 3};
    const char sense[1] = {'L'};
    const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
    const double val[3] = {1, 1, 1};
    ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[3] = {0, 2, 5}, qc[3] = {2, 3, 2}, qi[7] = {0, 1, 0, 1, 2, 1, 2};
    const double qv[7] = {2, 1, 1, 4, 1, 1, 2};
    ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
    const double x[3] = {12.0, -1.25, 2.0}, slack[1] = {-8.75}, pi[1] = {0.0}, dj[3] = {1e4, -4.0, 0.75};
    ASSERT_EQ(ZLVcopystart(e.env, lp, nullptr, nullptr, x, slack, dj, pi), 0);
    Text warned, said;
    ASSERT_EQ(ZLVaddfuncdest(e.env, warning, &warned, Text::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(e.env, results, &said, Text::collect), 0);
    EXPECT_EQ(ZLVqpopt(e.env, lp), 0);
    ZLVdelfuncdest(e.env, warning, &warned, Text::collect);
    ZLVdelfuncdest(e.env, results, &said, Text::collect);
    EXPECT_NE(warned.s.find("Warning: severely infeasible primal variable! Pinfeas = "), std::string::npos)
        << warned.s;
    EXPECT_EQ(said.s.find("QP crossover."), std::string::npos) << said.s;
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    double z = 0.0;
    EXPECT_EQ(kkt_violations(e.env, lp, &z), "");
    EXPECT_NEAR(z, -0.125, 1e-9);
    EXPECT_GT(ZLVgetitcnt(e.env, lp), 0);
    ZLVfreeprob(e.env, &lp);
  }
}

namespace {

// min x0 - x0^2 - x1^2 + x0 x1 / 2 over x0 + x1 <= 1.5 and the box [0, 1]^2:
// an indefinite objective with every column bounded.
void small_nonconvex_box(ZLVENV *env, ZLVLP *lp) {
  const double obj[2] = {1, 0}, rhs[1] = {1.5}, lb[2] = {0, 0}, ub[2] = {1, 1}, val[2] = {1, 1};
  const char sense[1] = {'L'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double q[4] = {-2, 0.5, 0.5, -2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, q), 0);
}

}  // namespace

// The QP simplex after a crossover presumes a convex objective: on a
// non-convex QP whose barrier run ends at a first-order point (values at
// the default target, where only the barrier's own test lets it through;
// a small boxed model under the first-order target) ZLVhybbaropt reports
// the barrier's verdict and point, never an optimum or an unbounded ray.
TEST(QpCrossBarrier, NonconvexObjectiveKeepsTheBarrierVerdict) {
  Env e;
  for (const bool from_file : {true, false})
    for (int kind : {int('p'), int('d')})
      for (int preind : {1, 0}) {
        SCOPED_TRACE(std::string(from_file ? "values" : "small box") + " " + char(kind) + " preind " +
                     std::to_string(preind));
        ZLVsetintparam(e.env, ZLV_PARAM_PREIND, preind);
        ZLVsetintparam(e.env, ZLVPARAM_OptimalityTarget, from_file ? 0 : 2);
        double obj[2] = {0, 0};
        int stat[2] = {0, 0};
        for (int road = 0; road < 2; ++road) {
          int st = 0;
          ZLVLP *lp = ZLVcreateprob(e.env, &st, "nonconvex");
          if (from_file)
            ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/values.qps.gz").c_str(), nullptr), 0);
          else
            small_nonconvex_box(e.env, lp);
          ASSERT_EQ(road == 0 ? ZLVbaropt(e.env, lp) : ZLVhybbaropt(e.env, lp, kind), 0);
          stat[road] = ZLVgetstat(e.env, lp);
          ASSERT_EQ(ZLVgetobjval(e.env, lp, &obj[road]), 0);
          if (road == 1) {
            EXPECT_EQ(ZLVgetmethod(e.env, lp), 4);
          }
          ZLVfreeprob(e.env, &lp);
        }
        EXPECT_EQ(stat[0], 24);
        EXPECT_EQ(stat[1], stat[0]);
        EXPECT_EQ(obj[1], obj[0]);
      }
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1);
  ZLVsetintparam(e.env, ZLVPARAM_OptimalityTarget, 0);
}

namespace {

// A QP of three columns and one 'L' row, with the barrier point it holds
// (no basis), its optimum and the crossover's expected move.
struct HeldPoint {
  const char *what;
  double obj[3], rhs, lb[3], ub[3], val[3];
  int qb[3], qc[3], qi[7];
  double qv[7];
  double x[3], slack, dj[3];
  double z, xopt[3];
  const char *move;
};

}  // namespace

// The QP simplex crosses a held barrier point over in the units of its
// pass, its scores taken back to the caller's units, so scaled and
// unscaled the crossover makes the same moves, and both methods end at
// the optimum. First: min x0 + x1 + x2 + ½(2x0² + 2x0x1 + 4x1² + 2x1x2 +
// 2x2²) s.t. 1000(x0 + x1 + x2) <= 4000, x0 in [0, 10], x1 <= 5, x2 fixed
// at 2, optimal at (0, -0.75, 2): the logical leads the score order and
// x1 (the one structural column scoring at least 0.001) comes after it,
// so no Q column is among the leading entries and the crash keeps the
// logical basis; the crossover exchanges the superbasic x1 into it (the
// row's scale far from 1, the fixed column out). Second: min x0 + x1 + ½(1e4 x0² + x1²) s.t.
// x0 + x1 <= 4, x0 in [0, 10], x1 in [-10, 10], optimal at (0, -1): x0 is
// 1e-4 above its bound under the reduced cost 2, a score of 5e-5 that
// leaves x0 out of the basis (taken in the pass's units it would be 0.5
// and x0 basic); the crossover pushes x0 to its bound.
TEST(QpCrossBarrier, HeldBarrierPointIsCrossedOverInTheUnitsOfThePass) {
  const HeldPoint cases[] = {
      {"scaled row, fixed column",
       {1, 1, 1}, 4000, {0, -1e20, 2}, {10, 5, 2}, {1000, 1000, 1000},
       {0, 2, 5}, {2, 3, 2}, {0, 1, 0, 1, 2, 1, 2}, {2, 1, 1, 4, 1, 1, 2},
       {0.0, -1.25, 2.0}, 3250, {-0.25, -4.0, 0.75},
       4.875, {0.0, -0.75, 2.0}, "  Primal:  Pushed 0, exchanged 1."},
      {"large diagonal near its bound",
       {1, 1, 0}, 4, {0, -10, 0}, {10, 10, 0}, {1, 1, 1},
       {0, 1, 2}, {1, 1, 0}, {0, 1}, {1e4, 1},
       {1e-4, -1.0, 0.0}, 4.9999, {2.0, 0.0, 0.0},
       -0.5, {0.0, -1.0, 0.0}, "  Primal:  Pushed 1, exchanged 0."},
  };
  for (const HeldPoint &h : cases)
    for (const int method : {1, 2}) {
      std::string moves[2];
      for (const int scale : {0, -1}) {
        SCOPED_TRACE(std::string(h.what) + ", method " + std::to_string(method) + " scaling " +
                     std::to_string(scale));
        Env e;
        ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
        ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, scale);
        ZLVsetintparam(e.env, ZLV_PARAM_QPMETHOD, method);
        ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 1);
        ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
        ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, "q");
        const char sense[1] = {'L'};
        const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
        ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 1, 1, h.obj, &h.rhs, sense, beg, cnt, ind, h.val, h.lb, h.ub, nullptr), 0);
        ASSERT_EQ(ZLVcopyquad(e.env, lp, h.qb, h.qc, h.qi, h.qv), 0);
        const double pi[1] = {0.0};
        ASSERT_EQ(ZLVcopystart(e.env, lp, nullptr, nullptr, h.x, &h.slack, h.dj, pi), 0);
        Text said;
        ASSERT_EQ(ZLVaddfuncdest(e.env, results, &said, Text::collect), 0);
        ASSERT_EQ(ZLVqpopt(e.env, lp), 0);
        ZLVdelfuncdest(e.env, results, &said, Text::collect);
        const size_t at = said.s.find("\nQP crossover.\n");
        ASSERT_NE(at, std::string::npos) << said.s;
        moves[scale == 0 ? 0 : 1] = said.s.substr(at, said.s.find("\n\n", at + 1) - at);
        EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
        double z = 0.0;
        EXPECT_EQ(kkt_violations(e.env, lp, &z), "");
        EXPECT_NEAR(z, h.z, 1e-9);
        std::vector<double> xs(3);
        ASSERT_EQ(ZLVgetx(e.env, lp, xs.data(), 0, 2), 0);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(xs[j], h.xopt[j], 1e-9) << "column " << j;
        ZLVfreeprob(e.env, &lp);
      }
      SCOPED_TRACE(std::string(h.what) + ", method " + std::to_string(method));
      EXPECT_EQ(moves[0], moves[1]);
      EXPECT_NE(moves[0].find(h.move), std::string::npos) << moves[0];
    }
}
