// Completion of solutions posted by callbacks, by kind: -1 taken as given,
// 0 checked, 1 completed by bound propagation, 2 completed by a sub-MIP;
// entries above the cutoff and infeasible completions are dropped and the
// next entry goes on; found reports the last entry offered.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"
#include "support/support.h"

namespace {

const double kOpen = std::numeric_limits<double>::quiet_NaN();

// min x0 + 2 x1 + 3 x2, x0 + x1 >= 1, x1 + x2 >= 2, x0, x1 binary, x2 in
// [0, 3] integer.
bruteforce::Mip model() {
  bruteforce::Mip m;
  m.obj = {1, 2, 3};
  m.lb = {0, 0, 0};
  m.ub = {1, 1, 3};
  m.ctype = "BBI";
  m.rows.push_back(bruteforce::Row{'G', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back(bruteforce::Row{'G', 2, 0, {1, 2}, {1, 1}});
  return m;
}

struct Entry {
  int kind;
  double claimed;  // the objective the poster gives
  std::vector<double> x;
};

class Partial : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  void fresh() {
    int s = 0;
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &s, "partial");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  }
  // Queues an entry the way the callback layer does: one block, the
  // values behind the record.
  void post(const Entry &e) {
    constexpr size_t kHeader = (sizeof(PostedSolution) + 15) & ~size_t(15);
    auto *block = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, kHeader + sizeof(double) * e.x.size()));
    auto *p = reinterpret_cast<PostedSolution *>(block);
    p->prev = p->next = nullptr;
    p->values = reinterpret_cast<double *>(block + kHeader);
    for (size_t j = 0; j < e.x.size(); ++j) p->values[j] = e.x[j];
    p->objective = e.claimed;
    p->strategy = e.kind;
    p->problem = lp;
    ASSERT_EQ(mipincum_list_push(env, store(), reinterpret_cast<MipPendingSolution *>(p), 1), 0);
  }
  MipIncumbentStore *store() { return lp->mipdata->search->incumbent; }
  std::vector<double> incumbent() {
    if (!mipincum_has_solution(store())) return {};
    std::vector<double> x(3);
    mipincum_read_x(env, store(), x.data());
    return x;
  }

  bruteforce::Mip m = model();
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

TEST_F(Partial, Kinds) {
  const struct Case {
    const char *what;
    std::vector<Entry> entries;
    int found;
    std::vector<double> incumbent;  // empty: none
  } cases[] = {
      {"empty list", {}, 0, {}},
      {"checked, feasible", {{0, 12, {1, 1, 3}}}, 1, {1, 1, 3}},
      {"checked, infeasible", {{0, 1, {1, 0, 0}}}, 0, {}},
      {"as given, unchecked", {{-1, 1, {1, 0, 0}}}, 1, {1, 0, 0}},
      {"propagated", {{1, 7, {kOpen, 0, kOpen}}}, 1, {1, 0, 2}},
      {"propagation infeasible, next entry", {{1, 0, {0, 0, kOpen}}, {0, 12, {1, 1, 3}}}, 1, {1, 1, 3}},
      {"sub-MIP", {{2, 5, {0, kOpen, kOpen}}}, 1, {0, 1, 1}},
      {"sub-MIP under infeasible fixings", {{2, 0, {0, 0, kOpen}}}, 0, {}},
      // The claimed objective gates before any work: the second entry,
      // unchecked, would otherwise replace the first.
      {"above the cutoff", {{0, 5, {0, 1, 1}}, {-1, 9, {1, 1, 3}}}, 1, {0, 1, 1}},
      // The second reaches the store and is refused: found is 0.
      {"last offered refused", {{0, 5, {0, 1, 1}}, {0, 0, {1, 1, 3}}}, 0, {0, 1, 1}},
  };
  for (const Case &c : cases) {
    fresh();
    for (const Entry &e : c.entries) post(e);
    int found = -1;
    double obj = 0;
    const int st = heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0);
    EXPECT_EQ(st, 0) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(obj, 1e75) << c.what;
    EXPECT_EQ(incumbent(), c.incumbent) << c.what;
    EXPECT_NE(mipincum_list_is_empty(store()), 0) << c.what;
  }
}

