// Benders decomposition: the master and subproblem records, the builder of
// the decomposition, the subproblem solves with their cuts, the separation
// round and the cut loop with its progress table.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/miplazy_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/mipext/zlvbendersetascaling.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

// The count of the environment's tick counter. An uncosted section charges
// the shared dummy counter, which other threads charge at the same time.
uint64_t clock_count(ZLVENV *env) {
  return std::atomic_ref<uint64_t>(detmt_env_clock(env)->count).load(std::memory_order_relaxed);
}

constexpr int kOutOfMemory = 1001;
constexpr int kBadBenders = 2002;
constexpr int kNotConverging = 2001;
constexpr double kInf = 1e20;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

void charge(ZLVENV *env, uint64_t work) { detclock_charge(detmt_env_clock(env), work); }

void warn(ZLVENV *env, const char *text) {
  ZLVCHNL *ch = env_warning_channel(env);
  if (ch != nullptr) message_printf(env, ch, "%s", text);
}

template <class T>
T *alloc_array(ZLVENV *env, int64_t n, bool zero = true) {
  const size_t count = size_t(n > 0 ? n : 1);
  return static_cast<T *>(zero ? zlvsys_calloc(alloc(env), count, sizeof(T))
                               : zlvsys_malloc(alloc(env), count * sizeof(T)));
}

int32_t ncols(const ZLVLP *lp) { return lp->lpdata->cols; }
int32_t nrows(const ZLVLP *lp) { return lp->lpdata->rows; }

// Parameters set around a sub-solve and restored on every path.
class ParamGuard {
 public:
  explicit ParamGuard(ZLVENV *env) : env_(env) {}
  ParamGuard(const ParamGuard &) = delete;
  ParamGuard &operator=(const ParamGuard &) = delete;
  ~ParamGuard() {
    for (int k = count_ - 1; k >= 0; --k) {
      if (kind_[k] == 0) zlvparams_set_int(env_, id_[k], int32_t(ival_[k]));
      else zlvparams_set_dbl(env_, id_[k], dval_[k]);
    }
  }
  void set_int(int id, int32_t v) {
    if (count_ >= kMax) return;
    id_[count_] = id, kind_[count_] = 0, ival_[count_] = zlvparams_int_or(env_, id, 0);
    ++count_;
    zlvparams_set_int(env_, id, v);
  }
  void set_dbl(int id, double v) {
    if (count_ >= kMax) return;
    id_[count_] = id, kind_[count_] = 1, dval_[count_] = zlvparams_dbl_or(env_, id, 0);
    ++count_;
    zlvparams_set_dbl(env_, id, v);
  }
  void quiet_displays() {
    set_int(1043, 0);
    set_int(ZLV_PARAM_NETDISPLAY, 0);
    set_int(ZLV_PARAM_SIMDISPLAY, 0);
    set_int(ZLV_PARAM_BARDISPLAY, 0);
    set_int(ZLV_PARAM_SIFTDISPLAY, 0);
  }

 private:
  static constexpr int kMax = 24;
  ZLVENV *env_;
  int count_ = 0;
  int id_[kMax] = {};
  int kind_[kMax] = {};
  int64_t ival_[kMax] = {};
  double dval_[kMax] = {};
};

}  // namespace

// ---- Records --------------------------------------------------------------------------------

int zlvbenders_new_subproblem_list(ZLVENV *env, int32_t count, BendersSubproblemList **out) {
  *out = nullptr;
  auto *list = alloc_array<BendersSubproblemList>(env, 1);
  if (list == nullptr) return kOutOfMemory;
  list->best_value = 1e75;
  list->stats = workerstats_null;
  int s = 0;
  if (count > 0) {
    list->items = alloc_array<BendersSubproblem *>(env, count);
    if (list->items == nullptr) s = kOutOfMemory;
    else list->count = count;
  }
  for (int32_t i = 0; s == 0 && i < list->count; ++i) {
    auto *sp = alloc_array<BendersSubproblem>(env, 1);
    if (sp == nullptr) {
      s = kOutOfMemory;
      break;
    }
    sp->stats = workerstats_null;
    sp->index = i;
    sp->eta_column = -1;
    sp->bound_valid = 1;
    sp->obj_scale = 1.0;
    list->items[i] = sp;
    sp->lp = load_createprob(env, &s, "");
    if (sp->lp == nullptr && s == 0) s = kOutOfMemory;
  }
  if (s != 0) {
    zlvbenders_free_subproblems(env, &list);
    return s;
  }
  *out = list;
  return 0;
}

void zlvbenders_free_subproblem(ZLVENV *env, BendersSubproblem **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  BendersSubproblem *sp = *pp;
  Allocator *a = alloc(env);
  zlvsys_free(a, &sp->column_map);
  zlvsys_free(a, &sp->sub_lb);
  zlvsys_free(a, &sp->sub_ub);
  zlvsys_free(a, &sp->saved_rhs);
  zlvsys_free(a, &sp->saved_range);
  zlvsys_free(a, &sp->sub_obj);
  zlvsys_free(a, &sp->cut_ind);
  zlvsys_free(a, &sp->cut_val);
  zlvsys_free(a, &sp->reduced_costs);
  zlvsys_free(a, &sp->sub_x);
  zlvsys_free(a, &sp->zero_obj);
  zlvsys_free(a, &sp->duals);
  zlvsys_free(a, &sp->work_index);
  zlvsys_free(a, &sp->master_flags);
  zlvsys_free(a, &sp->bound_index);
  zlvsys_free(a, &sp->bound_kind);
  zlvsys_free(a, &sp->bound_value);
  zlvbenders_boundrows_free(env, &sp->bound_rows);
  if (sp->lp != nullptr) load_freeprob(env, &sp->lp);
  zlvsys_free(a, pp);
}

void zlvbenders_reset_master_vectors(ZLVENV *env, BendersSubproblemList *list) {
  if (list == nullptr) return;
  Allocator *a = alloc(env);
  zlvsys_free(a, &list->best_point);
  zlvsys_free(a, &list->master_obj);
  zlvsys_free(a, &list->candidate);
  zlvsys_free(a, &list->separation_point);
  zlvsys_free(a, &list->center);
  zlvsys_free(a, &list->master_lb);
  zlvsys_free(a, &list->master_ub);
  zlvsys_free(a, &list->best_x);
  list->master = nullptr;
  list->num_master_columns = 0;
  list->master_obj_offset = 0;
  list->best_value = 1e75;
}

void zlvbenders_free_subproblems(ZLVENV *env, BendersSubproblemList **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  BendersSubproblemList *list = *pp;
  for (int32_t i = 0; i < list->count && list->items != nullptr; ++i)
    zlvbenders_free_subproblem(env, &list->items[i]);
  zlvsys_free(alloc(env), &list->items);
  zlvbenders_reset_master_vectors(env, list);
  zlvsys_free(alloc(env), &list->full_x);
  zlvsys_free(alloc(env), pp);
}

namespace {

template <class T>
int copy_array(ZLVENV *env, T **dst, const T *src, int64_t n) {
  *dst = nullptr;
  if (src == nullptr) return 0;
  *dst = alloc_array<T>(env, n, false);
  if (*dst == nullptr) return kOutOfMemory;
  if (n > 0) std::memcpy(*dst, src, sizeof(T) * size_t(n));
  return 0;
}

// The per-subproblem work buffers written before they are read: duals
// (rows entries), the index list 0, 1, 2, ... (max(cols, index_rows)), the
// master copies' bound kind 'B', the zero objective and the bound-change
// buffers (2 cols each). What was allocated stays attached on failure.
int alloc_work_buffers(ZLVENV *env, BendersSubproblem *sp, int32_t cols, int32_t rows, int32_t index_rows,
                       int32_t copies) {
  const int32_t w = std::max(cols, index_rows);
  sp->duals = alloc_array<double>(env, rows, false);
  sp->work_index = alloc_array<int32_t>(env, w, false);
  sp->master_flags = alloc_array<char>(env, copies, false);
  sp->zero_obj = alloc_array<double>(env, cols);
  sp->bound_index = alloc_array<int32_t>(env, 2 * int64_t(cols), false);
  sp->bound_kind = alloc_array<char>(env, 2 * int64_t(cols), false);
  sp->bound_value = alloc_array<double>(env, 2 * int64_t(cols), false);
  if (!sp->duals || !sp->work_index || !sp->master_flags || !sp->zero_obj || !sp->bound_index ||
      !sp->bound_kind || !sp->bound_value)
    return kOutOfMemory;
  for (int32_t i = 0; i < w; ++i) sp->work_index[i] = i;
  if (copies > 0) std::memset(sp->master_flags, 'B', size_t(copies));
  charge(env, uint64_t(w) + uint64_t(copies));
  return 0;
}

}  // namespace

int zlvbenders_subproblem_clone(ZLVENV *env, const BendersSubproblem *a, BendersSubproblem **out) {
  *out = nullptr;
  auto *b = alloc_array<BendersSubproblem>(env, 1);
  if (b == nullptr) return kOutOfMemory;
  *b = *a;
  b->status = 0;
  b->lp = nullptr;
  b->column_map = nullptr, b->sub_lb = nullptr, b->sub_ub = nullptr, b->saved_rhs = nullptr;
  b->saved_range = nullptr;
  b->sub_obj = nullptr, b->cut_ind = nullptr, b->cut_val = nullptr, b->reduced_costs = nullptr;
  b->sub_x = nullptr, b->bound_rows = nullptr;
  b->zero_obj = nullptr, b->duals = nullptr, b->work_index = nullptr, b->master_flags = nullptr;
  b->bound_index = nullptr, b->bound_kind = nullptr, b->bound_value = nullptr;
  const int64_t nc = a->num_sub_columns, nr = a->num_sub_rows, nm = int64_t(a->num_master_copies) + 1;
  int s = copy_array(env, &b->column_map, a->column_map, nc);
  if (s == 0) s = copy_array(env, &b->sub_lb, a->sub_lb, nc);
  if (s == 0) s = copy_array(env, &b->sub_ub, a->sub_ub, nc);
  if (s == 0) s = copy_array(env, &b->saved_rhs, a->saved_rhs, nr);
  if (s == 0) s = copy_array(env, &b->saved_range, a->saved_range, nr);
  if (s == 0) s = copy_array(env, &b->sub_obj, a->sub_obj, nc);
  if (s == 0) s = copy_array(env, &b->cut_ind, a->cut_ind, nm);
  if (s == 0) s = copy_array(env, &b->cut_val, a->cut_val, nm);
  if (s == 0) s = copy_array(env, &b->reduced_costs, a->reduced_costs, nc);
  if (s == 0) s = copy_array(env, &b->sub_x, a->sub_x, nc);
  if (s == 0) s = zlvbenders_boundrows_clone(env, a->bound_rows, &b->bound_rows);
  if (s == 0)
    s = alloc_work_buffers(env, b, int32_t(nc), int32_t(nr), nrows(a->lp), a->num_master_copies);
  // A working copy of the subproblem problem as it stands (pending changes
  // applied first), scaling kept.
  if (s == 0) s = cache_sync_lp(env, a->lp);
  if (s == 0) {
    b->lp = load_clone_problem_for_node(env, a->lp, 1, &s);
    if (b->lp == nullptr && s == 0) s = kOutOfMemory;
  }
  if (s != 0) {
    zlvbenders_free_subproblem(env, &b);
    return s;
  }
  *out = b;
  return 0;
}

int zlvbenders_clone_state(ZLVENV *env, const BendersSubproblemList *src, BendersSubproblemList **out) {
  *out = nullptr;
  auto *list = alloc_array<BendersSubproblemList>(env, 1);
  if (list == nullptr) return kOutOfMemory;
  list->num_columns = src->num_columns;
  list->total_nonzeros = src->total_nonzeros;
  list->master_obj_offset = src->master_obj_offset;
  list->best_value = 1e75;
  int s = 0;
  // The stabilisation center and the work points of the separation.
  const int32_t n = src->num_master_columns;
  if (src->best_point != nullptr) {
    s = copy_array(env, &list->best_point, src->best_point, n);
    if (s == 0 && (list->center = alloc_array<double>(env, n, false)) == nullptr) s = kOutOfMemory;
  }
  if (s == 0 && n > 0) {
    list->candidate = alloc_array<double>(env, n, false);
    list->separation_point = alloc_array<double>(env, n, false);
    if (list->candidate == nullptr || list->separation_point == nullptr) s = kOutOfMemory;
  }
  if (s == 0) list->num_master_columns = n;
  // The master side (the master record is shared, read only), and the best
  // completed solution the source holds.
  if (s == 0) {
    list->master = src->master;
    s = copy_array(env, &list->master_lb, src->master_lb, n);
    if (s == 0) s = copy_array(env, &list->master_ub, src->master_ub, n);
    if (s == 0) s = copy_array(env, &list->master_obj, src->master_obj, n);
    if (s == 0 && src->best_x != nullptr &&
        (list->best_x = alloc_array<double>(env, std::max<int32_t>(src->num_columns, 1))) == nullptr)
      s = kOutOfMemory;
    if (s == 0 && list->best_x != nullptr && src->best_value < 1e75)
      std::memcpy(list->best_x, src->best_x, sizeof(double) * size_t(src->num_columns));
    if (s == 0) list->best_value = src->best_value;
  }
  if (s == 0 && src->count > 0) {
    list->items = alloc_array<BendersSubproblem *>(env, src->count);
    if (list->items == nullptr) s = kOutOfMemory;
    else list->count = src->count;
  }
  for (int32_t i = 0; s == 0 && i < list->count; ++i) {
    s = zlvbenders_subproblem_clone(env, src->items[i], &list->items[i]);
    if (s == 0) list->items[i]->index = i;
  }
  if (s != 0) {
    zlvbenders_free_subproblems(env, &list);
    return s;
  }
  *out = list;
  return 0;
}

