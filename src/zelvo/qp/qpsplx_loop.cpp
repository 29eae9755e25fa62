// Main loop of the QP simplex on the KKT problem of a QP.
//
// The KKT problem (qppreso_kkt) is an LP whose basis is kept complementary:
// for every primal variable j (a column or a row slack) exactly one of j
// and its reduced cost K + j is basic, and the row duals are always basic.
// Two passes walk such bases:
//   - the primal pass keeps every basic primal variable within its working
//     bounds and brings in a nonbasic primal variable whose reduced cost has
//     the wrong sign, until that reduced cost reaches zero;
//   - the dual pass keeps every basic reduced cost on its sign and brings in
//     the reduced cost of a basic primal variable outside its bounds, until
//     that variable reaches its bound.
// A step that is blocked by another variable opens a pair (both members of
// the entering pair basic, both of the blocking pair nonbasic); the
// complement of each blocking variable enters next until the pair closes.
//
// A pass starts from an infeasible basis by moving the working bounds (the
// primal pass) or the working right-hand sides of the stationarity rows
// (the dual pass) onto the current values; taking these shifts back hands
// the basis to the other pass. The method decides which pass runs first.
//
// Linear algebra: the library's LU factor of the basis with its
// Forrest-Tomlin updates and their refactorisation rule, on the unscaled
// KKT problem. Pricing keeps the violations in the candidate heap, updated
// for the variables each step touches.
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
#include "zelvo/qp/qpblock.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;
constexpr double kPivTol = 1e-9;
constexpr int32_t kMaxRounds = 40;
constexpr uint8_t kDropped = 32;
constexpr uint8_t kRefused = 33;  // pivot refused as unstable; not priced until cleared

bool finite(double b) { return std::fabs(b) < kInf; }

// Outcome of a pass.
enum PassResult : int {
  kPassOptimal = 0,
  kPassNoBlock = 2,  // primal pass: unbounded ray; dual pass: infeasible row
};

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
  double *alpha = nullptr;   // [R] pivot column by position
  double *work = nullptr;    // [R]
  double *full = nullptr;    // [W] values of all KKT variables
  int32_t *save_head = nullptr;  // [R] last complementary basis
  int32_t *save_stat = nullptr;  // [W]
  int32_t *nzlist = nullptr;  // [R] nonzero positions of alpha
  uint8_t *mark = nullptr;     // [R] zero between solves
  uint8_t *pmark = nullptr;    // [P] zero between key refreshes
  // [W] kind of each KKT variable: 0, or kDropped after a singular basis
  // (not priced again until the end-of-run check clears it).
  uint8_t *kind = nullptr;
  int32_t first_after = -1;    // first variable entered after the last checkpoint
  int64_t singular = 0;        // singular bases met under updates
  int32_t reinclusions = 0;    // attempts to bring dropped variables back
  int32_t raised_refusals = 0; // rounds of refusals soon after a refactorisation, threshold raised
  int64_t keys_stamp = -1;     // refactorisation count the pricing keys belong to
  int32_t keys_pass = -1;      // 1 primal pass, 0 dual pass
  int32_t nnz = 0;
  double feas_tol = 1e-9;
  double opt_tol = 1e-9;
  int64_t itlim = 0;
  int32_t display = 1;
  int64_t last_refactor_print = 0;
  int32_t last_enter = -1;
  int32_t last_leave = -1;
  int32_t last_phase = 0;
  bool bounds_shifted = false;
  bool costs_shifted = false;
  int32_t open_side = 0;  // dual pass: target bound of the open pair, -1 lower, +1 upper
  double open_tv = 0.0;
  int32_t next_enter = -1;
  int64_t refactors = 0;
  double objlimit = kNone;  // in the minimisation sense; kNone: none
  TimerRecord *timer = nullptr;
  LegacyCallbackFunc callback = nullptr;
  void *callback_handle = nullptr;
  // Fixed primal columns taken out of the run: their saved bounds, and the
  // right-hand side before their contribution was moved into it.
  int32_t nfixed = 0;
  int32_t *fixed = nullptr;
  double *fixed_lb = nullptr;
  double *fixed_ub = nullptr;
  double *fixed_rhs = nullptr;  // [R]
  bool eliminated = false;
};

namespace {

Allocator *alloc_of(QpsEngine &e) { return e.env->allocator; }

void engine_free(QpsEngine &e) {
  Allocator *a = alloc_of(e);
  zlvsys_free(a, &e.alpha);
  zlvsys_free(a, &e.work);
  zlvsys_free(a, &e.full);
  zlvsys_free(a, &e.save_head);
  zlvsys_free(a, &e.save_stat);
  zlvsys_free(a, &e.nzlist);
  zlvsys_free(a, &e.mark);
  zlvsys_free(a, &e.pmark);
  zlvsys_free(a, &e.kind);
  zlvsys_free(a, &e.fixed);
  zlvsys_free(a, &e.fixed_lb);
  zlvsys_free(a, &e.fixed_ub);
  zlvsys_free(a, &e.fixed_rhs);
}

// Takes the fixed primal columns out of the run: each gets the bounds
// [0, 0] and its value at its lower bound moves into the right-hand side
// of its rows (the constraint rows and the stationarity rows of its Q
// entries). The KKT data must then be given back by eliminate_undo before
// the run hands anything out or rescales. 0 or 1001.
int eliminate_fixed(QpsEngine &e) {
  LpData *d = e.kd;
  int32_t count = 0;
  for (int32_t j = 0; j < e.P; ++j)
    if (finite(d->ub[j]) && d->ub[j] - d->lb[j] < 1e-10) ++count;
  uint64_t work = uint64_t(e.P);
  if (count == 0) {
    detclock_charge(e.clock, work);
    return 0;
  }
  Allocator *a = alloc_of(e);
  if (e.fixed == nullptr || e.nfixed < count) {
    zlvsys_free(a, &e.fixed);
    zlvsys_free(a, &e.fixed_lb);
    zlvsys_free(a, &e.fixed_ub);
    e.fixed = static_cast<int32_t *>(zlvsys_calloc(a, size_t(count), sizeof(int32_t)));
    e.fixed_lb = static_cast<double *>(zlvsys_calloc(a, size_t(count), sizeof(double)));
    e.fixed_ub = static_cast<double *>(zlvsys_calloc(a, size_t(count), sizeof(double)));
  }
  if (e.fixed_rhs == nullptr)
    e.fixed_rhs = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(e.R, 1)), sizeof(double)));
  if (e.fixed == nullptr || e.fixed_lb == nullptr || e.fixed_ub == nullptr || e.fixed_rhs == nullptr) {
    zlvsys_free(a, &e.fixed);
    zlvsys_free(a, &e.fixed_lb);
    zlvsys_free(a, &e.fixed_ub);
    zlvsys_free(a, &e.fixed_rhs);
    e.nfixed = 0;
    return 1001;
  }
  std::memcpy(e.fixed_rhs, d->rhs, sizeof(double) * size_t(e.R));
  e.nfixed = 0;
  for (int32_t j = 0; j < e.P; ++j) {
    if (!finite(d->ub[j]) || d->ub[j] - d->lb[j] >= 1e-10) continue;
    const double lb = d->lb[j];
    e.fixed[e.nfixed] = j;
    e.fixed_lb[e.nfixed] = lb;
    e.fixed_ub[e.nfixed] = d->ub[j];
    ++e.nfixed;
    d->lb[j] = 0.0;
    d->ub[j] = 0.0;
    if (lb != 0.0)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) d->rhs[d->matind[k]] -= d->matval[k] * lb;
    work += uint64_t(d->matcnt[j]);
  }
  e.eliminated = true;
  detclock_charge(e.clock, work + uint64_t(e.R));
  return 0;
}

// Puts the fixed columns back: bounds and right-hand side (and the working
// copies, keeping any shift made during the run) and the lower bound onto
// the basic value of a basic fixed column.
void eliminate_undo(QpsEngine &e) {
  if (!e.eliminated) return;
  LpData *d = e.kd;
  for (int32_t r = 0; r < e.R; ++r) {
    e.st->wrhs[r] += e.fixed_rhs[r] - d->rhs[r];
    d->rhs[r] = e.fixed_rhs[r];
  }
  for (int32_t k = 0; k < e.nfixed; ++k) {
    const int32_t j = e.fixed[k];
    d->lb[j] = e.fixed_lb[k];
    d->ub[j] = e.fixed_ub[k];
    e.st->wlb[j] += e.fixed_lb[k];
    e.st->wub[j] += e.fixed_lb[k];
    if (e.stat[j] == 1 && e.st->posmap[j] >= 0) e.xb[e.st->posmap[j]] += e.fixed_lb[k];
  }
  e.eliminated = false;
  detclock_charge(e.clock, uint64_t(e.R) + 2 * uint64_t(e.nfixed));
}

