// Quotient-graph elimination for the minimum degree and minimum fill orders.
// A variable that is eliminated becomes an element under the same index;
// each vertex's list holds its elements first (elen of them), then its
// variables. Scores are bucketed by min(score, n); bucket n collects the
// large ones and is searched.
#include "zelvo/barrier/edamd.h"

#include <algorithm>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

const int64_t edamd_primes[7][9] = {
    {7, 19, 29, 37, 47, 59, 67, 79, 89},
    {97, 199, 293, 397, 499, 599, 691, 797, 887},
    {997, 1999, 2999, 3989, 4999, 5987, 6997, 7993, 8999},
    {9973, 19997, 29989, 39989, 49999, 59999, 69997, 79999, 89989},
    {99991, 199999, 299993, 399989, 499979, 599999, 699967, 799999, 899981},
    {999983, 1999993, 2999999, 3999971, 4999999, 5999993, 6999997, 7999993, 8999993},
    {9999991, 19999999, 29999999, 39999983, 49999991, 59999999, 69999989, 79999987, 89999999},
};

// Picks a prime by the digit count and leading digit of target: 35 selects row 0, index 2, which
// is 29, and 250 selects 199. From 100000000 on, target itself is returned.
int64_t edamd_hash_size(int64_t target) {
  if (target < 10) return 7;
  int64_t p10 = 10;
  for (int d = 1; d <= 7; ++d, p10 *= 10)
    if (target < p10 * 10) return edamd_primes[d - 1][target / p10 - 1];
  return target;
}

namespace {

constexpr int64_t kSat = INT64_MAX;
// Shared score for degrees of 45000 and more. It lies above the largest fill score computed
// exactly, 44999 * 44998 / 2 = 1012432501.
constexpr int32_t kBigScore = 2100000000;

// State of one elimination; len, lst, lev and pos are the caller's arrays. wt has several
// readings: a positive value is a supervariable's weight, a negated weight marks a member of the
// pivot's element, 0 a vertex numbered early, -1 a live element and -2 a dead entry. Negated
// weights and codes overlap, so the half of the list an index stands in decides the reading.
// During a step, an element's wt temporarily holds its weight outside the pivot's element.
struct Amd {
  ZLVENV *env;
  Allocator *a;
  DetClock *clk;
  int kind;
  int32_t n;
  int32_t *len;
  int32_t **lst;
  int32_t *lev;
  int32_t *score, *deg, *wt, *elen, *head, *prev, *next, *chain, *tail, *pos, *buf, *hhead,
      *hnext, *mark;
  uint32_t *hkey;
  int32_t nbuf = 0;
  int32_t hint = 0;
  int32_t numbered = 0;
  int32_t curlevel = 0;
  int32_t p0len = 0;  // length of the pivot's list before the step
  int64_t lnz = 0, ops = 0;
  uint64_t work = 0;
};

// The bucket is derived from the score each time, so score[v] must not change while v is linked.
// Negative scores share bucket 0.
inline int32_t bucket_of(const Amd &s, int32_t v) {
  const int32_t sc = s.score[v];
  return sc < 0 ? 0 : (sc < s.n ? sc : s.n);
}

void bucket_insert(Amd &s, int32_t v) {
  const int32_t b = bucket_of(s, v);
  s.prev[v] = -1;
  s.next[v] = s.head[b];
  if (s.head[b] >= 0) s.prev[s.head[b]] = v;
  s.head[b] = v;
  // Keeps hint at or below the lowest occupied bucket, where choose_pivot starts its search.
  if (b < s.hint) s.hint = b;
}

void bucket_remove(Amd &s, int32_t v) {
  const int32_t b = bucket_of(s, v);
  if (s.prev[v] >= 0)
    s.next[s.prev[v]] = s.next[v];
  else if (s.head[b] == v)
    s.head[b] = s.next[v];
  if (s.next[v] >= 0) s.prev[s.next[v]] = s.prev[v];
  s.prev[v] = s.next[v] = -1;
}

// c counts a column with its diagonal, adding c nonzeros and c * c operations. Once either sum
// would overflow, both stay at the largest int64 value.
void count_column(Amd &s, int64_t c) {
  if (s.lnz == kSat) return;
  const int64_t sq = c * c;
  if (s.lnz > kSat - c || s.ops > kSat - sq) {
    s.lnz = s.ops = kSat;
    return;
  }
  s.lnz += c;
  s.ops += sq;
}

// A zero length is how the later steps recognise a vertex that is gone.
void release(Amd &s, int32_t v) {
  s.len[v] = 0;
  zlvsys_free(s.a, &s.lst[v]);
}

// Vertices merged into v follow it along chain, so a supervariable gets consecutive positions.
void give_positions(Amd &s, int32_t v) {
  for (; v >= 0; v = s.chain[v]) s.pos[v] = s.numbered++;
}

// The pivot and then its supervariable chain take the next positions.
void edamd_number_pivot(Amd &s, int32_t p) { give_positions(s, p); }

// Counts the pairs among d neighbours less those among c already joined: d = 5 and c = 3 give (20
// - 6) / 2 = 7. The cutoff keeps d * (d - 1) within a signed 32-bit value.
int32_t fill_score(int32_t d, int32_t c) {
  if (d >= 45000) return kBigScore;
  const uint32_t ud = uint32_t(d), uc = uint32_t(c);
  return int32_t(ud * (ud - 1u) - uc * (uc - 1u)) / 2;
}

// Turns pivot p into an element holding the union of its elements' variables and its own
// variables. Negating wt at the first visit keeps duplicates out and marks the members for the
// following steps. The absorbed elements are released.
void edamd_new_element(Amd &s, int32_t p) {
  const int32_t nvp = s.wt[p];
  s.nbuf = 0;
  s.deg[p] = 0;
  s.wt[p] = -1;
  int32_t *list = s.lst[p];
  const int32_t L = s.len[p], E = s.elen[p];
  s.p0len = L;
  auto take = [&](int32_t v) {
    if (s.wt[v] > 0) {
      s.buf[s.nbuf++] = v;
      s.deg[p] += s.wt[v];
      s.wt[v] = -s.wt[v];
    }
  };
  for (int32_t k = 0; k < E; ++k) {
    const int32_t e = list[k];
    for (int32_t q = 0; q < s.len[e]; ++q) take(s.lst[e][q]);
    s.work += uint64_t(s.len[e]);
    s.wt[e] = -2;
    release(s, e);
  }
  for (int32_t k = E; k < L; ++k) take(list[k]);
  s.work += uint64_t(L);
  // A pivot of weight 2 with outside weight 4 adds two columns, with counts 6 and 5.
  for (int32_t l = 0; l < nvp; ++l) count_column(s, int64_t(s.deg[p]) + nvp - l);
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t v = s.buf[k];
    // Members leave their buckets while their old scores still identify them; those of later
    // levels are not in a bucket yet.
    if (s.lev[v] == s.curlevel) bucket_remove(s, v);
  }
}