void zlvbenders_free_master(ZLVENV *env, BendersMaster **pp) {
  if (pp == nullptr || *pp == nullptr) return;
  BendersMaster *m = *pp;
  Allocator *a = alloc(env);
  zlvsys_free(a, &m->assignment);
  zlvsys_free(a, &m->block_column);
  zlvsys_free(a, &m->master_columns);
  zlvsys_free(a, &m->start_x);
  zlvbenders_free_master_solutions(env, m);
  if (m->master_lp != nullptr) load_freeprob(env, &m->master_lp);
  zlvsys_free(a, pp);
}

void zlvbenders_clamp_to_bounds(int32_t n, double *v, const double *lo, const double *up) {
  for (int32_t j = 0; j < n; ++j) v[j] = std::max(lo[j], std::min(up[j], v[j]));
}

int zlvbenders_prepare_master_vectors(ZLVENV *env, BendersMaster *master, BendersSubproblemList *list) {
  if (list->num_master_columns != 0) zlvbenders_reset_master_vectors(env, list);
  ZLVLP *mlp = master->master_lp;
  int s = cache_sync_lp(env, mlp);
  if (s != 0) return s;
  const int32_t n = ncols(mlp);
  list->master = master;
  list->num_master_columns = n;
  list->master_lb = alloc_array<double>(env, n, false);
  list->master_ub = alloc_array<double>(env, n, false);
  list->master_obj = alloc_array<double>(env, n, false);
  if (list->master_lb == nullptr || list->master_ub == nullptr || list->master_obj == nullptr)
    return kOutOfMemory;
  if (n > 0) {
    if ((s = query_getlb(env, mlp, list->master_lb, 0, n - 1)) != 0) return s;
    if ((s = query_getub(env, mlp, list->master_ub, 0, n - 1)) != 0) return s;
    if ((s = query_getobj(env, mlp, list->master_obj, 0, n - 1)) != 0) return s;
  }
  if ((s = query_getcoef(env, mlp, -1, -1, &list->master_obj_offset)) != 0) return s;
  if (master->start_x != nullptr) {
    zlvbenders_clamp_to_bounds(n, master->start_x, list->master_lb, list->master_ub);
    list->best_point = alloc_array<double>(env, n, false);
    list->center = alloc_array<double>(env, n, false);
    if (list->best_point == nullptr || list->center == nullptr) return kOutOfMemory;
    std::memcpy(list->best_point, master->start_x, sizeof(double) * size_t(n));
  }
  list->candidate = alloc_array<double>(env, n);
  list->separation_point = alloc_array<double>(env, n);
  list->best_x = alloc_array<double>(env, list->num_columns);
  if (list->candidate == nullptr || list->separation_point == nullptr || list->best_x == nullptr)
    return kOutOfMemory;
  charge(env, 4 * uint64_t(n));
  return 0;
}

void zlvbenders_map_to_master(ZLVENV *env, const BendersMaster *master, const double *x,
                              double *master_x, double *objective) {
  if (x == nullptr) return;
  ZLVLP *P = master->problem;
  const LpData *d = P->lpdata;
  const int32_t n = d->cols;
  const double sm = master->master_lp->lpdata->objsen, so = d->objsen;
  const BendersSubproblemList *list = master->subproblems;
  // The objective in user units; without memory for it, one coefficient
  // at a time (the mapping has no way to report a failure).
  double *c = alloc_array<double>(env, n, false);
  if (c != nullptr && n > 0) query_getobj(env, P, c, 0, n - 1);
  auto cost = [&](int32_t j) {
    if (c != nullptr) return c[j];
    double v = 0;
    query_getobj(env, P, &v, j, j);
    return v;
  };
  if (master_x != nullptr) {
    std::fill(master_x, master_x + ncols(master->master_lp), 0.0);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = master->assignment[j];
      if (k == 0) {
        master_x[master->block_column[j]] = x[j];
      } else if (list != nullptr && k > 0 && k <= list->count) {
        const BendersSubproblem *sp = list->items[k - 1];
        if (sp->eta_column >= 0) master_x[sp->eta_column] += cost(j) * sm * x[j] / sp->obj_scale;
      }
    }
  }
  if (objective != nullptr) {
    double v = d->objoffset;
    for (int32_t j = 0; j < n; ++j) v += cost(j) * x[j];
    *objective = so * v;
  }
  charge(env, 3 * uint64_t(n));
  zlvsys_free(alloc(env), &c);
}

int zlvbenders_alloc_subproblem_work(ZLVENV *env, BendersSubproblem *sp, int32_t /*master_rows*/,
                                     int32_t master_cols) {
  ZLVLP *lp = sp->lp;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const int32_t a = ncols(lp), b = nrows(lp), c = master_cols;
  sp->num_master_copies = c;
  sp->added_rows = 0;
  sp->num_sub_columns = a;
  sp->cut_ind = alloc_array<int32_t>(env, int64_t(c) + 1, false);
  sp->cut_val = alloc_array<double>(env, int64_t(c) + 1, false);
  sp->reduced_costs = alloc_array<double>(env, a, false);
  sp->sub_x = alloc_array<double>(env, a);
  sp->sub_obj = alloc_array<double>(env, a, false);
  sp->sub_lb = alloc_array<double>(env, a, false);
  sp->sub_ub = alloc_array<double>(env, a, false);
  sp->saved_rhs = alloc_array<double>(env, b, false);
  if (!sp->cut_ind || !sp->cut_val || !sp->reduced_costs || !sp->sub_x || !sp->sub_obj || !sp->sub_lb ||
      !sp->sub_ub || !sp->saved_rhs)
    return kOutOfMemory;
  if ((s = alloc_work_buffers(env, sp, a, b, b, c)) != 0) return s;
  if (a > 0) {
    if ((s = query_getobj(env, lp, sp->sub_obj, 0, a - 1)) != 0) return s;
    if ((s = query_getlb(env, lp, sp->sub_lb, 0, a - 1)) != 0) return s;
    if ((s = query_getub(env, lp, sp->sub_ub, 0, a - 1)) != 0) return s;
  }
  // Spread of the own columns' objective over the columns that can move.
  double lo = 1e75, hi = 0;
  for (int32_t j = c; j < a; ++j)
    if (std::fabs(sp->sub_obj[j]) > 1e-10 && sp->sub_ub[j] - sp->sub_lb[j] > 1e-10)
      lo = std::min(lo, std::fabs(sp->sub_obj[j])), hi = std::max(hi, std::fabs(sp->sub_obj[j]));
  sp->obj_range = hi > 0 ? hi / lo : 0;
  charge(env, 6 * uint64_t(a));
  return 0;
}

// ---- Building the decomposition ---------------------------------------------------------------

namespace {

// The problem's data in user units, gathered once for the build.
struct SourceData {
  int32_t n = 0, m = 0, sense = 1;
  double offset = 0;
  double *obj = nullptr, *lb = nullptr, *ub = nullptr, *rhs = nullptr;
  double *rng = nullptr;     // per row, 0 for rows not ranged
  char *rowsense = nullptr;
  const char *ctype = nullptr;
  int64_t *beg = nullptr;  // n + 1
  int32_t *ind = nullptr;
  double *val = nullptr;
};

void free_source(ZLVENV *env, SourceData *d) {
  Allocator *a = alloc(env);
  zlvsys_free(a, &d->obj);
  zlvsys_free(a, &d->lb);
  zlvsys_free(a, &d->ub);
  zlvsys_free(a, &d->rhs);
  zlvsys_free(a, &d->rng);
  zlvsys_free(a, &d->rowsense);
  zlvsys_free(a, &d->beg);
  zlvsys_free(a, &d->ind);
  zlvsys_free(a, &d->val);
}

int read_source(ZLVENV *env, ZLVLP *lp, SourceData *d) {
  d->n = ncols(lp), d->m = nrows(lp), d->sense = lp->lpdata->objsen;
  d->ctype = lp->probtype == 1 ? lp->lpdata->ctype : nullptr;
  d->obj = alloc_array<double>(env, d->n, false);
  d->lb = alloc_array<double>(env, d->n, false);
  d->ub = alloc_array<double>(env, d->n, false);
  d->rhs = alloc_array<double>(env, d->m, false);
  d->rowsense = alloc_array<char>(env, d->m, false);
  d->rng = alloc_array<double>(env, d->m);
  d->beg = alloc_array<int64_t>(env, int64_t(d->n) + 1);
  if (!d->obj || !d->lb || !d->ub || !d->rhs || !d->rowsense || !d->rng || !d->beg) return kOutOfMemory;
  int s = 0;
  if (d->n > 0) {
    if ((s = query_getobj(env, lp, d->obj, 0, d->n - 1)) != 0) return s;
    if ((s = query_getlb(env, lp, d->lb, 0, d->n - 1)) != 0) return s;
    if ((s = query_getub(env, lp, d->ub, 0, d->n - 1)) != 0) return s;
  }
  if (d->m > 0) {
    if ((s = query_getrhs(env, lp, d->rhs, 0, d->m - 1)) != 0) return s;
    if ((s = query_getsense(env, lp, d->rowsense, 0, d->m - 1)) != 0) return s;
    if (std::find(d->rowsense, d->rowsense + d->m, 'R') != d->rowsense + d->m) {
      if ((s = query_getrngval(env, lp, d->rng, 0, d->m - 1)) != 0) return s;
      for (int32_t i = 0; i < d->m; ++i)
        if (d->rowsense[i] != 'R') d->rng[i] = 0;
    }
  }
  if ((s = query_getcoef(env, lp, -1, -1, &d->offset)) != 0) return s;
  int64_t nz = 0, surplus = 0;
  for (int32_t j = 0; j < d->n; ++j) nz += lp->lpdata->matcnt[j];
  d->ind = alloc_array<int32_t>(env, nz, false);
  d->val = alloc_array<double>(env, nz, false);
  if (!d->ind || !d->val) return kOutOfMemory;
  if (d->n > 0) {
    int64_t got = 0;
    s = query_getcols(env, lp, &got, d->beg, d->ind, d->val, nz, &surplus, 0, d->n - 1);
    if (s != 0) return s;
    d->beg[d->n] = got;
  }
  return 0;
}

// Renumbers the distinct nonzero labels 1, 2, ... in increasing order, so
// that the arrays sized by the subproblem count never exceed the columns.
int compact_labels(ZLVENV *env, int32_t n, int32_t *assignment, int32_t *count) {
  int32_t *sorted = alloc_array<int32_t>(env, n, false);
  if (sorted == nullptr) return kOutOfMemory;
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j)
    if (assignment[j] > 0) sorted[k++] = assignment[j];
  std::sort(sorted, sorted + k);
  const int32_t distinct = int32_t(std::unique(sorted, sorted + k) - sorted);
  for (int32_t j = 0; j < n; ++j)
    if (assignment[j] > 0)
      assignment[j] = int32_t(std::lower_bound(sorted, sorted + distinct, assignment[j]) - sorted) + 1;
  charge(env, uint64_t(n) * 4 + uint64_t(k) * 8);
  zlvsys_free(alloc(env), &sorted);
  *count = distinct;
  return 0;
}

// Block of every row: 0 master, b the only subproblem it touches; 2002 when
// a row touches two subproblems.
int classify_rows(ZLVENV *env, const SourceData &d, const int32_t *assignment, int32_t *rowblock) {
  std::fill(rowblock, rowblock + d.m, 0);
  int s = 0;
  for (int32_t j = 0; j < d.n; ++j) {
    const int32_t a = assignment[j];
    if (a < 1) continue;
    for (int64_t k = d.beg[j]; k < d.beg[j + 1]; ++k) {
      int32_t &b = rowblock[d.ind[k]];
      if (b == 0) b = a;
      else if (b != a) s = kBadBenders;
    }
  }
  charge(env, uint64_t(d.beg[d.n]) + uint64_t(d.m));
  return s;
}

// Appends columns (objective, bounds, optional types) to a problem.
int append_columns(ZLVENV *env, ZLVLP *lp, int32_t cnt, const double *obj, const double *lb,
                   const double *ub, const char *ctype, const char *const *names) {
  if (cnt == 0) return 0;
  return uchange_newcols(env, lp, cnt, obj, lb, ub, ctype, names);
}

struct RowBuffer {
  int32_t rows = 0;
  double *rhs = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr;
  int32_t *ind = nullptr;
  double *val = nullptr;
};

void free_rows(ZLVENV *env, RowBuffer *r) {
  Allocator *a = alloc(env);
  zlvsys_free(a, &r->rhs);
  zlvsys_free(a, &r->sense);
  zlvsys_free(a, &r->beg);
  zlvsys_free(a, &r->ind);
  zlvsys_free(a, &r->val);
}

// Bounds implied by the cutoff on a widely spread objective: with L the
// least objective over the bounds (every contribution finite), a column
// with d = s c_j cannot move further than (cutoff - L - s o) / d from the
// bound that gives its least contribution. Integer columns are rounded.
void tighten_by_cutoff(SourceData *d, double cutoff) {
  const double s = d->sense < 0 ? -1.0 : 1.0;
  double small = 1e300, large = 0;
  for (int32_t j = 0; j < d->n; ++j) {
    const double a = std::fabs(d->obj[j]);
    if (a == 0) continue;
    small = std::min(small, a);
    large = std::max(large, a);
  }
  if (large == 0 || large / small < 1e6 || large < 1e6) return;
  double L = 0;
  for (int32_t j = 0; j < d->n; ++j) {
    const double c = s * d->obj[j];
    if (c == 0) continue;
    const double b = c > 0 ? d->lb[j] : d->ub[j];
    if (std::fabs(b) >= 1e20) return;
    L += c * b;
  }
  const double R = cutoff - L - s * d->offset;
  // A cutoff below the least objective over the bounds leaves no better
  // point: tightening would cross the bounds (lower above upper), on which
  // the subproblem solves fail; the bounds are kept.
  if (R < 0) return;
  for (int32_t j = 0; j < d->n; ++j) {
    const double c = s * d->obj[j];
    if (c == 0) continue;
    const double q = R / c;
    const bool integral = d->ctype != nullptr && d->ctype[j] != 'C';
    if (c > 0) {
      const double u = d->lb[j] + q;
      if (u < d->ub[j] - 1e-10) d->ub[j] = integral ? std::floor(u + 1e-5) : u;
    } else {
      const double l = d->ub[j] + q;
      if (l > d->lb[j] + 1e-10) d->lb[j] = integral ? std::ceil(l - 1e-5) : l;
    }
  }
}

}  // namespace

