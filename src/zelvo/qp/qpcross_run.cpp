// Crossover of a QP's barrier point on its KKT problem: the starting basis
// chosen from the barrier point (basic marks, installation, nonbasic
// placement, quality check and the shifts that absorb small
// infeasibilities), the basis update of a push or an exchange, and the
// removal of the superbasic variables one by one with restoring steps that
// close an open complementary pair.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/superbas.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;
constexpr int32_t kRefused = 33;  // candidate refused as unstable until the marks are cleared

bool is_finite(double b) { return std::fabs(b) < kInf; }

// Zeroed scratch array from the environment's allocator, freed with its
// owner.
template <typename T>
struct Buf {
  Allocator *a = nullptr;
  T *p = nullptr;
  Buf() = default;
  Buf(const Buf &) = delete;
  Buf &operator=(const Buf &) = delete;
  ~Buf() { zlvsys_free(a, &p); }
  bool make(ZLVENV *env, int64_t n) {
    a = env->allocator;
    zlvsys_free(a, &p);
    p = static_cast<T *>(zlvsys_calloc(a, size_t(std::max<int64_t>(n, 1)), sizeof(T)));
    return p != nullptr;
  }
  T &operator[](int64_t i) { return p[i]; }
  const T &operator[](int64_t i) const { return p[i]; }
};

// Codes that end the crossover: errors (9003, no acceptable step, is
// not one) and the stop codes of the limits.
bool ends_run(int st) { return (st >= 1000 && st != 9003) || st == 11 || st == 13 || st == 25; }

// Working view of the KKT problem during the crossover.
struct Cx {
  ZLVENV *env = nullptr;
  ZLVLP *kkt = nullptr;
  const LpData *d = nullptr;
  QpSimplexState *st = nullptr;
  SolutionRecord *sol = nullptr;
  DetClock *clock = nullptr;
  int32_t n = 0, m = 0, P = 0, K = 0, W = 0, R = 0;
  int32_t *stat = nullptr, *head = nullptr;
  int32_t *pos = nullptr;  // basis position map of the solution record
  double *xb = nullptr;
  Buf<double> spikev, work, ref, diff;
  Buf<int32_t> spikei;
  DenseIndexedVec spike{};
  QpCrossCounts counts{};  // pushes and exchanges of this run
  int32_t last_leave = -1;
  // Progress lines: the timer, the display switch and the entries left.
  TimerRecord *timer = nullptr;
  int32_t display = 0;
  int64_t left = 0;
  // The legacy LP callback, called after every restoring iteration of an
  // entry whose turn came at a multiple of 100.
  LegacyCallbackFunc callback = nullptr;
  void *callback_handle = nullptr;
  bool callback_each = false;
  // Set when the factor update of an exchange refactorised.
  bool update_refactored = false;

  bool primal(int32_t v) const { return v >= 0 && v < P; }
  bool redcost(int32_t v) const { return v >= K && v < K + P; }
  int32_t partner(int32_t v) const { return v < P ? v + K : v - K; }
};

// Value of a nonbasic KKT variable: its working bound by status, its
// superbasic-list value at status 3, else 0.
double nonbasic_value(const Cx &c, int32_t v) {
  switch (c.stat[v]) {
    case 0:
      return c.primal(v) && is_finite(c.st->wlb[v]) ? c.st->wlb[v] : 0.0;
    case 2:
      return c.primal(v) && is_finite(c.st->wub[v]) ? c.st->wub[v] : 0.0;
    case 3: {
      const int32_t t = superbas_list_find(&c.sol->plist, v);
      return t >= 0 ? c.sol->plist.value[t] : 0.0;
    }
    default:
      return 0.0;
  }
}

// Basic values from the working right-hand side and every nonbasic value
// (superbasic ones included).
void recompute(Cx &c) {
  double *r = c.work.p;
  std::memcpy(r, c.st->wrhs, sizeof(double) * size_t(c.R));
  uint64_t work = 0;
  for (int32_t v = 0; v < c.W; ++v) {
    if (c.stat[v] == 1) continue;
    const double val = nonbasic_value(c, v);
    if (val == 0.0) continue;
    for (int64_t k = c.d->matbeg[v]; k < c.d->matbeg[v] + c.d->matcnt[v]; ++k) r[c.d->matind[k]] -= c.d->matval[k] * val;
    work += uint64_t(c.d->matcnt[v]);
  }
  LuFactor *f = c.kkt->factor;
  lu_visit(f, [&]<class Rl, class I>() { solve_ftran<Rl, I>(lu_as<Rl, I>(f), r, r, c.clock); });
  std::memcpy(c.xb, r, sizeof(double) * size_t(c.R));
  detclock_charge(c.clock, work + 2 * uint64_t(c.R) + uint64_t(c.W));
}

// Factorises the basis head and recomputes the basic values; 9002 becomes
// 1256.
int refactor(Cx &c) {
  const int st = qpsutil_factor_basis(c.env, c.kkt);
  if (st == 9002) return 1256;
  if (st != 0) return st;
  recompute(c);
  return 0;
}

int update_refactor(ZLVENV *, ZLVLP *, void *ctx) {
  Cx &c = *static_cast<Cx *>(ctx);
  c.update_refactored = true;
  return refactor(c);
}

void clear_factor_work(Cx &c) {
  LuFactor *f = c.kkt->factor;
  if (f == nullptr) return;
  lu_visit(f, [&]<class Rl, class I>() {
    lu_as<Rl, I>(f)->spike.count = 0;
    lu_as<Rl, I>(f)->u_inverse_row.count = 0;
  });
}

// spike := B^-1 a_v, keeping the spike for the factor update.
void ftran_column(Cx &c, int32_t v) {
  SparseVec a;
  sparse_get_column(c.kkt, v, &a);
  sparse_dvec_clear(&c.spike, c.clock);
  LuFactor *f = c.kkt->factor;
  lu_visit(f, [&]<class Rl, class I>() { solve_ftran_spike<Rl, I>(lu_as<Rl, I>(f), &c.spike, &a, c.clock); });
}

// Limits of the partner position of a primal variable pushed in
// direction dir: its reduced cost keeps the sign the bound reached needs.
void partner_limits(Cx &c, int32_t pos, int32_t dir) {
  if (pos < 0) return;
  c.sol->drow[3][pos] = dir < 0 ? 0.0 : -kInf;
  c.sol->drow[4][pos] = dir < 0 ? kInf : 0.0;
}

}  // namespace

namespace {
int restoring_refactor(Cx &c);

// Pricing keys of the spike's positions and of e after a step, when the
// keys are updated rather than recomputed.
void update_keys(Cx &c, int32_t e) {
  if (!(c.st->density < 1.0)) return;
  qpsutil_keys_by_position(c.env, c.kkt, c.spike.nnz, c.spike.indices);
  qpsutil_keys_by_variable(c.env, c.kkt, 1, &e);
}
}  // namespace

