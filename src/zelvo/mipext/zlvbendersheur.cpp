// Solutions for the branch and cut of a Benders master: the best completed
// solution of the decomposed problem that the candidate check kept (the
// Benders heuristic, heuristic code 36), and the completion of a node's LP
// point through the subproblems (the node hook, called by node
// processing). Both check the completed solution on the decomposed
// problem, offer it to the decomposed problem's incumbent store, map it
// onto the master, with every eta column at its subproblem's value, and
// submit it to the master's search through the heuristic manager (source
// 60), which checks it like any heuristic solution.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The master problem's objective at its point x, offset included.
double master_value(const ZLVLP *M, const double *x) {
  const LpData *d = M->lpdata;
  double v = d->objoffset;
  for (int32_t j = 0; j < d->cols; ++j) v += d->obj[j] * x[j];
  return v;
}

// A zeroed array of n doubles (at least one) from the allocator.
double *zeroed(ZLVENV *env, int64_t n) {
  return static_cast<double *>(zlvsys_calloc(env->allocator, size_t(std::max<int64_t>(n, 1)), sizeof(double)));
}

// The master point of a completed solution (*mx, allocated here; the
// caller frees it) and its master objective.
int map_completed(ZLVENV *env, const BendersSubproblemList *list, const double *full, double **mx,
                  double *value) {
  const BendersMaster *m = list->master;
  const ZLVLP *M = m->master_lp;
  *mx = zeroed(env, M->lpdata->cols);
  if (*mx == nullptr) return 1001;
  zlvbenders_map_to_master(env, m, full, *mx, nullptr);
  *value = master_value(M, *mx);
  return 0;
}

// Offers a completed solution to the decomposed problem's own store.
int offer(ZLVENV *env, const BendersSubproblemList *list, const double *full, MipSearchState *state,
          const MipWorkerContext *w) {
  ZLVLP *P = list->master->problem;
  if (P == nullptr || P->lpdata == nullptr || list->num_columns != P->lpdata->cols) return 0;
  const double v = preutil_objective_value(P, full, detmt_env_clock(env));
  return zlvbenders_offer_solution(env, P, full, list->num_columns, -1, 0, v, state, w);
}

}  // namespace

int zlvbenders_check_solution(ZLVENV *env, ZLVLP *lp, ZLVLP *original, const double *x, int *ok) {
  *ok = 0;
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr) return 1004;
  int feasible = 0;
  int s = mip_checksolution(env, lp, lp->lpdata->ctype, x, &feasible);
  if (s != 0 || !feasible) return s;
  const bool again = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ||
                     zlvparams_int_or(env, 2087, 0) != 0;
  if (again && original != nullptr && original != lp && original->presolve != nullptr &&
      original->lpdata != nullptr) {
    const int32_t n = original->lpdata->cols;
    const int32_t len = std::max(n, original->presolve->ncols);
    double *w = zeroed(env, len);
    if (w == nullptr) return 1001;
    s = preadv_uncrushx(env, original, w, x, len);
    if (s == 0) s = mip_checksolution(env, original, original->lpdata->ctype, w, &feasible);
    zlvsys_free(env->allocator, &w);
    if (s != 0) return s;
  }
  *ok = feasible ? 1 : 0;
  return 0;
}

int zlvbenders_check_master(ZLVENV *env, ZLVLP *master, ZLVLP *first, const double *x, int *feasible) {
  return zlvbenders_check_solution(env, master, first != master ? first : nullptr, x, feasible);
}

void zlvbenders_update_objective(ZLVENV *env, const BendersNodeRecord *rec, const double *master_x,
                                 const double *full_x, double *objective) {
  if (rec == nullptr) return;
  DetClock *clock = detmt_env_clock(env);
  const ZLVLP *D = rec->problem;
  if (full_x != nullptr && D != nullptr && D->lpdata != nullptr && rec->full_cols == D->lpdata->cols) {
    *objective = double(D->lpdata->objsen) * preutil_objective_value(D, full_x, clock);
    return;
  }
  const ZLVLP *M = rec->master;
  if (master_x != nullptr && M != nullptr && M->lpdata != nullptr && rec->master_cols == M->lpdata->cols)
    *objective = double(M->lpdata->objsen) * preutil_objective_value(M, master_x, clock);
}

