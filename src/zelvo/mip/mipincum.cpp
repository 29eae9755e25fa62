#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipqbb.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/simparam.h"

namespace {

constexpr double kNone = 1e75;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Reallocation that also starts from a null block.
void *grow(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}

int32_t cols_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0; }
int32_t rows_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->rows : 0; }
int32_t sense_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1 : 1;
}

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// Writes the lock-free view of the record; the caller holds the write lock
// or owns the store alone, so there is one writer at a time.
void publish_view(MipIncumbentStore *s) {
  const uint64_t q = s->view_seq.load(std::memory_order_relaxed);
  s->view_seq.store(q + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  s->view_objective.store(s->record->solution.objective, std::memory_order_relaxed);
  s->view_initial.store(s->record->initial_cutoff, std::memory_order_relaxed);
  s->view_unchecked.store(s->record->solution.unchecked, std::memory_order_relaxed);
  s->view_seq.store(q + 2, std::memory_order_release);
}

struct View {
  double objective;
  double initial;
  int32_t unchecked;
};

void wrlock(ZLVENV *env, MipIncumbentStore *s) {
  mip_rwlock_wrlock_timed(env, s->lock);
  s->write_held = 1;
}
void rdlock(ZLVENV *env, MipIncumbentStore *s) { mip_rwlock_rdlock_timed(env, s->lock); }
// A writer publishes what it changed before it lets the others in. A reader
// sees write_held 0: the writer cleared it before its release.
void unlock(MipIncumbentStore *s) {
  if (s->write_held) {
    s->write_held = 0;
    publish_view(s);
  }
  pthread_rwlock_unlock(&s->lock->lock);
}

// The incumbent's objective, unchecked mark and initial cutoff as one
// consistent view, without the lock while no writer interferes; after a
// few torn reads it is taken under the read lock.
View read_view(ZLVENV *env, MipIncumbentStore *s) {
  for (int tries = 0; tries < 64; ++tries) {
    const uint64_t a = s->view_seq.load(std::memory_order_acquire);
    if (a & 1) continue;
    View v{s->view_objective.load(std::memory_order_relaxed), s->view_initial.load(std::memory_order_relaxed),
           s->view_unchecked.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if (s->view_seq.load(std::memory_order_relaxed) == a) return v;
  }
  rdlock(env, s);
  View v{s->record->solution.objective, s->record->initial_cutoff, s->record->solution.unchecked};
  unlock(s);
  return v;
}

// Problem links: a presolved problem, and each worker clone of it, links to
// the problem it was presolved from (its self2 names that problem, whose
// presolve state holds a presolved problem of the same columns); every
// other problem links to itself. The first link of a problem is that
// problem or itself, the next link that problem or none.
ZLVLP *parent_of(ZLVLP *lp) {
  if (lp == nullptr) return nullptr;
  ZLVLP *p = lp->self2;
  if (p == nullptr || p == lp || p->presolve == nullptr || p->presolve->presolved == nullptr ||
      cols_of(p->presolve->presolved) != cols_of(lp))
    return nullptr;
  return p;
}
ZLVLP *first_link(ZLVLP *lp) {
  ZLVLP *p = parent_of(lp);
  return p != nullptr ? p : lp;
}
ZLVLP *next_link(ZLVLP *lp) { return parent_of(lp); }

// The column space an uncrush through p writes: the problem's columns and
// those its presolve state keeps beyond them.
int32_t uncrush_len(const ZLVLP *p) {
  const int32_t n = cols_of(p);
  return p->presolve != nullptr && p->presolve->ncols > n ? p->presolve->ncols : n;
}

// x of p's presolved problem back to p's columns (out: cols_of(p) values).
int uncrush_through(ZLVENV *env, ZLVLP *p, const double *x, double *out) {
  const int32_t len = uncrush_len(p);
  double *w = static_cast<double *>(zlvsys_malloc(alloc_of(env), size_t(std::max(len, 1)) * sizeof(double)));
  if (w == nullptr) return 1001;
  const int s = preadv_uncrushx(env, p, w, x, len);
  if (s == 0) std::memcpy(out, w, size_t(std::max(0, cols_of(p))) * sizeof(double));
  zlvsys_free(alloc_of(env), &w);
  return s;
}

double *alloc_dbl(ZLVENV *env, int64_t n) {
  return static_cast<double *>(zlvsys_malloc(alloc_of(env), size_t(std::max<int64_t>(n, 1)) * sizeof(double)));
}

// Longest chain of problem links followed; a longer one is taken as a
// broken link rather than walked.
constexpr int kMaxLinks = 64;
constexpr int kNotLinked = -1;

// Position of `to` on the chain of next links that starts at `from`
// (0: from itself), or -1. chain receives the problems passed.
int link_position(ZLVLP *from, ZLVLP *to, ZLVLP **chain) {
  ZLVLP *cur = from;
  for (int k = 0; k < kMaxLinks && cur != nullptr; ++k) {
    chain[k] = cur;
    if (cur == to) return k;
    cur = next_link(cur);
  }
  return -1;
}

// x in from's columns carried into to's columns (out: cols_of(to) values)
// along the presolve links: uncrushed level by level when `to` lies above
// `from` on its chain, crushed level by level when it lies below.
// kNotLinked when the two problems are not on one chain (nothing written).
int carry_point(ZLVENV *env, ZLVLP *from, ZLVLP *to, const double *x, double *out) {
  ZLVLP *chain[kMaxLinks];
  bool down = false;
  int k = link_position(from, to, chain);
  if (k < 0) {
    k = link_position(to, from, chain);
    down = true;
  }
  if (k < 0) return kNotLinked;
  // A problem without columns has a valid empty point: the buffers keep at
  // least one slot so that the point handed to the crush or uncrush is
  // never null, which they refuse as missing data.
  int32_t len = std::max(0, cols_of(from));
  std::vector<double> cur(size_t(std::max(1, len)), 0.0);
  std::copy(x, x + len, cur.begin());
  if (!down && k > 0) {
    // Up: the chain runs from `from` to `to`, one uncrush per level.
    double *w = nullptr;
    int32_t wlen = 0;
    const int s = preadv_uncrushx_chain(env, chain + 1, k, cur.data(), &w, &wlen);
    if (s != 0) return s;
    len = std::max(0, wlen);
    cur.assign(size_t(std::max(1, len)), 0.0);
    std::copy(w, w + len, cur.begin());
    zlvsys_free(alloc_of(env), &w);
  }
  for (int i = 1; down && i <= k; ++i) {
    // Down: the chain runs from `to` to `from`, one crush per level.
    ZLVLP *const at = chain[k - i];
    std::vector<double> next(size_t(std::max(1, cols_of(at))), 0.0);
    const int s = preadv_crushx_search(env, chain[k - i + 1], cur.data(), next.data());
    if (s != 0) return s;
    len = std::max(0, cols_of(at));
    cur.swap(next);
  }
  std::copy(cur.begin(), cur.begin() + len, out);
  detclock_charge(clock_of(env), uint64_t(len) * uint64_t(k + 1));
  return 0;
}
int32_t *alloc_int(ZLVENV *env, int64_t n) {
  return static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), size_t(std::max<int64_t>(n, 1)) * sizeof(int32_t)));
}

// Buffers an installation lets go of while it holds the store's write lock
// are kept on the installing thread's retire list, when one is open, and
// freed after the lock is released, so that other installers and readers
// do not wait for the allocator.
struct RetireList {
  ZLVENV *env;
  void *blocks[8];
  MipNormsRecord *norms[2];
  int nblocks = 0;
  int nnorms = 0;
};
thread_local RetireList *t_retire = nullptr;

// Opens a retire list for the scope; its buffers are freed when the scope
// ends (after the lock of the scope's installation was released).
class RetireScope {
 public:
  explicit RetireScope(ZLVENV *env) : prev_(t_retire) {
    list_.env = env;
    t_retire = &list_;
  }
  ~RetireScope() {
    t_retire = prev_;
    for (int i = 0; i < list_.nblocks; ++i) zlvsys_free(alloc_of(list_.env), &list_.blocks[i]);
    for (int i = 0; i < list_.nnorms; ++i) mipnorms_free(list_.env, &list_.norms[i]);
  }
  RetireScope(const RetireScope &) = delete;
  RetireScope &operator=(const RetireScope &) = delete;

 private:
  RetireList list_;
  RetireList *prev_;
};

// Puts p on the open retire list of env, when there is one with room.
bool retire(ZLVENV *env, void *p, bool norms) {
  RetireList *r = t_retire;
  if (r == nullptr || r->env != env) return false;
  if (norms) {
    if (r->nnorms >= 2) return false;
    r->norms[r->nnorms++] = static_cast<MipNormsRecord *>(p);
  } else {
    if (r->nblocks >= 8) return false;
    r->blocks[r->nblocks++] = p;
  }
  return true;
}

// Frees *p, or puts it on the open retire list; *p becomes null.
template <class T>
void drop_block(ZLVENV *env, T **p) {
  if (*p != nullptr && retire(env, *p, false))
    *p = nullptr;
  else
    zlvsys_free(alloc_of(env), p);
}

void drop_norms(ZLVENV *env, MipNormsRecord **p) {
  if (*p != nullptr && retire(env, *p, true))
    *p = nullptr;
  else
    mipnorms_free(env, p);
}

// Reuses *buf when it has n slots, else replaces it; false without memory.
bool ensure_dbl(ZLVENV *env, double **buf, int32_t *len, int32_t n) {
  if (*buf != nullptr && *len == n) return true;
  double *p = alloc_dbl(env, n);
  if (p == nullptr) return false;
  drop_block(env, buf);
  *buf = p;
  *len = n;
  return true;
}

// Copies a status array, reallocating only when the count differs.
bool copy_status(ZLVENV *env, int32_t **dst, int32_t *dlen, const int32_t *src, int32_t n) {
  if (src == nullptr || n <= 0) {
    drop_block(env, dst);
    *dlen = 0;
    return true;
  }
  if (*dst == nullptr || *dlen != n) {
    int32_t *p = alloc_int(env, n);
    if (p == nullptr) return false;
    drop_block(env, dst);
    *dst = p;
    *dlen = n;
  }
  std::memcpy(*dst, src, size_t(n) * sizeof(int32_t));
  return true;
}

void empty_solution(MipSolution *sol) {
  *sol = MipSolution{};
  sol->origin = -1;
  sol->seq = -1;
  sol->node_found = -1;
  sol->aux_count = -1;
  sol->objective = kNone;
  sol->x_len = -1;
  sol->x_original_len = -1;
  sol->source_kind = -1;
}

void copy_header(MipSolution *dst, const MipSolution *src) {
  dst->origin = src->origin;
  dst->seq = src->seq;
  dst->node_found = src->node_found;
  dst->aux_count = src->aux_count;
  dst->tick_stamp = src->tick_stamp;
  dst->filled = src->filled;
  dst->unchecked = src->unchecked;
  dst->stale = src->stale;
  dst->producer_flag = src->producer_flag;
  dst->objective = src->objective;
  dst->source_kind = src->source_kind;
}

// Lattice value of the cutoff rule for a value m.
double lattice(const MipIncumbentStore *s, double m) {
  const double q = s->objective_step;
  const double k = std::ceil((m - s->objective_base - s->objective_offset) / q - 1e-13) - 1.0;
  const double margin = std::max(1e-6, std::min(1.0, q) * s->int_tolerance);
  return std::min(m, margin + s->objective_base + s->objective_offset + q * k);
}

// The search state learns the new incumbent objective: it becomes the
// reference value of the estimate keys, and its gap to the root objective
// per unit of the root's infeasibility sum the weight of the estimates.
// The keys of the rules that read them are computed again; pruning the
// open nodes is the installer's next step.
void notify_search(ZLVENV *env, MipIncumbentStore *s, double objective) {
  MipSearchState *st = s->search;
  if (st == nullptr) return;
  st->gapref_value = objective;
  st->reference_value = objective;
  const double g = std::max(0.0, objective - st->root_obj);
  if (st->root_ninf > 0 && st->root_suminf > 1e-13) {
    st->gapref_count = g / st->root_ninf;
    st->gapref_sum = g / st->root_suminf;
    st->estimate_weight = st->gapref_sum;
  }
  const MipNodeStore *ns = st->nodestore;
  if (env != nullptr && ns != nullptr && !mipnode_storeempty(ns, nullptr) &&
      (ns->rule == 3 || ns->rule == 4 || (ns->rule == 2 && ns->varsel != 4)))
    mipnodel_rekey(env, st);
}

// Root-bound tightening after an installation, outside the store's lock,
// with the owner's symmetry record unless the owner flag is set.
void tighten_owner(ZLVENV *env, MipIncumbentStore *s) {
  if (s->owner == nullptr || s->search == nullptr) return;
  const double c = s->incumbent_prunes == 1 ? s->record->cutoff : s->record->initial_cutoff;
  const void *symmetry = s->owner_flag != 0 ? nullptr : mipbb_link->mipsymm_record_of(s->owner);
  miprtbds_tighten_by_cutoff(env, s->owner, s->search, symmetry, 1, c);
}

void free_entry(ZLVENV *env, MipHistoryEntry *e) {
  mipincum_solution_clear(env, &e->sol);
  e->from_master = 0;
}

// Copies a history entry's header and values into a preallocated entry
// (the target keeps its buffer lengths; status and warm start dropped).
void copy_entry_into(ZLVENV *env, MipHistoryEntry *dst, const MipHistoryEntry *src, DetClock *clock) {
  copy_header(&dst->sol, &src->sol);
  if (dst->sol.x != nullptr && src->sol.x != nullptr)
    std::memcpy(dst->sol.x, src->sol.x, size_t(std::max(0, std::min(dst->sol.x_len, src->sol.x_len))) * sizeof(double));
  if (dst->sol.x_original != nullptr && src->sol.x_original != nullptr)
    std::memcpy(dst->sol.x_original, src->sol.x_original,
                size_t(std::max(0, std::min(dst->sol.x_original_len, src->sol.x_original_len))) * sizeof(double));
  zlvsys_free(alloc_of(env), &dst->sol.col_status);
  zlvsys_free(alloc_of(env), &dst->sol.row_status);
  dst->sol.col_status_len = 0;
  dst->sol.row_status_len = 0;
  mipnorms_free(env, &dst->sol.warm_start);
  dst->from_master = 1;
  detclock_charge(clock, uint64_t(std::max(0, dst->sol.x_len)) + uint64_t(std::max(0, dst->sol.x_original_len)));
}

void copy_ring_from(ZLVENV *env, MipIncumbentRecord *dst, const MipIncumbentRecord *src, DetClock *clock) {
  const int32_t n = std::min(src->history_fill, dst->history_capacity);
  for (int32_t i = 0; i < n; ++i) copy_entry_into(env, &dst->history[i], &src->history[i], clock);
  dst->history_fill = n;
}

void free_pending(ZLVENV *env, MipIncumbentStore *s) {
  MipPendingSolution *n = s->pending_head;
  while (n != nullptr) {
    MipPendingSolution *next = n->next;
    mipincum_list_free_node(env, &n);
    n = next;
  }
  s->pending_head = s->pending_tail = nullptr;
  s->pending_count = 0;
}

