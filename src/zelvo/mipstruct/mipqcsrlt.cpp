/*
 * Multiplies rows of the problem by a variable x_t and keeps the results that the current point
 * violates. For each t a map leads from a partner column to the pair's product column. Row terms
 * with a product column are replaced by it, fixed columns join the coefficient of x_t, and the
 * remaining ones are replaced by bounds. The map is filled before the rows are scanned and cleared
 * after them. Cuts go to the pool for global calls and to the worker's list otherwise.
 */
#include "zelvo/mipstruct/mipqcsrlt.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcscov.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr int kCutType = 20;
constexpr double kFixed = 1e-10;
// A bound of this magnitude or more may not stand in for a column without a product.
constexpr double kHuge = 1e7;

const LinearisationRecord *record_of(const ZLVLP *lp, const ZLVLP *node_lp) {
  if (mipqload_has_data(lp)) return lp->linearisation;
  if (mipqload_has_data(node_lp)) return node_lp->linearisation;
  return nullptr;
}

}  // namespace

int mipqcsrlt_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                       MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                       int global, int32_t *cuts_out, int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  uint64_t work = 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : nullptr;
  auto finish = [&](int st) {
    if (clock != nullptr) detclock_charge(clock, work);
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return st;
  };
  const LinearisationRecord *rec = record_of(lp, node_lp);
  if (cut_budget < 1 || nz_budget < 1 || rec == nullptr || rec->nproducts <= 0) return finish(0);
  if (ctx == nullptr || worker == nullptr) return finish(1004);
  int st = mipcck_load_context(env, ctx, lp, node_lp, state, worker, 0);
  if (st != 0) return finish(st);
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->ub == nullptr || ctx->row_begin == nullptr)
    return finish(1004);
  const int32_t n = ctx->ncols;
  // The record lists the first n - p columns; the last p are its products.
  const int32_t base = rec->ncols;
  if (base < 0 || int64_t(base) + rec->nproducts != n) return finish(0);
  // When the model's own row count is known, rows behind it are not multiplied.
  const int32_t nrows = std::min(ctx->model_rows > 0 ? ctx->model_rows : ctx->nrows, ctx->nrows);
  if (nrows <= 0) return finish(0);
  // Cuts for the pool are derived from the global bounds; node bounds serve only the worker's
  // local list.
  const double *l = ctx->lb, *u = ctx->ub;
  if (!global) {
    st = mipcscov_load_node_bounds(env, ctx, state, node_lp, worker);
    if (st != 0) return finish(st);
    l = ctx->local_lb;
    u = ctx->local_ub;
  }
  CutList *local = nullptr;
  if (!global) {
    local = static_cast<CutList *>(worker->cutlist);
    if (local == nullptr) {
      st = mipcpool_newcutlist(env, 1000, 10000, kCutDupNone, 0, nullptr, &local);
      if (st != 0) return finish(st);
      worker->cutlist = local;
    }
  } else if (pool == nullptr) {
    return finish(1004);
  }
  std::vector<int32_t> map, ind;
  std::vector<double> val;
  try {
    map.assign(size_t(base), -1);
    // One place per listed column and one more for x_t's own term.
    ind.resize(size_t(base) + 1);
    val.resize(size_t(base) + 1);
  } catch (const std::bad_alloc &) {
    return finish(1001);
  }
  const double *x = ctx->x;
  // Budgets are tested before a row is tried, so the last cut may carry nz past nz_budget.
  for (int32_t t = 0; t < base && cuts < cut_budget && nz < nz_budget && st == 0; ++t) {
    const int32_t k = rec->qcnt[t];
    if (k <= 0 || u[t] - l[t] <= kFixed) continue;
    // P and Q tell whether x_t is known to be nonnegative or nonpositive. N turns the violation
    // tests round for a nonpositive x_t, since multiplying by it reverses an inequality.
    const bool P = l[t] >= 0, Q = u[t] <= 0;
    const double N = u[t] <= 0 ? -1.0 : 1.0;
    const int64_t b0 = rec->qbeg[t];
    for (int64_t e = b0; e < b0 + k; ++e) {
      const int32_t c = rec->qrows[e], y = rec->prodimages[e];
      if (c >= 0 && c < base && y >= base && y < n) map[size_t(c)] = y;
    }
    work += uint64_t(k);
    const double xt = x[t];
    for (int32_t r = 0; r < nrows && cuts < cut_budget && nz < nz_budget; ++r) {
      const char sense = ctx->row_sense[r];
      const int64_t rb = ctx->row_begin[r], re = ctx->row_end[r];
      // Rows much longer than t's list are left out because too many terms would lack a product.
      // With k = 9 a length of 10 passes, as 0.9 * 10 does not exceed 9, while 11 is skipped.
      int64_t len = re - rb;
      if (sense != 'E' && len > 0) --len;  // the slack entry
      // Against the length of t's list, entries without a product column included.
      if (len - 5 > k || 0.9 * double(len) > double(k)) continue;
      // Without a known sign of x_t the direction of a multiplied inequality is undecided.
      // Equalities go on, but only if each of their unfixed columns has a product.
      if (sense != 'E' && !P && !Q) continue;
      double b = ctx->row_rhs[r], S = 0, Thi = 0, Tlo = 0, Amax = 0, Amin = 1e75;
      bool Vhi = true, Vlo = true, stop = false;
      int32_t U = 0, m = 0;
      work += uint64_t(len);
      for (int64_t e = rb; e < re && !stop; ++e) {
        const int32_t c = ctx->row_col[e];
        if (c < 0 || c >= n) continue;  // slack
        const double a = ctx->row_val[e];
        if (u[c] - l[c] <= kFixed) {
          // The fixed column's part times x_t is linear in x_t, so it can move into the
          // coefficient b.
          b -= a * l[c];
        } else if (c < base && map[size_t(c)] >= 0) {
          const int32_t y = map[size_t(c)];
          ind[size_t(m)] = y;
          val[size_t(m)] = a;
          ++m;
          S += a * x[y];
          Amax = std::max(Amax, std::fabs(a));
          Amin = std::min(Amin, std::fabs(a));
        } else {
          if (!P && !Q) {
            stop = true;
            break;
          }
          // Thi and Tlo gather the largest and smallest activity of the columns without a product.
          // Either sum is given up at its first huge bound, and the row is given up once both are.
          const double hi = a > 0 ? u[c] : l[c], lo = a > 0 ? l[c] : u[c];
          if (Vhi && std::fabs(hi) < kHuge) Thi += a * hi;
          else Vhi = false;
          if (Vlo && std::fabs(lo) < kHuge) Tlo += a * lo;
          else Vlo = false;
          if (!Vhi && !Vlo) stop = true;
          ++U;
        }
      }
      if (stop || m == 0) continue;
      char cut_sense = 0;
      // Appends x_t's term and keeps the cut when its violation, relative
      // to the largest coefficient, exceeds 1e-5 on the given side.
      auto derive = [&](char side, double c0) -> bool {
        // Works on copies and commits them only on success. After a failure m is unchanged, so the
        // term written behind it is ignored.
        double s2 = S, amax = Amax, amin = Amin;
        int32_t m2 = m;
        if (std::fabs(c0) > 1e-13) {
          ind[size_t(m2)] = t;
          val[size_t(m2)] = -c0;
          ++m2;
          s2 -= c0 * xt;
          amax = std::max(amax, std::fabs(c0));
          amin = std::min(amin, std::fabs(c0));
        }
        const double viol = side == 'G' ? -N * s2 : N * s2;
        if (!(viol / amax > 1e-5)) return false;
        m = m2, Amax = amax, Amin = amin;
        cut_sense = side == 'G' ? (P ? 'G' : 'L') : (P ? 'L' : 'G');
        return true;
      };
      bool keep = false;
      // For x_1 + x_2 >= 3 with a product y for x_1, none for x_2 <= 2, and x_t >= 0, the
      // coefficient is 3 - 2 = 1 and the cut is y - x_t >= 0. At y = 1, x_t = 2 it is violated by
      // 1.
      if (sense == 'G') {
        if (Vhi && N * ((b - Thi) * xt - S) > 0) keep = derive('G', b - Thi);
      } else if (sense == 'L') {
        if (Vlo && N * (S - (b - Tlo) * xt) > 0) keep = derive('L', b - Tlo);
      } else if (U == 0) {
        // With no column left over, the row times x_t is an identity that holds for either sign of
        // x_t, so the cut remains an equality.
        if (std::fabs(S - b * xt) > 0) {
          double s2 = S, amax = Amax, amin = Amin;
          int32_t m2 = m;
          // The identity's range and relative test read the product
          // coefficients only.
          if (b != 0) {
            ind[size_t(m2)] = t;
            val[size_t(m2)] = -b;
            ++m2;
          }
          s2 -= b * xt;
          if (std::fabs(s2) / amax > 1e-5) {
            keep = true;
            m = m2, Amax = amax, Amin = amin;
            cut_sense = 'E';
          }
        }
      } else {
        // Both sides of the equality; a violated side that fails the
        // relative test gives no cut.
        const bool lo_viol = Vlo && N * (S - (b - Tlo) * xt) > 0;
        if (lo_viol) keep = derive('L', b - Tlo);
        else if (Vhi && N * ((b - Thi) * xt - S) > 0) keep = derive('G', b - Thi);
      }
      // Cuts whose largest and smallest coefficients differ by a factor above 1e6 are dropped.
      if (!keep || Amax / Amin > 1e6) continue;
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      // Each term carries x_t, so the right-hand side is 0 and the row's constant sits in x_t's
      // coefficient.
      st = global ? mipcpool_addpoolcut(env, pool, slot, kCutType, 1, m, cut_sense, 0.0, 1e75, ind.data(),
                                        val.data(), &dup, &pos, &rejected)
                  : mipcpool_addcut(env, local, kCutType, 1, m, cut_sense, 0.0, 1e75, ind.data(), val.data(), &dup,
                                    &pos, &rejected);
      if (st != 0) break;
      if (!rejected && !dup) {
        ++cuts;
        nz += m;
      }
    }
    // Clears just the entries t may have set, which costs k steps instead of base. Left in place,
    // they would pair the next t with wrong products.
    for (int64_t e = b0; e < b0 + k; ++e) {
      const int32_t c = rec->qrows[e];
      if (c >= 0 && c < base) map[size_t(c)] = -1;
    }
  }
  return finish(st);
}
