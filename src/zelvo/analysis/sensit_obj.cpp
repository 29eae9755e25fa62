// Objective ranging: the interval of each column's cost over which the
// basis stays optimal. A nonbasic column's interval follows from its own
// reduced cost; a basic column's from the ratios d_q / alpha_pq over the
// nonbasic working columns q, with alpha_pq the entry of its basis
// position p in B^-1 a_q. Those entries come either column by column (one
// forward solve per nonbasic column serves every basic column of the
// range) or row by row (one backward solve per basic column of the range,
// multiplied with a row-wise copy of the nonbasic columns).
#include <cmath>

#include "zelvo/analysis/sensit.h"
#include "zelvo/analysis/sensit_core.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"

using namespace sensitcore;

namespace {

enum class Way { Auto, ByColumn, ByRow };

// Reduced costs and dual values (caller's units) and the limits of the
// basic columns of the range, one entry per column of the range.
struct Work {
  double *pi = nullptr;
  double *dj = nullptr;
  double *down = nullptr;
  double *up = nullptr;
  double sense = 1.0;
};

// Whether working column q takes part in the ratios of the basic columns:
// nonbasic (statuses 0, 2, 3), not artificial, not a fixed matrix column.
bool eligible(const Ctx &c, int32_t q) {
  const int32_t s = c.stat[q];
  if (s != 0 && s != 2 && s != 3) return false;
  if (q >= c.d->icols) return false;
  if (q < c.d->wcols && std::fabs(c.d->ub[q] - c.d->lb[q]) < 1e-10) return false;
  return true;
}

// sense * d_q in the caller's units, times the factor that turns its ratio
// with a held-form alpha into a held-form cost shift of the basic column.
double weighted_redcost(const Ctx &c, const Work &w, int32_t q) {
  double dq, scale = 1.0;
  if (q < c.n) {
    dq = w.dj[q];
    if (c.scaled) scale = 1.0 / c.colf(q);
  } else {
    const int32_t r = unit_row(c.d, q);
    dq = -w.pi[r] * unit_coef(c.d, q);
    if (c.scaled) scale = q < c.d->wcols ? 1.0 / c.colf(q) : c.rowf(r);
  }
  return w.sense * dq * scale;
}

void offer(int32_t status, double alpha, double wd, double *down, double *up) {
  if (std::fabs(alpha) < 1e-10) return;
  const double t = wd / alpha;
  if (status == 2) {
    if (alpha > 0.0)
      *down = std::fmax(*down, t);
    else
      *up = std::fmin(*up, t);
  } else {
    if (alpha > 0.0)
      *up = std::fmin(*up, t);
    else
      *down = std::fmax(*down, t);
  }
}

int by_column(const Ctx &c, Scratch *sc, Work *w, int32_t begin, int32_t end) {
  const int32_t m = c.m;
  int32_t *slot = sc->array<int32_t>(m);
  if (slot == nullptr) return 1001;
  int32_t listed = 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t h = c.head[k];
    slot[k] = h >= begin && h <= end ? h - begin : -1;
    if (slot[k] >= 0) ++listed;
  }
  detclock_charge(c.clock, uint64_t(m));
  if (listed == 0) return 0;
  DenseIndexedVec out{};
  SparseVec rho{};
  double *dense = sc->array<double>(m);
  if (dense == nullptr || alloc_work(c.env, &out, m) != 0) return 1001;
  if (sparse_vec_alloc(c.env, &rho, m > 0 ? m : 1) != 0) {
    sparse_dvec_free(c.env, &out);
    return 1001;
  }
  for (int32_t k = 0; k < m; ++k) dense[k] = 0.0;
  // An entry below 1e-7 may be the rounding of a zero, which the forward
  // solve and the product with row p of B^-1 round differently: it counts
  // only when both forms pass the 1e-10 test, with the product's value, so
  // that both ways decide alike.
  auto settled = [&](int32_t q, int32_t p, double alpha) {
    const double a = std::fabs(alpha);
    if (a >= 1e-7) return alpha;
    if (a < 1e-10) return 0.0;
    rho.count = 1;
    rho.indices[0] = p;
    rho.values[0] = 1.0;
    btran(c, &rho);
    for (int32_t e = 0; e < rho.count; ++e) dense[rho.indices[e]] = rho.values[e];
    SparseVec col{};
    sparse_get_column(c.lp, q, &col);
    double v = 0.0;
    for (int32_t e = 0; e < col.count; ++e) v += dense[col.indices[e]] * col.values[e];
    for (int32_t e = 0; e < rho.count; ++e) dense[rho.indices[e]] = 0.0;
    detclock_charge(c.clock, uint64_t(rho.count) * 2 + uint64_t(col.count));
    return std::fabs(v) < 1e-10 ? 0.0 : v;
  };
  for (int32_t q = 0; q < c.d->icols; ++q) {
    if (!eligible(c, q)) continue;
    SparseVec col{};
    sparse_get_column(c.lp, q, &col);
    detclock_charge(c.clock, uint64_t(col.count));
    ftran(c, &out, &col);
    const double wd = weighted_redcost(c, *w, q);
    const int32_t status = c.stat[q];
    auto visit = [&](int32_t k) {
      const int32_t s = slot[k];
      const double alpha = out.values[k];
      if (s >= 0 && alpha != 0.0) offer(status, settled(q, k, alpha), wd, &w->down[s], &w->up[s]);
    };
    if (out.nnz >= 0) {
      for (int32_t p = 0; p < out.nnz; ++p) visit(out.indices[p]);
      detclock_charge(c.clock, uint64_t(out.nnz));
    } else {
      for (int32_t k = 0; k < m; ++k) visit(k);
      detclock_charge(c.clock, uint64_t(m));
    }
  }
  sparse_dvec_free(c.env, &out);
  sparse_vec_free(c.env, &rho);
  return 0;
}

