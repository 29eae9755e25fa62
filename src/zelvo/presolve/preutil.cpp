// Presolve state: creation, copy of the problem, freeing, status mappings,
// the parallel record and the evaluators.
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preutil.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/gcagg.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/presolve/uchange_presolved.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

const PreutilLink *preutil_link = nullptr;
const PreutilMipLink *preutil_mip_link = nullptr;

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kMaxDim = 2147483647;

PresolvePar g_empty_par = {};

using prework::clock_of;

int32_t iparam(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}
int64_t lparam(ZLVENV *env, int id) {
  int64_t v = 0;
  zlvparams_get_long(env, id, &v);
  return v;
}
double dparam(ZLVENV *env, int id) {
  double v = 0;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero) {
  return load_alloc<T>(a, n < 1 ? 1 : n, zero);
}

template <class T>
void release(Allocator *a, T **p) {
  if (*p != nullptr) zlvsys_free(a, p);
}

// Column-wise copy rebuilt from the row-wise one; each column comes out
// sorted by row. Columns keep their segment starts and room.
void columns_from_rows(PresolveState *ps, DetClock *clock) {
  const int32_t n = ps->ncols, m = ps->nrows;
  for (int32_t j = 0; j < n; ++j) ps->col_count[j] = 0;
  for (int32_t i = 0; i < m; ++i) {
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      const int64_t pos = ps->col_start[j] + ps->col_count[j]++;
      ps->col_rowidx[pos] = i;
      ps->col_value[pos] = ps->row_value[k];
    }
  }
  detclock_charge(clock, 2 * uint64_t(ps->nnz) + uint64_t(n));
}

}  // namespace

// ---- Status mappings and masks ---------------------------------------------

int preutil_limit_status_to_error(int status) {
  switch (status) {
    case 11: return 1123;
    case 25: return 1124;
    case 13: return 1106;
    default: return status;
  }
}

void preutil_mask_basic_reductions(uint64_t *mask) { *mask |= PRESOLVE_BASIC_MASK1; }

void preutil_mask_basic_mip_reductions(uint64_t *masks) {
  masks[0] |= PRESOLVE_BASIC_MASK2;
  masks[1] |= PRESOLVE_BASIC_MASK3;
}

// ---- Parallel record ----------------------------------------------------------

PresolvePar *preutil_shared_empty_par() { return &g_empty_par; }

int32_t preutil_par_lend(ZLVENV *env, PresolvePar *par, void (*function)(void *),
                         void *user_data, int64_t stride, int32_t max) {
  const int32_t n = par->threads < max ? par->threads : max;
  ++par->uses;
  for (int32_t i = 0; i < n; ++i) {
    par->tasks[i].function = function;
    par->tasks[i].user_data = static_cast<char *>(user_data) + int64_t(i) * stride;
    if (par->clocks != nullptr && par->clocks[i] != nullptr)
      par->clocks[i]->count = clock_of(env)->count;
    if (par->workers != nullptr) callback_limits_copy_out(env, static_cast<LimitFrame *>(par->workers) + i);
  }
  par->active = n;
  return n;
}

void preutil_par_return(ZLVENV *, PresolvePar *par) {
  par->active = 0;
  --par->uses;
}

// ---- Freeing -----------------------------------------------------------------

namespace {

// Mutex and condition pair at the end of the parallel record's block.
struct ParSync {
  std::mutex mutex;
  std::condition_variable cond;
};

// Per-thread tick counters and the mutex and condition of a record made by
// make_par; the block itself stays.
void free_par_contents(ZLVENV *env, PresolvePar *par) {
  if (par->clocks != nullptr)
    for (int32_t i = 0; i < par->threads; ++i)
      if (par->clocks[i] != nullptr) detmt_clock_free(env, &par->clocks[i]);
  if (par->sync != nullptr) {
    static_cast<ParSync *>(par->sync)->~ParSync();
    par->sync = nullptr;
  }
}

constexpr size_t align_up(size_t v, size_t a) { return (v + a - 1) / a * a; }

// The parallel record of T threads in one block: the header, per thread a
// task slot, a tick-counter pointer and a worker record, then the mutex and
// condition. Null on any failure, with what was made released.
PresolvePar *make_par(ZLVENV *env, int32_t T) {
  Allocator *a = env->allocator;
  const size_t t = size_t(T);
  const size_t at_tasks = align_up(sizeof(PresolvePar), alignof(PresolveParTask));
  const size_t at_clocks = align_up(at_tasks + t * sizeof(PresolveParTask), alignof(DetClock *));
  const size_t at_workers = align_up(at_clocks + t * sizeof(DetClock *), alignof(LimitFrame));
  const size_t at_sync = align_up(at_workers + t * sizeof(LimitFrame), alignof(ParSync));
  const size_t bytes = at_sync + sizeof(ParSync);
  void *block = zlvsys_calloc(a, 1, bytes);
  if (block == nullptr) return nullptr;
  char *base = static_cast<char *>(block);
  PresolvePar *par = static_cast<PresolvePar *>(block);
  par->threads = T;
  par->tasks = reinterpret_cast<PresolveParTask *>(base + at_tasks);
  par->clocks = reinterpret_cast<DetClock **>(base + at_clocks);
  par->workers = base + at_workers;
  par->sync = new (base + at_sync) ParSync();
  for (int32_t i = 0; i < T; ++i) {
    par->clocks[i] = detmt_clock_create(env, nullptr);
    if (par->clocks[i] == nullptr) {
      free_par_contents(env, par);
      zlvsys_free(a, &block);
      return nullptr;
    }
  }
  // Not charged: the tick count of a presolve stays the same whatever the
  // thread count.
  return par;
}

}  // namespace

void preutil_free_pool_blocks(ZLVENV *env, PresolveState *ps) {
  Allocator *a = env->allocator;
  uint64_t work = 0;
  PoolBlockNode *node = ps->pool_blocks;
  while (node != nullptr) {
    PoolBlockNode *next = node->next;
    if (node->block != nullptr) zlvsys_free(a, &node->block);
    zlvsys_free(a, &node);
    node = next;
    work += 2;
  }
  ps->pool_blocks = nullptr;
  detclock_charge(clock_of(env), work);
}

namespace {

int slot_hold_kept(ZLVLP *lp) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0 || ps->presolved == nullptr) return -1;
  const int mode = ps->updatable;
  ps->updatable = 2;
  return mode;
}

void slot_release_kept(PresolveState *ps, int mode) { ps->updatable = mode; }

ZLVLP *slot_kept_presolved(const ZLVLP *lp) {
  const PresolveState *ps = lp->presolve;
  return ps != nullptr && ps->presolved != nullptr && ps->presolved != lp ? ps->presolved : nullptr;
}

constexpr LoadPresolveSlot kPresolveSlot = {preutil_free_presolve, preutil_free_attachments, slot_hold_kept,
                                            slot_release_kept, slot_kept_presolved,
                                            uchange_presolved_finish, uchange_presolved_cols,
                                            uchange_presolved_rows, uchange_presolved_preaddrows,
                                            uchange_presolved_objective, uchange_presolved_rhs,
                                            uchange_presolved_bounds, uchange_presolved_prechgobj,
                                            uchange_presolved_objsen,
                                            uchange_presolved_offset_cleared};

}  // namespace

void preutil_register_slot() { load_link_register(&kPresolveSlot); }

void preutil_free_attachments(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr) return;
  uint64_t work = 0;
  ReformulationRecord *node = lp->attach_head;
  while (node != nullptr) {
    ReformulationRecord *next = node->next;
    if (node->ops != nullptr && node->ops->free != nullptr) node->ops->free(env, &node->data);
    zlvsys_free(env->allocator, &node);
    node = next;
    ++work;
  }
  lp->attach_head = nullptr;
  lp->attach_tail = nullptr;
  detclock_charge(clock_of(env), work);
}

