/*
 * Builds the private copies of search data that a branch-and-bound worker or a sub-problem runs
 * on, and moves statistics from one search pass to the next. A search state is cloned under the
 * master's read lock: scalars are assigned, owned objects are cloned through their own modules,
 * and slot data are either shared by reference count or duplicated, as the mask's copy bit
 * decides. The slot setters used elsewhere all go through one release-then-store routine. The
 * remaining functions copy at problem level: worker contexts, row stores, solution clones that are
 * solved again, and SOS data. Errors come back as status codes, with 1001 for a failed allocation,
 * and partly built objects are normally freed before the return.
 */
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipclone.h"

#include "zelvo/mip/mipprep.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "zelvo/barrier/hybopt.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipprep_link.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln_link.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// A private copy of n elements of size bytes each; false on failure.
bool dup(ZLVENV *env, void **dst, const void *src, int64_t n, size_t size, uint64_t *words) {
  // A null source counts as success and leaves *dst untouched, so optional arrays need no test at
  // the call.
  if (src == nullptr) return true;
  // At least one element is allocated, so an empty array still gives a non-null copy, which
  // callers can tell apart from an absent one.
  const size_t bytes = size_t(n > 0 ? n : 1) * size;
  void *p = zlvsys_malloc(alloc_of(env), bytes);
  if (p == nullptr) return false;
  if (n > 0) std::memcpy(p, src, size_t(n) * size);
  *dst = p;
  *words += bytes / 8;
  // The words for the deterministic clock are whole 8-byte units of the allocated size, rounded
  // down: five int32_t values are 20 bytes and add 2, while zero doubles still allocate 8 bytes
  // and add 1.
  return true;
}

// Shares the master's slot k, or copies n elements of size bytes under
// the copy bit; false when the copy fails.
bool carry_slot(ZLVENV *env, MipSearchState *c, MipSearchState *m, int k, bool copy, int64_t n,
                size_t size, uint64_t *words) {
  // An empty master slot is success too; the clone's slot stays as the constructor left it.
  if (m->slots[k].data == nullptr) return true;
  if (!copy) {
    mipsoln_share_slot(&c->slots[k], &m->slots[k]);
    return true;
  }
  // The copy carries no shared_from link and takes no reference, so the master's count does not
  // change. n must not exceed the length of the master's array, since nothing here checks it.
  return dup(env, &c->slots[k].data, m->slots[k].data, n, size, words);
}

// Scalar fields of the master (everything but owned pointers and slots).
void copy_scalars(MipSearchState *c, const MipSearchState *m, bool nocuts) {
  // These are plain assignments, made before clone_body does anything that can fail. A scalar
  // added to the search state has to be added here as well, or the clone keeps the constructor's
  // value.
  c->kind = m->kind;
  c->represolve_done = m->represolve_done;
  c->root_pending = m->root_pending;
  c->node_seq = m->node_seq;
  c->stats = m->stats;
  // The block assignment above also brought the master's cut total, so the reset has to follow it.
  c->stats.cut_total = 0;
  c->trouble = m->trouble;
  c->gapref_sum = m->gapref_sum;
  c->gapref_count = m->gapref_count;
  c->gapref_value = m->gapref_value;
  c->estimate_weight = m->estimate_weight;
  c->info = m->info;
  c->cuts = m->cuts;
  // The levels are overwritten after the whole settings block was assigned; done earlier, the
  // assignment would bring the master's levels back. A separator level added to MipCutSettings
  // must join this list to be covered by the no-cuts bit.
  if (nocuts) {
    MipCutSettings &s = c->cuts;
    for (int32_t *lv : {&s.covers, &s.bqp, &s.rlt, &s.cliques, &s.cover_mir, &s.flowcovers,
                        &s.flowpaths, &s.implbd, &s.localimplbd, &s.gubcovers, &s.fraccuts,
                        &s.disjcuts, &s.mircuts, &s.h2211, &s.h2075, &s.h2080, &s.h2081,
                        &s.zerohalf, &s.mcf, &s.h2214, &s.landp})
      *lv = -1;
    s.localimplbd_factor = 1.0;
  }
  c->probe_level = m->probe_level;
  c->orbital = m->orbital;
  c->slack_offset = m->slack_offset;
  c->nbin = m->nbin;
  c->nint = m->nint;
  c->nrows_eq = m->nrows_eq;
  c->nrows_low = m->nrows_low;
  c->nrows_high = m->nrows_high;
  c->objterm_range = m->objterm_range;
  c->root_pending_cuts = m->root_pending_cuts;
  c->root_active_cuts = m->root_active_cuts;
  c->root_ninf = m->root_ninf;
  c->root_suminf = m->root_suminf;
  c->root_obj = m->root_obj;
  c->root_obj_shared = m->root_obj_shared;
  c->root_obj_first = m->root_obj_first;
  c->max_intviol = m->max_intviol;
  c->timing = m->timing;
  c->random = m->random;
  c->pool_capacity = m->pool_capacity;
  c->budgets = m->budgets;
  c->final_status = m->final_status;
  c->prop_cols = m->prop_cols;
  c->prop_rows = m->prop_rows;
  c->prop_nz = m->prop_nz;
  c->prop_stored = m->prop_stored;
  c->no_linearisation = m->no_linearisation;
  // The objective row is not taken over: its length and constant are reset instead of copied, so
  // the clone does not claim a row it has no array for.
  c->objrow_len = 0;
  c->obj_constant = -1e75;
  c->miqcpstrat = m->miqcpstrat;
  c->qrelax_decided = m->qrelax_decided;
  c->positive_count = m->positive_count;
  c->mipstart_flag = m->mipstart_flag;
}

