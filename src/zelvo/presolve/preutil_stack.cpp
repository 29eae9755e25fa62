// Reduction stack and auxiliary list of the presolve state: slots and
// payloads drawn from pooled blocks, column fixing and line elimination.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::clock_of;

// A new pool block registered on the state's block list; null on failure.
void *new_block(Allocator *a, PresolveState *ps, uint64_t bytes) {
  // UINT64_MAX and sizes above 2^62 are refused before allocation, and a zero size is raised to
  // one byte so that a null result can only mean failure.
  if (bytes == UINT64_MAX || bytes > (uint64_t(1) << 62)) return nullptr;
  void *b = zlvsys_malloc(a, size_t(bytes > 0 ? bytes : 1));
  if (b == nullptr) return nullptr;
  PoolBlockNode *node = static_cast<PoolBlockNode *>(zlvsys_malloc(a, sizeof(PoolBlockNode)));
  if (node == nullptr) {
    // Without a list node nothing would own the block, so it is released here and the state's list
    // stays as it was.
    zlvsys_free(a, &b);
    return nullptr;
  }
  node->block = b;
  node->next = ps->pool_blocks;
  ps->pool_blocks = node;
  return b;
}

// Hands out n consecutive elements from the current block, or starts a new one. The old block's
// unused tail is given up, but the block stays on the state's list, so earlier payload pointers
// remain valid. On failure the current block and its fill count are unchanged.
template <class T>
T *take_payload(Allocator *a, PresolveState *ps, T **block, int64_t *used, int64_t per_block,
                int64_t n) {
  // The comparison is strict: with 256 per block and 200 used, a request for 55 fits, while 56
  // opens a new block.
  if (*block != nullptr && *used + n < per_block) {
    T *p = *block + *used;
    *used += n;
    return p;
  }
  // A request larger than a block gets one of its own size. The fill count then equals n, which is
  // at least per_block, so the next request opens another block.
  const int64_t size = per_block > n ? per_block : n;
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 1, sizeof(T), size) == 0) return nullptr;
  T *b = static_cast<T *>(new_block(a, ps, bytes));
  if (b == nullptr) return nullptr;
  *block = b;
  *used = n;
  return b;
}

// Creates the pool on first use. The zeroed allocation leaves the block pointers null, which makes
// the first request for each kind of storage allocate a block.
ReductionPool *pool_of(ZLVENV *env, PresolveState *ps) {
  if (ps->reduction_pool == nullptr) {
    ps->reduction_pool = static_cast<ReductionPool *>(zlvsys_calloc(env->allocator, 1, sizeof(ReductionPool)));
    if (ps->reduction_pool == nullptr) return nullptr;
    ps->reduction_pool->records_per_block = 64;
    ps->reduction_pool->values_per_block = 256;
    ps->reduction_pool->indices_per_block = 256;
  }
  return ps->reduction_pool;
}

}  // namespace

// Returns an unlinked record with only its payload pointers set; the other fields hold whatever
// the block contained, so the caller has to fill them. For n of zero or less both pointers stay
// null.
ReductionRecord *preutil_push_reduction(ZLVENV *env, PresolveState *ps, int64_t n) {
  Allocator *a = env->allocator;
  ReductionPool *pool = pool_of(env, ps);
  if (pool == nullptr) return nullptr;
  ReductionRecord *rec;
  if (pool->record_block != nullptr && pool->records_used < pool->records_per_block) {
    rec = pool->record_block + pool->records_used++;
  } else {
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 1, sizeof(ReductionRecord), pool->records_per_block) == 0)
      return nullptr;
    ReductionRecord *b = static_cast<ReductionRecord *>(new_block(a, ps, bytes));
    if (b == nullptr) return nullptr;
    pool->record_block = b;
    pool->records_used = 1;
    rec = b;
  }
  rec->indices = nullptr;
  rec->values = nullptr;
  if (n > 0) {
    double *v = take_payload(a, ps, &pool->value_block, &pool->values_used,
                             pool->values_per_block, n);
    if (v == nullptr) return nullptr;
    int32_t *x = take_payload(a, ps, &pool->index_block, &pool->indices_used,
                              pool->indices_per_block, n);
    if (x == nullptr) return nullptr;
    rec->values = v;
    rec->indices = x;
  }
  return rec;
}

// Links the record before its fields are filled, so the caller must set them before anyone walks
// the stack. On failure *out is null and the top is unchanged.
int preutil_link_reduction(ZLVENV *env, PresolveState *ps, int64_t n, ReductionRecord **out) {
  ReductionRecord *r = preutil_push_reduction(env, ps, n);
  if (out != nullptr) *out = r;
  if (r == nullptr) return 1001;
  r->prev = ps->reduction_top;
  ps->reduction_top = r;
  return 0;
}

