// Strong branching engine: the preparatory solve, the cutoff, the pass
// over the tasks (a candidate and a direction), the trial solves and the
// restoration of the problem and the parameters.
//
// The trials run on one working copy of the problem taken after the
// preparatory solve: each trial gives the copy the optimal solution,
// stored start and factorisation of the problem, installs one branch (a column's bound,
// an indicator column's fixing with the bounds its constraints imply, or
// the fixings of one side of a special ordered set), runs the dual simplex
// for at most the iteration limit and puts the bounds back. With marks a
// child's solved point tells how many integer columns stay fractional,
// and it also settles the children of later candidates that contain it;
// candidates whose known estimates cannot come near the best product
// score are passed over. The problem
// itself keeps the solution, basis, factorisation and simplex work of the
// preparatory solve throughout.
#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/simplex/strongbr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kColumnRange = 1201;
constexpr int kOptimalRequired = 1252;
constexpr int kNoBasicSolution = 1261;
constexpr int kAborted = 1263;
constexpr int kTimeLimit = 1266;
constexpr int kTickLimit = 1270;
constexpr int kHiddenSimplexMode = 1017;
constexpr int32_t kStrongMode = 3;
constexpr double kInf = 1e20;
// Simplex work: the state of a fixed column.
constexpr int32_t kStateFixed = 2;
constexpr double kHuge = 1e75;

using SavedParams = StrongParamGuard;

// One dual simplex run with the trials' pricing and Markowitz threshold;
// its iterations are added to the total.
int dual_solve(ZLVENV *env, ZLVLP *lp, int32_t pricing, double markowitz, int64_t *total) {
  int32_t unscaled_ok = 1;
  const int st =
      dualopt_run(env, lp, 0, 0, 0, nullptr, pricing, &markowitz, 0, &unscaled_ok, 0);
  if (total != nullptr && lp->solution != nullptr) *total += lp->solution->lscalar[0];
  return st;
}

// Cutoff c of the estimates: sigma * 1e5 * p, p the first power of ten at
// least |z| (1 for |z| <= 1), kept inside the caller's objective limit.
double cutoff(double z, double sigma, double objllim, double objulim) {
  double p = 1.0;
  const double a = std::fabs(z);
  if (a > 1.0)
    while (p < a) p *= 10.0;
  double c = sigma * 1e5 * p;
  if (sigma > 0 && c > objulim) c = objulim + std::fabs(objulim) * 1e-10;
  if (sigma < 0 && objllim > c) c = objllim - std::fabs(objllim) * 1e-10;
  return c;
}

// Primal steepest-edge norms of the stored start, saved when present.
struct PrimalNorms {
  ZLVENV *env;
  double *norms = nullptr;  // columns, then rows
  int32_t len = 0;
  explicit PrimalNorms(ZLVENV *e) : env(e) {}
  ~PrimalNorms() { zlvsys_free(env->allocator, &norms); }
  void save(ZLVLP *lp) {
    const LpData *d = lp->lpdata;
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(double), int64_t(d->cols) + d->rows + 1)) return;
    norms = static_cast<double *>(zlvsys_malloc(env->allocator, bytes));
    if (norms != nullptr && query_getpnorms(env, lp, norms, norms + d->cols, &len) != 0)
      zlvsys_free(env->allocator, &norms);
  }
};

// State of one call: the problem, the working copy, the preparatory
// solve's results and the candidates' positions in the optimal basis.
struct Pass {
  ZLVENV *env;
  ZLVLP *lp;
  const StrongRequest &req;
  ZLVLP *work = nullptr;
  int32_t *posmap = nullptr;  // basis position of every working column, -1 nonbasic
  double z = 0.0;
  double sigma = 1.0;
  double cut = 0.0;
  int32_t pricing = 0;
  double markowitz = 0.01;
  uint64_t ticks_at_start = 0;
  // Fixed columns of the working copy taken out once for all trials.
  SimpFixedColumns fold{};
  // The working copy's right-hand side and objective constant once the
  // fixed columns are out; a trial that settles a fixed column shifts them
  // (rhs_dirty) and the next trial starts from these again.
  std::vector<double> work_rhs;
  double work_offset = 0.0;
  bool rhs_dirty = false;
  // Columns the current trial fixes, with their values.
  const std::vector<std::pair<int32_t, double>> *fixed_at = nullptr;
  // Dual pricing norms of the optimal basis with the head they belong to,
  // given back to the working copy before every trial: a trial's run
  // stores its own final norms with its basis, which the next trial would
  // otherwise start from.
  std::vector<double> dnorm;
  std::vector<int32_t> dhead;
  // Indicator candidates: per candidate whether its column has indicator
  // constraints, and the list of a branch's own change and the changes
  // those constraints imply, with its save arrays and a zeroed scratch
  // array over the matrix columns.
  std::vector<char> implied;
  BoundChangeList *impl_list = nullptr;
  double *impl_save = nullptr;  // 2 * capacity: lowers, then uppers
  int32_t *impl_scratch = nullptr;
  Pass(ZLVENV *e, ZLVLP *p, const StrongRequest &r) : env(e), lp(p), req(r) {}
  ~Pass() {
    strongbr_link->mipbdchg_free(env, &impl_list);
    zlvsys_free(env->allocator, &impl_save);
    zlvsys_free(env->allocator, &impl_scratch);
    simputil_fixed_free(env, &fold);
    zlvsys_free(env->allocator, &posmap);
    if (work != nullptr) load_freeprob(env, &work);
  }
};

int build_posmap(Pass &ps) {
  const LpData *d = ps.lp->lpdata;
  const int32_t ncols = d->icols_art;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(ncols > 0 ? ncols : 1)))
    return kOutOfMemory;
  ps.posmap = static_cast<int32_t *>(zlvsys_malloc(ps.env->allocator, bytes));
  if (ps.posmap == nullptr) return kOutOfMemory;
  for (int32_t j = 0; j < ncols; ++j) ps.posmap[j] = -1;
  const int32_t *head = solution_head(ps.lp->solution);
  if (head == nullptr) return kNoBasicSolution;
  for (int32_t i = 0; i < d->rows; ++i)
    if (head[i] >= 0 && head[i] < ncols) ps.posmap[head[i]] = i;
  detclock_charge(detmt_env_clock(ps.env), uint64_t(ncols) + uint64_t(d->rows));
  return 0;
}

