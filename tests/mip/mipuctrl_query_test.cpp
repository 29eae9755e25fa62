// Legacy MIP callback queries on a callback data record the test fills:
// context sets, missing records, ranges, node numbering and selectors, the
// node point and the constraints of a proposed child.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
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
#include "zelvo/mipext/zlvbenders.h"

namespace {

// Sets up by hand the records a legacy callback would see, so a test can call the queries without
// running branch and cut. lp carries the search state and the worker, node_lp stands for the
// current node's relaxation, and run ties them together as the callback data pointer. Each test
// passes a context number as the place it claims to be called from, and changes state, worker or
// run directly to create the situation it needs.
class CallbackQueries : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    // min x1 + x2 + x3 over x1 + x2 + x3 <= 100 with x1 binary, x2 integer.
    load(3, "BIC", {0.5, 1.25, 0}, {1, 10, 10});
    // The order matters: the search state is read from lp->mipdata only after mipsoln_setupsearch,
    // and the worker only after mip_newworkerctx.
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    state = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    worker = lp->mipdata->worker;
    // The node LP: the relaxation of the same rows, solved.
    int status = 0;
    // node_lp gets no column types, so it is a plain LP. Minimizing x1 + x2 + x3 drives each
    // column to its lower bound, which gives the point (0.5, 1.25, 0) with objective 1.75 that
    // later tests expect.
    node_lp = ZLVcreateprob(handle, &status, "node");
    ASSERT_EQ(status, 0);
    double obj[] = {1, 1, 1}, lb[] = {0.5, 1.25, 0}, ub[] = {1, 10, 10}, rhs = 100, val[] = {1, 1, 1};
    int beg[] = {0, 1, 2}, cnt[] = {1, 1, 1}, ind[] = {0, 0, 0};
    char sense = 'L';
    ASSERT_EQ(ZLVcopylp(handle, node_lp, 3, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVprimopt(handle, node_lp), 0) << errors;
    mipbb_initrunctx(&run, nullptr, nullptr, state, env, node_lp, lp->mipdata, lp->lpdata->ctype, nullptr, 0, 0);
    // With solved and original both set to lp, the searched problem and the user's problem are the
    // same, so queries in either space need no mapping.
    run.solved = lp;
    run.original = lp;
  }
  // Teardown runs in reverse: the run record ends while the environment and both problems still
  // exist, and the base class then frees lp and closes the environment. node_lp is still null if
  // SetUp stopped before creating it.
  void TearDown() override {
    mipbb_endrunctx(env, &run);
    if (node_lp != nullptr) ZLVfreeprob(handle, &node_lp);
    MipTest::TearDown();
  }
  // state and worker point into lp->mipdata and are not released here; node_lp is the fixture's
  // own and is freed in TearDown.
  MipSearchState *state = nullptr;
  MipWorkerContext *worker = nullptr;
  ZLVLPptr node_lp = nullptr;
  // Tests copy this record to vary a single field. Such copies share its pointers, so only the
  // original goes to mipbb_endrunctx.
  MipRunContext run{};
};

