// Phase of the QP simplex and the quantities derived from its basis: the
// feasibility test for the method, the phase decision with the shifts it
// adds or takes back, the recomputation after a factorisation, the
// right-hand side of the basic system, the pricing keys and the objective.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/superbas.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kNoKey = 1e37;

bool usable(const ZLVLP *kkt) {
  return kkt != nullptr && kkt->qpsimplex != nullptr && kkt->solution != nullptr && kkt->lpdata != nullptr &&
         qppreso_layout(kkt) != nullptr && solution_head(kkt->solution) != nullptr;
}

// Usable with the basis position map of the solution record.
bool mapped(const ZLVLP *kkt) { return usable(kkt) && build_position_map(kkt) != nullptr; }

int32_t kind_of(const ZLVLP *kkt, int32_t v) {
  const SimplexWork *w = kkt->simplex;
  return w != nullptr && w->icol != nullptr ? w->icol[v] : 0;
}

// The phase decision; tighten says whether a loss of feasibility in phase
// 2 tightens the step tolerances. The working step tolerance keeps the
// ratio to the reference that the residual rule's loosening of the
// feasibility tolerance gave it: set back to the tightened reference under
// a loosened feasibility tolerance it fell some hundred times below the
// level at which the point is tested, the ratio test took ever smaller
// pivots and the run reached a false unbounded direction whose recovery
// refactorised at nearly every iteration (a generated cvxqp3 at n = 10000
// by the primal QP simplex: over 13 minutes instead of about 40 s).
void decide_phase(ZLVENV *env, ZLVLP *kkt, double tol, bool tighten) {
  QpSimplexState *s = kkt->qpsimplex;
  const int32_t rows = kkt->lpdata->rows;
  DetClock *clock = detmt_env_clock(env);
  const bool feasible = qpsplx_feasible(kkt, clock, tol) != 0;
  const bool dual_method = kkt->solution->method == 2;
  if (feasible) {
    if (dual_method) {
      if (s->phase == 1) qpsplx_restore_bounds(&s->perturb, env, kkt, 1);
      qpsplx_position_limits(kkt, 0, rows - 1, clock);
    } else {
      if (s->phase == 1) qpsplx_restore_costs(&s->perturb, env, kkt, 1);
      qpsplx_primal_limits(kkt, 0, rows - 1, clock);
    }
    s->phase = 2;
    return;
  }
  if (s->phase == 2 && tighten) {
    simputil_tighten_tol(&s->step_tol_ref);
    double eprhs = 1e-6;
    zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
    s->step_tol = s->step_tol_ref * (s->feas_tol > eprhs ? s->feas_tol / eprhs : 1.0);
  }
  if (dual_method) {
    qpsplx_primal_limits(kkt, 0, rows - 1, clock);
    qpsplx_shift_bounds(&s->perturb, env, kkt, 1);
  } else {
    qpsplx_position_limits(kkt, 0, rows - 1, clock);
    qpsplx_shift_costs(&s->perturb, env, kkt, 1);
  }
  s->phase = 1;
}

}  // namespace

int qpsplx_feasible(const ZLVLP *kkt, DetClock *clock, double tol) {
  if (!mapped(kkt)) return 0;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase, rows = kkt->lpdata->rows;
  const QpSimplexState *s = kkt->qpsimplex;
  const SolutionRecord *sol = kkt->solution;
  const int32_t *head = solution_head(sol), *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  detclock_charge(clock, 2 * uint64_t(rows));
  if (sol->method == 2) {
    if (s->cost_count > 0) return 0;
    for (int32_t p = 0; p < rows; ++p) {
      const int32_t v = head[p];
      if (v < K || v >= K + P) continue;
      const int32_t j = v - K;
      if (kind_of(kkt, j) != 0 || kind_of(kkt, v) != 0) continue;
      const double x = xb[p];
      if ((stat[j] == 0 && x < -tol) || (stat[j] == 2 && x > tol) || (stat[j] == 3 && std::fabs(x) > tol)) return 0;
    }
    if (s->phase == 1 && s->open_pair >= 0) {
      const int32_t q = build_position_map(kkt)[K + s->open_pair];
      if (q >= 0 && std::fabs(xb[q]) > tol) return 0;
    }
    return 1;
  }
  if (s->bound_count > 0) return 0;
  for (int32_t p = 0; p < rows; ++p) {
    const int32_t v = head[p];
    if (v < 0 || v >= P) continue;
    if (kind_of(kkt, v) > 2 || kind_of(kkt, K + v) != 0) continue;
    const double x = xb[p];
    if ((s->wlb[v] > -kInf && s->wlb[v] - x > tol) || (s->wub[v] < kInf && x - s->wub[v] > tol)) return 0;
  }
  return 1;
}

