// Propagation kernels of linear rows and of single linear or quadratic
// constraints. In directed mode every smallest value is computed rounding
// toward -inf and every largest value toward +inf, so a derived bound is
// never tighter than the exact one; in factor mode products are moved
// outward by a relative 3e-14 instead.
#include "zelvo/presolve/zlvproprnd.h"

#include <cfenv>
#include <cmath>

#include "zelvo/runtime/detmt.h"

namespace {

// Bounds of magnitude 1e20 or more count as infinite; proprnd_row_propagate treats row limits as
// absent from 1e16 on.
constexpr double kInf = 1e20;
constexpr double kOut = 3e-14;

// Keeps the compiler from moving floating-point work across a change of
// the rounding direction: every operand and result passes through it.
inline double fp(double x) {
  asm volatile("" : "+x"(x));
  return x;
}
inline double mul(double a, double b) { return fp(fp(a) * fp(b)); }
inline double add(double a, double b) { return fp(fp(a) + fp(b)); }
inline double sub(double a, double b) { return fp(fp(a) - fp(b)); }
inline double dvd(double a, double b) { return fp(fp(a) / fp(b)); }

// Saves the caller's rounding direction and restores it on exit.
struct RoundSave {
  // Objects may nest: sqrt_up builds its own, and on return the direction set in propagate_terms
  // is in force again.
  int saved;
  RoundSave() : saved(std::fegetround()) {}
  ~RoundSave() { std::fesetround(saved); }
  void down() { std::fesetround(FE_DOWNWARD); }
  void up() { std::fesetround(FE_UPWARD); }
  // Returns to the saved direction while the object lives on, so that the propagate_round_ calls
  // run under the direction the caller had set.
  void caller() { std::fesetround(saved); }
};

bool directed(const PropagationContext *ctx) { return ctx->strict_inf != 0; }

// Infinity test of a bound; in factor mode with the outward factor.
bool is_neg_inf(const PropagationContext *ctx, double b) {
  // The factor also catches values a hair inside the limit: -1e20 * (1 - 1e-14) times 1 + 3e-14
  // lies below -1e20 and counts as infinite.
  return directed(ctx) ? b <= -kInf : b * (1 + kOut) <= -kInf;
}
bool is_pos_inf(const PropagationContext *ctx, double b) {
  return directed(ctx) ? b >= kInf : b * (1 + kOut) >= kInf;
}

// Product moved outward for a smallest (lo) or largest value.
inline double out_lo(double p) { return p >= 0 ? p * (1 - kOut) : p * (1 + kOut); }
inline double out_hi(double p) { return p >= 0 ? p * (1 + kOut) : p * (1 - kOut); }

// Valid only for a propagator that really is a linear row, so code that meets mixed kinds must
// test p->kind first.
LinearRowRecord *row_of(Propagator *p) { return reinterpret_cast<LinearRowRecord *>(p); }

void row_attach(PropagationContext *ctx, Propagator *p) {
  LinearRowRecord *r = row_of(p);
  for (int32_t k = 0; k < r->count; ++k) propagate_watch(ctx, &r->entries[k]);
}

// Two operations stay null. Bound changes reach a row through proprnd_column_changed, which
// updates its activity fields itself and calls lower_changed or upper_changed only for other
// kinds.
const GcPropagatorOps kRowOps = {row_attach, proprnd_row_activity, nullptr, nullptr,
                               proprnd_row_propagate};

}  // namespace

const GcPropagatorOps *proprnd_row_ops() { return &kRowOps; }

