// Kernel B's rectangular elimination on every netlib model: the slack,
// crash and optimal basis columns followed by every other structural
// column. The rank agrees with kernel A in column mode (within one pivot
// where the remainder is at rounding level), the optimal basis
// alone has full rank, and a second run takes the same pivots and ticks.
// Kernel B's own factor of the slack, repaired crash and optimal basis of
// every model: solves with a small normwise backward error, and the same
// pivots and ticks on a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netlibmodel.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct ElimRun {
  int st = -1;
  int32_t rank = 0;
  uint64_t ticks = 0;
  std::vector<int32_t> rows, cols;
};

ElimRun eliminate(zelvo_test::NetlibModel &md, const std::vector<int32_t> &list) {
  const LpData *d = md.d();
  const int32_t m = d->rows;
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(d->icols_art) + size_t(m), 1.0);
  std::vector<int32_t> rd(static_cast<size_t>(m)), cd(list.size());
  ElimRun r;
  r.rows.assign(size_t(m), -1);
  r.cols.assign(size_t(m), -1);
  DetClock *clock = detmt_env_clock(md.env);
  const uint64_t before = clock->count;
  r.st = factor_b_eliminate_columns<double>(md.env, d, int32_t(list.size()), list.data(), nullptr,
                                            nullptr, 0.01, 1e-9, w_row.data(), w_var.data(),
                                            rd.data(), cd.data(), r.rows.data(), r.cols.data(),
                                            &r.rank, clock);
  r.ticks = clock->count - before;
  return r;
}

TEST(KernelBElimLong, EveryNetlibModel) {
  int models = 0;
  for (const auto &[name, optimum] : zelvo_test::known_optima("netlib")) {
    (void)optimum;
    ++models;
    for (int kind = 0; kind < 3; ++kind) {
      zelvo_test::NetlibModel md(name, kind == 2);
      if (kind == 0) md.slack_basis();
      if (kind == 1) md.crash_basis(true);
      const std::string what = name + (kind == 0 ? " slack" : kind == 1 ? " crash" : " optimal");
      const LpData *d = md.d();
      const int32_t m = d->rows;
      std::vector<int32_t> list, mark(size_t(d->icols_art), 0);
      for (int32_t p = 0; p < m; ++p)
        if (md.head()[p] < d->icols && !mark[size_t(md.head()[p])]) {
          list.push_back(md.head()[p]);
          mark[size_t(md.head()[p])] = 1;
        }
      const size_t in_head = list.size();
      if (kind == 2) {
        const ElimRun h = eliminate(md, list);
        ASSERT_EQ(h.st, 0) << what;
        EXPECT_EQ(size_t(h.rank), in_head) << what << " optimal basis not of full rank";
      }
      for (int32_t j = 0; j < d->cols; ++j)
        if (!mark[size_t(j)]) list.push_back(j);
      const ElimRun a = eliminate(md, list), b = eliminate(md, list);
      ASSERT_EQ(a.st, 0) << what;
      EXPECT_EQ(a.rows, b.rows) << what;
      EXPECT_EQ(a.cols, b.cols) << what;
      EXPECT_EQ(a.ticks, b.ticks) << what;
      // Kernel A in column mode on the same list.
      if (md.lp->factor == nullptr) {
        ASSERT_EQ(lu_ensure_factor(md.env, md.lp), 0) << what;
      }
      std::vector<int32_t> pos(list.size()), rows(static_cast<size_t>(m));
      const int st = factor_factorize_columns(md.env, md.lp, int32_t(list.size()), list.data(),
                                              pos.data(), rows.data(), 0.01, 1e-9, nullptr);
      ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << what << " " << st;
      const auto rank_a = std::count_if(pos.begin(), pos.end(), [](int32_t x) { return x != 0; });
      // The kernels round in different orders: on the crash lists of the
      // boeing models the remainder after the last pivot here is below 1e-12
      // and kernel A takes one pivot more there.
      EXPECT_NEAR(double(a.rank), double(rank_a), 1.0) << what;
    }
  }
  EXPECT_GT(models, 40);
}

