// Disabling and enabling rows of the disable record, taking disabled rows
// out of a running basis, and the values of disabled rows' logicals.
//
// Every step that can fail (room in the row list, the saved block, the
// row-copy cache, the basis position map) runs before the first change, so
// a failed call leaves the record, the matrix and the right-hand sides as
// they were.
#include <cmath>
#include <cstring>
#include <utility>

#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/disable_core.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/faclink_pricing.h"

using namespace disablecore;
using pricecore::alloc_of;
using pricecore::clock_of;

namespace {

int check_rows(const ZLVLP *lp, int32_t count, const int32_t *rows) {
  if (count < 0) return 1003;
  if (count > 0 && rows == nullptr) return 1004;
  const int32_t m = lp->lpdata->rows;
  for (int32_t k = 0; k < count; ++k)
    if (rows[k] < 0 || rows[k] >= m) return 1200;
  return 0;
}

bool has_head(const ZLVLP *lp) {
  return lp->solution != nullptr && solution_head(lp->solution) != nullptr;
}

// The record of the problem, created when missing. 0 or 1001.
int ensure_record(ZLVENV *env, ZLVLP *lp, DisableList **out) {
  LpData *d = lp->lpdata;
  if (d->disable == nullptr) {
    DisableList *rec = nullptr;
    if (disable_create(env, lp, &rec) != 0) return 1001;
    d->disable = rec;
    faclink_pricing_register();
  }
  *out = d->disable;
  return 0;
}

// Whether the layout is hidden under an activation (rows must be hidden
// as they are disabled).
bool hiding(const DisableList *rec) { return rec->refcount > 0 && rec->hidden; }

// Fills the row work array with the basis position of every row whose
// logical is basic, -1 for the other rows.
void fill_logical_positions(const ZLVLP *lp, DisableList *rec) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows < rec->row_room ? d->rows : rec->row_room;
  for (int32_t i = 0; i < m; ++i) rec->work[i] = -1;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t j = head[p];
    if (!is_logical(d, j)) continue;
    const int32_t r = logical_row(d, j);
    if (r >= 0 && r < m) rec->work[r] = p;
  }
}

// Entries of the hidden part of every column that belong to rows the
// record has enabled go back in front of the hidden part; added[j] (when
// given) gets the number of entries column j took back.
void bring_back_entries(ZLVENV *env, ZLVLP *lp, DisableList *rec, int32_t *added) {
  LpData *d = lp->lpdata;
  int64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    int64_t p = d->matend[j];
    const int64_t was = p;
    const int64_t e = rec->full_end[j];
    for (int64_t k = p; k < e; ++k) {
      if (is_disabled(rec, d->matind[k])) continue;
      std::swap(d->matind[k], d->matind[p]);
      std::swap(d->matval[k], d->matval[p]);
      ++p;
    }
    work += e - d->matend[j];
    d->matend[j] = p;
    d->matcnt[j] = int32_t(p - d->matbeg[j]);
    if (added != nullptr) added[j] = int32_t(p - was);
  }
  detmt_charge(env, uint64_t(3 * work + d->cols));
}

}  // namespace

// ---- Disabling rows -------------------------------------------------------------------------

