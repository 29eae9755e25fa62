#include "zelvo/mip/mipqprod.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipqload_link.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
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

// A general integer column of at most this range is written in binary
// digits when its products need a binary factor.
constexpr double kMaxExpandRange = 65535.0;

bool bounded_column(const LpData *d, int32_t j) {
  const char t = d->ctype[j];
  return (t == 'B' || t == 'C' || t == 'I') && d->lb[j] > -1e20 && d->ub[j] < 1e20;
}

// Whether column j is a general integer that binary digits can write:
// x = ceil(l) + sum 2^k b_k over its rounded bounds.
bool expandable_column(const LpData *d, int32_t j) {
  if (d->ctype[j] != 'I' || !bounded_column(d, j)) return false;
  const double lo = std::ceil(d->lb[j]), hi = std::floor(d->ub[j]);
  return hi >= lo && hi - lo <= kMaxExpandRange;
}

// Whether the entry (i, j) of Q becomes exact linear rows: a square of a
// binary or of an expandable integer, or a product with one binary or
// expandable factor and a bounded partner.
bool entry_linearisable(const LpData *d, int32_t i, int32_t j) {
  const auto factor = [&](int32_t c) { return d->ctype[c] == 'B' || expandable_column(d, c); };
  if (i == j) return factor(i);
  return (factor(i) && bounded_column(d, j)) || (factor(j) && bounded_column(d, i));
}

bool qrow_convex(ZLVENV *env, const QConstr *c, int32_t n);

// Column bounds with those the rows imply: rounds of activity bounds over
// the rows ('L', 'G', 'E'; ranged rows are left out) until no bound moves by
// more than 1e-9 relative, at most 20. A bound is only tightened.
struct Bounds {
  std::vector<double> lb, ub;
};

Bounds implied_bounds(ZLVENV *env, const LpData *d) {
  const int32_t n = d->cols, m = d->rows;
  Bounds b{std::vector<double>(d->lb, d->lb + n), std::vector<double>(d->ub, d->ub + n)};
  // Row-wise copy of the matrix.
  std::vector<std::vector<std::pair<int32_t, double>>> rows(static_cast<size_t>(m));
  uint64_t work = uint64_t(n) + uint64_t(m);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) {
      const int32_t r = d->matind[t];
      if (r >= 0 && r < m && d->matval[t] != 0.0) rows[size_t(r)].emplace_back(j, d->matval[t]);
      ++work;
    }
  const bool ranged = d->rngval != nullptr;
  for (int round = 0; round < 20; ++round) {
    bool moved = false;
    for (int32_t r = 0; r < m; ++r) {
      const char sn = d->sense[r];
      if (ranged && d->rngval[r] != 0.0) continue;
      // For a.x <= rhs (and >= as -a.x <= -rhs): a_j x_j <= rhs - min of the rest.
      for (int side = 0; side < 2; ++side) {
        if ((side == 0 && sn == 'G') || (side == 1 && sn == 'L')) continue;
        const double sg = side == 0 ? 1.0 : -1.0, rhs = sg * d->rhs[r];
        double minsum = 0;
        int32_t ninf = 0, infcol = -1;
        for (const auto &e : rows[size_t(r)]) {
          const double a = sg * e.second;
          const double v = a > 0 ? b.lb[size_t(e.first)] : b.ub[size_t(e.first)];
          if (std::fabs(v) >= 1e20) {
            ++ninf;
            infcol = e.first;
          } else {
            minsum += a * v;
          }
        }
        work += 2 * rows[size_t(r)].size();
        if (ninf > 1) continue;
        for (const auto &e : rows[size_t(r)]) {
          const int32_t j = e.first;
          const double a = sg * e.second;
          const double own = a > 0 ? b.lb[size_t(j)] : b.ub[size_t(j)];
          double rest;
          if (ninf == 1) {
            if (j != infcol) continue;
            rest = minsum;
          } else {
            rest = minsum - a * own;
          }
          const double lim = (rhs - rest) / a;
          if (a > 0 && lim < b.ub[size_t(j)] - 1e-9 * (1 + std::fabs(lim))) {
            b.ub[size_t(j)] = lim;
            moved = true;
          } else if (a < 0 && lim > b.lb[size_t(j)] + 1e-9 * (1 + std::fabs(lim))) {
            b.lb[size_t(j)] = lim;
            moved = true;
          }
        }
      }
    }
    if (!moved) break;
  }
  detmt_charge(env, work);
  return b;
}

