#include "zelvo/qp/qpstrong.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/strongbr.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kHuge = 1e75;
// Objective limits that the QP simplex reads as limits (it takes ±1e75 as
// none) and that stop a run at its first objective-limit test.
constexpr double kStopLimit = 1e74;
constexpr int kOutOfMemory = 1001;
constexpr int kColumnRange = 1201;
constexpr int kOptimalRequired = 1252;
constexpr int kAborted = 1263;
constexpr int kTimeLimit = 1266;
constexpr int kTickLimit = 1270;
constexpr int kHiddenSimplexMode = 1017;
constexpr int32_t kTrialMode = 3;

using SavedParams = StrongParamGuard;

template <class T>
T *take(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes));
}

// State of one run: the working copy, the reference basis and point, and
// the work storage, all released with the record.
struct Run {
  ZLVENV *env;
  ZLVLP *lp;
  const StrongRequest &req;
  ZLVLP *work = nullptr;
  int32_t n = 0, m = 0;
  double sigma = 1, z = 0, cut = 0;
  // Markowitz threshold of the runs: each run starts from the threshold
  // the one before it reached.
  double markowitz = 0.01;
  TimerRecord timer{};
  uint64_t ticks_at_start = 0;
  int32_t *cstat = nullptr, *rstat = nullptr;  // reference basis of the copy
  int32_t *kstat = nullptr;                    // reference statuses of its KKT problem, or null
  int32_t kcols = 0;
  double *x = nullptr;                         // reference point
  double *point = nullptr;                     // a trial's point
  double *lo = nullptr, *up = nullptr;         // bounds of the branch's columns before it [changes]
  int32_t changes = 0;
  BoundChangeList *list = nullptr;
  int32_t *scratch = nullptr;  // zeroed marks over the columns of indicator implications
  Run(ZLVENV *e, ZLVLP *p, const StrongRequest &r) : env(e), lp(p), req(r) {}
  ~Run() {
    Allocator *a = env->allocator;
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
    zlvsys_free(a, &kstat);
    zlvsys_free(a, &x);
    zlvsys_free(a, &point);
    zlvsys_free(a, &lo);
    zlvsys_free(a, &up);
    strongbr_link->mipbdchg_free(env, &list);
    zlvsys_free(a, &scratch);
    if (work != nullptr) load_freeprob(env, &work);
  }
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;
};

ZLVLP *kkt_of(const ZLVLP *lp) { return lp->qpdata != nullptr ? lp->qpdata->kkt : nullptr; }

// Work storage; the bound arrays hold the largest branch (one column, or
// the members of the largest set candidate).
int allocate(Run &r) {
  Allocator *a = r.env->allocator;
  int32_t changes = 1;
  for (int32_t k = 0; r.req.sos != nullptr && k < r.req.sos_count; ++k) {
    const int32_t s = r.req.sos_sets[k];
    if (s < 0 || s >= r.req.sos->count) continue;
    const int64_t c = r.req.sos->begins[s + 1] - r.req.sos->begins[s];
    if (c > changes) changes = c > 2147483647 ? 2147483647 : int32_t(c);
  }
  // An indicator column's up branch carries its own change and up to two
  // implied changes per constraint.
  const IndicatorSet *is = r.req.implications;
  int64_t cols = r.n;
  if (is != nullptr && is->count > 0 && r.req.count > 0) {
    changes = int32_t(std::min<int64_t>(std::max<int64_t>(changes, 2 * int64_t(is->count) + 1), 2147483647));
    for (int32_t q = 0; q < is->count; ++q)
      cols = std::max<int64_t>({cols, int64_t(is->indcol[q]) + 1, int64_t(is->lincol[q]) + 1});
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 1, sizeof(int32_t), cols)) r.scratch = static_cast<int32_t *>(zlvsys_calloc(a, 1, bytes));
    if (r.scratch == nullptr) return kOutOfMemory;
  }
  r.changes = changes;
  r.cstat = take<int32_t>(a, r.n);
  r.rstat = take<int32_t>(a, r.m);
  r.x = take<double>(a, r.n);
  r.point = take<double>(a, r.n);
  r.lo = take<double>(a, changes);
  r.up = take<double>(a, changes);
  int st = 0;
  if (r.req.sos_count > 0 || r.scratch != nullptr) {
    r.list = strongbr_link->mipbdchg_new(r.env, &st);
    if (r.list != nullptr) st = strongbr_link->mipbdchg_reserve(r.env, r.list, changes);
  }
  if (st != 0) return st;
  if (r.cstat == nullptr || r.rstat == nullptr || r.x == nullptr || r.point == nullptr || r.lo == nullptr ||
      r.up == nullptr || ((r.req.sos_count > 0 || r.scratch != nullptr) && r.list == nullptr))
    return kOutOfMemory;
  return 0;
}