void preutil_release_pass_data(ZLVENV *env, PresolveState *ps, int keep_rowwise) {
  Allocator *a = env->allocator;
  if (!keep_rowwise) {
    release(a, &ps->row_start);
    release(a, &ps->row_end);
    release(a, &ps->row_colidx);
    release(a, &ps->row_value);
  }
  release(a, &ps->activity);
  ps->activity_count = 0;
  release(a, &ps->row_int_count);
  PresolveChangeLists &c = ps->changes;
  release(a, &c.cols1_list);
  release(a, &c.rows1_list);
  release(a, &c.cols2_list);
  release(a, &c.rows2_list);
  release(a, &c.cols1_flag);
  release(a, &c.rows1_flag);
  release(a, &c.cols2_flag);
  release(a, &c.rows2_flag);
  c = PresolveChangeLists{};
  release(a, &ps->work);
  ps->work_cap = 0;
  release(a, &ps->start_x);
  preutil_mip_link->mipdbagg_free(env, &ps->agg_forest);
}

void preutil_release_copy_data(ZLVENV *env, PresolveState *ps) {
  Allocator *a = env->allocator;
  release(a, &ps->row_start);
  release(a, &ps->row_end);
  release(a, &ps->row_colidx);
  release(a, &ps->row_value);
  release(a, &ps->col_end);
  release(a, &ps->row_count);
  release(a, &ps->col_count0);
  release(a, &ps->dual_row_lb);
  release(a, &ps->dual_row_ub);
  release(a, &ps->col_lock);
  if (ps->qcp_conv != nullptr) {
    PresolveQcpRecord *q = ps->qcp_conv;
    release(a, &q->cvalues);
    release(a, &q->cindex);
    release(a, &q->iwork);
    release(a, &q->dwork);
    release(a, &q->duals);
    release(a, &q->kmap);
    zlvsys_free(a, &ps->qcp_conv);
  }
  release(a, &ps->qcp_row_map);
  if (ps->ind_copy != nullptr) {
    auto *set = static_cast<IndicatorSet *>(ps->ind_copy);
    preind_link->mipivar_free(env, &set);
    ps->ind_copy = nullptr;
  }
  preutil_mip_link->mipload_freesosdata(env, reinterpret_cast<SosData **>(&ps->sos_copy));
}

void preutil_release_presolve_contents(ZLVENV *env, PresolveState *ps) {
  if (ps == nullptr) return;
  Allocator *a = env->allocator;
  if (ps->presolved != nullptr) load_freeprob(env, &ps->presolved);
  release(a, &ps->col_start);
  release(a, &ps->col_count);
  release(a, &ps->col_rowidx);
  release(a, &ps->col_value);
  release(a, &ps->lb);
  release(a, &ps->ub);
  ps->orig_lb = nullptr;
  ps->orig_ub = nullptr;
  release(a, &ps->orig_bounds);
  release(a, &ps->rhs);
  release(a, &ps->obj);
  release(a, &ps->q_start);
  release(a, &ps->q_count);
  release(a, &ps->q_rowidx);
  release(a, &ps->q_value);
  release(a, &ps->q_diag);
  release(a, &ps->sense);
  release(a, &ps->ctype);
  release(a, &ps->col_names);
  release(a, &ps->col_name_store);
  release(a, &ps->row_names);
  release(a, &ps->row_name_store);
  if (ps->col_nameset != nullptr) nameset_free(a, &ps->col_nameset);
  if (ps->row_nameset != nullptr) nameset_free(a, &ps->row_nameset);
  release(a, &ps->row_code);
  release(a, &ps->col_code);
  release(a, &ps->row_note);
  release(a, &ps->col_had_entries);
  release(a, &ps->sos_map);
  release(a, &ps->form_records);
  release(a, &ps->crush_map);
  release(a, &ps->uncrush_col_map);
  release(a, &ps->fixed_values);
  release(a, &ps->agg_growth);
  release(a, &ps->uncrush_forms);
  release(a, &ps->qp_layer);
  {
    auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
    preutil_link->socppre_freecones(env, &pc);
    ps->cone_layer = nullptr;
  }
  release(a, &ps->col_orbit);
  release(a, &ps->row_orbit);
  preadv_link->mipautom_free_symmetry(env, &ps->symmetry_rec);
  release(a, &ps->strengthened);
  preutil_free_pool_blocks(env, ps);
  release(a, &ps->reduction_pool);
  ps->reduction_top = nullptr;
  ps->aux_reduction_top = nullptr;
  preutil_release_pass_data(env, ps, 0);
  preutil_release_copy_data(env, ps);
  {
    auto *cache = static_cast<CoefReductionCache *>(ps->coef_reduce_work);
    preutil_mip_link->mippreredcoef_free(env, &cache);
    ps->coef_reduce_work = nullptr;
  }
  preutil_mip_link->mipvargcd_free(env, &ps->var_lattice);
  if (ps->par != nullptr && ps->par != &g_empty_par && ps->par->threads > 1) {
    PresolvePar *par = ps->par;
    free_par_contents(env, par);
    zlvsys_free(a, &ps->par);
  }
  ps->par = nullptr;
  release(a, &ps->benders_part);
}

void preutil_free_presolve(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->presolve == nullptr || lp->presolve->updatable == 2) return;
  PresolveState *ps = lp->presolve;
  if (ps->presolved != nullptr && lp->lpdata != nullptr && ps->presolved->lpdata != nullptr) {
    LpData *d = lp->lpdata;
    const LpData *q = ps->presolved->lpdata;
    if (q->row_growth > d->row_growth) d->row_growth = q->row_growth;
    if (q->col_growth > d->col_growth) d->col_growth = q->col_growth;
  }
  preutil_release_presolve_contents(env, ps);
  zlvsys_free(env->allocator, &lp->presolve);
  preutil_free_attachments(env, lp);
}

// ---- Creation ------------------------------------------------------------------

