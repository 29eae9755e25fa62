// Primal-dual predictor-corrector barrier on the normal equations.
//
// Variables: the n working columns and one slack per row (entry n+i; the
// slack of an 'E' row stays 0). A column may have a finite lower bound l
// (dual z) and a finite upper bound u (slack w, dual s); the homogeneous
// variants carry tau and kappa as well. Each Newton system is reduced to
// (A Theta A') dy = rhs_y and the rest of the direction follows from dy.
#include "zelvo/barrier/barpdpc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "zelvo/barrier/barcentr.h"
#include "zelvo/barrier/bardense.h"
#include "zelvo/barrier/bardirs.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/bariter.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barrat.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds at or beyond this size count as infinite: a lower bound is finite when l > -1e20 and an
// upper one when u < 1e20. The tests are strict, so a bound stored as exactly 1e20 gives no slack,
// no dual and no complementarity pair.
constexpr double kInf = 1e20;
// Sits just under 1e-5 and is compared with a strict less-than in barpdpc_loop, so a smallest
// residual of exactly 1e-5 does not count as reached.
constexpr double kBelow1e5 = 9.999999999999999e-6;

// V picks a work vector that covers columns and row slacks, with slack i at entry n+i. C picks a
// vector with one entry per column; those belong to the upper bounds and are touched only when bit
// 0 of boundflags is set.
inline double *V(BarrierWork *w, int k) { return w->vec[k]; }
inline double *C(BarrierWork *w, int k) { return w->colvec[k]; }

// Level 0 silences the messages guarded by disp, 1 is the default, and 2 adds the correction and
// refinement details.
int display_level(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1); }

// The text goes through a "%s" format, so a percent sign in it is printed as it stands.
void say(ZLVENV *env, const char *text) {
  message_printf(env, env_results_channel(env), "%s", text);
}

// The stop flag of the thread team alone (9034 when the team was aborted):
// read after the phases that can cut their work short on it, so that a
// half-built matrix or a point from it is never used. The tick and time
// limits are left to the polls of the iteration.
int team_stop(ZLVENV *env) { return par_team_aborted(env) ? 9034 : 0; }

// Dense columns carried as extra factor rows (kind 1) stay out of the row
// products; column cols[k] contributes entry m+k as v_j / theta_j.
bool extra_rows(const BarrierModel *model) {
  return model->dense != nullptr && model->dense->kind == 1 && model->dense->nextra > 0;
}

// Forms A*v for the rows. With carried dense columns, out must have room for m + nextra entries.
// The callers pass v already multiplied by theta, so dividing by theta gives back the plain
// right-hand side of that column: with theta 2 and v 6 the extra entry is 3.
void row_product(ZLVENV *env, BarrierModel *model, double *out, const double *v) {
  if (!extra_rows(model)) {
    barmatve_ax(env, model, out, v);
    return;
  }
  const DenseColumns *dc = model->dense;
  barmatve_ax_dir(env, model, out, v, dc->colmark);
  const int32_t m = model->problem->rows;
  const double *th = V(model->work, kVecTheta);
  for (int32_t k = 0; k < dc->nextra; ++k) out[m + k] = v[dc->extracols[k]] / th[dc->extracols[k]];
}

// The x-direction of each carried dense column is entry m+k of the solution.
void patch_dense(const BarrierModel *model, double *dx, const double *dy) {
  // Callers run this right after bardirs_primal_dir and with the same dy, because it overwrites
  // the carried columns' entries of the dx formed there.
  if (!extra_rows(model)) return;
  const DenseColumns *dc = model->dense;
  const int32_t m = model->problem->rows;
  for (int32_t k = 0; k < dc->nextra; ++k) dx[dc->extracols[k]] = dy[m + k];
}

// Right-hand side of the normal equations. The direction obeys A dx = rp and dx = Theta A' dy -
// rhs_x; putting the second into the first gives (A Theta A') dy = A rhs_x + rp. The extra dense
// entries come from row_product alone and have no residual added.
void rows_of(ZLVENV *env, BarrierModel *model, double *rhs_y, const double *rhs_x) {
  row_product(env, model, rhs_y, rhs_x);
  const double *rp = barwork_rp(model->work);
  for (int32_t i = 0; i < model->problem->rows; ++i) rhs_y[i] += rp[i];
}

// Theta of the columns and row slacks, with the free-column rule.
void compute_theta(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  double *th = V(model->work, kVecTheta);
  const int32_t n = bp->ncols, m = bp->rows;
  const double *x = it->x, *z = it->z, *l = bp->lb, *u = bp->ub, *q = bp->qobj;
  const double tau = it->tau;
  const bool lowers = (bp->boundflags & 2) != 0;
  // Theta is 1 / (q + z/(x - l) + s/w), multiplied out so that it takes one division. In the
  // iterate the upper slack is it->t and its dual is it->w, which is easy to read the wrong way
  // round. With x - l = 2, z = 4, slack 1, dual 3 and no q, the value is 2*1 / (4*1 + 3*2) = 0.2,
  // the same as 1 / (2 + 3).
  for (int32_t j = 0; j < n; ++j) {
    const bool fl = !lowers || l[j] > -kInf, fu = u[j] < kInf;
    const double xl = lowers ? x[j] - l[j] * tau : x[j];
    const double qq = q != nullptr ? double(bp->objsense) * q[j] : 0.0;
    if (fl && fu) {
      const double w = it->t[j], s = it->w[j];
      th[j] = xl * w / ((qq * xl + z[j]) * w + s * xl);
    } else if (fl) {
      th[j] = xl / (qq * xl + z[j]);
    } else if (fu) {
      th[j] = it->t[j] / (qq * it->t[j] + it->w[j]);
    } else {
      // Without bounds only the quadratic term is left. A zero here is a placeholder for a free
      // column without such a term: the block below replaces it for the columns in freecols, while
      // a held column, which is not in that list, stays at 0 and so out of the matrix.
      th[j] = q != nullptr && q[j] != 0.0 ? double(bp->objsense) / q[j] : 0.0;
    }
  }
  // The slack of an equality row is fixed at 0, so theta 0 keeps it from adding to the diagonal of
  // the normal matrix.
  for (int32_t i = 0; i < m; ++i) th[n + i] = bp->sense[i] == 'E' ? 0.0 : x[n + i] / z[n + i];
  // A free linear column has no bound term and its theta would be infinite. It gets a large finite
  // value instead, chosen from the thetas of the other columns and slacks so that it stands out
  // without swamping the factorization.
  if (bp->nfree > 0) {
    double tmax = 0.0, h = 0.0;
    int64_t c = 0;
    // Collects the largest theta, and over those of at least 1 the count and the sum of
    // reciprocals, from which the harmonic mean is formed below.
    auto take = [&](double t) {
      tmax = std::max(tmax, t);
      if (t >= 1.0) {
        ++c;
        h += 1.0 / t;
      }
    };
    for (int32_t j = 0; j < n; ++j)
      if ((!lowers || l[j] > -kInf) || u[j] < kInf) take(th[j]);
    for (int32_t i = 0; i < m; ++i)
      if (bp->sense[i] != 'E') take(th[n + i]);
    // Free columns with a quadratic term already have a finite theta and are passed over in both
    // loops. When the others are all zero, xmax becomes 1 to avoid a division by zero, and each of
    // them then gets 1e-6 * tf.
    double xmax = 0.0;
    for (int32_t k = 0; k < bp->nfree; ++k) {
      const int32_t j = bp->freecols[k];
      if (q != nullptr && q[j] != 0.0) continue;
      xmax = std::max(xmax, std::fabs(x[j]));
    }
    if (xmax == 0.0) xmax = 1.0;
    // This value stands when no theta reaches 1. Otherwise r is a million times the harmonic mean,
    // and tf is the geometric mean of r and the largest theta, or that largest theta when r
    // exceeds it. Thetas 1 and 1e10 give r = 2e6 and tf = sqrt(1e10 * 2e6), about 1.4e8; thetas 1
    // and 4 give r = 1.6e6, above the cap, and tf = 4.
    double tf = 1e8;
    if (c > 0) {
      const double tcap = std::min(tmax, 1e37), r = 1e6 / (h / double(c));
      tf = r <= tcap ? std::sqrt(tcap * r) : tcap;
    }
    for (int32_t k = 0; k < bp->nfree; ++k) {
      const int32_t j = bp->freecols[k];
      if (q != nullptr && q[j] != 0.0) continue;
      // The column's share of tf follows its size relative to the largest free column, with a
      // floor of 1e-6, so a free column at zero can still move.
      th[j] = (std::max(std::fabs(x[j]), 1e-6 * xmax) / xmax) * tf;
    }
  }
  detclock_charge(barinit_clock(env), uint64_t(3 * (n + m)));
}

// Number of correction passes per iteration.
int64_t correction_passes(ZLVENV *env, BarrierModel *model) {
  // The result counts the first corrector solve as a pass, which is why a user limit p becomes p +
  // 1 and a limit of 0 still leaves one pass. A negative value, the default, asks for the
  // automatic rule.
  const int64_t p = zlvparams_long_or(env, ZLV_PARAM_BARMAXCOR, -1);
  int64_t maxcorr;
  if (p >= 0) {
    maxcorr = p + 1;
  } else {
    const BarrierProblem *bp = model->problem;
    const SparseFactor *f = model->factor;
    // Weighs the cost of a factorization against that of one more solve with its products. The
    // dearer the factor is by comparison, the more passes pay off.
    const double ratio = f->flops / (2.0 * (double(f->lnz) + double(bp->nnz)) +
                                     30.0 * (double(bp->rows) + double(bp->ncols)));
    // With one thread base is 50, with four it is 140. A ratio of 200 on one thread gives 200/50 +
    // 3 = 7 passes; with an out-of-core factor the divisor is 500 and the result is 0 + 3 = 3. A
    // ratio under base gives one pass, and 21 is the ceiling.
    const double base = 30.0 * (bp->threads - 1) + 50.0;
    if (ratio < base) maxcorr = 1;
    else maxcorr = std::min<int64_t>(21, int64_t(ratio / (f->ooc ? 500.0 : base)) + 3);
  }
  if (display_level(env) >= 2)
    message_printf(env, env_results_channel(env), "Max number of central corrections is %lld\n",
                   static_cast<long long>(maxcorr - 1));
  return maxcorr;
}

// Second-order terms of the corrector from the predictor direction.
void second_order_terms(BarrierModel *model) {
  // Must run while dx, dz and the column duals' direction still hold the predictor, since the
  // first corrector solve overwrites them. Each term is the product the linearised complementarity
  // left out, divided by the distance to the bound: dx = -1, dz = 2 and x - l = 4 give cz = 0.5.
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *dx = V(w, kVecDx), *dz = V(w, kVecDz), *x = it->x, *l = bp->lb;
  double *cz = V(w, kVecCorrZ);
  // Only the homogeneous variants move tau, so dtau counts as 0 for algorithm 0 and the bounds
  // stay where they are.
  const double dtau = w->algorithm != 0 ? w->dtau : 0.0, tau = it->tau;
  for (int32_t j = 0; j < n; ++j) {
    if (bp->boundflags & 2)
      cz[j] = l[j] > -kInf ? -(dx[j] - l[j] * dtau) * dz[j] / (x[j] - l[j] * tau) : 0.0;
    else
      cz[j] = -dx[j] * dz[j] / x[j];
  }
  if (bp->boundflags & 1) {
    double *cs = C(w, kColCorrS);
    const double *ds = C(w, kColDs), *ru = C(w, kColRu);
    // The bracket is the change of the upper slack: what remains of the bound's residual after dx,
    // plus the shift of the bound itself as tau moves.
    for (int32_t j = 0; j < n; ++j)
      cs[j] = bp->ub[j] < kInf ? -ds[j] * ((ru[j] - dx[j]) + bp->ub[j] * dtau) / it->t[j] : 0.0;
  }
  for (int32_t i = 0; i < m; ++i)
    cz[n + i] = bp->sense[i] == 'E' ? 0.0 : -dx[n + i] * dz[n + i] / x[n + i];
}

// Shrinks the row, column and upper-bound residuals by one factor, for the variant that lets a
// step remove only the share 1 - sigma of them. The stored residuals are changed in place, so a
// right-hand side built from them has to be rebuilt afterwards.
void scale_residuals(BarrierModel *model, double f) {
  const BarrierProblem *bp = model->problem;
  BarrierWork *w = model->work;
  double *rp = barwork_rp(w), *rd = V(w, kVecRd);
  for (int32_t i = 0; i < bp->rows; ++i) rp[i] *= f;
  for (int32_t k = 0; k < bp->ncols + bp->rows; ++k) rd[k] *= f;
  if (bp->boundflags & 1) {
    double *ru = C(w, kColRu);
    for (int32_t j = 0; j < bp->ncols; ++j) ru[j] *= f;
  }
}

// Copies the direction set (directions, corrections, right-hand side, the
// tau and kappa steps and ratios) into its kept copy, or back from it.
void copy_kept_direction(const BarrierProblem *bp, BarrierWork *w, bool save) {
  const size_t N = size_t(bp->ncols + bp->rows) * sizeof(double), n = size_t(bp->ncols) * sizeof(double);
  // One lambda serves both ways: save copies current to kept, otherwise kept to current. A vector
  // added for one way is thus covered for the other too.
  auto copy = [save](double *cur, double *kept, size_t bytes) {
    std::memcpy(save ? kept : cur, save ? cur : kept, bytes);
  };
  auto value = [save](double &cur, double &kept) { (save ? kept : cur) = save ? cur : kept; };
  copy(V(w, kVecDx), V(w, kVecKeptDx), N);
  copy(barwork_dy(w), V(w, kVecKeptDy), size_t(bp->rows) * sizeof(double));
  copy(V(w, kVecDz), V(w, kVecKeptDz), N);
  copy(V(w, kVecCorrZ), V(w, kVecKeptCorrZ), N);
  if (bp->boundflags & 1) {
    copy(C(w, kColDs), C(w, kColKeptDs), n);
    copy(C(w, kColCorrS), C(w, kColKeptCorrS), n);
    copy(C(w, kColDw), C(w, kColKeptDw), n);
  }
  // The right-hand side is kept with the direction because refine_direction later rebuilds dx from
  // it; a dx from one pass and a right-hand side from another would not fit together.
  copy(V(w, kVecRhsX), V(w, kVecKeptRhsX), N);
  value(w->dtau, w->kept_dtau);
  value(w->ratio_p, w->kept_ratio_p);
  value(w->dkappa, w->kept_dkappa);
  value(w->ratio_d, w->kept_ratio_d);
}

// Brings back the pass recorded last by barpdpc_keep_direction with saving on; the kept copy must
// have been written in this iteration.
void restore_kept_direction(BarrierModel *model) { copy_kept_direction(model->problem, model->work, false); }

