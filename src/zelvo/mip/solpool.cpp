/*
 * Stores the solutions a MIP search finds, refuses duplicates through a hash index, and keeps the
 * filters that steer what is stored. The main pool belongs to the owning problem, a run pool to a
 * search state, and worker pools are merged into a run pool. New vectors enter through
 * solpool_offer, which applies the gap, the filters and the replacement policy under the pool's
 * write lock. A run pool is seeded from the main pool and merged back later; the replaced and
 * carried counts move along, because the populate limit is tested against them as well as against
 * the stored solutions.
 */
#include "zelvo/mip/solpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// A gap of this size or more means no limit. It is also the starting value of a pool's best
// objective, so the first objective below it becomes the best.
constexpr double kNone = 1e75;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Reallocation that also starts from a null block.
void *grow(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}
DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

int32_t capacity_param(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLCAPACITY, 2100000000); }

void wrlock(ZLVENV *env, ZlvRwLock *l) { mip_rwlock_wrlock_timed(env, l); }
void rdlock(ZLVENV *env, ZlvRwLock *l) { mip_rwlock_rdlock_timed(env, l); }
void unlock(ZlvRwLock *l) { pthread_rwlock_unlock(&l->lock); }

ZLVLP *owner_of(ZLVLP *lp) { return lp != nullptr ? lp->owner : nullptr; }
// The owning problem's filter-set slot.
PoolFilterSet **filter_slot(ZLVLP *owner) { return reinterpret_cast<PoolFilterSet **>(&owner->pool_rec); }

int32_t cols_of(const ZLVLP *lp);

// Longest chain of presolve links followed; the links come from problem
// fields, so a longer one is taken as a broken link, not walked round.
constexpr int kMaxLinks = 64;

// The owning problem whose main pool a search on lp feeds: the first
// problem up lp's presolve links (lp included) that holds a main pool, else
// the top of the links. Run and worker pools hold vectors in its columns,
// and its filter set steers them and the populate phase.
ZLVLP *pool_home(ZLVLP *lp) {
  // If Q was presolved from P, the walk looks at Q's owner and then at P's. It returns the first
  // one with a main pool, or the last owner reached when none has one yet. The link limit also
  // ends the walk on a cycle.
  ZLVLP *h = lp;
  for (int k = 0; h != nullptr && k < kMaxLinks; ++k) {
    ZLVLP *o = owner_of(h);
    if (o != nullptr && o->solnpool != nullptr && o->solnpool->kind == 1) return o;
    ZLVLP *up = mipincum_next_link(h);
    if (up == nullptr) return o;
    h = up;
  }
  return owner_of(h);
}

// Null means that there is no home or that it has no filter set yet; callers take both as no
// filters and no populate phase.
PoolFilterSet *home_filters(ZLVLP *lp) {
  ZLVLP *o = pool_home(lp);
  return o != nullptr ? *filter_slot(o) : nullptr;
}

int32_t cols_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0; }
// Multiplying an objective by this makes smaller better: when maximising, 30 and 20 become -30 and
// -20, and -30 wins. A problem without data counts as minimising.
int32_t sense_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1 : 1;
}

// Each stored vector has ncols + 1 entries, the last being the objective in the problem's own
// sense. It has to be multiplied by the sense before two are compared as better or worse.
double obj_of(const SolutionPool *p, int32_t i) { return p->solutions[i][p->ncols]; }

// A populate phase runs the search.
bool populating(const PoolFilterSet *F) { return F != nullptr && (F->phase == 1 || F->phase == 2); }

// Pool gap from the current best: min(relative, absolute); 1e75 or more is
// no limit.
double pool_gap(ZLVENV *env, double best) {
  // With a relative gap of 0.1, an absolute gap of 5 and best -200, the relative part is 20 and
  // the result 5. An unlimited relative gap is not scaled: times a best smaller than 1 in size it
  // would fall below 1e75 and look like a limit.
  const double g = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLGAP, 1e75);
  const double a = zlvparams_dbl_or(env, ZLV_PARAM_SOLNPOOLAGAP, 1e75);
  const double rel = g < kNone ? g * std::fabs(best) : g;
  return std::min(rel, a);
}

// Whether the sense-adjusted objective W lies beyond the gap g from best.
// The limit best + g is raised by the rounding allowance the incumbent
// store's relaxed cutoff adds to the same gaps, so the pool keeps what the
// search keeps alive for it: an objective is the sum over a vector whose integer entries carry the
// LP's last-bit noise (1.0000000000000009 for 1), so equal integer points
// found by different node LPs differ in the last bits, and a zero gap must
// not purge or refuse the ones that came in a few units of rounding worse.
bool beyond_gap(double W, double best, double g) {
  if (g >= kNone) return false;
  return W > mipincum_gap_allowance(best + g);
}

// Column-type copy: 'S' and SOS members of type 'C' become 'Z'. Returns
// the count of non-continuous entries.
int32_t build_ctype(const ZLVLP *lp, char *out, int32_t n) {
  // Types C, S, B with column 0 in an SOS give Z, Z, B and a count of 3. Without a type array each
  // column starts as C. The count later sizes the mean, so it must agree with the types written to
  // out.
  const char *ct = lp->lpdata != nullptr ? lp->lpdata->ctype : nullptr;
  int32_t nnc = 0;
  for (int32_t j = 0; j < n; ++j) {
    char c = ct != nullptr ? ct[j] : 'C';
    if (c == 'S') c = 'Z';
    else if (c != 'B' && c != 'I' && c != 'N') c = 'C';
    out[j] = c;
    if (c != 'C') ++nnc;
  }
  const SosData *sos = lp->lpdata != nullptr ? lp->lpdata->sos : nullptr;
  if (sos != nullptr) {
    for (int64_t k = 0; k < sos->begins[sos->count]; ++k) {
      const int32_t j = sos->members[k];
      if (j >= 0 && j < n && out[j] == 'C') {
        out[j] = 'Z';
        ++nnc;
      }
    }
  }
  return nnc;
}

double filter_value(const PoolFilter *f, const double *x, double v) {
  // Kind 1 measures a weighted distance from the reference values: reference (1, 0, 1) against (1,
  // 1, 0) gives 2 without weights and 3 with weights (1, 1, 2).
  if (f->kind == 1) {
    double d = 0.0;
    for (int32_t k = 0; k < f->count; ++k)
      d += (f->weight != nullptr ? f->weight[k] : 1.0) * std::fabs(x[f->ind[k]] - f->refval[k]);
    return d;
  }
  // A range filter without entries restricts the objective itself, taken in the problem's own
  // sense.
  if (f->coef.count == 0) return v;
  double s = 0.0;
  for (int32_t k = 0; k < f->coef.count; ++k) s += f->coef.values[k] * x[f->coef.indices[k]];
  return s;
}

bool filter_fails(const PoolFilter *f, const double *x, double v) {
  // Without reference values there is no distance to test, so the filter lets the vector through.
  // The bounds are inclusive: with 2 and 4, a value of 2 passes and 1.5 fails.
  if (f->kind == 1 && f->refval == nullptr) return false;
  const double d = filter_value(f, x, v);
  return d < f->lower || d > f->upper;
}

// Distance of a vector from the mean for the least-diverse choice; draws
// from the environment's generator for non-binary columns.
double distance(ZLVENV *env, const SolutionPool *p, const double *y) {
  // The mean has entries for non-continuous columns only, so k advances separately from j. Binary
  // values (1, 0) against means (0.5, 0.25) give 0.25 + 0.0625 = 0.3125. The mean must exist, and
  // callers load the generator from p->rng_state before a series of calls and save it afterwards.
  double d = 0.0;
  int32_t k = 0;
  for (int32_t j = 0; j < p->ncols; ++j) {
    if (p->ctype[j] == 'C') continue;
    const double e = p->ctype[j] == 'B' ? y[j] - p->mean[k] : 0.25 * util_rand_uniform(env);
    d += e * e;
    ++k;
  }
  return d;
}

// Takes the stored solution y out of the mean over p->count solutions.
void downdate_mean(SolutionPool *p, const double *y) {
  // Must run while p->count still includes y, that is before the deletion. With 4 solutions, a
  // mean of 0.5 and y = 1 the entry becomes (4 * 0.5 - 1) / 3 = 1/3. Removing the last solution
  // sets 0 instead of dividing by zero.
  const int32_t c = p->count;
  int32_t k = 0;
  for (int32_t j = 0; j < p->ncols; ++j) {
    if (p->ctype[j] == 'C') continue;
    p->mean[k] = c < 2 ? 0.0 : (c * p->mean[k] - y[j]) / (c - 1);
    ++k;
  }
}

void recompute_mean(SolutionPool *p) {
  // A missing mean stays missing here; solpool_ensure_mean allocates it when a policy needs it. An
  // empty pool keeps the zeros, which avoids a division by zero.
  if (p->mean == nullptr) return;
  std::fill(p->mean, p->mean + p->nnc, 0.0);
  if (p->count < 1) return;
  for (int32_t i = 0; i < p->count; ++i) {
    int32_t k = 0;
    for (int32_t j = 0; j < p->ncols; ++j)
      if (p->ctype[j] != 'C') p->mean[k++] += p->solutions[i][j];
  }
  for (int32_t k = 0; k < p->nnc; ++k) p->mean[k] /= p->count;
}

}  // namespace

int64_t solpool_populate_limit(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_POPULATELIM, 20); }

// ---- Identity index -----------------------------------------------------------------

int32_t solpool_hash_solution(void *pool, const void *key, int32_t buckets) {
  const auto *p = static_cast<const SolutionPool *>(pool);
  // The key is the address of a vector pointer, not the vector itself. Continuous columns and the
  // objective do not enter the hash; solpool_same_solution judges the objective with a tolerance,
  // which a hash cannot express.
  const double *x = *static_cast<const double *const *>(key);
  uint32_t h = 0;
  for (int32_t j = 0; j < p->ncols; ++j) {
    if (p->ctype[j] == 'C') continue;
    // The shift by 0.4 keeps integers with rounding noise together: 0.9999999 and 1.0000001 become
    // 1.3999999 and 1.4000001, and both truncate to 1. Without it they would give 0 and 1 and the
    // duplicate would be missed.
    const double a = std::fabs(x[j] + 0.4);
    // The truncation is clamped: from 2^63 on (and for NaN) it would be
    // undefined.
    const int64_t t = a < 9.2233720368547758e18 ? int64_t(a) : INT64_MAX;
    h = h * 31u + uint32_t(uint64_t(t));
  }
  return int32_t(h % uint32_t(buckets));
}

int32_t solpool_same_solution(void *pool, const void *probe, const void *stored) {
  const auto *p = static_cast<const SolutionPool *>(pool);
  const double *x = *static_cast<const double *const *>(probe);
  const double *y = *static_cast<const double *const *>(stored);
  const double t = std::max(1e-10, p->epint);
  for (int32_t j = 0; j < p->ncols; ++j) {
    const char c = p->ctype[j];
    if (c == 'C') continue;
    if (c == 'Z') {
      if ((std::fabs(x[j]) <= t) != (std::fabs(y[j]) <= t)) return 0;
    } else if (std::fabs(x[j] - y[j]) > 2 * std::max((std::fabs(x[j]) + 1) * 1e-10, p->epint)) {
      return 0;
    }
  }
  // Equal integer parts may still go with different continuous parts, so the objectives have to
  // agree too, within the smaller of both gaps. For ox = 100, epgap 1e-4 and epagap 1e-6 the
  // limits are about 0.0101 and 0.000001, so objectives 0.5 apart make two solutions.
  const double ox = x[p->ncols], oy = y[p->ncols];
  return std::fabs(ox - oy) <= std::min((p->epgap + 1e-10) * (std::fabs(ox) + 1), p->epagap + 1e-10) ? 1 : 0;
}

// ---- Pool records ---------------------------------------------------------------------

