// Set-cover heuristics: which rows give a cover model and with what
// demand, the greedy's scores, fixed columns and redundancy removal, the
// perturbation, and both forms through the dispatcher's code table on a
// node LP: covers feasible on the model, the node LP left as it was, and
// a cover proven optimal by the Lagrangian bound still offered.
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheursetcover.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "heur_nodelp.h"

namespace {

bruteforce::Mip binaries(std::vector<double> obj) {
  bruteforce::Mip m;
  m.lb.assign(obj.size(), 0);
  m.ub.assign(obj.size(), 1);
  m.ctype.assign(obj.size(), 'B');
  m.obj = std::move(obj);
  return m;
}

using heurfix::on_accepted;
using heurfix::Seen;

class SetCover : public heurfix::NodeLpTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodeLpTest::SetUp());
    hooks = HeurTestHooks{&seen, on_accepted, nullptr, nullptr};
    heurmgr_set_test_hooks(&hooks);
  }
  void TearDown() override {
    heurmgr_set_test_hooks(nullptr);
    NodeLpTest::TearDown();
  }
  // The problem with a search state, a worker and a solved node LP.
  void load(const bruteforce::Mip &mip) {
    m = mip;
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "cover"));
    seen = Seen{};
  }
  int run(int code, int *found, double *obj, int32_t option = 1) {
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, &option, code, 1e75, 0};
    return heurmgr_code_fn(code)(&call, found, obj);
  }
  SetCoverData *extract(const bruteforce::Mip &mip, int option = 1) {
    load(mip);
    SetCoverData *d = nullptr;
    EXPECT_EQ(mipheursetcover_extract(env, lp, state, option, &d), 0);
    return d;
  }

  bruteforce::Mip m;
  Seen seen;
  HeurTestHooks hooks{};
};

