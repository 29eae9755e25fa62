/*
 * Keeps growable lists of sparse rows, with an optional hash table that spots rows already held. A
 * new row is first normalised (no tiny entries, ascending columns, less-or-equal form, largest
 * coefficient 1), then inserted under the list's write lock, where it is stored, dropped as a
 * duplicate, or used to tighten the row it matches. A row is named by its position. Deletion
 * leaves a gap so that positions hold, and compaction closes the gaps and shifts them. Row memory
 * comes from the list's pool, but a row marked shared is passed between lists by pointer, which
 * decides who may overwrite or free it.
 */
#include "zelvo/mip/mipcutlist.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

// Source of the lock ranks: each new list takes the next number, and mipcpool_lockpair locks in
// ascending rank.
std::atomic<uint64_t> g_next_rank{1};

// Coefficients of at most this magnitude are dropped when a row is normalised.
constexpr double kTiny = 1e-13;
// Tolerance for two tests on insertion: whether an empty row holds, and whether a new right-hand
// side is really tighter than the stored one.
constexpr double kSatisfied = 1e-6;

// The table's callbacks get the address of a record pointer, not the record itself, hence the
// extra dereference.
const CutRecord *key_record(const void *key) {
  return *static_cast<const CutRecord *const *>(key);
}

// Hashes the columns only, so that rows differing in scale or right-hand side meet in one bucket
// and row_equal can decide. The shift depends on the entry's place, so equal rows must list their
// columns in the same order. Columns 0 and 5 give 1 ^ (6 << 8) = 1537; the +1 makes column 0
// count.
int32_t row_hash(void *, const void *key, int32_t buckets) {
  const CutRecord *r = key_record(key);
  uint32_t h = 0;
  for (int32_t k = 0; k < r->nnz; ++k)
    h ^= uint32_t(r->indices[k] + 1) << (8 * (k % 4));
  return int32_t(h % uint32_t(buckets));
}

// Compares two rows up to a positive factor by rounding each to a grid relative to its own first
// coefficient. For (2, 4) and (1, 2) the factors are 2.5e9 and 5e9, and both rows become (5e9,
// 1e10). Signs are kept, so a row and its negation differ.
bool scaled_equal(const CutRecord *a, const CutRecord *b, bool compare_rhs) {
  if (a->sense != b->sense || a->nnz != b->nnz) return false;
  for (int32_t k = 0; k < a->nnz; ++k)
    if (a->indices[k] != b->indices[k]) return false;
  double f1 = 1e13, f2 = 1e13;
  // A first coefficient this small, or a row with no entries, cannot set the scale; both rows then
  // keep the fixed factor 1e13.
  if (a->nnz > 0 && std::fabs(a->values[0]) > 1e-10) {
    f1 = 1.0 / (2e-10 * std::fabs(a->values[0]));
    f2 = 1.0 / (2e-10 * std::fabs(b->values[0]));
  }
  for (int32_t k = 0; k < a->nnz; ++k)
    if (std::floor(a->values[k] * f1 + 0.5) != std::floor(b->values[k] * f2 + 0.5)) return false;
  if (compare_rhs && std::floor(a->rhs * f1 + 0.5) != std::floor(b->rhs * f2 + 0.5)) return false;
  return true;
}

int32_t row_equal(void *owner, const void *probe, const void *stored) {
  const auto *list = static_cast<const CutList *>(owner);
  const CutRecord *a = key_record(probe);
  const CutRecord *b = key_record(stored);
  // Deleted rows match nothing, so a row can be added again after its deletion.
  if (a == nullptr || b == nullptr || a->level < 0 || b->level < 0) return 0;
  switch (list->mode) {
    case kCutDupExact:
      if (a->rhs != b->rhs || a->nnz != b->nnz || a->sense != b->sense) return 0;
      for (int32_t k = 0; k < a->nnz; ++k)
        if (a->indices[k] != b->indices[k]) return 0;
      // A bytewise comparison: values must agree to the last bit, and 0.0 differs from -0.0.
      return std::memcmp(a->values, b->values, sizeof(double) * size_t(a->nnz)) == 0;
    case kCutDupScaled:
      return scaled_equal(a, b, true);
    case kCutDupParallel:
      // Parallel inequalities match whatever their right-hand sides, and mipcpool_insertcut then
      // keeps the tighter one. For equalities a different right-hand side is a different row, so
      // it is compared.
      return scaled_equal(a, b, a->sense == 'E');
    default:
      return 0;
  }
}

