/*
 * Keeps complementarity products, each a primal distance times its dual, from straying far from
 * their mean. barcentr_correct works on a direction: it averages the products at a slightly longer
 * step, then adds correcting terms and right-hand side changes for those outside a box around that
 * mean. barcentr_recentre changes the iterate itself in four phases: duals, row slacks, columns,
 * upper slacks. Each phase after the first takes its allowance from the residual norm returned by
 * the one before, so their order matters. The range bodies run on the calling thread or as tasks.
 */
#include "zelvo/barrier/barcentr.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/bariter.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/runtime/detmt.h"

namespace {

// A bound of this size or beyond counts as absent and forms no pair.
constexpr double kInf = 1e20;

// Signed distance back to the box, with the downward part limited to hi. For lo 1 and hi 100, a
// product of 0.25 gives 0.75, 150 gives -50, and 500 gives -100 rather than -400.
inline double violation(double p, double lo, double hi) {
  if (p < lo) return lo - p;
  if (p > hi) return std::max(-hi, hi - p);
  return 0.0;
}

// Trial products of the pairs at the steps ap, ad along the direction.
struct Trial {
  const BarrierProblem *bp;
  const BarrierIterate *it;
  BarrierWork *w;
  double ap, ad, dtau;
  // The bound is scaled by tau, so the distance also moves by l times dtau; dtau is zero when the
  // algorithm is 0.
  double lower(int32_t j) const {
    const double *x = it->x, *z = it->z, *l = bp->lb;
    const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
    return (x[j] - l[j] * it->tau + ap * (dx[j] - l[j] * dtau)) * (z[j] + ad * dz[j]);
  }
  // The step of the upper slack is not read from a vector but formed from ru, dx and dtau, so a
  // full primal step also absorbs the residual ru.
  double upper(int32_t j) const {
    const double *dx = w->vec[kVecDx], *ru = w->colvec[kColRu], *ds = w->colvec[kColDs];
    return (it->t[j] + ap * (ru[j] - dx[j] + bp->ub[j] * dtau)) * (it->w[j] + ad * ds[j]);
  }
  // The argument is the slack's index n + i, not the row number.
  double row(int32_t k) const {
    const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
    return (it->x[k] + ap * dx[k]) * (it->z[k] + ad * dz[k]);
  }
};

// Steps are lengthened before the products are judged: 0.5 becomes 0.7, and anything from 0.75 up
// becomes the full step 1.
Trial make_trial(const BarrierModel *model, double alpha_p, double alpha_d) {
  BarrierWork *w = model->work;
  return Trial{model->problem, model->iterate, w, std::min(1.0, 1.2 * alpha_p + 0.1),
               std::min(1.0, 1.2 * alpha_d + 0.1), w->algorithm != 0 ? w->dtau : 0.0};
}

// Sum and count of the trial products over the ranges.
double mean_range(const Trial &tr, int32_t c0, int32_t c1, int32_t r0, int32_t r1, int64_t *count) {
  const BarrierProblem *bp = tr.bp;
  const int32_t n = bp->ncols;
  double S = 0.0;
  int64_t k = 0;
  for (int32_t j = c0; j < c1; ++j)
    if (bp->lb[j] > -kInf) {
      S += tr.lower(j);
      ++k;
    }
  if (bp->boundflags & 1)
    for (int32_t j = c0; j < c1; ++j)
      if (bp->ub[j] < kInf) {
        S += tr.upper(j);
        ++k;
      }
  for (int32_t i = r0; i < r1; ++i)
    if (bp->sense[i] != 'E') {
      S += tr.row(n + i);
      ++k;
    }
  *count = k;
  return S;
}

// Steps 2 and 3 of a correction over a column range and a row range: the
// pairs whose trial product at (ap, ad) lies outside [lo, hi] get a
// correcting term. Writes the corrected count and the tick amount.
void barcentr_correct_range(const BarrierModel *model, int32_t j0, int32_t j1, int32_t i0, int32_t i1,
                            double mu_t, double ap, double ad, double lo, double hi, int64_t *count,
                            int64_t *work) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const Trial tr{bp, it, w, ap, ad, w->algorithm != 0 ? w->dtau : 0.0};
  const int32_t n = bp->ncols;
  const double *x = it->x, *z = it->z, *l = bp->lb, *theta = w->vec[kVecTheta], tau = it->tau;
  double *cz = w->vec[kVecCorrZ], *rhs = w->vec[kVecRhsX];
  int64_t fixed = 0;
  for (int32_t j = j0; j < j1; ++j)
    if (l[j] > -kInf) {
      const double v = violation(tr.lower(j), lo, hi);
      if (v == 0.0) continue;
      const double d = x[j] - l[j] * tau;
      // Dividing the violation by the distance turns it into a change of the dual. The other term
      // is a floor that keeps mu_t / d + z + cz from going below zero. With d 2, mu_t 4, z 10, cz
      // 0 and v -50, the wish is -25 but the floor is -12, so delta is -12.
      const double delta = std::max(-(mu_t / d + z[j] + cz[j]), v / d);
      cz[j] += delta;
      rhs[j] -= theta[j] * delta;
      ++fixed;
    }
  if (bp->boundflags & 1) {
    double *cs = w->colvec[kColCorrS];
    for (int32_t j = j0; j < j1; ++j)
      if (bp->ub[j] < kInf) {
        const double v = violation(tr.upper(j), lo, hi);
        if (v == 0.0) continue;
        const double d = it->t[j];
        const double delta = std::max(-(mu_t / d + it->w[j] + cs[j]), v / d);
        cs[j] += delta;
        // The dual of an upper bound enters the column's dual equation with the opposite sign to
        // z, hence the plus. Both updates of rhs[j] belong to the same column range, so one task
        // makes them.
        rhs[j] += theta[j] * delta;
        ++fixed;
      }
  }
  for (int32_t i = i0; i < i1; ++i) {
    if (bp->sense[i] == 'E') continue;
    const int32_t q = n + i;
    const double v = violation(tr.row(q), lo, hi);
    if (v == 0.0) continue;
    const double d = x[q];
    const double delta = std::max(-(mu_t / d + z[q] + cz[q]), v / d);
    cz[q] += delta;
    rhs[q] -= theta[q] * delta;
    ++fixed;
  }
  *count = fixed;
  *work = 2 * int64_t(j1 - j0) + int64_t(i1 - i0);
}

