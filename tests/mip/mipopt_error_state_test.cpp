// An error in the search on the presolved problem: the presolve state
// stays with the problem, without the search the error broke, and the next
// call searches the presolved problem afresh to the optimum.
#include <gtest/gtest.h>

#include <string>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipsoln.h"

namespace {

class ErrorStateTest : public MipTest {};

// Fails from its fourth call on.
int failing(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *handle) {
  int &calls = *static_cast<int *>(handle);
  return ++calls > 3 ? ZLVERR_CALLBACK : 0;
}

TEST_F(ErrorStateTest, PresolveStateOutlivesAnErrorInTheSearch) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    {
      // The relaxation context is invoked by the search's node LPs only.
      int calls = 0;
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_RELAXATION, failing, &calls), 0);
      EXPECT_EQ(ZLVmipopt(handle, lp), ZLVERR_CALLBACK);
      ASSERT_NE(lp->presolve, nullptr);
      ZLVLP *p = lp->presolve->presolved;
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->mipdata == nullptr || p->mipdata->search == nullptr);
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, 7615, 1e-6);
      // A fresh problem state for the next case.
      ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

}  // namespace
