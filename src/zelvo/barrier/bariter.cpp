/*
 * Works on the point in model->iterate, whose vectors are scaled by tau, with model->problem for
 * the data and model->work for directions, references and flags. bariter_measures turns the point
 * and the infeasibilities already stored in it into objectives, gap, complementarity and status.
 * bariter_merit reduces those results to one number, so it needs them to be current;
 * bariter_check_residuals uses that number to decide whether the point replaces the one in the
 * best slot. Saving and restoring are mirror copies between the iterate and a slot. The trial
 * complementarity changes nothing in the model, while snapping to bounds rewrites x, the slacks
 * and the primal residual in place.
 */
#include "zelvo/barrier/bariter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barstart.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"

namespace {

// Bounds at or beyond this magnitude count as infinite; the tests are strict, so a lower bound of
// exactly -1e20 is absent.
constexpr double kInf = 1e20;

// Complementarity of the iterate without the tau-kappa term.
double plain_complementarity(const BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  const int32_t n = bp->ncols, m = bp->rows;
  const double tau = it->tau;
  double c = 0.0;
  // Without this bit the lower bounds are taken as zero and x itself is the distance to the bound.
  // With it, lb is multiplied by tau because x is scaled, and columns without a finite lower bound
  // add nothing.
  if (bp->boundflags & 2) {
    for (int32_t j = 0; j < n; ++j)
      if (bp->lb[j] > -kInf) c += (it->x[j] - bp->lb[j] * tau) * it->z[j];
  } else {
    for (int32_t j = 0; j < n; ++j) c += it->x[j] * it->z[j];
  }
  // The row slacks follow the n columns in x and z, with zero as their lower bound.
  for (int32_t i = 0; i < m; ++i) c += it->x[n + i] * it->z[n + i];
  if (bp->boundflags & 1)
    for (int32_t j = 0; j < n; ++j) c += it->t[j] * it->w[j];
  return c;
}

void copy_vectors(const BarrierProblem *bp, BarrierIterate *to, const BarrierIterate *from,
                  DetClock *clk) {
  const size_t n = size_t(bp->ncols), mn = size_t(bp->rows) + n;
  std::memcpy(to->x, from->x, mn * sizeof(double));
  std::memcpy(to->z, from->z, mn * sizeof(double));
  std::memcpy(to->y, from->y, size_t(bp->rows) * sizeof(double));
  // The test on t stands for w as well, so the two must be allocated together.
  if (to->t != nullptr && from->t != nullptr) {
    std::memcpy(to->t, from->t, n * sizeof(double));
    std::memcpy(to->w, from->w, n * sizeof(double));
  }
  detclock_charge(clk, uint64_t(3 * mn + 2 * n));
}

}  // namespace

