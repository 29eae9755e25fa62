// Fix-and-propagate with restarts: orders, one pass, the LP solve and the
// entry.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// 1e75 stands for no objective value or cutoff, 1e20 for an infinite bound, and 2.1e9 is the limit
// beyond which a value no longer counts as an int32_t integer.
constexpr double kNone = 1e75;
constexpr double kInf = 1e20;
constexpr double kBig = 2.1e9;
constexpr int32_t kSource = 21;

// Relaxed order is enough because these are plain tallies: nothing else is read on the strength of
// their values.
std::atomic<int64_t> total_passes{0}, total_propagations{0}, total_fixings{0};

// Adds a pass's figures to the totals once, on every way out.
struct PassTally {
  int64_t propagations = 0, fixings = 0;
  ~PassTally() {
    total_passes.fetch_add(1, std::memory_order_relaxed);
    total_propagations.fetch_add(propagations, std::memory_order_relaxed);
    total_fixings.fetch_add(fixings, std::memory_order_relaxed);
  }
};

const char *search_types(const MipSearchState *state, const ZLVLP *mip) {
  const auto *t = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  return t != nullptr ? t : mip->lpdata->ctype;
}

// One step of a 64-bit linear congruential generator. Bits 32 to 62 are returned because the low
// bits of such a generator repeat quickly; the same starting state gives the same sequence.
uint32_t draw(HeurRandomState *r) {
  r->state = r->state * 6364136223846793005ULL + 1442695040888963407ULL;
  return uint32_t((r->state >> 32) & 0x7fffffff);
}

double epint_of(ZLVENV *env, const MipData *md) {
  const MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  return w != nullptr ? w->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
}

// An integer value from a bound or target, by truncation, kept within
// the magnitude the heuristic handles.
int32_t to_int(double v) {
  // The cut comes before the cast because converting a double outside int32_t's range is
  // undefined. So 1e20 becomes 2100000000, while -2.7 simply becomes -2.
  if (v >= kBig) return 2100000000;
  if (v <= -kBig) return -2100000000;
  return int32_t(v);
}

// A parameter written straight into its slot and put back later.
template <class T>
struct SavedParam {
  // A null slot means there is nothing to put back, so restore may run early and again in the
  // destructor. Call set once per restore; a second set would lose the first saved value.
  T *slot = nullptr;
  T saved{};
  void set(ZLVENV *env, int id, T value) {
    slot = static_cast<T *>(zlvparams_value_ptr(env, id));
    if (slot != nullptr) {
      saved = *slot;
      *slot = value;
    }
  }
  void restore() {
    if (slot != nullptr) *slot = saved;
    slot = nullptr;
  }
  ~SavedParam() { restore(); }
};

// The node bounds: the node LP's, integer columns rounded inward, the
// node's own tightenings applied (its cached node-presolve bounds, else
// the global bounds); columns beyond the node LP take the global bounds.
int load_node_bounds(ZLVENV *env, ZLVLP *nodelp, MipSearchState *state, const MipWorkerContext *w,
                     const char *ctype, int32_t n, double epint, double *lower, double *upper) {
  // Columns 0..k-1 exist in both problems; the tail k..n-1 has no counterpart in the node LP.
  const int32_t k = std::min(n, nodelp->lpdata->cols);
  if (k > 0 && state->glb != nullptr && state->gub != nullptr && k <= state->slack_offset) {
    int st = mipminip_get_node_bounds(env, state, nodelp, w, ctype, mipminip_current_node_id(w), lower, upper,
                                      nullptr, 0, k - 1, nullptr);
    if (st != 0) return st;
    for (int32_t j = k; j < n; ++j) {
      lower[j] = state->glb[j];
      upper[j] = state->gub[j];
    }
    uint64_t ticks = 0;
    // The tail was copied unrounded from the global bounds, so its integer columns are rounded
    // here; the pointers are shifted by k to keep types and bounds aligned.
    if (k < n) mipminip_round_int_bounds(n - k, ctype + k, lower + k, upper + k, &ticks, epint);
    detmt_charge(env, ticks + 2 * uint64_t(n - k));
    return 0;
  }
  // Fallback when the global bounds are missing or the node LP reaches past the slack offset: the
  // node LP's own bounds are read, and the whole range is rounded afterwards.
  if (k > 0) {
    int st = query_getlb(env, nodelp, lower, 0, k - 1);
    if (st == 0) st = query_getub(env, nodelp, upper, 0, k - 1);
    if (st != 0) return st;
  }
  for (int32_t j = k; j < n; ++j) {
    lower[j] = state->glb != nullptr ? state->glb[j] : -kInf;
    upper[j] = state->gub != nullptr ? state->gub[j] : kInf;
  }
  uint64_t ticks = 0;
  mipminip_round_int_bounds(n, ctype, lower, upper, &ticks, epint);
  detmt_charge(env, ticks + 2 * uint64_t(n));
  return 0;
}

