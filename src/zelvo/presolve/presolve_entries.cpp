// Entries and small services of the continuous presolve that the other
// presolves run on their own states: the parallel-row pass, the dual column
// pass, product and quotient records, change tracking, the columns touched
// by recent changes and a column's largest coefficient.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int push_form_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t code, int32_t f1,
                     int32_t f2, double value, double payload) {
  AuxReductionRecord *r = nullptr;
  const int s = preutil_link_aux_reduction(env, ps, 3, &r);
  if (s != 0) return s;
  r->column = c;
  r->count = 3;
  r->value = value;
  r->indices[0] = code;
  r->indices[1] = f1;
  r->indices[2] = f2;
  for (int k = 0; k < 3; ++k) r->values[k] = payload;
  return 0;
}

}  // namespace

int presolve_parallel_rows_entry(ZLVENV *env, ZLVLP *lp, int flag) {
  PresolveState *ps = lp->presolve;
  const int32_t saved = ps->hidden_1079;
  if (flag) ps->hidden_1079 = 0;
  const int s = presolve_duplicate_rows(env, lp);
  ps->hidden_1079 = saved;
  return s;
}

int presolve_dual_columns_entry(ZLVENV *env, PresolveState *ps) {
  return presolve_dual_fixing(env, ps);
}

int presolve_dual_columns_on_problem(ZLVENV *env, ZLVLP *lp) {
  (void)env;
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  if (ouris_is_mip(lp) || ouris_is_miqp(lp)) return 0;
  const LpData *d = lp->lpdata;
  if (d->sos != nullptr && d->sos->count > 0) return 0;
  if (d->indset != nullptr) return 0;
  // Without a presolve state the pass reduces nothing: its only product is
  // the candidate lists of the mixed-integer presolve, built over the
  // row-wise copy and current bounds of the problem's mixed-integer working
  // data. No candidate record is taken here and a problem's MIP block holds
  // no row-wise copy, so the pass would have no effect.
  return 0;
}

int presolve_push_product_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                 int32_t f2, double v) {
  return push_form_record(env, ps, c, -6, f1, f2, v, 0.0);
}

int presolve_push_quotient_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                  int32_t f2) {
  return push_form_record(env, ps, c, -7, f1, f2, 0.0, 1.0);
}

int presolve_start_change_tracking(ZLVENV *env, PresolveState *ps) {
  if (zlvparams_int_or(env, 1104, 1) == 0 || ps->ncols <= 9 || ps->nrows <= 9) return 0;
  return presolve_start_tracking(env, ps);
}

void presolve_collect_touched_columns(int32_t *use, int32_t *count, int32_t *out, int32_t n,
                                      int32_t m, int32_t n_cols_changed,
                                      const int32_t *cols_changed, int32_t n_rows_changed,
                                      const int32_t *rows_changed, const int64_t *row_start,
                                      const int64_t *row_end, const int32_t *row_colidx,
                                      int32_t *col_count, const int32_t *row_count,
                                      DetClock *clock) {
  *use = 0;
  *count = 0;
  if (n_cols_changed >= n / 10 || n_rows_changed > m / 5) return;
  const int32_t mark = m + 10;
  int32_t k = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < n_cols_changed; ++t) {
    const int32_t j = cols_changed[t];
    if (j < 0 || j >= n || col_count[j] <= 0) continue;
    col_count[j] -= mark;
    out[k++] = j;
  }
  for (int32_t t = 0; t < n_rows_changed; ++t) {
    const int32_t i = rows_changed[t];
    if (i < 0 || i >= m || row_count[i] <= 0) continue;
    for (int64_t q = row_start[i]; q < row_end[i]; ++q) {
      const int32_t j = row_colidx[q];
      if (j < 0 || j >= n || col_count[j] <= 0) continue;
      col_count[j] -= mark;
      out[k++] = j;
    }
    work += 3 * uint64_t(row_end[i] - row_start[i]);
  }
  for (int32_t t = 0; t < k; ++t) col_count[out[t]] += mark;
  detclock_charge(clock, work + 2 * uint64_t(k));
  *use = 1;
  *count = k;
}

double presolve_max_abs_coef(const PresolveState *ps, int32_t j, DetClock *clock) {
  double best = 0.0;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
    if (ps->row_count[ps->col_rowidx[k]] > 0) best = std::fmax(best, std::fabs(ps->col_value[k]));
  detclock_charge(clock, 3 * uint64_t(ps->col_end[j] - ps->col_start[j]));
  return best;
}
