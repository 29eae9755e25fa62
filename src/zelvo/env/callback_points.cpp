// Generic-callback queries that read the search's points and bounds in the
// space of the user's problem: the incumbent, the candidate of a candidate
// call, the node relaxation's point and status, global and local bounds.
// They run uncosted, and the vectors they build are cached in the context
// until the invoker frees them after the call.
#include "zelvo/env/callback_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/model/ouris.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int32_t user_cols(const CallbackContext *q) {
  return q->problem != nullptr && q->problem->lpdata != nullptr ? q->problem->lpdata->cols : 0;
}

double user_sense(const CallbackContext *q) {
  return q->problem != nullptr && q->problem->lpdata != nullptr && q->problem->lpdata->objsen < 0
             ? -1.0
             : 1.0;
}

CandidateRecord *candidate(const CallbackContext *q) {
  return q->context_id == ZLVCB_CTX_CANDIDATE ? static_cast<CandidateRecord *>(q->record) : nullptr;
}

ZLVLP *search_of(const CallbackContext *q) { return q->search_problem != nullptr ? q->search_problem : q->problem; }

int32_t cols_of(const ZLVLP *p) { return p != nullptr && p->lpdata != nullptr ? p->lpdata->cols : 0; }

ZLVLP *space_root(ZLVLP *user, ZLVLP *search) {
  if (user == nullptr || search == nullptr || search == user || user->attach_head == nullptr) return user;
  ZLVLP *root = mipincum_root_original(search);
  // The copy keeps the user's columns first and adds the linearisation's.
  if (root == user || (root->mode_word & MIPBBLIN_MARK_WORKING) == 0 || cols_of(root) <= cols_of(user)) return user;
  return root;
}

// The user's presolve state (or its working copy's) when the search runs
// on its presolved problem (or a worker's clone of it), else null.
PresolveState *presolve_level(const CallbackContext *q) {
  const ZLVLP *p = search_of(q);
  ZLVLP *u = callback_space_root(q);
  if (p == nullptr || u == nullptr || p == u || u->presolve == nullptr) return nullptr;
  const ZLVLP *r = u->presolve->presolved;
  if (r == nullptr || r->lpdata == nullptr || p->lpdata == nullptr || r->lpdata->cols != p->lpdata->cols)
    return nullptr;
  return u->presolve;
}

// A vector of the search problem is one of the user's space when the search
// runs on the user's problem, or on its working copy, whose first columns
// are the user's; through a presolve level it is uncrushed first (the
// callers that can do so check presolve_level themselves).
int same_space(const CallbackContext *q) {
  const ZLVLP *p = search_of(q);
  const int32_t n = cols_of(p);
  if (n == user_cols(q)) return 0;
  return p != nullptr && p == callback_space_root(q) && n > user_cols(q) ? 0 : 1811;
}

// v (len values of the working copy of user, its columns first) in the
// user's columns: the copy's extra values follow them, and the user's
// reformulation records give the user's columns their values.
int to_user_space(ZLVENV *env, ZLVLP *user, ZLVLP *search, double *v, int32_t len) {
  if (len == cols_of(user)) return 0;
  const ZLVLP *root = space_root(user, search);
  if (root == user || len != cols_of(root)) return 1811;
  return preadv_run_uncrush_slots(env, user, v);
}

// The search problem's point (its column count) in the user's space, cached.
int uncrushed_copy(CallbackContext *q, double **cache, const double *point) {
  if (*cache != nullptr) return 0;
  ZLVLP *p = search_of(q);
  const int32_t n = p->lpdata->cols;
  int32_t len = -1;
  double *out = nullptr;
  int s = mipincum_map_to_original(q->env, p, point, n, nullptr, nullptr, &out, &len);
  if (s == 0) s = to_user_space(q->env, q->problem, p, out, len);
  if (s != 0 || len < user_cols(q)) {
    zlvsys_free(q->env->allocator, &out);
    return s != 0 ? s : 1811;
  }
  *cache = out;
  return 0;
}

// A cached copy of n values; 1001 when it cannot be allocated.
int cache_copy(ZLVENV *env, double **cache, const double *src, int32_t n) {
  if (*cache != nullptr) return 0;
  auto *c = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (c == nullptr) return 1001;
  if (n > 0) std::memcpy(c, src, size_t(n) * sizeof(double));
  *cache = c;
  return 0;
}

void copy_range(double *dst, const double *src, int32_t begin, int32_t end) {
  if (end >= begin) std::memcpy(dst, src + begin, size_t(end - begin + 1) * sizeof(double));
}

}  // namespace

ZLVLP *callback_space_root(const CallbackContext *q) { return space_root(q->problem, search_of(q)); }