int resize_locked(ZLVENV *env, MipIncumbentStore *s, int32_t capacity);

void link_tail(MipIncumbentStore *s, MipPendingSolution *n) {
  n->next = nullptr;
  n->prev = s->pending_tail;
  if (s->pending_tail != nullptr) s->pending_tail->next = n;
  else s->pending_head = n;
  s->pending_tail = n;
  ++s->pending_count;
}

}  // namespace

// ---- Solution records -------------------------------------------------------------

int mipincum_solution_init(ZLVENV *, MipSolution *sol, int32_t, int32_t) {
  empty_solution(sol);
  return 0;
}

// Under an installation's write lock the buffers wait on its retire list.
void mipincum_solution_clear(ZLVENV *env, MipSolution *sol) {
  drop_block(env, &sol->x);
  drop_block(env, &sol->x_original);
  drop_block(env, &sol->col_status);
  drop_block(env, &sol->row_status);
  drop_norms(env, &sol->warm_start);
  sol->x_len = -1;
  sol->x_original_len = -1;
  sol->col_status_len = 0;
  sol->row_status_len = 0;
}

void mipincum_solution_free(ZLVENV *env, MipSolution **sol) {
  if (sol == nullptr || *sol == nullptr) return;
  mipincum_solution_clear(env, *sol);
  zlvsys_free(alloc_of(env), sol);
}

void mipincum_solution_setinfo(MipSolution *sol, int32_t origin, int64_t a, int64_t nodes,
                               int64_t b, int64_t ticks) {
  sol->origin = origin;
  sol->seq = a;
  sol->node_found = nodes;
  sol->aux_count = b;
  sol->tick_stamp = uint64_t(ticks);
}

void mipincum_solution_clearinfo(MipSolution *sol) {
  sol->seq = 0;
  sol->aux_count = 0;
}

namespace {

MipSolution *new_record(ZLVENV *env) {
  auto *r = static_cast<MipSolution *>(zlvsys_malloc(alloc_of(env), sizeof(MipSolution)));
  if (r != nullptr) empty_solution(r);
  return r;
}

}  // namespace

int mipincum_map_to_original(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, ZLVLP *via,
                             const double *via_x, double **orig, int32_t *orig_len) {
  ZLVLP *cur = lp;
  const double *v = x;
  int32_t len = n;
  double *own = nullptr;  // the newest intermediate vector
  int status = 0;
  auto step = [&](ZLVLP *to) {
    double *w = alloc_dbl(env, cols_of(to));
    if (w == nullptr) return 1001;
    const int s = uncrush_through(env, to, v, w);
    if (s != 0) {
      zlvsys_free(alloc_of(env), &w);
      return s;
    }
    zlvsys_free(alloc_of(env), &own);
    own = w;
    v = w;
    len = cols_of(to);
    cur = to;
    return 0;
  };
  if (via != nullptr) {
    cur = via;
    v = via_x;
    len = cols_of(via);
  }
  // A chain longer than any presolve makes (the links are problem fields a
  // caller can rewire into a cycle) ends where it stands, at the problem
  // mipincum_root_original gives.
  for (int k = 0; status == 0 && k < kMaxLinks && next_link(cur) != nullptr; ++k) {
    if (v == nullptr) return 1004;
    status = step(next_link(cur));
  }
  if (status != 0) {
    zlvsys_free(alloc_of(env), &own);
    return status;
  }
  if (v == nullptr) return 1004;
  if (own != nullptr) {
    zlvsys_free(alloc_of(env), orig);
    *orig = own;
    *orig_len = len;
    return 0;
  }
  if (!ensure_dbl(env, orig, orig_len, len)) return 1001;
  std::memcpy(*orig, v, size_t(std::max(0, len)) * sizeof(double));
  detclock_charge(clock_of(env), uint64_t(std::max(0, len)));
  return 0;
}

int mipincum_solution_new(ZLVENV *env, ZLVLP *lp, int32_t producer_flag, int32_t unchecked,
                          int32_t stale, int32_t n, double objective, const double *x, ZLVLP *via,
                          const double *via_x, int32_t source_kind, MipSolution **out) {
  *out = nullptr;
  MipSolution *r = new_record(env);
  if (r == nullptr) return 1001;
  if (n < 0 || x == nullptr) {
    zlvsys_free(alloc_of(env), &r);
    return 1004;
  }
  if (!ensure_dbl(env, &r->x, &r->x_len, n)) {
    mipincum_solution_free(env, &r);
    return 1001;
  }
  std::memcpy(r->x, x, size_t(n) * sizeof(double));
  r->filled = 1;
  r->objective = objective;
  r->producer_flag = producer_flag;
  r->unchecked = unchecked;
  r->stale = stale;
  r->source_kind = source_kind;
  const int s = mipincum_map_to_original(env, lp, r->x, n, via, via_x, &r->x_original, &r->x_original_len);
  if (s != 0) {
    mipincum_solution_free(env, &r);
    return s;
  }
  *out = r;
  return 0;
}

int mipincum_solution_build(ZLVENV *env, void *, int32_t producer_flag, int32_t unchecked,
                            int32_t stale, int32_t n, double objective, const double *x,
                            int32_t n_original, const double *x_original, int32_t source_kind,
                            MipSolution **out) {
  *out = nullptr;
  if (n < 0 || n_original < 0 || (n_original > 0 && x_original == nullptr)) return 1004;
  MipSolution *r = new_record(env);
  if (r == nullptr) return 1001;
  if (!ensure_dbl(env, &r->x, &r->x_len, n) ||
      !ensure_dbl(env, &r->x_original, &r->x_original_len, n_original)) {
    mipincum_solution_free(env, &r);
    return 1001;
  }
  if (x != nullptr) {
    std::memcpy(r->x, x, size_t(n) * sizeof(double));
    r->filled = 1;
  }
  if (n_original > 0) std::memcpy(r->x_original, x_original, size_t(n_original) * sizeof(double));
  r->objective = objective;
  r->producer_flag = producer_flag;
  r->unchecked = unchecked;
  r->stale = stale;
  r->source_kind = source_kind;
  // Without values the objective is not backed by a vector.
  if (r->filled == 0) r->unchecked = 1;
  *out = r;
  return 0;
}

int mipincum_solution_copy_into(ZLVENV *env, MipSolution *dst, const MipSolution *src) {
  copy_header(dst, src);
  if (src->x != nullptr && src->x_len >= 0) {
    if (!ensure_dbl(env, &dst->x, &dst->x_len, src->x_len)) return 1001;
    std::memcpy(dst->x, src->x, size_t(src->x_len) * sizeof(double));
  } else {
    zlvsys_free(alloc_of(env), &dst->x);
    dst->x_len = -1;
  }
  if (src->x_original != nullptr && src->x_original_len >= 0) {
    if (!ensure_dbl(env, &dst->x_original, &dst->x_original_len, src->x_original_len)) return 1001;
    std::memcpy(dst->x_original, src->x_original, size_t(src->x_original_len) * sizeof(double));
  } else {
    zlvsys_free(alloc_of(env), &dst->x_original);
    dst->x_original_len = -1;
  }
  if (!copy_status(env, &dst->col_status, &dst->col_status_len, src->col_status, src->col_status_len) ||
      !copy_status(env, &dst->row_status, &dst->row_status_len, src->row_status, src->row_status_len))
    return 1001;
  mipnorms_free(env, &dst->warm_start);
  if (src->warm_start != nullptr) {
    dst->warm_start = mipnorms_copy(env, src->warm_start);
    if (dst->warm_start == nullptr) return 1001;
  }
  detclock_charge(clock_of(env), uint64_t(std::max(0, src->x_len)) + uint64_t(std::max(0, src->x_original_len)));
  return 0;
}

int mipincum_solution_clone(ZLVENV *env, const MipSolution *src, MipSolution **out) {
  *out = nullptr;
  MipSolution *r = new_record(env);
  if (r == nullptr) return 1001;
  if (mipincum_solution_copy_into(env, r, src) != 0) {
    mipincum_solution_free(env, &r);
    return 1001;
  }
  *out = r;
  return 0;
}

int mipincum_solution_set_x(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, ZLVLP *via,
                            const double *via_x, double objective, MipSolution *sol) {
  if (x == nullptr || n < 0) return 1004;
  if (sol->x == nullptr || sol->x_len != n) {
    if (!ensure_dbl(env, &sol->x, &sol->x_len, n)) return 1001;
  }
  std::memcpy(sol->x, x, size_t(n) * sizeof(double));
  sol->filled = 1;
  sol->objective = objective;
  return mipincum_map_to_original(env, lp, sol->x, n, via, via_x, &sol->x_original, &sol->x_original_len);
}

int mipincum_solution_verify(ZLVENV *env, MipSolution *sol, ZLVLP *target, ZLVLP *source) {
  if (target == source) return 0;
  const int32_t n = cols_of(target);
  double *v = alloc_dbl(env, n);
  if (v == nullptr) return 1001;
  // The point is crushed down the presolve links into the target's
  // columns (quadratic rows included), or uncrushed up when the source was
  // presolved from the target. A quadratically constrained source's point
  // is carried and checked like any other rather than dropped: the record
  // would otherwise lose the values it was offered with.
  int s = 0;
  if (sol->x == nullptr) {
    s = 1004;
  } else if (sol->x_len != cols_of(source)) {
    s = 1207;
  } else {
    s = carry_point(env, source, target, sol->x, v);
    if (s == kNotLinked) s = 1121;  // no crush leads there
  }
  if (s != 0) {
    zlvsys_free(alloc_of(env), &v);
    return s;
  }
  int feasible = 0;
  if (!sol->unchecked) {
    s = mip_checkfeasibility(env, target, 3, target->lpdata->ctype, 0.0, v, &feasible);
    if (s != 0) {
      zlvsys_free(alloc_of(env), &v);
      return s;
    }
    if (feasible) sol->objective = sense_of(target) * preutil_objective_value(target, v, clock_of(env));
  }
  zlvsys_free(alloc_of(env), &sol->x);
  sol->x = v;
  sol->x_len = n;
  sol->unchecked = feasible ? 0 : 1;
  return 0;
}

int mipincum_solution_check(ZLVENV *env, MipSolution *sol, ZLVLP *current, ZLVLP *target) {
  if (target == current) return 0;
  const int32_t n = cols_of(target);
  ZLVLP *up = next_link(target);
  // The record takes v, the point mapped into target's columns with status
  // s (v is freed when the mapping failed).
  auto take = [&](double *v, int s) {
    if (s != 0) {
      zlvsys_free(alloc_of(env), &v);
      return s;
    }
    if (!sol->unchecked) sol->objective = sense_of(target) * preutil_objective_value(target, v, clock_of(env));
    // In the model's own columns the point is its original-space point.
    if (up == nullptr && (sol->x_original == nullptr || sol->x_original_len != n)) {
      double *o = alloc_dbl(env, n);
      if (o == nullptr) {
        zlvsys_free(alloc_of(env), &v);
        return 1001;
      }
      std::memcpy(o, v, size_t(std::max(0, n)) * sizeof(double));
      zlvsys_free(alloc_of(env), &sol->x_original);
      sol->x_original = o;
      sol->x_original_len = n;
    }
    zlvsys_free(alloc_of(env), &sol->x);
    sol->x = v;
    sol->x_len = n;
    sol->stale = 0;
    return 0;
  };
  if (up != nullptr || n != sol->x_original_len || target->benders != nullptr) {
    // The record's point is carried along the presolve links between its
    // problem and the target: uncrushed up when the target lies above it,
    // crushed down when below, as many levels as lie between.
    if (current != nullptr && sol->x != nullptr) {
      if (sol->x_len != cols_of(current)) return 1207;
      double *v = alloc_dbl(env, n);
      if (v == nullptr) return 1001;
      const int s = carry_point(env, current, target, sol->x, v);
      if (s != kNotLinked) return take(v, s);
      zlvsys_free(alloc_of(env), &v);
    }
    // A record from elsewhere reaches a presolved target as its
    // original-space point crushed down the target's chain of presolves.
    ZLVLP *const root = mipincum_root_original(target);
    if (root == target || sol->x_original == nullptr) return 1120;
    if (sol->x_original_len != cols_of(root)) return 1207;
    double *v = alloc_dbl(env, n);
    if (v == nullptr) return 1001;
    return take(v, carry_point(env, root, target, sol->x_original, v));
  }
  if (sol->x_original == nullptr) return 3023;
  double *v = alloc_dbl(env, sol->x_original_len);
  if (v == nullptr) return 1001;
  std::memcpy(v, sol->x_original, size_t(std::max(0, sol->x_original_len)) * sizeof(double));
  sol->unchecked = 0;
  sol->objective = sense_of(target) * preutil_objective_value(target, v, clock_of(env));
  zlvsys_free(alloc_of(env), &sol->x);
  sol->x = v;
  sol->x_len = sol->x_original_len;
  sol->stale = 0;
  return 0;
}

ZLVLP *mipincum_next_link(ZLVLP *lp) { return next_link(lp); }

ZLVLP *mipincum_root_original(ZLVLP *lp) {
  // The links come from problem fields a caller can rewire: a chain longer
  // than any presolve makes ends the walk where it stands instead of
  // running round a cycle.
  ZLVLP *orig = lp;
  for (int k = 0; k < kMaxLinks && next_link(orig) != nullptr; ++k) orig = next_link(orig);
  return orig;
}

int mipincum_solution_check_original(ZLVENV *env, ZLVLP *lp, MipSolution *sol, int *feasible) {
  ZLVLP *orig = mipincum_root_original(lp);
  if (sol->x_original == nullptr || sol->x_original_len != cols_of(orig)) {
    *feasible = 0;
    return 3023;
  }
  const char *ctype = orig->lpdata != nullptr ? orig->lpdata->ctype : nullptr;
  return mip_checksolution(env, orig, ctype, sol->x_original, feasible);
}

int mipincum_solution_set_basis(ZLVENV *env, MipSolution *sol, int32_t ncols, const int32_t *cstat,
                                int32_t nrows, const int32_t *rstat, MipNormsRecord *warm) {
  int s = 0;
  if (cstat != nullptr && rstat != nullptr && ncols > 0 && nrows > 0) {
    if (!copy_status(env, &sol->col_status, &sol->col_status_len, cstat, ncols) ||
        !copy_status(env, &sol->row_status, &sol->row_status_len, rstat, nrows))
      s = 1001;
  } else {
    zlvsys_free(alloc_of(env), &sol->col_status);
    zlvsys_free(alloc_of(env), &sol->row_status);
    sol->col_status_len = sol->row_status_len = 0;
  }
  mipnorms_free(env, &sol->warm_start);
  sol->warm_start = warm;
  return s;
}