// The working copy: the model as the problem holds it (scaled alike),
// with its stored start.
int make_work(Pass &ps) {
  int st = 0;
  ps.work = load_clone_problem_for_node(ps.env, ps.lp, 0, &st);
  if (ps.work == nullptr) return st != 0 ? st : kOutOfMemory;
  // The copy's work: its matrix, bounds, objective and row data.
  const LpData *d = ps.lp->lpdata;
  const int64_t nnz = d->cols > 0 ? d->matbeg[d->cols - 1] + d->matcnt[d->cols - 1] : 0;
  detclock_charge(detmt_env_clock(ps.env), uint64_t(2 * nnz + 4 * int64_t(d->cols) + 3 * int64_t(d->rows)));
  if (ouris_has_basis_record(ps.lp)) {
    st = oddutil_transfer_basis(ps.env, ps.lp, ps.work);
  } else {
    // The trials start from a stored start: the copy stores the optimal
    // basis itself when the problem keeps none.
    st = load_copy_solution(ps.env, ps.work, ps.lp);
    if (st == 0) st = simputil_store_basis(ps.env, ps.work, nullptr);
  }
  return st;
}

// Takes the working copy's fixed columns out once for the whole pass, as
// each dual run would otherwise do on entry: bounds 0, their values moved
// into the right-hand side and into the copy's objective constant, which
// the objective limit tests and the reported objectives add. The trials'
// runs then find them at 0 and move nothing. Columns whose bounds a trial changes (the candidates and the
// members of the set table) stay in, so their branches keep their true
// bounds.
int fold_fixed(Pass &ps) {
  ZLVENV *env = ps.env;
  ZLVLP *w = ps.work;
  int st = load_set_simplex_data(env, w, 8, 0.0);
  if (st == 0) st = simputil_mark_columns(env, w);
  // Contradicting bounds are the trial runs' to report.
  if (st != 0) return st == 9022 ? 0 : st;
  SimplexWork *sw = w->simplex;
  LpData *d = w->lpdata;
  if (sw->counter[kWorkFixedCols] == 0) return 0;
  int32_t *marks = load_alloc<int32_t>(env->allocator, d->icols > 0 ? d->icols : 1);
  if (marks == nullptr) return kOutOfMemory;
  int32_t f = 0;
  for (int32_t j = 0; j < d->icols; ++j) {
    marks[j] = sw->icol[j];
    f += marks[j] == kStateFixed ? 1 : 0;
  }
  auto keep = [&](int32_t j) {
    if (j >= 0 && j < d->icols && marks[j] == kStateFixed) {
      marks[j] = 0;
      --f;
    }
  };
  for (int32_t k = 0; k < ps.req.count; ++k) keep(ps.req.candidates[k]);
  // The columns of indicator constraints take implied bounds in trials.
  const IndicatorSet *is = ps.req.implications;
  for (int32_t q = 0; is != nullptr && q < is->count; ++q) {
    keep(is->indcol[q]);
    keep(is->lincol[q]);
  }
  const SosData *sos = ps.req.sos;
  for (int32_t q = 0; sos != nullptr && q < sos->count; ++q)
    for (int64_t p = sos->begins[q]; p < sos->begins[q + 1]; ++p) keep(sos->members[p]);
  detclock_charge(detmt_env_clock(env), uint64_t(d->icols) + uint64_t(ps.req.count));
  const double base = sw->obj_offset;
  if (f > 0) st = simputil_save_bounds(env, w, &ps.fold, marks, f, d->lb, d->ub, d->rhs, base);
  zlvsys_free(env->allocator, &marks);
  if (st != 0 || !ps.fold.saved) return st;
  // The folded columns' objective goes into the work LP's constant term,
  // which the objective limit tests and the reported objectives add.
  d->objoffset += ps.fold.offset - base;
  // The marks and counts of the folded bounds, as the first trial's run
  // would rebuild them.
  st = simputil_mark_columns(env, w);
  return st == 9022 ? 0 : st;
}

// Outcome of one trial: the estimate of its side and its mark.
struct Trial {
  int status = 0;  // error status of the trial (0 when it ran)
  double estimate = 0;
  int32_t mark = kStrongMarkUnsolved;
  bool optimal = false;     // the trial ended optimal and its point was read
  double objective = 0;     // its objective value
};

// Fractional basic integer columns of the trial's optimal solution, or,
// with none and a set table, the violated sets. The point is left in x
// (n entries), the columns the pass or the trial fixed at their values
// (the working copy holds them at 0).
int32_t count_mark(Pass &ps, ZLVLP *w, Trial *t, double *x) {
  const StrongRequest &req = ps.req;
  const int32_t n = w->lpdata->cols;
  int stat = 0;
  double obj = 0;
  int st = solution_solution(ps.env, w, &stat, &obj, x, nullptr, nullptr, nullptr);
  if (st == 0) {
    const double tol = req.int_tolerance;
    int32_t cnt = 0;
    strongbr_link->mipbb_fractionals(ps.env, w, req.ctype, 1, &cnt, nullptr, tol, nullptr, nullptr);
    // Folded columns sit at their saved value, unscaled (the fold keeps the
    // bounds as held), where the copy holds them at 0: a column fixed at a
    // fractional value is counted, which the count over the copy's solution
    // cannot see.
    const double *div = ouris_is_scaled(ps.lp) ? ps.lp->lpdata->act_colscale : nullptr;
    for (int32_t c = 0; c < ps.fold.count; ++c) {
      const int32_t j = ps.fold.index[c];
      if (j < 0 || j >= n) continue;
      x[j] = ps.fold.lower[c] / (div != nullptr ? div[j] : 1.0);
      if (req.ctype != nullptr && (req.ctype[j] == 'B' || req.ctype[j] == 'I') &&
          x[j] - std::floor(x[j] + tol) > tol)
        ++cnt;
    }
    if (ps.fixed_at != nullptr)
      for (const auto &f : *ps.fixed_at) x[f.first] = f.second;
    if (cnt == 0 && req.sos != nullptr) {
      double sum = 0;
      strongbr_link->mipbbsos_sosinfeas(w, req.sos, x, 1, &cnt, &sum, tol);
    }
    t->mark = cnt;
    t->optimal = true;
    t->objective = obj;
  }
  detclock_charge(detmt_env_clock(ps.env), uint64_t(n));
  return st;
}

