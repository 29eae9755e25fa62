// Main loop of the QP simplex on the KKT problem of a QP.
//
// The KKT problem (qppreso_kkt) is an LP whose basis is kept complementary:
// for every primal variable j (a column or a row logical) exactly one of j
// and its reduced cost K + j is basic, except for one open pair while a
// restoring sequence of pivots is under way, and the row duals are always
// basic. The method decides which side stays feasible in the second phase:
// the primal QP simplex keeps the basic primal variables within their
// bounds and drives the basic reduced costs to their signs, the dual QP
// simplex the reverse; the first phase reaches a feasible basis of that
// side with random shifts of the other side (qpsplx_phase_test).
//
// A run: the KKT problem is scaled, the fixed primal columns are taken out
// (their values moved into the right-hand side, their objective constant
// into the objective correction), a starting basis is built (the
// crossover of a barrier point the QP holds without a basis, or
// qpsplx_start_basis: the KKT problem's own, the "qstart" LP,
// the QP's, the KKT basis record, or the crash), and the iterations price (qpsplx_price) and pivot (qpsplx_pivot) under
// the progress monitor until the status is decided; perturbations taken
// back, loosened tolerances and dropped variables resume the iterations.
// An optimum that is not optimal unscaled is solved once more unscaled.
//
// The fixed-column elimination and the solution transfer are kept here;
// the starting basis, the iteration log, the iteration steps, the phase
// test and recomputation, perturbations and shifts, the progress monitor,
// pricing, the ratio test, the basis change and the refactorisation with
// recovery are their own modules (qpsplx_start, qpsutil_log,
// qpsplx_step, qpsutil_*, qpsplx_price, qpsplx_ratio).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qpcross.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/simtol.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/superbas.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;

bool finite(double b) { return std::fabs(b) < kInf; }

}  // namespace

// Scratch and settings of one run.
struct QpsEngine {
  ZLVENV *env = nullptr;
  ZLVLP *qp = nullptr;
  ZLVLP *kkt = nullptr;
  LpData *kd = nullptr;
  QpSimplexState *st = nullptr;
  SolutionRecord *sol = nullptr;
  DetClock *clock = nullptr;
  int32_t n = 0, m = 0, P = 0, K = 0, W = 0, R = 0;
  int32_t method = 1;
  int32_t *stat = nullptr;
  int32_t *head = nullptr;
  double *xb = nullptr;
  double *full = nullptr;    // [W] values of all KKT variables
  int64_t itlim = 0;
  int32_t display = 1;
  int64_t last_refactor_print = 0;  // the log: refactorisations at the last summary line
  int32_t last_phase = 0;
  bool phase_remembered = false;
  int64_t refactors = 0;
  double objlimit = kNone;  // in the minimisation sense; kNone: none
  TimerRecord *timer = nullptr;
  LegacyCallbackFunc callback = nullptr;
  void *callback_handle = nullptr;
  // The fixed primal columns of the simplex work record's elimination are
  // out of the KKT data (bounds [0, 0], values in the right-hand side)
  // until eliminate_undo puts them back.
  bool eliminated = false;
  // Iteration count at which the inner loop first finished (-1 until then),
  // kept across the passes for the post-run tolerance adjustment.
  int64_t *first_pass = nullptr;
};

namespace {

Allocator *alloc_of(QpsEngine &e) { return e.env->allocator; }

void engine_free(QpsEngine &e) { zlvsys_free(alloc_of(e), &e.full); }

// A recorded elimination is taken again only while it lists exactly the
// primal columns flagged fixed now, with their current bounds: bounds
// changed since (a branching bound, another scaling) give a new list.
// Taking the old list whatever the bounds would fix a column at a value it
// no longer has and put the stale bounds back onto the problem.
bool list_matches(const SimplexFixedElim &x, const int32_t *mark, const LpData *d, int32_t P) {
  int32_t k = 0;
  for (int32_t j = 0; j < P; ++j) {
    if (mark[j] != 2) continue;
    if (k >= x.count || x.cols[k] != j || x.lb[k] != d->lb[j] || x.ub[k] != d->ub[j]) return false;
    ++k;
  }
  return k == x.count;
}

// Takes the fixed primal columns (flagged 2 by the bounds check, counted
// in the simplex work record) out of the pass: each gets the bounds
// [0, 0] and its value at its lower bound moves into the right-hand side
// of its rows (the constraint rows and the stationarity rows of its Q
// entries), its objective constant into the work record's objective
// correction. The list, the saved bounds and the saved right-hand side
// are the work record's; eliminate_undo gives the KKT data back before
// the pass hands anything out or rescales. 0 or 1001.
int eliminate_fixed(QpsEngine &e) {
  LpData *d = e.kd;
  SimplexWork *w = e.kkt->simplex;
  SimplexFixedElim &x = w->fixed_elim;
  const int32_t *mark = w->icol;
  const int64_t count = w->counter[kWorkFixedCols];
  uint64_t work = uint64_t(e.P);
  if (count <= 0) {
    // Nothing to take out: the elimination is recorded empty.
    x.recorded = 1;
    x.count = 0;
    detclock_charge(e.clock, work);
    return 0;
  }
  const bool recorded = x.recorded != 0 && x.cols != nullptr && x.lb != nullptr && x.ub != nullptr &&
                        x.rhs != nullptr && x.rows == e.R;
  const bool keep = recorded && list_matches(x, mark, d, e.P);
  if (recorded) work += uint64_t(e.P);
  if (!keep && (x.cols == nullptr || x.rows != e.R || x.capacity < count || x.capacity > count + 200)) {
    // Room for the count and 100 more (the count itself past the int32 range).
    const int64_t cap = count + 100 <= INT32_MAX ? count + 100 : count;
    Allocator *a = alloc_of(e);
    load_free_fixed_elim(e.env, &x);
    x.cols = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(cap)));
    x.lb = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(cap)));
    x.ub = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(cap)));
    x.rhs = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(std::max(e.R, 1))));
    if (x.cols == nullptr || x.lb == nullptr || x.ub == nullptr || x.rhs == nullptr) {
      load_free_fixed_elim(e.env, &x);
      x.recorded = 0;
      return 1001;
    }
    x.capacity = int32_t(cap);
    x.rows = e.R;
  }
  if (!keep) {
    x.count = 0;
    for (int32_t j = 0; j < e.P && x.count < x.capacity; ++j) {
      if (mark[j] != 2) continue;
      x.cols[x.count] = j;
      x.lb[x.count] = d->lb[j];
      x.ub[x.count] = d->ub[j];
      ++x.count;
    }
  }
  std::memcpy(x.rhs, d->rhs, sizeof(double) * size_t(e.R));
  double constant = 0.0;  // objective constant of the fixed columns, KKT units
  for (int32_t k = 0; k < x.count; ++k) {
    const int32_t j = x.cols[k];
    const double lb = x.lb[k];
    d->lb[j] = 0.0;
    d->ub[j] = 0.0;
    if (lb != 0.0) {
      // The objective constant of the column at its value: its own Q term,
      // its Q terms with the fixed columns after it, and its cost.
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) {
        const int32_t r = d->matind[t];
        d->rhs[r] -= d->matval[t] * lb;
        const int32_t i = r - e.m;
        if (i == j)
          constant -= d->matval[t] * lb * lb / 2;
        else if (i > j && i < e.n && mark[i] == 2)
          constant -= d->matval[t] * lb * d->lb[i];
      }
      if (j < e.n) constant += lb * x.rhs[e.m + j];
    }
    work += uint64_t(d->matcnt[j]);
  }
  w->obj_offset += double(d->objsen) * constant;
  x.recorded = 1;
  e.eliminated = true;
  detclock_charge(e.clock, work + uint64_t(e.R));
  return 0;
}

