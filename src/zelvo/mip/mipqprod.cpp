#include "zelvo/mip/mipqprod.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpblock.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

const QMatrix *qmatrix(const ZLVLP *p) { return p != nullptr && p->qpdata != nullptr ? p->qpdata->q : nullptr; }

// Visits every stored entry (i, j, value) of Q.
template <class F>
void each_entry(const QMatrix *q, int32_t n, F &&f) {
  if (q->diagonal) {
    for (int32_t j = 0; j < n && j < q->colcap; ++j)
      if (q->diag[j] != 0.0) f(j, j, q->diag[j]);
    return;
  }
  for (int32_t j = 0; j < n && j < q->colcap; ++j)
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) f(q->rowind[t], j, q->val[t]);
}

}  // namespace

int mipqprod_restrict(ZLVENV *child, ZLVLP *sub, const ZLVLP *p, const int32_t *map, const int8_t *keep,
                      const double *fixed, int32_t nsub, double *subobj, double *offset) {
  const QMatrix *q = qmatrix(p);
  if (q == nullptr || nsub <= 0) return 0;
  const int32_t n = p->lpdata->cols;
  auto value = [&](int32_t j) { return keep[j] != 0 ? fixed[j] : 0.0; };
  Allocator *a = child->allocator;
  // First pass: fixed parts and the entry count of every sub-column.
  int64_t *beg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(nsub) + 1, sizeof(int64_t)));
  int32_t *cnt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(nsub), sizeof(int32_t)));
  if (beg == nullptr || cnt == nullptr) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    return 1001;
  }
  int64_t nz = 0;
  each_entry(q, n, [&](int32_t i, int32_t j, double v) {
    if (i < 0 || i >= n) return;
    const int32_t ci = map[i], cj = map[j];
    if (ci >= 0 && cj >= 0) {
      ++cnt[cj];
      ++nz;
    } else if (ci >= 0) {
      subobj[ci] += 0.5 * v * value(j);
    } else if (cj >= 0) {
      subobj[cj] += 0.5 * v * value(i);
    } else {
      *offset += 0.5 * v * value(i) * value(j);
    }
  });
  int st = 0;
  if (nz > 0) {
    for (int32_t c = 0; c < nsub; ++c) beg[c + 1] = beg[c] + cnt[c];
    int32_t *ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(nz) * sizeof(int32_t)));
    double *val = static_cast<double *>(zlvsys_malloc(a, size_t(nz) * sizeof(double)));
    if (ind == nullptr || val == nullptr) {
      st = 1001;
    } else {
      // Second pass: the free-by-free entries at the mapped positions.
      for (int32_t c = 0; c < nsub; ++c) cnt[c] = 0;
      each_entry(q, n, [&](int32_t i, int32_t j, double v) {
        if (i < 0 || i >= n || map[i] < 0 || map[j] < 0) return;
        const int32_t cj = map[j];
        const int64_t at = beg[cj] + cnt[cj]++;
        ind[at] = map[i];
        val[at] = v;
      });
      st = qpload_copyquad(child, sub, beg, cnt, ind, val);
    }
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
  }
  // The linear objective the fixed products changed.
  int32_t *all = st == 0 ? static_cast<int32_t *>(zlvsys_malloc(a, size_t(nsub) * sizeof(int32_t))) : nullptr;
  if (st == 0 && all == nullptr) st = 1001;
  if (st == 0) {
    for (int32_t c = 0; c < nsub; ++c) all[c] = c;
    st = uchange_chgobj(child, sub, nsub, all, subobj);
  }
  zlvsys_free(a, &all);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  return st;
}

double mipqprod_value(const ZLVLP *p, const double *x) {
  const QMatrix *q = qmatrix(p);
  if (q == nullptr || x == nullptr) return 0.0;
  double s = 0.0;
  each_entry(q, p->lpdata->cols, [&](int32_t i, int32_t j, double v) { s += x[i] * v * x[j]; });
  return 0.5 * s;
}

