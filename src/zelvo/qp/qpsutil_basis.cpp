// One pivot of the QP simplex on the KKT problem once the ratio test has
// decided the step: statuses, head and position map, the complementarity
// bookkeeping, the position limits, the basic values, the pricing keys,
// the objective and the factor update, with a checkpoint of the statuses
// before a pivot that opens a complementary pair.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/qp/qpsutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kRefused = 33;

struct Ctx {
  ZLVENV *env;
  ZLVLP *kkt;
  QpSimplexState *s;
  SolutionRecord *sol;
  SimplexWork *w;
  const LpData *d;
  int32_t m, P, K;
  int32_t *stat, *head;
  double *xb, *lo, *up;
  int32_t *pos;  // basis position map of the solution record
  DetClock *clock;
  bool primal(int32_t v) const { return v >= 0 && v < P; }
  bool redcost(int32_t v) const { return v >= K && v < K + P; }
  int32_t complement(int32_t v) const { return v < P ? v + K : v - K; }
  int32_t kind(int32_t v) const { return w != nullptr && w->icol != nullptr ? w->icol[v] : 0; }
  void set_kind(int32_t v, int32_t k) const {
    if (w != nullptr && w->icol != nullptr) w->icol[v] = k;
  }
  bool lp_fixed(int32_t v) const { return d->ub[v] - d->lb[v] < 1e-10; }
};

// Sign of the infeasibility at the partner position that the entering
// variable is to repair: +1 below, -1 otherwise, 0 without a position.
int32_t partner_sign(const Ctx &c, int32_t entering) {
  const int32_t q = c.s->partner_pos;
  if (c.s->restoring != 0 || q < 0 || q >= c.d->rows) return 0;
  if (c.primal(entering)) return c.xb[q] < 0.0 ? 1 : -1;
  if (c.redcost(entering)) return c.xb[q] < c.s->wlb[entering - c.K] ? 1 : -1;
  return 0;
}

int update_refactor(ZLVENV *env, ZLVLP *kkt, void *) { return qpsutil_refactor(env, kkt); }

// Clears the factor's spike and row work vectors when the basis change
// returns, whatever the outcome: a spike left behind belongs to a column
// that did not enter.
struct FactorWorkClear {
  ZLVLP *kkt;
  ~FactorWorkClear() {
    LuFactor *f = kkt->factor;
    if (f == nullptr) return;
    lu_visit(f, [&]<class R, class I>() {
      lu_as<R, I>(f)->spike.count = 0;
      lu_as<R, I>(f)->u_inverse_row.count = 0;
      lu_as<R, I>(f)->u_inverse_row_position = -1;
    });
  }
};

// Limits of position pos after a pivot that did not open a pair by
// restoring: in the primal pass the working bounds of the entering
// variable (free for a primal column whose reduced cost is dropped, the
// sign of its value for the open pair's reduced cost), otherwise the
// dual-side limits of that position.
void pivot_limits(const Ctx &c, int32_t pos, int32_t entering, bool primal_pass) {
  if (!primal_pass) {
    qpsplx_position_limits(c.kkt, pos, pos, c.clock);
    return;
  }
  if (c.primal(entering) && c.kind(c.K + entering) == 32) {
    c.lo[pos] = -kInf;
    c.up[pos] = kInf;
  } else if (c.s->open_pair < 0 || entering != c.K + c.s->open_pair) {
    c.lo[pos] = c.s->wlb[entering];
    c.up[pos] = c.s->wub[entering];
  } else {
    c.lo[pos] = c.xb[pos] >= 0.0 ? 0.0 : -kInf;
    c.up[pos] = c.xb[pos] >= 0.0 ? kInf : 0.0;
  }
}

}  // namespace