// Puts the fixed columns back: bounds and right-hand side (and the working
// copies, keeping any shift made during the pass), the fixed flag, and the
// lower bound onto the basic value of a basic fixed column. The list stays
// recorded in the simplex work record for the next pass.
void eliminate_undo(QpsEngine &e) {
  if (!e.eliminated) return;
  e.eliminated = false;
  SimplexWork *w = e.kkt->simplex;
  if (w == nullptr) return;
  const SimplexFixedElim &x = w->fixed_elim;
  if (x.cols == nullptr || x.lb == nullptr || x.ub == nullptr || x.rhs == nullptr) return;
  LpData *d = e.kd;
  const int32_t *pos = build_position_map(e.kkt);
  for (int32_t r = 0; r < e.R; ++r) {
    e.st->wrhs[r] += x.rhs[r] - d->rhs[r];
    d->rhs[r] = x.rhs[r];
  }
  for (int32_t k = 0; k < x.count; ++k) {
    const int32_t j = x.cols[k];
    d->lb[j] = x.lb[k];
    d->ub[j] = x.ub[k];
    e.st->wlb[j] += x.lb[k];
    e.st->wub[j] += x.lb[k];
    if (w->icol != nullptr) w->icol[j] = 2;
    if (e.stat[j] == 1 && pos != nullptr && pos[j] >= 0) e.xb[pos[j]] += x.lb[k];
  }
  detclock_charge(e.clock, uint64_t(e.R) + 2 * uint64_t(x.count));
}

int engine_alloc(QpsEngine &e) {
  e.full = static_cast<double *>(zlvsys_calloc(alloc_of(e), size_t(std::max(e.W, 1)), sizeof(double)));
  return e.full == nullptr ? 1001 : 0;
}

bool is_primal(const QpsEngine &e, int32_t v) { return v >= 0 && v < e.P; }

// Value of a nonbasic KKT variable.
double nonbasic_value(const QpsEngine &e, int32_t v) {
  if (!is_primal(e, v)) return 0.0;
  switch (e.stat[v]) {
    case 0: return finite(e.st->wlb[v]) ? e.st->wlb[v] : 0.0;
    case 2: return finite(e.st->wub[v]) ? e.st->wub[v] : 0.0;
    default: return 0.0;
  }
}


// Refactorisation asked for by the factor update.

double objective_of(QpsEngine &e);

// ---- Pricing ----------------------------------------------------------------------------

// ---- Heap pricing ---------------------------------------------------------------------
// Keys over the primal variables, negative for a candidate (minus its
// violation): in the primal pass the sign violation of a basic reduced
// cost, in the dual pass the bound violation of a basic primal variable.
// The candidate heap keeps them and is refreshed for the variables a step
// touched; a full rebuild follows every refactorisation. A pick the heap
// gives is checked against the current values, and an empty heap is
// confirmed by a full scan before a pass ends.

// ---- Shifts -------------------------------------------------------------------------------

// ---- One step ----------------------------------------------------------------------------

struct StepResult {
  int32_t kind = 0;  // 0 pivot on a blocking variable, 1 target left, 2 flip, 3 no block
  int32_t leave_pos = -1;
  int32_t leave_var = -1;
};

// ---- Logging ------------------------------------------------------------------------------

// The iteration line after an accepted iteration: the detailed line at
// display 2, the summary line at display 1 when the factor was refreshed
// since the last line or the phase changed since the previous iteration.
void log_line(QpsEngine &e) {
  const int32_t phase = e.st->phase;
  if (e.display >= 2) {
    qpsutil_log_detail(e.env, e.kkt);
  } else if (e.display == 1 && (e.refactors > e.last_refactor_print || phase != e.last_phase)) {
    e.last_refactor_print = e.refactors;
    qpsutil_log_summary(e.env, e.kkt);
  }
  e.last_phase = phase;
}

// ---- A pass ------------------------------------------------------------------------------

// The progress callback of the environment under the callback lock (the
// solution record holds the current objective); its answer.
int progress_callback(QpsEngine &e) {
  if (e.callback == nullptr) return 0;
  CallbackLock lock{};
  // Callback queries name the user's problem, not the internal KKT problem.
  if (e.kkt->qpsimplex != nullptr) e.kkt->qpsimplex->owner = e.qp;
  callback_lock(&lock, e.env);
  const int answer = e.callback(e.env, e.kkt, 9, e.callback_handle);
  callback_unlock(&lock);
  return answer;
}

}  // namespace

namespace {

// Values of every KKT variable into e.full.
void fill_values(QpsEngine &e) {
  for (int32_t v = 0; v < e.W; ++v) e.full[v] = e.stat[v] == 1 ? 0.0 : nonbasic_value(e, v);
  for (int32_t p = 0; p < e.R; ++p)
    if (e.head[p] >= 0 && e.head[p] < e.W) e.full[e.head[p]] = e.xb[p];
  if (e.eliminated) {
    const SimplexFixedElim &x = e.kkt->simplex->fixed_elim;
    for (int32_t k = 0; k < x.count; ++k) e.full[x.cols[k]] += x.lb[k];
  }
  // A scaled variable is its factor times the user's value.
  if (const double *c = ouris_is_scaled(e.kkt) ? e.kd->act_colscale : nullptr)
    for (int32_t v = 0; v < e.W; ++v) e.full[v] /= c[v];
  detclock_charge(e.clock, 2 * uint64_t(e.W) + uint64_t(e.R));
}

double objective_of(QpsEngine &e) {
  fill_values(e);
  const LpData *d = e.qp->lpdata;
  double obj = d->objoffset;
  for (int32_t j = 0; j < e.n; ++j) obj += d->obj[j] * e.full[j];
  obj += qp_xqx(e.qp, e.full, e.clock);
  detclock_charge(e.clock, uint64_t(e.n));
  return obj;
}

// Gives the QP's solution record one zeroed block for x, slacks, row duals
// and reduced costs (columns sized to the room or the working columns).
bool attach_value_block(ZLVENV *env, ZLVLP *qp) {
  SolutionRecord *sol = qp->solution;
  const LpData *d = qp->lpdata;
  const int64_t xn = std::max<int64_t>({int64_t(d->colcap), int64_t(d->wcols), 1});
  const int64_t rm = std::max<int64_t>(d->rows, 1);
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, sizeof(double), xn, sizeof(double), rm, sizeof(double), rm,
                       sizeof(double), xn))
    return false;
  zlvsys_free(env->allocator, &sol->owned);
  auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, 1, total));
  if (block == nullptr) return false;
  sol->owned = block;
  sol->x = block;
  sol->slack = block + xn;
  sol->drow[0] = block + xn + rm;
  sol->dcol = block + xn + 2 * rm;
  return true;
}

