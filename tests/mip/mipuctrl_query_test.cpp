// Legacy MIP callback queries on a callback data record the test fills:
// context sets, missing records, ranges, node numbering and selectors, the
// node point and the constraints of a proposed child.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

class CallbackQueries : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    // min x1 + x2 + x3 over x1 + x2 + x3 <= 100 with x1 binary, x2 integer.
    load(3, "BIC", {0.5, 1.25, 0}, {1, 10, 10});
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    state = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    worker = lp->mipdata->worker;
    // The node LP: the relaxation of the same rows, solved.
    int status = 0;
    node_lp = ZLVcreateprob(handle, &status, "node");
    ASSERT_EQ(status, 0);
    double obj[] = {1, 1, 1}, lb[] = {0.5, 1.25, 0}, ub[] = {1, 10, 10}, rhs = 100, val[] = {1, 1, 1};
    int beg[] = {0, 1, 2}, cnt[] = {1, 1, 1}, ind[] = {0, 0, 0};
    char sense = 'L';
    ASSERT_EQ(ZLVcopylp(handle, node_lp, 3, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVprimopt(handle, node_lp), 0) << errors;
    mipbb_initrunctx(&run, nullptr, nullptr, state, env, node_lp, lp->mipdata, lp->lpdata->ctype, nullptr, 0, 0);
    run.solved = lp;
    run.original = lp;
  }
  void TearDown() override {
    mipbb_endrunctx(env, &run);
    if (node_lp != nullptr) ZLVfreeprob(handle, &node_lp);
    MipTest::TearDown();
  }
  MipSearchState *state = nullptr;
  MipWorkerContext *worker = nullptr;
  ZLVLPptr node_lp = nullptr;
  MipRunContext run{};
};

// Which contexts each query serves: the edges of every context set.
TEST_F(CallbackQueries, ContextSets) {
  double d[3];
  int i[3];
  char t[3];
  ZLVLPptr p = nullptr;
  struct Case {
    const char *name;
    std::function<int(int)> call;
    std::vector<int> ok, bad;
  };
  const std::vector<Case> cases = {
      {"nodestat", [&](int c) { return ZLVgetcallbacknodestat(handle, &run, c, i); }, {106, 114, 115, 116},
       {102, 105, 113, 117}},
      {"nodelp", [&](int c) { return ZLVgetcallbacknodelp(handle, &run, c, &p); }, {101, 102, 104, 119},
       {103, 112, 100, 120}},
      {"nodex", [&](int c) { return ZLVgetcallbacknodex(handle, &run, c, d, 0, 2); }, {101, 103, 111, 113, 119},
       {112, 120, 100}},
      {"ctype", [&](int c) { return ZLVgetcallbackctype(handle, &run, c, t, 0, 2); }, {101, 112, 119},
       {100, 120}},
      {"globallb", [&](int c) { return ZLVgetcallbackgloballb(handle, &run, c, d, 0, 2); }, {101, 112, 119},
       {100, 120}},
      {"nodeub", [&](int c) { return ZLVgetcallbacknodeub(handle, &run, c, d, 0, 2); }, {101, 103, 119},
       {112, 100}},
      {"sosinfo", [&](int c) { return ZLVgetcallbacksosinfo(handle, &run, c, 0, 0, 247, i); }, {101, 102, 104, 113},
       {103, 112}},
      {"branchcons",
       [&](int c) {
         int rows = 0;
         ZLVNNZ sur = 0;
         return ZLVgetcallbackbranchconstraints(handle, &run, c, 0, &rows, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, 0, &sur);
       },
       {}, {101, 106, 114}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int ctx : c.ok) EXPECT_EQ(c.call(ctx), 0) << ctx << errors;
    for (int ctx : c.bad) EXPECT_EQ(c.call(ctx), 1003) << ctx;
  }
  // The node LP query clears its output also when it refuses.
  p = reinterpret_cast<ZLVLPptr>(&run);
  EXPECT_EQ(ZLVgetcallbacknodelp(handle, &run, 103, &p), 1003);
  EXPECT_EQ(p, nullptr);
}

