// Tree search on a team of threads. Every worker has its own copy of the
// node LP, worker context and search state. The search runs in rounds:
// the master takes up to one node per worker from its store, the workers
// process their node at the same time, and the master then folds their
// results back in worker order (incumbents, children, counters). The
// order of nodes, incumbents and children depends only on the work done,
// never on timing, so runs repeat exactly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mippack.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct TeamWorker {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;       // searched problem (read only)
  ZLVLP *node_lp = nullptr;  // the worker's own node LP
  MipData *md = nullptr;     // the worker's block: context and packing record
  MipSearchState *ws = nullptr;
  MipSearchState *master = nullptr;  // read only while the round runs
  double cutoff = 1e75;      // the master's cutoff at the round's start
  int64_t budget = 1;        // nodes of the round
  MipNode *node = nullptr;   // the node of this round
  // Integral LP points found: objective and column values.
  std::vector<std::pair<double, std::vector<double>>> solutions;
  // The processed nodes for the node log: a copy of the node record (no
  // data), its LP value, kind (0 solved, 1 infeasible, 2 cut off) and
  // fractional count.
  struct Logged {
    MipNode node;
    double objective;
    int32_t kind;
    int32_t iinf;
  };
  std::vector<Logged> logged;
  std::vector<MipNode *> out;
  BranchRecord *records = nullptr;
  int32_t record_count = 0;
  int status = 0;
  int64_t nodes = 0;
  int64_t iterations = 0;
  int64_t children = 0;
};

void free_node(ZLVENV *env, MipNode **n) { mipnode_free(env, n); }

// One node on the worker's LP (loaded unless it is the child the LP
// already holds): solve, evaluate, and branch. The children but the one
// left on the LP are packed into the output; that one is *next.
int process_node(ZLVENV *env, TeamWorker *t, MipNode *node, bool loaded, MipNode **next) {
  *next = nullptr;
  MipSearchState *s = t->ws;
  MipWorkerContext *w = t->md->worker;
  const char *ctype = t->lp->lpdata->ctype;
  const SosRecord *sos = t->lp->lpdata->sos;
  int st = 0;
  if (!loaded) {
    int crossed = 0;
    st = mipbb_loadnode(env, t->lp, s, t->node_lp, t->md, ctype, node, &crossed);
    if (st != 0 || crossed) {
      free_node(env, &node);
      return st;
    }
  }
  const double cutoff = t->cutoff;
  if (node->bound >= cutoff || !mipbb_bound_is_open(env, t->master, node->bound)) {
    free_node(env, &node);
    return 0;
  }
  NodeLpOutcome trouble{0, -1};
  int64_t its = 0, ticks = 0;
  double obj = node->bound;
  st = mipslvlp_solvenodelp(env, s, t->node_lp, t->md, nullptr, ctype, w->node_alg, &trouble, &its, &ticks, &obj,
                            w->x);
  t->iterations += its;
  if (st != 0) {
    free_node(env, &node);
    return st;
  }
  w->node_obj = obj;
  int32_t eval = -1;
  st = mipbb_evalnodelp(env, s, t->node_lp, w, nullptr, 1, cutoff, ctype, sos, nullptr, &eval);
  if (st != 0) {
    free_node(env, &node);
    return st;
  }
  ++t->nodes;
  ++w->nodes_processed;
  {
    TeamWorker::Logged l{};
    mipnode_copy(&l.node, node);
    l.objective = obj;
    l.kind = eval == kEvalInfeasible ? 1 : eval == kEvalCutoff ? 2 : 0;
    l.iinf = w->node_ninf;
    t->logged.push_back(l);
  }
  if (eval == kEvalIntegral) {
    // The master offers it to its store after the round.
    t->solutions.emplace_back(obj, std::vector<double>(w->x, w->x + t->node_lp->lpdata->cols));
    free_node(env, &node);
    return 0;
  }
  if (eval == kEvalInfeasible || eval == kEvalCutoff) {
    free_node(env, &node);
    return 0;
  }
  if (eval == kEvalNoSolution) {
    free_node(env, &node);
    return 3019;
  }
  int32_t nrec = 0;
  st = mipbb_select_branching(env, s, t->node_lp, w, ctype, sos, node, &t->records, &t->record_count, &nrec);
  if (st == 0 && nrec == 0)
    st = mipbbvar_splitbranch(env, t->node_lp, w, ctype, 1, &t->records, &t->record_count, &nrec);
  if (st != 0 || nrec == 0) {
    free_node(env, &node);
    return st;
  }
  for (int32_t k = 0; k < nrec; ++k) mipbrnch_setestimate(&t->records[k], obj);
  MipNode *kids[8] = {};
  int32_t nk = 0, cnt = nrec;
  t->children += nrec;
  st = mipbrnch_makechildren(env, t->node_lp, t->md, s, ctype, nullptr, cutoff, node->bound,
                             t->records, &cnt, node, kids, &nk, eval, 0);
  if (st != 0 || nk == 0) {
    for (int32_t c = 1; c < nk; ++c) free_node(env, &kids[c]);
    free_node(env, &node);
    return st;
  }
  for (int32_t c = 1; c < nk; ++c) {
    if (kids[c]->state == 'T') t->out.push_back(kids[c]);
    else free_node(env, &kids[c]);
  }
  *next = kids[0];
  return 0;
}