// Push (leaving_position < 0) or exchange of the entering variable; value
// is its current value when superbasic, dir the direction it moves in.
static int mqpbaseupd_steps(Cx &c, int32_t leave_pos, int32_t leave_status, int32_t e, double max_step,
                            double value, int32_t dir) {
  QpRatioTest *rt = c.st->rt;
  QpSimplexState *s = c.st;
  const bool push = leave_pos < 0;
  int64_t *ctr = push ? (c.primal(e) ? &c.counts.primal_push : &c.counts.dual_push)
                      : (c.primal(e) ? &c.counts.primal_exchange : &c.counts.dual_exchange);
  *ctr += 1;
  const int64_t its = c.sol->lscalar[QUERY_CNT_SIMPLEX];
  // Checkpoint before an exchange that opens a pair, when one is due: the
  // sign of the partner's infeasibility must survive a refactorisation.
  if (!push && s->open_pair < 0 && c.head[leave_pos] != c.partner(e) && its > s->last_drop_iter + s->test_period) {
    auto sign = [&]() -> int32_t {
      const int32_t q = s->chosen_pos;
      if (s->restoring != 0 || q < 0 || q >= c.R) return 0;
      if (c.primal(e)) return c.xb[q] < 0.0 ? 1 : -1;
      return c.xb[q] < s->wlb[e - c.K] ? 1 : -1;
    };
    const int32_t before = sign();
    const int st = restoring_refactor(c);
    if (st != 0) return st;
    if (sign() != before) return 9003;
    // The update needs the spike of the fresh factor.
    ftran_column(c, e);
    if (std::fabs(c.spike.values[leave_pos]) <= 1e-13) return 9003;
    for (int32_t j = 0; j < c.P; ++j) s->checkpoint[j] = c.stat[j];
    s->last_drop_iter = its;
    s->drop_var = e;
    s->singular_count = 0;
  }
  if (its <= s->last_drop_iter + 1 && s->drop_var < 0 && s->open_pair < 0) s->drop_var = e;
  if (SimplexWork *w = c.kkt->simplex; w != nullptr) {
    w->last_enter = e;
    w->last_leave_col = push ? -1 : c.head[leave_pos];
    w->last_leave_row = leave_pos;
  }
  double cur = 0.0;
  if (c.stat[e] == 0 || c.stat[e] == 2)
    cur = nonbasic_value(c, e);
  else if (c.stat[e] == 3)
    cur = value;
  double t;  // displacement of e
  double newval;
  if (push) {
    if (!(rt->bound <= max_step) || leave_status == 3) {
      t = dir * max_step;
    } else {
      const double b = leave_status == 0 ? c.st->wlb[e] : c.st->wub[e];
      t = (c.primal(e) && is_finite(b) ? b : 0.0) - cur;
    }
    newval = cur + t;
  } else {
    const double a = c.spike.values[leave_pos];
    const int32_t M = c.head[leave_pos];
    double target = 0.0;
    if (leave_status == 0 && c.primal(M) && is_finite(c.st->wlb[M])) target = c.st->wlb[M];
    if (leave_status == 2 && c.primal(M) && is_finite(c.st->wub[M])) target = c.st->wub[M];
    t = (c.xb[leave_pos] - target) / a;
    newval = cur + t;
  }
  // The sign of e's partner that an exchange opening e's pair keeps is
  // the one it had before the step.
  const int32_t pq = !push && c.primal(e) ? c.pos[c.partner(e)] : -1;
  const double partner_before = pq >= 0 ? c.xb[pq] : 0.0;
  c.st->spike_nnz += c.spike.nnz;
  if (t != 0.0)
    for (int32_t i = 0; i < c.spike.nnz; ++i) {
      const int32_t p = c.spike.indices[i];
      c.xb[p] -= t * c.spike.values[p];
    }
  detclock_charge(c.clock, uint64_t(c.spike.nnz));
  if (push) {
    c.stat[e] = leave_status;
    if (leave_status == 3 && newval != 0.0) {
      const int s = superbas_list_set(c.env, &c.sol->plist, e, newval);
      if (s != 0) return s;
    } else {
      superbas_list_remove(&c.sol->plist, e);
    }
    c.last_leave = e;
    c.st->last_leave = e;
    if (c.primal(e) && c.pos[c.partner(e)] >= 0) {
      const int32_t q = c.pos[c.partner(e)];
      mqputil_position_limits(c.kkt, q, q, c.clock);
    }
    update_keys(c, e);
    return 0;
  }
  const int32_t M = c.head[leave_pos];
  const double pivot = c.spike.values[leave_pos];
  if (SimplexWork *w = c.kkt->simplex; w != nullptr && w->icol != nullptr && w->icol[e] == kRefused) {
    w->icol[e] = 0;
    c.st->refused = std::max(c.st->refused - 1, 0);
  }
  superbas_list_remove(&c.sol->plist, e);
  superbas_list_remove(&c.sol->plist, M);
  c.stat[M] = leave_status;
  c.head[leave_pos] = e;
  c.stat[e] = 1;
  c.pos[e] = leave_pos;
  c.pos[M] = -1;
  c.xb[leave_pos] = newval;
  c.last_leave = M;
  c.st->last_leave = M;
  if (c.st->open_pair < 0) {
    if (M != c.partner(e)) {
      if (c.primal(e)) {
        c.st->open_pair = e;
        const int32_t q = c.pos[c.partner(e)];
        if (q >= 0) {
          if (partner_before < 0.0)
            c.sol->drow[4][q] = 0.0;
          else
            c.sol->drow[3][q] = 0.0;
        }
      } else {
        c.st->open_pair = c.partner(e);
      }
    }
  } else if (M == c.st->open_pair || M == c.st->open_pair + c.K) {
    const int32_t k = c.st->open_pair;
    c.st->open_pair = -1;
    // The pair closed on its primal side: the reduced cost left basic
    // takes the sign limits of the bound reached.
    if (M == k && c.pos[c.K + k] >= 0) {
      const int32_t q = c.pos[c.K + k];
      mqputil_position_limits(c.kkt, q, q, c.clock);
    }
  }
  mqputil_position_limits(c.kkt, leave_pos, leave_pos, c.clock);
  SparseVec a;
  sparse_get_column(c.kkt, e, &a);
  LuFactor *f = c.kkt->factor;
  c.update_refactored = false;
  const int st = lu_visit(f, [&]<class Rl, class I>() {
    return ftsolve_update<Rl, I>(c.env, c.kkt, leave_pos, M, &a, pivot, update_refactor, &c);
  });
  if (st != 0) return st;
  if (!c.update_refactored) update_keys(c, e);
  // A reduced cost entering at or beyond a limit of its position by the
  // optimality tolerance has no sign to keep there.
  if (c.redcost(e) && c.pos[e] == leave_pos) {
    double epopt = 1e-6;
    zlvparams_get_dbl(c.env, ZLV_PARAM_EPOPT, &epopt);
    double &lo = c.sol->drow[3][leave_pos], &up = c.sol->drow[4][leave_pos];
    if (c.xb[leave_pos] <= lo - epopt || c.xb[leave_pos] >= up + epopt) {
      lo = -kInf;
      up = kInf;
    }
  }
  return 0;
}

// The basis update: the steps above, then the objective, moved by the
// ratio test's estimate of the step (by its sign under maximisation), or
// recomputed when there is none or it rises by more than 1e-6 in a primal
// pass or falls by more outside one; the factor's sparse work vectors are
// cleared on every exit.
static int mqpbaseupd(Cx &c, int32_t leave_pos, int32_t leave_status, int32_t e, const double *objective_change,
                      double max_step, double value, int32_t dir) {
  const int st = mqpbaseupd_steps(c, leave_pos, leave_status, e, max_step, value, dir);
  if (st == 0) {
    const bool pp = qpsutil_is_primal_pass(c.kkt) != 0;
    double &obj = c.sol->dscalar[0];
    if (objective_change == nullptr || (pp && *objective_change > 1e-6) || (!pp && *objective_change < -1e-6))
      obj = qpsplx_objective(c.kkt, c.clock);
    else
      obj += c.d->objsen < 0 ? -*objective_change : *objective_change;
  }
  clear_factor_work(c);
  return st;
}