int zlvbenders_build_decomposition(ZLVENV *env, ZLVLP *lp, int32_t *count, int32_t *assignment,
                                   BendersSubproblemList **list_out, double cutoff,
                                   BendersMaster **master_out) {
  *list_out = nullptr;
  if (*count < 1) return 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  SourceData d;
  RowBuffer rb;
  BendersMaster *master = nullptr;
  BendersSubproblemList *list = nullptr;
  int32_t *rowblock = nullptr, *rowcnt = nullptr, *colcnt = nullptr, *within = nullptr;
  int32_t *rowpos = nullptr, *rowperm = nullptr, *rowbeg = nullptr, *colperm = nullptr,
          *colbeg = nullptr, *renum = nullptr;
  int32_t k = 0;
  const int32_t T = zlvparams_int_or(env, 1516, 0);
  [&] {
    if ((s = read_source(env, lp, &d)) != 0) return;
    // With presolve on, the blocks receive the bounds the basic presolve
    // derives. A propagation that proves the problem infeasible leaves the
    // problem's own bounds, with which the solve finds that itself.
    if (d.n > 0 && zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0) {
      double *plb = alloc_array<double>(env, d.n, false), *pub = alloc_array<double>(env, d.n, false);
      int t = plb == nullptr || pub == nullptr ? kOutOfMemory
                                               : presolve_basicpresolve(env, lp, nullptr, nullptr, plb, pub, nullptr);
      if (t == 0) {
        std::memcpy(d.lb, plb, sizeof(double) * size_t(d.n));
        std::memcpy(d.ub, pub, sizeof(double) * size_t(d.n));
      }
      zlvsys_free(alloc(env), &plb);
      zlvsys_free(alloc(env), &pub);
      if (t == kOutOfMemory) {
        s = t;
        return;
      }
      if (cutoff < 1e75) tighten_by_cutoff(&d, cutoff);
    }
    if ((s = compact_labels(env, d.n, assignment, &k)) != 0) return;
    rowblock = alloc_array<int32_t>(env, d.m);
    within = alloc_array<int32_t>(env, d.n);
    rowcnt = alloc_array<int32_t>(env, int64_t(k) + 1);
    colcnt = alloc_array<int32_t>(env, int64_t(k) + 1);
    renum = alloc_array<int32_t>(env, int64_t(k) + 1);
    if (!rowblock || !within || !rowcnt || !colcnt || !renum) {
      s = kOutOfMemory;
      return;
    }
    if ((s = classify_rows(env, d, assignment, rowblock)) != 0) return;
    // Subproblems with too few rows or columns join the master.
    for (int32_t i = 0; i < d.m; ++i) ++rowcnt[rowblock[i]];
    for (int32_t j = 0; j < d.n; ++j) ++colcnt[assignment[j]];
    int32_t kept = 0;
    for (int32_t b = 1; b <= k; ++b) renum[b] = rowcnt[b] > T && colcnt[b] > T ? ++kept : 0;
    if (kept == 0) {
      warn(env, "BENDERS WARNING: no sub-problems left\n");
      s = kBadBenders;
      return;
    }
    if (kept < k) {
      for (int32_t j = 0; j < d.n; ++j) assignment[j] = renum[assignment[j]];
      k = kept;
      if ((s = classify_rows(env, d, assignment, rowblock)) != 0) return;
    }
    *count = k;
    std::fill(rowcnt, rowcnt + k + 1, 0);
    std::fill(colcnt, colcnt + k + 1, 0);
    for (int32_t i = 0; i < d.m; ++i) ++rowcnt[rowblock[i]];
    for (int32_t j = 0; j < d.n; ++j) within[j] = colcnt[assignment[j]]++;
    if (colcnt[0] == 0) {
      warn(env, "BENDERS WARNING: empty master\n");
      s = kBadBenders;
      return;
    }
    const int32_t nm = colcnt[0];
    for (int32_t j = 0; j < d.n; ++j)
      if (assignment[j] > 0) within[j] += nm;
    // Block order of rows and columns; within a block the original order.
    rowpos = alloc_array<int32_t>(env, d.m);
    rowperm = alloc_array<int32_t>(env, d.m);
    rowbeg = alloc_array<int32_t>(env, int64_t(k) + 2);
    colperm = alloc_array<int32_t>(env, d.n);
    colbeg = alloc_array<int32_t>(env, int64_t(k) + 2);
    if (!rowpos || !rowperm || !rowbeg || !colperm || !colbeg) {
      s = kOutOfMemory;
      return;
    }
    for (int32_t b = 0; b <= k; ++b) rowbeg[b + 1] = rowbeg[b] + rowcnt[b];
    for (int32_t b = 0; b <= k; ++b) colbeg[b + 1] = colbeg[b] + colcnt[b];
    {
      int32_t *next = renum;  // reused as fill cursor
      for (int32_t b = 0; b <= k; ++b) next[b] = rowbeg[b];
      for (int32_t i = 0; i < d.m; ++i) rowpos[i] = next[rowblock[i]]++, rowperm[rowpos[i]] = i;
      for (int32_t b = 0; b <= k; ++b) next[b] = colbeg[b];
      for (int32_t j = 0; j < d.n; ++j) colperm[next[assignment[j]]++] = j;
    }
    // A stop found here ends the build with its MIP status.
    if ((s = callback_check_termination_mip(env)) != 0) return;
    if ((s = zlvbenders_new_subproblem_list(env, k, &list)) != 0) return;
    master = alloc_array<BendersMaster>(env, 1);
    if (master == nullptr) {
      s = kOutOfMemory;
      return;
    }
    master->problem = lp;
    master->master_lp = load_createprob(env, &s, "");
    if (master->master_lp == nullptr) {
      if (s == 0) s = kOutOfMemory;
      return;
    }
    master->assignment = alloc_array<int32_t>(env, d.n, false);
    master->block_column = alloc_array<int32_t>(env, d.n, false);
    master->master_columns = alloc_array<int32_t>(env, nm, false);
    double *tobj = alloc_array<double>(env, d.n, false);
    double *tlb = alloc_array<double>(env, d.n, false);
    double *tub = alloc_array<double>(env, d.n, false);
    char *tct = alloc_array<char>(env, d.n, false);
    // Column and row names of the problem go with its columns and rows.
    char **cnames = lp->lpdata->colnames != nullptr ? nameset_names(lp->lpdata->colnames) : nullptr;
    char **rnames = lp->lpdata->rownames != nullptr ? nameset_names(lp->lpdata->rownames) : nullptr;
    const char **tname = cnames != nullptr ? alloc_array<const char *>(env, d.n, false) : nullptr;
    const char **rname = rnames != nullptr ? alloc_array<const char *>(env, d.m, false) : nullptr;
    // Row-wise entries of the block being written, by row position.
    int64_t nz = d.beg[d.n];
    rb.rhs = alloc_array<double>(env, d.m, false);
    rb.sense = alloc_array<char>(env, d.m, false);
    rb.beg = alloc_array<int64_t>(env, int64_t(d.m) + 1);
    rb.ind = alloc_array<int32_t>(env, nz, false);
    rb.val = alloc_array<double>(env, nz, false);
    int32_t *fill = alloc_array<int32_t>(env, int64_t(d.m) + 1);
    auto release_temps = [&] {
      zlvsys_free(alloc(env), &tobj);
      zlvsys_free(alloc(env), &tlb);
      zlvsys_free(alloc(env), &tub);
      zlvsys_free(alloc(env), &tct);
      zlvsys_free(alloc(env), &fill);
      zlvsys_free(alloc(env), &tname);
      zlvsys_free(alloc(env), &rname);
    };
    if (!master->assignment || !master->block_column || !master->master_columns || !tobj || !tlb ||
        !tub || !tct || !rb.rhs || !rb.sense || !rb.beg || !rb.ind || !rb.val || !fill ||
        (cnames != nullptr && tname == nullptr) || (rnames != nullptr && rname == nullptr)) {
      release_temps();
      s = kOutOfMemory;
      return;
    }
    std::memcpy(master->assignment, assignment, sizeof(int32_t) * size_t(d.n));
    std::memcpy(master->block_column, within, sizeof(int32_t) * size_t(d.n));
    // Row starts of all rows in row-position order (rows of one block are
    // contiguous): counts first, then the entries of each column.
    for (int32_t j = 0; j < d.n; ++j)
      for (int64_t q = d.beg[j]; q < d.beg[j + 1]; ++q) ++rb.beg[rowpos[d.ind[q]] + 1];
    for (int32_t p = 0; p < d.m; ++p) rb.beg[p + 1] += rb.beg[p];
    for (int32_t p = 0; p < d.m; ++p) fill[p] = int32_t(0), rb.sense[p] = d.rowsense[rowperm[p]];
    for (int32_t j = 0; j < d.n; ++j)
      for (int64_t q = d.beg[j]; q < d.beg[j + 1]; ++q) {
        const int32_t p = rowpos[d.ind[q]];
        const int64_t at = rb.beg[p] + fill[p]++;
        rb.ind[at] = within[j];
        rb.val[at] = d.val[q];
      }
    for (int32_t p = 0; p < d.m; ++p) rb.rhs[p] = d.rhs[rowperm[p]];
    for (int32_t p = 0; rname != nullptr && p < d.m; ++p) rname[p] = rnames[rowperm[p]];
    charge(env, 3 * uint64_t(nz) + 4 * uint64_t(d.m) + 4 * uint64_t(d.n));
    // Master problem: block 0's columns and rows.
    ZLVLP *M = master->master_lp;
    s = uchange_chgobjsen(env, M, d.sense);
    for (int32_t c = 0; c < nm; ++c) {
      const int32_t j = colperm[colbeg[0] + c];
      master->master_columns[c] = j;
      tobj[c] = d.obj[j], tlb[c] = d.lb[j], tub[c] = d.ub[j];
      tct[c] = d.ctype != nullptr ? d.ctype[j] : 'C';
      if (tname != nullptr) tname[c] = cnames[j];
    }
    if (s == 0) s = append_columns(env, M, nm, tobj, tlb, tub, d.ctype != nullptr ? tct : nullptr, tname);
    auto add_rows = [&](ZLVLP *target, int32_t b, bool flip) {
      const int32_t first = rowbeg[b], cnt = rowbeg[b + 1] - rowbeg[b];
      if (cnt == 0) return 0;
      const int64_t base = rb.beg[first];
      int64_t *beg = alloc_array<int64_t>(env, cnt, false);
      if (beg == nullptr) return kOutOfMemory;
      for (int32_t r = 0; r < cnt; ++r) {
        const int32_t p = first + r;
        beg[r] = rb.beg[p] - base;
        if (flip && rb.sense[p] == 'L') {
          rb.sense[p] = 'G';
          rb.rhs[p] = -rb.rhs[p];
          for (int64_t q = rb.beg[p]; q < rb.beg[p + 1]; ++q) rb.val[q] = -rb.val[q];
        }
      }
      const int64_t cnz = rb.beg[first + cnt] - base;
      const int32_t at = nrows(target);
      int st = uchange_addrows(env, target, 0, cnt, cnz, rb.rhs + first, rb.sense + first, beg,
                               rb.ind + base, rb.val + base, nullptr, rname != nullptr ? rname + first : nullptr);
      zlvsys_free(alloc(env), &beg);
      // Ranged rows keep their ranges (the senses are not flipped).
      std::vector<int32_t> ridx;
      std::vector<double> rval;
      for (int32_t r = 0; st == 0 && r < cnt; ++r) {
        if (rb.sense[first + r] != 'R') continue;
        try {
          ridx.push_back(at + r);
          rval.push_back(d.rng[rowperm[first + r]]);
        } catch (...) {
          st = kOutOfMemory;
        }
      }
      if (st == 0 && !ridx.empty()) st = cache_sync_lp(env, target);
      if (st == 0 && !ridx.empty())
        st = uchange_chgrngval(env, target, int32_t(ridx.size()), ridx.data(), rval.data());
      return st;
    };
    if (s == 0) s = add_rows(M, 0, false);
    if (s == 0) s = uchange_setobjoffset(env, M, d.offset);
    if (s == 0) s = cache_sync_lp(env, M);
    // Subproblems: the master copies, then the own columns, then the rows.
    for (int32_t b = 1; s == 0 && b <= k; ++b) {
      if ((s = callback_check_termination_mip(env)) != 0) break;
      BendersSubproblem *sp = list->items[b - 1];
      const int32_t own = colcnt[b], total = nm + own;
      sp->column_map = alloc_array<int32_t>(env, total, false);
      if (sp->column_map == nullptr) {
        s = kOutOfMemory;
        break;
      }
      for (int32_t c = 0; c < nm; ++c) {
        const int32_t j = master->master_columns[c];
        sp->column_map[c] = j;
        tobj[c] = 0, tlb[c] = d.lb[j], tub[c] = d.ub[j];
        if (tname != nullptr) tname[c] = cnames[j];
      }
      bool has_obj = false;
      for (int32_t c = 0; c < own; ++c) {
        const int32_t j = colperm[colbeg[b] + c];
        sp->column_map[nm + c] = j;
        const double sc = d.sense * d.obj[j];
        tobj[nm + c] = sc, tlb[nm + c] = d.lb[j], tub[nm + c] = d.ub[j];
        if (tname != nullptr) tname[nm + c] = cnames[j];
        if (std::fabs(sc) > 1e-10) {
          has_obj = true;
          const double bd = sc > 0 ? d.lb[j] : d.ub[j];
          if (bd <= -kInf || bd >= kInf) sp->bound_valid = 0;
          else sp->obj_lower_bound += sc * bd;
        }
      }
      if (has_obj) sp->eta_column = -2;
      s = append_columns(env, sp->lp, total, tobj, tlb, tub, nullptr, tname);
      if (s == 0) s = add_rows(sp->lp, b, true);
      if (s == 0) s = cache_sync_lp(env, sp->lp);
      if (s != 0) break;
      if ((s = zlvbenders_alloc_subproblem_work(env, sp, rowcnt[0], nm)) != 0) break;
      sp->num_sub_rows = nrows(sp->lp);
      list->total_nonzeros += rb.beg[rowbeg[b + 1]] - rb.beg[rowbeg[b]];
      charge(env, 6 * uint64_t(total));
    }
    release_temps();
    if (s != 0) return;
    master->master_rows = rowcnt[0];
    master->master_cols = nm;
    master->master_integral = 0;
    if (d.ctype != nullptr) {
      master->master_integral = 1;
      for (int32_t c = 0; c < nm; ++c)
        if (d.ctype[master->master_columns[c]] == 'C') master->master_integral = 0;
    }
    master->iterations = -1;
    master->log_iteration = -1;
    master->loop_bound = -double(d.sense) * 1e75;
    master->subproblems = list;
    list->num_columns = d.n;
  }();
  *list_out = list;
  if (s == 0) *master_out = master;
  else zlvbenders_free_master(env, &master);
  Allocator *a = alloc(env);
  zlvsys_free(a, &rowblock);
  zlvsys_free(a, &rowcnt);
  zlvsys_free(a, &colcnt);
  zlvsys_free(a, &within);
  zlvsys_free(a, &rowpos);
  zlvsys_free(a, &rowperm);
  zlvsys_free(a, &rowbeg);
  zlvsys_free(a, &colperm);
  zlvsys_free(a, &colbeg);
  zlvsys_free(a, &renum);
  free_rows(env, &rb);
  free_source(env, &d);
  return s;
}

