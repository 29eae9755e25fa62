// Bound rows of Benders subproblems: a row holding exactly one own column of
// its subproblem besides master copies only bounds that column by an affine
// function of the master values. Such rows leave the subproblem problem once
// and are installed as column bounds at each master point; a crossing gives
// a feasibility cut directly, and a column held at such a bound adds the
// row's master terms to the cut.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kOutOfMemory = 1001;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

void charge(ZLVENV *env, uint64_t work) { detclock_charge(detmt_env_clock(env), work); }

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16 and 17 gives 32. Every array in the block
// therefore starts at an offset divisible by 16, enough for the doubles and 64-bit integers among
// them.
size_t round16(size_t n) { return (n + 15) & ~size_t(15); }

// Lays the arrays out behind the header of a block of `rec->bytes` bytes.
size_t layout(BendersBoundRows *rec, int32_t n, int32_t d, int64_t e, int32_t w) {
  // Called with a null record, this only adds up the size; called with a real block, it sets the
  // array pointers too. Both passes must get the same four counts, or the pointers would run past
  // the allocated bytes.
  char *base = reinterpret_cast<char *>(rec);
  size_t at = round16(sizeof(BendersBoundRows));
  auto take = [&](size_t len) {
    char *p = base != nullptr ? base + at : nullptr;
    // An empty array still takes 16 bytes, so each pointer has its own place within the block.
    at += round16(std::max<size_t>(len, 1));
    return p;
  };
  char *p0 = take(sizeof(int32_t) * size_t(n));
  char *p1 = take(sizeof(int32_t) * (size_t(n) + 1));
  char *p2 = take(sizeof(int64_t) * (size_t(d) + 1));
  char *p3 = take(sizeof(int32_t) * size_t(e));
  char *p4 = take(sizeof(double) * size_t(e));
  char *p5 = take(sizeof(double) * size_t(d));
  char *p6 = take(size_t(d));
  char *p7 = take(sizeof(int32_t) * size_t(w));
  char *p8 = take(sizeof(int32_t) * size_t(w));
  if (base != nullptr) {
    rec->bounded_cols = reinterpret_cast<int32_t *>(p0);
    rec->col_first_row = reinterpret_cast<int32_t *>(p1);
    rec->row_first_entry = reinterpret_cast<int64_t *>(p2);
    rec->entry_col = reinterpret_cast<int32_t *>(p3);
    rec->entry_coef = reinterpret_cast<double *>(p4);
    rec->row_const = reinterpret_cast<double *>(p5);
    rec->row_kind = p6;
    rec->lb_source = reinterpret_cast<int32_t *>(p7);
    rec->ub_source = reinterpret_cast<int32_t *>(p8);
  }
  return at;
}

// A negative cross_col is what zlvbenders_boundrows_feascut reads as "no crossing"; the other
// fields get values that no real crossing has.
void clear_crossing(BendersBoundRows *rec) {
  rec->cross_lb_row = -1, rec->cross_ub_row = -1, rec->cross_col = -1;
  rec->cross_lb = -1e75, rec->cross_ub = 1e75, rec->cross_gap = -1e75;
}

// Valid once row_first_entry is filled up to its closing element; in a freshly zeroed record it
// gives 0, whatever entry capacity was asked for.
int64_t entry_count(const BendersBoundRows *rec) { return rec->row_first_entry[rec->row_count]; }

}  // namespace

// Header and arrays share one zeroed block, so one free releases everything. *out must be null on
// entry: a record already there is left alone and 0 is returned. The caller still has to fill the
// offsets, entries and source arrays.
int zlvbenders_boundrows_new(ZLVENV *env, BendersBoundRows **out, int32_t master_count,
                             int32_t own_count, int32_t bounded_count, int32_t row_count,
                             int64_t entries) {
  if (out == nullptr || *out != nullptr) return 0;
  const size_t bytes = layout(nullptr, bounded_count, row_count, entries, own_count);
  auto *rec = static_cast<BendersBoundRows *>(zlvsys_calloc(alloc(env), 1, bytes));
  if (rec == nullptr) return kOutOfMemory;
  rec->bytes = bytes;
  layout(rec, bounded_count, row_count, entries, own_count);
  rec->master_count = master_count;
  rec->own_count = own_count;
  rec->bounded_count = bounded_count;
  rec->row_count = row_count;
  clear_crossing(rec);
  *out = rec;
  return 0;
}