int engine_alloc(QpsEngine &e) {
  Allocator *a = alloc_of(e);
  const size_t r = size_t(std::max(e.R, 1));
  e.alpha = static_cast<double *>(zlvsys_calloc(a, r, sizeof(double)));
  e.work = static_cast<double *>(zlvsys_calloc(a, r, sizeof(double)));
  e.nzlist = static_cast<int32_t *>(zlvsys_calloc(a, r, sizeof(int32_t)));
  e.mark = static_cast<uint8_t *>(zlvsys_calloc(a, r, 1));
  e.pmark = static_cast<uint8_t *>(zlvsys_calloc(a, size_t(std::max(e.P, 1)), 1));
  e.full = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(e.W, 1)), sizeof(double)));
  e.save_head = static_cast<int32_t *>(zlvsys_calloc(a, r, sizeof(int32_t)));
  e.save_stat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(e.W, 1)), sizeof(int32_t)));
  e.kind = static_cast<uint8_t *>(zlvsys_calloc(a, size_t(std::max(e.W, 1)), 1));
  if (e.kind == nullptr || e.alpha == nullptr || e.mark == nullptr || e.pmark == nullptr || e.work == nullptr || e.full == nullptr || e.save_head == nullptr ||
      e.save_stat == nullptr || e.nzlist == nullptr)
    return 1001;
  return 0;
}

bool is_primal(const QpsEngine &e, int32_t v) { return v >= 0 && v < e.P; }
bool is_redcost(const QpsEngine &e, int32_t v) { return v >= e.K && v < e.K + e.P; }
int32_t complement(const QpsEngine &e, int32_t v) { return v < e.P ? v + e.K : v - e.K; }
int32_t pair_of(const QpsEngine &e, int32_t v) { return v < e.P ? v : v - e.K; }
bool is_fixed(const QpsEngine &e, int32_t j) { return e.st->wub[j] - e.st->wlb[j] < 1e-10; }

// Value of a nonbasic KKT variable.
double nonbasic_value(const QpsEngine &e, int32_t v) {
  if (!is_primal(e, v)) return 0.0;
  switch (e.stat[v]) {
    case 0: return finite(e.st->wlb[v]) ? e.st->wlb[v] : 0.0;
    case 2: return finite(e.st->wub[v]) ? e.st->wub[v] : 0.0;
    default: return 0.0;
  }
}

// Sign limits of a basic reduced cost K + j: [lo, up].
void redcost_limits(const QpsEngine &e, int32_t j, double *lo, double *up) {
  *lo = -kInf;
  *up = kInf;
  if (is_fixed(e, j)) return;
  if (e.stat[j] == 1) {
    // The open pair of a dual pass: the sign of the bound it goes to.
    if (e.open_side < 0) *lo = 0.0;
    if (e.open_side > 0) *up = 0.0;
    return;
  }
  if (e.stat[j] == 0 || e.stat[j] == 3) *lo = 0.0;
  if (e.stat[j] == 2 || e.stat[j] == 3) *up = 0.0;
}

// x := B^-1 x (x by rows in, by positions out), through the factor and the
// eta file.
void ftran_dense(QpsEngine &e, double *x) {
  LuFactor *f = e.kkt->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), x, x, e.clock); });
}

// alpha := B^-1 a_v with its list of nonzero positions: a sparse solve
// with the factor that keeps the spike for the update of the pivot.
void ftran_column(QpsEngine &e, int32_t v) {
  SparseVec a;
  sparse_get_column(e.kkt, v, &a);
  DenseIndexedVec out;
  out.dim = e.R;
  out.nnz = e.nnz;
  out.indices = e.nzlist;
  out.values = e.alpha;
  sparse_dvec_clear(&out, e.clock);
  LuFactor *f = e.kkt->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), &out, &a, e.clock); });
  // Keep the entries that matter; the others are zeroed.
  int32_t kept = 0;
  for (int32_t t = 0; t < out.nnz; ++t) {
    const int32_t p = e.nzlist[t];
    if (std::fabs(e.alpha[p]) > 1e-13)
      e.nzlist[kept++] = p;
    else
      e.alpha[p] = 0.0;
  }
  e.nnz = kept;
  detclock_charge(e.clock, 2 * uint64_t(out.nnz));
}

// Recomputes the basic values from the working right-hand side and the
// nonbasic values.
void recompute(QpsEngine &e) {
  double *r = e.work;
  std::memcpy(r, e.st->wrhs, sizeof(double) * size_t(e.R));
  const LpData *d = e.kd;
  uint64_t work = 0;
  for (int32_t v = 0; v < e.P; ++v) {
    if (e.stat[v] == 1) continue;
    const double val = nonbasic_value(e, v);
    if (val == 0.0) continue;
    for (int64_t k = d->matbeg[v]; k < d->matbeg[v] + d->matcnt[v]; ++k)
      r[d->matind[k]] -= d->matval[k] * val;
    work += uint64_t(d->matcnt[v]);
  }
  ftran_dense(e, r);
  std::memcpy(e.xb, r, sizeof(double) * size_t(e.R));
  e.keys_stamp = -1;  // every basic value may have moved
  detclock_charge(e.clock, work + 2 * uint64_t(e.R) + uint64_t(e.P));
}

void rebuild_positions(QpsEngine &e) {
  std::fill(e.st->posmap, e.st->posmap + e.W, -1);
  for (int32_t p = 0; p < e.R; ++p)
    if (e.head[p] >= 0 && e.head[p] < e.W) e.st->posmap[e.head[p]] = p;
}

// Refactorises through qpsutil_refactor; the pricing keys follow.
int refactor(QpsEngine &e) {
  const int st = qpsutil_refactor(e.env, e.kkt);
  if (st != 0) return st;
  e.refactors += 1;
  e.keys_stamp = -1;
  return 0;
}

// Refactorisation asked for by the factor update.
int update_refactor(ZLVENV *, ZLVLP *, void *ctx) { return refactor(*static_cast<QpsEngine *>(ctx)); }

// The factor update after position r took entering variable q (the head
// already holds it) in place of leave.
int update_factor(QpsEngine &e, int32_t r, int32_t leave, int32_t q, double pivot) {
  SparseVec a;
  sparse_get_column(e.kkt, q, &a);
  LuFactor *f = e.kkt->factor;
  return lu_visit(f, [&]<class R, class I>() {
    return ftsolve_update<R, I>(e.env, e.kkt, r, leave, &a, pivot, update_refactor, &e);
  });
}

double objective_of(QpsEngine &e);

// ---- Pricing ----------------------------------------------------------------------------

// Primal pass: the nonbasic primal variable whose basic reduced cost has
// the largest sign violation. -1 when none.
int32_t price_primal(QpsEngine &e, int32_t *dir) {
  double best = e.opt_tol;
  int32_t bj = -1;
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_redcost(e, v)) continue;
    const int32_t j = v - e.K;
    if (e.stat[j] == 1 || is_fixed(e, j) || e.kind[j] != 0) continue;
    const double d = e.xb[p];
    double viol = 0.0;
    int32_t dj = 0;
    if (e.stat[j] == 0 && d < 0.0) {
      viol = -d;
      dj = 1;
    } else if (e.stat[j] == 2 && d > 0.0) {
      viol = d;
      dj = -1;
    } else if (e.stat[j] == 3) {
      viol = std::fabs(d);
      dj = d < 0.0 ? 1 : -1;
    }
    if (viol > best) {
      best = viol;
      bj = j;
      *dir = dj;
    }
  }
  detclock_charge(e.clock, 2 * uint64_t(e.R));
  return bj;
}

// Dual pass: the basic primal variable with the largest bound violation;
// its reduced cost enters. -1 when none.
int32_t price_dual(QpsEngine &e, int32_t *dir, double *target) {
  double best = e.feas_tol;
  int32_t bi = -1;
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_primal(e, v) || e.kind[e.K + v] != 0) continue;
    const double x = e.xb[p];
    const double l = e.st->wlb[v], u = e.st->wub[v];
    if (finite(l) && l - x > best) {
      best = l - x;
      bi = v;
      *dir = 1;
      *target = l;
    } else if (finite(u) && x - u > best) {
      best = x - u;
      bi = v;
      *dir = -1;
      *target = u;
    }
  }
  detclock_charge(e.clock, 2 * uint64_t(e.R));
  return bi;
}

// ---- Heap pricing ---------------------------------------------------------------------
// Keys over the primal variables, negative for a candidate (minus its
// violation): in the primal pass the sign violation of a basic reduced
// cost, in the dual pass the bound violation of a basic primal variable.
// The candidate heap keeps them and is refreshed for the variables a step
// touched; a full rebuild follows every refactorisation. A pick the heap
// gives is checked against the current values, and an empty heap is
// confirmed by a full scan before a pass ends.

