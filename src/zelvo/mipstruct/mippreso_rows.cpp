// Row passes of the mixed-integer presolve: bound strengthening from single
// rows (with extended-precision activities and an exact bound for the one
// continuous column of an integral row) and coefficient reduction on
// inequality rows.
#include <cmath>
#include <cstdio>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

namespace {

using prework::clock_of;
using ld = long double;

// Bounds of this magnitude or more count as infinite; the finite test is written fabs(x) < kInf,
// which a NaN also fails.
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52

// Finite bounds moved outward before they enter an activity.
inline double wide_lb(double l) { return l > 0 ? l * kDown : l * kUp; }
// The sign decides the factor: an upper bound of 4 is multiplied by kUp, one of -4 by kDown, and
// both move up. Zero stays zero.
inline double wide_ub(double u) { return u > 0 ? u * kUp : u * kDown; }

// Without a type array the problem has no integer columns, so a null ctype makes every column
// continuous.
inline bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

// Finite parts of row i's activity bounds over widened bounds.
void row_extremes(const PresolveState *ps, int32_t i, double *mn, double *mx, DetClock *clock) {
  // An infinite contribution is left out rather than counted, so the results are true activity
  // bounds only when the caller knows the matching infinite count is zero. Removed columns are not
  // tested for, so each stored entry of the row takes part.
  double lo = 0, hi = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k], l = ps->lb[j], u = ps->ub[j];
    const double bl = a > 0 ? l : u, bh = a > 0 ? u : l;
    if (std::fabs(bl) < kInf) lo += a * (a > 0 ? wide_lb(bl) : wide_ub(bl));
    if (std::fabs(bh) < kInf) hi += a * (a > 0 ? wide_ub(bh) : wide_lb(bh));
  }
  detclock_charge(clock, 2 * uint64_t(ps->row_end[i] - ps->row_start[i]));
  *mn = lo;
  *mx = hi;
}

bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return env != nullptr && ps->origin == 0 && zlvparams_int_or(env, 1043, 1) != 0;
}

// The fallback name is one-based, so column 0 becomes x1. It is written into buf, which must hold
// at least 32 bytes and outlive the returned pointer.
const char *column_name(const PresolveState *ps, int32_t j, char *buf) {
  if (ps->col_names != nullptr && ps->col_names[j] != nullptr) return ps->col_names[j];
  std::snprintf(buf, 32, "x%lld", static_cast<long long>(j) + 1);
  return buf;
}