int zlvbenders_boundrows_clone(ZLVENV *env, const BendersBoundRows *src, BendersBoundRows **out) {
  if (out == nullptr || *out != nullptr || src == nullptr) return 0;
  auto *rec = static_cast<BendersBoundRows *>(zlvsys_malloc(alloc(env), src->bytes));
  if (rec == nullptr) return kOutOfMemory;
  std::memcpy(rec, src, src->bytes);
  // The copied header still points into src's arrays, so the pointers are set again for the new
  // block. The entry count read from src must equal the one it was created with, or the later
  // arrays would be looked for at other offsets.
  layout(rec, src->bounded_count, src->row_count, entry_count(src), src->own_count);
  *out = rec;
  return 0;
}

void zlvbenders_boundrows_free(ZLVENV *env, BendersBoundRows **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  zlvsys_free(alloc(env), pp);
}

// Counts own and master entries per row, marks the rows that qualify, copies them into a record
// grouped by own column, then deletes them from the subproblem. Columns 0 to v-1 are the master
// copies and the rest are own columns. Returning 0 without setting bound_rows means that no row
// was taken.
int zlvbenders_extract_boundrows(ZLVENV *env, BendersSubproblem *sp) {
  ZLVLP *P = sp->lp;
  int s = cache_sync_lp(env, P);
  if (s != 0) return s;
  const LpData *D = P->lpdata;
  const int32_t m = D->rows, N = D->cols, v = sp->num_master_copies, w = N - v;
  const int32_t first = std::max(0, sp->added_rows);
  // Each mode widens the choice: 1 takes only inequalities x <= y or x >= y up to sign, with zero
  // right-hand side; 2 takes all qualifying inequalities; 3, the default, adds equalities with one
  // master entry; 4 adds the other equalities.
  int32_t mode = zlvparams_int_or(env, 1514, 0);
  if (mode == 0) mode = 3;
  if (mode < 0 || m == 0 || w <= 0) return 0;  // -1 takes no bound rows
  Allocator *a = alloc(env);
  auto *own_cnt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
  auto *mst_cnt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
  auto *own_col = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
  auto *own_val = static_cast<double *>(zlvsys_calloc(a, size_t(m), sizeof(double)));
  auto *kind = static_cast<char *>(zlvsys_calloc(a, size_t(m), 1));
  auto *per_col = static_cast<int32_t *>(zlvsys_calloc(a, size_t(w), sizeof(int32_t)));
  auto *delstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
  int64_t *mbeg = nullptr;
  int32_t *mind = nullptr;
  double *mval = nullptr;
  BendersBoundRows *rec = nullptr;
  auto release = [&] {
    zlvsys_free(a, &own_cnt), zlvsys_free(a, &mst_cnt), zlvsys_free(a, &own_col);
    zlvsys_free(a, &own_val), zlvsys_free(a, &kind), zlvsys_free(a, &per_col);
    zlvsys_free(a, &delstat), zlvsys_free(a, &mbeg), zlvsys_free(a, &mind), zlvsys_free(a, &mval);
  };
  if (!own_cnt || !mst_cnt || !own_col || !own_val || !kind || !per_col || !delstat) {
    release();
    return kOutOfMemory;
  }
  int64_t work = 0;
  for (int32_t j = 0; j < N; ++j) {
    const int64_t b = D->matbeg[j], e = b + D->matcnt[j];
    work += e - b;
    for (int64_t q = b; q < e; ++q) {
      const int32_t i = D->matind[q];
      if (j < v) {
        ++mst_cnt[i];
      } else {
        ++own_cnt[i];
        // Later entries overwrite earlier ones, so own_col and own_val mean something only where
        // own_cnt ends at 1, which is tested before they are used.
        own_col[i] = j - v;
        own_val[i] = D->matval[q];
      }
    }
  }
  int32_t d = 0, n = 0;
  int64_t e = 0;
  for (int32_t i = first; i < m; ++i) {
    // The own coefficient becomes a divisor below, so tiny ones are refused; the negated
    // comparison refuses NaN as well. A row without master entries stays in the subproblem.
    if (own_cnt[i] != 1 || mst_cnt[i] < 1 || !(std::fabs(own_val[i]) > 1e-13)) continue;
    const char sn = D->sense[i];
    const double c = own_val[i];
    char k = 0;
    if (sn == 'E') {
      if (mode == 4 || (mode == 3 && mst_cnt[i] == 1)) k = 'E';
    } else if (sn == 'L' || sn == 'G') {
      const bool take = mode >= 2 || (mst_cnt[i] == 1 && std::fabs(std::fabs(c) - 1) <= 1e-10 &&
                                      D->rhs[i] == 0);
      // Dividing by a negative coefficient turns the inequality round. For -2x + 4y <= 6 the sense
      // is 'L' and c is -2, so the row gives x >= -3 + 2y and its kind is 'L', a lower bound.
      if (take) k = (sn == 'L') == (c > 0) ? 'U' : 'L';
    }
    if (k == 0) continue;
    kind[i] = k;
    // n counts distinct bounded columns, so it grows only at a column's first marked row, while d
    // counts the rows.
    if (per_col[own_col[i]]++ == 0) ++n;
    ++d;
    e += mst_cnt[i];
  }
  work += m;
  if (d == 0) {
    charge(env, uint64_t(work));
    release();
    return 0;
  }
  // Row-wise master entries of the marked rows.
  mbeg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(int64_t)));
  mind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(std::max<int64_t>(e, 1))));
  mval = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(std::max<int64_t>(e, 1))));
  if (!mbeg || !mind || !mval) {
    release();
    return kOutOfMemory;
  }
  // Unmarked rows get an empty range, so mbeg can be indexed by the original row number.
  for (int32_t i = 0; i < m; ++i) mbeg[i + 1] = mbeg[i] + (kind[i] != 0 ? mst_cnt[i] : 0);
  for (int32_t j = 0; j < v; ++j) {
    const int64_t b = D->matbeg[j], end = b + D->matcnt[j];
    for (int64_t q = b; q < end; ++q) {
      const int32_t i = D->matind[q];
      if (kind[i] == 0) continue;
      // Counting mst_cnt down fills the range from its start: with a range from 10 to 13 and a
      // count of 3, the entries land at 10, 11 and 12. This uses the counts up, so the prefix sums
      // and e must be finished before.
      const int64_t at = mbeg[i + 1] - mst_cnt[i]--;
      mind[at] = j, mval[at] = D->matval[q];
    }
  }
  s = zlvbenders_boundrows_new(env, &rec, v, w, n, d, e);
  if (s != 0) {
    release();
    return s;
  }
  // Index 0 is a valid row, so the zeroed source arrays must be set to -1 to mean "no row".
  std::fill(rec->lb_source, rec->lb_source + w, -1);
  std::fill(rec->ub_source, rec->ub_source + w, -1);
  int32_t rows = 0, cols = 0;
  int64_t ents = 0;
  for (int32_t c = 0; c < w; ++c) {
    if (per_col[c] == 0) continue;
    rec->bounded_cols[cols] = c;
    rec->col_first_row[cols++] = rows;
    const int32_t j = v + c;
    const int64_t b = D->matbeg[j], end = b + D->matcnt[j];
    // A marked row has exactly one own entry, so meeting it in this column proves that it belongs
    // here. The scan stops once per_col has counted down to zero.
    for (int64_t q = b; q < end && per_col[c] > 0; ++q) {
      const int32_t i = D->matind[q];
      if (kind[i] == 0) continue;
      const double coef = D->matval[q];
      rec->row_first_entry[rows] = ents;
      for (int64_t t = mbeg[i]; t < mbeg[i + 1]; ++t) {
        rec->entry_col[ents] = mind[t];
        // Solves the row for its own column: c x + a y = rhs becomes x = rhs/c + (a/-c) y. For -2x
        // + 4y <= 6 this stores coefficient 2 and constant -3.
        rec->entry_coef[ents++] = mval[t] / -coef;
      }
      rec->row_const[rows] = D->rhs[i] / coef;
      rec->row_kind[rows++] = kind[i];
      delstat[i] = 1;
      --per_col[c];
    }
  }
  // The closing offsets let the range of the last column and the last row be read like any other.
  rec->col_first_row[cols] = rows;
  rec->row_first_entry[rows] = ents;
  work += 2 * e + d;
  charge(env, uint64_t(work));
  s = uchange_delsetrows(env, P, delstat);
  if (s == 0) s = cache_sync_lp(env, P);
  if (s == 0) {
    // The row count is read through P->lpdata after the second sync, since D was taken before the
    // deletion. From here on the subproblem holds the record.
    sp->num_sub_rows = P->lpdata->rows;
    sp->bound_rows = rec;
  } else {
    zlvbenders_boundrows_free(env, &rec);
  }
  release();
  return s;
}

