// Starting bases: crash toolkit, slack basis, the basis from stored
// statuses, the primal crash, the advanced-start dispatcher and the basis
// position map. The dual crash lives in build_dual.cpp.
#include "zelvo/simplex/build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/simplex/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/superbas.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/faclink_pricing.h"

// The position map is one block: this header, then the entries.
struct BasisPositionMap {
  // Capacity of the int32_t array that starts right behind the header, 3 * rows + colcap as set by
  // ensure_map. It is not the number of columns currently mapped, which is icols_art.
  int64_t entries;
  int64_t reserved;
};

namespace {

// The comparisons below are strict, so a bound of exactly 1e20 or -1e20 already counts as
// infinite.
constexpr double kInf = 1e20;

bool finite_lb(double l) { return l > -kInf; }
bool finite_ub(double u) { return u < kInf; }

}  // namespace

// ---- Shared helpers of the builders ------------------------------------------------------

int32_t buildcore_kind(const ZLVLP *lp, int32_t j) {
  // Without simplex work data a column has kind 0. The builders here test for kind 2 only, and
  // they leave such a column out of the crash and keep its status unchanged.
  const SimplexWork *w = lp->simplex;
  return w != nullptr && w->icol != nullptr ? w->icol[j] : 0;
}

// Valid only for j >= wcols. There is no range check, so callers compare j with wcols first.
int32_t buildcore_unit_row(const LpData *d, int32_t j) { return d->slack_rows[j - d->wcols]; }

// The row is that of the column's first matrix entry. An empty column gives -1, which callers have
// to test before they use it as an index.
int32_t buildcore_range_row(const LpData *d, int32_t j) {
  return d->matcnt[j] > 0 ? d->matind[d->matbeg[j]] : -1;
}

// Gives the pivot threshold t and the tolerance q for the factorisation calls. Values that are
// absent or not positive are replaced by 0.01 and 1e-8, so both results are always positive.
void buildcore_thresholds(const ZLVLP *lp, double *t, double *q) {
  const SimplexWork *w = lp->simplex;
  *t = w != nullptr && w->markowitz > 0.0 ? w->markowitz : 0.01;
  *q = w != nullptr && w->tol1 > 0.0 ? w->tol1 : 1e-8;
}

void buildcore_discard_factor(ZLVENV *env, ZLVLP *lp) {
  if (lp->factor == nullptr) return;
  lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
}

int buildcore_factorize(ZLVENV *env, ZLVLP *lp, double *t, double *ratio, double q) {
  // t is passed by pointer because the factorisation may raise it; callers reuse the raised value
  // for a second try or store it.
  if (lp->factor == nullptr) {
    int s = lu_ensure_factor(env, lp);
    if (s != 0) return s;
  }
  return factor_factorize(env, lp, t, 0, ratio, q);
}

int buildcore_factorize_columns(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *head,
                                int32_t *accepted, int32_t *covered, double t, double q) {
  // A factor made for another row count cannot take this head, so it is set up again before the
  // partial factorisation. That call then fills accepted per head position and covered per row.
  if (lp->factor == nullptr || lp->factor->m != lp->lpdata->rows) {
    int s = lu_ensure_factor(env, lp);
    if (s != 0) return s;
  }
  return factor_factorize_columns(env, lp, k, head, accepted, covered, t, q, nullptr);
}

