// Generic-callback queries that read the search's points and bounds in the
// space of the user's problem: the incumbent, the candidate of a candidate
// call, the node relaxation's point and status, global and local bounds.
// They run uncosted, and the vectors they build are cached in the context
// until the invoker frees them after the call.
#include "zelvo/mip/callback_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/model/ouris.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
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

// The problem p was reduced from: the one its self2 names when that
// problem's presolve state holds a presolved problem of p's width (p, or a
// worker's clone of it). The same link mipincum_root_original follows.
ZLVLP *reduced_from(ZLVLP *p) {
  if (p == nullptr) return nullptr;
  ZLVLP *u = p->self2;
  if (u == nullptr || u == p || u->presolve == nullptr || u->presolve->presolved == nullptr ||
      cols_of(u->presolve->presolved) != cols_of(p))
    return nullptr;
  return u;
}

// The next problem from p down towards the user's problem: the one p was
// reduced from, none once p is the user's problem (a user may have
// registered the callback on a presolved problem). A problem of the width
// of the user's presolved problem that names no origin (the LP presolve
// links none) counts as reduced from the user's problem.
ZLVLP *below(ZLVLP *user, ZLVLP *p) {
  if (p == nullptr || p == user) return nullptr;
  if (ZLVLP *u = reduced_from(p)) return u;
  const ZLVLP *r = user != nullptr && user->presolve != nullptr ? user->presolve->presolved : nullptr;
  return r != nullptr && p->self2 == p && cols_of(r) == cols_of(p) ? user : nullptr;
}

// Whether a problem that no presolve level separates from the user's
// problem holds the user's columns first: the user's problem, a clone of
// it, or the working copy the search descends from.
bool holds_user_columns(const CallbackContext *q, const ZLVLP *p) {
  const int32_t n = cols_of(p);
  return n == user_cols(q) || (p == callback_space_root(q) && n > user_cols(q));
}

// v (len values of the problem at the end of search's reduced-from chain)
// in the user's columns: a working copy of user keeps them first and its
// extra values follow, and the user's reformulation records give the
// user's columns their values. 1207 for a vector of no problem of the
// user's space.
int to_user_space(ZLVENV *env, ZLVLP *user, ZLVLP *search, double *v, int32_t len) {
  if (len == cols_of(user)) return 0;
  const ZLVLP *root = space_root(user, search);
  if (root == user || len != cols_of(root)) return 1207;
  return preadv_run_uncrush_slots(env, user, v);
}

// v, a vector of the search problem's columns, in the user's space: a new
// vector of at least the user's column count in *out.
int user_vector(CallbackContext *q, const double *v, double **out) {
  *out = nullptr;
  ZLVLP *p = search_of(q);
  double *w = nullptr;
  int32_t len = -1;
  int s = callback_uncrushx_chain(q->env, q->problem, p, v, &w, &len);
  if (s == 0) s = to_user_space(q->env, q->problem, p, w, len);
  if (s == 0 && len < user_cols(q)) s = 1207;
  if (s != 0) {
    zlvsys_free(q->env->allocator, &w);
    return s;
  }
  *out = w;
  return 0;
}

// The search problem's point (its column count) in the user's space, cached.
int uncrushed_copy(CallbackContext *q, double **cache, const double *point) {
  if (*cache != nullptr) return 0;
  return user_vector(q, point, cache);
}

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

ZLVLP *callback_reduced_from(const CallbackContext *q, ZLVLP *p) {
  return below(q->problem != nullptr ? q->problem : search_of(q), p);
}

int callback_uncrushx_chain(ZLVENV *env, ZLVLP *user, ZLVLP *search, const double *v, double **out,
                            int32_t *len) {
  *out = nullptr;
  *len = -1;
  if (search == nullptr || search->lpdata == nullptr || v == nullptr) return 1004;
  Allocator *a = env->allocator;
  int32_t n = search->lpdata->cols;
  auto *cur = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (cur == nullptr) return 1001;
  if (n > 0) std::memcpy(cur, v, size_t(n) * sizeof(double));
  detclock_charge(detmt_env_clock(env), uint64_t(n > 0 ? n : 0));
  // One level back per problem the search was reduced from.
  std::vector<ZLVLP *> levels;
  for (ZLVLP *u = below(user, search); u != nullptr; u = below(user, u)) levels.push_back(u);
  if (!levels.empty()) {
    double *w = nullptr;
    const int s = preadv_uncrushx_chain(env, levels.data(), int32_t(levels.size()), cur, &w, &n);
    zlvsys_free(a, &cur);
    if (s != 0) return s;
    cur = w;
  }
  *out = cur;
  *len = n;
  return 0;
}