// Which contexts each query serves: the edges of every context set.
TEST_F(CallbackQueries, ContextSets) {
  double d[3];
  int i[3];
  char t[3];
  ZLVLPptr p = nullptr;
  // Wraps one query so that the context is its only free argument; ok lists contexts that must
  // return 0, bad those that must return 1003.
  struct Case {
    const char *name;
    std::function<int(int)> call;
    std::vector<int> ok, bad;
  };
  // All other arguments are valid for the three columns, so a 1003 can come only from the context.
  // The sets differ per query: 103 is refused for the node LP but accepted for the node point, and
  // 112 serves the types and global bounds but not the node bounds.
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
         // No child is proposed in this test, so only refusals are listed; the accepted contexts
         // 102 and 113 are exercised in ConstraintsOfAProposedChild.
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

// Pins the order of the checks. A null record still yields 1003 in context 112, so the context is
// tested first; in 102 the same null record yields 3003.
TEST_F(CallbackQueries, MissingRecordsAnd3003AfterTheContextTest) {
  double d[3];
  EXPECT_EQ(ZLVgetcallbacknodex(handle, nullptr, 112, d, 0, 2), 1003);
  EXPECT_EQ(ZLVgetcallbacknodex(handle, nullptr, 102, d, 0, 2), 3003);
  MipRunContext bare = run;
  bare.lp = nullptr;  // a heuristic without a node LP
  EXPECT_EQ(ZLVgetcallbacknodex(handle, &bare, 104, d, 0, 2), 3003);
  // Global bounds do not depend on the node LP, so the record that fails the node point query
  // still answers this one.
  EXPECT_EQ(ZLVgetcallbackgloballb(handle, &bare, 104, d, 0, 2), 0);
  bare = run;
  bare.state = nullptr;
  // The output pointer is null in both calls. Without a search state the answer is 3003, with a
  // full record it is 1004, so the record is checked before the output.
  EXPECT_EQ(ZLVgetcallbackctype(handle, &bare, 104, nullptr, 0, 2), 3003);
  EXPECT_EQ(ZLVgetcallbackctype(handle, &run, 104, nullptr, 0, 2), 1004);
}

// Checks that range errors are reported under the name without the S, even when the S variant was
// called. Index 3 is one past the last of three columns; the call returns 1200 while the collected
// text also carries 1206.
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
  // Begin 2 with end 1 counts as an empty range, not as an error; the 7 stored beforehand shows
  // that the output is untouched.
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
  // 0.5 + 1.25 + 0 = 1.75, the objective of the solved node LP.
  ASSERT_EQ(ZLVgetcallbacknodeobjval(handle, &run, 102, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 1.75);
  // Reported bounds are rounded for integer columns while the point is not: x2 has node LP bound
  // 1.25 and value 1.25, yet its reported lower bound is 2. A caller can therefore see a point
  // outside the reported bounds.
  ASSERT_EQ(ZLVgetcallbacknodelb(handle, &run, 102, lb, 0, 2), 0);
  ASSERT_EQ(ZLVgetcallbacknodeub(handle, &run, 102, ub, 0, 2), 0);
  EXPECT_EQ(lb[1], 2);  // an integer column's node bound rounded inward
  EXPECT_EQ(ub[0], 1);
  int feas[3];
  // In this output 1 marks a column that violates its integrality and 0 one that is feasible.
  ASSERT_EQ(ZLVgetcallbacknodeintfeas(handle, &run, 102, feas, 0, 2), 0);
  EXPECT_EQ(feas[0], 1);  // binary at 0.5
  EXPECT_EQ(feas[1], 1);  // integer at 1.25
  EXPECT_EQ(feas[2], 0);  // continuous
  // A node LP without a solution answers 1217.
  int status = 0;
  // This problem gets columns but is never optimized, so both the point and the objective query
  // have nothing to return.
  ZLVLPptr fresh = ZLVcreateprob(handle, &status, "fresh");
  double o[] = {1, 1, 1}, l[] = {0, 0, 0}, u[] = {1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, fresh, 3, o, l, u, nullptr, nullptr), 0);
  MipRunContext unsolved = run;
  unsolved.lp = fresh;
  EXPECT_EQ(ZLVgetcallbacknodex(handle, &unsolved, 102, x, 0, 2), 1217);
  EXPECT_EQ(ZLVgetcallbacknodeobjval(handle, &unsolved, 102, &obj), 1217);
  ZLVfreeprob(handle, &fresh);
}

// Reads one node through selectors, by index and by sequence number. Context 103 looks at the list
// of held nodes, here of length one: index 0 is the node and index 1 is the end of the list. The
// other contexts used here accept index 0 only.
TEST_F(CallbackQueries, NodeNumberingAndSelectors) {
  // The node belongs to the test and is only lent to the worker, so it must be detached from the
  // worker before it is freed.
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
  // Starts non-null so that the null user handle returned by selector 210 further down is visible
  // as a write.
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
    // Selector 221 writes a 64-bit value, so it needs the int64_t target; an int would be overrun.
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
  // The answer is the digit character '0', neither a zero byte nor the node's stored kind 'D'.
  EXPECT_EQ(cv, '0');
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 203, &dv), 0);
  // The expected 2.5 equals lpobj 2.0 plus estimate 0.5.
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
  // 2^40 does not fit in an int, whose maximum is 2147483647. The call returns 1810 but still
  // writes that maximum, so a caller must not take the output as exact; selector 220 gives the
  // full value.
  EXPECT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 209, &iv), 1810);
  EXPECT_EQ(iv, INT32_MAX);
  ASSERT_EQ(ZLVSgetcallbacknodeinfo(handle, &run, 102, 0, 220, &lv), 0);
  EXPECT_EQ(lv, int64_t(1) << 40);
  // By sequence number.
  state->stats.open_nodes = 1;
  // Looking up the sequence number 2^40 with selector 221 returns the node's index, 0. Number 99
  // belongs to no held node and gives 1200.
  ASSERT_EQ(ZLVSgetcallbackseqinfo(handle, &run, 102, int64_t(1) << 40, 221, &lv), 0);
  EXPECT_EQ(lv, 0);
  EXPECT_EQ(ZLVgetcallbackseqinfo(handle, &run, 102, 99, 221, &lv), 1200);
  // The empty view answers depth and sequence with 0.
  worker->held_node = nullptr;
  worker->held_flag = 0;
  state->stats.open_nodes = 0;
  mipnode_free(env, &held);
  // The 9 makes the expected 0 a real write. In an empty view depth and sequence number still
  // answer, while selector 205 fails with 1200.
  iv = 9;
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 204, &iv), 0);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 102, 0, 205, &dv), 1200);
  ASSERT_EQ(ZLVSgetcallbackseqinfo(handle, &run, 102, 0, 220, &lv), 0);
}