// Replaces the table by an empty one for the mode; fill_table must follow if the list already
// holds rows. A mode outside the three duplicate tests leaves the table null, which turns the
// search off in mipcpool_insertcut.
int make_table(ZLVENV *env, CutList *l, int32_t mode) {
  hash_free(A(env), &l->dup);
  l->mode = mode;
  if (mode != kCutDupExact && mode != kCutDupScaled && mode != kCutDupParallel) return 0;
  int st = 0;
  const int32_t cap = l->capacity > 5000 ? l->capacity : 5000;
  l->dup = hash_create(A(env), l, row_hash, row_equal, cap, 0, &st);
  if (l->dup == nullptr) return st != 0 ? st : 1001;
  return 0;
}

// Enters each live row under its present position, so it has to run again whenever positions
// shift.
int fill_table(ZLVENV *env, CutList *l) {
  if (l->dup == nullptr) return 0;
  for (int32_t i = 0; i < l->count; ++i) {
    if (l->rows[i] == nullptr || l->rows[i]->level < 0) continue;
    int st = hash_insert(A(env), l->dup, l->rows[i], i);
    if (st != 0) return st;
  }
  detmt_charge(env, uint64_t(l->count));
  return 0;
}

// At least doubles the array, so that repeated adding stays cheap: capacity 50 with need 52 gives
// 100. The size is capped at the largest int32_t, and a need beyond that returns 1001. The list's
// fields change only after the allocation succeeded.
int grow_rows(ZLVENV *env, CutList *l, int64_t need) {
  if (need <= l->capacity) return 0;
  int64_t nc = 2 * int64_t(l->capacity);
  if (nc < need) nc = need;
  if (nc > 2147483647) nc = 2147483647;
  if (nc < need) return 1001;
  auto *p = static_cast<CutRecord **>(zlvsys_realloc(A(env), l->rows, sizeof(CutRecord *) * size_t(nc)));
  if (p == nullptr) return 1001;
  l->rows = p;
  l->capacity = int32_t(nc);
  return 0;
}

// Own copy of a row from the list's pool: record, values and indices in one block.
int copy_row(ZLVENV *env, CutList *l, const CutRecord *c, CutRecord **out) {
  const uint64_t bytes = sizeof(CutRecord) + uint64_t(c->nnz) * (sizeof(double) + sizeof(int32_t));
  void *block = nullptr;
  int st = mempool_alloc(A(env), l->pool, &block, bytes);
  if (st != 0) return st;
  auto *r = static_cast<CutRecord *>(block);
  // The doubles come before the integers so that both arrays are aligned within the one block.
  r->values = reinterpret_cast<double *>(r + 1);
  r->indices = reinterpret_cast<int32_t *>(r->values + c->nnz);
  r->nnz = c->nnz;
  r->level = c->level;
  r->type = c->type;
  r->dynamism = c->dynamism;
  // A greater-or-equal row is stored negated: x + y >= 2 becomes -x - y <= -2. Readers such as
  // mipcpool_rowviolation rely on this.
  const double sign = c->sense == 'G' ? -1.0 : 1.0;
  r->sense = c->sense == 'G' ? 'L' : c->sense;
  r->rhs = sign * c->rhs;
  for (int32_t k = 0; k < c->nnz; ++k) {
    r->values[k] = sign * c->values[k];
    r->indices[k] = c->indices[k];
  }
  // The copy takes its flag from the list, not from the source row. Once set, other lists adopt
  // this record by pointer instead of copying it.
  r->shared = l->shared != 0 ? 1 : 0;
  *out = r;
  return 0;
}

// Rank used between near-equal parallel rows at the same level: a type of a higher class takes the
// place of one of a lower class.
int type_class(int type) { return type == kCutFract ? 0 : type == kCutLiftProj ? 1 : 2; }

void count_type(CutList *l, int type, int32_t delta) {
  if (type >= 0 && type < kMipCutTypes) l->type_counts[type] += delta;
}

}  // namespace

// Empties the list but keeps its row array and its duplicate mode. The caller holds the write
// lock.
void mipcpool_clearheld(CutList *l) {
  hash_truncate(l->dup, 0);
  l->count = 0;
  l->duplicate_hits = 0;
  l->deleted = 0;
  l->nz_added = 0;
  l->nz_deleted = 0;
  std::memset(l->type_counts, 0, sizeof(l->type_counts));
  // The pool of a shared list is left alone, because other lists may still point at records in it.
  if (l->shared == 0 && l->pool != nullptr) mempool_rebuild(l->pool);
}

namespace {

bool violated_by(const CutRecord *r, const double *x, double tol) {
  return mipcpool_rowviolation(r, x) > tol;
}

}  // namespace

// ---- Locking ----------------------------------------------------------------

void mipcpool_rdlock(ZLVENV *env, CutList *l) { mip_rwlock_rdlock_timed(env, l->lock); }
void mipcpool_wrlock(ZLVENV *env, CutList *l) { mip_rwlock_wrlock_timed(env, l->lock); }
void mipcpool_unlock(CutList *l) { pthread_rwlock_unlock(&l->lock->lock); }

