/*
 * Measures how far a point is from meeting a node's integer, SOS, indicator and product
 * conditions, and computes the row residuals of a point. Integer tests all go through scan, which
 * picks the values to test and hands each fractional part to the caller's lambda. The plain count
 * skips its later tests once a violation is found, while the collecting function runs every test
 * that applies and leaves counts, sums and branching candidates in the worker context. Both read
 * integer columns from the problem's stored solution but the other conditions from the worker's x,
 * so the two must hold the same point.
 */
#include "zelvo/mip/mipinfeas.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipqbb.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kEps51 = 4.440892098500626e-16;  // 2^-51
// Smallest tolerance of the fractionality test. Branch bounds round the
// branching value with a 1e-10 shift, so a value within 1e-10 of an
// integer cannot be split by branching (one child keeps the LP point and
// the point at the integer is lost); under a smaller integrality tolerance
// such a value counts as integral.
constexpr double kMinFracTol = 1e-10;
constexpr double kBoundNoise = 1e-6;

// Calls frac(index, f) for each fractional column; returns their count.
// With point given, its values (user units, one per column of lp) are
// tested in place of lp's solution.
template <class F>
int32_t scan(ZLVENV *env, const ZLVLP *lp, const char *ctype, int bounds, double tol, F &&frac,
             const double *point = nullptr) {
  if (lp == nullptr || lp->lpdata == nullptr || ctype == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const double *cs = d->act_colscale;
  const double t = std::max(kMinFracTol, tol);
  int32_t count = 0;
  auto test = [&](int32_t j, double raw, int32_t index) {
    const char type = ctype[j];
    if (type != 'B' && type != 'I') return;
    const double s = cs != nullptr ? cs[j] : 1.0;
    double v = raw / s;
    if (!bounds) {
      // A value beyond a bound by no more than the LP's tolerance sits at
      // that bound: branching cannot move it, and an integrality tolerance
      // below that noise would leave the node with nothing to branch on.
      const double lo = d->lb[j] > -1e20 ? d->lb[j] / s : -1e20;
      const double up = d->ub[j] < 1e20 ? d->ub[j] / s : 1e20;
      if (v < lo && lo - v <= kBoundNoise) v = lo;
      else if (v > up && v - up <= kBoundNoise) v = up;
    }
    // Adding t before the floor lets one comparison cover both sides of an integer. With t = 1e-6,
    // 2.9999999 gives floor 3 and f = -1e-7, and 3.0000001 gives f = 1e-7, so both count as
    // integral; 2.4 gives f = 0.4.
    const double f = v - std::floor(v + t);
    if (f <= t) return;
    // Rounding error grows with the value, so large general integers get a relative allowance. At
    // t = 1e-10 it takes over above roughly |v| = 225000, where (|v| + 1) * 2^-51 exceeds t.
    if (type == 'I' && f <= (std::fabs(v) + 1.0) * kEps51) return;
    if (bounds) {
      const double lo = d->lb[j] > -1e20 ? d->lb[j] / s : -1e20;
      const double up = d->ub[j] < 1e20 ? d->ub[j] / s : 1e20;
      // With bounds set, a value outside its column's bounds is not counted, however fractional it
      // is.
      if (v < lo || v > up) return;
    }
    ++count;
    frac(index, f);
  };
  const SolutionRecord *r = lp->solution;
  if (point != nullptr) {
    // The point is multiplied by the column scale only because test divides it out again.
    for (int32_t j = 0; j < n; ++j) test(j, point[j] * (cs != nullptr ? cs[j] : 1.0), j);
    detmt_charge(env, 3 * uint64_t(n > 0 ? n : 0));
  } else if (ouris_has_simplex_solution(lp) && r->irow != nullptr && r->drow[1] != nullptr) {
    const int32_t *head = solution_head(r);
    const double *xb = solution_basicval(r);
    for (int32_t p = 0; p < m; ++p) {
      // Only basic columns are tested here, and head entries outside 0..n-1 are skipped. The index
      // handed on is the basis position p, whereas the other two branches hand on the column.
      const int32_t j = head[p];
      if (j >= 0 && j < n) test(j, xb[p], p);
    }
    detmt_charge(env, 4 * uint64_t(m > 0 ? m : 0));
  } else if (r != nullptr && r->x != nullptr) {
    for (int32_t j = 0; j < n; ++j) test(j, r->x[j], j);
    detmt_charge(env, 3 * uint64_t(n > 0 ? n : 0));
  }
  return count;
}

// Distance to the nearest integer, since f lies between the tolerance and 1: 0.75 contributes
// 0.25.
double part_sum(double f) { return f > 0.5 ? 1.0 - f : f; }

}  // namespace