bool finite_column(const Bounds &b, int32_t j) { return b.lb[size_t(j)] > -1e20 && b.ub[size_t(j)] < 1e20; }

// Whether the entry (i, j) of value v of a nonconvex objective searched
// to global optimality becomes a product column whose value branching on
// its factors enforces: a product of two columns of finite (given or
// implied) bounds, or a concave square of one.
bool entry_spatial(const LpData *d, const Bounds &b, int32_t i, int32_t j, double v) {
  if (!finite_column(b, i) || !finite_column(b, j)) return false;
  return i != j || (d->objsen < 0 ? -v : v) < 0;
}

}  // namespace

bool mipqprod_global_target(ZLVENV *env, const ZLVLP *lp) {
  return zlvparams_int_or(env, ZLV_PARAM_OPTIMALITYTARGET, 0) == 3 && qmatrix(lp) != nullptr &&
         !mipqprod_convex(env, lp);
}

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
  // A nonconvex objective searched to global optimality has its products
  // replaced whatever the setting: the kept objective has no convex node
  // relaxation.
  if (mipqprod_global_target(env, lp)) return mipqprod_exact_products(env, lp);
  if (mode == 0 || !mipqprod_exact_products(env, lp)) return false;
  // Automatic mode linearises an objective's products: the optimizer asks
  // the classifier once the linearised problem is presolved and sets the
  // mode to 0 or 1 by its answer. Without such an objective a nonconvex
  // quadratic row asks for the linearisation.
  if (mode == 1 || qmatrix(lp) != nullptr) return true;
  return mipqprod_nonconvex_rows(env, lp);
}

bool mipqprod_nonconvex_rows(ZLVENV *env, const ZLVLP *lp) {
  const QConstrBlock *qb = ouris_has_qconstraints(lp) ? lp->qcdata : nullptr;
  bool found = false;
  for (int32_t r = 0; !found && qb != nullptr && r < qb->count; ++r)
    found = !qrow_convex(env, qb->records[r], lp->lpdata->cols);
  return found;
}