// Runs one branch on the working copy and puts the copy's bounds back,
// also when the trial fails or is stopped: column j (or -1) gets bounds
// [lo, hi] (scaled as held) and the changes of the list (unscaled values)
// are applied on top. A branch whose bounds cross is infeasible without
// a solve.
Trial run_trial(Pass &ps, const SavedParams &saved, int32_t j, double lo, double hi, const BoundChangeList *list,
                double *point) {
  Trial t;
  ZLVENV *env = ps.env;
  ZLVLP *w = ps.work;
  LpData *d = w->lpdata;
  const double *div = ouris_is_scaled(ps.lp) ? ps.lp->lpdata->act_colscale : nullptr;
  // Bounds of the listed columns before the trial, in list order.
  const int32_t nl = list != nullptr ? list->count : 0;
  double *saved_lo = nullptr, *saved_hi = nullptr;
  if (nl > 0) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(double), 2 * int64_t(nl))) {
      t.status = kOutOfMemory;
      return t;
    }
    saved_lo = static_cast<double *>(zlvsys_malloc(env->allocator, bytes));
    if (saved_lo == nullptr) {
      t.status = kOutOfMemory;
      return t;
    }
    saved_hi = saved_lo + nl;
  }
  // A fresh working state: the copy's derived data of the last trial
  // dropped, the problem's optimal solution installed.
  freezer_invalidate(env, w, 47);
  if (!ps.dnorm.empty())
    t.status = oddutil_copydnorms(env, w, ps.dnorm.data(), ps.dhead.data(), int32_t(ps.dnorm.size()));
  if (t.status == 0) t.status = load_copy_solution(env, w, ps.lp);
  // The copy also takes the problem's factorisation of that basis, so the
  // trial starts without refactorising.
  const LuFactor *saved_factor = ps.lp->factor;
  if (t.status == 0 && saved_factor != nullptr && saved_factor->valid)
    t.status = lu_visit(saved_factor, [&]<class R, class I>() { return lu_copy<R, I>(env, w, saved_factor); });
  // Both copies are work of the trial: the solution's statuses, head and
  // values, and the factor's entries.
  {
    const LpData *pd = ps.lp->lpdata;
    uint64_t work = 2 * uint64_t(pd->icols_art) + 4 * uint64_t(pd->rows);
    if (saved_factor != nullptr && saved_factor->valid && saved_factor->factor_nnz > 0)
      work += 2 * uint64_t(saved_factor->factor_nnz) + 4 * uint64_t(saved_factor->m);
    detclock_charge(detmt_env_clock(env), work);
  }
  if (t.status != 0) {
    zlvsys_free(env->allocator, &saved_lo);
    return t;
  }
  const double old_lo = j >= 0 ? d->lb[j] : 0.0, old_hi = j >= 0 ? d->ub[j] : 0.0;
  DetClock *clock = detmt_env_clock(env);
  // A trial that moved a fixed column into the right-hand side leaves it
  // shifted: the next one starts from the pass's shifted right-hand side.
  if (ps.rhs_dirty) {
    for (int32_t i = 0; i < d->rows; ++i) d->rhs[i] = ps.work_rhs[size_t(i)];
    d->objoffset = ps.work_offset;
    ps.rhs_dirty = false;
    detclock_charge(clock, uint64_t(d->rows));
  }
  // The branch's final bounds per changed column decide whether it is
  // empty, before anything is installed; columns it fixes keep their
  // value for the trial's point (the settled LP holds them at 0).
  std::vector<std::pair<int32_t, double>> fixed_at;
  bool crossed = false;
  {
    std::vector<std::pair<int32_t, std::pair<double, double>>> box;
    auto entry = [&](int32_t c) -> std::pair<double, double> & {
      for (auto &e : box)
        if (e.first == c) return e.second;
      box.push_back({c, {d->lb[c], d->ub[c]}});
      return box.back().second;
    };
    if (j >= 0 && j < d->wcols) entry(j) = {lo, hi};
    for (int32_t k = 0; k < nl; ++k) {
      const int32_t c = list->indices[k];
      if (c < 0 || c >= d->wcols) continue;
      const double v = list->values[k] * (div != nullptr && c < d->cols ? div[c] : 1.0);
      auto &b = entry(c);
      const char kind = list->kinds[k];
      if (kind == 'L' || kind == 'B') b.first = std::fmax(v, b.first);
      if (kind == 'U' || kind == 'B') b.second = std::fmin(v, b.second);
    }
    for (const auto &e : box) {
      if (e.second.first > e.second.second + 1e-10) crossed = true;
      else if (e.second.second - e.second.first < 1e-10 && e.first < d->cols)
        fixed_at.push_back({e.first, e.second.second / (div != nullptr ? div[e.first] : 1.0)});
    }
    detclock_charge(clock, uint64_t(box.size()) * (box.size() + 1));
  }
  if (!crossed) {
    ps.rhs_dirty = !strong_install_branch(env, w, j, ps.posmap, list, saved_lo, saved_hi, lo, hi, div);
    ps.fixed_at = &fixed_at;
  }
  int64_t *total = ps.req.iteration_total;
  if (crossed) {
    t.estimate = ps.sigma * kHuge;
  } else {
    if (ps.req.free_limits) {
      zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -kHuge);
      zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, kHuge);
    }
    t.status = dual_solve(env, w, ps.pricing, ps.markowitz, total);
    strong_check_stop(&t.status, env, w, nullptr);
    if (ps.req.free_limits) saved.restore_limits();
    bool second = false;
    if (t.status == 0 && !ouris_is_dual_feasible(w)) {
      // Not dual feasible: once more with the objective limit inverted, so
      // that the dual method stops as soon as it is dual feasible.
      zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, kHuge);
      zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, -kHuge);
      t.status = dual_solve(env, w, ps.pricing, ps.markowitz, total);
      strong_check_stop(&t.status, env, w, nullptr);
      saved.restore_limits();
      second = true;
    }
    if (t.status == 0) {
      int stat = 0;
      double obj = ps.z;
      if (w->solstat == 3) {
        t.estimate = ps.sigma * kHuge;
      } else if (w->solstat == 12 && !second) {
        t.estimate = ps.cut;
      } else {
        t.status = solution_solution(env, w, &stat, &obj, nullptr, nullptr, nullptr, nullptr);
        t.estimate = obj;
        if (t.status == 0 && stat == 1 && point != nullptr) t.status = count_mark(ps, w, &t, point);
      }
      // A trial that did not reach dual feasibility bounds nothing.
      if (t.status == 0 && !ouris_is_dual_feasible(w)) t.estimate = ps.z;
    }
  }
  ps.fixed_at = nullptr;
  if (!crossed) {
    for (int32_t k = nl - 1; k >= 0; --k) {
      const int32_t c = list->indices[k];
      if (c >= 0 && c < d->wcols) strong_set_bounds(w, c, 0, clock, saved_lo[k], saved_hi[k]);
    }
    if (j >= 0) strong_set_bounds(w, j, 0, clock, old_lo, old_hi);
  }
  zlvsys_free(env->allocator, &saved_lo);
  return t;
}

