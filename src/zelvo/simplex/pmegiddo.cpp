#include "zelvo/simplex/pmegiddo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/dmegiddo.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/megutil.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/ratio_primal.h"
#include "zelvo/simplex/sdsprice.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

namespace {

constexpr double kInf = 1e20;
constexpr double kNone = 1e75;
constexpr int kNoMove = 9003;

void charge(DetClock *clock, int64_t work) {
  if (clock != nullptr && work > 0) detclock_charge(clock, uint64_t(work));
}

bool stop_code(int st) { return st == 11 || st == 13 || st == 25; }

// Forward solve of working column j (spike kept for the update) into the
// simplex work vector.
DenseIndexedVec *ftran_column(ZLVLP *lp, int32_t j, DetClock *clock) {
  SparseVec col;
  sparse_get_column(lp, j, &col);
  DenseIndexedVec *alpha = &lp->simplex->vec;
  sparse_dvec_clear(alpha, clock);
  LuFactor *f = lp->factor;
  lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &col, clock); });
  return alpha;
}

// Objective coefficient times sense of a working column (0 past the
// structural columns).
double scost(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  return j < d->cols ? d->obj[j] * double(d->objsen) : 0.0;
}

// The simplex pivots of the crossover are no simplex iterations: the
// basis update's counters are put back.
struct KeepIterations {
  SolutionRecord *s;
  int64_t saved[3];
  explicit KeepIterations(SolutionRecord *rec) : s(rec) {
    for (int k = 0; k < 3; ++k) saved[k] = s->lscalar[k];
  }
  ~KeepIterations() {
    for (int k = 0; k < 3; ++k) s->lscalar[k] = saved[k];
  }
};

// Factorises the head when there is no factorisation, or when iterations
// ran while the factorisation carries updates; the flag is the repair mode
// of the factorisation. 0, 9002 or a code.
int refresh_factor(ZLVENV *env, ZLVLP *lp, int32_t refactor) {
  LuFactor *f = lp->factor;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  const bool need = f == nullptr || !f->valid || (s->lscalar[0] != 0 && f->updates > 0);
  if (!need) return 0;
  int st = f == nullptr ? lu_ensure_factor(env, lp) : 0;
  if (st != 0) return st;
  double markowitz = sw->markowitz > 0.0 ? sw->markowitz : 0.01;
  const double tol = sw->sing_tol > 0.0 ? sw->sing_tol : 1e-11;
  st = factor_factorize(env, lp, &markowitz, refactor, nullptr, tol);
  sw->markowitz = markowitz;
  return st;
}

// Bounds of column j for a move: the given ones for the first two ranges,
// 0 and +inf otherwise.
void move_bounds(const ZLVLP *lp, int32_t j, const double *lower, const double *upper, double *l,
                 double *u) {
  if (j < lp->lpdata->wcols) {
    *l = lower[j];
    *u = upper[j];
  } else {
    *l = 0.0;
    *u = kInf;
  }
}

// Ratio test of the move's entering column in direction dir over the basic
// values and bounds (Harris relaxation 1e-6).
void ratio_test(ZLVLP *lp, PrimalMove *mv, int dir, DetClock *clock) {
  SolutionRecord *s = lp->solution;
  MegScratch *sc = mv->sc;
  mv->dir = dir;
  mv->step = 0.0;
  mv->leave = -1;
  mv->ntie = 0;
  pleave_harris(mv->alpha, solution_basicval(s), basic_lower(s), basic_upper(s), dir, &mv->count, 1e-6,
                &mv->bound, sc->rows, sc->ratios, sc->mags, clock);
}

// A push or an exchange of either family; the primal crossover's basic
// costs follow an exchange when mv->bcost is given.
int apply_primal_common(ZLVENV *env, ZLVLP *lp, PrimalMove *mv) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  MegScratch *sc = mv->sc;
  const int32_t j = mv->enter;
  DenseIndexedVec *alpha = mv->alpha;
  if (mv->leave < 0) {
    // Push of j to its own bound.
    int32_t *stat = solution_colstat(s);
    const int32_t old = stat[j];
    const int32_t now = mv->dir == 'I' ? 2 : 0;
    superbas_list_remove(&s->plist, j);
    if (!(old == 3 && now != 2)) price_rowcopy_flip_column(lp, j, clock);
    stat[j] = now;
    price_column_status_changed(lp, j);
    sparse_dvec_axpy_into(solution_basicval(s), alpha, clock, mv->dir == 'I' ? -mv->step : mv->step);
    for (int32_t k = 0; k < mv->count; ++k)
      if (sc->ratios[k] <= mv->step + 1e-6) megutil_set_basic_bounds(lp, sc->rows[k], mv->lower, mv->upper, sc->ind);
    // A value beyond its own bound is pushed back (negative step): every
    // position the column touches moved.
    if (mv->step < 0.0)
      for (int32_t e = 0; e < alpha->nnz; ++e) megutil_set_basic_bounds(lp, alpha->indices[e], mv->lower, mv->upper, sc->ind);
    return 0;
  }
  // Exchange of j with the basic variable at position r.
  const int32_t r = mv->leave;
  const int32_t k = solution_head(s)[r];
  const double t = mv->step;
  const double sigma = mv->dir == 'I' ? -t : t;
  double *xb = solution_basicval(s);
  const double v = xb[r] + sigma * alpha->values[r];
  int32_t leave = 0;
  if (k < d->wcols) {
    const double l = mv->lower[k], u = mv->upper[k];
    leave = (u >= kInf || (l > -kInf && v - l < u - v)) ? 0 : 2;
  }
  // The basis update steps the leaving variable onto the bound recorded for
  // its position: that is its value after the step.
  basic_lower(s)[r] = basic_upper(s)[r] = v;
  int st = 0;
  {
    KeepIterations keep(s);
    // The push keeps no phase objective (its log measures the objective
    // itself): a zero change spares the update a measurement per exchange.
    double no_change = 0.0;
    st = baseupd_pivot(env, lp, r, leave, j, nullptr, &no_change, alpha, nullptr, nullptr);
  }
  if (st != 0) return st;
  if (mv->bcost != nullptr) mv->bcost[r] = scost(lp, j);
  if (lp->factor != nullptr && lp->factor->updates == 0) {
    // The update rebuilt the factor: the basic values from scratch.
    const double *rhs = lp->primal != nullptr ? lp->primal->rhs : d->rhs;
    st = pmegiddo_basic_values(env, lp, mv->bcost, mv->lower, mv->upper, rhs, 0, sc->ind);
    if (st == 9002) st = 0;
    return st;
  }
  megutil_set_basic_bounds(lp, r, mv->lower, mv->upper, sc->ind);
  if (t > 0.0) {
    for (int32_t e = 0; e < mv->ntie; ++e) {
      const int32_t p = sc->rows[sc->ties[e]];
      if (p != r) megutil_set_basic_bounds(lp, p, mv->lower, mv->upper, sc->ind);
    }
  } else if (t < 0.0) {
    for (int32_t e = 0; e < alpha->nnz; ++e) megutil_set_basic_bounds(lp, alpha->indices[e], mv->lower, mv->upper, sc->ind);
  }
  return 0;
}

using PrimalApply = int (*)(ZLVENV *env, ZLVLP *lp, PrimalMove *mv);

// The step of either family, carried out by apply.
int push_step_common(ZLVENV *env, ZLVLP *lp, PrimalMove *mv, int32_t trial, PrimalApply apply) {
  DetClock *clock = clock_of(env);
  MegScratch *sc = mv->sc;
  const int32_t j = mv->enter;
  const double x = mv->x;
  double l = 0.0, u = 0.0;
  move_bounds(lp, j, mv->lower, mv->upper, &l, &u);
  const double D = mv->dir == 'I' ? u - x : x - l;
  const bool own_infinite = mv->dir == 'I' ? u >= kInf : l <= -kInf;
  const double S = mv->bound;
  if (S > D) {
    if (own_infinite) return kNoMove;
    mv->step = D;
    mv->leave = -1;
    return trial == 0 ? apply(env, lp, mv) : 0;
  }
  if (mv->count == 0) return kNoMove;
  double step = 0.0;
  const int32_t r = megutil_choose_leaving(lp, mv->count, &step, solution_head(lp->solution), sc->rows,
                                           sc->ratios, S, sc->mags, sc->ties, &mv->ntie, clock);
  if (r < 0) return kNoMove;
  mv->step = step;
  mv->leave = r;
  const double p = std::fabs(mv->alpha->values[r]);
  double R = p;
  if (p < 0.1) {
    R = 0.0;
    for (int32_t k = 0; k < mv->count; ++k) R = std::max(R, sc->mags[k]);
  }
  if (p < 1e-8 || p / R < 1e-8) return kNoMove;
  LuFactor *f = lp->factor;
  SparseVec col;
  sparse_get_column(lp, j, &col);
  int32_t status = 0;
  const int chk = lu_visit(f, [&]<class Rr, class I>() {
    return ftsolve_check_pivot<Rr, I>(lu_as<Rr, I>(f), r, &col, trial, &status, clock, p, nullptr);
  });
  if (trial != 0) return (chk & ~1) != 0 ? kNoMove : 0;
  if (chk != 0) return kNoMove;
  return apply(env, lp, mv);
}

}  // namespace

int pmegiddo_apply_primal_move(ZLVENV *env, ZLVLP *lp, PrimalMove *mv) {
  return apply_primal_common(env, lp, mv);
}

int dmegiddo_apply_primal_move(ZLVENV *env, ZLVLP *lp, PrimalMove *mv) {
  mv->bcost = nullptr;
  return apply_primal_common(env, lp, mv);
}

int pmegiddo_push_step(ZLVENV *env, ZLVLP *lp, PrimalMove *mv, int32_t trial) {
  return push_step_common(env, lp, mv, trial, pmegiddo_apply_primal_move);
}

