// Perturbations, shifts and their removal on the working bounds and
// right-hand sides of the QP simplex state. The KKT problem's own bounds
// and right-hand sides are never touched: removal copies them back.
//
// The cost of primal variable j is the right-hand side of its stationarity
// row m + j, in which its reduced cost K + j has a unit coefficient; moving
// that right-hand side by delta moves a basic K + j by delta, so the basic
// value is updated in place. Every cost move is compensated in the
// objective correction of the simplex work record.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"

namespace {

// Bounds at or beyond this magnitude count as infinite: the strict comparisons below leave a bound
// of exactly 1e20 or -1e20 unmoved.
constexpr double kInf = 1e20;
constexpr int64_t kNoLimit = 9223372036800000000LL;

// The records every operation here works on; ok is false when one is
// missing, and the operation then does nothing.
struct View {
  bool ok = false;
  QpSimplexState *st = nullptr;
  SolutionRecord *sol = nullptr;
  SimplexWork *w = nullptr;
  const LpData *d = nullptr;
  int32_t n = 0, m = 0, P = 0, K = 0, W = 0, R = 0;
  int32_t *stat = nullptr, *head = nullptr, *kind = nullptr;
  double *xb = nullptr, *lo = nullptr, *up = nullptr;
  int32_t *pos = nullptr;  // basis position map of the solution record
  DetClock *clock = nullptr;

  // An early return leaves ok false and the pointers null, so callers test ok before using
  // anything else. The simplex work record is not required: without it set_kind and correct do
  // nothing while the bounds and right-hand sides still move.
  View(ZLVENV *env, ZLVLP *kkt) {
    const KktLayout *lay = kkt != nullptr ? qppreso_layout(kkt) : nullptr;
    if (lay == nullptr || kkt->qpsimplex == nullptr || kkt->solution == nullptr || kkt->lpdata == nullptr ||
        solution_head(kkt->solution) == nullptr)
      return;
    st = kkt->qpsimplex;
    sol = kkt->solution;
    w = kkt->simplex;
    d = kkt->lpdata;
    n = lay->n;
    m = lay->m;
    P = lay->primal;
    K = lay->rcbase;
    W = d->wcols;
    R = d->rows;
    stat = solution_colstat(sol);
    head = solution_head(sol);
    kind = w != nullptr ? w->icol : nullptr;
    xb = solution_basicval(sol);
    lo = sol->drow[3];
    up = sol->drow[4];
    pos = build_position_map(kkt);
    clock = detmt_env_clock(env);
    ok = true;
  }
  void set_kind(int32_t v, int32_t k) const {
    if (kind != nullptr) kind[v] = k;
  }
  void correct(double delta) const {
    if (w != nullptr) w->obj_offset += delta;
  }
};

// Amount of a counted perturbation: the stored amount at the first one,
// then a tenth of the last (at most 1e-6); the step tolerances follow it.
double counted_amount(PerturbState *rec, ZLVENV *env, QpSimplexState *st) {
  const int64_t c = rec->starts;
  rec->starts += 1;
  double amount = rec->size;
  if (c != 0) {
    amount = std::min(1e-6, rec->size / 10);
    rec->size = amount;
  }
  // Keeps the step tolerance at a hundredth of the perturbation or less, so that the moves stay
  // visible to it: with amount 1e-6 and step_tol 1e-7, both tolerances become 1e-8.
  if (100 * st->step_tol > amount) st->step_tol_ref = st->step_tol = amount / 100;
  rec->state = 1;
  rec->shift_limit = kNoLimit;
  // starts has already been incremented, so 1 means the first perturbation here.
  if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env),
                   rec->starts == 1 ? "Perturbation started.\n" : "Reperturbation started.\n");
  return amount;
}

// The messages and tolerance change that open a full-form removal.
void full_removal_start(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, QpSimplexState *st) {
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_results_channel(env) != nullptr;
  // state is nonzero while a perturbation is in force; that case only prints and leaves the
  // tolerances alone. Taking back mere shifts goes on to tighten the reference tolerance and set
  // the working one to it.
  if (rec->state != 0) {
    if (display) message_printf(env, env_results_channel(env), "Removing perturbation.\n");
    return;
  }
  if (display)
    message_printf(env, env_results_channel(env), "Removing shift (%lld).\n", static_cast<long long>(rec->shifts));
  simputil_tighten_tol2(&st->step_tol_ref);
  st->step_tol = st->step_tol_ref;
  // With the switch off, gate_closed refuses later mode 2 shifts; mode 1 shifts ignore it.
  if (kkt->solstat == 2) rec->shifting = 0;
}