namespace {

// Counts of what the copy holds, taken before anything is allocated.
struct CopyShape {
  int32_t m;
  int32_t n_own;
  int32_t n;          // own columns plus one range column per ranged row
  int32_t ranged;
  int64_t entries;    // matrix entries that will be stored
  bool has_sos;
  bool has_protected;
};

int register_block(Allocator *a, PresolveState *ps, void *block) {
  PoolBlockNode *node = static_cast<PoolBlockNode *>(zlvsys_malloc(a, sizeof(PoolBlockNode)));
  if (node == nullptr) return 1001;
  node->block = block;
  node->next = ps->pool_blocks;
  ps->pool_blocks = node;
  return 0;
}

void first_pool_blocks(ZLVENV *env, PresolveState *ps, const CopyShape &sh) {
  Allocator *a = env->allocator;
  ReductionPool *pool = ps->reduction_pool;
  const double f = dparam(env, 1045);
  pool->records_per_block = int32_t(f * double(int64_t(sh.m) + sh.n) + 1.0);
  pool->values_per_block = int64_t(f * double(sh.entries) + 8.0);
  pool->indices_per_block = pool->values_per_block;
  pool->records_used = 0;
  pool->values_used = 0;
  pool->indices_used = 0;
  const size_t sizes[3] = {size_t(pool->records_per_block) * sizeof(ReductionRecord),
                           size_t(pool->values_per_block) * sizeof(double),
                           size_t(pool->indices_per_block) * sizeof(int32_t)};
  void *blocks[3] = {};
  for (int t = 0; t < 3; ++t) {
    blocks[t] = zlvsys_malloc(a, sizes[t]);
    if (blocks[t] == nullptr || register_block(a, ps, blocks[t]) != 0) {
      if (blocks[t] != nullptr) zlvsys_free(a, &blocks[t]);
      // Registered blocks go with the list; the pool then allocates on
      // first use.
      preutil_free_pool_blocks(env, ps);
      pool->record_block = nullptr;
      pool->value_block = nullptr;
      pool->index_block = nullptr;
      return;
    }
  }
  void *r = blocks[0], *v = blocks[1], *x = blocks[2];
  pool->record_block = static_cast<ReductionRecord *>(r);
  pool->value_block = static_cast<double *>(v);
  pool->index_block = static_cast<int32_t *>(x);
}

const char *name_of(const NameSet *set, int32_t i, int32_t prefix, char *buf) {
  return nameset_name_or_default(set, prefix, i, buf);
}

// Name stores of the copy: names of the problem plus 19 bytes for every
// line beyond them.
int alloc_names(Allocator *a, const NameSet *set, int32_t own, int32_t capacity, int32_t prefix,
                char ***names, char **store, int64_t *size) {
  char buf[32];
  int64_t bytes = 0;
  for (int32_t i = 0; i < own; ++i) {
    bytes += int64_t(std::strlen(name_of(set, i, prefix, buf))) + 1;
    if (bytes < 0) return 1012;
  }
  const int64_t extra = int64_t(capacity - own) * 19;
  if (bytes > INT64_MAX - extra) return 1012;
  bytes += extra;
  *store = alloc_n<char>(a, bytes, false);
  *names = alloc_n<char *>(a, capacity, true);
  if (*store == nullptr || *names == nullptr) {
    release(a, store);
    release(a, names);
    return 1001;
  }
  *size = bytes;
  return 0;
}

// Fills the state from the problem (the copy of the problem into the state).
// tight_lb and tight_ub, when given, are the bounds the basic presolve
// derived for the quadratic-constraint conversion; the own columns start
// from them.
int preutil_copy_problem(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const CopyShape &sh,
                         bool basic_ran, const double *tight_lb, const double *tight_ub) {
  const LpData *d = lp->lpdata;
  DetClock *clock = clock_of(env);
  const int32_t m = sh.m, n = sh.n, n0 = sh.n_own;
  // Removal notes, kept only for the messages: a failed allocation leaves
  // them out. col_had_entries is filled by the column copy below.
  Allocator *na = env->allocator;
  ps->row_note = static_cast<int64_t *>(zlvsys_calloc(na, size_t(m < 1 ? 1 : m), sizeof(int64_t)));
  ps->row_note_count = ps->row_note != nullptr ? m : 0;
  ps->col_had_entries = static_cast<uint8_t *>(zlvsys_calloc(na, size_t(n0 < 1 ? 1 : n0), 1));
  // Rows.
  for (int32_t i = 0; i < m; ++i) {
    ps->rhs[i] = d->rhs[i];
    ps->row_count[i] = 0;
    const char c = d->sense[i];
    ps->sense[i] = c == 'R' ? 'E' : c;
    if (c == 'E') ++ps->num_eq_rows;
    else if (c == 'L') ++ps->num_le_rows;
    else if (c == 'G') ++ps->num_ge_rows;
    else if (c == 'R') ++ps->num_ranged_rows;
    if (!basic_ran) ps->row_code[i] = 0;
  }
  // Bounds: the conversion's tightened bounds when there are some; a
  // mixed-integer copy keeps the own columns' bounds the basic presolve
  // tightened; a continuous one takes the problem's (the basic presolve
  // only removes its redundant rows).
  int32_t k = n0;
  for (int32_t j = 0; j < n0; ++j) {
    if (tight_lb != nullptr && tight_ub != nullptr) {
      ps->lb[j] = tight_lb[j];
      ps->ub[j] = tight_ub[j];
    } else if (basic_ran && ps->is_mip) {
      if (ps->lb[j] > d->lb[j] + 1e-10) ++ps->bounds_tightened;
      if (ps->ub[j] < d->ub[j] - 1e-10) ++ps->bounds_tightened;
    } else {
      ps->lb[j] = d->lb[j];
      ps->ub[j] = d->ub[j];
    }
  }
  for (int32_t i = 0; i < m && k < n; ++i) {
    if (d->sense[i] != 'R') continue;
    const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
    ps->lb[k] = r < 0 ? r : 0.0;
    ps->ub[k] = r > 0 ? r : 0.0;
    ++k;
  }
  // Types.
  if (ps->is_mip) {
    for (int32_t j = 0; j < n; ++j) ps->ctype[j] = j < n0 && d->ctype != nullptr ? d->ctype[j] : 'C';
    preutil_mip_link->mipload_roundintbounds(env, ps->lb, ps->ub, ps->ctype, n);
    for (int32_t j = 0; j < n; ++j) {
      const char t = ps->ctype[j];
      if (t == 'B') {
        if (ps->lb[j] < 0) ps->lb[j] = 0;
        if (ps->ub[j] > 1) ps->ub[j] = 1;
        ++ps->num_binary;
      } else if (t == 'I') {
        ++ps->num_integer;
      } else {
        ++ps->num_other_columns;
      }
    }
  } else {
    ps->num_other_columns = n0;
  }
  // The Benders partition covers every column of the copy: the range
  // columns belong to the master.
  if (ps->benders_part != nullptr && ps->benders_part_len < n) {
    void *q = zlvsys_realloc(na, ps->benders_part, sizeof(int32_t) * size_t(n));
    if (q == nullptr) return 1001;
    ps->benders_part = static_cast<int32_t *>(q);
    for (int32_t j = n0; j < n; ++j) ps->benders_part[j] = 0;
    ps->benders_part_len = n;
  }
  // Locks: protected columns.
  if (ps->col_lock != nullptr) {
    for (int32_t j = 0; j < n; ++j) ps->col_lock[j] = 0;
    const ProtectedVars *pv = lp->protected_vars;
    if (pv != nullptr && pv->index != nullptr) {
      for (int32_t t = 0; t < pv->count; ++t) {
        const int32_t j = pv->index[t];
        if (j < 0 || j >= n0) return 1201;
        ps->col_lock[j] |= PRESOLVE_LOCK_PROTECTED;
      }
    }
  }
  if (ps->sos_map != nullptr)
    for (int32_t t = 0; t < ps->num_sos; ++t) ps->sos_map[t] = t;
  // Special ordered sets of a mixed-integer copy: the state's own list,
  // numbered as the problem's, with their members flagged.
  if (ps->is_mip && sh.has_sos) {
    const SosData *r = d->sos;
    if (r->begins == nullptr || r->types == nullptr || r->begins[0] != 0 ||
        (r->begins[r->count] > 0 && (r->members == nullptr || r->weights == nullptr)))
      return 1200;
    for (int32_t t = 0; t < r->count; ++t)
      if (r->begins[t + 1] < r->begins[t]) return 1200;
    for (int64_t t = 0, e = r->begins[r->count]; t < e; ++t)
      if (r->members[t] < 0 || r->members[t] >= n0) return 1200;
    detclock_charge(clock, uint64_t(r->begins[r->count]) + uint64_t(r->count));
    const int s = preutil_mip_link->mippreso_copy_sos(env, ps, r);
    if (s != 0) return s;
  }
  // Column-wise copy with tiny entries dropped.
  int64_t pos = 0, dropped = 0;
  bool ascending = true;
  for (int32_t j = 0; j < n; ++j) {
    ps->col_start[j] = pos;
    ps->col_code[j] = 0;
    int32_t cnt = 0;
    if (j < n0) {
      ps->obj[j] = d->obj[j];
      int32_t last = -1;
      for (int64_t t = d->matbeg[j], e = t + d->matcnt[j]; t < e; ++t) {
        const double v = d->matval[t];
        const int32_t i = d->matind[t];
        if (v == 0.0) continue;
        if (std::fabs(v) <= 1e-13) {
          ++dropped;
          continue;
        }
        // Tiny entries count as zeros; one in a row the basic presolve
        // removed still counts as an entry of the model.
        if (ps->col_had_entries != nullptr) ps->col_had_entries[j] = 1;
        if (ps->row_code[i] < 0) continue;
        if (i <= last) ascending = false;
        last = i;
        ps->col_rowidx[pos + cnt] = i;
        ps->col_value[pos + cnt] = v;
        ++ps->row_count[i];
        ++cnt;
      }
    } else {
      ps->obj[j] = 0.0;
    }
    ps->col_count[j] = cnt;
    ps->col_count0[j] = cnt;
    pos += cnt;
    ps->col_end[j] = pos;
  }
  ps->col_start[n] = pos;
  // Range columns: one entry -1 in the row they belong to.
  if (sh.ranged > 0) {
    pos = ps->col_start[n0];
    k = n0;
    for (int32_t i = 0; i < m && k < n; ++i) {
      if (d->sense[i] != 'R') continue;
      ps->col_start[k] = pos;
      int32_t cnt = 0;
      if (ps->row_code[i] >= 0) {
        ps->col_rowidx[pos] = i;
        ps->col_value[pos] = -1.0;
        ++ps->row_count[i];
        cnt = 1;
      }
      ps->col_count[k] = cnt;
      ps->col_count0[k] = cnt;
      pos += cnt;
      ps->col_end[k] = pos;
      ++k;
    }
    ps->col_start[n] = pos;
  }
  if ((ps->mask1 & (uint64_t(1) << 21)) == 0) ps->coefs_modified += dropped;
  detclock_charge(clock, 3 * uint64_t(d->cols > 0 ? d->matbeg[d->cols - 1] + d->matcnt[d->cols - 1] : 0) +
                             uint64_t(n) + uint64_t(m));
  // Names.
  if (d->colnames != nullptr && ps->col_names != nullptr) {
    char buf[32];
    int64_t at = 0;
    for (int32_t j = 0; j < n0; ++j) {
      const char *nm = name_of(d->colnames, j, 'x', buf);
      const size_t len = std::strlen(nm) + 1;
      std::memcpy(ps->col_name_store + at, nm, len);
      ps->col_names[j] = ps->col_name_store + at;
      at += int64_t(len);
    }
    k = n0;
    for (int32_t i = 0; i < m && k < n; ++i) {
      if (d->sense[i] != 'R') continue;
      const int w = std::snprintf(ps->col_name_store + at, 19, "Rg%lld", static_cast<long long>(i));
      ps->col_names[k++] = ps->col_name_store + at;
      at += w + 1;
    }
  }
  if (d->rownames != nullptr && ps->row_names != nullptr) {
    char buf[32];
    int64_t at = 0;
    for (int32_t i = 0; i < m; ++i) {
      const char *nm = name_of(d->rownames, i, 'c', buf);
      const size_t len = std::strlen(nm) + 1;
      std::memcpy(ps->row_name_store + at, nm, len);
      ps->row_names[i] = ps->row_name_store + at;
      at += int64_t(len);
    }
  }
  // Row-wise copy; columns whose rows were not ascending are sorted by
  // transposing back.
  preutil_transpose(m, n, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx, 0.0,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value,
                    clock);
  // A mixed-integer copy carries Q as it is: its columns are locked before
  // the bound aggregation, which leaves locked columns in place (it does
  // not rewrite Q).
  const QpBlock *qpb = lp->qpdata;
  if (ps->is_mip && ps->col_lock != nullptr && qpb != nullptr && qpb->q != nullptr) {
    const QMatrix *q = qpb->q;
    for (int32_t j = 0; j < n0; ++j)
      if (q->diagonal ? q->diag != nullptr && q->diag[j] != 0.0 : q->cnt[j] > 0)
        ps->col_lock[j] |= PRESOLVE_LOCK_QOBJ;
    detclock_charge(clock, uint64_t(n0));
  }
  // The bound aggregation pass, which rebuilds the column-wise copy itself
  // when it substitutes anything.
  bool rebuilt = false;
  if ((ps->mask3 & (uint64_t(1) << 6)) == 0) {
    int64_t substituted = 0;
    const int s = predbagg_bound_aggregation(env, lp, ps, 1, 0, &substituted);
    if (s != 0) return s;
    rebuilt = substituted > 0;
  } else {
    preutil_mip_link->mipdbagg_free(env, &ps->agg_forest);
  }
  if (!rebuilt && !ascending) columns_from_rows(ps, clock);
  if (basic_ran) {
    for (int32_t i = 0; i < m; ++i)
      if (ps->row_code[i] < 0) {
        ps->row_count[i] = -1;
        ps->removal_kind = PRESOLVE_RM_BASIC;
        presolve_note_row_removed(ps, i);
        ++ps->rows_removed;
      }
    ps->removal_kind = PRESOLVE_RM_UNKNOWN;
  }
  // Per-row counts of non-continuous entries, kept up to date by the
  // passes from here on.
  if (ps->row_int_count != nullptr && ps->ctype != nullptr) {
    uint64_t work = 0;
    for (int32_t i = 0; i < m; ++i) {
      int32_t nonc = 0;
      if (ps->row_count[i] > 0) {
        for (int64_t t = ps->row_start[i], e = ps->row_end[i]; t < e; ++t) {
          const char c = ps->ctype[ps->row_colidx[t]];
          if (c != 'C' && c != 'c') ++nonc;
        }
        work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      }
      ps->row_int_count[i] = nonc;
    }
    detclock_charge(clock, work + uint64_t(m));
  }
  // Lattice table over the working columns, each at its type's default.
  preutil_mip_link->mipvargcd_free(env, &ps->var_lattice);
  return preutil_mip_link->mipvargcd_table_new(env, ps->ncols, ps->ctype, &ps->var_lattice);
}

// A node problem of the search: its indicator set serves the search's
// bound propagation alone, its relaxation (linear, quadratic or with
// quadratic rows) is the rows.
// x of the own columns of a solved (or stored) solution of lp, and each
// range column the activity minus the right-hand side of its ranged row
// (the row's slack). False when lp has no such solution.
bool read_start(ZLVENV *env, ZLVLP *lp, const CopyShape &sh, double *x, DetClock *clock) {
  if (sh.n_own > 0 && solution_getx(env, lp, x, 0, sh.n_own - 1) != 0) return false;
  if (sh.ranged == 0) return true;
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  double *ax = alloc_n<double>(a, sh.m, true);
  if (ax == nullptr) return false;
  for (int32_t j = 0; j < sh.n_own; ++j)
    for (int64_t t = d->matbeg[j], e = t + d->matcnt[j]; t < e; ++t)
      ax[d->matind[t]] += d->matval[t] * x[j];
  int32_t k = sh.n_own;
  for (int32_t i = 0; i < sh.m && k < sh.n; ++i)
    if (d->sense[i] == 'R') x[k++] = ax[i] - d->rhs[i];
  detclock_charge(clock, uint64_t(sh.entries) + uint64_t(sh.m));
  release(a, &ax);
  return true;
}

// Solves a clone of lp in a child environment without presolve and
// without a solution pool and reads its solution: a mixed-integer problem
// must end optimal or optimal within the gap, a continuous one with a
// basis. A failing solve gives no start and is not an error.
bool solve_for_start(ZLVENV *env, ZLVLP *lp, const CopyShape &sh, bool mip, double *x,
                     DetClock *clock) {
  int st = 0;
  ZLVENV *child = env_clone(env, 0, 0, 0, &st);
  if (child == nullptr) return false;
  bool ok = zlvparams_set_int(child, ZLV_PARAM_PREIND, 0) == 0 &&
            zlvparams_set_int(child, ZLV_PARAM_REPEATPRESOLVE, 0) == 0 &&
            zlvparams_set_int(child, 1085, 0) == 0;
  // The pool's capacity is set below its range: the clone keeps no pool.
  if (auto *cap = static_cast<int32_t *>(zlvparams_value_ptr(child, ZLV_PARAM_SOLNPOOLCAPACITY)))
    *cap = -1;
  ZLVLP *clone = ok ? load_cloneprob(child, lp, &st) : nullptr;
  if (clone != nullptr) {
    if (mip) {
      ok = presolve_link->stubs_run_mipopt(child, clone, nullptr) == 0 &&
           (clone->solstat == 101 || clone->solstat == 102);
    } else {
      ok = presolve_link->stubs_lpopt(child, clone, nullptr) == 0 && ouris_has_basis(clone) != 0;
    }
    ok = ok && read_start(child, clone, sh, x, clock);
    load_freeprob(child, &clone);
  } else {
    ok = false;
  }
  env_unlink_child(env, &child);
  return ok;
}

// Whether x is a solution of the state's copy: integral on the integer
// columns, within the bounds, and within the rows over their live columns.
bool start_holds(const PresolveState *ps, const double *x, DetClock *clock) {
  const int32_t n = ps->ncols, m = ps->nrows;
  double worst = 0.0;
  if (ps->is_mip && ps->ctype != nullptr) {
    for (int32_t j = 0; j < n; ++j)
      if (ps->ctype[j] != 'C') worst = std::max(worst, std::fabs(x[j] - std::round(x[j])));
    if (worst > ps->int_tol) return false;
  }
  worst = 0.0;
  for (int32_t j = 0; j < n; ++j)
    worst = std::max(worst, std::max(ps->lb[j] - x[j], x[j] - ps->ub[j]));
  if (worst > ps->feas_tol) return false;
  uint64_t work = 3 * uint64_t(n);
  for (int32_t i = 0; i < m; ++i) {
    // A row the basic presolve found redundant holds no entries.
    if (ps->row_count[i] < 0) continue;
    double v = -ps->rhs[i];
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] >= 1) v += ps->row_value[k] * x[j];
    }
    work += 4 * uint64_t(ps->row_end[i] - ps->row_start[i]) + 5;
    const char c = ps->sense[i];
    if ((c == 'L' || c == 'E') && v > worst) worst = v;
    if ((c == 'E' || c == 'G') && -v > worst) worst = -v;
  }
  detclock_charge(clock, work);
  return worst <= ps->feas_tol;
}

