// Pivoting rows in: the slacks of the listed rows become basic and free,
// so that those rows no longer restrict the basis. Each nonbasic slack of
// a listed row enters by one primal pivot.
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/simplex/stubs.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;

bool display(ZLVENV *env) { return stubs_int_param(env, ZLV_PARAM_SIMDISPLAY, 1) != 0; }

// Row of a non-structural working column.
int32_t column_row(const LpData *d, int32_t j) {
  return j < d->wcols ? d->matind[d->matbeg[j]] : d->slack_rows[j - d->wcols];
}

// Basic slacks of the marked rows get infinite bounds.
void free_basic_slacks(ZLVLP *lp, const int32_t *marks) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  double *lo = basic_lower(s), *up = basic_upper(s);
  for (int32_t i = 0; i < d->rows; ++i) {
    const int32_t j = head[i];
    if (j >= d->cols && j < d->icols_art && marks[column_row(d, j)] != 0) {
      lo[i] = -kInf;
      up[i] = kInf;
    }
  }
}

// The saved state of the primal ratio-test record and the shift limit.
struct SavedRatio {
  RatioTest *rec = nullptr;
  PerturbState *perturb = nullptr;
  int32_t longstep = 0, relaxed = 0;
  double pivot_tol = 0.0, tol = 0.0;
  int64_t shift_limit = 0;
  void take(ZLVENV *env, RatioTest *r, PerturbState *p) {
    rec = r;
    perturb = p;
    longstep = r->longstep;
    relaxed = r->relaxed;
    pivot_tol = r->pivot_tol;
    tol = r->tol;
    shift_limit = p->shift_limit;
    retarget(env, r, p);
  }
  // The same settings on a record made anew; the saved values stay those
  // found at the start.
  void retarget(ZLVENV *env, RatioTest *r, PerturbState *p) {
    rec = r;
    perturb = p;
    r->relaxed = 1;
    r->longstep = 0;
    r->pivot_tol = 1e-8;
    r->tol = stubs_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
    p->shift_limit = 0;
  }
  void give_back() {
    if (rec == nullptr) return;
    rec->pivot_tol = pivot_tol;
    rec->tol = tol;
    perturb->shift_limit = shift_limit;
    if (longstep != 0) rec->longstep = 1;
    if (relaxed == 0) rec->relaxed = 0;
  }
};

// The pivots of the procedure on the set-up records; *count receives the
// columns pivoted in.
int pivot_rows_in(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t k, int32_t *marks,
                  SavedRatio *saved, int64_t *count) {
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  const int32_t m = d->rows;
  for (int32_t i = 0; i < m; ++i) marks[i] = 0;
  for (int32_t j = d->cols; j < d->icols_art; ++j) marks[column_row(d, j)] = 1;
  const int32_t before = d->icols_art;
  for (int32_t t = 0; t < k; ++t) {
    const int32_t r = rows[t];
    if (marks[r] != 0) continue;
    if (simputil_add_artificial(lp, r) < 0) return 1001;
    marks[r] = 1;
  }
  if (d->icols_art != before) {
    // The work records are made again for the new columns.
    const int st = pivot_fit_columns(env, lp);
    if (st != 0) return st;
  }
  saved->take(env, lp->primal->ratio, &lp->primal->perturbation);
  for (int32_t i = 0; i < m; ++i) marks[i] = 0;
  for (int32_t t = 0; t < k; ++t) marks[rows[t]] = 1;
  free_basic_slacks(lp, marks);
  int32_t *stat = solution_colstat(s);
  double *dj = solution_redcost(s);
  RatioTest *rec = lp->primal->ratio;
  DenseIndexedVec *alpha = &lp->simplex->vec;
  LuFactor *f = lp->factor;
  const int32_t total = d->icols_art;
  for (int32_t c = d->cols; c < total; ++c) {
    if (stat[c] == 1 || marks[column_row(d, c)] == 0) continue;
    if (stat[c] == 2) price_rowcopy_flip_column(lp, c, clock);
    stat[c] = 3;
    spdprice_reduced_cost(lp, c, &dj[c], solution_duals(s), clock);
    SparseVec col;
    sparse_get_column(lp, c, &col);
    sparse_dvec_clear(alpha, clock);
    f = lp->factor;
    // One solve serves the ratio test and the update: the spike is kept for
    // the factor update.
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
    int st = ratio_primal(env, rec, lp, 'I', alpha, c, dj[c], kNone);
    if (st == 2 || st == kPivotIllegal) st = ratio_primal(env, rec, lp, 'D', alpha, c, dj[c], kNone);
    if (st == 2 || st == kPivotIllegal) continue;
    if (st != 0) return st;
    // A slack has no opposite bound to reach: only a leaving row pivots.
    const int32_t r = rec->chosen;
    if (r < 0) continue;
    const int32_t leave = rec->leaving_bound == 2 ? 2 : 0;
    double obj = rec->objchange;
    st = baseupd_pivot(env, lp, r, leave, c, nullptr, &obj, alpha, nullptr, nullptr);
    if (st == kPivotIllegal) continue;
    if (st == 9002) return 1256;
    if (st != 0) return st;
    if (lp->factor != nullptr && lp->factor->updates == 0) {
      // The update refactorised: basic values, costs and bounds afresh.
      const int fs = pivot_fit_columns(env, lp);
      if (fs != 0) return fs;
      // Artificial columns a repaired factor appended make the primal
      // records anew (the old ones are freed): the ratio-test settings go
      // onto the record in place and the column arrays are read again.
      saved->retarget(env, lp->primal->ratio, &lp->primal->perturbation);
      rec = lp->primal->ratio;
      stat = solution_colstat(s);
      dj = solution_redcost(s);
      alpha = &lp->simplex->vec;
      double *rhs = lp->simplex->drow;
      poptutil_nonbasic_rhs(lp, rhs, clock);
      f = lp->factor;
      double *xb = solution_basicval(s);
      lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, rhs, clock); });
      free_basic_slacks(lp, marks);
    }
    if (stat[c] == 1) {
      *count += 1;
      const int32_t p = lp->simplex->last_leave_row;
      if (p >= 0 && p < m) {
        basic_lower(s)[p] = -kInf;
        basic_upper(s)[p] = kInf;
      }
    }
  }
  return 0;
}

}  // namespace