int32_t mipbb_point_fractionals(ZLVENV *env, const ZLVLP *lp, const char *ctype, const double *x, double tol,
                                int32_t *count, double *sum) {
  double total = 0;
  const int32_t c =
      x != nullptr ? scan(env, lp, ctype, 0, tol, [&](int32_t, double f) { total += part_sum(f); }, x) : 0;
  if (count != nullptr) *count = c;
  if (sum != nullptr) *sum = total;
  return c;
}

int32_t mipbb_fractionals(ZLVENV *env, const ZLVLP *lp, const char *ctype, int bounds, int32_t *count,
                          double *sum, double tol, int32_t *index, double *value) {
  double total = 0;
  int32_t k = 0;
  const int32_t c = scan(env, lp, ctype, bounds, tol, [&](int32_t i, double f) {
    if (index != nullptr) {
      // No capacity is checked, so index, and value when given, need room for every fractional
      // entry. Without index, value is not written.
      index[k] = i;
      if (value != nullptr) value[k] = f;
    }
    ++k;
    total += part_sum(f);
  });
  if (count != nullptr) *count = c;
  if (sum != nullptr) *sum = total;
  return c;
}

void mipbb_count_intinfeas(ZLVENV *env, ZLVLP *lp, const MipRunContext *run, const char *ctype,
                           const SosData *sos, const IndicatorSet *ind, double tol, int bounds,
                           int32_t *count) {
  auto *w = run != nullptr ? static_cast<MipWorkerContext *>(run->worker) : nullptr;
  // Without a basis nothing is recomputed: the result is the worker's stored node_ninf, or 0
  // without a worker.
  if (!ouris_has_simplex_basis(lp) && !ouris_has_qp_basis(lp)) {
    *count = w != nullptr ? w->node_ninf : 0;
    return;
  }
  int32_t c = scan(env, lp, ctype, bounds, tol, [](int32_t, double) {});
  const double *x = w != nullptr ? w->x : nullptr;
  if (sos != nullptr && x != nullptr) {
    int32_t s = 0;
    mipbbsos_sosinfeas(lp, sos, x, bounds, &s, nullptr, tol);
    c += s;
  }
  // This test and the next run only while the count is still 0, so a positive result is not a
  // total: 3 fractional columns and 2 violated indicators give 3.
  if (c == 0 && x != nullptr && mipqload_has_data(lp)) {
    double psum = 0;
    c += mipqbb_count_violated(env, lp, x, &psum);
  }
  if (c == 0 && ind != nullptr && x != nullptr) {
    // w needs no null test because x is non-null only when a worker exists.
    if (w->typeints != nullptr && w->typework[0] != nullptr && w->indcols != nullptr)
      mipivar_link->mipivar_infeasibility(env, lp, ind, x, 0, w->ntypes, w->typeints, static_cast<double *>(w->typework[0]),
                            w->indcols, &c, nullptr);
    else
      mipivar_link->mipivar_count_violated(env, lp, ind, x, &c);
  }
  *count = c;
}