// Marks the environment as being inside an informational callback. The incumbent query gets past
// that check and fails only because no incumbent exists (1217); the type query is refused outright
// with 1804.
TEST_F(CallbackQueries, IncumbentInsideAnInformationalCallback) {
  double x[3];
  char t[3];
  env_mark_info_callback(env);
  EXPECT_EQ(ZLVgetcallbackincumbent(handle, &run, 101, x, 0, 2), 1217);  // past the entry check
  EXPECT_EQ(ZLVgetcallbackctype(handle, &run, 101, t, 0, 2), 1804);
  // The mark stays until it is cleared by hand; without this the next type query would again
  // return 1804.
  env->callback_state = 0;
  ASSERT_EQ(ZLVgetcallbackctype(handle, &run, 101, t, 0, 2), 0);
  // The query fills three characters and t has no room for a terminator, so the length is given
  // explicitly.
  EXPECT_EQ(std::string(t, 3), "BIC");
}

// With ZLV_PARAM_MIPCBREDLP at 0 the queries answer in the space of run.original, so a null
// original gives 1006 although the solved problem is available.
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
  // Exact comparison works because original and solved problem are the same, so the global bounds
  // pass through unchanged.
  EXPECT_EQ(d[0], state->glb[0]);
  EXPECT_EQ(d[2], state->glb[2]);
  // An original problem without MIP data serves no query in its space.
  MipData *md = lp->mipdata;
  // The MIP data is taken off only for one call. It has to go back before the test ends, since lp
  // owns it and state and worker lie inside it.
  lp->mipdata = nullptr;
  EXPECT_EQ(ZLVgetcallbackgloballb(handle, &run, 102, d, 0, 2), 1006);
  lp->mipdata = md;
}

// The proposed child carries two rows, x1 + x3 <= 3 and x2 = 1, three nonzeros together. The test
// first asks for the size with no space, then fetches the rows into arrays that fit exactly.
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
  // The worker only borrows props; it is detached again before the records are freed at the end.
  worker->proposed = props;
  worker->proposed_count = 1;
  int rows = 0;
  ZLVNNZ nz = -1, surplus = 5;
  errors.clear();
  // Surplus is space minus need: 0 - 3 = -3. The row count is filled in even though the status is
  // 1207, so a caller can size its arrays from this call.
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
  // With space for 3 the surplus is 3 - 3 = 0. The first row takes entries 0 and 1, so the second
  // begins at 2 and ind[2] is its single column, 1.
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
  // Only child 0 is proposed, and an index past it is answered with 1003, not with the 1200 that
  // node indices get.
  EXPECT_EQ(ZLVgetcallbackbranchconstraints(handle, &run, 102, 1, &rows, &nz, rhs, sense, beg, ind, val, 3,
                                            &surplus),
            1003);
  worker->proposed = nullptr;
  worker->proposed_count = 0;
  mipbrnch_freebranches(env, &props, cap);
}

}  // namespace