// Fills the fresh state c from m; the caller holds the master's read lock. On an error it returns
// at once and leaves c half built, because mipsoln_clonesearchstate frees c as a whole. Anything
// allocated here must therefore either be stored in c before the next return or be freed locally.
// Array lengths come from lp, not from the master, so lp must have the dimensions the master's
// arrays were built for; a null lp counts as zero rows and columns.
int clone_body(ZLVENV *env, ZLVLP *lp, MipSearchState *m, MipSearchState *c, int32_t mask,
               uint64_t *words) {
  const bool copy = (mask & MIPCLONE_COPY) != 0;
  const bool nocuts = (mask & MIPCLONE_NOCUTS) != 0;
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  const int64_t rows = d != nullptr ? d->rows : 0;
  const int64_t cols = d != nullptr ? d->cols : 0;
  Allocator *a = alloc_of(env);
  copy_scalars(c, m, nocuts);

  int s = 0;
  if (m->tracker != nullptr) {
    // The bound is taken over in one of two roles: a copying clone records it as its own bound,
    // while a sharing clone gets it as a cap.
    const double best = mipzbest_get_bound(m->tracker);
    c->tracker = mipzbest_new(env, &s);
    if (s != 0) return s;
    if (copy)
      mipzbest_set_own(c->tracker, best);
    else
      mipzbest_set_cap(c->tracker, best);
  }
  // The clone's pseudo-cost table starts from the master's (a worker's is
  // merged back by the team); a clone for a problem of other columns
  // starts without one, as the master's entries name other columns.
  auto *mpc = static_cast<MipPseudoCosts *>(m->pseudocosts);
  if (mpc != nullptr && mipbbvar_pcost_count(mpc) == cols) {
    MipPseudoCosts *pc = nullptr;
    if ((s = mipbbvar_pcost_clone(env, &pc, lp, mpc)) != 0) return s;
    c->pseudocosts = pc;
  }
  if (m->branching != nullptr && (s = mipbbvar_branchstate_clone(env, c, m)) != 0) return s;
  // A worker store copied from the master's, and a worker pool beside the
  // master's run pool.
  if (m->incumbent != nullptr) {
    if ((s = mipincum_store_new(env, &c->incumbent, m->incumbent)) != 0) return s;
    // The new store is tied to the clone's state and not to the master's, so what it triggers
    // later acts on c.
    mipincum_set_searchstate(c->incumbent, c);
    // A better incumbent of the clone tightens the clone's root bounds on
    // its problem (with the problem's symmetry unless the clone copies).
    mipincum_set_owner(c->incumbent, lp, copy ? 1 : 0);
  }
  if (m->pool != nullptr) {
    SolutionPool *wp = nullptr;
    if ((s = solpool_clone_for_worker(env, lp, &wp, static_cast<SolutionPool *>(m->pool))) != 0) return s;
    c->pool = wp;
  }
  // The node log: a shared clone submits through its own handle on the
  // master's log, a copy gets a log of its own for the problem.
  if (m->nodelog != nullptr) {
    s = copy ? mipnodelog_create(env, lp, c, &c->nodelog, nullptr) : mipnodelog_attach(env, &c->nodelog, m->nodelog);
    if (s != 0) return s;
  }
  if (m->kappa != nullptr) {
    // The constructor's object has to go first, since the next line overwrites the pointer and
    // would leak it.
    mipkappa_stats_free(env, &c->kappa);  // the fresh one from the constructor
    if ((c->kappa = mipkappa_stats_clone(env, m->kappa, &s)) == nullptr) return s;
  }
  // The clone's heuristics budget from the master's history.
  mipheur_link->heurstat_copy(m->heur, c->heur);
  // Propagation data and its sizes: shared, or copied under the copy bit.
  if ((s = mipdom_clone(env, c, m, copy ? 1 : 0)) != 0) return s;

  if (m->rcfix != nullptr) {
    s = miprcfix_store_clone(env, &c->rcfix, m->rcfix);
    if (s != 0) return s;
  }
  // The clone learns into a pool of its own, merged with the master's.
  if (m->conflicts != nullptr) {
    ConflictPool *pool = nullptr;
    s = mipsoln_link->mipconflict_pool_clone(env, &pool, static_cast<ConflictPool *>(m->conflicts));
    // Stored before the status is tested, so that a pool handed back by a failed clone is released
    // together with c.
    c->conflicts = pool;
    if (s != 0) return s;
  }
  // Global bounds and the extended column types have one entry per column plus one per row: with 5
  // columns and 3 rows, 8 entries are copied. If the second bound array fails, the first already
  // belongs to c and is freed with it.
  const int64_t gsize = cols + rows;
  if (m->glb != nullptr && m->gub != nullptr) {
    if (!dup(env, reinterpret_cast<void **>(&c->glb), m->glb, gsize, sizeof(double), words) ||
        !dup(env, reinterpret_cast<void **>(&c->gub), m->gub, gsize, sizeof(double), words))
      return 1001;
  }
  if (m->slots[MIPSLOT_CTYPE].data != nullptr) {
    if (copy) {
      if (!carry_slot(env, c, m, MIPSLOT_CTYPE, true, cols, 1, words) ||
          !carry_slot(env, c, m, MIPSLOT_CTYPE_EXT, true, gsize, 1, words))
        return 1001;
    } else {
      // The sharing routine does not test for empty data, so every caller tests the master's slot
      // first. CTYPE was tested above; the extended array is optional and gets its own test.
      mipsoln_share_slot(&c->slots[MIPSLOT_CTYPE], &m->slots[MIPSLOT_CTYPE]);
      if (m->slots[MIPSLOT_CTYPE_EXT].data != nullptr)
        mipsoln_share_slot(&c->slots[MIPSLOT_CTYPE_EXT], &m->slots[MIPSLOT_CTYPE_EXT]);
    }
  }
  // Cut pools and lists: under the copy bit independent of the master's,
  // else children reading its common lists.
  // A search over quadratic rows keeps a snapshot of the master's second
  // pool's active rows in a separate child.
  if (!nocuts) {
    const int quad = lp != nullptr && lp->mipdata != nullptr && ouris_has_qconstraints(lp) ? 1 : 0;
    // The cut objects are cloned straight into c's fields, so a failure in a later list leaves the
    // earlier ones owned by c. Under the no-cuts bit the whole block is skipped and these fields
    // stay as constructed.
    if (m->cutpool1 != nullptr && (s = mipcpool_clonepool(env, m->cutpool1, copy, 1, 0, &c->cutpool1)) != 0)
      return s;
    if (m->cutpool2 != nullptr && (s = mipcpool_clonepool(env, m->cutpool2, copy, 0, quad, &c->cutpool2)) != 0)
      return s;
    for (int k = 0; k < 3; ++k)
      if (m->cutlists[k] != nullptr &&
          (s = mipcpool_clonecutlist(env, m->cutlists[k], copy, k == 0 ? 1 : 0, &c->cutlists[k])) != 0)
        return s;
  }
  // An empty node store with the master's settings; only a worker's store
  // keeps the link to the master's.
  if (m->nodestore != nullptr) {
    if ((s = mipnode_storeclone(env, &c->nodestore, m->nodestore)) != 0) return s;
    if (copy) c->nodestore->parent = nullptr;
  }
  // These two slots are handed on by sharing alone: a copying clone gets neither from this
  // function.
  if (!nocuts && !copy) {
    for (int k : {MIPSLOT_KNAPSACK_ROWS, MIPSLOT_MCF})
      if (m->slots[k].data != nullptr) mipsoln_share_slot(&c->slots[k], &m->slots[k]);
  }
  // Under sharing, the sizes given here are ignored and just the reference is taken; under copy
  // they must match what the setters stored, for example one double per row in the two row-value
  // slots.
  if (!carry_slot(env, c, m, MIPSLOT_ROWCLASS, copy, rows, sizeof(int32_t), words) ||
      !carry_slot(env, c, m, MIPSLOT_ROWCLASS_SUMMARY, copy, kRowClassSummaryLength, sizeof(int32_t), words) ||
      !carry_slot(env, c, m, MIPSLOT_NODEPROP_ROWVAL, copy, rows, sizeof(double), words) ||
      !carry_slot(env, c, m, MIPSLOT_ROWVAL, copy, rows, sizeof(double), words))
    return 1001;
  if (m->slots[MIPSLOT_NODEPROP_COLBEG].data != nullptr) {
    if (!copy) {
      // The loop relies on the start, index and value slots having consecutive numbers, with
      // COLBEG first and COLVAL last.
      for (int k = MIPSLOT_NODEPROP_COLBEG; k <= MIPSLOT_NODEPROP_COLVAL; ++k)
        if (m->slots[k].data != nullptr) mipsoln_share_slot(&c->slots[k], &m->slots[k]);
    } else {
      const auto *beg = static_cast<const int64_t *>(m->slots[MIPSLOT_NODEPROP_COLBEG].data);
      // The entry count is the last column start: with 3 columns and starts 0, 2, 3, 5, four
      // starts and nz = 5 indices and values are copied. The starts must therefore cover exactly
      // the columns of lp.
      const int64_t nz = beg[cols];
      if (!carry_slot(env, c, m, MIPSLOT_NODEPROP_COLBEG, true, cols + 1, sizeof(int64_t), words) ||
          !carry_slot(env, c, m, MIPSLOT_NODEPROP_COLIND, true, nz, sizeof(int32_t), words) ||
          !carry_slot(env, c, m, MIPSLOT_NODEPROP_COLVAL, true, nz, sizeof(double), words))
        return 1001;
    }
  }
  // Under the share rule the clone shares these; under copy the blocks
  // below give it copies of its own.
  if (!copy) {
    for (int k : {MIPSLOT_CONFLICT_POOL, MIPSLOT_CONFLICT_AUX, MIPSLOT_VARLOCKS, MIPSLOT_LATTICE,
                  MIPSLOT_GUBLINKS, MIPSLOT_PARITY, MIPSLOT_SPECIAL_ROWS, MIPSLOT_CONES,
                  MIPSLOT_BQPRLT, MIPSLOT_RCFIX_DATA, MIPSLOT_PROP_COMPANION})
      if (m->slots[k].data != nullptr) mipsoln_share_slot(&c->slots[k], &m->slots[k]);
    // The separators' records are left out under the no-cuts bit, as they are in the copying
    // branch further down.
    if (!nocuts)
      for (int k : {MIPSLOT_SEP2211, MIPSLOT_SEP2214, MIPSLOT_ALLDIFF})
        if (m->slots[k].data != nullptr) mipsoln_share_slot(&c->slots[k], &m->slots[k]);
  }
  // A copying clone owns copies of the conflict pool (with its per-conflict
  // words) and of the GUB links.
  if (copy && m->slots[MIPSLOT_CONFLICT_POOL].data != nullptr) {
    ConflictPool *pool = nullptr;
    s = mipsoln_link->mipconflict_pool_clone(env, &pool,
                                             static_cast<ConflictPool *>(m->slots[MIPSLOT_CONFLICT_POOL].data));
    // A clone that fails part way hands back the partial copy: the slot
    // holds it so that the failed clone frees it.
    c->slots[MIPSLOT_CONFLICT_POOL].data = pool;
    if (s != 0) return s;
    // The companion array has one 32-bit word per conflict, so its length is taken from the pool
    // just cloned. That is why the pool has to be copied first.
    if (!carry_slot(env, c, m, MIPSLOT_CONFLICT_AUX, true, mipbb_link->mipconflict_pool_count(pool),
                    sizeof(int32_t), words))
      return 1001;
  }
  if (copy && m->slots[MIPSLOT_GUBLINKS].data != nullptr) {
    GubLinks *g = nullptr;
    // From here on, most copies stay in a local pointer until the call has succeeded, so on an
    // error nothing is stored in the slot. The conflict pool above is the exception.
    s = mipsep_link->mipgublink_copy(env, &g, static_cast<const GubLinks *>(m->slots[MIPSLOT_GUBLINKS].data));
    if (s != 0) return s;
    c->slots[MIPSLOT_GUBLINKS].data = g;
  }
  if (copy && m->slots[MIPSLOT_PARITY].data != nullptr) {
    ParityRowSet *p = nullptr;
    s = mipsep_link->mipxor_parity_clone(env, &p, static_cast<const ParityRowSet *>(m->slots[MIPSLOT_PARITY].data));
    if (s != 0) return s;
    c->slots[MIPSLOT_PARITY].data = p;
  }
  // A copying clone owns copies of the separators' records: the linked-row
  // candidates, the projected-aggregation record and the all-different
  // groups (unless no-cuts), and the detected row structure.
  if (copy) {
    if (!nocuts && m->slots[MIPSLOT_SEP2211].data != nullptr) {
      ComplMirRecord *r = nullptr;
      // The separators' copy routines report any nonzero status as 1001 here. The words copied are
      // counted from the new record, after it has been stored.
      if (mipsep_link->mipcscomplmir_copy(env, &r,
                                          static_cast<const ComplMirRecord *>(m->slots[MIPSLOT_SEP2211].data)) != 0)
        return 1001;
      c->slots[MIPSLOT_SEP2211].data = r;
      *words += mipsep_link->mipcscomplmir_copy_words(r);
    }
    if (!nocuts && m->slots[MIPSLOT_SEP2214].data != nullptr) {
      ProcgRecord *r = nullptr;
      if (mipsep_link->mipcsprocg_copy(env, static_cast<const ProcgRecord *>(m->slots[MIPSLOT_SEP2214].data), &r) != 0)
        return 1001;
      c->slots[MIPSLOT_SEP2214].data = r;
      *words += mipsep_link->mipcsprocg_copy_words(r);
    }
    if (!nocuts && m->slots[MIPSLOT_ALLDIFF].data != nullptr) {
      AllDiffRecord *r = nullptr;
      if (mipsep_link->mipcsalldiff_copy(env, &r,
                                         static_cast<const AllDiffRecord *>(m->slots[MIPSLOT_ALLDIFF].data)) != 0)
        return 1001;
      c->slots[MIPSLOT_ALLDIFF].data = r;
      *words += mipsep_link->mipcsalldiff_copy_words(r);
    }
    if (m->slots[MIPSLOT_SPECIAL_ROWS].data != nullptr &&
        mipsep_link->mipcsprocg_copy_detected(env, m->slots[MIPSLOT_SPECIAL_ROWS].data,
                                              &c->slots[MIPSLOT_SPECIAL_ROWS].data) != 0)
      return 1001;
  }
  // A copying clone owns a copy of the cone record.
  if (copy && m->slots[MIPSLOT_CONES].data != nullptr) {
    MipConeRecord *r = nullptr;
    s = mipsocp_link->mipsocp_copy(env, static_cast<const MipConeRecord *>(m->slots[MIPSLOT_CONES].data), &r);
    if (s != 0) return s;
    c->slots[MIPSLOT_CONES].data = r;
    // The clock counts the words copied: cone and column starts, members.
    *words += uint64_t(r->ncones + 1) + uint64_t(r->ncols + 1) + 2 * uint64_t(r->nmembers);
  }
  // A copying clone owns a copy of the boolean-quadric data, its auxiliary
  // problem included.
  if (copy && m->slots[MIPSLOT_BQPRLT].data != nullptr) {
    BqpAuxRecord *r = nullptr;
    s = mipsep_link->mipqcsbqp_data_clone(env, &r, static_cast<const BqpAuxRecord *>(m->slots[MIPSLOT_BQPRLT].data));
    if (s != 0) return s;
    c->slots[MIPSLOT_BQPRLT].data = r;
    // The clock counts the words copied: row starts, entries, the columns'
    // bounds and objective.
    *words += mipsep_link->mipqcsbqp_data_copy_words(r);
  }
  // A copying clone owns a copy of the variable lattice.
  if (copy && m->slots[MIPSLOT_LATTICE].data != nullptr) {
    VarLattice *lat = nullptr;
    if (mipsoln_link->mipvargcd_clone(env, &lat, static_cast<const VarLattice *>(m->slots[MIPSLOT_LATTICE].data)) != 0)
      return 1001;
    c->slots[MIPSLOT_LATTICE].data = lat;
  }
  if (copy && m->slots[MIPSLOT_VARLOCKS].data != nullptr) {
    VarLocks *locks = nullptr;
    // The locks are built anew from lp instead of being copied from the master, so lp has to hold
    // its rows and columns before the state is cloned.
    if (mipvarlocks_build(env, &locks, lp) != 0) return 1001;
    c->slots[MIPSLOT_VARLOCKS].data = locks;
  }
  // Clique table: a new empty one, or a copy (a view of the master's
  // table when sharing, a complete copy under the copy bit).
  if (m->cliques != nullptr) {
    auto *t = static_cast<CliqueTable *>(c->cliques);
    if ((mask & MIPCLONE_NEWCLIQUES) != 0)
      s = mipsoln_link->mipcliq_table_create(env, &t, int32_t(cols), 0, nullptr);
    else
      s = mipsoln_link->mipcliq_copy(env, &t, static_cast<CliqueTable *>(m->cliques), copy ? 1 : 0, nullptr);
    // The table is stored before the status is tested, so that a partly built one is freed with c.
    c->cliques = t;
    if (s != 0) return s;
  }
  // Implication table: a new empty one, shared, or copied.
  if (m->slots[MIPSLOT_IMPLICATIONS].data != nullptr) {
    ImplicationTable *t = nullptr;
    // The new-table bit wins over the share bit, and the share bit applies even to a copying
    // clone. With neither bit set, the table is cloned, whether or not the copy bit is set.
    if ((mask & MIPCLONE_NEWIMPL) != 0) {
      s = mipsoln_link->mipimpl_table_create(env, &t, int32_t(rows), int32_t(cols));
    } else if ((mask & MIPCLONE_SHAREIMPL) != 0) {
      mipsoln_share_slot(&c->slots[MIPSLOT_IMPLICATIONS], &m->slots[MIPSLOT_IMPLICATIONS]);
    } else {
      s = mipsoln_link->mipimpl_table_clone(
          env, &t, static_cast<const ImplicationTable *>(m->slots[MIPSLOT_IMPLICATIONS].data));
    }
    // After sharing, t is still null; without this test the shared pointer just placed in the slot
    // would be overwritten with null.
    if (t != nullptr) c->slots[MIPSLOT_IMPLICATIONS].data = t;
    if (s != 0) return s;
  }
  if ((mask & MIPCLONE_GRAPH) != 0 && m->slots[MIPSLOT_GRAPH].data != nullptr) {
    if (!copy) {
      // Relies on the graph, endpoints, order and levels slots having consecutive numbers, with
      // the graph first and the levels last.
      for (int k = MIPSLOT_GRAPH; k <= MIPSLOT_GRAPH_LEVELS; ++k)
        if (m->slots[k].data != nullptr) mipsoln_share_slot(&c->slots[k], &m->slots[k]);
    } else {
      const auto *mg = static_cast<const AdjacencyGraph *>(m->slots[MIPSLOT_GRAPH].data);
      AdjacencyGraph *g = zlvgraph_copy(env, mg, &s);
      // A null graph with a zero status is still reported as a failure, otherwise the clone would
      // silently come out without the graph it was asked for.
      if (g == nullptr) return s != 0 ? s : 1001;
      const auto *me = static_cast<const MipGraphEndpoints *>(m->slots[MIPSLOT_GRAPH_ENDPOINTS].data);
      const auto *mo = static_cast<const MipGraphOrder *>(m->slots[MIPSLOT_GRAPH_ORDER].data);
      const auto *ml = static_cast<const MipGraphLevels *>(m->slots[MIPSLOT_GRAPH_LEVELS].data);
      // The three companion records are optional. The order and levels records are sized by the
      // graph's node count, so they fit only the graph they were made with.
      void *e = me != nullptr ? mipgraph_copyrecord(env, me, mipgraph_endpoints_bytes(me), 0, 0) : nullptr;
      void *o = mo != nullptr ? mipgraph_copyrecord(env, mo, mipgraph_order_bytes(mo, mg->nnodes), 1, 0) : nullptr;
      void *l = ml != nullptr ? mipgraph_copyrecord(env, ml, mipgraph_levels_bytes(ml, mg->nnodes), 2, mg->nnodes)
                              : nullptr;
      // A null copy is an error only when the master had that record. The graph and its companions
      // are not in c yet, so they have to be freed here; once all copies exist they are installed
      // together, and c never holds a graph with part of its records.
      if ((me != nullptr && e == nullptr) || (mo != nullptr && o == nullptr) || (ml != nullptr && l == nullptr)) {
        zlvgraph_free(env, &g);
        zlvsys_free_nonnull(a, e);
        zlvsys_free_nonnull(a, o);
        zlvsys_free_nonnull(a, l);
        return 1001;
      }
      mipsoln_install_graph(env, c, g, e, o, l);
    }
  }
  if (!carry_slot(env, c, m, MIPSLOT_COLMARK, copy, cols, sizeof(int32_t), words)) return 1001;
  if (m->rowflags != nullptr &&
      !dup(env, reinterpret_cast<void **>(&c->rowflags), m->rowflags, rows, sizeof(int32_t), words))
    return 1001;
  // An aggregation record already present in c is kept; copying over it would lose the pointer to
  // it.
  if (m->root_agg != nullptr && c->root_agg == nullptr &&
      mipsep_link->mipagg_copy(env, reinterpret_cast<AggPairs **>(&c->root_agg),
                               static_cast<const AggPairs *>(m->root_agg)) != 0)
    return 1001;
  if (m->delayed_starts != nullptr && m->delayed_count > 0) {
    // The pointer array is zeroed and its length is set before the loop, so that after a failed
    // copy the cleanup sees valid pointers or nulls for the whole length.
    c->delayed_starts = static_cast<double **>(
        zlvsys_calloc(a, size_t(m->delayed_count), sizeof(double *)));
    if (c->delayed_starts == nullptr) return 1001;
    c->delayed_count = m->delayed_count;
    int32_t copied = 0;
    // Positions are preserved: for entries a, null, b the clone has length 3, with copies at 0 and
    // 2 and null at 1. Each start holds one double per column.
    for (int32_t k = 0; k < m->delayed_count; ++k) {
      if (m->delayed_starts[k] == nullptr) continue;
      if (!dup(env, reinterpret_cast<void **>(&c->delayed_starts[k]), m->delayed_starts[k], cols,
               sizeof(double), words))
        return 1001;
      ++copied;
    }
    // If every entry was null, the array is dropped again and the count goes back to 0, so a
    // nonzero count means at least one start. The flag is taken over just in the other case.
    if (copied > 0)
      c->delayed_flag = m->delayed_flag;
    else {
      zlvsys_free(a, &c->delayed_starts);
      c->delayed_count = 0;
    }
  }
  std::memcpy(c->cut_failures, m->cut_failures, sizeof c->cut_failures);
  std::memcpy(c->cut_successes, m->cut_successes, sizeof c->cut_successes);
  c->reference_value = m->reference_value;
  return mipprep_link->mipstats_clone_state(env, c, m);
}

}  // namespace

