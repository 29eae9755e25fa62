/*
 * Answers read-only queries about a mixed-integer problem: column types, special ordered sets,
 * branching priorities, and the state and results of a search. Many entry points first bring the
 * problem up to date with cache_sync_lp, then read the SosData, PriorityOrder or MipSearchState
 * record behind it and report through a status code, 0 meaning success. The array queries take an
 * inclusive begin..end range or a space, and a negative surplus tells how much room was lacking.
 * Search values are held in minimisation form, so objectives and bounds are multiplied by the
 * objective sense on the way out.
 */
#include "zelvo/mip/mipquery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Adds up two sources without syncing: a scan of the problem's type array and the count the cache
// gives for the same type. A problem that is not a MIP yields 0 instead of an error, since the
// callers return a bare count.
int32_t count_type(ZLVENV *env, ZLVLP *lp, char type) {
  if (!ouris_is_problem(lp) || !ouris_is_mip(lp)) return 0;
  const LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  int32_t n = 0;
  if (d->ctype != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) n += d->ctype[j] == type;
    detclock_charge(clock, uint64_t(d->cols > 0 ? d->cols : 0));
  }
  switch (type) {
    case 'I': return n + cache_count_int(d->cache, clock);
    case 'B': return n + cache_count_bin(d->cache, clock);
    case 'S': return n + cache_count_semicont(d->cache, clock);
    // Any type other than I, B and S lands here; the one caller that does so passes 'N'.
    default: return n + cache_count_semiint(d->cache, clock);
  }
}

// Returns null for a null problem, one without data or one without sets, so callers need a single
// test.
const SosData *sos_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->sos : nullptr;
}

// Written as a negated equality so that a NaN counts as nonzero, which v != 0.0 would also give
// but v > 0 or v < 0 would not.
bool nonzero(double v) { return !(v == 0.0); }

// Infeasibility of one set at x (see mipquery_getsosinfeas).
double set_infeasibility(const SosData *r, int32_t k, const double *x) {
  const int64_t b = r->begins[k], e = r->begins[k + 1];
  // Types other than '2' allow one nonzero member. The result is the second largest magnitude: for
  // values 3, -5, 1 first goes 3 then 5, second becomes 3, and 3 is returned.
  if (r->types[k] != '2') {
    double first = 0.0, second = 0.0;
    int64_t seen = 0;
    for (int64_t i = b; i < e; ++i) {
      const double v = x[r->members[i]];
      if (!nonzero(v)) continue;
      const double a = std::fabs(v);
      if (seen == 0 || a > first) {
        second = first;
        first = a;
      } else if (a > second || seen == 1) {
        second = a;
      }
      ++seen;
    }
    return seen < 2 ? 0.0 : second;
  }
  // Type '2' allows two nonzeros if they are neighbours in member order. The first two nonzero
  // positions are enough to decide this, because a third nonzero already breaks the rule.
  int64_t k_nz = 0, p1 = -1, p2 = -1;
  for (int64_t i = b; i < e; ++i) {
    if (!nonzero(x[r->members[i]])) continue;
    if (k_nz == 0) p1 = i;
    else if (k_nz == 1) p2 = i;
    ++k_nz;
  }
  if (k_nz <= 1 || (k_nz == 2 && p2 == p1 + 1)) return 0.0;
  // Otherwise m becomes the neighbouring pair with the largest sum of magnitudes and u the
  // runner-up. When a new best is found, the old best moves down to u, so both stay correct in one
  // pass.
  int64_t m = -1, u = -1;
  double best = 0.0, next = 0.0;
  for (int64_t j = b; j + 1 < e; ++j) {
    const double sum = std::fabs(x[r->members[j]]) + std::fabs(x[r->members[j + 1]]);
    if (m < 0 || sum > best) {
      u = m;
      next = best;
      m = j;
      best = sum;
    } else if (u < 0 || sum > next) {
      u = j;
      next = sum;
    }
  }
  // Reaching this point takes two nonzeros that are not neighbours, hence at least three members
  // and two pairs, so u has been set by then.
  if (u < 0) return 0.0;
  auto at = [&](int64_t j) { return std::fabs(x[r->members[j]]); };
  // If the two pairs share a member, the infeasibility is the member of u outside m. Values 4, 0,
  // 3 give pair sums 4 and 3, so m is the first pair, u the second, and the result is 3.
  if (u == m + 1) return at(u + 1);
  if (u == m - 1) return at(u);
  // Separate pairs share no member, so the larger magnitude of the runner-up pair is reported.
  const double a = at(u), c = at(u + 1);
  return a > c ? a : c;
}

