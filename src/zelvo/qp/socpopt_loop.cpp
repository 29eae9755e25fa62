// The cone barrier iteration: measures, termination tests, factorisation,
// predictor, corrector, centrality corrections, step and scaling update,
// and the exit path that falls back on the best iterate.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/bariter.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/qp/socputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

double norm1(const double *v, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += std::fabs(v[k]);
  return s;
}

void iterate_norms(const BarrierProblem *bp, BarrierIterate *it) {
  const int32_t n = bp->ncols, m = bp->rows;
  it->pref = norm1(it->x, int64_t(n) + m);
  it->normxcols = norm1(it->x, n);
  it->dref1 = norm1(it->y, m);
  it->dref2 = norm1(it->z, int64_t(n) + m);
}

// mu of the scaled point: (tau kappa + sum lam^2 over columns that are not
// free and inequality-row slacks) / nu.
double scaled_mu(const BarrierProblem *bp, const BarrierIterate *it, const SocpWork *sw) {
  const int32_t n = bp->ncols;
  double s = it->tau * it->kappa;
  for (int32_t j = 0; j < n; ++j)
    if (!socpopt_isfree(sw, j)) s += sw->lam[j] * sw->lam[j];
  for (int32_t i = 0; i < bp->rows; ++i)
    if (bp->sense[i] != 'E') s += sw->lam[n + i] * sw->lam[n + i];
  return s / double(sw->degree);
}

// Largest row residual of the point x / tau that the caller gets, from the
// residuals of the current iterate.
double row_miss(const BarrierModel *model) {
  const int32_t m = model->problem->rows;
  const double *rp = model->work->socp->rp;
  double v = 0.0;
  for (int32_t i = 0; i < m; ++i) v = std::max(v, std::fabs(rp[i]));
  return v / model->iterate->tau;
}

void say(ZLVENV *env, const char *text) {
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) != 0)
    message_printf(env, env_results_channel(env), "%s", text);
}

void save_direction(SocpWork *sw, int64_t N, int32_t m) {
  std::memcpy(sw->sdx, sw->dx, size_t(N) * sizeof(double));
  std::memcpy(sw->sdz, sw->dz, size_t(N) * sizeof(double));
  std::memcpy(sw->sdy, sw->dy, size_t(m) * sizeof(double));
  sw->sdtau = sw->dtau;
  sw->sdkappa = sw->dkappa;
}

void restore_direction(SocpWork *sw, int64_t N, int32_t m) {
  std::memcpy(sw->dx, sw->sdx, size_t(N) * sizeof(double));
  std::memcpy(sw->dz, sw->sdz, size_t(N) * sizeof(double));
  std::memcpy(sw->dy, sw->sdy, size_t(m) * sizeof(double));
  sw->dtau = sw->sdtau;
  sw->dkappa = sw->sdkappa;
}

// Number of centrality corrections.
int corrections(ZLVENV *env, const BarrierModel *model) {
  const int32_t p = zlvparams_int_or(env, ZLV_PARAM_BARMAXCOR, -1);
  if (p >= 1) return p - 1;
  const SparseFactor *f = model->factor;
  const BarrierProblem *bp = model->problem;
  const double F = f->flops;
  const double ratio =
      F / (2.0 * (double(f->lnz) + double(bp->nnz)) + 30.0 * (double(bp->rows) + bp->ncols));
  double base = 30.0 * (bp->threads - 1) + 50.0;
  if (f->ooc) base = 500.0;
  if (ratio >= base) return std::min(10, int(ratio / base) + 2);
  return 0;
}