// A counted shift is made only while the switch is on and the count is
// below its limit.
bool gate_closed(const PerturbState *rec, int32_t mode) {
  // The shift routines test this once on entry, not before each single shift.
  return mode == 2 && (rec->shifting == 0 || rec->shifts >= rec->shift_limit);
}

}  // namespace

// Mode 1 uses a fixed 1e-6 and leaves the perturbation record untouched; other modes go through
// counted_amount. Bounds move outwards only, and the position limits lo and up are not updated
// here.
void qpsplx_perturb_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr) return;
  const double amount = mode == 1 ? 1e-6 : counted_amount(rec, env, v.st);
  for (int32_t i = 0; i < v.P; ++i) {
    // Basic variables only: a nonbasic one sits at its working bound, so moving that bound would
    // invalidate the basic values computed from it.
    if (v.stat[i] != 1) continue;
    if (v.st->wlb[i] > -kInf) v.st->wlb[i] -= util_rand_uniform(env) * amount;
    if (v.st->wub[i] < kInf) v.st->wub[i] += util_rand_uniform(env) * amount;
  }
  detclock_charge(v.clock, 2 * uint64_t(v.P));
}

void qpsplx_perturb_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr) return;
  const double amount = mode == 1 ? 1e-6 : counted_amount(rec, env, v.st);
  for (int32_t i = 0; i < v.P; ++i) {
    // Takes pairs whose reduced cost is basic while the primal variable is nonbasic at its lower
    // (0) or upper (2) bound.
    if (v.stat[v.K + i] != 1 || (v.stat[i] != 0 && v.stat[i] != 2)) continue;
    const int32_t q = v.pos != nullptr ? v.pos[v.K + i] : -1;
    if (q < 0) continue;
    const double delta = util_rand_uniform(env) * amount;
    // The move follows the sign that qpsplx_feasible asks for: at a lower bound the reduced cost
    // must not be negative and is raised, at an upper bound it must not be positive and is
    // lowered. With delta 4e-7 a zero reduced cost becomes 4e-7 or -4e-7.
    if (v.stat[i] == 0) {
      v.st->wrhs[v.m + i] += delta;
      v.xb[q] += delta;
      v.correct(-0.5 * v.st->wlb[i] * delta);
    } else {
      v.st->wrhs[v.m + i] -= delta;
      v.xb[q] -= delta;
      v.correct(0.5 * v.st->wub[i] * delta);
    }
  }
  detclock_charge(v.clock, 2 * uint64_t(v.P));
}

void qpsplx_perturb_var_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t j) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr || j < 0 || j >= v.P) return;
  const double a = rec->size;
  // The exact comparison with the problem's own bound keeps a bound that has already moved from
  // moving again. It works because restoring copies the bound back bit for bit.
  if (v.d->lb[j] > -kInf && v.st->wlb[j] == v.d->lb[j]) v.st->wlb[j] -= util_rand_uniform(env) * a;
  if (v.d->ub[j] < kInf && v.st->wub[j] == v.d->ub[j]) v.st->wub[j] += util_rand_uniform(env) * a;
}

void qpsplx_perturb_pos_cost(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t pos) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr || pos < 0 || pos >= v.R) return;
  const int32_t var = v.head[pos];
  // pos is a basis position, not a variable; nothing happens unless a reduced cost is basic there.
  if (var < v.K || var >= v.K + v.P) return;
  const int32_t j = var - v.K;
  const double a = rec->size;
  if (v.stat[j] == 2) {
    const double delta = util_rand_uniform(env) * a;
    v.st->wrhs[v.m + j] -= delta;
    v.xb[pos] -= delta;
    v.correct(0.5 * v.st->wub[j] * delta);
  } else if (v.stat[j] == 0) {
    const double delta = util_rand_uniform(env) * a;
    v.st->wrhs[v.m + j] += delta;
    v.xb[pos] += delta;
    v.correct(-0.5 * v.st->wlb[j] * delta);
  }
}