ZLVLP *callback_space_root_of(ZLVLP *user, ZLVLP *search) { return space_root(user, search); }

int callback_range_check(const CallbackContext *q, const void *array, int32_t begin, int32_t end) {
  if (end < begin) return 0;
  const int32_t n = user_cols(q);
  if (begin < 0 || begin >= n || end < 0 || end >= n) return 1200;
  return array == nullptr ? 1004 : 0;
}

int callback_candidate_user_point(ZLVENV *env, const CallbackContext *q, ZLVLP *search, const double *x,
                                  int32_t xlen, const double *x_original, int32_t x_original_len,
                                  const double **point, double **owned) {
  *point = nullptr;
  *owned = nullptr;
  const ZLVLP *user = q->problem != nullptr ? q->problem : search;
  const int32_t n = user != nullptr && user->lpdata != nullptr ? user->lpdata->cols : 0;
  if (x != nullptr && user == search && xlen >= n) {
    *point = x;
    return 0;
  }
  if (x_original != nullptr && x_original_len == n) {
    *point = x_original;
    return 0;
  }
  // The original-space vector decides when there is one: a presolved
  // problem may have as many columns as the user's.
  if (x != nullptr && xlen == n && (x_original == nullptr || x_original_len < n)) {
    *point = x;
    return 0;
  }
  if (x == nullptr || search == nullptr) return 1811;
  int32_t len = -1;
  double *out = nullptr;
  int s = 0;
  if (x_original != nullptr && x_original_len > n) {
    // A point of the working copy: its first columns are the user's.
    out = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(x_original_len) * sizeof(double)));
    if (out == nullptr) return 1001;
    std::memcpy(out, x_original, size_t(x_original_len) * sizeof(double));
    len = x_original_len;
  } else {
    s = mipincum_map_to_original(env, search, x, xlen, nullptr, nullptr, &out, &len);
  }
  if (s == 0 && len != n && len > n) {
    s = to_user_space(env, const_cast<ZLVLP *>(user), search, out, len);
    if (s == 0) len = n;
  }
  if (s != 0 || len != n) {
    zlvsys_free(env->allocator, &out);
    return s != 0 ? s : 1811;
  }
  *point = *owned = out;
  return 0;
}

int callback_candidateispoint(CallbackContext *q, int *ispoint) {
  const CandidateRecord *c = candidate(q);
  if (c == nullptr) return 1811;
  *ispoint = c->ray == nullptr ? 1 : 0;
  return 0;
}

int callback_candidateisray(CallbackContext *q, int *isray) {
  const CandidateRecord *c = candidate(q);
  if (c == nullptr) return 1811;
  *isray = c->ray != nullptr ? 1 : 0;
  return 0;
}

int callback_getcandidatepoint(CallbackContext *q, double *x, int32_t begin, int32_t end,
                               double *objective) {
  CandidateRecord *c = candidate(q);
  if (c == nullptr) return 1811;
  if (c->ray != nullptr || c->point == nullptr) return 3025;
  int s = callback_range_check(q, x, begin, end);
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  copy_range(x, c->point, begin, end);
  if (objective != nullptr) {
    if (std::isnan(c->objective) && q->problem != nullptr)
      c->objective = preutil_objective_value(q->problem, c->point, nullptr);
    *objective = c->objective;
  }
  return 0;
}

int callback_getincumbent(CallbackContext *q, double *x, int32_t begin, int32_t end,
                          double *objective) {
  auto *st = static_cast<MipSearchState *>(q->search);
  if (st == nullptr) return 1811;
  int s = callback_range_check(q, x, begin, end);
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  MipIncumbentStore *store = st->incumbent;
  if (store == nullptr || mipincum_get_sol_objective(store) >= 1e75) {
    if (objective != nullptr) *objective = user_sense(q) * 1e75;
    return x != nullptr ? 1217 : 0;
  }
  // The store copies its own length; the cache covers both.
  const int32_t n = std::max(user_cols(q), store->ncols_original);
  if (q->incumbent_x == nullptr) {
    auto *cache = static_cast<double *>(
        zlvsys_calloc(q->env->allocator, size_t(n > 0 ? n : 1), sizeof(double)));
    if (cache == nullptr) return 1001;
    s = mipincum_read_x_original(q->env, store, cache);
    // A store of the working copy holds its columns.
    if (s == 0 && callback_space_root(q) != q->problem && store->ncols_original != user_cols(q))
      s = to_user_space(q->env, q->problem, search_of(q), cache, store->ncols_original);
    if (s != 0) {
      zlvsys_free(q->env->allocator, &cache);
      return s;
    }
    q->incumbent_x = cache;
  }
  copy_range(x, q->incumbent_x, begin, end);
  if (objective != nullptr) {
    if (std::isnan(q->incumbent_obj) && q->problem != nullptr)
      q->incumbent_obj = preutil_objective_value(q->problem, q->incumbent_x, nullptr);
    *objective = q->incumbent_obj;
  }
  return 0;
}