void bariter_measures(ZLVENV *env, BarrierModel *model, int64_t iter) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const int32_t n = bp->ncols, m = bp->rows;
  const double s = double(bp->objsense), tau = it->tau;
  double P = 0.0, D = 0.0;
  for (int32_t j = 0; j < n; ++j) P += bp->obj[j] * it->x[j];
  for (int32_t i = 0; i < m; ++i) D += bp->rhs[i] * it->y[i];
  if (bp->boundflags & 1)
    for (int32_t j = 0; j < n; ++j)
      if (bp->ub[j] < kInf) D -= bp->ub[j] * it->w[j];
  if (bp->boundflags & 2)
    for (int32_t j = 0; j < n; ++j)
      if (bp->lb[j] > -kInf) D += bp->lb[j] * it->z[j];
  // The linear terms carry one factor tau and the quadratic term two. With tau = 0.5 and x = 2 the
  // true value is 4, and for a coefficient of 1 the term is 0.5 * 4 / 0.25 = 8.
  P /= tau;
  D /= tau;
  if (bp->qobj != nullptr) {
    double qx = 0.0;
    for (int32_t j = 0; j < n; ++j) qx += bp->qobj[j] * it->x[j] * it->x[j];
    P += 0.5 * qx / (tau * tau);
    D -= 0.5 * s * qx / (tau * tau);
  }
  const double M = plain_complementarity(model);
  it->compl_ = w->algorithm != 0 ? M + tau * it->kappa : M;
  // Until here D is in the minimisation sense; this puts it in the problem's own sense. For s =
  // -1, P = 10 and a sum of -12, D becomes 12 and the gap is -(10 - 12) = 2.
  D = s * D;
  it->gap = s * (P - D);
  it->primobj = P;
  it->dualobj = D;
  it->iternum = iter;
  const double rp = (it->priminf + it->upperinf) / (1.0 + it->pref);
  if (rp < 1e-8 || (it->primres1 < 1e-6 && it->primres2 < 1e-6)) {
    it->primstat = 2;
    // Set once and not cleared here, while primstat falls back to 1 when a later iterate misses
    // the tolerance. The dual side works the same way.
    w->primreached = 1;
  } else {
    it->primstat = 1;
  }
  const double rd = it->dualinf / (1.0 + it->dref1 + it->dref2);
  if (rd < 1e-8 || it->dualres < 1e-6) {
    it->dualstat = 2;
    w->dualreached = 1;
  } else {
    it->dualstat = 1;
  }
  // Progress means that each relative infeasibility fell by more than a third, or that one did
  // while the other was already below 1e-8. From 3e-3 to 1e-3 counts, since 3e-3 > 1.5e-3; from
  // 1.4e-3 to 1e-3 does not.
  const double Pm = std::max(1.5 * rp, 1e-8), Dm = std::max(1.5 * rd, 1e-8);
  const double pp = it->prevrelprim, pd = it->prevreldual;
  it->progress = (pp > Pm && pd > Dm) || (pp > Pm && pd < 1e-8) || (pp < 1e-8 && pd > Dm) ? 1 : 0;
  // Overwritten only after the comparison. A second call on the same iterate would compare it with
  // itself and report no progress.
  it->prevrelprim = rp;
  it->prevreldual = rd;
  detclock_charge(barinit_clock(env), uint64_t(6 * n + 2 * m));
}

void bariter_log(ZLVENV *env, BarrierModel *model, int64_t iter) {
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) < 1) return;
  const BarrierIterate *it = model->iterate;
  const BarrierWork *w = model->work;
  // The offset is added for printing only; the stored objectives leave it out.
  const double off = model->problem->objoffset;
  // Printing costs no ticks: the log must not move the tick count.
  DetUncostedScope uncosted(env);
  ZLVCHNL *ch = env_results_channel(env);
  if (iter == 0)
    message_printf(env, ch, " %3s %15s %15s %9s %9s %9s %9s\n", "Itn", "Primal Obj", "Dual Obj",
                   "Prim Inf", "Upper Inf", "Dual Inf", w->algorithm != 0 ? "Inf Ratio" : " ");
  message_printf(env, ch, " %3lld %15.7e %15.7e %9.2e %9.2e %9.2e", static_cast<long long>(iter),
                 it->primobj + off, it->dualobj + off, it->priminf, it->upperinf, it->dualinf);
  if (w->algorithm != 0) message_printf(env, ch, " %9.2e", (it->tau / it->kappa) / w->rho);
  message_printf(env, ch, "\n");
}

// Takes the largest of four scaled measures, so smaller is better and one poor measure cannot be
// offset by the others. The infeasibilities are multiplied by tau to bring them back to the scale
// of the iterate. The four references must be nonzero.
double bariter_merit(const BarrierModel *model) {
  const BarrierIterate *it = model->iterate;
  const BarrierWork *w = model->work;
  return std::max(std::max(std::fabs(it->gap * it->tau + it->kappa) / w->wref4, it->compl_ / w->wref3),
                  std::max(it->dualinf * it->tau / w->wref2,
                           (it->priminf + it->upperinf) * it->tau / w->wref1));
}

void bariter_check_residuals(ZLVENV *env, BarrierModel *model, int64_t iter) {
  IterateSlot *best = &model->work->best;
  // A negative iternum marks an empty slot, which takes the current point whatever its merit.
  if (best->iterate->iternum >= 0) {
    const double merit = bariter_merit(model);
    // On equal merit the older point stays, and an iteration already held is not stored again.
    if (best->measure <= merit || best->iterate->iternum == iter) return;
  }
  bariter_save_iterate(model, best, iter, barinit_clock(env));
}

