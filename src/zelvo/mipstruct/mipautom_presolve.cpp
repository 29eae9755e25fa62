// Symmetry services of MIP presolve: ordering pairs among interchangeable
// continuous columns from a stabiliser chain, the aggregation of the column
// orbits saved by the presolve search, and the generators renumbered for
// the presolved problem.
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using Perm = int64_t *;

// Asks for at least one entry, so t = 0 does not turn into a zero-byte request. The caller checks
// for null and fills all t entries before reading them.
Perm perm_new(ZLVENV *env, int32_t t) {
  return static_cast<Perm>(zlvsys_malloc(env->allocator, size_t(t > 0 ? t : 1) * sizeof(int64_t)));
}

void perm_identity(int32_t t, Perm p) {
  for (int32_t k = 0; k < t; ++k) p[k] = k;
}

bool perm_is_identity(int32_t t, const int64_t *p) {
  for (int32_t k = 0; k < t; ++k)
    if (p[k] != k) return false;
  return true;
}

// out = a after b (out[k] = a[b[k]]).
void perm_compose(int32_t t, const int64_t *a, const int64_t *b, Perm out) {
  // out must be a different array from a and b, because earlier results would otherwise be read
  // back as input.
  for (int32_t k = 0; k < t; ++k) out[k] = a[b[k]];
}

// out = a^-1 after b.
void perm_inverse_compose(int32_t t, const int64_t *a, const int64_t *b, Perm out, int64_t *scratch) {
  // scratch first receives a^-1. With a = [1,2,0] and b = [1,0,2], scratch becomes [2,0,1] and out
  // becomes [0,2,1]. scratch must not share storage with the other arrays.
  for (int32_t k = 0; k < t; ++k) scratch[a[k]] = k;
  for (int32_t k = 0; k < t; ++k) out[k] = scratch[b[k]];
}

}  // namespace

// Expands a flat cycle list, in which each cycle ends by repeating its first member, into an image
// array. For t = 4, the entries 0 2 0 1 3 1 give perm = [2,3,0,1]. Points not named keep
// themselves as image, and out-of-range entries are skipped. The result is a bijection only if the
// cycles are disjoint and closed.
void mipautom_cycles_to_perm(int32_t t, int64_t count, const int64_t *entries, int64_t *perm, uint64_t *work) {
  perm_identity(t, perm);
  for (int64_t k = 0; k < count;) {
    const int64_t first = entries[k];
    int64_t e = k;
    while (e + 1 < count && entries[e + 1] != first) {
      if (entries[e] >= 0 && entries[e] < t && entries[e + 1] >= 0 && entries[e + 1] < t)
        perm[entries[e]] = entries[e + 1];
      ++e;
    }
    // e + 1 closes the cycle: the last member maps to the first.
    if (e + 1 < count && entries[e] >= 0 && entries[e] < t && first >= 0 && first < t) perm[entries[e]] = first;
    // e is the last member and e + 1 the closing repeat, so the next cycle starts at e + 2.
    k = e + 2;
  }
  if (work != nullptr) *work += uint64_t(t) + uint64_t(count > 0 ? count : 0);
}

// Null rows and null entries are accepted, since a chain may have been abandoned part way and
// points outside an orbit have no representative.
void mipautom_free_transversals(ZLVENV *env, int32_t t, int64_t ****table) {
  if (table == nullptr || *table == nullptr) return;
  int64_t ***rows = *table;
  for (int32_t i = 0; i < t; ++i) {
    if (rows[i] == nullptr) continue;
    for (int32_t x = 0; x < t; ++x)
      if (rows[i][x] != nullptr) zlvsys_free(env->allocator, &rows[i][x]);
    zlvsys_free(env->allocator, &rows[i]);
  }
  zlvsys_free(env->allocator, table);
}

