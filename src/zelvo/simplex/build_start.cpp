// Feasibility start of the primal simplex: a cheap test decides whether a
// feasible starting basis is worth a run of its own; the run solves the
// presolved problem with a zero objective and postsolves its basis onto
// the problem.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/primopt.h"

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
    // An estimate at +-1e20 stays there: finite terms added to it later
    // must not bring an infinite activity back into range and make a
    // satisfiable row look violated.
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
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const int32_t caller_flag = flag != nullptr ? *flag : 0;
  if (flag != nullptr) *flag = 0;
  SavedStartParams saved(env);
  int32_t force = 0;
  zlvparams_get_int(env, 1097, &force);
  if (force == 0) {
    int st = 0;
    if (worth_a_run(env, lp, &st) == 0) return st;
    zlvparams_set_int(env, 1043, 0);
  }
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  Allocator *a = env->allocator;
  const int32_t n = lp->lpdata->cols;
  double *obj = load_alloc<double>(a, n > 0 ? n : 1, true);
  double *zero = load_alloc<double>(a, n > 0 ? n : 1, true);
  int32_t *idx = load_alloc<int32_t>(a, n > 0 ? n : 1);
  int st = obj == nullptr || zero == nullptr || idx == nullptr ? 1001 : 0;
  bool zeroed = false;
  if (st == 0 && n > 0) st = query_getobj(env, lp, obj, 0, n - 1);
  for (int32_t j = 0; st == 0 && j < n; ++j) idx[j] = j;
  if (st == 0 && n > 0) {
    st = uchange_chgobj(env, lp, n, idx, zero);
    zeroed = st == 0;
  }
  if (st == 0) {
    zlvparams_set_int(env, 1097, -1);
    zlvparams_set_int(env, ZLV_PARAM_PREDUAL, -1);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
    zlvparams_set_int(env, ZLV_PARAM_DEPIND, 0);
    if (lp->presolve == nullptr) st = presolve_lp(env, lp, 1);
  }
  if (st == 0 && lp->presolve != nullptr) {
    ZLVLP *q = lp->presolve->presolved;
    if (q == nullptr) {
      st = unpreslv_postsolve(env, lp, UNPRESLV_BASIC_NOREFILL);
      if (st == 0 && started != nullptr) *started = 1;
    } else {
      // Under memory pressure the problem's own large arrays are held
      // compressed while the presolved problem is solved.
      const int32_t h1066 = zlvparams_int_or(env, 1066, 0);
      const bool compress =
          (h1066 == 1 ||
           (h1066 == 0 && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0)) &&
          lp->probtype != ZLV_PROB_NODELP && lp->probtype != ZLV_PROB_NODEQP &&
          lp->probtype != ZLV_PROB_NODEQCP;
      LpCompression comp;
      lpcomp_init(&comp);
      if (compress) lpcomp_compress(env, lp, &comp);
      int32_t unscaled_ok = 1, inner_flag = caller_flag;
      st = primopt_run(env, q, 0, 0, 0, &timer, zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0),
                       markowitz, &inner_flag, &unscaled_ok, 0);
      if (compress) {
        const int d = lpcomp_decompress(env, lp, &comp);
        if (d != 0) st = d;
        if (d == 0 && lp->presolve != nullptr) {
          // The presolve state reads the original bounds where they now live.
          lp->presolve->orig_lb = lp->lpdata->lb;
          lp->presolve->orig_ub = lp->lpdata->ub;
        }
      }
      if (st == 1001) st = 0;
      if (st == 0) {
        if (flag != nullptr) *flag = q->solstat == 13 ? 1 : 0;
        if (pricing != nullptr && q->primal != nullptr)
          *pricing = q->primal->devex_pricing != nullptr ? 1 : q->primal->pricing_mode;
        if (iterations != nullptr && q->solution != nullptr)
          *iterations = q->solution->lscalar[0];
        const int32_t rs = q->solstat;
        if (rs == 1 || rs == 2 || rs == 3 || rs == 5) freezer_invalidate(env, q, 59);
        if (ouris_has_simplex_basis(q)) st = unpreslv_postsolve(env, lp, UNPRESLV_BASIC_NOREFILL);
        else load_free_solution_arrays(env, lp);
        if (st == 0 && started != nullptr) *started = 1;
      }
    }
  }
  if (zeroed) {
    const int r = uchange_chgobj(env, lp, n, idx, obj);
    if (st == 0) st = r;
  }
  // Presolve verdicts and limits leave the driver without a start.
  if (st == 1101 || st == 1106 || st == 1117 || st == 1118 || st == 1123 || st == 1124) st = 0;
  zlvsys_free(a, &obj);
  zlvsys_free(a, &zero);
  zlvsys_free(a, &idx);
  if (lp->presolve != nullptr) {
    lp->presolve->updatable = 0;
    preutil_free_presolve(env, lp);
  }
  return st;
}
