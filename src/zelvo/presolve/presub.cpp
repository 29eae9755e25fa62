// Row services of the presolve reductions.
#include "zelvo/presolve/presub.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/scopeend.h"

namespace {
// A bound of this magnitude or more counts as infinite in the row activities.
constexpr double kInf = 1e20;
}  // namespace

// Smallest and largest value the row can take within the bounds, with infinite contributions
// counted apart from the finite sums. For 2x - 3y with x in [0, 4] and y at least 1 without upper
// bound, the minimum is 0 plus one infinite part and the maximum is 8 - 3 = 5. A null col_counts
// takes each entry as live.
void presub_row_activity(const double *lb, const double *ub, const int32_t *col_counts,
                         const int32_t *cols, const double *values, int32_t count,
                         RowActivity *out, DetClock *clock) {
  double mn = 0, mx = 0;
  int32_t ninf = 0, xinf = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (col_counts != nullptr && col_counts[j] <= 0) continue;
    const double a = values[k];
    if (a > 0) {
      if (ub[j] >= kInf) ++xinf; else mx += a * ub[j];
      if (lb[j] <= -kInf) ++ninf; else mn += a * lb[j];
    } else {
      if (lb[j] <= -kInf) ++xinf; else mx += a * lb[j];
      if (ub[j] >= kInf) ++ninf; else mn += a * ub[j];
    }
  }
  *out = RowActivity{mn, mx, ninf, xinf};
  detclock_charge(clock, 2 * uint64_t(count > 0 ? count : 0));
}

void presub_row_activity_widened(const double *lb, const double *ub, const int32_t *cols,
                                 const double *values, int32_t count, RowActivity *out,
                                 DetClock *clock) {
  rowactivity_compute(lb, ub, nullptr, cols, values, count, out, clock);
}

// Drops the entries of dead columns and zero values from a row, then recomputes its count,
// activity and integer count. The column copy of the matrix is not touched, so a caller that
// zeroed a row value must also take that entry out of its column.
void presub_refresh_row(PresolveState *ps, int32_t row, DetClock *clock) {
  if (ps->row_count[row] < 0) return;
  int64_t w = ps->row_start[row];
  int32_t nonc = 0;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row]; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    if (ps->col_count0[j] <= 0 || a == 0.0) continue;  // a NaN stays
    ps->row_colidx[w] = j;
    ps->row_value[w] = a;
    ++w;
    if (ps->ctype != nullptr && ps->ctype[j] != 'C' && ps->ctype[j] != 'c') ++nonc;
  }
  // Charged before row_end moves, so that the dropped entries are paid for as well.
  detclock_charge(clock, 2 * uint64_t(ps->row_end[row] - ps->row_start[row]));
  ps->row_end[row] = w;
  ps->row_count[row] = int32_t(w - ps->row_start[row]);
  // An empty row reads 0 against its right-hand side. If that holds within the tolerance the row
  // is redundant and gets count -1. Otherwise it keeps count 0, so that an 'L' row with right-hand
  // side -1 is not lost as if it were satisfied.
  if (ps->row_count[row] == 0) {
    const double tol = ps->feas_tol, b = ps->rhs[row];
    const char s = ps->sense[row];
    if ((s == 'L' && b > -tol) || (s == 'G' && b < tol) || (s == 'E' && std::fabs(b) < tol))
      ps->row_count[row] = -1;
  }
  if (ps->row_count[row] < 0) {
    presolve_note_row_removed(ps, row);
    ps->activity[row] = RowActivity{0, 0, 0, 0};
  } else {
    const int64_t b = ps->row_start[row];
    // No column counts are passed, because the compaction above has just removed the entries of
    // dead columns.
    presub_row_activity(ps->lb, ps->ub, nullptr, ps->row_colidx + b, ps->row_value + b,
                        ps->row_count[row], &ps->activity[row], clock);
  }
  if (ps->ctype != nullptr && ps->row_int_count != nullptr) ps->row_int_count[row] = nonc;
}

// Records target + multiplier * pivot on the reduction stack; for a MIP nothing is recorded and 0
// is returned. The first index tells whether the target row vanished, which is known only after
// presub_refresh_row, so the call has to follow it.
int presub_push_row_combination(ZLVENV *env, PresolveState *ps, int32_t pivot_row,
                                int32_t target_row, int removed, double multiplier) {
  if (ps->is_mip) return 0;
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, 2, &r, 43, pivot_row, multiplier, 0, 0, 0);
  if (s != 0) return s;
  r->indices[0] = removed ? -2 : -1;
  r->indices[1] = target_row;
  r->values[0] = r->values[1] = std::numeric_limits<double>::quiet_NaN();
  return 0;
}

