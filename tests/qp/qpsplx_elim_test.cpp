// Fixed primal columns taken out of a QP simplex pass: during the pass a
// fixed column has the bounds [0, 0] and its value sits in the right-hand
// side; the list with the saved bounds and right-hand side is kept in the
// KKT problem's simplex work record, put back at the end of every pass,
// taken again by the next run while it still lists the fixed columns with
// their bounds, and sized by the fixed count plus 100.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"

namespace {

constexpr double kInf = 1e20;

// KKT data seen by the progress callback at the first iteration of a pass.
struct PassView {
  int calls = 0;
  std::vector<double> lb, ub, rhs;
  double correction = 0.0;
};

int record_pass(const ZLVENV *, void *cbdata, int wherefrom, void *handle) {
  auto *v = static_cast<PassView *>(handle);
  auto *kkt = static_cast<ZLVLP *>(cbdata);
  if (wherefrom != 9 || v->calls++ > 0) return 0;
  const LpData *d = kkt->lpdata;
  v->lb.assign(d->lb, d->lb + d->cols);
  v->ub.assign(d->ub, d->ub + d->cols);
  v->rhs.assign(d->rhs, d->rhs + d->rows);
  v->correction = kkt->simplex != nullptr ? kkt->simplex->obj_offset : 0.0;
  return 0;
}

// min x0² + x1² + x2² + x0x1 - 4x1 - 2x2 s.t. x1 + x2 >= 1, x0 + x2 <= 10.
// With x0 fixed at a: x1 = (4 - a)/2, x2 = 1; with x0 in [0, 5]: x = (0, 2, 1)
// and objective -5.
class QpsElim : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &status, "elim");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {0, -4, -2}, rhs[2] = {1, 10}, lb[3] = {3, -kInf, -kInf}, ub[3] = {3, kInf, kInf};
    const char sense[2] = {'G', 'L'};
    const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 2}, ind[4] = {1, 0, 0, 1};
    const double val[4] = {1, 1, 1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const int qb[3] = {0, 2, 4}, qc[3] = {2, 2, 1}, qi[5] = {0, 1, 0, 1, 2};
    const double qv[5] = {2, 1, 1, 2, 2};
    ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    // Unscaled, so that the pass's data compare with the problem's.
    ZLVsetintparam(env, ZLV_PARAM_SCAIND, -1);
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, record_pass, &view), 0);
  }
  void TearDown() override {
    ZLVsetlpcallbackfunc(env, nullptr, nullptr);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVLP *kkt() const { return lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr; }
  // Runs the QP optimiser once per allocation, failing the k-th; check gets
  // k and the status of every run in which an allocation failed.
  void sweep_allocations(const std::function<void(int64_t, int)> &check) {
    Allocator *saved = env->allocator;
    for (int64_t k = 1; k < 5000; ++k) {
      zelvo_test::FailAllocator fa(k);
      env->allocator = fa.get();
      const int st = ZLVqpopt(env, lp);
      env->allocator = saved;
      if (fa.failures() == 0) break;
      EXPECT_TRUE(st == 0 || st == 1001) << k << ": " << st;
      check(k, st);
    }
  }
  const SimplexFixedElim *elim() const {
    return kkt() != nullptr && kkt()->simplex != nullptr ? &kkt()->simplex->fixed_elim : nullptr;
  }
  // Solves by the given method; the status.
  int solve(int method) {
    view = PassView{};
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
    EXPECT_EQ(ZLVqpopt(env, lp), 0);
    return ZLVgetstat(env, lp);
  }
  void expect_optimum(double a, double objective) {
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double got = 0.0, x[3] = {0, 0, 0};
    ASSERT_EQ(ZLVgetobjval(env, lp, &got), 0);
    EXPECT_NEAR(got, objective, 1e-9);
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
    EXPECT_NEAR(x[0], a, 1e-9);
    EXPECT_NEAR(x[1], a == 0 ? 2.0 : (4 - a) / 2, 1e-9);
    EXPECT_NEAR(x[2], 1.0, 1e-9);
  }
  // During the pass column 0 had the bounds [0, 0] and each of its KKT
  // entries a had moved a * value out of its row; afterwards the KKT data
  // are back and column 0 is listed with its bounds.
  void expect_eliminated(double value) {
    ZLVLP *k = kkt();
    ASSERT_NE(k, nullptr);
    ASSERT_GE(view.calls, 1);
    const LpData *d = k->lpdata;
    EXPECT_EQ(view.lb[0], 0.0);
    EXPECT_EQ(view.ub[0], 0.0);
    EXPECT_EQ(d->lb[0], value);
    EXPECT_EQ(d->ub[0], value);
    std::vector<double> moved(d->rhs, d->rhs + d->rows);
    for (int64_t t = d->matbeg[0]; t < d->matbeg[0] + d->matcnt[0]; ++t) moved[d->matind[t]] -= d->matval[t] * value;
    for (int32_t r = 0; r < d->rows; ++r) EXPECT_NEAR(view.rhs[size_t(r)], moved[size_t(r)], 1e-12) << r;
    // The objective correction of the pass: -q a²/2 from the column's own
    // entry q in its stationarity row, then a times that row's right-hand
    // side before the move.
    const int32_t m = qppreso_layout(k)->m;
    double q = 0.0;
    for (int64_t t = d->matbeg[0]; t < d->matbeg[0] + d->matcnt[0]; ++t)
      if (d->matind[t] == m) q = d->matval[t];
    EXPECT_NE(q, 0.0);
    EXPECT_NEAR(view.correction - d->objoffset, double(d->objsen) * (-q * value * value / 2 + value * d->rhs[m]),
                1e-12);
    const SimplexFixedElim *x = elim();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->recorded, 1);
    ASSERT_EQ(x->count, 1);
    EXPECT_EQ(x->cols[0], 0);
    EXPECT_EQ(x->lb[0], value);
    EXPECT_EQ(x->ub[0], value);
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  PassView view;
};

