// Convex quadratically constrained problems built around a chosen
// primal-dual optimal pair, so that the optimal objective is known, with a
// loader through the callable interface and a check of a solution that
// uses only the problem data: rows, bounds and quadratic constraints at x,
// stationarity from the row duals and the constraint dual vectors, and the
// complementarity (duality gap) of every row, constraint and bound.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"

namespace socp_test {

constexpr double kInf = 1e20;

struct Row {
  std::vector<int> ind;
  std::vector<double> val;
  char sense = 'L';
  double rhs = 0.0;
  double rng = 0.0;  // ranged rows: rhs .. rhs + rng
};

struct Qc {
  std::vector<int> li;
  std::vector<double> lv;
  std::vector<int> qr, qc;
  std::vector<double> qv;
  char sense = 'L';
  double rhs = 0.0;
};

struct Problem {
  int objsen = 1;
  std::vector<double> c, lb, ub;
  std::vector<Row> rows;
  std::vector<Qc> qcs;
  double optimum = 0.0;
};

inline double row_activity(const Row &r, const std::vector<double> &x) {
  double s = 0.0;
  for (size_t k = 0; k < r.ind.size(); ++k) s += r.val[k] * x[size_t(r.ind[k])];
  return s;
}

inline double qc_value(const Qc &q, const std::vector<double> &x) {
  double s = 0.0;
  for (size_t k = 0; k < q.li.size(); ++k) s += q.lv[k] * x[size_t(q.li[k])];
  for (size_t k = 0; k < q.qr.size(); ++k) s += q.qv[k] * x[size_t(q.qr[k])] * x[size_t(q.qc[k])];
  return s;
}

inline std::vector<double> qc_gradient(const Qc &q, const std::vector<double> &x) {
  std::vector<double> g(x.size(), 0.0);
  for (size_t k = 0; k < q.li.size(); ++k) g[size_t(q.li[k])] += q.lv[k];
  for (size_t k = 0; k < q.qr.size(); ++k) {
    const size_t r = size_t(q.qr[k]), c = size_t(q.qc[k]);
    g[r] += q.qv[k] * x[c];
    g[c] += q.qv[k] * x[r];
  }
  return g;
}

// The dual vector of constraint q of the solved lp is mu times its
// gradient at x over every column, the removed ones included, with mu
// away from 0, within tol * (1 + |mu|).
inline void expect_gradient_multiple(ZLVENVptr env, ZLVLPptr lp, const Problem &p, int q, double tol) {
  const int n = int(p.c.size());
  std::vector<double> x(static_cast<size_t>(n)), val(static_cast<size_t>(n)), full(static_cast<size_t>(n), 0.0);
  std::vector<int> ind(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
  int cnt = 0, surplus = 0;
  ASSERT_EQ(ZLVgetqconstrdslack(env, lp, q, &cnt, ind.data(), val.data(), n, &surplus), 0);
  for (int k = 0; k < cnt; ++k) full[size_t(ind[size_t(k)])] = val[size_t(k)];
  const std::vector<double> g = qc_gradient(p.qcs[size_t(q)], x);
  double gg = 0, gd = 0;
  for (int j = 0; j < n; ++j) {
    gg += g[size_t(j)] * g[size_t(j)];
    gd += g[size_t(j)] * full[size_t(j)];
  }
  const double mu = gg > 0 ? gd / gg : 0.0;
  EXPECT_GT(std::fabs(mu), 1e-3);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(full[size_t(j)], mu * g[size_t(j)], tol * (1 + std::fabs(mu))) << "column " << j;
}

// Loads the problem through the callable interface into an empty problem.
inline void load(ZLVENVptr env, ZLVLPptr lp, const Problem &p) {
  const int n = int(p.c.size());
  ASSERT_EQ(ZLVnewcols(env, lp, n, p.c.data(), p.lb.data(), p.ub.data(), nullptr, nullptr), 0);
  for (const Row &r : p.rows) {
    ZLVNNZ beg = 0;
    const double rhs = r.rhs;
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, ZLVNNZ(r.ind.size()), &rhs, &r.sense, &beg, r.ind.data(),
                         r.val.data(), nullptr, nullptr),
              0);
    if (r.sense == 'R') {
      const int i = ZLVgetnumrows(env, lp) - 1;
      ASSERT_EQ(ZLVchgrngval(env, lp, 1, &i, &r.rng), 0);
    }
  }
  for (const Qc &q : p.qcs)
    ASSERT_EQ(ZLVaddqconstr(env, lp, int(q.li.size()), ZLVNNZ(q.qr.size()), q.rhs, q.sense,
                            q.li.data(), q.lv.data(), q.qr.data(), q.qc.data(), q.qv.data(),
                            nullptr),
              0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, p.objsen), 0);
}

