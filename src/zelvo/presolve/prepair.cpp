// Row-pair reductions of the mixed-integer presolve.
#include "zelvo/presolve/prepair.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Shrinks equality rows in two ways. One pairs rows of equal length whose shared columns cancel
// under one multiplier and overwrites one of them with the short remainder. The other finds a
// binary column whose value forces the rest of its row to their bounds, and substitutes the forced
// columns in rows, objective and indicator set. Both edit the row-wise copy in place while the
// column-wise copy goes stale, so they finish by rebuilding it from the rows. A col_count0 or
// row_count below zero marks a dead column or row.
DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

// Asks for at least one element, so a null result means failure even for n = 0. The memory is
// zeroed and callers rely on it: counters, marks and keys start from 0.
template <typename T>
T *alloc_n(ZLVENV *env, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T)));
}

template <typename T>
void release(ZLVENV *env, T **p) {
  if (*p != nullptr) zlvsys_free(env->allocator, p);
}

bool live_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }

// Columns past the end of the partition share block -1, so two of them compare as one block.
// Callers test benders_part for null first.
int32_t block_of(const PresolveState *ps, int32_t j) {
  return j < ps->benders_part_len ? ps->benders_part[j] : -1;
}

// Column-wise copy laid out again from the live rows of the row-wise one;
// the counts of live columns and the saved column lengths follow the
// entries found, so the layout never overruns a column's slots.
void rebuild_columns(PresolveState *ps, DetClock *clock) {
  const int32_t m = ps->nrows, n = ps->ncols;
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] > 0) ps->col_count0[j] = 0;
  uint64_t work = uint64_t(n);
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] <= 0) continue;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] >= 0) ++ps->col_count0[j];
    }
  }
  int64_t pos = 0;
  for (int32_t j = 0; j < n; ++j) {
    // col_end starts level with col_start and serves as the fill cursor below, ending one past the
    // column's last entry. Dead columns get an empty range.
    ps->col_start[j] = ps->col_end[j] = pos;
    if (ps->col_count0[j] > 0) pos += ps->col_count0[j];
  }
  ps->col_start[n] = pos;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] <= 0) continue;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const int64_t p = ps->col_end[j]++;
      ps->col_rowidx[p] = i;
      ps->col_value[p] = ps->row_value[k];
    }
    work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  for (int32_t j = 0; j < n; ++j) ps->col_count[j] = int32_t(ps->col_end[j] - ps->col_start[j]);
  detclock_charge(clock, work);
}

// Compares rows r1 and r2 of one group: 1 with the multiplier *P that
// cancels their shared columns when each has at most one private column
// (and, with block numbers, both private columns lie in one block).
bool nearly_parallel(const PresolveState *ps, int32_t r1, int32_t r2, double *P,
                     uint64_t *work) {
  int64_t k1 = ps->row_start[r1], e1 = ps->row_end[r1];
  int64_t k2 = ps->row_start[r2], e2 = ps->row_end[r2];
  bool have_p = false;
  double p = 0;
  int32_t priv1 = -1, priv2 = -1;
  int n1 = 0, n2 = 0;
  const bool blocks = ps->benders_part != nullptr;
  // A merge walk over both rows, which needs their entries in ascending column order. Dead columns
  // are skipped first, since they must not count as private.
  while (k1 < e1 || k2 < e2) {
    if (k1 < e1 && !live_col(ps, ps->row_colidx[k1])) {
      ++k1;
      continue;
    }
    if (k2 < e2 && !live_col(ps, ps->row_colidx[k2])) {
      ++k2;
      continue;
    }
    ++*work;
    // An exhausted row reads as INT32_MAX, so what is left of the other row counts as private. The
    // two cannot both be exhausted here, so equal values mean a real shared column.
    const int32_t c1 = k1 < e1 ? ps->row_colidx[k1] : INT32_MAX;
    const int32_t c2 = k2 < e2 ? ps->row_colidx[k2] : INT32_MAX;
    if (c1 == c2) {
      const double a1 = ps->row_value[k1], a2 = ps->row_value[k2];
      // The first shared column fixes p and later ones must agree. With 2 and 4 in r1 against -1
      // and -2 in r2, p is 0.5 and 0.5 * 4 - 2 = 0. When p is larger than 1 in size, r1 + r2 / p
      // is tested instead, the combination the caller then forms.
      if (!have_p) {
        p = -a2 / a1;
        have_p = true;
      } else if (std::fabs(p) < 1.0000000001) {
        if (!(std::fabs(p * a1 + a2) < 1e-10)) return false;
      } else if (!(std::fabs(a2 / p + a1) < 1e-10)) {
        return false;
      }
      ++k1;
      ++k2;
    } else if (c1 < c2) {
      if (++n1 > 1) return false;
      priv1 = c1;
      ++k1;
    } else {
      if (++n2 > 1) return false;
      priv2 = c2;
      ++k2;
    }
  }
  if (!have_p) return false;
  // With block numbers a pair is also refused when either row has no private column.
  if (blocks && (priv1 < 0 || priv2 < 0 || block_of(ps, priv1) != block_of(ps, priv2)))
    return false;
  *P = p;
  return true;
}

}  // namespace