// Makes c read the master's data without copying. The reference is counted in m, under the mutex m
// currently uses, since several clones may share the same slot at once. c gets a count of zero for
// its own sharers and remembers m, so m must stay in place as long as c refers to it. c's former
// content is not released, so c has to be empty.
void mipsoln_share_slot(MipStateSlot *c, MipStateSlot *m) {
  pthread_mutex_lock(m->mutex_in_use);
  ++m->refcount;
  c->data = m->data;
  c->shared_from = m;
  c->refcount = 0;
  pthread_mutex_unlock(m->mutex_in_use);
}

// Puts data into slot k after letting go of what the slot held. The state takes data over, and
// null simply empties the slot. With k out of range nothing happens: data is neither stored nor
// freed and stays with the caller.
void mipsoln_replace_slot(ZLVENV *env, MipSearchState *st, int k, void *data) {
  if (k < 0 || k >= MIPSLOT_COUNT) return;
  mipsoln_release_slot(env, st, k);
  st->slots[k].data = data;
}

// Generates one named setter per slot: MIPSOLN_REPLACE(lattice, MIPSLOT_LATTICE) defines
// mipsoln_replace_lattice(env, st, data), which forwards to mipsoln_replace_slot. The data arrive
// as void *, so the compiler does not check that the record type fits the slot.
#define MIPSOLN_REPLACE(name, slot)                                        \
  void mipsoln_replace_##name(ZLVENV *env, MipSearchState *st, void *data) { \
    mipsoln_replace_slot(env, st, slot, data);                             \
  }
