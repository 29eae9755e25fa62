// Split-column complementarity rows: pairs of short columns of one equality
// row whose coefficients are proportional with opposite sign, one of them
// switched by a binary, give the other a row that keeps it at 0 while the
// switch is 1. In presolve the rows are added; over a problem in its
// search the pairs whose row the model already holds are listed.
#include "zelvo/mipstruct/mipprecomp.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// What the pass reads of the columns and rows: the presolve state's active
// data, or a problem's own with its search state's row copy and bounds.
struct PassView {
  int32_t n = 0, m = 0;
  const double *lb = nullptr, *ub = nullptr;
  const int32_t *col_count = nullptr;  // active entries per column
  const int32_t *lock = nullptr;       // null: nothing protected
  const char *ctype = nullptr;
  const int64_t *row_start = nullptr, *row_end = nullptr;
  const int32_t *row_colidx = nullptr;
  const double *row_value = nullptr;
  const int32_t *row_count = nullptr;  // null: row_end - row_start

  int64_t rcount(int32_t i) const { return row_count != nullptr ? row_count[i] : row_end[i] - row_start[i]; }
  bool usable(int32_t j) const {
    if (j < 0 || j >= n) return false;
    if (std::fabs(lb[j]) > 1e-10 || !(ub[j] > 1e-8) || col_count[j] <= 0) return false;
    return lock == nullptr || (lock[j] & PRESOLVE_LOCK_PROTECTED) == 0;
  }
  bool is_continuous(int32_t j) const { return ctype[j] == 'C' || ctype[j] == 'c'; }
};

struct NewRow {
  int32_t bounded, sw;
  double U;
};

// A pair the matching found: the bounded column, its partner, the switch
// and the switch's row.
struct Match {
  int32_t bounded, partner, sw, switch_row;
};

void free_records(ZLVENV *env, SplitPairList *list) {
  if (list == nullptr) return;
  for (int32_t q = 0; q < list->count; ++q) zlvsys_free(env->allocator, &list->items[q]);
  zlvsys_free(env->allocator, &list->items);
  list->count = list->capacity = 0;
}

// Appends one record {m, R, e rows}; 0 or 1001.
int append_record(ZLVENV *env, SplitPairList *list, const Match &mt, int32_t R, int32_t e, const int32_t *rows) {
  Allocator *al = env->allocator;
  if (list->count == list->capacity) {
    const int32_t cap = list->capacity > 0 ? 2 * list->capacity : 16;
    const size_t bytes = sizeof(SplitPairRecord *) * size_t(cap);
    void *grown = list->items != nullptr ? zlvsys_realloc(al, list->items, bytes) : zlvsys_malloc(al, bytes);
    if (grown == nullptr) return 1001;
    list->items = static_cast<SplitPairRecord **>(grown);
    list->capacity = cap;
  }
  auto *rec = static_cast<SplitPairRecord *>(zlvsys_malloc(al, sizeof(SplitPairRecord) + sizeof(int32_t) * size_t(e)));
  if (rec == nullptr) return 1001;
  rec->bounded = mt.bounded;
  rec->partner = mt.partner;
  rec->sw = mt.sw;
  rec->comp_row = R;
  rec->switch_row = mt.switch_row;
  rec->count = e;
  rec->rows = reinterpret_cast<int32_t *>(rec + 1);
  for (int32_t q = 0; q < e; ++q) rec->rows[q] = rows[q];
  list->items[list->count++] = rec;
  return 0;
}