// Reorders cand in place into four buckets: free columns, one-sided columns with zero inside their
// range, other one-sided and unit columns, then boxed or dense ones. Inside a bucket, keys ascend.
// The crash takes candidates front to back, so early columns get the first choice of pivot rows.
// keys is indexed by column number and work needs ncand entries.
void buildcore_order(ZLVENV *env, const ZLVLP *lp, int32_t *cand, int32_t ncand, int32_t *work,
                     double *keys, const BuildOrder &o, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t E = d->wcols;
  const double *lb = d->lb, *ub = d->ub;
  // Cost weight of the ordering.
  double w = 0.0;
  int32_t craind = 1;
  // The cost part is scaled to stay small beside the bound term. With objsen 1, craind 1 and cmax
  // 50, an objective coefficient of 25 adds 25 / 5000 = 0.005. A craind of 0 leaves w at 0 and
  // costs play no part.
  if (o.cost_term && zlvparams_get_int(env, ZLV_PARAM_CRAIND, &craind) == 0 && craind != 0) {
    double cmax = o.cmax_start;
    if (o.cmax_over_candidates) {
      for (int32_t t = 0; t < ncand; ++t)
        if (cand[t] < E) cmax = std::max(cmax, std::fabs(d->obj[cand[t]]));
    } else {
      for (int32_t j = 0; j < E; ++j) cmax = std::max(cmax, std::fabs(d->obj[j]));
    }
    // Guards the division. It also covers a cmax_start of -1e75 with no column to raise it, where
    // w stays 0.
    if (cmax > 1e-10) w = (craind > 0 ? 1.0 : -1.0) * d->objsen / (100.0 * cmax);
  }
  int32_t fill[5] = {0, 0, 0, 0, 0};
  // Returns the bucket of column j and, through term, the bound part of its key. It depends on
  // unchanged data only, so the second call below gives the same bucket as the first.
  auto bucket_of = [&](int32_t j, double *term) {
    *term = 0.0;
    if (j >= E) return 2;
    // A negative dense_limit switches this test off. Dense columns go into the last bucket with
    // term 0, behind the boxed columns there unless other key parts outweigh the width.
    if (o.dense_limit >= 0 && j < d->cols && d->matcnt[j] > o.dense_limit) return 3;
    const double l = lb[j], u = ub[j];
    const bool li = !finite_lb(l), ui = !finite_ub(u);
    if (li && ui) return 0;
    // With one finite bound, the term measures how far the range reaches past zero. Bounds [-5,
    // inf) give bucket 1 and term -5, while [3, inf) gives bucket 2 and term 3, so roomier columns
    // come first.
    if (ui || li) {
      *term = ui ? l : -u;
      return (ui && l < 0.0) || (li && u > 0.0) ? 1 : 2;
    }
    *term = l - u;
    // Minus the width of the box: [0, 10] gets -10 and sorts before [0, 1] with -1. Fixed columns
    // get 0 and land behind both.
    return 3;
  };
  // Bucket sizes, then a stable distribution in bucket order.
  for (int32_t t = 0; t < ncand; ++t) {
    double term;
    const int32_t j = cand[t];
    const int b = bucket_of(j, &term);
    // Counted one slot too high on purpose, so that the running sum below turns the counts into
    // start offsets.
    fill[b + 1]++;
    double base = 0.0;
    if (o.base_nnz) base = j < E ? double(d->matcnt[j]) : 1.0;
    keys[j] = base + term + (j < E ? w * d->obj[j] : 0.0);
  }
  // For bucket sizes 2, 0, 3, 1 the array 0, 2, 0, 3, 1 becomes 0, 2, 2, 5, 6: bucket 2 starts at
  // offset 2 and the last entry equals ncand.
  for (int b = 1; b <= 4; ++b) fill[b] += fill[b - 1];
  int32_t start[5];
  // The distribution advances fill, so the original offsets are kept apart for the sorting of each
  // segment.
  std::memcpy(start, fill, sizeof(start));
  for (int32_t t = 0; t < ncand; ++t) {
    double term;
    const int b = bucket_of(cand[t], &term);
    work[fill[b]++] = cand[t];
  }
  std::memcpy(cand, work, sizeof(int32_t) * size_t(ncand));
  for (int b = 0; b < 4; ++b)
    sort_idx_by_dbl_asc(start[b + 1] - start[b], keys, cand + start[b], clock);
  buildcore_charge(clock, 3 * uint64_t(ncand));
}

// Brings a partial head up to m columns: first range columns with a well-sized entry in an
// uncovered row, then artificial columns for rows still uncovered. Returns the number of unit
// columns. *k can still be below m afterwards, so callers must test it.
int32_t buildcore_complete(ZLVLP *lp, int32_t *stat, int32_t *head, int32_t *k,
                           CrashRowRecord *rows, DetClock *clock) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols, E = d->wcols;
  // Counts logical and artificial columns together. It is kept by hand below as artificials are
  // added, and it must not pass m.
  int32_t U = d->icols_art - E;
  if (*k >= m || U >= m) return U;
  uint64_t work = 0;
  for (int32_t j = n; j < E && *k < m; ++j) {
    ++work;
    if (stat[j] == 1 || d->matcnt[j] <= 0) continue;
    const int32_t r = d->matind[d->matbeg[j]];
    const double a = std::fabs(d->matval[d->matbeg[j]]);
    // Only pivots with magnitude from 0.01 to 100 are taken. A row whose range column has an entry
    // of 0.005 is left for an artificial column instead.
    if (rows[r].covered || a < 0.01 || a > 100.0) continue;
    stat[j] = 1;
    head[(*k)++] = j;
    rows[r].covered = 1;
  }
  for (int32_t r = 0; r < m && *k < m && U < m; ++r) {
    ++work;
    if (rows[r].covered) continue;
    const int32_t a = simputil_add_artificial(lp, r);
    // No artificial column could be added. The head stays short and the caller sees that from *k.
    if (a < 0) break;
    stat[a] = 1;
    head[(*k)++] = a;
    rows[r].covered = 1;
    ++U;
  }
  buildcore_charge(clock, work);
  return U;
}

// ---- Toolkit -------------------------------------------------------------------------

void build_status_by_bounds(const LpData *d, int32_t j, int32_t *stat) {
  // Status codes are 0 at lower bound, 1 basic, 2 at upper bound and 3 for neither. A boxed column
  // goes to a bound of zero if it has one, else to the bound nearer zero: [-3, 8] gives 0, [-8, 3]
  // gives 2, and a tie such as [-4, 4] gives 2.
  const double l = d->lb[j], u = d->ub[j];
  if (!finite_lb(l) && !finite_ub(u))
    stat[j] = 3;
  else if (!finite_ub(u))
    stat[j] = 0;
  else if (!finite_lb(l))
    stat[j] = 2;
  else if (l == 0.0)
    stat[j] = 0;
  else if (u == 0.0)
    stat[j] = 2;
  else
    stat[j] = std::fabs(u) > std::fabs(l) ? 0 : 2;
}

