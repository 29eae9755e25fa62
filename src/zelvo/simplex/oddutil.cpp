// Room for model additions: matrix compaction and capacity growth.
#include "zelvo/simplex/oddutil.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Parameter 1048 is read as 64-bit, the others as 32-bit. A failed read gives -1, which the
// callers treat as not set.
int64_t growth_param(ZLVENV *env, int id) {
  if (id == 1048) {
    int64_t v = -1;
    return zlvparams_get_long(env, id, &v) == 0 ? v : -1;
  }
  int32_t v = -1;
  return zlvparams_get_int(env, id, &v) == 0 ? v : -1;
}

// New capacity for a need: need + parameter when the parameter is set (0 or
// more); otherwise 1.2 x need + extra (proportional) or need + extra.
int64_t grown(int64_t need, int64_t param, int64_t extra, int64_t limit, bool proportional) {
  // With need 1000 and extra 100, a parameter of 50 gives 1050; without one the result is 1300
  // (proportional) or 1100. The sum is formed in double so that it cannot wrap, and it is compared
  // with the limit before the cast back.
  double v;
  if (param >= 0)
    v = static_cast<double>(need) + static_cast<double>(param);
  else if (proportional)
    v = 1.2 * static_cast<double>(need) + static_cast<double>(extra);
  else
    v = static_cast<double>(need) + static_cast<double>(extra);
  int64_t cap = v >= static_cast<double>(limit) ? limit : static_cast<int64_t>(v);
  // Rounding in double or the limit could leave the capacity below the need, so the need is the
  // floor.
  return std::max(cap, need);
}

// End of the last column, taken as the end of the used matrix. This holds only while the columns
// are stored in index order.
int64_t matrix_end(const LpData *d) {
  if (d->wcols <= 0) return 0;
  return d->matbeg[d->wcols - 1] + d->matcnt[d->wcols - 1];
}

// Rows, general constraints and quadratic constraints are counted in one
// 32-bit range: rows + general constraints, and that plus the quadratic
// constraints, must stay within it.
bool rows_overflow(const ZLVLP *lp, int64_t rows) {
  // Summed in 64 bits so that the test itself does not wrap.
  const int64_t g = rows + load_link_gc_count(lp);
  return rows > INT32_MAX || g > INT32_MAX || g + load_link_qc_count(lp) > INT32_MAX;
}

// Never shrinks: each capacity is raised to at least the present one and to 1. The narrowing casts
// rely on callers having limited columns and rows to INT32_MAX. The arrays go by address, so
// pointers into them taken earlier must not be used afterwards.
int grow_to(ZLVENV *env, ZLVLP *lp, int64_t colcap, int64_t rowcap, int64_t nzcap) {
  LpData *d = lp->lpdata;
  if (colcap <= d->colcap && rowcap <= d->rowcap && nzcap <= d->nzcap) return 0;
  int32_t c = static_cast<int32_t>(std::max<int64_t>({colcap, d->colcap, 1}));
  int32_t r = static_cast<int32_t>(std::max<int64_t>({rowcap, d->rowcap, 1}));
  int64_t z = std::max<int64_t>({nzcap, d->nzcap, 1});
  return load_grow_capacity(env, lp, &d->obj, &d->rhs, &d->sense, &d->matbeg, &d->matcnt,
                            &d->matind, &d->matval, &d->lb, &d->ub, &d->rngval, &d->ctype, c,
                            r, z, 0);
}

}  // namespace

bool oddutil_any_nonzero(const void *const *array, int64_t count) {
  if (!array) return false;
  for (int64_t k = 0; k < count; ++k)
    if (array[k]) return true;
  return false;
}

// Closes the gaps between columns by moving each one towards the front. It works in index order,
// so a column is moved before its old place can be overwritten. With starts 0 and 5 and counts 3
// and 2, the second column moves to 3 and the used part ends at 5.
void oddutil_compact_columns(LpData *d, DetClock *clock) {
  int64_t pos = 0;
  for (int32_t j = 0; j < d->wcols; ++j) {
    int64_t b = d->matbeg[j];
    int32_t n = d->matcnt[j];
    if (b != pos) {
      // Source and target may overlap when the gap is shorter than the column, hence memmove.
      std::memmove(d->matind + pos, d->matind + b, static_cast<size_t>(n) * sizeof(int32_t));
      std::memmove(d->matval + pos, d->matval + b, static_cast<size_t>(n) * sizeof(double));
      d->matbeg[j] = pos;
    }
    pos += n;
    if (d->matend) d->matend[j] = pos;
  }
  if (clock) detclock_charge(clock, static_cast<uint64_t>(pos) * 3 + d->wcols);
}

