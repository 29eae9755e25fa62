// The MIP-start set of a problem and its operations.
#include "zelvo/mip/mipstart.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Bytes of name storage reserved per start when mipstart_addmipstarts creates the name set.
// mipstart_dense_set writes the same 19 as a literal, so a change here has to be made there too.
constexpr int32_t kNameBytesPerStart = 19;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// A problem without LP data counts as having zero columns, so check_items then rejects every
// column index.
int32_t ncols_of(const ZLVLP *lp) { return lp->lpdata != nullptr ? lp->lpdata->cols : 0; }

// A parameter that cannot be read counts as switched off.
bool datacheck(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

// Positions are zero-based and default names one-based, so position 0 gives "m1". The buffer must
// hold 16 bytes; the longest name, "m2147483647", needs 12 with its terminator.
void write_default(char *buffer, int32_t i) { std::snprintf(buffer, 16, "m%d", i + 1); }

// Leaves the start's entry count and capacity as they are. A caller that keeps the slot must reset
// them or overwrite them with another start's.
void free_start_arrays(ZLVENV *env, MipStartSet *set, int32_t k) {
  zlvsys_free(alloc_of(env), &set->indices[k]);
  zlvsys_free(alloc_of(env), &set->values[k]);
}

// The zeroed record is a valid empty set: capacity 0 and null arrays are what grow_starts and
// mipstart_freeset expect.
int new_set(ZLVENV *env, MipStartSet **out) {
  *out = static_cast<MipStartSet *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipStartSet)));
  return *out != nullptr ? 0 : 1001;
}

// Grows the per-start arrays to hold cap starts.
int grow_starts(ZLVENV *env, MipStartSet *set, int64_t cap) {
  if (cap <= set->capacity) return 0;
  if (cap > INT32_MAX) return 1810;
  uint64_t bytes = 0;
  // The sum serves purely as an overflow test. Pointers are the widest elements grown below, so if
  // cap of them fit, every array fits.
  if (!zlvsys_size_sum(&bytes, 1, sizeof(void *), uint64_t(cap))) return 1810;
  Allocator *a = alloc_of(env);
  const size_t n = size_t(cap);
  // Each array pointer is stored as soon as its block is obtained. If a later array fails, the
  // earlier ones are larger than capacity says, which is harmless: the set can still be used and
  // freed by its old capacity.
  auto grow = [&](auto **p, size_t elem) -> bool {
    void *q = *p == nullptr ? zlvsys_malloc(a, n * elem) : zlvsys_realloc(a, *p, n * elem);
    if (q == nullptr) return false;
    *p = static_cast<std::remove_reference_t<decltype(**p)> *>(q);
    return true;
  };
  if (!grow(&set->effort, sizeof(int32_t)) || !grow(&set->indices, sizeof(int32_t *)) ||
      !grow(&set->values, sizeof(double *)) || !grow(&set->entries, sizeof(int32_t)) ||
      !grow(&set->entry_cap, sizeof(int32_t)))
    return 1001;
  // mipstart_freeset walks all slots up to capacity, not count, so new slots need null arrays
  // before capacity is raised. Effort -1 stands for "not set".
  for (size_t k = size_t(set->capacity); k < n; ++k) {
    set->indices[k] = nullptr;
    set->values[k] = nullptr;
    set->entries[k] = 0;
    set->entry_cap[k] = 0;
    set->effort[k] = -1;
  }
  set->capacity = int32_t(cap);
  return 0;
}

// Makes room for need entries in start k and keeps what is there. A need of 0 still allocates one
// element, so a start prepared here has non-null arrays even when it is empty.
int grow_entries(ZLVENV *env, MipStartSet *set, int32_t k, int32_t need) {
  if (need <= set->entry_cap[k] && set->indices[k] != nullptr) return 0;
  const size_t n = size_t(need > 0 ? need : 1);
  Allocator *a = alloc_of(env);
  void *i = set->indices[k] == nullptr ? zlvsys_malloc(a, n * sizeof(int32_t))
                                        : zlvsys_realloc(a, set->indices[k], n * sizeof(int32_t));
  if (i == nullptr) return 1001;
  // Stored at once because the reallocation may already have released the old block. The capacity
  // changes only after both arrays have grown, so if the second one fails it still holds for both.
  set->indices[k] = static_cast<int32_t *>(i);
  void *v = set->values[k] == nullptr ? zlvsys_malloc(a, n * sizeof(double))
                                      : zlvsys_realloc(a, set->values[k], n * sizeof(double));
  if (v == nullptr) return 1001;
  set->values[k] = static_cast<double *>(v);
  set->entry_cap[k] = int32_t(n);
  return 0;
}

