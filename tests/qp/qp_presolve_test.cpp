// Presolve of a QP for methods without a basis, and the solution carried
// back: the postsolved point of an optimum of the reduced problem must be
// optimal for the original (primal feasibility, stationarity
// Qx + c - A'pi - d = 0, dual signs, complementarity).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Takes QPs through presolve and back, then judges the returned solution by the optimality
// conditions of the original problem. A model is copied into dense form, the presolved one is
// solved by enumeration or, failing that, by an interior-point method, the point is installed as
// its solution, and postsolve carries it to the original. The test solvers work in minimisation
// form, so their duals are multiplied by the sense before they are compared with user-form values.
// The presolve state hangs on the problem object between these steps, and the tests that presolve
// repeatedly free it between runs. Further tests inspect reduction records, column codes, the log
// and allocation failures directly.
constexpr double kInf = 1e20;

// A QP held densely: s·(c'x + ½x'Qx) + offset over rl <= Ax <= ru, l <= x <= u.
struct Dense {
  // Only the structural columns and the rows are held. The range columns that follow them in the
  // library's arrays are expressed through rl and ru instead.
  int n = 0, m = 0;
  // The sense is kept apart: c, Q and offset stay as the user gave them, and code that wants the
  // minimisation form multiplies c and Q by s itself.
  double s = 1, offset = 0;
  std::vector<double> c, l, u, rl, ru;
  std::vector<std::vector<double>> Q, A;
};

Dense read_problem(ZLVLP *lp) {
  load_prepare_for_change(nullptr, lp);
  const LpData *d = lp->lpdata;
  Dense p;
  p.n = d->cols;
  p.m = d->rows;
  p.s = d->objsen < 0 ? -1 : 1;
  p.offset = d->objoffset;
  p.c.assign(d->obj, d->obj + p.n);
  p.l.assign(d->lb, d->lb + p.n);
  p.u.assign(d->ub, d->ub + p.n);
  p.Q.assign(size_t(p.n), std::vector<double>(size_t(p.n), 0.0));
  p.A.assign(size_t(p.m), std::vector<double>(size_t(p.n), 0.0));
  // Each column is walked by its start and count, so gaps between columns do no harm. Repeated
  // entries for one position add up.
  for (int j = 0; j < p.n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      p.A[size_t(d->matind[k])][size_t(j)] += d->matval[k];
  for (int i = 0; i < p.m; ++i) {
    const double b = d->rhs[i];
    const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
    switch (d->sense[i]) {
      case 'L': p.rl.push_back(-kInf), p.ru.push_back(b); break;
      case 'G': p.rl.push_back(b), p.ru.push_back(kInf); break;
      case 'E': p.rl.push_back(b), p.ru.push_back(b); break;
      // A ranged row extends from the right-hand side in the direction of the sign of r: with b =
      // 3, r = 2 gives [3, 5] and r = -1 gives [2, 3].
      default: p.rl.push_back(r >= 0 ? b : b + r), p.ru.push_back(r >= 0 ? b + r : b); break;
    }
  }
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (q != nullptr)
    for (int j = 0; j < p.n; ++j) {
      // Q is stored either as a bare diagonal or by columns. In the second form entries are copied
      // as they stand and not mirrored, so the dense Q is symmetric when both triangles are
      // stored.
      if (q->diagonal) {
        p.Q[size_t(j)][size_t(j)] = q->diag[j];
      } else {
        for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k)
          p.Q[size_t(q->rowind[k])][size_t(j)] = q->val[k];
      }
    }
  return p;
}

// Solves M y = r in place; false when singular.
bool gauss(std::vector<std::vector<double>> M, std::vector<double> &r, double tiny = 1e-11) {
  // M is taken by value, so the caller's matrix survives the elimination. The interior-point
  // solver relies on this to solve twice with one matrix.
  const size_t N = r.size();
  for (size_t k = 0; k < N; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < N; ++i)
      if (std::fabs(M[i][k]) > std::fabs(M[p][k])) p = i;
    // Written as a negated comparison so that a NaN pivot also counts as singular, where a plain
    // "<= tiny" would let it through.
    if (!(std::fabs(M[p][k]) > tiny)) return false;
    std::swap(M[p], M[k]);
    std::swap(r[p], r[k]);
    for (size_t i = k + 1; i < N; ++i) {
      const double f = M[i][k] / M[k][k];
      if (f == 0.0) continue;
      for (size_t j = k; j < N; ++j) M[i][j] -= f * M[k][j];
      r[i] -= f * r[k];
    }
  }
  // Back substitution overwrites r from the end, so the entries r[j] with j > k already hold
  // solution values. The test k-- > 0 lets the unsigned index run down to 0 without wrapping.
  for (size_t k = N; k-- > 0;) {
    double v = r[k];
    for (size_t j = k + 1; j < N; ++j) v -= M[k][j] * r[j];
    r[k] = v / M[k][k];
  }
  return true;
}

// A KKT point in the minimisation form: x, multipliers lam (row duals) and
// reduced costs d = s(Qx + c) - A'lam.
struct Point {
  // A multiplier is nonnegative when its row or column rests at the lower limit and nonpositive at
  // the upper one. Where both limits coincide its sign is free.
  std::vector<double> x, lam, d;
};

