// Taking open nodes and global bound tightenings out of a stopped search,
// in the column space of the caller's problem.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Where the results go: the caller's arrays with their capacities, and the
// counters of what was needed (they advance past the capacities).
struct GrabOut {
  int32_t *ind;
  double *val;
  char *type;
  int64_t space;
  int64_t entries;
  double *rhs;
  char *sense;
  int64_t *ends;
  int64_t rowspace;
  int64_t rows;
  int32_t *rowind;
  double *rowval;
  int64_t nzspace;
  int64_t nz;

  void entry(int32_t j, char t, double v) {
    if (entries < space) {
      if (ind != nullptr) ind[entries] = j;
      if (type != nullptr) type[entries] = t;
      if (val != nullptr) val[entries] = v;
    }
    ++entries;
  }
  // A row's entries are copied only when all of them fit; its end
  // position, sense and right-hand side while the row count is below the
  // row capacity.
  void row(int32_t len, const int32_t *rind, const double *rval, char sn, double r) {
    if (len >= 0 && nz + len <= nzspace) {
      for (int32_t k = 0; k < len; ++k) {
        if (rowind != nullptr) rowind[nz + k] = rind[k];
        if (rowval != nullptr) rowval[nz + k] = rval[k];
      }
    }
    nz += std::max(len, 0);
    if (rows < rowspace) {
      if (ends != nullptr) ends[rows] = nz;
      if (sense != nullptr) sense[rows] = sn;
      if (rhs != nullptr) rhs[rows] = r;
    }
    ++rows;
  }
};

// The search a grab reads and how its columns map to the caller's.
struct GrabSearch {
  ZLVLP *user;
  ZLVLP *work;  // the problem the search ran on
  MipSearchState *state;
  bool presolved;
  const int32_t *origin;  // search column -> caller's column (presolved path)
  const int32_t *crush;   // caller's column -> search column (presolved path)
  int32_t user_cols;
  int32_t *scratch_ind;   // one entry per caller's column (presolved path)
  double *scratch_val;
};

// With a presolve state the search ran on the presolved problem; otherwise
// on the problem itself.
int locate_search(ZLVENV *env, ZLVLP *lp, GrabSearch *g) {
  *g = GrabSearch{lp, lp, nullptr, false, nullptr, nullptr, lp->lpdata->cols, nullptr, nullptr};
  if (lp->presolve != nullptr) {
    ZLVLP *red = nullptr;
    (void)preadv_getredlp(env, lp, &red);
    g->presolved = true;
    g->work = red;
    if (red == nullptr || !ouris_is_problem(red)) return 3412;
    int s = preadv_presolve_maps(env, lp, &g->crush, &g->origin);
    if (s != 0) return s;
  }
  g->state = g->work->mipdata != nullptr ? g->work->mipdata->search : nullptr;
  return g->state != nullptr ? 0 : 3412;
}

int alloc_scratch(ZLVENV *env, GrabSearch *g) {
  if (!g->presolved) return 0;
  const size_t n = size_t(g->user_cols > 0 ? g->user_cols : 1);
  g->scratch_ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, n * sizeof(int32_t)));
  g->scratch_val = static_cast<double *>(zlvsys_malloc(env->allocator, n * sizeof(double)));
  return g->scratch_ind != nullptr && g->scratch_val != nullptr ? 0 : 1001;
}

void free_scratch(ZLVENV *env, GrabSearch *g) {
  zlvsys_free(env->allocator, &g->scratch_ind);
  zlvsys_free(env->allocator, &g->scratch_val);
}

char flipped(char t) { return t == 'L' ? 'U' : t == 'U' ? 'L' : t; }