// Sums the smallest and largest value of each term; infinite contributions are counted in min_inf
// and max_inf instead of summed. For 2x - 3y with x in [0,4] and y in [1,5] the minimum is 0 - 15
// = -15, the maximum 8 - 3 = 5, and the swing, the largest |a|(u - l), is max(8, 12) = 12.
int proprnd_row_activity(Propagator *p, PropagationContext *ctx, DetClock *clock) {
  LinearRowRecord *r = row_of(p);
  const double *lb = ctx->lb, *ub = ctx->ub;
  // Crossed limits do not stop the computation: the activity fields are still filled in and the
  // status is returned at the end.
  int status = r->upper - r->lower < -ctx->feas_tol ? 1117 : 0;
  double mn = 0.0, mx = 0.0, swing = 0.0;
  int32_t ninf = 0, xinf = 0;
  if (directed(ctx)) {
    RoundSave rs;
    rs.down();
    for (int32_t k = 0; k < r->count; ++k) {
      const double a = r->entries[k].coef;
      const int32_t j = r->entries[k].col;
      const double l = lb[j], u = ub[j];
      if (l > -kInf) {
        if (a > 0) mn = add(mn, mul(a, l));
      } else if (a > 0) {
        ++ninf;
      } else {
        ++xinf;
      }
      if (u < kInf) {
        if (a <= 0) mn = add(mn, mul(a, u));
      } else if (a <= 0) {
        ++ninf;
      } else {
        ++xinf;
      }
      // |a| (u - l) rounded up, computed as -((-|a|)(l - u)) rounding down.
      const double sw = -mul(-std::fabs(a), -sub(l, u));
      // Infinite bounds enter with their stored values, so such a column gives a huge swing and
      // does not make the row look too narrow to propagate.
      if (sw > swing) swing = sw;
    }
    // The maximum needs upward rounding, so it gets a pass of its own; the infinite contributions
    // to it were already counted in the first pass.
    rs.up();
    for (int32_t k = 0; k < r->count; ++k) {
      const double a = r->entries[k].coef;
      const int32_t j = r->entries[k].col;
      if (a > 0) {
        if (ub[j] < kInf) mx = add(mx, mul(a, ub[j]));
      } else if (lb[j] > -kInf) {
        mx = add(mx, mul(a, lb[j]));
      }
    }
  } else {
    for (int32_t k = 0; k < r->count; ++k) {
      const double a = r->entries[k].coef;
      const int32_t j = r->entries[k].col;
      const double l = lb[j], u = ub[j];
      const bool lf = !is_neg_inf(ctx, l), uf = !is_pos_inf(ctx, u);
      if (a > 0) {
        if (lf) mn += out_lo(a * l); else ++ninf;
        if (uf) mx += out_hi(a * u); else ++xinf;
      } else {
        if (uf) mn += out_lo(a * u); else ++ninf;
        if (lf) mx += out_hi(a * l); else ++xinf;
      }
      const double sw = std::fabs(a) * (u - l);
      if (sw > swing) swing = sw;
    }
  }
  r->min_act = mn;
  r->max_act = mx;
  r->swing = swing;
  r->min_inf = ninf;
  r->max_inf = xinf;
  // With nothing infinite, mx - mn is the sum of |a|(u - l), which can fall below zero only if
  // some column has u < l. Status 1117 takes precedence.
  if (status == 0 && ninf == 0 && xinf == 0 && mx - mn < -ctx->feas_tol) status = 1;
  detclock_charge(clock, 3 * uint64_t(r->count) + 1);
  return status;
}

// Updates activities by the difference between the working bounds and the ref bounds last folded
// in, without rescanning the row. With a = 2 and a lower bound going from 1 to 3, min_act rises by
// (3 - 1) * 2 = 4. This counts on bounds moving inward: no branch handles a finite bound that
// becomes infinite.
int proprnd_column_changed(PropagationContext *ctx, int32_t j, DetClock *clock) {
  const double nl = ctx->lb[j], nu = ctx->ub[j];
  const double ol = ctx->ref_lb[j], ou = ctx->ref_ub[j];
  const bool dir = directed(ctx);
  uint64_t work = 0;
  int touched = 0;
  for (int side = 0; side < 2; ++side) {
    const bool lower = side == 0;
    const double nv = lower ? nl : nu, ov = lower ? ol : ou;
    // Equal values mean that this side is already folded, so a repeated call does not add the same
    // change twice.
    if (nv == ov) continue;
    const bool old_inf = lower ? is_neg_inf(ctx, ov) : is_pos_inf(ctx, ov);
    int side_touched = 0;
    for (WatchEntry *e = ctx->watch[j]; e != nullptr; e = e->link) {
      ++work;
      Propagator *p = ctx->props[e->prop];
      // Propagators passed over here no longer have their activity follow the bounds.
      if (p->marked || p->disabled) continue;
      ++side_touched;
      if (p->kind != PROP_KIND_ROW) {
        int s = lower ? (p->ops->lower_changed ? p->ops->lower_changed(p, ctx, e, j, nv, ov) : 0)
                      : (p->ops->upper_changed ? p->ops->upper_changed(p, ctx, e, j, nv, ov) : 0);
        if (s != 0) {
          detclock_charge(clock, work);
          return s;
        }
        propagate_queue(ctx, e->prop);
        continue;
      }
      LinearRowRecord *r = row_of(p);
      const double a = e->coef;
      // A lower bound moves the minimum of rows with a > 0 and the maximum
      // of rows with a <= 0; an upper bound the other way round.
      const bool on_min = lower ? a > 0 : a <= 0;
      if (dir) {
        // The object ends with this block, so the caller's direction is back before
        // propagate_queue runs.
        RoundSave rs;
        if (on_min) rs.down(); else rs.up();
        double &act = on_min ? r->min_act : r->max_act;
        int32_t &cnt = on_min ? r->min_inf : r->max_inf;
        if (!old_inf) {
          act = add(act, mul(sub(nv, ov), a));
        } else {
          // The term was counted, not summed, while its bound was infinite. It now leaves the
          // count and enters the sum with its whole product, not with a difference.
          --cnt;
          act = add(act, mul(a, nv));
        }
      } else {
        double &act = on_min ? r->min_act : r->max_act;
        int32_t &cnt = on_min ? r->min_inf : r->max_inf;
        if (!old_inf) {
          // An inward move raises the minimum or lowers the maximum; shrinking the step by 3e-14
          // leaves both on the outer side.
          act += (nv - ov) * a * (1 - kOut);
        } else {
          --cnt;
          act += on_min ? out_lo(a * nv) : out_hi(a * nv);
        }
      }
      propagate_queue(ctx, e->prop);
    }
    touched += side_touched;
    // A folded side is kept even when the other side's walk fails.
    if (lower) ctx->ref_lb[j] = nl; else ctx->ref_ub[j] = nu;
  }
  // Implied-free singleton: a column in one unmarked row whose bounds have
  // become tighter on both sides than they were when propagation started.
  const double il = ctx->init_lb[j], iu = ctx->init_ub[j];
  // A side that was infinite at the start passes without a comparison; a finite one must have
  // moved strictly inward.
  if (touched == 1 && ctx->fixed_marking && (il <= -kInf || il < nl) && (iu >= kInf || iu > nu)) {
    for (WatchEntry *e = ctx->watch[j]; e != nullptr; e = e->link) {
      Propagator *p = ctx->props[e->prop];
      if (p->kind == PROP_KIND_ROW && !p->marked && !p->disabled) {
        propagate_mark(ctx, e->prop);
        break;
      }
    }
  }
  detclock_charge(clock, 2 * work + 1);
  return 0;
}

