// Node cut loop: cut rounds at a branch-and-bound node other than the root.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/simparam.h"

namespace {

constexpr uint32_t bit(int k) { return uint32_t(1) << k; }

// Drops the product cuts (boolean-quadric and RLT local cuts) whose rows
// are basic in the node LP: rows out of the LP, entries out of the local
// cut list, the local rows renumbered, and the LP solved and evaluated
// again. *dropped is the number of rows removed.
int drop_basic_product_cuts(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair,
                            void *runctx, const char *ctype, const SosData *sos, int32_t *outcome,
                            double *nodeobj, int64_t *iterations, int32_t *dropped) {
  *dropped = 0;
  MipWorkerContext *w = pair->worker;
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  if (miplclst_count(local) == 0 || local->rows == nullptr) return 0;
  int st = cache_sync_lp(env, node);
  if (st != 0) return st;
  const int32_t m = node->lpdata->rows;
  std::vector<int32_t> rstat(size_t(m > 0 ? m : 1));
  st = query_getbase(env, node, nullptr, rstat.data());
  if (st != 0) return st;
  std::vector<int32_t> delmap(size_t(m > 0 ? m : 1), 0), entries;
  for (int32_t k = 0; k < local->cuts.count; ++k) {
    const int32_t r = local->rows[k];
    if (r < 0 || r >= m || rstat[size_t(r)] != 1) continue;
    const CutRecord *c = mipcpool_poolrow(env, state->cutpool2, &local->cuts, local->cuts.positions[k]);
    if (c == nullptr || (c->type != 19 && c->type != 20)) continue;
    delmap[size_t(r)] = 1;
    entries.push_back(k);
  }
  detmt_charge(env, uint64_t(local->cuts.count) + uint64_t(m));
  if (entries.empty()) return 0;
  // The row of each entry left, in order, before the list is compacted.
  std::vector<int32_t> keep_rows;
  keep_rows.reserve(size_t(local->cuts.count) - entries.size());
  for (int32_t k = 0, e = 0; k < local->cuts.count; ++k) {
    if (e < int32_t(entries.size()) && entries[size_t(e)] == k) {
      ++e;
      continue;
    }
    keep_rows.push_back(local->rows[k]);
  }
  st = mipcpool_indexlist_remove(&local->cuts, int32_t(entries.size()), entries.data(), detmt_env_clock(env));
  if (st != 0) return st;
  std::copy(keep_rows.begin(), keep_rows.end(), local->rows);
  st = mipbb_delrows_remap(env, node, w, delmap.data(), detmt_env_clock(env));
  if (st != 0) return st;
  *dropped = int32_t(entries.size());
  int64_t its = 0, ticks = 0;
  st = mipslvlp_solvenodelp(env, state, node, pair, runctx, ctype, w->node_alg, nullptr, &its, &ticks, nodeobj, w->x);
  if (iterations != nullptr) *iterations += its;
  state->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
  if (st != 0) return st;
  w->node_obj = *nodeobj;
  return mipbb_evalnodelp(env, state, node, w, runctx, 1, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                          outcome);
}

// Solves the node LP again and evaluates it against the locked cutoff.
int resolve_and_evaluate(ZLVENV *env, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                         const char *ctype, const SosData *sos, NodeLpOutcome *trouble, int64_t *iterations,
                         double *nodeobj, int32_t *outcome, int64_t *its_out) {
  MipWorkerContext *w = pair->worker;
  int64_t its = 0, ticks = 0;
  int st = mipslvlp_solvenodelp(env, state, node, pair, runctx, ctype, w->node_alg, trouble, &its, &ticks, nodeobj,
                                w->x);
  if (iterations != nullptr) *iterations += its;
  if (its_out != nullptr) *its_out = its;
  // The re-solve's ticks join the search's LP tick total, rounded up as
  // every node LP solve's.
  state->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
  if (st != 0) return st;
  w->node_obj = *nodeobj;
  return mipbb_evalnodelp(env, state, node, w, runctx, 1, mipbb_cutoff_locked(env, state), ctype, sos, nullptr,
                          outcome);
}

// The round's local implied bounds into the node LP. The pending list is
// compared with the implications the LP holds in compare mode: an entry the
// round found again keeps its row unless the new bound is clearly stronger,
// which replaces it, and rows of earlier rounds the point now satisfies
// stay (in plain mode every such row would go, and the next round would
// find it again). New rows are added and the LP solved and evaluated; the
// replaced rows are relaxed first when one of them is not basic, then
// deleted, each step followed by a solve and an evaluation. A failure once
// rows changed (1001 or a status that is no error code) puts the rows, the
// list and the basis back and answers 0 with *found cleared.
int localimpl_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                    const char *ctype, const SosData *sos, NodeLpOutcome *trouble, int64_t *iterations,
                    double *nodeobj, int32_t *outcome, int32_t *found) {
  MipWorkerContext *w = pair->worker;
  auto *pending = static_cast<PendingImplicationList *>(w->pending_impl);
  if (miplimp_pending_count(pending) == 0) return 0;
  // The target list: each position once, as first found.
  std::vector<int64_t> tpos;
  std::vector<double> tval;
  {
    std::unordered_set<int64_t> seen;
    for (int32_t k = 0; k < pending->count; ++k)
      if (seen.insert(pending->positions[k]).second) {
        tpos.push_back(pending->positions[k]);
        tval.push_back(pending->values[k]);
      }
  }
  const int32_t nt = int32_t(tpos.size());
  std::vector<int32_t> trows(size_t(nt), -1);
  LocalImplicationList target{nt, nt, tpos.data(), tval.data(), trows.data()};
  auto *&cur = reinterpret_cast<LocalImplicationList *&>(w->localimpl92);
  LocalImplicationList *saved = nullptr;
  int st = cache_sync_lp(env, node);
  if (st == 0 && cur != nullptr) {
    st = miplimp_new(env, &saved);
    if (st == 0) st = miplimp_copy(env, saved, cur);
  }
  const int32_t m0 = node->lpdata->rows, n = node->lpdata->cols;
  std::vector<int32_t> cstat, rstat;
  bool have_basis = false;
  if (st == 0 && ouris_has_basis(node)) {
    cstat.resize(size_t(n > 0 ? n : 1));
    rstat.resize(size_t(m0 > 0 ? m0 : 1));
    have_basis = query_getbase(env, node, cstat.data(), rstat.data()) == 0;
  }
  std::vector<int32_t> add(size_t(nt > 0 ? nt : 1)), marks(size_t(m0 > 0 ? m0 : 1), 0);
  int32_t nadd = 0, nremoved = 0;
  if (st == 0) st = miplimp_reconcile(env, state, w, &target, &nadd, add.data(), &nremoved, marks.data(), m0, nullptr, 1);
  if (st != 0) {
    // Nothing changed in the LP yet.
    if (saved != nullptr && cur != nullptr) miplimp_copy(env, cur, saved);
    miplimp_free(env, &saved);
    miplimp_pending_clear(pending);
    return st;
  }
  bool changed = false, deleted = false;
  if (nadd > 0) {
    PendingImplicationList view{target.count, target.capacity, target.positions, target.values};
    changed = true;
    st = miplimp_addrows_local(env, lp, state, node, w, &view, nadd, add.data());
    if (st == 0) st = cache_sync_lp(env, node);
    if (st == 0)
      st = resolve_and_evaluate(env, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj, outcome,
                                nullptr);
  }
  if (st == 0 && nremoved > 0) {
    const bool may_delete = ouris_has_basis(node) &&
                            (*outcome == kEvalIntegral || *outcome == kEvalBranch ||
                             (*outcome == kEvalCutoff && simparam::int_or<2114>(env, 0) != 0));
    if (may_delete) {
      const int32_t m = node->lpdata->rows;
      std::vector<int32_t> rs(size_t(m > 0 ? m : 1));
      st = query_getbase(env, node, nullptr, rs.data());
      std::vector<int32_t> idx;
      bool nonbasic = false;
      for (int32_t r = 0; st == 0 && r < m0; ++r)
        if (marks[size_t(r)] != 0) {
          idx.push_back(r);
          if (rs[size_t(r)] != 1) nonbasic = true;
        }
      if (st == 0 && nonbasic) {
        const double raise = std::max(100.0 * simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6), 10000.0);
        std::vector<double> rhs(idx.size());
        for (size_t k = 0; k < idx.size(); ++k) rhs[k] = node->lpdata->rhs[idx[k]] + raise;
        changed = true;
        st = uchange_chgrhs(env, node, int32_t(idx.size()), idx.data(), rhs.data());
        if (st == 0) st = cache_sync_lp(env, node);
        if (st == 0)
          st = resolve_and_evaluate(env, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj,
                                    outcome, nullptr);
      }
      if (st == 0) {
        marks.resize(size_t(m > 0 ? m : 1), 0);
        changed = deleted = true;
        st = mipbb_delrows_remap(env, node, w, marks.data(), detmt_env_clock(env));
        if (st == 0)
          st = resolve_and_evaluate(env, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj,
                                    outcome, nullptr);
      }
    } else if (saved != nullptr) {
      // The replaced rows stay in the LP, and so in the list: rows the list
      // does not name would outlive the node and cut off other subtrees.
      int32_t k = 0;
      for (int32_t i = 0; i < saved->count; ++i)
        if (saved->rows[i] >= 0 && saved->rows[i] < m0 && marks[size_t(saved->rows[i])] != 0) ++k;
      st = miplimp_reserve_all(env, cur, cur->count + k);
      for (int32_t i = 0; st == 0 && i < saved->count; ++i) {
        const int32_t r = saved->rows[i];
        if (r < 0 || r >= m0 || marks[size_t(r)] == 0) continue;
        cur->positions[cur->count] = saved->positions[i];
        cur->values[cur->count] = saved->values[i];
        cur->rows[cur->count] = r;
        ++cur->count;
      }
    }
  }
  if (st != 0 && changed && (st == 1001 || !ouris_is_error_code(st))) {
    st = 0;
    *found = 0;
    if (!deleted) {
      int s2 = cache_sync_lp(env, node);
      if (s2 == 0 && node->lpdata->rows > m0) s2 = uchange_delrows(env, node, m0, node->lpdata->rows - 1);
      if (saved != nullptr) {
        if (s2 == 0) s2 = miplimp_copy(env, cur, saved);
      } else {
        miplimp_free(env, &cur);
      }
      if (s2 == 0 && have_basis) s2 = oddutil_copybase(env, node, cstat.data(), rstat.data());
      st = s2;
    }
    // Once rows were deleted, the saved list and basis name rows that are
    // gone: the list and the LP agree as they stand.
  }
  miplimp_pending_clear(pending);
  miplimp_free(env, &saved);
  return st;
}

}  // namespace

