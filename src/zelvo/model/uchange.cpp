// Adding rows and columns (in place when the model's arrays have room and
// nothing is pending, through the change cache otherwise), merging pending
// matrix entries into the column-wise matrix, copying a whole LP, and the
// tail truncation that undoes a failed addition.
#include "zelvo/model/uchange.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

// Functions reached through a table of pointers. It has to be set before an addition runs, because
// the bodies below call through it directly.
const UchangeLink *uchange_link = nullptr;

namespace {

// Stored bounds are clamped to this size: an upper bound of 1e30 is held as 1e20.
constexpr double kInf = 1e20;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// The data check governs the values given; senses and column types are
// checked always, since an undefined one would reach the optimisers.
bool datacheck(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

void charge(ZLVENV *env, uint64_t work) {
  if (env) detmt_charge(env, work);
}

// Entry checks of every change body: environment, problem, single problem.
int check_lp(ZLVENV *env, ZLVLP *lp) {
  int s = api_check_env_lp(env, lp);
  if (s) return s;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  return 0;
}

ChangeCache *cache_of(ZLVLP *lp) { return lp->lpdata->cache; }
// A missing cache counts as stale. The in-place paths require this to be true, since rows or
// columns appended to the model while others are pending would take the indices already promised
// to the pending ones.
bool cache_stale(ZLVLP *lp) { return !cache_of(lp) || cache_of(lp)->stale; }

// Counts including the items pending in the cache.
int32_t num_rows(ZLVLP *lp) {
  const ChangeCache *c = cache_of(lp);
  // Counts in a stale cache are left out. With 10 rows in the model and 3 pending the result is
  // 13, which is also the index the next new row gets.
  return lp->lpdata->rows + (c && !c->stale ? c->nrows : 0);
}
int32_t num_cols(ZLVLP *lp) {
  const ChangeCache *c = cache_of(lp);
  return lp->lpdata->cols + (c && !c->stale ? c->ncols : 0);
}

// Worked out from begin and count because matend may be absent.
int64_t col_end(const LpData *d, int32_t j) { return d->matbeg[j] + d->matcnt[j]; }
// The end of the last working column stands for the end of all used entry storage. That holds as
// long as columns lie in storage in index order, which the insertions below preserve.
int64_t last_end(const LpData *d) { return d->wcols > 0 ? col_end(d, d->wcols - 1) : 0; }

bool any_name(const char *const *names, int64_t count) {
  return uchange_link->oddutil_any_nonzero(reinterpret_cast<const void *const *>(names), count);
}

// Sense whose slack is activity - rhs (for a ranged row, activity = rhs + slack).
bool slack_is_surplus(char sense) { return sense == 'G' || sense == 'R'; }

// The active factors take precedence over the plain ones; the result is null when the model has
// neither.
const double *col_factors(const LpData *d) {
  return d->act_colscale ? d->act_colscale : d->colscale;
}
const double *row_factors(const LpData *d) {
  return d->act_rowscale ? d->act_rowscale : d->rowscale;
}

// Prints the message of code for the caller's array position pos on the
// error channel and returns the code negated, so the frame does not print it
// again.
int report_at(ZLVENV *env, int code, int64_t pos) {
  if (const char *fmt = error_format(env, code))
    message_printf(env, env_error_channel(env), fmt, static_cast<long long>(pos));
  return -code;
}

int index_code(char kind) { return kind == 'c' ? 1201 : 1203; }

// Begins ascending within [0, nzcnt] and indices inside [0, bound): the
// layout the insertions rely on, checked whatever the data-check setting.
// Index messages name the offending index, the others its position.
int check_vectors(ZLVENV *env, char kind, int32_t bound, int32_t count, int64_t nzcnt,
                  const int64_t *beg, const int32_t *ind) {
  if (nzcnt == 0 || !beg) return 0;
  // Starting prev at 0 also rejects a negative first begin. With begins 0, 3, 2 the third fails,
  // since 2 < 3, and position 2 is reported.
  int64_t prev = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (beg[k] < prev) return report_at(env, 1226, k);
    if (beg[k] > nzcnt) return 1200;
    prev = beg[k];
  }
  // Entries in front of the first begin belong to no vector. The insertions skip them as well, so
  // they are not checked.
  int64_t from = count > 0 ? beg[0] : 0;
  for (int64_t k = from; k < nzcnt; ++k)
    if (ind[k] < 0 || ind[k] >= bound) return report_at(env, index_code(kind), ind[k]);
  return 0;
}

// State of the cache before an addition, restored when the addition fails.
struct CacheMark {
  int32_t stale;
  int32_t ncols, nrows;
  int32_t colnames, rownames;
  int32_t form, first_vec, vecs_so_far, nvec;
  int64_t nzcnt;
};

CacheMark mark_cache(ZLVLP *lp) {
  // Without a cache the mark is all zero.
  CacheMark m{};
  const ChangeCache *c = cache_of(lp);
  if (!c) return m;
  m.stale = c->stale;
  // Counts of a stale cache are recorded as zero, so that roll_back, which compares against them,
  // drops whatever the call put into the revived cache.
  m.ncols = c->stale ? 0 : c->ncols;
  m.nrows = c->stale ? 0 : c->nrows;
  m.colnames = c->colnames ? nameset_count(c->colnames) : 0;
  m.rownames = c->rownames ? nameset_count(c->rownames) : 0;
  m.form = c->form;
  m.first_vec = c->first_vec;
  m.vecs_so_far = c->vecs_so_far;
  m.nvec = c->nvec;
  m.nzcnt = c->stale ? 0 : c->nzcnt;
  return m;
}

// Undoes a failed addition: items this call left in the cache are dropped
// and rows and columns it brought into the model are truncated again. With
// keep_cols the call's new columns stay, pending or in the model: they
// carry no entries once the rows are gone.
void roll_back(ZLVENV *env, ZLVLP *lp, const CacheMark &m, int32_t rows0, int32_t cols0,
               bool keep_cols = false) {
  ChangeCache *c = cache_of(lp);
  // Three places are undone independently: pending columns, pending rows and pending entries. A
  // count at or below its mark is left alone, which covers the case where a synchronisation has
  // already emptied the cache.
  if (c && !c->stale) {
    if (c->ncols > m.ncols && !keep_cols) {
      c->ncols = m.ncols;
      if (c->colnames) nameset_truncate(c->colnames, m.colnames);
    }
    if (c->nrows > m.nrows) {
      c->nrows = m.nrows;
      if (c->rownames) nameset_truncate(c->rownames, m.rownames);
    }
    if (c->nzcnt > m.nzcnt) {
      c->nzcnt = m.nzcnt;
      // Within the same storage form the vector counters go back to their marked values. When the
      // call itself gave an empty cache a vector form, the form is reset to none instead, with
      // first_vec at -1.
      if (c->form == m.form) {
        c->nvec = m.nvec;
        c->vecs_so_far = m.vecs_so_far;
        c->first_vec = m.first_vec;
      } else if (m.form == CACHE_FORM_NONE && c->form != CACHE_FORM_TRIPLETS) {
        c->form = CACHE_FORM_NONE;
        c->nvec = 0;
        c->vecs_so_far = 0;
        c->first_vec = -1;
      }
    }
    // A cache that was stale before the call and holds nothing now is cleared; pending qcnt items
    // prevent that.
    if (m.stale && c->ncols == 0 && c->nrows == 0 && c->nzcnt == 0 && c->qcnt == 0)
      cache_clear(env, c);
  }
  LpData *d = lp->lpdata;
  // rows0 and cols0 include what was pending before the call. If 10 model rows, 3 pending ones and
  // 2 new ones were all synchronised, the model has 15 rows and is cut to 13, so the earlier
  // pending rows survive.
  if (d->rows > rows0) uchange_truncate_rows(env, lp, rows0);
  if (d->cols > cols0 && !keep_cols) uchange_truncate_cols(env, lp, cols0);
}

// Drops built range columns back to pending (they are rebuilt at the next
// synchronisation) and marks the slack section stale.
void drop_range_columns(ZLVLP *lp, int32_t extra) {
  LpData *d = lp->lpdata;
  load_drop_internal_columns(lp, extra);
  // Brought level with icols, because the column additions take the larger of the two as the old
  // column total.
  d->icols_art = d->icols;
}

void set_col_status(BasisRecord *b, int32_t j, double lb, double ub) {
  // A finite lower bound wins, then a finite upper bound, and otherwise the column is free: bounds
  // -1e20 and 5 give 2, bounds -1e20 and 1e20 give 3. The limit of 1e17 lies below the stored
  // infinity of 1e20, so large bounds count as infinite too.
  b->cstat[j] = lb > -1e17 ? 0 : ub < 1e17 ? 2 : 3;
}

// Whether the simplex solution can take ccnt more columns in place: its
// per-column arrays and its superbasic index range were sized for the
// column capacity and row count of its solve.
bool solution_has_room(ZLVLP *lp, int32_t ccnt) {
  const SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  // With no solution statuses there is nothing that could run out of room.
  if (s == nullptr || s->icol == nullptr) return true;
  // Summed in 64 bits, since a column total near the int32 limit plus ccnt would overflow.
  const int64_t need = int64_t(std::max(d->icols_art, d->icols)) + ccnt;
  if (s->plist.count > 0 && need > s->plist.capacity) return false;
  // With 10 rows and a column capacity of 50 the limit is 80: from 75 columns, 5 more fit and 6 do
  // not.
  return need <= 3 * int64_t(d->rows) + d->colcap;
}

// Called when column types are present, so the class becomes a mixed-integer one even if the types
// are all 'C'.
void update_probtype_for_types(ZLVLP *lp) {
  if (ouris_is_qp(lp))
    lp->probtype = ZLV_PROB_MIQP;
  else if (ouris_is_qcp(lp))
    lp->probtype = ZLV_PROB_MIQCP;
  else
    lp->probtype = ZLV_PROB_MILP;
}

int warn_presolved(ZLVENV *env, const char *what) {
  message_printf(env, env_warning_channel(env), "Warning: Adding %s to the presolved model fails.\n",
                 what);
  return 0;
}

}  // namespace