// Several setter names differ from their slot's name, so follow the second argument: coverdata
// fills KNAPSACK_ROWS, propaux fills PROP_COMPANION and sepcdata fills SPECIAL_ROWS.
MIPSOLN_REPLACE(rowclasses, MIPSLOT_ROWCLASS)
MIPSOLN_REPLACE(classsummary, MIPSLOT_ROWCLASS_SUMMARY)
MIPSOLN_REPLACE(proprowvalues, MIPSLOT_NODEPROP_ROWVAL)
MIPSOLN_REPLACE(rowvalues, MIPSLOT_ROWVAL)
MIPSOLN_REPLACE(conflictpool, MIPSLOT_CONFLICT_POOL)
MIPSOLN_REPLACE(conflictaux, MIPSLOT_CONFLICT_AUX)
MIPSOLN_REPLACE(columnmarks, MIPSLOT_COLMARK)
MIPSOLN_REPLACE(mcfdata, MIPSLOT_MCF)
MIPSOLN_REPLACE(coverdata, MIPSLOT_KNAPSACK_ROWS)
MIPSOLN_REPLACE(rcfixdata, MIPSLOT_RCFIX_DATA)
MIPSOLN_REPLACE(propaux, MIPSLOT_PROP_COMPANION)
MIPSOLN_REPLACE(impltable, MIPSLOT_IMPLICATIONS)
MIPSOLN_REPLACE(lattice, MIPSLOT_LATTICE)
MIPSOLN_REPLACE(sepadata, MIPSLOT_SEP2211)
MIPSOLN_REPLACE(sepbdata, MIPSLOT_SEP2214)
MIPSOLN_REPLACE(sepcdata, MIPSLOT_SPECIAL_ROWS)
MIPSOLN_REPLACE(conedata, MIPSLOT_CONES)
MIPSOLN_REPLACE(bqpdata, MIPSLOT_BQPRLT)
#undef MIPSOLN_REPLACE

