// The optimality conditions of a convex QP checked from the model as the
// public interface gives it, independently of the library's own quality
// measures: primal feasibility of x and of the row activities,
// stationarity c + Qx - A'pi - d = 0, the signs of d and pi, and their
// complementarity with the bounds and rows. Tolerances are relative to the
// magnitudes involved. The model is read by zelvo_test::kkt_model.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "barrier/kkt_check.h"
#include "zelvo.h"

namespace qpcheck {

constexpr double kInf = 1e20;

// Empty when x, pi, d satisfy the conditions at tolerance tol; otherwise
// the first violations found.
inline std::string check(const zelvo_test::KktModel &md, const std::vector<double> &x,
                         const std::vector<double> &pi, const std::vector<double> &d,
                         double tol = 1e-6) {
  std::string out;
  int reported = 0;
  auto fail = [&](const char *what, int k, double v, double scale) {
    if (reported++ >= 5) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %d: %.3e (scale %.3e); ", what, k, v, scale);
    out += buf;
  };
  const int n = md.n, m = md.m;
  const double s = md.sense < 0 ? -1.0 : 1.0;
  std::vector<double> ax(size_t(m) + 1, 0.0), atpi(size_t(n) + 1, 0.0), qx(size_t(n) + 1, 0.0),
      amag(size_t(n) + 1, 0.0), rmag(size_t(m) + 1, 0.0);
  for (int j = 0; j < n; ++j) {
    for (ZLVNNZ k = md.abeg[size_t(j)]; k < md.abeg[size_t(j) + 1]; ++k) {
      const int i = md.aind[size_t(k)];
      const double a = md.aval[size_t(k)];
      ax[size_t(i)] += a * x[size_t(j)];
      rmag[size_t(i)] = std::max(rmag[size_t(i)], std::fabs(a * x[size_t(j)]));
      atpi[size_t(j)] += a * pi[size_t(i)];
      amag[size_t(j)] = std::max(amag[size_t(j)], std::fabs(a * pi[size_t(i)]));
    }
    for (ZLVNNZ k = md.qbeg[size_t(j)]; k < md.qbeg[size_t(j) + 1]; ++k) {
      const int i = md.qind[size_t(k)];
      qx[size_t(i)] += md.qval[size_t(k)] * x[size_t(j)];
      amag[size_t(i)] = std::max(amag[size_t(i)], std::fabs(md.qval[size_t(k)] * x[size_t(j)]));
    }
  }
  for (int j = 0; j < n; ++j) {
    const double l = md.lb[size_t(j)], u = md.ub[size_t(j)], xj = x[size_t(j)];
    const double bt = tol * (1.0 + std::fabs(xj));
    if (l > -kInf && xj < l - bt) fail("x below lower", j, l - xj, bt);
    if (u < kInf && xj > u + bt) fail("x above upper", j, xj - u, bt);
    const double r = md.c[size_t(j)] + qx[size_t(j)] - atpi[size_t(j)] - d[size_t(j)];
    const double scale = 1.0 + std::max({std::fabs(md.c[size_t(j)]), amag[size_t(j)], std::fabs(d[size_t(j)])});
    if (std::fabs(r) > tol * scale) fail("stationarity", j, r, scale);
    // In minimisation form a positive reduced cost holds x at its lower
    // bound and a negative one at its upper bound.
    const double dm = s * d[size_t(j)];
    const double dt = tol * scale;
    if (dm > dt && !(l > -kInf && xj <= l + bt)) fail("reduced cost off lower", j, dm, dt);
    if (dm < -dt && !(u < kInf && xj >= u - bt)) fail("reduced cost off upper", j, dm, dt);
  }
  for (int i = 0; i < m; ++i) {
    double lo, hi;
    zelvo_test::kkt_row_range(md, i, &lo, &hi);
    const double a = ax[size_t(i)];
    const double rt = tol * (1.0 + std::max(rmag[size_t(i)], std::fabs(md.rhs[size_t(i)])));
    if (lo > -kInf && a < lo - rt) fail("row below range", i, lo - a, rt);
    if (hi < kInf && a > hi + rt) fail("row above range", i, a - hi, rt);
    const double pm = s * pi[size_t(i)];
    const double pt = tol * (1.0 + std::fabs(pi[size_t(i)]));
    if (pm > pt && !(lo > -kInf && a <= lo + rt)) fail("row dual off lower", i, pm, pt);
    if (pm < -pt && !(hi < kInf && a >= hi - rt)) fail("row dual off upper", i, pm, pt);
  }
  return out;
}

}  // namespace qpcheck
