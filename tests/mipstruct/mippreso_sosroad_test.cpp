// Models with special ordered sets through the MIP presolve: the optimiser
// with presolve on reaches the enumerated optimum at points that hold every
// set and row, and the presolved problem carries the sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

struct Sets {
  std::string types;
  std::vector<int64_t> begins;
  std::vector<int32_t> members;
};

bool sets_hold(const Sets &s, const std::vector<double> &x, double tol = 1e-6) {
  for (size_t t = 0; t < s.types.size(); ++t) {
    std::vector<int64_t> nz;
    for (int64_t k = s.begins[t]; k < s.begins[t + 1]; ++k)
      if (std::fabs(x[size_t(s.members[size_t(k)])]) > tol) nz.push_back(k);
    if (s.types[t] == '1' && nz.size() > 1) return false;
    if (s.types[t] == '2' && (nz.size() > 2 || (nz.size() == 2 && nz[1] - nz[0] != 1))) return false;
  }
  return true;
}

// Best point of the box that meets the rows and the sets.
bruteforce::Result enumerate(const bruteforce::Mip &m, const Sets &s) {
  bruteforce::Result best;
  std::vector<double> x(m.lb);
  for (int j = 0; j < m.cols(); ++j)
    if (m.ub[size_t(j)] < m.lb[size_t(j)]) return best;
  for (;;) {
    if (bruteforce::feasible(m, x) && sets_hold(s, x)) {
      const double v = bruteforce::objective(m, x);
      if (!best.feasible || (m.objsen > 0 ? v < best.objective : v > best.objective)) {
        best.feasible = true;
        best.objective = v;
        best.x = x;
      }
    }
    int j = 0;
    for (; j < m.cols(); ++j) {
      if (x[size_t(j)] + 1 <= m.ub[size_t(j)] + 1e-9) {
        x[size_t(j)] += 1;
        break;
      }
      x[size_t(j)] = m.lb[size_t(j)];
    }
    if (j == m.cols()) break;
  }
  return best;
}

class SosRoad : public PassFixture {
 protected:
  void load(const bruteforce::Mip &m, const Sets &s) {
    if (lp != nullptr) {
      ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    }
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "sos");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    std::vector<double> w(s.members.size());
    for (size_t k = 0; k < w.size(); ++k) w[k] = double(k + 1);
    std::vector<ZLVNNZ> beg(s.begins.begin(), s.begins.end() - 1);
    ASSERT_EQ(ZLVaddsos(handle, lp, int(s.types.size()), ZLVNNZ(s.members.size()), s.types.c_str(),
                        beg.data(), s.members.data(), w.data(), nullptr),
              0);
  }
  // ZLVmipopt against the enumeration: status, objective, and a point that
  // holds the rows, bounds, integrality and sets at 1e-6.
  void solve_and_check(const bruteforce::Mip &m, const Sets &s, const std::string &what) {
    const bruteforce::Result best = enumerate(m, s);
    load(m, s);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << what;
    const int stat = ZLVgetstat(handle, lp);
    if (!best.feasible) {
      EXPECT_TRUE(stat == 103 || stat == 119) << what << " status " << stat;
      return;
    }
    ASSERT_TRUE(stat == 101 || stat == 102) << what << " status " << stat;
    double v = 0;
    std::vector<double> x(size_t(m.cols()));
    ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, m.cols() - 1), 0);
    EXPECT_NEAR(v, best.objective, 1e-6) << what;
    EXPECT_TRUE(bruteforce::feasible(m, x, 1e-6)) << what;
    EXPECT_TRUE(sets_hold(s, x)) << what;
  }
};

bruteforce::Mip box(std::vector<double> lb, std::vector<double> ub, std::vector<double> obj, int objsen,
                    std::vector<bruteforce::Row> rows) {
  bruteforce::Mip m;
  m.objsen = objsen;
  m.obj = std::move(obj);
  m.lb = std::move(lb);
  m.ub = std::move(ub);
  for (size_t j = 0; j < m.lb.size(); ++j) m.ctype.push_back(m.lb[j] == 0 && m.ub[j] == 1 ? 'B' : 'I');
  m.rows = std::move(rows);
  return m;
}

