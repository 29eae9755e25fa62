// Forward and backward solves with the LU factor and its eta file.
//
// Forward: row space -> (L columns, pivot scales) slot space -> (etas) ->
// (U columns, back-substitution in U order) position space. Backward runs
// the passes transposed in reverse. Each sparse pass picks a sweep over the
// steps or a heap-ordered search that visits only the reached nonzeros, and
// leaves the search for a sweep once the pending set is large.
#include "zelvo/lu/solve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sfull.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute cut-off that big() compares magnitudes with. It isn't relative to the size of the
// vector, so a badly scaled right-hand side loses more entries than a well scaled one. The test
// there is strict: in double arithmetic a value of exactly 1e-13 is dropped and 2e-13 stays.
template <class R>
constexpr R tol_of() {
  if constexpr (std::is_same_v<R, double>) {
    return 1e-13;
  } else {
    return 1e-18L;
  }
}

// The spike, the cached row of U^-1 and the eta view hold values of type R behind a field that is
// read as double elsewhere. Go through this cast with the R of the factor in hand; plain indexing
// of values[] would read the wrong bytes when R is long double.
template <class R>
inline R *rvals(const SparseVec *v) {
  return reinterpret_cast<R *>(v->values);
}

// Decides whether a value goes on into the next pass or the result. Several loops clear the work
// cell before they ask this, so that a rejected value doesn't stay behind in the shared work
// arrays.
template <class R>
inline bool big(R v, R tol) {
  return std::fabs(v) > tol;  // drops NaN
}

// Used where the question is whether a cell needs work or clearing, not whether its value matters.
// Since NaN passes here and fails big(), a loop that tests nonzero, clears the cell and then tests
// big() also wipes a NaN out of the work array.
template <class R>
inline bool nonzero(R v) {
  return !(v == R(0));  // NaN counts as nonzero
}

// Per-entry estimate of a sweep: steps x (entries / m).
template <class R, class I>
uint64_t sweep_estimate(const LuFactorT<R, I> *f, int64_t steps, double size) {
  // With m = 1000, 200 steps and 3000 entries the charge is 200 x (1 + 6) = 1400. An empty factor
  // or a size of zero falls back to the step count, which avoids dividing by m = 0, and a negative
  // step count gives 0 rather than a huge unsigned number.
  if (f->m <= 0 || steps <= 0 || size <= 0) return uint64_t(steps > 0 ? steps : 0);
  return uint64_t(double(steps) * (1.0 + 2.0 * size / double(f->m)));
}

// The backward passes' estimate: a charge per step processed, and for the
// columns they read three times the entries per step (steps x 3 x size / m).
template <class R, class I>
uint64_t bsweep_estimate(const LuFactorT<R, I> *f, int64_t steps, double size) {
  // The same 200 steps, 3000 entries and m = 1000 give 200 x (1 + 9) = 2000 here, against 1400 for
  // the forward estimate.
  if (f->m <= 0 || steps <= 0 || size <= 0) return uint64_t(steps > 0 ? steps : 0);
  return uint64_t(double(steps) * (1.0 + 3.0 * size / double(f->m)));
}

// The factor keeps one total, so the U part is what remains after the eta and L entries are taken
// off. The result is held at zero or more; the estimates then fall back to their plain step count.
template <class R, class I>
double u_size(const LuFactorT<R, I> *f) {
  double u = f->factor_nnz - double(zlvel_eta_entries(f->eta)) - double(f->l_nnz);
  return u > 0 ? u : 0;
}

// Appends without looking for duplicates. That holds because a pass zeroes a slot as it reads it
// and meets each step once, so a position is reported at most once per solve. The caller must have
// reset nnz first.
inline void output(DenseIndexedVec *out, int32_t j, double v) {
  out->values[j] = v;
  out->indices[out->nnz++] = j;
}

// ---- Forward: L and eta pass ----------------------------------------------------

// Sweep of the L columns from step k0: row work rw (row space) into w.
template <class R, class I>
void lsweep(LuFactorT<R, I> *f, int32_t k0, R *w, R *rw, int32_t *list, int32_t *n, int64_t *cnt,
            uint64_t *work) {
  // Steps must go upwards: the value read at step k is final only once the columns before it have
  // been applied, so a column's entries have to lie in rows whose slots come later.
  const int32_t m = f->m;
  for (int32_t k = k0; k < m; ++k) {
    int32_t r = f->row_of_slot[k];
    R v = rw[r];
    if (!nonzero(v)) continue;
    // The row work is handed back all zero, which later solves rely on. Clearing the cell before
    // the column is applied keeps that true without a second pass.
    rw[r] = 0;
    I b = f->l_col_begin[k], e = f->l_col_end[k];
    for (I q = b; q < e; ++q) rw[f->l_index[q]] += v * f->l_value[q];
    // The column was applied with the unscaled v; the pivot scale goes into the slot value alone.
    // With v = 6, a scale of 0.5 and an L entry of -2, the target row receives -12 and the slot
    // holds 3.
    w[k] = v * f->pivot_scale[k];
    f->slot_marks[k] = 1;
    // No check of the mark is needed before listing: the sweep starts at or beyond the end of the
    // unit prefix and, after a search, beyond the slots already popped, so k can't be in the list
    // yet.
    list[(*n)++] = k;
    if (cnt != nullptr) *cnt += int64_t(e - b) + 1;
  }
  *work += sweep_estimate(f, m - k0, double(f->l_nnz));
}

// L and eta pass of a into w = work_a with the listed (marked) slots.
// Returns the list length.
template <class R, class I>
int32_t lpass_sparse(LuFactorT<R, I> *f, const SparseVec *a, int32_t *list, int64_t *cnt, DetClock *clock) {
  // On return the values sit in work_a by slot, the listed slots are still marked in slot_marks,
  // and row work, row marks and heap are clean again. The caller owns the clean-up of the listed
  // slots. No tolerance is applied here, so the list can hold tiny values or exact zeros.
  const int32_t m = f->m;
  R *w = f->work_a;
  R *rw = f->work_b;
  const int32_t lu = f->l_unit_steps;
  int32_t n = 0;
  uint64_t work = uint64_t(a->count);
  // The search pays off only for very sparse input. With m = 10000, 199 entries lead to the
  // search, while 200 give 10000 > 10000, which is false, and so the sweep.
  const bool search = f->hypersparse_off == 0 && double(m) > 50.0 * double(a->count);
  if (!search) {
    // A start of m makes the sweep empty when the whole right-hand side falls in the unit prefix.
    int32_t start = m;
    for (int32_t q = 0; q < a->count; ++q) {
      int32_t r = a->indices[q];
      int32_t k = f->slot_of_row[r];
      // Slots below l_unit_steps need just their scaling, as no L column is applied for them.
      // Values are assigned, not added, so the row indices in a must be distinct: a repeated row
      // would lose its first value and, in the prefix, be listed twice.
      if (k < lu) {
        w[k] = R(a->values[q]) * f->pivot_scale[k];
        f->slot_marks[k] = 1;
        list[n++] = k;
      } else {
        rw[r] = R(a->values[q]);
        if (k < start) start = k;
      }
    }
    lsweep(f, start, w, rw, list, &n, cnt, &work);
  } else {
    IntHeap *h = &f->heap;
    heap_int_clear(h);
    for (int32_t q = 0; q < a->count; ++q) {
      int32_t r = a->indices[q];
      int32_t k = f->slot_of_row[r];
      if (k < lu) {
        w[k] = R(a->values[q]) * f->pivot_scale[k];
        f->slot_marks[k] = 1;
        list[n++] = k;
      } else {
        rw[r] = R(a->values[q]);
        if (f->row_marks[r] == 0) {
          f->row_marks[r] = 1;
          heap_int_push_min(h, k);
        }
      }
    }
    // Popping the smallest slot first gives the same order as the sweep, so a row's value is
    // complete when its turn comes. A set row mark means that the row's slot is waiting in the
    // heap, which stops a second push when two columns reach the same row.
    while (h->count > 0) {
      int32_t k = heap_int_pop_min(h);
      int32_t r = f->row_of_slot[k];
      R v = rw[r];
      f->row_marks[r] = 0;
      ++work;
      // Contributions may have cancelled to exactly zero by now; such a slot is then left out of
      // the list and its column isn't read.
      if (nonzero(v)) {
        rw[r] = 0;
        I b = f->l_col_begin[k], e = f->l_col_end[k];
        for (I q = b; q < e; ++q) {
          int32_t r2 = f->l_index[q];
          rw[r2] += v * f->l_value[q];
          if (f->row_marks[r2] == 0) {
            f->row_marks[r2] = 1;
            heap_int_push_min(h, f->slot_of_row[r2]);
          }
        }
        w[k] = f->pivot_scale[k] * v;
        f->slot_marks[k] = 1;
        list[n++] = k;
        work += uint64_t(e - b) * 2 + 1;
        if (cnt != nullptr) *cnt += int64_t(e - b) + 1;
      }
      if (h->count == 0) break;
      int32_t kmin = h->items[0];
      // Compares the pending slots with the steps left. With m = 10000 and kmin = 9000, 20 pending
      // slots give 1000 >= 1000 and the sweep takes over from kmin; 19 would stay in the search.
      if (int64_t(h->count) * 50 >= int64_t(m - kmin)) {
        // The sweep finds its rows by value and ignores the marks, so the marks of pending rows
        // must be reset here, while the heap still lists them. Their values stay in the row work
        // for the sweep to pick up.
        for (int32_t q = 0; q < h->count; ++q) f->row_marks[f->row_of_slot[h->items[q]]] = 0;
        work += uint64_t(h->count);
        heap_int_clear(h);
        lsweep(f, kmin, w, rw, list, &n, cnt, &work);
        break;
      }
    }
  }
  detclock_charge(clock, work);
  if (f->eta != nullptr && f->eta->count > 0) {
    // The etas act on slot values, so they have to wait until the L pass is complete. Marks, list
    // and length are handed over together because an eta can make a slot nonzero that L didn't
    // reach, and the caller clears work_a by this list alone.
    int64_t t = zlvel_eta_apply_list_counted(f->eta, w, f->slot_marks, list, &n, clock);
    if (cnt != nullptr) *cnt += t;
  }
  return n;
}

// ---- Forward: U passes -----------------------------------------------------------

template <class R, class I>
void upass_from_step(LuFactorT<R, I> *f, int32_t a, DenseIndexedVec *out, int64_t *cnt, DetClock *clock) {
  // Expects the values in work_a by slot, with nothing left above step a, and ignores slot marks
  // altogether. Positions are appended in the order they are processed, so the index list of the
  // result isn't sorted.
  R *w = f->work_a;
  const R tol = tol_of<R>();
  const int32_t uu = f->u_unit_steps;
  for (int32_t t = a; t >= uu && t >= 0; --t) {
    int32_t s = f->slot_of_step[t];
    R v = w[s];
    // Cleared before the test, so a value under the tolerance is removed from the work array as
    // well as from the result.
    w[s] = 0;
    if (!big(v, tol)) continue;
    int32_t j = f->position_of_step[t];
    I b = f->u_col_begin[j], e = f->u_col_end[j];
    // The U columns carry no diagonal: v is already the solution value because the pivot scale was
    // applied in the L pass. The entries belong to slots of earlier steps, which is why t runs
    // downwards.
    for (I q = b; q < e; ++q) w[f->u_col_slot[q]] -= v * f->u_col_value[q];
    output(out, j, double(v));
    if (cnt != nullptr) *cnt += int64_t(e - b) + 1;
  }
  // The first u_unit_steps steps have no column to apply, so their order is free. They must still
  // come after the loop above, whose columns can write into their slots.
  int32_t top = std::min(a, uu - 1);
  for (int32_t t = 0; t <= top; ++t) {
    int32_t s = f->slot_of_step[t];
    R v = w[s];
    w[s] = 0;
    if (big(v, tol)) output(out, f->position_of_step[t], double(v));
  }
  detclock_charge(clock, sweep_estimate(f, int64_t(a) + 1, u_size(f)));
}