// The correction schedule of one iteration; returns 0 or a solve status.
int correction_schedule(ZLVENV *env, BarrierModel *model, int64_t maxcorr, double g,
                        int64_t pairs, int64_t itcnt, double *target_out) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const double P = double(pairs);
  // A ratio above 1 would mean a step beyond the full one, so both are capped before the trial
  // complementarity is worked out.
  double ap1 = std::min(1.0, w->ratio_p), ad1 = std::min(1.0, w->ratio_d);
  w->ratio_p = ap1;
  w->ratio_d = ad1;
  second_order_terms(model);
  // The complementarity the predictor step alone would leave. Compared with the present value g,
  // it tells how well the predictor does and hence how much centring is needed.
  const double gaff = bariter_trial_complementarity(model, clk, ap1, ad1);
  double target;
  // The plain variant's target per pair. With g = 100, 10 pairs and gaff = 20 it is (20/10) * (0.2
  // * 0.2) = 0.08. Once the average product is below 1 and the steps are not both full, g / P^2 is
  // used: g = 5 with 10 pairs gives 0.05.
  if (w->algorithm == 0) {
    if (pairs == 0) target = 0.0;
    else if (g / P >= 1.0 || (ap1 == 1.0 && ad1 == 1.0))
      target = g <= 0.0 ? 0.0 : (gaff / P) * (gaff / g) * (gaff / g);
    else target = g / (P * P);
    // For a linear objective with both sides feasible and full predictor steps there is nothing
    // left to centre, so the step may go straight to the end point.
    if (ap1 == 1.0 && ad1 == 1.0 && bp->qobj == nullptr && w->primreached && w->dualreached) target = 0.0;
  } else {
    // The homogeneous variants first choose a centring weight s from the reduction r, and then
    // spread g * s over the pairs plus one for tau and kappa. With r = 0.5 the square 0.25 is
    // above 0.01, so the cube 0.125 is used, cut to 0.1 for algorithm 2. With r = 0.05 the square
    // 0.0025 stays.
    const double r = g > 0.0 ? gaff / g : 0.0;
    double s;
    if (w->centering == 0) {
      s = r * r;
      if (s > 0.01) {
        s = r * r * r;
        if (w->algorithm == 2) s = std::min(0.1, std::max(1e-4, s));
      }
    } else {
      // Here the weight is also kept as sigma, because it fixes the share of the residuals that
      // the step removes. The bounds 1e-4 and 0.25 keep 1 - sigma at 0.75 or more, so the division
      // by it further down is harmless.
      s = g <= 0.0 ? 0.5 : std::min(r * r, 0.5) * r;
      s = std::min(0.25, std::max(1e-4, s));
      w->sigma = s;
    }
    target = g * s / (P + 1.0);
  }
  *target_out = target;
  // The predictor direction is still in the work vectors, and the caller has already recorded its
  // step lengths as pass 0, so it can be used as it is.
  if (target == 0.0 && ap1 >= 1.0 && ad1 >= 1.0) return 0;
  // The residuals change first, then the right-hand side is rebuilt from them, and only then are
  // the centring terms subtracted from it. In another order the terms would be lost or the old
  // residuals used.
  if (w->centering == 1) {
    scale_residuals(model, 1.0 - w->sigma);
    barpdpc_rhs_x(env, model, V(w, kVecRhsX));
  }
  barpdpc_add_centring(env, model, target);
  int st = barpdpc_corrector_solve(env, model, 1, target);
  if (st != 0) return st;
  double ap, ad;
  barrat_step_ratios(env, model, &ap, &ad);
  double q = barpdpc_step_quality(bp, it, ap, ad);
  // In the first ten iterations a corrector that scores less than half the predictor is taken as
  // aimed too high. It is solved once more with a smaller target, and the second result is used
  // without comparing it with the first.
  if (itcnt < 10 && q < 0.5 * w->best_quality && w->best_quality > 0.01) {
    if (w->centering == 0) {
      // The target drops by the same factor as the score, at most tenfold: scores 0.9 and 0.3
      // divide it by 3. A score of 0 makes the ratio infinite and so takes the tenfold cut.
      const double ratio = w->best_quality / q;
      const double t = ratio < 10.0 ? target / ratio : target / 10.0;
      // Only the centring part of the right-hand side depends on the target, and it does so
      // linearly. Applying the difference d is enough and leaves the second-order terms already in
      // there untouched.
      const double d = t - target;
      double *rhs = V(w, kVecRhsX);
      const double *th = V(w, kVecTheta), *x = it->x, *l = bp->lb, tau = it->tau;
      for (int32_t j = 0; j < n; ++j) {
        double v = l[j] > -kInf ? d / (x[j] - l[j] * tau) : 0.0;
        if (bp->ub[j] < kInf && it->t != nullptr) v -= d / it->t[j];
        rhs[j] -= v * th[j];
      }
      for (int32_t i = 0; i < m; ++i)
        if (bp->sense[i] != 'E') rhs[n + i] -= (d / x[n + i]) * th[n + i];
      if ((st = barpdpc_corrector_solve(env, model, 1, t)) != 0) return st;
      target = t;
    } else {
      // Sigma shrinks with the score, by no more than a factor of ten and not below 1e-4. With
      // sigma 0.2 and a score ratio of 0.3 it becomes 0.06, and the target falls to 0.3 of its
      // value.
      const double sp = std::min(0.25, std::max(1e-4, std::max(0.1, q / w->best_quality) * w->sigma));
      target = target * sp / w->sigma;
      // The residuals already carry the factor 1 - sigma, so they are multiplied by the quotient
      // of the new factor and the old one. Going from sigma 0.2 to 0.1 multiplies by 0.9/0.8 =
      // 1.125, and 0.8 * 1.125 is the wanted 0.9.
      scale_residuals(model, (1.0 - sp) / (1.0 - w->sigma));
      w->sigma = sp;
      barpdpc_rhs_x(env, model, V(w, kVecRhsX));
      barpdpc_add_centring(env, model, target);
      if ((st = barpdpc_corrector_solve(env, model, 1, target)) != 0) return st;
    }
    barrat_step_ratios(env, model, &ap, &ad);
    q = barpdpc_step_quality(bp, it, ap, ad);
    *target_out = target;
  }
  // The first corrector becomes the pass to beat whatever the predictor scored. Its vectors are
  // copied only if further passes may overwrite them.
  barpdpc_keep_direction(env, bp, w, 1, 1, maxcorr > 1 ? 1 : 0, ap, ad, q);
  // last is the pass whose direction sits in the work vectors; stall counts the passes that did
  // not raise the best score by at least two percent.
  int64_t last = 1, stall = 0;
  for (int64_t k = 2; k <= maxcorr; ++k) {
    int64_t vars = 0;
    // Works from the step lengths of the pass before, so ap and ad have to be those of the
    // direction now in the work vectors.
    barcentr_correct(env, model, &vars, target, ap, ad);
    // A correction that changed nothing leaves every input of the next one
    // as it was, so the later passes would repeat it: stop here rather than
    // spin up to a large user limit.
    if (vars == 0) break;
    if ((st = barpdpc_corrector_solve(env, model, k, target)) != 0) return st;
    last = k;
    barrat_step_ratios(env, model, &ap, &ad);
    q = barpdpc_step_quality(bp, it, ap, ad);
    if (q < 1.02 * w->best_quality) ++stall;
    // Near the optimum the box violations can sit at the rounding level of
    // the trial products: each correction then moves the corrector terms by
    // a few units in the last place and the solve gives the same steps
    // again, or the score stays at its cap. A pass that only ties the best
    // score is such a repeat and is not kept; the later passes would repeat
    // it until the stall count passes limit/5, which under a very large
    // limit never happens. End the passes there.
    const bool tie = q == w->best_quality;
    if (q > w->best_quality) barpdpc_keep_direction(env, bp, w, k, vars, 1, ap, ad, q);
    // Leaves when the score falls below a tenth of the best or stalls too often. The limit is an
    // integer division: with maxcorr = 7 it is 1, so the second stalled pass ends the loop.
    if (w->best_quality / 10.0 > q || stall > maxcorr / 5 || tie) break;
  }
  // The best pass need not be the last one solved. Its direction, right-hand side and tau values
  // have to be back in the work vectors before the refinement and the step read them.
  if (last != w->best_k) restore_kept_direction(model);
  if (display_level(env) >= 2 && maxcorr > 1)
    message_printf(env, env_results_channel(env),
                   "Iteration %lld did %lld central corrections %lld vars\n",
                   static_cast<long long>(itcnt), static_cast<long long>(std::max<int64_t>(0, w->best_k - 1)),
                   static_cast<long long>(w->best_vars));
  return 0;
}

// Refinement of both blocks of the direction's equations, for a problem
// with dense columns; same outcome codes as the row-block form.
int refine_two_blocks(ZLVENV *env, BarrierModel *model, double target, int32_t *code,
                      int64_t *passes) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows, N = bp->ncols + bp->rows;
  // The solution vector is longer than the row count when dense columns are carried as extra rows,
  // and those entries must be copied and corrected along with the others.
  const int32_t rows = model->factor->order > m ? model->factor->order : m;
  const bool homog = w->algorithm != 0;
  // Ten correction solves, or fifty when dense columns are rank-one factors:
  // near the optimum their product form can need twenty-odd passes that
  // still lower the residual steadily (a pass that does not ends the loop),
  // and a pass costs one solve against the many rank-one factors formed.
  const int64_t passcap = model->dense->nupd > 0 ? 50 : 10;
  // The stored direction already includes dtau times the tau direction. It is taken out here with
  // the opposite sign, because the equations checked below hold for the part without tau, and it
  // is put back at the end.
  if (homog) barpdpc_tau_update(model, clk, -w->dtau);
  double *dx = V(w, kVecDx), *dy = barwork_dy(w), *cdx = V(w, kVecCandDx), *cdy = V(w, kVecCandDy);
  double *ry = V(w, kVecRhsY), *tmp = V(w, kVecResidY), *rx = V(w, kVecTauRhsX);
  const double *th = V(w, kVecTheta), *rhs_x = V(w, kVecRhsX), *rp = barwork_rp(w);
  // With a quadratic objective the row target is absolute: relative to the
  // iterate's norm it lets a step leave the rows further off than an
  // optimum may in the problem's units, and the run then never ends optimal.
  const double t1 = bp->qobj != nullptr ? std::max(1e-8, it->priminf / 5.0)
                                        : std::max((it->pref + 1.0) * 1e-8 / 10.0, it->priminf / 5.0);
  // Both targets ask for a fifth of the present infeasibility but no more than 1e-9 relative to
  // the norm. A dual norm of 999 and an infeasibility of 1e-3 give max(1e-6, 2e-4) = 2e-4.
  const double t2 = std::max((it->dref1 + 1.0) * 1e-8 / 10.0, it->dualinf / 5.0);
  double orig = 0.0, best = 1e75;
  bool accepted = false;
  int64_t k = 0;
  // The first round measures the direction itself, later rounds the candidate. dx and dy are
  // replaced only by a candidate that measures better.
  const double *cx = dx, *cy = dy;
  *code = 0;
  for (;;) {
    // Leaves A*cx in ry and the transposed product with cy in tmp. Together they give the errors
    // of A dx = rp and of dx = Theta A' dy - rhs_x.
    barmatve_dense_update(env, model, ry, tmp, cx, cy);
    for (int32_t i = 0; i < m; ++i) ry[i] -= rp[i];
    for (int32_t q = 0; q < N; ++q) rx[q] = th[q] * tmp[q] - cx[q] - rhs_x[q];
    const double ny = barstart_norm1(ry, m, clk), nx = barstart_norm1(rx, N, clk);
    const double total = ny + nx;
    // A NaN would make the comparisons below false and let the loop go on, so it is caught first
    // and reported as numerical trouble.
    if (std::isnan(total)) {
      *code = 3;
      break;
    }
    if (k == 0) orig = total;
    // The candidate takes the direction's place only if it lowers the combined error, so the
    // refinement cannot leave a worse direction than it was given.
    if (k > 0 && total < best) {
      std::memcpy(dx, cdx, size_t(N) * sizeof(double));
      std::memcpy(dy, cdy, size_t(rows) * sizeof(double));
      accepted = true;
    }
    // A pass must gain more than 1e-10 to count as progress. Otherwise code 2 makes the caller
    // check the step and perhaps shorten it. The first round compares with 1e75 and so passes this
    // test.
    if (total > best - 1e-10) {
      *code = 2;
      break;
    }
    best = total;
    if (ny < t1 && nx < t2) break;
    // Solves the same system for the errors: (A Theta A') ey = A rx + ry and ex = Theta A' ey -
    // rx. Subtracting ex and ey from the direction would remove the errors entirely in exact
    // arithmetic.
    row_product(env, model, tmp, rx);
    for (int32_t i = 0; i < m; ++i) tmp[i] += ry[i];
    const int st = barengin_solve(env, model, tmp, tmp);
    if (st != 0) return st;
    bardirs_primal_dir(env, model, rx, ry, tmp);
    patch_dense(model, ry, tmp);
    for (int32_t q = 0; q < N; ++q) cdx[q] = dx[q] - ry[q];
    for (int32_t i = 0; i < rows; ++i) cdy[i] = dy[i] - tmp[i];
    cx = cdx;
    cy = cdy;
    ++k;
    // The candidate formed in the last allowed pass has not been measured, so it is dropped and
    // the best one accepted before it stands.
    if (k >= passcap) break;
  }
  // The dual directions follow from dx and dy, so they are rebuilt only if those changed. The
  // second-order terms go in unless the predictor, pass 0, was chosen.
  if (accepted) bardirs_dual_dirs(env, model, w->best_k != 0 ? 1 : 0, target);
  if (homog) {
    // The tau step reads the direction without its tau part, so it runs between the removal above
    // and the update that puts the part back, with the new dtau if there is one.
    if (accepted) barpdpc_tau_step(model, w->best_k, clk, target);
    barpdpc_tau_update(model, clk, w->dtau);
  }
  bardirs_upper_slack_dir(model, clk);
  if (display_level(env) >= 2)
    message_printf(env, env_results_channel(env),
                   "Refinement - orig %.2e, refined %.2e, target %.2e, %d iter\n", orig, best, t1 + t2,
                   int(k));
  *passes = k;
  return 0;
}

