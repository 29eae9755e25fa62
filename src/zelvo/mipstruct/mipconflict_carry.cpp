// Conflicts of a search carried over a second presolve of its problem: the
// clauses over the searched problem's columns are rewritten over the
// columns of its new presolved problem.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

int mipconflict_transfer(ZLVENV *env, ZLVLP *r, ZLVLP *rp, ConflictPool *pool, ConflictPool **out) {
  *out = nullptr;
  if (pool == nullptr || pool->count == 0) return 0;
  const PresolveState *S = r != nullptr ? r->presolve : nullptr;
  if (S == nullptr || rp == nullptr || S->presolved != rp) return 1004;
  const int32_t n = r->lpdata->cols, pn = rp->lpdata->cols;
  // Clauses over other columns than the problem's cannot be read.
  if (pool->ncols != n) return 0;
  const int32_t *crush = nullptr;
  int st = preadv_crush_map(env, r, &crush);
  std::vector<double> fixed(size_t(std::max({S->ncols, n, 1})), 1e75);
  if (st == 0) st = preadv_fixed_values(env, r, fixed.data());
  if (st != 0) return st < 0 ? -st : st;
  // Kept columns by their new index; removed ones with a value decide
  // their entries (code -1, the value as the bound); others drop clauses.
  std::vector<int32_t> map(size_t(std::max(n, 1)), -3);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = crush != nullptr ? crush[j] : -3;
    if (c >= 0 && c < pn)
      map[size_t(j)] = c;
    else if (std::fabs(fixed[size_t(j)]) < 1e75)
      map[size_t(j)] = -1;
  }
  LpData *d = rp->lpdata;
  std::vector<double> plb(d->lb, d->lb + pn), pub(d->ub, d->ub + pn);
  ConflictPool *dst = nullptr;
  st = mipconflict_pool_create_default(env, &dst, pn);
  if (st == 0) {
    mipconflict_pool_rdlock(env, pool);
    st = mipconflict_crush_clauses(env, pool, n, map.data(), fixed.data(), fixed.data(), pn, dst, plb.data(),
                                   pub.data());
    mipconflict_pool_rdunlock(pool);
  }
  // Single entries tighten the new problem's bounds, integer ones rounded
  // inward; bounds that cross leave no point of interest.
  for (int32_t j = 0; j < pn && st == 0; ++j) {
    double l = plb[size_t(j)], u = pub[size_t(j)];
    if (l <= d->lb[j] && u >= d->ub[j]) continue;
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    if (t == 'B' || t == 'I') {
      if (l > -1e20) l = std::ceil(l - 1e-6);
      if (u < 1e20) u = std::floor(u + 1e-6);
    }
    l = std::max(l, d->lb[j]);
    u = std::min(u, d->ub[j]);
    if (l > u + 1e-9) {
      st = 1117;
      break;
    }
    d->lb[j] = l;
    d->ub[j] = std::max(l, u);
  }
  detmt_charge(env, 2 * uint64_t(n) + uint64_t(pn));
  if (st != 0 || dst->count == 0) {
    mipconflict_pool_free(env, &dst);
    return st;
  }
  *out = dst;
  return 0;
}

int mipconflict_carry_install(ZLVENV *env, MipSearchState *s, ConflictPool **carried) {
  if (carried == nullptr || *carried == nullptr) return 0;
  int st = s == nullptr ? 1004 : 0;
  auto *pool = s != nullptr ? static_cast<ConflictPool *>(s->conflicts) : nullptr;
  if (st == 0 && pool == nullptr) {
    s->conflicts = *carried;
    *carried = nullptr;
    return 0;
  }
  ConflictPool *c = *carried;
  if (st == 0 && pool->ncols != c->ncols) st = 1003;
  for (int32_t k = 0; k < c->count && st == 0; ++k) {
    const int64_t b = c->begins[k];
    st = mipconflict_pool_add(env, pool, int32_t(c->ends[k] - b), c->columns + b,
                              c->values != nullptr ? c->values + b : nullptr, c->senses + b, nullptr);
  }
  mipconflict_pool_free(env, carried);
  return st;
}