namespace {

// Whether the dense symmetric K x K matrix a (row-major, overwritten) is
// positive semidefinite: a Cholesky factor of a + eps I, eps = 1e-9 (1 +
// big).
bool dense_psd(ZLVENV *env, std::vector<double> &a, size_t K, double big) {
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

// Whether quadratic row c is convex: its quadratic part (symmetrised)
// positive semidefinite for 'L', negative for 'G'; an 'E' row only
// without quadratic terms. Rows of more than 400 columns count as not.
bool qrow_convex(ZLVENV *env, const QConstr *c, int32_t n) {
  if (c->quadcnt == 0) return true;
  if (c->sense == 'E') return false;
  const double sg = c->sense == 'G' ? -1.0 : 1.0;
  std::vector<int32_t> cols;
  for (int64_t k = 0; k < c->quadcnt; ++k) cols.push_back(c->quadrow[k]), cols.push_back(c->quadcol[k]);
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  if (cols.size() > 400 || cols.front() < 0 || cols.back() >= n) return false;
  const size_t K = cols.size();
  auto at = [&](int32_t j) { return size_t(std::lower_bound(cols.begin(), cols.end(), j) - cols.begin()); };
  std::vector<double> a(K * K, 0.0);
  double big = 0;
  for (int64_t k = 0; k < c->quadcnt; ++k) {
    const size_t r = at(c->quadrow[k]), q = at(c->quadcol[k]);
    a[r * K + q] += 0.5 * sg * c->quadval[k];
    a[q * K + r] += 0.5 * sg * c->quadval[k];
    big = std::max(big, std::fabs(c->quadval[k]));
  }
  return dense_psd(env, a, K, big);
}

// Whether sense times the entries of lp's Q that keep(i, j) selects form
// a positive semidefinite matrix (see mipqprod_convex).
template <class Keep>
bool convex_over(ZLVENV *env, const ZLVLP *lp, Keep &&keep) {
  const QMatrix *q0 = qmatrix(lp);
  if (q0 == nullptr) return true;
  const int32_t n0 = lp->lpdata->cols;
  const auto each = [&](auto &&f) {
    each_entry(q0, n0, [&](int32_t i, int32_t j, double v) {
      if (i >= 0 && i < n0 && keep(i, j, v)) f(i, j, v);
    });
  };
  const int32_t n = lp->lpdata->cols;
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  // The columns that Q touches, renumbered.
  std::vector<int32_t> at(static_cast<size_t>(n), -1);
  int32_t k = 0;
  double big = 0;
  each([&](int32_t i, int32_t j, double v) {
    if (at[size_t(i)] < 0) at[size_t(i)] = k++;
    if (at[size_t(j)] < 0) at[size_t(j)] = k++;
    big = std::max(big, std::fabs(v));
  });
  constexpr int32_t kDenseLimit = 400;
  if (k > kDenseLimit) {
    // Diagonal dominance certifies convexity without a factor.
    std::vector<double> diag(size_t(n), 0.0), off(size_t(n), 0.0);
    each([&](int32_t i, int32_t j, double v) {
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
  each([&](int32_t i, int32_t j, double v) { a[size_t(at[size_t(i)]) * K + size_t(at[size_t(j)])] += sense * v; });
  return dense_psd(env, a, K, big);
}

}  // namespace

bool mipqprod_convex(ZLVENV *env, const ZLVLP *lp) {
  return convex_over(env, lp, [](int32_t, int32_t, double) { return true; });
}

bool mipqprod_exact_products(ZLVENV *env, const ZLVLP *lp) {
  const QMatrix *q = qmatrix(lp);
  if (lp->lpdata == nullptr || lp->lpdata->ctype == nullptr) return false;
  const LpData *d = lp->lpdata;
  const QConstrBlock *qb = ouris_has_qconstraints(lp) ? lp->qcdata : nullptr;
  if (q == nullptr && qb == nullptr) return false;
  if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0) ||
      (d->gconstr != nullptr && d->gconstr->total > 0) || d->lazycons != nullptr || d->rngval != nullptr)
    return false;
  const int32_t n = d->cols;
  bool ok = true, any = false, rest = false;
  const bool global = mipqprod_global_target(env, lp);
  const Bounds implied = global ? implied_bounds(env, d) : Bounds{};
  uint64_t work = uint64_t(n) + 1;
  if (q != nullptr)
    each_entry(q, n, [&](int32_t i, int32_t j, double v) {
      if (i < 0 || i >= n) {
        ok = false;
        return;
      }
      if (entry_linearisable(d, i, j) || (global && entry_spatial(d, implied, i, j, v))) any = true;
      else rest = true;
    });
  // Quadratic rows become linear rows: every term must be written exactly.
  for (int32_t r = 0; ok && qb != nullptr && r < qb->count; ++r) {
    const QConstr *c = qb->records[r];
    for (int64_t k = 0; ok && k < c->quadcnt; ++k) {
      const int32_t i = c->quadrow[k], j = c->quadcol[k];
      ok = i >= 0 && i < n && j >= 0 && j < n && entry_linearisable(d, i, j);
    }
    any = any || c->quadcnt > 0;
    work += uint64_t(c->quadcnt) + 1;
  }
  detmt_charge(env, work);
  if (!ok || !any) return false;
  // The entries left in Q make the node problems QPs: they must be convex.
  return !rest || convex_over(env, lp, [&](int32_t i, int32_t j, double v) {
    return !entry_linearisable(d, i, j) && !(global && entry_spatial(d, implied, i, j, v));
  });
}

namespace {

// A product c x_i x_j (i <= j) of the objective written by a column.
struct SpatialTerm {
  int32_t i, j;
  double c;
};

template <class T>
T *alloc_n(ZLVENV *env, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T)));
}

