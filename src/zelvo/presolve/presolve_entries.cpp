// Entries and small services of the continuous presolve that the other
// presolves run on their own states: the parallel-row pass, the dual column
// pass, product and quotient records, change tracking, the columns touched
// by recent changes and a column's largest coefficient.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// All three kinds of record below share this layout: a code in the first index, two operands in
// the other two, and the payload repeated in all three values. If the record can't be had, nothing
// is written and the status goes back to the caller.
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

// Needs an existing presolve state on lp. With flag set, hidden_1079 is zero for the length of the
// pass only; the status is held until the old value is back, so a failed pass restores it too.
int presolve_parallel_rows_entry(ZLVENV *env, ZLVLP *lp, int flag) {
  PresolveState *ps = lp->presolve;
  const int32_t saved = ps->hidden_1079;
  if (flag) ps->hidden_1079 = 0;
  const int s = presolve_duplicate_rows(env, lp, true);
  ps->hidden_1079 = saved;
  return s;
}

// The LP driver runs the same pass without a candidate record; here the caller supplies one.
int presolve_dual_columns_entry(ZLVENV *env, PresolveState *ps, DualPassCandidates *cand) {
  return presolve_dual_columns(env, ps, cand);
}

// Gives the blocks back and returns the record to its initial state, so it can be filled again.
// presolve_reset_dual_candidates, by contrast, keeps the blocks.
void presolve_free_dual_candidates(ZLVENV *env, DualPassCandidates *c) {
  if (c == nullptr) return;
  Allocator *al = env->allocator;
  zlvsys_free(al, &c->eq);
  zlvsys_free(al, &c->pairs);
  zlvsys_free(al, &c->coefs);
  zlvsys_free(al, &c->rows);
  *c = DualPassCandidates{};
}

namespace {

// Grows *p (capacity *cap elements) to hold need elements:
// first to the larger of first and need, then to the larger of twice the
// capacity and need. 0 or 1001, the old block kept on failure.
template <class T, class N>
int grow(ZLVENV *env, T **p, N *cap, N need, N first) {
  if (need <= *cap) return 0;
  // With first = 16, an empty array that needs 3 gets 16 elements; when 20 are needed later,
  // doubling gives 32, and a need of 50 at that point would give 50.
  N want = *cap == 0 ? (first > need ? first : need) : (2 * *cap > need ? 2 * *cap : need);
  void *q = *p == nullptr ? zlvsys_malloc(env->allocator, sizeof(T) * size_t(want))
                          : zlvsys_realloc(env->allocator, *p, sizeof(T) * size_t(want));
  if (q == nullptr) return 1001;
  *p = static_cast<T *>(q);
  *cap = want;
  return 0;
}

// What the candidate scan reads of a problem without a presolve state.
struct ProblemView {
  const int32_t *col_count;
  const char *sense;
  const int64_t *col_start;
  const int32_t *col_rowidx;
  const double *col_value;
  const int64_t *row_start, *row_end;
  const int32_t *row_colidx;
  const double *row_value;
  const double *obj, *lb, *ub, *rhs;
  // Multiplies the objective, so that the scan can reason as if it were minimising.
  double obj_sense;
  int32_t ncols, nrows;
};

// The lock scan of the dual column pass and its two candidate kinds, for
// every column of a continuous problem: its equality lists. Nothing is
// reduced.
int collect_candidates(ZLVENV *env, const ProblemView &v, DualPassCandidates *cand) {
  int status = 0;
  presolve_reset_dual_candidates(cand);
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  for (int32_t j = 0; j < v.ncols && status == 0; ++j) {
    const double l = v.lb[j], u = v.ub[j];
    // A column that its bounds practically fix, or one without entries, offers no candidate.
    if (u - l < 1e-10 || v.col_count[j] < 1) continue;
    int32_t equalities = 0, down_locks = 0;
    // equalities goes on counting past four while these buffers stop filling, so the test after
    // the loop can tell that the list is incomplete.
    int32_t eq_rows[4];  // a column with more equality rows is not listed
    double eq_coefs[4];
    bool singleton_eq = false;
    const int64_t b = v.col_start[j], e = b + v.col_count[j];
    for (int64_t k = b; k < e; ++k) {
      const int32_t r = v.col_rowidx[k];
      // Empty rows hold nothing and count neither as an equality nor as a lock.
      if (r < 0 || r >= v.nrows || v.row_end[r] - v.row_start[r] <= 0) continue;
      const double a = v.col_value[k];
      const char sense = v.sense[r];
      if (sense == 'E') {
        if (equalities < 4) {
          eq_rows[equalities] = r;
          eq_coefs[equalities] = a;
        }
        ++equalities;
        // An equality with a single entry fixes the column by itself, so such a column is not
        // listed.
        if (v.row_end[r] - v.row_start[r] == 1) singleton_eq = true;
      } else if (sense == 'R') {
        ++down_locks;  // a ranged row holds the column both ways
      } else if ((sense == 'L' ? a : -a) <= 0) {
        // Lowering the column can violate this row. In an 'L' row a coefficient of -2 makes the
        // activity rise as the column falls; in a row of the opposite sense a coefficient of 3
        // makes it drop. A zero coefficient counts as a lock as well.
        ++down_locks;
      }
    }
    work += 2 * uint64_t(e - b);
    const double s = v.obj[j] * v.obj_sense;
    // The column gains by growing. When maximising, an objective coefficient of 3 becomes -3 and
    // the column is skipped.
    if (s < 0) continue;
    // The binary pairs need column types, which a continuous problem has
    // not: only equality lists are collected here.
    if (down_locks == 0 && equalities >= 1 && equalities <= 4 && !singleton_eq && l == 0)
      status = presolve_add_dual_equality_list(env, cand, j, equalities, eq_rows, eq_coefs);
  }
  detclock_charge(clock, work);
  return status;
}

}  // namespace

