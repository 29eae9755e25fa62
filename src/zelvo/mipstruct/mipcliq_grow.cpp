// Clique extension, growth with domination removal, and merging by literal
// closure.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int32_t mark_index(const CliqueTable *t, int32_t v) { return v > 0 ? v - 1 : t->ncols + ~v; }
int32_t own_count(const CliqueTable *t, int32_t v) {
  const int32_t c = mipcliq_literal_column(v);
  return v > 0 ? t->occ_count1[c] : t->occ_count0[c];
}
const int32_t *own_list(const CliqueTable *t, int32_t v) {
  const int32_t c = mipcliq_literal_column(v);
  return v > 0 ? t->occ1[c] : t->occ0[c];
}

// Appends literal v to slot s (kind becomes grown). 0 or 1001.
int append_literal(ZLVENV *env, CliqueTable *t, int32_t s, int32_t v) {
  void *p = nullptr;
  const int32_t len = t->lengths[s];
  if (mempool_realloc(env->allocator, t->pool, t->literals[s], &p, sizeof(int32_t) * (size_t(len) + 1)) != 0)
    return 1001;
  t->literals[s] = static_cast<int32_t *>(p);
  t->literals[s][len] = v;
  t->lengths[s] = len + 1;
  t->kinds[s] = MIPCLIQ_GROWN;
  ++t->total;
  if (t->occ0 != nullptr) {
    const int32_t c = mipcliq_literal_column(v);
    int32_t **lists = v > 0 ? t->occ1 : t->occ0;
    int32_t *counts = v > 0 ? t->occ_count1 : t->occ_count0;
    void *q = nullptr;
    if (mempool_realloc(env->allocator, t->pool, lists[c], &q, sizeof(int32_t) * (size_t(counts[c]) + 1)) != 0)
      return 1001;
    lists[c] = static_cast<int32_t *>(q);
    lists[c][counts[c]++] = s;
  }
  return 0;
}

// Literal keys for the candidate orderings of mode bits 0-3 (sign folded in
// so that an ascending sort gives the order); false when none applies.
bool candidate_key(const CliqueTable *t, int32_t v, int32_t code, int32_t *key) {
  const int32_t c = mipcliq_literal_column(v);
  const int64_t z = t->occ_count0[c], o = t->occ_count1[c];
  const int64_t own = v > 0 ? o : z, comp = v > 0 ? z : o;
  int64_t s;
  switch ((code + 1) / 2) {
    case 1: s = z + o; break;
    case 2: s = comp; break;
    case 3: s = own; break;
    case 4: s = std::min<int64_t>(2100000000, (z + 1) * (o + 1)); break;
    case 5: s = std::min<int64_t>(2100000000, z * o); break;
    default: return false;  // orderings through the score cache keep the order
  }
  *key = int32_t(code % 2 == 1 ? -s : s);
  return true;
}


// The probing time and tick limits, measured on the caller's stopwatch:
// the seconds are looked at whenever the tick count has moved on by more
// than 10,000,000 units since the last look, the ticks at every test.
struct ProbeWatch {
  ZLVENV *env;
  const TimerRecord *timer;
  double seconds, ticks;
  uint64_t last;
  // from_zero: the first reading of the time limit counts from tick 0
  // (else from now).
  ProbeWatch(ZLVENV *e, const TimerRecord *w, bool from_zero = false)
      : env(e),
        timer(w),
        seconds(zlvparams_dbl_or(e, ZLV_PARAM_PROBETIME, 1e75)),
        ticks(zlvparams_dbl_or(e, ZLV_PARAM_PROBEDETTIME, 1e75)),
        last(from_zero ? 0 : detmt_env_clock(e)->count) {}
  // A probing limit governs the pass instead of its work budget.
  bool limited() const { return seconds < 1e75 || ticks < 1e75; }
  bool over() {
    if (timer == nullptr) return false;
    if (ticks < 1e75 && zeit_ticks_elapsed(env, timer) > ticks) return true;
    if (seconds < 1e75) {
      const uint64_t now = detmt_env_clock(env)->count;
      if (now - last > 10000000ULL) {
        last = now;
        if (zeit_elapsed(env, timer) > seconds) return true;
      }
    }
    return false;
  }
};

// Per-thread stamps by clique slot: a slot holds the current generation
// while it is one of the intersected literal's cliques.
struct SlotStamps {
  std::vector<uint32_t> stamp;
  uint32_t generation = 0;
  // Starts a generation over count slots; false when the stamps cannot grow.
  bool begin(int32_t count) {
    if (stamp.size() < size_t(count)) {
      try {
        stamp.resize(size_t(count), 0);
      } catch (const std::bad_alloc &) {
        return false;
      }
    }
    if (++generation == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      generation = 1;
    }
    return true;
  }
};

thread_local SlotStamps slot_stamps;

