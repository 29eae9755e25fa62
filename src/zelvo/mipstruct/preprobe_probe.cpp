// Probe of one binary column, the coefficient strengthening under a probe,
// the deductions from both probes and the row compaction in magnitude
// order.
#include <cmath>

#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/preprobe.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Bounds at or beyond this magnitude count as infinite.
constexpr double kInf = 1e20;
// Temporary row states kept in row_count during a probe: too long, used up by propagation, and
// coefficient changed. They are negative so that the usual test for a positive count skips the
// row. preprobe_probe_column must replace them with real counts before it returns, or the rows
// would pass for removed ones.
constexpr int32_t kMarkExcluded = -30;
constexpr int32_t kMarkForcing = -20;
constexpr int32_t kMarkChanged = -10;

DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

// Without a type array every column is continuous. Other types than C and c get their implied
// bounds rounded to integers.
bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

// Activity of row r under the probe x = v from its stored activity.
void probe_activity(const PresolveState *ps, int32_t r, double a, int v, double *mn, double *mx) {
  // The stored activity must still have x free between 0 and 1. For 3x + y with y in [0, 2] it is
  // [0, 5]; x = 0 gives [0, 2] and x = 1 gives [3, 5]. A negative coefficient moves the opposite
  // ends.
  const RowActivity &act = ps->activity[r];
  double lo = act.min, hi = act.max;
  if (v == 0) {
    if (a > 0)
      hi -= a;
    else
      lo -= a;
  } else {
    if (a > 0)
      lo += a;
    else
      hi += a;
  }
  // The stored sums leave infinite contributions to the counters, so an end with a positive
  // counter is replaced by the infinite value.
  if (act.max_inf > 0) hi = kInf;
  if (act.min_inf > 0) lo = -kInf;
  *mn = lo;
  *mx = hi;
}

// Plain activity of row r over the current bounds (infinite contributions
// give the infinite value).
void plain_activity(const PresolveState *ps, int32_t r, double *mn, double *mx, DetClock *clock) {
  // Unlike probe_activity this reads the bound arrays, so during a probe it includes the bounds
  // implied so far.
  RowActivity act{0, 0, 0, 0};
  presub_row_activity(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + ps->row_start[r],
                      ps->row_value + ps->row_start[r], int32_t(ps->row_end[r] - ps->row_start[r]),
                      &act, clock);
  *mn = act.min_inf > 0 ? -kInf : act.min;
  *mx = act.max_inf > 0 ? kInf : act.max;
}

// State shared by the helpers of one probe. P is the least bound change and the least coefficient
// the indicator step accepts, shift the rounding allowance for integer columns, and eps the
// feasibility tolerance.
struct Probe {
  ZLVENV *env;
  PresolveState *ps;
  ProbeChangeList *lo;
  ProbeChangeList *up;
  double P, shift, eps;
  double *work;
  bool infeasible;
};

// The probe's bound changes go through set_upper and set_lower, so that the lists know what to
// restore. A direct write to the bound arrays would outlast the probe.
void set_upper(Probe &p, int32_t w, double value) { mipprobe_set_value(p.up, w, value); }
void set_lower(Probe &p, int32_t w, double value) { mipprobe_set_value(p.lo, w, value); }

