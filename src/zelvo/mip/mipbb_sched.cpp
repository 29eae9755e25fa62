// The in-tree schedule of the tree search: at the node count of the
// master's horizon a worker holding the team lock looks at the progress of
// the search and moves the next check on, hands special tickets to the
// workers or decides a restart, which the worker turns into status 201 and
// a stop of the team; the driver then presolves again and starts the next
// pass. The rules of later passes (the feasibility task, the clique search
// of flag 0x20 and the small-problem search of flag 0x40 among them) apply
// from the first restart on.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"

namespace {

bool has_incumbent(const MipSearchState *s) {
  return s->incumbent != nullptr && s->incumbent->record != nullptr && mipincum_has_solution(s->incumbent) != 0;
}

bool has_sos(const ZLVLP *lp) { return lp->lpdata->sos != nullptr && lp->lpdata->sos->count > 0; }

bool has_lazy(const ZLVLP *lp, const MipWorkerContext *w) {
  return lp->lpdata->lazycons != nullptr || (w != nullptr && mipbbusr_has(w, MIPCB_SLOT_LAZY));
}

bool near(double a, double b, double scale) { return std::fabs(a - b) < scale; }

// Whether the clique search is worth a ticket: every column binary, a gap
// above 1%, and more than half of the rows partitioning ones, counting the
// packing rows whose slack is fixed at its bound.
bool clique_search_suits(ZLVENV *env, const ZLVLP *lp, const MipSearchState *M) {
  const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
  if (M->nbin < n) return false;
  double bound = M->info.global_lower_bound;
  if (M->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(M->tracker));
  const double incval = has_incumbent(M) ? mipincum_get_objval(M->incumbent) : 1e75;
  if (!(miputil_reldiff(1, incval, bound) > 0.01)) return false;
  const auto *summary = static_cast<const int32_t *>(M->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  const auto *classes = static_cast<const int32_t *>(M->slots[MIPSLOT_ROWCLASS].data);
  if (summary == nullptr) return false;
  int64_t structured = 0;
  for (int32_t c : {1, 2, 4, 5, 7, 8}) structured += summary[c];
  if (structured <= m / 2) return false;
  // The equality classes count as they are; the others when tight.
  int64_t tight = int64_t(summary[1]) + summary[4] + summary[7];
  if (classes != nullptr && M->glb != nullptr && M->gub != nullptr) {
    const char *sense = lp->lpdata->sense;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t c = classes[i];
      if (sense[i] == 'E' || !(c == 1 || c == 2 || c == 4 || c == 5 || c == 7 || c == 8)) continue;
      const int64_t k = int64_t(M->slack_offset) + i;
      if (M->gub[k] - M->glb[k] < 1e-10) ++tight;
    }
    detmt_charge(env, 5 * uint64_t(std::max(m, 0)));
  }
  return tight > m / 2;
}

// Hands out flags with a ticket count; the horizon moves by `advance`
// when it is positive.
MipSchedDecision tickets(ZLVENV *env, MipSearchState *M, int32_t flags, int32_t count, int64_t advance) {
  M->info.special_flags = flags;
  M->info.special_tickets = count;
  if (advance > 0) mipsoln_set_horizon(env, M, M->stats.nodes + advance);
  return MipSchedDecision{MIPSCHED_TICKETS, 0, flags, count};
}

MipSchedDecision moved(ZLVENV *env, MipSearchState *M, int64_t horizon) {
  mipsoln_set_horizon(env, M, horizon);
  return MipSchedDecision{MIPSCHED_MOVED, 0, 0, 0};
}

// A restart with its reason, recorded in the search state for the driver.
MipSchedDecision restart(MipSearchState *M, int32_t reason) {
  M->info.restart_reason = reason;
  return MipSchedDecision{MIPSCHED_RESTART, reason, 0, 0};
}

// Whether a restart is likely to pay with an incumbent: the fixed columns
// make a noticeable share of the problem, the incumbent came from the tree
// (a root incumbent has had its chance to fix columns by reduced costs
// before the tree started) and the gap is still wide.
bool restart_predicted(int64_t fixed, int32_t cols, int64_t found_at, double bound,
                       double cutoff) {
  if (fixed <= 0 || double(fixed) <= 0.005 * cols + 1 || found_at <= 0) return false;
  if (!(cutoff < 1e75) || !(bound > -1e75)) return false;
  const double gap = (cutoff - bound) / std::max(1.0, std::fabs(cutoff));
  return gap > 0.01;
}

}  // namespace

bool mipbb_schedule_due(const MipSearchState *s) {
  if (s == nullptr || s->info.node_horizon <= 0) return false;
  const int64_t P = s->stats.nodes;
  if (P >= s->info.node_horizon) return true;
  const auto *rs = static_cast<const MipRunStats *>(s->runstats);
  return rs != nullptr && rs->node_mark > 0 && P >= rs->node_mark + 50;
}