void mipincum_install(ZLVENV *env, MipIncumbentRecord *rec, void *, MipSolution *cand, int copy,
                      double cutoff) {
  MipSolution *r = &rec->solution;
  rec->cutoff = std::min(rec->initial_cutoff, cutoff);
  const int32_t was_filled = r->filled;
  const int32_t kind = cand->source_kind;
  const int32_t cand_filled = cand->filled;
  r->objective = cand->objective;
  r->producer_flag = cand->producer_flag;
  r->origin = cand->origin;
  r->seq = cand->seq;
  r->node_found = cand->node_found;
  r->aux_count = cand->aux_count;
  r->tick_stamp = cand->tick_stamp;
  if (copy) {
    if (cand_filled) {
      // Values go into the record's buffers; a record without buffers of
      // the candidate's lengths gets new ones. Without memory the record
      // keeps its old vector and is marked unchecked below.
      bool ok = cand->x != nullptr && ensure_dbl(env, &r->x, &r->x_len, cand->x_len);
      if (ok) std::memcpy(r->x, cand->x, size_t(cand->x_len) * sizeof(double));
      if (ok && cand->x_original != nullptr &&
          ensure_dbl(env, &r->x_original, &r->x_original_len, cand->x_original_len))
        std::memcpy(r->x_original, cand->x_original, size_t(cand->x_original_len) * sizeof(double));
      r->filled = ok ? 1 : 0;
      detclock_charge(clock_of(env), uint64_t(std::max(0, cand->x_len)));
    }
    copy_status(env, &r->col_status, &r->col_status_len, cand->col_status, cand->col_status_len);
    copy_status(env, &r->row_status, &r->row_status_len, cand->row_status, cand->row_status_len);
    drop_norms(env, &r->warm_start);
    if (cand->warm_start != nullptr) r->warm_start = mipnorms_copy(env, cand->warm_start);
  } else {
    if (cand_filled) {
      drop_block(env, &r->x);
      drop_block(env, &r->x_original);
      r->x = cand->x;
      r->x_len = cand->x_len;
      r->x_original = cand->x_original;
      r->x_original_len = cand->x_original_len;
      r->filled = 1;
      cand->x = nullptr;
      cand->x_original = nullptr;
      cand->x_len = cand->x_original_len = -1;
      cand->objective = kNone;
      cand->source_kind = -1;
      cand->filled = 0;
    }
    // The status arrays pass to the record as well, so that an
    // installation allocates nothing.
    drop_block(env, &r->col_status);
    drop_block(env, &r->row_status);
    r->col_status = cand->col_status;
    r->col_status_len = cand->col_status != nullptr ? cand->col_status_len : 0;
    r->row_status = cand->row_status;
    r->row_status_len = cand->row_status != nullptr ? cand->row_status_len : 0;
    cand->col_status = cand->row_status = nullptr;
    cand->col_status_len = cand->row_status_len = 0;
    drop_norms(env, &r->warm_start);
    r->warm_start = cand->warm_start;
    cand->warm_start = nullptr;
  }
  // The objective is backed by the candidate's vector only when the record
  // took it: an objective-only candidate over a filled record, or a copy
  // that found no memory, leaves the record unchecked.
  const bool took = cand_filled && (!copy || r->filled);
  r->unchecked = (!took && (was_filled || cand_filled)) ? 1 : cand->unchecked;
  if (!cand_filled && !was_filled) r->filled = 0;
  r->stale = cand->stale;
  r->source_kind = kind;
}

const double *mipincum_solution_get_x(const MipSolution *sol) { return sol->x; }
const double *mipincum_solution_get_x_original(const MipSolution *sol) { return sol->x_original; }
double mipincum_solution_get_objective(const MipSolution *sol) { return sol->objective; }
void mipincum_solution_set_objective(MipSolution *sol, double v) { sol->objective = v; }
int32_t mipincum_solution_get_producer_flag(const MipSolution *sol) { return sol->producer_flag; }
void mipincum_solution_set_producer_flag(MipSolution *sol, int32_t v) { sol->producer_flag = v; }
int32_t mipincum_solution_get_mark(const MipSolution *sol) { return sol->unchecked; }
void mipincum_solution_set_mark(MipSolution *sol, int32_t v) { sol->unchecked = v; }
int32_t mipincum_solution_get_stale(const MipSolution *sol) { return sol->stale; }
void mipincum_solution_set_stale(MipSolution *sol, int32_t v) { sol->stale = v; }
int32_t mipincum_solution_get_kind(const MipSolution *sol) { return sol->source_kind; }
void mipincum_solution_set_kind(MipSolution *sol, int32_t v) { sol->source_kind = v; }

// ---- Pending list ---------------------------------------------------------------------

namespace {

// Header of a copied node, padded so that the values stay aligned.
constexpr size_t kNodeHeader = (sizeof(MipPendingSolution) + 15) & ~size_t(15);

}  // namespace

int mipincum_list_push(ZLVENV *env, MipIncumbentStore *s, MipPendingSolution *node, int take) {
  if (node == nullptr) return 1004;
  if (take) {
    link_tail(s, node);
    return 0;
  }
  const int32_t n = std::max(0, cols_of(node->problem));
  auto *c = static_cast<MipPendingSolution *>(zlvsys_malloc(alloc_of(env), kNodeHeader + size_t(n) * sizeof(double)));
  if (c == nullptr) return 1001;
  c->values = reinterpret_cast<double *>(reinterpret_cast<char *>(c) + kNodeHeader);
  c->word_a = node->word_a;
  c->word_b = node->word_b;
  c->problem = node->problem;
  if (n > 0 && node->values != nullptr) std::memcpy(c->values, node->values, size_t(n) * sizeof(double));
  else if (n > 0) std::fill(c->values, c->values + n, 0.0);
  link_tail(s, c);
  detclock_charge(clock_of(env), uint64_t(n));
  return 0;
}

MipPendingSolution *mipincum_list_pop(MipIncumbentStore *s) {
  MipPendingSolution *n = s->pending_head;
  if (n == nullptr) return nullptr;
  s->pending_head = n->next;
  if (s->pending_head != nullptr) s->pending_head->prev = nullptr;
  else s->pending_tail = nullptr;
  --s->pending_count;
  n->next = n->prev = nullptr;
  return n;
}

void mipincum_list_append(ZLVENV *, MipIncumbentStore *s, MipIncumbentStore *other) {
  if (other == nullptr || other == s || other->pending_head == nullptr) return;
  other->pending_head->prev = s->pending_tail;
  if (s->pending_tail != nullptr) s->pending_tail->next = other->pending_head;
  else s->pending_head = other->pending_head;
  s->pending_tail = other->pending_tail;
  s->pending_count += other->pending_count;
  other->pending_head = other->pending_tail = nullptr;
  other->pending_count = 0;
}

int mipincum_list_is_empty(const MipIncumbentStore *s) { return s->pending_count == 0 ? 1 : 0; }

void mipincum_list_free_node(ZLVENV *env, MipPendingSolution **node) {
  if (node == nullptr || *node == nullptr) return;
  // A copied node holds its values inside the same block.
  MipPendingSolution *n = *node;
  if (n->values != nullptr &&
      n->values != reinterpret_cast<double *>(reinterpret_cast<char *>(n) + kNodeHeader))
    zlvsys_free(alloc_of(env), &n->values);
  zlvsys_free(alloc_of(env), node);
}

int mipincum_list_uncrush(ZLVENV *env, MipIncumbentStore *s, ZLVLP *presolved, ZLVLP *original) {
  if (s == nullptr || presolved == nullptr || original == nullptr) return 0;
  const int32_t n = std::max(0, cols_of(original));
  for (MipPendingSolution *e = s->pending_head; e != nullptr;) {
    MipPendingSolution *next = e->next;
    if (e->problem == presolved) {
      auto *x = static_cast<double *>(zlvsys_calloc(alloc_of(env), size_t(n > 0 ? n : 1), sizeof(double)));
      if (x == nullptr) return 1001;
      const int st = e->values != nullptr ? preadv_uncrushx(env, original, x, e->values, n) : 1004;
      if (st == 1001) {
        zlvsys_free(alloc_of(env), &x);
        return 1001;
      }
      if (st == 0) {
        // The node's own block keeps the old values until the node goes.
        if (e->values != reinterpret_cast<double *>(reinterpret_cast<char *>(e) + kNodeHeader))
          zlvsys_free(alloc_of(env), &e->values);
        e->values = x;
        e->problem = original;
      } else {
        zlvsys_free(alloc_of(env), &x);
        if (e->prev != nullptr) e->prev->next = e->next;
        else s->pending_head = e->next;
        if (e->next != nullptr) e->next->prev = e->prev;
        else s->pending_tail = e->prev;
        --s->pending_count;
        mipincum_list_free_node(env, &e);
      }
    }
    e = next;
  }
  return 0;
}

// ---- Store life cycle -----------------------------------------------------------------

void mipincum_record_clear(ZLVENV *env, MipIncumbentRecord *rec) {
  if (rec == nullptr) return;
  for (int32_t i = 0; i < rec->history_capacity && rec->history != nullptr; ++i)
    free_entry(env, &rec->history[i]);
  zlvsys_free(alloc_of(env), &rec->history);
  rec->history_capacity = 0;
  rec->history_fill = 0;
  mipincum_solution_clear(env, &rec->solution);
}

void mipincum_store_free(ZLVENV *env, MipIncumbentStore **store) {
  if (store == nullptr || *store == nullptr) return;
  Allocator *a = alloc_of(env);
  MipIncumbentStore *s = *store;
  free_pending(env, s);
  if (s->record != nullptr) {
    mipincum_record_clear(env, s->record);
    zlvsys_free(a, &s->record);
  }
  if (s->lock != nullptr) {
    zlvlock_rw_destroy(s->lock);
    zlvsys_free(a, &s->lock);
  }
  zlvsys_free(a, store);
}

namespace {

// Allocates a store with its lock and an empty record; 0 or 1001.
int store_alloc(ZLVENV *env, MipIncumbentStore **out) {
  *out = nullptr;
  Allocator *a = alloc_of(env);
  auto *s = static_cast<MipIncumbentStore *>(zlvsys_calloc(a, 1, sizeof(MipIncumbentStore)));
  if (s == nullptr) return 1001;
  s->lock = static_cast<ZlvRwLock *>(zlvsys_calloc(a, 1, sizeof(ZlvRwLock)));
  if (s->lock == nullptr) {
    mipincum_store_free(env, &s);
    return 1001;
  }
  if (zlvlock_rw_init(env, s->lock) != 0) {
    zlvsys_free(a, &s->lock);
    mipincum_store_free(env, &s);
    return 1001;
  }
  s->record = static_cast<MipIncumbentRecord *>(zlvsys_calloc(a, 1, sizeof(MipIncumbentRecord)));
  if (s->record == nullptr) {
    mipincum_store_free(env, &s);
    return 1001;
  }
  s->record->cutoff = kNone;
  s->record->initial_cutoff = kNone;
  empty_solution(&s->record->solution);
  publish_view(s);
  *out = s;
  return 0;
}

}  // namespace

int mipincum_store_setup(MipIncumbentStore **store, ZLVENV *env, ZLVLP *lp) {
  *store = nullptr;
  MipIncumbentStore *s = nullptr;
  int st_status = store_alloc(env, &s);
  if (st_status != 0) return st_status;
  // The original model: the end of the problem's link chain, walked with
  // the same bound as every other reader of the chain (no endless walk
  // round a rewired cycle).
  ZLVLP *orig = mipincum_root_original(lp);
  MipIncumbentRecord *r = s->record;
  s->ncols = cols_of(lp);
  s->ncols_original = cols_of(orig);
  if (mipincum_solution_prepare(env, &r->solution, s->ncols, s->ncols_original) != 0) {
    mipincum_store_free(env, &s);
    return 1001;
  }

  s->int_tolerance = std::fmax(zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5), 1e-10);
  // The objective constant in the store's sense (values are sense times
  // the objective).
  s->objective_offset = lp->lpdata != nullptr ? sense_of(lp) * lp->lpdata->objoffset : 0.0;
  mipincum_load_params(s, env);

  // Node objectives are only as accurate as the barrier's convergence
  // tolerance when node LPs end without crossover or quadratic constraints
  // are solved as such.
  const bool has_qc = ouris_has_qconstraints(lp) != 0;
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const int32_t qcstrat = st != nullptr ? st->miqcpstrat : zlvparams_int_or(env, ZLV_PARAM_MIQCPSTRAT, 0);
  if ((has_qc && qcstrat != 2) || (zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0) == 4 &&
                                   zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) == 2))
    s->accuracy_shift = zlvparams_dbl_or(env, has_qc ? ZLV_PARAM_BARQCPEPCOMP : ZLV_PARAM_BAREPCOMP, 0.0);

  const int32_t sense = lp->lpdata != nullptr ? lp->lpdata->objsen : 1;
  const double c = sense > 0 ? zlvparams_dbl_or(env, ZLV_PARAM_CUTUP, 1e75)
                             : -zlvparams_dbl_or(env, ZLV_PARAM_CUTLO, -1e75);
  if (c < kNone) {
    wrlock(env, s);
    const double m = mipincum_cutoff_from_objective(env, s, 1, c);
    r->initial_cutoff = std::fmin(r->initial_cutoff, m);
    r->cutoff = std::fmin(r->cutoff, m);
    unlock(s);
  }
  *store = s;
  return 0;
}

int mipincum_solution_prepare(ZLVENV *env, MipSolution *sol, int32_t n, int32_t n_original) {
  mipincum_solution_clear(env, sol);
  empty_solution(sol);
  sol->x = alloc_dbl(env, n);
  sol->x_original = alloc_dbl(env, n_original);
  if (sol->x == nullptr || sol->x_original == nullptr) {
    mipincum_solution_clear(env, sol);
    return 1001;
  }
  sol->x_len = std::max(0, n);
  sol->x_original_len = std::max(0, n_original);
  return 0;
}

int mipincum_store_new(ZLVENV *env, MipIncumbentStore **store, MipIncumbentStore *src) {
  *store = nullptr;
  MipIncumbentStore *s = nullptr;
  int status = store_alloc(env, &s);
  if (status != 0) return status;
  DetClock *clock = clock_of(env);
  rdlock(env, src);
  s->int_tolerance = src->int_tolerance;
  s->objective_offset = src->objective_offset;
  s->objective_step = src->objective_step;
  s->objective_base = src->objective_base;
  s->objdif = src->objdif;
  s->relobjdif = src->relobjdif;
  s->node_report_mode = src->node_report_mode;
  s->incumbent_prunes = src->incumbent_prunes;
  s->initial_cutoff_only = src->initial_cutoff_only;
  s->relaxed_cutoff_on = src->relaxed_cutoff_on;
  s->pool_relgap = src->pool_relgap;
  s->pool_absgap = src->pool_absgap;
  s->ncols = src->ncols;
  s->ncols_original = src->ncols_original;
  s->update_count = src->update_count;
  s->accuracy_shift = src->accuracy_shift;
  MipIncumbentRecord *r = s->record;
  const MipIncumbentRecord *sr = src->record;
  status = mipincum_solution_prepare(env, &r->solution, s->ncols, std::max(0, sr->solution.x_original_len));
  r->cutoff = sr->cutoff;
  r->initial_cutoff = sr->initial_cutoff;
  if (status == 0 && sr->solution.objective < kNone) {
    mipincum_install(env, r, nullptr, const_cast<MipSolution *>(&sr->solution), 1, sr->cutoff);
    r->solution.source_kind = sr->solution.source_kind;
  }
  if (status == 0) {
    wrlock(env, s);
    status = resize_locked(env, s, sr->history_capacity);
    unlock(s);
  }
  if (status == 0) {
    copy_ring_from(env, r, sr, clock);
    r->pushes_since_sync = 0;
    r->master_pushes_at_sync = sr->pushes_since_sync;
  }
  for (MipPendingSolution *n = src->pending_head; status == 0 && n != nullptr; n = n->next)
    status = mipincum_list_push(env, s, n, 0);
  unlock(src);
  publish_view(s);
  if (status != 0) {
    mipincum_store_free(env, &s);
    return status;
  }
  *store = s;
  return 0;
}