// Replaces target by lambda * pivot + target. The shared columns are taken to cancel and are
// dropped without computing their coefficients, so the pair must have passed nearly_parallel.
// marks needs a slot per column and may hold old values. Relaying the column-wise copy is left to
// the caller.
void prepair_merge_pair(ZLVENV *env, PresolveState *ps, int32_t pivot, int32_t target,
                        int32_t *marks, double lambda) {
  DetClock *clock = clock_of(env);
  const int64_t pb = ps->row_start[pivot], pe = ps->row_end[pivot];
  const int64_t tb = ps->row_start[target], te = ps->row_end[target];
  // Both rows are cleared before either is counted; doing one row at a time would wipe the pivot's
  // counts on shared columns. Afterwards 1 means private and 2 shared.
  for (int64_t k = pb; k < pe; ++k) marks[ps->row_colidx[k]] = 0;
  for (int64_t k = tb; k < te; ++k) marks[ps->row_colidx[k]] = 0;
  for (int64_t k = pb; k < pe; ++k) ++marks[ps->row_colidx[k]];
  for (int64_t k = tb; k < te; ++k) ++marks[ps->row_colidx[k]];
  int32_t c1 = -1, c2 = -1;
  double v1 = 0, v2 = 0;
  for (int64_t k = pb; k < pe; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (marks[j] == 1 && ps->col_count0[j] > 0) {
      c1 = j;
      v1 = lambda * ps->row_value[k];
    }
  }
  for (int64_t k = tb; k < te; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (marks[j] == 1 && ps->col_count0[j] > 0) {
      c2 = j;
      v2 = ps->row_value[k];
    }
  }
  // The target's old entries leave the counts first, and the private columns are added back below.
  // A shared column is still counted for the pivot.
  for (int64_t k = tb; k < te; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] > 0) --ps->col_count0[j];
  }
  ps->rhs[target] = lambda * ps->rhs[pivot] + ps->rhs[target];
  if (c1 >= 0 && c2 >= 0) {
    // Ascending column order must survive, because nearly_parallel walks rows in that order.
    // Candidate rows have more than two entries, so two fit in the old slots.
    const bool first = c1 < c2;
    ps->row_colidx[tb] = first ? c1 : c2;
    ps->row_value[tb] = first ? v1 : v2;
    ps->row_colidx[tb + 1] = first ? c2 : c1;
    ps->row_value[tb + 1] = first ? v2 : v1;
    ps->row_end[target] = tb + 2;
    ++ps->col_count0[c1];
    ++ps->col_count0[c2];
  } else {
    ps->row_end[target] = tb;
  }
  detclock_charge(clock, 3 * uint64_t((pe - pb) + (te - tb)));
  presub_refresh_row(ps, target, clock);
}

