/*
 * Builds the starting point of the barrier, and holds the norms, the chunked task runner and the
 * removal of dependent equality rows. The heuristic start factors the model with simple weights,
 * solves for a primal and, for some settings, a dual estimate, and then pushes bounded quantities
 * off their bounds by two shifts; the plain start uses the shifts alone. Both record the shifts
 * and the starting norm in the work structure, and compute the gap-based kappa last because it
 * needs the finished point. Row removal reads the pivots, so it needs a completed factorisation.
 */
#include "zelvo/barrier/barstart.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {
// Entries (columns plus rows over all chunks) below which a split kernel
// is not handed to the team. A pass costs about a nanosecond per entry; a
// hand-over costs a few microseconds when the members are still awake, and
// tens when they went to sleep during the factorisation and solves between
// two kernels, which is the common case: netlib models below this size
// ran slower at 2, 4 and 8 threads with their kernels split.
constexpr int64_t kBarTeamSpan = 32768;

constexpr double kInf = 1e20;

// max(d, |v|) keeping the sign of v when |v| > d.
inline double away(double d, double v) { return v > d ? v : v < -d ? -v : d; }

}  // namespace

double barstart_norm1(const double *v, int32_t len, DetClock *clk) {
  if (len <= 0) return 0.0;
  double s = 0.0;
  for (int32_t i = 0; i < len; ++i) s += std::fabs(v[i]);
  detclock_charge(clk, uint64_t(len));
  return s;
}

double barstart_norm_inf(const double *v, int32_t len, DetClock *clk) {
  if (len <= 0) return 0.0;
  double s = 0.0;
  for (int32_t i = 0; i < len; ++i)
    if (std::fabs(v[i]) > s) s = std::fabs(v[i]);
  detclock_charge(clk, uint64_t(len));
  return s;
}

// b is touched only when bit 0 of flags is set, so it may be null for a problem without upper
// bounds.
double barstart_norm_inf_pair(int32_t la, int32_t lb, int32_t flags, const double *a,
                              const double *b, DetClock *clk) {
  double s = barstart_norm_inf(a, la, clk);
  if (flags & 1) s = std::max(s, barstart_norm_inf(b, lb, clk));
  return s;
}

// Unlike the full-length norms this charges no ticks; a caller working on a chunk has to count the
// work itself.
double barstart_range_norm1(const double *v, int32_t first, int32_t end) {
  double s = 0.0;
  for (int32_t i = first; i < end; ++i) s += std::fabs(v[i]);
  return s;
}

double barstart_range_norm_inf(const double *v, int32_t first, int32_t end) {
  double s = 0.0;
  for (int32_t i = first; i < end; ++i)
    if (std::fabs(v[i]) > s) s = std::fabs(v[i]);
  return s;
}

// The upper limit on T protects the fixed-size task arrays; the length test asks for 100 entries
// per thread, so four threads need at least 400.
bool barstart_split(int32_t T, int64_t len) {
  return T > 1 && T <= kBarMaxTasks && len >= 100 * int64_t(T);
}

void barstart_task_ranges(BarTask *tasks, int32_t T, int32_t n, int32_t m, void (*body)(BarTask *),
                          void *ctx) {
  // Rounding up by one makes T chunks cover everything, and clamping to the end leaves later
  // chunks short or empty. For n = 10 and T = 4 the chunks are [0,3), [3,6), [6,9) and [9,10); for
  // n = 3 the last is [3,3). The products are formed in 64 bits so they cannot overflow before the
  // clamp.
  const int32_t c = n / T + 1, r = m / T + 1;
  for (int32_t k = 0; k < T; ++k) {
    BarTask &t = tasks[k];
    t.body = body;
    t.ctx = ctx;
    t.k = k;
    t.T = T;
    t.c0 = std::min(int64_t(k) * c, int64_t(n));
    t.c1 = std::min(int64_t(k + 1) * c, int64_t(n));
    t.r0 = std::min(int64_t(k) * r, int64_t(m));
    t.r1 = std::min(int64_t(k + 1) * r, int64_t(m));
    t.work = 0;
  }
}

namespace {
void task_trampoline(MtThread *, void *arg) {
  BarTask *t = static_cast<BarTask *>(arg);
  t->body(t);
}
}  // namespace

