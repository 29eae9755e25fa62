// Larger members of the cvxqp3 family (the generator the benchmarks use; at
// n = 100 the shared cvxqp3_s) by the default QP road and by the barrier at
// default parameters, one thread: optimal at the reference objective, the
// point on its rows and bounds; by the dual QP simplex, whose convexity
// test must accept their semidefinite Q (at n = 10000 its factor leaves a
// pivot near -1.9e-7 from cancellation); and by the primal QP simplex,
// whose run at n = 10000 meets singular bases and must check the variables
// they dropped before it reports the optimum, and loses feasibility under
// a loosened tolerance (its step tolerance must keep its ratio to it).
// Their factor of Q fills in and makes a few dozen columns dense, kept as
// extra rows of the normal-equations factor.
// The barrier also at several threads: at n = 4000 six equality rows are
// covered by too few short columns, and with the extra rows of the dense
// columns last their pivots were rounding noise that decided, by the
// threads' summation order, whether the rows held in the problem's units.
// References: n = 4000 as the QP simplex and the barrier without dense
// columns agree; n = 10000 as the barrier without dense columns gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "../../bench/cvxqp_gen.h"
#include "zelvo.h"

namespace {

void expect_optimal_at_reference(int n, const std::string &road, int threads) {
  const double ref = n == 4000 ? 2.0411298e7 : 1.1571110e8;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Threads, threads);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  // A bound on the solve, so that a stall ends as status 11 instead of
  // holding the run (the primal QP simplex at n = 10000 ran over 13 minutes
  // when the phase test dropped its step tolerance below a loosened
  // feasibility tolerance; about 40 s otherwise).
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 600.0);
  const cvxqp::Model md = cvxqp::build(n);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "cvxqp3");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(cvxqp::load(env, lp, md), 0);
  const int r = road == "qpopt"     ? ZLVqpopt(env, lp)
                : road == "dualopt" ? ZLVdualopt(env, lp)
                : road == "primopt" ? ZLVprimopt(env, lp)
                                    : ZLVbaropt(env, lp);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LT(std::fabs(obj - ref) / ref, 1e-6) << obj;
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  std::vector<double> act(static_cast<size_t>(md.m), 0.0);
  double bound = 0.0;
  for (int j = 0; j < n; ++j) {
    bound = std::max({bound, md.lb[size_t(j)] - x[size_t(j)], x[size_t(j)] - md.ub[size_t(j)]});
    for (ZLVNNZ q = md.beg[size_t(j)]; q < md.beg[size_t(j)] + md.cnt[size_t(j)]; ++q)
      act[size_t(md.ind[size_t(q)])] += md.val[size_t(q)] * x[size_t(j)];
  }
  double row = 0.0;
  for (int i = 0; i < md.m; ++i) row = std::max(row, std::fabs(act[size_t(i)] - md.rhs[size_t(i)]));
  EXPECT_LT(row, 1e-6 * 6.0);
  EXPECT_LT(bound, 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

class Cvxqp3 : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(Cvxqp3, OptimalAtReference) {
  const auto &[n, road] = GetParam();
  expect_optimal_at_reference(n, road, 1);
}

class Cvxqp3Threads : public ::testing::TestWithParam<int> {};

TEST_P(Cvxqp3Threads, BarrierOptimalAtReference) { expect_optimal_at_reference(4000, "baropt", GetParam()); }

INSTANTIATE_TEST_SUITE_P(N4000, Cvxqp3Threads, ::testing::Values(2, 4, 8, 15),
                         [](const auto &info) { return "t" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(All, Cvxqp3,
                         ::testing::Combine(::testing::Values(4000, 10000), ::testing::Values("qpopt", "baropt", "dualopt", "primopt")),
                         [](const auto &info) {
                           return "n" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