// Moves a violated bound out to the basic value instead of moving the value. With t = 1e-6, a
// lower bound 0 and x = -3e-6, s = max(1e-5, 3e-6) = 1e-5: the bound becomes -1e-5 and x lies
// inside it. Violations of at most t are left alone.
void qpsplx_shift_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr || gate_closed(rec, mode)) return;
  const double t = v.st->step_tol;
  for (int32_t p = 0; p < v.R; ++p) {
    const int32_t var = v.head[p];
    if (var < 0 || var >= v.P) continue;
    const double x = v.xb[p], l = v.lo[p], h = v.up[p];
    const bool below = l > -kInf && l - t > x, above = h < kInf && x > h + t;
    if (!below && !above) continue;
    const double dist = x < l ? l - x : x - h;
    double s = std::max(10 * t, dist);
    if (mode == 1) s *= 1.0 + 0.2 * util_rand_uniform(env);
    // A counted shift never exceeds 1000; such a variable simply stays infeasible.
    if (mode == 2 && s > 1000.0) continue;
    // The limit is held twice, by basis position in lo and up and by variable in wlb and wub; both
    // copies must move by the same amount.
    if (l > x) {
      v.lo[p] -= s;
      v.st->wlb[var] -= s;
    } else {
      v.up[p] += s;
      v.st->wub[var] += s;
    }
    // qpsplx_restore_bounds gives kind 2 to variables whose working bounds nearly coincide; the
    // shift has just opened that gap, so the kind is reset.
    v.set_kind(var, 0);
    if (mode == 2) rec->shifts += 1;
  }
  detclock_charge(v.clock, 3 * uint64_t(v.R));
}

void qpsplx_shift_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr || gate_closed(rec, mode)) return;
  const double t = v.st->step_tol;
  for (int32_t p = 0; p < v.R; ++p) {
    const int32_t var = v.head[p];
    if (var < v.K || var >= v.K + v.P) continue;
    const int32_t j = var - v.K;
    const double x = v.xb[p];
    const int32_t sj = v.stat[j];
    // The same sign conditions as in qpsplx_feasible; status 3 wants a reduced cost of zero from
    // either side.
    const bool infeasible = (sj == 0 && x < -t) || (sj == 2 && x > t) || (sj == 3 && std::fabs(x) > t);
    if (!infeasible) continue;
    double r = std::max(10 * t, std::fabs(x));
    if (mode == 1) r *= 1.0 + 0.2 * util_rand_uniform(env);
    if (mode == 2 && r > 1000.0) continue;
    double &rhs = v.st->wrhs[v.m + j];
    bool changed = true;
    if (sj == 3) {
      rhs -= x;
      v.xb[p] = 0.0;
    } else if (x < v.lo[p]) {
      // The smaller of the distance and r is used, so the value never passes its limit. With x =
      // -3e-6, lo = 0 and t = 1e-6, r is 1e-5 but delta is 3e-6, and the value lands on 0.
      const double delta = std::min(v.lo[p] - x, r);
      rhs += delta;
      v.xb[p] += delta;
      v.correct(-0.5 * v.st->wlb[j] * delta);
    } else if (x > v.up[p]) {
      const double delta = std::min(x - v.up[p], r);
      rhs -= delta;
      v.xb[p] -= delta;
      v.correct(0.5 * v.st->wub[j] * delta);
    } else if (x == 0.0) {
      changed = false;
    } else {
      // The sign is wrong but the position limits still admit the value, so the cost absorbs all
      // of it.
      rhs -= x;
      v.xb[p] = 0.0;
    }
    if (changed && mode == 2) rec->shifts += 1;
  }
  detclock_charge(v.clock, 3 * uint64_t(v.R));
}

void qpsplx_restore_bounds(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr) return;
  if (mode == 2) full_removal_start(rec, env, kkt, v.st);
  QpSimplexState *st = v.st;
  for (int32_t j = 0; j < v.P; ++j) {
    const int32_t s = v.stat[j];
    // A nonbasic variable gets back only the bound it is not sitting at; a basic one gets both.
    if (s == 1 || s == 2) st->wlb[j] = v.d->lb[j];
    if (s == 0 || s == 1) st->wub[j] = v.d->ub[j];
    if (st->wub[j] - st->wlb[j] < 1e-10) v.set_kind(j, 2);
  }
  // A nonbasic variable still at a moved bound keeps it (the basic values
  // were computed with it); pricing brings it back through the stack.
  auto moved = [&](int32_t j) {
    return (v.stat[j] == 0 && st->wlb[j] < v.d->lb[j] - 1e-13) || (v.stat[j] == 2 && st->wub[j] > v.d->ub[j] + 1e-13);
  };
  int32_t first = -1;
  for (int32_t j = 0; j < v.P && first < 0; ++j)
    if (moved(j)) first = j;
  if (first >= 0) {
    std::fill(st->bound_mark, st->bound_mark + v.P, uint8_t(0));
    for (int32_t j = first; j < v.P; ++j)
      if (moved(j)) st->bound_mark[j] = 1;
    int32_t count = 0;
    for (int32_t p = 0; p < v.R; ++p) {
      const int32_t var = v.head[p];
      // The stack holds basis positions of the reduced costs paired with the marked variables. The
      // open pair is left out.
      if (var >= v.K && var < v.K + v.P && st->bound_mark[var - v.K] != 0 && var - v.K != st->open_pair)
        st->stack[count++] = p;
    }
    // While this count is positive, qpsplx_feasible reports the point infeasible for methods other
    // than 2.
    st->bound_count = count;
  }
  rec->shift_limit = kNoLimit;
  // Mode 1 leaves state and shifts for a later full removal. Neither mode resets starts or size,
  // so the next counted perturbation continues the shrinking sequence.
  if (mode == 2) {
    rec->state = 0;
    rec->shifts = 0;
  }
  detclock_charge(v.clock, 3 * uint64_t(v.P) + uint64_t(v.R));
}