TEST_F(SosRoad, PresolvedSetsKeepTheirMeaning) {
  const bruteforce::Row all4{'L', 3, 0, {0, 1, 2, 3}, {1, 1, 1, 1}};
  struct Case {
    const char *what;
    bruteforce::Mip m;
    Sets s;
  } cases[] = {
      // b fixed at 0 leaves presolve, yet a and c stay apart in the set.
      {"type-2 set through a member fixed at zero", box({0, 0, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 0.5}, -1, {all4}),
       {"2", {0, 4}, {0, 1, 2, 3}}},
      // x fixed at 1 leaves presolve, yet the set still keeps y and z at 0.
      {"type-1 set with a member fixed nonzero", box({1, 0, 0}, {1, 2, 2}, {1, 1, 1}, -1, {{'L', 4, 0, {0, 1, 2}, {1, 1, 1}}}),
       {"1", {0, 3}, {0, 1, 2}}},
      {"type-1 set covered by an equality row", box({0, 0, 0}, {1, 1, 1}, {3, 1, 2}, -1, {{'E', 1, 0, {0, 1, 2}, {1, 1, 1}}}),
       {"1", {0, 3}, {0, 1, 2}}},
      {"three-member type-2 set", box({0, 0, 0}, {2, 2, 2}, {2, -1, 2}, -1, {{'L', 5, 0, {0, 1, 2}, {1, 1, 1}}}),
       {"2", {0, 3}, {0, 1, 2}}},
      {"two forced members of a type-1 set", box({1, 1, 0}, {2, 2, 1}, {1, 1, 1}, 1, {{'L', 9, 0, {0, 1, 2}, {1, 1, 1}}}),
       {"1", {0, 3}, {0, 1, 2}}},
      {"overlapping sets of both types",
       box({0, 0, 0, 0, 0}, {2, 1, 2, 1, 2}, {2, 3, 1, 2, 2}, -1, {{'L', 6, 0, {0, 1, 2, 3, 4}, {1, 2, 1, 2, 1}}}),
       {"12", {0, 3, 7}, {0, 2, 4, 0, 1, 2, 3}}},
  };
  for (const Case &c : cases) solve_and_check(c.m, c.s, c.what);
}

// Generated problems with sets over columns some of whose bounds presolve
// can fix, with the logarithmic reformulation off and on.
TEST_F(SosRoad, GeneratedProblemsKeepTheirOptimum) {
  std::mt19937 g(2024);
  std::uniform_int_distribution<int> pick(0, 1), len(2, 5), fixing(0, 5);
  for (int t = 0; t < 60; ++t) {
    const int n = 6;
    bruteforce::Mip m = random_mip(g, n, 2, 0.6);
    for (int j = 0; j < n; ++j) {
      m.lb[size_t(j)] = 0;
      m.ub[size_t(j)] = double(1 + (t + j) % 3);
      const int f = fixing(g);
      if (f == 0) m.ub[size_t(j)] = 0;                      // fixed at zero
      if (f == 1) m.lb[size_t(j)] = m.ub[size_t(j)] = 1;    // fixed nonzero
      m.ctype[size_t(j)] = m.lb[size_t(j)] == 0 && m.ub[size_t(j)] == 1 ? 'B' : 'I';
    }
    Sets s;
    s.begins = {0};
    for (int k = 0, sets = 1 + pick(g); k < sets; ++k) {
      std::vector<int32_t> cols = {0, 1, 2, 3, 4, 5};
      std::shuffle(cols.begin(), cols.end(), g);
      const int l = len(g);
      s.members.insert(s.members.end(), cols.begin(), cols.begin() + l);
      s.types.push_back(pick(g) ? '1' : '2');
      s.begins.push_back(int64_t(s.members.size()));
    }
    const int32_t reform = t % 2 == 0 ? -1 : 0;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS1REFORM, reform), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS2REFORM, reform), 0);
    solve_and_check(m, s, "problem " + std::to_string(t) + " reformulation " + std::to_string(reform));
  }
}