MipSchedDecision mipbb_schedule_decide(ZLVENV *env, ZLVLP *lp, MipSearchState *M, const MipWorkerContext *w,
                                       const MipChildHolder *holder, int32_t threads) {
  const MipSchedDecision none{MIPSCHED_NONE, 0, 0, 0};
  if (env == nullptr || lp == nullptr || M == nullptr || w == nullptr) return none;
  MipPassInfo &I = M->info;
  if (I.special_running != 0 || I.special_tickets != 0) return none;
  const int64_t h = I.node_horizon;
  if (h <= 0) return none;
  const int64_t P = M->stats.nodes;
  auto *rs = static_cast<MipRunStats *>(M->runstats);
  int64_t c = 0;
  double e = 1e75, d = 1e75, g = 1e75;
  if (rs != nullptr) {
    mip_rwlock_rdlock_timed(env, &rs->lock);
    c = rs->node_mark;
    e = rs->first_value;
    d = rs->latest_root_value;
    g = rs->latest_node_value;
    zlvlock_rw_unlock(&rs->lock);
  }
  // The growth of the tree and the record's second average; 1e75 while
  // the record has fewer than five samples or none exists.
  const double A = mipstat_growth(env, rs);
  const double B = mipstat_sample_average(env, rs);
  const int32_t n = std::max<int32_t>(threads, 1);
  const int32_t r = n / 2;
  const bool inc = has_incumbent(M);
  uint64_t work = 0;
  if (c > 0 && c + 50 <= P) return restart(M, 1);
  if (h > P) return none;
  if (I.deferred_horizon > 0) {
    if (I.bound_at_restart > g + 0.01 * std::max(1.0, std::fabs(g)) && inc &&
        M->stats.open_nodes > I.nodes_left_at_restart)
      return restart(M, 2);
    if (I.deferred_horizon > P) {
      const int64_t next = I.deferred_horizon;
      I.deferred_horizon = 0;
      return moved(env, M, next);
    }
    I.deferred_horizon = 0;
  }
  if ((holder == nullptr || holder->count == 0) && mipnode_storecount(M->nodestore) == 0) return moved(env, M, P + 1);
  if (inc) {
    const int64_t s = M->incumbent->record->solution.node_found / n;
    if (P - s < 110 && w->rins_freq != 1) return moved(env, M, s + 110);
  }
  const double effort = zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0);
  const int64_t freq = zlvparams_long_or(env, ZLV_PARAM_HEURFREQ, 0);
  const int64_t rins = zlvparams_long_or(env, ZLV_PARAM_RINSHEUR, 0);
  const int64_t h2116 = zlvparams_long_or(env, 2116, 0);
  const double scale = 1e-5 * std::max({std::fabs(g), std::fabs(e), 1.0});
  if (I.pass_index <= 0) {
    if (I.progress_threshold > A || (!inc && B < -0.1)) {
      I.progress_threshold = std::max(0.0, I.progress_threshold - 0.1);
      return moved(env, M, P + h2116);
    }
    if (rins != -1 && effort > 0 && (I.special_done & 0xd) == 0 && w->rins_freq != 1 && w->hidden2090 != -1 &&
        w->hidden2089 != -1 && freq != -1 && inc) {
      if (near(g, e, scale)) return tickets(env, M, 0xd, std::max(r, 3), std::max(r, 3));
      if (near(g, d, scale)) return tickets(env, M, 0xd, std::max(r, 2), std::max(r, 2));
    }
    return restart(M, 6);
  }
  const bool qc = ouris_has_qconstraints(lp) != 0;
  const bool inc_cb = mipbbusr_has(w, MIPCB_SLOT_INCUMBENT);
  if (zlvparams_int_or(env, ZLV_PARAM_FPHEUR, 0) == 0 && effort > 0 && (I.special_done & 0x10) == 0 && !inc &&
      !qc && !has_sos(lp) && !inc_cb && !has_lazy(lp, w))
    return tickets(env, M, 0x10, 1, 0);
  const bool plain = !qc && !has_sos(lp);
  if (freq != -1 && effort > 0 && (I.special_done & 0x20) == 0 && plain && !inc_cb && !has_lazy(lp, w) &&
      clique_search_suits(env, lp, M))
    return tickets(env, M, 0x20, 1, 0);
  if (freq != -1 && effort > 0 && zlvparams_int_or(env, 2202, 1) != 0 && (I.special_done & 0x40) == 0 && plain &&
      !inc_cb && !has_lazy(lp, w) && lp->lpdata->cols <= kMipHeurSmallMaxCols &&
      lp->lpdata->rows <= kMipHeurSmallMaxRows)
    return tickets(env, M, 0x40, 1, 0);
  if (inc && rins != -1 && effort > 0 && w->rins_freq != 1 && freq != -1 && (I.special_done & 0x3) == 0) {
    int32_t flags = 0x1;
    if (w->hidden2089 == 0 && rs != nullptr && near(g, d, 0.1 * std::max({std::fabs(g), std::fabs(e), 1.0})))
      flags |= 0x2;
    const int32_t k = std::max(r, 2);
    return tickets(env, M, flags, k, k);
  }
  int64_t fixed = -1;
  if (A >= 0) {
    fixed = 0;
    const int32_t cols = lp->lpdata->cols;
    for (int32_t j = 0; j < cols && M->glb != nullptr && M->gub != nullptr; ++j)
      if (M->gub[j] - M->glb[j] < 1e-10) ++fixed;
    work += 2 * uint64_t(std::max(cols, 0));
  }
  detmt_charge(env, work);
  if (double(fixed) > 0.01 * lp->lpdata->cols + 3) return restart(M, 3);
  if (!inc) {
    if (A >= 0) return restart(M, 4);
    return moved(env, M, P + h2116);
  }
  if (!ouris_has_qpdata(lp)) {
    double bound = M->info.global_lower_bound;
    if (M->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(M->tracker));
    const int64_t found_at = M->incumbent->record->solution.node_found;
    if (restart_predicted(fixed, lp->lpdata->cols, found_at, bound, mipincum_get_cutoff(M->incumbent)))
      return restart(M, 5);
  }
  return moved(env, M, h < (int64_t(1) << 61) ? 2 * h : h);
}