// Subtracts from each element's degree the weight it shares with the pivot's element; -1 signals
// its first visit in this step. With degree 5 and shared weights 2 and 3, wt goes to 3 and then 0:
// the element lies wholly inside the new one and is released.
void edamd_element_weights(Amd &s) {
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t i = s.buf[k];
    const int32_t nvi = s.wt[i] < 0 ? -s.wt[i] : s.wt[i];
    for (int32_t q = 0; q < s.elen[i]; ++q) {
      const int32_t e = s.lst[i][q];
      if (s.wt[e] > 0) {
        s.wt[e] -= nvi;
        if (s.wt[e] == 0) {
          s.wt[e] = -2;
          release(s, e);
        }
      } else if (s.wt[e] == -1) {
        s.wt[e] = s.deg[e] - nvi;
      }
    }
    s.work += uint64_t(s.elen[i]);
  }
}

// Strips dead entries and fellow members from each member's list, as fellow members are now
// reached through p. The new degree is an estimate, since variables shared by several elements are
// counted more than once. The weights left by edamd_element_weights must be in place.
void edamd_degree_update(Amd &s, int32_t p) {
  s.len[p] = 0;
  int32_t mass = 0;
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t i = s.buf[k];
    if (s.len[i] <= 0) continue;
    const int32_t nvi = -s.wt[i];
    // The estimate is capped by the old degree plus what p adds, and by the number of unnumbered
    // vertices. deg[i] has to be read before it is overwritten below.
    int64_t bound = int64_t(s.deg[p]) + s.deg[i] - nvi;
    if (bound > s.n - s.numbered) bound = s.n - s.numbered;
    int64_t u = int64_t(s.deg[p]) - nvi;
    int32_t *list = s.lst[i];
    // Compaction without a branch per entry: every entry is written at the
    // next kept place (never past its own) and counted only when kept.
    int32_t ne = 0;
    const int32_t *wt = s.wt;
    for (int32_t q = 0; q < s.elen[i]; ++q) {
      const int32_t e = list[q];
      const int32_t w = wt[e];
      list[ne] = e;
      ne += w > 0;
      u += w > 0 ? w : 0;
    }
    int32_t nv = 0;
    for (int32_t q = s.elen[i]; q < s.len[i]; ++q) {
      const int32_t v = list[q];
      const int32_t w = wt[v];
      list[ne + nv] = v;
      nv += w > 0;
      u += w > 0 ? w : 0;
    }
    s.work += uint64_t(s.len[i]);
    s.elen[i] = ne;
    s.len[i] = ne + nv;
    s.deg[i] = int32_t(u);
    if (ne + nv > 0 || s.lev[i] != s.lev[p]) {
      // Puts p in front by moving the first variable to the end and the first element into its
      // place: elements a, b and variables x, y become p, b, a and y, x. One slot is free because
      // the entry that led from i to the pivot was just dropped.
      if (nv > 0) list[ne + nv] = list[ne];
      if (ne > 0) list[ne] = list[0];
      list[0] = p;
      ++s.elen[i];
      ++s.len[i];
      s.deg[i] = int32_t(u < bound ? u : bound);
    } else {
      // i has no neighbours left outside the element and shares p's level, so it is numbered at
      // once without a step of its own. mass keeps the column counts falling from one such vertex
      // to the next.
      for (int32_t j = 0; j < nvi; ++j) count_column(s, int64_t(s.deg[p]) - mass - j);
      give_positions(s, i);
      s.wt[i] = 0;
      mass += nvi;
    }
  }
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t i = s.buf[k];
    // Restores positive weights, and -1 for the elements still listed, so that the next step can
    // detect first visits again.
    if (s.wt[i] < 0) s.wt[i] = -s.wt[i];
    for (int32_t q = 0; q < s.elen[i]; ++q) s.wt[s.lst[i][q]] = -1;
  }
}