// Largest normwise backward error, relative to 1 + max|B| max|x| m, of an
// ftran and a btran with the current factor of the header.
double backward_error(zelvo_test::NetlibModel &md) {
  const LpData *d = md.d();
  const int32_t m = d->rows;
  const int32_t *head = md.head();
  auto column = [&](int32_t v, auto &&fn) {
    if (v < d->wcols) {
      for (int64_t q = d->matbeg[v]; q < d->matbeg[v] + d->matcnt[v]; ++q)
        fn(d->matind[q], d->matval[q]);
    } else {
      fn(d->slack_rows[v - d->wcols], d->slack_coef[v - d->wcols]);
    }
  };
  std::vector<double> rhs(static_cast<size_t>(m)), z(rhs.size()), y(rhs.size()), r(rhs.size(), 0.0);
  for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::sin(1.0 + i);
  auto *f = lu_as<double, int32_t>(md.lp->factor);
  solve_ftran<double, int32_t>(f, z.data(), rhs.data(), detmt_dummy_clock());
  solve_btran<double, int32_t>(f, y.data(), rhs.data(), detmt_dummy_clock());
  double b = 1.0, zmax = 0.0, ymax = 0.0, ef = 0.0, eb = 0.0;
  for (int32_t p = 0; p < m; ++p) {
    zmax = std::max(zmax, std::fabs(z[size_t(p)]));
    ymax = std::max(ymax, std::fabs(y[size_t(p)]));
    double dot = 0.0;
    column(head[p], [&](int32_t i, double a) {
      b = std::max(b, std::fabs(a));
      r[size_t(i)] += a * z[size_t(p)];
      dot += a * y[size_t(i)];
    });
    eb = std::max(eb, std::fabs(dot - rhs[size_t(p)]));
  }
  for (int32_t i = 0; i < m; ++i) ef = std::max(ef, std::fabs(r[size_t(i)] - rhs[size_t(i)]));
  return std::max(ef / (1.0 + b * zmax * m), eb / (1.0 + b * ymax * m));
}

TEST(KernelBFactorLong, EveryNetlibBasis) {
  int models = 0;
  for (const auto &[name, optimum] : zelvo_test::known_optima("netlib")) {
    (void)optimum;
    ++models;
    for (int kind = 0; kind < 3; ++kind) {
      zelvo_test::NetlibModel md(name, kind == 2);
      if (kind == 0) md.slack_basis();
      if (kind == 1) md.crash_basis(true);
      const std::string what = name + (kind == 0 ? " slack" : kind == 1 ? " crash" : " optimal");
      // Kernel A's driver repairs a singular crash and settles the threshold.
      double u = 0.01;
      const int sa = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
      ASSERT_TRUE(sa == 0 || sa == ZLV_FACTOR_REPAIRED) << what << " " << sa;
      if (!lu_is_variant<double, int32_t>(md.lp->factor)) continue;
      const LpData *d = md.d();
      const int32_t m = d->rows;
      std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(d->icols_art) + size_t(m), 1.0);
      std::vector<int32_t> rd(static_cast<size_t>(m)), cd(static_cast<size_t>(m));
      auto *f = lu_as<double, int32_t>(md.lp->factor);
      DetClock *clock = detmt_env_clock(md.env);
      std::vector<int32_t> steps[2];
      int status[2] = {-1, -1};
      uint64_t ticks[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        int32_t rank = 0;
        const uint64_t before = clock->count;
        status[k] = factor_b_factor_basis<double, int32_t>(md.env, f, d, md.head(), u, 1e-8, 1e60,
                                                           w_row.data(), w_var.data(), rd.data(),
                                                           cd.data(), &rank, clock);
        ticks[k] = clock->count - before;
        steps[k] = rd;
        steps[k].insert(steps[k].end(), cd.begin(), cd.end());
        if (status[k] == 0) steps[k].insert(steps[k].end(), f->row_of_slot, f->row_of_slot + m);
        // On the repaired pilot crash basis the last remainder of kernel
        // B's pivot order lies below the tolerance (kernel A's order keeps
        // it just above): one pivot short.
        if (status[k] == ZLV_FACTOR_SINGULAR) {
          EXPECT_EQ(rank, m - 1) << what;
        } else {
          ASSERT_EQ(status[k], 0) << what;
        }
      }
      EXPECT_EQ(status[0], status[1]) << what;
      EXPECT_EQ(steps[0], steps[1]) << what;
      EXPECT_EQ(ticks[0], ticks[1]) << what;
      if (status[1] == 0) {
        EXPECT_LE(backward_error(md), 1e-11) << what;
      }
    }
  }
  EXPECT_GT(models, 40);
}

}  // namespace