// Work budget for presub_sparsify and the number of equality rows a column may have before its
// pivots are put off. With 20000 live entries the budget is 50 * 20000 + 100000 = 1100000. Bit
// value 2 of parameter 1159 lifts both limits.
void presub_work_limits(ZLVENV *env, const PresolveState *ps, double *budget,
                        int32_t *per_column) {
  int64_t nnz = 0;
  for (int32_t j = 0; j < ps->ncols; ++j)
    if (ps->col_count0[j] > 0) nnz += ps->col_count0[j];
  *budget = 50.0 * double(nnz) + 100000.0;
  *per_column = 1000;
  if ((zlvparams_int_or(env, 1159, 0) & 2) != 0) {
    *budget = 1e75;
    *per_column = 2100000000;
  }
}

// The marks start at 0 and the stamp at 2, so no position counts as marked at first. On failure
// the size stays 0 and marks is null, which presub_stamps_free accepts.
int presub_stamps_create(ZLVENV *env, StampMarks *s, int32_t n) {
  s->marks = nullptr;
  s->stamp = 2;
  s->size = 0;
  if (n < 0) return 1001;
  s->marks = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  if (s->marks == nullptr) return 1001;
  s->size = n;
  return 0;
}

void presub_stamps_free(ZLVENV *env, StampMarks *s) {
  if (s->marks != nullptr) zlvsys_free(env->allocator, &s->marks);
  s->size = 0;
}

void presub_stamps_next(ZLVENV *env, StampMarks *s) {
  // Unsigned 32-bit steps read back as the signed stamp, wrapping to the
  // negative even values after 2147483646.
  s->stamp = int32_t(uint32_t(s->stamp) + 2u);
  // Stops short of 0, the value of a mark never set. Old marks could also match reused stamps, so
  // they are cut to their low bit, which the even stamps leave free, and the count restarts at 2.
  if (s->stamp == -2) {
    for (int32_t i = 0; i < s->size; ++i) s->marks[i] &= 1;
    s->stamp = 2;
    detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), uint64_t(s->size));
  }
}

// ---- Sparsification by equality rows --------------------------------------

int presub_extend_row(ZLVENV *env, PresolveState *ps, ExtRowStore *store, int32_t row) {
  // Makes the extended copy of a row once; later calls keep it, so the digits gained by earlier
  // combinations are not overwritten with rounded doubles. A null store means working in double
  // and needs no copy.
  if (store == nullptr) return 0;
  const int64_t b = ps->row_start[row], e = ps->row_end[row];
  if (store->contiguous != 0) {
    if (store->copied[row] != 0) return 0;
    for (int64_t k = b; k < e; ++k) store->values[k] = ps->row_value[k];
    store->copied[row] = 1;
    return 0;
  }
  if (store->row_arrays[row] != nullptr) return 0;
  // Sized by the row's present length and indexed from row_start. The row may shrink but must
  // neither grow nor move while the store is in use.
  auto *v = static_cast<long double *>(
      zlvsys_malloc(env->allocator, sizeof(long double) * size_t(e > b ? e - b : 1)));
  if (v == nullptr) return 1001;
  for (int64_t k = b; k < e; ++k) v[k - b] = ps->row_value[k];
  store->row_arrays[row] = v;
  return 0;
}

namespace {

// The rows a pass visits: those the change tracking lists, or every row.
int rows_to_visit(PresolveState *ps, int32_t m, DetClock *clock, std::vector<int32_t> *visit) {
  int32_t nvisit = 0;
  try {
    visit->resize(size_t(m));
  } catch (...) {
    return 1001;
  }
  // Without a status pointer, running out of memory inside the collection also ends in the full
  // list of rows, so the result is then slower but still complete.
  if (presolve_collect_changed_rows(ps, visit->data(), &nvisit, clock)) visit->resize(size_t(nvisit));
  else for (int32_t i = 0; i < m; ++i) (*visit)[size_t(i)] = i;
  return 0;
}

// The extended copy of the entry at slot k of row.
long double &stored(const PresolveState *ps, ExtRowStore *store, int32_t row, int64_t k) {
  // The row must have gone through presub_extend_row first. In contiguous mode the slot is the
  // same k as in row_value; otherwise it is counted from the start of the row.
  return store->contiguous != 0 ? store->values[k] : store->row_arrays[row][k - ps->row_start[row]];
}

}  // namespace

