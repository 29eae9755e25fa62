// MIPs with ranged rows through the public interface: a small capacitated
// facility-location model whose customer rows are ranged is solved on one
// and on several threads, with the same optimum and a point inside every
// row's range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// F facilities (open binaries) and C customers: customer rows sum the
// flows to 1, each flow is bounded by its facility's open decision, and
// each facility's demand-weighted flows fit its capacity.
struct Facility {
  // Columns are numbered with the F open decisions first and the F * C flows after them, so n = F
  // + F * C. Rows are stored one after another: beg[i] is where row i starts in ind and val, and
  // the last row ends at ind.size().
  int F = 0, C = 0, n = 0;
  std::vector<double> obj, lb, ub, rhs, val, demand;
  std::vector<char> sense;
  std::string ctype;
  std::vector<int> beg, ind;
};

// The rows come in a fixed order: C customer rows, F * C linking rows, F capacity rows.
// solve_ranged relies on the customer rows being rows 0 to C - 1.
Facility make_facility(int F, int C) {
  Facility m;
  m.F = F, m.C = C, m.n = F + F * C;
  // The constant seed makes the instance the same on each run. Adding, removing or reordering
  // draws changes all the data that follows.
  uint64_t seed = 11;
  auto uniform = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits divided by 2^53 give a value in [0, 1) that a double holds exactly.
    return double(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> fac_x(static_cast<size_t>(F)), fac_y(static_cast<size_t>(F)), cus_x(static_cast<size_t>(C)),
      cus_y(static_cast<size_t>(C));
  double total = 0;
  for (int f = 0; f < F; ++f) fac_x[size_t(f)] = uniform(), fac_y[size_t(f)] = uniform();
  for (int c = 0; c < C; ++c) {
    cus_x[size_t(c)] = uniform(), cus_y[size_t(c)] = uniform();
    m.demand.push_back(1 + std::floor(9 * uniform()));
    total += m.demand.back();
  }
  for (int f = 0; f < F; ++f) m.obj.push_back(std::round(20 + 30 * uniform())), m.ctype.push_back('B');
  // The facility loop must stay the outer one, so that costs are appended in the order that x(f,
  // c) numbers the flows.
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c) {
      const double dist = std::hypot(fac_x[size_t(f)] - cus_x[size_t(c)], fac_y[size_t(f)] - cus_y[size_t(c)]);
      m.obj.push_back(std::round(100 * dist * m.demand[size_t(c)]) / 10);
      m.ctype.push_back('C');
    }
  m.lb.assign(size_t(m.n), 0.0);
  m.ub.assign(size_t(m.n), 1.0);
  // Must be called before the row's entries are pushed, since it records the current length of ind
  // as the row's start.
  auto start = [&](double r, char s) {
    m.beg.push_back(int(m.ind.size()));
    m.rhs.push_back(r), m.sense.push_back(s);
  };
  // With F = 5 and C = 8, x(1, 2) = 5 + 8 + 2 = 15.
  auto x = [&](int f, int c) { return F + f * C + c; };
  for (int c = 0; c < C; ++c) {
    start(1, 'E');
    for (int f = 0; f < F; ++f) m.ind.push_back(x(f, c)), m.val.push_back(1);
  }
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c) {
      start(0, 'L');
      m.ind.push_back(x(f, c)), m.val.push_back(1);
      m.ind.push_back(f), m.val.push_back(-1);
    }
  // Opening all facilities gives at least 1.6 times the total demand: a total of 40 over 5
  // facilities gives 12.8, rounded up to 13 each.
  const double cap = std::ceil(1.6 * total / F);
  for (int f = 0; f < F; ++f) {
    // The row reads demand-weighted flow - cap * open <= 0, so a closed facility can ship nothing.
    start(0, 'L');
    for (int c = 0; c < C; ++c) m.ind.push_back(x(f, c)), m.val.push_back(m.demand[size_t(c)]);
    m.ind.push_back(f), m.val.push_back(-cap);
  }
  return m;
}