int mipbb_localimpl_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                          const char *ctype, const SosData *sos, NodeLpOutcome *trouble, int64_t *iterations,
                          double *nodeobj, int32_t *outcome, int32_t *found) {
  if (env == nullptr || lp == nullptr || state == nullptr || node == nullptr || pair == nullptr ||
      pair->worker == nullptr || nodeobj == nullptr || outcome == nullptr || found == nullptr)
    return 1004;
  return localimpl_round(env, lp, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj, outcome,
                         found);
}

void mipbb_autocut_due(const MipWorkerContext *w, const int64_t *failures, int k, uint32_t *mask,
                       uint32_t *automask) {
  if (w == nullptr || failures == nullptr || k < 0 || k >= 30) return;
  const int64_t period = (failures[k] > 0 ? failures[k] : 0) / 10 + 1;
  if (w->nodes_processed % period != 0) return;
  *mask |= bit(k);
  *automask |= bit(k);
}

int64_t mipbb_lpnonzeros(const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  if (d->cols <= 0 || d->matcnt == nullptr) return 0;
  // Columns keep spare room and move when they grow, so the end of the last
  // column is no count of the entries: they are summed.
  int64_t nz = 0;
  for (int32_t j = 0; j < d->cols; ++j) nz += d->matcnt[j];
  return nz;
}