double key_of(const QpsEngine &e, bool primal_pass, int32_t j, int32_t *dir) {
  if (primal_pass) {
    if (e.stat[j] == 1 || is_fixed(e, j) || e.kind[j] != 0) return 1.0;
    const int32_t p = e.st->posmap[e.K + j];
    if (p < 0) return 1.0;
    const double d = e.xb[p];
    double viol = 0.0;
    int32_t dj = 0;
    if (e.stat[j] == 0 && d < 0.0) viol = -d, dj = 1;
    else if (e.stat[j] == 2 && d > 0.0) viol = d, dj = -1;
    else if (e.stat[j] == 3) viol = std::fabs(d), dj = d < 0.0 ? 1 : -1;
    if (dir != nullptr) *dir = dj;
    return viol > e.opt_tol ? -viol : 1.0;
  }
  if (e.stat[j] != 1 || e.kind[e.K + j] != 0) return 1.0;
  const int32_t p = e.st->posmap[j];
  if (p < 0) return 1.0;
  const double x = e.xb[p], l = e.st->wlb[j], u = e.st->wub[j];
  double viol = 0.0;
  int32_t dj = 0;
  if (finite(l) && l - x > viol) viol = l - x, dj = 1;
  if (finite(u) && x - u > viol) viol = x - u, dj = -1;
  if (dir != nullptr) *dir = dj;
  return viol > e.feas_tol ? -viol : 1.0;
}

void rebuild_keys(QpsEngine &e, bool primal_pass) {
  for (int32_t j = 0; j < e.P; ++j) e.st->keys[j] = key_of(e, primal_pass, j, nullptr);
  dheap_invalidate(&e.st->heap);
  e.keys_stamp = e.refactors;
  e.keys_pass = primal_pass ? 1 : 0;
  detclock_charge(e.clock, 3 * uint64_t(e.P));
}

// Refreshes the keys of the variables whose pair sits at a position of the
// last pivot column, and of the two given variables.
void refresh_keys(QpsEngine &e, bool primal_pass, int32_t v1, int32_t v2) {
  if (e.keys_stamp != e.refactors || e.keys_pass != (primal_pass ? 1 : 0)) return;
  int32_t *list = e.st->update_list;
  int32_t count = 0;
  auto add = [&](int32_t v) {
    if (v < 0 || v >= e.W || (v >= e.P && v < e.K)) return;
    const int32_t j = pair_of(e, v);
    if (e.pmark[j]) return;
    e.pmark[j] = 1;
    list[count++] = j;
  };
  add(v1);
  add(v2);
  for (int32_t t = 0; t < e.nnz && count < e.P; ++t) add(e.head[e.nzlist[t]]);
  for (int32_t t = 0; t < count; ++t) {
    e.pmark[list[t]] = 0;
    e.st->keys[list[t]] = key_of(e, primal_pass, list[t], nullptr);
  }
  dheap_refresh(e.env, &e.st->heap, e.st->keys, count, list);
}

// The candidate of the pass: in the primal pass a nonbasic primal variable
// (entering itself), in the dual pass a basic one (its reduced cost
// enters); -1 when none. *target receives the dual pass's bound.
int32_t price_heap(QpsEngine &e, bool primal_pass, int32_t *dir, double *target) {
  if (e.keys_stamp != e.refactors || e.keys_pass != (primal_pass ? 1 : 0)) rebuild_keys(e, primal_pass);
  for (int32_t tries = 0; tries <= e.P; ++tries) {
    const int32_t j = dheap_select(e.env, &e.st->heap, e.st->keys);
    if (j < 0) break;
    const double k = key_of(e, primal_pass, j, dir);
    if (k < 0.0) {
      if (!primal_pass) *target = *dir > 0 ? e.st->wlb[j] : e.st->wub[j];
      return j;
    }
    // A stale key: put it right and ask again.
    e.st->keys[j] = k;
    dheap_refresh(e.env, &e.st->heap, e.st->keys, 1, &j);
  }
  const int32_t j = primal_pass ? price_primal(e, dir) : price_dual(e, dir, target);
  if (j >= 0) rebuild_keys(e, primal_pass);
  return j;
}

bool primal_feasible(QpsEngine &e, double tol) {
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_primal(e, v) || e.kind[v] == kDropped || e.kind[e.K + v] == kDropped) continue;
    const double x = e.xb[p];
    if ((finite(e.st->wlb[v]) && e.st->wlb[v] - x > tol) ||
        (finite(e.st->wub[v]) && x - e.st->wub[v] > tol))
      return false;
  }
  return true;
}

bool dual_feasible(QpsEngine &e, double tol) {
  const double saved = e.opt_tol;
  e.opt_tol = tol;
  int32_t dir = 0;
  const bool ok = price_primal(e, &dir) < 0;
  e.opt_tol = saved;
  return ok;
}

// ---- Shifts -------------------------------------------------------------------------------

// Moves the working bounds of infeasible basic primal variables onto their
// values. Returns true when anything moved.
bool shift_bounds(QpsEngine &e) {
  bool any = false;
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_primal(e, v)) continue;
    const double x = e.xb[p];
    const double room = 1e-7 * (1.0 + util_rand_uniform(e.env));
    if (finite(e.st->wlb[v]) && x < e.st->wlb[v] - e.feas_tol) {
      e.st->wlb[v] = x - room;
      any = true;
    } else if (finite(e.st->wub[v]) && x > e.st->wub[v] + e.feas_tol) {
      e.st->wub[v] = x + room;
      any = true;
    }
  }
  if (any) e.bounds_shifted = true;
  return any;
}

void restore_bounds(QpsEngine &e) {
  std::memcpy(e.st->wlb, e.kd->lb, sizeof(double) * size_t(e.W));
  std::memcpy(e.st->wub, e.kd->ub, sizeof(double) * size_t(e.W));
  e.bounds_shifted = false;
}

// Moves the working right-hand sides of the stationarity rows so that
// every basic reduced cost lies on its sign. The basic reduced cost K + j
// is the unit column of row m + j, so the shift moves only its own value.
bool shift_costs(QpsEngine &e) {
  bool any = false;
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_redcost(e, v)) continue;
    const int32_t j = v - e.K;
    if (e.stat[j] == 1) continue;
    double lo, up;
    redcost_limits(e, j, &lo, &up);
    const double d = e.xb[p];
    const double room = e.stat[j] == 3 ? 0.0 : 1e-7 * (1.0 + util_rand_uniform(e.env));
    double to = d;
    if (d < lo - e.opt_tol) to = lo + (up > lo ? room : 0.0);
    else if (d > up + e.opt_tol) to = up - (up > lo ? room : 0.0);
    if (to == d) continue;
    e.st->wrhs[e.m + j] += to - d;
    e.xb[p] = to;
    any = true;
  }
  if (any) e.costs_shifted = true;
  return any;
}

void restore_costs(QpsEngine &e) {
  std::memcpy(e.st->wrhs, e.kd->rhs, sizeof(double) * size_t(e.R));
  e.costs_shifted = false;
}

// ---- One step ----------------------------------------------------------------------------

struct StepResult {
  int32_t kind = 0;  // 0 pivot on a blocking variable, 1 target left, 2 flip, 3 no block
  int32_t leave_pos = -1;
  int32_t leave_var = -1;
};