void bariter_save_iterate(BarrierModel *model, IterateSlot *slot, int64_t iter, DetClock *clk) {
  BarrierIterate *to = slot->iterate;
  const BarrierIterate *it = model->iterate;
  copy_vectors(model->problem, to, it, clk);
  to->priminf = it->priminf;
  to->upperinf = it->upperinf;
  to->primres1 = it->primres1;
  to->primres2 = it->primres2;
  to->prevrelprim = it->prevrelprim;
  to->primobj = it->primobj;
  to->tau = it->tau;
  to->dualinf = it->dualinf;
  to->dualres = it->dualres;
  to->prevreldual = it->prevreldual;
  to->dualobj = it->dualobj;
  to->kappa = it->kappa;
  to->gap = it->gap;
  to->compl_ = it->compl_;
  // The reference norms travel with the point: a restored iterate's
  // relative infeasibilities are then judged against its own norms, not
  // against those of the iterate it replaces.
  to->pref = it->pref;
  to->dref1 = it->dref1;
  to->dref2 = it->dref2;
  to->normxcols = it->normxcols;
  to->tausave = it->tau;
  // The number comes from the caller, not from it->iternum; being non-negative, it also marks the
  // slot as filled.
  to->iternum = iter;
  // Computed from the current iterate, whose values the copy now shares.
  slot->measure = bariter_merit(model);
}

// Reverses bariter_save_iterate. The statuses and the progress flag are not part of the copy and
// stay as they are until bariter_measures sets them again.
void bariter_copy_iterate(BarrierModel *model, IterateSlot *slot, DetClock *clk) {
  BarrierIterate *it = model->iterate;
  const BarrierIterate *from = slot->iterate;
  copy_vectors(model->problem, it, from, clk);
  it->tau = from->tau;
  // The slot holds the tau of the moment of saving here, so tau and tausave agree after a restore.
  it->tausave = from->tausave;
  it->kappa = from->kappa;
  it->priminf = from->priminf;
  it->primres1 = from->primres1;
  it->dualinf = from->dualinf;
  it->dualres = from->dualres;
  it->upperinf = from->upperinf;
  it->primres2 = from->primres2;
  it->primobj = from->primobj;
  it->dualobj = from->dualobj;
  it->gap = from->gap;
  it->compl_ = from->compl_;
  it->prevrelprim = from->prevrelprim;
  it->prevreldual = from->prevreldual;
  it->iternum = from->iternum;
  it->pref = from->pref;
  it->dref1 = from->dref1;
  it->dref2 = from->dref2;
  it->normxcols = from->normxcols;
}

double bariter_trial_complementarity(const BarrierModel *model, DetClock *clk, double a,
                                     double b) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  BarrierWork *w = model->work;
  const bool homog = w->algorithm != 0;
  // Zero steps need their own branch: the general path moves tau and kappa by the stored ratios
  // even when a and b are zero, and so would not give the value of the current point.
  if (a == 0.0 && b == 0.0) {
    const double M = plain_complementarity(model);
    detclock_charge(clk, uint64_t(bp->ncols + bp->rows));
    return homog ? M + it->tau * it->kappa : M;
  }
  const int32_t n = bp->ncols, m = bp->rows;
  const double *dx = w->vec[kVecDx], *dz = w->vec[kVecDz];
  // tau and kappa move as the step routine moves them, tau with the primal
  // ratio and kappa with the dual one, so the value is that of the point
  // the step reaches.
  const double tp = homog ? it->tau + w->ratio_p * w->dtau : 1.0;
  double c = 0.0;
  if (bp->boundflags & 2) {
    for (int32_t j = 0; j < n; ++j)
      if (bp->lb[j] > -kInf) c += (it->x[j] - bp->lb[j] * tp + a * dx[j]) * (it->z[j] + b * dz[j]);
  } else {
    for (int32_t j = 0; j < n; ++j) c += (it->x[j] + a * dx[j]) * (it->z[j] + b * dz[j]);
  }
  for (int32_t i = n; i < n + m; ++i) c += (it->x[i] + a * dx[i]) * (it->z[i] + b * dz[i]);
  // The step of t follows from keeping x + t equal to ub * tau up to the residual ru. With ru = 0,
  // dx = 0.5, ub = 4 and dtau = 0.1 it is -0.5 + 0.4 = -0.1.
  if (bp->boundflags & 1) {
    const double *ru = w->colvec[kColRu], *ds = w->colvec[kColDs];
    for (int32_t j = 0; j < n; ++j)
      if (bp->ub[j] < kInf)
        c += (it->t[j] + a * (ru[j] - dx[j] + bp->ub[j] * w->dtau)) * (it->w[j] + b * ds[j]);
  }
  if (homog) c += (it->kappa + w->ratio_d * w->dkappa) * tp;
  detclock_charge(clk, uint64_t(2 * (n + m)));
  return c;
}