// Evaluates every bound row at y, keeps the tightest bounds per column and installs them in the
// subproblem. It also notes which row gave each bound and the widest crossing, which the two cut
// routines read later, so they must get the record last applied at the point in question.
int zlvbenders_apply_boundrows(ZLVENV *env, BendersSubproblem *sp, BendersBoundRows *rec,
                               const double *y) {
  const int32_t v = rec->master_count, n = rec->bounded_count;
  if (n == 0) {
    clear_crossing(rec);
    return 0;
  }
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // The subproblem's bound-change buffers hold 2 entries per column.
  int32_t *idx = sp->bound_index;
  char *lu = sp->bound_kind;
  double *bd = sp->bound_value;
  if (!idx || !lu || !bd || n > sp->num_sub_columns) return kOutOfMemory;
  // In ray mode y is a master ray: the rows lose their constants and the
  // finite column bounds are 0, so that the bounds are those of the
  // recession directions.
  const bool ray = sp->ray_mode != 0;
  // Starting from the tolerance means that a crossing no wider than it is not reported.
  double worst = tol;
  int32_t wcol = -1, wlo = -1, whi = -1;
  double wlb = -1e75, wub = 1e75;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = rec->bounded_cols[i], col = v + j;
    double lo = sp->sub_lb[col], hi = sp->sub_ub[col];
    if (ray) {
      if (lo > -1e20) lo = 0;
      if (hi < 1e20) hi = 0;
    }
    int32_t lsrc = -1, usrc = -1;
    for (int32_t r = rec->col_first_row[i]; r < rec->col_first_row[i + 1]; ++r) {
      double M = ray ? 0.0 : rec->row_const[r];
      for (int64_t q = rec->row_first_entry[r]; q < rec->row_first_entry[r + 1]; ++q)
        M += rec->entry_coef[q] * y[rec->entry_col[q]];
      const char k = rec->row_kind[r];
      // An equality may move only one side. With bounds 0 and 10 and M = 12, the upper bound stays
      // and the lower becomes 12, giving a crossing of 2. On a tie the row replaces the column's
      // own bound as source, so its master terms enter the cut.
      if ((k == 'U' || k == 'E') && hi >= M) hi = M, usrc = r;
      if ((k == 'L' || k == 'E') && lo <= M) lo = M, lsrc = r;
    }
    rec->lb_source[j] = lsrc, rec->ub_source[j] = usrc;
    idx[2 * i] = col, lu[2 * i] = 'L', bd[2 * i] = lo;
    idx[2 * i + 1] = col, lu[2 * i + 1] = 'U', bd[2 * i + 1] = hi;
    if (lo - hi > worst) {
      worst = lo - hi, wcol = j, wlo = lsrc, whi = usrc, wlb = lo, wub = hi;
      // The crossing is recorded in the problem's own terms: each side with
      // its row's constant added back, or the column's own bound.
      if (ray) {
        // The lower side was computed without its constant, and a finite column bound was set to
        // 0. The feasibility cut needs the real values, for instance ub - const_g when only the
        // lower side comes from a row.
        wlb = lsrc >= 0 ? lo + rec->row_const[lsrc] : sp->sub_lb[col];
        wub = usrc >= 0 ? hi + rec->row_const[usrc] : sp->sub_ub[col];
      }
    }
  }
  charge(env, uint64_t(entry_count(rec) + 2 * int64_t(n)));
  const int s = uchange_chgbds(env, sp->lp, 2 * n, idx, lu, bd);
  if (s != 0) return s;
  if (wcol < 0) {
    clear_crossing(rec);
  } else {
    rec->cross_col = wcol, rec->cross_lb_row = wlo, rec->cross_ub_row = whi;
    rec->cross_lb = wlb, rec->cross_ub = wub, rec->cross_gap = wlb - wub;
  }
  return 0;
}

