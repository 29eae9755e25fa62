// Basis-selection factorisation: removal of emptied columns, row clean-up,
// and the intake and insertion of candidate columns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sfull.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Tests what the intake routines read without a further check; both factor_drop_empty_columns and
// factor_insert_candidates answer 1003 when it fails. The per-step arrays may be null as long as k
// is 0. The queues, heap, pending counts, parked marks and change flags are optional and are not
// tested here, so each use has to check them itself.
template <class Real, class Index>
bool fi_state_ok(const FactorSelectState<Real, Index> *st) {
  return st != nullptr && st->ncols >= 0 && st->ncols <= st->col_capacity && st->k >= 0 &&
         st->col_list != nullptr && st->col_pivoted != nullptr && st->cf.start != nullptr &&
         st->cf.len != nullptr && st->cf.index != nullptr && st->row_start != nullptr &&
         st->row_len != nullptr && st->row_index != nullptr && st->row_value != nullptr &&
         st->row_pivoted != nullptr &&
         (st->k == 0 || (st->row_of_step != nullptr && st->pos_of_step != nullptr &&
                         st->recip != nullptr && st->eta_begin != nullptr));
}

Allocator *fi_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Without an environment the charges go to a dummy clock, so callers can charge work with no null
// test.
DetClock *fi_clock(ZLVENV *env) {
  return env != nullptr ? detmt_state_clock(env->det) : detmt_dummy_clock();
}

// Asks for at least one element, so a null result means a failed allocation and not an empty
// request. Callers rely on zeroed memory: mark, val and newcnt, for example, are used as zero
// without being set first.
template <class T>
T *fi_new(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(T)));
}

// Calls fn(row, value) for each entry of variable v: a matrix-stored
// column, or the unit column of a slack. False for a variable outside the
// problem.
template <class Fn>
bool fi_entries(const LpData *d, int32_t v, Fn &&fn) {
  // The bool is the sole sign that v was rejected, and fn has not been called by then. Row indices
  // of matrix columns are passed on unchecked, so the callbacks test the range themselves.
  if (v < 0) return false;
  if (v < d->wcols) {
    const int64_t b = d->matbeg[v];
    const int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
    for (int64_t p = b; p < e; ++p) fn(d->matind[p], d->matval[p]);
    return true;
  }
  if (v >= d->icols_art || d->slack_rows == nullptr) return false;
  const int32_t r = d->slack_rows[v - d->wcols];
  if (r < 0 || r >= d->rows) return false;
  fn(r, d->slack_coef[v - d->wcols]);
  return true;
}

// Length as stored in the matrix, explicit zeros included; 1 for a slack and 0 outside the
// problem. It is the measure by which st->kept is raised and lowered, so insertion and removal
// must both use it for the total to balance.
int32_t fi_lp_len(const LpData *d, int32_t v) {
  if (v >= 0 && v < d->wcols) {
    const int64_t b = d->matbeg[v];
    return int32_t((d->matend != nullptr ? d->matend[v] : b + d->matcnt[v]) - b);
  }
  return v >= d->wcols && v < d->icols_art ? 1 : 0;
}

// A marked column is stored as its bitwise complement, which keeps column 0 distinguishable: ~0 is
// -1, and -6 gives back 5.
inline int32_t fi_uncomp(int32_t c) { return c < 0 ? ~c : c; }

// Rebuilds a count queue over n lines with top as the largest count. The
// queue's lists cannot be widened: top only lowers its largest count, never
// below the longest line. 1003 when the queue cannot hold the lines.
int fi_rebuild_queue(CountQueue *q, int32_t n, const int32_t *counts, const int32_t *excluded,
                     const int32_t *park, int32_t top, DetClock *clock) {
  // A null queue counts as success, which lets callers run without one.
  if (q == nullptr) return 0;
  int32_t longest = 0;
  for (int32_t e = 0; e < n; ++e)
    if ((excluded == nullptr || excluded[e] == 0) && counts[e] > longest) longest = counts[e];
  // Excluded lines do not count towards longest, so a long pivoted line cannot make the rebuild
  // fail.
  if (n > q->size || longest > q->maxcount) return 1003;
  // With maxcount 10 and longest 6, a top of 4 is raised to 6 and maxcount becomes 6; a top of 20
  // leaves maxcount at 10. A later rebuild cannot bring the 10 back.
  if (top < longest) top = longest;
  if (top < q->maxcount) q->maxcount = top;
  faclink_queue_build(q, n, counts, excluded, park, clock);
  return 0;
}

template <class Real>
inline Real fi_mag(Real v) {
  return v < 0 ? -v : v;
}

}  // namespace

// ---- Row clean-up ------------------------------------------------------------------

template <class Real, class Index>
void factor_purge_row(int32_t r, int32_t keep, int32_t *pos, Index *row_start, int32_t *row_len,
                      int32_t *index, Real *value, const int32_t *col_len, CountQueue *row_queue,
                      int32_t *row_changed, DetClock *clock) {
  // Works on demand: a row whose flag is clear returns at once and leaves *pos as it was. The flag
  // is cleared before the work, so a second call on the same row does nothing until something sets
  // it again.
  if (row_changed == nullptr || row_changed[r] == 0) return;
  row_changed[r] = 0;
  const int64_t s = int64_t(row_start[r]);
  const int32_t n = row_len[r];
  int32_t k = 0;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t c = index[s + t];
    // The column keep survives even with an exhausted count, because the caller still wants its
    // position in the row.
    if (c != keep && col_len[c] <= 0) continue;
    index[s + k] = c;
    value[s + k] = value[s + t];
    // Keeps the entry of largest magnitude in the first slot. For entries 3: 2.0, 5: (emptied), 7:
    // -4.0 the row ends as 7: -4.0, 3: 2.0 with k = 2 and the third slot freed.
    if (k > 0 && fi_mag(value[s + k]) > fi_mag(value[s])) {
      std::swap(index[s], index[s + k]);
      std::swap(value[s], value[s + k]);
    }
    ++k;
  }
  // Vacated slots must read -1 so that a walk over the row file does not take a stale column
  // number for the owner word of a row.
  for (int32_t t = k; t < n; ++t) index[s + t] = -1;
  // The word before the entries names the row that owns the storage. An emptied row gives that
  // word up too, so it holds no storage from here on.
  if (k == 0 && n > 0) index[s - 1] = -1;
  row_len[r] = k;
  // The test against maxcount comes first because it also bounds the index into heads just below.
  if (row_queue != nullptr && k != n && n <= row_queue->maxcount) {
    // Only a row filed at its count moves (not a parked or left-out one).
    const CountNode *node = &row_queue->nodes[r];
    if (node->index >= 0 && (node->prev != nullptr || row_queue->heads[n] == node))
      faclink_queue_move(row_queue, r, n, k);
  }
  // Looked up after the compaction, since the swaps above may move the kept column more than once.
  // The result is relative to the row start, and -1 means the column is not in the row.
  if (pos != nullptr) {
    *pos = -1;
    for (int32_t t = 0; t < k; ++t)
      if (index[s + t] == keep) *pos = t;
  }
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(n));
}