// The solution on lp against the problem's own data at tolerance tol
// (relative to 1 + the magnitude of what is compared).
inline void check_solution(ZLVENVptr env, ZLVLPptr lp, const Problem &p, double tol = 1e-6) {
  const int n = int(p.c.size()), m = int(p.rows.size()), nq = int(p.qcs.size());
  ASSERT_EQ(ZLVgetnumcols(env, lp), n);
  ASSERT_EQ(ZLVgetnumrows(env, lp), m);
  int stat = 0;
  double obj = 0.0;
  std::vector<double> x(static_cast<size_t>(n)), pi(static_cast<size_t>(std::max(m, 1))), dj(static_cast<size_t>(n));
  ASSERT_EQ(ZLVsolution(env, lp, &stat, &obj, x.data(), pi.data(), nullptr, dj.data()), 0);
  ASSERT_EQ(stat, 1);
  EXPECT_NEAR(obj, p.optimum, tol * (1.0 + std::fabs(p.optimum)));
  double cx = 0.0;
  for (int j = 0; j < n; ++j) cx += p.c[size_t(j)] * x[size_t(j)];
  EXPECT_NEAR(cx, obj, 1e-9 * (1.0 + std::fabs(obj)));
  // Bounds, rows and constraints at x.
  for (int j = 0; j < n; ++j) {
    EXPECT_GE(x[size_t(j)], p.lb[size_t(j)] - tol * (1 + std::fabs(p.lb[size_t(j)]))) << "column " << j;
    EXPECT_LE(x[size_t(j)], p.ub[size_t(j)] + tol * (1 + std::fabs(p.ub[size_t(j)]))) << "column " << j;
  }
  std::vector<double> rowslack(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const Row &r = p.rows[size_t(i)];
    const double a = row_activity(r, x), t = tol * (1.0 + std::fabs(r.rhs));
    double lo = -kInf, hi = kInf;
    if (r.sense == 'L') hi = r.rhs;
    if (r.sense == 'G') lo = r.rhs;
    if (r.sense == 'E') lo = hi = r.rhs;
    if (r.sense == 'R') {
      lo = std::min(r.rhs, r.rhs + r.rng);
      hi = std::max(r.rhs, r.rhs + r.rng);
    }
    EXPECT_LE(a, hi + t) << "row " << i;
    EXPECT_GE(a, lo - t) << "row " << i;
    // Distance to the bound the dual points at.
    rowslack[size_t(i)] = pi[size_t(i)] * p.objsen < 0 ? hi - a : a - lo;
    if (r.sense == 'E') rowslack[size_t(i)] = 0.0;
  }
  std::vector<double> mu(static_cast<size_t>(nq)), stat_res(p.c);
  for (int i = 0; i < m; ++i) {
    const Row &r = p.rows[size_t(i)];
    for (size_t k = 0; k < r.ind.size(); ++k) stat_res[size_t(r.ind[k])] -= pi[size_t(i)] * r.val[k];
  }
  double gap = 0.0;
  for (int q = 0; q < nq; ++q) {
    const Qc &c = p.qcs[size_t(q)];
    const double v = qc_value(c, x), t = tol * (1.0 + std::fabs(c.rhs));
    if (c.sense == 'L') EXPECT_LE(v, c.rhs + t) << "constraint " << q;
    else EXPECT_GE(v, c.rhs - t) << "constraint " << q;
    int cnt = 0, surplus = 0;
    std::vector<int> ind(static_cast<size_t>(n));
    std::vector<double> val(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetqconstrdslack(env, lp, q, &cnt, ind.data(), val.data(), n, &surplus), 0);
    // The dual vector is a multiple of the gradient: mu * grad.
    const std::vector<double> g = qc_gradient(c, x);
    double gg = 0.0, gd = 0.0;
    for (int k = 0; k < cnt; ++k) {
      stat_res[size_t(ind[size_t(k)])] -= val[size_t(k)];
      gd += g[size_t(ind[size_t(k)])] * val[size_t(k)];
    }
    for (double e : g) gg += e * e;
    mu[size_t(q)] = gg > 0 ? gd / gg : 0.0;
    gap += std::fabs(mu[size_t(q)] * (c.rhs - v));
  }
  double scale = 1.0;
  for (int j = 0; j < n; ++j) scale = std::max(scale, std::fabs(p.c[size_t(j)]));
  // A dual within the tolerance of 0 counts as 0 (as a reduced cost does
  // below): on the wrong side of an inactive row it would meet an infinite
  // distance.
  for (int i = 0; i < m; ++i)
    if (std::fabs(pi[size_t(i)]) > tol * scale) gap += std::fabs(pi[size_t(i)] * rowslack[size_t(i)]);
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(stat_res[size_t(j)], dj[size_t(j)], tol * scale) << "stationarity of column " << j;
    const double d = dj[size_t(j)] * p.objsen;
    const double dist = d > 0 ? x[size_t(j)] - p.lb[size_t(j)] : p.ub[size_t(j)] - x[size_t(j)];
    if (std::fabs(dj[size_t(j)]) > tol * scale) {
      EXPECT_LT(dist, 1e19) << "reduced cost without a bound, column " << j;
      gap += std::fabs(dj[size_t(j)] * dist);
    }
  }
  EXPECT_LE(gap, tol * (1.0 + std::fabs(p.optimum))) << "duality gap";
}

