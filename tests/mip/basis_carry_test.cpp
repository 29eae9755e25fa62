// A stored basis carried to the problems built from a MIP: the node problem
// and the fixed problem start from the statuses of the basis it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/model/load.h"

namespace {

class BasisCarryTest : public MipTest {
 protected:
  // p0033 with the optimal basis and point of its relaxation.
  void SetUp() override {
    MipTest::SetUp();
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(),
                              nullptr),
              0)
        << errors;
    const std::string types = ctypes();
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0) << errors;
    ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    ASSERT_EQ(ZLVgetobjval(handle, lp, &relaxed), 0);
    x.resize(size_t(ZLVgetnumcols(handle, lp)));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, types.c_str()), 0) << errors;
    ASSERT_NE(lp->basis, nullptr);
  }
  void expect_same_statuses(const ZLVLP *to) {
    ASSERT_NE(to->basis, nullptr);
    const LpData *d = lp->lpdata;
    for (int32_t j = 0; j < d->cols; ++j)
      EXPECT_EQ(to->basis->cstat[j], lp->basis->cstat[j]) << "column " << j;
    for (int32_t i = 0; i < d->rows; ++i)
      EXPECT_EQ(to->basis->rstat[i], lp->basis->rstat[i]) << "row " << i;
  }
  std::vector<double> x;
  double relaxed = 0;
};

TEST_F(BasisCarryTest, NodeProblemTakesTheStoredBasis) {
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0) << errors;
  ASSERT_NE(lp->presolved, nullptr);
  EXPECT_EQ(lp->presolved->probtype, ZLV_PROB_NODELP);
  expect_same_statuses(lp->presolved);
}

TEST_F(BasisCarryTest, FixedProblemStartsFromTheStoredBasis) {
  ASSERT_EQ(mipuchg_chgprobtype(env, lp, ZLV_PROB_FIXEDMILP, x.data()), 0) << errors;
  ASSERT_NE(lp->fixed_form, nullptr);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), ZLV_PROB_FIXEDMILP);
  expect_same_statuses(lp->fixed_form);
  // The integer columns are fixed at the relaxation's point, whose basis
  // stays optimal: the fixed problem solves to the relaxed objective from
  // it without a pivot.
  ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_NEAR(obj, relaxed, 1e-6 * (1 + std::abs(relaxed)));
  EXPECT_EQ(ZLVgetitcnt(handle, lp), 0);
}

}  // namespace