// Adds w times the pivot row to the target, with w chosen to cancel as many target entries as
// possible. The target must hold each live column of the pivot: dense is not cleared first and no
// fill-in is stored. A return of 0 does not tell whether the target changed.
int presub_combine_rows(ZLVENV *env, PresolveState *ps, ExtRowStore *store, int32_t pivot,
                        int32_t target, long double *dense, long double *ratios, int32_t *order,
                        double *work) {
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  auto value = [&](int32_t row, int64_t k) -> long double {
    return store != nullptr ? stored(ps, store, row, k) : static_cast<long double>(ps->row_value[k]);
  };
  const int64_t tb = ps->row_start[target], te = ps->row_end[target];
  const int64_t pb = ps->row_start[pivot], pe = ps->row_end[pivot];
  for (int64_t k = tb; k < te; ++k) dense[ps->row_colidx[k]] = value(target, k);
  *work += double(te - tb);
  // Ratios that cancel a target entry, below 1 / tolerance in magnitude.
  const double tol = ps->hidden_1055 > 0 ? ps->hidden_1055 : 0.05;
  long double largest = 0;
  int32_t nr = 0;
  for (int64_t k = pb; k < pe; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const long double a = value(pivot, k);
    if (std::fabs(a) > largest) largest = std::fabs(a);
    const long double r = -dense[j] / a;
    if (std::fabs(r) < 1.0L / tol) {
      order[nr] = nr;
      ratios[nr++] = r;
    }
  }
  if (nr == 0) return 0;
  // Two ratios count as equal if their difference, scaled by the largest pivot coefficient, is at
  // most 1e-10. With a largest coefficient of 100 they may differ by 1e-12. The clamp keeps the
  // scale between 1 and 10000.
  const long double s = std::min<long double>(std::max<long double>(largest, 1), 10000);
  std::sort(order, order + nr, [&](int32_t x, int32_t y) { return ratios[x] < ratios[y]; });
  long double w = 0;
  int32_t best = 0;
  for (int32_t t = 0; t < nr;) {
    // A group is measured from its first ratio, not from neighbour to neighbour, so a chain of
    // small steps cannot drift. Ratios {-2, -2, 0.5} give w = -2, which cancels two entries; for
    // {-2, 0.5} the groups tie and the smaller magnitude 0.5 wins.
    const long double g = ratios[order[t]];
    int32_t u = t + 1;
    while (u < nr && s * std::fabs(ratios[order[u]] - g) <= 1e-10L) ++u;
    const int32_t size = u - t;
    if (size > best || (size == best && std::fabs(g) < std::fabs(w))) {
      best = size;
      w = g;
    }
    t = u;
  }
  detclock_charge(clock, 4 * uint64_t(pe - pb) + uint64_t(nr));
  presolve_mark_changed(ps, target, 0, 0, clock);
  // With mask bit 21 set, a result from 1e-10 up to 1e-9 gives up the combination. Up to that
  // point the new values exist in dense alone, so the target row is still intact. The value -1
  // makes the test false for any v.
  const long double abort_at = (ps->mask3 & (uint64_t(1) << 21)) != 0 ? 1e-9L : -1.0L;
  for (int64_t k = pb; k < pe; ++k) {
    const int32_t j = ps->row_colidx[k];
    long double v = dense[j] + w * value(pivot, k);
    if (std::fabs(v) < 1e-10L) v = 0;
    else if (std::fabs(v) < abort_at) return 0;
    dense[j] = v;
  }
  // Cancelled entries are written as zeros here and stay in their slots until presub_refresh_row
  // closes the gaps. The column loop below drops an entry on the same rounded value, so rows and
  // columns keep agreeing.
  for (int64_t k = tb; k < te; ++k) {
    const long double v = dense[ps->row_colidx[k]];
    ps->row_value[k] = static_cast<double>(v);
    if (store != nullptr) stored(ps, store, target, k) = v;
  }
  ps->rhs[target] += static_cast<double>(w * static_cast<long double>(ps->rhs[pivot]));
  // The pivot's columns: the target's entry takes its new value or leaves.
  for (int64_t k = pb; k < pe; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    int64_t at = ps->col_start[j];
    for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      // Entries of dead rows are dropped on the way, so the column's new count covers live rows
      // only.
      if (ps->row_count[i] <= 0) continue;
      double v = ps->col_value[t];
      if (i == target) {
        v = static_cast<double>(dense[j]);
        if (v == 0.0) continue;  // a NaN stays
      }
      ps->col_rowidx[at] = i;
      ps->col_value[at++] = v;
    }
    ps->col_end[j] = at;
    ps->col_count0[j] = int32_t(at - ps->col_start[j]);
    *work += double(ps->col_count0[j]);
  }
  *work += double(ps->row_count[pivot] + ps->row_count[target]);
  ps->coefs_modified += pe - pb;
  presub_refresh_row(ps, target, clock);
  const bool removed = ps->row_count[target] < 0;
  if (!ps->is_mip) {
    const int st = presub_push_row_combination(env, ps, pivot, target, removed ? 1 : 0, double(w));
    if (st != 0) return st;
  }
  // The refresh moved the remaining entries to lower slots of row_value but did not move the
  // extended copy. dense still has the unrounded values, so the copy is written again in the new
  // order.
  if (store != nullptr && !removed)
    for (int64_t k = ps->row_start[target]; k < ps->row_end[target]; ++k)
      stored(ps, store, target, k) = dense[ps->row_colidx[k]];
  return 0;
}

