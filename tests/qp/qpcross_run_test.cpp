// The crossover from a barrier point on the KKT problem of a QP: models of
// the QP set and generated convex QPs end with a complementary basis from
// which the QP simplex has little or nothing left to do; on a small QP
// with a barrier point given by hand, the starting basis, the pushes that
// remove its superbasic entries, the messages and the placement of
// nonbasic values outside their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qp_generate.h"
#include "qp_kktcheck.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/simplex/build.h"

namespace {

constexpr double kInf = 1e20;

struct Text {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Text *>(h)->s += t; }
};

struct Env {
  ZLVENV *env = nullptr;
  Text results, warning;
  ZLVCHANNELptr rc = nullptr, wc = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
    ZLVCHANNELptr error = nullptr, log = nullptr;
    ZLVgetchannels(env, &rc, &wc, &error, &log);
    ZLVaddfuncdest(env, rc, &results, Text::collect);
    ZLVaddfuncdest(env, wc, &warning, Text::collect);
  }
  ~Env() {
    ZLVdelfuncdest(env, rc, &results, Text::collect);
    ZLVdelfuncdest(env, wc, &warning, Text::collect);
    ZLVcloseZELVO(&env);
  }
  void clear() {
    results.s.clear();
    warning.s.clear();
  }
};

std::string kkt_violations(ZLVENV *env, ZLVLP *lp, double *obj) {
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
  int st = 0;
  if (ZLVsolution(env, lp, &st, obj, x.data(), pi.data(), nullptr, d.data()) != 0) return "no solution";
  return qpcheck::check(md, x, pi, d);
}

}  // namespace

// The crossover itself removes the superbasic entries: the QP simplex run
// after it takes far fewer iterations than from its ordinary start (11,
// 78, 142 and 858 on these models before the crossover existed).
TEST(QpCrossRun, ModelsCrossOverToAnOptimalBasis) {
  Env e;
  struct Case {
    const char *name;
    int max_iterations;
  };
  for (const Case &k : {Case{"qafiro", 2}, Case{"qshare2b", 40}, Case{"qadlittl", 40}, Case{"qgfrdxpn", 250}}) {
    SCOPED_TRACE(k.name);
    e.clear();
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, k.name);
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path(std::string("qp/") + k.name + ".qps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVhybbaropt(e.env, lp, 'p'), 0);
    EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
    EXPECT_LE(ZLVgetitcnt(e.env, lp), k.max_iterations);
    double obj = 0.0;
    EXPECT_EQ(kkt_violations(e.env, lp, &obj), "");
    const double z = zelvo_test::known_optimum("qp", k.name);
    EXPECT_NEAR(obj, z, 1e-6 * std::max(1.0, std::fabs(z)));
    EXPECT_NE(e.results.s.find("\nQP crossover.\n"), std::string::npos);
    EXPECT_NE(e.results.s.find("  Primal:  Pushed "), std::string::npos) << e.results.s;
    EXPECT_EQ(e.warning.s.find("singular basis"), std::string::npos) << e.warning.s;
    ZLVfreeprob(e.env, &lp);
  }
}

// Generated convex QPs of every row sense and column kind, minimised and
// maximised, by both crossover methods: optimal by the test's own check.
TEST(QpCrossRun, GeneratedQpsEndOptimal) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  for (unsigned seed = 1; seed <= 6; ++seed)
    for (int sense : {1, -1})
      for (int kind : {int('p'), int('d')}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " sense " + std::to_string(sense) + " " + char(kind));
        int st = 0;
        ZLVLP *lp = ZLVcreateprob(e.env, &st, "gen");
        ASSERT_EQ(qpgen::load(e.env, lp, 12 + 3 * int(seed), 6 + int(seed), sense, seed), 0);
        ASSERT_EQ(ZLVhybbaropt(e.env, lp, kind), 0);
        EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
        double obj = 0.0;
        EXPECT_EQ(kkt_violations(e.env, lp, &obj), "");
        ZLVfreeprob(e.env, &lp);
      }
}