namespace {

// The elapsed-time line with the entries left and the largest primal and
// dual infeasibilities, when the default spacing has passed.
void progress_line(Cx &c) {
  if (c.display == 0 || c.timer == nullptr || c.left == 0) return;
  if (zeit_ticks_interval_passed(c.env, c.timer, -1.0) == 0) return;
  ZLVCHNL *out = env_results_channel(c.env);
  if (out == nullptr) return;
  zeit_print_elapsed(c.env, out, "   Elapsed crossover time = ", c.timer, c.left, "Superbasics left");
  double pinf = 0.0, dinf = 0.0;
  {
    // The report is not charged to the deterministic time.
    DetUncostedScope uncosted(c.env);
    mqputil_max_infeas(c.env, c.kkt, &pinf, &dinf, 0.0);
  }
  message_printf(c.env, out, "     Infeasibility: ");
  message_printf(c.env, out, "   Primal %15.8e  ", pinf);
  message_printf(c.env, out, "   Dual %15.8e\n", dinf);
  message_flush_channel(out);
}

// No finite step: the KKT problem is infeasible for the method in use
// (primal feasible for the primal method, dual feasible for the dual).
void declare_infeasible(Cx &c) {
  c.kkt->solstat = 2;
  qpsplx_set_feasibility(c.sol, 1, 0);
}

// Push of the superbasic entering variable e from value in direction dir
// (-1 decrease, +1 increase): 0, 2 (no finite step), 9003, or an error.
int qpcross_push(Cx &c, int32_t e, int32_t dir, double value) {
  double max_step;
  if (c.primal(e)) {
    const double lb = c.st->wlb[e], ub = c.st->wub[e];
    if (!is_finite(lb) && !is_finite(ub) && ((dir < 0 && value > 0) || (dir > 0 && value < 0)))
      max_step = std::fabs(value);
    else
      max_step = dir < 0 ? value - lb : ub - value;
    // A move to an infinite bound has no length of its own.
    if (!(max_step < 1e19)) max_step = kNone;
    max_step = std::max(max_step, 0.0);
  } else {
    max_step = std::fabs(value);
  }
  QpRatioTest *rt = c.st->rt;
  rt->harris = c.st->step_tol;
  const int32_t q = c.pos[c.partner(e)];
  const double pv = q >= 0 ? c.xb[q] : 0.0;
  int st = qpcross_ratio_test(pv, max_step, c.env, rt, c.kkt, dir, &c.spike, e);
  if (st == 0) st = mqpbaseupd(c, rt->block_pos, rt->leave_status, e, &rt->objchange, max_step, value, dir);
  if (st == 2) declare_infeasible(c);
  if (st != 0) clear_factor_work(c);
  return st;
}

// Entering variable of the next restoring step: the partner of the last
// leaving variable (the pushed variable itself after a push), or, when
// none is recorded, a side of the first pair with neither side basic: its
// reduced cost in a primal pass, else the primal variable.
int32_t qpcross_next_entering(Cx &c) {
  c.st->restoring = 0;
  c.st->chosen_pos = -1;
  if (c.st->open_pair < 0) return -1;
  if (c.last_leave >= 0 && (c.primal(c.last_leave) || c.redcost(c.last_leave))) return c.partner(c.last_leave);
  for (int32_t k = 0; k < c.P; ++k)
    if (c.stat[k] != 1 && c.stat[c.K + k] != 1) return qpsutil_is_primal_pass(c.kkt) ? c.K + k : k;
  return -1;
}

// One restoring step of entering variable e; forced accepts a doubtful
// ratio test. 0, 2, 9003 or an error.
int restoring_step(Cx &c, int32_t e, bool forced) {
  int32_t dir = 0;
  qpsutil_infeasibility(c.kkt, e, -1, &dir);
  double value = 0.0;
  if (c.stat[e] == 3) {
    const int32_t t = superbas_list_find(&c.sol->plist, e);
    value = t >= 0 ? c.sol->plist.value[t] : 0.0;
    if (c.primal(e)) {
      const double lb = c.st->wlb[e], ub = c.st->wub[e];
      if (is_finite(lb) || is_finite(ub))
        dir = value - lb < ub - value ? -1 : 1;
      else
        dir = value >= 0 ? -1 : 1;
    }
  }
  if (dir == 0) dir = 1;
  ftran_column(c, e);
  double max_step = kNone;
  if (c.stat[e] == 3 && c.primal(e)) {
    const double b = dir < 0 ? c.st->wlb[e] : c.st->wub[e];
    if (is_finite(b)) max_step = std::fabs(b - value);
  } else if (c.primal(e) && is_finite(c.st->wlb[e]) && is_finite(c.st->wub[e])) {
    max_step = c.st->wub[e] - c.st->wlb[e];
  }
  const int32_t k = c.st->open_pair;
  const int32_t rq = k >= 0 ? c.pos[c.K + k] : -1;
  const double pv = rq >= 0 ? c.xb[rq] : 0.0;
  QpRatioTest *rt = c.st->rt;
  rt->harris = c.st->step_tol;
  int st = qpcross_ratio_test(pv, max_step, c.env, rt, c.kkt, dir, &c.spike, e);
  if (st == 9003 && forced && rt->block_pos >= 0 && rt->step < -10 * rt->harris) {
    // The blocking variable is already beyond its limit: bringing it back
    // would move the entering variable backwards by that distance over the
    // pivot and throw the other basic values far outside their bounds.
    // The pair is treated as one that cannot be closed.
    st = 2;
  }
  if (st == 9003 && forced && rt->block_pos >= 0) {
    // The doubtful step is taken; the blocking variable leaves at the
    // limit it reached. Without a blocking position the refusal stands:
    // the only step left would be the 1e75 of no bound.
    st = 0;
    const int32_t p = rt->block_pos;
    rt->leave_status = c.head[p] < c.K ? (dir * c.spike.values[p] <= 0 ? 2 : 0) : 3;
  }
  if (st == 0 && rt->block_pos >= 0 && !forced) {
    SparseVec a;
    sparse_get_column(c.kkt, e, &a);
    LuFactor *f = c.kkt->factor;
    int32_t status = 0;
    const int chk = lu_visit(f, [&]<class Rl, class I>() {
      lu_as<Rl, I>(f)->u_inverse_row.count = 0;
      lu_as<Rl, I>(f)->u_inverse_row_position = -1;
      return ftsolve_check_pivot<Rl, I>(lu_as<Rl, I>(f), rt->block_pos, &a, 0, &status, c.clock,
                                        std::fabs(c.spike.values[rt->block_pos]), nullptr);
    });
    if (chk != 0) st = 9003;
  }
  if (st == 0) st = mqpbaseupd(c, rt->block_pos, rt->leave_status, e, &rt->objchange, max_step, value, dir);
  if (st == 2) declare_infeasible(c);
  if (st != 0) clear_factor_work(c);
  return st;
}

// The trial step refuses an unstable pivot (9003); the forced step takes a
// doubtful one.
int qpcross_trial_step(Cx &c, int32_t e) { return restoring_step(c, e, false); }
int qpcross_forced_step(Cx &c, int32_t e) { return restoring_step(c, e, true); }

// Kind of a KKT variable in the simplex work record, when it has one.
void set_kind(Cx &c, int32_t v, int32_t kind) {
  SimplexWork *w = c.kkt->simplex;
  if (w != nullptr && w->icol != nullptr && v >= 0 && v < c.W) w->icol[v] = kind;
}

// Factorises the basis and recomputes the basic values; a dense run of
// updates switches pricing to full scans.
int restoring_refactor(Cx &c) {
  const int st = refactor(c);
  if (st != 0) return st;
  QpSimplexState *s = c.st;
  const double its = double(std::max<int64_t>(c.sol->lscalar[QUERY_CNT_SIMPLEX], 0));
  if (s->density < 1.0 && double(s->spike_nnz) > 0.15 * its * double(c.R)) s->density = 1.0;
  if (s->density < 1.0) qpsplx_refresh_keys(c.kkt, c.clock);
  return 0;
}

// One scan for the restoring step of entering variable e: the trial step;
// when it refuses the pivot, the candidate is marked refused and,
// depending on the factor's updates, the basis is refactorised (9003:
// the next iteration tries again), the step is forced with the refused
// candidate whose pivot is usable, or the pair is declared infeasible (2).
int restoring_scan(Cx &c, int32_t e) {
  QpSimplexState *s = c.st;
  QpRatioTest *rt = s->rt;
  const int32_t cap = s->cand_count + 1;
  int32_t listed = 0;
  int32_t best = -1, best_pos = -1;
  bool usable_seen = false;
  double best_val = 0.0;
  const int64_t saved_limit = s->perturb.shift_limit;
  int st = 9003;
  // Pass 1 tries e; pass 2 the refused candidates again with shifting
  // unlimited.
  for (int pass = 1; pass <= 2 && st == 9003; ++pass) {
    int32_t count = pass == 1 ? (e >= 0 ? 1 : 0) : listed;
    if (pass == 2) {
      if (!(usable_seen && s->phase == 2 && s->perturb.shifting != 0 &&
            s->perturb.shifts >= s->perturb.shift_limit))
        break;
      for (int32_t k = 0; k < listed; ++k) set_kind(c, s->cand_refused[k], 0);
      s->refused -= listed;
      if (s->density < 1.0) qpsutil_keys_by_variable(c.env, c.kkt, listed, s->cand_refused);
      s->perturb.shift_limit = 9223372036800000000LL;
      // The usable candidate of the first pass stays remembered; one
      // tried again replaces it only with a smaller objective change.
      listed = 0;
    }
    for (int32_t k = 0; k < count && st == 9003; ++k) {
      const int32_t v = pass == 1 ? e : s->cand_refused[k];
      if (pass == 2) s->chosen_pos = s->cand_pos[k];
      st = qpcross_trial_step(c, v);
      if (st != 9003) break;
      s->refused += 1;
      set_kind(c, v, kRefused);
      if (s->density < 1.0) qpsutil_keys_by_variable(c.env, c.kkt, 1, &v);
      if (listed < cap) {
        s->cand_refused[listed] = v;
        s->cand_pos[listed] = s->chosen_pos;
        ++listed;
      }
      if (rt->block_pos < 0) continue;
      const double piv = std::fabs(c.spike.values[rt->block_pos]);
      const double rel = rt->maxmag > 0.0 ? piv / rt->maxmag : 0.0;
      const bool usable = piv >= 1e-8 && rel >= 1e-8;
      if (usable) {
        if (!usable_seen || rt->objchange < best_val) {
          best = v;
          best_pos = s->chosen_pos;
          best_val = rt->objchange;
        }
        usable_seen = true;
      } else if (!usable_seen && (best < 0 || rel > best_val)) {
        best = v;
        best_pos = s->chosen_pos;
        best_val = rel;
      }
    }
  }
  s->perturb.shift_limit = saved_limit;
  if (st != 9003) return st;
  if (!usable_seen && s->markowitz < 0.1) {
    const double old = s->markowitz;
    simputil_raise_markowitz(&s->markowitz);
    if (std::fabs(s->markowitz - old) > 0.01 && c.display != 0 && env_warning_channel(c.env) != nullptr)
      message_printf(c.env, env_warning_channel(c.env), "Markowitz threshold set to %g\n", s->markowitz);
  }
  const int32_t u = c.kkt->factor != nullptr ? c.kkt->factor->updates : 0;
  if (u > 1 || (u == 1 && util_rand_uniform(c.env) > 0.5)) {
    const int r = restoring_refactor(c);
    return r != 0 ? r : 9003;
  }
  if (best < 0) {
    declare_infeasible(c);
    return 2;
  }
  s->chosen_pos = best_pos;
  if (s->density != 0.0) qpsutil_keys_by_variable(c.env, c.kkt, 1, &best);
  return qpcross_forced_step(c, best);
}

// Closes the open pair by restoring steps: 0 when closed, 2 or 9003 when
// the entry must be given up, or an error or stop code.
int restore_pair(Cx &c) {
  c.st->phase = 2;
  const int32_t p1017 = zlvparams_int_or(c.env, 1017, 0);
  for (int32_t it = 0; c.st->open_pair >= 0; ++it) {
    if (it > 200) return 9003;
    const int t = callback_check_termination(c.env);
    if (t != 0) return t >= 1000 && t != 9003 ? t : (t == 11 || t == 25 ? t : 13);
    const int32_t e = qpcross_next_entering(c);
    c.st->rt->pivot_tol = 1e-8;
    int st = restoring_scan(c, e);
    // An infeasible pair under an updated factor is tried once more from a
    // fresh factorisation.
    if (st == 2 && e >= 0 && c.kkt->factor != nullptr && c.kkt->factor->updates > 0 &&
        (c.st->phase == 1 || p1017 == 0 || qpsutil_tolerances_at_default(c.env, c.kkt) == 0 ||
         qpsutil_infeasibility(c.kkt, e, -1, nullptr) < 0.0005)) {
      c.kkt->solstat = 0;
      c.sol->pfeas = c.sol->dfeas = 0;
      st = restoring_refactor(c);
      if (st == 0) st = qpcross_trial_step(c, e);
    }
    progress_line(c);
    if (c.callback_each && c.callback != nullptr) {
      CallbackLock lock{};
      callback_lock(&lock, c.env);
      const int answer = c.callback(c.env, c.kkt, 4, c.callback_handle);
      callback_unlock(&lock);
      if (answer != 0) return 13;
    }
    if (st == 9003) continue;
    if (st != 0) return st;
  }
  return 0;
}

// Gives up the entry whose pair stays open: the open pair's reduced cost
// becomes superbasic at its value and its position goes to the reduced
// cost of the first pair with neither side basic.
int give_up(Cx &c) {
  const int32_t k = c.st->open_pair;
  c.st->open_pair = -1;
  if (k < 0) return 0;
  const int32_t v = c.K + k, pos = c.pos[v];
  if (pos < 0) return 0;
  int32_t q = -1;
  for (int32_t j = 0; j < c.P && q < 0; ++j)
    if (c.stat[j] != 1 && c.stat[c.K + j] != 1) q = c.K + j;
  if (q < 0) return 0;
  const double val = c.xb[pos];
  c.stat[v] = 3;
  if (val != 0.0) {
    const int s = superbas_list_set(c.env, &c.sol->plist, v, val);
    if (s != 0) return s;
  }
  superbas_list_remove(&c.sol->plist, q);
  c.head[pos] = q;
  c.stat[q] = 1;
  c.pos[v] = -1;
  c.pos[q] = pos;
  mqputil_position_limits(c.kkt, pos, pos, c.clock);
  lu_free_any(c.env, c.kkt);
  return restoring_refactor(c);
}

// Working bounds and right-hand sides from the KKT problem's own data.
void restore_working(Cx &c) {
  std::memcpy(c.st->wlb, c.d->lb, sizeof(double) * size_t(c.W));
  std::memcpy(c.st->wub, c.d->ub, sizeof(double) * size_t(c.W));
  std::memcpy(c.st->wrhs, c.d->rhs, sizeof(double) * size_t(c.R));
}

// 0, 1009 for a problem without a KKT state, solution or factor, 1001.
int make_cx(ZLVENV *env, ZLVLP *kkt, Cx &c) {
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->lpdata == nullptr || kkt->qpsimplex == nullptr || kkt->solution == nullptr ||
      kkt->factor == nullptr || kkt->solution->irow == nullptr)
    return 1009;
  c.env = env;
  c.kkt = kkt;
  c.d = kkt->lpdata;
  c.st = kkt->qpsimplex;
  c.sol = kkt->solution;
  c.clock = detmt_env_clock(env);
  c.n = lay->n;
  c.m = lay->m;
  c.P = lay->primal;
  c.K = lay->rcbase;
  c.W = c.d->cols;
  c.R = c.d->rows;
  c.stat = c.sol->icol;
  c.head = c.sol->irow;
  c.xb = solution_basicval(c.sol);
  if (c.W != c.K + c.P || c.R != c.n + 2 * c.m) return 1009;
  if (build_position_map(kkt) == nullptr) {
    const int st = build_basis_position_map(env, kkt);
    if (st != 0) return st;
  }
  c.pos = build_position_map(kkt);
  if (!c.spikev.make(env, c.R) || !c.spikei.make(env, c.R) || !c.work.make(env, c.R) || !c.ref.make(env, c.R) ||
      !c.diff.make(env, c.R))
    return 1001;
  c.spike.dim = c.R;
  c.spike.nnz = 0;
  c.spike.values = c.spikev.p;
  c.spike.indices = c.spikei.p;
  return 0;
}

}  // namespace