// The linearisation record of w: its first ncols columns are the model's
// (n of them the problem's, whose Q q was), the product column of term k
// is ncols + k. Each term is listed under both factors (once for a
// square), so that branching may divide either. 0 or 1001.
int attach_record(ZLVENV *env, ZLVLP *w, const QMatrix *q, int32_t n, int32_t ncols,
                  const std::vector<SpatialTerm> &terms) {
  int st = mipqload_link->mipqload_new(env, w);
  if (st != 0) return st;
  LinearisationRecord *r = w->linearisation;
  std::vector<int32_t> cnt(size_t(ncols), 0);
  int32_t nsq = 0;
  for (const SpatialTerm &t : terms) {
    ++cnt[size_t(t.i)];
    if (t.j != t.i) ++cnt[size_t(t.j)];
    else ++nsq;
  }
  int64_t nq = 0;
  for (int32_t c : cnt) nq += c;
  r->ncols = ncols;
  r->diag = alloc_n<double>(env, ncols);
  r->qbeg = alloc_n<int64_t>(env, int64_t(ncols) + 1);
  r->qcnt = alloc_n<int32_t>(env, ncols);
  r->qrows = alloc_n<int32_t>(env, nq);
  r->prodimages = alloc_n<int32_t>(env, nq);
  r->qvals = alloc_n<double>(env, nq);
  r->sqcols = alloc_n<int32_t>(env, nsq);
  r->sqimages = alloc_n<int32_t>(env, nsq);
  if (r->diag == nullptr || r->qbeg == nullptr || r->qcnt == nullptr || r->qrows == nullptr ||
      r->prodimages == nullptr || r->qvals == nullptr || r->sqcols == nullptr || r->sqimages == nullptr) {
    mipqload_link->mipqload_free(env, w);
    return 1001;
  }
  each_entry(q, n, [&](int32_t i, int32_t j, double v) {
    if (i == j && i >= 0 && i < ncols) r->diag[i] += v;
  });
  for (int32_t j = 0; j < ncols; ++j) r->qbeg[j + 1] = r->qbeg[j] + cnt[size_t(j)];
  std::vector<int64_t> at(r->qbeg, r->qbeg + ncols);
  auto put = [&](int32_t col, int32_t other, int32_t image, double c) {
    const int64_t p = at[size_t(col)]++;
    r->qrows[p] = other;
    r->prodimages[p] = image;
    r->qvals[p] = c;
  };
  for (size_t k = 0; k < terms.size(); ++k) {
    const SpatialTerm &t = terms[k];
    const int32_t z = ncols + int32_t(k);
    put(t.i, t.j, z, t.c);
    if (t.j != t.i) {
      put(t.j, t.i, z, t.c);
    } else {
      r->sqcols[r->nsq] = t.i;
      r->sqimages[r->nsq++] = z;
    }
  }
  for (int32_t j = 0; j < ncols; ++j) r->qcnt[j] = cnt[size_t(j)];
  r->nq = nq;
  r->nproducts = int32_t(terms.size());
  detmt_charge(env, 4 * uint64_t(ncols) + 6 * uint64_t(terms.size()));
  return 0;
}

}  // namespace

