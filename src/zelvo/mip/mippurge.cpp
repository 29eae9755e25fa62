/*
 * Takes cut rows that no longer bind out of a node LP and out of the lists that mirror its rows.
 * Those lists are positional: model rows come first, then local cuts, local implications and pool
 * cuts, so a row number less the right offset is a list position. Candidates are therefore found
 * first, the LP rows are deleted next, and the lists are then shortened at the same old positions.
 * The two cut purges share one routine that re-solves the node after a deletion; the row purge
 * also handles local rows and does not solve.
 */
#include "zelvo/mip/mippurge.h"

#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Row offset + k stands for active-list entry k, and rows before start are not examined. With no
// candidate the LP stays as it is and is not solved again. For example, with start and offset 10
// and 15 rows, basic rows 11 and 13 give the candidates 1 and 3.
int purge_core(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
               NodeLpOutcome *trouble, int32_t start, int32_t offset, int use_basis, int keep) {
  if (env == nullptr || state == nullptr || node == nullptr || node->lpdata == nullptr || pair == nullptr ||
      pair->worker == nullptr)
    return 1004;
  MipWorkerContext *w = pair->worker;
  CutPool *pool = state->cutpool1;
  // A worker's pool without lists of its own works on its parent's.
  CutPool *owner = pool != nullptr && pool->active == nullptr && pool->parent != nullptr ? pool->parent : pool;
  CutIndexList *active = owner != nullptr ? owner->active : nullptr;
  const int32_t m = node->lpdata->rows;
  if (start < 0) start = 0;
  Allocator *a = env->allocator;
  int st = 0;
  const int32_t span = m - start;
  int32_t *cand = nullptr;
  int32_t ncand = 0;
  if (span > 0 && active != nullptr) {
    // Without a basis in the node the slack test is used, even if the caller asked for the basis
    // test.
    const bool basis = use_basis != 0 && ouris_has_basis(node) != 0;
    cand = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(span)));
    int32_t *rstat = nullptr;
    double *slack = nullptr;
    if (cand == nullptr) st = 1001;
    if (st == 0 && basis) {
      rstat = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m)));
      st = rstat == nullptr ? 1001 : query_getbase(env, node, nullptr, rstat);
    } else if (st == 0) {
      // Slacks are fetched from start on and so are indexed by r - start, while rstat covers the
      // whole LP and is indexed by r.
      slack = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(span)));
      st = slack == nullptr ? 1001 : solution_getslack(env, node, slack, start, m - 1);
    }
    for (int32_t r = start; st == 0 && r < m; ++r) {
      const bool out = basis ? rstat[r] == 1 : slack[r - start] > 1e-5;
      if (!out) continue;
      // A row whose position falls outside the active list, such as a local row below offset, is
      // no pool cut and stays in the LP.
      const int32_t pos = r - offset;
      CutRecord *rec = nullptr;
      if (pos < 0 || pos >= active->count || mipcpool_activegetcut(active, pos, &rec) != 0 || rec == nullptr) continue;
      if (rec->type == 15 || (!basis && rec->type == 29)) continue;
      // Rows are scanned upwards, so cand is ascending: the sorted deletion relies on that, and
      // cand[0] is the first position that changes.
      cand[ncand++] = pos;
    }
    zlvsys_free(a, &rstat);
    zlvsys_free(a, &slack);
    if (DetClock *c = detmt_env_clock(env); c != nullptr) detclock_charge(c, uint64_t(span));
  }
  if (st == 0 && ncand > 0) {
    if (ncand == 1) {
      st = uchange_delrows(env, node, cand[0] + offset, cand[0] + offset);
    } else {
      // One flag per LP row, numbered as before the deletion; a row flagged 1 goes.
      int32_t *flags = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m), sizeof(int32_t)));
      if (flags == nullptr) st = 1001;
      for (int32_t k = 0; st == 0 && k < ncand; ++k) flags[cand[k] + offset] = 1;
      if (st == 0) st = uchange_delsetrows(env, node, flags);
      zlvsys_free(a, &flags);
    }
    CutRecord **kept = nullptr;
    int32_t nkept = 0;
    if (st == 0) {
      kept = static_cast<CutRecord **>(zlvsys_malloc(a, sizeof(CutRecord *) * size_t(ncand)));
      if (kept == nullptr) st = 1001;
    }
    const int past_root = w->nodes_processed > 0 ? 1 : 0;
    // The records are read while the positions in cand still fit the active list; the deletion
    // further down shifts them.
    for (int32_t k = 0; st == 0 && k < ncand; ++k) {
      CutRecord *rec = nullptr;
      st = mipcpool_activegetcut(active, cand[k], &rec);
      if (st != 0 || rec == nullptr) break;
      mipcpool_addtypecount(owner, rec->type, -1, past_root);
      // Types 8, 19 and 20 leave the LP and the active list like the others but are not put into
      // the purged-cut list, even with keep set.
      if (keep && rec->type != 8 && rec->type != 19 && rec->type != 20) kept[nkept++] = rec;
    }
    CutList *purged = state->cutlists[0];
    if (st == 0 && keep && purged != nullptr && nkept > 0) st = mipcpool_addcutarray(env, purged, nkept, kept);
    zlvsys_free(a, &kept);
    if (st == 0) st = mipcpool_listdeletesorted(active, ncand, cand);
    // The worker's own snapshot has to follow the parent's shortened list. Entries before cand[0]
    // did not move, so the refill starts there.
    if (st == 0 && owner != pool && mipcpool_snapshot(pool) != nullptr)
      st = mipcpool_snapshotfill(env, pool, active, cand[0]);
    if (st == 0) {
      const char *ctype = node->lpdata->ctype;
      // Column types named by the node link take precedence over the LP's own in the re-solve.
      if (pair->nodelink != nullptr && pair->nodelink->ctype != nullptr) ctype = pair->nodelink->ctype;
      st = mipslvlp_solvenodelp(env, state, node, pair, runctx, ctype, w->node_alg, trouble, nullptr, nullptr,
                                &w->node_obj, w->x);
    }
  }
  zlvsys_free(a, &cand);
  // The read position goes to the end of the active list on failure and without candidates too,
  // not just after a deletion.
  w->cut_readpos = mipcpool_activelen(active);
  return st;
}