// Look-ahead bookkeeping: the best candidate and its product score.
struct Lookahead {
  int32_t best = -1;
  double score = -kHuge;
};

// The stop rules once both sides of candidate `index` are known; true to
// stop.
bool stop_after(Pass &ps, Lookahead &la, int32_t index, double dn, double up) {
  const StrongRequest &req = ps.req;
  const bool minimise = ps.sigma > 0;
  const bool one = minimise ? (dn >= ps.cut || up >= ps.cut) : (ps.cut >= dn || ps.cut >= up);
  const bool both = minimise ? (dn >= ps.cut && up >= ps.cut) : (ps.cut >= dn && ps.cut >= up);
  if (int64_t(req.lookahead) < int64_t(req.count) + req.sos_count) {
    if (one) {
      la.best = index;
    } else {
      // A score above the best one so far is an improvement: it becomes
      // the look-ahead score and its candidate the best.
      const double p = strongbr_link->mipbb_productscore(ps.sigma * (dn - ps.z), ps.sigma * (up - ps.z));
      if (p > la.score + 1e-10) {
        la.best = index;
        la.score = p;
      }
    }
    if (la.best >= 0 && int64_t(index) >= int64_t(la.best) + req.lookahead) return true;
  }
  if (req.tick_budget != 0 && mt_clock_load(detmt_env_clock(ps.env)) - ps.ticks_at_start > req.tick_budget)
    return true;
  return both;
}