// One row of the strengthening; *counter grows by the bounds changed.
int strengthen_row(ZLVENV *env, PresolveState *ps, int32_t i, bool extended_ok, int64_t *counter,
                   DetClock *clock) {
  const double b = ps->rhs[i];
  const char sense = ps->sense[i];
  // The compaction call comes before row_start and row_end are read, since the loops below treat
  // the range as settled.
  uint64_t work = preutil_compact_row(ps, i);
  const int64_t rb = ps->row_start[i], re = ps->row_end[i];
  const int32_t n = int32_t(re - rb);
  // Activities over finite contributions in double and extended precision,
  // and the integer part's activity over plain bounds.
  double dmin = 0, dmax = 0;
  ld xmin = 0, xmax = 0, lint = 0, uint_ = 0;
  int32_t ncont = 0, cont = -1, int_inf = 0;
  double h = 0;
  bool int_coefs = true;
  for (int64_t k = rb; k < re; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k], l = ps->lb[j], u = ps->ub[j];
    // bl is the bound that gives the smallest contribution, bh the largest. With a = -2 and bounds
    // [1, 3], bl is 3 and bh is 1, so the entry contributes between -6 and -2.
    const double bl = a > 0 ? l : u, bh = a > 0 ? u : l;
    if (std::fabs(bl) < kInf) {
      const double v = a > 0 ? wide_lb(bl) : wide_ub(bl);
      dmin += a * v;
      xmin += ld(a) * ld(v);
    }
    if (std::fabs(bh) < kInf) {
      const double v = a > 0 ? wide_ub(bh) : wide_lb(bh);
      dmax += a * v;
      xmax += ld(a) * ld(v);
    }
    // cont and h end up describing the last continuous column met, so they identify the row's
    // continuous column only when ncont is 1, which the integral test requires.
    if (continuous(ps, j)) {
      ++ncont;
      cont = j;
      h = a;
    } else {
      // These sums use the bounds as they stand, without widening, because the exact step must not
      // pick up the outward shift. One infinite integer bound on either end rules that step out
      // for both sides.
      if (std::fabs(bl) < kInf) lint += ld(a) * ld(bl); else ++int_inf;
      if (std::fabs(bh) < kInf) uint_ += ld(a) * ld(bh); else ++int_inf;
      if (std::fabs(a - std::round(a)) > 1e-13) int_coefs = false;
    }
  }
  work += 4 * uint64_t(n);
  RowActivity &act = ps->activity[i];
  // The finite parts are refreshed from this loop; the infinite counts are not recomputed here,
  // and side_ok and ninf below take them from the state.
  act.min = dmin;
  act.max = dmax;
  // With integral coefficients, right-hand side and integer-part activity, the numerator of the
  // continuous column's bound has no rounding worth guarding, so the bound can be set without a
  // margin.
  bool integral = !preutil_skips(ps->mask3, PRESKIP3_INTEGRAL_ROW_STEP) && n >= 2 && ncont == 1 &&
                  (!preutil_skips(ps->mask3, PRESKIP3_INTEGRAL_TWO_ONLY) || n == 2) && std::fabs(b - std::round(b)) <= 1e-13 &&
                  int_coefs && int_inf == 0;
  // Extended sums are used when the caller allows them, and for rows without a continuous column
  // in any case.
  const bool use_ext = !preutil_skips(ps->mask3, PRESKIP3_PLAIN_ACTIVITIES) && (extended_ok || ncont == 0);
  const ld amin = use_ext ? xmin : ld(dmin), amax = use_ext ? xmax : ld(dmax);
  // Side 0 reads the row as at most b and works from the minimum activity; side 1 reads it as at
  // least b and works from the maximum. An equality uses both. With two infinite contributions no
  // column could be bounded, hence the limit of one.
  const bool side_ok[2] = {sense != 'G' && act.min_inf <= 1, sense != 'L' && act.max_inf <= 1};
  // The slacks are taken once, before any bound moves, so later bounds in this call can be weaker
  // than possible but not wrong. Take x + y = 10 with x in [0, 20] and y in [0, 4]: side 0 gives x
  // <= 10, then side 1 has slack 14 and yields only 10 - 14 = -4. The next sweep has maximum 14
  // and slack 4 and finds x >= 6.
  const ld slack[2] = {ld(b) - amin, amax - ld(b)};
  const int32_t ninf[2] = {act.min_inf, act.max_inf};
  int handled[2] = {-1, -1};

  // Exact step: the continuous column's bound from the integer part alone.
  const double cont_l = cont >= 0 ? ps->lb[cont] : 0, cont_u = cont >= 0 ? ps->ub[cont] : 0;
  if (integral) {
    const double l = cont_l, u = cont_u;
    double nl = l, nu = u;
    for (int side = 0; side < 2; ++side) {
      if (!(side == 0 ? sense != 'G' : sense != 'L')) continue;
      // For 3x + 2y <= 12 with integer x in [2, 5], lint is 6 and q = (12 - 6) / 2 = 3, so y <= 3
      // exactly. The ordinary step would start from a widened lower bound of x and land slightly
      // above 3.
      const ld q = (ld(b) - (side == 0 ? lint : uint_)) / ld(h);
      const ld r = std::round(q);
      // A quotient that is not integral is not taken here; the side stays unhandled and the
      // ordinary step deals with the column.
      if (std::fabs(q - r) > 1e-13L) continue;
      const double rv = double(r);
      // Dividing by a negative h turns the inequality round, so side 0 then yields a lower bound
      // and side 1 an upper one.
      if ((side == 0) == (h > 0))
        nu = std::fmin(nu, rv);
      else
        nl = std::fmax(nl, rv);
      handled[side] = cont;
    }
    if (nl > l || nu < u) {
      const int s = presolve_tighten_column_bounds(env, ps, cont, i, 1, counter, nl, nu);
      if (s != 0) {
        detclock_charge(clock, work);
        return s;
      }
    }
  }

  // Ordinary step, side 0 over the row before side 1.
  for (int side = 0; side < 2; ++side) {
    // With one infinite contribution the slack covers only the other columns and may have any
    // sign, so its size is not tested. Otherwise a slack near zero or below gives no usable bound.
    if (!(side_ok[side] && (ninf[side] == 1 || slack[side] > 1e-10L))) continue;
    const ld s = slack[side];
    for (int64_t k = rb; k < re; ++k) {
      const int32_t j = ps->row_colidx[k];
      // The bounds are reread below for each column, while a column bounded by the exact step is
      // passed over on that side so that no rounded value competes with the exact one.
      if (ps->col_count0[j] <= 0 || j == handled[side]) continue;
      const double l = ps->lb[j], u = ps->ub[j];
      const bool linf = l <= -kInf, uinf = u >= kInf;
      work += 2;
      // Negating side 1 gives both sides the same form, a sum of c times x limited from above,
      // with s as the room over its minimum.
      const double c = (side == 0 ? 1.0 : -1.0) * ps->row_value[k];
      // When one contribution is infinite, the rest of the row can bound just the column that
      // causes it; for the others the room is unlimited.
      if (ninf[side] == 1 && !((c > 0 && linf) || (c < 0 && uinf))) continue;
      int st = 0;
      if (c > 1e-9) {
        // The column's own minimum contribution is given back before dividing: for 2x + 3y <= 12
        // with both at least 0, s is 12 and the bounds are 6 and 4. An infinite bound was never
        // part of the activity, so 0 is added for it. Coefficients within 1e-9 of zero are not
        // divided by.
        const double v = double(s / ld(c) + ld(linf ? 0.0 : l));
        if (v < u - 1e-10) st = presolve_tighten_column_bounds(env, ps, j, i, 0, counter, l, v);
      } else if (c < -1e-9) {
        const double v = double(s / ld(c) + ld(uinf ? 0.0 : u));
        if (v > l + 1e-10) st = presolve_tighten_column_bounds(env, ps, j, i, 0, counter, v, u);
      }
      if (st != 0) {
        detclock_charge(clock, work);
        return st;
      }
      // The single column with the infinite bound has been treated, so nothing further along the
      // row can gain.
      if (ninf[side] == 1) break;
    }
  }
  detclock_charge(clock, work);
  return 0;
}

}  // namespace