// Generator of problems with a known optimum. Columns are free, at a lower
// bound or boxed; the chosen point x* is made optimal by building c from
// the optimality conditions with chosen duals.
class Builder {
 public:
  explicit Builder(unsigned seed) : rng_(seed) {}

  int add_col(double xstar, double lb = -kInf, double ub = kInf) {
    xs_.push_back(xstar);
    p_.lb.push_back(lb);
    p_.ub.push_back(ub);
    cmin_.push_back(0.0);
    return int(xs_.size() - 1);
  }
  // A column at its lower bound with a positive reduced cost.
  int add_col_at_lower(double lb, double dj) {
    const int j = add_col(lb, lb, kInf);
    cmin_[size_t(j)] += dj;
    return j;
  }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  double xstar(int j) const { return xs_[size_t(j)]; }

  // A linear row through x* (active with dual pi in minimisation sign, or
  // inactive with pi 0 and the given slack).
  void add_row(const std::vector<int> &ind, const std::vector<double> &val, char sense, double pi,
               double slack = 0.0, double rng = 0.0) {
    Row r;
    r.ind = ind;
    r.val = val;
    r.sense = sense;
    const double a = act(ind, val);
    if (sense == 'L') r.rhs = a + slack;
    else if (sense == 'G') r.rhs = a - slack;
    else if (sense == 'E') r.rhs = a;
    else {
      // Ranged: active at the upper end when pi < 0, at the lower end else.
      r.rng = rng;
      r.rhs = pi < 0 ? a - rng : a;
    }
    for (size_t k = 0; k < ind.size(); ++k) cmin_[size_t(ind[k])] += pi * val[k];
    p_.rows.push_back(r);
  }