void bariter_snap_to_bounds(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  double *r = barwork_rp(model->work);
  const int32_t n = bp->ncols, m = bp->rows;
  DetClock *clk = barinit_clock(env);
  // Taken once, before any move, so the allowance per move, R / n, stays fixed during the sweep.
  // With a zero residual no move that adds infeasibility passes.
  const double R = barstart_norm1(r, m, clk);
  const double s = double(bp->objsense), P = it->primobj;
  double *v = it->x + n;
  int64_t work = 0;
  auto try_move = [&](int32_t j, double target) {
    const double delta = target - it->x[j];
    // Refuses a move that worsens the objective by 1e-10 or more relative to |P| + 1; for P = 999
    // the limit is 1e-7. The negated comparison refuses NaN too.
    if (!(s * delta * bp->obj[j] / (std::fabs(P) + 1.0) < 1e-10)) return;
    double inc = 0.0;
    // First pass: only adds up how much the absolute residuals would grow, leaving v and r
    // untouched so that a refused move needs no undoing.
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      const int32_t i = bp->rowind[q];
      const double a = bp->colval[q];
      double nw;
      const char sn = bp->sense[i];
      if (sn == 'L') nw = std::min(0.0, v[i] - a * delta + r[i]);
      else if (sn == 'G') {
        const double t = a * delta + v[i] - r[i];
        nw = t > 0.0 ? 0.0 : -t;
      } else nw = r[i] - a * delta;
      inc += std::fabs(nw) - std::fabs(r[i]);
    }
    // Counted before the decision, so refused trials are charged as well.
    work += bp->colend[j] - bp->colbeg[j];
    if (!(R / double(n) > inc)) return;
    // Second pass: the same formulas, now stored, so the two passes must be changed together.
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      const int32_t i = bp->rowind[q];
      const double a = bp->colval[q];
      const char sn = bp->sense[i];
      if (sn == 'L') {
        // Slack and residual are merged and split again by sign. With v = 1, r = 0, a = 2 and
        // delta = 3, t is -5: the slack drops to 0 and the residual becomes -5. With delta = 0.25,
        // t = 0.5 is all slack.
        const double t = v[i] - a * delta + r[i];
        v[i] = std::max(t, 0.0);
        r[i] = std::min(t, 0.0);
      } else if (sn == 'G') {
        // The slack enters with coefficient -1 here, so a shortfall appears as a positive
        // residual: t = -5 gives v = 0 and r = 5.
        const double t = a * delta + v[i] - r[i];
        v[i] = std::max(t, 0.0);
        r[i] = t > 0.0 ? 0.0 : -t;
      } else {
        // An equality row has no slack to absorb the move, so the residual takes all of it.
        v[i] = 0.0;
        r[i] -= a * delta;
      }
    }
    it->x[j] = target;
  };
  // Only finite bounds are tried: a move to an infinite bound passes the
  // cost test whenever the cost has the right sign, and a column without
  // entries would then be set to -1e20 or 1e20.
  for (int32_t j = 0; j < n; ++j) {
    if (bp->lb[j] > -kInf) try_move(j, bp->lb[j]);
    // Tried after the lower bound and from wherever that left x, so a column that passes both
    // tests ends at its upper bound.
    if (bp->ub[j] < kInf) try_move(j, bp->ub[j]);
  }
  detclock_charge(clk, uint64_t(work + n));
}
