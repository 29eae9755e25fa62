// The augmented-system barrier iteration: set-up, starting point, the
// predictor-corrector steps with inertia correction and centrality passes,
// the termination tests and the exit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kBig = 1e75;
constexpr double kObjectiveGap = 50.0;
constexpr double kEqualityReg = 1e-10;

inline double row_sign(char s) { return s == 'L' ? 1.0 : s == 'G' ? -1.0 : 0.0; }

// Objective parts at the iterate: h = x'Qx / 2 and c'x.
double half_xqx(ZLVLP *lp, const double *x) {
  if (!nbd_has_q(lp)) return 0.0;
  const LpData *d = lp->lpdata;
  const QMatrix *q = lp->qpdata->q;
  const int32_t ns = std::min(d->cols, d->wcols);
  double h = 0.0;
  // Each stored entry has weight one half, over the same entries that nbd_sub_qmul applies, so the
  // objective and the dual residual describe the same Q.
  if (q->diagonal) {
    for (int32_t j = 0; j < ns; ++j) h += 0.5 * q->diag[j] * x[j] * x[j];
  } else {
    for (int32_t j = 0; j < ns; ++j)
      for (int64_t p = q->beg[j]; p < q->beg[j] + q->cnt[j]; ++p) h += 0.5 * q->val[p] * x[q->rowind[p]] * x[j];
  }
  return h;
}

// Whether x holds the rows and bounds in the problem's own units within
// the feasibility tolerance: each row residual rp (scaled) against the
// largest of 1, |b_i| and |a_ij x_j| over the row, each bound against
// max(1, |bound|). Returns 0 with *ok set, or 1001.
int holds_in_units(ZLVENV *env, const LpData *d, const double *x, const double *rp, bool *ok) {
  *ok = true;
  const int32_t n = d->wcols, m = d->rows;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // Scale factors apply when both arrays exist, otherwise neither does. Column values are divided
  // by c and row values multiplied by r. With c = 0.01 and a tolerance of 1e-6, a scaled overshoot
  // of 5e-8 on a zero bound becomes 5e-6 and fails.
  const double *R = d->act_colscale != nullptr ? d->act_rowscale : nullptr;
  const double *C = R != nullptr ? d->act_colscale : nullptr;
  for (int32_t j = 0; j < n && *ok; ++j) {
    const double c = C != nullptr ? C[j] : 1.0;
    if (d->lb[j] > -kInf) *ok = (d->lb[j] - x[j]) / c <= tol * std::max(1.0, std::fabs(d->lb[j]) / c);
    if (*ok && d->ub[j] < kInf) *ok = (x[j] - d->ub[j]) / c <= tol * std::max(1.0, std::fabs(d->ub[j]) / c);
  }
  if (!*ok || m == 0) return 0;
  Allocator *a = barinit_alloc(env);
  auto *size = static_cast<double *>(zlvsys_calloc(a, size_t(m), sizeof(double)));
  if (size == nullptr) return 1001;
  int64_t work = 0;
  // size collects the largest term of each row, so a row of large cancelling terms is judged
  // against those terms and not just against its right-hand side.
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p)
      size[d->matind[p]] = std::max(size[d->matind[p]], std::fabs(d->matval[p] * x[j]));
    work += d->matend[j] - d->matbeg[j];
  }
  for (int32_t i = 0; i < m && *ok; ++i) {
    const double r = R != nullptr ? R[i] : 1.0;
    *ok = r * std::fabs(rp[i]) <= tol * std::max(1.0, r * std::max(std::fabs(d->rhs[i]), size[i]));
  }
  zlvsys_free(a, &size);
  detclock_charge(barinit_clock(env), uint64_t(work + n + m));
  return 0;
}

// Kept per thread, so runs on different threads do not overwrite each other's counts. nbd_loop
// clears it on entry and fills it at the end, so an early return leaves zeros.
thread_local NbdRunCounters last_counters;

}  // namespace

NbdRunCounters nbd_last_run_counters() { return last_counters; }

