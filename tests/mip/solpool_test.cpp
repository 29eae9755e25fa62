// Solution pools: offer outcomes, the pool gap against run and main pools,
// the purge by a new best, the three replacement policies and their ties,
// shrinking, the merge of a run pool, filters with their names and tests,
// the query workers and column deletions.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class SolPoolTest : public MipTest {
 protected:
  void TearDown() override {
    if (lp != nullptr && lp->mipdata != nullptr && lp->mipdata->search != nullptr) {
      auto *run = static_cast<SolutionPool *>(lp->mipdata->search->pool);
      solpool_free(env, &run);
      lp->mipdata->search->pool = nullptr;
    }
    MipTest::TearDown();
  }
  SolutionPool *main_pool() {
    SolutionPool *p = nullptr;
    EXPECT_EQ(solpool_ensure(&p, env, lp, 1), 0);
    return p;
  }
  SolutionPool *run_pool() {
    SolutionPool *p = nullptr;
    EXPECT_EQ(solpool_new(&p, env, lp, 0), 0);
    return p;
  }
  int offer(SolutionPool *p, std::vector<double> x, double obj, int as_incumbent = 0) {
    int out = 0;
    EXPECT_EQ(solpool_offer(env, lp, p, x.data(), 0, as_incumbent, obj, &out), 0);
    return out;
  }
  void set_capacity(int c) { ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLCAPACITY, c), 0); }
};

TEST_F(SolPoolTest, OfferOutcomesGapAndPurge) {
  load(2, "BI");
  SolutionPool *M = main_pool();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(offer(M, {1, 3}, 100), SOLPOOL_INSERTED);
  EXPECT_EQ(offer(M, {1, 3}, 100 + 1e-9), SOLPOOL_DUPLICATE);  // objective within the tolerances
  EXPECT_EQ(offer(M, {1, 3.5}, 100), SOLPOOL_INSERTED);
  EXPECT_EQ(M->count, 2);
  // As incumbent the stored twin goes and the new one takes position 0.
  EXPECT_EQ(offer(M, {1, 3.5}, 100, 1), SOLPOOL_INSERTED);
  EXPECT_EQ(M->count, 2);
  EXPECT_EQ(M->solutions[0][1], 3.5);
  EXPECT_EQ(M->has_incumbent, 1);
  EXPECT_STREQ(nameset_getname(M->names, 1), "p1");  // names follow their solutions
  EXPECT_STREQ(nameset_getname(M->names, 0), "p3");

  // A gap of 1 around the best 100: a run pool rejects 101.5, the main pool
  // keeps it; a new best of 90 then purges everything above 90.9.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_SOLNPOOLGAP, 0.01), 0);
  SolutionPool *R = run_pool();
  EXPECT_EQ(offer(R, {0, 1}, 100), SOLPOOL_INSERTED);
  EXPECT_EQ(offer(R, {0, 2}, 101.5), SOLPOOL_REJECTED);
  EXPECT_EQ(R->rejected, 1);
  EXPECT_EQ(offer(M, {0, 2}, 101.5), SOLPOOL_INSERTED);
  EXPECT_EQ(offer(M, {0, 4}, 90), SOLPOOL_INSERTED);
  EXPECT_EQ(M->count, 1);
  EXPECT_EQ(M->best, 90);
  EXPECT_EQ(M->replaced + M->rejected, 0);
  // A range filter without coefficients bounds the objective of run pools.
  const int no_ind[1] = {0};
  const double no_val[1] = {0};
  ASSERT_EQ(solpool_add_rng_filter(env, lp, 95, 99, 0, no_ind, no_val, nullptr), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_SOLNPOOLGAP, 1e75), 0);
  EXPECT_EQ(offer(R, {0, 5}, 99.5), SOLPOOL_REJECTED);
  EXPECT_EQ(offer(R, {0, 6}, 98), SOLPOOL_INSERTED);
  solpool_free(env, &R);
  // Capacity 0 accepts nothing.
  set_capacity(0);
  EXPECT_EQ(offer(M, {1, 9}, 1), SOLPOOL_UNUSABLE);
}