int dmegiddo_push_step(ZLVENV *env, ZLVLP *lp, PrimalMove *mv, int32_t trial) {
  return push_step_common(env, lp, mv, trial, dmegiddo_apply_primal_move);
}

void pmegiddo_column_rates(const DenseIndexedVec *alpha, const double *c, const double *ind, double *h,
                           double *g) {
  double sh = 0.0, sg = 0.0;
  for (int32_t e = 0; e < alpha->nnz; ++e) {
    const int32_t i = alpha->indices[e];
    const double a = alpha->values[i];
    if (c != nullptr) sh += a * c[i];
    sg += a * ind[i];
  }
  *h -= sh;
  *g -= sg;
}

namespace {

// The LP callback under the callback lock; its answer.
int call_lp_callback(ZLVENV *env, ZLVLP *lp, LegacyCallbackFunc cb, void *handle, int code) {
  CallbackLock lock{};
  callback_lock(&lock, env);
  const int answer = cb(env, lp, code, handle);
  callback_unlock(&lock);
  return answer;
}

}  // namespace

int megscratch_alloc(ZLVENV *env, MegScratch *sc, int32_t m) {
  Allocator *a = alloc_of(env);
  const int64_t n = std::max<int64_t>(1, m);
  sc->rows = load_alloc<int32_t>(a, n);
  sc->ties = load_alloc<int32_t>(a, n);
  sc->ratios = load_alloc<double>(a, n);
  sc->mags = load_alloc<double>(a, n);
  sc->ind = load_alloc<double>(a, n, true);
  sc->room = int32_t(n);
  if (sc->rows == nullptr || sc->ties == nullptr || sc->ratios == nullptr || sc->mags == nullptr ||
      sc->ind == nullptr) {
    megscratch_free(env, sc);
    return 1001;
  }
  return 0;
}

void megscratch_free(ZLVENV *env, MegScratch *sc) {
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &sc->rows);
  zlvsys_free(a, &sc->ties);
  zlvsys_free(a, &sc->ratios);
  zlvsys_free(a, &sc->mags);
  zlvsys_free(a, &sc->ind);
  sc->room = 0;
}

int pmegiddo_basic_values(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower,
                          const double *upper, const double *rhs, int32_t refactor, double *ind) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  const int fs = refresh_factor(env, lp, refactor);
  if (fs != 0 && fs != 9002) return fs;
  const int32_t m = d->rows;
  dmegiddo_nonbasic_rhs(lp, lower, upper, rhs, clock);
  double *w = sw->drow;
  const int64_t work = m;
  LuFactor *f = lp->factor;
  double *xb = solution_basicval(s);
  lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), xb, w, clock); });
  for (int32_t i = 0; i < m; ++i) megutil_set_basic_bounds(lp, i, lower, upper, ind);
  if (bcost != nullptr) {
    const int32_t *head = solution_head(s);
    for (int32_t i = 0; i < m; ++i) bcost[i] = scost(lp, head[i]);
  }
  charge(clock, work + 3 * int64_t(m));
  return fs;
}

namespace {

// Stable counting sort of a superbasic list by bucket(index) in [0, m).
template <class Bucket>
int bucket_sort_list(ZLVENV *env, IndexValueList *list, int32_t m, Bucket bucket) {
  const int32_t L = list->count;
  Allocator *a = alloc_of(env);
  int32_t *start = load_alloc<int32_t>(a, int64_t(m) + 1, true);
  int32_t *idx = load_alloc<int32_t>(a, L);
  double *val = load_alloc<double>(a, L);
  if (start == nullptr || idx == nullptr || val == nullptr) {
    zlvsys_free(a, &start);
    zlvsys_free(a, &idx);
    zlvsys_free(a, &val);
    return 1001;
  }
  for (int32_t k = 0; k < L; ++k) start[bucket(list->index[k]) + 1] += 1;
  for (int32_t b = 0; b < m; ++b) start[b + 1] += start[b];
  for (int32_t k = 0; k < L; ++k) {
    const int32_t at = start[bucket(list->index[k])]++;
    idx[at] = list->index[k];
    val[at] = list->value[k];
  }
  for (int32_t k = 0; k < L; ++k) {
    superbas_list_place(list, k, idx[k]);
    list->value[k] = val[k];
  }
  charge(clock_of(env), 4 * int64_t(L) + m);
  zlvsys_free(a, &start);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &val);
  return 0;
}

}  // namespace

int pmegiddo_sort_primal_list(ZLVENV *env, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  IndexValueList *pl = &lp->solution->plist;
  if (m < 100 || pl->count < 2) return 0;
  return bucket_sort_list(env, pl, m, [&](int32_t j) {
    const int32_t e = j < d->wcols ? d->matcnt[j] : 1;
    return std::max(0, std::min(m - 1, m - e));
  });
}

int pmegiddo_batch_push(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower,
                        const double *upper, MegScratch *sc) {
  int st = pmegiddo_sort_primal_list(env, lp);
  if (st != 0) return st;
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows, N = d->icols_art;
  IndexValueList *pl = &s->plist;
  const int32_t L = pl->count;
  Allocator *a = alloc_of(env);
  int32_t *order = load_alloc<int32_t>(a, std::max<int32_t>(1, L));
  int32_t *stat = load_alloc<int32_t>(a, N);
  int32_t *head = load_alloc<int32_t>(a, std::max<int32_t>(1, m));
  int32_t *marks = load_alloc<int32_t>(a, std::max<int32_t>(1, m), true);
  SparseVec unit{}, row{};
  const bool ok = order != nullptr && stat != nullptr && head != nullptr && marks != nullptr &&
                  sparse_vec_alloc(env, &unit, std::max<int32_t>(1, m)) == 0 &&
                  sparse_vec_alloc(env, &row, std::max<int32_t>(1, m)) == 0;
  auto release = [&]() {
    zlvsys_free(a, &order);
    zlvsys_free(a, &stat);
    zlvsys_free(a, &head);
    zlvsys_free(a, &marks);
    sparse_vec_free(env, &unit);
    sparse_vec_free(env, &row);
  };
  if (!ok) {
    release();
    return 1001;
  }
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  // The tolerances scale with the primal simplex's own measures of the
  // point: the infeasibility and the objective in the working data, whose
  // constant is that of the simplex work (the model's objective constant
  // must not widen the objective test).
  const double I0 = poptutil_primal_infeasibility(lp, 1, 1, clock);
  const double O0 = poptutil_primal_infeasibility(lp, 1, 2, clock);
  const double TI = std::max(1e-10 * I0, eps), TO = std::max(1e-10 * std::fabs(O0), eps);
  if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0) {
    message_printf(env, env_results_channel(env),
                   "   %6lld PMoves:  Infeasibility %15.8e  Objective %15.8e\n", (long long)(L - 1), I0, O0);
    message_flush_channel(env_results_channel(env));
  }
  const int32_t *rstat = solution_colstat(s);
  const int32_t *rhead = solution_head(s);
  for (int32_t j = 0; j < N; ++j) stat[j] = rstat[j];
  for (int32_t i = 0; i < m; ++i) head[i] = rhead[i];
  for (int32_t k = 0; k < L; ++k) order[k] = pl->index[L - 1 - k];
  double *xb = solution_basicval(s);
  double *blo = basic_lower(s), *bup = basic_upper(s);
  int64_t work = 0;
  LuFactor *f = lp->factor;
  for (int32_t k = 0; k < L; ++k) {
    const int32_t P = order[k];
    const int32_t at = superbas_list_find(pl, P);
    if (at < 0) continue;
    const double x = pl->value[at];
    work += 7;
    // a. rows touched by the exchanges of the pass.
    bool touched = false;
    if (P < d->wcols) {
      const int64_t b = d->matbeg[P], e = b + d->matcnt[P];
      for (int64_t t = b; t < e && !touched; ++t) touched = marks[d->matind[t]] != 0;
      work += 2 * (e - b);
    } else {
      double cf = 0.0;
      const int32_t r = megutil_unit_row(lp, P, &cf);
      touched = r >= 0 && marks[r] != 0;
    }
    if (touched) continue;
    // b. the column against the current factor; positions whose variable
    // left in this pass would make it stale.
    DenseIndexedVec *alpha = ftran_column(lp, P, clock);
    bool stale = false;
    for (int32_t e = 0; e < alpha->nnz && !stale; ++e) stale = stat[rhead[alpha->indices[e]]] != 1;
    work += 3 * int64_t(alpha->nnz);
    if (stale) continue;
    // c. rates.
    double h = P < d->wcols ? scost(lp, P) : 0.0, g = 0.0;
    pmegiddo_column_rates(alpha, bcost, sc->ind, &h, &g);
    // d.-e. room in both directions.
    double l = 0.0, u = 0.0;
    move_bounds(lp, P, lower, upper, &l, &u);
    double X = u - 1e-10 - x, W = x - 1e-10 - l;
    int32_t Q = -1, R = -1;
    for (int32_t e = 0; e < alpha->nnz; ++e) {
      const int32_t i = alpha->indices[e];
      const double ai = alpha->values[i];
      if (std::fabs(ai) < 1e-8) continue;
      const double v = xb[i];
      if (v - X * ai < blo[i]) {
        X = (v - blo[i]) / ai;
        Q = i;
      } else if (v - X * ai > bup[i]) {
        X = (v - bup[i]) / ai;
        Q = i;
      }
      if (v + W * ai < blo[i]) {
        W = (v - blo[i]) / (-ai);
        R = i;
      } else if (v + W * ai > bup[i]) {
        W = (v - bup[i]) / (-ai);
        R = i;
      }
      work += 5;
    }
    // f. acceptable directions.
    const bool up_ok = X * g < TI && X * h < TO && std::fabs(X) < 1e19;
    const bool down_ok = -W * g < TI && -W * h < TO && std::fabs(W) < 1e19;
    double t = 0.0;
    int32_t block = -1;
    if (up_ok) {
      if (down_ok && W < X) {
        t = -W;
        block = R;
      } else {
        t = X;
        block = Q;
      }
    } else if (down_ok) {
      t = -W;
      block = R;
    } else {
      continue;
    }
    // g. the step.
    sparse_dvec_axpy_into(xb, alpha, clock, -t);
    if (block < 0) {
      const double nx = x + t;
      stat[P] = (P >= d->wcols || nx - l < u - nx) ? 0 : 2;
      s->lscalar[QUERY_CNT_CROSS_PPUSH] += 1;
      superbas_list_remove(pl, P);
      continue;
    }
    const int32_t r = block;
    const int32_t kk = head[r];
    const double vr = xb[r];
    if (kk >= d->wcols) {
      stat[kk] = 0;
    } else {
      stat[kk] = upper[kk] - vr <= vr - lower[kk] ? 2 : 0;
    }
    stat[P] = 1;
    head[r] = P;
    xb[r] = x + t;
    sc->ind[r] = 0.0;
    blo[r] = l;
    bup[r] = u;
    bcost[r] = P < d->wcols ? scost(lp, P) : 0.0;
    s->lscalar[QUERY_CNT_CROSS_PEXCH] += 1;
    superbas_list_remove(pl, P);
    unit.count = 1;
    unit.indices[0] = r;
    unit.values[0] = 1.0;
    lu_visit(f, [&]<class Rr, class I>() { solve_btran_sparse<Rr, I>(lu_as<Rr, I>(f), &row, &unit, clock); });
    for (int32_t e = 0; e < row.count; ++e) marks[row.indices[e]] = 1;
  }
  charge(clock, work);
  // The copies back and one refactorisation.
  int32_t *wstat = solution_colstat(s);
  int32_t *whead = solution_head(s);
  for (int32_t i = 0; i < m; ++i) whead[i] = head[i];
  for (int32_t j = 0; j < d->icols; ++j) {
    if (wstat[j] != stat[j]) {
      wstat[j] = stat[j];
      price_column_status_changed(lp, j);
    }
  }
  for (int32_t j = d->icols; j < N; ++j) wstat[j] = stat[j];
  release();
  st = build_basis_position_map(env, lp);
  if (st != 0) return st;
  if (lp->rowwise != nullptr) price_rowcopy_invalidate(env, lp);
  st = lp->primal != nullptr ? primopt_refactor(env, lp) : refresh_factor(env, lp, 1);
  if (st == 9002) st = 0;
  if (st != 0) return st;
  // The bounds, indicators and costs of every position for the one-by-one
  // visit (the pushes moved basic values the pass did not re-bound).
  const double *rhs = lp->primal != nullptr ? lp->primal->rhs : d->rhs;
  st = pmegiddo_basic_values(env, lp, bcost, lower, upper, rhs, 0, sc->ind);
  return st == 9002 ? 0 : st;
}