// ---- Removal of emptied columns ------------------------------------------------------

template <class Real, class Index>
int factor_drop_empty_columns(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st) {
  // Renumbers the columns without the emptied ones and carries the new positions through the row
  // file, the column file, the column list and the steps. Positions held by a caller from before
  // the call are invalid afterwards.
  if (lp == nullptr || lp->lpdata == nullptr || !fi_state_ok(st)) return 1003;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = st->ncols;
  DetClock *clock = fi_clock(env);
  Allocator *a = fi_alloc(env);
  int32_t *cl = st->cf.len;
  int32_t *renum = fi_new<int32_t>(a, n);
  if (renum == nullptr) return 1001;
  // Counted before the first removal below, so that the difference at the end covers the entries
  // dropped by the row file call as well as those dropped in this function.
  int64_t before = 0;
  for (int32_t i = 0; i < m; ++i) before += st->row_len[i] > 0 ? st->row_len[i] : 0;
  // Entries of the changed rows first, while the positions are the old ones.
  factor_rowfile_drop_columns<Real, Index>(lp, st->row_range_max, st->col_list, st->col_capacity,
                                           st->k, st->row_start, st->row_len, st->row_index,
                                           st->row_value, cl, st->row_pivoted, st->col_pivoted,
                                           st->parked, st->row_queue, st->row_changed, clock);
  int32_t kept = 0;
  int64_t lp_len = 0;
  for (int32_t c = 0; c < n; ++c) {
    // A pivoted column stays whatever its length, since the steps still refer to it. With five
    // columns of which 1 and 3 are gone, renum becomes 0, -1, 1, -1, 2.
    const bool gone = st->col_pivoted[c] == 0 && cl[c] <= 0;
    renum[c] = gone ? -1 : kept++;
    if (gone) lp_len += fi_lp_len(d, st->col_list[c]);
  }
  uint64_t work = 2 * uint64_t(n) + uint64_t(m);
  bool active_rows_changed = false;
  if (kept < n) {
    // Rows: entries of removed columns leave (a pivoted row's stored part
    // too), the rest take their new positions, the largest stays first.
    for (int32_t i = 0; i < m; ++i) {
      const int32_t len = st->row_len[i];
      // A row of length 0 may have no storage, so its start must not be used.
      if (len <= 0) continue;
      const int64_t s = int64_t(st->row_start[i]);
      int32_t q = 0;
      for (int32_t t = 0; t < len; ++t) {
        const int32_t c = st->row_index[s + t];
        // A freed or out-of-range index is treated like a removed column and squeezed out.
        const int32_t to = c >= 0 && c < n ? renum[c] : -1;
        if (to < 0) {
          // Losing entries in a pivoted row does not alter the row queue, which leaves pivoted
          // rows out. The flag therefore follows unpivoted rows alone and saves a rebuild when
          // none of them changed.
          active_rows_changed |= st->row_pivoted[i] == 0;
          continue;
        }
        st->row_index[s + q] = to;
        st->row_value[s + q] = st->row_value[s + t];
        // Compaction can remove the old leading entry, so the largest of the remaining ones has to
        // be found again on the way.
        if (q > 0 && fi_mag(st->row_value[s + q]) > fi_mag(st->row_value[s])) {
          std::swap(st->row_index[s], st->row_index[s + q]);
          std::swap(st->row_value[s], st->row_value[s + q]);
        }
        ++q;
      }
      for (int32_t t = q; t < len; ++t) st->row_index[s + t] = -1;
      if (q == 0) st->row_index[s - 1] = -1;
      st->row_len[i] = q;
      work += 2 * uint64_t(len);
    }
    // Columns: removed blocks freed, the others renumbered and compacted.
    int32_t *pend = st->cf.pending;
    // Increasing order matters: the new position is never above the old one, so each write lands
    // on a slot that has already been read.
    for (int32_t c = 0; c < n; ++c) {
      const int64_t cs = int64_t(st->cf.start[c]);
      const int32_t to = renum[c];
      if (to < 0) {
        // A negative start marks a column without storage, as the restart branch of the intake
        // creates them; there is nothing to free for it.
        if (cs >= 0) {
          // The block spans the owner word, the counted entries and the pending ones. Leaving out
          // the pending part would leave stale row numbers behind in the column file.
          const int64_t blk = int64_t(cl[c]) + (pend != nullptr ? pend[c] : 0);
          for (int64_t u = cs - 1; u < cs + blk; ++u) st->cf.index[u] = -1;
        }
        continue;
      }
      // The entries themselves stay where they are. Changing the owner word and moving the start
      // to the new position is enough to rename the column.
      if (cs >= 0) st->cf.index[cs - 1] = to;
      st->cf.start[to] = st->cf.start[c];
      cl[to] = cl[c];
      if (pend != nullptr) pend[to] = pend[c];
      st->col_pivoted[to] = st->col_pivoted[c];
      st->col_list[to] = st->col_list[c];
    }
    // The steps' pivot columns follow the renumbering (pivoted columns
    // stay), so their L column lengths are still read from their own
    // column.
    for (int32_t j = 0; j < st->k; ++j) {
      const int32_t c = st->pos_of_step[j];
      if (c >= 0 && c < n && renum[c] >= 0) st->pos_of_step[j] = renum[c];
    }
    st->ncols = kept;
  }
  zlvsys_free(a, &renum);
  int64_t after = 0;
  for (int32_t i = 0; i < m; ++i) after += st->row_len[i] > 0 ? st->row_len[i] : 0;
  const int64_t removed = before - after;
  // The column queue is rebuilt in every case, because its nodes are numbered by column position
  // and those may have shifted.
  int rq = fi_rebuild_queue(st->col_queue, st->ncols, cl, st->col_pivoted, nullptr, m, clock);
  if (rq == 0 && active_rows_changed)
    rq = fi_rebuild_queue(st->row_queue, m, st->row_len, st->row_pivoted, st->parked,
                          st->col_capacity - st->k, clock);
  // The two totals together fall by exactly the entries removed. With a matrix length of 5 and 7
  // entries removed, kept drops by 5 and fill by 2. They are updated even when a queue rebuild
  // failed.
  st->kept -= lp_len;
  st->fill += lp_len - removed;
  if (st->basis_nnz != nullptr) *st->basis_nnz = Index(st->kept);
  if (st->basis_nnz_at_refactor != nullptr) *st->basis_nnz_at_refactor = Index(st->kept);
  detclock_charge(clock, work);
  return rq;
}