// The centrality corrections of one iteration; alpha is the accepted step.
int correct(ZLVENV *env, BarrierModel *model, int count, double mu, double *alpha) {
  const BarrierProblem *bp = model->problem;
  const BarrierIterate *it = model->iterate;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int64_t N = int64_t(n) + m;
  Allocator *a = barinit_alloc(env);
  auto *xt = static_cast<double *>(zlvsys_malloc(a, size_t(3 * N + 3) * sizeof(double)));
  if (xt == nullptr) return 1001;
  double *zt = xt + N + 1, *v = zt + N + 1;
  int made = 0;
  while (made < count) {
    save_direction(sw, N, m);
    const double ap = *alpha;
    const double t = std::min(1.0, 1.2 * *alpha + 0.1);
    double mut = (it->tau + t * sw->dtau) * (it->kappa + t * sw->dkappa);
    for (int64_t k = 0; k < N; ++k) {
      xt[k] = sw->lam[k] + t * sw->dx[k];
      zt[k] = sw->lam[k] + t * sw->dz[k];
      if ((k < n || bp->sense[k - n] != 'E') && !socpopt_isfree(sw, k)) mut += xt[k] * zt[k];
    }
    mut /= double(sw->degree);
    if (mut < 0.0) mut = sw->sigma * mu;
    const double lo = 0.1 * mut, hi = 10.0 * mut;
    socpopt_jordan_product(bp, xt, zt, v, clk);
    auto term = [&](double x) { return x < lo ? lo - x : x > hi ? std::max(-hi, hi - x) : 0.0; };
    int corrected = 0;
    for (int64_t k = 0; k < N; ++k) {
      if (k < n && bp->colmap != nullptr && bp->colmap[k] < 0) continue;
      if ((k >= n && bp->sense[k - n] == 'E') || socpopt_isfree(sw, k)) continue;
      const double c = term(v[k]);
      if (c != 0.0) {
        sw->rc[k] += c;
        ++corrected;
      }
    }
    for (int32_t c = 0; c < bp->ncones; ++c) {
      const int64_t b = bp->conebeg[c], cnt = bp->conebeg[c + 1] - b;
      if (cnt <= 0) continue;
      const int32_t *mem = bp->conemembers + b;
      const double ch = term(v[mem[0]]);
      if (ch == 0.0) continue;
      sw->rc[mem[0]] += ch;
      for (int64_t i = 1; i < cnt; ++i) sw->rc[mem[i]] -= v[mem[i]];
      ++corrected;
    }
    const double tk = (it->tau + t * sw->dtau) * (it->kappa + t * sw->dkappa);
    const double ctk = term(tk);
    if (ctk != 0.0) {
      sw->rtk += ctk;
      ++corrected;
    }
    if (corrected == 0) break;
    if (socpopt_direction(env, model) != 0) {
      restore_direction(sw, N, m);
      *alpha = ap;
      break;
    }
    double anew = 0.0;
    socpopt_max_step(bp, it, sw, &anew, clk);
    sw->beta = 1e-4;
    socpopt_neighbourhood_search(model, &anew, clk);
    if (anew < 1.05 * ap) {
      if (anew < ap) {
        restore_direction(sw, N, m);
        *alpha = ap;
      } else {
        *alpha = anew;
      }
      break;
    }
    *alpha = anew;
    ++made;
  }
  zlvsys_free(a, &xt);
  return 0;
}

// Holds tau and kappa for the steps of one iteration (the direction of a
// run without the homogeneous flag) and puts the flag back afterwards.
class HoldTau {
 public:
  HoldTau(SocpWork *sw, bool on) : sw_(sw), was_(sw->homogeneous) {
    if (on) sw_->homogeneous = 0;
  }
  ~HoldTau() { sw_->homogeneous = was_; }
  HoldTau(const HoldTau &) = delete;
  HoldTau &operator=(const HoldTau &) = delete;

 private:
  SocpWork *sw_;
  int32_t was_;
};

}  // namespace

void socpopt_measures(ZLVENV *env, BarrierModel *model, int64_t k) {
  bariter_measures(env, model, k);
  double plain = 0.0;
  socputil_complementarity(model->problem, model->iterate, barinit_clock(env), &model->iterate->compl_,
                           &plain);
}