// Analysis: the row R != r of z, not an equality, of exactly two entries,
// that reads b·x + a_z·z <= a_z ('L', a_z > 0) or >= a_z ('G', a_z < 0)
// with b of a_z's sign and x the bounded column: x <= (a_z/b)·(1 - z).
// -1 when there is none.
int32_t complementarity_row(const PassView &v, const LpData *d, int32_t z, int32_t bounded, int32_t r,
                            uint64_t *work) {
  const int64_t zb = d->matbeg[z], ze = zb + d->matcnt[z];
  *work += uint64_t(ze - zb);
  for (int64_t p = zb; p < ze; ++p) {
    const int32_t R = d->matind[p];
    const double az = d->matval[p];
    if (R < 0 || R >= v.m || R == r || v.rcount(R) != 2) continue;
    const char s = d->sense[R];
    if (!((s == 'L' && az > 0) || (s == 'G' && az < 0)) || az != d->rhs[R]) continue;
    for (int64_t q = v.row_start[R]; q < v.row_end[R]; ++q)
      if (v.row_colidx[q] == bounded && v.row_value[q] * az > 0) return R;
  }
  return -1;
}

}  // namespace

bool mipprecomp_has_split_data(ZLVENV *env, const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr)
    return false;
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr || d->cols <= 0 || d->rows <= 0) return false;
  if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0)) return false;
  if (socppre_has_qobj(lp) || socpqry_numqconstrs(env, lp) > 0) return false;
  const MipSearchState *st = lp->mipdata->search;
  return st->prop_rows == d->rows && st->prop_cols == d->cols && st->glb != nullptr && st->gub != nullptr &&
         st->slots[MIPSLOT_PROP_ROWBEG].data != nullptr && st->slots[MIPSLOT_PROP_ROWEND].data != nullptr &&
         st->slots[MIPSLOT_PROP_ROWIND].data != nullptr && st->slots[MIPSLOT_PROP_ROWVAL].data != nullptr;
}

