// The start-of-solve callback step: a solution the global-progress
// callback posts before the search becomes the incumbent and is announced
// by its found-incumbent line before the root relaxation.
#include <gtest/gtest.h>

#include <string>

#include "zelvo.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

struct Post {
  int calls = 0;
  int status = 0;
};

// Posts (1, 1, 1) at the callback's first global-progress call.
int post_first(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<Post *>(h);
  if (id != 16 || p->calls++ > 0) return 0;
  const int ind[3] = {0, 1, 2};
  const double x[3] = {1, 1, 1};
  p->status = ZLVcallbackpostheursoln(ctx, 3, ind, x, 21.0, 0);
  return 0;
}

TEST(BeforeLpCallbackStart, PostedSolutionIsAnnouncedBeforeTheRoot) {
  // min 10 a + 10 b + c subject to 3 a + 5 b + 7 c = 15 over integers in
  // [0, 5]: the points are (5, 0, 0) of 50, (0, 3, 0) of 30 and the
  // optimum (1, 1, 1) of 21, none of them the zero, lower or upper point.
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 2), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  std::string text;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &text, collect), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &s, "post");
  ASSERT_NE(lp, nullptr);
  const double obj[3] = {10, 10, 1}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 5}, rhs[1] = {15};
  const char sense[1] = {'E'}, ctype[3] = {'I', 'I', 'I'};
  const ZLVNNZ beg[3] = {0, 1, 2};
  const int cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {3, 5, 7};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, ctype), 0);
  Post post;
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 16, post_first, &post), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(post.status, 0);
  EXPECT_GE(post.calls, 1);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 21.0, 1e-9);
  const size_t found = text.find("Found incumbent of value 21.000000");
  const size_t root = text.find("Root relaxation");
  EXPECT_NE(found, std::string::npos) << text;
  if (found != std::string::npos && root != std::string::npos) {
    EXPECT_LT(found, root) << text;
  }
  ASSERT_EQ(ZLVdelfuncdest(env, results, &text, collect), 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// The step's status ends the run through the stop mapping: on
// 2 a + 3 b = 7 over integers in [0, 5] (min a + b), where no start-of-solve
// point is feasible, a solution limit of one makes the point the callback
// posts at its first call the run's only solution, and the run stops there
// (104) before any node.
int post_pair(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<Post *>(h);
  if (id != 16 || p->calls++ > 0) return 0;
  const int ind[2] = {0, 1};
  const double x[2] = {2, 1};
  p->status = ZLVcallbackpostheursoln(ctx, 2, ind, x, 3.0, 0);
  return 0;
}

TEST(BeforeLpCallbackStart, SolutionLimitStopsTheRunAtThePostedPoint) {
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_INTSOLLIM, 1), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &s, "pair");
  ASSERT_NE(lp, nullptr);
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {5, 5}, rhs[1] = {7};
  const char sense[1] = {'E'}, ctype[2] = {'I', 'I'};
  const ZLVNNZ beg[2] = {0, 1};
  const int cnt[2] = {1, 1}, ind[2] = {0, 0};
  const double val[2] = {2, 3};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, ctype), 0);
  Post post;
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 16, post_pair, &post), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(post.status, 0);
  EXPECT_GE(post.calls, 1);
  EXPECT_EQ(ZLVgetstat(env, lp), 104);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 3.0, 1e-9);
  EXPECT_EQ(ZLVgetnodecnt(env, lp), 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