// The getter's status is dropped; v starts at 0, so a getter that writes nothing leaves the
// parameter reading as 0.
int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

}  // namespace

// ---- Column types ---------------------------------------------------------------------

int mipquery_getctype(ZLVENV *env, ZLVLP *lp, char *types, int32_t begin, int32_t end) {
  // Writes end - begin + 1 characters starting at types[0], so a range 2..4 fills types[0] to
  // types[2].
  ZLVLP *p = nullptr;
  int s = api_check_env_lp_exists(env, lp, &p);
  if (s != 0) return s;
  if ((s = ouris_require_mip(p)) != 0) return s;
  if ((s = cache_sync_lp(env, p)) != 0) return s;
  const LpData *d = p->lpdata;
  if (!api_check_range(env, "ZLVgetctype", begin, end, 0, d->cols)) return 1200;
  // The empty range is accepted before the pointer test, so a null types array is fine when
  // nothing is to be written.
  if (end < begin) return 0;
  if (types == nullptr) return 1004;
  // A problem without a type array has continuous columns throughout, hence the 'C'.
  for (int32_t j = begin; j <= end; ++j) types[j - begin] = d->ctype != nullptr ? d->ctype[j] : 'C';
  return 0;
}

int32_t mipquery_getnumint(ZLVENV *env, ZLVLP *lp) { return count_type(env, lp, 'I'); }
int32_t mipquery_getnumbin(ZLVENV *env, ZLVLP *lp) { return count_type(env, lp, 'B'); }
int32_t mipquery_getnumsemicont(ZLVENV *env, ZLVLP *lp) { return count_type(env, lp, 'S'); }
int32_t mipquery_getnumsemiint(ZLVENV *env, ZLVLP *lp) { return count_type(env, lp, 'N'); }

// ---- Special ordered sets ----------------------------------------------------------------

int32_t mipquery_numsos(ZLVENV *, ZLVLP *lp) {
  const SosData *r = sos_of(lp);
  return r != nullptr ? r->count : 0;
}

int mipquery_getsos(ZLVENV *env, ZLVLP *lp, int64_t *nzcnt, char *types, int64_t *begins,
                    int32_t *members, double *weights, int64_t space, int64_t *surplus,
                    int32_t begin, int32_t end) {
  // The surplus is the one output that is required even for a size query, so it is tested before
  // anything is written.
  if (surplus == nullptr) return 1004;
  if (nzcnt != nullptr) *nzcnt = 0;
  *surplus = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const SosData *r = sos_of(lp);
  if (r == nullptr || r->count == 0) return 0;
  // An empty range needs no members: the whole space is surplus.
  const bool empty = end < begin;
  // The upper test matters for the next lines: begins holds one entry more than there are sets,
  // and begins[end + 1] is read to get the member count.
  if (!empty && (begin < 0 || end >= r->count)) return 1200;
  const int32_t n = empty ? 0 : end - begin + 1;
  const int64_t need = empty ? 0 : r->begins[end + 1] - r->begins[begin];
  *surplus = space - need;
  // Taken when the space is short or is 0. Set types are still delivered, begins is zeroed and
  // nzcnt stays 0, so a caller can ask with space 0, read the surplus and come back with need =
  // space - surplus.
  if (*surplus < 0 || space == 0) {
    if (n > 0 && begins != nullptr) std::memset(begins, 0, sizeof(int64_t) * size_t(n));
    if (n > 0 && types != nullptr) std::memcpy(types, r->types + begin, size_t(n));
    return *surplus < 0 ? 1207 : 0;
  }
  // The narrow widths hand no begin array for an empty range: nothing
  // else to check or copy.
  if (empty) return 0;
  if (nzcnt == nullptr || types == nullptr || begins == nullptr || members == nullptr ||
      weights == nullptr)
    return 1004;
  *nzcnt = need;
  std::memcpy(types, r->types + begin, size_t(n));
  const int64_t base = r->begins[begin];
  // Begins are rebased to the copied piece. With stored begins 0, 3, 5, 9 and range 1..2, base is
  // 3, need is 9 - 3 = 6 and the caller gets 0 and 2. No closing entry is written; nzcnt serves as
  // the end of the last set.
  for (int32_t k = 0; k < n; ++k) begins[k] = r->begins[begin + k] - base;
  std::memcpy(members, r->members + base, sizeof(int32_t) * size_t(need));
  std::memcpy(weights, r->weights + base, sizeof(double) * size_t(need));
  return 0;
}