void barcentr_mean_task(BarTask *t) {
  // The context is a Trial here but a BarrierModel in the correcting task; each body must be
  // paired with its own.
  const Trial *tr = static_cast<const Trial *>(t->ctx);
  t->out[0] = mean_range(*tr, t->c0, t->c1, t->r0, t->r1, &t->count);
  t->work = 2 * int64_t(t->c1 - t->c0) + int64_t(t->r1 - t->r0);
}

// Inputs: mu_t, ap, ad, lo, hi.
void barcentr_correct_task(BarTask *t) {
  barcentr_correct_range(static_cast<const BarrierModel *>(t->ctx), t->c0, t->c1, t->r0, t->r1, t->in[0],
                         t->in[1], t->in[2], t->in[3], t->in[4], &t->count, &t->work);
}

// Recentring state shared by the phase bodies.
struct Recentre {
  const BarrierProblem *bp;
  BarrierIterate *it;
  BarrierWork *w;
  double mu, allowance;
  double dual_allowance;  // phase 1's, for the quadratic cap of phase 3
};

// Phase 1 over the ranges; returns the 1-norm of rp over the rows.
double barcentr_recentre_duals(const Recentre &rc, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  const BarrierProblem *bp = rc.bp;
  BarrierIterate *it = rc.it;
  const int32_t n = bp->ncols;
  double *x = it->x, *z = it->z, *rd = rc.w->vec[kVecRd];
  const double mu = rc.mu, a1 = rc.allowance;
  // Lifts a dual whose product is under one percent of mu towards mu / d. The cap lets r fall no
  // lower than -a1, and a raise of half the dual or less is dropped. With mu 1, d 0.001, q 1, r
  // 0.2 and a1 0.5, the target raise is 999 but the cap is 0.7, so q becomes 1.7 and r becomes
  // -0.5.
  auto raise = [&](double d, double &q, double &r) {
    if (!(0.01 * mu > d * q && d > 0.0)) return;
    double g = mu / d - q;
    g = std::min(g, r > 0.0 ? a1 + r : a1);
    if (g > 0.5 * q) {
      q += g;
      r -= g;
    }
  };
  for (int32_t j = c0; j < c1; ++j)
    if (bp->lb[j] > -kInf) raise(x[j] - bp->lb[j], z[j], rd[j]);
  for (int32_t i = r0; i < r1; ++i)
    if (bp->sense[i] != 'E') raise(x[n + i], z[n + i], rd[n + i]);
  if (it->t != nullptr && (bp->boundflags & 1)) {
    double *ws = it->t, *s = it->w;
    for (int32_t j = c0; j < c1; ++j) {
      if (!(bp->ub[j] < kInf)) continue;
      if (!(0.01 * mu > ws[j] * s[j] && ws[j] > 0.0)) continue;
      double g = mu / ws[j] - s[j];
      // Raising this dual increases rd, so here a negative residual is what gives extra room. The
      // residual already includes the change made for the lower bound of the same column.
      g = std::min(g, rd[j] < 0.0 ? a1 - rd[j] : a1);
      if (g > 0.5 * s[j]) {
        s[j] += g;
        rd[j] += g;
      }
    }
  }
  // This phase leaves rp untouched; its norm is taken here because the next phase needs it for its
  // allowance.
  return barstart_range_norm1(barwork_rp(rc.w), r0, r1);
}