int preutil_new_reduction(ZLVENV *env, PresolveState *ps, int64_t n, ReductionRecord **out,
                          int32_t kind, int32_t index, double val0, double val1, double val2,
                          int32_t count) {
  ReductionRecord *r = nullptr;
  const int s = preutil_link_reduction(env, ps, n, &r);
  if (out != nullptr) *out = r;
  if (s != 0) return s;
  r->kind = kind;
  r->index = index;
  r->count = count;
  r->val0 = val0;
  r->val1 = val1;
  r->val2 = val2;
  return 0;
}

int preutil_link_aux_reduction(ZLVENV *env, PresolveState *ps, int64_t n,
                               AuxReductionRecord **out) {
  // A slot holds a full record whichever kind it serves; the two payload
  // references sit last in both, behind records of the same alignment.
  ReductionRecord *slot = preutil_push_reduction(env, ps, n);
  if (out != nullptr) *out = nullptr;
  if (slot == nullptr) return 1001;
  // Both pointers are read before anything is written through the other record type, because its
  // fields overlay the same storage and a write could destroy them.
  int32_t *idx = slot->indices;
  double *val = slot->values;
  AuxReductionRecord *r = reinterpret_cast<AuxReductionRecord *>(slot);
  r->indices = idx;
  r->values = val;
  r->next = ps->aux_reduction_top;
  ps->aux_reduction_top = r;
  if (out != nullptr) *out = r;
  return 0;
}

// Copies the caller's arrays into the pooled payload, so they need not outlive the call. A count
// of zero leaves the payload pointers null and the loop does not run.
int preutil_push_sparse_reduction(ZLVENV *env, PresolveState *ps, int32_t column, int32_t count,
                                  const int32_t *indices, const double *values, double value,
                                  AuxReductionRecord **out) {
  AuxReductionRecord *r = nullptr;
  const int s = preutil_link_aux_reduction(env, ps, count, &r);
  if (out != nullptr) *out = r;
  if (s != 0) return s;
  r->column = column;
  r->count = count;
  r->value = value;
  for (int32_t k = 0; k < count; ++k) {
    r->indices[k] = indices[k];
    r->values[k] = values[k];
  }
  detclock_charge(clock_of(env), 2 * uint64_t(count > 0 ? count : 0));
  return 0;
}

// Fixes column j at x, by a status code alone where an original bound describes the value,
// otherwise with an auxiliary record. Codes -5 and -8 are kept as they are, and such a column
// always takes the record.
int preutil_fix_column(ZLVENV *env, PresolveState *ps, int32_t j, double x) {
  const int32_t code = ps->col_code[j];
  if (code != -5 && code != -8) {
    if (j < ps->orig_ncols_full && ps->origin == 0) {
      // The column takes the exact original bound, not x: with bound 0 and x = 5e-11 it sits at 0
      // and no record is pushed. The lower bound is tried first, so it wins when both match.
      if (std::fabs(ps->orig_lb[j] - x) <= 1e-10) {
        ps->lb[j] = ps->orig_lb[j];
        ps->col_code[j] = -1;
        return 0;
      }
      if (std::fabs(ps->orig_ub[j] - x) <= 1e-10) {
        ps->ub[j] = ps->orig_ub[j];
        ps->col_code[j] = -2;
        return 0;
      }
    }
    ps->col_code[j] = -3;
  }
  AuxReductionRecord *r = nullptr;
  const int s = preutil_link_aux_reduction(env, ps, 0, &r);
  if (s != 0) return s;
  r->column = j;
  // Count -1 marks a fixed value, which keeps it apart from sparse records, whose count gives
  // their number of entries.
  r->count = -1;
  r->value = x;
  return 0;
}

