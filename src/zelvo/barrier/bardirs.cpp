/*
 * Recovers the rest of a search direction once its row part is known. The primal step takes the
 * transposed product, scales it by theta and subtracts a given vector. The dual and upper slack
 * steps then work entry by entry from the dx held in the work area, so dx must be stored there
 * first, and dtau too before the upper slack step. Full vectors hold n column entries followed by
 * m row entries. The primal and dual steps run inline or as tasks over column and row ranges.
 */
#include "zelvo/barrier/bardirs.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

struct PrimalArgs {
  BarrierModel *model;
  const double *sub, *in;
  double *out;
};

int64_t primal_range(const BarrierModel *model, const double *sub, double *out, const double *in,
                     int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  const BarrierProblem *bp = model->problem;
  const double *theta = model->work->vec[kVecTheta];
  const int32_t n = bp->ncols;
  const int64_t work = barmatve_aty_range(bp, c0, c1, r0, r1, out, in);
  // The product is already in out when sub is read, so the two must not share storage.
  for (int32_t j = c0; j < c1; ++j) out[j] = theta[j] * out[j] - sub[j];
  for (int32_t i = n + r0; i < n + r1; ++i) out[i] = theta[i] * out[i] - sub[i];
  return work + (c1 - c0) + (r1 - r0);
}

void bardirs_primal_dir_task(BarTask *t) {
  const auto *a = static_cast<const PrimalArgs *>(t->ctx);
  t->work = primal_range(a->model, a->sub, a->out, a->in, t->c0, t->c1, t->r0, t->r1);
}

// dz and ds over a column range and a row range; adds its tick amount.
void bardirs_dual_dirs_range(const BarrierProblem *bp, const BarrierIterate *it, BarrierWork *w,
                             int centring, int32_t c0, int32_t c1, double mu, int32_t r0, int32_t r1,
                             int64_t *work) {
  const int32_t n = bp->ncols;
  const double *x = it->x, *z = it->z, *l = bp->lb, tau = it->tau;
  const double *dx = w->vec[kVecDx], *cz = w->vec[kVecCorrZ];
  double *dz = w->vec[kVecDz];
  const bool lowers = (bp->boundflags & 2) != 0;
  for (int32_t j = c0; j < c1; ++j) {
    // A column with no finite lower bound gets a zero step, which also keeps the -1e20 bound out
    // of the gap; a NaN bound lands here too.
    if (lowers && !(l[j] > -kInf)) {
      dz[j] = 0.0;
      continue;
    }
    const double xl = lowers ? x[j] - l[j] * tau : x[j];
    // With centring, mu 0.1, gap 2, z 0.5, dx 1 and no corrector, this gives 0.05 - (0.5 + 0.25) =
    // -0.7.
    dz[j] = (centring ? mu / xl + cz[j] : 0.0) - (z[j] + z[j] * dx[j] / xl);
  }
  for (int32_t i = r0; i < r1; ++i) {
    const int32_t k = n + i;
    // Equality rows are settled before any division by their x entry.
    if (bp->sense[i] == 'E') dz[k] = 0.0;
    else dz[k] = (centring ? mu / x[k] + cz[k] : 0.0) - (z[k] + z[k] * dx[k] / x[k]);
  }
  if (bp->boundflags & 1) {
    double *ds = w->colvec[kColDs];
    const double *ru = w->colvec[kColRu], *cs = w->colvec[kColCorrS];
    // The local names cross the field names: t is the divisor, w the value being stepped.
    const double *ws = it->t, *s = it->w;
    for (int32_t j = c0; j < c1; ++j) {
      if (bp->ub[j] < kInf)
        ds[j] = ((dx[j] - ru[j]) * s[j] / ws[j] - s[j]) + (centring ? mu / ws[j] + cs[j] : 0.0);
      else
        ds[j] = 0.0;
    }
  }
  *work += 2 * int64_t(c1 - c0) + int64_t(r1 - r0);
}

// Inputs: the centring flag and mu.
void bardirs_dual_dirs_task(BarTask *t) {
  const auto *model = static_cast<const BarrierModel *>(t->ctx);
  // The range function adds to this counter, so it must start at zero.
  t->work = 0;
  bardirs_dual_dirs_range(model->problem, model->iterate, model->work, t->in[0] != 0.0 ? 1 : 0, t->c0,
                          t->c1, t->in[1], t->r0, t->r1, &t->work);
}

}  // namespace

void bardirs_primal_dir(ZLVENV *env, BarrierModel *model, const double *sub, double *out,
                        const double *in) {
  const BarrierProblem *bp = model->problem;
  const int32_t n = bp->ncols, m = bp->rows, T = barmatve_workers(model);
  if (T < 2) {
    detclock_charge(barinit_clock(env), uint64_t(primal_range(model, sub, out, in, 0, n, 0, m)));
    return;
  }
  // The tasks point to this local, so they must finish before the function returns.
  PrimalArgs args{model, sub, in, out};
  BarTask tasks[kBarMaxTasks];
  barmatve_engine_tasks(tasks, model, T, bardirs_primal_dir_task, &args);
  barstart_run_tasks(env, tasks, T);
}

void bardirs_dual_dirs(ZLVENV *env, BarrierModel *model, int centring, double mu) {
  const BarrierProblem *bp = model->problem;
  const int32_t n = bp->ncols, m = bp->rows, T = bp->threads;
  if (!barstart_split(T, int64_t(n) + m)) {
    int64_t work = 0;
    bardirs_dual_dirs_range(bp, model->iterate, model->work, centring, 0, n, mu, 0, m, &work);
    detclock_charge(barinit_clock(env), uint64_t(work));
    return;
  }
  BarTask tasks[kBarMaxTasks];
  barstart_task_ranges(tasks, T, n, m, bardirs_dual_dirs_task, model);
  for (int32_t k = 0; k < T; ++k) {
    // The flag travels as a double and is turned back by a test against zero.
    tasks[k].in[0] = centring;
    tasks[k].in[1] = mu;
  }
  barstart_run_tasks(env, tasks, T);
}

void bardirs_upper_slack_dir(BarrierModel *model, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  BarrierWork *w = model->work;
  if (!(bp->boundflags & 1)) return;
  const int32_t n = bp->ncols;
  double *dw = w->colvec[kColDw];
  const double *ru = w->colvec[kColRu], *dx = w->vec[kVecDx];
  // With ru 0.5, dx 0.2, bound 4 and dtau 0.1 the step is 0.3 + 0.4 = 0.7.
  for (int32_t j = 0; j < n; ++j)
    dw[j] = bp->ub[j] < kInf ? (ru[j] - dx[j]) + bp->ub[j] * w->dtau : 0.0;
  detclock_charge(clk, uint64_t(n));
}
