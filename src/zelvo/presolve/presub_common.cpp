// Common sum extraction of the mixed-integer presolve.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Finds groups of at least ten binary columns that recur in one fixed ratio in other rows and
// replaces each group by one new column with its own defining equality. presub_extract_common_sums
// chooses source rows in two passes and marks their columns; presub_replace_common_sum searches an
// anchor column for rows with the same ratio, creates the new column at the first match and lets
// rewrite_row substitute it. The marks, the done flags and the coefficient array are sized for the
// rows and columns present at entry, so appended indices have to be ruled out before these are
// read.
DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

bool continuous_type(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

bool near_integer(double v) { return std::fabs(v - std::round(v)) <= 1e-13; }

// Takes the marked old columns (and stale entries of old columns) out of
// row i, appends column z with coefficient f and recounts the row.
// column_counts says whether the marked columns lose the entry.
void rewrite_row(PresolveState *ps, int32_t i, int32_t cols0, const StampMarks *marks, int32_t z,
                 double f, bool column_counts, DetClock *clock) {
  // The row is compacted in place. Callers pass rows with at least one marked column, so the
  // appended z fits the old segment: 14 live entries with 10 marked end as 4 kept entries plus z,
  // a count of 5.
  const int64_t b = ps->row_start[i];
  int64_t w = b;
  int32_t nonc = 0;
  for (int64_t k = b; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (j < cols0 && presub_stamps_marked(marks, j)) {
      // A target row really loses the entry, so the column count drops. In the source row the
      // entry moves to the defining row instead, and the count has to stay.
      if (column_counts && ps->col_count0[j] > 0) --ps->col_count0[j];
      continue;
    }
    // Columns from cols0 on skip both tests, so a z from an earlier substitution is kept.
    if (j < cols0 && ps->col_count0[j] <= 0) continue;
    ps->row_colidx[w] = j;
    ps->row_value[w] = ps->row_value[k];
    ++w;
    if (!continuous_type(ps, j)) ++nonc;
  }
  detclock_charge(clock, 2 * uint64_t(ps->row_end[i] - b) + 4);
  ps->row_colidx[w] = z;
  ps->row_value[w] = f;
  ++w;
  if (!continuous_type(ps, z)) ++nonc;
  ps->row_end[i] = w;
  ps->row_count[i] = int32_t(w - b);
  ps->row_int_count[i] = nonc;
  // Has to follow the update of row_count, which the call reads, and needs the bounds of z to be
  // in place.
  presub_row_activity_widened(ps->lb, ps->ub, ps->row_colidx + b, ps->row_value + b,
                              ps->row_count[i], &ps->activity[i], clock);
  ++ps->col_count0[z];
}

}  // namespace