int zlvbenders_record_solution(ZLVENV *env, ZLVLP *master, const double *x, int32_t n, int32_t, int32_t, double,
                               MipSearchState *, MipAcceptLp *lpctx) {
  if (x == nullptr) return 0;
  auto *rec = lpctx != nullptr && lpctx->worker != nullptr
                  ? static_cast<BendersWorkerRecord *>(lpctx->worker->benders)
                  : nullptr;
  if (rec == nullptr) rec = zlvbenders_worker_record(env, master);
  BendersSubproblemList *list = rec != nullptr ? rec->list : nullptr;
  if (list == nullptr || n <= 0 || n != list->num_master_columns) return 0;
  BendersMaster *m = list->master != nullptr ? list->master : rec->root != nullptr ? rec->root->master : nullptr;
  if (m != nullptr) std::atomic_ref<int64_t>(m->completed_incumbents).fetch_add(1, std::memory_order_relaxed);
  // A copy that separates without a center keeps doing so.
  if (list->best_point == nullptr) return 0;
  std::memcpy(list->best_point, x, sizeof(double) * size_t(n));
  detclock_charge(detmt_env_clock(env), uint64_t(n));
  return 0;
}

int zlvbenders_own_search(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata != nullptr && mip_hassearchstate(lp)) return 0;
  BendersPartition *keep = lp->benders;
  lp->benders = nullptr;
  int s = lp->mipdata == nullptr ? mip_resetmipdata(env, lp) : 0;
  if (s == 0 && !mip_hassearchstate(lp)) s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  lp->benders = keep;
  return s;
}

int zlvbenders_submit_full_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind, int build,
                                    double objective, MipSearchState *state, const MipWorkerContext *w) {
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr || n != lp->lpdata->cols) return 1004;
  return zlvbenders_offer_solution(env, lp, x, n, kind, build, objective, state, w);
}

int zlvbenders_offer_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind, int build,
                              double objective, MipSearchState *state, const MipWorkerContext *w) {
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr || n != lp->lpdata->cols) return 1004;
  // The search's lock keeps its offers in order.
  const bool locked = state != nullptr && state->access_ready != 0;
  if (locked) {
    const int l = zlvlock_rw_wrlock(env, &state->access);
    if (l != 0) return l;
  }
  struct Release {
    MipSearchState *st;
    ~Release() {
      if (st != nullptr) zlvlock_rw_unlock(&st->access);
    }
  } release{locked ? state : nullptr};
  int s = zlvbenders_own_search(env, lp);
  if (s != 0) return s;
  MipSearchState *S = lp->mipdata->search;
  if (S == nullptr || S->incumbent == nullptr) return 1004;
  MipSolution *rec = nullptr;
  s = mipincum_solution_new(env, lp, build ? 1 : 0, 0, 0, n, double(lp->lpdata->objsen) * objective, x, nullptr,
                            nullptr, kind, &rec);
  if (s != 0) return s;
  rec->origin = 59;
  mipincum_solution_setinfo(rec, 59, state != nullptr ? state->info.pass_index : 0,
                            state != nullptr ? mipsoln_nodecount(state) : 0, w != nullptr ? w->nodes_processed : 0,
                            int64_t(std::atomic_ref<uint64_t>(detmt_env_clock(env)->count).load(
                                std::memory_order_relaxed)));
  int accepted = 0;
  {
    // The threads of a master's search reach this store in the order they
    // come, not in deterministic order, so what the store does with the
    // point (keeps it, pools it or drops it as a duplicate) stays off the
    // clock; the clock takes a fixed amount for the point instead.
    DetUncostedScope uncosted(env);
    s = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), rec, 0, 0, &accepted);
  }
  detmt_charge(env, uint64_t(n));
  mipincum_solution_free(env, &rec);
  return s;
}