// Moves entering variable q in direction dir (+1 up, -1 down) with the
// target position tp driven towards value tv. The column of q is in alpha.
// With check set an exchange whose pivot fails the factor update's
// stability test is refused: 9003, nothing changed (out still names the
// leaving position found).
int take_step(QpsEngine &e, bool primal_pass, int32_t q, int32_t dir, int32_t tp, double tv,
              StepResult *out, bool check) {
  const double htol = e.feas_tol;
  // Target ratio.
  double t_target = kNone;
  if (tp >= 0) {
    const double rate = -dir * e.alpha[tp];
    const double gap = tv - e.xb[tp];
    if (std::fabs(e.alpha[tp]) > kPivTol && gap * rate >= 0.0) t_target = std::max(0.0, gap / rate);
  }
  // Own bound of an entering primal variable.
  double t_flip = kNone;
  if (is_primal(e, q) && finite(e.st->wlb[q]) && finite(e.st->wub[q]) && e.stat[q] != 1)
    t_flip = e.st->wub[q] - e.st->wlb[q];
  // Harris pass 1 over the blocking candidates.
  double theta = kNone;
  auto limits = [&](int32_t p, double *lo, double *up) -> bool {
    const int32_t v = e.head[p];
    if (p == tp) return false;
    if (primal_pass) {
      if (!is_primal(e, v)) return false;
      *lo = e.st->wlb[v];
      *up = e.st->wub[v];
      return true;
    }
    if (!is_redcost(e, v)) return false;
    redcost_limits(e, v - e.K, lo, up);
    return finite(*lo) || finite(*up);
  };
  // Step at which basic position p, moving at the given rate, meets the
  // limit it moves towards, that limit widened by shift.
  auto ratio = [&](int32_t p, double rate, double lo, double up, double shift) {
    if (rate < 0.0 && finite(lo)) return (e.xb[p] - lo + shift) / -rate;
    if (rate > 0.0 && finite(up)) return (up - e.xb[p] + shift) / rate;
    return kNone;
  };
  for (int32_t t = 0; t < e.nnz; ++t) {
    const int32_t p = e.nzlist[t];
    const double a = e.alpha[p];
    if (std::fabs(a) <= kPivTol) continue;
    double lo, up;
    if (!limits(p, &lo, &up)) continue;
    theta = std::min(theta, ratio(p, -dir * a, lo, up, htol));
  }
  detclock_charge(e.clock, 3 * uint64_t(e.nnz));
  double step;
  if (t_target < kNone && t_target <= theta && t_target <= t_flip) {
    out->kind = 1;
    out->leave_pos = tp;
    step = t_target;
  } else if (t_flip < kNone && t_flip <= theta) {
    out->kind = 2;
    step = t_flip;
  } else if (theta < kNone) {
    // Pass 2: the largest pivot among the ratios within the bound.
    double best = -1.0, bstep = 0.0;
    int32_t bp = -1;
    for (int32_t t = 0; t < e.nnz; ++t) {
      const int32_t p = e.nzlist[t];
      const double a = e.alpha[p];
      if (std::fabs(a) <= kPivTol) continue;
      double lo, up;
      if (!limits(p, &lo, &up)) continue;
      const double r = ratio(p, -dir * a, lo, up, 0.0);
      if (r <= theta && std::fabs(a) > best) {
        best = std::fabs(a);
        bp = p;
        bstep = std::max(0.0, r);
      }
    }
    if (bp < 0) {
      out->kind = 3;
      return 0;
    }
    out->kind = 0;
    out->leave_pos = bp;
    step = bstep;
  } else {
    out->kind = 3;
    return 0;
  }

  if (check && out->kind != 2) {
    const int32_t r = out->leave_pos;
    SparseVec a;
    sparse_get_column(e.kkt, q, &a);
    LuFactor *f = e.kkt->factor;
    int32_t status = 0;
    const int chk = lu_visit(f, [&]<class R, class I>() {
      // A row of U^-1 left from an earlier pivot at the same position
      // belongs to the factor before its last update: compute it afresh.
      lu_as<R, I>(f)->u_inverse_row.count = 0;
      lu_as<R, I>(f)->u_inverse_row_position = -1;
      return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), r, &a, 0, &status, e.clock, std::fabs(e.alpha[r]),
                                       nullptr);
    });
    if (chk != 0) {
      lu_visit(f, [&]<class R, class I>() {
        lu_as<R, I>(f)->spike.count = 0;
        lu_as<R, I>(f)->u_inverse_row.count = 0;
      });
      return 9003;
    }
  }
  // Update the basic values and the entering value.
  const double enter_val = (e.stat[q] == 1 ? 0.0 : nonbasic_value(e, q)) + dir * step;
  if (step != 0.0)
    for (int32_t t = 0; t < e.nnz; ++t) {
      const int32_t p = e.nzlist[t];
      e.xb[p] -= dir * step * e.alpha[p];
    }
  detclock_charge(e.clock, uint64_t(e.nnz));
  if (out->kind == 2) {
    e.stat[q] = e.stat[q] == 0 ? 2 : 0;
    return 0;
  }
  const int32_t r = out->leave_pos;
  const int32_t leave = e.head[r];
  // The leaving variable's status.
  if (is_primal(e, leave)) {
    const double rate = -dir * e.alpha[r];
    int32_t s;
    if (out->kind == 1)
      s = tv <= e.st->wlb[leave] + 1e-12 ? 0 : 2;
    else
      s = rate < 0.0 ? 0 : 2;
    if (is_fixed(e, leave) || (s == 2 && !finite(e.st->wub[leave]))) s = 0;
    if (s == 0 && !finite(e.st->wlb[leave])) s = finite(e.st->wub[leave]) ? 2 : 3;
    e.stat[leave] = s;
  } else {
    e.stat[leave] = 3;
  }
  const double pivot = e.alpha[r];
  e.head[r] = q;
  e.stat[q] = 1;
  e.st->posmap[q] = r;
  e.st->posmap[leave] = -1;
  e.xb[r] = enter_val;
  out->leave_var = leave;
  return update_factor(e, r, leave, q, pivot);
}

// ---- Logging ------------------------------------------------------------------------------

// Name of a KKT variable in the detailed line: "x" and its 1-based index
// (the KKT problem carries no names); empty outside the columns.
void var_name(const QpsEngine &e, int32_t v, char *buf, size_t cap) {
  if (v < 0 || v >= e.W)
    buf[0] = '\0';
  else
    std::snprintf(buf, cap, "x%d", int(v) + 1);
}

// The iteration line after an accepted iteration: the detailed line at
// display 2, the summary line at display 1 when the factor was refreshed
// or the phase changed since the previous line.
void log_line(QpsEngine &e) {
  const int64_t it = e.sol->lscalar[QUERY_CNT_SIMPLEX];
  const int32_t phase = e.st->phase;
  ZLVCHNL *ch = env_results_channel(e.env);
  if (e.display >= 2 && ch != nullptr) {
    if (it == 1)
      message_printf(e.env, ch, "%s",
                     "\nIteration           Objective     "
                     "       In Variable           Out Variable\n");
    const double obj = objective_of(e);
    char in[32], out[32], line[160];
    var_name(e, e.last_enter, in, sizeof in);
    var_name(e, e.last_leave, out, sizeof out);
    std::snprintf(line, sizeof line, phase == 1 ? "%6lld  I" : "%6lld   ", (long long)it);
    char objtxt[40];
    std::snprintf(objtxt, sizeof objtxt, std::fabs(obj) < 1e11 ? "%20.6f" : "%20.6e", obj);
    const bool pivot = e.last_enter >= 0 && e.last_enter < e.W && e.stat[e.last_enter] == 1;
    char tail[64];
    if (pivot)
      std::snprintf(tail, sizeof tail, "%23.23s\n", out);
    else
      std::snprintf(tail, sizeof tail, "%s", e.stat[e.last_enter] == 2 ? "    goes to upper bound\n" : "    goes to lower bound\n");
    message_printf(e.env, ch, "%s%s%23.23s%s", line, objtxt, in, tail);
  } else if (e.display == 1 && ch != nullptr &&
             (e.refactors > e.last_refactor_print || phase != e.last_phase)) {
    e.last_refactor_print = e.refactors;
    if (it == 1) message_printf(e.env, ch, "\nIteration log . . .\n");
    const double obj = objective_of(e);
    if (phase == 1)
      message_printf(e.env, ch, "Iteration: %5lld    Phase I obj   = %20.6f\n", (long long)it, obj);
    else
      message_printf(e.env, ch, "Iteration: %5lld    Objective     = %20.6f\n", (long long)it, obj);
    message_flush_channel(ch);
  }
  e.last_phase = phase;
}

// ---- A pass ------------------------------------------------------------------------------

// The progress callback of the environment under the callback lock, with
// the current objective in the solution record; its answer.
int progress_callback(QpsEngine &e) {
  if (e.callback == nullptr) return 0;
  e.sol->dscalar[0] = objective_of(e);
  CallbackLock lock{};
  callback_lock(&lock, e.env);
  const int answer = e.callback(e.env, e.kkt, 9, e.callback_handle);
  callback_unlock(&lock);
  return answer;
}

// Polls the limits; 0 to go on, else the status to stop with.
int poll(QpsEngine &e) {
  if (progress_callback(e) != 0) return 13;
  if (e.sol->lscalar[QUERY_CNT_SIMPLEX] >= e.itlim) return 10;
  const int t = callback_check_termination(e.env);
  if (t == 11 || t == 25 || t == 13) return t;
  if (t != 0) return 13;
  return 0;
}

// Runs one pass until no candidate remains (0), no variable blocks an
// improving step (2), a limit stops it (10, 11, 13, 25), or an error.
// Clears the refused marks; false when there were none.
bool clear_refused(QpsEngine &e) {
  if (e.st->refused == 0) return false;
  for (int32_t v = 0; v < e.W; ++v)
    if (e.kind[v] == kRefused) e.kind[v] = 0;
  detclock_charge(e.clock, 2 * uint64_t(e.W));
  e.st->refused = 0;
  e.keys_stamp = -1;
  return true;
}