// Active-set enumeration for small convex QPs: every choice of bound
// states is solved as an equality problem and tested for the KKT signs.
bool solve_small(const Dense &p, Point *out, int64_t limit = 300000) {
  // For a convex problem any point that passes the KKT tests is optimal, so the first one found is
  // returned. False means either too many combinations or no combination that passed.
  const int n = p.n, m = p.m;
  // States: 0 free or inactive, 1 at lower, 2 at upper.
  std::vector<std::vector<int>> cs(static_cast<size_t>(n)), rs(static_cast<size_t>(m));
  int64_t total = 1;
  for (int j = 0; j < n; ++j) {
    // A fixed column gets the single state "at lower", which pins its value and saves two thirds
    // of the combinations a boxed column would cost.
    if (p.u[size_t(j)] - p.l[size_t(j)] < 1e-12) cs[size_t(j)] = {1};
    else {
      cs[size_t(j)] = {0};
      if (p.l[size_t(j)] > -kInf) cs[size_t(j)].push_back(1);
      if (p.u[size_t(j)] < kInf) cs[size_t(j)].push_back(2);
    }
    total *= int64_t(cs[size_t(j)].size());
    // Testing after each factor keeps the product far from overflow, since a factor is at most 3.
    // Four boxed columns and two ranged rows give 3^6 = 729 systems.
    if (total > limit) return false;
  }
  for (int i = 0; i < m; ++i) {
    if (p.ru[size_t(i)] - p.rl[size_t(i)] < 1e-12) rs[size_t(i)] = {1};
    else {
      rs[size_t(i)] = {0};
      if (p.rl[size_t(i)] > -kInf) rs[size_t(i)].push_back(1);
      if (p.ru[size_t(i)] < kInf) rs[size_t(i)].push_back(2);
    }
    total *= int64_t(rs[size_t(i)].size());
    if (total > limit) return false;
  }
  // One digit per column, then one per row. Together they select the current state of everything
  // and are advanced like an odometer at the end of the loop.
  std::vector<size_t> at(size_t(n + m), 0);
  for (int64_t it = 0; it < total; ++it) {
    std::vector<int> act;
    for (int i = 0; i < m; ++i)
      if (rs[size_t(i)][at[size_t(n + i)]] != 0) act.push_back(i);
    // The unknowns are the n column values followed by one multiplier for each active row.
    // Inactive rows have multiplier 0 and do not enter the system.
    const size_t N = size_t(n) + act.size();
    std::vector<std::vector<double>> M(N, std::vector<double>(N, 0.0));
    std::vector<double> r(N, 0.0);
    for (int j = 0; j < n; ++j) {
      const int st = cs[size_t(j)][at[size_t(j)]];
      // A free column contributes its stationarity equation s(Qx + c) - A'lam = 0. A column at a
      // bound contributes x = bound instead, and its reduced cost is worked out afterwards.
      if (st == 0) {
        for (int k = 0; k < n; ++k) M[size_t(j)][size_t(k)] = p.s * p.Q[size_t(j)][size_t(k)];
        for (size_t t = 0; t < act.size(); ++t) M[size_t(j)][size_t(n) + t] = -p.A[size_t(act[t])][size_t(j)];
        r[size_t(j)] = -p.s * p.c[size_t(j)];
      } else {
        M[size_t(j)][size_t(j)] = 1;
        r[size_t(j)] = st == 1 ? p.l[size_t(j)] : p.u[size_t(j)];
      }
    }
    for (size_t t = 0; t < act.size(); ++t) {
      const int i = act[t];
      for (int k = 0; k < n; ++k) M[size_t(n) + t][size_t(k)] = p.A[size_t(i)][size_t(k)];
      r[size_t(n) + t] = rs[size_t(i)][at[size_t(n + i)]] == 1 ? p.rl[size_t(i)] : p.ru[size_t(i)];
    }
    // A singular system, for example from linearly dependent active rows, is skipped, and the
    // search goes on with the next choice of states.
    if (gauss(M, r)) {
      Point pt;
      pt.x.assign(r.begin(), r.begin() + n);
      pt.lam.assign(size_t(m), 0.0);
      for (size_t t = 0; t < act.size(); ++t) pt.lam[size_t(act[t])] = r[size_t(n) + t];
      bool ok = true;
      for (int i = 0; i < m && ok; ++i) {
        double ax = 0;
        for (int k = 0; k < n; ++k) ax += p.A[size_t(i)][size_t(k)] * pt.x[size_t(k)];
        const double tol = 1e-9 * (1 + std::fabs(ax));
        ok = ax >= p.rl[size_t(i)] - tol && ax <= p.ru[size_t(i)] + tol;
        const int st = rs[size_t(i)][at[size_t(n + i)]];
        // The sign test applies to proper ranges alone. The multiplier of an equality row may have
        // either sign.
        if (ok && p.ru[size_t(i)] > p.rl[size_t(i)]) {
          if (st == 1) ok = pt.lam[size_t(i)] >= -1e-9;
          if (st == 2) ok = pt.lam[size_t(i)] <= 1e-9;
        }
      }
      pt.d.assign(size_t(n), 0.0);
      for (int j = 0; j < n && ok; ++j) {
        const double x = pt.x[size_t(j)];
        ok = x >= p.l[size_t(j)] - 1e-9 * (1 + std::fabs(x)) && x <= p.u[size_t(j)] + 1e-9 * (1 + std::fabs(x));
        // The reduced cost is computed from the gradient for every column, including those at a
        // bound, whose stationarity equation was left out of the system.
        double g = p.s * p.c[size_t(j)];
        for (int k = 0; k < n; ++k) g += p.s * p.Q[size_t(j)][size_t(k)] * pt.x[size_t(k)];
        for (int i = 0; i < m; ++i) g -= p.A[size_t(i)][size_t(j)] * pt.lam[size_t(i)];
        pt.d[size_t(j)] = g;
        const int st = cs[size_t(j)][at[size_t(j)]];
        if (ok && p.u[size_t(j)] > p.l[size_t(j)]) {
          // The system already asks for a zero reduced cost here, so this test rejects solutions
          // spoilt by rounding in a nearly singular matrix.
          if (st == 0) ok = std::fabs(g) <= 1e-8 * (1 + std::fabs(p.c[size_t(j)]));
          if (st == 1) ok = g >= -1e-9;
          if (st == 2) ok = g <= 1e-9;
        }
      }
      if (ok) {
        *out = pt;
        return true;
      }
    }
    // Advance the odometer: raise the first digit, and on overflow reset it and carry into the
    // next. With sizes 3 and 2 the order is 00, 10, 20, 01, 11, 21.
    for (size_t k = 0; k < at.size(); ++k) {
      const size_t radix = k < size_t(n) ? cs[k].size() : rs[k - size_t(n)].size();
      if (++at[k] < radix) break;
      at[k] = 0;
    }
  }
  return false;
}