// Fills infeas with one value per set, measured at x or, when x is null, at the problem's current
// solution.
int mipquery_getsosinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                          int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (infeas == nullptr) return 1004;
  const SosData *r = sos_of(lp);
  const int32_t count = r != nullptr ? r->count : 0;
  if (!api_check_range(env, "ZLVgetsosinfeas", begin, end, 0, count)) return 1200;
  if (end < begin) return 0;
  double *own = nullptr;
  if (x == nullptr) {
    const int32_t ncols = lp->lpdata->cols;
    own = load_alloc<double>(alloc_of(env), ncols);
    if (own == nullptr) return 1001;
    // A failed fetch leaves s nonzero, which stops the loop below from running, while the release
    // of own is still reached.
    s = ncols > 0 ? solution_getx(env, lp, own, 0, ncols - 1) : 0;
    x = own;
  }
  for (int32_t k = begin; s == 0 && k <= end; ++k) infeas[k - begin] = set_infeasibility(r, k, x);
  zlvsys_free(alloc_of(env), &own);
  return s;
}

int mipquery_getsosname(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t space,
                        int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  // An empty range succeeds before the environment and problem are checked, with surplus already
  // 0.
  if (end < begin) return 0;
  ZLVLP *p = nullptr;
  int s = api_check_env_lp_exists(env, lp, &p);
  if (s != 0) return s;
  if ((s = ouris_require_mip(p)) != 0) return s;
  if ((s = cache_sync_lp(env, p)) != 0) return s;
  const SosData *r = sos_of(p);
  if (!api_check_range(env, "ZLVgetsosname", begin, end, 0, r != nullptr ? r->count : 0))
    return 1200;
  // Sets without names are reported as 1219 and not given made-up names; mipquery_defaultsosname
  // is the function that supplies defaults.
  if (r == nullptr || r->names == nullptr) return 1219;
  return nameset_getnames(r->names, names, store, space, surplus, begin, end);
}

int mipquery_getsosindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (name == nullptr || index == nullptr) return 1004;
  const SosData *r = sos_of(lp);
  const int32_t i = r != nullptr ? nameset_find(r->names, name) : -1;
  // A problem without sets and an unknown name give the same code 1210, and index is left
  // untouched in both cases.
  if (i < 0) return 1210;
  *index = i;
  return 0;
}

bool mipquery_sosnamelookup(const ZLVLP *lp) {
  const SosData *r = sos_of(lp);
  return r != nullptr && r->names != nullptr;
}

// Passes null names when there are no sets or no names, so that the default built from the letter
// 's' and i is used; buffer is the caller's storage for it.
const char *mipquery_defaultsosname(const ZLVLP *lp, int32_t i, char *buffer) {
  const SosData *r = sos_of(lp);
  return nameset_name_or_default(r != nullptr ? r->names : nullptr, 's', i, buffer);
}

int64_t mipquery_sosnamemaxlen(const ZLVLP *lp, int32_t begin, int32_t end) {
  const SosData *r = sos_of(lp);
  if (r == nullptr || r->names == nullptr) return 0;
  return nameset_maxlen(r->names, begin, end);
}

// ---- Priority order -----------------------------------------------------------------------