// Stores the KKT solution on the QP: x, slacks, row duals and reduced
// costs in the solution record's internal (minimisation) form, then the
// basis (closing an open pair).
int transfer_steps(QpsEngine &e, int32_t method) {
  fill_values(e);
  ZLVLP *qp = e.qp;
  load_prepare_for_change(e.env, qp);
  int st = load_set_solution(e.env, qp, 4);
  if (st != 0) return st;
  SolutionRecord *sol = qp->solution;
  const LpData *d = qp->lpdata;
  if (!attach_value_block(e.env, qp)) return 1001;
  for (int32_t j = 0; j < e.n; ++j) {
    sol->x[j] = e.full[j];
    sol->dcol[j] = e.full[e.K + j];
  }
  for (int32_t i = 0; i < e.m; ++i) {
    sol->slack[i] = e.full[e.n + i];
    sol->drow[0][i] = e.full[e.P + i];
  }
  // A ranged row's slack is the value of its range column.
  for (int32_t j = d->cols; j < d->wcols; ++j) {
    if (d->matcnt[j] <= 0) continue;
    const int32_t r = d->matind[d->matbeg[j]];
    if (r < 0 || r >= e.m) continue;
    sol->x[j] = e.full[e.n + r];
    sol->slack[r] = 0.0;
  }
  sol->method = method;
  sol->pfeas = e.kkt->solution->pfeas;
  sol->dfeas = e.kkt->solution->dfeas;
  for (int k = 0; k < 3; ++k) sol->lscalar[k] = e.kkt->solution->lscalar[k];
  sol->minus_one = e.kkt->solution->minus_one;
  // The objective is that of the point just stored, not the pass's running
  // value: after the early stop at the objective limit that value is the
  // predicted objective of a step not taken.
  sol->dscalar[0] = objective_of(e);
  load_mark_solution_valid(qp);
  detclock_charge(e.clock, 2 * uint64_t(e.n) + 2 * uint64_t(e.m));
  st = qpsplx_copy_basis(e.env, qp, e.st != nullptr && e.st->open_pair >= 0 ? 1 : 0);
  // Hidden parameter 1085 at 2 keeps the primal values with the basis;
  // stored after the copy, which drops the record's value arrays.
  if (st == 0 && zlvparams_int_or(e.env, 1085, 0) == 2) {
    BasisRecord *b = qp->basis;
    Allocator *a = e.env->allocator;
    if (b->x == nullptr) b->x = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(d->colcap, 1)), sizeof(double)));
    if (b->rowval == nullptr)
      b->rowval = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(d->rowcap, 1)), sizeof(double)));
    if (b->x == nullptr || b->rowval == nullptr) return 1001;
    for (int32_t j = 0; j < e.n; ++j) b->x[j] = e.full[j];
    for (int32_t i = 0; i < e.m; ++i) b->rowval[i] = e.full[e.n + i];
  }
  return st;
}

// The transfer; a failed one leaves no solution on either problem.
int transfer(QpsEngine &e, int32_t method) {
  const int st = transfer_steps(e, method);
  if (st != 0) {
    e.kkt->solstat = 0;
    load_clear_solution_valid(e.kkt);
    load_clear_solution_valid(e.qp);
    for (ZLVLP *p : {e.kkt, e.qp})
      if (p->solution != nullptr) p->solution->pfeas = p->solution->dfeas = 0;
  }
  return st;
}

// The solution after a crossover that a limit or a termination request
// stopped: the barrier point held with the QP's basis record stays its
// solution (x, slacks, duals, reduced costs and its objective), with both
// feasibility flags 0. Nothing is stored without the point's values.
int transfer_stopped(QpsEngine &e) {
  ZLVLP *qp = e.qp;
  load_prepare_for_change(e.env, qp);
  const BasisRecord *b = qp->basis;
  if (b == nullptr || b->x == nullptr || b->rowval == nullptr || b->dj == nullptr || b->pi == nullptr) return 0;
  load_free_solution_arrays(e.env, qp);
  lu_discard_any(e.env, e.kkt);
  int st = load_set_solution(e.env, qp, 4);
  if (st != 0) return st;
  SolutionRecord *sol = qp->solution;
  const LpData *d = qp->lpdata;
  if (!attach_value_block(e.env, qp)) {
    e.kkt->solstat = 0;
    load_clear_solution_valid(e.kkt);
    sol->pfeas = sol->dfeas = 0;
    return 1001;
  }
  std::memcpy(sol->x, b->x, sizeof(double) * size_t(e.n));
  std::memcpy(sol->dcol, b->dj, sizeof(double) * size_t(e.n));
  std::memcpy(sol->slack, b->rowval, sizeof(double) * size_t(e.m));
  std::memcpy(sol->drow[0], b->pi, sizeof(double) * size_t(e.m));
  // A range column takes the slack of its row; a fixed column its bound.
  for (int32_t j = d->cols; j < d->wcols; ++j) {
    if (d->matcnt[j] <= 0) continue;
    const int32_t r = d->matind[d->matbeg[j]];
    if (r >= 0 && r < e.m) sol->x[j] = b->rowval[r];
  }
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (std::fabs(d->ub[j] - d->lb[j]) >= 1e-10) continue;
    sol->x[j] = d->lb[j];
    if (j >= d->cols && d->matcnt[j] > 0) {
      const int32_t r = d->matind[d->matbeg[j]];
      if (r >= 0 && r < e.m) sol->slack[r] = d->lb[j];
    }
  }
  double obj = d->objoffset + qp_xqx(qp, sol->x, e.clock);
  for (int32_t j = 0; j < e.n; ++j) obj += d->obj[j] * sol->x[j];
  sol->dscalar[0] = obj;
  sol->method = 4;
  for (int k = 0; k < 3; ++k) sol->lscalar[k] = e.kkt->solution != nullptr ? e.kkt->solution->lscalar[k] : 0;
  sol->pfeas = sol->dfeas = 0;
  load_mark_solution_valid(qp);
  detclock_charge(e.clock, 3 * uint64_t(d->wcols) + 2 * uint64_t(e.m));
  return 0;
}

}  // namespace