// One side of row r for the indicator item bounding t: sigma 1 the <= side,
// -1 the >= side.
void indicator_side(Probe &p, int32_t r, int32_t t, double a, double sigma) {
  PresolveState *ps = p.ps;
  const RowActivity &act = ps->activity[r];
  // Minus the maximum activity is the minimum activity of the negated row, so sigma lets both
  // sides be handled as sigma * row <= sigma * rhs.
  double A = sigma > 0 ? act.min : -act.max;
  int32_t k = sigma > 0 ? act.min_inf : act.max_inf;
  const double alpha = sigma * a;
  if (alpha > 0) {
    // The stored activity contains t's bound from before the probe, so that contribution is
    // swapped for the current one. For t + 2w <= 10 with w in [0, 9] and t raised from 0 to 6, A
    // goes from 0 to 6, g is 4, and w <= 4 / 2 + 0 = 2.
    const double old = mipprobe_set_old_value(p.lo, t), cur = ps->lb[t];
    if (old <= -kInf) --k; else A -= alpha * old;
    if (cur <= -kInf) ++k; else A += alpha * cur;
  } else {
    const double old = mipprobe_set_old_value(p.up, t), cur = ps->ub[t];
    if (old >= kInf) --k; else A -= alpha * old;
    if (cur >= kInf) ++k; else A += alpha * cur;
  }
  // With two infinite contributions the row bounds no column.
  if (k > 1) return;
  double g = sigma * ps->rhs[r] - A;
  if (k == 0) {
    // A violation must exceed 1000 * P to prove infeasibility. A smaller one is set to zero slack
    // below, so noise yields at most the column's opposite bound.
    if (g < -1000.0 * p.P) {
      p.infeasible = true;
      return;
    }
    if (g < 1e-10) g = 0.0;
  }
  const int64_t b = ps->row_start[r], e = ps->row_end[r];
  detclock_charge(clock_of(p.env), uint64_t(e - b));
  for (int64_t q = b; q < e; ++q) {
    const int32_t w = ps->row_colidx[q];
    if (w == t || ps->col_count0[w] <= 0) continue;
    const double beta = sigma * ps->row_value[q];
    if (beta > p.P) {
      // A leaves out the one infinite contribution, so g bounds just the column that causes it;
      // for the others the rest of the row is still unbounded.
      if (k == 1 && ps->lb[w] > -kInf) continue;
      double bound = g / beta + (k == 0 ? ps->lb[w] : 0.0);
      // The shift keeps a computed 2.999999 at 3 instead of cutting it down to 2.
      if (!continuous(ps, w)) bound = std::floor(bound + p.shift);
      if (bound < ps->ub[w] - p.P) set_upper(p, w, bound);
    } else if (beta < -p.P) {
      if (k == 1 && ps->ub[w] < kInf) continue;
      double bound = g / beta + (k == 0 ? ps->ub[w] : 0.0);
      if (!continuous(ps, w)) bound = std::ceil(bound - p.shift);
      if (bound > ps->lb[w] + p.P) set_lower(p, w, bound);
    }
  }
}

// The indicator items x drives under x = v.
void indicator_bounds(Probe &p, int32_t x, int v, const ProbeIndicatorIndex *ind) {
  if (ind == nullptr || ind->start == nullptr) return;
  PresolveState *ps = p.ps;
  const auto *set = static_cast<const IndicatorSet *>(ps->ind_copy);
  // Items with state 1 act when x is 1, those with state -1 when x is 0.
  const int32_t want = v == 1 ? 1 : -1;
  for (int32_t q = ind->start[x]; q < ind->start[x + 1] && !p.infeasible; ++q) {
    const int32_t it = ind->item[q];
    if (set->state[it] != want) continue;
    const int32_t t = set->lincol[it];
    if (t < 0 || t >= ps->ncols || ps->col_count0[t] <= 0) continue;
    const char s = set->sense[it];
    const double c = set->rhs[it];
    if ((s == 'L' || s == 'E') && ps->ub[t] - p.P > c) set_upper(p, t, c);
    if ((s == 'G' || s == 'E') && c > ps->lb[t] + p.P) set_lower(p, t, c);
    const bool le = s == 'L' || s == 'E', ge = s == 'G' || s == 'E';
    for (int64_t k = ps->col_start[t]; k < ps->col_end[t] && !p.infeasible; ++k) {
      const int32_t r = ps->col_rowidx[k];
      const double a = ps->col_value[k];
      if (ps->row_count[r] <= 0 || std::fabs(a) < 1e-4 || std::fabs(a) > 1e6) continue;
      const char rs = ps->sense[r];
      // A side is examined only where the item's bound on t can raise its minimum activity: for <=
      // a larger lower bound with a > 0, or a smaller upper bound with a < 0. The >= side is the
      // mirror image, and an equality row may need both.
      if ((rs == 'L' || rs == 'E') && ((a > 0 && ge) || (a < 0 && le))) indicator_side(p, r, t, a, 1.0);
      if (p.infeasible) break;
      if ((rs == 'G' || rs == 'E') && ((a > 0 && le) || (a < 0 && ge))) indicator_side(p, r, t, a, -1.0);
    }
  }
}

