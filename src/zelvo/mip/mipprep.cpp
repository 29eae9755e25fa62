/*
 * Builds the bounds, column types, cut budgets and graph records a search state needs from the LP
 * data, and later folds tightened bounds back into that LP. Preparation is a chain on one status
 * code: the row-wise propagation copy comes first because the singleton pass reads it, then
 * bounds, tightening, types, budgets, forest and lattice. These steps share glb and gub, which
 * hold the columns first and then the slack of row i at cols + i. The sense change reads the same
 * arrays to edit senses, right-hand sides and matrix entries. Graph building stands apart and
 * installs its records together once they are complete.
 */
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipprep.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipsoln_link.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

// Starts null, and mipsoln_preparesearch calls through it without a test, so the table must be in
// place before a search is prepared.
const MipPrepLink *mipprep_link = nullptr;

namespace {

// Stays below the int32_t maximum of 2147483647, so a limit computed in double can be clamped to
// it before the cast.
constexpr int32_t kRowLimitCap = 2100000000;
constexpr int64_t kNzCap = 9223372036800000000LL;

// Converting a double beyond the int64_t range is undefined, so large values take the cap instead
// of being cast. Smaller ones round down: 10.7 gives 10.
int64_t nz_budget(double v) { return v >= 9.2233720368e18 ? kNzCap : int64_t(std::floor(v)); }

// Sums the column counts rather than subtracting column starts, so gaps between columns in the
// matrix arrays are not counted. The 64-bit total cannot overflow from 32-bit counts.
int64_t lp_nonzeros(const LpData *d) {
  int64_t n = 0;
  for (int32_t j = 0; j < d->cols; ++j) n += d->matcnt[j];
  return n;
}

// Global bounds of the columns from the LP data, slack bounds [0, 1e75],
// integer bounds rounded and binaries clipped.
int build_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  // On 1001 one of the two arrays may already be attached to the state; mipsoln_preparesearch then
  // releases everything. The old arrays are freed first, so any tightening they held is lost.
  const LpData *d = lp->lpdata;
  const int64_t n = int64_t(d->cols) + d->rows;
  Allocator *a = env->allocator;
  zlvsys_free(a, &st->glb);
  zlvsys_free(a, &st->gub);
  st->glb = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  st->gub = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (st->glb == nullptr || st->gub == nullptr) return 1001;
  const double *scale = d->act_colscale;
  for (int32_t j = 0; j < d->cols; ++j) {
    double l = d->lb[j], u = d->ub[j];
    if (scale != nullptr) {
      // Finite bounds are divided by the column scale here, and mipsoln_reportsense multiplies by
      // it when writing them back. Bounds at or beyond 1e20 in size count as infinite and must not
      // be scaled, or they could drop below the threshold and look finite.
      if (l > -1e20) l /= scale[j];
      if (u < 1e20) u /= scale[j];
    }
    st->glb[j] = l;
    st->gub[j] = u;
  }
  for (int64_t i = d->cols; i < n; ++i) {
    st->glb[i] = 0;
    st->gub[i] = 1e75;
  }
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  if (d->ctype != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) {
      const char t = d->ctype[j];
      if (t == 'C') continue;
      // The tolerance keeps a value just past an integer from being rounded a whole unit too far.
      // With 1e-5, a lower bound of 2.000001 becomes ceil(1.999991) = 2, while 0.3 becomes 1.
      if (st->glb[j] > -1e20) st->glb[j] = std::ceil(st->glb[j] - tol);
      if (st->gub[j] < 1e20) st->gub[j] = std::floor(st->gub[j] + tol);
      if (t == 'B') {
        if (st->glb[j] < 0) st->glb[j] = 0;
        if (st->gub[j] > 1) st->gub[j] = 1;
      }
    }
  }
  detmt_charge(env, uint64_t(n));
  return 0;
}

