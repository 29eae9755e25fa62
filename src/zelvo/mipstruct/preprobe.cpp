// Probing pass of the MIP presolve: candidate order, row preparation,
// budget and the probe loop; the links it records are substituted at the
// end.
#include "zelvo/mipstruct/preprobe.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_arrays.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Without an environment the charges go to the dummy clock, so callers need no null test before
// charging.
DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

using Arrays = PresolveArrays<12>;

// The active columns of the changed columns, then those of the changed
// rows, each once; false (nothing built) when there are too many changes.
bool collect_changed_columns(const PresolveState *ps, int32_t *list, int32_t *length,
                             DetClock *clock) {
  const int32_t n = ps->ncols, m = ps->nrows;
  const int32_t *cols = nullptr, *rows = nullptr;
  const int32_t nc = preutil_changed_lines(ps, true, &cols);
  const int32_t nr = preutil_changed_lines(ps, false, &rows);
  *length = 0;
  // A negative count also rejects the list. The limits use integer division: with 200 columns and
  // 50 rows, up to 19 changed columns and 10 changed rows pass. With fewer than 10 columns n / 10
  // is 0, so the list is rejected whatever has changed.
  if (nc < 0 || nr < 0 || nc >= n / 10 || nr > m / 5) return false;
  int32_t *count = ps->col_count0;
  // A column has at most m entries, so subtracting m + 10 makes the count of a taken column
  // negative. A second take of it then fails the test, which avoids duplicates without a separate
  // mark array.
  const int32_t lower = m + 10;
  int32_t len = 0;
  uint64_t work = 0;
  auto take = [&](int32_t j) {
    if (count[j] > 0) {
      list[len++] = j;
      count[j] -= lower;
    }
  };
  for (int32_t q = 0; q < nc; ++q) take(cols[q]);
  for (int32_t q = 0; q < nr; ++q) {
    const int32_t i = rows[q];
    if (ps->row_count[i] <= 0) continue;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) take(ps->row_colidx[k]);
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
  }
  // Undoes the subtraction. The rest of the pass reads col_count0 as its live test, so without
  // this loop the listed columns would look removed.
  for (int32_t q = 0; q < len; ++q) count[list[q]] += lower;
  detclock_charge(clock, work + 2 * uint64_t(nc + len));
  *length = len;
  return true;
}

// Every column, those with change mark 2 or more first, then mark 1, then
// the others, each group in index order.
int32_t all_by_mark(const PresolveState *ps, int32_t *list) {
  // Removed columns are listed too; row flagging and the probe loop skip them by col_count0. The
  // order matters because the probe loop can run out of budget before it reaches the end of the
  // list.
  const int32_t n = ps->ncols;
  const int8_t *mark = ps->changes.cols2_flag;
  int32_t len = 0;
  for (int32_t j = 0; j < n; ++j)
    if (mark[j] >= 2) list[len++] = j;
  for (int32_t j = 0; j < n; ++j)
    if (mark[j] == 1) list[len++] = j;
  for (int32_t j = 0; j < n; ++j)
    if (mark[j] <= 0) list[len++] = j;
  return len;
}

// A set-packing row over binary columns (probing finds nothing there).
bool packing_row(const PresolveState *ps, int32_t i) {
  double w = -1;
  int32_t P = 0, N = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    if (ps->ctype[j] != 'B') return false;
    const double a = ps->row_value[k];
    // The first live entry sets the common magnitude, and later ones must match it, so 2x + 2y <=
    // 2 qualifies after the division by w.
    if (w < 0) w = std::fabs(a);
    if (std::fabs(std::fabs(a) - w) > 1e-10) return false;
    if (a > 0)
      ++P;
    else
      ++N;
  }
  // w is still -1 when the row has no live entry.
  if (w <= 0) return false;
  // Complementing the N columns with negative entries turns a <= row into a packing row exactly
  // when b = 1 - N: x + y - z <= 0 has N = 1 and b = 0, so at most one of x, y and 1 - z is 1. For
  // >= the positive entries are complemented instead, which asks for b = P - 1.
  const double b = ps->rhs[i] / w;
  const bool le = std::fabs(N - 1 + b) < 1e-10, ge = std::fabs(P - 1 - b) < 1e-10;
  const char s = ps->sense[i];
  return s == 'L' ? le : s == 'G' ? ge : (le || ge);
}