// The limit and abort codes of a run of the copy: 1266, 1270, 1263 for
// the copy's own stop, else the termination poll's.
void check_outcome(int *st, ZLVENV *env, ZLVLP *work) {
  if (*st != 0) return;
  const int s = work->solstat;
  if (s == 11) *st = kTimeLimit;
  else if (s == 25) *st = kTickLimit;
  else if (s == 13) *st = kAborted;
  else strong_check_solve(st, env, work);
}

// One run of the dual QP simplex on the copy from the basis it holds,
// under the time and tick limits, with the run's timer and threshold; its
// iterations go to the request's total.
int run_dual(Run &r) {
  if (stubs_is_multiobj(r.work) || !ouris_is_qp(r.work)) return stubs_run_dual(r.env, r.work, &r.timer);
  LimitFrame frame{};
  double seconds = 1e75, ticks = 1e75;
  zlvparams_get_dbl(r.env, ZLV_PARAM_TILIM, &seconds);
  zlvparams_get_dbl(r.env, ZLV_PARAM_DETTILIM, &ticks);
  callback_limits_push(r.env, &frame, seconds, ticks);
  int st = 0;
  try {
    st = qpsplx_opt_carry(r.env, r.work, &r.timer, 2, 0, &r.markowitz);
  } catch (const std::bad_alloc &) {
    st = kOutOfMemory;
  }
  callback_limits_pop(r.env);
  return st;
}

int solve(Run &r) {
  int st = run_dual(r);
  if (r.req.iteration_total != nullptr && r.work->solution != nullptr)
    *r.req.iteration_total += r.work->solution->lscalar[QUERY_CNT_SIMPLEX];
  check_outcome(&st, r.env, r.work);
  return st;
}

// Puts the reference basis back on the copy and on its KKT problem.
int restore_basis(Run &r) {
  int st = oddutil_copybase(r.env, r.work, r.cstat, r.rstat);
  ZLVLP *kkt = kkt_of(r.work);
  if (st == 0 && r.kstat != nullptr && kkt != nullptr && ouris_has_qp_simplex_solution(kkt) &&
      kkt->solution != nullptr && kkt->solution->icol != nullptr && kkt->lpdata->cols == r.kcols)
    for (int32_t v = 0; v < r.kcols; ++v) kkt->solution->icol[v] = r.kstat[v];
  return st;
}

bool dual_feasible(Run &r) {
  int method = 0, type = 0, pf = 0, df = 0;
  return solution_solninfo(r.env, r.work, &method, &type, &pf, &df) == 0 && df != 0;
}

bool open_pair(const Run &r) {
  const ZLVLP *kkt = kkt_of(r.work);
  return kkt != nullptr && kkt->qpsimplex != nullptr && kkt->qpsimplex->open_pair >= 0;
}

struct Side {
  double estimate = 0;
  int32_t mark = kStrongMarkUnsolved;
};