// ---- Settings and plain reads -----------------------------------------------------

void mipincum_set_owner(MipIncumbentStore *s, ZLVLP *lp, int32_t flag) {
  s->owner = lp;
  s->owner_flag = flag;
}
void mipincum_set_searchstate(MipIncumbentStore *s, MipSearchState *st) { s->search = st; }
void mipincum_set_objective_lattice(MipIncumbentStore *s, double step, double base) {
  s->objective_step = step;
  s->objective_base = base;
}
void mipincum_set_objstep(MipIncumbentStore *s, double step, double offset) {
  const bool on = step > 0;
  s->objective_step = on ? step : 0.0;
  s->objective_base = on ? offset : 0.0;
}
void mipincum_refresh_cutoff(ZLVENV *env, MipIncumbentStore *s) {
  wrlock(env, s);
  const double v = s->record->solution.objective;
  if (s->record->solution.seq >= 0 && v < kNone) {
    const double m = mipincum_cutoff_from_objective(env, s, 0, v);
    s->record->cutoff = std::min(s->record->cutoff, m);
  }
  unlock(s);
}
void mipincum_lower_cutoff(ZLVENV *env, MipIncumbentStore *s, double v) {
  if (s == nullptr || s->record == nullptr || !(v < kNone)) return;
  wrlock(env, s);
  s->record->cutoff = std::min(s->record->cutoff, mipincum_cutoff_from_objective(env, s, 1, v));
  unlock(s);
}
void mipincum_get_objective_lattice(const MipIncumbentStore *s, double *step, double *base) {
  if (step != nullptr) *step = s->objective_step;
  if (base != nullptr) *base = s->objective_base;
}
void mipincum_load_params(MipIncumbentStore *s, ZLVENV *env) {
  wrlock(env, s);
  s->objdif = zlvparams_dbl_or(env, ZLV_PARAM_OBJDIF, 0.0);
  s->relobjdif = zlvparams_dbl_or(env, ZLV_PARAM_RELOBJDIF, 0.0);
  s->node_report_mode = zlvparams_int_or(env, 2113, 0);
  s->incumbent_prunes = zlvparams_int_or(env, 2112, 1);
  s->initial_cutoff_only = zlvparams_int_or(env, 2114, 0);
  s->relaxed_cutoff_on = zlvparams_int_or(env, 2115, 0);
  s->pool_relgap = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75);
  s->pool_absgap = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75);
  unlock(s);
}
void mipincum_set_incumbent_prunes(MipIncumbentStore *s, int32_t v) { s->incumbent_prunes = v; }
int32_t mipincum_get_incumbent_prunes(const MipIncumbentStore *s) { return s->incumbent_prunes; }
void mipincum_set_node_report_mode(MipIncumbentStore *s, int32_t v) { s->node_report_mode = v; }
void mipincum_set_initial_cutoff_only(MipIncumbentStore *s, int32_t v) {
  if (s != nullptr) s->initial_cutoff_only = v;
}
void mipincum_set_relaxed_cutoff_on(MipIncumbentStore *s, int32_t v) {
  if (s != nullptr) s->relaxed_cutoff_on = v;
}
void mipincum_set_poolgap(MipIncumbentStore *s, double v) { s->pool_relgap = v; }
double mipincum_get_poolgap(const MipIncumbentStore *s) { return s->pool_relgap; }
void mipincum_set_poolagap(MipIncumbentStore *s, double v) { s->pool_absgap = v; }
double mipincum_get_poolagap(const MipIncumbentStore *s) { return s->pool_absgap; }
int32_t mipincum_get_count(const MipIncumbentStore *s) { return s->ncols; }
int32_t mipincum_get_count_original(const MipIncumbentStore *s) { return s->ncols_original; }
double mipincum_get_int_tolerance(const MipIncumbentStore *s) { return s->int_tolerance; }
int64_t mipincum_get_update_count(const MipIncumbentStore *s) { return s->update_count; }
void mipincum_reset_update_count(MipIncumbentStore *s) { s->update_count = 0; }
void mipincum_set_update_count(MipIncumbentStore *s, int64_t v) { s->update_count = v; }
void mipincum_set_accuracy_shift(MipIncumbentStore *s, double v) { s->accuracy_shift = v; }
double mipincum_get_accuracy_shift(const MipIncumbentStore *s) {
  return s != nullptr && std::isfinite(s->accuracy_shift) ? s->accuracy_shift : 0.0;
}
double mipincum_get_sol_objective(const MipIncumbentStore *s) { return s->record->solution.objective; }
double mipincum_get_objval(const MipIncumbentStore *s) {
  return s->incumbent_prunes == 1 ? s->record->solution.objective : kNone;
}
double mipincum_get_cutoff(const MipIncumbentStore *s) { return s->record->cutoff; }
double mipincum_get_cutoff_unlocked(const MipIncumbentStore *s) {
  return s->incumbent_prunes ? s->record->cutoff : s->record->initial_cutoff;
}
double mipincum_get_cutoff_locked(ZLVENV *env, MipIncumbentStore *s) {
  rdlock(env, s);
  const double c = mipincum_get_cutoff_unlocked(s);
  unlock(s);
  return c;
}
double mipincum_get_store_cutoff_locked(ZLVENV *env, MipIncumbentStore *s, bool relaxed) {
  if (s->lock != nullptr) rdlock(env, s);
  const double c = relaxed ? mipincum_get_relaxed_cutoff(s) : s->record->cutoff;
  if (s->lock != nullptr) unlock(s);
  return c;
}
double mipincum_get_initial_cutoff(const MipIncumbentStore *s) { return s->record->initial_cutoff; }
double mipincum_get_effective_cutoff(const MipIncumbentStore *s) {
  return s->relaxed_cutoff_on ? mipincum_get_relaxed_cutoff(s) : s->record->cutoff;
}
double mipincum_get_relaxed_cutoff(const MipIncumbentStore *s) {
  const double v = s->record->solution.objective;
  if (v >= kNone) return kNone;
  const double a = s->pool_absgap, r = s->pool_relgap * std::fabs(v);
  const bool ha = s->pool_absgap < kNone, hr = s->pool_relgap < kNone;
  double t = kNone;
  if (ha && hr) t = v + std::min(a, r);
  else if (ha) t = v + a;
  else if (hr) t = v + r;
  if (t < kNone) t = mipincum_gap_allowance(t);
  return std::min(s->record->initial_cutoff, t);
}
double mipincum_gap_allowance(double t) { return t + (std::fabs(t) > 1 ? 1e-10 * std::fabs(t) : 1e-10); }
double mipincum_get_prune_value(const MipIncumbentStore *s) {
  return s->initial_cutoff_only ? s->record->initial_cutoff : mipincum_get_cutoff_unlocked(s);
}
int mipincum_gap_is_open(ZLVENV *env, const MipIncumbentStore *s, double bound) {
  const double v = s->record->solution.objective;
  const double d = std::fabs(v - bound);
  const double f = 1.0000000000001;
  if (zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6) * f > d) return 0;
  if (zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4) * (std::fabs(v) + 1e-10) > d) return 0;
  if (!s->record->solution.filled && s->record->history_fill <= 0) return 1;
  if (zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0.0) * f > d) return 0;
  if (zlvparams_dbl_or(env, ZLV_PARAM_POLISHAFTEREPGAP, 0.0) * (std::fabs(v) + 1e-10) > d) return 0;
  return 1;
}
int mipincum_has_solution(const MipIncumbentStore *s) {
  return s != nullptr && s->record != nullptr && s->record->solution.seq >= 0 ? 1 : 0;
}
int mipincum_has_mip_data(const ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return 0;
  return mipincum_has_solution(lp->mipdata->search->incumbent);
}
int32_t mipincum_get_sol_valid(const MipIncumbentStore *s) { return s->record->solution.filled; }
int mipincum_has_solution_or_status(const MipIncumbentStore *s) {
  return s->record->solution.filled || s->record->history_fill > 0 ? 1 : 0;
}
int32_t mipincum_get_sol_unchecked(const MipIncumbentStore *s) { return s->record->solution.unchecked; }
int32_t mipincum_get_sol_stale(const MipIncumbentStore *s) { return s->record->solution.stale; }
int32_t mipincum_get_sol_source(const MipIncumbentStore *s) { return s->record->solution.origin; }
int32_t mipincum_get_sol_producer_flag(const MipIncumbentStore *s) {
  return s->record->solution.producer_flag;
}
int64_t mipincum_get_sol_id(const MipIncumbentStore *s) { return s->record->solution.seq; }
int64_t mipincum_get_sol_node(const MipIncumbentStore *s) { return s->record->solution.node_found; }
int64_t mipincum_get_sol_aux(const MipIncumbentStore *s) { return s->record->solution.aux_count; }
uint64_t mipincum_get_sol_tick(const MipIncumbentStore *s) { return s->record->solution.tick_stamp; }
int mipincum_get_sol_kind(ZLVENV *, const MipIncumbentStore *s, int32_t *kind) {
  *kind = s->record->solution.source_kind;
  return 0;
}
int32_t mipincum_get_history_fill(const MipIncumbentStore *s) { return s->record->history_fill; }
int32_t mipincum_get_history_capacity(const MipIncumbentStore *s) { return s->record->history_capacity; }
void mipincum_set_objective_locked(ZLVENV *env, MipIncumbentStore *s, int32_t flag, double obj) {
  wrlock(env, s);
  s->record->solution.producer_flag = flag;
  s->record->solution.objective = obj;
  unlock(s);
}
double mipincum_get_x_entry(const MipIncumbentStore *s, int32_t j) {
  const MipSolution &x = s->record->solution;
  return x.x != nullptr && j >= 0 && j < x.x_len ? x.x[j] : 0.0;
}
double mipincum_get_x_entry_locked(ZLVENV *env, MipIncumbentStore *s, int32_t j) {
  rdlock(env, s);
  double v = 0.0;
  const MipIncumbentRecord *r = s->record;
  if (r->solution.filled) {
    v = mipincum_get_x_entry(s, j);
  } else if (r->history_fill > 0) {
    const MipSolution &h = r->history[0].sol;
    if (h.x != nullptr && j >= 0 && j < h.x_len) v = h.x[j];
  }
  unlock(s);
  return v;
}

// ---- Locked reads -----------------------------------------------------------------

int mipincum_read_solution_unlocked(MipIncumbentStore *s, double *obj, double *x, int32_t *ncols,
                                    int32_t *cstat, int32_t *nrows, int32_t *rstat) {
  const MipSolution &r = s->record->solution;
  int status = 0;
  if (obj != nullptr) *obj = r.objective;
  if (x != nullptr) {
    if (!r.filled || r.x == nullptr) status = 3023;
    else std::memcpy(x, r.x, size_t(std::max(0, r.x_len)) * sizeof(double));
  }
  auto part = [&status](int32_t *count, int32_t *out, const int32_t *src, int32_t stored) {
    if (count == nullptr) return;
    const int32_t given = *count;
    if (given < stored) {
      *count = given - stored;
      if (status != 3023) status = 1207;
      if (out != nullptr && src != nullptr && given > 0) std::memcpy(out, src, size_t(given) * sizeof(int32_t));
    } else {
      *count = stored;
      if (out != nullptr && src != nullptr && stored > 0) std::memcpy(out, src, size_t(stored) * sizeof(int32_t));
    }
  };
  part(ncols, cstat, r.col_status, r.col_status_len);
  part(nrows, rstat, r.row_status, r.row_status_len);
  return status;
}

int mipincum_read_solution(ZLVENV *env, MipIncumbentStore *s, double *obj, double *x, int32_t *ncols,
                           int32_t *cstat, int32_t *nrows, int32_t *rstat) {
  rdlock(env, s);
  const int status = mipincum_read_solution_unlocked(s, obj, x, ncols, cstat, nrows, rstat);
  unlock(s);
  return status;
}

int mipincum_read_x_original(ZLVENV *env, MipIncumbentStore *s, double *out) {
  rdlock(env, s);
  const MipSolution &r = s->record->solution;
  int status = 3023;
  if (r.filled && r.x_original != nullptr) {
    std::memcpy(out, r.x_original, size_t(std::max(0, std::min(s->ncols_original, r.x_original_len))) * sizeof(double));
    status = 0;
  }
  unlock(s);
  return status;
}

int mipincum_read_x(ZLVENV *env, MipIncumbentStore *s, double *out) {
  if (out == nullptr) return 0;
  rdlock(env, s);
  const MipSolution &r = s->record->solution;
  int status = 3023;
  if (r.filled && r.x != nullptr) {
    std::memcpy(out, r.x, size_t(std::max(0, std::min(s->ncols, r.x_len))) * sizeof(double));
    status = 0;
  }
  unlock(s);
  return status;
}

int mipincum_read_x_range(ZLVENV *env, MipIncumbentStore *s, double *out, int32_t first, int32_t last) {
  rdlock(env, s);
  const MipSolution &r = s->record->solution;
  int status = 3023;
  if (r.filled && r.x != nullptr) {
    status = 0;
    if (last >= first) {
      if (first < 0 || last >= r.x_len) status = 1200;
      else std::memcpy(out, r.x + first, size_t(last - first + 1) * sizeof(double));
    }
  }
  unlock(s);
  return status;
}

int mipincum_read_x_or_history(ZLVENV *env, MipIncumbentStore *s, double *out) {
  rdlock(env, s);
  const MipIncumbentRecord *rec = s->record;
  const MipSolution *src = nullptr;
  if (rec->solution.filled && rec->solution.x != nullptr) src = &rec->solution;
  else if (rec->history_fill > 0 && rec->history[0].sol.x != nullptr) src = &rec->history[0].sol;
  int status = 3023;
  if (src != nullptr) {
    std::memcpy(out, src->x, size_t(std::max(0, std::min(s->ncols, src->x_len))) * sizeof(double));
    status = 0;
  }
  unlock(s);
  return status;
}

double mipincum_max_int_violation(ZLVENV *env, MipIncumbentStore *s, const char *ctype, double tolerance) {
  rdlock(env, s);
  const MipSolution &r = s->record->solution;
  double worst = 0.0;
  if (r.filled && r.x != nullptr && ctype != nullptr) {
    const double t = std::max(std::ldexp(1.0, -51), tolerance);
    const int32_t n = std::min(s->ncols, r.x_len);
    for (int32_t j = 0; j < n; ++j) {
      if (ctype[j] != 'I' && ctype[j] != 'B') continue;
      const double xj = r.x[j];
      double f = xj - std::floor(t + xj);
      if (f > t && f > (std::fabs(xj) + 1) * std::ldexp(1.0, -51)) {
        if (f > 0.5) f = 1 - f;
        worst = std::max(worst, std::min(f, 1 - f));
      }
    }
    detclock_charge(clock_of(env), uint64_t(std::max(0, n)));
  }
  unlock(s);
  return worst;
}