namespace {

// Adds access to the children a callback creates. The calls tested here change the worker or the
// cut pool, so the checks read those records directly as well as the returned status.
class CallbackActions : public CallbackQueries {
 protected:
  int children() const { return worker->user_child_count; }
  const BranchRecord &child(int k) const { return worker->user_children[k]; }
};

// A third child in the same call is refused with 1006. Records are reused from one call to the
// next, sequence numbers included, so resetting user_child_count is all that starts a new call.
TEST_F(CallbackActions, AtMostTwoChildrenPerCall) {
  int col = 1;
  char lu = 'U';
  double bd = 1;
  // The -5 shows which calls wrote a number: the refused third call must leave it alone.
  ZLVCNT seq[3] = {-5, -5, -5};
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 1, &col, &lu, &bd, 4.0, &col, &seq[0]), 0) << errors;
  // A child without bound changes is legal, and its arrays may then be null.
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 0, nullptr, nullptr, nullptr, 5.0, nullptr, &seq[1]), 0);
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 1, &col, &lu, &bd, 6.0, nullptr, &seq[2]), 1006);
  ASSERT_EQ(children(), 2);
  EXPECT_EQ(child(0).seq, seq[0]);
  EXPECT_EQ(child(1).seq, seq[1]);
  EXPECT_NE(seq[0], seq[1]);
  EXPECT_EQ(seq[2], -5);  // the refused call took no record
  EXPECT_EQ(child(0).kind, 'X');
  EXPECT_EQ(child(0).user_data, &col);
  EXPECT_EQ(child(0).user_estimate, 4.0);
  EXPECT_EQ(mipbdchg_count(child(0).bounds), 1);
  EXPECT_EQ(mipbdchg_count(child(1).bounds), 0);  // no bound changes
  // The next callback call reuses the records and their sequence numbers.
  worker->user_child_count = 0;
  ZLVSCNT again = 0;
  EXPECT_EQ(ZLVSbranchcallbackbranchbds(handle, &run, 113, 1, &col, &lu, &bd, 1.0, nullptr, &again), 0);
  EXPECT_EQ(again, seq[0]);
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 0, nullptr, nullptr, nullptr, 1.0, nullptr, nullptr), 0);
}

// Contexts 102 and 113 accept these same arguments in the test above, so the refusal here is due
// to the context alone, and it must not use up a child record.
TEST_F(CallbackActions, ChildrenOnlyForTheNodeBeingBranched) {
  int col = 1;
  char lu = 'U';
  double bd = 1;
  // Node, heuristic, solve, cut and incumbent callbacks make no children.
  for (const int where : {103, 104, 105, 106, 111, 115, 117}) {
    EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, where, 1, &col, &lu, &bd, 0.0, nullptr, nullptr), 1003)
        << where;
    EXPECT_EQ(children(), 0) << where;
  }
}

TEST_F(CallbackActions, BoundChangesAreRoundedAndChecked) {
  // col, lu and bd are the arguments; status, kind and value are expected, the last two being read
  // only when status is 0.
  struct Case {
    const char *what;
    int col;
    char lu;
    double bd;
    int status;
    char kind;
    double value;
  };
  // Integer bounds are rounded inward: an upper bound of 0.7 becomes 0, a lower bound of 0.2
  // becomes 1, and 2.0000001 becomes 3 with no tolerance. A bound outside a binary's range is not
  // an error; it is stored as kind 'B' with 0.5, a value no binary can take, which makes the child
  // infeasible.
  const Case cases[] = {
      {"binary lower above 1: infeasible fixing", 0, 'L', 1.5, 0, 'B', 0.5},
      {"binary upper below 0: infeasible fixing", 0, 'U', -0.5, 0, 'B', 0.5},
      {"binary lower rounds up", 0, 'L', 0.2, 0, 'L', 1.0},
      {"integer upper rounds down", 1, 'U', 0.7, 0, 'U', 0.0},
      {"integer lower rounds up without tolerance", 1, 'L', 2.0000001, 0, 'L', 3.0},
      {"continuous kept", 2, 'U', 0.7, 0, 'U', 0.7},
      {"column at the column count", 3, 'U', 1, 1200, 0, 0},
      {"negative column", -1, 'U', 1, 1200, 0, 0},
      {"bad letter", 1, 'X', 1, 1622, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset the third successful case would hit the limit of two children, and
    // child(0) would still show the first case.
    worker->user_child_count = 0;
    errors.clear();
    EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 1, &c.col, &c.lu, &c.bd, 0.0, nullptr, nullptr),
              c.status);
    if (c.status != 0) {
      EXPECT_EQ(children(), 0);  // a failing call gives its record back
      continue;
    }
    const BoundChangeList *l = child(0).bounds;
    ASSERT_EQ(mipbdchg_count(l), 1);
    EXPECT_EQ(l->kinds[0], c.kind);
    EXPECT_EQ(l->values[0], c.value);
  }
  worker->user_child_count = 0;
  int neg = -1;
  // The count is checked before the arrays: -1 with null arrays gives 1003, while 1 with null
  // arrays gives 1004.
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, neg, nullptr, nullptr, nullptr, 0.0, nullptr, nullptr),
            1003);
  EXPECT_EQ(ZLVbranchcallbackbranchbds(handle, &run, 102, 1, nullptr, nullptr, nullptr, 0.0, nullptr, nullptr), 1004);
  EXPECT_EQ(children(), 0);
}