// Compacts a flagged row and, when its keys differ, orders its entries by
// decreasing |(ub - lb) a|.
void prepare_row(PresolveState *ps, int32_t i, double *key, int32_t *idx, int32_t *tmp_col,
                 double *tmp_val, DetClock *clock) {
  const int64_t b = ps->row_start[i];
  int64_t w = b;
  for (int64_t k = b; k < ps->row_end[i]; ++k) {
    if (ps->col_count0[ps->row_colidx[k]] <= 0) continue;
    // The write position w never passes k, so packing in place overwrites nothing that is still to
    // be read.
    ps->row_colidx[w] = ps->row_colidx[k];
    ps->row_value[w] = ps->row_value[k];
    ++w;
  }
  const int64_t scanned = ps->row_end[i] - b;
  ps->row_end[i] = w;
  const int32_t n = int32_t(w - b);
  ps->row_count[i] = n;
  double lo = 1e300, hi = -1e300;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t j = ps->row_colidx[b + t];
    const double k = std::fabs((ps->ub[j] - ps->lb[j]) * ps->row_value[b + t]);
    // Negated so that the ascending sort puts the largest contribution first. The probes depend on
    // this order: the quick test reads just the first entry of a row, and propagation stops at the
    // first entry too small to matter.
    key[t] = -k;
    idx[t] = t;
    lo = std::fmin(lo, k);
    hi = std::fmax(hi, k);
  }
  detclock_charge(clock, 2 * uint64_t(scanned) + 2 * uint64_t(n));
  // Contributions within 1e-10 of one another, as for equal coefficients on binaries, keep their
  // order and skip the sort.
  if (n < 2 || !(hi - lo > 1e-10)) return;
  sort_idx_by_dbl_asc(n, key, idx, clock);
  for (int32_t t = 0; t < n; ++t) {
    tmp_col[t] = ps->row_colidx[b + idx[t]];
    tmp_val[t] = ps->row_value[b + idx[t]];
  }
  std::memcpy(ps->row_colidx + b, tmp_col, sizeof(int32_t) * size_t(n));
  std::memcpy(ps->row_value + b, tmp_val, sizeof(double) * size_t(n));
}

// The indicator items by indicator column; nothing without items.
int index_indicators(Arrays &arrays, const PresolveState *ps, ProbeIndicatorIndex *out) {
  out->start = nullptr;
  out->item = nullptr;
  const auto *set = static_cast<const IndicatorSet *>(ps->ind_copy);
  if (set == nullptr || set->count <= 0) return 0;
  const int32_t n = ps->ncols;
  out->start = arrays.take<int32_t>(int64_t(n) + 1);
  out->item = arrays.take<int32_t>(set->count);
  if (out->start == nullptr || out->item == nullptr) return 1001;
  for (int32_t q = 0; q < set->count; ++q) {
    const int32_t c = set->indcol[q];
    // Counting one place ahead lets the prefix sum turn counts into start positions, and it needs
    // start to begin at zero. For items on columns 2, 0, 2 with n = 3, start goes from 0 1 0 2 to
    // 0 1 1 3, and item becomes 1 0 2.
    if (c >= 0 && c < n && (set->state[q] == 1 || set->state[q] == -1)) ++out->start[c + 1];
  }
  for (int32_t j = 0; j < n; ++j) out->start[j + 1] += out->start[j];
  int32_t *fill = arrays.take<int32_t>(n);
  if (fill == nullptr) return 1001;
  // A moving copy of the starts, so that filling leaves start itself intact.
  for (int32_t j = 0; j < n; ++j) fill[j] = out->start[j];
  for (int32_t q = 0; q < set->count; ++q) {
    const int32_t c = set->indcol[q];
    // This filter must equal the one in the counting loop, or items would spill into the range of
    // the next column.
    if (c >= 0 && c < n && (set->state[q] == 1 || set->state[q] == -1)) out->item[fill[c]++] = q;
  }
  return 0;
}

// Holds the bound change lists of the pass, index 0 for the probe at 0 and index 1 for the probe
// at 1. The destructor clears all four on each way out, so they must be reset before the first
// return after their declaration.
struct Lists {
  ZLVENV *env;
  ProbeChangeList lo[2];
  ProbeChangeList up[2];
  ~Lists() {
    for (int t = 0; t < 2; ++t) {
      mipprobe_list_clear(env, &lo[t]);
      mipprobe_list_clear(env, &up[t]);
    }
  }
};

}  // namespace