int mipprecomp_split_complementarity(ZLVENV *env, PresolveState *ps, ZLVLP *lp,
                                     const SplitCandidates *cand, SplitPairList *records, int64_t *total) {
  if (total != nullptr) *total = 0;
  if (env == nullptr || cand == nullptr) return 0;
  if (cand->nshort < 2 || cand->nswitch < 1) return 0;
  const bool analysis = ps == nullptr;
  PassView v;
  const LpData *d = nullptr;
  if (analysis) {
    if (records == nullptr || !mipprecomp_has_split_data(env, lp)) return 0;
    d = lp->lpdata;
    const MipSearchState *st = lp->mipdata->search;
    v.n = d->cols;
    v.m = d->rows;
    v.lb = st->glb;
    v.ub = st->gub;
    v.col_count = d->matcnt;
    v.ctype = d->ctype;
    v.row_start = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
    v.row_end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
    v.row_colidx = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
    v.row_value = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  } else {
    if (ps->ctype == nullptr) return 0;
    v.n = ps->ncols;
    v.m = ps->nrows;
    v.lb = ps->lb;
    v.ub = ps->ub;
    v.col_count = ps->col_count0;
    v.lock = ps->col_lock;
    v.ctype = ps->ctype;
    v.row_start = ps->row_start;
    v.row_end = ps->row_end;
    v.row_colidx = ps->row_colidx;
    v.row_value = ps->row_value;
    v.row_count = ps->row_count;
  }
  Allocator *al = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t n = v.n, m = v.m;
  const int32_t list0 = analysis ? records->count : 0;
  int32_t *short_of = alloc_n<int32_t>(al, n);
  int32_t *switch_of = alloc_n<int32_t>(al, n);
  int8_t *used = static_cast<int8_t *>(zlvsys_calloc(al, size_t(m > 0 ? m : 1), 1));
  NewRow *rows = analysis ? nullptr : alloc_n<NewRow>(al, cand->nshort);
  // Analysis: per column the list entry its search made, or -1.
  int32_t *made_by = analysis ? alloc_n<int32_t>(al, n) : nullptr;
  auto release = [&]() {
    zlvsys_free(al, &made_by);
    zlvsys_free(al, &short_of);
    zlvsys_free(al, &switch_of);
    zlvsys_free(al, &used);
    zlvsys_free(al, &rows);
  };
  auto out_of_memory = [&]() {
    release();
    if (analysis) free_records(env, records);
    return 1001;
  };
  if (short_of == nullptr || switch_of == nullptr || used == nullptr || (!analysis && rows == nullptr) ||
      (analysis && made_by == nullptr))
    return out_of_memory();
  for (int32_t j = 0; j < n; ++j) short_of[j] = switch_of[j] = -1;
  if (analysis)
    for (int32_t j = 0; j < n; ++j) made_by[j] = -1;
  for (int32_t t = 0; t < cand->nshort; ++t) {
    const SplitShortColumn &s = cand->shorts[t];
    if (s.column >= 0 && s.column < n && s.count >= 1 && s.count <= 4 && s.start >= 0 &&
        s.start + s.count <= cand->ncoefs)
      short_of[s.column] = t;
  }
  for (int32_t t = 0; t < cand->nswitch; ++t) {
    const SplitSwitch &s = cand->switches[t];
    if (s.column >= 0 && s.column < n && s.sw >= 0 && s.sw < n && s.row < m) switch_of[s.column] = t;
  }
  uint64_t work = uint64_t(n) + uint64_t(cand->nshort);
  int32_t nnew = 0;
  for (int32_t t = 0; t < cand->nshort; ++t) {
    const SplitShortColumn &sj = cand->shorts[t];
    const int32_t j = sj.column;
    if (j < 0 || j >= n || short_of[j] != t || !v.usable(j)) continue;
    const int32_t r = cand->rows[sj.start];
    if (r < 0 || r >= m || used[r] || v.rcount(r) <= 1) continue;
    const double arj = cand->coefs[sj.start];
    const int32_t swj = switch_of[j];
    const bool j_switched = swj >= 0 && cand->switches[swj].row >= 0;
    for (int64_t p = v.row_start[r]; p < v.row_end[r]; ++p) {
      const int32_t k = v.row_colidx[p];
      if (k == j || k < 0 || k >= n || v.col_count[k] <= 0) continue;
      const double ark = v.row_value[p];
      if ((arj > 1e-10) == (ark > 1e-10)) continue;
      const int32_t tk = short_of[k];
      if (tk < 0 || cand->shorts[tk].count != sj.count || !v.usable(k)) continue;
      const int32_t swk = switch_of[k];
      if (!j_switched && swk < 0) continue;
      const double ratio = arj / ark;
      // Both halves move down together until one reaches 0: an integer
      // half keeps its integrality only when the other is integer too and
      // both move by the same amount.
      const bool cj = v.is_continuous(j), ck = v.is_continuous(k);
      if (cj != ck || (!cj && std::fabs(ratio + 1) > 1e-10)) continue;
      // Same equality rows in the same order, with one ratio throughout.
      const SplitShortColumn &sk = cand->shorts[tk];
      bool same = true;
      for (int32_t e = 0; e < sj.count && same; ++e) {
        const int32_t rj = cand->rows[sj.start + e], rk = cand->rows[sk.start + e];
        const double ak = cand->coefs[sk.start + e];
        same = rj == rk && ak != 0 && std::fabs(cand->coefs[sj.start + e] / ak - ratio) <= 1e-10;
      }
      work += 2 * uint64_t(sj.count);
      if (!same) continue;
      Match mt{};
      if (j_switched && v.ub[k] < 10000000.0) {
        mt = Match{k, j, cand->switches[swj].sw, cand->switches[swj].row};
      } else if (swk >= 0 && cand->switches[swk].row >= 0 && v.ub[j] < 10000000.0) {
        mt = Match{j, k, cand->switches[swk].sw, cand->switches[swk].row};
      } else {
        continue;
      }
      if (!v.usable(mt.sw)) continue;
      if (!analysis) {
        rows[nnew++] = NewRow{mt.bounded, mt.sw, v.ub[mt.bounded]};
        used[r] = 1;
        break;
      }
      // The model must already hold the complementarity row; the switch
      // then has more than its switch row and that one.
      if (d->matcnt[mt.sw] <= 2) continue;
      const int32_t R = complementarity_row(v, d, mt.sw, mt.bounded, r, &work);
      if (R < 0) continue;
      // The pair is met again from its other column: list it once. Only
      // the record k's own search made, or one the caller's list held
      // before, can be the same.
      const SplitPairRecord key{mt.bounded, mt.partner, mt.sw, 0, 0, 0, nullptr};
      bool listed = made_by[k] >= 0 && mipprecomp_pair_compare(records->items[made_by[k]], &key) == 0;
      for (int32_t q = 0; q < list0 && !listed; ++q) listed = mipprecomp_pair_compare(records->items[q], &key) == 0;
      work += uint64_t(list0);
      if (!listed) {
        if (append_record(env, records, mt, R, sj.count, cand->rows + sj.start) != 0) return out_of_memory();
        made_by[j] = records->count - 1;
      }
      break;
    }
    work += uint64_t(v.row_end[r] - v.row_start[r]);
  }
  int status = 0;
  if (analysis) {
    if (total != nullptr)
      for (int32_t q = 0; q < records->count; ++q) *total += records->items[q]->count;
  } else if (nnew > 0) {
    const int32_t first = ps->nrows;
    status = preutil_add_rows(env, ps, nnew, 'L', 0.0);
    if (status == 0) status = preutil_grow_matrix(env, ps, 2 * int64_t(nnew));
    for (int32_t q = 0; q < nnew && status == 0; ++q) {
      const int32_t i = first + q;
      int64_t pos = ps->row_start[i];
      ps->row_colidx[pos] = rows[q].bounded;
      ps->row_value[pos++] = 1.0;
      ps->row_colidx[pos] = rows[q].sw;
      ps->row_value[pos++] = rows[q].U;
      ps->row_end[i] = pos;
      ps->row_start[i + 1] = pos;
      ps->row_count[i] = 2;
      ps->rhs[i] = rows[q].U;
      ++ps->col_count0[rows[q].bounded];
      ++ps->col_count0[rows[q].sw];
    }
    if (status == 0) status = preutil_compact_rows(env, ps);
    for (int32_t q = 0; q < nnew && status == 0; ++q) presolve_mark_changed(ps, first + q, 0, 0, clock);
  }
  detclock_charge(clock, work);
  release();
  return status;
}