// A zero absolute gap keeps every solution at the best objective, also
// when the best came in a few units of rounding below the others (a node
// LP's 1.0000000000000009 for 1): neither the run pool refuses them nor
// the main pool purges them. A real difference still counts.
TEST_F(SolPoolTest, ZeroGapKeepsTiesThatDifferInTheLastBits) {
  load(2, "BI");
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_SOLNPOOLAGAP, 0), 0);
  const double tie = 17.0, below = 16.999999999999996;
  SolutionPool *M = main_pool();
  SolutionPool *R = run_pool();
  ASSERT_NE(R, nullptr);
  for (SolutionPool *p : {R, M}) {
    SCOPED_TRACE(p->kind);
    EXPECT_EQ(offer(p, {0, 1}, tie), SOLPOOL_INSERTED);
    EXPECT_EQ(offer(p, {0, 2}, below), SOLPOOL_INSERTED);
    EXPECT_EQ(p->best, below);
    EXPECT_EQ(offer(p, {0, 3}, tie), SOLPOOL_INSERTED);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->rejected, 0);
  }
  EXPECT_EQ(offer(R, {0, 4}, tie + 1e-6), SOLPOOL_REJECTED);
  EXPECT_EQ(offer(M, {0, 5}, tie - 1e-6), SOLPOOL_INSERTED);
  EXPECT_EQ(M->count, 1);
  solpool_free(env, &R);
}

TEST_F(SolPoolTest, ReplacementPolicies) {
  load(3, "BBB");
  struct Step {
    std::vector<double> x;
    double obj;
    int incumbent, outcome;
    double first_obj;  // objective at position 0 afterwards
    int replaced;
  };
  struct Case {
    int policy, capacity;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Worst objective: a tie with the worst replaces it, worse is dropped.
      {1, 3, {{{1, 0, 0}, 1, 0, -4, 1, 0}, {{0, 1, 0}, 2, 0, -4, 1, 0}, {{0, 0, 1}, 3, 0, -4, 1, 0},
              {{1, 1, 0}, 3, 0, -4, 1, 1}, {{1, 1, 1}, 5, 0, -5, 1, 2}}},
      // First position: the incumbent at position 0 is the one to go.
      {0, 3, {{{1, 0, 0}, 1, 0, -4, 1, 0}, {{0, 1, 0}, 2, 0, -4, 1, 0}, {{0, 0, 1}, 3, 1, -4, 3, 0},
              {{1, 1, 0}, 4, 0, -4, 2, 1}}},
      // Least diverse: equal distances from the mean lose the lowest
      // position ...
      {2, 2, {{{1, 0, 0}, 1, 0, -4, 1, 0}, {{0, 1, 0}, 2, 0, -4, 1, 0}, {{1, 1, 0}, 3, 0, -4, 2, 1}}},
      // ... and a new solution closest to the mean is itself discarded.
      {2, 3, {{{1, 0, 0}, 1, 0, -4, 1, 0}, {{0, 1, 0}, 2, 0, -4, 1, 0}, {{0, 0, 0}, 3, 0, -4, 1, 0},
              {{0.5, 0.5, 0}, 4, 0, -5, 1, 1}}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLREPLACE, c.policy), 0);
    set_capacity(c.capacity);
    solpool_free(env, &lp->solnpool);
    SolutionPool *M = main_pool();
    ASSERT_EQ(M->slots, c.capacity);
    for (const Step &s : c.steps) {
      EXPECT_EQ(offer(M, s.x, s.obj, s.incumbent), s.outcome) << c.policy << " " << s.obj;
      EXPECT_EQ(M->solutions[0][3], s.first_obj) << c.policy << " " << s.obj;
      EXPECT_EQ(M->replaced, s.replaced) << c.policy << " " << s.obj;
    }
    EXPECT_EQ(M->count, c.capacity);
  }
  // Shrinking under policy 0 drops the last positions; under policy 1 the
  // worst objectives.
  SolutionPool *M = lp->solnpool;
  M->replace = 0;
  const double last0 = M->solutions[0][3];
  ASSERT_EQ(solpool_resize(env, M, nullptr, 2, 1), 0);
  EXPECT_EQ(M->count, 2);
  EXPECT_EQ(M->solutions[0][3], last0);
  M->replace = 1;
  ASSERT_EQ(solpool_resize(env, M, nullptr, 1, 1), 0);
  EXPECT_EQ(M->count, 1);
  EXPECT_EQ(M->slots, 1);
  // An incumbent that replaces its stored twin leaves the mean as it was.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLREPLACE, 2), 0);
  set_capacity(10);
  solpool_free(env, &lp->solnpool);
  SolutionPool *D = main_pool();
  EXPECT_EQ(offer(D, {1, 0, 1}, 1), SOLPOOL_INSERTED);
  EXPECT_EQ(offer(D, {0, 0, 1}, 2), SOLPOOL_INSERTED);
  ASSERT_EQ(solpool_ensure_mean(env, D), 0);
  EXPECT_EQ(offer(D, {1, 0, 1}, 1, 1), SOLPOOL_INSERTED);
  EXPECT_EQ(D->count, 2);
  EXPECT_DOUBLE_EQ(D->mean[0], 0.5);
  EXPECT_DOUBLE_EQ(D->mean[2], 1.0);
  // Deleting solutions from outside an offer does not leave the mean of
  // the old set behind: after deleting {1,0,1} and offering {0,1,1} the
  // mean is that of {0,0,1} and {0,1,1}.
  solpool_delete_range_locked(env, D, nullptr, 0, 0, 0);
  EXPECT_EQ(offer(D, {0, 1, 1}, 3), SOLPOOL_INSERTED);
  ASSERT_EQ(solpool_ensure_mean(env, D), 0);
  EXPECT_DOUBLE_EQ(D->mean[0], 0.0);
  EXPECT_DOUBLE_EQ(D->mean[1], 0.5);
}