// A dense primal-dual interior-point solve for the models too large to
// enumerate: variables v = (x, w) with Ax - w = 0 and bounds on both.
bool solve_ipm(const Dense &p, Point *out) {
  const int n = p.n, m = p.m, N = n + m;
  // The Newton matrix is dense with n + 2m rows and is eliminated twice per iteration, so the size
  // is capped.
  if (N + m > 400) return false;
  const size_t NN = static_cast<size_t>(N);
  std::vector<double> L(NN), U(NN), v(NN), y(static_cast<size_t>(m), 0.0);
  for (int j = 0; j < n; ++j) L[size_t(j)] = p.l[size_t(j)], U[size_t(j)] = p.u[size_t(j)];
  for (int i = 0; i < m; ++i) L[size_t(n + i)] = p.rl[size_t(i)], U[size_t(n + i)] = p.ru[size_t(i)];
  std::vector<char> fixed(NN, 0);
  std::vector<double> zl(NN, 0.0), zu(NN, 0.0);
  // The start is strictly inside the bounds: the midpoint of a box, one unit from a single bound,
  // or 0 for a free variable. From here on, zl > 0 and zu > 0 also serve as the marks that a lower
  // or upper bound exists.
  for (int k = 0; k < N; ++k) {
    const bool lf = L[size_t(k)] > -kInf, uf = U[size_t(k)] < kInf;
    // Variables with equal bounds have no interior, so they are held at their value and left out
    // of the barrier. An equality row ends up here through its w.
    if (lf && uf && U[size_t(k)] - L[size_t(k)] < 1e-12) {
      fixed[size_t(k)] = 1;
      v[size_t(k)] = L[size_t(k)];
      continue;
    }
    v[size_t(k)] = lf && uf ? 0.5 * (L[size_t(k)] + U[size_t(k)]) : lf ? L[size_t(k)] + 1 : uf ? U[size_t(k)] - 1 : 0.0;
    if (lf) zl[size_t(k)] = 1;
    if (uf) zu[size_t(k)] = 1;
  }
  auto H = [&](int a, int b) { return a < n && b < n ? p.s * p.Q[size_t(a)][size_t(b)] : 0.0; };
  auto g = [&](int a) { return a < n ? p.s * p.c[size_t(a)] : 0.0; };
  // B is the matrix (A, -I) of the constraints Ax - w = 0. H and g are zero on the w part, as the
  // row activities carry no cost.
  auto B = [&](int i, int k) { return k < n ? p.A[size_t(i)][size_t(k)] : (k - n == i ? -1.0 : 0.0); };
  bool converged = false;
  for (int it = 0; it < 200 && !converged; ++it) {
    std::vector<double> rd(NN), rp(static_cast<size_t>(m), 0.0);
    double mu = 0;
    int cnt = 0;
    for (int k = 0; k < N; ++k) {
      double t = g(k);
      for (int b = 0; b < n && k < n; ++b) t += H(k, b) * v[size_t(b)];
      for (int i = 0; i < m; ++i) t -= B(i, k) * y[size_t(i)];
      // Residual of stationarity with the bound multipliers included. A fixed variable has none,
      // since its reduced cost may take any value.
      rd[size_t(k)] = fixed[size_t(k)] ? 0.0 : t - zl[size_t(k)] + zu[size_t(k)];
      if (zl[size_t(k)] > 0) mu += (v[size_t(k)] - L[size_t(k)]) * zl[size_t(k)], ++cnt;
      if (zu[size_t(k)] > 0) mu += (U[size_t(k)] - v[size_t(k)]) * zu[size_t(k)], ++cnt;
    }
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < N; ++k) rp[size_t(i)] += B(i, k) * v[size_t(k)];
    // The average complementarity product over the finite bounds. It is part of err, so
    // convergence needs complementarity as well as small residuals.
    mu = cnt > 0 ? mu / cnt : 0.0;
    double err = mu;
    for (double t : rd) err = std::max(err, std::fabs(t));
    for (double t : rp) err = std::max(err, std::fabs(t));
    if (!std::isfinite(err)) return false;
    if (err < 1e-11) {
      converged = true;
      break;
    }
    // Newton direction for complementarity targets rl (lower) and ru (upper).
    const size_t S = size_t(N + m);
    std::vector<std::vector<double>> M(S, std::vector<double>(S, 0.0));
    for (int k = 0; k < N; ++k) {
      if (fixed[size_t(k)]) {
        M[size_t(k)][size_t(k)] = 1;
        continue;
      }
      // The bound multipliers are eliminated from the system and leave z / distance on the
      // diagonal. The 1e-12 keeps the diagonal nonzero for a free variable without curvature.
      double D = 1e-12;
      if (zl[size_t(k)] > 0) D += zl[size_t(k)] / (v[size_t(k)] - L[size_t(k)]);
      if (zu[size_t(k)] > 0) D += zu[size_t(k)] / (U[size_t(k)] - v[size_t(k)]);
      for (int b = 0; b < n && k < n; ++b) M[size_t(k)][size_t(b)] = H(k, b);
      M[size_t(k)][size_t(k)] += D;
      for (int i = 0; i < m; ++i) M[size_t(k)][size_t(N + i)] = -B(i, k);
    }
    for (int i = 0; i < m; ++i) {
      for (int k = 0; k < N; ++k) M[size_t(N + i)][size_t(k)] = B(i, k);
      // Equality rows have their w fixed, so linearly dependent ones would leave a zero pivot. The
      // tiny negative diagonal gives the elimination something to divide by.
      M[size_t(N + i)][size_t(N + i)] = -1e-14;
    }
    // Solves for the step when the products are to change by tl and tu to first order: (v - L)dzl
    // + zl dv = tl and (U - v)dzu - zu dv = tu. r returns dv followed by dy, and dzl and dzu are
    // recovered from dv by these two equations.
    auto direction = [&](const std::vector<double> &tl, const std::vector<double> &tu,
                         std::vector<double> &r, std::vector<double> &dzl, std::vector<double> &dzu) {
      r.assign(S, 0.0);
      for (int k = 0; k < N; ++k) {
        // The right-hand side stays 0 against an identity row, so a fixed variable gets dv = 0 and
        // does not move.
        if (fixed[size_t(k)]) continue;
        double rhs = -rd[size_t(k)];
        if (zl[size_t(k)] > 0) rhs += tl[size_t(k)] / (v[size_t(k)] - L[size_t(k)]);
        if (zu[size_t(k)] > 0) rhs -= tu[size_t(k)] / (U[size_t(k)] - v[size_t(k)]);
        r[size_t(k)] = rhs;
      }
      for (int i = 0; i < m; ++i) r[size_t(N + i)] = -rp[size_t(i)];
      if (!gauss(M, r, 1e-300)) return false;
      dzl.assign(NN, 0.0);
      dzu.assign(NN, 0.0);
      for (int k = 0; k < N; ++k) {
        const double dv = r[size_t(k)];
        if (zl[size_t(k)] > 0) dzl[size_t(k)] = (tl[size_t(k)] - zl[size_t(k)] * dv) / (v[size_t(k)] - L[size_t(k)]);
        if (zu[size_t(k)] > 0) dzu[size_t(k)] = (tu[size_t(k)] + zu[size_t(k)] * dv) / (U[size_t(k)] - v[size_t(k)]);
      }
      return true;
    };
    // The largest step up to 1 that uses at most the share frac of the way to any bound, for the
    // variables and the multipliers alike. With v - L = 2, dv = -4 and frac = 0.995 the step is
    // 0.4975.
    auto step = [&](const std::vector<double> &r, const std::vector<double> &dzl,
                    const std::vector<double> &dzu, double frac) {
      double alpha = 1.0;
      for (int k = 0; k < N; ++k) {
        const double dv = r[size_t(k)];
        if (zl[size_t(k)] > 0) {
          if (dv < 0) alpha = std::min(alpha, -frac * (v[size_t(k)] - L[size_t(k)]) / dv);
          if (dzl[size_t(k)] < 0) alpha = std::min(alpha, -frac * zl[size_t(k)] / dzl[size_t(k)]);
        }
        if (zu[size_t(k)] > 0) {
          if (dv > 0) alpha = std::min(alpha, frac * (U[size_t(k)] - v[size_t(k)]) / dv);
          if (dzu[size_t(k)] < 0) alpha = std::min(alpha, -frac * zu[size_t(k)] / dzu[size_t(k)]);
        }
      }
      return alpha;
    };
    // Predictor (targets 0), then the corrector at the centring it suggests.
    std::vector<double> tl(NN, 0.0), tu(NN, 0.0), r, dzl, dzu;
    for (int k = 0; k < N; ++k) {
      // The target is 0, so the change asked for is minus the current product.
      tl[size_t(k)] = zl[size_t(k)] > 0 ? -(v[size_t(k)] - L[size_t(k)]) * zl[size_t(k)] : 0.0;
      tu[size_t(k)] = zu[size_t(k)] > 0 ? -(U[size_t(k)] - v[size_t(k)]) * zu[size_t(k)] : 0.0;
    }
    if (!direction(tl, tu, r, dzl, dzu)) return false;
    // The predictor step may reach the boundary exactly, because it is used for measurement and
    // not taken.
    const double aa = step(r, dzl, dzu, 1.0);
    double mua = 0;
    for (int k = 0; k < N; ++k) {
      if (zl[size_t(k)] > 0)
        mua += (v[size_t(k)] - L[size_t(k)] + aa * r[size_t(k)]) * (zl[size_t(k)] + aa * dzl[size_t(k)]);
      if (zu[size_t(k)] > 0)
        mua += (U[size_t(k)] - v[size_t(k)] - aa * r[size_t(k)]) * (zu[size_t(k)] + aa * dzu[size_t(k)]);
    }
    mua = cnt > 0 ? mua / cnt : 0.0;
    // The better the predictor alone reduces complementarity, the less centring is added. A drop
    // from mu = 1 to mua = 0.1 gives sigma = 0.001, while no progress gives about 1.
    const double sigma = mu > 0 ? std::pow(std::max(0.0, mua) / mu, 3) : 0.0;
    for (int k = 0; k < N; ++k) {
      // Adds the centring target and removes the second-order product that the predictor
      // neglected. For an upper bound the distance shrinks as v grows, which turns the sign of
      // that term round.
      if (zl[size_t(k)] > 0) tl[size_t(k)] += sigma * mu - r[size_t(k)] * dzl[size_t(k)];
      if (zu[size_t(k)] > 0) tu[size_t(k)] += sigma * mu + r[size_t(k)] * dzu[size_t(k)];
    }
    if (!direction(tl, tu, r, dzl, dzu)) return false;
    // Stopping short of the boundary keeps distances and multipliers strictly positive. The
    // divisions by them and the zl > 0 and zu > 0 marks depend on it.
    const double alpha = step(r, dzl, dzu, 0.995);
    // Primal and dual parts take the same step length. Stationarity contains both Hv and the
    // multipliers, so with different lengths its residual would not shrink by the factor 1 -
    // alpha.
    for (int k = 0; k < N; ++k) {
      v[size_t(k)] += alpha * r[size_t(k)];
      zl[size_t(k)] += alpha * dzl[size_t(k)];
      zu[size_t(k)] += alpha * dzu[size_t(k)];
    }
    for (int i = 0; i < m; ++i) y[size_t(i)] += alpha * r[size_t(N + i)];
  }
  if (!converged) return false;
  out->x.assign(v.begin(), v.begin() + n);
  // Stationarity for w reads y = zl - zu, so y is positive for a row at its lower limit, which is
  // the sign convention of Point.
  out->lam = y;
  out->d.assign(size_t(n), 0.0);
  // The reduced costs come from the gradient and not from zl - zu, which would be 0 for the fixed
  // columns.
  for (int j = 0; j < n; ++j) {
    double t = g(j);
    for (int b = 0; b < n; ++b) t += H(j, b) * v[size_t(b)];
    for (int i = 0; i < m; ++i) t -= p.A[size_t(i)][size_t(j)] * y[size_t(i)];
    out->d[size_t(j)] = t;
  }
  return true;
}

