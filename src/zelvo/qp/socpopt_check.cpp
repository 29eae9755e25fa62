// The cone barrier's point checked in the caller's terms: the problem as
// given, after the solution is mapped back, with the duals it returns.
#include <algorithm>
#include <cmath>
#include <vector>
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

// The share of a multiplier of the given kind that has the right sign in
// minimisation form: >= 0 on a lower side, <= 0 on an upper side, any sign
// on both, 0 on neither.
double sign_correct(double v, bool lower, bool upper) {
  if (lower && upper) return v;
  if (lower) return std::max(v, 0.0);
  if (upper) return std::min(v, 0.0);
  return 0.0;
}

}  // namespace

SocpoptCheck socpopt_check_point(const ZLVLP *lp, DetClock *clk, bool dj_keeps_vectors) {
  SocpoptCheck out;
  const SolutionRecord *s = lp->solution;
  const LpData *d = lp->lpdata;
  if (s == nullptr || s->x == nullptr || d == nullptr) return out;
  const int32_t n = d->cols, m = d->rows;
  const double *x = s->x;
  std::vector<double> act(size_t(std::max(m, 1)), 0.0);
  out.primal = socpopt_max_violation(lp, x, clk, act.data());
  const double objsen = double(d->objsen);
  // The objective with its offset and quadratic part, and Q x.
  std::vector<double> qx(size_t(std::max(n, 1)), 0.0);
  uint64_t work = uint64_t(n) + uint64_t(m);
  const QMatrix *Q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (Q != nullptr) {
    for (int32_t j = 0; j < n && j < Q->colcap; ++j) {
      if (Q->diagonal) {
        qx[size_t(j)] += Q->diag[j] * x[j];
        continue;
      }
      for (int64_t p = Q->beg[j]; p < Q->beg[j] + Q->cnt[j]; ++p) {
        const int32_t r = Q->rowind[p];
        if (r >= 0 && r < n) qx[size_t(r)] += Q->val[p] * x[j];
      }
      work += uint64_t(Q->cnt[j]);
    }
  }
  double pobj = d->objoffset;
  for (int32_t j = 0; j < n; ++j) pobj += (d->obj[j] + 0.5 * qx[size_t(j)]) * x[j];
  out.objective = pobj;
  const double *y = s->drow[0], *dj = s->dcol;
  const QConstrBlock *qb = lp->qcdata;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  if (y == nullptr || dj == nullptr || (nq > 0 && s->qcvec_count < nq)) {
    detclock_charge(clk, work);
    return out;
  }
  out.has_duals = true;
  std::vector<double> own;
  if (dj_keeps_vectors) {
    own.assign(dj, dj + n);
    for (int32_t q = 0; q < s->qcvec_count; ++q)
      for (int32_t t = 0; t < s->qcvec[q].count; ++t) {
        const int32_t j = s->qcvec[q].indices[t];
        if (j >= 0 && j < n) own[size_t(j)] -= s->qcvec[q].values[t];
      }
    dj = own.data();
  }
  // r = s (c + Q x) - A' y - sum of the constraint duals - dj, with every
  // multiplier reduced to its sign-correct part; the complementarity of each
  // multiplier with its slack on the way.
  std::vector<double> r(size_t(std::max(n, 1)), 0.0);
  double scale = 0.0, compl_sum = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double g = objsen * (d->obj[j] + qx[size_t(j)]);
    scale = std::max(scale, std::fabs(g));
    const bool lo = d->lb[j] > -kInf, hi = d->ub[j] < kInf;
    const double dh = sign_correct(dj[j], lo, hi);
    r[size_t(j)] = g - dh;
    if (dh > 0.0) compl_sum += dh * std::fabs(x[j] - d->lb[j]);
    if (dh < 0.0) compl_sum += -dh * std::fabs(d->ub[j] - x[j]);
  }
  std::vector<double> yh(size_t(std::max(m, 1)), 0.0);
  for (int32_t i = 0; i < m; ++i) {
    double lo = 0.0, hi = 0.0;
    socpopt_row_interval(d, i, &lo, &hi);
    const double v = sign_correct(y[i], lo > -kInf, hi < kInf);
    yh[size_t(i)] = v;
    if (v > 0.0) compl_sum += v * std::fabs(act[size_t(i)] - lo);
    if (v < 0.0) compl_sum += -v * std::fabs(hi - act[size_t(i)]);
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      r[size_t(j)] -= d->matval[p] * yh[size_t(d->matind[p])];
    work += 2 * uint64_t(d->matcnt[j]);
  }
  // A quadratic constraint's dual vector is lambda times the gradient of
  // its function at x: lambda is the vector's projection on the gradient,
  // kept to its sign-correct part, and lambda's gradient enters r (what the
  // vector holds besides shows in r through dj). Its complementarity stays
  // out of the gap: lambda is ill defined where the gradient is near 0, and
  // a row far from active would turn that noise into a huge gap.
  std::vector<double> grad(size_t(std::max(n, 1)), 0.0);
  std::vector<char> mark(size_t(std::max(n, 1)), 0);
  std::vector<int32_t> touched;
  for (int32_t q = 0; q < nq; ++q) {
    const QConstr *c = qb->records[q];
    const SparseVec &v = s->qcvec[q];
    touched.clear();
    auto add = [&](int32_t j, double g) {
      if (j < 0 || j >= n) return;
      if (mark[size_t(j)] == 0) {
        mark[size_t(j)] = 1;
        touched.push_back(j);
      }
      grad[size_t(j)] += g;
    };
    for (int32_t t = 0; t < c->lincnt; ++t) add(c->linind[t], c->linval[t]);
    for (int64_t t = 0; t < c->quadcnt; ++t) {
      const int32_t a = c->quadrow[t], b = c->quadcol[t];
      if (a < 0 || a >= n || b < 0 || b >= n) continue;
      add(a, c->quadval[t] * x[b]);
      add(b, c->quadval[t] * x[a]);
    }
    double gg = 0.0, vg = 0.0;
    for (const int32_t j : touched) gg += grad[size_t(j)] * grad[size_t(j)];
    for (int32_t t = 0; t < v.count; ++t) {
      const int32_t j = v.indices[t];
      if (j >= 0 && j < n) vg += v.values[t] * grad[size_t(j)];
    }
    const double lam = sign_correct(gg > 0.0 ? vg / gg : 0.0, c->sense != 'L', c->sense != 'G');
    for (const int32_t j : touched) {
      r[size_t(j)] -= lam * grad[size_t(j)];
      grad[size_t(j)] = 0.0;
      mark[size_t(j)] = 0;
    }
    work += 3 * (uint64_t(c->lincnt) + uint64_t(c->quadcnt)) + uint64_t(v.count);
  }
  double rmax = 0.0;
  for (int32_t j = 0; j < n; ++j) rmax = std::max(rmax, std::fabs(r[size_t(j)]));
  out.dual = rmax / (1.0 + scale);
  out.gap = compl_sum / std::max(1.0, std::fabs(pobj));
  detclock_charge(clk, work);
  return out;
}