TEST_F(SolPoolTest, RunPoolMergeResizesExactly) {
  load(1, "I", {0}, {1e6});
  EXPECT_EQ(solpool_search_run_pool(lp, 0), nullptr);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  SolutionPool *M = main_pool();
  for (int i = 0; i < 990; ++i) offer(M, {double(i)}, i);
  // The search's set-up made its run pool; without a presolved problem
  // the merges take it either way.
  auto *R = static_cast<SolutionPool *>(lp->mipdata->search->pool);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(solpool_search_run_pool(lp, 0), R);
  EXPECT_EQ(solpool_search_run_pool(lp, 1), R);
  for (int i = 0; i < 30; ++i) offer(R, {double(5000 + i)}, i);
  R->has_incumbent = 1;
  ASSERT_EQ(M->slots, 1000);
  ASSERT_EQ(solpool_merge_run_pool(env, lp, 0), 0);
  EXPECT_EQ(M->slots, 1020);
  EXPECT_EQ(M->count, 1020);
  EXPECT_EQ(M->has_incumbent, 1);
  std::vector<int32_t> order(3);
  ASSERT_EQ(solpool_sorted_by_objective(env, M, 3, order.data()), 0);
  EXPECT_EQ(M->solutions[order[0]][1], 0);
  // The final incumbent enters as incumbent at position 0.
  MipIncumbentStore *s = lp->mipdata->search->incumbent;
  const double x[1] = {777};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 1, 777, x, nullptr, nullptr, 0, &c), 0);
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(s, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(solpool_offer_incumbent(env, lp, M), 0);
  EXPECT_EQ(M->solutions[0][0], 777);
}

TEST_F(SolPoolTest, ResetOfTheSearchPool) {
  load(1, "I", {0}, {100});
  // No search yet: nothing to reset; a bad mode is refused.
  EXPECT_EQ(solpool_reset(env, lp, 0), 0);
  EXPECT_EQ(solpool_reset(env, nullptr, 0), 1009);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  auto *R = static_cast<SolutionPool *>(lp->mipdata->search->pool);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(solpool_reset(env, lp, 2), 1003);
  struct Case {
    int keep;
    int32_t replaced, carried;
  } cases[] = {{1, 2, 5}, {0, 0, 0}};
  for (const Case &c : cases) {
    for (int i = 0; i < 3; ++i) offer(R, {double(10 * c.keep + i)}, i, i == 0);
    const int32_t before = R->count;
    ASSERT_GE(before, 3);
    R->replaced = 2;
    R->carried = 5;
    R->run_active = 1;
    ASSERT_EQ(solpool_reset(env, lp, c.keep), 0) << c.keep;
    EXPECT_EQ(R->count, c.keep ? before : 0) << c.keep;
    EXPECT_EQ(R->replaced, c.replaced) << c.keep;
    EXPECT_EQ(R->carried, c.carried) << c.keep;
    EXPECT_EQ(R->has_incumbent, c.keep) << c.keep;
    EXPECT_EQ(R->run_active, 0) << c.keep;
    // Emptied pools take new solutions at the front again.
    if (c.keep == 0) {
      offer(R, {1.0}, 1);
      EXPECT_EQ(R->count, 1);
    }
  }
  // Lowering the found count: count + replaced + carried drops by n.
  R->carried = 4;
  solpool_lower_found_count(lp, 3);
  EXPECT_EQ(R->carried, 1);
  solpool_lower_found_count(lp, 0);
  EXPECT_EQ(R->carried, 1);
}

