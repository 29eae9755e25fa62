// Row products and row queries of the row-wise copy.
#include <cmath>
#include <utility>

#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/disable_core.h"
#include "zelvo/simplex/price_core.h"

namespace {

// Answers row queries on the row-wise copy (products, norms, basic entries, step updates) and
// hides or restores disabled rows in it. Queries walk row r through every block and charge the
// entries they visit. Hiding shortens a row's visible end and keeps the old or filled end in the
// disable record, so that restoring can bring the entries back without rebuilding. In a kind 0
// copy the visible part holds nonbasic entries, signed by status where needed, and the basic ones
// follow up to the saved end. Whenever the change in place cannot be done, the copy is rebuilt.
void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

bool has_row(const RowwiseMatrix *c, int32_t r) { return c != nullptr && r >= 0 && r < c->rows; }

}  // namespace

// Stores minus the product of each row with v in out and returns the entry of the last row.
// Entries 2 at status 0 and 3 at status 2 with v = (1, 1) sum to 2 - 3 = -1 in a kind 1 block, so
// out gets 1.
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
        // Only kind 1 needs the sign here; in kind 0 the stored entry already has it.
        const double sj = (b->kind == 1 && stat[j] == 2) ? -1.0 : 1.0;
        s += sj * b->val[p] * v[j];
      }
      visited += b->end[r] - b->start[r];
      // The first block assigns and later ones subtract, so out need not be cleared by the caller.
      if (k == 0)
        out[r] = -s;
      else
        out[r] -= s;
    }
  }
  charge(clock, 3 * visited + 4 * int64_t(copy->block_count));
  return copy->block_count > 0 ? out[copy->rows - 1] : 0.0;
}

// Squares make the status sign irrelevant, but basic columns must be left out: kind 1 tests for
// them, while kind 0 relies on its visible part holding none.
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

// Adds x times the squared entry to the weight of each visible column, without looking at the
// status, so a kind 1 row also changes the weights of basic columns.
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

// Writes the row's basic columns and values and returns their number. Either output may be null,
// which turns the call into a count. The arrays must have room for all basic entries, as no limit
// is checked.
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
      // For kind 0 the basic entries are those between the visible end and the saved end, so no
      // status test is needed; without saved ends none can be found.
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

