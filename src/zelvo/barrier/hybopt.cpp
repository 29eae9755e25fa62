#include "zelvo/presolve/preutil_link.h"
#include "zelvo/barrier/hybopt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/barrier/barpdpc.h"
#include "zelvo/barrier/hybopt_link.h"
#include "zelvo/barrier/zlvbar.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/lpsymm.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/simplex/multiopt.h"
#include "zelvo/simplex/primopt.h"

const HyboptLink *hybopt_link = nullptr;

namespace {

constexpr int kBadMethod = 1292;
constexpr int kNoQcpCrossover = 1031;

// Parameters the driver may change, written back on every exit.
struct SavedParams {
  ZLVENV *env;
  int32_t advind, perind, preind, p1043, soltype, p1137;
  double markowitz, p3037;
  explicit SavedParams(ZLVENV *e) : env(e) {
    advind = zlvparams_int_or(e, ZLV_PARAM_ADVIND, 1);
    perind = zlvparams_int_or(e, ZLV_PARAM_PERIND, 0);
    preind = zlvparams_int_or(e, ZLV_PARAM_PREIND, 1);
    p1043 = zlvparams_int_or(e, 1043, 1);
    soltype = zlvparams_int_or(e, ZLV_PARAM_SOLUTIONTYPE, 0);
    p1137 = zlvparams_int_or(e, 1137, 0);
    markowitz = zlvparams_dbl_or(e, ZLV_PARAM_EPMRK, 0.01);
    p3037 = zlvparams_dbl_or(e, 3037, 0.0);
  }
  ~SavedParams() {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
    zlvparams_set_int(env, ZLV_PARAM_PERIND, perind);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    zlvparams_set_int(env, 1043, p1043);
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, soltype);
    zlvparams_set_int(env, 1137, p1137);
    zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, markowitz);
    zlvparams_set_dbl(env, 3037, p3037);
  }
};

int attach_arrays(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  const int st = hybopt_attach_solution_arrays(env, lp);
  if (st != 0) return st;
  SolutionRecord *s = lp->solution;
  out->x = s->x;
  out->dj = s->dcol;
  out->slack = s->slack;
  out->pi = s->drow[0];
  out->ind_col = s->barind_col;
  out->ind_upper = s->barind_upper;
  out->ind_row = s->barind_row;
  return 0;
}

}  // namespace

int hybopt_attach_solution_arrays(ZLVENV *env, ZLVLP *lp) {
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
  // The crossover's indicators: lower and upper bound per column, one per row.
  s->barind_filled = 0;
  zlvsys_free(a, &s->barind_block);
  s->barind_col = s->barind_upper = s->barind_row = nullptr;
  if (!zlvsys_size_sum(&bytes, 1, 2 * n + m, sizeof(double))) return 1001;
  auto *ind = static_cast<double *>(zlvsys_malloc(a, size_t(bytes)));
  if (ind == nullptr) return 1001;
  s->barind_block = ind;
  s->barind_col = ind;
  s->barind_upper = ind + n;
  s->barind_row = ind + 2 * n;
  return 0;
}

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
    if (zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2) kind = -1;
    return kind;
  }
  // A non-basic solution type asks for no crossover whatever the choice,
  // before the choice is checked.
  if (zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2) return -1;
  switch (method) {
    case 1: case 'O': case 'P': case 'o': case 'p': kind = 1; break;
    case 2: case 'D': case 'T': case 'd': case 't': kind = 2; break;
    case 'n': kind = -1; break;
    default: return 0;
  }
  return kind;
}