// Concurrent root workers leave the posted solutions where they are: the
// search that owns them takes them later.
TEST_F(Partial, ConcurrentRootWorkerLeavesTheListAlone) {
  fresh();
  post({0, 12, {1, 1, 3}});
  env->cb_context.flags |= ZLVCB_FLAG_CONCURRENT_ROOT;
  int found = -1;
  double obj = 0;
  EXPECT_EQ(heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(obj, 1e75);
  EXPECT_EQ(incumbent(), std::vector<double>{});
  EXPECT_EQ(mipincum_list_is_empty(store()), 0);
  env->cb_context.flags &= ~ZLVCB_FLAG_CONCURRENT_ROOT;
  EXPECT_EQ(heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(incumbent(), (std::vector<double>{1, 1, 3}));
}

// A checked entry meets the search's lazy rows (x0 + x1 <= 1 here) before
// the store; one taken as given does not.
TEST_F(Partial, CheckedEntriesMeetTheSearchLazyRows) {
  const struct Case {
    const char *what;
    Entry entry;
    int found;
    std::vector<double> incumbent;
  } cases[] = {
      {"checked, breaks the lazy row", {0, 12, {1, 1, 3}}, 0, {}},
      {"propagated, breaks the lazy row", {1, 12, {1, 1, kOpen}}, 0, {}},
      {"checked, keeps it", {0, 5, {0, 1, 1}}, 1, {0, 1, 1}},
      {"as given", {-1, 12, {1, 1, 3}}, 1, {1, 1, 3}},
  };
  for (const Case &c : cases) {
    fresh();
    int st = 0;
    CutList *lazy = miplazy_rejection_list(env, lp->mipdata->search, &st);
    ASSERT_EQ(st, 0);
    int32_t ind[] = {0, 1};
    double val[] = {1, 1};
    int dup = 0, rejected = 0;
    ASSERT_EQ(mipcpool_addcut(env, lazy, 15, 0, 2, 'L', 1, 1e75, ind, val, &dup, nullptr, &rejected), 0);
    ASSERT_EQ(rejected, 0);
    post(c.entry);
    int found = -1;
    double obj = 0;
    EXPECT_EQ(heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0), 0) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(incumbent(), c.incumbent) << c.what;
    EXPECT_NE(mipincum_list_is_empty(store()), 0) << c.what;
  }
}

// A vector of a problem the search does not descend from cannot be carried
// into the search's columns: it is dropped, not offered as a zero vector
// (which here would break both rows).
TEST_F(Partial, VectorOfAnUnrelatedProblemIsDropped) {
  fresh();
  int s = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &s, "other");
  ASSERT_EQ(bruteforce::load(handle, other, m), 0);
  post({0, 12, {1, 1, 3}});
  ASSERT_EQ(mipincum_list_is_empty(store()), 0);
  // The entry just queued is the list's only one: give it the other problem.
  MipPendingSolution *e = mipincum_list_pop(store());
  ASSERT_NE(e, nullptr);
  reinterpret_cast<PostedSolution *>(e)->problem = other;
  ASSERT_EQ(mipincum_list_push(env, store(), e, 1), 0);
  int found = -1;
  double obj = 0;
  EXPECT_EQ(heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(incumbent(), std::vector<double>{});
  EXPECT_NE(mipincum_list_is_empty(store()), 0);
  ZLVfreeprob(handle, &other);
}

// A problem with a usable Benders partition hands its posted points to the
// decomposition, whose store is the problem's own: a checked feasible one
// becomes the incumbent, an infeasible one is dropped.
TEST_F(Partial, BendersProblemTakesPostedPointsThroughTheDecomposition) {
  const struct Case {
    const char *what;
    Entry entry;
    int found;
    std::vector<double> incumbent;
  } cases[] = {
      {"feasible", {0, 12, {1, 1, 3}}, 1, {1, 1, 3}},
      {"propagated", {1, 7, {kOpen, 0, kOpen}}, 1, {1, 0, 2}},
      {"infeasible", {0, 1, {1, 0, 0}}, 0, {}},
  };
  for (const Case &c : cases) {
    fresh();
    ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
    ASSERT_EQ(zlvbenders_get_partition(lp), 1);
    post(c.entry);
    int found = -1;
    double obj = 0;
    EXPECT_EQ(heurmgr_complete_partial(env, lp->mipdata->search, lp, nullptr, nullptr, &found, &obj, 0, 0), 0) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(incumbent(), c.incumbent) << c.what;
    EXPECT_NE(mipincum_list_is_empty(store()), 0) << c.what;
  }
}

// The candidate callback is shown the search problem: a vector posted over
// the user problem's columns reaches it carried into the presolved
// problem's columns.
struct Seen {
  int calls = 0, n = 0, status = 0;
  std::vector<double> x;
};

int see_candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<Seen *>(h);
  if (id != 32) return 0;
  ++s->calls;
  s->x.assign(size_t(s->n), -1.0);
  s->status = ZLVcallbackgetcandidatepoint(ctx, s->x.data(), 0, s->n - 1, nullptr);
  return 0;
}

TEST_F(Partial, CandidateCallbackSeesThePointOfTheSearchProblem) {
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "p0201");
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  const int m = ZLVgetnumcols(handle, lp);
  // A solution of the model as read, from a copy.
  std::vector<double> x(static_cast<size_t>(m));
  {
    ZLVLPptr copy = ZLVcloneprob(handle, lp, &s);
    ASSERT_EQ(ZLVmipopt(handle, copy), 0);
    ASSERT_EQ(ZLVgetx(handle, copy, x.data(), 0, m - 1), 0);
    ZLVfreeprob(handle, &copy);
  }
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  auto *r = const_cast<ZLVLP *>(red);
  const int n = r->lpdata->cols;
  ASSERT_LT(n, m);
  ASSERT_EQ(mip_resetmipdata(env, r), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, r, 0, 1, nullptr), 0);
  Seen seen;
  seen.n = n;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, r, 32, see_candidate, &seen), 0);
  constexpr size_t kHeader = (sizeof(PostedSolution) + 15) & ~size_t(15);
  auto *block = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, kHeader + sizeof(double) * x.size()));
  auto *p = reinterpret_cast<PostedSolution *>(block);
  p->prev = p->next = nullptr;
  p->values = reinterpret_cast<double *>(block + kHeader);
  for (size_t j = 0; j < x.size(); ++j) p->values[j] = x[j];
  p->objective = -1e70;
  p->strategy = 0;
  p->problem = lp;
  MipIncumbentStore *st = r->mipdata->search->incumbent;
  ASSERT_EQ(mipincum_list_push(env, st, reinterpret_cast<MipPendingSolution *>(p), 1), 0);
  int found = -1;
  double obj = 0;
  EXPECT_EQ(heurmgr_complete_partial(env, r->mipdata->search, r, nullptr, nullptr, &found, &obj, 0, 0), 0);
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.status, 0);
  std::vector<double> crushed(static_cast<size_t>(n));
  ASSERT_EQ(ZLVcrushx(handle, lp, x.data(), crushed.data()), 0);
  EXPECT_EQ(seen.x, crushed);
  EXPECT_EQ(found, 1);
}

}  // namespace