// Sparse U pass of the n1 steps in the heap's item storage (their slots
// marked); returns the step to resume a sweep from, or -1.
template <class R, class I>
int32_t upass_sparse(LuFactorT<R, I> *f, int32_t n1, int32_t tmax, DenseIndexedVec *out, int64_t *cnt,
                     DetClock *clock) {
  // On a return of -1 the solve is complete and work array and marks are clean. Otherwise the
  // marks are clean but the unprocessed values remain in work_a, and the caller must finish with
  // upass_from_step from the returned step.
  R *w = f->work_a;
  const R tol = tol_of<R>();
  const int32_t uu = f->u_unit_steps;
  const int32_t m = f->m;
  IntHeap *h = &f->heap;
  int32_t *items = h->items;
  uint64_t work = uint64_t(n1);
  if (tmax < uu) {
    for (int32_t q = 0; q < n1; ++q) {
      int32_t t = items[q];
      int32_t s = f->slot_of_step[t];
      R v = w[s];
      f->slot_marks[s] = 0;
      w[s] = 0;
      if (big(v, tol)) output(out, f->position_of_step[t], double(v));
    }
    detclock_charge(clock, work);
    return -1;
  }
  // Too many starting steps for a search. With n1 = 10, tmax = 300 fails the test and a sweep
  // starts at step 300; tmax = 301 goes on to the search. Marks go first, since the sweep won't
  // touch them.
  if (!(double(tmax) > 30.0 * double(n1))) {
    for (int32_t q = 0; q < n1; ++q) f->slot_marks[f->slot_of_step[items[q]]] = 0;
    detclock_charge(clock, work);
    return tmax;
  }
  // Search: prefix steps set aside at the back of the item storage.
  int32_t tail = m;  // aside = items[tail .. m)
  h->count = 0;
  // The heap is built in the array being read. It holds at most q items when items[q] is fetched,
  // so a push can't overwrite an unread step. The set-aside steps grow from the other end, and as
  // n1 is below m / 30 here the two ends stay apart.
  for (int32_t q = 0; q < n1; ++q) {
    int32_t t = items[q];
    if (t < uu) {
      items[--tail] = t;
    } else {
      heap_int_push_max(h, t);
    }
  }
  int32_t resume = -1;
  while (h->count > 0) {
    int32_t t = heap_int_pop_max(h);
    int32_t s = f->slot_of_step[t];
    R v = w[s];
    f->slot_marks[s] = 0;
    w[s] = 0;
    ++work;
    if (!big(v, tol)) continue;
    int32_t j = f->position_of_step[t];
    I b = f->u_col_begin[j], e = f->u_col_end[j];
    // A long column would flood the heap. At t = 400 a column of 20 entries already stops the
    // search. Value, mark and heap entry are put back first, so this step is treated like the
    // other pending ones and the sweep resumes at t itself.
    if (double(e - b) >= double(t) / 20.0) {
      w[s] = v;
      f->slot_marks[s] = 1;
      heap_int_push_max(h, t);
      resume = h->items[0];
      break;
    }
    output(out, j, double(v));
    for (I q = b; q < e; ++q) {
      int32_t s2 = f->u_col_slot[q];
      w[s2] -= v * f->u_col_value[q];
      // A slot is marked while it waits, either in the heap or among the set-aside steps. That
      // keeps it from being stored twice, and so heap and set-aside part together fit into the m
      // cells of the item array.
      if (f->slot_marks[s2] == 0) {
        f->slot_marks[s2] = 1;
        int32_t t2 = f->step_of_slot[s2];
        if (t2 < uu) {
          items[--tail] = t2;
        } else {
          heap_int_push_max(h, t2);
        }
      }
    }
    work += uint64_t(e - b) * 2 + 1;
    if (cnt != nullptr) *cnt += int64_t(e - b) + 1;
    if (h->count == 0) break;
    if (int64_t(h->count) * 20 >= int64_t(h->items[0])) {
      resume = h->items[0];
      break;
    }
  }
  if (resume >= 0) {
    // Values stay in work_a and the marks alone are reset. The set-aside prefix steps need no
    // output here, because the sweep that follows ends with the whole prefix.
    for (int32_t q = 0; q < h->count; ++q) f->slot_marks[f->slot_of_step[h->items[q]]] = 0;
    for (int32_t q = tail; q < m; ++q) f->slot_marks[f->slot_of_step[items[q]]] = 0;
    work += uint64_t(h->count + (m - tail));
    heap_int_clear(h);
  } else {
    // The prefix steps come out last, when no column is left that could still change their slots.
    for (int32_t q = tail; q < m; ++q) {
      int32_t t = items[q];
      int32_t s = f->slot_of_step[t];
      R v = w[s];
      f->slot_marks[s] = 0;
      w[s] = 0;
      if (big(v, tol)) output(out, f->position_of_step[t], double(v));
    }
    work += uint64_t(m - tail);
  }
  detclock_charge(clock, work);
  return resume;
}

// Keep leaves the result of the L and eta passes in f->spike, by slot and in the factor's
// arithmetic. Drop borrows the spike's index array as a work list all the same and leaves its
// count at zero.
enum class SpikeMode { Drop, Keep };

// Runs the L and eta pass, filters its list by the tolerance, then solves with U by search or
// sweep. Any earlier spike in the factor is lost even in Drop mode, since its index array is the
// slot list and its count is reset.
template <class R, class I>
void ftran_sparse_impl(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, SpikeMode mode,
                       int64_t *cnt, DetClock *clock) {
  sparse_dvec_clear(out, clock);
  out->nnz = 0;
  f->spike.count = 0;
  if (f->m <= 0) return;
  const R tol = tol_of<R>();
  R *w = f->work_a;
  // The slot list and the spike indices are one array. The loop below compacts it in place: kept
  // never exceeds q, so no unread slot is overwritten.
  int32_t *list = f->spike.indices;
  R *sv = rvals<R>(&f->spike);
  int32_t n0 = lpass_sparse(f, a, list, cnt, clock);
  int32_t *items = f->heap.items;
  int32_t n1 = 0, tmax = -1, kept = 0;
  const bool search = f->hypersparse_off == 0;
  for (int32_t q = 0; q < n0; ++q) {
    int32_t s = list[q];
    R v = w[s];
    if (!big(v, tol)) {
      w[s] = 0;
      f->slot_marks[s] = 0;
      continue;
    }
    // The search in upass_sparse expects the surviving slots to be marked and their steps in the
    // heap's item array; the sweep uses neither, so the marks are taken off at once.
    if (!search) f->slot_marks[s] = 0;
    int32_t t = f->step_of_slot[s];
    if (search) items[n1] = t;
    ++n1;
    if (t > tmax) tmax = t;
    if (mode == SpikeMode::Keep) {
      list[kept] = s;
      sv[kept] = v;
      ++kept;
    }
  }
  f->spike.count = kept;
  detclock_charge(clock, uint64_t(n0));
  if (search) {
    if (n1 > 0) {
      int32_t resume = upass_sparse(f, n1, tmax, out, cnt, clock);
      // Zero means that step 0 is still to be done, and -1 that the search finished, hence the
      // test for >= 0.
      if (resume >= 0) upass_from_step(f, resume, out, cnt, clock);
    }
  } else if (tmax >= 0) {
    upass_from_step(f, tmax, out, cnt, clock);
  }
}

// ---- Row of U^-1 (shared by the update and the leaving-row solve) --------------------

template <class R, class I>
void solve_urow_for_btran(LuFactorT<R, I> *f, int32_t p, uint64_t *cnt, DetClock *clock) {
  SparseVec *row = &f->u_inverse_row;
  // Cache hit: neither cost nor count is added. The test looks at the position alone, so whoever
  // changes U or borrows these arrays must invalidate the entry, as solve_btran_row_add does with
  // count 0 and position -1.
  if (row->count > 0 && f->u_inverse_row_position == p) return;
  const int32_t m = f->m;
  const R tol = tol_of<R>();
  R *rv = rvals<R>(row);
  int32_t c = f->step_of_position[p];
  int32_t s0 = f->slot_of_step[c];
  row->count = 0;
  // A U row without entries means that this row of U^-1 is the unit vector itself, so a single
  // pair (s0, 1) answers the request.
  if (f->u_row_end[s0] == f->u_row_begin[s0]) {
    row->indices[0] = s0;
    rv[0] = R(1);
    row->count = 1;
    f->u_inverse_row_position = p;
    detclock_charge(clock, 1);
    return;
  }
  // Here work_a is indexed by position, while the forward passes index it by slot, and slot_marks
  // follows suit. Both uses can share the arrays because each pass takes them all zero and leaves
  // them all zero.
  R *wk = f->work_a;  // position space
  int32_t n = 0;
  uint64_t work = 0;
  auto spread = [&](int32_t t, R h, bool push) {
    int32_t s = f->slot_of_step[t];
    row->indices[n] = s;
    rv[n] = h;
    ++n;
    I b = f->u_row_begin[s], e = f->u_row_end[s];
    for (I q = b; q < e; ++q) {
      int32_t j2 = f->u_row_position[q];
      // Row entries with a negative position are passed over; they stand for no column and would
      // index in front of the work array.
      if (j2 < 0) continue;
      wk[j2] -= f->u_row_value[q] * h;
      if (push && f->slot_marks[j2] == 0) {
        f->slot_marks[j2] = 1;
        heap_int_push_min(&f->heap, f->step_of_position[j2]);
      }
    }
    work += uint64_t(e - b) + 1;
    if (cnt != nullptr) *cnt += uint64_t(e - b);
  };
  wk[p] = 1;
  int32_t start = c;
  // With 50 steps or fewer left, a plain sweep from c is used and no heap is set up.
  if (m - c > 50) {
    IntHeap *h = &f->heap;
    heap_int_clear(h);
    f->slot_marks[p] = 1;
    heap_int_push_min(h, c);
    // Makes the sweep after the search empty unless the search breaks off and sets a step to
    // resume from.
    start = m;
    while (h->count > 0) {
      int32_t t = heap_int_pop_min(h);
      int32_t j = f->position_of_step[t];
      R v = wk[j];
      f->slot_marks[j] = 0;
      wk[j] = 0;
      ++work;
      if (!big(v, tol)) continue;
      spread(t, v, true);
      if (h->count == 0) break;
      if (int64_t(h->count) * 50 >= int64_t(h->items[0])) {
        start = h->items[0];
        for (int32_t q = 0; q < h->count; ++q) f->slot_marks[f->position_of_step[h->items[q]]] = 0;
        work += uint64_t(h->count);
        heap_int_clear(h);
        break;
      }
    }
  }
  const int32_t searched = n;
  for (int32_t t = start; t < m; ++t) {
    int32_t j = f->position_of_step[t];
    R v = wk[j];
    if (!nonzero(v)) continue;
    // The cell is cleared before the tolerance test, so tiny values and NaN don't survive into the
    // next user of work_a.
    wk[j] = 0;
    if (!big(v, tol)) continue;
    spread(t, v, false);
  }
  // The sweep's estimate goes by the pairs it found, each charged the U
  // entries of an average row (U size / m), not by the steps it passed over.
  if (n > searched && m > 0) work += uint64_t(double(n - searched) * u_size(f) / double(m));
  // The first pair is slot s0 with value 1, so a computed row has a count of at least 1. That is
  // what lets a count of 0 stand for an empty cache in the test at the top.
  row->count = n;
  f->u_inverse_row_position = p;
  detclock_charge(clock, work);
}

// ---- Backward passes -------------------------------------------------------------

// U^T pass of c (n entries) into work_b with the slot list; returns its length.
template <class R, class I>
int32_t solve_utpass_sparse(LuFactorT<R, I> *f, int32_t n, const int32_t *idx, const double *val,
                      int32_t *list, DetClock *clock) {
  // Reads c by position and leaves the result in work_b by slot, with the slots listed in the
  // order they were found. work_a, the marks and the heap are clean afterwards; work_b isn't, and
  // the L^T pass that follows consumes it. With n = 0 nothing is done and 0 is returned.
  const int32_t m = f->m;
  const R tol = tol_of<R>();
  R *wa = f->work_a;
  R *wb = f->work_b;
  int32_t *items = f->heap.items;
  uint64_t work = uint64_t(n);
  int32_t e = m;
  // Marks and heap items are prepared only when a search is possible at all. With m = 10000 that
  // means up to 333 entries, as 30 x 333 = 9990.
  bool marked = double(m) > 30.0 * double(n);
  for (int32_t q = 0; q < n; ++q) {
    int32_t j = idx[q];
    // Assigned rather than added, so the indices must be distinct; a repeated one would also enter
    // the heap twice.
    wa[j] = R(val[q]);
    int32_t t = f->step_of_position[j];
    if (marked) {
      f->slot_marks[j] = 1;
      items[q] = t;
    }
    if (t < e) e = t;
  }
  int32_t len = 0;
  auto spread = [&](int32_t s, R v, bool push) {
    wb[s] = v;
    list[len++] = s;
    I b = f->u_row_begin[s], en = f->u_row_end[s];
    for (I q = b; q < en; ++q) {
      int32_t p = f->u_row_position[q];
      if (p < 0) continue;
      wa[p] -= f->u_row_value[q] * v;
      if (push && f->slot_marks[p] == 0) {
        f->slot_marks[p] = 1;
        heap_int_push_min(&f->heap, f->step_of_position[p]);
      }
    }
    work += uint64_t(en - b) + 1;
  };
  if (marked) {
    // Second test, now that the first step e is known. With m = 10000, n = 10 and e = 9900 there
    // are 100 steps left, not more than 200, so a sweep is cheaper even though the input is
    // sparse.
    if (double(m - e) > 20.0 * double(n)) {
      IntHeap *h = &f->heap;
      h->count = 0;
      for (int32_t q = 0; q < n; ++q) heap_int_push_min(h, items[q]);
      // The steps now live in the heap. Setting e to m skips the sweep below, unless the search
      // breaks off and moves e back to the smallest pending step.
      e = m;
      while (h->count > 0) {
        int32_t t = heap_int_pop_min(h);
        int32_t j = f->position_of_step[t];
        R v = wa[j];
        f->slot_marks[j] = 0;
        wa[j] = 0;
        ++work;
        if (!big(v, tol)) continue;
        // The tolerance was tested first, so a value that is spread is also listed: what work_b
        // holds and what the list names agree, as the next pass requires.
        spread(f->slot_of_step[t], v, true);
        if (h->count == 0) break;
        if (int64_t(h->count) * 10 >= int64_t(h->items[0])) {
          e = h->items[0];
          for (int32_t q = 0; q < h->count; ++q) f->slot_marks[f->position_of_step[h->items[q]]] = 0;
          work += uint64_t(h->count);
          heap_int_clear(h);
          break;
        }
      }
    } else {
      // No heap was built, so the input index array serves to take the marks off again.
      for (int32_t q = 0; q < n; ++q) f->slot_marks[idx[q]] = 0;
    }
  }
  for (int32_t t = e; t < m; ++t) {
    int32_t j = f->position_of_step[t];
    R v = wa[j];
    wa[j] = 0;
    if (!big(v, tol)) continue;
    spread(f->slot_of_step[t], v, false);
  }
  if (e < m) work += bsweep_estimate(f, m - e, u_size(f));
  detclock_charge(clock, work);
  return len;
}

