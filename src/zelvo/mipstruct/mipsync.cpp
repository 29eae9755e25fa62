// The exchange area of a parallel root and the participants' plans: one
// synchronisation moves, under the exchange lock, incumbents, best bounds
// and root bounds, global column bounds, progress counters and cuts, then
// runs the progress callback and moves the pending solution lists.
#include "zelvo/mipstruct/mipsync.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kNone = 1e75;

const MipSyncPlan kDefaultPlan{MIPSYNC_PUSH | MIPSYNC_PULL, 15, 0, 0, 0, 0, 0, 0, nullptr};

double objective_of(const MipIncumbentStore *s) {
  return s != nullptr && mipincum_has_solution(s) != 0 ? mipincum_get_sol_objective(s) : kNone;
}

int64_t clock_count(ZLVENV *env) {
  const DetClock *c = detmt_env_clock(env);
  return c != nullptr && c->count != ~uint64_t(0) ? int64_t(c->count) : 0;
}

double best_bound(const MipSearchState *s) { return s->tracker != nullptr ? mipzbest_get_bound(s->tracker) : -kNone; }

// x checked on lp's model (bounds, integrality, SOS, indicators, general
// constraints, rows) into *feasible. The participant's tightened global
// bounds are not the model's: a solution outside them is still a solution.
// A vector shorter than the model's columns is not one of its points.
int check_on(ZLVENV *env, ZLVLP *lp, const double *x, int32_t len, int *feasible) {
  *feasible = 0;
  const LpData *d = lp->lpdata;
  if (d == nullptr || x == nullptr || len < d->cols) return 0;
  // A value that is not a number passes every tolerance comparison.
  for (int32_t j = 0; j < d->cols; ++j)
    if (!std::isfinite(x[j])) return 0;
  return mip_checksolution(env, lp, d->ctype, x, feasible);
}

// A solution whose vector does not have the store's width belongs to
// another column space: it is not moved.
bool fits(const MipSolution *sol, const MipIncumbentStore *s) {
  return sol->x == nullptr || s->ncols <= 0 || sol->x_len == s->ncols;
}

// The repair after a pulled point was improved: the participant's current
// node is packed, the integer columns are fixed at x and the LP over the
// others is solved (a better result is offered as source 37 and logged);
// then the node LP is put back. A failure to put it back replaces a
// status that is not an error.
int repair_node(ZLVENV *env, MipSearchState *P, ZLVLP *problem, ZLVLP *nodelp, MipRunContext *run, const double *x) {
  auto *md = static_cast<MipData *>(run->problem_data);
  const LpData *d = problem->lpdata;
  MipNode *node = mipnode_new(env);
  if (node == nullptr) return 1001;
  int st = mipheur_link->heurmgr_packnode(env, problem, nodelp, md, node);
  if (st == 0) {
    int found = 0;
    double z = 1e75;
    st = mipheur_link->heurmgr_fix_and_solve_lp(env, P, problem, nodelp, md, run, x, 0, 0, nullptr, nullptr, &found,
                                                nullptr, &z, 0, 0, 37);
    if (st == 0 && found)
      st = mipnodelog_incumbent(env, P->nodelog, P, static_cast<MipWorkerContext *>(run->worker), problem, z, 1,
                                P->stats.lp_iterations, 1);
    const int r = mipheur_link->heurmgr_restorelp(env, problem, P, nodelp, md, run, d->ctype, d->sos, d->indset, node,
                                                  0, 0);
    if (r != 0 && !(st >= 1000 || st <= -1000)) st = r;
  }
  mipnode_free(env, &node);
  return st;
}

