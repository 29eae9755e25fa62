/*
 * Finds how far the current direction can be followed on the primal and on the dual side before a
 * quantity that must stay nonnegative reaches zero. A range kernel does the ratio test over a
 * block of columns and rows, either once over everything or as one chunk per thread whose minima
 * are then merged. When w->algorithm is nonzero, tau and kappa limit both lengths too, and a
 * second kernel decides whether unequal lengths are worth keeping. The iterate is only read; the
 * lengths go to the caller and into the work structure.
 */
#include "zelvo/barrier/barrat.h"

#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

// Cuts a to the point where v + a * d reaches zero, and leaves it alone if that point lies beyond
// a. With a = 1.05, v = 2 and d = -4 the sum is -2.2, so a becomes 0.5. For v >= 0 and a > 0 the
// test passes only with a negative d, so the divisor is then not zero.
inline void lower(double &a, double v, double d) {
  if (a * d + v < 0.0) a = -v / d;
}

// Lowers ap and ad over the pairs of columns [c0, c1) and rows [r0, r1).
int64_t barrat_ratio_range(const BarrierModel *model, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                    double *ap, double *ad) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const BarrierWork *w = model->work;
  const int32_t n = bp->ncols;
  const double *x = it->x, *z = it->z, *l = bp->lb, *u = bp->ub;
  const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  const double tau = it->tau, dtau = w->algorithm != 0 ? w->dtau : 0.0;
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  double a = *ap, b = *ad;
  for (int32_t j = c0; j < c1; ++j) {
    if (lowers) {
      if (l[j] > -kInf) {
        // The distance to a scaled lower bound is x - l * tau, so its change also contains l *
        // dtau.
        lower(a, x[j] - l[j] * tau, dx[j] - l[j] * dtau);
        lower(b, z[j], dz[j]);
      }
    } else {
      // Without the lower-bound flag l is not consulted, and x itself must stay nonnegative.
      lower(a, x[j], dx[j]);
      lower(b, z[j], dz[j]);
    }
  }
  if (uppers) {
    const double *ws = it->t, *s = it->w, *dw = w->colvec[kColDw], *ds = w->colvec[kColDs];
    for (int32_t j = c0; j < c1; ++j)
      if (u[j] < kInf) {
        lower(a, ws[j], dw[j]);
        lower(b, s[j], ds[j]);
      }
  }
  for (int32_t i = r0; i < r1; ++i)
    if (bp->sense[i] != 'E') {
      lower(a, x[n + i], dx[n + i]);
      lower(b, z[n + i], dz[n + i]);
    }
  *ap = a;
  *ad = b;
  return 2 * int64_t(c1 - c0) + int64_t(r1 - r0);
}

// The cross term of the longer step over the ranges.
double barrat_cross_range(const BarrierModel *model, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                   bool primal_longer, int64_t *work) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const BarrierWork *w = model->work;
  const int32_t n = bp->ncols;
  const double *x = it->x, *z = it->z, *l = bp->lb, *u = bp->ub;
  const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  const bool lowers = (bp->boundflags & 2) != 0, uppers = (bp->boundflags & 1) != 0;
  // One side's iterate against the other side's step: a·b over columns and
  // rows, minus scale times the lower-bound terms l·lw, plus the upper-bound
  // pairs p·q.
  auto part = [&](const double *a, const double *b, const double *lw, double scale, const double *p,
                  const double *q) {
    double v = 0.0, t = 0.0;
    for (int32_t k = c0; k < c1; ++k) v += a[k] * b[k];
    for (int32_t k = n + r0; k < n + r1; ++k) v += a[k] * b[k];
    if (lowers)
      for (int32_t j = c0; j < c1; ++j)
        if (l[j] > -kInf) t += l[j] * lw[j];
    v -= scale * t;
    if (uppers)
      for (int32_t j = c0; j < c1; ++j)
        if (u[j] < kInf) v += p[j] * q[j];
    return v;
  };
  // First-order rate at which the complementarity sum changes when only the longer side moves on:
  // the dual values against the primal step, or the primal distances against the dual step.
  const double v = primal_longer ? part(z, dx, z, w->dtau, it->w, w->colvec[kColDw])
                                 : part(x, dz, dz, it->tau, it->t, w->colvec[kColDs]);
  *work += 3 * int64_t(c1 - c0) + int64_t(r1 - r0);
  return v;
}