// Makes two copies of the types: one over the columns, and one that also gives each row slack the
// type 'C', so it can be indexed by cols + i like the bounds. Neither is installed until both
// allocations succeed, so a failure leaves the state's slots as they were.
int build_ctypes(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  const size_t cols = size_t(d->cols), rows = size_t(d->rows);
  auto *t = static_cast<char *>(zlvsys_malloc(a, cols > 0 ? cols : 1));
  auto *x = static_cast<char *>(zlvsys_malloc(a, cols + rows > 0 ? cols + rows : 1));
  if (t == nullptr || x == nullptr) {
    zlvsys_free(a, &t);
    zlvsys_free(a, &x);
    return 1001;
  }
  if (d->ctype != nullptr)
    std::memcpy(t, d->ctype, cols);
  else
    std::memset(t, 'C', cols);
  std::memcpy(x, t, cols);
  std::memset(x + cols, 'C', rows);
  mipsoln_replace_slot(env, st, MIPSLOT_CTYPE, t);
  mipsoln_replace_slot(env, st, MIPSLOT_CTYPE_EXT, x);
  return 0;
}

}  // namespace

void mipsoln_cutbudgets(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  // Without the propagation data its sizes are those of the LP data it
  // would be built from.
  double R = st->prop_rows >= 0 ? st->prop_rows : d->rows;
  // A negative size in the state means the propagation data is absent. The sizes are kept as
  // doubles so that the products below cannot overflow before they are clamped.
  double C = st->prop_cols >= 0 ? st->prop_cols : d->cols;
  double N = double(st->prop_nz >= 0 ? st->prop_nz : lp_nonzeros(d));
  // A linearised quadratic objective adds three rows and seven nonzeros
  // per product.
  if (mipqload_has_data(lp)) {
    const double q = std::max(0, lp->linearisation->nproducts);
    R += 3 * q;
    N += 7 * q;
  }
  // A Benders master's search takes the decomposed problem's sizes where
  // they are larger: its cuts carry the subproblems' share.
  if (const ZLVLP *whole = zlvbenders_link->zlvbenders_decomposed_problem(lp)) {
    // Each size is raised on its own, so the result may mix rows from one problem with columns
    // from the other.
    R = std::max(R, double(whole->lpdata->rows));
    C = std::max(C, double(whole->lpdata->cols));
    N = std::max(N, double(lp_nonzeros(whole->lpdata)));
  }
  MipCutBudgets &b = st->budgets;
  const double f = zlvparams_dbl_or(env, ZLV_PARAM_CUTSFACTOR, -1.0);
  // A non-negative factor sets limit and capacity alike: 1000 rows with factor 0.5 allow 500 rows,
  // and factor 0 allows none.
  if (f >= 0) {
    const double v = R * f;
    b.row_limit = b.row_capacity = v >= 2.1e9 ? kRowLimitCap : int32_t(std::floor(v));
  } else {
    // Without a factor the limit is 4 or 6 times the rows, and only the capacity is raised to the
    // column count. For 1000 rows, 6000 columns and multiplier 4, the limit is 4000 and the
    // capacity 6000.
    const double m = zlvparams_int_or(env, 2135, 0) >= 2 ? 6 : 4;
    if (R * m >= 2.1e9) {
      b.row_limit = b.row_capacity = kRowLimitCap;
    } else {
      b.row_limit = int32_t(std::floor(R * m));
      b.row_capacity = C > b.row_limit ? int32_t(C) : b.row_limit;
    }
  }
  // A negative setting takes the defaults: for 10000 nonzeros the cap is 1080000, the capacity
  // 5100000 and the minimum 120000. A value from 0 to 1 makes all three zero, and a larger one
  // multiplies the nonzero count with no minimum.
  const double h = zlvparams_dbl_or(env, 2131, -1.0);
  if (h < 0) {
    b.nz_cap = nz_budget(std::floor(8 * N) + 1000000);
    b.nz_capacity = nz_budget(std::floor(10 * N) + 5000000);
    b.nz_min = nz_budget(std::floor(2 * N) + 100000);
  } else if (h <= 1) {
    b.nz_cap = b.nz_capacity = b.nz_min = 0;
  } else {
    b.nz_cap = b.nz_capacity = nz_budget(N * h);
    b.nz_min = 0;
  }
}