// Merges members whose lists hold the same entries. This has to follow edamd_degree_update, after
// which members no longer list each other, so matching lists mean the same neighbours. The sum
// selects the bucket; length, level and key filter candidates before the exact comparison.
void edamd_supervariables(Amd &s) {
  const int64_t target = std::min<int64_t>(4 * int64_t(s.nbuf), s.n);
  const int64_t size = edamd_hash_size(target);
  for (int64_t b = 0; b < size; ++b) s.hhead[b] = -1;
  s.work += uint64_t(size);
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t i = s.buf[k];
    const int32_t li = s.len[i];
    if (li <= 0) continue;
    const int32_t *list = s.lst[i];
    // Four independent lanes, combined at the end: the sum and the two
    // exclusive ors do not depend on the order of the entries.
    int64_t sums[4] = {0, 0, 0, 0};
    uint32_t xs[4] = {0, 0, 0, 0}, ys[4] = {0, 0, 0, 0};
    const uint32_t ul = uint32_t(li);
    int32_t q = 0;
    for (; q + 4 <= li; q += 4)
      for (int r = 0; r < 4; ++r) {
        const int32_t e = list[q + r];
        sums[r] += e;
        xs[r] ^= uint32_t(e);
        ys[r] ^= ul * uint32_t(e);
      }
    for (; q < li; ++q) {
      sums[0] += list[q];
      xs[0] ^= uint32_t(list[q]);
      ys[0] ^= ul * uint32_t(list[q]);
    }
    const int64_t sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const uint32_t X = xs[0] ^ xs[1] ^ xs[2] ^ xs[3], Y = ys[0] ^ ys[1] ^ ys[2] ^ ys[3];
    const uint32_t key = s.n < 65536 ? (X << 16) | (Y & 0xFFFFu) : Y;
    s.hkey[i] = key;
    const int64_t b = sum % size;
    bool marked = false, merged = false;
    for (int32_t j = s.hhead[b]; j >= 0; j = s.hnext[j]) {
      if (s.len[j] != li || s.lev[j] != s.lev[i] || s.hkey[j] != key) continue;
      if (!marked) {
        for (int32_t q = 0; q < li; ++q) s.mark[list[q]] = i;
        marked = true;
      }
      bool same = true;
      for (int32_t q = 0; q < li && same; ++q) same = s.mark[s.lst[j][q]] == i;
      s.work += uint64_t(li);
      if (!same) continue;
      // The marks are cleared while list still exists, because release frees it a few lines below.
      for (int32_t q = 0; q < li; ++q) s.mark[list[q]] = -1;
      marked = false;
      s.chain[s.tail[j]] = i;
      s.tail[j] = s.tail[i];
      s.wt[j] += s.wt[i];
      // A degree excludes the supervariable's own weight: weights 2 and 1 with degree 7 become
      // weight 3 with degree 6.
      s.deg[j] -= s.wt[i];
      s.wt[i] = -2;
      release(s, i);
      merged = true;
      break;
    }
    if (marked)
      for (int32_t q = 0; q < li; ++q) s.mark[list[q]] = -1;
    if (!merged) {
      s.hnext[i] = s.hhead[b];
      s.hhead[b] = i;
    }
    s.work += uint64_t(li);
  }
}

