// Node presolve: propagation of a node's branching and of the learned
// clauses before its LP is solved, with a tick budget in the automatic
// setting, the propagated bounds cached for the node's dive child, and
// the tightenings kept aside until the LP point shows they matter.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

struct MipNodePresolve {
  MipNodeBoundCache cache;
  int32_t ncols;
  double *lb;  // working bounds
  double *ub;
  double *lplb;  // the node LP's bounds
  double *lpub;
  int32_t *lmarks;
  int32_t *umarks;
  // Implication-chain positions of the node being propagated.
  int64_t *chain0;
  int64_t *chain1;
  // Postponed tightenings: column, kind ('L' / 'U'), value.
  int32_t npost;
  int32_t *post_col;
  char *post_kind;
  double *post_val;
  // Bounds handed to the LP in one change.
  int32_t *chg_col;
  char *chg_kind;
  double *chg_val;
  // Counters: calls, fixings, tightenings, ticks; the worker's own.
  int64_t calls, fixings, tightenings, ticks;
  int64_t current;  // id cached for the node being processed, -1 none
  uint64_t start_ticks;
};

namespace {

// Cache ids are unique over the process: a node carries its parent's id to
// whichever worker takes it, and only the worker that cached the parent
// holds a slot of that id.
std::atomic<int64_t> g_next_node_id{1};

void free_arrays(ZLVENV *env, MipNodePresolve *r) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &r->lb);
  zlvsys_free(a, &r->ub);
  zlvsys_free(a, &r->lplb);
  zlvsys_free(a, &r->lpub);
  zlvsys_free(a, &r->lmarks);
  zlvsys_free(a, &r->umarks);
  zlvsys_free(a, &r->chain0);
  zlvsys_free(a, &r->chain1);
  zlvsys_free(a, &r->post_col);
  zlvsys_free(a, &r->post_kind);
  zlvsys_free(a, &r->post_val);
  zlvsys_free(a, &r->chg_col);
  zlvsys_free(a, &r->chg_kind);
  zlvsys_free(a, &r->chg_val);
  mipminip_free_node_cache(env, &r->cache);
  r->ncols = 0;
  r->npost = 0;
}

// The worker's record sized for n columns; null when memory ran out.
MipNodePresolve *record_for(ZLVENV *env, MipWorkerContext *w, int32_t n) {
  Allocator *a = env->allocator;
  if (w->nodepresolve == nullptr) {
    w->nodepresolve = static_cast<MipNodePresolve *>(zlvsys_calloc(a, 1, sizeof(MipNodePresolve)));
    if (w->nodepresolve == nullptr) return nullptr;
    mipminip_reset_node_cache(&w->nodepresolve->cache);
    w->nodepresolve->current = -1;
    w->nodepresolve->start_ticks = detmt_env_clock(env)->count;
  }
  MipNodePresolve *r = w->nodepresolve;
  if (r->ncols == n) return r;
  free_arrays(env, r);
  const size_t c = size_t(n > 0 ? n : 1);
  r->lb = static_cast<double *>(zlvsys_malloc(a, c * 8));
  r->ub = static_cast<double *>(zlvsys_malloc(a, c * 8));
  r->lplb = static_cast<double *>(zlvsys_malloc(a, c * 8));
  r->lpub = static_cast<double *>(zlvsys_malloc(a, c * 8));
  r->lmarks = static_cast<int32_t *>(zlvsys_calloc(a, c, 4));
  r->umarks = static_cast<int32_t *>(zlvsys_calloc(a, c, 4));
  r->chain0 = static_cast<int64_t *>(zlvsys_malloc(a, c * 8));
  r->chain1 = static_cast<int64_t *>(zlvsys_malloc(a, c * 8));
  r->post_col = static_cast<int32_t *>(zlvsys_malloc(a, 2 * c * 4));
  r->post_kind = static_cast<char *>(zlvsys_malloc(a, 2 * c));
  r->post_val = static_cast<double *>(zlvsys_malloc(a, 2 * c * 8));
  r->chg_col = static_cast<int32_t *>(zlvsys_malloc(a, 2 * c * 4));
  r->chg_kind = static_cast<char *>(zlvsys_malloc(a, 2 * c));
  r->chg_val = static_cast<double *>(zlvsys_malloc(a, 2 * c * 8));
  if (!r->lb || !r->ub || !r->lplb || !r->lpub || !r->lmarks || !r->umarks || !r->chain0 || !r->chain1 ||
      !r->post_col || !r->post_kind ||
      !r->post_val || !r->chg_col || !r->chg_kind || !r->chg_val) {
    free_arrays(env, r);
    return nullptr;
  }
  mipminip_reset_node_cache(&r->cache);
  r->ncols = n;
  return r;
}