TEST_F(CallbackQueries, MissingRecordsAnd3003AfterTheContextTest) {
  double d[3];
  EXPECT_EQ(ZLVgetcallbacknodex(handle, nullptr, 112, d, 0, 2), 1003);
  EXPECT_EQ(ZLVgetcallbacknodex(handle, nullptr, 102, d, 0, 2), 3003);
  MipRunContext bare = run;
  bare.lp = nullptr;  // a heuristic without a node LP
  EXPECT_EQ(ZLVgetcallbacknodex(handle, &bare, 104, d, 0, 2), 3003);
  EXPECT_EQ(ZLVgetcallbackgloballb(handle, &bare, 104, d, 0, 2), 0);
  bare = run;
  bare.state = nullptr;
  EXPECT_EQ(ZLVgetcallbackctype(handle, &bare, 104, nullptr, 0, 2), 3003);
  EXPECT_EQ(ZLVgetcallbackctype(handle, &run, 104, nullptr, 0, 2), 1004);
}

TEST_F(CallbackQueries, RangesNameThePlainRoutine) {
  double d[4];
  errors.clear();
  EXPECT_EQ(ZLVSgetcallbacknodelb(handle, &run, 102, d, 0, 3), 1200);
  EXPECT_NE(errors.find("ZLVgetcallbacknodelb"), std::string::npos) << errors;
  EXPECT_NE(errors.find("1206"), std::string::npos) << errors;
  errors.clear();
  EXPECT_EQ(ZLVgetcallbackpseudocosts(handle, &run, 102, d, nullptr, -1, 0), 1200);
  EXPECT_NE(errors.find("ZLVgetcallbackpseudocosts"), std::string::npos) << errors;
  // An empty range passes and writes nothing.
  d[0] = 7;
  EXPECT_EQ(ZLVgetcallbacknodex(handle, &run, 102, d, 2, 1), 0);
  EXPECT_EQ(d[0], 7);
}

TEST_F(CallbackQueries, NodePointBoundsAndIntegerFeasibility) {
  double x[3], lb[3], ub[3];
  ASSERT_EQ(ZLVgetcallbacknodex(handle, &run, 102, x, 0, 2), 0);
  EXPECT_DOUBLE_EQ(x[0], 0.5);
  EXPECT_DOUBLE_EQ(x[1], 1.25);
  EXPECT_DOUBLE_EQ(x[2], 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetcallbacknodeobjval(handle, &run, 102, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 1.75);
  ASSERT_EQ(ZLVgetcallbacknodelb(handle, &run, 102, lb, 0, 2), 0);
  ASSERT_EQ(ZLVgetcallbacknodeub(handle, &run, 102, ub, 0, 2), 0);
  EXPECT_EQ(lb[1], 1.25);
  EXPECT_EQ(ub[0], 1);
  int feas[3];
  ASSERT_EQ(ZLVgetcallbacknodeintfeas(handle, &run, 102, feas, 0, 2), 0);
  EXPECT_EQ(feas[0], 1);  // binary at 0.5
  EXPECT_EQ(feas[1], 1);  // integer at 1.25
  EXPECT_EQ(feas[2], 0);  // continuous
  // A node LP without a solution answers 1217.
  int status = 0;
  ZLVLPptr fresh = ZLVcreateprob(handle, &status, "fresh");
  double o[] = {1, 1, 1}, l[] = {0, 0, 0}, u[] = {1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, fresh, 3, o, l, u, nullptr, nullptr), 0);
  MipRunContext unsolved = run;
  unsolved.lp = fresh;
  EXPECT_EQ(ZLVgetcallbacknodex(handle, &unsolved, 102, x, 0, 2), 1217);
  EXPECT_EQ(ZLVgetcallbacknodeobjval(handle, &unsolved, 102, &obj), 1217);
  ZLVfreeprob(handle, &fresh);
}

