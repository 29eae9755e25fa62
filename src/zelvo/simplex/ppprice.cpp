// Partial pricing of the primal simplex: a short list of attractive
// columns kept between calls, refilled from interleaved sections of the
// columns, with reduced costs computed column-wise from the duals.
#include <cmath>

#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/price.h"

namespace {

// Non-positive work is dropped before the cast, because a negative count turned into an unsigned
// value would charge an enormous amount.
void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

// Plain (not sign-adjusted) reduced cost c_j - y^T a_j.
double plain_cost(const PrimalPartialPricing *rec, const ZLVLP *lp, int32_t j, const double *y,
                  DetClock *clock) {
  const LpData *d = lp->lpdata;
  // Columns from wcols on are logicals with one entry and no cost, so the reduced cost is just
  // minus coefficient times dual: coefficient -1 with a dual of 2 gives 2.
  if (j >= d->wcols) {
    const int32_t k = j - d->wcols;
    const int32_t i = d->slack_rows[k];
    charge(clock, 10);
    return (i >= 0 && i < d->rows) ? -d->slack_coef[k] * y[i] : 0.0;
  }
  double v = rec->cost[j];
  const int64_t beg = d->matbeg[j], end = d->matend[j];
  for (int64_t k = beg; k < end; ++k) {
    const int32_t i = d->matind[k];
    if (i >= 0 && i < d->rows) v -= y[i] * d->matval[k];
  }
  // The charge follows the column length: 20 entries cost 70 units.
  charge(clock, 3 * (end - beg) + 10);
  return v;
}

// Direction and priority of column j with reduced cost dj; false when the
// column is not attractive.
bool attractive(const PrimalPartialPricing *rec, int32_t stat, int32_t j, double dj, double t,
                char *dir, double *key) {
  // Columns without a stored weight count with weight 1, so their key is the bare reduced cost.
  const double w = rec->weights != nullptr && rec->weights->weights != nullptr &&
                           j < rec->weights->n
                       ? rec->weights->weights[j]
                       : 1.0;
  // Keys are negative for every accepted column and smaller means better. Status 0 can only rise,
  // so it needs a reduced cost below -t; with dj = -3 and weight 2 the key is -6.
  if (stat == 0) {
    if (dj >= -t) return false;
    *dir = 'I';
    *key = dj * w;
    return true;
  }
  // Status 2 can only fall, so the sign test is mirrored; the key is negated to stay comparable
  // with status 0.
  if (stat == 2) {
    if (dj <= t) return false;
    *dir = 'D';
    *key = -dj * w;
    return true;
  }
  if (stat == 3) {
    const double a = std::fabs(dj);
    if (a <= t) return false;
    *dir = dj <= 0.0 ? 'I' : 'D';
    // Status 3 may move either way. Above 1e-5 the offset of -1e10 puts it ahead of bounded
    // columns with ordinary keys: dj = 0.5 with weight 1 gives -1e10 - 0.5. Smaller values compete
    // on equal terms.
    const double s = std::fabs(dj * w);
    *key = a > 1e-5 ? -1e10 - s : -s;
    return true;
  }
  return false;
}

void put(PrimalPartialPricing *rec, int32_t at, int32_t j, char dir, double key) {
  rec->cols[at] = j;
  rec->dir[at] = dir;
  rec->keys[at] = key;
}

// The last slot fills the gap, so priority order is lost and the list must be sorted again before
// slot 0 is used. The list must not be empty, and the column's mark is left to the caller.
void remove_slot(PrimalPartialPricing *rec, int32_t s) {
  const int32_t last = rec->count - 1;
  if (s != last) put(rec, s, rec->cols[last], rec->dir[last], rec->keys[last]);
  rec->count = last;
}

// Only the listed mark is reset; a mark with another meaning, such as excluded, has to survive.
void clear_mark(int32_t *marks, int32_t j) {
  if (marks[j] == kPriceMarkListed) marks[j] = 0;
}

// Puts the slots in ascending order of priority.
void sort_slots(PrimalPartialPricing *rec, DetClock *clock) {
  const int32_t n = rec->count;
  for (int32_t k = 0; k < n; ++k) rec->order[k] = k;
  sort_idx_by_dbl_asc(n, rec->keys, rec->order, clock);
  // Apply the permutation through the free room behind the list.
  const int32_t room = rec->slots - n;
  // With 100 slots, 40 entries leave room for a full copy, while 60 entries leave only 40 and are
  // permuted in place.
  if (room >= n) {
    for (int32_t k = 0; k < n; ++k) {
      const int32_t s = rec->order[k];
      put(rec, n + k, rec->cols[s], rec->dir[s], rec->keys[s]);
    }
    for (int32_t k = 0; k < n; ++k) put(rec, k, rec->cols[n + k], rec->dir[n + k], rec->keys[n + k]);
  } else {
    // Cycle-following in place.
    for (int32_t k = 0; k < n; ++k) {
      // A negative entry marks a position already filled by an earlier cycle.
      if (rec->order[k] < 0) continue;
      int32_t cur = k;
      const int32_t c0 = rec->cols[k];
      const char d0 = rec->dir[k];
      const double k0 = rec->keys[k];
      for (;;) {
        // order[cur] names the slot whose content belongs at cur. For order 2, 0, 1 the walk fills
        // slot 0 from 2, slot 2 from 1, and slot 1 from the saved slot 0.
        const int32_t src = rec->order[cur];
        rec->order[cur] = -1;
        if (src == k) {
          put(rec, cur, c0, d0, k0);
          break;
        }
        put(rec, cur, rec->cols[src], rec->dir[src], rec->keys[src]);
        cur = src;
      }
    }
  }
}

}  // namespace

