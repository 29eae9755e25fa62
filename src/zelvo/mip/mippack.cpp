/*
 * Turns the bound changes and basis of a branch-and-bound node into a compact record of 32-bit
 * words and back. mippack_attach builds a description of the LP's columns, in which
 * mippack_bucket_columns sorts them by type and width so that fields of one size lie together.
 * mippack_packnode then takes the smaller of a dense form and an explicit list for binaries and
 * for general integers, and keeps values the record cannot hold exactly as doubles in the node
 * data. mippack_unpacknode reads the sections back in the order they were written, so the two must
 * change together. Both use the scratch arrays of the description, and each call overwrites them.
 */
#include "zelvo/mip/mippack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Without an environment the work is charged to a dummy clock, so callers need no null check
// before charging.
DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }
Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Bucket 0 holds continuous columns, 1 binaries, and a bucket k from 2 to kLast - 1 general
// integers whose offsets fit in k bits. kLast takes the rest: other types and integers with
// infinite, large or widely spaced bounds.
constexpr int kLast = kMipPackBuckets - 1;

// The bucket of a column (ctype, bounds already unscaled).
int bucket_of(char type, double lb, double ub) {
  if (type == 'C') return 0;
  if (type == 'B') return 1;
  if (type != 'I') return kLast;
  // The tests here and on the width are negated comparisons, so a NaN bound fails them and sends
  // the column to the last bucket.
  if (!(lb > -1e20 && ub < 1e20)) return kLast;
  // A lower bound below -2.1e9 goes last as well: the int32 reference
  // lower bounds could not hold it.
  if (lb >= kMipPackBoundLimit || lb < -kMipPackBoundLimit) return kLast;
  if (!(ub - lb < 2048.0)) return kLast;
  // The width is the largest offset from the truncated lower bound. For bounds 3 to 13 it is 10:
  // bucket 3 reaches only 7, bucket 4 reaches 15, so the column goes to bucket 4 and each of its
  // offsets takes 4 bits.
  const double w = std::trunc(ub) - std::trunc(lb);
  if (w <= 3) return 2;
  for (int k = 3; k < kLast; ++k)
    if (std::ldexp(1.0, k) - 1.0 >= w) return k;
  return kLast;
}

bool is_genint_bucket(int k) { return k >= 2 && k <= kLast - 1; }

// With 32 value bits the field is a full signed word and value_range plays no part in the mask;
// below that the range is a power of two and range - 1 sets exactly value_bits ones.
uint32_t value_mask(const MipPackInfo *p) {
  return p->value_bits >= 32 ? 0xFFFFFFFFu : uint32_t(p->value_range - 1);
}
uint32_t index_mask(const MipPackInfo *p) { return uint32_t(p->index_range - 1); }

// Finds the bucket from the column's position by walking the bucket starts. An empty bucket has
// the same start as its successor, so the walk steps over it.
int32_t bucket_of_col(const MipPackInfo *p, int32_t j) {
  const int32_t pos = p->col2pos[j];
  int k = 0;
  while (k < kLast && pos >= p->bucket_start[k + 1]) ++k;
  return k;
}

// Position of a general integer among the general integers, or -1.
int32_t genint_index(const MipPackInfo *p, int32_t j) {
  const int32_t pos = p->col2pos[j];
  if (pos >= p->bucket_start[2] && pos < p->bucket_start[kLast]) return pos - p->bucket_start[2];
  return -1;
}

// Room for n entries in a bound-change list, never shrinking it.
int reserve_list(ZLVENV *env, BoundChangeList *l, int64_t n) {
  // Failures of the reservation come back as 9012, the code the unpacking uses for a record it
  // cannot restore.
  if (n > INT32_MAX) return 9012;
  if (l->capacity >= n && l->indices != nullptr) return 0;
  return mipbdchg_reserve(env, l, int32_t(n)) == 0 ? 0 : 9012;
}

// Grows the integer scratch array, which may move. Code that calls this must read p->scratch_ints
// again afterwards and not keep an older pointer. The new pointer and capacity are stored only on
// success, so a failed call leaves the old array in place.
int grow_ints(ZLVENV *env, MipPackInfo *p, int64_t need) {
  if (need <= p->scratch_capacity) return 0;
  if (need > INT32_MAX) return 1001;
  void *q = p->scratch_ints != nullptr ? zlvsys_realloc(alloc_of(env), p->scratch_ints, size_t(need) * 4)
                                       : zlvsys_malloc(alloc_of(env), size_t(need) * 4);
  if (q == nullptr) return 1001;
  p->scratch_ints = static_cast<int32_t *>(q);
  p->scratch_capacity = int32_t(need);
  return 0;
}

// Both status arrays must be there; a basis record with only one of them counts as no basis.
bool has_basis(const ZLVLP *lp) {
  return lp->basis != nullptr && lp->basis->cstat != nullptr && lp->basis->rstat != nullptr;
}

// Drops the words together with the fields that describe them. Encodings of zero mean that the
// record holds no basis, which is how the unpacking tells the cases apart.
void free_record(ZLVENV *env, MipNode *n) {
  zlvsys_free(alloc_of(env), &n->packed);
  n->packed_len = 0;
  n->list_count = 0;
  n->bin_enc = 0;
  n->int_enc = 0;
}

// An entry of the explicit list in stored form.
struct Stored {
  int32_t col;
  char kind;
  uint32_t value;
};

// The stored value of a change, or false when the packed list cannot carry
// it exactly (a fractional value, or one beyond the value field).
bool stored_value(const MipPackInfo *p, int32_t j, double v, uint32_t *out) {
  // NaN fails this comparison. An infinite value passes it but is turned away by the range checks
  // below.
  if (!(std::trunc(v) == v)) return false;
  double s = v;
  const int32_t g = genint_index(p, j);
  // General integers are stored as offsets from their reference lower bound: with ref_lower 5 the
  // value 9 is stored as 4. Other columns keep their plain value.
  if (g >= 0) s -= double(p->ref_lower[g]);
  if (p->value_bits >= 32) {
    // A full-width field holds a signed number, so negative values are allowed here, while the
    // narrower fields below take only 0 to value_range - 1.
    if (s < -2147483648.0 || s > 2147483647.0) return false;
    *out = uint32_t(int32_t(s));
    return true;
  }
  if (s < 0 || s > double(p->value_range - 1)) return false;
  *out = uint32_t(s);
  return true;
}