int disable_add_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  int st = check_rows(lp, count, rows);
  if (st != 0 || count == 0) return st;
  LpData *d = lp->lpdata;
  DisableList *rec = nullptr;
  if (ensure_record(env, lp, &rec) != 0) return 1001;
  // Everything that can fail comes first.
  if (rec->row_room < d->rows && disable_resize_rows(env, lp) != 0) return 1001;
  rec = d->disable;
  if (rec == nullptr) return 1001;
  if (grow_list(env, rec, int64_t(rec->count) + count, false) != 0) return 1001;
  const bool active = hiding(rec);
  if (active) {
    if (ensure_saved_block(env, lp, rec) != 0) return 1001;
    if (has_head(lp)) {
      st = build_basis_position_map(env, lp);
      if (st != 0) return st;
      // A disabled row keeps a basic logical while the layout is hidden.
      fill_logical_positions(lp, rec);
      for (int32_t k = 0; k < count; ++k)
        if (!is_disabled(rec, rows[k]) && rec->work[rows[k]] < 0) return 1251;
    }
    if (lp->rowwise != nullptr && lp->rowwise->valid && disable_alloc_cache(env, lp) != 0)
      return 1001;
  }
  // Append the rows not yet disabled.
  const int32_t first = rec->count;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    if (rec->position[r] >= 0) continue;
    rec->position[r] = rec->count;
    rec->rows[rec->count++] = r;
  }
  const int32_t added = rec->count - first;
  if (added == 0) return 0;
  if (lp->basis != nullptr && lp->basis->rstat != nullptr)
    for (int32_t k = first; k < rec->count; ++k) lp->basis->rstat[rec->rows[k]] = 1;
  if (rec->refcount == 0) {
    // Derived data goes; the next activation hides the rows.
    disable_reset_saved(env, lp);
    freezer_invalidate(env, lp, 68);
    return 0;
  }
  if (!active) return 0;  // the next activation hides them with the others
  const int32_t *added_rows = rec->rows + first;
  zero_rows(lp, rec, first, rec->count);
  disable_partition_columns(env, lp, rec);
  // The cache was allocated above: the copy fails only when it must be
  // rebuilt (from the shortened columns) and the build fails. The rows then
  // stay disabled: taken out of the list again, their entries would stay
  // behind the shortened column ends while the engines count them enabled.
  st = price_rowcopy_hide_rows(env, lp, added, added_rows);
  disable_drop_basic_rows(env, lp, added, added_rows);
  invalidate_factor(lp);
  return st;
}

// An empty or absent list disables nothing.
int disable_add_row_array(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows) {
  if (rows == nullptr && count >= 0) return 0;
  return disable_add_rows(env, lp, count, rows);
}

int disable_add_list(ZLVENV *env, ZLVLP *lp, const DisableRowList *list) {
  if (list == nullptr) return 0;
  return disable_add_row_array(env, lp, list->count, list->rows);
}

int disable_rows_at_positions(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *positions) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (count < 0) return 1003;
  if (count == 0) return 0;
  if (positions == nullptr) return 1004;
  if (!has_head(lp)) return 1217;
  const LpData *d = lp->lpdata;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t k = 0; k < count; ++k) {
    if (positions[k] < 0 || positions[k] >= d->rows) return 1200;
    if (!is_logical(d, head[positions[k]])) return 1251;
  }
  Allocator *a = alloc_of(env);
  int32_t *rows = load_alloc<int32_t>(a, count);
  if (rows == nullptr) return 1001;
  for (int32_t k = 0; k < count; ++k) rows[k] = logical_row(d, head[positions[k]]);
  const int st = disable_add_rows(env, lp, count, rows);
  zlvsys_free(a, &rows);
  return st;
}