// ---- Rollback -------------------------------------------------------------------

int uchange_truncate_rows(ZLVENV *env, ZLVLP *lp, int32_t keep) {
  LpData *d = lp->lpdata;
  // Nothing to cut; a negative keep is ignored in the same way.
  if (keep < 0 || keep >= d->rows) return 0;
  // Disabled rows: full column layout back, truncated rows out of the list.
  load_link_disable_rows_deleted(env, lp, keep, d->rows - 1);
  // Range columns belong to particular rows, some of which are about to go. With them dropped, the
  // loop below over the structural columns reaches the remaining entries.
  if (d->wcols > d->cols) drop_range_columns(lp, 0);
  for (int32_t j = 0; j < d->cols; ++j) {
    // Surviving entries slide down within their own column while its begin stays put, so the freed
    // space becomes gap behind the column. With keep 3, row indices 0, 4, 2 become 0, 2 and the
    // count falls from 3 to 2.
    int64_t b = d->matbeg[j], out = b;
    for (int64_t k = b; k < b + d->matcnt[j]; ++k) {
      if (d->matind[k] >= keep) continue;
      d->matind[out] = d->matind[k];
      d->matval[out++] = d->matval[k];
    }
    d->matcnt[j] = static_cast<int32_t>(out - b);
    if (d->matend) d->matend[j] = out;
  }
  if (d->rownames && nameset_count(d->rownames) > keep) nameset_truncate(d->rownames, keep);
  d->rows = keep;
  // The reserve is counted afresh from the kept rows: one working column and one entry are held
  // back per range row.
  int32_t ranged = 0;
  for (int32_t i = 0; i < keep; ++i) ranged += d->sense[i] == 'R';
  d->reserve_cols = d->rngval ? ranged : 0;
  load_invalidate_slack_list(lp);
  freezer_invalidate(env, lp, 23);
  return load_link_disable_rows_resized(env, lp);
}

int uchange_truncate_cols(ZLVENV *env, ZLVLP *lp, int32_t keep) {
  LpData *d = lp->lpdata;
  if (keep < 0 || keep >= d->cols) return 0;
  if (d->wcols > d->cols) drop_range_columns(lp, 0);
  // Has to run before d->cols is lowered, since the loop takes the old count as its end.
  if (d->ctype)
    for (int32_t j = keep; j < d->cols; ++j) d->nonc_count -= d->ctype[j] != 'C';
  if (d->colnames && nameset_count(d->colnames) > keep) nameset_truncate(d->colnames, keep);
  int32_t removed = d->cols - keep;
  d->cols = keep;
  // The matrix arrays need no work. The removed columns were the last in storage, so lowering
  // wcols pulls last_end back and their entries become free space.
  d->wcols = keep;
  d->icols -= removed;
  d->icols_art = d->icols;
  load_invalidate_slack_list(lp);
  freezer_invalidate(env, lp, 33);
  load_update_probtype(lp);
  return 0;
}

// ---- Adding rows -------------------------------------------------------------------

bool uchange_rows_fit(ZLVLP *lp, int32_t rcnt, int64_t nzcnt, const char *sense,
                      const int64_t *rmatbeg, const int32_t *rmatind, DetClock *clock) {
  LpData *d = lp->lpdata;
  if (!cache_stale(lp)) return false;
  int32_t ranged = 0;
  if (sense)
    for (int32_t i = 0; i < rcnt; ++i) ranged += sense[i] == 'R';
  // Range rows that bring entries go through the cache. Without entries they may be added in
  // place, provided their range columns fit below.
  if (ranged > 0 && nzcnt > 0) return false;
  // Written as a subtraction because d->rows + rcnt could overflow int32.
  if (d->rowcap - rcnt < d->rows) return false;
  // Every range row, new or already reserved, will need one working column and one matrix entry,
  // so this number is held back from both capacities.
  int64_t pending = static_cast<int64_t>(ranged) + d->reserve_cols;
  if (d->colcap - pending < d->wcols) return false;
  bool fit = true;
  int64_t from = nzcnt > 0 && rmatbeg ? rmatbeg[0] : nzcnt;
  // New entries counted into the columns for the test, then taken out again.
  for (int64_t k = from; k < nzcnt; ++k) ++d->matcnt[rmatind[k]];
  if (nzcnt > from) {
    auto fits = [&](int32_t j) {
      // A column with its new entries must end at or before the begin of the next one. With begin
      // 10, count 4 and the next begin at 16, two more entries fit and a third does not. The last
      // working column has no successor and is measured against nzcap below.
      return j + 1 >= d->wcols || col_end(d, j) <= d->matbeg[j + 1];
    };
    // One row touches few columns, so just those are tested. For several rows the structural
    // columns are scanned once.
    if (rcnt == 1) {
      for (int64_t k = from; k < nzcnt && fit; ++k) fit = fits(rmatind[k]);
    } else {
      // With range columns behind them, the last structural column has a successor as well and
      // joins the test.
      int32_t upto = d->wcols > d->cols ? d->cols : d->cols - 1;
      for (int32_t j = 0; j < upto && fit; ++j) fit = fits(j);
    }
  }
  if (fit && d->wcols > 0) fit = d->nzcap - pending >= last_end(d);
  // Runs whatever the outcome. The loops above end early through fit and do not return, since
  // matcnt must be back at its true values before anyone reads it.
  for (int64_t k = from; k < nzcnt; ++k) --d->matcnt[rmatind[k]];
  if (clock) detclock_charge(clock, static_cast<uint64_t>(2 * (nzcnt - from) + d->cols));
  return fit;
}