double ppprice_chosen_value(const PrimalPartialPricing *rec) { return rec != nullptr ? rec->chosen : 0.0; }

void ppprice_mark_stale(PrimalPartialPricing *rec) {
  if (rec != nullptr) rec->reprice = 1;
}

void ppprice_set_stale(PrimalPartialPricing *rec) { ppprice_mark_stale(rec); }

// Solves for the duals from the basic costs when a valid factor exists, otherwise y stays as it
// was. The list is marked stale in both cases.
void ppprice_compute_duals(PrimalPartialPricing *rec, ZLVLP *lp, double *y, DetClock *clock) {
  if (lp == nullptr || lp->solution == nullptr || y == nullptr) return;
  LuFactor *f = lp->factor;
  if (f != nullptr && f->valid)
    lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, solution_basiccost(lp->solution), clock); });
  ppprice_mark_stale(rec);
}

// Rows stay distinct: a repeated row is summed into its entry, so adding 0.5 and then -0.2 to row
// 3 leaves one entry of 0.3. The linear search is charged by the entries it passes.
void ppricecore::pending_add(SparseVec *pending, int32_t r, double b, int32_t m, DetClock *clock) {
  if (r < 0 || r >= m) return;
  int32_t k = 0;
  while (k < pending->count && pending->indices[k] != r) ++k;
  if (k < pending->count)
    pending->values[k] += b;
  else if (pending->count < m)
    sparse_vec_append(pending, r, b);
  charge(clock, k + 1);
}

bool ppricecore::pending_into_duals(ZLVLP *lp, SparseVec *pending, double *y, DetClock *clock) {
  LuFactor *f = lp->factor;
  if (f == nullptr || !f->valid) return false;
  // The solve overwrites the pending vector with its own result. A caller must empty it after
  // success, or the next flush would solve that result again; on failure both vectors are
  // untouched.
  lu_visit(f, [&]<class R, class I>() { solve_btran_sparse<R, I>(lu_as<R, I>(f), pending, pending, clock); });
  sparse_vec_add_into(y, pending, clock);
  return true;
}

namespace {

// y += B^-T pending; the caller empties the vector.
void flush_pending(PrimalPartialPricing *rec, ZLVLP *lp, SparseVec *pending, double *y, DetClock *clock) {
  if (ppricecore::pending_into_duals(lp, pending, y, clock)) ppprice_mark_stale(rec);
}

}  // namespace

// Applies a pivot's change to the duals. With rho at hand it adds a times that row; otherwise it
// solves for b in row r. Entries already pending are flushed in every case, even when q is
// negative and there is no entering column.
void ppprice_update_duals(PrimalPartialPricing *rec, int32_t q, int32_t r, int32_t leave, SparseVec *pending,
                          ZLVLP *lp, double a, double b, double *y, const SparseVec *rho, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || y == nullptr) return;
  const int32_t m = lp->lpdata->rows;
  const bool waiting = pending != nullptr && pending->count > 0;
  if (q < 0) {
    if (waiting) flush_pending(rec, lp, pending, y, clock);
    return;
  }
  if (leave >= 0) {
    if (rho != nullptr) {
      sparse_vec_axpy_into(y, rho, clock, a);
    } else if (waiting) {
      // Joining the waiting entries lets the flush below cover both changes with a single backward
      // solve.
      ppricecore::pending_add(pending, r, b, m, clock);
    } else if (r >= 0 && r < m && lp->factor != nullptr && lp->factor->valid) {
      LuFactor *f = lp->factor;
      lu_visit(f, [&]<class R, class I>() { solve_btran_row_add<R, I>(lu_as<R, I>(f), y, r, clock, b); });
    }
    ppprice_mark_stale(rec);
    if (pending != nullptr && pending->count > 0) flush_pending(rec, lp, pending, y, clock);
    return;
  }
  // A bound flip: the duals stay, and so does the priced list.
  if (!waiting) {
    int32_t *marks = lp->simplex != nullptr ? lp->simplex->icol : nullptr;
    // Clearing the mark makes the next selection drop q from the list, since its stored direction
    // no longer fits the new bound.
    if (marks != nullptr && q < lp->lpdata->icols) marks[q] = 0;
    if (rec != nullptr) rec->reprice = 0;
  } else {
    flush_pending(rec, lp, pending, y, clock);
  }
}