// The default rc of -1 makes the caller's check fail when solve_ranged returns before solving.
struct Result {
  int rc = -1, stat = 0;
  double obj = 0;
};

// The customer rows ranged over [1, 1.25], one of them over [2, 4]; the
// point is checked against every row's range.
Result solve_ranged(const Facility &m, int threads) {
  Result out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  // The ASSERT macros need a void function, so the failure is recorded above and the function
  // returns by hand.
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "ranged");
  EXPECT_EQ(ZLVnewcols(env, lp, m.n, m.obj.data(), m.lb.data(), m.ub.data(), m.ctype.c_str(), nullptr), 0);
  const int rows = int(m.rhs.size());
  EXPECT_EQ(ZLVaddrows(env, lp, 0, rows, ZLVNNZ(m.ind.size()), m.rhs.data(), m.sense.data(), m.beg.data(),
                       m.ind.data(), m.val.data(), nullptr, nullptr),
            0);
  std::vector<int> cust;
  for (int c = 0; c < m.C; ++c) cust.push_back(c);
  const std::vector<char> r(size_t(m.C), 'R');
  const std::vector<double> quarter(size_t(m.C), 0.25);
  EXPECT_EQ(ZLVchgsense(env, lp, m.C, cust.data(), r.data()), 0);
  EXPECT_EQ(ZLVchgrngval(env, lp, m.C, cust.data(), quarter.data()), 0);
  // Row 3 must be a customer row, so C has to exceed 3. As a flow is at most its open decision, an
  // activity of 2 needs at least two open facilities.
  const int wide = 3;
  const double two = 2;
  // The value 2 serves as both right-hand side and range, giving [2, 2 + 2].
  EXPECT_EQ(ZLVchgrhs(env, lp, 1, &wide, &two), 0);
  EXPECT_EQ(ZLVchgrngval(env, lp, 1, &wide, &two), 0);
  out.rc = ZLVmipopt(env, lp);
  out.stat = ZLVgetstat(env, lp);
  if (out.rc == 0 && ZLVgetobjval(env, lp, &out.obj) == 0) {
    std::vector<double> x(size_t(m.n));
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, m.n - 1), 0);
    for (int i = 0; i < rows; ++i) {
      const int end = i + 1 < rows ? m.beg[size_t(i) + 1] : int(m.ind.size());
      double a = 0;
      for (int k = m.beg[size_t(i)]; k < end; ++k) a += m.val[size_t(k)] * x[size_t(m.ind[size_t(k)])];
      // Linking and capacity rows are 'L' rows with no lower limit. Customer rows override both
      // limits, because m.rhs still holds their value from before the range changes.
      double lo = -1e30, hi = m.rhs[size_t(i)];
      if (i < m.C) lo = i == wide ? 2 : 1, hi = i == wide ? 4 : 1.25;
      EXPECT_GE(a, lo - 1e-6) << "row " << i;
      EXPECT_LE(a, hi + 1e-6) << "row " << i;
    }
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

TEST(RangedRowsMip, FacilityLocationSolvesOnEveryThreadCount) {
  const Facility m = make_facility(5, 8);
  const Result one = solve_ranged(m, 1);
  ASSERT_EQ(one.rc, 0);
  EXPECT_EQ(one.stat, 101);
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    // Each solve opens its own environment and builds the problem anew from m, so nothing carries
    // over from the one-thread run.
    const Result many = solve_ranged(m, threads);
    ASSERT_EQ(many.rc, 0);
    EXPECT_EQ(many.stat, 101);
    // The tolerance is relative for objectives above 1: an optimum of 150 allows a difference of
    // 1.5e-4.
    EXPECT_NEAR(many.obj, one.obj, 1e-6 * std::max(1.0, std::fabs(one.obj)));
  }
}

}  // namespace