// The entries of call item k: beg[k] .. beg[k+1]-1 (the last up to nzcnt).
void item_range(int32_t k, int32_t mcnt, int64_t nzcnt, const int64_t *beg, int64_t *b,
                int64_t *e) {
  // A call that changes effort levels alone may pass no beg; each item then has an empty range.
  if (beg == nullptr) {
    *b = *e = 0;
    return;
  }
  *b = beg[k];
  *e = k + 1 < mcnt ? beg[k + 1] : nzcnt;
}

// The argument rule of add and change: entries need all three arrays,
// and a call must carry entries or effort levels.
int check_args(int64_t nzcnt, const int64_t *beg, const int32_t *varindices, const double *values,
               const int32_t *effortlevel) {
  if (nzcnt < 0) return 1003;
  if (nzcnt > 0 && (beg == nullptr || varindices == nullptr || values == nullptr)) return 1003;
  // With nzcnt 0, one non-null array among the four is enough to pass, so an add may create starts
  // without entries.
  if (effortlevel == nullptr && beg == nullptr && varindices == nullptr && values == nullptr)
    return 1003;
  return 0;
}

// The argument rule, the data check of the entries when it is on, then
// the index checks that run whatever that setting says. Nothing has
// changed yet.
int check_items(ZLVENV *env, const ZLVLP *lp, int32_t mcnt, int64_t nzcnt, const int64_t *beg,
                const int32_t *varindices, const double *values, const int32_t *effortlevel) {
  if (int a = check_args(nzcnt, beg, varindices, values, effortlevel); a != 0) return a;
  const int32_t n = ncols_of(lp);
  if (datacheck(env) && nzcnt > 0) {
    int s = zlvcheck_sparse_matrix(env, 'c', n, mcnt, nzcnt, beg, varindices, values);
    if (s != 0) return s;
  }
  if (nzcnt > 0) {
    // Each range must lie inside the entry list. With nzcnt 5, beg {0, 2, 4} gives the ranges 0-1,
    // 2-3 and 4-4, while beg {0, 3, 2} fails at item 1, whose end 2 lies before its start 3.
    for (int32_t k = 0; k < mcnt; ++k) {
      int64_t b = 0, e = 0;
      item_range(k, mcnt, nzcnt, beg, &b, &e);
      if (b < 0 || e < b || e > nzcnt) return 1200;
    }
    // merge uses these indices to address its scratch arrays without testing them again, so this
    // loop must run even when the data check is off.
    for (int64_t q = 0; q < nzcnt; ++q)
      if (varindices[q] < 0 || varindices[q] >= n) return 1200;
    detmt_charge(env, uint64_t(nzcnt) + uint64_t(mcnt));
  }
  return 0;
}