void solpool_delete_range(ZLVENV *env, SolutionPool *p, PoolFilterSet *, int32_t begin, int32_t end, int) {
  if (p == nullptr) return;
  // The incumbent's place is position 0. The requested begin is remembered because the clipping
  // below changes a negative one; below 1 it means that position 0 goes, and the incumbent mark
  // with it.
  const int32_t asked = begin;
  // The range is clipped, not refused: in a pool of 5 a request for 3 to 9 deletes 3 and 4. For an
  // empty pool end becomes -1 and the function returns without touching the mark.
  end = std::min(end, p->count - 1);
  begin = std::max(begin, 0);
  if (end < begin || end < 0 || begin > p->count) return;
  Allocator *a = alloc_of(env);
  const int32_t len = end - begin + 1;
  for (int32_t i = begin; i <= end; ++i) {
    hash_delete(p->index, i);
    zlvsys_free(a, &p->solutions[i]);
  }
  // The remaining solutions close up in order: after deleting 1 and 2 of five, 3 moves to 1 and 4
  // to 2. The index is told of each move, or a later lookup would return an old position.
  for (int32_t i = end + 1; i < p->count; ++i) {
    p->solutions[i - len] = p->solutions[i];
    p->solutions[i] = nullptr;
    hash_move(a, p->index, i, i - len);
  }
  if (p->names != nullptr && nameset_count(p->names) > begin)
    nameset_delrange(a, p->names, begin, std::min(end, nameset_count(p->names) - 1));
  p->count -= len;
  if (asked < 1) p->has_incumbent = 0;
  detclock_charge(clock_of(env), uint64_t(p->count + len));
}

void solpool_delete_range_locked(ZLVENV *env, SolutionPool *p, PoolFilterSet *f, int32_t begin, int32_t end,
                                 int flag) {
  if (p == nullptr) return;
  wrlock(env, p->lock);
  solpool_delete_range(env, p, f, begin, end, flag);
  // The diversity mean no longer matches the stored solutions; it is
  // rebuilt when next needed.
  zlvsys_free(alloc_of(env), &p->mean);
  unlock(p->lock);
}

int solpool_ensure_mean(ZLVENV *env, SolutionPool *p) {
  // An existing mean is taken as current, so code that deletes solutions has to adjust, rebuild or
  // free it. At least one entry is allocated, so that null keeps meaning not built, even with no
  // integer columns.
  if (p->mean != nullptr) return 0;
  p->mean = static_cast<double *>(zlvsys_malloc(alloc_of(env), size_t(std::max(p->nnc, 1)) * sizeof(double)));
  if (p->mean == nullptr) return 1001;
  recompute_mean(p);
  detclock_charge(clock_of(env), uint64_t(p->count) * uint64_t(p->ncols));
  return 0;
}

int32_t solpool_least_diverse(ZLVENV *env, SolutionPool *p, const double *x, int as_incumbent) {
  const int32_t n = p->count;
  // With at most one stored solution no distance is computed: an incumbent takes position 0 as its
  // victim, and any other vector is turned away. The result -1 stands for x itself.
  if (n <= 1) return as_incumbent ? 0 : -1;
  util_rand_set_seed(env, p->rng_state);
  double best = kNone;
  int32_t choice = 0;
  // An ordinary vector competes with the stored ones for being closest to the mean. An incumbent
  // has to enter, so only stored solutions can be chosen then.
  if (!as_incumbent) {
    best = distance(env, p, x);
    choice = -1;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    const double d = distance(env, p, p->solutions[i]);
    // The loop runs downwards and accepts ties, so the lowest position wins a tie, and a stored
    // solution goes rather than an x at the same distance.
    if (d <= best) {
      best = d;
      choice = i;
    }
  }
  util_rand_get_seed(env, &p->rng_state);
  detclock_charge(clock_of(env), uint64_t(n) * uint64_t(p->ncols));
  return choice;
}

// Surplus solutions are deleted before the array shrinks, so that no vector is lost beyond the new
// end. Callers hold the pool's write lock. A size of -1 or the present size asks for nothing.
int solpool_resize(ZLVENV *env, SolutionPool *p, PoolFilterSet *f, int32_t n, int exact) {
  if (n == p->slots || n == -1) return 0;
  if (n < 0) return 1003;
  Allocator *a = alloc_of(env);
  if (n < p->count) {
    // Policy 0 cuts from the end: 10 solutions and n = 7 delete positions 7 to 9 and add 3 to
    // replaced. An incumbent at position 0 survives unless n is 0.
    if (p->replace == 0) {
      const int32_t k = p->count - n;
      solpool_delete_range(env, p, f, n, p->count - 1, 0);
      p->replaced += k;
      if (p->mean != nullptr) recompute_mean(p);
    } else {
      if (p->replace == 2 && solpool_ensure_mean(env, p) != 0) return 1001;
      const int32_t c = p->count;
      double *keys = static_cast<double *>(zlvsys_malloc(a, size_t(c) * sizeof(double)));
      int32_t *pos = static_cast<int32_t *>(zlvsys_malloc(a, size_t(c) * sizeof(int32_t)));
      char *mark = static_cast<char *>(zlvsys_calloc(a, size_t(c), 1));
      if (keys == nullptr || pos == nullptr || mark == nullptr) {
        zlvsys_free(a, &keys);
        zlvsys_free(a, &pos);
        zlvsys_free(a, &mark);
        return 1001;
      }
      if (p->replace == 2) util_rand_set_seed(env, p->rng_state);
      for (int32_t i = 0; i < c; ++i) {
        // Small keys are kept. Policy 1 sorts the best objective first; the other branch negates
        // the distance, so the solutions farthest from the mean come first.
        keys[i] = p->replace == 1 ? p->objsen * obj_of(p, i) : -distance(env, p, p->solutions[i]);
        pos[i] = i;
      }
      if (p->replace == 2) util_rand_get_seed(env, &p->rng_state);
      sort_dbl_int_asc(c, keys, pos, clock_of(env));
      // The ranks from n on are given up. Keys (5, 1, 3) sort to positions (1, 2, 0), so n = 2
      // marks position 0.
      for (int32_t r = n; r < c; ++r) mark[pos[r]] = 1;
      // Going down keeps the remaining marks valid, because a deletion moves only the solutions
      // behind it.
      for (int32_t i = c - 1; i >= 0; --i) {
        if (!mark[i]) continue;
        solpool_delete_range(env, p, f, i, i, 0);
        ++p->replaced;
      }
      zlvsys_free(a, &keys);
      zlvsys_free(a, &pos);
      zlvsys_free(a, &mark);
      if (p->mean != nullptr) recompute_mean(p);
    }
  }
  // Unless an exact size is wanted, the slots stay close to the use: a request for 2100000000 with
  // 700 solutions is cut to max(1000, 1400) = 1400.
  if (!exact) n = std::min(n, std::max(1000, 2 * p->count));
  if (n == p->slots) return 0;
  auto **s = static_cast<double **>(grow(a, p->solutions, size_t(std::max(n, 1)) * sizeof(double *)));
  if (s == nullptr) return 1001;
  p->solutions = s;
  for (int32_t i = p->slots; i < n; ++i) s[i] = nullptr;
  p->slots = n;
  if (n > 0 && hash_reserve(a, p->index, n - 1) != 0) return 1001;
  hash_truncate(p->index, 0);
  for (int32_t i = p->count - 1; i >= 0; --i)
    if (hash_insert(a, p->index, p->solutions[i], i) != 0) return 1001;
  if (p->names != nullptr && nameset_reserve(a, p->names, n, 10 * int64_t(n)) != 0) return 1001;
  detclock_charge(clock_of(env), uint64_t(p->count) + uint64_t(n));
  return 0;
}

namespace {

// x in lp's columns carried up lp's presolve links into those of home, a
// problem on that chain: a new vector of home's column count in *out.
int carry_up(ZLVENV *env, ZLVLP *lp, ZLVLP *home, const double *x, double **out) {
  *out = nullptr;
  // Collects the problems above lp, nearest first, in the order preadv_uncrushx_chain receives
  // them: with lp presolved from P and P from home, these are P and home. A chain that breaks off
  // before home gives 1207.
  ZLVLP *levels[kMaxLinks];
  int32_t count = 0;
  ZLVLP *at = lp;
  while (at != home && count < kMaxLinks) {
    ZLVLP *up = mipincum_next_link(at);
    if (up == nullptr) break;
    levels[count++] = up;
    at = up;
  }
  if (at != home) return 1207;
  if (count == 0) return 0;
  int32_t len = 0;
  return preadv_uncrushx_chain(env, levels, count, x, out, &len);
}

}  // namespace

