// Search-state and node-LP set-up shared by the heuristic tests that call
// a heuristic on a small loaded MIP, and a recorder of accepted solutions.
// The helpers use fatal assertions: call them under
// ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace heurfix {

// A small MIP given by rows.
struct Model {
  int n = 0;
  std::vector<double> obj, lb, ub;
  std::string ctype;
  struct Row {
    char sense;
    double rhs;
    std::vector<int> cols;
    std::vector<double> vals;
  };
  std::vector<Row> rows;
};

// Loads m into lp through the exports (minimisation, columns in order).
inline void load_model(ZLVENVptr handle, ZLVLPptr lp, const Model &m) {
  std::vector<int> beg, cnt, ind;
  std::vector<double> val, rhs;
  std::string sense;
  std::vector<std::vector<int>> ci(size_t(m.n));
  std::vector<std::vector<double>> cv(size_t(m.n));
  for (size_t i = 0; i < m.rows.size(); ++i) {
    for (size_t k = 0; k < m.rows[i].cols.size(); ++k) {
      ci[size_t(m.rows[i].cols[k])].push_back(int(i));
      cv[size_t(m.rows[i].cols[k])].push_back(m.rows[i].vals[k]);
    }
    rhs.push_back(m.rows[i].rhs);
    sense.push_back(m.rows[i].sense);
  }
  for (int j = 0; j < m.n; ++j) {
    beg.push_back(int(ind.size()));
    cnt.push_back(int(ci[size_t(j)].size()));
    ind.insert(ind.end(), ci[size_t(j)].begin(), ci[size_t(j)].end());
    val.insert(val.end(), cv[size_t(j)].begin(), cv[size_t(j)].end());
  }
  ASSERT_EQ(ZLVcopylp(handle, lp, m.n, int(m.rows.size()), 1, m.obj.data(), rhs.data(), sense.data(), beg.data(),
                      cnt.data(), ind.data(), val.data(), m.lb.data(), m.ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, m.ctype.c_str()), 0);
}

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

// Acceptance callback filling the Seen at h. Heuristics on worker threads
// accept solutions concurrently (each into its own state), so the shared
// record is filled under a lock.
inline void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *lp, int source) {
  static std::mutex guard;
  auto *s = static_cast<Seen *>(h);
  std::vector<double> x(size_t(lp->lpdata->cols));
  mipincum_read_x(env, state->incumbent, x.data());
  const std::lock_guard<std::mutex> lock(guard);
  s->sources.push_back(source);
  s->points.push_back(std::move(x));
}

// A fixture holding an environment and, once create_problem ran, a
// problem.
class EnvTest : public ::testing::Test {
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
  // Frees the problem; fixtures holding more state free theirs first and
  // then call this.
  virtual void drop_problem() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // Replaces the problem by an empty one under the given name.
  void create_problem(const char *name) {
    drop_problem();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, name);
    ASSERT_NE(lp, nullptr);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

// An EnvTest that, once load_problem ran, also holds the problem's search
// state, its solved node LP and a node record.
class NodeLpTest : public EnvTest {
 protected:
  void drop_problem() override {
    if (record != nullptr) mipnode_free(env, &record);
    if (node != nullptr) ZLVfreeprob(handle, &node);
    EnvTest::drop_problem();
  }
  // Sets the search up on the loaded problem.
  void start_search() { ASSERT_NO_FATAL_FAILURE(setup_search(env, lp, &md, &state)); }
  // Solves the node LP of the prepared search and makes a node record.
  void finish_node() {
    ASSERT_NO_FATAL_FAILURE(solve_node_lp(handle, env, lp, &node));
    record = mipnode_new(env);
    ASSERT_NE(record, nullptr);
  }
  // Replaces the problem by mip under the given name, with its search, its
  // solved node LP and a node record.
  void load_problem(const bruteforce::Mip &mip, const char *name) {
    ASSERT_NO_FATAL_FAILURE(create_problem(name));
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    ASSERT_NO_FATAL_FAILURE(start_search());
    ASSERT_NO_FATAL_FAILURE(finish_node());
  }

  ZLVLP *node = nullptr;
  MipNode *record = nullptr;
  MipData *md = nullptr;
  MipSearchState *state = nullptr;
};

// An EnvTest or NodeLpTest whose environment is opened by the first
// open_lazily after SetUp or after a TearDown the test itself calls, so
// that one test can run each of its cases in a fresh environment.
template <class Base>
class OpenedLazily : public Base {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (this->handle != nullptr) Base::TearDown();
  }
  void open_lazily() {
    if (this->handle == nullptr) {
      ASSERT_NO_FATAL_FAILURE(Base::SetUp());
    }
  }
};
using LazyNodeLpTest = OpenedLazily<NodeLpTest>;

// Base with the heuristic manager's acceptance hook recording into seen
// for the length of each test.
template <class Base>
class WithAcceptHook : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    hooks = HeurTestHooks{&seen, on_accepted, nullptr, nullptr};
    heurmgr_set_test_hooks(&hooks);
  }
  void TearDown() override {
    heurmgr_set_test_hooks(nullptr);
    Base::TearDown();
  }

  Seen seen;
  HeurTestHooks hooks{};
};

}  // namespace heurfix