void disable_drop_basic_rows(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || count <= 0 || rows == nullptr || !has_head(lp)) return;
  LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  double *xb = solution_basicval(s);
  double *cb = solution_basiccost(s);
  double *dj = solution_redcost(s);
  const int32_t *stat = solution_colstat(s);
  const double sense = double(d->objsen);
  DualSimplexWork *w = lp->dual;
  fill_logical_positions(lp, rec);
  const int32_t *pos = build_position_map(lp);
  int64_t work = int64_t(d->rows);
  int32_t excluded = -1;  // columns out of the copy, listed on first need
  for (int32_t k = 0; k < count; ++k) {
    const int32_t r = rows[k];
    if (r < 0 || r >= d->rows || r >= rec->row_room) continue;
    const int32_t p = rec->work[r];
    if (p < 0) continue;
    if (xb != nullptr) xb[p] = 0.0;
    double c = 0.0;
    if (cb != nullptr) {
      c = cb[p] * sense;
      cb[p] = 0.0;
    }
    // A cost of the logical moves onto the row's columns; the costs being
    // moved are the dual's working costs (the model's objective stays).
    if (c == 0.0 || w == nullptr || w->cost == nullptr || !rec->hidden) continue;
    const int32_t q = head[p];
    w->cost[q] = 0.0;
    c *= logical_coef(d, q);
    auto fold = [&](int32_t j, double a) {
      w->cost[j] -= a * c;
      if (stat != nullptr && stat[j] == 1) {
        if (pos != nullptr && cb != nullptr && pos[j] >= 0) cb[pos[j]] = w->cost[j] * sense;
      } else if (dj != nullptr) {
        dj[j] += (stat != nullptr && stat[j] == 2 ? 1.0 : -1.0) * a * c * sense;
      }
    };
    const RowwiseMatrix *rc = lp->rowwise;
    if (rc != nullptr && rc->block_count == 1 && row_hidden_in_copy(lp, r) && rec->col_list != nullptr &&
        rec->col_room >= d->cols) {
      // The row's entries in the row-wise copy, as hidden there: a full copy
      // keeps them in place, unsigned; a nonbasic copy keeps the model
      // columns' entries, unsigned, behind the visible logicals.
      const int64_t from = rc->kind == 1 ? rc->row_start[r] : rec->hidden_end[r];
      const int64_t to = rec->row_ends[r];
      for (int64_t e = from; e < to; ++e)
        if (rc->col[e] >= 0 && rc->col[e] < d->cols) fold(rc->col[e], rc->val[e]);
      work += to - from;
      // Columns taken out of the run are not in the copy: their hidden
      // parts are searched (listed once per call in the column scratch).
      if (excluded < 0) {
        excluded = 0;
        for (int32_t j = 0; j < d->cols; ++j)
          if (pricecore::mark(lp, j) == kPriceMarkExcluded) rec->col_list[excluded++] = j;
        work += d->cols;
      }
      for (int32_t t = 0; t < excluded; ++t) {
        const int32_t j = rec->col_list[t];
        for (int64_t e = d->matend[j]; e < rec->full_end[j]; ++e)
          if (d->matind[e] == r) fold(j, d->matval[e]);
        work += rec->full_end[j] - d->matend[j];
      }
      continue;
    }
    // Without the row in the copy: the hidden part of every column.
    for (int32_t j = 0; j < d->cols; ++j) {
      for (int64_t e = d->matend[j]; e < rec->full_end[j]; ++e)
        if (d->matind[e] == r) fold(j, d->matval[e]);
      work += rec->full_end[j] - d->matend[j];
    }
  }
  detmt_charge(env, uint64_t(2 * work + count));
}

// ---- Enabling rows ------------------------------------------------------------------------