int qpsutil_basis_change(ZLVENV *env, ZLVLP *kkt, int32_t pos, int32_t newstatus, int32_t entering,
                         const double *objchange, DenseIndexedVec *column) {
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->qpsimplex == nullptr || kkt->solution == nullptr || kkt->lpdata == nullptr ||
      kkt->factor == nullptr || column == nullptr)
    return 1009;
  const FactorWorkClear clear_work{kkt};
  int32_t *map = build_position_map(kkt);
  if (map == nullptr) return 1009;
  Ctx c{env,         kkt,     kkt->qpsimplex, kkt->solution, kkt->simplex, kkt->lpdata, lay->m,
        lay->primal, lay->rcbase, nullptr,    nullptr,       nullptr,      nullptr,     nullptr,
        map,         nullptr};
  c.stat = solution_colstat(c.sol);
  c.head = solution_head(c.sol);
  c.xb = solution_basicval(c.sol);
  c.lo = c.sol->drow[3];
  c.up = c.sol->drow[4];
  c.clock = detmt_env_clock(env);
  const int32_t rows = c.d->rows, W = c.d->wcols;
  if (entering < 0 || entering >= W || pos >= rows) return 1003;
  QpSimplexState *s = c.s;
  const int64_t its = c.sol->lscalar[QUERY_CNT_SIMPLEX];
  const int32_t leaving = pos >= 0 ? c.head[pos] : -1;
  const bool primal_pass = qpsutil_is_primal_pass(kkt) != 0;
  const bool restoring = s->restoring != 0;
  const int32_t old_status = c.stat[entering];
  // A checkpoint before a pivot that opens a pair, confirmed on a
  // fresh factor (the pivot column is solved again through it).
  if (pos >= 0 && s->last_drop_iter + s->test_period < its && s->open_pair < 0 &&
      leaving != c.complement(entering)) {
    if (its >= 1) {
      const int32_t before = partner_sign(c, entering);
      const int st = qpsutil_refactor(env, kkt);
      if (st != 0) return st;
      if (partner_sign(c, entering) != before || !(s->last_drop_iter + s->test_period < its)) return 9003;
      SparseVec a;
      sparse_get_column(kkt, entering, &a);
      sparse_dvec_clear(column, c.clock);
      LuFactor *f = kkt->factor;
      lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), column, &a, c.clock); });
      if (std::fabs(column->values[pos]) <= 1e-13) return 9003;
    }
    for (int32_t j = 0; j < c.P; ++j) s->checkpoint[j] = c.stat[j];
    s->last_drop_iter = its;
    s->drop_var = entering;
    s->singular_count = 0;
  }
  // The first variable entered after the checkpoint.
  if (its <= s->last_drop_iter + 1 && s->drop_var < 0 && s->open_pair < 0) s->drop_var = entering;
  // The pivot, for the detailed log.
  if (c.w != nullptr) {
    c.w->last_enter = entering;
    c.w->last_leave_col = leaving;
    c.w->last_leave_row = pos;
  }
  // The entering variable's current value.
  double v = 0.0;
  if (old_status == 0)
    v = s->wlb[entering];
  else if (old_status == 2)
    v = s->wub[entering];
  else if (restoring && entering >= c.P)
    v = c.d->rhs[entering - c.P] - s->wrhs[entering - c.P];
  if (std::fabs(v) >= kInf) v = 0.0;
  // The step length.
  double theta, alpha = 1.0;
  if (pos < 0) {
    // A flip to any other status (3) leaves the variable nonbasic at 0, the
    // value the basic solution gives it: the step is its whole value. Read
    // as a step of 0 the basic values stay where the old value put them
    // and no longer solve the rows of the new statuses (a run resumed from
    // a limit stop then ends "optimal" short of the optimum).
    double nb = 0.0;
    if (newstatus == 0) nb = restoring ? c.d->lb[entering] : s->wlb[entering];
    if (newstatus == 2) nb = restoring ? c.d->ub[entering] : s->wub[entering];
    theta = v - nb;
  } else {
    alpha = column->values[pos];
    if (alpha == 0.0) return 9003;
    const double x = c.xb[pos];
    if (newstatus == 0)
      theta = (s->wlb[leaving] - x) / alpha;
    else if (newstatus == 2)
      theta = (s->wub[leaving] - x) / alpha;
    else
      theta = -x / alpha;
  }
  double value = v - theta;
  // Bound perturbation of a primal column leaving its bound.
  PerturbState &pert = s->perturb;
  if (c.sol->method == 1 && pert.state != 0 && pos >= 0 && c.primal(entering)) {
    if (std::fabs(c.d->lb[entering]) < kInf && s->wlb[entering] == c.d->lb[entering])
      s->wlb[entering] -= pert.size * util_rand_uniform(env);
    if (std::fabs(c.d->ub[entering]) < kInf && s->wub[entering] == c.d->ub[entering])
      s->wub[entering] += pert.size * util_rand_uniform(env);
  }
  // Error estimate and spike density.
  if (c.w != nullptr) c.w->primal_error += std::fabs(theta * 1e-13 * alpha);
  s->spike_nnz += column->nnz;
  // The entering variable's moved cost (primal pass) or bound (dual pass)
  // goes back to its own value; with marked_only only when the other
  // stack marked it. A moved cost is added to *moved.
  auto restore_entering = [&](bool marked_only, double *moved) {
    if (primal_pass && c.redcost(entering)) {
      const int32_t j = entering - c.K;
      if (marked_only && !(s->cost_count > 0 && s->cost_mark[j] != 0)) return;
      const double delta = c.d->rhs[c.m + j] - s->wrhs[c.m + j];
      s->wrhs[c.m + j] = c.d->rhs[c.m + j];
      s->cost_mark[j] = 0;
      if (moved != nullptr) *moved += delta;
    } else if (!primal_pass && c.primal(entering)) {
      if (marked_only && !(s->bound_count > 0 && s->bound_mark[entering] != 0)) return;
      if (old_status != 0)
        s->wub[entering] = c.d->ub[entering];
      else
        s->wlb[entering] = c.d->lb[entering];
      if (c.lp_fixed(entering)) c.set_kind(entering, 2);
      s->bound_mark[entering] = 0;
    }
  };
  // Restoring steps put the entering variable's own value back; r is the
  // cost they moved.
  double r = 0.0;
  auto put_back_restored = [&]() { restore_entering(false, &r); };
  // Marks of the other stack's restorations on the entering variable.
  auto entering_marks = [&](double *target) { restore_entering(true, target); };
  auto move_values = [&]() {
    for (int32_t t = 0; t < column->nnz; ++t) {
      const int32_t p = column->indices[t];
      c.xb[p] += theta * column->values[p];
    }
    if (pos >= 0) c.xb[pos] = value;
    detclock_charge(c.clock, uint64_t(column->nnz));
    if (s->density < 1.0) {
      qpsutil_keys_by_position(env, kkt, column->nnz, column->indices);
      qpsutil_keys_by_variable(env, kkt, 1, &entering);
    }
  };
  auto objective = [&]() {
    const double old = c.sol->dscalar[0];
    const double change = objchange != nullptr ? *objchange : 0.0;
    if (objchange == nullptr || (primal_pass && change > 1e-6) || (!primal_pass && change < -1e-6)) {
      c.sol->dscalar[0] = qpsplx_objective(kkt, c.clock);
      return;
    }
    const double now = c.d->objsen == 1 ? old + change : old - change;
    c.sol->dscalar[0] = now;
    if (std::fabs(old) > 1e-4 && std::fabs(now) < 1e-4 * std::fabs(old))
      c.sol->dscalar[0] = qpsplx_objective(kkt, c.clock);
  };
  if (pos < 0) {
    // A bound flip: no factor update.
    c.stat[entering] = newstatus;
    s->last_leave = entering;
    if (restoring) put_back_restored();
    if (!restoring) entering_marks(nullptr);
    move_values();
    objective();
    return 0;
  }
  // The pivot.
  if (c.kind(entering) == kRefused) {
    c.set_kind(entering, c.lp_fixed(entering) ? 2 : 0);
    if (s->refused > 0) s->refused -= 1;
  }
  c.stat[leaving] = newstatus;
  c.stat[entering] = 1;
  c.head[pos] = entering;
  c.pos[entering] = pos;
  c.pos[leaving] = -1;
  s->last_leave = leaving;
  const bool closes_pair = leaving == c.complement(entering);
  // Complementarity and the limits of the partner position.
  bool own_limits = true;
  if (!restoring) {
    if (s->open_pair < 0 && !closes_pair) {
      if (c.primal(entering)) {
        s->open_pair = entering;
        const int32_t q = c.pos[c.K + entering];
        if (q >= 0) {
          if (c.xb[q] < 0.0)
            c.up[q] = 0.0;
          else
            c.lo[q] = 0.0;
        }
      } else if (c.redcost(entering)) {
        const int32_t j = entering - c.K;
        s->open_pair = j;
        const int32_t q = c.pos[j];
        if (q >= 0) {
          if (s->wlb[j] > c.xb[q])
            c.up[q] = s->wlb[j];
          else
            c.lo[q] = s->wub[j];
        }
      }
    } else if (s->open_pair >= 0 && (leaving == s->open_pair || leaving == c.K + s->open_pair)) {
      s->open_pair = -1;
    }
  } else {
    put_back_restored();
    if (!closes_pair) {
      const int32_t j = c.primal(entering) ? entering : entering - c.K;
      s->open_pair = j;
      own_limits = false;
      if (primal_pass) {
        c.lo[pos] = r > 0.0 ? 0.0 : -kInf;
        c.up[pos] = r > 0.0 ? kInf : 0.0;
      } else if (old_status != 0) {
        c.lo[pos] = s->wub[j];
        c.up[pos] = kInf;
      } else {
        c.lo[pos] = -kInf;
        c.up[pos] = s->wlb[j];
      }
    }
  }
  // Cost perturbation of a reduced cost entering the basis.
  if (c.sol->method == 2 && pert.state != 0 && c.redcost(entering)) {
    const int32_t j = entering - c.K;
    if (c.stat[j] == 2 || c.stat[j] == 0) {
      const double delta = pert.size * util_rand_uniform(env);
      const double sign = c.stat[j] == 2 ? -1.0 : 1.0;
      s->wrhs[c.m + j] += sign * delta;
      value += sign * delta;
      if (c.w != nullptr) c.w->obj_offset -= sign * 0.5 * (c.stat[j] == 2 ? s->wub[j] : s->wlb[j]) * delta;
    }
  }
  // The factor update.
  SparseVec a;
  sparse_get_column(kkt, entering, &a);
  LuFactor *f = kkt->factor;
  const int64_t singular = s->singular_count;
  const int st = lu_visit(f, [&]<class R, class I>() {
    return ftsolve_update<R, I>(env, kkt, pos, leaving, &a, alpha, update_refactor, nullptr);
  });
  if (st != 0) return st;
  // A singular refactorisation inside the update sent the basis back to
  // the checkpoint and recomputed its values, limits, phase and objective;
  // position pos may hold another variable now, so nothing of this pivot
  // is finished on it.
  if (s->singular_count != singular) return 0;
  // 13 and 14, unless the update refactorised and recomputed the values.
  if (kkt->factor->updates > 0) {
    if (!restoring) entering_marks(&value);
    move_values();
  } else if (!restoring) {
    entering_marks(&c.xb[pos]);
  }
  if (own_limits) pivot_limits(c, pos, entering, primal_pass);
  objective();
  return 0;
}