// The pivot of candidate q was refused as unstable. Further candidates
// from pricing are tried (one only inside an open pair) up to the state's
// candidate count, each refused one marked. When all are refused the
// Markowitz threshold is raised; with two or more factor updates, or one
// and a coin toss, the basis is refactorised (9003: price again);
// otherwise the refused candidate with the largest pivot is forced
// through. 0 with the step taken (*q .. *res describe it), or an error.
int refused_pivot(QpsEngine &e, bool primal_pass, bool open, int32_t *q, int32_t *dir, int32_t *tp,
                  double *tv, StepResult *res) {
  int32_t bq = -1, bdir = 0, btp = -1;
  double btv = 0.0, bmag = -1.0;
  auto refuse = [&](int32_t v, int32_t d, int32_t p, double t, const StepResult &r) {
    if (e.kind[v] == 0) {
      e.kind[v] = kRefused;
      e.st->refused += 1;
    }
    const double mag = r.leave_pos >= 0 ? std::fabs(e.alpha[r.leave_pos]) : 0.0;
    if (mag > bmag) bq = v, bdir = d, btp = p, btv = t, bmag = mag;
  };
  refuse(*q, *dir, *tp, *tv, *res);
  const int32_t limit = open ? 1 : std::max(1, e.st->cand_count);
  int32_t tried = 1;
  for (; tried < limit; ++tried) {
    int32_t d = 0, v = -1, p = -1;
    double t = 0.0;
    const int32_t j = price_heap(e, primal_pass, &d, &t);
    if (j < 0) break;
    v = primal_pass ? j : e.K + j;
    p = primal_pass ? e.st->posmap[e.K + j] : e.st->posmap[j];
    ftran_column(e, v);
    StepResult r;
    const int st = take_step(e, primal_pass, v, d, p, t, &r, true);
    if (st != 9003) {
      if (st == 0) *q = v, *dir = d, *tp = p, *tv = t, *res = r;
      detclock_charge(e.clock, 6 * uint64_t(tried + 1));
      return st;
    }
    refuse(v, d, p, t, r);
  }
  detclock_charge(e.clock, 6 * uint64_t(tried));
  const double old = e.st->markowitz;
  if (old < 0.1) simputil_raise_markowitz(&e.st->markowitz);
  if (std::fabs(e.st->markowitz - old) > 0.01 && e.display != 0 && env_warning_channel(e.env) != nullptr)
    message_printf(e.env, env_warning_channel(e.env), "Markowitz threshold set to %g\n", e.st->markowitz);
  const int32_t u = e.kkt->factor->updates;
  if (u >= 2 || (u == 1 && util_rand_uniform(e.env) > 0.5)) {
    // Refusals that come back within two updates of a fresh factor with
    // the threshold already raised (ten such rounds) come from the growth
    // of U^-1 that the update check bounds for a double factor: the factor
    // goes on in extended precision (unless hidden parameter 1093 forbids
    // it) instead of refactorising every second update.
    if (old >= 0.1 && u <= 2 && ++e.raised_refusals >= 10 && e.kkt->factor->extended == 0 &&
        zlvparams_int_or(e.env, 1093, 0) == 0) {
      const int xs = lu_switch_to_extended(e.env, e.kkt);
      if (xs != 0) return xs;
    }
    const int st = refactor(e);
    return st != 0 ? st : 9003;
  }
  // Forced step with the best refused candidate.
  if (e.kind[bq] == kRefused) {
    e.kind[bq] = 0;
    e.st->refused -= 1;
  }
  ftran_column(e, bq);
  const int st = take_step(e, primal_pass, bq, bdir, btp, btv, res, false);
  if (st == 0) *q = bq, *dir = bdir, *tp = btp, *tv = btv;
  return st;
}

int run_pass(QpsEngine &e, bool primal_pass) {
  clear_refused(e);
  e.open_side = 0;
  e.st->open_pair = -1;
  int32_t trouble = 0;
  for (;;) {
    int lim = poll(e);
    if (lim != 0) {
      // A stop inside an open pair leaves the last complementary basis.
      if (e.st->open_pair >= 0) {
        std::memcpy(e.head, e.save_head, sizeof(int32_t) * size_t(e.R));
        std::memcpy(e.stat, e.save_stat, sizeof(int32_t) * size_t(e.W));
        e.st->open_pair = -1;
        e.open_side = 0;
        const int st = refactor(e);
        if (st != 0) return st;
      }
      return lim;
    }
    int32_t q = -1, dir = 0, tp = -1;
    double tv = 0.0;
    const bool open = e.st->open_pair >= 0;
    if (open) {
      q = e.next_enter;
      const int32_t j = e.st->open_pair;
      tp = primal_pass ? e.st->posmap[e.K + j] : e.st->posmap[j];
      tv = primal_pass ? 0.0 : e.open_tv;
    } else if (primal_pass) {
      const int32_t j = price_heap(e, true, &dir, &tv);
      if (j < 0 && clear_refused(e)) continue;
      if (j < 0) return kPassOptimal;
      q = j;
      tp = e.st->posmap[e.K + j];
    } else {
      const int32_t i = price_heap(e, false, &dir, &tv);
      if (i < 0 && clear_refused(e)) continue;
      if (i < 0) return kPassOptimal;
      q = e.K + i;
      tp = e.st->posmap[i];
    }
    ftran_column(e, q);
    if (open) {
      // The complement of the variable that left enters on its feasible
      // side; without one, in the direction that moves the target.
      const int32_t k = pair_of(e, q);
      if (q >= e.K) {
        dir = e.stat[k] == 0 ? 1 : e.stat[k] == 2 ? -1 : 0;
        if (is_fixed(e, k)) dir = 0;
      } else {
        dir = e.stat[k] == 0 ? 1 : e.stat[k] == 2 ? -1 : 0;
      }
      if (dir == 0 && tp >= 0) dir = (e.xb[tp] - tv) * e.alpha[tp] >= 0.0 ? 1 : -1;
      if (dir == 0) dir = 1;
    }
    if (!open) {
      std::memcpy(e.save_head, e.head, sizeof(int32_t) * size_t(e.R));
      std::memcpy(e.save_stat, e.stat, sizeof(int32_t) * size_t(e.W));
      e.first_after = q;
    }
    StepResult res;
    int st = take_step(e, primal_pass, q, dir, tp, tv, &res, true);
    if (st == 9003) {
      st = refused_pivot(e, primal_pass, open, &q, &dir, &tp, &tv, &res);
      if (st == 9003) continue;
      if (!open) e.first_after = q;
    }
    if (st != 0) return st;
    if (res.kind == 3) {
      if (!open && e.kkt->factor->updates == 0) return kPassNoBlock;
      if (open) {
        // No step closes the pair: back to the last complementary basis.
        std::memcpy(e.head, e.save_head, sizeof(int32_t) * size_t(e.R));
        std::memcpy(e.stat, e.save_stat, sizeof(int32_t) * size_t(e.W));
        e.st->open_pair = -1;
        e.open_side = 0;
      }
      // Confirm on a fresh factor.
      st = refactor(e);
      if (st != 0) return st;
      if (open && ++trouble > 3) return 6;
      continue;
    }
    if (res.kind == 2) {
      // A flip inside an open pair hands the step on to the complement.
      if (open) e.next_enter = complement(e, q);
    } else if (res.kind == 1) {
      e.st->open_pair = -1;
      e.open_side = 0;
    } else if (!open) {
      // A blocking variable left: the entering pair opens.
      e.st->open_pair = pair_of(e, q);
      e.next_enter = complement(e, res.leave_var);
      e.open_tv = tv;
      e.open_side = primal_pass ? 0 : (dir > 0 ? -1 : 1);
    } else if (pair_of(e, res.leave_var) == e.st->open_pair) {
      e.st->open_pair = -1;
      e.open_side = 0;
    } else {
      e.next_enter = complement(e, res.leave_var);
    }
    // The periodic report of the run's timer (default interval: 10000
    // ticks), with the count before this iteration.
    if (e.display != 0 && e.timer != nullptr && env_results_channel(e.env) != nullptr &&
        zeit_ticks_interval_passed(e.env, e.timer, -1.0))
      zeit_print_elapsed(e.env, env_results_channel(e.env), "Elapsed time = ", e.timer,
                         e.sol->lscalar[QUERY_CNT_SIMPLEX], "iterations");
    e.sol->lscalar[QUERY_CNT_SIMPLEX] += 1;
    if (e.st->phase == 1) e.sol->lscalar[QUERY_CNT_PHASE1] += 1;
    // Objective limit: on unshifted data with the pair closed, the primal
    // pass makes the objective fall and the dual pass makes it rise.
    if (e.objlimit < kNone && e.st->phase == 2 && e.st->open_pair < 0 &&
        primal_pass == (e.method == 1)) {
      auto beyond = [&]() {
        const double v = double(e.qp->lpdata->objsen) * objective_of(e);
        return e.method == 1 ? v < e.objlimit : v > e.objlimit;
      };
      if (beyond()) {
        // Hidden parameter 1017 trusts the updated values at default
        // tolerances; otherwise the verdict is taken on a fresh factor.
        if (zlvparams_int_or(e.env, 1017, 0) > 0 && qpsutil_tolerances_at_default(e.env, e.kkt))
          return 12;
        if (e.kkt->factor->updates > 0) {
          const int rs = refactor(e);
          if (rs != 0) return rs;
        }
        if (beyond()) return 12;
      }
    }
    e.last_enter = q;
    e.last_leave = res.kind == 0 || res.kind == 1 ? res.leave_var : -1;
    refresh_keys(e, primal_pass, q, e.last_leave);
    log_line(e);
  }
}

}  // namespace