int disable_enable_rows_at_positions(ZLVENV *env, ZLVLP *lp, int32_t count,
                                     const int32_t *positions, const double *slack) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (count < 0) return 1003;
  DisableList *rec = record_of(lp);
  if (count == 0 || rec == nullptr) return 0;
  if (positions == nullptr) return 1004;
  if (!has_head(lp)) return 1217;
  LpData *d = lp->lpdata;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t k = 0; k < count; ++k)
    if (positions[k] < 0 || positions[k] >= d->rows) return 1200;
  // Take the rows out of the list (the last entry fills the gap).
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = head[positions[k]];
    if (!is_logical(d, j)) continue;
    const int32_t r = logical_row(d, j);
    if (!is_disabled(rec, r)) continue;
    const int32_t at = rec->position[r];
    const int32_t last = rec->rows[rec->count - 1];
    rec->rows[at] = last;
    rec->position[last] = at;
    rec->position[r] = -1;
    --rec->count;
    rec->work[n++] = r;
  }
  // Outside an activation the derived data goes.
  if (n == 0) return 0;
  if (rec->refcount == 0) {
    disable_reset_saved(env, lp);
    freezer_invalidate(env, lp, 69);
    return 0;
  }
  if (!rec->hidden) return 0;  // the layout is full already
  // True right-hand sides.
  for (int32_t k = 0; k < n; ++k) {
    const int32_t r = rec->work[k];
    d->rhs[r] = rec->saved_rhs[r];
    if (d->rngval != nullptr) d->rngval[r] = rec->saved_rng[r];
  }
  // The columns take the rows' entries back. Every column's hidden part
  // is walked, so fixed columns left out of the copy come back too. While
  // rows stay disabled, a valid factor takes the rows in place: the rows'
  // logicals are basic, so the new entries extend U. Without room, or with
  // every row back, the factor is rebuilt below.
  Allocator *a = alloc_of(env);
  const bool in_run = lp->dual != nullptr && lp->primal == nullptr && lp->simplex != nullptr &&
                      lp->simplex->drow != nullptr;
  if (rec->count > 0) {
    int32_t *added = nullptr;
    if (in_run && lp->factor != nullptr && lp->factor->valid && lp->factor->m == d->rows)
      added = load_alloc<int32_t>(a, d->cols > 0 ? d->cols : 1);
    bring_back_entries(env, lp, rec, added);
    if (added != nullptr) {
      lu_visit(lp->factor, [&]<class R, class I>() {
        ftsolve_extend_for_rows<R, I>(env, lp, n, rec->work, added);
      });
      zlvsys_free(a, &added);
    } else {
      invalidate_factor(lp);
    }
  } else {
    std::memcpy(d->matend, rec->full_end, sizeof(int64_t) * size_t(d->wcols));
    std::memcpy(d->matcnt, rec->full_cnt, sizeof(int32_t) * size_t(d->wcols));
    invalidate_factor(lp);
  }
  // The rows back into the row-wise copy; a copy that did not hold some of
  // them is rebuilt from the columns.
  bool copy_ok = lp->rowwise == nullptr || !lp->rowwise->valid;
  if (!copy_ok) {
    copy_ok = true;
    for (int32_t k = 0; k < n && copy_ok; ++k) copy_ok = row_hidden_in_copy(lp, rec->work[k]);
  }
  const int32_t listed =
      price_rowcopy_restore_rows(env, lp, n, rec->work, rec->col_list, rec->col_counter);
  const int copy_st = copy_ok ? 0 : rebuild_copy(env, lp);
  // Counters are zero between uses.
  for (int32_t k = 0; k < listed; ++k) rec->col_counter[rec->col_list[k]] = 0;
  if (copy_st != 0) return copy_st;
  // Inside a dual run: refactorise when the factor did not take the rows,
  // then recompute the nonbasic right-hand side (the rows' true right-hand
  // sides are back) and solve for the basic values. They are solved also
  // when the factor took the rows in place, rather than giving the rows'
  // logicals the caller's values: those are computed from the structural
  // basic values as the run holds them, which can be far from a fresh
  // solve (on netlib models by up to 1e6, and the runs took many more
  // iterations), and the rows' entries of the right-hand side vector were
  // cleared while the rows were hidden.
  SimplexWork *sw = lp->simplex;
  DetClock *clock = clock_of(env);
  if (in_run) {
    const bool kept = lp->factor != nullptr && lp->factor->valid;
    if (!kept) {
      const int st = dualopt_refactor(env, lp);
      if (st != 0) return st;
    }
    if (lp->dual->phase == 1)
      doptutil_nonbasic_rhs(lp, sw->drow, clock);
    else
      poptutil_nonbasic_rhs(lp, sw->drow, clock);
    baseupd_solve_basic_values(lp, sw->drow, clock);
    if (kept) {
      // The rows' logicals have new values: their pricing entries follow.
      sdsprice_refresh_norms(env, lp, count, positions);
      dprice_update_rows(env, lp->dual, lp, count, positions);
      return 0;
    }
  } else if (slack != nullptr) {
    // Without a run to refactorise, the logicals take the caller's values.
    double *xb = solution_basicval(lp->solution);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t j = head[positions[k]];
      if (xb != nullptr && is_logical(d, j)) xb[positions[k]] = slack[logical_row(d, j)];
    }
  }
  sdsprice_refresh_norms(env, lp, count, positions);
  return 0;
}

// ---- Values of disabled rows -----------------------------------------------------------------

namespace {

bool can_evaluate(const ZLVLP *lp) {
  return lp->simplex != nullptr && lp->simplex->drow != nullptr && has_head(lp) &&
         lp->factor != nullptr;
}

bool dual_phase1(const ZLVLP *lp) {
  return lp->dual != nullptr && lp->primal == nullptr && lp->dual->phase == 1 &&
         lp->dual->box_value != nullptr;
}

}  // namespace