int mipbb_delrows_remap(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, int32_t *delmap, DetClock *ticks) {
  if (lp == nullptr || lp->lpdata == nullptr || delmap == nullptr) return 1004;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const int32_t m = lp->lpdata->rows;
  st = uchange_delsetrows(env, lp, delmap);
  if (st != 0 || w == nullptr) return st;
  uint64_t work = 0;
  auto remap = [&](int32_t &row) {
    row = row >= 0 && row < m ? delmap[row] : -1;
    ++work;
  };
  if (auto *cuts = static_cast<LocalCutList *>(w->localcuts91); cuts != nullptr)
    for (int32_t k = 0; k < cuts->cuts.count; ++k) remap(cuts->rows[k]);
  if (auto *impl = static_cast<LocalImplicationList *>(w->localimpl92); impl != nullptr && impl->rows != nullptr)
    for (int32_t k = 0; k < impl->count; ++k) remap(impl->rows[k]);
  if (ticks != nullptr) detclock_charge(ticks, work);
  return 0;
}

int mipbb_addcutstolp(ZLVENV *env, MipWorkerContext *w, ZLVLP *node, CutList *list, CutPool *pool, int32_t slot) {
  const int32_t b = mipcpool_pendingcount(list);
  if (b == 0) return 0;
  if (w == nullptr || node == nullptr || pool == nullptr) return 1004;
  CutIndexList *idx = nullptr;
  int st = mipcpool_indexlist_new(env, b, pool, &idx);
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  if (st == 0 && local == nullptr) {
    st = miplclst_new(env, 2 * b, mipcpool_commonlist(pool), &local);
    if (st == 0) w->localcuts91 = local;
  }
  // The merge names one pool position per live row of the slot's list, in
  // order, and the slot takes fewer rows than the list holds when a cut
  // repeats or an empty one holds: each pending cut keeps the rank of its
  // slot row (-1 none), so that a row added below is the cut its local-cut
  // entry names.
  int32_t *rank = nullptr;
  if (st == 0) {
    rank = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(b)));
    if (rank == nullptr) st = 1001;
  }
  for (int32_t i = 0; st == 0 && i < b; ++i) {
    CutRecord *r = nullptr;
    st = mipcpool_getcut(list, i, &r);
    int dup = 0;
    int32_t pos = -1;
    if (st == 0 && r != nullptr) st = mipcpool_locatepoolcut(env, pool, slot, r, &dup, &pos);
    rank[i] = pos;
  }
  if (const CutList *sl = mipcpool_cutlist(pool, slot);
      st == 0 && sl != nullptr && mipcpool_liverows(sl) != sl->count) {
    // The live rank of every slot row, in one pass (-1 for a dead row).
    auto *live = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(sl->count)));
    if (live == nullptr) st = 1001;
    for (int32_t p = 0, alive = 0; st == 0 && p < sl->count; ++p)
      live[p] = sl->rows[p] == nullptr || sl->rows[p]->level < 0 ? -1 : alive++;
    for (int32_t i = 0; st == 0 && i < b; ++i) rank[i] = rank[i] >= 0 && rank[i] < sl->count ? live[rank[i]] : -1;
    zlvsys_free(env->allocator, &live);
  }
  if (st == 0) st = mipcpool_mergeslot(env, pool, slot, 0, nullptr, idx);
  if (st == 0) st = cache_sync_lp(env, node);
  const int32_t n = node->lpdata->cols;
  int32_t *ind = nullptr;
  double *val = nullptr;
  if (st == 0) {
    ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n + 1)));
    val = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n + 1)));
    if (ind == nullptr || val == nullptr) st = 1001;
  }
  const int32_t r0 = node->lpdata->rows;
  int32_t k = 0;
  for (int32_t j = 0; st == 0 && j < b; ++j) {
    if (rank[j] < 0 || rank[j] >= idx->count) continue;
    const int32_t q = idx->positions[rank[j]];
    if (miplclst_contains(local, q, nullptr)) continue;
    int type = 0;
    int32_t level = 0, nnz = 0;
    double rhs = 0;
    char sense = 'L';
    st = mipcpool_readcut(env, list, j, &type, &level, &nnz, &rhs, &sense, ind, val);
    if (st == 0) st = miplclst_add(env, local, q, r0 + k);
    const int64_t beg = 0;
    if (st == 0) st = uchange_addrows(env, node, 0, 1, nnz, &rhs, &sense, &beg, ind, val, nullptr, nullptr);
    ++k;
  }
  if (st == 0) st = cache_sync_lp(env, node);
  zlvsys_free(env->allocator, &ind);
  zlvsys_free(env->allocator, &val);
  zlvsys_free(env->allocator, &rank);
  mipcpool_indexlist_free(env, &idx);
  return st;
}