// Installs the point as the problem's solution, in the record's form.
void install(ZLVENV *env, ZLVLP *q, const Dense &p, const Point &pt) {
  ASSERT_EQ(load_set_solution(env, q, 4), 0);
  SolutionRecord *sol = q->solution;
  const LpData *d = q->lpdata;
  // The column arrays must have room for the range columns behind the structural ones, hence the
  // larger of capacity and working count.
  const int64_t xn = std::max<int64_t>(d->colcap, d->wcols) + 1, rm = d->rows + 1;
  // The former block is released before its pointer is replaced. The new one is a single
  // allocation cut into x, slack, row duals and reduced costs, so freeing owned releases all four.
  zlvsys_free(env->allocator, &sol->owned);
  auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(2 * xn + 2 * rm), sizeof(double)));
  ASSERT_NE(block, nullptr);
  sol->owned = block;
  sol->x = block;
  sol->slack = block + xn;
  sol->drow[0] = block + xn + rm;
  sol->dcol = block + xn + 2 * rm;
  sol->icol = nullptr;
  for (int j = 0; j < p.n; ++j) {
    sol->x[j] = pt.x[size_t(j)];
    sol->dcol[j] = pt.d[size_t(j)];
  }
  for (int i = 0; i < p.m; ++i) {
    double ax = 0;
    for (int k = 0; k < p.n; ++k) ax += p.A[size_t(i)][size_t(k)] * pt.x[size_t(k)];
    const double r = d->rhs[i] - ax;
    // The record holds the slack of a 'G' row as activity minus right-hand side: with rhs 1 and
    // activity 3 it stores 2. The user's slack, checked after postsolve, is rhs minus activity,
    // here -2.
    sol->slack[i] = d->sense[i] == 'G' ? -r : d->sense[i] == 'R' ? 0.0 : r;
    sol->drow[0][i] = pt.lam[size_t(i)];
  }
  // Range columns hold a'x - rhs of their rows.
  for (int j = d->cols; j < d->wcols; ++j) {
    const int i = d->matind[d->matbeg[j]];
    double ax = 0;
    for (int k = 0; k < p.n; ++k) ax += p.A[size_t(i)][size_t(k)] * pt.x[size_t(k)];
    sol->x[j] = ax - d->rhs[i];
  }
  sol->pfeas = sol->dfeas = 1;
  sol->available = 1;
  q->solstat = 1;
}