int zlvbenders_keep_completed(ZLVENV *env, BendersSubproblemList *list, const double *x) {
  const BendersMaster *m = list->master;
  if (m == nullptr || list->best_x == nullptr) return 0;
  double *full = zeroed(env, list->num_columns);
  if (full == nullptr) return 1001;
  BendersRound round{};
  round.check_all = 1;
  int s = zlvbenders_separate_round(env, list, x, full, &round, 1);
  zlvbenders_round_free(env, &round);
  double *mx = nullptr;
  double v = 0;
  if (s == 0 && round.status == 0 && list->stats.state == 3 && (s = map_completed(env, list, full, &mx, &v)) == 0) {
    const double sense = m->master_lp->lpdata->objsen < 0 ? -1.0 : 1.0;
    if (!(list->best_value < 1e75 && sense * v >= sense * list->best_value)) {
      std::memcpy(list->best_x, full, sizeof(double) * size_t(list->num_columns));
      list->best_value = v;
    }
  }
  zlvsys_free(env->allocator, &mx);
  zlvsys_free(env->allocator, &full);
  return s;
}

void zlvbenders_free_master_solutions(ZLVENV *env, BendersMaster *master) {
  for (int32_t i = 0; master->solutions != nullptr && i < master->num_solutions; ++i)
    mipincum_solution_free(env, &master->solutions[i]);
  zlvsys_free(env->allocator, &master->solutions);
  master->num_solutions = 0;
}

int zlvbenders_seed_master_solutions(ZLVENV *env, BendersMaster *master) {
  ZLVLP *P = master->problem;
  const ZLVLP *M = master->master_lp;
  if (P == nullptr || P->lpdata == nullptr || M == nullptr || M->lpdata == nullptr || P->mipdata == nullptr ||
      P->mipdata->search == nullptr)
    return 0;
  SolutionPool *pool = static_cast<SolutionPool *>(P->mipdata->search->pool);
  const int32_t count = solpool_store_count(pool);
  if (count <= 0) return 0;
  // The pool holds solutions of the problem P was presolved from.
  ZLVLP *U = mipincum_root_original(P);
  const int32_t nu = pool->ncols, np = P->lpdata->cols, nm = M->lpdata->cols;
  const bool crush = U != P && U->presolve != nullptr;
  if (!crush && nu != np) return 0;
  // Seeds of an earlier call are replaced (else they would leak).
  zlvbenders_free_master_solutions(env, master);
  double *ux = zeroed(env, nu), *px = zeroed(env, np), *mx = zeroed(env, nm);
  master->solutions = static_cast<MipSolution **>(zlvsys_calloc(env->allocator, size_t(count), sizeof(MipSolution *)));
  int s = ux == nullptr || px == nullptr || mx == nullptr || master->solutions == nullptr ? 1001 : 0;
  if (s == 0) master->num_solutions = count;
  for (int32_t i = 0; s == 0 && i < count; ++i) {
    if (solpool_get_solution(env, pool, i, ux, nullptr) != 0) continue;
    if (crush) {
      if (preadv_crushx(env, U, ux, px) != 0) continue;
    } else {
      std::memcpy(px, ux, sizeof(double) * size_t(np));
    }
    double value = 0;
    zlvbenders_map_to_master(env, master, px, mx, &value);
    MipSolution *rec = nullptr;
    const int b = mipincum_solution_build(env, nullptr, 0, 0, 0, nm, value, mx, nu, ux, -1, &rec);
    if (b == 1001) s = 1001;
    if (b != 0) continue;
    rec->origin = 59;
    master->solutions[i] = rec;
  }
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(count) * uint64_t(nu + np + nm));
  zlvsys_free(env->allocator, &ux);
  zlvsys_free(env->allocator, &px);
  zlvsys_free(env->allocator, &mx);
  if (s != 0) zlvbenders_free_master_solutions(env, master);
  return s;
}

