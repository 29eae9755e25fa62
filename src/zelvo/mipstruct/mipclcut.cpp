// Clique cut separator: a pass over the table's cliques, a pass over the
// single literals the point favours, each clique extended along the point,
// then the distinct violated ones extended once more by reduced cost and
// added to the cut pool.
#include "zelvo/mipstruct/mipclcut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Reallocates *arr to n entries (a null array is allocated).
template <class T>
bool grow(Allocator *a, T **arr, int32_t n) {
  // *arr is overwritten only after success, so on failure the caller's list still holds its old
  // pointer and can be released.
  void *p = *arr != nullptr ? zlvsys_realloc(a, *arr, size_t(n) * sizeof(T)) : zlvsys_malloc(a, size_t(n) * sizeof(T));
  if (p == nullptr) return false;
  *arr = static_cast<T *>(p);
  return true;
}

// Work limit of the table pass by clique-cut level.
double work_limit(int32_t level, int32_t n) {
  // With n = 1000, level 0 gives 1.001e9 and level 3 gives 1.01e11. Any level outside 0..3 gives
  // 0; since callers test for work strictly below the limit, neither the table pass nor the final
  // extension then extends anything.
  switch (level) {
    case 0: return 1000.0 * n + 1e9;
    case 1: return 1000.0 * n + 1e10;
    case 2: return 10000.0 * n + 1e10;
    case 3: return 1000000.0 * n + 1e11;
    default: return 0.0;
  }
}

}  // namespace

void mipclcut_candidates_free(ZLVENV *env, CliqueCutCandidates *list) {
  // The literal arrays go first because their pointers live in list->literals, which is released
  // below. Entries from count up to capacity own nothing.
  for (int32_t k = 0; k < list->count; ++k) zlvsys_free(env->allocator, &list->literals[k]);
  zlvsys_free(env->allocator, &list->lengths);
  zlvsys_free(env->allocator, &list->violations);
  zlvsys_free(env->allocator, &list->literals);
  list->count = list->capacity = 0;
}

int mipclcut_record(ZLVENV *env, MipSearchState *state, const CliqueTable *table, CliqueCutCandidates *list,
                    const double *x, int32_t length, double limit, int32_t *literals, int32_t *marks, double *work) {
  if (length < 1) return 0;
  const double *lb = state != nullptr ? state->glb : nullptr;
  const double *ub = state != nullptr ? state->gub : nullptr;
  // Past the limit the clique is still tested and may be listed, just not extended.
  if (limit > *work) {
    uint64_t rng = 0;
    util_rand_get_seed(env, &rng);
    // Two rounds let literals with a value above 0.05 join first; the second round then fills up
    // with those above 1e-5. The random state is written back afterwards so that the next call
    // continues the sequence.
    mipcliq_extend(env, table, lb, ub, literals, &length, 0.05, 2100000000, x, &rng, nullptr, 0, nullptr, marks,
                   nullptr, work, nullptr);
    mipcliq_extend(env, table, lb, ub, literals, &length, 1e-5, 2100000000, x, &rng, nullptr, 0, nullptr, marks,
                   nullptr, work, nullptr);
    util_rand_set_seed(env, rng);
  }
  // Literal values 0.6 and 0.55 give a violation of 0.15 and pass; 0.5 and 0.55 give 0.05 and are
  // dropped.
  const double violation = mipcliq_violation(length, literals, x, detmt_env_clock(env));
  if (violation < 0.1) return 0;
  // Ascending order makes equal sets equal byte for byte, which the memcmp below relies on.
  sort_int_asc(length, literals, detmt_env_clock(env));
  for (int32_t k = 0; k < list->count; ++k) {
    // Length and violation are a cheap filter before the literals are compared. The tolerance is
    // needed because the violation was summed before sorting, and another order of the same
    // literals can round differently.
    if (list->lengths[k] != length || std::fabs(list->violations[k] - violation) >= 1e-10) continue;
    if (std::memcmp(list->literals[k], literals, size_t(length) * sizeof(int32_t)) == 0) return 0;
  }
  Allocator *a = env->allocator;
  if (list->count == list->capacity) {
    const int32_t cap = list->capacity == 0 ? 100 : 2 * list->capacity;
    if (!grow(a, &list->lengths, cap) || !grow(a, &list->violations, cap) || !grow(a, &list->literals, cap))
      return 1001;
    for (int32_t k = list->capacity; k < cap; ++k) list->literals[k] = nullptr;
    // Capacity changes only once all three arrays have grown, so a failure halfway leaves it valid
    // for each of them.
    list->capacity = cap;
  }
  // literals is the caller's work buffer and is reused for the next clique, so the list needs its
  // own copy.
  int32_t *copy = static_cast<int32_t *>(zlvsys_malloc(a, size_t(length) * sizeof(int32_t)));
  if (copy == nullptr) return 1001;
  std::memcpy(copy, literals, size_t(length) * sizeof(int32_t));
  list->lengths[list->count] = length;
  list->violations[list->count] = violation;
  list->literals[list->count] = copy;
  ++list->count;
  return 0;
}

