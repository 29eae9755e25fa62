// The slack basis, a greedy triangular crash basis and the optimal basis
// of every netlib model of the shared data, factorised by kernel A (the
// driver, repairing a singular crash) and by kernel B (which picks its own
// basis from the same list): solves with a small backward error, and the
// same pivots and tick charges when the same basis is factorised again.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netlibmodel.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Model : zelvo_test::NetlibModel {
  using NetlibModel::NetlibModel;
  // out += coef x column v.
  void add_column(int32_t v, double coef, std::vector<double> &out) const {
    if (v < d()->wcols) {
      for (int64_t q = d()->matbeg[v]; q < d()->matbeg[v] + d()->matcnt[v]; ++q)
        out[size_t(d()->matind[q])] += coef * d()->matval[q];
    } else {
      out[size_t(d()->slack_rows[v - d()->wcols])] += coef * d()->slack_coef[v - d()->wcols];
    }
  }
  double dot_column(int32_t v, const std::vector<double> &y) const {
    double s = 0;
    if (v < d()->wcols) {
      for (int64_t q = d()->matbeg[v]; q < d()->matbeg[v] + d()->matcnt[v]; ++q)
        s += d()->matval[q] * y[size_t(d()->matind[q])];
    } else {
      s = d()->slack_coef[v - d()->wcols] * y[size_t(d()->slack_rows[v - d()->wcols])];
    }
    return s;
  }
  double bmax() const {
    double b = 1.0;
    for (int32_t p = 0; p < d()->rows; ++p) {
      int32_t v = head()[p];
      if (v < d()->wcols)
        for (int64_t q = d()->matbeg[v]; q < d()->matbeg[v] + d()->matcnt[v]; ++q)
          b = std::max(b, std::fabs(d()->matval[q]));
    }
    return b;
  }
};

double amax(const std::vector<double> &v) {
  double s = 0;
  for (double x : v) s = std::max(s, std::fabs(x));
  return s;
}

// Normwise backward errors of an ftran and a btran with the current factor.
void check_solves(Model &md, const std::string &what) {
  const int32_t m = md.d()->rows;
  std::vector<double> rhs(static_cast<size_t>(m)), z(static_cast<size_t>(m)), y(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = std::sin(1.0 + i);
  LuFactor *f = md.lp->factor;
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->valid, 1) << what;
  lu_visit(f, [&]<class R, class I>() {
    solve_ftran<R, I>(lu_as<R, I>(f), z.data(), rhs.data(), detmt_dummy_clock());
    solve_btran<R, I>(lu_as<R, I>(f), y.data(), rhs.data(), detmt_dummy_clock());
  });
  std::vector<double> r(rhs.size(), 0.0);
  for (int32_t p = 0; p < m; ++p) md.add_column(md.head()[p], z[size_t(p)], r);
  double worst = 0;
  for (int32_t i = 0; i < m; ++i) worst = std::max(worst, std::fabs(r[size_t(i)] - rhs[size_t(i)]));
  const double b = md.bmax();
  EXPECT_LE(worst, 1e-9 * (1.0 + b * amax(z) * m)) << what << " ftran";
  worst = 0;
  for (int32_t p = 0; p < m; ++p)
    worst = std::max(worst, std::fabs(md.dot_column(md.head()[p], y) - rhs[size_t(p)]));
  EXPECT_LE(worst, 1e-9 * (1.0 + b * amax(y) * m)) << what << " btran";
}

struct Pivots {
  std::vector<int32_t> rows, positions;
  uint64_t ticks = 0;
  bool operator==(const Pivots &) const = default;
};

Pivots pivots_of(Model &md, uint64_t ticks) {
  Pivots p;
  p.ticks = ticks;
  lu_visit(md.lp->factor, [&]<class R, class I>() {
    auto *f = lu_as<R, I>(md.lp->factor);
    for (int32_t t = 0; t < md.d()->rows; ++t) {
      p.rows.push_back(f->row_of_slot[t]);
      p.positions.push_back(f->position_of_step[t]);
    }
  });
  return p;
}

// Kernel A through the driver; the first calls may repair the basis (a
// repaired basis can fail the pivot-ratio test, and the raised threshold
// then finds another dependent column: pilot's crash basis takes two
// rounds), the next two factorise the same header.
void kernel_a(Model &md, const std::string &what) {
  DetClock *clock = detmt_env_clock(md.env);
  double u = 0.01;
  int st = ZLV_FACTOR_REPAIRED;
  for (int round = 0; round < 3 && st == ZLV_FACTOR_REPAIRED; ++round) {
    u = 0.01;
    st = factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8);
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << what << " " << st;
  }
  ASSERT_EQ(st, 0) << what << " still repaired after three rounds";
  Pivots run[2];
  for (Pivots &p : run) {
    u = 0.01;
    const uint64_t before = clock->count;
    ASSERT_EQ(factor_factorize(md.env, md.lp, &u, 1, nullptr, 1e-8), 0) << what;
    p = pivots_of(md, clock->count - before);
  }
  EXPECT_TRUE(run[0] == run[1]) << what << " kernel A pivots differ between runs";
  check_solves(md, what + " kernel A");
}

// Kernel B offered the header as its basis list; it installs the basis it
// chose. Run twice from the same list: the same basis and pivots.
void kernel_b(Model &md, const std::string &what) {
  const int32_t m = md.d()->rows;
  const int32_t nvar = md.d()->icols_art > md.d()->wcols + m ? md.d()->icols_art : md.d()->wcols + m;
  // Artificial columns are not candidates: kernel B adds its own.
  std::vector<int32_t> list;
  for (int32_t p = 0; p < m; ++p)
    if (md.head()[p] < md.d()->icols) list.push_back(md.head()[p]);
  simputil_drop_artificials(md.lp);
  DetClock *clock = detmt_env_clock(md.env);
  Pivots run[2];
  std::vector<int32_t> chosen[2];
  for (int k = 0; k < 2; ++k) {
    std::vector<int32_t> basis = list;
    const int32_t offered = int32_t(basis.size());
    basis.resize(size_t(m) + 16);
    int32_t nb = offered, nc = 0;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(nvar) + 16 + size_t(m), 1.0);
    double u = 0.01;
    const uint64_t before = clock->count;
    int st = factor_dispatch(md.env, md.lp, &nb, basis.data(), &nc, nullptr, 1.5, 1e-9, nullptr,
                             nullptr, w_row.data(), w_var.data(), &u, 0, ~uint64_t{0});
    ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << what << " kernel B " << st;
    run[k] = pivots_of(md, clock->count - before);
    chosen[k].assign(md.head(), md.head() + m);
    check_solves(md, what + " kernel B");
    simputil_drop_artificials(md.lp);
  }
  EXPECT_EQ(chosen[0], chosen[1]) << what;
  EXPECT_TRUE(run[0] == run[1]) << what << " kernel B pivots differ between runs";
}

TEST(NetlibBasesLong, EveryModelFactorisesByBothKernels) {
  int models = 0;
  for (const auto &[name, optimum] : zelvo_test::known_optima("netlib")) {
    (void)optimum;
    ++models;
    for (int kind = 0; kind < 3; ++kind) {
      Model md(name, kind == 2);
      if (kind == 0) md.slack_basis();
      if (kind == 1) md.crash_basis(true);
      const std::string what = name + (kind == 0 ? " slack" : kind == 1 ? " crash" : " optimal");
      kernel_a(md, what);
      kernel_b(md, what);
    }
  }
  EXPECT_GT(models, 40);
}

}  // namespace
