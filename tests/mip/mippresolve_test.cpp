// The MIP optimiser around presolve: restrictions for constraints presolve
// cannot see, and the caller's settings after the solve.
#include <gtest/gtest.h>

#include <string>

#include "miptest.h"
#include "zelvo/env/env.h"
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

}  // namespace