int by_row(const Ctx &c, Scratch *sc, Work *w, int32_t begin, int32_t end) {
  const LpData *d = c.d;
  const int32_t m = c.m, ncol = d->wcols, nw = d->icols;
  // Row-wise copy of the eligible matrix columns and the eligible logical
  // column of each row.
  int64_t *rbeg = sc->array<int64_t>(int64_t(m) + 1);
  int32_t *lgl = sc->array<int32_t>(m);
  int32_t *ok = sc->array<int32_t>(nw);
  if (rbeg == nullptr || lgl == nullptr || ok == nullptr) return 1001;
  for (int32_t i = 0; i <= m; ++i) rbeg[i] = 0;
  for (int32_t i = 0; i < m; ++i) lgl[i] = -1;
  int64_t total = 0;
  for (int32_t q = 0; q < nw; ++q) {
    ok[q] = eligible(c, q) ? 1 : 0;
    if (!ok[q]) continue;
    if (q < ncol) {
      SparseVec col{};
      sparse_get_column(c.lp, q, &col);
      for (int32_t e = 0; e < col.count; ++e) ++rbeg[col.indices[e] + 1];
      total += col.count;
    } else {
      lgl[unit_row(d, q)] = q;
    }
  }
  for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
  int32_t *rind = sc->array<int32_t>(total);
  double *rval = sc->array<double>(total);
  int64_t *fill = sc->array<int64_t>(m);
  double *acc = sc->array<double>(ncol);
  int32_t *mark = sc->array<int32_t>(ncol);
  int32_t *touched = sc->array<int32_t>(ncol);
  if (rind == nullptr || rval == nullptr || fill == nullptr || acc == nullptr || mark == nullptr ||
      touched == nullptr)
    return 1001;
  for (int32_t i = 0; i < m; ++i) fill[i] = rbeg[i];
  for (int32_t q = 0; q < ncol; ++q) {
    acc[q] = 0.0;
    mark[q] = 0;
    if (!ok[q]) continue;
    SparseVec col{};
    sparse_get_column(c.lp, q, &col);
    for (int32_t e = 0; e < col.count; ++e) {
      const int64_t at = fill[col.indices[e]]++;
      rind[at] = q;
      rval[at] = col.values[e];
    }
  }
  detclock_charge(c.clock, uint64_t(total) * 2 + uint64_t(nw) + uint64_t(m));
  SparseVec rho{};
  DenseIndexedVec col_out{};
  if (sparse_vec_alloc(c.env, &rho, m > 0 ? m : 1) != 0) return 1001;
  if (alloc_work(c.env, &col_out, m) != 0) {
    sparse_vec_free(c.env, &rho);
    return 1001;
  }
  // The counterpart of the test in by_column: a product below 1e-7 counts
  // only when the forward solve of column q passes the 1e-10 test too.
  auto settled = [&](int32_t q, int32_t p, double alpha) {
    const double a = std::fabs(alpha);
    if (a >= 1e-7) return alpha;
    if (a < 1e-10) return 0.0;
    SparseVec col{};
    sparse_get_column(c.lp, q, &col);
    ftran(c, &col_out, &col);
    detclock_charge(c.clock, uint64_t(col.count));
    return std::fabs(col_out.values[p]) < 1e-10 ? 0.0 : alpha;
  };
  for (int32_t p = 0; p < m; ++p) {
    const int32_t h = c.head[p];
    if (h < begin || h > end) continue;
    const int32_t s = h - begin;
    rho.count = 1;
    rho.indices[0] = p;
    rho.values[0] = 1.0;
    btran(c, &rho);
    int32_t nt = 0;
    uint64_t work = uint64_t(rho.count);
    for (int32_t e = 0; e < rho.count; ++e) {
      const int32_t r = rho.indices[e];
      const double v = rho.values[e];
      if (v == 0.0) continue;
      for (int64_t k = rbeg[r]; k < rbeg[r + 1]; ++k) {
        const int32_t q = rind[k];
        if (!mark[q]) {
          mark[q] = 1;
          touched[nt++] = q;
        }
        acc[q] += v * rval[k];
      }
      work += uint64_t(rbeg[r + 1] - rbeg[r]);
      const int32_t q = lgl[r];
      if (q >= 0)
        offer(c.stat[q], settled(q, p, v * unit_coef(d, q)), weighted_redcost(c, *w, q),
              &w->down[s], &w->up[s]);
    }
    for (int32_t e = 0; e < nt; ++e) {
      const int32_t q = touched[e];
      offer(c.stat[q], settled(q, p, acc[q]), weighted_redcost(c, *w, q), &w->down[s], &w->up[s]);
      acc[q] = 0.0;
      mark[q] = 0;
    }
    detclock_charge(c.clock, work + uint64_t(nt));
  }
  sparse_vec_free(c.env, &rho);
  sparse_dvec_free(c.env, &col_out);
  return 0;
}

