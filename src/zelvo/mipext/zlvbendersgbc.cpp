// The MIP road of Benders decomposition: a root cut loop on the master's
// LP relaxation, then branch and cut on the master, whose integer-feasible
// candidates are checked against the subproblems and rejected with Benders
// cuts while one is violated.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "zelvo/env/callback.h"
#include "zelvo/env/callback_points.h"
#include "zelvo/env/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kOutOfMemory = 1001;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

// Shared state of the candidate check. The subproblems are one list, so
// the checks of several search threads take turns.
struct CandidateCheck {
  BendersSubproblemList *list = nullptr;
  std::mutex lock;
  int32_t unbounded = 0;   // a subproblem was unbounded at a candidate
  int32_t failed = 0;      // status of a subproblem solve that could not be settled
  int32_t cuts = 0;        // Benders cuts sent to the search
};

int candidate_check(CallbackContext *q, int64_t, void *handle) {
  auto *cc = static_cast<CandidateCheck *>(handle);
  ZLVENV *env = callback_context_env(q);
  BendersSubproblemList *list = cc->list;
  const int32_t n = list->num_master_columns;
  int isray = 0;
  if (callback_candidateisray(q, &isray) == 0 && isray) return 0;
  double *x = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(double)));
  if (x == nullptr) return kOutOfMemory;
  double obj = 0;
  int s = n > 0 ? callback_getcandidatepoint(q, x, 0, n - 1, &obj) : 0;
  if (s == 0) {
    zlvbenders_clamp_to_bounds(n, x, list->master_lb, list->master_ub);
    std::lock_guard<std::mutex> hold(cc->lock);
    BendersRound round{};
    s = zlvbenders_separate_round(env, list, x, nullptr, &round);
    if (s == 0 && round.status != 0) {
      // The candidate cannot be judged: the search stops.
      if (round.status == 2) cc->unbounded = 1;
      else cc->failed = round.status;
      s = callback_rejectcandidate(env, q, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
      if (s == 0) s = callback_abort(env, q);
    } else if (s == 0 && round.violated) {
      // Every cut is valid for the whole search; no cut means the point
      // could not be separated and is still rejected.
      char *sense = static_cast<char *>(zlvsys_malloc(alloc(env), size_t(std::max(round.rows, 1))));
      if (sense == nullptr) {
        s = kOutOfMemory;
      } else {
        std::fill(sense, sense + round.rows, 'L');
        s = callback_rejectcandidate(env, q, round.rows, round.nnz, round.rhs, sense, round.beg,
                                     round.ind, round.val, 0);
        cc->cuts += round.rows;
        zlvsys_free(alloc(env), &sense);
      }
    }
    zlvbenders_round_free(env, &round);
  }
  zlvsys_free(alloc(env), &x);
  return s;
}

// Cut rows of the relaxation beyond the master's own rows go to the master.
int transfer_cuts(ZLVENV *env, ZLVLP *relax, ZLVLP *master) {
  const int32_t first = master->lpdata->rows, last = relax->lpdata->rows - 1;
  if (last < first) return 0;
  const int32_t cnt = last - first + 1;
  int64_t nz = 0, surplus = 0;
  int s = query_getrows(env, relax, &nz, nullptr, nullptr, nullptr, 0, &surplus, first, last);
  if (s != 0 && s != 1207) return s;
  const int64_t space = -surplus;
  auto *beg = static_cast<int64_t *>(zlvsys_malloc(alloc(env), sizeof(int64_t) * size_t(cnt)));
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(alloc(env), sizeof(int32_t) * size_t(std::max<int64_t>(space, 1))));
  auto *val = static_cast<double *>(zlvsys_malloc(alloc(env), sizeof(double) * size_t(std::max<int64_t>(space, 1))));
  auto *rhs = static_cast<double *>(zlvsys_malloc(alloc(env), sizeof(double) * size_t(cnt)));
  auto *sense = static_cast<char *>(zlvsys_malloc(alloc(env), size_t(cnt)));
  s = (!beg || !ind || !val || !rhs || !sense) ? kOutOfMemory : 0;
  if (s == 0) s = query_getrows(env, relax, &nz, beg, ind, val, space, &surplus, first, last);
  if (s == 0) s = query_getrhs(env, relax, rhs, first, last);
  if (s == 0) s = query_getsense(env, relax, sense, first, last);
  if (s == 0) s = uchange_addrows(env, master, 0, cnt, nz, rhs, sense, beg, ind, val, nullptr, nullptr);
  if (s == 0) s = cache_sync_lp(env, master);
  Allocator *a = alloc(env);
  zlvsys_free(a, &beg), zlvsys_free(a, &ind), zlvsys_free(a, &val), zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  return s;
}

int32_t mip_form(int32_t st) {
  switch (st) {
    case 11: return 108;
    case 25: return 132;
    case 13: return 114;
    default: return st;
  }
}

// The result on the decomposed problem: its search state, the incumbent
// (when one exists), the best bound and the status.
// Counts of the master's search carried to the decomposed problem.
struct MasterCounts {
  int64_t nodes = 0;
  int64_t iterations = 0;
  int32_t benders_cuts = 0;
};