// Row-block refinement of the direction; returns 0 or a solve status and
// the outcome in *code (0 continue, 2 damped step, 3 numerical trouble).
int refine_direction(ZLVENV *env, BarrierModel *model, double target, double pinf_now,
                     int32_t *code, int64_t *passes) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t m = bp->rows, N = bp->ncols + bp->rows;
  *code = 0;
  *passes = 0;
  // Dense columns kept out of the normal matrix lose accuracy in the row
  // block alone, with a quadratic objective as without one.
  if (model->dense != nullptr) return refine_two_blocks(env, model, target, code, passes);
  // Refinement costs extra solves, so it runs only when the pivots spread widely both in absolute
  // terms and against the present infeasibility, when numerical emphasis is asked for, or when
  // free columns with their artificial theta are present.
  const bool run = (model->factor->pivratio > 1e10 && model->factor->pivratio > pinf_now * 1e16 / 5) ||
                   zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 || bp->nfree > 0;
  if (!run) return 0;
  const bool homog = w->algorithm != 0;
  // Takes the tau part out of the direction, as the row equations A dx = rp are those of the part
  // without it; the matching update is near the end.
  if (homog) barpdpc_tau_update(model, clk, -w->dtau);
  double *dx = V(w, kVecDx), *dy = barwork_dy(w), *cdx = V(w, kVecCandDx), *cdy = V(w, kVecCandDy);
  double *r = V(w, kVecRhsY), *rp = barwork_rp(w);
  // The solution carries one entry per dense column kept as an extra factor
  // row; the candidate's entries there give its dense columns' directions.
  const int32_t rows = model->factor->order > m ? model->factor->order : m;
  const double t = std::max(1e-8, std::max((it->pref + 1.0) * 1e-8 / 10.0, pinf_now / 5.0));
  double orig = 0.0, best = 1e75, prev = 1e75;
  bool accepted = false;
  int64_t k = 0;
  const double *cur = dx;
  int st = 0;
  for (;;) {
    barmatve_ax(env, model, r, cur);
    // r becomes the error of the rows, A*cur - rp. This form corrects dy alone and rebuilds dx
    // from it, so the equation linking dx and dy needs no measuring.
    for (int32_t i = 0; i < m; ++i) r[i] -= rp[i];
    for (int32_t i = m; i < model->factor->order; ++i) r[i] = 0.0;
    const double res = barstart_norm1(r, m, clk);
    best = std::min(best, res);
    if (k == 0) orig = res;
    // A candidate with a smaller error replaces dy, and dx is rebuilt from it once after the loop.
    if (k > 0 && res < prev) {
      std::memcpy(dy, cdy, size_t(rows) * sizeof(double));
      accepted = true;
      if (res < t) break;
    }
    // Ends with code 0 when the direction met the target from the start, or when a pass did not
    // help but its error is within the target anyway. In the second case the candidate is not
    // taken.
    if ((k == 0 || res >= prev) && res < t) break;
    if (res >= prev) {
      *code = 2;
      break;
    }
    // An error a thousand times the size of the direction itself cannot be repaired by further
    // passes, so the iteration is told to stop.
    if (model->dense == nullptr && res / (barstart_norm1(cur, N, clk) + 1.0) > 1000.0) {
      *code = 3;
      break;
    }
    prev = res;
    if ((st = barengin_solve(env, model, r, r)) != 0) return st;
    // The first correction starts from dy and the later ones from the last candidate, which at
    // this point has measured better than what came before it.
    const double *base = k == 0 ? dy : cdy;
    for (int32_t i = 0; i < rows; ++i) cdy[i] = base[i] - r[i];
    bardirs_primal_dir(env, model, V(w, kVecRhsX), cdx, cdy);
    patch_dense(model, cdx, cdy);
    cur = cdx;
    ++k;
    // At most ten solves; the candidate from the tenth is not measured and therefore not used.
    if (k > 9) break;
  }
  if (accepted) {
    bardirs_primal_dir(env, model, V(w, kVecRhsX), dx, dy);
    patch_dense(model, dx, dy);
    bardirs_dual_dirs(env, model, w->best_k != 0 ? 1 : 0, target);
  }
  if (homog) {
    if (accepted) barpdpc_tau_step(model, w->best_k, clk, target);
    barpdpc_tau_update(model, clk, w->dtau);
  }
  bardirs_upper_slack_dir(model, clk);
  if (display_level(env) >= 2)
    message_printf(env, env_results_channel(env),
                   "Refinement - orig %.2e, refined %.2e, target %.2e, %d iter\n", orig, best, t,
                   int(k));
  *passes = k;
  return 0;
}

// Final clean-up when a side missed its threshold: columns onto their
// bounds, residuals absorbed into slacks and duals where the signs allow.
void final_cleanup(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  // The residuals have to be those of the final point before any of them is moved into a slack or
  // a dual.
  barpdpc_residuals(env, model);
  bariter_snap_to_bounds(env, model);
  double *rp = barwork_rp(w), *rd = V(w, kVecRd), *x = it->x, *z = it->z, *y = it->y;
  // In an 'L' row the slack adds to the activity, so the residual is added to it; in a 'G' row it
  // is subtracted. A slack may not go negative and what does not fit stays as residual. An 'L'
  // slack of 1 with residual -3 becomes 0 with residual -2, and a 'G' slack of 1 with residual 3
  // becomes 0 with residual 2.
  for (int32_t i = 0; i < m; ++i) {
    const char s = bp->sense[i];
    if (s == 'L') {
      const double v = x[n + i] + rp[i];
      if (v > 0.0) {
        x[n + i] = v;
        rp[i] = 0.0;
      } else {
        x[n + i] = 0.0;
        rp[i] = v;
      }
    } else if (s == 'G') {
      const double d = x[n + i] - rp[i];
      x[n + i] = std::max(d, 0.0);
      rp[i] = d > 0.0 ? 0.0 : -d;
    } else {
      x[n + i] = 0.0;
    }
  }
  const bool uppers = (bp->boundflags & 1) != 0;
  double *ru = uppers ? C(w, kColRu) : nullptr;
  for (int32_t j = 0; j < n; ++j) {
    if (uppers && bp->ub[j] < kInf) {
      // The upper slack is recomputed from x. When x lies past its bound the slack is 0 and the
      // overshoot, a negative number, becomes the bound's residual.
      const double v = bp->ub[j] * it->tau;
      if (v < x[j]) {
        it->t[j] = 0.0;
        ru[j] = v - x[j];
      } else {
        ru[j] = 0.0;
        it->t[j] = v - x[j];
      }
    }
    const bool fl = bp->lb[j] > -kInf, fu = uppers && bp->ub[j] < kInf;
    // The reduced cost with both duals taken out. A positive value can be carried by the
    // lower-bound dual and a negative one by the upper-bound dual. If the matching bound is not
    // finite it remains as dual residual. With z = 1, rd = 0.5 and an upper dual of 2 the sum is
    // -0.5, and a finite upper bound takes it as a dual of 0.5.
    const double t = z[j] + rd[j] - (uppers ? it->w[j] : 0.0);
    if (t > 0.0) {
      if (fl) {
        z[j] = t;
        rd[j] = 0.0;
      } else {
        z[j] = 0.0;
        rd[j] = t;
      }
      if (uppers) it->w[j] = 0.0;
    } else if (fu) {
      it->w[j] = -t;
      z[j] = 0.0;
      rd[j] = 0.0;
    } else {
      z[j] = 0.0;
      rd[j] = t;
      if (uppers) it->w[j] = 0.0;
    }
  }
  // The slack of an 'L' row enters with coefficient 1 and that of a 'G' row with -1, which fixes
  // its dual as -y or y and leaves no residual.
  for (int32_t i = 0; i < m; ++i) {
    const char s = bp->sense[i];
    if (s == 'L') z[n + i] = -y[i];
    else if (s == 'G') z[n + i] = y[i];
    if (s != 'E') rd[n + i] = 0.0;
  }
  // The measures are taken again so that they describe the point as it now stands.
  barpdpc_residuals(env, model);
}

// Predicts each complementarity product after a step of ap and ad, and accepts the step if the
// products lie between 1e-5 and 1e5 times their average. The bounds are used without tau, so it
// fits algorithm 0 alone, and pairs must not be zero as it divides the sum.
bool balanced_step(const BarrierModel *model, int64_t pairs, double ap, double ad) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *x = it->x, *z = it->z, *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  double sum = 0.0, lo = 1e300, hi = -1e300;
  auto take = [&](double p) {
    sum += p;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  };
  for (int32_t j = 0; j < n; ++j) {
    if (bp->lb[j] > -kInf) take((x[j] - bp->lb[j] + ap * dx[j]) * (z[j] + ad * dz[j]));
    if ((bp->boundflags & 1) && bp->ub[j] < kInf)
      take((it->t[j] + ap * (w->colvec[kColRu][j] - dx[j])) * (it->w[j] + ad * w->colvec[kColDs][j]));
  }
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') take((x[n + i] + ap * dx[n + i]) * (z[n + i] + ad * dz[n + i]));
  const double avg = sum / double(pairs);
  return lo > 1e-5 * avg && hi < avg / 1e-5;
}

}  // namespace

// ---- Residuals, norms, step, right-hand sides ----------------------------

void barpdpc_residual_range(const BarrierProblem *bp, const BarrierIterate *it, BarrierWork *w,
                            int32_t c0, int32_t c1, int32_t r0, int32_t r1, double *out,
                            int64_t *work) {
  // On entry rp must hold A*x and rd the transposed product with y, slack entries included; both
  // are overwritten by the residuals. A second run without fresh products would therefore give
  // nonsense. The loops touch just the given ranges, which lets tasks share the vectors.
  const int32_t n = bp->ncols;
  double *rp = barwork_rp(w), *rd = V(w, kVecRd);
  const double tau = it->tau, sg = double(bp->objsense);
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  double *ru = uppers ? C(w, kColRu) : nullptr;
  for (int32_t i = r0; i < r1; ++i) rp[i] = tau * bp->rhs[i] - rp[i];
  for (int32_t j = c0; j < c1; ++j) {
    if (uppers) ru[j] = bp->ub[j] < kInf ? tau * bp->ub[j] - it->x[j] - it->t[j] : 0.0;
    // Column residual: cost minus A'y minus the lower dual plus the upper dual, plus the quadratic
    // gradient. The cost is scaled by tau, while the quadratic term needs no tau because x already
    // carries it.
    double v = sg * tau * bp->obj[j] - rd[j];
    if (!lowers || bp->lb[j] > -kInf) v -= it->z[j];
    if (uppers && bp->ub[j] < kInf) v += it->w[j];
    if (bp->qobj != nullptr) v += sg * bp->qobj[j] * it->x[j];
    rd[j] = v;
  }
  for (int32_t i = r0; i < r1; ++i) rd[n + i] = -rd[n + i] - it->z[n + i];
  // The stored vectors keep the homogeneous scale, whereas the measures are divided by tau and so
  // speak of the point x/tau. Slots 0, 2 and 4 are 1-norms, slots 1, 3 and 5 maximum norms.
  out[0] = barstart_range_norm1(rp, r0, r1) / tau;
  out[1] = barstart_range_norm_inf(rp, r0, r1) / tau;
  out[2] = (barstart_range_norm1(rd, c0, c1) + barstart_range_norm1(rd, n + r0, n + r1)) / tau;
  out[3] = (barstart_range_norm_inf(rd, c0, c1) + barstart_range_norm_inf(rd, n + r0, n + r1)) / tau;
  out[4] = uppers ? barstart_range_norm1(ru, c0, c1) / tau : 0.0;
  out[5] = uppers ? barstart_range_norm_inf(ru, c0, c1) / tau : 0.0;
  *work += 4 * int64_t(c1 - c0) + 4 * int64_t(r1 - r0);
}

// One task's share of the residuals: its column and row ranges, its six
// measures into its own output block and its work into its own counter.
void barpdpc_residual_task(BarTask *t) {
  BarrierModel *model = static_cast<BarrierModel *>(t->ctx);
  // The range function adds to its counter, so the counter has to start at zero.
  t->work = 0;
  barpdpc_residual_range(model->problem, model->iterate, model->work, t->c0, t->c1, t->r0, t->r1,
                         t->out, &t->work);
}

// Starts with the products A*x and A'y and then turns them into residuals, in one piece or split
// over tasks. Any change of the iterate makes residuals and measures stale, so this has to run
// again before they are read.
void barpdpc_residuals(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  barmatve_dense_update(env, model, barwork_rp(w), V(w, kVecRd), it->x, it->y);
  double meas[6] = {0, 0, 0, 0, 0, 0};
  if (!barstart_split(T, int64_t(n) + m)) {
    int64_t work = 0;
    barpdpc_residual_range(bp, it, w, 0, n, 0, m, meas, &work);
    detclock_charge(barinit_clock(env), uint64_t(work));
  } else {
    BarTask tasks[kBarMaxTasks];
    barstart_task_ranges(tasks, T, n, m, barpdpc_residual_task, model);
    barstart_run_tasks(env, tasks, T);
    // Adding in task order gives the same sums on each run with the same thread count. The maximum
    // norms are added as well, so after a split they can lie above the true maximum but not below
    // it.
    for (int32_t k = 0; k < T; ++k)
      for (int q = 0; q < 6; ++q) meas[q] += tasks[k].out[q];
  }
  it->priminf = meas[0];
  it->primres1 = meas[1];
  it->dualinf = meas[2];
  it->dualres = meas[3];
  it->upperinf = meas[4];
  it->primres2 = meas[5];
  // These smallest values over the whole run tell at the end whether a side ever came close to
  // feasible, even if later iterates moved away.
  w->minpinf = std::min(w->minpinf, it->priminf);
  w->minpinfmax = std::min(w->minpinfmax, it->primres1);
  w->mindinf = std::min(w->mindinf, it->dualinf);
  w->mindinfmax = std::min(w->mindinfmax, it->dualres);
}

// The 1-norms are those of the stored point, not divided by tau; the homogeneous tests divide them
// by tau themselves. barpdpc_take_step refreshes them, so they match the current point.
void barpdpc_iterate_norms(ZLVENV *env, const BarrierProblem *bp, BarrierIterate *it) {
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, N = bp->ncols + bp->rows;
  it->pref = barstart_norm1(it->x, N, clk);
  it->normxcols = barstart_norm1(it->x, n, clk);
  it->dref1 = barstart_norm1(it->y, bp->rows, clk);
  it->dref2 = barstart_norm1(it->z, N, clk);
}

// Scores a pair of step lengths, with double weight on the side that is further from feasible.
// Steps 0.8 and 0.5 score 2.1 when the primal side lags and 1.8 when the dual side does. The caps
// are 1/0.995 and 1/0.99995, the reciprocals of two default step factors in barpdpc_loop: a longer
// ratio would still end as a full step and earns no more.
double barpdpc_step_quality(const BarrierProblem *bp, const BarrierIterate *it, double step_p,
                            double step_d) {
  const double c = bp->qobj != nullptr ? 1.0050251256281406 : 1.000050002500125;
  const double a = std::min(step_p, c), b = std::min(step_d, c);
  return it->prevrelprim > it->prevreldual ? 2.0 * a + b : a + 2.0 * b;
}

// With save at 0 only the pass number, step lengths and score are noted, and the vectors must stay
// in place until they are used. That suits the predictor and a run with a single corrector pass.
void barpdpc_keep_direction(ZLVENV *env, const BarrierProblem *bp, BarrierWork *w, int64_t k,
                            int64_t vars, int32_t save, double alpha_p, double alpha_d,
                            double quality) {
  if (save) {
    copy_kept_direction(bp, w, true);
    detclock_charge(barinit_clock(env), uint64_t(5 * (bp->ncols + bp->rows)));
  }
  w->best_k = k;
  w->best_vars = vars;
  w->best_alpha_p = alpha_p;
  w->best_alpha_d = alpha_d;
  w->best_quality = quality;
}

