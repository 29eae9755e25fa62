// The augmented-system barrier and its LDL' factor: the factor against a
// dense reference (residual, inertia), the QP models by the barrier and by
// the QP method 4 at their known optimum with the KKT conditions checked
// from the model as read, non-convex QPs under the first-order target and
// their refusal under the default one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "kkt_check.h"
#include "nbd_qpfix.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using zelvo_test::NbdRun;

// ---- The factor against dense references -----------------------------------------

// Eigenvalues of a dense symmetric matrix by cyclic Jacobi rotations.
std::vector<double> eigenvalues(std::vector<std::vector<double>> a) {
  const int n = int(a.size());
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    if (off < 1e-22) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double th = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (th >= 0 ? 1.0 : -1.0) / (std::fabs(th) + std::sqrt(th * th + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
  }
  std::vector<double> ev(n);
  for (int i = 0; i < n; ++i) ev[i] = a[i][i];
  return ev;
}

// A random sparse LP with an indefinite sparse Q over its columns, held in a
// problem, and a barrier diagonal D: the augmented matrix
// K = [[Dx - Q, A'], [A, Dy]] built densely beside it, factored by the
// built-in LDL' (mode 0) or the indefinite solver (mode 1).
struct AugCase {
  NbdRun run;
  NbdIterate it;
  NbdWork w;
  QLdlFactor *f = nullptr;
  int n = 0, m = 0;
  std::vector<std::vector<double>> K;

  AugCase(int n_, int m_, unsigned seed, bool zero_diag, int mode) : n(n_), m(m_) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> obj(n, 0.0), lb(n, -1e20), ub(n, 1e20), rhs(m, 0.0);
    std::vector<char> sense(m, 'E');
    std::vector<int> beg(n), cnt(n), ind;
    std::vector<double> vals;
    for (int j = 0; j < n; ++j) {
      beg[j] = int(ind.size());
      for (int i = 0; i < m; ++i)
        if (rng() % 4 == 0 || i == j % m) {
          ind.push_back(i);
          vals.push_back(val(rng));
        }
      cnt[j] = int(ind.size()) - beg[j];
    }
    EXPECT_EQ(ZLVcopylp(run.env, run.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), vals.data(), lb.data(), ub.data(), nullptr),
              0);
    // Q: symmetric, a few off-diagonal entries, zero diagonal when asked.
    std::vector<std::vector<double>> Q(n, std::vector<double>(n, 0.0));
    for (int j = 0; j < n; ++j) {
      if (!zero_diag) Q[j][j] = val(rng);
      for (int i = j + 1; i < n; ++i)
        if (rng() % 6 == 0) Q[i][j] = Q[j][i] = val(rng);
    }
    EXPECT_EQ(zelvo_test::copy_dense_q(run.env, run.lp, Q), 0);
    ZLVLP *lp = run.lp;
    load_prepare_for_change(run.env, lp);
    if (lp->lpdata->matend == nullptr) {
      EXPECT_EQ(load_build_column_ends(run.env, lp), 0);
    }
    EXPECT_EQ(nbd_work_new(run.env, &it, &w, m, n), 0);
    EXPECT_EQ(nbd_factor_new(run.env, &f, n + m), 0);
    if (f != nullptr) f->mode = mode;
    // Row copy of A.
    const LpData *d = lp->lpdata;
    std::vector<std::vector<std::pair<int, double>>> rows(m);
    for (int j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) rows[d->matind[p]].push_back({j, d->matval[p]});
    int64_t nnz = 0;
    for (auto &r : rows) nnz += int64_t(r.size());
    w.at_col = static_cast<int32_t *>(std::malloc(size_t(nnz + 1) * sizeof(int32_t)));
    w.at_val = static_cast<double *>(std::malloc(size_t(nnz + 1) * sizeof(double)));
    int64_t at = 0;
    for (int i = 0; i < m; ++i) {
      w.at_start[i] = at;
      for (auto &e : rows[i]) {
        w.at_col[at] = e.first;
        w.at_val[at++] = e.second;
      }
    }
    w.at_start[m] = at;
    w.at_nnz = nnz;
    const int c = n + m;
    for (int j = 0; j < n; ++j) w.diag[j] = zero_diag ? 0.0 : val(rng);
    for (int i = 0; i < m; ++i) w.diag[n + i] = zero_diag ? 0.0 : 1e-3 * val(rng);
    K.assign(c, std::vector<double>(c, 0.0));
    for (int k = 0; k < c; ++k) K[k][k] = w.diag[k];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) K[i][j] -= Q[i][j];
    for (int j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) {
        K[n + d->matind[p]][j] += d->matval[p];
        K[j][n + d->matind[p]] += d->matval[p];
      }
  }
  ~AugCase() {
    // The row copy was taken from the system allocator here.
    std::free(w.at_col);
    std::free(w.at_val);
    w.at_col = nullptr;
    w.at_val = nullptr;
    nbd_free_augdata(run.env, &f);
    nbd_work_free(run.env, &it, &w);
  }
  int factor() {
    int st = nbsymb_aug_order(run.env, run.lp, &w, f, 1);
    if (st == 0) st = nbsymb_analyse(run.env, run.lp, &w, f, 1, 0, 'b');
    if (st == 0 && f->mode == 1) st = nbd_augsetup(run.env, run.lp, &w, f, 1);
    if (st == 0) st = nbd_factor(run.env, run.lp, &w, f, 1, 'b');
    return st;
  }
  // Relative residual of a solve against K.
  double residual(unsigned seed) {
    const int c = n + m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> b(c), x(c), work(c);
    for (double &e : b) e = val(rng);
    x = b;
    nbd_solve_forward(f, x.data(), work.data(), detmt_env_clock(run.env));
    nbd_solve_diag_dispatch(f, x.data(), detmt_env_clock(run.env));
    nbd_solve_back(f, x.data(), work.data(), detmt_env_clock(run.env));
    double r = 0, s = 0;
    for (int i = 0; i < c; ++i) {
      double t = -b[i], a = std::fabs(b[i]);
      for (int j = 0; j < c; ++j) {
        t += K[i][j] * x[j];
        a += std::fabs(K[i][j] * x[j]);
      }
      r = std::max(r, std::fabs(t));
      s = std::max(s, a);
    }
    return r / s;
  }
};