namespace {

// The product of two bounds: 0 against a zero factor even when the other
// is infinite, +-1e20 when a factor is infinite.
double bound_product(double a, double b) {
  if (a == 0.0 || b == 0.0) return 0.0;
  if (std::fabs(a) >= 1e20 || std::fabs(b) >= 1e20) return (a > 0) == (b > 0) ? 1e20 : -1e20;
  return a * b;
}

}  // namespace

double mipqprod_floor(const ZLVLP *p, double sense) {
  const QMatrix *q = qmatrix(p);
  if (q == nullptr) return 0.0;
  const LpData *d = p->lpdata;
  const int32_t n = d->cols;
  double f = 0.0;
  if (q->diagonal) {
    for (int32_t j = 0; j < n && j < q->colcap; ++j) {
      const double v = sense * q->diag[j];
      if (v == 0.0) continue;
      const double lb = d->lb[j], ub = d->ub[j];
      if (v > 0) {
        const double near = lb > 0 ? lb : ub < 0 ? ub : 0.0;
        f += 0.5 * v * near * near;
      } else {
        if (lb <= -1e20 || ub >= 1e20) return -1e75;
        const double far = std::max(std::fabs(lb), std::fabs(ub));
        f += 0.5 * v * far * far;
      }
    }
    return f;
  }
  bool unbounded = false;
  each_entry(q, n, [&](int32_t h, int32_t k, double value) {
    const double v = sense * value;
    if (unbounded || v == 0.0 || h < 0 || h >= n) return;
    const double pr[4] = {bound_product(d->lb[h], d->lb[k]), bound_product(d->lb[h], d->ub[k]),
                          bound_product(d->ub[h], d->lb[k]), bound_product(d->ub[h], d->ub[k])};
    if (v > 0) {
      const double m = std::min(std::min(pr[0], pr[1]), std::min(pr[2], pr[3]));
      if (m <= -1e20)
        unbounded = true;
      else
        f += 0.5 * v * m;
    } else {
      const double m = std::max(std::max(pr[0], pr[1]), std::max(pr[2], pr[3]));
      if (m >= 1e20)
        unbounded = true;
      else
        f += 0.5 * v * m;
    }
  });
  return unbounded ? -1e75 : f;
}