namespace {

int dropped_check(QpsEngine &e, int32_t *attempts) {
  return qpsplx_check_dropped(e.env, e.kkt, e.display, attempts);
}

// The iterations of one pass on the prepared KKT problem: recomputation,
// pricing and pivots, the objective limit, the progress monitor and the
// log, then the exits that resume the run (perturbations taken back,
// tolerances tightened, dropped variables reincluded). The KKT status is
// set; 0, 1256 or an error.
bool stop_code(int st) { return st == 10 || st == 11 || st == 13 || st == 25; }

// Tolerance tightenings and re-inclusion attempts of the run: they carry
// over from pass to pass, but for the unscaled re-solve, which counts from
// 0 and hands the scaled counts back when it returns to the scaling.
struct LoopCounts {
  int32_t tightenings = 0, attempts = 0;
};

int iterate_run(QpsEngine &e, int32_t aborted, int32_t p1137, LoopCounts &counts) {
  ZLVENV *env = e.env;
  ZLVLP *kkt = e.kkt;
  QpSimplexState *s = e.st;
  SolutionRecord *sol = e.sol;
  SimplexWork *w = kkt->simplex;
  const double sense = double(e.kd->objsen);
  double eprhs = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  int32_t resumptions = 0;
  int32_t &tightenings = counts.tightenings, &attempts = counts.attempts;
  for (;;) {
    int st = qpsplx_recompute(env, kkt);
    int result = 0;
    if (stop_code(st)) {
      // The factorisation polls the limits: a stop there is the run's.
      result = st;
      st = 0;
    }
    if (st != 0) return st;
    if (p1137 == 0) zlvparams_set_int(env, 1137, -1);
    if (!e.phase_remembered) {
      // The log compares each iteration's phase with the previous one's,
      // the first with the phase the run starts in.
      e.last_phase = s->phase;
      e.phase_remembered = true;
    }
    qpsplx_progress_reset(&s->progress, kkt);
    for (; result == 0;) {
      const int cb = progress_callback(e);
      const int t = callback_check_termination(env);
      // An error of the poll (a team stopped) is the run's result.
      if (t != 0 && t != 11 && t != 13 && t != 25) return t;
      if (sol->lscalar[QUERY_CNT_SIMPLEX] >= e.itlim || aborted != 0 || cb != 0 || t != 0) {
        if (!(zlvparams_int_or(env, 1017, 0) != 0 && qpsutil_tolerances_at_default(env, kkt) != 0) &&
            kkt->factor->updates > 0) {
          st = qpsutil_refactor(env, kkt);
          if (st != 0 && !stop_code(st)) return st;
        }
        result = cb != 0 ? 13 : sol->lscalar[QUERY_CNT_SIMPLEX] >= e.itlim ? 10 : t != 0 ? t : 13;
        break;
      }
      int32_t entering = -1;
      st = qpsplx_price(env, kkt, &entering);
      detclock_charge(e.clock, 16);
      while (st == 0 && kkt->solstat == 0 && entering >= 0) {
        st = qpsplx_pivot(env, kkt, entering);
        if (st != 9003) break;
        st = qpsplx_price(env, kkt, &entering);
        detclock_charge(e.clock, 16);
      }
      if (stop_code(st)) {
        result = st;
        break;
      }
      if (st != 0) return st;
      // The objective limit, on the method's own side.
      if (e.objlimit < kNone && kkt->solstat == 0 && s->phase == 2 && s->open_pair < 0) {
        auto beyond = [&]() {
          const double v = sense * sol->dscalar[0];
          return e.method == 2 ? v > e.objlimit : (s->cost_count == 0 && e.objlimit > v);
        };
        if (beyond()) {
          bool stop = zlvparams_int_or(env, 1017, 0) > 0 && qpsutil_tolerances_at_default(env, kkt) != 0;
          if (!stop) {
            if (kkt->factor->updates > 0) {
              st = qpsutil_refactor(env, kkt);
              if (stop_code(st)) {
                result = st;
                break;
              }
              if (st != 0) return st;
            }
            sol->dscalar[0] = qpsplx_objective(kkt, e.clock);
            stop = s->phase == 2 && beyond();
          }
          if (stop) {
            kkt->solstat = 12;
            qpsplx_set_feasibility(sol, 1, 0);
          }
        }
      }
      if (kkt->solstat != 0) break;
      if (e.display != 0 && e.timer != nullptr && env_results_channel(env) != nullptr &&
          zeit_ticks_interval_passed(env, e.timer, -1.0))
        zeit_print_elapsed(env, env_results_channel(env), "Elapsed time = ", e.timer,
                           sol->lscalar[QUERY_CNT_SIMPLEX], "iterations");
      st = qpsplx_progress_step(&s->progress, env, kkt);
      if (stop_code(st)) {
        result = st;
        break;
      }
      if (st != 0) return st;
      sol->lscalar[QUERY_CNT_SIMPLEX] += 1;
      if (s->phase == 1) sol->lscalar[QUERY_CNT_PHASE1] += 1;
      e.refactors = w->refactor_count;
      log_line(e);
    }
    simplex_first_pass_mark(e.first_pass, sol->lscalar[QUERY_CNT_SIMPLEX]);
    if (stop_code(result)) {
      // A stop is a status like any other from here on: perturbations or
      // shifts taken back resume the iterations, which recompute the basis
      // on the true data and meet the limit again.
      kkt->solstat = result;
      const int32_t f = s->phase == 2 ? 1 : 0;
      qpsplx_set_feasibility(sol, f, 0);
      if (s->phase != 2) sol->pfeas = sol->dfeas = 0;
    }
    if (qpsplx_resume_unperturbed(env, kkt, 0) != 0) {
      // Shifting stops once more than 100 resumptions were made.
      if (resumptions > 100) s->perturb.shifting = 0;
      ++resumptions;
      continue;
    }
    const int32_t ks = kkt->solstat;
    if ((ks == 1 || ks == 2 || ks == 3) && s->feas_tol > eprhs && tightenings < 2) {
      // The residual rule scaled the working step tolerance up with each
      // loosening; it comes down in the same proportion, or the next
      // loosening scales it past its earlier value and the ratio test
      // accepts ever less stable pivots.
      s->step_tol_ref = std::min(s->step_tol_ref, eprhs);
      s->step_tol = std::min(s->step_tol * (eprhs / s->feas_tol), eprhs);
      s->feas_tol = eprhs;
      kkt->solstat = 0;
      sol->pfeas = sol->dfeas = 0;
      ++tightenings;
      continue;
    }
    if (dropped_check(e, &attempts) != 0) continue;
    return 0;
  }
}

// The iterations of a pass. An error leaves through the same exit as a
// status: the first-pass mark is set, perturbations and shifts are taken
// back (no resumption), and the dropped-variable check, which finds no
// decided status, marks the simplex work of a run that met a singular
// factorisation invalid.
int iterate(QpsEngine &e, int32_t aborted, int32_t p1137, LoopCounts &counts) {
  const int st = iterate_run(e, aborted, p1137, counts);
  if (st != 0) {
    simplex_first_pass_mark(e.first_pass, e.sol->lscalar[QUERY_CNT_SIMPLEX]);
    qpsplx_resume_unperturbed(e.env, e.kkt, st);
    const int32_t ks = e.kkt->solstat;
    int32_t attempts = counts.attempts;
    if (ks != 1 && ks != 2 && ks != 3) (void)dropped_check(e, &attempts);
  }
  return st;
}

}  // namespace