// Sweep 0 visits the changed rows, or all rows when there is no list; each later sweep revisits
// the rows that changed a bound in the one before, for at most ten sweeps. The borrowed buffer is
// handed back on the failure path as well.
int mippreso_strengthen_bounds(ZLVENV *env, ZLVLP *lp, TimerRecord *progress) {
  if (lp == nullptr || lp->presolve == nullptr) return 0;
  PresolveState *ps = lp->presolve;
  DetClock *clock = clock_of(env);
  int32_t *queue = nullptr;
  int status = preutil_borrow_work(env, ps, &queue);
  if (status != 0) {
    preutil_return_work(env, ps, &queue);
    return status;
  }
  const bool extended_ok = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0;
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, false, &list);
  // A negative count stands for no list, whereas zero is a real, empty list.
  const int32_t first = nlist >= 0 ? nlist : ps->nrows;
  int64_t changes = 0;
  int32_t queued = 0;
  for (int sweep = 0; sweep < 10 && status == 0; ++sweep) {
    const int32_t total = sweep == 0 ? first : queued;
    if (sweep > 0 && total == 0) break;
    int32_t next = 0;
    for (int32_t t = 0; t < total && status == 0; ++t) {
      const int32_t i = sweep == 0 ? (nlist >= 0 ? list[t] : t) : queue[t];
      if (ps->row_count[i] <= 0 || !(std::fabs(ps->rhs[i]) < kInf)) continue;
      const char sense = ps->sense[i];
      const RowActivity &act = ps->activity[i];
      if (!((sense != 'L' && act.max_inf <= 1) || (sense != 'G' && act.min_inf <= 1))) continue;
      const int64_t before = changes;
      status = strengthen_row(env, ps, i, extended_ok, &changes, clock);
      // The queue is refilled while it is being read. This works because each row adds at most one
      // entry after its own slot was read, so next never passes t.
      if (changes > before) queue[next++] = i;
    }
    queued = next;
  }
  // The changes are credited even when a row failed, since those made before the failure stay in
  // the state.
  ps->bounds_tightened += changes;
  const int p = preutil_presolve_progress(env, lp, progress);
  preutil_return_work(env, ps, &queue);
  // Tightening can make a column's bounds cross or meet, so they are checked before the pass ends.
  // A row or column failure takes precedence over the status from the progress call.
  if (status == 0 && changes > 0) status = mippreso_check_column_bounds(env, ps);
  if (status == 0) status = p;
  return status;
}