// Builds the stabiliser chain for the base 0, 1, ..., t - 1. On success table[i][x] is a
// permutation that fixes all points below i and maps i to x, or null if x is not in that orbit.
// The rows must arrive zeroed. The generators and their array are consumed even on failure, while
// a partly filled table stays with the caller to free.
int mipautom_schreier_sims(ZLVENV *env, int32_t t, int32_t *ngens, int64_t ***gens, int64_t ***table,
                           DetClock *clock) {
  Allocator *a = env->allocator;
  std::vector<Perm> S(*gens, *gens + *ngens);
  *ngens = 0;
  zlvsys_free(a, gens);
  // Slot (p, q) holds a permutation that fixes the points below p and maps p to q.
  std::vector<Perm> slots(static_cast<size_t>(t) * static_cast<size_t>(t), nullptr);
  std::vector<int64_t> queue(static_cast<size_t>(t));
  Perm h = perm_new(env, t), g = perm_new(env, t), scratch = perm_new(env, t);
  int st = h && g && scratch ? 0 : 1001;
  uint64_t work = 0;
  auto release_all = [&](std::vector<Perm> &v) {
    for (Perm &p : v)
      if (p != nullptr) zlvsys_free(a, &p);
    v.clear();
  };
  for (int32_t i = 0; i < t && st == 0; ++i) {
    int64_t **row = table[i];
    // Orbit of i with its representatives, breadth first.
    row[i] = perm_new(env, t);
    if (row[i] == nullptr) {
      st = 1001;
      break;
    }
    perm_identity(t, row[i]);
    int32_t head = 0, tail = 0;
    queue[size_t(tail++)] = i;
    while (head < tail && st == 0) {
      const int64_t y = queue[size_t(head++)];
      for (Perm s : S) {
        const int64_t x = s[y];
        // A non-null entry doubles as the visited mark, so each point enters the queue once and t
        // queue places suffice.
        if (row[x] != nullptr) continue;
        row[x] = perm_new(env, t);
        if (row[x] == nullptr) {
          st = 1001;
          break;
        }
        // row[y] takes i to y and s takes y to x, so the product takes i to x.
        perm_compose(t, s, row[y], row[x]);
        queue[size_t(tail++)] = x;
        work += uint64_t(t);
      }
    }
    if (st != 0) break;
    // S and the empty slots carry over unchanged to the next point.
    if (tail == 1) continue;  // the stabiliser of i is the same group
    // Schreier generators sifted into the slot table one by one.
    for (int32_t q = 0; q < tail && st == 0; ++q) {
      const int64_t y = queue[size_t(q)];
      for (Perm s : S) {
        // h maps i to s[y], and the inverse of that point's representative brings it back, so g
        // fixes i as well as the earlier points.
        perm_compose(t, s, row[y], h);
        perm_inverse_compose(t, row[s[y]], h, g, scratch);
        work += 3 * uint64_t(t);
        bool stored = false;
        // At the first point p that g moves, an empty slot stores g. An occupied one is divided
        // out, after which g fixes p too and the scan can go on to p + 1. A g reduced to the
        // identity is dropped as redundant. As g[p] > p here, at most t(t-1)/2 generators survive,
        // which keeps S from growing from level to level.
        for (int32_t p = 0; p < t && !stored; ++p) {
          if (g[p] == p) continue;
          Perm &slot = slots[size_t(p) * size_t(t) + size_t(g[p])];
          if (slot == nullptr) {
            slot = perm_new(env, t);
            if (slot == nullptr) {
              st = 1001;
              break;
            }
            std::memcpy(slot, g, size_t(t) * sizeof(int64_t));
            stored = true;
          } else {
            perm_inverse_compose(t, slot, g, h, scratch);
            std::memcpy(g, h, size_t(t) * sizeof(int64_t));
            work += 2 * uint64_t(t);
          }
        }
        if (st != 0) break;
      }
    }
    // The stored slots, point by point and by image, generate the stabiliser.
    release_all(S);
    for (Perm &p : slots)
      if (p != nullptr) {
        // Ownership passes to S and the slot is cleared, so the next point sifts into an empty
        // table and no permutation is freed twice.
        S.push_back(p);
        p = nullptr;
      }
  }
  release_all(S);
  for (Perm &p : slots)
    if (p != nullptr) zlvsys_free(a, &p);
  if (h) zlvsys_free(a, &h);
  if (g) zlvsys_free(a, &g);
  if (scratch) zlvsys_free(a, &scratch);
  detclock_charge(clock, work);
  return st;
}