int qpcross_run(ZLVENV *env, ZLVLP *kkt, int32_t *aborted, QpCrossCounts *counts) {
  if (aborted != nullptr) *aborted = 0;
  Cx c;
  if (const int mk = make_cx(env, kkt, c); mk != 0) return mk;
  c.st->open_pair = -1;
  const int32_t method = c.sol->method;
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1);
  ZLVCHNL *out = env_results_channel(env);
  // The entries are worked from a copy of the list's indices, from its end;
  // the list itself keeps the current values of the variables at status 3.
  const int64_t s = std::max(c.sol->plist.count, 0);
  Buf<int32_t> idx;
  if (!idx.make(env, s)) return 1001;
  for (int64_t t = 0; t < s; ++t) idx[t] = c.sol->plist.index[t];
  if (display != 0 && out != nullptr) {
    message_printf(env, out, "\nQP crossover.\n");
    if (s == 1) message_printf(env, out, "  Primal and Dual:  Fixing 1 variable.\n");
    if (s > 1) message_printf(env, out, "  Primal and Dual:  Fixing %lld variables.\n", static_cast<long long>(s));
    if (s > 0) message_flush_channel(out);
  }
  TimerRecord timer;
  zeit_timer_zero(&timer);
  zeit_timer_start(env, &timer);
  c.timer = &timer;
  c.display = display;
  if (c.st->checkpoint != nullptr) std::fill(c.st->checkpoint, c.st->checkpoint + c.P, 0);
  LegacyCallbackFunc callback = nullptr;
  void *callback_handle = nullptr;
  callback_getlpcallbackfunc(env, &callback, &callback_handle);
  c.callback = callback;
  c.callback_handle = callback_handle;
  // The legacy LP callback sees the crossover (where-from 4) when the
  // entries left to work count a multiple of 100; a nonzero answer stops
  // it.
  auto callback_stops = [&](int64_t left) {
    if (callback == nullptr || left % 100 != 0) return false;
    CallbackLock lock{};
    callback_lock(&lock, env);
    const int answer = callback(env, kkt, 4, callback_handle);
    callback_unlock(&lock);
    if (answer == 0) return false;
    kkt->solstat = 13;
    if (aborted != nullptr) *aborted = 1;
    return true;
  };
  int result = 0;
  // Entries at positions a..t are still to be worked, from t down; an
  // entry that cannot be removed is set aside by swapping it with the
  // entry at a, which is worked next.
  int64_t t = s - 1, a = 0;
  auto set_aside = [&]() {
    std::swap(idx[t], idx[a]);
    ++a;
  };
  bool stopped = s > 0 && callback_stops(s - 1);
  while (!stopped && t >= a && result == 0) {
    const int term = callback_check_termination(env);
    if (term != 0) {
      if (term >= 1000) {
        result = term;
      } else {
        kkt->solstat = term == 11 || term == 25 ? term : 13;
      }
      if (aborted != nullptr) *aborted = 1;
      break;
    }
    c.left = t;
    const int32_t j = idx[t];
    // An entry whose variable is basic, or has left the basis again at a
    // bound (its listed value is gone with it), is dropped; so is a
    // variable at 0 that is not listed.
    const int32_t at = j >= 0 && j < c.W && c.stat[j] == 3 ? superbas_list_find(&c.sol->plist, j) : -1;
    if (at < 0) {
      --t;
    } else {
      const double v = c.sol->plist.value[at];
      const int32_t q = c.pos[c.partner(j)];
      c.st->chosen_pos = q;
      c.last_leave = -1;
      if (SimplexWork *w = kkt->simplex; w != nullptr) {
        w->last_enter = j;
        w->last_leave_col = -1;
      }
      int32_t dir;
      bool retry = false;
      if (c.primal(j)) {
        c.sol->method = 1;
        const double dj = q >= 0 ? c.xb[q] : 0.0;
        double epopt = 1e-6;
        zlvparams_get_dbl(env, ZLV_PARAM_EPOPT, &epopt);
        if (std::fabs(dj) >= epopt) {
          dir = dj > 0 ? -1 : 1;
        } else {
          const double lb = c.st->wlb[j], ub = c.st->wub[j];
          if (is_finite(lb) || is_finite(ub))
            dir = v - lb < ub - v ? -1 : 1;
          else
            dir = v < 0 ? 1 : -1;
          retry = true;
        }
        partner_limits(c, q, dir);
      } else {
        c.sol->method = 2;
        dir = v > 0 ? -1 : 1;
      }
      ftran_column(c, j);
      int st = qpcross_push(c, j, dir, v);
      if (st != 0 && !ends_run(st) && retry) {
        dir = -dir;
        partner_limits(c, q, dir);
        ftran_column(c, j);
        st = qpcross_push(c, j, dir, v);
      }
      if (st == 0 && c.st->open_pair >= 0) {
        c.callback_each = (t - a) % 100 == 0;
        st = restore_pair(c);
        if (st == 2 || st == 9003 || st == 11 || st == 13 || st == 25) {
          const int g = give_up(c);
          if (g != 0) {
            result = g;
            break;
          }
          kkt->solstat = 0;
          set_aside();
          if (st == 11 || st == 13 || st == 25) {
            kkt->solstat = st;
            if (aborted != nullptr) *aborted = 1;
            break;
          }
          st = -1;  // worked: the entry is set aside
        }
      }
      if (ends_run(st)) {
        if (st >= 1000) {
          result = st;
        } else {
          kkt->solstat = st;
          if (aborted != nullptr) *aborted = 1;
        }
        break;
      }
      if (st == 0) {
        --t;
      } else if (st > 0) {
        set_aside();
        kkt->solstat = 0;
      }
    }
    c.left = t;
    if (t != 0) progress_line(c);
    stopped = t >= a && callback_stops(t - a);
  }
  c.st->open_pair = -1;
  const bool halted = aborted != nullptr && *aborted != 0;
  if (result == 0 && !halted && c.kkt->factor != nullptr && c.kkt->factor->updates > 0) result = refactor(c);
  if (display != 0 && out != nullptr) {
    const QpCrossCounts &k = c.counts;
    if (k.primal_push == 0 && k.primal_exchange == 0)
      message_printf(env, out, "  Primal:  Fixed no variables.\n");
    else
      message_printf(env, out, "  Primal:  Pushed %lld, exchanged %lld.\n", static_cast<long long>(k.primal_push),
                     static_cast<long long>(k.primal_exchange));
    if (k.dual_push == 0 && k.dual_exchange == 0)
      message_printf(env, out, "  Dual  :  Fixed no variables.\n");
    else
      message_printf(env, out, "  Dual  :  Pushed %lld, exchanged %lld.\n", static_cast<long long>(k.dual_push),
                     static_cast<long long>(k.dual_exchange));
    message_flush_channel(out);
  }
  if (result == 2 || result == 9003) result = 0;
  if (result == 0 && !halted) kkt->solstat = 0;
  c.sol->method = method;
  // Refused marks left by the restoring scans go with the crossover.
  if (SimplexWork *w = kkt->simplex; w != nullptr && w->icol != nullptr)
    for (int32_t v = 0; v < c.W; ++v)
      if (w->icol[v] == kRefused) w->icol[v] = 0;
  c.st->refused = 0;
  // Every shift of a bound or right-hand side made during the crossover is
  // undone, whichever variable it moved.
  restore_working(c);
  if (result == 1256 && env_warning_channel(env) != nullptr) {
    message_printf(env, env_warning_channel(env), "Warning: Crossover terminates with a singular basis.\n");
    kkt->solstat = 0;
  }
  if (result == 0) {
    for (int32_t v = 0; v < c.P; ++v) {
      if (c.stat[v] == 1) continue;
      const bool lf = is_finite(c.d->lb[v]), uf = is_finite(c.d->ub[v]);
      if (!lf && !uf)
        c.stat[v] = 3;
      else if (c.stat[v] == 0 && !lf)
        c.stat[v] = 2;
      else if (c.stat[v] == 2 && !uf)
        c.stat[v] = 0;
      else if (c.stat[v] == 3)
        c.stat[v] = lf ? 0 : 2;
    }
    superbas_list_prune(&c.sol->plist, c.stat, c.clock);
  }
  // The solution record's counters (cleared with the starting basis) take
  // this run's pushes and exchanges.
  const int64_t moved[4] = {c.counts.primal_push, c.counts.primal_exchange, c.counts.dual_push,
                            c.counts.dual_exchange};
  for (int k = 0; k < 4; ++k) c.sol->lscalar[QUERY_CNT_CROSS_PPUSH + k] += moved[k];
  if (counts != nullptr) *counts = c.counts;
  return result;
}

