// Row products and row queries of the row-wise copy.
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"

namespace {

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

bool has_row(const RowwiseMatrix *c, int32_t r) { return c != nullptr && r >= 0 && r < c->rows; }

}  // namespace

double price_rows_times_vector(const RowwiseMatrix *copy, const int32_t *stat, const double *v,
                               double *out, DetClock *clock) {
  if (copy == nullptr || copy->rows == 0) return 0.0;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int32_t r = 0; r < b->rows; ++r) {
      double s = 0.0;
      for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
        const int32_t j = b->col[p];
        const double sj = (b->kind == 1 && stat[j] == 2) ? -1.0 : 1.0;
        s += sj * b->val[p] * v[j];
      }
      visited += b->end[r] - b->start[r];
      if (k == 0)
        out[r] = -s;
      else
        out[r] -= s;
    }
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return copy->block_count > 0 ? out[copy->rows - 1] : 0.0;
}

double price_row_norm2_nonbasic(const RowwiseMatrix *copy, const int32_t *stat, int32_t r,
                                DetClock *clock) {
  if (!has_row(copy, r)) return 0.0;
  double s = 0.0;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
      if (b->kind == 1 && stat[b->col[p]] == 1) continue;
      s += b->val[p] * b->val[p];
    }
    visited += b->end[r] - b->start[r];
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return s;
}

void price_add_weighted_row_squares(const RowwiseMatrix *copy, int32_t r, double *w, double x,
                                    DetClock *clock) {
  if (!has_row(copy, r)) return;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) w[b->col[p]] += x * b->val[p] * b->val[p];
    visited += b->end[r] - b->start[r];
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
}

int32_t price_row_basic_entries(const RowwiseMatrix *copy, const int64_t *saved_end,
                                const int32_t *stat, int32_t r, int32_t *ind, double *val,
                                DetClock *clock) {
  if (!has_row(copy, r)) return 0;
  int32_t n = 0;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    if (b->kind == 1) {
      for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
        const int32_t j = b->col[p];
        // The row's own slack, moved to the front when the row was hidden.
        if (p == b->start[r] && j >= copy->model_cols) continue;
        if (stat[j] != 1) continue;
        if (ind != nullptr) ind[n] = j;
        if (val != nullptr) val[n] = b->val[p];
        ++n;
      }
      visited += b->end[r] - b->start[r];
    } else if (saved_end != nullptr) {
      for (int64_t p = b->end[r]; p < saved_end[r]; ++p) {
        if (ind != nullptr) ind[n] = b->col[p];
        if (val != nullptr) val[n] = b->val[p];
        ++n;
      }
      visited += saved_end[r] - b->end[r];
    }
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return n;
}

int32_t price_row_basic_count(const RowwiseMatrix *copy, const int64_t *saved_end,
                              const int32_t *stat, int32_t r, DetClock *clock) {
  return price_row_basic_entries(copy, saved_end, stat, r, nullptr, nullptr, clock);
}

double price_row_step_update(const RowwiseMatrix *copy, const int64_t *saved_end, int32_t r,
                             const int32_t *stat, double *v, double *w, double a, double b,
                             const int32_t *position, double *u, DetClock *clock) {
  if (!has_row(copy, r)) return a * b;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *bl = &copy->blocks[k];
    const int64_t e = (bl->kind == 0 && saved_end != nullptr) ? saved_end[r] : bl->end[r];
    for (int64_t p = bl->start[r]; p < e; ++p) {
      const int32_t j = bl->col[p];
      const double arj = bl->val[p];
      v[j] -= a * arj;
      if (stat[j] == 1)
        w[position[j]] = v[j] * b;
      else if (stat[j] == 2)
        u[j] += a * b * arj;
      else
        u[j] -= a * b * arj;
    }
    visited += e - bl->start[r];
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return a * b;
}

double price_row_dot_and_max(const RowwiseMatrix *copy, int32_t r, const double *x,
                             double *max_abs, DetClock *clock) {
  if (max_abs != nullptr) *max_abs = 0.0;
  if (!has_row(copy, r)) return 0.0;
  double s = 0.0, mx = 0.0;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *b = &copy->blocks[k];
    for (int64_t p = b->start[r]; p < b->end[r]; ++p) {
      s += x[b->col[p]] * b->val[p];
      const double a = std::fabs(b->val[p]);
      if (a > mx) mx = a;
    }
    visited += b->end[r] - b->start[r];
  }
  if (max_abs != nullptr) *max_abs = mx;
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return s;
}

// ---- Row disabling ------------------------------------------------------------------
// Rows are hidden and restored on behalf of the disable record, which
// keeps the saved row ends. This build never creates a disable record, so
// there is nothing to hide: the operations report the operation as
// unsupported when rows are given and do nothing otherwise.
int price_rowcopy_hide_rows(ZLVENV *, ZLVLP *lp, int32_t count, const int32_t *) {
  if (lp == nullptr || lp->rowwise == nullptr || !lp->rowwise->valid || count <= 0) return 0;
  return 1811;
}

int32_t price_rowcopy_restore_rows(ZLVENV *, ZLVLP *, int32_t, const int32_t *, int32_t *,
                                   int32_t *) {
  // Without saved row ends nothing was hidden.
  return 0;
}
