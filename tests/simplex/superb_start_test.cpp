// Feasibility start of the primal simplex: the cheap test that decides
// whether a start is worth a run; a run leaves the problem its objective
// and no presolve state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sxfixture.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/build.h"

namespace {

// m rows of one sense, one column with an entry 1 in every row (bounds
// [5, 10], cost c) and, when asked, a singleton column in row 0.
struct Tall : sxtest::Lp {
  static std::vector<double> dense(int m, bool singleton) {
    const int n = singleton ? 2 : 1;
    std::vector<double> a(size_t(m) * n, 0.0);
    for (int i = 0; i < m; ++i) a[size_t(i) * n] = 1.0;
    if (singleton) a[1] = 1.0;
    return a;
  }
  Tall(int m, char sense, double rhs, double cost, bool singleton = false)
      : sxtest::Lp(m, singleton ? 2 : 1, dense(m, singleton), std::string(size_t(m), sense).c_str(),
                   std::vector<double>(size_t(m), rhs), std::vector<double>(singleton ? 2 : 1, cost),
                   std::vector<double>(singleton ? 2 : 1, 5.0),
                   std::vector<double>(singleton ? 2 : 1, 10.0)) {}
};

int run(Tall &p, int32_t *started) {
  int32_t pricing = 0, flag = 1;
  int64_t iters = 0;
  double mk = 0.01;
  *started = 0;
  return build_feasible_start(p.env, p.lp, &pricing, &flag, &iters, &mk, started);
}

TEST(SuperbStart, TestDecidesAndTheRunRestoresTheProblem) {
  struct Case {
    int m;
    char sense;
    double rhs, cost;
    bool singleton;
    int want;  // 0 left alone, 1 the run was made
  } cases[] = {
      {1999, 'L', 1.0, 1.0, false, 0},     // small
      {2000, 'L', 1.0, 0.0, false, 0},     // no objective
      {2000, 'L', 100.0, 1.0, false, 0},   // rows satisfied by the estimate
      {2000, 'E', 1.0, 1.0, false, 0},     // no singleton, no monotone column
      {2000, 'E', 1.0, 1.0, true, 1},   // a singleton column
      {2000, 'L', 1.0, 1.0, false, 1},  // a monotone column violates the rows
      {2000, 'G', 20.0, 1.0, false, 1},
  };
  for (const Case &c : cases) {
    Tall p(c.m, c.sense, c.rhs, c.cost, c.singleton);
    int32_t started = 0;
    EXPECT_EQ(run(p, &started), 0) << c.m << c.sense << c.rhs;
    // A run leaves a start unless presolve decided the problem.
    if (c.want == 0) {
      EXPECT_EQ(started, 0);
    }
    if (started != 0) {
      EXPECT_TRUE(ouris_has_basis(p.lp));
    }
    EXPECT_EQ(p.lp->presolve, nullptr);
    EXPECT_EQ(p.lp->lpdata->obj[0], c.cost);
    int32_t v = -1;
    ASSERT_EQ(zlvparams_get_int(p.env, 1043, &v), 0);
    EXPECT_EQ(v, 1);  // restored after the test set it
  }
  // Forced by hidden parameter 1097: the test is skipped and the parameter
  // has its value again afterwards.
  Tall p(10, 'L', 100.0, 1.0);
  ASSERT_EQ(zlvparams_set_int(p.env, 1097, 1), 0);
  int32_t started = 0;
  EXPECT_EQ(run(p, &started), 0);
  int32_t v = 0;
  ASSERT_EQ(zlvparams_get_int(p.env, 1097, &v), 0);
  EXPECT_EQ(v, 1);
}

// An infinite activity estimate stays infinite: huge finite terms added to
// it afterwards do not make it look like a violated row. Row 0 gets an
// unbounded-below singleton, then a column fixed at 5e19 adds 1.5e20.
TEST(SuperbStart, InfiniteEstimateStaysInfinite) {
  const int m = 2000;
  std::vector<double> a(size_t(m) * 2, 0.0);
  a[0] = 1.0;    // column 0, row 0
  a[1] = 3.0;    // column 1, row 0
  a[3] = 1e-10;  // column 1, row 1
  sxtest::Lp p(m, 2, a, std::string(size_t(m), 'L').c_str(), std::vector<double>(size_t(m), 1e19),
               {1.0, 1.0}, {-1e20, 5e19}, {0.0, 6e19});
  int32_t pricing = 0, flag = 0, started = 0;
  int64_t iters = -1;
  double mk = 0.01;
  ASSERT_EQ(build_feasible_start(p.env, p.lp, &pricing, &flag, &iters, &mk, &started), 0);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(iters, -1);  // left alone: no run
}

// The crude estimate flags rows that a run can satisfy: x in [5, 10] and
// y in [-10, 10] (estimated at 10) in every row x + y <= 1. The run is
// made and leaves a start with the problem's own objective.
TEST(SuperbStart, FlaggedFeasibleProblemGetsAStart) {
  const int m = 2000;
  sxtest::Lp p(m, 2, std::vector<double>(size_t(m) * 2, 1.0), std::string(size_t(m), 'L').c_str(),
               std::vector<double>(size_t(m), 1.0), {1.0, 2.0}, {5.0, -10.0}, {10.0, 10.0});
  int32_t pricing = 0, flag = 1, started = 0;
  int64_t iters = -1;
  double mk = 0.01;
  ASSERT_EQ(build_feasible_start(p.env, p.lp, &pricing, &flag, &iters, &mk, &started), 0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(ouris_has_basis(p.lp));
  EXPECT_EQ(p.lp->presolve, nullptr);
  EXPECT_EQ(p.lp->lpdata->obj[0], 1.0);
  EXPECT_EQ(p.lp->lpdata->obj[1], 2.0);
}

}  // namespace
