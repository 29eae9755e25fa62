// Not-equal pairs from three-entry big-M rows and their clique cover.
#include "zelvo/mipstruct/zlvneq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Marks a distance for which nothing has been deduced yet; it also starts the running minima.
constexpr double kNone = 1e75;

Allocator *al(ZLVENV *env) { return env->allocator; }

// Reallocation that also starts a block (the allocator's realloc wants one).
void *grow(ZLVENV *env, void *p, size_t bytes) {
  return p == nullptr ? zlvsys_malloc(al(env), bytes) : zlvsys_realloc(al(env), p, bytes);
}

// Asks for at least one element, so a null result means failure even for n = 0.
template <class T>
T *alloc_n(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(al(env), size_t(bytes)));
}

// Growing edge array (initial capacity 128, doubled when full).
struct EdgeArray {
  NeqEdge *data = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};

// The array's fields change only after the larger block is there. On false the caller still has to
// free data.
bool edge_push(ZLVENV *env, EdgeArray *a, const NeqEdge &e) {
  if (a->count >= a->capacity) {
    const int64_t cap = a->capacity == 0 ? 128 : 2 * a->capacity;
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(NeqEdge), cap)) return false;
    void *p = grow(env, a->data, size_t(bytes));
    if (p == nullptr) return false;
    a->data = static_cast<NeqEdge *>(p);
    a->capacity = cap;
  }
  a->data[a->count++] = e;
  return true;
}

// Each record shares one block with its members, so one free per entry is enough. The pointer
// array itself stays with the caller.
void free_candidates(ZLVENV *env, NeqClique **cand, int64_t count) {
  if (cand == nullptr) return;
  for (int64_t k = 0; k < count; ++k) {
    if (cand[k] == nullptr) continue;
    zlvsys_free(al(env), &cand[k]);
  }
}

}  // namespace

// Putting the larger separation first within equal (p, q) is what lets zlvneq_detect keep just the
// first edge of each run.
int zlvneq_edge_compare(const void *a, const void *b) {
  const auto *x = static_cast<const NeqEdge *>(a);
  const auto *y = static_cast<const NeqEdge *>(b);
  if (x->p != y->p) return x->p < y->p ? -1 : 1;
  if (x->q != y->q) return x->q < y->q ? -1 : 1;
  if (x->separation != y->separation) return x->separation > y->separation ? -1 : 1;
  return 0;
}

// The byte comparison is not numeric order: on a little-endian machine 256 sorts before 1. That is
// enough here, since sorting only has to bring equal member lists together. It does require the
// members of each record to be sorted already.
int zlvneq_clique_compare(const void *a, const void *b) {
  const NeqClique *x = *static_cast<NeqClique *const *>(a);
  const NeqClique *y = *static_cast<NeqClique *const *>(b);
  if (x->size != y->size) return x->size < y->size ? -1 : 1;
  return std::memcmp(x->members, y->members, sizeof(int32_t) * size_t(x->size));
}