// Propagation of one side of row r under the probe (slack g).
void propagate_side(Probe &p, int32_t r, int32_t x, double sigma, double g, bool recomputed) {
  PresolveState *ps = p.ps;
  const int64_t b = ps->row_start[r], e = ps->row_end[r];
  // No slack is left, so the columns must sit at the bounds that give the minimum activity: the
  // lower one for beta > 0, the upper one for beta < 0. The mark keeps the row out of the second
  // side's propagation and out of the strengthening.
  if (g < 1e-10) {
    ps->row_count[r] = kMarkForcing;
    for (int64_t q = b; q < e; ++q) {
      const int32_t w = ps->row_colidx[q];
      const double beta = sigma * ps->row_value[q];
      const double l = ps->lb[w], u = ps->ub[w];
      if (!(u > l) || std::fabs(beta) <= p.eps || std::fabs((u - l) * beta) <= p.eps) continue;
      if (beta > 0)
        set_upper(p, w, l);
      else
        set_lower(p, w, u);
    }
    *p.work += double(e - b);
    return;
  }
  int64_t walked = 0;
  for (int64_t q = b; q < e; ++q, ++walked) {
    const int32_t w = ps->row_colidx[q];
    if (w == x) continue;
    const double gamma = sigma * ps->row_value[q];
    const double lo0 = mipprobe_set_old_value(p.lo, w), up0 = mipprobe_set_old_value(p.up, w);
    // Once a column's whole range fits into the slack, it cannot be tightened, and neither can the
    // later, smaller ones. With slack 3 and contributions 5, 4 and 2 the walk ends at 2. The
    // widths from before the probe are used because the row was ordered by them; columns fixed
    // before the probe do not end the walk.
    if (std::fabs(gamma) < p.eps || (std::fabs((up0 - lo0) * gamma) < p.eps + g && up0 != lo0)) break;
    const double qv = g / gamma;
    if (gamma > 0) {
      // The base must be the bound that went into the activity: the current one after a
      // recomputation, otherwise the one from before the probe. Mixing them would count a bound
      // change twice.
      double U = (recomputed ? ps->lb[w] : lo0) + qv;
      const double cur = ps->ub[w];
      if (continuous(ps, w)) {
        // Setting U back to cur drops the deduction when the gain is rounding noise or the bound
        // too large to be useful.
        if (cur - U < (qv + 1) * 1e-10 || U > 1e10) U = cur;
      } else if (cur - U > p.shift) {
        // With slack 3, gamma 5 and a binary at lower bound 0, U is 0.6 and rounds down to 0.
        U = std::floor(U + p.shift);
        if (U > 2.1e9) U = cur;
      }
      if (U < cur) set_upper(p, w, U);
    } else {
      // qv is negative here, so the new lower bound is found by moving down from the upper one:
      // slack 1, gamma -4 and upper bound 1 give 0.75, which rounds up to 1.
      double U = (recomputed ? ps->ub[w] : up0) + qv;
      const double cur = ps->lb[w];
      if (continuous(ps, w)) {
        if (U - cur < (1 - qv) * 1e-10 || U < -1e10) U = cur;
      } else if (U - cur > p.shift) {
        U = std::ceil(U - p.shift);
        if (U < -2.1e9) U = cur;
      }
      if (U > cur) set_lower(p, w, U);
    }
  }
  *p.work += double(walked);
}

bool crossing(const PresolveState *ps, const ProbeChangeList *l, double u) {
  // Looks just at the columns this list recorded, so the caller has to test the lower and the
  // upper list.
  for (int32_t q = 0; q < l->count; ++q) {
    const int32_t j = l->indices[q];
    if (ps->lb[j] > ps->ub[j] + u) return true;
  }
  return false;
}

// Compacts and reorders every flagged row of column j; with refresh every
// live row of the column also gets its activity recomputed.
void tidy_rows_of(PresolveState *ps, int32_t j, const int32_t *row_flags, double *work, double factor,
                  bool refresh, DetClock *clock) {
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] <= 0) continue;
    // Done before the flag test, because rows outside the pass also need activities that match the
    // moved bounds.
    if (refresh) rowactivity_refresh(ps, r, clock);
    if (row_flags[r] == 0) continue;
    preprobe_compact_row(ps, r, clock);
    *work += factor * ps->row_count[r];
  }
}

}  // namespace

