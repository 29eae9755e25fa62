// Step ratios of the barrier: the component test from 1.05 over the
// positive pairs of each side, the tau and kappa caps and the cross term of
// the homogeneous variants, and equal steps for a quadratic objective.
#include <gtest/gtest.h>

#include <vector>

#include "barvecfix.h"
#include "zelvo/barrier/barrat.h"

namespace {

using zelvo_test::BarVecModel;
constexpr double kInf = 1e20;

struct Ratios {
  double p, d;
};

Ratios run(BarVecModel &f) {
  Ratios r{-1, -1};
  barrat_step_ratios(nullptr, &f.model, &r.p, &r.d);
  EXPECT_EQ(f.w.ratio_p, r.p);
  EXPECT_EQ(f.w.ratio_d, r.d);
  return r;
}

// Columns: 0 in [0, inf), 1 free, 2 in [0, 4]; rows: 'L', 'E'. Every
// value 1, every direction 0 unless a case sets it.
struct Case {
  const char *what;
  void (*set)(BarVecModel &);
  Ratios want;
};

void base(BarVecModel &f) {
  f.x.assign(5, 1.0);
  f.z.assign(5, 1.0);
  f.t.assign(3, 1.0);
  f.s.assign(3, 1.0);
  f.it.kappa = 1.0;
}

const Case kCases[] = {
    {"no negative direction", [](BarVecModel &f) { f.v(kVecDx) = {1, 1, 1, 1, 1}; }, {1.05, 1.05}},
    {"zero value, negative direction", [](BarVecModel &f) {
       f.x[0] = 0;
       f.v(kVecDx)[0] = -1;
       f.v(kVecDz)[3] = -4;
     }, {0, 0.25}},
    {"free column and equality row limit nothing", [](BarVecModel &f) {
       f.v(kVecDx)[1] = f.v(kVecDz)[1] = -1e6;
       f.v(kVecDx)[4] = f.v(kVecDz)[4] = -1e6;
     }, {1.05, 1.05}},
    {"upper slack and its dual", [](BarVecModel &f) {
       f.col(kColDw)[2] = -2;
       f.col(kColDs)[2] = -5;
       f.col(kColDw)[0] = f.col(kColDs)[0] = -1e6;  // infinite upper bound
     }, {0.5, 0.2}},
    {"standard: tau and kappa ignored, unequal steps stay", [](BarVecModel &f) {
       f.x[0] = 0.9;
       f.v(kVecDx)[0] = -1;
       f.z[0] = 0.5;
       f.v(kVecDz)[0] = -1;
       f.v(kVecDx)[3] = 2;  // cross term z'dx > 0
       f.w.dtau = f.w.dkappa = -4;
     }, {0.9, 0.5}},
    {"homogeneous: tau caps both", [](BarVecModel &f) {
       f.w.algorithm = 1;
       f.w.dtau = -4;
     }, {0.25, 0.25}},
    {"homogeneous: kappa caps both", [](BarVecModel &f) {
       f.w.algorithm = 2;
       f.w.dkappa = -2;
     }, {0.5, 0.5}},
    {"homogeneous: positive cross term takes the shorter step", [](BarVecModel &f) {
       f.w.algorithm = 1;
       f.x[0] = 0.9;
       f.v(kVecDx)[0] = -1;
       f.z[0] = 0.5;
       f.v(kVecDz)[0] = -1;
       f.v(kVecDx)[3] = 2;  // z'dx = -0.5 + 2 > 0
     }, {0.5, 0.5}},
    {"homogeneous: cross term of 0 keeps both", [](BarVecModel &f) {
       f.w.algorithm = 1;
       f.x[0] = 0.9;
       f.v(kVecDx)[0] = -1;
       f.z[0] = 0.5;
       f.v(kVecDz)[0] = -1;
       f.v(kVecDx)[3] = 0.5;  // z'dx = -0.5 + 0.5
     }, {0.9, 0.5}},
    {"homogeneous: upper pairs enter the dual cross term", [](BarVecModel &f) {
       f.w.algorithm = 1;
       f.v(kVecDx)[0] = -2;      // primal 0.5
       f.col(kColDs)[2] = 1;     // x'dz = 0, w'ds = 1 > 0
     }, {0.5, 0.5}},
};

TEST(BarRat, RatiosByCase) {
  const std::vector<double> lb = {0, -kInf, 0}, ub = {kInf, kInf, 4};
  const std::vector<std::vector<std::pair<int32_t, double>>> cols = {
      {{0, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 2.0}}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    BarVecModel f(lb, ub, {'L', 'E'}, cols);
    base(f);
    c.set(f);
    const Ratios r = run(f);
    EXPECT_DOUBLE_EQ(r.p, c.want.p);
    EXPECT_DOUBLE_EQ(r.d, c.want.d);
  }
}

TEST(BarRat, LowerBoundsMoveWithTauAndQuadraticStepsAreEqual) {
  // x - l tau = 5 - 3 and dx - l dtau = -1 - 1.5: a primal ratio of 0.8.
  BarVecModel f({3}, {kInf}, {'L'}, {{{0, 1.0}}});
  ASSERT_EQ(f.bp.boundflags, 2);
  f.x = {5, 1};
  f.z = {1, 1};
  f.it.kappa = 1;
  f.w.algorithm = 1;
  f.w.dtau = 0.5;
  f.v(kVecDx) = {-1, 0};
  Ratios r = run(f);
  EXPECT_DOUBLE_EQ(r.p, 0.8);
  EXPECT_DOUBLE_EQ(r.d, 1.05);

  // A quadratic objective ends both at the smaller: 0.8 and 0.3.
  BarVecModel q({0}, {kInf}, {'L'}, {{{0, 1.0}}});
  std::vector<double> qdiag = {1.0};
  q.bp.qobj = qdiag.data();
  q.x = {0.8, 1};
  q.z = {0.3, 1};
  q.v(kVecDx) = {-1, 0};
  q.v(kVecDz) = {-1, 0};
  r = run(q);
  EXPECT_DOUBLE_EQ(r.p, 0.3);
  EXPECT_DOUBLE_EQ(r.d, 0.3);
}

TEST(BarRat, SplitOverWorkersGivesTheSerialRatios) {
  // 299 columns and one row, long enough to be split over two or three
  // workers; the limiting pairs lie in different chunks.
  const int32_t n = 299;
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n, {{0, 1.0}});
  for (double slack_dx : {2.0, 0.0}) {  // cross term 1 > 0, then -1
    std::vector<Ratios> got;
    for (int32_t threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      BarVecModel f(std::vector<double>(n, 0.0), std::vector<double>(n, kInf), {'G'}, cols);
      f.bp.threads = threads;
      f.x.assign(n + 1, 1.0);
      f.z.assign(n + 1, 1.0);
      f.it.kappa = 1;
      f.w.algorithm = 1;
      f.x[250] = 0.9;
      f.v(kVecDx)[250] = -1;
      f.z[10] = 0.5;
      f.v(kVecDz)[10] = -1;
      f.v(kVecDx)[n] = slack_dx;
      got.push_back(run(f));
    }
    const double p = slack_dx > 0 ? 0.5 : 0.9;
    for (const Ratios &r : got) {
      EXPECT_DOUBLE_EQ(r.p, p) << slack_dx;
      EXPECT_DOUBLE_EQ(r.d, 0.5) << slack_dx;
    }
  }
}

}  // namespace