int uchange_appendrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, const double *rhs,
                       const char *sense, const double *rngval, const char *const *rowname,
                       int direct) {
  LpData *d = lp->lpdata;
  if (rcnt <= 0) return 0;
  // New entries go into columns with their full extents.
  load_link_index_list_reset(env, lp);
  // Once the model has a name set, unnamed rows must enter it too, so that names and rows stay
  // equal in number.
  bool names = any_name(rowname, rcnt) || d->rownames;
  int32_t ranged = 0;
  if (sense)
    for (int32_t i = 0; i < rcnt; ++i) ranged += sense[i] == 'R';
  // Noted before the reservation, which can create these arrays. Afterwards it could no longer be
  // told which ones belong to this call.
  const bool had_names = d->rownames != nullptr, had_rng = d->rngval != nullptr;
  // Arrays created for this call are dropped again when it fails.
  auto undo = [&](int status) {
    if (!had_names) nameset_free(alloc_of(env), &d->rownames);
    if (!had_rng) zlvsys_free(alloc_of(env), &d->rngval);
    return status;
  };
  int s = uchange_link->oddutil_reserve_for_add(env, lp, 0, rcnt, ranged, 0, 0, names, 0);
  if (s) return undo(s);
  if (names) {
    if (!d->rownames && (s = load_rownames_set(env, lp))) return undo(s);
    int32_t before = nameset_count(d->rownames);
    s = nameset_add(alloc_of(env), d->rownames, rcnt, any_name(rowname, rcnt) ? rowname : nullptr);
    if (s) {
      nameset_truncate(d->rownames, before);
      return undo(s);
    }
  }
  int32_t r0 = d->rows;
  for (int32_t i = 0; i < rcnt; ++i) {
    d->rhs[r0 + i] = rhs ? rhs[i] : 0.0;
    d->sense[r0 + i] = sense ? sense[i] : 'E';
    // Rows that are not ranged still get a defined 0 when the model keeps range values.
    if (d->rngval) d->rngval[r0 + i] = ranged > 0 && rngval ? rngval[i] : 0.0;
  }
  if (load_has_scale_factors(lp)) {
    for (int32_t i = 0; i < rcnt; ++i) d->rowscale[r0 + i] = 1.0;
    if (d->act_rowscale && d->act_rowscale != d->rowscale)
      for (int32_t i = 0; i < rcnt; ++i) d->act_rowscale[r0 + i] = 1.0;
  }
  // The new rows' slacks join the starting basis as basic (status 1), so it gains one basic
  // variable per row and stays square. Their duals start at 0.
  if (BasisRecord *b = lp->basis) {
    for (int32_t i = 0; i < rcnt; ++i) {
      int32_t r = r0 + i;
      if (b->rstat) b->rstat[r] = 1;
      // The slack for a zero activity: rhs 4 gives 4 for an 'L' row and -4 for a 'G' row. The
      // activity of the actual x is added later, by add_rows or uchange_newrow_slacks.
      if (b->x && b->rowval) b->rowval[r] = slack_is_surplus(d->sense[r]) ? -d->rhs[r] : d->rhs[r];
      if (b->pcnorm && b->prnorm) b->prnorm[r] = 2.0;
      if (b->pi) b->pi[r] = 0.0;
      if (b->aux[2]) static_cast<double *>(b->aux[2])[r] = 0.0;  // no crossover indicator
    }
  }
  // From here the rows count as part of the model. A later error is returned without undo, and the
  // additions in this file take the rows out again through roll_back.
  d->rows += rcnt;
  charge(env, static_cast<uint64_t>(rcnt) * 6);

  // Three ways to bring the columns behind the structural ones up to date: rebuild when range
  // columns are involved, extend a finished slack list in place, or mark the list stale.
  if (ranged > 0 || (!direct && d->wcols + d->reserve_cols > d->cols)) {
    drop_range_columns(lp, ranged);
    s = load_build_column_ends(env, lp);
    if (s) return s;
  } else if (d->slacks_built && d->reserve_cols == 0) {
    d->icols_art = d->icols;
    for (int32_t i = r0; i < d->rows; ++i) {
      // 'E' rows get no entry in the slack list. Range rows cannot occur here, since ranged is 0
      // in this branch.
      if (d->sense[i] != 'L' && d->sense[i] != 'G') continue;
      int32_t at = d->icols - d->wcols;
      d->slack_rows[at] = i;
      // The coefficient turns the row into an equation: activity + slack = rhs for 'L', activity -
      // slack = rhs for 'G'.
      d->slack_coef[at] = d->sense[i] == 'L' ? 1.0 : -1.0;
      ++d->icols;
    }
    d->icols_art = d->icols;
  } else {
    load_invalidate_slack_list(lp);
  }
  return load_link_disable_rows_resized(env, lp);
}

int uchange_insert_rowvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t rcnt,
                              int64_t nzcnt, const int64_t *rmatbeg, const int32_t *rmatind,
                              const double *rmatval, int direct) {
  LpData *d = lp->lpdata;
  if (rcnt <= 0 || nzcnt <= 0 || !rmatbeg) return 0;
  const bool scaled = ouris_is_scaled(lp);
  const double *cs = col_factors(d);
  int64_t from = rmatbeg[0];
  // With direct set, the caller has already found through uchange_rows_fit that the gaps are wide
  // enough. Otherwise the columns are spread out first, each with room for its new entries.
  if (!direct) {
    Allocator *a = alloc_of(env);
    auto *add = static_cast<int64_t *>(
        zlvsys_calloc(a, static_cast<size_t>(d->wcols) + 1, sizeof(int64_t)));
    auto *nbeg = static_cast<int64_t *>(
        zlvsys_malloc(a, (static_cast<size_t>(d->wcols) + 1) * sizeof(int64_t)));
    if (!add || !nbeg) {
      zlvsys_free(a, &add);
      zlvsys_free(a, &nbeg);
      return 1001;
    }
    // add[j] is the number of new entries for column j. Exact zeros are counted too although they
    // are skipped later, so the room is an upper bound.
    for (int64_t k = from; k < nzcnt; ++k) ++add[rmatind[k]];
    int64_t nz = nzcnt - from;
    int s = 0;
    if (d->nzcap - (nz + d->reserve_cols) < last_end(d))
      s = uchange_link->oddutil_reserve_for_add(env, lp, 0, 0, 0, nz, 0, 0, 0);
    if (s) {
      zlvsys_free(a, &add);
      zlvsys_free(a, &nbeg);
      return s;
    }
    // Packing the columns first puts the free space in one block at the end. Their begins are then
    // the lowest possible, so the new begins cannot lie below them.
    uchange_link->oddutil_compact_columns(d, nullptr);
    // What remains after the new entries and the range reserve is shared out as equal gaps, so
    // later rows may fit in place. With capacity 100, 60 entries used, 10 new ones and no reserve,
    // 30 slots are free; 10 columns get (30 - 1) / 10 = 2 each.
    int64_t free_slots = d->nzcap - last_end(d) - (nz + d->reserve_cols);
    int64_t gap = d->cols > 0 ? std::max<int64_t>(0, (free_slots - 1) / d->cols) : 0;
    int64_t pos = 0;
    for (int32_t j = 0; j < d->wcols; ++j) {
      nbeg[j] = pos;
      pos += d->matcnt[j] + add[j] + (j < d->cols ? gap : 0);
    }
    // Columns move up, so the last one goes first; in ascending order a column would overwrite its
    // successor before that had moved.
    for (int32_t j = d->wcols - 1; j >= 0; --j) {
      if (nbeg[j] == d->matbeg[j]) continue;
      std::memmove(d->matind + nbeg[j], d->matind + d->matbeg[j],
                   static_cast<size_t>(d->matcnt[j]) * sizeof(int32_t));
      std::memmove(d->matval + nbeg[j], d->matval + d->matbeg[j],
                   static_cast<size_t>(d->matcnt[j]) * sizeof(double));
      d->matbeg[j] = nbeg[j];
    }
    if (d->matend)
      for (int32_t j = 0; j < d->wcols; ++j) d->matend[j] = col_end(d, j);
    zlvsys_free(a, &add);
    zlvsys_free(a, &nbeg);
    charge(env, static_cast<uint64_t>(3 * last_end(d) + d->wcols));
  }
  for (int32_t i = 0; i < rcnt; ++i) {
    int64_t end = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
    for (int64_t k = rmatbeg[i]; k < end; ++k) {
      int32_t j = rmatind[k];
      double v = rmatval[k];
      // New rows have row factor 1, so the column factor alone brings the value into the stored
      // form.
      if (scaled && cs) v /= cs[j];
      if (v == 0.0) continue;
      // The end is read anew for each entry because the count grows below: a second entry for
      // column j lands right behind the first.
      int64_t p = col_end(d, j);
      d->matind[p] = first + i;
      d->matval[p] = v;
      ++d->matcnt[j];
      if (d->matend) d->matend[j] = p + 1;
    }
  }
  charge(env, static_cast<uint64_t>(4 * (nzcnt - from)));
  return 0;
}