// Only the counts go to zero; blocks and capacities stay for the next filling.
void presolve_reset_dual_candidates(DualPassCandidates *c) {
  c->eq_count = 0;
  c->pair_count = 0;
  c->coef_count = 0;
  c->row_count = 0;
}

int presolve_add_dual_equality_list(ZLVENV *env, DualPassCandidates *c, int32_t j, int32_t n,
                                    const int32_t *rows, const double *coefs) {
  // rows and coefs run in parallel and share one start. With 5 entries stored and n = 3, the new
  // list takes positions 5 to 7 and both counts become 8.
  const int64_t at = c->row_count, need = at + n;
  int status = grow(env, &c->eq, &c->eq_capacity, c->eq_count + 1, 32);
  if (status == 0) status = grow(env, &c->rows, &c->row_capacity, need, int64_t(16));
  if (status == 0) status = grow(env, &c->coefs, &c->coef_capacity, need, int64_t(16));
  // Counts change only after all three arrays have room, so a failure leaves the stored lists as
  // they were, though some capacities may have grown.
  if (status != 0) return status;
  for (int32_t t = 0; t < n; ++t) {
    c->rows[at + t] = rows[t];
    c->coefs[at + t] = coefs[t];
  }
  // Equal sets of rows end up in the same order, whatever order the column's entries had.
  sort_int_dbl_asc(n, c->rows + at, c->coefs + at, detmt_env_clock(env));
  c->eq[c->eq_count++] = DualPassEqualityList{j, n, at};
  c->row_count = need;
  c->coef_count = need;
  return 0;
}

int presolve_add_dual_pair(ZLVENV *env, DualPassCandidates *c, int32_t j, int32_t k, int32_t row) {
  const int status = grow(env, &c->pairs, &c->pair_capacity, c->pair_count + 1, 64);
  if (status != 0) return status;
  c->pairs[c->pair_count++] = DualPassPair{j, k, row};
  return 0;
}

// A result of 0 doesn't mean that candidates were collected: the early returns leave cands
// untouched, with any counts from before.
int presolve_dual_columns_on_problem(ZLVENV *env, ZLVLP *lp, DualPassCandidates *cands) {
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  if (ouris_is_mip(lp) || ouris_is_miqp(lp)) return 0;
  const LpData *d = lp->lpdata;
  if (d->sos != nullptr && d->sos->count > 0) return 0;
  if (d->indset != nullptr) return 0;
  PresolveWorkingRows w{};
  // Without a presolve state the pass reduces nothing; its product is the
  // candidate record.
  if (!presolve_mip_link->presolve_working_rows(lp, &w) || cands == nullptr) return 0;
  ProblemView v{};
  v.col_count = d->matcnt;
  v.sense = d->sense;
  v.col_start = d->matbeg;
  v.col_rowidx = d->matind;
  v.col_value = d->matval;
  // Row extents and bounds come from the working rows, while column entries, senses and objective
  // come from the problem data.
  v.row_start = w.row_start;
  v.row_end = w.row_end;
  v.row_colidx = w.row_colidx;
  v.row_value = w.row_value;
  v.obj = d->obj;
  v.lb = w.lb;
  v.ub = w.ub;
  v.rhs = d->rhs;
  v.obj_sense = d->objsen;
  v.ncols = d->cols;
  v.nrows = d->rows;
  return collect_candidates(env, v, cands);
}

int presolve_push_product_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                 int32_t f2, double v) {
  return push_form_record(env, ps, c, -6, f1, f2, v, 0.0);
}

int presolve_push_quotient_record(ZLVENV *env, PresolveState *ps, int32_t c, int32_t f1,
                                  int32_t f2) {
  return push_form_record(env, ps, c, -7, f1, f2, 0.0, 1.0);
}

int presolve_push_value_record(ZLVENV *env, PresolveState *ps, int32_t c, double value) {
  // The -1 entries stand where the other records have their operands.
  return push_form_record(env, ps, c, -5, -1, -1, value, 0.0);
}

int presolve_start_change_tracking(ZLVENV *env, PresolveState *ps) {
  // The same conditions as in the LP driver's cycle. Problems with fewer than 10 rows or columns
  // go untracked, and 0 is returned then too.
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
  // Too many changes for a list: *use stays 0. With n = 200 and m = 50, at most 19 columns and 10
  // rows are accepted; with n below 10 nothing is.
  if (n_cols_changed >= n / 10 || n_rows_changed > m / 5) return;
  // Larger than any count of entries over m rows, so subtracting it makes a live column's count
  // negative, and the test for live columns then also rejects those already listed. With m = 50, a
  // count of 7 becomes -53.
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
  // Each listed column was marked exactly once, so one addition restores its count; callers get
  // col_count back unchanged.
  for (int32_t t = 0; t < k; ++t) col_count[out[t]] += mark;
  detclock_charge(clock, work);
  *use = 1;
  *count = k;
}

// Only entries in live rows count; a column without any gives 0.
double presolve_max_abs_coef(const PresolveState *ps, int32_t j, DetClock *clock) {
  double best = 0.0;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
    if (ps->row_count[ps->col_rowidx[k]] > 0) best = std::fmax(best, std::fabs(ps->col_value[k]));
  detclock_charge(clock, 3 * uint64_t(ps->col_end[j] - ps->col_start[j]));
  return best;
}