// Groups equality rows by length, and in mode -1 also by a hash of their columns, then tests the
// pairs inside each group. Mode -1 needs an indicator set and takes only rows with exactly one
// singleton column. Allocation failure returns 1001 before any row is touched.
int prepair_parallel_equalities(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  const int32_t mode = ps->hidden_1094;
  if (mode == 0 || m <= 0 || n <= 0) return 0;
  if (mode == -1 && ps->ind_copy == nullptr) return 0;
  int32_t longest = 0;
  for (int32_t i = 0; i < m; ++i)
    if (ps->sense[i] == 'E' && ps->row_count[i] > longest) longest = ps->row_count[i];
  if (longest < 3) return 0;

  int32_t *list = alloc_n<int32_t>(env, m);
  int32_t *colw = alloc_n<int32_t>(env, int64_t(n) + 1);
  double *key = alloc_n<double>(env, m);
  if (list == nullptr || colw == nullptr || key == nullptr) {
    release(env, &list);
    release(env, &colw);
    release(env, &key);
    return 1001;
  }
  uint64_t work = 0;
  // Candidates and their lengths.
  if (mode == -1) {
    // list serves twice: here it counts each row's singleton columns, and after the candidate test
    // it receives the sorted rows.
    for (int32_t j = 0; j < n; ++j) {
      if (ps->col_count0[j] != 1) continue;
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) ++list[ps->col_rowidx[k]];
      work += uint64_t(ps->col_end[j] - ps->col_start[j]);
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t L = ps->row_count[i];
    // L < n keeps the length a valid bucket for the loop below. A key of 0 marks a non-candidate
    // and cannot clash with a length, because candidates have at least 3 entries.
    const bool cand = ps->sense[i] == 'E' && L > 2 && L < n && (mode != -1 || list[i] == 1);
    key[i] = cand ? double(L) : 0.0;
  }
  // Counting sort by length; lengths with one candidate get no bucket.
  for (int32_t i = 0; i < m; ++i)
    if (key[i] != 0.0) ++colw[ps->row_count[i]];
  int32_t placed = 0;
  // Counts turn into write positions: two rows of length 3, one of 4 and two of 5 give positions
  // 0, -1 and 2, with placed = 4.
  for (int32_t L = 0; L < n; ++L) {
    const int32_t c = colw[L];
    colw[L] = c >= 2 ? placed : -1;
    if (c >= 2) placed += c;
  }
  for (int32_t i = 0; i < m; ++i) {
    if (key[i] == 0.0) continue;
    const int32_t L = ps->row_count[i];
    if (colw[L] >= 0) list[colw[L]++] = i;
  }
  work += uint64_t(m) + uint64_t(n);
  int32_t merges = 0;
  if (placed > 0) {
    if (mode == -1) {
      // Hash of the non-singleton columns, then runs of one length by key.
      for (int32_t q = 0; q < placed; ++q) {
        const int32_t i = list[q];
        for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
          const int32_t c = ps->row_colidx[k];
          // The key begins as the length: 3 with non-singleton columns 1 and 3 gives 3 + 1.5 +
          // 3.25 = 7.75. Equal keys only nominate a pair; nearly_parallel still compares columns
          // and coefficients.
          if (ps->col_count0[c] > 1) key[i] += double(c) + 1.0 / (double(c) + 1.0);
        }
        work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      }
      for (int32_t q = 0; q < placed;) {
        int32_t e = q + 1;
        while (e < placed && ps->row_count[list[e]] == ps->row_count[list[q]]) ++e;
        sort_idx_by_dbl_asc(e - q, key, list + q, clock);
        q = e;
      }
    }
    // The bucket positions are spent, so the array is reused; later uses clear the entries they
    // need first.
    int32_t *marks = colw;
    for (int32_t g = 0; g < placed;) {
      int32_t e = g + 1;
      while (e < placed && ps->row_count[list[e]] == ps->row_count[list[g]] &&
             (mode != -1 || key[list[e]] == key[list[g]]))
        ++e;
      if (e - g < 2) {
        g = e;
        continue;
      }
      if (mode != -1) {
        // A row with two columns that no other row of the group holds can
        // pair with nothing.
        for (int32_t q = g; q < e; ++q)
          for (int64_t k = ps->row_start[list[q]]; k < ps->row_end[list[q]]; ++k)
            marks[ps->row_colidx[k]] = 0;
        for (int32_t q = g; q < e; ++q)
          for (int64_t k = ps->row_start[list[q]]; k < ps->row_end[list[q]]; ++k)
            ++marks[ps->row_colidx[k]];
        for (int32_t q = g; q < e; ++q) {
          int32_t alone = 0;
          const int32_t i = list[q];
          for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
            const int32_t c = ps->row_colidx[k];
            if (marks[c] == 1 && ps->col_count0[c] >= 1) ++alone;
          }
          work += 3 * uint64_t(ps->row_end[i] - ps->row_start[i]);
          if (alone > 1) list[q] = -1;
        }
      }
      for (int32_t a = g; a < e; ++a) {
        // list[a] turns -1 when row a itself was the one overwritten, which ends its pairing.
        for (int32_t b = a + 1; b < e && list[a] >= 0; ++b) {
          if (list[b] < 0) continue;
          const int32_t r1 = list[a], r2 = list[b];
          double P = 0;
          if (!nearly_parallel(ps, r1, r2, &P, &work) || P == 0.0) continue;
          // The multiplier applied is at most about 1 in size, so coefficients are not magnified.
          // With P = -4, r2 is scaled by -0.25 and r1 is overwritten.
          if (std::fabs(P) < 1.0000000001) {
            prepair_merge_pair(env, ps, r1, r2, marks, P);
            list[b] = -1;
          } else {
            prepair_merge_pair(env, ps, r2, r1, marks, 1.0 / P);
            list[a] = -1;
          }
          ++merges;
        }
      }
      g = e;
    }
  }
  detclock_charge(clock, work);
  if (merges > 0) {
    rebuild_columns(ps, clock);
    ps->coefs_modified += merges;
  }
  release(env, &list);
  release(env, &colw);
  release(env, &key);
  return 0;
}