void mipincum_delete_basis_entries(ZLVENV *env, MipIncumbentStore *s, int32_t r0, int32_t r1, int32_t c0,
                                   int32_t c1) {
  wrlock(env, s);
  MipSolution &r = s->record->solution;
  if (r.seq >= 0) {
    if (r.warm_start != nullptr) mipnorms_delete(r.warm_start, r0, r1, c0, c1, clock_of(env));
    auto cut = [](int32_t *arr, int32_t *len, int32_t a, int32_t b) {
      if (arr == nullptr) return;
      b = std::min(b, *len - 1);
      a = std::max(a, 0);
      if (b < a) return;
      std::memmove(arr + a, arr + b + 1, size_t(*len - b - 1) * sizeof(int32_t));
      *len -= b - a + 1;
    };
    cut(r.row_status, &r.row_status_len, r0, r1);
    cut(r.col_status, &r.col_status_len, c0, c1);
  }
  unlock(s);
}

void mipincum_trim_rows(ZLVENV *env, MipIncumbentStore *s, int32_t first, int32_t last, int32_t c0, int32_t c1) {
  if (s == nullptr || s->record == nullptr || first < 0 || last < first) return;
  mipincum_delete_basis_entries(env, s, first, last, c0, c1);
}

void mipincum_lock_read(ZLVENV *env, MipIncumbentStore *s) { rdlock(env, s); }
void mipincum_unlock(MipIncumbentStore *s) { unlock(s); }

int mipincum_copy_vectors(ZLVENV *env, const MipSolution *inc, double **x, double **x_original,
                          int32_t *x_original_len) {
  *x = nullptr;
  if (x_original != nullptr) *x_original = nullptr;
  if (x_original_len != nullptr) *x_original_len = -1;
  if (inc->x == nullptr) return 0;
  *x = alloc_dbl(env, inc->x_len);
  if (*x == nullptr) return 1001;
  std::memcpy(*x, inc->x, size_t(std::max(0, inc->x_len)) * sizeof(double));
  if (x_original == nullptr || inc->x_original == nullptr || inc->x_original_len < 0) return 0;
  *x_original = alloc_dbl(env, inc->x_original_len);
  if (*x_original == nullptr) return 1001;
  std::memcpy(*x_original, inc->x_original, size_t(inc->x_original_len) * sizeof(double));
  if (x_original_len != nullptr) *x_original_len = inc->x_original_len;
  return 0;
}

// ---- Cutoffs and offers ---------------------------------------------------------------

double mipincum_cutoff_from_objective(ZLVENV *env, const MipIncumbentStore *s, int external, double v) {
  if (v >= kNone) return v;
  const double q = s->objective_step;
  if (external) {
    const double r = v + (std::fabs(1e-10 * v) + 1e-10);
    if (s->accuracy_shift != 0.0 || std::isnan(s->accuracy_shift)) return r;
    return q > 1e-10 ? std::min(r, lattice(s, r)) : r;
  }
  double m;
  if (std::fabs(s->objdif) > 1e-10) {
    m = v - s->objdif;
  } else if (s->relobjdif > 1e-10) {
    m = v - std::fabs(v) * s->relobjdif;
  } else {
    const double epgap = simparam::dbl_or<ZLV_PARAM_EPGAP>(env, 1e-4);
    const double epagap = simparam::dbl_or<ZLV_PARAM_EPAGAP>(env, 1e-6);
    const double a = std::fabs(1e-10 * v);
    m = v - std::max({std::fabs(1e-50 * v), std::min(a, std::fabs(epgap * v)), std::min(a, epagap)});
  }
  if (s->accuracy_shift != 0.0 || std::isnan(s->accuracy_shift))
    return m + (std::fabs(m) + 1) * 2 * s->accuracy_shift;
  if (q > 1e-10) return lattice(s, m);
  return m;
}

// Open nodes at or above the new cutoff leave the search's node store
// (node files included) and its best bound is recomputed; only while the
// incumbent prunes and the prune value is not the initial cutoff alone.
void mipincum_prune_nodes(ZLVENV *env, MipIncumbentStore *s) {
  MipSearchState *st = s != nullptr ? s->search : nullptr;
  if (st == nullptr || st->nodestore == nullptr || s->incumbent_prunes != 1) return;
  if (simparam::int_or<2114>(env, 0) != 0 || mipnode_storeempty(st->nodestore, nullptr)) return;
  mipnode_storeprune(env, st->nodestore, st, s->record->cutoff);
}

namespace {

// A candidate's vectors as the solution pool receives them: the point in
// the searched problem's columns and, when present, in the original
// model's.
struct PoolPoint {
  const double *x = nullptr;
  const double *x_original = nullptr;
  int32_t x_original_len = -1;
};

// The incumbent's vectors copied out (the caller holds the store's lock):
// another installation may free them once the lock is released.
int copy_incumbent_point(ZLVENV *env, const MipSolution &inc, PoolPoint *p, double **x, double **xo) {
  int32_t xo_len = -1;
  const int st = mipincum_copy_vectors(env, &inc, x, xo, &xo_len);
  if (st != 0) return st;
  p->x = *x;
  if (*xo != nullptr) {
    p->x_original = *xo;
    p->x_original_len = xo_len;
  }
  return 0;
}

// Offers a candidate to the run pool of lp's search, whose vectors are in
// the columns of the problem whose main pool it feeds (the model lp was
// presolved from). A problem linked straight to that model gives the
// original-space vector as it stands
// (the pool then needs no uncrush) with the objective in the model's
// sense; any other problem gives its own vector, which the pool carries
// up the presolve links itself. Product columns repaired on the searched
// point may be stale in the original-space copy: that problem's vector
// goes up instead.
int offer_pool_point(ZLVENV *env, ZLVLP *lp, SolutionPool *pool, const PoolPoint &p, double b) {
  ZLVLP *const up = lp != nullptr ? next_link(lp) : nullptr;
  // A problem that holds a main pool of its own (a presolved problem
  // optimised by itself) keeps its search's pools in its own columns.
  const bool own_pool = lp != nullptr && lp->owner != nullptr && lp->owner->solnpool != nullptr &&
                        lp->owner->solnpool->kind == 1;
  if (up != nullptr && next_link(up) == nullptr && !own_pool && p.x_original != nullptr &&
      p.x_original_len == cols_of(up) && pool->ncols == p.x_original_len && !mipqload_has_data(lp))
    return solpool_offer(env, lp, pool, p.x_original, 0, 0, sense_of(up) * b, nullptr);
  return solpool_offer_solution(env, lp, pool, p.x, 1, nullptr, b);
}

}  // namespace

int mipincum_offer_point(MipIncumbentStore *s, ZLVENV *env, ZLVLP *lp, const double *x, int32_t n,
                         double objective, int64_t nodes) {
  if (s == nullptr || s->record == nullptr) return 1001;
  MipSolution cand;
  int st = mipincum_solution_init(env, &cand, n, n);
  if (st != 0) return st;
  cand.x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
  if (cand.x == nullptr) return 1001;
  std::memcpy(cand.x, x, sizeof(double) * size_t(n));
  cand.x_len = n;
  cand.filled = 1;
  cand.objective = objective;
  // The incumbent carries its point in the original model's columns too:
  // readers in the user's space (callbacks, the pool, the final solution)
  // take it from there. A point of another length than lp's is offered
  // without it, as the map would read past it.
  if (lp != nullptr && n == cols_of(lp)) {
    st = mipincum_map_to_original(env, lp, cand.x, n, nullptr, nullptr, &cand.x_original, &cand.x_original_len);
    if (st != 0) {
      mipincum_solution_clear(env, &cand);
      return st;
    }
  }
  mipincum_solution_setinfo(&cand, 0, 0, nodes, 0, int64_t(detmt_env_clock(env)->count));
  int accepted = 0;
  st = mipincum_offer_solution(s, env, lp, nullptr, &cand, 0, 0, &accepted);
  mipincum_solution_clear(env, &cand);
  return st;
}

int mipincum_offer_solution(MipIncumbentStore *s, ZLVENV *env, ZLVLP *lp, SolutionPool *pool,
                            MipSolution *cand, int force_filter_off, int force_accept, int *accepted) {
  MipIncumbentRecord *rec = s->record;
  // Product columns of a linearised objective take the values of their
  // products, and the objective moves with them; the continuous columns
  // may then improve with the integers fixed.
  if (lp != nullptr && cand->x != nullptr && mipqload_has_data(lp)) {
    int flags[3];
    const int rs = miplazy_repair_solution(env, lp, cand->x, cand->x_len, &cand->objective, flags);
    if (rs != 0) return rs;
  }
  double b = cand->objective;
  const int32_t u = cand->unchecked;
  // The first look at the incumbent takes no lock: the store's published
  // view is consistent, and the write lock below decides an installation.
  const View view = read_view(env, s);
  double c = view.objective;
  const int32_t inc_unchecked = view.unchecked;
  const double initial = view.initial;
  if (b > c && std::max(std::fabs(b), std::max(1.0, std::fabs(c))) * 1e-8 >= std::fabs(c - b) &&
      inc_unchecked && !cand->unchecked) {
    cand->objective = c;
    b = c;
  }
  if (!force_filter_off && lp != nullptr && b > initial) {
    if (accepted != nullptr) *accepted = 0;
    return 0;
  }
  // A point of the solved problem that violates one of its indicator
  // constraints is no solution, whichever producer offers it.
  if (lp != nullptr && lp->lpdata != nullptr && lp->lpdata->indset != nullptr && cand->x != nullptr &&
      cand->x_len >= lp->lpdata->cols &&
      mipivar_link->mipivar_worst_violation(lp->lpdata->indset, cand->x, lp->lpdata->cols) >
          zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-9) {
    if (accepted != nullptr) *accepted = 0;
    return 0;
  }
  // Nor is a point that violates a lazy constraint of the problem as
  // given.
  if (lp != nullptr && cand->x != nullptr) {
    const ZLVLP *top = mipincum_root_original(lp);
    if (miplazy_count(top) > 0) {
      int ok = 1;
      const int ls = miplazy_original_feasible(env, lp, top, cand->x, cand->x_len, &ok);
      if (ls != 0 || !ok) {
        if (accepted != nullptr) *accepted = 0;
        return ls;
      }
    }
  }
  // A candidate that cannot replace the incumbent seen above cannot replace
  // a later one either (installations only lower the objective, unless
  // forced): it takes no write lock, so that offers from many threads do
  // not queue behind each other.
  const bool may_install = c > b || (c == b && inc_unchecked && !cand->unchecked) || force_accept;
  const bool to_pool = pool != nullptr && u == 0;
  if (!may_install) {
    int status = 0;
    double *copy = nullptr, *copy_original = nullptr;
    PoolPoint point{cand->x, cand->x_original, cand->x_original_len};
    if (to_pool && point.x == nullptr) {
      point = PoolPoint{};
      rdlock(env, s);
      status = copy_incumbent_point(env, rec->solution, &point, &copy, &copy_original);
      unlock(s);
    }
    if (to_pool && status == 0 && point.x != nullptr) status = offer_pool_point(env, lp, pool, point, b);
    zlvsys_free(alloc_of(env), &copy);
    zlvsys_free(alloc_of(env), &copy_original);
    if (accepted != nullptr) *accepted = 0;
    return status;
  }
  RetireScope retired(env);
  wrlock(env, s);
  c = rec->solution.objective;
  const bool install = c > b || (c == b && rec->solution.unchecked && !cand->unchecked) || force_accept;
  int acc = 0;
  // The pool receives the candidate's vectors, or the incumbent's when the
  // candidate has none (any more); the incumbent's are copied under the
  // lock, as another installation may free them afterwards.
  PoolPoint point;
  double *copy = nullptr, *copy_original = nullptr;
  int status = 0;
  auto copy_incumbent = [&]() { status = copy_incumbent_point(env, rec->solution, &point, &copy, &copy_original); };
  if (!install) {
    if (to_pool && cand->x != nullptr) point = PoolPoint{cand->x, cand->x_original, cand->x_original_len};
    else if (to_pool) copy_incumbent();
    unlock(s);
  } else {
    const double cut = mipincum_cutoff_from_objective(env, s, 0, b);
    mipincum_history_push(env, rec, clock_of(env));
    mipincum_install(env, rec, nullptr, cand, 0, cut);
    ++s->update_count;
    notify_search(env, s, rec->solution.objective);
    mipincum_prune_nodes(env, s);
    if (to_pool) {
      if (cand->x != nullptr) point = PoolPoint{cand->x, cand->x_original, cand->x_original_len};
      else copy_incumbent();
    }
    unlock(s);
    tighten_owner(env, s);
    acc = 1;
  }
  if (to_pool && status == 0 && point.x != nullptr) status = offer_pool_point(env, lp, pool, point, b);
  zlvsys_free(alloc_of(env), &copy);
  zlvsys_free(alloc_of(env), &copy_original);
  if (accepted != nullptr) *accepted = acc;
  // The new incumbent is announced to the environment's event hook (a
  // parallel-root worker hands it on); the hook's status is its own.
  if (acc) (void)callback_mip_event(env, s->search, s, 101);
  return status;
}

void mipincum_offer_objective(ZLVENV *env, ZLVLP *lp, MipSearchState *st, double x) {
  MipIncumbentStore *s = st != nullptr ? st->incumbent : nullptr;
  if (s == nullptr) return;
  MipIncumbentRecord *rec = s->record;
  if (x >= rec->initial_cutoff || x >= std::min(rec->cutoff, rec->initial_cutoff)) return;
  if (lp != nullptr && x > rec->initial_cutoff) return;
  MipSolution e;
  empty_solution(&e);
  e.objective = x;
  e.origin = 0;
  e.seq = e.node_found = e.aux_count = 0;
  e.tick_stamp = clock_of(env)->count;
  e.unchecked = 1;
  e.source_kind = 1;
  RetireScope retired(env);
  wrlock(env, s);
  if (x < rec->solution.objective) {
    const double cut = mipincum_cutoff_from_objective(env, s, 0, x);
    mipincum_history_push(env, rec, clock_of(env));
    mipincum_install(env, rec, nullptr, &e, 0, cut);
    ++s->update_count;
    notify_search(env, s, x);
    mipincum_prune_nodes(env, s);
    unlock(s);
    tighten_owner(env, s);
  } else {
    unlock(s);
  }
  mipincum_solution_clear(env, &e);
}

void mipincum_offer_bound(ZLVENV *env, MipIncumbentStore *s, double x) {
  wrlock(env, s);
  MipIncumbentRecord *rec = s->record;
  const double v = rec->solution.objective;
  if (!(x < v - 1e-10)) x = kNone;
  else if (x < kNone) x = mipincum_cutoff_from_objective(env, s, 1, x);
  const double re = mipincum_cutoff_from_objective(env, s, 0, v);
  rec->cutoff = std::min(rec->initial_cutoff, std::min({rec->cutoff, x, re}));
  unlock(s);
}