inline void sv_out(SparseVec *out, int32_t i, double v) {
  out->indices[out->count] = i;
  out->values[out->count] = v;
  out->count += 1;
}

// Tells whether the copy of L by rows from solve_build_l_row_file can be used. A missing slot
// array is accepted if L has no entries, because the row ranges are then empty and the array isn't
// read. With hypersparse_off set the answer is no, which sends callers to the column form.
template <class R, class I>
bool has_l_rows(const LuFactorT<R, I> *f) {
  return f->hypersparse_off == 0 && f->l_row_begin != nullptr && f->l_row_end != nullptr &&
         (f->l_row_slot != nullptr || f->l_nnz == 0);
}

// Eta and L^T pass of work_b (list of n slots) into out.
template <class R, class I>
void solve_ltpass_sparse(LuFactorT<R, I> *f, const int32_t *list, int32_t n, SparseVec *out, uint64_t *cnt,
                   DetClock *clock, double *yadd = nullptr, double scale = 1.0) {
  // Two ways to deliver: without yadd the row values go to out; with it scale times each value is
  // added to yadd and out has just its count zeroed, so an out with null arrays will do. Either
  // way work_b is consumed and left zero. The list may be out's own index array: it is copied, or
  // not needed, before the first output.
  const int32_t m = f->m;
  const R tol = tol_of<R>();
  const int32_t lu = f->l_unit_steps;
  R *wa = f->work_a;
  R *wb = f->work_b;
  out->count = 0;
  uint64_t work = 0;
  auto emit = [&](int32_t i, R v) {
    if (yadd != nullptr) {
      yadd[i] += double(R(scale) * v);
    } else {
      sv_out(out, i, double(v));
    }
  };
  // Column form for denser vectors, or if L has no row copy. With m = 1000 it starts at n = 100.
  // It ignores the list and works on all of work_b.
  if (!has_l_rows(f) || 10.0 * double(n) >= double(m)) {
    if (f->eta != nullptr) {
      int64_t t = zlvel_eta_apply_transposed_dense_counted(f->eta, wb, clock);
      if (cnt != nullptr) *cnt += uint64_t(t);
    }
    int32_t K = m - 1;
    while (K >= 0 && !nonzero(wb[K])) --K;
    work += uint64_t(m - K);
    // Dot-product form, from the last slot down. The rows that column k refers to belong to later
    // slots, so their results are already in work_a, which is indexed by row here.
    for (int32_t k = K; k >= lu; --k) {
      R W = wb[k] * f->pivot_scale[k];
      I b = f->l_col_begin[k], e = f->l_col_end[k];
      for (I q = b; q < e; ++q) W += wa[f->l_index[q]] * f->l_value[q];
      if (cnt != nullptr) *cnt += uint64_t(e - b) + 1;
      int32_t i = f->row_of_slot[k];
      if (yadd != nullptr) {
        wa[i] = W;
        yadd[i] += double(R(scale) * W);
      } else if (big(W, tol)) {
        // Results under the tolerance aren't stored in work_a, so later dot products treat them as
        // zero, as the search form does. The values of out are filled in afterwards from work_a,
        // using the indices noted here.
        out->indices[out->count++] = i;
        wa[i] = W;
      }
    }
    // Slots above K were found to be zero and the unit prefix is cleared further down, so this
    // range is enough to leave work_b clean.
    for (int32_t k = lu; k <= K; ++k) wb[k] = 0;
    if (yadd != nullptr) {
      for (int32_t k = lu; k <= K; ++k) wa[f->row_of_slot[k]] = 0;
    } else {
      for (int32_t q = 0; q < out->count; ++q) {
        int32_t i = out->indices[q];
        out->values[q] = double(wa[i]);
        wa[i] = 0;
      }
    }
    for (int32_t k = 0; k < lu; ++k) {
      R X = wb[k];
      if (!nonzero(X)) continue;
      wb[k] = 0;
      // Accumulating into y takes every unit slot; the output keeps those
      // above the tolerance (tested before scaling).
      if (yadd != nullptr || big(X, tol)) {
        emit(f->row_of_slot[k], X * f->pivot_scale[k]);
        if (cnt != nullptr) *cnt += 1;
      }
    }
    work += bsweep_estimate(f, K + 1, double(f->l_nnz));
    detclock_charge(clock, work);
    return;
  }
  IntHeap *h = &f->heap;
  int32_t *items = h->items;
  int32_t len = n;
  // The list moves into the heap's item array before out is written, which is what allows a caller
  // to pass out->indices as the list. Items and marks together then form the list that the eta
  // file may extend.
  for (int32_t q = 0; q < n; ++q) {
    items[q] = list[q];
    f->slot_marks[list[q]] = 1;
  }
  if (f->eta != nullptr && f->eta->count > 0) {
    int64_t t = zlvel_eta_apply_transposed_list_counted(f->eta, wb, f->slot_marks, items, &len, clock);
    if (cnt != nullptr) *cnt += uint64_t(t);
  }
  if (cnt != nullptr) *cnt += uint64_t(len);
  work += uint64_t(len);
  int32_t J = -1;
  if (double(m) > 30.0 * double(len)) {
    int32_t tail = m;
    h->count = 0;
    for (int32_t q = 0; q < len; ++q) {
      int32_t s = items[q];
      // Scaling comes before any spreading, because contributions from later slots are added as
      // they are. With a slot value of 4, a scale of 0.5 and a contribution of 3 the result is 5;
      // scaling afterwards would give 3.5.
      wb[s] *= f->pivot_scale[s];
      if (s < lu) {
        items[--tail] = s;
      } else {
        heap_int_push_max(h, s);
      }
      if (s > J) J = s;
    }
    bool finished = false;
    // If every listed slot is in the unit prefix the heap is empty, the search is skipped and J
    // points into the prefix. Otherwise the largest slot has to be far out: with len = 10, slot
    // 5000 starts the search and slot 300 doesn't.
    if (h->count > 0 && double(h->items[0]) > 30.0 * double(len)) {
      while (h->count > 0) {
        int32_t k = heap_int_pop_max(h);
        f->slot_marks[k] = 0;
        R P = wb[k];
        wb[k] = 0;
        ++work;
        if (big(P, tol)) {
          emit(f->row_of_slot[k], P);
          I b = f->l_row_begin[k], e = f->l_row_end[k];
          for (I q = b; q < e; ++q) {
            int32_t s = f->l_row_slot[q];
            wb[s] += f->l_row_value[q] * P;
            if (f->slot_marks[s] == 0) {
              f->slot_marks[s] = 1;
              if (s < lu) {
                items[--tail] = s;
              } else {
                heap_int_push_max(h, s);
              }
            }
          }
          work += uint64_t(e - b) + 1;
          if (cnt != nullptr) *cnt += uint64_t(e - b);
        }
        if (h->count == 0) break;
        // Breaks off with slots still pending, which is how the code below tells a handover from a
        // finished search. The largest pending slot then becomes the start of the sweep.
        if (int64_t(h->count) * 20 >= int64_t(h->items[0])) break;
      }
      if (h->count == 0) {
        for (int32_t q = tail; q < m; ++q) {
          int32_t s = items[q];
          R v = wb[s];
          f->slot_marks[s] = 0;
          wb[s] = 0;
          if (big(v, tol)) emit(f->row_of_slot[s], v);
        }
        finished = true;
      } else {
        J = h->items[0];
      }
    }
    if (!finished) {
      // The sweeps below go by value alone, so pending and set-aside slots lose their marks here,
      // before the heap is emptied.
      for (int32_t q = 0; q < h->count; ++q) f->slot_marks[h->items[q]] = 0;
      for (int32_t q = tail; q < m; ++q) f->slot_marks[items[q]] = 0;
      heap_int_clear(h);
    } else {
      detclock_charge(clock, work);
      return;
    }
  } else {
    for (int32_t q = 0; q < len; ++q) {
      int32_t s = items[q];
      wb[s] *= f->pivot_scale[s];
      f->slot_marks[s] = 0;
      if (s > J) J = s;
    }
  }
  // Same order and row form as the search, but each slot from J down is looked at. work_b is
  // already scaled on both ways into this loop, so no pivot scale appears in it.
  for (int32_t k = J; k >= lu; --k) {
    R v = wb[k];
    if (!nonzero(v)) continue;
    wb[k] = 0;
    if (!big(v, tol)) continue;
    emit(f->row_of_slot[k], v);
    I b = f->l_row_begin[k], e = f->l_row_end[k];
    for (I q = b; q < e; ++q) wb[f->l_row_slot[q]] += f->l_row_value[q] * v;
    if (cnt != nullptr) *cnt += uint64_t(e - b);
  }
  int32_t top = std::min(J, lu - 1);
  for (int32_t k = 0; k <= top; ++k) {
    R v = wb[k];
    if (!nonzero(v)) continue;
    wb[k] = 0;
    if (big(v, tol)) emit(f->row_of_slot[k], v);
  }
  if (J >= 0) work += bsweep_estimate(f, J + 1, double(f->l_nnz));
  detclock_charge(clock, work);
}

}  // namespace

// ---- Entry points ----------------------------------------------------------------

template <class R, class I>
void solve_upass_dense(LuFactorT<R, I> *f, R *w, R *x, DetClock *clock) {
  // w comes in by slot and is used up; x goes out by position, with each position written. The two
  // must be separate arrays, since x is filled while slots of w are still to be read. Unit steps
  // are copied without a tolerance test.
  const int32_t m = f->m;
  const R tol = tol_of<R>();
  const int32_t uu = f->u_unit_steps;
  for (int32_t t = m - 1; t >= uu; --t) {
    int32_t s = f->slot_of_step[t], j = f->position_of_step[t];
    R c = w[s];
    if (big(c, tol)) {
      for (I q = f->u_col_begin[j]; q < f->u_col_end[j]; ++q) w[f->u_col_slot[q]] -= c * f->u_col_value[q];
      x[j] = c;
    } else {
      x[j] = 0;
    }
  }
  for (int32_t t = 0; t < uu && t < m; ++t) x[f->position_of_step[t]] = w[f->slot_of_step[t]];
  detclock_charge(clock, sweep_estimate(f, m, u_size(f)));
}

// Dense solve that may run in place (x == a). x plays two parts: it holds the row values through
// the L pass, in double whatever R is, and takes the results by position in the U pass. That works
// because all the information has moved into dense_work by slot before the first result is
// written.
template <class R, class I>
void solve_ftran(LuFactorT<R, I> *f, double *x, const double *a, DetClock *clock) {
  const int32_t m = f->m;
  if (m <= 0) return;
  if (x != a) std::memcpy(x, a, sizeof(double) * size_t(m));
  const R tol = tol_of<R>();
  R *w = f->dense_work;
  const int32_t lu = std::min(f->l_unit_steps, m);
  for (int32_t k = 0; k < lu; ++k) w[k] = f->pivot_scale[k] * R(x[f->row_of_slot[k]]);
  for (int32_t k = lu; k < m; ++k) {
    double fx = x[f->row_of_slot[k]];
    // Row values under the tolerance give a zero slot and skip their column, so one tiny entry
    // doesn't cost a whole pass over it.
    if (big(R(fx), tol)) {
      w[k] = f->pivot_scale[k] * R(fx);
      for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) x[f->l_index[q]] += double(R(fx) * f->l_value[q]);
    } else {
      w[k] = 0;
    }
  }
  detclock_charge(clock, uint64_t(m) + sweep_estimate(f, m, double(f->l_nnz)));
  // Must stand between the two passes: the etas act on slot values, after the pivot scaling and
  // before U is applied.
  if (f->eta != nullptr) zlvel_eta_apply_dense(f->eta, w, clock);
  // U pass straight into x (double).
  const int32_t uu = f->u_unit_steps;
  for (int32_t t = m - 1; t >= uu; --t) {
    int32_t s = f->slot_of_step[t], j = f->position_of_step[t];
    R c = w[s];
    if (big(c, tol)) {
      for (I q = f->u_col_begin[j]; q < f->u_col_end[j]; ++q) w[f->u_col_slot[q]] -= c * f->u_col_value[q];
      x[j] = double(c);
    } else {
      x[j] = 0;
    }
  }
  for (int32_t t = 0; t < uu && t < m; ++t) x[f->position_of_step[t]] = double(w[f->slot_of_step[t]]);
  detclock_charge(clock, sweep_estimate(f, m, u_size(f)));
}

