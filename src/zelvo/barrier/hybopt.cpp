#include "zelvo/barrier/hybopt.h"

#include <cstdio>
#include <cstring>

#include "zelvo/barrier/barpdpc.h"
#include "zelvo/barrier/zlvbar.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

constexpr int kUnsupported = 1811;
constexpr int kBadMethod = 1292;

// Parameters the driver may change, written back on every exit.
struct SavedParams {
  ZLVENV *env;
  int32_t advind, perind, preind, p1043, soltype;
  double markowitz, p3037;
  explicit SavedParams(ZLVENV *e) : env(e) {
    advind = zlvparams_int_or(e, ZLV_PARAM_ADVIND, 1);
    perind = zlvparams_int_or(e, ZLV_PARAM_PERIND, 0);
    preind = zlvparams_int_or(e, ZLV_PARAM_PREIND, 1);
    p1043 = zlvparams_int_or(e, 1043, 1);
    soltype = zlvparams_int_or(e, ZLV_PARAM_SOLUTIONTYPE, 0);
    markowitz = zlvparams_dbl_or(e, ZLV_PARAM_EPMRK, 0.01);
    p3037 = zlvparams_dbl_or(e, 3037, 0.0);
  }
  ~SavedParams() {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
    zlvparams_set_int(env, ZLV_PARAM_PERIND, perind);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    zlvparams_set_int(env, 1043, p1043);
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, soltype);
    zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, markowitz);
    zlvparams_set_dbl(env, 3037, p3037);
  }
};

// Solution arrays of a barrier result: x and reduced costs per working
// column, slacks and duals per row, in one block owned by the record.
int attach_arrays(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  zlvsys_free(a, &s->owned);
  const int64_t n = d->wcols > 0 ? d->wcols : 1, m = d->rows > 0 ? d->rows : 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, 2 * (n + m), sizeof(double))) return 1001;
  auto *block = static_cast<double *>(zlvsys_calloc(a, 1, size_t(bytes)));
  if (block == nullptr) return 1001;
  s->owned = block;
  s->x = block;
  s->dcol = block + n;
  s->slack = block + 2 * n;
  s->drow[0] = block + 2 * n + m;
  out->x = s->x;
  out->dj = s->dcol;
  out->slack = s->slack;
  out->pi = s->drow[0];
  return 0;
}

}  // namespace

void hybopt_swap_dual_status(int32_t *status) {
  switch (*status) {
    case 2: *status = 3; break;
    case 3: *status = 2; break;
    case 21: *status = 22; break;
    case 22: *status = 21; break;
    default: break;
  }
}

int32_t hybopt_crossover_kind(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (method == -1) return -1;
  int32_t kind;
  if (method == 0) {
    const int32_t p = zlvparams_int_or(env, ZLV_PARAM_BARCROSSALG, 0);
    if (p == 0) kind = ouris_is_qp(lp) ? -1 : 1;
    else kind = p == 1 ? 1 : p == 2 ? 2 : -1;
  } else {
    switch (method) {
      case 1: case 'O': case 'P': case 'o': case 'p': kind = 1; break;
      case 2: case 'D': case 'T': case 'd': case 't': kind = 2; break;
      case 'n': kind = -1; break;
      default: return 0;
    }
  }
  if (zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2) kind = -1;
  return kind;
}

int hybopt_barrier_run(ZLVENV *env, ZLVLP *lp, TimerRecord *) {
  TimerRecord timer;
  const bool timed = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  if (timed) zeit_timer_start(env, &timer);
  else zeit_timer_zero(&timer);
  int st = 0;
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(lp, &base)) st = 1009;
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && ouris_is_mip(lp)) st = 1017;
  if (st == 0) st = load_check_solve_data(env, lp);
  if (st < 0) st = -st;
  if (st == 0) st = load_set_solution(env, lp, 4);
  BarrierOutput out;
  if (st == 0) st = attach_arrays(env, lp, &out);
  if (st == 0) {
    lp->solstat = 0;
    const int code = zlvbar_solve(env, lp, &out);
    SolutionRecord *s = lp->solution;
    if (code > 0) {
      lp->solstat = code;
      s->pfeas = out.pfeas;
      s->dfeas = out.dfeas;
      s->dscalar[0] = out.objval;
      s->lscalar[QUERY_CNT_BARRIER] = out.itcnt;
      s->available = out.solstat;
    } else {
      st = -code;
      load_free_solution_arrays(env, lp);
    }
  } else if (lp != nullptr && lp->solution != nullptr && st != 1009) {
    load_free_solution_arrays(env, lp);
  }
  if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 &&
      zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) != 0)
    zeit_print_elapsed(env, env_results_channel(env), "Barrier time = ", &timer, -1, nullptr);
  return st;
}