// Merges the new entries of call items 0..mcnt-1 into the starts
// targets[k] (a null targets means first+k), with dense scratch.
int merge(ZLVENV *env, ZLVLP *lp, MipStartSet *set, int32_t mcnt, const int32_t *targets,
          int32_t first, int64_t nzcnt, const int64_t *beg, const int32_t *varindices,
          const double *values, const int32_t *effortlevel) {
  // Each item is scattered over arrays with one cell per column and gathered back in column order.
  // Stored entries therefore come out ascending and without duplicates, whatever order the caller
  // used.
  const int32_t n = ncols_of(lp);
  Allocator *a = alloc_of(env);
  char *mark = static_cast<char *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 1));
  double *dense = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n > 0 ? n : 1)));
  int s = mark == nullptr || dense == nullptr ? 1001 : 0;
  uint64_t work = 0;
  for (int32_t k = 0; s == 0 && k < mcnt; ++k) {
    const int32_t t = targets != nullptr ? targets[k] : first + k;
    int64_t b = 0, e = 0;
    item_range(k, mcnt, nzcnt, beg, &b, &e);
    if (e > b) {
      // The sum is taken in 64 bits, then capped at n because a merged start holds each column at
      // most once. With 10 columns, 8 old entries and 5 new ones, want is 13 and need is 10.
      const int64_t want = int64_t(set->entries[t]) + (e - b);
      const int32_t need = int32_t(want < n ? want : n);
      s = grow_entries(env, set, t, need);
      if (s != 0) break;
      // The marks must be cleared for each item, or columns of the previous start would leak into
      // this one. The dense values need no clearing, since they are read only where a mark is set.
      std::memset(mark, 0, size_t(n > 0 ? n : 1));
      int32_t *ind = set->indices[t];
      double *val = set->values[t];
      for (int32_t q = 0; q < set->entries[t]; ++q) {
        mark[ind[q]] = 1;
        dense[ind[q]] = val[q];
      }
      // New entries are written after the old ones, so they win, and the last of several entries
      // for one column wins. Old {2: 1.0, 5: 3.0} merged with new {5: 4.0, 0: 1.0} gives {0: 1.0,
      // 2: 1.0, 5: 4.0}.
      for (int64_t q = b; q < e; ++q) {
        mark[varindices[q]] = 1;
        dense[varindices[q]] = values[q];
      }
      // The start's own arrays can be overwritten here because their old contents are already in
      // the scratch. grow_entries made room for every marked column.
      int32_t cnt = 0;
      for (int32_t j = 0; j < n; ++j)
        if (mark[j]) {
          ind[cnt] = j;
          val[cnt++] = dense[j];
        }
      set->entries[t] = cnt;
      work += uint64_t(n) * 2 + uint64_t(e - b);
    }
    if (effortlevel != nullptr) set->effort[t] = effortlevel[k];
    // A start that passes through here ends with 0 in place of -1, whether the level was never set
    // or the caller gave -1. This also applies to items without entries.
    if (set->effort[t] == -1) set->effort[t] = 0;
  }
  detmt_charge(env, work);
  zlvsys_free(a, &mark);
  zlvsys_free(a, &dense);
  return s;
}

// Drops the whole set with its names, after a change that failed midway or a deletion that left no
// start.
void discard(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata != nullptr) mipstart_freeset(env, &lp->mipdata->starts);
}

// Appends names for the starts first..first+n-1; null entries get the
// default name of their position.
int add_names(ZLVENV *env, NameSet *set, int32_t first, int32_t n, const char *const *names) {
  Allocator *a = alloc_of(env);
  const char **use = static_cast<const char **>(zlvsys_malloc(a, sizeof(char *) * size_t(n > 0 ? n : 1)));
  // Sixteen bytes per name match the limit in write_default. The block must stay alive until
  // nameset_add returns, because the pointer list may refer into it.
  char *defaults = static_cast<char *>(zlvsys_malloc(a, size_t(16) * size_t(n > 0 ? n : 1)));
  int s = use == nullptr || defaults == nullptr ? 1001 : 0;
  for (int32_t k = 0; s == 0 && k < n; ++k) {
    const char *g = names != nullptr ? names[k] : nullptr;
    // An empty string is treated like a null one. With first 3, item 0 gets "m4", the name of its
    // position in the set rather than in the call.
    if (g == nullptr || g[0] == 0) {
      write_default(defaults + 16 * size_t(k), first + k);
      g = defaults + 16 * size_t(k);
    }
    use[k] = g;
  }
  if (s == 0) s = nameset_add(a, set, n, use);
  zlvsys_free(a, &use);
  zlvsys_free(a, &defaults);
  return s;
}

}  // namespace

// ---- Set life cycle -------------------------------------------------------------

void mipstart_freeset(ZLVENV *env, MipStartSet **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  MipStartSet *set = *slot;
  Allocator *a = alloc_of(env);
  // Runs to capacity because a failed add can leave arrays in a slot that count does not include
  // yet.
  for (int32_t k = 0; k < set->capacity; ++k) free_start_arrays(env, set, k);
  zlvsys_free(a, &set->effort);
  zlvsys_free(a, &set->indices);
  zlvsys_free(a, &set->values);
  zlvsys_free(a, &set->entries);
  zlvsys_free(a, &set->entry_cap);
  nameset_free(a, &set->names);
  zlvsys_free(a, slot);
}

