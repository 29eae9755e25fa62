// Branching-bound record of a search.
#include "zelvo/mip/mipbrbound.h"

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

// Builds the record in one zeroed block plus three arrays; each array has one spare entry, so 0
// rows and 0 columns still request memory. The fills wait until all four allocations are known to
// have worked.
BranchBoundRecord *mipbrbound_create(ZLVENV *env, int32_t rows, int32_t cols, int *status) {
  *status = 0;
  if (rows < 0 || cols < 0) {
    *status = 1003;
    return nullptr;
  }
  Allocator *a = env->allocator;
  auto *r = static_cast<BranchBoundRecord *>(zlvsys_calloc(a, 1, sizeof(BranchBoundRecord)));
  const size_t n = size_t(cols), m = size_t(rows);
  if (r != nullptr) {
    r->best = static_cast<double *>(zlvsys_malloc(a, (n + m + 1) * sizeof(double)));
    r->direction = static_cast<int32_t *>(zlvsys_calloc(a, n + 1, sizeof(int32_t)));
    r->second = static_cast<double *>(zlvsys_malloc(a, (n + 1) * sizeof(double)));
  }
  if (r == nullptr || r->best == nullptr || r->direction == nullptr || r->second == nullptr) {
    // The zeroed record has null for an array that was not obtained, so a partly built one can be
    // released here.
    mipbrbound_free(env, &r);
    *status = 1001;
    return nullptr;
  }
  r->rows = rows;
  r->cols = cols;
  for (size_t k = 0; k < n + m; ++k) r->best[k] = -1e75;
  for (size_t k = 0; k < n; ++k) r->second[k] = -1e75;
  return r;
}

void mipbrbound_record(BranchBoundRecord *r, int32_t index, int32_t direction, double value) {
  // Columns come first, then rows: with 3 columns and 2 rows, index 4 is the second row. The sum
  // is 64-bit so that it cannot overflow.
  if (r == nullptr || index < 0 || int64_t(index) >= int64_t(r->cols) + int64_t(r->rows)) return;
  // Written as a negated test so that a NaN is rejected along with ties.
  if (!(value > r->best[index])) return;
  r->best[index] = value;
  ++r->updates;
  if (index < r->cols) {
    r->direction[index] = direction;
    r->second[index] = -1e75;
  }
}

void mipbrbound_free(ZLVENV *env, BranchBoundRecord **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  BranchBoundRecord *r = *slot;
  Allocator *a = env->allocator;
  zlvsys_free(a, &r->best);
  zlvsys_free(a, &r->direction);
  zlvsys_free(a, &r->second);
  zlvsys_free(a, slot);
}
