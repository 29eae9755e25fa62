// The augmented-system factor on random sparse systems of 10^4 rows, by the
// built-in LDL' (mode 0) and by the indefinite solver (mode 1): relative
// residual after refinement, and in mode 1 the same solution at 1 and 4
// threads of a team.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "nbd_qpfix.h"
#include "zelvo.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"

namespace {

using zelvo_test::NbdRun;

struct Entry {
  int32_t i, j;
  double v;
};

// K = [[Dx - Q, A'], [A, 0]] with a sparse A (three rows near the column's
// share of the rows per column), a symmetric Q with a zero diagonal and a
// few entries near the diagonal per column, and Dx zero on every third column: the zero
// diagonals force 2x2 pivots. K is kept as its full list of entries.
struct SparseAug {
  NbdRun run;
  NbdIterate it{};
  NbdWork w{};
  QLdlFactor *f = nullptr;
  int32_t n, m;
  std::vector<Entry> K;

  SparseAug(int32_t n_, int32_t m_, unsigned seed, int mode, int threads) : n(n_), m(m_) {
    ZLVsetintparam(run.env, ZLV_PARAM_THREADS, threads);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    // A random index within 30 of k in [0, size): local couplings keep the
    // fill moderate.
    auto near = [&rng](int k, int size) {
      const int i = k + int(rng() % 61u) - 30;
      return std::min(size - 1, std::max(0, i));
    };
    std::vector<double> obj(static_cast<size_t>(n), 0.0), lb(static_cast<size_t>(n), -1e20), ub(static_cast<size_t>(n), 1e20), rhs(static_cast<size_t>(m), 0.0);
    std::vector<char> sense(static_cast<size_t>(m), 'E');
    std::vector<int> beg(static_cast<size_t>(n)), cnt(static_cast<size_t>(n)), ind;
    std::vector<double> vals;
    for (int32_t j = 0; j < n; ++j) {
      const int r0 = int(int64_t(j) * m / n);
      std::vector<int> rows = {r0, (r0 + 1) % m, near(r0, m)};
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      beg[size_t(j)] = int(ind.size());
      for (int i : rows) {
        ind.push_back(i);
        vals.push_back(val(rng));
      }
      cnt[size_t(j)] = int(rows.size());
    }
    EXPECT_EQ(ZLVcopylp(run.env, run.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), vals.data(), lb.data(), ub.data(), nullptr),
              0);
    std::vector<std::map<int, double>> Q(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j)
      for (int k = 0; k < 2; ++k) {
        const int i = near(j, n);
        if (i == j) continue;
        const double q = val(rng);
        Q[size_t(i)][j] = Q[size_t(j)][i] = q;
      }
    std::vector<ZLVNNZ> qbeg(static_cast<size_t>(n));
    std::vector<int> qcnt(static_cast<size_t>(n)), qind;
    std::vector<double> qval;
    for (int32_t j = 0; j < n; ++j) {
      qbeg[size_t(j)] = ZLVNNZ(qind.size());
      for (const auto &[i, q] : Q[size_t(j)]) {
        qind.push_back(i);
        qval.push_back(q);
        K.push_back({i, j, -q});
      }
      qcnt[size_t(j)] = int(Q[size_t(j)].size());
    }
    EXPECT_EQ(ZLVcopyquad(run.env, run.lp, qbeg.data(), qcnt.data(), qind.data(), qval.data()), 0);
    ZLVLP *lp = run.lp;
    load_prepare_for_change(run.env, lp);
    if (lp->lpdata->matend == nullptr) {
      EXPECT_EQ(load_build_column_ends(run.env, lp), 0);
    }
    EXPECT_EQ(nbd_work_new(run.env, &it, &w, m, n), 0);
    EXPECT_EQ(nbd_factor_new(run.env, &f, n + m), 0);
    if (f != nullptr) f->mode = mode;
    EXPECT_EQ(nbd_row_copy(run.env, lp, &w), 0);
    for (int32_t j = 0; j < n; ++j) w.diag[j] = j % 3 == 0 ? 0.0 : val(rng);
    for (int32_t i = 0; i < m; ++i) w.diag[n + i] = 0.0;
    for (int32_t k = 0; k < n; ++k)
      if (w.diag[k] != 0.0) K.push_back({k, k, w.diag[k]});
    const LpData *d = lp->lpdata;
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) {
        K.push_back({n + d->matind[p], j, d->matval[p]});
        K.push_back({j, n + d->matind[p], d->matval[p]});
      }
  }
  ~SparseAug() {
    nbd_free_augdata(run.env, &f);
    nbd_work_free(run.env, &it, &w);
  }

  int analyse() {
    int st = nbsymb_aug_order(run.env, run.lp, &w, f, 1);
    if (st == 0) st = nbsymb_analyse(run.env, run.lp, &w, f, 1, 0, 'b');
    if (st == 0 && f->mode == 1) st = nbd_augsetup(run.env, run.lp, &w, f, 1);
    return st;
  }
  // The numeric factorisation, inside a team of the given size when it
  // has more than one thread (as inside an optimiser call).
  int factor(int threads) {
    struct Call {
      SparseAug *self;
    } c{this};
    auto body = [](ZLVENV *env, ParallelCall *run) {
      SparseAug *s = static_cast<Call *>(run->args)->self;
      return nbd_factor(env, s->run.lp, &s->w, s->f, 1, 'b');
    };
    if (threads <= 1) return nbd_factor(run.env, run.lp, &w, f, 1, 'b');
    ParallelCall call{nullptr, 0, &c};
    return par_run_parallel(run.env, &call, body, threads, 1);
  }
  void solve(std::vector<double> &v) {
    std::vector<double> work(v.size());
    nbd_solve_forward(f, v.data(), work.data(), detmt_env_clock(run.env));
    nbd_solve_diag_dispatch(f, v.data(), detmt_env_clock(run.env));
    nbd_solve_back(f, v.data(), work.data(), detmt_env_clock(run.env));
  }
  // r = b - K x and the relative residual max|r| / max_i sum_j |K_ij x_j| + |b_i|.
  double residual(const std::vector<double> &b, const std::vector<double> &x, std::vector<double> &r) {
    std::vector<double> scale(b.size());
    r = b;
    for (size_t i = 0; i < b.size(); ++i) scale[i] = std::fabs(b[i]);
    for (const Entry &e : K) {
      r[size_t(e.i)] -= e.v * x[size_t(e.j)];
      scale[size_t(e.i)] += std::fabs(e.v * x[size_t(e.j)]);
    }
    double rmax = 0, smax = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      rmax = std::max(rmax, std::fabs(r[i]));
      smax = std::max(smax, scale[i]);
    }
    return rmax / smax;
  }
  // A solve with up to three refinement steps; the final relative residual.
  double refined_solve(const std::vector<double> &b, std::vector<double> &x) {
    x = b;
    solve(x);
    std::vector<double> r;
    double rel = residual(b, x, r);
    for (int k = 0; k < 3 && rel > 1e-14; ++k) {
      solve(r);
      for (size_t i = 0; i < x.size(); ++i) x[i] += r[i];
      rel = residual(b, x, r);
    }
    return rel;
  }
};

std::vector<double> rhs_of(int32_t c) {
  std::vector<double> b(static_cast<size_t>(c));
  for (int32_t i = 0; i < c; ++i) b[size_t(i)] = std::sin(0.3 + i);
  return b;
}

TEST(NbdFactorLong, TenThousandRowsByBothFactorisations) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    SparseAug k(6000, 4000, 2027, mode, 1);
    ASSERT_EQ(k.analyse(), 0);
    ASSERT_EQ(k.factor(1), 0);
    std::vector<double> x;
    EXPECT_LE(k.refined_solve(rhs_of(k.n + k.m), x), 1e-10);
  }
}

TEST(NbdFactorLong, IndefiniteSolverGivesTheSameSolutionAtOneAndFourThreads) {
  std::vector<double> x1;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SparseAug k(6000, 4000, 2028, 1, threads);
    ASSERT_EQ(k.analyse(), 0);
    ASSERT_EQ(k.f->solver->nthreads, threads);
    ASSERT_EQ(k.factor(threads), 0);
    std::vector<double> x;
    EXPECT_LE(k.refined_solve(rhs_of(k.n + k.m), x), 1e-10);
    if (threads == 1) x1 = x;
    else EXPECT_EQ(x, x1);
  }
}

}  // namespace