// Only general integers are narrowed; a binary has at most two values anyway. x must hold a value
// for each of the n columns, which the caller ensures by requiring nl == n.
void narrow_all(int32_t n, const char *stype, const double *x, double epint, double *lower, double *upper) {
  for (int32_t j = 0; j < n; ++j)
    if (stype[j] == 'I') mipheur8_narrow(x[j], epint, &lower[j], &upper[j]);
}

}  // namespace

void mipheur8_narrow(double v, double epint, double *lower, double *upper) {
  // Domains without room for two integers stay as they are, so the pair written below never widens
  // a fixed column.
  if (!(*upper >= *lower + 1)) return;
  double p;
  if (v > kBig) p = 2100000000.0;
  else if (v > *upper) p = *upper;
  else if (v < -kBig) p = -2100000000.0;
  else if (v < *lower) p = *lower;
  else p = std::floor(v + epint);
  // p normally becomes the lower of the two values: in [0,10], v = 3.4 gives [3,4], and with a
  // tolerance of 1e-5 v = 2.999999 gives floor(3.000009) = 3 and again [3,4]. At the upper bound
  // the pair lies below instead, so v = 10 gives [9,10].
  if (p != *upper) {
    *lower = p;
    *upper = p + 1;
  } else {
    *lower = p - 1;
    *upper = p;
  }
}

// Counts for each open column the constraints that hinder moving it up or down, derives a sort key
// and a preferred bound from the counts, sorts, shuffles ties and writes the targets last. order
// and target need room for all columns of mip; on 1001 they and *count are left untouched.
int mipheur8_lock_order(ZLVENV *env, ZLVLP *mip, MipData *mipdata, MipSearchState *, const char *ctype,
                        const double *lower, const double *upper, int kind, int32_t *count, int32_t *order,
                        int32_t *target) {
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  const double osense = d->objsen < 0 ? -1.0 : 1.0;
  Allocator *a = env->allocator;
  int64_t *key = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int64_t)));
  int32_t *lockt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  if (key == nullptr || lockt == nullptr) {
    if (key != nullptr) zlvsys_free(a, &key);
    if (lockt != nullptr) zlvsys_free(a, &lockt);
    return 1001;
  }
  const IndicatorSet *ind = d->indset;
  uint64_t work = 0;
  int32_t c = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Fixed and continuous columns never enter the order, so count may be smaller than n, even 0.
    if (ctype[j] == 'C' || lower[j] == upper[j]) continue;
    int64_t up = 0, down = 0;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= d->rows) continue;
      const char s = d->sense[i];
      double v = d->matval[k];
      // An equality row hinders both directions whatever the coefficient's sign.
      if (s == 'E') {
        ++up;
        ++down;
        continue;
      }
      // Negating turns an at-least row into an at-most row, so one test serves both: a positive
      // coefficient hinders going up, anything else going down. Senses other than E and G are
      // counted as at-most.
      if (s == 'G') v = -v;
      if (v > 0) ++up;
      else ++down;
    }
    work += uint64_t(d->matend[j] - d->matbeg[j]) + 1;
    if (ind != nullptr && ind->count > 0) {
      // If the index by indicator column is stale or does not reach j, the charge covers the whole
      // set.
      if (!mipivar_byind_current(ind) || j >= ind->byind_cols) work += uint64_t(ind->count);
      mipivar_each_on_indicator(ind, j, [&](int32_t q) {
        if (q < 0 || q >= ind->count) return;
        if (ind->state[q] < 0) ++down;
        else ++up;
      });
    }
    const bool fl = lower[j] > -kInf, fu = upper[j] < kInf;
    double t = 0.0;
    int64_t kv;
    // The target is the bound in the less hindered direction, and the key is minus that
    // direction's count. With up = 5, down = 2 and a finite lower bound the target is the lower
    // bound and the key -2; a column with key -4 comes before it.
    if (down < up && fl) {
      t = lower[j];
      kv = -down;
    } else if (down > up && fu) {
      t = upper[j];
      kv = -up;
    } else if (fl && fu) {
      t = osense * d->obj[j] < 0 ? lower[j] : upper[j];
      kv = -up;
    } else if (fu) {
      // Here the less hindered direction has no finite bound, or the counts tie with one bound
      // infinite. The key is zero or positive, so these columns sort behind those with negative
      // keys.
      t = upper[j];
      kv = down;
    } else if (fl) {
      t = lower[j];
      kv = up;
    } else {
      // Close to the largest int64_t, so columns free on both sides come last; their target stays
      // 0.
      kv = 9223372036800000000LL;
    }
    order[c] = j;
    // Keys and lock targets are indexed by column, not by position, so they stay valid while order
    // is sorted and shuffled.
    key[j] = kv;
    lockt[j] = to_int(t);
    ++c;
  }
  DetClock *clock = detmt_env_clock(env);
  sort_idx_by_long_asc(c, key, order, clock);
  // Runs of equal keys are shuffled with the worker's generator.
  HeurRandomState *rs = mipdata != nullptr && mipdata->worker != nullptr ? &mipdata->worker->random : nullptr;
  // Without a worker there is no generator, and ties keep the order the sort gave them.
  for (int32_t s = 0; s < c && rs != nullptr;) {
    int32_t e = s + 1;
    while (e < c && key[order[e]] == key[order[s]]) ++e;
    const int32_t len = e - s;
    for (int32_t k = 0; k < len; ++k) {
      // Swaps a random entry of the rest of the run to its end, then shortens the rest by one.
      // Runs of length one draw too, so a call advances the generator by exactly c steps.
      const int32_t pick = s + int32_t(draw(rs) % uint32_t(len - k));
      std::swap(order[e - 1 - k], order[pick]);
    }
    s = e;
  }
  for (int32_t q = 0; q < c; ++q) {
    const int32_t j = order[q];
    double t;
    // Targets go by position and therefore wait until the order is final. Kind -1 takes the lock
    // targets, kind 0 prefers the lower bound and kind 1 the upper; with only an upper bound of 4,
    // kind 0 also aims at 4, and a free column gets 0.
    if (kind == -1) {
      target[q] = lockt[j];
      continue;
    }
    if (kind == 0) t = lower[j] > -kInf ? lower[j] : upper[j] < kInf ? upper[j] : 0.0;
    else t = upper[j] < kInf ? upper[j] : lower[j] > -kInf ? lower[j] : 0.0;
    target[q] = to_int(std::floor(t + 0.5));
  }
  detmt_charge(env, work + 3 * uint64_t(c));
  *count = c;
  zlvsys_free(a, &key);
  zlvsys_free(a, &lockt);
  return 0;
}