TEST_F(CallbackActions, BranchingConstraintsBecomeLocalCuts) {
  double rhs[] = {2.0, 1.0};
  char sense[] = {'g', 'Q'};
  ZLVNNZ beg[] = {0, 2};
  int ind[] = {0, 1, 2};
  double val[] = {1, 1, 1};
  ZLVCNT seq = 0;
  // Only the first row and its two entries are passed, so the 'Q' in the second place is not read.
  // x1 + x2 >= 2 is stored as -x1 - x2 <= a negative right-hand side.
  ASSERT_EQ(ZLVbranchcallbackbranchconstraints(handle, &run, 102, 1, 2, rhs, sense, beg, ind, val, 0.0, nullptr,
                                               &seq),
            0)
      << errors;
  const CutList *cuts = child(0).cuts;
  ASSERT_NE(cuts, nullptr);
  ASSERT_EQ(cuts->count, 1);
  EXPECT_EQ(cuts->rows[0]->sense, 'L');  // 'g' is 'G', stored negated
  EXPECT_LT(cuts->rows[0]->rhs, 0.0);
  EXPECT_EQ(cuts->rows[0]->type, kCutLocal);
  // An illegal sense is printed once by the row layer.
  worker->user_child_count = 0;
  errors.clear();
  // Now both rows go in, and the 'Q' of the second makes the call fail.
  EXPECT_EQ(ZLVbranchcallbackbranchgeneral(handle, &run, 102, 0, nullptr, nullptr, nullptr, 2, 3, rhs, sense, beg,
                                           ind, val, 0.0, nullptr, &seq),
            1215);
  // Equal first and last positions mean the code occurs at most once; the next check rules out
  // that both are npos, so together they prove exactly one message.
  EXPECT_EQ(errors.find("1215"), errors.rfind("1215")) << errors;
  EXPECT_NE(errors.find("1215"), std::string::npos) << errors;
  // A column outside the model.
  worker->user_child_count = 0;
  errors.clear();
  int bad[] = {0, 7};
  EXPECT_EQ(ZLVbranchcallbackbranchconstraints(handle, &run, 102, 1, 2, rhs, sense, beg, bad, val, 0.0, nullptr,
                                               &seq),
            1201);
  EXPECT_NE(errors.find("Column index 7"), std::string::npos) << errors;
}

// Follows user cuts into the pool. The purge argument selects the stored cut type, and which
// values are accepted depends on the context: 115 takes 1 but refuses 2, which 106 allows. Values
// 3 and -1 are refused in 106, where 0 to 2 pass.
TEST_F(CallbackActions, CutsByContextAndPurgeMode) {
  if (state->cutpool1 == nullptr) {
    ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1), 0);
  }
  ASSERT_GE(state->cutpool1->nslots, 1);
  // Accepted global cuts land in this list. Counts are taken relative to its size before the loop,
  // so rows already present do not matter.
  CutList *fresh = state->cutpool1->newcuts[0];
  int ind[] = {0, 2};
  double val[] = {1, 1};
  struct Case {
    int context;
    int purge;
    int status;
  };
  const Case cases[] = {{106, 0, 0},    {114, 1, 0},    {106, 2, 0},    {115, 2, 1003}, {116, 2, 1003},
                        {115, 1, 0},    {106, 3, 1003}, {106, -1, 1003}, {102, 0, 1003}, {112, 0, 1003}};
  const int before = fresh->count;
  int added = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.context) + "/" + std::to_string(c.purge));
    ind[1] = 2;
    // Each accepted cut raises added, giving x1 + x3 <= 1, then x1 + 2 x3 <= 2, then x1 + 3 x3 <=
    // 3. No two are parallel, so duplicate detection cannot drop one and upset the count.
    val[1] = 1 + added;  // distinct rows
    EXPECT_EQ(ZLVcutcallbackadd(handle, &run, c.context, 2, 1.0 + added, 'L', ind, val, c.purge), c.status);
    if (c.status == 0) ++added;
  }
  EXPECT_EQ(fresh->count - before, added);
  // The first three cases are all accepted, with purge 0, 1 and 2, so the rows from before onward
  // show the three types in that order.
  EXPECT_EQ(fresh->rows[before]->type, kCutUser);
  EXPECT_EQ(fresh->rows[before + 1]->type, kCutUserPurge1);
  EXPECT_EQ(fresh->rows[before + 2]->type, kCutUserPurge2);
  EXPECT_EQ(ZLVcutcallbackadd(handle, &run, 106, 2, 1.0, 'L', ind, nullptr, 0), 1004);
  EXPECT_EQ(ZLVcutcallbackadd(handle, &run, 106, -1, 1.0, 'L', ind, val, 0), 1003);
  // Local cuts: a kept global cut at the root, the worker's local list below.
  worker->nodes_processed = 0;
  // With no node processed the worker counts as being at the root, where a local cut holds
  // everywhere and joins the global list.
  ASSERT_EQ(ZLVcutcallbackaddlocal(handle, &run, 106, 2, 9.0, 'G', ind, val), 0);
  EXPECT_EQ(fresh->count - before, added + 1);
  EXPECT_EQ(fresh->rows[fresh->count - 1]->type, kCutUser);
  EXPECT_EQ(worker->user_local_cuts, nullptr);
  // Below the root the cut goes to the worker's own list, which is still null until this first
  // local cut creates it.
  worker->nodes_processed = 3;
  ASSERT_EQ(ZLVcutcallbackaddlocal(handle, &run, 114, 2, 9.0, 'G', ind, val), 0);
  ASSERT_NE(worker->user_local_cuts, nullptr);
  EXPECT_EQ(worker->user_local_cuts->count, 1);
  EXPECT_EQ(worker->user_local_cuts->rows[0]->type, kCutLocal);
  EXPECT_EQ(ZLVcutcallbackaddlocal(handle, &run, 102, 2, 9.0, 'G', ind, val), 1003);
}