int qpsplx_check_dropped(ZLVENV *env, ZLVLP *kkt, int32_t display, int32_t *attempts) {
  const KktLayout *lay = qppreso_layout(kkt);
  SimplexWork *w = kkt != nullptr ? kkt->simplex : nullptr;
  QpSimplexState *st = kkt != nullptr ? kkt->qpsimplex : nullptr;
  SolutionRecord *sol = kkt != nullptr ? kkt->solution : nullptr;
  // Only after a run that met a singular factorisation: the simplex work
  // record counts them for the whole run, while the state's recovery
  // count restarts at every checkpoint.
  if (lay == nullptr || w == nullptr || w->icol == nullptr || st == nullptr || sol == nullptr ||
      attempts == nullptr || w->repair_count == 0)
    return 0;
  const int32_t s = kkt->solstat;
  if (s != 1 && s != 2 && s != 3) {
    load_invalidate_simplex_work(kkt);
    return 0;
  }
  const LpData *kd = kkt->lpdata;
  const int32_t P = lay->primal, K = lay->rcbase, R = kd->rows, W = kd->wcols;
  const int32_t *head = solution_head(sol);
  const int32_t *stat = solution_colstat(sol);
  const double *xb = solution_basicval(sol);
  if (head == nullptr || stat == nullptr || xb == nullptr) return 0;
  const double tol = st->feas_tol;
  ZLVCHNL *warn = display != 0 ? env_warning_channel(env) : nullptr;
  const bool scaled = ouris_is_scaled(kkt) != 0;
  int64_t cleared = 0, violations = 0;
  char name[256];
  for (int32_t p = 0; p < R; ++p) {
    const int32_t v = head[p];
    const bool primal = v >= 0 && v < P;
    if (!primal && !(v >= K && v < K + P)) continue;
    const int32_t partner = primal ? v + K : v - K;
    if (w->icol[v] != 32 && w->icol[partner] != 32) continue;
    for (int32_t u : {v, partner})
      if (w->icol[u] == 32) {
        w->icol[u] = 0;
        ++cleared;
      }
    double viol = 0.0;
    if (primal) {
      const double x = xb[p];
      if (x > kd->ub[v] + tol) viol = x - kd->ub[v];
      else if (x < kd->lb[v] - tol) viol = kd->lb[v] - x;
    } else {
      const double d = xb[p];
      const int32_t ps = stat[partner];
      if ((ps == 0 || ps == 3) && d < -tol) viol = -d;
      else if ((ps == 2 || ps == 3) && d > tol) viol = -d;
    }
    if (viol == 0.0) continue;
    ++violations;
    if (warn != nullptr) {
      const int32_t named = primal ? v : partner;
      char dflt[16];
      const char *nm = named >= 0 && named < W ? nameset_name_or_default(kd->colnames, 'x', named, dflt) : "";
      std::snprintf(name, sizeof name, "%s", nm);
      const char *fmt = primal ? (scaled ? "Scaled bound violation of dropped variable '%.255s' = %g\n"
                                         : "Bound violation of dropped variable '%.255s' = %g\n")
                               : (scaled ? "Scaled reduced cost of dropped variable '%.255s' = %g\n"
                                         : "Reduced cost of dropped variable '%.255s' = %g\n");
      message_printf(env, warn, fmt, name, viol);
    }
  }
  detclock_charge(detmt_env_clock(env), 4 * uint64_t(R));
  if (cleared == 0 && violations == 0) return 0;
  if (violations > 0 && (cleared == 0 || *attempts > 0)) {
    if (warn != nullptr)
      message_printf(env, warn, "There are %lld violations to optimality.\n", (long long)violations);
    kkt->solstat = 6;
    const int32_t f = st->phase == 2 ? 1 : 0;
    sol->pfeas = sol->dfeas = f;
    return 0;
  }
  if (violations == 0) {
    if (warn != nullptr) message_printf(env, warn, "Dropped variables satisfy KKT conditions.\n");
    return 0;
  }
  *attempts += 1;
  if (warn != nullptr) message_printf(env, warn, "Attempting to reinclude dropped variables.\n");
  kkt->solstat = 0;
  sol->pfeas = sol->dfeas = 0;
  return 1;
}

namespace {

// Whether every column of the QP has both bounds finite: its objective is
// then bounded on the feasible set, and no ray exists.
bool columns_boxed(const ZLVLP *qp, DetClock *clock) {
  const LpData *d = qp->lpdata;
  if (d == nullptr || d->lb == nullptr || d->ub == nullptr) return false;
  int32_t j = 0;
  while (j < d->cols && d->lb[j] > -kInf && d->ub[j] < kInf) ++j;
  detclock_charge(clock, uint64_t(j) + 1);
  return j == d->cols;
}

// The starting basis of a pass from the barrier point held with the QP's
// basis record: the crossover basis (qpbuild_basis_prepared) on the
// prepared pass, and the crossover (qpcross_run) that removes its
// superbasic entries. *stopped when a limit or termination stopped the
// crossover (the KKT status holds the code). No crossover basis, or a
// crossover ending singular, leaves the ordinary start without an
// advanced basis; a memory shortage and the crossover's errors end the
// run.
int crossover_start(QpsEngine &e, int32_t &keep_basis, int32_t network_start, int32_t p1137, QpCrossCounts *cross,
                    bool *crossed, bool *stopped) {
  ZLVENV *env = e.env;
  ZLVLP *qp = e.qp, *kkt = e.kkt;
  const BasisRecord *b = qp->basis;
  int st = qpbuild_basis_prepared(env, qp, kkt, b->x, b->pi, b->dj);
  if (st == 0) {
    if (p1137 == 0) zlvparams_set_int(env, 1137, -1);
    int32_t halted = 0;
    st = qpcross_run(env, kkt, &halted, cross);
    *crossed = true;
    if (st == 0 && halted != 0) {
      *stopped = true;
      return 0;
    }
    if (st != 1256) {
      if (st != 0) return st;
      load_clear_solution_flag2(kkt);
      superbas_list_clear(&e.sol->plist, e.clock);
      // The checkpoint of the singular-basis recovery is the start.
      std::memcpy(e.st->checkpoint, e.stat, sizeof(int32_t) * size_t(e.P));
      e.st->last_drop_iter = e.sol->lscalar[QUERY_CNT_SIMPLEX];
      e.st->drop_var = -1;
      e.st->singular_count = 0;
      return 0;
    }
    // A singular crossover basis (the crossover has warned): the ordinary
    // start.
    kkt->solstat = 0;
  } else {
    if (st == 1001) return st;
    // No crossover basis: the QP's factor and solution go, and the
    // working data come again from the KKT problem.
    lu_free_any(env, qp);
    load_free_solution_arrays(env, qp);
    for (int32_t v = 0; v < e.W; ++v) {
      e.st->wlb[v] = e.kd->lb[v];
      e.st->wub[v] = e.kd->ub[v];
    }
    std::memcpy(e.st->wrhs, e.kd->rhs, sizeof(double) * size_t(e.R));
    kkt->solstat = 0;
  }
  keep_basis = 0;
  superbas_list_clear(&e.sol->plist, e.clock);
  return qpsplx_start_basis(env, qp, kkt, 0, network_start);
}

}  // namespace