// The occurrence lists of a closure's literals copied side by side, so that
// testing the remaining candidates reads memory in order: entry q of
// start / count describes lit[q] and moves with it.
struct ClosureLists {
  std::vector<int32_t> slots, count;
  std::vector<int64_t> start;
  bool build(const CliqueTable *t, const int32_t *lit, int32_t end) {
    try {
      start.resize(size_t(end));
      count.resize(size_t(end));
      slots.clear();
      for (int32_t q = 0; q < end; ++q) {
        const int32_t c = own_count(t, lit[q]);
        const int32_t *o = own_list(t, lit[q]);
        start[size_t(q)] = int64_t(slots.size());
        count[size_t(q)] = c;
        slots.insert(slots.end(), o, o + c);
      }
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }
};

thread_local ClosureLists closure_lists;

// mipcliq_intersect on the copied lists. With unique, no candidate past pos
// repeats another, so the marks that drop repeats are not needed on the way
// through the candidates' lists.
uint64_t intersect_copied(const CliqueTable *t, int32_t pos, int32_t *end, int32_t *lit, int32_t *marks,
                          ClosureLists &cl, bool unique) {
  const int32_t a = lit[pos];
  const int32_t cnt = own_count(t, a);
  const int32_t *occ = own_list(t, a);
  uint64_t work = 0;
  for (int32_t k = 0; k < cnt; ++k) work += uint64_t(t->lengths[occ[k]]);
  int64_t *start = cl.start.data();
  int32_t *count = cl.count.data();
  const int32_t *slots = cl.slots.data();
  uint64_t by_candidates = uint64_t(cnt);
  for (int32_t q = pos + 1; q < *end && by_candidates < work; ++q) by_candidates += uint64_t(count[q]);
  int32_t keep = pos + 1;
  auto move = [&](int32_t q) {
    lit[keep] = lit[q];
    start[keep] = start[q];
    count[keep] = count[q];
    ++keep;
  };
  if (by_candidates < work && slot_stamps.begin(t->count)) {
    uint32_t *stamp = slot_stamps.stamp.data();
    const uint32_t g = slot_stamps.generation;
    for (int32_t k = 0; k < cnt; ++k)
      if (t->lengths[occ[k]] > 0) stamp[occ[k]] = g;
    if (!unique)
      for (int32_t q = pos + 1; q < *end; ++q) marks[mark_index(t, lit[q])] = 0;
    for (int32_t q = pos + 1; q < *end; ++q) {
      if (!unique) {
        const int32_t mi = mark_index(t, lit[q]);
        const bool first = marks[mi] == 0;
        marks[mi] = -1;
        if (!first) continue;
      }
      const int32_t *vo = slots + start[q];
      bool shared = false;
      for (int32_t k = 0; k < count[q] && !shared; ++k) shared = vo[k] < t->count && stamp[vo[k]] == g;
      if (shared) move(q);
    }
    *end = keep;
    return work;
  }
  for (int32_t q = pos + 1; q < *end; ++q) marks[mark_index(t, lit[q])] = 0;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t s = occ[k];
    const int32_t len = t->lengths[s];
    for (int32_t q = 0; q < len; ++q) {
      const int32_t w = t->literals[s][q];
      if (w != 0 && marks[mark_index(t, w)] == 0) marks[mark_index(t, w)] = 1;
    }
  }
  for (int32_t q = pos + 1; q < *end; ++q) {
    const int32_t mi = mark_index(t, lit[q]);
    if (marks[mi] == 1) move(q);
    marks[mi] = -1;
  }
  *end = keep;
  return work;
}

}  // namespace

namespace {

uint64_t intersect_neighbours(const CliqueTable *t, int32_t pos, int32_t *end, int32_t *lit, int32_t *marks) {
  const int32_t a = lit[pos];
  const int32_t cnt = own_count(t, a);
  const int32_t *occ = own_list(t, a);
  // The work is the length of a's cliques whichever way the test runs.
  uint64_t work = 0;
  for (int32_t k = 0; k < cnt; ++k) work += uint64_t(t->lengths[occ[k]]);
  // A candidate stays when one of its cliques is one of a's: looking through
  // the candidates' occurrence lists is cheaper when a's cliques are long
  // and few candidates remain (the occurrence lists hold exactly the slots
  // whose literals they are).
  uint64_t by_candidates = uint64_t(cnt);
  for (int32_t q = pos + 1; q < *end && by_candidates < work; ++q) by_candidates += uint64_t(own_count(t, lit[q]));
  for (int32_t q = pos + 1; q < *end; ++q) marks[mark_index(t, lit[q])] = 0;
  if (by_candidates < work && slot_stamps.begin(t->count)) {
    uint32_t *stamp = slot_stamps.stamp.data();
    const uint32_t g = slot_stamps.generation;
    for (int32_t k = 0; k < cnt; ++k)
      if (t->lengths[occ[k]] > 0) stamp[occ[k]] = g;
    int32_t keep = pos + 1;
    for (int32_t q = pos + 1; q < *end; ++q) {
      const int32_t v = lit[q];
      const int32_t mi = mark_index(t, v);
      if (marks[mi] == 0) {
        const int32_t vc = own_count(t, v);
        const int32_t *vo = own_list(t, v);
        bool shared = false;
        for (int32_t k = 0; k < vc && !shared; ++k) shared = vo[k] < t->count && stamp[vo[k]] == g;
        if (shared) lit[keep++] = v;
      }
      // A repeated candidate is dropped, as below.
      marks[mi] = -1;
    }
    *end = keep;
    return work;
  }
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t s = occ[k];
    const int32_t len = t->lengths[s];
    if (len == 0) continue;
    for (int32_t q = 0; q < len; ++q) {
      const int32_t w = t->literals[s][q];
      if (w != 0 && marks[mark_index(t, w)] == 0) marks[mark_index(t, w)] = 1;
    }
  }
  int32_t keep = pos + 1;
  for (int32_t q = pos + 1; q < *end; ++q) {
    const int32_t mi = mark_index(t, lit[q]);
    if (marks[mi] == 1) lit[keep++] = lit[q];
    marks[mi] = -1;
  }
  *end = keep;
  return work;
}

}  // namespace

uint64_t mipcliq_intersect_neighbours(const CliqueTable *t, int32_t pos, int32_t *end, int32_t *lit, int32_t *marks,
                                      double *work, DetClock *clock) {
  const uint64_t added = intersect_neighbours(t, pos, end, lit, marks);
  if (work != nullptr) *work += double(added);
  if (clock != nullptr) detclock_charge(clock, added);
  return added;
}

