// Node processing of a branch-and-cut worker: one dive from the holder's
// current child, the node LP solve and its evaluation, incumbents from
// integral nodes, branching into children, the choice between diving and
// backtracking, and loading a stored node into the node LP.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/simparam.h"

namespace {

MipRunStats *stats_of(MipSearchState *s) { return s != nullptr ? static_cast<MipRunStats *>(s->runstats) : nullptr; }

void node_done(ZLVENV *env, MipSearchState *s, MipNode **node, int reason) {
  if (MipRunStats *rs = stats_of(s)) mipstat_node_done(env, rs, *node, reason);
  mipnode_free(env, node);
}

}  // namespace

void mipbb_lpstatus_state(const ZLVLP *node_lp, int32_t *state) {
  if (node_lp == nullptr) return;
  if (node_lp->solstat == 3) *state = 1;
  else if (node_lp->solstat == 12) *state = 2;
}

void mipbb_node_summary(const MipNode *node, double out[4]) {
  if (node == nullptr) {
    out[0] = -1;
    out[1] = out[2] = out[3] = 0;
    return;
  }
  out[0] = double(node->depth);
  out[1] = std::max(node->estimate_base, 0.0);
  out[2] = node->bound;
  out[3] = node->lpobj + node->estimate;
}

int mipbb_offer_incumbent(ZLVENV *env, ZLVLP *lp, MipSearchState *state, double objective, const double *x, int32_t n) {
  return mipincum_offer_point(state->incumbent, env, lp, x, n, objective, state->stats.nodes);
}

namespace {

MipPackLists lists_of(MipWorkerContext *w) {
  return MipPackLists{&w->bc90, static_cast<LocalCutList *>(w->localcuts91),
                      static_cast<LocalImplicationList *>(w->localimpl92), w->bc93};
}

// Whether cut-off nodes stay in the store instead of being finished:
// hidden 2114 set while no pool mode (hidden 2113) relaxes the cutoff.
bool keeps_cut_off_nodes(ZLVENV *env, const MipSearchState *s) {
  const int32_t h2113 = s->incumbent != nullptr ? s->incumbent->node_report_mode : simparam::int_or<2113>(env, 0);
  return simparam::int_or<2114>(env, 0) != 0 && h2113 == 0;
}

// Packs the node whose bounds are in the LP and gives it to the store.
int store_current(ZLVENV *env, MipBcMonitor *m, MipNode **node) {
  MipWorkerContext *w = m->worker;
  MipPackLists lists = lists_of(w);
  int st = mippack_packnode(env, m->node_lp, m->mipdata, m->lp->lpdata->ctype, *node, &lists, 0);
  if (st == 0) st = mipnode_storepush(env, m->search, node, mipnode_priority(env, m->search, *node));
  return st;
}

// A cut-off node the store keeps goes back to it: done and added again
// (reason 5) with its bound raised to the LP value, packed from the LP.
int requeue_cut_off(ZLVENV *env, MipBcMonitor *m, MipNode **node, double value) {
  MipRunStats *rs = stats_of(m->search);
  if (rs != nullptr) mipstat_node_done(env, rs, *node, 5);
  if (value < 1e75 && value > (*node)->bound) (*node)->bound = value;
  if (rs != nullptr) mipstat_node_add(env, rs, *node, 5);
  return store_current(env, m, node);
}

// The child the dive goes on with (an index into kids, kids[0] being the
// child on the LP), or -1 to backtrack to the store. The dive backtracks
// when a jump is due (the first dives, in best-bound search every
// twentieth, every second without a cutoff, every fifth under a tolerance
// of 0.99 or more), when dives grow long in best-bound search, when the
// dive is longer than ten times the columns, and when the chosen child's
// score passes the threshold beta * gap + tree bound. Depth-first search
// and branches a callback made go on with kids[0]; beta 0 never dives.
// With an incumbent that does not prune (hidden 2112 0), no dive goes on
// once the store's cutoff is below the node's LP value; under pool mode
// (hidden 2113) once the relaxed cutoff is; nor once the dive is longer
// than ten times the columns, in depth-first search too.
// In best-bound search a child whose bound is above 0.2 * gap + tree bound
// must also have its bound within the threshold, unless it is shallower
// than 4 and the gap is at most 0.15 * (|tree bound| + 1).
// No reference depth is kept: it counts as 0, so no jump follows one and
// a child's slope is its LP value's rise over the root's.
int32_t dive_choice(ZLVENV *env, MipBcMonitor *m, int32_t rule, MipNode *const *kids, int32_t nk, double tree,
                    double node_value, bool callback_branches) {
  MipSearchState *s = m->search;
  MipWorkerContext *w = m->worker;
  const double beta = w->backtrack;
  if (beta <= 0) return -1;
  // These end the dive in depth-first search too.
  if (w->dive_length > 10 * int64_t(m->node_lp->lpdata->cols)) return -1;
  if (MipIncumbentStore *store = s->incumbent; store != nullptr && store->record != nullptr &&
                                                (store->node_report_mode != 0 || store->incumbent_prunes == 0)) {
    // The store's own cutoff, which a non-pruning incumbent still lowers.
    if (mipincum_get_store_cutoff_locked(env, store, store->node_report_mode != 0) < node_value) return -1;
  }
  if (rule == 0) return 0;
  const bool bb = rule == 1;
  const bool long_dives = bb && simparam::int_or<ZLV_PARAM_MIPEMPHASIS>(env, 0) == 0 && w->dive_nodes > 200 * w->dives;
  const double z = mipbb_incumbent_objective(s);
  const double c = mipbb_cutoff_locked(env, s);
  bool jump = w->dives < 2 || (bb && w->dives - w->dives_at_jump > 19);
  if (!jump && !long_dives)
    jump = (std::fabs(c) > 1e74 && w->dives % 2 == 0) || (beta >= 0.99 && w->dives % 5 == 0);
  if (jump) w->jump_pending = 1;
  if (callback_branches) return 0;
  const double t = tree;
  const double g = z < 1e75 ? z - t : c - t;
  if (std::fabs(c) > 1e74 && !jump) return 0;
  if (jump || long_dives) return -1;
  // Scores, when the branching direction is free: a probing dive (type 2)
  // leans to the other child, every tenth dive prefers a child clearly
  // better than the one on the LP; otherwise the bound stands for the score.
  double factor = 0;
  if (w->branch_dir == 0 && w->dive_type != 1)
    factor = w->dive_type == 2 ? -1.0 : (w->dives % 10 == 0 ? 1.0 : 0.0);
  double score[8];
  for (int32_t k = 0; k < nk; ++k) {
    const MipNode *kid = kids[k];
    const double d = double(kid->depth);
    if (factor == 0) score[k] = kid->bound;
    else if (w->var_select == 2) score[k] = kid->lpobj + kid->estimate + 1e-4 * d;
    else {
      const double r = s->root_obj;
      score[k] = kid->lpobj + d * (kid->lpobj - r + (std::fabs(r) + 1) * 1e-4);
    }
  }
  int32_t pick = 0;
  if (factor != 0) {
    const double margin = g > 1e72 ? 0.0 : g * factor - 1e-10;
    for (int32_t k = 1; k < nk; ++k)
      if (margin <= score[0] - score[k] && score[k] < score[pick]) pick = k;
  }
  if (g > 1e72) return pick;
  const double threshold = beta * g + t;
  if (score[pick] > threshold) return -1;
  const MipNode *kid = kids[pick];
  if (bb && kid->bound > 0.2 * g + t && kid->bound > threshold &&
      !(kid->depth < 4 && g <= 0.15 * (std::fabs(t) + 1)))
    return -1;
  return pick;
}

// A variable branching's observation, measured when its child is solved
// and recorded once the child is branched (or leaves): the child's own
// branching choice does not see it yet.
struct LaterPcost {
  ZLVENV *env = nullptr;
  MipPseudoCosts *table = nullptr;
  MipWorkerContext *worker = nullptr;
  int32_t column = -1;
  double change = 0, step = 0;
  void record() {
    if (column >= 0) mipbbvar_pcost_update(env, table, worker, column, 0, 0, change, step, 0, 0);
    column = -1;
  }
  LaterPcost() = default;
  LaterPcost(const LaterPcost &) = delete;
  LaterPcost &operator=(const LaterPcost &) = delete;
  ~LaterPcost() { record(); }
};

// What the branching that made the node gained per unit of its step: the
// LP value against the node's bound (the parent's LP value, or what strong
// branching proved for the child), an infeasible child charged by the
// average costs, a cut-off one at least to the cutoff.
void learn_pcost(ZLVENV *env, MipSearchState *s, MipWorkerContext *w, const MipNode *node, int32_t eval, double v,
                 double cutoff, LaterPcost *later) {
  auto *pc = static_cast<MipPseudoCosts *>(s->pseudocosts);
  const char k = node->kind;
  if (pc == nullptr || (k != 'D' && k != 'U' && k != 'L' && k != 'R') || node->branch_var < 0 ||
      node->branch_var >= pc->ncols)
    return;
  if (eval != kEvalIntegral && eval != kEvalInfeasible && eval != kEvalCutoff && eval != kEvalBranch) return;
  if (eval == kEvalInfeasible) v = node->bound;
  if (eval == kEvalCutoff && v <= cutoff) v = cutoff + 1e-10 + 1e-10 * std::fabs(cutoff);
  double change = std::fabs(v - node->bound);
  if (change < 1e-10) change = 0;
  const double x = node->branch_value;
  if (k == 'L' || k == 'R') {
    // A set branch's side teaches its column's down ('L') or up ('R')
    // cost per unit of the branching value, when it gained and was feasible.
    if (std::fabs(x) > 1e-10 && change > 0 && eval != kEvalInfeasible)
      mipbbvar_pcost_update(env, pc, w, node->branch_var, 0, 0, change, k == 'L' ? -std::fabs(x) : std::fabs(x), 0,
                            0);
    return;
  }
  // The step is the distance to the branching's bound, or the step the
  // branching recorded with the child (product branching's measures).
  const double f = x - std::floor(x + 1e-10), recorded = node->aux_value;
  const double step = k == 'D' ? std::min(-1e-10, recorded >= 0 ? -recorded : -f)
                               : std::max(1e-10, recorded >= 0 ? recorded : 1 - f);
  if (eval == kEvalInfeasible && cutoff >= 1e75) {
    const double p = step <= 0 ? mipbbvar_pcost_downdefault(pc) : mipbbvar_pcost_updefault(pc);
    change = 20 * (0.1 + p * std::fabs(step));
  }
  later->env = env;
  later->table = pc;
  later->worker = w;
  later->column = node->branch_var;
  later->change = change;
  later->step = step;
}

// The node-log record of a processed node: kind 0 solved, 1 infeasible,
// 2 cut off.
int log_node(ZLVENV *env, MipSearchState *s, ZLVLP *lp, MipWorkerContext *w, const MipChildHolder *h,
             const MipNode *node, double objective, int32_t kind, int32_t new_incumbent) {
  if (s->nodelog == nullptr) return 0;
  double bound = s->info.global_lower_bound;
  if (s->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(s->tracker));
  const bool inc = mipbb_incumbent_objective(s) < 1e75;
  // The open nodes: the store's, those outside it (a team worker's view of
  // the master's and the other workers') and the holder's.
  const int64_t outside = s->nodestore != nullptr ? s->nodestore->outside_open : 0;
  const int64_t left = mipnode_storecount(s->nodestore) + outside + (h != nullptr ? h->count : 0);
  return mipnodelog_node_ext(env, s->nodelog, s, lp, w, node, objective, bound, mipbb_incumbent_objective(s),
                             node->kind, kind, inc, nullptr, left, s->stats.lp_iterations, w->node_ninf,
                             new_incumbent, 0, 1);
}

}  // namespace