// Moves primal values by alpha_p and dual values by alpha_d, brings both sides onto one tau in the
// homogeneous variants, and refreshes the norms. The residuals are not touched and have to be
// recomputed by the caller.
void barpdpc_take_step(ZLVENV *env, const BarrierProblem *bp, BarrierIterate *it,
                       BarrierWork *w, double alpha_p, double alpha_d) {
  const int32_t n = bp->ncols, m = bp->rows, N = n + m;
  const bool uppers = (bp->boundflags & 1) != 0;
  if (uppers) {
    const double *dw = C(w, kColDw), *ds = C(w, kColDs);
    for (int32_t j = 0; j < n; ++j) {
      it->t[j] += alpha_p * dw[j];
      it->w[j] += alpha_d * ds[j];
    }
  }
  const double *dx = V(w, kVecDx), *dz = V(w, kVecDz), *dy = barwork_dy(w);
  for (int32_t k = 0; k < N; ++k) {
    it->x[k] += alpha_p * dx[k];
    it->z[k] += alpha_d * dz[k];
  }
  for (int32_t i = 0; i < m; ++i) it->y[i] += alpha_d * dy[i];
  if (w->algorithm != 0) {
    // There is only one tau, but x moved by alpha_p and y and z by alpha_d. Each side is rescaled
    // from the tau its own step implies to the common tp, which leaves x/tau and y/tau as they
    // were. With tau = 1, dtau = 1, ratio_p = 0.5 and alpha_p = 0.25, tp is 1.5 against 1.25, so x
    // is multiplied by 1.2.
    const double tau = it->tau, tp = tau + w->ratio_p * w->dtau;
    const double J = tp / (tau + alpha_p * w->dtau);
    if (J != 1.0) {
      for (int32_t k = 0; k < N; ++k) it->x[k] *= J;
      if (uppers)
        for (int32_t j = 0; j < n; ++j)
          if (bp->ub[j] < kInf) it->t[j] *= J;
    }
    const double K = tp / (tau + alpha_d * w->dtau);
    if (K != 1.0) {
      for (int32_t i = 0; i < m; ++i) it->y[i] *= K;
      for (int32_t k = 0; k < N; ++k) it->z[k] *= K;
      if (uppers)
        for (int32_t j = 0; j < n; ++j)
          if (bp->ub[j] < kInf) it->w[j] *= K;
    }
    it->tau = tp;
    const double kp = it->kappa + w->ratio_d * w->dkappa;
    // When tau and kappa both become tiny, the whole point is divided by tau. The homogeneous
    // model is unchanged by such a scaling, and the numbers move away from underflow.
    if (tp < 1e-10 && kp < 1e-10) {
      const double L = 1.0 / tp;
      for (int32_t k = 0; k < N; ++k) {
        it->x[k] *= L;
        it->z[k] *= L;
      }
      for (int32_t i = 0; i < m; ++i) it->y[i] *= L;
      if (uppers)
        for (int32_t j = 0; j < n; ++j)
          if (bp->ub[j] < kInf) {
            it->t[j] *= L;
            it->w[j] *= L;
          }
      it->tau = 1.0;
      it->kappa = L * kp;
    } else {
      it->kappa = kp;
    }
    // The scaling of the duals in barpdpc_scale_iterate reads this copy, so it must follow each
    // change of tau.
    it->tausave = it->tau;
  }
  detclock_charge(barinit_clock(env), uint64_t(3 * N + 2 * n));
  barpdpc_iterate_norms(env, bp, it);
}

// Eliminating the bound duals from the Newton system leaves theta * (rd + z - s - s*ru/w) for a
// column, with s the upper dual and w its slack. Theta, residuals and iterate must belong to the
// same point. A column without bounds contributes its dual residual alone.
void barpdpc_rhs_x(ZLVENV *env, BarrierModel *model, double *rhs_x) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double *th = V(w, kVecTheta), *rd = V(w, kVecRd);
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  const double *ru = uppers ? C(w, kColRu) : nullptr;
  for (int32_t j = 0; j < n; ++j) {
    double v = !lowers || bp->lb[j] > -kInf ? it->z[j] : 0.0;
    if (uppers && bp->ub[j] < kInf) v -= it->w[j] + it->w[j] * ru[j] / it->t[j];
    rhs_x[j] = (v + rd[j]) * th[j];
  }
  for (int32_t i = 0; i < m; ++i) rhs_x[n + i] = (it->z[n + i] + rd[n + i]) * th[n + i];
  detclock_charge(barinit_clock(env), uint64_t(2 * (n + m)));
}

void barpdpc_predictor_rhs(ZLVENV *env, BarrierModel *model, double *rhs_x, double *rhs_y) {
  barpdpc_rhs_x(env, model, rhs_x);
  rows_of(env, model, rhs_y, rhs_x);
}

// Gathers the pull away from each bound, target / distance, together with the second-order terms,
// and subtracts theta times the sum from the right-hand side. It works on what is already there,
// so a second call on the same right-hand side would count the terms twice.
void barpdpc_add_centring(ZLVENV *env, BarrierModel *model, double t) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  // The vector of the tau right-hand side serves as scratch here. That system has been solved by
  // the time the correctors run, so nothing needs its old contents.
  double *e = V(w, kVecTauRhsX), *rhs = V(w, kVecRhsX);
  const double *th = V(w, kVecTheta), *cz = V(w, kVecCorrZ), tau = it->tau;
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  const double *cs = uppers ? C(w, kColCorrS) : nullptr;
  for (int32_t k = 0; k < n + m; ++k) e[k] = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    if (!lowers) e[j] += t / it->x[j];
    else if (bp->lb[j] > -kInf) e[j] += t / (it->x[j] - bp->lb[j] * tau);
    if (uppers && bp->ub[j] < kInf) e[j] -= t / it->t[j];
  }
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') e[n + i] += t / it->x[n + i];
  for (int32_t j = 0; j < n; ++j) {
    e[j] += cz[j];
    if (uppers) e[j] -= cs[j];
  }
  for (int32_t i = 0; i < m; ++i) e[n + i] += cz[n + i];
  for (int32_t k = 0; k < n + m; ++k) rhs[k] -= th[k] * e[k];
  detclock_charge(barinit_clock(env), uint64_t(4 * (n + m)));
}

int barpdpc_corrector_solve(ZLVENV *env, BarrierModel *model, int64_t k, double target) {
  // Each pass costs a solve and products with the matrix: a stopped team
  // ends the iteration here.
  if (const int h = team_stop(env); h != 0) return h;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  double *rhs_y = V(w, kVecRhsY);
  // The row right-hand side is rebuilt from the present rhs_x on each pass, because corrections
  // change rhs_x and the solve needs both to agree.
  rows_of(env, model, rhs_y, V(w, kVecRhsX));
  const int st = barengin_solve(env, model, barwork_dy(w), rhs_y);
  if (st != 0) return st;
  bardirs_primal_dir(env, model, V(w, kVecRhsX), V(w, kVecDx), barwork_dy(w));
  patch_dense(model, V(w, kVecDx), barwork_dy(w));
  // The steps depend on one another: dx follows from dy, dz from both, the tau step sums over all
  // three, and the update then changes them. The upper slack direction comes last because dx is
  // final only after the tau update.
  bardirs_dual_dirs(env, model, 1, target);
  if (w->algorithm != 0) {
    barpdpc_tau_step(model, k, clk, target);
    barpdpc_tau_update(model, clk, w->dtau);
  }
  bardirs_upper_slack_dir(model, clk);
  return 0;
}

// ---- Homogeneous tau step --------------------------------------------------

void barpdpc_tau_rhs(ZLVENV *env, BarrierModel *model, double *v) {
  // Right-hand side of the direction that answers to a change of tau: theta times the negated cost
  // and the bound terms that grow with tau. Slack entries are 0 because slacks have neither cost
  // nor a nonzero bound. The caller forms A*v - b from it for the row system.
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const double *th = V(model->work, kVecTheta);
  const int32_t n = bp->ncols, m = bp->rows;
  const double sg = double(bp->objsense);
  for (int32_t j = 0; j < n; ++j) {
    double t = -sg * bp->obj[j];
    if ((bp->boundflags & 1) && bp->ub[j] < kInf) t += it->w[j] * bp->ub[j] / it->t[j];
    if ((bp->boundflags & 2) && bp->lb[j] > -kInf)
      t += it->z[j] * bp->lb[j] / (it->x[j] - bp->lb[j] * it->tau);
    v[j] = th[j] * t;
  }
  for (int32_t i = 0; i < m; ++i) v[n + i] = 0.0;
  detclock_charge(barinit_clock(env), uint64_t(2 * n + m));
}

namespace {

// The environment whose team runs the factor's worker tasks.
ZLVENV *team_env(const BarrierModel *model) {
  // A null result, when there is no factor engine yet, makes the tau functions run in one piece on
  // the calling thread.
  const SparseFactor *f = model->factor;
  return f != nullptr && f->engine != nullptr ? f->engine[0].env : nullptr;
}

// The two sums of the tau step over columns [c0, c1) and rows [r0, r1).
void tau_sums(const BarrierModel *model, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
              double *g_out, double *f_out) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  // g collects the change of the gap equation along the direction without its tau part; f is the
  // change per unit of tau. Their quotient, after the constant parts are added in
  // barpdpc_tau_step, is dtau.
  const double tau = it->tau, sg = double(bp->objsense);
  const double *dx = V(w, kVecDx), *dy = barwork_dy(w), *dz = V(w, kVecDz);
  const double *tdx = V(w, kVecTauDx), *tdy = V(w, kVecTauDy);
  const bool uppers = (bp->boundflags & 1) != 0, lowers = (bp->boundflags & 2) != 0;
  double g = 0.0, f = 0.0;
  for (int32_t j = c0; j < c1; ++j) {
    g += sg * bp->obj[j] * dx[j];
    f += sg * bp->obj[j] * tdx[j];
    if (uppers && bp->ub[j] < kInf) {
      const double u = bp->ub[j];
      g += u * C(w, kColDs)[j];
      f += it->w[j] * u * (tdx[j] + u) / it->t[j];
    }
    if (lowers && bp->lb[j] > -kInf) {
      const double l = bp->lb[j];
      g -= l * dz[j];
      f += it->z[j] * l * (tdx[j] + l) / (it->x[j] - tau * l);
    }
  }
  for (int32_t i = r0; i < r1; ++i) {
    g -= bp->rhs[i] * dy[i];
    f -= bp->rhs[i] * tdy[i];
  }
  *g_out = g;
  *f_out = f;
}

// Slot 1 receives the numerator sum and slot 0 the denominator sum; barpdpc_tau_step reads them
// back under the same numbers.
void barpdpc_tau_task(BarTask *t) {
  tau_sums(static_cast<const BarrierModel *>(t->ctx), t->c0, t->c1, t->r0, t->r1, &t->out[1],
           &t->out[0]);
  t->work = 4 * int64_t(t->c1 - t->c0) + 2 * int64_t(t->r1 - t->r0);
}

void barpdpc_tau_update_task(BarTask *t) {
  BarrierModel *model = static_cast<BarrierModel *>(t->ctx);
  // For this task slot 0 of out is an input: the caller stores the multiplier there before the
  // tasks start.
  barpdpc_tau_update_range(model->problem, model->iterate, model->work, t->c0, t->c1, t->r0, t->r1,
                           t->out[0], &t->work);
}

// Partial sums in the fixed order: even tasks onto init, odd tasks onto 0,
// the two added, then the last task when T is odd.
double combine(const BarTask *tasks, int32_t T, int slot, double init) {
  // Floating-point sums depend on the order of the terms, so the order is tied to the task numbers
  // and not to which task finishes first. With five tasks the result is ((init + t0 + t2) + (t1 +
  // t3)) + t4.
  double a = init, b = 0.0;
  int32_t k = 0;
  for (; k + 1 < T; k += 2) {
    a += tasks[k].out[slot];
    b += tasks[k + 1].out[slot];
  }
  double r = a + b;
  if (k < T) r += tasks[k].out[slot];
  return r;
}

}  // namespace

// Finds dtau and dkappa from the direction without its tau part, so it must run before
// barpdpc_tau_update mixes that part in. Pass 0 stores its two steps, and the later passes use
// their product as the second-order term of the tau and kappa pair.
double barpdpc_tau_step(BarrierModel *model, int64_t k, DetClock *clk, double target) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  const double tau = it->tau, kappa = it->kappa;
  double d0 = tau * it->gap;
  if (k != 0) {
    const double h = target / tau - w->pred_dtau * w->pred_dkappa / tau;
    // With residual centring only the share 1 - sigma of the gap is to be removed, in line with
    // the scaled row and column residuals.
    d0 = w->centering != 0 ? (tau * it->gap + kappa) * (1.0 - w->sigma) - kappa + h : tau * it->gap + h;
  }
  double d, l;
  ZLVENV *env = team_env(model);
  if (env == nullptr || !barstart_split(T, int64_t(n) + m)) {
    double g = 0.0, f = 0.0;
    tau_sums(model, 0, n, 0, m, &g, &f);
    detclock_charge(clk, uint64_t(4 * n + 2 * m));
    d = d0 + g;
    l = kappa / tau + f;
  } else {
    BarTask tasks[kBarMaxTasks];
    barstart_task_ranges(tasks, T, n, m, barpdpc_tau_task, model);
    barstart_run_tasks(env, tasks, T);
    d = combine(tasks, T, 1, d0);
    l = combine(tasks, T, 0, kappa / tau);
  }
  // A zero denominator or a value beyond 1e75 does not stop the pass. The flag is raised, dtau
  // falls back to 0 for the zero case, and barpdpc_terminate turns the flag into status 42.
  if (l == 0.0 || std::fabs(d) > 1e75 || std::fabs(l) > 1e75) w->tau_trouble = 1.0;
  const double dtau = l == 0.0 ? 0.0 : d / l;
  if (std::fabs(dtau) > 1e75) w->tau_trouble = 1.0;
  // From the linearised product tau*dkappa + kappa*dtau = target - tau*kappa, less the
  // second-order product. With tau = 2, kappa = 1 and dtau = 0.5 the predictor gives dkappa =
  // -2.5/2 = -1.25.
  const double o = (tau + dtau) * kappa;
  double dkappa;
  if (k != 0) {
    dkappa = (target - w->pred_dtau * w->pred_dkappa - o) / tau;
  } else {
    dkappa = -o / tau;
    w->pred_dtau = dtau;
    w->pred_dkappa = dkappa;
  }
  w->dtau = dtau;
  w->dkappa = dkappa;
  return std::fabs(dtau);
}