// Turns each row a * x against rhs into a bound on x and keeps it only if it is tighter, so
// repeating the pass on unchanged data does no harm. The range from rowbeg to rowend covers
// structural entries only; a slack entry stored behind it does not count.
void mipsoln_singletonbounds(ZLVENV *, ZLVLP *lp, MipSearchState *st, DetClock *clock) {
  const LpData *d = lp->lpdata;
  if (st->glb == nullptr || st->gub == nullptr || d->rows <= 0) return;
  // Rows with exactly one structural entry in the row-wise propagation
  // copy; without that copy (or one of another row count) the pass is
  // skipped: the bounds stay valid, only less tight.
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != d->rows) return;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  // mipsoln_preparesearch runs this pass before build_ctypes, so the extended types may not exist
  // yet and the LP's own are read. With neither, columns are treated as continuous.
  if (types == nullptr) types = d->ctype;
  for (int32_t i = 0; i < d->rows; ++i) {
    if (re[i] - rb[i] != 1) continue;
    const double a = rv[rb[i]];
    const int32_t j = ri[rb[i]];
    // A coefficient this small would blow up the quotient below, and an index outside the columns
    // has no structural bound to tighten.
    if (std::fabs(a) <= 1e-10 || j < 0 || j >= d->cols) continue;
    const char s = d->sense[i];
    const double v = d->rhs[i] / a;
    const bool integer = types != nullptr && types[j] != 'C';
    // Dividing by a negative coefficient flips the inequality. For -2x <= 6 the quotient is -3 and
    // the second test applies, giving x >= -3. An equality passes both tests and so fixes the
    // column.
    if ((a > 0 && s != 'G') || (a < 0 && s != 'L')) {
      // For an integer column 3x <= 10 gives floor(3.333) = 3. The 1e-6 keeps a quotient such as
      // 2.9999999 at 3 instead of cutting it to 2.
      const double u = integer ? std::floor(v + 1e-6) : v;
      if (u < st->gub[j]) st->gub[j] = u;
    }
    if ((a > 0 && s != 'L') || (a < 0 && s != 'G')) {
      const double l = integer ? std::ceil(v - 1e-6) : v;
      if (l > st->glb[j]) st->glb[j] = l;
    }
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(d->rows));
}

// Only types 'B' and 'I' are counted, and both counts are 0 when the LP has no type array.
void mipsoln_countintvars(ZLVENV *, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  int32_t nb = 0, ni = 0;
  if (d->ctype != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) {
      nb += d->ctype[j] == 'B';
      ni += d->ctype[j] == 'I';
    }
  st->nbin = nb;
  st->nint = ni;
}

int mipsoln_preparesearch(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  // An unusable problem or a null state returns 1004 before anything is built, so in that case
  // nothing is released either.
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || st == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  int s = 0;
  // The cut pools and lists are made by the root set-up; the two node
  // statistics records (node probing, node presolve) are made here.
  if (st->slots[MIPSLOT_PROP_ROWBEG].data == nullptr) s = mipdom_build(env, lp, st);
  if (s == 0 && mipsoln_link->mipconflict_search_pool(env, st, d->cols) == nullptr) s = 1001;
  if (s == 0) s = mipprep_link->mipstats_prepare_state(env, st);
  // Existing bounds are kept if the store and both arrays are present, which preserves earlier
  // tightening. If one is missing all three are remade, so the store and the bounds start out
  // together.
  if (s == 0 && (st->rcfix == nullptr || st->glb == nullptr || st->gub == nullptr)) {
    miprcfix_store_free(env, &st->rcfix);
    st->rcfix = miprcfix_store_new(env, d->rows, d->cols, &s);
    if (s == 0) s = build_bounds(env, lp, st);
  }
  if (s == 0) mipsoln_singletonbounds(env, lp, st, detmt_env_clock(env));
  if (s == 0 && st->slots[MIPSLOT_CTYPE].data == nullptr) s = build_ctypes(env, lp, st);
  if (s == 0) {
    mipsoln_cutbudgets(env, lp, st);
    s = mipdbagg_create(env, &st->aggforest, d->rows, d->cols, d->cols);
  }
  // A fresh variable lattice at the column types' defaults; the root phase
  // carries the presolve's lattices into it (mipvargcd_from_presolve).
  if (s == 0) {
    VarLattice *lat = nullptr;
    s = preutil_mip_link->mipvargcd_table_new(env, d->cols, d->ctype, &lat);
    if (s == 0) mipsoln_replace_lattice(env, st, lat);
  }
  // A failure in any step drops the whole state's contents, including parts that existed before
  // this call, so the caller must not go on using pointers taken from it.
  if (s != 0) mipsoln_release_all(env, st);
  return s;
}

