// Sparse vectors and dense indexed vectors. Operations on a dense indexed
// vector choose between a pass over the whole dimension and a pass over the
// nonzero list by a per-operation density rule; both give the same values
// and differ only in the work charged.
#include "zelvo/runtime/sparse.h"

#include <cmath>
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 becomes 35, then 32,
// while 32 stays 32. Blocks holding both arrays use it to place the values at a 16-byte multiple
// from the block start.
int64_t round16(int64_t x) { return (x + 15) & ~int64_t{15}; }

// The alloc and free functions both pick their allocator here, so a vector has to be freed with an
// env that leads to the same allocator it was allocated from.
Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

// Clamps negative counts to 0 before the unsigned conversion; an nnz of -1 would otherwise turn
// into an enormous charge or byte count.
uint64_t u(int64_t x) { return x > 0 ? static_cast<uint64_t>(x) : 0; }

// Dense pass rules: "ge" for sums of squares and scaled additions, "gt" for
// additions, copies, scaling and dot products.
inline bool dense_ge(const DenseIndexedVec *v) { return v->nnz < 0 || v->nnz / 2 >= v->dim / 3; }
// Both divisions truncate. With dim 30 the right side is 10, so nnz 20 (half is 10) still takes
// the list pass here but the dense pass under dense_ge; from nnz 22 both go dense. A negative nnz
// means there is no usable list, which forces the dense pass.
inline bool dense_gt(const DenseIndexedVec *v) { return v->nnz < 0 || v->nnz / 2 > v->dim / 3; }

