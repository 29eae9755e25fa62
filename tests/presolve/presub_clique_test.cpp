// Clique coefficient strengthening: integer points kept exactly, the
// examples' rows and the rows that are neither sources nor targets.
#include <gtest/gtest.h>

#include <random>

#include "prered_fixture.h"
#include "zelvo/presolve/presub.h"

using namespace prered_test;

namespace {

class PresubClique : public StateFixture {
 protected:
  PresolveState *fresh(const Mip &m) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "clq");
    return build(m);
  }
};

TEST_F(PresubClique, RandomProblemsKeepEveryIntegerPoint) {
  std::mt19937 rng(99);
  int changed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    Mip m = random_mip(rng, 3 + int(rng() % 3), 2 + int(rng() % 3), true);
    // A set-packing row over the first columns gives most problems a clique.
    if (trial % 2 == 0) m.rows.push_back({'L', 1, {0, 1, 2}, {1, 1, 1}});
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    const int64_t before = ps->coefs_modified;
    const std::string senses(ps->sense, ps->sense + ps->nrows);
    ASSERT_EQ(presub_clique_coefficients(env, ps), 0);
    if (ps->coefs_modified != before || senses != std::string(ps->sense, ps->sense + ps->nrows))
      ++changed;
    const Comparison c = compare(m, ps);
    EXPECT_EQ(c.points_lost, 0);
    EXPECT_EQ(c.points_gained, 0);
    // Both matrix copies agree after the pass.
    for (int32_t i = 0; i < ps->nrows; ++i)
      for (const auto &e : live_row(ps, i)) {
        double v = 0;
        for (int64_t k = ps->col_start[e.first]; k < ps->col_end[e.first]; ++k)
          if (ps->col_rowidx[k] == i) v = ps->col_value[k];
        EXPECT_EQ(v, e.second);
      }
  }
  EXPECT_GT(changed, 30);
}

TEST_F(PresubClique, Examples) {
  const Row clique{'L', 1, {0, 1, 2}, {1, 1, 1}};
  const Row target{'L', 5, {0, 1, 2, 3}, {2, 2, 2, 1}};
  const std::vector<double> z4(4, 0.0), o4(4, 1.0);
  {
    SCOPED_TRACE("strengthened target");
    const Mip m{1, z4, z4, o4, "BBBC", {clique, target}};
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_clique_coefficients(env, ps), 0);
    using E = std::vector<std::pair<int, double>>;
    EXPECT_EQ(live_row(ps, 1), (E{{3, 1}}));
    EXPECT_NEAR(ps->rhs[1], 1, 1e-12);
    EXPECT_EQ(ps->row_count[1], 1);
    EXPECT_EQ(ps->sense[0], 'L');
  }
  {
    SCOPED_TRACE("clique equality");
    const Mip m{1, z4, z4, o4, "BBBB", {clique, {'G', 1, {0, 1, 2}, {1, 1, 1}}}};
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_clique_coefficients(env, ps), 0);
    EXPECT_EQ(ps->sense[0], 'E');
    const Comparison c = compare(m, ps);
    EXPECT_EQ(c.points_lost + c.points_gained, 0);
  }
  struct Unchanged {
    const char *name;
    Mip mip;
  };
  const Unchanged cases[] = {
      // 0.5 x2 is below the slack 1: x2 is not in the clique, so row 1
      // (room to spare only with x2 at zero) is no target.
      {"small coefficient",
       {1, z4, z4, o4, "BBBC", {{'L', 1, {0, 1, 2}, {1, 1, 0.5}}, {'L', 1.5, {2, 3}, {1, 1}}}}},
      // A continuous column without an upper bound makes row 1's activity
      // infinite: it is no target (and would be no source).
      {"infinite activity",
       {1, z4, z4, {1, 1, 1, 1e20}, "BBBC", {clique, target}}},
      // Slack 2e-6 is below three times the tolerance.
      {"tiny slack",
       {1, z4, z4, o4, "BBBC", {{'L', 2e-6, {0, 1, 2}, {1, 1, 1}}, target}}},
  };
  for (const Unchanged &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(c.mip);
    ASSERT_NE(ps, nullptr);
    const auto row1 = live_row(ps, 1);
    const double rhs1 = ps->rhs[1];
    ASSERT_EQ(presub_clique_coefficients(env, ps), 0);
    EXPECT_EQ(live_row(ps, 1), row1);
    EXPECT_EQ(ps->rhs[1], rhs1);
    EXPECT_EQ(ps->sense[0], c.mip.rows[0].sense);
  }
}

}  // namespace