// Inverse of stored_value. The signed reading of a 32-bit field must match the way it was written,
// or negative values would come back as large positive ones.
double unstored_value(const MipPackInfo *p, int32_t j, uint32_t s) {
  const int32_t g = genint_index(p, j);
  const double base = p->value_bits >= 32 ? double(int32_t(s)) : double(s);
  return g >= 0 ? base + double(p->ref_lower[g]) : base;
}

}  // namespace

// ---- Packing record ----------------------------------------------------------

void mip_freepackinfo(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr || lp->mipdata->packinfo == nullptr) return;
  MipPackInfo *p = lp->mipdata->packinfo;
  Allocator *a = alloc_of(env);
  // The members go first and the record last, because their pointers live inside it. Arrays that
  // were not allocated are still null from the zeroed allocation, so a half-built record can be
  // passed here too.
  zlvsys_free(a, &p->bucket_start);
  zlvsys_free(a, &p->bucket_size);
  zlvsys_free(a, &p->bucket_words);
  zlvsys_free(a, &p->pos2col);
  zlvsys_free(a, &p->col2pos);
  zlvsys_free(a, &p->ref_lower);
  zlvsys_free(a, &p->width);
  zlvsys_free(a, &p->scratch_lower);
  zlvsys_free(a, &p->scratch_upper);
  zlvsys_free(a, &p->scratch_entries);
  zlvsys_free(a, &p->scratch_ints);
  mipbdchg_free(env, &p->scratch_list);
  mipnorms_free(env, &p->last_norms);
  mipnode_rowids_release(env, &p->last_rowids);
  zlvsys_free(a, &lp->mipdata->packinfo);
}

int mip_newpackinfo(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr || lp->lpdata == nullptr) return 1004;
  // An older description is dropped first, so the LP holds at most one.
  mip_freepackinfo(env, lp);
  Allocator *a = alloc_of(env);
  auto *p = static_cast<MipPackInfo *>(zlvsys_calloc(a, 1, sizeof(MipPackInfo)));
  if (p == nullptr) return 1001;
  // The record is hung on the LP before its arrays are allocated, so that mip_freepackinfo can
  // find and release it if one of them fails.
  lp->mipdata->packinfo = p;
  p->nbuckets = kMipPackBuckets;
  const int32_t n = lp->lpdata->cols;
  p->ncols = n;
  // One start more than there are buckets: the size of bucket k is start[k + 1] - start[k], also
  // for the last one.
  p->bucket_start = static_cast<int32_t *>(zlvsys_calloc(a, kMipPackBuckets + 1, 4));
  p->bucket_size = static_cast<int32_t *>(zlvsys_calloc(a, kMipPackBuckets, 4));
  p->bucket_words = static_cast<int32_t *>(zlvsys_calloc(a, kMipPackBuckets, 4));
  // At least one element is requested, so that an LP without columns does not depend on what a
  // zero-size allocation returns and a null pointer here means failure.
  p->pos2col = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 4));
  p->col2pos = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 4));
  int st = 0;
  p->scratch_list = mipbdchg_new(env, &st);
  if (p->bucket_start == nullptr || p->bucket_size == nullptr || p->bucket_words == nullptr ||
      p->pos2col == nullptr || p->col2pos == nullptr || st != 0) {
    mip_freepackinfo(env, lp);
    return 1001;
  }
  return 0;
}

int mippack_attach(ZLVENV *env, ZLVLP *lp, MipPackInfo **out) {
  *out = nullptr;
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return 1004;
  // An existing description is handed out as it is, without sorting the columns again. If building
  // one fails it is removed, so the next call starts afresh instead of finding an unfilled record.
  if (lp->mipdata->packinfo == nullptr) {
    int st = mip_newpackinfo(env, lp);
    if (st == 0) st = mippack_bucket_columns(env, lp, lp->mipdata->packinfo);
    if (st != 0) {
      mip_freepackinfo(env, lp);
      return st;
    }
  }
  *out = lp->mipdata->packinfo;
  return 0;
}

// Words needed for n fields of the given width. A field is not split across words, so a word holds
// 32 / bits of them and the remainder stays unused: with 10 bits, 3 fit, and 7 fields need 3
// words. The width must not exceed 32.
int64_t mippack_words(int64_t n, int32_t bits) {
  if (n <= 0 || bits <= 0) return 0;
  const int64_t d = 32 / bits;
  return (n - 1) / d + 1;
}

