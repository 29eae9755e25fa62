// Strengthened-row cuts (cut type 12) switched on in searches of small
// generated MIPs: the optimum is the one enumeration gives.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Mip {
  int ncols = 0;
  std::vector<double> obj, ub;
  std::string ctype;
  std::vector<std::vector<double>> rows;  // dense
  std::string sense;
  std::vector<double> rhs;
};

class TightenSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = ZLVopenZELVO(&s);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  // Presolve off and the other cut families off, so the rows reach the
  // search as written and only this family cuts; tighten is 2080's value.
  void settings(int tighten) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    for (int id : {ZLV_PARAM_CLIQUES, ZLV_PARAM_COVERS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_IMPLBD, ZLV_PARAM_GUBCOVERS,
                   ZLV_PARAM_FRACCUTS, ZLV_PARAM_FLOWPATHS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_DISJCUTS,
                   ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS, ZLV_PARAM_LANDPCUTS})
      ASSERT_EQ(ZLVsetintparam(env, id, -1), 0);
    ASSERT_EQ(ZLVsetintparam(env, 2080, tighten), 0);
  }

  // Maximises; returns the status and fills the objective and cut count.
  int solve(const Mip &m, double *objval, int *tighten_cuts) {
    int s = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &s, "tighten");
    EXPECT_NE(lp, nullptr);
    std::vector<double> lb(size_t(m.ncols), 0.0);
    EXPECT_EQ(ZLVnewcols(env, lp, m.ncols, m.obj.data(), lb.data(), m.ub.data(), m.ctype.c_str(), nullptr), 0);
    for (size_t i = 0; i < m.rows.size(); ++i) {
      std::vector<int> ind;
      std::vector<double> val;
      for (int j = 0; j < m.ncols; ++j)
        if (m.rows[i][size_t(j)] != 0) {
          ind.push_back(j);
          val.push_back(m.rows[i][size_t(j)]);
        }
      const ZLVNNZ beg = 0;
      EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, ZLVNNZ(ind.size()), &m.rhs[i], &m.sense[i], &beg, ind.data(), val.data(),
                           nullptr, nullptr),
                0);
    }
    EXPECT_EQ(ZLVchgobjsen(env, lp, -1), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    const int stat = ZLVgetstat(env, lp);
    *objval = 0;
    ZLVgetobjval(env, lp, objval);
    *tighten_cuts = 0;
    EXPECT_EQ(ZLVgetnumcuts(env, lp, 12, tighten_cuts), 0);
    ZLVfreeprob(env, &lp);
    return stat;
  }

  ZLVENVptr env = nullptr;
};

// Optimum by enumeration (-1e30 when infeasible).
double enumerate(const Mip &m) {
  double best = -1e30;
  std::vector<double> x(size_t(m.ncols), 0.0);
  for (;;) {
    bool ok = true;
    for (size_t i = 0; i < m.rows.size() && ok; ++i) {
      double a = 0;
      for (int j = 0; j < m.ncols; ++j) a += m.rows[i][size_t(j)] * x[size_t(j)];
      ok = m.sense[i] == 'L' ? a <= m.rhs[i] + 1e-9 : m.sense[i] == 'G' ? a >= m.rhs[i] - 1e-9
                                                                          : std::fabs(a - m.rhs[i]) <= 1e-9;
    }
    if (ok) {
      double v = 0;
      for (int j = 0; j < m.ncols; ++j) v += m.obj[size_t(j)] * x[size_t(j)];
      best = std::max(best, v);
    }
    int j = 0;
    while (j < m.ncols && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j++)] = 0;
    if (j == m.ncols) break;
    x[size_t(j)] += 1;
  }
  return best;
}

// Generated MIPs of a few binaries and one small integer with 'L', 'G'
// and 'E' rows, coefficients of one magnitude per row in some (so the
// sub-MIP step runs) and mixed in others: the optimum is enumeration's.
TEST_F(TightenSearch, GeneratedMipsKeepTheirOptimum) {
  settings(2);
  std::mt19937 rng(1058);
  int with_cuts = 0, feasible = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Mip m;
    m.ncols = 6 + int(rng() % 3);
    m.ctype.assign(size_t(m.ncols), 'B');
    m.ub.assign(size_t(m.ncols), 1.0);
    m.ctype[0] = 'I';
    m.ub[0] = 3;
    for (int j = 0; j < m.ncols; ++j) m.obj.push_back(double(1 + rng() % 9));
    const int nrows = 2 + int(rng() % 3);
    for (int i = 0; i < nrows; ++i) {
      std::vector<double> row(size_t(m.ncols), 0.0);
      const bool equal = rng() % 2 == 0;
      const double mag = double(2 + rng() % 4);
      double sum = 0;
      for (int j = 0; j < m.ncols; ++j) {
        if (rng() % 3 == 0) continue;
        row[size_t(j)] = equal ? mag : double(1 + rng() % 7);
        if (rng() % 5 == 0) row[size_t(j)] = -row[size_t(j)];
        sum += std::fabs(row[size_t(j)]) * m.ub[size_t(j)];
      }
      const int kind = int(rng() % 6);
      const char s = kind < 4 ? 'L' : kind == 4 ? 'G' : 'E';
      const double r = std::floor(sum * (s == 'G' ? 0.2 : 0.45)) + (s == 'E' ? 0.0 : 0.5 * double(rng() % 2));
      m.rows.push_back(row);
      m.sense.push_back(s);
      m.rhs.push_back(r);
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    const double best = enumerate(m);
    double v = 0;
    int cuts = 0;
    const int stat = solve(m, &v, &cuts);
    if (best < -1e29) {
      // Infeasible; after a presolve with dual reductions the verdict is
      // infeasible or unbounded.
      EXPECT_TRUE(stat == 103 || stat == 119) << stat;
      continue;
    }
    ++feasible;
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    EXPECT_NEAR(v, best, 1e-6);
    if (cuts > 0) ++with_cuts;
  }
  EXPECT_GT(feasible, 20);
  EXPECT_GT(with_cuts, 0);
}

}  // namespace
