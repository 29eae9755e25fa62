// Strengthened-row cuts (cut type 12): each model row, relaxed around the
// node LP point by dropping the terms that sit at their lower contribution
// there, is rewritten by the single-row strengthening and, when the result
// cuts the point off, bounded once more by a sub-MIP over the unrelaxed
// row and added to the cut pool. Every step uses global bounds, so the
// cuts are globally valid.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

int mipimpr_separate_tighten(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state,
                             int32_t cut_limit, int64_t nz_limit, CutPool *pool, int32_t slot, int32_t *cuts_out,
                             int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  auto finish = [&](int s) {
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return s;
  };
  if (cut_limit < 1 || nz_limit < 1 || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return finish(0);
  const LpData *ld = lp->lpdata;
  const auto *beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *rind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rval = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = ld->ctype;
  const int32_t m = std::min(ld->rows, state->prop_rows), ncols = ld->cols;
  if (m < 1 || state->prop_cols != ncols) return finish(0);
  if (worker == nullptr || worker->x == nullptr || beg == nullptr || end == nullptr || rind == nullptr ||
      rval == nullptr || types == nullptr || state->glb == nullptr || state->gub == nullptr || pool == nullptr)
    return finish(1004);
  const double *x = worker->x, *lb = state->glb, *ub = state->gub;
  // The worker's scratch arrays; without all four there is nothing to
  // work in.
  int32_t *ri = miptmp_borrow_int(env, worker, ncols);
  int32_t *si = miptmp_borrow_int(env, worker, ncols);
  double *rv = miptmp_borrow_dbl(env, worker, ncols);
  double *sv = miptmp_borrow_dbl(env, worker, ncols);
  auto give_back = [&]() {
    if (ri != nullptr) miptmp_return_int(worker, &ri, ncols);
    if (si != nullptr) miptmp_return_int(worker, &si, ncols);
    if (rv != nullptr) miptmp_return_dbl(worker, &rv, ncols);
    if (sv != nullptr) miptmp_return_dbl(worker, &sv, ncols);
  };
  if (ri == nullptr || si == nullptr || rv == nullptr || sv == nullptr) {
    give_back();
    return finish(1001);
  }
  int st = 0;
  uint64_t work = 0;
  auto is_int = [&](int32_t j) { return types[j] != 'C'; };
  for (int32_t i = 0; st == 0 && i < m; ++i) {
    // The limits are tested before each row: both sides of an equality
    // row are taken once the row is.
    if (cuts >= cut_limit || nz >= nz_limit) break;
    const char sense = ld->sense[i];
    // A ranged row is not a pair of sides at its right-hand side: left out.
    if (sense == 'R') continue;
    const int64_t rb = beg[i], re = end[i];
    // The scratch arrays hold one entry per column.
    if (re - rb > int64_t(ncols)) continue;
    // The strengthening counts every type but 'C' as integer: rows with a
    // semi-continuous column are left out.
    bool semi = false;
    for (int64_t k = rb; k < re && !semi; ++k) semi = types[rind[k]] == 'S';
    if (semi) continue;
    for (int side = 0; side < 2 && st == 0; ++side) {
      if (side == 0 && sense == 'G') continue;
      if (side == 1 && sense == 'L') break;
      const double F = (sense == 'G' || side == 1) ? -1.0 : 1.0;
      work += uint64_t(re - rb);
      double w = 0;
      for (int64_t k = rb; k < re; ++k) {
        const int32_t j = rind[k];
        if (is_int(j) && ub[j] - lb[j] > 1e-10) w = std::max(w, std::fabs(rval[k]));
      }
      // The side's row over its unfixed columns into (idx, v), its
      // right-hand side into rhs; with relax, columns whose term lies
      // within 0.01 w of its value at the nearer bound stay there too.
      auto gather = [&](bool relax, double &rhs, int32_t *idx, double *v) {
        rhs = F * ld->rhs[i];
        int32_t cnt = 0;
        for (int64_t k = rb; k < re; ++k) {
          const int32_t j = rind[k];
          const double a = F * rval[k];
          if (ub[j] - lb[j] < 1e-10) {
            rhs -= a * lb[j];
            continue;
          }
          const double R = a > 0 ? a * lb[j] : a * ub[j];
          if (relax && std::fabs(a * x[j] - R) < 0.01 * w) {
            rhs -= R;
            continue;
          }
          idx[cnt] = j;
          v[cnt++] = a;
        }
        return cnt;
      };
      double b = 0;
      int32_t n = gather(true, b, ri, rv);
      bool any_int = false;
      for (int32_t k = 0; k < n && !any_int; ++k) any_int = is_int(ri[k]);
      if (!any_int || n < 2) continue;
      int code = 0;
      mipimpr_strengthenrow(env, types, lb, ub, 3, &n, &b, ri, rv, nullptr, &code);
      if (code == 0) continue;
      double v = 0, act = 0;
      for (int32_t k = 0; k < n; ++k) {
        if (is_int(ri[k])) v = std::max(v, std::fabs(rv[k]));
        act += rv[k] * x[ri[k]];
      }
      work += 2 * uint64_t(n);
      if (!(act - b > 0.1 * std::max(0.1, v)) || n < 2) continue;
      // The unrelaxed row over its unfixed columns as the side row.
      double beta = 0;
      const int32_t sn = gather(false, beta, si, sv);
      int32_t changes = 0;
      st = mipivar_link->mipivar_strengthen_by_submip(env, types, lb, ub, &n, &b, beta, ri, rv, sn, si, sv, &changes);
      if (st != 0) break;
      if (n < 1) continue;
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      st = mipcpool_addpoolcut(env, pool, slot, 12, 0, n, 'L', b, 1e75, ri, rv, &dup, &pos, &rejected);
      if (st == 0 && !dup && !rejected) {
        ++cuts;
        nz += n;
      }
    }
  }
  detmt_charge(env, work);
  give_back();
  return finish(st);
}