// Fills order in three groups, each taking only columns the earlier ones left open: members of
// cliques tight at the LP values, then columns with positive reduced cost, then the rest by
// closeness to an integer. Reads the worker's x, which must already hold LP values.
int mipheur8_lp_order(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipSearchState *state,
                      const char *ctype, const double *lower, const double *upper, int32_t *count, int32_t *order,
                      int32_t *target) {
  MipWorkerContext *w = mipdata->worker;
  const int32_t n = mip->lpdata->cols;
  const int32_t nl = std::min(n, nodelp->lpdata->cols);
  const double *x = w->x;
  const double epint = w->int_tol;
  Allocator *a = env->allocator;
  double *dj = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  double *keys = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  char *placed = static_cast<char *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 1));
  int st = 0;
  if (dj == nullptr || keys == nullptr || placed == nullptr) st = 1001;
  // Reduced costs in the model's scale; without them the group is empty.
  if (st == 0 && nl > 0 && solution_getdj(env, nodelp, dj, 0, nl - 1) != 0) std::fill(dj, dj + n, 0.0);
  int32_t c = 0;
  uint64_t work = 0;
  // placed keeps a column from entering twice, which also bounds c by n and so keeps order, target
  // and keys within their size.
  auto open = [&](int32_t j) { return j >= 0 && j < n && ctype[j] != 'C' && lower[j] != upper[j] && !placed[j]; };
  auto place = [&](int32_t j, int32_t t) {
    placed[j] = 1;
    order[c] = j;
    target[c++] = t;
  };
  const CliqueTable *table =
      st == 0 && state->cliques != nullptr ? mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques))
                                           : nullptr;
  if (table != nullptr && table->count > 0) {
    const int32_t Q = table->count;
    // Starting at a random clique and wrapping around varies which clique claims a shared column
    // first, while each clique is still visited once.
    const int32_t s0 = int32_t(draw(&w->random) % uint32_t(Q));
    for (int32_t t = 0; t < Q; ++t) {
      const int32_t q = (s0 + t) % Q;
      const int32_t len = table->lengths[q];
      const int32_t *lits = table->literals[q];
      work += uint64_t(len > 0 ? len : 0) + 1;
      bool skip = len <= 0, bad = false;
      double sum = 0.0, bestv = -1.0;
      int32_t best = 0;
      for (int32_t k = 0; k < len && !skip; ++k) {
        const int32_t v = lits[k];
        const int32_t j = mipcliq_literal_column(v);
        if (j < 0 || j >= n) {
          bad = true;
          break;
        }
        // A literal already fixed to one settles the clique, so nothing is left to choose in it.
        if ((v > 0 && lower[j] == 1.0) || (v <= 0 && upper[j] == 0.0)) skip = true;
        const double val = v > 0 ? x[j] : 1.0 - x[j];
        sum += val;
        // The best literal must still be able to become one; fixed-out literals add to the sum but
        // cannot be chosen.
        const bool can = v > 0 ? upper[j] == 1.0 : lower[j] == 0.0;
        if (can && val > bestv) {
          bestv = val;
          best = v;
        }
      }
      // Only cliques whose literals add up to about one in the LP are used. With x1 = 0.6 and the
      // complement of x2 at 0.4 the sum is 1: x1 is placed first with target 1, then x2 with
      // target 1, which makes its complement zero.
      if (skip || bad || best == 0 || !(sum > 0.9999)) continue;
      const int32_t bj = mipcliq_literal_column(best);
      if (open(bj)) place(bj, best > 0 ? 1 : 0);
      for (int32_t k = 0; k < len; ++k) {
        const int32_t v = lits[k];
        if (v == best) continue;
        const int32_t j = mipcliq_literal_column(v);
        if (open(j)) place(j, v > 0 ? 0 : 1);
      }
    }
  }
  auto nearer = [&](int32_t j) {
    // Picks the bound closer to the LP value, the upper one on a tie: in [0,1], 0.3 gives 0 and
    // 0.5 gives 1.
    return to_int(upper[j] - x[j] > x[j] - lower[j] ? std::floor(lower[j] + 0.5) : std::floor(upper[j] + 0.5));
  };
  if (st == 0) {
    const int32_t g2 = c;
    for (int32_t j = 0; j < n; ++j)
      if (open(j) && dj[j] > 1e-6) {
        placed[j] = 1;
        order[c] = j;
        keys[c++] = dj[j];
      }
    // Largest reduced cost first. Zero and negative reduced costs were not collected and fall into
    // the next group.
    sort_dbl_int_desc(c - g2, keys + g2, order + g2, detmt_env_clock(env));
    const int32_t g3 = c;
    for (int32_t j = 0; j < n; ++j)
      if (open(j)) {
        // Distance to the nearest integer: 2.7 gives h = 0.7 and key 0.3. The ascending sort puts
        // nearly integral columns first and the most fractional last.
        const double h = std::fabs(x[j] - std::floor(x[j] + epint));
        placed[j] = 1;
        order[c] = j;
        keys[c++] = std::min(h, 1.0 - h);
      }
    sort_dbl_int_asc(c - g3, keys + g3, order + g3, detmt_env_clock(env));
    // The sorts move only keys and order together, so targets are filled in afterwards. Clique
    // targets before g2 stay as placed.
    for (int32_t q = g2; q < c; ++q) target[q] = nearer(order[q]);
    work += 3 * uint64_t(n);
  }
  detmt_charge(env, work);
  *count = c;
  if (dj != nullptr) zlvsys_free(a, &dj);
  if (keys != nullptr) zlvsys_free(a, &keys);
  if (placed != nullptr) zlvsys_free(a, &placed);
  return st;
}