int mippack_bucket_columns(ZLVENV *env, ZLVLP *lp, MipPackInfo *p) {
  if (p == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  // The position arrays were sized for p->ncols columns, so another column count would run past
  // them.
  if (n != p->ncols) return 1004;
  const char *ctype = d->ctype;
  const double *cs = d->act_colscale;
  auto bounds = [&](int32_t j, double *lb, double *ub) {
    *lb = d->lb[j];
    *ub = d->ub[j];
    // Scaled bounds are divided back to the model's units, since integrality and width mean
    // something only there. Both bounds must be finite for this; with an infinite one both stay as
    // they are and an integer column goes to the last bucket anyway.
    if (cs != nullptr && *lb > -1e20 && *ub < 1e20) {
      *lb /= cs[j];
      *ub /= cs[j];
    }
  };
  auto classify = [&](int32_t j) {
    double lb, ub;
    bounds(j, &lb, &ub);
    return bucket_of(ctype != nullptr ? ctype[j] : 'C', lb, ub);
  };
  int32_t counts[kMipPackBuckets] = {};
  // A counting sort: count, turn the counts into starts, then place. Columns are visited in
  // ascending order, so each bucket keeps them ascending, and pos2col and col2pos are inverse to
  // each other.
  for (int32_t j = 0; j < n; ++j) ++counts[classify(j)];
  p->bucket_start[0] = 0;
  for (int k = 0; k < kMipPackBuckets; ++k) p->bucket_start[k + 1] = p->bucket_start[k] + counts[k];
  int32_t next[kMipPackBuckets];
  for (int k = 0; k < kMipPackBuckets; ++k) next[k] = p->bucket_start[k];
  for (int32_t j = 0; j < n; ++j) {
    const int k = classify(j);
    p->pos2col[next[k]] = j;
    p->col2pos[j] = next[k]++;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(n > 0 ? n : 0));
  p->genint_words = 0;
  for (int k = 0; k < kMipPackBuckets; ++k) {
    p->bucket_size[k] = p->bucket_start[k + 1] - p->bucket_start[k];
    p->bucket_words[k] = 0;
    if (is_genint_bucket(k)) {
      p->bucket_words[k] = int32_t(mippack_words(p->bucket_size[k], k));
      // Twice the words, because lower and upper offsets are stored as separate runs for each
      // bucket.
      p->genint_words += 2 * p->bucket_words[k];
    }
  }
  // Range columns still pending (the LP not synchronised since a range was
  // set) are ranged rows too: with one status bit their rows would lose
  // the statuses they can take.
  p->rowstat_bits = int64_t(d->wcols) + std::max(d->reserve_cols, 0) > d->cols ? 2 : 1;
  p->colstat_words = int32_t(mippack_words(n, 2));
  p->bitmap_words = int32_t(mippack_words(p->bucket_size[1], 1));
  Allocator *a = alloc_of(env);
  const int32_t g = p->bucket_start[kLast] - p->bucket_start[2];
  if (g > 0) {
    // These arrays cover just the general-integer buckets and are indexed by position minus
    // bucket_start[2], as genint_index gives it.
    p->ref_lower = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * 4));
    p->width = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * 4));
    p->scratch_lower = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * 4));
    p->scratch_upper = static_cast<int32_t *>(zlvsys_malloc(a, size_t(g) * 4));
    if (p->ref_lower == nullptr || p->width == nullptr || p->scratch_lower == nullptr || p->scratch_upper == nullptr)
      return 1001;
    for (int32_t w = 0; w < g; ++w) {
      double lb, ub;
      bounds(p->pos2col[p->bucket_start[2] + w], &lb, &ub);
      // The bucket limits guarantee that the truncated bounds fit in an int32. Bounds 3 to 10 give
      // a reference of 3 and a width of 7.
      p->ref_lower[w] = int32_t(std::trunc(lb));
      p->width[w] = int32_t(std::trunc(ub)) - p->ref_lower[w];
    }
  }
  const int64_t entries = 2 * int64_t(p->bucket_size[kLast]) + 3 * int64_t(p->bucket_size[1]);
  if (entries > 0) {
    if (entries > INT32_MAX) return 1001;
    p->scratch_entries = static_cast<int32_t *>(zlvsys_malloc(a, size_t(entries) * 4));
    if (p->scratch_entries == nullptr) return 1001;
  }
  // The smallest number of bits, at least one, that can tell n columns apart: 1000 columns take 10
  // bits. The range is rounded up to a power of two, so an index field can also hold numbers that
  // are not columns.
  int32_t e = 1;
  while ((int64_t(1) << e) < int64_t(n)) ++e;
  p->index_bits = e;
  p->index_range = int64_t(1) << e;
  int highest = -1;
  for (int k = 2; k < kLast; ++k)
    if (p->bucket_size[k] > 0) highest = k;
  // One field width serves the values of all list entries, so the widest bucket in use decides it.
  // A single column in the last bucket makes every listed value 32 bits wide; with binaries alone,
  // 1 bit is enough.
  if (p->bucket_size[kLast] > 0) {
    p->value_bits = 32;
    p->value_range = 2100000000;
  } else if (highest > 0) {
    p->value_bits = highest;
    p->value_range = int64_t(1) << highest;
  } else {
    p->value_bits = 1;
    p->value_range = 2;
  }
  return 0;
}

// Writes n fields of equal width, the first in the highest used bits of its word. With 8 bits the
// values 1, 2, 3 give 0x01020300. Values are masked, so anything wider than the field loses its
// upper bits. With perm, field i takes values[perm[i]].
void mippack_packbits(int64_t n, const int32_t *values, const int32_t *perm, uint32_t *out, int32_t bits,
                      uint32_t mask, DetClock *clock) {
  if (n <= 0 || bits <= 0) return;
  const int64_t d = 32 / bits;
  const int64_t words = mippack_words(n, bits);
  for (int64_t w = 0; w < words; ++w) {
    // The word is built in 64 bits because a width of 32 shifts by 32, which is undefined on a
    // 32-bit type.
    uint64_t word = 0;
    for (int64_t s = 0; s < d; ++s) {
      const int64_t i = w * d + s;
      // The shift happens for empty slots past n too, so that a partly filled last word has its
      // fields in the same places as a full one.
      word <<= bits;
      if (i < n) word |= uint64_t(uint32_t(perm != nullptr ? values[perm[i]] : values[i]) & mask);
    }
    out[w] = uint32_t(word);
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(n) + uint64_t(words));
}

// Inverse of mippack_packbits for the same n, width, mask and permutation; a different width would
// misplace the fields.
void mippack_unpackbits(int64_t n, int32_t *values, const int32_t *perm, const uint32_t *in, int32_t bits,
                        uint32_t mask, DetClock *clock) {
  if (n <= 0 || bits <= 0) return;
  const int64_t d = 32 / bits;
  const int64_t words = mippack_words(n, bits);
  for (int64_t w = 0; w < words; ++w) {
    uint64_t word = in[w];
    // The last field sits in the lowest bits, so the slots are read from the back. Padding slots
    // past n are shifted away but not stored, as they have no element in values.
    for (int64_t s = d - 1; s >= 0; --s) {
      const int64_t i = w * d + s;
      const uint32_t v = uint32_t(word) & mask;
      word >>= bits;
      if (i >= n) continue;
      if (perm != nullptr) values[perm[i]] = int32_t(v);
      else values[i] = int32_t(v);
    }
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(n) + uint64_t(words));
}

// Replaces the node's record by a zeroed one with room for the fixed sections plus the three runs
// of an n-entry list. A total of zero is a success that leaves packed null, so callers test the
// pointer before writing.
int mippack_allocrecord(ZLVENV *env, MipNode *node, const MipPackInfo *p, int64_t fixed, int64_t n) {
  const int64_t total =
      fixed + mippack_words(n, 2) + mippack_words(n, p->value_bits) + mippack_words(n, p->index_bits);
  zlvsys_free(alloc_of(env), &node->packed);
  node->packed_len = 0;
  if (total == 0) return 0;
  if (total > INT32_MAX) return 9012;
  node->packed = static_cast<int32_t *>(zlvsys_calloc(alloc_of(env), size_t(total), 4));
  if (node->packed == nullptr) return 9012;
  node->packed_len = int32_t(total);
  return 0;
}