namespace {

// The primal push pass of both crossovers: family 1 the primal
// crossover's (objective rates from the basic costs bcost, batch passes
// and sorting), family 2 the dual crossover's (objective rates from the
// reduced costs red, entries left at the end take their target status).
int primal_push_pass(ZLVENV *env, ZLVLP *lp, int32_t family, double *bcost, const double *lower,
                     const double *upper, double *red, const double *cost, int32_t *target,
                     int32_t *interrupted, MegScratch *sc) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  ZLVCHNL *out = env_results_channel(env);
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  LegacyCallbackFunc cb = nullptr;
  void *handle = nullptr;
  callback_getlpcallbackfunc(env, &cb, &handle);
  TimerRecord timer{};
  if (display)
    zeit_timer_start(env, &timer);
  else
    zeit_timer_zero(&timer);
  s->method = 1;
  IndexValueList *pl = &s->plist;
  int32_t N = pl->count;
  if (N >= 1 && display) {
    if (N == 1)
      message_printf(env, out, "  Primal:  Fixing 1 variable.\n");
    else
      message_printf(env, out, "  Primal:  Fixing %lld variables.\n", (long long)N);
    message_flush_channel(out);
  }
  int st = 0;
  const int32_t p1054 = zlvparams_int_or(env, 1054, 2);
  if (family == 1) {
    if (p1054 >= 3 && N > 4000) {
      while (true) {
        const int64_t before = s->lscalar[QUERY_CNT_CROSS_PEXCH];
        st = pmegiddo_batch_push(env, lp, bcost, lower, upper, sc);
        if (st != 0) return st;
        if (s->lscalar[QUERY_CNT_CROSS_PEXCH] - before < 2000 || pl->count <= 4000) break;
      }
      N = pl->count;
    }
    if (p1054 >= 2) {
      st = pmegiddo_sort_primal_list(env, lp);
      if (st != 0) return st;
    }
  }
  PrimalMove base;
  base.bcost = family == 1 ? bcost : nullptr;
  base.lower = lower;
  base.upper = upper;
  base.sc = sc;
  int32_t front = 0;  // entries set aside gather at the front
  int32_t countdown = N - 1;
  int32_t repairs_seen = lp->simplex->repair_count;
  int64_t last_logged = -1;
  int32_t len_before = 0;
  auto recompute_all = [&]() -> int {
    int rs = 0;
    if (family == 1) {
      const double *rhs = lp->primal != nullptr ? lp->primal->rhs : d->rhs;
      rs = pmegiddo_basic_values(env, lp, bcost, lower, upper, rhs, 1, sc->ind);
    } else {
      rs = dmegiddo_prepare_primal(env, lp, lower, upper, d->rhs, 1, red, target);
    }
    if (rs == 9002) rs = 0;
    if (rs != 0) return rs;
    megutil_reduced_costs(lp, red, clock);
    // The list may have changed: go on with its last entry, the countdown
    // corrected by the change of its length.
    const int32_t len = pl->count;
    countdown += len - len_before;
    front = std::min(front, len);
    return 0;
  };
  // The log of every visited entry, the ones left alone included.
  auto log_entry = [&]() {
    if (!display) return;
    const int64_t refactors = lp->simplex->refactor_count;
    const bool line = countdown == 0 || countdown == N - 1 || refactors != last_logged;
    if (line) {
      last_logged = refactors;
      double inf = 0.0, obj = 0.0;
      if (family == 1) {
        inf = poptutil_primal_infeasibility(lp, 1, 1, clock);
        obj = poptutil_primal_infeasibility(lp, 1, 2, clock);
      } else {
        inf = dmegiddo_primal_infeasibility(lp);
        obj = dmegiddo_primal_objective(lp, cost);
      }
      message_printf(env, out, "   %6lld PMoves:  Infeasibility %15.8e  Objective %15.8e\n",
                     (long long)countdown, inf, obj);
      message_flush_channel(out);
    }
    if (zeit_ticks_interval_passed(env, &timer, 10000.0))
      zeit_print_elapsed(env, out, "   Elapsed crossover time = ", &timer, countdown, "PMoves");
  };
  while (countdown >= 0 && pl->count > front) {
    const int32_t last = pl->count - 1;
    const int32_t j = pl->index[last];
    const double x = pl->value[last];
    auto set_aside = [&]() {
      superbas_list_swap(pl, last, front);
      front += 1;
    };
    charge(clock, 5);
    if (j < d->cols && mark(lp, j) == 32) {
      set_aside();
      log_entry();
      countdown -= 1;
      continue;
    }
    len_before = pl->count;
    DenseIndexedVec *alpha = ftran_column(lp, j, clock);
    lp->simplex->index[0] = j;
    lp->simplex->index[1] = -1;
    // c. rates of the sum of infeasibilities and of the objective.
    double g = 0.0, h = family == 1 ? (j < d->wcols ? scost(lp, j) : 0.0) : red[j];
    pmegiddo_column_rates(alpha, family == 1 ? bcost : nullptr, sc->ind, &h, &g);
    charge(clock, 5 * int64_t(alpha->nnz));
    double l = 0.0, u = 0.0;
    move_bounds(lp, j, lower, upper, &l, &u);
    int dir = 'D';
    bool reversible = false;
    PrimalMove mv;
    int rs = 0;
    auto try_direction = [&](int dr, PrimalMove &m, int32_t trial) {
      m = base;
      m.enter = j;
      m.x = x;
      m.alpha = alpha;
      ratio_test(lp, &m, dr, clock);
      return family == 1 ? pmegiddo_push_step(env, lp, &m, trial) : dmegiddo_push_step(env, lp, &m, trial);
    };
    if (std::fabs(g) < eps && std::fabs(h) < eps) {
      reversible = true;
      if (j < d->wcols) {
        if (l <= -kInf && u >= kInf)
          dir = x < 0.0 ? 'I' : 'D';
        else
          dir = x - l < u - x ? 'D' : 'I';
      } else {
        dir = 'D';
      }
    } else {
      const double dj = red[j];
      double G = kNone;
      if (dj > 1e-5) {
        if (j >= d->wcols)
          G = x;
        else if (x - l < u - x)
          G = x - l;
      } else if (dj < -1e-5 && j < d->wcols && u - x < x - l) {
        G = u - x;
      }
      if (std::fabs(g) < eps) g = 0.0;
      dir = h / 1000.0 + g < 0.0 ? 'I' : 'D';
      const int other = h / 1e10 + g < 0.0 ? 'I' : 'D';
      if (other != dir) {
        if (dj > 1e-5 && G < 1e-4) {
          dir = 'D';
        } else if (dj < -1e-5 && G < 1e-4) {
          dir = 'I';
        } else {
          PrimalMove ti, td;
          const int ri = try_direction('I', ti, 1);
          const int rd = try_direction('D', td, 1);
          if (ri != 0)
            dir = 'D';
          else if (rd != 0)
            dir = 'I';
          else
            dir = std::fabs(ti.step) < std::fabs(td.step) ? 'I' : 'D';
        }
      }
    }
    rs = try_direction(dir, mv, 0);
    if (rs == kNoMove && reversible) {
      lp->simplex->index[1] = -1;
      rs = try_direction(dir == 'I' ? 'D' : 'I', mv, 0);
    }
    if (stop_code(rs)) return rs;
    const int32_t repairs = lp->simplex->repair_count;
    if (rs == 0) {
      s->lscalar[mv.leave < 0 ? QUERY_CNT_CROSS_PPUSH : QUERY_CNT_CROSS_PEXCH] += 1;
      len_before = pl->count;
      if (repairs != repairs_seen) {
        repairs_seen = repairs;
        st = recompute_all();
        if (st != 0) return st;
      }
    } else {
      set_aside();
      if (rs != kNoMove) {
        if (repairs == repairs_seen) return rs;
        repairs_seen = repairs;
        st = recompute_all();
        if (st != 0) return st;
      } else if (repairs != repairs_seen) {
        repairs_seen = repairs;
        st = recompute_all();
        if (st != 0) return st;
      }
    }
    // k.-l. callback every 100 tried entries, termination.
    const int32_t tried = N - 1 - countdown;
    int answer = 0;
    if (cb != nullptr && tried % 100 == 0) answer = call_lp_callback(env, lp, cb, handle, 4);
    const int term = answer != 0 ? 0 : callback_check_termination(env);
    if (answer != 0 || term != 0) {
      if (lp->factor != nullptr && lp->factor->updates > 0 && lp->primal != nullptr) {
        st = primopt_refactor(env, lp);
        if (st != 0) return st;
      }
      if (answer != 0) {
        lp->solstat = 13;
      } else {
        if (ouris_is_error_code(term)) return term;
        lp->solstat = term;
      }
      *interrupted = 1;
      break;
    }
    log_entry();
    countdown -= 1;
  }
  // Entries left and the summary.
  if (family == 2 && target != nullptr) {
    int32_t *wstat = solution_colstat(s);
    for (int32_t e = 0; e < pl->count; ++e) {
      const int32_t j = pl->index[e];
      if (wstat[j] != target[j]) {
        wstat[j] = target[j];
        price_column_status_changed(lp, j);
      }
    }
  }
  if (display) {
    const int64_t np = s->lscalar[QUERY_CNT_CROSS_PPUSH], ne = s->lscalar[QUERY_CNT_CROSS_PEXCH];
    if (np == 0 && ne == 0)
      message_printf(env, out, "  Primal:  Fixed no variables.\n");
    else
      message_printf(env, out, "  Primal:  Pushed %lld, exchanged %lld.\n", (long long)np, (long long)ne);
    message_flush_channel(out);
  }
  if (*interrupted == 1) megutil_store_primal_solution(lp, clock);
  return st;
}

}  // namespace