// Item 1: incumbents in both directions. A pull that installs a new
// incumbent in the participant skips the push of the same call.
int move_incumbents(ZLVENV *env, MipSyncExchange *X, MipSearchState *P, ZLVLP *problem, ZLVLP *nodelp,
                    MipRunContext *run, const MipSyncPlan *plan, int32_t kind, MipSolution **work) {
  MipIncumbentStore *SX = X->search->incumbent, *SP = P->incumbent;
  if (SX == nullptr || SP == nullptr) return 0;
  const double oX = objective_of(SX), oP = objective_of(SP);
  const int64_t now = clock_count(env);
  int st = 0;
  bool skip_push = false;
  if ((plan->direction & MIPSYNC_PULL) != 0 && mipincum_has_solution(SX) != 0 && (plan->force != 0 || oP > oX)) {
    if ((st = mipincum_copy_solution_ext(env, SX, 0, work)) != 0) return st;
    MipSolution *sol = *work;
    mipincum_solution_setinfo(sol, P->kind, sol->seq, P->stats.nodes, sol->aux_count, now);
    int accepted = 0, feasible = 0;
    if (!fits(sol, SP)) {
      // Nothing to take in this space.
    } else if (problem == nullptr) {
      mipincum_solution_set_objective(sol, plan->force == -1 ? 0.0 : oX);
      st = mipincum_offer_solution(SP, env, nullptr, static_cast<SolutionPool *>(P->pool), sol, 0, 0, &accepted);
      skip_push = true;
    } else if (sol->unchecked == 0) {
      st = mipincum_offer_solution(SP, env, problem, static_cast<SolutionPool *>(P->pool), sol, 0, 0, &accepted);
      if (st == 0 && accepted) skip_push = true;
    } else if ((st = check_on(env, problem, sol->x, sol->x_len, &feasible)) != 0) {
      // The check itself failed: its status ends the call.
    } else if (feasible != 0) {
      // One-variable shifts may lower the objective of a feasible point
      // before it is offered; a new incumbent gets its node-log line. A
      // solution that fails the model's check is kept out of the
      // participant's store: the store keeps no mark for a failed check,
      // so an offered point would be taken as an incumbent.
      double z = sol->objective;
      int improved = 0;
      st = mipimpr_improve_solution(env, P, problem, nullptr, sol->x, &z, &improved);
      if (st == 0 && improved) mipincum_solution_set_objective(sol, z);
      // The offer may take the vector over: the repair works on a copy.
      std::vector<double> fixed;
      if (st == 0 && improved && nodelp != nullptr && run != nullptr && run->problem_data != nullptr &&
          problem->lpdata != nullptr && sol->x_len >= problem->lpdata->cols)
        fixed.assign(sol->x, sol->x + sol->x_len);
      if (st == 0)
        st = mipincum_offer_solution(SP, env, problem, static_cast<SolutionPool *>(P->pool), sol, 0, 0, &accepted);
      if (st == 0 && accepted) {
        skip_push = true;
        st = mipnodelog_incumbent(env, P->nodelog, P, nullptr, problem, objective_of(SP), 0, P->stats.lp_iterations,
                                  1);
      }
      if (st == 0 && !fixed.empty()) st = repair_node(env, P, problem, nodelp, run, fixed.data());
    }
    mipincum_solution_free(env, work);
    if (st != 0) return st;
  }
  const double oX2 = objective_of(SX), oP2 = objective_of(SP);
  if (!skip_push && (plan->direction & MIPSYNC_PUSH) != 0 && mipincum_has_solution(SP) != 0 &&
      (plan->force != 0 || oX2 > oP2)) {
    if ((st = mipincum_copy_solution_ext(env, SP, 0, work)) != 0) return st;
    MipSolution *sol = *work;
    if (!fits(sol, SX)) {
      mipincum_solution_free(env, work);
      return 0;
    }
    if (plan->force != 0) {
      const LpData *d = X->problem != nullptr ? X->problem->lpdata : nullptr;
      if (d != nullptr && sol->x != nullptr && sol->x_len >= d->cols)
        mipincum_solution_set_objective(
            sol, double(d->objsen) * preutil_objective_value(X->problem, sol->x, detmt_env_clock(env)));
      sol->stale = 1;
    }
    if (objective_of(SX) > sol->objective) {
      mipincum_solution_setinfo(sol, plan->main ? sol->origin : kind, sol->seq, X->search->stats.nodes,
                                sol->aux_count, now);
      int accepted = 0;
      // The exchange's store keeps the incumbent only; pools are the
      // participants' own.
      st = mipincum_offer_solution(SX, env, X->problem, nullptr, sol, 0, 0, &accepted);
    }
    mipincum_solution_free(env, work);
  }
  return st;
}

