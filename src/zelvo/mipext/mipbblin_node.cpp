// Node records of general constraints and the arithmetic on linear forms.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Factors that push a product outward by about one rounding step, so that computed activity bounds
// do not end up inside the exact ones; kUp enlarges the magnitude, kDown shrinks it.
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53

// Arrays for n indices and (with values) n coefficients in one block.
int alloc_arrays(ZLVENV *env, int32_t n, bool values, int32_t **ind, double **val) {
  *ind = nullptr;
  // Index lists pass no val pointer, as they hold no coefficients.
  if (val != nullptr) *val = nullptr;
  // A request for no entries succeeds with null arrays; the callers then leave the capacity at 0.
  if (n <= 0) return 0;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, values ? 2 : 1, sizeof(int32_t), n, sizeof(double), n))
    return 1001;
  void *p = zlvsys_malloc(env->allocator, size_t(total));
  if (p == nullptr) return 1001;
  *ind = static_cast<int32_t *>(p);
  if (values) {
    // The coefficients start at the next multiple of 16 after the indices: 5 indices take 20
    // bytes, so the offset is 32. As both arrays share one block, freeing the index pointer
    // releases both.
    const size_t off = (size_t(n) * sizeof(int32_t) + 15) & ~size_t(15);
    *val = reinterpret_cast<double *>(static_cast<char *>(p) + off);
  }
  return 0;
}

// Overwrites the array pointer without freeing it, so any block the node owns has to be freed
// before.
template <class Node>
void node_reset(Node *node) {
  node->next = nullptr;
  node->indices = nullptr;
  node->capacity = 0;
  node->count = 0;
}

// Fresh arrays of exactly n entries when the capacity is short; the node
// is empty on failure.
template <class Node>
int node_room(ZLVENV *env, Node *node, int32_t n, bool values) {
  // Enough room means the arrays are reused as they are. A count of 0 or less ends here too, since
  // the capacity is not negative.
  if (node->capacity >= n) return 0;
  // The old contents are not carried over, because the callers overwrite them. Growing also clears
  // next, so a node's link must be set after it is filled.
  zlvsys_free(env->allocator, &node->indices);
  node_reset(node);
  double *v = nullptr;
  int s = alloc_arrays(env, n, values, &node->indices, values ? &v : nullptr);
  // GcIndexList has no values member; the compile-time test keeps this assignment out of its
  // instantiation.
  if constexpr (!std::is_same_v<Node, GcIndexList>) node->values = v;
  if (s != 0) return s;
  node->capacity = n;
  return 0;
}

// Without a map this is a plain copy, and negative indices pass through unmapped. With colmap {0,
// -1, 1}, the indices 2, 1, -3 become 1, -1, -3.
void map_indices(int32_t *dst, const int32_t *colmap, int32_t n, const int32_t *src) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = (colmap != nullptr && src[i] >= 0) ? colmap[src[i]] : src[i];
}

// Compacts in place; k never passes i, so no unread entry is overwritten. With t = 0.1 the
// coefficients 2, 0.01, -3 become 2, -3, and one of magnitude exactly t stays.
template <class Node>
void drop_small(Node *node, DetClock *clock, double t) {
  int32_t k = 0;
  for (int32_t i = 0; i < node->count; ++i) {
    if (std::abs(node->values[i]) >= t) {
      node->indices[k] = node->indices[i];
      node->values[k] = node->values[i];
      ++k;
    }
  }
  // Charged before the count is replaced, so the work covers the entries scanned and not just
  // those kept.
  detclock_charge(clock, uint64_t(node->count));
  node->count = k;
  if (std::abs(node->constant) < t) node->constant = 0.0;
}

}  // namespace

// Treats the node as raw memory and frees nothing, so it is for a new node or one already freed.
// On failure the node is empty with capacity 0.
int mipbblin_ivec_init(ZLVENV *env, GcIndexList *list, int32_t n) {
  node_reset(list);
  list->flag = 0;
  int s = alloc_arrays(env, n, false, &list->indices, nullptr);
  if (s == 0 && n > 0) list->capacity = n;
  return s;
}