// The result is by position, with values in out->values and the nonzero ones listed in
// out->indices. A spike kept by an earlier solve doesn't survive this call.
template <class R, class I>
void solve_ftran_sparse(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, DetClock *clock) {
  ftran_sparse_impl(f, out, a, SpikeMode::Drop, nullptr, clock);
}

// Leaves in f->spike what a holds after the L and eta passes. Use it before the next forward
// solve, which reuses the same storage.
template <class R, class I>
void solve_ftran_spike(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, DetClock *clock) {
  ftran_sparse_impl(f, out, a, SpikeMode::Keep, nullptr, clock);
}

// The count is gathered in a local and then stored, so *work is overwritten, not added to. It
// covers the L columns and U columns applied as well as what the eta pass reports; work may be
// null.
template <class R, class I>
void solve_ftran_spike_counted(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, int64_t *work,
                               DetClock *clock) {
  int64_t cnt = 0;
  ftran_sparse_impl(f, out, a, SpikeMode::Keep, &cnt, clock);
  if (work != nullptr) *work = cnt;
}

// Stops after the etas: no U pass and no solution vector. Since no later pass will empty work_a,
// each listed slot is zeroed and unmarked here, whether it is kept or not. The kept slots are
// packed in place in the list they came from.
template <class R, class I>
void solve_spike_only(LuFactorT<R, I> *f, const SparseVec *a, DetClock *clock) {
  f->spike.count = 0;
  if (f->m <= 0) return;
  const R tol = tol_of<R>();
  R *w = f->work_a;
  int32_t *list = f->spike.indices;
  R *sv = rvals<R>(&f->spike);
  int32_t n0 = lpass_sparse(f, a, list, nullptr, clock);
  int32_t kept = 0;
  for (int32_t q = 0; q < n0; ++q) {
    int32_t s = list[q];
    R v = w[s];
    w[s] = 0;
    f->slot_marks[s] = 0;
    if (big(v, tol)) {
      list[kept] = s;
      sv[kept] = v;
      ++kept;
    }
  }
  f->spike.count = kept;
  detclock_charge(clock, uint64_t(n0));
}

// Fills the cache in f->u_inverse_row for position p. A position out of range is ignored and
// leaves whatever the cache held, so the caller can't tell from a return value.
template <class R, class I>
void solve_urow_for_update(LuFactorT<R, I> *f, int32_t p, DetClock *clock) {
  if (p < 0 || p >= f->m) return;
  solve_urow_for_btran(f, p, nullptr, clock);
}

// ---- Paired forward solves --------------------------------------------------------
//
// Primary P (spike kept) and secondary S through one pass over L, the etas
// and U. Slot work: wP = work_b, wS = work_a; row work: P in work_c, S in
// work_d, in the variant's arithmetic, so that P and its spike come out as
// the spike-keeping solve has them. Where P is negligible S is carried on
// only above the secondary threshold.

namespace {

template <class R>
constexpr R sec_thr() {
  return R(1e-7);
}

// State of one paired solve, made for a single call. It owns no memory: its arrays belong to the
// factor and must be all zero at the start, or to the caller. Charges collect in work and are
// booked by the caller at the end, while the eta routines book their own.
template <class R, class I>
struct PairSolve {
  LuFactorT<R, I> *f;
  DenseIndexedVec *pout;
  double *outP;  // = pout->values
  double *outS;  // = the secondary array
  R *rowP, *rowS;
  R *wP, *wS;
  // Serves as slot list first and receives the spike indices later, packed to the front of the
  // same array.
  int32_t *list;  // = the spike's index array
  int32_t len = 0;
  // Optional counters. Work on a step where P is live goes to cp, even though S is carried along;
  // steps done for S alone go to cs.
  int64_t *cp, *cs;
  uint64_t work = 0;
  int32_t m, lu, uu;
  R tol;

  PairSolve(LuFactorT<R, I> *ff, DenseIndexedVec *po, double *so, int64_t *c1, int64_t *c2)
      : f(ff), pout(po), outP(po->values), outS(so), rowP(ff->work_c), rowS(ff->work_d), wP(ff->work_b),
        wS(ff->work_a), list(ff->spike.indices),
        cp(c1), cs(c2), m(ff->m), lu(ff->l_unit_steps), uu(ff->u_unit_steps), tol(tol_of<R>()) {}

  void count_p(uint64_t n) {
    if (cp != nullptr) *cp += int64_t(n);
  }
  void count_s(uint64_t n) {
    if (cs != nullptr) *cs += int64_t(n);
  }
  // The mark guards against listing a slot twice, which would otherwise happen whenever both
  // right-hand sides touch the same slot.
  void list_slot(int32_t k) {
    if (f->slot_marks[k] == 0) {
      f->slot_marks[k] = 1;
      list[len++] = k;
    }
  }

  // Step k of L with row r: both vectors when P is live there, else S
  // alone when S is. listing: list the slot (only where P is live unless
  // all); push: mark and push newly reached rows (search).
  void lstep(int32_t k, bool listing, bool push, bool all = true) {
    // S travels with P wherever P is nonzero, even if S is zero there, so one read of the column
    // serves both. Where P is zero wP isn't written and keeps its zero.
    int32_t r = f->row_of_slot[k];
    R vp = rowP[r], vs = rowS[r];
    const bool both = nonzero(vp);
    if (!both && !nonzero(vs)) return;
    I b = f->l_col_begin[k], e = f->l_col_end[k];
    rowS[r] = 0;
    if (both) rowP[r] = 0;
    for (I q = b; q < e; ++q) {
      int32_t r2 = f->l_index[q];
      if (both) rowP[r2] += vp * f->l_value[q];
      rowS[r2] += vs * f->l_value[q];
      if (push && f->row_marks[r2] == 0) {
        f->row_marks[r2] = 1;
        heap_int_push_min(&f->heap, f->slot_of_row[r2]);
      }
    }
    wS[k] = vs * f->pivot_scale[k];
    if (both) wP[k] = vp * f->pivot_scale[k];
    // The sweep path lists just the slots where P is live, since its list is for the spike; the
    // search lists S-only slots too, because it starts the U pass from this list.
    if (listing && (both || all)) list_slot(k);
    uint64_t n = uint64_t(e - b) + 1;
    if (both) {
      count_p(n);
    } else {
      count_s(n);
    }
    work += n * (both ? 2 : 1);
  }

  // Right-hand side into the slot (prefix) or row work; returns the smallest
  // L step reached outside the prefix (m when none).
  int32_t scatter(const SparseVec *a, bool primary, bool listing, bool push) {
    // In search mode the heap takes over the role of the start step, so the return value stays m
    // and is not meaningful. A null vector counts as empty.
    int32_t start = m;
    if (a == nullptr) return start;
    R *w = primary ? wP : wS;
    R *rw = primary ? rowP : rowS;
    for (int32_t q = 0; q < a->count; ++q) {
      int32_t r = a->indices[q];
      double v = a->values[q];
      int32_t k = f->slot_of_row[r];
      if (k < lu) {
        w[k] = R(v) * f->pivot_scale[k];
        if (listing) list_slot(k);
        if (!primary) count_s(1);
      } else {
        rw[r] = R(v);
        if (push) {
          if (f->row_marks[r] == 0) {
            f->row_marks[r] = 1;
            heap_int_push_min(&f->heap, k);
          }
        } else if (k < start) {
          start = k;
        }
      }
    }
    work += uint64_t(a->count);
    return start;
  }

  // U column j applied: P and S (both) or S alone; marking and setting
  // aside / pushing newly reached slots in the search.
  void ucol(int32_t j, R pp, R ps, bool both, bool search, int32_t *tail) {
    // tail is used only in the search; the sweeps pass null. It moves down as prefix steps are set
    // aside at the back of the heap's item array, so the caller sees the new boundary.
    I b = f->u_col_begin[j], e = f->u_col_end[j];
    for (I q = b; q < e; ++q) {
      int32_t s2 = f->u_col_slot[q];
      if (both) wP[s2] -= pp * f->u_col_value[q];
      wS[s2] -= ps * f->u_col_value[q];
      if (search && f->slot_marks[s2] == 0) {
        f->slot_marks[s2] = 1;
        int32_t t2 = f->step_of_slot[s2];
        if (t2 < uu) {
          f->heap.items[--*tail] = t2;
        } else {
          heap_int_push_max(&f->heap, t2);
        }
      }
    }
    if (both) {
      count_p(uint64_t(e - b));
    } else {
      count_s(uint64_t(e - b));
    }
    work += uint64_t(e - b) * (both ? 2 : 1) + 1;
  }

  // S is stored only together with P. At positions where P has no result, S isn't reported and
  // outS keeps what it held before the call, so the caller has to provide a suitable array.
  void output(int32_t j, R pp, R ps) {
    outP[j] = double(pp);
    pout->indices[pout->nnz++] = j;
    outS[j] = double(ps);
  }

  // Sweep of U from step a down, then the prefix steps.
  void usweep(int32_t a) {
    // Goes by exact zero and doesn't use the marks, which must be clear already. S-only slots
    // still have their column applied, since they can feed S at positions where P is live further
    // down.
    for (int32_t t = a; t >= uu && t >= 0; --t) {
      int32_t s = f->slot_of_step[t];
      R pp = wP[s], ps = wS[s];
      if (nonzero(pp)) {
        wP[s] = 0;
        wS[s] = 0;
        int32_t j = f->position_of_step[t];
        ucol(j, pp, ps, true, false, nullptr);
        output(j, pp, ps);
      } else if (nonzero(ps)) {
        wS[s] = 0;
        ucol(f->position_of_step[t], pp, ps, false, false, nullptr);
      }
    }
    // Prefix steps feed no others, so S on its own is of no use here and is simply cleared.
    const int32_t top = std::min(a, uu - 1);
    for (int32_t t = 0; t <= top; ++t) {
      int32_t s = f->slot_of_step[t];
      R pp = wP[s], ps = wS[s];
      wP[s] = 0;
      wS[s] = 0;
      if (nonzero(pp)) output(f->position_of_step[t], pp, ps);
    }
    if (a >= 0) work += 2 * sweep_estimate(f, int64_t(a) + 1, u_size(f));
  }

  // Spike from the slot list (list path) or from all slots (dense path).
  void keep_spike(bool from_list) {
    // P values under the tolerance are zeroed here, so the U pass sees the same P as the spike; wS
    // is left alone. The list form also takes the marks off all listed slots, kept or not.
    R *sv = rvals<R>(&f->spike);
    int32_t kept = 0;
    if (from_list) {
      for (int32_t q = 0; q < len; ++q) {
        int32_t s = list[q];
        f->slot_marks[s] = 0;
        R v = wP[s];
        if (big(v, tol)) {
          list[kept] = s;
          sv[kept++] = v;
        } else {
          wP[s] = 0;
        }
      }
      work += uint64_t(len);
    } else {
      for (int32_t s = 0; s < m; ++s) {
        R v = wP[s];
        if (big(v, tol)) {
          list[kept] = s;
          sv[kept++] = v;
        } else if (nonzero(v)) {
          wP[s] = 0;
        }
      }
      work += uint64_t(m);
    }
    f->spike.count = kept;
  }

  // Dense (listing false) or list path after the scatter of both.
  void sweep_path(int32_t start, bool listing, DetClock *clock) {
    // Lists slots only where P is live, so S-only slots are known by their value alone.
    for (int32_t k = start; k < m; ++k) lstep(k, listing, false, false);
    if (start < m) work += sweep_estimate(f, m - start, double(f->l_nnz));
    if (f->eta != nullptr && f->eta->count > 0) {
      int64_t n = listing ? zlvel_eta_apply_pair_list(f->eta, wS, wP, f->slot_marks, list, &len, clock)
                          : zlvel_eta_apply_pair_dense(f->eta, wS, wP, clock);
      count_p(uint64_t(n));
    }
    keep_spike(listing);
    // Starts from the last step: nothing recorded so far says how far up S has nonzeros.
    usweep(m - 1);
  }

