// Deletion of rows and columns, by inclusive range or by delete set.
//
// Besides the model arrays, a deletion keeps the basis record (statuses,
// start values, pricing norms) and the names in step; the factor, the
// solution and any presolved form are dropped through the invalidation.
// Column deletions also renumber the special ordered sets, the priority
// order, the protected columns, the general-constraint block, the pool
// filters, the MIP starts and the secondary objectives, and free the user
// cuts and lazy constraints; annotation values follow their rows and columns.
// The reduced indicator set of a presolved problem follows its columns too.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env, ZLVLP *lp) {
  if (env != nullptr) return env->allocator;
  return lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
}

// The reduced indicator set of a presolved problem follows the columns,
// renumbered by newcol: a constraint whose indicator or bounded column goes
// is dropped with its name, the others keep their order, and the bucket
// indexes the set holds are filled again over the ncols columns left
// (in their own arrays, which are large enough).
template <class NewCol>
uint64_t renumber_indicators(ZLVENV *env, ZLVLP *lp, NewCol newcol, int32_t ncols) {
  IndicatorSet *s = lp->lpdata->indset;
  if (s == nullptr) return 0;
  const auto gone = [&](int32_t i) { return newcol(s->indcol[i]) < 0 || newcol(s->lincol[i]) < 0; };
  if (s->names != nullptr)
    for (int32_t i = s->count - 1; i >= 0; --i)
      if (gone(i)) nameset_delete(alloc_of(env, lp), s->names, i);
  int32_t out = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    if (gone(i)) continue;
    s->indcol[out] = newcol(s->indcol[i]);
    s->lincol[out] = newcol(s->lincol[i]);
    s->sense[out] = s->sense[i];
    s->rhs[out] = s->rhs[i];
    s->bigmrow[out] = s->bigmrow[i];
    s->state[out] = s->state[i];
    if (s->settled != nullptr) s->settled[out] = s->settled[i];
    if (s->scale != nullptr) s->scale[out] = s->scale[i];
    ++out;
  }
  const uint64_t work = 4 * uint64_t(s->count);
  s->count = out;
  if (s->byind_beg != nullptr && s->byind_pos != nullptr && s->byind_cols > 0)
    uchange_link->mipivar_bucketindex2(env, s, ncols, 0);
  if (s->bylin_beg != nullptr && s->bylin_pos != nullptr)
    uchange_link->mipivar_bucketindex(env, s, ncols, 0);
  return work;
}

// Column references of the MIP data and the protected list, renumbered by
// newcol (the new index of an old column, -1 when it is deleted): entries
// of deleted columns are dropped, the rest keep their order. A special
// ordered set may become empty and is kept. order() renumbers the MIP
// data's priority order and returns its work.
template <class NewCol, class Order>
uint64_t renumber_column_refs(ZLVLP *lp, NewCol newcol, Order order) {
  uint64_t work = 0;
  if (SosData *r = lp->lpdata->sos) {
    int64_t out = 0, from = 0;
    for (int32_t k = 0; k < r->count; ++k) {
      const int64_t to = r->begins[k + 1];
      r->begins[k] = out;
      for (int64_t t = from; t < to; ++t) {
        const int32_t j = newcol(r->members[t]);
        if (j < 0) continue;
        r->members[out] = j;
        r->weights[out++] = r->weights[t];
      }
      from = to;
    }
    r->begins[r->count] = out;
    work += uint64_t(from) + uint64_t(r->count);
  }
  // The MIP data's priority order, renumbered the same way by its owner.
  work += order();
  if (ProtectedVars *pv = lp->protected_vars) {
    int32_t out = 0;
    for (int32_t t = 0; t < pv->count; ++t) {
      const int32_t j = newcol(pv->index[t]);
      if (j >= 0) pv->index[out++] = j;
    }
    work += uint64_t(pv->count);
    pv->count = out;
  }
  return work;
}

void note_pool_change(ZLVENV *env, ZLVLP *lp, int level) {
  load_link_note_change(env, lp, level);
}

// User cuts and lazy constraints are not renumbered: a row that lost the
// term of a deleted column would be another constraint. Both go, each with
// its warning.
void free_cut_tables(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d->usercuts != nullptr && d->usercuts->count > 0) {
    if (env != nullptr)
      message_printf(env, env_warning_channel(env), "Warning:  User cuts freed during column deletion.\n");
    uchange_link->mipucut_free(env, lp);
  }
  if (d->lazycons != nullptr && d->lazycons->count > 0) {
    if (env != nullptr)
      message_printf(env, env_warning_channel(env),
                     "Warning:  Lazy constraints freed during column deletion.\n");
    uchange_link->miplazy_free(env, lp);
  }
}