void qpsplx_restore_costs(PerturbState *rec, ZLVENV *env, ZLVLP *kkt, int32_t mode) {
  const View v(env, kkt);
  if (!v.ok || rec == nullptr) return;
  if (mode == 2) full_removal_start(rec, env, kkt, v.st);
  QpSimplexState *st = v.st;
  const double *rhs = v.d->rhs;
  for (int32_t p = 0; p < v.R; ++p) {
    const int32_t var = v.head[p];
    if (var < v.K || var >= v.K + v.P) continue;
    const int32_t r = v.m + var - v.K;
    // The basic reduced cost follows its right-hand side: a working value 4e-7 above the original
    // gives delta = -4e-7, added to xb as well.
    const double delta = rhs[r] - st->wrhs[r];
    if (std::fabs(delta) > 1e-13) {
      st->wrhs[r] = rhs[r];
      v.xb[p] += delta;
    }
  }
  // Nonbasic reduced costs: their moved costs go back with an open pair;
  // otherwise pricing restores them through the stack.
  if (st->open_pair >= 0) {
    for (int32_t var = v.K; var < v.K + v.P; ++var)
      if (v.stat[var] != 1) st->wrhs[v.m + var - v.K] = rhs[v.m + var - v.K];
  } else {
    bool any = false;
    for (int32_t var = v.K; var < v.K + v.P && !any; ++var)
      if (v.stat[var] != 1 && std::fabs(st->wrhs[v.m + var - v.K] - rhs[v.m + var - v.K]) > 1e-13) any = true;
    if (any) {
      std::fill(st->cost_mark, st->cost_mark + v.P, uint8_t(0));
      for (int32_t j = 0; j < v.P; ++j)
        if (v.stat[v.K + j] != 1 && std::fabs(st->wrhs[v.m + j] - rhs[v.m + j]) > 1e-13) st->cost_mark[j] = 1;
      int32_t count = 0;
      // Mirror image of the bound case: here the stacked positions are those of basic primal
      // variables whose nonbasic reduced cost still has a moved cost.
      for (int32_t p = 0; p < v.R; ++p)
        if (v.head[p] >= 0 && v.head[p] < v.P && st->cost_mark[v.head[p]] != 0) st->stack[count++] = p;
      // A positive count makes qpsplx_feasible fail for method 2, and qpsplx_objective uses the
      // stacked entries to account for the costs not yet restored.
      st->cost_count = count;
    }
  }
  // The offset returns to its saved value in one step instead of undoing the corrections one by
  // one.
  if (v.w != nullptr) v.w->obj_offset = rec->saved_offset;
  rec->shift_limit = kNoLimit;
  if (mode == 2) {
    rec->state = 0;
    rec->shifts = 0;
  }
  detclock_charge(v.clock, 3 * uint64_t(v.P) + uint64_t(v.R));
}

void qpsplx_remove_perturbations(ZLVENV *env, ZLVLP *kkt) {
  const View v(env, kkt);
  if (!v.ok) return;
  PerturbState *rec = &v.st->perturb;
  double ulim = 1e75, llim = -1e75;
  zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &ulim);
  zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &llim);
  const bool maximise = v.d->objsen < 0;
  // The second call uses mode 2 because the first must leave state and shifts intact for
  // full_removal_start to read. The side restored last is also the one whose count this method's
  // feasibility test reads; both routines fill the same stack from index 0.
  if (v.sol->method == 2) {
    qpsplx_restore_bounds(rec, env, kkt, 1);
    qpsplx_restore_costs(rec, env, kkt, 2);
    // The limit is negated when maximising: an objective lower limit of 5 is stored as -5.
    if (v.w != nullptr) v.w->obj_limit = maximise ? -llim : ulim;
  } else {
    qpsplx_restore_costs(rec, env, kkt, 1);
    qpsplx_restore_bounds(rec, env, kkt, 2);
    if (v.w != nullptr) v.w->obj_limit = maximise ? -ulim : llim;
  }
  // Tested after the removals, since full_removal_start may just have tightened the reference
  // tolerance.
  if (v.st->step_tol_ref < 1e-9) simputil_loosen_tol(&v.st->feas_tol);
}