int store_result(ZLVENV *env, ZLVLP *lp, const double *x, double bound, int32_t status,
                 const MasterCounts &counts = MasterCounts{}) {
  BendersPartition *keep = lp->benders;
  lp->benders = nullptr;  // the offer below is the decomposed problem's own
  int s = lp->mipdata == nullptr ? mip_resetmipdata(env, lp) : 0;
  if (s == 0 && !mip_hassearchstate(lp)) s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  MipSearchState *S = s == 0 ? lp->mipdata->search : nullptr;
  if (S != nullptr && x != nullptr) {
    const double internal = lp->lpdata->objsen * preutil_objective_value(lp, x, detmt_env_clock(env));
    s = mipincum_offer_point(S->incumbent, env, lp, x, lp->lpdata->cols, internal, counts.nodes);
  }
  if (s == 0 && S != nullptr) {
    S->info.global_lower_bound = lp->lpdata->objsen * bound;
    S->stats.nodes = counts.nodes;
    S->stats.lp_iterations = counts.iterations;
    S->stats.cut_counts[kCutBenders] += counts.benders_cuts;
    S->stats.cut_total += counts.benders_cuts;
    lp->solstat = status;
  }
  lp->benders = keep;
  return s;
}

}  // namespace

int zlvbenders_mipsolve(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  BendersPartition *p = lp->benders;
  int s = zlvbenders_ensure_decomposition(env, lp, 1e75);
  if (s != 0) return s;
  BendersMaster *m = p->master;
  BendersSubproblemList *list = p->subproblems;
  ZLVLP *M = m->master_lp;
  // Root: the cut loop on an LP copy of the master.
  ZLVLP *relax = load_cloneprob(env, M, &s);
  if (relax == nullptr) return s != 0 ? s : kOutOfMemory;
  s = mipuchg_chgprobtype(env, relax, 0, nullptr);
  int32_t master_status = 0, loop_status = 0;
  if (s == 0)
    s = zlvbenders_lp_loop(env, m, relax, nullptr, 1, zlvparams_long_or(env, 1512, 250), 0.001,
                           &master_status, &loop_status);
  // The loop may stop short (iteration limit, stall, non-convergence): the
  // search on the master settles the rest.
  if (s == 2001) s = 0, loop_status = 0;
  if (s == 0 && loop_status != 41) s = transfer_cuts(env, relax, M);
  if (s == 0 && loop_status == 41) s = transfer_cuts(env, relax, M), loop_status = 0;
  load_freeprob(env, &relax);
  if (s != 0) return s;
  const double unknown = -lp->lpdata->objsen * 1e75;
  if (zlvbenders_is_stop_status(loop_status)) return store_result(env, lp, nullptr, unknown, mip_form(loop_status));
  if (loop_status == 3 || master_status == 3) return store_result(env, lp, nullptr, -unknown, 103);
  // A subproblem unbounded below for its own columns: unbounded when
  // feasible, which is not settled here.
  if (loop_status == 2) return store_result(env, lp, nullptr, unknown, 119);
  // Branch and cut on the master with the candidate check.
  s = zlvbenders_prepare_master_vectors(env, m, list);
  if (s != 0) return s;
  CandidateCheck cc;
  cc.list = list;
  s = callback_callbacksetfunc(env, M, 0x20, candidate_check, &cc);
  if (s != 0) return s;
  const int32_t saved_strategy = zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  s = stubs_run_mipopt(env, M, timer);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, saved_strategy);
  callback_callbacksetfunc(env, M, 0, nullptr, nullptr);
  if (s != 0 && !(s == 1006 && (cc.unbounded || cc.failed))) return s;
  const int32_t st = M->solstat;
  if (cc.unbounded) return store_result(env, lp, nullptr, unknown, 119);
  if (cc.failed != 0)
    return zlvbenders_is_stop_status(cc.failed) ? store_result(env, lp, nullptr, unknown, mip_form(cc.failed))
                                                : 2001;
  double bound = 0;
  mipquery_getbestobjval(env, M, &bound);
  MasterCounts counts;
  if (M->mipdata != nullptr && M->mipdata->search != nullptr) {
    counts.nodes = mipsoln_nodecount(M->mipdata->search);
    counts.iterations = mipsoln_itcount(M->mipdata->search);
  }
  counts.iterations += m->lp_iterations;
  counts.benders_cuts = m->cuts_in_master + cc.cuts;
  if (!mip_hasincumbent(M)) return store_result(env, lp, nullptr, bound, st, counts);
  // The incumbent completed by the subproblems at its master values.
  const int32_t n = list->num_master_columns;
  double *xm = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(double)));
  double *full = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(list->num_columns, 1)), sizeof(double)));
  s = (xm == nullptr || full == nullptr) ? kOutOfMemory : 0;
  if (s == 0 && n > 0) s = solution_getx(env, M, xm, 0, n - 1);
  BendersRound round{};
  if (s == 0) {
    zlvbenders_clamp_to_bounds(n, xm, list->master_lb, list->master_ub);
    // Integer master columns at their integral values.
    const char *ct = M->lpdata->ctype;
    for (int32_t c = 0; ct != nullptr && c < m->master_cols; ++c)
      if (ct[c] != 'C') xm[c] = std::round(xm[c]);
    s = zlvbenders_separate_round(env, list, xm, full, &round);
  }
  if (s == 0 && list->stats.state != 3) s = 2001;
  if (s == 0) s = store_result(env, lp, full, bound, st, counts);
  zlvbenders_round_free(env, &round);
  zlvsys_free(alloc(env), &xm);
  zlvsys_free(alloc(env), &full);
  return s;
}