TEST_F(SolPoolTest, FiltersAddReadNameDelete) {
  load(3, "BIB");
  const int ind[] = {0, 2}, bad[] = {1};
  const double ref[] = {1, 0}, w[] = {2, 3};
  EXPECT_EQ(solpool_add_div_filter(env, lp, 0, 1, 1, bad, nullptr, ref, nullptr), 3414);
  // A negative count first, then missing arrays, with entries or without.
  struct Bad {
    int kind, nzcnt;
    const int *ind;
    const double *val;
    int status;
  };
  for (const Bad &b : {Bad{1, 2, ind, nullptr, 1004}, Bad{1, 0, nullptr, ref, 1004}, Bad{1, -1, nullptr, nullptr, 1003},
                       Bad{2, 0, nullptr, w, 1004}, Bad{2, 0, ind, nullptr, 1004}, Bad{2, -1, nullptr, nullptr, 1003}}) {
    SCOPED_TRACE(b.kind * 10 + b.nzcnt);
    EXPECT_EQ(b.kind == 1 ? solpool_add_div_filter(env, lp, 0, 1, b.nzcnt, b.ind, nullptr, b.val, nullptr)
                          : solpool_add_rng_filter(env, lp, 0, 1, b.nzcnt, b.ind, b.val, nullptr),
              b.status);
  }
  EXPECT_EQ(solpool_num_filters(env, lp), 0);
  const int out_of_range[] = {3};
  EXPECT_EQ(solpool_add_rng_filter(env, lp, 0, 1, 1, out_of_range, ref, nullptr), -1201);
  ASSERT_EQ(solpool_add_div_filter(env, lp, 0, 1, 2, ind, nullptr, ref, nullptr), 0);
  ASSERT_EQ(solpool_add_rng_filter(env, lp, -1, 5, 2, ind, w, nullptr), 0);
  EXPECT_EQ(solpool_get_filter_name(env, lp, nullptr, 0, nullptr, 0), 1219);
  // The first name after unnamed filters: the earlier ones get defaults.
  ASSERT_EQ(solpool_add_rng_filter(env, lp, 0, 2, 1, ind, w, "third"), 0);
  char buf[16];
  int32_t sur = 0, which = -1;
  ASSERT_EQ(solpool_get_filter_name(env, lp, buf, 16, &sur, 0), 0);
  EXPECT_STREQ(buf, "f1");
  ASSERT_EQ(solpool_get_filter_index(env, lp, "third", &which), 0);
  EXPECT_EQ(which, 2);
  EXPECT_EQ(solpool_get_filter_index(env, lp, "nope", &which), 1210);
  // Reading: default weights 1.0, short arrays 1207 with the surplus.
  double lo = 0, up = 0, wv[2] = {}, rv[2] = {};
  int32_t nz = 0, ix[2] = {};
  ASSERT_EQ(solpool_get_div_filter(env, lp, &lo, &up, &nz, ix, wv, rv, 2, &sur, 0), 0);
  EXPECT_EQ(wv[1], 1.0);
  EXPECT_EQ(rv[0], 1.0);
  EXPECT_EQ(ix[1], 2);
  EXPECT_EQ(solpool_get_rng_filter(env, lp, &lo, &up, &nz, ix, wv, 1, &sur, 1), 1207);
  EXPECT_EQ(sur, -1);
  EXPECT_EQ(solpool_get_div_filter(env, lp, &lo, &up, &nz, ix, wv, rv, 2, &sur, 1), 1003);
  int32_t type = 0;
  ASSERT_EQ(solpool_get_filter(env, lp, &type, &lo, &up, &nz, ix, wv, rv, 2, &sur, 1), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(wv[1], 3);
  // Deleting 1..3 of three is out of range and leaves all three.
  EXPECT_EQ(solpool_del_filters(env, lp, 1, 3), 1200);
  EXPECT_EQ(solpool_num_filters(env, lp), 3);
  int32_t del[3] = {1, 0, 1};
  ASSERT_EQ(solpool_delset_filters(env, lp, del), 0);
  EXPECT_EQ(del[0], -1);
  EXPECT_EQ(del[1], 0);
  EXPECT_EQ(del[2], -1);
  EXPECT_EQ(solpool_num_filters(env, lp), 1);
  EXPECT_EQ(solpool_get_filters(lp, nullptr)->deleted, 2);
  // Column deletion renumbers the remaining range filter.
  ASSERT_EQ(solpool_delete_columns(env, lp, 0, 0), 0);
  ASSERT_EQ(solpool_get_rng_filter(env, lp, &lo, &up, &nz, ix, wv, 2, &sur, 0), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(ix[0], 1);
  EXPECT_EQ(wv[0], 3);
}

// Pool slacks are the row-activity routine's: a ranged row gives its
// activity less the right-hand side, the other rows the right-hand side
// less the activity.
TEST_F(SolPoolTest, SlacksOfRangedRowsFollowTheRowActivityRule) {
  load(2, "II");
  const int row = 0;
  const char ranged = 'R';
  const double range = 20;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &ranged), 0);
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &range), 0);
  SolutionPool *M = main_pool();
  offer(M, {3, 4}, 7);
  double slack[1] = {};
  ASSERT_EQ(solpool_get_slack(env, lp, 0, slack, 0, 0), 0);
  EXPECT_EQ(slack[0], 7 - 100);
}