namespace {

// min x0 + x1 + ½(2x0² + 2x0x1 + 4x1²) s.t. x0 + x1 <= 4, x0 in [0, 10],
// x1 <= 5: optimal at x = (0, -0.25) with d0 = 0.75. KKT variables x0, x1,
// the logical (P = 3), the row dual 3, the reduced costs 4, 5, 6.
class QpCrossSmall : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    lp = ZLVcreateprob(e.env, &status, "q");
    const double obj[2] = {1, 1}, rhs[1] = {4}, lb[2] = {0, -kInf}, ub[2] = {10, 5};
    const char sense[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(e.env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[2] = {0, 2}, qc[2] = {2, 2}, qi[4] = {0, 1, 0, 1};
    const double qv[4] = {2, 1, 1, 4};
    ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
    ASSERT_EQ(qppreso_kkt(e.env, lp), 0);
    kkt = lp->qpdata->kkt;
  }
  void TearDown() override { ZLVfreeprob(e.env, &lp); }
  double basic(int32_t v) const {
    const int32_t p = build_position_map(kkt)[v];
    return p >= 0 ? solution_basicval(kkt->solution)[p] : std::nan("");
  }
  Env e;
  ZLVLP *lp = nullptr;
  ZLVLP *kkt = nullptr;
};

}  // namespace

// x0 = 0.0003 scores its distance over its reduced cost 1.35 below 0.001:
// the basis is x1 and the logical, x0 stays superbasic, and so does the
// reduced cost 0.3 of the basic x1. The crossover pushes both out and ends
// at the optimum.
TEST_F(QpCrossSmall, SuperbasicEntriesArePushedToTheOptimum) {
  const double x[2] = {0.0003, -0.25}, pi[1] = {0.0}, dj[2] = {1.35, 0.3};
  ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, x, pi, dj), 0);
  const int32_t *stat = kkt->solution->icol;
  EXPECT_EQ(stat[0], 3);
  EXPECT_EQ(stat[1], 1);
  EXPECT_EQ(stat[2], 1);
  EXPECT_EQ(kkt->solution->plist.count, 2);
  e.clear();
  int32_t aborted = -1;
  QpCrossCounts counts{};
  ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, &counts), 0);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(stat[0], 0);
  EXPECT_EQ(stat[1], 1);
  EXPECT_NEAR(basic(1), -0.25, 1e-9);
  EXPECT_NEAR(basic(4), 0.75, 1e-9);
  EXPECT_NE(stat[5], 1);  // the reduced cost of x1 left at 0
  EXPECT_EQ(counts.primal_push + counts.primal_exchange, 1);
  EXPECT_EQ(counts.dual_push + counts.dual_exchange, 1);
  EXPECT_EQ(kkt->solution->plist.count, 0);
  EXPECT_NE(e.results.s.find("\nQP crossover.\n  Primal and Dual:  Fixing 2 variables.\n"), std::string::npos)
      << e.results.s;
  // Nothing left: the two "no variables" lines.
  e.clear();
  ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, nullptr), 0);
  EXPECT_EQ(e.results.s, "\nQP crossover.\n  Primal:  Fixed no variables.\n  Dual  :  Fixed no variables.\n");
}

// The scores (distance inside the bounds over the reduced cost) choose the
// basis: x1 (5.25 / 0.3), the logical (3.95, no dual) and x0 (0.3 / 1.35)
// all score above 0.001, so two structural columns count, but the
// candidates are the Q columns among the first two entries of the score
// order: x1 alone, basic with the logical. x0 stays superbasic (not basic,
// as taking both structural columns would make it), and so does the
// reduced cost of x1; the crossover removes both and ends at the optimum
// x = (0, -0.25).
TEST_F(QpCrossSmall, CandidatesComeFromTheLeadingEntriesOfTheScoreOrder) {
  const double x[2] = {0.3, -0.25}, pi[1] = {0.0}, dj[2] = {1.35, 0.3};
  ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, x, pi, dj), 0);
  const int32_t *stat = kkt->solution->icol;
  EXPECT_EQ(stat[0], 3);
  EXPECT_EQ(stat[1], 1);
  EXPECT_EQ(stat[2], 1);
  EXPECT_EQ(stat[4], 1);
  EXPECT_EQ(stat[5], 3);
  EXPECT_EQ(kkt->solution->plist.count, 2);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  int32_t aborted = -1;
  ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, nullptr), 0);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(kkt->solution->plist.count, 0);
  EXPECT_EQ(stat[0], 0);
  EXPECT_NEAR(basic(1), -0.25, 1e-9);
  EXPECT_NEAR(basic(4), 0.75, 1e-9);
}