TEST_F(QpsElim, FixedColumnIsOutOfThePassAndBackAfterIt) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(3, 7.75);
    expect_eliminated(3);
    EXPECT_EQ(elim()->capacity, 101);
    EXPECT_EQ(elim()->rows, kkt()->lpdata->rows);
  }
}

// The pass keeps the bounds check's counts in the simplex work record:
// the fixed and free columns and the entries of the working matrix, which
// the refactorisation's cost rule and the pricing weights read.
TEST_F(QpsElim, PassKeepsTheCountsOfTheBoundsCheck) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(solve(method), 1);
    ZLVLP *k = kkt();
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->simplex, nullptr);
    std::vector<int32_t> marks(size_t(k->lpdata->icols) + 1, 0);
    SimpBoundsCounts counts{};
    ASSERT_EQ(simputil_check_bounds(env, k, marks.data(), &counts), 0);
    EXPECT_EQ(counts.fixed_cols, 1);
    EXPECT_GT(counts.entries, 0);
    EXPECT_EQ(k->simplex->counter[kWorkFixedCols], counts.fixed_cols);
    EXPECT_EQ(k->simplex->counter[kWorkFreeCols], counts.free_cols);
    EXPECT_EQ(k->simplex->counter[kWorkNonfixedNz], counts.entries);
  }
}

TEST_F(QpsElim, EliminationSurvivesALimitStopAndIsTakenAgainOnResume) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 0), 0);
    EXPECT_EQ(solve(method), 10);
    expect_eliminated(3);
    const SimplexFixedElim *x = elim();
    const int32_t *list = x->cols;
    const double *saved = x->rhs;
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 9223372036800000000LL), 0);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(3, 7.75);
    expect_eliminated(3);
    // The same record, not a new one.
    EXPECT_EQ(elim(), x);
    EXPECT_EQ(x->cols, list);
    EXPECT_EQ(x->rhs, saved);
  }
}

// A run that fails for want of memory at any point after the columns were
// taken out (the starting basis, the position map, the iterations) still
// gives the KKT data back, and the next run finds the optimum.
TEST_F(QpsElim, FailedRunLeavesTheKktDataWhole) {
  // Without an advanced basis the start builds the position map again.
  const int settings[4][2] = {{1, 1}, {1, 2}, {0, 1}, {0, 2}};
  for (const auto &[advind, method] : settings) {
    SCOPED_TRACE(method);
    SCOPED_TRACE(advind);
    ZLVsetintparam(env, ZLV_PARAM_ADVIND, advind);
    EXPECT_EQ(solve(method), 1);
    const LpData *d = kkt()->lpdata;
    const std::vector<double> lb(d->lb, d->lb + d->cols), ub(d->ub, d->ub + d->cols),
        rhs(d->rhs, d->rhs + d->rows);
    int64_t failed = 0;
    sweep_allocations([&](int64_t k, int) {
      ++failed;
      if (kkt() == nullptr || kkt()->lpdata != d) return;
      for (int32_t j = 0; j < d->cols; ++j) {
        EXPECT_EQ(d->lb[j], lb[size_t(j)]) << "allocation " << k << ", column " << j;
        EXPECT_EQ(d->ub[j], ub[size_t(j)]) << "allocation " << k << ", column " << j;
      }
      for (int32_t r = 0; r < d->rows; ++r) EXPECT_EQ(d->rhs[r], rhs[size_t(r)]) << "allocation " << k << ", row " << r;
    });
    EXPECT_GT(failed, 5);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(3, 7.75);
  }
}