// Tests for a duplicate first, then updates the best and applies the gap and filters, and only
// then makes room. A refused vector therefore does not take a stored one's slot. Status 0 also
// covers duplicates, refusals and an unusable pool; the outcome tells them apart.
int solpool_offer(ZLVENV *env, ZLVLP *lp, SolutionPool *p, const double *x, int from_search, int as_incumbent,
                  double v, int *outcome) {
  if (outcome != nullptr) *outcome = 0;
  const int32_t capacity = capacity_param(env);
  if (capacity < 1 || p == nullptr || p->slots < 1) {
    if (outcome != nullptr) *outcome = SOLPOOL_UNUSABLE;
    return 0;
  }
  int st = 0;
  // Called for its status alone: a problem without an owner ends here with 1009. The filters that
  // are applied come from home_filters below.
  solpool_get_filters(lp, &st);
  if (st != 0) return st;
  // The filters are written over the columns of the model the pool's
  // vectors stand for.
  PoolFilterSet *F = home_filters(lp);
  Allocator *a = alloc_of(env);
  double *carried = nullptr;
  if (from_search) {
    // A search vector of a presolved problem is carried up its presolve
    // links into the model's columns; a vector of another width than the
    // pool's is refused.
    ZLVLP *const home = pool_home(lp);
    if (home != nullptr && home != owner_of(lp)) {
      st = carry_up(env, lp, home, x, &carried);
      if (st == 0 && cols_of(home) != p->ncols) st = 1207;
      if (st != 0) {
        zlvsys_free(a, &carried);
        if (outcome != nullptr) *outcome = SOLPOOL_FAILED;
        return st;
      }
      x = carried;
    } else if (cols_of(lp) != p->ncols) {
      return 1207;
    }
    // A search reports objectives in the minimising sense, so a maximised -30 is stored as 30.
    // Transfers between pools pass from_search 0, since stored objectives are already in the
    // problem's own sense.
    v *= sense_of(lp);
  }
  wrlock(env, p->lock);
  const int32_t start_count = p->count;
  const int32_t n = p->ncols;
  auto *vec = static_cast<double *>(zlvsys_malloc(a, size_t(n + 1) * sizeof(double)));
  if (vec == nullptr) {
    unlock(p->lock);
    zlvsys_free(a, &carried);
    if (outcome != nullptr) *outcome = SOLPOOL_FAILED;
    return 1001;
  }
  // x may point to carried, so the copy has to come before carried is freed.
  std::memcpy(vec, x, size_t(n) * sizeof(double));
  zlvsys_free(a, &carried);
  vec[n] = v;
  int result = SOLPOOL_INSERTED;
  DetClock *clock = clock_of(env);
  detclock_charge(clock, uint64_t(n));
  // From here on each return goes through finish, which reports the outcome and releases the write
  // lock; a plain return would leave the pool locked.
  auto finish = [&](int out, int status) {
    if (outcome != nullptr) *outcome = out;
    unlock(p->lock);
    return status;
  };
  const int32_t dup = hash_find(p->index, vec);
  if (dup >= 0) {
    // An ordinary duplicate is dropped. An incumbent instead removes its twin, because it has to
    // stand at position 0 wherever the twin was.
    if (!as_incumbent) {
      zlvsys_free(a, &vec);
      return finish(SOLPOOL_DUPLICATE, 0);
    }
    // The twin leaves the mean too: the upkeep after the insertion adds
    // the new solution to a mean over the others.
    if (p->replace == 2 && p->mean != nullptr) downdate_mean(p, p->solutions[dup]);
    solpool_delete_range(env, p, F, dup, dup, 0);
  } else if (as_incumbent && p->kind == 1 && p->count > 0 && populating(F) &&
             int64_t(p->count) + p->replaced >= solpool_populate_limit(env)) {
    // The run's incumbent enters a main pool that populate filled to its
    // limit: the solution merged last gives way. The run pool it came from
    // still holds it and hands it on to the next call (see the merge). The
    // mean is rebuilt when next needed.
    zlvsys_free(a, &p->mean);
    solpool_delete_range(env, p, F, p->count - 1, p->count - 1, 0);
  }
  const double W = sense_of(lp) * v;
  // A better best moves the gap limit, so the stored solutions are tested again: with a gap of 5,
  // a best that falls from 100 to 90 sets the limit near 95 and removes a solution at 97. best is
  // updated before the refusal test below, so a new best is measured against itself.
  if (p->best > W) {
    p->best = W;
    const double g = pool_gap(env, p->best);
    if (g < kNone) {
      for (int32_t i = p->count - 1; i >= 0; --i)
        if (beyond_gap(sense_of(lp) * obj_of(p, i), p->best, g)) solpool_delete_range(env, p, F, i, i, 0);
    }
  }
  // Run and worker pools refuse by gap and filters; the main pool does not, and an incumbent is
  // exempt in all kinds. Duplicates were handled above and do not count as rejected.
  if ((p->kind == 0 || p->kind == 2) && !as_incumbent) {
    const double g = pool_gap(env, p->best);
    bool reject = beyond_gap(W, p->best, g);
    for (int32_t k = 0; !reject && F != nullptr && k < F->count; ++k) reject = filter_fails(F->filters[k], vec, v);
    if (reject) {
      ++p->rejected;
      zlvsys_free(a, &vec);
      return finish(SOLPOOL_REJECTED, 0);
    }
  }
  if (p->count >= p->slots) {
    if (p->slots >= capacity) {
      // Full, also when the capacity was lowered below the slots in use:
      // one solution goes by the policy, never a write beyond the slots.
      if (p->replace == 2 && solpool_ensure_mean(env, p) != 0) {
        zlvsys_free(a, &vec);
        return finish(SOLPOOL_FAILED, 1001);
      }
      // Position 0 is the choice under policy 0, so there the first stored solution makes way.
      int32_t go = 0;
      if (p->replace == 1) {
        // Policy 1 gives up the worst objective, with the new vector taking part as -1. When
        // minimising with 5 and 9 stored, a new 10 is discarded, while a new 7 removes the 9. On a
        // tie the stored solution at the highest position goes. For an incumbent the search starts
        // from position 0, so -1 cannot come out.
        const double K = p->objsen == 1 ? 1.0 : -1.0;
        double M = as_incumbent ? K * obj_of(p, 0) : K * v;
        go = as_incumbent ? 0 : -1;
        for (int32_t i = 0; i < p->count; ++i) {
          if (K * obj_of(p, i) >= M) {
            M = K * obj_of(p, i);
            go = i;
          }
        }
      } else if (p->replace == 2) {
        go = solpool_least_diverse(env, p, vec, as_incumbent);
      }
      // Turning the new vector away counts as a replacement too, so it still counts toward the
      // populate limit.
      if (go < 0) {
        ++p->replaced;
        zlvsys_free(a, &vec);
        return finish(SOLPOOL_DISCARDED, 0);
      }
      // The mean needs the old count and the vector's values, and the deletion takes both away, so
      // this order matters.
      if (p->replace == 2 && p->mean != nullptr) downdate_mean(p, p->solutions[go]);
      solpool_delete_range(env, p, F, go, go, 0);
      ++p->replaced;
    } else {
      // Doubling keeps reallocations rare. The product is formed in 64 bits, as twice a large slot
      // count would not fit in 32, and is then cut to the capacity.
      const int s = solpool_resize(env, p, F, std::min<int64_t>(capacity, 2 * int64_t(p->slots)), 0);
      if (s != 0) {
        zlvsys_free(a, &vec);
        return finish(SOLPOOL_FAILED, s);
      }
    }
  }
  int status = 0;
  // Ordinary solutions are appended. An incumbent takes position 0 and the solution there moves to
  // the end: A, B, C and incumbent X give X, B, C, A.
  if (!as_incumbent || p->count == 0) {
    const int32_t at = p->count;
    status = hash_insert(a, p->index, vec, at);
    if (status == 0 && p->names != nullptr) {
      status = nameset_add(a, p->names, 1, nullptr);
      // The index entry made just before is taken back, since the vector it refers to is freed
      // below.
      if (status != 0) hash_delete(p->index, at);
    }
    if (status != 0) {
      zlvsys_free(a, &vec);
      return finish(SOLPOOL_FAILED, status);
    }
    p->solutions[at] = vec;
    ++p->count;
  } else {
    double *old = p->solutions[0];
    // Position 0 leaves the index before the new vector enters under the same number. If that
    // insertion fails, the old vector is entered again and the order stays as it was.
    hash_delete(p->index, 0);
    if ((status = hash_insert(a, p->index, vec, 0)) != 0) {
      hash_insert(a, p->index, old, 0);
      zlvsys_free(a, &vec);
      return finish(SOLPOOL_FAILED, status);
    }
    p->solutions[0] = vec;
    if (hash_insert(a, p->index, old, p->count) != 0) {
      // The former occupant cannot be indexed at its new place: dropped.
      zlvsys_free(a, &old);
      if (p->names != nullptr && nameset_count(p->names) > 0) nameset_delete(a, p->names, 0);
      if (p->names != nullptr) nameset_add(a, p->names, 1, nullptr);
    } else {
      p->solutions[p->count] = old;
      ++p->count;
      if (p->names != nullptr) {
        // The new default name is made at the end and then swapped to position 0, so that the
        // displaced solution keeps its name at its new place.
        status = nameset_add(a, p->names, 1, nullptr);
        if (status == 0) status = nameset_swap(a, p->names, 0, p->count - 1);
      }
    }
  }
  if (as_incumbent) p->has_incumbent = 1;
  if (p->replace == 2 && p->mean != nullptr) {
    if (p->count < start_count) {
      recompute_mean(p);
    } else if (p->count < 1) {
      std::fill(p->mean, p->mean + p->nnc, 0.0);
    } else {
      const int32_t c = p->count;
      int32_t k = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (p->ctype[j] == 'C') continue;
        // p->count already includes the new vector here. With c = 4, an old mean of 0.5 and a new
        // value of 1 the entry becomes (3 * 0.5 + 1) / 4 = 0.625.
        p->mean[k] = ((c - 1) * p->mean[k] + vec[j]) / c;
        ++k;
      }
    }
  }
  return finish(result, status);
}

int solpool_offer_solution(ZLVENV *env, ZLVLP *lp, SolutionPool *pool, const double *x, int from_search,
                           int *outcome, double objective) {
  return solpool_offer(env, lp, pool, x, from_search, 0, objective, outcome);
}

void solpool_clear(ZLVENV *env, SolutionPool *p, PoolFilterSet *f, int flag) {
  if (p == nullptr || f == nullptr) return;
  zlvsys_free(alloc_of(env), &p->mean);
  wrlock(env, p->lock);
  solpool_delete_range(env, p, f, 0, p->count - 1, flag);
  // The deletion returns early for an empty pool and leaves the mark as it is, so it is cleared
  // here as well.
  p->has_incumbent = 0;
  if (p->names != nullptr) nameset_clear(p->names);
  unlock(p->lock);
}

void solpool_drop_incumbent_copy(ZLVENV *env, SolutionPool *p, PoolFilterSet *f) {
  if (p == nullptr || f == nullptr) return;
  wrlock(env, p->lock);
  // While the mark is set, position 0 holds the incumbent's copy. Deleting from 0 also clears the
  // mark, so a second call does not remove another solution.
  if (p->has_incumbent && p->count > 0) solpool_delete_range(env, p, f, 0, 0, 0);
  unlock(p->lock);
}

void solpool_reset_counters(SolutionPool *p) {
  if (p == nullptr) return;
  p->replaced = p->rejected = p->carried = p->optimality_proven = p->reserved = 0;
}

int solpool_reset(ZLVENV *env, ZLVLP *lp, int keep) {
  if (lp == nullptr) return 1009;
  if (keep != 0 && keep != 1) return 1003;
  SolutionPool *p = solpool_get_run_pool(lp, nullptr, 1);
  // Having no run pool is not an error. With keep 1 the solutions and counters stay and only
  // run_active is cleared.
  if (p == nullptr) return 0;
  if (keep == 0) {
    zlvsys_free(alloc_of(env), &p->mean);
    wrlock(env, p->lock);
    solpool_delete_range(env, p, nullptr, 0, p->count - 1, 0);
    p->has_incumbent = 0;
    if (p->names != nullptr) nameset_clear(p->names);
    solpool_reset_counters(p);
    unlock(p->lock);
  }
  p->run_active = 0;
  return 0;
}

void solpool_lower_found_count(ZLVLP *lp, int32_t n) {
  SolutionPool *p = solpool_get_run_pool(lp, nullptr, 1);
  // carried counts solutions that are held elsewhere but still use up the populate limit, so
  // lowering it by n leaves room for n more.
  if (p != nullptr && n > 0) p->carried -= n;
}

int solpool_get_solution(ZLVENV *env, SolutionPool *p, int32_t i, double *x, double *objective) {
  if (p == nullptr) return 3024;
  // One read lock covers both the range test and the copy, so that no deletion can come between
  // them. x needs room for ncols values; the objective comes back separately.
  rdlock(env, p->lock);
  int s = 0;
  if (i < 0 || i >= p->count) {
    s = 1217;
  } else {
    if (x != nullptr) std::memcpy(x, p->solutions[i], size_t(p->ncols) * sizeof(double));
    if (objective != nullptr) *objective = obj_of(p, i);
  }
  unlock(p->lock);
  return s;
}

int solpool_sorted_by_objective(ZLVENV *env, SolutionPool *p, int32_t n, int32_t *out) {
  if (n <= 0) return 0;
  // The output is defined on each path, also on 1001: with 2 solutions and n = 4 the last two
  // entries stay -1. No lock is taken here; solpool_history_indices holds the read lock around the
  // call.
  std::fill(out, out + n, -1);
  if (p == nullptr || p->count == 0) return 0;
  const int32_t c = p->count;
  Allocator *a = alloc_of(env);
  double *keys = static_cast<double *>(zlvsys_malloc(a, size_t(c) * sizeof(double)));
  int32_t *pos = static_cast<int32_t *>(zlvsys_malloc(a, size_t(c) * sizeof(int32_t)));
  if (keys == nullptr || pos == nullptr) {
    zlvsys_free(a, &keys);
    zlvsys_free(a, &pos);
    return 1001;
  }
  // The sort is ascending in the sense-adjusted objective, best first: maximised values 10, 30, 20
  // become -10, -30, -20 and give positions 1, 2, 0.
  for (int32_t i = 0; i < c; ++i) {
    keys[i] = p->objsen * obj_of(p, i);
    pos[i] = i;
  }
  sort_dbl_int_asc(c, keys, pos, clock_of(env));
  std::copy(pos, pos + std::min(c, n), out);
  zlvsys_free(a, &keys);
  zlvsys_free(a, &pos);
  return 0;
}

int solpool_history_indices(ZLVENV *env, SolutionPool *p, int32_t n, int32_t *out) {
  if (n <= 0) return 0;
  if (out == nullptr) return 1004;
  if (p == nullptr) {
    std::fill(out, out + n, -1);
    return 0;
  }
  rdlock(env, p->lock);
  const int s = solpool_sorted_by_objective(env, p, n, out);
  unlock(p->lock);
  return s;
}

int32_t solpool_store_count(const SolutionPool *p) { return p != nullptr ? p->count : 0; }
int32_t solpool_num_replaced(const SolutionPool *p) { return p != nullptr ? p->replaced : 0; }
int32_t solpool_base_count(const SolutionPool *p) { return p != nullptr ? p->carried : 0; }

// ---- Life cycle -----------------------------------------------------------------------