// The start the reductions are checked against, under hidden parameter
// 1085: 3 solves the working problem, 2 takes its stored solution when it
// holds a basis. Only a failed allocation of the start is an error.
int take_start(ZLVENV *env, ZLVLP *working, PresolveState *ps, const CopyShape &sh, bool mip) {
  const int32_t how = iparam(env, 1085);
  if (how != 3 && !(how == 2 && ouris_has_basis(working) != 0)) return 0;
  if (ps->num_qconstrs > 0 || ps->hidden_1079 != 0 || dparam(env, 2096) < 1e20) return 0;
  if (working->qpdata != nullptr && ps->mode == 4) return 0;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  ps->start_x = alloc_n<double>(a, ps->col_capacity, true);
  if (ps->start_x == nullptr) return 1001;
  bool ok = how == 3 ? solve_for_start(env, working, sh, mip, ps->start_x, clock)
                     : read_start(env, working, sh, ps->start_x, clock);
  ok = ok && start_holds(ps, ps->start_x, clock);
  const IndicatorSet *ind = working->lpdata->indset;
  if (ok && ind != nullptr && ind->count > 0) {
    int reject = 0;
    preind_link->mipivar_check_start(env, ind, ps->start_x, sh.n, &reject, ps->feas_tol);
    ok = reject == 0;
  }
  if (!ok) release(a, &ps->start_x);
  return 0;
}