void uchange_newrow_slacks(ZLVENV *env, ZLVLP *lp, int32_t first) {
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  // Meaningful only for a start with both x and row values. rowval must still hold the
  // zero-activity slack that uchange_appendrows wrote.
  if (!b || !b->x || !b->rowval) return;
  for (int32_t j = 0; j < d->cols; ++j) {
    double x = b->x[j];
    // A zero start value adds nothing to any activity, so its column is skipped.
    if (x == 0.0) continue;
    for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k) {
      int32_t i = d->matind[k];
      if (i < first) continue;
      double ax = d->matval[k] * x;
      // For an 'L' row with rhs 10, entry 2 and x 3, rowval goes from 10 to 10 - 6 = 4. A 'G' row
      // goes from -10 to -4.
      b->rowval[i] += slack_is_surplus(d->sense[i]) ? ax : -ax;
    }
  }
  charge(env, static_cast<uint64_t>(last_end(d)));
}

int uchange_newrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, const double *rhs, const char *sense,
                    const double *rngval, const char *const *rowname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (rcnt < 0) return 1003;
  if (rcnt == 0) return 0;
  if ((s = zlvcheck_senses(env, rcnt, sense))) return s;
  if (datacheck(env)) {
    if ((s = zlvcheck_range_values(env, rcnt, sense, rngval))) return s;
    if ((s = zlvcheck_finite(env, rcnt, rhs))) return s;
  }
  // Placed after the argument checks, so a rejected call is not noted as a change.
  load_link_note_change(env, lp, 1);
  int32_t rows0 = num_rows(lp), cols0 = num_cols(lp);
  CacheMark mark = mark_cache(lp);
  // With no entries to place, only the row capacity and the room for range columns decide.
  if (uchange_rows_fit(lp, rcnt, 0, sense, nullptr, nullptr, nullptr)) {
    freezer_invalidate(env, lp, 19);
    s = uchange_appendrows(env, lp, rcnt, rhs, sense, rngval, rowname, 1);
  } else {
    freezer_invalidate(env, lp, 19);
    s = cache_newrows(env, lp, rcnt, rhs, sense, rngval, rowname);
    // The rows may stay pending after a successful call; they move into the model here if the
    // cache asks for it.
    if (!s && cache_flush_needed(cache_of(lp))) s = cache_sync_lp(env, lp);
  }
  if (s) roll_back(env, lp, mark, rows0, cols0);
  return s;
}

namespace {
int add_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
             const double *rhs, const char *sense, const int64_t *rmatbeg,
             const int32_t *rmatind, const double *rmatval, const char *const *colname,
             const char *const *rowname);
}  // namespace

int uchange_addrows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                    const double *rhs, const char *sense, const int64_t *rmatbeg,
                    const int32_t *rmatind, const double *rmatval, const char *const *colname,
                    const char *const *rowname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (ccnt < 0 || rcnt < 0 || nzcnt < 0) return 1003;
  if (nzcnt > 0 && (!rmatbeg || !rmatind || !rmatval)) return 1004;
  // With no rows nothing is done, and the ccnt columns are not added either.
  if (rcnt == 0) return 0;
  // Entries may refer to columns that are pending or new in this call. With 5 columns and ccnt 2,
  // indices 0 to 6 are valid.
  const int32_t cols0 = num_cols(lp);
  if (static_cast<int64_t>(cols0) + ccnt > INT32_MAX) return 1012;
  if ((s = zlvcheck_senses(env, rcnt, sense))) return s;
  if (datacheck(env)) {
    if ((s = zlvcheck_finite(env, rcnt, rhs))) return s;
    if (nzcnt > 0 &&
        (s = zlvcheck_sparse_matrix(env, 'c', cols0 + ccnt, rcnt, nzcnt, rmatbeg, rmatind,
                                    rmatval)))
      return s;
  }
  if ((s = check_vectors(env, 'c', cols0 + ccnt, rcnt, nzcnt, rmatbeg, rmatind))) return s;
  load_link_note_change(env, lp, 1);
  if ((s = load_link_presolve_add_rows(env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                                       rmatval, rowname)))
    return s;
  // The presolve hook has run by now and had the chance to end the call. The result of the main
  // addition is handed to the finishing step, whose status the caller gets.
  s = add_rows(env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval, colname, rowname);
  return load_link_presolve_change_finish(env, lp, s);
}

namespace {

int add_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
             const double *rhs, const char *sense, const int64_t *rmatbeg,
             const int32_t *rmatind, const double *rmatval, const char *const *colname,
             const char *const *rowname) {
  int s = 0;
  int32_t cols0 = num_cols(lp), rows0 = num_rows(lp);
  CacheMark mark = mark_cache(lp);
  LpData *d = lp->lpdata;
  bool cols_added = false;
  // New columns rule out the in-place path: the fit test indexes matcnt by the entries' columns,
  // which must exist in the model.
  if (ccnt == 0 && uchange_rows_fit(lp, rcnt, nzcnt, sense, rmatbeg, rmatind, nullptr)) {
    freezer_invalidate(env, lp, 19);
    int32_t r0 = d->rows;
    s = uchange_appendrows(env, lp, rcnt, rhs, sense, nullptr, rowname, 1);
    if (!s) s = uchange_insert_rowvectors(env, lp, r0, rcnt, nzcnt, rmatbeg, rmatind, rmatval, 1);
    BasisRecord *b = lp->basis;
    // Completes the slacks that uchange_appendrows set for zero activity. The activity is summed
    // from the caller's row vectors, which avoids the scan of the whole matrix that
    // uchange_newrow_slacks makes.
    if (!s && nzcnt > 0 && b && b->x && b->rowval) {
      // The start values keep the form the model is held in: a scaled x
      // meets the entries as they were stored (the new rows' factor is 1).
      const double *cs = ouris_is_scaled(lp) ? col_factors(d) : nullptr;
      for (int32_t i = 0; i < rcnt; ++i) {
        int64_t end = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
        double act = 0.0;
        for (int64_t k = rmatbeg[i]; k < end; ++k)
          act += (cs ? rmatval[k] / cs[rmatind[k]] : rmatval[k]) * b->x[rmatind[k]];
        b->rowval[r0 + i] += slack_is_surplus(d->sense[r0 + i]) ? act : -act;
      }
    }
  } else {
    freezer_invalidate(env, lp, 19);
    // The columns go in before the row vectors, whose entries may refer to them. Null data gives
    // them the default objective and bounds.
    s = cache_newcols(env, lp, ccnt, nullptr, nullptr, nullptr, nullptr, colname);
    cols_added = s == 0;
    if (!s) s = cache_newrows(env, lp, rcnt, rhs, sense, nullptr, rowname);
    // rows0 counts the rows pending before the call, so it is the index of the first new row.
    if (!s) s = cache_add_rowvectors(env, lp, rows0, rcnt, nzcnt, rmatbeg, rmatind, rmatval);
    if (!s && cache_flush_needed(cache_of(lp))) s = cache_sync_lp(env, lp);
  }
  // A failure takes back the new rows; the new columns, once added, stay.
  if (s) roll_back(env, lp, mark, rows0, cols0, cols_added);
  return s;
}

}  // namespace