void solpool_free(ZLVENV *env, SolutionPool **pool) {
  if (pool == nullptr || *pool == nullptr || capacity_param(env) == -1) return;
  Allocator *a = alloc_of(env);
  SolutionPool *p = *pool;
  if (p->lock != nullptr) zlvlock_rw_destroy(p->lock);
  hash_free(a, &p->index);
  for (int32_t i = 0; i < p->count; ++i) zlvsys_free(a, &p->solutions[i]);
  zlvsys_free(a, &p->mean);
  zlvsys_free(a, &p->scratch_x);
  zlvsys_free(a, &p->scratch_i);
  zlvsys_free(a, &p->solutions);
  zlvsys_free(a, &p->ctype);
  nameset_free(a, &p->names);
  zlvsys_free(a, pool);
}

namespace {

// Creates a pool of the given kind; its column types come from the
// problem (kind 1) or from the main pool (kinds 0, 2). A run or worker pool
// of a search on a presolved problem takes those of the model it was
// presolved from, whose columns its vectors are in.
int create_pool(ZLVENV *env, ZLVLP *lp, int kind, SolutionPool **out) {
  *out = nullptr;
  ZLVLP *owner = kind == 1 ? owner_of(lp) : pool_home(lp);
  if (owner == nullptr) return 1009;
  SolutionPool *main_pool = owner->solnpool;
  // Run and worker pools take their column types from the main pool; made
  // before it exists (the search's set-up comes first), from the problem.
  const bool from_problem = kind == 1 || main_pool == nullptr;
  Allocator *a = alloc_of(env);
  // Zeroed memory leaves the pointers null, which lets solpool_free take down a half-built pool
  // when a later allocation fails. A failed lock is handled apart, as there is no lock to destroy
  // yet.
  auto *p = static_cast<SolutionPool *>(zlvsys_calloc(a, 1, sizeof(SolutionPool)));
  if (p == nullptr) return 1001;
  mipload_register_slot();
  if (zlvlock_rw_init(env, &p->lock_store) != 0) {
    zlvsys_free(a, &p);
    return 1001;
  }
  // The pointer leads into the record itself, so a pool must not be copied or moved to another
  // address.
  p->lock = &p->lock_store;
  p->kind = kind;
  p->ncols = from_problem ? cols_of(owner) : main_pool->ncols;
  p->objsen = sense_of(owner);
  p->epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  p->epgap = zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4);
  p->epagap = zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6);
  p->replace = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLREPLACE, 0);
  // At most 1000 slots at the start; solpool_offer doubles them up to the capacity when they run
  // out. A capacity of 50 gives 50 at once.
  p->slots = std::min(capacity_param(env), 1000);
  p->best = kNone;
  int st = 0;
  const size_t n = size_t(std::max(p->ncols, 1));
  p->solutions = static_cast<double **>(zlvsys_calloc(a, size_t(std::max(p->slots, 1)), sizeof(double *)));
  p->scratch_x = static_cast<double *>(zlvsys_malloc(a, n * sizeof(double)));
  p->scratch_i = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  p->ctype = static_cast<char *>(zlvsys_malloc(a, n));
  if (p->solutions == nullptr || p->scratch_x == nullptr || p->scratch_i == nullptr || p->ctype == nullptr) st = 1001;
  if (st == 0) {
    if (from_problem) {
      p->nnc = build_ctype(owner, p->ctype, p->ncols);
    } else {
      std::memcpy(p->ctype, main_pool->ctype, size_t(p->ncols));
      p->nnc = main_pool->nnc;
    }
    p->index = hash_create(a, p, solpool_hash_solution, solpool_same_solution, p->slots, 0, &st);
  }
  // Names exist only in a main pool. Run and worker pools keep a null name set, so each step on
  // names has to test for it.
  if (st == 0 && kind == 1) p->names = nameset_create(a, p->slots, 10 * int64_t(p->slots), 'p', 1, &st);
  if (st != 0) {
    solpool_free(env, &p);
    return st;
  }
  *out = p;
  return 0;
}

}  // namespace

int solpool_new(SolutionPool **out, ZLVENV *env, ZLVLP *lp, int kind) {
  *out = nullptr;
  // A pool that is switched off gives success and a null pool, so callers have to test the pointer
  // as well as the status.
  if (capacity_param(env) < 1) return 0;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  if (kind == 1) {
    if (owner->solnpool != nullptr) {
      *out = owner->solnpool;
      return 0;
    }
    const int st = create_pool(env, lp, 1, &owner->solnpool);
    *out = owner->solnpool;
    return st;
  }
  if (kind == 0) {
    MipSearchState *ss = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    PoolFilterSet *f = home_filters(lp);
    // A search's present run pool is handed out again, except at stage 2 of the home filter set,
    // where a new pool is made.
    if (ss != nullptr && ss->pool != nullptr && !(f != nullptr && f->stage == 2)) {
      *out = static_cast<SolutionPool *>(ss->pool);
      return 0;
    }
  }
  return create_pool(env, lp, kind, out);
}

int solpool_ensure(SolutionPool **out, ZLVENV *env, ZLVLP *lp, int kind) {
  *out = nullptr;
  if (capacity_param(env) < 1) return 0;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  PoolFilterSet *f = *filter_slot(owner);
  int st = 0;
  if (f == nullptr) {
    st = solpool_filters_create(&f, env, lp, 1);
  } else if (f->ctype == nullptr) {
    // The set may have been made without types, as the functions that add filters do it, so they
    // are filled in here before the pool is made.
    f->ctype = static_cast<char *>(zlvsys_malloc(alloc_of(env), size_t(std::max(f->ncols, 1))));
    if (f->ctype == nullptr) st = 1001;
    else build_ctype(owner, f->ctype, f->ncols);
  }
  if (st != 0) return st;
  return solpool_new(out, env, lp, kind);
}

int solpool_clone_for_worker(ZLVENV *env, ZLVLP *lp, SolutionPool **out, SolutionPool *parent) {
  if (capacity_param(env) < 1) return 0;
  SolutionPool *p = nullptr;
  const int st = create_pool(env, lp, 2, &p);
  if (st != 0) {
    *out = nullptr;
    return st;
  }
  // The worker begins with the parent's whole tally: 2 carried, 5 stored and 1 replaced give 8.
  // What other workers add later becomes visible to it only through solpool_merge_worker_pool.
  p->carried = parent != nullptr ? parent->carried + parent->count + parent->replaced : 0;
  *out = p;
  return 0;
}

int solpool_apply_params(SolutionPool *p, PoolFilterSet *f, ZLVENV *env) {
  const int32_t capacity = capacity_param(env);
  if (capacity == -1 || p == nullptr) return 0;
  // The policy is read before the resize, since a lowered capacity deletes solutions by it.
  p->replace = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLREPLACE, 0);
  p->epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  p->epgap = zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4);
  p->epagap = zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6);
  if (f != nullptr) f->epint = p->epint;
  wrlock(env, p->lock);
  const int st = solpool_resize(env, p, f, capacity, 0);
  // The random draws of the least-diverse policy start again from the same state.
  if (st == 0) p->rng_state = p->rng_aux = 0;
  unlock(p->lock);
  return st;
}

void solpool_note_problem_change(ZLVENV *env, ZLVLP *lp, int32_t level) {
  if (lp == nullptr || capacity_param(env) == -1 || lp->owner != lp || lp->solnpool == nullptr) return;
  SolutionPool *p = lp->solnpool;
  // Outside a run the level only rises until a 0 resets it: after 2, a 1 changes nothing. During a
  // run a rise is ignored and only the reset takes effect.
  if (p->run_active == 0) {
    if (level > p->change_level) {
      p->change_level = level;
      // The proof was made for the problem before the change, so it no longer holds.
      if (level > 0) p->optimality_proven = 0;
    } else if (level == 0) {
      p->change_level = 0;
    }
  } else if (level == 0) {
    p->change_level = 0;
  }
}

int32_t solpool_change_level(ZLVLP *lp) {
  ZLVLP *o = owner_of(lp);
  return o != nullptr && o->solnpool != nullptr ? o->solnpool->change_level : 0;
}

int solpool_refresh_ctypes(ZLVENV *env, ZLVLP *lp, int *refreshed) {
  if (refreshed != nullptr) *refreshed = 0;
  if (capacity_param(env) < 1) return 0;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  SolutionPool *p = owner->solnpool;
  PoolFilterSet *f = *filter_slot(owner);
  if (p == nullptr || f == nullptr) return 0;
  Allocator *a = alloc_of(env);
  const int32_t n = cols_of(owner);
  // Both type arrays are allocated before anything is changed, so that a failure here leaves the
  // pool and the filter set as they were.
  char *pc = static_cast<char *>(zlvsys_malloc(a, size_t(std::max(n, 1))));
  char *fc = static_cast<char *>(zlvsys_malloc(a, size_t(std::max(n, 1))));
  if (pc == nullptr || fc == nullptr) {
    zlvsys_free(a, &pc);
    zlvsys_free(a, &fc);
    return 1001;
  }
  p->objsen = f->objsen = sense_of(owner);
  p->ncols = f->ncols = n;
  // Freed, not recomputed, because its length follows the old count of non-continuous columns.
  zlvsys_free(a, &p->mean);
  p->nnc = build_ctype(owner, pc, n);
  std::memcpy(fc, pc, size_t(n));
  zlvsys_free(a, &p->ctype);
  zlvsys_free(a, &f->ctype);
  p->ctype = pc;
  f->ctype = fc;
  // The work arrays follow the column count.
  double *sx = static_cast<double *>(zlvsys_realloc(a, p->scratch_x, size_t(std::max(n, 1)) * sizeof(double)));
  // Each successful result is stored before the failure test below, since the reallocation may
  // have moved the block and the old pointer would then be stale.
  if (sx != nullptr) p->scratch_x = sx;
  int32_t *si = static_cast<int32_t *>(zlvsys_realloc(a, p->scratch_i, size_t(std::max(n, 1)) * sizeof(int32_t)));
  if (si != nullptr) p->scratch_i = si;
  if (sx == nullptr || si == nullptr) return 1001;
  if (refreshed != nullptr) *refreshed = 1;
  return 0;
}

namespace {

// Empties a source pool after a transfer: mean freed, solutions deleted
// under its lock, incumbent mark and names cleared.
void empty_pool(ZLVENV *env, SolutionPool *p, PoolFilterSet *f) {
  zlvsys_free(alloc_of(env), &p->mean);
  wrlock(env, p->lock);
  solpool_delete_range(env, p, f, 0, p->count - 1, 0);
  p->has_incumbent = 0;
  if (p->names != nullptr) nameset_clear(p->names);
  unlock(p->lock);
}

// Offers every solution of src to dst in position order (not from search,
// not as incumbent); the first failing status. Pools of different widths
// hold vectors of different column spaces: 1207 instead of reading past
// the shorter ones.
int transfer(ZLVENV *env, ZLVLP *lp, SolutionPool *dst, SolutionPool *src) {
  // src must not be null, as its count is read here. An empty src gives the range 0 to -1, which
  // offers nothing.
  return solpool_offer_range(env, lp, dst, src, 0, src->count - 1);
}

}  // namespace

int solpool_offer_range(ZLVENV *env, ZLVLP *lp, SolutionPool *dst, const SolutionPool *src, int32_t begin,
                        int32_t end) {
  if (src == nullptr || dst == nullptr) return 0;
  begin = std::max<int32_t>(begin, 0);
  end = std::min<int32_t>(end, src->count - 1);
  if (begin > end) return 0;
  if (src->ncols != dst->ncols) return 1207;
  // A duplicate or a refused vector gives status 0 and the loop goes on. Only an error ends it,
  // and the vectors offered before stay in dst. dst is locked anew for each vector; src is not
  // locked here.
  for (int32_t i = begin; i <= end; ++i) {
    const int st = solpool_offer(env, lp, dst, src->solutions[i], 0, 0, obj_of(src, i), nullptr);
    if (st != 0) return st;
  }
  return 0;
}