// Each pair (i, x) says that x lies in the orbit of i once the selected columns before i are
// fixed. On success the caller owns *pairs, which holds 2 * *npairs column indices. A null *pairs
// with return 0 means that no ordering is offered.
int mipautom_continuous_order_pairs(ZLVENV *env, const char *ctype, const double *lb, const double *ub,
                                    const GeneratorList *list, int32_t *npairs, int32_t **pairs) {
  *npairs = 0;
  *pairs = nullptr;
  if (list == nullptr || list->count <= 0 || list->count > 100 || ctype == nullptr) return 0;
  const int32_t n = list->ncols;
  DetClock *clock = detmt_env_clock(env);
  // Starting at the tolerance lets r serve as both running maximum and test: if it has not grown,
  // no continuous column has a usable range.
  double r = 1e-10;
  for (int32_t j = 0; j < n; ++j)
    if (ctype[j] == 'C' && ub[j] - lb[j] > r) r = ub[j] - lb[j];
  if (r <= 1e-10) return 0;
  std::vector<int32_t> local(size_t(n), -1), colof;
  // Only columns whose range ties with the widest are taken. Ranges 5, 5 and 3 select the first
  // two.
  for (int32_t j = 0; j < n; ++j)
    if (ctype[j] == 'C' && ub[j] - lb[j] >= r - 2e-10) {
      local[size_t(j)] = int32_t(colof.size());
      colof.push_back(j);
    }
  const int32_t t = int32_t(colof.size());
  detclock_charge(clock, 2 * uint64_t(n));
  // The upper limit also bounds the t * t tables of permutations, each t entries long.
  if (t <= 5 || t > 100) return 0;
  Allocator *a = env->allocator;
  // Generators projected on the selected columns.
  int32_t ng = 0;
  auto **gens = static_cast<int64_t **>(zlvsys_calloc(a, size_t(list->count), sizeof(int64_t *)));
  auto ***table = static_cast<int64_t ***>(zlvsys_calloc(a, size_t(t), sizeof(int64_t **)));
  int st = gens && table ? 0 : 1001;
  for (int32_t i = 0; i < t && st == 0; ++i) {
    table[i] = static_cast<int64_t **>(zlvsys_calloc(a, size_t(t), sizeof(int64_t *)));
    if (table[i] == nullptr) st = 1001;
  }
  uint64_t work = 0;
  std::vector<int64_t> proj;
  for (int32_t k = 0; k < list->count && st == 0; ++k) {
    proj.clear();
    for (int64_t e = 0; e < list->lengths[k]; ++e) {
      const int64_t v = list->gens[k][e];
      // A cycle outside the selection vanishes together with its closing entry, so the remaining
      // list still parses. This relies on cycles not mixing selected and unselected columns.
      if (v >= 0 && v < n && local[size_t(v)] >= 0) proj.push_back(local[size_t(v)]);
    }
    work += uint64_t(list->lengths[k]);
    if (proj.empty()) continue;
    gens[ng] = perm_new(env, t);
    if (gens[ng] == nullptr) {
      st = 1001;
      break;
    }
    mipautom_cycles_to_perm(t, int64_t(proj.size()), proj.data(), gens[ng], &work);
    // Such a generator moves none of the selected columns. ng stays put, so the next one reuses
    // the place.
    if (perm_is_identity(t, gens[ng])) {
      zlvsys_free(a, &gens[ng]);
      continue;
    }
    ++ng;
  }
  detclock_charge(clock, work);
  if (st == 0 && ng > 0) st = mipautom_schreier_sims(env, t, &ng, &gens, table, clock);
  else if (gens != nullptr) {
    for (int32_t k = 0; k < ng; ++k) zlvsys_free(a, &gens[k]);
    zlvsys_free(a, &gens);
  }
  // ng is 0 both after a finished chain and when no generator was left. A set table[0][0] tells
  // the two apart.
  if (st == 0 && ng == 0 && table != nullptr && table[0][0] != nullptr) {
    double order = 1;
    int64_t count = 0;
    for (int32_t i = 0; i < t; ++i) {
      int64_t size = 0;
      // Starting at i loses nothing, because the points below i are fixed at this level and cannot
      // be in its orbit.
      for (int32_t x = i; x < t; ++x) size += table[i][x] != nullptr;
      order *= double(size > 0 ? size : 1);
      count += size > 0 ? size - 1 : 0;
    }
    // One scan of the upper triangle for the order, one more for the pairs.
    const uint64_t scan = uint64_t(t) * uint64_t(t - 1) / 2;
    detclock_charge(clock, scan);
    // The order is the product of the orbit sizes. Six fully interchangeable columns give 720 and
    // no pairs, while seven give 5040 and 6+5+4+3+2+1 = 21 pairs, more than t = 7.
    if (order >= 999.9999999999 && count > t) {
      detclock_charge(clock, scan);
      int32_t *out = static_cast<int32_t *>(zlvsys_malloc(a, size_t(2 * count) * sizeof(int32_t)));
      if (out == nullptr) {
        st = 1001;
      } else {
        int64_t w = 0;
        for (int32_t i = 0; i < t; ++i)
          for (int32_t x = i + 1; x < t; ++x)
            if (table[i][x] != nullptr) {
              out[w++] = colof[size_t(i)];
              out[w++] = colof[size_t(x)];
            }
        *pairs = out;
        *npairs = int32_t(count);
      }
    }
  }
  mipautom_free_transversals(env, t, &table);
  return st;
}