// ---- Sense change and tightening -------------------------------------------------

namespace {

// Minimum (sign +1) or maximum (sign -1) activity of a row over the
// global bounds; false when some contribution is infinite.
bool row_activity(const MipSearchState *st, const int64_t *rb, const int64_t *re, const int32_t *ri,
                  const double *rv, int32_t i, double sign, double *act) {
  // One loop serves both cases by negating the row for the maximum. For 2x - y with x in [0, 3]
  // and y in [1, 4], sign -1 sums -6 + 1 = -5, and negating gives the maximum 5. An empty row
  // yields 0.
  double s = 0;
  for (int64_t p = rb[i]; p < re[i]; ++p) {
    const double a = sign * rv[p];
    const int32_t j = ri[p];
    const double bound = a > 0 ? st->glb[j] : st->gub[j];
    if (std::fabs(bound) >= 1e20) return false;
    s += a * bound;
  }
  *act = sign * s;
  return true;
}

}  // namespace

void mipsoln_drop_slack_entries(MipSearchState *st, int32_t m, const int32_t *rows, int32_t count) {
  auto *rs = static_cast<int64_t *>(st->slots[MIPSLOT_PROP_ROWSTORED].data);
  auto *wb = static_cast<int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  auto *we = static_cast<int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  auto *wi = static_cast<int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  auto *wv = static_cast<double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (count <= 0 || rs == nullptr || wb == nullptr || we == nullptr || wi == nullptr || wv == nullptr ||
      st->prop_rows != m)
    return;
  // Shift is the number of slack entries removed so far. Entries only move towards the front, so
  // the arrays can be compacted in place in row order. That is why the given rows must ascend:
  // next advances only on a match, and a row out of order would be passed over.
  int64_t shift = 0;
  int32_t next = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int64_t b = wb[i], e = we[i], s = rs[i];
    const bool drop = next < count && rows[next] == i;
    if (drop) ++next;
    // Example: row 0 has begin 0, end 2, stored end 3 and row 1 has 3, 5, 6. Dropping row 0's
    // slack leaves row 0 at 0, 2, 2 and moves row 1 to 2, 4, 5.
    wb[i] = b - shift;
    for (int64_t p = b; p < e; ++p) {
      wi[p - shift] = wi[p];
      wv[p - shift] = wv[p];
    }
    we[i] = e - shift;
    if (drop) {
      // The shift grows only after this row's structural entries have moved, because its own slack
      // lies behind them and affects later rows only.
      shift += s - e;
      rs[i] = we[i];
    } else {
      for (int64_t p = e; p < s; ++p) {
        wi[p - shift] = wi[p];
        wv[p - shift] = wv[p];
      }
      rs[i] = s - shift;
    }
  }
  wb[m] -= shift;
  st->prop_stored -= shift;
}