struct AugShape {
  int n, m;
  unsigned seed;
  bool zero_diag;
  int mode;
};

class NbdFactor : public ::testing::TestWithParam<AugShape> {};

// Nonsingular random systems, zero diagonals forcing 2x2 pivots included:
// the solve reproduces the right-hand side and the inertia is that of the
// eigenvalues.
TEST_P(NbdFactor, SolvesAndCountsInertia) {
  const AugShape s = GetParam();
  AugCase k(s.n, s.m, s.seed, s.zero_diag, s.mode);
  ASSERT_EQ(k.factor(), 0);
  int32_t pos = 0, neg = 0, zero = 0;
  ASSERT_EQ(nbd_inertia(k.run.env, k.f, &pos, &neg, &zero), 0);
  const std::vector<double> ev = eigenvalues(k.K);
  double emin = 1e300, emax = 0;
  int32_t epos = 0, eneg = 0;
  for (double e : ev) {
    emin = std::min(emin, std::fabs(e));
    emax = std::max(emax, std::fabs(e));
    (e > 0 ? epos : eneg) += 1;
  }
  if (emin < 1e-8 * emax) GTEST_SKIP() << "nearly singular draw";
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(pos, epos);
  EXPECT_EQ(neg, eneg);
  EXPECT_LE(k.residual(s.seed + 1), 1e-10);
}

std::vector<AugShape> aug_shapes() {
  const AugShape base[] = {{1, 1, 1, false, 0},   {6, 3, 2, false, 0},  {20, 8, 3, false, 0},
                           {20, 8, 4, true, 0},   {40, 25, 5, true, 0}, {60, 30, 6, false, 0},
                           {80, 50, 7, true, 0},  {120, 80, 8, true, 0}};
  std::vector<AugShape> all;
  for (int mode : {0, 1})
    for (AugShape s : base) {
      s.mode = mode;
      all.push_back(s);
    }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Shapes, NbdFactor, ::testing::ValuesIn(aug_shapes()), [](const auto &info) {
  const AugShape &s = info.param;
  return "mode" + std::to_string(s.mode) + "_n" + std::to_string(s.n) + "_m" + std::to_string(s.m) +
         (s.zero_diag ? "_zerodiag" : "");
});

TEST(NbdFactorRecord, EmptyAndNegativeOrders) {
  NbdRun run;
  QLdlFactor *f = nullptr;
  EXPECT_EQ(nbd_factor_new(run.env, &f, -1), 1001);
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(nbd_factor_new(run.env, &f, 0), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->posacc, nullptr);  // one-byte blocks even for order 0
  EXPECT_NE(f->order, nullptr);
  EXPECT_EQ(f->dim, 0);
  EXPECT_EQ(f->mode, 0);
  nb_qdata_reset(run.env, f);
  nbd_free_augdata(run.env, &f);
  EXPECT_EQ(f, nullptr);
  nbd_free_augdata(run.env, &f);
  // A failed block allocation leaves the record at the address, for the
  // caller to free.
  Allocator *saved = run.env->allocator;
  for (const int64_t k : {1, 2, 3}) {
    zelvo_test::FailAllocator fa(k);
    run.env->allocator = fa.get();
    EXPECT_EQ(nbd_factor_new(run.env, &f, 4), 1001) << k;
    EXPECT_EQ(f != nullptr, k > 1) << k;
    nbd_free_augdata(run.env, &f);
    run.env->allocator = saved;
    EXPECT_EQ(fa.live(), 0) << k;
  }
}