// Each list is joined as a chain, not a star: 5 -> 3 -> 1 adds the relations (3, 5) and (1, 3),
// with factor 1 and offset 0. A walk ends at a negative link, on return to its start, or at an
// index outside both structures.
void mipautom_aggregate_orbits(ZLVENV *env, const OrbitClassRecord *orbits, AggForest *forest, const char *ctype,
                               double *lb, double *ub) {
  if (orbits == nullptr || forest == nullptr) return;
  uint64_t steps = 0;
  const int32_t n = orbits->size < forest->size ? orbits->size : forest->size;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (orbits->flags[i] == 0) continue;
    int32_t prev = i;
    for (int32_t c = orbits->link[i]; c >= 0 && c != i && c < n; c = orbits->link[c]) {
      mipdbagg_add_relation(env, forest, ctype, c, prev, lb, 1.0, 0.0, ub, nullptr, nullptr, nullptr);
      prev = c;
      ++steps;
      // steps runs over all lists together. Disjoint lists need fewer than n steps in total, so
      // the limit does not cut them.
      if (steps > uint64_t(n) * 2) break;  // a broken list never loops
    }
  }
  detclock_charge(detmt_env_clock(env), steps);
}

// Rewrites the generators in place. With images 0, -1, 1, 2 for columns 0 to 3, the list 0 1 0 2 3
// 2 shrinks to 1 2 1. Writing over the input works because w never passes the entry being read.
int mipautom_map_generators(ZLVENV *env, const PresolveState *ps, GeneratorList *list) {
  if (list == nullptr || list->count <= 0 || list->gens == nullptr) return 0;
  const int32_t n = ps->ncols;
  // New index of every state column: its place in the presolved problem
  // (the column code once the presolved problem is built), -1 for a column
  // the presolved problem does not hold.
  auto image = [&](int64_t c) -> int64_t {
    if (c < 0 || c >= n || ps->col_code == nullptr || ps->col_code[c] < 0) return -1;
    if (ps->col_count0 != nullptr && !preutil_column_kept(ps->col_count0, ps->col_lock, 0, int32_t(c))) return -1;
    return ps->col_code[c];
  };
  uint64_t work = 0;
  int32_t kept = 0;
  for (int32_t g = 0; g < list->count; ++g) {
    int64_t *e = list->gens[g];
    const int64_t len = list->lengths[g];
    int64_t w = 0;
    for (int64_t k = 0; k < len;) {
      const int64_t first = e[k];
      int64_t end = k + 1;
      while (end < len && e[end] != first) ++end;  // closing entry
      const int64_t start = w;
      bool whole = true;
      for (int64_t q = k; q <= end && q < len; ++q) {
        const int64_t v = image(e[q]);
        if (v < 0) {
          whole = false;
          break;
        }
        e[w++] = v;
      }
      // Images already written for the cycle are discarded too, since a fragment would no longer
      // be a closed cycle.
      if (!whole) w = start;  // the cycle goes
      work += uint64_t(end - k + 1);
      k = end + 1;
    }
    if (w <= 1) {
      zlvsys_free(env->allocator, &list->gens[g]);
      continue;
    }
    list->gens[kept] = e;
    list->lengths[kept] = w;
    ++kept;
  }
  // The pointers moved down still stand in their old places. Clearing the tail leaves each array
  // with one owner.
  for (int32_t g = kept; g < list->count; ++g) list->gens[g] = nullptr;
  list->count = kept;
  detclock_charge(detmt_env_clock(env), work);
  return 0;
}