// Adds the effect of a tau change t to the direction. It is linear in t and reads only the tau
// direction and the iterate, so a call with -t undoes one with t up to rounding, as the
// refinements rely on, and separate ranges can run side by side.
void barpdpc_tau_update_range(const BarrierProblem *bp, const BarrierIterate *it, BarrierWork *w,
                              int32_t c0, int32_t c1, int32_t r0, int32_t r1, double t,
                              int64_t *work) {
  const int32_t n = bp->ncols;
  double *dx = V(w, kVecDx), *dy = barwork_dy(w), *dz = V(w, kVecDz);
  const double *tdx = V(w, kVecTauDx), *tdy = V(w, kVecTauDy);
  for (int32_t i = r0; i < r1; ++i) dy[i] -= t * tdy[i];
  for (int32_t j = c0; j < c1; ++j) dx[j] -= t * tdx[j];
  for (int32_t i = n + r0; i < n + r1; ++i) dx[i] -= t * tdx[i];
  const bool lowers = (bp->boundflags & 2) != 0;
  for (int32_t j = c0; j < c1; ++j) {
    if (lowers) {
      if (bp->lb[j] > -kInf)
        dz[j] += t * it->z[j] * (tdx[j] + bp->lb[j]) / (it->x[j] - bp->lb[j] * it->tau);
    } else {
      dz[j] += t * it->z[j] * tdx[j] / it->x[j];
    }
  }
  for (int32_t i = r0; i < r1; ++i) {
    const int32_t k = n + i;
    // The slack of an equality row does not move and its dual plays no part, so the entry is
    // cleared instead of updated.
    if (bp->sense[i] == 'E') dz[k] = 0.0;
    else dz[k] += t * it->z[k] * tdx[k] / it->x[k];
  }
  if (bp->boundflags & 1) {
    double *ds = C(w, kColDs);
    for (int32_t j = c0; j < c1; ++j)
      if (bp->ub[j] < kInf) ds[j] -= t * it->w[j] * (bp->ub[j] + tdx[j]) / it->t[j];
  }
  *work += 3 * int64_t(c1 - c0) + 3 * int64_t(r1 - r0);
}

void barpdpc_tau_update(BarrierModel *model, DetClock *clk, double t) {
  const BarrierProblem *bp = model->problem;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  ZLVENV *env = team_env(model);
  if (env == nullptr || !barstart_split(T, int64_t(n) + m)) {
    int64_t work = 0;
    barpdpc_tau_update_range(bp, model->iterate, model->work, 0, n, 0, m, t, &work);
    detclock_charge(clk, uint64_t(work));
    return;
  }
  BarTask tasks[kBarMaxTasks];
  barstart_task_ranges(tasks, T, n, m, barpdpc_tau_update_task, model);
  for (int32_t q = 0; q < T; ++q) tasks[q].out[0] = t;
  barstart_run_tasks(env, tasks, T);
}

// ---- Termination -------------------------------------------------------------

// Relative feasibility the homogeneous variants need before a point is optimal.
constexpr double kHomogFeasTol = 1e-6;

// Decides after each measurement whether the run ends. The return value is 0 to go on, 1 for
// optimal, 10 for the iteration limit, 13 when the user's callback stops the run, 42 for numbers
// that broke down, 6 for a stall, or one of the infeasible and unbounded outcomes. The measures
// must be those of the current iterate.
int barpdpc_terminate(ZLVENV *env, BarrierModel *model, double *out_compl, int64_t pairs,
                      int64_t iter, double *out_pinf, double *out_obj, int64_t iter0,
                      int64_t *first_iter, double *best_measure, int64_t minit) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int disp = display_level(env);
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_BAREPCOMP, 1e-8);
  // A factor between 0 and 1 switches on a second phase: the first point within tol is only noted
  // in first_iter, and the run goes on for a sharper one. A factor of 0.01 with tol 1e-8 makes
  // tol2 = 1e-10. The default 0 counts as 1, and the first accepted point ends the run.
  double f = zlvparams_dbl_or(env, 3037, 0.0);
  if (f == 0.0) f = 1.0;
  const double tol2 = std::max(1e-12, f * tol);
  const bool second = tol2 < tol;
  const bool running = second && *first_iter != -1;
  const bool homog = w->algorithm != 0;
  const double tau = it->tau;
  // The products carry tau twice in the homogeneous variants, once in x and once in z, hence the
  // division by tau squared.
  const double mu_s = homog ? it->compl_ / (tau * tau) : it->compl_;
  const double Dn = std::fabs(it->dualobj) + 1.0, Pn = std::fabs(it->primobj) + 1.0;
  const double mrel = mu_s / Dn, grel = std::fabs(it->gap) / Dn, grelp = std::fabs(it->gap) / Pn;
  // barpdpc_loop writes its ring slots after this test, so slot iter % 20 still holds the value
  // from twenty iterations back. During the first twenty it holds 1e75, and the ratios come out
  // far too small to look like a stall.
  const int k20 = int(iter % 20);
  auto ratio = [](double a, double ring) { return ring == 0.0 ? 1.0 : a / ring; };
  const double r_compl = ratio(it->compl_, w->ring_compl[k20]);
  const double r_gap = std::fabs(ratio(it->gap, w->ring_gap[k20]));
  const double r_pinf = ratio(it->priminf + it->upperinf, w->ring_pinf[k20]);
  const double r_dinf = ratio(it->dualinf, w->ring_dinf[k20]);
  const double relp = it->prevrelprim, reld = it->prevreldual;
  const bool tight = relp < 1e-8 && reld < 1e-8;
  const bool maxnorm = it->primres1 < 1e-6 && it->primres2 < 1e-6 && it->dualres < 1e-6;
  const bool pok = w->primreached != 0 || (it->priminf / (1.0 + it->pref) < 1e-8 && it->upperinf / (1.0 + it->normxcols) < 1e-8);
  const bool dok = w->dualreached != 0 || it->dualinf / (1.0 + it->dref1 + it->dref2) < 1e-8;
  auto accept = [&]() -> int {
    if (!second) return 1;
    *first_iter = iter;
    return 0;
  };
  // In the second phase the run continues as long as the measure at least halves and is still
  // above tol2. From 1e-8, a value of 4e-9 goes on and becomes the new mark, and 3e-9 after that
  // stops.
  auto improves = [&](double q) {
    if (q < 0.5 * *best_measure && q > tol2) {
      *best_measure = q;
      return true;
    }
    return false;
  };
  // Compares with twenty iterations ago. Once both sides are feasible, complementarity and gap
  // must both have lost less than a tenth to count as a stall; before that, the sides still
  // missing must have improved by less than one percent.
  auto stall = [&]() -> int {
    if (w->primreached && w->dualreached) return r_compl > 0.9 && r_gap > 0.9 ? 6 : 0;
    if (w->primreached) return r_dinf > 0.99 ? 6 : 0;
    if (w->dualreached) return r_pinf > 0.99 ? 6 : 0;
    return r_pinf > 0.99 && r_dinf > 0.99 ? 6 : 0;
  };
  // Gap and complementarity alone can vanish at a point that is still far
  // from feasible (seen with product-form dense columns), so the homogeneous
  // variants also ask the point x/tau, y/tau, z/tau to be feasible: residuals
  // (already divided by tau) relative to the norms of that point.
  const bool hfeas = !homog ||
                     ((it->priminf + it->upperinf) / (1.0 + it->pref / tau) < kHomogFeasTol &&
                      it->dualinf / (1.0 + (it->dref1 + it->dref2) / tau) < kHomogFeasTol);
  int status = 0;
  bool go_limits = false;  // continue at the objective range checks
  auto homogeneous = [&]() {
    if (!running) {
      // Two ways to pass: complementarity within tol and a gap within 50 tol, or complementarity
      // up to ten times tol with a tighter gap of 3 tol. For tol = 1e-8, a gap of 4e-7 passes with
      // complementarity 5e-9 but not with 5e-8.
      if (((mrel < tol && grel < 50 * tol) || (mrel >= tol && mrel < 10 * tol && grel < 3 * tol)) && hfeas)
        status = second ? (*first_iter = iter, 0) : 1;
      else status = 0;
    } else {
      if (improves(std::max(std::max(grel / 50, mrel), 0.0))) status = 0;
      else if (improves(std::max(std::max(grel / 3, mrel / 10), 0.0))) status = 0;
      else status = hfeas ? 1 : 0;
    }
    // When tau vanishes against kappa there is no finite solution to scale back to, and the
    // direction of the point tells why. The residuals are multiplied by tau because the measures
    // were divided by it.
    const double V = tau / it->kappa;
    if (V / w->rho < tol && tau * it->priminf < 1e-8 && tau * it->upperinf < 1e-8 &&
        tau * it->dualinf < 1e-8 && tau < 1e-8) {
      // The objective values without the division by tau. Their signs and relative size decide
      // between outcomes 2 and 3; a primal value near zero is settled first, since its sign means
      // nothing.
      const double p = it->primobj * bp->objsense * tau, d = it->dualobj * bp->objsense * tau;
      const double a = std::fabs(p), b = std::fabs(d);
      if (a < 1e-10) status = 3;
      else if (b < 1e-10) status = p < 0.0 ? 2 : 3;
      else if (b < 1 && a / b > 1e4) status = p < 0.0 ? 2 : 3;
      else if (a < 1 && a / b < 1e-4) status = 3;
      else status = d > 0.0 ? 3 : p < 0.0 ? 2 : 3;
      return;
    }
    const int j10 = int(iter % 10);
    if (iter >= 10) {
      // An exactly equal quotient ten iterations apart means the iterates no longer move.
      if (w->ratio_ring[j10] == V) {
        status = 42;
        if (disp != 0) say(env, " Barrier - no progress.\n");
      } else if (V >= 1e150) {
        status = 42;
      }
    }
    w->ratio_ring[j10] = V;
    go_limits = status == 0;
  };
  // Counted from the start of this call, so a continued run gets the full limit again and not what
  // the earlier call left over.
  if (iter - iter0 >= zlvparams_long_or(env, ZLV_PARAM_BARITLIM, INT64_MAX)) {
    status = 10;
    if (disp != 0) say(env, " Barrier iteration limit exceeded.\n");
  } else if (pairs == 0 && bp->nfree == n) {
    // Without any bound pair and with all columns free there is no complementarity to drive down,
    // so the tests rest on feasibility and the gap.
    if (homog) {
      if (iter >= minit) status = stall();
      if (status == 0) homogeneous();
    } else if (!running) {
      if (mrel < tol && relp < tol && reld < tol) status = accept();
      else if (tight && grelp < tol) status = accept();
      else if (iter < minit) status = 0;
      else status = r_pinf > 0.99 && r_dinf > 0.99 ? 6 : 0;
      go_limits = status == 0;
    } else {
      const double q = std::max(std::max(reld, relp), std::max(mrel, 0.0));
      if (improves(q)) status = 0;
      else if (tight && improves(std::max(grelp, 0.0))) status = 0;
      else status = 1;
      go_limits = status == 0;
    }
  } else {
    if (iter >= minit) status = stall();
    if (status == 0) {
      if (homog) {
        homogeneous();
      } else if (!running && mrel < tol) {
        if (grel < 50 * tol && (tight || maxnorm)) status = accept();
        else if (grel < 50 * tol && it->progress != 0) status = 0;
        else if (iter < 10) status = 0;
        else {
          // Complementarity is small but the gap is not, so the residuals must account for the
          // gap. S1 weighs the dual residuals with x, S2 the row residuals with y and S3 the
          // upper-bound residuals with their duals. The first product at least a hundred times the
          // complementarity names the side at fault, rows and bounds being asked first.
          double S1 = 0.0, S2 = 0.0, S3 = 0.0;
          const double *rd = V(w, kVecRd), *rp = barwork_rp(w);
          for (int32_t k = 0; k < n + m; ++k) S1 -= it->x[k] * rd[k];
          for (int32_t i = 0; i < m; ++i) S2 += it->y[i] * rp[i];
          if (bp->boundflags & 1)
            for (int32_t j = 0; j < n; ++j)
              if (bp->ub[j] < kInf) S3 += (bp->ub[j] - it->x[j] - it->t[j]) * it->w[j];
          detclock_charge(clk, uint64_t(3 * (n + m)));
          const double T = 100.0 * it->compl_;
          // The residual products explain the gap only once the residual
          // they weigh has stopped falling: from a start far off the rows
          // (a badly scaled objective makes the complementarity small
          // against objective values near 1e19 long before the point is
          // feasible) the run goes on while that residual still halves
          // every five iterations.
          const int k5 = int((iter + 15) % 20);
          const bool pfalls = it->priminf + it->upperinf < 0.5 * w->ring_pinf[k5];
          const bool dfalls = it->dualinf < 0.5 * w->ring_dinf[k5];
          if (std::fabs(S2) + std::fabs(S3) >= T) status = pfalls ? 0 : 3;
          else if (std::fabs(S1) >= T) status = dfalls ? 0 : 2;
          else {
            status = 6;
            if (disp != 0) say(env, " Barrier cannot determine infeasibility.\n");
          }
        }
        go_limits = status == 0;
      } else if (!running) {
        if (grel < tol && grelp < tol && pok && dok) status = accept();
        else if (w->primreached != 0 && mrel < 1 && mu_s / Pn < 1 && grel < 1 && grelp < 1) {
          // With the primal side reached and the gap moderate, a point whose largest entry has
          // grown by the growth limit against norm0, 1e12 by default, ends the run with status 20.
          const double v = barstart_norm_inf_pair(n + m, n, bp->boundflags, it->x, it->t, clk);
          if ((1.0 + v) / w->norm0 >= zlvparams_dbl_or(env, ZLV_PARAM_BARGROWTH, 1e12)) status = 20;
        }
        go_limits = status == 0;
      } else {
        const double q = std::max(std::max(grel / 50, mrel), 0.0);
        if (tight && improves(q)) status = 0;
        else if (maxnorm && improves(q)) status = 0;
        else if (pok && dok && improves(std::max(std::max(grelp, grel), 0.0))) status = 0;
        else status = 1;
        go_limits = status == 0;
      }
    }
  }
  if (go_limits && status == 0) {
    // The range test uses the objective with its constant, the value the user sees, and the checks
    // after it catch objectives and norms that are about to leave the usable range.
    const double R = zlvparams_dbl_or(env, ZLV_PARAM_BAROBJRNG, 1e20);
    const double Po = it->primobj + bp->objoffset, Do = it->dualobj + bp->objoffset;
    // A primal objective beyond the range says the problem is unbounded
    // only at a primal-feasible point, a dual one says it is infeasible
    // only at a dual-feasible point; elsewhere the iterations go on.
    if (bp->objsense > 0) {
      if (Po < -R && pok) status = 21;
      else if (Do > R && dok) status = 22;
    } else {
      if (Do < -R && dok) status = 22;
      else if (Po > R && pok) status = 21;
    }
    if (std::fabs(Do) >= 1e76 || std::fabs(Po) >= 1e76) status = 42;
    if (it->compl_ > 1e75 || it->normxcols > 1e75 || it->pref > 1e75 || it->dref1 > 1e75 || it->dref2 > 1e75)
      status = 42;
    if (homog && w->tau_trouble != 0.0) status = 42;
  }
  // A step that broke down (a failed solve gives NaN) leaves no measure to
  // test; the run ends as for values out of range instead of iterating on.
  // The iteration limit is decided before any measure is read and stands.
  if (status != 10 &&
      (!std::isfinite(it->primobj) || !std::isfinite(it->dualobj) || !std::isfinite(it->compl_) ||
       !std::isfinite(it->priminf) || !std::isfinite(it->upperinf) || !std::isfinite(it->dualinf) ||
       !std::isfinite(it->gap)))
    status = 42;
  // A registered callback is called under the lock and takes the place of the general termination
  // poll in this test. A nonzero return gives 13 and overrides any verdict found above, an optimal
  // one included.
  LegacyCallbackFunc fn = nullptr;
  void *handle = nullptr;
  callback_getlpcallbackfunc(env, &fn, &handle);
  if (fn != nullptr) {
    CallbackLock lock;
    callback_lock(&lock, env);
    const int r = fn(env, model->lp, bp->qobj != nullptr ? 8 : 6, handle);
    callback_unlock(&lock);
    if (r != 0) status = 13;
  } else {
    const int h = callback_check_termination(env);
    if (h != 0) {
      if (disp != 0) say(env, h == 11 ? " Barrier time limit exceeded.\n" : " Barrier aborted.\n");
      status = h;
    }
  }
  // The next theta divides by expressions in x - l, so the point has to lie strictly inside its
  // lower bounds. A column that rounding has put on its bound ends the run as numerical trouble.
  if (status == 0 && (bp->boundflags & 2)) {
    for (int32_t j = 0; j < n; ++j)
      if (bp->lb[j] > -kInf && it->x[j] <= (homog ? bp->lb[j] * tau : bp->lb[j])) {
        status = 42;
        break;
      }
    detclock_charge(clk, uint64_t(n));
  }
  // With an offset of 1e6 and a total objective of 50 the test reads 100 > 50.0001 and warns: most
  // of the digits cancel, and the relative gap, taken without the offset, says little about the
  // total.
  if (status == 1 && 1e-4 * std::fabs(bp->objoffset) > std::fabs(it->primobj + bp->objoffset) + 1e-4)
    message_printf(env, env_warning_channel(env),
                   "\nWarning:  Barrier optimality criterion affected by large objective shift.\n");
  message_flush_channel(env_results_channel(env));
  *out_obj = it->primobj + bp->objoffset;
  *out_pinf = homog ? it->priminf * tau : it->priminf;
  *out_compl = it->compl_;
  return status;
}