int uchange_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt, const double *rhs,
                       const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                       const double *rmatval, const char *const *rowname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (rcnt < 0 || nzcnt < 0) return 1003;
  if (rcnt == 0) return 0;
  if (nzcnt > 0 && (!rmatbeg || !rmatind || !rmatval)) return 1004;
  if ((s = zlvcheck_senses(env, rcnt, sense))) return s;
  // The checks of an addition, before any row is rewritten or added: the
  // rows are added one at a time below, so a later bad row would otherwise
  // leave the earlier ones in the problem.
  const int32_t cols = num_cols(lp);
  if (datacheck(env)) {
    if ((s = zlvcheck_finite(env, rcnt, rhs))) return s;
    if (nzcnt > 0 &&
        (s = zlvcheck_sparse_matrix(env, 'c', cols, rcnt, nzcnt, rmatbeg, rmatind, rmatval)))
      return s;
  }
  if ((s = check_vectors(env, 'c', cols, rcnt, nzcnt, rmatbeg, rmatind))) return s;
  load_link_note_change(env, lp, 1);
  // Each row rewritten over the columns presolve keeps (the rest moves into
  // its right-hand side), then added alone, which carries it into the
  // presolved problem.
  if (lp->presolve != nullptr)
    return load_link_presolve_preaddrows(env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                                         rmatval, rowname);
  // Without a presolved problem the call warns, frees the presolve data and goes on as an ordinary
  // addition of rows.
  warn_presolved(env, "rows");
  load_link_presolve_free(env, lp);
  return uchange_addrows(env, lp, 0, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval, nullptr,
                         rowname);
}

// ---- Adding columns ---------------------------------------------------------------

int uchange_appendcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, const double *obj,
                       const double *lb, const double *ub, const char *xctype,
                       const char *const *colname) {
  LpData *d = lp->lpdata;
  if (ccnt <= 0) return 0;
  // New columns go behind columns with their full extents.
  load_link_index_list_reset(env, lp);
  // Range columns occupy the positions right behind the structural ones, which the new columns are
  // about to take.
  if (d->wcols > d->cols) drop_range_columns(lp, 0);
  bool names = any_name(colname, ccnt) || d->colnames;
  const bool had_names = d->colnames != nullptr, had_types = d->ctype != nullptr;
  // A pending renumbering of the general constraints' column references is
  // applied with every append, also one that fails.
  auto sync_gc = [&] {
    if (d->gconstr != nullptr && constraints_link != nullptr)
      constraints_link->mipbblin_sync_colmap(env, lp);
  };
  // Arrays created for this call are dropped again when it fails.
  auto undo = [&](int status) {
    if (!had_names) nameset_free(alloc_of(env), &d->colnames);
    if (!had_types) zlvsys_free(alloc_of(env), &d->ctype);
    sync_gc();
    return status;
  };
  int s = uchange_link->oddutil_reserve_for_add(env, lp, ccnt, 0, 0, 0, names, 0, xctype != nullptr);
  if (s) return undo(s);
  if (names) {
    if (!d->colnames && (s = load_colnames_set(env, lp))) return undo(s);
    int32_t before = nameset_count(d->colnames);
    s = nameset_add(alloc_of(env), d->colnames, ccnt, any_name(colname, ccnt) ? colname : nullptr);
    if (s) {
      nameset_truncate(d->colnames, before);
      return undo(s);
    }
  }
  int32_t c0 = d->cols;
  // The new columns are empty and all begin where the last structural column ends, which keeps the
  // begins in order until entries are inserted.
  int64_t start = c0 > 0 ? col_end(d, c0 - 1) : 0;
  for (int32_t k = 0; k < ccnt; ++k) {
    int32_t j = c0 + k;
    d->matbeg[j] = start;
    d->matcnt[j] = 0;
    d->obj[j] = obj ? obj[k] : 0.0;
    d->lb[j] = lb ? std::max(lb[k], -kInf) : 0.0;
    // With no upper bounds given, a binary column gets 1 and the others infinity. A given bound is
    // used as it is apart from the clamp, also for a binary.
    d->ub[j] = ub ? std::min(ub[k], kInf) : (xctype && xctype[k] == 'B') ? 1.0 : kInf;
  }
  if (xctype) {
    for (int32_t k = 0; k < ccnt; ++k) {
      d->ctype[c0 + k] = xctype[k];
      d->nonc_count += xctype[k] != 'C';
    }
    update_probtype_for_types(lp);
  } else if (d->ctype) {
    // The model has types but the call gives none, so the new columns are continuous and
    // nonc_count stays as it is.
    std::memset(d->ctype + c0, 'C', static_cast<size_t>(ccnt));
    update_probtype_for_types(lp);
  }
  if (ouris_has_qpdata(lp)) load_link_q_add_columns(lp, c0 + ccnt, detmt_env_clock(env));
  if (load_has_scale_factors(lp)) {
    // With factor 1 the new objective and bounds can be stored as given, even while the model is
    // held scaled.
    for (int32_t k = 0; k < ccnt; ++k) d->colscale[c0 + k] = 1.0;
    if (d->act_colscale && d->act_colscale != d->colscale)
      for (int32_t k = 0; k < ccnt; ++k) d->act_colscale[c0 + k] = 1.0;
  }
  if (BasisRecord *b = lp->basis) {
    for (int32_t k = 0; k < ccnt; ++k) {
      int32_t j = c0 + k;
      if (b->cstat) set_col_status(b, j, d->lb[j], d->ub[j]);
      if (b->x) b->x[j] = 0.0;
      for (int t = 0; t < 2; ++t)
        if (b->aux[t]) static_cast<double *>(b->aux[t])[j] = 0.0;  // no crossover indicators
      // The reduced cost before any matrix entry is known; uchange_newcol_redcosts subtracts the
      // dual part once the entries are in.
      if (b->dj) b->dj[j] = d->obj[j] * d->objsen;
    }
  }
  // The counts rise after the arrays are filled, so an error return above leaves the column count
  // unchanged.
  d->cols += ccnt;
  d->wcols += ccnt;
  d->icols += ccnt;
  d->icols_art = d->icols;
  drop_range_columns(lp, 0);
  if (d->matend)
    for (int32_t k = 0; k < ccnt; ++k) d->matend[c0 + k] = start;
  charge(env, static_cast<uint64_t>(ccnt) * 8);
  sync_gc();
  return 0;
}

int uchange_insert_colvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t ccnt,
                              int64_t nzcnt, const int64_t *cmatbeg, const int32_t *cmatind,
                              const double *cmatval) {
  LpData *d = lp->lpdata;
  if (ccnt <= 0 || nzcnt <= 0 || !cmatbeg) return 0;
  int64_t from = cmatbeg[0];
  int64_t nz = nzcnt - from;
  if (nz <= 0) return 0;
  int s = uchange_link->oddutil_reserve_for_add(env, lp, 0, 0, 0, nz, 0, 0, 0);
  if (s) return s;
  // Working columns behind the structural ones move out of the way.
  for (int32_t j = d->wcols - 1; j >= d->cols; --j) {
    std::memmove(d->matind + d->matbeg[j] + nz, d->matind + d->matbeg[j],
                 static_cast<size_t>(d->matcnt[j]) * sizeof(int32_t));
    std::memmove(d->matval + d->matbeg[j] + nz, d->matval + d->matbeg[j],
                 static_cast<size_t>(d->matcnt[j]) * sizeof(double));
    d->matbeg[j] += nz;
    if (d->matend) d->matend[j] = col_end(d, j);
  }
  const bool scaled = ouris_is_scaled(lp);
  const double *rs = row_factors(d);
  // Columns from first on must be empty on entry: their begins are rewritten, and entries are
  // written from the end of column first - 1 without keeping what follows.
  int64_t pos = first > 0 ? col_end(d, first - 1) : 0;
  for (int32_t k = 0; k < ccnt; ++k) {
    int32_t j = first + k;
    d->matbeg[j] = pos;
    int64_t end = k + 1 < ccnt ? cmatbeg[k + 1] : nzcnt;
    for (int64_t e = cmatbeg[k]; e < end; ++e) {
      double v = cmatval[e];
      // New columns have column factor 1, so only the row factor is divided out.
      if (scaled && rs) v /= rs[cmatind[e]];
      if (v == 0.0) continue;
      d->matind[pos] = cmatind[e];
      d->matval[pos++] = v;
    }
    d->matcnt[j] = static_cast<int32_t>(pos - d->matbeg[j]);
    if (d->matend) d->matend[j] = pos;
  }
  // Columns behind the inserted ones hold no entries yet. Their begins move to the new end so that
  // the order of begins stays intact.
  for (int32_t j = first + ccnt; j < d->cols; ++j) {
    d->matbeg[j] = pos;
    d->matcnt[j] = 0;
    if (d->matend) d->matend[j] = pos;
  }
  charge(env, static_cast<uint64_t>(4 * nz + ccnt));
  return 0;
}