namespace {

// Values of every KKT variable into e.full.
void fill_values(QpsEngine &e) {
  for (int32_t v = 0; v < e.W; ++v) e.full[v] = e.stat[v] == 1 ? 0.0 : nonbasic_value(e, v);
  for (int32_t p = 0; p < e.R; ++p)
    if (e.head[p] >= 0 && e.head[p] < e.W) e.full[e.head[p]] = e.xb[p];
  if (e.eliminated)
    for (int32_t k = 0; k < e.nfixed; ++k) e.full[e.fixed[k]] += e.fixed_lb[k];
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

// A primal variable's nonbasic status that fits its bounds.
int32_t fit_status(int32_t s, double l, double u) {
  const bool lf = finite(l), uf = finite(u);
  if (!lf && !uf) return 3;
  if (s == 2 && uf) return 2;
  if (s == 0 && lf) return 0;
  if (s == 3) return lf ? 0 : 2;
  return lf ? 0 : 2;
}

// Whether the statuses form a complementary basis: one of each primal
// variable and its reduced cost basic, every row dual basic.
bool complementary(const QpsEngine &e) {
  for (int32_t v = 0; v < e.P; ++v)
    if ((e.stat[v] == 1) == (e.stat[e.K + v] == 1)) return false;
  for (int32_t v = e.P; v < e.K; ++v)
    if (e.stat[v] != 1) return false;
  return true;
}

// Crash statuses of the primal variables (columns; slacks are basic).
void crash(QpsEngine &e) {
  const LpData *d = e.kd;
  const LpData *qd = e.qp->lpdata;
  const QMatrix *q = e.qp->qpdata != nullptr ? e.qp->qpdata->q : nullptr;
  const double sense = qd->objsen < 0 ? -1.0 : 1.0;
  for (int32_t v = e.n; v < e.W; ++v) e.stat[v] = 1;
  for (int32_t v = e.K + e.n; v < e.K + e.P; ++v) e.stat[v] = 3;
  for (int32_t j = 0; j < e.n; ++j) {
    const double l = d->lb[j], u = d->ub[j];
    const bool lf = finite(l), uf = finite(u);
    int32_t s;
    if (!lf && !uf) s = 3;
    else if (!uf) s = 0;
    else if (!lf) s = 2;
    else if (l == 0.0) s = 0;
    else if (u == 0.0) s = 2;
    else s = std::fabs(u) > std::fabs(l) ? 0 : 2;
    if (e.method == 2 && q != nullptr) {
      // The separable minimiser of c x + ½ d x² over the bounds, for a
      // column whose only Q entry is its diagonal.
      const double dj = sense * q->diag[j];
      const double cj = sense * qd->obj[j];
      const bool single = q->diagonal || q->cnt[j] <= 1;
      if (single && dj > 0.0) {
        const double xs = -cj / dj;
        if (lf && xs < l + 1e-10) s = 0;
        else if (uf && xs > u - 1e-10) s = 2;
        else {
          e.stat[j] = 1;
          e.stat[e.K + j] = 3;
          continue;
        }
      } else if (lf && uf) {
        s = cj < 0.0 ? 2 : 0;
      }
    }
    e.stat[j] = s;
    e.stat[e.K + j] = 1;
  }
  detclock_charge(e.clock, uint64_t(e.W));
}

// The QP's basis mapped onto the KKT problem: one of each primal variable
// and its reduced cost basic, whatever the number of basic columns (an
// optimal QP basis may hold more than the row count); false without a
// basis or with a status out of range.
bool from_qp_basis(QpsEngine &e) {
  const BasisRecord *b = e.qp->basis;
  if (b == nullptr || b->cstat == nullptr || b->rstat == nullptr) return false;
  for (int32_t v = 0; v < e.P; ++v) {
    int32_t s = v < e.n ? b->cstat[v] : b->rstat[v - e.n];
    if (s < 0 || s > 3) return false;
    if (s != 1) s = fit_status(s, e.kd->lb[v], e.kd->ub[v]);
    e.stat[v] = s;
    e.stat[e.K + v] = s == 1 ? 3 : 1;
  }
  for (int32_t v = e.P; v < e.K; ++v) e.stat[v] = 1;
  return true;
}

// The "qstart" LP: the QP's rows and bounds with a zero objective (the
// QP's linear objective when ZLV_PARAM_CRAIND is 0 or for a network
// start) solved by the primal simplex, or by the network simplex for a
// network start; its basis becomes the QP's. false when no basis came of it.
bool qstart_basis(QpsEngine &e, int32_t network) {
  ZLVENV *env = e.env;
  ZLVLP *qp = e.qp;
  const int32_t craind = zlvparams_int_or(env, ZLV_PARAM_CRAIND, 1);
  if (craind < 0 && network == 0) return false;
  load_prepare_for_change(env, qp);
  const LpData *d = qp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  Allocator *a = env->allocator;
  const bool zero_obj = craind == 1 && network == 0;
  double *zero = zero_obj ? static_cast<double *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(double))) : nullptr;
  auto *cstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(n, 1)), sizeof(int32_t)));
  auto *rstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(m, 1)), sizeof(int32_t)));
  int st = (zero_obj && zero == nullptr) || cstat == nullptr || rstat == nullptr ? 1001 : 0;
  ZLVLP *aux = st == 0 ? load_createprob(env, &st, "qstart") : nullptr;
  if (st == 0 && aux != nullptr)
    st = uchange_copylp(env, aux, n, m, d->objsen, zero != nullptr ? zero : d->obj, d->rhs, d->sense,
                        d->matbeg, d->matcnt, d->matind, d->matval, d->lb, d->ub, d->rngval,
                        nullptr, nullptr);
  bool ok = false;
  if (st == 0 && aux != nullptr) {
    const int32_t saved[4] = {craind, zlvparams_int_or(env, 1041, 0), zlvparams_int_or(env, 1004, 0),
                              zlvparams_int_or(env, ZLV_PARAM_PREIND, 1)};
    zlvparams_set_int(env, ZLV_PARAM_CRAIND, 1);
    zlvparams_set_int(env, 1041, 0);
    zlvparams_set_int(env, 1004, 0);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    ZLVCHNL *ch = e.display != 0 ? env_results_channel(env) : nullptr;
    if (network != 0) {
      if (ch != nullptr) message_printf(env, ch, "\nUsing network simplex to compute a starting basis.\n");
      st = stubs_run_network(env, aux, nullptr, 'p');
    } else {
      if (ch != nullptr) message_printf(env, ch, "\nUsing LP solver to compute a starting basis.\n");
      st = stubs_run_primal(env, aux, nullptr);
    }
    if (st == 0 && ouris_has_basis(aux) && query_getbase(env, aux, cstat, rstat) == 0)
      ok = oddutil_copybase(env, qp, cstat, rstat) == 0;
    zlvparams_set_int(env, ZLV_PARAM_CRAIND, saved[0]);
    zlvparams_set_int(env, 1041, saved[1]);
    zlvparams_set_int(env, 1004, saved[2]);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, saved[3]);
  }
  if (aux != nullptr) load_freeprob(env, &aux);
  zlvsys_free(a, &zero);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  return ok;
}

void head_from_status(QpsEngine &e) {
  int32_t p = 0;
  for (int32_t v = 0; v < e.W && p < e.R; ++v)
    if (e.stat[v] == 1) e.head[p++] = v;
  rebuild_positions(e);
}

// Puts the last complementary basis back and factorises it; a singular
// one falls back to the crash.
int recover(QpsEngine &e, bool from_checkpoint) {
  if (from_checkpoint) {
    std::memcpy(e.head, e.save_head, sizeof(int32_t) * size_t(e.R));
    std::memcpy(e.stat, e.save_stat, sizeof(int32_t) * size_t(e.W));
  }
  e.st->open_pair = -1;
  e.open_side = 0;
  int st = refactor(e);
  if (st != 9002) return st;
  crash(e);
  head_from_status(e);
  st = refactor(e);
  return st == 9002 ? 1256 : st;
}

