/*
 * Records which blocks of columns can be exchanged and derives from them the columns that may
 * stand in for one another. mipsymm_build_record flattens a chain of block structures into one
 * column array plus an index from each column back to its places, and hangs the result in the
 * problem's MIP data, whose slot may instead borrow a record from another slot.
 * mipsymm_column_images follows that index for a single exchange; mipsymm_orbit_bounds repeats it
 * until nothing new appears, and the column and branching services build on that closure. Orbital
 * fixing bypasses the index and walks the structures directly.
 */
#include "zelvo/mipstruct/mipsymm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute tolerance within which two bounds or scaled values count as equal.
constexpr double kAgree = 1e-10;

// Asks for at least one element, so a null result means failure and never an empty array.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(T)));
}

// Frees the arrays only; the record struct itself stays with the caller.
void free_arrays(Allocator *a, SymmetryRecord *r) {
  zlvsys_free(a, &r->struct_start);
  zlvsys_free(a, &r->struct_nblocks);
  zlvsys_free(a, &r->struct_blocksize);
  zlvsys_free(a, &r->struct_firstblock);
  zlvsys_free(a, &r->cols);
  zlvsys_free(a, &r->col_start);
  zlvsys_free(a, &r->pos_struct);
  zlvsys_free(a, &r->pos_block);
  zlvsys_free(a, &r->pos_index);
}

// The counts nstructs, nentries and ncols must be set beforehand. The two start arrays get one
// extra entry, so that entry i + 1 closes range i. It is all or nothing: one failed allocation
// releases the others.
bool alloc_arrays(Allocator *a, SymmetryRecord *r) {
  r->struct_start = alloc_n<int64_t>(a, int64_t(r->nstructs) + 1);
  r->struct_nblocks = alloc_n<int32_t>(a, r->nstructs);
  r->struct_blocksize = alloc_n<int32_t>(a, r->nstructs);
  r->struct_firstblock = alloc_n<int64_t>(a, r->nstructs);
  r->cols = alloc_n<int32_t>(a, r->nentries);
  r->col_start = alloc_n<int64_t>(a, int64_t(r->ncols) + 1);
  r->pos_struct = alloc_n<int32_t>(a, r->nentries);
  r->pos_block = alloc_n<int32_t>(a, r->nentries);
  r->pos_index = alloc_n<int32_t>(a, r->nentries);
  if (r->struct_start && r->struct_nblocks && r->struct_blocksize && r->struct_firstblock && r->cols &&
      r->col_start && r->pos_struct && r->pos_block && r->pos_index)
    return true;
  free_arrays(a, r);
  return false;
}

// Whether blocks g and k of structure s agree on R (R/S) and on R2.
bool blocks_agree(const SymmetryRecord *rec, int32_t s, int32_t g, int32_t k, const double *R, const double *S,
                  const double *R2, uint64_t *work) {
  const int32_t m = rec->struct_blocksize[s];
  // Blocks lie one after another, so with m = 3 block 2 starts 6 entries into the structure. The
  // product is formed in 64 bits because nblocks * blocksize may exceed 32.
  const int32_t *bg = rec->cols + rec->struct_start[s] + int64_t(g) * m;
  const int32_t *bk = rec->cols + rec->struct_start[s] + int64_t(k) * m;
  for (int32_t p = 0; p < m; ++p) {
    ++*work;
    const int32_t u = bg[p], v = bk[p];
    const double ru = S != nullptr ? R[u] / S[u] : R[u];
    const double rv = S != nullptr ? R[v] / S[v] : R[v];
    // Written as a negated comparison so that a NaN, such as the difference of two equal
    // infinities, counts as disagreement.
    if (!(std::fabs(ru - rv) <= kAgree)) return false;
    if (R2 != nullptr && !(std::fabs(R2[u] - R2[v]) <= kAgree)) return false;
  }
  return true;
}

// Zero-filled byte marks over n columns from the environment's block
// recycler (plain allocation when it has none); they must go back zeroed.
int marks_get(ZLVENV *env, int32_t n, char **marks) {
  void *p = nullptr;
  const int st = mempool_work_get(env, &p, uint64_t(n > 0 ? n : 1), 1);
  *marks = static_cast<char *>(p);
  return st;
}