// For each equality row p, finds the rows that contain all live columns of p and adds a multiple
// of p to them, which cancels entries without fill-in. Returns 0, 1001 without memory, or the
// status of the termination check.
int presub_sparsify(ZLVENV *env, PresolveState *ps, double *effort) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_SPARSIFY);
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0 || n <= 0) return 0;
  std::vector<int32_t> counter, touched, eqcount, pcols, pcnt, live, visit, deferred;
  std::vector<int64_t> suffix;
  std::vector<uint8_t> marks;
  std::vector<long double> dense, ratios;
  std::vector<int32_t> order, later;
  ExtRowStore store{nullptr, nullptr, nullptr, 1, 0};
  ExtRowStore *sp = nullptr;
  try {
    // Every work array at its full size here: nothing below allocates.
    later.reserve(size_t(m));
    counter.assign(size_t(m), 0);
    touched.resize(size_t(m));
    live.resize(size_t(m));
    eqcount.assign(size_t(n), 0);
    pcols.resize(size_t(n));
    pcnt.resize(size_t(n));
    suffix.resize(size_t(n) + 1);
    marks.assign(size_t(n), 0);
    dense.assign(size_t(n), 0.0L);
    ratios.resize(size_t(n));
    order.resize(size_t(n));
  } catch (...) {
    return 1001;
  }
  Allocator *a = env->allocator;
  const uint64_t m3 = ps->mask3;
  const bool no_store = (m3 & (uint64_t(1) << 19)) != 0;
  // The store goes at the end, also when a work array below throws.
  AtScopeEnd release_store{[&] {
    zlvsys_free(a, &store.values);
    zlvsys_free(a, &store.copied);
    if (store.row_arrays != nullptr) {
      for (int32_t i = 0; i < store.rows; ++i)
        if (store.row_arrays[i] != nullptr) zlvsys_free(a, &store.row_arrays[i]);
      zlvsys_free(a, &store.row_arrays);
    }
  }};
  if (!no_store) {
    // Contiguous up to 2^21 - 8 slots (32 MiB of extended values), per row
    // above; mask bit 25 chooses by bit 20 instead.
    if ((m3 & (uint64_t(1) << 25)) != 0)
      store.contiguous = (m3 & (uint64_t(1) << 20)) == 0 ? 1 : 0;
    else
      store.contiguous = ps->nnz_capacity <= 2097144 ? 1 : 0;
    store.rows = m;
    if (store.contiguous != 0) {
      store.values = static_cast<long double *>(
          zlvsys_malloc(a, sizeof(long double) * size_t(ps->nnz_capacity > 0 ? ps->nnz_capacity : 1)));
      // Zeroed, since a 0 marks a row whose values have not been copied yet.
      store.copied = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
      if (store.values == nullptr || store.copied == nullptr) return 1001;
    } else {
      // Zeroed for the same reason, and because the cleanup frees whichever row pointers are not
      // null, also after an early return.
      store.row_arrays = static_cast<long double **>(zlvsys_calloc(a, size_t(m), sizeof(long double *)));
      if (store.row_arrays == nullptr) return 1001;
    }
    sp = &store;
  }
  double budget;
  int32_t per_column;
  presub_work_limits(env, ps, &budget, &per_column);
  if (rows_to_visit(ps, m, clock, &visit) != 0) return 1001;
  // Counts, per column, the visited equality rows that use it. The numbers are fixed here and are
  // not updated as rows change.
  for (int32_t i : visit)
    if (ps->sense[i] == 'E' && ps->row_count[i] > 0)
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) ++eqcount[size_t(ps->row_colidx[k])];
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] == -1) eqcount[size_t(j)] = -1;
  double W = 0, M = 1;
  const int64_t modified0 = ps->coefs_modified;
  int64_t pivots = 0;
  int status = 0;
  auto combine = [&](int32_t pivot, int32_t r) {
    int s = presub_extend_row(env, ps, sp, pivot);
    if (s == 0) s = presub_extend_row(env, ps, sp, r);
    if (s == 0) s = presub_combine_rows(env, ps, sp, pivot, r, dense.data(), ratios.data(),
                                        order.data(), &W);
    return s;
  };
  // The first pass puts off a pivot with a crowded column, since walking such a column is dear;
  // the second takes the deferred ones without that test, if the budget still allows.
  for (int pass = 0; pass < 2 && status == 0; ++pass) {
    const std::vector<int32_t> &list = pass == 0 ? visit : deferred;
    if (pass == 1 && list.empty()) break;
    const bool counts = pass == 0;
    later.clear();
    for (size_t c = 0; c < list.size() && status == 0; ++c) {
      if (!(M * budget > W)) break;
      if (c % 100 == 0 && (status = callback_check_termination(env)) != 0) break;
      const int32_t p = list[c];
      if (ps->sense[p] != 'E' || ps->row_count[p] <= 2) continue;
      int32_t l = 0;
      bool defer = false;
      for (int64_t k = ps->row_start[p]; k < ps->row_end[p]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (counts && eqcount[size_t(j)] > per_column) {
          defer = true;
          break;
        }
        if (ps->col_count0[j] > 0) {
          pcols[size_t(l)] = j;
          pcnt[size_t(l++)] = ps->col_count0[j];
        }
      }
      if (defer) {
        later.push_back(p);
        continue;
      }
      if (l == 0) continue;
      // The pivot meets itself in each of its columns. A counter of -1 never equals q, so it is
      // not combined with itself, and its place in touched brings the counter back to 0.
      counter[size_t(p)] = -1;
      int32_t nt = 0;
      touched[size_t(nt++)] = p;
      ++pivots;
      // Sparsest column first.
      sort_int_int_asc(l, pcnt.data(), pcols.data(), clock);
      // suffix[t] is the number of entries in columns t and later. Column counts 2, 3, 7 give 12,
      // 10, 7, 0.
      suffix[size_t(l)] = 0;
      for (int32_t t = l - 1; t >= 0; --t) suffix[size_t(t)] = suffix[size_t(t) + 1] + pcnt[size_t(t)];
      int32_t q = 0;
      for (int32_t sidx = 0; sidx < l && status == 0; ++sidx) {
        const int32_t j = pcols[size_t(sidx)];
        int32_t nlive = 0;
        int64_t live_len = 0;
        for (int64_t t = ps->col_start[j]; t < ps->col_end[j] && status == 0; ++t) {
          const int32_t r = ps->col_rowidx[t];
          // A counter equal to q means that the row was met in all q columns before this one. A
          // row with fewer than l entries cannot hold all of p's columns, and this also drops dead
          // rows.
          if (counter[size_t(r)] != q || ps->row_count[r] < l) continue;
          if (counter[size_t(r)] == 0) touched[size_t(nt++)] = r;
          if (++counter[size_t(r)] == l) {
            // The combination rewrites column j in place, so t no longer points at the same entry.
            // Finding the place again by row index needs the rows of a column in ascending order.
            status = combine(p, r);
            // The column may have lost entries: go on after row r.
            int64_t u = ps->col_start[j];
            while (u < ps->col_end[j] && ps->col_rowidx[u] <= r) ++u;
            t = u - 1;
          } else {
            live[size_t(nlive++)] = r;
            live_len += ps->row_count[r];
          }
        }
        W += double(ps->col_count0[j] > 0 ? ps->col_count0[j] : 0);
        // No row contains all columns so far, or the last column has been handled: the remaining
        // columns cannot add a match.
        if (nlive == 0 || status != 0) break;
        const int32_t rest = l - 1 - sidx;
        // If the columns left hold 400 entries and the candidate rows 150 with 5 columns to go,
        // 200 is at least 150 + 10, and the rows are scanned instead.
        if (suffix[size_t(sidx) + 1] / 2 >= live_len + 2 * int64_t(rest)) {
          // Scanning the candidates' rows is cheaper than the columns left.
          for (int32_t t = sidx + 1; t < l; ++t) marks[size_t(pcols[size_t(t)])] = 1;
          W += 0.4 * rest;
          for (int32_t v = 0; v < nlive && status == 0; ++v) {
            const int32_t r = live[size_t(v)];
            int32_t seen = 0;
            for (int64_t k = ps->row_start[r]; k < ps->row_end[r] && seen < rest; ++k) {
              W += 0.4;
              if (marks[size_t(ps->row_colidx[k])] != 0) ++seen;
            }
            // The candidate already matched the columns up to sidx, so finding the rest as well
            // makes it a superset of the pivot.
            if (seen == rest) status = combine(p, r);
          }
          for (int32_t t = sidx + 1; t < l; ++t) marks[size_t(pcols[size_t(t)])] = 0;
          W += 0.4 * rest;
          break;
        }
        ++q;
      }
      W += l;
      // Resets just the counters that were used, so a pivot costs what it met and not a walk over
      // m rows.
      for (int32_t t = 0; t < nt; ++t) counter[size_t(touched[size_t(t)])] = 0;
      // The share of the budget follows the yield. Ten pivots that modified 4 entries give 0.4 +
      // 0.1, so the loop ends at half the budget; without any yield it ends at a tenth, and a high
      // yield allows up to ten times. pivots is at least 1 here.
      M = std::min(10.0, double(ps->coefs_modified - modified0) / double(pivots) + 0.1);
    }
    if (pass == 0) deferred.swap(later);
  }
  detclock_charge(clock, uint64_t(W));
  // Adds the used fraction of the budget, at most 1, and only for a run that ended normally.
  if (status == 0 && effort != nullptr) *effort += std::min(1.0, W / budget);
  return status;
}