namespace {

// The dispatcher on one problem: fresh solution arrays, the result and its
// counters on the problem. 0 when a status was left there, else the error
// (the solution arrays are then freed).
int dispatch(ZLVENV *env, ZLVLP *lp, int32_t *nearfeasible) {
  BarrierOutput out;
  int st = attach_arrays(env, lp, &out);
  if (st != 0) return st;
  lp->solstat = 0;
  const int code = zlvbar_solve(env, lp, &out);
  if (out.nearfeasible != 0 && nearfeasible != nullptr) *nearfeasible = 1;
  if (code <= 0) {
    load_free_solution_arrays(env, lp);
    // A public error the dispatcher has printed, and the numerical
    // difficulties it has warned about, travel negated, so that no caller
    // reports them a second time.
    return (code <= -1000 && code > -9000) || code == -42 ? code : -code;
  }
  SolutionRecord *s = lp->solution;
  lp->solstat = code;
  s->pfeas = out.pfeas;
  s->dfeas = out.dfeas;
  s->dscalar[0] = out.objval;
  s->lscalar[QUERY_CNT_BARRIER] = out.itcnt;
  s->available = out.solstat;
  s->barind_filled = out.indvalid;
  return 0;
}

// A presolved problem carrying orbit maps is solved in folded form first,
// unless it resumes from its own basis; true when that settled it (or
// failed, *st then holds the status).
bool solved_folded(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int *st) {
  if (lp->lpdata == nullptr || lp->lpdata->colsym == nullptr) return false;
  if (lp->basis != nullptr && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0) return false;
  lp->solstat = 0;
  *st = lpsymm_fold_and_solve(env, lp, 4, timer);
  return *st != 0 || lp->solstat != 0;
}

int64_t barrier_count(const ZLVLP *lp) {
  return lp->solution != nullptr ? lp->solution->lscalar[QUERY_CNT_BARRIER] : 0;
}

// Whether the original problem's large arrays are held compressed while a
// presolved problem is solved (never for the search's node copies).
bool compression_wanted(ZLVENV *env, const ZLVLP *lp) {
  if (lp->probtype == ZLV_PROB_NODELP || lp->probtype == ZLV_PROB_NODEQP ||
      lp->probtype == ZLV_PROB_NODEQCP)
    return false;
  const int32_t h1066 = zlvparams_int_or(env, 1066, 0);
  return h1066 == 1 || (h1066 == 0 && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0);
}

// Runs fn on the presolved problem with the original's arrays compressed
// when that is wanted; the presolve state reads the original bounds where
// they live after decompression.
template <class F>
int with_compression(ZLVENV *env, ZLVLP *lp, bool compress, F fn) {
  LpCompression comp;
  lpcomp_init(&comp);
  if (compress) lpcomp_compress(env, lp, &comp);
  const int st = fn();
  if (compress) {
    const int d = lpcomp_decompress(env, lp, &comp);
    if (lp->presolve != nullptr) {
      lp->presolve->orig_lb = lp->lpdata->lb;
      lp->presolve->orig_ub = lp->lpdata->ub;
    }
    if (d != 0) return d;
  }
  return st;
}

bool full_presolve_settings(ZLVENV *env) {
  return zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) == 3 &&
         zlvparams_int_or(env, ZLV_PARAM_PRELINEAR, 1) == 1 &&
         (zlvparams_int_or(env, ZLV_PARAM_PREREFORM, 3) & 3) == 3;
}

// Presolve switched off leaves the problem as it is, as for the simplex.
bool presolve_wanted(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0; }

bool presolve_formed_dual(const ZLVLP *lp) {
  return lp->presolve != nullptr && lp->presolve->dual_mode == 1;
}

// Whether the postsolved point holds the problem within the feasibility
// tolerance: each row against the largest of 1, |b_i| and the terms
// |a_ij x_j| of the row, each bound against max(1, |bound|). Read on the
// unscaled problem only; a scaled one is not judged.
// Returns 0 with *feasible set, or 1001.
int postsolved_point_feasible(ZLVENV *env, ZLVLP *lp, bool *feasible) {
  *feasible = true;
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  if (d == nullptr || s == nullptr || s->x == nullptr || ouris_is_scaled(lp) != 0) return 0;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t n = d->cols, m = d->rows;
  const double *x = s->x;
  bool ok = true;
  for (int32_t j = 0; j < n && ok; ++j) {
    if (d->lb[j] > -1e20) ok = d->lb[j] - x[j] <= tol * std::max(1.0, std::fabs(d->lb[j]));
    if (ok && d->ub[j] < 1e20) ok = x[j] - d->ub[j] <= tol * std::max(1.0, std::fabs(d->ub[j]));
  }
  if (!ok || m == 0) {
    *feasible = ok;
    return 0;
  }
  auto *act = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(2) * size_t(m), sizeof(double)));
  if (act == nullptr) return 1001;
  double *size = act + m;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = d->matbeg[j], e = d->matend != nullptr ? d->matend[j] : b + d->matcnt[j];
    for (int64_t k = b; k < e; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= m) continue;
      const double v = d->matval[k] * x[j];
      act[i] += v;
      size[i] = std::max(size[i], std::fabs(v));
    }
    work += uint64_t(e - b);
  }
  for (int32_t i = 0; i < m && ok; ++i) {
    double lo = d->rhs[i], hi = d->rhs[i];
    switch (d->sense[i]) {
      case 'L': lo = -1e300; break;
      case 'G': hi = 1e300; break;
      case 'R': {
        const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
        lo = std::min(d->rhs[i], d->rhs[i] + r);
        hi = std::max(d->rhs[i], d->rhs[i] + r);
        break;
      }
      default: break;
    }
    const double v = std::max(lo - act[i], act[i] - hi);
    ok = v <= tol * std::max({1.0, std::fabs(lo) < 1e300 ? std::fabs(lo) : 0.0,
                              std::fabs(hi) < 1e300 ? std::fabs(hi) : 0.0, size[i]});
  }
  zlvsys_free(env->allocator, &act);
  detmt_charge(env, work + uint64_t(2 * n + 2 * m));
  *feasible = ok;
  return 0;
}

}  // namespace

