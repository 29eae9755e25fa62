// Benders decomposition on a master that is unbounded before the first
// cut: the master's ray goes through the subproblems, and the cuts on its
// recession directions bound the master.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"

namespace {

class BendersRay : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
  }
  void TearDown() override {
    for (ZLVLPptr &p : probs) ZLVfreeprob(handle, &p);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  // min -y + 0.1 (x1 + x2) s.t. x1 + x2 + s - y >= 0, x1 <= 2, x2 <= x2max,
  // y >= 0 free above (integer when asked), s in [0, 0] an idle third
  // column (a row with two own columns is no bound row); y in the master,
  // x1, x2, s in subproblem 1. The master alone is unbounded in y.
  ZLVLPptr build(double x2max, bool integer) {
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "ray");
    EXPECT_EQ(status, 0);
    probs.push_back(lp);
    const double obj[] = {-1, 0.1, 0.1, 0}, lb[] = {0, 0, 0, 0}, ub[] = {1e20, 2, x2max, 0};
    const char ctype[] = {'I', 'C', 'C', 'C'};
    EXPECT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, integer ? ctype : nullptr, nullptr), 0) << errors;
    const double rhs[] = {0};
    const char sense[] = {'G'};
    const ZLVNNZ beg[] = {0};
    const int ind[] = {0, 1, 2, 3};
    const double val[] = {-1, 1, 1, 1};
    EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0) << errors;
    EXPECT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
    const int cols[] = {1, 2, 3};
    const ZLVLONG labels[] = {1, 1, 1};
    EXPECT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 3, cols, labels), 0);
    return lp;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::string errors;
  std::vector<ZLVLPptr> probs;
};

// A bounded problem whose master starts unbounded: the ray cut y <= 2 + 3
// bounds the master and the decomposition reaches the optimum -4.5 of the
// LP and of the MILP.
TEST_F(BendersRay, RayCutsBoundTheMaster) {
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer ? "MILP" : "LP");
    ZLVLPptr lp = build(3, integer);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    if (integer) EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    else EXPECT_EQ(stat, 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, -4.5, 1e-6);
    double x[4] = {};
    ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 3), 0);
    EXPECT_NEAR(x[0], 5.0, 1e-6);
    EXPECT_GE(x[1] + x[2] + x[3] - x[0], -1e-6);
  }
}

// With x2 free above the ray is a ray of the whole LP: no subproblem is
// violated along it and the LP is unbounded.
TEST_F(BendersRay, RayOfTheWholeProblemEndsUnbounded) {
  ZLVLPptr lp = build(1e20, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 2);
}

}  // namespace
