// Binary terms of a quadratic objective made linear: the square of a
// binary column is the column itself, and a product with a binary factor
// whose partners are bounded becomes a product column z = x_k x_p held by
// the two envelope rows on the side the objective pushes z to.
#include <cmath>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

constexpr double kInf = 1e20;
// These are bits, not states: a linearisable column can also be marked as still quadratic when it
// keeps some other term.
constexpr int32_t kLinearisable = 1, kStillQuadratic = 2;

// Zero is not removed: it is a live column that appears in no row.
bool removed(const PresolveState *ps, int32_t j) { return ps->col_count0[j] < 0; }
bool binary(const PresolveState *ps, int32_t j) { return ps->ctype != nullptr && ps->ctype[j] == 'B'; }

void clear_quadratic_flags(PresolveState *ps, int32_t j) {
  if (ps->col_lock != nullptr) ps->col_lock[j] &= ~PRESOLVE_LOCK_QOBJ;
}

// The diagonal of binary columns moved into their linear costs.
void move_diagonal(PresolveState *ps, bool count, DetClock *clock) {
  // For x in {0, 1} the square equals x, and the objective carries the quadratic part with a
  // factor of one half, so a diagonal of 6 becomes a linear cost of 3.
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (!binary(ps, j) || removed(ps, j) || ps->q_diag[j] == 0.0) continue;
    ps->obj[j] += 0.5 * ps->q_diag[j];
    ps->q_diag[j] = 0.0;
    clear_quadratic_flags(ps, j);
    if (count) ++ps->coefs_modified;
    presolve_mark_changed(ps, j, 1, 0, clock);
  }
  detclock_charge(clock, 2 * uint64_t(ps->ncols));
}

}  // namespace

void mippreso_binary_squares(ZLVLP *lp, PresolveState *ps, DetClock *clock) {
  (void)lp;
  if (ps == nullptr) return;
  if (ps->q_start == nullptr) {
    if (ps->q_diag != nullptr) move_diagonal(ps, true, clock);
    return;
  }
  const int32_t *list = nullptr;
  const int32_t count = preutil_changed_lines(ps, true, &list);
  const int32_t total = list != nullptr ? count : ps->ncols;
  uint64_t work = 0;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t j = list != nullptr ? list[t] : t;
    if (j < 0 || j >= ps->ncols) continue;
    if (list != nullptr) presolve_mark_changed(ps, j, 1, 0, clock);
    ++work;
    // Only a column whose single quadratic entry is its own diagonal is handled; with other
    // partners the entry stays for the product step.
    if (!binary(ps, j) || ps->q_count[j] != 1) continue;
    const int64_t k = ps->q_start[j];
    if (ps->q_rowidx[k] != j || ps->q_value[k] == 0.0) continue;
    ps->obj[j] += 0.5 * ps->q_value[k];
    ps->q_value[k] = 0.0;
    // A zero count empties the column in place, without moving the storage of the others.
    ps->q_count[j] = 0;
    clear_quadratic_flags(ps, j);
    ++ps->coefs_modified;
  }
  detclock_charge(clock, 3 * work);
}