int qpsplx_loop(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, int64_t iterations, int64_t phase_one, int64_t third,
                TimerRecord *timer, double *markowitz, int32_t aborted, int32_t method, int32_t network_start,
                int32_t extended) {
  if (!ouris_is_problem(qp) || !ouris_is_problem(kkt) || qppreso_layout(kkt) == nullptr) return 1009;
  const KktLayout *lay = qppreso_layout(kkt);
  uint64_t rng = 0;
  util_rand_get_seed(env, &rng);
  util_rand_reset(env);
  const int32_t p1120 = zlvparams_int_or(env, 1120, 0);
  const int32_t p1137 = zlvparams_int_or(env, 1137, 0);
  zlvparams_set_int(env, 1120, -1);
  if (p1137 == 0) zlvparams_set_int(env, 1137, 1);
  auto put_back = [&]() {
    util_rand_set_seed(env, rng);
    zlvparams_set_int(env, 1120, p1120);
    zlvparams_set_int(env, 1137, p1137);
  };
  int64_t first_pass = -1;
  simplex_tol_record(&first_pass, env, kkt);
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  const int32_t perind = zlvparams_int_or(env, ZLV_PARAM_PERIND, 0);
  int32_t scaind = zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0);
  const int32_t scaind0 = scaind;
  int32_t keep_basis = advind;
  bool unscaled_tried = false, in_unscaled = false;
  double saved_markowitz = 0.0;
  int64_t counters[3] = {iterations, phase_one, third};
  LoopCounts run_counts, saved_counts;
  const int32_t p1017 = zlvparams_int_or(env, 1017, 0);
  double eprhs = 1e-6, epmrk = 0.01;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &epmrk);
  int result = 0;
  // A barrier point held with a QP that has no basis is crossed over to a
  // complementary basis at the start of the first pass, in the pass's
  // units (scaled, the fixed columns out); the QP simplex goes on from the
  // crossover basis. A stopped crossover keeps the barrier point as the
  // solution, and so does a caller aborted before it: with no basis built
  // no iteration could report a point of its own.
  QpCrossCounts cross{};
  bool crossed = false, cross_stopped = false, held_point = false;
  bool barrier = advind != 0 && !ouris_has_basis(qp) && ouris_has_basis_arrays(qp) &&
                 ouris_has_basis_values(qp);
  if (barrier) {
    load_prepare_for_change(env, qp);
    if (aborted != 0) {
      lu_free_any(env, kkt);
      kkt->solstat = 13;
      if (kkt->solution != nullptr) kkt->solution->pfeas = kkt->solution->dfeas = 0;
      cross_stopped = held_point = true;
      barrier = false;
    } else {
      // The KKT problem's own basis and solution are no start for it.
      load_free_basis(env, kkt);
      load_free_solution_arrays(env, kkt);
      kkt->solstat = 0;
    }
  }
  QpsEngine e;
  for (int pass = 0; pass < 3 && !held_point; ++pass) {
    if (e.env != nullptr) engine_free(e);
    e = QpsEngine{};
    e.env = env;
    e.qp = qp;
    e.kkt = kkt;
    e.method = method;
    e.timer = timer != nullptr && zeit_timer_is_valid(timer) ? timer : nullptr;
    e.clock = detmt_env_clock(env);
    e.first_pass = &first_pass;
    // Derived data go; mode -1 (the unscaled re-solve) discards the scale
    // factors.
    freezer_invalidate(env, kkt, 63);
    load_scale(env, kkt, scaind);
    e.kd = kkt->lpdata;
    e.n = lay->n;
    e.m = lay->m;
    e.P = lay->primal;
    e.K = lay->rcbase;
    e.W = e.kd->cols;
    e.R = e.kd->rows;
    if (e.W != e.K + e.P || e.R != e.n + 2 * e.m) {
      put_back();
      return 1009;
    }
    e.itlim = 9223372036800000000LL;
    if (int64_t itl = 0; zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itl) == 0) e.itlim = itl;
    e.display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1);
    callback_getlpcallbackfunc(env, &e.callback, &e.callback_handle);
    {
      double lo = -1e75, up = 1e75;
      zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &lo);
      zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &up);
      const bool max = e.kd->objsen < 0;
      const double lim = method == 1 ? (max ? -up : lo) : (max ? -lo : up);
      if (std::fabs(lim) < 1e75) e.objlimit = lim;
    }
    const double mk = markowitz != nullptr && *markowitz > 0.0 ? *markowitz : 0.01;
    int st = load_set_simplex_data(env, kkt, e.kd->icols, mk);
    if (st == 0) kkt->simplex->qp_candidates = qpsplx_candidate_count(e.R);
    if (st == 0 && (kkt->factor == nullptr || kkt->factor->m != e.R)) {
      lu_free_any(env, kkt);
      st = lu_ensure_factor(env, kkt);
    }
    if (st == 0 && extended != 0 && kkt->factor->extended == 0) st = lu_switch_to_extended(env, kkt);
    if (st == 0) st = load_set_solution(env, kkt, method);
    if (st == 0) st = qpsplx_state_init(env, kkt);
    if (st == 0) st = engine_alloc(e);
    if (st != 0) {
      result = st;
      break;
    }
    SimplexWork *w = kkt->simplex;
    e.sol = kkt->solution;
    e.st = kkt->qpsimplex;
    e.st->markowitz = mk;
    w->iter_limit = e.itlim;
    w->obj_limit = e.objlimit;
    w->rows = e.R;
    w->time_limit = 1e75;
    zlvparams_get_dbl(env, ZLV_PARAM_TILIM, &w->time_limit);
    w->sing_tol = 1e-11;
    zlvparams_get_dbl(env, ZLV_PARAM_SINGTOL, &w->sing_tol);
    {
      // The singularity limit and its size class (below the limit).
      const int32_t singlim = zlvparams_int_or(env, ZLV_PARAM_SINGLIM, 10);
      const int32_t k = e.R < 10 ? 0 : e.R < 100 ? 1 : e.R < 1000 ? 2 : e.R < 10000 ? 3 : 4;
      w->sing_limit = singlim;
      w->repair_passes = singlim == 0 || k < singlim ? k : singlim - 1;
    }
    w->obj_offset = e.kd->objoffset;
    e.stat = e.sol->icol;
    e.head = e.sol->irow;
    e.xb = solution_basicval(e.sol);
    e.sol->lscalar[QUERY_CNT_SIMPLEX] = counters[0];
    e.sol->lscalar[QUERY_CNT_PHASE1] = counters[1];
    e.sol->lscalar[QUERY_CNT_DEGENERATE] = counters[2];
    for (int k = QUERY_CNT_CROSS_PPUSH; k <= QUERY_CNT_CROSS_DEXCH; ++k) e.sol->lscalar[k] = 0;
    SimpBoundsCounts counts{};
    if (simputil_check_bounds(env, kkt, w->icol, &counts) == 9022) {
      result = 9022;
      break;
    }
    // The counts of the check: the refactorisation's cost rule and the
    // pricing candidates' weights read the entry count.
    w->counter[kWorkFixedCols] = counts.fixed_cols;
    w->counter[kWorkFreeCols] = counts.free_cols;
    w->counter[kWorkNonfixedNz] = counts.entries;
    if (const int fx = eliminate_fixed(e); fx != 0) {
      result = fx;
      break;
    }
    e.st->perturb.saved_offset = w->obj_offset;
    for (int32_t v = 0; v < e.W; ++v) {
      e.st->wlb[v] = e.kd->lb[v];
      e.st->wub[v] = e.kd->ub[v];
    }
    std::memcpy(e.st->wrhs, e.kd->rhs, sizeof(double) * size_t(e.R));
    kkt->solstat = 0;
    // Starting basis: the crossover of a barrier point, or the
    // starting-basis routine.
    if (barrier && pass == 0) {
      st = crossover_start(e, keep_basis, network_start, p1137, &cross, &crossed, &cross_stopped);
    } else {
      st = qpsplx_start_basis(env, qp, kkt, keep_basis, network_start);
    }
    // The position map of the solution record, when the start left none.
    if (st == 0 && build_position_map(kkt) == nullptr) st = build_basis_position_map(env, kkt);
    if (st != 0) {
      // The fixed columns go back into the KKT data before the error leaves.
      eliminate_undo(e);
      w->obj_offset = e.kd->objoffset;
      result = st;
      break;
    }
    // Superbasic entries left by a crossover are gone with its start: every
    // nonbasic primal variable sits at a bound.
    superbas_list_clear(&e.sol->plist, e.clock);
    // An aborted caller gets no iteration: the loop stops at its first
    // test with status 13, on the values of the starting basis.
    st = cross_stopped ? 0 : qpsutil_refactor(env, kkt);
    if (stop_code(st)) {
      // The factorisation polls the limits: the half-built factor goes.
      lu_free_any(env, kkt);
      lu_ensure_factor(env, kkt);
      kkt->solstat = st;
      st = 0;
    } else if (st == 0 && perind != 0 && !cross_stopped) {
      st = qpsplx_recompute(env, kkt);
      if (st == 0) {
        if (method == 2)
          qpsplx_perturb_costs(&e.st->perturb, env, kkt, 2);
        else
          qpsplx_perturb_bounds(&e.st->perturb, env, kkt, 2);
      }
    }
    if (cross_stopped) {
      // The status is the stop's, with the flags of the phase reached;
      // perturbations and shifts go, and the pass ends without iterations.
      qpsplx_set_feasibility(e.sol, e.st->phase == 2 ? 1 : 0, 0);
      if (e.st->phase != 2) e.sol->pfeas = e.sol->dfeas = 0;
      qpsplx_resume_unperturbed(env, kkt, 0);
    } else if (st == 0 && kkt->solstat == 0) {
      st = iterate(e, aborted, p1137, run_counts);
    }
    result = st;
    // A basis short of the second phase, or with moved bounds still on the
    // restoration stack, is no start for the next run's simplex work.
    if (e.st->phase != 2 || e.st->bound_count != 0) load_invalidate_simplex_work(kkt);
    if (result == 0 && kkt->solstat == 2 && e.st->phase == 1) {
      kkt->solstat = 3;
      e.sol->pfeas = e.sol->dfeas = 0;
    }
    // The objective of the final basis, unless hidden parameter 1017 at 2
    // or more keeps the iterations' own at default thresholds.
    const bool keep_objective = p1017 >= 2 && e.st->markowitz <= epmrk + 1e-10 && e.st->feas_tol <= eprhs;
    if (result == 0 && !keep_objective)
      e.sol->dscalar[0] = qpsplx_objective(kkt, e.clock);
    if (markowitz != nullptr) *markowitz = e.st->markowitz;
    bool checked_off = false;
    // Only a run without an error marks its solution valid: after an error
    // (a singular basis, a memory shortage) the values are no solution.
    if (result == 0) {
      load_mark_solution_valid(kkt);
      checked_off = qpsutil_check_unscaled_infeas(env, kkt) != 0;
    }
    // The fixed columns' bounds go back onto their basic values whatever
    // the status: a stopped or infeasible run keeps the point it reached,
    // and without its bound a basic fixed column would be reported off its
    // fixed value (and the objective computed from the point with it).
    eliminate_undo(e);
    w->obj_offset = e.kd->objoffset;
    // Restarts: once without scaling for an optimum the final check
    // refused, and back to the scaling after a singular unscaled basis.
    if (result == 0 && checked_off && !unscaled_tried && zlvparams_int_or(env, 1017, 0) == 0 &&
        ouris_is_scaled(kkt) && e.st->open_pair < 0 && qpsplx_copy_basis_only(env, qp) == 0) {
      unscaled_tried = in_unscaled = true;
      saved_markowitz = e.st->markowitz;
      saved_counts = run_counts;
      run_counts = LoopCounts{};
      scaind = -1;
      keep_basis = 1;
      for (int k = 0; k < 3; ++k) counters[k] = e.sol->lscalar[k];
      continue;
    }
    // The unscaled re-solve starts from a scaled optimum; one that ends
    // infeasible, unbounded or non-optimal has broken down (its first phase
    // can drive a badly scaled basis to huge values and false verdicts),
    // and its verdict must not replace the optimum: back to the scaling as
    // after a singular basis, whose pass starts again from the optimal
    // basis copied into the QP before the re-solve.
    const bool broke_down = result == 0 && (kkt->solstat == 2 || kkt->solstat == 3 || kkt->solstat == 6);
    if ((result == 1256 || broke_down) && in_unscaled) {
      in_unscaled = false;
      scaind = scaind0;
      run_counts = saved_counts;
      // The state's tolerances are those of its reset at the pass's start.
      if (markowitz != nullptr) *markowitz = saved_markowitz;
      for (int k = 0; k < 3; ++k) counters[k] = e.sol->lscalar[k];
      continue;
    }
    if (cross_stopped) break;
    if (result == 1256 && barrier && crossed && pass == 0) {
      // A crossover basis the pass finds singular: the ordinary start,
      // without an advanced basis.
      barrier = false;
      keep_basis = 0;
      load_free_basis(env, kkt);
      load_free_solution_arrays(env, kkt);
      kkt->solstat = 0;
      continue;
    }
    break;
  }
  message_flush_channel(env_results_channel(env));
  if (cross_stopped) {
    if (e.env != nullptr) engine_free(e);
    e = QpsEngine{};
    e.env = env;
    e.qp = qp;
    e.kkt = kkt;
    e.n = lay->n;
    e.m = lay->m;
    e.clock = detmt_env_clock(env);
    result = transfer_stopped(e);
    qp->solstat = kkt->solstat;
    simplex_tol_adjust(first_pass, env, kkt);
  } else {
    simplex_tol_adjust(first_pass, env, kkt);
    if (result == 0 && e.sol != nullptr) {
      result = transfer(e, method);
      if (result == 0) qp->solstat = kkt->solstat;
    }
  }
  if (crossed || cross_stopped) {
    // The crossover's pushes and exchanges, which the pass set-up cleared.
    const int64_t moved[4] = {cross.primal_push, cross.primal_exchange, cross.dual_push, cross.dual_exchange};
    for (ZLVLP *p : {qp, kkt})
      if (p->solution != nullptr)
        for (int k = 0; k < 4; ++k) p->solution->lscalar[QUERY_CNT_CROSS_PPUSH + k] = moved[k];
  }
  if (result == 0 && method == 2 && (kkt->solstat == 2 || kkt->solstat == 3)) {
    kkt->solstat = 5 - kkt->solstat;
    qp->solstat = kkt->solstat;
  }
  // An unbounded verdict on a QP whose columns are all bounded cannot
  // hold: the iterations broke down (the dual method's first phase on an
  // ill-conditioned basis took a step that moves only free multipliers
  // for a ray). Such a run is reported as not optimal, never as unbounded.
  if (result == 0 && kkt->solstat == 2 && columns_boxed(qp, detmt_env_clock(env))) {
    kkt->solstat = 6;
    qp->solstat = 6;
  }
  if (result == 9022) {
    kkt->solstat = 3;
    qp->solstat = 3;
    load_clear_solution_valid(kkt);
    load_free_solution_arrays(env, qp);
    result = 0;
  }
  // The KKT problem stays in the scaling of the run, with its basis and
  // factor: later runs start from it and the quality measures read its
  // scaled values.
  engine_free(e);
  put_back();
  return result;
}