int mipquery_getorder(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t *priority,
                      int32_t *direction, int32_t space, int32_t *surplus) {
  if (cnt != nullptr) *cnt = 0;
  if (surplus != nullptr) *surplus = 0;
  int s = ouris_require_mip(lp);
  if (s != 0) return s;
  if ((s = cache_sync_lp(env, lp)) != 0) return s;
  if (surplus == nullptr) return 1004;
  // A stored order wins. Without one, an order is generated on the fly as the parameter asks, and
  // 3016 tells that neither exists.
  const PriorityOrder *stored = lp->mipdata != nullptr ? lp->mipdata->order : nullptr;
  PriorityOrder gen = {};
  const PriorityOrder *o = stored;
  if (o == nullptr) {
    const int32_t type = int_param(env, ZLV_PARAM_MIPORDTYPE);
    if (type <= 0) return 3016;
    s = mipquery_genorder(env, lp, type, &gen.count, &gen.indices, &gen.priority,
                          &gen.direction);
    // Nothing to release here: mipquery_genorder has already freed its arrays when it fails.
    if (s != 0) return s;
    o = &gen;
  }
  *surplus = space - o->count;
  // Space 0 is a size query: with 5 entries stored the surplus is -5 and the status 1207. The null
  // test applies just when there is room to copy into.
  if (*surplus < 0) s = 1207;
  else if (space > 0 && (indices == nullptr || cnt == nullptr)) s = 1004;
  if (s == 0 && space > 0) {
    *cnt = o->count;
    const size_t bytes = sizeof(int32_t) * size_t(o->count);
    std::memcpy(indices, o->indices, bytes);
    // Priority and direction are optional on both sides: a null output is skipped, and an array
    // the order lacks is delivered as zeros.
    if (priority != nullptr) {
      if (o->priority != nullptr) std::memcpy(priority, o->priority, bytes);
      else std::memset(priority, 0, bytes);
    }
    if (direction != nullptr) {
      if (o->direction != nullptr) std::memcpy(direction, o->direction, bytes);
      else std::memset(direction, 0, bytes);
    }
  }
  Allocator *a = alloc_of(env);
  // The gen arrays are null when the stored order was used, so these calls release generated
  // arrays and leave the problem's own order alone.
  zlvsys_free(a, &gen.indices);
  zlvsys_free(a, &gen.priority);
  zlvsys_free(a, &gen.direction);
  return s;
}

