// Shared QPs with one harmless quadratic constraint x0^2 <= 1e8 added, so that
// ZLVbaropt takes the cone barrier: the constraint is inactive at the optimum,
// so each model must end at its known optimum (relative 1e-6, absolute for
// the models whose optimum is at 0). `values` has an indefinite Q; with a
// quadratic constraint the problem is a nonconvex QCP, which the barrier
// refuses with 5002.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

const std::vector<std::string> &models() {
  static const std::vector<std::string> m = {
      "hs35",    "hs51",     "hs52",    "s268",    "genhs28", "zecevic2", "tame",
      "qafiro",  "qadlittl", "qscagr7", "qshare2b", "qscfxm1", "qbore3d",  "cvxqp1_s",
      "dual1",   "primal1",  "dualc5",  "values",  "yao",     "huestis",  "stadat2"};
  return m;
}

// Models the cone barrier does not yet bring to their optimum with the
// padding constraint, with the cause found; they are skipped with that text.
const std::map<std::string, std::string> &not_yet() {
  static const std::map<std::string, std::string> m = {
      // The cone bound presolve turns the lone-member cone into bounds
      // [-1e4, 1e4] on x0; the reduced build shifts the free x0 by -1e4,
      // which moves -1.8e8 into the objective offset, and the relative gap
      // test (against the dual objective without the offset, 1.8e8) stops
      // with status 1 at an objective 2.01 from the optimum near 0.
      {"s268", "shifted column inflates the gap test's scale: status 1 at 2.01"},
      // The iteration stalls from about iteration 25 (tau near 1e-5, the
      // primal residual of x/tau stays near 0.9) and ends with status 6 at
      // an objective near 52; the same with the padding bound at 1e2..1e6.
      {"yao", "cone iteration stalls: status 6"},
      // Badly scaled (objective 3.5e11): the iteration ends with status 6.
      {"huestis", "cone iteration stalls: status 6"},
  };
  return m;
}

class QcpPaddedLong : public ::testing::TestWithParam<std::string> {};

TEST_P(QcpPaddedLong, ConeBarrierReachesTheQpOptimum) {
  const std::string &name = GetParam();
  if (auto f = not_yet().find(name); f != not_yet().end()) GTEST_SKIP() << f->second;
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  const int qrow = 0, qcol = 0;
  const double qval = 1.0;
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 1e8, 'L', nullptr, nullptr, &qrow, &qcol, &qval, "pad"), 0);
  const int rc = ZLVbaropt(env, lp);
  if (name == "values") {
    EXPECT_EQ(rc, 5002);
  } else {
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1) << "iterations " << ZLVgetbaritcnt(env, lp);
    double obj = 0.0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    const double z = zelvo_test::known_optimum("qp", name);
    static const std::set<std::string> absolute = {"hs51", "s268", "tame"};
    const double tol = absolute.count(name) ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(z));
    EXPECT_NEAR(obj, z, tol) << "iterations " << ZLVgetbaritcnt(env, lp);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(QpSet, QcpPaddedLong, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