void build_status_by_reduced_cost(const LpData *d, int32_t j, int32_t *stat, const double *dj) {
  // Differs from the choice by bounds only for boxed columns, where a negative reduced cost
  // selects the upper bound and zero or a positive one the lower bound.
  const double l = d->lb[j], u = d->ub[j];
  if (!finite_lb(l) && !finite_ub(u))
    stat[j] = 3;
  else if (!finite_ub(u))
    stat[j] = 0;
  else if (!finite_lb(l))
    stat[j] = 2;
  else
    stat[j] = dj[j] < 0.0 ? 2 : 0;
}

// Appends candidates to the head so that the basis stays nearly triangular, giving each accepted
// column one uncovered pivot row. In rows, count is the number of accepted columns with an entry
// there, and threshold is the largest entry a later column may have in a covered row. Can be
// called again on a partly filled head, as long as rows describes that head. Returns the number of
// candidates looked at.
int32_t build_triangular_crash(ZLVLP *lp, int32_t *stat, int32_t *head, int32_t *k,
                               const int32_t *cand, int32_t ncand, CrashRowRecord *rows,
                               const int32_t *excl, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, E = d->wcols;
  int32_t examined = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < ncand && *k < m; ++t) {
    const int32_t c = cand[t];
    ++examined;
    if (stat[c] == 1 || buildcore_kind(lp, c) == 2 || (excl != nullptr && excl[c] != 0)) continue;
    int32_t r = -1;
    double p = 0.0;
    SparseVec col;
    if (c < E) {
      sparse_get_column(lp, c, &col);
      work += 2 * uint64_t(col.count);
      // First choice: a row that no accepted column touches, with the largest entry above 0.99.
      // Such a pivot needs no test of the column's other entries.
      double best = 0.99;
      for (int32_t e = 0; e < col.count; ++e) {
        const int32_t i = col.indices[e];
        const double a = std::fabs(col.values[e]);
        if (rows[i].count == 0 && !rows[i].covered && a > best) {
          best = a;
          r = i;
        }
      }
      if (r >= 0) {
        p = best;
      } else {
        // Second choice: the largest entry above 1e-10 in any uncovered row, allowed only if the
        // column's entries in covered rows are small enough.
        p = 1e-10;
        bool reject = false;
        for (int32_t e = 0; e < col.count && !reject; ++e) {
          const int32_t i = col.indices[e];
          const double a = std::fabs(col.values[e]);
          if (!rows[i].covered) {
            if (a > p) {
              p = a;
              r = i;
            }
          } else if (a > rows[i].threshold) {
            // An entry this large in another column's pivot row would spoil the near-triangular
            // form. One such entry rejects the whole column.
            reject = true;
          }
        }
        if (reject) continue;
      }
      if (r < 0) continue;
    } else {
      r = buildcore_unit_row(d, c);
      if (r < 0 || r >= m || rows[r].covered) continue;
      // Makes the row's threshold 1e73, so in practice no later column is rejected because of an
      // entry in a unit column's row.
      p = 1e75;
    }
    stat[c] = 1;
    rows[r].covered = 1;
    // A pivot of 5 sets the threshold to 0.05: a later column reaching the second choice is
    // rejected for 0.06 in this row and tolerated for 0.04.
    rows[r].threshold = 0.01 * p;
    head[(*k)++] = c;
    if (c < E) {
      // Every row the column touches is counted, not just its pivot row, since each of them is now
      // lost for the first choice.
      for (int32_t e = 0; e < col.count; ++e) rows[col.indices[e]].count++;
    } else {
      rows[r].count++;
    }
  }
  buildcore_charge(clock, work + uint64_t(examined));
  return examined;
}

// ---- Slack basis ------------------------------------------------------------------------

void build_fallback_slack_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  // Last resort of the dispatcher, which needs no factorisation: inequality rows get their own
  // columns and equality rows get artificials.
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  for (int32_t j = 0; j < n; ++j) build_status_by_bounds(d, j, stat);
  int32_t k = 0;
  for (int32_t i = 0; i < m; ++i)
    if (d->sense[i] != 'E') {
      // Columns from n on are used in turn, one per row that is not an equality, so position k is
      // not row i. With n = 10 and senses L, E, G the head is 10, 11 and then the artificial of
      // row 1.
      head[k] = n + k;
      stat[n + k] = 1;
      ++k;
    }
  // Artificial columns a failed builder left behind go in every case, so
  // that none of them keeps a basic status beside the m new ones.
  simputil_drop_artificials(lp);
  if (k < m) {
    for (int32_t i = 0; i < m && k < m; ++i) {
      if (d->sense[i] != 'E') continue;
      const int32_t a = simputil_add_artificial(lp, i);
      if (a < 0) break;
      stat[a] = 1;
      head[k++] = a;
    }
  }
  // The old factor belongs to another basis. It has to go, because nothing is factorised here.
  buildcore_discard_factor(env, lp);
  detclock_charge(detmt_env_clock(env), uint64_t(n) + 3 * uint64_t(m));
}

