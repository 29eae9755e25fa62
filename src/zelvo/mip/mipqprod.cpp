#include "zelvo/mip/mipqprod.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpblock.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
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

bool mipqprod_linearisable(ZLVENV *env, const ZLVLP *lp) {
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_QTOLININD, -1);
  if (mode == 0 || !mipqprod_binary_products(env, lp)) return false;
  // Automatic mode keeps a convex objective: the search on the kept
  // products has the tighter relaxation.
  const bool lin = mode == 1 || !mipqprod_convex(env, lp);
  if (mode == -1 && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 1)
    message_printf(env, env_results_channel(env),
                   lin ? "Classifier predicts products in MIQP should be linearized.\n"
                       : "Classifier predicts products in MIQP should not be linearized.\n");
  return lin;
}

bool mipqprod_binary_products(ZLVENV *env, const ZLVLP *lp) {
  const QMatrix *q = qmatrix(lp);
  if (q == nullptr || lp->lpdata == nullptr || lp->lpdata->ctype == nullptr) return false;
  const LpData *d = lp->lpdata;
  if (ouris_has_qconstraints(lp) || (d->sos != nullptr && d->sos->count > 0) ||
      (d->indset != nullptr && d->indset->count > 0) || (d->gconstr != nullptr && d->gconstr->total > 0) ||
      d->lazycons != nullptr || d->rngval != nullptr)
    return false;
  bool ok = true, any = false;
  const char *ct = d->ctype;
  each_entry(q, d->cols, [&](int32_t i, int32_t j, double) {
    any = true;
    ok = ok && ct[i] == 'B' && ct[j] == 'B';
  });
  detmt_charge(env, uint64_t(d->cols) + 1);
  return ok && any;
}

bool mipqprod_convex(ZLVENV *env, const ZLVLP *lp) {
  const QMatrix *q = qmatrix(lp);
  if (q == nullptr) return true;
  const int32_t n = lp->lpdata->cols;
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  // The columns that Q touches, renumbered.
  std::vector<int32_t> at(static_cast<size_t>(n), -1);
  int32_t k = 0;
  double big = 0;
  each_entry(q, n, [&](int32_t i, int32_t j, double v) {
    if (at[size_t(i)] < 0) at[size_t(i)] = k++;
    if (at[size_t(j)] < 0) at[size_t(j)] = k++;
    big = std::max(big, std::fabs(v));
  });
  constexpr int32_t kDenseLimit = 400;
  if (k > kDenseLimit) {
    // Diagonal dominance certifies convexity without a factor.
    std::vector<double> diag(size_t(n), 0.0), off(size_t(n), 0.0);
    each_entry(q, n, [&](int32_t i, int32_t j, double v) {
      if (i == j) diag[size_t(i)] += sense * v;
      else off[size_t(i)] += std::fabs(v);
    });
    detmt_charge(env, 4 * uint64_t(n));
    for (int32_t j = 0; j < n; ++j)
      if (diag[size_t(j)] < off[size_t(j)]) return false;
    return true;
  }
  // Cholesky factor of sense * Q + eps I, dense over the touched columns.
  const size_t K = size_t(k);
  std::vector<double> a(K * K, 0.0);
  each_entry(q, n, [&](int32_t i, int32_t j, double v) { a[size_t(at[size_t(i)]) * K + size_t(at[size_t(j)])] += sense * v; });
  const double eps = 1e-9 * (1.0 + big);
  for (size_t c = 0; c < K; ++c) {
    double p = a[c * K + c] + eps;
    for (size_t t = 0; t < c; ++t) p -= a[c * K + t] * a[c * K + t];
    if (!(p > 0)) {
      detmt_charge(env, uint64_t(c) * K * K / 3 + 1);
      return false;
    }
    const double r = std::sqrt(p);
    a[c * K + c] = r;
    for (size_t i = c + 1; i < K; ++i) {
      double s = a[i * K + c];
      for (size_t t = 0; t < c; ++t) s -= a[i * K + t] * a[c * K + t];
      a[i * K + c] = s / r;
    }
  }
  detmt_charge(env, uint64_t(K) * K * K / 3 + 1);
  return true;
}