namespace {

// Closure of a large clique by few candidates (m > 1000, fewer than m / 4
// candidates): each candidate in order joins when its cliques meet every
// current member, so the members' long neighbourhoods are never scanned.
// The marks of both polarities are taken as unmarked (they are on entry;
// the pass that would set them is charged one unit per column), and the
// members' marks are reset before returning, since the callers reuse the
// array for their next extension.
int32_t close_large(const CliqueTable *t, int32_t *lit, int32_t m, int32_t end, int64_t max_new, int32_t *marks,
                    uint64_t *scanned, DetClock *clock) {
  if (clock != nullptr) detclock_charge(clock, uint64_t(t->ncols));
  const uint64_t start = clock != nullptr ? detclock_read(clock) : 0;
  const double shift = clock != nullptr ? std::ldexp(1.0, int(clock->shift & 63)) : 0.0;
  uint64_t phase = 0;
  int32_t members = m;
  const int64_t limit = int64_t(m) + max_new;
  for (int32_t q = m; q < end && members < limit; ++q) {
    // The work gathered here is charged by the caller at its end, so it
    // counts as advanced already.
    if ((q - m) % 32 == 0 && q > m && clock != nullptr &&
        double(detclock_read(clock) - start) + double(phase) * shift > 1e10 * double(kDetCountsPerTick))
      break;
    for (int32_t k = 0; k < members; ++k) marks[mark_index(t, lit[k])] = 0;
    const int32_t v = lit[q];
    const int32_t cnt = own_count(t, v);
    const int32_t *occ = own_list(t, v);
    int32_t met = 0;
    for (int32_t k = 0; k < cnt; ++k) {
      const int32_t s = occ[k];
      const int32_t len = t->lengths[s];
      phase += uint64_t(len);
      for (int32_t i = 0; i < len; ++i) {
        const int32_t w = t->literals[s][i];
        if (w == 0) continue;
        int32_t &mk = marks[mark_index(t, w)];
        if (mk == 0) {
          mk = 1;
          ++met;
        }
      }
    }
    if (met == members) lit[members++] = v;
  }
  for (int32_t k = 0; k < members; ++k) marks[mark_index(t, lit[k])] = -1;
  *scanned += phase;
  return members;
}

}  // namespace

int32_t mipcliq_close_candidates(const CliqueTable *t, const double *lower, const double *upper, int32_t *lit,
                                 int32_t m, int32_t end, int64_t max_new, int32_t *marks, uint64_t *scanned,
                                 DetClock *clock) {
  // Candidates on fixed columns are dropped.
  int32_t keep = m;
  for (int32_t q = m; q < end; ++q) {
    const int32_t c = mipcliq_literal_column(lit[q]);
    if (lit[q] != 0 && !(lower != nullptr && upper != nullptr && lower[c] == upper[c])) lit[keep++] = lit[q];
  }
  end = keep;
  if (end > m && m > 1000 && 4 * int64_t(end - m) < int64_t(m)) return close_large(t, lit, m, end, max_new, marks, scanned, clock);
  int64_t p = 1;
  if (end > m) {
    // Long closures test their candidates on copies of the occurrence lists.
    const bool copied = end - m >= 32 && closure_lists.build(t, lit, end);
    // Every 32nd position the closure stops once the clock has advanced
    // more than 1e10 ticks since it began; the entries scanned here are
    // charged by the caller at its end, so they count as advanced already.
    const uint64_t start = clock != nullptr ? detclock_read(clock) : 0;
    const double shift = clock != nullptr ? std::ldexp(1.0, int(clock->shift & 63)) : 0.0;
    uint64_t phase = 0;
    for (; p < end; ++p) {
      // The members' intersections have left no candidate.
      if (end == m) break;
      if (p % 32 == 0 && clock != nullptr &&
          double(detclock_read(clock) - start) + double(phase) * shift > 1e10 * double(kDetCountsPerTick))
        break;
      if (p >= int64_t(m) + max_new) break;
      // The first intersection drops every repeated candidate.
      phase += copied ? intersect_copied(t, int32_t(p), &end, lit, marks, closure_lists, p > 1)
                      : intersect_neighbours(t, int32_t(p), &end, lit, marks);
    }
    *scanned += phase;
    if (p > end) p = end;
  }
  return int32_t(std::max<int64_t>(std::min<int64_t>(p, end), m));
}

void mipcliq_score_cache_free(ZLVENV *env, LiteralScoreCache *cache) {
  if (cache == nullptr) return;
  zlvsys_free(env->allocator, &cache->degree0);
  zlvsys_free(env->allocator, &cache->degree1);
  zlvsys_free(env->allocator, &cache->largest0);
  zlvsys_free(env->allocator, &cache->largest1);
}

namespace {

template <class T>
bool cache_array(ZLVENV *env, T **p, int32_t n, DetClock *clock) {
  if (*p != nullptr) return true;
  *p = static_cast<T *>(zlvsys_malloc(env->allocator, sizeof(T) * size_t(n > 0 ? n : 1)));
  if (*p == nullptr) return false;
  std::fill(*p, *p + n, T(-1));
  detclock_charge(clock, (sizeof(T) * uint64_t(n)) / 8 + 1);
  return true;
}

// Degree sum or largest clique size (length - 1) of literal v over its
// occurrence list; emptied slots are no cliques.
int64_t literal_score(const CliqueTable *t, int32_t v, int32_t which, uint64_t *work) {
  const int32_t cnt = own_count(t, v);
  const int32_t *occ = own_list(t, v);
  int64_t s = 0;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t len = t->lengths[occ[k]];
    if (len <= 0) continue;
    if (which == 0)
      s += len - 1;
    else
      s = std::max<int64_t>(s, len - 1);
  }
  *work += uint64_t(cnt) + 1;
  return s;
}

}  // namespace

