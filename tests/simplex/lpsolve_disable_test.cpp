// The LP simplex entry keeps the rows of an active disable list out of the
// solve and gives them back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/lpsolve.h"

namespace {

TEST(LpsolveDisable, DisabledRowsStayOutOfTheSolveAndComeBackAfterIt) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  const int32_t m = lp->lpdata->rows;
  std::vector<double> rhs(size_t(m), 0.0);
  ASSERT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
  // Rows 2 and 12 bind at the optimum -464.753: without them it is lower.
  const int32_t rows[2] = {2, 12};
  ASSERT_EQ(disable_add_row_array(env, lp, 2, rows), 0);
  ASSERT_NE(disable_is_active(lp), 0);
  for (auto solve : {lpsolve_dual, lpsolve_primal}) {
    ASSERT_EQ(solve(env, lp, nullptr), 0);
    EXPECT_EQ(lp->solstat, 1);
    double z = 0;
    int stat = 0;
    solution_compute(env, lp, &stat, &z, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, -1);
    EXPECT_LT(z, -464.753 - 1.0);
    // The list stays, the model as given is back.
    EXPECT_NE(disable_is_active(lp), 0);
    std::vector<double> back(size_t(m), 0.0);
    ASSERT_EQ(ZLVgetrhs(env, lp, back.data(), 0, m - 1), 0);
    EXPECT_EQ(back, rhs);
  }
  disable_free(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