// Phase 2 over a row range; returns the new 1-norm of rp there.
double barcentr_recentre_slacks(const Recentre &rc, int32_t r0, int32_t r1) {
  const BarrierProblem *bp = rc.bp;
  const int32_t n = bp->ncols;
  double *x = rc.it->x, *z = rc.it->z, *rp = barwork_rp(rc.w);
  for (int32_t i = r0; i < r1; ++i) {
    const char sn = bp->sense[i];
    if (sn == 'E') continue;
    const int32_t k = n + i;
    // The roles are swapped against phase 1: the dual is the divisor and must be positive, and the
    // primal member is raised. The negated test also skips a pair whose product is NaN.
    if (!(0.01 * rc.mu > x[k] * z[k] && z[k] > 0.0)) continue;
    double g = rc.mu / z[k] - x[k];
    g = std::min(g, rp[i] > 0.0 ? rc.allowance + rp[i] : rc.allowance);
    if (g > 0.5 * x[k]) {
      x[k] += g;
      if (sn == 'L') rp[i] -= g;
      else rp[i] += g;
    }
  }
  // Equality rows have no slack to raise, yet their residuals count in the norm.
  return barstart_range_norm1(rp, r0, r1);
}

// Phase 3 over a column range, in increasing order: a raise of x_j moves
// the row residuals later columns see. Returns the 1-norm of ru over the
// range when the upper slacks exist (else 0) and adds its tick amount.
double barcentr_recentre_columns(const Recentre &rc, int32_t c0, int32_t c1, int64_t *work) {
  const BarrierProblem *bp = rc.bp;
  BarrierIterate *it = rc.it;
  BarrierWork *w = rc.w;
  const bool uppers = it->t != nullptr && (bp->boundflags & 1);
  double *x = it->x, *z = it->z, *rp = barwork_rp(w), *rd = w->vec[kVecRd];
  double *ru = uppers ? w->colvec[kColRu] : nullptr;
  const double *l = bp->lb, *qdiag = bp->qobj;
  const double mu = rc.mu, a3 = rc.allowance, a1 = rc.dual_allowance;
  int64_t nz = 0;
  for (int32_t j = c0; j < c1; ++j) {
    if (!(l[j] > -kInf)) continue;
    const double d = x[j] - l[j];
    if (!(0.01 * mu > d * z[j] && z[j] > 0.0)) continue;
    // The raise that would bring the product up to mu, before the caps. With mu 1, z 2 and d 0.001
    // it is 0.499. For a3 0.01, a row with coefficient 4 and residual 2 would allow 0.51, but one
    // with residual -2 allows just 0.0025. That still exceeds half of d, so x_j rises by 0.0025.
    double g = mu / z[j] - d;
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      const double a = bp->colval[q], r = rp[bp->rowind[q]];
      if (a * r > 0.0) g = std::min(g, std::fabs(r) / std::fabs(a) + a3);
      else g = std::min(g, a3 / std::fabs(a));
    }
    nz += bp->colend[j] - bp->colbeg[j];
    // The raise uses up the upper-bound residual of the column, so that residual caps it as well.
    if (uppers) g = std::min(g, ru[j] > 0.0 ? ru[j] + a3 : a3);
    // With a quadratic term the raise also moves the column's dual
    // residual, by sigma q_j per unit: it is capped by the dual allowance
    // the same way and the residual kept up to date, so that the
    // termination test never judges a residual the raise has made stale.
    const double qj = qdiag != nullptr ? double(bp->objsense) * qdiag[j] : 0.0;
    // When q_j and rd[j] differ in sign the raise first shrinks the residual, which gives extra
    // room. With q_j 2, rd[j] -3 and a1 1 the cap is 2, and rd[j] ends at 1, exactly the
    // allowance.
    if (qj != 0.0) g = std::min(g, (qj * rd[j] < 0.0 ? std::fabs(rd[j]) + a1 : a1) / std::fabs(qj));
    if (g > 0.5 * d) {
      x[j] += g;
      rd[j] += qj * g;
      if (uppers) ru[j] -= g;
      for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) rp[bp->rowind[q]] -= bp->colval[q] * g;
    }
  }
  *work += nz + (c1 - c0);
  // Taken after the raises, so phase 4 sees the residuals as this phase leaves them.
  return uppers ? barstart_range_norm1(ru, c0, c1) : 0.0;
}