namespace {

// Basic values from the basic right-hand side through the factor.
int basic_values(ZLVENV *env, ZLVLP *kkt, DetClock *clock) {
  const int32_t rows = kkt->lpdata->rows;
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(rows, 1))));
  if (r == nullptr) return 1001;
  qpsplx_basic_rhs(kkt, r, clock);
  const int st = qpsplx_solve_basic(env, kkt, r, clock);
  zlvsys_free(env->allocator, &r);
  return st;
}

// A factorisation made here is kept by a later invalidation of the KKT
// factor, which then clears only its size.
int factorize(ZLVENV *env, ZLVLP *kkt) {
  double tol = 1e-11;
  zlvparams_get_dbl(env, ZLV_PARAM_SINGTOL, &tol);
  const int st = factor_factorize(env, kkt, &kkt->qpsimplex->markowitz, 0, nullptr, tol);
  if (st == 0) lu_visit(kkt->factor, [&]<class R, class I>() { lu_hold<R, I>(kkt); });
  return st;
}

}  // namespace

int qpsutil_refactor(ZLVENV *env, ZLVLP *kkt) {
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt != nullptr ? kkt->qpsimplex : nullptr;
  SolutionRecord *sol = kkt != nullptr ? kkt->solution : nullptr;
  if (lay == nullptr || s == nullptr || sol == nullptr || solution_head(sol) == nullptr) return 1009;
  const LpData *d = kkt->lpdata;
  const int32_t P = lay->primal, K = lay->rcbase, W = d->wcols, rows = d->rows;
  DetClock *clock = detmt_env_clock(env);
  int st = 0;
  if (kkt->factor == nullptr || kkt->factor->m != rows) {
    lu_free_any(env, kkt);
    st = lu_ensure_factor(env, kkt);
    if (st != 0) return st;
  }
  st = factorize(env, kkt);
  bool recovered = false;
  if (st == 9002) {
    if (kkt->factor->extended == 0 && zlvparams_int_or(env, 1093, 0) == 0) {
      st = lu_switch_to_extended(env, kkt);
      if (st != 0) return st;
    }
    // Back to the checkpoint: its primal statuses with complementary
    // reduced costs, the working data of the KKT problem, no perturbation,
    // and the first variable that entered after it dropped.
    int32_t *stat = solution_colstat(sol), *head = solution_head(sol);
    for (int32_t j = 0; j < P; ++j) {
      stat[j] = s->checkpoint[j];
      stat[K + j] = stat[j] == 1 ? 3 : 1;
    }
    for (int32_t v = P; v < K; ++v) stat[v] = 1;
    int32_t count = 0;
    for (int32_t v = 0; v < W && count < rows; ++v)
      if (stat[v] == 1) head[count++] = v;
    for (; count < rows; ++count) head[count] = -1;
    st = build_basis_position_map(env, kkt);
    if (st != 0) return st;
    s->open_pair = -1;
    if (kkt->simplex != nullptr) kkt->simplex->obj_offset = s->perturb.saved_offset;
    s->perturb.state = 0;
    s->perturb.shifts = 0;
    s->perturb.shift_limit = 9223372036800000000LL;
    s->bound_count = s->cost_count = 0;
    for (int32_t v = 0; v < W; ++v) {
      s->wlb[v] = d->lb[v];
      s->wub[v] = d->ub[v];
    }
    std::memcpy(s->wrhs, d->rhs, sizeof(double) * size_t(rows));
    s->refused = 0;
    if (SimplexWork *w = kkt->simplex; w != nullptr && w->icol != nullptr) {
      for (int32_t v = 0; v < W; ++v) {
        if (w->icol[v] == kRefused) w->icol[v] = 0;
        if (d->ub[v] - d->lb[v] < 1e-10) w->icol[v] = 2;
      }
      if (s->drop_var >= 0 && s->drop_var < W) w->icol[s->drop_var] = 32;
    }
    s->drop_var = -1;
    s->singular_count += 1;
    s->last_drop_iter = sol->lscalar[QUERY_CNT_SIMPLEX];
    detclock_charge(clock, 4 * uint64_t(W) + uint64_t(rows));
    st = factorize(env, kkt);
    if (st == 9002) return 1256;
    recovered = true;
  }
  if (st != 0) return st;
  if (recovered) return qpsplx_recompute(env, kkt);
  st = basic_values(env, kkt, clock);
  if (st != 0) return st;
  const int64_t its = sol->lscalar[QUERY_CNT_SIMPLEX];
  if (s->density < 1.0 && double(s->spike_nnz) > 0.15 * double(its) * double(rows)) s->density = 1.0;
  if (s->density < 1.0) qpsplx_refresh_keys(kkt, clock);
  return 0;
}