// The user's solution of the original problem against its KKT conditions.
::testing::AssertionResult kkt_holds(const Dense &p, const std::vector<double> &x,
                                     const std::vector<double> &pi, const std::vector<double> &dj,
                                     double tol = 1e-6) {
  // This has to come first: comparisons with NaN are false, so a NaN would slip through the
  // violation tests below.
  for (size_t k = 0; k < x.size() || k < pi.size() || k < dj.size(); ++k)
    if ((k < x.size() && !std::isfinite(x[k])) || (k < pi.size() && !std::isfinite(pi[k])) ||
        (k < dj.size() && !std::isfinite(dj[k])))
      return ::testing::AssertionFailure() << "value not finite at " << k;
  for (int i = 0; i < p.m; ++i) {
    double ax = 0;
    for (int k = 0; k < p.n; ++k) ax += p.A[size_t(i)][size_t(k)] * x[size_t(k)];
    const double t = tol * (1 + std::fabs(ax));
    if (ax < p.rl[size_t(i)] - t || ax > p.ru[size_t(i)] + t)
      return ::testing::AssertionFailure() << "row " << i << " activity " << ax;
    // Turned into minimisation form. When maximising, pi = 2 becomes -2, which is allowed only
    // with the activity at the upper limit.
    const double lam = p.s * pi[size_t(i)];
    // On an equality row both flags hold, so its dual may have either sign. An infinite limit
    // leaves its flag false for ordinary activities.
    const bool lo = ax <= p.rl[size_t(i)] + t, hi = ax >= p.ru[size_t(i)] - t;
    if ((!lo && lam > tol) || (!hi && lam < -tol))
      return ::testing::AssertionFailure() << "row " << i << " dual " << pi[size_t(i)];
  }
  for (int j = 0; j < p.n; ++j) {
    const double v = x[size_t(j)], t = tol * (1 + std::fabs(v));
    if (v < p.l[size_t(j)] - t || v > p.u[size_t(j)] + t)
      return ::testing::AssertionFailure() << "column " << j << " value " << v;
    // The tolerance for stationarity grows with the cost and the reduced cost, so large
    // coefficients are not failed for rounding alone.
    double g = p.c[size_t(j)], scale = 1 + std::fabs(g);
    for (int k = 0; k < p.n; ++k) g += p.Q[size_t(j)][size_t(k)] * x[size_t(k)];
    for (int i = 0; i < p.m; ++i) g -= p.A[size_t(i)][size_t(j)] * pi[size_t(i)];
    g -= dj[size_t(j)];
    if (std::fabs(g) > tol * (scale + std::fabs(dj[size_t(j)])))
      return ::testing::AssertionFailure() << "stationarity of column " << j << " off by " << g;
    const double d = p.s * dj[size_t(j)];
    const bool lo = v <= p.l[size_t(j)] + t, hi = v >= p.u[size_t(j)] - t;
    if ((!lo && d > tol) || (!hi && d < -tol))
      return ::testing::AssertionFailure() << "column " << j << " reduced cost " << dj[size_t(j)];
  }
  return ::testing::AssertionSuccess();
}

// The value in the user's sense, offset included and without the factor s, so it can be compared
// with what the library reports. The sum meets each off-diagonal pair twice, which the factor one
// half allows for.
double objective(const Dense &p, const std::vector<double> &x) {
  double z = p.offset;
  for (int j = 0; j < p.n; ++j) {
    z += p.c[size_t(j)] * x[size_t(j)];
    for (int k = 0; k < p.n; ++k) z += 0.5 * x[size_t(j)] * p.Q[size_t(j)][size_t(k)] * x[size_t(k)];
  }
  return z;
}

class QpPresolve : public QpEnvLpTest {
 protected:
  QpPresolve() : QpEnvLpTest("p") {}
  // Presolves for the barrier road, solves what is left, carries the
  // optimum back and checks it against the original problem.
  // False when presolve left nothing to carry back.
  bool round_trip(const std::string &what) {
    // The checks sit in a function of their own because the ASSERT macros return from it without a
    // value and so need a void function. The outcome comes back through the flag.
    bool done = false;
    round_trip_checks(what, &done);
    return done;
  }
  void round_trip_checks(const std::string &what, bool *done) {
    SCOPED_TRACE(what);
    // Read before presolve runs, so that the later checks have a copy of the problem that the
    // reductions cannot touch.
    const Dense orig = read_problem(lp);
    ASSERT_EQ(presolve_qp_entry(env, lp, 4), 0);
    if (lp->presolve == nullptr) return;  // nothing to reduce
    ZLVLP *q = lp->presolve->presolved;
    // Without a presolved problem there is nothing left to solve, and postsolve rebuilds the
    // solution from the reductions alone.
    if (q != nullptr) {
      const Dense red = read_problem(q);
      Point pt;
      // Models beyond the reach of the test's own solvers are passed over.
      if (!solve_small(red, &pt) && !solve_ipm(red, &pt)) return;
      std::vector<double> upi(pt.lam), ud(pt.d);
      // The solvers' multipliers are in minimisation form while kkt_holds expects the user's. As s
      // is 1 or -1, the same multiplication converts either way. install takes the unconverted
      // point.
      for (double &v : upi) v *= red.s;
      for (double &v : ud) v *= red.s;
      // The reduced point is held to 1e-7, tighter than the 1e-6 used for the original, so that an
      // error found later points to the way back and not to the test's solver.
      if (!kkt_holds(red, pt.x, upi, ud, 1e-7)) return;
      install(env, q, red, pt);
    }
    ++reduced;
    *done = true;
    ASSERT_EQ(unpreslv_postsolve(env, lp, UNPRESLV_SOLUTION), 0);
    ASSERT_NE(lp->solution, nullptr);
    ASSERT_EQ(lp->solution->method, 4);
    lp->solstat = 1;  // the optimiser's verdict, which its driver sets
    // The extra element keeps the row arrays nonempty for a model without rows.
    std::vector<double> x(static_cast<size_t>(orig.n)), pi(size_t(orig.m) + 1), slack(size_t(orig.m) + 1),
        dj(static_cast<size_t>(orig.n));
    int stat = 0;
    double obj = 0;
    ASSERT_EQ(ZLVsolution(env, lp, &stat, &obj, x.data(), pi.data(), slack.data(), dj.data()), 0);
    EXPECT_TRUE(kkt_holds(orig, x, pi, dj));
    EXPECT_NEAR(obj, objective(orig, x), 1e-6 * (1 + std::fabs(obj)));
    for (int i = 0; i < orig.m; ++i) {
      // The plain rhs - activity rule is not applied to ranged rows.
      if (lp->lpdata->sense[i] == 'R') continue;
      double ax = 0;
      for (int k = 0; k < orig.n; ++k) ax += orig.A[size_t(i)][size_t(k)] * x[size_t(k)];
      EXPECT_NEAR(slack[size_t(i)], lp->lpdata->rhs[i] - ax, 1e-6 * (1 + std::fabs(ax))) << i;
    }
    // Reference: the original problem solved directly.
    Point ref;
    // Enumeration declines large models. Those are judged by the KKT conditions alone.
    if (solve_small(orig, &ref)) {
      EXPECT_NEAR(obj, objective(orig, ref.x), 1e-6 * (1 + std::fabs(obj)));
    }
  }
  // Counts the round trips that reached postsolve. It starts at 0 in each test, because the
  // framework builds a new fixture object for each.
  int reduced = 0;
};

