// MIQCPs through the MIP presolve: the quadratic rows become cones of the
// presolve state (large cones and separable rows linearised over added
// columns by default), the search runs on the presolved problem and its
// point comes back through the postsolve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqcp_presolve_fixture.h"
#include "miqpgen.h"
#include "zelvo.h"

namespace {
using miqcppre::MiqcpPresolve;

// One ball beside binaries and continuous columns, linear objective:
// presolve on and off under every strategy.
TEST_F(MiqcpPresolve, BallMatchesEnumeration) {
  miqpgen::Shape s;
  s.nint = 3;
  s.ncont = 2;
  s.rows = 2;
  s.qrows = 1;
  miqpgen::Problem p = miqpgen::generate(62, s);
  std::fill(p.q.begin(), p.q.end(), 0.0);
  check(p, "ball");
}

// A cone of four integer members and a constant beside a covering row
// (min h + c'x, sum x_m^2 + 1 <= h^2): disaggregated by presolve.
TEST_F(MiqcpPresolve, ConeMatchesEnumeration) {
  miqpgen::Problem p;
  p.obj = {0.3, -0.2, 0.4, -0.1, 1.0};
  p.lb = {-1, -1, 0, 0, 0};
  p.ub = {2, 2, 1, 1, 20};
  p.ctype = "IIBBC";
  p.q.assign(25, 0.0);
  p.a = {{1, 2, 3, 1, 0}};
  p.sense = "G";
  p.rhs = {3.5};
  miqpgen::QRow cone;
  for (int j = 0; j < 5; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(j < 4 ? 1.0 : -1.0);
  cone.rhs = -1.0;
  p.qrows = {cone};
  check(p, "cone");
}

// A row that is no cone as written, x0^2 + 2 x1^2 + x2^2 <= 7.5, becomes
// the cone sum - h^2 <= 0 over a head column h with the one row
// h <= sqrt(7.5); the searches keep the model's optimum.
TEST_F(MiqcpPresolve, HeadlessConeGetsAHeadColumn) {
  miqpgen::Problem p;
  p.obj = {-1, -1, -1};
  p.lb = {0, 0, 0};
  p.ub = {3, 3, 3};
  p.ctype = "IIC";
  p.q.assign(9, 0.0);
  miqpgen::QRow row;
  row.qi = row.qj = {0, 1, 2};
  row.qv = {1, 2, 1};
  row.rhs = 7.5;
  p.qrows = {row};
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "ellipsoid");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  ASSERT_EQ(ZLVgetnumqconstrs(env, red), 1);
  int lin = 0, surplus = 0;
  ZLVNNZ nq = 0, qsurplus = 0;
  double rhs = 1;
  char sense = 0;
  std::vector<int> qi(8), qj(8);
  std::vector<double> qv(8);
  ASSERT_EQ(ZLVgetqconstr(env, red, &lin, &nq, &rhs, &sense, nullptr, nullptr, 0, &surplus, qi.data(), qj.data(),
                          qv.data(), 8, &qsurplus, 0),
            0);
  EXPECT_EQ(lin, 0);
  EXPECT_EQ(rhs, 0.0);
  EXPECT_EQ(sense, 'L');
  int head = -1, heads = 0;
  for (ZLVNNZ k = 0; k < nq; ++k) {
    EXPECT_EQ(qi[size_t(k)], qj[size_t(k)]);
    EXPECT_EQ(std::fabs(qv[size_t(k)]), 1.0);
    if (qv[size_t(k)] < 0) head = qi[size_t(k)], ++heads;
  }
  ASSERT_EQ(heads, 1);
  const int n = ZLVgetnumcols(env, red);
  ASSERT_GE(head, 3);
  ASSERT_LT(head, n);
  int nz = 0, beg = 0, ind = -1, space = 0;
  double val = 0;
  ASSERT_EQ(ZLVgetcols(env, red, &nz, &beg, &ind, &val, 1, &space, head, head), 0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(val, 1.0);
  char rs = 0;
  double rr = 0;
  ASSERT_EQ(ZLVgetsense(env, red, &rs, ind, ind), 0);
  ASSERT_EQ(ZLVgetrhs(env, red, &rr, ind, ind), 0);
  EXPECT_EQ(rs, 'L');
  EXPECT_NEAR(rr, std::sqrt(7.5), 1e-12);
  ZLVfreeprob(env, &lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 0), 0);
  check(p, "ellipsoid");
}

}  // namespace