// Phase 4 over a column range.
void recentre_upper(const Recentre &rc, int32_t c0, int32_t c1) {
  const BarrierProblem *bp = rc.bp;
  double *ws = rc.it->t, *s = rc.it->w, *ru = rc.w->colvec[kColRu];
  for (int32_t j = c0; j < c1; ++j) {
    if (!(bp->ub[j] < kInf)) continue;
    // The slack can grow only while its dual is positive, because the target mu / s[j] divides by
    // it.
    if (!(0.01 * rc.mu > ws[j] * s[j] && s[j] > 0.0)) continue;
    double g = rc.mu / s[j] - ws[j];
    g = std::min(g, ru[j] > 0.0 ? rc.allowance + ru[j] : rc.allowance);
    if (g > 0.5 * ws[j]) {
      ws[j] += g;
      ru[j] -= g;
    }
  }
}

void barcentr_recentre_duals_task(BarTask *t) {
  t->out[0] = barcentr_recentre_duals(*static_cast<const Recentre *>(t->ctx), t->c0, t->c1, t->r0, t->r1);
  t->work = 3 * int64_t(t->c1 - t->c0) + 2 * int64_t(t->r1 - t->r0);
}

void barcentr_recentre_slacks_task(BarTask *t) {
  t->out[0] = barcentr_recentre_slacks(*static_cast<const Recentre *>(t->ctx), t->r0, t->r1);
  t->work = 2 * int64_t(t->r1 - t->r0);
}

void barcentr_recentre_upper_task(BarTask *t) {
  recentre_upper(*static_cast<const Recentre *>(t->ctx), t->c0, t->c1);
  t->work = int64_t(t->c1 - t->c0);
}

// Runs one phase over T tasks and sums their first outputs in task order.
double run_phase(ZLVENV *env, void (*body)(BarTask *), void *ctx, int32_t T, int32_t n, int32_t m) {
  BarTask tasks[kBarMaxTasks];
  barstart_task_ranges(tasks, T, n, m, body, ctx);
  barstart_run_tasks(env, tasks, T);
  double s = 0.0;
  // Adding in task order rather than in order of completion keeps the rounding of the sum
  // independent of thread timing.
  for (int32_t k = 0; k < T; ++k) s += tasks[k].out[0];
  return s;
}

}  // namespace