namespace {

// Offers the incumbent of lp's search to pool, copied out under the
// store's read lock, as a vector of the search.
int offer_search_incumbent(ZLVENV *env, ZLVLP *lp, SolutionPool *pool, int as_incumbent) {
  MipSearchState *ss = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (ss == nullptr || ss->incumbent == nullptr || capacity_param(env) < 1 || pool == nullptr) return 0;
  MipIncumbentStore *s = ss->incumbent;
  // The incumbent is copied under the store's lock and offered after the release, so the store's
  // lock and the pool's lock are not held together.
  mipincum_lock_read(env, s);
  const MipSolution &inc = s->record->solution;
  double *x = nullptr;
  const double v = inc.objective;
  const bool has = inc.filled && inc.x != nullptr;
  const int cs = has ? mipincum_copy_vectors(env, &inc, &x, nullptr, nullptr) : 0;
  mipincum_unlock(s);
  if (!has) return 0;
  if (cs != 0) {
    zlvsys_free(alloc_of(env), &x);
    return cs;
  }
  const int st = solpool_offer(env, lp, pool, x, 1, as_incumbent, v, nullptr);
  zlvsys_free(alloc_of(env), &x);
  return st;
}

}  // namespace

int solpool_seed_presolved_pool(ZLVENV *env, ZLVLP *lp, ZLVLP *P) {
  if (capacity_param(env) < 1 || lp == nullptr || P == nullptr || lp->presolve == nullptr ||
      lp->presolve->presolved != P)
    return 0;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  SolutionPool *M = owner->solnpool;
  SolutionPool *U = solpool_get_run_pool(lp, nullptr, 1);
  SolutionPool *R = solpool_get_run_pool(P, nullptr, 1);
  // With U equal to R the pool would be offered to itself and then emptied, and its solutions
  // would be lost.
  if (M == nullptr || R == nullptr || U == nullptr || U == R) return 0;
  // Both pools hold vectors in lp's columns: the solutions move over as
  // they are, meeting R's gap and filters again.
  int st = transfer(env, P, R, U);
  if (st != 0) return st;
  empty_pool(env, U, *filter_slot(owner));
  // A continued search's incumbent left the main pool at the start of the
  // run (it comes back at the end as the incumbent): the pool holds it
  // meanwhile, so that the limit counts it. It is offered as any solution
  // found: the gap and filters judge it, and one they refuse counts as
  // rejected (an incumbent carried from the problem's own start may be
  // superseded and must not stay in the pool past them).
  st = offer_search_incumbent(env, P, R, 0);
  if (st != 0) return st;
  // R may have counted refusals of its own during the transfer, so U's counts are added, not
  // assigned. They are zeroed in U so that they do not count twice.
  R->replaced += U->replaced;
  R->rejected += U->rejected;
  U->replaced = U->rejected = 0;
  // What the presolved search does not hold still counts toward the
  // populate limit: the solutions in the main pool (those an earlier pass
  // of this run merged there) and the replacements made before.
  R->carried = U->carried + M->count + M->replaced;
  return 0;
}

int solpool_seed_run_pool(ZLVENV *env, ZLVLP *lp, SolutionPool *R) {
  if (capacity_param(env) < 1) return 0;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  SolutionPool *M = owner->solnpool;
  if (M == nullptr) return 3024;
  if (R == nullptr) return 0;
  R->replaced += M->replaced;
  R->rejected += M->rejected;
  const int st = transfer(env, lp, R, M);
  if (st != 0) return st;
  // R also takes over what M had carried. Together with the moved solutions and replacements this
  // lets the search go on from the same total.
  R->carried = M->carried;
  PoolFilterSet *f = *filter_slot(owner);
  if (f != nullptr) empty_pool(env, M, f);
  M->replaced = M->rejected = 0;
  if (M->names != nullptr) nameset_settag(M->names, 0);
  return 0;
}

SolutionPool *solpool_search_run_pool(ZLVLP *lp, int use_own) {
  ZLVLP *src = lp;
  // The search may have run on the presolved problem, whose state then holds the run pool. A
  // nonzero use_own keeps to lp's own search state.
  if (use_own == 0 && lp->presolve != nullptr && lp->presolve->presolved != nullptr) src = lp->presolve->presolved;
  MipSearchState *ss = src->mipdata != nullptr ? src->mipdata->search : nullptr;
  return ss != nullptr ? static_cast<SolutionPool *>(ss->pool) : nullptr;
}

int solpool_merge_run_pool(ZLVENV *env, ZLVLP *lp, int use_own) {
  const int32_t capacity = capacity_param(env);
  if (capacity < 1) return 0;
  ZLVLP *owner = owner_of(lp);
  if (owner == nullptr) return 1009;
  SolutionPool *M = owner->solnpool;
  if (M == nullptr) return 3024;
  SolutionPool *R = solpool_search_run_pool(lp, use_own);
  if (R == nullptr || R->count == 0) return 0;
  if (R->ncols != M->ncols) return 1207;
  // Room for the whole run pool is made in one step: with 3 of 4 slots in use and 6 solutions to
  // come, M gets 9 slots. At the capacity, solpool_offer replaces by the policy instead.
  if (M->slots - M->count < R->count && M->slots < capacity) {
    wrlock(env, M->lock);
    const int st = solpool_resize(env, M, *filter_slot(owner),
                                  int32_t(std::min<int64_t>(int64_t(M->count) + R->count, capacity)), 1);
    unlock(M->lock);
    if (st != 0) return st;
  }
  // During populate the main pool takes the run pool's solutions only up
  // to the limit, counted as the stop test counts them. The search stops
  // at the limit, but what it finds meanwhile reaches the run pool past it
  // (a second solution of the same heuristic call, those a team's workers
  // bring to the merges at the stop, each worker counting the run pool as
  // of its last merge). Those stay in the run pool: the search that goes on
  // keeps it, and the next call counts them toward its limit and pools
  // them.
  if (populating(*filter_slot(owner))) {
    const int64_t limit = solpool_populate_limit(env);
    // With limit 20, 17 stored, 1 replaced in M and 1 in R, one more solution fits. The sum is
    // formed again for each vector, because a duplicate does not raise it. R's replacements enter
    // it separately, as they are added to M only after the loop.
    for (int32_t i = 0; i < R->count && int64_t(M->count) + M->replaced + R->replaced < limit; ++i) {
      const int st = solpool_offer(env, lp, M, R->solutions[i], 0, 0, obj_of(R, i), nullptr);
      if (st != 0) return st;
    }
  } else {
    const int st = transfer(env, lp, M, R);
    if (st != 0) return st;
  }
  M->replaced += R->replaced;
  M->rejected += R->rejected;
  if (R->has_incumbent) M->has_incumbent = 1;
  // Zeroed so that the next merge does not add them again. R keeps its solutions here; offered
  // another time, those still in M are found as duplicates.
  R->replaced = R->rejected = 0;
  return 0;
}

int solpool_merge_waiting(ZLVENV *env, ZLVLP *lp, int *waiting) {
  *waiting = 0;
  const int st = solpool_merge_run_pool(env, lp, 0);
  if (st != 0 || capacity_param(env) < 1) return st;
  ZLVLP *owner = owner_of(lp);
  SolutionPool *M = owner != nullptr ? owner->solnpool : nullptr;
  SolutionPool *R = solpool_search_run_pool(lp, 0);
  if (M == nullptr || R == nullptr || R->ncols != M->ncols) return 0;
  // Below the limit the merge offered every solution: what the main pool
  // refused stays refused, nothing waits.
  if (!populating(*filter_slot(owner)) || int64_t(M->count) + M->replaced < solpool_populate_limit(env)) return 0;
  rdlock(env, M->lock);
  // At the limit, a run solution that M's index does not know has not been pooled yet, and one
  // such solution is enough for the answer.
  for (int32_t i = 0; i < R->count && *waiting == 0; ++i)
    if (hash_find(M->index, R->solutions[i]) < 0) *waiting = 1;
  unlock(M->lock);
  return 0;
}

int solpool_merge_worker_pool(ZLVENV *env, ZLVLP *lp, SolutionPool *R, SolutionPool *W) {
  if (capacity_param(env) < 1 || R == nullptr || W == nullptr) return 0;
  int st = transfer(env, lp, R, W);
  if (st != 0) return st;
  PoolFilterSet *f = solpool_get_filters(lp, nullptr);
  if (f != nullptr) empty_pool(env, W, f);
  rdlock(env, R->lock);
  // Renews the total that solpool_clone_for_worker gave the worker, now with all that has been
  // merged into R since.
  W->carried = R->count + R->carried + R->replaced;
  unlock(R->lock);
  return 0;
}

int solpool_offer_incumbent(ZLVENV *env, ZLVLP *lp, SolutionPool *M) { return offer_search_incumbent(env, lp, M, 1); }

void solpool_set_epint(SolutionPool *p, double v) {
  if (p != nullptr) p->epint = v;
}
void solpool_filters_set_epint(PoolFilterSet *f, double v) {
  if (f != nullptr) f->epint = v;
}

// ---- Lookups --------------------------------------------------------------------------

void solpool_lock_read(ZLVENV *env, SolutionPool *p) {
  if (p != nullptr) rdlock(env, p->lock);
}
void solpool_unlock(SolutionPool *p) {
  if (p != nullptr) unlock(p->lock);
}