void mipbb_special_release(MipSearchState *M, int32_t *taken) {
  if (M == nullptr || taken == nullptr || *taken == 0) return;
  MipPassInfo &I = M->info;
  if (I.special_running > 0) --I.special_running;
  if (I.special_running == 0 && I.special_tickets == 0) {
    I.special_done |= I.special_flags;
    I.special_flags = 0;
  }
  *taken = 0;
}

int mipbb_special_take(MipSearchState *M, int32_t *taken) {
  if (M == nullptr || taken == nullptr) return -1;
  MipPassInfo &I = M->info;
  if (I.special_tickets <= 0) {
    *taken = 0;
    return -1;
  }
  ++I.special_running;
  --I.special_tickets;
  *taken = I.special_flags;
  if ((*taken & 0x10) != 0) return 2;
  if ((*taken & 0x20) != 0) return 3;
  if ((*taken & 0x40) != 0) return 4;
  return -1;
}

void mipbb_node_modes_apply(MipWorkerContext *w, int32_t flags, MipNodeModes *saved) {
  saved->rins_freq = w->rins_freq;
  saved->backtrack = w->backtrack;
  saved->hidden2089 = w->hidden2089;
  saved->hidden2090 = w->hidden2090;
  saved->applied = (flags & 0xf) != 0;
  if (!saved->applied) return;
  if ((flags & 0x1) != 0) {
    w->rins_freq = 1;
    w->backtrack = 0;
  }
  if ((flags & 0x2) != 0) w->hidden2089 = 1;
  if ((flags & 0x4) != 0) w->hidden2090 = 1;
  // Flag 0x8 names a heuristic switch the node heuristics do not have; it
  // changes nothing here.
}

void mipbb_node_modes_restore(MipWorkerContext *w, const MipNodeModes *saved) {
  if (!saved->applied) return;
  w->rins_freq = saved->rins_freq;
  w->backtrack = saved->backtrack;
  w->hidden2089 = saved->hidden2089;
  w->hidden2090 = saved->hidden2090;
}

int mipbb_special_run(MipBcMonitor *m, int action) {
  if (action != 2 && action != 3 && action != 4) return 0;
  ZLVENV *wenv = m->worker_env;
  if (action == 4) {
    ++m->special_runs;
    return mipheur_link->mipheursmall_run(wenv, m->search, m->lp, m->mipdata, nullptr, nullptr, nullptr);
  }
  MipRunContext run;
  mipbb_initrunctx(&run, nullptr, m->worker, m->search, wenv, m->lp, m->mipdata, m->lp->lpdata->ctype,
                   m->lp->lpdata->sos, 0, 0);
  ++m->special_runs;
  // Between nodes the worker's LP state goes into a record of its own,
  // from which the restore after the task's fix-and-solve takes it back.
  MipNode *record = mipnode_new(wenv);
  if (record == nullptr) {
    mipbb_endrunctx(wenv, &run);
    return 1001;
  }
  // The clique search runs in its deep form over the state's bounds.
  const int st = action == 3 ? mipheur_link->mipheurrapid_run(wenv, m->search, m->lp, m->node_lp, m->mipdata, &run,
                                                              record, 0, 1, nullptr, nullptr, nullptr, 0)
                             : mipheur_link->mipheur7_feassubmip_task(wenv, m->lp, m->mipdata, m->search, m->worker,
                                                                      m->node_lp, &run, record, 0, 0, 0);
  mipnode_free(wenv, &record);
  mipbb_endrunctx(wenv, &run);
  return st;
}