int mipclcut_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w,
                      int32_t max_cuts, int64_t max_nz, int32_t slot, int32_t *cuts, int64_t *nz) {
  *cuts = 0;
  *nz = 0;
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || w == nullptr || w->x == nullptr) return 0;
  const CliqueTable *table = mipcliq_resolve(static_cast<CliqueTable *>(state->cliques));
  // Both occurrence arrays are required: the single-literal pass reads their counts, and extension
  // finds its candidates through a literal's cliques.
  if (table == nullptr || table->count == 0 || table->occ0 == nullptr || table->occ1 == nullptr) return 0;
  const int32_t n = lp->lpdata->cols;
  if (n <= 0 || table->ncols != n || state->cutpool1 == nullptr) return 0;
  const int32_t level = state->cuts.cliques;
  const double d = work_limit(level, n);
  Allocator *a = env->allocator;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(int32_t), 2 * int64_t(n) + 1, sizeof(int32_t), 2 * int64_t(n),
                       sizeof(double), 2 * int64_t(n) + 1))
    return 1001;
  void *block = zlvsys_malloc(a, size_t(bytes));
  if (block == nullptr) return 1001;
  // Rounds a byte count up to a multiple of 16 so that the doubles in coef start aligned. For n =
  // 3, buf takes 28 and marks 24 bytes, both rounded to 32, and coef starts at offset 64.
  auto align = [](size_t b) { return (b + 15) / 16 * 16; };
  char *p = static_cast<char *>(block);
  int32_t *buf = reinterpret_cast<int32_t *>(p);
  p += align((2 * size_t(n) + 1) * 4);
  int32_t *marks = reinterpret_cast<int32_t *>(p);
  p += align(2 * size_t(n) * 4);
  double *coef = reinterpret_cast<double *>(p);
  for (int64_t k = 0; k < 2 * int64_t(n); ++k) marks[k] = -1;
  const double *x = w->x;
  CliqueCutCandidates list{};
  // work1 runs on from the table pass into the final extension, so a costly first pass leaves less
  // for the last one. work2 belongs to the single-literal pass alone.
  double work1 = 0, work2 = 0;
  uint64_t charge = 0;
  int st = 0;
  // Table pass, while fewer candidates than the cut maximum are listed.
  for (int32_t s = 0; s < table->count && st == 0 && list.count < max_cuts; ++s) {
    const int32_t len = table->lengths[s];
    charge += 2;
    if (len == 0) continue;
    const int32_t *lits = table->literals[s];
    const double viol = mipcliq_violation(len, lits, x, nullptr);
    int32_t k = 0;
    // A clique already violated is taken whole.
    if (viol > 0.1) {
      std::memcpy(buf, lits, size_t(len) * sizeof(int32_t));
      k = len;
    } else if (viol > -1e-6) {
      // A nearly tight clique keeps only members with a value above 0.05. With values 0.5, 0.5 and
      // 0 the third is dropped, since it might block a literal of value 0.3 that conflicts with
      // the other two.
      for (int32_t q = 0; q < len; ++q) {
        const int32_t v = lits[q];
        const bool keep = v > 0 ? x[v - 1] > 0.05 : x[~v] < 0.95;
        if (keep) buf[k++] = v;
      }
      charge += 2 * uint64_t(len);
      if (k < 2) continue;
    } else {
      continue;
    }
    charge += uint64_t(k);
    st = mipclcut_record(env, state, table, &list, x, k, d, buf, marks, &work1);
  }
  // Single literals the point favours, from a seeded random state.
  uint64_t saved = 0;
  util_rand_get_seed(env, &saved);
  // A fixed starting state makes this pass independent of how many random numbers the table pass
  // drew; the saved state returns after the loop.
  util_rand_set_seed(env, uint64_t(int64_t(zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 0)) + 2133));
  for (int32_t k = 0; k < 2 * n; ++k) marks[k] = -1;
  for (int32_t j = 0; j < n && st == 0; ++j) {
    charge += 4;
    // A lone literal at or below one is never violated, so it is listed only if extension finds
    // conflicting partners. A column at 0.4 is tried as both literals.
    if (std::fabs(x[j]) > 0.1 && table->occ_count1[j] > 0) {
      buf[0] = j + 1;
      st = mipclcut_record(env, state, table, &list, x, 1, 1e75, buf, marks, &work2);
    }
    if (st == 0 && std::fabs(x[j] - 1.0) > 0.1 && table->occ_count0[j] > 0) {
      buf[0] = -(j + 1);
      st = mipclcut_record(env, state, table, &list, x, 1, 1e75, buf, marks, &work2);
    }
  }
  util_rand_set_seed(env, saved);
  if (st == 0 && list.count > 0) {
    double *dj = nullptr;
    if (node != nullptr && node->lpdata != nullptr && node->lpdata->cols == n) {
      dj = static_cast<double *>(zlvsys_malloc(a, size_t(n) * sizeof(double)));
      if (dj == nullptr) st = 1001;
      if (dj != nullptr && solution_getdj(env, node, dj, 0, n - 1) == 0) {
        // Extension takes columns of small absolute reduced cost first.
        for (int32_t j = 0; j < n; ++j) dj[j] = std::fabs(dj[j]);
      } else {
        zlvsys_free(a, &dj);  // no solution: no weights
      }
    }
    int32_t *ind = static_cast<int32_t *>(zlvsys_malloc(a, (2 * size_t(n) + 1) * sizeof(int32_t)));
    double *val = static_cast<double *>(zlvsys_malloc(a, (2 * size_t(n) + 1) * sizeof(double)));
    if (st == 0 && (ind == nullptr || val == nullptr)) st = 1001;
    // Both maxima are tested before a cut is added, so the last cut may carry *nz past max_nz.
    for (int32_t c = 0; c < list.count && st == 0 && *cuts < max_cuts && *nz < max_nz; ++c) {
      int32_t len = list.lengths[c];
      std::memcpy(buf, list.literals[c], size_t(len) * sizeof(int32_t));
      sort_int_asc(len, buf, detmt_env_clock(env));
      if (work1 < 10 * d) {
        // The room shrinks with the work done: up to d it depends on the level, from d to 10 * d
        // it is 20 literals, and beyond that the clique goes in unextended.
        const int64_t room = work1 >= d ? 20 : level <= 1 ? 1000 : level == 2 ? 3000 : 10000;
        mipcliq_extend(env, table, state->glb, state->gub, buf, &len, 0.0, room, nullptr, nullptr, dj, 0, coef, marks,
                       nullptr, &work1, nullptr);
      }
      // Each complemented literal stands for 1 - x, and its constant moves to the right side.
      // Literals {1, -2} mean x1 + (1 - x2) <= 1, stored as x1 - x2 <= 0.
      double rhs = 1.0;
      for (int32_t q = 0; q < len; ++q) {
        const int32_t v = buf[q];
        ind[q] = mipcliq_literal_column(v);
        val[q] = v > 0 ? 1.0 : -1.0;
        if (v < 0) rhs -= 1.0;
      }
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      st = mipcpool_addpoolcut(env, state->cutpool1, slot, 3, 0, len, 'L', rhs, 1e75, ind, val, &dup, &pos, &rejected);
      charge += 3 * uint64_t(len);
      // Duplicates and rejected cuts use up neither maximum.
      if (st == 0 && !dup && !rejected) {
        ++*cuts;
        *nz += len;
      }
    }
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    zlvsys_free(a, &dj);
  }
  charge += 3 * uint64_t(list.count);
  mipclcut_candidates_free(env, &list);
  zlvsys_free(a, &block);
  detmt_charge(env, charge);
  return st;
}