// ---- Insertion of candidate columns --------------------------------------------------

template <class Real, class Index>
int factor_insert_candidates(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st,
                             int32_t *cand, int32_t *cand_count, double s, double d, double w,
                             const double *w_row, const int32_t *row_filter, int32_t need_low,
                             int32_t *inserted, int32_t limit, int32_t relaxed) {
  // Applies the existing steps to each candidate, tests the result and adds the accepted columns
  // in batches. Examined candidates leave the list whether accepted or not; those not reached stay
  // at its front. Once the output pointer is known, *inserted is valid on every return and counts
  // what has really gone in.
  if (inserted != nullptr) *inserted = 0;
  if (lp == nullptr || lp->lpdata == nullptr || !fi_state_ok(st) || cand_count == nullptr ||
      inserted == nullptr || (*cand_count > 0 && cand == nullptr) || w_row == nullptr ||
      (st->k > 0 && st->eta_begin == nullptr))
    return 1003;
  const LpData *d0 = lp->lpdata;
  const int32_t m = d0->rows, k = st->k;
  if (k > m) return 1003;
  for (int32_t e = 0; e < *cand_count; ++e)
    if (cand[e] < 0 || cand[e] >= d0->icols_art) return 1003;
  // Where long double is no wider than double, ext is false and the coarser tolerance applies to
  // both types.
  constexpr bool ext = sizeof(Real) > sizeof(double);
  const Real drop = ext ? Real(1e-18) : Real(1e-13);
  DetClock *clock = fi_clock(env);
  Allocator *a = fi_alloc(env);
  uint64_t work = 0;
  // Work storage.
  int32_t *step_of = fi_new<int32_t>(a, m);
  Real *val = fi_new<Real>(a, m);
  int32_t *mark = fi_new<int32_t>(a, m);
  int32_t *touched = fi_new<int32_t>(a, m);
  int32_t *newcnt = fi_new<int32_t>(a, m);
  int32_t *acc = fi_new<int32_t>(a, int64_t(*cand_count) + 1);
  int64_t *acc_off = fi_new<int64_t>(a, int64_t(*cand_count) + 2);
  int64_t active_nnz = 0;
  for (int32_t c = 0; c < st->ncols; ++c) active_nnz += st->cf.len[c];
  // First guess for the batch buffer: limit times the average active column length, but at least 2
  // m. With 99 columns, 1000 active entries, limit 50 and m = 200 this gives max(400, 50 * 10) =
  // 500.
  int64_t bcap = std::max<int64_t>(2 * int64_t(m),
                                   int64_t(limit) * (active_nnz / (int64_t(st->ncols) + 1)));
  int32_t *brow = fi_new<int32_t>(a, bcap);
  Real *bval = fi_new<Real>(a, bcap);
  // Every exit after the allocations goes through here. The capture is by reference, so buffers
  // moved by a reallocation are freed at their current address.
  auto done = [&](int rc) {
    zlvsys_free(a, &step_of);
    zlvsys_free(a, &val);
    zlvsys_free(a, &mark);
    zlvsys_free(a, &touched);
    zlvsys_free(a, &newcnt);
    zlvsys_free(a, &acc);
    zlvsys_free(a, &acc_off);
    zlvsys_free(a, &brow);
    zlvsys_free(a, &bval);
    detclock_charge(clock, work);
    return rc;
  };
  if (!step_of || !val || !mark || !touched || !newcnt || !acc || !acc_off || !brow || !bval)
    return done(1001);
  // Steps that change a column: a reciprocal pivot other than 1 or an L
  // column.
  for (int32_t i = 0; i < m; ++i) step_of[i] = -1;
  for (int32_t j = 0; j < k; ++j) {
    const int32_t p = st->row_of_step[j];
    const int32_t q = st->pos_of_step[j];
    if (p < 0 || p >= m || q < 0 || q >= st->ncols) return done(1003);
    // The length of a pivot column includes the pivot, so above 1 means at least one multiplier.
    // Steps left at -1 would not alter a column, and both the heap and the sweep pass over them.
    if (st->recip[j] != Real(1) || st->cf.len[st->pos_of_step[j]] > 1) step_of[p] = j;
  }
  work += uint64_t(m) + uint64_t(k);
  // A capacity of k is enough: a row is pushed when it is first marked, so each step enters at
  // most once per candidate.
  IntHeap *heap = st->heap != nullptr && st->heap->capacity >= k ? st->heap : nullptr;
  // Halved once per examined candidate and not reset between batches, so the test for weak entries
  // loosens along the list. With w = 0.08 the first candidate is tested against 0.04 and the
  // second against 0.02.
  Real wt = Real(w);
  // Room for the columns the arrays can still take.
  const int32_t room_cols = st->col_capacity - st->ncols;
  const int32_t lim = std::min(limit, room_cols);
  int32_t total = 0;
  // Each round gathers a batch, makes room once for all of it and then files it. The batch ends
  // when the list, the column limit or the buffer runs out.
  for (;;) {
    int32_t nacc = 0, examined = 0;
    int64_t gathered = 0;
    acc_off[0] = 0;
    for (; examined < *cand_count && total + nacc < lim && gathered < bcap; ++examined) {
      const int32_t v = cand[examined];
      int32_t nt = 0;
      // Size figure for the acceptance test: the largest raw entry in a row without a step or
      // scaled value at a pivot row. Values that arise in other rows through the updates are not
      // part of it.
      Real ref = 0;
      auto touch = [&](int32_t i) {
        if (mark[i] == 0) {
          mark[i] = 1;
          touched[nt++] = i;
        }
      };
      // Repeated rows add up in val but are listed once in touched. Rows switched off by the
      // filter are left out of the starting column, though a step may still produce a value there.
      fi_entries(d0, v, [&](int32_t i, double x) {
        if (i < 0 || i >= m || (row_filter != nullptr && row_filter[i] == 0)) return;
        val[i] += Real(x);
        touch(i);
        if (step_of[i] < 0 && fi_mag(Real(x)) > ref) ref = fi_mag(Real(x));
      });
      const int32_t nent = nt;
      // Applies step j to the column; newly touched rows with a step are
      // handed to on_new.
      auto apply = [&](int32_t j, auto &&on_new) {
        const int32_t p = st->row_of_step[j];
        const Real x = val[p];
        if (fi_mag(x) <= drop) {
          val[p] = 0;
          return;
        }
        // The value at the pivot row is scaled, while the multipliers below use the unscaled x.
        // With x = 6, reciprocal 0.5 and multiplier -0.25, row p gets 3 and row i changes by -1.5.
        // Using the scaled value would give a wrong update.
        val[p] = x * st->recip[j];
        if (fi_mag(val[p]) > ref) ref = fi_mag(val[p]);
        // The multipliers of a step live in the row file arrays, as pairs of row and multiplier,
        // one fewer than the length of the pivot column.
        const int64_t b = int64_t(st->eta_begin[j]);
        const int32_t nl = st->cf.len[st->pos_of_step[j]] - 1;
        for (int32_t t = 0; t < nl; ++t) {
          const int32_t i = st->row_index[b + t];
          if (i < 0 || i >= m) continue;
          const Real nv = val[i] + st->row_value[b + t] * x;
          // A cancelled value is set to exact zero. A row already touched stays listed and is
          // skipped later by the magnitude tests; an untouched one stays unlisted.
          if (fi_mag(nv) <= drop) {
            val[i] = 0;
            continue;
          }
          val[i] = nv;
          if (mark[i] == 0) {
            touch(i);
            on_new(i);
          }
        }
        work += 2 * uint64_t(nl > 0 ? nl : 0) + 1;
      };
      // Needs no callback for new rows: the mark set by apply is seen when the sweep comes to the
      // step of that row. Steps must run in increasing order because each uses values left by
      // earlier ones.
      auto sweep = [&](int32_t from) {
        for (int32_t j = from; j < k; ++j)
          if (step_of[st->row_of_step[j]] == j && mark[st->row_of_step[j]] != 0)
            apply(j, [](int32_t) {});
        work += uint64_t(k - from);
      };
      // Chooses between visiting all steps and following just the reached ones. With k = 600, a
      // column of 100 entries takes the heap (600 > 600 is false) and one of 101 takes the sweep.
      if (heap == nullptr || 6 * int64_t(nent) > k) {
        sweep(0);
      } else {
        heap_int_clear(heap);
        for (int32_t t = 0; t < nt; ++t)
          if (step_of[touched[t]] >= 0) heap_int_push_min(heap, step_of[touched[t]]);
        int64_t est = 6 * int64_t(nent);
        while (heap->count > 0) {
          const int32_t j = heap_int_pop_min(heap);
          apply(j, [&](int32_t i) {
            est += 6;
            if (step_of[i] >= 0) heap_int_push_min(heap, step_of[i]);
          });
          // Each newly reached row adds 6 to the estimate. Once it passes k, the rest is done by a
          // sweep from j + 1, which covers all steps still in the heap because they were popped in
          // increasing order.
          if (est > k && j < k - 1) {
            heap_int_clear(heap);
            sweep(j + 1);
            break;
          }
        }
      }
      // Buffer room for the touched rows.
      if (gathered + nt > bcap) {
        const int64_t nc = int64_t(1.3 * double(gathered + nt)) + 1;
        void *pr = zlvsys_realloc(a, brow, size_t(nc) * sizeof(int32_t));
        // Each moved block is stored at once, so that the cleanup frees the right address even
        // when the other reallocation fails.
        if (pr != nullptr) brow = static_cast<int32_t *>(pr);
        void *pv = zlvsys_realloc(a, bval, size_t(nc) * sizeof(Real));
        if (pv != nullptr) bval = static_cast<Real *>(pv);
        if (pr == nullptr || pv == nullptr) {
          for (int32_t t = 0; t < nt; ++t) {
            val[touched[t]] = 0;
            mark[touched[t]] = 0;
          }
          return done(1001);
        }
        bcap = nc;
      }
      wt /= 2;
      // Acceptance.
      bool ok = ref > Real(d) && (relaxed != 0 || ref < Real(1e12));
      if (ok) {
        int32_t na = 0, weak = 0, low = 0;
        Real amax = 0;
        for (int32_t t = 0; t < nt; ++t) {
          const int32_t i = touched[t];
          const Real x = fi_mag(val[i]);
          // Written as a negated comparison so that NaN is skipped as well.
          if (!(x > drop)) continue;
          // Unpivoted rows are where this column could later be pivoted, so amax measures its best
          // possible pivot.
          if (st->row_pivoted[i] == 0) {
            ++na;
            if (x > amax) amax = x;
          } else if (relaxed == 0 && x < wt) {
            ++weak;  // a row with a step holds its scaled U entry
          }
          if (w_row[i] < s) ++low;
        }
        // Rejects a column with too many weak entries in its other touched rows. Out of 30 such
        // rows, 3 weak ones pass (30 > 30 is false) and 4 fail; from 100 rows on, more than 10
        // weak ones fail.
        if (relaxed == 0 && 10 * weak > std::min(100, nt - na)) ok = false;
        // At least one entry in an unpivoted row must exceed d, otherwise the column could never
        // supply a pivot. With need_low set, some entry must also lie in a row whose weight is
        // below s.
        if (!(amax > Real(d)) || na < 1 || (need_low != 0 && low < 1)) ok = false;
      }
      if (ok) {
        for (int32_t t = 0; t < nt; ++t) {
          const int32_t i = touched[t];
          if (!(fi_mag(val[i]) > drop)) continue;
          brow[gathered] = i;
          bval[gathered] = val[i];
          ++gathered;
        }
        acc[nacc++] = v;
        acc_off[nacc] = gathered;
      }
      // Clears the touched rows alone, which keeps the cost per candidate in proportion to its
      // length and leaves val and mark zero for the next one.
      for (int32_t t = 0; t < nt; ++t) {
        val[touched[t]] = 0;
        mark[touched[t]] = 0;
      }
      work += 4 * uint64_t(nt) + 2;
    }
    // The examined candidates leave the list.
    std::memmove(cand, cand + examined, sizeof(int32_t) * size_t(*cand_count - examined));
    *cand_count -= examined;
    // An empty batch means the list is used up or the limit is reached, so another round would not
    // get further.
    if (nacc == 0) break;
    // New entries per row; entries in unpivoted rows; rows without storage.
    int64_t new_active = 0;
    int32_t bare = 0;
    for (int64_t g = 0; g < gathered; ++g) {
      const int32_t i = brow[g];
      // The increment happens for each entry, while bare counts a row once, at its first new
      // entry. Such a row needs one extra word for its owner.
      if (newcnt[i]++ == 0 && st->row_len[i] == 0) ++bare;
      if (st->row_pivoted[i] == 0) ++new_active;
    }
    for (int32_t t = 0; t < nacc; ++t) {
      // The matrix length goes to kept and the rest to fill, so their sum grows by the transformed
      // length: 3 matrix entries that become 8 add 3 and 5.
      const int64_t l = fi_lp_len(d0, acc[t]);
      st->kept += l;
      st->fill += (acc_off[t + 1] - acc_off[t]) - l;
    }
    // Room in the row file below the eta area.
    if (k < m) st->eta_begin[k] = st->eta_top;
    const int32_t bstep = k < m ? k : k - 1;
    auto row_room = [&]() {
      // Rows grow upwards from the start of the file and the multipliers occupy its top, so the
      // gap between them is what is free. With eta_top 1000, row_used 900, 80 new entries and 5
      // bare rows, 15 words remain.
      return (int64_t(st->eta_top) - gathered) - int64_t(st->row_used) - bare;
    };
    // Compression comes first and may be enough. The file still grows when less than a fifth of
    // its capacity would be left, which avoids compressing again at the next batch. The outcome is
    // judged by computing the room anew.
    if (row_room() < 0) {
      factor_rowfile_compress<Real, Index>(st->row_start, st->row_len, st->row_index,
                                           &st->row_used, st->row_value);
      const int64_t r = row_room();
      if (0.2 * double(st->row_capacity) > double(r))
        factor_rowfile_grow<Real, Index>(env, &st->row_capacity, &st->eta_top, bstep,
                                         &st->row_index, &st->row_value, nullptr, nullptr,
                                         st->eta_begin, -r, st->row_sizing);
      if (row_room() < 0) return done(1001);
    }
    // Room in the column file.
    const int64_t need_c = new_active + nacc;
    auto col_room = [&]() {
      return int64_t(st->cf.capacity) - int64_t(st->cf.used_end) - need_c;
    };
    if (col_room() < 3) {
      factor_colfile_compress<Index>(st->cf.start, st->cf.len, st->cf.pending, st->row_pivoted,
                                     st->cf.index, &st->cf.used_end, st->cf.capacity, 0);
      if (double(col_room() - 3) < 0.2 * double(st->cf.capacity))
        factor_colfile_grow<Index>(env, &st->cf.capacity, &st->cf.index, 3 - col_room(),
                                   st->cf.sizing);
      if (col_room() < 3) return done(1001);
    }
    // Lay the rows out again with room for their new entries; rows without
    // storage follow with an owner word.
    {
      const int64_t used = int64_t(st->row_used);
      // The layout is built from a copy because reserving room pushes later rows upwards. If row A
      // has 2 entries at words 1 and 2 and gains one, word 3 is reserved, which is where the owner
      // word of the next row may stand.
      int32_t *oi = fi_new<int32_t>(a, used + 1);
      Real *ov = fi_new<Real>(a, used + 1);
      if (oi == nullptr || ov == nullptr) {
        zlvsys_free(a, &oi);
        zlvsys_free(a, &ov);
        return done(1001);
      }
      std::memcpy(oi, st->row_index, sizeof(int32_t) * size_t(used));
      std::memcpy(static_cast<void *>(ov), st->row_value, sizeof(Real) * size_t(used));
      int64_t wpos = 0;
      for (int64_t q = 0; q < used;) {
        const int32_t r = oi[q];
        // A word is an owner only if that row starts right behind it. Anything else is a freed
        // slot or leftover and is skipped one word at a time.
        if (r < 0 || r >= m || int64_t(st->row_start[r]) != q + 1) {
          ++q;
          continue;
        }
        const int32_t len = st->row_len[r];
        st->row_index[wpos] = r;
        for (int32_t t = 0; t < len; ++t) {
          st->row_index[wpos + 1 + t] = oi[q + 1 + t];
          st->row_value[wpos + 1 + t] = ov[q + 1 + t];
        }
        st->row_start[r] = Index(wpos + 1);
        for (int32_t t = 0; t < newcnt[r]; ++t) st->row_index[wpos + 1 + len + t] = -1;
        wpos += 1 + len + newcnt[r];
        // mark is all zero after the gathering, so it can serve here as a flag for rows that
        // already have storage. It is cleared again in the loop over all rows below, before the
        // next batch.
        mark[r] = 1;  // laid out
        q += 1 + len;
      }
      for (int32_t i = 0; i < m; ++i) {
        if (newcnt[i] > 0 && mark[i] == 0) {
          st->row_index[wpos] = i;
          st->row_start[i] = Index(wpos + 1);
          st->row_len[i] = 0;
          for (int32_t t = 0; t < newcnt[i]; ++t) st->row_index[wpos + 1 + t] = -1;
          wpos += 1 + newcnt[i];
        }
        mark[i] = 0;
        newcnt[i] = 0;
      }
      // Dropping gaps can make the new layout shorter than the old one; the remainder must not
      // keep words that look like owners.
      for (int64_t q = wpos; q < used; ++q) st->row_index[q] = -1;
      st->row_used = Index(wpos);
      work += 2 * uint64_t(used) + uint64_t(m);
      zlvsys_free(a, &oi);
      zlvsys_free(a, &ov);
    }
    // The accepted candidates become active columns.
    for (int32_t t = 0; t < nacc; ++t) {
      const int32_t pos = st->ncols;
      int64_t cu = int64_t(st->cf.used_end);
      st->cf.index[cu] = pos;
      st->cf.start[pos] = Index(cu + 1);
      int32_t clen = 0;
      for (int64_t g = acc_off[t]; g < acc_off[t + 1]; ++g) {
        const int32_t i = brow[g];
        // The column gets the row number only while the row is unpivoted, whereas the row file
        // takes each entry with its value. Hence the column length counts active rows alone.
        if (st->row_pivoted[i] == 0) st->cf.index[cu + 1 + clen++] = i;
        const int64_t rs = int64_t(st->row_start[i]);
        const int32_t rl = st->row_len[i];
        // Falls into a slot reserved by the layout above; without that, the write would hit the
        // owner word of the next row.
        st->row_index[rs + rl] = pos;
        st->row_value[rs + rl] = bval[g];
        if (rl > 0 && fi_mag(bval[g]) > fi_mag(st->row_value[rs])) {
          std::swap(st->row_index[rs], st->row_index[rs + rl]);
          std::swap(st->row_value[rs], st->row_value[rs + rl]);
        }
        st->row_len[i] = rl + 1;
      }
      st->cf.len[pos] = clen;
      if (st->cf.pending != nullptr) st->cf.pending[pos] = 0;
      st->cf.used_end = Index(cu + 1 + clen);
      st->col_pivoted[pos] = 0;
      st->col_list[pos] = acc[t];
      st->ncols = pos + 1;
      work += 3 * uint64_t(acc_off[t + 1] - acc_off[t]) + 2;
    }
    total += nacc;
    // Done per batch, as the added columns and longer rows make the filed counts outdated. The
    // bound for rows, col_capacity - k, is the number of columns that can still be unpivoted.
    int rc = fi_rebuild_queue(st->col_queue, st->ncols, st->cf.len, st->col_pivoted, nullptr, m,
                              clock);
    if (rc == 0)
      rc = fi_rebuild_queue(st->row_queue, m, st->row_len, st->row_pivoted, st->parked,
                            st->col_capacity - k, clock);
    *inserted = total;
    // *inserted was set just before, so on failure the caller still learns how many columns the
    // state has gained.
    if (rc != 0) return done(rc);
  }
  *inserted = total;
  return done(0);
}