template <class T>
void move_down(T *a, int32_t from, int32_t to, int32_t count) {
  if (a != nullptr && count > 0) std::memmove(a + to, a + from, size_t(count) * sizeof(T));
}

template <class T>
void compact(T *a, const int32_t *map, int32_t n) {
  if (a == nullptr) return;
  for (int32_t i = 0; i < n; ++i)
    if (map[i] >= 0) a[map[i]] = a[i];
}

bool all_columns_empty(const LpData *d) {
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->matcnt[j] > 0) return false;
  return true;
}

void release_if_empty(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d->rows == 0 || d->cols == 0 || all_columns_empty(d)) {
    load_prepare_for_change(env, lp);
    load_free_simplex_arrays(env, lp);
  }
}

// Dual pricing norms: a list of (index, norm) pairs, index j >= 0 a column,
// -1-i row i; the record's last word counts them.
template <class Keep>
void filter_dual_norms(BasisRecord *b, Keep keep) {
  if (b == nullptr || b->rowint == nullptr || b->dnorm == nullptr) return;
  int32_t k = 0;
  for (int32_t t = 0; t < b->last_word; ++t) {
    int32_t idx = b->rowint[t];
    if (!keep(idx)) continue;
    b->rowint[k] = idx;
    b->dnorm[k] = b->dnorm[t];
    ++k;
  }
  b->last_word = k;
}

// Row-indexed arrays of the model and of the basis record.
struct RowArrays {
  char *sense;
  double *rhs, *rng, *scale, *slack, *dual, *pnorm;
  double *indicator;  // a barrier run's crossover indicator of the row
  int32_t *stat;
};

RowArrays row_arrays(ZLVLP *lp) {
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  RowArrays r{d->sense, d->rhs, d->rngval, d->rowscale, nullptr, nullptr, nullptr, nullptr, nullptr};
  if (b != nullptr) {
    r.stat = b->rstat;
    r.slack = b->rowval;
    r.dual = b->pi;
    r.pnorm = b->prnorm;
    r.indicator = static_cast<double *>(b->aux[2]);
  }
  return r;
}

// Writes the slack entries of the rows from `first` on after the kept
// entries of earlier rows; the section's validity flag is left alone.
void rebuild_slacks_from(LpData *d, int32_t first) {
  d->icols_art = d->icols;
  if (d->slack_rows == nullptr || d->slack_coef == nullptr) return;
  int32_t nslack = d->icols - d->wcols;
  int32_t k = 0;
  while (k < nslack && d->slack_rows[k] < first) ++k;
  for (int32_t i = first; i < d->rows; ++i) {
    if (d->sense[i] == 'L' || d->sense[i] == 'G') {
      d->slack_rows[k] = i;
      d->slack_coef[k] = d->sense[i] == 'L' ? 1.0 : -1.0;
      ++k;
    }
  }
  d->icols = d->wcols + k;
  d->icols_art = d->icols;
}

// A row deletion frees the row names once no row is left, a column deletion
// the column names; the other kind's set is not theirs to drop.
void free_row_names_if_none(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d->rows <= 0 && d->rownames != nullptr) nameset_free(alloc_of(env, lp), &d->rownames);
}

void free_col_names_if_none(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d->cols <= 0 && d->colnames != nullptr) nameset_free(alloc_of(env, lp), &d->colnames);
}

}  // namespace

// ---- Rows -------------------------------------------------------------------