// Grows one clique greedily from each column that has an edge, then sorts the candidates and
// enters each distinct one into the table once. The edges must hold each pair at most once,
// because a repeated pair would be counted as two members in the adjacency test. On success the
// caller owns the table and both arrays; on failure the outputs stay null.
int zlvneq_build_cliques(ZLVENV *env, int32_t n, const NeqEdge *edges, int64_t edge_count, CliqueTable **cliques_out,
                         double **minsep_out, double **maxsep_out) {
  *cliques_out = nullptr;
  *minsep_out = nullptr;
  *maxsep_out = nullptr;
  if (n < 0 || edge_count < 0 || (edge_count > 0 && edges == nullptr)) return 1003;
  for (int64_t e = 0; e < edge_count; ++e)
    if (edges[e].p < 0 || edges[e].p >= n || edges[e].q < 0 || edges[e].q >= n || edges[e].p == edges[e].q)
      return 1003;
  DetClock *clock = detmt_env_clock(env);
  // Adjacency in one block: list heads and stamps per column, then per
  // stored copy the neighbour, the link to the next copy and the weight.
  const int64_t copies = 2 * edge_count;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 5, sizeof(int64_t), n, sizeof(int64_t), n, sizeof(int32_t), copies, sizeof(int64_t),
                       copies, sizeof(double), copies))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_malloc(al(env), size_t(bytes > 0 ? bytes : 16)));
  if (block == nullptr) return 1001;
  // The offsets below round each array up to 16 bytes, 20 to 32 for example, and count on the
  // total size including the same rounding.
  auto align = [](uint64_t b) { return (b + 15) & ~uint64_t(15); };
  auto *head = reinterpret_cast<int64_t *>(block);
  auto *stamp = reinterpret_cast<int64_t *>(block + align(sizeof(int64_t) * uint64_t(n)));
  auto *nbr = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(stamp) + align(sizeof(int64_t) * uint64_t(n)));
  auto *next = reinterpret_cast<int64_t *>(reinterpret_cast<char *>(nbr) + align(sizeof(int32_t) * uint64_t(copies)));
  auto *wt = reinterpret_cast<double *>(reinterpret_cast<char *>(next) + align(sizeof(int64_t) * uint64_t(copies)));
  for (int32_t j = 0; j < n; ++j) {
    head[j] = -1;
    stamp[j] = 0;
  }
  for (int64_t e = 0; e < edge_count; ++e) {
    const int32_t ends[2] = {edges[e].p, edges[e].q};
    for (int s = 0; s < 2; ++s) {
      // Edge e is stored as copies 2e and 2e + 1, one in the list of each end. Edge 0 between 3
      // and 7 puts neighbour 7 in the list of 3 and neighbour 3 in the list of 7.
      const int64_t c = 2 * e + s;
      nbr[c] = ends[1 - s];
      wt[c] = edges[e].separation;
      next[c] = head[ends[s]];
      head[ends[s]] = c;
    }
  }
  // Charged: the list entries visited while the cliques grow (the sorts
  // and the table charge their own work).
  uint64_t work = 0;

  NeqClique **cand = nullptr;
  int64_t ncand = 0, capcand = 0;
  int32_t *members = alloc_n<int32_t>(env, n);
  CliqueTable *table = nullptr;
  double *minsep = nullptr, *maxsep = nullptr;
  int st = members == nullptr ? 1001 : 0;
  int64_t cur = 0;
  for (int32_t v = 0; v < n && st == 0; ++v) {
    if (head[v] < 0) continue;
    // A column is a member of the current clique exactly when its stamp equals cur. Raising cur
    // empties the set without clearing the array, and starting from 1 keeps the initial zeros from
    // matching.
    ++cur;
    stamp[v] = cur;
    int32_t size = 1;
    members[0] = v;
    double lo = kNone, hi = -kNone;
    // Only neighbours of v can join, so its list supplies every candidate. The order of the list
    // decides which clique is found.
    for (int64_t c = head[v]; c >= 0; c = next[c]) {
      ++work;
      const int32_t u = nbr[c];
      if (stamp[u] == cur) continue;
      // u joins when adjacent to every member; its list is scanned until
      // all members are counted.
      int32_t seen = 0;
      double ulo = kNone, uhi = -kNone;
      for (int64_t d = head[u]; d >= 0 && seen < size; d = next[d]) {
        ++work;
        if (stamp[nbr[d]] != cur) continue;
        ++seen;
        ulo = std::min(ulo, wt[d]);
        uhi = std::max(uhi, wt[d]);
      }
      if (seen < size) continue;
      stamp[u] = cur;
      members[size++] = u;
      // Each joining column brings in its weights to all earlier members, so lo and hi end up
      // covering every pair. A triangle with separations 3, 5 and 4 ends with lo = 3 and hi = 5.
      lo = std::min(lo, ulo);
      hi = std::max(hi, uhi);
    }
    // A pair on its own is not recorded as a clique.
    if (size < 3) continue;
    if (ncand >= capcand) {
      int64_t cap = capcand == 0 ? std::max<int64_t>(n, 16) : capcand;
      if (capcand != 0 && cap < 1050000000) cap *= 2;
      if (cap <= ncand) {
        st = 1001;
        break;
      }
      uint64_t b2 = 0;
      void *p = nullptr;
      if (zlvsys_size_sum(&b2, 1, sizeof(NeqClique *), cap)) p = grow(env, cand, size_t(b2));
      if (p == nullptr) {
        st = 1001;
        break;
      }
      cand = static_cast<NeqClique **>(p);
      capcand = cap;
    }
    // The record and its member array in one allocation.
    uint64_t b3 = 0;
    if (!zlvsys_size_sum(&b3, 2, sizeof(NeqClique), 1, sizeof(int32_t), size)) {
      st = 1001;
      break;
    }
    auto *rec = static_cast<NeqClique *>(zlvsys_malloc(al(env), size_t(b3)));
    if (rec == nullptr) {
      st = 1001;
      break;
    }
    rec->members = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(rec) + align(sizeof(NeqClique)));
    rec->size = size;
    rec->minsep = lo;
    rec->maxsep = hi;
    std::memcpy(rec->members, members, sizeof(int32_t) * size_t(size));
    sort_int_asc(size, rec->members, clock);
    // Members are handed to the table as column index plus one, so column 0 becomes 1. All records
    // are shifted alike, which leaves comparisons for equality valid.
    for (int32_t k = 0; k < size; ++k) rec->members[k] += 1;
    cand[ncand++] = rec;
  }
  zlvsys_free(al(env), &block);
  zlvsys_free(al(env), &members);
  // The table is handed over even when no clique of three columns exists.
  if (st == 0) st = mipcliq_table_create(env, &table, n, 0, clock);
  if (st == 0) {
    // The same clique is often found from several of its columns, a lone triangle three times.
    // Sorting makes the copies neighbours, so the loop below need only compare with the last one
    // added.
    if (ncand > 0) sort_generic(cand, ncand, sizeof(NeqClique *), zlvneq_clique_compare, clock);
    // ncand is an upper bound on the cliques entered, as duplicates are skipped.
    minsep = alloc_n<double>(env, ncand);
    maxsep = alloc_n<double>(env, ncand);
    if (minsep == nullptr || maxsep == nullptr) st = 1001;
    const NeqClique *last = nullptr;
    for (int64_t k = 0; k < ncand && st == 0; ++k) {
      const NeqClique *c = cand[k];
      if (last != nullptr && zlvneq_clique_compare(&cand[k], &last) == 0) continue;
      int32_t index = -1;
      st = mipcliq_add_clique(env, table, c->size, c->members, MIPCLIQ_PAIR, &index, clock);
      if (st != 0) break;
      // The separations are stored at the index the table returns, so it must lie within the
      // arrays sized for ncand.
      if (index < 0 || index >= ncand) {
        st = 1001;
        break;
      }
      minsep[index] = c->minsep;
      maxsep[index] = c->maxsep;
      last = c;
    }
    if (st == 0) {
      // The arrays cut to the table's clique count.
      const int32_t count = table->count;
      // If shrinking fails, the larger block stays in use and the result is still valid.
      void *a = zlvsys_realloc(al(env), minsep, sizeof(double) * size_t(count > 0 ? count : 1));
      if (a != nullptr) minsep = static_cast<double *>(a);
      void *b = zlvsys_realloc(al(env), maxsep, sizeof(double) * size_t(count > 0 ? count : 1));
      if (b != nullptr) maxsep = static_cast<double *>(b);
    }
  }
  free_candidates(env, cand, ncand);
  zlvsys_free(al(env), &cand);
  detclock_charge(clock, work);
  // The separation arrays and the table are released together, so no caller sees a partial result.
  if (st != 0) {
    mipcliq_free(env, &table, clock);
    zlvsys_free(al(env), &minsep);
    zlvsys_free(al(env), &maxsep);
    return st;
  }
  *cliques_out = table;
  *minsep_out = minsep;
  *maxsep_out = maxsep;
  return 0;
}