// Locks two lists in ascending rank whatever the argument order, so that two threads naming the
// same pair the other way round cannot each hold one and wait for the other. With ranks 7 and 3,
// the list of rank 3 is locked first.
void mipcpool_lockpair(ZLVENV *env, CutList *a, bool aw, CutList *b, bool bw) {
  if (a == b) {
    // One list given twice is locked once, for writing if either side asks for it; a second lock
    // by the same thread could block on the first.
    if (aw || bw)
      mipcpool_wrlock(env, a);
    else
      mipcpool_rdlock(env, a);
    return;
  }
  CutList *first = a, *second = b;
  bool fw = aw, sw = bw;
  if (b->lock_rank < a->lock_rank) {
    first = b;
    second = a;
    fw = bw;
    sw = aw;
  }
  if (fw)
    mipcpool_wrlock(env, first);
  else
    mipcpool_rdlock(env, first);
  if (sw)
    mipcpool_wrlock(env, second);
  else
    mipcpool_rdlock(env, second);
}

void mipcpool_unlockpair(CutList *a, CutList *b) {
  mipcpool_unlock(a);
  // The same list given twice was locked only once.
  if (b != a) mipcpool_unlock(b);
}

// ---- Creation and release ---------------------------------------------------

int mipcpool_newcutlist(ZLVENV *env, int32_t rowcap, int64_t nzcap, int32_t mode, uint32_t shared,
                        CutList *parent, CutList **out) {
  *out = nullptr;
  if (rowcap < 1) rowcap = 1;
  if (nzcap < 1) nzcap = 1;
  auto *l = static_cast<CutList *>(zlvsys_calloc(A(env), 1, sizeof(CutList)));
  if (l == nullptr) return 1001;
  int st = 0;
  l->lock = static_cast<ZlvRwLock *>(zlvsys_calloc(A(env), 1, sizeof(ZlvRwLock)));
  l->rows = static_cast<CutRecord **>(zlvsys_malloc(A(env), sizeof(CutRecord *) * size_t(rowcap)));
  if (l->lock == nullptr || l->rows == nullptr) {
    st = 1001;
    goto fail;
  }
  st = zlvlock_rw_init(env, l->lock);
  if (st != 0) goto fail;
  l->capacity = rowcap;
  l->mode = mode;
  l->shared = shared;
  l->parent = parent;
  l->lock_rank = g_next_rank.fetch_add(1);
  {
    // Sizes the pool's chunk for the expected rows, with an overflow check: 50 rows and 500
    // nonzeros need 50 records plus 500 * 12 = 6000 bytes for values and indices.
    uint64_t chunk = 0;
    if (!zlvsys_size_sum(&chunk, 2, sizeof(CutRecord), int64_t(rowcap), sizeof(int32_t) + sizeof(double),
                         nzcap)) {
      st = 1001;
      goto fail;
    }
    st = mempool_create(A(env), &l->pool, chunk, 0);
    if (st != 0) goto fail;
  }
  st = make_table(env, l, mode);
  if (st != 0) goto fail;
  *out = l;
  return 0;
fail:
  mipcpool_freecutlist(env, &l);
  return st;
}

void mipcpool_freecutlist(ZLVENV *env, CutList **pl) {
  if (pl == nullptr || *pl == nullptr) return;
  CutList *l = *pl;
  hash_free(A(env), &l->dup);
  if (l->pool != nullptr) {
    // Rows of a shared child may have been adopted by pointer elsewhere, so its pool is merged
    // into the parent's before it is destroyed. The parent is read here and must therefore still
    // exist when its child is freed.
    if (l->shared != 0 && l->parent != nullptr && l->parent->pool != nullptr)
      mempool_merge_local(l->parent->pool, l->pool);
    mempool_destroy(A(env), &l->pool);
  }
  if (l->lock != nullptr) {
    zlvlock_rw_destroy(l->lock);
    zlvsys_free(A(env), &l->lock);
  }
  zlvsys_free(A(env), &l->rows);
  zlvsys_free(A(env), &l->saved_rows);
  zlvsys_free(A(env), pl);
}

// Rebuilds the list by inserting row after row. Deleted rows are skipped and the new table may
// drop duplicates, so positions in the clone can differ from those in the source. Rows marked
// shared are taken by pointer, the others copied.
int mipcpool_clonecutlist(ZLVENV *env, CutList *src, int no_parent, uint32_t shared, CutList **out) {
  *out = nullptr;
  if (src == nullptr) return 1004;
  CutList *l = nullptr;
  int st = mipcpool_newcutlist(env, src->capacity, 500, src->mode, shared, no_parent ? nullptr : src, &l);
  if (st != 0) return st;
  mipcpool_rdlock(env, src);
  for (int32_t i = 0; i < src->count && st == 0; ++i)
    st = mipcpool_insertcut(env, l, src->rows[i], nullptr, nullptr);
  mipcpool_unlock(src);
  if (st != 0) {
    mipcpool_freecutlist(env, &l);
    return st;
  }
  *out = l;
  return 0;
}