// ---- Feasibility in the problem's units ------------------------------------------

int barpdpc_unscaled_feasible(ZLVENV *env, BarrierModel *model, int32_t permuted, bool *feasible) {
  *feasible = false;
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const LpData *d = model->lp != nullptr ? model->lp->lpdata : nullptr;
  // Row and column factors are used together or not at all; without them the data count as
  // unscaled and the factors as 1.
  const double *R = d != nullptr && d->act_colscale != nullptr ? d->act_rowscale : nullptr;
  const double *cs = R != nullptr ? d->act_colscale : nullptr;
  const int32_t n = bp->ncols, m = bp->rows;
  // While the rows are in elimination order, position i belongs to problem row perm[i], and that
  // is where its scale factor is found.
  const int32_t *perm = permuted != 0 && model->factor != nullptr ? model->factor->perm : nullptr;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), tau = it->tau;
  // Written as a negated comparison so that a NaN tau is turned away as well; the answer is then
  // not feasible, with no error.
  if (!(tau > 0.0)) return 0;
  Allocator *a = barinit_alloc(env);
  auto *size = static_cast<double *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(double)));
  if (size == nullptr) return 1001;
  int64_t work = 0;
  // Records for each row the largest single term |a*x| at the point x/tau. Columns marked in
  // unitcol have entries of 1 and skip the product with colval. A row where large terms cancel is
  // thus judged by the size of its terms, as its rounding error is.
  for (int32_t j = 0; j < n; ++j) {
    const double xj = std::fabs(it->x[j]) / tau;
    const int64_t b = bp->colbeg[j], e = bp->colend[j];
    for (int64_t q = b; q < e; ++q) {
      const double t = std::fabs(bp->unitcol[j] ? xj : bp->colval[q] * xj);
      size[bp->rowind[q]] = std::max(size[bp->rowind[q]], t);
    }
    work += e - b;
  }
  bool ok = true;
  const double *rp = barwork_rp(w);
  for (int32_t i = 0; i < m && ok; ++i) {
    const int32_t row = perm != nullptr ? perm[i] : i;
    const double r = R != nullptr && row >= 0 && row < d->rows ? R[row] : 1.0;
    // The tolerance is absolute for small rows and relative for large ones. With factor 1, a
    // right-hand side of 1000 and tolerance 1e-6, a violation up to 1e-3 passes.
    ok = r * std::fabs(rp[i]) / tau <= tol * std::max(1.0, r * std::max(std::fabs(bp->rhs[i]), size[i]));
  }
  if (ok && (bp->boundflags & 1)) {
    const double *ru = C(w, kColRu);
    for (int32_t j = 0; j < n && ok; ++j)
      if (bp->ub[j] < kInf) {
        const double c = cs != nullptr && j < d->wcols ? cs[j] : 1.0;
        // The same rule in the column's units: divided by c it reads as an absolute tolerance of
        // 1, or relative to the bound if that is larger.
        ok = std::fabs(ru[j]) / tau <= tol * std::max(c, std::fabs(bp->ub[j]));
      }
  }
  detclock_charge(barinit_clock(env), uint64_t(work + 2 * (n + m)));
  zlvsys_free(a, &size);
  *feasible = ok;
  return 0;
}

// Uses the same factor of 50 as the gap test in barpdpc_terminate, but against the objective
// including its constant. With tol 1e-8 and a total of 1 the gap may be at most 1e-6, however
// large the objective is without the constant.
bool barpdpc_objective_accurate(ZLVENV *env, const BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_BAREPCOMP, 1e-8);
  return std::fabs(it->gap) <= 50.0 * tol * (1.0 + std::fabs(it->primobj + bp->objoffset));
}

// The infeasibilities before the step are P0, U0 and D0. The step may raise each to between 20 and
// 1000 times that value, depending on the iterate's norm. Residuals change linearly with the step,
// so the fraction that just reaches the limit can be computed: P0 = 1e-6, limit 2e-5 and 1.01e-4
// after the step give 1.9e-5 / 1e-4 = 0.19.
void barpdpc_damped_steps(const BarrierProblem *bp, const BarrierIterate *it, double P0, double U0,
                          double D0, double ap, double ad, double *fp, double *fd) {
  const double tp = std::min(1000 * P0, std::max(20 * P0, (it->pref + 1) * 1e-9));
  const double tu = std::min(1000 * U0, std::max(20 * U0, (it->normxcols + 1) * 1e-9));
  const double td = std::min(1000 * D0, std::max(20 * D0, (it->dref1 + 1) * 1e-9));
  *fp = ap;
  *fd = ad;
  if (it->priminf > tp) *fp *= std::min(1.0, (tp - P0) / (it->priminf - P0));
  if (it->upperinf > tu) *fp *= std::min(1.0, (tu - U0) / (it->upperinf - U0));
  if (it->dualinf > td) *fd *= std::min(1.0, (td - D0) / (it->dualinf - D0));
  // A previous infeasibility of 0 makes its limit and fraction 0 as well. The floor of a hundredth
  // of the step keeps the iteration moving in that case.
  if (*fp < ap || *fd < ad) {
    *fp = std::max(ap / 100, *fp);
    *fd = std::max(ad / 100, *fd);
    // With a quadratic objective the dual residual moves with the primal
    // step too (by the step difference times Q dx), so both sides take the
    // shorter length, as the ratio test keeps them equal.
    if (bp->qobj != nullptr) *fp = *fd = std::min(*fp, *fd);
  }
}

// ---- The iteration -------------------------------------------------------------

int barpdpc_loop(ZLVENV *env, BarrierModel *model, int32_t reused, double *objval,
                 int32_t *pfeas, int32_t *dfeas, int64_t *itcnt, int32_t *quality,
                 int32_t *permuted) {
  BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int disp = display_level(env);
  *quality = 0;
  *itcnt = reused ? it->iternum : 0;
  if (*itcnt < 0) *itcnt = 0;
  const int64_t iter0 = *itcnt;
  // Counts the complementarity products: a lower one per column, less the columns without a finite
  // lower bound, an upper one per finite upper bound, and one per inequality row. Three columns,
  // one of them free and one with both bounds, and two rows of which one is 'L' give 3 + 1 - 1 + 1
  // = 4.
  int64_t pairs = n;
  if (bp->boundflags & 1)
    for (int32_t j = 0; j < n; ++j) pairs += bp->ub[j] < kInf ? 1 : 0;
  if (bp->boundflags & 2)
    for (int32_t j = 0; j < n; ++j) pairs -= bp->lb[j] <= -kInf ? 1 : 0;
  for (int32_t i = 0; i < m; ++i) pairs += bp->sense[i] != 'E' ? 1 : 0;
  bp->pairs = pairs;
  // A kept model continues from its best stored point. A new one gets a starting point, and a
  // nonzero verdict from the heuristic start is returned at once as the result.
  if (reused) {
    bariter_copy_iterate(model, &w->best, clk);
  } else if (w->algorithm < 2) {
    int32_t verdict = 0;
    int st = barstart_heuristic(env, model, &verdict);
    if (const int h = team_stop(env); h != 0) return h;
    if (st != 0) return st;
    if (verdict != 0) return verdict;
    if ((st = barstart_drop_dependent_rows(env, model, permuted)) != 0) return st;
  } else {
    barstart_constant(env, model);
  }
  barpdpc_iterate_norms(env, bp, it);
  const int64_t maxcorr = correction_passes(env, model);
  // Set high so that the first call of barpdpc_residuals replaces them; that call has to come
  // after this line.
  w->minpinf = w->minpinfmax = w->mindinf = w->mindinfmax = 1e75;
  double stepfactor = zlvparams_dbl_or(env, 3025, 0.0);
  const bool numemph = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0;
  // The fraction of the way to the boundary that a step may go. Numerical emphasis and quadratic
  // objectives stay further inside than the usual 0.99995.
  if (stepfactor == 0.0) stepfactor = numemph ? 0.99 : bp->qobj != nullptr ? 0.995 : 0.99995;
  int64_t minit = zlvparams_long_or(env, 3023, 50);
  // With dense columns in a homogeneous run on a linear objective, progress is slower and less
  // even. Steps are therefore shorter, and the stall test waits for at least 75 or 100 iterations.
  if (model->dense != nullptr && model->dense->ntotal > 0 && w->algorithm != 0 && bp->qobj == nullptr) {
    stepfactor = std::min(stepfactor, 0.95);
    minit = std::max<int64_t>(minit, zlvparams_dbl_or(env, 3037, 0.0) != 0.0 ? 75 : 100);
  }
  for (int k = 0; k < 20; ++k) w->ring_compl[k] = w->ring_gap[k] = w->ring_pinf[k] = w->ring_dinf[k] = 1e75;
  barpdpc_residuals(env, model);
  if (!reused) {
    bariter_measures(env, model, *itcnt);
    // Reference sizes from the starting point. A continued run skips this and keeps those of its
    // first start.
    w->wref1 = std::max(1.0, (it->priminf + it->upperinf) * it->tau);
    w->wref2 = std::max(1.0, it->dualinf * it->tau);
    w->wref3 = std::max(1.0, it->compl_);
    w->wref4 = std::max(1.0, std::fabs(it->gap * it->tau + it->kappa));
  }
  int64_t first_iter = -1;
  double best_measure = zlvparams_dbl_or(env, ZLV_PARAM_BAREPCOMP, 1e-8);
  double compl_now = 0.0, pinf_now = 0.0, target = 0.0;
  int status = 0;
  bool refused = false;  // an iterate met the measures but not the problem's units
  double *dx = V(w, kVecDx), *dy = barwork_dy(w);
  for (;;) {
    if (w->algorithm == 0) barcentr_recentre(env, model);
    bariter_measures(env, model, *itcnt);
    bariter_log(env, model, *itcnt);
    status = barpdpc_terminate(env, model, &compl_now, pairs, *itcnt, &pinf_now, objval, iter0,
                               &first_iter, &best_measure, minit);
    // The measures are relative to the scaled data and to the norms of the
    // iterate: an optimal point must also hold the rows and bounds of the
    // problem in its own units, else the iterations go on.
    bool holds = true;
    if (status == 1) {
      if (const int st = barpdpc_unscaled_feasible(env, model, *permuted, &holds); st != 0) return st;
    }
    // The gap is measured against the objective without its constant; where
    // the constant cancels most of it the value reported (constant
    // included) must still be within the accuracy an optimum claims.
    const bool accurate = status != 1 || !holds || barpdpc_objective_accurate(env, model);
    if (!holds || !accurate) {
      // The verdict is withdrawn and the second phase begins afresh, so the next point within the
      // tolerances is treated as the first one again.
      status = 0;
      first_iter = -1;
      if (!holds) refused = true;
      bariter_check_residuals(env, model, *itcnt);
    }
    if (*itcnt == first_iter) bariter_check_residuals(env, model, *itcnt);
    if (status != 0) break;
    // Stored after the termination test, which needs the old contents of this slot.
    const int slot = int(*itcnt % 20);
    w->ring_compl[slot] = it->compl_;
    w->ring_gap[slot] = it->gap;
    w->ring_pinf[slot] = it->priminf + it->upperinf;
    w->ring_dinf[slot] = it->dualinf;
    *itcnt += 1;
    // Theta enters the matrix, so it is computed for the new point before each factorization. The
    // team flag is then read ahead of the factor's own status, as a stopped team may have left the
    // matrix half built.
    compute_theta(env, model);
    status = barengin_factor(env, model);
    if (const int h = team_stop(env); h != 0) {
      status = h;
      break;
    }
    if (status != 0) {
      // Out of memory is no numerical outcome: it is returned as it is.
      if (status == 1001) return status;
      break;
    }
    double *rhs_x = V(w, kVecRhsX), *rhs_y = V(w, kVecRhsY);
    int st;
    // The plain variant solves for the predictor alone. The homogeneous ones also need the tau
    // direction and hand both right-hand sides to one solve with the same factor.
    if (w->algorithm == 0) {
      barpdpc_predictor_rhs(env, model, rhs_x, rhs_y);
      if ((st = barengin_solve(env, model, dy, rhs_y)) != 0) return st;
      bardirs_primal_dir(env, model, rhs_x, dx, dy);
      patch_dense(model, dx, dy);
    } else {
      double *trx = V(w, kVecTauRhsX), *ry = V(w, kVecResidY), *tdy = V(w, kVecTauDy);
      barpdpc_tau_rhs(env, model, trx);
      row_product(env, model, ry, trx);
      for (int32_t i = 0; i < m; ++i) ry[i] -= bp->rhs[i];
      barpdpc_predictor_rhs(env, model, rhs_x, rhs_y);
      if ((st = barengin_solve2(env, model, tdy, ry, dy, rhs_y)) != 0) return st;
      bardirs_primal_dir(env, model, trx, V(w, kVecTauDx), tdy);
      bardirs_primal_dir(env, model, rhs_x, dx, dy);
      patch_dense(model, V(w, kVecTauDx), tdy);
      patch_dense(model, dx, dy);
    }
    bardirs_dual_dirs(env, model, 0, 0.0);
    if (w->algorithm != 0) {
      // The predictor aims at target 0 with no second-order terms. This call also stores the dtau
      // and dkappa that the corrector passes refer to.
      barpdpc_tau_step(model, 0, clk, 0.0);
      barpdpc_tau_update(model, clk, w->dtau);
    }
    bardirs_upper_slack_dir(model, clk);
    double ap, ad;
    barrat_step_ratios(env, model, &ap, &ad);
    const double q0 = barpdpc_step_quality(bp, it, ap, ad);
    // Clears the scores of the last iteration and enters the predictor as pass 0 without copying
    // its vectors, since the schedule either uses it at once or replaces it.
    w->best_alpha_p = w->best_alpha_d = w->best_quality = 0.0;
    barpdpc_keep_direction(env, bp, w, 0, 0, 0, ap, ad, q0);
    target = 0.0;
    if ((st = correction_schedule(env, model, maxcorr, compl_now, pairs, *itcnt, &target)) != 0)
      return st;
    int32_t refine_code = 0;
    int64_t passes = 0;
    if ((st = team_stop(env)) != 0) return st;
    if ((st = refine_direction(env, model, target, pinf_now, &refine_code, &passes)) != 0) return st;
    if (*itcnt % 5 == 0 || refine_code >= 2) bariter_check_residuals(env, model, *itcnt - 1);
    // Leaves before the step, so the iterate is not moved along a direction that could not be
    // repaired.
    if (refine_code == 3) {
      status = 42;
      break;
    }
    // The refinement changed the direction, so the recorded step lengths no longer reach its
    // boundary exactly and are worked out again.
    if (passes > 0) {
      barrat_step_ratios(env, model, &ap, &ad);
      w->best_alpha_p = ap;
      w->best_alpha_d = ad;
    }
    ap = w->best_alpha_p;
    ad = w->best_alpha_d;
    if (w->algorithm == 0) {
      // A full step to the solution itself is shortened by about two parts in 1e16, enough to keep
      // products from landing on exactly zero.
      if (target == 0.0 && ap == 1.0 && ad == 1.0) {
        ap *= 0.9999999999999998;
        ad *= 0.9999999999999998;
      } else {
        ap *= stepfactor;
        ad *= stepfactor;
        // With numerical emphasis the steps are halved until the products are balanced, at most
        // five times, so down to 1/32 of their length.
        if (numemph && pairs != 0)
          for (int h = 0; h < 5 && !balanced_step(model, pairs, ap, ad); ++h) {
            ap /= 2;
            ad /= 2;
          }
      }
      ap = std::min(1.0, ap);
      ad = std::min(1.0, ad);
    } else {
      ap = std::min(1.0, ap * stepfactor);
      ad = std::min(1.0, ad * stepfactor);
      // The common tau is formed from these two ratios in barpdpc_take_step, so they are held back
      // by the same factor as the steps; otherwise tau or kappa could land on zero.
      w->ratio_p = std::min(1.0, w->ratio_p * stepfactor);
      w->ratio_d = std::min(1.0, w->ratio_d * stepfactor);
    }
    const double P0 = it->priminf, U0 = it->upperinf, D0 = it->dualinf;
    // The point is saved only when the refinement reported doubt, as only then may the step be
    // taken back and repeated along the same direction with shorter lengths.
    if (refine_code == 2) bariter_save_iterate(model, &w->spare, *itcnt - 1, clk);
    barpdpc_take_step(env, bp, it, w, ap, ad);
    barpdpc_residuals(env, model);
    if (refine_code == 2) {
      double fp, fd;
      barpdpc_damped_steps(bp, it, P0, U0, D0, ap, ad, &fp, &fd);
      if (fp < ap || fd < ad) {
        bariter_copy_iterate(model, &w->spare, clk);
        barpdpc_take_step(env, bp, it, w, fp, fd);
        barpdpc_residuals(env, model);
        ap = fp;
        ad = fd;
      }
    }
    w->alpha_p = ap;
    w->alpha_d = ad;
  }
  // Exit.
  bariter_check_residuals(env, model, *itcnt);
  // For an optimum, a limit or a stop the last iterate is the one to return. In the other cases it
  // may have drifted off, and the best point seen is put back.
  if (!(status == 1 || status == 10 || status == 11 || status == 13 || status == 25 || status == 9034)) {
    bariter_copy_iterate(model, &w->best, clk);
    // The objective handed back is the restored point's: the termination
    // test gave the last iterate's, which is not the point returned.
    *objval = it->primobj + bp->objoffset;
    if (disp != 0 && it->iternum != *itcnt) {
      message_printf(env, env_results_channel(env), "  *  %15.7e %15.7e %9.2e %9.2e %9.2e",
                     it->primobj + bp->objoffset, it->dualobj + bp->objoffset, it->priminf,
                     it->upperinf, it->dualinf);
      if (w->algorithm != 0)
        message_printf(env, env_results_channel(env), " %9.2e", (it->tau / it->kappa) / w->rho);
      message_printf(env, env_results_channel(env), "\n");
    }
    // These tests use the restored point. If it is feasible on both sides the run ends as 6,
    // whatever status brought it here.
    if (it->prevrelprim < 1e-8 && it->prevreldual < 1e-8) {
      status = 6;
    } else if (status == 42) {
      status = 6;
      if (disp != 0) say(env, "Numerical difficulties encountered.\n");
    }
  }
  // A run that met the convergence measures, could not then hold the rows
  // and bounds in the problem's units and ended without a verdict is optimal
  // with unscaled infeasibilities.
  if (refused && status == 6) status = 5;
  // Judged by the smallest residuals of the whole run, not by those of the point returned.
  const bool preached = w->minpinfmax < kBelow1e5 || w->minpinf / (it->pref + 1) < 1e-6;
  const bool dreached = w->mindinfmax < kBelow1e5 || w->mindinf / (it->dref1 + 1) < 1e-6;
  if ((!preached || !dreached) && w->algorithm == 0 && zlvparams_int_or(env, 3027, 1) == 1 &&
      bp->qobj == nullptr)
    final_cleanup(env, model);
  if (status == 1) {
    *pfeas = *dfeas = 1;
  } else {
    *pfeas = it->prevrelprim < 1e-8 ? 1 : 0;
    *dfeas = it->prevreldual < 1e-8 ? 1 : 0;
  }
  *quality = preached && dreached ? 1 : 0;
  // The indicators compare the last two iterates, so at least one step must have been taken.
  if (w->algorithm == 0 && bp->qobj == nullptr && *itcnt > 0) w->indicators_valid = 1;
  return status;
}