  void hyper_path(const SparseVec *pa, const SparseVec *sa, DetClock *clock) {
    IntHeap *h = &f->heap;
    heap_int_clear(h);
    // S has to go first. solve_ftran_pair_gather hands over S in the spike's own storage, which is
    // also the slot list. While S is read, at most as many slots are listed as entries consumed,
    // so nothing unread is overwritten; listing P first would destroy S.
    scatter(sa, false, true, true);
    scatter(pa, true, true, true);
    while (h->count > 0) {
      int32_t k = heap_int_pop_min(h);
      f->row_marks[f->row_of_slot[k]] = 0;
      ++work;
      lstep(k, true, true);
      if (h->count == 0) break;
      int32_t kmin = h->items[0];
      // With 100 steps left, 10 pending slots give 100 > 100 and the search goes on, while 11 end
      // it. The rest of L is then swept with listing still on, as the selection below depends on a
      // complete list.
      if (int64_t(h->count) * 10 > int64_t(m - kmin)) {
        for (int32_t q = 0; q < h->count; ++q) f->row_marks[f->row_of_slot[h->items[q]]] = 0;
        work += uint64_t(h->count);
        heap_int_clear(h);
        for (int32_t k2 = kmin; k2 < m; ++k2) lstep(k2, true, false);
        work += sweep_estimate(f, m - kmin, double(f->l_nnz));
        break;
      }
    }
    if (f->eta != nullptr && f->eta->count > 0)
      count_p(uint64_t(zlvel_eta_apply_pair_skip(f->eta, wS, wP, f->slot_marks, list, &len, clock)));
    // Selection: spike slots, slots kept for S alone, dropped slots.
    R *sv = rvals<R>(&f->spike);
    // Builds the starting set of the U pass. Steps with a column go to the front of the heap's
    // array and prefix steps to the back, while the spike is packed into the list being read.
    int32_t *items = h->items;
    int32_t front = 0, tail = m, kept = 0, tmax = -1;
    const R thr = sec_thr<R>();
    for (int32_t q = 0; q < len; ++q) {
      int32_t s = list[q];
      bool keep = true;
      if (big(wP[s], tol)) {
        list[kept] = s;
        sv[kept++] = wP[s];
      } else {
        wP[s] = 0;
        // With P = 1e-15 and S = 1e-8 both cells are cleared and the slot is dropped. With S =
        // 1e-3 the slot stays, but for S alone and outside the spike.
        if (!big(wS[s], thr)) {
          wS[s] = 0;
          f->slot_marks[s] = 0;
          keep = false;
        }
      }
      if (!keep) continue;
      int32_t t = f->step_of_slot[s];
      if (t < uu) {
        items[--tail] = t;
      } else {
        items[front++] = t;
      }
      tmax = std::max(tmax, t);
    }
    f->spike.count = kept;
    work += uint64_t(len);
    if (tmax < 0) return;
    // With 20 steps in front, tmax = 599 gives 600 > 600 and so a sweep; 600 goes on to the
    // search. If all surviving steps lie in the prefix, front is 0, the heap stays empty and the
    // prefix loop at the end does all the output.
    if (!(double(tmax) + 1.0 > 30.0 * double(front))) {
      for (int32_t q = 0; q < front; ++q) f->slot_marks[f->slot_of_step[items[q]]] = 0;
      for (int32_t q = tail; q < m; ++q) f->slot_marks[f->slot_of_step[items[q]]] = 0;
      usweep(tmax);
      return;
    }
    h->count = 0;
    for (int32_t q = 0; q < front; ++q) heap_int_push_max(h, items[q]);
    int32_t resume = -1;
    while (h->count > 0) {
      int32_t t = heap_int_pop_max(h);
      int32_t s = f->slot_of_step[t];
      int32_t j = f->position_of_step[t];
      R pp = wP[s], ps = wS[s];
      ++work;
      const bool both = big(pp, tol);
      if (!both) {
        // P is zeroed even if the slot goes on for S, so a remnant under the tolerance can't reach
        // the sweep, which tests P against exact zero.
        wP[s] = 0;
        if (!big(ps, thr)) {
          wS[s] = 0;
          f->slot_marks[s] = 0;
          // A dropped slot leaves this branch by continue, so the two exit tests of the loop are
          // repeated here; without them the reduced heap wouldn't be examined.
          if (h->count == 0) break;
          if (int64_t(h->count) * 20 >= int64_t(h->items[0])) {
            resume = h->items[0];
            break;
          }
          continue;
        }
      }
      if (double(f->u_col_end[j] - f->u_col_begin[j]) > double(t) / 20.0) {
        heap_int_push_max(h, t);  // values stay; the sweep takes over here
        resume = t;
        break;
      }
      f->slot_marks[s] = 0;
      wP[s] = 0;
      wS[s] = 0;
      ucol(j, pp, ps, both, true, &tail);
      if (both) output(j, pp, ps);
      if (h->count == 0) break;
      if (int64_t(h->count) * 20 >= int64_t(h->items[0])) {
        resume = h->items[0];
        break;
      }
    }
    if (resume >= 0) {
      // The values remain in wP and wS for usweep. Resetting the marks is all that separates the
      // state of the search from what the sweep expects.
      for (int32_t q = 0; q < h->count; ++q) f->slot_marks[f->slot_of_step[h->items[q]]] = 0;
      for (int32_t q = tail; q < m; ++q) f->slot_marks[f->slot_of_step[items[q]]] = 0;
      work += uint64_t(h->count + (m - tail));
      heap_int_clear(h);
      usweep(resume);
      return;
    }
    for (int32_t q = tail; q < m; ++q) {
      int32_t t = items[q];
      int32_t s = f->slot_of_step[t];
      R pp = wP[s], ps = wS[s];
      wP[s] = 0;
      wS[s] = 0;
      f->slot_marks[s] = 0;
      if (big(pp, tol)) output(f->position_of_step[t], pp, ps);
    }
    work += uint64_t(m - tail);
  }
};

}  // namespace

// pa is required, sa may be null. The search needs both inputs sparse: with m = 2000, at most 99
// entries each. work_p and work_s are added to, not reset, so the caller must initialise them.
// Values of sout where P has no result are left as they were.
template <class R, class I>
void solve_ftran_pair_measured(LuFactorT<R, I> *f, DenseIndexedVec *pout, const SparseVec *pa, double *sout,
                               const SparseVec *sa, int64_t *work_p, int64_t *work_s, DetClock *clock) {
  sparse_dvec_clear(pout, clock);
  pout->nnz = 0;
  f->spike.count = 0;
  if (f->m <= 0) return;
  const int32_t m = f->m;
  PairSolve<R, I> ps(f, pout, sout, work_p, work_s);
  const int32_t nS = sa != nullptr ? sa->count : 0, nP = pa->count;
  if (f->hypersparse_off == 0 && double(std::max(nS, nP)) * 20.0 < double(m)) {
    ps.hyper_path(pa, sa, clock);
  } else {
    const bool listing = !(f->hypersparse_off != 0 || double(m) <= 10.0 * double(nP));
    // S is read before P for the same reason as in the search: P may write slots into the list,
    // which can be the storage that S was gathered in.
    int32_t s0 = ps.scatter(sa, false, false, false);
    int32_t p0 = ps.scatter(pa, true, listing, false);
    ps.sweep_path(std::min(s0, p0), listing, clock);
  }
  detclock_charge(clock, ps.work);
}

template <class R, class I>
void solve_ftran_pair(LuFactorT<R, I> *f, DenseIndexedVec *pout, const SparseVec *pa, double *sout,
                      const SparseVec *sa, DetClock *clock) {
  solve_ftran_pair_measured(f, pout, pa, sout, sa, nullptr, nullptr, clock);
}

// The secondary right-hand side comes as a dense array by row, and its result goes to sout by
// position. The primary spike is kept in the factor as in the other paired solves.
template <class R, class I>
void solve_ftran_pair_dense(LuFactorT<R, I> *f, double *sout, const double *sin, DenseIndexedVec *pout,
                            const SparseVec *pa, DetClock *clock) {
  sparse_dvec_clear(pout, clock);
  pout->nnz = 0;
  f->spike.count = 0;
  const int32_t m = f->m;
  if (m <= 0) return;
  PairSolve<R, I> ps(f, pout, sout, nullptr, nullptr);
  // Entries of magnitude 1e-13 or less are not part of the right-hand
  // side; the secondary array keeps only the results.
  int32_t s0 = m;
  for (int32_t r = 0; r < m; ++r) {
    // Read before sout[r] is cleared, so sin and sout may be the same array.
    double v = sin[r];
    sout[r] = 0;
    if (!(std::fabs(v) > 1e-13)) continue;
    int32_t k = f->slot_of_row[r];
    if (k < f->l_unit_steps) {
      ps.wS[k] = R(v) * f->pivot_scale[k];
    } else {
      ps.rowS[r] = R(v);
      s0 = std::min(s0, k);
    }
  }
  ps.work += uint64_t(m);
  const bool listing = !(10.0 * double(pa->count) >= double(m));
  int32_t p0 = ps.scatter(pa, true, listing, false);
  ps.sweep_path(std::min(s0, p0), listing, clock);
  detclock_charge(clock, ps.work);
}

// Turns a dense secondary right-hand side into a sparse one and lets the measured solve choose its
// path by the number of entries, where solve_ftran_pair_dense always sweeps. The spike's arrays
// hold it for the moment: they have room for m indices, and an R is at least as large as a double.
template <class R, class I>
void solve_ftran_pair_gather(LuFactorT<R, I> *f, double *sout, const double *sin, DenseIndexedVec *pout,
                             const SparseVec *pa, DetClock *clock) {
  const int32_t m = f->m;
  // The secondary right-hand side is gathered into the spike's storage; the
  // solve reads it before it keeps the primary spike there.
  SparseVec s{0, f->spike.indices, reinterpret_cast<double *>(f->spike.values)};
  // In place, the entries are moved out and their cells zeroed, because the same array receives
  // the results and would otherwise keep right-hand side values at positions where P is zero.
  if (sin == sout) {
    for (int32_t r = 0; r < m; ++r)
      if (sout[r] != 0) {
        s.indices[s.count] = r;
        s.values[s.count++] = sout[r];
        sout[r] = 0;
      }
  } else {
    for (int32_t r = 0; r < m; ++r)
      if (std::fabs(sin[r]) > 1e-13) {
        s.indices[s.count] = r;
        s.values[s.count++] = sin[r];
      }
  }
  detclock_charge(clock, uint64_t(m));
  solve_ftran_pair_measured(f, pout, pa, sout, &s, nullptr, nullptr, clock);
}

template <class R, class I>
void solve_utpass_dense(LuFactorT<R, I> *f, R *w, const R *y, DetClock *clock) {
  // Takes y by position and gives w by slot, writing each slot and leaving y unchanged. Leading
  // zeros yield zeros, since a step depends on earlier ones only; prefix steps are copied because
  // they have no column. From there on each step subtracts its U column's dot product with slots
  // already final.
  const int32_t m = f->m;
  int32_t t = 0;
  for (; t < m && !nonzero(y[f->position_of_step[t]]); ++t) w[f->slot_of_step[t]] = 0;
  for (; t < f->u_unit_steps && t < m; ++t) w[f->slot_of_step[t]] = y[f->position_of_step[t]];
  int32_t first = t;
  for (; t < m; ++t) {
    int32_t j = f->position_of_step[t], s = f->slot_of_step[t];
    R acc = y[j];
    for (I q = f->u_col_begin[j]; q < f->u_col_end[j]; ++q) acc -= w[f->u_col_slot[q]] * f->u_col_value[q];
    w[s] = acc;
  }
  detclock_charge(clock, uint64_t(m) + bsweep_estimate(f, m - first, u_size(f)));
}

template <class R, class I>
void solve_ltpass_dense(LuFactorT<R, I> *f, R *w, R *y, DetClock *clock) {
  // Takes w by slot, uses it up and writes y by row. y is written for each row, so it needs no
  // clearing by the caller.
  const int32_t m = f->m;
  if (f->eta != nullptr) zlvel_eta_apply_transposed_dense(f->eta, w, clock);
  int32_t K = m - 1;
  // The zeros stored for the skipped slots matter: in the column form the dot products below read
  // y at these rows.
  for (; K >= 0 && !nonzero(w[K]); --K) y[f->row_of_slot[K]] = 0;
  const int32_t lu = f->l_unit_steps;
  if (!has_l_rows(f)) {
    for (int32_t k = K; k >= lu; --k) {
      R acc = w[k] * f->pivot_scale[k];
      for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) acc += y[f->l_index[q]] * f->l_value[q];
      y[f->row_of_slot[k]] = acc;
    }
  } else {
    // Scaled before the row form starts, since it adds contributions into w directly. The prefix
    // isn't included and gets its scale in the last loop.
    for (int32_t k = lu; k <= K; ++k) w[k] *= f->pivot_scale[k];
    for (int32_t k = K; k >= lu; --k) {
      R v = w[k];
      y[f->row_of_slot[k]] = v;
      if (!nonzero(v)) continue;
      for (I q = f->l_row_begin[k]; q < f->l_row_end[k]; ++q) w[f->l_row_slot[q]] += v * f->l_row_value[q];
    }
  }
  for (int32_t k = 0; k < lu && k < m; ++k) y[f->row_of_slot[k]] = w[k] * f->pivot_scale[k];
  detclock_charge(clock, uint64_t(m) + bsweep_estimate(f, K + 1, double(f->l_nnz)));
}

// May run in place (y == c). In double, y can serve as input of the first pass and output of the
// second, because the first has moved everything into dense_work by then.
template <class R, class I>
void solve_btran(LuFactorT<R, I> *f, double *y, const double *c, DetClock *clock) {
  const int32_t m = f->m;
  if (m <= 0) return;
  if (y != c) std::memcpy(y, c, sizeof(double) * size_t(m));
  R *w = f->dense_work;
  if constexpr (std::is_same_v<R, double>) {
    solve_utpass_dense(f, w, y, clock);
    solve_ltpass_dense(f, w, y, clock);
  } else {
    // Extended: the row result is accumulated in work_a, then rounded.
    R *acc = f->work_a;
    for (int32_t i = 0; i < m; ++i) acc[i] = y[i];
    solve_utpass_dense(f, w, acc, clock);
    solve_ltpass_dense(f, w, acc, clock);
    for (int32_t i = 0; i < m; ++i) {
      y[i] = double(acc[i]);
      // work_a must go back to all zeros, as the sparse solves take it without clearing it.
      acc[i] = 0;
    }
  }
}