int qpsplx_kkt_values(const ZLVLP *kkt, double *values) {
  const KktLayout *lay = kkt != nullptr ? qppreso_layout(kkt) : nullptr;
  if (lay == nullptr || kkt->lpdata == nullptr || values == nullptr) return 1009;
  const SolutionRecord *sol = kkt->solution;
  const LpData *d = kkt->lpdata;
  const int32_t W = d->cols, R = d->rows, P = lay->primal;
  if (sol == nullptr || solution_colstat(sol) == nullptr || solution_head(sol) == nullptr ||
      solution_basicval(sol) == nullptr)
    return 1217;
  const int32_t *stat = solution_colstat(sol), *head = solution_head(sol);
  const double *xb = solution_basicval(sol);
  for (int32_t v = 0; v < W; ++v) {
    double val = 0.0;
    if (v < P && stat[v] == 0 && std::fabs(d->lb[v]) < kInf) val = d->lb[v];
    else if (v < P && stat[v] == 2 && std::fabs(d->ub[v]) < kInf) val = d->ub[v];
    values[v] = val;
  }
  for (int32_t p = 0; p < R; ++p)
    if (head[p] >= 0 && head[p] < W) values[head[p]] = xb[p];
  if (ouris_is_scaled(kkt) && d->act_colscale != nullptr)
    for (int32_t v = 0; v < W; ++v) values[v] /= d->act_colscale[v];
  return 0;
}