void barstart_run_tasks(ZLVENV *env, BarTask *tasks, int32_t T) {
  MtTask table[kBarMaxTasks] = {};
  for (int32_t k = 0; k < T; ++k) table[k] = MtTask{task_trampoline, &tasks[k]};
  // Chunks too short to repay waking the team run in turn on the calling
  // thread: the same chunks and sums, so the same results and ticks.
  int64_t span = 0;
  for (int32_t k = 0; k < T; ++k) span += int64_t(tasks[k].c1 - tasks[k].c0) + (tasks[k].r1 - tasks[k].r0);
  // A nonzero return is taken to mean that no task was started, so every body is then run here.
  if (span < kBarTeamSpan || par_take_idle_threads(env, uint32_t(T), table) != 0)
    for (int32_t k = 0; k < T; ++k) tasks[k].body(&tasks[k]);
  int64_t total = 0;
  for (int32_t k = 0; k < T; ++k) total += tasks[k].work;
  // Charges the average work per thread plus one tick per thread, whichever way the tasks ran:
  // 4000 units on 4 threads cost 1004 ticks.
  detclock_charge(barinit_clock(env), uint64_t(total / T + T));
}

int barstart_heuristic(ZLVENV *env, BarrierModel *model, int32_t *status) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows, N = n + m;
  const int32_t flags = bp->boundflags;
  const double sigma = double(bp->objsense);
  const double *c = bp->obj, *l = bp->lb, *u = bp->ub;
  // The setting picks two things independently: 2 and 4 estimate y with a second solve while the
  // others start from y = 0, and 3 and 4 take the primal shift from an average distance instead of
  // the worst violation.
  const int alg = zlvparams_int_or(env, ZLV_PARAM_BARSTARTALG, 1);
  double *x = it->x, *z = it->z, *y = it->y;
  double *D = w->vec[kVecTheta];
  double *r = w->vec[kVecRhsY], *v = w->vec[kVecResidY];
  const double beta = barstart_norm_inf(bp->rhs, m, clk);
  const double gamma = barstart_norm_inf(c, n, clk);
  w->primreached = w->dualreached = 0;
  for (int32_t j = 0; j < n; ++j) D[j] = 1.0;
  // An equality row has no usable slack, so its slack gets weight zero and drops out.
  for (int32_t i = 0; i < m; ++i) D[n + i] = bp->sense[i] == 'E' ? 0.0 : 1.0;
  bool from_ref = false;
  if (beta == 0.0) {
    for (int32_t k = 0; k < N; ++k) x[k] = 0.0;
    if (flags & 1) {
      for (int32_t j = 0; j < n; ++j)
        if (u[j] < kInf) D[j] = 0.5;
      if ((flags & 3) == 3)
        for (int32_t j = 0; j < n; ++j)
          if (l[j] <= -kInf) D[j] = 1.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      const bool fl = l[j] > -kInf, fu = u[j] < kInf;
      switch (flags & 3) {
        case 1: if (fu) x[j] = u[j] / 2; break;
        case 2: if (fl) x[j] = l[j]; break;
        case 3:
          if (fl && fu) x[j] = (u[j] - l[j]) / 2;
          else if (fl) x[j] = l[j];
          else if (fu) x[j] = u[j];
          break;
        default: break;
      }
    }
    from_ref = true;
  } else if (flags & 2) {
    for (int32_t k = 0; k < N; ++k) x[k] = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (l[j] > -kInf) x[j] = l[j];
      else if ((flags & 1) && u[j] < kInf) x[j] = u[j];
    }
    from_ref = true;
  }
  if (from_ref) {
    // The solve works on what the reference point leaves unexplained of the right-hand side, so r
    // becomes b - Ax.
    barmatve_ax(env, model, r, x);
    for (int32_t i = 0; i < m; ++i) r[i] = bp->rhs[i] - r[i];
  } else {
    for (int32_t i = 0; i < m; ++i) r[i] = bp->rhs[i];
  }
  int st = barengin_factor(env, model);
  if (st != 0) return st;
  // The factor's order can exceed the number of rows, and the solve must not see stale values in
  // the extra entries.
  for (int32_t k = m; k < model->factor->order; ++k) r[k] = 0.0;
  int32_t chk = 1;
  if ((st = barengin_solve_check(env, model, v, r, &chk)) != 0) return st;
  // *status is written only on a check result of 2 and is read again before the dual solve, so the
  // caller must have initialised it.
  if (chk == 2) *status = 3;
  // This overwrites the reference point in x with the correction from the solve; finite lower
  // bounds are added back further down.
  barmatve_aty(env, model, x, v);
  if (alg == 2 || alg == 4) {
    double *g = w->vec[kVecTauRhsX];
    for (int32_t j = 0; j < n; ++j) g[j] = sigma * c[j];
    // Slacks carry no cost, so the row part of the objective vector is zero.
    for (int32_t i = 0; i < m; ++i) g[n + i] = 0.0;
    barmatve_ax(env, model, r, g);
    for (int32_t k = m; k < model->factor->order; ++k) r[k] = 0.0;
    int32_t dchk = *status == 0 ? 1 : 0;
    if ((st = barengin_solve_check(env, model, y, r, &dchk)) != 0) return st;
    if (dchk == 2) *status = 2;
  } else {
    for (int32_t i = 0; i < m; ++i) y[i] = 0.0;
  }
  barmatve_aty(env, model, z, y);
  // The reduced cost is sigma * c - A'y; a column without finite bounds has no bound dual to hold
  // it, so its entry is zero.
  for (int32_t j = 0; j < n; ++j)
    z[j] = l[j] > -kInf || u[j] < kInf ? sigma * c[j] - z[j] : 0.0;
  for (int32_t i = 0; i < m; ++i) z[n + i] = -z[n + i];
  if (flags & 2)
    for (int32_t j = 0; j < n; ++j)
      if (l[j] > -kInf) x[j] += l[j];
  double *t = it->t;  // upper slacks
  if (beta == 0.0 && (flags & 1))
    for (int32_t j = 0; j < n; ++j)
      if (u[j] < kInf) {
        t[j] = (u[j] - x[j]) / 2;
        x[j] = (x[j] + u[j]) / 2;
      }
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] == 'E') x[n + i] = 0.0;
  // Primal shift.
  double P0;
  if (alg == 3 || alg == 4) {
    double q = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const bool fl = l[j] > -kInf, fu = u[j] < kInf;
      switch (flags & 3) {
        case 2: q += fl ? std::fabs(x[j] - l[j]) : std::fabs(x[j]); break;
        case 3:
          q += fl ? std::fabs(x[j] - l[j]) : fu ? std::fabs(u[j] - x[j]) : std::fabs(x[j]);
          break;
        default: q += std::fabs(x[j]); break;
      }
    }
    for (int32_t i = 0; i < m; ++i) q += std::fabs(x[n + i]);
    // Average distance over all columns and slacks; a point lying exactly on its bounds would give
    // zero, which is no shift at all, hence the fallback to 1.
    P0 = q / double(N);
    if (P0 == 0.0) P0 = 1.0;
  } else {
    // Starting from -1 makes the shift at least 1 before the adjustments below: with a worst
    // distance of -7 the shift is 7, and with no violation it is 1.
    double e = -1.0;
    if (flags & 2) {
      for (int32_t j = 0; j < n; ++j) {
        if (l[j] > -kInf) e = std::min(e, x[j] - l[j]);
        else if (u[j] < kInf) e = std::min(e, u[j] - x[j]);
      }
      for (int32_t i = 0; i < m; ++i) e = std::min(e, x[n + i]);
    } else {
      for (int32_t k = 0; k < N; ++k) e = std::min(e, x[k]);
    }
    if (beta == 0.0 && (flags & 1))
      for (int32_t j = 0; j < n; ++j)
        if (u[j] < kInf) e = std::min(e, t[j]);
    P0 = -e;
    if (beta > 0.0) {
      // Fits the shift to the size of the right-hand side. With beta = 50 and P0 = 1, P0 is below
      // beta / 10 and becomes 51; with beta = 20 and P0 = 5 it becomes 10; with beta = 5000 and P0
      // = 1 it stays 1, because beta + 1 is not below 100.
      const double M = std::max(P0, beta / 100);
      if (M >= 100) P0 = M;
      else if (P0 < beta / 10) {
        if (beta + 1 < 100) P0 = beta + 1;
      } else if ((P0 >= beta && P0 <= 1) || (beta > 10 && P0 < 10)) P0 = 10;
      else P0 = std::max(1.0, P0);
    }
    double omega = 1e20;
    if (flags & 1)
      for (int32_t j = 0; j < n; ++j)
        if (l[j] > -kInf && u[j] < kInf && u[j] - l[j] > 1e-10) omega = std::min(omega, u[j] - l[j]);
    // A very narrow box cannot absorb a large shift. For a width of 1e-6 the cap is 11, so 51
    // drops to 11; for 5e-4 the cap is 5001, and a shift of 2000 misses it but is set to 100.
    // Without a boxed column omega stays 1e20 and nothing happens.
    if (omega < 0.001) {
      if (P0 > 1e7 * omega + 1) P0 = 1e7 * omega + 1;
      else if (P0 > 1000) P0 = 100;
    }
  }
  // Dual shift.
  double D0 = 1.0;
  if (alg == 1 || alg == 3) {
    // For a primal shift above 12 the dual shift follows it, limited by the costs: P0 = 51 gives 4
    // when gamma is 3, since 5.1 > 4, and 4.25 when gamma is 10.
    if (P0 / 12 > 1) {
      D0 = P0 / 10 > 1 + gamma ? 1 + gamma : P0 / 12;
    } else {
      // For smaller primal shifts the mean absolute cost is used only if each bounded column's
      // cost sign suits its bound, nonnegative with a lower bound and nonpositive with only an
      // upper one; otherwise D0 stays 1.
      bool ok = true;
      for (int32_t j = 0; j < n && ok; ++j) {
        if (l[j] > -kInf) ok = sigma * c[j] >= 0.0;
        else if (u[j] < kInf) ok = sigma * c[j] <= 0.0;
      }
      if (ok) D0 = std::max(1.0, barstart_norm1(c, n, clk) / double(n));
    }
  } else {
    double zmin = 1e300;
    for (int32_t k = 0; k < N; ++k) zmin = std::min(zmin, std::fabs(z[k]));
    D0 = std::max(1.0, N > 0 ? zmin : 1.0);
  }
  if (bp->nfree > 0) {
    double a = 0.0;
    int32_t cnt = 0;
    for (int32_t j = 0; j < n; ++j)
      if (c[j] != 0.0) {
        a += std::fabs(c[j]);
        ++cnt;
      }
    // Only nonzero costs enter the mean, and with free columns the dual shift is raised to at
    // least 1000.
    a = cnt > 0 ? a / cnt : 0.0;
    D0 = std::max(std::max(1000.0, a), D0);
  }
  const double hp = zlvparams_dbl_or(env, 3005, 0.0), hd = zlvparams_dbl_or(env, 3001, 0.0);
  // Positive parameter values replace the computed shifts entirely, including the floor of 0.001 *
  // gamma.
  const double P = hp > 0.0 ? hp : P0;
  const double Dd = hd > 0.0 ? hd : std::max(0.001 * gamma, D0);
  w->start_p = P;
  w->start_d = Dd;
  // Duals.
  double *s = it->w;  // upper-bound duals
  for (int32_t j = 0; j < n; ++j) {
    const bool fl = l[j] > -kInf, fu = u[j] < kInf;
    const double zt = z[j];
    if (flags & 1) {
      if (fl && fu) {
        // With two bounds the difference z - s stays equal to zt, so the shift adds no dual
        // residual: zt = -3 and Dd = 1 give z = 1 and s = 4.
        if (zt > 0.0) {
          z[j] = zt + Dd;
          s[j] = Dd;
        } else {
          z[j] = Dd;
          s[j] = Dd - zt;
        }
      } else if (fl) {
        // away yields max(Dd, |zt|), which is positive whatever the sign of zt: with Dd = 1, -3
        // gives 3 and 0.5 gives 1.
        z[j] = away(Dd, zt);
        s[j] = 0.0;
      } else if (fu) {
        s[j] = away(Dd, zt);
        z[j] = 0.0;
      } else {
        z[j] = s[j] = 0.0;
      }
    } else {
      z[j] = fl ? away(Dd, zt) : 0.0;
    }
  }
  for (int32_t i = 0; i < m; ++i) z[n + i] = bp->sense[i] == 'E' ? 0.0 : away(Dd, z[n + i]);
  // Primal values.
  for (int32_t j = 0; j < n; ++j) {
    const bool fl = l[j] > -kInf, fu = u[j] < kInf;
    switch (flags & 3) {
      case 0: x[j] = away(P, x[j]); break;
      case 1:
        x[j] = away(P, x[j]);
        t[j] = fu ? away(P, u[j] - x[j]) : 0.0;
        break;
      case 2:
        if (fl) x[j] = l[j] + away(P, x[j] - l[j]);
        break;
      default:
        // x is moved off the lower bound first and t is then taken from the new x. Both end up at
        // least P, but x + t need not equal u: l = 0, u = 4, P = 5 and x = 1 give x = 5 and t = 5,
        // an upper-bound residual left to the iteration.
        if (fl) x[j] = l[j] + away(P, x[j] - l[j]);
        if (fu) {
          t[j] = away(P, u[j] - x[j]);
          // With only an upper bound x is recomputed from t, so x + t = u holds up to rounding.
          if (!fl) x[j] = u[j] - t[j];
        } else {
          t[j] = 0.0;
        }
        break;
    }
  }
  for (int32_t i = 0; i < m; ++i) x[n + i] = bp->sense[i] == 'E' ? 0.0 : away(P, x[n + i]);
  w->norm0 = 1.0 + barstart_norm_inf_pair(N, n, flags, x, t, clk);
  it->tau = 1.0;
  it->tausave = 1.0;
  it->kappa = 0.0;
  if (w->algorithm != 0) {
    // kappa needs a value before the call, because barstart_gap_ratio keeps it when the gap is
    // positive.
    it->kappa = 1.0;
    barstart_gap_ratio(bp, it, w, clk);
  }
  detclock_charge(clk, uint64_t(12 * N));
  return 0;
}

