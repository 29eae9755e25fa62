// Indicator items under substitution: a column p eliminated through a
// two-entry equality row a_p x_p + a_k x_k = b is replaced by the kept
// column k in every indicator item that names p.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"

// Lists of the items per column, one allocation: the header, then per item
// the (next, previous) pair in its indicator column's list and in its bound
// column's list, then per column the first item of each list (-1 empty).
struct AggIndicatorIndex {
  int32_t *ind_link;
  int32_t *bnd_link;
  int32_t *ind_head;
  int32_t *bnd_head;
};

namespace {

// The item's old links are overwritten, so an item that is still in a list of the same kind must
// be unlinked first. A previous link of -1 marks the first item.
void push_front(int32_t *link, int32_t *head, int32_t col, int32_t item) {
  const int32_t first = head[col];
  link[2 * item] = first;
  link[2 * item + 1] = -1;
  if (first >= 0) link[2 * first + 1] = item;
  head[col] = item;
}

// col must be the column whose list holds the item, because removing the first item rewrites that
// column's head. The item's own links stay stale until it is pushed again.
void unlink(int32_t *link, int32_t *head, int32_t col, int32_t item) {
  const int32_t next = link[2 * item], prev = link[2 * item + 1];
  if (prev >= 0) link[2 * prev] = next;
  else head[col] = next;
  if (next >= 0) link[2 * next + 1] = prev;
}

// Returns null when the size sum or the allocation fails, and the caller then scans the items
// instead. With 3 items and 5 columns the block holds 12 link and 10 head integers, the heads
// starting at offsets 12 and 17.
AggIndicatorIndex *build_index(ZLVENV *env, const IndicatorSet *items, int32_t columns) {
  const int64_t n = items->count;
  uint64_t total = 0;
  if (zlvsys_size_sum(&total, 3, sizeof(AggIndicatorIndex), 1, sizeof(int32_t), 4 * n,
                      sizeof(int32_t), 2 * int64_t(columns)) == 0)
    return nullptr;
  auto *x = static_cast<AggIndicatorIndex *>(zlvsys_malloc(env->allocator, size_t(total)));
  if (x == nullptr) return nullptr;
  auto *base = reinterpret_cast<int32_t *>(x + 1);
  x->ind_link = base;
  x->bnd_link = base + 2 * n;
  x->ind_head = base + 4 * n;
  x->bnd_head = x->ind_head + columns;
  // The two head arrays are adjacent, so one fill empties both.
  std::fill(x->ind_head, x->ind_head + 2 * int64_t(columns), -1);
  for (int32_t t = 0; t < items->count; ++t) {
    const int32_t z = items->indcol[t], v = items->lincol[t];
    if (z >= 0 && z < columns) push_front(x->ind_link, x->ind_head, z, t);
    else x->ind_link[2 * t] = x->ind_link[2 * t + 1] = -1;
    if (v >= 0 && v < columns) push_front(x->bnd_link, x->bnd_head, v, t);
    else x->bnd_link[2 * t] = x->bnd_link[2 * t + 1] = -1;
  }
  return x;
}

bool continuous(const char *ctype, int32_t j) {
  return ctype == nullptr || ctype[j] == 'C' || ctype[j] == 'c';
}

}  // namespace

void aggregat_substitute_indicators(ZLVENV *env, IndicatorSet *items, int32_t columns,
                                    int32_t *flags, char *ctype, int32_t p, double ap, double ak,
                                    double b, int32_t k, AggIndicatorIndex **index) {
  if (p < 0 || p >= columns || k < 0 || k >= columns || ap == 0 || ak == 0) return;
  // Solving the row for the kept column gives x_k = e x_p + f, so the sign of e tells whether k
  // moves with p or against it.
  const double e = -ap / ak, f = b / ak;
  const double tol = std::max(1e-10, zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5));
  const int32_t count = items != nullptr ? items->count : 0;
  AggIndicatorIndex *x = nullptr;
  // Lists kept from an earlier call match the items only while the item count stays the same and
  // their columns change through this function alone.
  if (index != nullptr && count > 0) {
    if (*index == nullptr) *index = build_index(env, items, columns);
    x = *index;
  }
  bool above = false, below = false;
  if (ctype != nullptr && ctype[p] == 'B') {
    // The type moves before the bound items are handled, so their new right-hand sides are already
    // rounded for a binary k.
    ctype[k] = 'B';
    int32_t t = x != nullptr ? x->ind_head[p] : 0;
    while (x != nullptr ? t >= 0 : t < count) {
      // The successor is read first, since relinking the item into k's list overwrites its next
      // link.
      const int32_t next = x != nullptr ? x->ind_link[2 * t] : t + 1;
      if (items->indcol[t] == p) {
        int32_t &act = items->state[t];
        // With x_p + x_k = 1, e is -1 and p = 1 means k = 0, so the activation value changes sign.
        if (e <= 0 && (act == 1 || act == -1)) act = -act;
        (act > 0 ? above : below) = true;
        items->indcol[t] = k;
        if (x != nullptr) {
          unlink(x->ind_link, x->ind_head, p, t);
          push_front(x->ind_link, x->ind_head, k, t);
        }
      }
      t = next;
    }
  }
  int32_t t = x != nullptr ? x->bnd_head[p] : 0;
  while (x != nullptr ? t >= 0 : t < count) {
    const int32_t next = x != nullptr ? x->bnd_link[2 * t] : t + 1;
    if (items->lincol[t] == p) {
      char &s = items->sense[t];
      if (e < 0) s = s == 'L' ? 'G' : s == 'G' ? 'L' : s;
      items->lincol[t] = k;
      if (x != nullptr) {
        unlink(x->bnd_link, x->bnd_head, p, t);
        push_front(x->bnd_link, x->bnd_head, k, t);
      }
      double &rhs = items->rhs[t];
      // With 2 x_p + x_k = 10, e = -2 and f = 10: the item x_p <= 3 has become a 'G' item on k,
      // and its right-hand side is now 4.
      rhs = rhs * e + f;
      // For an integral k, an upper limit of 4.7 becomes 4 and a lower limit of 4.2 becomes 5.
      // Values within tol of an integer and equality items keep their right-hand side.
      if (!continuous(ctype, k) && std::fabs(rhs - std::round(rhs)) > tol) {
        if (s == 'L') rhs = std::floor(rhs + tol);
        else if (s == 'G') rhs = std::ceil(rhs - tol);
      }
      if (s == 'L' || s == 'E') above = true;
      if (s == 'G' || s == 'E') below = true;
    }
    t = next;
  }
  // Bits are only added, and only for items moved in this call.
  if (flags != nullptr) {
    if (above) flags[k] |= MIPIVAR_LOCK_UP;
    if (below) flags[k] |= MIPIVAR_LOCK_DOWN;
  }
}

void aggregat_free_indicator_index(ZLVENV *env, AggIndicatorIndex **index) {
  // The link and head arrays lie in the same block as the header, so this single free releases
  // them too.
  if (index != nullptr && *index != nullptr) zlvsys_free(env->allocator, index);
}