int qpsutil_factor_basis(ZLVENV *env, ZLVLP *kkt) {
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  if (lay == nullptr || s == nullptr || sol == nullptr) return 1009;
  const LpData *d = kkt->lpdata;
  const int32_t R = d->rows, P = lay->primal;
  int st = 0;
  if (kkt->factor == nullptr || kkt->factor->m != R) {
    lu_free_any(env, kkt);
    st = lu_ensure_factor(env, kkt);
    if (st != 0) return st;
  }
  double tol = 1e-11;
  zlvparams_get_dbl(env, ZLV_PARAM_SINGTOL, &tol);
  st = factor_factorize(env, kkt, &s->markowitz, 0, nullptr, tol);
  if (st == 9002 && kkt->factor->extended == 0 && zlvparams_int_or(env, 1093, 0) == 0) {
    st = lu_switch_to_extended(env, kkt);
    if (st != 0) return st;
    st = factor_factorize(env, kkt, &s->markowitz, 0, nullptr, tol);
  }
  if (st != 0) return st;
  st = build_basis_position_map(env, kkt);
  if (st != 0) return st;
  const int32_t *stat = sol->icol;
  // Basic values: B x_B = working rhs - N x_N over the nonbasic primal
  // variables at a finite working bound.
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(R, 1))));
  if (r == nullptr) return 1001;
  std::memcpy(r, s->wrhs, sizeof(double) * size_t(R));
  uint64_t work = 0;
  for (int32_t v = 0; v < P; ++v) {
    double val = 0.0;
    if (stat[v] == 0 && std::fabs(s->wlb[v]) < kInf) val = s->wlb[v];
    if (stat[v] == 2 && std::fabs(s->wub[v]) < kInf) val = s->wub[v];
    if (val == 0.0) continue;
    for (int64_t k = d->matbeg[v]; k < d->matbeg[v] + d->matcnt[v]; ++k)
      r[d->matind[k]] -= d->matval[k] * val;
    work += uint64_t(d->matcnt[v]);
  }
  DetClock *clock = detmt_env_clock(env);
  st = qpsplx_solve_basic(env, kkt, r, clock);
  zlvsys_free(env->allocator, &r);
  detclock_charge(clock, work + uint64_t(P));
  return st;
}

int qpsplx_copy_basis(ZLVENV *env, ZLVLP *qp, int32_t mode) {
  if (!ouris_is_problem(qp) || qp->qpdata == nullptr || qp->qpdata->kkt == nullptr) return 1009;
  ZLVLP *kkt = qp->qpdata->kkt;
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->solution == nullptr || kkt->solution->icol == nullptr) return 1009;
  const LpData *d = qp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  if (mode <= 1) {
    if (qp->basis != nullptr) {
      // The basis replaces whatever values the record carried.
      Allocator *a = env->allocator;
      zlvsys_free(a, &qp->basis->x);
      zlvsys_free(a, &qp->basis->rowval);
      zlvsys_free(a, &qp->basis->dj);
      zlvsys_free(a, &qp->basis->pi);
    }
    if (qp->basis == nullptr || qp->basis->cstat == nullptr || qp->basis->rstat == nullptr) {
      int st = load_alloc_basis(env, qp);
      if (st != 0) return st;
      BasisRecord *b = qp->basis;
      b->cstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(std::max(d->colcap, 1)), sizeof(int32_t)));
      b->rstat = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(std::max(d->rowcap, 1)), sizeof(int32_t)));
      if (b->cstat == nullptr || b->rstat == nullptr) {
        load_free_basis(env, qp);
        return 1001;
      }
    }
    const int32_t *s = kkt->solution->icol;
    for (int32_t j = 0; j < lay->n && j < d->cols; ++j) qp->basis->cstat[j] = s[j];
    for (int32_t i = 0; i < lay->m && i < d->rows; ++i) {
      int32_t v = s[lay->n + i];
      if (d->sense[i] == 'E' && v == 2) v = 0;
      qp->basis->rstat[i] = v;
    }
    detclock_charge(clock, uint64_t(lay->n) + uint64_t(lay->m));
    if (mode == 0) return 0;
  }
  // Closing the open pair p: its reduced cost leaves for that of the
  // highest primal variable k with neither member basic. The open-pair
  // field stays for the state reset that follows.
  QpSimplexState *state = kkt->qpsimplex;
  const int32_t p = state != nullptr ? state->open_pair : -1;
  const int32_t P = lay->primal, K = lay->rcbase;
  if (p < 0 || p >= P || kkt->solution->irow == nullptr) return 0;
  if (build_position_map(kkt) == nullptr) {
    const int st = build_basis_position_map(env, kkt);
    if (st != 0) return st;
  }
  int32_t *stat = kkt->solution->icol, *head = kkt->solution->irow;
  int32_t *map = build_position_map(kkt);
  int32_t k = P - 1;
  for (; k >= 0; --k)
    if (stat[k] != 1 && stat[K + k] != 1) break;
  const int32_t pos = map[K + p];
  detclock_charge(clock, uint64_t(P - k));
  if (k < 0 || pos < 0) return 0;
  stat[K + p] = 3;
  stat[K + k] = 1;
  head[pos] = K + k;
  map[K + k] = pos;
  map[K + p] = -1;
  // The basis changed under the factor: a factorisation of the QP
  // refactorisation (held) only loses its validity, any other is
  // discarded; the record and its precision stay.
  if (kkt->factor != nullptr)
    lu_visit(kkt->factor, [&]<class R, class I>() { lu_discard_unless_held<R, I>(env, kkt); });
  return 0;
}

int qpsplx_copy_basis_only(ZLVENV *env, ZLVLP *qp) { return qpsplx_copy_basis(env, qp, 0); }

int qpsplx_close_pair(ZLVENV *env, ZLVLP *qp) { return qpsplx_copy_basis(env, qp, 2); }