int mipbb_nodecutloop(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair,
                      void *runctx, int32_t slot, int32_t worker_no, MipNode *noderec, int separate,
                      NodeLpOutcome *trouble, int64_t *iterations, double *nodeobj, int32_t *outcome) {
  if (env == nullptr || lp == nullptr || state == nullptr || node == nullptr || pair == nullptr ||
      pair->worker == nullptr || outcome == nullptr || nodeobj == nullptr)
    return 1004;
  MipWorkerContext *w = pair->worker;
  // Pending implied bounds of another node do not hold here.
  miplimp_pending_clear(static_cast<PendingImplicationList *>(w->pending_impl));
  const LpData *d = lp->lpdata;
  const char *ctype = d->ctype;
  const SosData *sos = d->sos;
  const int64_t depth = noderec != nullptr ? noderec->depth : 1;
  CutPool *pool = state->cutpool1;
  CutList *slotlist = mipcpool_cutlist(pool, slot);
  const int qcp = ouris_is_qcp(lp) ? 1 : 0;
  // The thread's Benders record when the search runs on a Benders master.
  w->benders = zlvbenders_link->zlvbenders_worker_record(env, outer);
  const bool shared_ctx = simparam::int_or<2135>(env, 0) < 2 && w->benders == nullptr;
  callback_call_info_hook(env, 16);

  const int32_t row_limit = qcp ? 2100000000 : state->budgets.row_limit;
  const int32_t fc = simparam::int_or<ZLV_PARAM_FLOWCOVERS>(env, 0), mir = simparam::int_or<ZLV_PARAM_MIRCUTS>(env, 0);
  const int32_t flowmir = fc == 2 && mir == 2 ? 3 : fc == 2 ? 1 : 2;
  const int64_t cp = simparam::long_or<ZLV_PARAM_CUTPASS>(env, 0);
  const int32_t nc = simparam::int_or<ZLV_PARAM_NODECUTS>(env, 0);
  const MipCutSettings &cs = state->cuts;

  uint32_t mask = 0, automask = 0;
  const bool gate = cp != -1 && nc != -1 && pool != nullptr && separate != 0 &&
                    mipcpool_allsatisfied(env, slotlist, w->x, 0.1 * 0.1);
  if (gate) {
    const double g = mipstat_growth(env, static_cast<MipRunStats *>(state->runstats));
    const bool tier1 = nc >= 0 && g > 0;
    const bool tier2 = tier1 && nc >= 2 && g > 0.2;
    const bool tier3 = tier2 && nc >= 3;
    struct Fam {
      int32_t sw;
      int k;
    };
    const Fam aggressive[] = {{cs.gubcovers, 1}, {cs.covers, 0},   {cs.h2075, 11}, {cs.cliques, 3},
                              {cs.implbd, 8},    {cs.localimplbd, 18}, {cs.flowcovers, 2}, {cs.mircuts, 5},
                              {cs.flowpaths, 6}, {cs.zerohalf, 9}, {cs.mcf, 10}, {cs.h2214, 24},
                              {cs.h2080, 12}};
    for (const Fam &f : aggressive)
      if (f.sw >= 2) mask |= bit(f.k);
    // Linearised products: boolean-quadric (19) and RLT (20) cuts into the
    // worker's local list; BQP starts from a fresh stable point.
    const bool quad = mipqload_has_data(lp) && mipsep_link->mipqcsbqp_data(state) != nullptr;
    if (quad) {
      if (cs.bqp >= 2) mask |= bit(19);
      if (cs.rlt >= 2) mask |= bit(20);
      if (tier1 && cs.bqp == 0) mipbb_autocut_due(w, state->cut_failures, 19, &mask, &automask);
      if (tier1 && cs.rlt == 0) mipbb_autocut_due(w, state->cut_failures, 20, &mask, &automask);
      if ((mask & bit(19)) != 0) w->bqp_state = -1;
    }
    if (tier1) {
      const Fam autos[] = {{cs.covers, 0}, {cs.implbd, 8}, {cs.h2080, 12}};
      for (const Fam &f : autos)
        if (f.sw == 0) mipbb_autocut_due(w, state->cut_failures, f.k, &mask, &automask);
      // Local implied bounds at setting 1: only when the point violates some.
      if (cs.localimplbd == 1 && ouris_has_basis(node)) {
        mipbb_autocut_due(w, state->cut_failures, 18, &mask, &automask);
        if ((mask & bit(18)) != 0) {
          int32_t found = 0;
          const int st = miplimp_count_candidates(env, node, state, w, &found);
          if (st != 0) {
            callback_call_info_hook(env, 17);
            return st;
          }
          if (found <= 0) {
            mask &= ~bit(18);
            automask &= ~bit(18);
          }
        }
      }
    }
    if (tier2 && (cs.mircuts == 0 || cs.mircuts == 1))
      mipbb_autocut_due(w, state->cut_failures, 5, &mask, &automask);
    if (tier3 && (cs.zerohalf == 0 || cs.zerohalf == 1))
      mipbb_autocut_due(w, state->cut_failures, 9, &mask, &automask);
    if (tier1 && w->benders != nullptr) {
      const double best = state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
      if (tier2 || *nodeobj <= 1.0001 * best) mipbb_autocut_due(w, state->cut_failures, 21, &mask, &automask);
    }
    const int32_t global_pending = mipcpool_liverows(state->cutlists[0]);
    const int32_t table_pending = mipcpool_liverows(state->cutlists[1]);
    if (shared_ctx) {
      if (mask != 0 && global_pending > 0) {
        mask |= bit(22);
        automask |= bit(22);
      }
      if (table_pending > 0) mask |= bit(16);
    } else {
      if (tier1 && global_pending > 0) mipbb_autocut_due(w, state->cut_failures, 22, &mask, &automask);
      if (table_pending > 0) mask |= bit(16);
    }
    if (simparam::int_or<2113>(env, 0) != 0 && lp->solnpool != nullptr && lp->solnpool->count > 0) {
      mask |= bit(17);
      automask |= bit(17);
    }
    // Quadratic rows approximated by cuts: their family at every node.
    if (mipsocp_link->mipsocpoa_active(lp, node)) mask |= bit(28);
  } else if (simparam::int_or<ZLV_PARAM_LOCALIMPLBD>(env, 0) == 3 && cp >= 0 && nc >= 0 && pool != nullptr &&
             depth != 0) {
    // Other separators wait for violated pool cuts; local implied bounds at
    // level 3 still go in when the point violates some.
    int32_t found = 0;
    const int st = miplimp_count_candidates(env, node, state, w, &found);
    if (st != 0) {
      callback_call_info_hook(env, 17);
      return st;
    }
    if (found > 0) mask |= bit(18);
  }
  // Local implied bounds enter the node LP as rows valid in the node's
  // subtree; node loading removes them when the worker leaves it.
  const bool localimpl_rounds = simparam::int_or<ZLV_PARAM_LOCALIMPLBD>(env, 0) == 3;

  const GenericCallback *gcb = outer != nullptr ? outer->active_callback : nullptr;
  const bool relax_cb = gcb != nullptr && gcb->func != nullptr && (gcb->mask & 0x40) != 0;
  // The legacy user-cut callback and its callback data.
  const bool legacy_cuts = mipbbusr_has(w, MIPCB_SLOT_USERCUT);
  MipRunContext own_ctx;
  auto *cbctx = static_cast<MipRunContext *>(runctx);
  if (legacy_cuts && cbctx == nullptr) {
    mipbbusr_fillctx(&own_ctx, env, outer, lp, state, node, pair, slot);
    cbctx = &own_ctx;
  }
  const int64_t each = simparam::long_or<ZLV_PARAM_EACHCUTLIM>(env, 2100000000);
  const int32_t agglim = simparam::int_or<ZLV_PARAM_AGGCUTLIM>(env, 3);
  int st = 0;
  int exit_flag = 0, pruned = 0;
  int32_t round = 0;
  int32_t round_bqp = 0;  // BQP cuts found in this round
  const uint64_t tick0 = detmt_env_clock(env) != nullptr ? detmt_env_clock(env)->count : 0;
  (void)tick0;

  const bool outer_approx = mipsocp_link->mipsocpoa_active(lp, node);
  while (st == 0) {
    // Cone cuts stand for the quadratic rows kept out of the node LP: as at
    // the root they take no room of the budget (at most the rows the node
    // LP holds beyond the model's).
    int32_t lp_rows = node->lpdata->rows;
    if (outer_approx && pool != nullptr) {
      const CutPool *owner = pool->active == nullptr && pool->parent != nullptr ? pool->parent : pool;
      const int32_t *tc = mipcpool_typecounts(owner);
      if (tc != nullptr) lp_rows -= std::max(0, std::min(tc[28], lp_rows - lp->lpdata->rows));
    }
    int32_t cut_budget = state->budgets.row_capacity - lp_rows;
    int64_t nz_budget = state->budgets.nz_capacity - mipbb_lpnonzeros(node);
    if (nc > 2 && nz_budget > 0 && nz_budget < state->budgets.nz_min) nz_budget = state->budgets.nz_min;
    int32_t user_global = 0, user_local = 0;
    // User cuts.
    if (pool != nullptr && depth != 0) {
      if (legacy_cuts) {
        int32_t g = 0, l = 0;
        int64_t nz = 0;
        int end = 0;
        cbctx->ninf = w->node_ninf;
        cbctx->suminf = w->node_suminf;
        st = mipbbusr_cutcb(env, kMipCbCutLoop, cbctx, &g, &l, &nz, &end);
        if (st == 0 && l > 0 && w->user_local_cuts != nullptr) {
          st = mipbb_addcutstolp(env, w, node, w->user_local_cuts, state->cutpool2, slot);
          mipcpool_clearcutlist(env, w->user_local_cuts);
        }
        if (st != 0) break;
        user_global += g;
        user_local += l;
        cut_budget -= g + l;
        if (end) exit_flag = 1;
      }
      if (relax_cb) {
        st = mipbb_relaxcb_cuts(env, state, outer, lp, node, w, noderec, pair, runctx, slot, 0, 0, &user_global,
                                &user_local, &exit_flag, outcome, &pruned);
        if (st != 0) break;
        cut_budget -= user_global + user_local;
      }
    }
    if (pruned || exit_flag || node->lpdata->rows >= row_limit) mask = 0;
    if (mipbb_lpnonzeros(node) >= state->budgets.nz_cap) {
      const bool keep22 = nz_budget > 0 && nc > 2 && (mask & bit(22)) != 0;
      mask = keep22 ? bit(22) : 0;
    }
    if (pruned) break;

    int32_t round_global = 0;
    int32_t round_local = 0;
    int32_t round_impl = 0;  // local implications found in this round
    bool finished = false;
    const int32_t p0 = mipcpool_cutcount(slotlist);
    if (user_global == 0 && user_local == 0 && mask != 0) {
      int start = 0;
      if (shared_ctx) start = (mask & bit(18)) != 0 && (mask & bit(8)) == 0 ? 18 : 8;
      bool kept = false;
      // Shared-context mode: one context over the search state's model rows
      // for every family of the round; otherwise each call makes its own.
      MipSepContextHold sep;
      sep.env = env;
      if (shared_ctx) st = mipsep_link->mipcck_context_new(env, &sep.ctx, lp, node, state, 0, 0, 1);
      // Visiting order: start, then 0..29 without start.
      for (int step = -1; step < 30 && st == 0; ++step) {
        const int k = step < 0 ? start : step;
        if (step >= 0 && k == start) continue;
        if ((mask & bit(k)) == 0) continue;
        if (shared_ctx && kept && k != 11 && k != 18 && k != 19 && k != 20) continue;
        if (round == 0) ++state->cut_failures[k];
        uint32_t callmask = bit(k);
        if (k == 8 && (mask & bit(18)) != 0) {
          callmask |= bit(18);
          mask &= ~bit(18);
          if (round == 0) ++state->cut_failures[18];
        }
        const int32_t before_budget = cut_budget;
        const int32_t before = mipcpool_cutcount(slotlist);
        st = mipbb_separate(env, outer, lp, state, node, pair, runctx, sep.ctx, slot, worker_no, 0, qcp,
                            int32_t(each > 2100000000 ? 2100000000 : each), &cut_budget, &nz_budget, agglim, 0,
                            flowmir, callmask, nullptr);
        if (st != 0) break;
        if ((callmask & bit(18)) != 0) {
          const int32_t n18 = miplimp_pending_count(static_cast<PendingImplicationList *>(w->pending_impl));
          round_impl += n18;
          if (round == 0 && n18 > 0) {
            state->cut_failures[18] = 0;
            ++state->cut_successes[18];
          }
        }
        if (k == 11 || k == 19 || k == 20) {
          const int32_t found = before_budget - cut_budget;
          round_local += found;
          if (k == 19) round_bqp += found;
          if (round == 0 && found > 0) {
            state->cut_failures[k] = 0;
            ++state->cut_successes[k];
          }
          continue;
        }
        if (k == 18) continue;
        int32_t added = mipcpool_cutcount(slotlist) - before;
        int fin = 0;
        if (added > 0) {
          st = mipbb_cutfilter(env, lp, node, state, pair, runctx, slot, nullptr, before, shared_ctx ? 1 : 0, k,
                               automask, shared_ctx ? 0 : 1, shared_ctx ? 0 : 1, outcome, &fin);
          if (st != 0) break;
          added = mipcpool_cutcount(slotlist) - before;
          if (shared_ctx && added > 0) kept = true;
          if (*outcome == kEvalNoSolution) goto done;
        }
        // Impl Bds in shared-context mode is credited only for cuts kept.
        if (round == 0 && (k == 8 && shared_ctx ? added > 0 : fin || added > 0)) {
          state->cut_failures[k] = 0;
          ++state->cut_successes[k];
        }
        if (fin) {
          finished = true;
          if (before > p0) st = mipcpool_deleterange(env, slotlist, p0, before);
          break;
        }
      }
      if (st != 0) break;
      if (!finished && !shared_ctx && mipcpool_cutcount(slotlist) > p0) {
        int fin = 0;
        int32_t saved = 0;
        zlvparams_get_int(env, 2141, &saved);
        zlvparams_set_int(env, 2141, 1);
        st = mipbb_cutfilter(env, lp, node, state, pair, runctx, slot, nullptr, p0, 1, -1, automask, 0, 1,
                             outcome, &fin);
        zlvparams_set_int(env, 2141, saved);
        if (st != 0) break;
        if (*outcome == kEvalNoSolution) break;
        finished = fin != 0;
      }
      round_global += mipcpool_cutcount(slotlist) - p0;
    }
    if (finished) break;
    round_global += user_global;
    round_local += user_local;
    // Global cuts into the pool and the node LP.
    if (round_global > 0) {
      st = mipcpool_mergeslot(env, pool, slot, depth != 0 ? 1 : 0, &w->cut_readpos, nullptr);
      if (st == 0) st = mipcpool_flushslot(env, node, pool, slot);
      if (st != 0) break;
    }
    if (round_local > 0) {
      auto *pending = static_cast<CutList *>(w->cutlist);
      st = mipbb_addcutstolp(env, w, node, pending, state->cutpool2, slot);
      if (pending != nullptr) mipcpool_clearcutlist(env, pending);
      if (st != 0) break;
    }
    // Last-round callbacks.
    if (!exit_flag && round_global == 0 && round_local == 0 && round_impl == 0 && pool != nullptr && depth != 0) {
      if (!relax_cb && !legacy_cuts) break;
      int32_t g2 = 0, l2 = 0;
      if (legacy_cuts) {
        int64_t nz = 0;
        int end = 0;
        cbctx->ninf = w->node_ninf;
        cbctx->suminf = w->node_suminf;
        st = mipbbusr_cutcb(env, kMipCbCutLast, cbctx, &g2, &l2, &nz, &end);
        if (st == 0 && l2 > 0 && w->user_local_cuts != nullptr) {
          st = mipbb_addcutstolp(env, w, node, w->user_local_cuts, state->cutpool2, slot);
          mipcpool_clearcutlist(env, w->user_local_cuts);
        }
        if (st != 0) break;
        if (end) exit_flag = 1;
      }
      if (relax_cb) {
        int32_t ga = 0, la = 0;
        st = mipbb_relaxcb_cuts(env, state, outer, lp, node, w, noderec, pair, runctx, slot, 1, 0, &ga, &la,
                                &exit_flag, outcome, &pruned);
        if (st != 0 || pruned) break;
        g2 += ga;
        l2 += la;
      }
      if (g2 == 0 && l2 == 0) break;
      if (g2 > 0) {
        st = mipcpool_mergeslot(env, pool, slot, 1, &w->cut_readpos, nullptr);
        if (st == 0) st = mipcpool_flushslot(env, node, pool, slot);
      }
      if (st == 0 && l2 > 0) {
        auto *pending = static_cast<CutList *>(w->cutlist);
        st = mipbb_addcutstolp(env, w, node, pending, state->cutpool2, slot);
        if (pending != nullptr) mipcpool_clearcutlist(env, pending);
      }
      if (st != 0) break;
    } else if (round_global == 0 && round_local == 0 && round_impl == 0) {
      break;
    }
    // Local implied bounds of the round into the node LP.
    if (round_impl > 0) {
      st = localimpl_round(env, lp, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj, outcome,
                           &round_impl);
      if (st != 0 || *outcome != kEvalBranch) break;
    }
    // Re-solve and re-evaluate.
    if (noderec != nullptr) noderec->state = 'N';
    const int64_t its0 = iterations != nullptr ? *iterations : 0;
    int64_t its = 0;
    st = resolve_and_evaluate(env, state, node, pair, runctx, ctype, sos, trouble, iterations, nodeobj, outcome,
                              &its);
    if (st != 0) break;
    if (*outcome != kEvalBranch || its == 0 || (iterations != nullptr && *iterations == its0)) break;
    if (exit_flag) break;
    // Later rounds separate only local implied bounds (at their most
    // aggressive setting, while the round found some) and, under the
    // aggressive BQP setting, BQP cuts while they are still found.
    mask = localimpl_rounds && round_impl > 0 ? bit(18) : 0;
    const uint64_t now = detmt_env_clock(env) != nullptr ? detmt_env_clock(env)->count : 0;
    if (round_bqp > 0 && cs.bqp == 3 && w->bqp_state == 0 && now - tick0 <= uint64_t(std::max<int64_t>(state->timing.root_ticks, 0)))
      mask |= bit(19);
    round_bqp = 0;
    automask = 0;
    ++round;
  }
done:
  // Product cuts whose rows the final LP leaves basic go.
  if (st == 0 && mipqload_has_data(lp) &&
      (simparam::int_or<ZLV_PARAM_BQPCUTS>(env, 0) >= 0 || simparam::int_or<ZLV_PARAM_RLTCUTS>(env, 0) >= 0) &&
      *outcome != kEvalInfeasible && *outcome != kEvalCutoff && ouris_has_basis(node)) {
    int32_t dropped = 0;
    st = drop_basic_product_cuts(env, state, node, pair, runctx, ctype, sos, outcome, nodeobj, iterations,
                                 &dropped);
  }
  // Implied bounds found for this node and not put into its LP are valid
  // only here.
  miplimp_pending_clear(static_cast<PendingImplicationList *>(w->pending_impl));
  callback_call_info_hook(env, 17);
  return st;
}