// One bound (search column g, type t, value v) as a bound entry of the
// caller's columns, or as a row when the search column stands for a form
// of several of them. `drop_rows` counts such a row without storing it.
int map_bound(ZLVENV *env, GrabSearch *gs, GrabOut *out, int32_t g, char t, double v, bool drop_rows) {
  if (!gs->presolved) {
    if (g >= 0) out->entry(g, t, v);
    return 0;
  }
  if (g < 0 || g >= gs->work->lpdata->cols) return 0;
  const int32_t h = gs->origin != nullptr ? gs->origin[g] : -1;
  if (h >= 0 && h < gs->user_cols && gs->crush != nullptr && gs->crush[h] == g) {
    out->entry(h, t, v);
    return 0;
  }
  const double one = 1.0;
  int32_t len = 0;
  double offset = 0.0;
  const int s = preadv_uncrushform(env, gs->user, 1, &g, &one, &len, &offset, gs->scratch_ind, gs->scratch_val);
  if (s != 0) return s;
  // The form reads g = sum a x + offset, so g against v is sum a x against
  // v plus the constant -offset.
  const double rhs = v - offset;
  if (len == 1) {
    const double a = gs->scratch_val[0];
    if (a == 0.0) return 0;
    // A negative coefficient turns a lower bound into an upper one.
    out->entry(gs->scratch_ind[0], a < 0 ? flipped(t) : t, rhs / a);
  } else if (len > 1) {
    if (drop_rows) {
      ++out->rows;
      return 0;
    }
    // Fixing both bounds is an equation, not only its lower half.
    out->row(len, gs->scratch_ind, gs->scratch_val, t == 'U' ? 'L' : t == 'B' ? 'E' : 'G', rhs);
  }
  return 0;
}