// ---- Starting basis -------------------------------------------------------------------

namespace {

// Barrier point in KKT order from the QP's x, pi and dj (user scaling):
// x, the logicals, the row duals y = s pi, the reduced costs s dj and of
// each logical -sigma y (sigma its coefficient in its own row). On a
// scaled KKT problem every entry is taken into its column's scale; a
// fixed structural column takes its bound (0 once the QP simplex has
// taken the fixed columns out), and the logicals solve their rows with
// these values. 0 or 1001.
int barrier_vector(const Cx &c, const double *x, const double *pi, const double *dj, double *vec) {
  const LpData *d = c.d;
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  const bool scaled = ouris_is_scaled(c.kkt) && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  const double *cs = scaled ? d->act_colscale : nullptr, *rs = scaled ? d->act_rowscale : nullptr;
  Buf<double> act, sig;
  if (!act.make(c.env, c.m) || !sig.make(c.env, c.m)) return 1001;
  uint64_t work = 0;
  for (int32_t j = 0; j < c.n; ++j) {
    vec[j] = std::fabs(d->ub[j] - d->lb[j]) < 1e-10 ? d->lb[j] : scaled ? x[j] * cs[j] : x[j];
    vec[c.K + j] = scaled ? s * dj[j] * cs[c.K + j] : s * dj[j];
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      if (d->matind[k] < c.m) act[d->matind[k]] += d->matval[k] * vec[j];
    work += uint64_t(d->matcnt[j]);
  }
  for (int32_t i = 0; i < c.m; ++i)
    for (int64_t k = d->matbeg[c.n + i]; k < d->matbeg[c.n + i] + d->matcnt[c.n + i]; ++k)
      if (d->matind[k] == i) sig[i] = d->matval[k];
  for (int32_t i = 0; i < c.m; ++i) {
    const double sg = sig[i];
    // The logical's own coefficient as the user's data have it.
    const double sgu = scaled ? sg * rs[i] * cs[c.n + i] : sg;
    vec[c.n + i] = sg != 0.0 ? (d->rhs[i] - act[i]) / sg : 0.0;
    vec[c.n + c.m + i] = scaled ? s * pi[i] * cs[c.n + c.m + i] : s * pi[i];
    vec[c.K + c.n + i] = scaled ? -sgu * s * pi[i] * cs[c.K + c.n + i] : -sgu * s * pi[i];
  }
  detclock_charge(c.clock, work + uint64_t(c.W));
  return 0;
}

// Statuses of the KKT problem from basic marks of the primal variables:
// a marked primal variable is basic, else its reduced cost; every row
// dual is basic. The head and position map follow the statuses and the
// open pair is closed. 0 or the map builder's error.
int install(Cx &c, const uint8_t *marks) {
  for (int32_t v = 0; v < c.W; ++v) c.stat[v] = 3;
  for (int32_t v = 0; v < c.P; ++v) c.stat[marks[v] ? v : c.K + v] = 1;
  for (int32_t i = 0; i < c.m; ++i) c.stat[c.P + i] = 1;
  detclock_charge(c.clock, uint64_t(c.W));
  const int st = qpsplx_rebuild_head(c.env, c.kkt, c.st, nullptr);
  c.pos = build_position_map(c.kkt);
  return st;
}

// Nonbasic statuses and the superbasic list from the barrier point, then
// the quality check of the basis: 0, 9001 (poor), 9022 (a nonbasic value
// far outside its bounds) or an error.
int set_nonbasic(Cx &c, const double *vec, bool quiet) {
  const double tol = zlvparams_int_or(c.env, ZLV_PARAM_SCAIND, 0) == -1 ? 1e-10 : 1e-6;
  double eprhs = 1e-6;
  zlvparams_get_dbl(c.env, ZLV_PARAM_EPRHS, &eprhs);
  for (int32_t j = 0; j < c.P; ++j) {
    if (c.stat[j] == 1) continue;
    const double lb = c.st->wlb[j], ub = c.st->wub[j], v = vec[j];
    if (!is_finite(lb) && !is_finite(ub)) {
      c.stat[j] = 3;
      continue;
    }
    const double du = is_finite(ub) ? ub - v : std::fabs(v), dl = is_finite(lb) ? v - lb : std::fabs(v);
    const double dist = std::min(du, dl);
    // Fixed as the bounds check of the pass marks it (kind 2): bounds met.
    const bool fixed = ub - lb < 1e-10;
    if (std::fabs(dist) <= tol) {
      const bool upper = is_finite(ub) && (!is_finite(lb) || (fixed && vec[c.K + j] < 0.0) || (!fixed && ub - v < v - lb));
      c.stat[j] = upper ? 2 : 0;
    } else if (lb <= v && v <= ub) {
      c.stat[j] = 3;
    } else {
      if (std::fabs(dist) >= 1.0) {
        if (!quiet && env_warning_channel(c.env) != nullptr) {
          message_printf(c.env, env_warning_channel(c.env), "Warning: severely infeasible primal variable! ");
          message_printf(c.env, env_warning_channel(c.env), "Pinfeas = %11.3e\n", std::fabs(dist));
        }
        return 9022;
      }
      c.stat[j] = v > ub ? 2 : 0;
    }
  }
  superbas_list_clear(&c.sol->plist, c.clock);
  for (int32_t v = c.K; v < c.W; ++v)
    if (c.stat[v] != 1 && std::fabs(vec[v]) > eprhs) {
      const int s = superbas_list_set(c.env, &c.sol->plist, v, vec[v]);
      if (s != 0) return s;
    }
  for (int32_t j = 0; j < c.P; ++j)
    if (c.stat[j] == 3 && (is_finite(c.d->lb[j]) || is_finite(c.d->ub[j]) || std::fabs(vec[j]) > tol)) {
      const int s = superbas_list_set(c.env, &c.sol->plist, j, std::clamp(vec[j], -1e17, 1e17));
      if (s != 0) return s;
    }
  // Quality: basic values against the barrier point, infeasibilities and
  // the primal residual.
  recompute(c);
  double *ref = c.ref.p, *diff = c.diff.p;
  for (int32_t p = 0; p < c.R; ++p) {
    ref[p] = vec[c.head[p]];
    diff[p] = std::fabs(c.xb[p] - ref[p]);
  }
  const double norm = mqputil_norm2(c.R, ref, c.clock);
  double change = mqputil_norm2(c.R, diff, c.clock);
  if (norm >= 0.001) change /= norm;
  mqputil_position_limits(c.kkt, 0, c.R - 1, c.clock);
  double pinf = 0.0, dinf = 0.0, resid = 0.0;
  mqputil_max_infeas(c.env, c.kkt, &pinf, &dinf, 1e-6);
  const int rs = mqputil_primal_residual(c.env, c.kkt, &resid);
  if (rs != 0) return rs;
  if (change > 1.0 || pinf > 1.0 || dinf > 1.0 || resid > 1.0) return 9001;
  return 0;
}

// Column-set factorisation of the listed KKT columns over the rows
// whose mask is 1; 0 with pos_done / row_done set (masked rows count as
// done), or 1001. A rank-deficient set is not an error.
int column_set(Cx &c, int32_t k, const int32_t *list, const int32_t *mask, double markowitz, double tol,
               int32_t *pos_done, int32_t *row_done) {
  if (k <= 0) {
    for (int32_t i = 0; i < c.R; ++i) row_done[i] = mask[i] == 0 ? 1 : 0;
    return 0;
  }
  const int st = factor_factorize_columns(c.env, c.kkt, k, list, pos_done, row_done, markowitz, tol, mask);
  if (st == 0 || st == 9002) return 0;
  if (st == 1001) return st;
  // Any other failure: the set spans nothing and the next way is tried.
  std::fill(pos_done, pos_done + k, 0);
  for (int32_t i = 0; i < c.R; ++i) row_done[i] = mask[i] == 0 ? 1 : 0;
  return 0;
}

// Marks of the structural columns that carry a significant part of the
// QP's Q. *nquad receives its number of quadratic columns; when that is
// below the row count nothing is marked (the crash path needs no marks).
// For a diagonal Q the entries of at least 1e-13 times the largest are
// marked, otherwise the columns whose pivot in the factor of sense·Q
// exceeds 1e-13 times the largest pivot (a factor the QP keeps is read,
// one made here is freed again). 0 or the factorisation's status.
int q_range_marks(Cx &c, ZLVLP *qp, int32_t *qmark, int32_t *nquad) {
  *nquad = 0;
  QpBlock *blk = qp != nullptr ? qp->qpdata : nullptr;
  const QMatrix *q = blk != nullptr ? blk->q : nullptr;
  if (q == nullptr || q->nquad <= 0 || q->qlist == nullptr) return 0;
  const int32_t K = q->nquad;
  for (int32_t t = 0; t < K; ++t)
    if (q->qlist[t] < 0 || q->qlist[t] >= c.n) return 0;  // not the KKT problem's QP
  *nquad = K;
  if (K < c.m) return 0;
  if (ouris_qp_is_diagonal(qp) || q->diagonal) {
    double qmax = 0.0;
    for (int32_t t = 0; t < K; ++t) qmax = std::max(qmax, std::fabs(q->diag[q->qlist[t]]));
    detclock_charge(c.clock, 2 * uint64_t(K));
    if (qmax == 0.0) return 0;
    for (int32_t t = 0; t < K; ++t)
      if (std::fabs(q->diag[q->qlist[t]]) >= 1e-13 * qmax) qmark[q->qlist[t]] = 1;
    return 0;
  }
  const bool kept = blk->factor != nullptr && blk->factor->sparse != nullptr && blk->factor->order == K;
  if (!kept) {
    const int st = qpfactor_compute(c.env, blk, qp->lpdata->objsen < 0 ? -1 : 1);
    if (st != 0) return st;
  }
  const QFactor *f = blk->factor;
  const double *piv = f->sparse->pivots;
  double pmax = 0.0;
  for (int32_t k = 0; k < K; ++k) pmax = std::max(pmax, std::fabs(piv[k]));
  for (int32_t t = 0; t < K; ++t)
    if (std::fabs(piv[f->inverse[t]]) > 1e-13 * pmax) qmark[q->qlist[t]] = 1;
  detclock_charge(c.clock, 3 * uint64_t(K));
  if (!kept) qpfactor_free(c.env, &blk->factor);
  return 0;
}

// The logical of QP row i in the KKT problem: a range column (finite,
// distinct bounds), a slack (a side infinite), or the fixed logical of an
// equality row, which serves as an artificial column.
enum class Logical { kRange, kSlack, kArtificial };

Logical logical_kind(const Cx &c, int32_t i) {
  const double lb = c.d->lb[c.n + i], ub = c.d->ub[c.n + i];
  if (ub - lb < 1e-10) return Logical::kArtificial;
  return is_finite(lb) && is_finite(ub) ? Logical::kRange : Logical::kSlack;
}

// Coefficient k of KKT column j (on a QP row) as the user's data have it.
double user_coef(const Cx &c, int32_t j, int64_t k) {
  const LpData *d = c.d;
  const double v = d->matval[k];
  if (!ouris_is_scaled(c.kkt) || d->act_colscale == nullptr || d->act_rowscale == nullptr) return v;
  return v * d->act_rowscale[d->matind[k]] * d->act_colscale[j];
}

// Condition estimate of the square basis of the QP rows made of the m
// listed primal columns (the user's coefficients), on a problem of those
// columns alone factorised with pivot tolerance tol; 0 with *estimate
// (1e75 when the estimate exceeds its bound), 1256 when the basis is
// singular, 1001.
int crash_condition(Cx &c, const int32_t *list, double tol, double *estimate) {
  const int32_t m = c.m;
  const LpData *d = c.d;
  int64_t nz = 0;
  for (int32_t t = 0; t < m; ++t) nz += d->matcnt[list[t]];
  Buf<int64_t> beg;
  Buf<int32_t> cnt, ind;
  Buf<double> val, zero;
  Buf<char> sense;
  if (!beg.make(c.env, m) || !cnt.make(c.env, m) || !ind.make(c.env, nz) || !val.make(c.env, nz) ||
      !zero.make(c.env, m) || !sense.make(c.env, m))
    return 1001;
  int64_t k = 0;
  for (int32_t t = 0; t < m; ++t) {
    const int32_t j = list[t];
    beg[t] = k;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (d->matind[p] < m) {
        ind[k] = d->matind[p];
        val[k++] = user_coef(c, j, p);
      }
    cnt[t] = int32_t(k - beg[t]);
    sense[t] = 'E';
  }
  detclock_charge(c.clock, uint64_t(nz) + uint64_t(m));
  int st = 0;
  ZLVLP *aux = load_createprob(c.env, &st, "crash");
  if (st == 0 && aux != nullptr)
    st = uchange_copylp(c.env, aux, m, m, 1, zero.p, zero.p, sense.p, beg.p, cnt.p, ind.p, val.p, zero.p, zero.p,
                        nullptr, nullptr, nullptr);
  if (st == 0) st = load_set_solution(c.env, aux, 1);
  if (st == 0) st = lu_ensure_factor(c.env, aux);
  if (st == 0) {
    for (int32_t t = 0; t < m; ++t) aux->solution->irow[t] = t;
    double markowitz = 0.1;
    st = factor_factorize(c.env, aux, &markowitz, 0, nullptr, tol);
    if (st == 9002) st = 1256;
  }
  if (st == 0) {
    LuFactor *f = aux->factor;
    st = lu_visit(f, [&]<class Rl, class I>() { return solve_condition<Rl, I>(c.env, aux, estimate, 1e15); });
    if (st == 9014) st = 1256;
  }
  if (aux != nullptr) load_freeprob(c.env, &aux);
  return st == 1001 || st == 0 ? st : 1256;
}

// Crash basis over the QP rows from the first `count` entries of `list`
// (capacity P): at most ten attempts of a column-set factorisation. After
// a rank-deficient attempt the refused columns leave the list (and, but
// for artificial columns, are not tried again); the first attempt walks
// the score order adding columns on rows no listed column touches (a
// coefficient above 0.99), else on the largest coefficient of an uncovered
// row when no entry in a covered row exceeds 1 % of that row's pivot;
// later attempts cover the inequality rows by their slacks. Uncovered rows then take an artificial
// column (in the KKT problem the row's logical) until the list holds m
// columns, as long as the slacks and these artificial columns number
// fewer than m. marks receives exactly the m columns of the list when they
// make a basis of the QP rows with a condition estimate of at most 1e15.
// 0, 1256 (singular or worse conditioned), 9001 (no basis in ten
// attempts) or 1001.
int qpbuild_crash(Cx &c, const int32_t *order, int32_t count, int32_t *list, uint8_t *marks) {
  const int32_t n = c.n, m = c.m;
  const LpData *d = c.d;
  Buf<int32_t> mask, pos, rows, cnt;
  Buf<double> thr;
  Buf<uint8_t> tried, covered, artificial;
  if (!mask.make(c.env, c.R) || !pos.make(c.env, std::max(c.P, c.R)) || !rows.make(c.env, c.R) ||
      !cnt.make(c.env, m) || !thr.make(c.env, m) || !tried.make(c.env, c.P) || !covered.make(c.env, m) ||
      !artificial.make(c.env, c.P))
    return 1001;
  for (int32_t i = 0; i < c.R; ++i) mask[i] = i < m ? 1 : 0;
  std::fill(marks, marks + c.P, uint8_t(0));
  // The QP's slack columns; an equality row's logical is an artificial
  // column.
  int32_t slacks = 0;
  for (int32_t i = 0; i < m; ++i) {
    const Logical kind = logical_kind(c, i);
    if (kind == Logical::kSlack) ++slacks;
    if (kind == Logical::kArtificial) artificial[n + i] = 1;
  }
  int32_t k = count;
  for (int32_t t = 0; t < k; ++t) marks[list[t]] = 1;
  const SimplexWork *w = c.kkt->simplex;
  // The Markowitz threshold in use is the QP simplex state's.
  const double markowitz = std::max(0.1, c.st->markowitz);
  const double floor_tol = w != nullptr && w->tol1 > 0.0 ? w->tol1 : 1e-8;
  double tol = 0.01;
  uint64_t work = 0;
  // Adds column j with its pivot on row r (magnitude mag).
  auto add = [&](int32_t j, int32_t r, double mag) {
    marks[j] = 1;
    list[k++] = j;
    covered[r] = 1;
    thr[r] = 0.01 * mag;
    if (j < n) {
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
        if (d->matind[p] < m) ++cnt[d->matind[p]];
      work += uint64_t(d->matcnt[j]);
    } else {
      ++cnt[j - n];
    }
  };
  bool full = false;
  for (int attempt = 1; attempt <= 10 && !full; ++attempt) {
    const int st = factor_factorize_columns(c.env, c.kkt, k, list, pos.p, rows.p, markowitz, tol, mask.p);
    if (st == 1001) return st;
    if (st != 0 && st != 9002) return 9001;
    if (st == 0 && k == m) {
      full = true;
      break;
    }
    tol = std::max(floor_tol, tol / 10);
    for (int32_t i = 0; i < m; ++i) {
      thr[i] = 0.0;
      cnt[i] = 0;
      covered[i] = rows[i] != 0 ? 1 : 0;
    }
    // Refused columns leave the list; accepted ones count on their rows.
    int32_t kept = 0, artificials = 0;
    for (int32_t t = 0; t < k; ++t) {
      const int32_t j = list[t];
      if (pos[t] == 0) {
        marks[j] = 0;
        if (artificial[j] == 0) tried[j] = 1;
        continue;
      }
      list[kept++] = j;
      if (j < n) {
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
          if (d->matind[p] < m) ++cnt[d->matind[p]];
        work += uint64_t(d->matcnt[j]);
      } else {
        const int32_t i = j - n;
        if (artificial[j] != 0 || logical_kind(c, i) == Logical::kSlack) thr[i] = kNone;
        if (artificial[j] != 0) ++artificials;
        ++cnt[i];
      }
    }
    k = kept;
    if (attempt == 1) {
      for (int32_t t = 0; t < c.P && k < m; ++t) {
        const int32_t j = order[t];
        if (marks[j] != 0 || tried[j] != 0) continue;
        const Logical kind = j >= n ? logical_kind(c, j - n) : Logical::kRange;
        if (d->ub[j] - d->lb[j] < 1e-10 && !(j >= n && kind == Logical::kRange)) continue;
        if (j >= n && kind == Logical::kSlack) {
          if (covered[j - n] == 0) {
            artificial[j] = 0;
            add(j, j - n, kNone);
          }
          continue;
        }
        // A structural or range column: entries on the QP rows only.
        int32_t r0 = -1, r1 = -1;
        double a0 = 0.99, a1 = 1e-10;
        bool blocked = false;
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
          const int32_t r = d->matind[p];
          if (r >= m) continue;
          const double a = std::fabs(d->matval[p]);
          if (covered[r] != 0) {
            if (a > thr[r]) blocked = true;
            continue;
          }
          if (cnt[r] == 0 && a > a0) a0 = a, r0 = r;
          if (a > a1) a1 = a, r1 = r;
        }
        work += uint64_t(d->matcnt[j]);
        if (r0 >= 0)
          add(j, r0, a0);
        else if (!blocked && r1 >= 0)
          add(j, r1, a1);
      }
    } else {
      for (int32_t i = 0; i < m && k < m; ++i)
        if (covered[i] == 0 && marks[n + i] == 0 && logical_kind(c, i) == Logical::kSlack) {
          artificial[n + i] = 0;
          add(n + i, i, kNone);
        }
    }
    // Uncovered rows take an artificial column until the list is full, as
    // long as the QP has fewer than m logical columns.
    for (int32_t i = 0; i < m && k < m && slacks + artificials < m; ++i)
      if (covered[i] == 0 && marks[n + i] == 0) {
        artificial[n + i] = 1;
        ++artificials;
        add(n + i, i, kNone);
      }
    if (attempt == 10 && k != m) return 9001;
  }
  detclock_charge(c.clock, work + 10 * uint64_t(m));
  // The list (after the tenth attempt as it stands) must make a basis of
  // the QP rows that is not ill-conditioned.
  double estimate = -1.0;
  if (const int st = crash_condition(c, list, tol, &estimate); st != 0) return st;
  if (estimate > 1e15) return 1256;
  std::fill(marks, marks + c.P, uint8_t(0));
  for (int32_t t = 0; t < k; ++t) marks[list[t]] = 1;
  return 0;
}