// Here z stands for s times the marked part of p. Example, shortened to two columns: p is 2x + 3y
// <= 4 and v holds 4x + 6y + w. F is 4 / 2 = 2, v becomes w + 2z, and the row 2x + 3y - z = 0 is
// added. Without a matching row the state stays as it was.
int presub_replace_common_sum(ZLVENV *env, PresolveState *ps, int32_t rows0, int32_t cols0,
                              int32_t p, int32_t anchor, double anchor_coef, double s,
                              int first_pass, int integral, int32_t *done,
                              StampMarks *col_marks, StampMarks *row_marks, int32_t length,
                              const double *sum_coef, int32_t *changed, int32_t *rewritten,
                              int32_t *n_rewritten) {
  DetClock *clock = clock_of(env);
  if (p < 0 || p >= rows0 || anchor < 0 || anchor >= cols0 || length < 1) return 0;
  int32_t z = -1;
  uint64_t work = 0;
  const int64_t ab = ps->col_start[anchor], ae = ps->col_end[anchor];
  for (int64_t q = ab; q < ae; ++q) {
    const int32_t v = ps->col_rowidx[q];
    // A target must be an old row, longer than p and not done; done also covers the rows the
    // caller asked to keep.
    if (v == p || v >= rows0 || ps->row_count[v] <= ps->row_count[p] || done[v]) continue;
    const double F = ps->col_value[q] / anchor_coef;
    // The negated form rejects a NaN quotient along with extreme ratios.
    if (!(std::fabs(F) >= 1e-8 && std::fabs(F) <= 1e8)) continue;
    int32_t count = 0;
    bool ratio_ok = true;
    for (int64_t k = ps->row_start[v]; k < ps->row_end[v] && ratio_ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (j >= cols0 || !presub_stamps_marked(col_marks, j)) continue;
      if (std::fabs(F - ps->row_value[k] / sum_coef[j]) <= 1e-13)
        ++count;
      else
        ratio_ok = false;
    }
    work += uint64_t(ps->row_end[v] - ps->row_start[v]);
    // rewrite_row edits the row copy but not the column lists, so the anchor's list may name a row
    // that has since lost these columns. Counting in the row copy catches that.
    if (count != length) continue;
    if (z < 0) {
      // The new column z = sum and its defining row sum - z = 0.
      double I = s * ps->rhs[p];
      char type = 'C';
      if (integral) {
        // The shift keeps 2.9999999999999 from falling to 2, while 3.5 becomes 3, the largest
        // value an integral sum can reach below it.
        I = std::floor(I + 1e-10);
        // Only the first pass bounds z by the source row; in the second
        // pass z is unbounded above and a binary type would cut it off.
        type = first_pass && I == 1.0 ? 'B' : 'I';
      }
      int st = preutil_add_columns(env, ps, 1, type, 0.0, 0.0, first_pass ? I : 1e20);
      if (st == 0) st = preutil_add_rows(env, ps, 1, 'E', 0.0);
      if (st == 0) st = preutil_grow_matrix(env, ps, int64_t(length) + 1);
      if (st != 0) {
        detclock_charge(clock, work);
        return st;
      }
      z = ps->ncols - 1;
      const int32_t r = ps->nrows - 1;
      int64_t w = ps->row_start[r];
      // Reads p while its entries are still there; p is dropped or rewritten after the loop.
      for (int64_t k = ps->row_start[p]; k < ps->row_end[p]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (j >= cols0 || !presub_stamps_marked(col_marks, j)) continue;
        ps->row_colidx[w] = j;
        ps->row_value[w] = s * ps->row_value[k];
        ++w;
      }
      const int32_t sum_len = int32_t(w - ps->row_start[r]);
      ps->row_colidx[w] = z;
      ps->row_value[w] = -1.0;
      ++w;
      ps->row_end[r] = w;
      ps->row_start[r + 1] = w;
      ps->row_count[r] = sum_len + 1;
      // The marked columns are binary, so z alone decides whether the row has a continuous entry.
      ps->row_int_count[r] = integral ? sum_len + 1 : sum_len;
      const int64_t rb = ps->row_start[r];
      presub_row_activity_widened(ps->lb, ps->ub, ps->row_colidx + rb, ps->row_value + rb,
                                  ps->row_count[r], &ps->activity[r], clock);
      // Counts the -1 in the defining row; rewrite_row adds one for each row that receives z.
      ps->col_count0[z] = 1;
      ps->col_count[z] = 1;
      st = preutil_push_sparse_reduction(env, ps, z, sum_len, ps->row_colidx + rb,
                                         ps->row_value + rb, 0.0, nullptr);
      if (st != 0) {
        detclock_charge(clock, work);
        return st;
      }
    }
    rewrite_row(ps, v, cols0, col_marks, z, F, true, clock);
    // The mark lets a row join the list once, so R0 slots are enough even if several sums are
    // taken out of it.
    if (!presub_stamps_marked(row_marks, v)) {
      presub_stamps_mark(row_marks, v);
      rewritten[(*n_rewritten)++] = v;
    }
    *changed = 1;
  }
  detclock_charge(clock, work + uint64_t(ae - ab));
  if (z < 0) return 0;
  // In the first pass p is nothing but the sum, so its limit lives on as the upper bound of z and
  // the row can go. In the second pass p has other columns too and must stay.
  if (first_pass)
    return presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                ps->row_count, ps->col_count0, p, 0, 0);
  // The coefficient s undoes the sign turn: for -2x - 3y in a 'G' row, s is -1 and z is 2x + 3y,
  // so the part becomes -z.
  rewrite_row(ps, p, cols0, col_marks, z, s, false, clock);
  return 0;
}