int pmegiddo_primal_push(ZLVENV *env, ZLVLP *lp, double *bcost, const double *lower, const double *upper,
                         double *red, int32_t *interrupted, MegScratch *sc) {
  return primal_push_pass(env, lp, 1, bcost, lower, upper, red, nullptr, nullptr, interrupted, sc);
}

int dmegiddo_primal_push(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper, double *red,
                         const double *cost, int32_t *target, int32_t *interrupted, MegScratch *sc) {
  return primal_push_pass(env, lp, 2, nullptr, lower, upper, red, cost, target, interrupted, sc);
}

// ---- Dual push ---------------------------------------------------------------------

namespace {

// Value of working column j in the basis record: the column value, or the
// activity of the row of a logical column.
double interior_value(const ZLVLP *lp, int32_t j) {
  const BasisRecord *b = lp->basis;
  if (j < lp->lpdata->cols) return b != nullptr && b->x != nullptr ? b->x[j] : 0.0;
  double a = 0.0;
  const int32_t r = megutil_unit_row(lp, j, &a);
  return r >= 0 && b != nullptr && b->rowval != nullptr ? b->rowval[r] : 0.0;
}

// Dot product of a row of the inverse with a dense row vector.
double rho_dot(const SparseVec &rho, const double *v) {
  double t = 0.0;
  for (int32_t e = 0; e < rho.count; ++e) t += rho.values[e] * v[rho.indices[e]];
  return t;
}

// Withdraws the rows of column e from the singleton shortcut.
void withdraw_rows(const ZLVLP *lp, int32_t e, double *coef_of_row) {
  const LpData *d = lp->lpdata;
  if (e < d->wcols) {
    const int64_t b = d->matbeg[e], end = b + d->matcnt[e];
    for (int64_t t = b; t < end; ++t) coef_of_row[d->matind[t]] = 0.0;
    return;
  }
  double a = 0.0;
  const int32_t r = megutil_unit_row(lp, e, &a);
  if (r >= 0) coef_of_row[r] = 0.0;
}

// The row vector q after an exchange: k's new bound value times its column
// leaves it, e's old bound value times its column comes back.
void exchange_row_vector(ZLVLP *lp, double *q, int32_t k, int32_t kstat, int32_t e,
                         int32_t estat, DetClock *clock) {
  const LpData *d = lp->lpdata;
  auto bound_value = [&](int32_t j, int32_t st) {
    if (j >= d->wcols) return 0.0;
    const double v = st == 0 ? d->lb[j] : st == 2 ? d->ub[j] : 0.0;
    return v > -kInf && v < kInf ? v : 0.0;
  };
  auto add = [&](int32_t j, double v) {
    if (v == 0.0) return;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t t = 0; t < col.count; ++t) q[col.indices[t]] += v * col.values[t];
    charge(clock, 3 * int64_t(col.count));
  };
  add(k, -bound_value(k, kstat));
  add(e, bound_value(e, estat));
}

// Empties the factor's saved spike: the next update derives it from the
// entering column.
void reset_spike(LuFactor *f) {
  if (f != nullptr) lu_visit(f, [&]<class R, class I>() { lu_as<R, I>(f)->spike.count = 0; });
}

// Refactorisation inside the factor update of a dual move: the dual
// simplex's own, which recomputes the duals and reduced costs.
int dual_refactor_cb(ZLVENV *env, ZLVLP *lp, void *) { return dualopt_refactor(env, lp); }

// Pivot row of the move's row of the inverse over the nonbasic columns and
// the dual ratio test in the move's direction.
void dual_ratio(ZLVLP *lp, DualMove *mv, double tol, DetClock *clock) {
  DualSimplexWork *w = lp->dual;
  sparse_dvec_clear(&w->pivot_row, clock);
  price_row_times_matrix(&w->pivot_row, &w->rho, lp->rowwise, solution_colstat(lp->solution), nullptr,
                         clock);
  mv->bound = megutil_dual_ratio_candidates(&w->pivot_row, solution_redcost(lp->solution), w->box_lower,
                                            w->box_upper, mv->dir, &mv->count, tol, mv->cols,
                                            mv->ratios, mv->mags, clock);
  mv->enter = -1;
  mv->ntie = 0;
  mv->step = 0.0;
}

// The reduced costs of the pivot row's columns after a dual step t in the
// move's direction.
void step_reduced_costs(ZLVLP *lp, const DualMove *mv, double t, DetClock *clock) {
  const DenseIndexedVec &row = lp->dual->pivot_row;
  const int32_t *stat = solution_colstat(lp->solution);
  double *dj = solution_redcost(lp->solution);
  const double x = mv->dir == 'I' ? -t : t;
  for (int32_t e = 0; e < row.nnz; ++e) {
    const int32_t j = row.indices[e];
    if (stat[j] != 1) dj[j] += x * row.values[j];
  }
  charge(clock, 2 * int64_t(row.nnz));
}

}  // namespace

namespace {

// A dual move of either family once the leaving status is set: a push
// drops the reduced cost of the position, an exchange brings column
// mv->enter into the basis at the position.
int dual_move_common(ZLVENV *env, ZLVLP *lp, DualMove *mv) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DualSimplexWork *w = lp->dual;
  const double sense = double(d->objsen);
  const int32_t p = mv->pos, k = mv->leave;
  if (mv->enter < 0) {
    // Push: the reduced cost of k reaches zero, k stays basic at its own cost.
    step_reduced_costs(lp, mv, std::fabs(mv->delta), clock);
    solution_basiccost(s)[p] = k < d->icols ? sense * w->cost[k] : 0.0;
    superbas_list_remove(&s->dlist, p);
    megutil_refresh_dual_marks(lp, k, -1, mv->count, mv->cols, mv->ratios, mv->ntie, mv->ties,
                               std::fabs(mv->delta), mv->mark_tol, clock);
    return 0;
  }
  // Exchange: column e enters at position p, k leaves with status leave_stat.
  const int32_t e = mv->enter;
  int32_t *stat = solution_colstat(s);
  int32_t *head = solution_head(s);
  double *dj = solution_redcost(s);
  const DenseIndexedVec &row = w->pivot_row;
  const int32_t estat = stat[e];
  const double pivot = estat == 2 ? row.values[e] : -row.values[e];
  const double t = mv->step;
  if (k < d->icols_art) stat[k] = mv->leave_stat;
  stat[e] = 1;
  head[p] = e;
  if (int32_t *map = build_position_map(lp); map != nullptr) {
    map[k] = -1;
    map[e] = p;
  }
  if (e < d->wcols) {
    basic_lower(s)[p] = mv->lower[e];
    basic_upper(s)[p] = mv->upper[e];
  } else {
    basic_lower(s)[p] = 0.0;
    basic_upper(s)[p] = kInf;
  }
  solution_basiccost(s)[p] = e < d->icols ? sense * w->cost[e] : 0.0;
  price_rowcopy_remove_column(lp, e, clock);
  price_rowcopy_append_column(lp, k, clock);
  price_column_status_changed(lp, k);
  price_column_status_changed(lp, e);
  superbas_list_remove(&s->dlist, p);
  // In both families: a column left listed once basic would have its value
  // taken again by every nonbasic right-hand side built from the list.
  superbas_list_remove(&s->plist, e);
  if (mv->q != nullptr) exchange_row_vector(lp, mv->q, k, mv->leave_stat, e, estat, clock);
  // The factor update derives the spike from the entering column (the
  // check left it and the row of U^-1 in place).
  LuFactor *f = lp->factor;
  SparseVec col;
  sparse_get_column(lp, e, &col);
  int st = lu_visit(f, [&]<class R, class I>() {
    return ftsolve_update<R, I>(env, lp, p, k, &col, pivot, dual_refactor_cb, nullptr);
  });
  if (st == 9002) st = 0;
  if (st != 0) return st;
  if (lp->factor->updates > 0 && t != 0.0) step_reduced_costs(lp, mv, t, clock);
  if (k < d->icols) {
    double dk = mark(lp, k) == 2 ? 1e37 : (mv->dir == 'I' ? mv->delta + t : mv->delta - t);
    if (mv->leave_stat == 2 && dk < 1e37) dk = -dk;
    dj[k] = dk;
  }
  dj[e] = 1e37;
  megutil_refresh_dual_marks(lp, k, e, mv->count, mv->cols, mv->ratios, mv->ntie, mv->ties, t,
                             mv->mark_tol, clock);
  return 0;
}

}  // namespace

