// One-variable shift improvement and the fix-and-re-solve of an LP point.
#include "zelvo/mip/mipimpr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;
constexpr int kPasses = 3;

int64_t col_end(const LpData *d, int32_t j) { return d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j]; }

}  // namespace

int mipimpr_improve_solution(ZLVENV *env, MipSearchState *state, ZLVLP *problem, MipWorkerContext *w, double *x,
                             double *objective, int *improved) {
  *improved = 0;
  if (problem == nullptr || problem->lpdata == nullptr || x == nullptr || objective == nullptr) return 1004;
  const LpData *d = problem->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n == 0) return 0;
  std::vector<double> c(static_cast<size_t>(n)), lb(c), ub(c), rhs(static_cast<size_t>(m > 0 ? m : 1)), rng(rhs);
  std::vector<char> sense(rhs.size());
  int st = query_getobj(env, problem, c.data(), 0, n - 1);
  if (st == 0) st = query_getlb(env, problem, lb.data(), 0, n - 1);
  if (st == 0) st = query_getub(env, problem, ub.data(), 0, n - 1);
  if (st == 0 && m > 0) st = query_getrhs(env, problem, rhs.data(), 0, m - 1);
  if (st == 0 && m > 0) st = query_getsense(env, problem, sense.data(), 0, m - 1);
  if (st == 0 && m > 0) st = query_getrngval(env, problem, rng.data(), 0, m - 1);
  if (st != 0) return st;
  const double objsen = d->objsen < 0 ? -1.0 : 1.0;
  const bool scaled = d->act_colscale != nullptr && d->act_rowscale != nullptr;
  auto coef = [&](int64_t k, int32_t j) {
    return scaled ? d->matval[k] * d->act_rowscale[d->matind[k]] * d->act_colscale[j] : d->matval[k];
  };
  // Row activities and the limits of each row.
  std::vector<double> act(rhs.size(), 0.0), lo(rhs.size(), -kInf), hi(rhs.size(), kInf);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k) act[size_t(d->matind[k])] += coef(k, j) * x[j];
  for (int32_t i = 0; i < m; ++i) {
    const double b = rhs[size_t(i)], r = rng[size_t(i)];
    switch (sense[size_t(i)]) {
      case 'L': hi[size_t(i)] = b; break;
      case 'G': lo[size_t(i)] = b; break;
      case 'E': lo[size_t(i)] = hi[size_t(i)] = b; break;
      default:
        lo[size_t(i)] = r >= 0 ? b : b + r;
        hi[size_t(i)] = r >= 0 ? b + r : b;
    }
  }
  std::vector<double> y(x, x + n);
  double value = *objective;
  uint64_t work = 0;
  const double tol = w != nullptr ? w->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  for (int pass = 0; pass < kPasses; ++pass) {
    bool moved = false;
    for (int32_t j = 0; j < n; ++j) {
      const double cj = objsen * c[size_t(j)];
      if (cj == 0.0) continue;
      const double dir = cj > 0 ? -1.0 : 1.0;
      double t = dir > 0 ? ub[size_t(j)] - y[size_t(j)] : y[size_t(j)] - lb[size_t(j)];
      const int64_t e = col_end(d, j);
      work += uint64_t(e - d->matbeg[j]);
      for (int64_t k = d->matbeg[j]; k < e && t > 0; ++k) {
        const int32_t i = d->matind[k];
        const double a = coef(k, j) * dir;
        if (a > 0 && hi[size_t(i)] < kInf) t = std::min(t, std::max(0.0, hi[size_t(i)] - act[size_t(i)]) / a);
        if (a < 0 && lo[size_t(i)] > -kInf) t = std::min(t, std::max(0.0, act[size_t(i)] - lo[size_t(i)]) / -a);
      }
      if (!(t < kInf)) continue;  // unbounded shifts are left alone
      if (d->ctype != nullptr && d->ctype[j] != 'C') t = std::floor(t + tol);
      if (!(t > 1e-9)) continue;
      y[size_t(j)] += dir * t;
      for (int64_t k = d->matbeg[j]; k < e; ++k) act[size_t(d->matind[k])] += coef(k, j) * dir * t;
      value += cj * dir * t;
      moved = true;
    }
    if (!moved) break;
  }
  detmt_charge(env, work + uint64_t(n) + uint64_t(m));
  const double cutoff = state != nullptr && state->incumbent != nullptr ? mipincum_get_effective_cutoff(state->incumbent)
                                                                        : 1e75;
  if (value < *objective - 1e-9 && value < cutoff) {
    std::copy(y.begin(), y.end(), x);
    *objective = value;
    *improved = 1;
  }
  return 0;
}

int mipimpr_fixandresolve(ZLVENV *env, MipSearchState *state, ZLVLP *problem, ZLVLP *lp, MipData *mipdata, void *run,
                          NodeLpOutcome *outcome) {
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (problem == nullptr || lp == nullptr || w == nullptr) return 1004;
  const int32_t n = problem->lpdata->cols;
  if (n <= 0 || n != lp->lpdata->cols || !ouris_has_basis(lp)) return 0;
  if (ouris_has_zero_objective(lp, detmt_env_clock(env))) return 0;
  std::vector<double> x(static_cast<size_t>(n));
  double obj = 0;
  int st = solution_getx(env, lp, x.data(), 0, n - 1);
  if (st == 0) st = solution_getobjval(env, lp, &obj);
  if (st != 0) return st;
  obj *= problem->lpdata->objsen < 0 ? -1.0 : 1.0;
  int improved = 0;
  if ((st = mipimpr_improve_solution(env, state, problem, w, x.data(), &obj, &improved)) != 0 || !improved) return st;
  std::vector<int32_t> ind;
  std::vector<char> kind;
  std::vector<double> val;
  const char *ctype = problem->lpdata->ctype;
  for (int32_t j = 0; j < n; ++j) {
    if (ctype == nullptr || ctype[j] == 'C') continue;
    ind.push_back(j);
    kind.push_back('B');
    val.push_back(std::floor(x[size_t(j)] + w->int_tol));
  }
  if (!ind.empty()) miputil_chgbds_lp(env, lp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
  NodeLpOutcome own{0, -1};
  int64_t its = 0, ticks = 0;
  double z = 0;
  return mipslvlp_solvenodelp(env, state, lp, mipdata, run, ctype, w->node_alg, outcome != nullptr ? outcome : &own,
                              &its, &ticks, &z, w->x);
}
