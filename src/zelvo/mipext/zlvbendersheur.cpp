// Solutions for the branch and cut of a Benders master: the best completed
// solution of the decomposed problem that the candidate check kept (the
// Benders heuristic), and the completion of a node's LP point through the
// subproblems (the node hook). Both check the completed solution on the
// decomposed problem, offer it to the decomposed problem's incumbent
// store, map it onto the master, with every eta column at its subproblem's
// value, and post it to the master's search, which checks it like any
// posted solution.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/callback_points.h"
#include "zelvo/env/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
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

namespace {

// The master problem's objective at its point x, offset included.
double master_value(const ZLVLP *M, const double *x) {
  const LpData *d = M->lpdata;
  double v = d->objoffset;
  for (int32_t j = 0; j < d->cols; ++j) v += d->obj[j] * x[j];
  return v;
}

// Whether the master's integer columns are integral at x.
bool integral(ZLVENV *env, const ZLVLP *M, const double *x) {
  const char *ct = M->lpdata->ctype;
  if (ct == nullptr) return true;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  for (int32_t j = 0; j < M->lpdata->cols; ++j)
    if (ct[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > tol) return false;
  return true;
}

// The master point of a completed solution and its master objective.
int map_completed(ZLVENV *env, const BendersSubproblemList *list, const double *full, std::vector<double> *mx,
                  double *value) {
  const BendersMaster *m = list->master;
  const ZLVLP *M = m->master_lp;
  try {
    mx->assign(size_t(std::max(M->lpdata->cols, 1)), 0.0);
  } catch (...) {
    return 1001;
  }
  zlvbenders_map_to_master(env, m, full, mx->data(), nullptr);
  *value = master_value(M, mx->data());
  return 0;
}

// Whether a master objective v improves on the search's incumbent.
bool improves(CallbackContext *q, const ZLVLP *M, double v) {
  double inc = 0;
  if (callback_getincumbent(q, nullptr, 0, -1, &inc) != 0) return false;
  const double s = M->lpdata->objsen < 0 ? -1.0 : 1.0;
  return s * v < s * inc;
}

int post(ZLVENV *env, CallbackContext *q, const std::vector<double> &mx, int32_t n, double value) {
  std::vector<int32_t> ind;
  try {
    ind.resize(size_t(std::max(n, 1)));
  } catch (...) {
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
  return callback_postheursoln(env, q, n, ind.data(), mx.data(), 0, value);
}

// Offers a completed solution to the decomposed problem's own store.
int offer(ZLVENV *env, const BendersSubproblemList *list, const double *full) {
  ZLVLP *P = list->master->problem;
  if (P == nullptr || P->lpdata == nullptr || list->num_columns != P->lpdata->cols) return 0;
  const double v = preutil_objective_value(P, full, detmt_env_clock(env));
  return zlvbenders_offer_solution(env, P, full, list->num_columns, -1, 0, v, nullptr, nullptr);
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
    std::vector<double> w;
    try {
      w.assign(size_t(std::max(len, 1)), 0.0);
    } catch (...) {
      return 1001;
    }
    s = preadv_uncrushx(env, original, w.data(), x, len);
    if (s == 0) s = mip_checksolution(env, original, original->lpdata->ctype, w.data(), &feasible);
    if (s != 0) return s;
  }
  *ok = feasible ? 1 : 0;
  return 0;
}

namespace {

// Offers to decomposed problems one at a time, so that a search's threads
// set up the store once and offer in turn.
std::mutex offer_lock;

// The decomposed problem's MIP data and search state; its Benders record
// is set aside meanwhile, so the search state is the problem's own.
int ensure_search(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata != nullptr && mip_hassearchstate(lp)) return 0;
  BendersPartition *keep = lp->benders;
  lp->benders = nullptr;
  int s = lp->mipdata == nullptr ? mip_resetmipdata(env, lp) : 0;
  if (s == 0 && !mip_hassearchstate(lp)) s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  lp->benders = keep;
  return s;
}

}  // namespace

int zlvbenders_offer_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind, int build,
                              double objective, const MipSearchState *state, const MipWorkerContext *w) {
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr || n != lp->lpdata->cols) return 1004;
  std::lock_guard<std::mutex> hold(offer_lock);
  int s = ensure_search(env, lp);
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
  s = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), rec, 0, 0, &accepted);
  mipincum_solution_free(env, &rec);
  return s;
}