// ---- Basis from stored statuses ------------------------------------------------------

int build_primal_superbasic_list(ZLVENV *env, ZLVLP *lp) {
  // Turns nonbasic columns of status 3 into list entries holding their stored values. On a failure
  // the list may be partly filled and some statuses already changed; stored_basis reacts by
  // clearing the list and resetting every status 3.
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const BasisRecord *b = lp->basis;
  if (s == nullptr) return 0;
  DetClock *clock = detmt_env_clock(env);
  // The list is emptied in every case: without stored values no column
  // has a value to keep.
  superbas_list_clear(&s->plist, clock);
  if (b == nullptr || b->x == nullptr || b->rowval == nullptr) return 0;
  int32_t *stat = solution_colstat(s);
  const int32_t n = d->cols, E = d->wcols, L = d->icols;
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  // A free structural column resting at zero within the tolerance needs no entry. One with a
  // finite bound does, as status 3 then means it lies off its bounds.
  auto counts = [&](int32_t j) {
    return stat[j] == 3 &&
           (finite_lb(d->lb[j]) || finite_ub(d->ub[j]) || std::fabs(b->x[j]) > tol);
  };
  bool any = false;
  for (int32_t j = 0; j < n && !any; ++j) any = counts(j);
  for (int32_t j = n; j < L && !any; ++j) any = stat[j] == 3;
  if (!any) return 0;
  for (int32_t j = 0; j < n; ++j) {
    if (!counts(j)) continue;
    const double x = b->x[j], l = d->lb[j], u = d->ub[j];
    int st = 0;
    // A stored value beyond 1e17 is not used. The column moves to its lower bound if that is
    // nonnegative, or to its upper bound if that is nonpositive. Otherwise it is listed at 0.0,
    // which lies within its bounds.
    if (std::fabs(x) > 1e17) {
      if (l >= 0.0)
        stat[j] = 0;
      else if (u <= 0.0)
        stat[j] = 2;
      else
        st = superbas_list_set(env, &s->plist, j, 0.0);
    } else {
      st = superbas_list_set(env, &s->plist, j, x);
    }
    if (st != 0) return st;
  }
  for (int32_t j = n; j < L; ++j) {
    if (stat[j] != 3) continue;
    const int32_t r = j < E ? buildcore_range_row(d, j) : buildcore_unit_row(d, j);
    if (r < 0) continue;
    // Columns behind the structural ones have no stored value of their own and take that of their
    // row.
    const double v = b->rowval[r];
    if (std::fabs(v) > 1e17) continue;
    const int st = superbas_list_set(env, &s->plist, j, v);
    if (st != 0) return st;
  }
  buildcore_charge(clock, uint64_t(L));
  return 0;
}

namespace {

// Scratch of the stored-basis repair and the primal crash, one block.
struct CrashScratch {
  // Owns the memory; the other pointers point into it and must not be freed by themselves.
  void *block = nullptr;
  int32_t *cand = nullptr;     // max(m, L)
  int32_t *work = nullptr;     // max(m, L)
  int32_t *accepted = nullptr; // m
  int32_t *covered = nullptr;  // m
  int32_t *excl = nullptr;     // L, zero-filled
  CrashRowRecord *rows = nullptr;  // m
  double *keys = nullptr;      // L
};

// The size list and the carve calls below must name the same arrays in the same order and with the
// same counts, or an array would run past the block.
int scratch_alloc(ZLVENV *env, const LpData *d, CrashScratch *s) {
  const int64_t m = d->rows, L = d->icols;
  const int64_t ml = std::max<int64_t>({m, L, 1});
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 7, sizeof(int32_t), ml, sizeof(int32_t), ml, sizeof(int32_t), m + 1,
                       sizeof(int32_t), m + 1, sizeof(int32_t), L + 1, sizeof(CrashRowRecord),
                       m + 1, sizeof(double), L + 1))
    return 1001;
  auto *p = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (p == nullptr) return 1001;
  // Kept before carving starts, because p moves on with each array and the block must be freed
  // from its start.
  s->block = p;
  auto carve = [&](uint64_t size, int64_t count) { return zlvsys_carve(&p, size, count); };
  s->cand = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ml));
  s->work = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ml));
  s->accepted = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), m + 1));
  s->covered = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), m + 1));
  s->excl = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), L + 1));
  s->rows = reinterpret_cast<CrashRowRecord *>(carve(sizeof(CrashRowRecord), m + 1));
  s->keys = reinterpret_cast<double *>(carve(sizeof(double), L + 1));
  return 0;
}

void scratch_free(ZLVENV *env, CrashScratch *s) { zlvsys_free(env->allocator, &s->block); }