// Works in phases whose order matters: find redundant rows, adjust senses and slacks, compact the
// matrix, refresh the row-wise copy, then write bounds back and invalidate derived data.
// Redundancy is judged before any right-hand side moves, and the bounds are copied to the LP only
// if every earlier phase succeeded.
int mipsoln_reportsense(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  ZLVLP *owner = lp;
  if (lp == nullptr || !ouris_lp_of(lp, &owner) || owner == nullptr || lp->mipdata == nullptr) return 0;
  if (st == nullptr || st->glb == nullptr || lp->lpdata == nullptr) return 0;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  // Without a matching row-wise copy no row is found redundant, but the slack and fixed-column
  // steps still run from the bounds and the column matrix.
  const bool rowwise = rb != nullptr && re != nullptr && ri != nullptr && rv != nullptr && st->prop_rows == m;
  const auto *ext = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  auto *redundant = static_cast<char *>(zlvsys_calloc(env->allocator, size_t(m > 0 ? m : 1), 1));
  // The rows that become equalities, in increasing order.
  auto *became_eq = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(m > 0 ? m : 1)));
  if (redundant == nullptr || became_eq == nullptr) {
    zlvsys_free(env->allocator, &redundant);
    zlvsys_free(env->allocator, &became_eq);
    return 1001;
  }
  int32_t neq = 0;
  uint64_t work = 0;
  int64_t redundant_count = 0;
  // Rows the bounds alone satisfy.
  for (int32_t i = 0; rowwise && i < m; ++i) {
    double act = 0;
    // An 'L' row is redundant when its largest activity stays within the right-hand side: x + y <=
    // 5 with both upper bounds 2 reaches only 4. A 'G' row uses the smallest activity in the same
    // way.
    if (d->sense[i] == 'L' && row_activity(st, rb, re, ri, rv, i, -1.0, &act) && act - d->rhs[i] <= 1e-10)
      redundant[i] = 1;
    else if (d->sense[i] == 'G' && row_activity(st, rb, re, ri, rv, i, 1.0, &act) && act - d->rhs[i] >= -1e-10)
      redundant[i] = 1;
    redundant_count += redundant[i];
    work += uint64_t(re[i] - rb[i]);
  }
  int64_t changed = 0, tightened = 0;
  bool senses_changed = false, rhs_changed = false;
  int status = 0;
  for (int32_t i = 0; i < m && status == 0; ++i) {
    if (redundant[i]) continue;
    const int64_t k = int64_t(n) + i;
    const char s = d->sense[i];
    // A slack that cannot rise above zero leaves no room in the inequality, so the row holds with
    // equality. Its upper bound is set to exactly 0 to match.
    if (s != 'E' && (s == 'L' || s == 'G') && st->gub[k] <= 1e-10) {
      d->sense[i] = 'E';
      st->gub[k] = 0;
      ++changed;
      senses_changed = true;
      became_eq[neq++] = i;
    }
    double l = st->glb[k];
    // An equality has no slack to give, so a positive lower bound on it is a contradiction. This
    // also catches a row turned into an equality just above.
    if (l > eps) {
      if (d->sense[i] == 'E') {
        status = 103;
        break;
      }
      if (d->sense[i] != 'L' && d->sense[i] != 'G') continue;
      if (ext != nullptr && ext[k] != 'C') l = std::ceil(l - eps);
      // A slack of at least l moves the right-hand side inwards by l: with rhs 10 and l = 2 an 'L'
      // row becomes 8 and a 'G' row 12. The slack's bounds must shift by the same amount, or the
      // tightening would be counted twice.
      d->rhs[i] += d->sense[i] == 'L' ? -l : l;
      mip_shift_slack(env, st, i, -l);
      ++tightened;
      rhs_changed = true;
    }
  }
  bool fixed_any = false;
  if (status == 0) {
    // Fixed columns move into the right-hand sides; entries of redundant
    // rows go.
    int64_t at = 0;
    // Columns are compacted in place: the write position at never passes the read position as long
    // as columns are stored in ascending order. Count, start and, where present, end are rewritten
    // together.
    for (int32_t j = 0; j < n; ++j) {
      const int64_t beg = d->matbeg[j], cnt = d->matcnt[j];
      const int64_t start = at;
      const bool fixed = st->gub[j] - st->glb[j] <= 1e-10;
      const double v = st->glb[j];
      for (int64_t p = beg; p < beg + cnt; ++p) {
        const int32_t r = d->matind[p];
        // This test comes before the fixed-column step, so a redundant row's right-hand side is
        // not adjusted; it is reset below anyway.
        if (r >= 0 && r < m && redundant[r]) continue;
        if (fixed) {
          if (std::fabs(v) > 1e-13 && r >= 0 && r < m) {
            // A fixed column's term becomes a constant: coefficient 3 at value 2 takes 6 off the
            // right-hand side. At value zero there is nothing to subtract, but the entry is still
            // dropped.
            d->rhs[r] -= d->matval[p] * v;
            rhs_changed = true;
          }
          continue;
        }
        d->matind[at] = r;
        d->matval[at++] = d->matval[p];
      }
      if (fixed && cnt > 0) fixed_any = true;
      d->matbeg[j] = start;
      d->matcnt[j] = int32_t(at - start);
      if (d->matend != nullptr) d->matend[j] = at;
      work += uint64_t(cnt);
    }
    for (int32_t i = 0; i < m; ++i) {
      if (!redundant[i]) continue;
      // With its entries gone the row reads 0 <= 0, which holds for every point. It keeps its
      // index, so row numbering does not change.
      d->sense[i] = 'L';
      d->rhs[i] = 0;
      mip_free_row(env, st, i);
      senses_changed = true;
    }
    // The row-wise copy: a new equality loses its slack entry, unless the
    // copy is rebuilt anyway.
    if (!fixed_any && redundant_count == 0) {
      if (rowwise) mipsoln_drop_slack_entries(st, m, became_eq, neq);
    } else {
      // Entries left the column matrix, so the row-wise copy no longer matches it and is built
      // again, and the two items released next go as well.
      status = mipdom_build(env, lp, st);
      mipsoln_release_gublinks(env, st);
      mipsoln_release_slot(env, st, MIPSLOT_ROWVAL);
    }
  }
  if (status == 0) {
    for (int32_t j = 0; j < n; ++j) {
      const double f = ouris_is_scaled(lp) && d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
      // Infinite bounds are passed through unscaled, as in build_bounds.
      d->lb[j] = st->glb[j] > -1e20 ? st->glb[j] * f : st->glb[j];
      d->ub[j] = st->gub[j] < 1e20 ? st->gub[j] * f : st->gub[j];
    }
    // Implications the freed and shifted slacks dropped go from the table.
    if (auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data); impl != nullptr)
      mipbb_link->mipimpl_cleanup(env, impl);
    // The derived data of the changed model goes; the state that drives
    // the change is held aside so the invalidation does not free it.
    MipSearchState *held = lp->mipdata->search;
    lp->mipdata->search = nullptr;
    if (fixed_any || redundant_count > 0) freezer_invalidate(env, lp, 36);
    if (senses_changed) freezer_invalidate(env, lp, 35);
    if (rhs_changed) freezer_invalidate(env, lp, 9);
    freezer_invalidate(env, lp, 4);
    if (lp->mipdata != nullptr)
      lp->mipdata->search = held;
    else
      mipsoln_freesearchstate(env, &held);
    if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0 && st->info.pass_index == 0) {
      if (changed > 0) message_printf(env, env->chnl_results, "Changed sense of %lld constraints.\n", (long long)changed);
      if (tightened > 0) message_printf(env, env->chnl_results, "Tightened %lld constraints.\n", (long long)tightened);
    }
  }
  detmt_charge(env, work + uint64_t(m) + uint64_t(n));
  zlvsys_free(env->allocator, &redundant);
  zlvsys_free(env->allocator, &became_eq);
  return status;
}