// The slot a node's bounds go to: the parent's slot is overwritten by its
// last child, otherwise an empty slot or slot 0.
int32_t slot_for(const MipNodeBoundCache &c, int64_t key, bool last_child) {
  if (c.slot[0].node < 0) return 0;
  if (c.slot[1].node < 0) return 1;
  if (key == c.slot[0].node) return last_child ? 0 : 1;
  if (key == c.slot[1].node) return last_child ? 1 : 0;
  return 0;
}

// Whether the slot that holds key's bounds (the one the node-bound query
// takes) has chain positions.
bool slot_has_chains(const MipNodeBoundCache &c, int64_t key) {
  for (const MipNodeBoundSlot &sl : c.slot)
    if (sl.node == key && sl.lb != nullptr) return sl.chain0 != nullptr && sl.chain1 != nullptr;
  return false;
}

// Caches the working bounds and, with chains (implications in use), the
// chain positions; a slot stored without them keeps none.
int cache_store(ZLVENV *env, MipNodePresolve *r, int64_t key, bool last_child, int64_t id, int32_t n, bool chains) {
  MipNodeBoundSlot &s = r->cache.slot[slot_for(r->cache, key, last_child)];
  Allocator *a = env->allocator;
  s.node = -1;
  if (s.lb == nullptr) s.lb = static_cast<double *>(zlvsys_malloc(a, size_t(n) * 8));
  if (s.ub == nullptr) s.ub = static_cast<double *>(zlvsys_malloc(a, size_t(n) * 8));
  if (s.lb == nullptr || s.ub == nullptr) return 1001;
  if (chains) {
    if (s.chain0 == nullptr) s.chain0 = static_cast<int64_t *>(zlvsys_malloc(a, size_t(n) * 8));
    if (s.chain1 == nullptr) s.chain1 = static_cast<int64_t *>(zlvsys_malloc(a, size_t(n) * 8));
    if (s.chain0 == nullptr || s.chain1 == nullptr) return 1001;
    std::memcpy(s.chain0, r->chain0, size_t(n) * 8);
    std::memcpy(s.chain1, r->chain1, size_t(n) * 8);
  } else {
    zlvsys_free(a, &s.chain0);
    zlvsys_free(a, &s.chain1);
  }
  std::memcpy(s.lb, r->lb, size_t(n) * 8);
  std::memcpy(s.ub, r->ub, size_t(n) * 8);
  s.node = id;
  return 0;
}

// Gives the k collected bounds to the LP in one change and records them on
// the node's bound-change list, which the next node load undoes.
int hand_over(ZLVENV *env, ZLVLP *node_lp, MipWorkerContext *w, MipNodePresolve *r, int32_t k, const char *ctype) {
  if (k == 0) return 0;
  BoundChangeList list{};
  mipbdchg_wrap(&list, k, r->chg_col, r->chg_kind, r->chg_val);
  list.count = k;
  int st = mipbb_changebounds(env, node_lp, &list);
  if (st == 0 && mipbdchg_set_typed(env, &w->bc90, k, r->chg_col, r->chg_kind, r->chg_val, ctype, 0, r->ncols) != 0)
    st = 1001;
  return st;
}

}  // namespace