// After a partial factorisation: rows from its covered flags, the head
// compacted to the accepted columns, rejected columns excluded.
bool keep_accepted(ZLVLP *lp, int32_t *stat, int32_t *head, int32_t *k, CrashScratch *sc,
                   double logical_threshold, double row_threshold) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, E = d->wcols, L = d->icols;
  // The row records are rebuilt from nothing; counts are then added back for the accepted columns
  // only.
  for (int32_t r = 0; r < m; ++r) sc->rows[r] = {row_threshold, 0, sc->covered[r] ? 1 : 0};
  bool rejected = false;
  int32_t kept = 0;
  for (int32_t p = 0; p < *k; ++p) {
    const int32_t c = head[p];
    if (sc->accepted[p]) {
      // Compacting in place works because kept never exceeds p, so no unread entry is overwritten.
      head[kept++] = c;
      if (c < E) {
        SparseVec col;
        sparse_get_column(lp, c, &col);
        for (int32_t e = 0; e < col.count; ++e) sc->rows[col.indices[e]].count++;
      } else {
        const int32_t r = buildcore_unit_row(d, c);
        sc->rows[r].threshold = logical_threshold;
        sc->rows[r].count++;
      }
    } else {
      rejected = true;
      if (c < E)
        build_status_by_bounds(d, c, stat);
      else
        stat[c] = 0;
      // Keeps the next triangular crash from taking the column again. excl has room for columns
      // below icols only, so artificial columns are left out.
      if (c < L) sc->excl[c] = 1;
    }
  }
  *k = kept;
  return rejected;
}

// Status of a nonbasic column from a stored status and its stored value.
int32_t status_from_value(int32_t stored, double x, double l, double u, int32_t current) {
  switch (stored) {
    case 1:
      // The column was basic but is not now. Strictly between its bounds it keeps its value with
      // status 3, else it goes to the nearer bound: in [0, 10], x = 4 gives 3 and x = 10 gives 2.
      if (l + 1e-13 < x && x < u - 1e-13) return 3;
      return x - l < u - x ? 0 : 2;
    case 0:
      if (finite_lb(l)) return 0;
      // The stored lower bound no longer exists. A value clear of the upper bound is kept through
      // status 3; the case for a lost upper bound below mirrors this.
      return x < u - 1e-13 ? 3 : current;
    case 2:
      if (finite_ub(u)) return 2;
      return l + 1e-13 < x ? 3 : current;
    case 3:
      return 3;
    default:
      return current;
  }
}