// ---- Graph records ---------------------------------------------------------------

int64_t mipgraph_endpoints_bytes(const MipGraphEndpoints *e) {
  return int64_t(sizeof(MipGraphEndpoints)) + int64_t(sizeof(int32_t)) * (int64_t(e->a) + e->b);
}
// The array counts only if the order is usable. After a cycle the pointer is null, and a copy
// carries the bare record although the original block is larger.
int64_t mipgraph_order_bytes(const MipGraphOrder *o, int32_t nodes) {
  return int64_t(sizeof(MipGraphOrder)) + (o->flag == 0 && o->order != nullptr ? int64_t(sizeof(int32_t)) * nodes : 0);
}
// With arrays the block holds two ints per node plus the level starts: 5 nodes and max_level 2
// need 2 * 5 + 4 = 14 ints behind the record.
int64_t mipgraph_levels_bytes(const MipGraphLevels *l, int32_t nodes) {
  if (l->level == nullptr) return int64_t(sizeof(MipGraphLevels));
  return int64_t(sizeof(MipGraphLevels)) + int64_t(sizeof(int32_t)) * (2 * int64_t(nodes) + l->max_level + 2);
}

// Bytes must come from the size function for the same record, and nodes must be the count it was
// built with, since the inner offsets are recomputed from it. Null means either a null record or a
// failed allocation.
void *mipgraph_copyrecord(ZLVENV *env, const void *record, int64_t bytes, int kind, int32_t nodes) {
  if (record == nullptr) return nullptr;
  void *c = zlvsys_malloc(env->allocator, size_t(bytes));
  if (c == nullptr) return nullptr;
  std::memcpy(c, record, size_t(bytes));
  if (kind == 1) {
    auto *o = static_cast<MipGraphOrder *>(c);
    // After the byte copy the pointer still refers to the source block, so it is moved to the ints
    // behind the new record. Kind 2 does the same for its three arrays; other kinds are copied as
    // they are.
    o->order = o->flag == 0 && o->order != nullptr ? reinterpret_cast<int32_t *>(o + 1) : nullptr;
  } else if (kind == 2) {
    auto *l = static_cast<MipGraphLevels *>(c);
    if (l->level != nullptr) {
      l->level = reinterpret_cast<int32_t *>(l + 1);
      l->sorted = l->level + nodes;
      l->starts = l->sorted + nodes;
    }
  }
  return c;
}