// Basic marks of the primal variables for the crossover's starting basis.
// Each primal variable scores its distance inside its bounds over the
// magnitude of its reduced cost. When Q has at least as many quadratic
// columns as there are rows, the structural columns with a significant
// part of Q among the first c entries of the score order (c the
// structural columns scoring at least 0.001) are basic when their columns
// span the rows, together with the leading logicals; failing that, the
// marked columns of all scores once more when few score below 0.001.
// Otherwise the leading candidates with a score of at least 1 are
// completed to a basis by the crash, or the logical basis is taken. 0 or
// an error.
int choose_marks(Cx &c, ZLVLP *qp, const double *vec, uint8_t *marks) {
  Buf<double> score;
  Buf<int32_t> order, qmark, list, mask, pos, rows;
  if (!score.make(c.env, c.P) || !order.make(c.env, c.P) || !qmark.make(c.env, c.n) ||
      !list.make(c.env, std::max(c.P, c.R)) || !mask.make(c.env, c.R) || !pos.make(c.env, std::max(c.P, c.R)) ||
      !rows.make(c.env, c.R))
    return 1001;
  const LpData *d = c.d;
  // On a scaled KKT problem the scores are taken back out of the scale, so
  // the basis chosen does not depend on it: a structural column's distance
  // is divided by its column scale and its dual multiplied by it, a
  // logical's distance multiplied by its row's scale and its dual divided.
  const bool scaled = ouris_is_scaled(c.kkt) && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  for (int32_t j = 0; j < c.P; ++j) {
    order[j] = j;
    const double lb = d->lb[j], ub = d->ub[j], v = vec[j];
    if (ub - lb < 1e-10) continue;  // fixed: score 0
    double dist, dual = std::fabs(vec[c.K + j]);
    if (j < c.n) {
      dist = kInf;
      if (is_finite(lb)) dist = std::min(dist, std::fabs(v - lb));
      if (is_finite(ub)) dist = std::min(dist, std::fabs(ub - v));
      if (!is_finite(lb) && !is_finite(ub)) dist = std::fabs(v);
      if (scaled) {
        dist /= d->act_colscale[j];
        dual *= d->act_colscale[j];
      }
    } else {
      dist = std::fabs(v);
      if (scaled) {
        dist *= d->act_rowscale[j - c.n];
        dual /= d->act_rowscale[j - c.n];
      }
    }
    score[j] = dist == 0.0 ? 0.0 : dual == 0.0 ? dist : dist / dual;
  }
  detclock_charge(c.clock, 4 * uint64_t(c.P));
  sort_idx_by_dbl_desc(c.P, score.p, order.p, c.clock);
  std::fill(marks, marks + c.P, uint8_t(0));
  int32_t nquad = 0;
  if (const int st = q_range_marks(c, qp, qmark.p, &nquad); st != 0) return st;
  if (nquad >= c.m) {
    // The leading logicals: those met before the first variable of either
    // kind scoring below 0.001.
    auto mark_leading_logicals = [&]() {
      for (int32_t t = 0; t < c.P && score[order[t]] >= 0.001; ++t)
        if (order[t] >= c.n) marks[order[t]] = 1;
    };
    for (int32_t i = 0; i < c.R; ++i) mask[i] = i < c.m ? 1 : 0;
    auto spans = [&](int32_t k) -> int {
      if (k < c.m) return 0;
      const int st = column_set(c, k, list.p, mask.p, 0.1, 1e-8, pos.p, rows.p);
      if (st != 0) return -st;
      for (int32_t i = 0; i < c.m; ++i)
        if (rows[i] == 0) return 0;
      return 1;
    };
    int32_t cnt = 0;
    for (int32_t t = 0; t < c.P; ++t) {
      const int32_t j = order[t];
      if (j >= c.n) continue;
      if (score[j] < 0.001) break;
      ++cnt;
    }
    int32_t k = 0;
    for (int32_t t = 0; t < cnt; ++t)
      if (order[t] < c.n && qmark[order[t]] != 0) list[k++] = order[t];
    int ok = spans(k);
    if (ok < 0) return -ok;
    if (ok == 0 && cnt < c.P && (c.P - cnt) < (3 * cnt) / 2) {
      k = 0;
      for (int32_t t = 0; t < c.P; ++t)
        if (order[t] < c.n && qmark[order[t]] != 0) list[k++] = order[t];
      ok = spans(k);
      if (ok < 0) return -ok;
    }
    if (ok == 1) {
      for (int32_t t = 0; t < k; ++t) marks[list[t]] = 1;
      mark_leading_logicals();
      return 0;
    }
  }
  // Crash path: the leading candidates with a score of at least 1, as many
  // of them as there are rows, completed to a basis; the logical basis when
  // no crash basis comes of them.
  int32_t k = 0;
  for (int32_t t = 0; t < c.P && k < c.m && score[order[t]] >= 1.0; ++t) list[k++] = order[t];
  const int st = qpbuild_crash(c, order.p, k, list.p, marks);
  if (st == 1001) return st;
  if (st != 0) {
    std::fill(marks, marks + c.P, uint8_t(0));
    for (int32_t j = c.n; j < c.P; ++j) marks[j] = 1;
  }
  return 0;
}

}  // namespace