  // (x - center)' Q (x - center) <= value at x* + slack over the columns
  // cols, Q = B'B + diag(d) (dense B of the given rank, or none). mu >= 0
  // is the multiplier of the active constraint (0 when slack > 0).
  void add_ellipsoid(const std::vector<int> &cols, const std::vector<double> &center,
                     const std::vector<double> &d, int rank, double mu, double slack = 0.0,
                     char sense = 'L') {
    const size_t k = cols.size();
    std::vector<double> Q(k * k, 0.0);
    for (size_t i = 0; i < k; ++i) Q[i * k + i] = d[i];
    for (int r = 0; r < rank; ++r) {
      std::vector<double> b(k);
      for (double &e : b) e = uniform(-1, 1);
      for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j < k; ++j) Q[i * k + j] += b[i] * b[j];
    }
    Qc q;
    double value = 0.0;
    for (size_t i = 0; i < k; ++i) {
      for (size_t j = 0; j <= i; ++j) {
        const double v = i == j ? Q[i * k + i] : 2.0 * Q[i * k + j];
        if (v == 0.0) continue;
        q.qr.push_back(cols[i]);
        q.qc.push_back(cols[j]);
        q.qv.push_back(v);
      }
      double lin = 0.0;
      for (size_t j = 0; j < k; ++j) lin -= 2.0 * Q[i * k + j] * center[j];
      if (lin != 0.0) {
        q.li.push_back(cols[i]);
        q.lv.push_back(lin);
      }
    }
    double cqc = 0.0;
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j) cqc += center[i] * Q[i * k + j] * center[j];
    value = qc_value(q, xs_);
    q.rhs = value + slack;
    (void)cqc;
    if (sense == 'G') {
      // The same set written as -(...) >= -(...).
      for (double &v : q.qv) v = -v;
      for (double &v : q.lv) v = -v;
      q.rhs = -q.rhs;
      q.sense = 'G';
    }
    add_qc(q, sense == 'G' ? mu : -mu);
  }

  // sum_t x_t^2 - x_h^2 <= 0 with x_h >= 0 at x*: the head's x* is set to
  // the tails' norm (times 1 + gap for an inactive cone).
  void add_cone(int head, const std::vector<int> &tails, double mu, double gap = 0.0) {
    double s = 0.0;
    for (int t : tails) s += xs_[size_t(t)] * xs_[size_t(t)];
    xs_[size_t(head)] = std::sqrt(s) * (1.0 + gap) + (gap > 0 ? gap : 0.0);
    p_.lb[size_t(head)] = std::max(p_.lb[size_t(head)], 0.0);
    Qc q;
    q.qr.push_back(head);
    q.qc.push_back(head);
    q.qv.push_back(-1.0);
    for (int t : tails) {
      q.qr.push_back(t);
      q.qc.push_back(t);
      q.qv.push_back(1.0);
    }
    add_qc(q, -mu);
  }

  // sum_t x_t^2 <= x_a x_b with x_a, x_b >= 0, active at x*.
  void add_rotated(int a, int b, const std::vector<int> &tails, double mu) {
    double s = 0.0;
    for (int t : tails) s += xs_[size_t(t)] * xs_[size_t(t)];
    xs_[size_t(b)] = s / xs_[size_t(a)];
    p_.lb[size_t(a)] = std::max(p_.lb[size_t(a)], 0.0);
    p_.lb[size_t(b)] = std::max(p_.lb[size_t(b)], 0.0);
    Qc q;
    q.qr.push_back(std::max(a, b));
    q.qc.push_back(std::min(a, b));
    q.qv.push_back(-1.0);
    for (int t : tails) {
      q.qr.push_back(t);
      q.qc.push_back(t);
      q.qv.push_back(1.0);
    }
    add_qc(q, -mu);
  }

  // The finished problem; maximise flips the objective.
  Problem finish(bool maximise = false) {
    // Constraint duals are applied at the final x*.
    for (size_t q = 0; q < pending_.size(); ++q) {
      const std::vector<double> g = qc_gradient(p_.qcs[pending_[q].first], xs_);
      for (size_t j = 0; j < g.size(); ++j) cmin_[j] += pending_[q].second * g[j];
    }
    pending_.clear();
    Problem p = p_;
    p.objsen = maximise ? -1 : 1;
    p.c = cmin_;
    if (maximise)
      for (double &c : p.c) c = -c;
    p.optimum = 0.0;
    for (size_t j = 0; j < xs_.size(); ++j) p.optimum += p.c[j] * xs_[j];
    return p;
  }

 private:
  double act(const std::vector<int> &ind, const std::vector<double> &val) const {
    double s = 0.0;
    for (size_t k = 0; k < ind.size(); ++k) s += val[k] * xs_[size_t(ind[k])];
    return s;
  }
  void add_qc(const Qc &q, double dual) {
    p_.qcs.push_back(q);
    pending_.emplace_back(p_.qcs.size() - 1, dual);
  }
  std::mt19937 rng_;
  Problem p_;
  std::vector<double> xs_, cmin_;
  std::vector<std::pair<size_t, double>> pending_;
};

}  // namespace socp_test