namespace {

// Largest swing of a row over the bounds as they are now, rounded up.
double row_swing(const PropagationContext *ctx, const LinearRowRecord *r, bool dir) {
  double s = 0.0;
  for (int32_t k = 0; k < r->count; ++k) {
    const double a = r->entries[k].coef;
    // proprnd_row_propagate derives no bound from coefficients this small, so they must not widen
    // its screening value.
    if (std::fabs(a) <= 1e-10) continue;
    const int32_t j = r->entries[k].col;
    // No direction is set here: the caller must have switched to upward rounding for the result to
    // be an upper estimate.
    const double w = dir ? mul(std::fabs(a), sub(ctx->ub[j], ctx->lb[j]))
                         : std::fabs(a) * (ctx->ub[j] - ctx->lb[j]);
    if (w > s) s = w;
  }
  return s;
}

}  // namespace

// Bounds each column by what the others leave over. For 2x + 3y <= 12 with x, y >= 0 the minimum m
// is 0 and the slack 12, which gives x <= 6 and y <= 4. The activity fields must be current, as
// left by proprnd_row_activity and proprnd_column_changed.
int proprnd_row_propagate(Propagator *p, PropagationContext *ctx, int64_t index,
                          DetClock *clock) {
  LinearRowRecord *r = row_of(p);
  // With two infinite contributions, every column still has an infinite rest, so that side yields
  // nothing. If just one side is like this, it falls through both of its branches below.
  if (r->min_inf > 1 && r->max_inf > 1) return 0;
  const double L = r->lower, U = r->upper, m = r->min_act, M = r->max_act;
  const double eps = ctx->min_change;
  const bool dir = directed(ctx);
  const double *lb = ctx->lb, *ub = ctx->ub;
  uint64_t work = 0;
  RoundSave rs;
  // Upper side: U - m is what the columns may still add to the minimum.
  if (U < 1e16) {
    if (r->min_inf == 0) {
      double slack;
      if (dir) {
        rs.up();
        slack = sub(U, m);
        rs.caller();
      } else {
        slack = U - m;
      }
      // A column can tighten only if its |a|(u - l) exceeds the slack. With slack 12 and a largest
      // swing of 3 the loop could not improve a bound and is skipped. Factor mode also asks for a
      // small margin.
      const bool go = dir ? slack < r->swing : slack + 0.01 * eps < r->swing;
      if (go) {
        for (int32_t k = 0; k < r->count; ++k) {
          const double a = r->entries[k].coef;
          const int32_t j = r->entries[k].col;
          if (a > 1e-10) {
            double ubar;
            if (dir) {
              rs.up();
              // The divisor is positive, so rounding each step upward can only loosen the upper
              // bound.
              ubar = dvd(add(mul(a, lb[j]), slack), a);
              rs.caller();
            } else {
              ubar = (U - (m - a * lb[j])) / a;
            }
            if (ubar < ub[j]) propagate_round_upper(ctx, j, ubar);
          } else if (a < -1e-10) {
            double lbar;
            if (dir) {
              rs.up();
              // Dividing by a negative coefficient turns the order round: a numerator rounded up
              // gives a smaller quotient, which the downward division keeps low. For -2x <= 4 with
              // x <= 10, m is -20, the slack 24, num -20 + 24 = 4 and lbar -2.
              const double num = add(mul(a, ub[j]), slack);
              rs.down();
              lbar = dvd(num, a);
              rs.caller();
            } else {
              lbar = (U - (m - a * ub[j])) / a;
            }
            if (lbar > lb[j]) propagate_round_lower(ctx, j, lbar);
          }
        }
        if (dir) rs.up();
        // Bounds may have narrowed in the loop, and the lower side below screens with this fresh
        // value.
        r->swing = row_swing(ctx, r, dir);
        rs.caller();
        work += 3 * uint64_t(r->count);
      }
    } else if (r->min_inf == 1) {
      // Only the column that owns the infinite contribution can gain a bound. The minimum m
      // already leaves it out, so U - m is divided directly, and the search stops at that column.
      for (int32_t k = 0; k < r->count; ++k) {
        const double a = r->entries[k].coef;
        const int32_t j = r->entries[k].col;
        work += 3;
        if (a > 1e-10 && is_neg_inf(ctx, lb[j])) {
          double ubar;
          if (dir) {
            rs.up();
            ubar = dvd(sub(U, m), a);
            rs.caller();
          } else {
            ubar = (U - m) / a;
          }
          if (ubar < ub[j]) propagate_round_upper(ctx, j, ubar);
          break;
        }
        if (a < -1e-10 && is_pos_inf(ctx, ub[j])) {
          double lbar;
          if (dir) {
            rs.up();
            const double num = sub(U, m);
            rs.down();
            lbar = dvd(num, a);
            rs.caller();
          } else {
            lbar = (U - m) / a;
          }
          if (lbar > lb[j]) propagate_round_lower(ctx, j, lbar);
          break;
        }
      }
    }
  }
  // Lower side: M - L is what the columns may still take from the maximum.
  if (L > -1e16) {
    if (r->max_inf == 0) {
      // For 2x + 3y >= 20 with x <= 4 and y <= 5 the maximum is 23 and gap is -3, so x >= 4 - 3/2
      // = 2.5 and y >= 5 - 1 = 4.
      double gap;  // L - M, rounded down
      if (dir) {
        rs.down();
        gap = sub(L, M);
        rs.caller();
      } else {
        gap = L - M;
      }
      const bool go = dir ? -gap < r->swing : -gap + 0.01 * eps < r->swing;
      if (go) {
        for (int32_t k = 0; k < r->count; ++k) {
          const double a = r->entries[k].coef;
          const int32_t j = r->entries[k].col;
          if (a > 1e-10) {
            double lbar;
            if (dir) {
              rs.down();
              lbar = dvd(add(mul(a, ub[j]), gap), a);
              rs.caller();
            } else {
              lbar = (L - (M - a * ub[j])) / a;
            }
            if (lbar > lb[j]) propagate_round_lower(ctx, j, lbar);
          } else if (a < -1e-10) {
            double ubar;
            if (dir) {
              rs.down();
              // Rounded down because the negative divisor makes the quotient larger, as an upper
              // bound needs.
              const double num = add(mul(a, lb[j]), gap);
              rs.up();
              ubar = dvd(num, a);
              rs.caller();
            } else {
              ubar = (L - (M - a * lb[j])) / a;
            }
            if (ubar < ub[j]) propagate_round_upper(ctx, j, ubar);
          }
        }
        if (dir) rs.up();
        r->swing = row_swing(ctx, r, dir);
        rs.caller();
        work += 3 * uint64_t(r->count);
      }
    } else if (r->max_inf == 1) {
      // Mirror of the case min_inf == 1: M leaves out the one infinite contribution, and only its
      // column is bounded.
      for (int32_t k = 0; k < r->count; ++k) {
        const double a = r->entries[k].coef;
        const int32_t j = r->entries[k].col;
        work += 3;
        if (a > 1e-10 && is_pos_inf(ctx, ub[j])) {
          double lbar;
          if (dir) {
            rs.down();
            lbar = dvd(sub(L, M), a);
            rs.caller();
          } else {
            lbar = (L - M) / a;
          }
          if (lbar > lb[j]) propagate_round_lower(ctx, j, lbar);
          break;
        }
        if (a < -1e-10 && is_neg_inf(ctx, lb[j])) {
          double ubar;
          if (dir) {
            rs.down();
            const double num = sub(L, M);
            rs.up();
            ubar = dvd(num, a);
            rs.caller();
          } else {
            ubar = (L - M) / a;
          }
          if (ubar < ub[j]) propagate_round_upper(ctx, j, ubar);
          break;
        }
      }
    }
  }
  // Redundant, or (with the marking switch) fixed activity: set aside.
  const bool lower_implied = L <= -1e16 || (r->min_inf == 0 && L < m);
  const bool upper_implied = U >= 1e16 || (r->max_inf == 0 && M < U);
  // Both limits hold at every point within the bounds, as when 2x + 3y <= 12 has a maximum of 5.
  // The comparisons are strict, so a maximum equal to U does not count as redundant.
  if (lower_implied && upper_implied)
    propagate_mark(ctx, index);
  else if (ctx->fixed_marking && r->min_inf == 0 && r->max_inf == 0 && M - m <= ctx->feas_tol)
    propagate_mark(ctx, index);
  detclock_charge(clock, work + 1);
  return 0;
}