void mipsoln_set_conerec(ZLVENV *env, MipSearchState *st, MipConeRecord *rec) {
  mipsoln_replace_slot(env, st, MIPSLOT_CONES, rec);
}
// A null state gives null, the same as an empty slot. The record stays with the slot, which may be
// sharing it with a master, so the caller must not free it.
MipConeRecord *mipsoln_conerec(const MipSearchState *st) {
  return st != nullptr ? static_cast<MipConeRecord *>(st->slots[MIPSLOT_CONES].data) : nullptr;
}

// Propagation set-up slots: row ranges, GUB-marked row ranges, the
// row-clause pool with its clause-to-row map, and the column copy.
void mipsoln_set_row_ranges(ZLVENV *env, MipSearchState *st, double *a) {
  // This is the slot mipsoln_replace_proprowvalues also writes, so a call to either one displaces
  // what the other stored. A copying clone reads one double per row from it, which fixes the
  // minimum length of the array.
  mipsoln_replace_slot(env, st, MIPSLOT_NODEPROP_ROWVAL, a);
}
void mipsoln_set_gub_row_ranges(ZLVENV *env, MipSearchState *st, double *a) {
  mipsoln_replace_slot(env, st, MIPSLOT_ROWVAL, a);
}
void mipsoln_set_gub_member_rows(ZLVENV *env, MipSearchState *st, int32_t *a) {
  // The array goes into the column-mark slot, from which a copying clone reads one int32_t per
  // column.
  mipsoln_replace_slot(env, st, MIPSLOT_COLMARK, a);
}
void mipsoln_set_row_clause_pool(ZLVENV *env, MipSearchState *st, ConflictPool *p) {
  // Replacing the pool does not touch its clause-to-row map. The map must have one entry per
  // conflict of the pool in the slot, because a copying clone takes the length from the pool, so
  // the two setters belong together.
  mipsoln_replace_slot(env, st, MIPSLOT_CONFLICT_POOL, p);
}
void mipsoln_set_clause_row_map(ZLVENV *env, MipSearchState *st, int32_t *a) {
  mipsoln_replace_slot(env, st, MIPSLOT_CONFLICT_AUX, a);
}
void mipsoln_set_prop_column_copy(ZLVENV *env, MipSearchState *st, int64_t *beg, int32_t *ind, double *val) {
  mipsoln_replace_propcolumns(env, st, beg, ind, val);
}

// Replaces the three arrays of the column-wise copy together, since they are valid only as a set:
// beg needs one entry more than there are columns, and beg[cols] is the length of ind and val that
// clone_body copies.
void mipsoln_replace_propcolumns(ZLVENV *env, MipSearchState *st, void *beg, void *ind, void *val) {
  mipsoln_replace_slot(env, st, MIPSLOT_NODEPROP_COLBEG, beg);
  mipsoln_replace_slot(env, st, MIPSLOT_NODEPROP_COLIND, ind);
  mipsoln_replace_slot(env, st, MIPSLOT_NODEPROP_COLVAL, val);
}

// These three slots have a release function but no named setter here; they are filled directly in
// clone_body or through mipsoln_replace_slot.
void mipsoln_release_varlocks(ZLVENV *env, MipSearchState *st) { mipsoln_release_slot(env, st, MIPSLOT_VARLOCKS); }
void mipsoln_release_gublinks(ZLVENV *env, MipSearchState *st) { mipsoln_release_slot(env, st, MIPSLOT_GUBLINKS); }
void mipsoln_release_parity(ZLVENV *env, MipSearchState *st) { mipsoln_release_slot(env, st, MIPSLOT_PARITY); }

// Replaces the graph and its three companion records in one go and takes them over. A null
// companion empties its slot, so a record sized for the previous graph is not left beside the new
// one.
void mipsoln_install_graph(ZLVENV *env, MipSearchState *st, void *graph, void *endpoints,
                           void *order, void *levels) {
  mipsoln_replace_slot(env, st, MIPSLOT_GRAPH, graph);
  mipsoln_replace_slot(env, st, MIPSLOT_GRAPH_ENDPOINTS, endpoints);
  mipsoln_replace_slot(env, st, MIPSLOT_GRAPH_ORDER, order);
  mipsoln_replace_slot(env, st, MIPSLOT_GRAPH_LEVELS, levels);
}

// Returns a new state for lp modelled on master, or null with the code in *status (1003 for a null
// master or environment). Allocations and locking use env; the copying work is charged to clockenv
// when one is given. status may be null, and the local dummy then takes the code so that the tests
// below still work.
MipSearchState *mipsoln_clonesearchstate(ZLVENV *clockenv, ZLVENV *env, ZLVLP *lp,
                                         MipSearchState *master, int32_t mask, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  if (master == nullptr || env == nullptr) {
    s = 1003;
    return nullptr;
  }
  // The read lock is held from here until the whole body is copied, so that a writer cannot change
  // the master between two parts of the copy. No return may be placed before the unlock.
  mip_rwlock_rdlock_timed(env, &master->access);
  MipSearchState *c = mipsoln_newsearch(env, lp, &s);
  uint64_t words = 0;
  if (c != nullptr) s = clone_body(env, lp, master, c, mask, &words);
  // The charge is made even after a failure, for the words counted up to that point.
  if (clockenv != nullptr) detmt_charge(clockenv, words);
  pthread_rwlock_unlock(&master->access.lock);
  // This covers every early return of clone_body: whatever was already stored in c, references to
  // shared slots included, is given up here.
  if (s != 0) {
    mipsoln_freesearchstate(env, &c);
    return nullptr;
  }
  return c;
}

// ---- Carry-over ---------------------------------------------------------------------------

