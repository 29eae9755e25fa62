// Generic-callback context functions: their checks and the answers they
// give while no search records exist.
#include <cmath>

#include "apitest.h"
#include "zelvo/env/env.h"

namespace {

class Context : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ctx = &env->inner->cb_context;
    ctx->env = env;
  }
  ZLVCALLBACKCONTEXTptr handle() { return reinterpret_cast<ZLVCALLBACKCONTEXTptr>(ctx); }
  CallbackContext *ctx = nullptr;
};

TEST_F(Context, NullContext) {
  EXPECT_EQ(ZLVcallbackabort(nullptr), 1002);
  ZLVINT i = 0;
  EXPECT_EQ(ZLVcallbackgetinfoint(nullptr, 0, &i), 1004);
  EXPECT_EQ(ZLVcallbackprunenode(nullptr), 1002);
  EXPECT_EQ(ZLVLcallbackmakebranch(nullptr, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0.0, nullptr),
            1002);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(Context, InformationCodes) {
  ctx->context_id = 64;
  ctx->threads = 3;
  ZLVINT i = -1;
  EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 5, &i), 0);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 1, &i), 0);  // no search state: 0 nodes
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 7, &i), 1003);  // time has no int form
  double t = -1;
  EXPECT_EQ(ZLVcallbackgetinfodbl(handle(), 7, &t), 0);
  EXPECT_GE(t, 0.0);
  ZLVLONG l = 0;
  EXPECT_EQ(ZLVcallbackgetinfolong(handle(), 11, &l), 1003);  // int form only
  EXPECT_EQ(ZLVcallbackgetinfolong(handle(), 99, &l), 1003);
  ctx->context_id = 2;
  EXPECT_EQ(ZLVScallbackgetinfoint(handle(), 1, &i), 1811);
  EXPECT_TRUE(errors.lines.empty());  // the information queries are silent
}

TEST_F(Context, SilentAndReportedFailures) {
  ctx->context_id = 64;
  int flag = 0;
  EXPECT_EQ(ZLVcallbackcandidateispoint(handle(), &flag), 1811);
  EXPECT_EQ(ZLVcallbackcandidateispoint(handle(), nullptr), 1004);
  EXPECT_EQ(ZLVcallbackexitcutloop(handle()), 1811);
  EXPECT_TRUE(errors.lines.empty());

  EXPECT_EQ(ZLVcallbackaddusercuts(handle(), 1, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            1003);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0].rfind("ZELVO Error  1003: ", 0), 0u);
  errors.lines.clear();
  EXPECT_EQ(ZLVcallbackrejectcandidate(handle(), -2, 0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr),
            1003);
  EXPECT_EQ(errors.lines.size(), 1u);
  // A negative nonzero count is refused even without rows, before the
  // context is looked at.
  EXPECT_EQ(ZLVcallbackrejectcandidate(handle(), 0, -1, nullptr, nullptr, nullptr, nullptr,
                                       nullptr),
            1003);
  EXPECT_EQ(ZLVLcallbackrejectcandidatelocal(handle(), 0, -1, nullptr, nullptr, nullptr, nullptr,
                                             nullptr),
            1003);
  EXPECT_EQ(errors.lines.size(), 3u);
}

TEST_F(Context, AbortSetsTheFlag) {
  ctx->abort = 0;
  EXPECT_EQ(ZLVcallbackabort(handle()), 0);
  EXPECT_EQ(ctx->abort, 1);
  ctx->abort = 0;
}

}  // namespace