// ---- Pairwise sparsification with fill-in ---------------------------------

int presub_compact_columns(ZLVENV *env, PresolveState *ps, int grow) {
  const int32_t n = ps->ncols, m = ps->nrows;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] > 0) nnz += ps->col_count0[j];
  // Room for one more entry per row beyond the live ones. The row and column arrays share one
  // capacity, so the four grow together, and nnz_capacity rises only after the last has succeeded.
  if (grow && int64_t(m) + nnz > ps->nnz_capacity) {
    if (nnz > INT64_MAX - m) return 1012;
    const int64_t need = int64_t(m) + nnz, old = ps->nnz_capacity;
    int s = preutil_grow_i32(env, &ps->col_rowidx, old, old, need);
    if (s == 0) s = preutil_grow_f64(env, &ps->col_value, old, old, need);
    if (s == 0) s = preutil_grow_i32(env, &ps->row_colidx, old, old, need);
    if (s == 0) s = preutil_grow_f64(env, &ps->row_value, old, old, need);
    if (s != 0) return s;
    ps->nnz_capacity = need;
  }
  // Columns in ascending storage order can be moved down in place, as the write position never
  // passes the one being read. A column that presub_sparsify_pairs moved to the end breaks the
  // order and needs the gather below.
  bool ordered = true;
  for (int32_t j = 1; j < n && ordered; ++j) ordered = ps->col_start[j] >= ps->col_start[j - 1];
  // In order and ending exactly at the live entry count means that there are no gaps to close.
  if (ordered && n > 0 && ps->col_end[n - 1] == nnz) return 0;
  auto keep = [&](int32_t j, int64_t t) { return ps->col_count0[j] > 0 && ps->row_count[ps->col_rowidx[t]] > 0; };
  if (ordered) {
    int64_t at = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t b = ps->col_start[j], e = ps->col_end[j];
      ps->col_start[j] = at;
      for (int64_t t = b; t < e; ++t)
        if (keep(j, t)) {
          ps->col_rowidx[at] = ps->col_rowidx[t];
          ps->col_value[at++] = ps->col_value[t];
        }
      ps->col_end[j] = at;
      // Entries of dead rows have just gone, so the count is taken anew. A removed column keeps
      // its marker value and gets an empty range.
      if (ps->col_count0[j] > 0) ps->col_count0[j] = int32_t(at - ps->col_start[j]);
    }
    detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), 2 * uint64_t(at) + n);
    return 0;
  }
  std::vector<int32_t> idx;
  std::vector<double> val;
  std::vector<int64_t> start;
  // The gather runs before the storage is touched: running out of memory
  // here leaves the columns as they were.
  try {
    idx.reserve(size_t(nnz));
    val.reserve(size_t(nnz));
    start.resize(size_t(n) + 1);
    for (int32_t j = 0; j < n; ++j) {
      start[size_t(j)] = int64_t(idx.size());
      for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t)
        if (keep(j, t)) {
          idx.push_back(ps->col_rowidx[t]);
          val.push_back(ps->col_value[t]);
        }
    }
  } catch (...) {
    return 1001;
  }
  start[size_t(n)] = int64_t(idx.size());
  std::copy(idx.begin(), idx.end(), ps->col_rowidx);
  std::copy(val.begin(), val.end(), ps->col_value);
  for (int32_t j = 0; j < n; ++j) {
    ps->col_start[j] = start[size_t(j)];
    ps->col_end[j] = start[size_t(j) + 1];
    if (ps->col_count0[j] > 0) ps->col_count0[j] = int32_t(ps->col_end[j] - ps->col_start[j]);
  }
  return 0;
}