void mipheur8_counters(FixPropCounters *out) {
  // The three loads are separate, so with passes still running the figures may belong to slightly
  // different moments.
  out->passes = total_passes.load(std::memory_order_relaxed);
  out->propagations = total_propagations.load(std::memory_order_relaxed);
  out->fixings = total_fixings.load(std::memory_order_relaxed);
}

// Fixes the candidates in turn inside lower and upper, which the propagation changes in place.
// When a position is returned in *stop, the bounds are left half-worked; the caller reloads them
// before another pass.
int mipheur8_dive(ZLVENV *env, ZLVLP *mip, MipData *mipdata, MipSearchState *state, int32_t maxfail, int32_t count,
                  int32_t *order, int32_t *target, double *lower, double *upper, int32_t *stop, int32_t *failures) {
  *stop = kFpStopHard;
  *failures = 0;
  const double epint = epint_of(env, mipdata);
  FixPropPass p;
  int st = mipheur8_pass_init(env, &p, mip, state, lower, upper, epint);
  if (st != 0) return st;
  // Read once per pass, so an incumbent found meanwhile does not tighten the cutoff of a running
  // pass.
  const double cutoff = state->incumbent != nullptr ? mipincum_get_effective_cutoff(state->incumbent) : kNone;
  PassTally tally;
  int32_t consecutive = 0;
  int32_t K = 0;
  bool stopped = false;
  for (; K < count; ++K) {
    const int term = callback_check_termination(env);
    if (term != 0) {
      st = callback_map_lp_status_to_mip(term);
      *stop = kFpStopHard;
      mipheur8_pass_free(env, &p);
      return st;
    }
    const int32_t j = order[K];
    // Earlier propagation has often fixed the column already; that costs no fixing and no failure.
    if (j < 0 || j >= p.n || upper[j] - lower[j] <= 1e-10) continue;
    // Emptying both lists here confines a later undo to this fixing; everything accepted before it
    // stays.
    mipprobe_set_clear(&p.lo);
    mipprobe_set_clear(&p.up);
    // The target clamped into the current domain.
    int64_t t = target[K];
    const int32_t lj = to_int(lower[j]), uj = to_int(upper[j]);
    // Propagation may have moved the domain away from the target: target 1 in [2,5] becomes 2. The
    // clamped value is stored back, so the next pass starts from it.
    if (t < lj) t = lj;
    if (t > uj) t = uj;
    target[K] = int32_t(t);
    // A value of this size stands for a missing bound or one too large to fix at, so the pass
    // stops at this column.
    if (std::fabs(double(t)) >= 2100000000.0) {
      *stop = K;
      stopped = true;
      break;
    }
    const double tv = double(t);
    const bool at_lower = tv == lower[j], at_upper = tv == upper[j];
    // Only a target at an end of the domain leaves a single other side to try. A target in the
    // middle leaves values on both sides, so its failure ends the pass.
    const bool opposite = at_lower || at_upper;
    if (at_lower) {
      mipheur8_set_bound(&p, j, 'U', tv);
    } else if (at_upper) {
      mipheur8_set_bound(&p, j, 'L', tv);
    } else {
      mipheur8_set_bound(&p, j, 'U', tv);
      mipheur8_set_bound(&p, j, 'L', tv);
    }
    ++tally.fixings;
    ++tally.propagations;
    int r = mipheur8_propagate(env, &p, cutoff, epint);
    if (r == kFpFeasible) {
      consecutive = 0;
      continue;
    }
    ++*failures;
    ++consecutive;
    // The second limit stops at the eleventh failed first direction in a row. A fixing rescued by
    // the other direction does not reset the run; only a first direction that holds does.
    if (!opposite || *failures > maxfail || consecutive > 10) {
      *stop = K;
      stopped = true;
      break;
    }
    const int first = r;
    // Must come before the bounds of j are read again, because the other attempt fixes j at the
    // opposite end of its domain as it was before the first one.
    mipheur8_undo_all(&p);
    if (at_lower) {
      if (upper[j] > kBig) {
        *stop = K;
        stopped = true;
        break;
      }
      mipheur8_set_bound(&p, j, 'L', upper[j]);
    } else {
      if (lower[j] < -kBig) {
        *stop = K;
        stopped = true;
        break;
      }
      mipheur8_set_bound(&p, j, 'U', lower[j]);
    }
    ++tally.propagations;
    r = mipheur8_propagate(env, &p, cutoff, epint);
    // The first direction failed on the objective, so the cutoff is close. With cutoff 100 and
    // minimum activity 97 the slack is 3 plus the tolerance; the objective row tightens bounds
    // with it, and their effects are propagated before the fixing counts as held.
    if (r == kFpFeasible && first == kFpCutoff) {
      const double slack = cutoff - p.minact[p.m] + p.eprhs;
      if (slack < 0) {
        r = kFpCutoff;
      } else {
        mipheur8_propagate_row(&p, p.m, 0, slack);
        ++tally.propagations;
        r = mipheur8_propagate(env, &p, cutoff, epint);
      }
    }
    if (r != kFpFeasible) {
      *stop = K;
      stopped = true;
      break;
    }
  }
  mipheur8_pass_free(env, &p);
  if (stopped) return 0;
  // Every candidate fixed: the node's own domain propagation confirms the
  // box (continuous bounds it tightens stay implied by the rows).
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  int infeasible = 0;
  int64_t moved = 0;
  // Without a worker the propagation data lands in this local holder and is released right after
  // the call; with one it stays in the worker.
  void *holder = nullptr;
  st = mipminip_propagate_bounds(env, mip, lower, upper, w != nullptr ? &w->nodeprop : &holder, &infeasible,
                                 &moved);
  if (holder != nullptr) mipminip_free_node_data(env, &holder);
  if (st != 0) return st;
  *stop = infeasible ? kFpStopHard : -1;
  return 0;
}

