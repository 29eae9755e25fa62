// The dual form of the presolved problem: the decision on its shape, the
// dual built from the presolved LP (bound columns, senses, names) and the
// solution of the original problem recovered through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Log;
using presolve_test::Model;

class DualForm : public presolve_test::LoggedFixture {
 protected:
  void SetUp() override {
    LoggedFixture::SetUp();
  }
  double direct(const Model &m, int objsen) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "direct");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVchgobjsen(env, q, objsen), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    EXPECT_EQ(ZLVgetstat(env, q), 1);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    ZLVfreeprob(env, &q);
    return z;
  }
};

// Dense rows leave presolve nothing to remove, so the presolved problem is
// the dual of the whole model.
TEST_F(DualForm, FormedDualKeepsTheOptimum) {
  const std::vector<std::vector<double>> rows = {
      {1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}};
  struct C {
    const char *what;
    std::vector<double> lb, ub;
    std::string sense;
  };
  const std::vector<C> cases = {
      {"nonnegative columns", {0, 0, 0, 0}, {INF, INF, INF, INF}, "LGL"},
      {"boxed and shifted columns", {2, 0, -1, 0}, {5, 4, 3, INF}, "LLG"},
      {"free and nonpositive columns", {-INF, 0, -INF, 0}, {INF, 6, 0, 6}, "LGE"},
      {"a column fixed at 0", {0, 0, 0, 0}, {6, 0, 6, 6}, "LLL"},
  };
  for (const C &c : cases)
    for (int objsen : {1, -1}) {
      SCOPED_TRACE(std::string(c.what) + (objsen > 0 ? " min" : " max"));
      const Model m{c.lb, c.ub, {1, -2, 1.5, -1}, rows, c.sense, {12, 1, 10}};
      Model run = m;
      if (objsen < 0)
        for (double &v : run.obj) v = -v;
      const double want = direct(run, objsen);
      ASSERT_EQ(presolve_test::load(env, lp, run), 0);
      ASSERT_EQ(ZLVchgobjsen(env, lp, objsen), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
      log.text.clear();
      ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
      ASSERT_NE(lp->presolve, nullptr);
      EXPECT_EQ(lp->presolve->dual_mode, 1);
      ZLVCLPptr red = nullptr;
      ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
      // A model presolve removes entirely has no dual to form.
      if (red != nullptr) {
        EXPECT_EQ(ZLVgetobjsen(env, red), -objsen);
        EXPECT_LE(ZLVgetnumrows(env, red), 4) << "one dual row per presolved column";
        int prestat = 0;
        EXPECT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 1119);
        int s = 0;
        ZLVLP *q = ZLVcloneprob(env, red, &s);
        EXPECT_EQ(ZLVdualopt(env, q), 0);
        EXPECT_EQ(ZLVgetstat(env, q), 1);
        double z = NAN;
        EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
        ZLVfreeprob(env, &q);
        EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
      }
      // Through the optimiser: the postsolved primal meets the model.
      ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
      ASSERT_EQ(ZLVprimopt(env, lp), 0);
      ASSERT_EQ(ZLVgetstat(env, lp), 1);
      std::vector<double> x(4);
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 3), 0);
      double obj = 0;
      for (int j = 0; j < 4; ++j) {
        EXPECT_GE(x[size_t(j)], run.lb[size_t(j)] - 1e-7);
        EXPECT_LE(x[size_t(j)], run.ub[size_t(j)] + 1e-7);
        obj += run.obj[size_t(j)] * x[size_t(j)];
      }
      for (size_t i = 0; i < rows.size(); ++i) {
        double a = 0;
        for (int j = 0; j < 4; ++j) a += rows[i][size_t(j)] * x[size_t(j)];
        if (run.sense[i] == 'L') {
          EXPECT_LE(a, run.rhs[i] + 1e-7) << i;
        } else if (run.sense[i] == 'G') {
          EXPECT_GE(a, run.rhs[i] - 1e-7) << i;
        } else {
          EXPECT_NEAR(a, run.rhs[i], 1e-7) << i;
        }
      }
      EXPECT_NEAR(obj, want, 1e-7 * (1 + std::fabs(want)));
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 0), 0);
    }
}

