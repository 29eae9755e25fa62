// The dual pricing dispatcher: row choice, row refresh, invalidation, the
// forward solve of the entering column and the column heap.
#include "zelvo/simplex/dprice.h"
#include "zelvo/model/sparse.h"
#include "zelvo/simplex/siftprice.h"

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/par.h"
#include "zelvo/simplex/dfprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"

using namespace pricecore;

namespace {

bool weighted_mode(int32_t mode) { return mode == 0 || (mode >= 2 && mode <= 5); }

}  // namespace

namespace {

int select_once(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col) {
  DualSimplexWork *w = lp->dual;
  const double t = w->phase == 1 ? w->tol_phase1 : w->tol_primal;
  const int32_t mode = w->pricing;
  if (mode == 1 || (mode == 6 && w->standard != nullptr)) {
    if (w->standard == nullptr) return 1257;
    dfprice_select_row(env, w->standard, lp, w->row_marks, row, col, t);
  } else if (weighted_mode(mode) || mode == 6) {
    if (w->weighted == nullptr) return 1257;
    dsprice_select_row(env, w->weighted, lp, w->row_marks, row, col, t);
  } else {
    return 1257;
  }
  return 0;
}

}  // namespace

int dprice_select_row(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col) {
  *row = -1;
  *col = -1;
  DualSimplexWork *w = lp->dual;
  if (w == nullptr) return 1009;
  // The candidate set of the dynamic rows: every row of the working LP,
  // completed by the rows kept out once nothing is left to choose.
  int st = w->dynrows != nullptr ? siftprice_before_pricing(env, lp) : 0;
  if (st != 0) return st;
  for (;;) {
    st = select_once(env, lp, row, col);
    if (st != 0 || *row >= 0 || *col >= 0 || w->dynrows == nullptr) return st;
    int32_t added = 0;
    st = siftprice_add_rows(env, lp, &added, 0);
    if (st != 0 || added == 0) return st;
  }
}

void dprice_update_rows(ZLVENV *env, DualSimplexWork *w, ZLVLP *lp, int32_t count,
                        const int32_t *rows) {
  if (w->dynrows != nullptr) siftprice_note_changes(env, lp, count, rows);
  const int32_t mode = w->pricing;
  if (weighted_mode(mode)) {
    dsprice_update_keys(env, w->weighted, lp, count, rows);
  } else if (mode == 1) {
    dfprice_update_keys(env, w->standard, lp, count, rows);
  } else if (mode == 6) {
    if (w->weighted != nullptr) dsprice_update_keys(env, w->weighted, lp, count, rows);
    if (w->standard != nullptr) dfprice_update_keys(env, w->standard, lp, count, rows);
  }
}

void dprice_invalidate(DualSimplexWork *w) {
  if (w == nullptr) return;
  dheap_invalidate(&w->col_heap);
  const int32_t mode = w->pricing;
  if (weighted_mode(mode)) {
    if (w->weighted != nullptr) w->weighted->stale = 1;
  } else if (mode == 1) {
    dfprice_mark_stale(w->standard);
  } else if (mode == 6) {
    if (w->weighted != nullptr) w->weighted->stale = 1;
    dfprice_mark_stale(w->standard);
  }
}

void dprice_ftran_column(DualSimplexWork *w, DenseIndexedVec *alpha, ZLVLP *lp, int32_t q,
                         const SparseVec *rho, const DenseIndexedVec *alpha_r, DetClock *clock) {
  if (w != nullptr && w->weighted != nullptr && rho != nullptr) {
    dsprice_solve_columns(w->weighted, alpha, lp, q, rho, alpha_r, clock);
    return;
  }
  SparseVec col;
  sparse_get_column(lp, q, &col);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
}

void dprice_update_weights(DualSimplexWork *w, int32_t q, const DenseIndexedVec *alpha,
                           int32_t r, const SparseVec *rho, const DenseIndexedVec *alpha_r,
                           ZLVLP *lp, DetClock *clock) {
  if (w == nullptr || w->weighted == nullptr || rho == nullptr) return;
  dsprice_update_weights(w->weighted, q, alpha, r, rho, alpha_r, lp, clock);
}

// The listed columns are kept by the rule the phase-1 selection builds the
// heap with: the upper box flag, both bounds finite, reduced cost below
// minus the column tolerance.
void dprice_update_column_heap(ZLVENV *env, DualSimplexWork *w, ZLVLP *lp, int32_t count,
                               const int32_t *cols) {
  if (w == nullptr || w->box_upper == nullptr || count <= 0) return;
  const LpData *d = lp->lpdata;
  dheap_refresh_bounded(env, &w->col_heap, solution_redcost(lp->solution), count, cols, w->box_upper,
                        w->tol_ratio, d->lb, d->ub);
}

// A parallel use needs at least two threads asked for and a thread team
// around the environment.
int dprice_parallel_usable(ZLVENV *env, int32_t threads) {
  if (threads < 2 || env == nullptr || env->team_context == nullptr) return 0;
  return par_team_thread_count(env) >= 1 ? 1 : 0;
}
