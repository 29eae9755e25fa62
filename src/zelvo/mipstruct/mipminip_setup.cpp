// Propagation set-up on a search state: row kinds and the row and
// objective ranges.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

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
  // The clause pool of the long cover and partition rows, its clause-to-row
  // map and the column copy without those rows are not built: no
  // propagation here keeps a row-clause state, so every row stays with the
  // row-by-row rules (mipminip_build_row_clauses can build the pool).
  Allocator *a = env->allocator;
  auto *range = static_cast<double *>(zlvsys_malloc(a, (size_t(m) + 1) * 8));
  if (range == nullptr) return 1001;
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