// A nonbasic barrier value (x0, whose large reduced cost keeps it out of
// the basis) outside its bounds by less than 1 is placed at the violated
// bound; by 1 or more the basis is refused with 9022 and two warnings.
TEST_F(QpCrossSmall, NonbasicValuesOutsideTheirBounds) {
  const double pi[1] = {0.0}, dj[2] = {3000.0, 0.0};
  const double near[2] = {-0.5, -0.25};
  ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, near, pi, dj), 0);
  EXPECT_EQ(kkt->solution->icol[0], 0);
  e.clear();
  const double far[2] = {-1.5, -0.25};
  EXPECT_EQ(qpbuild_basis(e.env, lp, kkt, far, pi, dj), 9022);
  EXPECT_NE(e.warning.s.find("Warning: severely infeasible primal variable! Pinfeas =   1.500e+00\n"),
            std::string::npos)
      << e.warning.s;
  e.clear();
  // A node's copy of the QP is refused without the warnings.
  const int32_t type = lp->probtype;
  lp->probtype = ZLV_PROB_NODEQP;
  EXPECT_EQ(qpbuild_basis(e.env, lp, kkt, far, pi, dj), 9022);
  lp->probtype = type;
  EXPECT_EQ(e.warning.s, "");
}

// d0 of the basis comes out at -0.25 against x0 at its lower bound: the
// starting basis absorbs it by shifting the stationarity right-hand side
// of x0, counted as a shift. The crossover puts back every working bound and right-hand side,
// those of the logical and of the reduced costs included.
TEST_F(QpCrossSmall, ShiftsAreUndoneForEveryVariable) {
  const double x[2] = {0.0, -1.25}, pi[1] = {0.0}, dj[2] = {-0.25, -4.0};
  ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, x, pi, dj), 0);
  const LpData *d = kkt->lpdata;
  QpSimplexState *st = kkt->qpsimplex;
  const int32_t m = 1;
  EXPECT_NEAR(st->wrhs[m + 0] - d->rhs[m + 0], 0.25, 1e-12);
  EXPECT_NEAR(basic(4), 0.0, 1e-9);
  EXPECT_GT(st->perturb.shifts, 0);  // the visited reduced costs count as shifts
  // Shifts of the kinds a crossover step may make on the other variables.
  st->wlb[2] -= 0.5;
  st->wub[6] += 0.5;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  int32_t aborted = 0;
  ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, nullptr), 0);
  for (int32_t j = 0; j < d->cols; ++j) {
    EXPECT_EQ(st->wlb[j], d->lb[j]) << j;
    EXPECT_EQ(st->wub[j], d->ub[j]) << j;
  }
  for (int32_t i = 0; i < d->rows; ++i) EXPECT_EQ(st->wrhs[i], d->rhs[i]) << i;
}

namespace {

struct Calls {
  int count = 0;
  int wherefrom = -1;
  int answer = 0;
  static int cb(const ZLVENV *, void *, int wherefrom, void *h) {
    auto *c = static_cast<Calls *>(h);
    c->count += 1;
    c->wherefrom = wherefrom;
    return c->answer;
  }
};

}  // namespace

// The legacy callback sees the crossover with where-from 4, once for the
// two entries (before the last); a nonzero answer stops the crossover with
// status 13 and the aborted flag, and the last entry (the reduced cost of
// x1) stays superbasic.
TEST_F(QpCrossSmall, CallbackSeesAndStopsTheCrossover) {
  const double x[2] = {0.0003, -0.25}, pi[1] = {0.0}, dj[2] = {1.35, 0.3};
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    Calls calls;
    calls.answer = answer;
    ASSERT_EQ(ZLVsetlpcallbackfunc(e.env, Calls::cb, &calls), 0);
    ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, x, pi, dj), 0);
    int32_t aborted = -1;
    ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, nullptr), 0);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.wherefrom, 4);
    EXPECT_EQ(aborted, answer);
    if (answer != 0) {
      EXPECT_EQ(kkt->solstat, 13);
      EXPECT_EQ(kkt->solution->icol[5], 3);
      EXPECT_EQ(kkt->solution->plist.count, 1);
    } else {
      EXPECT_EQ(kkt->solution->plist.count, 0);
    }
    EXPECT_EQ(kkt->solution->icol[0], 0);
  }
  ZLVsetlpcallbackfunc(e.env, nullptr, nullptr);
}


