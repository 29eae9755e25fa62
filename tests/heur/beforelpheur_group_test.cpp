// Column-group fixing sub-MIP (code 40): signatures, which problems give
// groups, and runs on a node LP where fixing one group settles the
// problem or leaves a small sub-MIP, each handing a feasible point to the
// fix-and-solve LP (source 51) and leaving the node LP as it was.
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "heur_nodelp.h"

namespace {

using heurfix::on_accepted;
using heurfix::Seen;

TEST(GroupSignature, Table) {
  const int32_t classes[] = {0, 2, 9, 15, 33};
  const int32_t rows[] = {0, 1, 2, 3, 4};
  const struct {
    int64_t c;
    uint32_t sig;
  } table[] = {
      {0, 0},
      {1, (1u << 17) | 1u},
      {2, (2u << 17) | 1u | 4u},
      {4, (4u << 17) | 1u | 4u | (1u << 9) | (1u << 15)},
      {5, (5u << 17) | 1u | 2u | 4u | (1u << 9) | (1u << 15)},  // class 33 & 31 = 1
      {1000, 131072000u},                                       // rows not read
      {4000, 131072000u},
  };
  for (const auto &t : table) EXPECT_EQ(beforelpheur_group_signature(t.c, classes, rows), t.sig) << t.c;
}

class GroupSubmip : public heurfix::WithAcceptHook<heurfix::NodeLpTest> {
 protected:
  void load(const bruteforce::Mip &mip) {
    m = mip;
    ASSERT_NO_FATAL_FAILURE(create_problem("groups"));
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_NO_FATAL_FAILURE(start_search());
    if (state->slots[MIPSLOT_ROWCLASS].data == nullptr) {
      ASSERT_EQ(miprclas_classify(env, lp, state), 0);
    }
    ASSERT_NO_FATAL_FAILURE(finish_node());
    seen = Seen{};
  }
  // Groups of the problem: their sizes in order.
  std::vector<int> plan() {
    const int n = m.cols();
    std::vector<int32_t> cols(size_t(n) + 1), starts(size_t(n) + 1);
    int32_t g = -1;
    EXPECT_EQ(beforelpheur_group_plan(env, lp, state, cols.data(), starts.data(), &g), 0);
    std::vector<int> sizes;
    for (int32_t k = 0; k < g; ++k) sizes.push_back(starts[size_t(k) + 1] - starts[size_t(k)]);
    return sizes;
  }
  int run(int *found, double *obj) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, nullptr, 40, 1e75, 0};
    return heurmgr_code_fn(40)(&call, found, obj);
  }

  bruteforce::Mip m;
};

// k packing rows, each over one "leader" column (also in a cover row over
// all leaders) and `per` follower columns; z extra columns in a cover row
// of their own. Leaders form one group, followers another.
bruteforce::Mip leaders(int k, int per, int z) {
  bruteforce::Mip mip;
  auto add = [&](double c) {
    mip.obj.push_back(c);
    mip.lb.push_back(0);
    mip.ub.push_back(1);
    mip.ctype += 'B';
    return mip.cols() - 1;
  };
  bruteforce::Row cover{'G', 1, 0, {}, {}};
  for (int r = 0; r < k; ++r) {
    bruteforce::Row pack{'L', 1, 0, {}, {}};
    const int l = add(1);
    pack.cols.push_back(l);
    cover.cols.push_back(l);
    for (int q = 0; q < per; ++q) pack.cols.push_back(add(-0.05));
    pack.vals.assign(pack.cols.size(), 1.0);
    mip.rows.push_back(pack);
  }
  cover.vals.assign(cover.cols.size(), 1.0);
  mip.rows.push_back(cover);
  if (z > 0) {
    bruteforce::Row zr{'G', 1, 0, {}, {}};
    for (int q = 0; q < z; ++q) zr.cols.push_back(add(1 + q));
    zr.vals.assign(size_t(z), 1.0);
    mip.rows.push_back(zr);
  }
  return mip;
}