namespace {

// Writes the explicit list at out: senses, indices, values.
void mippack_packlist(const MipPackInfo *p, const Stored *e, int64_t n, uint32_t *out, int32_t *scratch,
                      DetClock *clock) {
  // Scratch must hold n integers; it is refilled for each of the three runs. Any kind other than L
  // and U is written as 2 and comes back as B.
  for (int64_t k = 0; k < n; ++k) scratch[k] = e[k].kind == 'L' ? 0 : e[k].kind == 'U' ? 1 : 2;
  mippack_packbits(n, scratch, nullptr, out, 2, 3u, clock);
  out += mippack_words(n, 2);
  for (int64_t k = 0; k < n; ++k) scratch[k] = e[k].col;
  mippack_packbits(n, scratch, nullptr, out, p->index_bits, index_mask(p), clock);
  out += mippack_words(n, p->index_bits);
  for (int64_t k = 0; k < n; ++k) scratch[k] = int32_t(e[k].value);
  mippack_packbits(n, scratch, nullptr, out, p->value_bits, value_mask(p), clock);
}

// Appends the explicit list at in to the list; 0 or 9012.
int mippack_unpacklist(ZLVENV *env, const MipPackInfo *p, const uint32_t *in, int64_t n, BoundChangeList *l,
                int32_t *scratch, DetClock *clock) {
  if (n <= 0) return 0;
  // Scratch must hold 2 * n integers here, because the column indices have to stay available while
  // the values are decoded.
  int32_t *kinds = scratch, *cols = scratch + n;
  mippack_unpackbits(n, kinds, nullptr, in, 2, 3u, clock);
  in += mippack_words(n, 2);
  mippack_unpackbits(n, cols, nullptr, in, p->index_bits, index_mask(p), clock);
  in += mippack_words(n, p->index_bits);
  if (reserve_list(env, l, int64_t(l->count) + n) != 0) return 9012;
  // Taken after the reservation, which may move the arrays. The kinds are written beyond count and
  // become part of the list as the loop below raises it.
  char *kc = l->kinds + l->count;
  for (int64_t k = 0; k < n; ++k) kc[k] = kinds[k] == 0 ? 'L' : kinds[k] == 1 ? 'U' : 'B';
  int32_t *vals = kinds;  // the kinds are already copied out
  mippack_unpackbits(n, vals, nullptr, in, p->value_bits, value_mask(p), clock);
  for (int64_t k = 0; k < n; ++k) {
    const int32_t j = cols[k];
    // The index field reaches up to the next power of two: with 5 columns it has 3 bits and could
    // hold 5 to 7. Entries before a rejected one stay in the list.
    if (j < 0 || j >= p->ncols) return 9012;
    l->indices[l->count] = j;
    l->values[l->count] = unstored_value(p, j, uint32_t(vals[k]));
    ++l->count;
  }
  return 0;
}

// Adds one change, growing the list by 20 places when it is full. If enough room was reserved
// beforehand it cannot fail, which mippack_unpacknode relies on.
int append(ZLVENV *env, BoundChangeList *l, int32_t j, char kind, double v) {
  if ((l->count >= l->capacity || l->indices == nullptr) && reserve_list(env, l, int64_t(l->count) + 20) != 0)
    return 9012;
  l->indices[l->count] = j;
  l->kinds[l->count] = kind;
  l->values[l->count] = v;
  ++l->count;
  return 0;
}

}  // namespace

// Adds the node's own branching as a bound: an up branch raises the lower bound, a down branch
// cuts the upper one. A node without a branching kind, a negative column or a null ctype adds
// nothing.
int mippack_addbranch(ZLVENV *env, BoundChangeList *l, const MipNode *node, const char *ctype) {
  // Setting this bit turns an upper-case letter into lower case, so both cases are accepted.
  const char kind = char(node->kind | 0x20);
  if (kind != 'u' && kind != 'd') return 0;
  const int32_t j = node->branch_var;
  if (j < 0 || ctype == nullptr) return 0;
  const char t = ctype[j];
  const double v = node->branch_value;
  double b;
  const char sense = kind == 'u' ? 'L' : 'U';
  // Branching on an integer at 2.4 gives a lower bound of 3 or an upper bound of 2. The 1e-10
  // makes a value just below 3, such as 2.99999999999, count as 3, giving 4 up and 3 down.
  if (t == 'B') b = kind == 'u' ? 1.0 : 0.0;
  else if (t == 'C') b = v;
  else b = kind == 'u' ? std::floor(v + 1e-10) + 1.0 : std::floor(v + 1e-10);
  // A change of the same column and sense is tightened in place, so the branching adds no second
  // entry for it. Entries of kind B do not match, and the branching is then appended behind them.
  for (int32_t k = 0; k < l->count; ++k) {
    if (l->indices[k] != j || l->kinds[k] != sense) continue;
    if (t == 'B') l->values[k] = b;
    else if (sense == 'L') l->values[k] = std::fmax(l->values[k], b);
    else l->values[k] = std::fmin(l->values[k], b);
    return 0;
  }
  return append(env, l, j, sense, b);
}

int mippack_unpackcontinuous(ZLVENV *env, MipNode *node, BoundChangeList *out) {
  MipNodeData *d = node->data;
  if (d == nullptr || d->bounds == nullptr) return 0;
  // Moves the changes kept as doubles over to the list. The node gives up its copy only after all
  // were appended; on failure it still has them.
  for (int32_t k = 0; k < d->bounds->count; ++k)
    if (append(env, out, d->bounds->indices[k], d->bounds->kinds[k], d->bounds->values[k]) != 0) return 9012;
  mipbdchg_free(env, &d->bounds);
  return 0;
}

// Sets the bit on each listed row and returns how many rows gained it. Duplicates and rows outside
// 0 to m - 1 are passed over, and other bits in mark are kept, so several lists can share the
// array.
int32_t mippack_marklocal(const LocalCutList *c, const LocalImplicationList *l, int32_t m, uint8_t bit,
                          uint8_t *mark) {
  int32_t gained = 0;
  auto set = [&](int32_t r) {
    if (r < 0 || r >= m || (mark[r] & bit) != 0) return;
    mark[r] |= bit;
    ++gained;
  };
  for (int32_t k = 0; c != nullptr && c->rows != nullptr && k < c->cuts.count; ++k) set(c->rows[k]);
  for (int32_t k = 0; l != nullptr && l->rows != nullptr && k < l->count; ++k) set(l->rows[k]);
  return gained;
}