// Generated convex QPs: Q = LL' (+ a small ridge on some), ranged rows,
// free, fixed and row-free columns, both senses.
TEST_F(QpPresolve, GeneratedConvexQpsRoundTrip) {
  // The seed is fixed, and all data come from this one stream. An extra draw anywhere changes
  // every problem generated after it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int trial = 0; trial < 24; ++trial) {
    const int n = 4 + trial % 3, m = 2 + trial % 3;
    const int objsen = trial % 2 == 0 ? 1 : -1;
    std::vector<double> x0(static_cast<size_t>(n)), obj(static_cast<size_t>(n)), lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      // x0 is feasible by construction: the bounds and then the right-hand sides are placed around
      // it. Kind 0 has no lower bound, kind 1 no upper bound, kind 2 is fixed and the others are
      // boxed.
      x0[size_t(j)] = U(rng) * 2;
      obj[size_t(j)] = U(rng) * 3;
      const int kind = (j + trial) % 5;
      lb[size_t(j)] = kind == 0 ? -kInf : x0[size_t(j)] - 1 - std::fabs(U(rng));
      ub[size_t(j)] = kind == 1 ? kInf : x0[size_t(j)] + 1 + std::fabs(U(rng));
      if (kind == 2) lb[size_t(j)] = ub[size_t(j)] = x0[size_t(j)];  // fixed
    }
    // The last column has no row entries: a separable column when its Q
    // column is its diagonal alone.
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    std::vector<std::vector<double>> A(size_t(m), std::vector<double>(size_t(n), 0.0));
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < m && j < n - 1; ++i) {
        // The last row accepts column 0 alone, and the pattern can deny it even that: in trial 1,
        // with m = 3, (2 + 0 + 1) % 3 is 0 and the row is empty.
        if ((i + j + trial) % 3 == 0 || (i == m - 1 && j > 0)) continue;  // last row: a singleton
        // An integer plus or minus one half cannot be 0, so each stored entry is a true nonzero.
        A[size_t(i)][size_t(j)] = std::round(U(rng) * 4) + (U(rng) > 0 ? 0.5 : -0.5);
        ind.push_back(i);
        val.push_back(A[size_t(i)][size_t(j)]);
      }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    std::vector<double> rhs(static_cast<size_t>(m)), rngv(size_t(m), 0.0);
    std::vector<char> sense(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
      double ax = 0;
      for (int j = 0; j < n; ++j) ax += A[size_t(i)][size_t(j)] * x0[size_t(j)];
      const char s = "LGER"[(i + trial) % 4];
      sense[size_t(i)] = s;
      rhs[size_t(i)] = s == 'L' ? ax + std::fabs(U(rng)) : s == 'G' ? ax - std::fabs(U(rng)) : ax;
      // Both signs of the range describe the same interval [ax - 0.5, ax + 0.5], once from its
      // lower end and once from its upper end. This exercises both readings of a range value.
      if (s == 'R') {
        rhs[size_t(i)] = ax - 0.5;
        rngv[size_t(i)] = trial % 3 == 0 ? -1.0 : 1.0;
        if (rngv[size_t(i)] < 0) rhs[size_t(i)] = ax + 0.5;
      }
    }
    ASSERT_EQ(ZLVcopylp(env, lp, n, m, objsen, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), rngv.data()),
              0);
    // Q = sense·(LL' + ridge), L lower triangular and sparse; the last
    // column stays separable on odd trials.
    std::vector<std::vector<double>> L(size_t(n), std::vector<double>(size_t(n), 0.0));
    for (int i = 0; i < n; ++i)
      for (int k = 0; k <= i; ++k)
        if (k == i || (i + k + trial) % 2 == 0) L[size_t(i)][size_t(k)] = U(rng);
    // With its off-diagonal part cleared, the last row of L is orthogonal to the others, so the
    // last column of Q keeps its diagonal alone.
    if (trial % 2 == 1)
      for (int k = 0; k < n - 1; ++k) L[size_t(n - 1)][size_t(k)] = 0;
    std::vector<int> qb, qc, qi;
    std::vector<double> qv;
    for (int j = 0; j < n; ++j) {
      qb.push_back(int(qi.size()));
      for (int i = 0; i < n; ++i) {
        // The ridge makes LL' positive definite even when a diagonal entry of L is close to 0.
        double v = i == j ? 0.05 : 0.0;
        for (int k = 0; k < n; ++k) v += L[size_t(i)][size_t(k)] * L[size_t(j)][size_t(k)];
        if (v == 0.0) continue;
        qi.push_back(i);
        // When maximising, Q is negated, so the problem stays convex in minimisation form.
        qv.push_back(objsen * v);
      }
      qc.push_back(int(qi.size()) - qb.back());
    }
    ASSERT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    round_trip("trial " + std::to_string(trial));
    // The second presolve of the same problem must start without the state of the first.
    preutil_free_presolve(env, lp);
    // The simplex road: the LP driver meets Q; the primal values carried
    // back are optimal.
    const Dense orig = read_problem(lp);
    Point ref;
    ASSERT_TRUE(solve_small(orig, &ref) || solve_ipm(orig, &ref)) << trial;
    ASSERT_EQ(presolve_qp_entry(env, lp, 1), 0) << trial;
    if (lp->presolve == nullptr) continue;
    if (ZLVLP *q = lp->presolve->presolved) {
      const Dense red = read_problem(q);
      Point pt;
      ASSERT_TRUE(solve_small(red, &pt)) << trial;
      install(env, q, red, pt);
    }
    ASSERT_EQ(unpreslv_postsolve(env, lp, UNPRESLV_PRIMAL), 0) << trial;
    lp->solstat = 1;
    std::vector<double> x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
    // Feasibility together with an equal objective shows optimality. The points themselves are not
    // compared, and no duals are checked on this road.
    EXPECT_NEAR(objective(orig, x), objective(orig, ref.x), 1e-6 * (1 + std::fabs(objective(orig, ref.x))))
        << trial;
    for (int i = 0; i < m; ++i) {
      double ax = 0;
      for (int k = 0; k < n; ++k) ax += orig.A[size_t(i)][size_t(k)] * x[size_t(k)];
      EXPECT_GE(ax, orig.rl[size_t(i)] - 1e-6 * (1 + std::fabs(ax))) << trial << " row " << i;
      EXPECT_LE(ax, orig.ru[size_t(i)] + 1e-6 * (1 + std::fabs(ax))) << trial << " row " << i;
    }
    preutil_free_presolve(env, lp);
  }
  // Up to four of the 24 trials may pass without a completed round trip. The bound keeps the test
  // from succeeding with nothing exercised.
  EXPECT_GE(reduced, 20);
}