// Variable candidates in order, each down then up, then the set
// candidates, left then right, with the stop rules after both sides of a
// candidate are known.
int run_pass(Pass &ps, const SavedParams &saved) {
  const StrongRequest &req = ps.req;
  const LpData *d = ps.lp->lpdata;
  const int32_t n = d->cols;
  const double *xb = solution_basicval(ps.lp->solution);
  const double *div = ouris_is_scaled(ps.lp) ? d->act_colscale : nullptr;
  const bool marks = req.down_mark != nullptr;
  Lookahead la;
  GcBuf<double> point(ps.env);
  if ((marks || req.left_mark != nullptr) && !gcbuf_room(point, n)) return kOutOfMemory;
  auto out_of_range = [&](int32_t j) {
    if (j >= 0 && j < n) return false;
    message_printf(ps.env, env_error_channel(ps.env), error_format(ps.env, kColumnRange), static_cast<long long>(j));
    return true;
  };
  // The children of candidate k in direction s (0 down, 1 up): its bounds
  // in the working copy's terms, or false for a nonbasic candidate.
  // An indicator column is branched to 0 and 1, also when it is nonbasic,
  // unless it is fixed.
  auto implied = [&](int32_t k) {
    const int32_t j = req.candidates[k];
    return !ps.implied.empty() && ps.implied[size_t(k)] != 0 &&
           ps.work->lpdata->ub[j] - ps.work->lpdata->lb[j] >= 1e-10;
  };
  auto branch_bounds = [&](int32_t k, int s, double *nlo, double *nhi) {
    const int32_t j = req.candidates[k];
    const int32_t pos = ps.posmap[j];
    const bool ind = implied(k);
    if (pos < 0 && !ind) return false;
    const double f = div != nullptr ? div[j] : 1.0;
    const double v = ind ? 0.0 : std::floor(xb[pos] / f);
    const double lo = ps.work->lpdata->lb[j], hi = ps.work->lpdata->ub[j];
    *nlo = s == 0 ? lo : std::fmin((v + 1.0) * f, hi);
    *nhi = s == 0 ? std::fmax(v * f, lo) : hi;
    return true;
  };
  // The trial of candidate k's side s: for an indicator column its own
  // change and the changes its constraints imply go with it, and a side
  // they make empty is infeasible without a solve.
  auto trial_of = [&](int32_t k, int s, double nlo, double nhi, double *pt) {
    const int32_t j = req.candidates[k];
    if (!implied(k)) return run_trial(ps, saved, j, nlo, nhi, nullptr, pt);
    BoundChangeList *list = ps.impl_list;
    strongbr_link->mipbdchg_clear(list);
    const char kind = s == 0 ? 'U' : 'L';
    const double value = s == 0 ? 0.0 : 1.0;
    list->indices[0] = j;
    list->kinds[0] = kind;
    list->values[0] = value;
    list->count = 1;
    LpData *wd = ps.work->lpdata;
    const int32_t cap = list->capacity;
    if (strong_implied_infeasible(ps.work, req.implications, list, ps.impl_save, ps.impl_save + cap,
                                  ps.impl_scratch, value, wd->lb, wd->ub, div, j, kind,
                                  detmt_env_clock(ps.env))) {
      Trial t;
      t.estimate = ps.sigma * kHuge;
      return t;
    }
    return run_trial(ps, saved, j, nlo, nhi, list, pt);
  };
  if (!marks) {
    for (int32_t k = 0; k < req.count; ++k) {
      if (out_of_range(req.candidates[k])) return -kColumnRange;
      double side[2] = {ps.z, ps.z};
      double nlo = 0, nhi = 0;
      if (!branch_bounds(k, 0, &nlo, &nhi)) {
        // Nonbasic: not branched on; both its sides are known all the same.
        req.down[k] = req.up[k] = -ps.sigma * kInf;
        if (stop_after(ps, la, k, req.down[k], req.up[k])) return 0;
        continue;
      }
      for (int s = 0; s < 2; ++s) {
        branch_bounds(k, s, &nlo, &nhi);
        const Trial t = trial_of(k, s, nlo, nhi, nullptr);
        if (t.status != 0) return t.status;
        side[s] = t.estimate;
        (s == 0 ? req.down : req.up)[k] = t.estimate;
      }
      if (stop_after(ps, la, k, side[0], side[1])) return 0;
    }
  } else {
    // Thresholds of the implied updates: a trial's point at or below the
    // down threshold of a column lies in that column's down child, at or
    // above the up threshold in its up child. Set members are left out.
    const double eprhs = stubs_dbl_param(ps.env, ZLV_PARAM_EPRHS, 1e-6);
    std::vector<double> dthr(static_cast<size_t>(req.count)), uthr(static_cast<size_t>(req.count));
    std::vector<char> member(static_cast<size_t>(n > 0 ? n : 1), 0);
    for (int32_t q = 0; req.sos != nullptr && q < req.sos->count; ++q)
      for (int64_t p = req.sos->begins[q]; p < req.sos->begins[q + 1]; ++p)
        if (req.sos->members[p] >= 0 && req.sos->members[p] < n) member[size_t(req.sos->members[p])] = 1;
    // Every candidate's column is needed before the first trial.
    for (int32_t k = 0; k < req.count; ++k)
      if (out_of_range(req.candidates[k])) return -kColumnRange;
    // The thresholds stand on the optimal point, nonbasic columns included.
    int stat = 0;
    double obj = 0;
    if (int st = solution_solution(ps.env, ps.lp, &stat, &obj, point.p, nullptr, nullptr, nullptr); st != 0)
      return st;
    for (int32_t k = 0; k < req.count; ++k) {
      const int32_t j = req.candidates[k];
      req.down[k] = req.up[k] = ps.sigma * kHuge;
      const double v = point.p[j];
      if (member[size_t(j)] || (!ps.implied.empty() && ps.implied[size_t(k)] != 0)) {
        dthr[size_t(k)] = -kInf;
        uthr[size_t(k)] = kInf;
      } else {
        dthr[size_t(k)] = std::floor(v) + eprhs;
        uthr[size_t(k)] = std::floor(v) + 1 - eprhs;
      }
    }
    const double epopt = stubs_dbl_param(ps.env, ZLV_PARAM_EPOPT, 1e-6);
    double selection = -kHuge;
    int32_t cursor = 0;
    auto psc = [&](int32_t k) {
      return strongbr_link->mipbb_productscore(ps.sigma * (req.down[k] - ps.z), ps.sigma * (req.up[k] - ps.z));
    };
    for (;;) {
      const double t = strongbr_link->mipbbvar_sbshrink(selection);
      int32_t take = -1;
      for (int32_t i = cursor; i < req.count && take < 0; ++i) {
        const bool dset = req.down_mark[i] != -1, uset = req.up_mark[i] != -1;
        if (dset && uset) continue;
        const bool pref_b = req.preference != nullptr && req.preference[i] == 'B';
        if ((pref_b && (dset || uset)) || ps.sigma * req.down[i] >= kHuge || ps.sigma * req.up[i] >= kHuge ||
            psc(i) >= t)
          take = i;
      }
      if (take < 0) break;
      cursor = take;
      const int32_t k = take;
      if (ps.posmap[req.candidates[k]] < 0 && !implied(k)) {
        // Nonbasic: not branched on; its sides are known and the stop
        // rules see it as any other candidate.
        req.down[k] = req.up[k] = -ps.sigma * kInf;
        req.down_mark[k] = req.up_mark[k] = kStrongMarkUnsolved;
        if (stop_after(ps, la, k, req.down[k], req.up[k])) return 0;
        continue;
      }
      int s = 0;
      if (req.down_mark[k] != -1) {
        s = 1;
      } else if (req.up_mark[k] == -1) {
        const char pref = req.preference != nullptr ? req.preference[k] : 0;
        if (pref == 'D') s = 0;
        else if (pref == 'U') s = 1;
        else s = ps.sigma * req.up[k] > ps.sigma * req.down[k] ? 1 : 0;
      }
      double nlo = 0, nhi = 0;
      branch_bounds(k, s, &nlo, &nhi);
      const Trial tr = trial_of(k, s, nlo, nhi, point.p);
      if (tr.status != 0) return tr.status;
      (s == 0 ? req.down : req.up)[k] = tr.estimate;
      (s == 0 ? req.down_mark : req.up_mark)[k] = tr.mark;
      if (tr.optimal) {
        // Candidates whose children contain the trial's point learn from it.
        const bool flat = ps.sigma * (tr.objective - ps.z) <= epopt;
        for (int32_t q = k; q < req.count; ++q) {
          const double xq = point.p[req.candidates[q]];
          auto better = [&](double a, double b) { return ps.sigma > 0 ? std::fmin(a, b) : std::fmax(a, b); };
          if (req.down_mark[q] == -1 && dthr[size_t(q)] >= xq) {
            req.down[q] = better(req.down[q], tr.objective);
            if (flat) {
              req.down[q] = ps.z;
              req.down_mark[q] = tr.mark;
            }
          }
          if (req.up_mark[q] == -1 && xq >= uthr[size_t(q)]) {
            req.up[q] = better(req.up[q], tr.objective);
            if (flat) {
              req.up[q] = ps.z;
              req.up_mark[q] = tr.mark;
            }
          }
          if (req.down_mark[q] != -1 && req.up_mark[q] != -1 && ps.sigma * req.down[q] < kHuge &&
              ps.sigma * req.up[q] < kHuge)
            selection = std::fmax(selection, psc(q));
        }
      }
      if (req.down_mark[k] != -1 && req.up_mark[k] != -1 && stop_after(ps, la, k, req.down[k], req.up[k])) return 0;
    }
  }
  if (req.sos_count > 0) {
    int st = 0;
    BoundChangeList *list = strongbr_link->mipbdchg_new(ps.env, &st);
    if (list == nullptr) return st != 0 ? st : kOutOfMemory;
    const bool smarks = req.left_mark != nullptr;
    for (int32_t k = 0; st == 0 && k < req.sos_count; ++k) {
      double side[2] = {ps.z, ps.z};
      for (int s = 0; st == 0 && s < 2; ++s) {
        strongbr_link->mipbdchg_clear(list);
        st = strongbr_link->mipbbsos_childbounds(ps.env, ps.lp, req.sos, req.sos_sets[k], req.sos_positions[k], s == 0 ? 'L' : 'R',
                                  list);
        if (st != 0) break;
        const Trial t = run_trial(ps, saved, -1, 0.0, 0.0, list, smarks ? point.p : nullptr);
        st = t.status;
        if (st != 0) break;
        side[s] = t.estimate;
        (s == 0 ? req.left : req.right)[k] = t.estimate;
        if (smarks) (s == 0 ? req.left_mark : req.right_mark)[k] = t.mark;
      }
      if (st == 0 && stop_after(ps, la, req.count + k, side[0], side[1])) break;
    }
    strongbr_link->mipbdchg_free(ps.env, &list);
    if (st != 0) return st;
  }
  return 0;
}