int stored_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head, CrashScratch *sc) {
  LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t m = d->rows, n = d->cols, E = d->wcols, L = d->icols;
  DetClock *clock = detmt_env_clock(env);
  double t, q;
  buildcore_thresholds(lp, &t, &q);
  // mismatch: the stored count of basics is not m. repaired: columns had to be added. changed: the
  // basis may differ from the stored one, so its conditioning is checked before use in the branch
  // without values.
  bool mismatch = false, repaired = false, changed = false;
  int32_t k = 0;
  // Structural columns.
  for (int32_t j = 0; j < n; ++j) {
    // The choice by bounds comes first and the stored status replaces it only where the bound it
    // names exists, so a bound changed since the basis was stored cannot leave an impossible
    // status.
    build_status_by_bounds(d, j, stat);
    switch (b->cstat[j]) {
      case 0:
        if (finite_lb(d->lb[j])) stat[j] = 0;
        break;
      case 1:
        if (k < m) {
          stat[j] = 1;
          ++k;
        } else {
          mismatch = true;
        }
        break;
      case 2:
        if (finite_ub(d->ub[j])) stat[j] = 2;
        break;
      case 3:
        if (!finite_lb(d->lb[j]) && !finite_ub(d->ub[j])) stat[j] = 3;
        break;
      default:
        break;
    }
  }
  // Count check.
  if (!mismatch) {
    int32_t rows_basic = 0;
    for (int32_t i = 0; i < m; ++i) rows_basic += b->rstat[i] == 1;
    // Too few basics count as a mismatch as well; too many structural ones were caught in the loop
    // above.
    if (k + rows_basic != m) mismatch = true;
  }
  if (mismatch) {
    // A head that needs mending is factorised with stricter limits, at least 0.1 and 0.01, so that
    // weak pivots are refused.
    t = std::max(0.1, t);
    q = std::max(0.01, q);
  }
  // Range columns take their row's stored status.
  for (int32_t j = n; j < E; ++j) {
    build_status_by_bounds(d, j, stat);
    const int32_t r = buildcore_range_row(d, j);
    if (r < 0) continue;
    switch (b->rstat[r]) {
      case 0:
        if (finite_lb(d->lb[j])) stat[j] = 0;
        break;
      case 1:
        if (k < m) {
          stat[j] = 1;
          ++k;
        }
        break;
      case 2:
        if (finite_ub(d->ub[j])) stat[j] = 2;
        break;
      case 3:
        if (!finite_lb(d->lb[j]) && !finite_ub(d->ub[j])) stat[j] = 3;
        break;
      default:
        break;
    }
  }
  // Unit columns.
  for (int32_t j = E; j < d->icols_art; ++j) stat[j] = 0;
  for (int32_t j = E; j < L && k < m; ++j)
    if (b->rstat[buildcore_unit_row(d, j)] == 1) {
      stat[j] = 1;
      ++k;
    }
  // The head in index order.
  k = 0;
  for (int32_t j = 0; j < L && k < m; ++j)
    if (stat[j] == 1) head[k++] = j;
  simputil_drop_artificials(lp);
  // Artificial columns of basic equality rows.
  for (int32_t i = 0; i < m && k < m; ++i) {
    if (b->rstat[i] != 1 || d->sense[i] != 'E') continue;
    const int32_t a = simputil_add_artificial(lp, i);
    if (a < 0) break;
    stat[a] = 1;
    head[k++] = a;
  }
  // Repair.
  if (k < m) {
    repaired = true;
    int32_t nc = 0;
    for (int32_t j = 0; j < L; ++j)
      if (stat[j] != 1) sc->cand[nc++] = j;
    BuildOrder o;
    o.cost_term = true;
    o.cmax_over_candidates = true;
    o.cmax_start = 0.0;
    buildcore_order(env, lp, sc->cand, nc, sc->work, sc->keys, o, clock);
    // Finds out which of the columns in hand are independent and which rows they cover. Status
    // 9002 is let through, since the two flag arrays are then used to sort out the rejected
    // columns.
    const int fs = buildcore_factorize_columns(env, lp, k, head, sc->accepted, sc->covered, t, q);
    // Out of memory stays 1001: the dispatcher ends the run with it rather
    // than replace the caller's stored basis by another start.
    if (fs == 1001) return fs;
    if (fs != 0 && fs != 9002) return kBuildNoBasis;
    // Rows of logical columns accept entries of any practical size, while rows covered by other
    // columns refuse entries above 1.0.
    if (keep_accepted(lp, stat, head, &k, sc, 1e75, 1.0)) changed = true;
    build_triangular_crash(lp, stat, head, &k, sc->cand, nc, sc->rows, sc->excl, clock);
    buildcore_complete(lp, stat, head, &k, sc->rows, clock);
  }
  if (k < m) return kBuildNoBasis;
  // Factorisation.
  double t1 = t;
  int fs = buildcore_factorize(env, lp, &t1, nullptr, q);
  // Out of memory leaves no factor: going on to the nonbasic statuses
  // could answer 0 for a basis that was never factorised.
  if (fs == 1001) return fs;
  // Limits raised for a mismatch or used in a repair stay local; only an untouched stored basis
  // passes its threshold on to later factorisations.
  const bool keep_t = !mismatch && !repaired;
  if (keep_t && lp->simplex != nullptr) lp->simplex->markowitz = t1;
  if (fs != 0) {
    changed = true;
    // One retry with stricter limits. If t1 is already 0.1 and q 0.01 or more, the retry would
    // repeat the same call, so it is skipped.
    if (((fs == 9002 && !mismatch) || fs == 1256) && (t1 < 0.1 || q < 0.01)) {
      double t2 = std::max(0.1, t1);
      fs = buildcore_factorize(env, lp, &t2, nullptr, std::max(0.01, q));
      if (fs != 0) return fs;
    }
  }
  // Nonbasic statuses.
  SolutionRecord *s = lp->solution;
  // With stored values and method 1, columns may rest between their bounds. Otherwise, the branch
  // below keeps only statuses that sit on a finite bound.
  if (b->x != nullptr && b->rowval != nullptr && s->method == 1) {
    for (int32_t j = 0; j < E; ++j) {
      if (buildcore_kind(lp, j) == 2 || stat[j] == 1) continue;
      int32_t stored;
      double x;
      if (j < n) {
        stored = b->cstat[j];
        x = b->x[j];
      } else {
        const int32_t r = buildcore_range_row(d, j);
        if (r < 0) continue;
        stored = b->rstat[r];
        x = b->rowval[r];
      }
      if (stored != stat[j]) stat[j] = status_from_value(stored, x, d->lb[j], d->ub[j], stat[j]);
    }
    for (int32_t j = E; j < L; ++j) {
      if (stat[j] == 1) continue;
      const int32_t r = buildcore_unit_row(d, j);
      if (b->rstat[r] != stat[j] && (b->rstat[r] == 3 || b->rowval[r] > 1e-13)) stat[j] = 3;
    }
    if (build_primal_superbasic_list(env, lp) != 0) {
      // Without a complete list no status 3 may rely on a stored value, so all columns fall back
      // to what their bounds allow.
      superbas_list_clear(&s->plist, clock);
      for (int32_t j = 0; j < d->icols_art; ++j) {
        if (stat[j] != 3) continue;
        if (j < E)
          build_status_by_bounds(d, j, stat);
        else
          stat[j] = 0;
      }
    }
  } else {
    if (changed) {
      double kappa = -1.0;
      const int ks = quality_get_kappa(env, lp, &kappa);
      if (ks != 0) return ks;
      // Only a changed basis is tested, and the dispatcher then tries its next way to start.
      if (kappa > 1e16) return kBuildIllConditioned;
    }
    for (int32_t j = 0; j < E; ++j) {
      if (buildcore_kind(lp, j) == 2 || stat[j] == 1) continue;
      int32_t stored;
      if (j < n) {
        stored = b->cstat[j];
      } else {
        const int32_t r = buildcore_range_row(d, j);
        if (r < 0) continue;
        stored = b->rstat[r];
      }
      if (stored == stat[j]) continue;
      if (stored == 0 && finite_lb(d->lb[j]))
        stat[j] = 0;
      else if (stored == 2 && finite_ub(d->ub[j]))
        stat[j] = 2;
    }
  }
  buildcore_charge(clock, 4 * uint64_t(L) + uint64_t(m));
  return 0;
}

}  // namespace