// Undoes the first `applied` changes of a branch, in reverse order.
void undo(Run &r, int32_t applied, const int32_t *ind) {
  for (int32_t c = applied - 1; c >= 0; --c) {
    const int32_t j = ind[c];
    const char lu[2] = {'L', 'U'};
    const int32_t jj[2] = {j, j};
    const double v[2] = {r.lo[c], r.up[c]};
    uchange_chgbds(r.env, r.work, 2, jj, lu, v);
  }
}

// One branch: the changes (columns, kinds "L", "U", "B", values in the
// problem's units) intersected with the copy's bounds over the reference
// basis, the trial run, and the bounds put back on every path. A branch
// whose bounds cross is infeasible without a run.
int trial(Run &r, const SavedParams &sp, int32_t cnt, const int32_t *ind, const char *kind, const double *val,
          bool marks, Side *out) {
  out->estimate = r.z;
  out->mark = kStrongMarkUnsolved;
  int st = 0;
  int32_t applied = 0;
  bool crossed = false;
  for (int32_t c = 0; st == 0 && c < cnt; ++c) {
    const int32_t j = ind[c];
    if (j < 0 || j >= r.n) {
      st = 1200;
      break;
    }
    double l = 0, u = 0;
    st = query_getlb(r.env, r.work, &l, j, j);
    if (st == 0) st = query_getub(r.env, r.work, &u, j, j);
    if (st != 0) break;
    // A change only tightens: a lower bound below the column's own (or an
    // upper bound above it) leaves that side as it is.
    const char k = kind[c];
    const double nl = k == 'L' || k == 'B' ? std::fmax(val[c], l) : l;
    const double nu = k == 'U' || k == 'B' ? std::fmin(val[c], u) : u;
    if (nl > nu + 1e-10) {
      crossed = true;
      break;
    }
    r.lo[c] = l;
    r.up[c] = u;
    const int32_t jj[2] = {j, j};
    const char lu[2] = {'L', 'U'};
    const double v[2] = {nl, nu};
    st = uchange_chgbds(r.env, r.work, 2, jj, lu, v);
    if (st == 0) ++applied;
  }
  if (st != 0 || crossed) {
    undo(r, applied, ind);
    if (crossed) out->estimate = r.sigma * kHuge;
    return st;
  }
  st = restore_basis(r);
  if (st == 0) {
    if (r.req.free_limits) sp.limits(-kHuge, kHuge);
    st = solve(r);
    sp.restore_limits();
  }
  bool extra = false;
  // A trial stopped short of dual feasibility runs on until its first
  // objective-limit test.
  if (st == 0 && !dual_feasible(r) && !open_pair(r)) {
    extra = true;
    sp.limits(kStopLimit, -kStopLimit);
    st = solve(r);
    sp.restore_limits();
  }
  if (st == 0) {
    const int s = r.work->solstat;
    if (s == 3) {
      out->estimate = r.sigma * kHuge;
    } else if (s == 12 && !extra) {
      out->estimate = r.cut;
    } else {
      double obj = r.z;
      st = solution_getobjval(r.env, r.work, &obj);
      if (st == 0) out->estimate = obj;
    }
    if (st == 0 && s == 1 && marks) {
      st = r.n > 0 ? solution_getx(r.env, r.work, r.point, 0, r.n - 1) : 0;
      if (st == 0) {
        int32_t count = 0;
        double sum = 0;
        // The KKT problem's primal columns are the problem's columns; its
        // column factors apply while it is held scaled.
        const double *scale = nullptr;
        double eprhs = 1e-6;
        if (const ZLVLP *kkt = kkt_of(r.work); kkt != nullptr && kkt->lpdata != nullptr &&
                                                kkt->lpdata->act_colscale != nullptr) {
          const KktLayout *lay = qppreso_layout(kkt);
          if (lay != nullptr && lay->n == r.n) scale = kkt->lpdata->act_colscale;
        }
        zlvparams_get_dbl(r.env, ZLV_PARAM_EPRHS, &eprhs);
        qpstrong_count_fractional(r.req.int_tolerance, r.point, r.n, r.req.ctype, scale, eprhs, &count, &sum);
        if (count == 0 && r.req.sos != nullptr)
          strongbr_link->mipbbsos_sosinfeas(r.work, r.req.sos, r.point, 0, &count, &sum, r.req.int_tolerance);
        out->mark = count;
      }
    }
    if (st == 0 && !dual_feasible(r)) out->estimate = r.z;
  }
  undo(r, applied, ind);
  return st;
}