// One cut row of the search space as a row of the caller's columns.
int map_row(ZLVENV *env, GrabSearch *gs, GrabOut *out, int32_t len, int32_t *ind, double *val, char sense,
            double rhs) {
  if (!gs->presolved) {
    out->row(len, ind, val, sense, rhs);
    return 0;
  }
  int32_t plen = 0;
  double offset = 0.0;
  const int s = preadv_uncrushform(env, gs->user, len, ind, val, &plen, &offset, gs->scratch_ind, gs->scratch_val);
  if (s != 0) return s;
  out->row(plen, gs->scratch_ind, gs->scratch_val, sense, rhs - offset);
  return 0;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The work problem's node LP, worker context, row store and column
// buckets, each made when missing (a stopped search keeps its own for a
// later resume).
int prepare_work(ZLVENV *env, ZLVLP *work, ZLVLP **node_lp) {
  int s = 0;
  if (work->presolved == nullptr || work->presolved->probtype != ZLV_PROB_NODELP)
    s = mipload_probtypeswitch(env, work);
  if (s == 0 && work->mipdata->worker == nullptr) s = mip_newworkerctx(env, work);
  // The row store a search makes for its heuristics, which the search
  // frees when it stops.
  if (s == 0 && work->mipdata->rowstore == nullptr) s = mip_newrowstore(env, work);
  MipPackInfo *info = nullptr;
  if (s == 0) s = mippack_attach(env, work, &info);
  *node_lp = s == 0 ? work->presolved : nullptr;
  return s;
}

// The lists one node is unpacked into and packed from. They are the
// grab's own, so that the worker's lists, which describe what its node LP
// holds, stay intact for a resumed search.
struct NodeLists {
  BoundChangeList *bounds = nullptr;
  BoundChangeList *bounds2 = nullptr;
  LocalCutList *cuts = nullptr;
  LocalImplicationList *implications = nullptr;

  int make(ZLVENV *env) {
    int s = 0;
    bounds = mipbdchg_new(env, &s);
    if (s == 0) bounds2 = mipbdchg_new(env, &s);
    return s;
  }
  void release(ZLVENV *env) {
    mipbdchg_free(env, &bounds);
    mipbdchg_free(env, &bounds2);
    miplclst_free(env, &cuts);
    miplimp_free(env, &implications);
  }
  // The node's further lists move here while it is unpacked; packing
  // copies them back into the node.
  void take_from(ZLVENV *env, MipNode *node) {
    mipbdchg_clear(bounds);
    mipbdchg_clear(bounds2);
    miplclst_free(env, &cuts);
    miplimp_free(env, &implications);
    MipNodeData *d = node->data;
    if (d == nullptr) return;
    std::swap(cuts, d->cuts);
    std::swap(implications, d->implications);
    if (d->bounds2 != nullptr) {
      std::swap(bounds2, d->bounds2);
      mipbdchg_free(env, &d->bounds2);
    }
  }
  // Puts the moved lists back into a node that was not unpacked.
  int give_back(ZLVENV *env, MipNode *node) {
    const bool any = cuts != nullptr || implications != nullptr || mipbdchg_count(bounds2) > 0;
    if (!any) return 0;
    int s = node->data == nullptr ? mipnode_lpdata_new(env, &node->data) : 0;
    if (s != 0) return s;
    MipNodeData *d = node->data;
    if (d->cuts == nullptr) std::swap(cuts, d->cuts);
    if (d->implications == nullptr) std::swap(implications, d->implications);
    if (mipbdchg_count(bounds2) > 0 && d->bounds2 == nullptr) d->bounds2 = mipbdchg_copynew(env, bounds2, &s);
    return s;
  }
  MipPackLists pack() { return MipPackLists{bounds, cuts, implications, bounds2}; }
};

// Unpacks one node, maps its bound changes and local cuts, and packs it
// again. A failed mapping still packs the node; when that fails too the
// tree is lost for it (3412).
int grab_one(ZLVENV *env, GrabSearch *gs, GrabOut *out, ZLVLP *node_lp, MipNode *node, NodeLists *lists) {
  ZLVLP *work = gs->work;
  MipData *mip = work->mipdata;
  const char *ctype = work->lpdata->ctype;
  const int32_t n = work->lpdata->cols;
  lists->take_from(env, node);
  MipPackLists pl = lists->pack();
  int s = mippack_unpacknode(env, node_lp, mip, ctype, node, &pl, 0);
  if (s != 0) {
    (void)lists->give_back(env, node);
    return s;
  }
  int ms = 0;
  const BoundChangeList *b = lists->bounds;
  for (int32_t k = 0; ms == 0 && k < b->count; ++k)
    ms = map_bound(env, gs, out, b->indices[k], b->kinds[k], b->values[k], false);
  const BoundChangeList *b2 = lists->bounds2;
  for (int32_t k = 0; ms == 0 && k < mipbdchg_count(b2); ++k)
    ms = map_bound(env, gs, out, b2->indices[k], b2->kinds[k], b2->values[k], false);
  if (ms == 0 && lists->cuts != nullptr && miplclst_count(lists->cuts) > 0) {
    const size_t cap = size_t(n > 0 ? n : 1);
    auto *ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, cap * sizeof(int32_t)));
    auto *val = static_cast<double *>(zlvsys_malloc(env->allocator, cap * sizeof(double)));
    if (ind == nullptr || val == nullptr) ms = 1001;
    for (int32_t k = 0; ms == 0 && k < miplclst_count(lists->cuts); ++k) {
      int type = 0;
      int32_t level = 0, nnz = 0;
      double rhs = 0.0;
      char sense = 'L';
      ms = mipcpool_listreadcut(env, &lists->cuts->cuts, k, &type, &level, &nnz, &rhs, &sense, ind, val);
      if (ms == 0 && (nnz < 0 || nnz > n)) ms = 9012;
      // A cut the pool has dropped since has nothing left to give.
      if (ms == 0 && level >= 0) ms = map_row(env, gs, out, nnz, ind, val, sense, rhs);
    }
    zlvsys_free(env->allocator, &ind);
    zlvsys_free(env->allocator, &val);
  }
  pl = lists->pack();
  s = mippack_packnode(env, node_lp, mip, ctype, node, &pl, 0);
  if (ms != 0) return s != 0 ? 3412 : ms;
  return s;
}

}  // namespace