// Builds an order by one of three rules: 1 prefers high cost, 2 small bound ranges, 3 low cost per
// coefficient. A prio of 0 means the column is not in the order. On success the caller owns the
// three arrays and must free them; on failure cnt stays 0.
int mipquery_genorder(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *cnt, int32_t **indices,
                      int32_t **priority, int32_t **direction) {
  *cnt = 0;
  *indices = *priority = *direction = nullptr;
  if (type < 1 || type > 3) return 1003;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  Allocator *a = alloc_of(env);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const bool scaled = ouris_is_scaled(lp) && d->colscale != nullptr;
  double *score = load_alloc<double>(a, n, true);
  int32_t *prio = load_alloc<int32_t>(a, n, true);
  char *kind = load_alloc<char>(a, n);
  int32_t *order = load_alloc<int32_t>(a, n);
  if (score == nullptr || prio == nullptr || kind == nullptr || order == nullptr) s = 1001;
  for (int32_t j = 0; s == 0 && j < n; ++j) kind[j] = d->ctype != nullptr ? d->ctype[j] : 'C';
  if (s == 0 && type == 2) {
    double range = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const char t = kind[j];
      if (t == 'B' || t == 'S') {
        score[j] = 1.0;
      } else if (t == 'I' || t == 'N') {
        double l = d->lb[j], u = d->ub[j];
        // The infinity test uses the stored bounds, before unscaling could move them across 1e20.
        if (l > -1e20 && u < 1e20) {
          if (scaled) l /= d->colscale[j], u /= d->colscale[j];
          if (u > 2.1e9) u = 1.05e9;
          if (l < -2.1e9) l = -1.05e9;
          score[j] = std::floor(u - l);
          if (score[j] > range) range = score[j];
        } else {
          // Open ranges are kept out of range; otherwise a single one would push the other
          // priorities to the saturation limit. The later test against 1e17 picks these columns
          // out again.
          score[j] = 1e20;
        }
      }
    }
    // Ranges up to 4.2e9 pass the bound clipping, so R + 2 can exceed the
    // int32 range: priorities saturate rather than wrap to negative values.
    auto level = [](double v) { return int32_t(std::min(v, double(INT32_MAX))); };
    for (int32_t j = 0; j < n; ++j) {
      const char t = kind[j];
      // With a largest finite range of 10, a binary gets 12, an integer of range 3 gets 9, the
      // integer of range 10 gets 2 and an unbounded one 1. The + 2 keeps finite ranges above the
      // unbounded ones.
      if (t == 'B' || t == 'S') prio[j] = level(range + 2);
      else if ((t == 'I' || t == 'N') && score[j] < 1e17) prio[j] = level(range + 2 - score[j]);
      else if (t == 'I' || t == 'N') prio[j] = 1;
    }
  } else if (s == 0) {
    // Continuous members of sets and columns of general constraints are
    // candidates as well.
    mipload_marksoscolumns(kind, d->sos);
    mipbblin_link->mipbblin_mark_gc_columns(env, d->gconstr, lp, kind);
    int32_t scored = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (kind[j] == 'C' || !(std::fabs(d->obj[j]) > 1e-10)) continue;
      double v = std::fabs(d->obj[j]);
      // Costs are multiplied by the column scale where bounds are divided by it, so cost times
      // value is the same in both units.
      if (scaled) v *= d->colscale[j];
      // A column without coefficients scores 0, which also avoids the division by zero.
      if (type == 3) v = d->matcnt[j] > 0 ? v / d->matcnt[j] : 0.0;
      score[j] = v;
      ++scored;
    }
    int32_t top = 1;
    // No candidate has a cost, so there is nothing to rank and the candidates share priority 1.
    if (scored == 0) {
      for (int32_t j = 0; j < n; ++j)
        if (kind[j] != 'C') prio[j] = 1;
    } else {
      for (int32_t j = 0; j < n; ++j) order[j] = j;
      sort_idx_by_dbl_asc(n, score, order, detmt_env_clock(env));
      // The spread is that of all columns' scores (non-candidates score 0).
      const double lo = score[order[0]], hi = score[order[n - 1]];
      // A new level starts where the gap to the previous candidate exceeds a quarter of the
      // average spread. For three candidates scoring 1, 1.1 and 5 the threshold is 4 * 0.25 / 3 =
      // 0.33, giving levels 1, 1 and 2.
      const double threshold = (hi - lo) * 0.25 / scored;
      int32_t level = 0;
      double prev = 0.0;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t j = order[k];
        if (kind[j] == 'C') continue;
        if (level == 0) level = 1;
        else if (score[j] - prev > threshold) ++level;
        // The comparison is with the neighbour, not with the start of the level, so a long run of
        // small steps stays on one level.
        prev = score[j];
        prio[j] = level;
      }
      top = level;
    }
    // Rule 3 wants the cheapest column first, so the levels are mirrored: with top 2, levels 1, 1,
    // 2 become 2, 2, 1. Zero stays zero, because it marks a column outside the order.
    if (type == 3)
      for (int32_t j = 0; j < n; ++j)
        if (prio[j] != 0) prio[j] = top - prio[j] + 1;
  }
  int32_t count = 0;
  for (int32_t j = 0; s == 0 && j < n; ++j) count += prio[j] != 0;
  if (s == 0) {
    *indices = load_alloc<int32_t>(a, count);
    *priority = load_alloc<int32_t>(a, count);
    *direction = load_alloc<int32_t>(a, count, true);
    if (*indices == nullptr || *priority == nullptr || *direction == nullptr) s = 1001;
  }
  if (s == 0) {
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j)
      if (prio[j] != 0) {
        (*indices)[k] = j;
        (*priority)[k] = prio[j];
        ++k;
      }
    *cnt = count;
    if (int_param(env, ZLV_PARAM_MIPDISPLAY) != 0) {
      static const char *const ending[] = {"decreasing cost.\n", "increasing bound range.\n",
                                           "increasing cost per coefficient count.\n"};
      message_printf(env, env_results_channel(env), "Generated priority order by %s",
                     ending[type - 1]);
    }
  } else {
    // Some of the three may have been allocated before another failed, so all three are released.
    zlvsys_free(a, indices);
    zlvsys_free(a, priority);
    zlvsys_free(a, direction);
  }
  zlvsys_free(a, &score);
  zlvsys_free(a, &prio);
  zlvsys_free(a, &kind);
  zlvsys_free(a, &order);
  return s;
}