// ---- Scaling and results ---------------------------------------------------

void barpdpc_mark_range_rows(BarrierModel *model, char letter, DetClock *clk) {
  // Columns from cols up to ncols belong to range rows, and the row is found from the column's
  // first entry. During the run the row is an equality, as that column takes up the range, and
  // afterwards the letter goes back to 'R'. The inequality count changes only when the letter
  // crosses between 'E' and another, so repeating a call does not count twice.
  if (model == nullptr) return;
  BarrierProblem *bp = model->problem;
  if (bp->cols >= bp->ncols) return;
  for (int32_t j = bp->cols; j < bp->ncols; ++j) {
    if (bp->colend[j] <= bp->colbeg[j]) continue;
    const int32_t r = bp->rowind[bp->colbeg[j]];
    const char old = bp->sense[r];
    if (letter == 'E' && old != 'E') --bp->ninequal2;
    if (letter != 'E' && old == 'E') ++bp->ninequal2;
    bp->sense[r] = letter;
  }
  detclock_charge(clk, uint64_t(bp->ncols - bp->cols));
}

// Mode 0 brings a point into the homogeneous form and the other mode takes it out again, with
// reciprocal factors. The function cannot tell which form it is given, so the driver keeps track
// in its flag scaled.
double barpdpc_scale_iterate(BarrierModel *model, int mode, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  const int32_t n = bp->ncols, m = bp->rows;
  const double a = mode == 0 ? it->tau : 1.0 / it->tau;
  const double b = mode == 0 ? it->tausave : 1.0 / it->tausave;
  for (int32_t k = 0; k < n + m; ++k) it->x[k] *= a;
  for (int32_t j = 0; j < n; ++j) it->z[j] *= b;
  if (it->w != nullptr)
    for (int32_t j = 0; j < n; ++j) it->w[j] *= b;
  for (int32_t i = 0; i < m; ++i) it->y[i] *= b;
  detclock_charge(clk, uint64_t(2 * (n + m) + n));
  return b;
}

// perm must hold each of 0 .. count-1 once, and inv must be another array. The order {2, 0, 1}
// gives the inverse {1, 2, 0}.
void barpdpc_invert_perm(ZLVENV *env, const int32_t *perm, int32_t count, int32_t *inv) {
  for (int32_t i = 0; i < count; ++i) inv[perm[i]] = i;
  detclock_charge(barinit_clock(env), uint64_t(count > 0 ? count : 0));
}

// The reduced cost is the lower-bound dual less the upper-bound dual, so its sign shows which
// bound holds the column. The iterate must already be in the problem's row order and free of the
// homogeneous scaling, as nothing is converted here.
void barpdpc_copy_results(const BarrierProblem *bp, const BarrierIterate *it, double *x_out,
                          double *slack_out, double *dj_out, double *pi_out, int32_t *available,
                          DetClock *clk) {
  const int32_t n = bp->ncols, m = bp->rows;
  for (int32_t j = 0; j < n; ++j) {
    x_out[j] = it->x[j];
    dj_out[j] = it->z[j];
    if (bp->boundflags & 1) dj_out[j] -= it->w[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    pi_out[i] = it->y[i];
    slack_out[i] = it->x[n + i];
  }
  *available = 1;
  detclock_charge(clk, uint64_t(2 * (n + m)));
}

namespace {

// Row vectors (m entries each) from the factor's order back into the
// problem's row order, the inverse permutation formed once for all.
int rows_to_problem(ZLVENV *env, BarrierModel *model, std::initializer_list<double *> vectors) {
  const int32_t m = model->problem->rows;
  Allocator *a = barinit_alloc(env);
  auto *inv = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  auto *work = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  // Both arrays are obtained before any vector is touched, so a failure leaves all vectors in the
  // factor's order and not partly converted.
  if (inv == nullptr || work == nullptr) {
    zlvsys_free(a, &inv);
    zlvsys_free(a, &work);
    return 1001;
  }
  barpdpc_invert_perm(env, model->factor->perm, m, inv);
  DetClock *clk = barinit_clock(env);
  for (double *v : vectors) barorder_invperm(m, inv, v, work, clk);
  zlvsys_free(a, &inv);
  zlvsys_free(a, &work);
  return 0;
}

// Row parts of the iterate: y, row slacks and their duals.
int iterate_rows_to_problem(ZLVENV *env, BarrierModel *model, BarrierIterate *it) {
  const int32_t n = model->problem->ncols;
  return rows_to_problem(env, model, {it->y, it->x + n, it->z + n});
}

// The opposite direction uses perm itself: position k receives the entry of problem row perm[k].
// It is needed for a kept iterate, which was stored in the problem's order.
int iterate_rows_to_factor(ZLVENV *env, BarrierModel *model, BarrierIterate *it) {
  const int32_t m = model->problem->rows, n = model->problem->ncols;
  Allocator *a = barinit_alloc(env);
  auto *work = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  if (work == nullptr) return 1001;
  DetClock *clk = barinit_clock(env);
  const int32_t *perm = model->factor->perm;
  barorder_invperm(m, perm, it->y, work, clk);
  barorder_invperm(m, perm, it->x + n, work, clk);
  barorder_invperm(m, perm, it->z + n, work, clk);
  zlvsys_free(a, &work);
  return 0;
}

// Size of v relative to its value before the step, which is recovered as v - step * d. A value
// that went from 0.1 to 0.01 gives 0.1; one that hardly moved gives about 1.
double indicator(double v, double d, double step) { return std::fabs(v / (v - step * d)); }

// Structural columns whose bounds coincide have no interior: the iteration
// would drive x - l and u - x to zero and fail on a point that is optimal.
// They are held at their lower bound for the run: the column is emptied,
// its contribution moved into the right-hand sides and the objective
// offset, and its bounds opened, so it takes no part in any kernel (zero
// cost, no entries, no bound pairs, theta 0; the model is given the list,
// and the free-column treatment leaves them out). The problem's data are
// put back afterwards.
struct HeldColumns {
  // Entry k of each array below keeps the original value for column cols[k], in increasing column
  // order, while rhs keeps the whole right-hand side.
  int32_t count = 0;
  int32_t *cols = nullptr;
  double *lb = nullptr, *ub = nullptr, *obj = nullptr, *rhs = nullptr;
  int32_t *cnt = nullptr;
  int64_t *end = nullptr;
  // Objective value of the held columns; the driver adds it to the run's objective constant.
  double offset = 0.0;
  // True while the problem's data are changed, so that releasing twice does no harm.
  bool active = false;
};

// An absolute width between the bounds, independent of their size.
constexpr double kFixedWidth = 1e-10;

void held_free(Allocator *a, HeldColumns *h) {
  zlvsys_free(a, &h->cols);
  zlvsys_free(a, &h->lb);
  zlvsys_free(a, &h->ub);
  zlvsys_free(a, &h->obj);
  zlvsys_free(a, &h->rhs);
  zlvsys_free(a, &h->cnt);
  zlvsys_free(a, &h->end);
  h->count = 0;
  h->active = false;
}

// q: the diagonal of a quadratic objective, or null; a held column's
// quadratic term goes into the offset and its reduced cost.
int hold_fixed_columns(ZLVENV *env, LpData *d, HeldColumns *h, const double *q) {
  const int32_t n = d->cols, m = d->rows;
  int32_t count = 0;
  // Counting first allows exact allocations and leaves the structure untouched when nothing is to
  // be held. The fill loop below must use the very same test, or the arrays would not fit.
  for (int32_t j = 0; j < n; ++j)
    if (d->lb[j] > -kInf && d->ub[j] < kInf && d->ub[j] - d->lb[j] <= kFixedWidth) ++count;
  DetClock *clk = barinit_clock(env);
  detclock_charge(clk, uint64_t(n));
  if (count == 0) return 0;
  Allocator *a = barinit_alloc(env);
  const size_t c = size_t(count);
  h->cols = static_cast<int32_t *>(zlvsys_malloc(a, c * sizeof(int32_t)));
  h->cnt = static_cast<int32_t *>(zlvsys_malloc(a, c * sizeof(int32_t)));
  h->end = static_cast<int64_t *>(zlvsys_malloc(a, c * sizeof(int64_t)));
  h->lb = static_cast<double *>(zlvsys_malloc(a, c * sizeof(double)));
  h->ub = static_cast<double *>(zlvsys_malloc(a, c * sizeof(double)));
  h->obj = static_cast<double *>(zlvsys_malloc(a, c * sizeof(double)));
  h->rhs = static_cast<double *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(double)));
  // Nothing in the problem has been changed yet, so a failure needs no undoing beyond freeing the
  // arrays.
  if (!h->cols || !h->cnt || !h->end || !h->lb || !h->ub || !h->obj || !h->rhs) {
    held_free(a, h);
    return 1001;
  }
  // The right-hand side is saved whole and later copied back. Adding the contributions again would
  // not restore the same bits.
  std::memcpy(h->rhs, d->rhs, size_t(m) * sizeof(double));
  int64_t work = m;
  for (int32_t j = 0, k = 0; j < n; ++j) {
    if (!(d->lb[j] > -kInf && d->ub[j] < kInf && d->ub[j] - d->lb[j] <= kFixedWidth)) continue;
    const double v = d->lb[j];
    h->cols[k] = j;
    h->lb[k] = d->lb[j];
    h->ub[k] = d->ub[j];
    h->obj[k] = d->obj[j];
    h->cnt[k] = d->matcnt[j];
    h->end[k] = d->matend[j];
    ++k;
    // Fixing a column at 2 with an entry of 3 in a row with right-hand side 10 leaves 4 for the
    // other columns. A cost of 5 and a diagonal of 4 add 5*2 + 0.5*4*4 = 18 to the offset.
    if (v != 0.0)
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) d->rhs[d->matind[p]] -= d->matval[p] * v;
    work += d->matend[j] - d->matbeg[j];
    h->offset += d->obj[j] * v + (q != nullptr ? 0.5 * q[j] * v * v : 0.0);
    d->obj[j] = 0.0;
    d->lb[j] = -kInf;
    d->ub[j] = kInf;
    d->matcnt[j] = 0;
    // The column is emptied by moving its end to its beginning. The entries stay in place, so
    // restoring the end and the count brings it back.
    d->matend[j] = d->matbeg[j];
  }
  detclock_charge(clk, uint64_t(work));
  h->count = count;
  h->active = true;
  return 0;
}