int mipsoln_copystats(ZLVENV *env, MipSearchState *dst, const MipSearchState *src, int) {
  // Overwrites the listed statistics of dst and adds nothing up; fields not listed keep dst's
  // values. The last parameter is ignored.
  dst->trouble = src->trouble;
  MipStatsBlock &d = dst->stats;
  const MipStatsBlock &s = src->stats;
  d.nodes = s.nodes;
  d.children = s.children;
  d.open_nodes = s.open_nodes;
  d.lp_ticks = s.lp_ticks;
  d.lp_iterations = s.lp_iterations;
  d.strong_effort = s.strong_effort;
  d.lazy_effort = s.lazy_effort;
  d.prop_total = s.prop_total;
  std::memcpy(d.cut_counts, s.cut_counts, sizeof d.cut_counts);
  std::memcpy(d.lpstat_count, s.lpstat_count, sizeof d.lpstat_count);
  std::memcpy(d.lpstat_first, s.lpstat_first, sizeof d.lpstat_first);
  std::memcpy(d.lpstat_second, s.lpstat_second, sizeof d.lpstat_second);
  MipPassInfo &di = dst->info;
  const MipPassInfo &si = src->info;
  di.pass_index = si.pass_index;
  di.node_horizon = si.node_horizon;
  di.prev_nodes = si.prev_nodes;
  di.prev_cuts = si.prev_cuts;
  di.prev_iterations = si.prev_iterations;
  di.progress_counter = si.progress_counter;
  di.nodes_left_at_restart = si.nodes_left_at_restart;
  di.counter_first_restart = si.counter_first_restart;
  di.nodelog_total = si.nodelog_total;
  di.incfile_total = si.incfile_total;
  di.inc_shown = si.inc_shown;
  di.inc_shown_best = si.inc_shown_best;
  di.global_lower_bound = si.global_lower_bound;
  di.mipsearch = si.mipsearch;
  di.bc_threads = si.bc_threads;
  di.bc_wait = si.bc_wait;
  di.bc_sync = si.bc_sync;
  di.bc_extra = si.bc_extra;
  dst->root_pending_cuts = src->root_pending_cuts;
  dst->root_active_cuts = src->root_active_cuts;
  dst->root_ninf = src->root_ninf;
  dst->root_suminf = src->root_suminf;
  dst->root_obj = src->root_obj;
  dst->root_obj_shared = src->root_obj_shared;
  dst->root_obj_first = src->root_obj_first;
  dst->max_intviol = src->max_intviol;
  dst->timing.root_iterations = src->timing.root_iterations;
  dst->timing.root_lp_ticks = src->timing.root_lp_ticks;
  dst->timing.root_ticks = src->timing.root_ticks;
  dst->timing.root_seconds = src->timing.root_seconds;
  dst->timing.start_ticks = src->timing.start_ticks;
  dst->timing.start_wall = src->timing.start_wall;
  dst->sub_method = src->sub_method;
  dst->sub_status = src->sub_status;
  if (dst->tracker != nullptr && src->tracker != nullptr) {
    // Unlike the counters, the bound is merged: dst keeps the larger of the two, so with 10 in dst
    // and 12 in src it becomes 12, and the other way round it stays 12.
    const double a = mipzbest_get_bound(dst->tracker), b = mipzbest_get_bound(src->tracker);
    mipzbest_set_own(dst->tracker, a > b ? a : b);
  }
  // The incumbents themselves reach the next pass through the user
  // problem's store (the driver postsolves them there). The log's counters
  // and best values go with the statistics.
  return mipnodelog_copy_progress(env, dst->nodelog, src->nodelog);
}

// Hands the results of fromstate to the search of another problem, or to from's own current search
// when to is null. Returns 1004 when the problem or its MIP data is missing, and 0 when there is
// nothing to carry.
int mipsoln_carrysearch(ZLVENV *env, ZLVLP *from, ZLVLP *to, MipSearchState *fromstate) {
  MipSearchState *target = nullptr;
  if (to == nullptr) {
    if (!ouris_is_problem(from) || from->mipdata == nullptr) return 1004;
    target = from->mipdata->search;
  } else {
    if (!ouris_is_problem(to) || to->mipdata == nullptr) return 1004;
    // A search state is set up when the target problem has none or has one of nonzero kind; an
    // existing state of kind 0 is kept and updated.
    if (to->mipdata->search == nullptr || to->mipdata->search->kind != 0) {
      const int s = mipsoln_setupsearch(env, to, 0, 0, fromstate);
      if (s != 0) return s;
    }
    target = to->mipdata->search;
  }
  // When the target is fromstate itself, the totals below would add the state's own counts to its
  // own history, so nothing is done.
  if (target == nullptr || fromstate == nullptr || target == fromstate) return 0;
  const bool had_incumbent = fromstate->incumbent != nullptr && mipincum_has_solution(fromstate->incumbent) != 0;
  target->root_pending = fromstate->root_pending;
  if (target->tracker != nullptr && fromstate->tracker != nullptr) {
    const double a = mipzbest_get_bound(target->tracker), b = mipzbest_get_bound(fromstate->tracker);
    mipzbest_set_own(target->tracker, a > b ? a : b);
  }
  // The history runs over passes: with 100 nodes from earlier passes and 40 in this one, the
  // target starts with prev_nodes = 140. The values are assigned from fromstate and not added to
  // the target's, so repeating the call with an unchanged fromstate gives the same totals.
  target->info.prev_nodes = fromstate->info.prev_nodes + fromstate->stats.nodes;
  target->info.prev_cuts = fromstate->info.prev_cuts + fromstate->stats.cut_total;
  target->info.prev_iterations = fromstate->info.prev_iterations + fromstate->stats.lp_iterations;
  target->info.counter_first_restart = fromstate->info.counter_first_restart;
  // When both values are zero there is no subproblem result to report, and the target keeps what
  // it had.
  if (fromstate->sub_status != 0 || fromstate->sub_method != 0) {
    target->sub_method = fromstate->sub_method;
    target->sub_status = fromstate->sub_status;
  }
  // The global bound can just rise here; a weaker one from the old search is ignored.
  if (fromstate->info.global_lower_bound > target->info.global_lower_bound)
    target->info.global_lower_bound = fromstate->info.global_lower_bound;
  // When the old search had an incumbent, the solutions posted to it wait
  // in the new one's store.
  if (had_incumbent && target->incumbent != nullptr)
    mipincum_list_append(env, target->incumbent, fromstate->incumbent);
  return 0;
}

// ---- Worker and solution clones ------------------------------------------------


int mipclone_copysolution(ZLVENV *env, ZLVLP *source, ZLVLP *target) {
  if (source == nullptr || target == nullptr) return 1009;
  // Having no simplex solution is not an error: the target is left as it is and 0 is returned.
  // Note the changed argument order in the call below, which takes the target first.
  if (!ouris_has_simplex_solution(source)) return 0;
  return load_copy_solution(env, target, source);
}

// Checks both problems and then copies the solution alone; matrix, bounds and objective are not
// touched, whatever the name suggests.
int mipclone_copy_lpdata(ZLVENV *env, ZLVLP *master, ZLVLP *clone) {
  if (!ouris_is_problem(master) || !ouris_is_problem(clone)) return 1009;
  return mipclone_copysolution(env, master, clone);
}

// Builds a new context for lp and then overlays the state of src. All members declared before
// timer are copied as raw bytes, so that part of MipWorkerContext must hold plain values: an owned
// pointer placed there would end up in two contexts. On an error *out is null and the new context
// has been freed.
int mipclone_copyworkerctx(ZLVENV *env, ZLVLP *lp, const MipWorkerContext *src, MipWorkerContext **out) {
  *out = nullptr;
  if (src == nullptr) return 1004;
  MipWorkerContext *w = nullptr;
  int st = mip_buildworkerctx(env, lp, &w);
  if (st != 0) return st;
  // The parameter snapshot and derived settings, the timer, the node's
  // infeasibility count and sum and the column arrays that carry state;
  // counters, lists and scratch stay as a new context holds them.
  std::memcpy(static_cast<void *>(w), src, offsetof(MipWorkerContext, timer));
  w->timer = src->timer;
  w->node_ninf = src->node_ninf;
  w->node_suminf = src->node_suminf;
  w->node_obj = src->node_obj;
  // The two contexts may have different column counts; just the common leading part is copied, and
  // any further columns keep their fresh values.
  const int32_t n = std::min(w->ncols, src->ncols);
  if (w->x != nullptr && src->x != nullptr && n > 0) std::memcpy(w->x, src->x, sizeof(double) * size_t(n));
  for (int k = 0; k < 2; ++k)
    if (w->colval[k] != nullptr && src->colval[k] != nullptr && n > 0)
      std::memcpy(w->colval[k], src->colval[k], sizeof(double) * size_t(n));
  // Work is counted in 4-byte units: the raw prefix, plus 6 per column, which equals three arrays
  // of doubles. For 100 columns that part is 600.
  uint64_t work = uint64_t(offsetof(MipWorkerContext, timer)) / 4 + 6 * uint64_t(n > 0 ? n : 0);
  // The local bound-change lists: the node's, the second child's (reserved
  // to the source's capacity) and the indicator implications.
  st = mipbdchg_copy(env, &w->bc90, &src->bc90);
  // Room is reserved before the copy, because the list is to keep the source's capacity and not
  // merely enough for its present entries.
  if (st == 0 && src->bc94.capacity > w->bc94.capacity) st = mipbdchg_reserve(env, &w->bc94, src->bc94.capacity);
  if (st == 0) st = mipbdchg_copy(env, &w->bc94, &src->bc94);
  if (st == 0) st = mipbdchg_copy(env, &w->bc98, &src->bc98);
  work += 3 * uint64_t(src->bc90.count + src->bc94.count + src->bc98.count);
  // Charged before the status is tested, so a failed copy costs the same deterministic work as a
  // successful one.
  detmt_charge(env, work);
  if (st != 0) {
    mip_freeworkerctx(env, &w, lp->lpdata->wcols);
    return 1001;
  }
  *out = w;
  return 0;
}