TEST_F(CallbackQueries, NodeNumberingAndSelectors) {
  MipNode *held = mipnode_new(env);
  held->seq = 11;
  held->depth = 3;
  held->kind = 'D';
  held->branch_var = 1;
  held->lpobj = 2.0;
  held->estimate = 0.5;
  held->ninf = 4;
  held->estimate_base = -1;
  worker->held_node = held;
  worker->held_flag = 1;
  run.suminf = 0.25;
  run.ninf = 2;
  int iv = 0;
  int64_t lv = 0;
  double dv = 0;
  char cv = 0;
  void *pv = &iv;
  struct Case {
    int context;
    int64_t index;
    int which;
    int status;
  };
  const Case cases[] = {
      {102, 1, 204, 1003},   // a nonzero index outside the node callback
      {102, 0, 211, 1003},   // the index of a node that exists
      {103, 1, 211, 0},      // the end of the view echoes the index
      {103, 5, 204, 1200},   // beyond the end
      {103, -2, 221, 0},     // a negative index echoes for 211 / 221
      {103, -2, 204, 1200},
      {102, 0, 299, 1003},   // unknown selector
      {102, 0, 143, 1003},   // the origin code outside 115 / 116
      {115, 0, 143, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.context) + " " + std::to_string(c.index) + " " + std::to_string(c.which));
    void *out = c.which == 221 ? static_cast<void *>(&lv) : static_cast<void *>(&iv);
    EXPECT_EQ(ZLVgetcallbacknodeinfo(handle, &run, c.context, c.index, c.which, out), c.status);
  }
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 209, &iv), 0);
  EXPECT_EQ(iv, 11);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 204, &iv), 0);
  EXPECT_EQ(iv, 3);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 207, &iv), 0);
  EXPECT_EQ(iv, 1);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 206, &cv), 0);
  EXPECT_EQ(cv, '0');
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 203, &dv), 0);
  EXPECT_DOUBLE_EQ(dv, 2.5);
  // Infeasibility sum and count: the node's in the node callback, the
  // current point's elsewhere.
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 0, 201, &dv), 0);
  EXPECT_EQ(dv, 0.0);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 201, &dv), 0);
  EXPECT_EQ(dv, 0.25);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 0, 202, &iv), 0);
  EXPECT_EQ(iv, 4);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 202, &iv), 0);
  EXPECT_EQ(iv, 2);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 210, &pv), 0);
  EXPECT_EQ(pv, nullptr);
  // A sequence number beyond 32 bits: clamped with 1810 in the int view.
  held->seq = int64_t(1) << 40;
  EXPECT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 209, &iv), 1810);
  EXPECT_EQ(iv, INT32_MAX);
  ASSERT_EQ(ZLVSgetcallbacknodeinfo(handle, &run, 102, 0, 220, &lv), 0);
  EXPECT_EQ(lv, int64_t(1) << 40);
  // By sequence number.
  state->stats.open_nodes = 1;
  ASSERT_EQ(ZLVSgetcallbackseqinfo(handle, &run, 102, int64_t(1) << 40, 221, &lv), 0);
  EXPECT_EQ(lv, 0);
  EXPECT_EQ(ZLVgetcallbackseqinfo(handle, &run, 102, 99, 221, &lv), 1200);
  // The empty view answers depth and sequence with 0.
  worker->held_node = nullptr;
  worker->held_flag = 0;
  state->stats.open_nodes = 0;
  mipnode_free(env, &held);
  iv = 9;
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 204, &iv), 0);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 205, &dv), 1200);
  ASSERT_EQ(ZLVSgetcallbackseqinfo(handle, &run, 102, 0, 220, &lv), 0);
}