void mipminip_reset_node_cache(MipWorkerContext *w) {
  if (w != nullptr && w->nodepresolve != nullptr) {
    mipminip_reset_node_cache(&w->nodepresolve->cache);
    w->nodepresolve->current = -1;
  }
}

int64_t mipminip_current_node_id(const MipWorkerContext *w) {
  return w != nullptr && w->nodepresolve != nullptr ? w->nodepresolve->current : -1;
}

int mipminip_get_node_bounds(ZLVENV *env, const MipSearchState *s, ZLVLP *node_lp, const MipWorkerContext *w,
                             const char *ctypes, int64_t node, double *lb, double *ub, int64_t *const *chain,
                             int32_t first, int32_t last, int *from_cache) {
  if (from_cache != nullptr) *from_cache = 0;
  if (s == nullptr || s->glb == nullptr || s->gub == nullptr || node_lp == nullptr || node_lp->lpdata == nullptr)
    return 1004;
  if (first < 0 || last < first || last >= node_lp->lpdata->cols || last >= s->slack_offset) return 1200;
  const int32_t count = last - first + 1;
  int st = 0;
  if (lb != nullptr) st = query_getlb(env, node_lp, lb, first, last);
  if (st == 0 && ub != nullptr) st = query_getub(env, node_lp, ub, first, last);
  if (st != 0) return st;
  uint64_t ticks = 0;
  if (ctypes != nullptr)
    mipminip_round_int_bounds(count, ctypes + first, lb, ub, &ticks, simparam::dbl_or<ZLV_PARAM_EPINT>(env, 1e-5));
  // A slot belongs to a node only while its id is set: an emptied slot
  // (id -1) keeps its arrays for reuse, and they hold an earlier node's
  // bounds.
  const MipNodePresolve *r = w != nullptr ? w->nodepresolve : nullptr;
  const MipNodeBoundSlot *slot = nullptr;
  if (node >= 0 && r != nullptr && r->ncols > last) {
    for (const MipNodeBoundSlot &sl : r->cache.slot)
      if (slot == nullptr && sl.node == node && sl.lb != nullptr) slot = &sl;
  }
  const double *nl = slot != nullptr ? slot->lb + first : s->glb + first;
  const double *nu = slot != nullptr ? slot->ub + first : s->gub + first;
  if (slot != nullptr && from_cache != nullptr) *from_cache = 1;
  for (int32_t k = 0; lb != nullptr && k < count; ++k) lb[k] = std::max(lb[k], nl[k]);
  for (int32_t k = 0; ub != nullptr && k < count; ++k) ub[k] = std::min(ub[k], nu[k]);
  ticks += 2 * uint64_t(count) * ((lb != nullptr ? 1 : 0) + (ub != nullptr ? 1 : 0));
  if (chain != nullptr && chain[0] != nullptr) {
    // A cached node's positions are its slot's; a slot stored without them
    // gives none, and the caller's arrays are left as they are.
    const int64_t *c0 = nullptr, *c1 = nullptr;
    if (slot != nullptr) {
      c0 = slot->chain0;
      c1 = slot->chain1;
    } else {
      const auto *impl = static_cast<const ImplicationTable *>(s->slots[MIPSLOT_IMPLICATIONS].data);
      if (impl == nullptr || impl->head0 == nullptr || impl->head1 == nullptr || last >= impl->ncols) return 1004;
      c0 = impl->head0;
      c1 = impl->head1;
    }
    if (c0 != nullptr && c1 != nullptr) {
      std::memcpy(chain[0], c0 + first, size_t(count) * 8);
      if (chain[1] != nullptr) std::memcpy(chain[1], c1 + first, size_t(count) * 8);
      ticks += 4 * uint64_t(count);
    }
  }
  detmt_charge(env, ticks);
  return 0;
}