void qpsplx_phase_test(ZLVENV *env, ZLVLP *kkt, double tol) {
  if (!usable(kkt)) return;
  decide_phase(env, kkt, tol, true);
  kkt->solution->dscalar[0] = qpsplx_objective(kkt, detmt_env_clock(env));
}

void qpsplx_basic_rhs(const ZLVLP *kkt, double *out, DetClock *clock) {
  if (!usable(kkt) || out == nullptr) return;
  const LpData *d = kkt->lpdata;
  const QpSimplexState *s = kkt->qpsimplex;
  const SolutionRecord *sol = kkt->solution;
  const int32_t *stat = solution_colstat(sol);
  const int32_t W = d->wcols, rows = d->rows;
  std::memcpy(out, s->wrhs, sizeof(double) * size_t(rows));
  uint64_t work = uint64_t(rows) + uint64_t(W);
  for (int32_t v = 0; v < W; ++v) {
    double val;
    if (stat[v] == 0)
      val = s->wlb[v];
    else if (stat[v] == 2)
      val = s->wub[v];
    else
      continue;
    // A nonbasic variable at an infinite working bound counts as at zero:
    // its column times 1e20 would swamp every basic value it touches.
    if (val == 0.0 || std::fabs(val) >= kInf) continue;
    for (int64_t k = d->matbeg[v]; k < d->matbeg[v] + d->matcnt[v]; ++k) out[d->matind[k]] -= d->matval[k] * val;
    work += uint64_t(d->matcnt[v]);
  }
  const IndexValueList &pl = sol->plist;
  for (int32_t t = 0; t < pl.count; ++t) {
    const int32_t v = pl.index[t];
    if (v < 0 || v >= W || stat[v] != 3 || pl.value[t] == 0.0) continue;
    for (int64_t k = d->matbeg[v]; k < d->matbeg[v] + d->matcnt[v]; ++k)
      out[d->matind[k]] -= d->matval[k] * pl.value[t];
    work += uint64_t(d->matcnt[v]);
  }
  detclock_charge(clock, work);
}

void qpsplx_refresh_keys(ZLVLP *kkt, DetClock *clock) {
  if (!mapped(kkt)) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  QpSimplexState *s = kkt->qpsimplex;
  const int32_t *stat = solution_colstat(kkt->solution);
  const double *xb = solution_basicval(kkt->solution);
  const double T = 10 * s->feas_tol;
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const int32_t *pos = build_position_map(kkt);
  for (int32_t j = 0; j < P; ++j) {
    double key = kNoKey;
    if (pp) {
      const int32_t q = pos[K + j];
      if (kind_of(kkt, j) == 0 && q >= 0) {
        const double d = xb[q];
        switch (stat[j]) {
          case 0: key = d; break;
          case 2: key = -d; break;
          case 3: key = std::fabs(d) > T ? -kNoKey : -std::fabs(d); break;
          default: break;
        }
      }
    } else {
      const int32_t q = pos[j];
      if (q >= 0 && kind_of(kkt, K + j) == 0) {
        const double x = xb[q];
        if (s->wlb[j] > -kInf && s->wlb[j] > x)
          key = x - s->wlb[j];
        else if (s->wub[j] < kInf && s->wub[j] < x)
          key = s->wub[j] - x;
      }
    }
    s->keys[j] = key;
  }
  if (!pp && s->open_pair >= 0 && s->open_pair < P) s->keys[s->open_pair] = kNoKey;
  dheap_invalidate(&s->heap);
  detclock_charge(clock, 3 * uint64_t(P));
}

double qpsplx_objective(const ZLVLP *kkt, DetClock *clock) {
  if (!mapped(kkt)) return 0.0;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t m = lay->m, P = lay->primal, K = lay->rcbase, rows = kkt->lpdata->rows;
  const QpSimplexState *s = kkt->qpsimplex;
  const SolutionRecord *sol = kkt->solution;
  const int32_t *head = solution_head(sol), *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  const double *rhs = s->wrhs;
  double f = 0.0;
  for (int32_t p = 0; p < rows; ++p) {
    const int32_t v = head[p];
    const double x = xb[p];
    if (v >= 0 && v < P) {
      f += x * rhs[m + v];
    } else if (v >= P && v < K) {
      f += x * rhs[v - P];
    } else if (v >= K && v < K + P) {
      const int32_t j = v - K;
      if (stat[j] == 0) f += x * s->wlb[j];
      if (stat[j] == 2) f += x * s->wub[j];
    }
  }
  for (int32_t j = 0; j < P; ++j) {
    if (stat[j] == 0) f += s->wlb[j] * rhs[m + j];
    if (stat[j] == 2) f += s->wub[j] * rhs[m + j];
  }
  if (s->open_pair >= 0 && s->open_pair < P) {
    const int32_t *pos = build_position_map(kkt);
    const int32_t qj = pos[s->open_pair], qd = pos[K + s->open_pair];
    if (qj >= 0 && qd >= 0) f += xb[qd] * xb[qj];
  }
  for (int32_t t = 0; t < s->cost_count; ++t) {
    const int32_t q = s->stack[t];
    const int32_t v = q >= 0 && q < rows ? head[q] : -1;
    if (v >= 0 && v < P && s->cost_mark[v] != 0) f += 2 * xb[q] * (kkt->lpdata->rhs[m + v] - rhs[m + v]);
  }
  detclock_charge(clock, 2 * uint64_t(rows) + uint64_t(P) + uint64_t(s->cost_count));
  const double correction = kkt->simplex != nullptr ? kkt->simplex->obj_offset : 0.0;
  return (double(kkt->lpdata->objsen) * 0.5 * f + correction) * lay->obj_scale;
}