// A quadratic equality with a quadratic column that its bounds leave
// open. One whose quadratic columns are all fixed is a linear row, which
// the quadratic-constraint presolve finds; aggregating through it would
// substitute a constant as a quadratic form.
bool open_quadratic_equality(ZLVENV *env, const ZLVLP *lp) {
  if (!gcagg_applies(env, lp)) return false;
  const LpData *d = lp->lpdata;
  const QConstrBlock *b = lp->qcdata;
  auto open = [&](int32_t j) { return j >= 0 && j < d->cols && !(d->ub[j] - d->lb[j] <= 1e-10); };
  uint64_t work = 0;
  bool found = false;
  for (int32_t q = 0; q < b->count && !found; ++q) {
    const QConstr *c = b->records[q];
    if (c->sense != 'E') continue;
    for (int64_t t = 0; t < c->quadcnt && !found; ++t) found = open(c->quadrow[t]) || open(c->quadcol[t]);
    work += uint64_t(c->quadcnt);
  }
  detclock_charge(clock_of(env), work + uint64_t(b->count));
  return found;
}

bool is_node_problem(const ZLVLP *lp) {
  return lp->probtype == ZLV_PROB_NODELP || lp->probtype == ZLV_PROB_NODEQP || lp->probtype == ZLV_PROB_NODEQCP;
}

// The preparation of the working problem. `open` is 1 or 0 when creation
// has looked for an open quadratic equality already (on the same data:
// its callers synchronise the problem first), -1 for the look here.
int prepare_working(ZLVENV *env, ZLVLP *lp, ZLVLP **working_out, int32_t caller_flag,
                    int32_t *aggregated_out, int open) {
  if (working_out != nullptr) *working_out = nullptr;
  if (aggregated_out != nullptr) *aggregated_out = 0;
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  // A mixed-integer problem's quadratic constraints are carried by its
  // copy as they are (the linearisation appends rows and columns only);
  // a continuous problem's go into the cone form of its state.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  if (!ouris_is_mip(lp)) {
    // A continuous problem is its own working problem; its indicator set
    // is copied into the state by creation. General constraints are
    // linearised over binaries, which a continuous problem has not:
    // releasing a block that holds some would drop them, so such a
    // problem is refused as not mixed-integer.
    if (preind_link->mipbblin_gc_total(env, lp) > 0) return 3003;
    preind_link->mipbblin_gc_block_free(env, &d->gconstr);
    if (working_out != nullptr) *working_out = lp;
    return 0;
  }
  // Columns a quadratic equality defines are aggregated out of the copy,
  // and so is an objective that is one free column held by the single
  // quadratic constraint (the constraint's form replaces it).
  const bool aggregate = open >= 0 ? open != 0 : open_quadratic_equality(env, lp);
  const bool objective_held = ouris_is_qcp_epigraph(lp, clock_of(env)) != 0;
  ZLVLP *copy = preind_link->mipbblin_working_copy(env, lp, &s);
  if (copy == nullptr) return s != 0 ? s : 1001;
  const bool made = copy != lp;
  // The problem's reformulation records serve its presolve state: a new
  // copy's records replace both.
  if (made) preutil_free_presolve(env, lp);
  if (made) preutil_free_attachments(env, copy);
  // The definitions join the copy's reformulation records, which go to the
  // problem below and give the columns their values when a point is mapped
  // back. The aggregation rewrites all or nothing: one that would raise a
  // degree above two leaves the copy as it was.
  if (aggregate || objective_held) {
    s = gcagg_presolve(env, copy, objective_held ? 1 : 0);
    if (s == -1) s = 0;
  }
  const bool benders = preind_link->zlvbenders_get_partition(lp) != 0;
  const int64_t masks[2] = {lparam(env, benders ? 1505 : 2189), lparam(env, benders ? 1506 : 2200)};
  if (s == 0)
    s = preind_link->mipbblin_linearize_preind(
        env, copy, nullptr, 0, masks, caller_flag == 2 ? 0 : constraints_link->mipbblin_param_preind(env));
  if (s == 0) {
    s = preutil_mip_link->mipopt_report_bound_infeasibility(env, copy);
    if (s == 9022) {
      copy->solstat = 103;
      s = 1117;
    }
  }
  if (s == 0) s = cache_sync_lp(env, copy);
  if (s == 0 && made) {
    // The copy's reformulation records describe columns of the problem.
    if (copy->attach_head != nullptr) {
      copy->attach_head->prev = lp->attach_tail;
      if (lp->attach_tail != nullptr) lp->attach_tail->next = copy->attach_head;
      else lp->attach_head = copy->attach_head;
      lp->attach_tail = copy->attach_tail;
      copy->attach_head = copy->attach_tail = nullptr;
    }
  }
  if (s == 0) preind_link->mipbblin_gc_block_free(env, &copy->lpdata->gconstr);
  if (s != 0) {
    if (made) {
      preutil_free_attachments(env, copy);
      load_freeprob(env, &copy);
    }
    return s;
  }
  if (working_out != nullptr) *working_out = copy;
  else if (made) load_freeprob(env, &copy);
  return 0;
}

}  // namespace

int preutil_prepare_working(ZLVENV *env, ZLVLP *lp, ZLVLP **working_out, int32_t caller_flag,
                            int32_t *aggregated_out) {
  return prepare_working(env, lp, working_out, caller_flag, aggregated_out, -1);
}