void mipbb_collect_intinfeas(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                             const SosData *sos, const IndicatorSet *ind, int bounds) {
  int32_t *cand = w->typeints;
  auto *vals = static_cast<double *>(w->typework[0]);
  // A missing candidate array makes the capacity 0; columns are then still counted and summed,
  // just not stored.
  const int32_t cap = cand != nullptr && vals != nullptr ? w->ntypes : 0;
  double sum = 0;
  int32_t k = 0;
  const int32_t c = scan(env, lp, ctype, bounds, w->int_tol, [&](int32_t i, double f) {
    if (k < cap) {
      cand[k] = i;
      vals[k] = f;
    }
    ++k;
    sum += part_sum(f);
  });
  w->zero52 = c;
  w->node_ninf = c;
  w->user54[0] = c;
  // Reset first, so that a skipped SOS or indicator test does not leave the previous node's count
  // behind.
  w->user54[1] = 0;
  w->zero56 = 0;
  const double *x = w->x;
  if (sos != nullptr && x != nullptr) {
    int32_t s = 0;
    double ssum = 0;
    mipbbsos_sosinfeas(lp, sos, x, bounds, &s, &ssum, w->int_tol);
    w->user54[1] = s;
    w->node_ninf += s;
    sum += ssum;
  }
  if (ind != nullptr && x != nullptr) {
    int32_t ic = 0;
    double isum = 0;
    // Indicator candidates are to follow the c integer ones, which is possible only if those all
    // fitted. On the count-only path isum stays 0, so node_suminf then has no indicator share.
    if (cap > 0 && w->indcols != nullptr && c <= cap)
      mipivar_link->mipivar_infeasibility(env, lp, ind, x, c, cap, cand, vals, w->indcols, &ic, &isum);
    else
      mipivar_link->mipivar_count_violated(env, lp, ind, x, &ic);  // no room for candidates: the count only
    w->zero56 = ic;
    w->node_ninf += ic;
    sum += isum;
  }
  // Product columns that differ from their products leave the node to
  // product branching.
  double psum = 0;
  if (x != nullptr && mipqload_has_data(lp)) w->node_ninf += mipqbb_count_violated(env, lp, x, &psum);
  w->user58 = psum;
  w->node_suminf = sum + psum;
}

// Despite the name, rows of sense E, G and L yield rhs minus activity, and R rows activity minus
// rhs. The caller owns *out, which comes from the environment's allocator; on failure it is null
// and the status is 1001.
int mip_rowactivity(ZLVENV *env, const ZLVLP *lp, const double *x, double **out) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  // Zeroed memory is required because the column loop accumulates into it. At least one entry is
  // requested, so a problem without rows still gets an array.
  auto *a = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(m > 0 ? m : 1), sizeof(double)));
  if (a == nullptr) {
    *out = nullptr;
    return 1001;
  }
  const double *cs = d->act_colscale, *rs = d->act_rowscale;
  uint64_t work = 3 * uint64_t(m) + 3 * uint64_t(n);
  for (int32_t j = 0; j < n; ++j) {
    const double v = cs != nullptr ? x[j] * cs[j] : x[j];
    if (v == 0.0) continue;
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    for (int64_t p = b; p < e; ++p) {
      const int32_t i = d->matind[p];
      if (i >= 0 && i < m) a[i] += d->matval[p] * v;
    }
    work += 3 * uint64_t(e - b);
  }
  for (int32_t i = 0; i < m; ++i) {
    // The sign of a satisfied row depends on its sense: with activity 7, an L row with rhs 10
    // gives 3, while a G row with rhs 4 gives -3.
    const char s = d->sense[i];
    if (s == 'E' || s == 'G' || s == 'L')
      a[i] = d->rhs[i] - a[i];
    else if (s == 'R')
      a[i] = a[i] - d->rhs[i];
    // The residual was formed from scaled matrix values and rhs, so the row scale is applied last,
    // to the difference as a whole.
    if (rs != nullptr) a[i] *= rs[i];
  }
  detmt_charge(env, work);
  *out = a;
  return 0;
}