// A record of order 3 built by hand: supernode 0 holds pivot column 0 with
// row 1 below it, supernode 1 (its parent, a root) holds 1 and 2. Each
// block is filled as the case asks and one pivot is chosen.
struct PivotFixture {
  NbdRun run;
  QLdlFactor *f = nullptr;
  PivotFixture() {
    EXPECT_EQ(nbd_factor_new(run.env, &f, 3), 0);
    Allocator *a = run.env->allocator;
    auto ints = [&](std::initializer_list<int32_t> v) {
      auto *p = static_cast<int32_t *>(zlvsys_malloc(a, v.size() * sizeof(int32_t)));
      std::copy(v.begin(), v.end(), p);
      return p;
    };
    f->nsuper = 2;
    f->sn_rows = ints({2, 2});
    f->sn_cols = ints({1, 2});
    f->super_of = ints({0, 1, 1});
    f->parent = ints({1, 2});
    f->first_child = ints({-1, 0});
    f->next_sibling = ints({-1, -1});
    f->sn_index = static_cast<int32_t **>(zlvsys_calloc(a, 2, sizeof(int32_t *)));
    f->sn_index[0] = ints({0, 1});
    f->sn_index[1] = ints({1, 2});
    f->pivtype = static_cast<int32_t **>(zlvsys_calloc(a, 2, sizeof(int32_t *)));
    f->sn_block = static_cast<double **>(zlvsys_calloc(a, 2, sizeof(double *)));
    for (int s = 0; s < 2; ++s) {
      f->pivtype[s] = ints({-2, -2});
      f->sn_block[s] = static_cast<double *>(zlvsys_calloc(a, 4, sizeof(double)));
    }
    for (int g = 0; g < 3; ++g) f->where[g] = -2;
  }
  ~PivotFixture() { nbd_free_augdata(run.env, &f); }
};

// The pivot rules of one position: in a supernode below the root a column
// of the problem takes a 1x1 pivot at |d| > x^2 M, a row needs |d| > x M
// and is otherwise handed to the parent, leaving no pivots behind; a column
// below 1e-14 of its accumulated terms is dropped. In the root the
// best-ratio candidate is taken when none passes, and a position with no
// candidate of nonzero ratio is dropped where it stands.
TEST(NbdPivot, ChoiceByTheRulesOfEachSupernode) {
  struct Case {
    const char *name;
    int32_t s, ncolvars;
    double x;     // pivot tolerance
    double b[4];  // the block of s, column-major
    double acc;   // posacc of every index
    int32_t kind;
    std::vector<int32_t> idx;  // sn_index[s] afterwards
  };
  // The root case: ratios 0.3 and 0.6 for the 1x1 pivots, 0.82 / 1.6 for
  // the pair, none above 0.9; the 1x1 at position 1 is the best.
  const Case cases[] = {
      {"column passes x^2", 0, 1, 0.1, {0.05, 1.0}, 0.0, 1, {0, 1}},
      {"row delayed", 0, 0, 0.1, {0.05, 1.0}, 0.0, -2, {0, 1}},
      {"negligible column dropped", 0, 1, 0.1, {0.0, 1e-20}, 1.0, 3, {0, 1}},
      {"root takes the best ratio", 1, 2, 0.9, {0.3, 1.0, 1.0, 0.6}, 0.0, 1, {2, 1}},
      {"root with zero ratios drops", 1, 2, 0.1, {0.0, 0.0, 0.0, 0.0}, 0.0, 3, {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PivotFixture fx;
    QLdlFactor *f = fx.f;
    std::copy(c.b, c.b + 4, f->sn_block[c.s]);
    for (int g = 0; g < 3; ++g) {
      f->posacc[g] = c.acc;
      f->negacc[g] = 0.0;
    }
    ASSERT_EQ(nbd_choose_pivot(c.x, fx.run.env, f, c.ncolvars, c.s, 0), 0);
    EXPECT_EQ(f->pivtype[c.s][0], c.kind);
    EXPECT_EQ(std::vector<int32_t>(f->sn_index[c.s], f->sn_index[c.s] + f->sn_rows[c.s]), c.idx);
    if (std::string(c.name) == "row delayed") {
      EXPECT_EQ(f->sn_cols[0], 0);
      EXPECT_EQ(f->sn_cols[1], 3);
      EXPECT_EQ(f->sn_rows[1], 3);
      EXPECT_EQ(std::vector<int32_t>(f->sn_index[1], f->sn_index[1] + 3), (std::vector<int32_t>{1, 2, 0}));
      EXPECT_EQ(f->super_of[0], 1);
      EXPECT_EQ(f->where[0], -1);
    }
  }
}

// A record of order 0 factors and solves without work.
TEST(NbdFactorRecord, OrderZeroFactorsAndSolves) {
  NbdRun run;
  QLdlFactor *f = nullptr;
  ASSERT_EQ(nbd_factor_new(run.env, &f, 0), 0);
  ASSERT_EQ(nbd_factor(run.env, run.lp, nullptr, f, 0, 'q'), 0);
  double v = 0.0;
  nbd_solve_forward(f, &v, nullptr, detmt_env_clock(run.env));
  nbd_solve_diag_dispatch(f, &v, detmt_env_clock(run.env));
  nbd_solve_back(f, &v, nullptr, detmt_env_clock(run.env));
  int32_t pos = -1, neg = -1, zero = -1;
  ASSERT_EQ(nbd_inertia(run.env, f, &pos, &neg, &zero), 0);
  EXPECT_EQ(pos + neg + zero, 0);
  nbd_free_augdata(run.env, &f);
}

// ---- Factor of Q -------------------------------------------------------------------

TEST(NbdQFactor, InertiaOfIndefiniteQ) {
  NbdRun run;
  // Q = [[1, 2, 0], [2, 1, 0], [0, 0, -3]] on three columns, plus a column
  // without quadratic entries: eigenvalues 3, -1, -3.
  const double obj[4] = {0, 0, 0, 0}, lb[4] = {0, 0, 0, 0}, ub[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(run.env, run.lp, 4, 0, 1, obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lb, ub,
                      nullptr),
            0);
  const ZLVNNZ qb[4] = {0, 2, 4, 5};
  const int qc[4] = {2, 2, 1, 0}, qi[5] = {0, 1, 0, 1, 2};
  const double qv[5] = {1, 2, 2, 1, -3};
  ASSERT_EQ(ZLVcopyquad(run.env, run.lp, qb, qc, qi, qv), 0);
  load_prepare_for_change(run.env, run.lp);
  ASSERT_EQ(nb_qfactor_build(run.env, run.lp), 0);
  const QLdlFactor *f = run.lp->qpdata->ldl;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->dim, 3);
  int32_t npos = 0, nneg = 0;
  double smallest = 0;
  nb_qfactor_inertia(f, nullptr, &npos, &nneg, &smallest, 5e-4);
  EXPECT_EQ(npos, 1);
  EXPECT_EQ(nneg, 2);
  EXPECT_LT(smallest, -1.0);
  int32_t n2 = 0, nn1 = 0;
  nb_qfactor_rowcounts(run.lp->qpdata->ldl, nullptr, &n2, &nn1);
  EXPECT_GE(run.lp->qpdata->ldl->l_nnz, 3);
}

TEST(NbdQFactor, EigenOfTwoByTwo) {
  double l1, l2, ux, uy, vx, vy;
  nb_eigen2x2(&l1, &l2, &ux, &uy, &vx, &vy, 2.0, 1.0, 2.0);
  EXPECT_NEAR(l1, 3.0, 1e-14);
  EXPECT_NEAR(l2, 1.0, 1e-14);
  EXPECT_NEAR(ux * vx + uy * vy, 0.0, 1e-14);
  EXPECT_NEAR(ux * ux + uy * uy, 1.0, 1e-14);
  // Second eigenvalue zero.
  nb_eigen2x2(&l1, &l2, &ux, &uy, &vx, &vy, 1.0, 1.0, 1.0);
  EXPECT_NEAR(l2, 0.0, 1e-14);
  EXPECT_NEAR(ux - uy, 0.0, 1e-14);
}

// ---- QP models ----------------------------------------------------------------------

class NbdQpModels : public ::testing::TestWithParam<const char *> {};

TEST_P(NbdQpModels, BarrierReachesKnownOptimum) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false);
}