int mipstart_newset(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return 1004;
  MipStartSet *set = nullptr;
  // The new set is made before the old one is freed, so a memory failure leaves the problem's
  // present starts in place.
  const int s = new_set(env, &set);
  if (s != 0) return s;
  mipstart_freeset(env, &lp->mipdata->starts);
  lp->mipdata->starts = set;
  return 0;
}

// Builds count starts that each list all n columns in order with value 0, so values[q][j] belongs
// to column j. On failure everything built so far is freed and *out stays null.
int mipstart_dense_set(ZLVENV *env, int32_t count, int32_t n, MipStartSet **out) {
  *out = nullptr;
  if (count < 0 || n < 0) return 1003;
  MipStartSet *set = nullptr;
  int s = new_set(env, &set);
  if (s == 0) s = grow_starts(env, set, count);
  Allocator *a = alloc_of(env);
  const size_t len = size_t(n > 0 ? n : 1);
  for (int32_t q = 0; s == 0 && q < count; ++q) {
    set->indices[q] = static_cast<int32_t *>(zlvsys_malloc(a, len * sizeof(int32_t)));
    set->values[q] = static_cast<double *>(zlvsys_calloc(a, len, sizeof(double)));
    if (set->indices[q] == nullptr || set->values[q] == nullptr) {
      s = 1001;
      break;
    }
    for (int32_t j = 0; j < n; ++j) set->indices[q][j] = j;
    // With n equal to 0 the arrays hold one element while the recorded capacity is 0; the spare
    // element is never counted.
    set->entries[q] = n;
    set->entry_cap[q] = n;
    // Left unset, so mipstart_effective_effort chooses the level by position.
    set->effort[q] = -1;
    set->count = q + 1;
  }
  if (s == 0) {
    set->names = nameset_create(a, count, int64_t(19) * count, 'm', 1, &s);
    // A null name set without an error code is reported as lack of memory.
    if (s == 0 && set->names == nullptr) s = 1001;
    if (s == 0 && count > 0) s = nameset_add(a, set->names, count, nullptr);
  }
  detmt_charge(env, uint64_t(count) * (uint64_t(n) + 1));
  if (s != 0) {
    mipstart_freeset(env, &set);
    return s;
  }
  *out = set;
  return 0;
}

MipStartSet *mipstart_of(const ZLVLP *lp) {
  return lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->starts : nullptr;
}

int32_t mipstart_setcount(const MipStartSet *set) { return set != nullptr ? set->count : 0; }

int32_t mipstart_entrycount(const MipStartSet *set, int32_t i) {
  return set != nullptr && i >= 0 && i < set->count ? set->entries[i] : 0;
}

// An index out of range gives -1, the same answer as a start whose level is unset.
int32_t mipstart_get_effort(const MipStartSet *set, int32_t i) {
  return set != nullptr && i >= 0 && i < set->count ? set->effort[i] : -1;
}

void mipstart_set_effort(MipStartSet *set, int32_t i, int32_t value) {
  if (set != nullptr && i >= 0 && i < set->count) set->effort[i] = value;
}

// Returns the previous value, so a caller can restore it later; without a set the result is 0 and
// nothing is stored.
uint32_t mipstart_set_startsonly(MipStartSet *set, uint32_t value) {
  if (set == nullptr) return 0;
  const uint32_t old = set->starts_only;
  set->starts_only = value;
  return old;
}

int mipstart_hasnames(const ZLVLP *lp) {
  const MipStartSet *set = mipstart_of(lp);
  return set != nullptr && set->names != nullptr ? 1 : 0;
}

void mipstart_delnames(ZLVENV *env, ZLVLP *lp) {
  MipStartSet *set = mipstart_of(lp);
  if (set != nullptr) nameset_free(alloc_of(env), &set->names);
}

