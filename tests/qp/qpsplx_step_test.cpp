// The dual QP simplex on small boundary-control problems of the grid family
// (a Laplace equation on a grid, a control on one side, Robin and Neumann
// conditions on the others, a tracking term on a central square; every
// column boxed, so no such problem is unbounded). The first phase shifts
// right-hand sides of stationarity rows by large amounts; the residual rule
// measured its point against the KKT problem's own right-hand sides, read
// the shifts as a residual and raised the working feasibility tolerance
// tenfold at each call, to 10^2 and beyond. The ratio test scales its
// negligible-pivot thresholds by that tolerance, so genuine pivots of 1e-6
// were taken for an empty column and the run ended "unbounded" or
// "infeasible" far off the optimum (status 2 or 3 for every case here but
// the fourth). Measured on the working data, the tolerance still grew by a
// tenth after every round of refused candidates and the fourth case ended
// "unbounded" (status 2) on the same grounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "qp_kktcheck.h"
#include "zelvo.h"

namespace {

// The grid problem on (N+1)^2 nodes without the corners: controls u_i on
// the bottom side (they enter the first interior row only), a Robin
// condition a*y_b - y_inner = -0.05 on the left and top sides, a Neumann
// condition on the right one, and 1/2 w (y^2 - 2y) on the central square
// plus 1/2 w u^2. All columns in [0, 10].
int load_grid(ZLVENV *env, ZLVLP *lp, int N, double w, double a) {
  std::vector<std::vector<int>> index(size_t(N) + 1, std::vector<int>(size_t(N) + 1, -1));
  int n = 0;
  for (int i = 1; i < N; ++i) index[size_t(i)][0] = n++;
  for (int j = 1; j <= N; ++j)
    for (int i = 0; i <= N; ++i)
      if (!(j == N && (i == 0 || i == N))) index[size_t(i)][size_t(j)] = n++;
  auto y = [&](int i, int j) { return index[size_t(i)][size_t(j)]; };
  auto cols = std::vector<std::vector<std::pair<int, double>>>(size_t(n));
  std::vector<double> rhs;
  auto row = [&](std::initializer_list<std::pair<int, double>> entries, double b) {
    const int r = int(rhs.size());
    for (auto [c, v] : entries) cols[size_t(c)].push_back({r, v});
    rhs.push_back(b);
  };
  std::vector<double> obj(size_t(n), 0.0), q(size_t(n), 0.0);
  const int lo = N / 4, hi = N - N / 4;
  for (int i = 1; i < N; ++i) q[size_t(y(i, 0))] = w;
  for (int i = 1; i < N; ++i)
    for (int j = 1; j < N; ++j) {
      row({{y(i, j), 4.0}, {y(i - 1, j), -1.0}, {y(i + 1, j), -1.0}, {y(i, j - 1), -1.0}, {y(i, j + 1), -1.0}}, 0.0);
      if (lo <= i && i <= hi && lo <= j && j <= hi) obj[size_t(y(i, j))] = -w, q[size_t(y(i, j))] = w;
    }
  for (int j = 1; j < N; ++j) {
    row({{y(0, j), a}, {y(1, j), -1.0}}, -0.05);
    row({{y(N, j), 1.0}, {y(N - 1, j), -1.0}}, 0.0);
  }
  for (int i = 1; i < N; ++i) row({{y(i, N), a}, {y(i, N - 1), -1.0}}, -0.05);
  const int m = int(rhs.size());
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (const auto &c : cols) {
    beg.push_back(ZLVNNZ(ind.size()));
    cnt.push_back(int(c.size()));
    for (auto [r, v] : c) ind.push_back(r), val.push_back(v);
  }
  const std::string sense(size_t(m), 'E');
  const std::vector<double> lb(size_t(n), 0.0), ub(size_t(n), 10.0);
  int st = ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                     ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  return st != 0 ? st : ZLVcopyqpsep(env, lp, q.data());
}

using Grid = std::tuple<int, double, double>;  // N, w, a

class DualQpGrid : public ::testing::TestWithParam<Grid> {};

// Optimal with the optimality conditions met on the model, at the primal
// QP simplex's objective.
TEST_P(DualQpGrid, EndsOptimal) {
  const auto [N, w, a] = GetParam();
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  double objs[2] = {0.0, 0.0};
  for (int method : {2, 1}) {
    SCOPED_TRACE(method == 2 ? "dual" : "primal");
    ZLVLP *lp = ZLVcreateprob(env, &st, "grid");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(load_grid(env, lp, N, w, a), 0);
    ASSERT_EQ(method == 2 ? ZLVdualopt(env, lp) : ZLVprimopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
    std::vector<double> x(size_t(md.n) + 1), pi(size_t(md.m) + 1), d(size_t(md.n) + 1);
    ASSERT_EQ(ZLVsolution(env, lp, &st, &objs[method - 1], x.data(), pi.data(), nullptr, d.data()), 0);
    EXPECT_EQ(qpcheck::check(md, x, pi, d), "");
    ZLVfreeprob(env, &lp);
  }
  EXPECT_NEAR(objs[1], objs[0], 1e-8 * (1.0 + std::fabs(objs[0])));
  ZLVcloseZELVO(&env);
}

std::string grid_name(const ::testing::TestParamInfo<Grid> &info) {
  const auto [N, w, a] = info.param;
  return "N" + std::to_string(N) + "_w" + std::to_string(int(std::lround(-std::log10(w)))) + "_a" +
         std::to_string(int(std::lround(100 * a)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DualQpGrid,
                         ::testing::Values(Grid{20, 1e-5, 0.9}, Grid{32, 1e-3, 0.9}, Grid{36, 1e-4, 0.9},
                                           Grid{28, 1e-5, 0.99}, Grid{40, 1e-3, 0.9}),
                         grid_name);

}  // namespace