// Slacks of quadratic constraints at a pool member: the stored vector,
// the member and range checks, and no output for an empty range.
TEST_F(SolPoolTest, QuadraticConstraintSlacksAtAMember) {
  load(2, "II");
  const int q[2] = {0, 1};
  const double qv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 25.0, 'L', nullptr, nullptr, q, q, qv, nullptr), 0) << errors;
  SolutionPool *M = main_pool();
  offer(M, {3, 4}, 7);
  offer(M, {1, 2}, 3);
  double s[2] = {-1, -1};
  ASSERT_EQ(solpool_get_qconstrslack(env, lp, 0, s, 0, 0), 0);
  ASSERT_EQ(solpool_get_qconstrslack(env, lp, 1, s + 1, 0, 0), 0);
  EXPECT_EQ(s[0] + s[1], 0 + 20);  // 25 - 25 and 25 - 5, in either pool order
  EXPECT_EQ(solpool_get_qconstrslack(env, lp, 2, s, 0, 0), 1200);
  EXPECT_EQ(solpool_get_qconstrslack(env, lp, 0, s, 0, 1), 1200);
  s[0] = -1;
  EXPECT_EQ(solpool_get_qconstrslack(env, lp, 0, s, 1, 0), 0);
  EXPECT_EQ(s[0], -1);
  EXPECT_EQ(ZLVgetsolnpoolqconstrslack(handle, lp, 0, nullptr, 0, 0), 0);
}