void mipcpool_clearcutlist(ZLVENV *env, CutList *l) {
  if (l == nullptr) return;
  mipcpool_wrlock(env, l);
  mipcpool_clearheld(l);
  mipcpool_unlock(l);
}

// Changes how duplicates are found from now on. Rows already held stay, even if the new mode would
// call two of them equal; asking for the present mode does nothing.
int mipcpool_setdupmode(ZLVENV *env, CutList *l, int32_t mode) {
  if (l == nullptr) return 1004;
  mipcpool_wrlock(env, l);
  int st = 0;
  if (mode == kCutDupNone && l->mode != kCutDupNone) {
    hash_free(A(env), &l->dup);
    l->mode = mode;
  } else if (mode != l->mode) {
    st = mipcpool_builddup(env, l, mode);
  }
  mipcpool_unlock(l);
  return st;
}

// Takes no lock itself: mipcpool_setdupmode and the deleting methods call it with the write lock
// already held.
int mipcpool_builddup(ZLVENV *env, CutList *l, int32_t mode) {
  if (l == nullptr) return 1004;
  int st = make_table(env, l, mode);
  if (st == 0) st = fill_table(env, l);
  return st;
}

// ---- Adding rows ------------------------------------------------------------

void mipcpool_normalise(DetClock *clock, int type, int32_t *nnz, char *sense, double *rhs, double maxdyn,
                        int32_t *ind, double *val, double *dynamism, int *rejected) {
  // Everything below works in the caller's arrays: entries are moved, sorted, negated and scaled
  // in place, and *nnz may shrink.
  if (rejected != nullptr) *rejected = 0;
  int32_t n = 0;
  const int32_t total = *nnz > 0 ? *nnz : 0;
  for (int32_t k = 0; k < total; ++k) {
    if (std::fabs(val[k]) <= kTiny) continue;
    ind[n] = ind[k];
    val[n] = val[k];
    ++n;
  }
  const bool g = *sense == 'G';
  if (g) {
    *sense = 'L';
    *rhs = -*rhs;
    for (int32_t k = 0; k < n; ++k) val[k] = -val[k];
  }
  bool sorted = true;
  // The test is strict, so a column given twice also counts as unsorted and reaches the merging
  // step below.
  for (int32_t k = 1; k < n && sorted; ++k) sorted = ind[k - 1] < ind[k];
  if (!sorted) {
    sort_int_dbl_asc(n, ind, val, clock != nullptr ? clock : detmt_dummy_clock());
    // A column given twice is one entry with the summed coefficient: stored
    // rows need strictly ascending columns (the hash, the equality tests and
    // the LP rows read them so).
    int32_t w = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (w > 0 && ind[w - 1] == ind[k])
        val[w - 1] += val[k];
      else {
        ind[w] = ind[k];
        val[w] = val[k];
        ++w;
      }
    }
    // Summing can cancel a coefficient (2 and -2 on one column give 0), so tiny entries are
    // dropped a second time.
    n = 0;
    for (int32_t k = 0; k < w; ++k) {
      if (std::fabs(val[k]) <= kTiny) continue;
      ind[n] = ind[k];
      val[n] = val[k];
      ++n;
    }
  }
  double big = 0.0, small = 1e75;
  for (int32_t k = 0; k < n; ++k) {
    const double a = std::fabs(val[k]);
    if (a > big) big = a;
    if (a < small) small = a;
  }
  // An empty row gets ratio 1, which avoids dividing by the start values.
  if (n == 0) big = small = 1.0;
  *nnz = n;
  const double ratio = big / small;
  if (dynamism != nullptr) *dynamism = ratio;
  // A limit of 1e75 or more switches the test off. A rejected row returns unscaled, but already
  // cleaned, sorted and turned to less-or-equal form.
  if (maxdyn < 1e75 && maxdyn < ratio) {
    if (rejected != nullptr) *rejected = 1;
    return;
  }
  // Scales the largest magnitude to 1: 2x + 4y <= 6 becomes 0.5x + y <= 1.5. The ratio reported
  // above is not affected. Benders rows keep their scale.
  if (big != 1.0 && type != kCutBenders) {
    const double s = 1.0 / big;
    for (int32_t k = 0; k < n; ++k) val[k] *= s;
    *rhs *= s;
  }
}