SolutionPool *solpool_get_run_pool(ZLVLP *lp, int *status, int) {
  // Problems here do not stand for other problems: as_given changes nothing.
  if (status != nullptr) *status = lp == nullptr ? 1009 : 0;
  // A problem without a search is not an error: the result is null with status 0, so callers have
  // to test the pointer.
  if (lp == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return nullptr;
  return static_cast<SolutionPool *>(lp->mipdata->search->pool);
}

SolutionPool *solpool_get_main_pool(ZLVLP *lp, int *status) {
  ZLVLP *o = owner_of(lp);
  if (status != nullptr) *status = o == nullptr ? 1009 : 0;
  return o != nullptr ? o->solnpool : nullptr;
}

int solpool_main_pool_current(ZLVLP *lp) {
  ZLVLP *p = lp;
  if (!ouris_lp_of(lp, &p)) return 0;
  ZLVLP *o = owner_of(p);
  // A main pool with a nonzero change level does not count as current, and the queries further
  // down treat it as absent.
  return o != nullptr && o->solnpool != nullptr && o->solnpool->change_level == 0 ? 1 : 0;
}

int solpool_main_pool_empty(ZLVLP *lp) {
  ZLVLP *o = owner_of(lp);
  return o == nullptr || o->solnpool == nullptr || o->solnpool->count <= 0 ? 1 : 0;
}

// ---- Filters --------------------------------------------------------------------------

PoolFilterSet *solpool_get_filters(ZLVLP *lp, int *status) {
  ZLVLP *o = owner_of(lp);
  if (status != nullptr) *status = o == nullptr ? 1009 : 0;
  return o != nullptr ? *filter_slot(o) : nullptr;
}

int solpool_filters_create(PoolFilterSet **out, ZLVENV *env, ZLVLP *lp, int with_ctypes) {
  if (out != nullptr) *out = nullptr;
  if (capacity_param(env) < 1) return 0;
  ZLVLP *o = owner_of(lp);
  if (o == nullptr) return 1009;
  PoolFilterSet **slot = filter_slot(o);
  // An existing set is returned as it is, and with_ctypes then has no effect; solpool_ensure fills
  // in missing types itself.
  if (*slot != nullptr) {
    if (out != nullptr) *out = *slot;
    return 0;
  }
  Allocator *a = alloc_of(env);
  auto *f = static_cast<PoolFilterSet *>(zlvsys_calloc(a, 1, sizeof(PoolFilterSet)));
  if (f == nullptr) return 1001;
  mipload_register_slot();
  if (zlvlock_rw_init(env, &f->lock_store) != 0) {
    zlvsys_free(a, &f);
    return 1001;
  }
  f->lock = &f->lock_store;
  f->ncols = cols_of(o);
  f->objsen = sense_of(o);
  f->epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  f->last_intensity = -1;
  f->last_phase = -1;
  if (with_ctypes) {
    f->ctype = static_cast<char *>(zlvsys_malloc(a, size_t(std::max(f->ncols, 1))));
    if (f->ctype == nullptr) {
      // The set is not in the owner's slot yet, so nobody else would free it: the lock and the
      // record are released here.
      zlvlock_rw_destroy(f->lock);
      zlvsys_free(a, &f);
      return 1001;
    }
    build_ctype(o, f->ctype, f->ncols);
  }
  *slot = f;
  if (out != nullptr) *out = f;
  return 0;
}

// One call frees the whole filter, because the add functions put its index and value arrays in the
// same block as the record.
void solpool_filter_free(ZLVENV *env, PoolFilter **f) { zlvsys_free(alloc_of(env), f); }

namespace {

// Removes filter i (caller holds the write lock).
void delete_filter(ZLVENV *env, PoolFilterSet *F, int32_t i) {
  solpool_filter_free(env, &F->filters[i]);
  for (int32_t k = i + 1; k < F->count; ++k) F->filters[k - 1] = F->filters[k];
  F->filters[F->count - 1] = nullptr;
  --F->count;
  ++F->deleted;
  if (F->names != nullptr && nameset_count(F->names) > i) nameset_delete(alloc_of(env), F->names, i);
}

}  // namespace

int solpool_filters_append(ZLVENV *env, PoolFilterSet *F, PoolFilter *f, const char *name) {
  Allocator *a = alloc_of(env);
  wrlock(env, F->lock);
  int st = 0;
  if (F->count >= F->capacity) {
    // Doubling 2^30 would overflow 32 bits, so the growth 1, 2, 4, 8 stops there with 1001.
    if (F->capacity >= (1 << 30)) {
      st = 1001;
    } else {
      const int32_t n = F->capacity == 0 ? 1 : 2 * F->capacity;
      auto **s = static_cast<PoolFilter **>(grow(a, F->filters, size_t(n) * sizeof(PoolFilter *)));
      if (s == nullptr) {
        st = 1001;
      } else {
        for (int32_t k = F->capacity; k < n; ++k) s[k] = nullptr;
        F->filters = s;
        F->capacity = n;
      }
    }
  }
  if (st == 0 && name != nullptr) {
    if (F->names == nullptr) {
      NameSet *ns = nameset_create(a, std::max(F->count, 1), 19 * int64_t(std::max(F->count, 1)), 'f', 1, &st);
      // Filters added before without names get their default names first,
      // so that the names stay one per filter in filter order.
      if (st == 0 && F->count > 0) st = nameset_add(a, ns, F->count, nullptr);
      if (st == 0) F->names = ns;
      else nameset_free(a, &ns);
    }
    if (st == 0) st = nameset_add(a, F->names, 1, &name);
  } else if (st == 0 && F->names != nullptr) {
    st = nameset_add(a, F->names, 1, nullptr);
  }
  // The filter is entered last. If a step before it failed, count is unchanged and f still belongs
  // to the caller, who has to free it; on success the set owns it.
  if (st == 0) F->filters[F->count++] = f;
  unlock(F->lock);
  return st;
}

void solpool_filters_reset_history(PoolFilterSet *F) {
  if (F == nullptr) return;
  F->last_intensity = -1;
  F->last_phase = -1;
  F->deleted = 0;
}

void solpool_filters_free(ZLVENV *env, PoolFilterSet **set) {
  if (set == nullptr || *set == nullptr || capacity_param(env) == -1) return;
  PoolFilterSet *F = *set;
  Allocator *a = alloc_of(env);
  wrlock(env, F->lock);
  while (F->count > 0) delete_filter(env, F, F->count - 1);
  unlock(F->lock);
  zlvsys_free(a, &F->filters);
  nameset_free(a, &F->names);
  zlvsys_free(a, &F->ctype);
  zlvlock_rw_destroy(F->lock);
  zlvsys_free(a, set);
}

void solpool_filters_drop(ZLVENV *env, ZLVLP *lp) {
  ZLVLP *o = owner_of(lp);
  if (o != nullptr) solpool_filters_free(env, filter_slot(o));
}

void solpool_filters_drop_ctypes(ZLVENV *env, PoolFilterSet *F) {
  if (F != nullptr) zlvsys_free(alloc_of(env), &F->ctype);
}

int32_t solpool_filters_count(const PoolFilterSet *F) { return F != nullptr ? F->count : 0; }

int solpool_has_filter_names(ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 0;
  PoolFilterSet *F = solpool_get_filters(lp, nullptr);
  return F != nullptr && F->names != nullptr ? 1 : 0;
}

bool solpool_has_filters(ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return false;
  const PoolFilterSet *F = solpool_get_filters(lp, nullptr);
  return F != nullptr && F->count > 0;
}

const char *solpool_filter_name_or_default(ZLVLP *lp, int32_t i, char *buffer) {
  PoolFilterSet *F = solpool_get_filters(lp, nullptr);
  // buffer needs 14 bytes, and a longer name is cut to 13 characters. Without a stored name the
  // default counts from 1, so index 0 gives f1.
  if (F != nullptr && F->names != nullptr && i >= 0 && i < nameset_count(F->names)) {
    std::snprintf(buffer, 14, "%s", nameset_getname(F->names, i));
    return buffer;
  }
  std::snprintf(buffer, 14, "f%d", int(i) + 1);
  return buffer;
}

int32_t solpool_populate_phase(ZLVLP *lp) {
  // Read from the home set, so that a search on a presolved problem sees the phase set on the
  // model it came from.
  PoolFilterSet *F = home_filters(lp);
  return F != nullptr ? F->phase : 0;
}
int32_t solpool_last_phase(ZLVLP *lp) {
  PoolFilterSet *F = home_filters(lp);
  return F != nullptr ? F->last_phase : 0;
}
int solpool_is_populate_mode(ZLVLP *lp) {
  PoolFilterSet *F = home_filters(lp);
  return F != nullptr && F->stage == 2 ? 1 : 0;
}

namespace {

// Steps shared by the two add operations: flush, argument and data checks,
// the filter set. 0 with *F set, or the status.
int add_prologue(ZLVENV *env, ZLVLP *lp, double lower, double upper, int32_t nzcnt, const int32_t *ind,
                 const double *weight, const double *values, PoolFilterSet **F) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (nzcnt < 0) return 1003;
  // Both arrays are required even without entries, as the callable
  // interface requires them.
  if (ind == nullptr || values == nullptr) return 1004;
  // The parameter turns the value checks off, not the index check below. Bounds are tested for NaN
  // only, entries for being finite, and a null weight array is skipped.
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 1) != 0) {
    const double lu[2] = {lower, upper};
    if ((st = zlvcheck_no_nan(env, 2, lu)) != 0) return st;
    if (weight != nullptr && (st = zlvcheck_finite(env, nzcnt, weight)) != 0) return st;
    if (values != nullptr && (st = zlvcheck_finite(env, nzcnt, values)) != 0) return st;
  }
  // Column indices are always range-checked: they address the stored vectors.
  const int32_t n = cols_of(lp);
  for (int32_t k = 0; k < nzcnt; ++k) {
    if (ind[k] < 0 || ind[k] >= n) {
      message_printf(env, env->chnl_error, error_format(env, 1201), static_cast<long long>(ind[k]));
      return -1201;
    }
  }
  ZLVLP *o = owner_of(lp);
  if (o == nullptr) return 1009;
  *F = *filter_slot(o);
  if (*F == nullptr) {
    // With the pool switched off, solpool_filters_create would return 0 and no set. This test
    // comes first, so that 0 from here means that *F is set.
    if (capacity_param(env) < 1) return 3024;
    if ((st = solpool_filters_create(F, env, lp, 0)) != 0) return st;
  }
  return 0;
}

}  // namespace

int solpool_add_div_filter(ZLVENV *env, ZLVLP *lp, double lower, double upper, int32_t nzcnt, const int32_t *ind,
                           const double *weight, const double *refval, const char *name) {
  PoolFilterSet *F = nullptr;
  int st = add_prologue(env, lp, lower, upper, nzcnt, ind, weight, refval, &F);
  if (st != 0) return st;
  const char *ct = lp->lpdata->ctype;
  if (ct == nullptr) return 3003;
  // With binary columns and a binary reference, the filter's distance is the weighted number of
  // columns that differ.
  for (int32_t k = 0; k < nzcnt; ++k)
    if (ct[ind[k]] != 'B') return 3414;
  // Record, indices, weights and reference values share one block. Sizes are rounded up to 16
  // bytes so that the arrays of doubles start aligned: 3 indices use 12 bytes and get 16.
  const size_t head = (sizeof(PoolFilter) + 15) & ~size_t(15);
  const size_t ib = (size_t(nzcnt) * sizeof(int32_t) + 15) & ~size_t(15);
  const size_t wb = weight != nullptr ? size_t(nzcnt) * sizeof(double) : 0;
  auto *f = static_cast<PoolFilter *>(zlvsys_calloc(alloc_of(env), 1, head + ib + wb + size_t(nzcnt) * sizeof(double)));
  if (f == nullptr) return 1001;
  char *b = reinterpret_cast<char *>(f) + head;
  f->kind = 1;
  f->count = nzcnt;
  f->ind = reinterpret_cast<int32_t *>(b);
  std::memcpy(f->ind, ind, size_t(nzcnt) * sizeof(int32_t));
  // A missing weight array leaves f->weight null, which filter_value reads as a weight of 1 for
  // each entry.
  if (weight != nullptr) {
    f->weight = reinterpret_cast<double *>(b + ib);
    std::memcpy(f->weight, weight, wb);
  }
  f->refval = reinterpret_cast<double *>(b + ib + wb);
  std::memcpy(f->refval, refval, size_t(nzcnt) * sizeof(double));
  f->lower = lower;
  f->upper = upper;
  st = solpool_filters_append(env, F, f, name);
  if (st != 0) solpool_filter_free(env, &f);
  return st;
}

int solpool_add_rng_filter(ZLVENV *env, ZLVLP *lp, double lower, double upper, int32_t nzcnt, const int32_t *ind,
                           const double *val, const char *name) {
  PoolFilterSet *F = nullptr;
  int st = add_prologue(env, lp, lower, upper, nzcnt, ind, nullptr, val, &F);
  if (st != 0) return st;
  const size_t head = (sizeof(PoolFilter) + 15) & ~size_t(15);
  const size_t ib = (size_t(nzcnt) * sizeof(int32_t) + 15) & ~size_t(15);
  auto *f = static_cast<PoolFilter *>(zlvsys_calloc(alloc_of(env), 1, head + ib + size_t(nzcnt) * sizeof(double)));
  if (f == nullptr) return 1001;
  char *b = reinterpret_cast<char *>(f) + head;
  f->kind = 2;
  f->coef.count = nzcnt;
  // Without entries the count stays 0 and the filter applies to the objective, as filter_value
  // shows.
  if (nzcnt > 0) {
    f->coef.indices = reinterpret_cast<int32_t *>(b);
    f->coef.values = reinterpret_cast<double *>(b + ib);
    std::memcpy(f->coef.indices, ind, size_t(nzcnt) * sizeof(int32_t));
    std::memcpy(f->coef.values, val, size_t(nzcnt) * sizeof(double));
  }
  f->lower = lower;
  f->upper = upper;
  st = solpool_filters_append(env, F, f, name);
  if (st != 0) solpool_filter_free(env, &f);
  return st;
}

int solpool_del_filters(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  PoolFilterSet *F = solpool_get_filters(lp, &st);
  if (st != 0) return st;
  if (F == nullptr) return 3024;
  if (capacity_param(env) == -1) return 0;
  wrlock(env, F->lock);
  // The range is refused as a whole: with 5 filters, 3 to 5 gives 1200 and deletes nothing,
  // whereas solpool_delete_range clips its range.
  if (end < begin || begin < 0 || end >= F->count) st = 1200;
  else
    for (int32_t i = end; i >= begin; --i) delete_filter(env, F, i);
  unlock(F->lock);
  return st;
}