TEST_F(SolPoolTest, QueriesNamesAndDeletion) {
  load(2, "II");
  EXPECT_EQ(solpool_num_solutions(env, lp), 0);
  double mean = 0;
  EXPECT_EQ(solpool_mean_objval(env, lp, &mean), 3024);
  SolutionPool *M = main_pool();
  for (int i = 0; i < 4; ++i) offer(M, {double(i), 0}, 10 + i);
  EXPECT_EQ(solpool_num_solutions(env, lp), 4);
  ASSERT_EQ(solpool_mean_objval(env, lp, &mean), 0);
  EXPECT_DOUBLE_EQ(mean, 11.5);
  double x[2] = {};
  EXPECT_EQ(solpool_get_x(env, lp, 4, x, 0, 1), 1200);
  EXPECT_EQ(solpool_get_x(env, lp, 2, x, 0, 2), 1200);  // end is the column count
  EXPECT_EQ(solpool_get_x(env, lp, 2, x, 1, 0), 0);     // empty range
  ASSERT_EQ(solpool_get_x(env, lp, 2, x, 0, 1), 0);
  EXPECT_EQ(x[0], 2);
  double slack[1] = {};
  ASSERT_EQ(solpool_get_slack(env, lp, 3, slack, 0, 0), 0);
  EXPECT_EQ(slack[0], 100 - 3);
  // Names: without an incumbent the pool's names are not offered.
  char buf[16];
  int32_t sur = 0, soln = 0;
  EXPECT_EQ(solpool_get_soln_name(env, lp, buf, 16, &sur, -1), 1217);
  EXPECT_EQ(solpool_get_soln_name(env, lp, buf, 16, &sur, 0), 1219);
  EXPECT_EQ(solpool_get_soln_index(env, lp, "incumbent", &soln), 0);
  EXPECT_EQ(soln, -1);
  ASSERT_EQ(solpool_get_soln_index(env, lp, "p2", &soln), 0);
  EXPECT_EQ(soln, 1);
  char name[14];
  EXPECT_STREQ(solpool_solname(lp, 2, name), "p3");
  // Deleting a set rewrites delstat to the new positions.
  int32_t del[4] = {1, 0, 1, 0};
  ASSERT_EQ(solpool_delset_solns(env, lp, del), 0);
  EXPECT_EQ(del[0], -1);
  EXPECT_EQ(del[1], 0);
  EXPECT_EQ(del[2], -1);
  EXPECT_EQ(del[3], 1);
  EXPECT_EQ(M->count, 2);
  EXPECT_EQ(solpool_del_solns(env, lp, 1, 2), 1200);
  // Column deletion with the pool current drops the column from each vector.
  ASSERT_EQ(solpool_delete_columns(env, lp, 0, 0), 0);
  EXPECT_EQ(M->ncols, 1);
  EXPECT_EQ(M->solutions[0][1], 11);
  // A bound change hides the pool until the next run.
  M->ncols = 2;
  int j = 0;
  char lu = 'U';
  double b = 5;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &lu, &b), 0);
  EXPECT_EQ(solpool_change_level(lp), 1);
  EXPECT_EQ(solpool_num_solutions(env, lp), 0);
  EXPECT_EQ(solpool_get_x(env, lp, 0, x, 0, 1), 3024);
  // During a run positive levels are ignored; level 0 resets.
  M->run_active = 1;
  solpool_note_problem_change(env, lp, 3);
  EXPECT_EQ(M->change_level, 1);
  solpool_note_problem_change(env, lp, 0);
  EXPECT_EQ(M->change_level, 0);
}

// Pool solutions through the solution-file writers and the quality
// queries: the file of one pool solution carries its values, the
// all-solutions file the incumbent and then every pool member in order.
TEST_F(SolPoolTest, PoolWritersAndQuality) {
  load(2, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  char dir[] = "/tmp/poolwrXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string one = std::string(dir) + "/one.sol", all = std::string(dir) + "/all.sol";
  // Without an incumbent there is nothing to write.
  EXPECT_EQ(ZLVsolwritesolnpool(handle, lp, -1, one.c_str()), 1217);
  const double inc[2] = {4, 5};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 2, 9, inc, nullptr, nullptr, 0, &c), 0);
  c->seq = 1;
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(lp->mipdata->search->incumbent, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  lp->solstat = 101;  // as a finished run leaves it
  SolutionPool *M = main_pool();
  offer(M, {7, 1}, 8);
  offer(M, {3, 60}, 63);
  ASSERT_EQ(solpool_num_solutions(env, lp), 2);

  EXPECT_EQ(ZLVsolwritesolnpool(handle, lp, 2, one.c_str()), 1200);
  EXPECT_EQ(access(one.c_str(), F_OK), -1);  // no file for a bad index
  ASSERT_EQ(ZLVsolwritesolnpool(handle, lp, 1, one.c_str()), 0) << errors;
  const std::string text = slurp(one);
  EXPECT_NE(text.find("objectiveValue=\"63\""), std::string::npos) << text;
  EXPECT_NE(text.find("solutionTypeValue=\"3\""), std::string::npos);
  EXPECT_NE(text.find("value=\"60\""), std::string::npos) << text;
  EXPECT_NE(text.find("slack=\"37\""), std::string::npos) << text;

  ASSERT_EQ(ZLVsolwritesolnpoolall(handle, lp, all.c_str()), 0) << errors;
  const std::string both = slurp(all);
  size_t n = 0;
  for (size_t p = both.find("<ZELVOSolution "); p != std::string::npos; p = both.find("<ZELVOSolution ", p + 1)) ++n;
  EXPECT_EQ(n, 3u);
  EXPECT_LT(both.find("objectiveValue=\"9\""), both.find("objectiveValue=\"8\""));
  EXPECT_LT(both.find("objectiveValue=\"8\""), both.find("objectiveValue=\"63\""));
  EXPECT_NE(both.find("</ZELVOSolutions>"), std::string::npos);

  // Quality of a pool member is measured at its vector; -1 is the incumbent.
  double v = -1;
  // Measure 1, the largest primal infeasibility: member 1 is 50 above the
  // upper bound 10 of its second column, the incumbent feasible.
  ASSERT_EQ(ZLVgetsolnpooldblquality(handle, lp, 1, &v, 1), 0) << errors;
  EXPECT_EQ(v, 50);
  ASSERT_EQ(ZLVgetsolnpooldblquality(handle, lp, -1, &v, 1), 0) << errors;
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ZLVgetsolnpooldblquality(handle, lp, 2, &v, 1), 1200);
  std::remove(one.c_str());
  std::remove(all.c_str());
  rmdir(dir);
}

