// Generated pure-integer problems with a convex quadratic objective solved
// by the search with strong branching as the variable selection: the
// optimum equals the one found by enumerating every integer assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// The rows in a are dense and all mean a'x <= rhs. A sense of 1 minimises and -1 maximises, so a
// value multiplied by sense is better when smaller.
struct Model {
  int n = 0;
  int sense = 1;
  std::vector<double> c, lb, ub, q;  // q: full symmetric n*n, objective c'x + x'Qx/2
  std::vector<std::vector<double>> a;
  std::vector<double> rhs;
  std::string ctype;
};

// A linear congruential generator whose 64-bit product wraps by design. The shift keeps the upper
// 31 bits, because the low bits of such a generator repeat with short periods.
uint64_t step(uint64_t *s) {
  *s = *s * 6364136223846793005ULL + 1442695040888963407ULL;
  return *s >> 33;
}
// Both ends are included and hi must not be below lo: pick(s, -7, 7) takes the remainder by 15, 0
// to 14, and shifts it to -7 to 7.
int pick(uint64_t *s, int lo, int hi) { return lo + int(step(s) % uint64_t(hi - lo + 1)); }

// Q = sense·(B'B + I); rows a'x <= rhs with rhs a third of the row's
// absolute sum, so that zero is always feasible for binaries.
Model generate(uint64_t seed, int n, bool binary, int sense) {
  // Costs, B and rows are drawn in turn from this one state, so adding, dropping or moving a draw
  // changes every model.
  uint64_t s = seed * 7919 + 17;
  Model m;
  m.n = n;
  m.sense = sense;
  for (int j = 0; j < n; ++j) {
    m.c.push_back(pick(&s, -7, 7));
    m.lb.push_back(binary ? 0 : -2);
    m.ub.push_back(binary ? 1 : 3);
    m.ctype += binary ? 'B' : 'I';
  }
  // B has fewer rows than columns for the sizes used here (5 by 8 for n = 8), so B'B alone is
  // singular; the added identity makes the form strictly convex.
  const int k = n / 2 + 1;
  std::vector<double> b(size_t(k * n));
  for (double &v : b) v = pick(&s, -2, 2);
  m.q.assign(size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double v = i == j ? 1.0 : 0.0;
      for (int t = 0; t < k; ++t) v += b[size_t(t * n + i)] * b[size_t(t * n + j)];
      // For a maximisation the sign makes Q negative definite, so the relaxation stays a convex
      // problem in either sense.
      m.q[size_t(j * n + i)] = sense * v;
    }
  for (int r = 0; r < 2; ++r) {
    std::vector<double> row(static_cast<size_t>(n));
    double abs = 0;
    for (int j = 0; j < n; ++j) {
      row[size_t(j)] = pick(&s, -3, 4);
      abs += std::fabs(row[size_t(j)]);
    }
    m.a.push_back(row);
    // Coefficients 3, -2 and 4 have the absolute sum 9 and give the right-hand side 3. It is never
    // negative, so x = 0 also fits the general integers, whose bounds are -2 and 3.
    m.rhs.push_back(std::floor(abs / 3));
  }
  return m;
}

double objective(const Model &m, const std::vector<double> &x) {
  double z = 0;
  for (int j = 0; j < m.n; ++j) {
    z += m.c[size_t(j)] * x[size_t(j)];
    // Both triangles are visited, so the half counts each off-diagonal pair once: entries of 4 at
    // (0,1) and (1,0) add 4 at x = (1, 1).
    for (int i = 0; i < m.n; ++i) z += 0.5 * x[size_t(i)] * m.q[size_t(j * m.n + i)] * x[size_t(j)];
  }
  return z;
}

// Best objective over all integer points within the rows; false when none.
bool enumerate(const Model &m, double *best) {
  std::vector<double> x(m.lb);
  bool found = false;
  for (;;) {
    bool ok = true;
    for (size_t r = 0; r < m.a.size() && ok; ++r) {
      double act = 0;
      for (int j = 0; j < m.n; ++j) act += m.a[r][size_t(j)] * x[size_t(j)];
      ok = act <= m.rhs[r] + 1e-9;
    }
    if (ok) {
      const double z = objective(m, x);
      // found is tested first, so the caller's *best is not read before a feasible point has set
      // it.
      if (!found || m.sense * z < m.sense * *best) *best = z;
      found = true;
    }
    // Counts like an odometer: columns at their upper bound return to the lower one and the next
    // column goes up by 1. With bounds -2 and 3, (3, 3, 0) becomes (-2, -2, 1).
    int j = 0;
    while (j < m.n && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j)] = m.lb[size_t(j)], ++j;
    // Every column was at its upper bound, so all points have been seen; going on would write past
    // the end of x.
    if (j == m.n) break;
    x[size_t(j)] += 1;
  }
  return found;
}