// Errors and verdicts travel in status: once the rows are marked, a nonzero value skips the
// remaining steps and leads to the common exit, where the marks are undone and the storage is
// released. The count in iterations is read as the starting value and not reset here, so the
// caller has to set it.
int nbd_loop(ZLVENV *env, ZLVLP *lp, double *xo, double *slack, double *dj, double *pi,
             double *objval, int32_t *primal_reached, int32_t *dual_reached,
             int32_t *has_solution, int64_t *iterations, int32_t *both_reached) {
  *primal_reached = *dual_reached = *both_reached = 0;
  *has_solution = 0;
  last_counters = NbdRunCounters{};
  LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  // Keeps c = n + m within int32_t; the test is arranged so that it does not overflow itself.
  if (n > 2147483647 - m) return 1810;
  if (d->matend == nullptr) {
    const int st = load_build_column_ends(env, lp);
    if (st != 0) return st;
  }
  // Scaled as the normal-equations barrier scales (a rule of this loop's
  // own: unscaled, qpilotno by barrier and crossover without presolve ends
  // non-optimal); the outputs are in the problem's current scaling.
  load_scale(env, lp, zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0));
  DetClock *clk = barinit_clock(env);
  const int32_t c = n + m;
  const double sg = double(d->objsen);
  const bool hasq = nbd_has_q(lp);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  ZLVCHNL *res = env_results_channel(env);
  NbdIterate it;
  NbdWork w;
  QLdlFactor *f = nullptr;
  int status = nbd_work_new(env, &it, &w, m, n);
  if (status == 0) status = nbd_factor_new(env, &f, c);
  if (status != 0) {
    nbd_free_augdata(env, &f);
    nbd_work_free(env, &it, &w);
    return 1001;
  }
  // Mode 1 solves through nbd_augsetup and nbd_augsolve, any other value through the built-in
  // forward, diagonal and backward solves.
  f->mode = zlvparams_int_or(env, 3033, 1);
  w.itlim = zlvparams_long_or(env, ZLV_PARAM_BARITLIM, 9223372036800000000LL);
  w.tol = zlvparams_dbl_or(env, ZLV_PARAM_BAREPCOMP, 1e-8);
  w.objrng = zlvparams_dbl_or(env, ZLV_PARAM_BAROBJRNG, 1e20);
  // Range rows act as equalities from here on, with the range column's bounds standing in for the
  // slack. This must come before the pair count and the first diagonal, which both go by the row
  // sense.
  nbd_mark_range_rows(lp, 'E', clk);
  const double *l = d->lb, *u = d->ub, *b = d->rhs, *cobj = d->obj;
  double P = 0.0, D = 0.0;
  bool outputs = true;
  double *v = nullptr;
  Allocator *a = barinit_alloc(env);
  int64_t K = 1;
  int64_t pairs = 0;
  double hist_p = 0.0, hist_d = 0.0;
  status = nbd_row_copy(env, lp, &w);
  if (status == 0) {
    // Each finite bound and each inequality slack is one complementarity pair. A held column
    // counts twice although its products are zero, which lowers the average mu a little.
    for (int32_t j = 0; j < n; ++j) pairs += (l[j] > -kInf) + (u[j] < kInf);
    for (int32_t i = 0; i < m; ++i) pairs += d->sense[i] != 'E';
    status = nbsymb_aug_order(env, lp, &w, f, 0);
    if (status == 0) status = nbsymb_analyse(env, lp, &w, f, 0, hasq ? 0 : 1, 'b');
    if (status == 0 && f->mode == 1) status = nbd_augsetup(env, lp, &w, f, 0);
  }
  // Starting point: the least-norm solution of A x + g s = b, pushed
  // into the bounds.
  if (status == 0) {
    // This diagonal with right-hand side (0, b) makes the first block say x = A'v and the second A
    // x + g s = b with s = g v, where v is the row part of the solution. nbd_atmul can therefore
    // form both x and s from v + n alone.
    for (int32_t j = 0; j < n; ++j) w.diag[j] = -1.0;
    for (int32_t i = 0; i < m; ++i) w.diag[n + i] = d->sense[i] == 'E' ? 0.0 : 1.0;
    status = nbd_factor(env, lp, &w, f, 0, 'b');
  }
  if (status == 0) {
    v = static_cast<double *>(zlvsys_calloc(a, size_t(c > 0 ? c : 1), sizeof(double)));
    if (v == nullptr) status = 1001;
  }
  if (status == 0) {
    for (int32_t i = 0; i < m; ++i) v[n + i] = b[i];
    if (f->mode == 1) {
      status = nbd_augsolve(env, f, v);
    } else {
      nbd_solve_forward_builtin(f, v, clk);
      nbd_solve_diag(f, v, clk);
      nbd_solve_back_builtin(f, v, clk);
    }
  }
  if (status == 0) {
    nbd_atmul(lp, v + n, it.x, clk);
    zlvsys_free(a, &v);
    // mu0 is the largest distance to a bound, plain or weighted by the cost, and r = sqrt(mu0) is
    // the distance sought from each bound. The duals are then chosen so that each pair outside
    // held columns starts with the product mu0.
    double mu0 = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (l[j] > -kInf) mu0 = std::max({mu0, std::fabs(it.x[j] - l[j]), std::fabs(cobj[j] * (it.x[j] - l[j]))});
      if (u[j] < kInf) mu0 = std::max({mu0, std::fabs(u[j] - it.x[j]), std::fabs(cobj[j] * (u[j] - it.x[j]))});
    }
    if (mu0 == 0.0) mu0 = 1.0;
    const double r = std::sqrt(mu0);
    for (int32_t i = 0; i < m; ++i) it.y[i] = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      double &x = it.x[j];
      const bool fl = l[j] > -kInf, fu = u[j] < kInf;
      it.z[j] = it.w[j] = it.s[j] = 0.0;
      if (fl && fu) {
        if (u[j] - l[j] <= 1e-10) {
          x = (l[j] + u[j]) / 2;
        } else {
          // The midpoint stops the push in a narrow box. A single column in [0, 1] with cost 1 and
          // x = 5 gives mu0 = 5 and r about 2.24; x goes to 0.5, w to 0.5, and z and s to 10.
          const double mid = (l[j] + u[j]) / 2;
          if (x < l[j] + r) x = std::min(l[j] + r, mid);
          else if (x > u[j] - r) x = std::max(u[j] - r, mid);
          it.z[j] = mu0 / (x - l[j]);
          it.w[j] = u[j] - x;
          it.s[j] = mu0 / it.w[j];
        }
      } else if (fl) {
        x = std::max(l[j] + r, x);
        it.z[j] = mu0 / (x - l[j]);
      } else if (fu) {
        x = std::min(u[j] - r, x);
        it.w[j] = u[j] - x;
        it.s[j] = mu0 / it.w[j];
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = n + i;
      if (d->sense[i] == 'E') {
        it.x[k] = it.z[k] = 0.0;
      } else if (it.x[k] < r) {
        it.x[k] = r;
        it.z[k] = r;
      } else {
        it.z[k] = mu0 / it.x[k];
      }
    }
  }
  if (status == 0 && hasq) {
    // With a Q the ordering and analysis made for the starting point are dropped and done again,
    // passing 1 where the first round passed 0; the factorisations inside the loop pass 1 as well.
    nb_qdata_reset(env, f);
    nbsymb_free(env, f);
    status = nbsymb_aug_order(env, lp, &w, f, 1);
    if (status == 0) status = nbsymb_analyse(env, lp, &w, f, 1, 1, 'b');
    if (status == 0 && f->mode == 1) status = nbd_augsetup(env, lp, &w, f, 1);
  }
  if (status == 0) {
    const int64_t corr = zlvparams_long_or(env, ZLV_PARAM_BARMAXCOR, -1);
    if (corr >= 0) {
      K = corr + 1;
    } else if (!hasq) {
      // Sets the flops of a factorisation against an estimate of the work of using the factor. A
      // ratio of 120 gives K = 2 + 3 = 5, that is four corrections; below 50 there are none. With
      // a Q and no limit given, K stays 1.
      const double ratio = f->factor_flops / (30.0 * c + 2.0 * double(w.at_nnz) + 2.0 * f->factor_nnz);
      K = ratio >= 50 ? std::min<int64_t>(21, int64_t(ratio / 50) + 3) : 1;
    }
    if (display >= 2) message_printf(env, res, "Max number of central corrections is %lld\n", (long long)(K - 1));
    if (display >= 1)
      message_printf(env, res, " %3s %15s %15s %9s %9s %9s %9s\n", "Itn", "Primal Obj", "Dual Obj",
                     "Prim Inf", "Dual Inf", "Comple", "");
  }
  // The parameter can delay the stall test beyond 500 iterations but cannot bring it forward.
  const int64_t stall_from = std::max<int64_t>(500, zlvparams_long_or(env, 3023, 50));
  const bool nonconvex = ouris_target_nonconvex(env) != 0;
  bool numerical = false;
  double comp = 0.0;
  while (status == 0) {
    const int64_t k = *iterations;
    // Residuals.
    nbd_amul(lp, it.x, w.rp, clk);
    for (int32_t i = 0; i < m; ++i) w.rp[i] = b[i] - w.rp[i] - row_sign(d->sense[i]) * it.x[n + i];
    // These two calls leave A'y - sense*Q x in w.rd, and the loop below turns it into sense*(c + Q
    // x) - A'y - z + s.
    nbd_atmul(lp, it.y, w.rd, clk);
    nbd_sub_qmul(lp, it.x, w.rd, clk);
    double dfix = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      w.rd[j] = sg * cobj[j] - w.rd[j] - it.z[j] + it.s[j];
      // A held column's residual is its reduced cost: it enters the dual
      // objective at the column's value instead of the residual.
      if (nbd_is_fixed(l, u, j)) {
        dfix += it.x[j] * w.rd[j];
        w.rd[j] = 0.0;
      }
    }
    for (int32_t i = 0; i < m; ++i) w.rd[n + i] = -row_sign(d->sense[i]) * it.y[i] - it.z[n + i];
    comp = nbd_complementarity(lp, &it, &w, clk, 0.0, 0.0);
    const double h = half_xqx(lp, it.x);
    double cx = 0.0, by = 0.0;
    for (int32_t j = 0; j < n; ++j) cx += cobj[j] * it.x[j];
    for (int32_t i = 0; i < m; ++i) by += b[i] * it.y[i];
    // P and D are in minimisation form without the objective constant; pobj and dobj below return
    // to the problem's own sense and add it.
    P = sg * (cx + h);
    D = by - sg * h + dfix;
    for (int32_t j = 0; j < n; ++j) {
      if (l[j] > -kInf) D += l[j] * it.z[j];
      if (u[j] < kInf) D -= u[j] * it.s[j];
    }
    const double gap = sg * (P - D);
    w.xnorm = nbd_vec_norm1(c, it.x);
    w.ynorm = nbd_vec_norm1(m, it.y);
    w.znorm = nbd_vec_norm1(c, it.z);
    w.rpnorm = nbd_vec_norm1(m, w.rp);
    w.rdnorm = nbd_vec_norm1(c, w.rd);
    detclock_charge(clk, uint64_t(6 * c) + 1);
    const bool pok = w.rpnorm < (1 + w.xnorm) * w.tol;
    const bool dok = w.rdnorm < (1 + w.ynorm + w.znorm) * w.tol;
    // The flags stay set once reached, even if a later iterate loses the property.
    if (pok) *primal_reached = 1;
    if (dok) *dual_reached = 1;
    // At k = 25 slot is 5 and old is 6, which was written at k = 6, so the ratios below look 19
    // iterations back.
    const int slot = int(k % 20), old = int((k + 1) % 20);
    const double oc = w.ring[0][old], og = w.ring[1][old], op = w.ring[2][old], od = w.ring[3][old];
    w.ring[0][slot] = comp;
    w.ring[1][slot] = gap;
    w.ring[2][slot] = w.rpnorm;
    w.ring[3][slot] = w.rdnorm;
    const double pobj = sg * P + d->objoffset, dobj = d->objoffset + sg * D;
    const double mu = pairs > 0 ? comp / double(pairs) : 0.0;
    // Comparisons with NaN come out false, so the tests below would let such a point run on. The
    // run stops here, before the callback.
    if (std::isnan(pobj) || std::isnan(dobj) || std::isnan(mu) || std::isnan(w.rpnorm) || std::isnan(w.rdnorm)) {
      numerical = true;
      status = 6;
      break;
    }
    if (display >= 1)
      message_printf(env, res, " %3lld %15.7e %15.7e %9.2e %9.2e %9.2e\n", (long long)k, pobj, dobj,
                     w.rpnorm, w.rdnorm, mu);
    // Termination tests.
    auto ratio = [](double now, double was) { return was == 0.0 ? 1.0 : now / was; };
    const double rc = ratio(comp, oc), rg = std::fabs(ratio(gap, og)), rp = ratio(w.rpnorm, op),
                 rdr = ratio(w.rdnorm, od);
    // A point that meets the tests must also hold the rows and bounds in
    // the problem's units, and its gap must be within 50 times the
    // tolerance of the objective value with its constant (the tests measure
    // it without the constant, which can cancel most of it); else the
    // iterations go on, with no verdict of infeasibility drawn from such a
    // point. (Rules of this loop's own: without them, without presolve,
    // s268 is reported optimal 3e-5 off its optimum, qforplan and qpilotno
    // with rows 1.4e-6 and 8.3e-5 off in the problem's units.)
    const bool converged = std::fabs(gap) < (1 + std::fabs(D)) * w.tol && pok && dok;
    bool accepted = false;
    if (converged && std::fabs(gap) <= kObjectiveGap * w.tol * (1 + std::fabs(pobj))) {
      bool holds = true;
      if ((status = holds_in_units(env, d, it.x, w.rp, &holds)) != 0) break;
      accepted = holds;
    }
    if (accepted) {
      status = 24;
    } else if (k >= stall_from &&
               ((*primal_reached && *dual_reached && rc > 0.9 && rg > 0.9) ||
                (*primal_reached && !*dual_reached && rdr > 0.99) ||
                (!*primal_reached && *dual_reached && rp > 0.99) ||
                (!*primal_reached && !*dual_reached && rp > 0.99 && rdr > 0.99))) {
      status = 6;
    } else {
      // Looks for a pair sum that is tiny against the objectives while the residual products are
      // at least 100 times larger. With P = 0, D = 1e6, tol = 1e-8 and comp = 1e-3 the limit is
      // about 0.01, so the test is entered; x'rd = 0.5 exceeds 0.1, and comp > |P| gives status 3.
      if (!converged && (std::max(std::fabs(P), std::fabs(D)) + 1) * w.tol > std::fabs(comp)) {
        double ex = 0.0, ey = 0.0, eu = 0.0;
        for (int32_t e = 0; e < c; ++e) ex += it.x[e] * w.rd[e];
        for (int32_t i = 0; i < m; ++i) ey += it.y[i] * w.rp[i];
        for (int32_t j = 0; j < n; ++j)
          if (u[j] < kInf) eu += (u[j] - it.x[j] - it.w[j]) * it.s[j];
        if (std::fabs(ex) >= 100 * std::fabs(comp) || std::fabs(ey) + std::fabs(eu) >= 100 * std::fabs(comp)) {
          if (std::fabs(comp) > std::fabs(P)) status = 3;
          else if (std::fabs(comp) > std::fabs(D)) status = 2;
        }
      }
      if (status == 0) {
        // The order decides which status is reported when several limits are met at once. Both
        // range tests use the objective with its constant in minimisation form. Status 42 is
        // internal and becomes 6 after the loop.
        if (-w.objrng > sg * (sg * P + d->objoffset)) status = 21;
        else if (sg * (d->objoffset + sg * D) > w.objrng) status = 22;
        else if (k >= w.itlim) status = 10;
        else if (std::fabs(D) > 9.999999999999999e75 || std::fabs(P) > 9.999999999999999e75 ||
                 comp > kBig || w.xnorm > kBig || w.ynorm > kBig || w.znorm > kBig ||
                 w.rpnorm > kBig || w.rdnorm > kBig)
          status = 42;
      }
    }
    // Callback, or the termination poll.
    LegacyCallbackFunc fn = nullptr;
    void *handle = nullptr;
    callback_getlpcallbackfunc(env, &fn, &handle);
    // A nonzero return replaces a status set above, 24 included. The termination poll runs when no
    // callback is installed and replaces the status in the same way.
    if (fn != nullptr) {
      CallbackLock lock;
      callback_lock(&lock, env);
      const int r = fn(env, lp, 6, handle);
      callback_unlock(&lock);
      if (r != 0) status = 13;
    } else if (const int hs = callback_check_termination(env); hs != 0) {
      status = hs;
    }
    if (status != 0) {
      // Reached when the run ends at the tests, the callback or the poll; a failed factorisation
      // or direction leaves the flag 0.
      if (*primal_reached && *dual_reached) *both_reached = 1;
      break;
    }
    // Factorisation of the augmented system, with the inertia correction
    // under the nonconvex target.
    status = nbd_barrier_diag(env, lp, &it, &w);
    // Dependent equality rows make the augmented matrix singular; the
    // built-in factor drops such pivots, the indefinite solver would take
    // them at roundoff size and return directions that wreck the dual
    // point near the optimum (without it qscorpio by the barrier without
    // presolve ends at 1.25e13, far from its optimum). A small
    // regularisation of the equality rows keeps the matrix quasi-definite
    // (a rule of this loop's own). Only the factor holds it: the
    // refinement of each direction multiplies by the matrix itself, so the
    // direction meets the rows exactly (else every full step leaves the
    // rows off by 1e-10 times the dual step, which need not shrink).
    const bool equality_reg = f->mode == 1;
    if (status == 0 && equality_reg)
      for (int32_t i = 0; i < m; ++i)
        if (d->sense[i] == 'E') w.diag[n + i] += kEqualityReg;
    if (status == 0) status = nbd_factor(env, lp, &w, f, 1, 'b');
    if (status != 0) break;
    // Must be undone before nbd_direction, whose refinement multiplies by w.diag. nbd_barrier_diag
    // left 0 on these rows, so the subtraction restores them exactly.
    if (equality_reg)
      for (int32_t i = 0; i < m; ++i)
        if (d->sense[i] == 'E') w.diag[n + i] -= kEqualityReg;
    w.reg_p = w.reg_e = 0.0;
    if (nonconvex) {
      int32_t ip, in, iz;
      status = nbd_inertia(env, f, &ip, &in, &iz);
      if (status != 0) break;
      // The wanted inertia is one positive pivot per row, one negative per column and no zeros. If
      // it holds at once, or there is no Q, the remembered shifts shrink to a quarter so that a
      // later correction starts lower.
      const bool accept0 = ip == m && in == n && iz == 0;
      if (!hasq || accept0) {
        hist_p /= 4;
        hist_d /= 4;
      } else {
        const double lo_p = 0.333333 * hist_p, lo_d = 0.333333 * hist_d;
        // With a history the first trial is about a third of the last shift and later ones grow by
        // 8: a hist_p of 9e-3 gives about 3e-3, then 2.4e-2. Without one, dp starts at 1e-20 and
        // dd at 1e-12, growing by 100.
        const double first_p = std::max(lo_p, 1e-20), first_d = std::max(lo_d, 1e-12);
        double dp = 0.0, dd = 0.0, de = 0.0;
        int32_t refactors = 0;
        for (int t = 0; t < 20; ++t) {
          // Too many negative pivots or any zero pivot raise the row shift dd; too many positive
          // ones raise the column shift dp. With m = 2 and n = 3, three positive and two negative
          // raise dp alone, while two, two and one zero raise dd alone.
          if (in > n || ip + iz < m || iz > 0) {
            dd = hist_d != 0.0 ? (dd != 0.0 ? 8 * dd : first_d) : (dd != 0.0 ? 100 * dd : 1e-12);
            dd = std::max(lo_d, std::max(1e-12, std::min(1e10, dd)));
          }
          if (ip > m || in + iz < n) {
            dp = hist_p != 0.0 ? (dp != 0.0 ? 8 * dp : first_p) : (dp != 0.0 ? 100 * dp : 1e-20);
            dp = std::max(lo_p, std::max(1e-20, std::min(1e20, dp)));
          }
          // The row shift fades with the average product: at mu = 1e-8 it is a hundredth of dd.
          de = pairs > 0 ? std::pow(mu, 0.25) * dd : 0.0;
          // Rebuilt for each trial so that shifts do not add up. The last dp and de stay in
          // w.diag, so the refinement works with the shifted matrix, and the proximal term in
          // nbd_direction makes up for dp through reg_p.
          status = nbd_barrier_diag(env, lp, &it, &w);
          if (status != 0) break;
          for (int32_t j = 0; j < n; ++j)
            if (w.qcol[j]) w.diag[j] -= dp;
          for (int32_t i = 0; i < m; ++i)
            if (d->sense[i] == 'E') w.diag[n + i] += de;
          status = nbd_factor(env, lp, &w, f, 1, 'b');
          ++refactors;
          if (status == 0) status = nbd_inertia(env, f, &ip, &in, &iz);
          if (status != 0) break;
          // Once dp is at its cap, or after 20 trials, the iteration goes on with the last factor
          // whatever its inertia.
          if ((ip == m && in == n && iz == 0) || !(dp < 1e20)) break;
        }
        w.inertia_refactors += refactors;
        w.inertia_refactors_max = std::max(w.inertia_refactors_max, refactors);
        if (status != 0) break;
        hist_p = dp;
        hist_d = dd;
        w.reg_p = dp;
        w.reg_e = de;
      }
    }
    // Predictor, centring target, corrector.
    nbd_compl_rhs(lp, &it, &w, 0, clk, 0.0);
    status = nbd_direction(env, lp, &it, &w, f, 1, 0);
    if (status != 0) break;
    nbd_step_lengths(env, lp, &it, &w);
    double target = 0.0;
    if (pairs > 0 && comp != 0.0) {
      const double ca = nbd_complementarity(lp, &it, &w, clk, std::min(1.0, w.alpha_p), std::min(1.0, w.alpha_d));
      // Scales the mean product after the predictor step by the square of the reduction it
      // achieved. With comp = 10, five pairs and ca = 1 the target is 0.2 * 0.1 * 0.1 = 0.002; the
      // floor keeps it above zero.
      target = std::max(1e-6 * w.tol * (std::fabs(D) + 1), (ca / double(pairs)) * (ca / comp) * (ca / comp));
    }
    nbd_compl_rhs(lp, &it, &w, 1, clk, target);
    status = nbd_direction(env, lp, &it, &w, f, 1, 1);
    if (status != 0) break;
    nbd_step_lengths(env, lp, &it, &w);
    // Centrality correction passes.
    if (K > 1) {
      // The cap is 1 over the damping factor used for the step, so a longer length earns no more
      // merit. The side with the larger relative residual counts double: lengths 0.8 and 0.5 score
      // 2.1 if the primal is worse, otherwise 1.8.
      const double cap = hasq ? 1.0005002501250624 : 1.000050002500125;
      const bool primal_worse = w.rpnorm / (w.xnorm + 1) > w.rdnorm / (w.ynorm + 1 + w.znorm);
      auto merit = [&](double ap, double ad) {
        const double aa = std::min(cap, ap), dd = std::min(cap, ad);
        return primal_worse ? 2 * aa + dd : aa + 2 * dd;
      };
      double M = merit(w.alpha_p, w.alpha_d);
      int64_t prev = 0;
      for (int64_t pass = 1; pass < K; ++pass) {
        std::memcpy(w.saved_dx, w.dx, size_t(c) * sizeof(double));
        std::memcpy(w.saved_dy, w.dy, size_t(m) * sizeof(double));
        std::memcpy(w.saved_dz, w.dz, size_t(c) * sizeof(double));
        std::memcpy(w.saved_dw, w.dw, size_t(c) * sizeof(double));
        std::memcpy(w.saved_ds, w.ds, size_t(c) * sizeof(double));
        w.saved_alpha_p = w.alpha_p;
        w.saved_alpha_d = w.alpha_d;
        w.saved_merit = M;
        w.ncorr = pass;
        w.nadjusted = prev;
        int64_t count = 0;
        if (pairs > 0) {
          const double ap = std::min(1.0, w.alpha_p), ad = std::min(1.0, w.alpha_d);
          double avg = nbd_complementarity(lp, &it, &w, clk, ap, ad) / double(pairs);
          if (avg < 0.0) avg = target;
          // Products are pulled into [0.1 avg, 10 avg], with no single correction below -10 avg.
          // For avg = 1 a product of 30 asks for -20 and gets -10, while 0.02 gets +0.08. The
          // changes add to cl and cu, so they build up from pass to pass.
          const double hi = 10 * avg, lo = 0.1 * avg;
          auto adjust = [&](double prod, double &entry) {
            const double vv = std::min(hi, std::max(prod, lo));
            if (vv != prod) ++count;
            entry += std::max(-hi, vv - prod);
          };
          for (int32_t j = 0; j < n; ++j)
            if (l[j] > -kInf && !nbd_is_fixed(l, u, j)) adjust((it.x[j] + ap * w.dx[j] - l[j]) * (it.z[j] + ad * w.dz[j]), w.cl[j]);
          for (int32_t i = 0; i < m; ++i)
            if (d->sense[i] != 'E')
              adjust((it.x[n + i] + ap * w.dx[n + i]) * (it.z[n + i] + ad * w.dz[n + i]), w.cl[n + i]);
          for (int32_t j = 0; j < n; ++j)
            if (u[j] < kInf && !nbd_is_fixed(l, u, j)) adjust((it.w[j] + ap * w.dw[j]) * (it.s[j] + ad * w.ds[j]), w.cu[j]);
        }
        prev = count;
        if (count == 0) break;
        status = nbd_direction(env, lp, &it, &w, f, 1, 1);
        if (status != 0) break;
        nbd_step_lengths(env, lp, &it, &w);
        const double M2 = merit(w.alpha_p, w.alpha_d);
        // A pass that lowers the merit is undone and ends the passes; an equal merit is kept. The
        // changed cl and cu need no restoring, since nbd_compl_rhs refills them in the next
        // iteration.
        if (w.saved_merit > M2) {
          std::memcpy(w.dx, w.saved_dx, size_t(c) * sizeof(double));
          std::memcpy(w.dy, w.saved_dy, size_t(m) * sizeof(double));
          std::memcpy(w.dz, w.saved_dz, size_t(c) * sizeof(double));
          std::memcpy(w.dw, w.saved_dw, size_t(c) * sizeof(double));
          std::memcpy(w.ds, w.saved_ds, size_t(c) * sizeof(double));
          w.alpha_p = w.saved_alpha_p;
          w.alpha_d = w.saved_alpha_d;
          break;
        }
        M = M2;
      }
      if (status != 0) break;
      if (display >= 2)
        message_printf(env, res, "Iteration %lld did %lld central corrections %lld vars\n", (long long)k,
                       (long long)w.ncorr, (long long)w.nadjusted);
    }
    // Step.
    const double fct = hasq ? 0.9995 : 0.99995;
    // With a Q a length of 0.5 becomes 0.49975, which keeps the blocking value positive, and an
    // unblocked 1.05 becomes 1. The row duals y move by the dual length, like z.
    const double ap = std::min(1.0, fct * w.alpha_p), ad = std::min(1.0, fct * w.alpha_d);
    for (int32_t e = 0; e < c; ++e) {
      it.x[e] += ap * w.dx[e];
      it.z[e] += ad * w.dz[e];
    }
    for (int32_t j = 0; j < n; ++j) {
      it.w[j] += ap * w.dw[j];
      it.s[j] += ad * w.ds[j];
    }
    for (int32_t i = 0; i < m; ++i) it.y[i] += ad * w.dy[i];
    detclock_charge(clk, uint64_t(3 * c) + 1);
    *iterations = k + 1;
  }
  if (status == 42) {
    numerical = true;
    status = 6;
  }
  if (numerical && display >= 1) message_printf(env, res, "Numerical difficulties encountered.\n");
  if (status == 1001) outputs = false;
  if (outputs) {
    // Held columns: the reduced cost sense*(c + Qx) - A'y.
    bool held = false;
    for (int32_t j = 0; j < n && !held; ++j) held = nbd_is_fixed(l, u, j);
    if (held) {
      // The loop zeroes rd on held columns, so their reduced costs are computed afresh from the
      // final x and y, with w.rd as scratch.
      nbd_atmul(lp, it.y, w.rd, clk);
      nbd_sub_qmul(lp, it.x, w.rd, clk);
    }
    for (int32_t j = 0; j < n; ++j) {
      xo[j] = it.x[j];
      dj[j] = nbd_is_fixed(l, u, j) ? sg * cobj[j] - w.rd[j] : it.z[j] - it.s[j];
    }
    for (int32_t i = 0; i < m; ++i) {
      slack[i] = it.x[n + i];
      pi[i] = it.y[i];
    }
    *has_solution = 1;
  }
  // Ends the equality treatment of the range rows; every path since the 'E' marks were set comes
  // through here.
  nbd_mark_range_rows(lp, 'R', clk);
  last_counters.inertia_refactors_max = w.inertia_refactors_max;
  last_counters.inertia_refactors = w.inertia_refactors;
  last_counters.iterations = *iterations;
  zlvsys_free(a, &v);
  nbd_free_augdata(env, &f);
  nbd_work_free(env, &it, &w);
  // The feasibility flags stay as reached during the run: they become the
  // solution's feasibility, and setting both to 1 would report the point
  // of an infeasible verdict or a stall as primal and dual feasible.
  *objval = sg * P + d->objoffset;
  return status;
}