// Each setter returns the handle it replaces, so chained calls prove what was stored. The setter
// for the current node and the one by index reach the same node when the index is 0.
TEST_F(CallbackActions, UserHandlesOnNodes) {
  MipNode *held = mipnode_new(env);
  worker->held_node = held;
  worker->held_flag = 1;
  int a = 0, b = 0;
  void *old = &a;
  ASSERT_EQ(ZLVcallbacksetuserhandle(handle, &run, 104, &a, &old), 0);
  EXPECT_EQ(old, nullptr);
  ASSERT_EQ(ZLVcallbacksetuserhandle(handle, &run, 104, &b, &old), 0);
  EXPECT_EQ(old, &a);
  EXPECT_EQ(ZLVcallbacksetuserhandle(handle, &run, 112, &b, &old), 1003);
  old = &a;
  // Refused outside context 103, yet old is cleared; the &a stored just before makes that visible.
  EXPECT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 102, 0, &a, &old), 1003);
  EXPECT_EQ(old, nullptr);
  ASSERT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 103, 0, &a, &old), 0);
  EXPECT_EQ(old, &b);
  // One node is held, so index 1 is out of range (1200), while a negative index is an invalid
  // argument (1003).
  EXPECT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 103, 1, &a, &old), 1200);
  EXPECT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 103, -1, &a, &old), 1003);
  void *h = nullptr;
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 0, 210, &h), 0);
  EXPECT_EQ(h, &a);
  // In the node callback the worker holds the holder's nodes, the current
  // one first: index 1 is the second held node, for queries and handles.
  MipNode *second = mipnode_new(env);
  second->seq = 42;
  // Copies the pointer, not the node, into the first extra slot. held_flag is then raised to 2,
  // which is what makes index 1 valid and moves the out-of-range index to 2.
  std::memcpy(worker->held_extra, &second, sizeof second);
  worker->held_flag = 2;
  int seq = 0;
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 1, 209, &seq), 0);
  EXPECT_EQ(seq, 42);
  ASSERT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 103, 1, &b, &old), 0);
  EXPECT_EQ(old, nullptr);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 1, 210, &h), 0);
  EXPECT_EQ(h, &b);
  ASSERT_EQ(ZLVgetcallbacknodeinfo(handle, &run, 103, 0, 210, &h), 0);
  EXPECT_EQ(h, &a);
  EXPECT_EQ(ZLVcallbacksetnodeuserhandle(handle, &run, 103, 2, &a, &old), 1200);
  // The worker must let go of both nodes before they are freed, since it would otherwise keep
  // pointers to released memory.
  worker->held_node = nullptr;
  worker->held_flag = 0;
  mipnode_free(env, &second);
  mipnode_free(env, &held);
}