// The separable-column reduction: (q, c, bounds) -> value and whether an
// interior-fix record is pushed.
TEST_F(QpPresolve, SeparableColumnsFixedAtTheirMinimiser) {
  // The column's term is ½qx² + cx. With q = 2 and c = -4 its minimiser is -c/q = 2, which the box
  // [3, 10] moves to 3. When maximising, q = -2 and c = 4 give the same point.
  struct Case {
    int objsen;
    double q, c, l, u;
    bool fixed;
    double value;
    bool record;
  } cases[] = {
      {1, 2, -4, 0, 10, true, 2, true},     // interior minimiser
      {1, 2, -4, 3, 10, true, 3, false},    // minimiser below the box
      {1, -2, 1, -1, 2, true, -1, false},   // concave: bound with the smaller value
      {1, -2, 0, -1, 1, true, -1, false},   // tie: the lower bound
      {-1, -2, 4, 0, 10, true, 2, true},    // maximising a concave term
      {1, -2, 0, 0, kInf, false, 0, false}, // concave with an infinite bound: left alone
      {-1, 2, 0, -kInf, 3, false, 0, false},
  };
  // A concave term is presolved only under the first-order target; the
  // default target refuses it when the state is made.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_OPTIMALITYTARGET, 2), 0);
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << t.q << " " << t.c << " [" << t.l << "," << t.u << "]");
    // Column 0 sits in a row; column 1 has none.
    const double obj[2] = {1, t.c}, lb[2] = {0, t.l}, ub[2] = {5, t.u}, rhs[1] = {1};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 0}, ind[1] = {0};
    const double val[1] = {1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, t.objsen, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                        nullptr),
              0);
    const double diag[2] = {0, t.q};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
    ASSERT_EQ(presolve_qp_entry(env, lp, 4), 0);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    // A negative code means the column is gone from the presolved problem. Otherwise the code is
    // its index there, as used below.
    EXPECT_EQ(ps->col_code[1] < 0, t.fixed);
    // NAN remains if no fixing record turns up, and it compares unequal to any expected value, so
    // a missing record fails the test.
    double fixed_at = NAN;
    bool record = false;
    // The records form a chain from the newest back to the oldest. Those of column 0 are skipped,
    // as it may be reduced too.
    for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
      if (r->index != 1) continue;
      if (r->kind == 3) fixed_at = r->val1;
      if (r->kind == 23) record = r->val1 == t.value && r->val0 == 0.0;
    }
    if (t.fixed) {
      EXPECT_DOUBLE_EQ(fixed_at, t.value);
    } else {
      ASSERT_NE(ps->presolved, nullptr);
      const LpData *d = ps->presolved->lpdata;
      const int c = ps->col_code[1];
      ASSERT_GE(c, 0);
      // A column left alone must come through with its own bounds, untightened.
      EXPECT_EQ(d->lb[c], t.l);
      EXPECT_EQ(d->ub[c], t.u);
    }
    EXPECT_EQ(record, t.record);
    preutil_free_presolve(env, lp);
  }
}

// The separable-column reduction on a state: an integer column takes the
// larger of two equal integer neighbours of its minimiser; restriction
// bits keep a column from its lower (0x24924) or upper (0x12492) bound
// and from an interior value, while the quadratic marks (0x38) count for
// nothing.
TEST_F(QpPresolve, SeparableReductionOnIntegerAndRestrictedColumns) {
  // For the integer case the term is x² - 5x with its minimiser at 2.5. Both neighbours 2 and 3
  // give -6, and 3 is expected. The mask 0x38 shares bit 0x20 with the lower restrictions and 0x10
  // with the upper ones, so the last case fails unless those marks are disregarded.
  struct Case {
    const char *what;
    char type;
    int32_t lock;
    double q, c, l, u;
    bool fixed;
    double value;
  } cases[] = {
      {"integer, equal neighbours", 'I', 0, 2, -5, 0, 10, true, 3},
      {"interior, restricted", 'C', 0x4, 2, -4, 0, 10, false, 0},
      {"concave at lower, lower forbidden", 'C', 0x4, -2, 1, -1, 2, false, 0},
      {"concave at lower, upper forbidden", 'C', 0x2, -2, 1, -1, 2, true, -1},
      {"quadratic marks only", 'C', 0x38, -2, 1, -1, 2, true, -1},
  };
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_OPTIMALITYTARGET, 2), 0);
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    const double obj[2] = {1, t.c}, lb[2] = {0, t.l}, ub[2] = {5, t.u}, rhs[1] = {1};
    const char sense[1] = {'G'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 0}, ind[1] = {0};
    const double val[1] = {1};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const double diag[2] = {0, t.q};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
    // The state is made directly and a single reduction is run on it, so that types and
    // restriction bits can be set by hand without the other passes acting on them.
    ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 4, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->col_lock, nullptr);
    char types[2] = {'C', t.type};
    char *own = ps->ctype;
    // The state borrows a local array here. Its own pointer must be back before the state is
    // freed, which is why the call in between is checked with EXPECT and cannot leave the test
    // early.
    ps->ctype = types;
    ps->col_lock[1] = t.lock;
    EXPECT_EQ(qppreso_reduce(env, lp, ps), 0);
    ps->ctype = own;
    if (t.fixed) {
      // At this level a fixed column shows as two equal bounds. Column codes are not consulted.
      EXPECT_EQ(ps->lb[1], t.value);
      EXPECT_EQ(ps->ub[1], t.value);
    } else {
      EXPECT_EQ(ps->lb[1], t.l);
      EXPECT_EQ(ps->ub[1], t.u);
    }
    preutil_free_presolve(env, lp);
  }
}