int hybopt_barrier_run(ZLVENV *env, ZLVLP *lp, int32_t reuse, int32_t *nearfeasible,
                       TimerRecord *timer) {
  TimerRecord bartimer;
  const bool timed = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  if (timed) zeit_timer_start(env, &bartimer);
  else zeit_timer_zero(&bartimer);
  int st = 0;
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(lp, &base)) st = 1009;
  if (st == 0 && base != nullptr) st = 1023;  // a fixed form of another problem
  if (st == 0) st = cache_sync_lp(env, lp);
  if (st == 0 && ouris_is_mip(lp)) st = 1017;
  if (st == 0) st = load_check_solve_data(env, lp);
  if (st < 0) st = -st;
  auto time_line = [&]() {
    if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 &&
        zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) != 0)
      zeit_print_elapsed(env, env_results_channel(env), "Barrier time = ", &bartimer, -1, nullptr);
  };
  if (st != 0) {
    if (st != 1009 && st != 1023 && lp->solution != nullptr) load_free_solution_arrays(env, lp);
    time_line();
    return st;
  }
  const bool compress = compression_wanted(env, lp);
  load_prepare_for_change(env, lp);
  freezer_invalidate(env, lp, 0x29);
  st = load_set_solution(env, lp, 4);
  // This run presolves when nobody did and no kept model is resumed: a QP
  // by the QP presolve, an LP by the LP presolve in the barrier's mode.
  const bool handles = reuse == 0 && lp->barrier == nullptr;
  auto drop_presolve = [&]() {
    if (!handles) return;
    preutil_free_presolve(env, lp);
    load_free_solution_arrays(env, lp);
  };
  bool presolved_here = false;
  if (st == 0 && handles && lp->presolve == nullptr && presolve_wanted(env)) {
    st = load_unscale(env, lp);
    if (st == 0) st = ouris_is_qp(lp) ? preutil_link->qppreso_run(env, lp) : presolve_lp(env, lp, 4);
    if (st != 0) drop_presolve();
    presolved_here = st == 0 && !ouris_is_qp(lp);
  }
  bool postsolve = false, reduced_run = false;
  if (st == 0) {
    PresolveState *ps = handles ? lp->presolve : nullptr;
    const bool qp = ouris_is_qp(lp) != 0;
    // The barrier directly: a QP this run presolved, or an LP or a QP with
    // diagonal Q under the full presolve settings.
    if ((qp && handles) || ((!qp || ouris_qp_is_diagonal(lp)) && full_presolve_settings(env))) {
      if (ps == nullptr) {
        // The problem itself, folded first when it carries orbit maps.
        // A failure of the fold ends the run as reported (negated).
        int f = 0;
        const bool settled = lp->solstat <= 0 && solved_folded(env, lp, timer, &f);
        st = settled ? -std::abs(f) : dispatch(env, lp, nearfeasible);
      } else if (ZLVLP *red = ps->presolved; red != nullptr) {
        freezer_invalidate(env, red, 0x29);
        load_prepare_for_change(env, red);
        st = load_set_solution(env, red, 4);
        if (st == 0)
          st = with_compression(env, lp, compress, [&] {
            int f = 0;
            return solved_folded(env, red, timer, &f) ? -std::abs(f) : dispatch(env, red, nearfeasible);
          });
        if (st != 0) drop_presolve();
        else postsolve = red->solution != nullptr && red->solution->available != 0;
        reduced_run = st == 0;
      } else {
        lp->solstat = 1;
        postsolve = true;
      }
    } else {
      // Presolve settings other than the full ones: the whole driver on the
      // work problem under the full settings.
      ZLVLP *work = lp->presolve == nullptr ? lp : lp->presolve->presolved;
      if (work == nullptr) {
        lp->solstat = 1;
        postsolve = true;
      } else {
        const int32_t keys[6] = {ZLV_PARAM_REDUCE, ZLV_PARAM_PRELINEAR, ZLV_PARAM_PREREFORM,
                                 ZLV_PARAM_PREIND, ZLV_PARAM_PREPASS, ZLV_PARAM_PREDUAL};
        const int32_t full[6] = {3, 1, 3, 1, -1, -1};
        int32_t kept[6];
        for (int k = 0; k < 6; ++k) {
          kept[k] = zlvparams_int_or(env, keys[k], 0);
          zlvparams_set_int(env, keys[k], full[k]);
        }
        int r = 0;
        if (work->solstat <= 0) {
          // Folded first when the work problem carries orbit maps; a status
          // the folded solve leaves spares the driver.
          int f = 0;
          r = solved_folded(env, work, timer, &f) ? f : hybopt_baropt(env, work, timer, -1);
        }
        if (r >= 1000 || r <= -1000 || r == 42 || r == -42) {
          // The driver's result keeps its sign: negative when it has been
          // reported, positive when not, so that it is reported once.
          st = r;
        } else if (work != lp) {
          if (work->solution != nullptr && work->solution->available != 0) {
            postsolve = true;
          } else {
            // A verdict without a point (the work problem's own presolve
            // settled it) is still the problem's status.
            load_free_solution_arrays(env, lp);
            int32_t status = work->solstat;
            if (presolve_formed_dual(lp)) hybopt_swap_dual_status(&status);
            lp->solstat = status;
          }
        }
        for (int k = 0; k < 6; ++k) zlvparams_set_int(env, keys[k], kept[k]);
      }
    }
  }
  if (st == 0 && lp->presolve != nullptr && postsolve) {
    ZLVLP *red = lp->presolve->presolved;
    int32_t status = red != nullptr ? red->solstat : lp->solstat;
    if (presolve_formed_dual(lp)) hybopt_swap_dual_status(&status);
    st = unpreslv_postsolve(env, lp, UNPRESLV_SOLUTION);
    // Postsolve can move a point that met the tolerance on the reduced
    // problem off the rows or bounds of this one: then it is optimal with
    // unscaled infeasibilities, not optimal (scagr7 with columns of ten
    // entries dense, first homogeneous method: a column 5e-6 below its
    // bound was reported optimal).
    bool holds = true;
    if (st == 0 && status == 1) st = postsolved_point_feasible(env, lp, &holds);
    if (st == 0 && !holds) status = 5;
    if (st == 0) {
      lp->solstat = status;
      lp->solution->available = 1;
      lp->solution->lscalar[QUERY_CNT_BARRIER] = red != nullptr ? barrier_count(red) : 0;
      if (red == nullptr) preutil_free_presolve(env, lp);
    }
  }
  // An LP this run presolved whose reduced problem ended in numerical
  // difficulties (status 6) is solved once more as given: presolve can leave
  // a problem whose scale the iteration cannot follow where the original
  // solves. Without this run afiro with a cost of 1e30 on a column that
  // stays at zero ends with 6 at an objective near 4e34, and pilot with
  // columns of ten entries in product form (first homogeneous method) with
  // 6 at 9e-5 off its optimum.
  if (st == 0 && presolved_here && reduced_run && lp->solstat == 6 && lp->presolve != nullptr &&
      lp->presolve->presolved != nullptr) {
    const int64_t first_count = barrier_count(lp->presolve->presolved);
    preutil_free_presolve(env, lp);
    freezer_invalidate(env, lp, 0x29);
    load_prepare_for_change(env, lp);
    int r = load_set_solution(env, lp, 4);
    if (r == 0) r = dispatch(env, lp, nearfeasible);
    if (r == 0 && lp->solution != nullptr) lp->solution->lscalar[QUERY_CNT_BARRIER] += first_count;
    if (r != 0) st = r;
  }
  if (st == 0 && lp->solstat > 0) {
    const int b = simputil_store_basis(env, lp, nullptr);
    if (b != 0) {
      lp->solstat = 0;
      st = b;
    }
  }
  ZLVLP *red = st == 0 && lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  if (red != nullptr && red->solstat > 0 && simputil_store_basis(env, red, nullptr) != 0) red->solstat = 0;
  if (st != 0 || lp->solstat < 1) drop_presolve();
  time_line();
  return st != 0 ? preutil_presolve_outcome(env, lp, st) : 0;
}

