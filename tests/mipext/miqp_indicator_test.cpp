// Indicator constraints on quadratic problems: the branching penalties of
// the indicator layer on a QP relaxation against the children solved
// again, and small generated MIQPs with indicator constraints solved by
// the optimiser (strong branching and default selection, one and three
// threads, with and without presolve) against an enumeration of every
// integer point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_branch.h"
#include "zelvo/model/cache.h"

namespace {

// Columns z0, z1 in [0, 1] and y0, y1 in [0, 4]; minimise
// 3 z0 + 2 z1 + y0^2 - 4 y0 + 0.5 y1^2 - 3 y1 subject to y0 <= 4 z0,
// y1 <= 4 z1 and y0 + y1 >= 3. The indicator constraints (z0 = 1) -> y0 >= 2.5
// and (z1 = 1) -> y1 <= 1 act on one column each, so a child that
// activates one is its column's bound.
struct Relaxation {
  static constexpr int kCols = 4;
  void load(ZLVENVptr h, ZLVLPptr lp) const {
    const double obj[kCols] = {3, 2, -4, -3}, lb[kCols] = {0, 0, 0, 0}, ub[kCols] = {1, 1, 4, 4};
    ASSERT_EQ(ZLVnewcols(h, lp, kCols, obj, lb, ub, nullptr, nullptr), 0);
    const double rhs[3] = {0, 0, 3};
    const char sense[3] = {'L', 'L', 'G'};
    const int beg[3] = {0, 2, 4}, ind[6] = {2, 0, 3, 1, 2, 3};
    const double val[6] = {1, -4, 1, -4, 1, 1};
    ASSERT_EQ(ZLVaddrows(h, lp, 0, 3, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
    const double q[kCols] = {0, 0, 2, 1};
    ASSERT_EQ(ZLVcopyqpsep(h, lp, q), 0);
  }
};

class MiqpIndicatorPenalty : public MipTest {};

TEST_F(MiqpIndicatorPenalty, PenaltiesStayBelowTheChildrenSolvedAgain) {
  ZLVfreeprob(handle, &lp);
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "qp");
  const Relaxation r;
  ASSERT_NO_FATAL_FAILURE(r.load(handle, lp));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_QPMETHOD, 1), 0);
  ASSERT_EQ(ZLVqpopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  double parent = 0;
  std::vector<double> x(Relaxation::kCols);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &parent), 0);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, Relaxation::kCols - 1), 0);
  ASSERT_GT(x[0], 1e-6);
  ASSERT_LT(x[0], 1 - 1e-6);
  ASSERT_GT(x[1], 1e-6);
  ASSERT_LT(x[1], 1 - 1e-6);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 2, &set), 0);
  ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'G', 2.5, -1, nullptr), 0);
  ASSERT_EQ(mipivar_add(env, set, 1, 3, 0, 'L', 1.0, -1, nullptr), 0);
  const int32_t cands[2] = {0, 1};
  double down[2] = {-1, -1}, up[2] = {-1, -1}, plain_down[2] = {-1, -1}, plain_up[2] = {-1, -1};
  std::vector<int32_t> marks(Relaxation::kCols, 0);
  mipivar_branch_penalties(env, lp, set, 2, cands, x.data(), 1e-6, down, up, marks.data());
  mipivar_branch_penalties(env, lp, nullptr, 2, cands, x.data(), 1e-6, plain_down, plain_up, marks.data());
  mipivar_free(env, &set);
  // A child: z_k fixed at value, and the activated condition as the bound
  // of its column; the change of the optimum against the parent's (1e75
  // when the child is infeasible).
  auto child = [&](int k, double value) {
    int st = 0;
    ZLVLPptr c = ZLVcloneprob(handle, lp, &st);
    EXPECT_EQ(st, 0);
    const int cols[3] = {k, k, k + 2};
    const char lu[3] = {'L', 'U', k == 0 ? 'L' : 'U'};
    const double b[3] = {value, value, k == 0 ? 2.5 : 1.0};
    EXPECT_EQ(ZLVchgbds(handle, c, value > 0.5 ? 3 : 2, cols, lu, b), 0);
    EXPECT_EQ(ZLVqpopt(handle, c), 0);
    double z = 1e75;
    if (ZLVgetstat(handle, c) == 1) {
      EXPECT_EQ(ZLVgetobjval(handle, c, &z), 0);
    }
    ZLVfreeprob(handle, &c);
    return z < 1e74 ? z - parent : 1e75;
  };
  bool raised = false;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const double dn = child(k, 0), upc = child(k, 1);
    EXPECT_GE(down[k], 0.0);
    EXPECT_GE(up[k], 0.0);
    EXPECT_LE(down[k], dn + 1e-7);
    EXPECT_LE(up[k], upc + 1e-7);
    // The repair cost only raises the penalty of the activating child.
    EXPECT_NEAR(down[k], plain_down[k], 1e-12);
    EXPECT_GE(up[k], plain_up[k] - 1e-12);
    raised = raised || up[k] > plain_up[k] + 1e-9;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(marks[0] + marks[1] + marks[2] + marks[3], 0);
}

// A generated MIQP: binaries z_i that pay a fixed charge, general integers
// y_i in [0, U] with convex separable costs, covering rows over the y, and
// indicator constraints on single columns or two-column rows.
struct Ind {
  int z, complemented;
  char sense;
  double rhs;
  std::vector<int> cols;
  std::vector<double> vals;
};

struct Gen {
  int nz = 0, ny = 0;
  std::vector<double> lin, quad, ub;
  std::vector<std::vector<int>> cover;
  std::vector<double> demand;
  std::vector<Ind> inds;
  int cols() const { return nz + ny; }
};

struct Lcg {
  uint64_t s;
  int next(int k) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((s >> 33) % uint64_t(k));
  }
};