int build_basis_from_stored(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  int s = 1009;
  CrashScratch sc;
  if (ouris_is_problem(lp) && lp->lpdata != nullptr && lp->solution != nullptr &&
      ouris_has_basis(lp)) {
    s = scratch_alloc(env, lp->lpdata, &sc);
    if (s == 0) s = stored_basis(env, lp, stat, head, &sc);
    // Runs after a failed allocation too, so every path through this block releases the scratch.
    scratch_free(env, &sc);
  }
  if (s != 0) message_printf(env, env_warning_channel(env), "Advanced basis not built.\n");
  return s;
}

// ---- Primal crash ------------------------------------------------------------------------

namespace {

int primal_crash(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head, CrashScratch *sc) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols, E = d->wcols, L = d->icols;
  DetClock *clock = detmt_env_clock(env);
  double t, q;
  buildcore_thresholds(lp, &t, &q);
  // Threshold for rows covered by logical columns. At 1e75 they never hinder a candidate; the
  // second attempt uses 0.01, which refuses columns with larger entries there and gives a more
  // cautious basis.
  double v = 1e75;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (int32_t j = 0; j < E; ++j) build_status_by_bounds(d, j, stat);
    for (int32_t j = E; j < L; ++j) stat[j] = 0;
    for (int32_t r = 0; r < m; ++r) sc->rows[r] = {0.0, 0, 0};
    int32_t k = 0;
    // All logical columns enter first, so the crash only has to find columns for the rows left
    // over.
    for (int32_t j = E; j < L && k < m; ++j) {
      stat[j] = 1;
      head[k++] = j;
      sc->rows[buildcore_unit_row(d, j)] = {v, 1, 1};
    }
    // Rejections recorded in the first attempt do not bind the second.
    std::memset(sc->excl, 0, sizeof(int32_t) * size_t(L + 1));
    int32_t nc = 0;
    if (k < m) {
      int64_t total = 0;
      for (int32_t j = 0; j < n; ++j)
        if (d->ub[j] - d->lb[j] > 1e-10) total += d->matcnt[j];
      // Dense means more than 32 times the average count, where fixed columns add nothing to the
      // total. With 100 columns and 300 nonzeros the limit is 96.
      const int64_t D = n > 0 ? total * 32 / n : int64_t(m) + 1;
      for (int32_t j = 0; j < L; ++j) sc->cand[nc++] = j;
      BuildOrder o;
      o.cost_term = true;
      o.cmax_over_candidates = false;
      o.cmax_start = -1e75;
      o.dense_limit = D;
      buildcore_order(env, lp, sc->cand, nc, sc->work, sc->keys, o, clock);
      build_triangular_crash(lp, stat, head, &k, sc->cand, nc, sc->rows, sc->excl, clock);
    }
    // Worth a partial factorisation only when at most 70 percent of the rows are covered: with m =
    // 100, k = 70 qualifies and 71 does not. Afterwards, the raised thresholds let columns in that
    // the first pass refused.
    if (attempt == 0 && 7.0 * m >= 10.0 * k && k > 0) {
      const int fs = buildcore_factorize_columns(env, lp, k, head, sc->accepted, sc->covered, t, q);
      if (fs == 0 || fs == 9002) {
        keep_accepted(lp, stat, head, &k, sc, v, v);
        build_triangular_crash(lp, stat, head, &k, sc->cand, nc, sc->rows, sc->excl, clock);
      }
    }
    // Removes artificials left by an earlier attempt, which buildcore_complete would otherwise
    // count against its limit of m. The head holds only columns below icols here, so it is not
    // affected.
    simputil_drop_artificials(lp);
    buildcore_complete(lp, stat, head, &k, sc->rows, clock);
    if (k < m) return kBuildNoBasis;
    // The threshold the first attempt's factorisation raised stays for
    // the second.
    double ratio = 0.0;
    const int fs = buildcore_factorize(env, lp, &t, &ratio, q);
    // A failed or unstable factorisation leads to the second attempt with the tighter threshold.
    // After that one, the loop ends without a basis.
    if (fs != 0 || ratio > 1000.0) {
      buildcore_discard_factor(env, lp);
      v = 0.01;
      continue;
    }
    double kappa = -1.0;
    const int ks = quality_get_kappa(env, lp, &kappa);
    // Poor conditioning is final and is not retried. The factor is dropped so that the next
    // builder does not find one for a basis that was given up.
    if (ks != 0 || kappa > 1e10) {
      buildcore_discard_factor(env, lp);
      return kBuildNoBasis;
    }
    return 0;
  }
  return kBuildNoBasis;
}

}  // namespace

int build_primal_crash_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  CrashScratch sc;
  int s = scratch_alloc(env, lp->lpdata, &sc);
  if (s == 0) s = primal_crash(env, lp, stat, head, &sc);
  scratch_free(env, &sc);
  return s;
}

// ---- Dispatcher -----------------------------------------------------------------------------

