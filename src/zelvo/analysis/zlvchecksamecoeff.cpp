/*
 * Finds coefficients that are almost but not exactly equal in absolute value, within one vector at
 * a time. The model-wide function feeds columns, rows, the right-hand side, the objectives and the
 * linear parts of the other constraints to the vector function, with a code for each kind.
 * Quadratic terms have two variables each and get a similar scan of their own. Work arrays are
 * shared across vectors, and the first nonzero status ends the check.
 */
#include "zelvo/analysis/zlvchecksamecoeff.h"

#include <algorithm>
#include <cmath>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"

// Works on copies in the caller's work arrays, which need room for n elements, because sorting
// would disturb the model. After the sort near-equal values are neighbours, so one sweep finds
// them; a run of three close values gives two reports.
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
    // 1 and -1.00000000001 become 1 and 1.00000000001, differ by 1e-11 and are reported; 1 and -1
    // are equal and skipped.
    if (a == b || !(b - a < 1e-10)) continue;
    // The sort may have reversed the pair, so the indices are put in ascending order.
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
  // Long enough for a column, a row, the right-hand side and the objective alike.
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
  // The right-hand side and the objectives are dense, so position and index are the same.
  for (int32_t k = 0; k < w; ++k) ids[k] = k;
  if ((s = zlvcheck_same_coefficients_vector(env, -1, m, ids, d->rhs, wi, wv, 1056)) != 0) return s;
  if ((s = zlvcheck_same_coefficients_vector(env, -1, n, ids, d->obj, wi, wv, 1057)) != 0) return s;
  const int32_t objectives = zlvmultiobj_count(env, lp);
  if (objectives >= 2 && n > 0) {
    double *c = frame.alloc<double>(n);
    if (c == nullptr) return 1001;
    // Starts at 1 because the vector d->obj has been examined above under 1057.
    for (int32_t k = 1; k < objectives; ++k) {
      if ((s = zlvmultiobj_getobj(env, lp, "ZLVmultiobjgetobj", k, c, 0, n - 1, nullptr, nullptr,
                                  nullptr, nullptr, nullptr)) != 0)
        return s;
      if ((s = zlvcheck_same_coefficients_vector(env, k, n, ids, c, wi, wv, 1061)) != 0) return s;
    }
  }
  // Work arrays for vectors longer than the shared ones; they grow to the
  // longest vector met, so the frame's blocks are taken once.
  int32_t *li = nullptr;
  double *lv = nullptr;
  int64_t lroom = 0;
  // Picks the shared arrays when len fits in w, else the growing pair; false means memory ran out.
  // The choice holds for one vector only, since a later call may replace li and lv.
  auto work = [&](int64_t len, int32_t **ti, double **tv) {
    *ti = wi;
    *tv = wv;
    if (len <= w) return true;
    if (len > lroom) {
      if ((li = frame.grow(li, len)) == nullptr || (lv = frame.grow(lv, len)) == nullptr)
        return false;
      lroom = len;
    }
    *ti = li;
    *tv = lv;
    return true;
  };
  // Quadratic constraints: the linear part, then the quadratic terms.
  const QConstrBlock *qcb = lp->qcdata;
  int32_t *qr = nullptr, *qc = nullptr;
  double *qv = nullptr;
  int64_t qroom = 0;
  for (int32_t q = 0; qcb != nullptr && q < qcb->count; ++q) {
    const QConstr *c = qcb->records[q];
    int32_t *ti = nullptr;
    double *tv = nullptr;
    if (!work(c->lincnt, &ti, &tv)) return 1001;
    if ((s = zlvcheck_same_coefficients_vector(env, q, c->lincnt, c->linind, c->linval, ti, tv,
                                               1052)) != 0)
      return s;
    const int64_t len = c->quadcnt;
    if (len < 2) continue;
    if (len > qroom) {
      if ((qr = frame.grow(qr, len)) == nullptr || (qc = frame.grow(qc, len)) == nullptr ||
          (qv = frame.grow(qv, len)) == nullptr)
        return 1001;
      qroom = len;
    }
    // Terms sharing a row variable, then terms sharing a column variable.
    for (int pass = 0; pass < 2; ++pass) {
      const int32_t *key = pass == 0 ? c->quadrow : c->quadcol;
      const int32_t *other = pass == 0 ? c->quadcol : c->quadrow;
      for (int64_t k = 0; k < len; ++k) {
        qr[k] = key[k];
        qc[k] = other[k];
        qv[k] = std::fabs(c->quadval[k]);
      }
      // Brings terms with the same key together, by ascending absolute value within a key, as the
      // neighbour comparison below requires.
      sort_intdbl_int_asc(len, qr, qv, qc, detmt_env_clock(env));
      for (int64_t k = 1; k < len; ++k) {
        if (qr[k] != qr[k - 1] || qv[k] == qv[k - 1] || !(qv[k] - qv[k - 1] < 1e-10)) continue;
        // In pass 0 the key is the shared row and fills both row slots; in pass 1 it fills both
        // column slots. Terms (1, 2) and (1, 4) with values 3 and 3.00000000001 give q, 1, 1, 2,
        // 4.
        const int32_t lo = std::min(qc[k - 1], qc[k]), hi = std::max(qc[k - 1], qc[k]);
        const ModelIssueQuadPair data = pass == 0 ? ModelIssueQuadPair{q, qr[k], qr[k], lo, hi}
                                                  : ModelIssueQuadPair{q, lo, hi, qr[k], qr[k]};
        if ((s = zlvmodelasst_report(env, 1053, &data)) != 0) return s;
      }
    }
  }
  // Indicator constraints with their linear parts, then lazy constraints
  // and user cuts.
  const int32_t nind = constraints_ind_count(lp);
  for (int32_t t = 0; t < nind; ++t) {
    IndConstrView v{};
    if (constraints_ind_view(lp, t, &v) == 0) continue;
    int32_t *ti = nullptr;
    double *tv = nullptr;
    if (!work(v.nz, &ti, &tv)) return 1001;
    if ((s = zlvcheck_same_coefficients_vector(env, t, v.nz, v.ind, v.val, ti, tv, 1051)) != 0)
      return s;
  }
  for (const RowTable *t : {d->lazycons, d->usercuts}) {
    // With a null table the loop below does not run, so the code chosen for it does not matter.
    const int32_t code = t == d->lazycons ? 1054 : 1055;
    for (int32_t r = 0; t != nullptr && r < t->count; ++r) {
      const int64_t b = t->begin[r];
      const int32_t len = static_cast<int32_t>(t->begin[r + 1] - b);
      int32_t *ti = nullptr;
      double *tv = nullptr;
      if (!work(len, &ti, &tv)) return 1001;
      if ((s = zlvcheck_same_coefficients_vector(env, r, len, t->index + b, t->value + b, ti, tv, code)) != 0)
        return s;
    }
  }
  return 0;
}