// ---- Subproblem solves --------------------------------------------------------------------------

namespace {

bool solved_status(int32_t st) { return st == 1 || st == 5 || st == 6; }

// One solve of a subproblem LP with the worker settings; the status is left
// in the record. Presolve runs as the caller set it; a status 4 (infeasible
// or unbounded) is settled without presolve, and, unless single is set, a
// solve that ends without a usable status is retried once with the other
// simplex method. The Farkas copy (farkas set) also settles an infeasible
// verdict by the dual simplex, whose certificate the cut of an infeasible
// subproblem is read from. Warm starts follow the caller's ZLV_PARAM_ADVIND.
int zlvbenders_solve_subproblem(ZLVENV *env, BendersSubproblem *sp, bool farkas, bool single) {
  ParamGuard g(env);
  g.set_int(ZLV_PARAM_PREIND, zlvparams_int_or(env, ZLV_PARAM_PREIND, 1));
  if (zlvparams_int_or(env, 1502, 1) < 3) g.quiet_displays();
  g.set_int(ZLV_PARAM_LPMETHOD, zlvparams_int_or(env, ZLV_PARAM_WORKERALG, 0));
  // The cuts are read from the subproblem's duals: a basic solution, and a
  // full, checked solve even inside a search whose LPs run in the simplex
  // search mode.
  g.set_int(ZLV_PARAM_SOLUTIONTYPE, 1);
  g.set_int(ZLV_PARAM_PREREFORM, 3);
  g.set_int(ZLV_PARAM_REDUCE, 3);
  g.set_int(1017, 0);
  g.set_int(ZLV_PARAM_THREADS, 1);
  g.set_dbl(ZLV_PARAM_OBJLLIM, -1e75);
  g.set_dbl(ZLV_PARAM_OBJULIM, 1e75);
  if (sp->obj_range <= 1e6 && zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6) > 1e-8)
    g.set_dbl(ZLV_PARAM_EPOPT, 1e-8);
  sp->stats.state = 2;
  int s = 0;
  int32_t st = 0;
  // A solve: presolve's verdicts 1101 and 1117 read as statuses 4 and 3.
  const auto solve = [&]() {
    const uint64_t before = clock_count(env);
    s = stubs_solve_lp(env, sp->lp, nullptr);
    sp->stats.solve_ticks += int64_t(clock_count(env) - before);
    if (s == 1101) s = 0, st = 4;
    else if (s == 1117) s = 0, st = 3;
    else if (s == 0) st = sp->lp->solstat;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    solve();
    if (s != 0 || zlvbenders_is_stop_status(st)) break;
    if (st == 4) {
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
      if (farkas) zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, 2);
      solve();
      if (s != 0 || zlvbenders_is_stop_status(st)) break;
    }
    if (st == 1 || st == 2 || st == 3 || st == 5 || single) break;
    // Another method: primal after a dual-simplex solution, else dual.
    int ms = 0;
    const int method = solution_getmethod(env, sp->lp, &ms);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, method == 2 ? 1 : 2);
  }
  if (farkas && s == 0 && st == 3) {
    int ms = 0;
    if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0 || solution_getmethod(env, sp->lp, &ms) != 2 || ms != 0) {
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
      const uint64_t before = clock_count(env);
      s = stubs_run_dual(env, sp->lp, nullptr);
      sp->stats.solve_ticks += int64_t(clock_count(env) - before);
      if (s == 0) st = sp->lp->solstat;
    }
  }
  ++sp->stats.solves;
  if (s == 0 && (st == 1 || st == 2 || st == 3 || st == 5)) sp->stats.state = 3;
  else ++sp->stats.failed_solves;
  sp->status = s == 0 ? st : 0;
  return s;
}

// Sets the objective of the subproblem's own columns: sub_obj, or zeros.
int set_own_objective(ZLVENV *env, BendersSubproblem *sp, bool zero) {
  const int32_t n = sp->num_master_copies, own = sp->num_sub_columns - n;
  if (own <= 0) return 0;
  const double *val = zero ? sp->zero_obj : sp->sub_obj;
  if (sp->work_index == nullptr || val == nullptr) return kOutOfMemory;
  return uchange_chgobj(env, sp->lp, own, sp->work_index + n, val + n);
}

// Back to the plain form: the columns of a form go, and the row at
// num_sub_rows when there is one; the own objective returns.
int reset_form(ZLVENV *env, BendersSubproblem *sp) {
  if (sp->form == 0) return 0;
  int s = cache_sync_lp(env, sp->lp);
  if (s == 0 && ncols(sp->lp) > sp->num_sub_columns)
    s = uchange_delcols(env, sp->lp, sp->num_sub_columns, ncols(sp->lp) - 1);
  if (s == 0 && nrows(sp->lp) > sp->num_sub_rows)
    s = uchange_delrows(env, sp->lp, sp->num_sub_rows, sp->num_sub_rows);
  if (s == 0) s = cache_sync_lp(env, sp->lp);
  if (s == 0) s = set_own_objective(env, sp, false);
  if (s == 0) sp->form = 0;
  return s;
}

}  // namespace

int zlvbenders_add_feas_columns(ZLVENV *env, BendersSubproblem *sp) {
  int s = cache_sync_lp(env, sp->lp);
  if (s != 0) return s;
  const int32_t v = sp->num_master_copies, m = sp->num_sub_rows, t = sp->added_rows;
  const LpData *d = sp->lp->lpdata;
  std::vector<char> mark;
  std::vector<int32_t> ind;
  std::vector<double> val;
  try {
    mark.assign(size_t(std::max(m, 1)), 0);
    ind.reserve(size_t(std::max(m, 1)));
    val.reserve(size_t(std::max(m, 1)));
  } catch (...) {
    return kOutOfMemory;
  }
  const bool named = ouris_has_colnames(sp->lp) != 0;
  char name[512];
  std::snprintf(name, sizeof name, "__z0__");
  char *names[1] = {name};
  uint64_t work = uint64_t(m);
  // The rows the master copies touch.
  for (int32_t j = 0; j < v && j < d->cols; ++j) {
    const int64_t e = d->matbeg[j] + d->matcnt[j];
    for (int64_t q = d->matbeg[j]; q < e; ++q)
      if (d->matind[q] >= t && d->matind[q] < m) mark[size_t(d->matind[q])] = 1;
    work += uint64_t(d->matcnt[j]);
  }
  for (int32_t i = t; i < m; ++i)
    if (mark[size_t(i)]) ind.push_back(i), val.push_back(1.0);
  const double one = 1.0, zero = 0.0, inf = kInf;
  const int64_t beg0 = 0;
  s = uchange_addcols(env, sp->lp, 1, int64_t(ind.size()), &one, &beg0, ind.data(), val.data(), &zero, &inf,
                      named ? names : nullptr);
  if (s != 0) return s;
  sp->form = 1;
  // z0 relaxes every touched row upward (the builder writes "L" rows as
  // "G" rows); an equality row gets a column of its own that relaxes it
  // the other way. A ranged row is treated alike.
  std::vector<int32_t> eq;
  std::vector<double> minus, cost, lower, upper;
  std::vector<int64_t> beg;
  std::vector<std::string> eq_names;
  std::vector<char *> eq_ptrs;
  try {
    for (int32_t i = t; i < m; ++i) {
      if (!mark[size_t(i)] || (d->sense[i] != 'E' && d->sense[i] != 'R')) continue;
      beg.push_back(int64_t(eq.size()));
      eq.push_back(i), minus.push_back(-1.0), cost.push_back(1.0), lower.push_back(0.0), upper.push_back(kInf);
      if (named) {
        std::snprintf(name, sizeof name, "__zeq%lld__", static_cast<long long>(i));
        eq_names.emplace_back(name);
      }
    }
    for (std::string &nm : eq_names) eq_ptrs.push_back(nm.data());
  } catch (...) {
    return kOutOfMemory;
  }
  const int32_t k = int32_t(eq.size());
  if (k > 0)
    s = uchange_addcols(env, sp->lp, k, k, cost.data(), beg.data(), eq.data(), minus.data(), lower.data(),
                        upper.data(), named ? eq_ptrs.data() : nullptr);
  if (s == 0) s = set_own_objective(env, sp, true);
  if (s == 0) s = cache_sync_lp(env, sp->lp);
  charge(env, work);
  return s;
}

int zlvbenders_add_lambda_column(ZLVENV *env, BendersSubproblem *sp, const double *y, const double *p,
                                 int normalise) {
  const int32_t N = sp->num_sub_columns, v = sp->num_master_copies, m = sp->num_sub_rows, t = sp->added_rows;
  std::vector<int32_t> ind;
  std::vector<double> acc;
  try {
    ind.reserve(size_t(std::max(m, N + 1)));
    acc.assign(size_t(std::max(m, N + 1)), 0.0);
  } catch (...) {
    return kOutOfMemory;
  }
  int s = load_unscale(env, sp->lp);
  if (s != 0) return s;
  const LpData *d = sp->lp->lpdata;
  uint64_t work = uint64_t(m);
  for (int32_t j = 0; j < v && j < d->cols; ++j) {
    const double dj = p[j] - y[j];
    const int64_t e = d->matbeg[j] + d->matcnt[j];
    if (dj != 0.0)
      for (int64_t q = d->matbeg[j]; q < e; ++q)
        if (d->matind[q] >= t && d->matind[q] < m) acc[size_t(d->matind[q])] += d->matval[q] * dj;
    work += uint64_t(d->matcnt[j]);
  }
  std::vector<double> val;
  try {
    val.reserve(size_t(m));
    for (int32_t i = t; i < m; ++i)
      if (std::fabs(acc[size_t(i)]) > 1e-10) ind.push_back(i), val.push_back(acc[size_t(i)]);
  } catch (...) {
    return kOutOfMemory;
  }
  char name[512];
  std::snprintf(name, sizeof name, "__lambda__");
  char *names[1] = {name};
  const bool named = ouris_has_colnames(sp->lp) != 0;
  const double one = 1.0, zero = 0.0;
  const int64_t beg0 = 0;
  s = uchange_addcols(env, sp->lp, 1, int64_t(ind.size()), &one, &beg0, ind.data(), val.data(), &zero, &one,
                      named ? names : nullptr);
  const int32_t e = sp->eta_column;
  if (s == 0 && e >= 0) {
    s = set_own_objective(env, sp, true);
    if (s == 0 && normalise) {
      // The subproblem's objective stays within the master's estimate moved
      // along the same segment: -c x_own + K (p_e - y_e) lambda >= -K y_e.
      const double K = sp->obj_scale;
      ind.clear();
      std::vector<double> rv;
      try {
        for (int32_t k = v; k < N; ++k)
          if (std::fabs(sp->sub_obj[k]) > 1e-10) ind.push_back(k), rv.push_back(-sp->sub_obj[k]);
        const double lc = K * p[e] - K * y[e];
        if (std::fabs(lc) > 1e-10) ind.push_back(N), rv.push_back(lc);
      } catch (...) {
        return kOutOfMemory;
      }
      const double rhs = -K * y[e];
      const char sense = 'G';
      std::snprintf(name, sizeof name, "__obj_norm__");
      const bool rnamed = ouris_has_rownames(sp->lp) != 0;
      s = uchange_addrows(env, sp->lp, 0, 1, int64_t(ind.size()), &rhs, &sense, &beg0, ind.data(), rv.data(),
                          nullptr, rnamed ? names : nullptr);
      work += uint64_t(N);
    }
  }
  if (s == 0) s = cache_sync_lp(env, sp->lp);
  if (s == 0) {
    sp->form = 2;
  } else if (cache_sync_lp(env, sp->lp) == 0) {
    // Building the form failed: the columns and rows added so far are
    // deleted, so that the LP holds the plain form the record still names.
    if (ncols(sp->lp) > N) uchange_delcols(env, sp->lp, N, ncols(sp->lp) - 1);
    if (nrows(sp->lp) > m) uchange_delrows(env, sp->lp, m, nrows(sp->lp) - 1);
    if (e >= 0) set_own_objective(env, sp, false);
    cache_sync_lp(env, sp->lp);
  }
  charge(env, work);
  return s;
}