int pmegiddo_sort_dual_list(ZLVENV *env, ZLVLP *lp) {
  const int32_t m = lp->lpdata->rows;
  IndexValueList *dl = &lp->solution->dlist;
  const int32_t L = dl->count;
  if (m < 100 || L < 2) return 0;
  const DualSimplexWork *w = lp->dual;
  const double *weight = w != nullptr && w->weighted != nullptr ? w->weighted->norm : nullptr;
  if (weight != nullptr && weight[0] < 0.0) weight = nullptr;
  // Heavy rows (large weights) take the low buckets; the visit from the
  // end of the list takes light rows first.
  return bucket_sort_list(env, dl, m, [&](int32_t p) {
    double wt = weight != nullptr && p >= 0 && p < m ? weight[p] : 1.0;
    wt = std::min(std::max(wt, 0.0), double(m));
    const int64_t key = int64_t(wt);
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(m - 1, m - key)));
  });
}

int pmegiddo_apply_dual_move(ZLVENV *env, ZLVLP *lp, DualMove *mv) {
  if (mv->enter < 0) return dual_move_common(env, lp, mv);
  // The leaving variable takes its target status; target 3 keeps it
  // superbasic at its interior value.
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t k = mv->leave;
  bool join = false;
  if (k >= d->icols || mv->target == nullptr) {
    mv->leave_stat = 0;
  } else {
    const int32_t t = mv->target[k];
    join = t != 0 && t != 2;
    mv->leave_stat = join ? 3 : t;
  }
  if (join) {
    const double v = interior_value(lp, k);
    if (superbas_list_set(env, &s->plist, k, v) != 0) {
      const double l = k < d->wcols ? mv->lower[k] : 0.0, u = k < d->wcols ? mv->upper[k] : kInf;
      mv->leave_stat = (k >= d->wcols || u - v > v - l) ? 0 : 2;
    }
  }
  int st = dual_move_common(env, lp, mv);
  // An update that rebuilt the factor (no pending updates) orders the rest
  // of the list by the pricing weights again.
  if (st == 0 && lp->factor != nullptr && lp->factor->updates == 0 &&
      zlvparams_int_or(env, 1054, 2) >= 2)
    st = pmegiddo_sort_dual_list(env, lp);
  return st;
}

int dmegiddo_apply_dual_move(ZLVENV *env, ZLVLP *lp, DualMove *mv) {
  if (mv->enter < 0) return dual_move_common(env, lp, mv);
  // The leaving variable goes to the bound its reduced cost's sign asks
  // for, but never to an infinite one (it would take an infinite value):
  // a slack or artificial column to its bound 0.
  const LpData *d = lp->lpdata;
  const int32_t k = mv->leave;
  int32_t t = mv->delta < 0.0 ? 2 : 0;
  if (k >= d->wcols) {
    t = 0;
  } else {
    if (t == 2 && d->ub[k] >= kInf) t = 0;
    if (t == 0 && d->lb[k] <= -kInf && d->ub[k] < kInf) t = 2;
  }
  mv->leave_stat = t;
  return dual_move_common(env, lp, mv);
}

int dmegiddo_dual_push_step(ZLVENV *env, ZLVLP *lp, DualMove *mv, DualApply apply, int32_t trial) {
  reset_spike(lp->factor);
  const double S = mv->bound, dl = mv->delta;
  const double after = mv->dir == 'I' ? dl + S : dl - S;
  if ((dl >= 0.0 && after <= 0.0) || (dl <= 0.0 && after >= 0.0)) {
    // The reduced cost reaches zero within the bound: a push.
    mv->step = std::fabs(dl);
    mv->enter = -1;
    return trial != 0 ? 0 : apply(env, lp, mv);
  }
  mv->step = 0.0;
  if (mv->count == 0) return kNoMove;
  double step = 0.0, p = 0.0;
  megutil_choose_entering(lp, mv->count, mv->ratios, mv->mags, mv->cols, mv->ties, S, &step, &p,
                          &mv->ntie, clock_of(env));
  if (p <= 0.0) return kNoMove;
  mv->step = step;
  mv->enter = lp->simplex->index[0];
  const double R = p >= 0.1 ? p : sparse_dvec_maxabs(&lp->dual->pivot_row, clock_of(env));
  if (p < 1e-8 || p / R < 1e-8) return kNoMove;
  if (trial != 0) return 0;
  // The factor's stability check of the update; it leaves the row of U^-1
  // and the spike for the update. An exchange the check refuses (a growth
  // the factor does not accept) is no move: made anyway, it would leave a
  // factor whose solves no longer give the basis's values.
  LuFactor *f = lp->factor;
  SparseVec col;
  sparse_get_column(lp, mv->enter, &col);
  int32_t status = 0;
  const int chk = lu_visit(f, [&]<class R2, class I>() {
    return ftsolve_check_pivot<R2, I>(lu_as<R2, I>(f), mv->pos, &col, 0, &status, clock_of(env), p, nullptr);
  });
  if (chk != 0) return kNoMove;
  return apply(env, lp, mv);
}