void marks_put(ZLVENV *env, char **marks) {
  void *p = *marks;
  mempool_work_put(env, &p);
  *marks = nullptr;
}

}  // namespace

// ---- Symmetry record -------------------------------------------------------

void mipsymm_free_record(ZLVENV *env, SymmetryRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  free_arrays(env->allocator, *rec);
  zlvsys_free(env->allocator, rec);
}

bool mipsymm_has_generators(const SymmetryRecord *rec) { return rec != nullptr && rec->nstructs > 0; }

bool mipsymm_mipdata_has_generators(const MipData *md) {
  return md != nullptr && mipsymm_has_generators(static_cast<const SymmetryRecord *>(md->symmetry.data));
}

const SymmetryRecord *mipsymm_record_of(const ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr) return nullptr;
  return static_cast<const SymmetryRecord *>(lp->mipdata->symmetry.data);
}

int mipsymm_install(ZLVENV *env, MipData *md, SymmetryRecord *rec) {
  MipSharedSlot *slot = &md->symmetry;
  int s = 0;
  // A borrowed record belongs to the parent slot: only the parent's reference count drops, under
  // the parent's mutex, and the data is not freed here. Clearing shared_from afterwards makes this
  // slot the owner of what is installed next.
  if (slot->shared_from != nullptr) {
    MipSharedSlot *parent = slot->shared_from;
    pthread_mutex_lock(parent->mutex_in_use);
    --parent->refcount;
    s = pthread_mutex_unlock(parent->mutex_in_use);
    slot->shared_from = nullptr;
    slot->refcount = 0;
  } else {
    auto *old = static_cast<SymmetryRecord *>(slot->data);
    mipsymm_free_record(env, &old);
  }
  slot->data = rec;
  return s;
}

int mipsymm_copy_record(ZLVENV *env, const SymmetryRecord *rec, SymmetryRecord **copy) {
  *copy = nullptr;
  if (rec == nullptr) return 0;
  Allocator *a = env->allocator;
  auto *r = static_cast<SymmetryRecord *>(zlvsys_calloc(a, 1, sizeof(SymmetryRecord)));
  if (r == nullptr) return 1001;
  *r = *rec;
  // The struct assignment brought the counts that alloc_arrays sizes by, but also the source's
  // array pointers. They are dropped so that the copy never refers to memory it does not own.
  r->struct_start = nullptr;
  r->struct_nblocks = r->struct_blocksize = nullptr;
  r->struct_firstblock = nullptr;
  r->cols = r->pos_struct = r->pos_block = r->pos_index = nullptr;
  r->col_start = nullptr;
  if (!alloc_arrays(a, r)) {
    zlvsys_free(a, &r);
    return 1001;
  }
  const size_t ns = size_t(rec->nstructs), ne = size_t(rec->nentries);
  std::memcpy(r->struct_start, rec->struct_start, (ns + 1) * sizeof(int64_t));
  std::memcpy(r->struct_nblocks, rec->struct_nblocks, ns * sizeof(int32_t));
  std::memcpy(r->struct_blocksize, rec->struct_blocksize, ns * sizeof(int32_t));
  std::memcpy(r->struct_firstblock, rec->struct_firstblock, ns * sizeof(int64_t));
  std::memcpy(r->cols, rec->cols, ne * sizeof(int32_t));
  std::memcpy(r->col_start, rec->col_start, (size_t(rec->ncols) + 1) * sizeof(int64_t));
  std::memcpy(r->pos_struct, rec->pos_struct, ne * sizeof(int32_t));
  std::memcpy(r->pos_block, rec->pos_block, ne * sizeof(int32_t));
  std::memcpy(r->pos_index, rec->pos_index, ne * sizeof(int32_t));
  detmt_charge(env, 2 * ne + ns + size_t(rec->ncols));
  *copy = r;
  return 0;
}