int mipqprod_linearise(ZLVENV *env, ZLVLP *lp, ZLVLP **out) {
  *out = nullptr;
  const QMatrix *q = qmatrix(lp);
  const QConstrBlock *qb = ouris_has_qconstraints(lp) ? lp->qcdata : nullptr;
  if (q == nullptr && qb == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  // The linearisable screen takes only problems with column types.
  if (d->ctype == nullptr) return 1004;
  const char *ct = d->ctype;
  const int32_t nqr = qb != nullptr ? qb->count : 0;
  // Coefficients per pair i <= j of x'Qx/2. Entries that no rows write
  // exactly stay in the copy's Q, column-wise.
  std::vector<std::pair<int64_t, double>> pairs;
  std::vector<std::vector<std::pair<int32_t, double>>> rest(static_cast<size_t>(n));
  bool bad = false, any_rest = false;
  const bool global = mipqprod_global_target(env, lp);
  const Bounds implied = global ? implied_bounds(env, d) : Bounds{};
  if (q != nullptr)
    each_entry(q, n, [&](int32_t i, int32_t j, double v) {
      if (i < 0 || i >= n || j < 0 || j >= n) {
        bad = true;
        return;
      }
      if (!entry_linearisable(d, i, j) && !(global && entry_spatial(d, implied, i, j, v))) {
        rest[size_t(j)].emplace_back(i, v);  // Q is stored symmetric
        any_rest = true;
        return;
      }
      pairs.emplace_back(int64_t(std::min(i, j)) * n + std::max(i, j), 0.5 * v);
    });
  for (int32_t r = 0; !bad && r < nqr; ++r) {
    const QConstr *c = qb->records[r];
    for (int32_t k = 0; !bad && k < c->lincnt; ++k) bad = c->linind[k] < 0 || c->linind[k] >= n;
    for (int64_t k = 0; !bad && k < c->quadcnt; ++k) {
      const int32_t i = c->quadrow[k], j = c->quadcol[k];
      bad = i < 0 || i >= n || j < 0 || j >= n;
      // The screen keeps such rows away; writing one would expand a
      // factor without finite bounds.
      if (!bad && !entry_linearisable(d, i, j)) return 1003;
    }
  }
  if (bad) return 1003;
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::pair<int64_t, double>> coef;
  for (const auto &e : pairs) {
    if (!coef.empty() && coef.back().first == e.first) coef.back().second += e.second;
    else coef.push_back(e);
  }
  std::vector<double> obj(d->obj, d->obj + n);
  std::vector<double> lb(d->lb, d->lb + n), ub(d->ub, d->ub + n), rhs(d->rhs, d->rhs + m);
  std::vector<char> sense(d->sense, d->sense + m);
  std::string ctype(ct, size_t(n));
  // Digits of the general integers that need a binary factor: column j is
  // ceil(l_j) + sum_k 2^k b_jk, digits at digit[j] ... digit[j] + ndig[j] - 1.
  std::vector<int32_t> digit(size_t(n), -1), ndig(size_t(n), 0);
  int32_t N = n;
  auto expand = [&](int32_t j) {
    if (digit[size_t(j)] >= 0) return;
    const double range = std::floor(d->ub[j]) - std::ceil(d->lb[j]);
    int32_t k = 0;
    while (std::ldexp(1.0, k) - 1.0 < range) ++k;
    digit[size_t(j)] = N;
    ndig[size_t(j)] = k;
    N += k;
  };
  // Products z x of a binary z (possibly a digit) and a bounded x, each
  // with its objective coefficient; one product column per pair.
  struct Term {
    int32_t z, x;
    double c;
  };
  std::vector<Term> terms;
  std::map<std::pair<int32_t, int32_t>, int32_t> term_of;
  auto term = [&](int32_t z, int32_t x) {
    // Two binaries share a column whichever is z.
    if (x < n && ct[x] == 'B' && z < n && x < z) std::swap(z, x);
    const auto it = term_of.emplace(std::make_pair(z, x), int32_t(terms.size()));
    if (it.second) terms.push_back({z, x, 0.0});
    return it.first->second;
  };
  // Writes c x_i x_j as linear terms: lin(col, v) for a column of the
  // problem, prod(term, v) for a product column.
  auto write = [&](int32_t i, int32_t j, double c, auto &&lin, auto &&prod) {
    if (c == 0.0) return;
    if (i == j && ct[i] == 'B') {
      lin(i, c);  // x^2 = x for a binary
    } else if (ct[i] == 'B') {
      prod(term(i, j), c);
    } else if (ct[j] == 'B') {
      prod(term(j, i), c);
    } else {
      // Neither is binary: the expandable factor of the smaller range
      // gives its digits, x_e x = ceil(l_e) x + sum_k 2^k b_ek x.
      const bool ei = expandable_column(d, i), ej = expandable_column(d, j);
      const int32_t e = ei && (!ej || d->ub[i] - d->lb[i] <= d->ub[j] - d->lb[j]) ? i : j, x = e == i ? j : i;
      expand(e);
      lin(x, c * std::ceil(d->lb[e]));
      for (int32_t k = 0; k < ndig[size_t(e)]; ++k) prod(term(digit[size_t(e)] + k, x), c * std::ldexp(1.0, k));
    }
  };
  // Products that no rows write exactly (global target only): a column
  // each, which the search keeps equal to its product by branching.
  std::vector<SpatialTerm> spatial;
  for (const auto &e : coef) {
    const int32_t i = int32_t(e.first / n), j = int32_t(e.first % n);
    if (!entry_linearisable(d, i, j)) {
      if (e.second != 0.0) spatial.push_back({i, j, e.second});
      continue;
    }
    write(i, j, e.second, [&](int32_t col, double v) { obj[size_t(col)] += v; },
          [&](int32_t t, double v) { terms[size_t(t)].c += v; });
  }
  // The factors of these products take the bounds the rows imply (rounded
  // inward for integers): their envelopes and branching need them finite.
  for (const SpatialTerm &t : spatial)
    for (const int32_t j : {t.i, t.j}) {
      double l = implied.lb[size_t(j)], u = implied.ub[size_t(j)];
      if (ct[j] != 'C') l = std::ceil(l - 1e-9), u = std::floor(u + 1e-9);
      lb[size_t(j)] = std::max(lb[size_t(j)], l);
      ub[size_t(j)] = std::min(ub[size_t(j)], u);
    }
  // Quadratic rows become linear rows over the problem's and the product
  // columns (products by term index until the columns are numbered).
  std::vector<std::map<int32_t, double>> qlin(static_cast<size_t>(nqr)), qprod(static_cast<size_t>(nqr));
  for (int32_t r = 0; r < nqr; ++r) {
    const QConstr *c = qb->records[r];
    for (int32_t k = 0; k < c->lincnt; ++k) qlin[size_t(r)][c->linind[k]] += c->linval[k];
    for (int64_t k = 0; k < c->quadcnt; ++k)
      write(c->quadrow[k], c->quadcol[k], c->quadval[k], [&](int32_t col, double v) { qlin[size_t(r)][col] += v; },
            [&](int32_t t, double v) { qprod[size_t(r)][t] += v; });
    rhs.push_back(c->rhs);
    sense.push_back(c->sense);
  }
  const int32_t nexp = N - n;
  for (int32_t j = n; j < N; ++j) lb.push_back(0.0), ub.push_back(1.0), obj.push_back(0.0), ctype += 'B';
  const int32_t np = int32_t(terms.size()), ns = int32_t(spatial.size());
  // Column-wise matrix: every column gains its rows in increasing order
  // (the linearised quadratic rows, the digit rows, the product rows).
  std::vector<std::vector<std::pair<int32_t, double>>> extra(static_cast<size_t>(N + np + ns));
  int32_t r = m + nqr;
  auto add_row = [&](double b, char sn) {
    rhs.push_back(b);
    sense.push_back(sn);
    return r++;
  };
  auto add = [&](int32_t col, int32_t row, double v) {
    if (v != 0.0) extra[size_t(col)].emplace_back(row, v);
  };
  for (int32_t t = 0; t < nqr; ++t) {
    for (const auto &e : qlin[size_t(t)]) add(e.first, m + t, e.second);
    for (const auto &e : qprod[size_t(t)]) add(N + e.first, m + t, e.second);
  }
  // x_j - sum_k 2^k b_jk = ceil(l_j).
  for (int32_t j = 0; j < n; ++j) {
    if (digit[size_t(j)] < 0) continue;
    const int32_t row = add_row(std::ceil(d->lb[j]), 'E');
    add(j, row, 1.0);
    for (int32_t k = 0; k < ndig[size_t(j)]; ++k) add(digit[size_t(j)] + k, row, -std::ldexp(1.0, k));
  }
  std::vector<double> plb(size_t(np), 0.0), pub(size_t(np), 1.0);
  const auto binary = [&](int32_t c) { return c >= n || ct[c] == 'B'; };
  for (int32_t k = 0; k < np; ++k) {
    const int32_t z = terms[size_t(k)].z, x = terms[size_t(k)].x, y = N + k;
    if (binary(x)) {
      // y - z <= 0, y - x <= 0, y - z - x >= -1.
      const int32_t r0 = add_row(0.0, 'L'), r1 = add_row(0.0, 'L'), r2 = add_row(-1.0, 'G');
      add(y, r0, 1.0), add(y, r1, 1.0), add(y, r2, 1.0);
      add(z, r0, -1.0);
      add(x, r1, -1.0);
      add(z, r2, -1.0);
      add(x, r2, -1.0);
      continue;
    }
    // A binary z and a bounded x in [l, u]: y = z x exactly under
    // y - u z <= 0, y - l z >= 0, y - x - l z <= -l, y - x - u z >= -u.
    // Finite: every written product passed entry_linearisable, which
    // gives a binary factor only a bounded partner.
    const double l = d->lb[x], u = d->ub[x];
    const int32_t r0 = add_row(0.0, 'L'), r1 = add_row(0.0, 'G'), r2 = add_row(-l, 'L'), r3 = add_row(-u, 'G');
    add(y, r0, 1.0), add(y, r1, 1.0), add(y, r2, 1.0), add(y, r3, 1.0);
    add(z, r0, -u);
    add(z, r1, -l);
    add(x, r2, -1.0);
    add(z, r2, -l);
    add(x, r3, -1.0);
    add(z, r3, -u);
    plb[size_t(k)] = std::min(0.0, l);
    pub[size_t(k)] = std::max(0.0, u);
  }
  // Spatial product columns come last: z = x_i x_j in [the least, the
  // largest product of the bounds], z = x_i^2 in [0, max(l^2, u^2)]. Their
  // envelopes are McCormick cuts the search adds at its root.
  std::vector<double> slb(static_cast<size_t>(ns)), sub(static_cast<size_t>(ns));
  for (int32_t k = 0; k < ns; ++k) {
    const SpatialTerm &t = spatial[size_t(k)];
    const double li = lb[size_t(t.i)], ui = ub[size_t(t.i)], lj = lb[size_t(t.j)], uj = ub[size_t(t.j)];
    if (t.i == t.j) {
      slb[size_t(k)] = 0.0;
      sub[size_t(k)] = std::min(1e20, std::max(li * li, ui * ui));
      continue;
    }
    const double p[4] = {li * lj, li * uj, ui * lj, ui * uj};
    slb[size_t(k)] = std::max(-1e20, *std::min_element(p, p + 4));
    sub[size_t(k)] = std::min(1e20, *std::max_element(p, p + 4));
  }
  const int32_t M = r;
  std::vector<int64_t> beg;
  std::vector<int32_t> cnt, ind;
  std::vector<double> val;
  for (int32_t j = 0; j < N + np + ns; ++j) {
    beg.push_back(int64_t(ind.size()));
    if (j < n)
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t)
        ind.push_back(d->matind[t]), val.push_back(d->matval[t]);
    for (const auto &e : extra[size_t(j)]) ind.push_back(e.first), val.push_back(e.second);
    cnt.push_back(int32_t(int64_t(ind.size()) - beg.back()));
  }
  for (int32_t k = 0; k < np; ++k) {
    obj.push_back(terms[size_t(k)].c);
    lb.push_back(plb[size_t(k)]);
    ub.push_back(pub[size_t(k)]);
    ctype += 'C';
  }
  for (int32_t k = 0; k < ns; ++k) {
    obj.push_back(spatial[size_t(k)].c);
    lb.push_back(slb[size_t(k)]);
    ub.push_back(sub[size_t(k)]);
    ctype += 'C';
  }
  const int32_t W = N + np + ns;
  detmt_charge(env, uint64_t(ind.size()) + 4 * uint64_t(np + nexp + ns) + 2 * uint64_t(n + m) + coef.size());
  int st = 0;
  ZLVLP *w = load_createprob(env, &st, "qlin");
  if (w == nullptr) return st != 0 ? st : 1001;
  if (ind.empty()) ind.push_back(0), val.push_back(0.0);
  st = uchange_copylp(env, w, W, M, d->objsen, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                      ind.data(), val.data(), lb.data(), ub.data(), nullptr, nullptr, nullptr);
  if (st == 0 && any_rest) {
    std::vector<int64_t> qbg;
    std::vector<int32_t> qc, qi;
    std::vector<double> qv;
    for (int32_t j = 0; j < W; ++j) {
      qbg.push_back(int64_t(qi.size()));
      if (j < n)
        for (const auto &e : rest[size_t(j)]) qi.push_back(e.first), qv.push_back(e.second);
      qc.push_back(int32_t(int64_t(qi.size()) - qbg.back()));
    }
    st = qpload_copyquad(env, w, qbg.data(), qc.data(), qi.data(), qv.data());
  }
  if (st == 0) st = miprtbds_copyctype(env, w, ctype.c_str());
  if (st == 0) st = uchange_setobjoffset(env, w, d->objoffset);
  if (st == 0 && ns > 0) st = attach_record(env, w, q, n, N + np, spatial);
  if (st != 0) {
    load_freeprob(env, &w);
    return st;
  }
  *out = w;
  return 0;
}