int mipprecomp_find_split_pairs(ZLVENV *env, ZLVLP *lp, SplitPairList *list, int64_t *total) {
  if (total != nullptr) *total = 0;
  if (env == nullptr || list == nullptr || !mipprecomp_has_split_data(env, lp)) return 0;
  SplitCandidates cand{};
  int st = presolve_split_candidates_lp(env, lp, &cand);
  if (st == 0) st = mipprecomp_split_complementarity(env, nullptr, lp, &cand, list, total);
  presolve_split_candidates_free(env, &cand);
  return st;
}

int mipprecomp_pair_compare(const SplitPairRecord *a, const SplitPairRecord *b) {
  const int32_t ka[3] = {a->bounded, a->partner, a->sw}, kb[3] = {b->bounded, b->partner, b->sw};
  for (int q = 0; q < 3; ++q)
    if (ka[q] != kb[q]) return ka[q] < kb[q] ? -1 : 1;
  return 0;
}

void mipprecomp_free_split_pairs(ZLVENV *env, SplitPairList *list) {
  if (env != nullptr) free_records(env, list);
}

int mipprecomp_split_pass(ZLVENV *env, PresolveState *ps, int32_t *added) {
  if (added != nullptr) *added = 0;
  if (env == nullptr || ps == nullptr) return 0;
  SplitCandidates cand{};
  int st = presolve_split_candidates(env, ps, &cand);
  const int32_t rows0 = ps->nrows;
  if (st == 0) st = mipprecomp_split_complementarity(env, ps, nullptr, &cand, nullptr, nullptr);
  presolve_split_candidates_free(env, &cand);
  if (added != nullptr) *added = ps->nrows - rows0;
  return st;
}

void mipprecomp_row_activity(const double *lb, const double *ub, const int32_t *counts,
                             const int32_t *cols, const double *vals, int64_t n, RowActivity *act,
                             DetClock *clock) {
  mippregub_row_activity(lb, ub, counts, cols, vals, n, act, clock);
}

void mipprecomp_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock) {
  mippregub_refresh_row_activity(ps, row, clock);
}