// The set takes ownership of names and frees them with itself. When set is null nothing is taken,
// and names still belong to the caller.
void mipstart_set_names(ZLVENV *env, MipStartSet *set, NameSet *names) {
  if (set == nullptr) return;
  nameset_free(alloc_of(env), &set->names);
  set->names = names;
}

// The result points either into the name set or into buffer, so it lasts only as long as both do.
// The buffer needs 16 bytes, as write_default requires.
const char *mipstart_defaultname(const ZLVLP *lp, int32_t i, char *buffer) {
  const MipStartSet *set = mipstart_of(lp);
  const char *s = set != nullptr && set->names != nullptr && i < nameset_count(set->names)
                      ? nameset_getname(set->names, i)
                      : nullptr;
  if (s != nullptr) return s;
  write_default(buffer, i);
  return buffer;
}

int32_t mipstart_effective_effort(const MipStartSet *set, int32_t i) {
  const int32_t e = mipstart_get_effort(set, i);
  // Both -1 and 0 leave the choice to the position. Levels {0, 0, 3} become MIPSTART_REPAIR,
  // MIPSTART_CHECKFEAS and 3.
  if (e != -1 && e != 0) return e;
  return i == 0 ? MIPSTART_REPAIR : MIPSTART_CHECKFEAS;
}

// ---- Operations -------------------------------------------------------------------

int mipstart_addmipstarts(ZLVENV *env, ZLVLP *lp, int32_t mcnt, int64_t nzcnt,
                          const int64_t *beg, const int32_t *varindices, const double *values,
                          const int32_t *effortlevel, const char *const *names) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (lp->mipdata == nullptr && (s = mip_resetmipdata(env, lp)) != 0) return s;
  if (lp->mipdata->starts == nullptr) {
    MipStartSet *set = nullptr;
    if ((s = new_set(env, &set)) != 0) return s;
    lp->mipdata->starts = set;
  }
  MipStartSet *set = lp->mipdata->starts;
  // By now the problem has a set even if it had none before. After an add of zero starts,
  // mipstart_chgmipstarts therefore finds an empty set instead of returning 3020.
  if (mcnt == 0) return 0;
  // An error found before anything changes leaves the caller's starts as
  // they were (dropping them all for a bad argument would lose data the
  // caller gave earlier); a failure part-way through the change drops the
  // set, so that it is never half-changed.
  s = mcnt < 0 ? 1001 : check_items(env, lp, mcnt, nzcnt, beg, varindices, values, effortlevel);
  if (s != 0) return s;
  const int32_t first = set->count;
  const int64_t total = int64_t(first) + mcnt;
  // Room for about twice the need keeps repeated small adds from reallocating each time. A first
  // call with 3 starts reserves 7; adding 3 to 5 starts when 8 do not fit reserves 16.
  const int64_t cap = set->capacity == 0 ? 2 * int64_t(mcnt) + 1 : 2 * total;
  if (total > set->capacity) s = grow_starts(env, set, cap);
  // Every new start becomes an empty one with arrays before merge runs, because merge reads its
  // entry count and old contents. count rises one start at a time, after that start's arrays
  // exist.
  for (int32_t k = 0; s == 0 && k < mcnt; ++k) {
    int64_t b = 0, e = 0;
    item_range(k, mcnt, nzcnt, beg, &b, &e);
    const int32_t t = first + k;
    set->effort[t] = -1;
    set->entries[t] = 0;
    const int64_t own = e - b;
    // The minimum is taken in 64 bits before the cast, so a long entry list cannot be truncated to
    // a wrong size.
    s = grow_entries(env, set, t, int32_t(own < ncols_of(lp) ? own : ncols_of(lp)));
    if (s == 0) ++set->count;
  }
  if (s == 0)
    s = merge(env, lp, set, mcnt, nullptr, first, nzcnt, beg, varindices, values, effortlevel);
  bool named = false;
  // One non-null name in the call is enough to make the whole set named.
  for (int32_t k = 0; names != nullptr && k < mcnt && !named; ++k) named = names[k] != nullptr;
  // A name's position must equal its start's position, so the starts already present get default
  // names first. Two unnamed starts followed by one added as "warm" end up as m1, m2, warm.
  if (s == 0 && named && set->names == nullptr) {
    set->names = nameset_create(alloc_of(env), first > 0 ? first : 1,
                                int64_t(kNameBytesPerStart) * (first > 0 ? first : 1), 'm', 1, &s);
    if (s == 0 && set->names == nullptr) s = 1001;
    if (s == 0) s = add_names(env, set->names, 0, first, nullptr);
  }
  // Once a set has names, later starts must be named as well, by default when the call brings
  // none. A set without names stays without them if this call gives none.
  if (s == 0 && set->names != nullptr) s = add_names(env, set->names, first, mcnt, named ? names : nullptr);
  if (s != 0) discard(env, lp);
  return s;
}