// min ½x0² - 3x0 s.t. x0 + x1 = 6, x2 = 2, 0 <= x <= 100, at the barrier
// point x = (3, 3, 2) with zero duals. One quadratic column for two rows:
// the crash path. x0 and x1 (score 3) are its candidates but share one
// column; x1 is refused and the walk of the score order puts x2 on the row
// nobody covers, so the basis is x0 and x2 with x1 superbasic, not x0 and
// the equality logical of the second row.
TEST(QpCrossCrash, RefusedCandidateMakesRoomForTheNextColumnInScoreOrder) {
  Env e;
  int status = -1;
  ZLVLP *lp = ZLVcreateprob(e.env, &status, "crash");
  const double obj[3] = {-3, 0, 0}, rhs[2] = {6, 2}, lb[3] = {0, 0, 0}, ub[3] = {100, 100, 100};
  const char sense[2] = {'E', 'E'};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 1};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const int qb[3] = {0, 1, 1}, qc[3] = {1, 0, 0}, qi[1] = {0};
  const double qv[1] = {1};
  ASSERT_EQ(ZLVcopyquad(e.env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(qppreso_kkt(e.env, lp), 0);
  ZLVLP *kkt = lp->qpdata->kkt;
  const double x[3] = {3, 3, 2}, pi[2] = {0, 0}, dj[3] = {0, 0, 0};
  ASSERT_EQ(qpbuild_basis(e.env, lp, kkt, x, pi, dj), 0);
  const int32_t *stat = kkt->solution->icol;
  EXPECT_EQ(stat[0], 1);
  EXPECT_EQ(stat[2], 1);
  EXPECT_EQ(stat[1], 3);
  EXPECT_NE(stat[3], 1);
  EXPECT_NE(stat[4], 1);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  int32_t aborted = -1;
  ASSERT_EQ(qpcross_run(e.env, kkt, &aborted, nullptr), 0);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(kkt->solution->plist.count, 0);
  ZLVfreeprob(e.env, &lp);
}

// gouldqp3 by the barrier and the primal crossover: the first phase shifts
// costs at random. A run stopped at an iteration limit reports a point of
// the KKT rows (stationarity holds; bounds and signs may not yet), and the
// run to the end an optimum passing the whole check: before the shifts
// were taken back and the values recomputed, stationarity of column 175
// was off by 7.6e-3 at every limit and at the reported optimum.
TEST(QpCrossRun, ReportedPointsSolveTheKktRows) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  for (int itlim : {0, 1, 2, -1}) {
    SCOPED_TRACE(itlim);
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(e.env, &st, "gouldqp3");
    ASSERT_EQ(ZLVreadcopyprob(e.env, lp, zelvo_test::data_path("qp/gouldqp3.qps.gz").c_str(), nullptr), 0);
    ZLVsetlongparam(e.env, ZLV_PARAM_ITLIM, itlim >= 0 ? itlim : 9223372036800000000LL);
    ASSERT_EQ(ZLVhybbaropt(e.env, lp, 'p'), 0);
    double obj = 0.0;
    const std::string v = kkt_violations(e.env, lp, &obj);
    // The barrier's point can leave the crossover fewer pivots than a
    // limit allows: such a run ends optimal and is checked as one.
    const int stat = ZLVgetstat(e.env, lp);
    if (itlim == 0) {
      EXPECT_EQ(stat, 10);
    }
    if (itlim >= 0 && stat == 10) {
      EXPECT_EQ(v.find("stationarity"), std::string::npos) << v;
    } else {
      EXPECT_EQ(ZLVgetstat(e.env, lp), 1);
      EXPECT_EQ(v, "");
      const double z = zelvo_test::known_optimum("qp", "gouldqp3");
      EXPECT_NEAR(obj, z, 1e-6 * std::max(1.0, std::fabs(z)));
    }
    ZLVfreeprob(e.env, &lp);
  }
}