// ---- Candidate intake ---------------------------------------------------------------

template <class Real, class Index>
int factor_intake_candidates(ZLVENV *env, ZLVLP *lp, FactorSelectState<Real, Index> *st,
                             int32_t *cand_count, int32_t *cand, double s, double d, double w,
                             const double *w_row, const double *w_var, const int32_t *row_filter,
                             int32_t need_low, int32_t row_directed, LRowCopyT<Real> *lrows,
                             int32_t *inserted, int32_t allowance, int32_t *restart, int32_t wide,
                             CandidateRowFile *file) {
  // Runs up to three stages until the allowance is used: an independent-column search, picks
  // directed by unpivoted rows, and the remaining candidates in list order. All insertion goes
  // through factor_insert_candidates. Candidates that fail its tests are not returned to the list.
  if (inserted != nullptr) *inserted = 0;
  if (restart != nullptr) *restart = 0;
  if (lp == nullptr || lp->lpdata == nullptr || !fi_state_ok(st) || cand_count == nullptr ||
      inserted == nullptr || (*cand_count > 0 && cand == nullptr) || w_row == nullptr ||
      w_var == nullptr || file == nullptr || (row_directed != 0 && lrows == nullptr))
    return 1003;
  const LpData *d0 = lp->lpdata;
  const int32_t m = d0->rows, k = st->k;
  if (file->m != m || (lrows != nullptr && lrows->m != m)) return 1003;
  for (int32_t e = 0; e < *cand_count; ++e)
    if (cand[e] < 0 || cand[e] >= file->nvars) return 1003;
  constexpr bool ext = sizeof(Real) > sizeof(double);
  const Real drop = ext ? Real(1e-18) : Real(1e-13);
  DetClock *clock = fi_clock(env);
  Allocator *a = fi_alloc(env);
  // Emptied columns go first, because the positions they release count towards the allowance
  // computed below.
  if (*cand_count > 0) {
    const int rc = factor_drop_empty_columns<Real, Index>(env, lp, st);
    if (rc != 0) return rc;
  }
  // The column arrays bound the cap as well.
  const int32_t cap = std::min(int32_t((wide != 0 ? 2.5 : 1.5) * m), st->col_capacity);
  allowance = std::min(allowance, cap - st->ncols);
  if (allowance < 1) return 0;
  uint64_t work = 0;
  int32_t *chosen = fi_new<int32_t>(a, int64_t(*cand_count) + 1);
  int32_t *covered = fi_new<int32_t>(a, m);
  int32_t *held = fi_new<int32_t>(a, m);
  int32_t *active = fi_new<int32_t>(a, st->ncols);
  // Declared null ahead of the cleanup lambda, so an early exit can run it before these arrays
  // exist.
  int32_t *rows = nullptr, *step_of = nullptr, *reached = nullptr, *zlist = nullptr;
  int32_t *rlist = nullptr;
  Real *y = nullptr, *z = nullptr;
  double *keys = nullptr;
  auto done = [&](int rc) {
    zlvsys_free(a, &chosen);
    zlvsys_free(a, &covered);
    zlvsys_free(a, &held);
    zlvsys_free(a, &active);
    zlvsys_free(a, &rows);
    zlvsys_free(a, &step_of);
    zlvsys_free(a, &reached);
    zlvsys_free(a, &zlist);
    zlvsys_free(a, &rlist);
    zlvsys_free(a, &y);
    zlvsys_free(a, &z);
    zlvsys_free(a, &keys);
    detclock_charge(clock, work);
    return rc;
  };
  if (!chosen || !covered || !held || !active) return done(1001);
  // The searches get a copy of the column list, so st->col_list cannot change through them.
  for (int32_t c = 0; c < st->ncols; ++c) active[c] = st->col_list[c];
  // covered marks pivoted rows, held adds the parked ones. The first search takes held; the
  // fallback search takes covered and the parked marks separately.
  for (int32_t i = 0; i < m; ++i) {
    covered[i] = st->row_pivoted[i] != 0;
    held[i] = covered[i] != 0 || (st->parked != nullptr && st->parked[i] != 0);
  }
  // Stage 1: the independent-column search; its work is the entry count of
  // the columns it chose.
  int32_t nch = 0;
  int64_t found_work = 0;
  {
    FactorBSelect q;
    q.chosen = chosen;
    q.chosen_count = &nch;
    q.nnz_out = &found_work;
    q.cand = cand;
    q.cand_count = cand_count;
    q.f = s;
    q.tol = d;
    q.work_map = active;
    q.work_count = st->ncols;
    q.w_row = w_row;
    q.w_var = w_var;
    q.held = held;
    q.weight_test = 0;
    q.row_phase = 1;
    q.fallback = 1;
    q.limit = allowance;
    q.file = file;
    const int rc = factor_b_select_columns(env, lp, &q, clock);
    if (rc != 0) return done(rc);
  }
  // A large choice restarts the factorisation with a longer column list.
  if (restart != nullptr &&
      (nch > std::max(0.1 * st->ncols, 100.0) ||
       double(found_work) > std::max(0.3 * double(st->kept + st->fill), 100.0))) {
    *restart = 1;
    int32_t t = 0;
    for (; t < nch && st->ncols < cap; ++t) {
      const int32_t pos = st->ncols++;
      st->col_list[pos] = chosen[t];
      // These columns are only listed: start -1 and length 0 mean no storage, and *inserted stays
      // 0. The caller has to factor again when *restart is set.
      st->cf.start[pos] = Index(-1);
      st->cf.len[pos] = 0;
      if (st->cf.pending != nullptr) st->cf.pending[pos] = 0;
      st->col_pivoted[pos] = 0;
    }
    // Columns beyond the cap go back to the list. This relies on the search having taken its
    // choice out of cand; otherwise they would appear twice.
    for (; t < nch; ++t) cand[(*cand_count)++] = chosen[t];
    return done(0);
  }
  // A second search is tried when the first one found nothing, with the same allowance.
  if (nch == 0) {
    const int rc = factor_independent_passes(env, lp, chosen, &nch, nullptr, cand, s, d,
                                             cand_count, active, st->ncols, w_row, w_var,
                                             covered, nullptr, st->parked, 0, allowance, file,
                                             ~uint64_t{0});
    if (rc != 0) return done(rc);
  }
  int32_t total = 0;
  if (nch > 0) {
    int32_t left = nch, got = 0;
    const int rc = factor_insert_candidates<Real, Index>(env, lp, st, chosen, &left, s, d, w,
                                                         w_row, row_filter, need_low, &got,
                                                         allowance, wide);
    total += got;
    // Chosen columns not examined go back to the candidates.
    for (int32_t t = 0; t < left; ++t) cand[(*cand_count)++] = chosen[t];
    *inserted = total;
    if (rc != 0) return done(rc);
    // Recomputed from the columns actually added, and bounded again by the cap since ncols has
    // grown.
    allowance = std::min(std::max(0, allowance - got), cap - st->ncols);
    if (allowance < 0 || *cand_count == 0) return done(0);
  }
  int32_t stage2 = 0;
  // Stage 2: rows of L^-1 times the candidates, unpivoted rows by
  // increasing score.
  if (row_directed != 0) {
    rows = fi_new<int32_t>(a, m);
    if (rows == nullptr) return done(1001);
    int32_t ne = 0, nr = 0;
    for (int32_t i = 0; i < m; ++i) {
      // With need_low set, only rows with a weight below s are of interest. Parked rows count in
      // ne, which sets the share per row, but are not worked on.
      if (st->row_pivoted[i] != 0 || (need_low != 0 && !(w_row[i] < s))) continue;
      ++ne;
      if (st->parked == nullptr || st->parked[i] == 0) rows[nr++] = i;
    }
    // No low row is left, so stage 3 is skipped as well: its columns would be asked for a low
    // entry too.
    if (ne == 0 && need_low != 0) return done(0);
    if (ne > 0) {
      int rc = factor_lrows_append<Real, Index>(env, lrows, k, st->pos_of_step, st->cf.len,
                                                st->eta_begin, st->row_index, st->row_value);
      if (rc != 0) return done(rc);
      step_of = fi_new<int32_t>(a, m);
      reached = fi_new<int32_t>(a, m);
      y = fi_new<Real>(a, m);
      // A row's product lists only open entries, which belong to current
      // candidates: one slot per candidate holds it (column and sum).
      const int32_t zcap = *cand_count;
      z = fi_new<Real>(a, int64_t(zcap) + 1);
      zlist = fi_new<int32_t>(a, int64_t(zcap) + 1);
      keys = fi_new<double>(a, m);
      rlist = fi_new<int32_t>(a, m);
      if (!step_of || !reached || !y || !z || !zlist || !keys || !rlist)
        return done(1001);
      for (int32_t i = 0; i < m; ++i) step_of[i] = -1;
      for (int32_t j = 0; j < k; ++j) {
        const int32_t p = st->row_of_step[j];
        // The transposed counterpart of the test in factor_insert_candidates: what matters here is
        // whether the L row of p has entries to pass on, not the length of the pivot column.
        if (p >= 0 && p < m && (st->recip[j] != Real(1) || lrows->row_len[p] > 0)) step_of[p] = j;
      }
      // An allowance of 30 over 12 rows gives 2 per row. An allowance of 5 gives 0, and then just
      // the shortest acceptable column of each row is taken.
      const int32_t per_row = std::min(10, allowance / ne);
      // Pivoted rows stay active here: y is nonzero only in row r and in
      // pivot rows, so with those rows left out z would be row r of the
      // untransformed matrix (columns in the span of the pivoted ones picked,
      // columns whose transformed entry is large missed).
      rc = factor_b_candidates_update(env, lp, *cand_count, cand, row_filter, nullptr, file,
                                      clock);
      if (rc != 0) return done(rc);
      // The file's variable marks (made by the update, all zero between
      // uses) give a listed column its slot + 1, so that no array over all
      // variables is cleared per call.
      int32_t *const zslot = file->marks;
      if (zslot == nullptr) return done(1001);
      // Negated because the sort is descending: weights 3, 1, 2 become -3, -1, -2 and the rows
      // come out with weights 1, 2, 3.
      for (int32_t t = 0; t < nr; ++t) keys[t] = -w_row[rows[t]];
      sort_dbl_int_desc(nr, keys, rows, clock);
      IntHeap *heap = st->heap != nullptr && st->heap->capacity >= k ? st->heap : nullptr;
      int32_t picked = 0;
      for (int32_t t = 0; t < nr && picked < allowance; ++t) {
        const int32_t r = rows[t];
        // y = e_r' L^-1.
        int32_t nre = 0;
        auto reach = [&](int32_t i, Real v) -> bool {
          const bool fresh = reached[i] == 0;
          if (fresh) {
            reached[i] = 1;
            rlist[nre++] = i;
          }
          y[i] += v;
          return fresh;
        };
        // Passes row p's value to the pivot rows of the steps in p's L row;
        // on_new gets each newly reached row.
        auto pass = [&](int32_t p, auto &&on_new) {
          // No reciprocal is applied: the forward steps multiply by the unscaled pivot-row value,
          // and r itself has no pivot. If r has multiplier -0.5 at step 2, whose pivot row has
          // multiplier 3 at step 0, y becomes 1 at r, -0.5 and then -1.5.
          const Real yp = y[p];
          if (yp == Real(0)) return;
          const int64_t b = lrows->row_start[p];
          for (int32_t u = 0; u < lrows->row_len[p]; ++u) {
            const int32_t tt = lrows->step_index[b + u];
            const int32_t pr = st->row_of_step[tt];
            if (reach(pr, lrows->mult[b + u] * yp)) on_new(pr);
          }
          work += 2 * uint64_t(lrows->row_len[p]) + 1;
        };
        auto sweep = [&](int32_t from) {
          // Steps run downwards, the reverse of the forward pass. The L row of a pivot row refers
          // to earlier steps, so its y value is final once all later steps are done.
          for (int32_t j = from; j >= 0; --j) {
            const int32_t p = st->row_of_step[j];
            if (reached[p] != 0 && step_of[p] == j) pass(p, [](int32_t) {});
          }
          work += uint64_t(from + 1);
        };
        reach(r, Real(1));
        if (heap == nullptr || k <= 5) {
          if (step_of[r] >= 0) {
            sweep(step_of[r]);
          } else {
            // A row without a step is not visited by the sweep, so its own L row is passed on
            // first.
            pass(r, [](int32_t) {});
            sweep(k - 1);
          }
        } else {
          heap_int_clear(heap);
          int64_t est = 0;
          auto push_new = [&](int32_t i) {
            est += 6;
            if (step_of[i] >= 0) heap_int_push_max(heap, step_of[i]);
          };
          if (step_of[r] >= 0) heap_int_push_max(heap, step_of[r]);
          else pass(r, push_new);
          // Replaces what push_new has added so far by the count of all reached rows, r included.
          est = 6 * int64_t(nre);
          while (heap->count > 0) {
            const int32_t j = heap_int_pop_max(heap);
            pass(st->row_of_step[j], push_new);
            // The same switch as in the forward pass, mirrored: the heap yields the largest step
            // first, so the steps still in it all lie below j.
            if (est > k && j > 0) {
              heap_int_clear(heap);
              sweep(j - 1);
              break;
            }
          }
        }
        // z = y times the candidate columns.
        int32_t nz = 0;
        for (int32_t u = 0; u < nre; ++u) {
          const int32_t i = rlist[u];
          const Real yi = y[i];
          // y and reached are cleared while they are read, for tiny values too, which leaves both
          // zero for the next row.
          y[i] = 0;
          reached[i] = 0;
          if (!(fi_mag(yi) > drop)) continue;
          // Picks made for earlier rows have lowered open and raised pending without moving
          // entries, so the row has to be refreshed before its open part is read.
          factor_b_candidates_refresh_row(file, i, nullptr, clock);
          const int64_t b = file->row_start[i];
          for (int32_t e = 0; e < file->open[i]; ++e) {
            const int32_t c = fi_uncomp(file->entry_col[b + e]);
            int32_t q = zslot[c];
            if (q == 0) {
              if (nz == zcap) continue;  // more columns than candidates: never
              zlist[nz] = c;
              z[nz] = 0;
              q = zslot[c] = ++nz;
            }
            z[q - 1] += yi * Real(file->entry_val[b + e]);
          }
          work += 2 * uint64_t(file->open[i]) + 1;
        }
        // Picks: acceptable columns in list order, and the shortest one.
        int32_t taken = 0, best = -1, best_len = 0, best_taken = 0;
        for (int32_t u = 0; u < nz; ++u) {
          const int32_t c = zlist[u];
          const Real zc = z[u];
          // Reset ahead of the tests, so rejected columns release their mark as well and the array
          // is all zero again after each row.
          zslot[c] = 0;
          if (!(fi_mag(zc) > drop) || !(fi_mag(zc) > Real(d))) continue;
          const bool take = taken < per_row;
          if (take) {
            chosen[picked + taken++] = c;
          }
          const int32_t len = fi_lp_len(d0, c);
          // The shortest column is taken in addition to the share of the row. With a share of 2
          // and acceptable lengths 5, 4, 2 all three are picked. The total can thus pass the
          // allowance; the insertion applies the limit again and the surplus returns to the list.
          if (best < 0 || len < best_len) {
            best = c;
            best_len = len;
            best_taken = take;
          }
        }
        if (best >= 0 && !best_taken) chosen[picked + taken++] = best;
        work += 2 * uint64_t(nz);
        // The picked columns stop being candidates.
        for (int32_t u = 0; u < taken; ++u) {
          const int32_t c = chosen[picked + u];
          fi_entries(d0, c, [&](int32_t i, double) {
            if (i < 0 || i >= m) return;
            // Just the counts change here. The entries are sorted out by the refresh, either when
            // a later row reads them or in the final loop below.
            file->open[i] -= 1;
            file->pending[i] += 1;
          });
          file->active_cols -= file->col_active[c] != 0;
          file->col_active[c] = 0;
        }
        picked += taken;
      }
      // Only the columns still marked stay candidates.
      int32_t nk = 0;
      for (int32_t e = 0; e < *cand_count; ++e)
        if (file->col_active[cand[e]] != 0) cand[nk++] = cand[e];
      *cand_count = nk;
      // Leaves the file consistent for its next user: inactive rows, whose counts the picks may
      // also have changed, are set to zero, and the others have their pending entries worked off.
      for (int32_t i = 0; i < m; ++i) {
        if (file->row_active[i] == 0) {
          file->open[i] = 0;
          file->pending[i] = 0;
        } else if (file->pending[i] != 0) {
          factor_b_candidates_refresh_row(file, i, nullptr, clock);
        }
      }
      work += uint64_t(*cand_count) + uint64_t(m);
      if (picked > 0) {
        int32_t left = picked, got = 0;
        rc = factor_insert_candidates<Real, Index>(env, lp, st, chosen, &left, s, d, w, w_row,
                                                   row_filter, need_low, &got, allowance, wide);
        stage2 = got;
        *inserted = total + stage2;
        // The unexamined picks are put back before the error return, so they are not lost from the
        // list on failure.
        for (int32_t u = 0; u < left; ++u) cand[(*cand_count)++] = chosen[u];
        if (rc != 0) return done(rc);
      }
    }
  }
  // Stage 3: the candidates in list order.
  bool unpivoted = false;
  for (int32_t i = 0; i < m && !unpivoted; ++i) unpivoted = st->row_pivoted[i] == 0;
  // Without an unpivoted row no column could pass the insertion tests, so the work is saved. The
  // list itself is passed this time, so unexamined candidates simply remain in it.
  if (unpivoted && stage2 < allowance && *cand_count > 0) {
    int32_t got = 0;
    const int rc = factor_insert_candidates<Real, Index>(env, lp, st, cand, cand_count, s, d, w,
                                                         w_row, row_filter, need_low, &got,
                                                         allowance - stage2, wide);
    stage2 += got;
    *inserted = total + stage2;
    if (rc != 0) return done(rc);
  }
  *inserted = total + stage2;
  return done(0);
}