int preutil_create_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *working, int32_t mode,
                            int32_t caller_flag, int32_t parallel_allowed) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  DetClock *clock = clock_of(env);
  Allocator *a = env->allocator;
  uint64_t masks[3];
  if (mode == 13) {
    masks[0] = uint64_t(lparam(env, 1504));
    masks[1] = uint64_t(lparam(env, 1505));
    masks[2] = uint64_t(lparam(env, 1506));
  } else {
    masks[0] = uint64_t(lparam(env, 1145));
    masks[1] = uint64_t(lparam(env, 2189));
    masks[2] = uint64_t(lparam(env, 2200));
  }
  preutil_free_presolve(env, lp);
  // A state kept while a model change is carried into its presolved
  // problem is in use: replacing it would free what the change works on.
  if (lp->presolve != nullptr) return 1003;
  // The working copy creation makes is freed on every way out; its
  // reformulation records stay with the problem while a state holds them.
  struct MadeCopy {
    ZLVENV *env;
    ZLVLP *lp;
    ZLVLP *copy = nullptr;
    ~MadeCopy() {
      if (copy == nullptr) return;
      preutil_free_attachments(env, copy);
      load_freeprob(env, &copy);
      if (lp->presolve == nullptr) preutil_free_attachments(env, lp);
    }
  } made{env, lp};
  if (working == nullptr) {
    // The look for an open quadratic equality charges its scan; its answer
    // goes on to the preparation, which would otherwise scan again.
    int open = -1;
    if (ouris_is_mip(lp) && preind_link->mipbblin_gc_total(env, lp) == 0 &&
        !ouris_has_gc_or_semicont(lp, nullptr) && (open = open_quadratic_equality(env, lp) ? 1 : 0) == 0 &&
        !ouris_is_qcp_epigraph(lp, nullptr)) {
      // A plain mixed-integer problem is its own working problem (one with
      // columns to aggregate is not).
      working = lp;
    } else {
      // General constraints and semi-continuous or semi-integer columns are
      // presolved on the linearised copy: the problem's columns first, then
      // the columns and rows the linearisation adds.
      const int s = prepare_working(env, lp, &working, caller_flag, nullptr, open);
      if (s != 0) return s;
      if (working != lp) made.copy = working;
    }
  }
  // The copy is made of the problem's own (unscaled) data.
  load_prepare_for_change(env, working);
  LpData *d = working->lpdata;
  const bool mip = ouris_is_mip(working) != 0;
  // The working problem's general-constraint block reads as none during
  // creation and is put back on every way out. A prepared working problem
  // holds its general constraints as rows; a block that still holds
  // constraints not linearised would be lost to the copy.
  if (d->gconstr != nullptr && d->gconstr->total > 0 && d->gconstr->linearised == 0) return 1003;
  struct BlockAside {
    ZLVENV *env;
    LpData *d;
    GconstrBlock *block;
    ~BlockAside() {
      if (block == nullptr) return;
      preind_link->mipbblin_gc_block_free(env, &d->gconstr);
      d->gconstr = block;
    }
  } aside{env, d, d->gconstr};
  d->gconstr = nullptr;
  if (mip) {
    // Bounds of the problem crossing by more than the tolerance make it
    // infeasible before any copy is made.
    for (int32_t j = 0; j < d->cols; ++j)
      if (d->lb[j] > d->ub[j] + 1e-10) return 1117;
  }
  PresolveState *ps = static_cast<PresolveState *>(zlvsys_calloc(a, 1, sizeof(PresolveState)));
  if (ps == nullptr) return 1001;
  preutil_register_slot();
  lp->presolve = ps;
  zeit_timer_start(env, &ps->timer);
  ps->benders_part_len = -1;
  if (mode == 13) {
    // The Benders form keeps only the basic reductions, and the passes
    // keep columns of different blocks apart by the partition.
    preutil_mask_basic_reductions(&masks[0]);
    preutil_mask_basic_mip_reductions(&masks[1]);
    const int32_t *assignment = preind_link->zlvbenders_partition_assignment(lp);
    if (assignment == nullptr) return 1004;
    const int32_t own = lp->lpdata->cols, n = d->cols;
    ps->benders_part = alloc_n<int32_t>(a, n > 0 ? n : 1, false);
    if (ps->benders_part == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) ps->benders_part[j] = j < own ? assignment[j] : -1;
    ps->benders_part_len = own;
    detclock_charge(clock, uint64_t(n));
  }
  ps->mask1 = masks[0];
  ps->mask2 = masks[1];
  ps->mask3 = masks[2];
  ps->qcp_duals = iparam(env, ZLV_PARAM_CALCQCPDUALS);
  ps->num_qconstrs = load_link_qc_count(working);
  if (mip) {
    ps->qcp_duals = 0;
    ps->no_qcp_duals = 1;
  } else {
    ps->no_qcp_duals = ps->qcp_duals == 0 ? 1 : 0;
  }
  // Parallel record for the presolve task's threads, capped by hidden
  // parameter 1154 (-1: none); a failure falls back to the shared empty
  // record.
  ps->par = &g_empty_par;
  if (parallel_allowed != 0) {
    int32_t threads = par_threads_for(env, 3, nullptr);
    const int32_t cap = iparam(env, 1154);
    if (cap == -1) threads = 0;
    else if (cap > 0 && cap < threads) threads = cap;
    if (threads >= 2) {
      PresolvePar *par = make_par(env, threads);
      if (par != nullptr) ps->par = par;
    }
  }

  CopyShape sh = {};
  sh.m = d->rows;
  sh.n_own = d->cols;
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->sense[i] == 'R') ++sh.ranged;
  if (int64_t(sh.n_own) + sh.ranged > kMaxDim) return 1012;
  sh.n = sh.n_own + sh.ranged;
  sh.has_sos = mip && d->sos != nullptr && d->sos->count > 0;
  sh.has_protected = lp->protected_vars != nullptr && lp->protected_vars->count > 0;

  // Settings. The Benders form of a mixed-integer problem is told by its
  // partition; its mode is the plain one.
  ps->mode = mode == 13 && mip ? -1 : mode;
  ps->outcome = 0;
  ps->presolve_on = iparam(env, ZLV_PARAM_PREIND);
  ps->num_passes = iparam(env, ZLV_PARAM_PREPASS);
  ps->reduce = iparam(env, ZLV_PARAM_REDUCE);
  ps->linear = iparam(env, ZLV_PARAM_PRELINEAR);
  ps->reformulations = iparam(env, ZLV_PARAM_PREREFORM);
  const int32_t h1071 = iparam(env, 1071);
  ps->hidden_1071 = h1071 == -1 ? 0 : h1071 == 0 ? 1 : h1071;
  ps->origin = 0;
  ps->hidden_1092 = iparam(env, 1092);
  ps->hidden_1059 = iparam(env, 1059);
  ps->hidden_1069 = iparam(env, 1069);
  ps->hidden_1060 = iparam(env, 1060);
  ps->hidden_1061 = iparam(env, 1061);
  ps->hidden_1094 = iparam(env, 1094);
  ps->hidden_1070 = iparam(env, 1070);
  ps->hidden_1072 = iparam(env, 1072);
  ps->hidden_1091 = iparam(env, 1091);
  ps->hidden_2180 = iparam(env, 2180);
  if (mode == 13 && ps->hidden_2180 == -1) ps->hidden_2180 = 4;
  ps->hidden_1100 = iparam(env, 1100);
  // Allowed without quadratic constraints; a Q carried by a factor form
  // (planned below) clears it again.
  ps->hidden_1079 = ps->num_qconstrs == 0 && ps->linear != 0 && (ps->reformulations & 3) == 3
                        ? iparam(env, 1079)
                        : 0;
  ps->hidden_1055 = dparam(env, 1055);
  ps->hidden_2096 = dparam(env, 2096);
  ps->hidden_2097 = dparam(env, 2097);
  ps->hidden_1095 = dparam(env, 1095);
  ps->aggregator = iparam(env, ZLV_PARAM_AGGIND);
  ps->dependency = iparam(env, ZLV_PARAM_DEPIND);
  ps->predual = iparam(env, ZLV_PARAM_PREDUAL);
  // A quadratic objective or quadratic rows turn it off once they are
  // loaded (below).
  const bool dual_from_predual = !mip && mode != 13 && ps->predual != 0;
  if (mip || mode == 13)
    ps->dual_mode = -1;
  else if (dual_from_predual)
    ps->dual_mode = ps->predual;
  else
    ps->dual_mode = mode == 1 || mode == 2 || mode == 4 ? 0 : -1;
  if (mip) {
    const int32_t c = iparam(env, ZLV_PARAM_COEREDIND);
    ps->coeff_reduce = c == -1 ? 2 : c;
    ps->symmetry = iparam(env, ZLV_PARAM_SYMMETRY);
  }
  ps->hidden_1042 = iparam(env, 1042);
  ps->bound_strength = iparam(env, ZLV_PARAM_BNDSTRENIND);
  ps->agg_fill = lparam(env, ZLV_PARAM_AGGFILL);
  ps->caller_flag = caller_flag;
  ps->qp_make_psd = iparam(env, ZLV_PARAM_QPMAKEPSDIND);
  ps->qp_to_lin = iparam(env, ZLV_PARAM_QTOLININD);
  ps->hidden_3031 = dparam(env, 3031);
  ps->opt_target = iparam(env, ZLV_PARAM_OPTIMALITYTARGET);
  ps->hidden_1126 = iparam(env, 1126);
  ps->hidden_1125 = iparam(env, 1125);
  ps->sol_pfeas = lp->solution != nullptr ? lp->solution->pfeas : 0;
  ps->sol_method = lp->solution != nullptr ? lp->solution->method : 0;
  ps->has_q = working->qpdata != nullptr ? 1 : 0;
  // Changes are carried into a presolved LP only: a quadratic objective
  // (or quadratic rows, below) keeps the state from being updated.
  ps->updatable = ps->hidden_1079 == 0 && ps->presolve_on != 0 && !mip && ps->has_q == 0 &&
                          sh.ranged == 0 && lp->probtype != ZLV_PROB_NODELP &&
                          (ps->reduce == 1 || ps->reduce == 2)
                      ? 1
                      : 0;
  if (dual_from_predual && ps->predual == 1) ps->updatable = 0;
  // Quadratic constraints (and a quadratic objective beside them) become
  // cones of the state's problem; no dual form is made of it.
  ConeInput *cones = nullptr;
  struct ConeInputGuard {
    ZLVENV *env;
    ConeInput **ci;
    ~ConeInputGuard() { preutil_link->socppre_freeinput(env, ci); }
  } cone_guard{env, &cones};
  // A quadratically constrained type with an empty block still turns its
  // quadratic objective into a cone: the cone barrier solves it.
  const bool qobj = working->qpdata != nullptr && working->qpdata->q != nullptr &&
                    working->qpdata->q->nnz > 0;
  const bool qcp = ps->num_qconstrs > 0 || (ouris_is_qcp(working) != 0 && qobj);
  // A mixed-integer problem's conversion is planned against the bounds the
  // basic presolve tightens (primal reductions on, presolve on, bit 53 of
  // the second mask clear).
  struct BoundsGuard {
    Allocator *a;
    double *lb = nullptr, *ub = nullptr;
    ~BoundsGuard() {
      if (lb != nullptr) zlvsys_free(a, &lb);
      if (ub != nullptr) zlvsys_free(a, &ub);
    }
  } tight{a};
  if (qcp && mip && (ps->reduce & 1) != 0 && ps->presolve_on != 0 &&
      (ps->mask2 & (uint64_t(1) << 53)) == 0) {
    int s = cache_sync_lp(env, working);
    if (s != 0) return s;
    tight.lb = alloc_n<double>(a, working->lpdata->cols, false);
    tight.ub = alloc_n<double>(a, working->lpdata->cols, false);
    if (tight.lb == nullptr || tight.ub == nullptr) return 1001;
    s = presolve_basicpresolve(env, working, nullptr, nullptr, tight.lb, tight.ub, nullptr);
    if (s != 0) return s;
  }
  if (qcp) {
    ps->dual_mode = -1;
    ps->updatable = 0;
    const int s = preutil_link->socppre_state_input(env, working, ps, tight.lb, tight.ub, &cones);
    if (s != 0) return s;
  }
  int32_t cone_rows = 0, cone_cols = 0;
  int64_t cone_nz = 0;
  if (cones != nullptr) preutil_link->socppre_input_counts(cones, &cone_rows, &cone_cols, &cone_nz);
  // Counters and sizes.
  ps->step_limit = 2100000000;
  ps->lp_flags = working->mode_word;
  ps->obj_offset = d->objoffset;
  ps->obj_sense = d->objsen < 0 ? -1.0 : 1.0;
  ps->nrows = sh.m;
  ps->orig_ncols = sh.n_own;
  ps->ncols = sh.n;
  ps->ncols_at_start = sh.n;
  ps->orig_ncols_full = sh.n;
  ps->num_sos = sh.has_sos ? d->sos->count : 0;
  ps->row_capacity = sh.m > 0 ? sh.m : 1;
  ps->col_capacity = sh.n > 0 ? sh.n : 1;
  // How Q is carried (a mixed-integer problem keeps it, after its tests),
  // with room for the rows, columns and entries of its separable form.
  // Q is read from the problem, or from a working copy that aggregation
  // rewrote: substituted definitions move quadratic terms into the copy's
  // objective, which the problem's Q (if it has one) does not hold.
  ZLVLP *qsrc = working != lp && (working->mode_word & GCAGG_MARK_AGGREGATED) != 0 ? working : lp;
  QpSepPlan qsep{};
  if (qsrc->qpdata != nullptr && !qcp) {
    const int s = preutil_link->qppreso_sep_plan(env, qsrc, mode, &qsep);
    ps->q_strict = qsep.strict;
    ps->q_convex = qsep.convex;
    if (s != 0) return s;
    if (int64_t(sh.m) + qsep.rows > 2147483647 || int64_t(sh.n) + qsep.cols > 2147483647) return 1012;
    ps->row_capacity = std::max(1, sh.m + qsep.rows);
    ps->col_capacity = std::max(1, sh.n + qsep.cols);
    if (qsep.form != 0) ps->hidden_1079 = 0;
  }
  if (cones != nullptr) {
    ps->row_capacity = std::max(1, sh.m + cone_rows);
    ps->col_capacity = std::max(1, sh.n + cone_cols);
  }
  ps->is_mip = mip ? 1 : 0;
  ps->feas_tol = dparam(env, ZLV_PARAM_EPRHS);
  if (mip) {
    const double e = dparam(env, ZLV_PARAM_EPINT);
    ps->int_tol = e > 1e-10 ? e : 1e-10;
  }
  ps->opt_tol = dparam(env, ZLV_PARAM_EPOPT);
  ps->orig_lb = lp->lpdata->lb;
  ps->orig_ub = lp->lpdata->ub;
  if (working != lp && sh.n > lp->lpdata->cols) {
    // The working copy's added columns have no bounds in the problem: the
    // original bounds are the problem's for its columns, the copy's beyond.
    ps->orig_bounds = alloc_n<double>(a, 2 * int64_t(sh.n), false);
    if (ps->orig_bounds == nullptr) return 1001;
    const LpData *u = lp->lpdata;
    for (int32_t j = 0; j < sh.n; ++j) {
      const bool own = j < u->cols;
      ps->orig_bounds[j] = own ? u->lb[j] : d->lb[j];
      ps->orig_bounds[sh.n + j] = own ? u->ub[j] : d->ub[j];
    }
    ps->orig_lb = ps->orig_bounds;
    ps->orig_ub = ps->orig_bounds + sh.n;
  }
  ps->form_record_count = -1;
  ps->uncrush_form_count = -1;

  const int32_t rc = ps->row_capacity, cc = ps->col_capacity;
  ps->col_start = alloc_n<int64_t>(a, int64_t(cc) + 1, false);
  ps->col_count = alloc_n<int32_t>(a, cc, false);
  ps->rhs = alloc_n<double>(a, rc, false);
  ps->obj = alloc_n<double>(a, cc, false);
  ps->sense = alloc_n<char>(a, rc, false);
  ps->col_code = alloc_n<int32_t>(a, cc, false);
  ps->lb = alloc_n<double>(a, cc, false);
  ps->ub = alloc_n<double>(a, cc, false);
  ps->row_code = alloc_n<int32_t>(a, rc, true);
  ps->reduction_pool = static_cast<ReductionPool *>(zlvsys_calloc(a, 1, sizeof(ReductionPool)));
  ps->col_end = alloc_n<int64_t>(a, cc, false);
  ps->row_start = alloc_n<int64_t>(a, int64_t(rc) + 1, false);
  ps->row_end = alloc_n<int64_t>(a, rc, false);
  ps->row_count = alloc_n<int32_t>(a, rc, false);
  ps->col_count0 = alloc_n<int32_t>(a, cc, false);
  bool ok = ps->col_start && ps->col_count && ps->rhs && ps->obj && ps->sense && ps->col_code &&
            ps->lb && ps->ub && ps->row_code && ps->reduction_pool && ps->col_end &&
            ps->row_start && ps->row_end && ps->row_count && ps->col_count0;
  if (ok && mip) {
    ps->ctype = alloc_n<char>(a, cc, false);
    ps->row_int_count = alloc_n<int32_t>(a, rc, true);
    ok = ps->ctype && ps->row_int_count;
  }
  if (ok && ps->num_sos > 0) ok = (ps->sos_map = alloc_n<int32_t>(a, ps->num_sos, false)) != nullptr;
  const bool has_ind = d->indset != nullptr && d->indset->count > 0;
  if (ok && (sh.has_protected || sh.has_sos || has_ind || working->qpdata != nullptr || qcp))
    ok = (ps->col_lock = alloc_n<int32_t>(a, cc, true)) != nullptr;
  if (ok) {
    ps->activity = static_cast<RowActivity *>(zlvsys_calloc(a, size_t(rc), sizeof(RowActivity)));
    ok = ps->activity != nullptr;
    ps->activity_count = ok ? rc : 0;
  }
  int status = ok ? 0 : 1001;

  // Basic presolve of the copy: bounds tightened and redundant rows
  // dropped, for a problem without quadratic objective or rows.
  bool basic_ran = false;
  if (status == 0 && ps->hidden_1060 != 0 && (ps->reduce & 1) != 0 && ps->has_q == 0 && !qcp) {
    status = cache_sync_lp(env, working);
    if (status == 0 && (ps->mask2 & (uint64_t(1) << 54)) == 0) {
      status = presolve_basicpresolve(env, working, nullptr, nullptr, ps->lb, ps->ub, ps->row_code);
      if (status == 0) {
        basic_ran = true;
        // Flags 1 become the negative code of a removed row.
        for (int32_t i = 0; i < sh.m; ++i) ps->row_code[i] = ps->row_code[i] != 0 ? -1 : 0;
      }
    }
  }
  if (status == 0) {
    int64_t entries = 0;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t t = d->matbeg[j], e = t + d->matcnt[j]; t < e; ++t)
        if (!basic_ran || ps->row_code[d->matind[t]] >= 0) ++entries;
    const int64_t more = qsep.entries + (cones != nullptr ? cone_nz : 0);
    if (int64_t(entries) > INT64_MAX - sh.ranged - more) status = 1012;
    entries += sh.ranged;
    sh.entries = entries;
    ps->nnz = entries;
    ps->nnz_capacity = entries + more > 0 ? entries + more : 1;
    detclock_charge(clock, uint64_t(entries));
  }
  if (status == 0) first_pool_blocks(env, ps, sh);
  if (status == 0) {
    ps->row_colidx = alloc_n<int32_t>(a, ps->nnz_capacity, false);
    ps->row_value = alloc_n<double>(a, ps->nnz_capacity, false);
    ps->col_rowidx = alloc_n<int32_t>(a, ps->nnz_capacity, false);
    ps->col_value = alloc_n<double>(a, ps->nnz_capacity, false);
    if (!ps->row_colidx || !ps->row_value || !ps->col_rowidx || !ps->col_value) status = 1001;
  }
  if (status == 0 && d->colnames != nullptr)
    status = alloc_names(a, d->colnames, sh.n_own, cc, 'x', &ps->col_names, &ps->col_name_store,
                         &ps->col_name_store_size);
  if (status == 0 && d->rownames != nullptr)
    status = alloc_names(a, d->rownames, sh.m, rc, 'c', &ps->row_names, &ps->row_name_store,
                         &ps->row_name_store_size);
  if (status == 0) status = preutil_copy_problem(env, working, ps, sh, basic_ran, tight.lb, tight.ub);
  if (status == 0 && cones != nullptr)
    status = preutil_link->socppre_reformulate(env, ps, cones, 1e-13);
  if (status == 0 && qsrc->qpdata != nullptr && !qcp)
    status = qsep.form == 1 || qsep.form == 2 ? preutil_link->qppreso_sep_load(env, qsrc, ps, qsep.form)
                                              : preutil_link->qppreso_load_state(env, qsrc, ps);
  // A Q left to the search's linearisation is carried as a copy.
  if (status == 0 && qsep.form == 3) ps->q_linearize = 1;
  // The indicator constraints are presolved with the problem; a node
  // problem's set serves the search's bound propagation alone.
  if (status == 0 && d->indset != nullptr && !is_node_problem(working))
    status = preind_link->mipivar_presolve_prepare(env, ps, d->indset);
  if (status == 0) status = take_start(env, working, ps, sh, mip);
  detclock_charge(clock, uint64_t(sh.m) + uint64_t(sh.n));
  return status;
}