// Applies a step along row r: v falls by a times the entry, a basic column's new v times b goes to
// w at its basis position, and u moves by a times b times the entry. With a = 2, b = 0.5 and entry
// 3, v drops by 6, and u drops by 3 at status 0 or rises by 3 at status 2. The product a * b is
// returned even when the row does not exist.
double price_row_step_update(const RowwiseMatrix *copy, const int64_t *saved_end, int32_t r,
                             const int32_t *stat, double *v, double *w, double a, double b,
                             const int32_t *position, double *u, DetClock *clock) {
  if (!has_row(copy, r)) return a * b;
  int64_t visited = 0;
  for (int32_t k = 0; k < copy->block_count; ++k) {
    const RowwiseBlock *bl = &copy->blocks[k];
    // The basic columns need their update too, and in kind 0 they lie behind the visible end.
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
  // Set before the row is checked, so a row that does not exist reports 0 and not an old value.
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
// The disable record keeps, per hidden row, the row's end before it was
// hidden (its saved end) and the end it was given, by which a copy rebuilt
// since is told apart. Only single-block copies are changed in place; a
// partitioned copy, or one whose row room cannot take a row's entries, is
// rebuilt from the current (shortened) columns instead.

namespace {

// Bundles what the hide and restore helpers share; it owns nothing. A null stat makes every column
// count as status 0, hence as nonbasic.
struct HideView {
  RowwiseMatrix *c;
  DisableList *rec;
  const int32_t *stat;
};

int32_t stat_of(const HideView &h, int32_t j) { return h.stat != nullptr ? h.stat[j] : 0; }

// Fixed structural columns taken out of the simplex stay out of the copy.
bool excluded(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  // The mark alone is not enough: a marked column whose bounds still differ does not count as
  // excluded.
  return pricecore::mark(lp, j) == kPriceMarkExcluded && d->lb[j] >= d->ub[j];
}

// Hides rows of a kind 1 copy by moving their end only. All entries stay within the old range, so
// restoring needs no more than the saved end.
void hide_full(const HideView &h, const ZLVLP *lp, int32_t count, const int32_t *rows,
               DetClock *clock) {
  RowwiseMatrix *c = h.c;
  const char *sense = lp->lpdata->sense;
  int64_t ineq = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    // A row already hidden, or listed twice, must be skipped: a second pass would save the
    // shortened end over the real one and lose the entries.
    if (h.rec->hidden_end[r] >= 0) continue;
    const int64_t start = c->row_start[r], end = c->row_end[r];
    h.rec->row_ends[r] = end;
    c->row_end[r] = start;
    if (sense[r] != 'E') {
      // Only the row's logical stays visible, moved to the front.
      for (int64_t p = start; p < end; ++p) {
        if (c->col[p] < c->model_cols) continue;
        // For a row at 10 to 13 with its logical at 13, positions 10 and 13 trade places and the
        // row's end becomes 11, while the saved end stays 14.
        std::swap(c->col[p], c->col[start]);
        std::swap(c->val[p], c->val[start]);
        c->row_end[r] = start + 1;
        break;
      }
      ++ineq;
    }
    h.rec->hidden_end[r] = c->row_end[r];
  }
  charge(clock, 5 * int64_t(count) + 4 * ineq);
}

// Returns false when a row's room cannot take its entries.
bool hide_nonbasic(const HideView &h, const ZLVLP *lp, int32_t count, const int32_t *rows,
                   DetClock *clock) {
  // Refills each row from its start: visible nonbasic logicals first, then the model columns'
  // entries behind them. This order matters, because the visible end is a single position and
  // everything before it counts as visible.
  RowwiseMatrix *c = h.c;
  int64_t *saved = h.rec->row_ends;
  const LpData *d = lp->lpdata;
  bool room = true;
  int64_t work = 0;
  // Rows being hidden carry their fill cursor bit-inverted.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    // The second test catches a row listed twice, whose cursor is already inverted by then.
    if (h.rec->hidden_end[r] >= 0 || saved[r] < 0) continue;
    c->row_end[r] = c->row_start[r];
    // Inverting turns any position from 0 up into a negative number (10 becomes -11) and back
    // without loss, so the sign marks the row while the value still holds its fill position.
    saved[r] = ~c->row_start[r];
  }
  auto listed = [&](int32_t r) { return r >= 0 && r < c->rows && saved[r] < 0; };
  auto put = [&](int32_t r, int32_t j, double v, bool visible) {
    const int64_t p = ~saved[r];
    // A row may grow only to where the next one starts; writing further would overwrite that row's
    // entries.
    if (p >= c->row_start[r + 1]) {
      room = false;
      return;
    }
    c->col[p] = j;
    c->val[p] = v;
    saved[r] = ~(p + 1);
    if (visible) c->row_end[r] = p + 1;
  };
  // Nonbasic range columns and slacks of the rows stay visible.
  for (int32_t j = d->cols; j < d->icols_art; ++j) {
    const int32_t s = stat_of(h, j);
    if (s == 1) continue;
    if (j < d->wcols) {
      const int64_t e = d->matbeg[j];
      if (!listed(d->matind[e]) || excluded(lp, j)) continue;
      // A range column is read through its first matrix entry alone, and at status 2 it is stored
      // negated, as kind 0 expects.
      put(d->matind[e], j, s == 2 ? -d->matval[e] : d->matval[e], true);
    } else {
      const int32_t r = d->slack_rows[j - d->wcols];
      if (listed(r)) put(r, j, d->slack_coef[j - d->wcols], true);
    }
  }
  // The model columns' entries of the rows go behind the visible part.
  const int64_t *ends = nullptr, *full = nullptr;
  disable_get_hidden_ranges(lp, &ends, &full);
  if (ends != nullptr && full != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) {
      if (pricecore::mark(lp, j) == kPriceMarkExcluded) continue;
      // The entries are looked for only in the hidden ranges of the columns, so the columns must
      // have been shortened before this runs. They are stored without a status sign, since the
      // status may change while the row is hidden; restoring applies it.
      for (int64_t e = ends[j]; e < full[j]; ++e)
        if (listed(d->matind[e])) put(d->matind[e], j, d->matval[e], false);
      work += full[j] - ends[j];
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    if (saved[r] >= 0) continue;
    // Undone for every marked row even when room ran out, so no inverted cursor stays in the
    // record. With start 10, one visible slack and three model entries, the saved end is 14 and
    // the hidden end 11.
    saved[r] = ~saved[r];
    h.rec->hidden_end[r] = c->row_end[r];
    work += saved[r] - c->row_start[r];
  }
  charge(clock, 3 * work + int64_t(d->cols) + 4 * int64_t(count));
  return room;
}

}  // namespace