void uchange_delrows_core(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  // Disabled rows: full column layout back, deleted rows out, the rest renumbered.
  load_link_disable_rows_deleted(env, lp, begin, end);
  freezer_invalidate(env, lp, 23);
  note_pool_change(env, lp, 1);
  if (end < begin) return;
  // The pool stores column values only: deleting rows leaves them as they are.
  LpData *d = lp->lpdata;
  const int32_t n = end - begin + 1;
  uint64_t work = 0;

  filter_dual_norms(lp->basis, [&](int32_t &idx) {
    if (idx >= 0) return true;
    int32_t row = -1 - idx;
    if (row < begin) return true;
    if (row <= end) return false;
    idx += n;  // row - n
    return true;
  });

  if (d->rownames != nullptr) nameset_delrange(alloc_of(env, lp), d->rownames, begin, end);
  annotate_problem_delete_entries(lp, 2, begin, end);
  uchange_link->mipivar_delrows(d->indset, begin, end);

  const int32_t tail = d->rows - end - 1;
  RowArrays r = row_arrays(lp);
  move_down(r.sense, end + 1, begin, tail);
  move_down(r.rhs, end + 1, begin, tail);
  move_down(r.rng, end + 1, begin, tail);
  if (load_has_scale_factors(lp)) move_down(r.scale, end + 1, begin, tail);
  move_down(r.stat, end + 1, begin, tail);
  move_down(r.slack, end + 1, begin, tail);
  move_down(r.dual, end + 1, begin, tail);
  move_down(r.pnorm, end + 1, begin, tail);
  move_down(r.indicator, end + 1, begin, tail);
  work += uint64_t(tail) * 8;

  // Matrix: entries of deleted rows go, later rows move down; each column
  // keeps its start, freed slots stay at its end.
  for (int32_t j = 0; j < d->cols; ++j) {
    int64_t s = d->matbeg[j];
    int64_t e = s + d->matcnt[j];
    int64_t w = s;
    for (int64_t k = s; k < e; ++k) {
      int32_t i = d->matind[k];
      if (i >= begin && i <= end) continue;
      d->matind[w] = i > end ? i - n : i;
      d->matval[w] = d->matval[k];
      ++w;
    }
    work += uint64_t(e - s) * 2;
    d->matcnt[j] = int32_t(w - s);
    if (d->matend != nullptr) d->matend[j] = w;
  }

  d->rows -= n;

  if (d->rngval != nullptr) {
    load_drop_internal_columns(lp, 0);
    load_invalidate_slack_list(lp);
  } else {
    rebuild_slacks_from(d, begin);
  }

  release_if_empty(env, lp);
  free_row_names_if_none(env, lp);
  detmt_charge(env, work + 16);
}

void uchange_delrows_nosync(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  uchange_delrows_core(env, lp, begin, end);
}

int uchange_delrows(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int status = cache_sync_lp(env, lp);
  if (status != 0) return status;
  if (begin < 0 || end >= lp->lpdata->rows) {
    if (end >= begin) return 1200;
  }
  uchange_delrows_core(env, lp, begin, end);
  return 0;
}