// out->indices carries the slot list from the U^T pass to the L^T pass, then receives the row
// indices of the result. It therefore needs room for m entries, however sparse the result is
// expected to be.
template <class R, class I>
void solve_btran_sparse(LuFactorT<R, I> *f, SparseVec *out, const SparseVec *c, DetClock *clock) {
  if (f->m <= 0) {
    out->count = 0;
    return;
  }
  int32_t n = solve_utpass_sparse(f, c->count, c->indices, c->values, out->indices, clock);
  solve_ltpass_sparse(f, out->indices, n, out, nullptr, clock);
}

// Solves for row r of the inverse without the cached row of U^-1, neither reading nor changing it.
// An r out of range gives an empty result.
template <class R, class I>
void solve_btran_unit(LuFactorT<R, I> *f, SparseVec *out, int32_t r, DetClock *clock) {
  out->count = 0;
  if (r < 0 || r >= f->m) return;
  int32_t idx = r;
  double one = 1.0;
  int32_t n = solve_utpass_sparse(f, 1, &idx, &one, out->indices, clock);
  solve_ltpass_sparse(f, out->indices, n, out, nullptr, clock);
}

// The U^T part comes from the cached row and costs nothing if r is the position cached last.
// counter is added to and not reset; it may be null.
template <class R, class I>
void solve_btran_row_counted(LuFactorT<R, I> *f, SparseVec *out, int32_t r, uint64_t *counter, DetClock *clock) {
  out->count = 0;
  if (r < 0 || r >= f->m) return;
  solve_urow_for_btran(f, r, counter, clock);
  const SparseVec *row = &f->u_inverse_row;
  const R *rv = rvals<R>(row);
  // The L^T pass destroys its input in work_b, so it works on a copy and the cached row stays
  // usable for a later call.
  for (int32_t q = 0; q < row->count; ++q) f->work_b[row->indices[q]] = rv[q];
  detclock_charge(clock, uint64_t(row->count));
  solve_ltpass_sparse(f, row->indices, row->count, out, counter, clock);
}

template <class R, class I>
void solve_btran_row(LuFactorT<R, I> *f, SparseVec *out, int32_t r, DetClock *clock) {
  solve_btran_row_counted(f, out, r, nullptr, clock);
}

// Builds the transposed copy of L by counting, adding up and filling. Returns 0, or 1001 if memory
// runs out. Must be run again whenever the L columns or slot_of_row change, because nothing here
// keeps the two copies in step.
template <class R, class I>
int solve_build_l_row_file(ZLVENV *env, LuFactorT<R, I> *f) {
  Allocator *a = env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
  const int32_t m = f->m;
  int64_t total = 0;
  for (int32_t k = 0; k < m; ++k) total += int64_t(f->l_col_end[k] - f->l_col_begin[k]);
  size_t mm = size_t(m > 0 ? m : 1);
  if (f->l_row_begin == nullptr) f->l_row_begin = static_cast<I *>(zlvsys_malloc(a, sizeof(I) * mm));
  if (f->l_row_end == nullptr) f->l_row_end = static_cast<I *>(zlvsys_malloc(a, sizeof(I) * mm));
  if (f->l_row_begin == nullptr || f->l_row_end == nullptr) return 1001;
  // Arrays are replaced only if they are too small. The old pair is freed after both new ones have
  // been obtained, so on failure the factor still has the arrays it had.
  if (int64_t(f->l_row_capacity) < total || f->l_row_slot == nullptr) {
    size_t n = size_t(total > 0 ? total : 1);
    int32_t *s = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * n));
    R *v = static_cast<R *>(zlvsys_malloc(a, sizeof(R) * n));
    if (s == nullptr || v == nullptr) {
      zlvsys_free(a, &s);
      zlvsys_free(a, &v);
      return 1001;
    }
    zlvsys_free(a, &f->l_row_slot);
    zlvsys_free(a, &f->l_row_value);
    f->l_row_slot = s;
    f->l_row_value = v;
    f->l_row_capacity = I(n);
  }
  for (int32_t k = 0; k < m; ++k) f->l_row_end[k] = 0;
  for (int32_t k = 0; k < m; ++k)
    for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) f->l_row_end[f->slot_of_row[f->l_index[q]]] += 1;
  // Turns counts into start offsets: counts of 2, 0 and 3 give starts of 0, 2 and 2. l_row_end
  // begins at the start of its row and serves as the write cursor, so after the fill it stands at
  // 2, 2 and 5, one past each row's last entry.
  I at = 0;
  for (int32_t k = 0; k < m; ++k) {
    I len = f->l_row_end[k];
    f->l_row_begin[k] = at;
    f->l_row_end[k] = at;
    at += len;
  }
  for (int32_t k = 0; k < m; ++k)
    for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) {
      int32_t s = f->slot_of_row[f->l_index[q]];
      I pos = f->l_row_end[s]++;
      // Columns are visited in ascending k, so the slots within a row come out in ascending order.
      f->l_row_slot[pos] = k;
      f->l_row_value[pos] = f->l_value[q];
    }
  return 0;
}


// ---- Pricing solves ---------------------------------------------------------------

template <class R, class I>
void solve_btran_row_add(LuFactorT<R, I> *f, double *y, int32_t r, DetClock *clock, double sigma) {
  const int32_t m = f->m;
  if (m <= 0) return;
  EtaFileT<R, I> *e = f->eta;
  // In this branch r isn't looked at: the row is the one of the position replaced last, taken from
  // the eta file. The range check on r comes after it and concerns the solve from scratch alone.
  if (f->updates > 0 && e != nullptr && e->last_length > 0 && e->slot != nullptr) {
    // The newest eta is the scaled row of U^-1 of the replaced position:
    // it stands for the U^T pass and the newest eta.
    SparseVec view{};
    zlvel_eta_last(e, &view);
    const R *vv = rvals<R>(&view);
    for (int32_t q = 0; q < view.count; ++q) f->work_b[view.indices[q]] = R(sigma) * vv[q];
    detclock_charge(clock, uint64_t(view.count));
    // The newest eta is already part of the vector in work_b, so the transposed eta pass mustn't
    // apply it a second time. It has to be made visible again before returning, or later solves
    // would miss it.
    zlvel_eta_hide_last(e);
    SparseVec none{0, nullptr, nullptr};
    solve_ltpass_sparse(f, view.indices, view.count, &none, nullptr, clock, y, 1.0);
    zlvel_eta_unhide_last(e);
    return;
  }
  if (r < 0 || r >= m) return;
  // No update yet: solve the unit row through the cache arrays (the cache
  // becomes invalid) and add it scaled by sigma, as in the branch above:
  // the caller asks for sigma times the row, and adding the row unscaled
  // would leave its duals wrong by that factor.
  SparseVec *cache = &f->u_inverse_row;
  int32_t idx = r;
  double one = 1.0;
  int32_t n = solve_utpass_sparse(f, 1, &idx, &one, cache->indices, clock);
  SparseVec none{0, nullptr, nullptr};
  solve_ltpass_sparse(f, cache->indices, n, &none, nullptr, clock, y, sigma);
  // The index array of the cache was used as a slot list, so its contents no longer describe a row
  // of U^-1 and the next request has to compute it anew.
  cache->count = 0;
  f->u_inverse_row_position = -1;
}

namespace {

// Keep threshold of the second vector where the first is negligible.
template <class R>
constexpr R keep2_of() {
  if constexpr (std::is_same_v<R, double>) {
    return 1e-7;
  } else {
    return 1e-12L;
  }
}

// U^T pass of the unit vector (r, 1) (work_a -> work_b, list in l1) and of
// alpha (work_c -> work_d, list in l2) together. Returns the two lengths.
template <class R, class I>
void utpass_pair(LuFactorT<R, I> *f, int32_t r, const DenseIndexedVec *alpha, int32_t *l1, int32_t *n1,
                 int32_t *l2, int32_t *n2, uint64_t *c1, uint64_t *c2, DetClock *clock) {
  // Both vectors share one set of marks and one heap over positions. On return the marks are clean
  // and work_a and work_c are zero; the results wait in work_b and work_d by slot, with a list for
  // each.
  const int32_t m = f->m;
  const R tol = tol_of<R>(), keep2 = keep2_of<R>();
  R *wa = f->work_a, *wb = f->work_b, *wc = f->work_c, *wd = f->work_d;
  int32_t *mk = f->slot_marks;
  IntHeap *h = &f->heap;
  int32_t *items = h->items;
  int32_t noted = 0, u = m;
  uint64_t work = 0;
  // Registers a position once, even if both vectors touch it, and tracks the smallest step
  // reached. The steps are kept in the heap's item array, ready to be pushed.
  auto note = [&](int32_t j) {
    if (mk[j] != 0) return;
    mk[j] = 1;
    int32_t t = f->step_of_position[j];
    items[noted++] = t;
    if (t < u) u = t;
  };
  // An r out of range leaves the first vector empty, and alpha is then solved alone.
  if (r >= 0 && r < m) {
    wa[r] = 1;
    note(r);
  }
  if (alpha != nullptr) {
    // alpha holds dim values: positions at or past dim (or past m) are
    // not read, whatever its list says.
    const int32_t top = std::min(m, alpha->dim);
    // A negative nnz means that alpha has no index list; its values are then scanned one by one.
    const bool listed = alpha->nnz >= 0;
    const int32_t cnt = listed ? alpha->nnz : top;
    for (int32_t q = 0; q < cnt; ++q) {
      int32_t j = listed ? alpha->indices[q] : q;
      if (j < 0 || j >= top || alpha->values[j] == 0) continue;
      wc[j] = R(alpha->values[j]);
      note(j);
    }
    work += uint64_t(cnt);
  }
  *n1 = *n2 = 0;
  // One U row applied to both (case 1) or the second alone (case 2).
  auto spread = [&](int32_t t, R v1, R v2, bool first, bool push) {
    int32_t s = f->slot_of_step[t];
    if (first) {
      wb[s] = v1;
      l1[(*n1)++] = s;
    }
    // The second vector is recorded even where it is zero, provided the first is live. So the
    // second list contains the first, and the slots beyond it belong to the second vector alone.
    wd[s] = v2;
    l2[(*n2)++] = s;
    I b = f->u_row_begin[s], e = f->u_row_end[s];
    for (I q = b; q < e; ++q) {
      int32_t p = f->u_row_position[q];
      if (p < 0) continue;
      if (first) wa[p] -= f->u_row_value[q] * v1;
      wc[p] -= f->u_row_value[q] * v2;
      if (push && mk[p] == 0) {
        mk[p] = 1;
        heap_int_push_min(h, f->step_of_position[p]);
      }
    }
    uint64_t len = uint64_t(e - b) + (push ? 1 : 0);
    if (first) {
      if (c1 != nullptr) *c1 += len;
    } else if (c2 != nullptr) {
      *c2 += len;
    }
    work += uint64_t(e - b) * (first ? 2 : 1) + 1;
  };
  int32_t start = u;
  // With more than 30 steps left the noted steps go into the heap, in the array they already
  // occupy; otherwise only their marks are removed and the sweep starts at the smallest step.
  if (m - u > 30) {
    h->count = 0;
    for (int32_t q = 0; q < noted; ++q) heap_int_push_min(h, items[q]);
    start = m;
    while (h->count > 0) {
      int32_t t = heap_int_pop_min(h);
      int32_t j = f->position_of_step[t];
      mk[j] = 0;
      R v1 = wa[j], v2 = wc[j];
      wa[j] = 0;
      wc[j] = 0;
      ++work;
      if (big(v1, tol)) {
        spread(t, v1, v2, true, true);
      } else if (big(v2, keep2)) {
        spread(t, v1, v2, false, true);
      } else {
        continue;
      }
      if (h->count == 0) break;
      if (int64_t(h->count) * 10 >= int64_t(h->items[0])) {
        start = h->items[0];
        for (int32_t q = 0; q < h->count; ++q) mk[f->position_of_step[h->items[q]]] = 0;
        work += uint64_t(h->count);
        heap_int_clear(h);
        break;
      }
    }
  } else {
    for (int32_t q = 0; q < noted; ++q) mk[f->position_of_step[items[q]]] = 0;
  }
  for (int32_t t = start; t < m; ++t) {
    int32_t j = f->position_of_step[t];
    R v1 = wa[j], v2 = wc[j];
    if (!nonzero(v1) && !nonzero(v2)) continue;
    wa[j] = 0;
    wc[j] = 0;
    if (big(v1, tol)) {
      spread(t, v1, v2, true, false);
    } else if (big(v2, keep2)) {
      spread(t, v1, v2, false, false);
    }
  }
  if (start < m) work += bsweep_estimate(f, m - start, u_size(f));
  detclock_charge(clock, work + uint64_t(noted));
}

// Both L^T dot products from slot a down, then the unit slots; no tolerance.
// work_a / work_c hold the row values of the two results meanwhile.
template <class R, class I>
void ltpass_pair_dense(LuFactorT<R, I> *f, int32_t a, SparseVec *out, double *w, uint64_t *c1, uint64_t *c2,
                       DetClock *clock) {
  // Needs nothing nonzero above slot a and w zeroed beforehand, since stretches where just the
  // first vector is live don't write to w. It is the common fallback of ltpass_pair.
  const int32_t lu = f->l_unit_steps;
  R *wa = f->work_a, *wb = f->work_b, *wc = f->work_c, *wd = f->work_d;
  auto dot = [&](int32_t k, R base, const R *rv) {
    R acc = base * f->pivot_scale[k];
    for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) acc += rv[f->l_index[q]] * f->l_value[q];
    return acc;
  };
  auto len = [&](int32_t k) { return uint64_t(f->l_col_end[k] - f->l_col_begin[k]) + 1; };
  int32_t k = a;
  // While one vector is still zero in every slot seen so far, its dot products would be zero too,
  // so only the other is computed. The paired loop takes over at the first slot where both are
  // nonzero or the lone one meets its partner.
  if (k >= lu && nonzero(wb[k])) {
    for (; k >= lu && !nonzero(wd[k]); --k) {
      R v = dot(k, wb[k], wa);
      wb[k] = 0;
      int32_t i = f->row_of_slot[k];
      if (nonzero(v)) {
        sv_out(out, i, double(v));
        wa[i] = v;
      }
      if (c1 != nullptr) *c1 += len(k);
    }
  } else {
    for (; k >= lu && !nonzero(wb[k]); --k) {
      R v = dot(k, wd[k], wc);
      wd[k] = 0;
      int32_t i = f->row_of_slot[k];
      wc[i] = v;
      w[i] = double(v);
      if (c2 != nullptr) *c2 += len(k);
    }
  }
  for (; k >= lu; --k) {
    R v1 = dot(k, wb[k], wa), v2 = dot(k, wd[k], wc);
    wb[k] = 0;
    wd[k] = 0;
    int32_t i = f->row_of_slot[k];
    if (nonzero(v1)) {
      sv_out(out, i, double(v1));
      wa[i] = v1;
    }
    wc[i] = v2;
    w[i] = double(v2);
    if (c1 != nullptr) *c1 += len(k);
  }
  // The two row work arrays were filled for slots a down to lu, so clearing the same range returns
  // them to zero.
  for (int32_t kk = a; kk >= lu; --kk) {
    int32_t i = f->row_of_slot[kk];
    wa[i] = 0;
    wc[i] = 0;
  }
  const int32_t top = std::min(a, lu - 1);
  for (int32_t kk = 0; kk <= top; ++kk) {
    R b1 = wb[kk], e2 = wd[kk];
    wb[kk] = 0;
    wd[kk] = 0;
    int32_t i = f->row_of_slot[kk];
    if (nonzero(b1)) sv_out(out, i, double(b1 * f->pivot_scale[kk]));
    w[i] = double(e2 * f->pivot_scale[kk]);
  }
  detclock_charge(clock, 2 * bsweep_estimate(f, int64_t(a) + 1, double(f->l_nnz)));
}