namespace {

// Switches the subproblem LP into ray mode (right-hand sides, the ranges of
// ranged rows and the own columns' finite bounds at 0) or back to its own
// data. A ranged row keeps no range in ray mode: its recession form is
// a x = 0, and a range left in place would make the ray's subproblem
// inhomogeneous (0 <= a x <= r), feasible along any ray short enough.
int set_ray_mode(ZLVENV *env, BendersSubproblem *sp, int ray) {
  if ((sp->ray_mode != 0) == (ray != 0)) return 0;
  const int32_t n = sp->num_master_copies, m = sp->num_sub_rows, own = sp->num_sub_columns - n;
  int s = 0;
  std::vector<int32_t> idx;
  std::vector<double> val;
  try {
    idx.resize(size_t(std::max(std::max(m, 2 * own), 1)));
    val.resize(idx.size());
  } catch (...) {
    return kOutOfMemory;
  }
  for (int32_t i = 0; i < m; ++i) idx[size_t(i)] = i, val[size_t(i)] = ray ? 0.0 : sp->saved_rhs[i];
  if (m > 0) s = uchange_chgrhs(env, sp->lp, m, idx.data(), val.data());
  if (s == 0 && sp->saved_range != nullptr) {
    const char *sense = sp->lp->lpdata->sense;
    int32_t cnt = 0;
    for (int32_t i = 0; i < m; ++i)
      if (sense[i] == 'R') idx[size_t(cnt)] = i, val[size_t(cnt++)] = ray ? 0.0 : sp->saved_range[i];
    if (cnt > 0) s = uchange_chgrngval(env, sp->lp, cnt, idx.data(), val.data());
    charge(env, uint64_t(m));
  }
  if (s == 0 && own > 0) {
    std::vector<char> lu(size_t(2 * own));
    int32_t cnt = 0;
    for (int32_t j = n; j < sp->num_sub_columns; ++j) {
      const double lo = sp->sub_lb[j], up = sp->sub_ub[j];
      idx[size_t(cnt)] = j, lu[size_t(cnt)] = 'L', val[size_t(cnt++)] = ray && lo > -1e20 ? 0.0 : lo;
      idx[size_t(cnt)] = j, lu[size_t(cnt)] = 'U', val[size_t(cnt++)] = ray && up < 1e20 ? 0.0 : up;
    }
    s = uchange_chgbds(env, sp->lp, cnt, idx.data(), lu.data(), val.data());
  }
  if (s == 0) sp->ray_mode = ray ? 1 : 0;
  return s;
}

// Fixes the master copies at the master point (or ray).
int install_point(ZLVENV *env, BendersSubproblem *sp, const double *x, int ray) {
  const int32_t n = sp->num_master_copies;
  int s0 = set_ray_mode(env, sp, ray);
  if (s0 != 0) return s0;
  if (n == 0) {
    sp->stats.state = 1;
    return 0;
  }
  if (sp->work_index == nullptr || sp->master_flags == nullptr) return kOutOfMemory;
  const int s = uchange_chgbds(env, sp->lp, n, sp->work_index, sp->master_flags, x);
  sp->stats.state = 1;
  return s;
}

// The cut of a solved LP from its duals pi and reduced costs d: over the
// master copies, sum d_j x_j (- K eta) <= -pi b - (own bound terms), with b
// the subproblem's own right-hand sides and each own column at the bound
// its reduced cost selects (none within the tolerance). With a Farkas ray y
// of an infeasible LP (farkas_y), pi = y and d_j = -sum_i a_ij y_i over the
// subproblem's rows in unscaled terms. The cut reads only the subproblem's
// data besides pi and d, so it holds in ray mode (zero right-hand sides and
// bounds on the LP) as at a point.
int build_cut(ZLVENV *env, BendersSubproblem *sp, bool optimality, const double *farkas_y = nullptr) {
  const int32_t n = sp->num_master_copies;
  const BendersBoundRows *br = sp->bound_rows;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t read = sp->num_sub_columns;
  int s = 0;
  if (farkas_y != nullptr) {
    const LpData *d = sp->lp->lpdata;
    const bool scaled = ouris_is_scaled(sp->lp) != 0 && d->act_rowscale != nullptr && d->act_colscale != nullptr;
    uint64_t work = 0;
    for (int32_t j = 0; j < read; ++j) {
      double t = 0;
      const int64_t e = d->matbeg[j] + d->matcnt[j];
      for (int64_t q = d->matbeg[j]; q < e; ++q) {
        const int32_t i = d->matind[q];
        if (i < sp->added_rows || i >= sp->num_sub_rows) continue;
        t += d->matval[q] * farkas_y[i] * (scaled ? d->act_rowscale[i] : 1.0);
      }
      sp->reduced_costs[j] = -(scaled ? d->act_colscale[j] : 1.0) * t;
      work += uint64_t(d->matcnt[j]);
    }
    charge(env, work);
  } else if (read > 0) {
    s = solution_getdj(env, sp->lp, sp->reduced_costs, 0, read - 1);
  }
  if (s != 0) return s;
  double rhs = 0;
  {
    // A ranged row contributes the end its dual's sign selects.
    const int32_t m = sp->num_sub_rows, nc = sp->num_sub_columns;
    std::vector<char> listed;
    try {
      listed.assign(size_t(std::max(nc, 1)), 0);
    } catch (...) {
      return kOutOfMemory;
    }
    double *pi = sp->duals;
    if (pi == nullptr) return kOutOfMemory;
    if (farkas_y != nullptr) {
      if (farkas_y != pi) std::copy(farkas_y, farkas_y + m, pi);
    } else if (m > 0 && (s = solution_getpi(env, sp->lp, pi, 0, m - 1)) != 0) {
      return s;
    }
    for (int32_t i = sp->added_rows; i < m; ++i) {
      double b = sp->saved_rhs[i];
      if (sp->saved_range != nullptr && sp->saved_range[i] != 0) {
        const double r = sp->saved_range[i];
        b += pi[i] > 0 ? std::min(r, 0.0) : std::max(r, 0.0);
      }
      rhs -= pi[i] * b;
    }
    if (br != nullptr)
      for (int32_t q = 0; q < br->bounded_count; ++q) listed[size_t(n + br->bounded_cols[q])] = 1;
    for (int32_t j = n; j < nc; ++j) {
      if (listed[size_t(j)]) continue;
      const double dj = sp->reduced_costs[j];
      if (dj > tol) rhs -= dj * sp->sub_lb[j];
      else if (dj < -tol) rhs -= dj * sp->sub_ub[j];
    }
    // The bound-row columns: the bound each one sits at comes from a row
    // (its constant here, its master terms in the coefficients) or is the
    // column's own.
    if (br != nullptr)
      zlvbenders_boundrows_optcut(env, br, sp->reduced_costs, sp->sub_lb, sp->sub_ub, sp->reduced_costs,
                                  &rhs, tol);
    charge(env, uint64_t(m) + 2 * uint64_t(nc));
  }
  int32_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double dj = sp->reduced_costs[j];
    if (std::fabs(dj) > 1e-13) sp->cut_ind[nnz] = j, sp->cut_val[nnz] = dj, ++nnz;
  }
  if (optimality) sp->cut_ind[nnz] = sp->eta_column, sp->cut_val[nnz] = -sp->obj_scale, ++nnz;
  sp->cut_nnz = nnz;
  sp->cut_rhs = rhs;
  ++sp->stats.cut_derivations;
  charge(env, 3 * uint64_t(n));
  return 0;
}

int read_sub_x(ZLVENV *env, BendersSubproblem *sp) {
  return solution_getx(env, sp->lp, sp->sub_x, 0, sp->num_sub_columns - 1);
}

// Outcome of one subproblem at a master point.
struct SubOutcome {
  bool violated = false;
  bool feasibility = false;
  bool feasible = false;      // a solution of the subproblem was found (sub_x)
  bool infeasible_problem = false;
  double value = 0;           // min-form objective when feasible
  int32_t status = 0;         // nonzero: the subproblem could not be handled
};

// The feasibility cut of an infeasible LP solved by the dual simplex, from
// its Farkas ray.
int farkas_cut(ZLVENV *env, BendersSubproblem *sp) {
  std::vector<double> y;
  try {
    y.assign(size_t(std::max(nrows(sp->lp), 1)), 0.0);
  } catch (...) {
    return kOutOfMemory;
  }
  int s = advance_dualfarkas(env, sp->lp, y.data(), nullptr);
  if (s != 0) return s;
  return build_cut(env, sp, false, y.data());
}

// The optimality test of a solved plain LP at x: its value z against what
// the eta column promises; a short promise gets its cut.
int price_plain(ZLVENV *env, BendersSubproblem *sp, const double *x, SubOutcome *out) {
  double z = 0;
  int s = solution_getobjval(env, sp->lp, &z);
  if (s == 0) s = read_sub_x(env, sp);
  if (s != 0) return s;
  out->feasible = true;
  out->value = z;
  if (sp->eta_column < 0) return 0;
  const double opttol = zlvparams_dbl_or(env, ZLV_PARAM_BENDERSOPTCUTTOL, 1e-6);
  const double promised = sp->obj_scale * x[sp->eta_column];
  if (z - promised > opttol && z - promised > std::fabs(z) * 1e-13) {
    out->violated = true;
    s = build_cut(env, sp, true);
  }
  return s;
}

// A feasibility cut is needed: from the LP's duals (solved) or its Farkas
// ray (infeasible); another status is reported.
int feasibility_cut(ZLVENV *env, BendersSubproblem *sp, SubOutcome *out) {
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_BENDERSFEASCUTTOL, 1e-6);
  const int32_t st = sp->status;
  int s = 0;
  if (solved_status(st)) s = build_cut(env, sp, false);
  else if (st == 3) s = farkas_cut(env, sp);
  else {
    out->status = st != 0 ? st : 6;
    return 0;
  }
  out->violated = true;
  out->feasibility = true;
  if (s == 0 && sp->cut_nnz == 0 && sp->cut_rhs < -feastol) out->infeasible_problem = true;
  return s;
}

// A solve that did not settle: no cut, its status reported.
bool unsettled(const BendersSubproblem *sp, SubOutcome *out) {
  if (sp->stats.state == 3) return false;
  out->status = sp->status != 0 ? sp->status : 6;
  return true;
}

int zlvbenders_subproblem_cut(ZLVENV *env, const BendersSubproblemList *list, BendersSubproblem *sp,
                              const double *x, int ray, bool single, SubOutcome *out) {
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_BENDERSFEASCUTTOL, 1e-6);
  sp->cut_nnz = 0;
  int s = install_point(env, sp, x, ray);
  if (s != 0) return s;
  if (sp->bound_rows != nullptr) {
    if ((s = zlvbenders_apply_boundrows(env, sp, sp->bound_rows, x)) != 0) return s;
    // Crossing bound rows: the feasibility cut follows from the two rows
    // without a solve.
    int32_t cnt = 0;
    double rhs = 0;
    if (zlvbenders_boundrows_feascut(env, sp->bound_rows, sp->cut_ind, sp->cut_val, &cnt, &rhs)) {
      sp->cut_nnz = cnt;
      sp->cut_rhs = rhs;
      sp->stats.state = 3;
      out->violated = true;
      out->feasibility = true;
      if (cnt == 0 && rhs < -feastol) out->infeasible_problem = true;
      return 0;
    }
  }
  const int32_t strat = zlvparams_int_or(env, 1515, 2);
  const bool normalised = list != nullptr && list->best_point != nullptr && strat != 0 && !ray &&
                          sp->eta_column < 0 && !(sp->bound_rows != nullptr && strat == 1);
  if (normalised) {
    // A subproblem of constraints only, with a point known to satisfy it:
    // the cut of an infeasible point comes from the smallest step toward
    // that point at which the subproblem becomes feasible.
    if ((s = reset_form(env, sp)) != 0) return s;
    if ((s = zlvbenders_solve_subproblem(env, sp, false, single)) != 0) return s;
    if (unsettled(sp, out)) return 0;
    if (solved_status(sp->status)) return price_plain(env, sp, x, out);
    if (sp->status != 3) {
      out->status = sp->status;
      return 0;
    }
    if ((s = zlvbenders_add_lambda_column(env, sp, x, list->best_point, 0)) != 0) return s;
    if ((s = zlvbenders_solve_subproblem(env, sp, true, single)) != 0) return s;
    if (unsettled(sp, out)) return 0;
    if (solved_status(sp->status)) {
      double w = 0;
      if ((s = solution_getobjval(env, sp->lp, &w)) != 0) return s;
      if (w > feastol) return feasibility_cut(env, sp, out);
    }
    if ((s = reset_form(env, sp)) != 0) return s;
    if ((s = zlvbenders_solve_subproblem(env, sp, true, single)) != 0) return s;
    if (unsettled(sp, out)) return 0;
    if (sp->status == 3) return feasibility_cut(env, sp, out);
    // Neither infeasible nor violated along the segment: not settled.
    sp->stats.state = 2;
    ++sp->stats.failed_solves;
    out->status = sp->status != 0 ? sp->status : 6;
    return 0;
  }
  if (sp->eta_column >= 0) {
    if ((s = reset_form(env, sp)) != 0) return s;
    if ((s = zlvbenders_solve_subproblem(env, sp, false, single)) != 0) return s;
    if (unsettled(sp, out)) return 0;
    const int32_t st = sp->status;
    if (solved_status(st)) return price_plain(env, sp, x, out);
    if (st != 3) {
      out->status = st;
      return 0;
    }
  }
  // Feasibility form: the total infeasibility at x over the rows the master
  // copies touch; a form that cannot reach zero is proved infeasible by the
  // dual simplex, whose ray gives the cut.
  if (sp->form == 2 && (s = reset_form(env, sp)) != 0) return s;
  if (sp->form == 0 && (s = zlvbenders_add_feas_columns(env, sp)) != 0) return s;
  if ((s = zlvbenders_solve_subproblem(env, sp, true, single)) != 0) return s;
  if (unsettled(sp, out)) return 0;
  if (!solved_status(sp->status)) return feasibility_cut(env, sp, out);
  double z = 0;
  if ((s = solution_getobjval(env, sp->lp, &z)) != 0) return s;
  if (z > feastol) return feasibility_cut(env, sp, out);
  // Feasible within the tolerance: the plain form decides. It also prices
  // the point, so that an eta promising less than the subproblem's value
  // still gets its cut.
  if ((s = reset_form(env, sp)) != 0) return s;
  if ((s = zlvbenders_solve_subproblem(env, sp, true, single)) != 0) return s;
  if (unsettled(sp, out)) return 0;
  if (solved_status(sp->status)) return price_plain(env, sp, x, out);
  return feasibility_cut(env, sp, out);
}