namespace {

// values crushed into p's space: p's reduced-from level first, then one
// crush into p's columns; at the bottom (user, or the working copy root) a
// copy of the values.
int crush_into(ZLVENV *env, ZLVLP *user, ZLVLP *root, ZLVLP *p, const double *values, int depth,
               double **out) {
  Allocator *a = env->allocator;
  const int32_t n = cols_of(p);
  ZLVLP *q = p == root ? nullptr : below(user, p);
  if (q == nullptr || depth > 64) {
    if (p != user && p != root) return 1207;
    auto *v = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
    if (v == nullptr) return 1001;
    const int32_t nu = std::min(cols_of(user), n);
    if (nu > 0) std::memcpy(v, values, size_t(nu) * sizeof(double));
    detclock_charge(detmt_env_clock(env), 2 * uint64_t(nu > 0 ? nu : 0));
    if (p != user) {
      const int s = mipbblin_link->mipbblin_reform_extend(env, user, v);
      if (s != 0) {
        zlvsys_free(a, &v);
        return s;
      }
    }
    *out = v;
    return 0;
  }
  double *w = nullptr;
  int s = crush_into(env, user, root, q, values, depth + 1, &w);
  if (s != 0) return s;
  auto *v = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  if (v == nullptr) {
    zlvsys_free(a, &w);
    return 1001;
  }
  // The search's form of the crush, which also carries the levels of
  // quadratically constrained searches (the plain one refuses them).
  s = preadv_crushx_search(env, q, w, v);
  zlvsys_free(a, &w);
  if (s != 0) {
    zlvsys_free(a, &v);
    return s;
  }
  *out = v;
  return 0;
}

}  // namespace

int callback_crushx_chain(ZLVENV *env, ZLVLP *user, ZLVLP *search, const double *values, double **out,
                          int32_t *len) {
  *out = nullptr;
  *len = -1;
  if (env == nullptr || user == nullptr || user->lpdata == nullptr || search == nullptr ||
      search->lpdata == nullptr || (values == nullptr && user->lpdata->cols > 0))
    return 1004;
  const int s = crush_into(env, user, space_root(user, search), search, values, 0, out);
  if (s == 0) *len = cols_of(search);
  return s;
}

int callback_uncrush_bounds_level(ZLVENV *env, ZLVLP *unreduced, const double *r, const double *s, int which,
                                  double *out) {
  ZLVLP *o = unreduced;
  PresolveState *ps = o->presolve;
  const int32_t n = cols_of(o);
  const int32_t nr = ps != nullptr ? cols_of(ps->presolved) : 0;
  int st = 0;
  if (ps != nullptr && ps->fixed_values == nullptr) st = preadv_fixed_values(env, o, nullptr);
  if (st != 0) return st;
  const bool lower = which == 1;
  for (int32_t h = 0; h < n; ++h) {
    const int32_t k = ps != nullptr && h < ps->ncols ? ps->col_code[h] : -1;
    if (k >= 0 && k < nr && r != nullptr) {
      const double v = r[k];
      const bool infinite = lower ? v <= -1e20 : v >= 1e20;
      out[h] = s != nullptr && !infinite ? v / s[k] : v;
    } else if (k < 0 && ps != nullptr && h < ps->ncols && ps->fixed_values[h] < 5e74) {
      out[h] = ps->fixed_values[h];
    } else {
      user_units_bounds(o, out + h, h, h, lower);
    }
  }
  detclock_charge(detmt_env_clock(env), 4 * uint64_t(n > 0 ? n : 0));
  return 0;
}