// Turns the solver's own proposals into user children. Each copy gets its bound change from the
// proposal and its estimate from the worker's node_estimate, and it counts toward the same child
// records as bound branching.
TEST_F(CallbackActions, TakingOverAProposedChild) {
  BranchRecord *props = nullptr;
  int32_t cap = 0;
  ASSERT_EQ(mipbrnch_growbranches(env, &props, &cap, 2), 0);
  // Both proposals branch on column 1 at 1.25: down gives an upper bound of 1, up a lower bound of
  // 2, as checked below.
  mipbrnch_setbranch(env, &props[0], 'D', 1, -1, 7, 1.25, 0.0, 0.0);
  mipbrnch_setbranch(env, &props[1], 'U', 1, -1, 8, 1.25, 0.0, 0.0);
  worker->proposed = props;
  worker->proposed_count = 2;
  worker->node_estimate = 3.5;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  ZLVCNT seq = 0;
  int uh = 0;
  // Three refusals: a context that cannot branch (1003), an index equal to the number of proposals
  // (1200) and a negative index (1003).
  EXPECT_EQ(ZLVbranchcallbackbranchasZELVO(handle, &run, 106, 0, &uh, &seq), 1003);
  EXPECT_EQ(ZLVbranchcallbackbranchasZELVO(handle, &run, 102, 2, &uh, &seq), 1200);
  EXPECT_EQ(ZLVbranchcallbackbranchasZELVO(handle, &run, 102, -1, &uh, &seq), 1003);
  worker->user_child_count = 0;
  ASSERT_EQ(ZLVbranchcallbackbranchasZELVO(handle, &run, 102, 0, &uh, &seq), 0) << errors;
  ASSERT_EQ(ZLVbranchcallbackbranchasZELVO(handle, &run, 113, 1, &uh, nullptr), 0) << errors;
  ASSERT_EQ(children(), 2);
  const BoundChangeList *d = child(0).bounds, *u = child(1).bounds;
  ASSERT_EQ(mipbdchg_count(d), 1);
  EXPECT_EQ(d->kinds[0], 'U');
  EXPECT_EQ(d->values[0], 1.0);
  ASSERT_EQ(mipbdchg_count(u), 1);
  EXPECT_EQ(u->kinds[0], 'L');
  EXPECT_EQ(u->values[0], 2.0);
  EXPECT_EQ(child(0).user_estimate, 3.5);
  EXPECT_EQ(child(0).user_data, &uh);
  // The parameter is back at its value.
  int v = -1;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_MIPCBREDLP, &v), 0);
  EXPECT_EQ(v, 0);
  worker->proposed = nullptr;
  worker->proposed_count = 0;
  mipbrnch_freebranches(env, &props, cap);
}

}  // namespace

namespace {

using CallbackInfo = CallbackQueries;

// Runs on the CallbackQueries fixture under another suite name. Its counters are written straight
// into state->stats, so each expected value follows from the numbers set here.
TEST_F(CallbackInfo, MipOriginsOfTheCallbackInformation) {
  int iv = 0;
  int64_t lv = 0;
  double dv = 0;
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 112, 103, &iv), 1003);
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 120, 103, &iv), 1003);
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 138, &iv), 1003);
  // A missing record gives 1006 here, unlike the 3003 of the node queries.
  EXPECT_EQ(ZLVgetcallbackinfo(handle, nullptr, 101, 103, &iv), 1006);
  // Best integer objective without an incumbent, by objective sense.
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 101, &dv), 0);
  EXPECT_EQ(dv, 1e75);
  lp->lpdata->objsen = -1;  // a change through the interface would free the search
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 101, &dv), 0);
  EXPECT_EQ(dv, -1e75);
  lp->lpdata->objsen = 1;
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 102, 109, &iv), 0);
  EXPECT_EQ(iv, 0);
  // Node counts beyond 32 bits.
  state->stats.nodes = int64_t(1) << 32;
  // The expected count comes from mipsoln_nodecount rather than from the raw field, so the test
  // follows whatever that function derives from the statistics.
  const int64_t nodes = mipsoln_nodecount(state);
  // 2^32 exceeds the int range, so the int origin returns 1810 with the maximum, and origin 140
  // delivers the full 64-bit count.
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 103, &iv), 1810);
  EXPECT_EQ(iv, INT32_MAX);
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 140, &lv), 0);
  EXPECT_EQ(lv, nodes);
  // Cut counts by type name, from the state without a pool.
  ASSERT_EQ(state->cutpool1, nullptr);
  state->stats.cut_counts[kCutUser] = 2;
  state->stats.cut_counts[kCutUserPurge1] = 3;
  state->stats.cut_counts[kCutUserPurge2] = 4;
  state->stats.cut_counts[kCutCover] = 1;
  state->stats.cut_counts[25] = 5;  // enumerated covers
  // Some codes sum several cut types: 134 adds the three user types, 2 + 3 + 4 = 9, and 108 adds
  // the covers, 1 + 5 = 6.
  const struct {
    int code;
    int value;
  } counts[] = {{134, 9}, {108, 6}, {115, 0}, {124, 1}};
  for (const auto &c : counts) {
    ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 104, c.code, &iv), 0) << c.code;
    EXPECT_EQ(iv, c.value) << c.code;
  }
  // Benders cuts: the search's count and the problem's master record's.
  state->stats.cut_counts[kCutBenders] = 3;
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 104, 137, &iv), 0);
  EXPECT_EQ(iv, 3);
  BendersMaster master{};
  master.cuts_in_master = 4;
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  lp->benders->master = &master;  // not owned: flags stay clear
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 104, 137, &iv), 0);
  EXPECT_EQ(iv, 7);
  // master lives on the stack, so the partition pointing to it has to go before the test body ends
  // and the base class frees lp. The count just read was 3 from the search plus 4 from the master.
  zlvbenders_free_partition(env, &lp->benders);
  // Inside an informational callback only the progress origins answer.
  env_mark_info_callback(env);
  // The same origin 109 answers in context 101 and is refused in 102, so the context matters as
  // well as the origin; 17 is refused even in 101 until the mark is cleared.
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 109, &iv), 0);
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 102, 109, &iv), 1804);
  EXPECT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 17, &iv), 1804);
  env->callback_state = 0;
  void *p = nullptr;
  ASSERT_EQ(ZLVgetcallbackinfo(handle, &run, 101, 17, &p), 0);
  EXPECT_EQ(p, lp);
}

}  // namespace