namespace {

// The calling thread's list on the branch and cut of master, with the
// root's list beside it, or null when master is not a Benders master
// searched here (also in a sub-MIP).
BendersWorkerRecord *thread_record(ZLVENV *env, const ZLVLP *master) {
  BendersWorkerRecord *rec = master != nullptr ? zlvbenders_worker_record(env, master) : nullptr;
  return rec != nullptr && rec->list != nullptr && rec->list->master != nullptr && rec->root != nullptr ? rec
                                                                                                        : nullptr;
}

// Whether the branch and cut's problem mip runs on the master's presolved
// problem (or a thread's copy of it): 1 presolved, 0 the master's own
// columns, -1 neither (nothing maps between them).
int search_space(const ZLVLP *master, const ZLVLP *mip) {
  const ZLVLP *reduced = master->presolve != nullptr ? master->presolve->presolved : nullptr;
  if (mip != master && reduced != nullptr && reduced->lpdata != nullptr &&
      reduced->lpdata->cols == mip->lpdata->cols)
    return 1;
  return mip->lpdata->cols == master->lpdata->cols ? 0 : -1;
}

// The master point mx in the columns of the branch and cut's problem mip
// (*v): mx itself, or crushed through the master's presolve into *out
// (allocated here; the caller frees it) when the search runs on its
// presolved problem.
int to_search_space(ZLVENV *env, ZLVLP *master, ZLVLP *mip, const double *mx, double **out, const double **v) {
  *v = mx;
  if (search_space(master, mip) == 0) return 0;
  *out = zeroed(env, mip->lpdata->cols);
  if (*out == nullptr) return 1001;
  *v = *out;
  return preadv_crushx(env, master, mx, *out);
}

// Submits the master vector v (columns of mip) with source 60.
int submit(ZLVENV *env, MipSearchState *state, ZLVLP *mip, MipWorkerContext *w, const double *v, int *found,
           double *objective) {
  int accepted = 0;
  double obj = 1e75;
  const int s = heurmgr_submitsol(env, state, nullptr, mip, w, 1, 1, 0, 0, v, 60, &accepted, &obj);
  if (s == 0 && accepted) *found = 1, *objective = obj;
  return s;
}

}  // namespace

int zlvbenders_heuristic(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *master, MipData *mipdata,
                         MipWorkerContext *w, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  if (master == nullptr) master = mip;
  BendersWorkerRecord *rec = thread_record(env, master);
  if (rec == nullptr || state == nullptr || mip == nullptr || mip->lpdata == nullptr ||
      search_space(master, mip) < 0)
    return 0;
  (void)mipdata;
  BendersSubproblemList *list = rec->list;
  if (!(list->best_value < 1e75) || zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) == 0) return 0;
  // The stored solution is consumed from here on, submitted or not; one
  // no better than the incumbent is not submitted.
  const double best = list->best_value;
  list->best_value = 1e75;
  const ZLVLP *M = list->master->master_lp;
  const double sense = M->lpdata->objsen < 0 ? -1.0 : 1.0;
  if (!(sense * best < mipbb_incumbent_objective(state))) return 0;
  int ok = 0;
  int s = zlvbenders_check_solution(env, list->master->problem, nullptr, list->best_x, &ok);
  if (s != 0 || !ok) return s;
  double *mx = nullptr, *crushed = nullptr;
  const double *point = nullptr;
  double v = 0;
  s = map_completed(env, list, list->best_x, &mx, &v);
  if (s == 0) s = to_search_space(env, master, mip, mx, &crushed, &point);
  if (s == 0 && list->full_x == nullptr && (list->full_x = zeroed(env, list->num_columns)) == nullptr) s = 1001;
  if (s == 0) {
    std::memcpy(list->full_x, list->best_x, sizeof(double) * size_t(list->num_columns));
    s = offer(env, list, list->full_x, state, w);
  }
  if (s == 0) s = submit(env, state, mip, w, point, found, objective);
  zlvsys_free(env->allocator, &crushed);
  zlvsys_free(env->allocator, &mx);
  return s;
}

