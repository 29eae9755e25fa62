// Feasibility start of the primal simplex: a cheap test decides whether a
// feasible starting basis is worth a run of its own (zero objective,
// presolved problem, postsolved basis). The presolve layer that the run
// needs is not part of this build: once the test decides to go on, the
// routine answers 1811 before it changes anything, and the caller runs
// without a start (started stays 0).
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"

namespace {

constexpr double kInf = 1e20;

// The five parameters the routine sets, restored on every way out.
struct SavedStartParams {
  ZLVENV *env;
  int32_t v[5] = {0, 0, 0, 0, 0};
  bool have[5] = {false, false, false, false, false};
  static constexpr int kIds[5] = {1097, 1043, ZLV_PARAM_PREDUAL, ZLV_PARAM_PREIND,
                                  ZLV_PARAM_DEPIND};
  explicit SavedStartParams(ZLVENV *e) : env(e) {
    for (int k = 0; k < 5; ++k) have[k] = zlvparams_get_int(env, kIds[k], &v[k]) == 0;
  }
  ~SavedStartParams() {
    for (int k = 0; k < 5; ++k)
      if (have[k]) zlvparams_set_int(env, kIds[k], v[k]);
  }
};

// 1 when the crude row-activity estimate finds a violated row and the
// problem has a singleton or monotone column; 0 when the start is not
// worth it; 1001 (through *status) when the estimates cannot be held.
int worth_a_run(ZLVENV *env, ZLVLP *lp, int *status) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols, E = d->wcols;
  *status = 0;
  if (m < 2000) return 0;
  bool any_cost = false;
  for (int32_t j = 0; j < n && !any_cost; ++j) any_cost = d->obj[j] != 0.0;
  if (!any_cost) return 0;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), int64_t(m), sizeof(double), int64_t(m))) {
    *status = 1001;
    return 0;
  }
  auto *lo = static_cast<double *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (lo == nullptr) {
    *status = 1001;
    return 0;
  }
  double *hi = lo + m;
  int64_t singletons = 0, monotone = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < E; ++j) {
    const int32_t cnt = d->matcnt[j];
    if (cnt <= 0) continue;
    const int64_t b = d->matbeg[j];
    const double l = d->lb[j], u = d->ub[j];
    const bool lf = l > -kInf, uf = u < kInf;
    work += uint64_t(cnt);
    if (cnt == 1) {
      const int32_t r = d->matind[b];
      const double a = d->matval[b];
      if (a > 0.0) {
        lo[r] = lf && lo[r] > -kInf ? lo[r] + a * l : -kInf;
        hi[r] = uf && hi[r] < kInf ? hi[r] + a * u : kInf;
      } else {
        hi[r] = lf && hi[r] < kInf ? hi[r] + a * l : kInf;
        lo[r] = uf && lo[r] > -kInf ? lo[r] + a * u : -kInf;
      }
      ++singletons;
      continue;
    }
    double z;
    if (lf)
      z = l < 0.0 && u <= -l ? u : l;
    else
      z = uf ? u : 0.0;
    int tighten = 0, loosen = 0;
    bool other = false;
    for (int64_t k = b; k < b + cnt; ++k) {
      const int32_t r = d->matind[k];
      const double a = d->matval[k];
      if (lo[r] > -kInf) lo[r] += a * z;
      if (hi[r] < kInf) hi[r] += a * z;
      const char s = d->sense[r];
      if (other) continue;
      if (s != 'L' && s != 'G') {
        other = true;
        continue;
      }
      if ((a > 0.0 && s == 'L') || (a <= 0.0 && s == 'G'))
        ++tighten;
      else
        ++loosen;
    }
    if (!other && (tighten == 0 || loosen == 0)) ++monotone;
  }
  int go = 0;
  if (singletons > 0 || monotone > 0) {
    double tol = 1e-6;
    zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
    for (int32_t i = 0; i < m && go == 0; ++i) {
      const char s = d->sense[i];
      const bool over = lo[i] > d->rhs[i] + tol, under = hi[i] < d->rhs[i] - tol;
      if ((s == 'L' && over) || (s == 'G' && under) || (s != 'L' && s != 'G' && (over || under)))
        go = 1;
    }
  }
  zlvsys_free(env->allocator, &lo);
  detclock_charge(detmt_env_clock(env), work + 2 * uint64_t(m) + uint64_t(E));
  return go;
}

}  // namespace

int build_feasible_start(ZLVENV *env, ZLVLP *lp, int32_t *pricing, int32_t *flag,
                         int64_t *iterations, double *markowitz, int32_t *started) {
  (void)pricing;
  (void)iterations;
  (void)markowitz;
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (flag != nullptr) *flag = 0;
  SavedStartParams saved(env);
  int32_t force = 0;
  zlvparams_get_int(env, 1097, &force);
  if (force == 0) {
    int st = 0;
    if (worth_a_run(env, lp, &st) == 0) return st;
    zlvparams_set_int(env, 1043, 0);
  }
  // The run presolves the zero-objective problem and postsolves the
  // basis of its primal solve; without the presolve layer it cannot run.
  // The objective is not touched, so nothing needs restoring; started is
  // set only after a successful postsolve and so stays as the caller set it.
  (void)started;
  return 1811;
}