namespace {

// The order is given as a list of entries but read back per column: entry 0 names column 1 with
// priority 5 and direction 1, entry 1 names column 0 with priority 2 and direction -1.
TEST_F(CallbackQueries, PriorityOrderAndPseudoCosts) {
  int idx[] = {1, 0}, pri[] = {5, 2}, dir[] = {1, -1};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 2, idx, pri, dir), 0) << errors;
  int p[3] = {-1, -1, -1}, d[3] = {-1, -1, -1};
  ASSERT_EQ(ZLVgetcallbackorder(handle, &run, 102, p, d, 0, 2), 0);
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 5);
  EXPECT_EQ(p[2], 0);  // not in the order
  EXPECT_EQ(d[0], -1);
  EXPECT_EQ(d[1], 1);
  ASSERT_EQ(ZLVgetcallbackorder(handle, &run, 102, nullptr, d, 1, 1), 0);  // either output may be null
  EXPECT_EQ(ZLVgetcallbackorder(handle, &run, 102, nullptr, nullptr, 0, 2), 1004);
  double up[3], down[3];
  ASSERT_EQ(ZLVgetcallbackpseudocosts(handle, &run, 102, up, down, 0, 2), 0);
  // Pseudo costs may not have been allocated yet. The query succeeds either way: zeros without the
  // records, non-negative values with them.
  if (state->pseudocosts == nullptr) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(up[j], 0.0);
      EXPECT_EQ(down[j], 0.0);
    }
  } else {
    for (int j = 0; j < 3; ++j) {
      EXPECT_GE(up[j], 0.0);
      EXPECT_GE(down[j], 0.0);
    }
  }
}

}  // namespace

namespace {

// When the node LP is unbounded there is no optimal point, and the node point query returns the
// unbounded direction instead, scaled so that the moving column has magnitude 1e20.
TEST_F(CallbackQueries, UnboundedNodeGivesItsRayScaledTo1e20) {
  int status = 0;
  ZLVLPptr ray_lp = ZLVcreateprob(handle, &status, "ray");
  // Only x1 appears in the row; x2 and x3 are empty columns, hence the counts 1, 0, 0. x3 has cost
  // -1 and an upper bound of 1e20, which acts as infinite, so it can grow without limit.
  double obj[] = {0, 0, -1}, lb[] = {0, 0, 0}, ub[] = {1, 10, 1e20}, rhs = 100, val[] = {1};
  int beg[] = {0, 1, 1}, cnt[] = {1, 0, 0}, ind[] = {0};
  char sense = 'L';
  ASSERT_EQ(ZLVcopylp(handle, ray_lp, 3, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);  // the simplex itself finds the ray
  // An unbounded problem is a regular outcome: the optimizer returns 0, and the result shows only
  // in the solution status, 2.
  ASSERT_EQ(ZLVprimopt(handle, ray_lp), 0);
  ASSERT_EQ(ZLVgetstat(handle, ray_lp), 2) << "the node LP is unbounded";
  // Only the copy points at ray_lp, so run keeps the node_lp that TearDown frees.
  MipRunContext at_ray = run;
  at_ray.lp = ray_lp;
  double x[3] = {7, 7, 7};
  ASSERT_EQ(ZLVgetcallbacknodex(handle, &at_ray, 102, x, 0, 2), 0) << errors;
  EXPECT_EQ(std::fabs(x[2]), 1e20);
  EXPECT_EQ(x[0], 0.0);
  ZLVfreeprob(handle, &ray_lp);
}

}  // namespace
