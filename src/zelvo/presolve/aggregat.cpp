// Aggregator postsolve records.
#include "zelvo/presolve/aggregat.h"

#include <cmath>

#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// The counting pass and the writing pass below must both go through this test: the record is sized
// from the first and filled by the second.
bool counted(const int32_t *filter, const int32_t *rows, int32_t k) {
  return filter != nullptr ? filter[k] >= 0 : rows[k] >= 0;
}

}  // namespace

int aggregat_record_substitution(ZLVENV *env, PresolveState *ps, int32_t j, int32_t col_count,
                                 const int32_t *col_rows, const double *col_values, double cj,
                                 double a, double b, const int32_t *row_filter, int32_t r,
                                 char sense, int32_t row_count, const int32_t *row_cols,
                                 const double *row_values) {
  const bool eq = sense == 'E';
  ps->row_code[r] = -2;
  bool seen5 = false, seen8 = false;
  // For an equality, nr leaves j out, while for an inequality j counts as one more entry and its
  // own code takes part in seen5 and seen8. Entries with a negative column index are skipped
  // throughout.
  int32_t nr = 0, others = 0;
  for (int32_t t = 0; t < row_count; ++t) {
    const int32_t k = row_cols[t];
    if (k < 0) continue;
    if (k != j) ++others;
    if (eq && k == j) continue;
    ++nr;
    if (ps->col_code[k] == -5) seen5 = true;
    if (ps->col_code[k] == -8) seen8 = true;
  }
  if (!ps->is_mip) {
    if (ps->col_code[j] != -5) ps->col_code[j] = seen5 ? -5 : -4;
    int32_t nc = 0;
    for (int32_t t = 0; t < col_count; ++t)
      if (counted(row_filter, col_rows, t) && col_rows[t] != r) ++nc;
    ReductionRecord *rec = nullptr;
    // The three extra slots hold cj, a and b. With two other counted rows and an equality row of
    // three live entries including j, nc = 2, nr = 2 and len = 7: cj and a take slots 0 and 1, the
    // column entries 2 and 3, b slot 4 and the row entries 5 and 6.
    const int64_t len = int64_t(nc) + nr + 3;
    const int s = preutil_new_reduction(env, ps, len, &rec, eq ? 15 : 27, j, b, 0, 0, nc);
    // By now the row and column codes are already changed, so a failure here does not leave the
    // state as it was.
    if (s != 0) return s;
    int64_t w = 0;
    rec->indices[w] = -1;
    rec->values[w++] = cj;
    rec->indices[w] = r;
    rec->values[w++] = a;
    for (int32_t t = 0; t < col_count; ++t)
      if (counted(row_filter, col_rows, t) && col_rows[t] != r) {
        rec->indices[w] = col_rows[t];
        rec->values[w++] = col_values[t];
      }
    rec->indices[w] = int32_t(len);
    rec->values[w++] = b;
    for (int32_t t = 0; t < row_count; ++t) {
      const int32_t k = row_cols[t];
      if (k < 0) continue;
      if (k == j) {
        if (!eq) {
          rec->indices[w] = j;
          rec->values[w++] = -a;
        }
        continue;
      }
      rec->indices[w] = k;
      rec->values[w++] = row_values[t];
    }
    detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), 2 * uint64_t(w));
    return 0;
  }
  // Code -5 is final, and -8 can only move on to -5. An inequality never yields -4, whatever codes
  // its columns have.
  const int32_t code = ps->col_code[j];
  if (code != -5) {
    if (code == -8)
      ps->col_code[j] = seen5 ? -5 : -8;
    else if (eq)
      ps->col_code[j] = seen5 ? -5 : seen8 ? -8 : -4;
    else
      ps->col_code[j] = seen5 ? -5 : -8;
  }
  const int32_t pairs = others + (eq ? 0 : 1);
  AuxReductionRecord *rec = nullptr;
  const int s = preutil_link_aux_reduction(env, ps, pairs, &rec);
  if (s != 0) return s;
  rec->column = j;
  rec->count = pairs;
  // The record gives x_j as a constant plus multiples of the other columns: 2 x_j + 4 x_k = 6
  // stores the value 3 and the pair (k, -2). An inequality adds the pair (j, 1.0).
  rec->value = b / a;
  int32_t w = 0;
  for (int32_t t = 0; t < row_count; ++t) {
    const int32_t k = row_cols[t];
    if (k < 0) continue;
    if (k == j) {
      if (!eq) {
        rec->indices[w] = j;
        rec->values[w++] = 1.0;
      }
      continue;
    }
    rec->indices[w] = k;
    rec->values[w++] = -row_values[t] / a;
  }
  return 0;
}

int aggregat_record_bound_transfer(ZLVENV *env, PresolveState *ps, int32_t r, double b,
                                   int32_t k, double ak, int32_t j, double aj, double lo,
                                   double hi, bool lower_moved, bool upper_moved) {
  if (ps->is_mip || (!lower_moved && !upper_moved)) return 0;
  // The early return has excluded the case where neither bound moved, so 17 means that only the
  // upper one did.
  const int32_t kind = lower_moved && upper_moved ? 18 : lower_moved ? 16 : 17;
  ReductionRecord *rec = nullptr;
  const int s = preutil_new_reduction(env, ps, 3, &rec, kind, r, b, lo, hi, 3);
  if (s != 0) return s;
  // The bound code tells postsolve which of j's bounds were significant;
  // it differs from -1 only with per-column quadratic-constraint
  // memberships in the state, which it never holds: quadratic constraints
  // are presolved in their cone form.
  const int32_t code = -1;
  rec->indices[0] = k;
  rec->values[0] = ak;
  rec->indices[1] = j;
  rec->values[1] = aj;
  rec->indices[2] = code;
  rec->values[2] = b;
  return 0;
}