namespace {

// The dual push pass of both crossovers: family 1 the primal crossover's
// (lower, upper and rhs the primal work's arrays, leaving variables take
// their target statuses), family 2 the dual crossover's (the LP data's
// bounds and the row vector q kept up to date).
int dual_push_pass(ZLVENV *env, ZLVLP *lp, int32_t family, const double *lower, const double *upper,
                   const double *rhs, const int32_t *target, double *q, int32_t *interrupted) {
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  if (w == nullptr || lp->factor == nullptr || sw == nullptr || lp->rowwise == nullptr ||
      w->box_lower == nullptr || w->box_upper == nullptr)
    return 1009;
  if (lower == nullptr) lower = d->lb;
  if (upper == nullptr) upper = d->ub;
  ZLVCHNL *out = env_results_channel(env);
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  const double rhoF = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double ratio_tol = family == 1 ? 1e-6 : w->tol_ratio;
  const double mark_tol = family == 1 ? 0.0 : w->tol_ratio;
  const DualApply apply = family == 1 ? pmegiddo_apply_dual_move : dmegiddo_apply_dual_move;
  LegacyCallbackFunc cb = nullptr;
  void *handle = nullptr;
  callback_getlpcallbackfunc(env, &cb, &handle);
  const int32_t R0 = sw->repair_count;
  TimerRecord timer{};
  if (display)
    zeit_timer_start(env, &timer);
  else
    zeit_timer_zero(&timer);
  s->method = 2;
  IndexValueList *dl = &s->dlist;
  int32_t N = dl->count;
  if (N >= 1 && display) {
    if (N == 1)
      message_printf(env, out, "  Dual:  Fixing 1 variable.\n");
    else
      message_printf(env, out, "  Dual:  Fixing %lld variables.\n", (long long)N);
    message_flush_channel(out);
  }
  const int32_t m = d->rows, NA = d->icols_art;
  Allocator *a = alloc_of(env);
  int32_t *count = load_alloc<int32_t>(a, std::max<int32_t>(1, std::max(NA, m)));
  int32_t *row_of_pos = load_alloc<int32_t>(a, std::max<int32_t>(1, m));
  double *coef_of_row = load_alloc<double>(a, std::max<int32_t>(1, m));
  // Candidates of the dual ratio test, one room per column.
  int32_t *cols = load_alloc<int32_t>(a, std::max<int32_t>(1, NA));
  int32_t *ties = load_alloc<int32_t>(a, std::max<int32_t>(1, NA));
  double *ratios = load_alloc<double>(a, std::max<int32_t>(1, NA));
  double *mags = load_alloc<double>(a, std::max<int32_t>(1, NA));
  auto release = [&]() {
    zlvsys_free(a, &count);
    zlvsys_free(a, &row_of_pos);
    zlvsys_free(a, &coef_of_row);
    zlvsys_free(a, &cols);
    zlvsys_free(a, &ties);
    zlvsys_free(a, &ratios);
    zlvsys_free(a, &mags);
  };
  if (count == nullptr || row_of_pos == nullptr || coef_of_row == nullptr || cols == nullptr ||
      ties == nullptr || ratios == nullptr || mags == nullptr) {
    release();
    return 1001;
  }
  megutil_singleton_rows(lp, row_of_pos, coef_of_row, count, clock);
  sparse_dvec_clear(&sw->vec, clock);
  sparse_dvec_clear(&w->pivot_row, clock);
  int st = 0;
  if (family == 1 && zlvparams_int_or(env, 1054, 2) >= 2) {
    st = pmegiddo_sort_dual_list(env, lp);
    if (st != 0) {
      release();
      return st;
    }
  }
  if (!s->basic_costs_set) doptutil_set_basic_costs(lp, d->lb, d->ub, clock);
  const double *wrow = sw->drow;  // phase-1 right-hand side
  int32_t front = 0;
  int32_t countdown = N - 1;
  int64_t logged_refactors = -1;
  int64_t moves = 0;
  while (countdown >= 0 && dl->count > front) {
    const int32_t last = dl->count - 1;
    const int32_t p = dl->index[last];
    const double delta = dl->value[last];
    if (p < 0 || p >= m) {
      st = 1003;
      break;
    }
    const int32_t k = solution_head(s)[p];
    const int32_t repairs_entry = sw->repair_count;
    const int64_t refactors_entry = sw->refactor_count;
    sw->index[0] = -1;
    sw->index[1] = k;
    sw->index[2] = p;
    // Row p of the inverse: one entry when k is the only basic column in
    // some row, else a backward solve.
    const int32_t r = row_of_pos[p];
    const bool single = r >= 0 && std::fabs(coef_of_row[r]) > 1e-13;
    if (single) {
      w->rho.count = 1;
      w->rho.indices[0] = r;
      w->rho.values[0] = 1.0 / coef_of_row[r];
    } else {
      LuFactor *f = lp->factor;
      lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &w->rho, p, clock); });
    }
    charge(clock, 4 * int64_t(w->rho.count));
    DualMove mv;
    mv.pos = p;
    mv.leave = k;
    mv.delta = delta;
    mv.cols = cols;
    mv.ties = ties;
    mv.ratios = ratios;
    mv.mags = mags;
    mv.target = target;
    mv.lower = lower;
    mv.upper = upper;
    mv.q = q;
    mv.mark_tol = mark_tol;
    auto attempt = [&](int dr, int32_t trial) {
      mv.dir = dr;
      dual_ratio(lp, &mv, ratio_tol, clock);
      return dmegiddo_dual_push_step(env, lp, &mv, apply, trial);
    };
    // Direction: primal crossover by the phase-1 value of the position
    // (with the pull of k's target status); dual crossover by the phase-1
    // value and the distance of the basic value from the bound it moves
    // towards.
    int dir = delta > 0.0 ? 'D' : 'I';
    bool reversible = false;
    const double sigma = rho_dot(w->rho, wrow);
    if (family == 1) {
      double sg = sigma;
      if (k < d->icols && target != nullptr) {
        const int32_t T = target[k];
        if (T == 0 && delta < 0.0) sg -= 1.0;
        if (T == 2 && delta > 0.0) sg += 1.0;
        if (T == 3) sg += delta > 0.0 ? 1.0 : delta < 0.0 ? -1.0 : 0.0;
      }
      if (std::fabs(sg) <= rhoF) {
        reversible = true;
        sg = delta;
      }
      dir = sg > 0.0 ? 'D' : 'I';
    } else {
      double S = sigma;
      const double Bnd = delta < 0.0 ? basic_upper(s)[p] : basic_lower(s)[p];
      const double h = (q != nullptr ? rho_dot(w->rho, q) : solution_basicval(s)[p]) - Bnd;
      if (std::fabs(S) <= rhoF && std::fabs(h) <= rhoF) {
        reversible = true;
        dir = delta > 0.0 ? 'D' : 'I';
      } else {
        double G = kNone;
        if (k < d->wcols) {
          const double x = interior_value(lp, k), l = d->lb[k], u = d->ub[k];
          if (l > -kInf || u < kInf) G = std::min(l > -kInf ? x - l : kNone, u < kInf ? u - x : kNone);
        } else if (k < d->icols) {
          G = interior_value(lp, k);
        }
        if (std::fabs(S) < rhoF) S = 0.0;
        dir = h / 10000.0 + S > 0.0 ? 'D' : 'I';
        const int other = h / 1e10 + S > 0.0 ? 'D' : 'I';
        if (other != dir) {
          if (G > 1e-5 && delta > 0.0 && delta < 1e-4) {
            dir = 'D';
          } else if (G > 1e-5 && delta < 0.0 && delta > -1e-4) {
            dir = 'I';
          } else {
            // Both directions tried without moving: a failing trial loses,
            // else the shorter step wins (ties to 'D').
            const int ri = attempt('I', 1);
            const double ti = mv.step;
            const int rd = attempt('D', 1);
            const double td = mv.step;
            if (ri != 0)
              dir = 'D';
            else if (rd != 0)
              dir = 'I';
            else
              dir = std::fabs(ti) < std::fabs(td) ? 'I' : 'D';
          }
        }
      }
    }
    // The move: a push when the reduced cost reaches zero within the step
    // bound, else an exchange with the blocking column.
    int rs = attempt(dir, 0);
    if (rs == kNoMove && reversible) {
      sw->index[0] = -1;
      rs = attempt(dir == 'I' ? 'D' : 'I', 0);
    }
    if (stop_code(rs)) {
      st = rs;
      break;
    }
    if (rs == 0) {
      moves += 1;
      s->lscalar[mv.enter < 0 ? QUERY_CNT_CROSS_DPUSH : QUERY_CNT_CROSS_DEXCH] += 1;
      if (mv.enter >= 0) withdraw_rows(lp, mv.enter, coef_of_row);
    } else {
      if (rs != kNoMove) {
        st = rs;
        break;
      }
      superbas_list_swap(dl, last, front);
      front += 1;
    }
    if (family == 2 && sw->refactor_count != refactors_entry) {
      // The dual crossover's member: after a rebuilt factor every phase-1
      // box and the phase-1 right-hand side again, and the row vector q.
      for (int32_t j = 0; j < NA; ++j) doptutil_remark_column(lp, j, mark_tol);
      doptutil_nonbasic_rhs(lp, sw->drow, clock);
      if (q != nullptr) poptutil_nonbasic_rhs(lp, q, clock);
    }
    const int32_t tried = N - 1 - countdown;
    int answer = 0;
    if (cb != nullptr && tried % 100 == 0) answer = call_lp_callback(env, lp, cb, handle, 5);
    const int term = answer != 0 ? 0 : callback_check_termination(env);
    if (answer != 0 || term != 0) {
      if (lp->factor->updates > 0) {
        st = dualopt_refactor(env, lp);
        if (st != 0) break;
      }
      if (answer != 0) {
        lp->solstat = 13;
      } else if (term >= 1000) {
        st = term;
        break;
      } else {
        lp->solstat = term;
      }
      *interrupted = 1;
      break;
    }
    if (display) {
      if (countdown == 0 || countdown == N - 1 || sw->refactor_count != logged_refactors) {
        logged_refactors = sw->refactor_count;
        double inf = 0.0, obj = 0.0;
        if (family == 1) {
          inf = pmegiddo_dual_infeasibility(lp, target);
          obj = pmegiddo_dual_objective(env, lp, lower, upper, rhs, target);
        } else {
          inf = doptutil_phase_objective(lp, 1, 1, detmt_dummy_clock());
          obj = doptutil_phase_objective(lp, 1, 2, detmt_dummy_clock());
        }
        message_printf(env, out, "   %6lld DMoves:  Infeasibility %15.8e  Objective %15.8e\n",
                       (long long)countdown, inf, obj);
        message_flush_channel(out);
      }
      if (zeit_ticks_interval_passed(env, &timer, 10000.0))
        zeit_print_elapsed(env, out, "   Elapsed crossover time = ", &timer, countdown, "DMoves");
    }
    if (family == 1 && tried > 0 && tried % 1000 == 0) message_flush_channel(out);
    if (sw->repair_count != repairs_entry) {
      // Repairs: fresh singleton rows and a fresh visit of what is left.
      megutil_singleton_rows(lp, row_of_pos, coef_of_row, count, clock);
      N = dl->count;
      countdown = N - 1;
      front = 0;
      if (double(sw->repair_count - R0) > std::max(100.0, 0.2 * double(countdown))) {
        message_printf(env, out, "Dual singularity.\n");
        break;
      }
      continue;
    }
    countdown -= 1;
  }
  // The moves kept the reduced costs and the phase-1 right-hand side but
  // not the duals, which a push moves without a refactorisation: the duals
  // and the basic values follow from the basis once.
  if (st == 0 && moves > 0) {
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
    if (w->phase == 1) dualopt_recompute_basic(lp, clock);
  }
  release();
  reset_spike(lp->factor);
  if (stop_code(st)) return st;
  if (display) {
    const int64_t np = s->lscalar[QUERY_CNT_CROSS_DPUSH], ne = s->lscalar[QUERY_CNT_CROSS_DEXCH];
    if (np == 0 && ne == 0)
      message_printf(env, out, "  Dual:  Fixed no variables.\n");
    else
      message_printf(env, out, "  Dual:  Pushed %lld, exchanged %lld.\n", (long long)np, (long long)ne);
    message_flush_channel(out);
  }
  if (family == 1 && *interrupted == 1) megutil_store_dual_solution(lp, clock);
  return st;
}

}  // namespace

int pmegiddo_dual_push(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                       const double *rhs, const int32_t *target, int32_t *interrupted) {
  return dual_push_pass(env, lp, 1, lower, upper, rhs, target, nullptr, interrupted);
}

int dmegiddo_dual_push(ZLVENV *env, ZLVLP *lp, double *q, int32_t *interrupted) {
  const LpData *d = lp->lpdata;
  return dual_push_pass(env, lp, 2, d->lb, d->ub, d->rhs, nullptr, q, interrupted);
}

// ---- Switch-over of the primal crossover ----------------------------------------------------