// Status and outcome are separate: the return value reports errors, while *failed says whether an
// optimal basis exists. Callers need to check both.
int mipheur8_solve_lp(ZLVENV *env, ZLVLP *lp, int32_t *failed, double factor) {
  int st = 0;
  {
    // The inner block ends before the result is judged, so the destructors put every parameter
    // back whatever the solve returned.
    SavedParam<int32_t> pre, agg, adv, dep, per;
    SavedParam<double> dt;
    pre.set(env, ZLV_PARAM_PREIND, 1);
    agg.set(env, ZLV_PARAM_AGGIND, -1);
    adv.set(env, ZLV_PARAM_ADVIND, 0);
    dep.set(env, ZLV_PARAM_DEPIND, 0);
    per.set(env, ZLV_PARAM_PERLIM, 1);
    if (factor > 0) {
      const double cur = zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75);
      // The limit grows with the columns up to 1000: 10000 columns give 200, doubled to 400 by
      // factor 2. A tighter limit already set wins before the factor is applied.
      dt.set(env, ZLV_PARAM_DETTILIM, factor * std::min(cur, std::min(1000.0, 0.02 * double(lp->lpdata->cols))));
    }
    st = stubs_run_primal(env, lp, nullptr);
  }
  if (failed != nullptr) *failed = st != 0 || ouris_has_basis(lp) == 0 || lp->solstat != 1 ? 1 : 0;
  // Running into the deterministic time limit is no error for the caller, but *failed is already
  // set from the raw status.
  return callback_is_dettime_status(st) ? 0 : st;
}

