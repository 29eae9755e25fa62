// Search queries of a MIP: values before any optimisation, the user's sign
// of objective-like values, the combined cut counters, the problem-type
// check of the open-node count and the last node LP of the search.
#include "miptest.h"

#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "team_oom.h"

namespace {

class MipQueryTest : public MipTest {};

// A maximisation MIP that was never optimised: the best bound is the
// user's side of -1e75, the counts are 0 and the queries needing a search
// say there is none.
TEST_F(MipQueryTest, NeverOptimisedMaximisation) {
  four_binary_knapsack(handle, lp);
  double v = 0;
  ASSERT_EQ(mipquery_getbestobjval(env, lp, &v), 0);
  EXPECT_EQ(v, 1e75);
  EXPECT_EQ(mipquery_getnodecnt(env, lp), 0);
  int st = 0;
  EXPECT_EQ(mipquery_getmipitcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(mipquery_getnodeleftcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(mipquery_getmiprelgap(env, lp, &v), 1217);
  EXPECT_EQ(mipquery_getcutoff(env, lp, &v), 1217);
  char t = '?';
  EXPECT_EQ(mipquery_getctype(env, lp, &t, 2, 1), 0);
  EXPECT_EQ(t, '?');
}

// The open-node count is a MIP query: a continuous problem is refused as
// such rather than reported as having no search.
TEST_F(MipQueryTest, OpenNodeCountOfAContinuousProblem) {
  load(2);
  int st = 0;
  EXPECT_EQ(mipquery_getnodeleftcnt(env, lp, &st), 0);
  EXPECT_EQ(st, 3003);
  EXPECT_EQ(ZLVgetnodeleftcnt(handle, lp), 0);
  EXPECT_NE(errors.find("3003"), std::string::npos) << errors;
}

// After the search: bound and cutoff carry the user's sign, and the cover
// and user-cut counts include their companion counters.
TEST_F(MipQueryTest, SolvedMaximisationAndCombinedCutCounts) {
  four_binary_knapsack(handle, lp);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  double v = 0;
  ASSERT_EQ(mipquery_getbestobjval(env, lp, &v), 0);
  EXPECT_NEAR(v, 23, 1e-6);
  ASSERT_EQ(mipquery_getcutoff(env, lp, &v), 0);
  EXPECT_NEAR(v, 23, 1e-6);
  ASSERT_EQ(mipquery_getmiprelgap(env, lp, &v), 0);
  EXPECT_NEAR(v, 0, 1e-9);

  ASSERT_NE(lp->mipdata, nullptr);
  ASSERT_NE(lp->mipdata->search, nullptr);
  int32_t *c = lp->mipdata->search->stats.cut_counts;
  for (int k = 0; k < 30; ++k) c[k] = 0;
  c[0] = 1, c[24] = 2, c[25] = 4, c[15] = 8, c[26] = 16, c[27] = 32, c[3] = 64;
  const struct {
    int type, expect;
  } cases[] = {{0, 7}, {15, 56}, {3, 64}, {24, 2}};
  for (const auto &k : cases) {
    int out = -1;
    ASSERT_EQ(mipquery_getnumcuts(env, lp, k.type, &out), 0);
    EXPECT_EQ(out, k.expect) << "type " << k.type;
  }
}

// The last-subproblem queries answer for the last node LP of the search,
// wherever it ran: on the problem itself or its presolved form, on the
// master or on a team worker. Node LPs use the primal simplex and the root
// the dual, so a record left at the root or lost with a worker shows.
TEST_F(MipQueryTest, LastNodeLpOfTheSearch) {
  const struct {
    int presolve, threads;
  } cases[] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE("presolve " + std::to_string(c.presolve) + ", threads " + std::to_string(c.threads));
    int status = 0;
    ZLVLPptr p = ZLVcreateprob(handle, &status, "tree");
    ASSERT_EQ(status, 0);
    team_oom::knapsack(handle, p);
    errors.clear();
    EXPECT_EQ(ZLVgetsubmethod(handle, p), 0);
    EXPECT_EQ(ZLVgetsubstat(handle, p), 0);
    EXPECT_NE(errors.find("1217"), std::string::npos) << errors;
    for (const auto &[id, value] : {std::pair{ZLV_PARAM_PREIND, c.presolve}, {ZLV_PARAM_THREADS, c.threads},
                                    {ZLV_PARAM_PARALLELMODE, 1}, {ZLV_PARAM_AUXROOTTHREADS, -1},
                                    {ZLV_PARAM_CUTPASS, -1}, {ZLV_PARAM_HEURFREQ, -1},
                                    {ZLV_PARAM_STARTALG, 2}, {ZLV_PARAM_SUBALG, 1}}) {
      ASSERT_EQ(ZLVsetintparam(handle, id, value), 0);
    }
    errors.clear();
    ASSERT_EQ(ZLVmipopt(handle, p), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, p), 101);
    EXPECT_GT(ZLVgetnodecnt(handle, p), 10);
    EXPECT_EQ(ZLVgetsubmethod(handle, p), 1);
    const int stat = ZLVgetsubstat(handle, p);
    EXPECT_TRUE(stat == 1 || stat == 3 || stat == 12) << stat;
    EXPECT_EQ(errors, "");
    ZLVfreeprob(handle, &p);
  }
}

// A worker's record reaches the master once: a later merge of a worker
// that solved nothing since does not put back its older node LP.
TEST(MipSubLpRecord, WorkerRecordMergesOnce) {
  MipSearchState master{}, first{}, second{};
  mipsoln_note_sublp(&first, 2, 1);
  mipsoln_take_sublp(&master, &first);
  EXPECT_EQ(master.sub_method, 2);
  EXPECT_EQ(master.sub_status, 1);
  mipsoln_note_sublp(&second, 1, 3);
  mipsoln_take_sublp(&master, &second);
  mipsoln_take_sublp(&master, &first);
  EXPECT_EQ(master.sub_method, 1);
  EXPECT_EQ(master.sub_status, 3);
  MipSearchState idle{};
  mipsoln_take_sublp(&master, &idle);
  EXPECT_EQ(master.sub_status, 3);
}

}  // namespace