namespace {

// Counters of the crossover runs: simplex iterations (three) and the push
// and exchange counts (four).
struct CrossCounters {
  int64_t itn[3] = {0, 0, 0};
  int64_t push[4] = {0, 0, 0, 0};
};

void add_push_counts(const ZLVLP *lp, CrossCounters *c) {
  if (lp->solution == nullptr) return;
  for (int k = 0; k < 4; ++k) c->push[k] += lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k];
}

bool has_values_basis(const ZLVLP *lp) {
  return ouris_has_basis_arrays(lp) && lp->basis != nullptr && lp->basis->x != nullptr;
}

}  // namespace

namespace {

// Rows of an active disable list stay out of the call; the list built here
// is released on every way out.
struct DisableGuard {
  ZLVENV *env;
  ZLVLP *lp;
  bool built = false;
  ~DisableGuard() {
    if (built) disable_release(env, lp);
  }
};

// A quadratically constrained problem: presolved (its quadratic
// constraints into cone form), the presolved problem solved by the cone
// barrier, or by the barrier when presolve left no quadratic constraint,
// and its solution postsolved; the cone layer runs this and settles a run
// that ends short. Presolve verdicts become solution statuses.
struct QcpRun {
  ZLVENV *env;
  ZLVLP *lp;
  TimerRecord *total;
};

int qcp_presolved_run(void *ctx) {
  const QcpRun &r = *static_cast<QcpRun *>(ctx);
  ZLVENV *env = r.env;
  ZLVLP *lp = r.lp;
  if (lp->presolve != nullptr && !ouris_presolve_matches_params(env, lp, 4)) preutil_free_presolve(env, lp);
  load_prepare_for_change(env, lp);
  int st = 0;
  if (lp->presolve == nullptr && (st = presolve_lp(env, lp, -1)) != 0) return st;
  ZLVLP *work = lp->presolve != nullptr ? lp->presolve->presolved : lp;
  if (work != nullptr) {
    int32_t nearfeasible = 0;
    st = ouris_is_qcp(work) ? hybopt_link->socpopt_opt(env, work)
                            : hybopt_barrier_run(env, work, 1, &nearfeasible, r.total);
    if (st != 0) return st;
  }
  if (work == lp) {
    preutil_free_presolve(env, lp);
    return 0;
  }
  st = load_set_solution(env, lp, 4);
  if (st != 0) return st;
  // The presolved solution (or, when presolve decided every column, the
  // optimum) postsolved; a failed postsolve leaves no valid solution.
  auto postsolve = [&](int32_t status, int64_t iterations) {
    const int p = unpreslv_postsolve(env, lp, UNPRESLV_QCP);
    lp->solstat = status;
    if (lp->solution == nullptr) return 0;
    lp->solution->lscalar[QUERY_CNT_BARRIER] = iterations;
    lp->solution->available = p == 0 ? 1 : 0;
    if (p != 0) return 0;
    const int b = simputil_store_basis(env, lp, nullptr);
    if (b != 0) lp->solstat = 0;
    return b;
  };
  if (work != nullptr && work->solution != nullptr) {
    st = postsolve(work->solstat, barrier_count(work));
  } else if (work == nullptr) {
    st = postsolve(1, 0);
  } else {
    lp->solstat = work->solstat;
    load_free_solution_arrays(env, lp);
  }
  preutil_free_presolve(env, lp);
  return st;
}

int qcp_solve(ZLVENV *env, ZLVLP *lp, TimerRecord *total) {
  QcpRun run{env, lp, total};
  const int st = hybopt_link->socpopt_presolved_opt(env, lp, qcp_presolved_run, &run);
  if (lp->presolve != nullptr && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
  return st != 0 ? preutil_presolve_outcome(env, lp, st) : 0;
}

int baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method) {
  SavedParams saved(env);
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(lp, &base)) return 1009;
  if (base != nullptr) return 1023;  // a fixed form of another problem
  // A refusal past the problem checks ends as every other way out: the
  // presolve state goes (the admit flag is still set) and presolve
  // verdicts become statuses. A mixed-integer problem (1017) and a fixed
  // form (1023) keep theirs: that state serves the MIP's search.
  auto refuse = [&](int status) {
    if (lp->presolve != nullptr && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
    return preutil_presolve_outcome(env, lp, status);
  };
  int st = cache_sync_lp(env, lp);
  if (st != 0) return ouris_is_mip(lp) ? st : refuse(st);
  if (ouris_is_mip(lp)) return 1017;
  DisableGuard disabled{env, lp};
  if (disable_is_active(lp)) {
    st = disable_build(env, lp);
    if (st != 0) return refuse(st);
    disabled.built = true;
  }
  if (saved.advind == 0 && lp->factor != nullptr) lu_free_any(env, lp);
  TimerRecord total{}, xtimer{};
  zeit_timer_start(env, &total);
  if (zeit_timer_is_valid(timer)) zeit_elapsed_since(env, &total, timer);
  zeit_timer_zero(&xtimer);
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) == 0) zlvparams_set_int(env, 1043, 0);
  const int32_t advind = saved.advind;
  if (ouris_is_qcp(lp)) {
    // Quadratically constrained problems have no crossover; the cone
    // barrier solves them.
    const bool crossover =
        method != 0 || (saved.soltype != 2 && zlvparams_int_or(env, ZLV_PARAM_BARCROSSALG, 0) != 0);
    if (crossover && method != -1 && method != 'n') return refuse(kNoQcpCrossover);
    return qcp_solve(env, lp, &total);
  }
  int32_t kind = hybopt_crossover_kind(env, lp, method);
  if (kind == 0) return refuse(kBadMethod);
  const bool qp = ouris_is_qp(lp) != 0;
  // The automatic crossover of an LP races the simplex methods when the
  // thread team has several threads.
  bool concurrent = kind == 1 && method == 0 && !qp &&
                    zlvparams_int_or(env, ZLV_PARAM_BARCROSSALG, 0) == 0 && par_team_thread_count(env) > 1;
  int32_t ppricing = zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0);
  int32_t dpricing = zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0);
  double markowitz = saved.markowitz;
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
  // What earlier runs left is kept when it was made under the present
  // settings and advanced starts are on.
  if (kind == -1 || !qp) {
    if (lp->presolve != nullptr && !(advind != 0 && ouris_presolve_matches_params(env, lp, 4))) {
      preutil_free_presolve(env, lp);
      if (advind == 0) bar_freedata(env, lp);
    } else if (advind == 0) {
      bar_freedata(env, lp);
    }
  }
  bool admit = true, xstart = false, cleanup = false;
  int32_t nearfeasible = 0, aborted = 0, retry = 1;
  int64_t bar_iters = 0;
  CrossCounters counters;
  auto time_lines = [&]() {
    if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) == 0) return;
    ZLVCHNL *out = env_results_channel(env);
    if (xstart) zeit_print_elapsed(env, out, "Total crossover time = ", &xtimer, -1, nullptr);
    char label[64];
    std::snprintf(label, sizeof label, "\nTotal time on %d threads = ", par_threads_wanted(env));
    zeit_print_elapsed(env, out, label, &total, -1, nullptr);
  };
  // Every exit: the presolve state of an admitted result goes.
  auto finish = [&](int status) {
    if (lp->presolve != nullptr && admit && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
    return status != 0 ? preutil_presolve_outcome(env, lp, status) : 0;
  };
  if (kind == -1) {
    admit = false;
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, 2);
    st = hybopt_barrier_run(env, lp, 0, &nearfeasible, &total);
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, saved.soltype);
    if (st != 0) return finish(st);
    time_lines();
    return finish(0);
  }
  if (qp) {
    // A QP: the barrier to its end, then the QP simplex from a basis chosen
    // at the barrier point. The crossover works on the KKT problem, kept in
    // the quadratic block (which every QP has, if only an empty one).
    if (lp->qpdata == nullptr) return finish(1004);
    admit = false;
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, 2);
    st = hybopt_barrier_run(env, lp, 0, &nearfeasible, &total);
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, saved.soltype);
    if (st != 0) return finish(st);
    bar_iters = barrier_count(lp);
    if (!hybopt_crossover_admissible(lp, nearfeasible)) {
      time_lines();
      return finish(0);
    }
    if (lp->presolve != nullptr) preutil_free_presolve(env, lp);
    admit = true;
    xstart = true;
    zeit_timer_resume(env, &xtimer);
    st = hybopt_link->qpcross_opt(env, lp, &total, kind);
    zeit_timer_stop(env, &xtimer);
    if (st != 0) return finish(st);
    if (lp->solution != nullptr) lp->solution->lscalar[QUERY_CNT_BARRIER] = bar_iters;
    time_lines();
    return finish(0);
  }
  // The crossover runs on the problem without a new presolve when it
  // already carries a start with values that nothing kept supersedes.
  bool presolve_needed = true;
  if (advind != 0) {
    if (lp->presolve == nullptr) {
      if (ouris_has_basis_arrays(lp)) presolve_needed = !has_values_basis(lp);
    } else if (ZLVLP *red = lp->presolve->presolved;
               red != nullptr && red->barrier == nullptr && !has_values_basis(red) &&
               (has_values_basis(lp) || lp->barrier != nullptr)) {
      presolve_needed = false;
      preutil_free_presolve(env, lp);
    }
  }
  if (saved.p3037 == 0.0) zlvparams_set_dbl(env, 3037, 0.1);
  auto put_back_3037 = [&]() { zlvparams_set_dbl(env, 3037, saved.p3037); };
  // The barrier on the problem itself; false when it failed and may not go
  // on to a crossover (st holds the failure).
  auto barrier_on_problem = [&]() {
    st = hybopt_barrier_run(env, lp, 1, &nearfeasible, &total);
    bar_iters = barrier_count(lp);
    aborted = lp->solstat == 13 ? 1 : 0;
    if (st != 0 && nearfeasible == 0) return false;
    st = 0;
    admit = hybopt_crossover_admissible(lp, nearfeasible);
    return true;
  };
  auto simplex = [&](ZLVLP *p, const int64_t *itn) {
    int r;
    if (concurrent) {
      // The winner's method is the crossover kind from here on.
      zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, markowitz);
      r = multiopt_concurrent(env, p, &total, 0);
      if (p->solution != nullptr && (p->solution->method == 1 || p->solution->method == 2))
        kind = p->solution->method;
      markowitz = p->simplex != nullptr ? p->simplex->markowitz
                                        : zlvparams_dbl_or(env, ZLV_PARAM_EPMRK, markowitz);
      concurrent = false;
    } else {
      int32_t stop = aborted;
      r = kind == 1 ? primopt_run(env, p, itn[0], itn[1], itn[2], &total, ppricing, &markowitz, &stop,
                                  &retry, 0)
                    : dualopt_run(env, p, itn[0], itn[1], itn[2], &total, dpricing, &markowitz, aborted,
                                  &retry, 0);
    }
    return r;
  };
  // The crossover on the problem itself runs with hidden parameter 1137 at
  // -1 when it is 0.
  auto simplex_on_problem = [&](const int64_t *itn) {
    if (zlvparams_int_or(env, 1137, 0) == 0) zlvparams_set_int(env, 1137, -1);
    const int r = simplex(lp, itn);
    zlvparams_set_int(env, 1137, saved.p1137);
    return r;
  };
  if (!presolve_needed) {
    if (lp->barrier != nullptr && !barrier_on_problem()) return finish(st);
    put_back_3037();
    if (!admit) {
      time_lines();
      return finish(0);
    }
  } else {
    freezer_invalidate(env, lp, 0x33);
    load_prepare_for_change(env, lp);
    if (lp->presolve == nullptr && presolve_wanted(env)) {
      st = load_unscale(env, lp);
      if (st == 0) st = presolve_lp(env, lp, 4);
      if (st != 0) return finish(st);
    }
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
    if (lp->presolve == nullptr) {
      if (!barrier_on_problem()) return finish(st);
      put_back_3037();
      if (!admit) {
        time_lines();
        return finish(0);
      }
    } else {
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
      ZLVLP *red = lp->presolve->presolved;
      bool postsolve_basis = true;
      if (red != nullptr) {
        bool cross = true;
        if (red->barrier != nullptr || !has_values_basis(red)) {
          st = with_compression(env, lp, compression_wanted(env, lp),
                                [&] { return hybopt_barrier_run(env, red, 1, &nearfeasible, &total); });
          bar_iters = barrier_count(red);
          aborted = red->solstat == 13 ? 1 : 0;
          cross = admit = hybopt_crossover_admissible(red, nearfeasible);
          if (st != 0) return finish(st);
        }
        postsolve_basis = false;
        if (cross) {
          // Crossover on the presolved problem.
          xstart = has_values_basis(red);
          zeit_timer_resume(env, &xtimer);
          const int64_t zero[3] = {0, 0, 0};
          st = simplex(red, zero);
          zeit_timer_stop(env, &xtimer);
          if (st != 0) return finish(st);
          aborted = red->solstat == 13 ? 1 : 0;
          if (red->solution != nullptr)
            for (int k = 0; k < 3; ++k) counters.itn[k] = red->solution->lscalar[k];
          add_push_counts(red, &counters);
          if (!ouris_status_not_conclusive(red)) freezer_invalidate(env, red, 0x3b);
          postsolve_basis = ouris_has_simplex_basis(red) != 0;
        }
      }
      if (postsolve_basis) {
        if (simputil_finish_solve(env, lp, kind) == 0) return finish(0);
        if (unpreslv_postsolve(env, lp, UNPRESLV_BASIC) == 0) cleanup = true;
        else preutil_free_presolve(env, lp);
      } else {
        // No basis to carry back: the presolved result is the answer.
        st = load_set_solution(env, lp, 4);
        if (st != 0) return finish(st);
        if (red->solution != nullptr && red->solution->available != 0 &&
            unpreslv_postsolve(env, lp, UNPRESLV_SOLUTION) == 0) {
          int32_t status = red->solstat;
          if (presolve_formed_dual(lp)) hybopt_swap_dual_status(&status);
          lp->solstat = status;
          lp->solution->available = 1;
          lp->solution->lscalar[QUERY_CNT_BARRIER] = bar_iters;
          const int b = simputil_store_basis(env, lp, nullptr);
          if (b != 0) lp->solstat = 0;
          admit = false;
          put_back_3037();
          time_lines();
          return finish(b);
        }
        preutil_free_presolve(env, lp);
        admit = true;
        load_free_solution_arrays(env, lp);
      }
      // The presolve state goes now unless it is kept or its presolved
      // problem still serves solutions.
      if (lp->presolve != nullptr && lp->presolve->updatable == 0 &&
          !ouris_keep_presolve(lp->presolve->presolved))
        preutil_free_presolve(env, lp);
      put_back_3037();
      if (cleanup) {
        ppricing = 1;
        dpricing = 4;
        zlvparams_set_int(env, ZLV_PARAM_PERIND, 0);
      }
    }
  }
  // Crossover on the problem, from the barrier point stored as start values
  // or from the postsolved basis of the presolved crossover.
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
  xstart = xstart || has_values_basis(lp);
  zeit_timer_resume(env, &xtimer);
  if (concurrent && disabled.built) {
    disable_release(env, lp);
    disabled.built = false;
  }
  st = simplex_on_problem(counters.itn);
  add_push_counts(lp, &counters);
  // Out of memory after a cleanup: once more by the primal simplex with
  // the lighter pricing, whichever method ran first.
  if (st == 1001 && ppricing == 1 && cleanup) {
    if (lp->solution != nullptr)
      for (int k = 0; k < 3; ++k) counters.itn[k] = lp->solution->lscalar[k];
    kind = 1;
    ppricing = -1;
    st = simplex_on_problem(counters.itn);
    add_push_counts(lp, &counters);
  }
  if (lp->solution != nullptr) {
    lp->solution->lscalar[QUERY_CNT_BARRIER] = bar_iters;
    for (int k = 0; k < 4; ++k) lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k] = counters.push[k];
  }
  zeit_timer_stop(env, &xtimer);
  // A failed crossover still prints the time lines.
  time_lines();
  return finish(st);
}

}  // namespace

int hybopt_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method) {
  if (!ouris_is_env(env)) return 1002;
  callback_call_info_hook(env, 2);
  const int st = baropt(env, lp, timer, method);
  callback_call_info_hook(env, 3);
  return st;
}

bool hybopt_crossover_admissible(const ZLVLP *lp, int32_t nearfeasible) {
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(const_cast<ZLVLP *>(lp), &base)) return false;
  const int32_t t = lp->solstat;
  if (t == 1 || t == 5 || t == 6 || t == 20) return true;
  return nearfeasible != 0 && t != 10 && t != 11 && t != 13 && t != 25;
}