namespace {

// Small infeasibilities of the installed basis are absorbed by shifting
// the working data: a basic variable outside a finite limit by more than
// 1e-10 moves that limit and its working bound to its value (no longer
// fixed); a basic reduced cost of the wrong sign moves its stationarity
// right-hand side, compensated in the objective correction. Every visited
// variable counts as a shift.
void absorb_infeasibilities(Cx &c) {
  double pinf = 0.0, dinf = 0.0, eprhs = 1e-6, epopt = 1e-6;
  zlvparams_get_dbl(c.env, ZLV_PARAM_EPRHS, &eprhs);
  zlvparams_get_dbl(c.env, ZLV_PARAM_EPOPT, &epopt);
  mqputil_position_limits(c.kkt, 0, c.R - 1, c.clock);
  mqputil_max_infeas(c.env, c.kkt, &pinf, &dinf, 1e-10);
  double *lo = c.sol->drow[3], *up = c.sol->drow[4];
  int64_t &shifts = c.st->perturb.shifts;
  SimplexWork *w = c.kkt->simplex;
  if (pinf > eprhs)
    for (int32_t p = 0; p < c.R; ++p) {
      const int32_t v = c.head[p];
      if (v < 0 || v >= c.K) continue;
      if (is_finite(lo[p]) && c.xb[p] < lo[p] - 1e-10) {
        lo[p] = c.st->wlb[v] = c.xb[p];
        set_kind(c, v, 0);
      } else if (is_finite(up[p]) && c.xb[p] > up[p] + 1e-10) {
        up[p] = c.st->wub[v] = c.xb[p];
        set_kind(c, v, 0);
      }
      ++shifts;
    }
  if (dinf > epopt) {
    const double stol = c.st->step_tol;
    for (int32_t p = 0; p < c.R; ++p) {
      const int32_t v = c.head[p];
      if (!c.redcost(v)) continue;
      const int32_t k = v - c.K;
      const double dk = c.xb[p], shift = std::max(10 * stol, std::fabs(dk));
      ++shifts;
      // The reduced cost enters its stationarity row with coefficient 1.
      if (c.stat[k] == 0 && dk < -stol) {
        c.st->wrhs[c.m + k] += shift;
        c.xb[p] += shift;
        if (w != nullptr) w->obj_offset -= c.st->wlb[k] * 0.5 * shift;
      } else if (c.stat[k] == 2 && dk > stol) {
        c.st->wrhs[c.m + k] -= shift;
        c.xb[p] -= shift;
        if (w != nullptr) w->obj_offset += c.st->wub[k] * 0.5 * shift;
      } else if (c.stat[k] == 3 && std::fabs(dk) > stol) {
        c.st->wrhs[c.m + k] -= dk;
        c.xb[p] = 0.0;
      }
    }
    recompute(c);
  }
}

}  // namespace