TEST_P(NbdQpModels, QpMethodFourReachesKnownOptimum) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), true);
}

TEST_P(NbdQpModels, UnpresolvedReachesKnownOptimum) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false, false);
}

// Default settings: the indefinite solver factors the augmented system.
TEST_P(NbdQpModels, DefaultSolverReachesKnownOptimum) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false, true, false);
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false, false, false);
}

INSTANTIATE_TEST_SUITE_P(Small, NbdQpModels,
                         ::testing::Values("hs35", "hs51", "hs52", "zecevic2", "genhs28", "tame", "qafiro",
                                           "dualc5"));
// With presolve keeping a copy of Q, qpilotno's equality rows stayed 4.6e-6
// off while every step was full: the directions solved the regularised
// matrix of the factor, not the augmented system.
TEST(NbdQpKeptQ, QpilotnoMeetsItsRows) {
  zelvo_test::expect_qp_model_by_barrier("qpilotno", false, true, false, 0);
}

// Models that once ended short of their optimum at default settings:
// huestis (diagonal Q, rows near 1e-4 against right-hand sides near 1e3) was
// called infeasible from a start far off its rows; gouldqp3 and s268, whose
// objective constants cancel most of the objective, stopped 4e-6 and 1e-5
// off; qscorpio keeps dependent equality rows without presolve, on which the
// indefinite solver diverged next to the optimum; qforplan unpresolved left
// a row 1.4e-6 off. By ZLVbaropt and ZLVqpopt, presolved and not: optimal
// (24 from the augmented-system barrier), at the known objective, the point
// on the rows and bounds of the model as read, the duals stationary.
class QpDefaultBarrier : public ::testing::TestWithParam<std::tuple<const char *, int, bool>> {};