int mipbb_select_branching(ZLVENV *env, MipSearchState *s, ZLVLP *node_lp, MipWorkerContext *w, const char *ctype,
                     const SosData *sos, const MipNode *node, BranchRecord **records, int32_t *count,
                     int32_t *nrec, void *runctx, double *estimate_out, int32_t *discard) {
  *nrec = 0;
  if (discard != nullptr) *discard = 0;
  if (estimate_out != nullptr) *estimate_out = 0;
  int st = mipbbvar_collect(env, node_lp, w, ctype, 1);
  MipBranchCands *c = nullptr;
  if (st == 0) st = mipbbvar_cands_get(env, w, &c);
  if (st != 0) return st;
  // Fixings found below the root are local to the node.
  c->node_count = node->depth == 0 ? 0 : std::max<int64_t>(w->nodes_processed, 1);
  MipData *md = node_lp->mipdata;
  const bool lend = md != nullptr && md->worker == nullptr;
  if (lend) md->worker = w;
  double estimate = 0, score = 0;
  int32_t priority = 0, decided = 0;
  const IndicatorSet *ind = node_lp->lpdata->indset;
  // Variable selection, then set branching when it did not decide, then
  // the integral-point branching.
  // A work array of the selection that throws ends it with 1001; the lent
  // worker goes back all the same (the node LP's data would free it).
  try {
    st = mipbrnch_fromlp(env, s, node_lp, runctx, ctype, sos != nullptr && sos->count > 0 ? sos : nullptr, 1.0,
                         ind != nullptr && ind->count > 0 ? ind : nullptr, &estimate, &priority, &score, &decided,
                         node->depth == 0, node->depth, s->stats.lp_iterations, records, count, nrec, discard);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (lend) md->worker = nullptr;
  if (st == 0 && estimate_out != nullptr) *estimate_out = estimate;
  return st;
}

namespace {

// Adds the local cuts of a stored node from index first of its list to the
// node LP and to the worker's local cut list. The rows are read through the
// worker's pool of local cuts, which holds the rows it has staged.
int readd_local_cuts(ZLVENV *env, ZLVLP *node_lp, MipWorkerContext *w, const CutPool *pool, const LocalCutList *cuts,
                     int32_t first) {
  if (cuts == nullptr || first >= cuts->cuts.count) return 0;
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  int st = 0;
  if (local == nullptr) {
    st = miplclst_new(env, 2 * cuts->cuts.count, cuts->cuts.cutlist, &local);
    if (st != 0) return st;
    w->localcuts91 = local;
  }
  local->cuts.cutlist = cuts->cuts.cutlist;
  st = cache_sync_lp(env, node_lp);
  if (st != 0) return st;
  const int32_t n = node_lp->lpdata->cols;
  std::vector<int32_t> ind(size_t(n > 0 ? n : 1));
  std::vector<double> val(size_t(n > 0 ? n : 1));
  uint64_t work = 0;
  for (int32_t k = first; k < cuts->cuts.count && st == 0; ++k) {
    int type = 0;
    int32_t level = 0, nnz = 0;
    double rhs = 0;
    char sense = 'L';
    // A cut that cannot be read, or that the pool has dropped, is skipped:
    // the node's LP is then a relaxation of the one it was stored with.
    if (mipcpool_poolreadcut(env, pool, &cuts->cuts, k, &type, &level, &nnz, &rhs, &sense, ind.data(), val.data()) != 0 ||
        level < 0 || nnz < 0 || nnz > n)
      continue;
    const int32_t row = node_lp->lpdata->rows;
    const int64_t beg = 0;
    if (uchange_addrows(env, node_lp, 0, 1, nnz, &rhs, &sense, &beg, ind.data(), val.data(), nullptr, nullptr) != 0)
      continue;
    st = cache_sync_lp(env, node_lp);
    if (st == 0) st = miplclst_add(env, local, cuts->cuts.positions[k], row);
    work += uint64_t(nnz) + 1;
  }
  detmt_charge(env, work);
  return st;
}

}  // namespace

namespace {
std::atomic<bool> g_row_remap{true};
// Remapped loads, counted per thread in lanes of their own cache lines so
// that the workers of a team do not write one shared line at every load.
struct alignas(128) RemapLane {
  std::atomic<int64_t> loads{0};
};
constexpr uint32_t kRemapLanes = 64;
RemapLane g_remap_lanes[kRemapLanes];
std::atomic<uint32_t> g_next_remap_lane{0};

// Threads beyond the lane count share lanes; the sum stays exact.
void note_row_remap() {
  thread_local const uint32_t lane = g_next_remap_lane.fetch_add(1, std::memory_order_relaxed) % kRemapLanes;
  g_remap_lanes[lane].loads.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void mipbb_set_row_remap(bool on) { g_row_remap.store(on, std::memory_order_relaxed); }
int64_t mipbb_row_remaps() {
  int64_t n = 0;
  for (const RemapLane &l : g_remap_lanes) n += l.loads.load(std::memory_order_relaxed);
  return n;
}


void mipbb_remap_rowdata(int kind, void *array, const int32_t *map, int32_t old_rows, int32_t new_rows,
                         const char *sense, const double *rhs) {
  if (array == nullptr || new_rows <= 0) return;
  if (kind == 0) {
    auto *a = static_cast<int32_t *>(array);
    std::vector<int32_t> old(a, a + std::max(old_rows, 0));
    for (int32_t r = 0; r < new_rows; ++r) a[r] = 1;
    for (int32_t o = 0; o < old_rows; ++o)
      if (map[o] >= 0 && map[o] < new_rows) a[map[o]] = old[size_t(o)];
    return;
  }
  auto *a = static_cast<double *>(array);
  std::vector<double> old(a, a + std::max(old_rows, 0));
  for (int32_t r = 0; r < new_rows; ++r)
    a[r] = kind == 2 ? 2.0 : (rhs == nullptr ? 0.0 : sense != nullptr && sense[r] == 'G' ? -rhs[r] : rhs[r]);
  for (int32_t o = 0; o < old_rows; ++o)
    if (map[o] >= 0 && map[o] < new_rows) a[map[o]] = old[size_t(o)];
}

namespace {

// The identities of a node packed by another worker of the team, when the
// loading LP's row log can place them.
const MipRowIds *foreign_rowids(const ZLVLP *node_lp, const CutPool *pool, const MipRowIds *ids) {
  if (ids == nullptr || pool == nullptr || pool->rowlog == nullptr || !pool->rowlog_valid ||
      pool->rowlog_lp != node_lp || ids->owner == pool || ids->run != pool->rowlog_run ||
      ids->prefix != pool->rowlog_base)
    return nullptr;
  return ids;
}

// map[o] for each row o < stored_rows of the LP the node was packed from:
// its row in the node LP now, -1 when it is gone. Local rows are matched by
// cut-pool position and implication; of the other rows, those every LP of
// the team shares keep their order and, for a node another worker packed
// (ids given), the later ones go to the rows of the same cuts. True when
// some row moved.
bool node_rowmap(const ZLVLP *node_lp, const MipWorkerContext *w, const LocalCutList *cuts,
                 const LocalImplicationList *impl, int32_t stored_rows, const CutPool *pool, const MipRowIds *ids,
                 std::vector<int32_t> *map) {
  const int32_t m = node_lp->lpdata->rows;
  const auto *wc = static_cast<const LocalCutList *>(w->localcuts91);
  const auto *wi = static_cast<const LocalImplicationList *>(w->localimpl92);
  // Without local rows on either side the rows keep their places, unless
  // another worker packed the node from its own order of cut rows.
  if (stored_rows == m && miplclst_count(cuts) == 0 && miplimp_count(impl) == 0 && miplclst_count(wc) == 0 &&
      miplimp_count(wi) == 0 && ids == nullptr)
    return false;
  map->assign(size_t(std::max(stored_rows, 0)), -2);
  if (stored_rows <= 0) return false;
  std::vector<uint8_t> local_now(size_t(m > 0 ? m : 1), 0);
  mippack_marklocal(wc, wi, m, 1, local_now.data());
  // The worker's local rows by cut-pool position and by implication.
  std::unordered_map<int64_t, int32_t> cut_row, impl_row;
  for (int32_t k = 0; wc != nullptr && wc->rows != nullptr && k < wc->cuts.count; ++k)
    if (wc->rows[k] >= 0 && wc->rows[k] < m) cut_row.emplace(wc->cuts.positions[k], wc->rows[k]);
  for (int32_t k = 0; wi != nullptr && wi->rows != nullptr && k < wi->count; ++k)
    if (wi->rows[k] >= 0 && wi->rows[k] < m) impl_row.emplace(wi->positions[k], wi->rows[k]);
  auto place = [&](int32_t old, const std::unordered_map<int64_t, int32_t> &by, int64_t key) {
    if (old < 0 || old >= stored_rows) return;
    const auto it = by.find(key);
    (*map)[size_t(old)] = it != by.end() ? it->second : -1;
  };
  for (int32_t k = 0; cuts != nullptr && cuts->rows != nullptr && k < cuts->cuts.count; ++k)
    place(cuts->rows[k], cut_row, cuts->cuts.positions[k]);
  for (int32_t k = 0; impl != nullptr && k < impl->count; ++k) place(impl->rows[k], impl_row, impl->positions[k]);
  bool moved = stored_rows != m;
  // The other rows (model rows and global cuts): those every LP of the
  // team shares keep their order; the later ones of a node another worker
  // packed go to the row of the same cut here, or are dropped.
  if (ids != nullptr) {
    std::vector<int32_t> shared;  // the rows here that are not local, in order
    shared.reserve(size_t(m > 0 ? m : 0));
    for (int32_t r = 0; r < m; ++r)
      if (local_now[size_t(r)] == 0) shared.push_back(r);
    const CutIndexList *log = pool->rowlog;
    const int32_t base = pool->rowlog_base;
    if (int64_t(shared.size()) == int64_t(base) + log->count) {
      int32_t s = 0;
      for (int32_t o = 0; o < stored_rows; ++o) {
        if ((*map)[size_t(o)] != -2) {
          moved = moved || (*map)[size_t(o)] != o;
          continue;
        }
        int32_t to = -1;
        if (s < base) {
          to = shared[size_t(s)];
        } else if (s - base < ids->count && ids->ids[s - base] >= 0) {
          // The pool's index of its log names the first row of the cut.
          const int32_t k = mipcpool_rowlog_find(pool, ids->ids[s - base]);
          if (k >= 0 && k < log->count) to = shared[size_t(base + k)];
        }
        ++s;
        (*map)[size_t(o)] = to;
        moved = moved || to != o;
      }
      return moved;
    }
  }
  int32_t r = 0;
  for (int32_t o = 0; o < stored_rows; ++o) {
    if ((*map)[size_t(o)] == -2) {
      while (r < m && local_now[size_t(r)] != 0) ++r;
      (*map)[size_t(o)] = r < m ? r++ : -1;
    }
    moved = moved || (*map)[size_t(o)] != o;
  }
  return moved;
}

}  // namespace

int mipbb_loadnode(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node_lp, MipData *mipdata,
                   const char *ctype, MipNode *node, int *crossed) {
  if (crossed != nullptr) *crossed = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (w == nullptr || node_lp == nullptr || state->glb == nullptr || state->gub == nullptr) return 1004;
  // Crossed global bounds: the search has proved that no node is left.
  if (mipbb_link->mipconflict_global_infeasible(state)) {
    if (crossed != nullptr) *crossed = 1;
    return 0;
  }
  const int32_t n = node_lp->lpdata->cols;
  // Undo the bound changes of the node in the LP.
  BoundChangeList &cur = w->bc90;
  std::vector<int32_t> idx;
  std::vector<char> kind;
  std::vector<double> val;
  idx.reserve(size_t(2 * cur.count));
  for (int32_t k = 0; k < cur.count; ++k) {
    const int32_t j = cur.indices[k];
    if (j < 0 || j >= n) return 1200;
    const char c = cur.kinds[k];
    if (c == 'L' || c == 'B') {
      idx.push_back(j);
      kind.push_back('L');
      val.push_back(state->glb[j]);
    }
    if (c == 'U' || c == 'B') {
      idx.push_back(j);
      kind.push_back('U');
      val.push_back(state->gub[j]);
    }
  }
  // The bounds that indicator constraints implied at the node go back to
  // the global ones too; the new node's bounds imply their own.
  if (const IndicatorSet *is = node_lp->lpdata->indset; is != nullptr) {
    for (int32_t i = 0; i < is->count; ++i) {
      const int32_t j = is->lincol[i];
      if (is->state[i] == MIPIVAR_REMOVED || j < 0 || j >= n) continue;
      idx.push_back(j);
      kind.push_back('B');
      val.push_back(0.0);
    }
  }
  for (size_t k = 0; k < kind.size(); ++k) {
    if (kind[k] != 'B') continue;
    // Both global bounds of the column.
    const int32_t j = idx[k];
    kind[k] = 'L';
    val[k] = state->glb[j];
    idx.push_back(j);
    kind.push_back('U');
    val.push_back(state->gub[j]);
  }
  int st = 0;
  if (!idx.empty()) {
    BoundChangeList undo{};
    mipbdchg_wrap(&undo, int32_t(idx.size()), idx.data(), kind.data(), val.data());
    undo.count = int32_t(idx.size());
    st = mipbb_restorebounds(env, node_lp, &undo);
  }
  mipbdchg_clear(&cur);
  if (st != 0) return st;
  // Local cuts: the cuts the LP holds that the node shares as a common
  // prefix stay, the rest of the LP's local rows go. Only lists over the
  // common list of the local-cut pool are read back.
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  const void *local_pool = state->cutpool2 != nullptr ? mipcpool_commonlist(state->cutpool2) : nullptr;
  LocalCutList *theirs = node != nullptr && node->data != nullptr ? node->data->cuts : nullptr;
  LocalCutList *stored_cuts = theirs;
  if (theirs != nullptr && (local_pool == nullptr || theirs->cuts.cutlist != local_pool)) theirs = nullptr;
  int32_t prefix = 0;
  if (local != nullptr && theirs != nullptr && local->cuts.cutlist == theirs->cuts.cutlist)
    while (prefix < local->cuts.count && prefix < theirs->cuts.count &&
           local->cuts.positions[prefix] == theirs->cuts.positions[prefix] && local->rows[prefix] >= 0)
      ++prefix;
  if (local != nullptr && miplclst_count(local) > prefix) {
    const int32_t m = node_lp->lpdata->rows;
    std::vector<int32_t> delmap(static_cast<size_t>(m > 0 ? m : 1), 0);
    bool any = false;
    for (int32_t k = prefix; k < local->cuts.count; ++k) {
      const int32_t r = local->rows != nullptr ? local->rows[k] : -1;
      if (r >= 0 && r < m) {
        delmap[size_t(r)] = 1;
        any = true;
      }
    }
    local->cuts.count = prefix;
    if (any) st = mipbb_delrows_remap(env, node_lp, w, delmap.data(), detmt_env_clock(env));
    if (st != 0) return st;
  }
  // Local implications: the rows the node does not share go.
  LocalImplicationList *their_impl = node != nullptr && node->data != nullptr ? node->data->implications : nullptr;
  std::vector<int32_t> impl_add(size_t(std::max(miplimp_count(their_impl), 1)));
  int32_t nadd = 0;
  if (miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)) > 0 || miplimp_count(their_impl) > 0) {
    const int32_t m = node_lp->lpdata->rows;
    std::vector<int32_t> delmap(static_cast<size_t>(m > 0 ? m : 1), 0);
    int32_t nremoved = 0;
    st = miplimp_reconcile(env, state, w, their_impl, &nadd, impl_add.data(), &nremoved, delmap.data(), m, nullptr,
                           0);
    if (st == 0 && nremoved > 0) st = mipbb_delrows_remap(env, node_lp, w, delmap.data(), detmt_env_clock(env));
    if (st == 0) st = cache_sync_lp(env, node_lp);
    if (st != 0) return st;
  }
  if (node == nullptr) {
    // Back at the global LP: its derived data and last solution go.
    freezer_invalidate(env, node_lp, 6);
    if (node_lp->solution != nullptr) load_clear_solution_valid(node_lp);
    return 0;
  }
  // The node's own local rows beyond what the LP shares, before its basis
  // is unpacked so that every row the basis names is present.
  if (theirs != nullptr && theirs->cuts.count > prefix) st = readd_local_cuts(env, node_lp, w, state->cutpool2, theirs, prefix);
  if (st == 0 && nadd > 0) {
    PendingImplicationList view{their_impl->count, their_impl->capacity, their_impl->positions,
                                their_impl->values};
    st = miplimp_addrows_local(env, lp, state, node_lp, w, &view, nadd, impl_add.data());
    if (st == 0) st = cache_sync_lp(env, node_lp);
  }
  if (st != 0) return st;
  // Where each row of the LP the node was packed from sits now.
  const int32_t stored_rows = node->packed_rows;
  std::vector<int32_t> rowmap;
  // Only a basis the node carries is in the packed LP's row order.
  const bool packed_basis = node->state == 'T' && (node->bin_enc != 0 || node->int_enc != 0);
  const CutPool *row_pool = state->cutpool1;
  const MipRowIds *foreign =
      foreign_rowids(node_lp, row_pool, node->data != nullptr ? node->data->rowids : nullptr);
  const bool moved = packed_basis && g_row_remap.load(std::memory_order_relaxed) &&
                     node_rowmap(node_lp, w, stored_cuts, their_impl, stored_rows, row_pool, foreign, &rowmap);
  const MipNormsRecord *norms = node->data != nullptr ? node->data->norms : nullptr;
  const int32_t rows_now = node_lp->lpdata->rows;
  const bool dual_restored = norms != nullptr && norms->ndual == rows_now && norms->dual_norms != nullptr;
  const bool primal_restored = norms != nullptr && norms->nprimal > 0 && norms->nrows == rows_now;
  MipPackLists lists = lists_of(w);
  st = mippack_unpacknode(env, node_lp, mipdata, ctype, node, &lists, 0);
  if (st != 0) return st;
  // The basis came in the packed LP's row order: statuses (and the norms it
  // restored) move to the rows' present places, new rows take defaults.
  if (moved && node_lp->basis != nullptr && node_lp->basis->rstat != nullptr) {
    BasisRecord *bs = node_lp->basis;
    const LpData *d = node_lp->lpdata;
    const int32_t keep = std::min(rows_now, stored_rows);
    mipbb_remap_rowdata(0, bs->rstat, rowmap.data(), keep, rows_now, d->sense, d->rhs);
    if (primal_restored && bs->prnorm != nullptr)
      mipbb_remap_rowdata(2, bs->prnorm, rowmap.data(), keep, rows_now, d->sense, d->rhs);
    if (dual_restored && bs->rowint != nullptr && bs->dnorm != nullptr) {
      int32_t out = 0;
      for (int32_t t = 0; t < bs->last_word; ++t) {
        int32_t h = bs->rowint[t];
        if (h < 0) {
          const int32_t o = -h - 1;
          const int32_t r = o < keep ? rowmap[size_t(o)] : -1;
          if (r < 0) continue;
          h = -r - 1;
        }
        bs->rowint[out] = h;
        bs->dnorm[out] = bs->dnorm[t];
        ++out;
      }
      bs->last_word = out;
    }
    detmt_charge(env, uint64_t(rows_now) + uint64_t(stored_rows));
    note_row_remap();
  }
  // Keep the changes that tighten the global bounds; a change outside them
  // empties the node.
  int32_t keep = 0;
  bool empty = false;
  for (int32_t k = 0; k < cur.count; ++k) {
    const int32_t j = cur.indices[k];
    if (j < 0 || j >= n) return 1200;
    char c = cur.kinds[k];
    const double v = cur.values[k];
    const double lo = state->glb[j], hi = state->gub[j];
    const double tol = 1e-9 * std::max(1.0, std::fabs(v));
    if ((c == 'L' || c == 'B') && v > hi + tol) empty = true;
    if ((c == 'U' || c == 'B') && v < lo - tol) empty = true;
    const bool tl = (c == 'L' || c == 'B') && v > lo;
    const bool tu = (c == 'U' || c == 'B') && v < hi;
    if (!tl && !tu) continue;
    if (c == 'B' && !(tl && tu)) c = tl ? 'L' : 'U';
    cur.indices[keep] = j;
    cur.kinds[keep] = c;
    cur.values[keep] = v;
    ++keep;
  }
  cur.count = keep;
  if (!empty) {
    detmt_charge(env, uint64_t(keep) * 2 + 1);
    const IndicatorSet *is = node_lp->lpdata->indset;
    if (is != nullptr && is->count > 0) {
      st = mipbb_changebounds(env, node_lp, &cur);
    } else {
      // The LP holds the global bounds: the node's changes tighten them in
      // place, many fixings leaving the row copy in one pass.
      std::vector<int32_t> marker(keep > 2 ? size_t(n) : 0, 0);
      mipbdchg_apply(env, node_lp, &cur, marker.empty() ? nullptr : marker.data());
    }
  } else {
    mipbdchg_clear(&cur);
    if (crossed != nullptr) *crossed = 1;
  }
  // The node's lists now live in the worker; its spare bound changes move
  // into the worker's spare list.
  if (node->data != nullptr) {
    miplclst_free(env, &node->data->cuts);
    miplimp_free(env, &node->data->implications);
    if (st == 0 && node->data->bounds2 != nullptr) {
      if (w->bc93 == nullptr) w->bc93 = mipbdchg_new(env, &st);
      if (st == 0) st = mipbdchg_copy(env, w->bc93, node->data->bounds2);
      mipbdchg_free(env, &node->data->bounds2);
    } else if (w->bc93 != nullptr) {
      mipbdchg_clear(w->bc93);
    }
  } else if (w->bc93 != nullptr) {
    mipbdchg_clear(w->bc93);
  }
  return st;
}

int mipbb_localimpl_tolp(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *w,
                         int32_t *added) {
  *added = 0;
  auto *pending = static_cast<PendingImplicationList *>(w != nullptr ? w->pending_impl : nullptr);
  if (miplimp_pending_count(pending) == 0) return 0;
  // An implication the LP holds keeps its row: a row added further up the
  // same dive rests on bounds at most as tight as the node's.
  std::unordered_map<int64_t, char> held;
  if (const auto *a = static_cast<const LocalImplicationList *>(w->localimpl92); a != nullptr)
    for (int32_t k = 0; k < a->count; ++k) held.emplace(a->positions[k], 1);
  std::vector<int32_t> pick;
  pick.reserve(size_t(pending->count));
  for (int32_t k = 0; k < pending->count; ++k)
    if (held.emplace(pending->positions[k], 1).second) pick.push_back(k);
  const int32_t before = miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92));
  int st = 0;
  if (!pick.empty())
    st = miplimp_addrows_local(env, lp, state, node, w, pending, int32_t(pick.size()), pick.data());
  *added = miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)) - before;
  miplimp_pending_clear(pending);
  detmt_charge(env, uint64_t(pending->capacity) + uint64_t(held.size()));
  return st;
}