// The templates are defined in a source file, so other units can link only to the combinations
// instantiated here. A further value or index type needs its own line below.
#define ZLV_FI_INSTANTIATE(R, I)                                                              \
  template void factor_purge_row<R, I>(int32_t, int32_t, int32_t *, I *, int32_t *, int32_t *, \
                                       R *, const int32_t *, CountQueue *, int32_t *,          \
                                       DetClock *);                                            \
  template int factor_drop_empty_columns<R, I>(ZLVENV *, ZLVLP *, FactorSelectState<R, I> *);  \
  template int factor_insert_candidates<R, I>(ZLVENV *, ZLVLP *, FactorSelectState<R, I> *,    \
                                              int32_t *, int32_t *, double, double, double,    \
                                              const double *, const int32_t *, int32_t,        \
                                              int32_t *, int32_t, int32_t);                    \
  template int factor_intake_candidates<R, I>(                                                 \
      ZLVENV *, ZLVLP *, FactorSelectState<R, I> *, int32_t *, int32_t *, double, double,      \
      double, const double *, const double *, const int32_t *, int32_t, int32_t,               \
      LRowCopyT<R> *, int32_t *, int32_t, int32_t *, int32_t, CandidateRowFile *);
ZLV_FI_INSTANTIATE(double, int64_t)
ZLV_FI_INSTANTIATE(double, int32_t)
ZLV_FI_INSTANTIATE(long double, int64_t)
ZLV_FI_INSTANTIATE(long double, int32_t)
#undef ZLV_FI_INSTANTIATE