int mipstart_chgmipstarts(ZLVENV *env, ZLVLP *lp, int32_t mcnt, const int32_t *mipstartindices,
                          int64_t nzcnt, const int64_t *beg, const int32_t *varindices,
                          const double *values, const int32_t *effortlevel) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (mcnt == 0) return 0;
  // Errors found before anything changes leave the starts as they were; a
  // failure of the change itself drops the set (never half-changed).
  if (mcnt < 0 || mipstartindices == nullptr) return 1003;
  if ((s = check_args(nzcnt, beg, varindices, values, effortlevel)) != 0) return s;
  if (datacheck(env) && (s = zlvcheck_index_list(env, 'm', set->count, mcnt, mipstartindices)) != 0)
    return s;
  if ((s = check_items(env, lp, mcnt, nzcnt, beg, varindices, values, effortlevel)) != 0) return s;
  // merge uses these positions directly as slot numbers, so they are tested whether or not the
  // data check is on.
  for (int32_t k = 0; k < mcnt; ++k)
    if (mipstartindices[k] < 0 || mipstartindices[k] >= set->count) return 1200;
  // Entries are added or overwritten; columns the call does not mention keep their values. If a
  // start is listed twice, its items are merged in call order, the second onto the result of the
  // first.
  s = merge(env, lp, set, mcnt, mipstartindices, 0, nzcnt, beg, varindices, values, effortlevel);
  if (s != 0) discard(env, lp);
  return s;
}

int mipstart_getmipstarts(ZLVENV *env, ZLVLP *lp, int64_t *nzcnt_p, int64_t *beg,
                          int32_t *varindices, double *values, int32_t *effortlevel,
                          int64_t startspace, int64_t *surplus_p, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (!api_check_range(env, "ZLVgetmipstarts", begin, end, 0, set->count)) return 1200;
  const bool all = beg != nullptr && varindices != nullptr && values != nullptr;
  // Passing none of the three arrays asks for the total alone; a mixture is refused below.
  const bool none = beg == nullptr && varindices == nullptr && values == nullptr;
  if (nzcnt_p == nullptr || (!all && !none)) return 1004;
  int64_t total = 0;
  for (int32_t k = begin; k <= end; ++k) total += set->entries[k];
  const int64_t surplus = startspace - total;
  if (surplus_p != nullptr) *surplus_p = surplus;
  // The surplus is stored before this return so that the caller learns the size needed. With 12
  // entries and room for 5 it is -7, and *nzcnt_p is left untouched.
  if (surplus < 0) return 1207;
  // Effort levels are returned even when no entry arrays are passed. An unset level is reported as
  // 0.
  if (effortlevel != nullptr)
    for (int32_t k = begin; k <= end; ++k)
      effortlevel[k - begin] = set->effort[k] == -1 ? 0 : set->effort[k];
  if (all) {
    int64_t at = 0;
    for (int32_t k = begin; k <= end; ++k) {
      // Offsets count from the first start returned, not from the first start of the set.
      beg[k - begin] = at;
      const int32_t c = set->entries[k];
      if (c > 0) {
        std::memcpy(varindices + at, set->indices[k], sizeof(int32_t) * size_t(c));
        std::memcpy(values + at, set->values[k], sizeof(double) * size_t(c));
      }
      at += c;
    }
    detmt_charge(env, uint64_t(total) + uint64_t(end >= begin ? end - begin + 1 : 0));
  }
  *nzcnt_p = total;
  return 0;
}