// A run that fails after its perturbation started takes the perturbation
// back on the way out, as a run that ends with a status does.
TEST_F(QpsElim, FailedRunTakesItsPerturbationBack) {
  ZLVsetintparam(env, ZLV_PARAM_PERIND, 1);
  // Every run starts afresh and iterates.
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(solve(method), 1);
    int64_t failed = 0;
    sweep_allocations([&](int64_t k, int st) {
      const QpSimplexState *s = kkt() != nullptr ? kkt()->qpsimplex : nullptr;
      if (st == 0 || s == nullptr) return;
      ++failed;
      EXPECT_EQ(s->perturb.state, 0) << "allocation " << k;
      EXPECT_EQ(s->perturb.shifts, 0) << "allocation " << k;
    });
    EXPECT_GT(failed, 0);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(3, 7.75);
  }
}

// A recorded list whose columns no longer hold the same bounds is listed
// afresh: the run uses the new bounds and leaves them on the problem.
TEST_F(QpsElim, BoundsChangedSinceTheLastRunGiveANewList) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    const int idx[2] = {0, 0};
    const char lu[2] = {'L', 'U'};
    const double three[2] = {3, 3}, one[2] = {1, 1}, box[2] = {0, 5};
    ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, lu, three), 0);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(3, 7.75);
    ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, lu, one), 0);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(1, -2.25);
    expect_eliminated(1);
    ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, lu, box), 0);
    EXPECT_EQ(solve(method), 1);
    expect_optimum(0, -5);
    EXPECT_EQ(kkt()->lpdata->lb[0], 0.0);
    EXPECT_EQ(kkt()->lpdata->ub[0], 5.0);
    EXPECT_EQ(elim()->count, 0);
  }
}

// min sum x_j² - 2x_j s.t. sum x_j >= 0 over 200 columns, the first k fixed
// at 1: x = 1 and objective -200 whatever k. The list's room is the count
// plus 100, kept while the count stays within 200 below it.
TEST(QpsElimCapacity, RoomFollowsTheFixedCount) {
  constexpr int n = 200;
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    int status = -1;
    ZLVENV *env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVLP *lp = ZLVcreateprob(env, &status, "cap");
    ASSERT_NE(lp, nullptr);
    std::vector<double> obj(n, -2.0), lb(n, -kInf), ub(n, kInf), val(n, 1.0), qv(n, 2.0);
    std::vector<int> beg(n), cnt(n, 1), ind(n, 0), qi(n);
    for (int j = 0; j < n; ++j) beg[size_t(j)] = qi[size_t(j)] = j;
    const double rhs[1] = {0};
    const char sense[1] = {'G'};
    ASSERT_EQ(ZLVcopylp(env, lp, n, 1, 1, obj.data(), rhs, sense, beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyquad(env, lp, beg.data(), cnt.data(), qi.data(), qv.data()), 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method);
    struct Case {
      int fixed;
      int capacity;
    };
    // 1: room 101; 150 outgrows it: 250; 60 keeps it (250 <= 260); 40 is
    // more than 200 below it: 140; none fixed: the list is empty, the room
    // stays.
    for (const Case c : {Case{1, 101}, Case{150, 250}, Case{60, 250}, Case{40, 140}, Case{0, 140}}) {
      SCOPED_TRACE(c.fixed);
      std::vector<int> idx;
      std::vector<char> lu;
      std::vector<double> bd;
      for (int j = 0; j < n; ++j) {
        idx.insert(idx.end(), {j, j});
        lu.insert(lu.end(), {'L', 'U'});
        bd.insert(bd.end(), {j < c.fixed ? 1.0 : -kInf, j < c.fixed ? 1.0 : kInf});
      }
      ASSERT_EQ(ZLVchgbds(env, lp, 2 * n, idx.data(), lu.data(), bd.data()), 0);
      ASSERT_EQ(ZLVqpopt(env, lp), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      double objective = 0.0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &objective), 0);
      EXPECT_NEAR(objective, -n, 1e-8);
      std::vector<double> x(n);
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
      for (int j = 0; j < n; ++j) EXPECT_NEAR(x[size_t(j)], 1.0, 1e-9) << j;
      const ZLVLP *kkt = lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr;
      ASSERT_NE(kkt, nullptr);
      ASSERT_NE(kkt->simplex, nullptr);
      const SimplexFixedElim &e = kkt->simplex->fixed_elim;
      EXPECT_EQ(e.recorded, 1);
      EXPECT_EQ(e.count, c.fixed);
      EXPECT_EQ(e.capacity, c.capacity);
      for (int k = 0; k < e.count; ++k) EXPECT_EQ(e.cols[k], k);
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