// ---- Evaluators ------------------------------------------------------------------

int preutil_slackfromx(ZLVENV *env, ZLVLP *lp, const double *x, double *slack,
                       int include_range_cols) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t nfull = d->wcols > d->cols ? d->wcols : d->cols;
  const int32_t k = include_range_cols ? nfull : d->cols;
  const bool scaled = ouris_is_scaled(lp) != 0;
  for (int32_t i = 0; i < m; ++i) slack[i] = 0.0;
  uint64_t work = 0;
  for (int32_t j = 0; j < k; ++j) {
    double v = x[j];
    if (scaled) v *= d->act_colscale[j];
    if (std::fabs(v) < 1e-75) continue;
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    for (int64_t t = b; t < e; ++t) slack[d->matind[t]] += d->matval[t] * v;
    work += uint64_t(e - b);
  }
  for (int32_t i = 0; i < m; ++i) {
    double r = d->rhs[i] - slack[i];
    if (scaled) r *= d->act_rowscale[i];
    slack[i] = r;
  }
  if (k < nfull || (!include_range_cols && d->rngval != nullptr)) {
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'R') slack[i] = -slack[i];
  }
  detclock_charge(clock_of(env), 2 * work + 2 * uint64_t(k) + 2 * uint64_t(m));
  return 0;
}