int mipstart_copy_all(ZLVENV *env, ZLVLP *src, ZLVLP *dst) {
  // The destination loses its own starts even when the source has none to copy.
  if (dst->mipdata != nullptr) mipstart_freeset(env, &dst->mipdata->starts);
  const MipStartSet *from = mipstart_of(src);
  if (from == nullptr || from->count == 0) return 0;
  const int32_t n = from->count;
  int64_t nz = 0;
  for (int32_t k = 0; k < n; ++k) nz += from->entries[k];
  std::vector<int64_t> beg(static_cast<size_t>(n));
  // At least one element is kept so that data() is not null for starts without entries. Otherwise
  // mipstart_getmipstarts could see a mixture of null and non-null arrays and return 1004.
  std::vector<int32_t> ind(static_cast<size_t>(nz > 0 ? nz : 1)), effort(static_cast<size_t>(n));
  std::vector<double> val(size_t(nz > 0 ? nz : 1));
  int64_t surplus = 0;
  int s = mipstart_getmipstarts(env, src, &nz, beg.data(), ind.data(), val.data(), effort.data(), nz,
                                &surplus, 0, n - 1);
  // Indices are checked against the destination's column count, so its columns must be in place
  // first. Names are not passed on, and a level of -1 arrives as 0.
  if (s == 0)
    s = mipstart_addmipstarts(env, dst, n, nz, beg.data(), ind.data(), val.data(), effort.data(), nullptr);
  return s;
}

// A result of 0 can mean no set, an empty set or a failed sync; only the last gives a nonzero
// status.
int32_t mipstart_getnummipstarts(ZLVENV *env, ZLVLP *lp, int *status_p) {
  const int s = cache_sync_lp(env, lp);
  if (status_p != nullptr) *status_p = s;
  if (s != 0) return 0;
  return mipstart_setcount(mipstart_of(lp));
}

namespace {

// Moves start `from` to slot `to`; the old slot keeps no arrays or entries.
void move_start(MipStartSet *set, int32_t from, int32_t to) {
  // The arrays of slot to must already be freed or moved away, because their pointers are
  // overwritten here.
  set->effort[to] = set->effort[from];
  set->indices[to] = set->indices[from];
  set->values[to] = set->values[from];
  set->entries[to] = set->entries[from];
  set->entry_cap[to] = set->entry_cap[from];
  // With the old pointers cleared, each array has one owner; otherwise mipstart_freeset, which
  // walks every slot, would free it twice.
  set->indices[from] = nullptr;
  set->values[from] = nullptr;
  set->entries[from] = 0;
  set->entry_cap[from] = 0;
}

}  // namespace

int mipstart_delmipstarts(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (begin < 0 || end < begin || end >= set->count) return 1200;
  const int32_t n = end - begin + 1;
  for (int32_t k = begin; k <= end; ++k) free_start_arrays(env, set, k);
  // Going upwards, each target slot was either freed above or emptied by an earlier move. Deleting
  // 1 to 2 of six starts moves 3, 4, 5 to 1, 2, 3, and slots 4 and 5 are reset below.
  for (int32_t k = end + 1; k < set->count; ++k) {
    move_start(set, k, k - n);
  }
  for (int32_t k = set->count - n; k < set->count; ++k) {
    set->entries[k] = 0;
    set->entry_cap[k] = 0;
    set->effort[k] = -1;
  }
  set->count -= n;
  // Names are found by position, so the same range has to go from the name set.
  if (set->names != nullptr) nameset_delrange(alloc_of(env), set->names, begin, end);
  detmt_charge(env, uint64_t(set->count) + uint64_t(n));
  return 0;
}