// Turns the dense rows into column-wise sparse arrays, leaving out zeros, and returns the first
// nonzero status. The linear part goes in first, since the quadratic terms and column types refer
// to its columns.
int load(ZLVENVptr env, ZLVLPptr lp, const Model &m) {
  const int rows = int(m.a.size());
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < m.n; ++j) {
    beg.push_back(int(ind.size()));
    for (int r = 0; r < rows; ++r)
      if (m.a[size_t(r)][size_t(j)] != 0) ind.push_back(r), val.push_back(m.a[size_t(r)][size_t(j)]);
    cnt.push_back(int(ind.size()) - beg.back());
  }
  // The extra entry lies outside every column's beg and cnt range; it only keeps the arrays from
  // being empty if all coefficients are zero.
  ind.push_back(0);
  val.push_back(0);
  const std::string sense(size_t(rows), 'L');
  int st = ZLVcopylp(env, lp, m.n, rows, m.sense, m.c.data(), m.rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                     ind.data(), val.data(), m.lb.data(), m.ub.data(), nullptr);
  if (st != 0) return st;
  std::vector<ZLVNNZ> qbeg;
  std::vector<int> qcnt, qind;
  std::vector<double> qval;
  for (int j = 0; j < m.n; ++j) {
    qbeg.push_back(ZLVNNZ(qind.size()));
    // Both triangles are passed, matching the full symmetric Q that objective() evaluates.
    for (int i = 0; i < m.n; ++i)
      if (m.q[size_t(j * m.n + i)] != 0) qind.push_back(i), qval.push_back(m.q[size_t(j * m.n + i)]);
    qcnt.push_back(int(qind.size() - size_t(qbeg.back())));
  }
  st = ZLVcopyquad(env, lp, qbeg.data(), qcnt.data(), qind.data(), qval.data());
  if (st != 0) return st;
  return ZLVcopyctype(env, lp, m.ctype.c_str());
}

TEST(MiqpStrongSelection, ReachesTheEnumeratedOptimum) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_VARSEL, 3);
  // Binary products kept in the objective, so every node is a QP.
  ZLVsetintparam(env, ZLV_PARAM_QTOLININD, 0);
  struct Case {
    int n;
    bool binary;
    int sense;
  };
  int solved = 0;
  for (const Case &t : {Case{8, true, 1}, Case{10, true, -1}, Case{5, false, 1}, Case{6, false, -1}}) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      // The sizes differ by less than 31, so each of the 16 models gets its own seed: size 8 uses
      // 39, 70, 101 and 132.
      const Model m = generate(seed * 31 + uint64_t(t.n), t.n, t.binary, t.sense);
      double want = 0;
      const bool feasible = enumerate(m, &want);
      ZLVLPptr lp = ZLVcreateprob(env, &st, "miqps");
      ASSERT_EQ(load(env, lp, m), 0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      const int stat = ZLVgetstat(env, lp);
      const std::string at = std::to_string(t.n) + (t.binary ? "B" : "I") + " sense " + std::to_string(t.sense) +
                             " seed " + std::to_string(seed);
      if (!feasible) {
        EXPECT_EQ(stat, 103) << at;
      } else {
        EXPECT_TRUE(stat == 101 || stat == 102) << at << " stat " << stat;
        double z = 0;
        std::vector<double> x(static_cast<size_t>(m.n));
        ZLVgetobjval(env, lp, &z);
        ZLVgetx(env, lp, x.data(), 0, m.n - 1);
        // The tolerance grows with the optimum: 1e-5 near zero, about 1e-3 at 100.
        EXPECT_NEAR(z, want, 1e-5 * (1 + std::fabs(want))) << at;
        for (int j = 0; j < m.n; ++j) EXPECT_NEAR(x[size_t(j)], std::round(x[size_t(j)]), 1e-5) << at;
        // Recomputing the value from x shows that the reported point and objective belong
        // together, which comparing z with want alone would miss.
        EXPECT_NEAR(objective(m, x), z, 1e-5 * (1 + std::fabs(z))) << at;
        ++solved;
      }
      ZLVfreeprob(env, &lp);
    }
  }
  EXPECT_GT(solved, 10);
  ZLVcloseZELVO(&env);
}

}  // namespace