// Alternates the two passes, each started by shifting the other side onto
// the current values, until the basis is optimal for the true data. The
// KKT status is set; returns 0, 1256 or an error.
int solve(QpsEngine &e) {
  bool primal_side = e.method == 1;
  int32_t troubles = 0;
  for (int32_t round = 0; round < kMaxRounds; ++round) {
    int r;
    if (primal_side) {
      shift_bounds(e);
      e.st->phase = e.bounds_shifted ? 1 : 2;
      r = run_pass(e, true);
    } else {
      shift_costs(e);
      e.st->phase = e.costs_shifted ? 1 : 2;
      r = run_pass(e, false);
    }
    if (r == 9002) {
      // A basis that turned singular under updates: factorise with a
      // stricter threshold from now on.
      const double old = e.st->markowitz;
      if (old < 0.1) simputil_raise_markowitz(&e.st->markowitz);
      if (std::fabs(e.st->markowitz - old) > 0.01 && e.display != 0 && env_warning_channel(e.env) != nullptr)
        message_printf(e.env, env_warning_channel(e.env), "Markowitz threshold set to %g\n", e.st->markowitz);
    }
    if (r == 9002) {
      // The variable that entered first after the checkpoint led to the
      // singular basis: it is not priced again in this run.
      e.singular += 1;
      if (e.first_after >= 0) e.kind[e.first_after] = kDropped;
      e.first_after = -1;
    }
    if (r == 9002 || r == 6) {
      if (++troubles > 5) {
        e.kkt->solstat = 6;
        return 0;
      }
      int st = recover(e, true);
      if (st != 0) return st;
      if (e.bounds_shifted) restore_bounds(e);
      if (e.costs_shifted) restore_costs(e);
      recompute(e);
      primal_side = !primal_side;
      continue;
    }
    if (r == 10 || r == 11 || r == 12 || r == 13 || r == 25) {
      if (e.bounds_shifted) restore_bounds(e);
      if (e.costs_shifted) restore_costs(e);
      recompute(e);
      e.kkt->solstat = r;
      return 0;
    }
    if (r != 0 && r != kPassNoBlock) return r;
    const bool shifted = e.bounds_shifted || e.costs_shifted;
    if (r == kPassNoBlock && !shifted) {
      // Primal pass: an unbounded ray of the QP. Dual pass: a row whose
      // bound no step can reach, whatever the costs: infeasible.
      e.kkt->solstat = primal_side ? 2 : 3;
      return 0;
    }
    if (r == kPassNoBlock && !primal_side) {
      e.kkt->solstat = 3;
      restore_costs(e);
      recompute(e);
      return 0;
    }
    if (e.bounds_shifted) restore_bounds(e);
    if (e.costs_shifted) restore_costs(e);
    int st = refactor(e);
    if (st == 9002) st = recover(e, false);
    if (st != 0) return st;
    const bool pf = primal_feasible(e, e.feas_tol);
    const bool df = dual_feasible(e, e.opt_tol);
    if (pf && df) {
      e.kkt->solstat = 1;
      e.st->phase = 2;
      return 0;
    }
    // The side that is feasible keeps its pass; otherwise the other pass
    // takes over with its own shifts.
    if (pf)
      primal_side = true;
    else if (df)
      primal_side = false;
    else
      primal_side = !primal_side;
  }
  e.kkt->solstat = 6;
  return 0;
}

// After a run that met singular bases: the dropped marks are cleared and
// every pair that held one is checked against the optimality conditions
// (bounds of a basic primal variable, the sign of a basic reduced cost).
// true when the run resumes for one attempt to bring them back in.
bool check_dropped(QpsEngine &e) {
  if (e.singular == 0) return false;
  const int32_t s = e.kkt->solstat;
  if (s != 1 && s != 2 && s != 3) return false;
  const double tol = e.feas_tol;
  ZLVCHNL *warn = e.display != 0 ? env_warning_channel(e.env) : nullptr;
  int64_t cleared = 0, violations = 0;
  char name[64];
  for (int32_t p = 0; p < e.R; ++p) {
    const int32_t v = e.head[p];
    if (!is_primal(e, v) && !is_redcost(e, v)) continue;
    const int32_t partner = complement(e, v);
    if (e.kind[v] != kDropped && e.kind[partner] != kDropped) continue;
    cleared += (e.kind[v] == kDropped) + (e.kind[partner] == kDropped);
    e.kind[v] = e.kind[partner] = 0;
    double viol = 0.0;
    if (is_primal(e, v)) {
      const double x = e.xb[p];
      if (x > e.kd->ub[v] + tol) viol = x - e.kd->ub[v];
      else if (x < e.kd->lb[v] - tol) viol = e.kd->lb[v] - x;
    } else {
      const double d = e.xb[p];
      const int32_t ps = e.stat[partner];
      if ((ps == 0 || ps == 3) && d < -tol) viol = -d;
      else if ((ps == 2 || ps == 3) && d > tol) viol = d;
    }
    if (viol == 0.0) continue;
    ++violations;
    if (warn != nullptr) {
      var_name(e, is_primal(e, v) ? v : partner, name, sizeof name);
      message_printf(e.env, warn,
                     is_primal(e, v) ? "Bound violation of dropped variable '%.255s' = %g\n"
                                     : "Reduced cost of dropped variable '%.255s' = %g\n",
                     name, viol);
    }
  }
  detclock_charge(e.clock, 4 * uint64_t(e.R));
  e.singular = 0;
  if (violations == 0) {
    if (cleared > 0 && warn != nullptr)
      message_printf(e.env, warn, "Dropped variables satisfy KKT conditions.\n");
    return false;
  }
  if (cleared == 0 || e.reinclusions > 0) {
    if (warn != nullptr)
      message_printf(e.env, warn, "There are %lld violations to optimality.\n", (long long)violations);
    e.kkt->solstat = 6;
    return false;
  }
  e.reinclusions += 1;
  if (warn != nullptr) message_printf(e.env, warn, "Attempting to reinclude dropped variables.\n");
  e.kkt->solstat = 0;
  return true;
}

// Stores the KKT solution on the QP: x, slacks, row duals and reduced
// costs in the solution record's internal (minimisation) form.
int transfer(QpsEngine &e, int32_t method) {
  fill_values(e);
  ZLVLP *qp = e.qp;
  load_prepare_for_change(e.env, qp);
  int st = load_set_solution(e.env, qp, 4);
  if (st != 0) return st;
  SolutionRecord *sol = qp->solution;
  const LpData *d = qp->lpdata;
  const int64_t xn = std::max<int64_t>({int64_t(d->colcap), int64_t(d->wcols), 1});
  const int64_t rm = std::max<int64_t>(d->rows, 1);
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, sizeof(double), xn, sizeof(double), rm, sizeof(double), rm,
                       sizeof(double), xn))
    return 1001;
  zlvsys_free(e.env->allocator, &sol->owned);
  auto *block = static_cast<double *>(zlvsys_calloc(e.env->allocator, 1, total));
  if (block == nullptr) return 1001;
  sol->owned = block;
  sol->x = block;
  sol->slack = block + xn;
  sol->drow[0] = block + xn + rm;
  sol->dcol = block + xn + 2 * rm;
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
  sol->dscalar[0] = objective_of(e);
  load_mark_solution_valid(qp);
  detclock_charge(e.clock, 2 * uint64_t(e.n) + 2 * uint64_t(e.m));
  st = qpsplx_copy_basis(e.env, qp, 0);
  // Hidden parameter 1085 at 2 keeps the primal values with the basis.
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

}  // namespace

int qpsutil_refactor(ZLVENV *env, ZLVLP *kkt) {
  const KktLayout *lay = qppreso_layout(kkt);
  QpSimplexState *s = kkt->qpsimplex;
  SolutionRecord *sol = kkt->solution;
  if (lay == nullptr || s == nullptr || sol == nullptr) return 1009;
  const LpData *d = kkt->lpdata;
  const int32_t R = d->rows, W = d->cols, P = lay->primal;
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
  const int32_t *head = sol->irow;
  const int32_t *stat = sol->icol;
  std::fill(s->posmap, s->posmap + W, -1);
  for (int32_t p = 0; p < R; ++p)
    if (head[p] >= 0 && head[p] < W) s->posmap[head[p]] = p;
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
  LuFactor *f = kkt->factor;
  lu_visit(f, [&]<class Rl, class I>() { solve_ftran<Rl, I>(lu_as<Rl, I>(f), r, r, clock); });
  std::memcpy(solution_basicval(sol), r, sizeof(double) * size_t(R));
  zlvsys_free(env->allocator, &r);
  detclock_charge(clock, work + 3 * uint64_t(R) + uint64_t(P) + uint64_t(W));
  return 0;
}

int qpsplx_copy_basis(ZLVENV *env, ZLVLP *qp, int32_t mode) {
  if (!ouris_is_problem(qp) || qp->qpdata == nullptr || qp->qpdata->kkt == nullptr) return 1009;
  if (mode >= 2) return 0;
  ZLVLP *kkt = qp->qpdata->kkt;
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr || kkt->solution == nullptr || kkt->solution->icol == nullptr) return 1009;
  const LpData *d = qp->lpdata;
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
  detclock_charge(detmt_env_clock(env), uint64_t(lay->n) + uint64_t(lay->m));
  return 0;
}