// Works in fixed stages: choose candidates, flag their rows, order those rows by magnitude, probe
// until the budget is spent, restore index order, then substitute the links. Without column types
// there is nothing to probe, and the result is 0, as it is when too few or only packing rows are
// flagged.
int preprobe_probe_binaries(ZLVENV *env, ZLVLP *lp, int incremental, double *effort) {
  if (lp == nullptr || lp->presolve == nullptr) return 1009;
  PresolveState *ps = lp->presolve;
  if (ps->ctype == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  int status = predbagg_init_forest(env, ps, nullptr);
  if (status != 0) return status;
  int32_t *list = nullptr;
  status = preutil_borrow_work(env, ps, &list);
  if (status != 0) return status;
  Arrays arrays(env);
  int32_t *flags = arrays.take<int32_t>(m);
  if (flags == nullptr) {
    preutil_return_work(env, ps, &list);
    return 1001;
  }
  // From here on each return goes through finish, which hands back the borrowed list.
  auto finish = [&](int s) {
    preutil_return_work(env, ps, &list);
    return s;
  };

  // Candidates.
  int32_t length = 0;
  // Without change tracking the candidates are simply columns 0 to n - 1, and list is not read.
  if (ps->changes.track_mode == 0 || ps->changes.cols2_flag == nullptr) {
    incremental = 0;
  } else if (incremental == 0 || !collect_changed_columns(ps, list, &length, clock)) {
    length = all_by_mark(ps, list);
    // The track mode is nonzero here, so even a requested full pass reads its candidates from list
    // and flags rows through the candidates' columns below.
    incremental = ps->changes.track_mode;
  }
  const int32_t L = incremental != 0 ? length : n;
  auto candidate = [&](int32_t i) { return incremental != 0 ? list[i] : i; };

  // Rows probing may touch.
  int32_t flagged = 0;
  uint64_t work0 = 0;
  if (incremental != 0) {
    for (int32_t q = 0; q < L; ++q) {
      const int32_t x = list[q];
      if (ps->ctype[x] != 'B' || ps->col_count0[x] <= 0) continue;
      for (int64_t k = ps->col_start[x]; k < ps->col_end[x]; ++k) {
        const int32_t r = ps->col_rowidx[k];
        // The flag test makes a row shared by several candidates count once.
        if (ps->row_count[r] > 0 && flags[r] == 0) {
          flags[r] = 1;
          ++flagged;
        }
      }
      work0 += uint64_t(ps->col_end[x] - ps->col_start[x]);
    }
  } else {
    for (int32_t i = 0; i < m; ++i)
      if (ps->row_count[i] > 0 && ps->row_int_count != nullptr && ps->row_int_count[i] > 0) {
        flags[i] = 1;
        ++flagged;
      }
  }
  detclock_charge(clock, work0 + uint64_t(m));
  if (flagged < 2) return finish(0);
  bool all_packing = true;
  // A single flagged row of another kind is enough to go on, and the flagged packing rows then
  // stay in the pass as well.
  for (int32_t i = 0; i < m && all_packing; ++i)
    if (flags[i] != 0) all_packing = packing_row(ps, i);
  if (all_packing) return finish(0);

  // Row preparation: compacted and in magnitude order.
  {
    // Sized for the longest possible row, one entry per column, and given back before the storage
    // of the probe loop is taken.
    double *key = arrays.take<double>(n);
    int32_t *idx = arrays.take<int32_t>(n);
    int32_t *tmp_col = arrays.take<int32_t>(n);
    double *tmp_val = arrays.take<double>(n);
    if (key == nullptr || idx == nullptr || tmp_col == nullptr || tmp_val == nullptr)
      return finish(1001);
    for (int32_t i = 0; i < m; ++i)
      if (flags[i] != 0) prepare_row(ps, i, key, idx, tmp_col, tmp_val, clock);
    arrays.give_back(&key);
    arrays.give_back(&idx);
    arrays.give_back(&tmp_col);
    arrays.give_back(&tmp_val);
  }

  // Budget.
  double S = 0;
  for (int32_t i = 0; i < m; ++i) S += ps->row_count[i];
  // With 2000 row entries the budget is 50 * 2000 + 100000 = 200000. Bit value 2 of parameter 1159
  // lifts both this budget and the row length limit.
  double budget = 50.0 * S + 100000.0;
  int32_t row_limit = 500;
  if ((zlvparams_int_or(env, 1159, 0) & 2) != 0) {
    budget = 1e75;
    row_limit = 2100000000;
  }
  // The counters may already be nonzero on entry, so the yield of this pass is measured as a
  // difference from these values.
  const int32_t rows0 = ps->rows_removed, cols0 = ps->cols_removed;
  const int64_t coefs0 = ps->coefs_modified, bounds0 = ps->bounds_tightened;
  const int32_t links0 = mipdbagg_count(ps->agg_forest);

  // Working storage.
  const int32_t mx = m > n ? m : n;
  int32_t *pos = arrays.take<int32_t>(mx);
  int32_t *ring = arrays.take<int32_t>(n);
  int32_t *marks = arrays.take<int32_t>(n);
  Lists lists{env, {}, {}};
  for (int t = 0; t < 2; ++t) {
    mipprobe_list_reset(&lists.lo[t]);
    mipprobe_list_reset(&lists.up[t]);
  }
  if (pos == nullptr || ring == nullptr || marks == nullptr) return finish(1001);
  for (int t = 0; t < 2 && status == 0; ++t) {
    status = mipprobe_list_init(env, &lists.lo[t], n, ps->lb);
    if (status == 0) status = mipprobe_list_init(env, &lists.up[t], n, ps->ub);
  }
  ProbeIndicatorIndex indicators{nullptr, nullptr};
  if (status == 0) status = index_indicators(arrays, ps, &indicators);
  if (status != 0) return finish(1001);
  IndexQueue queue;
  mipqueue_init(&queue, n, ring, marks, clock);

  // The probe loop.
  double work = 0, multiplier = 1.0;
  // Candidate screening is charged to the clock but not to the budget,
  // which counts the entries the probes visit.
  uint64_t scan_ticks = 0;
  int64_t probes = 0;
  const double tol = ps->int_tol;
  for (int32_t i = 0; i < L; ++i) {
    if (budget * multiplier <= work) break;
    const int32_t x = candidate(i);
    // Both values must still be open: a binary whose lower bound has reached 1 or whose upper
    // bound has reached 0 is skipped, as are removed columns.
    if (x < 0 || x >= n || ps->ctype[x] != 'B' || ps->col_count0[x] <= 0 || !(ps->lb[x] < tol) ||
        !(ps->ub[x] > 1 - tol))
      continue;
    bool pair = false;
    for (int64_t k = ps->col_start[x]; k < ps->col_end[x] && !pair; ++k) {
      const int32_t r = ps->col_rowidx[k];
      // An equality row with two entries already determines the other column from x, so such an x
      // is not probed.
      pair = ps->sense[r] == 'E' && ps->row_count[r] == 2;
    }
    scan_ticks += uint64_t(ps->col_end[x] - ps->col_start[x]);
    if (pair) continue;
    ++probes;
    for (int t = 0; t < 2; ++t) {
      mipprobe_set_clear(&lists.lo[t]);
      mipprobe_set_clear(&lists.up[t]);
    }
    // The count is tested again before each step, because an infeasible probe fixes x and the
    // column tidying can leave x without entries. The remaining steps then have no column to work
    // on.
    if (ps->col_count0[x] > 0)
      status = preprobe_probe_column(env, ps, x, 0, &lists.lo[0], &lists.up[0], flags, row_limit,
                                     &work, &indicators);
    if (status == 0 && ps->col_count0[x] > 0)
      status = preprobe_probe_column(env, ps, x, 1, &lists.lo[1], &lists.up[1], flags, row_limit,
                                     &work, &indicators);
    if (status == 0 && ps->col_count0[x] > 0)
      status = preprobe_combine_probes(env, ps, x, lists.lo, lists.up, flags, pos, &work, &queue);
    if (status != 0) return finish(status);
    const double dL = double(mipdbagg_count(ps->agg_forest) - links0);
    const double dR = double(ps->rows_removed - rows0), dC = double(ps->cols_removed - cols0);
    const double dK = double(ps->coefs_modified - coefs0), dB = double(ps->bounds_tightened - bounds0);
    // The yield per probe scales the budget for the next round. After 10 probes with 1 removed
    // column and 2 tightened bounds it is (40 + 20) / 10 + 0.1 = 6.1; without any yield it falls
    // to 0.1, so a budget of 200000 ends the loop at 20000.
    multiplier = std::fmin(10.0, (20.0 * (dL + dR) + dK + 40.0 * dC + 10.0 * dB) / double(probes) + 0.1);
  }
  detclock_charge(clock, uint64_t(work) + scan_ticks);

  // The multiplier is left out of the fraction, so work beyond the plain budget, which a good
  // yield allows, still counts as 1.
  if (effort != nullptr) *effort += std::fabs(budget) > 1e-10 ? std::fmin(1.0, work / budget) : 1.0;

  // Index order again in the flagged rows.
  for (int32_t i = 0; i < m; ++i) {
    if (flags[i] == 0 || ps->row_count[i] <= 0) continue;
    const int64_t b = ps->row_start[i];
    // Indices and values move together. row_count serves as the length, which needs the live
    // entries packed from row_start on, as the compactions leave them.
    sort_int_dbl_asc(ps->row_count[i], ps->row_colidx + b, ps->row_value + b, clock);
  }

  int64_t substituted = 0;
  status = predbagg_bound_aggregation(env, lp, ps, 0, 1, &substituted);
  return finish(status);
}