int mipbb_processnode(MipBcMonitor *m, MipBcBatch *batch, MipChildHolder *h, BranchRecord **records,
                      int32_t *record_count) {
  ZLVENV *env = m->worker_env;
  MipSearchState *s = m->search;
  MipWorkerContext *w = m->worker;
  ZLVLP *lp = m->lp;
  ZLVLP *node_lp = m->node_lp;
  const char *ctype = lp->lpdata->ctype;
  const SosData *sos = lp->lpdata->sos;
  const int32_t rule = s->nodestore != nullptr ? s->nodestore->rule : 1;
  const bool outer_approx = mipsocp_link->mipsocpoa_active(lp, node_lp);
  int64_t dive_nodes = 0;
  const uint64_t tick0 = detmt_env_clock(env)->count;
  // The worker environment's pricing rules come back as they were at entry
  // whatever the node's solves and heuristics set.
  const int32_t ppricing = simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0);
  const int32_t dpricing = simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0);
  const int64_t dives0 = m->worker->dives;
  // The limits of the batch; on a team a new incumbent or too many open
  // nodes of the worker end the dive as well, so that the worker shares
  // them at its next synchronisation. A dive goes on from the best node of
  // the worker's store after a backtrack until one of them holds, or until
  // that node is clearly worse than the nodes the worker handed over at
  // its last gathering (the priority bound).
  auto limited = [&]() {
    if (batch->dive_node_limit >= 0 && dive_nodes >= batch->dive_node_limit) return true;
    if (batch->tick_budget != ~uint64_t(0) && detmt_env_clock(env)->count - tick0 >= batch->tick_budget) return true;
    const int64_t dives = m->worker->dives - dives0;
    if (batch->dive_count_limit >= 0 && dives >= batch->dive_count_limit) return true;
    if (m->threads > 1) {
      // The worker's other open nodes: its store's and the holder's,
      // without the one it goes on with.
      if (batch->open_node_limit >= 0 &&
          mipnode_storecount(s->nodestore) + h->count - 1 >= batch->open_node_limit)
        return true;
      if (mipbb_incumbent_objective(s) < batch->incumbent_at_start) return true;
    } else if (env->submip_depth > 0 && mipbb_incumbent_objective(s) < 1e75) {
      // A single worker inside a sub-MIP that has an incumbent ends its
      // dive, so that its loop tests the sub-MIP's limits.
      return true;
    }
    const double q = batch->priority_bound;
    if (dives > batch->dive_count_at_test && q < 1e75) {
      double best = 1e75;
      if (mipnode_storeselect(env, s, 1, 0, 0, nullptr, &best, nullptr) == 0 &&
          best > q + 1e-10 + 0.1 * (batch->incumbent_at_start - q))
        return true;
    }
    batch->dive_count_at_test = dives;
    if (batch->open_node_limit >= 0 && mipbb_schedule_due(s)) return true;
    return false;
  };
  // The callback data of this thread's legacy callbacks (the worker's
  // search state has its own cut pool, whose slot 0 it uses).
  MipRunContext run;
  mipbbusr_fillctx(&run, env, m->user, lp, s, node_lp, m->mipdata, 0);
  int st = 0;
  // Node presolve: the cache id of the node just presolved, which its
  // children carry as their cache key, and whether the node being
  // processed is the last of its parent's children to come (a dive child
  // whose siblings wait in the store is not; one taken from the store is).
  int64_t presolved_key = -1;
  bool last_child = true;
  // Proof cuts from infeasible node LPs: switched on by the search's
  // setting (or hidden 2135), and used at a node only when the node before
  // it, not entered by diving, left its cut loop fractional; that node's
  // LP point is the reference point of the cuts.
  const int32_t proof_setting = s->cuts.cover_mir;
  const bool proof_on = proof_setting > 1 || (proof_setting >= 0 && simparam::int_or<2135>(env, 0) > 1);
  bool proof_next = false, dived_in = true;
  std::vector<double> proof_x;
  // Loads a node taken from the store or chosen by the node callback into
  // the LP and makes it the current one; a node whose bounds cross is done
  // at once (*crossed: go on with the next).
  auto load_taken = [&](MipNode *&node, bool *crossed) -> int {
    last_child = true;
    ++m->worker->dives;
    m->worker->dive_length = 0;
    dived_in = false;
    int cross = 0;
    int r = 0;
    try {
      r = mipbb_loadnode(env, lp, s, node_lp, m->mipdata, ctype, node, &cross);
    } catch (const std::bad_alloc &) {
      // The node is in neither the store nor the holder: it goes here.
      node_done(env, s, &node, 6);
      return 1001;
    }
    *crossed = r == 0 && cross != 0;
    if (*crossed) node_done(env, s, &node, 1);
    else mipbb_holder_setcurrent(h, node);
    return r;
  };
  while (st == 0 && *m->abort_flag == 0) {
    // The node callback may choose the next node among the held ones and
    // the store's; a node other than the one on the LP is loaded.
    if (mipbbusr_has(w, MIPCB_SLOT_NODE) && (mipbb_holder_current(h) != nullptr || mipnode_storecount(s->nodestore) > 0)) {
      int chosen = 0;
      st = mipbbusr_nodecb(env, s, &run, h, nullptr, &chosen);
      if (st != 0) break;
      if (chosen) {
        MipNode *next = mipbb_holder_pop(h);
        bool crossed = false;
        if ((st = load_taken(next, &crossed)) != 0) break;
        if (crossed) continue;
      }
    }
    MipNode *node = mipbb_holder_current(h);
    if (node == nullptr) {
      if (dive_nodes > 0 && limited()) break;
      // Next node from the store, loaded into the LP. A pending jump, or
      // a take that moves the store's best bound, starts the count of
      // dives since the last jump.
      const double best_before = s->nodestore != nullptr ? s->nodestore->best_bound : 1e75;
      st = mipnode_storetakenext(env, s, &node);
      if (st != 0 || node == nullptr) break;
      bool crossed = false;
      if ((st = load_taken(node, &crossed)) != 0) break;
      const double best_after = s->nodestore != nullptr ? s->nodestore->best_bound : 1e75;
      if (w->jump_pending != 0 || std::fabs(best_after - best_before) > 1e-10 * (best_before + 1)) {
        w->jump_pending = 0;
        w->dives_at_jump = w->dives;
      }
      if (crossed) continue;
    }
    // The node being processed is the callbacks' node 0.
    mipbb_setworkerslot(w, node);
    const int64_t updates_at_start = s->incumbent != nullptr ? mipincum_get_update_count(s->incumbent) : 0;
    mipzbest_set_own(s->tracker, mipbb_searchbound(env, s, h));
    double extra = s->nodestore != nullptr ? mipnode_store_membytes(s->nodestore) : 0.0;
    st = mipbb_check_stop(env, lp, s, &run, 1, extra);
    if (st > 0) st = mipbb_stop_twin(s, st);
    // Only the capped bound is open: the node is processed. Ending the dive
    // here would loop, as the worker's own stop test gives -5 again and
    // hands the same node back unchanged.
    if (st == -5) st = 0;
    if (st != 0) break;
    // The generic callback's local-progress context, shown the problem
    // searched (its registration is the user's on a presolved problem);
    // the registration serves the node's later contexts too.
    const GenericCallback *g = callback_problem_generic(lp);
    if ((st = callback_invoke_local_progress(env, lp, s)) != 0) {
      st = mipbb_stop_twin(s, st);
      break;
    }
    // A single worker leaves its dive when the in-tree schedule is due, so
    // that the check runs at its node count; the node stays held.
    if (m->threads == 1 && dive_nodes > 0 && mipbb_schedule_due(s)) {
      st = 202;
      break;
    }
    const double cutoff = mipbb_cutoff_locked(env, s);
    w->node_obj = node->bound;
    if (node->bound >= cutoff || !mipbb_bound_is_open(env, s, node->bound)) {
      mipbb_holder_pop(h);
      if (rule == 1 && keeps_cut_off_nodes(env, s)) {
        // The store keeps the nodes the incumbent cuts off (hidden 2114,
        // a pool that collects points beyond it): the node goes back, and
        // the dive ends so that the stop test judges the tree with it. In
        // best-bound order the store hands such a node out only once the
        // tree bound has reached it; other orders could hand it out again
        // and again while the gap is open, so there it is finished.
        st = requeue_cut_off(env, m, &node, node->bound);
        if (st != 0 && node != nullptr) node_done(env, s, &node, 6);
        break;
      }
      mipbb_note_pruned(env, s, node->bound);
      node_done(env, s, &node, 2);
      continue;
    }
    // Node presolve before the node LP; a node whose box holds no point of
    // the rows and clauses is done without an LP solve.
    const bool node_presolve = simparam::int_or<ZLV_PARAM_PRESLVND>(env, 0) >= 0;
    presolved_key = -1;
    // Companion-LP tightening first, when the node problem carries one.
    if (mipqload_companion_lp(node_lp) != nullptr) {
      int empty = 0;
      st = mipbb_link->mipminip_companion_tighten(env, node_lp, s, w, ctype, &empty, node);
      if (st != 0) break;
      if (empty) {
        mipbb_holder_pop(h);
        node_done(env, s, &node, 1);
        continue;
      }
    }
    if (node_presolve) {
      int empty = 0;
      int32_t given = 0;
      st = mipbb_link->mipminip_node_presolve(env, lp, s, node_lp, node, w, last_child ? 1 : 0, cutoff,
                                              &presolved_key, &given, &empty);
      // The children are copies of this record: they start from its
      // cached bounds.
      if (st == 0 && presolved_key > 0) node->cache_key = presolved_key;
      last_child = true;
      if (st != 0) break;
      if (empty) {
        mipbb_holder_pop(h);
        node_done(env, s, &node, 1);
        continue;
      }
    }
    NodeLpOutcome trouble{0, -1};
    double obj = node->bound;
    // Solves the node LP and counts its work (its ticks rounded up, as the
    // pass's LP tick total takes every solve); a limit status becomes the
    // search's, and the objective is the worker's node objective.
    auto solve_node_lp = [&]() -> int {
      int64_t its = 0, ticks = 0;
      int r = mipslvlp_solvenodelp(env, s, node_lp, m->mipdata, &run, ctype, w->node_alg, &trouble, &its, &ticks,
                                   &obj, w->x);
      s->stats.lp_iterations += its;
      s->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
      if (r == 108 || r == 132 || r == 114) r = mipbb_stop_twin(s, r);
      if (r == 0) w->node_obj = obj;
      return r;
    };
    st = solve_node_lp();
    if (st != 0) break;
    // Postponed tightenings that cut off the LP point go in, and the LP is
    // solved again, at most ten times.
    for (int rep = 0; node_presolve && rep < 10 && node_lp->solstat == 1; ++rep) {
      int32_t moved = 0;
      st = mipbb_link->mipminip_apply_postponed(env, node_lp, lp, w, &moved);
      if (st != 0 || moved == 0) break;
      node->state = 'N';
      st = solve_node_lp();
      if (st != 0) break;
    }
    if (st != 0) break;
    // What an infeasible or cut-off node LP proves goes to the conflict pool.
    if (mip_lp_is_infeasible(node_lp) || ouris_status_is_objlimit(node_lp)) {
      auto *pool = static_cast<ConflictPool *>(s->conflicts);
      st = mipbb_link->mipconflict_analyze_node(env, lp, node_lp, s, w, m->mipdata, pool,
                                                mipbb_link->mipconflict_worker_state(env, w, pool));
      if (st != 0) break;
    }
    const bool proof_here = proof_next;
    const bool node_dived_in = dived_in;
    proof_next = false;
    dived_in = true;
    if (proof_on && proof_here && (node_lp->solstat == 3 || (proof_setting >= 2 && node_lp->solstat == 12))) {
      st = mipbb_link->mipinf_proof_cuts(env, lp, node_lp, proof_x.data(), &run, s, s->cutpool1);
      if (st != 0) break;
    }
    int32_t eval = -1;
    double oa_frac_last = 1e75;
    // Evaluates the node LP's solution against the current cutoff.
    auto evaluate = [&]() {
      return mipbb_evalnodelp(env, s, node_lp, w, nullptr, 1, mipbb_cutoff_locked(env, s), ctype, sos, nullptr,
                              &eval);
    };
    st = evaluate();
    if (st != 0) break;
    // Recorded when this pass of the loop ends, the node branched or gone.
    LaterPcost measured;
    learn_pcost(env, s, w, node, eval, obj, mipbb_cutoff_locked(env, s), &measured);
    ++s->stats.nodes;
    ++dive_nodes;
    ++w->nodes_processed;
    // The node-numbering counters advance with every processed node, so
    // that a solution found further down the dive carries the current ones.
    mipbb_count_processed(w, 1);
    if (eval == kEvalBranch) {
      // Probing at the fractional node; a node it changed is solved and
      // evaluated again.
      int32_t probed = 0;
      st = mipbb_link->mipprobe_node_probe(env, lp, node_lp, s, w, &probed);
      if (st != 0) break;
      if (probed > 0) {
        node->state = 'N';
        st = solve_node_lp();
        if (st != 0) break;
        st = evaluate();
        if (st != 0) break;
      }
    }
    // Quadratic rows approximated by cuts: rounds of their cuts at the
    // fractional point while they at least halve its violation.
    for (int32_t r = 0, added = 1; outer_approx && st == 0 && eval == kEvalBranch && added > 0 && r < 10; ++r) {
      const double v = mipsocp_link->mipsocpoa_max_violation(lp, w->x);
      if (v <= simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6) || (r > 0 && v > 0.5 * oa_frac_last)) break;
      oa_frac_last = v;
      st = mipsocp_link->mipsocpoa_separate(env, s, lp, mipcpool_cutlist(s->cutpool1, 0), w->x, 1, nullptr, &added,
                                          nullptr, nullptr, -1, 0);
      if (st != 0 || added == 0) break;
      st = mipcpool_mergeslot(env, s->cutpool1, 0, node->depth != 0 ? 1 : 0, &w->cut_readpos, nullptr);
      if (st == 0) st = mipcpool_flushslot(env, node_lp, s->cutpool1, 0);
      if (st == 0) st = solve_node_lp();
      if (st == 0)
        st = evaluate();
    }
    if (st != 0) break;
    if (eval == kEvalBranch) {
      // Cuts for the fractional node; the loop leaves the LP solved.
      int64_t cut_its = 0;
      st = mipbb_nodecutloop(env, m->user, lp, s, node_lp, m->mipdata, &run, 0, m->thread, node, 1, &trouble,
                             &cut_its, &obj, &eval);
      s->stats.lp_iterations += cut_its;
      w->node_obj = obj;
      if (st != 0) break;
      // Only once the statistics record has tree readings (a positive
      // latest iteration count).
      int64_t latest_its = 0;
      if (proof_on && eval == kEvalBranch && !node_dived_in && stats_of(s) != nullptr)
        mipstat_get_progress(env, stats_of(s), &latest_its, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (latest_its > 0) {
        proof_x.assign(w->x, w->x + node_lp->lpdata->cols);
        proof_next = true;
      }
    }
    // An integral point goes through the lazy-constraint loop and the
    // acceptance check. The loop adds the rows the point violates and solves
    // the node LP again while its point stays integral; the rows of a
    // rejection at the acceptance check go through the same loop. A point
    // the loop leaves rejected has the node branched.
    std::vector<double> rejected_x;
    double before = mipbb_incumbent_objective(s);
    int32_t oa_solved = 0;
    // The loop's evaluation of each re-solved node LP: it goes on while the
    // point is integral.
    auto lazy_eval = [&](int *go_on) {
      node->state = 'N';
      const int r = evaluate();
      *go_on = r == 0 && eval == kEvalIntegral;
      return r;
    };
    int lazy_rejection = 0;
    CutList *lazy_rejection_local = nullptr;
    while (st == 0 && eval == kEvalIntegral) {
      before = mipbb_incumbent_objective(s);
      // Quadratic rows approximated by cuts: an integral point off them
      // gets their cuts and the LP is solved again, or the node's
      // continuous relaxation decides the node.
      if (outer_approx && oa_solved == 0) {
        int32_t oa_accepted = 0;
        st = mipsocp_link->mipsocpoa_integral_node(env, s, lp, node_lp, m->mipdata, &run, &run, node, h->count, &obj,
                                     &s->stats.lp_iterations, &oa_accepted, &eval, &oa_solved, 0);
        if (st == -5) st = 0;  // rows of a pool without lists left again: the node is branched
        if (st != 0) break;
        if (oa_solved) obj = w->node_obj;
        if (eval != kEvalIntegral) break;
      }
      MipLazyLoop lazy{};
      lazy.from_rejection = lazy_rejection;
      lazy.local_rows = lazy_rejection_local;
      lazy.evaluate = [](void *c, int *go_on) { return (*static_cast<decltype(lazy_eval) *>(c))(go_on); };
      lazy.eval_ctx = &lazy_eval;
      lazy_rejection = 0;
      lazy_rejection_local = nullptr;
      st = miplazy_separate_loop(env, s, ctype, node_lp, m->mipdata, &run, 0, &obj, &lazy);
      if (st != 0) break;
      if (lazy.solves > 0) obj = w->node_obj;
      // Pruned, infeasible or fractional after the loop's solves: the node
      // goes on as evaluated.
      if (eval != kEvalIntegral) break;
      // The loop's solves may leave an integral point off the quadratic
      // rows: it goes through their handler again before any acceptance.
      if (outer_approx && oa_solved == 0 && lazy.solves > 0 && !mipsocp_link->mipsocp_check_point(env, lp, w->x)) continue;
      if (!lazy.satisfied) {
        eval = 5;
        break;
      }
      // The acceptance check asks the incumbent callback through the run
      // context; a rejected candidate is branched like any rejected
      // integral point.
      int accepted = 0;
      int32_t rows_g = 0, rows_l = 0;
      st = mipbb_accept_integral(env, m->user, lp, s, w, &run, node, 0, &eval, &accepted, &rows_g, &rows_l);
      if (st != 0 || eval != 5 || rows_g + rows_l == 0) break;
      // A rejection whose rows left the point in place ends the node's
      // loop: the point is branched.
      const int32_t n = node_lp->lpdata->cols;
      bool same = rejected_x.size() == size_t(n);
      for (int32_t j = 0; same && j < n; ++j) same = std::fabs(rejected_x[size_t(j)] - w->x[j]) <= 1e-5;
      if (same) break;
      rejected_x.assign(w->x, w->x + n);
      lazy_rejection = 1;
      lazy_rejection_local = rows_l > 0 ? static_cast<CutList *>(w->cutlist) : nullptr;
      eval = kEvalIntegral;
    }
    if (st == 108 || st == 132 || st == 114) st = mipbb_stop_twin(s, st);
    if (st != 0) break;
    // The processed node in the pass's statistics (no per-node sample).
    if (MipRunStats *rs = stats_of(s))
      mipstat_node_solved(env, rs, s->stats.nodes, w->nodes_processed,
                          mipnode_storecount(s->nodestore) + h->count, 2100000000.0, mipbb_searchbound(env, s, h));
    // The pool's enumeration divides an accepted integral node further.
    if (eval == kEvalIntegral && mipbb_integral_divides(env, s, node_lp, w, ctype)) eval = 5;
    if (eval == kEvalIntegral) {
      // The branch callbacks may divide an integral node too. Its children
      // start at its LP value, so after its incumbent they are cut off as
      // they are created.
      int32_t user_kids = 0;
      if (st == 0 && (mipbbusr_has(w, MIPCB_SLOT_BRANCH) || mipbbusr_has(w, MIPCB_SLOT_BRANCH_NOSOLN))) {
        w->node_estimate = node->estimate;
        st = mipbbusr_branchcb(env, &run, node, records, record_count, &user_kids);
        if (st != 0) break;
      }
      // Whether the node's own point improved the incumbent, before the
      // heuristic callback may offer a solution of its own.
      const bool better = mipbb_incumbent_objective(s) < before;
      // The heuristic callback at the integral node too; a solution it
      // gives prunes open nodes and children below with the node's own.
      if (mipbbusr_has(w, MIPCB_SLOT_HEURISTIC) && w->heur_cb_depth == 0) {
        int found = 0;
        double hobj = 1e75;
        st = mipbbusr_heurcb(env, &run, &found, &hobj);
        if (st != 0) break;
      }
      mipbb_holder_pop(h);
      if (st == 0) {
        mipzbest_set_own(s->tracker, mipbb_searchbound(env, s, h));
        // The node has left the holder: the addend's one stands for it, so
        // that the '*' line counts the open nodes as its plain line would.
        st = better ? mipnodelog_node(env, s->nodelog, s, w, lp, node, obj, h->count + 1, s->stats.lp_iterations, 0)
                    : log_node(env, s, lp, w, h, node, obj, 0, 0);
      }
      if (st == 0 && user_kids > 0) {
        MipNode *kids[8] = {};
        int32_t nk = 0, cnt = user_kids;
        s->stats.children += user_kids;
        st = mipbrnch_makechildren(env, node_lp, m->mipdata, s, ctype, nullptr, mipbb_cutoff_locked(env, s),
                                   node->bound, *records, &cnt, node, kids, &nk, eval, 0);
        if (nk == 0) mipnode_free(env, &node);
        // Children that remain go to the store, the first packed from the
        // LP that holds its bounds.
        for (int32_t c = 1; c < nk && st == 0; ++c)
          st = mipnode_storepush(env, s, &kids[c], mipnode_priority(env, s, kids[c]));
        if (st == 0 && nk > 0) st = store_current(env, m, &kids[0]);
        if (st != 0) {
          for (int32_t c = 1; c < nk; ++c) mipnode_free(env, &kids[c]);
          if (nk > 0 && kids[0] != nullptr) mipbb_holder_setcurrent(h, kids[0]);
          break;
        }
      } else if (st == 0 && simparam::int_or<2112>(env, 1) == 0 && simparam::int_or<2113>(env, 0) == 0) {
        // Under hidden 2112 = 2113 = 0 an integral node without branches
        // counts as one without a usable LP point: child creation makes no
        // child for it, and it is freed.
        int32_t none = 0, nk = 0;
        MipNode *kids[8] = {};
        st = mipbrnch_makechildren(env, node_lp, m->mipdata, s, ctype, nullptr, mipbb_cutoff_locked(env, s),
                                   node->bound, *records, &none, node, kids, &nk, kEvalNoSolution, 0);
        mipnode_free(env, &node);
      } else {
        node_done(env, s, &node, 4);
      }
      if (st != 0) break;
      // Open nodes at or above the new cutoff leave the store.
      if (s->nodestore != nullptr)
        mipnode_storeprune(env, s->nodestore, s, mipbb_store_prune_locked(env, s));
      mipbb_prune_children(env, h, s, mipbb_cutoff_locked(env, s));
      continue;
    }
    if (eval == kEvalCutoff && keeps_cut_off_nodes(env, s)) {
      // Kept for the store: the node goes back at the bound its LP proved,
      // packed from the LP that holds it, and the dive ends so that the
      // stop test judges the tree with it.
      mipbb_holder_pop(h);
      st = log_node(env, s, lp, w, h, node, obj, 2, 0);
      if (st == 0) st = requeue_cut_off(env, m, &node, obj);
      if (st != 0 && node != nullptr) node_done(env, s, &node, 6);
      break;
    }
    if (eval == kEvalInfeasible || eval == kEvalCutoff) {
      mipbb_holder_pop(h);
      st = log_node(env, s, lp, w, h, node, obj, eval == kEvalInfeasible ? 1 : 2, 0);
      node_done(env, s, &node, eval == kEvalInfeasible ? 3 : 2);
      continue;
    }
    // The node leaves, cut off by a solution a callback found; open nodes and
    // children at or above the new cutoff go with it.
    auto cut_off_by_solution = [&]() -> int {
      mipbb_holder_pop(h);
      const int r = log_node(env, s, lp, w, h, node, obj, 2, 0);
      node_done(env, s, &node, 2);
      if (r != 0) return r;
      if (s->nodestore != nullptr) mipnode_storeprune(env, s->nodestore, s, mipbb_store_prune_locked(env, s));
      mipbb_prune_children(env, h, s, mipbb_cutoff_locked(env, s));
      return 0;
    };
    // What a node heuristic's result st means for the node: a closed gap
    // is left to the search's own stop test once the nodes the new cutoff
    // prunes are gone; true when its solution cuts the node off, otherwise
    // a solution prunes the open nodes and children at the new cutoff. A
    // failure or stop is left in st.
    auto heuristic_outcome = [&](int found) -> bool {
      if (st == 101 || st == 102) st = 0;
      if (st != 0) {
        if (st > 0 && st < 1000) st = mipbb_stop_twin(s, st);
        return false;
      }
      // The node LP's status as the heuristic left it: infeasible or at
      // its objective limit, the later heuristics are skipped and the node
      // ends after them.
      mipbb_lpstatus_state(node_lp, &eval);
      obj = w->node_obj;
      // The node itself sits in the holder: when the new cutoff prunes it
      // with the other children, it leaves here as cut off rather than
      // being freed under the caller.
      const double cutoff = mipbb_cutoff_locked(env, s);
      if (found && (obj >= cutoff || mipbb_child_pruned(s, node, cutoff))) {
        st = cut_off_by_solution();
        return true;
      }
      if (found) {
        if (s->nodestore != nullptr) mipnode_storeprune(env, s->nodestore, s, mipbb_store_prune_locked(env, s));
        mipbb_prune_children(env, h, s, mipbb_cutoff_locked(env, s));
      }
      return false;
    };
    // Branching: the node's branches before its heuristics run, so that a
    // solution they find can still cut the node off.
    callback_call_info_hook(env, 18);
    // The node leaves during branching, logged in state (1 infeasible, 2
    // cut off) and counted as done for reason.
    auto leave_in_branching = [&](int state, int reason) -> int {
      callback_call_info_hook(env, 19);
      mipbb_holder_pop(h);
      const int r = log_node(env, s, lp, w, h, node, obj, state, 0);
      node_done(env, s, &node, reason);
      return r;
    };
    // A fractional node whose LP no longer holds a usable solution is cut
    // off at the objective limit and otherwise branched without LP values.
    if (eval == kEvalBranch && mipbb_lp_usable(node_lp) == 0) {
      if (ouris_status_is_objlimit(node_lp) == 0) {
        eval = kEvalNoSolution;
      } else {
        st = leave_in_branching(2, 2);
        if (st != 0) break;
        continue;
      }
    }
    const int32_t lpstat_before_branching = node_lp->solstat;
    // The generic callback's branching context: a prune cuts the node off
    // without branching; branches the callback made (in the worker's
    // record array) are the node's children.
    int32_t nrec = 0;
    if (g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_BRANCHING)) != 0) {
      BranchingRecord brec;
      std::memset(&brec, 0, sizeof brec);
      void *branches = *records;
      int32_t bcount = 0;
      st = callback_invoke_branching(env, m->lp, s, node_lp, w, node, nullptr, g->func, g->handle,
                                     &env->cb_context, &brec, w->x, &branches, record_count, &bcount, ZLVCB_FLAG_MIP);
      *records = static_cast<BranchRecord *>(branches);
      const bool pruned = brec.prune != 0;
      callback_free_branching_list_untimed(env, &brec);
      if (st != 0) {
        st = mipbb_stop_twin(s, st);
        break;
      }
      if (pruned) {
        st = leave_in_branching(2, 2);
        if (st != 0) break;
        continue;
      }
      nrec = bcount;
    }
    const bool user_branches = nrec > 0;
    double change = 0;
    if (!user_branches && eval == kEvalNoSolution) {
      // No usable LP solution: the node is divided without LP values,
      // discarded when that proves it empty, or the problem is integer
      // unbounded (118).
      const int pending = 0;
      int32_t outcome = eval;
      MipNode *paired = mipbb_holder_partner(h);
      const IndicatorSet *ind = node_lp->lpdata->indset;
      MipData *md = node_lp->mipdata;
      const bool lend = md != nullptr && md->worker == nullptr;
      if (lend) md->worker = w;
      try {
        st = mipbrnch_special(env, s, node_lp, m->mipdata, &run, w, ctype,
                              sos != nullptr && sos->count > 0 ? sos : nullptr,
                              ind != nullptr && ind->count > 0 ? ind : nullptr, &pending,
                              paired != nullptr ? paired : node, &outcome, records, record_count, &nrec);
      } catch (const std::bad_alloc &) {
        st = 1001;  // as in the selection: the lent worker goes back
      }
      if (lend) md->worker = nullptr;
      if (st == 108 || st == 132) st = mipbb_stop_twin(s, st);
      if (st != 0) break;
      if (outcome == kEvalInfeasible) {
        st = leave_in_branching(1, 3);
        if (st != 0) break;
        continue;
      }
      if (nrec == 0) {
        // Neither divided nor proven empty (an LP stopped at its iteration
        // limit): the node may hold a better solution, so the search ends
        // here rather than drop it.
        s->trouble.code = trouble.code;
        s->trouble.detail = trouble.method;
        st = 3019;
        break;
      }
    } else if (!user_branches) {
      // Fractional: branch on a variable chosen by the selection rules; the
      // fallback split covers a point the candidate list leaves empty.
      int32_t empty = 0;
      st = mipbb_select_branching(env, s, node_lp, w, ctype, sos, node, records, record_count, &nrec, &run, &change,
                                  &empty);
      if (st == 0 && empty == 1) {
        st = leave_in_branching(1, 3);
        if (st != 0) break;
        continue;
      }
      if (st == 0 && nrec == 0) st = mipbbvar_splitbranch(env, node_lp, w, ctype, 1, records, record_count, &nrec);
    }
    if (st != 0) break;
    if (!user_branches)
      mipbrnch_estimates(env, static_cast<MipPseudoCosts *>(s->pseudocosts), rule == 2 && eval == kEvalBranch, obj,
                         change, *records, nrec);
    // The branch callbacks see the proposal and may keep it, replace it or
    // leave the node without children.
    bool callback_branches = user_branches;
    if (!user_branches && (mipbbusr_has(w, MIPCB_SLOT_BRANCH) || mipbbusr_has(w, MIPCB_SLOT_BRANCH_NOSOLN))) {
      w->node_estimate = node->estimate;
      st = mipbbusr_branchcb(env, &run, node, records, record_count, &nrec);
      if (st != 0) break;
      if (nrec == 0) {
        mipbb_holder_pop(h);
        node_done(env, s, &node, 2);
        callback_call_info_hook(env, 19);
        continue;
      }
      // Children the callback made in place of the proposal are of kind
      // 'X'; a proposal it kept is the search's own branching.
      callback_branches = (*records)[0].kind == 'X';
    }
    callback_call_info_hook(env, 19);
    // Fixings the branching applied to the node LP (penalties or
    // strong-branching children at the cutoff) leave it without its
    // optimum: it is solved again, so that the heuristics start from an
    // optimal node LP and give it back as such; a node the solve shows
    // infeasible or cut off ends below.
    if (nrec > 0 && eval != kEvalNoSolution && node_lp->solstat != lpstat_before_branching) {
      st = solve_node_lp();
      if (st != 0) break;
      mipbb_lpstatus_state(node_lp, &eval);
    }
    // The heuristic callback at a fractional node, or at an integral one
    // left for branching (rejected, or divided further); its solution may
    // cut the node off.
    if ((eval == kEvalBranch || eval == 5) && mipbbusr_has(w, MIPCB_SLOT_HEURISTIC) && w->heur_cb_depth == 0) {
      int found = 0;
      double hobj = 1e75;
      st = mipbbusr_heurcb(env, &run, &found, &hobj);
      if (st != 0) break;
      if (found && obj >= mipbb_cutoff_locked(env, s)) {
        if ((st = cut_off_by_solution()) != 0) break;
        continue;
      }
      mipbb_lpstatus_state(node_lp, &eval);
    }
    // Solutions that callbacks posted, before the node is branched; a new
    // incumbent may cut the node off.
    if (eval == kEvalBranch && s->incumbent != nullptr && mipincum_list_is_empty(s->incumbent) == 0) {
      int found = 0;
      st = heurmgr_complete_partial(env, s, lp, w, node, &found, nullptr, int32_t(h->count), 0);
      // A closed gap is left to the search's own stop test.
      if (st == 101 || st == 102) st = 0;
      if (st > 0 && st < 1000) st = mipbb_stop_twin(s, st);
      if (st != 0) break;
      if (found && obj >= mipbb_cutoff_locked(env, s)) {
        if ((st = cut_off_by_solution()) != 0) break;
        continue;
      }
      mipbb_lpstatus_state(node_lp, &eval);
    }
    // The periodic node heuristics: every 10th node of the worker at
    // frequency 0, every k-th at k, never at -1. They leave the node LP as
    // they found it; a solution may cut the node off.
    if (eval == kEvalBranch && w->heur_freq != -1 && simparam::dbl_or<ZLV_PARAM_HEUREFFORT>(env, 1.0) != 0.0 &&
        w->heur_depth == 0) {
      const int64_t k = w->nodes_processed;
      const int64_t every = w->heur_freq == 0 ? 10 : w->heur_freq;
      if (every > 0 && k % every == 0) {
        int found = 0;
        double hobj = 1e75;
        st = mipheur_link->mipheur2_node_schedule(env, s, lp, node_lp, m->mipdata, &run, node, &found, &hobj, 0, 0, 1,
                                                  0, int32_t(h->count), 0);
        const bool cut = heuristic_outcome(found);
        if (st != 0) break;
        if (cut) continue;
      }
    }
    // The repair schedule (not at the worker's first node) and the
    // polishing schedule (once a solution exists); a solution may cut the
    // node off.
    if (eval == kEvalBranch && w->heur_depth == 0) {
      const HeurScheduleArgs sa{env, s, lp, nullptr, node_lp, m->mipdata, &run, node, 0, int32_t(h->count), 0};
      bool cut = false;
      for (int which = 0; which < 2 && st == 0 && !cut; ++which) {
        // The count already includes this node: 1 is the worker's first.
        if (which == 0 && w->nodes_processed <= 1) continue;
        if (which == 1 && (s->incumbent == nullptr || mipincum_has_solution_or_status(s->incumbent) == 0)) continue;
        int found = 0;
        double hobj = 1e75;
        st = which == 0 ? mipheur_link->mipheur6_repair_schedule(&sa, 0, 1, &found, &hobj)
                        : mipheur_link->mipheur6_polish_schedule(&sa, 0, &found, &hobj);
        cut = heuristic_outcome(found);
      }
      if (st != 0) break;
      if (cut) continue;
    }
    // Local branching around an incumbent this node found.
    if (eval == kEvalBranch && w->heur_depth == 0 && simparam::int_or<ZLV_PARAM_LBHEUR>(env, 0) == 1 &&
        simparam::dbl_or<ZLV_PARAM_HEUREFFORT>(env, 1.0) > 0.0 && ouris_has_qconstraints(lp) == 0 &&
        (sos == nullptr || sos->count == 0) &&
        (lp->lpdata->indset == nullptr || lp->lpdata->indset->count == 0) && s->incumbent != nullptr &&
        mipincum_get_update_count(s->incumbent) > updates_at_start) {
      int found = 0;
      double hobj = 1e75;
      st = mipheur_link->heurmgr_dispatch(env, s->heur, 29, s, lp, nullptr, node_lp, m->mipdata, &run, node, nullptr, 0,
                                          int32_t(h->count), 0, &found, &hobj, nullptr);
      const bool cut = heuristic_outcome(found);
      if (st != 0) break;
      if (cut) continue;
    }
    // On a Benders master: the Benders heuristic, or the node hook for an
    // integral point left without branches.
    if (zlvbenders_link->zlvbenders_is_master_search(m->user)) {
      int found = 0;
      double hobj = 1e75;
      st = zlvbenders_link->zlvbenders_node_work(env, s, m->user, lp, node_lp, m->mipdata, &run, node, eval, nrec,
                                int32_t(h->count), &found, &hobj);
      const bool cut = heuristic_outcome(found);
      if (st != 0) break;
      if (cut) continue;
    }
    // The node LP's status after the heuristics: one that left it
    // infeasible or at its objective limit ends the node.
    mipbb_lpstatus_state(node_lp, &eval);
    if (eval == kEvalInfeasible || eval == kEvalCutoff) {
      mipbb_holder_pop(h);
      st = log_node(env, s, lp, w, h, node, obj, eval == kEvalInfeasible ? 1 : 2, 0);
      node_done(env, s, &node, eval == kEvalInfeasible ? 3 : 2);
      if (st != 0) break;
      continue;
    }
    st = log_node(env, s, lp, w, h, node, obj, 0, 0);
    if (st != 0) break;
    if (nrec == 0) {
      // Integral in every column yet not accepted (an unsatisfied set):
      // nothing left to branch on here.
      mipbb_holder_pop(h);
      node_done(env, s, &node, 4);
      continue;
    }
    // Reduced-cost fixing for the node's subtree, recorded in its bound
    // changes so that both children inherit it.
    const int32_t rcfix = simparam::int_or<2091>(env, 1);
    if (rcfix > 0 && simparam::int_or<2112>(env, 1) != 0) {
      const double c = mipbb_cutoff_locked(env, s);
      if (mipbb_incumbent_objective(s) < 1e75 || std::fabs(c) < 1e74) {
        st = miprcfix_node(env, node_lp, s, nullptr, ctype, w, c - obj);
        if (st == 0 && rcfix >= 2 && miplimp_count(lists_of(w).implications) == 0 &&
            miplclst_count(lists_of(w).cuts) == 0 && node->depth <= 10)
          st = miprcfix_fromglobal(env, lp, node_lp, s, w);
        if (st != 0) break;
      }
    }
    mipbb_holder_pop(h);
    MipNode *kids[8] = {};
    int32_t nk = 0;
    int32_t cnt = nrec;
    s->stats.children += nrec;
    try {
      st = mipbrnch_makechildren(env, node_lp, m->mipdata, s, ctype, nullptr, mipbb_cutoff_locked(env, s),
                                 node->bound, *records, &cnt, node, kids, &nk, eval, 0);
    } catch (const std::bad_alloc &) {
      // The children made before the throw go (the first is the node
      // itself, freed below); the search ends with 1001.
      for (MipNode *&kid : kids)
        if (kid != nullptr && kid != node) mipnode_free(env, &kid);
      nk = 0;
      st = 1001;
    }
    if (st != 0) {
      if (nk > 0) mipbb_holder_setcurrent(h, kids[0]);
      else mipnode_free(env, &node);
      break;
    }
    if (nk == 0) {
      mipnode_free(env, &node);
      continue;
    }
    // The tree bound counts the children as open nodes.
    double tree = mipbb_searchbound(env, s, nullptr);
    for (int32_t c = 0; c < nk; ++c) tree = std::fmin(tree, kids[c]->bound);
    const int32_t pick = dive_choice(env, m, rule, kids, nk, tree, obj, callback_branches);
    for (int32_t c = 1; c < nk && st == 0; ++c)
      if (c != pick) st = mipnode_storepush(env, s, &kids[c], mipnode_priority(env, s, kids[c]));
    if (st != 0) {
      for (int32_t c = 1; c < nk; ++c) mipnode_free(env, &kids[c]);
      mipbb_holder_setcurrent(h, kids[0]);
      break;
    }
    // Dive with the chosen child, or backtrack to the store; after a
    // backtrack the next pass of the loop judges the limits and takes the
    // store's best node. A dive the limits end keeps its child in the
    // holder: the worker goes on with it after its synchronisation.
    bool stop_dive = false;
    ++m->worker->dive_nodes;
    if (pick > 0) {
      // A dive to a sibling: the child on the LP is packed into the store
      // and the sibling loaded; the dive goes on (its length grows).
      st = store_current(env, m, &kids[0]);
      if (st != 0) {
        if (kids[0] != nullptr) mipbb_holder_setcurrent(h, kids[0]);
        mipnode_free(env, &kids[pick]);
        break;
      }
      last_child = false;
      int cross = 0;
      try {
        st = mipbb_loadnode(env, lp, s, node_lp, m->mipdata, ctype, kids[pick], &cross);
      } catch (const std::bad_alloc &) {
        // The sibling is in neither the store nor the holder: it goes here.
        node_done(env, s, &kids[pick], 6);
        st = 1001;
        break;
      }
      if (st != 0) {
        mipbb_holder_setcurrent(h, kids[pick]);
        break;
      }
      if (cross != 0) {
        node_done(env, s, &kids[pick], 1);
      } else {
        ++m->worker->dive_length;
        mipbb_holder_setcurrent(h, kids[pick]);
        stop_dive = limited();
      }
    } else if (pick == 0) {
      ++m->worker->dive_length;
      mipbb_holder_setcurrent(h, kids[0]);
      last_child = nk == 1;
      stop_dive = limited();
    } else {
      st = store_current(env, m, &kids[0]);
      if (st != 0) {
        if (kids[0] != nullptr) mipbb_holder_setcurrent(h, kids[0]);
        break;
      }
      // The LP goes back to the global bounds when the next node is loaded.
    }
    // The store's, those outside it (a team worker's view of the master's
    // and the other workers') and the holder's.
    s->stats.open_nodes = mipnode_storecount(s->nodestore) +
                          (s->nodestore != nullptr ? s->nodestore->outside_open : 0) + h->count;
    if (stop_dive) break;
  }
  if (st == 0 || st >= 100) mipzbest_set_own(s->tracker, mipbb_searchbound(env, s, h));
  mipbb_setworkerslot(w, nullptr);
  if (simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0) != ppricing) zlvparams_set_int(env, ZLV_PARAM_PPRIIND, ppricing);
  if (simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0) != dpricing) zlvparams_set_int(env, ZLV_PARAM_DPRIIND, dpricing);
  return st;
}