// Puts the held columns back into the problem (rows in the problem's order).
void release_fixed_columns(ZLVENV *env, LpData *d, HeldColumns *h) {
  if (!h->active) return;
  for (int32_t k = 0; k < h->count; ++k) {
    const int32_t j = h->cols[k];
    d->lb[j] = h->lb[k];
    d->ub[j] = h->ub[k];
    d->obj[j] = h->obj[k];
    d->matcnt[j] = h->cnt[k];
    d->matend[j] = h->end[k];
  }
  // The saved copy is in the problem's row order, so the rows must have been permuted back before
  // this.
  std::memcpy(d->rhs, h->rhs, size_t(d->rows) * sizeof(double));
  detclock_charge(barinit_clock(env), uint64_t(h->count) + uint64_t(d->rows));
  h->active = false;
}

// Values of the held columns in the results: x at the bound, the reduced
// cost from the row duals (pi in the problem's row order).
void held_results(ZLVENV *env, const LpData *d, const HeldColumns *h, double *x, double *dj,
                  const double *pi, const double *q) {
  int64_t work = 0;
  for (int32_t k = 0; k < h->count; ++k) {
    const int32_t j = h->cols[k];
    // Cost minus A'pi plus the quadratic gradient at the fixed value. It needs the original costs
    // and column ends, so release_fixed_columns has to run first.
    double r = double(d->objsen) * d->obj[j];
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) r -= d->matval[p] * pi[d->matind[p]];
    work += d->matend[j] - d->matbeg[j] + 1;
    if (q != nullptr) r += double(d->objsen) * q[j] * d->lb[j];
    x[j] = d->lb[j];
    dj[j] = r;
  }
  detclock_charge(barinit_clock(env), uint64_t(work));
}

}  // namespace

// Runs one barrier solve from the problem to the result arrays. A null model means a fresh start,
// otherwise the given one is continued. Columns are held, ranges relabelled and rows permuted on
// the way in and undone on the way out, also when a step fails; that is why the steps after the
// set-up are guarded by st instead of returning early.
int barpdpc_driver(ZLVENV *env, ZLVLP *lp, BarrierModel *model, double *x, double *slack,
                   double *dj, double *pi, double *objval, int32_t *pfeas, int32_t *dfeas,
                   int32_t *solstat, int64_t *itcnt, int32_t *quality, int32_t *indvalid,
                   double *ind_col, double *ind_upper, double *ind_row) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  *objval = 0.0;
  *itcnt = 0;
  *pfeas = *dfeas = 0;
  *solstat = 0;
  *quality = 0;
  if (indvalid != nullptr) *indvalid = 0;
  LpData *d = lp->lpdata;
  int st = 0;
  if (d->matend == nullptr && (st = load_build_column_ends(env, lp)) != 0) return st;
  load_scale(env, lp, zlvparams_int_or(env, ZLVPARAM_Read_Scale, 0));
  DetClock *clk = barinit_clock(env);
  const int32_t reused = model != nullptr ? 1 : 0;
  bool keep = false, ranges_marked = false, copied = false;
  // The iterate is in the homogeneous variants' scaled form (from the
  // rescaling of a kept iterate, or once the loop has run).
  bool scaled = false;
  int32_t permuted = 0;
  Allocator *a = barinit_alloc(env);
  int32_t *work = nullptr;
  HeldColumns held;
  const QMatrix *heldq = barinit_diag_q(lp);
  // Done before the model is built or refreshed, so that the model sees the emptied columns with
  // open bounds.
  if ((st = hold_fixed_columns(env, d, &held, heldq != nullptr ? heldq->diag : nullptr)) != 0) return st;
  if (model == nullptr) {
    model = barinit_model_new_held(env, lp, held.cols, held.count, &st);
    if (model == nullptr) {
      release_fixed_columns(env, d, &held);
      held_free(a, &held);
      return st != 0 ? st : 1001;
    }
  } else {
    // A refresh that cannot list the free columns ends the run.
    st = barinit_setthreads_held(env, lp, model->problem, 0, held.cols, held.count);
    // A kept iterate is stored in plain form, and the homogeneous variants need it multiplied by
    // tau again.
    if (model->work->algorithm != 0) {
      barpdpc_scale_iterate(model, 0, clk);
      scaled = true;
    }
  }
  BarrierProblem *bp = model->problem;
  bp->objoffset = d->objoffset + held.offset;
  const int32_t m = bp->rows, n = bp->ncols;
  // Set before a fresh model knows its dense columns, and worked out again below once
  // bardense_find has run; the continued case needs it already here.
  bool permute_rows = model->dense == nullptr || model->dense->mode != 2;
  if (st == 0) st = callback_check_termination(env);
  if (st == 0) {
    barpdpc_mark_range_rows(model, 'E', clk);
    ranges_marked = true;
  }
  const int32_t T = bp->threads;
  if (st == 0 && !reused) {
    // The order matters: the dense columns are found with the help of the row copy, their number
    // fixes the size m + extra of the factor, and the ordering fills in the factor's permutation.
    st = barinit_dense_new(env, model);
    if (st == 0) barmatve_rowcopy(bp, clk);
    if (st == 0) st = bardense_find(env, model);
    if (st == 0) {
      const DenseColumns *dc = model->dense;
      const int32_t extra = dc != nullptr && dc->kind == 1 ? dc->nextra : 0;
      if (dc != nullptr) bp->hasdense = 1;
      st = barinit_factor_new(env, &model->factor, m, m + extra, dc != nullptr ? dc->nupd : 0, T);
    }
    if (st == 0) st = barorder_order(env, bp, model->factor, model->dense);
  }
  if (st == 0) st = callback_check_termination(env);
  if (st == 0) {
    if (!reused) {
      st = barsymbo_stats(env, model, 1);
      if (st == 0) st = barinit_iterate_new(env, model);
      if (st == 0) st = barinit_work_new(env, model, 0);
    } else {
      SparseFactor *f = model->factor;
      // The engine is built for a fixed number of workers and is set up anew if the thread count
      // has changed since the model was kept.
      if (f->engine == nullptr || f->engine->workers != T)
        if (edinit_factor_setup(env, bp, f, model->dense, T) != 0) st = 1001;
      bp->threads = T;
      if (st == 0 && permute_rows) st = iterate_rows_to_factor(env, model, model->iterate);
    }
  }
  // Rows stay in the problem's order when the dense columns ask for it.
  permute_rows = model->dense == nullptr || model->dense->mode != 2;
  if (st == 0 && permute_rows) {
    // Room for the inverse permutation as well, so that putting the
    // problem's rows back at the end takes no memory and cannot fail.
    work = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? 2 * m : 1) * sizeof(int32_t)));
    if (work == nullptr) st = 1001;
    else {
      barorder_permute(env, bp, model->factor->perm, work);
      permuted = 1;
    }
  }
  // The permutation changed the row indices, so the row-wise copy is rebuilt before anything reads
  // it.
  if (st == 0) barmatve_rowcopy(bp, clk);
  if (st == 0 && model->dense != nullptr && model->dense->kind == 1) {
    // The dense rows' pattern by factor position: rows are positions once
    // permuted, else through the inverse permutation.
    const int32_t g = m + model->dense->nextra;
    auto *pos = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * sizeof(int32_t)));
    if (pos == nullptr) {
      st = 1001;
    } else {
      for (int32_t i = 0; i < g; ++i) pos[i] = permuted ? i : model->factor->iperm[i];
      barsymbo_dense_pattern(env, bp, model->dense, pos);
      zlvsys_free(a, &pos);
    }
  }
  if (st == 0) st = callback_check_termination(env);
  if (st == 0) {
    st = barpdpc_loop(env, model, reused, objval, pfeas, dfeas, itcnt, quality, &permuted);
    scaled = model->work->algorithm != 0;
    bool results = false;
    // After the iteration limit the model is kept so that the next call can continue. After a time
    // limit or an interruption that is done only if at least one iteration was completed. Codes of
    // 1000 and above give no results here.
    if (st == 10) {
      keep = true;
      results = true;
    } else if (st == 11 || st == 13 || st == 25) {
      if (*itcnt > 0) {
        keep = true;
        results = true;
      }
    } else if (st < 1000) {
      results = true;
    }
    if (results) {
      int r = 0;
      // The rows go back to the problem's order and then the scaling is taken out. After the copy
      // the kept iterate is in plain form, as a later call expects it.
      if (permuted) r = iterate_rows_to_problem(env, model, model->iterate);
      if (r != 0) {
        // An error ends the call: the model goes with it, as a kept one
        // would hold a point still in the factor's row order.
        st = r;
        keep = false;
      } else {
        if (scaled) barpdpc_scale_iterate(model, 1, clk);
        scaled = false;
        barpdpc_copy_results(bp, model->iterate, x, slack, dj, pi, solstat, clk);
        copied = true;
      }
    }
  }
  // A limit reached before the first iteration still reports a point, in
  // the problem's row order and out of the homogeneous scaling.
  if ((st == 11 || st == 13 || st == 25) && !copied) {
    int r = 0;
    // A stop before the iterate existed still needs a point to copy, so one is created here.
    if (model->iterate == nullptr) r = barinit_iterate_new(env, model);
    else if (permuted) r = iterate_rows_to_problem(env, model, model->iterate);
    if (r != 0) {
      st = r;
    } else {
      if (scaled) barpdpc_scale_iterate(model, 1, clk);
      barpdpc_copy_results(bp, model->iterate, x, slack, dj, pi, solstat, clk);
    }
  }
  // Undoes the row permutation with its inverse, held in the second half of work, and rebuilds the
  // row copy to match. It runs on failures too, since the data belong to the caller's problem.
  if (permuted) {
    int32_t *inv = work + m;
    barpdpc_invert_perm(env, model->factor->perm, m, inv);
    barorder_permute(env, bp, inv, work);
    permuted = 0;
    barmatve_rowcopy(bp, clk);
  }
  // Comes after the rows are back in order, because the saved right-hand side is in that order.
  if (held.active) {
    // The row copy keeps the run's view (sized for it); each run rebuilds it.
    release_fixed_columns(env, d, &held);
    if (*solstat == 1) held_results(env, d, &held, x, dj, pi, heldq != nullptr ? heldq->diag : nullptr);
  }
  BarrierWork *w = model->work;
  if (w != nullptr && w->indicators_valid == 1 && ind_col != nullptr && ind_upper != nullptr &&
      ind_row != nullptr && st != 1001) {
    double *dx = V(w, kVecDx), *dz = V(w, kVecDz);
    // The row parts of the direction (dy and the slacks' dx) in the
    // problem's row order, through copies: a kept model's direction stays
    // in the factor's order, so a later call reads it in that order again.
    double *dy = barwork_dy(w), *dxrow = dx + n;
    double *rowdir = nullptr;
    int r = 0;
    if (permute_rows) {
      rowdir = static_cast<double *>(zlvsys_malloc(a, size_t(m > 0 ? 2 * m : 1) * sizeof(double)));
      if (rowdir == nullptr) {
        r = 1001;
      } else {
        std::memcpy(rowdir, dy, size_t(m) * sizeof(double));
        std::memcpy(rowdir + m, dxrow, size_t(m) * sizeof(double));
        detclock_charge(clk, uint64_t(2 * m));
        dy = rowdir;
        dxrow = rowdir + m;
        r = rows_to_problem(env, model, {dy, dxrow});
      }
    }
    if (r == 0) {
      const BarrierIterate *it = model->iterate;
      const double ap = w->alpha_p, ad = w->alpha_d;
      for (int32_t j = 0; j < n; ++j) {
        // A value of -1 marks a missing bound. Otherwise it is the mean of two parts: how much the
        // distance to the bound was kept, and how much its dual shrank. A column settling on its
        // bound has a falling distance and a steady dual and comes out near 0; one staying inside
        // comes out near 1.
        if (bp->boundflags & 2)
          ind_col[j] = bp->lb[j] <= -kInf
                           ? -1.0
                           : (std::fabs(1.0 - it->z[j] / (it->z[j] - ad * dz[j])) +
                              indicator(it->x[j] - bp->lb[j], dx[j], ap)) / 2;
        else
          ind_col[j] = (indicator(it->x[j], dx[j], ap) + std::fabs(1.0 - it->z[j] / (it->z[j] - ad * dz[j]))) / 2;
        if (bp->boundflags & 1)
          ind_upper[j] = bp->ub[j] >= kInf ? -1.0 : indicator(it->w[j], C(w, kColDs)[j], ad);
        else
          ind_upper[j] = -1.0;
      }
      for (int32_t i = 0; i < m; ++i)
        ind_row[i] = bp->sense[i] == 'E'
                         ? -1.0
                         : (indicator(it->x[n + i], dxrow[i], ap) +
                            std::fabs(1.0 - it->y[i] / (it->y[i] - ad * dy[i]))) / 2;
      // Held columns sit at both bounds.
      for (int32_t k = 0; k < held.count; ++k) ind_col[held.cols[k]] = ind_upper[held.cols[k]] = 0.0;
      if (indvalid != nullptr) *indvalid = 1;
    }
    zlvsys_free(a, &rowdir);
  }
  held_free(a, &held);
  zlvsys_free(a, &work);
  // Needs the model, so it precedes the free, and it runs only if the rows were relabelled in this
  // call.
  if (ranges_marked) barpdpc_mark_range_rows(model, 'R', clk);
  if (!keep) barinit_model_free(env, &model);
  return st;
}