// Activities are not updated here; a caller that has changed values or bounds must refresh them
// itself. The insertion sort moves few entries when the row is nearly in order, as after a single
// change.
void preprobe_compact_row(PresolveState *ps, int32_t r, DetClock *clock) {
  const int64_t b = ps->row_start[r], e = ps->row_end[r];
  int64_t w = b;
  int32_t nonc = 0;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    if (ps->col_count0[j] <= 0 || a == 0.0) continue;
    ps->row_colidx[w] = j;
    ps->row_value[w] = a;
    if (!continuous(ps, j)) ++nonc;
    ++w;
  }
  ps->row_end[r] = w;
  ps->row_count[r] = int32_t(w - b);
  if (ps->row_int_count != nullptr) ps->row_int_count[r] = nonc;
  // Stable insertion sort by decreasing |(ub - lb) a|.
  for (int64_t k = b + 1; k < w; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    const double key = std::fabs((ps->ub[j] - ps->lb[j]) * a);
    int64_t q = k;
    while (q > b) {
      const int32_t pj = ps->row_colidx[q - 1];
      // The strict comparison stops at equal keys, which keeps the sort stable.
      if (!(std::fabs((ps->ub[pj] - ps->lb[pj]) * ps->row_value[q - 1]) < key)) break;
      ps->row_colidx[q] = pj;
      ps->row_value[q] = ps->row_value[q - 1];
      --q;
    }
    ps->row_colidx[q] = j;
    ps->row_value[q] = a;
  }
  detclock_charge(clock, 2 * uint64_t(e - b) + 2 * uint64_t(w - b));
}

void preprobe_strengthen_row(ZLVENV *env, PresolveState *ps, int32_t r, int64_t k, int v,
                             int *infeasible, double *work) {
  DetClock *clock = clock_of(env);
  const double eps = ps->feas_tol, u = 100.0 * eps;
  double pmin = 0, omax = 0;
  plain_activity(ps, r, &pmin, &omax, clock);
  const int64_t b = ps->row_start[r], e = ps->row_end[r];
  double R = 0, m1 = 1e75, m2 = 1e75;
  for (int64_t q = b; q < e; ++q) {
    const int32_t j = ps->row_colidx[q];
    if (ps->col_count0[j] <= 0 || ps->ub[j] - ps->lb[j] < 1e-10) continue;
    // A continuous column has no smallest step. With both steps at zero, the cases below that rely
    // on gaps between attainable activities cannot apply, and just the plain slack case remains.
    if (continuous(ps, j)) {
      m1 = m2 = 0;
      break;
    }
    const double a = std::fabs(ps->row_value[q]);
    R = std::fmax(R, a);
    if (a < m1) {
      // A general integer column can move by two units, so its own coefficient may also be the
      // second smallest step; a binary can move once.
      m2 = ps->ctype[j] == 'I' ? a : m1;
      m1 = a;
    } else {
      m2 = std::fmin(m2, a);
    }
  }
  // With no free column R is 0, which also brings the steps from 1e75 down to 0.
  const double s1 = std::fmin(R, m1), s2 = std::fmin(R, m2);
  *work += ps->row_count[r];
  const char sense = ps->sense[r];
  const double rhs = ps->rhs[r];
  if (((sense == 'L' || sense == 'E') && pmin > rhs + u) ||
      ((sense == 'G' || sense == 'E') && omax < rhs - u)) {
    *infeasible = 1;
    return;
  }
  // After an infeasible row the later rows are still tested but no longer edited. Equality rows
  // are tested for feasibility only.
  if (*infeasible != 0 || sense == 'E') return;
  double delta = 0;
  if (sense == 'L') {
    // delta is the gap between rhs and the largest activity that can satisfy the row. Either the
    // maximum fits, or just the maximum fails and one step s1 down fits, or one step up from the
    // minimum fits and two do not. With minimum 0, coefficients 4 and 5 and rhs 7, two steps give
    // 9, so 5 is the largest and delta is 2.
    if (omax < rhs - u)
      delta = rhs - omax;
    else if (omax > rhs + u && omax - s1 < rhs - u)
      delta = rhs - (omax - s1);
    else if (pmin + R < rhs - u && pmin + s1 + s2 > rhs + u)
      delta = rhs - pmin - R;
  } else {
    // The same three cases mirrored, measured from the smallest activity that can satisfy the row.
    if (pmin > rhs + u)
      delta = pmin - rhs;
    else if (pmin < rhs - u && pmin + s1 > rhs + u)
      delta = pmin + s1 - rhs;
    else if (omax - R > rhs + u && omax - s1 - s2 < rhs - u)
      delta = omax - R - rhs;
  }
  if (!(delta > 0)) return;
  double a = ps->col_value[k];
  const int32_t col = [&] {
    // The column of entry k: the one whose column range holds it.
    for (int64_t q = b; q < e; ++q) {
      const int32_t j = ps->row_colidx[q];
      if (k >= ps->col_start[j] && k < ps->col_end[j]) return j;
    }
    return int32_t(-1);
  }();
  if (col < 0) return;
  // The change takes up delta at x = v and leaves the condition at the other value as it was. At v
  // = 1, x + 2y <= 4 with y binary has delta 1 and becomes 2x + 2y <= 4. At v = 0, 5x + 2y <= 6
  // has delta 4 and becomes x + 2y <= 2, which at x = 1 still says 2y <= 1.
  if (sense == 'L') {
    if (v == 1) {
      a += delta;
    } else {
      a -= delta;
      ps->rhs[r] -= delta;
    }
  } else {
    if (v == 1) {
      a -= delta;
    } else {
      a += delta;
      ps->rhs[r] += delta;
    }
  }
  // What remains after near cancellation is made an exact zero, since the row compaction and the
  // column tidying drop exact zeros only.
  if (std::fabs(a / delta) < 1e-10 || std::fabs(a) < 1e-13) a = 0.0;
  // The matrix is stored by column and by row, so both copies of the coefficient must be changed.
  ps->col_value[k] = a;
  for (int64_t q = b; q < e; ++q)
    if (ps->row_colidx[q] == col) {
      ps->row_value[q] = a;
      break;
    }
  ++ps->coefs_modified;
  ps->row_count[r] = kMarkChanged;
  mippreso_track_change(ps, r, col);
}

