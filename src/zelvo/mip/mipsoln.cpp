/*
 * Builds, configures, queries and destroys the search state attached to a problem.
 * mipsoln_setupsearch brings the problem up to date, has mipsoln_newsearch create a state with
 * settings, locks and statistics, attaches it, and then adds the bound tracker, incumbent store,
 * solution pool and node log. Much of the state's data sits in numbered slots that either own
 * their datum or borrow it from a slot elsewhere, and mipsoln_release_slot tells the two apart.
 * Teardown goes through mipsoln_freesearchstate, which also has to cope with a state whose
 * construction stopped halfway. Throughout, 1e75 and -1e75 stand for a missing value or bound.
 */
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipsoln.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbrbound.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln_link.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

// Filled at library start-up by the structure modules.
const MipSolnLink *mipsoln_link = nullptr;

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

int32_t iparam(ZLVENV *env, int id, int32_t fallback) { return zlvparams_int_or(env, id, fallback); }

// Raises an automatic level to 2 under emphasis 3.
inline void raise(int32_t &level, bool emph) {
  // Only 0 is raised, so a level chosen explicitly, such as 1 or a negative one, survives the
  // emphasis.
  if (emph && level == 0) level = 2;
}

// Frees the private datum of slot k with its kind's free routine; the
// other kinds hold flat blocks.
void free_slot_datum(ZLVENV *env, MipStateSlot *s, int k) {
  // Each typed branch hands the free routine the address of a local copy, so the slot's own
  // pointer has to be cleared separately. Without that, a second release of the slot would free
  // the same datum again. A new slot kind with nested allocations needs its own branch here, since
  // the fallthrough at the end frees a single block.
  if (k == MIPSLOT_IMPLICATIONS) {
    auto *t = static_cast<ImplicationTable *>(s->data);
    mipsoln_link->mipimpl_table_free(env, &t);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_CONFLICT_POOL) {
    auto *p = static_cast<ConflictPool *>(s->data);
    preadv_link->mipconflict_pool_free(env, &p);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_GUBLINKS) {
    auto *g = static_cast<GubLinks *>(s->data);
    mipsep_link->mipgublink_free(env, &g);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_LATTICE) {
    auto *t = static_cast<VarLattice *>(s->data);
    preutil_mip_link->mipvargcd_free(env, &t);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_SEP2214) {
    auto *r = static_cast<ProcgRecord *>(s->data);
    mipsep_link->mipcsprocg_free(env, &r);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_ALLDIFF) {
    auto *r = static_cast<AllDiffRecord *>(s->data);
    mipsep_link->mipcsalldiff_free(env, &r);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_MCF) {
    auto *l = static_cast<McfNetworkList *>(s->data);
    mipsep_link->mipcsmcf_free_networks(env, &l);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_BQPRLT) {
    auto *r = static_cast<BqpAuxRecord *>(s->data);
    mipsep_link->mipqcsbqp_data_free(env, &r);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_CONES) {
    auto *r = static_cast<MipConeRecord *>(s->data);
    mipsocp_link->mipsocp_free(env, &r);
    s->data = nullptr;
    return;
  }
  if (k == MIPSLOT_GRAPH) {
    auto *g = static_cast<AdjacencyGraph *>(s->data);
    zlvgraph_free(env, &g);
    s->data = nullptr;
    return;
  }
  zlvsys_free(alloc_of(env), &s->data);
}

void release(ZLVENV *env, MipSearchState *st, int k) { mipsoln_release_slot(env, st, k); }

void release_range(ZLVENV *env, MipSearchState *st, int first, int last) {
  // Both ends are included, and the range follows the numeric order of the slot constants, so
  // reordering or inserting constants changes what a call releases.
  for (int k = first; k <= last; ++k) release(env, st, k);
}

// The search of a problem listed in an environment that frees its
// problems' searches.
void free_problem_search(ZLVENV *env, void *object) { mipsoln_freeproblemsearch(env, static_cast<ZLVLP *>(object)); }

}  // namespace

// ---- Settings -------------------------------------------------------------------------

