// Read-only queries on the indicator constraints of a general-constraint
// block: single fields, per-constraint arrays and the linear parts row-wise
// and column-wise. Constraint indices are the caller's to check.
#include "zelvo/env/env.h"
#include "zelvo/model/constraints.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Gives read access to the indicator constraints of a general-constraint block. Each record is
// reached through this lookup, which casts the stored data with no null or range check. The count
// function accepts a null block, or one whose kinds stop short of the indicator kind, and yields
// 0, so the loops of the array, row and column functions never reach the lookup then. The row and
// column functions allocate their outputs from the environment's allocator and return 0 or 1001.
const GcIndicatorRecord *rec(const GconstrBlock *blk, int32_t i) {
  return static_cast<const GcIndicatorRecord *>(
      blk->kinds[GC_KIND_INDICATOR].elements[i]->data);
}

}  // namespace

int32_t preind_indicator_count(const GconstrBlock *blk) {
  if (blk == nullptr || blk->nkinds <= GC_KIND_INDICATOR) return 0;
  return blk->kinds[GC_KIND_INDICATOR].count;
}
double preind_indicator_rhs(const GconstrBlock *blk, int32_t i) { return rec(blk, i)->row.rhs; }
int preind_indicator_sense(const GconstrBlock *blk, int32_t i) { return rec(blk, i)->row.sense; }
int32_t preind_indicator_column(const GconstrBlock *blk, int32_t i) {
  const GcIndicatorRecord *r = rec(blk, i);
  // A record whose indicator part does not hold exactly one index is reported as -1, so test for
  // that before using the result as a column.
  return r->indicator.count == 1 ? r->indicator.indices[0] : -1;
}
int preind_indicator_type(const GconstrBlock *blk, int32_t i) { return rec(blk, i)->type; }
double preind_indicator_tolerance(const GconstrBlock *blk, int32_t i) {
  return rec(blk, i)->extra;
}
int preind_indicator_complemented(const GconstrBlock *blk, int32_t i) {
  return rec(blk, i)->complemented;
}

void preind_indicator_arrays(const GconstrBlock *blk, int32_t *signed_types, int32_t *columns,
                             double *rhs, char *senses, double *tolerances, int64_t *work) {
  const int32_t n = preind_indicator_count(blk);
  for (int32_t i = 0; i < n; ++i) {
    const GcIndicatorRecord *r = rec(blk, i);
    columns[i] = preind_indicator_column(blk, i);
    // The sign carries the complement flag: type 3 comes out as 3, or as -3 when complemented.
    signed_types[i] = r->complemented ? -r->type : r->type;
    rhs[i] = r->row.rhs;
    senses[i] = r->row.sense;
    tolerances[i] = r->extra;
  }
  if (work != nullptr) *work += 6 * int64_t(n);
}

int preind_indicator_rows(ZLVENV *env, const GconstrBlock *blk, int32_t *count,
                          int64_t **begins, int32_t **indices, double **values) {
  const int32_t n = preind_indicator_count(blk);
  Allocator *a = env->allocator;
  *begins = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(n) + 1) * sizeof(int64_t)));
  if (*begins == nullptr) return 1001;
  (*begins)[0] = 0;
  // Prefix sums: rows of 2 and 3 entries give 0, 2, 5, so row i spans begins[i] up to begins[i +
  // 1], which is why n + 1 slots are needed.
  for (int32_t i = 0; i < n; ++i) (*begins)[i + 1] = (*begins)[i] + rec(blk, i)->row.count;
  const size_t m = size_t((*begins)[n] > 0 ? (*begins)[n] : 1);
  *indices = static_cast<int32_t *>(zlvsys_malloc(a, m * sizeof(int32_t)));
  *values = static_cast<double *>(zlvsys_malloc(a, m * sizeof(double)));
  if (*indices == nullptr || *values == nullptr) return 1001;
  for (int32_t i = 0; i < n; ++i) {
    const GcIndicatorRecord *r = rec(blk, i);
    const int64_t at = (*begins)[i];
    for (int32_t k = 0; k < r->row.count; ++k) {
      (*indices)[at + k] = r->row.indices[k];
      (*values)[at + k] = r->row.values[k];
    }
  }
  *count = n;
  return 0;
}

// Two passes over the rows: the first counts entries per column, the second places them. Column
// indices in the rows must be below n, since they index counts and starts directly. With n of zero
// or less the outputs stay untouched.
int preind_indicator_columns(ZLVENV *env, const GconstrBlock *blk, int32_t n, int64_t **starts,
                             int32_t **counts, int32_t **rows, double **values) {
  if (n <= 0) return 0;
  Allocator *a = env->allocator;
  const int32_t m = preind_indicator_count(blk);
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) total += rec(blk, i)->row.count;
  *starts = static_cast<int64_t *>(zlvsys_malloc(a, size_t(n) * sizeof(int64_t)));
  *counts = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n), sizeof(int32_t)));
  *rows = static_cast<int32_t *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * sizeof(int32_t)));
  *values = static_cast<double *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * sizeof(double)));
  if (*starts == nullptr || *counts == nullptr || *rows == nullptr || *values == nullptr)
    return 1001;
  for (int32_t i = 0; i < m; ++i) {
    const GcIndicatorRecord *r = rec(blk, i);
    for (int32_t k = 0; k < r->row.count; ++k) ++(*counts)[r->row.indices[k]];
  }
  int64_t run = 0;
  for (int32_t j = 0; j < n; ++j) {
    (*starts)[j] = run;
    run += (*counts)[j];
  }
  // starts doubles as the write cursor. Counts 2, 0, 1 give starts 0, 2, 2, which become 2, 2, 3
  // here and return to 0, 2, 2 in the subtraction below. Constraints are visited in ascending
  // order, so each column lists them in ascending order too.
  for (int32_t i = 0; i < m; ++i) {
    const GcIndicatorRecord *r = rec(blk, i);
    for (int32_t k = 0; k < r->row.count; ++k) {
      const int64_t p = (*starts)[r->row.indices[k]]++;
      (*rows)[p] = i;
      (*values)[p] = r->row.values[k];
    }
  }
  for (int32_t j = 0; j < n; ++j) (*starts)[j] -= (*counts)[j];
  return 0;
}