namespace {

int rowids_unguarded(ZLVENV *env, ZLVLP *lp, MipData *mip, const MipPackLists *lists, MipRowIds **out) {
  MipSearchState *s = mip != nullptr ? mip->search : nullptr;
  CutPool *pool = s != nullptr ? s->cutpool1 : nullptr;
  const MipWorkerContext *w = mip != nullptr ? mip->worker : nullptr;
  // Without a valid row log for this very LP there is nothing to record. That is no error: the
  // node simply has no row ids.
  if (pool == nullptr || pool->rowlog == nullptr || !pool->rowlog_valid || pool->rowlog_lp != lp || w == nullptr ||
      lp == nullptr || lp->lpdata == nullptr || mip->packinfo == nullptr)
    return 0;
  const int32_t m = lp->lpdata->rows;
  // Bit 1: a local row of the worker's LP (the log leaves them out); bit 2:
  // a local row of the node (its loading places them by their lists).
  std::vector<uint8_t> mark(size_t(m > 0 ? m : 1), 0);
  mippack_marklocal(static_cast<const LocalCutList *>(w->localcuts91),
                    static_cast<const LocalImplicationList *>(w->localimpl92), m, 1, mark.data());
  if (lists != nullptr) mippack_marklocal(lists->cuts, lists->implications, m, 2, mark.data());
  const CutIndexList *log = pool->rowlog;
  const int32_t base = pool->rowlog_base;
  std::vector<int32_t> ids;
  // k counts the rows the log accounts for, the first base of them being older than the log. With
  // base 3 and log positions 7 and 9, five unmarked rows give a prefix of 3 and the ids 7 and 9.
  int32_t k = 0, prefix = 0;
  bool in_prefix = true, ok = true;
  for (int32_t r = 0; r < m && ok; ++r) {
    const uint8_t v = mark[size_t(r)];
    const bool logged = (v & 1) == 0;
    if (logged) ++k;
    // The rows every LP of the team holds must be the node's shared rows,
    // none of them local to either side.
    if ((v & 2) != 0) {
      if (logged && k <= base) ok = false;
      continue;
    }
    if (in_prefix && logged && k <= base) {
      ++prefix;
      continue;
    }
    if (!logged && k < base) ok = false;
    in_prefix = false;
    // An id of -1 marks a row for which the log gives no position, such as a row local to the
    // worker.
    ids.push_back(logged && k > base && k - base - 1 < log->count ? log->positions[k - base - 1] : -1);
  }
  detmt_charge(env, 2 * uint64_t(m > 0 ? m : 0));
  // The LP holds other rows than the log names: a row operation the log
  // does not see; the log is not used again.
  if (k != base + log->count) mipcpool_rowlog_stop(pool);
  if (!ok || k != base + log->count) return 0;
  MipPackInfo *p = mip->packinfo;
  const int32_t n = int32_t(ids.size());
  MipRowIds *last = p->last_rowids;
  // Siblings often have the same rows, so a record equal to the last one is shared instead of
  // copied. Owner and run must match as well, because equal positions from another pool or run
  // could mean other cuts.
  if (last != nullptr && last->owner == pool && last->run == pool->rowlog_run && last->prefix == prefix &&
      last->count == n && (n == 0 || std::memcmp(last->ids, ids.data(), sizeof(int32_t) * size_t(n)) == 0)) {
    *out = mipnode_rowids_share(last);
    return 0;
  }
  MipRowIds *r = nullptr;
  const int st = mipnode_rowids_new(env, n, &r);
  if (st != 0) return st;
  r->prefix = prefix;
  r->owner = pool;
  r->run = pool->rowlog_run;
  if (n > 0) std::memcpy(r->ids, ids.data(), sizeof(int32_t) * size_t(n));
  // The new record is kept both here, for the next node to compare with, and by the caller.
  mipnode_rowids_release(env, &p->last_rowids);
  p->last_rowids = mipnode_rowids_share(r);
  *out = r;
  return 0;
}

}  // namespace

// The row lists' work arrays throw when memory runs out: the node then
// keeps no row ids and the packing ends with 1001, so that the node stays
// its caller's to keep or free (it is in no store yet).
int mippack_rowids(ZLVENV *env, ZLVLP *lp, MipData *mip, const MipPackLists *lists, MipRowIds **out) {
  // The old reference goes first, because rowids_unguarded returns 0 without writing to out when
  // it has nothing to record.
  mipnode_rowids_release(env, out);
  try {
    return rowids_unguarded(env, lp, mip, lists, out);
  } catch (const std::bad_alloc &) {
    mipnode_rowids_release(env, out);
    return 1001;
  }
}