// The stop rules after both sides of the candidate at `index` are known;
// true to stop.
struct Lookahead {
  int32_t best = -1;
  double score = -kHuge;
};

bool stop_after(Run &r, Lookahead &la, int64_t index, double dn, double up) {
  const StrongRequest &req = r.req;
  const bool minimise = r.sigma > 0;
  const bool any = minimise ? (dn >= r.cut || up >= r.cut) : (dn <= r.cut || up <= r.cut);
  const bool both = minimise ? (dn >= r.cut && up >= r.cut) : (dn <= r.cut && up <= r.cut);
  if (int64_t(req.lookahead) < int64_t(req.count)) {
    if (!any) {
      const double p = strongbr_link->mipbb_productscore(r.sigma * (dn - r.z), r.sigma * (up - r.z));
      if (p > la.score + 1e-10) {
        la.score = p;
        la.best = int32_t(index);
      }
    }
    if (la.best >= 0 && index >= int64_t(la.best) + req.lookahead) return true;
  }
  if (req.tick_budget != 0 && mt_clock_load(detmt_env_clock(r.env)) - r.ticks_at_start > req.tick_budget)
    return true;
  return both;
}

int run_candidates(Run &r, const SavedParams &sp) {
  const StrongRequest &req = r.req;
  const bool marks = req.down_mark != nullptr;
  Lookahead la;
  for (int32_t i = 0; i < req.count; ++i) {
    const int32_t j = req.candidates[i];
    if (j < 0 || j >= r.n) {
      message_printf(r.env, env_error_channel(r.env), error_format(r.env, kColumnRange), static_cast<long long>(j));
      return -kColumnRange;
    }
    double l = 0, u = 0;
    int st = query_getlb(r.env, r.work, &l, j, j);
    if (st == 0) st = query_getub(r.env, r.work, &u, j, j);
    if (st != 0) return st;
    // An indicator column is branched to 0 and 1, also when nonbasic,
    // unless it is fixed.
    const bool ind = r.scratch != nullptr && u - l >= 1e-10 && strong_has_implications(req.implications, j);
    if (r.cstat[j] != 1 && !ind) {
      // A nonbasic column is not branched on.
      req.down[i] = req.up[i] = -r.sigma * kInf;
      if (marks) req.down_mark[i] = req.up_mark[i] = kStrongMarkUnsolved;
      continue;
    }
    const double v = ind ? 0.0 : std::floor(r.x[j]);
    const double dv = std::fmax(l, v), uv = std::fmin(u, v + 1);
    const char dk = 'U', uk = 'L';
    Side dn, upc;
    st = trial(r, sp, 1, &j, &dk, &dv, marks, &dn);
    if (st == 0 && ind) {
      // The up branch carries the bounds the column's constraints imply at 1.
      strongbr_link->mipbdchg_clear(r.list);
      r.list->indices[0] = j;
      r.list->kinds[0] = uk;
      r.list->values[0] = uv;
      r.list->count = 1;
      const double one = 1.0;
      MipivarBoundList out{r.list->count, r.list->capacity, r.list->indices, r.list->kinds, r.list->values};
      strongbr_link->mipivar_implybinfix(req.implications, 1, &j, &uk, &one, nullptr, nullptr, nullptr, r.scratch, &out);
      r.list->count = std::min(out.count, r.changes);
      st = trial(r, sp, r.list->count, r.list->indices, r.list->kinds, r.list->values, marks, &upc);
    } else if (st == 0) {
      st = trial(r, sp, 1, &j, &uk, &uv, marks, &upc);
    }
    if (st != 0) return st;
    req.down[i] = dn.estimate;
    req.up[i] = upc.estimate;
    if (marks) {
      req.down_mark[i] = dn.mark;
      req.up_mark[i] = upc.mark;
    }
    if (stop_after(r, la, i, dn.estimate, upc.estimate)) return 0;
  }
  const bool smarks = req.left_mark != nullptr;
  for (int32_t k = 0; k < req.sos_count; ++k) {
    Side side[2];
    for (int s = 0; s < 2; ++s) {
      strongbr_link->mipbdchg_clear(r.list);
      int st = strongbr_link->mipbbsos_childbounds(r.env, r.work, req.sos, req.sos_sets[k], req.sos_positions[k],
                                    s == 0 ? 'L' : 'R', r.list);
      if (st == 0 && r.list->count > r.changes) st = 9012;
      if (st == 0)
        st = trial(r, sp, r.list->count, r.list->indices, r.list->kinds, r.list->values, smarks, &side[s]);
      if (st != 0) return st;
    }
    req.left[k] = side[0].estimate;
    req.right[k] = side[1].estimate;
    if (smarks) {
      req.left_mark[k] = side[0].mark;
      req.right_mark[k] = side[1].mark;
    }
    if (stop_after(r, la, int64_t(req.count) + k, side[0].estimate, side[1].estimate)) return 0;
  }
  return 0;
}