int mipcliq_literal_scores(ZLVENV *env, LiteralScoreCache *cache, const CliqueTable *table, const int32_t *lit,
                           int32_t count, int32_t which, int32_t *keys, int32_t sign, DetClock *clock) {
  if (cache == nullptr || table == nullptr) return 0;
  const CliqueTable *t = table->parent != nullptr ? table->parent : table;
  if (clock == nullptr) clock = detmt_env_clock(env);
  const int32_t n = t->ncols;
  bool ok = (which == 0 || which == 1) && t->occ0 != nullptr;
  if (ok && which == 0)
    ok = cache_array(env, &cache->degree0, n, clock) && cache_array(env, &cache->degree1, n, clock);
  else if (ok)
    ok = cache_array(env, &cache->largest0, n, clock) && cache_array(env, &cache->largest1, n, clock);
  if (!ok) {
    mipcliq_score_cache_free(env, cache);
    return 0;
  }
  uint64_t work = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = lit[i];
    const int32_t c = mipcliq_literal_column(v);
    int64_t value = 0;
    if (v != 0 && c >= 0 && c < n) {
      if (which == 0) {
        int64_t &d = v > 0 ? cache->degree1[c] : cache->degree0[c];
        if (d < 0) d = literal_score(t, v, 0, &work);
        value = d;
      } else {
        int32_t &l = v > 0 ? cache->largest1[c] : cache->largest0[c];
        if (l < 0) l = int32_t(literal_score(t, v, 1, &work));
        value = l;
      }
    }
    keys[i] = int32_t(sign * std::min<int64_t>(value, 2147483647));
  }
  detclock_charge(clock, work);
  return 1;
}

static void mipcliq_extend_unguarded(ZLVENV *env, const CliqueTable *table, const double *lower, const double *upper,
                                     int32_t *lit, int32_t *length, double threshold, int64_t max_new,
                                     const double *x, uint64_t *rng, const double *weights, int32_t mode,
                                     double *key_scratch, int32_t *marks, LiteralScoreCache *cache, double *work,
                                     DetClock *clock) {
  const CliqueTable *t = table;
  while (t != nullptr && t->parent != nullptr) t = t->parent;
  const int32_t m = *length;
  if (t == nullptr || m <= 0 || t->occ0 == nullptr) return;
  if (clock == nullptr) clock = detmt_env_clock(env);
  uint64_t w = 0;
  // Member order by the complementary literal's count (bits 8-11 = 1 / 2).
  const int32_t mb = (mode >> 8) & 15;
  if ((mb & 7) != 0 && (mb == 1 || mb == 2)) {
    std::vector<int32_t> keys(static_cast<size_t>(m));
    for (int32_t q = 0; q < m; ++q) {
      const int32_t c = mipcliq_literal_column(lit[q]);
      const int32_t comp = lit[q] > 0 ? t->occ_count0[c] : t->occ_count1[c];
      keys[size_t(q)] = mb == 1 ? -comp : comp;
    }
    sort_int_int_asc(m, keys.data(), lit, clock);
    w += uint64_t(m);
  } else if ((mb == 3 || mb == 4) && cache != nullptr) {
    // By degree sum through the cache; without it the order stays.
    std::vector<int32_t> keys(static_cast<size_t>(m));
    if (mipcliq_literal_scores(env, cache, t, lit, m, 0, keys.data(), mb == 3 ? -1 : 1, clock) != 0) {
      sort_int_int_asc(m, keys.data(), lit, clock);
      w += uint64_t(m);
    }
  }
  for (int32_t q = 0; q < m; ++q) marks[mark_index(t, lit[q])] = 0;
  const int32_t a = lit[0];
  const int32_t cnt = own_count(t, a);
  std::vector<int32_t> order(own_list(t, a), own_list(t, a) + cnt);
  if ((mode & 2048) != 0) {
    std::vector<int32_t> keys, kept;
    for (int32_t s : order) {
      int32_t outside = 0;
      for (int32_t q = 0; q < t->lengths[s]; ++q) {
        const int32_t v = t->literals[s][q];
        if (v != 0 && marks[mark_index(t, v)] != 0) ++outside;
      }
      if (outside > 0) {
        kept.push_back(s);
        keys.push_back(outside);
      }
    }
    sort_int_int_asc(int64_t(kept.size()), keys.data(), kept.data(), clock);
    order.swap(kept);
  }
  // Value of literal v at the LP point.
  auto value = [x](int32_t v) { return v > 0 ? x[v - 1] : 1.0 - x[~v]; };
  int32_t end = m;
  for (int32_t s : order) {
    const int32_t len = t->lengths[s];
    w += uint64_t(len);
    for (int32_t q = 0; q < len; ++q) {
      const int32_t v = t->literals[s][q];
      if (v == 0 || marks[mark_index(t, v)] != -1) continue;
      if (x != nullptr && !(value(v) > threshold)) continue;
      marks[mark_index(t, v)] = 0;
      lit[end++] = v;
    }
  }
  for (int32_t q = 0; q < end; ++q) marks[mark_index(t, lit[q])] = -1;
  const int32_t code = mode & 15;
  if (x != nullptr) {
    // The point must favour the whole neighbourhood enough to pay off;
    // then the candidates are shuffled.
    double sum = 0;
    for (int32_t q = 0; q < end; ++q) sum += value(lit[q]);
    if (sum - 1.0 < 0.1 || end < 3) end = m;
    for (int32_t k = end - 1; k > m; --k) {
      const int32_t r = util_rand_next_int(rng);
      const int32_t p = m + r % (k - m + 1);
      std::swap(lit[k], lit[p]);
    }
  } else if (weights != nullptr) {
    // Ascending absolute weight of the candidates' columns.
    if (end > m) {
      for (int32_t q = m; q < end; ++q) key_scratch[q - m] = std::fabs(weights[mipcliq_literal_column(lit[q])]);
      sort_dbl_int_asc(end - m, key_scratch, lit + m, clock);
      w += uint64_t(end - m);
    }
  } else if (code != 0 && code != 15 && end > m) {
    // Candidate order by mode bits 0-3.
    std::vector<int32_t> keys(size_t(end - m));
    bool ok = true;
    if (code >= 11 && code <= 14)
      ok = cache != nullptr && mipcliq_literal_scores(env, cache, t, lit + m, end - m, code <= 12 ? 0 : 1,
                                                      keys.data(), code % 2 == 1 ? -1 : 1, clock) != 0;
    else
      for (int32_t q = m; q < end && ok; ++q) ok = candidate_key(t, lit[q], code, &keys[size_t(q - m)]);
    if (ok) {
      sort_int_int_asc(end - m, keys.data(), lit + m, clock);
      w += uint64_t(end - m);
    }
  }
  *length = mipcliq_close_candidates(t, lower, upper, lit, m, end, max_new, marks, &w, clock);
  // The cache follows the grown clique, as the caller stores it.
  const int32_t grown = *length;
  if (cache != nullptr && grown > m) {
    for (int32_t q = 0; q < grown; ++q) {
      const int32_t v = lit[q];
      const int32_t c = mipcliq_literal_column(v);
      if (v == 0 || c < 0 || c >= t->ncols) continue;
      if (cache->degree0 != nullptr && cache->degree1 != nullptr) {
        int64_t &d = v > 0 ? cache->degree1[c] : cache->degree0[c];
        if (d >= 0) d += q < m ? grown - m : grown - 1;
      }
      if (cache->largest0 != nullptr && cache->largest1 != nullptr) {
        int32_t &l = v > 0 ? cache->largest1[c] : cache->largest0[c];
        if (l >= 0) l = std::max(l, grown - 1);
      }
    }
    w += uint64_t(grown);
  }
  if (work != nullptr) *work += double(w);
  detclock_charge(clock, w);
}