// Looks for equality rows where a binary z balances everything else. In 3z + x + 2y = 3 with x and
// y in [0, 1], z = 1 forces x = y = 0 and z = 0 forces x = y = 1, so both equal 1 - z. Such
// columns become constant + coef * z, and z stays.
int prepair_binary_slack_rows(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0 || n <= 0 || ps->ctype == nullptr) return 0;
  const double tol = std::min(1e-6, ps->feas_tol);
  int32_t *mark = alloc_n<int32_t>(env, n);
  int32_t *used = alloc_n<int32_t>(env, n);
  int32_t *agg = alloc_n<int32_t>(env, n);
  int32_t *touched = alloc_n<int32_t>(env, m);
  int32_t *row_mark = alloc_n<int32_t>(env, m);
  int32_t *scratch_col = alloc_n<int32_t>(env, int64_t(n) + 1);
  double *scratch_val = alloc_n<double>(env, int64_t(n) + 1);
  auto cleanup = [&]() {
    release(env, &mark);
    release(env, &used);
    release(env, &agg);
    release(env, &touched);
    release(env, &row_mark);
    release(env, &scratch_col);
    release(env, &scratch_val);
  };
  if (mark == nullptr || used == nullptr || agg == nullptr || touched == nullptr ||
      row_mark == nullptr || scratch_col == nullptr || scratch_val == nullptr) {
    cleanup();
    return 1001;
  }
  if (ps->col_lock != nullptr)
    for (int32_t j = 0; j < n; ++j)
      if (ps->col_lock[j] & 0x8249) used[j] = 1;
  auto *items = static_cast<IndicatorSet *>(ps->ind_copy);
  AggIndicatorIndex *ind_index = nullptr;
  int64_t total = 0;
  uint64_t work = uint64_t(n);
  int status = 0;
  for (int32_t r = 0; r < m && status == 0; ++r) {
    if (ps->row_count[r] < 3 || ps->sense[r] != 'E') continue;
    const RowActivity act = ps->activity[r];
    if (act.min_inf != 0 || act.max_inf != 0) continue;
    const double b = ps->rhs[r];
    const int64_t rb = ps->row_start[r], re = ps->row_end[r];
    work += uint64_t(re - rb);
    int32_t z = -1;
    double az = 0, Q = 0;
    for (int64_t k = rb; k < re; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0 || ps->ctype[j] != 'B' || !(ps->ub[j] - ps->lb[j] >= tol))
        continue;
      const double a = std::fabs(ps->row_value[k]);
      // q is near 0 when the right-hand side lies a above the minimum and a below the maximum
      // activity. For 3z + x + 2y = 3 the minimum is 0, the maximum 6 and a = 3, so both terms are
      // 0. The first such column is taken.
      const double q = std::max(std::fabs(b - act.max + a), std::fabs(act.min - b + a));
      if (q <= 1e-10) {
        z = j;
        az = ps->row_value[k];
        Q = q;
        break;
      }
    }
    if (z < 0) continue;
    // All live columns of the row must share one block; -2 means none seen yet, as -1 is a real
    // answer of block_of.
    if (ps->benders_part != nullptr) {
      bool one = true;
      int32_t blk = -2;
      for (int64_t k = rb; k < re && one; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (ps->col_count0[j] <= 0) continue;
        if (blk == -2) blk = block_of(ps, j);
        else if (block_of(ps, j) != blk) one = false;
      }
      if (!one) continue;
    }
    const double s = az > 0 ? 1.0 : -1.0;
    mark[z] = 2;
    int32_t na = 0, nt = 0;
    double cz = ps->obj[z];
    for (int64_t k = rb; k < re; ++k) {
      const int32_t j = ps->row_colidx[k];
      const double ak = ps->row_value[k];
      if (j == z || ps->col_count0[j] <= 0 || used[j] != 0 || mark[j] != 0) continue;
      const double l = ps->lb[j], u = ps->ub[j];
      // Q / |ak| measures how far the column can stray from its forced bound, and it has to stay
      // below tol. With Q = 1e-10 and tol = 1e-6, |ak| must exceed 1e-4.
      if (!(u - l >= tol) || !(std::fabs(ak) * tol > Q)) continue;
      agg[na++] = j;
      for (int64_t q = ps->col_start[j]; q < ps->col_end[j]; ++q) {
        const int32_t i = ps->col_rowidx[q];
        if (ps->row_count[i] > 0 && row_mark[i] == 0) {
          row_mark[i] = 1;
          touched[nt++] = i;
        }
      }
      work += uint64_t(ps->col_end[j] - ps->col_start[j]);
      // When ak has the sign of az, z = 1 pushes the column to its lower bound, otherwise to its
      // upper bound.
      mark[j] = s * ak > 0 ? -1 : 1;  // -1: x = ub + (lb - ub) z
    }
    // Records first: when one cannot be pushed, this row's are taken back
    // and the rows done so far stay as they are.
    AuxReductionRecord *const top = ps->aux_reduction_top;
    for (int32_t q = 0; q < na && status == 0; ++q) {
      const int32_t j = agg[q];
      const bool down = mark[j] == -1;
      const double constant = down ? ps->ub[j] : ps->lb[j];
      const double coef = down ? ps->lb[j] - ps->ub[j] : ps->ub[j] - ps->lb[j];
      status = preutil_push_sparse_reduction(env, ps, j, 1, &z, &coef, constant, nullptr);
    }
    if (status != 0) {
      ps->aux_reduction_top = top;
      for (int32_t q = 0; q < na; ++q) mark[agg[q]] = 0;
      for (int32_t t = 0; t < nt; ++t) row_mark[touched[t]] = 0;
      mark[z] = 0;
      break;
    }
    for (int32_t q = 0; q < na; ++q) {
      const int32_t j = agg[q];
      const bool down = mark[j] == -1;
      const double constant = down ? ps->ub[j] : ps->lb[j];
      const double coef = down ? ps->lb[j] - ps->ub[j] : ps->ub[j] - ps->lb[j];
      if (ps->col_code[j] != -5) ps->col_code[j] = -4;
      if (items != nullptr)
        aggregat_substitute_indicators(env, items, n, ps->col_lock, ps->ctype, j, 1.0, -coef,
                                       constant, z, &ind_index);
      // The cost splits the same way: cost 5 on x = 1 - z adds 5 to the offset and -5 to the cost
      // of z.
      ps->obj_offset += ps->obj[j] * constant;
      cz += ps->obj[j] * coef;
    }
    ps->obj[z] = cz;
    total += na;
    // With nothing but z and aggregated columns left, the row holds for either value of z and is
    // dropped. With x and y both aggregated in 3z + x + 2y = 3, row_count 3 equals na + 1.
    if (ps->row_count[r] == na + 1) {
      presolve_note_row_removed(ps, r);
      ps->row_count[r] = -1;
    } else {
      ps->row_count[r] -= na;
    }
    // Every touched row: aggregated columns and z fold into one z term.
    for (int32_t t = 0; t < nt && status == 0; ++t) {
      const int32_t S = touched[t];
      row_mark[S] = 0;
      if (ps->row_count[S] <= 0) continue;
      // h takes up the constants and c the new coefficient of z. For 4x + 5z with right-hand side
      // 6 and x = 1 - z, h = 6 - 4 = 2 and c = -4 + 5 = 1. z goes through the same formula, which
      // with bounds 0 and 1 adds just its coefficient.
      double h = ps->rhs[S], c = 0;
      int32_t kept = 0;
      const int64_t sb = ps->row_start[S], se = ps->row_end[S];
      for (int64_t k = sb; k < se; ++k) {
        const int32_t j = ps->row_colidx[k];
        const double v = ps->row_value[k];
        if (ps->col_count0[j] <= 0) continue;
        const double l = ps->lb[j], u = ps->ub[j];
        if (mark[j] == -1) {
          h -= v * u;
          c -= (u - l) * v;
        } else if (mark[j] == 1 || mark[j] == 2) {
          h -= v * l;
          c += (u - l) * v;
        } else {
          scratch_col[kept] = j;
          scratch_val[kept] = v;
          ++kept;
        }
      }
      // Kept entries sit in scratch, so the row can be rewritten in place, with z in a slot that
      // an aggregated column gave up. z goes before the first larger column, or last at q == kept,
      // to keep the order. A c of at most 1e-10 in size is dropped.
      int64_t w = sb;
      int32_t nonc = 0;
      bool placed = !(std::fabs(c) > 1e-10);
      for (int32_t q = 0; q <= kept; ++q) {
        if (!placed && (q == kept || scratch_col[q] > z)) {
          ps->row_colidx[w] = z;
          ps->row_value[w] = c;
          ++w;
          placed = true;
          ++nonc;
        }
        if (q == kept) break;
        const int32_t j = scratch_col[q];
        ps->row_colidx[w] = j;
        ps->row_value[w] = scratch_val[q];
        ++w;
        if (ps->ctype[j] != 'C' && ps->ctype[j] != 'c') ++nonc;
      }
      ps->row_end[S] = w;
      ps->row_count[S] = int32_t(w - sb);
      ps->rhs[S] = h;
      if (ps->row_int_count != nullptr) ps->row_int_count[S] = nonc;
      // Later rows of this pass are tested against activity, so it must match the folded row.
      work += 3 * uint64_t(se - sb) + rowactivity_compute(ps->lb, ps->ub, nullptr,
                                                           ps->row_colidx + sb,
                                                           ps->row_value + sb,
                                                           ps->row_count[S], &ps->activity[S],
                                                           clock);
    }
    for (int32_t t = 0; t < nt; ++t) row_mark[touched[t]] = 0;
    // z must not be aggregated by a later row: the column-wise copy lacks rows it has just
    // entered, so a scan of its column would miss them.
    used[z] = 1;
    for (int32_t q = 0; q < na; ++q) {
      const int32_t j = agg[q];
      // The columns may be marked dead only now, as the fold above skips entries with a count of 0
      // or less and would lose their terms.
      ps->col_count0[j] = -1;
      mark[j] = 0;
      presolve_mark_changed(ps, j, 1, 1, clock);
    }
    presolve_mark_changed(ps, z, 1, 0, clock);
    mark[z] = 0;
  }
  ps->agg_substitutions += total;
  // This runs after a failed push as well, because rows finished earlier have already changed.
  if (total > 0) {
    // Compact the rows, recount the columns from them and lay the
    // column-wise copy out again.
    work += preutil_drop_dead_row_entries(ps);
    rebuild_columns(ps, clock);
  }
  detclock_charge(clock, work);
  aggregat_free_indicator_index(env, &ind_index);
  cleanup();
  return status;
}

int prepair_reduce_a(ZLVENV *env, PresolveState *ps) {
  if (ps->hidden_1094 == 0 || preutil_skips(ps->mask2, PRESKIP2_PAIR_A)) return 0;
  return prepair_parallel_equalities(env, ps);
}

// Passes on the reduction's result: 0, 1001 or the status of a failed record push. A set skip bit
// gives 0 with nothing changed.
int prepair_reduce_b(ZLVENV *env, PresolveState *ps) {
  if (preutil_skips(ps->mask2, PRESKIP2_PAIR_B)) return 0;
  return prepair_binary_slack_rows(env, ps);
}