// Looks for a binary z whose two values each force columns P and Q apart, and records an edge
// between them. From P - Q + 10z <= 9, z = 1 gives Q >= P + 1; from Q - P - 10z <= -1, z = 0 gives
// P >= Q + 1. Together they mean P and Q differ by at least 1. The edges then go to
// zlvneq_build_cliques. Without usable search data, or without any edge, the result is 0 with null
// outputs.
int zlvneq_detect(ZLVENV *env, ZLVLP *lp, CliqueTable **cliques_out, double **minsep_out, double **maxsep_out) {
  *cliques_out = nullptr;
  *minsep_out = nullptr;
  *maxsep_out = nullptr;
  if (lp == nullptr || lp->lpdata == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return 0;
  const MipSearchState *st = lp->mipdata->search;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const char *ctype = d->ctype;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (ctype == nullptr || st->glb == nullptr || st->gub == nullptr || rb == nullptr || re == nullptr ||
      ri == nullptr || rv == nullptr || st->prop_rows != m || n <= 0)
    return 0;
  const double e = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  EdgeArray edges;
  for (int32_t z = 0; z < n; ++z) {
    // z must still be free to take both values and must appear in more than one row.
    if (ctype[z] != 'B' || d->matcnt[z] <= 1 || !(st->glb[z] < 0.5 && 0.5 < st->gub[z])) continue;
    int32_t P = -1, Q = -1;
    double up = kNone, down = kNone;
    // open0 and open1 stay true until some row separates P and Q for z = 0 and z = 1 respectively;
    // the scan stops once both are settled.
    bool open0 = true, open1 = true;
    const int64_t cb = d->matbeg[z], ce = cb + d->matcnt[z];
    for (int64_t k = cb; k < ce && (open0 || open1); ++k) {
      ++work;
      const int32_t r = d->matind[k];
      // The length is taken from the search state's row copy, while the column scan uses the
      // problem's own matrix.
      if (r < 0 || r >= m || re[r] - rb[r] != 3) continue;
      work += 3;
      double g = 0.0, o = 0.0, t = 0.0;
      bool has_z = false, has_p = false, has_q = false, other = false;
      int32_t first = -1, second = -1;
      double cf = 0.0, cs = 0.0;
      for (int64_t a = rb[r]; a < re[r]; ++a) {
        const int32_t c = ri[a];
        if (c < 0 || c >= n) {
          other = true;
          continue;
        }
        if (c == z) {
          has_z = true;
          g = rv[a];
          continue;
        }
        // Columns without entries in the problem's matrix are passed over and do not count towards
        // the pair.
        if (d->matcnt[c] <= 0) continue;
        if (P < 0) {
          if (first < 0) {
            first = c;
            cf = rv[a];
          } else if (second < 0) {
            second = c;
            cs = rv[a];
          } else {
            other = true;
          }
        } else if (c == P) {
          has_p = true;
          o = rv[a];
        } else if (c == Q) {
          has_q = true;
          t = rv[a];
        } else {
          other = true;
        }
      }
      if (!has_z || other) continue;
      if (P < 0) {
        if (first < 0 || second < 0) continue;
        // The first row with z and two other columns fixes the pair, before its coefficients are
        // tested. Later rows of this z count only if they hold the same two columns.
        P = first;
        Q = second;
        o = cf;
        t = cs;
      } else if (!has_p || !has_q) {
        continue;
      }
      // Opposite coefficients make the row a bound on P - Q alone once z is fixed. The lower limit
      // on their size keeps the divisions by H meaningful.
      if (!(std::fabs(o + t) <= 1e-13 && std::fabs(o) > 1e-5)) continue;
      const double H = std::max(std::fabs(o), std::fabs(t));
      const double J = d->rhs[r];
      const char sense = d->sense[r];
      const bool le = sense == 'L' || sense == 'E';
      const bool ge = sense == 'G' || sense == 'E';
      // A less-or-equal deduction with o > 0 bounds Q above P; a
      // greater-or-equal one the other way round.
      auto deduce = [&](bool less, double dist) {
        const bool to_up = less ? o > 0 : o < 0;
        double &s = to_up ? up : down;
        // The smaller distance is kept, so the separation holds whichever deduction applies.
        s = std::min(s, dist);
      };
      // With z = 0 the row reads o(P - Q) <= J, which separates the two only if J is negative.
      if (le && J < -e) {
        deduce(true, std::fabs(J / H));
        open0 = false;
      }
      if (ge && J > e) {
        deduce(false, std::fabs(J / H));
        open0 = false;
      }
      // With z = 1 the coefficient of z moves to the right: o(P - Q) <= J - g. In the example g =
      // 10 and J = 9 leave -1, a distance of 1.
      if (le && g > J + e) {
        deduce(true, std::fabs((J - g) / H));
        open1 = false;
      }
      if (ge && J - e > g) {
        deduce(false, std::fabs((J - g) / H));
        open1 = false;
      }
    }
    // One open value of z would still allow P = Q, so both must be settled.
    if (open0 || open1 || P < 0) continue;
    const bool integral = ctype[P] != 'C' && ctype[Q] != 'C';
    double w;
    // When all deductions point the same way there is no distance for the other order. The edge
    // then gets the weakest separation, 1 for integral columns and 0 otherwise.
    if (up >= kNone || down >= kNone) {
      w = integral ? 1.0 : 0.0;
    } else {
      w = std::min(up, down);
      // Integral columns differ by whole numbers, so 1.5 rises to 2. Subtracting 0.1 first keeps
      // small excesses from rounding up, so 2.05 also gives 2.
      if (integral) w = std::ceil(w - 0.1);
    }
    // Storing the smaller index as p makes edges from different binaries over the same pair
    // compare equal.
    if (!edge_push(env, &edges, NeqEdge{std::min(P, Q), std::max(P, Q), z, w})) {
      zlvsys_free(al(env), &edges.data);
      detclock_charge(clock, work);
      return 1001;
    }
  }
  detclock_charge(clock, work);
  if (edges.count == 0) {
    zlvsys_free(al(env), &edges.data);
    return 0;
  }
  sort_generic(edges.data, edges.count, sizeof(NeqEdge), zlvneq_edge_compare, clock);
  // Of each run of equal (p, q) the first, with the largest separation.
  int64_t kept = 0;
  for (int64_t k = 0; k < edges.count; ++k) {
    if (kept > 0 && edges.data[kept - 1].p == edges.data[k].p && edges.data[kept - 1].q == edges.data[k].q) continue;
    // Compacts in place; kept never exceeds k, so no unread edge is overwritten. This also gives
    // zlvneq_build_cliques the distinct pairs it relies on.
    edges.data[kept++] = edges.data[k];
  }
  const int rc = zlvneq_build_cliques(env, n, edges.data, kept, cliques_out, minsep_out, maxsep_out);
  zlvsys_free(al(env), &edges.data);
  return rc;
}

// The smallest separation of each clique arrives in gaps_out and the largest in second_out.
int zlvneq_find_alldiff(ZLVENV *env, ZLVLP *lp, CliqueTable **sets_out, double **gaps_out, double **second_out) {
  return zlvneq_detect(env, lp, sets_out, gaps_out, second_out);
}