// The run's cut-off bound: sense·1e5·p with p the first power of ten at
// least |z|, kept within the user's objective limit.
double cutoff_bound(double z, double sigma, double objllim, double objulim) {
  double p = 1.0;
  while (p < std::fabs(z)) p *= 10.0;
  double c = sigma * 1e5 * p;
  if (sigma > 0 && c > objulim) c = objulim + 1e-10 * std::fabs(objulim);
  if (sigma < 0 && c < objllim) c = objllim - 1e-10 * std::fabs(objllim);
  return c;
}

}  // namespace

void qpstrong_count_fractional(double inttol, const double *x, int32_t n, const char *ctype, const double *scale,
                               double eprhs, int32_t *count, double *sum) {
  for (int32_t j = 0; ctype != nullptr && j < n; ++j) {
    if (ctype[j] != 'B' && ctype[j] != 'I') continue;
    const double f = x[j] - std::floor(inttol + x[j]);
    if (!(f > inttol)) continue;
    const double d = f <= 0.5 ? f : 1 - f;
    // In the scaled space a distance below the feasibility tolerance is
    // not a fractionality the trial can see.
    if (scale != nullptr && !(scale[j] * d >= eprhs || d <= eprhs)) continue;
    *count += 1;
    *sum += d;
  }
}