// A column that the passes leave empty (its only row, a singleton row, goes)
// is still fixed at the minimiser of its Q term by the reduction that runs
// after the passes, on the simplex road too.
TEST_F(QpPresolve, ColumnEmptiedByThePassesFixedAtItsMinimiser) {
  // The second row says x1 >= -5, which the bounds 0 to 10 already imply. Once it goes, column 1
  // is empty with the term x² - 4x, whose minimiser is 2.
  const double obj[2] = {1, -4}, lb[2] = {0, 0}, ub[2] = {5, 10}, rhs[2] = {1, -5};
  const char sense[2] = {'G', 'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 1};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double diag[2] = {0, 2};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  ASSERT_EQ(presolve_qp_entry(env, lp, 1), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  EXPECT_LT(ps->col_code[1], 0);
  bool record = false;
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    if (r->index == 1 && r->kind == 23) record = r->val1 == 2.0;
  EXPECT_TRUE(record);
  preutil_free_presolve(env, lp);
}

// Presolve takes out the only quadratic column (a column without rows, fixed
// at its minimiser): the presolved problem is an LP, or under hidden
// parameter 1087 at 0 a QP with an empty Q.
TEST_F(QpPresolve, PresolvedProblemWithoutQuadraticTerms) {
  for (const int h1087 : {1, 0}) {
    SCOPED_TRACE(h1087);
    ASSERT_EQ(ZLVsetintparam(env, 1087, h1087), 0);
    // Column 2 has the term x² - 4x and no rows, so it is fixed at 2. The other two columns are
    // linear and share both rows, which leaves a problem to build.
    const double obj[3] = {1, 2, -4}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 10}, rhs[2] = {2, 1};
    const char sense[2] = {'G', 'L'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 0}, ind[4] = {0, 1, 0, 1};
    const double val[4] = {1, 3, 2, -1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const double diag[3] = {0, 0, 2};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
    ASSERT_EQ(presolve_qp_entry(env, lp, 4), 0);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    ASSERT_LT(ps->col_code[2], 0);
    ASSERT_NE(ps->presolved, nullptr);
    const ZLVLP *q = ps->presolved;
    EXPECT_EQ(q->probtype, h1087 == 0 ? ZLV_PROB_QP : ZLV_PROB_LP);
    EXPECT_EQ(q->qpdata != nullptr, h1087 == 0);
    preutil_free_presolve(env, lp);
  }
}

// The schedule's log: with presolve off one pass and no aggregator run.
TEST_F(QpPresolve, PresolveOffTriesNoAggregator) {
  // Collection has to be in place before the run whose log is read.
  ASSERT_NO_FATAL_FAILURE(collect_results());
  ZLVsetintparam(env, 1043, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  const double obj[2] = {1, -4}, lb[2] = {0, 0}, ub[2] = {5, 10}, rhs[1] = {1};
  const char sense[1] = {'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 0}, ind[1] = {0};
  const double val[1] = {1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  const double diag[2] = {0, 2};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  ASSERT_EQ(qppreso_run(env, lp), 0);
  EXPECT_NE(results_text.find("Tried aggregator 0 times.\n"), std::string::npos) << results_text;
  EXPECT_NE(results_text.find("Presolve time = "), std::string::npos) << results_text;
}

// With presolve on, AGGIND -1 allows one aggregator application, 0 none.
TEST_F(QpPresolve, AggregatorLimitOfTheSchedule) {
  ASSERT_NO_FATAL_FAILURE(collect_results());
  ZLVsetintparam(env, 1043, 1);
  const struct {
    int aggind;
    const char *line;
  } cases[] = {{-1, "Tried aggregator 1 time.\n"}, {0, "Tried aggregator 0 times.\n"}};
  for (const auto &t : cases) {
    SCOPED_TRACE(t.aggind);
    // Emptied for each case, or the line logged by the previous one could satisfy the search.
    results_text.clear();
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_AGGIND, t.aggind), 0);
    // The first row, x0 + x1 = 2, is an equality through which one column can be substituted out,
    // which gives the aggregator something to work on.
    const double obj[3] = {1, 1, -4}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 10}, rhs[2] = {2, 1};
    const char sense[2] = {'E', 'G'};
    const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 1}, ind[5] = {0, 1, 0, 1, 1};
    const double val[5] = {1, 1, 1, -1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const double diag[3] = {1, 1, 2};
    ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
    ASSERT_EQ(qppreso_run(env, lp), 0);
    EXPECT_NE(results_text.find(t.line), std::string::npos) << results_text;
    preutil_free_presolve(env, lp);
  }
}

TEST_F(QpPresolve, SharedQpModelsRoundTrip) {
  int tried = 0;
  for (const char *name : {"hs35", "hs51", "hs52", "genhs28", "tame", "zecevic2", "s268", "qafiro",
                           "dual1", "qshare2b", "gouldqp3", "qscagr7", "qadlittl"}) {
    const std::string file = zelvo_test::data_path(std::string("qp/") + name + ".qps.gz");
    FILE *f = std::fopen(file.c_str(), "rb");
    // A data file that is not there is skipped. The count at the end demands that at least three
    // models were read and carried through.
    if (f == nullptr) continue;
    std::fclose(f);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0) << name;
    if (!round_trip(name)) {
      preutil_free_presolve(env, lp);
      continue;
    }
    const double z = zelvo_test::known_optimum("qp", name);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    // NaN stands for an optimum that is not known, and the comparison is then left out.
    if (!std::isnan(z)) {
      EXPECT_NEAR(obj, z, 1e-6 * std::max(1.0, std::fabs(z))) << name;
    }
    preutil_free_presolve(env, lp);
    ++tried;
  }
  EXPECT_GE(tried, 3);
}

}  // namespace

namespace {

// Repeats the presolve with a different allocation made to fail each time, until a run meets no
// failure, and checks the status and the live allocations after each run.
TEST_F(QpPresolve, AllocationFailuresOfThePresolveLeakNothing) {
  // Rows: x0 + x1 + x2 >= 1, x0 - x2 = 0.5 (x1 fixed); Q couples x0, x1, x2.
  const double obj[3] = {1, -1, 2}, lb[3] = {0, 2, -1}, ub[3] = {4, 2, 3}, rhs[2] = {1, 0.5};
  const char sense[2] = {'G', 'E'};
  const int beg[3] = {0, 2, 3}, cnt[3] = {2, 1, 2}, ind[5] = {0, 1, 0, 0, 1};
  const double val[5] = {1, 1, 1, 1, -1};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  // Q is given in full, with both triangles: the entries 1 and 0.5 appear in the columns on either
  // side of the diagonal.
  const int qb[3] = {0, 2, 5}, qc[3] = {2, 3, 2}, qi[7] = {0, 1, 0, 1, 2, 1, 2};
  const double qv[7] = {2, 1, 1, 3, 0.5, 0.5, 4};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  // Done with the ordinary allocator, before the failing one is installed.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  // Optional reductions pass over a failed allocation and the presolve goes
  // on; every other failure answers 1001. Nothing leaks either way.
  Allocator *saved = env->allocator;
  int64_t runs = 0;
  for (int64_t k = 1; k < 5000; ++k) {
    zelvo_test::FailAllocator fa(k);
    env->allocator = fa.get();
    const int st = qppreso_run(env, lp);
    if (st != 0) {
      EXPECT_EQ(st, 1001) << k;
      EXPECT_EQ(lp->presolve, nullptr) << k;
    }
    // The state is freed while the test allocator is still installed, because its memory came from
    // there. Only then can the live count be expected to return to 0.
    preutil_free_presolve(env, lp);
    env->allocator = saved;
    EXPECT_EQ(fa.live(), 0) << "allocation " << k;
    // No failure means k lies beyond the last allocation of the run, so every earlier one has had
    // its turn.
    if (fa.failures() == 0) break;
    ++runs;
  }
  EXPECT_GT(runs, 10);
}

}  // namespace
