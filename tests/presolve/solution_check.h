// Independent check of an LP solution on the model as the caller sees it
// (read back through the exports): bounds, b - Ax = slack, row senses and
// ranges, dual signs, reduced costs c - A'pi and complementarity.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"

namespace zelvo_test {

struct ModelCopy {
  int m = 0, n = 0, sense = 1;
  std::vector<double> obj, rhs, lb, ub, rng;
  std::vector<char> rsense;
  std::vector<int> beg, ind;
  std::vector<double> val;

  ModelCopy(ZLVENV *env, ZLVCLPptr lp) {
    m = ZLVgetnumrows(env, lp);
    n = ZLVgetnumcols(env, lp);
    sense = ZLVgetobjsen(env, lp);
    obj.resize(size_t(n));
    lb.resize(size_t(n));
    ub.resize(size_t(n));
    rhs.resize(size_t(m));
    rsense.resize(size_t(m));
    rng.assign(size_t(m), 0.0);
    beg.resize(size_t(n) + 1);
    if (n > 0) {
      ZLVgetobj(env, lp, obj.data(), 0, n - 1);
      ZLVgetlb(env, lp, lb.data(), 0, n - 1);
      ZLVgetub(env, lp, ub.data(), 0, n - 1);
    }
    if (m > 0) {
      ZLVgetrhs(env, lp, rhs.data(), 0, m - 1);
      ZLVgetsense(env, lp, rsense.data(), 0, m - 1);
      for (int i = 0; i < m; ++i)
        if (rsense[size_t(i)] == 'R') {
          ZLVgetrngval(env, lp, rng.data() + i, i, i);
        }
    }
    const long long nz = ZLVgetnumnz(env, lp);
    ind.resize(size_t(nz > 0 ? nz : 1));
    val.resize(size_t(nz > 0 ? nz : 1));
    int got = 0, surplus = 0;
    if (n > 0) {
      ZLVgetcols(env, lp, &got, beg.data(), ind.data(), val.data(), int(nz), &surplus, 0, n - 1);
    }
    beg[size_t(n)] = got;
  }
};

// Largest violations of a solution, each relative to the size of the
// numbers it compares.
struct CheckResult {
  double bound = 0, row = 0, slack = 0, dual_sign = 0, reduced = 0, comp = 0;
  std::string worst;
};

inline CheckResult check_solution(const ModelCopy &M, const std::vector<double> &x,
                                  const std::vector<double> &pi,
                                  const std::vector<double> &slack,
                                  const std::vector<double> &dj, double tol) {
  CheckResult r;
  auto note = [&](double &slot, double v, const std::string &what) {
    if (v > slot) {
      slot = v;
      if (v > tol) r.worst = what;
    }
  };
  std::vector<double> ax(size_t(M.m), 0.0), scale(size_t(M.m), 0.0), aty(size_t(M.n), 0.0),
      tscale(size_t(M.n), 0.0);
  for (int j = 0; j < M.n; ++j)
    for (int k = M.beg[size_t(j)]; k < M.beg[size_t(j) + 1]; ++k) {
      const int i = M.ind[size_t(k)];
      ax[size_t(i)] += M.val[size_t(k)] * x[size_t(j)];
      scale[size_t(i)] += std::fabs(M.val[size_t(k)] * x[size_t(j)]);
      aty[size_t(j)] += M.val[size_t(k)] * pi[size_t(i)];
      tscale[size_t(j)] += std::fabs(M.val[size_t(k)] * pi[size_t(i)]);
    }
  // Minimisation form of the duals.
  const double s = M.sense;
  for (int j = 0; j < M.n; ++j) {
    const double l = M.lb[size_t(j)], u = M.ub[size_t(j)], v = x[size_t(j)];
    const double f = 1 + std::fabs(v);
    note(r.bound, (l - v) / f, "bound col " + std::to_string(j));
    note(r.bound, (v - u) / f, "bound col " + std::to_string(j));
    const double d = dj[size_t(j)];
    const double want = M.obj[size_t(j)] - aty[size_t(j)];
    const double g = 1 + std::fabs(M.obj[size_t(j)]) + tscale[size_t(j)];
    note(r.reduced, std::fabs(d - want) / g, "reduced cost col " + std::to_string(j));
    const double dm = s * d;
    // Dual feasibility and complementarity: a positive reduced cost (min
    // form) needs the column at its lower bound, a negative one at its
    // upper bound.
    const double gap_l = l > -1e20 ? (v - l) / f : 1e30;
    const double gap_u = u < 1e20 ? (u - v) / f : 1e30;
    if (dm > 0) {
      note(r.dual_sign, l <= -1e20 ? dm / g : 0, "dual sign col " + std::to_string(j));
      note(r.comp, std::min(dm / g, gap_l), "complementarity col " + std::to_string(j));
    } else if (dm < 0) {
      note(r.dual_sign, u >= 1e20 ? -dm / g : 0, "dual sign col " + std::to_string(j));
      note(r.comp, std::min(-dm / g, gap_u), "complementarity col " + std::to_string(j));
    }
  }
  for (int i = 0; i < M.m; ++i) {
    const double b = M.rhs[size_t(i)], a = ax[size_t(i)];
    const double f = 1 + std::fabs(b) + scale[size_t(i)];
    const char c = M.rsense[size_t(i)];
    double lo = b, hi = b;
    if (c == 'L') lo = -1e30;
    if (c == 'G') hi = 1e30;
    if (c == 'R') {
      lo = std::min(b, b + M.rng[size_t(i)]);
      hi = std::max(b, b + M.rng[size_t(i)]);
    }
    note(r.row, (lo - a) / f, "row " + std::to_string(i));
    note(r.row, (a - hi) / f, "row " + std::to_string(i));
    // The slack of a ranged row is its activity's distance from rhs.
    const double sl = slack[size_t(i)];
    if (c == 'R') {
      note(r.slack, std::fabs(std::fabs(sl) - std::fabs(b - a)) / f, "slack row " + std::to_string(i));
    } else {
      note(r.slack, std::fabs(sl - (b - a)) / f, "slack row " + std::to_string(i));
    }
    const double p = s * pi[size_t(i)];
    const double pg = 1 + std::fabs(p);
    if (c == 'L') note(r.dual_sign, p / pg, "dual sign row " + std::to_string(i));
    if (c == 'G') note(r.dual_sign, -p / pg, "dual sign row " + std::to_string(i));
    // A nonzero dual needs a tight row.
    const double gap = std::min(lo > -1e29 ? (a - lo) / f : 1e30, hi < 1e29 ? (hi - a) / f : 1e30);
    note(r.comp, std::min(std::fabs(p) / pg, gap), "complementarity row " + std::to_string(i));
  }
  return r;
}

inline bool passes(const CheckResult &r, double tol) {
  return r.bound <= tol && r.row <= tol && r.slack <= tol && r.dual_sign <= tol &&
         r.reduced <= tol && r.comp <= tol;
}

}  // namespace zelvo_test

