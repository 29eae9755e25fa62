// Binary quadratic entries made to fit a cone: with x^2 = x on binary
// columns, squares become linear terms and a product part that is not
// convex gets a diagonal shift d_i (x_i^2 - x_i) large enough to make it so.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpfact.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kDrop = 1e-13;

bool is_binary(const LpData *d, const double *L, const double *U, int32_t j) {
  if (d->ctype == nullptr) return false;
  const char c = d->ctype[j];
  return c == 'B' || (c == 'I' && L[j] == 0.0 && U[j] == 1.0);
}

// A new entry from term lists; quadratic terms canonicalised.
QConstr *make_entry(ZLVENV *env, const std::vector<int32_t> &li, const std::vector<double> &lv,
                    const std::vector<int32_t> &qr, const std::vector<int32_t> &qc,
                    const std::vector<double> &qv, double rhs, char sense, int *status) {
  auto *q = static_cast<QConstr *>(zlvsys_calloc(env->allocator, 1, sizeof(QConstr)));
  if (q == nullptr || qcon_init(env, q, int32_t(li.size()), int64_t(qv.size())) != 0) {
    qcon_free(env, &q);
    *status = 1001;
    return nullptr;
  }
  std::copy(li.begin(), li.end(), q->linind);
  std::copy(lv.begin(), lv.end(), q->linval);
  std::copy(qr.begin(), qr.end(), q->quadrow);
  std::copy(qc.begin(), qc.end(), q->quadcol);
  std::copy(qv.begin(), qv.end(), q->quadval);
  q->rhs = rhs;
  q->sense = sense;
  *status = q->quadcnt > 0 ? qcon_normalize(env, q, 0) : 0;
  if (*status != 0) qcon_free(env, &q);
  return q;
}