// Prepares the problem for an addition without changing its row or column counts. Each new range
// takes one extra column and one extra nonzero, and reserve_cols is kept free on top. Optional
// arrays created here stay with the problem even if a later step fails.
int oddutil_reserve_for_add(ZLVENV *env, ZLVLP *lp, int32_t newcols, int32_t newrows,
                            int32_t newrange, int64_t newnz, int colnames, int rownames,
                            int types) {
  if (!lp || !lp->lpdata) return 1009;
  LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  if (newcols < 0 || newrows < 0 || newrange < 0 || newnz < 0) return 1003;
  int64_t end = matrix_end(d);
  int64_t extra_nz = newnz + newrange + d->reserve_cols;
  // Written as a subtraction because end + extra_nz could exceed 64 bits.
  if (end > INT64_MAX - extra_nz) return 1810;
  // Compacts only when the new entries would not fit behind the present end, then reads the end
  // again because it may have moved forward. The reserve does not count in this test, though it
  // does in the need below.
  if (d->nzcap < end + newnz + newrange) {
    oddutil_compact_columns(d, detmt_env_clock(env));
    end = matrix_end(d);
  }
  int s = 0;
  // A name set that could not be given the existing lines' default names
  // would pair later names with the wrong lines: it goes on failure.
  if (colnames && !d->colnames && (s = load_colnames_set(env, lp))) {
    nameset_free(a, &d->colnames);
    return s;
  }
  if (rownames && !d->rownames && (s = load_rownames_set(env, lp))) {
    nameset_free(a, &d->rownames);
    return s;
  }
  if (newrange > 0 && !d->rngval) {
    // Sized by the current row capacity; growth_to below enlarges it together with the other
    // arrays. Zero is the starting value for the existing rows.
    auto *r = static_cast<double *>(
        zlvsys_calloc(a, static_cast<size_t>(std::max(d->rowcap, 1)), sizeof(double)));
    if (!r) return 1001;
    d->rngval = r;
  }
  if (types && !d->ctype) {
    auto *t = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(std::max(d->colcap, 1))));
    if (!t) return 1001;
    // Only the existing columns get a type here; the entries behind them are not set.
    std::memset(t, 'C', static_cast<size_t>(std::max(d->wcols, 0)));
    d->ctype = t;
  }
  int64_t colneed = static_cast<int64_t>(d->wcols) + newcols + newrange + d->reserve_cols;
  int64_t rowneed = static_cast<int64_t>(d->rows) + newrows;
  int64_t nzneed = end + extra_nz;
  if (colneed > INT32_MAX || rows_overflow(lp, rowneed)) return 1810;
  int64_t c = d->colcap, r = d->rowcap, z = d->nzcap;
  int64_t pc = growth_param(env, 1047), pr = growth_param(env, 1046);
  int64_t pz = growth_param(env, 1048);
  // A capacity that suffices is left alone, so no parameter makes it grow. Needing 1100 columns
  // with room for 1000 and no parameter gives 1420.
  if (colneed > c) c = grown(colneed, pc, 100, INT32_MAX, pc < 0);
  if (rowneed > r) r = grown(rowneed, pr, 100, INT32_MAX, pr < 0);
  if (nzneed > z) z = grown(nzneed, pz, 500, INT64_MAX, pz < 0);
  return grow_to(env, lp, c, r, z);
}

// Here cols, rows and nzs are total sizes, not additions, and the matrix is not compacted. With no
// parameter set, 1000 columns beyond the capacity become 1100 with growth 0 and 1300 otherwise.
int oddutil_reserve(ZLVENV *env, ZLVLP *lp, int32_t cols, int32_t rows, int64_t nzs,
                    int growth) {
  if (!lp || !lp->lpdata) return 1009;
  LpData *d = lp->lpdata;
  if (cols < 0 || rows < 0 || nzs < 0) return 1003;
  if (rows_overflow(lp, rows)) return 1810;
  const bool g = growth != 0;
  int64_t c = d->colcap, r = d->rowcap, z = d->nzcap;
  // A nonzero growth flag grows in proportion unless a growth parameter is set.
  if (cols > c) c = grown(cols, growth_param(env, 1047), 100, INT32_MAX, g);
  if (rows > r) r = grown(rows, growth_param(env, 1046), 100, INT32_MAX, g);
  if (nzs > z) z = grown(nzs, growth_param(env, 1048), 500, INT64_MAX, g);
  return grow_to(env, lp, c, r, z);
}

// Three outcomes: found 1 with the position of the first match, found 0 with the column's end when
// the row is absent, and found 0 with position -1 when j is out of range.
void oddutil_find_in_column(const LpData *d, int32_t row, int32_t j, int32_t *found,
                            int64_t *pos, DetClock *clock) {
  *found = 0;
  *pos = -1;
  if (j < 0 || j >= d->wcols) return;
  const int64_t b = d->matbeg[j];
  const int64_t e = d->matend != nullptr ? d->matend[j] : b + d->matcnt[j];
  *pos = e;
  for (int64_t k = b; k < e; ++k)
    if (d->matind[k] == row) {
      *found = 1;
      *pos = k;
      break;
    }
  if (clock) detclock_charge(clock, static_cast<uint64_t>(*pos - b + 1));
}