// Turns the recorded crossing into a cut of the form coef * y <= rhs. The result is no status: 1
// means that a cut was written, 0 that there was no crossing. Both arrays need room for
// master_count entries, as the two-row case uses coef as a dense vector.
int zlvbenders_boundrows_feascut(ZLVENV *env, const BendersBoundRows *rec, int32_t *ind,
                                 double *coef, int32_t *count, double *rhs) {
  *count = 0;
  *rhs = 0;
  if (rec->cross_col < 0) return 0;
  const int32_t g = rec->cross_lb_row, h = rec->cross_ub_row;
  if (g < 0 && h < 0) {
    // The column's own bounds cross: no master point satisfies the
    // subproblem, which the cut 0 <= -gap states.
    *rhs = -rec->cross_gap;
    return 1;
  }
  auto single = [&](int32_t r, double sign, double b) {
    double smallest = 1e75;
    int32_t c = 0;
    for (int64_t q = rec->row_first_entry[r]; q < rec->row_first_entry[r + 1]; ++q) {
      ind[c] = rec->entry_col[q];
      coef[c] = sign * rec->entry_coef[q];
      smallest = std::min(smallest, std::fabs(coef[c]));
      ++c;
    }
    // Scales so that the smallest coefficient becomes 1 in size: 2 y1 + 4 y2 <= 6 becomes y1 + 2
    // y2 <= 3. The divisor is positive, so the direction of the cut holds.
    if (c > 0 && smallest > 0 && std::fabs(smallest - 1) > 1e-10) {
      for (int32_t t = 0; t < c; ++t) coef[t] /= smallest;
      b /= smallest;
    }
    *count = c;
    *rhs = b;
  };
  if (h < 0) {
    // x >= const_g + a_g y and x <= ub: a_g y <= ub - const_g.
    single(g, 1.0, rec->cross_ub - rec->row_const[g]);
  } else if (g < 0) {
    // x <= const_h + a_h y and x >= lb: -a_h y <= const_h - lb.
    single(h, -1.0, rec->row_const[h] - rec->cross_lb);
  } else {
    // const_g + a_g y <= const_h + a_h y, accumulated densely in coef and
    // compacted in place.
    const int32_t v = rec->master_count;
    // Master columns found in both rows must be combined before the cut is written, for example x
    // >= 1 + 2y and x <= 5 + 6y give -4y <= 4.
    double *dense = coef;
    std::fill(dense, dense + v, 0.0);
    double smallest = 1e75;
    for (int64_t q = rec->row_first_entry[g]; q < rec->row_first_entry[g + 1]; ++q) {
      dense[rec->entry_col[q]] += rec->entry_coef[q];
      smallest = std::min(smallest, std::fabs(rec->entry_coef[q]));
    }
    for (int64_t q = rec->row_first_entry[h]; q < rec->row_first_entry[h + 1]; ++q) {
      dense[rec->entry_col[q]] -= rec->entry_coef[q];
      smallest = std::min(smallest, std::fabs(rec->entry_coef[q]));
    }
    // The scale comes from the rows' entries before they are subtracted, so a difference close to
    // zero cannot blow up the cut. In the example it is 2, which gives -2y <= 2.
    double sc = smallest;
    if (!(sc > 0) || sc >= 1e75 || std::fabs(sc - 1) <= 1e-10) sc = 1;
    const double b = (rec->row_const[h] - rec->row_const[g]) / sc;
    int32_t c = 0;
    for (int32_t j = 0; j < v; ++j) {
      const double val = dense[j] / sc;
      // c never exceeds j, and val is read before the write, so compacting cannot overwrite a
      // dense value still to be read. Entries that cancelled out are dropped.
      if (std::fabs(val) > 1e-10) ind[c] = j, coef[c] = val, ++c;
    }
    *count = c;
    *rhs = b;
  }
  charge(env, uint64_t(*count) + 2);
  return 1;
}