// ---- One linear or quadratic constraint ----------------------------------------

namespace {

// Square root rounded up, moved out by the relative factor.
double sqrt_up(double v) {
  RoundSave rs;
  rs.up();
  const double r = fp(std::sqrt(fp(v)));
  return mul(r, 1 + kOut);
}

}  // namespace

namespace {

// The body of the constraint propagator: `tol` is the slack of the
// crossed-column test, `dir` chooses directed rounding over the outward
// factors.
void propagate_terms(PropagationContext *ctx, int32_t ncols, const WatchEntry *cols, char sense,
                     int32_t lin_count, const int32_t *lin_ind, double rhs,
                     const double *lin_val, int32_t q_count, const int32_t *q_ind1,
                     const int32_t *q_ind2, const double *q_val, const double *lb,
                     const double *ub, double tol, bool dir, DetClock *clock) {
  int st = 0;
  // Work arrays indexed by column: W0 linear coefficient, W1 coefficient of the square, W2 and W3
  // the column's linear and quadratic share of S, W4 and W5 the ends of its bilinear coefficient.
  // They must be all zero on entry, because several are accumulated.
  double **W = propagate_qwork_arrays(ctx, &st);
  if (W == nullptr) return;
  double *W0 = W[0], *W1 = W[1], *W2 = W[2], *W3 = W[3], *W4 = W[4], *W5 = W[5];
  // Negating a >= constraint leaves a single form to handle, sum <= b. Any sense other than 'L' is
  // taken as >=.
  const double sg = sense == 'L' ? 1.0 : -1.0;
  const double b = sg * rhs;
  // Infinity tests of the chosen arithmetic.
  const auto is_neg_inf = [dir](const PropagationContext *, double v) {
    return dir ? v <= -kInf : v * (1 + kOut) <= -kInf;
  };
  const auto is_pos_inf = [dir](const PropagationContext *, double v) {
    return dir ? v >= kInf : v * (1 + kOut) >= kInf;
  };
  uint64_t work = 0;
  // Zeroes every entry this call may have written. Each exit after this point has to run it, or
  // the next constraint would start from stale sums.
  auto clear_all = [&]() {
    for (int32_t k = 0; k < lin_count; ++k) {
      const int32_t j = lin_ind[k];
      W0[j] = W1[j] = W2[j] = W3[j] = W4[j] = W5[j] = 0.0;
    }
    for (int32_t t = 0; t < q_count; ++t) {
      for (const int32_t j : {q_ind1[t], q_ind2[t]}) W0[j] = W1[j] = W2[j] = W3[j] = W4[j] = W5[j] = 0.0;
    }
    for (int32_t k = 0; k < ncols; ++k) {
      const int32_t j = cols[k].col;
      W0[j] = W1[j] = W2[j] = W3[j] = W4[j] = W5[j] = 0.0;
    }
    detclock_charge(clock, work + uint64_t(lin_count + q_count + ncols));
  };
  RoundSave rs;
  if (dir) rs.down();
  // S is the smallest value of the finite terms; N counts infinite linear terms, or is set to
  // 2100000000 when a product is unbounded.
  double S = 0.0;
  int64_t N = 0;
  // Linear terms.
  for (int32_t k = 0; k < lin_count; ++k) {
    const int32_t j = lin_ind[k];
    const double c = sg * lin_val[k];
    ++work;
    // Assigned, not added, so a column must occur at most once in lin_ind.
    W0[j] = c;
    if (ub[j] < lb[j] - tol) {
      rs.caller();
      clear_all();
      return;
    }
    if (c > 0 || c < 0) {
      const double bd = c > 0 ? lb[j] : ub[j];
      const bool inf = c > 0 ? is_neg_inf(ctx, bd) : is_pos_inf(ctx, bd);
      if (!inf) {
        const double v = dir ? mul(c, bd) : c * bd;
        W2[j] = v;
        S = dir ? add(S, v) : S + out_lo(v);
      } else {
        // Marks the column as the owner of an infinite term; such a term is never part of S.
        W2[j] = kInf;
        ++N;
      }
    }
  }
  // Quadratic terms.
  for (int32_t t = 0; t < q_count && N < 2100000000; ++t) {
    const int32_t i = q_ind1[t], k = q_ind2[t];
    const double q = sg * q_val[t];
    ++work;
    // Only nonnegative coefficients, after the sign change, are handled; a negative one ends the
    // call without any new bound.
    if (q < 0 || ub[k] < lb[k] - tol || (i != k && ub[i] < lb[i] - tol)) {
      rs.caller();
      clear_all();
      return;
    }
    if (i != k) {
      // Bilinear coefficient intervals of each partner.
      auto widen_lo = [&](double v) { return dir ? v : (v >= 0 ? v * (1 - kOut) : v * (1 + kOut)); };
      auto widen_hi = [&](double v) { return dir ? v : (v >= 0 ? v * (1 + kOut) : v * (1 - kOut)); };
      auto lo_end = [&](double &w, double bound) {
        if (w <= -kInf || is_neg_inf(ctx, bound) || is_pos_inf(ctx, bound)) w = -kInf;
        else w = dir ? add(w, mul(q, bound)) : w + q * widen_lo(bound);
      };
      // Switches upward for this one sum and then back, since the surrounding loop counts on
      // rounding down.
      auto hi_end = [&](double &w, double bound) {
        if (w >= kInf || is_pos_inf(ctx, bound) || is_neg_inf(ctx, bound)) {
          w = kInf;
        } else if (dir) {
          rs.up();
          w = add(w, mul(q, bound));
          rs.down();
        } else {
          w = w + q * widen_hi(bound);
        }
      };
      // A zero coefficient takes the partner's bounds the other way round.
      const bool swap = q == 0;
      // In q x_i x_k the factor q x_i acts as the coefficient of x_k. With q = 2 and x_i in [1,3]
      // it lies in [2,6], which goes into W4[k] and W5[k].
      lo_end(W4[k], swap ? ub[i] : lb[i]);
      lo_end(W4[i], swap ? ub[k] : lb[k]);
      hi_end(W5[k], swap ? lb[i] : ub[i]);
      hi_end(W5[i], swap ? lb[k] : ub[k]);
      const double lk = lb[k], uk = ub[k];
      // Checks that coefficient times x_k is bounded below: an infinite lower bound needs a
      // coefficient that is never positive, an infinite upper bound one that is never negative,
      // and an infinite coefficient end is allowed only where x_k cannot have the sign that makes
      // it harmful.
      const bool ok = (lk > -kInf || W5[k] <= 0) && (lk >= 0 || W5[k] < kInf) &&
                      (uk < kInf || W4[k] >= 0) && (uk <= 0 || W4[k] > -kInf);
      if (!ok) {
        // An unbounded product leaves no usable minimum. This N ends the loop and skips the column
        // stage, so only the cleanup remains.
        W3[i] = W3[k] = -kInf;
        N = 2100000000;
        break;
      }
      // q times each bound of x_i, rounded down, and (directed) rounded up
      // as well: a negative bound of x_k takes the upward one, so that the
      // product with it still rounds toward -inf.
      const bool li_inf = is_neg_inf(ctx, lb[i]), ui_inf = is_pos_inf(ctx, ub[i]);
      const double qli = li_inf ? -kInf : (dir ? mul(q, lb[i]) : q * lb[i]);
      const double qui = ui_inf ? kInf : (dir ? mul(q, ub[i]) : q * ub[i]);
      double qli_up = qli, qui_up = qui;
      if (dir) {
        rs.up();
        if (!li_inf) qli_up = mul(q, lb[i]);
        if (!ui_inf) qui_up = mul(q, ub[i]);
        rs.down();
      }
      // The minimum of a product over a box lies at a corner: x_k in [-1,2] and q x_i in [2,6]
      // give -2, -6, 4 and 12, so v = -6.
      double v = kInf;
      for (const double xk : {lk, uk}) {
        const double ql = xk < 0 ? qli_up : qli, qu = xk < 0 ? qui_up : qui;
        for (const double qx : {ql, qu}) {
          if (std::fabs(xk) >= kInf || std::fabs(qx) >= kInf) {
            // An infinite factor times zero contributes nothing; otherwise
            // the product's sign decides.
            const double pr = xk == 0 || qx == 0 ? 0.0 : ((xk > 0) == (qx > 0) ? kInf : -kInf);
            if (pr < v) v = pr;
            continue;
          }
          const double pr = dir ? mul(xk, qx) : out_lo(xk * qx);
          if (pr < v) v = pr;
        }
      }
      if (v > 0 && ((lk <= 0 && uk >= 0) || (lb[i] <= 0 && ub[i] >= 0))) v = 0;
      // Both partners record the whole product, but S receives it once. Each partner later takes
      // it out of S and uses its coefficient interval instead.
      W3[i] = dir ? add(W3[i], v) : W3[i] + v;
      W3[k] = dir ? add(W3[k], v) : W3[k] + v;
      S = dir ? add(S, v) : S + v;
    } else {
      W1[k] = q;
      // A square is smallest at the point nearest zero: q = 2 gives 18 on [3,5] and on [-5,-3],
      // and 0 on a range that contains zero.
      double v = 0.0;
      if (lb[k] > 0) v = dir ? mul(q, mul(lb[k], lb[k])) : out_lo(q * lb[k] * lb[k]);
      else if (ub[k] < 0) v = dir ? mul(q, mul(ub[k], ub[k])) : out_lo(q * ub[k] * ub[k]);
      W3[k] = dir ? add(W3[k], v) : W3[k] + v;
      S = dir ? add(S, v) : S + v;
    }
  }
  // Columns.
  if (N <= 1) {
    for (int32_t t = 0; t < ncols; ++t) {
      const int32_t j = cols[t].col;
      ++work;
      // With one infinite term, every other column has an unbounded rest; only the owner of that
      // term can be bounded.
      if (N == 1 && W2[j] != kInf) continue;
      const double c = W0[j], q = W1[j], am = W4[j], ap = W5[j];
      // Residual R = b - (S - W3 - W2), rounded up.
      double R;
      if (dir) {
        rs.down();
        // Takes out the recorded shares rather than recomputing them from the bounds, so bounds
        // tightened for earlier columns cannot put S and the shares out of step.
        double rest = sub(S, W3[j]);
        if (W2[j] != kInf) rest = sub(rest, W2[j]);
        rs.up();
        R = sub(b, rest);
      } else {
        double rest = S - W3[j];
        if (W2[j] != kInf) rest -= W2[j];
        R = b - rest;
      }
      double nub = kInf, nlb = -kInf;
      bool infeasible = false;
      auto up_div = [&](double x, double y) {
        if (!dir) return x / y;
        rs.up();
        return dvd(x, y);
      };
      auto dn_div = [&](double x, double y) {
        if (!dir) return x / y;
        rs.down();
        return dvd(x, y);
      };
      // Solves q x^2 + e x <= R for q > 0. With q = 1, e = 2 and R = 3, D is 16 and x lies in [-3,
      // 1]. A negative D means that no x satisfies it.
      auto roots = [&](double e) {
        double D;
        if (dir) {
          rs.up();
          D = add(mul(e, e), mul(4 * q, R));
        } else {
          D = e * e + 4 * q * R;
        }
        if (D < 0) {
          infeasible = true;
          return;
        }
        const double sq = dir ? sqrt_up(D) : std::sqrt(D);
        if (dir) rs.up();
        nub = up_div(dir ? add(-e, sq) : -e + sq, 2 * q);
        if (dir) rs.down();
        nlb = dn_div(dir ? sub(-e, sq) : -e - sq, 2 * q);
      };
      if (q == 0) {
        if (dir) rs.down();
        const double cm = dir ? add(c, am) : c + am;
        if (dir) rs.up();
        const double cp = dir ? add(c, ap) : c + ap;
        if (cm > 1e-10) {
          // Uses the coefficient that gives the weakest bound. For coefficients in [2,6], R = 12
          // gives x <= 12/2 = 6, while R = -12 gives x <= -12/6 = -2. An interval around zero
          // gives no bound.
          nub = up_div(R, R > 0 ? cm : cp);
        } else if (cp < -1e-10) {
          nlb = dn_div(R, R > 0 ? cp : cm);
        }
      } else if (am == 0 && ap == 0) {
        if (c == 0) {
          if (R < 0) {
            infeasible = true;
          } else {
            // Without a linear part the range is symmetric: 2x^2 <= 18 gives -3 <= x <= 3.
            const double r = dir ? sqrt_up(up_div(R, q)) : std::sqrt(R / q);
            nub = r;
            nlb = -r;
          }
        } else {
          roots(c);
        }
      } else if (lb[j] >= 0 && am > -kInf) {
        // For x >= 0 the smallest linear coefficient gives the widest range; for x <= 0, in the
        // next branch, it is the largest.
        roots(dir ? (rs.down(), add(c, am)) : c + am);
      } else if (ub[j] <= 0 && ap < kInf) {
        roots(dir ? (rs.up(), add(c, ap)) : c + ap);
      } else if (am > -kInf && ap < kInf) {
        // When x may take either sign, each end uses its own weakest coefficient and both share
        // the larger square. With q = 1, e1 = -2, e2 = 4 and R = 5, D is 16 + 20 = 36, so x lies
        // in [-5, 4].
        const double e1 = c + am, e2 = c + ap;
        const double big = std::fabs(e1) > std::fabs(e2) ? std::fabs(e1) : std::fabs(e2);
        double D;
        if (dir) {
          rs.up();
          D = add(mul(big, big), mul(4 * q, R));
        } else {
          D = big * big + 4 * q * R;
        }
        if (D < 0) {
          infeasible = true;
        } else {
          const double sq = dir ? sqrt_up(D) : std::sqrt(D);
          if (dir) rs.up();
          nub = up_div(dir ? add(-e1, sq) : -e1 + sq, 2 * q);
          if (dir) rs.down();
          nlb = dn_div(dir ? sub(-e2, sq) : -e2 - sq, 2 * q);
        }
      }
      rs.caller();
      // The requested bound lies one unit beyond the opposite one, or the pair becomes upper -1
      // and lower 1 for a free column. The remaining columns are not examined.
      if (infeasible) {
        // Hand the crossing to the engine through its bound operations.
        if (lb[j] > -kInf) {
          propagate_round_upper(ctx, j, lb[j] - 1);
        } else if (ub[j] >= kInf) {
          propagate_round_upper(ctx, j, -1);
          propagate_round_lower(ctx, j, 1);
        } else {
          propagate_round_lower(ctx, j, ub[j] + 1);
        }
        clear_all();
        return;
      }
      if (nub < ub[j]) propagate_round_upper(ctx, j, nub);
      if (nlb > lb[j]) propagate_round_lower(ctx, j, nlb);
      // A column listed again in cols now has zero coefficients and derives nothing a second time.
      W0[j] = W1[j] = W2[j] = W3[j] = W4[j] = W5[j] = 0.0;
      if (dir) rs.down();
    }
  }
  rs.caller();
  clear_all();
}

}  // namespace