int binconvexify_body(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub, ConeInput *ci,
                      int32_t k, int isobj, int diagonal, int32_t *colmap, int64_t *count,
                      int32_t *pos, int *changed) {
  const LpData *d = lp->lpdata;
  const double *L = lb != nullptr && ub != nullptr ? lb : d->lb;
  const double *U = lb != nullptr && ub != nullptr ? ub : d->ub;
  QConstr *q = ci->entries[k];
  if (q == nullptr || q->quadcnt == 0) return 0;
  const double sign = d->objsen < 0 ? -1.0 : 1.0;
  for (int64_t t = 0; t < q->quadcnt; ++t)
    if (!is_binary(d, L, U, q->quadrow[t]) || !is_binary(d, L, U, q->quadcol[t])) return 0;
  detmt_charge(env, uint64_t(q->quadcnt));
  std::vector<int32_t> li, qr, qc;
  std::vector<double> lv, qv;
  // Objective additions wait for the replacement entry: a failure leaves the
  // objective as it was together with the old entry.
  std::vector<std::pair<int32_t, double>> objv;
  // Linear terms by column: pos[j] is j's place in li while it is built.
  auto add_lin = [&](int32_t j, double v) {
    if (pos[j] < 0) {
      pos[j] = int32_t(li.size());
      li.push_back(j);
      lv.push_back(0.0);
    }
    lv[size_t(pos[j])] += v;
  };
  auto finish_lin = [&]() {
    size_t kept = 0;
    for (size_t t = 0; t < li.size(); ++t) {
      pos[li[t]] = -1;
      if (std::fabs(lv[t]) <= kDrop) continue;
      li[kept] = li[t];
      lv[kept++] = lv[t];
    }
    li.resize(kept);
    lv.resize(kept);
  };
  if (!isobj)
    for (int32_t t = 0; t < q->lincnt; ++t) add_lin(q->linind[t], q->linval[t]);
  int status = 0;
  if (diagonal) {
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      if (isobj) objv.emplace_back(q->quadcol[t], sign * q->quadval[t]);
      else add_lin(q->quadcol[t], q->quadval[t]);
    }
    finish_lin();
  } else {
    const bool coneok = !isobj && q->lincnt == 0 && q->rhs == 0.0;
    int convex = 0;
    status = socppre_isconvex(env, q, ci->ncols, colmap, count, coneok ? 1 : 0, &convex);
    if (status != 0 || convex) {
      finish_lin();
      return status;
    }
    // The entry's columns in factor order; the first paired one stays out
    // of the shift when the entry may be a cone.
    const int32_t n = q->order;
    std::vector<double> vals(size_t(std::max(n, 1)));
    int32_t kept_out = -1;
    if (coneok)
      for (int32_t i = 0; i < n && kept_out < 0; ++i) {
        int32_t cnt = 0;
        const int32_t *rows = nullptr;
        if (socpfact_getcolumn(q, i, &cnt, &rows, vals.data(), detmt_env_clock(env)) != n)
          kept_out = q->factorcols[i];
      }
    std::vector<int32_t> cand(q->factorcols, q->factorcols + n);
    socpfact_freefactor(env, q);
    if (kept_out >= 0) cand.erase(std::find(cand.begin(), cand.end(), kept_out));
    // Per candidate: a = sum |q|, b = sqrt(sum q^2) over its products with
    // other candidates, b then scaled by the largest q^2 / (b_i b_j).
    std::vector<std::pair<int32_t, int32_t>> where;  // (column, candidate), sorted
    for (size_t c = 0; c < cand.size(); ++c) where.emplace_back(cand[c], int32_t(c));
    std::sort(where.begin(), where.end());
    auto cidx = [&](int32_t j) -> int32_t {
      const auto it = std::lower_bound(where.begin(), where.end(), std::make_pair(j, INT32_MIN));
      return it != where.end() && it->first == j ? it->second : -1;
    };
    std::vector<double> A(cand.size(), 0.0), B(cand.size(), 0.0), P(cand.size(), 0.0);
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      const int32_t i = cidx(q->quadrow[t]), j = cidx(q->quadcol[t]);
      if (i < 0 || j < 0 || i == j) continue;
      const double v = q->quadval[t];
      A[size_t(i)] += std::fabs(v);
      A[size_t(j)] += std::fabs(v);
      B[size_t(i)] += v * v;
      B[size_t(j)] += v * v;
    }
    for (double &b : B) b = std::sqrt(b);
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      const int32_t i = cidx(q->quadrow[t]), j = cidx(q->quadcol[t]);
      if (i < 0 || j < 0 || i == j) continue;
      const double v = q->quadval[t];
      const double r = v * v / (B[size_t(i)] * B[size_t(j)]);
      P[size_t(i)] = std::max(P[size_t(i)], r);
      P[size_t(j)] = std::max(P[size_t(j)], r);
    }
    for (size_t c = 0; c < cand.size(); ++c) {
      B[c] *= std::sqrt(P[c]);
      A[c] *= 1.0000000001;
    }
    // The terms under shift t: every term off the candidates' diagonal as it
    // was, d_i x_i^2 on it.
    auto build = [&](double tt, std::vector<double> &dsh) {
      qr.clear();
      qc.clear();
      qv.clear();
      dsh.assign(cand.size(), 0.0);
      for (int64_t e = 0; e < q->quadcnt; ++e) {
        const int32_t r = q->quadrow[e], c = q->quadcol[e];
        if (r == c && cidx(r) >= 0) continue;
        qr.push_back(r);
        qc.push_back(c);
        qv.push_back(q->quadval[e]);
      }
      for (size_t c = 0; c < cand.size(); ++c) {
        dsh[c] = tt * A[c] + (1.0 - tt) * B[c];
        if (std::fabs(dsh[c]) <= kDrop) continue;
        qr.push_back(cand[c]);
        qc.push_back(cand[c]);
        qv.push_back(dsh[c]);
      }
    };
    double lo = 0.0, hi = 1.0;
    std::vector<double> dsh;
    const std::vector<int32_t> none_i;
    const std::vector<double> none_v;
    for (int step = 0; step < 10 && status == 0; ++step) {
      const double tt = 0.5 * (lo + hi);
      build(tt, dsh);
      QConstr *trial = make_entry(env, none_i, none_v, qr, qc, qv, 0.0, 'L', &status);
      if (trial == nullptr) break;
      convex = 0;
      status = socppre_isconvex(env, trial, ci->ncols, colmap, count, coneok ? 1 : 0, &convex);
      qcon_free(env, &trial);
      if (convex) hi = tt;
      else lo = tt;
    }
    if (status != 0) {
      finish_lin();
      return status;
    }
    build(hi, dsh);
    // Diagonal terms of candidates and the shift go to the linear part.
    for (int64_t e = 0; e < q->quadcnt; ++e) {
      const int32_t r = q->quadrow[e];
      if (r != q->quadcol[e] || cidx(r) < 0) continue;
      if (isobj) objv.emplace_back(r, sign * q->quadval[e]);
      else add_lin(r, q->quadval[e]);
    }
    for (size_t c = 0; c < cand.size(); ++c) {
      if (isobj) objv.emplace_back(cand[c], -sign * dsh[c]);
      else add_lin(cand[c], -dsh[c]);
    }
    finish_lin();
    size_t kept = 0;
    for (size_t t = 0; t < qv.size(); ++t) {
      if (std::fabs(qv[t]) <= kDrop) continue;
      qr[kept] = qr[t];
      qc[kept] = qc[t];
      qv[kept++] = qv[t];
    }
    qr.resize(kept);
    qc.resize(kept);
    qv.resize(kept);
  }
  if (diagonal) {
    qr.clear();
    qc.clear();
    qv.clear();
  }
  QConstr *r = make_entry(env, li, lv, qr, qc, qv, isobj ? 0.0 : q->rhs, isobj ? 'L' : q->sense, &status);
  if (r == nullptr) return status != 0 ? status : 1001;
  for (const auto &a : objv) ci->objadd[a.first] += a.second;
  qcon_free(env, &ci->entries[k]);
  ci->entries[k] = r;
  *changed = 1;
  return 0;
}

}  // namespace

// The term lists are standard containers: a shortage gives 1001 with the
// old entry, the objective additions and the position array as they were.
int socppre_binconvexify(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub,
                         ConeInput *ci, int32_t k, int isobj, int diagonal, int32_t *colmap,
                         int64_t *count, int32_t *pos, int *changed) {
  *changed = 0;
  try {
    return binconvexify_body(env, lp, lb, ub, ci, k, isobj, diagonal, colmap, count, pos, changed);
  } catch (const std::bad_alloc &) {
    const QConstr *q = ci->entries[k];
    for (int32_t t = 0; t < q->lincnt; ++t) pos[q->linind[t]] = -1;
    for (int64_t t = 0; t < q->quadcnt; ++t) pos[q->quadrow[t]] = pos[q->quadcol[t]] = -1;
    return 1001;
  }
}