namespace {

// 1 when the row is a clique over integer columns that a combination must
// leave alone unless it keeps at most two entries.
int clique_flag(const PresolveState *ps, int32_t r) {
  // One continuous column is enough to rule a clique out, and so is having no integer counts at
  // all.
  if (ps->row_int_count == nullptr || ps->row_int_count[r] != ps->row_count[r]) return 0;
  double mag = -1;
  int32_t np = 0, nq = 0;
  for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
    if (ps->col_count0[ps->row_colidx[k]] <= 0) continue;
    const double a = ps->row_value[k];
    if (mag < 0) mag = std::fabs(a);
    else if (std::fabs(std::fabs(a) - mag) > 1e-10) return 0;
    if (a > 0) ++np; else ++nq;
  }
  if (mag < 0) return 0;
  const double b = ps->rhs[r], tol = ps->feas_tol;
  // Written for a row scaled by mag, with negative terms complemented. x + y <= 1 gives 1 + 0 < 1
  // + tol and is a clique, x - y <= 0 gives 0 + 1 and is one too, while x + y <= 2 is not. ge is
  // the mirror image for 'G' rows.
  const bool le = b + nq * mag < mag + tol, ge = mag * np - b < mag + tol;
  switch (ps->sense[r]) {
    case 'L': return le ? 1 : 0;
    case 'G': return ge ? 1 : 0;
    case 'E': return le || ge ? 1 : 0;
    default: return 1;
  }
}

}  // namespace