// Grows an allocator block; a null block is allocated fresh.
void *grow(ZLVENV *env, void *p, size_t len) {
  return p == nullptr ? zlvsys_malloc(alloc(env), len) : zlvsys_realloc(alloc(env), p, len);
}

int pool_cut(ZLVENV *env, BendersRound *r, const BendersSubproblem *sp) {
  if (r->rows + 1 > r->row_cap) {
    const int32_t cap = std::max(16, r->row_cap * 2);
    void *b = grow(env, r->beg, sizeof(int64_t) * (size_t(cap) + 1));
    if (b == nullptr) return kOutOfMemory;
    r->beg = static_cast<int64_t *>(b);
    void *h = grow(env, r->rhs, sizeof(double) * size_t(cap));
    if (h == nullptr) return kOutOfMemory;
    r->rhs = static_cast<double *>(h);
    if (r->row_cap == 0) r->beg[0] = 0;
    r->row_cap = cap;
  }
  if (r->nnz + sp->cut_nnz > r->cap) {
    const int64_t cap = std::max<int64_t>(64, std::max(r->cap * 2, r->nnz + sp->cut_nnz));
    void *i = grow(env, r->ind, sizeof(int32_t) * size_t(cap));
    if (i == nullptr) return kOutOfMemory;
    r->ind = static_cast<int32_t *>(i);
    void *v = grow(env, r->val, sizeof(double) * size_t(cap));
    if (v == nullptr) return kOutOfMemory;
    r->val = static_cast<double *>(v);
    r->cap = cap;
  }
  std::memcpy(r->ind + r->nnz, sp->cut_ind, sizeof(int32_t) * size_t(sp->cut_nnz));
  std::memcpy(r->val + r->nnz, sp->cut_val, sizeof(double) * size_t(sp->cut_nnz));
  r->nnz += sp->cut_nnz;
  r->rhs[r->rows] = sp->cut_rhs;
  ++r->rows;
  r->beg[r->rows] = r->nnz;
  return 0;
}

}  // namespace

int zlvbenders_postprocess_cut(ZLVENV *env, BendersRound *r, const BendersSubproblemList *list,
                               BendersSubproblem *sp, const double *x, int feasibility, int *take) {
  *take = 0;
  const int32_t nnz = sp->cut_nnz;
  if (nnz <= 0) return 0;
  const double *ref = r->reference != nullptr ? r->reference : x;
  const double tol = r->reference != nullptr ? r->violation_tol : (r->ray_mode ? -1e75 : 0.0);
  const bool aside = !feasibility && sp->eta_column >= 0 && r->eta_scaling != nullptr && r->cut_lp != nullptr &&
                     sp->cut_ind[nnz - 1] == sp->eta_column &&
                     !zlvbenders_col_has_entries(r->cut_lp, sp->eta_column);
  const int32_t plain = aside ? nnz - 1 : nnz;
  const int32_t nm = list->num_master_columns;
  double maxabs = 0;
  for (int32_t i = 0; i < nnz; ++i) maxabs = std::max(maxabs, std::fabs(sp->cut_val[i]));
  double rhs = sp->cut_rhs, act = 0, largest = 0, smallest = 1e75;
  int32_t kept = 0;
  for (int32_t i = 0; i < plain; ++i) {
    const int32_t j = sp->cut_ind[i];
    const double v = sp->cut_val[i];
    if (std::fabs(v) >= maxabs * 1e-10) {
      sp->cut_ind[kept] = j, sp->cut_val[kept++] = v;
      largest = std::max(largest, std::fabs(v)), smallest = std::min(smallest, std::fabs(v));
      act += v * ref[j];
      continue;
    }
    // The master's global bounds, not a node's: the pooled cut is added as
    // a globally valid row, and a term moved out at a node's tighter bound
    // would make it valid at that node only.
    const double *bounds = v > 0 ? list->master_lb : list->master_ub;
    const double b = bounds != nullptr && j < nm ? bounds[j] : (v > 0 ? -1e75 : 1e75);
    if (std::fabs(b) < 1e10) rhs -= v * b;
    else if (!(std::fabs(v) < maxabs * 1e-13)) return 0;
  }
  int32_t requested = -1;
  if (aside) {
    const double K = sp->obj_scale;
    act += -K * ref[sp->eta_column];
    double e = K;
    if (K < 1e-10 * largest) {
      double d = 5e-10 * largest;
      const int s = zlvbenders_eta_scale_request(env, &r->eta_scaling->pending_scale, &d, sp->index, list->count);
      if (s != 0) return s;
      requested = sp->index;
      e = d;
    }
    sp->cut_ind[kept] = sp->eta_column, sp->cut_val[kept++] = -e;
    largest = std::max(largest, e), smallest = std::min(smallest, e);
  }
  if (feasibility && kept > 0 && smallest > 0 && smallest < 1e75) {
    for (int32_t i = 0; i < kept; ++i) sp->cut_val[i] /= smallest;
    rhs /= smallest, act /= smallest;
    largest /= smallest, smallest = 1;
  }
  sp->cut_nnz = kept;
  sp->cut_rhs = rhs;
  *take = kept > 0 && smallest > 1e-13 && act - rhs > tol && largest / smallest <= 1e10 ? 1 : 0;
  if (*take == 0 && requested >= 0) zlvbenders_eta_scale_clear(&r->eta_scaling->pending_scale, requested);
  charge(env, 2 * uint64_t(nnz));
  return 0;
}

void zlvbenders_round_free(ZLVENV *env, BendersRound *r) {
  Allocator *a = alloc(env);
  zlvsys_free(a, &r->beg);
  zlvsys_free(a, &r->ind);
  zlvsys_free(a, &r->val);
  zlvsys_free(a, &r->rhs);
  r->rows = 0, r->nnz = 0, r->cap = 0, r->row_cap = 0;
}

int zlvbenders_separate_round(ZLVENV *env, BendersSubproblemList *list, const double *x,
                              double *full_x, BendersRound *r, int check_limits) {
  r->violated = 0, r->infeasible = 0, r->status = 0, r->opt_cuts = 0, r->feas_cuts = 0;
  r->sub_value = 0;
  r->rows = 0, r->nnz = 0;
  if (r->beg != nullptr) r->beg[0] = 0;
  bool all_feasible = true, unbounded = false;
  int32_t first_status = 0;
  // Each subproblem's solve work (factor, solution) goes after its solve,
  // keeping the basis for the next warm start: when asked for, under memory
  // emphasis, or for large decompositions.
  const bool release = zlvparams_int_or(env, 1517, 0) != 0 ||
                       zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0 ||
                       (list->count >= 10 && list->total_nonzeros >= 1000000);
  for (int32_t k = 0; k < list->count; ++k) list->items[k]->stats.state = 0;
  // Warm starts of the subproblem LPs, but for the cold-start pass.
  ParamGuard advance(env);
  advance.set_int(ZLV_PARAM_ADVIND, 1);
  bool feas_needed = false;
  // One subproblem solved and its cut judged; *stop when a limit, an abort
  // or a stop status of its solve ends the round (r->status holds it). The
  // first passes give each solve a single attempt; the cold-start pass
  // (single off) lets a failed solve try the other simplex method.
  auto visit = [&](BendersSubproblem *sp, bool *stop, bool single) -> int {
    // A limit or an abort ends the round with its status.
    const int halt = check_limits ? callback_check_termination(env) : 0;
    if (halt != 0) {
      r->status = halt;
      *stop = true;
      return 0;
    }
    const WorkerStats before = sp->stats;
    SubOutcome o;
    int s = zlvbenders_subproblem_cut(env, list, sp, x, r->ray_mode, single, &o);
    if (release) freezer_invalidate(env, sp->lp, 36);
    list->stats.failed_solves += sp->stats.failed_solves - before.failed_solves;
    list->stats.solves += sp->stats.solves - before.solves;
    list->stats.solve_ticks += sp->stats.solve_ticks - before.solve_ticks;
    list->stats.cut_derivations += sp->stats.cut_derivations - before.cut_derivations;
    if (s != 0) return s;
    // A stop ends the round; an unbounded or failed subproblem is noted and
    // the others are still separated.
    if (zlvbenders_is_stop_status(o.status)) {
      r->status = o.status;
      *stop = true;
      return 0;
    }
    if (o.status == 2) unbounded = true;
    else if (o.status != 0 && first_status == 0) first_status = o.status;
    if (o.status != 0) {
      // An unsettled subproblem counts against the round at its end.
      if (sp->stats.state == 3) all_feasible = false;
      return 0;
    }
    if (o.violated && o.feasibility) feas_needed = true;
    if (!o.feasible) all_feasible = false;
    else r->sub_value += o.value;
    if (o.violated) {
      r->violated = 1;
      if (o.infeasible_problem) r->infeasible = 1;
      int take = 0;
      if ((s = zlvbenders_postprocess_cut(env, r, list, sp, x, o.feasibility ? 1 : 0, &take)) != 0) return s;
      if (take) {
        if ((s = pool_cut(env, r, sp)) != 0) return s;
        if (o.feasibility) ++r->feas_cuts;
        else ++r->opt_cuts;
      }
    }
    return 0;
  };
  // First pass: a subproblem whose cuts come far more often than the
  // list's on average (hidden 1507 times the list's rate, which grows with
  // every subproblem visited before it) waits.
  const double factor = zlvparams_dbl_or(env, 1507, 1e75);
  int64_t skipped = 0;
  bool stop = false;
  int s = 0;
  for (int32_t k = 0; s == 0 && !stop && k < list->count; ++k) {
    BendersSubproblem *sp = list->items[k];
    const double list_rate = double(list->stats.cut_derivations) / double(list->stats.solves + 1);
    if (double(sp->stats.cut_derivations) / double(sp->stats.solves + 1) > factor * list_rate) {
      ++sp->stats.skips;
      ++skipped;
      continue;
    }
    s = visit(sp, &stop, true);
  }
  // The waiting subproblems are solved when the others pooled no cut, or
  // when every subproblem is to be measured.
  if (s == 0 && !stop && skipped > 0 && (r->rows == 0 || r->check_all))
    for (int32_t k = 0; s == 0 && !stop && k < list->count; ++k) {
      BendersSubproblem *sp = list->items[k];
      if (sp->stats.state != 0) continue;
      --sp->stats.skips;
      --skipped;
      s = visit(sp, &stop, true);
    }
  auto all_settled = [&] {
    for (int32_t k = 0; k < list->count; ++k)
      if (list->items[k]->stats.state != 3) return false;
    return true;
  };
  // Cold-start pass: the subproblems not settled are solved again without
  // warm starts, each with a second attempt by the other simplex method,
  // when nothing was found for the master or every subproblem is to be
  // measured; its status is the round's.
  if (s == 0 && !stop && !all_settled() &&
      (!r->violated || r->rows == 0 || (r->check_all && !feas_needed && !unbounded))) {
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
    first_status = 0;
    for (int32_t k = 0; s == 0 && !stop && k < list->count; ++k) {
      BendersSubproblem *sp = list->items[k];
      if (sp->stats.state == 3) continue;
      if (sp->stats.state == 0 && skipped > 0 && sp->stats.skips > 0) {
        --sp->stats.skips;
        --skipped;
      }
      s = visit(sp, &stop, false);
    }
  }
  list->stats.skips += skipped;
  if (s != 0 || stop) return s;
  // A subproblem left unsettled (or waiting) was not measured.
  if (!all_settled()) all_feasible = false;
  // Cuts pooled from the other subproblems carry the round on; without
  // any, an unbounded subproblem gives 2, else the first failure's status.
  if (r->rows == 0) r->status = unbounded ? 2 : first_status;
  list->stats.state = all_feasible ? 3 : 2;
  if (all_feasible && full_x != nullptr) {
    const BendersMaster *m = list->master;
    for (int32_t c = 0; c < m->master_cols; ++c) full_x[m->master_columns[c]] = x[c];
    for (int32_t k = 0; k < list->count; ++k) {
      const BendersSubproblem *sp = list->items[k];
      for (int32_t c = sp->num_master_copies; c < sp->num_sub_columns; ++c)
        full_x[sp->column_map[c]] = sp->sub_x[c];
    }
  }
  return 0;
}

int zlvbenders_separate_point(ZLVENV *env, BendersSubproblemList *list, const double *x, const double *ref,
                              double tol, double *full_x, BendersRound *r) {
  r->reference = ref != nullptr ? ref : x;
  r->violation_tol = tol;
  r->ray_mode = 0;
  r->check_all = 0;
  return zlvbenders_separate_round(env, list, x, full_x, r, 1);
}

int zlvbenders_separate_inout(ZLVENV *env, BendersSubproblemList *list, double K, const double *a,
                              const double *ref, double tol, int keep_center, int complete, BendersRound *r,
                              int32_t *rounds, double *full_x) {
  const int32_t n = list->num_master_columns;
  double *c = list->center, *p = list->separation_point;
  const bool stabilised = list->best_point != nullptr && c != nullptr && p != nullptr;
  auto blend = [&] {
    for (int32_t j = 0; j < n; ++j) p[j] = K * c[j] + (1 - K) * a[j];
  };
  const double *point = a;
  if (stabilised) {
    std::memcpy(c, list->best_point, sizeof(double) * size_t(n));
    blend();
    point = p;
  }
  r->reference = ref != nullptr ? ref : a;
  r->violation_tol = tol;
  const double opttol = zlvparams_dbl_or(env, ZLV_PARAM_BENDERSOPTCUTTOL, 1e-6);
  int32_t count = 0, without_cut = 0;
  bool last = !stabilised;
  int s = 0;
  for (;;) {
    s = zlvbenders_separate_round(env, list, point, full_x, r, 1);
    ++count;
    if (s != 0 || r->status != 0) break;
    if (last || r->rows > 0) break;
    // No cut violated at a: move the point.
    ++without_cut;
    if (r->violated) {
      K /= 5;
    } else {
      // p satisfies every subproblem: the new center, with the eta values
      // raised by the optimality tolerance.
      std::memcpy(c, p, sizeof(double) * size_t(n));
      for (int32_t k = 0; k < list->count; ++k) {
        const int32_t e = list->items[k]->eta_column;
        if (e >= 0 && e < n) c[e] += opttol;
      }
    }
    blend();
    if (without_cut > 3) {
      point = a;
      last = true;
    }
  }
  if (s == 0 && keep_center && stabilised) std::memcpy(list->best_point, c, sizeof(double) * size_t(n));
  r->reference = nullptr;
  *rounds = count;
  // A candidate rejected by optimality cuts alone still completes to a
  // solution of the decomposed problem, which the Benders heuristic may
  // post at its true value.
  if (s == 0 && complete && r->status == 0 && r->violated && !r->infeasible && r->feas_cuts == 0)
    s = zlvbenders_keep_completed(env, list, a);
  return s;
}