int preprobe_probe_column(ZLVENV *env, PresolveState *ps, int32_t x, int v, ProbeChangeList *lo,
                          ProbeChangeList *up, const int32_t *row_flags, int32_t row_limit,
                          double *work, const ProbeIndicatorIndex *indicators) {
  DetClock *clock = clock_of(env);
  const double eps = ps->feas_tol;
  Probe p{env, ps, lo, up, std::fmax(1e-6, eps), std::fmax(1e-5, ps->int_tol), eps, work, false};
  const double u = 100.0 * eps;
  const int64_t cb = ps->col_start[x], ce = ps->col_end[x];

  // Quick test on the first (largest) entry of each row.
  bool any = false;
  // If the largest contribution of a row fits into its slack under x = v, no entry of that row can
  // be tightened. When this holds for all rows of x, the probe ends with nothing recorded, and the
  // strengthening is skipped too. The test relies on the magnitude order of the rows.
  for (int64_t k = cb; k < ce && !any; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] <= 0) continue;
    double mn, mx;
    probe_activity(ps, r, ps->col_value[k], v, &mn, &mx);
    const int32_t j1 = ps->row_colidx[ps->row_start[r]];
    const double e1 = std::fabs((ps->ub[j1] - ps->lb[j1]) * ps->row_value[ps->row_start[r]]);
    const char s = ps->sense[r];
    const double b = ps->rhs[r];
    if (((s == 'L' || s == 'E') && e1 > b + eps - mn) || ((s == 'G' || s == 'E') && e1 > mx - b + eps))
      any = true;
  }
  // The quick test is charged to the clock only: the work counter holds the
  // entries the probe itself visits.
  detclock_charge(clock, uint64_t(ce - cb));
  if (!any) return 0;

  if (v == 0)
    set_upper(p, x, 0.0);
  else
    set_lower(p, x, 1.0);
  indicator_bounds(p, x, v, indicators);

  if (!p.infeasible) {
    for (int64_t k = cb; k < ce; ++k) {
      const int32_t r = ps->col_rowidx[k];
      // The real length is overwritten here and later recovered from row_end - row_start, which
      // works because the rows are compacted.
      if (ps->row_count[r] > row_limit) ps->row_count[r] = kMarkExcluded;
    }
    // Each row starts from its stored activity, so bounds derived in one row normally do not feed
    // the next; this keeps the probe one level deep.
    for (int64_t k = cb; k < ce; ++k) {
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      const double a = ps->col_value[k];
      double mn, mx;
      probe_activity(ps, r, a, v, &mn, &mx);
      bool recomputed = false;
      // Taking a huge coefficient out of a sum can leave mostly rounding error. For a = 1e7 a
      // result below 1e-3 in magnitude triggers a fresh summation over the current bounds.
      if (std::fabs(a) > 1e6 && (std::fabs(mn / a) < 1e-10 || std::fabs(mx / a) < 1e-10)) {
        plain_activity(ps, r, &mn, &mx, clock);
        *work += ps->row_count[r];
        recomputed = true;
      }
      const char s = ps->sense[r];
      const double b = ps->rhs[r];
      if ((s == 'L' || s == 'E') && mn > -kInf && ps->row_count[r] >= 0)
        propagate_side(p, r, x, 1.0, b - mn, recomputed);
      // For an equality row the first side may have marked the row as forcing; its count is then
      // negative and this side is skipped.
      if ((s == 'G' || s == 'E') && mx < kInf && ps->row_count[r] >= 0)
        propagate_side(p, r, x, -1.0, mx - b, recomputed);
    }
    int verdict = 0;
    // Runs after all rows have propagated, so that the activities include every bound the probe
    // has implied.
    for (int64_t k = cb; k < ce; ++k) {
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      preprobe_strengthen_row(env, ps, r, k, v, &verdict, work);
    }
    if (verdict != 0) p.infeasible = true;
    if (!p.infeasible && (crossing(ps, lo, u) || crossing(ps, up, u))) p.infeasible = true;
  }

  // The bounds must be back before the steps below, since compaction orders by ub - lb and the
  // refreshed activities must describe the real problem. Afterwards old_values holds the values of
  // the probe, which preprobe_combine_probes reads.
  mipprobe_set_undo(lo, clock);
  mipprobe_set_undo(up, clock);

  for (int64_t k = cb; k < ce; ++k) {
    const int32_t r = ps->col_rowidx[k];
    const int32_t c = ps->row_count[r];
    if (c == kMarkChanged) {
      preprobe_compact_row(ps, r, clock);
      rowactivity_refresh(ps, r, clock);
      *work += 2.0 * ps->row_count[r];
    } else if (c == kMarkForcing || c == kMarkExcluded) {
      ps->row_count[r] = int32_t(ps->row_end[r] - ps->row_start[r]);
    }
  }

  // x cannot be v, so it is fixed at the other value, and its flagged rows are compacted to drop
  // its entries.
  if (p.infeasible) {
    int s = preutil_fix_column(env, ps, x, double(1 - v));
    if (s == 0) s = presolve_fix_column_at_bound(env, ps, x, v == 0 ? 1 : 0);
    if (s != 0) return s;
    tidy_rows_of(ps, x, row_flags, work, 2.0, false, clock);
    return 0;
  }

  // Column tidying: entries of removed rows and zeros go.
  int64_t w = cb;
  // Must follow the restoring of the row counts, or rows still carrying a mark would be dropped
  // from the column as if removed. If nothing is left, the count of 0 tells the caller to skip its
  // remaining steps for x.
  for (int64_t k = cb; k < ce; ++k) {
    if (ps->row_count[ps->col_rowidx[k]] <= 0 || ps->col_value[k] == 0.0) continue;
    ps->col_rowidx[w] = ps->col_rowidx[k];
    ps->col_value[w] = ps->col_value[k];
    ++w;
  }
  ps->col_end[x] = w;
  ps->col_count0[x] = int32_t(w - cb);
  ps->col_count[x] = int32_t(w - cb);
  detclock_charge(clock, 2 * uint64_t(ce - cb));
  return 0;
}

