// Dual bounds from singleton columns are not derived in a problem with
// indicator constraints: the linearised copy holds each constraint as a row
// with a slack column that is a singleton of the rows but bound by the
// constraint's condition, so the rows alone do not give the dual values
// the bounds are derived from.
#include <string>
#include <vector>

#include "gcfixture.h"

namespace {

class IndicatorSingleton : public GcTest {};

// min sum 3 xk + sk - 12 zk over five triples (xk integer in [0, 10], sk
// continuous in [0, 10], zk binary) with xk + sk >= 4, zk = 1 -> sk <= 1
// and x0 + ... + x4 <= 15. Each triple gains 2 at xk = 3, sk = 1, zk = 1:
// the optimum is -10. Read from the rows alone the singleton sk prices a
// unit of xk at 1 against its cost 3, which would bound every xk by 0 and
// leave 20.
TEST_F(IndicatorSingleton, ColumnsOfIndicatorConstraintsKeepTheirBounds) {
  for (int pre : {1, 0}) {
    SCOPED_TRACE(pre);
    TearDown();
    SetUp();
    addcols(5, 0.0, 10.0);
    for (int j = 0; j < 15; ++j) {
      const double obj = j < 5 ? 3.0 : j < 10 ? 1.0 : -12.0, u = j < 10 ? 10.0 : 1.0;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &obj), 0);
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIIICCCCCBBBBB"), 0);
    std::vector<double> rhs, val;
    std::vector<ZLVNNZ> beg;
    std::vector<int> ind;
    for (int k = 0; k < 5; ++k) {
      beg.push_back(ZLVNNZ(ind.size()));
      rhs.push_back(4);
      ind.insert(ind.end(), {k, 5 + k});
      val.insert(val.end(), {1, 1});
    }
    beg.push_back(ZLVNNZ(ind.size()));
    rhs.push_back(15);
    for (int k = 0; k < 5; ++k) {
      ind.push_back(k);
      val.push_back(1);
    }
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 6, int(ind.size()), rhs.data(), "GGGGGL", beg.data(), ind.data(), val.data(),
                         nullptr, nullptr),
              0);
    for (int k = 0; k < 5; ++k) ASSERT_EQ(add_ind(10 + k, 5 + k), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, pre), 0);
    // The pass is asked for by internal parameter 1069.
    ASSERT_EQ(ZLVsetintparam(handle, 1069, 1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0, x[15] = {};
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, -10, 1e-6);
    ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 14), 0);
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(x[k], 3, 1e-6) << k;
      EXPECT_NEAR(x[10 + k], 1, 1e-6) << k;
    }
  }
}

}  // namespace