void mipincum_set_initial_cutoff(ZLVENV *env, MipIncumbentStore *s, double value) {
  wrlock(env, s);
  const double m = mipincum_cutoff_from_objective(env, s, 1, value);
  s->record->initial_cutoff = std::min(s->record->initial_cutoff, m);
  s->record->cutoff = std::min(s->record->cutoff, m);
  unlock(s);
}

// ---- History ring -----------------------------------------------------------------------

namespace {

// The resize steps; the caller holds the store's write lock.
int resize_locked(ZLVENV *env, MipIncumbentStore *s, int32_t capacity) {
  MipIncumbentRecord *rec = s->record;
  const int32_t a = rec->history_capacity;
  if (capacity == a || capacity < 0) return 0;
  const int32_t n = std::max(capacity, rec->history_fill);
  for (int32_t i = n; i < a; ++i) free_entry(env, &rec->history[i]);
  if (n == a) return 0;
  auto *h = static_cast<MipHistoryEntry *>(
      grow(alloc_of(env), rec->history, size_t(std::max(n, 1)) * sizeof(MipHistoryEntry)));
  if (h == nullptr) {
    // The entries behind the new capacity are freed already.
    rec->history_capacity = std::min(a, n);
    return 1001;
  }
  rec->history = h;
  for (int32_t i = a; i < n; ++i) {
    empty_solution(&h[i].sol);
    h[i].from_master = 0;
  }
  rec->history_capacity = n;
  for (int32_t i = a; i < n; ++i)
    if (mipincum_solution_prepare(env, &h[i].sol, s->ncols, s->ncols_original) != 0) return 1001;
  return 0;
}

}  // namespace

int mipincum_resize_history(ZLVENV *env, MipIncumbentStore *s, int32_t capacity) {
  wrlock(env, s);
  const int status = resize_locked(env, s, capacity);
  unlock(s);
  return status;
}

int32_t mipincum_root_history_size(ZLVENV *env) {
  if (zlvparams_long_or(env, 2089, 0) >= 0 || mipopt_polish_trigger_set(env)) return 9;
  if (zlvparams_long_or(env, 2119, 0) >= 0) return 3;
  return 0;
}

int mipincum_size_root_history(ZLVENV *env, MipIncumbentStore *s) {
  const int32_t n = mipincum_root_history_size(env);
  return s != nullptr && n > 0 ? mipincum_resize_history(env, s, n) : 0;
}

void mipincum_history_push(ZLVENV *env, MipIncumbentRecord *rec, DetClock *clock) {
  if (clock == nullptr) clock = detmt_dummy_clock();
  MipSolution &inc = rec->solution;
  const int32_t cap = rec->history_capacity;
  if (inc.x == nullptr || !inc.filled || inc.unchecked || cap <= 0) return;
  MipHistoryEntry saved = rec->history[cap - 1];
  std::memmove(rec->history + 1, rec->history, size_t(cap - 1) * sizeof(MipHistoryEntry));
  MipHistoryEntry &e = rec->history[0];
  e.sol = inc;
  e.from_master = 0;
  drop_block(env, &e.sol.col_status);
  drop_block(env, &e.sol.row_status);
  e.sol.col_status_len = e.sol.row_status_len = 0;
  drop_norms(env, &e.sol.warm_start);
  // The incumbent reuses the dropped entry's buffers.
  inc = saved.sol;
  inc.filled = 0;
  rec->history_fill = std::min(rec->history_fill + 1, cap);
  ++rec->pushes_since_sync;
  detclock_charge(clock, uint64_t(cap));
}

void mipincum_history_insert(ZLVENV *env, MipIncumbentStore *s, MipSolution *cand, DetClock *clock) {
  if (clock == nullptr) clock = detmt_dummy_clock();
  MipIncumbentRecord *rec = s->record;
  const int32_t cap = rec->history_capacity;
  if (cand->x == nullptr || cap <= 0) return;
  int32_t i = 0;
  while (i < rec->history_fill && !(rec->history[i].sol.objective > cand->objective)) ++i;
  if (i >= cap) return;
  free_entry(env, &rec->history[cap - 1]);
  std::memmove(rec->history + i + 1, rec->history + i, size_t(cap - 1 - i) * sizeof(MipHistoryEntry));
  rec->history[i].sol = *cand;
  rec->history[i].from_master = 0;
  empty_solution(cand);
  rec->history_fill = std::min(rec->history_fill + 1, cap);
  ++rec->pushes_since_sync;
  detclock_charge(clock, uint64_t(cap));
}

void mipincum_history_merge(ZLVENV * /*env*/, MipIncumbentRecord *R, MipIncumbentRecord *G, DetClock *clock) {
  if (clock == nullptr) clock = detmt_dummy_clock();
  if (G->pushes_since_sync == 0) return;
  const int32_t gf = G->history_fill;
  int32_t tail = 0;
  for (int32_t i = gf - 1; i >= 0 && G->history[i].from_master == 1; --i) ++tail;
  const int32_t t = gf - tail;
  // Own entries before those copied from the master, order kept.
  for (bool moved = true; moved;) {
    moved = false;
    for (int32_t i = 0; i + 1 < gf; ++i) {
      if (G->history[i].from_master == 1 && G->history[i + 1].from_master == 0) {
        std::swap(G->history[i], G->history[i + 1]);
        moved = true;
      }
    }
  }
  const int32_t rf = R->history_fill, rc = R->history_capacity;
  const int32_t keep = std::min(rc, rf + t);
  // The first keep entries of the merged sequence, R's first on ties, are
  // R's first a and G's first b.
  int32_t a = 0, b = 0;
  while (a + b < keep) {
    if (b >= t || (a < rf && R->history[a].sol.objective <= G->history[b].sol.objective))
      ++a;
    else
      ++b;
  }
  // Merge from the back by exchanging entries, with no allocation, so the
  // merge cannot fail: R's slots from a on hold entries R no longer needs,
  // and each of G's taken entries leaves such a spare in its place. Every
  // entry of both rings ends in one of them; G's ring frees the spares
  // with the worker store.
  for (int32_t p = keep - 1, i = a, j = b; p >= 0; --p) {
    if (j > 0 && (i == 0 || G->history[j - 1].sol.objective >= R->history[i - 1].sol.objective)) {
      std::swap(R->history[p], G->history[--j]);
    } else if (--i != p) {
      std::swap(R->history[p], R->history[i]);
    }
  }
  R->history_fill = keep;
  G->history_fill = 0;
  ++R->pushes_since_sync;
  detclock_charge(clock, uint64_t(rc + G->history_capacity));
}

void mipincum_merge(ZLVENV *env, MipIncumbentStore *W, MipIncumbentStore *M) {
  rdlock(env, M);
  const int64_t b = M->update_count;
  unlock(M);
  W->update_count = std::max<int64_t>(0, W->update_count - b);
  if (W == M) return;
  DetClock *clock = clock_of(env);
  mipincum_history_merge(env, M->record, W->record, clock);
  MipIncumbentRecord *mr = M->record, *wr = W->record;
  if (mr->solution.objective > wr->solution.objective) {
    std::swap(mr->cutoff, wr->cutoff);
    std::swap(mr->initial_cutoff, wr->initial_cutoff);
    std::swap(mr->solution, wr->solution);
    notify_search(env, M, mr->solution.objective);
    mipincum_prune_nodes(env, M);
  }
  M->update_count = b + W->update_count;
  rdlock(env, M);
  if (wr->solution.objective > mr->solution.objective) {
    mipincum_install(env, wr, nullptr, &mr->solution, 1, mr->cutoff);
    wr->solution.source_kind = mr->solution.source_kind;
    ++W->update_count;
    notify_search(env, W, wr->solution.objective);
    mipincum_prune_nodes(env, W);
  }
  if (wr->master_pushes_at_sync != mr->pushes_since_sync) copy_ring_from(env, wr, mr, clock);
  wr->pushes_since_sync = 0;
  wr->master_pushes_at_sync = mr->pushes_since_sync;
  W->update_count = M->update_count;
  unlock(M);
  // Both records changed outside their write locks; the views follow
  // under them.
  wrlock(env, M);
  unlock(M);
  wrlock(env, W);
  unlock(W);
}

int mipincum_copy_solution(ZLVENV *env, MipIncumbentStore *s, int32_t index, MipSolution **out) {
  *out = nullptr;
  rdlock(env, s);
  int status = 0;
  if (index < 0 || index >= s->record->history_fill) status = 1200;
  else status = mipincum_solution_clone(env, &s->record->history[index].sol, out);
  unlock(s);
  return status;
}

int mipincum_copy_solution_ext(ZLVENV *env, MipIncumbentStore *s, int with_basis, MipSolution **inout) {
  mipincum_solution_free(env, inout);
  MipSolution *r = new_record(env);
  if (r == nullptr) return 1001;
  rdlock(env, s);
  const MipSolution &inc = s->record->solution;
  int status = 0;
  const int32_t n = std::max(0, inc.x_len);
  r->x = alloc_dbl(env, n);
  r->x_len = n;
  if (r->x == nullptr) status = 1001;
  if (status == 0) {
    if (inc.x != nullptr && inc.x_len >= 0) {
      std::memcpy(r->x, inc.x, size_t(n) * sizeof(double));
      r->filled = 1;
    } else {
      r->filled = 0;
    }
    r->objective = inc.objective;
    r->producer_flag = inc.producer_flag;
    r->unchecked = r->filled ? inc.unchecked : 1;
    r->stale = inc.stale;
    if (inc.x_original != nullptr && inc.x_original_len >= 0) {
      if (!ensure_dbl(env, &r->x_original, &r->x_original_len, inc.x_original_len)) status = 1001;
      else std::memcpy(r->x_original, inc.x_original, size_t(inc.x_original_len) * sizeof(double));
    }
    r->source_kind = inc.source_kind;
    r->origin = inc.origin;
    r->seq = inc.seq;
    r->node_found = inc.node_found;
    r->aux_count = inc.aux_count;
    r->tick_stamp = inc.tick_stamp;
    if (status == 0 && with_basis) {
      if (!copy_status(env, &r->col_status, &r->col_status_len, inc.col_status, inc.col_status_len) ||
          !copy_status(env, &r->row_status, &r->row_status_len, inc.row_status, inc.row_status_len))
        status = 1001;
      if (status == 0 && inc.warm_start != nullptr) {
        r->warm_start = mipnorms_copy(env, inc.warm_start);
        if (r->warm_start == nullptr) status = 1001;
      }
    }
  }
  unlock(s);
  if (status != 0) {
    mipincum_solution_free(env, &r);
    return status;
  }
  *inout = r;
  return 0;
}

int mipincum_replay_history(ZLVENV *env, ZLVLP *source, ZLVLP *target, int *aborted) {
  if (aborted != nullptr) *aborted = 0;
  MipSearchState *sst = source != nullptr && source->mipdata != nullptr ? source->mipdata->search : nullptr;
  MipSearchState *tst = target != nullptr && target->mipdata != nullptr ? target->mipdata->search : nullptr;
  if (sst == nullptr || sst->incumbent == nullptr || tst == nullptr || tst->incumbent == nullptr) return 1009;
  MipIncumbentStore *S = sst->incumbent;
  // The copies are taken under S's read lock one by one (each copy takes
  // it itself); S is only read, and no other thread changes it during a
  // restart, so the lock is not held across the target's offers (which
  // take the target's lock: no two store locks at once).
  const int32_t fill = S->record->history_fill;
  int32_t *deferred = fill > 0 ? alloc_int(env, fill) : nullptr;
  int32_t ndef = 0;
  auto abort_status = [](int st) { return st == 113 || st == 114; };
  int status = 0;
  if (deferred != nullptr) {
    for (int32_t n = fill - 1; n >= 0; --n) {
      MipSolution *c = nullptr;
      int st = mipincum_copy_solution(env, S, n, &c);
      if (st == 1001) {
        zlvsys_free(alloc_of(env), &deferred);
        return 1001;
      }
      if (st != 0) continue;
      int def = 0;
      st = mipincum_submit_candidate(env, source, target, c, 0, &def);
      mipincum_solution_free(env, &c);
      if (abort_status(st)) {
        if (aborted != nullptr) *aborted = 1;
        zlvsys_free(alloc_of(env), &deferred);
        return 0;
      }
      if (st == 0 && def) deferred[ndef++] = n;
    }
  }
  if (ndef > 0) {
    MipSolution *c = nullptr;
    int st = mipincum_copy_solution_ext(env, S, 0, &c);
    if (st == 0) st = mipincum_submit_candidate(env, source, target, c, 1, nullptr);
    mipincum_solution_free(env, &c);
    for (int32_t k = 0; !abort_status(st) && k < ndef; ++k) {
      if (mipincum_copy_solution(env, S, deferred[k], &c) != 0) continue;
      st = mipincum_submit_candidate(env, source, target, c, 0, nullptr);
      mipincum_solution_free(env, &c);
    }
    if (abort_status(st)) {
      if (aborted != nullptr) *aborted = 1;
      zlvsys_free(alloc_of(env), &deferred);
      return 0;
    }
  }
  zlvsys_free(alloc_of(env), &deferred);
  MipSolution *c = nullptr;
  status = mipincum_copy_solution_ext(env, S, 0, &c);
  if (status != 0) return status;
  int st = c->objective < kNone ? mipincum_submit_candidate(env, source, target, c, 0, nullptr) : 0;
  mipincum_solution_free(env, &c);
  if (abort_status(st)) {
    if (aborted != nullptr) *aborted = 1;
    return 0;
  }
  tst->incumbent->update_count = S->update_count;
  return 0;
}

void mipincum_carry_stats(ZLVENV *env, MipIncumbentStore *T, MipIncumbentStore *S) {
  wrlock(env, T);
  MipSolution &t = T->record->solution;
  const MipSolution &s = S->record->solution;
  t.objective = std::min(s.objective, t.objective);
  T->record->cutoff = std::min(S->record->cutoff, T->record->cutoff);
  T->record->initial_cutoff = S->record->initial_cutoff;
  t.producer_flag = s.producer_flag;
  t.origin = s.origin;
  t.aux_count = s.aux_count;
  t.tick_stamp = s.tick_stamp;
  t.seq = std::max(s.seq, t.seq);
  t.node_found = std::max(s.node_found, t.node_found);
  T->update_count = std::max(S->update_count, T->update_count);
  unlock(T);
}

// ---- Solution checks ----------------------------------------------------------------

int mip_checksolution(ZLVENV *env, ZLVLP *lp, const char *ctype, const double *x, int *feasible) {
  return mip_checkfeasibility(env, lp, 1, ctype, 0.0, x, feasible);
}