// Builds the row-wise copy in two passes over the columns, one to count and one to fill, adding up
// repeated entries. When end is null, beg must hold cols + 1 starts. The cap must cover all
// distinct entries, as it is not checked. On 1001 the arrays already obtained stay in the outputs.
int oddutil_transpose_merge(ZLVENV *env, const int64_t *beg, const int64_t *end,
                            const int32_t *ind, const double *val, int32_t rows, int32_t cols,
                            int32_t rowlen, int64_t cap, int64_t **rbeg, int32_t **rcnt,
                            int32_t **rind, double **rval) {
  Allocator *a = env->allocator;
  // Start and count arrays may be longer than the rows in use; the surplus stays zero.
  const int64_t rl = std::max<int64_t>(rowlen, rows);
  *rbeg = static_cast<int64_t *>(zlvsys_calloc(a, static_cast<size_t>(std::max<int64_t>(rl, 1)),
                                               sizeof(int64_t)));
  *rcnt = static_cast<int32_t *>(zlvsys_calloc(a, static_cast<size_t>(std::max<int64_t>(rl, 1)),
                                               sizeof(int32_t)));
  *rind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * static_cast<size_t>(std::max<int64_t>(cap, 1))));
  *rval = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * static_cast<size_t>(std::max<int64_t>(cap, 1))));
  if (*rbeg == nullptr || *rcnt == nullptr || *rind == nullptr || *rval == nullptr) return 1001;
  int64_t *rb = *rbeg;
  int32_t *rc = *rcnt;
  auto col_end = [&](int32_t j) { return end != nullptr ? end[j] : beg[j + 1]; };
  // Per row, each column counted once: the count holds -(j + 1) while
  // column j is being counted, so a repeated row is seen.
  uint64_t work = 0;
  for (int32_t j = 0; j < cols; ++j) {
    const int64_t e = col_end(j);
    for (int64_t k = beg[j]; k < e; ++k) {
      const int32_t r = ind[k];
      if (rc[r] == -(j + 1)) continue;
      rc[r] = -(j + 1);
      rb[r] += 1;
    }
    work += static_cast<uint64_t>(e - beg[j]);
  }
  // Turns counts into starts: 2, 0, 3 become 0, 2, 2. The marks in rc are cleared because the
  // second pass uses it as the fill position of each row.
  int64_t run = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const int64_t c = rb[r];
    rb[r] = run;
    run += c;
    rc[r] = 0;
  }
  for (int32_t j = 0; j < cols; ++j) {
    const int64_t e = col_end(j);
    for (int64_t k = beg[j]; k < e; ++k) {
      const int32_t r = ind[k];
      // Columns are visited in ascending order, so a repeat of row r in column j can only be that
      // row's last entry. Values 1.5 and 2 for the same row and column end as one entry 3.5. For
      // an empty row this index lies before its start, so the count is tested first.
      const int64_t last = rb[r] + rc[r] - 1;
      if (rc[r] > 0 && (*rind)[last] == j) {
        (*rval)[last] += val[k];
      } else {
        (*rind)[rb[r] + rc[r]] = j;
        (*rval)[rb[r] + rc[r]] = val[k];
        rc[r] += 1;
      }
    }
  }
  detclock_charge(detmt_env_clock(env), 2 * work + static_cast<uint64_t>(rows));
  return 0;
}

// Adds up repeated indices in [first, last), writes the survivors from dest on in order of first
// appearance and returns their number. Rows 4, 7, 4 with values 1, 2, 3 become 4, 7 with 4, 2. The
// work array is indexed by row, and only the slots of rows seen here are touched.
int64_t oddutil_merge_duplicates(int32_t *ind, double *val, int64_t first, int64_t last,
                                 int64_t dest, int64_t *work, DetClock *clock) {
  for (int64_t k = first; k < last; ++k) work[ind[k]] = -1;
  bool dups = false;
  for (int64_t k = first; k < last; ++k) {
    const int32_t i = ind[k];
    if (i < 0) continue;
    if (work[i] < 0) {
      work[i] = k;
    } else {
      val[work[i]] += val[k];
      // Marks the entry as merged, so the packing pass drops it.
      ind[k] = -1;
      dups = true;
    }
  }
  // A forward copy is safe only towards the front: a destination behind
  // the start is reached by packing at the start and moving the result.
  const int64_t to = dest <= first ? dest : first;
  int64_t kept = 0;
  for (int64_t k = first; k < last; ++k) {
    const int32_t i = ind[k];
    if (i < 0) continue;
    // Puts the slot back to -1, leaving no position from this column behind.
    work[i] = -1;
    // Without duplicates or a move towards the front, the entries already stand where they belong.
    if (dups || to != first) {
      ind[to + kept] = i;
      val[to + kept] = val[k];
    }
    ++kept;
  }
  if (to != dest && kept > 0) {
    std::memmove(ind + dest, ind + to, sizeof(int32_t) * static_cast<size_t>(kept));
    std::memmove(val + dest, val + to, sizeof(double) * static_cast<size_t>(kept));
  }
  if (clock) detclock_charge(clock, 3 * static_cast<uint64_t>(last - first));
  return kept;
}