int mipsoln_buildgraph(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  // The old graph and records go first, so after a failure the state has no graph rather than an
  // outdated one.
  mipsoln_install_graph(env, st, nullptr, nullptr, nullptr, nullptr);
  Allocator *A = env->allocator;
  const int32_t rows = std::max(st->prop_rows, 0);
  auto *buf = static_cast<int32_t *>(zlvsys_malloc(A, sizeof(int32_t) * size_t(rows + 1)));
  if (buf == nullptr) return 1001;
  int32_t a = 0, b = 0, c = 0;
  AdjacencyGraph *g = nullptr;
  MipGraphEndpoints *ends = nullptr;
  MipGraphOrder *ord = nullptr;
  MipGraphLevels *lev = nullptr;
  int st_code = zlvgraph_build_state(env, lp, st, nullptr, buf, &a, &b, &c, &g);
  // If no row gave an edge, an empty graph is used and the counts are cleared, so the endpoint
  // record lists no rejected rows either.
  if (st_code == 0 && a < 1) {
    zlvgraph_free(env, &g);
    g = zlvgraph_new(env);
    a = b = c = 0;
    if (g == nullptr) st_code = 1001;
  }
  if (st_code == 0) {
    ends = static_cast<MipGraphEndpoints *>(
        zlvsys_calloc(A, 1, sizeof(MipGraphEndpoints) + sizeof(int32_t) * (size_t(a) + size_t(b))));
    if (ends == nullptr) st_code = 1001;
  }
  if (st_code == 0) {
    ends->a = a;
    ends->b = b;
    ends->c = c;
    int32_t *r = mipgraph_endpoint_rows(ends);
    // The row buffer is filled from both ends: a edge rows at the front and b rejected rows at the
    // back. The record stores the two groups side by side.
    std::memcpy(r, buf, sizeof(int32_t) * size_t(a));
    if (b > 0) std::memcpy(r + a, buf + (rows - b), sizeof(int32_t) * size_t(b));
  }
  const int32_t nn = g != nullptr ? g->nnodes : 0;
  if (st_code == 0) {
    ord = static_cast<MipGraphOrder *>(zlvsys_calloc(A, 1, sizeof(MipGraphOrder) + sizeof(int32_t) * size_t(nn)));
    if (ord == nullptr) st_code = 1001;
  }
  if (st_code == 0 && nn > 0) {
    ord->order = reinterpret_cast<int32_t *>(ord + 1);
    int32_t isolated = 0, cycle = 0;
    st_code = zlvgraph_toposort(env, g, ord->order, &isolated, &cycle, nullptr, nullptr);
    ord->count = isolated;
    ord->flag = cycle;
    // A cyclic graph has no topological order. The record keeps the flag and a null pointer, and
    // the levels below are then left out too.
    if (cycle != 0) ord->order = nullptr;
  }
  if (st_code == 0) {
    const bool arrays = nn > 0 && ord->flag == 0;
    int32_t *level = nullptr, *queue = nullptr;
    int32_t maxl = -1, queued = 0;
    if (arrays) {
      level = static_cast<int32_t *>(zlvsys_malloc(A, sizeof(int32_t) * size_t(nn)));
      queue = static_cast<int32_t *>(zlvsys_malloc(A, sizeof(int32_t) * size_t(nn)));
      if (level == nullptr || queue == nullptr) st_code = 1001;
    }
    if (st_code == 0 && arrays) {
      // Breadth first from the sources, all at level 0: a node's level is
      // set once, when it is first reached, so the queue holds each node
      // at most once.
      for (int32_t v = 0; v < nn; ++v) {
        level[v] = 0x7fffffff;
        if (g->in_head[v] < 0) {
          // A node without incoming edges is a source at level 0 if it has outgoing ones;
          // otherwise it is isolated, gets -1 and never enters the queue.
          level[v] = g->out_head[v] < 0 ? -1 : 0;
          if (level[v] == 0) queue[queued++] = v;
        }
      }
      for (int32_t q = 0; q < queued; ++q) {
        const int32_t u = queue[q];
        maxl = std::max(maxl, level[u]);
        for (int32_t e = g->out_head[u]; e >= 0; e = g->edges[e].next_out) {
          const int32_t v = g->edges[e].v;
          // A level is the fewest edges from a source, not the longest path. With edges 0-1, 1-2
          // and 0-2, nodes 1 and 2 both get level 1 although 1 precedes 2, so level order must not
          // replace the topological order.
          if (level[u] + 1 < level[v]) {
            if (queued >= nn) break;
            level[v] = level[u] + 1;
            queue[queued++] = v;
          }
        }
      }
    }
    if (st_code == 0 && arrays) {
      const int32_t top = std::max(maxl, 0);
      lev = static_cast<MipGraphLevels *>(
          zlvsys_malloc(A, sizeof(MipGraphLevels) + sizeof(int32_t) * (2 * size_t(nn) + size_t(top) + 2)));
      if (lev == nullptr) {
        st_code = 1001;
      } else {
        lev->level = reinterpret_cast<int32_t *>(lev + 1);
        lev->sorted = lev->level + nn;
        lev->starts = lev->sorted + nn;
        lev->max_level = top;
        std::memcpy(lev->level, level, sizeof(int32_t) * size_t(nn));
        for (int32_t v = 0; v < nn; ++v) lev->sorted[v] = v;
        sort_idx_by_int_asc(nn, lev->level, lev->sorted, detmt_env_clock(env));
        int32_t p = 0;
        while (p < nn && lev->level[lev->sorted[p]] < 0) ++p;
        const int32_t first = p;
        // Nodes of level l lie in sorted from starts[l] up to starts[l + 1], with isolated nodes
        // skipped in front. If node 3 is isolated in the example above, sorted is 3, 0, 1, 2 and
        // starts is 1, 2, 4. If no node has a level, both starts are 0.
        for (int32_t l = 0; l <= top; ++l) {
          lev->starts[l] = maxl < 0 ? 0 : p;
          while (p < nn && lev->level[lev->sorted[p]] == l) ++p;
        }
        lev->starts[top + 1] = maxl < 0 ? 0 : nn;
        (void)first;
      }
    } else if (st_code == 0 && !arrays) {
      // An empty or cyclic graph still gets a record, with null arrays and max_level -1, so
      // readers must test the level pointer before using it.
      lev = static_cast<MipGraphLevels *>(zlvsys_calloc(A, 1, sizeof(MipGraphLevels)));
      if (lev == nullptr)
        st_code = 1001;
      else
        lev->max_level = -1;
    }
    zlvsys_free(A, &level);
    zlvsys_free(A, &queue);
    detmt_charge(env, 2 * uint64_t(nn) + uint64_t(queued));
  }
  zlvsys_free(A, &buf);
  // None of the new pieces has been installed at this point, so they are freed here. Whatever code
  // a callee gave, the caller sees 1001.
  if (st_code != 0) {
    zlvgraph_free(env, &g);
    zlvsys_free_nonnull(A, ends);
    zlvsys_free_nonnull(A, ord);
    zlvsys_free_nonnull(A, lev);
    return 1001;
  }
  mipsoln_install_graph(env, st, g, ends, ord, lev);
  return 0;
}
