/*
 * Builds a small LP in its own environment and carries it to a checked Cholesky solve of M =
 * A*Theta*A' + D. The loaders leave a problem, its work records and one scaling vector, with the
 * Theta entries for the columns first and the D entries for the rows after them. Analysis then
 * reorders the problem rows in place, so the product, the right-hand side and the computed
 * solution are in permuted row order from there on. The calls must run as load, analyse, factor,
 * solve_check, and the scaling must stay unchanged between factoring and checking, because the
 * residual reads it again.
 */
#include "cholfix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "support/support.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace zelvo_test {

void chol_fill_rowcopy(BarrierModel *model) { barmatve_rowcopy(model->problem, detmt_dummy_clock()); }

// The environment goes last because freeing the records and the problem still needs it.
CholSystem::~CholSystem() {
  if (env != nullptr) {
    barinit_model_free(env, &model);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

namespace {

int build(CholSystem &s, bool random_theta, double rowterm) {
  int st = 0;
  s.model = barinit_model_new(s.env, s.lp, &st);
  if (st != 0) return st;
  if ((st = barinit_dense_new(s.env, s.model)) != 0) return st;
  chol_fill_rowcopy(s.model);
  if ((st = barinit_work_new(s.env, s.model, 0)) != 0) return st;
  BarrierProblem *bp = s.model->problem;
  // One array of ncols + rows entries: entry j scales column j, entry ncols + i is the diagonal
  // term of row i. The fixed seed and one draw per column repeat the same scaling on every load; a
  // draw of -2 gives 0.01.
  double *theta = barwork_theta(s.model->work);
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  for (int32_t j = 0; j < bp->ncols; ++j) theta[j] = random_theta ? std::pow(10.0, u(rng)) : 1.0;
  for (int32_t i = 0; i < bp->rows; ++i) theta[bp->ncols + i] = rowterm;
  return 0;
}

ZLVENV *open_env() {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  if (env != nullptr) zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
  return env;
}

}  // namespace

int CholSystem::load(const std::string &name, bool random_theta, double rowterm) {
  env = open_env();
  if (env == nullptr) return status = -1;
  int st = 0;
  lp = ZLVcreateprob(env, &st, name.c_str());
  if (st != 0) return status = st;
  st = ZLVreadcopyprob(env, lp, data_path("netlib/" + name + ".mps.gz").c_str(), nullptr);
  if (st != 0) return status = st;
  return status = build(*this, random_theta, rowterm);
}

int CholSystem::load_columns(int32_t m, const std::vector<std::vector<std::pair<int32_t, double>>> &cols,
                             bool random_theta, double rowterm) {
  env = open_env();
  if (env == nullptr) return status = -1;
  int st = 0;
  lp = ZLVcreateprob(env, &st, "cols");
  if (st != 0) return status = st;
  const int32_t n = int32_t(cols.size());
  // Zero costs and right-hand sides, equality rows and columns without a finite upper bound leave
  // the matrix as the only input that varies.
  std::vector<double> obj(size_t(n), 0.0), rhs(size_t(m), 0.0), lb(size_t(n), 0.0), ub(size_t(n), 1e20);
  std::vector<char> sense(size_t(m), 'E');
  std::vector<int32_t> beg, cnt, ind;
  std::vector<double> val;
  for (const auto &c : cols) {
    beg.push_back(int32_t(ind.size()));
    cnt.push_back(int32_t(c.size()));
    for (auto [r, v] : c) {
      ind.push_back(r);
      val.push_back(v);
    }
  }
  // With no entries the vectors could hand over null pointers. The placeholder belongs to no
  // column, since every count is 0.
  if (ind.empty()) {
    ind.push_back(0);
    val.push_back(0.0);
  }
  st = ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                 ind.data(), val.data(), lb.data(), ub.data(), nullptr);
  if (st != 0) return status = st;
  return status = build(*this, random_theta, rowterm);
}

int CholSystem::analyse(int32_t workers, int print) {
  BarrierProblem *p = bp();
  int st = barinit_factor_new(env, &model->factor, p->rows, p->rows, 0, workers);
  if (st != 0) return st;
  p->threads = workers;
  if ((st = barorder_order(env, p, model->factor, nullptr)) != 0) return st;
  if ((st = barsymbo_stats(env, model, print)) != 0) return st;
  std::vector<int32_t> work(size_t(p->rows) + 1);
  double *rowterm = barwork_theta(model->work) + p->ncols;
  std::vector<int32_t> w2(size_t(p->rows) + 1);
  barorder_invperm(p->rows, model->factor->perm, rowterm, w2.data(), nullptr);
  barorder_permute(env, p, model->factor->perm, work.data());
  // The copy made while loading has the old row positions, so it is refilled once the rows have
  // moved.
  chol_fill_rowcopy(model);
  return 0;
}

int CholSystem::factor() {
  FactorRequest req;
  req.model = model;
  req.factor = model->factor;
  return edinit_factor(&req, detmt_env_clock(env));
}

// M is not formed: column j adds theta[j] * (a_j'x) * a_j. For a_j = (1, 1), theta 1 and x = (1,
// -2), both rows receive -1. x and y must not overlap, as x is still read after y is written.
void CholSystem::multiply(const double *x, double *y) const {
  const BarrierProblem *p = bp();
  const double *theta = barwork_theta(model->work);
  for (int32_t i = 0; i < p->rows; ++i) y[i] = theta[p->ncols + i] * x[i];
  for (int32_t j = 0; j < p->ncols; ++j) {
    double s = 0.0;
    for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q) s += p->colval[q] * x[p->rowind[q]];
    s *= theta[j];
    for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q) y[p->rowind[q]] += p->colval[q] * s;
  }
}