void uchange_shift_solution_cols(ZLVLP *lp, int32_t first, int32_t old_total, int32_t ccnt,
                                 const double *lb, const double *ub, DetClock *clock) {
  // Without a simplex solution or factor there is nothing to renumber.
  if (ccnt <= 0 || !(ouris_has_simplex_solution(lp) || ouris_has_factor(lp))) return;
  SolutionRecord *s = lp->solution;
  if (s == nullptr || s->icol == nullptr) return;
  const LpData *d = lp->lpdata;
  // The working, slack and artificial columns behind the structural ones
  // move ccnt places up, with their statuses and reduced costs.
  const int32_t rows = d->rows;
  // Runs downward so that no status is overwritten before it has moved. With first 5, old_total 8
  // and ccnt 2, column 7 goes to 9, 6 to 8 and 5 to 7, leaving 5 and 6 for the new columns.
  for (int32_t k = old_total - 1; k >= first; --k) {
    s->icol[k + ccnt] = s->icol[k];
    if (s->dcol) s->dcol[k + ccnt] = s->dcol[k];
  }
  for (int32_t k = 0; k < ccnt; ++k) {
    const double l = lb ? lb[k] : 0.0, u = ub ? ub[k] : kInf;
    // The same rule as set_col_status, applied to the caller's bounds. Without lower bounds the
    // default is 0, so the column sits at its lower bound. The new columns are nonbasic, and the
    // basis keeps its size.
    s->icol[first + k] = !lb || l > -1e17 ? 0 : ub && u < 1e17 ? 2 : 3;
    if (s->dcol) s->dcol[first + k] = 0.0;
  }
  // Superbasic entries keep their values under the new numbering.
  IndexValueList &pl = s->plist;
  if (pl.index != nullptr)
    for (int32_t t = 0; t < pl.count; ++t)
      if (pl.index[t] >= first) uchange_link->superbas_list_place(&pl, t, pl.index[t] + ccnt);
  if (s->irow != nullptr) {
    // The basis is unchanged, but the basic columns at or above first have new numbers.
    for (int32_t p = 0; p < rows; ++p)
      if (s->irow[p] >= first) s->irow[p] += ccnt;
    // The head's position map, when there is one, follows the head.
    if (int32_t *map = load_link_posmap(lp)) {
      const int32_t total = old_total + ccnt;
      // Rebuilt from the head and not shifted: map is its inverse, giving the row position of a
      // basic column and -1 for a nonbasic one.
      for (int32_t k = 0; k < total; ++k) map[k] = -1;
      for (int32_t p = 0; p < rows; ++p)
        if (s->irow[p] >= 0 && s->irow[p] < total) map[s->irow[p]] = p;
    }
  }
  if (clock) detclock_charge(clock, uint64_t(old_total + ccnt) + 2 * uint64_t(rows) + uint64_t(pl.count));
}

void uchange_newcol_redcosts(ZLVENV *env, ZLVLP *lp, int32_t first) {
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  if (!b || !b->dj || !b->pi) return;
  // Duals, reduced costs and entries are all held in the model's form (scaled
  // while it is held scaled), so their plain product is the dual activity.
  for (int32_t j = first; j < d->cols; ++j) {
    // Relies on dj still holding objective times sense from uchange_appendcols. With cost 5, dual
    // 2 and entry 1.5, dj becomes 5 - 3 = 2. A second run would subtract the dual part twice.
    double sum = 0.0;
    for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k) sum += b->pi[d->matind[k]] * d->matval[k];
    b->dj[j] -= sum;
  }
  charge(env, static_cast<uint64_t>(d->cols - first));
}

namespace {

// Whether ccnt columns with nzcnt entries go straight into the model.
bool cols_fit(ZLVLP *lp, int32_t ccnt, int64_t nzcnt) {
  LpData *d = lp->lpdata;
  if (!cache_stale(lp)) return false;
  // Measured against wcols, so working columns behind the structural ones count as used.
  if (d->colcap - ccnt < d->wcols) return false;
  if (d->wcols != d->cols) return false;
  if (d->cols == 0) return d->nzcap >= nzcnt;
  // The entries reserved for range columns stay free.
  return d->nzcap - nzcnt >= last_end(d) + d->reserve_cols;
}

int check_col_data(ZLVENV *env, int32_t ccnt, const double *obj, const double *lb,
                   const double *ub) {
  int s = zlvcheck_finite(env, ccnt, obj);
  // Bounds may be infinite, so they are checked for NaN alone, while the objective must be finite.
  if (!s) s = zlvcheck_no_nan(env, ccnt, lb);
  if (!s) s = zlvcheck_no_nan(env, ccnt, ub);
  return s;
}

}  // namespace

int uchange_newcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, const double *obj, const double *lb,
                    const double *ub, const char *xctype, const char *const *colname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (ccnt < 0) return 1003;
  if (ccnt == 0) return 0;
  // Column types are checked with data checking off as well: a type other
  // than the five would reach the optimisers unreported.
  if ((s = zlvcheck_ctypes(env, ccnt, xctype))) return s;
  if (datacheck(env) && (s = check_col_data(env, ccnt, obj, lb, ub))) return s;
  int32_t cols0 = num_cols(lp), rows0 = num_rows(lp);
  if (static_cast<int64_t>(cols0) + ccnt > INT32_MAX) return 1012;
  load_link_note_change(env, lp, 3);
  CacheMark mark = mark_cache(lp);
  if (cols_fit(lp, ccnt, 0)) {
    // The code passed depends on whether the arrays of the simplex solution can take the columns;
    // uchange_shift_solution_cols later writes into those same arrays.
    freezer_invalidate(env, lp, solution_has_room(lp, ccnt) ? 30 : 31);
    // Read before the append, which raises icols; the shift needs the old total.
    const int32_t total = std::max(lp->lpdata->icols_art, lp->lpdata->icols);
    s = uchange_appendcols(env, lp, ccnt, obj, lb, ub, xctype, colname);
    if (!s) uchange_shift_solution_cols(lp, cols0, total, ccnt, lb, ub, detmt_env_clock(env));
  } else {
    s = cache_newcols(env, lp, ccnt, obj, lb, ub, xctype, colname);
    // The problem class follows the types at once, even while the columns are still pending.
    if (!s && xctype) update_probtype_for_types(lp);
  }
  if (s) roll_back(env, lp, mark, rows0, cols0);
  return s;
}

namespace {
int add_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
             const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
             const double *lb, const double *ub, const char *const *colname);
}  // namespace

int uchange_addcols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
                    const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
                    const double *lb, const double *ub, const char *const *colname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (ccnt < 0 || nzcnt < 0) return 1003;
  if (ccnt == 0) return 0;
  if (nzcnt > 0 && (!cmatbeg || !cmatind || !cmatval)) return 1004;
  // rows0 includes pending rows, so the new columns may have entries in rows that are not in the
  // model yet.
  int32_t cols0 = num_cols(lp), rows0 = num_rows(lp);
  if (static_cast<int64_t>(cols0) + ccnt > INT32_MAX) return 1012;
  if (datacheck(env)) {
    if ((s = check_col_data(env, ccnt, obj, lb, ub))) return s;
    if (nzcnt > 0 &&
        (s = zlvcheck_sparse_matrix(env, 'r', rows0, ccnt, nzcnt, cmatbeg, cmatind, cmatval)))
      return s;
  }
  if ((s = check_vectors(env, 'r', rows0, ccnt, nzcnt, cmatbeg, cmatind))) return s;
  load_link_note_change(env, lp, 3);
  if ((s = load_link_presolve_add_cols(env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb,
                                       ub, colname)))
    return s;
  s = add_cols(env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub, colname);
  return load_link_presolve_change_finish(env, lp, s);
}