int mipcpool_addcut(ZLVENV *env, CutList *l, int type, int32_t level, int32_t nnz, char sense,
                    double rhs, double maxdyn, int32_t *ind, double *val, int *dup, int32_t *pos,
                    int *rejected) {
  if (dup != nullptr) *dup = 0;
  if (pos != nullptr) *pos = -1;
  if (rejected != nullptr) *rejected = 0;
  if (l == nullptr) return 1004;
  if (type < 0 || type >= kMipCutTypes) return 1003;
  // The record only borrows the caller's arrays. Its shared flag is zero, so mipcpool_insertcut
  // copies the row into the list's pool.
  CutRecord c{};
  int rej = 0;
  mipcpool_normalise(detmt_env_clock(env), type, &nnz, &sense, &rhs, maxdyn, ind, val, &c.dynamism, &rej);
  if (rejected != nullptr) *rejected = rej;
  // Neither a rejected row nor one with a negative level, the mark of a deleted row, is an error:
  // the status is 0 and *pos stays -1.
  if (rej || level < 0) return 0;
  c.rhs = rhs;
  c.level = level;
  c.nnz = nnz;
  c.indices = ind;
  c.values = val;
  c.type = int8_t(type);
  c.sense = sense;
  // Normalising is done by now, so the lock covers the insertion alone.
  mipcpool_wrlock(env, l);
  int st = mipcpool_insertcut(env, l, &c, dup, pos);
  mipcpool_unlock(l);
  return st;
}

// Makes a record outside any list. It keeps pointers to the caller's ind and val, which must live
// as long as the record.
int mipcpool_newcutrow(ZLVENV *env, CutRecord **out, int type, int32_t level, char sense, int32_t nnz,
                       double rhs, double maxdyn, int32_t *ind, double *val, int *rejected) {
  *out = nullptr;
  if (rejected != nullptr) *rejected = 0;
  if (type < 0 || type >= kMipCutTypes) return 1003;
  double dyn = 1.0;
  int rej = 0;
  mipcpool_normalise(detmt_env_clock(env), type, &nnz, &sense, &rhs, maxdyn, ind, val, &dyn, &rej);
  if (rejected != nullptr) *rejected = rej;
  if (rej) return 0;
  auto *r = static_cast<CutRecord *>(zlvsys_calloc(A(env), 1, sizeof(CutRecord)));
  if (r == nullptr) return 1001;
  r->rhs = rhs;
  r->level = level;
  r->nnz = nnz;
  r->indices = ind;
  r->values = val;
  r->type = int8_t(type);
  r->sense = sense;
  r->dynamism = dyn;
  *out = r;
  return 0;
}

// Releases the record alone; the index and value arrays remain the caller's. It suits records of
// mipcpool_newcutrow, not rows that live in a list's pool.
void mipcpool_freecutrow(ZLVENV *env, CutRecord **r) {
  if (r == nullptr) return;
  zlvsys_free(A(env), r);
}

// Gives the position of an equal row, or adds the row and gives its new position; *dup tells
// which. The row is not normalised here, so it must come in stored form.
int mipcpool_locatecut(ZLVENV *env, CutList *l, const CutRecord *r, int *dup, int32_t *pos) {
  if (dup != nullptr) *dup = 0;
  if (pos != nullptr) *pos = -1;
  if (r == nullptr || r->level < 0) return 0;
  if (l == nullptr) return 1004;
  mipcpool_wrlock(env, l);
  int st = mipcpool_insertcut(env, l, r, dup, pos);
  mipcpool_unlock(l);
  return st;
}

int mipcpool_addcutarray(ZLVENV *env, CutList *l, int32_t n, CutRecord *const *records) {
  if (l == nullptr) return 1004;
  if (n <= 0) return 0;
  mipcpool_wrlock(env, l);
  int st = 0;
  // Grows once for the whole batch. Capacity 50 with 48 rows and 10 more gives 100; with 100 more
  // it gives 149.
  if (int64_t(l->count) + n > l->capacity) {
    int64_t nc = 2 * int64_t(l->capacity);
    if (nc < int64_t(l->count) + n + 1) nc = int64_t(l->count) + n + 1;
    st = grow_rows(env, l, nc);
  }
  // A failure ends the loop, and the rows inserted before it stay in the list.
  for (int32_t i = 0; i < n && st == 0; ++i) st = mipcpool_insertcut(env, l, records[i], nullptr, nullptr);
  mipcpool_unlock(l);
  return st;
}