// Bound columns: "z" for a nonzero finite lower bound, "w" for a finite
// upper bound (or a lower bound of 0 with an upper one), numbered by the
// presolved column; row senses follow the bounds.
TEST_F(DualForm, BoundColumnsAndSenses) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  // Named rows name the dual's first columns.
  const int rows_idx[3] = {0, 1, 2};
  char r1[] = "r1", r2[] = "r2", r3[] = "r3";
  char *rnames[3] = {r1, r2, r3};
  ASSERT_EQ(ZLVchgrowname(env, lp, 3, rows_idx, rnames), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const int rows = ZLVgetnumrows(env, red), cols = ZLVgetnumcols(env, red);
  ASSERT_EQ(rows, 4);
  // Three row columns, then w2 (x3 fixed at 0), z3 and w3 (x4 in [2, 5]).
  ASSERT_EQ(cols, 6);
  std::vector<char> sense(4);
  ASSERT_EQ(ZLVgetsense(env, red, sense.data(), 0, 3), 0);
  EXPECT_EQ(std::string(sense.begin(), sense.end()), "LELE");
  std::vector<std::string> names;
  for (int k = 0; k < cols; ++k) {
    char buf[32] = {};
    int surplus = 0;
    char *p[1] = {nullptr};
    ASSERT_EQ(ZLVgetcolname(env, red, p, buf, sizeof buf, &surplus, k, k), 0);
    names.push_back(p[0] != nullptr ? p[0] : "");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"r1", "r2", "r3", "w2", "z3", "w3"}));
  std::vector<double> obj(6);
  ASSERT_EQ(ZLVgetobj(env, red, obj.data(), 0, 5), 0);
  EXPECT_EQ(obj[3], 0.0);
  EXPECT_EQ(obj[4], 2.0);
  EXPECT_EQ(obj[5], -5.0);
  EXPECT_EQ(ZLVgetobjsen(env, red), -1);
}

// Each allocation of a presolve that forms the dual (named rows, bound
// columns) failing in turn: the presolve answers 1001 without a presolved
// problem, or, where the failing allocation was one it can do without,
// forms the same dual; freeing the presolve leaves no block behind.
TEST_F(DualForm, FailedAllocationsAreReportedAndFreed) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const int rows_idx[3] = {0, 1, 2};
  char r1[] = "r1", r2[] = "r2", r3[] = "r3";
  char *rnames[3] = {r1, r2, r3};
  ASSERT_EQ(ZLVchgrowname(env, lp, 3, rows_idx, rnames), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1043, 0), 0);
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  int64_t refused = 0;
  for (int64_t k = 1; k < 5000; ++k) {
    SCOPED_TRACE(k);
    e->allocator = fa.get();
    const int64_t f0 = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = ZLVpresolve(env, lp, 2);
    const bool failed = fa.failures() > f0;
    fa.set_fail_at(0);
    ZLVCLPptr red = nullptr;
    ZLVgetredlp(env, lp, &red);
    if (s == 0) {
      ASSERT_NE(red, nullptr);
      EXPECT_EQ(ZLVgetnumrows(env, red), 4);
      EXPECT_EQ(ZLVgetnumcols(env, red), 6);
      EXPECT_EQ(ZLVgetobjsen(env, red), -1);
    } else {
      EXPECT_EQ(s, 1001);
      EXPECT_EQ(red, nullptr);
      ++refused;
    }
    ZLVfreepresolve(env, lp);
    e->allocator = own;
    EXPECT_EQ(fa.live(), 0);
    if (!failed) break;
  }
  EXPECT_GT(refused, 10);
}

// The simplex rule: at least 5000 live rows and a quarter of them no fewer
// than the live columns.
TEST(DualDecision, SimplexRuleOnTheShape) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVENV *e = env->inner != nullptr ? env->inner : env;
  Log log;
  ZLVCHANNELptr results = nullptr, w = nullptr, er = nullptr, l = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &w, &er, &l), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, Log::take), 0);
  struct C {
    int32_t mode, rows, cols, want;
  };
  const std::vector<C> cases = {
      {1, 20000, 5000, 1}, {1, 20000, 5001, -1}, {1, 4999, 10, -1}, {4, 20000, 10, -1}};
  for (const C &c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    std::vector<int32_t> rc(size_t(c.rows), 3), cc(size_t(c.cols), 2);
    std::vector<double> rhs(size_t(c.rows), 1.0);
    PresolveState ps{};
    ps.mode = c.mode;
    ps.nrows = c.rows;
    ps.ncols = c.cols;
    ps.row_count = rc.data();
    ps.col_count0 = cc.data();
    ps.rhs = rhs.data();
    log.text.clear();
    EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
    EXPECT_EQ(ps.dual_mode, c.want);
    EXPECT_EQ(log.text, c.want == 1 ? "DUAL formed by presolve\n" : "");
  }
  // The dual simplex with dynamic rows looks at the first row with a
  // nonzero right-hand side: none means no dual.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, 1), 0);
  std::vector<int32_t> rc(20000, 3000), cc(5000, 2);
  std::vector<double> rhs(20000, 0.0);
  PresolveState ps{};
  ps.mode = 2;
  ps.nrows = 20000;
  ps.ncols = 5000;
  ps.row_count = rc.data();
  ps.col_count0 = cc.data();
  ps.rhs = rhs.data();
  EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
  EXPECT_EQ(ps.dual_mode, -1);
  rhs[7] = 1.0;
  EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
  EXPECT_EQ(ps.dual_mode, 1);
  ZLVdelfuncdest(env, results, &log, Log::take);
  ZLVcloseZELVO(&env);
}

}  // namespace
