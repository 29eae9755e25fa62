// Search-state and node-LP set-up shared by the heuristic tests that call
// a heuristic on a small loaded MIP, and a recorder of accepted solutions.
// The helpers use fatal assertions: call them under
// ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace heurfix {

// Sets the loaded problem lp up for a search with one worker context;
// md and state are pointed at its MIP data and search state.
inline void setup_search(ZLVENV *env, ZLVLP *lp, MipData **md, MipSearchState **state) {
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  *md = lp->mipdata;
  *state = (*md)->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, *state), 0);
}

// The node LP: a clone of lp made continuous and solved.
inline void solve_node_lp(ZLVENVptr handle, ZLVENV *env, ZLVLP *lp, ZLVLP **node) {
  int s = 0;
  *node = load_cloneprob(env, lp, &s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, *node, ZLV_PROB_LP), 0);
  ASSERT_EQ(ZLVlpopt(handle, *node), 0);
}

// Sources and points of the solutions the search accepted, in order.
struct Seen {
  std::vector<int> sources;
  std::vector<std::vector<double>> points;
};

// Acceptance callback filling the Seen at h.
inline void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *lp, int source) {
  auto *s = static_cast<Seen *>(h);
  s->sources.push_back(source);
  std::vector<double> x(size_t(lp->lpdata->cols));
  mipincum_read_x(env, state->incumbent, x.data());
  s->points.push_back(x);
}

// A fixture holding an environment and, once load_problem ran, a loaded
// problem with its search state, its solved node LP and a node record.
class NodeLpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    drop_problem();
    ZLVcloseZELVO(&handle);
  }
  void drop_problem() {
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // Replaces the problem by mip under the given name.
  void load_problem(const bruteforce::Mip &mip, const char *name) {
    drop_problem();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, name);
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_NO_FATAL_FAILURE(setup_search(env, lp, &md, &state));
    ASSERT_NO_FATAL_FAILURE(solve_node_lp(handle, env, lp, &node));
    record = mipnode_new(env);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr, *node = nullptr;
  MipNode *record = nullptr;
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
};

}  // namespace heurfix