// Works in two passes over the quadratic columns: the first counts the products so that columns,
// rows and matrix space can be added once, the second creates them and squeezes out the consumed
// entries. Both use the same made_linear test, so the count matches what is filled in.
int mippreso_linearize_binary_products(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  (void)lp;
  if (ps == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const bool reformulated = ps->q_by_cholesky != 0 || ps->q_by_ldl != 0;
  if (ps->q_start == nullptr) {
    if (ps->q_diag != nullptr && !reformulated) {
      move_diagonal(ps, false, clock);
      if (ps->var_lattice != nullptr) mipvargcd_normalize(env, ps->var_lattice, ps->ctype);
    }
    return 0;
  }
  if (reformulated || (ps->reformulations & 2) == 0 || ps->linear == 0) return 0;
  const int32_t n0 = ps->ncols, m0 = ps->nrows;
  int32_t *marks = alloc_n<int32_t>(env->allocator, n0);
  if (marks == nullptr) return 1001;
  uint64_t work = 0;
  const auto bounded = [&](int32_t j) { return ps->lb[j] > -kInf && ps->ub[j] < kInf; };
  // A binary column qualifies only if all its live partners have finite bounds, since those bounds
  // become coefficients and right-hand sides of the envelope rows.
  for (int32_t k = 0; k < n0; ++k) {
    marks[k] = 0;
    if (!binary(ps, k) || removed(ps, k)) continue;
    bool ok = true;
    for (int64_t e = ps->q_start[k]; e < ps->q_start[k] + ps->q_count[k] && ok; ++e) {
      const int32_t p = ps->q_rowidx[e];
      if (p != k && p >= 0 && p < n0 && !removed(ps, p) && !bounded(p)) ok = false;
    }
    work += uint64_t(ps->q_count[k]);
    if (ok) marks[k] = kLinearisable;
  }
  // One qualifying factor is enough. Removed columns keep mark 0, so the second half of the test
  // also implies that p is live.
  const auto made_linear = [&](int32_t k, int32_t p) {
    return ((marks[k] & kLinearisable) != 0 && !removed(ps, p)) || (marks[p] & kLinearisable) != 0;
  };
  int64_t products = 0;
  for (int32_t k = 0; k < n0; ++k) {
    if (removed(ps, k)) continue;
    for (int64_t e = ps->q_start[k]; e < ps->q_start[k] + ps->q_count[k]; ++e) {
      const int32_t p = ps->q_rowidx[e];
      // The quadratic matrix holds each product in both mirror positions; taking p > k counts it
      // once.
      if (p > k && p < n0 && made_linear(k, p)) ++products;
    }
  }
  int status = 0;
  // Too many products for the matrix counts: nothing is linearised (the
  // compaction below would otherwise make columns that were never added).
  if (6 * products > 2147483647LL) {
    zlvsys_free(env->allocator, &marks);
    detclock_charge(clock, work);
    return 0;
  }
  int64_t free_at = 0, base = 0;
  // New rows are written behind the furthest row end, which need not belong to the last row.
  for (int32_t i = 0; i < m0; ++i) free_at = free_at > ps->row_end[i] ? free_at : ps->row_end[i];
  if (n0 > 0) base = ps->col_end[n0 - 1];
  if (m0 > 0 && ps->row_end[m0 - 1] > base) base = ps->row_end[m0 - 1];
  if (products > 0) {
    status = preutil_add_columns(env, ps, int32_t(products), 'C', 0.0, 0.0, 1.0);
    if (status == 0) status = preutil_add_rows(env, ps, int32_t(2 * products), 'L', 0.0);
    if (status == 0)
      status = preutil_grow_matrix(env, ps, (free_at > base ? free_at - base : 0) + 6 * products);
  }
  // Compact the quadratic objective column by column.
  int32_t l = 0;
  int64_t kept_total = 0;
  for (int32_t k = 0; k < n0 && status == 0; ++k) {
    const int64_t b = ps->q_start[k], end = b + ps->q_count[k];
    int64_t w = b;
    if (!removed(ps, k)) {
      for (int64_t e = b; e < end && status == 0; ++e) {
        const int32_t p = ps->q_rowidx[e];
        const double q = ps->q_value[e];
        if (p < 0 || p >= n0 || removed(ps, p)) continue;
        // A kept entry moves down to w, which never passes e, so the compaction can run in place.
        // Both factors are marked because both still have a quadratic term.
        if (!made_linear(k, p)) {
          ps->q_rowidx[w] = p;
          ps->q_value[w++] = q;
          marks[k] |= kStillQuadratic;
          marks[p] |= kStillQuadratic;
          continue;
        }
        if (p == k) {
          ps->obj[k] += 0.5 * q;
          continue;
        }
        if (p < k) continue;  // its mirror made the product
        const int32_t z = n0 + l;
        // The two mirror entries, each weighted one half, add up to the full q on z.
        ps->obj[z] = q;
        const double lk = ps->lb[k], uk = ps->ub[k], lp = ps->lb[p], up = ps->ub[p];
        if (binary(ps, k) && binary(ps, p)) {
          ps->ctype[z] = 'B';
        } else {
          // The product range must include 0, which a binary factor can force. With x_k in {0, 1}
          // and x_p in [-3, 5], z gets [-3, 5]; with x_p in [2, 5] it gets [0, 5].
          ps->ub[z] = up > 0 && uk > 0 ? up * uk : 0.0;
          ps->lb[z] = lp < 0 ? lp : lk < 0 ? lk : 0.0;
        }
        status = presolve_push_product_record(env, ps, z, k, p, q);
        if (status != 0) break;
        // Brings the cost to the minimisation sense: a positive s pushes z down, so only lower
        // envelopes are needed, and a negative s pushes it up.
        const double s = q * (ps->obj_sense < 0 ? -1.0 : 1.0);
        for (int32_t side = 0; side < 2; ++side) {
          // Product l owns column n0 + l and rows m0 + 2l and m0 + 2l + 1. With n0 = 10 and m0 =
          // 4, l = 2 gives column 12 and rows 8 and 9.
          const int32_t row = m0 + 2 * l + side;
          ps->row_start[row] = free_at;
          if (s != 0.0) {
            double ak, ap, r;
            if (s > 0) {  // z >= both lower envelopes
              // For x_k in {0, 1} and x_p in [-3, 5] the rows read -3 x_k - z <= 0 and 5 x_k + x_p
              // - z <= 5. At x_k = 1, x_p = 2 they give z >= 2, the exact product; at x_k = 0 they
              // give z >= 0.
              ak = side == 0 ? lp : up;
              ap = side == 0 ? lk : uk;
              r = side == 0 ? lk * lp : uk * up;
            } else {  // z <= both upper envelopes
              // The same ranges give -3 x_k + x_p - z >= -3 and 5 x_k - z >= 0, so x_k = 1, x_p =
              // 2 allows z up to 2 and x_k = 0 holds it at 0 or below.
              ak = side == 0 ? lp : up;
              ap = side == 0 ? uk : lk;
              r = side == 0 ? uk * lp : lk * up;
            }
            ps->sense[row] = s > 0 ? 'L' : 'G';
            ps->rhs[row] = r;
            const int32_t cols[3] = {k, p, z};
            const double vals[3] = {ak, ap, -1.0};
            for (int32_t t = 0; t < 3; ++t) {
              ps->row_colidx[free_at] = cols[t];
              ps->row_value[free_at++] = vals[t];
            }
            ps->row_count[row] = 3;
            ps->col_count0[k] += 1;
            ps->col_count0[p] += 1;
            ps->col_count0[z] += 1;
            ps->nnz += 3;
          }
          // With s = 0 the row stays empty, its start equal to its end, but it keeps its index so
          // the numbering by l holds.
          ps->row_end[row] = free_at;
        }
        ++l;
      }
    }
    ps->q_count[k] = int32_t(w - b);
    kept_total += w - b;
    work += uint64_t(end - b);
  }
  // Only columns that kept no quadratic entry lose the flag; a column still paired with another
  // must retain it.
  if (status == 0 && products > 0 && ps->col_lock != nullptr)
    for (int32_t j = 0; j < n0; ++j)
      if ((marks[j] & kStillQuadratic) == 0) clear_quadratic_flags(ps, j);
  zlvsys_free(env->allocator, &marks);
  if (status == 0) {
    if (ps->var_lattice != nullptr) mipvargcd_normalize(env, ps->var_lattice, ps->ctype);
    if (kept_total == 0) {
      Allocator *a = env->allocator;
      zlvsys_free(a, &ps->q_start);
      zlvsys_free(a, &ps->q_count);
      zlvsys_free(a, &ps->q_rowidx);
      zlvsys_free(a, &ps->q_value);
      ps->q_nnz = 0;
    } else {
      ps->q_nnz = kept_total;
    }
    if (ps->q_diag != nullptr) move_diagonal(ps, false, clock);
    // The activities are computed last, once the envelope rows are in place and the compaction has
    // succeeded.
    if (products > 0) {
      status = preutil_compact_rows(env, ps);
      if (status == 0) preutil_row_activities(ps, clock);
    }
  }
  detclock_charge(clock, 2 * work);
  return status;
}