// Eta and L^T pass of the two slot vectors (lists l1 of n1 in out's index
// array, l2 of n2 in row_marks) into out and w.
template <class R, class I>
void ltpass_pair(LuFactorT<R, I> *f, int32_t n1, int32_t n2, SparseVec *out, double *w, uint64_t *c1,
                 uint64_t *c2, DetClock *clock) {
  const int32_t m = f->m;
  const int32_t lu = f->l_unit_steps;
  const R tol = tol_of<R>(), keep2 = keep2_of<R>();
  R *wb = f->work_b, *wd = f->work_d;
  int32_t *mk = f->slot_marks;
  // row_marks is lent out as a plain index list here, although other solves expect it to be all
  // zero. Each way through this function therefore has to zero its first n2 cells.
  int32_t *l2 = f->row_marks;
  IntHeap *h = &f->heap;
  int32_t *items = h->items;
  out->count = 0;
  uint64_t work = 0;
  EtaFileT<R, I> *eta = f->eta;
  // Column form for both vectors, judged by the first one's length: with m = 1000 it starts at n1
  // = 50. The row copy of L is needed for anything else.
  if (!has_l_rows(f) || 20.0 * double(n1) >= double(m)) {
    for (int32_t q = 0; q < n2; ++q) l2[q] = 0;
    if (eta != nullptr) {
      int64_t t1 = zlvel_eta_apply_transposed_dense_counted(eta, wb, clock);
      int64_t t2 = zlvel_eta_apply_transposed_dense_counted(eta, wd, clock);
      if (c1 != nullptr) *c1 += uint64_t(t1);
      if (c2 != nullptr) *c2 += uint64_t(t2);
    }
    int32_t a = m - 1;
    while (a >= 0 && !nonzero(wb[a]) && !nonzero(wd[a])) --a;
    detclock_charge(clock, uint64_t(n2) + uint64_t(m - a));
    if (a >= 0) ltpass_pair_dense(f, a, out, w, c1, c2, clock);
    return;
  }
  // Merged list: out's indices first, then the second list's new slots.
  int32_t len = 0;
  // out->indices is read as the first list and later receives the result. Copying it into the
  // heap's array at this point frees it for output.
  for (int32_t q = 0; q < n1; ++q) {
    int32_t s = out->indices[q];
    mk[s] = 1;
    items[len++] = s;
  }
  for (int32_t q = 0; q < n2; ++q) {
    int32_t s = l2[q];
    l2[q] = 0;
    if (mk[s] == 0) {
      mk[s] = 1;
      items[len++] = s;
    }
  }
  work += uint64_t(n1 + n2);
  if (eta != nullptr && eta->count > 0) {
    // Both calls extend the same list under the same marks, so a slot reached by either vector
    // appears once. A listed slot can therefore be zero in one of the two.
    int64_t t1 = zlvel_eta_apply_transposed_list_counted(eta, wb, mk, items, &len, clock);
    int64_t t2 = zlvel_eta_apply_transposed_list_counted(eta, wd, mk, items, &len, clock);
    if (c1 != nullptr) *c1 += uint64_t(t1);
    if (c2 != nullptr) *c2 += uint64_t(t2);
  }
  // Weighs the list length against the part of L that has columns. With m = 1000 and lu = 500, 99
  // slots go on in the row form, while 100 give 1000000 < 1000000, which is false, and so the
  // dense form.
  if (!(20.0 * double(m - lu) * double(len) < double(m) * double(m))) {
    int32_t a = -1;
    for (int32_t q = 0; q < len; ++q) {
      mk[items[q]] = 0;
      a = std::max(a, items[q]);
    }
    detclock_charge(clock, work + uint64_t(len));
    if (a >= 0) ltpass_pair_dense(f, a, out, w, c1, c2, clock);
    return;
  }
  // Hypersparse form: unit slots set aside in the factorisation's scratch
  // list, the others on the max-heap.
  int32_t *aside = f->factor_array;
  int32_t na = 0;
  h->count = 0;
  int32_t J = -1;
  for (int32_t q = 0; q < len; ++q) {
    int32_t s = items[q];
    // As in the single solve, the scale must be in before rows of L add their contributions.
    wb[s] *= f->pivot_scale[s];
    wd[s] *= f->pivot_scale[s];
    if (s < lu) {
      aside[na++] = s;
    } else {
      heap_int_push_max(h, s);
    }
    J = std::max(J, s);
  }
  work += 2 * uint64_t(len);
  // One slot: first and second (case 1), second alone (case 2), or dropped.
  auto process = [&](int32_t k, bool mark) {
    R v1 = wb[k], v2 = wd[k];
    wb[k] = 0;
    wd[k] = 0;
    const bool first = big(v1, tol);
    // Both cells were cleared first, so a dropped slot leaves nothing behind. Where the first
    // vector is live the second goes along whatever its size; alone it must exceed the larger
    // threshold.
    if (!first && !big(v2, keep2)) return;
    int32_t i = f->row_of_slot[k];
    w[i] = double(v2);
    if (first) sv_out(out, i, double(v1));
    I b = f->l_row_begin[k], e = f->l_row_end[k];
    for (I q = b; q < e; ++q) {
      int32_t s = f->l_row_slot[q];
      R v = f->l_row_value[q];
      if (first) wb[s] += v1 * v;
      wd[s] += v * v2;
      if (mark && mk[s] == 0) {
        mk[s] = 1;
        if (s < lu) {
          aside[na++] = s;
        } else {
          heap_int_push_max(h, s);
        }
      }
    }
    uint64_t n = uint64_t(e - b) + 1;
    if (first) {
      if (c1 != nullptr) *c1 += n;
    } else if (c2 != nullptr) {
      *c2 += n;
    }
    work += n * (first ? 2 : 1);
  };
  // Prefix slots have no row of L to spread, so the second value is stored without a threshold;
  // dropping it would save no work.
  auto unit = [&](int32_t k) {
    R v1 = wb[k], v2 = wd[k];
    wb[k] = 0;
    wd[k] = 0;
    int32_t i = f->row_of_slot[k];
    if (big(v1, tol)) sv_out(out, i, double(v1));
    w[i] = double(v2);
  };
  // With 4 slots in the heap, a top slot of 121 starts the search and 120 goes to the sweep. With
  // an empty heap J still names the largest prefix slot, and the last loop does the output.
  if (h->count > 0 && double(h->items[0]) > 30.0 * double(h->count)) {
    while (h->count > 0) {
      int32_t k = heap_int_pop_max(h);
      mk[k] = 0;
      ++work;
      process(k, true);
      if (h->count == 0) break;
      if (int64_t(h->count) * 10 >= int64_t(h->items[0])) break;
    }
    if (h->count == 0) {
      for (int32_t q = 0; q < na; ++q) {
        mk[aside[q]] = 0;
        unit(aside[q]);
      }
      work += uint64_t(na);
      detclock_charge(clock, work);
      return;
    }
    J = h->items[0];
  }
  // Marks of pending and set-aside slots are cleared together before the sweeps, which find their
  // work by testing both vectors for nonzero.
  for (int32_t q = 0; q < h->count; ++q) mk[h->items[q]] = 0;
  for (int32_t q = 0; q < na; ++q) mk[aside[q]] = 0;
  work += uint64_t(h->count + na);
  heap_int_clear(h);
  for (int32_t k = J; k >= lu; --k)
    if (nonzero(wb[k]) || nonzero(wd[k])) process(k, false);
  for (int32_t k = 0; k <= std::min(J, lu - 1); ++k)
    if (nonzero(wb[k]) || nonzero(wd[k])) unit(k);
  if (J >= 0) work += bsweep_estimate(f, J + 1, double(f->l_nnz));
  detclock_charge(clock, work);
}

}  // namespace

// Solves for row r of the inverse (sparse, in out) and for alpha (dense by row, in w) in one go.
// The counters, if given, are reset here, unlike those of solve_ftran_pair_measured. out->indices
// and row_marks carry the two slot lists between the passes, so out needs room for m entries.
template <class R, class I>
void solve_btran_pair_counted(LuFactorT<R, I> *f, SparseVec *out, int32_t r, double *w, const DenseIndexedVec *alpha,
                              uint64_t *counter1, uint64_t *counter2, DetClock *clock) {
  const int32_t m = f->m;
  if (counter1 != nullptr) *counter1 = 0;
  if (counter2 != nullptr) *counter2 = 0;
  out->count = 0;
  if (m <= 0) return;
  // The passes write w only at rows they reach, so the rest has to be zero beforehand.
  std::memset(w, 0, sizeof(double) * size_t(m));
  detclock_charge(clock, uint64_t(m));
  int32_t n1 = 0, n2 = 0;
  utpass_pair(f, r, alpha, out->indices, &n1, f->row_marks, &n2, counter1, counter2, clock);
  ltpass_pair(f, n1, n2, out, w, counter1, counter2, clock);
}

template <class R, class I>
void solve_btran_pair(LuFactorT<R, I> *f, SparseVec *out, int32_t r, double *w, const DenseIndexedVec *alpha,
                      DetClock *clock) {
  solve_btran_pair_counted(f, out, r, w, alpha, nullptr, nullptr, clock);
}

// ---- Structural path counts and queries -------------------------------------------

template <class R, class I>
void solve_ftran_path_count(LuFactorT<R, I> *f, double *x, const double *v, DetClock *clock) {
  // Follows the forward solve through the pattern of L and U alone: each stored entry passes on
  // the count unchanged, so nothing cancels. No values, pivot scales or etas enter.
  const int32_t m = f->m;
  if (m <= 0) return;
  if (x != v) std::memcpy(x, v, sizeof(double) * size_t(m));
  // Counts can multiply from step to step, so each sum is held at m: with m = 100, 80 + 50 becomes
  // 100.
  const R cap = R(m);
  R *w = f->dense_work;
  const int32_t lu = std::min(f->l_unit_steps, m);
  for (int32_t k = 0; k < lu; ++k) w[k] = x[f->row_of_slot[k]];
  for (int32_t k = lu; k < m; ++k) {
    R c = x[f->row_of_slot[k]];
    w[k] = c;
    for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) {
      int32_t i = f->l_index[q];
      x[i] = double(std::min(cap, R(x[i]) + c));
    }
  }
  const int32_t uu = f->u_unit_steps;
  for (int32_t t = m - 1; t >= uu; --t) {
    int32_t s = f->slot_of_step[t], j = f->position_of_step[t];
    R c = w[s];
    for (I q = f->u_col_begin[j]; q < f->u_col_end[j]; ++q) {
      int32_t s2 = f->u_col_slot[q];
      w[s2] = std::min(cap, w[s2] + c);
    }
    x[j] = double(c);
  }
  for (int32_t t = 0; t < uu && t < m; ++t) x[f->position_of_step[t]] = double(w[f->slot_of_step[t]]);
  // Charged as the dense forward solve.
  detclock_charge(clock, uint64_t(m) + sweep_estimate(f, m, double(f->l_nnz)));
  detclock_charge(clock, sweep_estimate(f, m, u_size(f)));
}