int zlvbenders_node_solution(ZLVENV *env, ZLVLP *master, ZLVLP *mip, MipSearchState *state, MipWorkerContext *w,
                             int *found, double *objective, int *unsettled) {
  *found = 0;
  *objective = 1e75;
  *unsettled = 1;
  if (master == nullptr) master = mip;
  BendersWorkerRecord *rec = thread_record(env, master);
  if (rec == nullptr || env->submip_depth > 0 || mip == nullptr || mip->lpdata == nullptr || w == nullptr ||
      w->x == nullptr || search_space(master, mip) < 0)
    return 0;
  BendersSubproblemList *list = rec->list;
  const int32_t n = list->num_master_columns;
  if (master->lpdata->cols != n || n <= 0) return 0;
  // The node LP's point in the master's columns, clamped into the master
  // bounds.
  double *x = nullptr;
  int32_t len = n;
  int s = 0;
  if (search_space(master, mip) == 1) {
    s = mipincum_map_to_original(env, mip, w->x, mip->lpdata->cols, nullptr, nullptr, &x, &len);
    if (s == 0 && (x == nullptr || len < n)) s = 1004;
  } else if ((x = zeroed(env, n)) == nullptr) {
    s = 1001;
  } else {
    std::memcpy(x, w->x, sizeof(double) * size_t(n));
  }
  if (s == 0) zlvbenders_clamp_to_bounds(n, x, rec->root->master_lb, rec->root->master_ub);
  if (s == 0 && list->full_x == nullptr && (list->full_x = zeroed(env, list->num_columns)) == nullptr) s = 1001;
  BendersRound round{};
  round.check_all = 1;
  if (s == 0) s = zlvbenders_separate_round(env, list, x, list->full_x, &round, 1);
  zlvbenders_round_free(env, &round);
  zlvsys_free(env->allocator, &x);
  if (s != 0) return s;
  if (zlvbenders_is_stop_status(round.status)) {
    switch (round.status) {
      case 11: return 108;
      case 25: return 132;
      case 13: return 114;
      default: return round.status;
    }
  }
  // A subproblem whose solve ended without a definite status leaves the
  // point unsettled, also when cuts of the others kept the round's status
  // at 0, unless a feasibility cut already rejects the point.
  if (round.status != 0) return 0;
  bool settled = true;
  for (int32_t k = 0; settled && k < list->count; ++k) settled = list->items[k]->stats.state == 3;
  if (!settled && round.feas_cuts == 0) return 0;
  *unsettled = 0;
  // A subproblem infeasible at the point: it needs a feasibility cut.
  if (list->stats.state != 3) return 0;
  int ok = 0;
  s = zlvbenders_check_solution(env, list->master->problem, nullptr, list->full_x, &ok);
  if (s != 0 || !ok) return s;
  double *mx = nullptr, *crushed = nullptr;
  const double *point = nullptr;
  double v = 0;
  s = map_completed(env, list, list->full_x, &mx, &v);
  const double sense = list->master->master_lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  if (s == 0 && sense * v < mipbb_incumbent_objective(state)) {
    s = offer(env, list, list->full_x, state, w);
    if (s == 0) s = to_search_space(env, master, mip, mx, &crushed, &point);
    if (s == 0) s = submit(env, state, mip, w, point, found, objective);
  }
  zlvsys_free(env->allocator, &crushed);
  zlvsys_free(env->allocator, &mx);
  return s;
}

int zlvbenders_node_work(ZLVENV *env, MipSearchState *state, ZLVLP *master, ZLVLP *mip, ZLVLP *nodelp,
                         MipData *mipdata, MipRunContext *run, MipNode *node, int32_t eval, int32_t branches,
                         int32_t node_offset, int *found, double *objective) {
  *found = 0;
  *objective = 1e75;
  if (thread_record(env, master) == nullptr || state == nullptr || mipdata == nullptr) return 0;
  MipWorkerContext *w = mipdata->worker;
  if (eval == kEvalBranch) {
    if (zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) <= 0.0 || (w != nullptr && w->heur_depth != 0)) return 0;
    return heurmgr_dispatch(env, state->heur, 36, state, mip, master, nodelp, mipdata, run, node, nullptr, 0,
                            node_offset, 0, found, objective, nullptr);
  }
  // An integral point the candidate check rejected, left without branches:
  // the subproblems complete it, or the node cannot be decided.
  if (eval != 5 || branches != 0) return 0;
  int unsettled = 1;
  const int s = zlvbenders_node_solution(env, master, mip, state, w, found, objective, &unsettled);
  if (s != 0) return s;
  return unsettled ? 3019 : 0;
}