TEST_P(QpDefaultBarrier, ReachesTheOptimumOnTheModel) {
  const auto &[name, presolve, qpopt] = GetParam();
  zelvo_test::NbdRun r(false);  // default settings, quiet
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  ASSERT_NE(lp, nullptr);
  ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, presolve);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("qp/") + name + ".qps.gz").c_str(), nullptr), 0);
  const zelvo_test::KktModel k = zelvo_test::kkt_model(env, lp);
  ASSERT_EQ(qpopt ? ZLVqpopt(env, lp) : ZLVbaropt(env, lp), 0);
  const int stat = ZLVgetstat(env, lp);
  EXPECT_TRUE(stat == 1 || stat == 24) << stat;
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  const double z = zelvo_test::known_optimum("qp", name);
  EXPECT_LE(std::fabs(obj - z), 1e-6 * std::max(1.0, std::fabs(z))) << obj;
  std::vector<double> x(size_t(k.n));
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, k.n - 1), 0);
  const zelvo_test::PointViolation v = zelvo_test::point_violation(k, x);
  EXPECT_LE(v.row, 1e-6) << "row " << v.row_at;
  EXPECT_LE(v.bound, 1e-6) << "column " << v.col_at;
  // The duals too: on huestis unpresolved a centrality raise of a column
  // with a large quadratic term once left its dual residual stale, and the
  // reported duals 0.16 off stationarity.
  EXPECT_LE(zelvo_test::solution_kkt(env, lp, k).stationarity, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Delicate, QpDefaultBarrier,
                         ::testing::Combine(::testing::Values("huestis", "gouldqp3", "s268", "qscorpio", "qforplan"),
                                            ::testing::Values(1, 0), ::testing::Bool()),
                         [](const auto &info) {
                           return zelvo_test::test_name(std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "" : "_unpresolved") +
                                                      (std::get<2>(info.param) ? "_qpopt" : ""));
                         });

// ---- Non-convex QPs ------------------------------------------------------------------

TEST(NbdNonconvex, DefaultTargetRefuses) {
  NbdRun run;
  zelvo_test::nonconvex_box_qp(run.env, run.lp, 8, 0, 11);
  EXPECT_EQ(ZLVbaropt(run.env, run.lp), 5002);
}

class NbdNonconvexTarget : public ::testing::TestWithParam<std::tuple<int, int, unsigned>> {};

// Box- and row-constrained indefinite QPs under target 2: a point meeting
// the first-order conditions, with the built-in factorisation and with the
// indefinite solver (its inertia drives the correction). Presolve stays
// off: it may fix the columns whose gradient keeps its sign over the box,
// and what is left of a small model need not be indefinite any more.
TEST_P(NbdNonconvexTarget, MeetsFirstOrderConditions) {
  const auto [n, m, seed] = GetParam();
  for (const bool builtin : {true, false}) {
    SCOPED_TRACE(builtin ? "built-in" : "indefinite solver");
    NbdRun run(builtin);
    zelvo_test::nonconvex_box_qp(run.env, run.lp, n, m, seed);
    ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_OptimalityTarget, 2), 0);
    ASSERT_EQ(ZLVsetintparam(run.env, ZLV_PARAM_PREIND, 0), 0);
    const zelvo_test::KktModel model = zelvo_test::kkt_model(run.env, run.lp);
    ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0);
    EXPECT_EQ(ZLVgetstat(run.env, run.lp), 24);
    // The inertia correction refactors at most 20 times in one iteration.
    const NbdRunCounters rc = nbd_last_run_counters();
    EXPECT_EQ(rc.iterations, ZLVgetbaritcnt(run.env, run.lp));
    EXPECT_LE(rc.inertia_refactors_max, 20);
    EXPECT_LE(rc.inertia_refactors, 20 * rc.iterations);
    EXPECT_GT(rc.inertia_refactors, 0) << "the correction never ran";
    const zelvo_test::KktResult r = zelvo_test::solution_kkt(run.env, run.lp, model);
    EXPECT_LE(r.primal, 1e-6);
    EXPECT_LE(r.stationarity, 1e-6);
    EXPECT_LE(r.dualsign, 1e-6);
    EXPECT_LE(r.compl_, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, NbdNonconvexTarget,
                         ::testing::Values(std::make_tuple(5, 0, 1u), std::make_tuple(30, 0, 2u),
                                           std::make_tuple(20, 6, 3u), std::make_tuple(60, 20, 4u),
                                           std::make_tuple(300, 120, 5u)));

}  // namespace

namespace {

// ---- Legacy informational calls of the barrier origin -------------------------------

struct InfoSeen {
  int calls = 0, with_model = 0, without_model = 0, dual_refused = 0;
  int64_t last_iter = -1;
};

int barrier_info_probe(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *seen = static_cast<InfoSeen *>(handle);
  if (wherefrom != 6 && wherefrom != 8) return 0;
  ++seen->calls;
  double obj = 0;
  long long iter = 0;
  const int s = ZLVgetcallbackinfo(env, cbdata, wherefrom, 1, &obj);
  if (s == 0 && ZLVgetcallbackinfo(env, cbdata, wherefrom, 20, &iter) == 0) {
    ++seen->with_model;
    seen->last_iter = iter;
    double dual = 0;
    if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 2, &dual) != 0) ++seen->dual_refused;
  } else if (s == 1006) {
    ++seen->without_model;
  }
  return 0;
}

// The normal-equations barrier answers from its kept model; the
// augmented-system barrier keeps none and its calls get 1006.
TEST(NbdCallback, BarrierOriginAnswersFromTheKeptModel) {
  for (const bool augmented : {false, true}) {
    NbdRun run;
    InfoSeen seen;
    ASSERT_EQ(ZLVsetlpcallbackfunc(run.env, barrier_info_probe, &seen), 0);
    const std::string file = zelvo_test::data_path(augmented ? "qp/hs35.qps.gz" : "netlib/afiro.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(run.env, run.lp, file.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
    ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0);
    EXPECT_GT(seen.calls, 0);
    if (augmented) {
      EXPECT_EQ(seen.without_model, seen.calls);
    } else {
      EXPECT_EQ(seen.with_model, seen.calls);
      EXPECT_EQ(seen.dual_refused, 0);  // the dual objective is answered too
      EXPECT_GE(seen.last_iter, 0);
    }
  }
}

}  // namespace