// Adds multiples of an equality row to rows that share enough of its columns, accepting some
// fill-in when more entries cancel than appear. Returns 0, 1001 without memory or 1012 when the
// entry storage cannot be made large enough.
int presub_sparsify_pairs(ZLVENV *env, PresolveState *ps) {
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_SPARSIFY);
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0 || n <= 0) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  int s = presub_compact_columns(env, ps, 0);
  if (s != 0) return s;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] > 0) nnz += ps->col_count0[j];
  // The first slot behind all columns. A column that gains an entry is rewritten there as a whole.
  int64_t free_slot = ps->col_end[n - 1];
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_end[j] > free_slot) free_slot = ps->col_end[j];
  const double budget = 100.0 * n + 100000.0 + 10.0 * double(nnz);
  // The budget bounds the combinations; the scoring walks are ticks only.
  double W = 0;
  uint64_t scored = 0;
  constexpr int32_t kUnseen = std::numeric_limits<int32_t>::min();
  std::vector<int32_t> save1, save2, clique, seen, chosen, fill;
  std::vector<double> mult1, mult2, chosen_w, dense;
  try {
    save1.assign(size_t(m), kUnseen);
    save2.assign(size_t(m), 0);
    mult1.assign(size_t(m), 1e75);
    mult2.assign(size_t(m), 1e75);
    clique.assign(size_t(m), -1);
    dense.assign(size_t(n), 0.0);
    // Full size up front (a row is seen once per pivot, a fill-in is one
    // pivot column): the lists never allocate inside the pivot loop.
    seen.reserve(size_t(m));
    chosen.reserve(size_t(m));
    chosen_w.reserve(size_t(m));
    fill.reserve(size_t(n));
  } catch (...) {
    return 1001;
  }
  std::vector<int32_t> visit;
  if (rows_to_visit(ps, m, clock, &visit) != 0) return 1001;
  for (const int32_t p : visit) {
    if (W >= budget) break;
    if (ps->sense[p] != 'E' || ps->row_count[p] < 2) continue;
    const int32_t k = ps->row_count[p];
    // A row with fewer than half the pivot's entries is not scored; for k = 7 the limit is 3.
    const int32_t h = std::max(1, k / 2);
    seen.clear();
    for (int64_t e = ps->row_start[p]; e < ps->row_end[p]; ++e) {
      const int32_t j = ps->row_colidx[e];
      if (ps->col_count0[j] <= 0) continue;
      const double a = ps->row_value[e];
      scored += uint64_t(ps->col_end[j] - ps->col_start[j]);
      for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
        const int32_t r = ps->col_rowidx[t];
        if (r == p || ps->row_count[r] < h) continue;
        const double b = ps->col_value[t];
        if (save1[size_t(r)] == kUnseen) {
          // Scores start at -k and gain 1 per shared column and 1 more per cancelled entry, which
          // leaves cancelled entries minus fill-in. With k = 4, three shared columns and all three
          // cancelled, the score is -4 + 3 + 3 = 2: three entries leave and one appears.
          save1[size_t(r)] = save2[size_t(r)] = -k;
          mult1[size_t(r)] = mult2[size_t(r)] = 1e75;
          seen.push_back(r);
        }
        ++save1[size_t(r)];
        ++save2[size_t(r)];
        if (mult1[size_t(r)] != 1e75) {
          if (std::fabs(mult1[size_t(r)] * a + b) < 1e-10) {
            ++save1[size_t(r)];
          } else if (mult2[size_t(r)] != 1e75) {
            if (std::fabs(mult2[size_t(r)] * a + b) < 1e-10) ++save2[size_t(r)];
          } else {
            // The second multiplier comes from the first shared column that the first one does not
            // cancel. One above 20 in magnitude is refused and the slot stays open for a later
            // column; 1e75 stands for no multiplier.
            mult2[size_t(r)] = -b / a;
            if (std::fabs(mult2[size_t(r)]) > 20) mult2[size_t(r)] = 1e75;
            else ++save2[size_t(r)];
          }
        } else {
          mult1[size_t(r)] = -b / a;
          if (std::fabs(mult1[size_t(r)]) > 20) mult1[size_t(r)] = 1e75;
          else ++save1[size_t(r)];
        }
      }
    }
    chosen.clear();
    chosen_w.clear();
    for (const int32_t r : seen) {
      const int32_t s1 = save1[size_t(r)], s2 = save2[size_t(r)];
      // Reset before any of the exits below, so that the next pivot finds the row unseen.
      save1[size_t(r)] = kUnseen;
      // At least two entries must be saved for a combination to be tried.
      if (s1 <= 1 && s2 <= 1) continue;
      const bool first = s1 >= s2;
      const double w = first ? mult1[size_t(r)] : mult2[size_t(r)];
      const int32_t sv = first ? s1 : s2;
      if (w == 1e75) continue;
      if (clique[size_t(r)] < 0) clique[size_t(r)] = clique_flag(ps, r);
      // row_count - sv is the length the row would have afterwards. A clique is changed only if at
      // most two entries remain.
      if (ps->row_count[r] - sv <= 2 || clique[size_t(r)] == 0) {
        chosen.push_back(r);
        chosen_w.push_back(w);
      }
    }
    for (size_t c = 0; c < chosen.size(); ++c) {
      const int32_t r = chosen[c];
      const double w = chosen_w[c];
      if (ps->row_count[r] <= 0 || ps->row_count[p] <= 0) continue;
      presolve_mark_changed(ps, r, 0, 0, clock);
      const int64_t pb = ps->row_start[p], pe = ps->row_end[p];
      // Cleared first, because the target may lack some pivot columns. There dense must hold w
      // times the pivot value alone, not something left from another row.
      for (int64_t e = pb; e < pe; ++e) dense[size_t(ps->row_colidx[e])] = 0.0;
      for (int64_t e = ps->row_start[r]; e < ps->row_end[r]; ++e)
        dense[size_t(ps->row_colidx[e])] = ps->row_value[e];
      for (int64_t e = pb; e < pe; ++e) {
        double &v = dense[size_t(ps->row_colidx[e])];
        v += w * ps->row_value[e];
        if (std::fabs(v) < 1e-10) v = 0.0;
      }
      for (int64_t e = ps->row_start[r]; e < ps->row_end[r]; ++e)
        ps->row_value[e] = dense[size_t(ps->row_colidx[e])];
      ps->rhs[r] += w * ps->rhs[p];
      W += ps->row_count[p] + ps->row_count[r];
      // Pivot columns: r's entry takes its new value or leaves.
      for (int64_t e = pb; e < pe; ++e) {
        const int32_t j = ps->row_colidx[e];
        if (ps->col_count0[j] <= 0) continue;
        int64_t at = ps->col_start[j];
        for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
          const int32_t i = ps->col_rowidx[t];
          if (ps->row_count[i] <= 0) continue;
          double v = ps->col_value[t];
          if (i == r) {
            v = dense[size_t(j)];
            if (v == 0.0) continue;
          }
          ps->col_rowidx[at] = i;
          ps->col_value[at++] = v;
        }
        ps->col_end[j] = at;
        ps->col_count0[j] = int32_t(at - ps->col_start[j]);
        W += ps->col_count0[j];
      }
      // Compact r, remembering which pivot columns it already had.
      int64_t at = ps->row_start[r];
      for (int64_t e = ps->row_start[r]; e < ps->row_end[r]; ++e) {
        const int32_t j = ps->row_colidx[e];
        const double v = ps->row_value[e];
        dense[size_t(j)] = 0.0;
        if (ps->col_count0[j] <= 0 || v == 0.0) continue;
        ps->row_colidx[at] = j;
        ps->row_value[at++] = v;
      }
      // The fill-in has to fit into the slots the cancelled entries gave up. An accepted score of
      // 2 or more means that more entries left than appear.
      const int64_t slots_end = ps->row_end[r];
      ps->row_end[r] = at;
      ps->row_count[r] = int32_t(at - ps->row_start[r]);
      // Fill-in: the pivot columns r did not have.
      fill.clear();
      for (int64_t e = pb; e < pe; ++e) {
        const int32_t j = ps->row_colidx[e];
        if (ps->col_count0[j] <= 0 || dense[size_t(j)] == 0.0) continue;
        if (ps->row_end[r] >= slots_end) break;  // cannot happen for an accepted row
        ps->row_colidx[ps->row_end[r]] = j;
        ps->row_value[ps->row_end[r]++] = dense[size_t(j)];
        ++ps->row_count[r];
        fill.push_back(j);
      }
      for (const int32_t j : fill) {
        const double v = dense[size_t(j)];
        dense[size_t(j)] = 0.0;
        // Measured before a possible compaction, which can only shorten the column, so it remains
        // an upper bound on the room needed.
        const int64_t len = ps->col_end[j] - ps->col_start[j];
        if (free_slot + len >= ps->nnz_capacity) {
          if ((s = presub_compact_columns(env, ps, 1)) != 0) return s;
          // Compaction moves the columns and may reallocate the arrays, so the free slot is
          // searched again and the arrays are reached through ps each time.
          free_slot = 0;
          for (int32_t q = 0; q < n; ++q)
            if (ps->col_end[q] > free_slot) free_slot = ps->col_end[q];
          if (free_slot + len + 1 > ps->nnz_capacity) return 1012;
        }
        int64_t to = free_slot;
        bool placed = false;
        for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
          // The new entry goes before the first larger row index, which keeps the column ascending
          // as presub_sparsify needs it.
          if (!placed && ps->col_rowidx[t] > r) {
            ps->col_rowidx[to] = r;
            ps->col_value[to++] = v;
            placed = true;
          }
          ps->col_rowidx[to] = ps->col_rowidx[t];
          ps->col_value[to++] = ps->col_value[t];
        }
        if (!placed) {
          ps->col_rowidx[to] = r;
          ps->col_value[to++] = v;
        }
        // The old slots become a gap, and the column now lies behind later ones.
        ps->col_start[j] = free_slot;
        ps->col_end[j] = to;
        ps->col_count0[j] = int32_t(to - free_slot);
        free_slot = to;
      }
      // The fill-in was appended behind the old entries, so column order is lost only if there was
      // any.
      if (!fill.empty())
        sort_int_dbl_asc(ps->row_count[r], ps->row_colidx + ps->row_start[r],
                         ps->row_value + ps->row_start[r], clock);
      ps->coefs_modified += pe - pb;
      presub_refresh_row(ps, r, clock);
      const bool removed = ps->row_count[r] < 0;
      if ((s = presub_push_row_combination(env, ps, p, r, removed ? 1 : 0, w)) != 0) return s;
    }
  }
  detclock_charge(clock, uint64_t(W) + scored);
  // Closes the gaps left by moved columns and puts the columns back in ascending storage order.
  return presub_compact_columns(env, ps, 0);
}