// The indicator candidates of the request and the storage of their
// branches: a list with room for the own change and two implied changes
// per constraint, its save arrays and a zeroed scratch array.
int setup_implications(Pass &ps) {
  const IndicatorSet *is = ps.req.implications;
  if (is == nullptr || is->count <= 0 || ps.req.count <= 0) return 0;
  // One pass over the set marks the indicator columns of live constraints.
  int64_t cols = ps.lp->lpdata->wcols;
  for (int32_t q = 0; q < is->count; ++q) cols = std::max<int64_t>({cols, int64_t(is->indcol[q]) + 1, int64_t(is->lincol[q]) + 1});
  std::vector<char> indicator(size_t(cols), 0);
  for (int32_t q = 0; q < is->count; ++q)
    if (is->indcol[q] >= 0 && (is->state[q] == MIPIVAR_ACTIVE1 || is->state[q] == MIPIVAR_ACTIVE0))
      indicator[size_t(is->indcol[q])] = 1;
  ps.implied.assign(size_t(ps.req.count), 0);
  bool any = false;
  for (int32_t k = 0; k < ps.req.count; ++k) {
    const int32_t j = ps.req.candidates[k];
    if (j >= 0 && j < cols && indicator[size_t(j)] != 0) ps.implied[size_t(k)] = 1, any = true;
  }
  detclock_charge(detmt_env_clock(ps.env), uint64_t(ps.req.count) + 2 * uint64_t(is->count));
  if (!any) {
    ps.implied.clear();
    return 0;
  }
  const int64_t cap = 2 * int64_t(is->count) + 1;
  if (cap > 2147483647) return kOutOfMemory;
  int st = 0;
  ps.impl_list = strongbr_link->mipbdchg_new(ps.env, &st);
  if (ps.impl_list == nullptr) return st != 0 ? st : kOutOfMemory;
  if ((st = strongbr_link->mipbdchg_reserve(ps.env, ps.impl_list, int32_t(cap))) != 0) return st;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(double), 2 * cap)) return kOutOfMemory;
  ps.impl_save = static_cast<double *>(zlvsys_malloc(ps.env->allocator, bytes));
  if (!zlvsys_size_sum(&(bytes = 0), 1, sizeof(int32_t), cols)) return kOutOfMemory;
  ps.impl_scratch = static_cast<int32_t *>(zlvsys_calloc(ps.env->allocator, 1, bytes));
  if (ps.impl_save == nullptr || ps.impl_scratch == nullptr) return kOutOfMemory;
  return 0;
}

}  // namespace

bool strong_has_implications(const IndicatorSet *set, int32_t j) {
  if (set == nullptr || j < 0) return false;
  bool found = false;
  mipivar_each_on_indicator(set, j, [&](int32_t) { found = true; });
  return found;
}

bool strong_changes_infeasible(double *lowers, double *uppers, const double *divisors,
                               const BoundChangeList *list, double *save_lo, double *save_hi,
                               DetClock *clock) {
  const int32_t nl = list != nullptr ? list->count : 0;
  bool crossed = false;
  for (int32_t k = 0; k < nl; ++k) {
    const int32_t c = list->indices[k];
    save_lo[k] = lowers[c];
    save_hi[k] = uppers[c];
    const double v = list->values[k] * (divisors != nullptr ? divisors[c] : 1.0);
    const char kind = list->kinds[k];
    if (kind == 'L' || kind == 'B') lowers[c] = std::fmax(v, lowers[c]);
    if (kind == 'U' || kind == 'B') uppers[c] = std::fmin(v, uppers[c]);
    if (lowers[c] > uppers[c] + 1e-10) crossed = true;
  }
  for (int32_t k = nl - 1; k >= 0; --k) {
    lowers[list->indices[k]] = save_lo[k];
    uppers[list->indices[k]] = save_hi[k];
  }
  detclock_charge(clock, 2 * uint64_t(nl) + 1);
  return crossed;
}

bool strong_implied_infeasible(const ZLVLP *lp, const IndicatorSet *set, BoundChangeList *list,
                               double *save_lo, double *save_hi, int32_t *scratch, double value,
                               double *lowers, double *uppers, const double *divisors, int32_t column,
                               char kind, DetClock *clock) {
  if (set != nullptr && list != nullptr) {
    MipivarBoundList out{list->count, list->capacity, list->indices, list->kinds, list->values};
    strongbr_link->mipivar_implybinfix(set, 1, &column, &kind, &value, nullptr, nullptr, nullptr, scratch, &out);
    // Only changes of the problem's matrix columns are kept.
    const int32_t ncols = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0;
    int32_t kept = list->count;
    for (int32_t t = list->count; t < out.count; ++t) {
      if (list->indices[t] < 0 || list->indices[t] >= ncols) continue;
      list->indices[kept] = list->indices[t];
      list->kinds[kept] = list->kinds[t];
      list->values[kept++] = list->values[t];
    }
    detclock_charge(clock, uint64_t(out.count - list->count) + 1);
    list->count = kept;
  }
  return strong_changes_infeasible(lowers, uppers, divisors, list, save_lo, save_hi, clock);
}

void strong_check_solve(int *status, ZLVENV *env, ZLVLP *lp) {
  if (*status != 0) return;
  if (lp != nullptr && lp->solstat == 13) {
    *status = kAborted;
    return;
  }
  const int t = callback_check_termination(env);
  *status = t == 11 ? kTimeLimit : t == 25 ? kTickLimit : t == 13 ? kAborted : t;
}

void strong_check_stop(int *status, ZLVENV *env, ZLVLP *lp, int32_t *stop_mark) {
  strong_check_solve(status, env, lp);
  if (*status != 0 && stop_mark != nullptr) *stop_mark = 1;
}