// Trims the list to the best entries, re-prices them, scans sections for more, then sorts and
// chooses. The marks must agree with the list throughout, since they keep a column from being
// listed twice. col stays -1 when nothing is attractive.
void ppprice_select_col(PrimalPartialPricing *rec, ZLVLP *lp, int32_t *marks, int32_t *col,
                        DetClock *clock, double t) {
  *col = -1;
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || marks == nullptr) return;
  const LpData *d = lp->lpdata;
  // Artificial columns have no marks and stay at 0: never listed.
  const int32_t N = d->icols_art < d->icols ? d->icols_art : d->icols;
  const int32_t *stat = solution_colstat(lp->solution);
  const double *y = solution_duals(lp->solution);
  // Only the best candidates of the last choice survive (the list is
  // kept in priority order after a choice).
  if (rec->count > rec->keep) {
    for (int32_t s = rec->keep; s < rec->count; ++s) {
      const int32_t j = rec->cols[s];
      // Without this the dropped columns would look listed and no later scan could pick them up
      // again.
      if (j >= 0 && j < N) clear_mark(marks, j);
    }
    rec->count = rec->keep;
  }
  // Re-price or compact the list.
  int32_t kept = 0;
  const bool reprice = rec->reprice != 0 || rec->count == 0;
  for (int32_t s = 0; s < rec->count; ++s) {
    const int32_t j = rec->cols[s];
    if (j < 0 || j >= N || marks[j] != kPriceMarkListed) continue;
    char dir = rec->dir[s];
    double key = rec->keys[s];
    if (reprice) {
      const double dj = plain_cost(rec, lp, j, y, clock);
      if (!attractive(rec, stat[j], j, dj, t, &dir, &key)) {
        clear_mark(marks, j);
        continue;
      }
    }
    // kept never runs ahead of s, so compacting in place overwrites no unread slot.
    put(rec, kept++, j, dir, key);
  }
  rec->count = kept;
  // Re-pricing is the default for the next call; only a bound flip without pending changes
  // switches it off in between.
  rec->reprice = 1;
  // Section scan.
  const int32_t S = rec->sections > 0 ? rec->sections : 1;
  bool stopped = false;
  int32_t scanned = 0;
  for (int32_t step = 0; step < S && !stopped; ++step, ++scanned) {
    // Sections interleave: with S = 4 and N = 10, section 1 visits columns 1, 5 and 9. The scan
    // starts where the last stopped call left off and wraps around.
    const int32_t sec = (rec->section + step) % S;
    for (int32_t j = sec; j < N; j += S) {
      if (stat[j] == 1 || marks[j] != 0) continue;
      const double dj = plain_cost(rec, lp, j, y, clock);
      char dir;
      double key;
      if (!attractive(rec, stat[j], j, dj, t, &dir, &key)) continue;
      // The column is still unmarked here, so a later scan can find it.
      if (rec->count >= rec->slots) break;
      put(rec, rec->count++, j, dir, key);
      marks[j] = kPriceMarkListed;
    }
    if (rec->count > rec->limit) {
      rec->section = (sec + 1) % S;
      stopped = true;
    }
  }
  // A call that had to scan every section, also when the last one filled
  // the list, lowers the limit.
  if (scanned == S && rec->limit > 2) rec->limit -= 1;
  // Choice.
  while (rec->count > 0) {
    // Sorting is repeated on every pass because removing slot 0 moves the last entry to the front.
    sort_slots(rec, clock);
    const int32_t j = rec->cols[0];
    const int32_t kind = rec->weights != nullptr ? rec->weights->mode : 0;
    // The key itself serves as the value here. Status 3 keys may carry the -1e10 offset, and
    // weight modes 2 and 7 also take the detour through a fresh reduced cost.
    if (stat[j] != 3 && kind != 2 && kind != 7) {
      rec->chosen = rec->keys[0];
      *col = j;
      return;
    }
    if (j >= d->wcols) {
      const int32_t k = j - d->wcols;
      const int32_t i = d->slack_rows[k];
      rec->chosen = (i >= 0 && i < d->rows) ? -d->slack_coef[k] * y[i] : 0.0;
      *col = j;
      return;
    }
    const double dj = plain_cost(rec, lp, j, y, clock);
    // A column whose fresh reduced cost is within t loses its mark and slot, and the next best is
    // tried. Each pass shortens the list, so the loop ends.
    if (std::fabs(dj) <= t) {
      clear_mark(marks, j);
      remove_slot(rec, 0);
      continue;
    }
    // Status 2 is negated so that an attractive value is negative, as the caller's test against
    // its tolerance expects: dj = 3 is reported as -3.
    rec->chosen = stat[j] == 2 ? -dj : dj;
    *col = j;
    return;
  }
}