// Adds the reduced-cost terms of the bounded columns to a cut held as dense master coefficients
// and a constant. Without this the cut would miss how these bounds move with the master point.
// constant may be null when only the coefficients are wanted.
void zlvbenders_boundrows_optcut(ZLVENV *env, const BendersBoundRows *rec, const double *rc,
                                 const double *lb, const double *ub, double *dense, double *constant,
                                 double tol) {
  const int32_t v = rec->master_count;
  for (int32_t i = 0; i < rec->bounded_count; ++i) {
    const int32_t j = rec->bounded_cols[i];
    const double d = rc[v + j];
    int32_t r = -1;
    double bound = 0;
    // The sign of the reduced cost tells which bound holds the column: positive the lower,
    // negative the upper. Values within tol add nothing.
    if (d > tol) r = rec->lb_source[j], bound = lb[v + j];
    else if (d < -tol) r = rec->ub_source[j], bound = ub[v + j];
    else continue;
    // The column's own bound does not depend on the master, so it changes the constant alone.
    if (r < 0) {
      if (constant != nullptr) *constant -= d * bound;
      continue;
    }
    // The bound is replaced by its affine form, not by its value at the current point. With d = 2
    // and x = 3 + 4y, the coefficient of y grows by 8 and the constant falls by 6.
    for (int64_t q = rec->row_first_entry[r]; q < rec->row_first_entry[r + 1]; ++q)
      dense[rec->entry_col[q]] += d * rec->entry_coef[q];
    if (constant != nullptr) *constant -= d * rec->row_const[r];
  }
  charge(env, uint64_t(rec->bounded_count) + uint64_t(entry_count(rec)));
}