// The single way into a list, used by all the adding methods; the caller holds the write lock.
// Null and deleted rows are passed over with status 0, so arrays with gaps can be handed in as
// they are.
int mipcpool_insertcut(ZLVENV *env, CutList *l, const CutRecord *c, int *dup, int32_t *pos) {
  if (dup != nullptr) *dup = 0;
  if (pos != nullptr) *pos = -1;
  if (c == nullptr || c->level < 0) return 0;
  // An empty row that holds, such as 0 <= 3, says nothing and is reported as a duplicate without a
  // position. One that fails, such as 0 <= -1, is treated like other rows and can be stored.
  if (c->nnz == 0) {
    const bool sat = (c->sense == 'L' && c->rhs >= -kSatisfied) ||
                     (c->sense == 'G' && c->rhs <= kSatisfied) ||
                     (c->sense == 'E' && std::fabs(c->rhs) <= kSatisfied);
    if (sat) {
      if (dup != nullptr) *dup = 1;
      return 0;
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(c->nnz) + 1);
  if (l->dup != nullptr) {
    const int32_t p = hash_find(l->dup, c);
    if (p >= 0) {
      CutRecord *s = l->rows[p];
      bool store_new = false;
      if (l->mode == kCutDupParallel && c->sense != 'E') {
        // Brings the new right-hand side to the stored row's scale; t > 0 means the new row is
        // tighter. With 2x + 4y <= 10 stored, x + 2y <= 4 gives w = 4 * 2 / 1 = 8 and t = 2.
        const double w = c->nnz > 0 ? c->rhs * s->values[0] / c->values[0] : c->rhs;
        double t = s->rhs - w;
        if (c->sense == 'G') t = -t;
        if (t > 0) {
          // Other lists may point at a shared row, so it is not overwritten: a clearly tighter row
          // is stored beside it instead.
          if (s->shared != 0) {
            store_new = t > kSatisfied;
          } else {
            // A gain of at most 1e-6 is not enough by itself; the new row must also have a lower
            // level, or the same level and a higher type class.
            const bool replace = t > kSatisfied || c->level < s->level ||
                                 (c->level == s->level && c->type != s->type &&
                                  type_class(c->type) > type_class(s->type));
            if (replace) {
              // The values change along with the right-hand side because the two rows may differ
              // in scale. The columns are equal already, so the hash stays valid, and the position
              // does not move for those who hold it.
              std::memcpy(s->values, c->values, sizeof(double) * size_t(s->nnz));
              count_type(l, s->type, -1);
              s->level = c->level;
              s->rhs = c->rhs;
              s->sense = c->sense;
              s->dynamism = c->dynamism;
              s->type = c->type;
              count_type(l, s->type, +1);
            }
          }
        }
      }
      if (!store_new) {
        ++l->duplicate_hits;
        // Also reported when the stored row was just tightened: no position was added, and *pos
        // names the row that now stands for both.
        if (dup != nullptr) *dup = 1;
        if (pos != nullptr) *pos = p;
        return 0;
      }
    }
  }
  CutRecord *r = nullptr;
  // A shared record is adopted as it is, so the pool it lives in must outlast its use here.
  if (c->shared != 0) {
    r = const_cast<CutRecord *>(c);
  } else {
    int st = copy_row(env, l, c, &r);
    if (st != 0) return st;
  }
  int st = 0;
  if (int64_t(l->count) + 1 > l->capacity) {
    const int64_t twice = 2 * int64_t(l->capacity), need = int64_t(l->count) + 2;
    st = grow_rows(env, l, twice > need ? twice : need);
  }
  // The array grows and the table takes the row before any count changes, so a failure in either
  // leaves the rows and counts as they were.
  if (st == 0 && l->dup != nullptr) st = hash_insert(A(env), l->dup, r, l->count);
  if (st != 0) {
    // Only a copy made above is given back; an adopted record belongs to someone else.
    if (r != c) {
      void *b = r;
      mempool_free(l->pool, &b);
    }
    return st;
  }
  l->rows[l->count] = r;
  if (pos != nullptr) *pos = l->count;
  ++l->count;
  l->nz_added += r->nnz;
  count_type(l, r->type, +1);
  return 0;
}

// Exchanges the rows each list gained since its mark. No lock is taken here, so the caller must
// keep both lists from changing.
int mipcpool_synclists(ZLVENV *env, CutList *a, CutList *b, int32_t *pa, int32_t *pb) {
  if (a == nullptr || b == nullptr) return 1004;
  if (a == b) return 0;
  // Both ends are read first, so rows just passed from a to b are not sent back. With a at 5 rows
  // and mark 3, and b at 4 rows and mark 4, b takes rows 3 and 4 and, without duplicates, the
  // marks become 5 and 6.
  const int32_t end_a = a->count, end_b = b->count;
  int st = 0;
  for (int32_t i = *pa < 0 ? 0 : *pa; i < end_a && st == 0; ++i)
    st = mipcpool_insertcut(env, b, a->rows[i], nullptr, nullptr);
  for (int32_t i = *pb < 0 ? 0 : *pb; i < end_b && st == 0; ++i)
    st = mipcpool_insertcut(env, a, b->rows[i], nullptr, nullptr);
  // After a failure the marks stay, so the next call offers the same rows again.
  if (st != 0) return st;
  *pa = a->count;
  *pb = b->count;
  return 0;
}

// ---- Reading ----------------------------------------------------------------

int mipcpool_getcut(const CutList *l, int32_t p, CutRecord **out) {
  // Reads without a lock. A valid position may still give a null record, where a shared row was
  // deleted.
  if (l == nullptr || p < 0 || p >= l->count) {
    *out = nullptr;
    return 1200;
  }
  *out = l->rows[p];
  return 0;
}

int mipcpool_readcut(ZLVENV *env, CutList *l, int32_t p, int *type, int32_t *level, int32_t *nnz,
                     double *rhs, char *sense, int32_t *ind, double *val) {
  if (l == nullptr) return 1200;
  mipcpool_rdlock(env, l);
  // Positions come from index lists, node records and node files.
  if (p < 0 || p >= l->count) {
    mipcpool_unlock(l);
    return 1200;
  }
  const CutRecord *r = l->rows[p];
  // The gap of a deleted shared row reads as an empty row with level -1, with status 0; the other
  // outputs are not written.
  if (r == nullptr) {
    *nnz = 0;
    if (level != nullptr) *level = -1;
    mipcpool_unlock(l);
    return 0;
  }
  *nnz = r->nnz;
  if (type != nullptr) *type = r->type;
  if (level != nullptr) *level = r->level;
  if (rhs != nullptr) *rhs = r->rhs;
  if (sense != nullptr) *sense = r->sense;
  // The arrays must hold the row's nnz entries. A call with both null gives the length first.
  if (ind != nullptr) std::memcpy(ind, r->indices, sizeof(int32_t) * size_t(r->nnz));
  if (val != nullptr) std::memcpy(val, r->values, sizeof(double) * size_t(r->nnz));
  mipcpool_unlock(l);
  return 0;
}

// Deleted rows still occupy positions until compaction, so this can be less than
// mipcpool_cutcount.
int32_t mipcpool_liverows(const CutList *l) { return l == nullptr ? 0 : l->count - l->deleted; }
uint32_t mipcpool_dupcount(const CutList *l) { return l == nullptr ? 0 : l->duplicate_hits; }
int64_t mipcpool_sizedelta(const CutList *l) { return l == nullptr ? 0 : l->nz_added - l->nz_deleted; }
int32_t mipcpool_cutcount(const CutList *l) { return l == nullptr ? 0 : l->count; }
bool mipcpool_cutislive(const CutRecord *r) { return r != nullptr && r->level >= 0; }

// Positive when the point breaks the row: x + y <= 1 at (1, 0.5) gives 0.5. Every sense but 'E' is
// read as less-or-equal, which fits because stored copies are turned to that form.
double mipcpool_rowviolation(const CutRecord *r, const double *x) {
  double act = 0.0;
  for (int32_t k = 0; k < r->nnz; ++k) act += r->values[k] * x[r->indices[k]];
  const double v = act - r->rhs;
  return r->sense == 'E' ? std::fabs(v) : v;
}

// ---- Testing against a point ------------------------------------------------

int mipcpool_collectviolated(ZLVENV *env, CutList *l, const double *x, int32_t max_rows, int64_t max_nz,
                             CutList *target, double tol, int32_t *rows_out, int64_t *nz_out,
                             int *violated_out) {
  if (l == nullptr || x == nullptr) return 1004;
  int32_t rows = 0;
  int64_t nz = 0;
  int violated = 0;
  int st = 0;
  // The target is written while l is only read. Without a target the call just answers whether
  // some row is violated, and stops at the first.
  if (target != nullptr)
    mipcpool_lockpair(env, l, false, target, true);
  else
    mipcpool_rdlock(env, l);
  uint64_t work = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    // Limits are tested before a row, not after, so the last one may pass max_nz: with a limit of
    // 10, two rows of 8 nonzeros give 16.
    if (rows >= max_rows || nz >= max_nz) break;
    const CutRecord *r = l->rows[i];
    if (r == nullptr || r->level < 0) continue;
    work += 3 * uint64_t(r->nnz) + 1;
    if (!violated_by(r, x, tol)) continue;
    violated = 1;
    if (target == nullptr) break;
    int dup = 0;
    st = mipcpool_insertcut(env, target, r, &dup, nullptr);
    if (st != 0) break;
    // A row the target already holds does not use up the limits, though it still counts as
    // violated.
    if (!dup) {
      ++rows;
      nz += r->nnz;
    }
  }
  detclock_charge(detmt_env_clock(env), work);
  if (target != nullptr)
    mipcpool_unlockpair(l, target);
  else
    mipcpool_unlock(l);
  if (rows_out != nullptr) *rows_out = rows;
  if (nz_out != nullptr) *nz_out = nz;
  if (violated_out != nullptr) *violated_out = violated;
  return st;
}