// Stores the changes in lists->bounds and the LP's basis in the node. The call changes its inputs:
// the bound list is reordered with continuous columns last, and the LP's own cstat is altered for
// fixed binaries. The state becomes T only when everything succeeded.
int mippack_packnode(ZLVENV *env, ZLVLP *lp, MipData *mip, const char *ctype, MipNode *node,
                     MipPackLists *lists, int force_norms) {
  if (lp == nullptr || lp->lpdata == nullptr || mip == nullptr || mip->packinfo == nullptr || node == nullptr ||
      lists == nullptr || lists->bounds == nullptr || ctype == nullptr)
    return 1003;
  MipPackInfo *p = mip->packinfo;
  // The buckets must describe this LP's columns.
  if (p->ncols != lp->lpdata->cols) return 9012;
  DetClock *clock = clock_of(env);
  int st = 0;
  if (lp->lpdata->cache != nullptr) {
    st = cache_sync_lp(env, lp);
    if (st != 0) return st;
  }
  // The former record is gone from here on, also when a later step fails.
  free_record(env, node);
  if (node->data == nullptr) {
    st = mipnode_lpdata_new(env, &node->data);
    if (st != 0) return st;
  }
  MipNodeData *nd = node->data;
  // Siblings packed from one basis share one copy of its norms.
  st = mipnorms_save_shared(env, lp, force_norms, &nd->norms, &p->last_norms);
  if (st != 0) return st;
  // Read after the cache was synchronised, so that the count agrees with the row statuses packed
  // below. The unpacking needs this number to find the sections behind them.
  const int32_t rows = lp->lpdata->rows;
  node->packed_rows = rows;
  BoundChangeList *l = lists->bounds;
  const int32_t total = l->count;
  // Indices are checked before any of them is used to look up ctype or the position arrays.
  for (int32_t k = 0; k < total; ++k)
    if (l->indices[k] < 0 || l->indices[k] >= p->ncols) return 1200;
  st = grow_ints(env, p, 2 * int64_t(total) + 8);
  if (st != 0) return st;
  // Continuous changes to the back.
  int32_t m = total;
  if (p->bucket_size[0] > 0 && total > 0) {
    // Two indices move towards each other and swap misplaced pairs, which does not keep the order.
    // At the end i is the first continuous change, so entries 0 to m - 1 are those the record may
    // carry.
    int32_t i = 0, j = total - 1;
    while (true) {
      while (i <= j && ctype[l->indices[i]] != 'C') ++i;
      while (j >= i && ctype[l->indices[j]] == 'C') --j;
      if (i >= j) break;
      std::swap(l->indices[i], l->indices[j]);
      std::swap(l->kinds[i], l->kinds[j]);
      std::swap(l->values[i], l->values[j]);
    }
    m = i;
  }
  // Changes the record cannot carry exactly travel as doubles with the
  // continuous ones.
  BoundChangeList *doubles = p->scratch_list;
  mipbdchg_clear(doubles);
  for (int32_t k = m; k < total; ++k)
    if (append(env, doubles, l->indices[k], l->kinds[k], l->values[k]) != 0) return 9012;
  Allocator *a = alloc_of(env);
  // m places are enough, since each change reaches to_list at most once on any of the paths below.
  auto *entries = static_cast<Stored *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(Stored)));
  if (entries == nullptr) return 1001;
  int64_t ne = 0;
  // Takes the exact form if stored_value allows it; otherwise the change joins the doubles and
  // loses nothing.
  auto to_list = [&](int32_t k) {
    uint32_t v = 0;
    if (stored_value(p, l->indices[k], l->values[k], &v)) {
      entries[ne++] = Stored{l->indices[k], l->kinds[k], v};
      return 0;
    }
    return append(env, doubles, l->indices[k], l->kinds[k], l->values[k]);
  };
  int32_t *cstat = has_basis(lp) ? lp->basis->cstat : nullptr;
  const int32_t ncols = p->ncols;
  int64_t fixed = 0;
  if (cstat == nullptr) {
    for (int32_t k = 0; k < m && st == 0; ++k) st = to_list(k);
    node->bin_enc = 0;
    node->int_enc = 0;
  } else {
    int64_t y = 0, s = 0;
    for (int32_t k = 0; k < m; ++k) {
      const int32_t b = bucket_of_col(p, l->indices[k]);
      if (b == 1) ++y;
      else if (is_genint_bucket(b)) ++s;
    }
    // The dense form wins ties. With 1000 columns, all binary, the bitmap takes 32 words; 30
    // changes as a list take 1 + 10 + 2 = 13 words and stay a list, while 90 take 3 + 30 + 6 = 39
    // and use the bitmap. Without binaries both sides are 0, so an empty bitmap is chosen.
    const bool bitmap =
        !(mippack_words(y, p->value_bits) + mippack_words(y, p->index_bits) + mippack_words(y, 2) < p->bitmap_words);
    const bool offsets =
        !(mippack_words(s, p->value_bits) + mippack_words(s, p->index_bits) + mippack_words(s, 2) < p->genint_words);
    // Offsets are written only when general-integer buckets exist; without
    // them every integer change goes to the list.
    const bool dense = offsets && p->genint_words > 0;
    // With a basis both encodings are nonzero, even if nothing follows in the dense sections; zero
    // is kept for records without a basis.
    node->bin_enc = bitmap ? 1 : 2;
    node->int_enc = offsets ? 1 : 2;
    const int32_t g = p->bucket_start[kLast] - p->bucket_start[2];
    // Bitmap bits, in bucket order of the binaries.
    uint32_t *bits = nullptr;
    if (bitmap && p->bitmap_words > 0) {
      bits = static_cast<uint32_t *>(zlvsys_calloc(a, size_t(p->bitmap_words), 4));
      if (bits == nullptr) st = 1001;
    }
    if (dense) {
      // Offsets 0 and width stand for unchanged bounds, and the unpacking emits only what differs
      // from them. With reference 3 and width 7, a lower bound of 5 is stored as 2 and an upper
      // bound of 8 as 5.
      for (int32_t w = 0; w < g; ++w) {
        p->scratch_lower[w] = 0;
        p->scratch_upper[w] = p->width[w];
      }
    }
    // Entries the dense forms take not, in the order of the table.
    for (int32_t k = 0; k < m && st == 0; ++k) {
      const int32_t j = l->indices[k];
      if (bucket_of_col(p, j) != 1 || !bitmap) continue;
      const double v = l->values[k];
      const char kind = l->kinds[k];
      // Only fixings are carried by the status: a redundant bound (lower 0,
      // upper 1) would otherwise come back as a fixing.
      const bool fix1 = (kind == 'L' || kind == 'B') && std::trunc(v) == 1.0;
      const bool fix0 = (kind == 'U' || kind == 'B') && std::trunc(v) == 0.0;
      // A basic column (status 1) cannot show through its status at which value it is fixed, so
      // its change is listed explicitly.
      if (cstat[j] == 1 || !(fix1 || fix0)) {
        st = to_list(k);
        continue;
      }
      // The bitmap says only that the binary is fixed; its column status says where: 2 for one, 0
      // for zero. The status must therefore be set before cstat is packed.
      cstat[j] = fix1 ? 2 : 0;
      const int32_t q = p->col2pos[j] - p->bucket_start[1];
      // Bits are counted from the low end, unlike the fields of mippack_packbits: position 37 is
      // bit 5 of word 1.
      bits[q >> 5] |= 1u << (q & 31);
    }
    if (!bitmap && !offsets) {
      for (int32_t k = 0; k < m && st == 0; ++k) st = to_list(k);
    } else {
      // Integer changes the offsets do not take: last-bucket ones, or all
      // of them without general-integer buckets.
      for (int32_t k = 0; k < m && st == 0 && offsets; ++k) {
        const int32_t j = l->indices[k];
        const int32_t b = bucket_of_col(p, j);
        if (b < 2) continue;
        const int32_t gi = dense ? genint_index(p, j) : -1;
        if (gi < 0) {
          st = to_list(k);
          continue;
        }
        const double v = l->values[k];
        const double off = std::trunc(v) - double(p->ref_lower[gi]);
        // Largest offset the bucket's fields can hold, 7 for bucket 3. Anything negative, larger
        // or fractional goes through the list instead of being cut by the mask.
        const double lim = std::ldexp(1.0, b) - 1.0;
        if (!(std::trunc(v) == v) || off < 0 || off > lim) {
          st = to_list(k);
          continue;
        }
        if (l->kinds[k] == 'L' || l->kinds[k] == 'B') p->scratch_lower[gi] = int32_t(off);
        if (l->kinds[k] == 'U' || l->kinds[k] == 'B') p->scratch_upper[gi] = int32_t(off);
      }
      if (!bitmap)
        for (int32_t k = 0; k < m && st == 0; ++k)
          if (bucket_of_col(p, l->indices[k]) == 1) st = to_list(k);
      if (!offsets)
        for (int32_t k = 0; k < m && st == 0; ++k)
          if (bucket_of_col(p, l->indices[k]) >= 2) st = to_list(k);
    }
    const int64_t rsw = mippack_words(rows, p->rowstat_bits);
    // The sections follow in this order: column statuses, bitmap, row statuses, integer offsets,
    // list. The unpacking computes the same sum to find and check them.
    fixed = p->colstat_words + rsw + (bitmap ? p->bitmap_words : 0) + (dense ? p->genint_words : 0);
    if (st == 0) st = mippack_allocrecord(env, node, p, fixed, ne);
    if (st == 0 && node->packed != nullptr) {
      auto *out = reinterpret_cast<uint32_t *>(node->packed);
      // Column statuses are written in bucket order through pos2col, not in column order, so
      // reading them needs the same buckets.
      mippack_packbits(ncols, cstat, p->pos2col, out, 2, 3u, clock);
      out += p->colstat_words;
      if (bitmap && bits != nullptr) {
        std::memcpy(out, bits, size_t(p->bitmap_words) * 4);
        out += p->bitmap_words;
      }
      mippack_packbits(rows, lp->basis->rstat, nullptr, out, p->rowstat_bits, p->rowstat_bits == 1 ? 1u : 3u, clock);
      out += rsw;
      if (dense) {
        int32_t w = 0;
        // Each bucket has its lower run, then its upper run, with k bits per offset. w follows the
        // bucket sizes, because the scratch arrays hold the buckets one after another.
        for (int k = 2; k < kLast; ++k) {
          const int32_t size = p->bucket_size[k];
          if (size == 0) continue;
          mippack_packbits(size, p->scratch_lower + w, nullptr, out, k, uint32_t((1u << k) - 1), clock);
          out += p->bucket_words[k];
          mippack_packbits(size, p->scratch_upper + w, nullptr, out, k, uint32_t((1u << k) - 1), clock);
          out += p->bucket_words[k];
          w += size;
        }
      }
      if (ne > 0) {
        st = grow_ints(env, p, ne);
        if (st == 0) mippack_packlist(p, entries, ne, out, p->scratch_ints, clock);
      }
    }
    // Reached after a failure as well, so the bitmap is released on both paths.
    zlvsys_free(a, &bits);
  }
  // Without a basis the record is just the list; without listed changes it is empty and packed
  // stays null.
  if (st == 0 && cstat == nullptr) {
    st = mippack_allocrecord(env, node, p, 0, ne);
    if (st == 0 && ne > 0) {
      st = grow_ints(env, p, ne);
      if (st == 0)
        mippack_packlist(p, entries, ne, reinterpret_cast<uint32_t *>(node->packed), p->scratch_ints, clock);
    }
  }
  zlvsys_free(a, &entries);
  if (st != 0) return st;
  node->list_count = int32_t(ne);
  // Node data.
  if (lists->cuts != nullptr && miplclst_count(lists->cuts) > 0) {
    if (nd->cuts == nullptr) st = miplclst_new(env, miplclst_count(lists->cuts), lists->cuts->cuts.cutlist, &nd->cuts);
    if (st == 0) st = miplclst_copy(env, nd->cuts, lists->cuts);
  } else {
    miplclst_free(env, &nd->cuts);
  }
  if (st == 0) {
    if (lists->bounds2 != nullptr && mipbdchg_count(lists->bounds2) > 0) {
      if (nd->bounds2 == nullptr) nd->bounds2 = mipbdchg_new(env, &st);
      if (st == 0) st = mipbdchg_copy(env, nd->bounds2, lists->bounds2);
    } else {
      mipbdchg_free(env, &nd->bounds2);
    }
  }
  if (st == 0) {
    if (mipbdchg_count(doubles) > 0) {
      if (nd->bounds == nullptr) nd->bounds = mipbdchg_new(env, &st);
      if (st == 0) st = mipbdchg_copy(env, nd->bounds, doubles);
    } else {
      mipbdchg_free(env, &nd->bounds);
    }
  }
  if (st == 0) {
    if (lists->implications != nullptr && miplimp_count(lists->implications) > 0) {
      if (nd->implications == nullptr) st = miplimp_new(env, &nd->implications);
      if (st == 0) st = miplimp_copy(env, nd->implications, lists->implications);
    } else {
      miplimp_free(env, &nd->implications);
    }
  }
  // Which cut each row holds, for a load by another worker of the team.
  if (st == 0 && node->packed != nullptr && cstat != nullptr) st = mippack_rowids(env, lp, mip, lists, &nd->rowids);
  else if (st == 0) mipnode_rowids_release(env, &nd->rowids);
  if (st != 0) return st;
  // This may free the data nd points to, so nd must not be used after it.
  if (mipnode_lpdata_isempty(nd)) mipnode_lpdata_free(env, &node->data);
  node->state = 'T';
  return 0;
}