int mipqprod_linearise(ZLVENV *env, ZLVLP *lp, ZLVLP **out) {
  *out = nullptr;
  const QMatrix *q = qmatrix(lp);
  if (q == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  // Product coefficients per pair i < j, squares into the linear part.
  std::vector<double> obj(d->obj, d->obj + n);
  std::vector<std::pair<int64_t, double>> pairs;
  each_entry(q, n, [&](int32_t i, int32_t j, double v) {
    if (i == j) obj[size_t(i)] += 0.5 * v;  // x^2 = x for a binary
    else pairs.emplace_back(int64_t(std::min(i, j)) * n + std::max(i, j), 0.5 * v);
  });
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::pair<int64_t, double>> prod;
  for (const auto &e : pairs) {
    if (!prod.empty() && prod.back().first == e.first) prod.back().second += e.second;
    else prod.push_back(e);
  }
  prod.erase(std::remove_if(prod.begin(), prod.end(), [](const auto &e) { return e.second == 0.0; }), prod.end());
  const int32_t np = int32_t(prod.size());
  const int32_t N = n + np, M = m + 3 * np;
  std::vector<double> lb(d->lb, d->lb + n), ub(d->ub, d->ub + n), rhs(d->rhs, d->rhs + m);
  std::vector<char> sense(d->sense, d->sense + m);
  std::string ctype(d->ctype, size_t(n));
  // Column-wise matrix: the problem's columns gain their product rows.
  std::vector<std::vector<std::pair<int32_t, double>>> extra(static_cast<size_t>(n));
  std::vector<int64_t> beg;
  std::vector<int32_t> cnt, ind;
  std::vector<double> val;
  for (int32_t k = 0; k < np; ++k) {
    const int32_t i = int32_t(prod[size_t(k)].first / n), j = int32_t(prod[size_t(k)].first % n);
    const int32_t r = m + 3 * k;
    // y - x_i <= 0, y - x_j <= 0, y - x_i - x_j >= -1.
    extra[size_t(i)].emplace_back(r, -1.0);
    extra[size_t(j)].emplace_back(r + 1, -1.0);
    extra[size_t(i)].emplace_back(r + 2, -1.0);
    extra[size_t(j)].emplace_back(r + 2, -1.0);
    rhs.insert(rhs.end(), {0.0, 0.0, -1.0});
    sense.insert(sense.end(), {'L', 'L', 'G'});
  }
  for (int32_t j = 0; j < n; ++j) {
    beg.push_back(int64_t(ind.size()));
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) ind.push_back(d->matind[t]), val.push_back(d->matval[t]);
    for (const auto &e : extra[size_t(j)]) ind.push_back(e.first), val.push_back(e.second);
    cnt.push_back(int32_t(int64_t(ind.size()) - beg.back()));
  }
  for (int32_t k = 0; k < np; ++k) {
    beg.push_back(int64_t(ind.size()));
    for (int32_t t = 0; t < 3; ++t) ind.push_back(m + 3 * k + t), val.push_back(1.0);
    cnt.push_back(3);
    obj.push_back(prod[size_t(k)].second);
    lb.push_back(0.0);
    ub.push_back(1.0);
    ctype += 'C';
  }
  detmt_charge(env, uint64_t(d->matbeg[n > 0 ? n - 1 : 0]) + 8 * uint64_t(np) + 2 * uint64_t(n + m));
  int st = 0;
  ZLVLP *w = load_createprob(env, &st, "qlin");
  if (w == nullptr) return st != 0 ? st : 1001;
  if (ind.empty()) ind.push_back(0), val.push_back(0.0);
  st = uchange_copylp(env, w, N, M, d->objsen, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                      ind.data(), val.data(), lb.data(), ub.data(), nullptr, nullptr, nullptr);
  if (st == 0) st = miprtbds_copyctype(env, w, ctype.c_str());
  if (st == 0) st = uchange_setobjoffset(env, w, d->objoffset);
  if (st != 0) {
    load_freeprob(env, &w);
    return st;
  }
  *out = w;
  return 0;
}