void mipminip_node_presolve_free(ZLVENV *env, MipNodePresolve **record) {
  if (record == nullptr || *record == nullptr) return;
  free_arrays(env, *record);
  zlvsys_free(env->allocator, record);
}

void mipminip_node_presolve_counts(const MipNodePresolve *r, int64_t out[4]) {
  out[0] = r != nullptr ? r->calls : 0;
  out[1] = r != nullptr ? r->fixings : 0;
  out[2] = r != nullptr ? r->tightenings : 0;
  out[3] = r != nullptr ? r->ticks : 0;
}

int mipminip_node_presolve(ZLVENV *env, ZLVLP *lp, MipSearchState *s, ZLVLP *node_lp, const MipNode *node,
                           MipWorkerContext *w, int last_child, double cutoff, int64_t *new_key,
                           int32_t *changes, int *infeasible) {
  *changes = 0;
  *infeasible = 0;
  if (new_key != nullptr) *new_key = -1;
  callback_call_info_hook(env, 10);
  if (w != nullptr && w->nodepresolve != nullptr) {
    w->nodepresolve->npost = 0;
    w->nodepresolve->current = -1;
  }
  const int32_t setting = simparam::int_or<ZLV_PARAM_PRESLVND>(env, 0);
  int st = 0;
  if (w == nullptr || s == nullptr || node == nullptr || lp == nullptr || lp->lpdata == nullptr || node_lp == nullptr ||
      node_lp->lpdata == nullptr || s->glb == nullptr || s->gub == nullptr || setting < 0) {
    callback_call_info_hook(env, 11);
    return 0;
  }
  const char dir = char(std::toupper(static_cast<unsigned char>(node->kind)));
  const int64_t cache_key = node->cache_key > 0 ? node->cache_key : -1;
  const int32_t n = lp->lpdata->cols;
  if (node->branch_var < 0 || node->branch_var >= n || dir == 'N' || node_lp->lpdata->cols != n) {
    callback_call_info_hook(env, 11);
    return 0;
  }
  MipPropView view{};
  MipPropWork *work = nullptr;
  st = mipminip_node_view(env, lp, &w->nodeprop, &view, &work);
  MipNodePresolve *r = st == 0 && work != nullptr ? record_for(env, w, n) : nullptr;
  if (st != 0 || work == nullptr || r == nullptr) {
    callback_call_info_hook(env, 11);
    return st != 0 ? st : (work == nullptr ? 0 : 1001);
  }
  const uint64_t tick0 = detmt_env_clock(env)->count;
  const bool h2123 = simparam::int_or<2123>(env, 0) != 0;
  const bool automatic = setting == 0 && !h2123;
  // Budget of the automatic setting from the node-presolve statistics.
  bool flag = true;
  uint64_t budget = 0;
  double average = 0;
  if (automatic) {
    // The search state's node-presolve statistics (on a team worker its
    // clone's), else the worker's own counters.
    int64_t c[7] = {r->calls, 0, r->fixings, 0, r->tightenings, 0, r->ticks};
    if (s->nodestats[1] != nullptr) {
      st = mipstats_read_locked(env, s->nodestats[1], &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]);
      if (st != 0) {
        callback_call_info_hook(env, 11);
        return st;
      }
    }
    const double c0 = double(c[0]), c2 = double(c[2]), c4 = double(c[4]), c6 = double(c[6]);
    const double g = std::min(5.0, (0.5 * c2 + 100 + 0.1 * c4) / (100 + c0));
    const double W = double(tick0 - r->start_ticks);
    const double A = std::min(9.2e18, 1e8 + W * g * 0.05 * simparam::dbl_or<2147>(env, 1.0));
    if (c6 < A) {
      budget = uint64_t(A - c6);
      if (budget < 10000000) flag = false;
    } else {
      budget = 1;
      flag = false;
    }
    if (c0 > 0) {
      average = c6 / (c0 + 1);
      if (double(budget) < 2 * average) flag = false;
    }
  }
  ConflictPool *pool = static_cast<ConflictPool *>(s->conflicts);
  ConflictState *cstate = mipconflict_worker_state(env, w, pool);
  const bool clauses = cstate != nullptr && mipconflict_state_attached(cstate) > 0;
  // Orbital fixing of the node's interchangeable blocks (ZLV_PARAM_SYMMETRY
  // 5, a symmetry record, no special ordered sets).
  const int32_t sym = simparam::int_or<ZLV_PARAM_SYMMETRY>(env, -1);
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  const bool has_sym = mipsymm_has_generators(rec) && rec->ncols == n;
  const bool orbital_fixing = sym == 5 && has_sym && (lp->lpdata->sos == nullptr || lp->lpdata->sos->count == 0);
  if (!flag && !clauses && !orbital_fixing) {
    callback_call_info_hook(env, 11);
    return 0;
  }
  // Working bounds: the node bounds under the cache key of the node it
  // starts from; the LP's own bounds are kept for the hand-over.
  const char *ctype = lp->lpdata->ctype;
  const double epint = simparam::dbl_or<ZLV_PARAM_EPINT>(env, 1e-5);
  int cached = 0;
  // With implications in use the chain positions come with the bounds (the
  // cached node's, else the list heads), are advanced by the propagation
  // and cached with the node's bounds.
  const ImplicationTable *impl = view.impl;
  const bool chains = impl != nullptr && impl->count > 0 && impl->sort_enabled == 1 && impl->ncols == n &&
                      impl->head0 != nullptr && impl->head1 != nullptr &&
                      impl == s->slots[MIPSLOT_IMPLICATIONS].data;
  int64_t *const chain[2] = {r->chain0, r->chain1};
  st = mipminip_get_node_bounds(env, s, node_lp, w, ctype, cache_key, r->lb, r->ub, chains ? chain : nullptr, 0,
                                n - 1, &cached);
  // A cached node stored without chain positions restarts from the heads.
  if (st == 0 && chains && cached != 0 && !slot_has_chains(r->cache, cache_key)) {
    std::memcpy(r->chain0, impl->head0, size_t(n) * 8);
    std::memcpy(r->chain1, impl->head1, size_t(n) * 8);
    detmt_charge(env, 4 * uint64_t(n));
  }
  if (st == 0) st = query_getlb(env, node_lp, r->lplb, 0, n - 1);
  if (st == 0) st = query_getub(env, node_lp, r->lpub, 0, n - 1);
  if (st != 0) {
    callback_call_info_hook(env, 11);
    return st;
  }
  const bool from = cached != 0;
  uint64_t ticks = 0;
  // Without cached bounds a full pass is due: it is skipped once the worker
  // has processed nodes and the remaining allowance is small against the
  // average cost.
  if (automatic && !from && w->nodes_processed > 0 && budget > 0 && double(budget) < 50 * average) flag = false;
  // The branching: one column with its direction, or for the two sides of
  // a special branching the members of its set, those fixed at zero
  // seeding the propagation.
  const int32_t single[1] = {node->branch_var};
  const char dirs[1] = {dir == 'U' ? 'U' : 'D'};
  const int32_t *list = single;
  int32_t listlen = 1;
  const SosData *sos = lp->lpdata->sos;
  if (dir == 'L' || dir == 'R') {
    listlen = 0;
    if (sos != nullptr && node->set_index >= 0 && node->set_index < sos->count) {
      const int64_t b = sos->begins[node->set_index], e = sos->begins[node->set_index + 1];
      bool valid = b >= 0 && e >= b;
      for (int64_t q = b; valid && q < e; ++q) valid = sos->members[q] >= 0 && sos->members[q] < n;
      if (valid) {
        list = sos->members + b;
        listlen = int32_t(e - b);
      }
    }
    // A special branching without member columns (no set, or a row
    // branching, whose columns this search does not keep) has nothing to
    // propagate: the node is left as it is, and not cached.
    if (listlen == 0) {
      callback_call_info_hook(env, 11);
      return 0;
    }
  }
  for (int32_t j = 0; j < n; ++j) r->lmarks[j] = r->umarks[j] = 0;
  if (orbital_fixing) {
    std::vector<int32_t> classes(static_cast<size_t>(rec->sumblocks));
    mipsymm_orbital_fixing(rec, ctype, r->lb, r->ub, r->umarks, classes.data(), detmt_env_clock(env));
  }
  const bool directed = dir == 'U' || dir == 'D';
  int mode = 0;
  if (flag) mode = from ? 1 : 2;
  bool ran = false;
  int64_t fixings = 0, tightenings = 0;
  if (flag || clauses) {
    view.lb = r->lb;
    view.ub = r->ub;
    view.glb = s->glb;
    view.gub = s->gub;
    view.cutoff = cutoff;
    view.chain0 = chains ? r->chain0 : nullptr;
    view.chain1 = chains ? r->chain1 : nullptr;
    view.pool = pool;
    view.state = cstate;
    // The long cover and partition rows propagate on their covering side
    // through the clauses the propagation set-up built of them.
    st = mipconflict_row_clauses(env, w, s, view.rows, n, &view.rowpool, &view.rowstate, &view.rowclause_side);
    if (st != 0) {
      callback_call_info_hook(env, 11);
      return st;
    }
    // Orbit bounds, unless orbital fixing breaks the symmetry.
    if (!orbital_fixing && (sym == -1 || sym > 2) && has_sym) view.symmetry = rec;
    MipPropResult res{};
    int pst = 0;
    // A node without cached bounds of the node it starts from has every
    // row seeded.
    const int inf = mipminip_propagate(env, &view, work, mode, mode == 2 ? 1 : 0, 1, automatic ? budget : 0,
                                       listlen > 0 ? list : nullptr, directed ? dirs : nullptr, listlen, r->lmarks,
                                       r->umarks, &res, nullptr, nullptr, &pst);
    ran = mode != 0;
    if (pst != 0 && pst != 1003) st = pst;
    if (st == 0 && pst == 0 && inf) *infeasible = 1;
  }
  // Indicator binaries settled in the working bounds without a mark (a
  // cached node's or the global bounds) go to the LP as well.
  if (st == 0 && !*infeasible && lp->lpdata->indset != nullptr) {
    const IndicatorSet *ind = lp->lpdata->indset;
    for (int32_t q = 0; q < ind->count; ++q) {
      const int32_t j = ind->indcol != nullptr ? ind->indcol[q] : -1;
      if (j < 0 || j >= n) continue;
      if (r->lb[j] >= 1.0 && r->lmarks[j] == 0 && r->lb[j] > r->lplb[j] + epint) r->lmarks[j] = 1;
      if (r->ub[j] <= 0.0 && r->umarks[j] == 0 && r->ub[j] < r->lpub[j] - epint) r->umarks[j] = 1;
    }
    ticks += uint64_t(ind->count);
  }
  // Hand the changes over: fixings and marked bounds to the LP, bounds
  // moved by more than 0.01 to the postponed list.
  int32_t k = 0;
  for (int32_t j = 0; st == 0 && !*infeasible && j < n; ++j) {
    for (int side = 0; side < 2; ++side) {
      int32_t &mark = side == 0 ? r->lmarks[j] : r->umarks[j];
      const int32_t mk = mark;
      mark = 0;
      const double v = side == 0 ? r->lb[j] : r->ub[j];
      const double cur = side == 0 ? r->lplb[j] : r->lpub[j];
      const bool tighter = side == 0 ? v > cur + epint : v < cur - epint;
      if (!tighter) continue;
      const char kind = side == 0 ? 'L' : 'U';
      const bool to_lp = h2123 ? (ctype[j] != 'C' && std::fabs(v) < 2.1e9)
                               : (mk == 1 && mipminip_bound_is_usable(ctype[j], std::fabs(v)));
      if (to_lp) {
        r->chg_col[k] = j;
        r->chg_kind[k] = kind;
        r->chg_val[k] = v;
        ++k;
        const double other = side == 0 ? r->lpub[j] : r->lplb[j];
        if (ctype[j] == 'B' || std::fabs(other - v) <= 1e-10) ++fixings;
        else ++tightenings;
        ++*changes;
      } else if (!h2123 && mk == -1 && mipminip_bound_is_usable(ctype[j], std::fabs(v))) {
        r->post_col[r->npost] = j;
        r->post_kind[r->npost] = kind;
        r->post_val[r->npost] = v;
        ++r->npost;
      }
    }
  }
  if (st == 0 && !*infeasible) st = hand_over(env, node_lp, w, r, k, ctype);
  ticks += 2 * uint64_t(n);
  // Cache the node's bounds for its dive child.
  if (st == 0 && !*infeasible) {
    const int64_t id = g_next_node_id.fetch_add(1, std::memory_order_relaxed);
    st = cache_store(env, r, cache_key, last_child != 0, id, n, chains);
    if (st == 0) r->current = id;
    if (st == 0 && new_key != nullptr) *new_key = id;
  }
  detmt_charge(env, ticks);
  if (ran) {
    const int64_t df = *infeasible ? 100 : fixings, dt = *infeasible ? 0 : tightenings;
    const int64_t dk = int64_t(detmt_env_clock(env)->count - tick0);
    ++r->calls;
    r->fixings += df;
    r->tightenings += dt;
    r->ticks += dk;
    if (s->nodestats[1] != nullptr) {
      const int u = mipstats_add_locked(env, s->nodestats[1], 1, 0, df, 0, dt, 0, dk);
      if (st == 0) st = u;
    }
  }
  callback_call_info_hook(env, 11);
  return st;
}