// ---- Search queries ---------------------------------------------------------------

namespace {

// Gives the search record or null; the callers turn null into 1217 or a zero result.
MipSearchState *search_of(ZLVLP *lp) {
  return mip_hassearchstate(lp) && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
}

double sense_of(const ZLVLP *lp) { return lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1.0 : 1.0; }

double best_bound(const MipSearchState *s) {
  double b = s->info.global_lower_bound;
  // Two sources may hold a lower bound in minimisation form; both are valid, so the larger one is
  // the tighter.
  if (s->tracker != nullptr) b = std::max(b, mipzbest_get_bound(s->tracker));
  return b;
}

}  // namespace

int64_t mipquery_getmipitcnt(ZLVENV *env, ZLVLP *lp, int *status) {
  int st = cache_sync_lp(env, lp);
  const MipSearchState *s = st == 0 ? search_of(lp) : nullptr;
  if (st == 0 && s == nullptr) st = 1217;
  if (status != nullptr) *status = st;
  // The count is 0 on failure, so status is what tells a failed call from a search without
  // iterations.
  return st == 0 ? mipsoln_itcount(s) : 0;
}

int mipquery_getbestobjval(ZLVENV *env, ZLVLP *lp, double *out) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (out == nullptr) return 1004;
  const MipSearchState *s = search_of(lp);
  if (s != nullptr) {
    *out = sense_of(lp) * best_bound(s);
    return 0;
  }
  // A MIP that has no search yet gets the weakest bound, -1e75 when minimising and 1e75 when
  // maximising. Other problems get 1217.
  if (!ouris_is_mip(lp)) return 1217;
  *out = sense_of(lp) * -1e75;
  return 0;
}

int mipquery_getmiprelgap(ZLVENV *env, ZLVLP *lp, double *out) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const MipSearchState *s = search_of(lp);
  if (s == nullptr) return 1217;
  if (out == nullptr) return 1004;
  double v = 0;
  // A search may exist without a solution value, in which case the status of this call is passed
  // on and out is not written.
  st = solution_getobjval(env, lp, &v);
  if (st != 0) return st;
  const double sense = sense_of(lp);
  *out = miputil_reldiff(int(sense), v, sense * best_bound(s));
  return 0;
}

int mipquery_getcutoff(ZLVENV *env, ZLVLP *lp, double *out) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const MipSearchState *s = search_of(lp);
  if (s == nullptr) return 1217;
  if (out == nullptr) return 1004;
  // The incumbent record's objective is 1e75 until a solution is found.
  const bool rec = s->incumbent != nullptr && s->incumbent->record != nullptr;
  *out = sense_of(lp) * (rec ? s->incumbent->record->solution.objective : 1e75);
  return 0;
}

int64_t mipquery_getnodecnt(ZLVENV *env, ZLVLP *lp) {
  // There is no status output: a failed sync and a missing search both read as 0 nodes.
  if (cache_sync_lp(env, lp) != 0) return 0;
  const MipSearchState *s = search_of(lp);
  return s != nullptr ? mipsoln_nodecount(s) : 0;
}

int64_t mipquery_getnodeleftcnt(ZLVENV *env, ZLVLP *lp, int *status) {
  ZLVLP *p = nullptr;
  int st = api_check_env_lp_exists(env, lp, &p);
  if (st == 0) st = ouris_require_mip(p);
  if (st == 0) st = cache_sync_lp(env, p);
  const MipSearchState *s = st == 0 ? search_of(p) : nullptr;
  if (st == 0 && s == nullptr) st = 1217;
  if (status != nullptr) *status = st;
  // The open-node count is kept in step with the node store (plus the node
  // a stopped search holds); the pending root is added on top.
  return st == 0 ? mipbb_nodesleft(s, s->stats.open_nodes) : 0;
}

int64_t mipquery_getincumbentseq(ZLVENV *env, ZLVLP *lp, int *status) {
  int st = cache_sync_lp(env, lp);
  // This test must come before the return below, which follows the chain from mipdata to the
  // incumbent's record without further null tests.
  if (st == 0 && !mip_hasincumbent(lp)) st = 1217;
  if (status != nullptr) *status = st;
  if (st != 0) return -1;
  return lp->mipdata->search->incumbent->record->solution.node_found;
}