namespace {
using miqcppre::MiqcpPresolve;

// The presolved problem holds the rows as cones of the state (the cone
// form adds rows and columns) and, by default, their linearisation; its
// optimum postsolves to the model's.
TEST_F(MiqcpPresolve, ReducedProblemKeepsItsCones) {
  miqpgen::Shape s;
  s.nint = 4;
  s.ncont = 2;
  s.rows = 2;
  s.qrows = 2;
  const miqpgen::Problem p = miqpgen::generate(31, s);
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "miqcp");
  ASSERT_EQ(miqpgen::load(env, lp, p), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_GE(ZLVgetnumqconstrs(env, red), 2);
  // Under strategy 0 the separable rows and the cone of the objective are
  // linearised over added columns and rows; strategy 1 keeps the cones
  // alone.
  const int ncols = ZLVgetnumcols(env, red), nrows = ZLVgetnumrows(env, red);
  {
    ZLVLPptr other = ZLVcreateprob(env, &st, "kept");
    ASSERT_EQ(miqpgen::load(env, other, p), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 1), 0);
    ASSERT_EQ(ZLVpresolve(env, other, 0), 0);
    ZLVCLPptr kept = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, other, &kept), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(ncols, ZLVgetnumcols(env, kept));
    EXPECT_GT(nrows, ZLVgetnumrows(env, kept));
    EXPECT_EQ(ZLVgetnumqconstrs(env, red), ZLVgetnumqconstrs(env, kept));
    ZLVfreeprob(env, &other);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 0), 0);
  }
  // Its search gives the model's optimum back through the postsolve.
  const miqpgen::Result want = miqpgen::enumerate(env, p);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 101);
  double obj = 0;
  ZLVgetobjval(env, lp, &obj);
  EXPECT_NEAR(obj, want.objective, 1e-5 * (1 + std::fabs(want.objective)));
  std::vector<double> x(size_t(p.cols()), 0.0);
  ZLVgetx(env, lp, x.data(), 0, p.cols() - 1);
  EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6);
  ZLVfreeprob(env, &lp);
}

}  // namespace

namespace {
using miqcppre::MiqcpPresolve;

// Outer approximation (strategy 2): at an integral node the continuous
// relaxation's point is off integrality by 7e-5 (barrier accuracy), so the
// node is branched on that point; the LP's one-pivot penalties, read at the
// point's fractions, called the child holding the optimum (0, 2, 1, 0)
// infeasible and the search ended at 1.5458. The model is the presolved
// form of MiqcpOuter's cone seed 5.
TEST_F(MiqcpPresolve, OuterApproximationKeepsTheOptimum) {
  miqpgen::Problem p;
  p.obj = {0.4, -0.5, 0.1, 0.4, 1.0};
  p.lb = {-1, -1, 0, -1, 0};
  p.ub = {2, 2, 2, 2, 20};
  p.ctype = "IIIIC";
  p.q.assign(25, 0.0);
  p.a = {{1, 1, 3, 1, 0}};
  p.sense = "G";
  p.rhs = {5};
  miqpgen::QRow cone;
  for (int j = 0; j < 5; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(j < 4 ? 1.0 : -1.0);
  p.qrows = {cone};
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_HEURFREQ, -1);
  const Outcome o = solve(p, 0, 2);
  ASSERT_EQ(o.stat, 101);
  EXPECT_NEAR(o.obj, std::sqrt(5.0) - 0.9, 1e-5);
}

}  // namespace