void barrat_ratio_task(BarTask *t) {
  const auto *model = static_cast<const BarrierModel *>(t->ctx);
  t->work = barrat_ratio_range(model, t->c0, t->c1, t->r0, t->r1, &t->out[6], &t->out[7]);
}

void barrat_cross_task(BarTask *t) {
  const auto *model = static_cast<const BarrierModel *>(t->ctx);
  // The cross kernel adds to the count instead of assigning it, so the ticks of the ratio pass
  // must be cleared first.
  t->work = 0;
  t->out[0] = barrat_cross_range(model, t->c0, t->c1, t->r0, t->r1, t->in[0] > t->in[1], &t->work);
}

}  // namespace

void barrat_step_ratios(ZLVENV *env, BarrierModel *model, double *ap_out, double *ad_out) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  DetClock *clk = barinit_clock(env);
  const bool split = barstart_split(T, int64_t(n) + m);
  BarTask tasks[kBarMaxTasks];
  // Starting slightly above a full step means that 1.05 comes back when nothing blocks before it.
  double ap = 1.05, ad = 1.05;
  if (!split) {
    detclock_charge(clk, uint64_t(barrat_ratio_range(model, 0, n, 0, m, &ap, &ad)));
  } else {
    barstart_task_ranges(tasks, T, n, m, barrat_ratio_task, model);
    for (int32_t k = 0; k < T; ++k) {
      // The kernel reads these two slots as its starting lengths and only lowers them.
      tasks[k].out[6] = ap;
      tasks[k].out[7] = ad;
    }
    barstart_run_tasks(env, tasks, T);
    for (int32_t k = 0; k < T; ++k) {
      ap = std::min(ap, tasks[k].out[6]);
      ad = std::min(ad, tasks[k].out[7]);
    }
  }
  if (w->algorithm != 0) {
    // tau and kappa are shared by both sides, so each limits both lengths.
    if (w->dtau < 0.0) {
      ap = std::min(ap, it->tau / -w->dtau);
      ad = std::min(ad, it->tau / -w->dtau);
    }
    if (w->dkappa < 0.0) {
      ap = std::min(ap, it->kappa / -w->dkappa);
      ad = std::min(ad, it->kappa / -w->dkappa);
    }
    if (ap != ad) {
      double v = 0.0;
      if (!split) {
        int64_t work = 0;
        v = barrat_cross_range(model, 0, n, 0, m, ap > ad, &work);
        detclock_charge(clk, uint64_t(work));
      } else {
        // The ranges and the context from the first pass still hold; only the body and its inputs
        // change.
        for (int32_t k = 0; k < T; ++k) {
          tasks[k].body = barrat_cross_task;
          tasks[k].in[0] = ap;
          tasks[k].in[1] = ad;
        }
        barstart_run_tasks(env, tasks, T);
        for (int32_t k = 0; k < T; ++k) v += tasks[k].out[0];
      }
      // A positive sum means the extra length would raise complementarity, so 0.9 and 0.6 become
      // 0.6 and 0.6. Otherwise the lengths stay different.
      if (v > 0.0) {
        if (ap > ad) ap = ad;
        else ad = ap;
      }
    }
  }
  if (bp->qobj != nullptr) ap = ad = std::min(ap, ad);
  w->ratio_p = ap;
  w->ratio_d = ad;
  *ap_out = ap;
  *ad_out = ad;
}