int build_advanced_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head,
                         int32_t advanced) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr ||
      stat == nullptr || head == nullptr)
    return 0;
  // The factorisation must keep the builders' head order.
  const auto *slot1120 = static_cast<const int32_t *>(simparam::slot<1120, PARAMTYPE_INT>(env));
  const int32_t saved1120 = slot1120 != nullptr ? *slot1120 : -1;
  // -1 marks both a missing slot and a value that already is -1; in either case there is nothing
  // to set or restore.
  const bool have1120 = slot1120 != nullptr && saved1120 != -1;
  if (have1120) zlvparams_set_int(env, 1120, -1);
  SolutionRecord *s = lp->solution;
  bool done = false;
  int status = 0;
  if (ouris_has_simplex_solution(lp)) {
    load_clear_solution_valid(lp);
    // A solution already in place is kept as the start when advanced is nonzero. With 0 the crash
    // for the method replaces it.
    done = advanced != 0;
  }
  if (!done) {
    DetClock *clock = detmt_env_clock(env);
    // Both lists refer to the previous basis and must be empty before a builder adds entries.
    superbas_list_clear(&s->plist, clock);
    superbas_list_clear(&s->dlist, clock);
    freezer_invalidate(env, lp, 55);
    const int32_t method = s->method;
    if (advanced != 0 && ouris_has_basis(lp)) {
      // Out of memory is not a reason to start from another basis: the
      // caller learns of it and keeps the stored start.
      status = build_basis_from_stored(env, lp, stat, head);
      done = status == 0;
      // Any other failure is forgotten here, so that the following steps try superbasis, crash and
      // finally slack basis in turn.
      if (status != 1001) status = 0;
    }
    if (status != 0) done = true;
    if (!done && advanced != 0 && method == 1 && ouris_has_basis_arrays(lp))
      done = build_primal_superbasis(env, lp, stat, head) == 0;
    if (!done && advanced != 0 && method == 2 && ouris_has_basis_values(lp))
      done = build_dual_superbasis(env, lp, stat, head) == 0;
    if (!done && method == 1) done = build_primal_crash_basis(env, lp, stat, head) == 0;
    if (!done && method == 2) done = build_dual_crash_basis(env, lp, stat, head) == 0;
    if (!done) build_fallback_slack_basis(env, lp, stat, head);
  }
  // The map gives positions in the old head, so it is dropped even when the present solution was
  // kept.
  build_free_basis_position_map(env, lp);
  // There is no return between the change and this line, so the parameter is put back whatever
  // happened to the builders.
  if (have1120) zlvparams_set_int(env, 1120, saved1120);
  return status;
}

// ---- Basis position map ----------------------------------------------------------------------

int32_t *build_position_map(const ZLVLP *lp) {
  if (lp == nullptr || lp->solution == nullptr || lp->solution->posmap == nullptr) return nullptr;
  // The entries begin directly after the header. The pointer is valid until the map is freed.
  return reinterpret_cast<int32_t *>(lp->solution->posmap + 1);
}

namespace {

int ensure_map(ZLVENV *env, ZLVLP *lp) {
  SolutionRecord *s = lp->solution;
  if (s->posmap != nullptr) return 0;
  const LpData *d = lp->lpdata;
  // Widened before the sum so that 3 * rows cannot overflow 32 bits.
  const int64_t entries = 3 * int64_t(d->rows) + d->colcap;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(BasisPositionMap), 1, sizeof(int32_t), entries))
    return 1001;
  auto *map = static_cast<BasisPositionMap *>(zlvsys_malloc(env->allocator, bytes));
  if (map == nullptr) return 1001;
  dualopt_register_slot();
  map->entries = entries;
  map->reserved = 0;
  s->posmap = map;
  faclink_pricing_register();
  return 0;
}

}  // namespace

int build_basis_position_map(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  int st = ensure_map(env, lp);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  int32_t *map = build_position_map(lp);
  const int32_t T = d->icols_art;
  // Columns that are not basic keep -1. A head of 5, 2 gives map[5] = 0 and map[2] = 1.
  for (int32_t j = 0; j < T; ++j) map[j] = -1;
  const int32_t *head = solution_head(lp->solution);
  for (int32_t p = 0; p < d->rows; ++p)
    if (head[p] >= 0 && head[p] < T) map[head[p]] = p;
  detclock_charge(detmt_env_clock(env), uint64_t(T) + uint64_t(d->rows));
  return 0;
}

int load_basis_position_map(ZLVENV *env, ZLVLP *lp, const int32_t *map) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  if (map == nullptr) return 1004;
  int st = ensure_map(env, lp);
  if (st != 0) return st;
  // The caller's array must hold one entry for each working column, artificial ones included. The
  // entries are copied without a check against the head.
  const int32_t T = lp->lpdata->icols_art;
  if (T > 0) std::memcpy(build_position_map(lp), map, sizeof(int32_t) * size_t(T));
  return 0;
}

void build_free_basis_position_map(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->solution == nullptr || lp->solution->posmap == nullptr) return;
  // Pointers obtained from build_position_map end with this block, so they must be fetched again
  // after a new basis is built.
  zlvsys_free(env->allocator, &lp->solution->posmap);
}