int mipqprod_restrict_qconstrs(ZLVENV *child, ZLVLP *sub, const ZLVLP *p, const int32_t *map, const int8_t *keep,
                               const double *fixed, double tol, int *infeasible) {
  const QConstrBlock *b = p->qcdata;
  if (b == nullptr || b->count <= 0) return 0;
  const int32_t n = p->lpdata->cols, nsub = sub->lpdata->cols;
  auto value = [&](int32_t j) { return keep[j] != 0 ? fixed[j] : 0.0; };
  Allocator *a = child->allocator;
  int64_t cap = 1;
  for (int32_t i = 0; i < b->count; ++i)
    cap = std::max(cap, int64_t(b->records[i]->lincnt) + 2 * b->records[i]->quadcnt + 1);
  // Linear terms are summed per sub-column in lin (dense), listed in lind.
  double *lin = static_cast<double *>(zlvsys_calloc(a, size_t(std::max(nsub, 1)), sizeof(double)));
  int32_t *lind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(cap)));
  double *lval = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(cap)));
  int32_t *qr = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(cap)));
  int32_t *qc = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(cap)));
  double *qv = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(cap)));
  int st = lin == nullptr || lind == nullptr || lval == nullptr || qr == nullptr || qc == nullptr || qv == nullptr
               ? 1001
               : 0;
  uint64_t work = 0;
  for (int32_t i = 0; st == 0 && i < b->count; ++i) {
    const QConstr *c = b->records[i];
    double rhs = c->rhs;
    int32_t nl = 0;
    int64_t nq = 0;
    auto add_lin = [&](int32_t s, double v) {
      if (lin[s] == 0.0) lind[nl++] = s;
      lin[s] += v;
      if (lin[s] == 0.0) lin[s] = 1e-300;  // keeps the listed entry unique
    };
    bool bad = false;
    for (int32_t k = 0; k < c->lincnt && !bad; ++k) {
      const int32_t j = c->linind[k];
      if (j < 0 || j >= n) {
        bad = true;
        break;
      }
      if (map[j] >= 0) add_lin(map[j], c->linval[k]);
      else rhs -= c->linval[k] * value(j);
    }
    for (int64_t k = 0; k < c->quadcnt && !bad; ++k) {
      const int32_t r = c->quadrow[k], q = c->quadcol[k];
      if (r < 0 || r >= n || q < 0 || q >= n) {
        bad = true;
        break;
      }
      const double v = c->quadval[k];
      if (map[r] >= 0 && map[q] >= 0) {
        qr[nq] = map[r];
        qc[nq] = map[q];
        qv[nq++] = v;
      } else if (map[r] >= 0) {
        add_lin(map[r], v * value(q));
      } else if (map[q] >= 0) {
        add_lin(map[q], v * value(r));
      } else {
        rhs -= v * value(r) * value(q);
      }
    }
    if (bad) {
      st = 1003;
      break;
    }
    int32_t kept = 0;
    for (int32_t t = 0; t < nl; ++t) {
      const int32_t s = lind[t];
      const double v = lin[s] == 1e-300 ? 0.0 : lin[s];
      lin[s] = 0.0;
      if (v != 0.0) {
        lind[kept] = s;
        lval[kept++] = v;
      }
    }
    work += uint64_t(c->lincnt) * 2 + uint64_t(c->quadcnt) * 3 + uint64_t(nl) + 2;
    if (nq > 0) {
      st = socpload_addqconstr(child, sub, kept, nq, rhs, c->sense, lind, lval, qr, qc, qv, nullptr);
    } else if (kept > 0) {
      const int64_t beg0 = 0;
      st = uchange_addrows(child, sub, 0, 1, kept, &rhs, &c->sense, &beg0, lind, lval, nullptr, nullptr);
    } else {
      const bool ok = c->sense == 'L' ? rhs >= -tol : c->sense == 'G' ? rhs <= tol : std::fabs(rhs) <= tol;
      if (!ok && infeasible != nullptr) *infeasible = 1;
    }
  }
  detmt_charge(child, work);
  zlvsys_free(a, &lin);
  zlvsys_free(a, &lind);
  zlvsys_free(a, &lval);
  zlvsys_free(a, &qr);
  zlvsys_free(a, &qc);
  zlvsys_free(a, &qv);
  return st;
}

bool mipqprod_qconstrs_hold(ZLVENV *env, const ZLVLP *p, const int8_t *keep, const double *fixed, double tol) {
  const QConstrBlock *b = p->qcdata;
  if (b == nullptr) return true;
  const int32_t n = p->lpdata->cols;
  auto value = [&](int32_t j) { return j >= 0 && j < n && keep[j] != 0 ? fixed[j] : 0.0; };
  uint64_t work = 0;
  bool ok = true;
  for (int32_t i = 0; ok && i < b->count; ++i) {
    const QConstr *c = b->records[i];
    double act = 0;
    for (int32_t k = 0; k < c->lincnt; ++k) act += c->linval[k] * value(c->linind[k]);
    for (int64_t k = 0; k < c->quadcnt; ++k) act += c->quadval[k] * value(c->quadrow[k]) * value(c->quadcol[k]);
    ok = c->sense == 'L' ? act <= c->rhs + tol : c->sense == 'G' ? act >= c->rhs - tol : std::fabs(act - c->rhs) <= tol;
    work += uint64_t(c->lincnt) + 2 * uint64_t(c->quadcnt) + 1;
  }
  detmt_charge(env, work);
  return ok;
}