int uchange_delsetrows(ZLVENV *env, ZLVLP *lp, int32_t *delstat) {
  int status = cache_sync_lp(env, lp);
  if (status != 0) return status;
  if (delstat == nullptr) return 1004;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  int32_t *map = static_cast<int32_t *>(
      zlvsys_malloc(alloc_of(env, lp), size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  if (map == nullptr) return 1001;

  // Disabled rows: full column layout back, deleted rows out, the rest renumbered.
  load_link_disable_row_set_deleted(env, lp, delstat);
  freezer_invalidate(env, lp, 24);
  note_pool_change(env, lp, 1);

  int32_t kept = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (delstat[i] == 1) {
      delstat[i] = -1;
      map[i] = -1;
    } else {
      delstat[i] = kept;
      map[i] = kept++;
    }
  }

  if (d->rownames != nullptr) nameset_delset(alloc_of(env, lp), d->rownames, delstat);
  annotate_problem_delete_set_entries(lp, 2, delstat);
  uchange_link->mipivar_maprows(d->indset, map);

  filter_dual_norms(lp->basis, [&](int32_t &idx) {
    if (idx >= 0) return true;
    int32_t row = -1 - idx;
    if (row >= m || map[row] < 0) return false;
    idx = -1 - map[row];
    return true;
  });

  RowArrays r = row_arrays(lp);
  compact(r.sense, map, m);
  compact(r.rhs, map, m);
  compact(r.rng, map, m);
  if (load_has_scale_factors(lp)) compact(r.scale, map, m);
  compact(r.stat, map, m);
  compact(r.slack, map, m);
  compact(r.dual, map, m);
  compact(r.pnorm, map, m);
  compact(r.indicator, map, m);
  uint64_t work = uint64_t(m) * 8;

  for (int32_t j = 0; j < d->cols; ++j) {
    int64_t s = d->matbeg[j];
    int64_t e = s + d->matcnt[j];
    int64_t w = s;
    for (int64_t k = s; k < e; ++k) {
      int32_t ni = map[d->matind[k]];
      if (ni < 0) continue;
      d->matind[w] = ni;
      d->matval[w] = d->matval[k];
      ++w;
    }
    work += uint64_t(e - s) * 2;
    d->matcnt[j] = int32_t(w - s);
    if (d->matend != nullptr) d->matend[j] = w;
  }

  d->rows = kept;
  if (d->rngval != nullptr) load_drop_internal_columns(lp, 0);
  load_invalidate_slack_list(lp);

  release_if_empty(env, lp);
  free_row_names_if_none(env, lp);
  zlvsys_free(alloc_of(env, lp), &map);
  detmt_charge(env, work + 16);
  return 0;
}

// ---- Columns ------------------------------------------------------------------

namespace {

// Column-indexed arrays over the structural and range columns.
void shift_column_arrays(LpData *d, bool scaled, int32_t begin, int32_t end) {
  const int32_t tail = d->wcols - end - 1;
  move_down(d->obj, end + 1, begin, tail);
  move_down(d->lb, end + 1, begin, tail);
  move_down(d->ub, end + 1, begin, tail);
  move_down(d->lb2, end + 1, begin, tail);
  move_down(d->ub2, end + 1, begin, tail);
  move_down(d->matbeg, end + 1, begin, tail);
  move_down(d->matend, end + 1, begin, tail);
  move_down(d->matcnt, end + 1, begin, tail);
  move_down(d->ctype, end + 1, begin, tail);
  if (scaled) move_down(d->colscale, end + 1, begin, tail);
}

void compact_column_arrays(LpData *d, bool scaled, const int32_t *map, int32_t count) {
  compact(d->obj, map, count);
  compact(d->lb, map, count);
  compact(d->ub, map, count);
  compact(d->lb2, map, count);
  compact(d->ub2, map, count);
  compact(d->matbeg, map, count);
  compact(d->matend, map, count);
  compact(d->matcnt, map, count);
  compact(d->ctype, map, count);
  if (scaled) compact(d->colscale, map, count);
}

int32_t count_nonc(const LpData *d, const int32_t *map, int32_t begin, int32_t end) {
  if (d->ctype == nullptr) return 0;
  int32_t c = 0;
  for (int32_t j = begin; j <= end; ++j)
    if ((map == nullptr || map[j] < 0) && d->ctype[j] != 'C') ++c;
  return c;
}

}  // namespace

void uchange_delcols_core(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  // Columns move with their full extents (entries of disabled rows included).
  load_link_index_list_reset(env, lp);
  freezer_invalidate(env, lp, 33);
  note_pool_change(env, lp, 1);
  if (end < begin) return;
  free_cut_tables(env, lp);
  // Pool vectors and filters drop the columns while the count is the old one.
  load_link_pool_delete_columns(env, lp, begin, end);
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  const int32_t n = end - begin + 1;
  const int32_t ncols = d->cols;

  filter_dual_norms(b, [&](int32_t &idx) {
    if (idx < 0 || idx < begin) return true;
    if (idx <= end) return false;
    idx -= n;
    return true;
  });

  if (d->colnames != nullptr) nameset_delrange(alloc_of(env, lp), d->colnames, begin, end);
  annotate_problem_delete_entries(lp, 1, begin, end);
  load_link_objset_delete_columns(env, lp, begin, end);

  if (b != nullptr && b->pcnorm != nullptr) {
    int32_t cnt = b->norm_word;
    if (begin < cnt) {
      if (end < cnt) {
        move_down(b->pcnorm, end + 1, begin, cnt - end - 1);
        b->norm_word = cnt - n;
      } else {
        b->norm_word = begin;
      }
    }
  }

  const int32_t nonc = count_nonc(d, nullptr, begin, end);
  shift_column_arrays(d, load_has_scale_factors(lp) != 0, begin, end);
  if (b != nullptr) {
    const int32_t tail = ncols - end - 1;
    move_down(b->cstat, end + 1, begin, tail);
    move_down(b->x, end + 1, begin, tail);
    move_down(b->dj, end + 1, begin, tail);
    // A barrier run's crossover indicators of the columns.
    move_down(static_cast<double *>(b->aux[0]), end + 1, begin, tail);
    move_down(static_cast<double *>(b->aux[1]), end + 1, begin, tail);
  }

  const auto shifted = [&](int32_t j) { return j < begin ? j : j <= end ? -1 : j - n; };
  const auto order = [&] { return load_link_order_delete_columns(lp, begin, end); };
  const uint64_t refs =
      renumber_column_refs(lp, shifted, order) + renumber_indicators(env, lp, shifted, ncols - n);
  load_link_gc_delete_columns(env, lp, begin, end);
  load_link_start_delete_columns(lp, begin, end);
  load_link_q_delete_columns(lp, begin, end, detmt_env_clock(env));
  load_link_qc_delete_columns(env, lp, begin, end);

  d->cols -= n;
  d->wcols -= n;
  d->icols -= n;
  d->icols_art -= n;
  d->nonc_count -= nonc;

  release_if_empty(env, lp);
  free_col_names_if_none(env, lp);
  detmt_charge(env, uint64_t(d->wcols) * 10 + 2 * refs + 16);
}

void uchange_delcols_nosync(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  uchange_delcols_core(env, lp, begin, end);
}

int uchange_delcols(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int status = cache_sync_lp(env, lp);
  if (status != 0) return status;
  if (end >= begin && (begin < 0 || end >= lp->lpdata->cols)) return 1200;
  uchange_delcols_core(env, lp, begin, end);
  return 0;
}

int uchange_delsetcols(ZLVENV *env, ZLVLP *lp, int32_t *delstat) {
  int status = cache_sync_lp(env, lp);
  if (status != 0) return status;
  if (delstat == nullptr) return 1004;
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  const int32_t ncols = d->cols;
  // The map covers the range columns too, which keep their place behind
  // the structural ones.
  const int32_t wcols = d->wcols;
  int32_t *map = static_cast<int32_t *>(
      zlvsys_malloc(alloc_of(env, lp), size_t(wcols > 0 ? wcols : 1) * sizeof(int32_t)));
  if (map == nullptr) return 1001;

  // Columns move with their full extents (entries of disabled rows included).
  load_link_index_list_reset(env, lp);
  freezer_invalidate(env, lp, 34);
  note_pool_change(env, lp, 1);
  free_cut_tables(env, lp);

  int32_t kept = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    if (delstat[j] == 1) {
      delstat[j] = -1;
      map[j] = -1;
    } else {
      delstat[j] = kept;
      map[j] = kept++;
    }
  }
  const int32_t n = ncols - kept;
  for (int32_t j = ncols; j < wcols; ++j) map[j] = j - n;
  load_link_pool_delete_column_set(env, lp, delstat, map);

  if (d->colnames != nullptr) nameset_delset(alloc_of(env, lp), d->colnames, delstat);
  annotate_problem_delete_set_entries(lp, 1, delstat);
  load_link_objset_remap_columns(env, lp, map);

  filter_dual_norms(b, [&](int32_t &idx) {
    if (idx < 0) return true;
    if (idx >= wcols) {
      idx -= n;
      return true;
    }
    if (map[idx] < 0) return false;
    idx = map[idx];
    return true;
  });

  if (b != nullptr && b->pcnorm != nullptr) {
    int32_t cnt = b->norm_word < ncols ? b->norm_word : ncols;
    int32_t k = 0;
    for (int32_t j = 0; j < cnt; ++j)
      if (map[j] >= 0) b->pcnorm[k++] = b->pcnorm[j];
    b->norm_word = b->norm_word - (cnt - k);
  }

  const int32_t nonc = count_nonc(d, map, 0, ncols - 1);
  compact_column_arrays(d, load_has_scale_factors(lp) != 0, map, wcols);
  if (b != nullptr) {
    compact(b->cstat, map, ncols);
    compact(b->x, map, ncols);
    compact(b->dj, map, ncols);
    compact(static_cast<double *>(b->aux[0]), map, ncols);
    compact(static_cast<double *>(b->aux[1]), map, ncols);
  }

  const auto mapped = [&](int32_t j) { return j >= 0 && j < ncols ? map[j] : -1; };
  const auto order = [&] { return load_link_order_remap_columns(lp, map, ncols); };
  const uint64_t refs =
      renumber_column_refs(lp, mapped, order) + renumber_indicators(env, lp, mapped, ncols - n);
  load_link_start_remap_columns(lp, map, ncols);
  load_link_q_delete_column_set(lp, delstat, delstat, detmt_env_clock(env));
  load_link_qc_delete_column_set(env, lp, delstat, delstat);
  if (d->gconstr != nullptr && load_link_gc_delete_column_set(env, lp, map) != 0) {
    // The block could not extend its map: renumber its nodes directly.
    for (int32_t j = ncols - 1; j >= 0; --j)
      if (map[j] < 0) load_link_gc_delete_columns(env, lp, j, j);
  }

  d->cols -= n;
  d->wcols -= n;
  d->icols -= n;
  d->icols_art -= n;
  d->nonc_count -= nonc;

  release_if_empty(env, lp);
  free_col_names_if_none(env, lp);
  zlvsys_free(alloc_of(env, lp), &map);
  detmt_charge(env, uint64_t(wcols) * 10 + 2 * refs + 16);
  return 0;
}
