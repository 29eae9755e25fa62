// Generic and model-assistance callback registration on a problem.
#include "api/apitest.h"

namespace {

// Neither stub is ever run, since no test here optimises: they only supply addresses to compare
// with what the getters return.
int generic_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }
int asst_cb(int, const char *, void *) { return 0; }

class CallbackRegistration : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int status = -1;
    lp = ZLVcreateprob(env, &status, "cb");
    ASSERT_NE(lp, nullptr);
  }
  // Runs even when an assertion in SetUp failed, hence the null test. The problem goes before the
  // base teardown because freeing it still needs env.
  void TearDown() override {
    if (lp != nullptr) {
      EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    }
    ApiTest::TearDown();
  }
  ZLVLPptr lp = nullptr;
};

TEST_F(CallbackRegistration, GenericSetAndGetRoundTrip) {
  int tag = 0;
  // 0x22 sets two bits, 0x20 and 0x02, so a mask cut down to one of them would show.
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x22, generic_cb, &tag), 0);
  ZLVLONG mask = 0;
  ZLVcallbackfunction fn = nullptr;
  void *h = nullptr;
  ASSERT_EQ(ZLVcallbackgetfunc(env, lp, &mask, &fn, &h), 0);
  EXPECT_EQ(mask, 0x22);
  EXPECT_EQ(fn, generic_cb);
  EXPECT_EQ(h, &tag);

  // A null function stores mask 0.
  ASSERT_EQ(ZLVLcallbacksetfunc(env, lp, 0x22, nullptr, &tag), 0);
  // mask and fn still hold 0x22 and generic_cb from the first get, so the zeros below must come
  // from this call.
  ASSERT_EQ(ZLVScallbackgetfunc(env, lp, &mask, &fn, &h), 0);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(fn, nullptr);
}

TEST_F(CallbackRegistration, ModelAssistanceSetAndGet) {
  int tag = 0;
  ASSERT_EQ(ZLVmodelasstcallbacksetfunc(env, lp, asst_cb, &tag), 0);
  ZLVmodelasstfunction fn = nullptr;
  void *h = nullptr;
  ASSERT_EQ(ZLVmodelasstcallbackgetfunc(env, lp, &fn, &h), 0);
  EXPECT_EQ(fn, asst_cb);
  EXPECT_EQ(h, &tag);
}

TEST_F(CallbackRegistration, NoProblemIsSilent1009AndOutputsCleared) {
  int tag = 0;
  // Both outputs start non-null, so the nulls checked below prove that the failing call wrote
  // them.
  ZLVmodelasstfunction fn = asst_cb;
  void *h = &tag;
  EXPECT_EQ(ZLVmodelasstcallbackgetfunc(env, nullptr, &fn, &h), 1009);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(ZLVcallbacksetfunc(env, nullptr, 1, generic_cb, nullptr), 1009);
  EXPECT_TRUE(errors.lines.empty());
}

}  // namespace