namespace {

int add_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
             const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
             const double *lb, const double *ub, const char *const *colname) {
  int s = 0;
  int32_t cols0 = num_cols(lp), rows0 = num_rows(lp);
  CacheMark mark = mark_cache(lp);
  // Entries in front of the first begin are not inserted and take no room.
  int64_t nz = nzcnt > 0 ? nzcnt - cmatbeg[0] : 0;
  if (cols_fit(lp, ccnt, nz)) {
    LpData *d = lp->lpdata;
    freezer_invalidate(env, lp, solution_has_room(lp, ccnt) ? 30 : 31);
    const int32_t total = std::max(d->icols_art, d->icols), first = d->cols;
    s = uchange_appendcols(env, lp, ccnt, obj, lb, ub, nullptr, colname);
    // The order matters: the columns must exist before entries go in, and the reduced costs at the
    // end read those entries.
    if (!s) s = uchange_insert_colvectors(env, lp, first, ccnt, nzcnt, cmatbeg, cmatind, cmatval);
    if (!s) {
      uchange_shift_solution_cols(lp, first, total, ccnt, lb, ub, detmt_env_clock(env));
      uchange_newcol_redcosts(env, lp, first);
    }
  } else {
    freezer_invalidate(env, lp, 31);
    s = cache_newcols(env, lp, ccnt, obj, lb, ub, nullptr, colname);
    // cols0 is the index of the first new column, counting those pending before the call.
    if (!s) s = cache_add_colvectors(env, lp, cols0, ccnt, nzcnt, cmatbeg, cmatind, cmatval);
    if (!s && cache_flush_needed(cache_of(lp))) s = cache_sync_lp(env, lp);
  }
  if (s) roll_back(env, lp, mark, rows0, cols0);
  return s;
}

}  // namespace

// ---- Merging pending entries ----------------------------------------------------------

int uchange_merge_entries(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *rowind,
                          const int32_t *colind, const double *val) {
  LpData *d = lp->lpdata;
  if (count <= 0) return 0;
  const int32_t n = d->cols, m = d->rows;
  // Checked in full before the model is touched, so a bad index leaves the matrix as it was.
  for (int64_t k = 0; k < count; ++k)
    if (colind[k] < 0 || colind[k] >= n || rowind[k] < 0 || rowind[k] >= m) return 1200;
  Allocator *a = alloc_of(env);
  auto *bstart = static_cast<int64_t *>(zlvsys_calloc(a, static_cast<size_t>(n) + 1, sizeof(int64_t)));
  auto *fill = static_cast<int64_t *>(zlvsys_calloc(a, static_cast<size_t>(n) + 1, sizeof(int64_t)));
  auto *mark = static_cast<int64_t *>(zlvsys_malloc(a, static_cast<size_t>(std::max(m, 1)) * sizeof(int64_t)));
  // slot holds positions in the input arrays, so sorting and dropping entries leaves the caller's
  // data unmoved.
  auto *slot = static_cast<int64_t *>(zlvsys_malloc(a, static_cast<size_t>(count) * sizeof(int64_t)));
  auto free_all = [&] {
    zlvsys_free(a, &bstart);
    zlvsys_free(a, &fill);
    zlvsys_free(a, &mark);
    zlvsys_free(a, &slot);
  };
  if (!bstart || !fill || !mark || !slot) {
    free_all();
    return 1001;
  }
  // Stable bucket sort by column.
  for (int64_t k = 0; k < count; ++k) ++bstart[colind[k] + 1];
  for (int32_t j = 0; j < n; ++j) bstart[j + 1] += bstart[j];
  for (int64_t k = 0; k < count; ++k) {
    int32_t j = colind[k];
    slot[bstart[j] + fill[j]++] = k;
  }
  // Per column: the last value of a repeated row wins, at its first place;
  // exact zeros are dropped. fill[j] becomes the surviving count.
  const bool scaled = ouris_is_scaled(lp);
  const double *rs = row_factors(d);
  const double *cs = col_factors(d);
  // The value as the matrix holds it, divided by both factors while the model is scaled. The zero
  // test and the final write both use it, so they agree on what is kept.
  auto stored = [&](int64_t k) {
    double v = val[k];
    if (scaled && rs && cs) v /= rs[rowind[k]] * cs[colind[k]];
    return v;
  };
  // mark[i] is the slot where row i stands in the current column, or -1.
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  int64_t total = 0;
  for (int32_t j = 0; j < n; ++j) {
    int64_t b = bstart[j], e = bstart[j + 1], out = b;
    for (int64_t p = b; p < e; ++p) {
      int64_t k = slot[p];
      int32_t i = rowind[k];
      if (mark[i] >= 0) {
        // The later value replaces the earlier one and is not added to it: 4 and then 7 for the
        // same place store 7, and 4 and then 0 store nothing.
        slot[mark[i]] = k;
        continue;
      }
      mark[i] = out;
      slot[out++] = k;
    }
    int64_t keep = b;
    for (int64_t p = b; p < out; ++p) {
      // Marks are reset row by row as the survivors are passed, so the next column starts clean
      // without a sweep over all m rows.
      mark[rowind[slot[p]]] = -1;
      if (stored(slot[p]) != 0.0) slot[keep++] = slot[p];
    }
    fill[j] = keep - b;
    total += fill[j];
  }
  charge(env, static_cast<uint64_t>(6 * count + 2 * n));
  // Room in place: each column's gap must hold its new entries.
  bool room = true;
  for (int32_t j = 0; j < n && room; ++j) {
    if (fill[j] == 0) continue;
    // The last working column has no successor; it may grow up to the capacity less the range
    // reserve.
    int64_t limit = j + 1 < d->wcols ? d->matbeg[j + 1] : d->nzcap - d->reserve_cols;
    room = limit - col_end(d, j) >= fill[j];
  }
  // Nothing has been written to the matrix so far, so a failed reservation leaves the model's
  // entries unchanged.
  if (!room) {
    int64_t u = total + d->reserve_cols;
    int s = 0;
    if (d->nzcap - u < last_end(d))
      s = uchange_link->oddutil_reserve_for_add(env, lp, 0, 0, 0, total, 0, 0, 0);
    if (s) {
      free_all();
      return s;
    }
    uchange_link->oddutil_compact_columns(d, nullptr);
    // Lay the columns out again, each with room for its new entries,
    // moving from the last to the first so nothing is overwritten.
    int64_t need = 0;
    for (int32_t j = 0; j < d->wcols; ++j) need += d->matcnt[j] + (j < n ? fill[j] : 0);
    int64_t pos = need;
    for (int32_t j = d->wcols - 1; j >= 0; --j) {
      int64_t len = d->matcnt[j] + (j < n ? fill[j] : 0);
      // Positions are handed out from the far end. Columns of 3 and 2 entries gaining 1 and 2 need
      // 8 slots: the second begins at 4, the first at 0. No gaps remain beyond the new entries.
      pos -= len;
      if (pos != d->matbeg[j]) {
        std::memmove(d->matind + pos, d->matind + d->matbeg[j],
                     static_cast<size_t>(d->matcnt[j]) * sizeof(int32_t));
        std::memmove(d->matval + pos, d->matval + d->matbeg[j],
                     static_cast<size_t>(d->matcnt[j]) * sizeof(double));
        d->matbeg[j] = pos;
      }
      if (d->matend) d->matend[j] = col_end(d, j);
    }
    charge(env, static_cast<uint64_t>(3 * need));
  }
  // New entries go behind the existing ones without looking for the same row there, so the pairs
  // given must be new to the matrix.
  for (int32_t j = 0; j < n; ++j) {
    int64_t p = col_end(d, j);
    for (int64_t q = bstart[j]; q < bstart[j] + fill[j]; ++q) {
      int64_t k = slot[q];
      d->matind[p] = rowind[k];
      d->matval[p++] = stored(k);
    }
    d->matcnt[j] += static_cast<int32_t>(fill[j]);
    if (d->matend) d->matend[j] = p;
  }
  free_all();
  return 0;
}

// ---- Copying a whole LP --------------------------------------------------------------