// Types 0 and 15 are totals over three counters each. The extra counters 24 to 27 can also be
// asked for by their own number, so summing the results over the full type range would count them
// twice.
int mipquery_getnumcuts(ZLVENV *, ZLVLP *lp, int type, int *out) {
  const MipSearchState *s = search_of(lp);
  if (s == nullptr) return 1217;
  if (out == nullptr) return 1004;
  if (type < 0 || type >= 30) return 1003;
  const int32_t *c = s->stats.cut_counts;
  *out = type == 0 ? c[0] + c[24] + c[25] : type == 15 ? c[15] + c[26] + c[27] : c[type];
  return 0;
}

int mipquery_getsubmethod(ZLVENV *, ZLVLP *lp) {
  const MipSearchState *s = search_of(lp);
  return s != nullptr ? s->sub_method : 0;
}

int mipquery_getsubstat(ZLVENV *, ZLVLP *lp) {
  const MipSearchState *s = search_of(lp);
  return s != nullptr ? s->sub_status : 0;
}

int mipquery_getrootticks(ZLVENV *, ZLVLP *lp, double *ticks, double *second) {
  double t = 0, v = 0;
  const MipSearchState *s = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (s != nullptr) {
    // Ticks are reported in units of 2^20, so a count of 1048576 gives 1.0. The all-ones count is
    // a marker and is reported as 1e75. Without a search both outputs are 0 and the call still
    // succeeds.
    const uint64_t c = uint64_t(s->timing.root_ticks);
    t = c == ~uint64_t(0) ? 1e75 : double(c) * std::ldexp(1.0, -20);
    v = s->timing.root_seconds;
  }
  if (ticks != nullptr) *ticks = t;
  if (second != nullptr) *second = v;
  return 0;
}

// Copies the active cuts in row form and measures the room they need in the same pass. Room 2 rows
// and 5 nonzeros with cuts of length 3, 4, 1 stores the first cut and returns 1207 with surpluses
// -1 and -3.
int mipquery_grabactivecuts(ZLVENV *env, ZLVLP *lp, int32_t *rows, int64_t *nnz, int64_t *begins, int32_t *ind,
                            double *val, char *senses, double *rhs, int32_t row_space, int64_t nz_space,
                            int32_t *row_surplus, int64_t *nz_surplus) {
  // A presolved problem's search keeps its cuts over the presolved columns:
  // they are mapped back to the problem's own columns. Otherwise the cuts
  // of the problem's own search are read as they are.
  ZLVLP *solved = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  const bool mapped = solved != nullptr;
  const ZLVLP *owner = mapped ? solved : lp;
  const MipSearchState *s = owner->mipdata != nullptr ? owner->mipdata->search : nullptr;
  int32_t stored = 0;
  int64_t nz = 0;
  int32_t rspace = row_space;
  int64_t zspace = nz_space;
  int status = 0;
  const CutPool *pool = s != nullptr ? s->cutpool1 : nullptr;
  const CutIndexList *active = mipcpool_activelist(pool);
  const int32_t count = mipcpool_activelen(active);
  int32_t *map_ind = nullptr;
  double *map_val = nullptr;
  if (mapped && count > 0) {
    // One mapped row is built at a time, so a single pair of buffers with room for the larger
    // column count is enough.
    const int64_t n = int64_t(std::max(lp->lpdata->wcols, lp->lpdata->cols)) + 1;
    map_ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n)));
    map_val = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n)));
    if (map_ind == nullptr || map_val == nullptr) status = 1001;
  }
  CutList *common = mipcpool_commonlist(pool);
  // Remembered in a flag because status can change inside the loop, and the unlock must match the
  // lock that was taken.
  const bool locked = common != nullptr && status == 0;
  if (locked) mipcpool_rdlock(env, common);
  int32_t row = 0;
  for (int32_t i = 0; status == 0 && i < count; ++i) {
    CutRecord *r = nullptr;
    // A cut that cannot be fetched is skipped without advancing row, so the rows written stay
    // contiguous.
    if (mipcpool_activegetcut(active, i, &r) != 0 || r == nullptr) continue;
    int32_t len = r->nnz;
    const int32_t *ri = r->indices;
    const double *rv = r->values;
    double b = r->rhs;
    if (mapped) {
      // The mapped form is offset + sum pval x: the constant moves to the
      // right-hand side with its sign turned.
      double offset = 0.0;
      status = preadv_uncrushform(env, lp, r->nnz, r->indices, r->values, &len, &offset, map_ind, map_val);
      if (status < 0) status = -status;
      // Leaves by break, not return, so that the lock and both buffers are released below.
      if (status != 0) break;
      ri = map_ind;
      rv = map_val;
      b -= offset;
    }
    const bool row_room = rspace > 0;
    if (row_room) {
      if (senses != nullptr) senses[row] = r->sense;
      if (rhs != nullptr) rhs[row] = b;
    }
    --rspace;
    // Once a cut does not fit, zspace turns negative and no later one is stored, so the stored
    // cuts are the first ones. Senses and right-hand sides may be filled further than the stored
    // count.
    if (row_room && zspace >= len) {
      if (begins != nullptr) begins[row] = nz;
      for (int32_t k = 0; k < len; ++k) {
        if (ind != nullptr) ind[nz + k] = ri[k];
        if (val != nullptr) val[nz + k] = rv[k];
      }
      nz += len;
      ++stored;
    }
    zspace -= len;
    ++row;
  }
  if (locked) mipcpool_unlock(common);
  zlvsys_free(env->allocator, &map_ind);
  zlvsys_free(env->allocator, &map_val);
  if (status != 0) return status;
  if (rows != nullptr) *rows = stored;
  if (nnz != nullptr) *nnz = nz;
  if (row_surplus != nullptr) *row_surplus = rspace;
  if (nz_surplus != nullptr) *nz_surplus = zspace;
  return rspace < 0 || zspace < 0 ? 1207 : 0;
}