// Item 4: best bounds and the published root bounds.
void move_best_bounds(MipSyncExchange *X, MipSearchState *P, const MipSyncPlan *plan) {
  MipSearchState *S = X->search;
  if ((plan->direction & MIPSYNC_PULL) != 0) {
    const double bX = best_bound(S), bP = best_bound(P);
    if (bX > bP && P->tracker != nullptr) mipzbest_set_own(P->tracker, bX);
    P->info.global_lower_bound = std::max(P->info.global_lower_bound, bX);
    if (plan->main) P->root_obj_shared = X->supplier_root_bound;
    else if (plan->supplier) P->root_obj_shared = X->main_root_bound;
  }
  if ((plan->direction & MIPSYNC_PUSH) != 0) {
    const double bX = best_bound(S), bP = best_bound(P);
    if (bP > bX && S->tracker != nullptr) mipzbest_set_own(S->tracker, bP);
    if (plan->main) X->main_root_bound = P->root_obj;
    else if (plan->supplier) X->supplier_root_bound = P->root_obj;
  }
}

// Item 2: the intersection of the global bounds of the columns and row
// slacks, each side taking it only when its cutoff is not looser than the
// other's. The slacks are exchanged only between states of one shape (the
// arrays hold the columns, then one slack per row of their problem).
void move_column_bounds(ZLVENV *env, MipSyncExchange *X, MipSearchState *P, ZLVLP *problem, const MipSyncPlan *plan) {
  MipSearchState *S = X->search;
  if (P->glb == nullptr || P->gub == nullptr || S->glb == nullptr || S->gub == nullptr) return;
  const ZLVLP *lp = problem != nullptr ? problem : X->problem;
  if (lp == nullptr || lp->lpdata == nullptr || X->problem == nullptr || X->problem->lpdata == nullptr) return;
  const LpData *dp = lp->lpdata, *dx = X->problem->lpdata;
  const int64_t n =
      dp->cols == dx->cols && dp->rows == dx->rows ? int64_t(dp->cols) + dp->rows : std::min(dp->cols, dx->cols);
  bool pull = (plan->direction & MIPSYNC_PULL) != 0, push = (plan->direction & MIPSYNC_PUSH) != 0;
  const double cP = P->incumbent != nullptr ? mipincum_get_cutoff(P->incumbent) : kNone;
  const double cX = S->incumbent != nullptr ? mipincum_get_cutoff(S->incumbent) : kNone;
  if (cP > cX) pull = false;
  if (cX > cP) push = false;
  if (!pull && !push) return;
  for (int64_t j = 0; j < n; ++j) {
    const double l = std::max(P->glb[j], S->glb[j]), u = std::min(P->gub[j], S->gub[j]);
    if (push) {
      S->glb[j] = l;
      S->gub[j] = u;
    }
    if (pull) {
      P->glb[j] = l;
      P->gub[j] = u;
    }
  }
  detmt_charge(env, uint64_t(n));
}

// Item 8: progress counters, each side raised to the larger.
void move_counters(MipSyncExchange *X, MipSearchState *P, const MipSyncPlan *plan) {
  MipStatsBlock &s = X->search->stats, &p = P->stats;
  auto up = [](int64_t &a, int64_t b) { a = std::max(a, b); };
  if ((plan->direction & MIPSYNC_PUSH) != 0) {
    up(s.nodes, p.nodes);
    up(s.lp_iterations, p.lp_iterations);
    up(s.lp_ticks, p.lp_ticks);
  }
  if ((plan->direction & MIPSYNC_PULL) != 0) {
    up(p.nodes, s.nodes);
    up(p.lp_iterations, s.lp_iterations);
    up(p.lp_ticks, s.lp_ticks);
  }
}

int move_cuts(ZLVENV *env, MipSyncExchange *X, MipSearchState *P, const MipSyncPlan *plan) {
  const double own = P->root_obj, got = P->root_obj_shared;
  const bool better = plan->main && got > own + 1e-10 + 1e-5 * (std::fabs(own) + 1.0);
  if (!better && (plan->items & MIPSYNC_CUTS) == 0) return 0;
  int st = 0;
  if ((plan->direction & MIPSYNC_PULL) != 0 && plan->main && P->cutlists[0] != nullptr) {
    int32_t start = 0;
    st = mipcpool_copynewcuts(env, P->cutlists[0], X->cuts, P->cutpool1, &start, 1, nullptr);
    if (st == 0) mipcpool_clearcutlist(env, X->cuts);
  }
  if (st == 0 && (plan->direction & MIPSYNC_PUSH) != 0 && plan->supplier) {
    mipcpool_clearcutlist(env, X->cuts);
    if (P->cutpool1 != nullptr) st = mipcpool_copyactivecuts(env, X->cuts, P->cutpool1, plan->cut_start, nullptr, 1);
  }
  return st;
}