int qpsplx_solve_basic(ZLVENV *env, ZLVLP *kkt, const double *rhs, DetClock *clock) {
  const int32_t rows = kkt->lpdata->rows;
  double *xb = solution_basicval(kkt->solution);
  const int32_t *head = solution_head(kkt->solution);
  LuFactor *f = kkt->factor;
  if (f == nullptr || xb == nullptr || head == nullptr) return 1009;
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(rows, 1))));
  if (r == nullptr) return 1001;
  std::memcpy(r, rhs, sizeof(double) * size_t(rows));
  lu_visit(f, [&]<class Rl, class I>() { solve_ftran<Rl, I>(lu_as<Rl, I>(f), r, r, clock); });
  std::memcpy(xb, r, sizeof(double) * size_t(rows));
  // One refinement step: the residual rhs - B x_B solved again and added,
  // so that the rows of the point hold to the accuracy of the data rather
  // than of one solve through the factor.
  std::memcpy(r, rhs, sizeof(double) * size_t(rows));
  uint64_t work = 2 * uint64_t(rows);
  double big = 0.0;
  for (int32_t p = 0; p < rows; ++p) big = std::max(big, std::fabs(rhs[p]));
  for (int32_t p = 0; p < rows; ++p) {
    if (head[p] < 0 || xb[p] == 0.0) continue;
    SparseVec a;
    sparse_get_column(kkt, head[p], &a);
    for (int32_t k = 0; k < a.count; ++k) {
      r[a.indices[k]] -= a.values[k] * xb[p];
      big = std::max(big, std::fabs(a.values[k] * xb[p]));
    }
    work += uint64_t(a.count);
  }
  double res = 0.0;
  for (int32_t p = 0; p < rows; ++p) res = std::max(res, std::fabs(r[p]));
  if (res > 1e-15 * big) {
    lu_visit(f, [&]<class Rl, class I>() { solve_ftran<Rl, I>(lu_as<Rl, I>(f), r, r, clock); });
    for (int32_t p = 0; p < rows; ++p) xb[p] += r[p];
    work += uint64_t(rows);
  }
  detclock_charge(clock, work);
  zlvsys_free(env->allocator, &r);
  return 0;
}

int qpsplx_recompute(ZLVENV *env, ZLVLP *kkt) {
  if (!usable(kkt)) return 1009;
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  const int32_t rows = kkt->lpdata->rows;
  DetClock *clock = detmt_env_clock(env);
  const int64_t its = sol->lscalar[QUERY_CNT_SIMPLEX];
  int st = 0;
  if (kkt->factor == nullptr || kkt->factor->m != rows) {
    lu_free_any(env, kkt);
    st = lu_ensure_factor(env, kkt);
    if (st != 0) return st;
  }
  if (kkt->factor->valid == 0 || (its != 0 && kkt->factor->updates > 0)) {
    double tol = 1e-11;
    zlvparams_get_dbl(env, ZLV_PARAM_SINGTOL, &tol);
    // No repair of the basis header: a unit column would break the
    // complementarity of the basis; the caller restores a basis instead.
    st = factor_factorize(env, kkt, &s->markowitz, 0, nullptr, tol);
    if (st == 9002) return 1256;
    if (st != 0) return st;
  }
  st = build_basis_position_map(env, kkt);
  if (st != 0) return st;
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(rows, 1))));
  if (r == nullptr) return 1001;
  qpsplx_basic_rhs(kkt, r, clock);
  st = qpsplx_solve_basic(env, kkt, r, clock);
  zlvsys_free(env->allocator, &r);
  if (st != 0) return st;
  decide_phase(env, kkt, s->feas_tol, false);
  sol->dscalar[0] = qpsplx_objective(kkt, clock);
  if (s->density < 1.0 && double(s->spike_nnz) > 0.15 * double(its) * double(rows)) s->density = 1.0;
  if (s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
  return 0;
}