TEST_F(CallbackQueries, IncumbentInsideAnInformationalCallback) {
  double x[3];
  char t[3];
  env->callback_state = 1;
  EXPECT_EQ(ZLVgetcallbackincumbent(handle, &run, 101, x, 0, 2), 1217);  // past the entry check
  EXPECT_EQ(ZLVgetcallbackctype(handle, &run, 101, t, 0, 2), 1804);
  env->callback_state = 0;
  ASSERT_EQ(ZLVgetcallbackctype(handle, &run, 101, t, 0, 2), 0);
  EXPECT_EQ(std::string(t, 3), "BIC");
}

TEST_F(CallbackQueries, ModelSpaceNeedsTheOriginalProblem) {
  double d[3];
  ZLVLPptr p = nullptr;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  run.original = nullptr;
  EXPECT_EQ(ZLVgetcallbackgloballb(handle, &run, 102, d, 0, 2), 1006);
  EXPECT_EQ(ZLVgetcallbacklp(handle, &run, 102, (ZLVCLPptr *)&p), 1006);
  EXPECT_EQ(p, lp);  // the output keeps the solved problem
  run.original = lp;  // the search runs on the original itself: nothing mapped
  ASSERT_EQ(ZLVgetcallbackgloballb(handle, &run, 102, d, 0, 2), 0);
  EXPECT_EQ(d[0], state->glb[0]);
  EXPECT_EQ(d[2], state->glb[2]);
}

TEST_F(CallbackQueries, ConstraintsOfAProposedChild) {
  BranchRecord *props = nullptr;
  int32_t cap = 0;
  ASSERT_EQ(mipbrnch_growbranches(env, &props, &cap, 1), 0);
  ASSERT_EQ(mipcpool_newcutlist(env, 2, 8, kCutDupNone, 0, nullptr, &props[0].cuts), 0);
  int32_t i1[] = {0, 2};
  double v1[] = {1, 1};
  ASSERT_EQ(mipcpool_addcut(env, props[0].cuts, 23, 0, 2, 'L', 3.0, 1e75, i1, v1, nullptr, nullptr, nullptr), 0);
  int32_t i2[] = {1};
  double v2[] = {1};
  ASSERT_EQ(mipcpool_addcut(env, props[0].cuts, 23, 0, 1, 'E', 1.0, 1e75, i2, v2, nullptr, nullptr, nullptr), 0);
  worker->proposed = props;
  worker->proposed_count = 1;
  int rows = 0;
  ZLVNNZ nz = -1, surplus = 5;
  errors.clear();
  EXPECT_EQ(ZLVgetcallbackbranchconstraints(handle, &run, 102, 0, &rows, &nz, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0, &surplus),
            1207);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(surplus, -3);
  EXPECT_EQ(errors, "");  // a size query is not printed
  EXPECT_EQ(ZLVgetcallbackbranchconstraints(handle, &run, 102, 0, &rows, &nz, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0, nullptr),
            1004);
  double rhs[2], val[3];
  char sense[2];
  ZLVNNZ beg[2];
  int ind[3];
  ASSERT_EQ(ZLVgetcallbackbranchconstraints(handle, &run, 113, 0, &rows, &nz, rhs, sense, beg, ind, val, 3,
                                            &surplus),
            0);
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(surplus, 0);
  EXPECT_EQ(beg[0], 0);
  EXPECT_EQ(beg[1], 2);
  EXPECT_EQ(sense[1], 'E');
  EXPECT_EQ(rhs[0], 3.0);
  EXPECT_EQ(ind[2], 1);
  EXPECT_EQ(ZLVgetcallbackbranchconstraints(handle, &run, 102, 1, &rows, &nz, rhs, sense, beg, ind, val, 3,
                                            &surplus),
            1003);
  worker->proposed = nullptr;
  worker->proposed_count = 0;
  mipbrnch_freebranches(env, &props, cap);
}

}  // namespace