void disable_row_activities(ZLVENV *env, ZLVLP *lp, double *out) {
  DisableList *rec = record_of(lp);
  if (rec == nullptr || out == nullptr || !ouris_is_problem(lp) || !can_evaluate(lp)) return;
  LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  const int32_t *stat = solution_colstat(s);
  const bool phase1 = dual_phase1(lp);
  for (int32_t k = 0; k < rec->count; ++k) out[rec->rows[k]] = lp->simplex->drow[rec->rows[k]];
  int64_t work = 0;
  if (rec->hidden && rec->count > 0) {
    auto subtract = [&](int32_t j, double v) {
      for (int64_t e = d->matend[j]; e < rec->full_end[j]; ++e) {
        const int32_t r = d->matind[e];
        if (is_disabled(rec, r)) out[r] -= d->matval[e] * v;
      }
      work += rec->full_end[j] - d->matend[j];
    };
    for (int32_t j = 0; j < d->cols; ++j) {
      double v = 0.0;
      if (phase1) {
        v = lp->dual->box_value[j];
      } else if (stat[j] == 0) {
        v = d->lb[j];
      } else if (stat[j] == 2) {
        v = d->ub[j];
      }
      if (v != 0.0) subtract(j, v);
    }
    if (!phase1) {
      // Basic structural columns at their basic values.
      for (int32_t p = 0; p < d->rows; ++p)
        if (head[p] >= 0 && head[p] < d->cols && xb[p] != 0.0) subtract(head[p], xb[p]);
      const IndexValueList *pl = &s->plist;
      for (int32_t k = 0; k < pl->count && pl->index != nullptr; ++k) {
        const int32_t j = pl->index[k];
        if (j >= 0 && j < d->cols && stat[j] == 3 && pl->value[k] != 0.0) subtract(j, pl->value[k]);
      }
    }
  }
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t j = head[p];
    if (!is_logical(d, j)) continue;
    const int32_t r = logical_row(d, j);
    if (r < 0 || r >= d->rows) continue;
    if (!is_disabled(rec, r)) {
      out[r] = xb[p];
      continue;
    }
    const double c = logical_coef(d, j);
    const double f = j < d->wcols ? 1.0 / c : c;
    const double base = (phase1 || !rec->hidden) ? 0.0 : rec->saved_rhs[r];
    out[r] = f * (base + out[r]);
  }
  detmt_charge(env, uint64_t(2 * work + 2 * d->rows + d->cols));
}

namespace {

// Dot product of row r with x over its model-column entries while the row
// is disabled: through the row-wise copy when it hides the row, otherwise
// over the hidden parts of the columns.
double disabled_row_dot(ZLVLP *lp, const DisableList *rec, int32_t r, const double *x,
                        double *max_abs, int64_t *work) {
  const LpData *d = lp->lpdata;
  double s = 0.0, mx = 0.0;
  auto take = [&](double a, double v) {
    s += a * v;
    if (std::fabs(a) > mx) mx = std::fabs(a);
  };
  const RowwiseMatrix *c = lp->rowwise;
  if (row_hidden_in_copy(lp, r) && c->block_count == 1) {
    // Kind 1 keeps the row in place behind its slack; kind 0 keeps the
    // model entries (plain values) behind the visible part.
    const int64_t from = c->kind == 1 ? c->row_start[r] : c->row_end[r];
    for (int64_t p = from; p < rec->row_ends[r]; ++p)
      if (c->col[p] < d->cols) take(c->val[p], x[c->col[p]]);
    *work += rec->row_ends[r] - from;
  } else if (rec->hidden) {
    for (int32_t j = 0; j < d->cols; ++j) {
      for (int64_t e = d->matend[j]; e < rec->full_end[j]; ++e)
        if (d->matind[e] == r) take(d->matval[e], x[j]);
      *work += rec->full_end[j] - d->matend[j];
    }
  } else {
    for (int32_t j = 0; j < d->cols; ++j) {
      for (int64_t e = d->matbeg[j]; e < d->matbeg[j] + d->matcnt[j]; ++e)
        if (d->matind[e] == r) take(d->matval[e], x[j]);
      *work += d->matcnt[j];
    }
  }
  if (max_abs != nullptr) *max_abs = mx;
  return s;
}

}  // namespace

double disable_row_slack_value(ZLVENV *env, ZLVLP *lp, int32_t logical, const double *x,
                               double *max_abs) {
  if (max_abs != nullptr) *max_abs = 0.0;
  DisableList *rec = record_of(lp);
  if (rec == nullptr || x == nullptr || !ouris_is_problem(lp) || !can_evaluate(lp)) return 0.0;
  const LpData *d = lp->lpdata;
  if (!is_logical(d, logical)) return 0.0;
  const int32_t r = logical_row(d, logical);
  if (r < 0 || r >= d->rows) return 0.0;
  int64_t work = 0;
  const double dot = disabled_row_dot(lp, rec, r, x, max_abs, &work);
  detmt_charge(env, uint64_t(2 * work + 8));
  const double c = logical_coef(d, logical);
  if (dual_phase1(lp)) return -dot / c;
  const double b = rec->hidden && is_disabled(rec, r) ? rec->saved_rhs[r] : d->rhs[r];
  return (b - dot) / c;
}