int mipsymm_build_record(ZLVENV *env, ZLVLP *lp, SymmChainItem *chains, int32_t count, int64_t total) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  if (lp->mipdata == nullptr) {
    MipData *md = nullptr;
    const int st = mip_newmipdata(env, &md, 1);
    if (st != 0) return st;
    lp->mipdata = md;
  }
  // Emptying the slot first means that each later early return, whether an error or a chain
  // without live items, leaves the problem with no record instead of an outdated one.
  mipsymm_install(env, lp->mipdata, nullptr);
  int64_t live = 0, sum = 0;
  for (const SymmChainItem *c = chains; c != nullptr; c = c->next)
    if (c->skip == 0) {
      ++live;
      sum += int64_t(c->nblocks) * c->blocksize;
    }
  (void)total;  // the entries are recounted from the live items
  if (live == 0 || count <= 0) return 0;
  // Structures are numbered with 32-bit integers in the record.
  if (live > INT32_MAX) return 1001;
  const int32_t n = lp->lpdata->cols;
  Allocator *a = env->allocator;
  // Temporaries in one block of the environment's allocator: the live
  // items, their sort keys and order, the per-column occurrence counts and
  // fill positions.
  uint64_t bytes = 0;
  // The carves below take the same five arrays in the same order and with the same counts; a
  // change to one list needs the same change in the other.
  if (!zlvsys_size_sum(&bytes, 5, sizeof(SymmChainItem *), live, sizeof(double), live, sizeof(int32_t), live,
                       sizeof(int32_t), int64_t(n) + 1, sizeof(int64_t), int64_t(n) + 1))
    return 1001;
  char *block = static_cast<char *>(zlvsys_malloc(a, size_t(bytes)));
  if (block == nullptr) return 1001;
  char *p = block;
  auto **items = reinterpret_cast<SymmChainItem **>(zlvsys_carve(&p, sizeof(SymmChainItem *), live));
  auto *key = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), live));
  auto *order = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), live));
  auto *occ = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), int64_t(n) + 1));
  auto *fill = reinterpret_cast<int64_t *>(zlvsys_carve(&p, sizeof(int64_t), int64_t(n) + 1));
  {
    int64_t k = 0;
    for (SymmChainItem *c = chains; c != nullptr; c = c->next)
      if (c->skip == 0) items[k++] = c;
  }
  auto *r = static_cast<SymmetryRecord *>(zlvsys_calloc(a, 1, sizeof(SymmetryRecord)));
  if (r == nullptr) {
    zlvsys_free(a, &block);
    return 1001;
  }
  r->ncols = n;
  r->nstructs = int32_t(live);
  r->nentries = sum;
  r->maxblocks = 1;
  if (!alloc_arrays(a, r)) {
    zlvsys_free(a, &r);
    zlvsys_free(a, &block);
    return 1001;
  }
  // Order: key m*ncols + (ncols - L) ascending; equal keys keep the order
  // of the stable index sort.
  for (int32_t i = 0; i < r->nstructs; ++i) {
    // Block size dominates because n - nblocks stays below n. With n = 100, five blocks of 2
    // columns give 295, three blocks of 2 give 297 and fifty blocks of 3 give 350. Computing in
    // double avoids integer overflow.
    key[i] = double(items[i]->blocksize) * n + double(n - items[i]->nblocks);
    order[i] = i;
  }
  DetClock *clock = detmt_env_clock(env);
  sort_idx_by_dbl_asc(live, key, order, clock);
  for (int32_t j = 0; j <= n; ++j) occ[j] = 0;
  int64_t pos = 0, firstblock = 0;
  bool bad = false;
  for (int32_t s = 0; s < r->nstructs; ++s) {
    const SymmChainItem *c = items[order[s]];
    r->struct_start[s] = pos;
    r->struct_nblocks[s] = c->nblocks;
    r->struct_blocksize[s] = c->blocksize;
    // Running total of blocks, which gives each structure its own stretch of a per-block array:
    // structures with 5 and 3 blocks start at 0 and 5, and sumblocks ends at 8.
    // mipsymm_orbital_fixing lays out its classes this way.
    r->struct_firstblock[s] = firstblock;
    firstblock += c->nblocks;
    r->sumblocks += c->nblocks;
    if (c->nblocks > r->maxblocks) r->maxblocks = c->nblocks;
    const int64_t len = int64_t(c->nblocks) * c->blocksize;
    for (int64_t e = 0; e < len; ++e) {
      const int32_t j = c->cols[e];
      // An index out of range is only flagged here and kept away from occ, which it would overrun;
      // the record is discarded after the loop.
      if (j < 0 || j >= n) bad = true;
      else ++occ[j];
      r->cols[pos++] = j;
    }
  }
  r->struct_start[r->nstructs] = pos;
  if (bad) {
    // A column outside the problem: no record rather than a wrong one.
    free_arrays(a, r);
    zlvsys_free(a, &r);
    zlvsys_free(a, &block);
    return 1200;
  }
  r->overlap = 0;
  r->col_start[0] = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Set when some column occupies more than one place, in different structures or within one.
    // The orbit functions take shortcuts when it is 0.
    if (occ[j] > 1) r->overlap = 1;
    // Prefix sums: counts 1, 0, 2 give starts 0, 1, 1, 3, so column 1 has an empty range and
    // column 2 owns entries 1 and 2.
    r->col_start[j + 1] = r->col_start[j] + occ[j];
    fill[j] = r->col_start[j];
  }
  for (int32_t s = 0; s < r->nstructs; ++s) {
    const int32_t L = r->struct_nblocks[s], m = r->struct_blocksize[s];
    for (int32_t k = 0; k < L; ++k)
      for (int32_t q = 0; q < m; ++q) {
        const int32_t j = r->cols[r->struct_start[s] + int64_t(k) * m + q];
        // fill[j] is the next free entry in column j's range. The three position arrays share this
        // index, and a column's places end up ordered by structure, then block.
        const int64_t e = fill[j]++;
        r->pos_struct[e] = s;
        r->pos_block[e] = k;
        r->pos_index[e] = q;
      }
  }
  zlvsys_free(a, &block);
  detmt_charge(env, uint64_t(3 * pos + n));
  // The record is published last, when every array is complete.
  lp->mipdata->symmetry.data = r;
  return 0;
}