void mipsoln_take_cutsettings(ZLVENV *env, MipSearchState *st) {
  MipCutSettings &c = st->cuts;
  const bool emph = iparam(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3;
  c.covers = iparam(env, ZLV_PARAM_COVERS, 0);
  c.bqp = iparam(env, ZLV_PARAM_BQPCUTS, 0);
  c.rlt = iparam(env, ZLV_PARAM_RLTCUTS, 0);
  c.cliques = iparam(env, ZLV_PARAM_CLIQUES, 0);
  c.flowcovers = iparam(env, ZLV_PARAM_FLOWCOVERS, 0);
  c.flowpaths = iparam(env, ZLV_PARAM_FLOWPATHS, 0);
  c.implbd = iparam(env, ZLV_PARAM_IMPLBD, 0);
  c.localimplbd = iparam(env, ZLV_PARAM_LOCALIMPLBD, 0);
  // Level 3 gives 0.01, level 2 gives 0.05 and any other level 1.0.
  c.localimplbd_factor = c.localimplbd == 3 ? 0.01 : c.localimplbd == 2 ? 0.05 : 1.0;
  c.gubcovers = iparam(env, ZLV_PARAM_GUBCOVERS, 0);
  c.fraccuts = iparam(env, ZLV_PARAM_FRACCUTS, 0);
  c.disjcuts = iparam(env, ZLV_PARAM_DISJCUTS, 0);
  c.mircuts = iparam(env, ZLV_PARAM_MIRCUTS, 0);
  c.h2211 = iparam(env, 2211, 0);
  // The fallback of -1 for this setting and the next two keeps them out of the emphasis raise,
  // which acts on 0 alone.
  c.h2075 = iparam(env, 2075, -1);
  c.h2080 = iparam(env, 2080, -1);
  c.h2081 = iparam(env, 2081, -1);
  c.zerohalf = iparam(env, ZLV_PARAM_ZEROHALFCUTS, 0);
  c.mcf = iparam(env, ZLV_PARAM_MCFCUTS, 0);
  c.h2214 = iparam(env, 2214, 0);
  c.landp = iparam(env, ZLV_PARAM_LANDPCUTS, 0);
  // This must precede the raise below: with both settings at 0 the level becomes -1, which
  // emphasis 3 then leaves alone instead of lifting it to 2.
  if (c.h2214 < 2 && iparam(env, 2135, 0) < 2) c.h2214 = -1;
  // Judged on the levels as set, before any raise. Negative mircuts with covers at 1 gives -1,
  // while covers at 0 or at 2 and above gives 0.
  c.cover_mir = (c.mircuts < 0 && c.covers != 0 && c.covers < 2) ? -1 : 0;
  // The list is selective: bqp, rlt, localimplbd and disjcuts are not in it and keep their set
  // level under emphasis 3.
  for (int32_t *lv : {&c.covers, &c.cliques, &c.flowcovers, &c.flowpaths, &c.implbd,
                      &c.gubcovers, &c.fraccuts, &c.mircuts, &c.h2211, &c.h2075, &c.h2080,
                      &c.h2081, &c.zerohalf, &c.mcf, &c.h2214, &c.landp})
    raise(*lv, emph);
  // Uses the raised levels, so mircuts and covers both left at 0 count as 2 each here and give 1.
  // It cannot overwrite a -1 from above, because that needs negative mircuts, which the raise does
  // not touch.
  if (emph && c.mircuts > 1 && c.covers > 1) c.cover_mir = 1;
}

// Records the levels as the environment holds them, without the emphasis raise, so an entry can be
// 0 where st->cuts holds 2.
void mipsoln_take_cutlevels(ZLVENV *env, MipSearchState *st) {
  // The position in this table is the index into info.cut_levels (covers at 1, for instance), so a
  // reader of that array depends on this order.
  static constexpr int kLevels[16] = {ZLV_PARAM_CLIQUES,      ZLV_PARAM_COVERS,      ZLV_PARAM_BQPCUTS,
                                      ZLV_PARAM_RLTCUTS,      ZLV_PARAM_IMPLBD,      ZLV_PARAM_LOCALIMPLBD,
                                      ZLV_PARAM_FLOWCOVERS,   ZLV_PARAM_MIRCUTS,     2211,
                                      ZLV_PARAM_FLOWPATHS,    ZLV_PARAM_GUBCOVERS,   ZLV_PARAM_FRACCUTS,
                                      ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS,     2214,
                                      ZLV_PARAM_LANDPCUTS};
  for (int k = 0; k < 16; ++k) st->info.cut_levels[k] = iparam(env, kLevels[k], 0);
}

namespace {

void take_settings(ZLVENV *env, MipSearchState *st) {
  mipsoln_take_cutsettings(env, st);
  st->probe_level = iparam(env, ZLV_PARAM_PROBE, 0);
  // The automatic probing level goes to 3 under this emphasis, not to 2 as the cut levels do.
  if (iparam(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3 && st->probe_level == 0) st->probe_level = 3;
  st->orbital = iparam(env, 2156, 0);
}

}  // namespace

// Writes into st->info, so it has to run after mipsoln_initinfo, which would wipe these fields.
// mipsoln_newsearch itself takes only the settings outside info.
void mipsoln_refresh_settings(ZLVENV *env, MipSearchState *st) {
  take_settings(env, st);
  st->info.mipsearch = iparam(env, ZLV_PARAM_MIPSEARCH, 0);
  st->info.node_horizon = zlvparams_long_or(env, 2116, 0);
  st->info.progress_threshold = 0.3;
}

void mipsoln_initinfo(MipPassInfo *info) {
  *info = MipPassInfo{};
  // The bounds start at infinities of the sign that any real value improves on: lower bounds at
  // -1e75, the pruned bound at 1e75. The reset above would leave them at 0, which would look like
  // a genuine bound.
  info->bound_at_restart = -1e75;
  info->global_lower_bound = -1e75;
  info->gap_pruned_bound = 1e75;
}

int mipsoln_set_horizon(ZLVENV *env, MipSearchState *st, int64_t n) {
  st->info.node_horizon = n;
  // The run's statistics record takes the horizon as its averaging window.
  if (auto *rs = static_cast<MipRunStats *>(st->runstats)) mipstat_set_window(env, rs, n);
  return 0;
}

// ---- Accessors ------------------------------------------------------------------------

MipIncumbentStore *mipsoln_incumbentmgr(const MipSearchState *st) { return st->incumbent; }
MipStatsBlock *mipsoln_statsblock(MipSearchState *st) { return &st->stats; }
// The current count sits in stats and the carried-over part in info, so callers wanting the whole
// run should use this and not the stats block.
int64_t mipsoln_nodecount(const MipSearchState *st) { return st->stats.nodes + st->info.prev_nodes; }
int64_t mipsoln_itcount(const MipSearchState *st) {
  return st->stats.lp_iterations + st->info.prev_iterations;
}
int64_t mipsoln_cutcount_total(const MipSearchState *st) {
  // Widened before the addition so that the sum is formed in 64 bits even when the current 32-bit
  // count is large.
  return int64_t(st->stats.cut_total) + st->info.prev_cuts;
}
int32_t mipsoln_cutcount(const MipSearchState *st) { return st->stats.cut_total; }

void mipsoln_lpstat_add(MipSearchState *st, int kind, uint64_t a, int64_t b) {
  // An unknown kind is dropped silently; the mean functions answer 1e75 for the same kinds.
  if (kind < 0 || kind >= 9) return;
  ++st->stats.lpstat_count[kind];
  st->stats.lpstat_first[kind] += a;
  st->stats.lpstat_second[kind] += b;
}

// The extra argument enlarges the divisor but not the sum. A sum of 300 over 2 entries with extra
// 1 gives 100 instead of 150. A divisor of zero or less yields 1e75, meaning no mean is available.
double mipsoln_lpstat_mean_first(const MipSearchState *st, int kind, int64_t extra) {
  if (kind < 0 || kind >= 9) return 1e75;
  const int64_t d = st->stats.lpstat_count[kind] + extra;
  return d > 0 ? double(st->stats.lpstat_first[kind]) / double(d) : 1e75;
}

double mipsoln_lpstat_mean_second(const MipSearchState *st, int kind) {
  if (kind < 0 || kind >= 9) return 1e75;
  const int64_t d = st->stats.lpstat_count[kind];
  return d > 0 ? double(st->stats.lpstat_second[kind]) / double(d) : 1e75;
}

// The fields are plain integers reached through atomic_ref, so one thread may write while another
// reads without a data race. Access elsewhere has to be atomic too for that to hold.
void mipsoln_note_sublp(MipSearchState *st, int method, int status) {
  std::atomic_ref<int32_t>(st->sub_method).store(method, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(st->sub_status).store(status, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(st->sub_fresh).store(1, std::memory_order_relaxed);
}

void mipsoln_take_sublp(MipSearchState *dst, MipSearchState *src) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  // The exchange tests and clears the mark in one step, so of two threads taking from the same
  // source only one passes a given note on.
  if (std::atomic_ref<int32_t>(src->sub_fresh).exchange(0, std::memory_order_relaxed) == 0) return;
  mipsoln_note_sublp(dst, std::atomic_ref<int32_t>(src->sub_method).load(std::memory_order_relaxed),
                     std::atomic_ref<int32_t>(src->sub_status).load(std::memory_order_relaxed));
}

// Takes the larger value of each field instead of adding, so merging the same source twice changes
// nothing. Count and sums are compared separately, and may therefore come from different states.
void mipsoln_lpstat_max(MipSearchState *dst, const MipSearchState *src) {
  for (int k = 0; k < 9; ++k) {
    MipStatsBlock &d = dst->stats;
    const MipStatsBlock &s = src->stats;
    if (s.lpstat_count[k] > d.lpstat_count[k]) d.lpstat_count[k] = s.lpstat_count[k];
    if (s.lpstat_first[k] > d.lpstat_first[k]) d.lpstat_first[k] = s.lpstat_first[k];
    if (s.lpstat_second[k] > d.lpstat_second[k]) d.lpstat_second[k] = s.lpstat_second[k];
  }
}

// ---- Objective floor -----------------------------------------------------------------

double mipsoln_objective_floor(ZLVENV *, ZLVLP *lp) {
  // Adds up the least each objective term can contribute within its column's bounds, giving a
  // lower bound that ignores the rows. Minimising 3x - 2y + 10 with x >= 1 and y <= 4 gives 10 + 3
  // - 8 = 5. The answer -1e75 means that no finite floor was found.
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return -1e75;
  const LpData *d = lp->lpdata;
  // Maximisation is turned into minimisation by negating, so the floor is in that sense too:
  // maximising 5x with x <= 4 yields -20.
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  double floor = s * d->objoffset;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double c = s * d->obj[j];
    if (c > 0) {
      const double lb = d->lb[j];
      // Bounds at or beyond 1e20 in size count as infinite, and one such term leaves the whole sum
      // without a floor. Columns with a zero coefficient reach neither test, so they may be free.
      if (lb <= -1e20) return -1e75;
      const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
      // Semi-continuous and semi-integer columns may also be 0, below their lower bound, so with a
      // positive cost the least contribution is 0 and not c * lb.
      if ((t == 'S' || t == 'N') && lb >= 0) continue;
      floor += c * lb;
    } else if (c < 0) {
      const double ub = d->ub[j];
      if (ub >= 1e20) return -1e75;
      floor += c * ub;
    }
  }
  // The quadratic terms over the same bounds.
  if (ouris_has_qpdata(lp)) {
    const double q = mipqprod_floor(lp, s);
    if (q <= -1e75) return -1e75;
    floor += q;
  }
  return floor;
}

// ---- Slots ------------------------------------------------------------------------------

void mipsoln_release_slot(ZLVENV *env, MipSearchState *st, int k) {
  // Tolerates a null state and an index out of range. A slot that borrows its datum only gives up
  // its reference; a slot without a lender frees the datum itself.
  if (st == nullptr || k < 0 || k >= MIPSLOT_COUNT) return;
  MipStateSlot *s = &st->slots[k];
  if (s->shared_from != nullptr) {
    MipStateSlot *m = s->shared_from;
    // The count belongs to the lending slot, so that slot's mutex guards it. The lender's state
    // must therefore still exist when a borrower lets go, which means borrowing states have to be
    // released first.
    pthread_mutex_lock(m->mutex_in_use);
    --m->refcount;
    pthread_mutex_unlock(m->mutex_in_use);
    s->shared_from = nullptr;
    s->refcount = 0;
    s->data = nullptr;
    return;
  }
  free_slot_datum(env, s, k);
}

// ---- Release and destruction -----------------------------------------------------------

void mipsoln_release_all(ZLVENV *env, MipSearchState *st) {
  // Empties the state but leaves the struct, its locks, the incumbent, the tracker, the solution
  // pool and the heuristic and condition statistics in place; mipsoln_freesearchstate takes care
  // of those.
  if (st == nullptr) return;
  Allocator *a = alloc_of(env);
  // The node store with its node files, the held root node and the
  // pseudo-cost table.
  mipnode_storefree(env, st);
  mipnode_free(env, &st->root);
  {
    auto *pc = static_cast<MipPseudoCosts *>(st->pseudocosts);
    mipbbvar_pcost_free(env, &pc);
    st->pseudocosts = nullptr;
  }
  // The branching state and the clique table (a worker's view of the
  // master's table frees only the view).
  mipbbvar_branchstate_free(env, st);
  {
    auto *t = static_cast<CliqueTable *>(st->cliques);
    mipsoln_link->mipcliq_free(env, &t, nullptr);
    st->cliques = nullptr;
  }
  // Propagation data and its sizes.
  release_range(env, st, MIPSLOT_PROP_ROWBEG, MIPSLOT_PROP_ROWAUX);
  release_range(env, st, MIPSLOT_PROP_OBJIND, MIPSLOT_PROP_SOSIND);
  // Back to the -1 that mipsoln_newsearch sets, so the sizes do not describe arrays that were just
  // released.
  st->prop_cols = st->prop_rows = -1;
  st->prop_nz = st->prop_stored = -1;
  release(env, st, MIPSLOT_PROP_COMPANION);
  mipcpool_freepool(env, &st->cutpool1);
  mipcpool_freepool(env, &st->cutpool2);
  for (CutList *&l : st->cutlists) mipcpool_freecutlist(env, &l);
  release(env, st, MIPSLOT_VARLOCKS);
  release(env, st, MIPSLOT_NODEPROP_ROWVAL);
  mipsoln_link->mipconflict_free_search_pool(env, st);  // the clauses learned in the search
  mipbrbound_free(env, &st->brbound);
  mipprep_link->mipstats_free_state(env, st);
  release_range(env, st, MIPSLOT_CONFLICT_POOL, MIPSLOT_NODEPROP_COLVAL);
  release_range(env, st, MIPSLOT_ROWCLASS, MIPSLOT_ROWCLASS_SUMMARY);
  release(env, st, MIPSLOT_CTYPE);
  release(env, st, MIPSLOT_CTYPE_EXT);
  zlvsys_free(a, &st->glb);
  zlvsys_free(a, &st->gub);
  zlvsys_free(a, &st->rowflags);
  mipsep_link->mipagg_free(env, reinterpret_cast<AggPairs **>(&st->root_agg));
  miprcfix_store_free(env, &st->rcfix);
  release(env, st, MIPSLOT_COLMARK);
  release(env, st, MIPSLOT_RCFIX_DATA);
  release(env, st, MIPSLOT_IMPLICATIONS);
  mipdbagg_free(env, &st->aggforest);
  release(env, st, MIPSLOT_KNAPSACK_ROWS);
  release(env, st, MIPSLOT_MCF);
  release_range(env, st, MIPSLOT_LATTICE, MIPSLOT_SPECIAL_ROWS);
  release_range(env, st, MIPSLOT_CONES, MIPSLOT_GRAPH_LEVELS);
  release(env, st, MIPSLOT_ROWVAL);
  // Runs to the end of the slot numbering, so a kind appended last is released here; one inserted
  // between the ranges above may need a call of its own.
  release_range(env, st, MIPSLOT_BASE_COUNT, MIPSLOT_COUNT - 1);
  // mipsoln_set_horizon tests this pointer and skips the averaging window once it is null.
  st->runstats = nullptr;
}

void mipsoln_freesearchstate(ZLVENV *env, MipSearchState **pst) {
  if (pst == nullptr || *pst == nullptr) return;
  MipSearchState *st = *pst;
  Allocator *a = alloc_of(env);
  // Also serves as the failure path of mipsoln_newsearch, so each step must accept a state in
  // which later parts were never made and are still zero.
  mipnodelog_release(env, &st->nodelog);
  mipsoln_release_all(env, st);
  mipzbest_free(env, &st->tracker);
  mipincum_store_free(env, &st->incumbent);
  auto *pool = static_cast<SolutionPool *>(st->pool);
  solpool_free(env, &pool);
  st->pool = nullptr;
  mipkappa_stats_free(env, &st->kappa);
  mipdom_free_dominance(env, &st->dominance);
  mipheur_link->heurstat_free(env, &st->heur);
  mipheur_link->heurstat_free(env, &st->heur2);
  uint64_t visited = 0;
  if (st->delayed_starts != nullptr) {
    // The separate arrays go before the table that holds their addresses; visited counts them for
    // the deterministic work charge below.
    for (int32_t k = 0; k < st->delayed_count; ++k, ++visited) zlvsys_free(a, &st->delayed_starts[k]);
    zlvsys_free(a, &st->delayed_starts);
  }
  st->delayed_count = 0;
  st->delayed_flag = 0;
  for (int k = 0; k < MIPSLOT_COUNT; ++k) {
    MipStateSlot *s = &st->slots[k];
    // mutex_in_use is set only after a successful initialisation. If that failed at slot 3, slots
    // 0 to 2 are destroyed here and the others, still null, are skipped, since destroying an
    // uninitialised mutex is undefined.
    if (s->mutex_in_use == &s->mutex) pthread_mutex_destroy(&s->mutex);
    s->mutex_in_use = nullptr;
  }
  // The same guard for the read-write lock, which is not initialised when a slot mutex failed
  // earlier.
  if (st->access_ready) zlvlock_rw_destroy(&st->access);
  detmt_charge(env, visited);
  zlvsys_free(a, pst);
}

void mipsoln_freeproblemsearch(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr) return;
  mipsoln_freesearchstate(env, &lp->mipdata->search);
}

// ---- Construction ----------------------------------------------------------------------

MipSearchState *mipsoln_newsearch(ZLVENV *env, ZLVLP *lp, int *status) {
  // Lets callers pass a null status while the code below keeps using s as its running error code.
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  // Zeroing is what makes an early failure recoverable: pointers are null, and the mutex and lock
  // marks read as not initialised.
  auto *st = static_cast<MipSearchState *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipSearchState)));
  if (st == nullptr) {
    s = 1001;
    return nullptr;
  }
  // The callback layer asks a problem's search for its incumbent; the
  // environment frees its problems' searches.
  callback_register_search_incumbent(mipincum_has_mip_data);
  env_register_search_free(free_problem_search);
  st->spare = nullptr;
  take_settings(env, st);

  double ticks = 0;
  // If the deterministic clock cannot be read, the start is taken as 0 and construction goes on.
  st->timing.start_ticks = detmt_get_dettime(env, &ticks) == 0 ? detmt_ticks_to_count(ticks) : 0;
  st->timing.start_wall = zeit_wallclock();
  st->miqcpstrat = iparam(env, ZLV_PARAM_MIQCPSTRAT, 0);
  st->qrelax_decided = 0;
  st->node_seq = 1;

  st->trouble = MipLpTrouble{0, -1};
  st->gapref_sum = 0.5;
  st->gapref_count = 0.5;
  st->gapref_value = 1e75;
  st->root_obj = st->root_obj_shared = st->root_obj_first = -1e75;
  st->root_ninf = -1;
  st->estimate_weight = 0.5;

  mipheur_link->heurmgr_randstate_init(env, &st->random);

  // Replaces the whole info record, so anything meant to stay in it has to be set after this call.
  mipsoln_initinfo(&st->info);

  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  // Without LP data the offset is 0; otherwise it is the working column count at the time of
  // creation.
  st->slack_offset = d != nullptr ? d->wcols : 0;
  // -1 marks these counts as not yet determined, which zeroed memory could not tell apart from a
  // true count of 0.
  st->nbin = st->nint = -1;
  st->nrows_eq = st->nrows_low = st->nrows_high = -1;
  st->prop_cols = st->prop_rows = -1;
  st->prop_nz = st->prop_stored = -1;
  st->objrow_len = 0;
  st->obj_constant = -1e75;
  st->objterm_range = 0;
  st->no_linearisation = ouris_has_qlin_data(lp) ? 0 : 1;

  // Stops at the first mutex that cannot be initialised and reports 1234; mutex_in_use of that
  // slot and the later ones remains null for the cleanup.
  for (int k = 0; k < MIPSLOT_COUNT && s == 0; ++k) {
    MipStateSlot *slot = &st->slots[k];
    if (pthread_mutex_init(&slot->mutex, nullptr) != 0)
      s = 1234;
    else
      slot->mutex_in_use = &slot->mutex;
  }
  if (s == 0) {
    // access_ready records whether the lock exists, so cleanup destroys it only after a successful
    // initialisation.
    s = zlvlock_rw_init(env, &st->access);
    st->access_ready = s == 0;
  }
  // The current heuristic statistics and the condition statistics are made
  // with the state; the accumulated block is made on the first accumulation.
  if (s == 0) s = mipheur_link->heurstat_new(env, &st->heur);
  if (s == 0) st->kappa = mipkappa_stats_new(env, &s);
  // Single failure exit for everything since the allocation; the partly built state is released
  // and status keeps the first error.
  if (s != 0) {
    mipsoln_freesearchstate(env, &st);
    return nullptr;
  }
  st->reference_value = 1e75;
  st->merge_counter = 0;
  st->root_pending = 1;
  st->third_int = 0;
  return st;
}