// A worker's round: its node and a short dive below it along the child
// left on the LP; a child still open when the dive ends is packed for the
// store.
constexpr int kTeamDive = 8;

int team_task(ZLVENV *env, void *data) {
  auto *t = static_cast<TeamWorker *>(data);
  MipNode *node = t->node;
  t->node = nullptr;
  int st = 0;
  bool loaded = false;
  for (int d = 0; node != nullptr && st == 0; ++d) {
    MipNode *next = nullptr;
    st = process_node(env, t, node, loaded, &next);
    node = next;
    loaded = true;
    if (node != nullptr && (d + 1 >= t->budget || st != 0)) {
      MipWorkerContext *w = t->md->worker;
      MipPackLists lists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                         static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
      const int pst = mippack_packnode(env, t->node_lp, t->md, t->lp->lpdata->ctype, node, &lists, 0);
      if (pst == 0 && node->state == 'T') t->out.push_back(node);
      else free_node(env, &node);
      if (st == 0) st = pst;
      node = nullptr;
    }
  }
  t->status = st;
  return 0;
}

// The packing record of a worker's block, built from the searched
// problem's columns so that every worker packs nodes the same way.
int attach_packing(ZLVENV *env, ZLVLP *lp, MipData *md) {
  MipData *held = lp->mipdata;
  lp->mipdata = md;
  MipPackInfo *info = nullptr;
  const int st = mippack_attach(env, lp, &info);
  lp->mipdata = held;
  return st;
}

void detach_packing(ZLVENV *env, ZLVLP *lp, MipData *md) {
  MipData *held = lp->mipdata;
  lp->mipdata = md;
  mip_freepackinfo(env, lp);
  lp->mipdata = held;
}

// A progress context of the generic callback, called on the master's
// thread for the team.
int progress_callback(ZLVENV *env, ZLVLP *user, MipSearchState *s, int64_t context) {
  const GenericCallback *g = user != nullptr ? user->active_callback : nullptr;
  if (g == nullptr || g->func == nullptr || (g->mask & uint64_t(context)) == 0) return 0;
  PostedList posted{nullptr, nullptr, 0};
  int st = context == ZLVCB_CTX_LOCAL_PROGRESS
               ? callback_invoke_ctx8(env, user, s, s, g->func, g->handle, &env->cb_context, &posted, ZLVCB_FLAG_MIP)
               : callback_invoke_ctx16(env, user, s, s, g->func, g->handle, &env->cb_context, &posted,
                                       ZLVCB_FLAG_MIP);
  callback_free_ctx8_list_untimed(env, &posted);
  return st != 0 ? mipbb_stop_twin(s, st) : 0;
}

}  // namespace