int mipuchg_grabnodes(ZLVENV *env, ZLVLP *lp, int64_t *nodecnt, double *bound, int32_t *cnt, int32_t *bdbeg,
                      int32_t *ind, double *val, char *type, int32_t space, int32_t *surplus, int32_t *rowcnt,
                      int32_t *rowbeg, double *rhs, char *sense, int32_t rowspace, int32_t *rowsurplus,
                      int64_t *nzcnt, int64_t *ends, int32_t *rowind, double *rowval, int64_t nzspace,
                      int64_t *nzsurplus, int64_t count) {
  for (int32_t *p : {cnt, surplus, rowcnt, rowsurplus})
    if (p != nullptr) *p = 0;
  for (int64_t *p : {nodecnt, nzcnt, nzsurplus})
    if (p != nullptr) *p = 0;
  if (!ouris_is_problem(lp)) return 1009;
  if (count < 0 || space < 0 || rowspace < 0 || nzspace < 0) return 1003;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  GrabSearch gs{};
  s = locate_search(env, lp, &gs);
  if (s != 0) return s;
  ZLVLP *work = gs.work;
  MipSearchState *state = gs.state;
  ZLVLP *node_lp = nullptr;
  s = prepare_work(env, work, &node_lp);
  if (s == 0) s = alloc_scratch(env, &gs);
  if (s != 0) {
    free_scratch(env, &gs);
    return s;
  }
  // Pending nodes of the workers join the store, so that the removal sees
  // every open node.
  MipNodeList *list = state->nodestore != nullptr ? state->nodestore->list : nullptr;
  for (int32_t w = 0; s == 0 && list != nullptr && list->pending != nullptr && w < list->workers; ++w)
    if (list->pending_count[w] > 0) s = mipnode_storeflush(env, state, w);
  const int64_t stored = mipnode_storecount(state->nodestore);
  int64_t want = count;
  bool with_current = false;
  if (want > stored) {
    want = stored;
    if (state->root != nullptr) {
      with_current = true;
      ++want;
    }
  }
  Allocator *a = env->allocator;
  auto **taken = static_cast<MipNode **>(zlvsys_calloc(a, size_t(want > 0 ? want : 1), sizeof(MipNode *)));
  if (s == 0 && taken == nullptr) s = 1001;
  int64_t ntaken = 0;
  if (s == 0 && with_current) {
    taken[ntaken++] = state->root;
    state->root = nullptr;
  }
  while (s == 0 && ntaken < want) {
    MipNode *node = nullptr;
    s = ZLVPremovebestdistmipbbnode(env, state, &node);
    if (s != 0 || node == nullptr) break;
    taken[ntaken++] = node;
  }
  GrabOut out{ind, val, type, space, 0, rhs, sense, ends, rowspace, 0, rowind, rowval, nzspace, 0};
  NodeLists lists;
  if (s == 0) s = lists.make(env);
  const double objsense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  int64_t done = 0;
  for (; s == 0 && done < ntaken; ++done) {
    MipNode *node = taken[done];
    if (done < count && bound != nullptr) bound[done] = objsense * node->bound;
    if (bdbeg != nullptr) bdbeg[done] = clamp32(out.entries);
    if (rowbeg != nullptr) rowbeg[done] = clamp32(out.rows);
    s = grab_one(env, &gs, &out, node_lp, node, &lists);
  }
  lists.release(env);
  free_scratch(env, &gs);
  if (nodecnt != nullptr) *nodecnt = ntaken;
  if (cnt != nullptr) *cnt = clamp32(std::min(out.entries, out.space));
  if (surplus != nullptr) *surplus = clamp32(out.space - out.entries);
  if (rowcnt != nullptr) *rowcnt = clamp32(std::min(out.rows, out.rowspace));
  if (rowsurplus != nullptr) *rowsurplus = clamp32(out.rowspace - out.rows);
  if (nzcnt != nullptr) *nzcnt = std::min(out.nz, out.nzspace);
  if (nzsurplus != nullptr) *nzsurplus = out.nzspace - out.nz;
  if (s == 0 && (out.entries > out.space || out.rows > out.rowspace || out.nz > out.nzspace)) s = 1207;
  if (s == 0) {
    if (MipRunStats *rs = static_cast<MipRunStats *>(state->runstats)) mipstat_nodes_removed(env, rs, ntaken);
    for (int64_t k = 0; k < ntaken; ++k) mipnode_free(env, &taken[k]);
  } else {
    // Nothing is lost: the nodes go back in reverse order, the current
    // node to the search state it came from.
    int back = 0;
    for (int64_t k = ntaken - 1; k >= 0; --k) {
      if (taken[k] == nullptr) continue;
      if (with_current && k == 0 && state->root == nullptr) {
        state->root = taken[k];
        taken[k] = nullptr;
        continue;
      }
      const int ps = mipnode_storepush(env, state, &taken[k], mipnode_priority(env, state, taken[k]));
      if (ps != 0) {
        if (back == 0) back = ps;
        mipnode_free(env, &taken[k]);
      }
    }
    if (back != 0 && s == 1207) s = 3412;
    if (nodecnt != nullptr && s != 1207) *nodecnt = 0;
  }
  state->stats.open_nodes = mipnode_storecount(state->nodestore) + (state->root != nullptr ? 1 : 0);
  // The problem's own search holds the counts its queries read.
  if (gs.work != gs.user && gs.user->mipdata != nullptr && gs.user->mipdata->search != nullptr)
    gs.user->mipdata->search->stats.open_nodes = state->stats.open_nodes;
  zlvsys_free(a, &taken);
  return s;
}