int qpsplx_loop(ZLVENV *env, ZLVLP *qp, ZLVLP *kkt, int64_t iterations, int64_t phase_one,
                int64_t third, TimerRecord *timer, double *markowitz, int32_t aborted,
                int32_t method, int32_t network_start, int32_t extended, const int32_t *start) {
  if (!ouris_is_problem(qp) || !ouris_is_problem(kkt) || qppreso_layout(kkt) == nullptr) return 1009;
  const KktLayout *lay = qppreso_layout(kkt);
  uint64_t rng = 0;
  util_rand_get_seed(env, &rng);
  util_rand_reset(env);
  // Hidden parameters the run sets for the factorisation and the engines,
  // put back on return.
  const int32_t p1120 = zlvparams_int_or(env, 1120, 0);
  const int32_t p1137 = zlvparams_int_or(env, 1137, 0);
  zlvparams_set_int(env, 1120, -1);
  if (p1137 == 0) zlvparams_set_int(env, 1137, 1);
  auto put_back = [&]() {
    util_rand_set_seed(env, rng);
    zlvparams_set_int(env, 1120, p1120);
    zlvparams_set_int(env, 1137, p1137);
  };
  QpsEngine e;
  e.env = env;
  e.qp = qp;
  e.kkt = kkt;
  e.method = method;
  e.timer = timer != nullptr && zeit_timer_is_valid(timer) ? timer : nullptr;
  e.clock = detmt_env_clock(env);
  // The KKT problem is solved in its own scaling unless SCAIND is -1; it
  // is held unscaled between runs.
  const int32_t scaind = zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0);
  if (scaind == -1)
    load_prepare_for_change(env, kkt);
  else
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
  // Contradictory bounds (warned by name by the check) make the QP
  // infeasible before any basis is built.
  if (simputil_check_bounds(env, kkt, nullptr, nullptr) == 9022) {
    load_clear_solution_valid(kkt);
    if (kkt->solution != nullptr) {
      kkt->solution->pfeas = 0;
      kkt->solution->dfeas = 0;
    }
    load_free_solution_arrays(env, qp);
    kkt->solstat = 3;
    qp->solstat = 3;
    load_prepare_for_change(env, kkt);
    put_back();
    return 0;
  }
  e.itlim = 9223372036800000000LL;
  {
    int64_t itl = 0;
    if (zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itl) == 0) e.itlim = itl;
  }
  e.display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1);
  callback_getlpcallbackfunc(env, &e.callback, &e.callback_handle);
  {
    // The limit on the side the method keeps feasible, in the minimisation
    // sense.
    double lo = -1e75, up = 1e75;
    zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &lo);
    zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &up);
    const bool max = e.kd->objsen < 0;
    const double lim = method == 1 ? (max ? -up : lo) : (max ? -lo : up);
    if (std::fabs(lim) < 1e75) e.objlimit = lim;
  }
  const bool had_solution = ouris_has_qp_simplex_solution(kkt) != 0 && kkt->solution != nullptr &&
                            kkt->solution->irow != nullptr;
  int st = load_set_solution(env, kkt, method);
  if (st == 0) st = qpsplx_state_init(env, kkt);
  if (st == 0) st = engine_alloc(e);
  if (st != 0) {
    engine_free(e);
    put_back();
    return st;
  }
  e.sol = kkt->solution;
  e.st = kkt->qpsimplex;
  e.st->markowitz = markowitz != nullptr && *markowitz > 0.0 ? *markowitz : 0.01;
  e.stat = e.sol->icol;
  e.head = e.sol->irow;
  e.xb = solution_basicval(e.sol);
  e.sol->lscalar[QUERY_CNT_SIMPLEX] = iterations;
  e.sol->lscalar[QUERY_CNT_PHASE1] = phase_one;
  e.sol->lscalar[QUERY_CNT_DEGENERATE] = third;
  for (int k = QUERY_CNT_CROSS_PPUSH; k <= QUERY_CNT_CROSS_DEXCH; ++k) e.sol->lscalar[k] = 0;
  if (const int fx = eliminate_fixed(e); fx != 0) {
    engine_free(e);
    put_back();
    return fx;
  }
  restore_bounds(e);
  restore_costs(e);
  kkt->solstat = 0;
  // Starting basis: the KKT problem's own under an advanced start, else the
  // QP's, else the crash.
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  bool have = false;
  if (start != nullptr) {
    for (int32_t v = 0; v < e.P; ++v) {
      e.stat[v] = start[v] >= 0 && start[v] <= 3 ? start[v] : 0;
      e.stat[e.K + v] = e.stat[v] == 1 ? 3 : 1;
    }
    for (int32_t v = e.P; v < e.K; ++v) e.stat[v] = 1;
    have = true;
  }
  if (!have && advind != 0 && had_solution) have = complementary(e);
  // The primal method starts from the basis of the "qstart" LP unless an
  // advanced start gives a basis of the QP.
  if (!have && method == 1 && (advind == 0 || !ouris_has_basis(qp)) && qstart_basis(e, network_start))
    have = from_qp_basis(e) && complementary(e);
  if (!have && advind != 0) have = from_qp_basis(e) && complementary(e);
  if (!have) crash(e);
  for (int32_t v = 0; v < e.P; ++v)
    if (e.stat[v] != 1) e.stat[v] = fit_status(e.stat[v], e.kd->lb[v], e.kd->ub[v]);
  head_from_status(e);
  if (aborted) {
    kkt->solstat = 13;
    st = 0;
  } else {
    // A run handed an extended-precision factor starts in it.
    if (extended != 0 && (kkt->factor == nullptr || kkt->factor->m != e.R)) {
      lu_free_any(env, kkt);
      st = lu_ensure_factor(env, kkt);
    }
    if (st == 0 && extended != 0 && kkt->factor->extended == 0) st = lu_switch_to_extended(env, kkt);
    if (st == 0) st = refactor(e);
    // A singular advanced basis is the driver's to drop; a singular crash
    // is repaired here.
    if (st == 9002) st = have ? 1256 : recover(e, false);
    if (st == 0 && p1137 == 0) zlvparams_set_int(env, 1137, -1);
    // The factorisation polls the limits: a stop there is the run's status.
    // The half-built factor is dropped.
    if (st == 10 || st == 11 || st == 13 || st == 25) {
      lu_free_any(env, kkt);
      kkt->solstat = st;
      st = 0;
    } else if (st == 0) {
      e.last_phase = e.st->phase;
      do {
        st = solve(e);
      } while (st == 0 && check_dropped(e));
      // An optimum of the scaled problem that is not optimal unscaled is
      // solved once more without scaling from its own basis.
      if (st == 0 && kkt->solstat == 1 && ouris_is_scaled(kkt)) {
        load_mark_solution_valid(kkt);
        qpsutil_check_unscaled_infeas(env, kkt);
        if (kkt->solstat == 5) {
          const double scaled_markowitz = e.st->markowitz;
          // One pass from the current basis: false when it ends in a
          // basis that cannot be repaired (st 1256) or another error.
          auto pass = [&]() {
            restore_bounds(e);
            restore_costs(e);
            kkt->solstat = 0;
            st = refactor(e);
            if (st == 9002) st = recover(e, false);
            if (st == 0) {
              do {
                st = solve(e);
              } while (st == 0 && check_dropped(e));
            }
          };
          // The fixed columns go back before every change of scaling and
          // are taken out again in the new one.
          eliminate_undo(e);
          load_prepare_for_change(env, kkt);
          st = eliminate_fixed(e);
          if (st == 0) pass();
          // A singular basis of the unscaled problem sends the run back to
          // the scaled problem, from the basis reached, for good.
          if (st == 1256) {
            eliminate_undo(e);
            load_scale(env, kkt, scaind);
            e.st->markowitz = scaled_markowitz;
            st = eliminate_fixed(e);
            if (st == 0) pass();
          }
        }
      }
    }
  }
  eliminate_undo(e);
  if (st == 0) {
    const int32_t s = kkt->solstat;
    const bool pf = s == 1 || (s != 3 && e.st->phase == 2 && method == 1);
    const bool df = s == 1 || (s != 2 && e.st->phase == 2 && method == 2);
    e.sol->pfeas = pf ? 1 : 0;
    e.sol->dfeas = df ? 1 : 0;
    if (s == 1) e.st->phase = 2;
    load_mark_solution_valid(kkt);
    st = transfer(e, method);
    if (st == 0) qp->solstat = kkt->solstat;
  }
  if (markowitz != nullptr) *markowitz = e.st->markowitz;
  load_prepare_for_change(env, kkt);
  engine_free(e);
  put_back();
  return st;
}