// Replaces the contents, reusing the arrays when they are large enough. A count of 0 or less gives
// an empty list.
int mipbblin_ivec_assign(ZLVENV *env, GcIndexList *list, const int32_t *colmap, int32_t n,
                         const int32_t *indices) {
  int s = node_room(env, list, n, false);
  if (s != 0) return s;
  map_indices(list->indices, colmap, n, indices);
  list->count = n > 0 ? n : 0;
  return 0;
}

// The capacity of 0 makes a later assign allocate again; next and flag are left as they were.
void mipbblin_ivec_free(ZLVENV *env, GcIndexList *list) {
  zlvsys_free(env->allocator, &list->indices);
  list->capacity = 0;
  list->count = 0;
}

int mipbblin_vec_init(ZLVENV *env, GcLinExpr *form, int32_t n) {
  node_reset(form);
  form->flag = 0;
  form->values = nullptr;
  form->constant = 0.0;
  int s = alloc_arrays(env, n, true, &form->indices, &form->values);
  if (s == 0 && n > 0) form->capacity = n;
  return s;
}

int mipbblin_vec_set(ZLVENV *env, GcLinExpr *form, const int32_t *colmap, int32_t n,
                     const int32_t *indices, const double *values) {
  int s = node_room(env, form, n, true);
  if (s != 0) return s;
  // Skipped for an empty form, whose arrays may be null and must not reach memcpy.
  if (n > 0) {
    map_indices(form->indices, colmap, n, indices);
    std::memcpy(form->values, values, size_t(n) * sizeof(double));
  }
  // The capacity keeps its value, so a shorter form leaves spare room for the next one.
  form->count = n > 0 ? n : 0;
  form->constant = 0.0;
  return 0;
}

// The constant is copied afterwards because mipbblin_vec_set resets it to 0. The column map
// applies to the source's indices.
int mipbblin_vec_assign(ZLVENV *env, GcLinExpr *form, const int32_t *colmap,
                        const GcLinExpr *src) {
  int s = mipbblin_vec_set(env, form, colmap, src->count, src->indices, src->values);
  if (s == 0) form->constant = src->constant;
  return s;
}

// values points into the block that indices owns, so it is cleared and not freed itself.
void mipbblin_vec_free(ZLVENV *env, GcLinExpr *form) {
  zlvsys_free(env->allocator, &form->indices);
  form->values = nullptr;
  form->capacity = 0;
  form->count = 0;
}

int mipbblin_row_init(ZLVENV *env, GcLinRow *row, int32_t n) {
  node_reset(row);
  row->flag = 0;
  row->values = nullptr;
  row->constant = 0.0;
  row->rhs = 0.0;
  row->sense = 'L';
  int s = alloc_arrays(env, n, true, &row->indices, &row->values);
  if (s == 0 && n > 0) row->capacity = n;
  return s;
}

// Stores the right-hand side as given and resets the constant; the two are kept apart and neither
// is folded into the other.
int mipbblin_row_set(ZLVENV *env, GcLinRow *row, const int32_t *colmap, int32_t n,
                     const int32_t *indices, const double *values, double rhs, char sense) {
  int s = node_room(env, row, n, true);
  if (s != 0) return s;
  if (n > 0) {
    map_indices(row->indices, colmap, n, indices);
    std::memcpy(row->values, values, size_t(n) * sizeof(double));
  }
  row->count = n > 0 ? n : 0;
  row->constant = 0.0;
  row->rhs = rhs;
  row->sense = sense;
  return 0;
}

int mipbblin_row_assign(ZLVENV *env, GcLinRow *row, const int32_t *colmap, const GcLinRow *src) {
  int s = mipbblin_row_set(env, row, colmap, src->count, src->indices, src->values, src->rhs,
                           src->sense);
  if (s == 0) row->constant = src->constant;
  return s;
}