// ZLVpresolve leaves a presolved problem that holds the surviving sets (a
// removed member inside a type-2 set stays, fixed at its value) and the
// priority order; original points crush onto points that hold them and
// uncrush back.
TEST_F(SosRoad, PresolvedProblemCarriesTheSets) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS1REFORM, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS2REFORM, -1), 0);
  // Columns 0..3 in a type-2 set with column 1 fixed at 0; columns 4, 5, 6
  // in a type-1 set; column 7 fixed at 2 outside any set.
  bruteforce::Mip m = box({0, 0, 0, 0, 0, 0, 0, 2}, {3, 0, 3, 3, 2, 2, 2, 2}, {-1, -1, -1, -1, -2, -1, -3, 1}, 1,
                          {{'L', 7, 0, {0, 1, 2, 3, 7}, {1, 1, 1, 1, 1}}, {'L', 5, 0, {4, 5, 6, 7}, {1, 2, 1, 1}},
                           {'G', 1, 0, {0, 2, 3, 4}, {1, 1, 1, 1}}});
  const Sets s{"21", {0, 4, 7}, {0, 1, 2, 3, 4, 5, 6}};
  load(m, s);
  const int order[] = {6, 2}, prio[] = {4, 3};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 2, order, prio, nullptr), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const int nred = ZLVgetnumcols(handle, red);
  EXPECT_LT(nred, m.cols());
  ASSERT_EQ(ZLVgetnumsos(handle, red), 2);
  ZLVNNZ nz = 0, surplus = 0;
  char types[2] = {};
  ZLVNNZ beg[2] = {};
  std::vector<int> ind(16);
  std::vector<double> wt(16);
  ASSERT_EQ(ZLVgetsos(handle, red, &nz, types, beg, ind.data(), wt.data(), 16, &surplus, 0, 1), 0);
  EXPECT_EQ(std::string(types, 2), "21");
  EXPECT_EQ(beg[1], 4);  // the fixed member stays in the type-2 set
  EXPECT_EQ(nz, 7);
  // Original points crushed into the presolved space hold the presolved sets.
  Sets rs{std::string(types, 2), {0, beg[1], nz}, std::vector<int32_t>(ind.begin(), ind.begin() + nz)};
  const bruteforce::Result best = enumerate(m, s);
  ASSERT_TRUE(best.feasible);
  std::vector<double> px(static_cast<size_t>(nred));
  ASSERT_EQ(ZLVcrushx(handle, lp, best.x.data(), px.data()), 0);
  EXPECT_TRUE(sets_hold(rs, px));
  std::vector<double> back(size_t(m.cols()));
  ASSERT_EQ(ZLVuncrushx(handle, lp, back.data(), px.data()), 0);
  for (int j = 0; j < m.cols(); ++j) EXPECT_NEAR(back[size_t(j)], best.x[size_t(j)], 1e-9) << "column " << j;
  ASSERT_NE(red->mipdata, nullptr);
  ASSERT_NE(red->mipdata->order, nullptr);
  EXPECT_EQ(red->mipdata->order->count, 2);
  // The optimiser reaches the enumerated optimum from the same problem.
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  double v = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
  EXPECT_NEAR(v, best.objective, 1e-6);
}

// With the reformulation on, presolve replaces the sets by code binaries:
// the presolved problem has no set left and the optimum is kept.
TEST_F(SosRoad, LogarithmicReformulationFiresAndKeepsTheOptimum) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS1REFORM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS2REFORM, 0), 0);
  const int n = 8;
  bruteforce::Mip m = box(std::vector<double>(n, 0), std::vector<double>(n, 1), {3, 1, 4, 1, 5, 9, 2, 6}, -1,
                          {{'L', 2, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 1}}});
  for (char &c : m.ctype) c = 'I';
  const Sets s{"2", {0, 8}, {0, 1, 2, 3, 4, 5, 6, 7}};
  load(m, s);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetnumsos(handle, red), 0);
  EXPECT_GT(ZLVgetnumcols(handle, red), n);
  solve_and_check(m, s, "reformulated type-2 set");
}

}  // namespace