int mipminip_apply_postponed(ZLVENV *env, ZLVLP *node_lp, ZLVLP *lp, MipWorkerContext *w, int32_t *count) {
  *count = 0;
  if (w == nullptr || w->nodepresolve == nullptr || w->nodepresolve->npost == 0 || w->x == nullptr) return 0;
  if (simparam::int_or<2123>(env, 0) != 0 || node_lp == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  MipNodePresolve *r = w->nodepresolve;
  const int32_t n = r->ncols;
  if (node_lp->lpdata->cols != n) return 0;
  int st = query_getlb(env, node_lp, r->lplb, 0, n - 1);
  if (st == 0) st = query_getub(env, node_lp, r->lpub, 0, n - 1);
  if (st != 0) return st;
  const double epint = simparam::dbl_or<ZLV_PARAM_EPINT>(env, 1e-5);
  const char *ctype = lp->lpdata->ctype;
  auto cuts_off = [&](int32_t k) {
    const int32_t j = r->post_col[k];
    const double v = r->post_val[k], x = w->x[j];
    if (r->post_kind[k] == 'L') return x < v - epint && v - r->lplb[j] > epint;
    return x > v + epint && v - r->lpub[j] < -epint;
  };
  int32_t first = 0;
  while (first < r->npost && !cuts_off(first)) ++first;
  int32_t k = 0;
  for (int32_t q = first; q < r->npost; ++q) {
    if (!cuts_off(q)) continue;
    r->chg_col[k] = r->post_col[q];
    r->chg_kind[k] = r->post_kind[q];
    r->chg_val[k] = r->post_val[q];
    ++k;
  }
  detmt_charge(env, uint64_t(r->npost) * 2);
  st = hand_over(env, node_lp, w, r, k, ctype);
  if (st == 0) *count = k;
  return st;
}