int mipbb_team_search(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipNode **resume, int32_t n) {
  MipSearchState *s = lp->mipdata->search;
  EnvChildren *children = nullptr;
  int st = env_open_children(env, n, &children);
  if (st != 0) return st;
  std::vector<TeamWorker> team(static_cast<size_t>(n));
  for (int32_t i = 0; i < n && st == 0; ++i) {
    TeamWorker &t = team[size_t(i)];
    t.env = children->child[i];
    t.lp = lp;
    st = mipclone_createworker(env, lp->presolved, t.env, &t.node_lp, &t.md, i, 0);
    if (st != 0) break;
    t.ws = mipsoln_clonesearchstate(nullptr, t.env, lp, s, 0x30, &st);
    if (st != 0) break;
    t.md->search = t.ws;
    t.master = s;
    if (t.node_lp->mipdata == nullptr) st = mip_newmipdata(t.env, &t.node_lp->mipdata, 0);
    if (st == 0) st = attach_packing(env, lp, t.md);
    if (st == 0) {
      // The worker starts from the master's LP point and bound lists.
      MipWorkerContext *w = t.md->worker, *mw = lp->mipdata->worker;
      w->threads = n;
      st = mipbdchg_copy(env, &w->bc90, &mw->bc90) == 0 ? 0 : 1001;
    }
  }
  MipNode *first = *resume;
  *resume = nullptr;
  // The master's own clock stands still while the team works.
  DetClock *own = env->det->current;
  std::vector<void *> data(static_cast<size_t>(n));
  while (st == 0) {
    mipzbest_set_own(s->tracker, std::min(mipbb_searchbound(env, s, nullptr), first != nullptr ? first->bound : 1e75));
    const double extra = s->nodestore != nullptr ? mipnode_store_membytes(s->nodestore) : 0.0;
    st = mipbb_tree_stop(env, lp, s, extra);
    if (st == -5) st = 0;
    if (st == 0) st = progress_callback(env, user, s, ZLVCB_CTX_GLOBAL_PROGRESS);
    if (st != 0) break;
    // Up to one node per worker, never past the node limit.
    const MipWorkerContext *mw = lp->mipdata->worker;
    int64_t room = mw->node_limit - (s->stats.nodes + s->info.prev_nodes - mw->prev_nodes);
    if (room < 1) room = 1;
    int32_t k = 0;
    while (k < n && k < room && st == 0) {
      MipNode *node = first;
      first = nullptr;
      if (node == nullptr) st = mipnode_storetakenext(env, s, &node);
      if (node == nullptr) break;
      team[size_t(k)].node = node;
      data[size_t(k)] = &team[size_t(k)];
      ++k;
      st = progress_callback(env, user, s, ZLVCB_CTX_LOCAL_PROGRESS);
    }
    if (st != 0 || k == 0) break;  // k 0: the tree is exhausted
    // Every worker of the round starts at the master's tick count; the
    // master then moves to the furthest of them.
    for (int32_t i = 0; i < k; ++i) {
      team[size_t(i)].cutoff = mipbb_cutoff_locked(env, s);
      // The round's nodes stay within the node limit.
      team[size_t(i)].budget = std::clamp<int64_t>((room - k) / k + 1, 1, kTeamDive);
      DetClock *c = detmt_env_clock(team[size_t(i)].env);
      if (c != nullptr && own != nullptr && c != own) c->count = own->count;
    }
    env->det->current = detmt_dummy_clock();
    st = par_run_nested(env, team_task, children->child, data.data(), uint32_t(k), 0, 1, nullptr);
    env->det->current = own;
    for (int32_t i = 0; i < k && own != nullptr; ++i) {
      const DetClock *c = detmt_env_clock(team[size_t(i)].env);
      if (c != nullptr && c != own && c->count > own->count) own->count = c->count;
    }
    // Fold back in worker order.
    bool improved = false;
    const double before = mipbb_incumbent_objective(s);
    for (int32_t i = 0; i < k; ++i) {
      TeamWorker &t = team[size_t(i)];
      if (st == 0 && t.status != 0) st = t.status;
      for (auto &sol : t.solutions) {
        const double was = mipbb_incumbent_objective(s);
        if (st == 0) st = mipbb_offer_incumbent(env, lp, s, sol.first, sol.second.data(), int32_t(sol.second.size()));
        if (st == 0 && mipbb_incumbent_objective(s) < was)
          st = mipnodelog_node(env, s->nodelog, s, lp->mipdata->worker, lp, nullptr, sol.first, 1,
                               s->stats.lp_iterations + t.iterations, 0);
      }
      t.solutions.clear();
      for (const TeamWorker::Logged &l : t.logged) {
        if (st != 0 || s->nodelog == nullptr) break;
        double bound = s->info.global_lower_bound;
        if (s->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(s->tracker));
        const double z = mipbb_incumbent_objective(s);
        st = mipnodelog_node_ext(env, s->nodelog, s, lp, lp->mipdata->worker, &l.node, l.objective, bound, z,
                                 l.node.kind, l.kind, z < 1e75, nullptr, mipnode_storecount(s->nodestore),
                                 s->stats.lp_iterations, l.iinf, 0, 0, 1);
      }
      t.logged.clear();
      s->stats.nodes += t.nodes;
      s->stats.lp_iterations += t.iterations;
      s->stats.children += t.children;
      t.nodes = t.iterations = t.children = 0;
      for (MipNode *&c : t.out) {
        if (c == nullptr) continue;
        const int pst = st == 0 ? mipnode_storepush(env, s, &c, mipnode_priority(env, s, c)) : 1;
        if (pst != 0) {
          mipnode_free(env, &c);
          if (st == 0) st = pst == 1001 ? 9012 : pst;
        }
      }
      t.out.clear();
    }
    improved = mipbb_incumbent_objective(s) < before;
    if (improved && s->nodestore != nullptr) mipnode_storeprune(env, s->nodestore, s, mipbb_cutoff_locked(env, s));
    s->stats.open_nodes = mipnode_storecount(s->nodestore);
  }
  if (first != nullptr) *resume = first;
  for (TeamWorker &t : team) {
    if (t.node != nullptr) mipnode_free(env, &t.node);
    for (MipNode *&c : t.out) mipnode_free(env, &c);
    mipbrnch_freebranches(t.env != nullptr ? t.env : env, &t.records, t.record_count);
    if (t.md != nullptr) {
      t.md->search = nullptr;
      detach_packing(env, lp, t.md);
      mipclone_freeworker(t.env, &t.md, t.node_lp != nullptr ? t.node_lp->lpdata->cols : 0);
    }
    if (t.ws != nullptr) mipsoln_freesearchstate(t.env, &t.ws);
    if (t.node_lp != nullptr) load_freeprob(t.env, &t.node_lp);
  }
  env_free_children(env, &children);
  s->stats.open_nodes = mipnode_storecount(s->nodestore) + (*resume != nullptr ? 1 : 0);
  return st;
}