void barcentr_correct(ZLVENV *env, BarrierModel *model, int64_t *count, double mu_t,
                      double alpha_p, double alpha_d) {
  const BarrierProblem *bp = model->problem;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  const Trial tr = make_trial(model, alpha_p, alpha_d);
  const bool split = barstart_split(T, int64_t(n) + m);
  BarTask tasks[kBarMaxTasks];
  int64_t k = 0;
  double S = 0.0;
  if (!split) {
    S = mean_range(tr, 0, n, 0, m, &k);
  } else {
    // The box depends on the mean over all pairs, so the averaging pass must finish before any
    // correction starts.
    barstart_task_ranges(tasks, T, n, m, barcentr_mean_task, const_cast<Trial *>(&tr));
    barstart_run_tasks(env, tasks, T);
    for (int32_t q = 0; q < T; ++q) {
      S += tasks[q].out[0];
      k += tasks[q].count;
    }
  }
  double lo = 0.0, hi = 0.0;
  if (k > 0) {
    double mean = S / double(k);
    // A negative mean would turn the box upside down: -1 would give lo -0.1 and hi -10. Without
    // any pairs both limits stay 0 and there is nothing to correct.
    if (mean < 0.0) mean = mu_t / double(k);
    lo = 0.1 * mean;
    hi = 10.0 * mean;
  }
  if (!split) {
    int64_t work = 0;
    barcentr_correct_range(model, 0, n, 0, m, mu_t, tr.ap, tr.ad, lo, hi, count, &work);
    detclock_charge(barinit_clock(env), uint64_t(4 * (n + m)));
    return;
  }
  for (int32_t q = 0; q < T; ++q) {
    // The ranges set for the averaging pass are kept; just the body, the context and the inputs
    // change.
    tasks[q].body = barcentr_correct_task;
    tasks[q].ctx = model;
    tasks[q].in[0] = mu_t;
    tasks[q].in[1] = tr.ap;
    tasks[q].in[2] = tr.ad;
    tasks[q].in[3] = lo;
    tasks[q].in[4] = hi;
  }
  barstart_run_tasks(env, tasks, T);
  int64_t fixed = 0;
  for (int32_t q = 0; q < T; ++q) fixed += tasks[q].count;
  *count = fixed;
}

void barcentr_recentre(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const int64_t pairs = bp->pairs;
  // P divides the average and the allowances below, so it must not be zero.
  if (pairs == 0) return;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  const bool uppers = it->t != nullptr && (bp->boundflags & 1);
  const double P = double(pairs);
  // Both steps are zero, so mu is the average at the present iterate. It stays fixed through all
  // phases, even as they change the products.
  Recentre rc{bp, it, w, bariter_trial_complementarity(model, clk, 0.0, 0.0) / P, 0.0, 0.0};
  // Phase 1: duals.
  rc.allowance = std::max(1e-7, barstart_norm1(w->vec[kVecRd], n + m, clk) / P);
  // Saved because rc.allowance is overwritten for each phase, while phase 3 still needs this value
  // for its quadratic cap. A dual residual norm of 0.002 over 100 pairs gives 2e-5; a zero norm
  // gives the floor 1e-7, so small raises remain possible.
  const double a1 = rc.allowance;
  double rpnorm;
  if (barstart_split(T, int64_t(n) + m)) {
    rpnorm = run_phase(env, barcentr_recentre_duals_task, &rc, T, n, m);
  } else {
    rpnorm = barcentr_recentre_duals(rc, 0, n, 0, m);
    detclock_charge(clk, uint64_t(3 * n + 2 * m));
  }
  // Phase 2: row slacks.
  rc.allowance = std::max(1e-7, rpnorm / P);
  // The tasks read the allowance through the shared rc, so it is set before they start and changed
  // again only after their run. This phase handles rows alone, and the choice to split therefore
  // looks at m and not at n + m.
  if (barstart_split(T, m)) {
    rpnorm = run_phase(env, barcentr_recentre_slacks_task, &rc, T, n, m);
  } else {
    rpnorm = barcentr_recentre_slacks(rc, 0, m);
    detclock_charge(clk, uint64_t(2 * m));
  }
  // Phase 3: columns, in order on this thread (they share the row residuals).
  rc.dual_allowance = a1;
  rc.allowance = std::max(1e-7, rpnorm / P);
  int64_t work = 0;
  const double runorm = barcentr_recentre_columns(rc, 0, n, &work);
  detclock_charge(clk, uint64_t(work));
  // Phase 4: upper slacks.
  if (uppers) {
    // Phase 3 has already spent part of ru on raising columns, so the allowance comes from what
    // remains.
    rc.allowance = std::max(1e-7, runorm / P);
    if (barstart_split(T, n)) {
      // The returned sum is dropped, since no later phase needs a norm.
      run_phase(env, barcentr_recentre_upper_task, &rc, T, n, m);
    } else {
      recentre_upper(rc, 0, n);
      detclock_charge(clk, uint64_t(n));
    }
  }
}