// Returns 0 when there is nothing to do, 1004 for a missing row list, 1200 for a row out of range
// and 1001 when the record's cache cannot be allocated; otherwise the result is 0 or that of the
// rebuild.
int price_rowcopy_hide_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->rowwise == nullptr || !lp->rowwise->valid ||
      count <= 0)
    return 0;
  DisableList *rec = lp->lpdata->disable;
  if (rec == nullptr) return 0;
  if (rows == nullptr) return 1004;
  RowwiseMatrix *c = lp->rowwise;
  // All rows are checked before the first one is changed, so a bad index leaves the copy as it
  // was.
  for (int32_t k = 0; k < count; ++k)
    if (rows[k] < 0 || rows[k] >= c->rows || rows[k] >= lp->lpdata->rows) return 1200;
  if (c->block_count != 1) return disablecore::rebuild_copy(env, lp);
  if (disable_alloc_cache(env, lp) != 0) return 1001;
  if (price_rowcopy_cover_columns(env, lp) != 0) return disablecore::rebuild_copy(env, lp);
  const HideView h{c, rec, lp->solution != nullptr ? lp->solution->icol : nullptr};
  DetClock *clock = pricecore::clock_of(env);
  if (c->kind == 1) {
    hide_full(h, lp, count, rows, clock);
    return 0;
  }
  // When room ran out the rows are only partly filled, and the rebuild replaces them.
  return hide_nonbasic(h, lp, count, rows, clock) ? 0 : disablecore::rebuild_copy(env, lp);
}