// Replaces d's row store with a copy of src; a null src just removes the old one, and a null d is
// a no-op. The old store is freed first, so src must not be d's own, and after a failure d is left
// without a store.
int mipclone_copyrowstore(ZLVENV *env, MipData *d, const MipRowStore *src) {
  if (d == nullptr) return 0;
  mip_freerowstore(env, &d->rowstore);
  if (src == nullptr) return 0;
  Allocator *a = env->allocator;
  auto *r = static_cast<MipRowStore *>(zlvsys_calloc(a, 1, sizeof(MipRowStore)));
  if (r == nullptr) return 1001;
  r->capacity = src->capacity;
  r->nonzeros = src->nonzeros;
  std::memcpy(r->counters, src->counters, sizeof r->counters);
  r->cols = src->cols;
  // Returns null both for an absent array and for a failed allocation, so success can be judged
  // only by comparing with the source, as is done below.
  auto dup = [&](const int32_t *p, int64_t n) -> int32_t * {
    if (p == nullptr) return nullptr;
    auto *q = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
    if (q != nullptr && n > 0) std::memcpy(q, p, sizeof(int32_t) * size_t(n));
    return q;
  };
  const int64_t cap = src->capacity, cols = src->cols;
  // There is one start more than the capacity, for the end of the last row; the other two row
  // arrays have one entry per row.
  r->rowbeg = dup(src->rowbeg, cap + 1);
  r->row_a = dup(src->row_a, cap);
  r->row_b = dup(src->row_b, cap);
  r->col_a = dup(src->col_a, cols);
  r->col_b = dup(src->col_b, cols);
  int s = 0;
  const bool copied = (src->rowbeg == nullptr || r->rowbeg != nullptr) && (src->row_a == nullptr || r->row_a != nullptr) &&
                      (src->row_b == nullptr || r->row_b != nullptr) && (src->col_a == nullptr || r->col_a != nullptr) &&
                      (src->col_b == nullptr || r->col_b != nullptr);
  // The bound-change list is not copied, the new store begins with a fresh one. If an array copy
  // failed, changes is still null from the calloc, so the single test below handles both kinds of
  // failure.
  if (copied) r->changes = mipbdchg_new(env, &s);
  if (r->changes == nullptr) {
    mip_freerowstore(env, &r);
    return 1001;
  }
  d->rowstore = r;
  return 0;
}

// Makes a worker's problem and its MIP data, both allocated with wenv. The two are returned
// separately: d is not attached to the clone here, that is left to the caller. On an error *md is
// null, but a clone already created stays in *clone for the caller to free.
int mipclone_createworker_from(ZLVENV *menv, ZLVLP *master, const MipWorkerContext *mctx, ZLVENV *wenv,
                               ZLVLP **clone, MipData **md) {
  *md = nullptr;
  if (!ouris_is_problem(master)) return 1009;
  int st = 0;
  *clone = load_clone_problem_for_node(wenv, master, 0, &st);
  if (*clone == nullptr || st != 0) return st != 0 ? st : 1001;
  ZLVLP *c = *clone;
  // The clone becomes its own owner, so it does not refer to the master through this field.
  c->owner = c;
  // A worker's solutions map back through the problem its master was
  // presolved from.
  if (master->self2 != nullptr && master->self2 != master) c->self2 = master->self2;
  c->probtype = master->probtype;
  MipData *d = nullptr;
  st = mip_newmipdata(wenv, &d, master->mipdata != nullptr ? master->mipdata->team_level : 0);
  if (st != 0) return st;
  // Without a master context the worker's is made from the worker
  // environment's parameters.
  if (mctx != nullptr)
    st = mipclone_copyworkerctx(wenv, c, mctx, &d->worker);
  else
    st = mip_buildworkerctx(wenv, c, &d->worker);
  if (st == 0 && master->mipdata != nullptr) st = mipclone_copyrowstore(wenv, d, master->mipdata->rowstore);
  (void)menv;
  if (st != 0) {
    // mip_freemipdata takes a problem and frees the data attached to it, so d is attached for the
    // length of the call and the clone's previous pointer is put back afterwards.
    MipData *held = c->mipdata;
    c->mipdata = d;
    mip_freemipdata(wenv, c);
    c->mipdata = held;
    return st;
  }
  *md = d;
  return 0;
}

// The same with the context of the master's own worker as model. Without one, mctx is null and the
// context is built from wenv's parameters. The two unnamed parameters are ignored.
int mipclone_createworker(ZLVENV *menv, ZLVLP *master, ZLVENV *wenv, ZLVLP **clone, MipData **md, int32_t,
                          int) {
  const MipWorkerContext *mctx =
      ouris_is_problem(master) && master->mipdata != nullptr ? master->mipdata->worker : nullptr;
  return mipclone_createworker_from(menv, master, mctx, wenv, clone, md);
}

// Frees a worker's MIP data and sets no condition on the cloned problem, which the caller frees
// separately. count is passed on to mip_freeworkerctx, which gets the column count wcols elsewhere
// in this code. Null arguments are accepted.
void mipclone_freeworker(ZLVENV *env, MipData **md, int32_t count) {
  if (md == nullptr || *md == nullptr) return;
  MipData *d = *md;
  mip_freeworkerctx(env, &d->worker, count);
  mip_freerowstore(env, &d->rowstore);
  // A borrowed symmetry record hands its reference back to the parent.
  mipdata_release_symmetry(env, d);
  // The mutex is destroyed just when the record uses its own; one borrowed from a parent may still
  // be in use there. This must come after the release above, which may need the lock.
  if (d->symmetry.mutex_in_use == &d->symmetry.mutex) {
    pthread_mutex_destroy(&d->symmetry.mutex);
    d->symmetry.mutex_in_use = nullptr;
  }
  zlvsys_free(env->allocator, md);
}

namespace {

// The source's scale factors into the clone (the clone's capacities, 1.0
// past the source's), current when the source works scaled: the copied
// data are the source's stored, scaled values, so the clone reads its
// solution back through the same factors.
int copy_scale_factors(ZLVENV *env, ZLVLP *to, const ZLVLP *from) {
  LpData *d = to->lpdata;
  const LpData *s = from->lpdata;
  Allocator *a = env->allocator;
  // The active pointers are cleared before the arrays are freed, because they may point into them.
  // Without factors in the source, the clone ends up with none, even when a reused clone had some.
  d->act_rowscale = d->act_colscale = nullptr;
  zlvsys_free(a, &d->rowscale);
  zlvsys_free(a, &d->colscale);
  d->scale_mode = s->scale_mode;
  if (!load_has_scale_factors(from)) return 0;
  return load_copy_scale_factors(env, to, from, ouris_is_scaled(from) != 0);
}

}  // namespace