// Item 64: the participant's pending solutions to the end of the
// exchange's list. A solution posted on the participant's own copy of the
// problem is re-pointed to the exchange's problem (the copy goes when the
// participant ends; it has the same columns); one posted on a problem of
// another width is dropped, as no receiver could read it.
void give_pending(ZLVENV *env, MipSyncExchange *X, MipIncumbentStore *SP) {
  MipIncumbentStore *SX = X->search->incumbent;
  const LpData *dx = X->problem != nullptr ? X->problem->lpdata : nullptr;
  for (MipPendingSolution *e = SP->pending_head; e != nullptr;) {
    MipPendingSolution *next = e->next;
    if (e->problem != nullptr && e->problem != X->problem) {
      const LpData *de = e->problem->lpdata;
      if (dx != nullptr && de != nullptr && de->cols == dx->cols) {
        e->problem = X->problem;
      } else {
        if (e->prev != nullptr) e->prev->next = e->next;
        else SP->pending_head = e->next;
        if (e->next != nullptr) e->next->prev = e->prev;
        else SP->pending_tail = e->prev;
        --SP->pending_count;
        mipincum_list_free_node(env, &e);
      }
    }
    e = next;
  }
  mipincum_list_append(env, SX, SP);
}

int progress(ZLVENV *env, MipSyncExchange *X, MipSearchState *P) {
  const GenericCallback *g = X->problem != nullptr ? callback_problem_generic(X->problem) : nullptr;
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) == 0) return 0;
  PostedList posted{nullptr, nullptr, 0};
  const int st = callback_invoke_ctx16(env, X->problem, P, X->search, g->func, g->handle, &env->cb_context, &posted,
                                       ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  return st;
}

}  // namespace

MipSyncExchange *mipsync_exchange_new(ZLVENV *env, ZLVLP *problem, MtTeam *lock, MipSearchState *master,
                                      int *status) {
  int st = 0;
  auto *X = static_cast<MipSyncExchange *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSyncExchange)));
  if (X == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  X->env = env;
  X->problem = problem;
  X->lock = lock;
  X->main_root_bound = X->supplier_root_bound = -kNone;
  if (master != nullptr) {
    X->search = mipsoln_clonesearchstate(env, env, problem, master, 15, &st);
    if (X->search == nullptr && st == 0) st = 1001;
  }
  if (st == 0 && master != nullptr && master->runstats != nullptr) {
    st = mipstat_copy(env, static_cast<const MipRunStats *>(master->runstats), &X->stats);
    if (st == 0) X->search->runstats = X->stats;
  }
  if (st == 0) st = mipcpool_newcutlist(env, 50, 500, -2, 1, nullptr, &X->cuts);
  if (st != 0) {
    mipsync_exchange_free(env, &X);
    if (status != nullptr) *status = st;
    return nullptr;
  }
  if (status != nullptr) *status = 0;
  return X;
}

void mipsync_exchange_free(ZLVENV *env, MipSyncExchange **xp) {
  if (xp == nullptr || *xp == nullptr) return;
  MipSyncExchange *X = *xp;
  if (X->search != nullptr) {
    if (X->search->runstats == X->stats) X->search->runstats = nullptr;
    mipsoln_freesearchstate(env, &X->search);
  }
  if (X->stats != nullptr) mipstat_free(env, &X->stats);
  if (X->cuts != nullptr) mipcpool_freecutlist(env, &X->cuts);
  zlvsys_free(env->allocator, xp);
}

MipSyncPlan *mipsync_plan_new(ZLVENV *env, ZLVLP *problem, int *status) {
  auto *p = static_cast<MipSyncPlan *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSyncPlan)));
  if (p == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  *p = kDefaultPlan;
  int st = 0;
  MipSearchState *s = problem != nullptr && problem->mipdata != nullptr ? problem->mipdata->search : nullptr;
  if (s != nullptr) {
    DetUncostedScope uncosted(env);
    p->search = mipsoln_clonesearchstate(env, env, problem, s, 15, &st);
    if (p->search == nullptr && st == 0) st = 1001;
  }
  if (st != 0) {
    mipsync_plan_free(env, &p);
    if (status != nullptr) *status = st;
    return nullptr;
  }
  if (status != nullptr) *status = 0;
  return p;
}

