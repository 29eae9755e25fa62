// Fractional integer columns of an LP solution, their collection into the
// worker context, and row slacks of a point.
#include <cmath>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class InfeasTest : public MipTest {
 protected:
  // Column j alone in row j, fixed there to 0.5 by an equality, bounds
  // [0, ub[j]], unscaled; solved so every column is basic. The basic values
  // are then replaced by v.
  void solve_with_values(const std::vector<double> &v, const std::vector<double> &ub) {
    const int n = int(v.size());
    std::vector<double> obj(v.size(), 1.0), rhs(v.size(), 0.5), lb(v.size(), 0.0), val(v.size(), 1.0);
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt(v.size(), 1), ind;
    std::vector<char> sense(v.size(), 'E');
    for (int j = 0; j < n; ++j) {
      beg.push_back(j);
      ind.push_back(j);
    }
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCAIND, -1), 0);
    ASSERT_EQ(ZLVcopylp(handle, lp, n, n, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    SolutionRecord *r = lp->solution;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(lp->lpdata->act_colscale, nullptr);
    for (int p = 0; p < n; ++p) {
      const int j = solution_head(r)[p];
      ASSERT_TRUE(j >= 0 && j < n) << "position " << p << " not structural";
      solution_basicval(r)[p] = v[size_t(j)];
    }
  }
  // Turns the solution into one without a basis head: the primal values x.
  void as_primal(std::vector<double> &x) {
    saved_x = lp->solution->x;
    saved_method = lp->solution->method;
    lp->solution->x = x.data();
    lp->solution->method = 4;
  }
  void TearDown() override {
    if (lp != nullptr && lp->solution != nullptr && saved_method != 0) {
      lp->solution->x = saved_x;
      lp->solution->method = saved_method;
    }
    MipTest::TearDown();
  }
  double *saved_x = nullptr;
  int32_t saved_method = 0;
};

TEST_F(InfeasTest, FractionalityTestOverTypesTolerancesAndBounds) {
  struct Case {
    char type;
    double value, tol, ub;
    int bounds;
    bool fractional;
    double f;
  } cases[] = {
      {'B', 0.999995, 1e-5, 1, 0, false, 0},
      {'B', 0.99998, 1e-5, 1, 0, true, 0.99998},
      {'I', 1e12 + 0.0004, 1e-10, 1e13, 0, false, 0},  // relative floor
      {'B', 1e12 + 0.0004, 1e-10, 1e13, 0, true, 0.0003662109375},
      {'I', 1e12 + 0.001, 1e-10, 1e13, 0, true, 0.0009765625},
      {'B', 1.2, 1e-6, 1, 1, false, 0},  // outside its bounds
      {'B', 1.2, 1e-6, 1, 0, true, 1.2 - 1.0},
      {'I', 0.3, 0.0, 10, 0, true, 0.3},  // tolerance 0 still tests
      // Within 1e-10 of an integer branching cannot split the value: it is
      // integral under any smaller tolerance.
      {'I', 3 - 2e-11, 0.0, 10, 0, false, 0},
      {'B', 1 - 2e-11, 1e-12, 1, 0, false, 0},
      {'I', 3 - 1e-9, 0.0, 10, 0, true, (3 - 1e-9) - 2.0},
      // Beyond an integral bound by LP noise: at the bound.
      {'I', 3 + 1e-8, 0.0, 3, 0, false, 0},
      {'I', 3 + 1e-8, 0.0, 10, 0, true, (3 + 1e-8) - 3.0},
      {'C', 0.5, 1e-6, 1, 0, false, 0},
      {'S', 0.5, 1e-6, 1, 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.value) + " bounds " + std::to_string(c.bounds));
    TearDown();
    SetUp();
    solve_with_values({c.value}, {c.ub});
    const char ctype[] = {c.type, 0};
    int32_t count = -1, idx = -1;
    double sum = -1, f = -1;
    EXPECT_EQ(mipbb_fractionals(env, lp, ctype, c.bounds, &count, &sum, c.tol, &idx, &f), c.fractional ? 1 : 0);
    EXPECT_EQ(count, c.fractional ? 1 : 0);
    if (c.fractional) {
      EXPECT_EQ(idx, 0);
      EXPECT_DOUBLE_EQ(f, c.f);
      EXPECT_NEAR(sum, std::min(c.f, 1 - c.f), 1e-15);
    } else {
      EXPECT_EQ(sum, 0.0);
    }
  }
}