// Adds terms at the end without mapping indices or merging duplicates: a column already in the row
// gets a second entry, and the dot product adds both. The input arrays must not point into the
// row, whose block may be replaced here.
int mipbblin_row_append(ZLVENV *env, GcLinRow *row, int32_t n, const int32_t *indices,
                        const double *values) {
  if (n <= 0) return 0;
  // Summed in 64 bits, so that the 32-bit sums below cannot overflow.
  if (int64_t(row->count) + n > INT32_MAX) return 1001;
  if (row->capacity < row->count + n) {
    // Grows to exactly the needed size: 3 entries in a capacity of 4 plus 2 new ones give 5.
    const int32_t cap = row->count + n;
    int32_t *ind = nullptr;
    double *val = nullptr;
    // The new block is obtained before the old one is freed, so a failure leaves the row
    // unchanged.
    if (alloc_arrays(env, cap, true, &ind, &val) != 0) return 1001;
    if (row->count > 0) {
      std::memcpy(ind, row->indices, size_t(row->count) * sizeof(int32_t));
      std::memcpy(val, row->values, size_t(row->count) * sizeof(double));
    }
    zlvsys_free(env->allocator, &row->indices);
    row->indices = ind;
    row->values = val;
    row->capacity = cap;
  }
  std::memcpy(row->indices + row->count, indices, size_t(n) * sizeof(int32_t));
  std::memcpy(row->values + row->count, values, size_t(n) * sizeof(double));
  row->count += n;
  return 0;
}

void mipbblin_row_free(ZLVENV *env, GcLinRow *row) {
  zlvsys_free(env->allocator, &row->indices);
  row->values = nullptr;
  row->capacity = 0;
  row->count = 0;
  row->constant = 0.0;
  row->rhs = 0.0;
  row->sense = 'L';
}

// The constant is left out: 2 x0 + 3 x1 + 5 at (1, 2) gives 8, and a caller who wants 13 adds
// form->constant. Indices must be valid positions in x.
double mipbblin_linexpr_dot(const GcLinExpr *form, const double *x, DetClock *clock) {
  double sum = 0.0;
  for (int32_t i = 0; i < form->count; ++i) sum += form->values[i] * x[form->indices[i]];
  detclock_charge(clock, uint64_t(form->count));
  return sum;
}

// Sums the terms only; constant, right-hand side and sense are for the caller to apply.
double mipbblin_linrow_dot(const GcLinRow *row, const double *x, DetClock *clock) {
  double sum = 0.0;
  for (int32_t i = 0; i < row->count; ++i) sum += row->values[i] * x[row->indices[i]];
  detclock_charge(clock, uint64_t(row->count));
  return sum;
}

// Stops at the first column whose value is not known, so the sum is complete only when all_known
// is 1. A null known array means that all values are known.
double mipbblin_linexpr_dot_known(const GcLinExpr *form, const double *x, const int32_t *known,
                                  int *all_known, DetClock *clock) {
  double sum = 0.0;
  *all_known = 1;
  int32_t i = 0;
  for (; i < form->count; ++i) {
    const int32_t j = form->indices[i];
    if (known != nullptr && known[j] == 0) {
      *all_known = 0;
      break;
    }
    sum += form->values[i] * x[j];
  }
  detclock_charge(clock, uint64_t(i));
  return sum;
}

// Flags are set and never cleared, so several forms can be collected in one array that the caller
// has zeroed.
void mipbblin_linexpr_mark(const GcLinExpr *form, int32_t *flags, DetClock *clock) {
  for (int32_t i = 0; i < form->count; ++i) flags[form->indices[i]] = 1;
  detclock_charge(clock, uint64_t(form->count));
}