int mipqprod_indefinite_copy(ZLVENV *env, const ZLVLP *lp, ZLVLP **out) {
  *out = nullptr;
  if (!mipqload_has_data(lp)) return 1009;
  const LinearisationRecord *r = lp->linearisation;
  const LpData *d = lp->lpdata;
  const int32_t n = std::min(r->ncols, d->cols), m = d->rows;
  if (n <= 0) return 1009;
  // Column-wise matrix of the first n columns.
  std::vector<int64_t> beg(size_t(n) + 1, 0);
  std::vector<int32_t> cnt(size_t(n), 0), ind;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    beg[size_t(j)] = int64_t(ind.size());
    for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) {
      ind.push_back(d->matind[t]);
      val.push_back(d->matval[t]);
    }
    cnt[size_t(j)] = int32_t(int64_t(ind.size()) - beg[size_t(j)]);
  }
  // Q: lp's own entries over those columns, then c x_i x_k of each product
  // column (listed under both factors) and c x_i^2 of each square.
  std::vector<std::map<int32_t, double>> qc(static_cast<size_t>(n));
  if (const QMatrix *q = qmatrix(lp))
    each_entry(q, n, [&](int32_t i, int32_t j, double v) {
      if (i >= 0 && i < n && j >= 0 && j < n) qc[size_t(j)][i] += v;
    });
  uint64_t work = uint64_t(ind.size()) + uint64_t(n);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t b = r->qbeg[i];
    const int32_t c = r->qcnt[i];
    if (c <= 0 || b < 0 || b + c > r->nq) continue;
    for (int64_t t = b; t < b + c; ++t) {
      const int32_t k = r->qrows[t];
      if (k < 0 || k >= n || r->prodimages[t] < 0) continue;
      qc[size_t(i)][k] += k == i ? 2 * r->qvals[t] : r->qvals[t];
      ++work;
    }
  }
  std::vector<int64_t> qb(size_t(n) + 1, 0);
  std::vector<int32_t> qn(size_t(n), 0), qi;
  std::vector<double> qv;
  for (int32_t j = 0; j < n; ++j) {
    qb[size_t(j)] = int64_t(qi.size());
    for (const auto &e : qc[size_t(j)])
      if (e.second != 0.0) qi.push_back(e.first), qv.push_back(e.second);
    qn[size_t(j)] = int32_t(int64_t(qi.size()) - qb[size_t(j)]);
  }
  detmt_charge(env, work + qi.size());
  if (ind.empty()) ind.push_back(0), val.push_back(0.0);
  int st = 0;
  ZLVLP *w = load_createprob(env, &st, "indefqp");
  if (w == nullptr) return st != 0 ? st : 1001;
  st = uchange_copylp(env, w, n, m, d->objsen, d->obj, d->rhs, d->sense, beg.data(), cnt.data(), ind.data(),
                      val.data(), d->lb, d->ub, d->rngval, nullptr, nullptr);
  if (st == 0 && !qi.empty()) st = qpload_copyquad(env, w, qb.data(), qn.data(), qi.data(), qv.data());
  if (st == 0) st = uchange_setobjoffset(env, w, d->objoffset);
  if (st != 0) {
    load_freeprob(env, &w);
    return st;
  }
  w->probtype = ZLV_PROB_NODEQP;
  *out = w;
  return 0;
}