namespace zelvo_test {

// Largest primal infeasibility of x (bounds and rows), relative as above.
inline double primal_violation(const ModelCopy &M, const std::vector<double> &x) {
  std::vector<double> pi(size_t(M.m), 0.0), sl(size_t(M.m)), dj(size_t(M.n));
  std::vector<double> ax(size_t(M.m), 0.0);
  for (int j = 0; j < M.n; ++j)
    for (int k = M.beg[size_t(j)]; k < M.beg[size_t(j) + 1]; ++k)
      ax[size_t(M.ind[size_t(k)])] += M.val[size_t(k)] * x[size_t(j)];
  for (int i = 0; i < M.m; ++i) sl[size_t(i)] = M.rhs[size_t(i)] - ax[size_t(i)];
  for (int j = 0; j < M.n; ++j) dj[size_t(j)] = M.obj[size_t(j)];
  const CheckResult r = check_solution(M, x, pi, sl, dj, 1e30);
  return std::max(r.bound, r.row);
}

// Largest dual infeasibility of row duals pi: row signs by sense and the
// reduced costs c - A'pi against the columns' finite bounds (minimisation
// form), relative to the numbers compared.
inline double dual_violation(const ModelCopy &M, const std::vector<double> &pi) {
  double worst = 0;
  const double s = M.sense;
  for (int i = 0; i < M.m; ++i) {
    const double p = s * pi[size_t(i)];
    if (M.rsense[size_t(i)] == 'L') worst = std::max(worst, p / (1 + std::fabs(p)));
    if (M.rsense[size_t(i)] == 'G') worst = std::max(worst, -p / (1 + std::fabs(p)));
  }
  for (int j = 0; j < M.n; ++j) {
    double d = M.obj[size_t(j)], g = 1 + std::fabs(d);
    for (int k = M.beg[size_t(j)]; k < M.beg[size_t(j) + 1]; ++k) {
      d -= M.val[size_t(k)] * pi[size_t(M.ind[size_t(k)])];
      g += std::fabs(M.val[size_t(k)] * pi[size_t(M.ind[size_t(k)])]);
    }
    d *= s;
    if (d > 0 && M.lb[size_t(j)] <= -1e20) worst = std::max(worst, d / g);
    if (d < 0 && M.ub[size_t(j)] >= 1e20) worst = std::max(worst, -d / g);
  }
  return worst;
}

}  // namespace zelvo_test