TEST_F(GroupSubmip, Groups) {
  const struct {
    const char *what;
    bruteforce::Mip mip;
    std::vector<int> sizes;
  } table[] = {
      {"99 columns", leaders(9, 10, 0), {}},
      {"100 candidates", leaders(10, 9, 0), {}},
      {"two groups: leaders first", leaders(12, 10, 0), {12, 120}},
      {"three groups", leaders(12, 10, 5), {12, 120, 5}},
  };
  for (const auto &t : table) {
    load(t.mip);
    EXPECT_EQ(plan(), t.sizes) << t.what;
  }
  // 150 candidates of one signature: one group, nothing runs.
  bruteforce::Mip one;
  for (int j = 0; j < 150; ++j) {
    one.obj.push_back(1);
    one.lb.push_back(0);
    one.ub.push_back(1);
    one.ctype += 'B';
    one.rows.push_back({'G', 1, 0, {j}, {1}});
  }
  one.rows.pop_back();
  one.rows.push_back({'G', 1, 0, {149, 0}, {1, 1}});
  for (int j = 0; j < 149; ++j) one.rows[size_t(j)] = {'G', 1, 0, {j, j + 1}, {1, 1}};
  load(one);
  EXPECT_TRUE(plan().empty());
  int found = -1;
  double obj = 0;
  EXPECT_EQ(run(&found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(seen.sources.empty());
}

// Fixing the leaders settles every follower: nothing is left free and the
// fixed point itself goes to the LP; with extra free columns (a group of
// five, never fixed) the small sub-MIP chooses among them.
TEST_F(GroupSubmip, FixesAGroupAndHandsOverAFeasiblePoint) {
  for (int z : {0, 5}) {
    load(leaders(12, 10, z));
    const LpState before = lp_state(handle, node);
    int found = 0;
    double obj = 0;
    ASSERT_EQ(run(&found, &obj), 0) << z;
    ASSERT_EQ(found, 1) << z;
    ASSERT_EQ(seen.sources, std::vector<int>{51}) << z;
    const std::vector<double> &x = seen.points[0];
    EXPECT_TRUE(bruteforce::feasible(m, x)) << z;
    for (int r = 0; r < 12; ++r) EXPECT_EQ(x[size_t(11 * r)], 1.0) << z << " leader " << r;
    EXPECT_NEAR(obj, bruteforce::objective(m, x), 1e-9) << z;
    EXPECT_TRUE(lp_state(handle, node) == before) << z;
  }
}

// When fixing a column to one is infeasible it goes to zero and the next
// follows: with the leaders' group too small to be fixed, the followers
// are fixed; one per packing row at one forces every leader to zero until
// the last row, whose followers must stay at zero so that a leader can
// meet the cover row. That leader is left to the sub-MIP.
TEST_F(GroupSubmip, FixingToOneInfeasibleFixesZero) {
  load(leaders(10, 12, 0));
  EXPECT_EQ(plan(), (std::vector<int>{10, 120}));
  int found = 0;
  double obj = 0;
  ASSERT_EQ(run(&found, &obj), 0);
  ASSERT_EQ(found, 1);
  ASSERT_EQ(seen.sources, std::vector<int>{51});
  const std::vector<double> &x = seen.points[0];
  EXPECT_TRUE(bruteforce::feasible(m, x));
  int leaders_on = 0;
  for (int r = 0; r < 10; ++r) {
    int followers_on = 0;
    for (int q = 1; q <= 12; ++q) followers_on += x[size_t(13 * r + q)] > 0.5;
    const bool leader = x[size_t(13 * r)] > 0.5;
    leaders_on += leader;
    EXPECT_EQ(followers_on, leader ? 0 : 1) << r;
  }
  EXPECT_EQ(leaders_on, 1);
}

// The sub-MIP left after fixing holds general integer columns in a row of
// their own: with 20 of them it is small enough to be solved, with 40 it
// has more than a fifth of the problem's nonzeros and is freed unsolved,
// for every group, and nothing is offered.
TEST_F(GroupSubmip, LargeSubMipIsSkipped) {
  for (int y : {20, 40}) {
    bruteforce::Mip mip = leaders(12, 10, 0);
    bruteforce::Row big{'G', 1, 0, {}, {}};
    for (int q = 0; q < y; ++q) {
      mip.obj.push_back(1);
      mip.lb.push_back(0);
      mip.ub.push_back(3);
      mip.ctype += 'I';
      big.cols.push_back(mip.cols() - 1);
      big.vals.push_back(1);
    }
    mip.rows.push_back(big);
    load(mip);
    int found = 0;
    double obj = 0;
    ASSERT_EQ(run(&found, &obj), 0) << y;
    EXPECT_EQ(found, y == 20 ? 1 : 0) << y;
    EXPECT_EQ(seen.sources.size(), y == 20 ? 1u : 0u) << y;
  }
}

}  // namespace