int mip_checkfeasibility(ZLVENV *env, ZLVLP *lp, int mask, const char *ctype, double, const double *x,
                         int *feasible) {
  if (lp == nullptr || lp->lpdata == nullptr || x == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  DetClock *clock = clock_of(env);
  if (mask & 1) {
    const int32_t n = d->cols, m = d->rows;
    detclock_charge(clock, 2 * uint64_t(n) + 2 * uint64_t(m));
    for (int32_t j = 0; j < n; ++j) {
      const char c = ctype != nullptr ? ctype[j] : 'C';
      const double v = x[j], lb = d->lb[j], ub = d->ub[j];
      bool bad = false;
      if ((c == 'B' || c == 'I' || c == 'N') && v - std::floor(v + e) > e) bad = true;
      if (c == 'S' || c == 'N') {
        if (v < lb - t && std::fabs(v) > t) bad = true;
      } else if (v < lb - t) {
        bad = true;
      }
      if (v > ub + t) bad = true;
      if (bad) {
        *feasible = 0;
        return 0;
      }
    }
    if (d->sos != nullptr && d->sos->count > 0) {
      const int32_t k = d->sos->count;
      double *inf = alloc_dbl(env, k);
      if (inf == nullptr) return 1001;
      const int s = mipquery_getsosinfeas(env, lp, x, inf, 0, k - 1);
      bool bad = false;
      for (int32_t i = 0; s == 0 && i < k; ++i) bad = bad || inf[i] > e;
      zlvsys_free(alloc_of(env), &inf);
      if (s != 0) return s;
      if (bad) {
        *feasible = 0;
        return 0;
      }
    }
    // The reduced indicator set: every active condition within the
    // feasibility tolerance. General constraints through their kinds'
    // checks.
    if (d->indset != nullptr && mipivar_link->mipivar_worst_violation(d->indset, x, n) > t) {
      *feasible = 0;
      return 0;
    }
    if (d->gconstr != nullptr) {
      const GconstrBlock *b = d->gconstr;
      for (int32_t k = 0; k < b->nkinds && k < GC_NKINDS; ++k) {
        const GcKindOps *ops = mipbblin_link->mipbblin_kind_registry[k];
        const GcKindEntry &kind = b->kinds[k];
        detclock_charge(clock, uint64_t(kind.count));
        // Elements enter only kinds whose operations are registered, and
        // every registered kind tests its own elements.
        for (int32_t i = 0; i < kind.count; ++i) {
          if (ops->satisfied(env, kind.elements[i]->data, x) == 0) {
            *feasible = 0;
            return 0;
          }
        }
      }
    }
    double *act = alloc_dbl(env, m);
    if (act == nullptr) return 1001;
    std::fill(act, act + std::max(0, m), 0.0);
    for (int32_t j = 0; j < n; ++j) {
      const double v = x[j];
      if (v == 0.0) continue;
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) act[d->matind[p]] += d->matval[p] * v;
    }
    bool bad = false;
    for (int32_t i = 0; i < m && !bad; ++i) {
      const double s = d->rhs[i] - act[i];
      switch (d->sense[i]) {
        case 'E': bad = std::fabs(s) > t; break;
        case 'L': bad = s < -t; break;
        case 'G': bad = s > t; break;
        case 'R': {
          const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
          // A ranged row's slack is measured from the right-hand side
          // into the range: activity - rhs, within [0, r] (or [r, 0]).
          const double sl = -s;
          bad = r > 0 ? (sl < -t || sl > r + t) : (sl < r - t || sl > t);
          break;
        }
        default: break;
      }
    }
    zlvsys_free(alloc_of(env), &act);
    if (bad) {
      *feasible = 0;
      return 0;
    }
  }
  if ((mask & 2) && ouris_has_qconstraints(lp)) {
    // Quadratic rows: each one's violation at x (signed by the row's
    // sense) within the feasibility tolerance. The quadratic tolerance
    // argument is not read: the callers pass 0, and a test of the largest
    // violation against 0 would reject points for round-off.
    const int32_t nq = socpqry_numqconstrs(env, lp);
    double *viol = nq > 0 ? static_cast<double *>(zlvsys_malloc(alloc_of(env), sizeof(double) * size_t(nq))) : nullptr;
    if (nq > 0 && viol == nullptr) return 1001;
    const int q = nq > 0 ? qcon_getinfeas(env, lp, x, viol, 0, nq - 1) : 0;
    bool bad = false;
    for (int32_t i = 0; q == 0 && i < nq && !bad; ++i) bad = std::fabs(viol[i]) > t;
    zlvsys_free(alloc_of(env), &viol);
    if (q != 0) return q;
    if (bad) {
      *feasible = 0;
      return 0;
    }
  }
  if ((mask & 4) && d->lazycons != nullptr && rowtable_satisfied(d->lazycons, x, t) == 0) {
    *feasible = 0;
    return 0;
  }
  *feasible = 1;
  return 0;
}

// ---- Candidate submission ---------------------------------------------------------------

int mipincum_submit_candidate(ZLVENV *env, ZLVLP *original, ZLVLP *solved, MipSolution *cand, int force_mark,
                              int *improved) {
  MipSearchState *st = solved != nullptr && solved->mipdata != nullptr ? solved->mipdata->search : nullptr;
  if (st == nullptr || st->incumbent == nullptr) return 1009;
  MipIncumbentStore *s = st->incumbent;
  const double b = cand->objective;
  // A candidate that needs the lazy checks, or of a quadratically
  // constrained problem, stays marked unchecked.
  if (ouris_is_qcp(original) == 1 || miplazy_needs_check(env, original, solved) || force_mark) cand->unchecked = 1;
  int status = mipincum_solution_verify(env, cand, solved, original);
  if (status != 0) return status;
  // A candidate of a problem with lazy constraints goes to the store
  // marked; the store refuses a point that breaks one of them, measured at
  // the verified point mapped to the problem as given.
  int keep = 0;
  cand->seq = 0;
  cand->aux_count = 0;
  if (!cand->unchecked) {
    const double a = cand->objective;
    const double d = 1e-8 * std::max({std::fabs(a), 1.0, std::fabs(b)});
    if (a > b + d) {
      cand->objective = b;
    } else if (a < b - d) {
      if (improved != nullptr) {
        *improved = 1;
        return 0;
      }
      // The better point goes through the heuristic manager, with its own
      // checks; the record flag says whether dual reductions are forbidden.
      int taken = 0;
      if (cand->x != nullptr && cand->x_len == cols_of(solved)) {
        const int32_t forbid_dual = (zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) & 2) == 0 ? 1 : 0;
        double obj = 1e75;
        status = mipheur_link->heurmgr_submitsol(env, st, nullptr, solved, solved->mipdata->worker, 1, 1, 0,
                                                 forbid_dual, cand->x, 8, &taken, &obj);
        if (status != 0) return status;
      }
      if (taken) return 0;
      cand->objective = b;
    } else {
      keep = 1;
      // Only a problem's own usable partition skips the comparison; a
      // master's non-owning copy does not.
      if (zlvbenders_link->zlvbenders_get_partition(original) == 0 && cand->x != nullptr) {
        double *y = nullptr;
        int32_t ylen = -1;
        const int ms = mipincum_map_to_original(env, solved, cand->x, cand->x_len, nullptr, nullptr, &y, &ylen);
        if (ms == 1001) {
          keep = 0;
        } else if (ms != 0) {
          zlvsys_free(alloc_of(env), &y);
          return ms;
        } else if (cand->x_original != nullptr) {
          const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
          const int32_t n = std::min(ylen, cand->x_original_len);
          for (int32_t i = 0; i < n && keep; ++i)
            if (std::fabs(y[i] - cand->x_original[i]) / std::max(1.0, std::fabs(cand->x_original[i])) > tol) keep = 0;
          detclock_charge(clock_of(env), 2 * uint64_t(std::max(0, n)));
        }
        zlvsys_free(alloc_of(env), &y);
      }
    }
  }
  const int64_t uc = s->update_count;
  if (!keep) cand->unchecked = 1;
  int acc = 0;
  status = mipincum_offer_solution(s, env, solved, static_cast<SolutionPool *>(st->pool), cand, 0, 0, &acc);
  s->update_count = uc;
  if (status != 0) return status;
  if (!acc && keep) {
    RetireScope retired(env);
    wrlock(env, s);
    mipincum_history_insert(env, s, cand, clock_of(env));
    unlock(s);
  }
  return 0;
}

// ---- Acceptance of node solutions ---------------------------------------------------------

namespace {

// The candidate check of a Benders master's search: the candidate (values,
// the search problem P's columns) is measured against the thread's copy of
// the subproblems of the master M. Cuts already kept with the rejection
// rows are tried first; only when the candidate meets them all are the
// subproblems solved. Every cut that cuts the candidate off joins the
// search's common cut slot and the kept rows as a Benders row (type 21);
// *rows counts the rows given to the slot, those it held already included. *rejected when a cut was found, a
// subproblem was violated or the candidate could not be measured.
int benders_candidate(ZLVENV *env, MipSearchState *st, ZLVLP *P, ZLVLP *M, MipAcceptLp *L, int32_t *rows,
                      bool *rejected) {
  *rows = 0;
  *rejected = true;
  if (L->values == nullptr) return 0;
  auto *rec = L->worker != nullptr ? static_cast<BendersWorkerRecord *>(L->worker->benders) : nullptr;
  if (rec == nullptr) rec = zlvbenders_link->zlvbenders_worker_record(env, M);
  CutList *target = mipcpool_cutlist(st->cutpool1, 0);
  int s = 0;
  CutList *kept = miplazy_rejection_list(env, st, &s);
  if (s != 0) return s;
  if (target == nullptr || kept == nullptr) return 0;
  // A kept row the candidate violates rejects it; the row goes (again) to
  // the slot, whose merge brings it into the node LP for another solve.
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-10;
  if (!mipcpool_allsatisfied(env, kept, L->values, tol)) {
    int32_t copied = 0;
    int64_t copied_nz = 0;
    int any = 0;
    s = mipcpool_collectviolated(env, kept, L->values, 2100000000, INT64_MAX, target, tol, &copied, &copied_nz, &any);
    *rows = std::max<int32_t>(copied, any ? 1 : 0);
    return s;
  }
  CutList *found = nullptr;
  s = mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &found);
  if (s != 0) return s;
  int32_t ncuts = 0;
  int64_t nnz = 0;
  int violated = 0, flag = 0;
  s = zlvbenders_link->zlvbenders_check_candidate(env, M, P, st, rec, 1, 1, 2100000000, INT64_MAX, L->values, found,
                                 zlvparams_int_or(env, 1513, 1) != 0 ? 1 : 0, &ncuts, &nnz, &violated, &flag);
  const int32_t count = mipcpool_cutcount(found);
  int32_t len = 1;
  for (int32_t r = 0; s == 0 && r < count; ++r) {
    CutRecord *row = nullptr;
    if (mipcpool_getcut(found, r, &row) == 0 && row != nullptr) len = std::max(len, mipcpool_cutnnz(row));
  }
  int32_t *ind = s == 0 && count > 0 ? static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), sizeof(int32_t) * size_t(len))) : nullptr;
  double *val = s == 0 && count > 0 ? alloc_dbl(env, len) : nullptr;
  if (s == 0 && count > 0 && (ind == nullptr || val == nullptr)) s = 1001;
  for (int32_t r = 0; s == 0 && r < count; ++r) {
    int type = 0;
    int32_t level = 0, nz = 0;
    double rhs = 0;
    char sense = 'L';
    s = mipcpool_readcut(env, found, r, &type, &level, &nz, &rhs, &sense, ind, val);
    if (s != 0) break;
    // addcut normalises its arrays: the kept copy is read again.
    int dup = 0, refused = 0;
    int32_t pos = -1;
    s = mipcpool_addcut(env, target, kCutBenders, 0, nz, sense, rhs, 1e75, ind, val, &dup, &pos, &refused);
    // A row the slot holds already still counts: the node LP may not have
    // taken it yet.
    if (s == 0 && !refused) ++*rows;
    if (s == 0) s = mipcpool_readcut(env, found, r, &type, &level, &nz, &rhs, &sense, ind, val);
    if (s == 0) s = mipcpool_addcut(env, kept, kCutBenders, 0, nz, sense, rhs, 1e75, ind, val, &dup, nullptr, &refused);
  }
  zlvsys_free(alloc_of(env), &ind);
  zlvsys_free(alloc_of(env), &val);
  mipcpool_freecutlist(env, &found);
  if (s != 0) return s;
  *rejected = ncuts > 0 || violated != 0 || flag != 0;
  return 0;
}

}  // namespace