// Rebuilds the LP's basis from the node and appends its bound changes to lists->bounds. With
// basis_only it stops after the basis and leaves the record and the state alone, so the node can
// still be unpacked in full later.
int mippack_unpacknode(ZLVENV *env, ZLVLP *lp, MipData *mip, const char *ctype, MipNode *node,
                       MipPackLists *lists, int basis_only) {
  if (node == nullptr) return 0;
  // Only state T marks a completed packing; what another node holds is discarded and nothing is
  // added to the lists.
  if (node->state != 'T') {
    free_record(env, node);
    return 0;
  }
  if (basis_only && node->packed == nullptr) return 0;
  if (lp == nullptr || lp->lpdata == nullptr || mip == nullptr || mip->packinfo == nullptr || lists == nullptr ||
      lists->bounds == nullptr)
    return 1003;
  MipPackInfo *p = mip->packinfo;
  if (p->ncols != lp->lpdata->cols) return 9012;
  // The branching column may come from a node file.
  const char branch_kind = char(node->kind | 0x20);
  if ((branch_kind == 'u' || branch_kind == 'd') && node->branch_var >= p->ncols) return 9012;
  DetClock *clock = clock_of(env);
  // Rows added since packing must be in the LP before their statuses are set.
  if (lp->lpdata->cache != nullptr) {
    const int sst = cache_sync_lp(env, lp);
    if (sst != 0) return sst;
  }
  const int64_t cont = node->data != nullptr ? mipbdchg_count(node->data->bounds) : 0;
  int st = grow_ints(env, p, 2 * (int64_t(node->list_count) + cont) + 8);
  if (st != 0) return st;
  const int32_t g = p->bucket_start[kLast] - p->bucket_start[2];
  const bool basis = node->bin_enc != 0 || node->int_enc != 0;
  const auto *in = reinterpret_cast<const uint32_t *>(node->packed);
  const int32_t stored_rows = node->packed_rows;
  const int64_t rsw = mippack_words(stored_rows, p->rowstat_bits);
  const int64_t fixed = basis ? p->colstat_words + rsw + (node->bin_enc == 1 ? p->bitmap_words : 0) +
                                    (node->int_enc == 1 ? p->genint_words : 0)
                              : 0;
  const int64_t n = node->list_count;
  const int64_t need =
      fixed + mippack_words(n, 2) + mippack_words(n, p->value_bits) + mippack_words(n, p->index_bits);
  // The length the sections need is worked out again from the node's counts and the buckets and
  // compared with the stored length before any word is read, so a record that does not match is
  // refused instead of read past its end.
  if (need > node->packed_len || (need > 0 && in == nullptr) || stored_rows < 0) return 9012;
  BoundChangeList *l = lists->bounds;
  const int32_t rows = lp->lpdata->rows;
  const uint32_t *bitmap = nullptr;
  if (basis) {
    if (!has_basis(lp)) {
      st = load_alloc_basis(env, lp);
      if (st != 0) return st;
      Allocator *a = alloc_of(env);
      // The arrays must hold the larger of the LP's row capacity and the stored rows, since the
      // statuses may be unpacked straight into them.
      const int32_t rcap = std::max(lp->lpdata->rowcap, stored_rows);
      lp->basis->cstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(lp->lpdata->colcap, 1)), 4));
      lp->basis->rstat = static_cast<int32_t *>(zlvsys_calloc(a, size_t(std::max(rcap, 1)), 4));
      if (lp->basis->cstat == nullptr || lp->basis->rstat == nullptr) {
        load_free_basis(env, lp);
        return 1001;
      }
    } else if (rows < stored_rows && lp->lpdata->rowcap < stored_rows) {
      st = load_grow_basis_arrays(env, lp->basis, lp->lpdata->cols, rows, lp->lpdata->cols, stored_rows);
      if (st != 0) return st;
    }
    BasisRecord *b = lp->basis;
    mippack_unpackbits(p->ncols, b->cstat, p->pos2col, in, 2, 3u, clock);
    in += p->colstat_words;
    if (node->bin_enc == 1) {
      bitmap = in;
      in += p->bitmap_words;
    }
    const int32_t keep = std::min(rows, stored_rows);
    // Rows beyond the LP's present rows are read into scratch and dropped.
    if (keep == stored_rows) {
      mippack_unpackbits(stored_rows, b->rstat, nullptr, in, p->rowstat_bits, p->rowstat_bits == 1 ? 1u : 3u, clock);
    } else {
      st = grow_ints(env, p, stored_rows);
      if (st != 0) return st;
      mippack_unpackbits(stored_rows, p->scratch_ints, nullptr, in, p->rowstat_bits, p->rowstat_bits == 1 ? 1u : 3u,
                         clock);
      std::memcpy(b->rstat, p->scratch_ints, size_t(keep) * 4);
    }
    // Rows added since packing have no stored status and become basic, which keeps one basic
    // variable per row.
    for (int32_t r = stored_rows; r < rows; ++r) b->rstat[r] = 1;
    in += rsw;
    // Values and pricing norms the record held belong to the LP's former
    // basis; only the node's own norms come back below.
    load_basis_drop_derived(alloc_of(env), b);
    freezer_invalidate(env, lp, 43);
    // The node's norms come back also when rows were added since packing
    // (the restore itself passes over a record for more rows).
    if (node->data != nullptr) {
      st = mipnorms_restore(env, lp, node->data->norms);
      if (st != 0) return st;
    }
    if (basis_only) return 0;
    if (node->int_enc == 1 && g > 0) {
      int32_t w = 0;
      for (int k = 2; k < kLast; ++k) {
        const int32_t size = p->bucket_size[k];
        if (size == 0) continue;
        mippack_unpackbits(size, p->scratch_lower + w, nullptr, in, k, uint32_t((1u << k) - 1), clock);
        in += p->bucket_words[k];
        mippack_unpackbits(size, p->scratch_upper + w, nullptr, in, k, uint32_t((1u << k) - 1), clock);
        in += p->bucket_words[k];
        w += size;
      }
    }
  } else {
    // The node was packed without a basis, so the LP's present one is dropped and not mistaken for
    // the node's. A call for the basis alone leaves it as it is.
    if (basis_only) return 0;
    freezer_invalidate(env, lp, 43);
    load_free_basis(env, lp);
  }
  int64_t bitcount = 0;
  if (bitmap != nullptr)
    for (int32_t w = 0; w < p->bitmap_words; ++w) bitcount += __builtin_popcount(bitmap[w]);
  // An upper bound on what is appended below: listed and double changes, one per bitmap bit, two
  // per general integer and some spare places. Reserving it now is why the results of the append
  // calls that follow can be ignored.
  const int64_t room = int64_t(l->count) + n + cont + bitcount + 2 * int64_t(g) + 20;
  if (reserve_list(env, l, room) != 0) return 9012;
  if (bitmap != nullptr) {
    const int32_t nb = p->bucket_size[1];
    for (int32_t q = 0; q < nb; ++q) {
      if ((bitmap[q >> 5] >> (q & 31) & 1u) == 0) continue;
      const int32_t j = p->pos2col[p->bucket_start[1] + q];
      // The column statuses have just been restored, so status 2 means fixed at one. One bound is
      // enough for a binary, whose other bound already has that value.
      if (lp->basis->cstat[j] == 2) append(env, l, j, 'L', 1.0);
      else append(env, l, j, 'U', 0.0);
    }
  }
  if (basis && node->int_enc == 1) {
    for (int32_t w = 0; w < g; ++w) {
      const int32_t j = p->pos2col[p->bucket_start[2] + w];
      if (p->scratch_lower[w] > 0) append(env, l, j, 'L', double(p->ref_lower[w]) + p->scratch_lower[w]);
      if (p->scratch_upper[w] < p->width[w]) append(env, l, j, 'U', double(p->ref_lower[w]) + p->scratch_upper[w]);
    }
  }
  // The integer scratch array must hold the 2 * n integers mippack_unpacklist works with, and is
  // passed on only after it may have moved.
  st = grow_ints(env, p, 2 * n + 8);
  if (st == 0) st = mippack_unpacklist(env, p, in, n, l, p->scratch_ints, clock);
  if (st == 0) st = mippack_unpackcontinuous(env, node, l);
  // The branching comes last, so that it can tighten a change already restored for its column
  // instead of standing beside it.
  if (st == 0) st = mippack_addbranch(env, l, node, ctype);
  if (st != 0) return st;
  // The state changes and the record goes only after every step succeeded; the node data stays if
  // it still holds other lists.
  node->state = 'F';
  free_record(env, node);
  if (node->data != nullptr && mipnode_lpdata_isempty(node->data)) mipnode_lpdata_free(env, &node->data);
  return 0;
}
