// The first-order conditions of a QP checked from the model as read through
// the exports (never the library's quality queries): primal feasibility of
// rows and bounds, stationarity sense*(Qx + c) - A'pi - dj = 0, the signs
// of dj and pi (minimisation form) against the active side, complementarity.
// Every measure is relative to the size of the terms it compares.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo.h"

namespace zelvo_test {

// Columns are stored column by column: the entries of column j run from abeg[j] up to, but not
// including, abeg[j+1], so abeg and qbeg hold n + 1 offsets. Q must carry both triangles, because
// the gradient sums column j alone while the objective halves every product.
struct KktModel {
  int n = 0, m = 0, sense = 1;
  std::vector<double> c, lb, ub, rhs, rng;
  std::vector<char> rsense;
  std::vector<ZLVNNZ> abeg, qbeg;
  std::vector<int> aind, qind;
  std::vector<double> aval, qval;
};

// Each field keeps the largest relative error met so far, starting at zero, so worst() is zero
// only when no condition registered an error.
struct KktResult {
  double primal = 0, stationarity = 0, dualsign = 0, compl_ = 0;
  double worst() const { return std::max({primal, stationarity, dualsign, compl_}); }
};

inline KktModel kkt_model(ZLVENV *env, ZLVLP *lp) {
  KktModel k;
  k.n = ZLVgetnumcols(env, lp);
  k.m = ZLVgetnumrows(env, lp);
  k.sense = ZLVgetobjsen(env, lp);
  const int n = k.n, m = k.m;
  k.c.resize(n);
  k.lb.resize(n);
  k.ub.resize(n);
  k.rhs.resize(m);
  k.rng.assign(m, 0.0);
  k.rsense.resize(m);
  // An empty model would ask for the range 0 to -1, so the range queries run only when there is
  // something to fetch.
  if (n > 0) {
    ZLVgetobj(env, lp, k.c.data(), 0, n - 1);
    ZLVgetlb(env, lp, k.lb.data(), 0, n - 1);
    ZLVgetub(env, lp, k.ub.data(), 0, n - 1);
  }
  if (m > 0) {
    ZLVgetrhs(env, lp, k.rhs.data(), 0, m - 1);
    ZLVgetsense(env, lp, k.rsense.data(), 0, m - 1);
    ZLVgetrngval(env, lp, k.rng.data(), 0, m - 1);
  }
  k.abeg.assign(n + 1, 0);
  k.qbeg.assign(n + 1, 0);
  if (n > 0) {
    ZLVNNZ nz = 0, surplus = 0;
    // Sizing call with no room for entries: surplus comes back as minus the space needed, so -7
    // gives need = 7 for the second call.
    ZLVgetcols(env, lp, &nz, k.abeg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
    const ZLVNNZ need = -surplus;
    // At least one element keeps data() a real pointer even when the matrix has no entries.
    k.aind.resize(std::max<ZLVNNZ>(need, 1));
    k.aval.resize(std::max<ZLVNNZ>(need, 1));
    ZLVgetcols(env, lp, &nz, k.abeg.data(), k.aind.data(), k.aval.data(), need, &surplus, 0, n - 1);
    // The closing offset is set here from the entry count, so that the last column's loop ends
    // correctly.
    k.abeg[n] = nz;
    nz = 0;
    surplus = 0;
    ZLVgetquad(env, lp, &nz, k.qbeg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
    const ZLVNNZ qneed = -surplus;
    k.qind.resize(std::max<ZLVNNZ>(qneed, 1));
    k.qval.resize(std::max<ZLVNNZ>(qneed, 1));
    ZLVgetquad(env, lp, &nz, k.qbeg.data(), k.qind.data(), k.qval.data(), qneed, &surplus, 0, n - 1);
    k.qbeg[n] = nz;
  }
  return k;
}

// Row i's activity range [lo, hi] as the model states it.
inline void kkt_row_range(const KktModel &k, int i, double *lo, double *hi) {
  const double b = k.rhs[i];
  // For 'R' the sign of the range value picks the side: rhs 10 with range 4 gives [10, 14], with
  // range -4 it gives [6, 10].
  switch (k.rsense[i]) {
    case 'L': *lo = -1e20; *hi = b; break;
    case 'G': *lo = b; *hi = 1e20; break;
    case 'R':
      *lo = k.rng[i] >= 0 ? b : b + k.rng[i];
      *hi = k.rng[i] >= 0 ? b + k.rng[i] : b;
      break;
    default: *lo = *hi = b; break;
  }
}

// Value in the model's own sense, without applying the sign for maximisation. With c = -3, Q = 2
// and x = 2 it is -6 + 0.5 * 2 * 2 * 2 = -2.
inline double kkt_objective(const KktModel &k, const std::vector<double> &x) {
  double o = 0.0;
  for (int j = 0; j < k.n; ++j) {
    o += k.c[j] * x[j];
    for (ZLVNNZ p = k.qbeg[j]; p < k.qbeg[j + 1]; ++p) o += 0.5 * k.qval[p] * x[k.qind[p]] * x[j];
  }
  return o;
}

// Expects x and dj with n entries and pi with m. The pass over the columns builds both the
// gradient residuals and the row activities, so the row tests must come after it has finished.
inline KktResult kkt_check(const KktModel &k, const std::vector<double> &x, const std::vector<double> &pi,
                           const std::vector<double> &dj) {
  KktResult r;
  const int n = k.n, m = k.m;
  const double s = k.sense;
  std::vector<double> ax(m, 0.0), axabs(m, 0.0), g(n, 0.0), gabs(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double qx = 0.0, qabs = 0.0, at = 0.0, atabs = 0.0;
    for (ZLVNNZ p = k.abeg[j]; p < k.abeg[j + 1]; ++p) {
      ax[k.aind[p]] += k.aval[p] * x[j];
      axabs[k.aind[p]] += std::fabs(k.aval[p] * x[j]);
      at += k.aval[p] * pi[k.aind[p]];
      atabs += std::fabs(k.aval[p] * pi[k.aind[p]]);
    }
    for (ZLVNNZ p = k.qbeg[j]; p < k.qbeg[j + 1]; ++p) {
      qx += k.qval[p] * x[k.qind[p]];
      qabs += std::fabs(k.qval[p] * x[k.qind[p]]);
    }
    // For a maximisation s is -1: with c = 3 and no Q or row terms, dj must be -3 for a zero
    // residual, which pushes against the upper bound.
    g[j] = s * (qx + k.c[j]) - at - dj[j];
    gabs[j] = 1 + qabs + std::fabs(k.c[j]) + atabs + std::fabs(dj[j]);
  }
  double cmax = 1.0;
  for (int j = 0; j < n; ++j) cmax = std::max(cmax, std::fabs(k.c[j]));
  const double obj = std::fabs(kkt_objective(k, x));
  for (int j = 0; j < n; ++j) {
    r.stationarity = std::max(r.stationarity, std::fabs(g[j]) / gabs[j]);
    const double lo = k.lb[j], hi = k.ub[j];
    // Inside the bound the difference is negative and the maximum leaves primal unchanged; bounds
    // at 1e20 or beyond count as infinite.
    if (lo > -1e20) r.primal = std::max(r.primal, (lo - x[j]) / (1 + std::fabs(lo)));
    if (hi < 1e20) r.primal = std::max(r.primal, (x[j] - hi) / (1 + std::fabs(hi)));
    // dj > 0 pushes against the lower bound.
    const double d = dj[j];
    if (d > 0) {
      // Without a lower bound nothing can hold a positive dj, so its whole size is a sign error.
      // Otherwise it is multiplied by the distance to the bound, clamped at zero because a
      // violated bound is already counted in primal.
      if (lo <= -1e20) r.dualsign = std::max(r.dualsign, d / cmax);
      else r.compl_ = std::max(r.compl_, d * std::max(0.0, x[j] - lo) / (1 + obj));
    } else if (d < 0) {
      if (hi >= 1e20) r.dualsign = std::max(r.dualsign, -d / cmax);
      else r.compl_ = std::max(r.compl_, -d * std::max(0.0, hi - x[j]) / (1 + obj));
    }
  }
  for (int i = 0; i < m; ++i) {
    double lo, hi;
    kkt_row_range(k, i, &lo, &hi);
    const double scale = 1 + std::fabs(k.rhs[i]) + axabs[i];
    if (lo > -1e20) r.primal = std::max(r.primal, (lo - ax[i]) / scale);
    if (hi < 1e20) r.primal = std::max(r.primal, (ax[i] - hi) / scale);
    const double p = pi[i];
    // An equality row, or a range of width zero, accepts either sign of pi and has no slack to
    // multiply, so only its primal error counts.
    if (lo == hi) continue;
    if (p > 0) {
      // An 'L' row has no lower side, so a positive pi there is a sign error; a negative pi is
      // weighed against the slack to its right-hand side.
      if (lo <= -1e20) r.dualsign = std::max(r.dualsign, p / cmax);
      else r.compl_ = std::max(r.compl_, p * std::max(0.0, ax[i] - lo) / (1 + obj));
    } else if (p < 0) {
      if (hi >= 1e20) r.dualsign = std::max(r.dualsign, -p / cmax);
      else r.compl_ = std::max(r.compl_, -p * std::max(0.0, hi - ax[i]) / (1 + obj));
    }
  }
  return r;
}

// How far x is off the model: the largest row violation relative to
// max(1, |rhs|, the largest |a_ij x_j| of the row), and the largest bound
// violation relative to max(1, |bound|), with the row and column where each
// is largest (-1 when nothing is violated).
struct PointViolation {
  double row = 0, bound = 0;
  int row_at = -1, col_at = -1;
};

inline PointViolation point_violation(const KktModel &k, const std::vector<double> &x) {
  PointViolation v;
  std::vector<double> ax(k.m, 0.0), big(k.m, 0.0);
  for (int j = 0; j < k.n; ++j) {
    for (ZLVNNZ p = k.abeg[j]; p < k.abeg[j + 1]; ++p) {
      ax[k.aind[p]] += k.aval[p] * x[j];
      // Keeps the largest single term, unlike the sum of magnitudes that kkt_check divides by, so
      // this row measure is the stricter for long rows.
      big[k.aind[p]] = std::max(big[k.aind[p]], std::fabs(k.aval[p] * x[j]));
    }
    const double lo = k.lb[j], hi = k.ub[j];
    double e = 0.0;
    if (lo > -1e20) e = std::max(e, (lo - x[j]) / std::max(1.0, std::fabs(lo)));
    if (hi < 1e20) e = std::max(e, (x[j] - hi) / std::max(1.0, std::fabs(hi)));
    if (e > v.bound) {
      v.bound = e;
      v.col_at = j;
    }
  }
  for (int i = 0; i < k.m; ++i) {
    double lo, hi;
    kkt_row_range(k, i, &lo, &hi);
    double size = std::max({1.0, std::fabs(k.rhs[i]), big[i]});
    // The far end of a range row can exceed its rhs: with rhs 10, range 90 and terms no larger
    // than 100, an activity of 101 gives 1 / 100, not 1 / 10.
    if (lo > -1e20) size = std::max(size, std::fabs(lo));
    if (hi < 1e20) size = std::max(size, std::fabs(hi));
    double e = 0.0;
    if (lo > -1e20) e = std::max(e, (lo - ax[i]) / size);
    if (hi < 1e20) e = std::max(e, (ax[i] - hi) / size);
    // The strict comparison keeps the first row among equal violations and leaves row_at at -1
    // when none is positive.
    if (e > v.row) {
      v.row = e;
      v.row_at = i;
    }
  }
  return v;
}

}  // namespace zelvo_test
