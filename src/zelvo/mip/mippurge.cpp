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
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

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
    const bool basis = use_basis != 0 && ouris_has_basis(node) != 0;
    cand = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(span)));
    int32_t *rstat = nullptr;
    double *slack = nullptr;
    if (cand == nullptr) st = 1001;
    if (st == 0 && basis) {
      rstat = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m)));
      st = rstat == nullptr ? 1001 : query_getbase(env, node, nullptr, rstat);
    } else if (st == 0) {
      slack = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(span)));
      st = slack == nullptr ? 1001 : solution_getslack(env, node, slack, start, m - 1);
    }
    for (int32_t r = start; st == 0 && r < m; ++r) {
      const bool out = basis ? rstat[r] == 1 : slack[r - start] > 1e-5;
      if (!out) continue;
      const int32_t pos = r - offset;
      CutRecord *rec = nullptr;
      if (pos < 0 || pos >= active->count || mipcpool_activegetcut(active, pos, &rec) != 0 || rec == nullptr) continue;
      if (rec->type == 15 || (!basis && rec->type == 29)) continue;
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
    for (int32_t k = 0; st == 0 && k < ncand; ++k) {
      CutRecord *rec = nullptr;
      st = mipcpool_activegetcut(active, cand[k], &rec);
      if (st != 0 || rec == nullptr) break;
      mipcpool_addtypecount(owner, rec->type, -1, past_root);
      if (keep && rec->type != 8 && rec->type != 19 && rec->type != 20) kept[nkept++] = rec;
    }
    CutList *purged = state->cutlists[0];
    if (st == 0 && keep && purged != nullptr && nkept > 0) st = mipcpool_addcutarray(env, purged, nkept, kept);
    zlvsys_free(a, &kept);
    if (st == 0) st = mipcpool_listdeletesorted(active, ncand, cand);
    if (st == 0 && owner != pool && mipcpool_snapshot(pool) != nullptr)
      st = mipcpool_snapshotfill(env, pool, active, cand[0]);
    if (st == 0) {
      const char *ctype = node->lpdata->ctype;
      if (pair->nodelink != nullptr && pair->nodelink->ctype != nullptr) ctype = pair->nodelink->ctype;
      st = mipslvlp_solvenodelp(env, state, node, pair, runctx, ctype, w->node_alg, trouble, nullptr, nullptr,
                                &w->node_obj, w->x);
    }
  }
  zlvsys_free(a, &cand);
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

int mippurge_purgecutsfrom(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                           int32_t model_rows, NodeLpOutcome *trouble, int32_t start, int use_basis, int keep) {
  if (pair == nullptr || pair->worker == nullptr) return 1004;
  return purge_core(env, state, node, pair, runctx, trouble, start,
                    model_rows + local_rows(pair->worker), use_basis, keep);
}