int objsa_run(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower, double *upper,
              Way way) {
  if (!ouris_is_env(env)) return -1002;
  if (lower == nullptr || upper == nullptr) return reported(env, 1004);
  Ctx c;
  int s = prepare(env, lp, Op::Objective, begin, end, &c);
  if (s != 0) return reported(env, s);
  const LpData *d = c.d;
  const int32_t cnt = end - begin + 1;
  Scratch sc(alloc_of(env));
  Work w;
  w.pi = sc.array<double>(c.m);
  w.dj = sc.array<double>(c.n);
  w.down = sc.array<double>(cnt);
  w.up = sc.array<double>(cnt);
  if (w.pi == nullptr || w.dj == nullptr || w.down == nullptr || w.up == nullptr)
    return reported(env, 1001);
  w.sense = d->objsen < 0 ? -1.0 : 1.0;
  s = solution_compute(env, lp, nullptr, nullptr, nullptr, w.pi, nullptr, w.dj, 0, c.m - 1, 0,
                       c.n - 1);
  if (s != 0) return reported(env, s);
  int32_t basic = 0;
  for (int32_t j = begin; j <= end; ++j) {
    w.down[j - begin] = -kInf;
    w.up[j - begin] = kInf;
    if (c.stat[j] == 1) ++basic;
  }
  if (way == Way::Auto) way = basic > c.m / 4 ? Way::ByColumn : Way::ByRow;
  if (basic > 0) {
    s = way == Way::ByColumn ? by_column(c, &sc, &w, begin, end) : by_row(c, &sc, &w, begin, end);
    if (s != 0) return reported(env, s);
  }
  const bool unbounded = lp->solstat == 2;
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t o = j - begin;
    const double cj = d->obj[j] * c.colf(j);
    double lo, hi;
    if (c.stat[j] != 1) {
      const double l = d->lb[j], u = d->ub[j];
      if (l > -kInf && u < kInf && std::fabs(l - u) < 1e-10) {
        lo = -kInf;
        hi = kInf;
      } else if (l <= -kInf && u >= kInf) {
        lo = hi = cj;
      } else {
        const double k = c.stat[j] == 2 ? -1.0 : 1.0;
        const double edge = cj - w.dj[j];
        if (k * w.sense == 1.0) {
          lo = edge;
          hi = kInf;
        } else {
          lo = -kInf;
          hi = edge;
        }
      }
    } else {
      double dn = w.down[o], up = w.up[o];
      if (!unbounded) {
        if (up < 0.0) up = 0.0;
        if (dn > 0.0) dn = 0.0;
      }
      if (c.scaled) {
        if (dn > -1e19) dn *= c.colf(j);
        if (up < 1e19) up *= c.colf(j);
      }
      if (unbounded && dn > up + 1e-10) {
        lo = kInf;
        hi = -kInf;
      } else if (w.sense > 0.0) {
        lo = dn < -1e19 ? -kInf : cj + dn;
        hi = up > 1e19 ? kInf : cj + up;
      } else {
        lo = up > 1e19 ? -kInf : cj - up;
        hi = dn < -1e19 ? kInf : cj - dn;
      }
    }
    lower[o] = lo;
    upper[o] = hi;
  }
  detclock_charge(c.clock, uint64_t(cnt) * 4);
  return 0;
}

}  // namespace

int sensit_objsa(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                 double *upper) {
  return objsa_run(env, lp, begin, end, lower, upper, Way::Auto);
}

int sensit_objsa_bycolumn(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                          double *upper) {
  return objsa_run(env, lp, begin, end, lower, upper, Way::ByColumn);
}

int sensit_objsa_byrow(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, double *lower,
                       double *upper) {
  return objsa_run(env, lp, begin, end, lower, upper, Way::ByRow);
}