void mipcliq_fix_outside(CliqueTable *t, double *lower, double *upper, int32_t inner, int32_t outer, int32_t *marks) {
  if (t->lengths[inner] == t->lengths[outer]) return;
  for (int32_t q = 0; q < t->lengths[inner]; ++q) marks[mark_index(t, t->literals[inner][q])] = 0;
  for (int32_t q = 0; q < t->lengths[outer]; ++q) {
    const int32_t v = t->literals[outer][q];
    if (marks[mark_index(t, v)] != 0) mipcliq_fix_false(v, lower, upper);
  }
  for (int32_t q = 0; q < t->lengths[inner]; ++q) marks[mark_index(t, t->literals[inner][q])] = -1;
}

namespace {

struct GrowScratch {
  std::vector<int32_t> marks, buffer, counts, touched;
  LiteralScoreCache cache{};
  ZLVENV *env = nullptr;
  ~GrowScratch() {
    if (env != nullptr) mipcliq_score_cache_free(env, &cache);
  }
};

// The cached degree sums of the literals of slot s, lowered as s is emptied.
void lower_degrees(CliqueTable *t, int32_t s, LiteralScoreCache *cache) {
  if (cache->degree0 == nullptr || cache->degree1 == nullptr) return;
  const int32_t len = t->lengths[s];
  for (int32_t q = 0; q < len; ++q) {
    const int32_t v = t->literals[s][q];
    const int32_t c = mipcliq_literal_column(v);
    if (v == 0 || c < 0 || c >= t->ncols) continue;
    int64_t &d = v > 0 ? cache->degree1[c] : cache->degree0[c];
    if (d >= 0) d -= len - 1;
  }
}

int grow_one(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t mode, int32_t slot, GrowScratch &g,
             int32_t *extended, int32_t *removed, double *work) {
  const int32_t len0 = t->lengths[slot];
  if (len0 < 2 || len0 > 99) return 0;
  std::copy(t->literals[slot], t->literals[slot] + len0, g.buffer.begin());
  int32_t len = len0;
  mipcliq_extend(env, t, lower, upper, g.buffer.data(), &len, 0.0, 2100000000, nullptr, nullptr, nullptr, mode, nullptr,
                 g.marks.data(), &g.cache, work, nullptr);
  if (len <= len0) return 0;
  ++*extended;
  if (t->kinds[slot] == MIPCLIQ_EXACTLY) {
    for (int32_t q = len0; q < len; ++q) mipcliq_fix_false(g.buffer[size_t(q)], lower, upper);
    return 0;
  }
  // The members may have been reordered; the new literals follow them.
  for (int32_t q = len0; q < len; ++q)
    if (append_literal(env, t, slot, g.buffer[size_t(q)]) != 0) return 1001;
  const int32_t n = t->lengths[slot];
  uint64_t w = 0;
  bool stop = false;
  for (int32_t q = 0; q < n && !stop; ++q) {
    const int32_t v = t->literals[slot][q];
    const int32_t cnt = own_count(t, v);
    const int32_t *occ = own_list(t, v);
    for (int32_t k = 0; k < cnt && !stop; ++k) {
      const int32_t s = occ[k];
      const int32_t ms = t->lengths[s];
      ++w;
      if (ms == 0 || ms > n) continue;
      if (g.counts[size_t(s)]++ == 0) g.touched.push_back(s);
      if (g.counts[size_t(s)] != ms || s == slot) continue;
      if (t->kinds[s] == MIPCLIQ_EXACTLY) {
        lower_degrees(t, slot, &g.cache);
        mipcliq_fix_outside(t, lower, upper, s, slot, g.marks.data());
        mipcliq_empty_slot(t, slot);
        ++*removed;
        stop = true;
      } else {
        lower_degrees(t, s, &g.cache);
        mipcliq_empty_slot(t, s);
        ++*removed;
      }
    }
  }
  for (int32_t s : g.touched) g.counts[size_t(s)] = 0;
  g.touched.clear();
  // The domination scan goes to the clock only: the budget counter holds
  // the extension's work.
  detclock_charge(detmt_env_clock(env), w);
  return 0;
}

// The growth loop over the slots in the given order (null: slot order).
int growth_loop(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t mode, double budget,
                const int32_t *order, bool worker_factor, int32_t *extended, int32_t *removed, double *work,
                MipCliqGrowthPoll poll = nullptr, void *poll_ctx = nullptr) {
  GrowScratch g;
  g.env = env;
  g.marks.assign(2 * size_t(t->ncols) + 2, -1);
  g.buffer.assign(2 * size_t(t->ncols) + 2, 0);
  g.counts.assign(size_t(t->count) + 1, 0);
  double E = 1.0;
  int64_t k = 0;
  const int32_t count = t->count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = order != nullptr ? order[i] : i;
    if (t->kinds[s] == MIPCLIQ_PAIR || t->kinds[s] == MIPCLIQ_GROWN || t->lengths[s] == 0) continue;
    if (budget > 0 && *work > E * budget) break;
    if (const int ts = callback_check_termination_mip(env); ts != 0) return ts;
    if (poll != nullptr && i % 1000 == 0) {
      const int ps = poll(poll_ctx, i, count);
      if (ps != 0) return ps;
    }
    const int st = grow_one(env, t, lower, upper, mode, s, g, extended, removed, work);
    if (st != 0) return st;
    ++k;
    E = worker_factor ? std::min(100.0, (10.0 * *extended + 100.0 * *removed) / double(k) + 1.0)
                      : std::min(100.0, (*removed + 10.0 * *extended) / double(k) + 1.0);
  }
  return 0;
}

}  // namespace