namespace {

// ---- Routes of the dispatcher --------------------------------------------------------

// A diagonal Q goes to the normal-equations barrier, which holds fixed
// columns out: their quadratic term stays in the objective and in their
// reduced cost. min x0^2 + x1^2 + x0 + x1, x0 + x1 >= 1, x1 fixed at 0.5:
// optimum 1.5 at (0.5, 0.5).
TEST(NbdRoutes, DiagonalQWithAFixedColumn) {
  NbdRun run;
  const double obj[2] = {1, 1}, lb[2] = {0, 0.5}, ub[2] = {10, 0.5}, rhs[1] = {1};
  const char sense[1] = {'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double sep[2] = {2, 2};
  ASSERT_EQ(ZLVcopyqpsep(run.env, run.lp, sep), 0);
  ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  const zelvo_test::KktModel model = zelvo_test::kkt_model(run.env, run.lp);
  ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0);
  EXPECT_EQ(ZLVgetstat(run.env, run.lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(run.env, run.lp, &z), 0);
  EXPECT_NEAR(z, 1.5, 1e-7);
  EXPECT_LE(zelvo_test::solution_kkt(run.env, run.lp, model).worst(), 1e-6);
}

// Hidden parameter 3027 = 0 sends an LP to the augmented-system barrier,
// factored by either code.
TEST(NbdRoutes, LinearProgramByTheAugmentedSystem) {
  for (const bool builtin : {true, false}) {
    SCOPED_TRACE(builtin ? "built-in" : "indefinite solver");
    NbdRun run(builtin);
    const std::string file = zelvo_test::data_path("netlib/afiro.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(run.env, run.lp, file.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(run.env, 3027, 0), 0);
    const zelvo_test::KktModel model = zelvo_test::kkt_model(run.env, run.lp);
    ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0);
    EXPECT_EQ(ZLVgetstat(run.env, run.lp), 24);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(run.env, run.lp, &z), 0);
    EXPECT_NEAR(z, -464.7531428571, 1e-6 * 464.75);
    EXPECT_LE(zelvo_test::solution_kkt(run.env, run.lp, model).worst(), 1e-6);
  }
}

}  // namespace

namespace {

// ---- Infeasible and unbounded QPs -------------------------------------------------------

// min x1^2 + q x1 x2 + x2^2 + c'x with one row: the verdict (an unbounded
// one through the objective limit or directly), never a point claimed
// optimal.
struct Verdict {
  const char *what;
  double c0, c1, rhs;
  char sense;
  double lb, ub;
  bool indefinite;
  int want1, want2;
};

class NbdVerdict : public ::testing::TestWithParam<Verdict> {};

TEST_P(NbdVerdict, NeverClaimsOptimality) {
  const Verdict v = GetParam();
  NbdRun run;
  const double obj[2] = {v.c0, v.c1}, lb[2] = {v.lb, v.lb}, ub[2] = {v.ub, v.ub}, rhs[1] = {v.rhs};
  const char sense[1] = {v.sense};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double off = v.indefinite ? 3.0 : 1.0;
  const double q[4] = {2, off, off, 2};
  ASSERT_EQ(ZLVcopyquad(run.env, run.lp, qbeg, qcnt, qind, q), 0);
  ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  if (v.indefinite) {
    ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_OptimalityTarget, 2), 0);
  }
  ASSERT_EQ(ZLVsetlongparam(run.env, ZLVPARAM_Barrier_Limits_Iteration, 300), 0);
  ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0) << v.what;
  const int stat = ZLVgetstat(run.env, run.lp);
  EXPECT_TRUE(stat == v.want1 || stat == v.want2) << v.what << " " << stat;
}