int mippreso_check_column_bounds(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, true, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->ncols;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t j = nlist >= 0 ? list[t] : t;
    if (ps->col_count0[j] <= 0) continue;
    const double l = ps->lb[j], u = ps->ub[j];
    // Bounds that cross by no more than feas_tol are tolerated and fall through to the fixing test
    // below, where their width is negative.
    if (l - u > ps->feas_tol) {
      if (messages_on(env, ps) && j < ps->orig_ncols_full) {
        char buf[32];
        message_printf(env, env_results_channel(env), "Bound infeasibility column '%.255s'.\n",
                       column_name(ps, j, buf));
      }
      return 1117;
    }
    if (u - l < 1e-10) {
      const double g = presolve_column_max_coef(ps, j, clock);
      const double w = u - l;
      // A continuous column must be narrow both in itself and in its largest effect on a row; for
      // an integer column either is enough. With width 5e-11 and largest coefficient 1 the effect
      // is 5e-11, so an integer column is fixed and a continuous one is kept.
      const bool fix = continuous(ps, j) ? (w < 1e-13 && g * w < 1e-10) : (w < 1e-13 || g * w < 1e-10);
      if (!fix) continue;
      int s = preutil_fix_column(env, ps, j, l);
      if (s == 0) s = presolve_fix_column_at_bound(env, ps, j, 0);
      if (s != 0) return s;
    }
  }
  detclock_charge(clock, 2 * uint64_t(total));
  return 0;
}

// ---- Coefficient reduction -------------------------------------------------------