TEST_F(InfeasTest, CandidatesAreBasisPositionsOrColumnIndices) {
  const std::vector<double> v = {0.5, 2.0, 0.75, 3.25};
  solve_with_values(v, {10, 10, 10, 10});
  const char ctype[] = "IBBI";
  std::vector<int32_t> cand(4, -1);
  std::vector<double> vals(4, -1);
  std::vector<double> x(v);
  MipWorkerContext w{};
  w.ntypes = 4;
  w.typeints = cand.data();
  w.typework[0] = vals.data();
  w.x = x.data();
  w.int_tol = 1e-6;
  w.user58 = 7;
  mipbb_collect_intinfeas(env, lp, &w, ctype, nullptr, nullptr, 0);
  EXPECT_EQ(w.zero52, 3);
  EXPECT_EQ(w.node_ninf, 3);
  EXPECT_EQ(w.user54[0], 3);
  EXPECT_EQ(w.user54[1], 0);
  EXPECT_EQ(w.zero56, 0);
  EXPECT_DOUBLE_EQ(w.node_suminf, 0.5 + 0.25 + 0.25);
  EXPECT_EQ(w.user58, 0.0);
  const int32_t *head = solution_head(lp->solution);
  std::vector<int32_t> cols;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(cand[size_t(k)] >= 0 && cand[size_t(k)] < 4);
    const int32_t j = head[cand[size_t(k)]];
    cols.push_back(j);
    EXPECT_DOUBLE_EQ(vals[size_t(k)], v[size_t(j)] - std::floor(v[size_t(j)]));
  }
  std::sort(cols.begin(), cols.end());
  EXPECT_EQ(cols, (std::vector<int32_t>{0, 2, 3}));

  // The same point as primal values only: candidates are the columns in order.
  std::vector<double> primal = {0.5, 2.0, 0.75, 3.25};
  as_primal(primal);
  mipbb_collect_intinfeas(env, lp, &w, ctype, nullptr, nullptr, 0);
  EXPECT_EQ(w.node_ninf, 3);
  EXPECT_EQ(std::vector<int32_t>(cand.begin(), cand.begin() + 3), (std::vector<int32_t>{0, 2, 3}));
  // Without candidate arrays only the summary is filled.
  w.typeints = nullptr;
  w.typework[0] = nullptr;
  mipbb_collect_intinfeas(env, lp, &w, ctype, nullptr, nullptr, 0);
  EXPECT_EQ(w.node_ninf, 3);
}

TEST_F(InfeasTest, CountAddsViolatedSetsAndFallsBackToTheStoredTotal) {
  // Columns 0 and 1 fractional integers; set {2, 3} of type 1 has two nonzeros.
  const std::vector<double> v = {0.5, 1.5, 0.4, 0.6};
  solve_with_values(v, {10, 10, 10, 10});
  const char ctype[] = "IICC";
  std::vector<double> x(v);
  MipWorkerContext w{};
  w.x = x.data();
  MipRunContext run{};
  run.worker = &w;
  char types[] = "1";
  int64_t begins[] = {0, 2};
  int32_t members[] = {2, 3};
  double weights[] = {1, 2};
  SosData sos{1, types, begins, members, weights, nullptr};
  int32_t count = -1;
  mipbb_count_intinfeas(env, lp, &run, ctype, &sos, nullptr, 1e-6, 0, &count);
  EXPECT_EQ(count, 3);
  mipbb_count_intinfeas(env, lp, &run, ctype, nullptr, nullptr, 1e-6, 0, &count);
  EXPECT_EQ(count, 2);

  // The collection stores the same total, with the set's measure in the sum.
  w.ntypes = 2;
  w.int_tol = 1e-6;
  mipbb_collect_intinfeas(env, lp, &w, ctype, &sos, nullptr, 0);
  EXPECT_EQ(w.node_ninf, 3);
  EXPECT_EQ(w.zero52, 2);
  EXPECT_EQ(w.user54[1], 1);
  EXPECT_NEAR(w.node_suminf, 0.5 + 0.5 + (1 - 0.6), 1e-12);

  // A problem without a basis answers the stored total.
  ZLVLPptr fresh = ZLVcreateprob(handle, nullptr, "fresh");
  ASSERT_NE(fresh, nullptr);
  w.node_ninf = 7;
  mipbb_count_intinfeas(env, fresh, &run, ctype, &sos, nullptr, 1e-6, 0, &count);
  EXPECT_EQ(count, 7);
  ZLVfreeprob(handle, &fresh);
}

TEST_F(InfeasTest, RowActivityGivesSlacksBySense) {
  // rows: x + y <= 4 ('L'), x - y >= -1 ('G'), 2x = 3 ('E'), x + 2y in [1, 6] ('R')
  const double obj[] = {1, 1}, rhs[] = {4, -1, 3, 1}, lb[] = {0, 0}, ub[] = {10, 10}, rng[] = {0, 0, 0, 5};
  const char sense[] = {'L', 'G', 'E', 'R'};
  const ZLVNNZ beg[] = {0, 4};
  const int cnt[] = {4, 3}, ind[] = {0, 1, 2, 3, 0, 1, 3};
  const double val[] = {1, 1, 2, 1, 1, -1, 2};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 4, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0) << errors;
  const double x[] = {1.5, 0.0};  // the zero column is skipped
  double *s = nullptr;
  ASSERT_EQ(mip_rowactivity(env, lp, x, &s), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s[0], 4 - 1.5);
  EXPECT_DOUBLE_EQ(s[1], -1 - 1.5);
  EXPECT_DOUBLE_EQ(s[2], 0.0);
  EXPECT_DOUBLE_EQ(s[3], 1.5 - 1);
  zlvsys_free(env->allocator, &s);
}

}  // namespace