void strong_set_bounds(ZLVLP *lp, int32_t j, int32_t keep_rowcopy, DetClock *clock, double lower,
                       double upper) {
  LpData *d = lp->lpdata;
  if (d == nullptr || j < 0 || j >= d->wcols) return;
  SimplexWork *w = lp->simplex != nullptr && lp->simplex->valid ? lp->simplex : nullptr;
  int32_t before = -1;
  if (w != nullptr) {
    before = w->icol[j];
    if (before == kStateFixed) {
      w->counter[kWorkNonfixedNz] += d->matcnt[j];
      w->counter[kWorkFixedCols] -= 1;
      w->icol[j] = 0;
    } else if (d->lb[j] <= -kInf && d->ub[j] >= kInf) {
      w->counter[kWorkFreeCols] -= 1;
    }
  }
  d->lb[j] = lower;
  d->ub[j] = upper;
  if (w == nullptr) return;
  if (lower <= -kInf && upper >= kInf) {
    w->counter[kWorkFreeCols] += 1;
  } else if (upper - lower < 1e-10) {
    w->counter[kWorkFixedCols] += 1;
    w->counter[kWorkNonfixedNz] -= d->matcnt[j];
    w->icol[j] = kStateFixed;
  }
  const int32_t after = w->icol[j];
  if (!keep_rowcopy || before == after) return;
  if (before == kStateFixed) {
    price_rowcopy_append_column(lp, j, clock);
  } else if (after == kStateFixed && lp->solution != nullptr &&
             solution_colstat(lp->solution)[j] != 1) {
    // The copy drops a column only while it is not marked fixed.
    w->icol[j] = 0;
    price_rowcopy_remove_column(lp, j, clock);
    w->icol[j] = kStateFixed;
  }
}

namespace {

// The status of column j after its bounds became [lo, hi]: a nonbasic
// column resting on a bound that is now infinite moves to the other bound,
// or becomes free without one.
void adjust_status(ZLVLP *lp, int32_t j, double lo, double hi) {
  if (lp->solution == nullptr) return;
  int32_t *cs = solution_colstat(lp->solution);
  if (cs == nullptr) return;
  int32_t &c = cs[j];
  const bool lo_inf = lo <= -kInf, hi_inf = hi >= kInf;
  if (c == 2 && hi_inf) c = lo_inf ? 3 : 0;
  else if (c == 3) c = !hi_inf ? 2 : !lo_inf ? 0 : 3;
  else if (c == 0 && lo_inf) c = !hi_inf ? 2 : 3;
}

}  // namespace

bool strong_settle_column(ZLVLP *lp, int32_t j, const int32_t *posmap, DetClock *clock) {
  LpData *d = lp->lpdata;
  if (d == nullptr || j < 0 || j >= d->wcols) return true;
  const SimplexWork *w = lp->simplex != nullptr && lp->simplex->valid ? lp->simplex : nullptr;
  const bool fixed = w != nullptr && w->icol[j] == kStateFixed;
  SolutionRecord *s = lp->solution;
  if (posmap != nullptr && posmap[j] >= 0 && s != nullptr && posmap[j] < d->rows) {
    pricecore::basic_lower(s)[posmap[j]] = fixed ? 0.0 : d->lb[j];
    pricecore::basic_upper(s)[posmap[j]] = fixed ? 0.0 : d->ub[j];
  }
  if (!fixed) return true;
  const double b = d->ub[j];
  d->lb[j] = 0.0;
  d->ub[j] = 0.0;
  if (b == 0.0 || std::fabs(b) >= kInf) return true;
  SparseVec col{};
  sparse_get_column(lp, j, &col);
  for (int32_t q = 0; q < col.count; ++q)
    if (col.indices[q] >= 0 && col.indices[q] < d->rows) d->rhs[col.indices[q]] -= b * col.values[q];
  d->objoffset += d->obj[j] * b;
  detclock_charge(clock, uint64_t(col.count) + 1);
  return false;
}

bool strong_install_branch(ZLVENV *env, ZLVLP *lp, int32_t j, const int32_t *posmap,
                           const BoundChangeList *list, double *save_lo, double *save_hi, double lower,
                           double upper, const double *divisors) {
  LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  bool untouched = true;
  if (j >= 0 && j < d->wcols) {
    strong_set_bounds(lp, j, 1, clock, lower, upper);
    adjust_status(lp, j, d->lb[j], d->ub[j]);
    untouched = strong_settle_column(lp, j, posmap, clock) && untouched;
  }
  const int32_t nl = list != nullptr ? list->count : 0;
  for (int32_t k = 0; k < nl; ++k) {
    const int32_t c = list->indices[k];
    save_lo[k] = c >= 0 && c < d->wcols ? d->lb[c] : 0.0;
    save_hi[k] = c >= 0 && c < d->wcols ? d->ub[c] : 0.0;
    if (c < 0 || c >= d->wcols) continue;
    const double v = list->values[k] * (divisors != nullptr && c < d->cols ? divisors[c] : 1.0);
    double nlo = d->lb[c], nhi = d->ub[c];
    const char kind = list->kinds[k];
    if (kind == 'L' || kind == 'B') nlo = std::fmax(v, nlo);
    if (kind == 'U' || kind == 'B') nhi = std::fmin(v, nhi);
    strong_set_bounds(lp, c, 1, clock, nlo, nhi);
  }
  for (int32_t k = 0; k < nl; ++k) {
    const int32_t c = list->indices[k];
    if (c < 0 || c >= d->wcols) continue;
    adjust_status(lp, c, d->lb[c], d->ub[c]);
    untouched = strong_settle_column(lp, c, posmap, clock) && untouched;
  }
  if (lp->simplex != nullptr && lp->simplex->valid) lp->simplex->counter[kWorkFixedCols] = 0;
  detclock_charge(clock, uint64_t(nl) + 1);
  return untouched;
}