int presub_extract_common_sums(ZLVENV *env, PresolveState *ps, const int32_t *keep,
                               int32_t n_keep) {
  if (ps->linear == 0 || ps->benders_part != nullptr || ps->ctype == nullptr ||
      ps->row_int_count == nullptr)
    return 0;
  const int32_t R0 = ps->nrows, C0 = ps->ncols;
  if (R0 <= 0 || C0 <= 0) return 0;
  DetClock *clock = clock_of(env);
  Allocator *a = env->allocator;
  int32_t *done = static_cast<int32_t *>(zlvsys_calloc(a, size_t(R0), sizeof(int32_t)));
  int32_t *rewritten = static_cast<int32_t *>(zlvsys_malloc(a, size_t(R0) * sizeof(int32_t)));
  double *coef = static_cast<double *>(zlvsys_calloc(a, size_t(C0), sizeof(double)));
  StampMarks cols{nullptr, 2, 0}, rows{nullptr, 2, 0};
  int status = 0;
  if (done == nullptr || rewritten == nullptr || coef == nullptr ||
      presub_stamps_create(env, &cols, C0) != 0 || presub_stamps_create(env, &rows, R0) != 0)
    status = 1001;
  int32_t changed = 0, nrew = 0;
  for (int32_t t = 0; status == 0 && t < n_keep; ++t)
    if (keep != nullptr && keep[t] >= 0 && keep[t] < R0) done[keep[t]] = 1;
  // First pass: all-binary inequality rows with positive coefficients.
  for (int32_t p = 0; status == 0 && p < R0; ++p) {
    if (done[p] || ps->row_count[p] < 10 || ps->sense[p] == 'E' ||
        ps->row_int_count[p] != ps->row_count[p])
      continue;
    const double s = ps->sense[p] == 'L' ? 1.0 : -1.0;
    if (!(s * ps->rhs[p] >= 1e-10)) continue;
    presub_stamps_next(env, &cols);
    int32_t anchor = -1;
    bool ok = true, integral = true;
    for (int64_t k = ps->row_start[p]; k < ps->row_end[p] && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const double e = s * ps->row_value[k];
      // A column from C0 on is a z put in by an earlier source. Such a row is refused here without
      // being marked done, which leaves it open to the second pass.
      if (j >= C0 || ps->ctype[j] != 'B' || e < 1e-10) {
        ok = false;
        continue;
      }
      presub_stamps_mark(&cols, j);
      coef[j] = e;
      if (!near_integer(e)) integral = false;
      // A matching row must hold each marked column, so the column with the fewest live rows gives
      // the shortest search.
      if (anchor < 0 || ps->col_count0[j] < ps->col_count0[anchor]) anchor = j;
    }
    detclock_charge(clock, uint64_t(ps->row_end[p] - ps->row_start[p]));
    if (!ok || anchor < 0) continue;
    if (integral && s * ps->rhs[p] > 1.05e9) continue;
    presub_stamps_mark(&rows, p);
    status = presub_replace_common_sum(env, ps, R0, C0, p, anchor, coef[anchor], s, 1,
                                       integral ? 1 : 0, done, &cols, &rows, ps->row_count[p],
                                       coef, &changed, rewritten, &nrew);
    done[p] = 1;
  }
  // Second pass: the binary part of the rows just rewritten.
  for (int32_t t = 0; status == 0 && t < nrew; ++t) {
    // nrew can grow while this loop runs, so rows rewritten by the second pass get their turn as
    // well.
    const int32_t p = rewritten[t];
    if (done[p]) continue;
    done[p] = 1;
    if (ps->row_count[p] < 10 || ps->sense[p] == 'E' ||
        ps->row_int_count[p] < ps->row_count[p] - 1)
      continue;
    const double s = ps->sense[p] == 'L' ? 1.0 : -1.0;
    if (!(s * ps->rhs[p] >= 1e-10)) continue;
    presub_stamps_next(env, &cols);
    int32_t anchor = -1, count = 0;
    bool ok = true, integral = true;
    for (int64_t k = ps->row_start[p]; k < ps->row_end[p] && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (j >= C0 || ps->col_count0[j] <= 0 || ps->ctype[j] != 'B') continue;
      const double e = s * ps->row_value[k];
      if (e < 1e-10) {
        ok = false;
        continue;
      }
      presub_stamps_mark(&cols, j);
      coef[j] = e;
      if (!near_integer(e)) integral = false;
      ++count;
      anchor = j;
    }
    detclock_charge(clock, uint64_t(ps->row_end[p] - ps->row_start[p]));
    // Permits one non-continuous column besides the binaries. A row of 12 entries with 10
    // binaries, an integral z and a continuous column has row_int_count 11 and passes both this
    // test and the one above.
    if (!ok || count < 10 || count < ps->row_int_count[p] - 1) continue;
    status = presub_replace_common_sum(env, ps, R0, C0, p, anchor, coef[anchor], s, 0,
                                       integral ? 1 : 0, done, &cols, &rows, count, coef,
                                       &changed, rewritten, &nrew);
  }
  if (status == 0 && changed) status = preutil_compact_rows(env, ps);
  if (done != nullptr) zlvsys_free(a, &done);
  if (rewritten != nullptr) zlvsys_free(a, &rewritten);
  if (coef != nullptr) zlvsys_free(a, &coef);
  presub_stamps_free(env, &cols);
  presub_stamps_free(env, &rows);
  return status;
}