namespace {

// Target status of every column and bound shifts that absorb infeasible
// basic values (counted as shifts of the primal work record, which the
// primal simplex removes at its end); the values go to the basis record.
void set_targets(ZLVENV *env, ZLVLP *lp, const double *red, int32_t *target) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  PrimalSimplexWork *w = lp->primal;
  BasisRecord *b = lp->basis;
  const int32_t m = d->rows, n = d->cols, E = d->wcols, A = d->icols;
  const double delta = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) / 10.0;
  const int32_t *stat = solution_colstat(s);
  const int32_t *head = solution_head(s);
  double *xb = solution_basicval(s);
  double *lo = w->lower, *up = w->upper;
  auto put = [&](int32_t k, double v) {
    if (k < n) {
      b->x[k] = v;
      return;
    }
    double a = 0.0;
    const int32_t r = megutil_unit_row(lp, k, &a);
    if (r >= 0) b->rowval[r] = v;
  };
  for (int32_t i = 0; i < m; ++i) b->rowval[i] = 0.0;
  for (int32_t j = 0; j < E; ++j) {
    if (stat[j] == 1) continue;
    target[j] = stat[j];
    put(j, stat[j] == 0 ? lo[j] : stat[j] == 2 ? up[j] : 0.0);
  }
  for (int32_t j = E; j < A; ++j) target[j] = 0;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = head[p];
    double v = xb[p];
    const double dk = k < d->icols_art ? red[k] : 0.0;
    if (k < E) {
      const double l = lo[k], u = up[k];
      put(k, v);
      if (l > -kInf && v < l - 1e-10) {
        v = std::max(v, -1e17);
        xb[p] = v;
        target[k] = 0;
        lo[k] = v;
        w->perturbation.shifts += 1;
      } else if (u < kInf && v > u + 1e-10) {
        v = std::min(v, 1e17);
        xb[p] = v;
        target[k] = 2;
        up[k] = v;
        w->perturbation.shifts += 1;
      } else {
        const double a = v - l, bb = u - v, c = std::min(a, bb);
        int dir;
        if (dk > 0.0 && bb >= a) dir = 'D';
        else if (dk < 0.0 && a >= bb) dir = 'U';
        else if (dk > 0.0 && c <= dk) dir = 'D';
        else if (dk < 0.0 && c <= -dk) dir = 'U';
        else dir = a <= bb ? 'D' : 'U';
        if (l <= -kInf && u >= kInf) target[k] = 3;
        else if (dir == 'D' && a < delta) target[k] = 0;
        else if (dir == 'U' && bb < delta) target[k] = 2;
        else target[k] = 3;
      }
    } else if (k < A) {
      double a = 0.0;
      const int32_t r = megutil_unit_row(lp, k, &a);
      if (v < -1e-10) {
        target[k] = 0;
        if (r >= 0) w->rhs[r] += std::fabs(v) * a;
        v = 0.0;
        w->perturbation.shifts += 1;
      } else {
        target[k] = v >= delta ? 3 : 0;
      }
      if (r >= 0) b->rowval[r] = v;
    } else {
      double a = 0.0;
      const int32_t r = megutil_unit_row(lp, k, &a);
      if (std::fabs(v) > 1e-10) {
        if (r >= 0) w->rhs[r] += -a * v;
        w->perturbation.shifts += 1;
        v = 0.0;
      }
      if (r >= 0) b->rowval[r] = v;
    }
  }
  charge(clock_of(env), 6 * int64_t(m) + 4 * int64_t(A));
}

}  // namespace

namespace {

// Dual infeasibility of the nonbasic columns before the artificial ones
// (columns at their upper bound hold the reduced cost negated), passing
// over flagged columns; *count gets the number of counted columns.
double nonbasic_dual_infeasibility(const ZLVLP *lp, int32_t *count, double tol) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  double q = 0.0;
  int32_t c = 0;
  for (int32_t j = 0; j < d->icols; ++j) {
    if (stat[j] == 1 || mark(lp, j) != 0) continue;
    const double v = dj[j];
    if (j < d->wcols) {
      if (v < -tol) {
        q -= v;
        ++c;
      } else if (stat[j] == 3 && std::fabs(v) > tol) {
        q += std::fabs(v);
        ++c;
      }
    } else if (stat[j] == 0 && v < -tol) {
      q -= v;
      ++c;
    } else if (stat[j] == 3 && std::fabs(v) > tol) {
      q += std::fabs(v);
      ++c;
    }
  }
  *count = c;
  return q;
}

}  // namespace

double pmegiddo_trial_dual_infeasibility(const ZLVLP *lp, const int32_t *target, int32_t *count, double tol) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  int32_t c = 0;
  double q = nonbasic_dual_infeasibility(lp, &c, tol);
  // The dual list's entries count twice: their whole infeasibility under
  // the targets, and again each entry past the tolerance.
  const IndexValueList &dl = s->dlist;
  q += superbas_list_dual_infeasibility(&dl, head, target, d->icols, detmt_dummy_clock());
  for (int32_t e = 0; e < dl.count; ++e) {
    const int32_t p = dl.index[e];
    const double v = dl.value[e];
    if (p < 0 || p >= d->rows) continue;
    const int32_t k = head[p];
    if (k >= d->icols) continue;
    const int32_t t = target[k];
    if ((t == 3 && std::fabs(v) > tol) || (t == 0 && v < -tol) || (t == 2 && v > tol)) {
      q += std::fabs(v);
      ++c;
    }
  }
  if (count != nullptr) *count = c;
  return q;
}

double pmegiddo_dual_infeasibility(const ZLVLP *lp, const int32_t *target) {
  int32_t c = 0;
  const double q = nonbasic_dual_infeasibility(lp, &c, 0.0);
  return q + superbas_list_dual_infeasibility(&lp->solution->dlist, solution_head(lp->solution), target,
                                              lp->lpdata->icols, detmt_dummy_clock());
}

double pmegiddo_dual_objective(ZLVENV *env, ZLVLP *lp, const double *lower, const double *upper,
                               const double *rhs, const int32_t *target) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t m = d->rows;
  LuFactor *f = lp->factor;
  if (f == nullptr || !f->valid) return 0.0;
  DetClock *clock = detmt_dummy_clock();
  double *y = solution_duals(s);
  lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, solution_basiccost(s), clock); });
  if (rhs == nullptr) rhs = d->rhs;
  const int32_t *stat = solution_colstat(s);
  const double *dj = solution_redcost(s);
  double obj = 0.0;
  for (int32_t i = 0; i < m; ++i) obj += y[i] * rhs[i];
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (mark(lp, j) != 0) continue;
    if (stat[j] == 0 && lower[j] > -kInf) obj += dj[j] * lower[j];
    if (stat[j] == 2 && upper[j] < kInf) obj -= dj[j] * upper[j];
  }
  const int32_t *head = solution_head(s);
  const IndexValueList &dl = s->dlist;
  for (int32_t e = 0; e < dl.count; ++e) {
    const int32_t p = dl.index[e];
    if (p < 0 || p >= m) continue;
    const int32_t k = head[p];
    if (k >= d->wcols || target == nullptr) continue;
    if (target[k] == 0 && lower[k] > -kInf) obj += dl.value[e] * lower[k];
    if (target[k] == 2 && upper[k] < kInf) obj -= dl.value[e] * upper[k];
  }
  (void)env;
  const double off = lp->simplex != nullptr ? lp->simplex->obj_offset : 0.0;
  return obj * double(d->objsen) + off;
}

int pmegiddo_select_dual_superbasics(ZLVENV *env, ZLVLP *lp, const double *red, const double *ratio,
                                     double threshold, double tol) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  DetClock *clock = clock_of(env);
  superbas_list_clear(&s->dlist, clock);
  for (int32_t p = 0; p < d->rows; ++p) {
    const int32_t k = head[p];
    const double t = megutil_eased_column(lp, k) ? 0.09 * threshold : threshold;
    const double dk = k < d->icols_art ? red[k] : 0.0;
    if (t < ratio[p] && std::fabs(dk) > tol) {
      const int st = superbas_list_set(env, &s->dlist, p, std::clamp(dk, -1e17, 1e17));
      if (st != 0) {
        superbas_list_clear(&s->dlist, clock);
        s->dlist.removals = 0;
        return st;
      }
    }
  }
  charge(clock, 3 * int64_t(d->rows));
  return 0;
}