int solpool_delset_filters(ZLVENV *env, ZLVLP *lp, int32_t *delstat) {
  int st = 0;
  PoolFilterSet *F = solpool_get_filters(lp, &st);
  if (st != 0) return st;
  if (F == nullptr) return 3024;
  if (delstat == nullptr) return 1004;
  if (capacity_param(env) == -1) return 0;
  // The count is taken before the deletions, since delstat has one entry for each filter that
  // existed at the call.
  const int32_t n = F->count;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (delstat[i] != 1) continue;
    wrlock(env, F->lock);
    delete_filter(env, F, i);
    unlock(F->lock);
  }
  // On return delstat maps old positions to new ones: (0, 1, 0, 0) becomes (0, -1, 1, 2).
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) delstat[i] = delstat[i] == 1 ? -1 : next++;
  return 0;
}

int32_t solpool_num_filters(ZLVENV *, ZLVLP *lp) { return solpool_filters_count(solpool_get_filters(lp, nullptr)); }

namespace {

// Common reading steps; *out the filter under the held read lock.
int read_prologue(ZLVENV *env, ZLVLP *lp, int32_t which, PoolFilterSet **F) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  *F = solpool_get_filters(lp, &st);
  if (st != 0) return st;
  if (*F == nullptr) return 3024;
  if (which < 0 || which >= (*F)->count) return 1200;
  return 0;
}

int read_filter(ZLVENV *env, PoolFilterSet *F, int32_t which, int32_t *type, double *lower, double *upper,
                int32_t *nzcnt, int32_t *ind, double *val, double *refval, int32_t space, int32_t *surplus) {
  rdlock(env, F->lock);
  const PoolFilter *f = F->filters[which];
  if (type != nullptr) *type = f->kind;
  if (lower != nullptr) *lower = f->lower;
  if (upper != nullptr) *upper = f->upper;
  const int32_t n = f->kind == 1 ? f->count : f->coef.count;
  if (nzcnt != nullptr) *nzcnt = n;
  if (surplus != nullptr) *surplus = space - n;
  // A short buffer still gets its part: 5 entries and space 3 give three entries, nzcnt 5, surplus
  // -2 and status 1207. With space 0 a caller can ask for the length alone.
  const int32_t m = std::max(0, std::min(space, n));
  const int32_t *fi = f->kind == 1 ? f->ind : f->coef.indices;
  const double *fv = f->kind == 1 ? f->weight : f->coef.values;
  if (ind != nullptr && m > 0) std::memcpy(ind, fi, size_t(m) * sizeof(int32_t));
  if (val != nullptr) {
    if (fv != nullptr) std::memcpy(val, fv, size_t(m) * sizeof(double));
    else std::fill(val, val + m, 1.0);
  }
  if (refval != nullptr && f->kind == 1) {
    if (f->refval != nullptr) std::memcpy(refval, f->refval, size_t(m) * sizeof(double));
    else std::fill(refval, refval + m, 1e20);
  }
  unlock(F->lock);
  return space < n ? 1207 : 0;
}

}  // namespace

int solpool_get_filter_type(ZLVENV *env, ZLVLP *lp, int32_t *type, int32_t which) {
  PoolFilterSet *F = nullptr;
  const int st = read_prologue(env, lp, which, &F);
  if (st != 0) return st;
  if (type != nullptr) *type = F->filters[which]->kind;
  return 0;
}

int solpool_get_div_filter(ZLVENV *env, ZLVLP *lp, double *lower, double *upper, int32_t *nzcnt, int32_t *ind,
                           double *weight, double *refval, int32_t space, int32_t *surplus, int32_t which) {
  if (surplus != nullptr) *surplus = 0;
  PoolFilterSet *F = nullptr;
  const int st = read_prologue(env, lp, which, &F);
  if (st != 0) return st;
  if (F->filters[which]->kind != 1) return 1003;
  return read_filter(env, F, which, nullptr, lower, upper, nzcnt, ind, weight, refval, space, surplus);
}

int solpool_get_rng_filter(ZLVENV *env, ZLVLP *lp, double *lower, double *upper, int32_t *nzcnt, int32_t *ind,
                           double *val, int32_t space, int32_t *surplus, int32_t which) {
  if (surplus != nullptr) *surplus = 0;
  PoolFilterSet *F = nullptr;
  const int st = read_prologue(env, lp, which, &F);
  if (st != 0) return st;
  if (F->filters[which]->kind != 2) return 1003;
  return read_filter(env, F, which, nullptr, lower, upper, nzcnt, ind, val, nullptr, space, surplus);
}

int solpool_get_filter(ZLVENV *env, ZLVLP *lp, int32_t *type, double *lower, double *upper, int32_t *nzcnt,
                       int32_t *ind, double *val, double *refval, int32_t space, int32_t *surplus, int32_t which) {
  if (surplus != nullptr) *surplus = 0;
  PoolFilterSet *F = nullptr;
  const int st = read_prologue(env, lp, which, &F);
  if (st != 0) return st;
  return read_filter(env, F, which, type, lower, upper, nzcnt, ind, val, refval, space, surplus);
}

int solpool_get_filter_name(ZLVENV *env, ZLVLP *lp, char *buf, int32_t bufspace, int32_t *surplus, int32_t which) {
  if (surplus != nullptr) *surplus = 0;
  PoolFilterSet *F = nullptr;
  const int st = read_prologue(env, lp, which, &F);
  if (st != 0) return st;
  // 1219 says that no filter has a stored name; the defaults from solpool_filter_name_or_default
  // are not reported here.
  if (F->names == nullptr) return 1219;
  int64_t sur = 0;
  const int s = nameset_copyname(F->names, buf, bufspace, &sur, which);
  if (surplus != nullptr) *surplus = int32_t(sur);
  return s;
}

int solpool_get_filter_index(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *which) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  PoolFilterSet *F = solpool_get_filters(lp, &st);
  if (st != 0) return st;
  if (F == nullptr) return 3024;
  if (F->names == nullptr) return 1219;
  if (name == nullptr || which == nullptr) return 1004;
  const int32_t i = nameset_find(F->names, name);
  if (i < 0) return 1210;
  *which = i;
  return 0;
}

namespace {

// New index of column j after the deletion, -1 when deleted.
struct ColumnMap {
  // Describes either a range or a set; a null delmap selects the range, and the default one is
  // empty. With 2 to 4 deleted, column 1 stays 1, column 3 gives -1 and column 6 becomes 3.
  int32_t begin = 0, end = -1;
  const int32_t *delmap = nullptr;
  const int32_t *newindex = nullptr;
  int32_t map(int32_t j) const {
    if (delmap != nullptr) return delmap[j] == -1 ? -1 : newindex[j];
    if (j < begin) return j;
    if (j <= end) return -1;
    return j - (end - begin + 1);
  }
};

int delete_columns(ZLVENV *env, ZLVLP *lp, const ColumnMap &cm, int32_t old_cols, int32_t new_cols) {
  ZLVLP *o = owner_of(lp);
  if (o == nullptr) return 1009;
  PoolFilterSet *F = *filter_slot(o);
  if (F != nullptr) {
    wrlock(env, F->lock);
    for (int32_t i = 0; i < F->count; ++i) {
      PoolFilter *f = F->filters[i];
      int32_t *ind = f->kind == 1 ? f->ind : f->coef.indices;
      const int32_t n = f->kind == 1 ? f->count : f->coef.count;
      // Packs the entries in place; k never passes e, so no unread entry is overwritten. With
      // columns 2 to 4 deleted, entries on (1, 3, 6) become entries on (1, 3), and the weights,
      // reference values or coefficients move with them.
      int32_t k = 0;
      for (int32_t e = 0; e < n; ++e) {
        const int32_t j = ind[e] >= 0 && ind[e] < old_cols ? cm.map(ind[e]) : -1;
        if (j < 0) continue;
        ind[k] = j;
        if (f->kind == 1) {
          if (f->weight != nullptr) f->weight[k] = f->weight[e];
          if (f->refval != nullptr) f->refval[k] = f->refval[e];
        } else {
          f->coef.values[k] = f->coef.values[e];
        }
        ++k;
      }
      if (f->kind == 1) f->count = k;
      else f->coef.count = k;
    }
    unlock(F->lock);
  }
  SolutionPool *M = o->solnpool;
  if (M != nullptr) {
    wrlock(env, M->lock);
    // A deletion during a run would leave the type copy, mean, index and
    // run pools behind the shrunk vectors: it counts as a change instead.
    if (M->change_level == 0 && M->run_active == 0 && M->ncols == old_cols) {
      for (int32_t i = 0; i < M->count; ++i) {
        double *y = M->solutions[i];
        // Packs the vector the same way and then moves the objective down behind it: deleting
        // columns 1 and 2 of a, b, c, d, e leaves a, d, e and the objective at index 3.
        int32_t k = 0;
        for (int32_t j = 0; j < old_cols; ++j)
          if (cm.map(j) >= 0) y[k++] = y[j];
        y[k] = y[old_cols];
      }
      detclock_charge(clock_of(env), uint64_t(M->count) * uint64_t(old_cols));
    } else {
      M->change_level = 1;
    }
    M->ncols = new_cols;
    unlock(M->lock);
  }
  return 0;
}

}  // namespace

int solpool_delete_columns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  const int32_t n = cols_of(lp);
  if (begin < 0 || end >= n || end < begin) return 0;
  ColumnMap cm;
  cm.begin = begin;
  cm.end = end;
  return delete_columns(env, lp, cm, n, n - (end - begin + 1));
}

int solpool_delete_column_set(ZLVENV *env, ZLVLP *lp, const int32_t *delmap, const int32_t *newindex) {
  if (delmap == nullptr || newindex == nullptr) return 1004;
  const int32_t n = cols_of(lp);
  ColumnMap cm;
  cm.delmap = delmap;
  cm.newindex = newindex;
  int32_t kept = 0;
  // Any value other than -1 counts as kept, just as ColumnMap::map reads it, so newindex has to be
  // valid for those columns.
  for (int32_t j = 0; j < n; ++j) kept += delmap[j] == -1 ? 0 : 1;
  return delete_columns(env, lp, cm, n, kept);
}

// ---- Queries --------------------------------------------------------------------------

namespace {

// The main pool of the problem holding the data, when present (level 0).
SolutionPool *current_main(ZLVLP *lp) {
  ZLVLP *p = lp;
  ouris_lp_of(lp, &p);
  ZLVLP *o = owner_of(p);
  SolutionPool *M = o != nullptr ? o->solnpool : nullptr;
  return M != nullptr && M->change_level == 0 ? M : nullptr;
}

ZLVLP *data_lp(ZLVLP *lp) {
  ZLVLP *p = lp;
  ouris_lp_of(lp, &p);
  return p;
}

bool has_incumbent(ZLVLP *lp) {
  ZLVLP *p = data_lp(lp);
  return mipincum_has_mip_data(p) != 0 || (p != nullptr && p->mipdata != nullptr && p->mipdata->search != nullptr &&
                                           p->mipdata->search->incumbent != nullptr &&
                                           p->mipdata->search->incumbent->record->solution.filled);
}

// Removes a main-pool solution from the run pool of a search state, so
// that a later merge does not bring it back.
void drop_from_run(ZLVENV *env, ZLVLP *lp, const double *vec, int32_t ncols, SolutionPool *seen) {
  SolutionPool *R = solpool_get_run_pool(lp, nullptr, 1);
  // seen is a run pool the caller has already dealt with. A pool of another width is skipped,
  // because hash_find would read vec over that pool's column count.
  if (R == nullptr || R == seen || R->ncols != ncols) return;
  wrlock(env, R->lock);
  const int32_t i = hash_find(R->index, vec);
  if (i >= 0) {
    solpool_delete_range(env, R, nullptr, i, i, 0);
    zlvsys_free(alloc_of(env), &R->mean);
  }
  unlock(R->lock);
}

// From the run pool of the problem's search and from that of the search on
// its presolved problem (which a run that stopped early keeps, in the
// problem's columns).
void drop_everywhere(ZLVENV *env, ZLVLP *p, const double *vec) {
  // Expects a current main pool; both deleting functions return 3024 before they get here without
  // one.
  const int32_t n = current_main(p)->ncols;
  drop_from_run(env, p, vec, n, nullptr);
  ZLVLP *q = p->presolve != nullptr ? p->presolve->presolved : nullptr;
  if (q != nullptr && q != p) drop_from_run(env, q, vec, n, solpool_get_run_pool(p, nullptr, 1));
}

}  // namespace