int mipstart_delsetmipstarts(ZLVENV *env, ZLVLP *lp, int32_t *delstat) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (set->count == 0) return 0;
  if (delstat == nullptr) return 1004;
  int32_t kept = 0;
  const int32_t count = set->count;
  // On input a nonzero delstat marks a start to delete; on output it holds -1 for deleted starts
  // and the new position for the others. {0, 1, 0, 1} becomes {0, -1, 1, -1}.
  for (int32_t j = 0; j < count; ++j) {
    if (delstat[j] != 0) {
      free_start_arrays(env, set, j);
      set->entries[j] = 0;
      set->entry_cap[j] = 0;
      delstat[j] = -1;
      continue;
    }
    // When kept is behind j, its slot has already been freed or moved away, so it can receive the
    // start.
    if (kept != j) {
      move_start(set, j, kept);
    }
    delstat[j] = kept++;
  }
  set->count = kept;
  // Deleting from the back keeps the positions still to be visited unchanged.
  if (set->names != nullptr)
    for (int32_t j = count - 1; j >= 0; --j)
      if (delstat[j] == -1) nameset_delete(alloc_of(env), set->names, j);
  detmt_charge(env, uint64_t(count) * 2);
  if (kept == 0) discard(env, lp);
  return 0;
}

int mipstart_getmipstartname(ZLVENV *env, ZLVLP *lp, char **name, char *namestore,
                             int64_t storespace, int64_t *surplus_p, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const MipStartSet *set = mipstart_of(lp);
  // A missing set and a set without names give the same code here, unlike in
  // mipstart_getmipstartindex, which returns 3020 for the first case.
  if (set == nullptr || set->names == nullptr) return 1219;
  if (!api_check_range(env, "ZLVgetmipstartname", begin, end, 0, set->count)) return 1200;
  return nameset_getnames(set->names, name, namestore, storespace, surplus_p, begin, end);
}

int mipstart_getmipstartindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index_p) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (set->names == nullptr) return 1219;
  const int32_t i = nameset_find(set->names, name);
  // *index_p is written only when the name is found.
  if (i < 0) return 1210;
  *index_p = i;
  return 0;
}

int mipstart_copyonestart(ZLVENV *env, ZLVLP *lp, int32_t nzcnt, const int32_t *varindices,
                          const double *values) {
  int s = api_check_env_single_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_is_mip(lp)) return 3003;
  if (lp->mipdata == nullptr && (s = mip_resetmipdata(env, lp)) != 0) return s;
  // The old starts go before the new one is checked, so an argument error in the add leaves the
  // problem without starts.
  mipstart_freeset(env, &lp->mipdata->starts);
  // One item starting at 0 covers all nzcnt entries, since item_range ends the last item at nzcnt.
  // With nzcnt 0 the non-null beg still passes the argument rule and a start without entries is
  // added.
  const int64_t beg = 0;
  return mipstart_addmipstarts(env, lp, 1, nzcnt, &beg, varindices, values, nullptr, nullptr);
}

// ---- Column deletion -----------------------------------------------------------------

void mipstart_delcolrange(MipStartSet *set, int32_t first, int32_t last) {
  if (set == nullptr || last < first) return;
  const int32_t n = last - first + 1;
  for (int32_t k = 0; k < set->count; ++k) {
    int32_t *ind = set->indices[k];
    double *val = set->values[k];
    // Entries are compacted in place; out never passes q, so nothing is overwritten before it is
    // read. Deleting columns 3 to 4 turns the indices {1, 3, 6} into {1, 4}. A start that loses
    // all its entries stays in the set with its level and name.
    int32_t out = 0;
    for (int32_t q = 0; q < set->entries[k]; ++q) {
      const int32_t c = ind[q];
      if (c >= first && c <= last) continue;
      ind[out] = c > last ? c - n : c;
      val[out++] = val[q];
    }
    set->entries[k] = out;
  }
}

void mipstart_delcolset(MipStartSet *set, const int32_t *delstat, const int32_t *newindex,
                        int32_t ncols) {
  if (set == nullptr) return;
  for (int32_t k = 0; k < set->count; ++k) {
    int32_t *ind = set->indices[k];
    double *val = set->values[k];
    int32_t out = 0;
    for (int32_t q = 0; q < set->entries[k]; ++q) {
      const int32_t c = ind[q];
      // Drops deleted columns, and also indices outside 0 to ncols - 1, which must not be used to
      // read delstat or newindex.
      if (c < 0 || c >= ncols || delstat[c] == -1) continue;
      // The stored order is kept, so the entries stay ascending only if newindex rises over the
      // surviving columns.
      ind[out] = newindex[c];
      val[out++] = val[q];
    }
    set->entries[k] = out;
  }
}