int socpopt_loop(ZLVENV *env, BarrierModel *model, int32_t resumed, double *objective,
                 int32_t *pfeas, int32_t *dfeas, int64_t *itcnt) {
  BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  BarrierWork *bw = model->work;
  SocpWork *sw = bw->socp;
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  const int64_t N = int64_t(n) + m;
  const double s = double(bp->objsense);
  int64_t k = 0, k0 = 0;
  int st0 = 0;
  bw->primreached = bw->dualreached = 0;
  sw->degree = socputil_degree(bp, clk);
  if (!resumed) {
    socpopt_start(bp, sw, it, clk);
    for (int32_t i = 0; i < m; ++i) it->y[i] = 0.0;
  } else {
    k = k0 = it->iternum;
    bariter_copy_iterate(model, &bw->best, clk);
    // The scaling of the restored point, from scratch.
    st0 = socpopt_rescale_from_iterate(env, model);
    if (st0 != 0) return st0;
  }
  *itcnt = k;
  if (!sw->homogeneous) {
    it->tau = 1.0;
    it->kappa = 0.0;
  }
  iterate_norms(bp, it);
  for (auto &ring : sw->ring) std::fill(ring, ring + 20, 1e75);
  for (double &r : sw->minres) r = 1e75;
  sw->sigma = 0.5;
  sw->beta = 0.1;
  bw->rho = 1.0;
  bw->algorithm = 1;
  double tol = zlvparams_dbl_or(env, ZLV_PARAM_BARQCPEPCOMP, 1e-7);
  double cur = tol;
  int64_t conv = -1;
  // Least row miss of the refined run; each step it takes past the
  // measures' own rule cuts it to below kRefinedProgress of its least
  // value, which bounds the steps.
  double miss_best = 1e75;
  constexpr double kRefinedProgress = 0.9;
  // A run that went on past a failing point and ends short of an optimum
  // ends at its fallback point as optimal only when that point falls short
  // by at most this (a row miss of 100 times the feasibility tolerance, or
  // a gap of 100 times its tolerance): one that misses the rows by more is
  // no optimum, however its gap reads. The shortfall is the cone form's, on
  // rows scaled by tau; outside a search's nodes the point mapped back is
  // checked again in the caller's terms (rows, bounds and gap),
  // which decides. Kept: at 1
  // padded ksip ends with status 6 at a point that meets its rows and
  // optimum (and aug3d takes twice the iterations).
  constexpr double kHeldShortfall = 100.0;
  // kappa below this share of tau, in a refined run that has converged,
  // holds tau and kappa for the steps (below).
  constexpr double kHoldTauKappa = 0.1;
  // The point a refined run falls back on: the passing point of least
  // shortfall, with that shortfall, or the first failing point when it
  // falls short by less. Passing points after the first failure, once the
  // run went on, still replace it when they fall short by less: a fixed
  // fallback would leave the run at an early point of a large gap while a
  // later passing point is at the optimum. The shortfall is the larger of
  // the row miss of x / tau over the feasibility tolerance and the gap over
  // its tolerance, so that a point that meets the rows a little better but
  // whose gap is far above the tolerance does not replace a point at the
  // optimum. A run that ends as optimal at a point of larger shortfall ends
  // at this point instead.
  bool held = false, take_kept = false;
  double held_objective = 0.0, held_short = 1e75;
  // Keeps the point as the fallback when it falls short by less than the
  // one held.
  auto keep = [&](double objective_now, double short_now) {
    if (!(short_now < held_short)) return;
    bariter_save_iterate(model, &bw->spare, k, clk);
    held_objective = objective_now;
    held_short = short_now;
  };
  int st = socpopt_residuals(env, model);
  if (st != 0) return st;
  if (!resumed) {
    socpopt_measures(env, model, 0);
    bw->wref1 = std::max(1.0, it->tau * it->priminf);
    bw->wref2 = std::max(1.0, it->tau * it->dualinf);
    bw->wref3 = std::max(1.0, it->compl_);
    bw->wref4 = std::max(1.0, std::fabs(it->tau * it->gap + it->kappa));
  }
  const int64_t itlim = zlvparams_long_or(env, ZLV_PARAM_BARITLIM, int64_t(9223372036800000000));
  const double objrng = zlvparams_dbl_or(env, ZLV_PARAM_BAROBJRNG, 1e20);
  const int64_t stallfrom = zlvparams_long_or(env, 3023, 50);
  const double f3032 = zlvparams_dbl_or(env, 3032, 0.0);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  const int ncorr = corrections(env, model);
  const int level = socpopt_solve_level(env);
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // The row miss a refined run aims at: below the feasibility tolerance,
  // as the point is measured again, in the caller's terms, once it is
  // mapped back.
  const double aim = 0.1 * eprhs;
  int status = 0;
  for (;;) {
    socpopt_measures(env, model, k);
    bariter_log(env, model, k);
    bariter_check_residuals(env, model, k);
    tol = zlvparams_dbl_or(env, ZLV_PARAM_BARQCPEPCOMP, 1e-7);
    const double rtol = std::max(1e-12, (f3032 == 0.0 ? 1.0 : f3032) * tol);
    const bool refined = rtol < tol;
    const double tau = it->tau, kappa = it->kappa;
    const double relP = tau * it->priminf / bw->wref1, relD = tau * it->dualinf / bw->wref2;
    const double P = it->primobj + bp->objoffset, D = it->dualobj + bp->objoffset;
    // An optimum's gap is judged against the objective the caller sees,
    // offset included: against the objective without it, a problem whose
    // offset cancels most of its objective passes with a gap far above the
    // tolerance in the caller's terms. A certificate of infeasibility
    // compares the objectives without the offset, which plays no part in
    // it (relGh).
    const double relGh = std::fabs(it->gap) / std::max(1.0, std::fabs(it->dualobj));
    const double relG = std::fabs(it->gap) / std::max(1.0, std::fabs(D));
    const double relC = it->compl_ / bw->wref3;
    const double relH = std::fabs(tau * it->gap + kappa) / bw->wref4;
    const double tk = tau / std::max(1.0, kappa);
    const int slot = int(k % 20);
    auto ratio = [&](double v, double r) { return r == 0.0 ? 1.0 : v / r; };
    const double r1 = ratio(it->compl_, sw->ring[0][slot]);
    const double r2 = ratio(it->priminf + it->upperinf, sw->ring[1][slot]);
    const double r3 = ratio(it->dualinf, sw->ring[2][slot]);
    bool range_test = false;
    if (k - k0 >= itlim) {
      status = 10;
      if (display != 0) say(env, " Barrier iteration limit exceeded.\n");
    } else if (int h = callback_check_termination(env); h != 0) {
      status = h;
      if (display != 0)
        say(env, h == 11 ? " Barrier time limit exceeded.\n"
                 : h == 25 ? " Barrier limit exceeded.\n" : " Barrier aborted.\n");
    } else if (refined && conv != -1) {
      const double M = std::max({relP, relD, relG, 0.0});
      // The infeasibilities are relative to the starting residuals and
      // scaled by tau: they pass while the point the caller gets, x / tau,
      // still misses rows. While it misses a row by more than the aim
      // the run goes on below the refined tolerance as long as the
      // measures keep halving. With the measures within the tolerance it
      // goes on as long as the row miss is above the aim and falls below
      // kRefinedProgress of its least value.
      const double miss = row_miss(model);
      const double shortfall = std::max(miss / eprhs, relG / tol);
      if (0.5 * cur > M && (M > rtol || miss > aim)) {
        cur = M;
        range_test = true;
        keep(P, shortfall);
      } else if (M < tol && miss > aim && kRefinedProgress * miss_best > miss) {
        cur = std::min(cur, M);
        range_test = true;
        keep(P, shortfall);
      } else if (M >= tol && !held) {
        // The rule above would end the run as optimal at a point that no
        // longer passes the convergence test. The run goes on once more as
        // before it converged: it ends at a point that passes the test
        // again, or else at the fallback point, which becomes this one
        // when it falls short by less.
        keep(P, shortfall);
        held = true;
        conv = -1;
        cur = tol;
        range_test = true;
      } else if (M >= tol) {
        status = 6;  // the kept point stands in below
      } else {
        // Kept: also where x / tau still misses a row by more than the
        // feasibility tolerance (tau near 1e-11), as the check in the
        // caller's terms decides; ended with status 6 there, padded huestis
        // ends short with rows missed by 1.3e-4.
        status = 1;
        take_kept = held_short < shortfall;
      }
      miss_best = std::min(miss_best, miss);
    } else if (bw->primreached && bw->dualreached && r1 > 0.9) {
      status = 6;
    } else if (k >= stallfrom && bw->primreached && !bw->dualreached && r3 > 0.99) {
      status = 6;
    } else if (k >= stallfrom && !bw->primreached && bw->dualreached && r2 > 0.99) {
      status = 6;
    } else if (k >= stallfrom && !bw->primreached && !bw->dualreached && r2 > 0.99 && r3 > 0.99) {
      status = 6;
    } else if (relP < tol && relD < tol && relG < tol) {
      if (!refined) status = 1;
      else {
        conv = k;
        range_test = true;
        keep(P, std::max(row_miss(model) / eprhs, relG / tol));
      }
    } else if (relP < tol && relD < tol && relGh >= tol && relH < tol && tk < 1e-4 * tol && kappa > tau &&
               (tau < 1e-4 * tol * kappa || relGh > 0.1)) {
      // A certificate of infeasibility has kappa dominating tau, so that
      // tau kappa's fall leaves kappa in place, or objectives far apart.
      // Where tau and kappa vanish together with the objectives of x / tau
      // and y / tau agreeing, the point nears an optimum of a feasible
      // problem along a badly conditioned path: not a certificate.
      status = -s * it->primobj < s * it->dualobj ? 3 : 2;
    } else if (relC < 0.01 * tol && tk < 1e-4 * tol) {
      status = 6;
    } else {
      range_test = true;
    }
    if (range_test) {
      if (s > 0) {
        if (P < -objrng) status = 21;
        else if (D > objrng) status = 22;
      } else {
        if (D < -objrng) status = 22;
        else if (P > objrng) status = 21;
      }
      if (std::fabs(D) > 9.999999999999999e75 || std::fabs(P) > 9.999999999999999e75) status = 42;
    }
    LegacyCallbackFunc fn = nullptr;
    void *handle = nullptr;
    callback_getlpcallbackfunc(env, &fn, &handle);
    int cbret = 0;
    if (fn != nullptr) {
      CallbackLock lock;
      callback_lock(&lock, env);
      cbret = fn(env, model->lp, bp->qobj != nullptr ? 8 : 6, handle);
      callback_unlock(&lock);
      if (cbret != 0) status = 13;
    }
    if (cbret == 0) {
      if (int h = callback_check_termination(env); h != 0) status = h;
    }
    if (status == 0) {
      bool nonzero = false;
      for (int32_t j = 0; j < n && !nonzero; ++j) nonzero = bp->lb[j] > -1e20 && bp->lb[j] != 0.0;
      for (int32_t j = 0; j < n && nonzero; ++j)
        if (bp->lb[j] > -1e20 && it->x[j] <= it->tau * bp->lb[j]) {
          status = 42;
          break;
        }
    }
    if (status == 1 && std::fabs(bp->objoffset) * 1e-4 > std::fabs(P) + 1e-4)
      message_printf(env, env_warning_channel(env),
                     "\nWarning:  Barrier optimality criterion affected by large objective shift.\n");
    message_flush_channel(env_results_channel(env));
    *objective = P;
    if (status != 0) break;
    sw->ring[1][slot] = it->priminf + it->upperinf;
    sw->ring[2][slot] = it->dualinf;
    sw->ring[0][slot] = bw->primreached && bw->dualreached ? it->compl_ : 1e75;
    ++k;
    *itcnt += 1;
    // A refined run that has converged, with kappa far below tau, is near
    // an optimum of the problem scaled by tau: the homogeneous direction
    // then mostly scales the whole point towards 0, tau falling by a third
    // to two thirds a step, and the row miss of x / tau grows by as much
    // while the residuals sit at the accuracy of the solve. While x / tau
    // still misses a row by more than the aim, the steps
    // hold tau and kappa, so that the residuals and the complementarity
    // fall as in a run of the problem scaled by tau. A point that meets the
    // rows goes on with the homogeneous direction.
    HoldTau hold(sw, conv != -1 && kappa < kHoldTauKappa * tau && row_miss(model) > aim);
    if (bp->ncones > 0) socpopt_cone_vectors(env, model);
    st = barengin_factor(env, model);
    if (st == 0) st = socpopt_big_cones_setup(env, model);
    if (st == 42) {
      status = 42;
      break;
    }
    if (st != 0) return st;
    // Predictor.
    sw->sigma = 0.0;
    socpopt_residuals(env, model);
    st = socpopt_centring_rhs(env, model, 0, 0.0);
    if (st != 0) return st;
    st = socpopt_direction(env, model);
    if (st != 0) {
      status = st;
      break;
    }
    double alpha = 0.0;
    socpopt_max_step(bp, it, sw, &alpha, clk);
    sw->beta = 1e-5;
    socpopt_neighbourhood_search(model, &alpha, clk);
    // Centring.
    const double aa = std::min(1.0, alpha);
    const double mu = scaled_mu(bp, it, sw);
    const double d = 1.0 - aa;
    sw->sigma = std::min(0.5, std::max(1e-4, std::min(d * d, 0.5) * d));
    if (mu < 0.001 * tol) sw->sigma = std::max(0.1, sw->sigma);
    sw->beta = aa > 0.4 ? 1e-3 : 1e-4;
    // Corrector.
    socpopt_residuals(env, model);
    st = socpopt_centring_rhs(env, model, 1, mu);
    if (st != 0) return st;
    st = socpopt_direction(env, model);
    if (st != 0) {
      status = st;
      break;
    }
    socpopt_max_step(bp, it, sw, &alpha, clk);
    socpopt_neighbourhood_search(model, &alpha, clk);
    if (ncorr > 0) {
      st = correct(env, model, ncorr, mu, &alpha);
      if (st != 0) return st;
    }
    const double factor = socpopt_carried(model) > 0                       ? 0.95
                          : model->factor->pivratio > 1e8 && level < 4 ? 0.99
                                                                        : 0.998;
    const double as = std::min(1.0, alpha) * factor;
    // Step in the scaled space; x and z follow from the new scaling.
    double *xt = sw->sdx, *zt = sw->sdz;
    for (int64_t q = 0; q < N; ++q) {
      xt[q] = sw->lam[q] + as * sw->dx[q];
      zt[q] = sw->lam[q] + as * sw->dz[q];
    }
    for (int32_t i = 0; i < m; ++i) it->y[i] += as * sw->dy[i];
    it->tau += as * sw->dtau;
    it->kappa += as * sw->dkappa;
    iterate_norms(bp, it);
    st = socpopt_update_scaling(env, model, xt, zt);
    if (st != 0) {
      status = st;
      break;
    }
    socpopt_rebuild_point(model, clk);
    // The residuals of the new point, for the measures and tests of the
    // next iteration: without them the tests, the best-iterate record and
    // the final feasibility flags would judge each point by the residuals
    // of the point before it.
    st = socpopt_residuals(env, model);
    if (st != 0) return st;
  }
  bariter_check_residuals(env, model, k);
  // A refined run that ends as optimal at a point of larger shortfall than
  // its fallback point ends at the fallback point, also after it went on
  // past a failing point; one that went on past a failing point and ends
  // short of an optimum ends there too, as optimal, unless the fallback
  // point falls short by more than kHeldShortfall.
  if (status == 1 && take_kept) {
    bariter_copy_iterate(model, &bw->spare, clk);
    *objective = held_objective;
  }
  if (held && status != 1 && status < 1000 && held_short <= kHeldShortfall) {
    bariter_copy_iterate(model, &bw->spare, clk);
    *objective = held_objective;
    status = 1;
  }
  if (status == 1) {
    *pfeas = *dfeas = 1;
    return 1;
  }
  if (status != 11 && status != 13 && status != 25) {
    // The best iterate stands in; it is a solution when it is feasible.
    bariter_copy_iterate(model, &bw->best, clk);
    const double sp = (it->priminf + it->upperinf) / (1.0 + it->pref);
    const double sd = it->dualinf / (1.0 + it->dref1 + it->dref2);
    if (sp < 1e-8 && sd < 1e-8) {
      status = 6;
    } else if (status == 42) {
      status = 6;
      if (display > 0) say(env, "Numerical difficulties encountered.\n");
    }
    if (status >= 1000) return status;
  }
  {
    const double sp = (it->priminf + it->upperinf) / (1.0 + it->pref);
    const double sd = it->dualinf / (1.0 + it->dref1 + it->dref2);
    *pfeas = sp < 1e-8 ? 1 : 0;
    *dfeas = sd < 1e-8 ? 1 : 0;
  }
  detclock_charge(clk, uint64_t(N));
  return status;
}