// Keeps the members that were neither merged nor numbered, rescores them and stores them as p's
// element list. T - wt[i] is the weight of the other survivors, which the element already joins.
// Members of later levels are scored but wait for their level before entering a bucket.
int edamd_reinsert(Amd &s, int32_t p) {
  int32_t cnt = 0;
  int64_t T = 0;
  for (int32_t k = 0; k < s.nbuf; ++k) {
    const int32_t v = s.buf[k];
    if (s.len[v] > 0) {
      s.buf[cnt++] = v;
      T += s.wt[v];
    }
  }
  s.nbuf = cnt;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t i = s.buf[k];
    if (s.kind == 0)
      s.score[i] = s.deg[i];
    else
      s.score[i] = fill_score(s.deg[i], int32_t(T - s.wt[i]));
    if (s.lev[i] == s.curlevel) bucket_insert(s, i);
  }
  // The pivot's old list is reused as storage and grows only when the element is longer than that
  // list was.
  if (cnt > s.p0len || (cnt > 0 && s.lst[p] == nullptr)) {
    void *nb = zlvsys_realloc(s.a, s.lst[p], size_t(cnt) * sizeof(int32_t));
    if (nb == nullptr) return 1001;
    s.lst[p] = static_cast<int32_t *>(nb);
  }
  if (cnt > 0) std::memcpy(s.lst[p], s.buf, size_t(cnt) * sizeof(int32_t));
  s.len[p] = cnt;
  s.elen[p] = 0;
  s.work += uint64_t(cnt);
  return 0;
}

// Pivot of the lowest nonempty bucket; -1 when every bucket is empty.
int32_t choose_pivot(Amd &s) {
  int32_t b = s.hint;
  while (b <= s.n && s.head[b] < 0) ++b;
  if (b > s.n) return -1;
  s.hint = b;
  if (b < s.n) return s.head[b];
  int32_t best = s.head[b];
  // Bucket n mixes different scores, so it is searched in full. If even the best is kBigScore,
  // they all tie and the lowest degree decides.
  for (int32_t v = s.next[best]; v >= 0; v = s.next[v])
    if (s.score[v] < s.score[best]) best = v;
  if (s.score[best] == kBigScore) {
    best = s.head[b];
    for (int32_t v = s.next[best]; v >= 0; v = s.next[v])
      if (s.deg[v] < s.deg[best]) best = v;
  }
  return best;
}

}  // namespace