bool mipcpool_allsatisfied(ZLVENV *env, CutList *l, const double *x, double tol) {
  if (l == nullptr) return true;
  mipcpool_rdlock(env, l);
  bool ok = true;
  uint64_t work = 0;
  for (int32_t i = 0; i < l->count && ok; ++i) {
    const CutRecord *r = l->rows[i];
    if (r == nullptr || r->level < 0) continue;
    work += 3 * uint64_t(r->nnz) + 1;
    // The first violated row ends the loop; the work done so far is charged all the same.
    ok = !violated_by(r, x, tol);
  }
  detclock_charge(detmt_env_clock(env), work);
  mipcpool_unlock(l);
  return ok;
}

// ---- Deleting and compacting ------------------------------------------------

void mipcpool_markdeleted(CutList *l, int32_t p) {
  CutRecord *r = l->rows[p];
  // A second deletion of the same row changes nothing, so the counts stay right when a position is
  // given twice.
  if (r == nullptr || r->level < 0) return;
  // The row leaves the table before it is marked, while row_equal still accepts it.
  if (l->dup != nullptr) hash_delete(l->dup, p);
  ++l->deleted;
  l->nz_deleted += r->nnz;
  count_type(l, r->type, -1);
  // A shared record may be in use by other lists, so only this list's pointer goes. An own record
  // is marked and keeps its memory until mipcpool_compact.
  if (r->shared != 0)
    l->rows[p] = nullptr;
  else
    r->level = -1;
}