double preutil_objective_value(const ZLVLP *lp, const double *x, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  double z = lp->qpdata != nullptr ? 0.5 * preutil_link->qppreso_xqx(lp, x, clock) : 0.0;
  for (int32_t j = 0; j < d->cols; ++j) {
    double t = d->obj[j] * x[j];
    if (scaled) t *= d->act_colscale[j];
    z += t;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(d->cols));
  return z + d->objoffset;
}

double preutil_objfromx(ZLVENV *, const ZLVLP *lp, const double *x, int *status) {
  if (status != nullptr) *status = 0;
  return preutil_objective_value(lp, x, detmt_dummy_clock());
}

int preutil_djfrompi(ZLVENV *env, ZLVLP *lp, const double *pi, double *dj) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    double sum = 0.0;
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    if (scaled) {
      for (int64_t t = b; t < e; ++t) {
        const int32_t i = d->matind[t];
        sum += pi[i] * d->act_rowscale[i] * d->matval[t];
      }
      dj[j] = (d->obj[j] - sum) * d->act_colscale[j];
    } else {
      for (int64_t t = b; t < e; ++t) sum += pi[d->matind[t]] * d->matval[t];
      dj[j] = d->obj[j] - sum;
    }
    work += uint64_t(e - b);
  }
  detclock_charge(clock_of(env), 3 * work + 2 * uint64_t(d->cols));
  return 0;
}

int preutil_qpdjfrompi(ZLVENV *env, ZLVLP *lp, const double *pi, const double *x, double *dj) {
  const int s = preutil_djfrompi(env, lp, pi, dj);
  if (s != 0 || lp->qpdata == nullptr) return s;
  if (x == nullptr) return 1004;
  // The gradient of the quadratic term, Q·x.
  preutil_link->qppreso_add_qx(lp, x, 1.0, dj, clock_of(env));
  return 0;
}