void mipsync_plan_free(ZLVENV *env, MipSyncPlan **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  if ((*pp)->search != nullptr) {
    DetUncostedScope uncosted(env);
    mipsoln_freesearchstate(env, &(*pp)->search);
  }
  zlvsys_free(env->allocator, pp);
}

int32_t mipsync_plan_items(const MipSyncPlan *p) { return p->items; }
void mipsync_plan_set_items(MipSyncPlan *p, int32_t v) { p->items = v; }
int32_t mipsync_plan_direction(const MipSyncPlan *p) { return p->direction; }
void mipsync_plan_set_direction(MipSyncPlan *p, int32_t v) { p->direction = v; }
void mipsync_plan_set_force(MipSyncPlan *p, int32_t v) { p->force = v; }
void mipsync_plan_set_supplier(MipSyncPlan *p, int32_t v) { p->supplier = v; }
void mipsync_plan_set_main(MipSyncPlan *p, int32_t v) { p->main = v; }
void mipsync_plan_set_cut_start(MipSyncPlan *p, int32_t v) { p->cut_start = v; }
int64_t mipsync_plan_interval(const MipSyncPlan *p) { return p->interval; }
void mipsync_plan_set_interval(MipSyncPlan *p, int64_t v) { p->interval = v; }

int mipsync_synchronize(ZLVENV *env, MipSyncExchange *X, MipSearchState *P, ZLVLP *problem, void *aux,
                        MipSyncPlan *plan, void *spare, int32_t stop_request, int32_t kind) {
  auto *run = static_cast<MipRunContext *>(aux);
  auto *nodelp = static_cast<ZLVLP *>(spare);
  if (env == nullptr || X == nullptr || X->search == nullptr || P == nullptr || plan == nullptr) return 0;
  if (plan->direction == 0 || plan->items == 0) return 0;
  if (plan->interval > 0 && clock_count(env) < plan->last + plan->interval) return 0;
  int st = par_lock(env, X->lock);
  if (st != 0) return st;
  MipSolution *work = nullptr;
  if ((plan->items & MIPSYNC_INCUMBENTS) != 0) st = move_incumbents(env, X, P, problem, nodelp, run, plan, kind, &work);
  if (st == 0 && (plan->items & MIPSYNC_BESTBOUND) != 0) move_best_bounds(X, P, plan);
  if (st == 0 && (plan->items & MIPSYNC_BOUNDS) != 0) move_column_bounds(env, X, P, problem, plan);
  if (st == 0 && (plan->items & MIPSYNC_COUNTERS) != 0) move_counters(X, P, plan);
  if (st == 0) st = move_cuts(env, X, P, plan);
  if (st == 0) {
    plan->last = clock_count(env);
    if (plan->search != nullptr && plan->search->tracker != nullptr)
      mipzbest_set_own(plan->search->tracker, std::max(best_bound(X->search), best_bound(plan->search)));
    st = progress(env, X, P);
    if (st == 113 || st == 114) X->stop = 1;
  }
  if (st == 0) {
    // The stores' locks guard their pending lists: callbacks of other
    // threads may post meanwhile.
    MipIncumbentStore *SP = P->incumbent, *SX = X->search->incumbent;
    if (SP != nullptr && SX != nullptr && (plan->items & (MIPSYNC_TAKE_PENDING | MIPSYNC_GIVE_PENDING)) != 0) {
      mip_rwlock_wrlock_timed(env, SP->lock);
      mip_rwlock_wrlock_timed(env, SX->lock);
      if ((plan->items & MIPSYNC_TAKE_PENDING) != 0) mipincum_list_append(env, SP, SX);
      if ((plan->items & MIPSYNC_GIVE_PENDING) != 0) give_pending(env, X, SP);
      zlvlock_rw_unlock(SX->lock);
      zlvlock_rw_unlock(SP->lock);
    }
  }
  // The callback's own abort status is returned as it is; a call that gets
  // this far reports a stop seen by anybody.
  if (st == 0 && stop_request != 0) X->stop = 1;
  if (st == 0 && X->stop != 0) st = 114;
  mipincum_solution_free(env, &work);
  par_unlock(env, X->lock);
  return st;
}