// Numbers the vertices level by level, lowest level first. The caller's lengths and lists are
// consumed: lists are rewritten, and some are freed. levels may be raised for dense vertices. On
// success perm[k] is the vertex at position k and position is its inverse; on failure perm and the
// two counts are left unwritten.
int edamd_order(ZLVENV *env, int scorekind, int32_t n, int32_t *lengths, int32_t **lists,
                int32_t *levels, int32_t *perm, int32_t *position, int64_t *lnz_out,
                int64_t *ops_out, TimerRecord *timer, int denseoff) {
  if (n <= 0) {
    if (lnz_out) *lnz_out = 0;
    if (ops_out) *ops_out = 0;
    return 0;
  }
  Amd s{};
  s.env = env;
  s.a = barinit_alloc(env);
  s.clk = barinit_clock(env);
  s.kind = scorekind;
  s.n = n;
  s.len = lengths;
  s.lst = lists;
  s.lev = levels;
  s.pos = position;
  // At least 7 bucket heads are needed, because edamd_hash_size returns 7 for small targets even
  // when n is less.
  const int64_t nh = std::max<int64_t>(n, 7);
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 3, int64_t(n) * 13 + 1, sizeof(int32_t), nh, sizeof(int32_t),
                      int64_t(n), sizeof(uint32_t)) == 0)
    return 1001;
  auto *block = static_cast<int32_t *>(zlvsys_malloc(s.a, size_t(bytes)));
  if (block == nullptr) return 1001;
  int32_t *q = block;
  auto take = [&](int64_t cnt) {
    int32_t *r = q;
    q += cnt;
    return r;
  };
  s.score = take(n);
  s.deg = take(n);
  s.wt = take(n);
  s.elen = take(n);
  s.head = take(int64_t(n) + 1);
  s.prev = take(n);
  s.next = take(n);
  s.chain = take(n);
  s.tail = take(n);
  s.buf = take(n);
  s.hnext = take(n);
  s.mark = take(n);
  take(n);  // spare
  s.hhead = take(nh);
  s.hkey = reinterpret_cast<uint32_t *>(take(n));

  for (int32_t v = 0; v <= n; ++v) s.head[v] = -1;
  int32_t maxlevel = 0;
  int64_t total = 0;
  for (int32_t v = 0; v < n; ++v) {
    s.chain[v] = s.mark[v] = s.pos[v] = s.prev[v] = s.next[v] = -1;
    s.tail[v] = v;
    s.wt[v] = 1;
    s.elen[v] = 0;
    s.hkey[v] = 0;
    s.deg[v] = lengths[v];
    const int32_t d = lengths[v];
    s.score[v] = scorekind == 0 ? d : (d >= 45000 ? kBigScore : int32_t((int64_t(d) * (d - 1)) / 2));
    if (levels[v] > maxlevel) maxlevel = levels[v];
    total += lengths[v];
  }
  s.work += uint64_t(n) * 4;
  if (!denseoff) {
    const int64_t avg = total / n;
    int32_t ndense = 0;
    for (int32_t v = 0; v < n; ++v) {
      // With n = 100 and 450 list entries, avg is 4, so a last-level vertex with more than 80
      // neighbours is set aside. It takes a position from the end downwards and a level the main
      // loop does not reach.
      if (int64_t(lengths[v]) > 20 * avg && levels[v] == maxlevel) {
        levels[v] = maxlevel + 1;
        s.pos[v] = n - 1 - ndense++;
        s.wt[v] = -2;
        release(s, v);
      }
    }
    if (ndense > 0) {
      for (int32_t v = 0; v < n; ++v) {
        int32_t *list = lists[v];
        for (int32_t k = 0; k < lengths[v];) {
          if (s.wt[list[k]] == -2) {
            // k stays put, since the entry moved in from the end has not been tested yet.
            list[k] = list[lengths[v] - 1];
            --lengths[v];
          } else {
            ++k;
          }
        }
      }
      s.work += uint64_t(total);
    }
  }
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  int status = 0;
  int64_t target = 0;
  for (int32_t t = 0; t <= maxlevel && status == 0; ++t) {
    s.curlevel = t;
    s.hint = n;
    for (int32_t v = 0; v < n; ++v)
      if (levels[v] == t && s.wt[v] > 0) {
        bucket_insert(s, v);
        // target accumulates over levels, as numbered does; vertices merged earlier are skipped
        // because their representative carries their weight.
        target += s.wt[v];
      }
    while (s.numbered < target) {
      const int32_t p = choose_pivot(s);
      if (p < 0) break;
      // The report point lives in the caller's timer, so the cadence carries
      // over from the dissection loop and from earlier orderings.
      if (display > 0 && timer != nullptr && zeit_ticks_interval_passed(env, timer, -1.0) != 0)
        zeit_print_elapsed(env, env_results_channel(env), "Elapsed ordering time = ", timer, -1, nullptr);
      // The order of these steps matters: p leaves its bucket before the search can meet it again,
      // and it is numbered before the degree cap uses numbered.
      bucket_remove(s, p);
      edamd_number_pivot(s, p);
      edamd_new_element(s, p);
      edamd_element_weights(s);
      edamd_degree_update(s, p);
      edamd_supervariables(s);
      if (edamd_reinsert(s, p) != 0) {
        status = 1001;
        break;
      }
      // Work is charged in batches to limit clock calls; the remainder is charged after the loops,
      // also when they stop early.
      if (s.work > 4096) {
        detclock_charge(s.clk, s.work);
        s.work = 0;
      }
      status = callback_check_termination(env);
      if (status != 0) break;
    }
  }
  detclock_charge(s.clk, s.work + uint64_t(n));
  if (status == 0) {
    // Vertices left without a position (none in a consistent state) keep
    // the order a permutation.
    for (int32_t v = 0; v < n; ++v)
      if (s.pos[v] < 0 && levels[v] <= maxlevel) s.pos[v] = s.numbered++;
    for (int32_t k = 0; k < n; ++k) perm[k] = -1;
    for (int32_t v = 0; v < n; ++v)
      if (s.pos[v] >= 0 && s.pos[v] < n) perm[s.pos[v]] = v;
    if (lnz_out) *lnz_out = s.lnz;
    if (ops_out) *ops_out = s.ops;
  }
  zlvsys_free(s.a, &block);
  return status;
}