static int mipcliq_remove_dominated_unguarded(ZLVENV *env, CliqueTable *t, double *lower, double *upper,
                                              int32_t *removed_out, double budget, const TimerRecord *timer) {
  if (removed_out != nullptr) *removed_out = 0;
  if (t == nullptr || t->parent != nullptr || t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 1001;
  ProbeWatch watch(env, timer, true);
  if (watch.limited()) budget = 1e75;
  std::vector<int32_t> counts(size_t(t->count), 0), touched, marks(2 * size_t(t->ncols) + 2, -1), order;
  bool changed = false;
  uint64_t w = 0, scanned = 0;
  int stop = 0;
  for (int32_t j = 0; j < t->count && budget > double(scanned); ++j) {
    if (watch.over()) break;
    // Charge the work so far, then the termination poll before every slot.
    detclock_charge(detmt_env_clock(env), w);
    w = 0;
    stop = callback_check_termination_mip(env);
    if (stop != 0) break;
    const int32_t n = t->lengths[j];
    if (n < 1) continue;
    // The literals in their order: a container counts only while it holds
    // every earlier literal.
    const int32_t *lj = t->literals[j];
    order.assign(lj, lj + n);
    bool done = false;
    for (int32_t q = 0; q < n && !done && t->lengths[j] > 0; ++q) {
      const int32_t v = order[size_t(q)];
      const int32_t cnt = own_count(t, v);
      const int32_t *occ = own_list(t, v);
      bool advanced = false;
      w += uint64_t(cnt);
      scanned += uint64_t(cnt);
      for (int32_t k = 0; k < cnt && !done; ++k) {
        const int32_t s = occ[k];
        if (s == j || t->lengths[s] < n || counts[size_t(s)] != q) continue;
        if (counts[size_t(s)]++ == 0) touched.push_back(s);
        advanced = true;
        if (counts[size_t(s)] != n) continue;
        if (t->kinds[j] != MIPCLIQ_EXACTLY) {
          mipcliq_empty_slot(t, j);
          done = true;
        } else {
          mipcliq_fix_outside(t, lower, upper, j, s, marks.data());
          mipcliq_empty_slot(t, s);
        }
        changed = true;
        if (removed_out != nullptr) ++*removed_out;
      }
      if (!advanced) break;
    }
    for (int32_t s : touched) counts[size_t(s)] = 0;
    touched.clear();
  }
  detclock_charge(detmt_env_clock(env), w);
  const int s = changed ? mipcliq_remove_fixed(env, t, lower, upper) : 0;
  return s != 0 ? s : stop;
}

static int mipcliq_clique_growth_unguarded(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t mode,
                                           double budget, int32_t *extended_out, int32_t *removed_out,
                                           MipCliqGrowthPoll poll, void *poll_ctx, const TimerRecord *timer) {
  int32_t ext = 0, rem = 0;
  if (extended_out != nullptr) *extended_out = 0;
  if (removed_out != nullptr) *removed_out = 0;
  if (t == nullptr || t->parent != nullptr || t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 1001;
  std::vector<int32_t> order;
  const int32_t ob = mode & 0xF000;
  if (ob == 4096 || ob == 8192) {
    std::vector<int32_t> keys(size_t(t->count));
    order.resize(size_t(t->count));
    for (int32_t s = 0; s < t->count; ++s) {
      order[size_t(s)] = s;
      keys[size_t(s)] = ob == 4096 ? t->lengths[s] : -t->lengths[s];
    }
    sort_int_int_asc(t->count, keys.data(), order.data(), detmt_env_clock(env));
  }
  double work = 0.0;
  int s = growth_loop(env, t, lower, upper, mode, budget, order.empty() ? nullptr : order.data(), false, &ext, &rem,
                      &work, poll, poll_ctx);
  if (s == 0 && ext > 0) {
    s = mipcliq_remove_fixed(env, t, lower, upper);
    int32_t more = 0;
    if (s == 0) s = mipcliq_remove_dominated(env, t, lower, upper, &more, budget > 0 ? budget - work : 1e75, timer);
    rem += more;
  }
  if (extended_out != nullptr) *extended_out = ext;
  if (removed_out != nullptr) *removed_out = rem;
  return s;
}

namespace {

// Slot order of a growth worker (mode bits 4-7): 16 length ascending, 32
// length descending, 48 / 64 the clique's largest literal degree sum
// ascending / descending; empty for slot order.
std::vector<int32_t> worker_order(ZLVENV *env, const CliqueTable *t, int32_t mode) {
  std::vector<int32_t> order;
  const int32_t ob = (mode >> 4) & 15;
  if (ob < 1 || ob > 4) return order;
  const int32_t count = t->count;
  std::vector<int32_t> keys(static_cast<size_t>(count));
  order.resize(static_cast<size_t>(count));
  uint64_t w = 0;
  for (int32_t s = 0; s < count; ++s) {
    order[size_t(s)] = s;
    int64_t key = t->lengths[s];
    if (ob >= 3) {
      key = 0;
      for (int32_t q = 0; q < t->lengths[s]; ++q) {
        const int32_t v = t->literals[s][q];
        if (v == 0) continue;
        const int32_t cnt = own_count(t, v);
        const int32_t *occ = own_list(t, v);
        int64_t d = 0;
        for (int32_t k = 0; k < cnt; ++k) d += t->lengths[occ[k]] > 0 ? t->lengths[occ[k]] - 1 : 0;
        w += uint64_t(cnt);
        key = std::max(key, d);
      }
    }
    key = std::min<int64_t>(key, 2147483647);
    keys[size_t(s)] = int32_t(ob % 2 == 1 ? key : -key);
  }
  sort_int_int_asc(count, keys.data(), order.data(), detmt_env_clock(env));
  detclock_charge(detmt_env_clock(env), w + uint64_t(count));
  return order;
}

// One growth worker on the given table and bounds: the growth loop in the
// order of mode bits 4-7. *changed is 1 when a clique was enlarged.
int mipcliq_growth_worker(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t mode, double budget,
                          int32_t *changed) {
  *changed = 0;
  const std::vector<int32_t> order = worker_order(env, t, mode);
  int32_t ext = 0, rem = 0;
  double work = 0.0;
  const int s =
      growth_loop(env, t, lower, upper, mode, budget, order.empty() ? nullptr : order.data(), true, &ext, &rem, &work);
  if (ext >= 1) *changed = 1;
  return s;
}

}  // namespace

static int mipcliq_parallel_growth_unguarded(ZLVENV *env, CliqueTable *table, double *lower, double *upper,
                                             int32_t *changed_out, int32_t team_threads, double effort,
                                             double budget) {
  static const int32_t orderings[3] = {0, 258, 2048};
  int32_t changed = 0;
  if (changed_out != nullptr) *changed_out = 0;
  if (table == nullptr || table->parent != nullptr || table->count == 0) return 0;
  if (table->occ0 == nullptr && mipcliq_ensure_lists(env, table) != 0) return 1001;
  const int32_t param = zlvparams_int_or(env, 2198, 0);
  const int32_t threads = team_threads > 0 ? team_threads / 4 : 0;
  const bool large = table->total > 100000;
  if (zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0 && threads > 1 && param == 0 && large &&
      effort > 0.2) {
    const int32_t workers = std::min(threads, effort < 1.0 ? 2 : 3);
    const size_t nb = size_t(table->ncols);
    // The workers run one after the other on the calling thread, each on a
    // private copy with its own ordering and a tick counter that starts at
    // the caller's count; a worker's result depends only on its copy and
    // mode, so the order of the runs does not matter. The caller's counter
    // then advances by the largest worker's progress.
    DetClock *clock = detmt_env_clock(env);
    const uint64_t c = clock->count;
    uint64_t most = c;
    CliqueTable *copies[3] = {nullptr, nullptr, nullptr};
    std::vector<double> lo[3], up[3];
    int status[3] = {1001, 1001, 1001};
    int32_t flags[3] = {0, 0, 0};
    for (int32_t k = 0; k < workers; ++k) {
      clock->count = c;
      if (mipcliq_copy(env, &copies[k], table, 1, nullptr) == 0) {
        lo[k].assign(lower, lower + nb);
        up[k].assign(upper, upper + nb);
        status[k] =
            mipcliq_growth_worker(env, copies[k], lo[k].data(), up[k].data(), orderings[k], budget, &flags[k]);
      }
      most = std::max(most, clock->count);
    }
    clock->count = most;
    int32_t win = -1;
    for (int32_t k = 0; k < workers; ++k)
      if (status[k] == 0 && (win < 0 || copies[k]->total < copies[win]->total)) win = k;
    if (win >= 0) {
      // The winner's contents move into the caller's record.
      CliqueTable *w = copies[win];
      mempool_destroy(env->allocator, &table->pool);
      *table = *w;
      std::memset(w, 0, sizeof(CliqueTable));
      std::copy(lo[win].begin(), lo[win].end(), lower);
      std::copy(up[win].begin(), up[win].end(), upper);
      changed = flags[win];
    }
    for (int32_t k = 0; k < workers; ++k) mipcliq_free(env, &copies[k], nullptr);
    if (win >= 0) {
      if (changed_out != nullptr) *changed_out = changed;
      return 0;
    }
  }
  // In place, on the caller's table and bounds.
  const int32_t mode = param == -1 ? 0 : param != 0 ? param : (effort >= 1.0 && large) ? 2048 : 0;
  const int s = mipcliq_growth_worker(env, table, lower, upper, mode, budget, &changed);
  if (changed_out != nullptr) *changed_out = changed;
  return s;
}

// Closure of root through the cliques (explicit stack, depth first in the
// order of the recursive description).
namespace {

struct MergeFrame {
  int32_t lit;
  int32_t occ;  // position in the literal's occurrence list
  int32_t pos;  // position in the current clique
};

// st: the frame stack, kept by the caller across literals with room for
// one frame per column (at most one per column is open), so frames never
// move and no literal pays for its allocation.
int merge_literal(ZLVENV *env, CliqueTable *t, int32_t root, int32_t *infeasible, std::vector<int32_t> &implied,
                  std::vector<int32_t> &visited, std::vector<int32_t> &counts, std::vector<int32_t> &touched,
                  std::vector<MergeFrame> &st, double *work) {
  st.clear();
  auto enter = [&](int32_t b) -> bool {  // false: nothing to explore
    const int32_t c = mipcliq_literal_column(b);
    const int32_t tv = b > 0 ? 1 : 0;
    if (implied[size_t(c)] == tv) return false;
    if (implied[size_t(c)] == 1 - tv) {
      *infeasible = 1;
      return false;
    }
    implied[size_t(c)] = tv;
    visited.push_back(c);
    st.push_back({b, 0, 0});
    return true;
  };
  enter(root);
  while (!st.empty() && *infeasible == 0) {
    MergeFrame &f = st.back();
    const int32_t b = f.lit;
    bool pushed = false;
    while (!pushed && *infeasible == 0 && f.occ < own_count(t, b)) {
      const int32_t s = own_list(t, b)[f.occ];
      const int32_t len = t->lengths[s];
      if (f.pos == 0) *work += len;
      while (f.pos < len) {
        const int32_t o = t->literals[s][f.pos++];
        if (o == b || o == 0) continue;
        if (enter(-o)) {
          pushed = true;
          break;
        }
        if (*infeasible != 0) break;
      }
      if (!pushed && *infeasible == 0) {
        ++f.occ;
        f.pos = 0;
      }
    }
    if (pushed || *infeasible != 0) continue;
    // b is closed: the cliques holding its complement gain a false literal.
    const int32_t nb = -b;
    const int32_t cnt = own_count(t, nb);
    *work += cnt;
    for (int32_t k = 0; k < own_count(t, nb); ++k) {
      const int32_t s = own_list(t, nb)[k];
      if (t->lengths[s] == 0) continue;
      if (counts[size_t(s)]++ == 0) touched.push_back(s);
      if (counts[size_t(s)] != t->lengths[s]) continue;
      if (t->kinds[s] == MIPCLIQ_EXACTLY) {
        *infeasible = 1;
        break;
      }
      if (append_literal(env, t, s, root) != 0) return 1001;
    }
    st.pop_back();
  }
  return 0;
}

}  // namespace

static int mipcliq_clique_merging_unguarded(ZLVENV *env, CliqueTable *t, double *lower, double *upper, double budget,
                                            MipCliqGrowthPoll poll, void *poll_ctx, const TimerRecord *timer) {
  if (t == nullptr || t->parent != nullptr || t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 1001;
  const int32_t n = t->ncols;
  ProbeWatch watch(env, timer);
  if (budget <= 0) budget = double(n) * 1000000.0;
  if (watch.limited()) budget = 1e75;
  int64_t L = 0;
  for (int32_t j = 0; j < n; ++j) L += (t->occ_count0[j] > 0) + (t->occ_count1[j] > 0);
  if (L == 0) return 0;
  std::vector<int32_t> implied(size_t(n), -1), visited, counts(size_t(t->count), 0), touched;
  std::vector<MergeFrame> frames;
  frames.reserve(size_t(n) + 1);
  double work = 0.0, charged = 0.0;
  int64_t processed = 0;
  for (int32_t j = 0; j < n && budget > work; ++j) {
    if (watch.over()) break;
    // The work of the closures so far reaches the clock before the limits
    // are polled.
    detclock_charge(detmt_env_clock(env), uint64_t(work - charged));
    charged = work;
    if (poll != nullptr) {
      const int ps = poll(poll_ctx, int32_t(std::min<int64_t>(processed, 2147483647)), int32_t(std::min<int64_t>(L, 2147483647)));
      if (ps != 0) return ps;
    }
    if (const int ts = callback_check_termination_mip(env); ts != 0) return ts;
    for (int32_t v : {-(j + 1), j + 1}) {
      const int32_t c = v > 0 ? t->occ_count1[j] : t->occ_count0[j];
      if (c <= 0) continue;
      int32_t infeasible = 0;
      ++processed;
      const int s = merge_literal(env, t, v, &infeasible, implied, visited, counts, touched, frames, &work);
      if (s != 0) return s;
      if (infeasible != 0) mipcliq_fix_false(v, lower, upper);
      for (int32_t q : visited) implied[size_t(q)] = -1;
      visited.clear();
      for (int32_t q : touched) counts[size_t(q)] = 0;
      touched.clear();
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(work - charged));
  int s = mipcliq_remove_fixed(env, t, lower, upper);
  if (s == 0) s = mipcliq_remove_dominated(env, t, lower, upper, nullptr, budget - work, timer);
  return s;
}

// Work vectors that cannot grow report 1001.
int mipcliq_remove_dominated(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t *removed_out,
                             double budget, const TimerRecord *timer) {
  try {
    return mipcliq_remove_dominated_unguarded(env, t, lower, upper, removed_out, budget, timer);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipcliq_clique_growth(ZLVENV *env, CliqueTable *t, double *lower, double *upper, int32_t mode, double budget,
                          int32_t *extended_out, int32_t *removed_out, MipCliqGrowthPoll poll, void *poll_ctx,
                          const TimerRecord *timer) {
  try {
    return mipcliq_clique_growth_unguarded(env, t, lower, upper, mode, budget, extended_out, removed_out, poll,
                                           poll_ctx, timer);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipcliq_parallel_growth(ZLVENV *env, CliqueTable *table, double *lower, double *upper, int32_t *changed_out,
                            int32_t team_threads, double effort, double budget) {
  try {
    return mipcliq_parallel_growth_unguarded(env, table, lower, upper, changed_out, team_threads, effort, budget);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipcliq_clique_merging(ZLVENV *env, CliqueTable *t, double *lower, double *upper, double budget,
                           MipCliqGrowthPoll poll, void *poll_ctx, const TimerRecord *timer) {
  try {
    return mipcliq_clique_merging_unguarded(env, t, lower, upper, budget, poll, poll_ctx, timer);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

void mipcliq_extend(ZLVENV *env, const CliqueTable *table, const double *lower, const double *upper, int32_t *lit,
                    int32_t *length, double threshold, int64_t max_new, const double *x, uint64_t *rng,
                    const double *weights, int32_t mode, double *key_scratch, int32_t *marks,
                    LiteralScoreCache *cache, double *work, DetClock *clock) {
  const int32_t m = *length;
  try {
    mipcliq_extend_unguarded(env, table, lower, upper, lit, length, threshold, max_new, x, rng, weights, mode,
                             key_scratch, marks, cache, work, clock);
  } catch (const std::bad_alloc &) {
    // The clique comes back unchanged and every mark unmarked.
    *length = m;
    const CliqueTable *t = table;
    while (t != nullptr && t->parent != nullptr) t = t->parent;
    if (t != nullptr) std::fill(marks, marks + 2 * int64_t(t->ncols), -1);
  }
}