// Reads the incumbent without syncing; both ranges are inclusive and must lie within the problem.
// Objective and x are written before the slack part, so they are filled even if that part runs out
// of memory.
int mipquery_incumbentvalues(ZLVENV *env, ZLVLP *lp, double *objective, double *x, double *slack, int32_t rbegin,
                             int32_t rend, int32_t cbegin, int32_t cend) {
  if (!mip_hasincumbent(lp)) return 1217;
  const MipSolution &sol = lp->mipdata->search->incumbent->record->solution;
  const LpData *d = lp->lpdata;
  if (objective != nullptr) *objective = sense_of(lp) * sol.objective;
  if (x != nullptr) {
    for (int32_t j = cbegin; j <= cend; ++j) x[j - cbegin] = sol.x != nullptr && j < sol.x_len ? sol.x[j] : 0.0;
  }
  if (slack != nullptr && rend >= rbegin) {
    auto *act = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(d->rows > 0 ? d->rows : 1), sizeof(double)));
    if (act == nullptr) return 1001;
    const bool scaled = ouris_is_scaled(lp) != 0;
    // Row activities are summed column by column, as the matrix is stored that way. With scaling,
    // x is first brought to the units of the stored matrix.
    for (int32_t j = 0; j < d->cols && sol.x != nullptr && j < sol.x_len; ++j) {
      double v = sol.x[j];
      if (v == 0.0) continue;
      if (scaled) v *= d->act_colscale[j];
      for (int64_t k = d->matbeg[j], e = k + d->matcnt[j]; k < e; ++k) act[d->matind[k]] += d->matval[k] * v;
    }
    for (int32_t i = rbegin; i <= rend; ++i) {
      const char sn = d->sense[i];
      double v = 0.0;
      // A ranged row measures from its right-hand side upwards, so its sign is turned: right-hand
      // side 4 and activity 7 give 3 for 'R' but -3 for 'G'.
      if (sn == 'E' || sn == 'G' || sn == 'L')
        v = d->rhs[i] - act[i];
      else if (sn == 'R')
        v = act[i] - d->rhs[i];
      // The difference was formed in scaled row units; this takes it back to the caller's.
      if (scaled) v *= d->act_rowscale[i];
      slack[i - rbegin] = v;
    }
    detmt_charge(env, uint64_t(d->cols) * 2);
    zlvsys_free(env->allocator, &act);
  }
  return 0;
}