int mipheur8_fixprop(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                     MipRunContext *run, MipNode *node, int kind, int32_t rounds, int32_t maxfail, int32_t objmode,
                     int32_t xready, int32_t budget, int *found, double *objective, int32_t *lpfail, int32_t slot) {
  // The outputs get their values before the arguments are checked, so they are defined even on
  // 1004.
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = kNone;
  if (lpfail != nullptr) *lpfail = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr || found == nullptr ||
      objective == nullptr || kind < -1 || kind > 2)
    return 1004;
  // Without the search state's row-wise copy there is nothing to propagate
  // over: the heuristic runs as switched off.
  if (state->prop_rows < 0 || state->prop_cols != mip->lpdata->cols ||
      state->slots[MIPSLOT_PROP_ROWBEG].data == nullptr)
    return 0;
  // Cones over other columns than the pass's would go unswept.
  if (const auto *cones = static_cast<const MipConeRecord *>(state->slots[MIPSLOT_CONES].data);
      cones != nullptr && cones->ncones > 0 && cones->ncols != mip->lpdata->cols)
    return 0;
  // Raised only after the early returns and lowered at the single exit below; a plain return in
  // between would leave the depth too high.
  ++w->heur_depth;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  const int32_t nl = std::min(n, nodelp->lpdata->cols);
  const char *stype = search_types(state, mip);
  const double epint = w->int_tol;
  Allocator *a = env->allocator;
  SavedParam<double> ulim, llim;
  std::vector<double> saved_obj;
  bool obj_off = false, packed = false;
  bool ready = xready != 0;
  int32_t *order = nullptr, *target = nullptr;
  double *lower = nullptr, *upper = nullptr;
  uint64_t work = 0;
  int st = 0;
  // Runs at most once per zeroing, since obj_off guards it, so the completion and the common exit
  // may both call it. An earlier error in st is kept over its own.
  auto restore_objective = [&]() {
    if (!obj_off) return;
    obj_off = false;
    std::vector<int32_t> idx(size_t(nl > 0 ? nl : 1));
    for (int32_t j = 0; j < nl; ++j) idx[size_t(j)] = j;
    const int r = nl > 0 ? uchange_chgobj(env, nodelp, nl, idx.data(), saved_obj.data()) : 0;
    if (st == 0) st = r;
    ulim.restore();
    llim.restore();
  };
  std::vector<double> raw_obj, raw_scale;
  int32_t raw_scale_mode = -1;
  // The work runs in a lambda so that each early return still reaches the shared cleanup, with st
  // carrying the result.
  [&]() {
    bool has_obj = false;
    // With an all-zero objective there is nothing to take out, and the LP is used as it stands.
    for (int32_t j = 0; j < n && !has_obj; ++j) has_obj = d->obj[j] != 0.0;
    if (objmode != 0 && has_obj) {
      if (node != nullptr) {
        // The node is packed before its LP is first changed, so the restore at the end has the
        // original state to return to.
        if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
        packed = true;
      }
      saved_obj.assign(size_t(nl > 0 ? nl : 1), 0.0);
      // Two copies are held: the stored coefficients as they lie in the LP, for an exact restore,
      // and the queried ones, for the regular change call.
      raw_obj.assign(nodelp->lpdata->obj, nodelp->lpdata->obj + nl);
      raw_scale_mode = nodelp->lpdata->scale_mode;
      if (raw_scale_mode >= 0 && nodelp->lpdata->colscale != nullptr)
        raw_scale.assign(nodelp->lpdata->colscale, nodelp->lpdata->colscale + nl);
      if (nl > 0 && (st = query_getobj(env, nodelp, saved_obj.data(), 0, nl - 1)) != 0) return;
      std::vector<int32_t> idx(size_t(nl > 0 ? nl : 1));
      std::vector<double> zero(size_t(nl > 0 ? nl : 1), 0.0);
      for (int32_t j = 0; j < nl; ++j) idx[size_t(j)] = j;
      if (nl > 0 && (st = uchange_chgobj(env, nodelp, nl, idx.data(), zero.data())) != 0) return;
      obj_off = true;
      // The limits were meant for the real objective; against a zero objective they could end the
      // solve early.
      ulim.set(env, ZLV_PARAM_OBJULIM, 1e75);
      llim.set(env, ZLV_PARAM_OBJLLIM, -1e75);
      if (kind == 2) {
        int32_t failed = 0;
        // Kind 2 orders by LP values and reduced costs, so it needs a fresh optimal solution of
        // the LP without objective; a failure gives up the heuristic without an error.
        if ((st = mipheur8_solve_lp(env, nodelp, &failed, budget != 0 ? 1.0 : 0.0)) != 0) return;
        if (lpfail != nullptr) *lpfail = failed;
        if (failed) return;
      }
    }
    // Primal values are there when the solution queries answer.
    const bool values = ouris_has_solution(nodelp) != 0;
    if (kind == 2 && (ouris_has_basis(nodelp) == 0 || !values)) return;
    if (!ready && ouris_has_basis(nodelp) != 0 && values && nl > 0) {
      if ((st = solution_getx(env, nodelp, w->x, 0, nl - 1)) != 0) return;
      ready = true;
    }
    order = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
    target = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
    lower = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
    upper = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
    if (order == nullptr || target == nullptr || lower == nullptr || upper == nullptr) {
      st = 1001;
      return;
    }
    // These bounds serve only to build the order. Each pass loads them again because the dive
    // overwrites them.
    if ((st = load_node_bounds(env, nodelp, state, w, d->ctype, n, epint, lower, upper)) != 0) return;
    // Narrowing needs an LP value for each column, so it is left out when the node LP has fewer
    // columns than the problem.
    if (ready && nl == n) narrow_all(n, stype, w->x, epint, lower, upper);
    int32_t count = 0;
    if (kind == 2) st = mipheur8_lp_order(env, mip, nodelp, mipdata, state, stype, lower, upper, &count, order, target);
    else st = mipheur8_lock_order(env, mip, mipdata, state, stype, lower, upper, kind, &count, order, target);
    if (st != 0) return;
    DetClock *clock = detmt_env_clock(env);
    uint64_t U = 0;
    if (budget != 0) {
      const double t = std::min(1000.0, 0.02 * double(nodelp->lpdata->cols));
      // For 10000 columns this is 200 for kind 2 and 20 for the lock orders, converted to clock
      // ticks.
      U = detmt_ticks_to_count(kind == 2 ? t : t / 10.0);
    }
    const uint64_t start = clock->count;
    int32_t stop = kFpStopHard;
    for (int32_t r = 1;; ++r) {
      if ((st = load_node_bounds(env, nodelp, state, w, d->ctype, n, epint, lower, upper)) != 0) return;
      if (ready && nl == n) narrow_all(n, stype, w->x, epint, lower, upper);
      int32_t fails = 0;
      if ((st = mipheur8_dive(env, mip, mipdata, state, maxfail, count, order, target, lower, upper, &stop,
                              &fails)) != 0)
        return;
      // Neither value is a position: a negative one is success, the hard stop allows no retry.
      if (stop < 0 || stop == kFpStopHard) break;
      const int32_t pc = order[stop], pt = target[stop];
      // Moves the failing column to the front and shifts those before it by one: order 4 7 2 9
      // with stop 2 becomes 2 4 7 9. The ranges overlap, hence memmove.
      std::memmove(order + 1, order, sizeof(int32_t) * size_t(stop));
      std::memmove(target + 1, target, sizeof(int32_t) * size_t(stop));
      order[0] = pc;
      target[0] = pt;
      work += uint64_t(stop) + 1;
      if (r >= rounds) return;
      // The limits are tested after a pass, so one pass runs even with rounds at 0, and the tick
      // limit cannot stop the loop before the second.
      if (r >= 2 && U > 0 && clock->count - start > U) return;
    }
    if (stop != -1) return;
    // Completion.
    if (node != nullptr && !packed) {
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    if (objmode == 0) {
      // After a complete pass lower equals upper in the integer columns up to the fixing
      // tolerance, so lower serves as the vector of values to fix.
      st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, lower, 0, 0, nullptr, nullptr, found,
                                    nullptr, objective, slot, 0, kSource);
      return;
    }
    {
      std::vector<int32_t> ind;
      std::vector<char> lu;
      std::vector<double> bd;
      // Both bounds of each node LP column are replaced, continuous ones included, so the LP is
      // solved inside the box the pass ended with.
      for (int32_t j = 0; j < nl; ++j) {
        ind.insert(ind.end(), {j, j});
        lu.insert(lu.end(), {'L', 'U'});
        bd.insert(bd.end(), {lower[j], upper[j]});
      }
      if (!ind.empty() && (st = uchange_chgbds(env, nodelp, int32_t(ind.size()), ind.data(), lu.data(), bd.data())) != 0)
        return;
    }
    int32_t failed = 0;
    st = mipheur8_solve_lp(env, nodelp, &failed, budget != 0 ? 2.0 : 0.0);
    if (lpfail != nullptr) *lpfail = failed;
    if (st != 0 || nodelp->solstat != 1) return;
    // lower is reused for the LP solution; its bounds are already in the LP and not needed again.
    if (nl > 0 && (st = solution_getx(env, nodelp, lower, 0, nl - 1)) != 0) return;
    // The real objective must be back before the point is completed by a second LP, which would
    // otherwise optimise nothing.
    restore_objective();
    if (st != 0) return;
    if (objmode == 1) {
      int accepted = 0;
      double obj = kNone;
      st = heurmgr_submitsol(env, state, nullptr, mip, w, 1, 1, 0, 0, lower, kSource, &accepted, &obj);
      if (st == 0 && accepted) {
        *found = 1;
        *objective = obj;
      }
    } else {
      st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, lower, 0, 0, nullptr, nullptr, found,
                                    nullptr, objective, slot, 0, kSource);
    }
  }();
  // Covers the paths that left the lambda with the objective still zeroed; after a regular
  // completion it does nothing.
  restore_objective();
  // Through the column scale the objective comes back only to the last
  // bit; the held coefficients are put back exactly while the LP keeps the
  // column scale they were held under (an LP solve may scale it anew).
  const LpData *nd = nodelp->lpdata;
  // Stored coefficients depend on the column scale, so the raw copy fits only if the scale mode
  // and every factor match, or there was no scaling before and is none now.
  const bool same_scale =
      nd->scale_mode == raw_scale_mode &&
      (raw_scale.empty() ? !(nd->scale_mode >= 0 && nd->colscale != nullptr)
                         : nd->colscale != nullptr && std::equal(raw_scale.begin(), raw_scale.end(), nd->colscale));
  if (!raw_obj.empty() && nd->cols >= nl && same_scale)
    std::memcpy(nodelp->lpdata->obj, raw_obj.data(), sizeof(double) * size_t(nl));
  // A packed node comes back from its record; without one the node LP
  // keeps what the completion left in it, and its objective is back.
  if (packed) st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, nullptr, node, 0, st);
  if (order != nullptr) zlvsys_free(a, &order);
  if (target != nullptr) zlvsys_free(a, &target);
  if (lower != nullptr) zlvsys_free(a, &lower);
  if (upper != nullptr) zlvsys_free(a, &upper);
  detmt_charge(env, work + 4 * uint64_t(n));
  // A completion may have written an objective without finding a solution, so the value is reset
  // to keep both outputs consistent.
  if (*found == 0) *objective = kNone;
  --w->heur_depth;
  return st;
}