// ---- Condition estimate -----------------------------------------------------------

template <class R, class I>
int solve_ltpass_bounded(LuFactorT<R, I> *f, double *y, R *z, DetClock *clock, double bound, double *found) {
  // Variant of solve_ltpass_dense that gives up with 9014 as soon as an entry from slot lu upwards
  // exceeds the bound. y is then only partly written and z is used up in any case. Prefix entries
  // aren't compared with the bound.
  const int32_t m = f->m;
  if (f->eta != nullptr) zlvel_eta_apply_transposed_dense(f->eta, z, clock);
  int32_t K = m - 1;
  for (; K >= 0 && !nonzero(z[K]); --K) y[f->row_of_slot[K]] = 0;
  const int32_t lu = f->l_unit_steps;
  const R bnd = R(bound);
  auto over = [&](R v) {
    if (std::fabs(v) > bnd) {
      // found, if given, receives the magnitude that broke the bound; without such an entry it
      // isn't written.
      if (found != nullptr) *found = double(std::fabs(v));
      return true;
    }
    return false;
  };
  if (!has_l_rows(f)) {
    for (int32_t k = K; k >= lu; --k) {
      R acc = z[k] * f->pivot_scale[k];
      for (I q = f->l_col_begin[k]; q < f->l_col_end[k]; ++q) acc += R(y[f->l_index[q]]) * f->l_value[q];
      if (over(acc)) return 9014;
      y[f->row_of_slot[k]] = double(acc);
    }
  } else {
    for (int32_t k = lu; k <= K; ++k) z[k] *= f->pivot_scale[k];
    for (int32_t k = K; k >= lu; --k) {
      R v = z[k];
      if (over(v)) return 9014;
      y[f->row_of_slot[k]] = double(v);
      if (!nonzero(v)) continue;
      for (I q = f->l_row_begin[k]; q < f->l_row_end[k]; ++q) z[f->l_row_slot[q]] += v * f->l_row_value[q];
    }
  }
  for (int32_t k = 0; k < lu && k < m; ++k) y[f->row_of_slot[k]] = double(z[k] * f->pivot_scale[k]);
  detclock_charge(clock, uint64_t(m) + bsweep_estimate(f, K + 1, double(f->l_nnz)));
  return 0;
}

template <class R, class I>
int solve_condition_factor(ZLVENV *env, LuFactorT<R, I> *f, double bnorm, double bound, double *estimate) {
  // Estimates the norm of the inverse by one backward solve with a right-hand side chosen to make
  // the result grow and one forward solve on that result, then multiplies the growth by bnorm.
  // estimate must not be null; it reads -1 if memory runs out.
  Allocator *a = env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  const int32_t m = f->m;
  *estimate = -1;
  size_t mm = size_t(m > 0 ? m : 0);
  R *z = static_cast<R *>(zlvsys_malloc(a, m > 0 ? sizeof(R) * mm : 1));
  double *y = static_cast<double *>(zlvsys_malloc(a, m > 0 ? sizeof(double) * mm : 1));
  if (z == nullptr || y == nullptr) {
    zlvsys_free(a, &z);
    zlvsys_free(a, &y);
    return 1001;
  }
  const R floor = tol_of<R>();
  int st = 0;
  // Sign-choosing U^T pass: each right-hand side entry +1 or -1, whichever
  // makes the partial solution grow more (ties +1).
  R *wa = f->work_a;
  const R bnd = R(bound);
  uint64_t work = 0;
  for (int32_t t = 0; t < m && st == 0; ++t) {
    int32_t j = f->position_of_step[t], s = f->slot_of_step[t];
    R acc = wa[j];
    // acc is what earlier steps contribute to this position. With acc = 0.5 the candidates are 0.5
    // and -1.5; if the row has no entries their gains are 0.5 and 1.5, so -1.5 is taken. The other
    // terms add the size of the sums the choice would leave in later positions.
    R sp = R(1) - acc, sm = R(-1) - acc;
    R gp = std::fabs(sp), gm = std::fabs(sm);
    I b = f->u_row_begin[s], e = f->u_row_end[s];
    for (I q = b; q < e; ++q) {
      int32_t p = f->u_row_position[q];
      if (p < 0) continue;
      gp += std::fabs(sp * f->u_row_value[q] + wa[p]);
      gm += std::fabs(wa[p] + f->u_row_value[q] * sm);
    }
    R sv = gp >= gm ? sp : sm;
    // NaN is tested on its own because the comparison with the bound is false for it.
    if (std::fabs(sv) > bnd || std::isnan(double(sv))) {
      st = 9014;
      break;
    }
    for (I q = b; q < e; ++q) {
      int32_t p = f->u_row_position[q];
      if (p >= 0) wa[p] += sv * f->u_row_value[q];
    }
    z[s] = sv;
    work += 2 * uint64_t(e - b) + 1;
  }
  // work_a is zeroed on the early exit too, since the other solves depend on finding it clean.
  if (m > 0) std::memset(static_cast<void *>(wa), 0, sizeof(R) * mm);
  detclock_charge(clock, work + mm);
  if (st == 0) st = solve_ltpass_bounded(f, y, z, clock, bound, nullptr);
  if (st == 0) {
    // Starting from the tolerance keeps the division below away from zero when y vanishes.
    R ny = floor;
    for (int32_t i = 0; i < m; ++i) ny = std::max(ny, R(std::fabs(y[i])));
    solve_ftran(f, y, y, clock);
    double nx = 0;
    for (int32_t j = 0; j < m; ++j) nx = std::max(nx, std::fabs(y[j]));
    *estimate = bnorm * double(R(nx) / ny);
  } else if (st == 9014) {
    *estimate = 1e75;
    // Exceeding the bound isn't an error to the caller: the status is 0 and the very large
    // estimate carries the message.
    st = 0;
  }
  zlvsys_free(a, &z);
  zlvsys_free(a, &y);
  return st;
}

// Returns 1009 without a problem, 1258 if there is no usable factor of this variant or the basis
// doesn't fit it, and 1001 if memory runs out. estimate may be null and reads -1 on any failure.
// The factor is looked up after the cache is synchronised, as that step may change it.
template <class R, class I>
int solve_condition(ZLVENV *env, ZLVLP *lp, double *estimate, double bound) {
  if (estimate != nullptr) *estimate = -1;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  LuFactor *head = lp->factor;
  if (head == nullptr || !lu_is_variant<R, I>(head) || (head->valid == 0 && head->held == 0)) return 1258;
  LuFactorT<R, I> *f = lu_as<R, I>(head);
  const LpData *d = lp->lpdata;
  const SolutionRecord *sol = lp->solution;
  const int32_t m = f->m;
  if (m != d->rows || (m > 0 && (sol == nullptr || sol->irow == nullptr))) return 1258;
  Allocator *a = env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
  double *rs = static_cast<double *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(double)));
  if (rs == nullptr) return 1001;
  uint64_t work = 0;
  // Adds up the absolute values by row over the basic columns; the largest sum is the norm handed
  // on. A row with entries 2 and -3 and its own slack gives 2 + 3 + 1 = 6.
  for (int32_t l = 0; l < m; ++l) {
    int32_t v = sol->irow[l];
    if (v >= 0 && v < d->wcols) {  // model and range columns are matrix columns
      int64_t b = d->matbeg[v], e = b + d->matcnt[v];
      for (int64_t q = b; q < e; ++q) {
        int32_t i = d->matind[q];
        if (i >= 0 && i < m) rs[i] += std::fabs(d->matval[q]);
      }
      work += uint64_t(e - b);
    } else if (v >= d->wcols && v < d->icols_art && d->slack_rows != nullptr && v - d->wcols < d->rowcap) {
      // A slack column has a single entry in its row, and its magnitude is counted as 1.
      int32_t i = d->slack_rows[v - d->wcols];
      if (i >= 0 && i < m) rs[i] += 1.0;
    } else {
      zlvsys_free(a, &rs);
      return 1258;  // a basis head this factor cannot describe
    }
  }
  double bnorm = 0;
  for (int32_t i = 0; i < m; ++i) bnorm = std::max(bnorm, rs[i]);
  zlvsys_free(a, &rs);
  detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), work + uint64_t(m));
  double est = -1;
  st = solve_condition_factor(env, f, bnorm, bound, &est);
  if (estimate != nullptr) *estimate = st == 0 ? est : -1;
  return st;
}

// The template bodies are in this source file, so other units can link only against what is
// instantiated here. A new entry point needs its own line in this list, with the same signature as
// its definition.
#define ZLV_SOLVE_INSTANTIATE(R, I)                                                                   \
  template void solve_ftran(LuFactorT<R, I> *, double *, const double *, DetClock *);                 \
  template void solve_ftran_sparse(LuFactorT<R, I> *, DenseIndexedVec *, const SparseVec *, DetClock *); \
  template void solve_ftran_spike(LuFactorT<R, I> *, DenseIndexedVec *, const SparseVec *, DetClock *); \
  template void solve_ftran_spike_counted(LuFactorT<R, I> *, DenseIndexedVec *, const SparseVec *,    \
                                          int64_t *, DetClock *);                                     \
  template void solve_spike_only(LuFactorT<R, I> *, const SparseVec *, DetClock *);                   \
  template void solve_urow_for_update(LuFactorT<R, I> *, int32_t, DetClock *);                        \
  template void solve_ftran_pair(LuFactorT<R, I> *, DenseIndexedVec *, const SparseVec *, double *,   \
                                 const SparseVec *, DetClock *);                                      \
  template void solve_ftran_pair_gather(LuFactorT<R, I> *, double *, const double *, DenseIndexedVec *, \
                                        const SparseVec *, DetClock *);                               \
  template void solve_ftran_pair_dense(LuFactorT<R, I> *, double *, const double *, DenseIndexedVec *, \
                                       const SparseVec *, DetClock *);                                \
  template void solve_ftran_pair_measured(LuFactorT<R, I> *, DenseIndexedVec *, const SparseVec *,    \
                                          double *, const SparseVec *, int64_t *, int64_t *,          \
                                          DetClock *);                                                \
  template void solve_btran(LuFactorT<R, I> *, double *, const double *, DetClock *);                 \
  template void solve_btran_sparse(LuFactorT<R, I> *, SparseVec *, const SparseVec *, DetClock *);    \
  template void solve_btran_unit(LuFactorT<R, I> *, SparseVec *, int32_t, DetClock *);                \
  template void solve_btran_row(LuFactorT<R, I> *, SparseVec *, int32_t, DetClock *);                 \
  template void solve_btran_row_counted(LuFactorT<R, I> *, SparseVec *, int32_t, uint64_t *, DetClock *); \
  template void solve_upass_dense(LuFactorT<R, I> *, R *, R *, DetClock *);                           \
  template void solve_utpass_dense(LuFactorT<R, I> *, R *, const R *, DetClock *);                    \
  template void solve_ltpass_dense(LuFactorT<R, I> *, R *, R *, DetClock *);                          \
  template int solve_build_l_row_file(ZLVENV *, LuFactorT<R, I> *);                                \
  template void solve_btran_row_add(LuFactorT<R, I> *, double *, int32_t, DetClock *, double);        \
  template void solve_btran_pair(LuFactorT<R, I> *, SparseVec *, int32_t, double *, const DenseIndexedVec *, \
                                 DetClock *);                                                         \
  template void solve_btran_pair_counted(LuFactorT<R, I> *, SparseVec *, int32_t, double *,           \
                                         const DenseIndexedVec *, uint64_t *, uint64_t *, DetClock *); \
  template void solve_ftran_path_count(LuFactorT<R, I> *, double *, const double *, DetClock *);      \
  template int solve_ltpass_bounded(LuFactorT<R, I> *, double *, R *, DetClock *, double, double *);  \
  template int solve_condition_factor(ZLVENV *, LuFactorT<R, I> *, double, double, double *);         \
  template int solve_condition<R, I>(ZLVENV *, ZLVLP *, double *, double);
// One instantiation for each pair of arithmetic and index type. tol_of and keep2_of treat anything
// other than double as extended precision, so another R would need a look at those first.
ZLV_SOLVE_INSTANTIATE(double, int64_t)
ZLV_SOLVE_INSTANTIATE(double, int32_t)
ZLV_SOLVE_INSTANTIATE(long double, int64_t)
ZLV_SOLVE_INSTANTIATE(long double, int32_t)
#undef ZLV_SOLVE_INSTANTIATE