namespace {

// Multipliers tried in order to scale a row to small integers.
constexpr double ifacs[4] = {1, 200, 378, 10000};

inline bool near_integer(double v) { return std::fabs(v - std::round(v)) <= 1e-13; }

// Writes the new value of entry k of row i into both copies.
void set_entry(PresolveState *ps, int32_t i, int64_t k, double value, int32_t *rebuild,
               DetClock *clock) {
  // The matrix is stored by rows and by columns, and both must agree. If the column side asks for
  // a rebuild through *rebuild, the caller does it once after the last row.
  ps->row_value[k] = value;
  mippreso_set_column_coefficient(ps, i, ps->row_colidx[k], rebuild, clock, value);
}

// One row of the coefficient reduction.
void reduce_row(PresolveState *ps, int32_t i, int32_t *rebuild, DetClock *clock) {
  const char sense = ps->sense[i];
  // sigma lets a G row be handled as a negated L row: sigma * a > 0 then selects the upper bound
  // as the one at the row's critical extreme for both senses.
  const double sigma = sense == 'L' ? 1.0 : -1.0;
  const RowActivity &act = ps->activity[i];
  if ((sense == 'L' ? act.max_inf : act.min_inf) != 0) return;
  // d is how far the row can overshoot its right-hand side. For binaries with 5x + 3y <= 6 the
  // maximum is 8 and d is 2; both coefficients exceed 2 and become 2, and the right-hand side
  // drops by 3 and 1 to 2, leaving 2x + 2y <= 2. The maximum falls by the same amount as the
  // right-hand side, so d holds while several entries change.
  const double d = sense == 'L' ? act.max - ps->rhs[i] : ps->rhs[i] - act.min;
  if (d <= 100 * ps->feas_tol) return;
  // Below level 2 only an integral d is accepted, to within 1e-10, so 2.5 ends the attempt.
  if (ps->coeff_reduce < 2 && d - std::floor(d + 1e-10) > 1e-10) return;
  uint64_t work = 0;
  bool compacted = false;
  bool done = false;
  // Exact path over a row of integer columns scaled to small integers.
  if (!preutil_skips(ps->mask3, PRESKIP3_EXACT_COEF_PATH) && ps->row_int_count != nullptr &&
      ps->row_count[i] == ps->row_int_count[i]) {
    work += preutil_compact_row(ps, i);
    compacted = true;
    const int64_t rb = ps->row_start[i], re = ps->row_end[i];
    // The cap shrinks with the row length so the int64 sums cannot overflow: for n entries each
    // product is under B squared, and the total stays below 2^50, which a double also holds
    // exactly. A row of 3 entries gets B = 8388608.
    const double B = double((int64_t(1) << 25) / (int64_t(re - rb) + 1));
    const double b = ps->rhs[i];
    bool cand[4];
    int64_t S[4] = {0, 0, 0, 0};
    bool any = false;
    for (int t = 0; t < 4; ++t) {
      const double mb = ifacs[t] * b;
      cand[t] = std::fabs(mb) < B && near_integer(mb);
      any = any || cand[t];
    }
    for (int64_t k = rb; k < re && any; ++k) {
      const int32_t j = ps->row_colidx[k];
      const double a = ps->row_value[k];
      const double beta = sigma * a > 0 ? ps->ub[j] : ps->lb[j];
      if (!(std::fabs(beta) < B) || !near_integer(beta)) {
        any = false;
        break;
      }
      // any is rebuilt for each entry and stays true while at least one multiplier still fits;
      // once none does, the loop ends and the double path takes over.
      any = false;
      for (int t = 0; t < 4; ++t) {
        if (!cand[t]) continue;
        const double ma = ifacs[t] * a;
        if (!(std::fabs(ma) < B) || !near_integer(ma)) {
          cand[t] = false;
          continue;
        }
        S[t] += int64_t(std::round(ma)) * int64_t(std::round(beta));
        any = true;
      }
    }
    work += 4 * uint64_t(re - rb);
    int pick = -1;
    for (int t = 0; t < 4 && any; ++t) {
      if (!cand[t]) continue;
      const int64_t mb = int64_t(std::round(ifacs[t] * b));
      // This is d in scaled integers. For 0.5x + 0.25y <= 0.6 on binaries, 1 fails and 200 gives
      // 100, 50 and 120, so S is 150 - 120 = 30 and both coefficients become 30 / 200 = 0.15.
      S[t] = sense == 'L' ? S[t] - mb : mb - S[t];
      if (pick < 0) pick = t;
    }
    // A slack of zero or less (stale activities) would zero or flip every
    // coefficient; such a row goes to the double path instead.
    if (pick >= 0 && S[pick] > 0) {
      done = true;
      const double m = ifacs[pick];
      const double Sd = double(S[pick]);
      double rhs = b;
      for (int64_t k = rb; k < re; ++k) {
        const int32_t j = ps->row_colidx[k];
        const double a = ps->row_value[k];
        const double P = std::round(m * a);
        if (!(std::fabs(P) > Sd + (1 + std::fabs(P)) * 1e-10)) continue;
        const double sg = P > 0 ? 1.0 : -1.0;
        const double beta = sigma * a > 0 ? ps->ub[j] : ps->lb[j];
        // With a critical bound of zero the right-hand side does not move. Otherwise its change is
        // counted too, so one entry can add 2 to coefs_modified.
        if (beta != 0) {
          rhs -= (P - sg * Sd) * beta / m;
          ++ps->coefs_modified;
        }
        ++ps->coefs_modified;
        set_entry(ps, i, k, sg * Sd / m, rebuild, clock);
      }
      ps->rhs[i] = rhs;
    }
  }
  // Double path with a relative guard, on binary and integer columns only.
  if (!done) {
    if (!compacted) work += preutil_compact_row(ps, i);
    double mn = 0, mx = 0;
    row_extremes(ps, i, &mn, &mx, clock);
    // The overshoot is computed afresh from the current bounds, because the stored activity that
    // passed the tests above may be out of date.
    const double dd = sigma * (sense == 'L' ? mx : mn) - sigma * ps->rhs[i];
    if (dd > 0) {  // as above: no coefficient is set to zero or flipped
      double rhs = ps->rhs[i];
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        const char t = ps->ctype != nullptr ? ps->ctype[j] : 'C';
        // Continuous columns contribute to dd but keep their coefficients: the reduction relies on
        // a column stepping by whole units away from its critical bound.
        if (t != 'B' && t != 'I') continue;
        const double a = ps->row_value[k];
        if (!(std::fabs(a) > dd + (1 + std::fabs(a)) * 1e-10)) continue;
        const double na = a > 0 ? dd : -dd;
        const double beta = sigma * a > 0 ? ps->ub[j] : ps->lb[j];
        if (beta != 0) {
          rhs -= (a - na) * beta;
          ++ps->coefs_modified;
        }
        ++ps->coefs_modified;
        set_entry(ps, i, k, na, rebuild, clock);
      }
      ps->rhs[i] = rhs;
      work += 3 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    }
  }
  // Coefficients and right-hand side may have changed, so the finite parts are redone. The
  // infinite counts still hold, as each new coefficient is nonzero and keeps its sign.
  double mn = 0, mx = 0;
  row_extremes(ps, i, &mn, &mx, clock);
  ps->activity[i].min = mn;
  ps->activity[i].max = mx;
  detclock_charge(clock, work);
}

}  // namespace

void mippreso_reduce_coefficients(PresolveState *ps, DetClock *clock) {
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, false, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->nrows;
  int32_t rebuild = 0;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t i = nlist >= 0 ? list[t] : t;
    if (ps->row_count[i] <= 0) continue;
    if (ps->row_int_count == nullptr || ps->row_int_count[i] <= 0) continue;
    // An equality is binding from both sides, so it has no loose side from which a coefficient
    // could be reduced.
    if (ps->sense[i] != 'L' && ps->sense[i] != 'G') continue;
    reduce_row(ps, i, &rebuild, clock);
  }
  // Rebuilding once here, after the last row, avoids repeating the work for each row that asked
  // for it.
  if (rebuild) preutil_rebuild_columns(ps, clock);
  detclock_charge(clock, uint64_t(total));
}
