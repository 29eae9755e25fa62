// The small-problem search on enumerable models: it reaches the enumerated
// optimum with a proof, respects the incumbent's cutoff, finds a feasible
// point of a 60-column model within its budget and leaves alone what it
// does not take. Every incumbent it leaves satisfies the model as loaded.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur_nodelp.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheursmall.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// Every load runs in a fresh environment.
class SmallModel : public heurfix::OpenedLazily<heurfix::EnvTest> {
 protected:
  void load(const bruteforce::Mip &model) {
    TearDown();
    m = model;
    ASSERT_NO_FATAL_FAILURE(open_lazily());
    ASSERT_NO_FATAL_FAILURE(create_problem("small"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_NO_FATAL_FAILURE(heurfix::setup_search(env, lp, &md, &state));
  }
  // The incumbent's point, which must satisfy the model as loaded.
  bool incumbent(std::vector<double> *x, int *source) {
    if (!mipincum_has_solution(state->incumbent)) return false;
    const double *v = mipincum_solution_get_x(&state->incumbent->record->solution);
    x->assign(v, v + m.cols());
    *source = state->incumbent->record->solution.origin;
    return true;
  }

  bruteforce::Mip m;
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
};

// A random 0/1 model: n columns, knapsack, cover, equality and ranged rows.
bruteforce::Mip random_model(int n, int rows, unsigned seed, int objsen = 1) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coef(-4, 9), cost(-6, 12);
  bruteforce::Mip k;
  k.objsen = objsen;
  k.offset = 2.5;
  for (int j = 0; j < n; ++j) {
    k.obj.push_back(cost(rng));
    k.lb.push_back(0);
    k.ub.push_back(1);
    k.ctype += 'B';
  }
  const char senses[] = {'L', 'G', 'E', 'R'};
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r{senses[i % 4], 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      const int a = coef(rng);
      if (a == 0 || rng() % 3 == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      sum += a > 0 ? a : 0;
    }
    r.rhs = r.sense == 'L' ? std::floor(sum / 2) : r.sense == 'G' ? std::floor(sum / 4) : std::floor(sum / 3);
    if (r.sense == 'R') r.range = 4;
    k.rows.push_back(r);
  }
  return k;
}

TEST_F(SmallModel, ReachesTheEnumeratedOptimumAndProvesIt) {
  struct Case {
    const char *what;
    int n, rows, objsen;
    unsigned seed;
  } table[] = {
      {"one row", 8, 1, 1, 3},   {"four senses", 12, 4, 1, 7},  {"maximise", 12, 4, -1, 11},
      {"ten rows", 14, 10, 1, 5}, {"ten rows, max", 14, 10, -1, 9}, {"tight", 16, 6, 1, 21},
  };
  int solved = 0;
  for (const auto &t : table) {
    SCOPED_TRACE(t.what);
    load(random_model(t.n, t.rows, t.seed, t.objsen));
    const bruteforce::Result best = bruteforce::solve(m);
    int found = -1, complete = -1;
    double obj = 0;
    ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
    EXPECT_EQ(complete, 1);
    std::vector<double> x;
    int source = -1;
    ASSERT_EQ(found == 1, best.feasible);
    ASSERT_EQ(incumbent(&x, &source), best.feasible);
    if (!best.feasible) continue;
    ++solved;
    EXPECT_EQ(source, kMipHeurSmallSource);
    EXPECT_TRUE(bruteforce::feasible(m, x));
    EXPECT_NEAR(bruteforce::objective(m, x), best.objective, 1e-9);
    EXPECT_NEAR(double(m.objsen) * obj, best.objective, 1e-9);
    // Again with the incumbent's cutoff: nothing better, still a proof.
    ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(obj, 1e75);
    EXPECT_EQ(complete, 1);
  }
  EXPECT_GE(solved, 4);  // the table is not all infeasible
}

// Rows that exclude every 0/1 point: an exhausted search and no point.
TEST_F(SmallModel, InfeasibleRowsLeaveNoIncumbent) {
  bruteforce::Mip k;
  k.obj = {1, 1, 1};
  k.lb.assign(3, 0);
  k.ub.assign(3, 1);
  k.ctype = "BBB";
  k.rows.push_back(bruteforce::Row{'E', 1, 0, {0, 1, 2}, {2, 2, 2}});
  load(k);
  int found = -1, complete = -1;
  double obj = 0;
  ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(complete, 1);
  EXPECT_FALSE(mipincum_has_solution(state->incumbent));
}

// Sixty columns cannot be enumerated within the budget: a feasible point
// still comes out. One column more, an eleventh row, a general integer or
// a continuous column: nothing runs.
TEST_F(SmallModel, BudgetAndLimits) {
  load(random_model(60, 10, 17));
  int found = -1, complete = -1;
  double obj = 0;
  ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
  EXPECT_EQ(found, 1);
  std::vector<double> x;
  int source = -1;
  ASSERT_TRUE(incumbent(&x, &source));
  EXPECT_EQ(source, kMipHeurSmallSource);
  EXPECT_TRUE(bruteforce::feasible(m, x));

  struct Case {
    const char *what;
    int n, rows;
    char type;
    double ub;
  } refused[] = {
      {"61 columns", 61, 2, 'B', 1}, {"11 rows", 10, 11, 'B', 1},
      {"general integer", 8, 2, 'I', 3}, {"continuous", 8, 2, 'C', 1},
  };
  for (const auto &t : refused) {
    SCOPED_TRACE(t.what);
    bruteforce::Mip k = random_model(t.n, t.rows, 5);
    for (auto &r : k.rows) r.sense = 'L', r.rhs = 100;  // every point feasible
    k.ctype[0] = t.type;
    k.ub[0] = t.ub;
    load(k);
    ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(complete, 0);
    EXPECT_FALSE(mipincum_has_solution(state->incumbent));
  }
}

// A general integer column fixed at 2 takes part at its value.
TEST_F(SmallModel, FixedColumnsCountAtTheirValues) {
  bruteforce::Mip k;
  k.obj = {1, 2, 3, 1};
  k.lb = {0, 0, 0, 2};
  k.ub = {1, 1, 1, 2};
  k.ctype = "BBBI";
  // x0 + x1 + x2 + x3 >= 4 with x3 = 2: two of the binaries, cheapest 0 and 1.
  k.rows.push_back(bruteforce::Row{'G', 4, 0, {0, 1, 2, 3}, {1, 1, 1, 1}});
  load(k);
  int found = -1, complete = -1;
  double obj = 0;
  ASSERT_EQ(mipheursmall_run(env, state, lp, md, &found, &obj, &complete), 0);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(obj, 5, 1e-9);
  std::vector<double> x;
  int source = -1;
  ASSERT_TRUE(incumbent(&x, &source));
  EXPECT_EQ(x, (std::vector<double>{1, 1, 0, 2}));
}

}  // namespace