namespace {

// The dual superbasic positions: a threshold search over the ratio of a
// basic variable's distance to its bound and its reduced cost.
int choose_dual_superbasics(ZLVENV *env, ZLVLP *lp, const double *red, const int32_t *target,
                            const double *lower, const double *upper) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  const int32_t m = d->rows;
  const double epopt = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  double *ratio = load_alloc<double>(alloc_of(env), std::max<int32_t>(1, m));
  if (ratio == nullptr) return 1001;
  const int32_t *head = solution_head(s);
  const double *xb = solution_basicval(s);
  for (int32_t p = 0; p < m; ++p) {
    const int32_t k = head[p];
    const double v = xb[p];
    double r = v;
    if (k < d->wcols) {
      const bool fl = lower[k] > -kInf, fu = upper[k] < kInf;
      r = fl || fu ? std::min(fu ? upper[k] - v : kInf, fl ? v - lower[k] : kInf) : kInf;
    }
    const double dk = k < d->icols_art ? std::fabs(red[k]) : 0.0;
    ratio[p] = -std::min(1e20, std::max(1e-13, std::fabs(r))) / std::clamp(dk, 1e-13, 1e20);
  }
  charge(clock, 5 * int64_t(m));
  auto trial = [&](double U, double *q) -> int {
    const int st = pmegiddo_select_dual_superbasics(env, lp, red, ratio, U, epopt);
    if (st != 0) return st;
    doptutil_set_basic_costs(lp, lower, upper, clock);
    doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
    *q = pmegiddo_trial_dual_infeasibility(lp, target, nullptr, epopt);
    return 0;
  };
  double U = -1.0, B = 1e75, Ubest = -1.0;
  int32_t best_count = 0;
  bool last_best = false;
  int st = 0;
  for (;;) {
    double q = 0.0;
    st = trial(U, &q);
    if (st != 0) break;
    last_best = q < B;
    if (q < B) {
      B = q;
      Ubest = U;
      pmegiddo_trial_dual_infeasibility(lp, target, &best_count, epopt);
      if (U <= -999999.9999999999) break;
    } else if (U <= -999999.9999999999) {
      break;
    }
    U *= U <= -10.0 ? 10.0 : 3.17;
    if (doptutil_is_dual_feasible(lp, clock, epopt) != 0) break;
  }
  const bool ended_on_best = last_best;
  if (st == 0 && !last_best) {
    double q = 0.0;
    st = trial(Ubest, &q);
  }
  // A long list is refined by bisection on the magnitude of the listed
  // reduced costs.
  IndexValueList *dl = &s->dlist;
  if (st == 0 && dl->count > 100) {
    bool F = doptutil_is_dual_feasible(lp, clock, epopt) != 0;
    std::vector<int32_t> listed(dl->index, dl->index + dl->count);
    for (int32_t p = 0; p < m; ++p) ratio[p] = 0.0;
    double lo = 1e300, hi = 0.0;
    for (const int32_t p : listed) {
      const int32_t k = head[p];
      const double v = xb[p];
      double r = v;
      if (k < d->wcols) {
        const bool fl = lower[k] > -kInf, fu = upper[k] < kInf;
        r = fl || fu ? std::min(fu ? upper[k] - v : kInf, fl ? v - lower[k] : kInf) : kInf;
      }
      const double dk = k < d->icols_art ? std::fabs(red[k]) : 0.0;
      if (-std::min(1e20, std::max(1e-13, std::fabs(r))) / std::clamp(dk, 1e-13, 1e20) <= -1e6) {
        ratio[p] = 1e75;
        continue;
      }
      ratio[p] = dk;
      lo = std::min(lo, dk);
      hi = std::max(hi, dk);
    }
    charge(clock, 5 * int64_t(listed.size()));
    auto bisect_trial = [&](double t, double *q, int32_t *c) -> int {
      const int rs = pmegiddo_select_dual_superbasics(env, lp, red, ratio, t, epopt);
      if (rs != 0) return rs;
      doptutil_set_basic_costs(lp, lower, upper, clock);
      doptutil_reduced_costs(lp, solution_redcost(s), solution_duals(s), clock);
      *q = pmegiddo_trial_dual_infeasibility(lp, target, c, epopt);
      return 0;
    };
    int32_t W = dl->count, Z = 0;
    bool rebuild_lo = false;
    if (hi <= 0.0 || lo >= 1e299) {
      // the list stays
    } else if (hi <= 2.0 * lo) {
      rebuild_lo = !ended_on_best;
    } else {
      for (;;) {
        const double mid = std::sqrt(std::max(lo, 1e-300) * hi);
        double q = 0.0;
        int32_t c = 0;
        st = bisect_trial(mid, &q, &c);
        if (st != 0) break;
        const int32_t W2 = dl->count;
        const bool feasible = doptutil_is_dual_feasible(lp, clock, epopt) != 0;
        const bool first_kind = feasible && !(F && W2 > W);
        const bool accept = first_kind || (!F && ((q < B && W2 <= W) ||
                                                  (q <= 3.0 * B && c <= 1.05 * best_count && 1.04 * W2 <= W)));
        if (accept) {
          if (first_kind) F = true;
          B = std::min(B, q);
          best_count = std::min(best_count, c);
          W = W2;
          if (hi <= 2.0 * mid) break;
          lo = mid;
          if (W2 <= Z + 100) break;
          continue;
        }
        if (2.0 * lo < mid && W2 + 100 < W) {
          hi = mid;
          Z = W2;
          continue;
        }
        rebuild_lo = true;
        break;
      }
    }
    if (st == 0 && rebuild_lo) {
      // Every listed entry whose ratio is above lo (0.09 lo for continuous
      // and logical columns) and whose reduced cost is not tiny.
      double q = 0.0;
      int32_t c = 0;
      st = bisect_trial(lo, &q, &c);
    }
  }
  zlvsys_free(alloc_of(env), &ratio);
  return st;
}

// Stages 2 and 3 of the primal crossover: targets and shifts, the dual
// records, the dual superbasic choice and the dual push.
int dual_stage(ZLVENV *env, ZLVLP *lp, double *red, int32_t *target, int32_t *interrupted) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  DetClock *clock = clock_of(env);
  PrimalSimplexWork *pw = lp->primal;
  for (int32_t j = 0; j < d->icols_art; ++j) target[j] = 0;
  set_targets(env, lp, red, target);
  superbas_list_scatter_split(&s->plist, lp, lp->basis->x, lp->basis->rowval, clock);
  // The dual records replace the primal ones until the push is done; a
  // dual record of an earlier solve is set aside and comes back unchanged.
  DualSimplexWork *earlier = lp->dual;
  lp->dual = nullptr;
  lp->primal = nullptr;
  SimplexWork *sw = lp->simplex;
  int st = dualopt_init_work(env, lp);
  if (st == 0) {
    // The dual record's tolerances and pricing mode; the simplex record's
    // limits and repair count stay the primal run's.
    const int64_t iter_limit = sw->iter_limit;
    const double time_limit = sw->time_limit, sing_tol = sw->sing_tol, obj_limit = sw->obj_limit;
    const int32_t sing_limit = sw->sing_limit, repair_count = sw->repair_count;
    const int32_t repair_passes = sw->repair_passes, rows = sw->rows;
    dualopt_setup_limits(env, lp, zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0));
    sw->iter_limit = iter_limit;
    sw->time_limit = time_limit;
    sw->sing_tol = sing_tol;
    sw->sing_limit = sing_limit;
    sw->repair_count = repair_count;
    sw->repair_passes = repair_passes;
    sw->obj_limit = obj_limit;
    sw->rows = rows;
    st = price_rowcopy_build(env, lp);
  }
  const int32_t repairs = sw->repair_count;
  if (st == 0) {
    // A repaired factorisation (9002) counts as success; it factorises in
    // the counting repair mode, so that its repairs skip the push below.
    st = refresh_factor(env, lp, 1);
    if (st == 9002) st = 0;
  }
  if (st == 0) {
    price_set_cost_vector(lp, clock);
    st = choose_dual_superbasics(env, lp, red, target, pw->lower, pw->upper);
  }
  if (st == 0) {
    DualSimplexWork *w = lp->dual;
    for (int32_t j = 0; j < d->icols_art; ++j) doptutil_remark_column(lp, j, 0.0);
    doptutil_nonbasic_rhs(lp, sw->drow, clock);
    w->phase = 1;
    // The dual pricing weights: every row at 1, then initialised for the
    // basis (the dual list is sorted by them). Without memory for their
    // record the sort sees weight 1 throughout.
    if (sdsprice_setup_for_switch(env, lp) == 0) {
      dualprice_reset_weights(w->weighted, 0, clock);
      dualprice_init_weights(env, w->weighted, lp, clock);
    }
    if (sw->repair_count == repairs) {
      st = pmegiddo_dual_push(env, lp, pw->lower, pw->upper, pw->rhs, target, interrupted);
      if (st == 0 && lp->solstat == 0 && lp->factor != nullptr && lp->factor->updates > 0)
        st = dualopt_refactor(env, lp);
    }
  }
  price_rowcopy_free(env, lp);
  dualopt_free_work(env, lp);
  lp->dual = earlier;
  lp->primal = pw;
  return st;
}

}  // namespace

// ---- The driver -------------------------------------------------------------------------

int pmegiddo_crossover(ZLVENV *env, ZLVLP *lp, int32_t *interrupted) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->solution == nullptr || lp->simplex == nullptr ||
      lp->primal == nullptr || lp->basis == nullptr || interrupted == nullptr)
    return 1009;
  DetClock *clock = clock_of(env);
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  SimplexWork *sw = lp->simplex;
  PrimalSimplexWork *w = lp->primal;
  ZLVCHNL *out = env_results_channel(env);
  const int32_t method = s->method;
  const int32_t repairs = sw->repair_count;
  const bool display = zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  if (display) message_printf(env, out, "\nPrimal crossover.\n");
  const double floor = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ? 0.9 : 0.1;
  if (sw->markowitz < floor) sw->markowitz = floor;
  Allocator *a = alloc_of(env);
  const int32_t m = d->rows, N = d->icols_art;
  double *red = load_alloc<double>(a, std::max<int32_t>(1, N));
  double *bcost = load_alloc<double>(a, std::max<int32_t>(1, m));
  int32_t *target = load_alloc<int32_t>(a, std::max<int32_t>(1, N));
  MegScratch sc;
  int st = 0;
  if (red == nullptr || bcost == nullptr || target == nullptr || megscratch_alloc(env, &sc, m) != 0) {
    message_printf(env, env_warning_channel(env), "Not enough memory for standard crossover.\n");
  } else {
    megutil_reduced_costs(lp, red, clock);
    st = pmegiddo_basic_values(env, lp, bcost, w->lower, w->upper, w->rhs, 0, sc.ind);
    // A factorisation after repairs (9002) is a sound one: ending with that
    // internal code would fail the run; the repairs are taken up below.
    if (st == 9002) st = 0;
    if (st == 0)
      st = pmegiddo_primal_push(env, lp, bcost, w->lower, w->upper, red, interrupted, &sc);
    if (st == 0 && lp->solstat == 0 && lp->factor != nullptr && lp->factor->updates > 0)
      st = primopt_refactor(env, lp);
    // Repairs since the start changed the basis: its values again.
    if (st == 0 && lp->solstat == 0 && sw->repair_count != repairs) {
      st = pmegiddo_basic_values(env, lp, bcost, w->lower, w->upper, w->rhs, 1, sc.ind);
      if (st == 9002) st = 0;
    }
    if (st == 0 && lp->solstat == 0) {
      megutil_reduced_costs(lp, red, clock);
      st = dual_stage(env, lp, red, target, interrupted);
    }
  }
  zlvsys_free(a, &red);
  zlvsys_free(a, &bcost);
  zlvsys_free(a, &target);
  megscratch_free(env, &sc);
  superbas_list_clear(&s->dlist, clock);
  s->dlist.removals = 0;
  message_flush_channel(out);
  if (*interrupted == 1 && lp->factor != nullptr)
    lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
  s->method = method;
  return st;
}