int qpbuild_basis(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi, const double *dj) {
  if (x == nullptr || pi == nullptr || dj == nullptr) return 1009;
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->lpdata == nullptr) return 1009;
  int st = qpsplx_state_init(env, kkt);
  if (st == 0) st = load_set_solution(env, kkt, 1);
  if (st == 0 && (kkt->factor == nullptr || kkt->factor->m != kkt->lpdata->rows)) {
    lu_free_any(env, kkt);
    st = lu_ensure_factor(env, kkt);
  }
  if (st != 0) return st;
  return qpbuild_basis_prepared(env, qp, kkt, x, pi, dj);
}

int qpbuild_basis_prepared(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, const double *x, const double *pi,
                           const double *dj) {
  if (x == nullptr || pi == nullptr || dj == nullptr || qp == nullptr) return 1009;
  // A node's copy of the QP (type 9) prints no warnings.
  const bool node = qp->probtype == ZLV_PROB_NODEQP;
  int st = 0;
  Cx c;
  if (const int mk = make_cx(env, kkt, c); mk != 0) return mk;
  restore_working(c);
  for (int32_t v = 0; v < c.P; ++v)
    if (c.d->lb[v] > c.d->ub[v] + 1e-10) return 9022;
  Buf<double> vec;
  Buf<uint8_t> marks, slack;
  if (!vec.make(env, c.W) || !marks.make(env, c.P) || !slack.make(env, c.P)) return 1001;
  if (const int bv = barrier_vector(c, x, pi, dj, vec.p); bv != 0) return bv;
  // Basic marks chosen from the barrier point by score.
  if (const int ch = choose_marks(c, qp, vec.p, marks.p); ch != 0) return ch;
  for (int32_t j = c.n; j < c.P; ++j) slack[j] = 1;
  for (int k = QUERY_CNT_CROSS_PPUSH; k <= QUERY_CNT_CROSS_DEXCH; ++k) c.sol->lscalar[k] = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint8_t *mk = attempt == 0 ? marks.p : slack.p;
    st = install(c, mk);
    if (st == 0) st = refactor(c);
    if (st == 1256) continue;
    if (st != 0) return st;
    if (attempt == 0) {
      // An ill-conditioned chosen basis gives way to the logical basis.
      double estimate = -1.0;
      LuFactor *f = kkt->factor;
      st = lu_visit(f, [&]<class Rl, class I>() { return solve_condition<Rl, I>(env, kkt, &estimate, 1e17); });
      if (st != 0) return st;
      if (estimate > 1e17) {
        st = 1256;
        continue;
      }
    }
    st = set_nonbasic(c, vec.p, node);
    // A basis that reproduces the barrier point poorly is tried once more
    // as the logical basis; other failures end here.
    if (st == 9001 && attempt == 0) continue;
    if (st != 0 && attempt == 1) {
      // The logical basis failed too: warned about, but for a node's copy,
      // which still absorbs its infeasibilities before failing.
      if (!node && env_warning_channel(env) != nullptr)
        message_printf(env, env_warning_channel(env), "Warning: failed to build an initial basis for crossover...\n");
      if (node) absorb_infeasibilities(c);
    }
    if (st != 0) return st;
    break;
  }
  if (st != 0) return st;
  absorb_infeasibilities(c);
  return 0;
}