// Coefficients 2 and -4 give 3; the constant does not count. The empty form returns early, which
// avoids dividing by zero.
double mipbblin_linexpr_meanabs(const GcLinExpr *form, DetClock *clock) {
  if (form->count == 0) return 0.0;
  double sum = 0.0;
  for (int32_t i = 0; i < form->count; ++i) sum += std::abs(form->values[i]);
  detclock_charge(clock, uint64_t(form->count));
  return sum / form->count;
}

// Returns 1 only for a form found integral. A gcd of 0 together with 1 means that no coefficient
// exceeds 1e-10 in magnitude. Without column types the answer is 0.
int mipbblin_linexpr_gcd(ZLVENV *env, const GcLinExpr *form, const char *ctype, double *gcd) {
  *gcd = 0.0;
  if (ctype == nullptr) return 0;
  int integral = 0;
  double g = 0.0;
  // Indices are columns of the problem (negative ones are not integer
  // columns, so they make the form non-integral).
  if (miputil_rowgcd(env, form->count, form->indices, form->values, 0, nullptr, nullptr, nullptr, ctype,
                     INT32_MAX, &integral, &g) != 0 ||
      integral == 0)
    return 0;
  // The routine gives gcd 0 also when it finds no common divisor of
  // significant coefficients: such a form is not integral. Only a form
  // without significant coefficients has gcd 0.
  if (g == 0.0) {
    for (int32_t i = 0; i < form->count; ++i)
      if (std::abs(form->values[i]) > 1e-10) return 0;
  }
  *gcd = g;
  return 1;
}

// Bounds the sum of the terms over the columns' bounds. For 2x - 3y with x in [0, 4] and y in [1,
// 5], the maximum is 8 - 3 = 5 and the minimum 0 - 15 = -15, before the outward rounding.
double mipbblin_linexpr_activity(int32_t count, const int32_t *indices, const double *values,
                                 const double *lb, const double *ub, const char *ctype,
                                 double *min, double *max, DetClock *clock) {
  double lo = 0.0, hi = 0.0;
  int32_t inf_lo = 0, inf_hi = 0;
  int32_t i = 0;
  for (; i < count; ++i) {
    const int32_t j = indices[i];
    const double a = values[i];
    const bool pos = a > 0.0;
    const double u = ub[j];
    // Bounds of 1e20 or more are counted instead of summed; the sign of the coefficient decides
    // which end becomes infinite.
    if (u >= 1e20) {
      if (pos) ++inf_hi; else ++inf_lo;
    } else {
      // For either sign of a, the product moves away from the interval: up when it goes into hi,
      // down when it goes into lo.
      const double c = (u >= 0.0 ? a * kUp : a * kDown) * u;
      if (pos) hi += c; else lo += c;
    }
    double l = lb[j];
    // For these column types a positive lower bound is replaced by 0, so that the activity range
    // also covers the column at zero.
    if (ctype != nullptr && l > 0.0 && (ctype[j] == 'N' || ctype[j] == 'S')) l = 0.0;
    if (l <= -1e20) {
      if (pos) ++inf_lo; else ++inf_hi;
    } else {
      const double c = (l <= 0.0 ? a * kUp : a * kDown) * l;
      if (pos) lo += c; else hi += c;
    }
    // With both ends infinite, further terms cannot change the result.
    if (inf_lo > 0 && inf_hi > 0) break;
  }
  detclock_charge(clock, uint64_t(i));
  // A single infinite contribution overrides whatever finite sum was collected for that end.
  if (inf_lo > 0) lo = -1e20;
  if (inf_hi > 0) hi = 1e20;
  if (min != nullptr) *min = lo;
  if (max != nullptr) *max = hi;
  return hi;
}

void mipbblin_vec_drop_small(GcLinExpr *form, DetClock *clock, double t) {
  drop_small(form, clock, t);
}

void mipbblin_row_drop_small(GcLinRow *row, DetClock *clock, double t) {
  if (std::abs(row->rhs) < t) row->rhs = 0.0;
  drop_small(row, clock, t);
}