int preutil_eliminate_column(ZLVENV *env, PresolveState *ps, int32_t j, int32_t kind, int64_t n,
                             const int32_t *other_counts, double val0, double val1, double val2,
                             const int64_t *starts, const int64_t *ends, const int32_t *indices,
                             const double *values, int32_t e) {
  ReductionRecord *r = preutil_push_reduction(env, ps, n);
  if (r == nullptr) return 1001;
  // e picks the value the column leaves at: 0 takes val1, 1 takes val2, anything else 0.0. A
  // negative e also leaves the column's code alone.
  const double h = e == 0 ? val1 : e == 1 ? val2 : 0.0;
  if (e >= 0 && ps->col_code[j] != -5) {
    // Columns past the original range are sorted out first, since the original bound arrays are
    // read only for smaller indices. With original bounds 0 and 10, h = 10 gives -7 and h = 4
    // gives -3.
    if (j >= ps->orig_ncols_full)
      ps->col_code[j] = -3;
    else if (std::fabs(ps->orig_lb[j] - h) < 1e-10)
      ps->col_code[j] = -6;
    else if (std::fabs(ps->orig_ub[j] - h) < 1e-10)
      ps->col_code[j] = -7;
    else
      ps->col_code[j] = -3;
  }
  r->kind = kind;
  r->index = j;
  r->count = int32_t(n);
  r->val0 = val0;
  r->val1 = val1;
  r->val2 = val2;
  // From here the record is on the stack, even if a later step returns an error.
  r->prev = ps->reduction_top;
  ps->reduction_top = r;
  int64_t w = 0;
  // Keeps only entries whose line still has a positive count in other_counts. The test on w stops
  // the copy at the n reserved slots.
  for (int64_t k = starts[j]; k < ends[j] && w < n; ++k) {
    const int32_t i = indices[k];
    if (other_counts[i] > 0) {
      r->indices[w] = i;
      r->values[w] = values[k];
      ++w;
    }
  }
  detclock_charge(clock_of(env), 2 * uint64_t(ends[j] - starts[j]));
  // With QCP duals and the cone form of the state: a singleton row bounding
  // a column of a quadratic constraint keeps the column's cone dual apart
  // (kinds 44 to 46), and a cone column removed at a value gets the
  // conversion record that gives it its part of the cone's dual.
  if (ps->qcp_duals != 0 && ps->cone_layer != nullptr) {
    if (kind >= 6 && kind <= 8 && w > 0) {
      const int32_t c = r->indices[0];
      if (ps->col_lock != nullptr && c >= 0 && c < ps->ncols && (ps->col_lock[c] & PRESOLVE_LOCK_QCONSTR) != 0)
        r->kind = kind + 38;
    }
    // Tests the argument, not r->kind, which may just have been raised by 38.
    if (kind >= 3 && kind <= 5) {
      const int s = preutil_link->socppre_push_fixed_member(env, ps, j, kind == 5 ? val2 : val1);
      if (s != 0) return s;
    }
  }
  if (kind >= 3 && kind <= 5) {
    if (ps->q_diag != nullptr && ps->q_diag[j] != 0.0) r->val0 += ps->q_diag[j] * h;
    // The replay of the column's record adds val0 to its reduced cost and
    // the kind-24 companion only the off-diagonal part of Qx: the diagonal
    // term of a Q copy goes into val0 as for a diagonal Q, else the
    // reduced cost would lack Q_jj h.
    if (ps->q_start != nullptr) r->val0 += preutil_link->qppreso_state_diag(ps, j) * h;
    // One entry at most leaves no companion to write beyond the diagonal already added to val0.
    // The companion is linked after the column's record and so lies above it on the stack.
    if (ps->q_start != nullptr && ps->q_count[j] > 1) {
      const int64_t b = ps->q_start[j], cnt = ps->q_count[j];
      ReductionRecord *q = nullptr;
      const int s = preutil_link_reduction(env, ps, cnt, &q);
      if (s != 0) return s;
      double diag = 0;
      int32_t out = 0;
      for (int64_t t = b; t < b + cnt; ++t) {
        const int32_t k = ps->q_rowidx[t];
        if (k == j) {
          // The diagonal is summed apart and goes into the companion's val0 times h: entries Q_jj
          // = 2 and Q_kj = 3 with h = 4 store val0 = 8 and the pair (k, 3). Columns with a
          // negative col_count0 are left out, so count can be smaller than the cnt slots reserved.
          diag += ps->q_value[t];
        } else if (ps->col_count0[k] >= 0) {
          q->indices[out] = k;
          q->values[out] = ps->q_value[t];
          ++out;
        }
      }
      q->kind = 24;
      q->index = j;
      q->count = out;
      q->val0 = h * diag;
      q->val1 = q->val2 = 0;
    }
    // The column's quadratic terms become costs of the columns left.
    preutil_link->qppreso_fold_fixed(ps, j, h, clock_of(env));
  }
  return 0;
}

// The record has no payload; a fills both val1 and val2, while b goes to val0.
int preutil_push_qp_fixed_column(ZLVENV *env, PresolveState *ps, int32_t j, double a, double b) {
  return preutil_new_reduction(env, ps, 0, nullptr, 23, j, b, a, a, 0);
}
