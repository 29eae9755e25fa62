// The LP-integrality fixing heuristic on a small search: the share of
// integral columns it needs, the point it offers through the node LP, and
// the node LP it leaves with and without a node record; the same node LP
// rule for the feasibility sub-MIP's hand-over through the node LP.
#include <new>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/newfault.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class LpIntFix : public MipTest {
 protected:
  // min -(x_0 + ... + x_{nb-1}) + y over binaries x and y in [0, 10], with
  // sum x - y <= nb and, for each of the first `halves` binaries, 2 x_j <= 1:
  // the node LP has every other binary at 1 and those at one half.
  void build(int nb, int halves) {
    const int n = nb + 1;
    std::vector<double> obj(size_t(n), -1.0), lb(size_t(n), 0.0), ub(size_t(n), 1.0), val, rhs;
    std::vector<int> beg, cnt, ind;
    std::string sense = "L", ctype(size_t(nb), 'B');
    obj[size_t(nb)] = 1.0;
    ub[size_t(nb)] = 10.0;
    ctype += 'C';
    rhs.push_back(nb);
    for (int i = 0; i < halves; ++i) {
      sense += 'L';
      rhs.push_back(1.0);
    }
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      ind.push_back(0);
      val.push_back(j < nb ? 1.0 : -1.0);
      if (j < halves) {
        ind.push_back(1 + j);
        val.push_back(2.0);
      }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, int(rhs.size()), 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, ctype.c_str()), 0) << errors;
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    md = lp->mipdata;
    state = md->search;
    w = md->worker;
    state->nbin = nb;
    state->nint = 0;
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
    int64_t i = 0, t = 0;
    double z = 0;
    NodeLpOutcome out{0, -1};
    ASSERT_EQ(mipslvlp_solvenodelp(env, state, node, md, nullptr, lp->lpdata->ctype, 0, &out, &i, &t, &z, w->x), 0);
    w->node_obj = z;
  }
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    MipTest::TearDown();
  }
  std::vector<double> bounds(bool upper) {
    const int n = node->lpdata->cols;
    std::vector<double> b(static_cast<size_t>(n));
    EXPECT_EQ((upper ? ZLVgetub : ZLVgetlb)(handle, node, b.data(), 0, n - 1), 0);
    return b;
  }
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
  MipWorkerContext *w = nullptr;
  ZLVLP *node = nullptr;
};

// Ten integral binaries are needed among twelve (0.9 of them), and at least
// ten integer columns in all. What is left unfixed is settled by the
// copy; the node LP then re-optimises the point and offers it.
TEST_F(LpIntFix, ShareOfIntegralColumns) {
  struct Case {
    const char *name;
    int nb, halves;
    int found;
    double objective;
  };
  const Case cases[] = {
      {"all integral", 12, 0, 1, -12.0},
      {"one fractional: 11 of 12 fixed", 12, 1, 1, -11.0},
      {"two fractional: 10 < 10.8", 12, 2, 0, 1e75},
      {"nine integer columns", 9, 0, 0, 1e75},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(build(c.nb, c.halves));
    int found = -1;
    double obj = 0;
    EXPECT_EQ(mipheur7_lpintfix(env, lp, md, state, w, node, nullptr, nullptr, 0, &found, &obj), 0) << errors;
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(obj, c.objective);
    EXPECT_EQ(mipincum_has_solution(state->incumbent) != 0, c.found == 1);
    EXPECT_EQ(w->heur_depth, 0);
  }
}

// The LP-integrality fixing and the feasibility sub-MIP (whole problem,
// handed over by fixing the point in the node LP): without a node record
// the node LP keeps the offered point's fixings; with one it is restored
// to the search's bounds.
TEST_F(LpIntFix, NodeLpAfterTheOffer) {
  for (bool submip : {false, true}) {
    for (bool with_node : {false, true}) {
      SCOPED_TRACE(std::string(submip ? "feasibility sub-MIP" : "LP-integrality fixing") +
                   (with_node ? ", node record" : ", no node"));
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(build(12, 0));
      MipNode *root = nullptr;
      if (with_node) {
        root = mipnode_new(env);
        ASSERT_NE(root, nullptr);
        root->seq = 0;
      }
      if (submip) {
        EXPECT_EQ(mipheur7_feassubmip_task(env, lp, md, state, w, node, nullptr, root, -1, 0, 0), 0) << errors;
      } else {
        int found = -1;
        double obj = 0;
        EXPECT_EQ(mipheur7_lpintfix(env, lp, md, state, w, node, nullptr, root, 0, &found, &obj), 0) << errors;
        EXPECT_EQ(found, 1);
      }
      if (root != nullptr) mipnode_free(env, &root);
      EXPECT_EQ(w->heur_depth, 0);
      ASSERT_NE(mipincum_has_solution(state->incumbent), 0);
      const std::vector<double> lb = bounds(false), ub = bounds(true);
      for (int j = 0; j < 12; ++j) {
        if (with_node) {
          EXPECT_EQ(lb[size_t(j)], 0.0) << "column " << j;
          EXPECT_EQ(ub[size_t(j)], 1.0) << "column " << j;
        } else {
          EXPECT_EQ(lb[size_t(j)], ub[size_t(j)]) << "column " << j;
          if (!submip) {
            EXPECT_EQ(lb[size_t(j)], 1.0) << "column " << j;
          }
        }
      }
    }
  }
}

// Any of the heuristic's own allocations failing is out of memory or a
// quiet end: no exception leaves the call, the nesting count is back and
// nothing is offered. The first one (the LP values) answers 1001.
TEST_F(LpIntFix, FailedAllocationsAreOutOfMemory) {
  for (long k = 0;; ++k) {
    SCOPED_TRACE(k);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(build(12, 0));
    int found = -1, st = 0;
    double obj = 0;
    bool escaped = false;
    newfault::arm(k);
    try {
      st = mipheur7_lpintfix(env, lp, md, state, w, node, nullptr, nullptr, 0, &found, &obj);
    } catch (const std::bad_alloc &) {
      escaped = true;
    }
    newfault::disarm();
    ASSERT_FALSE(escaped);
    EXPECT_EQ(w->heur_depth, 0);
    if (!newfault::fired()) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(found, 1);
      break;
    }
    EXPECT_TRUE(st == 0 || st == 1001) << st;
    if (k == 0) {
      EXPECT_EQ(st, 1001);
      EXPECT_EQ(found, 0);
      EXPECT_EQ(obj, 1e75);
      EXPECT_FALSE(mipincum_has_solution(state->incumbent));
    }
  }
}

}  // namespace