Gen generate(uint64_t seed) {
  Lcg g{seed};
  Gen m;
  m.nz = 2 + g.next(3);
  m.ny = m.nz;
  for (int i = 0; i < m.nz; ++i) {
    m.lin.push_back(1 + g.next(5));
    m.quad.push_back(0);
    m.ub.push_back(1);
  }
  for (int i = 0; i < m.ny; ++i) {
    m.lin.push_back(-1 - g.next(6));
    m.quad.push_back(0.5 * (1 + g.next(3)));
    m.ub.push_back(2 + g.next(3));
  }
  const int nrows = 1 + g.next(2);
  for (int r = 0; r < nrows; ++r) {
    std::vector<int> c;
    for (int i = 0; i < m.ny; ++i)
      if (g.next(2) == 0) c.push_back(m.nz + i);
    if (c.empty()) c.push_back(m.nz);
    m.cover.push_back(c);
    m.demand.push_back(1 + g.next(4));
  }
  for (int i = 0; i < m.nz; ++i) {
    // Off: the column is 0; on, with probability one half: a lower bound
    // or a two-column limit with another column, in 'L', 'G' or 'E'.
    const int y = m.nz + i;
    m.inds.push_back(Ind{i, 1, 'L', 0.0, {y}, {1.0}});
    if (g.next(2) == 0) {
      const char sense = "LGE"[g.next(3)];
      const int other = m.nz + g.next(m.ny);
      Ind c{i, 0, sense, double(1 + g.next(3)), {y}, {1.0}};
      if (other != y) {
        c.cols.push_back(other);
        c.vals.push_back(g.next(2) == 0 ? 1.0 : -1.0);
      }
      m.inds.push_back(c);
    }
  }
  return m;
}

double dot(const Ind &c, const std::vector<double> &x) {
  double s = 0;
  for (size_t k = 0; k < c.cols.size(); ++k) s += c.vals[k] * x[size_t(c.cols[k])];
  return s;
}

bool indicators_hold(const Gen &m, const std::vector<double> &x, double tol) {
  for (const Ind &c : m.inds) {
    const bool on = c.complemented ? x[size_t(c.z)] < 0.5 : x[size_t(c.z)] > 0.5;
    if (!on) continue;
    const double a = dot(c, x);
    if ((c.sense != 'G' && a > c.rhs + tol) || (c.sense != 'L' && a < c.rhs - tol)) return false;
  }
  return true;
}

double objective(const Gen &m, const std::vector<double> &x) {
  double o = 0;
  for (int j = 0; j < m.cols(); ++j) o += m.lin[size_t(j)] * x[size_t(j)] + m.quad[size_t(j)] * x[size_t(j)] * x[size_t(j)];
  return o;
}

// The optimum over every integer point; 1e75 without a feasible one.
double enumerate(const Gen &m) {
  const int n = m.cols();
  std::vector<double> x(size_t(n), 0.0);
  double best = 1e75;
  for (;;) {
    bool ok = true;
    for (size_t r = 0; r < m.cover.size() && ok; ++r) {
      double s = 0;
      for (int j : m.cover[r]) s += x[size_t(j)];
      ok = s >= m.demand[r];
    }
    if (ok && indicators_hold(m, x, 1e-9)) best = std::min(best, objective(m, x));
    int j = 0;
    while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j++)] = 0;
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return best;
}

class MiqpIndicatorSearch : public MipTest {
 protected:
  void build(const Gen &m) {
    const int n = m.cols();
    std::vector<double> lb(size_t(n), 0.0);
    std::string ctype(size_t(m.nz), 'B');
    ctype.append(size_t(m.ny), 'I');
    ASSERT_EQ(ZLVnewcols(handle, lp, n, m.lin.data(), lb.data(), m.ub.data(), ctype.c_str(), nullptr), 0);
    for (size_t r = 0; r < m.cover.size(); ++r) {
      std::vector<double> one(m.cover[r].size(), 1.0);
      const int beg = 0;
      const char sense = 'G';
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(one.size()), &m.demand[r], &sense, &beg, m.cover[r].data(),
                           one.data(), nullptr, nullptr),
                0);
    }
    std::vector<double> q(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) q[size_t(j)] = 2 * m.quad[size_t(j)];
    ASSERT_EQ(ZLVcopyqpsep(handle, lp, q.data()), 0);
    for (const Ind &c : m.inds)
      ASSERT_EQ(ZLVaddindconstr(handle, lp, c.z, c.complemented, int(c.cols.size()), c.rhs, c.sense, c.cols.data(),
                                c.vals.data(), nullptr),
                0)
          << errors;
  }
};

TEST_F(MiqpIndicatorSearch, GeneratedModelsReachTheEnumeratedOptimum) {
  int solved = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const Gen m = generate(seed);
    const double best = enumerate(m);
    for (int variant = 0; variant < 8; ++variant) {
      const int varsel = variant & 1 ? 3 : 0, threads = variant & 2 ? 3 : 1, preind = variant & 4 ? 0 : 1;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " varsel " << varsel << " threads " << threads
                                      << " presolve " << preind);
      if (lp != nullptr) ZLVfreeprob(handle, &lp);
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "miqp");
      ASSERT_NO_FATAL_FAILURE(build(m));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, varsel), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      const int stat = ZLVgetstat(handle, lp);
      if (best >= 1e74) {
        EXPECT_EQ(stat, 103);
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, best, 1e-6 * (1 + std::fabs(best)));
      std::vector<double> x(size_t(m.cols()));
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, m.cols() - 1), 0);
      EXPECT_TRUE(indicators_hold(m, x, 1e-6));
      ++solved;
    }
  }
  EXPECT_GT(solved, 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

}  // namespace