// An infeasible non-diagonal QP, stopped by the iteration limit or by its
// verdict: the solution reports primal feasibility as the iterations found
// it (never reached), not as reached.
TEST(NbdVerdict, FeasibilityFlagsAsComputed) {
  for (const bool builtin : {true, false}) {
    SCOPED_TRACE(builtin ? "built-in" : "indefinite solver");
    NbdRun run(builtin);
    const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1e20, 1e20}, rhs[1] = {-1};
    const char sense[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qbeg[2] = {0, 2};
    const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
    const double q[4] = {2, 1, 1, 2};
    ASSERT_EQ(ZLVcopyquad(run.env, run.lp, qbeg, qcnt, qind, q), 0);
    ASSERT_EQ(ZLVsetintparam(run.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
    for (const long long limit : {1LL, 300LL}) {
      SCOPED_TRACE(limit);
      ASSERT_EQ(ZLVsetlongparam(run.env, ZLVPARAM_Barrier_Limits_Iteration, limit), 0);
      ASSERT_EQ(ZLVbaropt(run.env, run.lp), 0);
      const int stat = ZLVgetstat(run.env, run.lp);
      EXPECT_EQ(stat, limit == 1 ? 10 : 3);
      int method = 0, type = 0, pfeas = -1, dfeas = -1;
      ASSERT_EQ(ZLVsolninfo(run.env, run.lp, &method, &type, &pfeas, &dfeas), 0);
      EXPECT_EQ(pfeas, 0);
    }
  }
}

// Every allocation of a run failed in turn, in both factorisations: the
// run ends with 1001, or completes when the allocation was one the
// indefinite solver retries smaller (its work pools), and in either case
// leaves no block behind.
TEST(NbdLoop, AllocationFailuresReleaseEverything) {
  for (const bool builtin : {true, false}) {
    SCOPED_TRACE(builtin ? "built-in" : "indefinite solver");
    NbdRun run(builtin);
    const double obj[3] = {1, -1, 0}, lb[3] = {0, 0, 0}, ub[3] = {4, 1e20, 1e20}, rhs[2] = {3, 1};
    const char sense[2] = {'L', 'G'};
    const int beg[3] = {0, 2, 3}, cnt[3] = {2, 1, 2}, ind[5] = {0, 1, 0, 0, 1};
    const double val[5] = {1, 1, 1, 1, -1};
    ASSERT_EQ(ZLVcopylp(run.env, run.lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qbeg[3] = {0, 2, 4};
    const int qcnt[3] = {2, 2, 1}, qind[5] = {0, 1, 0, 1, 2};
    const double q[5] = {2, 1, 1, 2, 1};
    ASSERT_EQ(ZLVcopyquad(run.env, run.lp, qbeg, qcnt, qind, q), 0);
    ZLVLP *lp = run.lp;
    load_prepare_for_change(run.env, lp);
    if (lp->lpdata->matend == nullptr) {
      ASSERT_EQ(load_build_column_ends(run.env, lp), 0);
    }
    ZLVsetintparam(run.env, ZLV_PARAM_SCAIND, -1);
    double x[3], slack[2], dj[3], pi[2], objval = 0;
    Allocator *saved = run.env->allocator;
    int64_t failed_runs = 0, completed = 0;
    for (int64_t k = 1;; ++k) {
      zelvo_test::FailAllocator fa(k);
      run.env->allocator = fa.get();
      int32_t pr = 0, dr = 0, has = 0, both = 0;
      int64_t iterations = 0;
      const int st = nbd_loop(run.env, lp, x, slack, dj, pi, &objval, &pr, &dr, &has, &iterations, &both);
      run.env->allocator = saved;
      EXPECT_EQ(fa.live(), 0) << "allocation " << k;
      if (fa.failures() == 0) {
        EXPECT_EQ(st, 24);
        break;
      }
      ++failed_runs;
      if (st == 24) {
        ++completed;
      } else {
        EXPECT_EQ(st, 1001) << "allocation " << k;
      }
    }
    EXPECT_GT(failed_runs, 3);
    if (builtin) {
      EXPECT_EQ(completed, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NbdVerdict,
    ::testing::Values(Verdict{"infeasible", 1, 1, -1, 'L', 0, 1e20, false, 3, 3},
                      Verdict{"unbounded", -1, -1, 0, 'G', -1e20, 1e20, true, 2, 21}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace

namespace {

// ---- Matrix products and vector kernels ----------------------------------------------

// x0 + 2 x1 <= 5, 3 x0 >= 1, x1 = 2; Q = [2 1; 1 4] by columns, or the
// diagonal (2, 6).
TEST(NbdProducts, ProductsSenseSignsAndTheQuadraticTerm) {
  NbdRun run;
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 10}, rhs[3] = {5, 1, 2};
  const char sense[3] = {'L', 'G', 'E'};
  const int beg[2] = {0, 2}, cnt[2] = {2, 2}, ind[4] = {0, 1, 0, 2};
  const double val[4] = {1, 3, 2, 1};
  ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  DetClock *clock = detmt_env_clock(run.env);

  const double v[5] = {1, 2, 1, 1, 1};
  double r[5] = {-7, -7, -7, -7, -7};
  nbd_amul_cols(run.lp, v, r, clock);
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 3, 2, -7}));
  const double w[3] = {1, 1, 1};
  nbd_atmul(run.lp, w, r, clock);
  EXPECT_EQ(std::vector<double>(r, r + 5), (std::vector<double>{4, 3, 1, -1, 0}));

  // No quadratic term: nothing changes.
  double g[2] = {0.5, 0.25};
  nbd_sub_qmul(run.lp, v, g, clock);
  EXPECT_EQ(g[0], 0.5);
  EXPECT_EQ(g[1], 0.25);

  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double qval[4] = {2, 1, 1, 4};
  ASSERT_EQ(ZLVcopyquad(run.env, run.lp, qbeg, qcnt, qind, qval), 0);
  for (const int sense_of_obj : {1, -1}) {
    ASSERT_EQ(ZLVchgobjsen(run.env, run.lp, sense_of_obj), 0);
    double q[2] = {0, 0};
    nbd_sub_qmul(run.lp, v, q, clock);
    EXPECT_EQ(q[0], -sense_of_obj * 4.0);  // 2·1 + 1·2
    EXPECT_EQ(q[1], -sense_of_obj * 9.0);  // 1·1 + 4·2
  }
  const double sep[2] = {2, 6};
  ASSERT_EQ(ZLVcopyqpsep(run.env, run.lp, sep), 0);
  ASSERT_EQ(ZLVchgobjsen(run.env, run.lp, 1), 0);
  double q[2] = {0, 0};
  nbd_sub_qmul(run.lp, v, q, clock);
  EXPECT_EQ(q[0], -2.0);
  EXPECT_EQ(q[1], -12.0);

  double a[3] = {1, -2, 3};
  const double b[3] = {1, 1, 1};
  EXPECT_EQ(nbd_vec_norm1(3, a), 6.0);
  EXPECT_EQ(nbd_vec_dot(3, a, b), 2.0);
  nbd_vec_axpy(3, a, b, a, -2.0);
  EXPECT_EQ(std::vector<double>(a, a + 3), (std::vector<double>{-1, -4, 1}));
}

TEST(NbdProducts, NoRowsLeaveTheRowPartsAlone) {
  NbdRun run;
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1};
  const int beg[2] = {0, 0}, cnt[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 0, 1, obj, nullptr, nullptr, beg, cnt, nullptr, nullptr, lb, ub,
                      nullptr),
            0);
  const double v[2] = {1, 1};
  double r[3] = {-7, -7, -7};
  nbd_amul(run.lp, v, r, nullptr);
  EXPECT_EQ(r[0], -7);
  nbd_atmul(run.lp, v, r, nullptr);
  EXPECT_EQ(std::vector<double>(r, r + 3), (std::vector<double>{0, 0, -7}));
}

}  // namespace

namespace {

// ---- Iteration services ---------------------------------------------------------------

// x0 in [0, 10], x1 free, one 'L' row x0 + x1 <= 4.
struct NbdServices : ::testing::Test {
  NbdRun run;
  NbdIterate it;
  NbdWork w;
  void SetUp() override {
    const double obj[2] = {1, 1}, lb[2] = {0, -ZLV_INFBOUND}, ub[2] = {10, ZLV_INFBOUND}, rhs[1] = {4};
    const char sense[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(run.env, run.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(nbd_work_new(run.env, &it, &w, 1, 2), 0);
    it.x[0] = 1, it.w[0] = 9, it.s[0] = 2, it.z[0] = 3;
    it.x[1] = 5, it.z[1] = 0;
    it.x[2] = 2, it.z[2] = 4;  // the row slack and its dual
  }
  void TearDown() override { nbd_work_free(run.env, &it, &w); }
};

TEST_F(NbdServices, DiagonalFreeColumnAndOverflowStop) {
  ASSERT_EQ(nbd_barrier_diag(run.env, run.lp, &it, &w), 0);
  EXPECT_DOUBLE_EQ(w.diag[0], -2.0 / 9.0 - 3.0);
  EXPECT_EQ(w.diag[1], 0.0);
  EXPECT_DOUBLE_EQ(w.diag[2], 0.5);
  // A zero lower distance with a positive dual stops at once, the upper
  // pair's term already written.
  it.x[0] = 0;
  w.diag[0] = 7;
  EXPECT_EQ(nbd_barrier_diag(run.env, run.lp, &it, &w), 6);
  EXPECT_DOUBLE_EQ(w.diag[0], -2.0 / 9.0);
}

TEST_F(NbdServices, StepLengthsAndTheEvenStepOfAQuadraticProblem) {
  w.dx[0] = -2, w.dz[0] = 1, w.dw[0] = 2, w.ds[0] = -8;
  nbd_step_lengths(run.env, run.lp, &it, &w);
  EXPECT_DOUBLE_EQ(w.alpha_p, 0.5);
  EXPECT_DOUBLE_EQ(w.alpha_d, 0.25);
  // A pair sitting at zero with no move halves the step.
  it.z[2] = 0;
  nbd_step_lengths(run.env, run.lp, &it, &w);
  EXPECT_DOUBLE_EQ(w.alpha_d, 0.49999 * 0.25);
  it.z[2] = 4;
  w.dx[0] = w.ds[0] = 0;
  nbd_step_lengths(run.env, run.lp, &it, &w);
  EXPECT_EQ(w.alpha_p, 1.05);
  EXPECT_EQ(w.alpha_d, 1.05);
  const double sep[2] = {2, 0};
  ASSERT_EQ(ZLVcopyqpsep(run.env, run.lp, sep), 0);
  w.ds[0] = -8;
  nbd_step_lengths(run.env, run.lp, &it, &w);
  EXPECT_EQ(w.alpha_p, w.alpha_d);
  EXPECT_DOUBLE_EQ(w.alpha_p, 0.25);
}

TEST_F(NbdServices, DirectionWithBitZeroClearChangesNothing) {
  w.dx[0] = 3, w.dy[0] = 4;
  EXPECT_EQ(nbd_direction(run.env, run.lp, &it, &w, nullptr, 2, 0), 0);
  EXPECT_EQ(w.dx[0], 3);
  EXPECT_EQ(w.dy[0], 4);
}

}  // namespace