int mipuchg_grabglobalinfo(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *ind, double *val, char *type,
                           int32_t space, int32_t *surplus, int32_t *rowcnt, double *, char *, int32_t rowspace,
                           int32_t *rowsurplus, int64_t *nzcnt, int64_t *, int32_t *, double *, int64_t nzspace,
                           int64_t *nzsurplus) {
  for (int32_t *p : {cnt, surplus, rowcnt, rowsurplus})
    if (p != nullptr) *p = 0;
  for (int64_t *p : {nzcnt, nzsurplus})
    if (p != nullptr) *p = 0;
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  GrabSearch gs{};
  s = locate_search(env, lp, &gs);
  if (s != 0) return s;
  const MipSearchState *st = gs.state;
  if (st->glb == nullptr || st->gub == nullptr) return 3412;
  s = alloc_scratch(env, &gs);
  const LpData *d = gs.work->lpdata;
  GrabOut out{ind, val, type, space, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0};
  for (int32_t j = 0; s == 0 && j < d->cols; ++j) {
    if (st->glb[j] > d->lb[j]) s = map_bound(env, &gs, &out, j, 'L', st->glb[j], true);
    if (s == 0 && st->gub[j] < d->ub[j]) s = map_bound(env, &gs, &out, j, 'U', st->gub[j], true);
  }
  free_scratch(env, &gs);
  detmt_charge(env, uint64_t(d->cols > 0 ? d->cols : 0));
  if (s != 0) return s;
  if (cnt != nullptr) *cnt = clamp32(std::min<int64_t>(out.entries, space));
  if (surplus != nullptr) *surplus = clamp32(int64_t(space) - out.entries);
  if (rowcnt != nullptr) *rowcnt = std::min(0, rowspace);
  if (rowsurplus != nullptr) *rowsurplus = rowspace;
  if (nzcnt != nullptr) *nzcnt = std::min<int64_t>(0, nzspace);
  if (nzsurplus != nullptr) *nzsurplus = nzspace;
  return out.entries > space || rowspace < 0 || nzspace < 0 ? 1207 : 0;
}