int qpstrong_branch(ZLVENV *env, ZLVLP *lp, const StrongRequest &req) {
  if (req.iteration_total != nullptr) *req.iteration_total = 0;
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (req.count < 0 || req.sos_count < 0) return 1003;
  if ((req.count > 0 && (req.candidates == nullptr || req.down == nullptr || req.up == nullptr)) ||
      (req.sos_count > 0 && (req.sos == nullptr || req.sos_sets == nullptr || req.sos_positions == nullptr ||
                             req.left == nullptr || req.right == nullptr)) ||
      (req.down_mark == nullptr) != (req.up_mark == nullptr) ||
      (req.left_mark == nullptr) != (req.right_mark == nullptr))
    return 1004;
  int stat = 0;
  double z = 0;
  int st = solution_solution(env, lp, &stat, &z, nullptr, nullptr, nullptr, nullptr);
  if (st != 0) return st;
  if (stat != 1 && stat != 5) return kOptimalRequired;
  for (int32_t k = 0; k < req.count; ++k) {
    req.down[k] = req.up[k] = z;
    if (req.down_mark != nullptr) req.down_mark[k] = req.up_mark[k] = -1;
  }
  for (int32_t k = 0; k < req.sos_count; ++k) {
    req.left[k] = req.right[k] = z;
    if (req.left_mark != nullptr) req.left_mark[k] = req.right_mark[k] = -1;
  }
  if (req.count == 0 && req.sos_count == 0) return 0;

  SavedParams sp(env);
  Run r(env, lp, req);
  r.ticks_at_start = mt_clock_load(detmt_env_clock(env));
  r.n = lp->lpdata->cols;
  r.m = lp->lpdata->rows;
  r.sigma = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  st = allocate(r);
  if (st != 0) return st;
  if (req.pricing != 0) zlvparams_set_int(env, ZLV_PARAM_DPRIIND, req.pricing);
  zeit_timer_start(env, &r.timer);
  // No refactorisation inside a short trial.
  int32_t interval = 0, automatic = 0;
  load_get_refactor_interval(env, &interval, &automatic);
  if (interval < req.iteration_limit && req.iteration_limit < 201)
    zlvparams_set_int(env, ZLV_PARAM_REINV, int32_t(req.iteration_limit) + 1);

  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &r.markowitz);
  if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && r.markowitz == 0.01) r.markowitz = 0.9;

  // The working copy, re-solved from lp's basis: its optimum is the
  // reference of every trial.
  r.work = load_clone_problem_for_node(env, lp, 0, &st);
  if (r.work == nullptr) return st != 0 ? st : kOutOfMemory;
  if (ouris_has_basis_record(lp)) st = oddutil_transfer_basis(env, lp, r.work);
  if (st != 0) return st;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  zlvparams_set_int(env, kHiddenSimplexMode, 0);
  st = solve(r);
  if (st != 0) return st;
  st = solution_solution(env, r.work, &stat, &r.z, r.x, nullptr, nullptr, nullptr);
  if (st != 0) return st;
  if (stat != 1 && stat != 5) return kOptimalRequired;
  st = query_getbase(env, r.work, r.cstat, r.rstat);
  if (st != 0) return st;
  if (ZLVLP *kkt = kkt_of(r.work);
      kkt != nullptr && ouris_has_qp_simplex_solution(kkt) && kkt->solution != nullptr &&
      kkt->solution->icol != nullptr) {
    r.kcols = kkt->lpdata->cols;
    r.kstat = take<int32_t>(env->allocator, r.kcols);
    if (r.kstat == nullptr) return kOutOfMemory;
    for (int32_t v = 0; v < r.kcols; ++v) r.kstat[v] = kkt->solution->icol[v];
  }
  r.cut = cutoff_bound(r.z, r.sigma, sp.objllim, sp.objulim);
  for (int32_t k = 0; k < req.count; ++k) req.down[k] = req.up[k] = r.z;
  for (int32_t k = 0; k < req.sos_count; ++k) req.left[k] = req.right[k] = r.z;

  zlvparams_set_long(env, ZLV_PARAM_ITLIM, req.iteration_limit);
  zlvparams_set_int(env, kHiddenSimplexMode, kTrialMode);
  // The trials keep the scaling the reference optimum was reached in (no
  // scaling after the re-solve's unscaled pass). A KKT problem that needs
  // no scaling stays unscaled whatever the parameter says.
  if (const ZLVLP *kkt = kkt_of(r.work); kkt != nullptr && kkt->lpdata != nullptr) {
    const int32_t mode = kkt->lpdata->scale_mode;
    if (mode >= -1 && mode <= 1) zlvparams_set_int(env, ZLV_PARAM_SCAIND, mode);
  }
  st = run_candidates(r, sp);
  // Sides never evaluated keep the reference objective.
  if (req.down_mark != nullptr)
    for (int32_t k = 0; k < req.count; ++k) {
      if (req.down_mark[k] < 0) req.down[k] = r.z;
      if (req.up_mark[k] < 0) req.up[k] = r.z;
    }
  return st;
}