int callback_getcandidateray(CallbackContext *q, double *ray, int32_t begin, int32_t end) {
  CandidateRecord *c = candidate(q);
  if (c == nullptr) return 1811;
  if (c->ray == nullptr) return 3026;
  int s = same_space(q);
  if (s == 0 && end >= begin) s = callback_range_check(q, ray, begin, end);
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  if ((s = cache_copy(q->env, &c->uncrushed_ray, c->ray, user_cols(q))) != 0) return s;
  copy_range(ray, c->uncrushed_ray, begin, end);
  return 0;
}

int callback_getrelaxationpoint(CallbackContext *q, double *x, int32_t begin, int32_t end,
                                double *objective) {
  const double *point = nullptr;
  double **cache = nullptr;
  double *obj_cache = nullptr;
  if (q->record != nullptr && q->context_id == ZLVCB_CTX_RELAXATION) {
    auto *r = static_cast<RelaxationRecord *>(q->record);
    point = r->point, cache = &r->uncrushed_point, obj_cache = &r->objective;
  } else if (q->record != nullptr && q->context_id == ZLVCB_CTX_BRANCHING) {
    auto *r = static_cast<BranchingRecord *>(q->record);
    point = r->point, cache = &r->uncrushed_point, obj_cache = &r->objective;
  } else {
    return 1811;
  }
  const bool level = presolve_level(q) != nullptr;
  int s = callback_range_check(q, x, begin, end);
  if (s == 0 && !level) s = same_space(q);
  if (s == 0 && point == nullptr) s = 1811;
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  s = level ? uncrushed_copy(q, cache, point) : cache_copy(q->env, cache, point, user_cols(q));
  if (s != 0) return s;
  copy_range(x, *cache, begin, end);
  if (objective != nullptr) {
    if (std::isnan(*obj_cache) && q->problem != nullptr)
      *obj_cache = preutil_objective_value(q->problem, *cache, nullptr);
    *objective = *obj_cache;
  }
  return 0;
}

namespace {

// Column bounds begin..end of a problem in the user's units: scaled
// columns are brought back, infinite bounds stay as they are.
void user_units_bounds(const ZLVLP *p, double *out, int32_t begin, int32_t end, bool lower) {
  const LpData *d = p->lpdata;
  const double *b = lower ? d->lb : d->ub;
  const bool scaled = ouris_is_scaled(p) != 0;
  for (int32_t j = begin; j <= end; ++j) {
    double v = b[j];
    const bool infinite = lower ? v <= -1e20 : v >= 1e20;
    if (scaled && !infinite) v /= d->act_colscale[j];
    out[j - begin] = v;
  }
}

// Global bounds of the search problem in the user's space: bounds of a
// scaled problem are divided by the column factors, infinite ones kept.
int global_bounds(CallbackContext *q, double *out, int32_t begin, int32_t end, bool lower) {
  if (q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN) return 1811;
  if (zlvparams_int_or(q->env, 1501, 0) >= 1) return 1811;  // Benders strategy
  if (q->problem != nullptr && q->problem->benders != nullptr) return 1811;
  int s = callback_range_check(q, out, begin, end);
  PresolveState *ps = presolve_level(q);
  if (s == 0 && ps == nullptr) s = same_space(q);
  if (s != 0 || end < begin) return s;
  DetUncostedScope u(q->env);
  const ZLVLP *p = search_of(q);
  if (ps == nullptr) {
    user_units_bounds(p, out, begin, end, lower);
    return 0;
  }
  // Through the presolve: a kept column has its presolved column's bound,
  // a removed one its fixed value, or the user's bound when presolve
  // substituted it out.
  if (ps->fixed_values == nullptr && (s = preadv_fixed_values(q->env, callback_space_root(q), nullptr)) != 0) return s;
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t c = j < ps->ncols ? ps->col_code[j] : -1;
    if (c >= 0 && c < p->lpdata->cols) {
      user_units_bounds(p, out + (j - begin), c, c, lower);
    } else if (j < ps->ncols && ps->fixed_values[j] < 1e75) {
      out[j - begin] = ps->fixed_values[j];
    } else {
      user_units_bounds(q->problem, out + (j - begin), j, j, lower);
    }
  }
  return 0;
}

}  // namespace

int callback_getgloballb(CallbackContext *q, double *lb, int32_t begin, int32_t end) {
  return global_bounds(q, lb, begin, end, true);
}