void mipcpool_deletecut(ZLVENV *env, CutList *l, int32_t p) {
  if (l == nullptr) return;
  mipcpool_wrlock(env, l);
  if (p >= 0 && p < l->count) mipcpool_markdeleted(l, p);
  mipcpool_unlock(l);
}

// Closes the gaps and keeps the order, which shifts positions: of A, a gap, a deleted row and C, C
// moves from 3 to 1. The table is not touched here, so the deleting methods drop it beforehand and
// rebuild it afterwards.
void mipcpool_compact(CutList *l) {
  if (l == nullptr) return;
  int32_t w = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    CutRecord *r = l->rows[i];
    if (r == nullptr) continue;
    if (r->level < 0) {
      void *b = r;
      mempool_free(l->pool, &b);
      continue;
    }
    l->rows[w++] = r;
  }
  l->count = w;
  l->deleted = 0;
}

void mipcpool_compactlocked(ZLVENV *env, CutList *l) {
  if (l == nullptr) return;
  mipcpool_wrlock(env, l);
  mipcpool_compact(l);
  mipcpool_unlock(l);
}

int mipcpool_deleteat(ZLVENV *env, CutList *l, int32_t n, const int32_t *positions) {
  if (l == nullptr) return 1004;
  if (n <= 0) return 0;
  mipcpool_wrlock(env, l);
  // All positions are checked before the first deletion, so a bad one removes nothing. They may
  // come in any order.
  for (int32_t k = 0; k < n; ++k) {
    if (positions[k] < 0 || positions[k] >= l->count) {
      mipcpool_unlock(l);
      return 1200;
    }
  }
  const bool had = l->dup != nullptr;
  // Compaction would make the table's positions stale anyway; freeing it first also saves removing
  // the rows from it one by one.
  hash_free(A(env), &l->dup);
  for (int32_t k = 0; k < n; ++k) mipcpool_markdeleted(l, positions[k]);
  mipcpool_compact(l);
  int st = had ? mipcpool_builddup(env, l, l->mode) : 0;
  mipcpool_unlock(l);
  return st;
}

int mipcpool_deleterange(ZLVENV *env, CutList *l, int32_t start, int32_t end) {
  if (l == nullptr) return 1004;
  if (start < 0) return 1200;
  mipcpool_wrlock(env, l);
  // The range is half-open and its end is clipped to the list, which lets mipcpool_truncate pass
  // INT32_MAX for "to the end".
  if (end > l->count) end = l->count;
  int st = 0;
  if (start < end && l->count > 0) {
    // Removing everything takes the short way, which keeps the table's storage and also resets the
    // duplicate and nonzero counters; a partial removal lets those run on.
    if (start == 0 && end == l->count) {
      mipcpool_clearheld(l);
    } else {
      const bool had = l->dup != nullptr;
      hash_free(A(env), &l->dup);
      for (int32_t i = start; i < end; ++i) mipcpool_markdeleted(l, i);
      mipcpool_compact(l);
      if (had) st = mipcpool_builddup(env, l, l->mode);
    }
  }
  mipcpool_unlock(l);
  return st;
}

int mipcpool_truncate(ZLVENV *env, CutList *l, int32_t start) {
  if (l == nullptr) return 1004;
  return mipcpool_deleterange(env, l, start, INT32_MAX);
}