int pivotin_rows_nocheck(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count) {
  const double saved_markowitz = stubs_dbl_param(env, ZLV_PARAM_EPMRK, 0.01);
  if (saved_markowitz < 0.1) zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, 0.1);
  lp->solstat = 0;
  // The scaling parameter applied, then the primal records rebuilt from
  // the stored basis.
  int st = pivot_setup_scaled(env, lp, 1, 0);
  SavedRatio saved;
  int32_t *marks = nullptr;
  int64_t pivoted = 0;
  if (st == 0) {
    uint64_t bytes = 0;
    const int32_t m = lp->lpdata->rows;
    if (zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(m > 0 ? m : 1)))
      marks = static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), bytes));
    st = marks != nullptr ? pivot_rows_in(env, lp, rows, count, marks, &saved, &pivoted) : 1001;
  }
  if (st == 0) {
    poptutil_set_phase2_costs(lp, clock_of(env));
    st = superbas_finish_pivots(env, lp);
  }
  if (st == 0) {
    SolutionRecord *s = lp->solution;
    s->method = 8;
    if (display(env)) {
      if (pivoted == 1)
        message_printf(env, env_results_channel(env), "1 row pivoted in.\n");
      else
        message_printf(env, env_results_channel(env), "%lld rows pivoted in.\n",
                       static_cast<long long>(pivoted));
    }
    s->pfeas = poptutil_is_primal_feasible(stubs_dbl_param(env, ZLV_PARAM_EPRHS, 1e-6), lp,
                                           clock_of(env));
    lp->solstat = 6;
    s->dfeas = 0;
  }
  zlvsys_free(alloc_of(env), reinterpret_cast<void **>(&marks));
  message_flush_channel(env_results_channel(env));
  zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, saved_markowitz);
  saved.give_back();
  return st;
}

int pivotin_rows(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count) {
  bool done = false;
  int st = pivot_list_entry(env, lp, rows, count, true, "No rows to pivot in.\n", &done);
  if (st != 0 || done) return st;
  // Slacks already basic in the stored basis (or in the simplex basis).
  int32_t basic = 0;
  const LpData *d = lp->lpdata;
  for (int32_t t = 0; t < count; ++t) {
    int32_t status = 0;
    if (ouris_has_basis(lp)) {
      status = lp->basis->rstat[rows[t]];
    } else {
      const int32_t j = simputil_find_row_column(lp, rows[t], clock_of(env));
      status = j >= 0 && j < d->icols_art ? solution_colstat(lp->solution)[j] : 0;
    }
    if (status == 0) break;
    ++basic;
  }
  if (count > 0 && basic == count && display(env)) {
    message_printf(env, env_warning_channel(env), "All indicated row variables are basic.\n");
    return 0;
  }
  return pivotin_rows_nocheck(env, lp, rows, count);
}
