// Propagation set-up on a search state: row kinds, the clause pool of the
// long cover and partition rows, the column copy of the rows propagated
// one by one, and the row and objective ranges.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The column copy holding only the entries of rows propagated row by row;
// nothing is installed when every row qualifies. 0 or 1001.
int build_column_copy(ZLVENV *env, const LpData *d, const int32_t *kinds, const int64_t *rb, const int64_t *re,
                      MipSearchState *st) {
  const int32_t m = d->rows, n = d->cols;
  int64_t skipped = 0, kept = 0;
  for (int32_t i = 0; i < m; ++i)
    (mipminip_row_is_propagated(kinds[i], re[i] - rb[i]) ? kept : skipped) += re[i] - rb[i];
  if (skipped == 0) return 0;
  Allocator *a = env->allocator;
  auto *beg = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(n) + 1) * 8));
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(std::max<int64_t>(kept, 1)) * 4));
  auto *val = static_cast<double *>(zlvsys_malloc(a, size_t(std::max<int64_t>(kept, 1)) * 8));
  if (beg == nullptr || ind == nullptr || val == nullptr) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  int64_t p = 0;
  for (int32_t j = 0; j < n; ++j) {
    beg[j] = p;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= m || !mipminip_row_is_propagated(kinds[i], re[i] - rb[i]) || p >= kept) continue;
      ind[p] = i;
      val[p++] = d->matval[k];
    }
  }
  beg[n] = p;
  detmt_charge(env, uint64_t(kept + skipped) + uint64_t(n));
  mipsoln_set_prop_column_copy(env, st, beg, ind, val);
  return 0;
}

}  // namespace

void mipminip_clear(ZLVENV *env, MipSearchState *st) {
  if (env == nullptr || st == nullptr) return;
  mipsoln_set_row_ranges(env, st, nullptr);
  mipsoln_set_row_clause_pool(env, st, nullptr);
  mipsoln_set_clause_row_map(env, st, nullptr);
  mipsoln_set_prop_column_copy(env, st, nullptr, nullptr, nullptr);
}

int mipminip_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (env == nullptr || lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  mipminip_clear(env, st);
  int s = miprclas_classify(env, lp, st);
  if (s != 0) return s;
  const int32_t m = d->rows, n = d->cols;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  // The row-wise copy must describe this problem's rows and columns.
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != m ||
      st->prop_cols != n || st->glb == nullptr || st->gub == nullptr)
    return 0;
  Allocator *a = env->allocator;
  const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  const auto *counts = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  if (kinds != nullptr && counts != nullptr && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0) {
    int32_t cover = 0, packing = 0;
    for (int32_t k : {0, 1, 3, 4, 6, 7}) cover += counts[k];
    for (int32_t k : {2, 5, 8}) packing += counts[k];
    if (cover > 0) {
      ConflictPool *pool = nullptr;
      int32_t *map = nullptr;
      s = mipminip_build_row_clauses(env, m, n, rb, re, ri, rv, kinds, &pool, &map);
      // A row naming a column outside the problem leaves the rows unclaused.
      if (s != 0 && s != 1003) return s;
      if (pool != nullptr) {
        mipsoln_set_row_clause_pool(env, st, pool);
        mipsoln_set_clause_row_map(env, st, map);
      }
    }
    if (cover + packing > 0) {
      s = build_column_copy(env, d, kinds, rb, re, st);
      if (s != 0) {
        mipminip_clear(env, st);
        return s;
      }
    }
  }
  auto *range = static_cast<double *>(zlvsys_malloc(a, (size_t(m) + 1) * 8));
  if (range == nullptr) {
    // A failed set-up leaves none of its structures behind.
    mipminip_clear(env, st);
    return 1001;
  }
  mipminip_row_ranges(m, rb, re, ri, rv, st->glb, st->gub, range);
  int64_t nz = 0;
  for (int32_t i = 0; i < m; ++i) nz += re[i] - rb[i];
  // The objective range over the same bounds.
  const auto *oi = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_OBJIND].data);
  const auto *ov = static_cast<const double *>(st->slots[MIPSLOT_PROP_OBJVAL].data);
  double objrange = 0.0;
  for (int32_t k = 0; oi != nullptr && ov != nullptr && k < st->objrow_len && objrange < 1e20; ++k) {
    const int32_t j = oi[k];
    if (j < 0 || j >= n) continue;
    objrange = (st->glb[j] <= -1e20 || st->gub[j] >= 1e20)
                   ? 1e20
                   : std::max(objrange, std::fabs(ov[k] * (st->gub[j] - st->glb[j])));
  }
  st->objterm_range = std::min(objrange, 1e20);
  // The GUB-marked copy keeps its marks and takes the new ranges elsewhere.
  if (auto *marked = static_cast<double *>(st->slots[MIPSLOT_ROWVAL].data);
      marked != nullptr && st->slots[MIPSLOT_ROWVAL].shared_from == nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (marked[i] != 1e76) marked[i] = range[i];
  mipsoln_set_row_ranges(env, st, range);
  detmt_charge(env, 2 * uint64_t(nz) + uint64_t(m) + uint64_t(st->objrow_len));
  return 0;
}