int32_t solpool_num_solutions(ZLVENV *env, ZLVLP *lp) {
  if (cache_sync_lp(env, lp) != 0) return 0;
  SolutionPool *M = current_main(lp);
  return M != nullptr ? M->count : 0;
}

int32_t solpool_get_numreplaced(ZLVENV *env, ZLVLP *lp) {
  if (cache_sync_lp(env, lp) != 0) return 0;
  SolutionPool *M = current_main(lp);
  return M != nullptr ? M->replaced : 0;
}

int solpool_mean_objval(ZLVENV *env, ZLVLP *lp, double *meanobj) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (meanobj == nullptr) return 1004;
  SolutionPool *M = current_main(lp);
  if (M == nullptr) return 3024;
  // One read lock for the whole sum, so that no writer interleaves.
  rdlock(env, M->lock);
  // The objectives are averaged in the problem's own sense, and an empty pool gives 0 instead of a
  // division by zero.
  double sum = 0.0;
  for (int32_t i = 0; i < M->count; ++i) sum += obj_of(M, i);
  *meanobj = M->count > 0 ? sum / M->count : 0.0;
  unlock(M->lock);
  return 0;
}

namespace {

// The checks the readers share: a MIP (3003), a current main pool (3024),
// the member and the range (1200); on 0 the caller holds M's read lock.
int read_begin(ZLVENV *env, ZLVLP *p, int32_t soln, SolutionPool **M, const char *routine, int32_t begin,
               int32_t end, int32_t limit) {
  if (ouris_require_mip(p) != 0) return 3003;
  *M = current_main(p);
  if (*M == nullptr) return 3024;
  rdlock(env, (*M)->lock);
  int st = 0;
  if (soln < 0 || soln >= (*M)->count) st = 1200;
  else if (routine != nullptr && !api_check_range(env, routine, begin, end, 0, limit)) st = 1200;
  if (st != 0) unlock((*M)->lock);
  return st;
}

}  // namespace

int solpool_get_objval(ZLVENV *env, ZLVLP *lp, int32_t soln, double *objval) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  // Index -1 stands for the incumbent. It is answered by the ordinary solution query before the
  // pool is looked at, so it does not need one.
  if (soln == -1) return solution_getobjval(env, p, objval);
  SolutionPool *M = nullptr;
  if ((st = read_begin(env, p, soln, &M, nullptr, 0, -1, 0)) != 0) return st;
  if (objval != nullptr) *objval = obj_of(M, soln);
  unlock(M->lock);
  return 0;
}

int solpool_get_x(ZLVENV *env, ZLVLP *lp, int32_t soln, double *x, int32_t begin, int32_t end) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  if (soln == -1) return solution_getx(env, p, x, begin, end);
  SolutionPool *M = nullptr;
  // The limit is the smaller of the problem's and the pool's column counts, as the two can differ
  // and the entry behind the pool's last column is the objective.
  if ((st = read_begin(env, p, soln, &M, "ZLVgetsolnpoolx", begin, end, std::min(p->lpdata->cols, current_main(p) != nullptr ? current_main(p)->ncols : 0))) != 0)
    return st;
  if (x != nullptr && end >= begin) std::memcpy(x, M->solutions[soln] + begin, size_t(end - begin + 1) * sizeof(double));
  unlock(M->lock);
  return 0;
}

int solpool_get_slack(ZLVENV *env, ZLVLP *lp, int32_t soln, double *slack, int32_t begin, int32_t end) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  const int32_t m = p->lpdata->rows;
  if (soln == -1) {
    // The incumbent's path does not pass through read_begin, so the range is checked here.
    if (!api_check_range(env, "ZLVgetsolnpoolslack", begin, end, 0, m)) return 1200;
    if (slack == nullptr) return 1004;
    return solution_getslack(env, p, slack, begin, end);
  }
  SolutionPool *M = nullptr;
  if ((st = read_begin(env, p, soln, &M, "ZLVgetsolnpoolslack", begin, end, m)) != 0) return st;
  if (slack != nullptr && end >= begin) {
    // The row-activity routine's slacks: ranged rows by their range
    // column's sense, and in user units when the problem is held scaled.
    const int32_t n = p->lpdata->cols;
    // The row activities run over the problem's columns, and the pool's width may differ. The work
    // vector therefore has the problem's width, with zeros where the stored vector is shorter.
    std::vector<double> y(size_t(std::max(n, 1)), 0.0);
    std::memcpy(y.data(), M->solutions[soln], size_t(std::max(0, std::min(n, M->ncols))) * sizeof(double));
    double *act = nullptr;
    if (mip_rowactivity(env, p, y.data(), &act) != 0) {
      unlock(M->lock);
      return 1001;
    }
    for (int32_t i = begin; i <= end; ++i) slack[i - begin] = act[i];
    zlvsys_free(alloc_of(env), &act);
  }
  unlock(M->lock);
  return 0;
}

int solpool_get_qconstrslack(ZLVENV *env, ZLVLP *lp, int32_t soln, double *qcslack, int32_t begin,
                             int32_t end) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  const int32_t q = load_link_qc_count(p);
  if (soln == -1) {
    if (!api_check_range(env, "ZLVgetsolnpoolqconstrslack", begin, end, 0, q)) return 1200;
    if (end >= begin && qcslack == nullptr) return 1004;
    return socpqry_getqconstrslack(env, p, qcslack, begin, end);
  }
  SolutionPool *M = nullptr;
  if ((st = read_begin(env, p, soln, &M, "ZLVgetsolnpoolqconstrslack", begin, end, q)) != 0) return st;
  if (qcslack != nullptr && end >= begin) {
    // Each constraint's slack at the stored vector, over the problem's
    // columns.
    const int32_t n = p->lpdata->cols;
    std::vector<double> y(size_t(std::max(n, 1)), 0.0);
    std::memcpy(y.data(), M->solutions[soln], size_t(std::max(0, std::min(n, M->ncols))) * sizeof(double));
    DetClock *clock = detmt_env_clock(env);
    for (int32_t i = begin; i <= end && st == 0; ++i)
      st = socpqry_qconstrslackat(p->qcdata->records[i], y.data(), &qcslack[i - begin], clock);
  }
  unlock(M->lock);
  return st;
}

int solpool_get_soln_name(ZLVENV *env, ZLVLP *lp, char *buf, int32_t bufspace, int32_t *surplus, int32_t soln) {
  if (surplus != nullptr) *surplus = 0;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  SolutionPool *M = current_main(p);
  if (M == nullptr) return 3024;
  const bool inc = has_incumbent(p);
  if (soln == -1) {
    if (!inc) return 1217;
    if (bufspace == 0) {
      if (surplus != nullptr) *surplus = -10;
      return 1207;
    }
    if (buf == nullptr || surplus == nullptr) return 1004;
    const char *t = "incumbent";
    // The name takes 10 bytes with its terminator. A bufspace of 6 receives incumb without a
    // terminator, surplus -4 and 1207; one of 12 gives surplus 2 and status 0.
    const int32_t n = std::min(bufspace, 10);
    std::memcpy(buf, t, size_t(std::min(n, 9)));
    if (bufspace >= 10) buf[9] = '\0';
    *surplus = bufspace - 10;
    return *surplus < 0 ? 1207 : 0;
  }
  if (soln < -1 || soln >= M->count) return 1200;
  // Stored names are given out only while an incumbent exists, the same condition that
  // solpool_solname and solpool_has_soln_names use.
  if (!inc || M->names == nullptr) return 1219;
  int64_t sur = 0;
  st = nameset_copyname(M->names, buf, bufspace, &sur, soln);
  if (surplus != nullptr) *surplus = int32_t(sur);
  return st;
}

int solpool_get_soln_index(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *soln) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (name == nullptr || soln == nullptr) return 1004;
  SolutionPool *M = current_main(lp);
  // Pool names are searched first, so a stored solution that is itself called incumbent is found
  // before the special index -1.
  if (M != nullptr && M->names != nullptr) {
    const int32_t i = nameset_find(M->names, name);
    if (i >= 0) {
      *soln = i;
      return 0;
    }
  }
  if (std::strcmp(name, "incumbent") == 0) {
    *soln = -1;
    return 0;
  }
  return 1210;
}

int solpool_del_solns(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  SolutionPool *M = current_main(p);
  if (M == nullptr) return 3024;
  if (end < begin || begin < 0 || end >= M->count) return 1200;
  // Must come before the deletion from M, which frees the vectors that the run pools are searched
  // for.
  for (int32_t i = begin; i <= end; ++i) drop_everywhere(env, p, M->solutions[i]);
  solpool_delete_range_locked(env, M, solpool_get_filters(p, nullptr), begin, end, 0);
  return 0;
}

int solpool_delset_solns(ZLVENV *env, ZLVLP *lp, int32_t *delstat) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  ZLVLP *p = data_lp(lp);
  SolutionPool *M = current_main(p);
  if (M == nullptr) return 3024;
  if (delstat == nullptr) return 1004;
  const int32_t n = M->count;
  // Downwards, so that the delstat entries still to be read keep matching their solutions'
  // positions.
  for (int32_t i = n - 1; i >= 0; --i) {
    if (delstat[i] != 1) continue;
    drop_everywhere(env, p, M->solutions[i]);
    solpool_delete_range_locked(env, M, solpool_get_filters(p, nullptr), i, i, 0);
  }
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) delstat[i] = delstat[i] == 1 ? -1 : next++;
  return 0;
}

const char *solpool_solname(ZLVLP *lp, int32_t i, char *buffer) {
  // buffer needs 14 bytes and is left empty when there is no current pool. A solution without a
  // usable stored name gets p and its position from 1, so index 0 gives p1.
  buffer[0] = '\0';
  const bool inc = has_incumbent(lp);
  if (i == -1 && inc) {
    std::snprintf(buffer, 14, "incumbent");
    return buffer;
  }
  SolutionPool *M = current_main(lp);
  if (M == nullptr) return buffer;
  if (inc && M->names != nullptr && i >= 0 && i < nameset_count(M->names)) {
    std::snprintf(buffer, 14, "%s", nameset_getname(M->names, i));
    return buffer;
  }
  std::snprintf(buffer, 14, "p%d", int(i) + 1);
  return buffer;
}

int solpool_has_soln_names(ZLVLP *lp) {
  SolutionPool *M = current_main(lp);
  return has_incumbent(lp) && M != nullptr && M->names != nullptr ? 1 : 0;
}

int32_t solpool_optimality_proven(ZLVLP *lp) {
  SolutionPool *M = current_main(lp);
  return M != nullptr ? M->optimality_proven : 0;
}

// ---- Replacing all filters ------------------------------------------------------------

void solpool_filters_detach(ZLVENV *env, PoolFilterSet *F, PoolFilterSet *saved) {
  *saved = PoolFilterSet{};
  // The filters and names move to saved, which owns them from now on; F stays usable but empty.
  // saved has no lock, so it cannot go to solpool_filters_free, which would take one.
  wrlock(env, F->lock);
  saved->filters = F->filters;
  saved->count = F->count;
  saved->capacity = F->capacity;
  saved->names = F->names;
  F->filters = nullptr;
  F->count = F->capacity = 0;
  F->names = nullptr;
  unlock(F->lock);
}

namespace {

void free_saved(ZLVENV *env, PoolFilterSet *saved) {
  // delete_filter is not used here: it would raise the deleted count of saved, whereas
  // solpool_filters_discard adds the number to F.
  for (int32_t i = 0; i < saved->count; ++i) solpool_filter_free(env, &saved->filters[i]);
  zlvsys_free(alloc_of(env), &saved->filters);
  nameset_free(alloc_of(env), &saved->names);
  saved->count = saved->capacity = 0;
}

}  // namespace

void solpool_filters_discard(ZLVENV *env, PoolFilterSet *F, PoolFilterSet *saved) {
  // Counted before free_saved sets the count to 0, so that filters replaced as a whole add to
  // deleted like those removed one by one.
  F->deleted += saved->count;
  free_saved(env, saved);
}