int preprobe_combine_probes(ZLVENV *env, PresolveState *ps, int32_t x, ProbeChangeList *lo,
                            ProbeChangeList *up, const int32_t *row_flags, int32_t *pos,
                            double *work, IndexQueue *queue) {
  DetClock *clock = clock_of(env);
  for (int side = 0; side < 2; ++side) {
    const bool lower = side == 0;
    const ProbeChangeList *A = lower ? &lo[0] : &up[0];
    const ProbeChangeList *B = lower ? &lo[1] : &up[1];
    // Clearing the columns of B before writing those of A finds the common columns in time
    // proportional to the two lists. Other entries of pos may be stale, which is harmless because
    // pos is read just for columns of B.
    for (int32_t q = 0; q < B->saved_count; ++q) pos[B->indices[q]] = -1;
    for (int32_t q = 0; q < A->saved_count; ++q) pos[A->indices[q]] = q;
    detclock_charge(clock, uint64_t(A->saved_count) + uint64_t(B->saved_count));
    for (int32_t q = 0; q < B->saved_count; ++q) {
      const int32_t c = B->indices[q];
      // A column fixed on the lower-bound side may meet the upper-bound
      // side again; fixing it twice would charge its rows and the
      // objective offset twice.
      if (c == x || pos[c] == -1 || ps->col_count0[c] <= 0) continue;
      const double va = A->old_values[pos[c]], vb = B->old_values[q];
      int s = 0;
      const bool binary = ps->ctype != nullptr && ps->ctype[c] == 'B';
      if (lower) {
        // Since x is 0 or 1, the weaker of the two implied bounds holds in any case: lower bounds
        // 3 and 5 give 3. A binary whose lower bound rises in both probes must be 1, and a bound
        // that meets the opposite one fixes the column.
        const double l = std::fmin(va, vb);
        if (binary || std::fabs(l - ps->ub[c]) <= 1e-10) {
          s = preutil_fix_column(env, ps, c, binary ? 1.0 : ps->ub[c]);
          if (s == 0) s = presolve_fix_column_at_bound(env, ps, c, 1);
        } else {
          s = presolve_tighten_column_bounds(env, ps, c, -1, 0, &ps->bounds_tightened, l, ps->ub[c]);
        }
      } else {
        // The mirror image: upper bounds 7 and 4 give 7, and a binary lowered in both probes is
        // fixed at 0.
        const double h = std::fmax(va, vb);
        if (binary || std::fabs(h - ps->lb[c]) <= 1e-10) {
          s = preutil_fix_column(env, ps, c, binary ? 0.0 : ps->lb[c]);
          if (s == 0) s = presolve_fix_column_at_bound(env, ps, c, 0);
        } else {
          s = presolve_tighten_column_bounds(env, ps, c, -1, 0, &ps->bounds_tightened, ps->lb[c], h);
        }
      }
      if (s != 0) return s;
      tidy_rows_of(ps, c, row_flags, work, 1.0, false, clock);
    }

    AggForest *forest = ps->agg_forest;
    // A column that already has a parent in the forest gets no new links; the loop still goes on
    // to the other bound side.
    if (forest == nullptr || x >= forest->size || forest->parent[x] >= 0) continue;
    // On the first round t is sought at its upper bound for x = 0 and at its lower bound for x =
    // 1, on the second the other way round. For t in [2, 5] the links are t = 5 - 3x and t = 2 +
    // 3x.
    const ProbeChangeList *H = lower ? &up[1] : &up[0];
    const ProbeChangeList *O = lower ? &lo[0] : &lo[1];
    for (int32_t k = 0; k < H->saved_count; ++k) pos[H->indices[k]] = -1;
    for (int32_t k = 0; k < O->saved_count; ++k) pos[O->indices[k]] = k;
    mipqueue_compact(queue, clock);
    detclock_charge(clock, uint64_t(H->saved_count) + uint64_t(O->saved_count));
    for (int32_t k = 0; k < H->saved_count; ++k) {
      const int32_t t = H->indices[k];
      if (t == x || pos[t] == -1 || ps->col_count0[t] <= 0) continue;
      // A link stays within one decomposition block.
      if (ps->benders_part != nullptr &&
          (t < ps->benders_part_len ? ps->benders_part[t] : -1) !=
              (x < ps->benders_part_len ? ps->benders_part[x] : -1))
        continue;
      const double ht = H->old_values[k], ot = O->old_values[pos[t]];
      // Read afresh, because the common bounds applied above may have narrowed t. The probes must
      // reach exactly these ends, up to 1e-10, or t would not be determined by x.
      const double l = ps->lb[t], u = ps->ub[t];
      if (!(std::fabs(ot - u) < 1e-10 && std::fabs(ht - l) < 1e-10)) continue;
      if (lower)
        mipdbagg_add_relation(env, forest, ps->ctype, t, x, ps->lb, l - u, u, ps->ub, nullptr, nullptr,
                              queue);
      else
        mipdbagg_add_relation(env, forest, ps->ctype, t, x, ps->lb, u - l, l, ps->ub, nullptr, nullptr,
                              queue);
    }
    // Bounds the forest moved: it writes the bound arrays only, so the
    // activities of those columns' rows are refreshed (stale activities
    // would mislead the later probes) and flagged rows compacted.
    while (queue->count > 0) {
      const int32_t j = mipqueue_pop(queue);
      tidy_rows_of(ps, j, row_flags, work, 1.0, true, clock);
    }
  }
  return 0;
}