// Tests the bits with the sign masked off, so +0.0 and -0.0 both count as zero, while NaN and the
// smallest denormals do not.
inline bool is_zero(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return (b & 0x7fffffffffffffffULL) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// DenseIndexedVec

int64_t sparse_dvec_bytes(int32_t n) { return round16(4 * int64_t{n}) + round16(8 * int64_t{n}); }

// Lays both arrays into one caller-supplied block of sparse_dvec_bytes(dim) bytes. For dim 5 the
// indices take 20 bytes, the values start at offset 32 and the total is 80. The block's contents
// are not cleared, so nnz starts at -1 and operations run dense until sparse_dvec_clear makes the
// list valid. sparse_dvec_free does not fit this layout, since it frees the two arrays separately.
void sparse_dvec_attach(DenseIndexedVec *v, void *block, int32_t dim) {
  v->dim = dim;
  v->nnz = -1;
  v->indices = static_cast<int32_t *>(block);
  v->values = block != nullptr
                  ? reinterpret_cast<double *>(static_cast<char *>(block) + round16(4 * int64_t{dim}))
                  : nullptr;
}

// The fields are emptied first, so a failure leaves a vector with dim 0 and no arrays. On success
// the values are zeroed, which matches the empty list: list passes rely on every position outside
// the list holding zero.
int sparse_dvec_alloc(ZLVENV *env, DenseIndexedVec *v, int32_t dim) {
  Allocator *a = env_alloc(env);
  v->dim = 0;
  v->nnz = 0;
  v->indices = nullptr;
  v->values = nullptr;
  uint64_t ib = 0, vb = 0;
  if (!zlvsys_size_sum(&ib, 1, sizeof(int32_t), dim) ||
      !zlvsys_size_sum(&vb, 1, sizeof(double), dim))
    return 1001;
  // At least one element's worth is requested for dim 0, so that a null result can be read as an
  // allocation failure.
  v->indices = static_cast<int32_t *>(zlvsys_malloc(a, ib > 0 ? ib : 1));
  v->values = static_cast<double *>(zlvsys_calloc(a, 1, vb > 0 ? vb : sizeof(double)));
  if (v->indices == nullptr || v->values == nullptr) {
    zlvsys_free(a, &v->indices);
    zlvsys_free(a, &v->values);
    return 1001;
  }
  v->dim = dim;
  return 0;
}

void sparse_dvec_free(ZLVENV *env, DenseIndexedVec *v) {
  Allocator *a = env_alloc(env);
  zlvsys_free(a, &v->values);
  zlvsys_free(a, &v->indices);
  v->dim = 0;
  v->nnz = 0;
}

// With nnz 0 the values are taken to be zero already, so nothing is done or charged. For dim 30,
// up to 9 listed entries are zeroed one by one; from 10 on, or with an invalid list, the whole
// array is cleared. The list pass only reaches listed positions, so a nonzero written without
// listing it would survive.
void sparse_dvec_clear(DenseIndexedVec *v, DetClock *clock) {
  int32_t old = v->nnz;
  if (old == 0) return;
  v->nnz = 0;
  if (old < 0 || old >= v->dim / 3) {
    if (v->dim > 0) {
      std::memset(v->values, 0, sizeof(double) * static_cast<size_t>(v->dim));
      detclock_charge(clock, u(v->dim));
    }
  } else {
    for (int32_t k = 0; k < old; ++k) v->values[v->indices[k]] = 0.0;
    detclock_charge(clock, 2 * u(old));
  }
}

// Needs a valid list (nnz >= 0), room for one more index and a position not listed yet. A position
// listed twice would be added twice by the list passes.
void sparse_dvec_set(DenseIndexedVec *v, int32_t p, double x) {
  v->values[p] = x;
  v->indices[v->nnz] = p;
  v->nnz += 1;
}

// An invalid list (nnz -1) is left alone: appending at nnz would write
// before the index array, and the list stays marked invalid.
void sparse_dvec_list_range(DenseIndexedVec *v, int32_t lo, int32_t hi, DetClock *clock) {
  if (lo >= hi || v->nnz < 0) return;
  int32_t old = v->nnz;
  int32_t c = old;
  // Each position is written to the next free slot, but the slot is kept only if the value is
  // nonzero. Values 0, 5, 0, 7 over range 0..4 give the list 1, 3. The range should not overlap
  // positions already listed; then c also stays below dim for these trial writes.
  for (int32_t p = lo; p < hi; ++p) {
    v->indices[c] = p;
    if (!is_zero(v->values[p])) ++c;
  }
  v->nnz = c;
  detclock_charge(clock, u(hi) + u(c - old));
}

// Moves indices with a nonzero flag to the front by swapping from both ends, and returns how many
// there are; the order within each group is not kept. With list 4, 7, 2, 9 and flags set for 7 and
// 9, swapping 4 and 9 gives 9, 7, 2, 4 and the result 2. Values stay put, as they are addressed by
// position.
int32_t sparse_dvec_partition_by_flag(DenseIndexedVec *v, const int32_t *flag, DetClock *clock) {
  int32_t n = v->nnz;
  int32_t *ix = v->indices;
  int32_t front = 0, back = n - 1;
  for (;;) {
    while (front < n && flag[ix[front]] != 0) ++front;
    while (back > 0 && flag[ix[back]] == 0) --back;
    if (front >= back) break;
    int32_t t = ix[front];
    ix[front] = ix[back];
    ix[back] = t;
    ++front;
    --back;
  }
  // In the example above front is 2, n is 4 and back is 1, so the charge is 2 * 5 - 2 = 8. An
  // empty list yields 0.
  detclock_charge(clock, u(2 * (int64_t{front} + n - back) - 2));
  return front;
}

double sparse_dvec_sumsq(const DenseIndexedVec *v, DetClock *clock) {
  double s = 0.0;
  if (dense_ge(v)) {
    for (int32_t p = 0; p < v->dim; ++p) s += v->values[p] * v->values[p];
    detclock_charge(clock, u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      double x = v->values[v->indices[k]];
      s += x * x;
    }
    detclock_charge(clock, 2 * u(v->nnz));
  }
  return s;
}

// Has its own density rule: for dim 30 the dense pass starts at nnz 16. NaN values are passed over
// because the comparison fails, and an empty vector gives 0.
double sparse_dvec_maxabs(const DenseIndexedVec *v, DetClock *clock) {
  double m = 0.0;
  if (v->nnz < 0 || v->nnz > v->dim / 2) {
    for (int32_t p = 0; p < v->dim; ++p) {
      double a = std::fabs(v->values[p]);
      if (a > m) m = a;
    }
    detclock_charge(clock, u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      double a = std::fabs(v->values[v->indices[k]]);
      if (a > m) m = a;
    }
    detclock_charge(clock, 2 * u(v->nnz));
  }
  return m;
}

void sparse_dvec_axpy_into(double *y, const DenseIndexedVec *v, DetClock *clock, double x) {
  if (dense_ge(v)) {
    for (int32_t p = 0; p < v->dim; ++p) y[p] += x * v->values[p];
    detclock_charge(clock, 2 * u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      int32_t p = v->indices[k];
      y[p] += x * v->values[p];
    }
    detclock_charge(clock, 4 * u(v->nnz));
  }
}

void sparse_dvec_add_into(double *y, const DenseIndexedVec *v, DetClock *clock) {
  if (dense_gt(v)) {
    for (int32_t p = 0; p < v->dim; ++p) y[p] += v->values[p];
    detclock_charge(clock, 2 * u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      int32_t p = v->indices[k];
      y[p] += v->values[p];
    }
    detclock_charge(clock, 3 * u(v->nnz));
  }
}

void sparse_dvec_add_abs_into(double *y, const DenseIndexedVec *v, DetClock *clock) {
  if (dense_gt(v)) {
    for (int32_t p = 0; p < v->dim; ++p) y[p] += std::fabs(v->values[p]);
    detclock_charge(clock, 2 * u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      int32_t p = v->indices[k];
      y[p] += std::fabs(v->values[p]);
    }
    detclock_charge(clock, 3 * u(v->nnz));
  }
}

// Overwrites all dim entries of y, so the list pass has to zero y before placing the listed
// values. y must not overlap the vector's own values.
void sparse_dvec_copy_to_dense(double *y, const DenseIndexedVec *v, DetClock *clock) {
  size_t bytes = sizeof(double) * u(v->dim);
  if (dense_gt(v)) {
    if (bytes > 0) std::memcpy(y, v->values, bytes);
    detclock_charge(clock, 2 * u(v->dim));
  } else {
    if (bytes > 0) std::memset(y, 0, bytes);
    for (int32_t k = 0; k < v->nnz; ++k) {
      int32_t p = v->indices[k];
      y[p] = v->values[p];
    }
    detclock_charge(clock, u(v->dim) + 3 * u(v->nnz));
  }
}

// The list is left as it is, even when x is 0, so nnz bounds the number of nonzeros from above and
// listed values may be zero.
void sparse_dvec_scale(DenseIndexedVec *v, DetClock *clock, double x) {
  if (dense_gt(v)) {
    for (int32_t p = 0; p < v->dim; ++p) v->values[p] *= x;
    detclock_charge(clock, u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) v->values[v->indices[k]] *= x;
    detclock_charge(clock, 2 * u(v->nnz));
  }
}

double sparse_dvec_dot_dense(const DenseIndexedVec *v, const double *y, DetClock *clock) {
  double s = 0.0;
  if (dense_gt(v)) {
    for (int32_t p = 0; p < v->dim; ++p) s += v->values[p] * y[p];
    detclock_charge(clock, 2 * u(v->dim));
  } else {
    for (int32_t k = 0; k < v->nnz; ++k) {
      int32_t p = v->indices[k];
      s += v->values[p] * y[p];
    }
    detclock_charge(clock, 3 * u(v->nnz));
  }
  return s;
}

// ---------------------------------------------------------------------------
// SparseVec

int64_t sparse_vec_bytes(int32_t n) { return round16(4 * int64_t{n}) + round16(8 * int64_t{n}); }
// Each value takes a 16-byte slot, so only the index part needs rounding: n = 5 gives 32 + 80 =
// 112 bytes.
int64_t sparse_vec_bytes_ext(int32_t n) { return round16(4 * int64_t{n}) + 16 * int64_t{n}; }

// The capacity only fixes where the values start and is not stored; the caller must keep count
// within it.
void sparse_vec_attach(SparseVec *v, void *block, int32_t capacity) {
  v->count = 0;
  v->indices = static_cast<int32_t *>(block);
  v->values = block != nullptr ? reinterpret_cast<double *>(static_cast<char *>(block) +
                                                            round16(4 * int64_t{capacity}))
                               : nullptr;
}

// The index part has the same size in both layouts, so the offset is shared. The values pointer is
// still typed double and must be cast to reach extended slots.
void sparse_vec_attach_ext(SparseVec *v, void *block, int32_t capacity) {
  sparse_vec_attach(v, block, capacity);
}

int sparse_vec_alloc(ZLVENV *env, SparseVec *v, int32_t capacity) {
  Allocator *a = env_alloc(env);
  v->count = 0;
  v->indices = nullptr;
  v->values = nullptr;
  uint64_t ib = 0, vb = 0;
  if (!zlvsys_size_sum(&vb, 1, sizeof(double), capacity) ||
      !zlvsys_size_sum(&ib, 1, sizeof(int32_t), capacity))
    return 1001;
  v->values = static_cast<double *>(zlvsys_malloc(a, vb > 0 ? vb : 1));
  // The index array is requested only once the values exist; if either is missing, both pointers
  // go through the cleanup below.
  if (v->values != nullptr) v->indices = static_cast<int32_t *>(zlvsys_malloc(a, ib > 0 ? ib : 1));
  if (v->values == nullptr || v->indices == nullptr) {
    zlvsys_free(a, &v->values);
    zlvsys_free(a, &v->indices);
    return 1001;
  }
  return 0;
}

void sparse_vec_free(ZLVENV *env, SparseVec *v) {
  if (v == nullptr) return;
  Allocator *a = env_alloc(env);
  zlvsys_free(a, &v->values);
  zlvsys_free(a, &v->indices);
  v->count = 0;
}

void sparse_vec_reset(SparseVec *v) { v->count = 0; }
void sparse_vec_reset_ext(SparseVec *v) { v->count = 0; }

void sparse_vec_set_unit(SparseVec *v, int32_t index) {
  v->count = 1;
  v->indices[0] = index;
  v->values[0] = 1.0;
}

// Neither capacity nor duplicates are checked. For a repeated index, sparse_vec_scatter keeps the
// last value while sparse_vec_add_into sums them.
void sparse_vec_append(SparseVec *v, int32_t index, double x) {
  v->indices[v->count] = index;
  v->values[v->count] = x;
  v->count += 1;
}

// Fills the gap with the last entry, so order changes and a loop over k must look at slot k again.
// Needs 0 <= k < count.
void sparse_vec_remove_at(SparseVec *v, int32_t k) {
  v->count -= 1;
  v->indices[k] = v->indices[v->count];
  v->values[k] = v->values[v->count];
}

void sparse_vec_copy(SparseVec *dst, const SparseVec *src, DetClock *clock) {
  int32_t n = src->count;
  if (n > 0) {
    std::memmove(dst->indices, src->indices, sizeof(int32_t) * static_cast<size_t>(n));
    std::memmove(dst->values, src->values, sizeof(double) * static_cast<size_t>(n));
    detclock_charge(clock, 3 * u(n));
  }
  dst->count = n;
}

void sparse_vec_scale(SparseVec *v, DetClock *clock, double x) {
  for (int32_t k = 0; k < v->count; ++k) v->values[k] *= x;
  detclock_charge(clock, u(v->count));
}

double sparse_vec_sumsq(const SparseVec *v, DetClock *clock) {
  double s = 0.0;
  for (int32_t k = 0; k < v->count; ++k) s += v->values[k] * v->values[k];
  detclock_charge(clock, u(v->count));
  return s;
}

double sparse_vec_maxabs(const SparseVec *v, DetClock *clock) {
  double m = 0.0;
  for (int32_t k = 0; k < v->count; ++k) {
    double a = std::fabs(v->values[k]);
    if (a > m) m = a;
  }
  detclock_charge(clock, u(v->count));
  return m;
}

// Reads the values as long double slots, so it is meant only for vectors filled in that layout;
// the result is rounded to double.
double sparse_vec_maxabs_ext(const SparseVec *v, DetClock *clock) {
  const long double *x = reinterpret_cast<const long double *>(v->values);
  long double m = 0.0L;
  for (int32_t k = 0; k < v->count; ++k) {
    long double a = std::fabs(x[k]);
    if (a > m) m = a;
  }
  detclock_charge(clock, u(v->count));
  return static_cast<double>(m);
}

int32_t sparse_vec_max_index(const SparseVec *v, DetClock *clock) {
  if (v->count <= 0) return -1;
  int32_t m = v->indices[0];
  for (int32_t k = 1; k < v->count; ++k)
    if (v->indices[k] > m) m = v->indices[k];
  detclock_charge(clock, u(v->count));
  return m;
}

double sparse_vec_dot_dense(const SparseVec *v, const double *y, DetClock *clock) {
  double s = 0.0;
  for (int32_t k = 0; k < v->count; ++k) s += y[v->indices[k]] * v->values[k];
  detclock_charge(clock, 3 * u(v->count));
  return s;
}

void sparse_vec_scatter(double *y, const SparseVec *v, DetClock *clock) {
  for (int32_t k = 0; k < v->count; ++k) y[v->indices[k]] = v->values[k];
  detclock_charge(clock, 3 * u(v->count));
}

void sparse_vec_add_into(double *y, const SparseVec *v, DetClock *clock) {
  for (int32_t k = 0; k < v->count; ++k) y[v->indices[k]] += v->values[k];
  detclock_charge(clock, 3 * u(v->count));
}

// The standard BLAS has no sparse level-1 routine, so the indexed scaled
// addition is written out; it computes y[i] += x * v exactly as such a
// routine does.
void sparse_vec_axpy_into(double *y, const SparseVec *v, DetClock *clock, double x) {
  if (v->count < 1) return;
  const int32_t *ix = v->indices;
  const double *val = v->values;
  for (int32_t k = 0; k < v->count; ++k) y[ix[k]] += x * val[k];
  detclock_charge(clock, 3 * u(v->count));
}

// Only y is extended here: the vector's values are read as plain doubles, unlike in
// sparse_vec_maxabs_ext. Both factors are widened first, so the product is formed in extended
// precision.
void sparse_vec_axpy_into_ext(long double *y, const SparseVec *v, DetClock *clock, double x) {
  long double lx = x;
  for (int32_t k = 0; k < v->count; ++k) {
    int32_t i = v->indices[k];
    y[i] = lx * static_cast<long double>(v->values[k]) + y[i];
  }
  detclock_charge(clock, 3 * u(v->count));
}

// NaN values are dropped (a comparison with NaN is false).
double sparse_vec_drop_small(SparseVec *v, double *min_kept, DetClock *clock, double tol) {
  // These are also the results when nothing is kept: 0 as the largest and 1e75 as the smallest
  // magnitude.
  double mx = 0.0, mn = 1e75;
  int32_t n = v->count;
  int32_t k = 0;
  // The leading run of kept entries is already in place, so it is only scanned. A magnitude equal
  // to tol is dropped too.
  for (; k < n; ++k) {
    double a = std::fabs(v->values[k]);
    if (!(a > tol)) break;
    if (a > mx) mx = a;
    if (a < mn) mn = a;
  }
  uint64_t work;
  if (k < n) {
    // Closes the gaps in order from the first dropped entry. Values 5, 0.1, 3 with tol 0.5 stop at
    // k = 1, then 3 moves to slot 1: count 2, largest 5, smallest 3, charge 3 + 1 + 8 = 12.
    int32_t w = k;
    for (int32_t j = k + 1; j < n; ++j) {
      double a = std::fabs(v->values[j]);
      if (!(a > tol)) continue;
      v->indices[w] = v->indices[j];
      v->values[w] = v->values[j];
      ++w;
      if (a > mx) mx = a;
      if (a < mn) mn = a;
    }
    v->count = w;
    work = u(n) + 1 + 4 * u(w);
  } else {
    work = 5 * u(n);
  }
  detclock_charge(clock, work);
  if (min_kept != nullptr) *min_kept = mn;
  return mx;
}

// Drops entries with indices in lo..hi, both ends included, and renumbers those above as if the
// positions were removed. With lo 2 and hi 4 the shift is 3, so indices 1, 3, 6 become 1, 3. The
// write slot never passes the read slot, so compacting in place is possible.
void sparse_vec_delete_range(SparseVec *v, int32_t lo, int32_t hi, DetClock *clock) {
  int32_t n = v->count;
  if (n <= 0) {
    v->count = 0;
    return;
  }
  int32_t shift = hi - lo + 1;
  int32_t w = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = v->indices[k];
    if (i >= lo && i <= hi) continue;
    v->indices[w] = i > hi ? i - shift : i;
    v->values[w] = v->values[k];
    ++w;
  }
  v->count = w;
  detclock_charge(clock, u(n) + 4 * u(w));
}

// map1 decides which entries stay (-1 drops one) and map2 supplies the new index. Both are looked
// up by old index, so map1 must cover every index present. With map1[3] = -1, map1[5] = 0 and
// map2[5] = 2, indices 3, 5 become just 2.
void sparse_vec_remap(SparseVec *v, const int32_t *map1, const int32_t *map2, DetClock *clock) {
  int32_t n = v->count;
  int32_t w = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = v->indices[k];
    if (map1[i] == -1) continue;
    v->indices[w] = map2[i];
    v->values[w] = v->values[k];
    ++w;
  }
  v->count = w;
  detclock_charge(clock, 4 * u(n) + 4 * u(w));
}