// Copies src into *clone and solves the copy. *clone may be null or hold an earlier clone, which
// is then refreshed in place; after an error it has been freed in either case, so the caller must
// not go on using the old pointer.
int mipclone_solclone(ZLVENV *env, ZLVLP *src, ZLVLP **clone) {
  // Every error leaves the caller without a clone, a refreshed one too.
  auto fail = [&](int st) {
    if (*clone != nullptr) load_freeprob(env, clone);
    return st;
  };
  if (!ouris_is_problem(src) || src->lpdata == nullptr) return fail(1009);
  const bool qc = ouris_has_qconstraints(src) != 0;
  // A node LP's continuous companion is cloned beside it ("nodeqcpclone",
  // the clone's companion).
  ZLVLP *sq = src->nodeqcp != nullptr && src->nodeqcp->lpdata != nullptr ? src->nodeqcp : nullptr;
  // Pending changes are brought into the stored data first, since the copies below read the lpdata
  // arrays directly.
  int st = cache_sync_lp(env, src);
  if (st == 0 && sq != nullptr) st = cache_sync_lp(env, sq);
  if (st != 0) return fail(st);
  if (*clone == nullptr) {
    *clone = load_createprob(env, &st, "solclone");
    if (*clone == nullptr) return st != 0 ? st : 1001;
  }
  ZLVLP *c = *clone;
  // A refreshed clone may still have a companion from an earlier source; it is removed when src
  // has none now.
  if (sq == nullptr) {
    load_free_nodeqcp(env, c);
  } else if (c->nodeqcp == nullptr) {
    c->nodeqcp = load_createprob(env, &st, "nodeqcpclone");
    if (c->nodeqcp == nullptr) {
      load_freeprob(env, clone);
      return st != 0 ? st : 1001;
    }
  }
  ZLVLP *cq = c->nodeqcp;
  const LpData *d = src->lpdata;
  {
    // The object lives just for this block, so both copies run under the exact-copy parameters and
    // the later steps, the solve included, run under the caller's.
    ExactCopyParams exact(env, true);
    auto copy = [&](ZLVLP *to, const LpData *e) {
      return uchange_copylp(env, to, e->cols, e->rows, e->objsen, e->obj, e->rhs, e->sense, e->matbeg, e->matcnt,
                            e->matind, e->matval, e->lb, e->ub, e->rngval, nullptr, nullptr);
    };
    st = copy(c, d);
    if (st == 0 && sq != nullptr) st = copy(cq, sq->lpdata);
  }
  // The linear part has to be in place before quadratic terms and rows are attached to its
  // columns. Each step runs only while st is 0, so the first error falls through to the single
  // cleanup at the end.
  if (st == 0) st = qpload_cloneq(env, c, src);
  // Quadratic rows go with the clone, which the barrier solves.
  if (st == 0 && qc) st = socpload_cloneqconstrs(env, c, src, 0);
  if (st == 0 && sq != nullptr) {
    st = qpload_cloneq(env, cq, sq);
    if (st == 0) st = socpload_cloneqconstrs(env, cq, sq, 0);
    if (st == 0) {
      // The objective offset is not among the arguments of the copy call, so it is carried over by
      // hand, here and for the main clone below.
      cq->lpdata->objoffset = sq->lpdata->objoffset;
      cq->probtype = ZLV_PROB_NODEQCP;
    }
  }
  if (st == 0) st = copy_scale_factors(env, c, src);
  if (st == 0 && sq != nullptr) st = copy_scale_factors(env, cq, sq);
  // Basis and solution are starting points for the dual simplex run and are left out when
  // quadratic rows send the clone to the barrier.
  if (st == 0 && !qc && ouris_has_basis(src)) st = oddutil_transfer_basis(env, src, c);
  if (st == 0 && !qc) st = mipclone_copysolution(env, src, c);
  if (st == 0 && c->lpdata != nullptr) c->lpdata->objoffset = d->objoffset;
  if (st == 0) {
    // The parameter is zero for the solve alone and is put back whether or not the solve
    // succeeded.
    const int32_t s1017 = zlvparams_int_or(env, 1017, 0);
    zlvparams_set_int(env, 1017, 0);
    if (qc) {
      st = hybopt_baropt(env, c, nullptr, 0);
      // A negative barrier status is turned positive, so that callers see one sign of error code.
      if (st < 0) st = -st;
    } else {
      st = stubs_run_dual(env, c, nullptr);
    }
    zlvparams_set_int(env, 1017, s1017);
  }
  if (st != 0) load_freeprob(env, clone);
  return st;
}

// Leaves in *copy a clone of source that has been solved again from source's basis and solution.
// Any earlier *copy is freed before source is even checked, so it must not be source itself, and
// after an error *copy is null.
int mipclone_solve_copy(ZLVENV *env, ZLVLP *source, ZLVLP **copy) {
  if (copy == nullptr) return 1004;
  if (*copy != nullptr) load_freeprob(env, copy);
  if (!ouris_is_problem(source) || source->lpdata == nullptr) return 1009;
  int st = 0;
  ZLVLP *c = load_clone_problem_for_node(env, source, 0, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  // A throwing work array of the basis transfer or the re-solve ends with
  // 1001 here, so that the copy is freed and the parameters come back.
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  const int32_t s1017 = zlvparams_int_or(env, 1017, 0);
  bool set = false;
  try {
    if (ouris_has_basis_record(source)) st = oddutil_transfer_basis(env, source, c);
    if (st == 0) st = load_copy_solution(env, c, source);
    if (st == 0) {
      // Raised before the first parameter is changed, so that an exception from any of the next
      // three calls still leads to both parameters being restored.
      set = true;
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
      zlvparams_set_int(env, 1017, 0);
      st = stubs_run_dual(env, c, nullptr);
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (set) {
    zlvparams_set_int(env, 1017, s1017);
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
  }
  if (st != 0) {
    load_freeprob(env, &c);
    return st;
  }
  *copy = c;
  return 0;
}

// Deep copy of the SOS sets. An absent or empty input is success with *out null, so callers must
// test the pointer as well as the status.
int mipclone_copysos(ZLVENV *env, const SosData *s, SosData **out) {
  *out = nullptr;
  if (s == nullptr || s->count <= 0) return 0;
  Allocator *a = env->allocator;
  auto *r = static_cast<SosData *>(zlvsys_calloc(a, 1, sizeof(SosData)));
  if (r == nullptr) return 1001;
  // The last start gives the total number of members: with starts 0, 3, 5 there are two sets and 5
  // members.
  const int64_t nz = s->begins[s->count];
  r->count = s->count;
  r->types = static_cast<char *>(zlvsys_malloc(a, size_t(s->count)));
  r->begins = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * size_t(s->count + 1)));
  r->members = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nz > 0 ? nz : 1)));
  r->weights = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(nz > 0 ? nz : 1)));
  bool ok = r->types != nullptr && r->begins != nullptr && r->members != nullptr && r->weights != nullptr;
  if (ok) {
    std::memcpy(r->types, s->types, size_t(s->count));
    std::memcpy(r->begins, s->begins, sizeof(int64_t) * size_t(s->count + 1));
    std::memcpy(r->members, s->members, sizeof(int32_t) * size_t(nz));
    // Without weights, members are numbered from 1 within each set: for starts 0, 3, 5 the weights
    // become 1, 2, 3 and 1, 2. The copy thus always has a weights array, even where the source has
    // none.
    for (int32_t k = 0; k < s->count; ++k)
      for (int64_t i = s->begins[k]; i < s->begins[k + 1]; ++i)
        r->weights[i] = s->weights != nullptr ? s->weights[i] : double(i - s->begins[k] + 1);
    if (s->names != nullptr) {
      int st = 0;
      r->names = nameset_copy(a, s->names, s->count, &st);
      // A null result is the sign of failure here; the status in st is not looked at.
      ok = r->names != nullptr;
    }
  }
  // The record came from calloc, so members that were not reached are null, and this one path can
  // clean up after a failure at any stage.
  if (!ok) {
    nameset_free(a, &r->names);
    zlvsys_free(a, &r->types);
    zlvsys_free(a, &r->begins);
    zlvsys_free(a, &r->members);
    zlvsys_free(a, &r->weights);
    zlvsys_free(a, &r);
    return 1001;
  }
  *out = r;
  return 0;
}