// ---- Preparing the decomposition -----------------------------------------------------------

namespace {

// A lower bound for an eta column without finite bounds of its own: the
// subproblem minimised with the master copies free within their bounds.
int relaxed_lower_bound(ZLVENV *env, BendersSubproblem *sp, const double *mlb, const double *mub) {
  const int32_t n = sp->num_master_copies;
  int s = 0;
  if (n > 0) {
    int32_t *idx = alloc_array<int32_t>(env, n, false);
    char *lu = alloc_array<char>(env, 2 * int64_t(n), false);
    int32_t *idx2 = alloc_array<int32_t>(env, 2 * int64_t(n), false);
    double *bd = alloc_array<double>(env, 2 * int64_t(n), false);
    if (!idx || !lu || !idx2 || !bd) s = kOutOfMemory;
    for (int32_t j = 0; s == 0 && j < n; ++j) {
      idx2[2 * j] = j, lu[2 * j] = 'L', bd[2 * j] = mlb[j];
      idx2[2 * j + 1] = j, lu[2 * j + 1] = 'U', bd[2 * j + 1] = mub[j];
    }
    if (s == 0) s = uchange_chgbds(env, sp->lp, 2 * n, idx2, lu, bd);
    Allocator *a = alloc(env);
    zlvsys_free(a, &idx), zlvsys_free(a, &lu), zlvsys_free(a, &idx2), zlvsys_free(a, &bd);
  }
  if (s == 0) {
    ParamGuard g(env);
    g.set_int(ZLV_PARAM_ADVIND, 1);
    s = zlvbenders_solve_subproblem(env, sp, false, false);
  }
  if (s != 0) return s;
  if (solved_status(sp->status)) {
    double z = 0;
    if ((s = solution_getobjval(env, sp->lp, &z)) != 0) return s;
    sp->obj_lower_bound = z;
    sp->bound_valid = 1;
  } else if (sp->status == 3) {
    // No master point within the bounds satisfies this subproblem; any bound
    // is valid and the cut loop proves the infeasibility.
    sp->obj_lower_bound = 0;
    sp->bound_valid = 1;
  } else if (sp->status == 2) {
    // Unbounded below along a direction of its own columns when every
    // master copy is bounded: unbounded wherever it is feasible.
    bool bounded = true;
    for (int32_t j = 0; j < n; ++j)
      if (mlb[j] <= -kInf || mub[j] >= kInf) bounded = false;
    if (bounded) {
      sp->relax_unbounded = 1;
      sp->obj_lower_bound = 0;
      sp->bound_valid = 1;
    }
  }
  return 0;
}

// The ranges of the subproblem's ranged rows, kept for leaving ray mode;
// no array when it has none.
int save_ranges(ZLVENV *env, BendersSubproblem *sp) {
  zlvsys_free(alloc(env), &sp->saved_range);
  const int32_t m = sp->num_sub_rows;
  const char *sense = sp->lp->lpdata->sense;
  if (m <= 0 || std::find(sense, sense + m, 'R') == sense + m) return 0;
  sp->saved_range = alloc_array<double>(env, m, false);
  if (sp->saved_range == nullptr) return kOutOfMemory;
  const int s = query_getrngval(env, sp->lp, sp->saved_range, 0, m - 1);
  for (int32_t i = 0; s == 0 && i < m; ++i)
    if (sense[i] != 'R') sp->saved_range[i] = 0;
  charge(env, 2 * uint64_t(m));
  return s;
}

}  // namespace

int zlvbenders_prepare_subproblems(ZLVENV *env, BendersPartition *part) {
  BendersSubproblemList *list = part->subproblems;
  const BendersMaster *m = part->master;
  double *mlb = alloc_array<double>(env, m->master_cols, false);
  double *mub = alloc_array<double>(env, m->master_cols, false);
  int s = (mlb == nullptr || mub == nullptr) ? kOutOfMemory : 0;
  if (s == 0 && m->master_cols > 0) s = query_getlb(env, m->master_lp, mlb, 0, m->master_cols - 1);
  if (s == 0 && m->master_cols > 0) s = query_getub(env, m->master_lp, mub, 0, m->master_cols - 1);
  for (int32_t k = 0; s == 0 && k < list->count; ++k) {
    BendersSubproblem *sp = list->items[k];
    if (sp->added_rows > 0) s = uchange_delrows(env, sp->lp, 0, sp->added_rows - 1);
    if (s == 0) s = cache_sync_lp(env, sp->lp);
    if (s != 0) break;
    sp->added_rows = 0;
    sp->num_sub_rows = nrows(sp->lp);
    if (sp->num_sub_rows > 0) s = query_getrhs(env, sp->lp, sp->saved_rhs, 0, sp->num_sub_rows - 1);
    if (s == 0 && sp->eta_column == -2 && !sp->bound_valid) s = relaxed_lower_bound(env, sp, mlb, mub);
    // The eta bound above is taken with every row present; then the bound
    // rows leave the subproblem problem.
    if (s == 0 && sp->bound_rows == nullptr) s = zlvbenders_extract_boundrows(env, sp);
    if (s == 0 && sp->bound_rows != nullptr && sp->num_sub_rows > 0)
      s = query_getrhs(env, sp->lp, sp->saved_rhs, 0, sp->num_sub_rows - 1);
    if (s == 0) s = save_ranges(env, sp);
  }
  zlvsys_free(alloc(env), &mlb);
  zlvsys_free(alloc(env), &mub);
  if (s == 0) part->flags |= 8;
  return s;
}

int zlvbenders_add_eta_columns(ZLVENV *env, BendersMaster *master) {
  BendersSubproblemList *list = master->subproblems;
  ZLVLP *M = master->master_lp;
  const double sm = M->lpdata->objsen;
  const bool typed = M->lpdata->ctype != nullptr;
  for (int32_t i = 0; i < list->count; ++i) {
    BendersSubproblem *sp = list->items[i];
    if (sp->eta_column != -2) continue;
    const double obj = sp->obj_scale * sm;
    const double lb = sp->bound_valid ? sp->obj_lower_bound / sp->obj_scale : -kInf, ub = kInf;
    const char ct = 'C';
    char name[512];
    const char *np = name;
    if (M->lpdata->colnames != nullptr) std::snprintf(name, sizeof name, "__eta_%lld__", static_cast<long long>(i));
    int s = uchange_newcols(env, M, 1, &obj, &lb, &ub, typed ? &ct : nullptr,
                            M->lpdata->colnames != nullptr ? &np : nullptr);
    if (s == 0) s = cache_sync_lp(env, M);
    if (s != 0) return s;
    sp->eta_column = ncols(M) - 1;
  }
  return 0;
}

int zlvbenders_ensure_decomposition(ZLVENV *env, ZLVLP *lp, double cutoff) {
  BendersPartition *p = lp->benders;
  int s = 0;
  if (p->master == nullptr) {
    zlvbenders_free_subproblems(env, &p->subproblems);
    p->flags = uint8_t(p->flags & ~12);
    s = zlvbenders_build_decomposition(env, lp, &p->num_subproblems, p->assignment, &p->subproblems,
                                       cutoff, &p->master);
    if (s == 0 && p->master == nullptr) s = kBadBenders;
  }
  if (s == 0 && (p->flags & 8) == 0) s = zlvbenders_prepare_subproblems(env, p);
  if (s == 0 && (p->flags & 4) == 0) {
    s = zlvbenders_add_eta_columns(env, p->master);
    if (s == 0) p->flags |= 4;
  }
  if (s != 0) {
    zlvbenders_free_master(env, &p->master);
    zlvbenders_free_subproblems(env, &p->subproblems);
    p->flags = uint8_t(p->flags & ~12);
  }
  return s;
}

// ---- The cut loop ---------------------------------------------------------------------------

namespace {

// The decomposed problem is a MIP: the table takes the node log's form.
bool mip_table(const BendersMaster *m) {
  return m->problem != nullptr && m->problem->lpdata != nullptr && m->problem->lpdata->ctype != nullptr;
}

}  // namespace

void zlvbenders_print_header(ZLVENV *env, BendersMaster *master) {
  if (zlvparams_int_or(env, 1502, 1) <= 0) return;
  if (mip_table(master)) {
    mipbb_nodelogheader(env);
  } else if (master->iterations < 0) {
    ZLVCHNL *ch = env_results_channel(env);
    if (ch != nullptr)
      message_printf(env, ch, "%8s %15s %15s %8s %8s %8s %8s\n", "It", "Primal bound", "Dual bound",
                     "#ocuts", "#fcuts", "Itcnt", "Time");
  }
  master->iterations = 0;
}

namespace {

void progress_line(ZLVENV *env, BendersMaster *m, double s, double primal, double dual,
                   int64_t ocuts, int64_t fcuts, double seconds, int32_t master_status) {
  if (zlvparams_int_or(env, 1502, 1) <= 0) return;
  const int64_t freq = zlvparams_long_or(env, 1503, 0);
  const int64_t now = int64_t(clock_count(env));
  bool due;
  if (freq >= 1) {
    due = m->log_iteration < 0 || m->iterations >= m->log_iteration + freq;
  } else {
    due = now >= m->next_log_ticks;
    if (due) m->next_log_ticks = now + std::min<int64_t>(100, m->iterations / 8 + 1) * 1000000000LL;
  }
  if (!due) return;
  m->log_iteration = m->iterations;
  m->log_ticks = now;
  if (mip_table(m)) {
    // A node line of node 0: the dual bound as node value and bound, the
    // decomposed problem's incumbent, the round's pooled cuts. Under a
    // detailed MIP display the header comes again and the iteration count
    // restarts.
    if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 4) {
      mipbb_nodelogheader(env);
      m->iterations = 0;
    }
    const MipSearchState *S = m->problem->mipdata != nullptr ? m->problem->mipdata->search : nullptr;
    const MipIncumbentStore *store = S != nullptr ? S->incumbent : nullptr;
    const bool has_incumbent = store != nullptr && mipincum_has_solution(store) != 0;
    const double incumbent = has_incumbent ? s * mipincum_get_sol_objective(store) : 1e75;
    const int64_t pooled = ocuts + fcuts;
    mipnodelog_formatline(env, nullptr, nullptr, 0, m->lp_iterations, 0, dual, dual, incumbent, master_status, 0,
                          -1, 0, int32_t(s), pooled > 0 ? kCutBenders : -2, pooled, 0, has_incumbent ? 1 : 0, 0);
    return;
  }
  // Cells at fixed positions; a long cell is cut by the next one.
  char buf[1024];
  static const int pos[7] = {0, 8, 24, 40, 49, 58, 67};
  std::snprintf(buf + pos[0], sizeof buf - pos[0], "%8lld", static_cast<long long>(m->iterations));
  if (s * primal >= 1e20) std::snprintf(buf + pos[1], sizeof buf - pos[1], " %15s", "");
  else std::snprintf(buf + pos[1], sizeof buf - pos[1], " %15.2f", primal);
  std::snprintf(buf + pos[2], sizeof buf - pos[2], " %15.2f", dual);
  std::snprintf(buf + pos[3], sizeof buf - pos[3], " %8lld", static_cast<long long>(ocuts));
  std::snprintf(buf + pos[4], sizeof buf - pos[4], " %8lld", static_cast<long long>(fcuts));
  std::snprintf(buf + pos[5], sizeof buf - pos[5], " %8lld", static_cast<long long>(m->lp_iterations));
  std::snprintf(buf + pos[6], sizeof buf - pos[6], " %8.2f", seconds);
  ZLVCHNL *ch = env_results_channel(env);
  if (ch != nullptr) message_printf(env, ch, "%s\n", buf);
}

// The round's cuts (all at-most rows) become rows of the master. 0 or the
// status of the addition.
int add_round_rows(ZLVENV *env, ZLVLP *mlp, const BendersRound &round) {
  std::vector<char> senses(size_t(round.rows), 'L');
  int s = uchange_addrows(env, mlp, 0, round.rows, round.nnz, round.rhs, senses.data(), round.beg,
                          round.ind, round.val, nullptr, nullptr);
  if (s == 0) s = cache_sync_lp(env, mlp);
  return s;
}

// One master solve with the loop's settings; the solve status on the LP.
int solve_master(ZLVENV *env, ZLVLP *mlp) {
  ParamGuard g(env);
  g.set_int(1017, 0);
  g.set_int(ZLV_PARAM_LPMETHOD, zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0));
  if (zlvparams_int_or(env, 1502, 1) < 2) g.quiet_displays();
  g.set_int(ZLV_PARAM_PREIND, zlvparams_int_or(env, ZLV_PARAM_PREIND, 1));
  int s = stubs_solve_lp(env, mlp, nullptr);
  if (s == 1101 || s == 1118) {
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    s = stubs_run_dual(env, mlp, nullptr);
  }
  if (s == 0 && (mlp->solstat == 4 || mlp->solstat == 2 || mlp->solstat == 3)) {
    // Settle an unbounded or infeasible verdict without presolve and from a
    // fresh start: a warm start on a badly scaled master has ended 2 on a
    // bounded LP.
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    freezer_invalidate(env, mlp, 67);
    s = stubs_run_dual(env, mlp, nullptr);
  }
  return s;
}

}  // namespace