double chol_residual(const CholSystem &s, const double *x, const double *b) {
  const BarrierProblem *p = s.bp();
  const int32_t m = p->rows;
  std::vector<double> y(static_cast<size_t>(m));
  s.multiply(x, y.data());
  // |M|inf: largest row sum of |entries|, through |A| theta |A'| + |D|.
  const double *theta = barwork_theta(s.model->work);
  // Absolute values ignore cancellation between columns, so this can exceed the true norm: columns
  // (1, 1) and (1, -1) with theta 1 give M = 2I but row sums of 4.
  std::vector<double> rs(static_cast<size_t>(m), 0.0);
  for (int32_t i = 0; i < m; ++i) rs[size_t(i)] = std::fabs(theta[p->ncols + i]);
  for (int32_t j = 0; j < p->ncols; ++j) {
    double c = 0.0;
    for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q) c += std::fabs(p->colval[q]);
    c *= theta[j];
    for (int64_t q = p->colbeg[j]; q < p->colend[j]; ++q) rs[size_t(p->rowind[q])] += std::fabs(p->colval[q]) * c;
  }
  double mnorm = 0, xn = 0, bn = 0, r = 0;
  for (int32_t i = 0; i < m; ++i) {
    mnorm = std::max(mnorm, rs[size_t(i)]);
    xn = std::max(xn, std::fabs(x[i]));
    bn = std::max(bn, std::fabs(b[i]));
    r = std::max(r, std::fabs(y[size_t(i)] - b[i]));
  }
  const double den = mnorm * xn + bn;
  // A zero denominator would mean dividing by zero, so the plain residual is returned.
  return den > 0 ? r / den : r;
}

int CholSystem::solve_check(double *residual, std::vector<double> *solution, bool two) {
  const int32_t m = bp()->rows;
  const size_t ms = static_cast<size_t>(m);
  std::vector<double> x0(ms), b(ms), x(ms), x2;
  for (int32_t i = 0; i < m; ++i) x0[size_t(i)] = 1.0 + 0.5 * std::sin(double(i));
  multiply(x0.data(), b.data());
  x = b;
  int st;
  if (two) {
    // The second right-hand side is 2b, so the two solutions differ and a mix-up of the vectors
    // shows in the residuals.
    x2 = b;
    for (auto &v : x2) v *= 2.0;
    st = edfsolve_solve2(env, f(), x.data(), x2.data());
  } else {
    st = edfsolve_solve(env, f(), x.data());
  }
  if (st != 0) return st;
  for (int32_t i = 0; i < m; ++i) {
    const double d = f()->pivots[i];
    // A zero pivot sets its entry to 0 instead of dividing by it.
    x[size_t(i)] = d != 0.0 ? x[size_t(i)] / d : 0.0;
    if (two) x2[size_t(i)] = d != 0.0 ? x2[size_t(i)] / d : 0.0;
  }
  st = two ? edbsolve_solve2(env, f(), x.data(), x2.data()) : edbsolve_solve(env, f(), x.data());
  if (st != 0) return st;
  *residual = chol_residual(*this, x.data(), b.data());
  if (two) {
    // b is doubled only after the first residual has used it, to match what x2 solves.
    for (auto &v : b) v *= 2.0;
    *residual = std::max(*residual, chol_residual(*this, x2.data(), b.data()));
  }
  // Reached only on success, and holds the solution for b, not the one for 2b.
  if (solution != nullptr) *solution = x;
  return 0;
}

void expect_small_residual_every_ordering(const char *model) {
  for (int ordering : {0, 1, 2, 3}) {
    for (bool spread : {false, true}) {
      SCOPED_TRACE(testing::Message() << model << " ordering " << ordering << " spread " << spread);
      // Each combination needs a new system, because analyse permutes the problem in place. The
      // ordering parameter is set between load, which opens the environment, and analyse.
      CholSystem s;
      ASSERT_EQ(s.load(model, spread), 0);
      zlvparams_set_int(s.env, ZLV_PARAM_BARORDER, ordering);
      ASSERT_EQ(s.analyse(1), 0);
      ASSERT_EQ(s.factor(), 0);
      double res = 1.0;
      ASSERT_EQ(s.solve_check(&res), 0);
      EXPECT_LT(res, 1e-9);
    }
  }
}

}  // namespace zelvo_test