// Takes the tolerance and the arithmetic mode from ctx; the unnamed last argument is not used.
void proprnd_constraint_propagate(PropagationContext *ctx, int32_t ncols,
                                  const WatchEntry *cols, char sense, int32_t lin_count,
                                  const int32_t *lin_ind, double rhs, const double *lin_val,
                                  int32_t q_count, const int32_t *q_ind1,
                                  const int32_t *q_ind2, const double *q_val,
                                  const double *lb, const double *ub, DetClock *clock,
                                  PropagationContext *) {
  propagate_terms(ctx, ncols, cols, sense, lin_count, lin_ind, rhs, lin_val, q_count, q_ind1,
                  q_ind2, q_val, lb, ub, ctx->feas_tol, directed(ctx), clock);
}

// Always runs with directed rounding and with the caller's tol in place of ctx->feas_tol. An 'E'
// row makes two complete passes, each reading ctx->lb and ctx->ub anew.
void proprnd_propagate_row(PropagationContext *ctx, int32_t nwatch, const WatchEntry *watch,
                           char sense, int32_t count, const int32_t *ind, const double *val,
                           double rhs, double tol, DetClock *clock) {
  if (ctx == nullptr || count <= 0) return;
  if (sense == 'E') {
    proprnd_propagate_row(ctx, nwatch, watch, 'G', count, ind, val, rhs, tol, clock);
    proprnd_propagate_row(ctx, nwatch, watch, 'L', count, ind, val, rhs, tol, clock);
    return;
  }
  // Needed because propagate_terms would treat any letter other than 'L' as >=.
  if (sense != 'L' && sense != 'G') return;
  propagate_terms(ctx, nwatch, watch, sense, count, ind, rhs, val, 0, nullptr, nullptr, nullptr,
                  ctx->lb, ctx->ub, tol, true, clock);
}