int mipsoln_setupsearch_from(ZLVENV *env, ZLVLP *original, ZLVLP *presolved, MipSearchState *data) {
  // Besides validity, this checks that the second problem really is the presolved form recorded in
  // the first, and that it has MIP data to hold a search; otherwise 1004.
  if (!ouris_is_problem(original) || !ouris_is_problem(presolved) || original->presolve == nullptr ||
      original->presolve->presolved != presolved || presolved->mipdata == nullptr)
    return 1004;
  // An existing search is kept whatever its kind, and data is then not used.
  if (presolved->mipdata->search != nullptr) return 0;
  return mipsoln_setupsearch(env, presolved, 0, 1, data);
}

int mipsoln_setupsearch(ZLVENV *env, ZLVLP *lp, int kind, int flags, MipSearchState *source) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return 1004;
  // Pending model changes reach the LP data first; their invalidation
  // frees a state that no longer fits the problem.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Fetched after the synchronisation on purpose, and tested again below, since applying pending
  // changes can invalidate what the problem held before.
  MipData *b = lp->mipdata;
  if (b == nullptr) return 1004;
  // Reuse needs three things together: the existing search has kind 0, kind 0 is requested, and
  // bit 0 of flags is set. With flags 0 the old search is discarded and a new one built.
  if (b->search != nullptr && b->search->kind == kind && kind == 0 && (flags & 1) != 0) return 0;
  mipsoln_freesearchstate(env, &b->search);
  // A fresh search packs its nodes by column buckets of the problem as it
  // is now; the records of an earlier search may describe other columns,
  // types or bounds, so they are rebuilt on first use.
  mip_freepackinfo(env, lp);
  mip_freepackinfo(env, lp->presolved);
  MipSearchState *st = mipsoln_newsearch(env, lp, &s);
  if (st == nullptr) return s;
  st->kind = kind;
  // Attached before the remaining parts are made, so the failure branch at the end can release
  // everything through the problem.
  b->search = st;

  st->tracker = mipzbest_new(env, &s);
  if (s == 0) {
    const double f = mipsoln_objective_floor(env, lp);
    // A floor of -1e75 says nothing, so the tracker keeps its initial value in that case.
    if (f > -1e75) mipzbest_set_own(st->tracker, f);
    // The search of a Benders master (or of its presolved problem) starts
    // from the global lower bound its decomposed problem's search holds.
    const ZLVLP *whole = zlvbenders_link->zlvbenders_decomposed_problem(mipincum_root_original(lp));
    // Taking the maximum lets the bound only rise, and the whole != lp test keeps a problem from
    // inheriting from itself.
    if (whole != nullptr && whole != lp && whole->mipdata != nullptr && whole->mipdata->search != nullptr)
      st->info.global_lower_bound =
          std::max(st->info.global_lower_bound, whole->mipdata->search->info.global_lower_bound);
    s = mipincum_store_setup(&st->incumbent, env, lp);
  }
  // A filter set made here goes again when the attach fails.
  const bool had_filters = solpool_get_filters(lp, nullptr) != nullptr;
  if (s == 0) {
    SolutionPool *pool = nullptr;
    // The pool is stored in the state before s is examined, so whatever a failing call left there
    // is still released with the state.
    s = solpool_ensure(&pool, env, lp, 0);
    st->pool = pool;
    st->pool_capacity = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLCAPACITY, 2100000000);
  }
  // The source contributes nothing but its node log here; without a source, null is passed.
  if (s == 0) s = mipnodelog_create(env, lp, st, &st->nodelog, source != nullptr ? source->nodelog : nullptr);
  if (s != 0) {
    // Undoes the attachment on any error. Solution filters hang on the problem and not on the
    // search, so they are dropped separately, and only if none existed before this call.
    mipsoln_freeproblemsearch(env, lp);
    if (!had_filters) solpool_filters_drop(env, lp);
  }
  return s;
}