int zlvbenders_keep_completed(ZLVENV *env, BendersSubproblemList *list, const double *x) {
  const BendersMaster *m = list->master;
  if (m == nullptr || list->best_x == nullptr) return 0;
  std::vector<double> full;
  try {
    full.assign(size_t(std::max(list->num_columns, 1)), 0.0);
  } catch (...) {
    return 1001;
  }
  BendersRound round{};
  int s = zlvbenders_separate_round(env, list, x, full.data(), &round, 1);
  zlvbenders_round_free(env, &round);
  if (s != 0 || round.status != 0 || list->stats.state != 3) return s;
  std::vector<double> mx;
  double v = 0;
  if ((s = map_completed(env, list, full.data(), &mx, &v)) != 0) return s;
  const double sense = m->master_lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  if (list->best_value < 1e75 && sense * v >= sense * list->best_value) return 0;
  std::memcpy(list->best_x, full.data(), sizeof(double) * size_t(list->num_columns));
  list->best_value = v;
  return 0;
}

int zlvbenders_heuristic(ZLVENV *env, CallbackContext *q, BendersSubproblemList *list, int *found,
                         double *objective) {
  *found = 0;
  *objective = 1e75;
  if (list == nullptr || list->master == nullptr || !(list->best_value < 1e75)) return 0;
  if (zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) == 0) return 0;
  const ZLVLP *M = list->master->master_lp;
  // The stored solution is consumed whether or not it is posted.
  list->best_value = 1e75;
  int ok = 0;
  int s = zlvbenders_check_solution(env, list->master->problem, nullptr, list->best_x, &ok);
  if (s != 0 || !ok) return s;
  std::vector<double> mx;
  double v = 0;
  s = map_completed(env, list, list->best_x, &mx, &v);
  if (s != 0 || !integral(env, M, mx.data()) || !improves(q, M, v)) return s;
  s = offer(env, list, list->best_x);
  if (s == 0) s = post(env, q, mx, M->lpdata->cols, v);
  if (s == 0) *found = 1, *objective = v;
  return s;
}

int zlvbenders_node_solution(ZLVENV *env, CallbackContext *q, BendersSubproblemList *list, int *found,
                             double *objective, int *unsettled) {
  *found = 0;
  *objective = 1e75;
  *unsettled = 1;
  if (list == nullptr || list->master == nullptr || env->submip_depth > 0) return 0;
  const ZLVLP *M = list->master->master_lp;
  const int32_t n = list->num_master_columns;
  if (M->lpdata->cols != n || n <= 0) return 0;
  std::vector<double> x, full;
  try {
    x.assign(size_t(n), 0.0);
    full.assign(size_t(std::max(list->num_columns, 1)), 0.0);
  } catch (...) {
    return 1001;
  }
  int s = callback_getrelaxationpoint(q, x.data(), 0, n - 1, nullptr);
  if (s != 0) return s;
  zlvbenders_clamp_to_bounds(n, x.data(), list->master_lb, list->master_ub);
  // A point fractional in the master's integers completes to no solution
  // of the decomposed problem: the subproblems are not solved for it.
  if (!integral(env, M, x.data())) return 0;
  BendersRound round{};
  s = zlvbenders_separate_round(env, list, x.data(), full.data(), &round, 1);
  zlvbenders_round_free(env, &round);
  // A limit found by the round is the search's own to act on.
  if (s != 0 || round.status != 0) return s;
  if (list->stats.state != 3) {
    if (round.feas_cuts > 0 || round.infeasible) *unsettled = 0;
    return 0;
  }
  *unsettled = 0;
  int ok = 0;
  s = zlvbenders_check_solution(env, list->master->problem, nullptr, full.data(), &ok);
  if (s != 0 || !ok) return s;
  std::vector<double> mx;
  double v = 0;
  if ((s = map_completed(env, list, full.data(), &mx, &v)) != 0) return s;
  if (!improves(q, M, v)) return 0;
  s = offer(env, list, full.data());
  if (s == 0) s = post(env, q, mx, M->lpdata->cols, v);
  if (s == 0) *found = 1, *objective = v;
  return s;
}