namespace {

TEST_F(InfeasTest, RowActivityOfAScaledProblemIsInUserUnits) {
  // Badly scaled rows so the solve leaves scale factors active.
  const double obj[] = {-1, -1}, rhs[] = {4000, 0.003}, lb[] = {0, 0}, ub[] = {10, 10};
  const char sense[] = {'L', 'L'};
  const ZLVNNZ beg[] = {0, 2};
  const int cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
  const double val[] = {1000, 0.001, 2000, 0.0005};
  ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
  ASSERT_NE(lp->lpdata->act_colscale, nullptr);
  ASSERT_NE(lp->lpdata->act_rowscale, nullptr);
  const double x[] = {1.0, 0.5};
  double *s = nullptr;
  ASSERT_EQ(mip_rowactivity(env, lp, x, &s), 0);
  EXPECT_NEAR(s[0], 4000 - (1000 * 1.0 + 2000 * 0.5), 1e-9);
  EXPECT_NEAR(s[1], 0.003 - (0.001 * 1.0 + 0.0005 * 0.5), 1e-15);
  zlvsys_free(env->allocator, &s);
}

}  // namespace

namespace {

TEST_F(InfeasTest, IndicatorsCountOnlyWhenNothingElseIsViolated) {
  // Indicators x1, x2 at 1 force x3 <= 0 and x4 <= 0.5, which x3 = 2 and
  // x4 = 1 violate; x5 is a fractional integer in the second point.
  std::vector<double> v = {1, 1, 2, 1, 3};
  solve_with_values(v, {10, 10, 10, 10, 10});
  const char ctype[] = "BBCCI";
  char sense[] = {'L', 'L'};
  double rhs[] = {0, 0.5};
  int32_t indcol[] = {0, 1}, lincol[] = {2, 3}, bigm[] = {-1, -1};
  int32_t state[] = {MIPIVAR_ACTIVE1, MIPIVAR_ACTIVE1};
  IndicatorSet ind{};
  ind.count = ind.capacity = 2;
  ind.sense = sense;
  ind.rhs = rhs;
  ind.indcol = indcol;
  ind.lincol = lincol;
  ind.bigmrow = bigm;
  ind.state = state;
  std::vector<int32_t> cand(3, -1), marks(5, 0);
  std::vector<double> vals(3, -1), x(v);
  MipWorkerContext w{};
  w.ntypes = 3;
  w.typeints = cand.data();
  w.typework[0] = vals.data();
  w.indcols = marks.data();
  w.x = x.data();
  w.int_tol = 1e-6;
  MipRunContext run{};
  run.worker = &w;
  int32_t count = -1;
  mipbb_count_intinfeas(env, lp, &run, ctype, nullptr, &ind, 1e-6, 0, &count);
  EXPECT_EQ(count, 2);
  mipbb_collect_intinfeas(env, lp, &w, ctype, nullptr, &ind, 0);
  EXPECT_EQ(w.zero52, 0);
  EXPECT_EQ(w.zero56, 2);
  EXPECT_EQ(w.node_ninf, 2);
  EXPECT_NEAR(w.node_suminf, 2 + 0.5, 1e-12);
  EXPECT_EQ(std::vector<int32_t>(cand.begin(), cand.begin() + 2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(marks, std::vector<int32_t>(5, 0));

  // With x5 fractional the count is the integer one alone; the collection
  // appends the indicator candidates after the integer candidate.
  const int32_t *head = solution_head(lp->solution);
  for (int p = 0; p < 5; ++p)
    if (head[p] == 4) solution_basicval(lp->solution)[p] = 3.5;
  x[4] = 3.5;
  mipbb_count_intinfeas(env, lp, &run, ctype, nullptr, &ind, 1e-6, 0, &count);
  EXPECT_EQ(count, 1);
  mipbb_collect_intinfeas(env, lp, &w, ctype, nullptr, &ind, 0);
  EXPECT_EQ(w.zero52, 1);
  EXPECT_EQ(w.zero56, 2);
  EXPECT_EQ(w.node_ninf, 3);
  EXPECT_EQ(head[cand[0]], 4);
  EXPECT_EQ(std::vector<int32_t>(cand.begin() + 1, cand.end()), (std::vector<int32_t>{0, 1}));
}

}  // namespace