namespace {

// A column is listed when its count leaves zero, so counts must be zero on entry for every column
// that is to be reported.
void count_column(int32_t j, int32_t *cols_out, int32_t *counts, int32_t *n) {
  if (counts[j]++ == 0) cols_out[(*n)++] = j;
}

// Returns false when a row's room cannot take its entries.
bool restore_nonbasic(const HideView &h, const ZLVLP *lp, int32_t count, const int32_t *rows,
                      int32_t *cols_out, int32_t *counts, int32_t *n, DetClock *clock) {
  // Works in three passes: split each row into a nonbasic front and a basic tail, append the
  // nonbasic logicals still missing in the gap between them, then close the gap.
  RowwiseMatrix *c = h.c;
  int64_t *saved = h.rec->row_ends;
  int64_t *at = h.rec->hidden_end;
  const LpData *d = lp->lpdata;
  bool room = true;
  int64_t work = 0;
  // Rows being restored carry the start of their basic tail bit-inverted;
  // the end of the hidden part waits in hidden_end.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    if (saved[r] < 0 || !disablecore::row_hidden_in_copy(lp, r)) continue;
    const int64_t hi = saved[r];
    // The visible part keeps the entries that are still nonbasic.
    int64_t w = c->row_start[r];
    // A logical that was nonbasic when the row was hidden may have become basic since, and must
    // leave the visible part.
    for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p) {
      if (stat_of(h, c->col[p]) == 1) continue;
      c->col[w] = c->col[p];
      c->val[w] = c->val[p];
      ++w;
    }
    int64_t p = c->row_end[r], t = hi;
    while (p < t) {
      const int32_t j = c->col[p];
      // Counted before the entry is sorted, so excluded and basic columns are included. An entry
      // swapped to the tail is not met again, so none is counted twice.
      if (j < c->model_cols) count_column(j, cols_out, counts, n);
      const int32_t s = stat_of(h, j);
      if (excluded(lp, j)) {
        ++p;
      } else if (s == 1) {
        // The basic entry trades places with the last unsorted one. Position p is not advanced,
        // because it now holds an entry that has not been looked at.
        --t;
        std::swap(c->col[p], c->col[t]);
        std::swap(c->val[p], c->val[t]);
      } else {
        c->col[w] = j;
        // The status sign is applied now, from the current status. The write position w never
        // passes p, so no unread entry is overwritten.
        c->val[w] = s == 2 ? -c->val[p] : c->val[p];
        ++w;
        ++p;
      }
    }
    work += hi - c->row_start[r];
    c->row_end[r] = w;
    // From here on the positions from w up to t are free, and t also limits how far logicals may
    // be appended.
    saved[r] = ~t;
    at[r] = hi;
  }
  auto marked = [&](int32_t r) { return r >= 0 && r < c->rows && saved[r] < 0; };
  auto present = [&](int32_t r, int32_t j) {
    for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p)
      if (c->col[p] == j) return true;
    return false;
  };
  auto append = [&](int32_t r, int32_t j, double v) {
    // A logical visible throughout is already in the row and must not appear twice; one that was
    // basic when the row was hidden was not stored and is added here.
    if (present(r, j)) return;
    // The row is full when it reaches the basic tail; going on would overwrite a basic entry.
    if (c->row_end[r] >= ~saved[r]) {
      room = false;
      return;
    }
    c->col[c->row_end[r]] = j;
    c->val[c->row_end[r]] = v;
    ++c->row_end[r];
  };
  // Nonbasic logicals of the rows are visible once.
  for (int32_t j = d->cols; j < d->icols_art; ++j) {
    const int32_t s = stat_of(h, j);
    if (s == 1) continue;
    if (j < d->wcols) {
      const int64_t e = d->matbeg[j];
      if (marked(d->matind[e]) && !excluded(lp, j))
        append(d->matind[e], j, s == 2 ? -d->matval[e] : d->matval[e]);
    } else {
      const int32_t r = d->slack_rows[j - d->wcols];
      if (marked(r)) append(r, j, d->slack_coef[j - d->wcols]);
    }
  }
  // The basic entries follow the visible part; the saved end closes them.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    if (saved[r] >= 0) continue;
    const int64_t t = ~saved[r], hi = at[r];
    int64_t w = c->row_end[r];
    // The tail moves towards the front or stays put, so copying in increasing order reads each
    // entry before it is overwritten.
    for (int64_t p = t; p < hi; ++p, ++w) {
      c->col[w] = c->col[p];
      c->val[w] = c->val[p];
    }
    saved[r] = w;
    at[r] = -1;
  }
  charge(clock, 3 * work + int64_t(d->icols_art - d->cols) + 4 * int64_t(count));
  return room;
}

}  // namespace

// Makes hidden rows visible again and returns how many distinct model columns they touch, with the
// columns in cols_out and the entries per column in counts.
int32_t price_rowcopy_restore_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows,
                                   int32_t *cols_out, int32_t *counts) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->rowwise == nullptr || !lp->rowwise->valid ||
      count <= 0 || rows == nullptr || cols_out == nullptr || counts == nullptr)
    return 0;
  DisableList *rec = lp->lpdata->disable;
  if (rec == nullptr || rec->row_ends == nullptr) return 0;
  RowwiseMatrix *c = lp->rowwise;
  const HideView h{c, rec, lp->solution != nullptr ? lp->solution->icol : nullptr};
  DetClock *clock = pricecore::clock_of(env);
  int32_t n = 0;
  if (c->kind == 1) {
    int64_t work = 0;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t r = rows[k];
      if (!disablecore::row_hidden_in_copy(lp, r)) continue;
      // For kind 1 the saved end brings the whole row back. Entries were only swapped inside it,
      // so a logical moved to the front stays there.
      c->row_end[r] = rec->row_ends[r];
      rec->hidden_end[r] = -1;
      for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p)
        if (c->col[p] < c->model_cols) count_column(c->col[p], cols_out, counts, &n);
      work += c->row_end[r] - c->row_start[r];
    }
    charge(clock, 3 * work + 4 * int64_t(count));
    return n;
  }
  // If the copy cannot be extended or a row has no room, the whole copy is rebuilt; columns
  // counted up to then are still reported.
  if (price_rowcopy_cover_columns(env, lp) != 0 ||
      !restore_nonbasic(h, lp, count, rows, cols_out, counts, &n, clock))
    disablecore::rebuild_copy(env, lp);
  return n;
}