int zlvbenders_lp_loop(ZLVENV *env, BendersMaster *master, ZLVLP *mlp, double *solution,
                       int mip_mode, int64_t iteration_limit, double gap_tolerance, const TimerRecord *timer,
                       int32_t *master_status, int32_t *loop_status) {
  *master_status = 0;
  *loop_status = 0;
  BendersSubproblemList *list = master->subproblems;
  const auto start = std::chrono::steady_clock::now();
  int s = zlvbenders_prepare_master_vectors(env, master, list);
  if (s != 0) return s;
  const double sense = mlp->lpdata->objsen;
  const int32_t rows0 = nrows(master->master_lp);
  const int32_t subalg = zlvparams_int_or(env, ZLV_PARAM_SUBALG, 0);
  // A simplex restart is possible: a master re-solve without iterations
  // means the cuts did not move the master's point.
  const bool warm = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 && subalg >= 0 && subalg <= 2;
  const double opttol = zlvparams_dbl_or(env, ZLV_PARAM_BENDERSOPTCUTTOL, 1e-6);
  const double eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // point_x: the completion of the last round's point; best_full: the
  // completion of best_point.
  double *x = alloc_array<double>(env, list->num_master_columns);
  double *point_x = alloc_array<double>(env, list->num_columns);
  double *best_full = alloc_array<double>(env, list->num_columns);
  BendersRound round{};
  BendersEtaScaling eta_scaling;
  zlvbenders_etascaling_init(&eta_scaling);
  // The caller's search state (MIP mode) and the run context the legacy
  // MIP callback gets.
  MipSearchState *S = mip_mode && master->problem != nullptr && master->problem->mipdata != nullptr
                          ? master->problem->mipdata->search
                          : nullptr;
  MipRunContext run;
  if (S != nullptr)
    mipbb_initrunctx(&run, master->problem, master->problem->mipdata->worker, S, env, master->problem,
                     master->problem->mipdata, master->problem->lpdata->ctype, master->problem->lpdata->sos, 0, 0);
  auto finish = [&](int code) {
    if (S != nullptr) mipbb_endrunctx(env, &run);
    zlvbenders_etascaling_free(env, &eta_scaling);
    master->cuts_in_master = nrows(mlp) - (mlp == master->master_lp ? rows0 : master->master_rows);
    zlvbenders_round_free(env, &round);
    zlvsys_free(alloc(env), &x);
    zlvsys_free(alloc(env), &point_x);
    zlvsys_free(alloc(env), &best_full);
    return code;
  };
  if (x == nullptr || point_x == nullptr || best_full == nullptr) return finish(kOutOfMemory);
  bool have_best_full = false;
  // The start point is the first best point only when every subproblem is
  // settled and satisfied there.
  if (master->start_x != nullptr && list->best_point != nullptr) {
    BendersRound check{};
    check.check_all = 1;
    s = zlvbenders_separate_round(env, list, list->best_point, point_x, &check, 1);
    const bool kept = s == 0 && check.status == 0 && !check.violated && list->stats.state == 3;
    const int32_t check_status = check.status;
    zlvbenders_round_free(env, &check);
    if (s != 0) return finish(s);
    if (zlvbenders_is_stop_status(check_status)) {
      *loop_status = check_status;
      return finish(0);
    }
    if (kept) {
      std::memcpy(best_full, point_x, sizeof(double) * size_t(list->num_columns));
      have_best_full = true;
    } else {
      zlvsys_free(alloc(env), &master->start_x);
      if ((s = zlvbenders_prepare_master_vectors(env, master, list)) != 0) return finish(s);
    }
  }
  const int32_t n = list->num_master_columns;
  // Tiny eta coefficients rescale the eta columns of the LP the cuts go
  // to; on the MIP road (a copy of the master) the caller carries the
  // scales to the master before it takes the cuts.
  round.eta_scaling = &eta_scaling;
  round.cut_lp = mlp;
  double primal = sense * 1e75, dual = -sense * 1e75, gap = 1.0, alpha = 0.5;
  int32_t stall = 0;
  master->loop_bound = -sense * 1e75;
  int32_t batch_first = nrows(mlp), batch_rows = 0;
  bool separated = false, converged = false;
  zlvbenders_print_header(env, master);
  auto seconds = [&] {
    if (timer != nullptr && zeit_timer_is_valid(timer)) return zeit_elapsed(env, timer);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int64_t k = 0;; ++k) {
    bool stabilise = zlvparams_int_or(env, 1513, 1) != 0;
    bool ray_mode = false;
    s = solve_master(env, mlp);
    // The iterations of the method the sub-algorithm names.
    int32_t itst = 0;
    int64_t solve_iterations = 0;
    if (subalg == 4) solve_iterations = query_getbaritcnt(env, mlp, &itst);
    else if (subalg == 5) solve_iterations = zlvsift_solution_itcnt(env, mlp, nullptr);
    else solve_iterations = query_getitcnt(env, mlp, &itst);
    master->lp_iterations += solve_iterations;
    if (s != 0) break;
    const int32_t st = mlp->solstat;
    *master_status = st;
    if (iteration_limit >= 0 && iteration_limit < master->iterations) break;
    if (zlvbenders_is_stop_status(st)) {
      // Kept as the loop status too: the LP road's status rule reads a
      // master status outside 1, 2, 3, 5, 6 as 0, which would report a
      // limit stop of the master solve as no result.
      *loop_status = st;
      break;
    }
    if (st == 3 || st == 12 || st == 21 || st == 22) break;
    if (st == 2) {
      // Unbounded before any point was separated (the eta columns are
      // still free, say): the master's ray goes through the subproblems,
      // whose cuts on its recession directions come back. Unbounded after
      // a point was separated, also from a fresh start: not converging.
      // A warm re-solve without iterations is a stall here too; the
      // bound-based stall test has no objective value of an unbounded
      // master to compare.
      if (k > 0 && warm && solve_iterations == 0 && !stabilise) {
        *loop_status = 41;
        break;
      }
      if (separated) {
        s = kNotConverging;
        break;
      }
      {
        // The ray spans the LP's columns, which may be more than the
        // master's (a working copy holding more).
        std::vector<double> ray;
        try {
          ray.resize(size_t(std::max(std::max(ncols(mlp), n), 1)));
        } catch (...) {
          s = kOutOfMemory;
          break;
        }
        if ((s = advance_getray(env, mlp, ray.data())) != 0) break;
        std::memcpy(x, ray.data(), sizeof(double) * size_t(n));
      }
      dual = -sense * 1e20;
      batch_first = nrows(mlp);
      ray_mode = true;
      round.ray_mode = 1;
      round.reference = nullptr;
      s = zlvbenders_separate_round(env, list, x, nullptr, &round, 1);
      round.ray_mode = 0;
      if (s != 0) break;
    } else if (!(st == 1 || st == 5 || st == 6)) {
      s = kNotConverging;
      break;
    }
    if (!ray_mode) {
      const double prev_dual = dual;
      if ((s = solution_getobjval(env, mlp, &dual)) != 0) break;
      if (st == 1) master->loop_bound = dual;
      // Stalled: a warm re-solve without iterations, or (no warm start) an
      // unmoved bound with the last batch's rows all but free of duals. The
      // first stall separates at the master point itself; a stall without
      // stabilisation ends the loop.
      if (k > 0) {
        bool stalled = warm && solve_iterations == 0;
        if (!warm && std::fabs(prev_dual - dual) < (std::fabs(dual) + 1) * 1e-6) {
          double largest = 0;
          if (batch_rows > 0) {
            std::vector<double> pi;
            try {
              pi.resize(size_t(batch_rows));
            } catch (...) {
              s = kOutOfMemory;
              break;
            }
            if ((s = solution_getpi(env, mlp, pi.data(), batch_first, batch_first + batch_rows - 1)) != 0) break;
            for (double v : pi) largest = std::max(largest, std::fabs(v));
          }
          stalled = largest < 1e-6;
        }
        if (stalled) {
          if (!stabilise) {
            *loop_status = 41;
            break;
          }
          stabilise = false;
        }
      }
      batch_first = nrows(mlp);
      separated = true;
      if (n > 0 && (s = solution_getx(env, mlp, x, 0, n - 1)) != 0) break;
      // Cuts are pooled when violated at the master point by more than its
      // own infeasibility.
      double q = 0;
      if (miplazy_link == nullptr || miplazy_link->quality_getdblquality(env, mlp, &q, 1, nullptr) != 0) q = 0;
      const double tol = std::max(q, eprhs) + 1e-10;
      zlvbenders_clamp_to_bounds(n, x, list->master_lb, list->master_ub);
      std::memcpy(list->candidate, x, sizeof(double) * size_t(n));
      round.reference = x;
      round.violation_tol = tol;
      int32_t inner = 0;
      double *c = list->center, *y = list->separation_point;
      if (!stabilise || c == nullptr || list->best_point == nullptr) {
        if (n > 0) std::memcpy(y, x, sizeof(double) * size_t(n));
        s = zlvbenders_separate_round(env, list, x, point_x, &round, 1);
        inner = 1;
      } else {
        // In-out separation: rounds at points between the center and x,
        // moving the center to every point that satisfies the subproblems,
        // until a round pools a cut violated at x or a last round at x.
        std::memcpy(c, list->best_point, sizeof(double) * size_t(n));
        double a = alpha;
        auto blend = [&] {
          for (int32_t j = 0; j < n; ++j) y[j] = a * c[j] + (1 - a) * x[j];
        };
        blend();
        int32_t attempts = 0;
        bool last = false;
        for (;;) {
          s = zlvbenders_separate_round(env, list, y, point_x, &round, 1);
          ++inner;
          if (s != 0 || round.infeasible) break;
          if (round.status != 0 || round.rows > 0 || last) {
            std::memcpy(list->best_point, c, sizeof(double) * size_t(n));
            break;
          }
          ++attempts;
          if (round.violated) {
            a /= 5;
          } else {
            std::memcpy(c, y, sizeof(double) * size_t(n));
            for (int32_t q2 = 0; q2 < list->count; ++q2) {
              const int32_t e = list->items[q2]->eta_column;
              if (e >= 0 && e < n) c[e] += opttol;
            }
            std::memcpy(best_full, point_x, sizeof(double) * size_t(list->num_columns));
            have_best_full = true;
          }
          blend();
          if (attempts > 3) {
            if (n > 0) std::memcpy(y, x, sizeof(double) * size_t(n));
            last = true;
          }
        }
        charge(env, uint64_t(inner) * 3 * uint64_t(n));
      }
      round.reference = nullptr;
      if (s != 0) break;
      stall = std::fabs(dual - prev_dual) <= (std::fabs(prev_dual) + 1 + std::fabs(dual)) * 1e-4 + 1e-10 ? stall + 1 : 0;
      alpha = inner == 1 && round.violated && round.rows > 0 && stall >= 4 && gap > 0.1 ? 0.9 : 0.5;
    }
    if (round.infeasible) {
      *loop_status = 3;
      break;
    }
    if (round.status != 0) {
      *loop_status = round.status;
      break;
    }
    // Pending eta scales apply once the round's point is recorded; the
    // master is solved again at the new scale, so that a last iteration
    // leaves it with a solution.
    if (eta_scaling.pending_scale != nullptr) {
      for (int32_t q2 = 0; s == 0 && q2 < list->count; ++q2) {
        if (eta_scaling.pending_scale[q2] < 0) continue;
        s = zlvbenders_rescale_eta(env, mlp, list, &eta_scaling.pending_scale, q2, 1);
        zlvbenders_eta_scale_clear(&eta_scaling.pending_scale, q2);
      }
      if (s != 0) break;
    }
    // The primal bound: the best point priced by the master objective.
    if (!ray_mode && list->best_point != nullptr) {
      double v = list->master_obj_offset;
      for (int32_t j = 0; j < n; ++j) v += list->master_obj[j] * list->best_point[j];
      charge(env, uint64_t(n));
      primal = v;
      gap = std::min(1.0, miputil_reldiff(int(sense), primal, dual));
      if (gap <= gap_tolerance) break;
    }
    // MIP mode: the cut rows so far count as the master's; the legacy MIP
    // callback (context 101) and the decomposed problem's progress callback
    // see each iteration and may abort the solve (114); a failing generic
    // callback gives 1006.
    if (mip_mode && S != nullptr) {
      // The caller's search holds the loop's dual bound as its best bound
      // while the loop runs, so the callbacks below see it.
      S->info.global_lower_bound = std::max(S->info.global_lower_bound, sense * dual);
      master->cuts_in_master = nrows(mlp) - (mlp == master->master_lp ? rows0 : master->master_rows);
      if (ouris_has_legacy_mip_callbacks(env) != 0 &&
          mipbbusr_callcb(env, &run, master->problem->mipdata->worker, kMipCbProgress, 1, 1) != 0)
        return finish(114);
      const GenericCallback *g = callback_problem_generic(master->problem);
      if (g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_GLOBAL_PROGRESS)) != 0) {
        PostedList posted{nullptr, nullptr, 0};
        s = callback_invoke_ctx16(env, master->problem, S, S, g->func, g->handle, &env->cb_context, &posted,
                                  ZLVCB_FLAG_MIP);
        callback_free_ctx8_list_untimed(env, &posted);
        if (s != 0) return finish(s);
      }
    }
    progress_line(env, master, sense, primal, dual, round.opt_cuts, round.feas_cuts, seconds(), st);
    if (!round.violated) {
      // A ray every subproblem accepts: the master stays unbounded and no
      // point was completed.
      converged = !ray_mode;
      break;
    }
    if (round.rows == 0) {
      *loop_status = 41;
      break;
    }
    s = add_round_rows(env, mlp, round);
    if (s != 0) break;
    batch_rows = round.rows;
    ++master->iterations;
  }
  // The solution: the completion of the last point when it satisfied every
  // subproblem, else that of the best point. Not the last completion a
  // round wrote: that may be of a point only an optimality cut rejected,
  // whose value lies above the primal bound the gap test accepted.
  if (solution != nullptr && converged)
    std::memcpy(solution, point_x, sizeof(double) * size_t(list->num_columns));
  else if (solution != nullptr && have_best_full && list->best_point != nullptr)
    std::memcpy(solution, best_full, sizeof(double) * size_t(list->num_columns));
  return finish(s);
}