// Needs no factorisation and cannot fail. Each bounded pair, upper pair and inequality slack gets
// the same product P * D, so the point is evenly centred, though rows and upper bounds may be
// violated. tau and kappa are set whatever the algorithm.
void barstart_plain_start(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  w->primreached = w->dualreached = 0;
  const double hp = zlvparams_dbl_or(env, 3005, 0.0), hd = zlvparams_dbl_or(env, 3001, 0.0);
  const double P = hp > 0.0 ? hp : 1.0, D = hd > 0.0 ? hd : 1.0;
  w->start_p = P;
  w->start_d = D;
  for (int32_t j = 0; j < n; ++j) {
    const double l = bp->lb[j], u = bp->ub[j];
    if (l > -kInf) {
      it->x[j] = l + P;
      it->z[j] = D;
    } else {
      it->x[j] = u < kInf ? u - P : 0.0;
      it->z[j] = 0.0;
    }
    if (it->t != nullptr) {
      const bool fu = u < kInf;
      it->t[j] = fu ? P : 0.0;
      it->w[j] = fu ? D : 0.0;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const bool eq = bp->sense[i] == 'E';
    it->x[n + i] = eq ? 0.0 : P;
    it->z[n + i] = eq ? 0.0 : D;
    it->y[i] = 0.0;
  }
  w->norm0 = 1.0 + barstart_norm_inf_pair(n + m, n, it->t != nullptr ? 1 : 0, it->x, it->t, clk);
  it->tau = it->tausave = it->kappa = 1.0;
  barstart_gap_ratio(bp, it, w, clk);
  detclock_charge(clk, uint64_t(3 * (n + m)));
}

void barstart_constant(ZLVENV *env, BarrierModel *model) { barstart_plain_start(env, model); }

// Computes g, the primal minus the dual objective including the bound terms. A negative g sets
// kappa = -g, which closes the gap equation of the homogeneous model: objectives 3 and 5 give g =
// -2 and kappa = 2. tau, kappa and the whole iterate must be set beforehand.
void barstart_gap_ratio(const BarrierProblem *bp, BarrierIterate *it, BarrierWork *w,
                        DetClock *clk) {
  const int32_t n = bp->ncols, m = bp->rows;
  double g = 0.0;
  for (int32_t j = 0; j < n; ++j) g += bp->obj[j] * it->x[j];
  g *= double(bp->objsense);
  for (int32_t i = 0; i < m; ++i) g -= bp->rhs[i] * it->y[i];
  if (bp->boundflags & 1)
    for (int32_t j = 0; j < n; ++j)
      if (bp->ub[j] < kInf) g += bp->ub[j] * it->w[j];
  if (bp->boundflags & 2)
    for (int32_t j = 0; j < n; ++j)
      if (bp->lb[j] > -kInf) g -= bp->lb[j] * it->z[j];
  if (g < 0.0) it->kappa = -g;
  if (it->kappa == 0.0) it->kappa = 1.0;
  w->rho = it->tau / it->kappa;
  // The whole ring starts with the current ratio, so no entry holds a stale value.
  for (double &e : w->ratio_ring) e = w->rho;
  detclock_charge(clk, uint64_t(3 * n + m));
}

// Moves equality rows with a negligible pivot behind the others, rebuilds the factor for the K
// rows that remain, and brings the iterate into the new order. Returns 0 without changing anything
// when dense columns exist or no row qualifies; otherwise 0 on success or an error code.
int barstart_drop_dependent_rows(ZLVENV *env, BarrierModel *model, int32_t *permuted) {
  if (model->dense != nullptr && model->dense->ntotal >= 1) return 0;
  BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  const int32_t m = bp->rows, n = bp->ncols;
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  auto *order = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  auto *work = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  if (order == nullptr || work == nullptr) {
    zlvsys_free(a, &order);
    zlvsys_free(a, &work);
    return 1001;
  }
  SparseFactor *f = model->factor;
  int32_t front = 0, back = m - 1;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t row = f->perm[k];
    // Pivots exist only for the first f->order positions. The sense is looked up by position when
    // the data is already in factor order and by row number otherwise.
    const bool dep = k < f->order && std::fabs(f->pivots[k]) < 1e-10 && bp->sense[*permuted ? k : row] == 'E';
    // Kept rows fill from the front in their old sequence, dropped ones from the back. With perm =
    // {2, 0, 3, 1} and position 1 dependent, order becomes {2, 3, 1, 0} and K is 3.
    if (dep) order[back--] = row;
    else order[front++] = row;
  }
  const int32_t K = front;
  detclock_charge(clk, uint64_t(m));
  if (K == m) {
    zlvsys_free(a, &order);
    zlvsys_free(a, &work);
    return 0;
  }
  bool renumbered_back = false;
  int st = 0;
  // Row parts of the iterate back into row order.
  for (int32_t k = 0; k < m; ++k) work[f->perm[k]] = k;
  // y and the row parts of x and z must move together, or slacks and duals would belong to
  // different rows.
  auto gather = [&](const int32_t *p) {
    barorder_invperm(m, p, it->y, work, clk);
    barorder_invperm(m, p, it->x + n, work, clk);
    barorder_invperm(m, p, it->z + n, work, clk);
  };
  {
    // Inverse of the current order: entry r becomes the one at row r's position.
    auto *inv = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m) * sizeof(int32_t)));
    if (inv == nullptr) st = 1001;
    else {
      for (int32_t k = 0; k < m; ++k) inv[f->perm[k]] = k;
      for (int32_t k = 0; k < m; ++k) work[k] = k;
      gather(inv);
      if (*permuted) {
        // Data back to row order: row k of the data becomes row inv[k].
        for (int32_t k = 0; k < m; ++k) work[k] = 0;
        barorder_permute(env, bp, inv, work);
        *permuted = 0;
        renumbered_back = true;
      }
      zlvsys_free(a, &inv);
    }
  }
  if (st == 0) {
    // The old factor and its perm are gone after this, so order alone carries the permutation
    // across and f must be reloaded. A failure from here on leaves data and iterate in row order,
    // with *permuted at 0.
    barinit_factor_free(env, &model->factor);
    st = barinit_factor_new(env, &model->factor, m, K, 0, bp->threads);
  }
  if (st == 0) {
    f = model->factor;
    for (int32_t k = 0; k < m; ++k) f->perm[k] = order[k];
    barmatve_rowcopy(bp, clk);
    st = barsymbo_stats(env, model, 0);
  }
  if (st == 0) {
    // The analysis may renumber positions inside its supernodes: the
    // factor's permutation is the order from here on.
    for (int32_t k = 0; k < m; ++k) order[k] = f->perm[k];
    gather(order);
    // Dropped rows sit in positions K to m - 1 and take no part in the new factor, so their
    // multipliers are set to zero.
    for (int32_t k = K; k < m; ++k) it->y[k] = 0.0;
    // Data that arrived in factor order is returned to the new factor order; data that arrived in
    // row order stays there.
    if (renumbered_back) {
      barorder_permute(env, bp, order, work);
      *permuted = 1;
    }
    barmatve_rowcopy(bp, clk);
  }
  zlvsys_free(a, &order);
  zlvsys_free(a, &work);
  return st;
}