int hybopt_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method) {
  if (env == nullptr) return 1002;
  SavedParams saved(env);
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(lp, &base)) return 1009;
  if (ouris_is_mip(lp)) return 1017;
  const int32_t kind = hybopt_crossover_kind(env, lp, method);
  if (kind == 0) return kBadMethod;
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) == 0) zlvparams_set_int(env, 1043, 0);
  if (kind == -1) zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, 2);
  TimerRecord total{};
  zeit_timer_start(env, &total);
  if (zeit_timer_is_valid(timer)) zeit_elapsed_since(env, &total, timer);
  int st = kind == -1 ? hybopt_barrier_run_presolved(env, lp, timer) : hybopt_barrier_run(env, lp, timer);
  if (st != 0) return st;
  // The total time line; after a crossover the crossover time comes first.
  auto time_lines = [&](const TimerRecord *crossover) {
    if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) == 0) return;
    ZLVCHNL *out = env_results_channel(env);
    if (crossover != nullptr) zeit_print_elapsed(env, out, "Total crossover time = ", crossover, -1, nullptr);
    char label[64];
    std::snprintf(label, sizeof label, "\nTotal time on %d threads = ", par_threads_wanted(env));
    zeit_print_elapsed(env, out, label, &total, -1, nullptr);
  };
  if (kind == -1) {
    time_lines(nullptr);
    return 0;
  }
  // Crossover on the problem: the barrier point becomes the start values
  // of the simplex method of the crossover kind, which runs the crossover
  // from them and iterates to an optimal basis.
  if (ouris_is_qp(lp)) return kUnsupported;
  if (!hybopt_crossover_admissible(lp, 0)) {
    time_lines(nullptr);
    return 0;
  }
  SolutionRecord *s = lp->solution;
  const int64_t bar_iters = s != nullptr ? s->lscalar[QUERY_CNT_BARRIER] : 0;
  st = simputil_store_basis(env, lp, nullptr);
  if (st != 0) return st;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
  int32_t saved1137 = 0;
  const bool have1137 = zlvparams_get_int(env, 1137, &saved1137) == 0;
  if (have1137 && saved1137 == 0) zlvparams_set_int(env, 1137, -1);
  TimerRecord xtimer{};
  zeit_timer_start(env, &xtimer);
  double markowitz = zlvparams_dbl_or(env, ZLV_PARAM_EPMRK, 0.01);
  int32_t retry = 1;
  if (kind == 1)
    st = primopt_run(env, lp, 0, 0, 0, &total, zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0), &markowitz, 0,
                     &retry, 0);
  else
    st = dualopt_run(env, lp, 0, 0, 0, &total, zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0), &markowitz, 0,
                     &retry, 0);
  if (have1137) zlvparams_set_int(env, 1137, saved1137);
  if (lp->solution != nullptr) lp->solution->lscalar[QUERY_CNT_BARRIER] = bar_iters;
  time_lines(&xtimer);
  return st;
}

bool hybopt_crossover_admissible(const ZLVLP *lp, int32_t nearfeasible) {
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(const_cast<ZLVLP *>(lp), &base)) return false;
  const int32_t t = lp->solstat;
  if (t == 1 || t == 5 || t == 6 || t == 20) return true;
  return nearfeasible != 0 && t != 10 && t != 11 && t != 13 && t != 25;
}