int callback_candidate_user_point(ZLVENV *env, const CallbackContext *q, ZLVLP *search, const double *x,
                                  int32_t xlen, const double *x_original, int32_t x_original_len,
                                  const double **point, double **owned) {
  *point = nullptr;
  *owned = nullptr;
  ZLVLP *user = q->problem != nullptr ? q->problem : search;
  const int32_t n = cols_of(user);
  // The original-space vector decides when there is one: a presolved
  // problem may have as many columns as the user's.
  if (x_original != nullptr && x_original_len == n) {
    *point = x_original;
    return 0;
  }
  // A search with no presolve level below it runs in the user's space.
  if (x != nullptr && xlen >= n && below(user, search) == nullptr && cols_of(search) == n) {
    *point = x;
    return 0;
  }
  double *out = nullptr;
  int32_t len = -1;
  int s = 0;
  if (x_original != nullptr && x_original_len > n) {
    // A point of the working copy: its first columns are the user's.
    out = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(x_original_len) * sizeof(double)));
    if (out == nullptr) return 1001;
    std::memcpy(out, x_original, size_t(x_original_len) * sizeof(double));
    len = x_original_len;
  } else if (x == nullptr || search == nullptr) {
    return 1004;
  } else if (xlen < cols_of(search)) {
    return 1207;
  } else {
    s = callback_uncrushx_chain(env, user, search, x, &out, &len);
  }
  if (s == 0) s = to_user_space(env, user, search, out, len);
  if (s == 0 && len < n) s = 1207;
  if (s != 0) {
    zlvsys_free(env->allocator, &out);
    return s;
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

namespace {

// The candidate's direction in the user's space: U(2r) - U(r) with U the
// uncrush from the search problem. The maps are affine, so the difference
// leaves the pure direction.
int uncrushed_ray(CallbackContext *q, const double *ray, double **cache) {
  if (*cache != nullptr) return 0;
  const ZLVLP *p = search_of(q);
  const int32_t n = cols_of(p);
  auto *twice = static_cast<double *>(zlvsys_malloc(q->env->allocator, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (twice == nullptr) return 1001;
  for (int32_t j = 0; j < n; ++j) twice[j] = 2.0 * ray[j];
  double *a = nullptr, *b = nullptr;
  int s = user_vector(q, twice, &a);
  if (s == 0) s = user_vector(q, ray, &b);
  if (s == 0)
    for (int32_t j = 0; j < user_cols(q); ++j) a[j] -= b[j];
  zlvsys_free(q->env->allocator, &twice);
  zlvsys_free(q->env->allocator, &b);
  if (s != 0) {
    zlvsys_free(q->env->allocator, &a);
    return s;
  }
  *cache = a;
  return 0;
}

}  // namespace

int callback_getcandidateray(CallbackContext *q, double *ray, int32_t begin, int32_t end) {
  CandidateRecord *c = candidate(q);
  if (c == nullptr) return 1811;
  if (c->ray == nullptr) return 3026;
  int s = end >= begin ? callback_range_check(q, ray, begin, end) : 0;
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  if ((s = uncrushed_ray(q, c->ray, &c->uncrushed_ray)) != 0) return s;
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
  int s = callback_range_check(q, x, begin, end);
  // The invokers always give the node's point; a record without one has
  // nothing to uncrush.
  if (s == 0 && point == nullptr && *cache == nullptr) s = 1004;
  if (s != 0) return s;
  DetUncostedScope u(q->env);
  if ((s = uncrushed_copy(q, cache, point)) != 0) return s;
  copy_range(x, *cache, begin, end);
  if (objective != nullptr) {
    if (std::isnan(*obj_cache) && q->problem != nullptr)
      *obj_cache = preutil_objective_value(q->problem, *cache, nullptr);
    *objective = *obj_cache;
  }
  return 0;
}

namespace {

// Global bounds of the search problem in the user's space. Through the
// presolve levels they are uncrushed level by level and cached; a search
// in the user's space is read directly, scaled bounds divided by the
// column factors and infinite ones kept.
int global_bounds(CallbackContext *q, double *out, int32_t begin, int32_t end, bool lower) {
  if (q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN) return 1811;
  if (zlvparams_int_or(q->env, 1501, 0) >= 1) return 1811;  // Benders strategy
  if (q->problem != nullptr && q->problem->benders != nullptr) return 1811;
  int s = callback_range_check(q, out, begin, end);
  if (s != 0 || end < begin) return s;
  DetUncostedScope u(q->env);
  ZLVLP *p = search_of(q);
  if (below(q->problem, p) == nullptr) {
    if (!holds_user_columns(q, p)) return 1207;
    user_units_bounds(p, out, begin, end, lower);
    return 0;
  }
  double **cache = lower ? &q->global_lb : &q->global_ub;
  if (*cache == nullptr) {
    Allocator *a = q->env->allocator;
    ZLVLP *cur = p;
    const double *r = lower ? p->lpdata->lb : p->lpdata->ub;
    const double *sc = ouris_is_scaled(p) != 0 ? p->lpdata->act_colscale : nullptr;
    double *level = nullptr;
    for (ZLVLP *o = below(q->problem, cur); o != nullptr; cur = o, o = below(q->problem, o)) {
      const int32_t n = cols_of(o);
      auto *v = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
      s = v == nullptr ? 1001 : callback_uncrush_bounds_level(q->env, o, r, sc, lower ? 1 : 0, v);
      zlvsys_free(a, &level);
      level = v;
      if (s != 0) {
        zlvsys_free(a, &level);
        return s;
      }
      r = level;
      sc = nullptr;
    }
    if (!holds_user_columns(q, cur)) {
      zlvsys_free(a, &level);
      return 1207;
    }
    *cache = level;
  }
  copy_range(out, *cache, begin, end);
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
bool node_of(const CallbackContext *q, void **worker, void **node, void **search) {
  *worker = *node = *search = nullptr;
  if (q->record == nullptr) return false;
  if (q->context_id == ZLVCB_CTX_RELAXATION) {
    auto *r = static_cast<const RelaxationRecord *>(q->record);
    *worker = r->worker, *node = r->node, *search = r->search;
  } else if (q->context_id == ZLVCB_CTX_BRANCHING) {
    auto *r = static_cast<const BranchingRecord *>(q->record);
    *worker = r->worker, *node = r->node, *search = r->search;
  } else if (q->context_id == ZLVCB_CTX_CANDIDATE) {
    auto *r = static_cast<const CandidateRecord *>(q->record);
    if (r->kind != 111 || r->worker == nullptr || r->node == nullptr) return false;
    // The record names no search state: the invoker's, held by the context,
    // is the one of the worker that found the point.
    *worker = r->worker, *node = r->node, *search = q->search;
  } else {
    return false;
  }
  return true;
}

// The node's bounds by the legacy node-bound queries' rule (the node LP's
// bounds, integer columns rounded, within the node's cached or the global
// bounds), in the user's units; through one presolve level a removed
// column has its recorded value, or the bound of the problem the search
// was reduced from.
int local_bounds(CallbackContext *q, double *out, int32_t begin, int32_t end, bool lower) {
  void *worker = nullptr, *node = nullptr, *search = nullptr;
  if (!node_of(q, &worker, &node, &search)) return 1811;
  int s = callback_range_check(q, out, begin, end);
  if (s != 0 || end < begin) return s;
  ZLVLP *p = search_of(q);
  ZLVLP *o = below(q->problem, p);
  if (o != nullptr && below(q->problem, o) != nullptr) return 1811;  // two presolve levels
  ZLVLP *n = q->node_lp;
  if (n == nullptr || n->lpdata == nullptr) return 1004;
  // The node LP carries the search problem's columns (and maybe more).
  if (cols_of(n) < cols_of(p) || !holds_user_columns(q, o != nullptr ? o : p)) return 1207;
  auto *w = static_cast<MipWorkerContext *>(worker);
  // The search state of the worker whose node LP the point solves: on a
  // team the problem's own state is the master's, whose global bounds other
  // workers tighten before this worker's node LP takes them, so the node
  // point would lie off bounds built from it.
  auto *state = static_cast<MipSearchState *>(search);
  if (state == nullptr) state = p->mipdata != nullptr ? p->mipdata->search : nullptr;
  // No node key: the box node presolve cached for the node can be tighter
  // than the node LP the relaxation point solves, which would then lie off
  // its own node's bounds.
  const int64_t id = -1;
  return lower ? mipuctrl_getlocallb(q->env, o != nullptr, o != nullptr ? o : p, p, w, state, n, p->lpdata->ctype, id,
                                     begin, end, out)
               : mipuctrl_getlocalub(q->env, o != nullptr, o != nullptr ? o : p, p, w, state, n, p->lpdata->ctype, id,
                                     begin, end, out);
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
  // The invokers always give the node LP and, with it, the worker.
  ZLVLP *n = q->node_lp;
  if (n == nullptr || n->lpdata == nullptr) return 1004;
  DetUncostedScope u(q->env);
  if ((flags & 1) == 0) {
    // The node LP is solved again with the worker's node method; the
    // search's own point and objective stay as they are.
    if (worker == nullptr) return 1004;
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