namespace {

// Layout of a begin-and-count matrix: non-negative begins, counts within
// the row count, columns in order without overlap, row indices in range.
int check_begcnt(ZLVENV *env, int32_t ccnt, int32_t rcnt, const int64_t *matbeg,
                 const int32_t *matcnt, const int32_t *matind) {
  int64_t prev_end = 0;
  for (int32_t j = 0; j < ccnt; ++j) {
    if (matcnt[j] < 0 || matcnt[j] > rcnt) return report_at(env, 1227, j);
    // Rules out overflow of begin plus count, which is formed below and again in uchange_copylp.
    if (matbeg[j] < 0 || matbeg[j] > INT64_MAX - matcnt[j]) return 1200;
    // An empty column takes no storage, so its begin need not be in order.
    if (matcnt[j] == 0) continue;
    // Begins 0 and 2 with counts 3 and 1 overlap: 2 < 3 reports position 1.
    if (matbeg[j] < prev_end) return report_at(env, 1228, j);
    prev_end = matbeg[j] + matcnt[j];
  }
  for (int32_t j = 0; j < ccnt; ++j)
    for (int64_t k = matbeg[j]; k < matbeg[j] + matcnt[j]; ++k)
      if (matind[k] < 0 || matind[k] >= rcnt) return report_at(env, 1203, matind[k]);
  return 0;
}

}  // namespace

int uchange_copylp(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int32_t objsense,
                   const double *obj, const double *rhs, const char *sense,
                   const int64_t *matbeg, const int32_t *matcnt, const int32_t *matind,
                   const double *matval, const double *lb, const double *ub,
                   const double *rngval, const char *const *colname,
                   const char *const *rowname) {
  int s = check_lp(env, lp);
  if (s) return s;
  if (ccnt < 0 || rcnt < 0) return 1003;
  if (rcnt > 0 && (!rhs || !sense)) return 1004;
  if (ccnt > 0 && (!obj || !lb || !ub)) return 1004;
  if (ccnt > 0 && rcnt > 0 && (!matbeg || !matcnt || !matind || !matval)) return 1004;
  // Without rows or without columns there can be no entries, and the matrix arguments are not
  // read.
  bool with_matrix = ccnt > 0 && rcnt > 0;
  if (datacheck(env)) {
    if ((s = zlvcheck_objsen(env, objsense))) return s;
    if ((s = zlvcheck_finite(env, ccnt, obj))) return s;
    if ((s = zlvcheck_finite(env, rcnt, rhs))) return s;
    if ((s = zlvcheck_senses(env, rcnt, sense))) return s;
    if ((s = zlvcheck_range_values(env, rcnt, sense, rngval))) return s;
    if (with_matrix &&
        (s = zlvcheck_matrix_begcnt(env, 'r', rcnt, ccnt, matbeg, matcnt, matind, matval)))
      return s;
    if ((s = zlvcheck_no_nan(env, ccnt, lb))) return s;
    if ((s = zlvcheck_no_nan(env, ccnt, ub))) return s;
  } else if ((s = zlvcheck_senses(env, rcnt, sense))) {
    return s;
  }
  if (with_matrix && (s = check_begcnt(env, ccnt, rcnt, matbeg, matcnt, matind))) return s;

  int32_t ranged = 0;
  for (int32_t i = 0; i < rcnt; ++i) ranged += sense[i] == 'R';
  // A range row needs a working column of its own, so the sum has to fit the index type.
  if (static_cast<int64_t>(ccnt) + ranged > INT32_MAX) return 1001;
  // The highest end and not the sum of counts, because columns keep the caller's begins with their
  // gaps. A last column with begin 10 and count 3 makes this 13.
  int64_t entries = 0;
  if (with_matrix)
    for (int32_t j = 0; j < ccnt; ++j)
      if (matcnt[j] > 0) entries = std::max(entries, matbeg[j] + matcnt[j]);

  LpData *d = lp->lpdata;
  // Node problem classes are kept; any other class is turned into a plain LP before the new data
  // goes in.
  if (lp->probtype != ZLV_PROB_NODELP && lp->probtype != ZLV_PROB_NODEQP &&
      lp->probtype != ZLV_PROB_NODEQCP &&
      (s = uchange_link->mipuchg_chgprobtype(env, lp, ZLV_PROB_LP, 0)))
    return s;
  // The argument checks are complete at this point, since the old model is taken apart from here
  // on.
  freezer_invalidate(env, lp, 18);
  Allocator *a = alloc_of(env);
  nameset_free(a, &d->colnames);
  nameset_free(a, &d->rownames);
  // A new model keeps no secondary objective of the old one.
  load_link_objset_free_secondary(env, lp);
  d->reserve_cols = 0;
  // At least one column, row and entry are asked for, so an empty problem gets arrays too.
  s = uchange_link->oddutil_reserve(env, lp, std::max(ccnt + ranged, 1), std::max(rcnt, 1),
                                    std::max<int64_t>(entries + ranged, 1), 0);
  if (s) return s;
  if (rngval && !d->rngval) {
    d->rngval = static_cast<double *>(
        zlvsys_calloc(a, static_cast<size_t>(std::max(d->rowcap, 1)), sizeof(double)));
    if (!d->rngval) return 1001;
  } else if (!rngval) {
    zlvsys_free(a, &d->rngval);
  }
  auto make_set = [&](NameSet **set, const char *const *names, int32_t n, int32_t cap,
                      int32_t letter) {
    // Estimates the text storage for the names given and for the spare capacity. A given name
    // takes its length plus the terminator, so "ab" counts 3.
    int64_t bytes = 0;
    for (int32_t k = 0; k < n; ++k) bytes += names[k] ? std::strlen(names[k]) + 1 : 16;
    bytes += 19 * static_cast<int64_t>(std::max(cap - n, 0));
    int st = 0;
    *set = nameset_create(a, std::max(cap, 1), std::max<int64_t>(bytes, 1), letter, 0, &st);
    if (!*set) return st ? st : 1001;
    return nameset_add(a, *set, n, names);
  };

  d->objsen = uchange_objsen_value(objsense);
  d->cols = ccnt;
  d->rows = rcnt;
  d->wcols = ccnt;
  d->icols = ccnt;
  d->icols_art = ccnt;
  d->nonc_count = 0;
  d->objoffset = 0.0;
  d->one_a = 1;
  d->one_b = 1;
  for (int32_t i = 0; i < rcnt; ++i) {
    d->rhs[i] = rhs[i];
    d->sense[i] = sense[i];
    if (d->rngval) d->rngval[i] = rngval[i];
  }
  if (rowname && (s = make_set(&d->rownames, rowname, rcnt, d->rowcap, 'c'))) return s;
  int64_t pos = 0;
  for (int32_t j = 0; j < ccnt; ++j) {
    d->obj[j] = obj[j];
    d->lb[j] = std::max(lb[j], -kInf);
    d->ub[j] = std::min(ub[j], kInf);
    if (d->ctype) d->ctype[j] = 'C';
    int32_t n = with_matrix ? matcnt[j] : 0;
    // An empty column starts where the last one ended, whatever start it
    // was given: the range columns go after the last column's entries.
    int64_t b = with_matrix && n > 0 ? matbeg[j] : pos;
    d->matbeg[j] = b;
    int64_t out = b;
    for (int64_t k = b; k < b + n; ++k) {
      // Exact zeros are squeezed out within the column. Values 5, 0, 7 at begin 4 are stored at 4
      // and 5 with count 2, and slot 6 is left as gap.
      if (matval[k] == 0.0) continue;
      d->matind[out] = matind[k];
      d->matval[out++] = matval[k];
    }
    d->matcnt[j] = static_cast<int32_t>(out - b);
    // Taken from the given count and not the kept one, so the end of the caller's block is used
    // even when zeros were dropped.
    pos = b + n;
  }
  charge(env, static_cast<uint64_t>(3 * entries + 4 * ccnt + 2 * rcnt));
  if (colname && (s = make_set(&d->colnames, colname, ccnt, d->colcap, 'x'))) return s;
  if ((s = load_build_column_ends(env, lp))) return s;
  // Range columns are not built here; their number is reserved so that later additions leave room
  // for them.
  d->reserve_cols = d->rngval ? ranged : 0;
  d->wcols = ccnt;
  load_invalidate_slack_list(lp);
  if ((s = cache_create(env, &d->cache, ccnt, rcnt))) return s;
  load_update_probtype(lp);
  // A problem without entries has its simplex arrays released here.
  if (entries == 0) {
    load_prepare_for_change(env, lp);
    load_free_simplex_arrays(env, lp);
  }
  return 0;
}
