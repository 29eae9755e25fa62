// Rounding into row slack on a small search: the node LP point it starts
// from.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class RoundWithSlack : public MipTest {
 protected:
  // Copies the model into lp, sets up the search on it and makes the node
  // LP, left unsolved.
  void build(int n, int m, const std::vector<double> &obj, const std::vector<double> &rhs, const std::string &sense,
             const std::vector<int> &beg, const std::vector<int> &cnt, const std::vector<int> &ind,
             const std::vector<double> &val, const std::vector<double> &lb, const std::vector<double> &ub,
             const std::string &ctype) {
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0) << errors;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    w = md->worker;
    Allocator *a = env->allocator;
    state->glb = static_cast<double *>(zlvsys_calloc(a, size_t(n), sizeof(double)));
    state->gub = static_cast<double *>(zlvsys_calloc(a, size_t(n), sizeof(double)));
    for (int j = 0; j < n; ++j) {
      state->glb[j] = lb[size_t(j)];
      state->gub[j] = ub[size_t(j)];
    }
    int st = 0;
    node = load_cloneprob(env, lp, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, node, ZLV_PROB_LP), 0) << errors;
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node = nullptr;
};

// min -(10 x0 + 13 x1 + 7 x2 + 8 x3) - y/2 over binaries x and y in [0, 10]
// with 4 x0 + 6 x1 + 3 x2 + 5 x3 + y <= 10. A node LP whose solve stops at
// the iteration limit still has a basis and a point: the rounding starts
// from that point, read from the LP, and the fix-and-solve settles y.
TEST_F(RoundWithSlack, StartsFromAnyNodeLpWithABasis) {
  ASSERT_NO_FATAL_FAILURE(build(5, 1, {-10, -13, -7, -8, -0.5}, {10}, "L", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1},
                                {0, 0, 0, 0, 0}, {4, 6, 3, 5, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 10}, "BBBBC"));
  w->node_alg = 1;
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, 3), 0);
  int found = -1;
  double obj = 0;
  EXPECT_EQ(mipheur3_round_with_slack(env, state, lp, node, md, nullptr, nullptr, &found, &obj, 0), 0) << errors;
  EXPECT_EQ(found, 1);
  EXPECT_NE(mipincum_has_solution(state->incumbent), 0);
  // Never better than the optimum (-23), and a point of the model.
  EXPECT_GE(obj, -23.0 - 1e-9);
  EXPECT_LE(obj, 0.0);
  EXPECT_EQ(w->heur_depth, 0);
}

// min x0 + y + 5 z + w1 + w2 + w3, x0 integer in [0, 3], y binary, z
// integer in [0, 2], w in [0, 10]:
//   R0: 2 x0 + z >= 1.2,  R1: x0 - 0.6 y <= 0.3,  Rk: wk >= 0.5.
// The dual simplex stopped after four pivots (x0 = 0.6 and the three w)
// leaves R1 violated by 0.3. Its room is y's 0.6 less that violation, too
// little to round x0 up by 0.4; x0 goes down and z up to 2, which is the
// optimum, at objective 11.5. Counting R1 as holding no violation rounds x0
// up to a point no y repairs, and nothing is found.
TEST_F(RoundWithSlack, ViolatedRowKeepsItsNegativeSlack) {
  ASSERT_NO_FATAL_FAILURE(build(6, 5, {1, 1, 5, 1, 1, 1}, {1.2, 0.3, 0.5, 0.5, 0.5}, "GLGGG", {0, 2, 3, 4, 5, 6},
                                {2, 1, 1, 1, 1, 1}, {0, 1, 1, 0, 2, 3, 4}, {2, 1, -0.6, 1, 1, 1, 1},
                                {0, 0, 0, 0, 0, 0}, {3, 1, 2, 10, 10, 10}, "IBICCC"));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, 4), 0);
  w->node_alg = 2;
  int found = -1;
  double obj = 0;
  EXPECT_EQ(mipheur3_round_with_slack(env, state, lp, node, md, nullptr, nullptr, &found, &obj, 0), 0) << errors;
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(obj, 11.5, 1e-9);
  EXPECT_EQ(w->heur_depth, 0);
}

}  // namespace