// Which rows make a cover model and with which demand.
TEST_F(SetCover, RowsAndDemands) {
  constexpr int kNoModel = -1000;
  const struct {
    const char *what;
    bruteforce::Row row;
    int b;  // kNoModel: no cover model
  } table[] = {
      {"cover row (class 0)", {'G', 1, 0, {0, 1, 2}, {1, 1, 1}}, 1},
      {"multi-cover row (class 9, 'G')", {'G', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}, 2},
      {"class 9 as 'L'", {'L', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}, kNoModel},
      {"class 9 with a negative entry", {'G', 2, 0, {0, 1, 2, 3}, {1, 1, 1, -1}}, kNoModel},
      {"class 8: all but one", {'G', 2, 0, {0, 1, 2}, {1, 1, 1}}, kNoModel},
      {"negated cover (class 6)", {'L', -1, 0, {0, 1, 2}, {-1, -1, -1}}, 1},
      {"negated multi-cover (class 5)", {'L', -2, 0, {0, 1, 2}, {-1, -1, -1}}, 2},
      {"class 5 with a positive entry", {'L', 0, 0, {0, 1}, {1, -1}}, kNoModel},
      {"equality row", {'E', 1, 0, {0, 1, 2}, {1, 1, 1}}, kNoModel},
      {"packing row", {'L', 1, 0, {0, 1, 2}, {1, 1, 1}}, kNoModel},
      {"general coefficients", {'G', 2, 0, {0, 1, 2}, {2, 1, 1}}, kNoModel},
      {"class 9 'G' met by any point", {'G', -1, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}, -1},
      {"class 9 'G' with demand 0", {'G', 0.3, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}, kNoModel},
  };
  for (const auto &t : table) {
    bruteforce::Mip mip = binaries({1, 1, 1, 1});
    mip.rows.push_back({'G', 1, 0, {3}, {1}});
    mip.rows.push_back(t.row);
    SetCoverData *d = extract(mip);
    if (t.b == kNoModel) {
      EXPECT_EQ(d, nullptr) << t.what;
      continue;
    }
    ASSERT_NE(d, nullptr) << t.what;
    EXPECT_EQ(d->b[1], t.b) << t.what;
    EXPECT_EQ(d->rowbeg[2] - d->rowbeg[1], int64_t(t.row.cols.size())) << t.what;
    mipheursetcover_free(env, &d);
  }
  // A general integer column: not with option 1; no rows: no model.
  bruteforce::Mip mip = binaries({1, 1});
  mip.ub[1] = 3;
  mip.ctype = "BI";
  mip.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  EXPECT_EQ(extract(mip, 3), nullptr);
  EXPECT_EQ(extract(binaries({1, 1})), nullptr);
  // The first form on an unsuitable problem: status 0, nothing found.
  mip = binaries({1, 1});
  mip.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
  load(mip);
  int found = -1;
  double obj = 0;
  EXPECT_EQ(run(38, &found, &obj), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
}

// Starting multipliers: u_i is the least c_j / d_j over the row's columns
// with d_j the sum of 1 / b over a column's rows. A row of negative demand
// counts with its sign: a column only there has a negative ratio, one
// whose demands cancel to d_j = 0 has none.
TEST_F(SetCover, StartingMultipliers) {
  const struct {
    const char *what;
    std::vector<double> obj;
    std::vector<bruteforce::Row> rows;
    std::vector<double> u;
  } table[] = {
      {"cover and multi-cover rows",
       {3, 6, 1, 4, 8},
       {{'G', 1, 0, {0, 1}, {1, 1}}, {'G', 2, 0, {1, 2, 3, 4}, {1, 1, 1, 1}}},
       {3, 2}},
      {"a row of demand -1",
       {1, 1, 1, 1},
       {{'G', 1, 0, {3}, {1}}, {'G', -1, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}},
       {0, -1}},
  };
  for (const auto &t : table) {
    bruteforce::Mip mip = binaries(t.obj);
    mip.rows = t.rows;
    SetCoverData *d = extract(mip);
    ASSERT_NE(d, nullptr) << t.what;
    std::vector<double> u(t.u.size(), 99);
    mipheursetcover_initial_multipliers(env, d, u.data());
    EXPECT_EQ(u, t.u) << t.what;
    mipheursetcover_free(env, &d);
  }
}

// Outputs on a problem with no cover form: the first form resets found
// and objective, the second leaves them as the caller had them.
TEST_F(SetCover, OutputsWithoutCover) {
  bruteforce::Mip mip = binaries({1, 1});
  mip.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
  load(mip);
  int found = 7;
  double obj = 3;
  EXPECT_EQ(mipheursetcover_run(env, state, lp, node, md, nullptr, record, 1, &found, &obj, 0), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  found = 7;
  obj = 3;
  EXPECT_EQ(mipheursetcover_run2(env, state, lp, node, md, nullptr, record, 1, &found, &obj, 0), 0);
  EXPECT_EQ(found, 7);
  EXPECT_EQ(obj, 3);
}

TEST(SetCoverScore, Table) {
  const struct {
    double rc;
    int32_t h;
    double score;
  } table[] = {{-2, 3, -6}, {1e-10, 3, 0}, {-1e-10, 5, 0}, {3, 2, 1.5}, {2, 1, 2}};
  for (const auto &t : table) EXPECT_DOUBLE_EQ(mipheursetcover_score(t.rc, t.h), t.score) << t.rc << " " << t.h;
}

// The greedy: a column fixed at one by its bound covers its rows first
// and stays; a multi-cover row needs two columns; the dearest of two
// columns covering the same rows goes as redundant; with candidates run
// out it fails.
TEST_F(SetCover, Greedy) {
  bruteforce::Mip mip = binaries({5, 1, 1, 4, 9});
  mip.lb[0] = 1;                                                // fixed at one
  mip.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});              // covered by x0
  mip.rows.push_back({'G', 2, 0, {1, 2, 3, 4}, {1, 1, 1, 1}});  // needs two
  SetCoverData *d = extract(mip);
  ASSERT_NE(d, nullptr);
  std::vector<double> u(2), x(5);
  mipheursetcover_initial_multipliers(env, d, u.data());
  double value = 0;
  int st = 0;
  ASSERT_EQ(mipheursetcover_greedy(env, d, u.data(), x.data(), &value, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(x, (std::vector<double>{1, 1, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(value, 7);
  // Redundancy: with x3 also at one each row is met once more than
  // needed; the dearest column (x3) goes first, after which x1 and x2
  // are needed; the fixed x0 is never a candidate.
  std::vector<double> y = {1, 1, 1, 1, 0};
  std::vector<int32_t> surplus = {1, 1};
  double z = 11;
  mipheursetcover_remove_redundant(env, d, y.data(), surplus.data(), &z);
  EXPECT_EQ(y, (std::vector<double>{1, 1, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(z, 7);
  EXPECT_EQ(surplus, (std::vector<int32_t>{1, 0}));
  mipheursetcover_free(env, &d);
  // Candidates run out: the second row's columns are fixed at zero.
  mip = binaries({1, 1, 1});
  mip.ub[1] = mip.ub[2] = 0;
  mip.rows.push_back({'G', 1, 0, {0}, {1}});
  mip.rows.push_back({'G', 1, 0, {1, 2}, {1, 1}});
  d = extract(mip);
  ASSERT_NE(d, nullptr);
  u.assign(2, 1.0);
  x.assign(3, 0);
  EXPECT_EQ(mipheursetcover_greedy(env, d, u.data(), x.data(), &value, &st), 0);
  EXPECT_EQ(value, 1e75);
  mipheursetcover_free(env, &d);
}

// The perturbation: rows covered by fixed columns get 0, the others a
// factor within [1 - a, 1 + a); the same seed draws the same factors.
TEST_F(SetCover, Perturbation) {
  bruteforce::Mip mip = binaries({1, 1, 1, 1});
  mip.lb[0] = 1;
  mip.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  mip.rows.push_back({'G', 1, 0, {1, 2}, {1, 1}});
  mip.rows.push_back({'G', 1, 0, {2, 3}, {1, 1}});
  SetCoverData *d = extract(mip);
  ASSERT_NE(d, nullptr);
  std::vector<double> u1 = {2, 2, 2}, u2 = u1;
  uint64_t s1 = 7, s2 = 7;
  mipheursetcover_perturb_multipliers(d, u1.data(), &s1, nullptr, 0.1);
  mipheursetcover_perturb_multipliers(d, u2.data(), &s2, nullptr, 0.1);
  EXPECT_EQ(u1, u2);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(u1[0], 0.0);
  for (int i : {1, 2}) {
    EXPECT_GE(u1[size_t(i)], 1.8);
    EXPECT_LT(u1[size_t(i)], 2.2);
  }
  EXPECT_NE(u1[1], u1[2]);
  // Two draws: the generator's recurrence.
  uint64_t e = 7;
  for (int k = 0; k < 2; ++k) e = e * 6364136223846793005ULL + 1442695040888963407ULL;
  EXPECT_EQ(s1, e);
  mipheursetcover_free(env, &d);
}

// A covering problem with a cost structure the greedy solves: both forms
// submit a cover feasible on the model through the node LP (source 48),
// and leave the node LP as they found it.
bruteforce::Mip sets() {
  bruteforce::Mip mip = binaries({3, 2, 4, 3, 5, 1, 2});
  mip.rows.push_back({'G', 1, 0, {0, 1, 4}, {1, 1, 1}});
  mip.rows.push_back({'G', 1, 0, {1, 2, 5}, {1, 1, 1}});
  mip.rows.push_back({'G', 1, 0, {2, 3, 4, 6}, {1, 1, 1, 1}});
  mip.rows.push_back({'L', -1, 0, {0, 3, 5}, {-1, -1, -1}});
  mip.rows.push_back({'G', 2, 0, {0, 2, 4, 6}, {1, 1, 1, 1}});
  return mip;
}

TEST_F(SetCover, BothFormsSubmitFeasibleCovers) {
  // Without a node the node LP keeps the fixings of the offered cover
  // instead of being restored and solved again.
  for (int code : {38, 39}) {
    load(sets());
    int32_t option = 1;
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, nullptr, nullptr, 0, 0, 0, &option, code, 1e75, 0};
    int found = 0;
    double obj = 0;
    ASSERT_EQ(heurmgr_code_fn(code)(&call, &found, &obj), 0) << code;
    ASSERT_EQ(found, 1) << code;
    EXPECT_TRUE(fixed_at(handle, node, seen.points.back())) << code;
  }
  for (int code : {38, 39}) {
    load(sets());
    const LpState before = lp_state(handle, node);
    int found = 0;
    double obj = 0;
    ASSERT_EQ(run(code, &found, &obj), 0) << code;
    ASSERT_EQ(found, 1) << code;
    ASSERT_EQ(seen.sources, std::vector<int>{48}) << code;
    EXPECT_TRUE(bruteforce::feasible(m, seen.points[0])) << code;
    EXPECT_NEAR(obj, bruteforce::objective(m, seen.points[0]), 1e-9) << code;
    EXPECT_GE(obj, bruteforce::solve(m).objective - 1e-9) << code;
    EXPECT_TRUE(lp_state(handle, node) == before) << code;
    // Run again: the incumbent is at least as good as anything the second
    // form could still find with equal value, so nothing new is accepted
    // unless strictly better.
    seen = Seen{};
    ASSERT_EQ(run(code, &found, &obj), 0) << code;
    for (size_t k = 0; k < seen.points.size(); ++k)
      EXPECT_TRUE(bruteforce::feasible(m, seen.points[k])) << code;
  }
}

// Two disjoint cover rows whose Lagrangian bound at the starting
// multipliers already equals the greedy's cover: the second form's cover
// is proven optimal and is still offered; with that value as incumbent
// nothing is offered.
TEST_F(SetCover, ProvenCoverIsSubmitted) {
  bruteforce::Mip mip = binaries({1, 2, 1, 2});
  mip.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  mip.rows.push_back({'G', 1, 0, {2, 3}, {1, 1}});
  load(mip);
  SetCoverData *d = nullptr;
  ASSERT_EQ(mipheursetcover_extract(env, lp, state, 1, &d), 0);
  ASSERT_NE(d, nullptr);
  std::vector<double> u(2), g(2);
  mipheursetcover_initial_multipliers(env, d, u.data());
  SetCoverLagrangeData ld{env, d};
  double L = 0;
  ASSERT_EQ(mipheursetcover_lagrangian(&ld, 2, u.data(), "PP", g.data(), &L, nullptr), 0);
  EXPECT_DOUBLE_EQ(L, 2);  // the bound meets the optimum
  mipheursetcover_free(env, &d);
  int found = 0;
  double obj = 0;
  ASSERT_EQ(run(39, &found, &obj), 0);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(obj, 2);
  ASSERT_EQ(seen.sources, std::vector<int>{48});
  EXPECT_EQ(seen.points[0], (std::vector<double>{1, 0, 1, 0}));
  // Started from that incumbent: nothing better, nothing offered, and the
  // outputs are left as they were.
  seen = Seen{};
  found = -1;
  ASSERT_EQ(run(39, &found, &obj), 0);
  EXPECT_EQ(found, -1);
  EXPECT_TRUE(seen.sources.empty());
}

// A maximisation problem in cover form (negative costs made positive by
// the sense): the cover is judged in minimisation form like the cutoff.
TEST_F(SetCover, MaximisationSense) {
  bruteforce::Mip mip = sets();
  mip.objsen = -1;
  for (double &c : mip.obj) c = -c;
  load(mip);
  int found = 0;
  double obj = 0;
  ASSERT_EQ(run(38, &found, &obj), 0);
  ASSERT_EQ(found, 1);
  EXPECT_TRUE(bruteforce::feasible(m, seen.points[0]));
  EXPECT_LE(bruteforce::objective(m, seen.points[0]), bruteforce::solve(m).objective + 1e-9);
}

}  // namespace