int strong_evaluate(ZLVENV *env, ZLVLP *lp, const StrongRequest &req) {
  if (req.iteration_total != nullptr) *req.iteration_total = 0;
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (req.count < 0 || req.sos_count < 0) return 1003;
  if ((req.count > 0 && (req.candidates == nullptr || req.down == nullptr || req.up == nullptr)) ||
      (req.sos_count > 0 && (req.left == nullptr || req.right == nullptr)))
    return 1004;
  if ((req.down_mark == nullptr) != (req.up_mark == nullptr) ||
      (req.left_mark == nullptr) != (req.right_mark == nullptr) || (req.sos_count > 0 && req.sos == nullptr))
    return 1004;
  if (req.down_mark != nullptr)
    for (int32_t k = 0; k < req.count; ++k) req.down_mark[k] = req.up_mark[k] = -1;

  SavedParams saved(env);
  Pass ps(env, lp, req);
  ps.ticks_at_start = mt_clock_load(detmt_env_clock(env));
  PrimalNorms pn(env);
  bool z_read = false;
  // Everything up to the end of the pass; the ending below runs after
  // every outcome.
  int st = [&]() -> int {
    if (int st = setup_implications(ps); st != 0) return st;

    // Pricing of the trials: a steepest-edge rule when the problem has dual
    // norms, else devex.
    const bool dnorms = ouris_has_dnorms(lp) != 0;
    if (dnorms) {
      const int32_t p = req.pricing != 0 ? req.pricing : saved.dpriind;
      ps.pricing = (p == 2 || p == 3 || p == 4) ? p : 4;
    } else {
      ps.pricing = 5;
    }
    zlvparams_set_int(env, ZLV_PARAM_DPRIIND, ps.pricing);
    // Primal norms survive the call as they were.
    if (ouris_has_pnorms(lp)) pn.save(lp);

    // A user refactorisation interval shorter than a short iteration limit
    // is raised above it.
    int32_t interval = 0, automatic = 0;
    load_get_refactor_interval(env, &interval, &automatic);
    if (interval < req.iteration_limit && req.iteration_limit <= 200)
      zlvparams_set_int(env, ZLV_PARAM_REINV, int32_t(req.iteration_limit) + 1);
    // A factorisation kept under the automatic refactorisation interval is
    // dropped, so the trials copy a fresh one.
    if (lp->factor != nullptr)
      lu_visit(lp->factor, [&]<class R, class I>() {
        if (lu_as<R, I>(lp->factor)->eta_automatic != 0) lu_discard<R, I>(env, lp);
      });
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
    zlvparams_set_int(env, kHiddenSimplexMode, 0);
    ps.markowitz = stubs_dbl_param(env, ZLV_PARAM_EPMRK, 0.01);
    if (stubs_int_param(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && ps.markowitz == 0.01)
      ps.markowitz = 0.9;

    // Preparatory solve.
    int st = dual_solve(env, lp, ps.pricing, ps.markowitz, req.iteration_total);
    strong_check_solve(&st, env, lp);
    if (st != 0) return st;
    int stat = 0;
    st = solution_solution(env, lp, &stat, &ps.z, nullptr, nullptr, nullptr, nullptr);
    if (st == 1217) st = kOptimalRequired;
    if (st != 0) return st;
    z_read = true;
    if (stat != 1 && stat != 5) return kOptimalRequired;
    if (ouris_has_psb_list(lp) || ouris_has_dsb_list(lp)) return kNoBasicSolution;
    ps.sigma = lp->lpdata->objsen == -1 ? -1.0 : 1.0;

    if (req.left_mark != nullptr)
      for (int32_t k = 0; k < req.sos_count; ++k) req.left_mark[k] = req.right_mark[k] = -1;
    for (int32_t k = 0; k < req.count; ++k) req.down[k] = req.up[k] = ps.z;
    ps.cut = cutoff(ps.z, ps.sigma, saved.objllim, saved.objulim);

    for (int32_t k = 0; k < req.sos_count; ++k) req.left[k] = req.right[k] = ps.z;
    if (req.count > 0 || req.sos_count > 0) {
      zlvparams_set_long(env, ZLV_PARAM_ITLIM, req.iteration_limit);
      zlvparams_set_int(env, kHiddenSimplexMode, kStrongMode);
      st = build_posmap(ps);
      if (st == 0) st = make_work(ps);
      if (st == 0 && ouris_has_dnorms(ps.work)) {
        const BasisRecord *b = ps.work->basis;
        ps.dnorm.assign(b->dnorm, b->dnorm + b->last_word);
        ps.dhead.assign(b->rowint, b->rowint + b->last_word);
      }
      if (st == 0) st = fold_fixed(ps);
      if (st == 0) {
        const LpData *wd = ps.work->lpdata;
        ps.work_rhs.assign(wd->rhs, wd->rhs + wd->rows);
        ps.work_offset = wd->objoffset;
      }
      if (st == 0) st = run_pass(ps, saved);
    }
    return st;
  }();
  // Sides never evaluated keep the relaxation's value.
  if (req.down_mark != nullptr && z_read)
    for (int32_t k = 0; k < req.count; ++k) {
      if (req.down_mark[k] < 0) req.down[k] = ps.z;
      if (req.up_mark[k] < 0) req.up[k] = ps.z;
    }
  // The problem's basis is stored again, with its dual norms, and the
  // primal norms it came with are put back, whatever the outcome; a
  // failure here is the status of a call that had none.
  if (ouris_has_simplex_solution(lp) || ouris_has_barrier_solution(lp)) {
    int bs = 0;
    const double *dn = z_read && ouris_has_dnorms(lp) ? lp->basis->dnorm : nullptr;
    double *dcopy = nullptr;
    if (dn != nullptr) {
      uint64_t bytes = 0;
      if (zlvsys_size_sum(&bytes, 1, sizeof(double), int64_t(lp->lpdata->rows)))
        dcopy = static_cast<double *>(zlvsys_malloc(env->allocator, bytes));
      if (dcopy == nullptr) bs = kOutOfMemory;
      else
        for (int32_t i = 0; i < lp->lpdata->rows; ++i) dcopy[i] = dn[i];
    }
    if (bs == 0) bs = simputil_store_basis(env, lp, dcopy);
    zlvsys_free(env->allocator, &dcopy);
    if (st == 0) st = bs;
  }
  if (pn.norms != nullptr) {
    const int ps_st = oddutil_copypnorms(env, lp, pn.norms, pn.norms + lp->lpdata->cols, pn.len);
    if (st == 0) st = ps_st;
  }
  return st;
}

StrongParamGuard::StrongParamGuard(ZLVENV *e) : env(e) {
  zlvparams_get_int(env, ZLV_PARAM_ADVIND, &advind);
  zlvparams_get_int(env, ZLV_PARAM_DPRIIND, &dpriind);
  zlvparams_get_int(env, kHiddenSimplexMode, &mode);
  zlvparams_get_int(env, ZLV_PARAM_REINV, &reinv);
  zlvparams_get_int(env, ZLV_PARAM_SCAIND, &scaind);
  zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim);
  zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &objllim);
  zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &objulim);
}

StrongParamGuard::~StrongParamGuard() {
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
  zlvparams_set_int(env, ZLV_PARAM_DPRIIND, dpriind);
  zlvparams_set_int(env, kHiddenSimplexMode, mode);
  zlvparams_set_int(env, ZLV_PARAM_REINV, reinv);
  zlvparams_set_int(env, ZLV_PARAM_SCAIND, scaind);
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, itlim);
  restore_limits();
}

void StrongParamGuard::limits(double lo, double up) const {
  zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, lo);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, up);
}