int32_t local_rows(const MipWorkerContext *w) {
  const auto *cuts = static_cast<const LocalCutList *>(w->localcuts91);
  const auto *impl = static_cast<const LocalImplicationList *>(w->localimpl92);
  return miplclst_count(cuts) + miplimp_count(impl);
}

}  // namespace

int mippurge_purgecuts(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                       int32_t model_rows, NodeLpOutcome *trouble, int use_basis) {
  return purge_core(env, state, node, pair, runctx, trouble, model_rows, model_rows, use_basis, 1);
}

// With 100 model rows, 3 local cuts and 2 local implications the offset is 105, so row 107 is
// active-list entry 2.
int mippurge_purgecutsfrom(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                           int32_t model_rows, NodeLpOutcome *trouble, int32_t start, int use_basis, int keep) {
  if (pair == nullptr || pair->worker == nullptr) return 1004;
  return purge_core(env, state, node, pair, runctx, trouble, start,
                    model_rows + local_rows(pair->worker), use_basis, keep);
}

// Row numbers in this routine are those before the deletion unless they come out of map. A start
// equal to the row count is no error and leaves nothing to do; one outside the rows gives 1200.
int mippurge_purgerows(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipWorkerContext *w, int32_t model_rows,
                       int32_t start, int keep, int slot_mode, int32_t slot) {
  if (env == nullptr || state == nullptr || node == nullptr || node->lpdata == nullptr || w == nullptr) return 1004;
  int st = cache_sync_lp(env, node);
  if (st != 0) return st;
  const int32_t m = node->lpdata->rows;
  if (start == m) return 0;
  if (start < 0 || start > m) return 1200;
  Allocator *a = env->allocator;
  // Zeroed, so that the rows before start, which the tests below skip, are marked as staying.
  int32_t *map = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  if (map == nullptr) return 1001;
  // Candidate rows: basic rows when the LP has a basis, else rows whose
  // slack exceeds 1e-5.
  if (ouris_has_basis(node)) {
    int32_t *rstat = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m)));
    st = rstat == nullptr ? 1001 : query_getbase(env, node, nullptr, rstat);
    for (int32_t r = start; st == 0 && r < m; ++r) map[r] = rstat[r] == 1 ? 1 : 0;
    zlvsys_free(a, &rstat);
  } else {
    double *slack = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(m - start)));
    st = slack == nullptr ? 1001 : solution_getslack(env, node, slack, start, m - 1);
    for (int32_t r = start; st == 0 && r < m; ++r) map[r] = slack[r - start] > 1e-5 ? 1 : 0;
    zlvsys_free(a, &slack);
  }
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  auto *impl = static_cast<LocalImplicationList *>(w->localimpl92);
  // Counted before the lists shrink, because the pool positions below are worked out from old row
  // numbers.
  const int32_t nlocal = miplclst_count(local) + miplimp_count(impl);
  int32_t pending_p = 0;
  CutList *slotlist = nullptr;
  if (slot_mode) {
    slotlist = mipcpool_cutlist(state->cutpool1, slot);
    pending_p = mipcpool_liverows(slotlist);
  }
  // The call turns map from delete flags into a renumbering: the code below reads a negative entry
  // as a deleted row and another value as the row's new number. If row 10 goes, a local cut in row
  // 12 is then found in row 11.
  if (st == 0) st = uchange_delsetrows(env, node, map);
  // Marks a deleted row that belonged to a local list, so that the pool loop, which looks for -1,
  // does not take it for a pool cut.
  constexpr int32_t kHandled = 2147483647;
  if (st == 0 && local != nullptr) {
    // Backwards, so that removing entry k shifts just entries already dealt with. The row array is
    // closed up by hand to stay parallel to the cuts.
    for (int32_t k = local->cuts.count - 1; st == 0 && k >= 0; --k) {
      const int32_t r = local->rows[k];
      if (r >= 0 && r < m && map[r] < 0) {
        st = mipcpool_listdelete(&local->cuts, k);
        for (int32_t i = k; i < local->cuts.count; ++i) local->rows[i] = local->rows[i + 1];
        map[r] = kHandled;
      } else if (r >= 0 && r < m) {
        local->rows[k] = map[r];
      }
    }
  }
  if (st == 0 && impl != nullptr && impl->rows != nullptr) {
    int32_t out = 0;
    for (int32_t i = 0; i < impl->count; ++i) {
      const int32_t r = impl->rows[i];
      if (r >= 0 && r < m && map[r] < 0) {
        map[r] = kHandled;
        continue;
      }
      // Survivors move down in order within the three parallel arrays, which must stay aligned.
      impl->positions[out] = impl->positions[i];
      impl->values[out] = impl->values[i];
      impl->rows[out] = r >= 0 && r < m ? map[r] : r;
      ++out;
    }
    impl->count = out;
  }
  // The deleted rows that were pool cuts.
  int32_t *pos = nullptr;
  int32_t npos = 0;
  CutRecord **kept = nullptr;
  int32_t nkept = 0;
  if (st == 0) {
    pos = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m - start + 1)));
    kept = static_cast<CutRecord **>(zlvsys_malloc(a, sizeof(CutRecord *) * size_t(m - start + 1)));
    if (pos == nullptr || kept == nullptr) st = 1001;
  }
  CutPool *pool = state->cutpool1;
  CutPool *owner = pool != nullptr && pool->active == nullptr && pool->parent != nullptr ? pool->parent : pool;
  CutIndexList *active = owner != nullptr ? owner->active : nullptr;
  for (int32_t r = start; st == 0 && r < m; ++r) {
    if (map[r] != -1) continue;
    if (!slot_mode) {
      const int32_t p = r - model_rows - nlocal;
      CutRecord *rec = nullptr;
      if (active == nullptr || p < 0 || p >= active->count || mipcpool_activegetcut(active, p, &rec) != 0 ||
          rec == nullptr)
        continue;
      pos[npos++] = p;
      mipcpool_addtypecount(owner, rec->type, -1, w->nodes_processed > 0 ? 1 : 0);
      if (keep) kept[nkept++] = rec;
    } else {
      // The pending cuts fill the last pending_p rows of the old LP. With 50 rows and 4 pending
      // cuts, row 47 is entry 1 of the slot's list.
      const int32_t p = r - (m - pending_p);
      if (p < 0 || slotlist == nullptr || p >= slotlist->count) continue;
      pos[npos++] = p;
      CutRecord *rec = nullptr;
      if (keep && mipcpool_getcut(slotlist, p, &rec) == 0 && rec != nullptr) kept[nkept++] = rec;
    }
  }
  // The purged-cut list receives the records before their entries are deleted from the source
  // list.
  if (st == 0 && keep && nkept > 0 && state->cutlists[0] != nullptr)
    st = mipcpool_addcutarray(env, state->cutlists[0], nkept, kept);
  if (st == 0 && npos > 0) {
    if (!slot_mode) {
      st = mipcpool_listdeletesorted(active, npos, pos);
      w->cut_readpos = mipcpool_activelen(active);
    } else {
      st = mipcpool_deleteat(env, slotlist, npos, pos);
    }
  } else if (st == 0 && !slot_mode) {
    w->cut_readpos = mipcpool_activelen(active);
  }
  // The rows examined and the cuts and local rows handled.
  if (DetClock *c = detmt_env_clock(env); c != nullptr) detclock_charge(c, uint64_t(m - start) + uint64_t(npos) + uint64_t(nlocal));
  zlvsys_free(a, &pos);
  zlvsys_free(a, &kept);
  zlvsys_free(a, &map);
  return st;
}