// ---- Generator list ----------------------------------------------------------

GeneratorList *mipautom_new_generator_list(ZLVENV *env, int *status) {
  auto *g = static_cast<GeneratorList *>(zlvsys_calloc(env->allocator, 1, sizeof(GeneratorList)));
  if (status != nullptr) *status = g != nullptr ? 0 : 1001;
  return g;
}

void mipautom_free_symmetry(ZLVENV *env, GeneratorList **list) {
  if (list == nullptr || *list == nullptr) return;
  Allocator *a = env->allocator;
  GeneratorList *g = *list;
  // A list fresh from mipautom_new_generator_list has no gens array yet.
  if (g->gens != nullptr)
    for (int32_t i = 0; i < g->count; ++i) zlvsys_free(a, &g->gens[i]);
  zlvsys_free(a, &g->gens);
  zlvsys_free(a, &g->lengths);
  zlvsys_free(a, list);
}

// ---- Orbit classes -------------------------------------------------------------

OrbitClassRecord *mipsymm_orbits_new(ZLVENV *env, int32_t size, int *status) {
  if (size < 0) {
    if (status != nullptr) *status = 1003;
    return nullptr;
  }
  uint64_t bytes = 0;
  const uint64_t head = (sizeof(OrbitClassRecord) + 15) / 16 * 16;
  // Rounding the flag bytes up to a multiple of 16 keeps the 32-bit links behind them aligned: 20
  // flags occupy 32 bytes.
  const uint64_t fl = (uint64_t(size) + 15) / 16 * 16;
  if (zlvsys_size_sum(&bytes, 3, head, 1, fl, 1, uint64_t(size), sizeof(int32_t)) == 0) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  auto *block = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (block == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  auto *r = reinterpret_cast<OrbitClassRecord *>(block);
  r->size = size;
  r->count = 0;
  // Both arrays point into the record's own block, so they must not be freed separately.
  r->flags = block + head;
  r->link = reinterpret_cast<int32_t *>(block + head + fl);
  for (int32_t i = 0; i < size; ++i) {
    r->link[i] = -1;
    r->flags[i] = 0;
  }
  if (status != nullptr) *status = 0;
  return r;
}

// Walks a's ring once. Meeting b means that the two are already in one class and nothing changes;
// otherwise p stops at the element just before a. An unlisted element, with link -1, would lead
// the walk outside the array.
void mipsymm_orbits_join(OrbitClassRecord *rec, int32_t a, int32_t b, DetClock *clock) {
  uint64_t work = 0;
  int32_t p = a;
  for (;;) {
    const int32_t q = rec->link[p];
    ++work;
    if (q == b) {
      detclock_charge(clock, work);
      return;
    }
    if (q == a) break;
    p = q;
  }
  int32_t d = b;
  for (;;) {
    // Clears the representative flag throughout b's ring, so the joined class keeps only the one
    // from a's ring.
    rec->flags[d] = 0;
    work += 2;
    if (rec->link[d] == b) break;
    d = rec->link[d];
  }
  // Splices the rings: for 1-4-1 and 2-7-2, joining 1 and 2 has p = 4 and d = 7, and gives
  // 1-4-2-7-1.
  rec->link[p] = b;
  rec->link[d] = a;
  // Counts the joins that really merged two classes.
  ++rec->count;
  detclock_charge(clock, work);
}

void mipsymm_free_array(ZLVENV *env, void **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zlvsys_free(env->allocator, slot);
}

// ---- Orbits ----------------------------------------------------------------------

void mipsymm_column_images(const SymmetryRecord *rec, const double *R, const double *V, const double *S,
                           char *marks, int32_t x, int32_t *list, int32_t *count, double *minimum,
                           DetClock *clock, const double *R2) {
  double low = 1e75;
  uint64_t work = 0;
  if (rec != nullptr && x >= 0 && x < rec->ncols) {
    for (int64_t e = rec->col_start[x]; e < rec->col_start[x + 1]; ++e) {
      const int32_t s = rec->pos_struct[e], g = rec->pos_block[e], p = rec->pos_index[e];
      const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
      for (int32_t k = 0; k < L; ++k) {
        if (k == g) continue;
        // The partner is the column at the same position of the other block. With blocks {3,8},
        // {5,9}, {6,7}, column 8 has position 1 and its partners are 9 and 7.
        const int32_t y = rec->cols[rec->struct_start[s] + int64_t(k) * m + p];
        ++work;
        // Testing the mark first saves the block comparison for columns already collected. Without
        // marks a column with several places could be appended twice, so null marks suit only
        // records without overlap.
        if (marks != nullptr && marks[y] != 0) continue;
        if (!blocks_agree(rec, s, g, k, R, S, R2, &work)) continue;
        // Appends behind the entries already counted, which lets a caller gather several calls in
        // one list.
        list[(*count)++] = y;
        if (marks != nullptr) marks[y] = 1;
        if (V != nullptr) {
          const double v = S != nullptr ? V[y] / S[y] : V[y];
          if (v < low) low = v;
        }
      }
    }
  }
  // Covers this call's columns only and replaces the caller's value; mipsymm_orbit_bounds does the
  // lowering across calls.
  if (minimum != nullptr) *minimum = low;
  detclock_charge(clock, work);
}

int mipsymm_orbit_bounds(ZLVENV *env, const SymmetryRecord *rec, const double *R, const double *V,
                         const double *S, int32_t n, const int32_t *cols, int32_t *members, int32_t *ends,
                         double *minimum, const double *R2) {
  if (rec == nullptr || n <= 0) {
    for (int32_t i = 0; i < n; ++i) ends[i] = 0;
    return 0;
  }
  DetClock *clock = detmt_env_clock(env);
  int32_t cnt = 0;
  // Without overlap a column has at most one place, so a single exchange step cannot meet a column
  // twice and the marks can be spared.
  if (rec->overlap == 0 && n == 1) {
    double low = 1e75;
    if (cols[0] >= 0 && cols[0] < rec->ncols)
      mipsymm_column_images(rec, R, V, S, nullptr, cols[0], members, &cnt, &low, clock, R2);
    ends[0] = cnt;
    if (minimum != nullptr && low < minimum[0]) minimum[0] = low;
    return 0;
  }
  // The marks come zero-filled from the environment's recycler and go back
  // zeroed: they are cleared entry by entry, never by a sweep.
  char *marks = nullptr;
  int st = marks_get(env, rec->ncols, &marks);
  if (st != 0) return st;
  for (int32_t i = 0; i < n && st == 0; ++i) {
    const int32_t x = cols[i];
    // An input that is invalid, repeated or already in an earlier orbit gets an empty range. For
    // inputs {4, 9} where 4 reaches 9 and 12, members is {9, 12} and ends is {2, 2}.
    if (x < 0 || x >= rec->ncols || marks[x] != 0) {
      ends[i] = cnt;
      continue;
    }
    marks[x] = 1;
    double low = 1e75;
    int32_t scan = cnt;
    mipsymm_column_images(rec, R, V, S, marks, x, members, &cnt, &low, clock, R2);
    if (minimum != nullptr && low < minimum[i]) minimum[i] = low;
    // The member list doubles as the work queue: scan reads while cnt grows. It ends because a
    // marked column is never appended again, which also bounds the list by ncols.
    while (scan < cnt) {
      const int32_t y = members[scan++];
      // A member with a single place was reached through that place, so expanding it would only go
      // through the same structure again.
      if (rec->col_start[y + 1] - rec->col_start[y] <= 1) continue;
      mipsymm_column_images(rec, R, V, S, marks, y, members, &cnt, &low, clock, R2);
      if (minimum != nullptr && low < minimum[i]) minimum[i] = low;
    }
    // Polled once per input. A stop leaves ends unset from this input on, but still passes through
    // the clean-up below.
    st = callback_check_termination(env);
    if (st != 0) {
      st = callback_map_lp_status_to_mip(st);
      break;
    }
    ends[i] = cnt;
  }
  // Only valid inputs and appended members were ever marked, so clearing these two sets restores
  // all zeros at a cost that does not depend on ncols.
  for (int32_t i = 0; i < n; ++i)
    if (cols[i] >= 0 && cols[i] < rec->ncols) marks[cols[i]] = 0;
  for (int32_t k = 0; k < cnt; ++k) marks[members[k]] = 0;
  marks_put(env, &marks);
  return st;
}

int mipsymm_column_orbit(ZLVENV *env, const SymmetryRecord *rec, const double *R, int32_t x, int32_t *size,
                         int32_t *list, const double *R2) {
  list[0] = x;
  *size = 1;
  if (rec == nullptr || x < 0 || x >= rec->ncols) return 0;
  int32_t ends = 0;
  // Passing list + 1 keeps x in front. On an error the size stays 1, so the caller sees x alone.
  int st = mipsymm_orbit_bounds(env, rec, R, nullptr, nullptr, 1, &x, list + 1, &ends, nullptr, R2);
  // The single images call without overlap has no poll of its own; the
  // poll follows the closure either way.
  if (st == 0 && rec->overlap == 0) {
    st = callback_check_termination(env);
    if (st != 0) st = callback_map_lp_status_to_mip(st);
  }
  if (st != 0) return st;
  *size = 1 + ends;
  return 0;
}

int mipsymm_branch_orbit(ZLVENV *env, const SymmetryRecord *rec, const char *ctype, const double *lb,
                         const double *ub, int32_t j, double x, BranchRecord *down) {
  if (!mipsymm_has_generators(rec) || j < 0 || j >= rec->ncols || down == nullptr) return 0;
  std::vector<int32_t> members(static_cast<size_t>(rec->ncols));
  int32_t ends = 0;
  int st = mipsymm_orbit_bounds(env, rec, lb, nullptr, nullptr, 1, &j, members.data(), &ends, nullptr, ub);
  // Without partners the down record stays untouched, and no bound-change list is created for it.
  if (st != 0 || ends == 0) return st;
  const char tj = ctype != nullptr ? ctype[j] : 'I';
  // For x = 2.6 a general integer column gives 2. Null ctype is treated as integer.
  const double b = tj == 'B' ? 0.0 : std::floor(x);
  if (down->bounds == nullptr) {
    down->bounds = mipbdchg_new(env, &st);
    if (down->bounds == nullptr) return st != 0 ? st : 1001;
  }
  for (int32_t k = 0; k < ends && st == 0; ++k) {
    const int32_t y = members[size_t(k)];
    const char t = tj == 'B' && ub[y] - lb[y] <= 1e-10 ? 'I' : tj;
    // The minimum keeps a member's upper bound if it is already tighter. Column j is not among the
    // members, so its own change is not made here.
    st = mipbdchg_set(env, down->bounds, y, 'U', t, std::fmin(b, ub[y]));
  }
  return st;
}

int64_t mipsymm_orbital_fixing(const SymmetryRecord *rec, const char *ctype, const double *lb, double *ub,
                               int32_t *umarks, int32_t *classes, DetClock *clock) {
  if (!mipsymm_has_generators(rec) || classes == nullptr) return 0;
  uint64_t work = 0;
  // Classes of blocks with equal lower bounds at every position; a
  // structure whose blocks all differ is given up (-1).
  std::vector<int32_t> order(static_cast<size_t>(rec->maxblocks));
  std::vector<int32_t> renum(static_cast<size_t>(rec->maxblocks));
  for (int32_t s = 0; s < rec->nstructs; ++s) {
    const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
    int32_t *cls = classes + rec->struct_firstblock[s];
    const int32_t *cols = rec->cols + rec->struct_start[s];
    // All blocks start in one class, which each position with differing lower bounds then splits
    // further.
    for (int32_t k = 0; k < L; ++k) cls[k] = 0;
    for (int32_t p = 0; p < m; ++p) {
      double lo = lb[cols[p]], hi = lo;
      for (int32_t k = 1; k < L; ++k) {
        lo = std::fmin(lo, lb[cols[int64_t(k) * m + p]]);
        hi = std::fmax(hi, lb[cols[int64_t(k) * m + p]]);
      }
      work += uint64_t(L);
      if (hi - lo <= kAgree) continue;
      for (int32_t k = 0; k < L; ++k) order[size_t(k)] = k;
      auto key = [&](int32_t k) { return lb[cols[int64_t(k) * m + p]]; };
      std::stable_sort(order.begin(), order.begin() + L, [&](int32_t a, int32_t b) {
        return cls[a] != cls[b] ? cls[a] < cls[b] : key(a) < key(b);
      });
      int32_t next = 0;
      for (int32_t t = 0; t < L; ++t) {
        const int32_t k = order[size_t(t)];
        if (t > 0) {
          const int32_t q = order[size_t(t - 1)];
          // A new number starts where the old class changes or the sorted bounds jump. Four blocks
          // with bounds 0,1,0,0 become classes 0,1,0,0; bounds 0,0,1,0 at the next position refine
          // them to 0,2,1,0. The gap is measured to the sorted neighbour, not to the first block
          // of the class.
          if (cls[k] != cls[q] || key(k) - key(q) > kAgree) ++next;
        }
        renum[size_t(k)] = next;
      }
      // Copied back only now, because the numbering loop still compares the old classes.
      for (int32_t k = 0; k < L; ++k) cls[k] = renum[size_t(k)];
      work += uint64_t(L) * 4;
      // As many classes as blocks means that no two can be exchanged. All entries get -1 together,
      // so the later pass need test only the first.
      if (next == L - 1) {
        for (int32_t k = 0; k < L; ++k) cls[k] = -1;
        break;
      }
    }
  }
  // Equalisation: within a class every non-continuous position takes the
  // smallest upper bound of the class; repeated while structures overlap
  // and a pass changed something.
  int64_t changes = 0;
  std::vector<double> minub(static_cast<size_t>(rec->maxblocks));
  for (bool again = true; again;) {
    again = false;
    int64_t pass = 0;
    for (int32_t s = 0; s < rec->nstructs; ++s) {
      const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
      const int32_t *cls = classes + rec->struct_firstblock[s];
      const int32_t *cols = rec->cols + rec->struct_start[s];
      if (cls[0] < 0) continue;
      for (int32_t p = 0; p < m; ++p) {
        // Rounding down is valid only for integral columns. With a null ctype every position is
        // skipped and the result is 0.
        if (ctype == nullptr || ctype[cols[p]] == 'C') continue;
        for (int32_t k = 0; k < L; ++k) minub[size_t(k)] = 1e75;
        for (int32_t k = 0; k < L; ++k)
          minub[size_t(cls[k])] = std::fmin(minub[size_t(cls[k])], ub[cols[int64_t(k) * m + p]]);
        for (int32_t k = 0; k < L; ++k) {
          const int32_t c = cols[int64_t(k) * m + p];
          const double mu = minub[size_t(cls[k])];
          if (ub[c] > mu + kAgree) {
            // The tolerance is added before rounding so that a bound a hair below an integer is
            // not cut by one: 2.99999999999 gives 3, while 2.5 gives 2.
            ub[c] = std::floor(mu + kAgree);
            if (umarks != nullptr) umarks[c] = 1;
            ++pass;
          }
        }
        work += 3 * uint64_t(L);
      }
    }
    changes += pass;
    // With overlap a lowered column may hold the new minimum of a class elsewhere, so another pass
    // is needed. The classes stay valid throughout, since they depend on lower bounds only.
    again = rec->overlap == 1 && pass > 0;
  }
  if (clock != nullptr) detclock_charge(clock, work);
  return changes;
}
