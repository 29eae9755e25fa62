// The MIP optimiser around presolve: restrictions for constraints presolve
// cannot see, and the caller's settings after the solve.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "miptest.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"

namespace {

int accept_all(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
  ++*static_cast<int *>(h);
  return 0;
}

class MipPresolveTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    message_addfuncdest(env, env_log_channel(env), &log, capture);
  }
  void TearDown() override {
    message_delfuncdest(env, env_log_channel(env), &log, capture);
    MipTest::TearDown();
  }
  std::string log;
};

// A candidate callback lowers the dual reductions and the form-crushing
// reformulations for the solve only; a callback of another context changes
// nothing and prints nothing.
TEST_F(MipPresolveTest, LazyRestrictionsLastOneSolve) {
  struct Case {
    ZLVLONG context;
    bool restricted;
  } cases[] = {{32, true}, {2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.context);
    load(3, "III", {0, 0, 0}, {4, 4, 4}, {-1, -2, -3});
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 3), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREREFORM, 3), 0);
    int calls = 0;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, c.context, accept_all, &calls), 0);
    log.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    int reduce = -1, reform = -1;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_REDUCE, &reduce), 0);
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_PREREFORM, &reform), 0);
    EXPECT_EQ(reduce, 3);
    EXPECT_EQ(reform, 3);
    const bool said = log.find("Lazy constraint(s) or lazy constraint/branch callback is present.\n") !=
                      std::string::npos;
    EXPECT_EQ(said, c.restricted) << log;
    EXPECT_EQ(log.find("    Disabling dual reductions (ZLV_PARAM_REDUCE) in presolve.\n") != std::string::npos,
              c.restricted);
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
  }
}

// With presolve on, the solve prints the presolve log, searches the
// presolved problem and leaves every parameter as it was.
TEST_F(MipPresolveTest, PresolveLogAndParametersAfterTheSolve) {
  // x1 + x2 + x3 <= 100 is redundant for bounds [0, 4]; x3 is fixed.
  load(3, "III", {0, 0, 2}, {4, 4, 2}, {-1, -2, 1});
  const int ind[2] = {0, 1};
  const double val[2] = {3, 2}, rhs = 11;
  const ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, "L", &beg, ind, val, nullptr, nullptr), 0);
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<std::string> before;
  auto snapshot = [&](std::vector<std::string> &out) {
    out.clear();
    for (int i = 0; i < n; ++i) {
      char buf[64] = {0};
      double d = 0;
      int v = 0;
      ZLVLONG l = 0;
      if (ZLVgetintparam(handle, t[i].id, &v) == 0) std::snprintf(buf, sizeof buf, "%d", v);
      else if (ZLVgetlongparam(handle, t[i].id, &l) == 0) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(l));
      else if (ZLVgetdblparam(handle, t[i].id, &d) == 0) std::snprintf(buf, sizeof buf, "%.17g", d);
      out.push_back(buf);
    }
  };
  snapshot(before);
  results.clear();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -9 + 2, 1e-9);  // x = (1, 4, 2)
  EXPECT_NE(results.find("Presolve time = "), std::string::npos) << results;
  EXPECT_NE(results.find("Tried aggregator "), std::string::npos) << results;
  std::vector<std::string> after;
  snapshot(after);
  for (int i = 0; i < n; ++i) EXPECT_EQ(before[size_t(i)], after[size_t(i)]) << "parameter " << t[i].id;
}

// A problem the caller presolved keeps its state through ZLVmipopt, and a
// MIP start's solution stands when the presolved search stops without one.
TEST_F(MipPresolveTest, CallersPresolveAndStartsAroundTheSolve) {
  load(3, "III", {0, 0, 2}, {4, 4, 2}, {-1, -2, 1});
  const int ind[2] = {0, 1};
  const double val[2] = {3, 2}, rhs = 11;
  const ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, "L", &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -7, 1e-9);
  ZLVCLPptr after = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, lp, &after), 0);
  EXPECT_EQ(after, red);
  ASSERT_EQ(ZLVfreepresolve(handle, lp), 0);
  // A feasible start and no nodes: the run stops with that solution.
  const int sidx[3] = {0, 1, 2};
  const double sval[3] = {1, 0, 2};
  const ZLVNNZ sbeg = 0;
  const int effort = 1;
  ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, 3, &sbeg, sidx, sval, &effort, nullptr), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(ZLVchgobj(handle, lp, 1, sidx, val), 0);  // a change: the search starts afresh
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  const int stat = ZLVgetstat(handle, lp);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0) << stat;
  EXPECT_TRUE(stat == 101 || stat == 102 || stat == 105) << stat;
}

}  // namespace