int mipincum_check_original(MipSearchState *st, MipIncumbentStore *s, ZLVLP *P, MipAcceptLp *L,
                            SolutionPool *pool, int32_t origin, double objective, int64_t seq,
                            int64_t node_found, int64_t aux_count, MipRunContext *cbctx, int32_t exact_compare,
                            double *obj_out, int32_t *check_status, int32_t producer_flag,
                            int32_t legacy_where_mode, ZLVENV *env, ZLVLP *O, const MipAcceptNode *node,
                            int32_t source_kind, int32_t checks_done, int32_t *accepted, int32_t *pool_status,
                            int32_t *reason) {
  MipSolution cand;
  empty_solution(&cand);
  cand.origin = origin;
  cand.seq = seq;
  cand.node_found = node_found;
  cand.aux_count = aux_count;
  cand.producer_flag = producer_flag;
  cand.source_kind = source_kind;
  cand.objective = objective;
  int32_t acc = 0, pstat = 0, cstat = 0, why = 0;
  double W = objective;
  int status = 0;
  const int32_t n = cols_of(P);
  // The candidate's values in P's space (the completed point once the
  // quadratic rows' completion ran).
  const double *values = L->values;
  // Whether the candidate was completed over the quadratic rows here.
  bool completed = false;
  // Benders mode: P carries a usable partition (the caller's node LP
  // context holds the Benders record), or P is searched as a Benders
  // master and the subproblems completed the candidate here (the record is
  // built from the thread's subproblem copy). L's values are saved in
  // `saved` while they hold the completion.
  bool benders_mode = zlvbenders_link->zlvbenders_get_partition(P) != 0;
  const BendersNodeRecord *brec = L->benders;
  BendersNodeRecord built{};
  double *built_full = nullptr;
  // The master problem of a Benders master's search.
  ZLVLP *const master = P != nullptr ? (O != nullptr ? O : mipincum_root_original(P)) : nullptr;
  const bool master_search = master != nullptr && zlvbenders_link->zlvbenders_is_master_search(master) != 0;
  double *saved = nullptr;
  bool borrowed = false;
  [&]() {
    if (L->abort_mark) {
      why = 5;
      L->abort_mark = 0;
      return;
    }
    // A Benders master's candidate is measured against the subproblems
    // first; the candidate callback the master carries serves the other
    // roads.
    if (master_search && checks_done == 0) {
      int32_t rows = 0;
      bool rejected = true;
      status = benders_candidate(env, st, P, master, L, &rows, &rejected);
      if (status != 0) return;
      L->benders_rows += rows;
      if (rejected) {
        pstat = -10;
        why = 5;
        return;
      }
      status = zlvbenders_link->zlvbenders_completion_record(env, P, master, &built, &built_full);
      if (status != 0) return;
      if (built.master != nullptr) {
        brec = &built;
        benders_mode = true;
      }
    }
    // A problem with a usable Benders partition is searched through its
    // master: the candidate stands for the master's values and their
    // completion, which the Benders record holds.
    if (benders_mode) {
      const BendersNodeRecord *rec = brec;
      if (rec == nullptr || rec->master == nullptr || rec->master_x == nullptr || rec->full_x == nullptr) {
        status = 1004;
        return;
      }
      ZLVLP *const M = rec->master;
      if (rec->master_cols != cols_of(M) || values == nullptr) {
        status = rec->master_cols != cols_of(M) ? 1207 : 1004;
        return;
      }
      int feas = 0;
      status = zlvbenders_link->zlvbenders_check_master(env, M, first_link(M), rec->master_x, &feas);
      if (status != 0) return;
      if (!feas) {
        why = 5;
        return;
      }
      zlvbenders_link->zlvbenders_update_objective(env, rec, rec->master_x, rec->full_x, &cand.objective);
      saved = L->worker != nullptr ? miptmp_borrow_dbl(env, L->worker, n) : nullptr;
      borrowed = saved != nullptr;
      if (saved == nullptr) saved = alloc_dbl(env, n);
      if (saved == nullptr) {
        status = 1001;
        return;
      }
      std::memcpy(saved, L->values, size_t(std::max(0, n)) * sizeof(double));
      // The completion in P's columns: crushed from the application's
      // problem when the caller's context names one apart from the solved
      // problem, or from the problem it belongs to when that is not P (a
      // master's completion for the search of its presolved problem, which
      // takes this road whatever the context names), else taken as it is.
      ZLVLP *const from = cbctx != nullptr && rec != &built ? cbctx->original : nullptr;
      ZLVLP *const owner = rec->problem;
      if (from != nullptr && cbctx->solved != nullptr && from != cbctx->solved && from->mipdata != nullptr) {
        if (rec->full_cols != cols_of(from)) {
          status = 1207;
          return;
        }
        status = carry_point(env, from, P, rec->full_x, L->values);
        if (status == kNotLinked) status = 1121;
      } else if (owner != nullptr && owner != P && rec->full_cols == cols_of(owner)) {
        status = carry_point(env, owner, P, rec->full_x, L->values);
        if (status == kNotLinked) status = 1121;
      } else if (rec->full_cols != n) {
        status = 1207;
      } else {
        std::memcpy(L->values, rec->full_x, size_t(std::max(0, n)) * sizeof(double));
      }
      // The original-space point is walked up from the master's values
      // when the master's links lead to P's original model; a master that
      // is linked elsewhere (or not at all) leaves the walk to P's values.
      const bool via_master = mipincum_root_original(M) == mipincum_root_original(P);
      if (status == 0)
        status = mipincum_solution_set_x(env, P, L->values, n, via_master ? M : nullptr,
                                         via_master ? rec->master_x : nullptr, cand.objective, &cand);
      if (status != 0) return;
    } else if (P != nullptr) {
      status = mipincum_solution_set_x(env, P, L->values, n, nullptr, nullptr, objective, &cand);
      if (status != 0) return;
      // Product columns of a linearised objective take the values of their
      // products; the objective is computed from them below.
      if (cand.x != nullptr && mipqload_has_data(P)) {
        int changed = 0;
        miplazy_repair_products(env, P, cand.x, cand.x_len, nullptr, &changed);
      }
      // Quadratic rows are checked at the candidate, which a relaxation
      // met only to the barrier's accuracy. A candidate off them (a point
      // of the cuts that stand for them) is completed first: its integer
      // columns fixed, the continuous ones from the relaxation over the
      // quadratic rows; the completed point is the one checked and stored.
      if (ouris_has_qconstraints(P) && cand.x != nullptr) {
        int qfeas = 1;
        status = mip_checkfeasibility(env, P, 2, nullptr, 0.0, cand.x, &qfeas);
        if (status != 0) return;
        if (!qfeas && cand.x_len >= n) {
          double cobj = 1e75;
          int32_t stop = 0, cfeas = 0, same = 0;
          status = mipsocp_link->mipsocpoa_complete_solution(env, st, L->worker, P, P, cand.x, &cobj, &stop, &cfeas, &same);
          // A limit reached inside the completion leaves the candidate
          // unsolved; the search's own limit test ends it.
          if (status == 108 || status == 132 || status == 114) status = 0;
          if (status != 0) return;
          if (cfeas) status = mip_checkfeasibility(env, P, 2, nullptr, 0.0, cand.x, &qfeas);
          if (status != 0) return;
          if (cfeas && qfeas) {
            // The completed point replaces the candidate, in the original
            // space too.
            std::vector<double> done(cand.x, cand.x + n);
            status = mipincum_solution_set_x(env, P, done.data(), n, nullptr, nullptr, objective, &cand);
            if (status != 0) return;
            values = cand.x;
            completed = true;
          }
        }
        if (!qfeas) {
          why = 5;
          return;
        }
      }
      // A point that violates an indicator constraint of the solved
      // problem is no solution.
      if (P->lpdata->indset != nullptr && values != nullptr &&
          mipivar_link->mipivar_worst_violation(P->lpdata->indset, values, n) >
              zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-9) {
        why = 5;
        return;
      }
      if (zlvparams_int_or(env, 2087, 0) != 0 || zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0) {
        int feas = 1;
        if (next_link(P) != nullptr) {
          status = mipincum_solution_check_original(env, P, &cand, &feas);
          if (status != 0) return;
          if (!feas) {
            message_printf(env, env_results_channel(env), "Integer feasible solution rejected --- ");
            message_printf(env, env_results_channel(env), "infeasible on original model\n");
            why = 5;
            return;
          }
        } else if (zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0) {
          status = mip_checksolution(env, P, P->lpdata->ctype, cand.x, &feas);
          if (status != 0) return;
          if (!feas) {
            why = 5;
            return;
          }
        }
      }
    }
    if (s->node_report_mode == 1 && node != nullptr && node->first == -1.0 && node->kind <= 1 &&
        node->column >= 0 && node->second_index < 0 && O != nullptr && node->column < cols_of(O)) {
      const double v = std::floor(node->value + 0.5);
      double lb = O->lpdata->lb[node->column], ub = O->lpdata->ub[node->column];
      if (O->lpdata->colscale != nullptr && O->lpdata->scale_mode >= 0) {
        lb /= O->lpdata->colscale[node->column];
        ub /= O->lpdata->colscale[node->column];
      }
      const double ei = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
      if (lb - ei < v && v < ei + ub) {
        why = 3;
        return;
      }
    }
    // In Benders mode the objective is the one the master's record gave.
    if (!benders_mode && P != nullptr && cand.x != nullptr)
      cand.objective = sense_of(P) * preutil_objective_value(P, cand.x, clock_of(env));
    W = cand.objective;
    const double initial = read_view(env, s).initial;
    if (P != nullptr && W > initial) {
      why = 5;
      return;
    }
    // A point that violates a row of the lazy-constraint table, mapped
    // to the problem as given, is no solution. The caller's checks_done
    // says the rows were checked at this point already.
    if (!benders_mode && checks_done == 0 && P != nullptr && O != nullptr && values != nullptr) {
      int lazy_ok = 1;
      status = miplazy_original_feasible(env, P, O, values, n, &lazy_ok);
      if (status != 0) return;
      if (!lazy_ok) {
        pstat = -10;
        why = 5;
        return;
      }
    }
    // The caller's lazy-constraint loop and incumbent callback judged the
    // point before its completion: a legacy lazy-constraint or incumbent
    // callback is shown the completed point here. Rows the lazy-constraint
    // callback gives go to cut slot 0, whose merge brings them into the
    // node LP and into later completions; they refuse the point, as does
    // the incumbent callback's verdict.
    MipWorkerContext *const cw = L->worker;
    if (completed && cw != nullptr && mipbbusr_has(cw, MIPCB_SLOT_LAZY)) {
      int feasible = 1;
      int32_t rows = 0;
      status = miplazy_check_solution(env, st, P, cw, cand.x, W, 0, &feasible, &rows);
      if (status != 0) return;
      L->callback_rows += rows;
      if (!feasible) {
        pstat = -10;
        why = 5;
        return;
      }
    }
    // The legacy incumbent callback of ctx's worker on the candidate (code
    // 111, 117 for heuristic callers, 119 kept while the context checks a
    // MIP start); a rejection refuses it. False when the check ends here.
    auto incumbent_verdict = [&](MipRunContext *ctx) {
      int feasible = 1;
      const int where = ctx->marker == kMipCbIncumbentStart ? kMipCbIncumbentStart
                        : legacy_where_mode == 0            ? kMipCbIncumbentNode
                                                            : kMipCbIncumbentHeur;
      status = mipbbusr_incumbentcb(env, ctx, where, cand.x, &feasible, double(P->lpdata->objsen) * W);
      if (status == 0 && !feasible) {
        pstat = -10;
        why = 5;
      }
      return status == 0 && feasible;
    };
    if (completed && cw != nullptr && mipbbusr_has(cw, MIPCB_SLOT_INCUMBENT)) {
      // Without the caller's run context the callback cannot be asked.
      if (L->run == nullptr) {
        why = 5;
        return;
      }
      if (!incumbent_verdict(L->run)) return;
    }
    // Only the candidate callback runs here: no lazy cuts are pending.
    const GenericCallback *g = callback_problem_generic(P);
    if (!master_search && g != nullptr && checks_done == 0 && g->func != nullptr && (g->mask & 0x20)) {
      CandidateRecord crec{};
      // The callback reads the point in its user problem's columns: the
      // original-space vector when it spans them, else P's point carried
      // back. A context that names no user problem (a child environment's)
      // reads in the problem P was presolved from, as the heuristics' do.
      CallbackContext *q = &env->cb_context;
      ZLVLP *const saved_user = q->problem;
      if (q->problem == nullptr) q->problem = mipincum_root_original(P);
      const double *point = nullptr;
      double *owned = nullptr;
      status = callback_candidate_user_point(env, q, P, cand.x, cand.x_len, cand.x_original, cand.x_original_len,
                                             &point, &owned);
      if (status == 0)
        status = callback_invoke_candidate(env, P, st, O, L->worker, L->cb_node, g->func, g->handle, q, &crec,
                                           point, ZLVCB_FLAG_MIP);
      q->problem = saved_user;
      zlvsys_free(alloc_of(env), &owned);
      const bool rejected = crec.rejected != 0;
      if (status == 0 && rejected && L->rejections != nullptr && crec.rejections.first != nullptr) {
        // The rows go to the caller, in the order the callback gave them.
        PostedList &to = *L->rejections;
        if (to.last != nullptr) {
          to.last->next = crec.rejections.first;
          crec.rejections.first->prev = to.last;
        } else {
          to.first = crec.rejections.first;
        }
        to.last = crec.rejections.last;
        to.count += crec.rejections.count;
        crec.rejections = PostedList{nullptr, nullptr, 0};
      }
      callback_free_context_lists_untimed(env, &crec);
      if (status != 0) return;
      if (rejected) {
        pstat = -10;
        why = 5;
        return;
      }
    }
    // The caller's callback context: its worker's legacy incumbent
    // callback judges the candidate, unless it was shown the completed
    // point above already.
    MipWorkerContext *const xw = cbctx != nullptr ? static_cast<MipWorkerContext *>(cbctx->worker) : nullptr;
    const bool asked = completed && cw != nullptr && mipbbusr_has(cw, MIPCB_SLOT_INCUMBENT);
    if (xw != nullptr && !asked && P != nullptr && mipbbusr_has(xw, MIPCB_SLOT_INCUMBENT) &&
        !incumbent_verdict(cbctx))
      return;
    const double c = read_view(env, s).objective;
    const bool loose = exact_compare == 0 || env->submip_depth > 0;
    auto improves = [&](double cur) { return loose ? cur > W + (std::fabs(W) + 1) * 1e-10 : cur > W; };
    if (pool != nullptr) {
      const double *px = cand.x;
      double *tmp = nullptr;
      if (px == nullptr) {
        // The incumbent's vector is copied under the lock.
        rdlock(env, s);
        const MipSolution &inc = s->record->solution;
        if (inc.x != nullptr && (tmp = alloc_dbl(env, inc.x_len)) != nullptr)
          std::memcpy(tmp, inc.x, size_t(std::max(0, inc.x_len)) * sizeof(double));
        unlock(s);
        px = tmp;
      }
      int out = 0;
      if (px != nullptr) solpool_offer_solution(env, P, pool, px, 1, &out, W);
      pstat = out;
      zlvsys_free(alloc_of(env), &tmp);
    }
    if (!improves(c)) {
      if (s->node_report_mode == 1) why = 3;
      return;
    }
    const double cut = mipincum_cutoff_from_objective(env, s, 0, W);
    if (benders_mode) {
      const BendersNodeRecord *rec = brec;
      status = zlvbenders_link->zlvbenders_record_solution(env, rec->master, rec->master_x, rec->master_cols, producer_flag, 0, W,
                                          st, L);
      if (status != 0) return;
    }
    if (st != nullptr && st->runstats != nullptr)
      mipstat_solution_checked(env, static_cast<MipRunStats *>(st->runstats), st->stats.lp_iterations, W);
    RetireScope retired(env);
    wrlock(env, s);
    // Improvement is decided again under the write lock: another thread
    // may have installed a better incumbent since the unlocked read.
    if (!improves(s->record->solution.objective)) {
      unlock(s);
      if (s->node_report_mode == 1) why = 3;
      return;
    }
    mipincum_history_push(env, s->record, clock_of(env));
    const int32_t *cs = nullptr, *rs = nullptr;
    int32_t nc = 0, nr = 0;
    if (O != nullptr && O->basis != nullptr && ouris_has_basis(O)) {
      cs = O->basis->cstat;
      rs = O->basis->rstat;
      nc = cols_of(O);
      nr = rows_of(O);
    }
    cand.origin = origin;
    cand.seq = seq;
    cand.node_found = node_found;
    cand.aux_count = aux_count;
    cand.tick_stamp = clock_of(env)->count;
    // O's pricing norms, both kinds, go with the statuses as the
    // incumbent's warm start.
    MipNormsRecord *warm = nullptr;
    if (O != nullptr) status = mipnorms_save(env, O, 1, &warm);
    if (status != 0) {
      unlock(s);
      return;
    }
    status = mipincum_solution_set_basis(env, &cand, nc, cs, nr, rs, warm);
    if (status != 0) {
      unlock(s);
      return;
    }
    mipincum_install(env, s->record, nullptr, &cand, 0, cut);
    ++s->update_count;
    notify_search(env, s, W);
    mipincum_prune_nodes(env, s);
    acc = 1;
    if (s->node_report_mode == 1) why = 3;
    unlock(s);
    tighten_owner(env, s);
  }();
  if (saved != nullptr) {
    std::memcpy(L->values, saved, size_t(std::max(0, n)) * sizeof(double));
    if (borrowed)
      miptmp_return_dbl(L->worker, &saved, n);
    else
      zlvsys_free(alloc_of(env), &saved);
  }
  zlvsys_free(alloc_of(env), &built_full);
  mipincum_solution_clear(env, &cand);
  if (acc) (void)callback_mip_event(env, st != nullptr ? st : s->search, s, 101);
  *accepted = acc;
  *obj_out = acc ? W : kNone;
  if (pool_status != nullptr) *pool_status = pstat;
  if (check_status != nullptr) *check_status = cstat;
  if (reason != nullptr) *reason = why;
  detclock_charge(clock_of(env), uint64_t(std::max(0, n)));
  return status;
}