// The quality report of the incumbent and of a pool member, with the lines
// of the problem's indicator and piecewise-linear constraints: x2 = 1 ->
// x0 <= 3, and x1 = x0 on [0, 10].
TEST_F(SolPoolTest, QualityReportOfIncumbentAndMembers) {
  load(3, "IIB", {0, 0, 0}, {10, 10, 1});
  const int lin = 0;
  const double one = 1;
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 1, 3.0, 'L', &lin, &one, nullptr), 0) << errors;
  const double xs[2] = {0, 10}, ys[2] = {0, 10};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 1, 0, 1.0, 1.0, 2, xs, ys, nullptr), 0) << errors;
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  const double inc[3] = {4, 5, 1};  // both constraints violated by 1
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 10, inc, nullptr, nullptr, 0, &c), 0);
  c->seq = 1;
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(lp->mipdata->search->incumbent, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  lp->solstat = 101;
  SolutionPool *M = main_pool();
  offer(M, {3, 3, 1}, 7);
  offer(M, {7, 7, 0}, 15);
  ASSERT_EQ(solpool_num_solutions(env, lp), 2);
  auto report = [&](int soln, int expect) {
    results.clear();
    EXPECT_EQ(ZLVEshowquality(handle, lp, soln), expect) << errors;
    std::vector<std::string> lines;
    std::istringstream in(results);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  auto line = [](const char *name, double total, double max) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-46s%12.5e %12.5e", name, total, max);
    return std::string(buf);
  };
  std::vector<std::string> r = report(-1, 0);
  ASSERT_EQ(r.size(), 9u) << results;
  EXPECT_EQ(r[0], "Incumbent solution:");
  EXPECT_EQ(r[7], line("MILP indicator slack bound error (Total, Max)", 1, 1));
  EXPECT_EQ(r[8], line("MILP piecewise linear error (Total, Max)", 1, 1));
  r = report(1, 0);
  ASSERT_EQ(r.size(), 9u) << results;
  EXPECT_EQ(r[0], "Solution pool solution 'p2' (of 2):");
  EXPECT_EQ(r[7], line("MILP indicator slack bound error (Total, Max)", 0, 0));
  EXPECT_EQ(r[8], line("MILP piecewise linear error (Total, Max)", 0, 0));
  report(2, 1200);
  // The condition statistics the search sampled: queried by ids 52 to 57
  // and printed after the incumbent's lines, not after a member's.
  double v = -1;
  EXPECT_EQ(ZLVgetdblquality(handle, lp, &v, 52), 1269);
  KappaStats *k = mipkappa_stats_of(lp);
  ASSERT_NE(k, nullptr);
  for (double kappa : {10.0, 10.0, 1e8, 1e12}) mipkappa_add_sample(env, k, kappa);
  const std::pair<int, double> ids[] = {{52, 0.5}, {53, 0.25}, {54, 0.25}, {55, 0.0}, {56, 1e12},
                                        {57, 0.3 * 0.25 + 0.01 * 0.25}};
  for (const auto &[id, want] : ids) {
    ASSERT_EQ(ZLVgetdblquality(handle, lp, &v, id), 0) << id;
    EXPECT_DOUBLE_EQ(v, want) << id;
  }
  r = report(-1, 0);
  ASSERT_GT(r.size(), 10u);
  EXPECT_EQ(r[10], "Branch-and-cut subproblem optimization:");
  EXPECT_EQ(report(0, 0).size(), 9u);
}

}  // namespace

