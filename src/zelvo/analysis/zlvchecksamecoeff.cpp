#include "zelvo/analysis/zlvchecksamecoeff.h"

#include <algorithm>
#include <cmath>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"

int zlvcheck_same_coefficients_vector(ZLVENV *env, int32_t owner, int32_t n,
                                      const int32_t *indices, const double *values,
                                      int32_t *work_index, double *work_value, int32_t code) {
  if (n < 2) return 0;
  for (int32_t k = 0; k < n; ++k) {
    work_value[k] = std::fabs(values[k]);
    work_index[k] = indices[k];
  }
  sort_dbl_int_asc(n, work_value, work_index, detmt_env_clock(env));
  for (int32_t k = 1; k < n; ++k) {
    const double a = work_value[k - 1], b = work_value[k];
    if (a == b || !(b - a < 1e-10)) continue;
    const ModelIssuePair data{owner, std::min(work_index[k - 1], work_index[k]),
                              std::max(work_index[k - 1], work_index[k])};
    const int s = zlvmodelasst_report(env, code, &data);
    if (s != 0) return s;
  }
  return 0;
}

int zlvcheck_same_coefficients(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const int32_t w = std::max(m, n);
  int32_t *wi = frame.alloc<int32_t>(w);
  double *wv = frame.alloc<double>(w);
  int32_t *ids = frame.alloc<int32_t>(w);
  if (wi == nullptr || wv == nullptr || ids == nullptr) return 1001;
  int s = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = d->matbeg[j];
    if ((s = zlvcheck_same_coefficients_vector(env, j, d->matcnt[j], d->matind + b,
                                               d->matval + b, wi, wv, 1050)) != 0)
      return s;
  }
  if (m > 0) {
    int64_t *beg = nullptr;
    int32_t *ind = nullptr;
    double *val = nullptr;
    if ((s = frame.rows(lp, &beg, &ind, &val)) != 0) return s;
    for (int32_t i = 0; i < m; ++i)
      if ((s = zlvcheck_same_coefficients_vector(env, i, static_cast<int32_t>(beg[i + 1] - beg[i]),
                                                 ind + beg[i], val + beg[i], wi, wv, 1049)) != 0)
        return s;
  }
  for (int32_t k = 0; k < w; ++k) ids[k] = k;
  if ((s = zlvcheck_same_coefficients_vector(env, -1, m, ids, d->rhs, wi, wv, 1056)) != 0) return s;
  if ((s = zlvcheck_same_coefficients_vector(env, -1, n, ids, d->obj, wi, wv, 1057)) != 0) return s;
  const int32_t objectives = zlvmultiobj_count(env, lp);
  if (objectives >= 2 && n > 0) {
    double *c = frame.alloc<double>(n);
    if (c == nullptr) return 1001;
    for (int32_t k = 1; k < objectives; ++k) {
      if ((s = zlvmultiobj_getobj(env, lp, "ZLVmultiobjgetobj", k, c, 0, n - 1, nullptr, nullptr,
                                  nullptr, nullptr, nullptr)) != 0)
        return s;
      if ((s = zlvcheck_same_coefficients_vector(env, k, n, ids, c, wi, wv, 1061)) != 0) return s;
    }
  }
  // No problem holds quadratic constraints; indicator constraints follow
  // with their linear parts, then lazy constraints and user cuts.
  const int32_t nind = constraints_ind_count(lp);
  for (int32_t t = 0; t < nind; ++t) {
    IndConstrView v{};
    if (constraints_ind_view(lp, t, &v) == 0) continue;
    int32_t *ti = wi;
    double *tv = wv;
    if (v.nz > w && ((ti = frame.alloc<int32_t>(v.nz)) == nullptr ||
                     (tv = frame.alloc<double>(v.nz)) == nullptr))
      return 1001;
    if ((s = zlvcheck_same_coefficients_vector(env, t, v.nz, v.ind, v.val, ti, tv, 1051)) != 0)
      return s;
  }
  for (const RowTable *t : {d->lazycons, d->usercuts}) {
    const int32_t code = t == d->lazycons ? 1054 : 1055;
    for (int32_t r = 0; t != nullptr && r < t->count; ++r) {
      const int64_t b = t->begin[r];
      const int32_t len = static_cast<int32_t>(t->begin[r + 1] - b);
      int32_t *ti = wi;
      double *tv = wv;
      if (len > w && ((ti = frame.alloc<int32_t>(len)) == nullptr || (tv = frame.alloc<double>(len)) == nullptr))
        return 1001;
      if ((s = zlvcheck_same_coefficients_vector(env, r, len, t->index + b, t->value + b, ti, tv, code)) != 0)
        return s;
    }
  }
  return 0;
}