int callback_getglobalub(CallbackContext *q, double *ub, int32_t begin, int32_t end) {
  return global_bounds(q, ub, begin, end, false);
}

namespace {

// The worker and node of the contexts that have a node: relaxation,
// branching, and a candidate found at a node.
bool node_of(const CallbackContext *q, void **worker, void **node) {
  *worker = *node = nullptr;
  if (q->record == nullptr) return false;
  if (q->context_id == ZLVCB_CTX_RELAXATION) {
    auto *r = static_cast<const RelaxationRecord *>(q->record);
    *worker = r->worker, *node = r->node;
  } else if (q->context_id == ZLVCB_CTX_BRANCHING) {
    auto *r = static_cast<const BranchingRecord *>(q->record);
    *worker = r->worker, *node = r->node;
  } else if (q->context_id == ZLVCB_CTX_CANDIDATE) {
    auto *r = static_cast<const CandidateRecord *>(q->record);
    if (r->kind != 111 || r->worker == nullptr || r->node == nullptr) return false;
    *worker = r->worker, *node = r->node;
  } else {
    return false;
  }
  return true;
}

// The node's bounds are those of its LP, which carries them on the search
// problem's columns; scaled columns are brought back to the user's units.
int local_bounds(CallbackContext *q, double *out, int32_t begin, int32_t end, bool lower) {
  void *worker = nullptr, *node = nullptr;
  if (!node_of(q, &worker, &node)) return 1811;
  int s = callback_range_check(q, out, begin, end);
  PresolveState *ps = presolve_level(q);
  if (s == 0 && ps == nullptr) s = same_space(q);
  if (s != 0 || end < begin) return s;
  const ZLVLP *n = q->node_lp;
  if (n == nullptr || n->lpdata == nullptr) return 1811;
  DetUncostedScope u(q->env);
  if (ps == nullptr) {
    if (n->lpdata->cols <= end) return 1811;
    user_units_bounds(n, out, begin, end, lower);
    return 0;
  }
  if (ps->fixed_values == nullptr && (s = preadv_fixed_values(q->env, callback_space_root(q), nullptr)) != 0) return s;
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t c = j < ps->ncols ? ps->col_code[j] : -1;
    if (c >= 0 && c < n->lpdata->cols) {
      user_units_bounds(n, out + (j - begin), c, c, lower);
    } else if (j < ps->ncols && ps->fixed_values[j] < 1e75) {
      out[j - begin] = ps->fixed_values[j];
    } else {
      user_units_bounds(q->problem, out + (j - begin), j, j, lower);
    }
  }
  return 0;
}

}  // namespace

int callback_getlocallb(CallbackContext *q, double *lb, int32_t begin, int32_t end) {
  return local_bounds(q, lb, begin, end, true);
}

int callback_getlocalub(CallbackContext *q, double *ub, int32_t begin, int32_t end) {
  return local_bounds(q, ub, begin, end, false);
}

int callback_getrelaxationstatus(CallbackContext *q, int *status, int64_t flags) {
  MipSearchState *search = nullptr;
  MipWorkerContext *worker = nullptr;
  if (q->record != nullptr && q->context_id == ZLVCB_CTX_RELAXATION) {
    auto *r = static_cast<RelaxationRecord *>(q->record);
    search = static_cast<MipSearchState *>(r->search);
    worker = static_cast<MipWorkerContext *>(r->worker);
  } else if (q->record != nullptr && q->context_id == ZLVCB_CTX_BRANCHING) {
    auto *r = static_cast<BranchingRecord *>(q->record);
    search = static_cast<MipSearchState *>(r->search);
    worker = static_cast<MipWorkerContext *>(r->worker);
  } else {
    return 1811;
  }
  ZLVLP *n = q->node_lp;
  if (n == nullptr || n->lpdata == nullptr) return 1811;
  DetUncostedScope u(q->env);
  if ((flags & 1) == 0) {
    // The node LP is solved again with the worker's node method; the
    // search's own point and objective stay as they are.
    if (worker == nullptr) return 1811;
    ZLVLP *sp = q->search_problem != nullptr ? q->search_problem : q->problem;
    MipData *md = sp != nullptr ? sp->mipdata : nullptr;
    if (md != nullptr && md->worker != worker) md = nullptr;
    const char *ctype = sp != nullptr && sp->lpdata != nullptr ? sp->lpdata->ctype : nullptr;
    const int s = mipslvlp_solvenodelp(q->env, search, n, md, nullptr, ctype, worker->node_alg, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    if (s != 0) return s;
  }
  if (status != nullptr) *status = n->solstat;
  return 0;
}