namespace {

TEST_F(SolPoolTest, ProblemColumnDeletionRenumbersFilters) {
  load(4, "BBBB");
  SolutionPool *M = main_pool();
  offer(M, {1, 0, 1, 0}, 5);
  const int ind[] = {1, 3};
  const double ref[] = {1, 0};
  ASSERT_EQ(solpool_add_div_filter(env, lp, 0, 1, 2, ind, nullptr, ref, nullptr), 0);
  // Deleting through the problem: the pool is renumbered, not refused.
  ASSERT_EQ(ZLVdelcols(handle, lp, 0, 0), 0) << errors;
  double lo, up, w[2], r[2];
  int32_t nz = 0, ix[2], sur = 0;
  ASSERT_EQ(solpool_get_div_filter(env, lp, &lo, &up, &nz, ix, w, r, 2, &sur, 0), 0);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(ix[0], 0);
  EXPECT_EQ(ix[1], 2);
  EXPECT_EQ(M->ncols, 3);
  EXPECT_EQ(solpool_change_level(lp), 1);  // the deletion is a change: vectors kept aside
  int del[3] = {1, 0, 0};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0) << errors;
  ASSERT_EQ(solpool_get_div_filter(env, lp, &lo, &up, &nz, ix, w, r, 2, &sur, 0), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(ix[0], 1);
  EXPECT_EQ(r[0], 0);
}

}  // namespace

namespace {

TEST_F(SolPoolTest, SearchSetUpAndClonesGetStoresAndPools) {
  load(2, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *m = lp->mipdata->search;
  auto *run = static_cast<SolutionPool *>(m->pool);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->kind, 0);
  EXPECT_NE(solpool_get_filters(lp, nullptr), nullptr);
  EXPECT_EQ(offer(run, {1, 2}, 3), SOLPOOL_INSERTED);
  int s = -1;
  MipSearchState *c = mipsoln_clonesearchstate(env, env, lp, m, 1, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->incumbent, nullptr);
  EXPECT_NE(c->incumbent, m->incumbent);
  EXPECT_EQ(c->incumbent->search, c);
  auto *w = static_cast<SolutionPool *>(c->pool);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->kind, 2);
  EXPECT_EQ(w->carried, 1);  // the run pool's count
  EXPECT_EQ(offer(w, {4, 5}, 9), SOLPOOL_INSERTED);
  ASSERT_EQ(solpool_merge_worker_pool(env, lp, run, w), 0);
  EXPECT_EQ(run->count, 2);
  EXPECT_EQ(w->count, 0);
  mipsoln_freesearchstate(env, &c);
}

// A limit stops the search on the presolved problem: its pool, in the
// model's columns, keeps what the search found for the search that goes
// on, and a solution deleted from the main pool leaves it too, so that no
// merge brings it back. An optimal ordinary run empties it.
TEST_F(SolPoolTest, PresolvedSearchKeepsItsPoolAcrossALimit) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 10), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 105);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *P = lp->presolve->presolved;
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->mipdata, nullptr);
  auto *R = static_cast<SolutionPool *>(P->mipdata->search->pool);
  ASSERT_NE(R, nullptr);
  // The merges take the presolved search's pool, not the problem's own.
  EXPECT_EQ(solpool_search_run_pool(lp, 0), R);
  EXPECT_NE(solpool_search_run_pool(lp, 1), R);
  const int n = ZLVgetnumcols(handle, lp);
  EXPECT_EQ(R->ncols, n);
  EXPECT_EQ(R->run_active, 0);
  const int count = ZLVgetsolnpoolnumsolns(handle, lp);
  ASSERT_GE(count, 2);
  ASSERT_GE(R->count, 2);
  auto kept = [&](const std::vector<double> &x) {
    for (int32_t i = 0; i < R->count; ++i)
      if (std::equal(x.begin(), x.end(), R->solutions[i])) return true;
    return false;
  };
  std::vector<double> last(size_t(n), 0.0);
  ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, count - 1, last.data(), 0, n - 1), 0);
  ASSERT_TRUE(kept(last));
  ASSERT_EQ(ZLVdelsolnpoolsolns(handle, lp, count - 1, count - 1), 0);
  EXPECT_FALSE(kept(last));
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_EQ(lp->presolve->presolved, P);
  EXPECT_EQ(static_cast<SolutionPool *>(P->mipdata->search->pool)->count, 0);
  EXPECT_GE(ZLVgetsolnpoolnumsolns(handle, lp), count - 1);
}

}  // namespace
